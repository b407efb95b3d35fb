#pragma once
// A board's document opened on a session of its own, for tests whose commands or seams are not the
// core's defaults: the board builds the document, the session runs it.

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "doc/story.h"
#include "doc/threading.h"
#include "engine/session.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/scenario.h"

namespace vt::engine::board_kit {

struct Beside {
  Board b;
  Session session;

  Beside(const Registry& registry, Seams seams) : session(registry, std::move(seams)) {}
  /// Opens the board's document with the named items selected.
  void open(const std::vector<std::string>& selected = {}) {
    DocState state(b.d);
    for (const std::string& n : selected) state.selection.items.push_back(b.id(n));
    session.add_document(std::move(state));
  }
  std::expected<void, std::string> operator()(const std::string& text) {
    return scenario::run(session, b.with_ids(text));
  }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
};

/// Box a and the text frames t ("hello world") and u ("other"), each of its own story.
struct TextBoard : Beside {
  doc::StoryId t_story, u_story;

  TextBoard(const Registry& registry, Seams seams) : Beside(registry, std::move(seams)) {
    b.box("a", {0, 0, 10, 10});
    b.box("t", {0, 20, 90, 60});
    b.box("u", {0, 70, 90, 110});
    t_story = *doc::give_empty_story(b.d, b.id("t"));
    b.d.story_mut(t_story)->insert(0, "hello world");
    u_story = *doc::give_empty_story(b.d, b.id("u"));
    b.d.story_mut(u_story)->insert(0, "other");
  }
  void select_text(doc::StoryId story, std::size_t from, std::size_t to) {
    session.active()->selection = doc::Selection::of_text(doc::TextSel{story, from, to, std::nullopt, {}});
  }
  [[nodiscard]] std::string text(doc::StoryId story) const { return doc().story(story)->text(); }
};

/// Cuts "hello " off the board's text, whichever text family the registry holds: one "Cut" step,
/// the rest of the text left, the cut text on the clipboard.
inline void cut_hello_as_one_step(TextBoard& t) {
  t.open();
  t.select_text(t.t_story, 0, 6);
  ASSERT_TRUE(t(R"(edit.cut {"$expect": {"result": {"text": "hello "}}}
document.history {"$expect": {"result": {"undo": ["Cut"], "redo": []}}})"));
  EXPECT_EQ(t.text(t.t_story), "world");
  ASSERT_TRUE(t.session.clipboard_text);
  EXPECT_EQ(t.session.clipboard_text->text, "hello ");
}

}  // namespace vt::engine::board_kit
