// One record into the layout, checked on the document: text placeholders and typed markers, links
// carried past earlier replacements, images read once and placed by the fitting, QR artwork, and
// the pages the merge makes from one- and two-page templates.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/base64.h"
#include "base/json.h"
#include "base/tests/tool_run.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "doc/new_document.h"
#include "doc/item.h"
#include "doc/tests/page_kit.h"
#include "doc/text_frame.h"
#include "doc/threading.h"
#include "engine/cmd/datamerge/fill.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/layout_kit.h"
#include "images/png_write.h"
#include "render/renderer.h"

namespace vt::engine {
namespace {

namespace json = base::json;
namespace fill = cmd::datamerge::fill;
namespace fs = std::filesystem;

doc::Placeholder on_text(std::uint64_t id, std::string field, doc::PlaceholderRole role, doc::StoryId story,
                         std::uint64_t start, std::uint64_t end) {
  return {id, 1, std::move(field), role, doc::PlaceholderAnchor{doc::PlaceholderAnchor::Text{story, start, end}}};
}
doc::Placeholder on_item(std::uint64_t id, std::string field, doc::PlaceholderRole role, doc::ItemId item) {
  return {id, 1, std::move(field), role, doc::PlaceholderAnchor{doc::PlaceholderAnchor::Item{item}}};
}

std::vector<doc::DataField> fields(std::initializer_list<std::string_view> names) {
  std::vector<doc::DataField> out;
  for (std::string_view n : names) out.push_back({std::string(n), doc::DataFieldKind::text});
  return out;
}

/// A one-page document with a frame holding `text`.
struct Page {
  doc::Document d = layout_kit::pages(1);
  doc::ItemId frame = doc::page_kit::put(d, 0, 10.0, 90.0);
  doc::StoryId story;
  explicit Page(std::string_view text) {
    story = *doc::give_empty_story(d, frame);
    d.story_mut(story)->insert(0, text);
  }
};

TEST(MergeFill, PlaceholdersMarkersAndALinkPastTheReplacements) {
  // "NAME" is bound; "<<city>>" typed, and linked by a hyperlink placeholder over exactly it;
  // "<<nope>>" names no field, "<<x\ny>>" holds a line break, "<<name>>" lies inside the bound range.
  Page p("Hi NAME, see <<city>> and <<nope>> <<x\ny>>.");
  p.d.data_merge.placeholders = {on_text(1, "name", doc::PlaceholderRole::text, p.story, 3, 7),
                                 on_text(2, "url", doc::PlaceholderRole::hyperlink, p.story, 13, 21),
                                 on_text(3, "gone", doc::PlaceholderRole::text, p.story, 0, 2)};
  const std::vector<std::string> record = {"Annabel", "Paris", "https://example.org/p"};
  fill::ImageCache images;
  const fill::FillContext context{.options = {}, .images = &images, .data_folder = {}, .document_folder = {}};
  const fill::FillReport r =
      fill::fill_row(p.d, fields({"name", "city", "url"}), record, 4, fill::identity_map(p.d), context);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(p.d.story(p.story)->text(), "Hi Annabel, see Paris and <<nope>> <<x\ny>>.");
  ASSERT_EQ(p.d.hyperlinks.size(), 1u);
  const auto& source = std::get<doc::HyperlinkSource::Text>(p.d.hyperlinks[0].source.kind);
  EXPECT_EQ(p.d.story(p.story)->text().substr(source.start, source.end - source.start), "Paris");
  EXPECT_EQ(p.d.hyperlinks[0].name, "https://example.org/p");
}

TEST(MergeFill, ValuesCannotMakeStoryMarks) {
  Page p("<<name>>");
  fill::ImageCache images;
  const fill::FillContext context{.options = {}, .images = &images, .data_folder = {}, .document_folder = {}};
  const std::vector<std::string> record = {"a\xee\x80\x81" "b"};
  (void)fill::fill_row(p.d, fields({"name"}), record, 1, fill::identity_map(p.d), context);
  EXPECT_EQ(p.d.story(p.story)->text(), "ab");
}

TEST(MergeFill, QrCodesUpToTheLargestSymbol) {
  // 2,331 bytes is what a version-40 symbol holds at level M in byte mode.
  const std::vector<std::pair<std::size_t, bool>> cases = {{1, true}, {2331, true}, {2332, false}, {0, false}};
  for (const auto& [size, fits] : cases) {
    Page p("");
    const doc::ItemId box = doc::page_kit::put(p.d, 0, 10.0, 90.0);
    p.d.data_merge.placeholders = {on_item(1, "code", doc::PlaceholderRole::qr, box)};
    fill::ImageCache images;
    const fill::FillContext context{.options = {}, .images = &images, .data_folder = {}, .document_folder = {}};
    const std::vector<std::string> record = {std::string(size, 'q')};
    const fill::FillReport r = fill::fill_row(p.d, fields({"code"}), record, 2, fill::identity_map(p.d), context);
    const doc::Item* item = p.d.item(box);
    EXPECT_EQ(item->children().size(), fits ? 1u : 0u) << size;
    if (fits) {
      EXPECT_TRUE(r.warnings.empty()) << size;
      EXPECT_EQ(item->children()[0]->fill->swatch, "[Black]");
    } else {
      ASSERT_EQ(r.warnings.size(), 1u) << size;
      EXPECT_EQ(r.warnings[0], size == 0 ? "Record 2, field code: the QR cell is empty."
                                         : "Record 2, field code: the QR content does not fit.");
    }
  }
}

// [SECTION] Through the commands

struct Folder {
  fs::path dir = fs::temp_directory_path() / fmt::format("vt-fill-{}-{}", ::getpid(), ++count());
  Folder() { fs::create_directories(dir); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static int& count() {
    static int n = 0;
    return n;
  }
  static void write(const fs::path& at, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  }
  /// A 20 × 10 pixel PNG.
  [[nodiscard]] fs::path png(std::string_view name) const {
    images::RgbaImage image{20, 10, std::vector<std::uint8_t>(20 * 10 * 4, 128)};
    const auto bytes = images::codec::encode_png(image, images::codec::PngEffort::fast);
    const fs::path at = dir / name;
    write(at, *bytes);
    return at;
  }
};

json::Value must(Session& s, std::string_view id, const json::Value& params) {
  auto r = s.execute(id, params);
  if (!r) throw std::runtime_error(fmt::format("{}: {}", id, r.error().text()));
  return std::move(*r);
}

TEST(MergeImages, OneFileOneAssetAndAMissingOneEmptiesItsFrame) {
  Folder f;
  const fs::path png = f.png("a.png");
  Session s{command_registry(), program_seams()};
  doc::Document d = layout_kit::pages(1);
  const doc::ItemId box = doc::page_kit::put(d, 0, 10.0, 50.0);
  s.add_document(DocState(std::move(d)));
  must(s, "data.source.select",
       json::Value{{"base64", base::base64::encode(fmt::format("@photo\n{0}\n{0}\n{0}\nnope.png\n", png.string()))},
                   {"name", "p.csv"}});
  must(s, "data.placeholder.add", json::Value{{"field", "photo"}, {"item", box.value}});
  const std::size_t assets_before = s.active()->doc->assets->size();
  const json::Value r = must(s, "data.merge", json::Value{{"fitting", "none"}, {"center", true}});
  EXPECT_EQ(r["pages"].get<int>(), 4);
  ASSERT_EQ(r["missingImages"].size(), 1u);
  EXPECT_EQ(r["missingImages"][0], (json::Value{{"record", 4}, {"field", "photo"}, {"path", "nope.png"}}));
  EXPECT_EQ(r["warnings"], json::Value::array({"Record 4, field photo: missing image nope.png."}));
  const doc::Document& out = *s.active()->doc;
  EXPECT_EQ(out.assets->size(), assets_before + 1);
  std::size_t placed = 0;
  for (doc::ItemId id : out.all_items()) {
    const doc::Graphic* g = out.item(id)->content.graphic();
    if (!g) continue;
    ++placed;
    // Centred at natural size in the 40 × 10 frame.
    const geom::Rect frame = *out.item(id)->path.bounds();
    const geom::Point mid = g->xf * geom::Point{g->size[0] / 2, g->size[1] / 2};
    EXPECT_NEAR(mid.x, frame.center().x, 1e-9);
    EXPECT_NEAR(mid.y, frame.center().y, 1e-9);
    EXPECT_EQ(out.assets->at(g->asset)->link, png.string());
  }
  EXPECT_EQ(placed, 3u);
}

TEST(MergeImages, FittingNoneSitsTopLeftOrCentredAndLinksOnlyWhenAsked) {
  Folder f;
  const fs::path png = f.png("a.png");
  struct Case {
    bool center;
    bool link;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    Page p("");
    const doc::ItemId box = doc::page_kit::put(p.d, 0, 10.0, 90.0);
    p.d.data_merge.placeholders = {on_item(1, "photo", doc::PlaceholderRole::image, box)};
    fill::ImageCache images;
    doc::MergeOptions options;
    options.fitting = "none";
    options.center = c.center;
    options.link_images = c.link;
    const fill::FillContext context{.options = options, .images = &images, .data_folder = {}, .document_folder = {}};
    const std::vector<std::string> record = {png.string()};
    const fill::FillReport r = fill::fill_row(p.d, fields({"photo"}), record, 1, fill::identity_map(p.d), context);
    EXPECT_TRUE(r.missing.empty());
    const doc::Graphic* g = p.d.item(box)->content.graphic();
    ASSERT_NE(g, nullptr);
    const geom::Rect frame = *p.d.item(box)->path.bounds();
    const geom::Point corner = g->xf * geom::Point{0, 0};
    const geom::Point mid = g->xf * geom::Point{g->size[0] / 2, g->size[1] / 2};
    if (c.center) {
      EXPECT_NEAR(mid.x, frame.center().x, 1e-9);
      EXPECT_NEAR(mid.y, frame.center().y, 1e-9);
    } else {
      EXPECT_NEAR(corner.x, frame.x0, 1e-9);
      EXPECT_NEAR(corner.y, frame.y0, 1e-9);
    }
    EXPECT_EQ(g->auto_fit, doc::Fitting::none);
    EXPECT_EQ(p.d.assets->at(g->asset)->link.has_value(), c.link);
  }
}

TEST(MergeImages, TheCacheReadsEachFileOnceAndKeepsWithinItsBudget) {
  Folder f;
  const fs::path png = f.png("a.png");
  fill::ImageCache cache;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cache.get_or_read(png));
  EXPECT_EQ(cache.reads(), 1u);
  EXPECT_EQ(cache.held(), fs::file_size(png));
  EXPECT_FALSE(cache.get_or_read(f.dir / "missing.png"));
  const fs::path empty = f.dir / "empty.png";
  Folder::write(empty, {});
  EXPECT_FALSE(cache.get_or_read(empty));
}

struct PagesCase {
  std::string_view name;
  std::size_t pages;
  bool facing;
  std::size_t want_pages;
};

TEST(MergePages, EveryCopyLandsOnItsOwnPages) {
  const std::vector<PagesCase> cases = {
      {"two single pages", 2, false, 6}, {"one facing page", 1, true, 3}, {"three facing pages", 3, true, 9}};
  for (const PagesCase& c : cases) {
    Session s{command_registry(), program_seams()};
    doc::Document d = layout_kit::pages(c.pages, c.facing);
    // One box in the middle of each template page.
    for (std::size_t i = 0; i < c.pages; ++i) {
      const doc::PageLoc loc = *d.page_loc(i);
      const double x = (*d.spreads)[loc.spread]->pages[loc.page].x;
      (void)doc::page_kit::put(d, loc.spread, x + 40, x + 60);
    }
    s.add_document(DocState(std::move(d)));
    const json::Value r =
        must(s, "data.merge", json::Value{{"rows", json::Value::array({json::Value{{"a", "1"}}, json::Value{{"a", "2"}},
                                                                     json::Value{{"a", "3"}}})}});
    EXPECT_EQ(r["pages"].get<std::size_t>(), c.want_pages) << c.name;
    const doc::Document& out = *s.active()->doc;
    std::vector<std::size_t> per_page(out.page_count());
    for (const auto& spread : *out.spreads)
      for (const auto& item : spread->items)
        if (auto page = out.page_of_item(item->id)) ++per_page[*page];
    EXPECT_EQ(per_page, std::vector<std::size_t>(c.want_pages, 1)) << c.name;
  }
}

TEST(MergePages, AParentPagePlaceholderIsReportedOncePerMerge) {
  Session s{command_registry(), program_seams()};
  doc::Document d = doc::make_document(doc::NewDocument{});
  ASSERT_FALSE(d.parents->empty());
  doc::Item on_parent = doc::page_kit::box(d, 10.0, 50.0);
  const doc::ItemId parent_box = on_parent.id;
  d.parent_mut(0).items.emplace_back(std::move(on_parent));
  d.data_merge.placeholders = {on_item(d.alloc(), "code", doc::PlaceholderRole::qr, parent_box),
                               on_item(d.alloc(), "code", doc::PlaceholderRole::qr, parent_box)};
  s.add_document(DocState(std::move(d)));
  const json::Value r = must(
      s, "data.merge",
      json::Value{{"rows", json::Value::array({json::Value{{"code", "1"}}, json::Value{{"code", "2"}},
                                                json::Value{{"code", "3"}}})}});
  EXPECT_EQ(r["warnings"], json::Value::array({"A parent-page placeholder was left unfilled."}));
  EXPECT_TRUE(s.active()->doc->item(parent_box)->children().empty()) << "the parent item stays as it was";
}

TEST(MergePages, TilingPutsSeveralRecordsOnAPage) {
  Session s{command_registry(), program_seams()};
  doc::Document d = layout_kit::pages(1);
  (void)doc::page_kit::put(d, 0, 10.0, 30.0);
  s.add_document(DocState(std::move(d)));
  json::Value rows = json::Value::array();
  for (int i = 0; i < 5; ++i) rows.push_back(json::Value{{"a", std::to_string(i)}});
  const json::Value r = must(s, "data.merge",
                             json::Value{{"rows", rows}, {"perPage", "multiple"}, {"insets", json::Value::array({0, 0, 0, 0})}});
  EXPECT_EQ(r["records"].get<int>(), 5);
  EXPECT_EQ(r["pages"].get<int>(), 1);
  EXPECT_EQ((*s.active()->doc->spreads)[0]->items.size(), 5u);
  doc::Document facing = layout_kit::pages(1, true);
  s.add_document(DocState(std::move(facing)));
  auto refused = s.execute("data.merge", json::Value{{"rows", rows}, {"perPage", "multiple"}});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text().find("multiple records on a page need one page with facing pages off"),
            std::string::npos);
}

TEST(MergeQr, TheMergedPageRendersACodeThatReadsBackAsTheCell) {
  Folder f;
  Session s{command_registry(), program_seams()};
  doc::Document d = doc::make_document(doc::NewDocument{});
  doc::Item box = doc::page_kit::box(d, 100.0, 250.0);
  box.path = geom::shapes::rectangle(geom::Rect{100.0, 100.0, 250.0, 250.0});
  const doc::ItemId id = box.id;
  d.spread_mut(0).items.emplace_back(std::move(box));
  s.add_document(DocState(std::move(d)));
  const std::vector<std::string> cells = {"https://example.org/a?x=1", "Zoë, 2 rue de l'Été"};
  must(s, "data.source.select",
       json::Value{{"base64", base::base64::encode(fmt::format("#code\n{}\n\"{}\"\n", cells[0], cells[1]))},
                   {"name", "codes.csv"}});
  must(s, "data.placeholder.add", json::Value{{"field", "code"}, {"item", id.value}});
  const json::Value r = must(s, "data.merge", json::Value::object());
  ASSERT_EQ(r["pages"].get<int>(), 2);
  render::Renderer renderer;
  compose::cache::Cache cache{compose::cache_seams()};
  for (std::size_t page = 0; page < 2; ++page) {
    const auto drawn = renderer.render_page(*s.active()->doc, cache, page, false, render::RenderOptions{}, 3.0);
    ASSERT_TRUE(drawn);
    const fs::path png = f.dir / fmt::format("page{}.png", page);
    Folder::write(png, drawn->to_png());
    const std::string read = test_tools::command_output("zbarimg --raw -q -Sbinary " +
                                                        test_tools::shell_quote(png.string()) + " 2>/dev/null");
    EXPECT_EQ(read.substr(0, read.find_last_not_of('\n') + 1), cells[page]) << "page " << page + 1;
  }
}

}  // namespace
}  // namespace vt::engine
