#include "base/json.h"
#include "engine/cmd/changes/changes.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/utf8.h"
#include "doc/document.h"
#include "doc/tracked_changes.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::changes {
namespace {

namespace json = base::json;
using text::StoryStage;

void mark(doc::Story& s, std::size_t start, std::size_t end, doc::ChangeMark m) {
  s.format_chars(start, end, [m](doc::CharFormat& f) { f.over.set_change(m); });
}

bool any_mark(const doc::Story& s) {
  for (const doc::CharRun& run : s.runs())
    if (const doc::ChangeMark* m = run.format.over.change(); m && *m != doc::ChangeMark::none) return true;
  return false;
}

CmdResult run(StoryStage& stage, std::string_view id, json::Value params = json::Value::object()) {
  return stage.session.execute(id, params);
}

/// "abcdefgh" with "cd" and "g" inserted and "ef" deleted.
void three_changes(StoryStage& stage) {
  stage.change([&](doc::Document& d) {
    doc::Story& s = *d.story_mut(stage.story);
    mark(s, 2, 4, doc::ChangeMark::inserted);
    mark(s, 4, 6, doc::ChangeMark::deleted);
    mark(s, 6, 7, doc::ChangeMark::inserted);
  });
}

TEST(Changes, ListNamesEveryMarkedRunInOrder) {
  StoryStage stage("abcdefgh");
  three_changes(stage);
  const json::Value want = json::Value::parse(R"([
    {"story": 0, "start": 2, "end": 4, "kind": "inserted", "text": "cd"},
    {"story": 0, "start": 4, "end": 6, "kind": "deleted", "text": "ef"},
    {"story": 0, "start": 6, "end": 7, "kind": "inserted", "text": "g"}])");
  json::Value got = *run(stage, "changes.list");
  for (auto& c : got) c["story"] = 0;
  EXPECT_EQ(got, want);
  EXPECT_EQ(ranges(stage.text(), doc::ChangeMark::inserted), (std::vector<Range>{{6, 7}, {2, 4}}));
  EXPECT_EQ(ranges(stage.text(), doc::ChangeMark::deleted), (std::vector<Range>{{4, 6}}));
}

// Accepting all keeps the insertions and drops the deletions; rejecting all the reverse; both
// leave no mark and count every change.
TEST(Changes, AcceptAllAndRejectAllResolveEveryChange) {
  const struct {
    const char* id;
    const char* text;
  } cases[] = {{"changes.acceptAll", "abcdgh"}, {"changes.rejectAll", "abefh"}};
  for (const auto& c : cases) {
    StoryStage stage("abcdefgh");
    three_changes(stage);
    EXPECT_EQ(*run(stage, c.id), json::Value::parse(R"({"changes": 3})")) << c.id;
    EXPECT_EQ(stage.text().text(), c.text) << c.id;
    EXPECT_FALSE(any_mark(stage.text())) << c.id;
    // A story that names nothing changes nothing and counts nothing.
    EXPECT_EQ(*run(stage, c.id, json::Value::parse(R"({"story": 999})")), json::Value::parse(R"({"changes": 0})"));
  }
}

// Text typed into a story emptied by resolving its changes is not marked: the empty story's one
// format lost its mark too, by one change as by all.
TEST(Changes, AnEmptiedStoryKeepsNoMark) {
  for (const char* id : {"changes.rejectAll", "changes.reject"}) {
    StoryStage stage("ab");
    stage.change([&](doc::Document& d) { mark(*d.story_mut(stage.story), 0, 2, doc::ChangeMark::inserted); });
    ASSERT_TRUE(run(stage, id, json::Value::object({{"story", stage.story.value}, {"start", 0}}))) << id;
    EXPECT_EQ(stage.text().text(), "");
    stage.select(0, 0);
    ASSERT_TRUE(run(stage, "text.insert", json::Value::object({{"text", "x"}})));
    EXPECT_FALSE(any_mark(stage.text())) << id;
  }
}

// One change at a time: any offset inside a run means that run, its end the next one.
TEST(Changes, AcceptAndRejectOneTakeTheRunAtThePosition) {
  const struct {
    const char* id;
    std::size_t start;
    const char* text;
    std::size_t run_start, run_end;
  } cases[] = {
      {"changes.accept", 3, "abcdefgh", 2, 4},  // the insertion's mark goes
      {"changes.reject", 2, "abefgh", 2, 4},    // the insertion goes
      {"changes.accept", 4, "abcdgh", 4, 6},    // the deletion goes
      {"changes.reject", 5, "abcdefgh", 4, 6},  // the deletion comes back
      {"changes.reject", 6, "abcdefh", 6, 7},   // at the end of the deletion: the next change
  };
  for (const auto& c : cases) {
    StoryStage stage("abcdefgh");
    three_changes(stage);
    const json::Value params = json::Value::object({{"story", stage.story.value}, {"start", c.start}});
    EXPECT_EQ(*run(stage, c.id, params), json::Value::object({{"start", c.run_start}, {"end", c.run_end}})) << c.start;
    EXPECT_EQ(stage.text().text(), c.text) << c.id << " " << c.start;
    EXPECT_EQ(stage.state().history.undo.size(), 1u);
  }
  StoryStage stage("abcdefgh");
  three_changes(stage);
  const std::uint64_t revision = stage.state().revision;
  const struct {
    json::Value params;
    const char* error;
  } refusals[] = {
      {json::Value::object(), "invalid parameters for `changes.accept`: `story` required"},
      {json::Value::object({{"story", stage.story.value}}), "invalid parameters for `changes.accept`: `start` required"},
      {json::Value::object({{"story", 999}, {"start", 0}}), "invalid parameters for `changes.accept`: no such story"},
      {json::Value::object({{"story", stage.story.value}, {"start", 1}}),
       "invalid parameters for `changes.accept`: no change there"},
      {json::Value::object({{"story", stage.story.value}, {"start", 7}}),
       "invalid parameters for `changes.accept`: no change there"},
  };
  for (const auto& r : refusals) EXPECT_EQ(run(stage, "changes.accept", r.params).error().text(), r.error);
  EXPECT_EQ(stage.state().revision, revision);
}

// Text typed with tracking off is not part of a change, wherever it lands: it takes the
// neighbouring run's format but not its mark, so rejecting the changes keeps it.
TEST(Changes, UntrackedTypingNextToAChangeIsNotMarked) {
  // "ab[cd][ef]g h": at the insertion's start, inside it, between the two, inside the deletion,
  // after it, and over a selection that ends inside the insertion.
  const struct {
    std::size_t anchor, focus;
    const char* rejected;
  } cases[] = {{2, 2, "abXefh"}, {3, 3, "abXefh"}, {4, 4, "abXefh"},
               {5, 5, "abeXfh"}, {6, 6, "abefXh"}, {1, 3, "aXefh"}};
  for (const auto& c : cases) {
    StoryStage stage("abcdefgh");
    three_changes(stage);
    stage.select(c.anchor, c.focus);
    ASSERT_TRUE(run(stage, "text.insert", json::Value::object({{"text", "X"}})));
    const std::size_t x = stage.text().text().find('X');
    ASSERT_NE(x, std::string::npos);
    const doc::ChangeMark* m = stage.text().char_format_at(x + 1).over.change();
    EXPECT_TRUE(m == nullptr || *m == doc::ChangeMark::none) << c.anchor;
    ASSERT_TRUE(run(stage, "changes.rejectAll"));
    EXPECT_EQ(stage.text().text(), c.rejected) << c.anchor;
  }
}

TEST(Changes, TrackTogglesAndSets) {
  StoryStage stage("abc");
  EXPECT_EQ(*run(stage, "changes.track"), json::Value::parse(R"({"on": true})"));
  EXPECT_TRUE(stage.state().doc->settings.track_changes);
  EXPECT_EQ(*run(stage, "changes.track"), json::Value::parse(R"({"on": false})"));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(*run(stage, "changes.track", json::Value::parse(R"({"on": true})")),
                                        json::Value::parse(R"({"on": true})"));
  EXPECT_TRUE(stage.state().doc->settings.track_changes);
  // Not a boolean: a toggle.
  EXPECT_EQ(*run(stage, "changes.track", json::Value::parse(R"({"on": 1})")), json::Value::parse(R"({"on": false})"));
}

// The selection follows what was removed before it: a caret after a deleted "a" in front of "€"
// moves back onto the "€", not into its middle; one inside the removed text goes to its start.
TEST(Changes, TheSelectionFollowsRemovedText) {
  const struct {
    const char* id;
    std::size_t anchor, focus;
    std::size_t want_anchor, want_focus;
  } cases[] = {
      {"changes.acceptAll", 1, 1, 0, 0},  // just after the deleted "a"
      {"changes.acceptAll", 4, 4, 3, 3},  // after the "€"
      {"changes.acceptAll", 0, 5, 0, 4},  // a range over both
      {"changes.rejectAll", 6, 6, 4, 4},  // after the inserted "bc"
      {"changes.rejectAll", 5, 6, 4, 4},  // inside it, and at its end
  };
  for (const auto& c : cases) {
    StoryStage stage("a\xE2\x82\xAC" "bcd");  // a € b c d: 0, 1, 4, 5, 6
    stage.change([&](doc::Document& d) {
      doc::Story& s = *d.story_mut(stage.story);
      mark(s, 0, 1, doc::ChangeMark::deleted);
      mark(s, 4, 6, doc::ChangeMark::inserted);
    });
    stage.select(c.anchor, c.focus);
    ASSERT_TRUE(run(stage, c.id)) << c.id;
    const doc::TextSel& sel = *stage.state().selection.text;
    EXPECT_EQ(std::pair(sel.anchor, sel.focus), std::pair(c.want_anchor, c.want_focus)) << c.id << " " << c.anchor;
  }
  // Accepting one deletion moves the caret after it as well.
  StoryStage stage("a\xE2\x82\xAC");
  stage.change([&](doc::Document& d) { mark(*d.story_mut(stage.story), 0, 1, doc::ChangeMark::deleted); });
  stage.select(1, 1);
  ASSERT_TRUE(run(stage, "changes.accept", json::Value::object({{"story", stage.story.value}, {"start", 0}})));
  EXPECT_EQ(stage.state().selection.text->focus, 0u);
}

/// The story offset of visible byte `v`: the first offset before which `v` bytes of text not
/// marked deleted lie.
std::size_t story_offset(const doc::Story& s, std::size_t v) {
  std::size_t at = 0;
  for (const doc::CharRun& run : s.runs()) {
    const doc::ChangeMark* m = run.format.over.change();
    if (!(m && *m == doc::ChangeMark::deleted)) {
      if (v <= run.len) return at + v;
      v -= run.len;
    }
    at += run.len;
  }
  return at;
}

std::size_t boundary(const std::string& text, std::size_t at) { return base::utf8::floor_boundary(text, at); }

// With tracking on, any script of insertions and deletions, accepted, is the script made with
// tracking off; rejected, it is the text before it. The selection ends on a character boundary
// inside the story either way.
RC_GTEST_PROP(ChangesProperty, AcceptedIsTheUntrackedEditAndRejectedTheOriginal, ()) {
  const std::string original = "a\xE2\x82\xAC" "b\ncd";
  StoryStage tracked(original);
  StoryStage plain(original);
  RC_ASSERT(run(tracked, "changes.track", json::Value::parse(R"({"on": true})")));
  const std::vector<std::string> pieces = {"x", "\xE2\x82\xAC", "yz", "\n", "\xC3\xA9"};
  const int steps = *rc::gen::inRange(1, 12);
  for (int step = 0; step < steps; ++step) {
    const std::string visible = plain.text().text();
    std::size_t a = boundary(visible, *rc::gen::inRange<std::size_t>(0, visible.size() + 1));
    std::size_t b = boundary(visible, *rc::gen::inRange<std::size_t>(0, visible.size() + 1));
    if (a > b) std::swap(a, b);
    const bool insert = a == b || *rc::gen::arbitrary<bool>();
    const std::string piece = pieces[*rc::gen::inRange<std::size_t>(0, pieces.size())];
    for (StoryStage* stage : {&plain, &tracked}) {
      const bool is_tracked = stage == &tracked;
      stage->select(is_tracked ? story_offset(stage->text(), a) : a, is_tracked ? story_offset(stage->text(), b) : b);
      const CmdResult done = insert ? run(*stage, "text.insert", json::Value::object({{"text", piece}, {"raw", true}}))
                                    : run(*stage, "text.delete");
      RC_ASSERT(done.has_value());
    }
  }
  const auto selection_sound = [](StoryStage& stage) {
    const doc::TextSel& sel = *stage.state().selection.text;
    const std::string text = stage.text().text();
    for (const std::size_t at : {sel.anchor, sel.focus}) {
      RC_ASSERT(at <= text.size());
      RC_ASSERT(boundary(text, at) == at);
    }
  };
  RC_ASSERT(run(tracked, "changes.acceptAll"));
  RC_ASSERT(tracked.text().text() == plain.text().text());
  RC_ASSERT(!any_mark(tracked.text()));
  selection_sound(tracked);
  RC_ASSERT(run(tracked, "edit.undo"));
  RC_ASSERT(run(tracked, "changes.rejectAll"));
  RC_ASSERT(tracked.text().text() == original);
  RC_ASSERT(!any_mark(tracked.text()));
  selection_sound(tracked);
}

}  // namespace
}  // namespace vt::engine::cmd::changes
