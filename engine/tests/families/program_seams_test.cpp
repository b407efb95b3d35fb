// The commands that lean on seams, run as the program runs them: the program's own registry and
// `program_seams()`, with no seam faked.

#include "base/json.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "base/tests/tool_run.h"
#include "doc/item.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

using base::json::Value;

// Drives the inspect, auto-size, fit, outline and clipping-path commands through a real session
// and checks either the returned JSON or the items left in the active document. A test starts with
// its own Program, whose constructor fills a document and moves it into the session, so a resize
// in one test cannot reach another. The text here has to stay too long for a frame 100 pt wide and
// 20 pt high, because the overset check and both height checks rest on it.
const std::string k_long_text =
    "A few words that take more than one line in a frame of one hundred points, and then a few more "
    "words so that a short frame cannot hold them all.";

/// The program's session with one document holding two text frames, 100 × 20 pt each, over the
/// long text: the first overset.
struct Program {
  Session session{command_registry(), program_seams()};
  doc::ItemId first, second;
  doc::StoryId story;

  Program() {
    doc::Document d = kit::document("Program", 1);
    // The corners (10, 10) and (110, 30) give 100 × 20 pt. The second frame starts at y = 100, so
    // this one can grow by 70 pt before it reaches it.
    auto a = d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, 10}, {110, 30}, d.default_layer(), k_long_text, {});
    auto b = d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, 100}, {110, 120}, d.default_layer(), k_long_text, {});
    first = a->first;
    story = a->second;
    second = b->first;
    session.add_document(DocState(std::move(d)));
  }
  // Dereferences the lookup unchecked, so the id must exist in the active document. Look the item
  // up again after a command, as the tests do, instead of keeping the reference.
  const doc::Item& item(doc::ItemId id) { return *session.active()->doc->item(id); }
  CmdResult run(std::string_view id, Value params) { return session.execute(id, params); }
};

TEST(ProgramSeams, InspectReportsOversetAndLines) {
  Program p;
  const CmdResult r = p.run("document.inspect", Value::object());
  ASSERT_TRUE(r) << r.error().text();
  bool found = false;
  for (const Value& s : (*r)["stories"]) {
    // The other frame brings a story of its own, so the loop picks by id. `found` keeps the test
    // from passing when no story matches.
    if (s["id"] != p.story.value) continue;
    found = true;
    EXPECT_EQ(s["overset"], true);
    ASSERT_TRUE(s["lines"].is_number_unsigned()) << s["lines"];
    EXPECT_GE(s["lines"].get<std::uint64_t>(), 1u);
  }
  EXPECT_TRUE(found) << base::json::dump(*r, base::json::Style::compact).substr(0, 400);
}

TEST(ProgramSeams, AutoSizeAndFittingResizeTextFrames) {
  Program p;
  const double before = p.item(p.first).inner_bounds().height();
  ASSERT_TRUE(p.run("object.textFrameOptions", Value{{"ids", {p.first.value}}, {"autoSize", "heightOnly"}}));
  const double sized = p.item(p.first).inner_bounds().height();
  // The frame starts 20 pt high, so it must end above 25 pt; a rounding difference cannot pass for
  // a resize.
  EXPECT_GT(sized, before + 5) << "auto-size left the overset frame as it was";

  ASSERT_TRUE(p.run("object.fit", Value{{"mode", "fitFrameToContent"}, {"axis", "height"}, {"ids", {p.second.value}}}));
  const double fitted = p.item(p.second).inner_bounds().height();
  // `before` was measured on the first frame, but it serves here too because both frames were
  // built 20 pt high.
  EXPECT_GT(fitted, before + 5) << "the frame was not fitted to its text";
}

TEST(ProgramSeams, OutlinesAreCreated) {
  Program p;
  const CmdResult made = p.run("type.createOutlines", Value{{"ids", {p.first.value}}});
  ASSERT_TRUE(made) << made.error().text();
  ASSERT_TRUE((*made)["ids"].is_array());
  EXPECT_FALSE((*made)["ids"].empty());
  // An id counts only if it resolves in the active document, which shows that the outlines were
  // added and not merely reported.
  for (const Value& id : (*made)["ids"]) EXPECT_NE(p.session.active()->doc->item(doc::ItemId{id.get<std::uint64_t>()}), nullptr);
}

TEST(ProgramSeams, AClippingPathIsTracedFromAPng) {
  // 40 × 20 pixels, the left half opaque black, the right half clear, written by PIL.
  const std::filesystem::path png = std::filesystem::temp_directory_path() / "vt_program_seams_clip.png";
  // The path travels as `sys.argv[1]`, so it needs quoting for the shell but not for Python. The
  // paste box (0, 0, 20, 20) covers columns 0 to 19 over the full height.
  const auto ran = test_tools::run_command(
      "/usr/bin/python3 -c " +
      test_tools::shell_quote("import sys\nfrom PIL import Image\nim = Image.new('RGBA', (40, 20), (0, 0, 0, 0))\n"
                              "im.paste((0, 0, 0, 255), (0, 0, 20, 20))\nim.save(sys.argv[1])\n") +
      " " + test_tools::shell_quote(png.string()));
  std::ifstream in(png, std::ios::binary);
  doc::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Removed before the assertion, so a failed run leaves no file behind. If the script wrote
  // nothing, the stream yields no bytes and the check below reports the tool's output.
  std::filesystem::remove(png);
  ASSERT_FALSE(bytes.empty()) << "/usr/bin/python3 with PIL did not write the image: " << ran.out;

  Program p;
  // Works on a copy of the active document, which then joins the session as a second one.
  doc::Document d = *p.session.active()->doc;
  doc::Asset asset;
  asset.id = doc::AssetId{d.alloc()};
  asset.name = "half.png";
  asset.mime = "image/png";
  asset.bytes = base::Shared<doc::Bytes>(std::move(bytes));
  // The frame is 40 × 20 pt for an image of 40 × 20 pixels, so one pixel covers one point and the
  // edge of the black half lies at x = 20.
  doc::Item frame = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                    geom::shapes::rectangle({0, 0, 40, 20}));
  doc::Graphic g;
  g.asset = asset.id;
  g.size = {40, 20};
  frame.content.kind = g;
  // Kept now because `frame` is moved into the spread below.
  const doc::ItemId id = frame.id;
  d.assets.make_mut().insert_or_assign(asset.id, base::Shared<doc::Asset>(std::move(asset)));
  d.spread_mut(0).items.emplace_back(std::move(frame));
  // The command and `item()` both work on the active document, so the rest of the test relies on
  // this one having become active.
  p.session.add_document(DocState(std::move(d)));

  const CmdResult r = p.run("object.clippingPath", Value{{"ids", {id.value}}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["changed"], 1);
  const geom::Rect traced = p.item(id).inner_bounds();
  EXPECT_NEAR(traced.x0, 0, 0.5);
  // A right edge at 20 instead of 40 shows that the clear half was left out; half a point of slack
  // allows for the tracing.
  EXPECT_NEAR(traced.x1, 20, 0.5);
  EXPECT_NEAR(traced.y1 - traced.y0, 20, 0.5);
}

}  // namespace
}  // namespace vt::engine
