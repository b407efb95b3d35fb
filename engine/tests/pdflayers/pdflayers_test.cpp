// The layers of a placed PDF listed and chosen per item through the family's commands, and the
// choice seen in the exported file as mutool and pdftoppm draw it.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "engine/families.h"
#include "engine/session.h"
#include "doc/tests/page_kit.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/place/place_kit.h"
#include "base/tests/tool_run.h"
#include "render/tests/pdf_oracles.h"

namespace vt::engine::cmd::pdflayers {
namespace {

using Json = base::json::Value;
namespace fs = std::filesystem;

std::string error_of(const CmdResult& r) { return r ? std::string("(succeeded)") : r.error().text(); }

doc::AssetId add_asset(doc::Document& d, std::string name, std::string mime, doc::Bytes bytes) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = std::move(name);
  a.mime = std::move(mime);
  a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
  // The id is copied out first because the next line moves the whole asset into the map, and the
  // caller still needs the id for its graphic.
  const doc::AssetId id = a.id;
  d.assets.make_mut().emplace(id, base::Shared<doc::Asset>(std::move(a)));
  return id;
}

doc::ItemId place(doc::Document& d, doc::AssetId asset, const geom::Rect& r) {
  const doc::ItemId id = place_kit::empty_frame(d, r);
  d.update_item(id, [&](doc::Item& item) {
    doc::Graphic g;
    g.asset = asset;
    // The graphic takes the frame's own size and is shifted to its corner: {0, 150, 200, 250}
    // gives 200 × 100 at (0, 150).
    g.size = {r.x1 - r.x0, r.y1 - r.y0};
    g.xf = geom::Affine::translate({r.x0, r.y0});
    item.content.kind = std::move(g);
  });
  return id;
}

/// "Red" on by the ON list and "Blue" off by the base state; the PDF draws a red left half and a
/// blue right half.
doc::Bytes layered() { return test_pdf::to_bytes(test_pdf::layered_pdf()); }

struct Desk {
  Session session{command_registry(), program_seams()};
  doc::ItemId pdf, twin, picture, frame, plain;

  Desk() {
    // A page that holds both placements whole.
    doc::PageRules rules = doc::page_kit::k_single;
    rules.page_width = 300;
    rules.page_height = 300;
    doc::Document d = doc::page_kit::pages(1, rules);
    const doc::AssetId a = add_asset(d, "layers.pdf", "application/pdf", layered());
    // The same bytes under a second asset: checked once as one content.
    const doc::AssetId b = add_asset(d, "copy.pdf", "application/pdf", layered());
    const doc::AssetId plain_pdf = add_asset(d, "plain.pdf", "application/pdf", test_pdf::to_bytes(test_pdf::one_page("0 g 0 0 10 10 re f")));
    const doc::AssetId png = add_asset(d, "blue.png", "image/png",
                                       place_kit::read_all(place_kit::magick("-size 2x2 xc:blue", "pdflayers-blue.png")));
    // The two PDFs leave a gap of 50 points, rows 50 to 75 at 36 dpi, so their pixels can be
    // counted apart. The other three items start at x 300, the page's right edge, and stay out of
    // the drawn page.
    pdf = place(d, a, {0, 0, 200, 100});
    twin = place(d, b, {0, 150, 200, 250});
    picture = place(d, png, {300, 0, 320, 20});
    frame = place_kit::empty_frame(d, {300, 40, 320, 60});
    plain = place(d, plain_pdf, {300, 100, 320, 120});
    session.add_document(DocState(std::move(d)));
    select({pdf});
  }
  CmdResult run(std::string_view id, std::string_view params) { return session.execute(id, kit::json_of(params)); }
  // Writes the selection straight into the state without a command, which leaves the revision
  // alone; the refusal test compares revisions across several of these calls.
  void select(std::vector<doc::ItemId> ids) { session.active()->selection = doc::Selection::of_items(std::move(ids)); }
  [[nodiscard]] const doc::Item& item(doc::ItemId id) const { return *session.active()->doc->item(id); }
};

TEST(PdfLayers, RowsFollowTheFileUntilTheItemChoosesItsOwn) {
  Desk k;
  EXPECT_EQ(*k.run("object.pdfLayers", "{}"), kit::json_of(R"([
    {"name": "Red", "visible": true, "default": true, "overridden": false},
    {"name": "Blue", "visible": false, "default": false, "overridden": false}])"));
  // The 7 is dropped and not refused, as the reply lists Red alone. The list replaces the file's
  // defaults as a whole: Blue is not named, so it turns visible although the file has it off, and
  // both rows count as overridden.
  const CmdResult set = k.run("object.layerOptions", R"({"hidden": ["Red", 7]})");
  ASSERT_TRUE(set) << error_of(set);
  EXPECT_EQ(*set, kit::json_of(R"({"hidden": ["Red"], "useDefaults": false})"));
  EXPECT_EQ(*k.run("object.pdfLayers", "{}"), kit::json_of(R"([
    {"name": "Red", "visible": false, "default": true, "overridden": true},
    {"name": "Blue", "visible": true, "default": false, "overridden": true}])"));
  EXPECT_FALSE(k.item(k.twin).has_pdf_layer_override()) << "the choice is the item's, not the file's";
  // An empty list with useDefaults false turns every layer on; without it, the file decides again.
  EXPECT_EQ(*k.run("object.layerOptions", R"({"hidden": [], "useDefaults": false})"),
            kit::json_of(R"({"hidden": [], "useDefaults": false})"));
  // The flag, and not the list, tells "show every layer" from "follow the file", because the
  // hidden list is empty in both.
  EXPECT_TRUE(k.item(k.pdf).extras->pdf_layer_override);
  EXPECT_EQ((*k.run("object.pdfLayers", "{}"))[1]["visible"], true);
  EXPECT_EQ(*k.run("object.layerOptions", R"({"hidden": []})"), kit::json_of(R"({"hidden": [], "useDefaults": true})"));
  EXPECT_FALSE(k.item(k.pdf).has_pdf_layer_override());
  // A mixed selection changes only the placed PDFs, the first of them listed.
  k.select({k.frame, k.picture, k.twin, k.pdf});
  EXPECT_EQ((*k.run("object.pdfLayers", "{}"))[0]["overridden"], false);
  ASSERT_TRUE(k.run("object.layerOptions", R"({"hidden": ["Blue"]})"));
  EXPECT_EQ(k.item(k.twin).extras->pdf_hidden_layers, std::vector<std::string>{"Blue"});
  EXPECT_EQ(k.item(k.pdf).extras->pdf_hidden_layers, std::vector<std::string>{"Blue"});
  EXPECT_FALSE(k.item(k.picture).has_pdf_layer_override());
  EXPECT_FALSE(k.item(k.frame).has_pdf_layer_override());
}

TEST(PdfLayers, RefusalsLeaveEveryItemAsItWas) {
  Desk k;
  ASSERT_TRUE(k.run("object.layerOptions", R"({"hidden": ["Blue"]})"));
  // Taken after the one command that succeeds, so any later difference would come from a refusal.
  // The Blue set before it is the earlier choice that a half-applied change would overwrite.
  const std::uint64_t revision = k.session.active()->revision;
  const std::string long_refusal =
      "invalid parameters for `object.layerOptions`: the selected PDF layers could not be changed (no readable "
      "optional-content layers, or an unsupported file); use the file defaults or replace the PDF";
  struct Case {
    std::string command, params, error;
    std::vector<doc::ItemId> selected;
  };
  // With pdf and plain selected, pdf alone could take the change, yet the command is refused for
  // both and pdf keeps Blue: the change is all or nothing. In the `object.pdfLayers` case with an
  // id, the id counts before the selection, so the picture is refused although pdf is selected.
  for (const Case& c : {
           Case{"object.layerOptions", R"({"hidden": ["Red"], "useDefaults": true})",
                "invalid parameters for `object.layerOptions`: useDefaults cannot be combined with hidden layers", {k.pdf}},
           Case{"object.layerOptions", R"({"useDefaults": "no"})",
                "invalid parameters for `object.layerOptions`: useDefaults must be a boolean", {k.pdf}},
           Case{"object.layerOptions", R"({"hidden": ["Red"]})",
                "invalid parameters for `object.layerOptions`: select a placed PDF", {k.frame, k.picture}},
           Case{"object.layerOptions", R"({"hidden": [], "useDefaults": false})", long_refusal, {k.plain}},
           Case{"object.layerOptions", R"({"hidden": ["Red"]})", long_refusal, {k.pdf, k.plain}},
           Case{"object.pdfLayers", fmt::format(R"({{"id": {}}})", k.picture.value),
                "invalid parameters for `object.pdfLayers`: not a placed PDF", {k.pdf}},
           Case{"object.pdfLayers", "{}", "invalid parameters for `object.pdfLayers`: no selection", {k.frame}},
           Case{"object.pdfLayers", "{}", "command `object.pdfLayers` is not available right now: nothing selected", {}},
       }) {
    k.select(c.selected);
    EXPECT_EQ(error_of(k.run(c.command, c.params)), c.error) << c.command << " " << c.params;
  }
  EXPECT_EQ(k.session.active()->revision, revision);
  EXPECT_EQ(k.item(k.pdf).extras->pdf_hidden_layers, std::vector<std::string>{"Blue"});
}

/// How many pixels of rows [top, bottom) are mostly `channel` (0 red, 2 blue).
std::size_t pixels_of(const test_pdf::Rgb& page, int channel, std::uint32_t top, std::uint32_t bottom) {
  std::size_t n = 0;
  for (std::uint32_t y = top; y < std::min(bottom, page.height); ++y)
    for (std::uint32_t x = 0; x < page.width; ++x) {
      const std::array<int, 3> c = page.at(x, y);
      const int mine = c[std::size_t(channel)];
      // Adds 1 when the wanted channel is above 200 and the other two together stay below 120.
      // Pure red (255, 0, 0) counts as red; white fails because its other channels sum to 510, and
      // so does a half-blended edge such as (255, 128, 128) with 256.
      n += mine > 200 && c[0] + c[1] + c[2] - mine < 120;
    }
  return n;
}

std::string exported(Desk& k) {
  // The process id keeps test processes that run side by side from writing the same file. Calls
  // within one process reuse the name, which works because each removes its file after reading it.
  const fs::path out = fs::temp_directory_path() / fmt::format("vt-pdflayers-{}.pdf", ::getpid());
  const CmdResult made = k.run("file.exportPdf", fmt::format(R"({{"path": "{}"}})", out.string()));
  // EXPECT and not ASSERT, since gtest's fatal checks need a function that returns void.
  EXPECT_TRUE(made) << error_of(made);
  std::ifstream in(out, std::ios::binary);
  std::string pdf{std::istreambuf_iterator<char>(in), {}};
  fs::remove(out);
  return pdf;
}

/// The names of the groups the file's default configuration turns off, as qpdf's JSON shows them.
std::string off_groups(const std::string& pdf) {
  // qpdf reads from a path, so the bytes go to a temporary file first, and this object has to live
  // until the command below has run.
  const test_pdf::TempFile file(pdf);
  // In qpdf's JSON a reference is a string such as "12 0 R", which get looks up under "obj:12 0
  // R"; direct values pass through unchanged. Text strings carry a "u:" prefix, which is cut off.
  // Without an /OFF list the program prints an empty line.
  const std::string program = R"(
import json, sys
objects = json.load(sys.stdin)["qpdf"][1]
def get(v):
    return objects["obj:" + v]["value"] if isinstance(v, str) and v.endswith(" R") else v
catalog = get(objects["trailer"]["value"]["/Root"])
d = get(get(catalog["/OCProperties"])["/D"])
print(" ".join(get(r)["/Name"].removeprefix("u:") for r in get(d.get("/OFF", []))))
)";
  return test_tools::command_output(
      fmt::format("qpdf --json {} | /usr/bin/python3 -c {}", file.path(), test_tools::shell_quote(program)));
}

// A half of the placed page is 100 × 80 points: 50 × 40 pixels at 36 dpi, give or take its edges.
constexpr double k_half = 2000.0, k_edges = 200.0;

TEST(PdfLayers, TheExportedPageDrawsOnlyTheChosenLayers) {
  Desk k;
  ASSERT_TRUE(k.run("object.layerOptions", R"({"hidden": ["Red"]})"));
  // The first placement (page rows 0–50) hides Red and shows Blue, which the file turns off; the
  // second (rows 75–125) keeps the file's defaults, red only.
  const std::string both = exported(k);
  // Red is off for one placement and on for the other, though both hold the same bytes, so the
  // export must give each placement its own groups; shared ones could carry only one choice.
  EXPECT_EQ(off_groups(both), "Red Blue\n") << "the first placement's Red, the second's Blue";
  const test_pdf::Rgb page = test_pdf::pdftoppm_ppm(both, 36);
  ASSERT_EQ(page.width, 150u);
  // A one-pixel rim round a 50 × 40 block is 176 pixels, so the tolerance of 200 covers blurred
  // edges but not a missing layer. The hidden colour is held to exactly 0.
  EXPECT_NEAR(double(pixels_of(page, 2, 0, 50)), k_half, k_edges);
  EXPECT_EQ(pixels_of(page, 0, 0, 50), 0u);
  EXPECT_NEAR(double(pixels_of(page, 0, 75, 125)), k_half, k_edges);
  EXPECT_EQ(pixels_of(page, 2, 75, 125), 0u);
  // The first placement alone, as both renderers draw it.
  k.select({k.twin});
  // Clearing the twin removes the only placement that still shows red, so Blue leaves the off list
  // and the last check can demand no red on the whole page, rows 0 to 150.
  ASSERT_TRUE(k.run("edit.clear", "{}"));
  const std::string one = exported(k);
  EXPECT_EQ(off_groups(one), "Red\n");
  for (const test_pdf::Rgb& drawn : {test_pdf::pdftoppm_ppm(one, 36), test_pdf::mutool_ppm(one, 36)}) {
    ASSERT_EQ(drawn.width, 150u);
    EXPECT_NEAR(double(pixels_of(drawn, 2, 0, 50)), k_half, k_edges);
    EXPECT_EQ(pixels_of(drawn, 0, 0, 150), 0u);
  }
}

}  // namespace
}  // namespace vt::engine::cmd::pdflayers
