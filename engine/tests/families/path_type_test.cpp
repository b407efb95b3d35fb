/*
 * Checks type on a path through the session: `type.onPath` turns an outline into the frame of a
 * new story, and `type.pathOptions` moves its start and end, flips, aligns or removes it. The
 * tests build a new stage, run commands with JSON parameters and then read the document, the
 * selection and the error text. The options act on type that already lies on a path, so it is put
 * there first, and the caret this leaves can serve as the target when no id is given. Start and
 * end are distances along the outline in points.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "doc/threading.h"
#include "engine/cmd/path_type/path_type.h"
#include "engine/families.h"
#include "engine/tests/layout_kit.h"
#include "engine/tests/path_kit.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using kit::json_of;

/// A session on a document with a 300 pt line, an empty rectangle and a text frame.
struct Stage {
  Session session{command_registry(), program_seams()};
  doc::ItemId line, rect, second, frame;
  Stage() {
    doc::Document d = kit::document("P", 1);
    const auto put = [&](doc::Item item) {
      const doc::ItemId id = item.id;
      d.spread_mut(0).items.emplace_back(std::move(item));
      return id;
    };
    line = put(path_kit::path_item(d, {path_kit::poly({{0, 0}, {300, 0}}, false)}));
    rect = put(path_kit::path_item(d, {path_kit::poly({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true)},
                                   doc::Shape::rectangle));
    second = put(path_kit::path_item(d, {path_kit::poly({{0, 100}, {200, 100}}, false)}));
    auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, 200}, {110, 300}, d.default_layer(), "text", {});
    frame = made->first;
    // `put` appended items straight to the spread, past the document's own methods, so an item
    // index built earlier must go before items are looked up by id.
    d.forget_item_index();
    session.add_document(DocState(std::move(d)));
  }
  [[nodiscard]] const doc::Document& document() const { return *session.active()->doc; }
  // Follows its pointers without a test, so it is only for an item that already has type on its
  // path.
  [[nodiscard]] const doc::PathType& type(doc::ItemId id) const {
    return *document().item(id)->text_frame()->options.path;
  }
  CmdResult run(std::string_view id, const std::string& params) { return session.execute(id, json_of(params)); }
  // `more` is set in before the closing brace and so must start with a comma: `, "start": 1000`
  // for item 7 gives `{"id": 7, "start": 1000}`.
  CmdResult on(doc::ItemId id, const std::string& more = "") {
    return run("type.onPath", fmt::format(R"({{"id": {}{}}})", id.value, more));
  }
};

TEST(TypeOnPath, MakesAStoryOnTheOutlineWithTheCaretAfterItsText) {
  Stage s;
  // Taken before the command runs, as making the story moves `next_id` on.
  const std::uint64_t next = s.document().next_id + 1;
  const CmdResult r = s.on(s.rect, R"(, "text": "ab\r\ncd", "start": -4, "flip": true, "align": "center")");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["story"], next);
  const doc::TextFrame& tf = *s.document().item(s.rect)->text_frame();
  EXPECT_EQ(tf.story.value, next);
  EXPECT_EQ(s.type(s.rect), (doc::PathType{0.0, std::nullopt, true, doc::PathAlign::center}));
  const doc::Story& story = *s.document().story(tf.story);
  // The CR LF pair becomes one line break, so the text has 5 characters and the caret stands at 5.
  // The negative start was raised to 0 in the same step.
  EXPECT_EQ(story.text(), "ab\ncd");
  EXPECT_EQ(story.frames.size(), 1u);
  EXPECT_EQ(story.para_format(0), doc::ParaFormat{});
  const doc::TextSel& caret = *s.session.active()->selection.text;
  EXPECT_EQ(caret.story, tf.story);
  EXPECT_EQ(caret.anchor, 5u);
  EXPECT_EQ(caret.focus, 5u);
  EXPECT_EQ(caret.frame, s.rect);
  // Without text: an empty story, the caret at its start; a start past the path's end is kept.
  ASSERT_TRUE(s.on(s.line, R"(, "start": 1000)"));
  EXPECT_EQ(s.type(s.line).start, 1000.0);
  EXPECT_EQ(s.session.active()->selection.text->anchor, 0u);
}

TEST(TypeOnPath, RefusesWhatItCannotTakeAndChangesNothing) {
  Stage s;
  ASSERT_TRUE(s.on(s.line));
  struct Case {
    std::string params;
    std::string error;
  };
  // An id of -1 counts as no id, while a well-formed id that isn't in the document gives an error
  // without the "invalid parameters" prefix. The last case names the rectangle, which is still
  // free, so only the alignment can be the cause.
  const Case cases[] = {
      {fmt::format(R"({{"id": {}}})", s.line.value),
       "invalid parameters for `type.onPath`: the object already holds text"},
      {fmt::format(R"({{"id": {}}})", s.frame.value),
       "invalid parameters for `type.onPath`: the object already holds text"},
      {R"({"id": -1})", "invalid parameters for `type.onPath`: missing id"},
      {R"({})", "invalid parameters for `type.onPath`: missing id"},
      {R"({"id": 99999})", "no such item i99999"},
      {fmt::format(R"({{"id": {}, "align": "top"}})", s.rect.value),
       R"(invalid parameters for `type.onPath`: align: "top" is not one of "baseline", "ascender", "descender", "center")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // Equal revision and `next_id` show that a refusal leaves no trace, not even an id used up.
    const auto rev = s.session.active()->revision;
    const std::uint64_t next = s.document().next_id;
    const CmdResult r = s.run("type.onPath", c.params);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.error);
    EXPECT_EQ(s.session.active()->revision, rev);
    EXPECT_EQ(s.document().next_id, next);
  }
}

// Brackets on the 300 pt line: both sides of each clamp.
TEST(TypePathOptions, BracketsClampToThePath) {
  struct Case {
    double start;
    std::optional<double> end;
    const char* params;
    double want_start;
    std::optional<double> want_end;
    const char* error = nullptr;
  };
  // The snap distance comes from the command itself: an end 1.1 snaps short of the path's end is
  // kept, one 0.9 snaps short becomes no end at all.
  const double snap = cmd::path_type::k_end_snap;
  const std::string near_in = fmt::format(R"({{"end": {}}})", 300 - snap * 1.1);
  const std::string near_out = fmt::format(R"({{"end": {}}})", 300 - snap * 0.9);
  // The start is held between 0 and the end in force before the command, then the end between the
  // new start and the path's length. From 100 to 200, start 250 gives 200 and 200; start 150 with
  // end 120 gives 150 and 150, as the end gives way. A wrong type in one value refuses the whole
  // step, so the valid start of 5 isn't taken.
  const Case cases[] = {
      {0, {}, R"({"start": 400})", 300, {}},
      {0, {}, R"({"start": 299.5})", 299.5, {}},
      {50, {}, R"({"start": -3})", 0, {}},
      {0, {}, near_in.c_str(), 0, 300 - snap * 1.1},
      {0, {}, near_out.c_str(), 0, {}},
      {0, {}, R"({"end": 900})", 0, {}},
      {0, 100, R"({"end": -7})", 0, 0},
      {100, 200, R"({"start": 250})", 200, 200},
      {100, 200, R"({"end": 50})", 100, 100},
      {100, 200, R"({"start": 150, "end": 120})", 150, 150},
      {100, 200, R"({"start": 199})", 199, 200},
      {100, 200, R"({"end": null})", 100, {}},
      {100, 200, R"({"end": "10", "start": 5})", 100, 200,
       "invalid parameters for `type.pathOptions`: end: a distance or null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Stage s;
    ASSERT_TRUE(s.on(s.line));
    // The brackets are set straight in the document, so a case begins from exactly the pair in its
    // row and only the command under test clamps.
    s.session.active()->doc.make_mut().update_item(s.line, [&](doc::Item& item) {
      item.content.text_frame_mut()->options.path = doc::PathType{c.start, c.end, false, doc::PathAlign::baseline};
    });
    Value params = json_of(c.params);
    params["id"] = s.line.value;
    const CmdResult r = s.session.execute("type.pathOptions", params);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.error);
    } else {
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ((*r)["start"], s.type(s.line).start);
    }
    EXPECT_DOUBLE_EQ(s.type(s.line).start, c.want_start);
    EXPECT_EQ(s.type(s.line).end.has_value(), c.want_end.has_value());
    if (c.want_end && s.type(s.line).end) {
      EXPECT_DOUBLE_EQ(*s.type(s.line).end, *c.want_end);
    }
  }
}

TEST(TypePathOptions, FlipAndAlignSurviveSaveAndOpen) {
  Stage s;
  ASSERT_TRUE(s.on(s.rect));
  // No "id": the caret's story's first frame.
  const CmdResult r = s.run("type.pathOptions", R"({"flip": true, "align": "descender", "end": 120, "start": 30})");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, json_of(R"({"start": 30.0, "end": 120.0, "flip": true, "align": "descender"})"));
  const auto reopened = layout_kit::reopen(s.document());
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(*reopened->item(s.rect)->text_frame()->options.path,
            (doc::PathType{30, 120, true, doc::PathAlign::descender}));
  // A selected item wins over the text selection; a frame not on a path is refused.
  s.session.active()->selection.items = {s.frame};
  // The caret left by `on` is still set here, so this error shows that the selected frame was the
  // one chosen.
  EXPECT_EQ(s.run("type.pathOptions", R"({"flip": false})").error().text(),
            "invalid parameters for `type.pathOptions`: not type on a path");
  s.session.active()->selection = {};
  EXPECT_EQ(s.run("type.pathOptions", R"({"flip": false})").error().text(),
            "invalid parameters for `type.pathOptions`: select type on a path");
}

TEST(TypePathOptions, DeleteKeepsAThreadsText) {
  Stage s;
  ASSERT_TRUE(s.on(s.line, R"(, "text": "along the line")"));
  // Alone in its story: the story goes, the item stays with its outline.
  const doc::StoryId alone = s.document().item(s.line)->text_frame()->story;
  // "delete" outranks the other options: the start of 5 is left aside and the reply holds nothing
  // but the deletion.
  const CmdResult r = s.run("type.pathOptions", fmt::format(R"({{"id": {}, "delete": true, "start": 5}})", s.line.value));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, json_of(R"({"deleted": true})"));
  EXPECT_EQ(s.document().story(alone), nullptr);
  EXPECT_TRUE(std::holds_alternative<doc::Content::Unassigned>(s.document().item(s.line)->content.kind));
  EXPECT_EQ(s.document().item(s.line)->path.subpaths.size(), 1u);
  // The caret pointed into the removed story, so it has to go too.
  EXPECT_FALSE(s.session.active()->selection.text);
  // Threaded on to another frame: the path frame leaves the thread and the text stays.
  ASSERT_TRUE(s.on(s.second, R"(, "text": "threaded words")"));
  // `second` becomes the first frame of the thread and `frame` the next. The text is read after
  // threading, so it is what the delete must keep.
  ASSERT_TRUE(doc::thread(s.session.active()->doc.make_mut(), s.second, s.frame));
  const doc::StoryId story = s.document().item(s.second)->text_frame()->story;
  const std::string text = s.document().story(story)->text();
  ASSERT_TRUE(s.run("type.pathOptions", fmt::format(R"({{"id": {}, "delete": true}})", s.second.value)));
  // The story is looked up through the remaining frame and not by the id read above, so the test
  // asks only that the frame still leads to the text.
  const doc::Story* kept = s.document().story(s.document().item(s.frame)->text_frame()->story);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->text(), text);
  EXPECT_EQ(kept->frames.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<doc::Content::Unassigned>(s.document().item(s.second)->content.kind));
  const auto checked = s.document().check();
  EXPECT_TRUE(checked) << checked.error().message();
}

}  // namespace
}  // namespace vt::engine
