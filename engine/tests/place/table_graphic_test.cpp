// Graphic cells on the program's session: a PNG, a JPEG and a PDF page measured against identify
// and pdfinfo, fitted and filled into a cell's content box, kept as one asset when placed twice,
// refused outside the automation policy, and dropped again with the cell's text intact.

#include <gtest/gtest.h>

#include "doc/table_grid.h"
#include "engine/cmd/table/target.h"
#include "engine/file_access.h"
#include "engine/tests/place/place_kit.h"

namespace vt::engine::place_kit {
namespace {

std::string error_of(const CmdResult& r) { return r ? std::string("(succeeded)") : r.error().text(); }

/// A letter page with a text frame holding "ab" and then a 2 × 3 table; `key` names the table.
struct TableStage : Stage {
  doc::StoryId story;
  std::uint64_t key = 0;
  TableStage() {
    doc::Document& d = session.active()->doc.make_mut();
    auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, 36}, {400, 400}, d.default_layer(), "ab",
                                 doc::ParaFormat{});
    EXPECT_TRUE(made);
    story = made->second;
    session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 2, 2, made->first, {}});
    key = run("table.insert", json::Value{{"rows", 2}, {"cols", 3}}).value()["table"].get<std::uint64_t>();
  }
  [[nodiscard]] const doc::Table& t() const { return *cmd::table::find_table(doc(), story, key); }
  CmdResult in_table(std::string_view id, json::Value params) {
    params["table"] = key;
    return run(id, params);
  }
};

TEST(TableGraphic, SizesComeFromTheFilesAsTheFieldsToolsReadThem) {
  const fs::path png = magick("-size 37x23 xc:'#3366cc'", "cell.png");
  const fs::path jpeg = magick("-size 51x19 xc:'#cc6633'", "cell.jpg");
  const fs::path pdf_at = write_file("cell.pdf", pdf({page_of({0, 0, 144.5, 72.25}), page_of({0, 0, 10, 10})}).bytes);
  for (const fs::path& at : {png, jpeg, pdf_at}) {
    SCOPED_TRACE(at.filename().string());
    TableStage s;
    const CmdResult r = s.in_table("table.placeGraphic", json::Value{{"path", at.string()}, {"row", 1}, {"col", 2}});
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(r->at("row"), 1);
    EXPECT_EQ(r->at("col"), 2);
    const doc::Graphic& g = *s.t().cell(1, 2)->graphic;
    const doc::Asset& a = s.asset(r->at("asset").get<std::uint64_t>());
    EXPECT_EQ(g.asset.value, a.id.value);
    EXPECT_EQ(a.name, at.filename().string());
    EXPECT_EQ(a.link, at.string());
    if (at == pdf_at) {
      const auto box = pdfinfo_box(at, 1, "MediaBox");
      EXPECT_NEAR(g.size[0], box[2] - box[0], 1e-9);
      EXPECT_NEAR(g.size[1], box[3] - box[1], 1e-9);
      EXPECT_EQ(a.mime, "application/pdf");
    } else {
      const auto [w, h] = identify(at);
      EXPECT_EQ(a.pixels, (std::array<std::uint32_t, 2>{w, h}));
      EXPECT_EQ(g.size, (std::array<double, 2>{static_cast<double>(w), static_cast<double>(h)}));
    }
    EXPECT_EQ(g.auto_fit, doc::Fitting::fit_proportionally);
    EXPECT_EQ(g.fit_align, doc::center_ref);
    // Only that cell holds a graphic.
    for (std::size_t r0 = 0; r0 < 2; ++r0)
      for (std::size_t c0 = 0; c0 < 3; ++c0) EXPECT_EQ(s.t().cell(r0, c0)->graphic.has_value(), r0 == 1 && c0 == 2);
  }
}

TEST(TableGraphic, FitsOrFillsTheContentBoxCentred) {
  // A 100 × 50 cell with 5 pt insets holds a 90 × 40 box; the image is 180 × 180 pt.
  const fs::path at = magick("-size 180x180 xc:'#3366cc'", "square.png");
  for (const bool fill : {false, true}) {
    SCOPED_TRACE(fill ? "fill" : "fit");
    TableStage s;
    const auto made = s.in_table("table.setColumnWidth", json::Value{{"width", 100}});
    ASSERT_TRUE(made && s.in_table("table.setRowHeight", json::Value{{"height", 50}}) &&
                s.in_table("table.setCell", json::Value{{"insets", 5}}));
    json::Value p{{"path", at.string()}, {"row", 0}, {"col", 0}};
    if (fill) p["fit"] = "fill";
    const CmdResult r = s.in_table("table.placeGraphic", p);
    ASSERT_TRUE(r) << error_of(r);
    const doc::Graphic& g = *s.t().cell(0, 0)->graphic;
    ASSERT_EQ(g.size, (std::array<double, 2>{180, 180}));
    const double scale = fill ? 0.5 : 2.0 / 9.0;
    EXPECT_NEAR(g.xf.a, scale, 1e-12);
    EXPECT_NEAR(g.xf.d, scale, 1e-12);
    EXPECT_EQ(g.xf.b, 0);
    EXPECT_EQ(g.xf.c, 0);
    EXPECT_NEAR(g.xf.e, fill ? 0 : 25, 1e-9);
    EXPECT_NEAR(g.xf.f, fill ? -25 : 0, 1e-9);
    EXPECT_EQ(g.auto_fit, fill ? doc::Fitting::fill_proportionally : doc::Fitting::fit_proportionally);
  }
}

TEST(TableGraphic, TheFirstCoveringCellTakesItAndOneFileIsOneAsset) {
  const fs::path at = magick("-size 20x20 xc:'#3366cc'", "twice.png");
  TableStage s;
  ASSERT_TRUE(s.in_table("table.merge", json::Value{{"rows", {0, 1}}, {"cols", {1, 2}}}));
  const CmdResult a = s.in_table("table.placeGraphic", json::Value{{"path", at.string()}, {"row", 1}, {"cols", {2, 0}}});
  ASSERT_TRUE(a) << error_of(a);
  // The range's first column is 0: that cell, not the merged one.
  EXPECT_EQ(a->at("row"), 1);
  EXPECT_EQ(a->at("col"), 0);
  const CmdResult b = s.in_table("table.placeGraphic", json::Value{{"path", at.string()}, {"row", 1}, {"col", 2}});
  ASSERT_TRUE(b) << error_of(b);
  EXPECT_EQ(b->at("row"), 0);  // the merged cell covering (1, 2)
  EXPECT_EQ(b->at("col"), 1);
  EXPECT_EQ(a->at("asset"), b->at("asset"));
  EXPECT_EQ(s.doc().assets->size(), 1U);
  // The merged cell's box spans both rows and columns.
  EXPECT_TRUE(s.t().cell(0, 1)->graphic);
}

TEST(TableGraphic, RefusalsChangeNothing) {
  TableStage s;
  const auto before = s.session.active()->doc;
  EXPECT_EQ(error_of(s.in_table("table.placeGraphic", json::Value::object())),
            "invalid parameters for `place`: missing `path` or `base64`");
  EXPECT_EQ(error_of(s.in_table("table.placeGraphic", inline_file(Bytes{'n', 'o', 'p', 'e'}, "x.png"))),
            "invalid parameters for `table.placeGraphic`: unsupported or corrupt image");
  // A path outside the granted folders, under the automation policy.
  const fs::path at = write_file("outside.png", read_all(magick("-size 9x9 xc:white", "outside-src.png")));
  fs::create_directories(scratch() / "granted");
  {
    file_access::Scope scope(std::make_shared<const file_access::AutomationRoots>(
        std::vector<file_access::Root>{*file_access::root_of(scratch() / "granted")}, std::vector<file_access::Root>{}));
    const CmdResult r = s.in_table("table.placeGraphic", json::Value{{"path", at.string()}});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().text().find(at.string()), std::string::npos) << r.error().text();
  }
  // A folder is no image file.
  EXPECT_FALSE(s.in_table("table.placeGraphic", json::Value{{"path", scratch().string()}}));
  EXPECT_TRUE(s.session.active()->doc.same_object(before));
  EXPECT_TRUE(s.doc().assets->empty());
}

TEST(TableGraphic, TextCellDropsTheGraphicAndTheTextShowsAgain) {
  const fs::path at = magick("-size 12x12 xc:'#3366cc'", "back.png");
  TableStage s;
  ASSERT_TRUE(s.in_table("table.setCell", json::Value{{"row", 0}, {"col", 0}, {"text", "kept"}}));
  ASSERT_TRUE(s.in_table("table.placeGraphic", json::Value{{"path", at.string()}, {"row", 0}, {"col", 0}}));
  EXPECT_EQ(s.t().cell(0, 0)->text.text(), "kept");
  const doc::Table with_graphic = s.t();
  // Cells without graphics stay as they are.
  ASSERT_TRUE(s.in_table("table.textCell", json::Value{{"row", 1}}));
  EXPECT_EQ(s.t(), with_graphic);
  ASSERT_TRUE(s.in_table("table.textCell", json::Value{{"rows", {0, 1}}}));
  EXPECT_FALSE(s.t().cell(0, 0)->graphic);
  EXPECT_EQ(s.t().cell(0, 0)->text.text(), "kept");
  ASSERT_TRUE(s.run("edit.undo", json::Value::object()));
  EXPECT_TRUE(s.t().cell(0, 0)->graphic);
}

}  // namespace
}  // namespace vt::engine::place_kit
