// Caret movement and unit selection on the real composer: up and down through two columns and in
// vertical text, and "text.extendTo" growing a unit selection by words, lines and paragraphs.

#include "base/json.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "compose/cache.h"
#include "compose/caret.h"
#include "doc/document.h"
#include "engine/cmd/text/caret.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::cmd::text {
namespace {
using base::json::Value;

struct Stage {
  Session session{command_registry(), program_seams()};
  doc::ItemId frame;
  doc::StoryId story;
  Stage(std::string_view text, geom::Point size, std::uint32_t columns = 1, bool vertical = false) {
    doc::Document d = kit::document("Moving");
    std::tie(frame, story) =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {20, 20}, {20 + size.x, 20 + size.y}, d.default_layer(), text, {});
    d.update_item(frame, [&](doc::Item& item) { item.content.text_frame_mut()->options.columns = columns; });
    d.story_mut(story)->vertical = vertical;
    session.add_document(DocState(std::move(d)));
  }
  compose::SharedComposition composed() {
    return composer_cache(session)->get(*session.active()->doc, story, compose::cache::ShownOn::none());
  }
  void caret(std::size_t at) {
    Value p = Value::object();
    p["story"] = story.value;
    p["anchor"] = at;
    const CmdResult r = session.execute("text.select", p);
    ASSERT_TRUE(r) << r.error().text();
  }
  std::size_t move(std::string_view dir) {
    Value p = Value::object();
    p["dir"] = std::string(dir);
    const CmdResult r = session.execute("text.move", p);
    EXPECT_TRUE(r) << r.error().text();
    return r ? (*r)["pos"].get<std::size_t>() : 0;
  }
  /// The spread point over the character at the offset, a little inside it.
  Value point_at(std::size_t offset) {
    const auto c = composed();
    const auto at = compose::caret(*c, offset);
    EXPECT_TRUE(at);
    const doc::Document& d = *session.active()->doc;
    const auto loc = d.find(frame);
    const geom::Point p =
        (d.parent_xf(*loc) * d.text_xf(*d.item_at(*loc))).apply({at->x + 1.5, at->baseline - at->ascent / 2});
    Value out = Value::array();
    out.push_back(p.x);
    out.push_back(p.y);
    return out;
  }
  Value run(std::string_view id, std::size_t offset, std::string_view unit) {
    Value p = Value::object();
    p["frame"] = frame.value;
    p["point"] = point_at(offset);
    if (!unit.empty()) p["unit"] = std::string(unit);
    const CmdResult r = session.execute(id, p);
    EXPECT_TRUE(r) << r.error().text();
    return r ? *r : Value();
  }
};

/// The index of the line holding the offset in the frame's composition, with its column.
std::pair<std::size_t, std::uint32_t> line_of_offset(const compose::ComposedStory& c, std::size_t offset) {
  const auto& lines = c.frames[0].lines;
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (lines[k].start <= offset && offset < lines[k].end) return {k, lines[k].column};
  ADD_FAILURE() << "no line holds " << offset;
  return {0, 0};
}

TEST(TextMove, DownAndUpCrossFromOneColumnToTheNext) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += fmt::format("row {:02}\n", i);
  Stage stage(text, {240, 100}, 2);
  const auto c = stage.composed();
  const auto& lines = c->frames[0].lines;
  std::size_t last_first = 0;
  while (last_first + 1 < lines.size() && lines[last_first + 1].column == 0) ++last_first;
  ASSERT_LT(last_first + 1, lines.size()) << "the text must reach the second column";
  // Two characters into the last line of the first column, down: two characters into the first
  // line of the second.
  stage.caret(lines[last_first].start + 2);
  const std::size_t down = stage.move("down");
  EXPECT_EQ(line_of_offset(*c, down), (std::pair<std::size_t, std::uint32_t>{last_first + 1, 1}));
  EXPECT_EQ(down, lines[last_first + 1].start + 2);
  // And up again, back to where it came from.
  EXPECT_EQ(stage.move("up"), lines[last_first].start + 2);
  // Within a column, one line at a time; at the first line up stays.
  stage.caret(lines[1].start + 1);
  EXPECT_EQ(stage.move("up"), lines[0].start + 1);
  EXPECT_EQ(stage.move("up"), lines[0].start + 1);
}

TEST(TextMove, VerticalTextTurnsTheArrows) {
  Stage stage("first\nsecond\nthird\n", {120, 120}, 1, true);
  const auto c = stage.composed();
  ASSERT_TRUE(c->frames[0].vertical);
  ASSERT_GE(c->frames[0].lines.size(), 3u);
  // Left is the next line, as down is in horizontal text; right the previous one.
  stage.caret(1);
  const std::size_t next = stage.move("left");
  EXPECT_EQ(line_of_offset(*c, next).first, 1u);
  EXPECT_EQ(line_of_offset(*c, stage.move("right")).first, 0u);
  // Down steps forward through the line, up back.
  stage.caret(1);
  EXPECT_EQ(stage.move("down"), 2u);
  EXPECT_EQ(stage.move("up"), 1u);
}

TEST(TextMove, StepsCollapseAndExtend) {
  Stage stage("alpha beta gamma", {300, 60});
  Value p = Value::object();
  stage.session.active()->selection = doc::Selection::of_text(doc::TextSel{stage.story, 2, 8, stage.frame, {}});
  EXPECT_EQ(stage.move("right"), 8u);
  p["dir"] = "left";
  p["extend"] = true;
  p["word"] = true;
  EXPECT_EQ((*stage.session.execute("text.move", p))["pos"], 6);
  EXPECT_EQ(stage.session.active()->selection.text->anchor, 8u);
  EXPECT_EQ(stage.move("lineEnd"), 16u);
  EXPECT_EQ(stage.move("storyStart"), 0u);
  p = Value::object();
  p["dir"] = "sideways";
  const CmdResult refused = stage.session.execute("text.move", p);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "invalid parameters for `text.move`: unknown dir `sideways`");
}

TEST(TextExtendTo, GrowsByWholeUnitsFromTheUnitFirstSelected) {
  struct Case {
    std::string text;
    std::string unit;
    std::size_t first, to;
    std::size_t anchor, focus;
  };
  const Case cases[] = {
      // On «beta», dragged onto «alpha» and onto «gamma».
      {"alpha beta gamma", "word", 7, 1, 10, 0},
      {"alpha beta gamma", "word", 7, 13, 6, 16},
      {"One\nTwo\nThree", "paragraph", 5, 1, 8, 0},
      {"One\nTwo\nThree", "paragraph", 5, 10, 4, 13},
      {"line one\nline two\nline three", "line", 10, 20, 9, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + c.unit);
    Stage stage(c.text, {300, 120});
    const Value first = stage.run("text.selectAt", c.first, c.unit);
    const Value grown = stage.run("text.extendTo", c.to, c.unit);
    EXPECT_EQ(grown["anchor"], c.anchor) << grown.dump();
    EXPECT_EQ(grown["focus"], c.focus) << grown.dump();
    // The remembered unit stays: dragging back gives the first unit again.
    const Value back = stage.run("text.extendTo", c.first, c.unit);
    EXPECT_EQ(back["anchor"], first["anchor"]);
    EXPECT_EQ(back["focus"], first["focus"]);
  }
}

TEST(TextExtendTo, WithoutAUnitMovesTheFocus) {
  Stage stage("alpha beta gamma", {300, 60});
  stage.run("text.placeCaret", 2, "");
  const Value moved = stage.run("text.extendTo", 12, "");
  EXPECT_EQ(moved["pos"], 12);
  EXPECT_EQ(stage.session.active()->selection.text->anchor, 2u);
  EXPECT_EQ(stage.session.active()->history.undo.size(), 0u);
}

}  // namespace
}  // namespace vt::engine::cmd::text
