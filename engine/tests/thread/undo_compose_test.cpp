// The composition after an undo or a redo, and the first keystroke after it, start inside the
// story's composition at the edited paragraph (or find the value composed before), as a keystroke
// after another keystroke does: the cost counted in the paragraphs the composer cache places, each
// composition checked against one made afresh. With a primary story the reflow check after a
// keystroke takes the empty pages off, so the undone value differs from the last one composed in
// its frames as well as in its text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/json.h"
#include "compose/bench/book.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/cmd/text/caret.h"
#include "engine/tests/thread/thread_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using compose::bench::k_book_story;

/// Paragraphs of the book; they fill about nine of its twelve pages.
constexpr std::size_t k_paragraphs = 100;
constexpr std::size_t k_pages = 12;
/// A composition started inside places the edited paragraph and what follows it to the end of its
/// frame, where the lines meet those of before again: far fewer than the story's.
constexpr std::uint64_t k_resumed_most = 24;

struct Book {
  thread_kit::Stage stage;

  explicit Book(bool primary) : stage(make(primary)) { stage.session.defer_after_edit = true; }

  static doc::Document make(bool primary) {
    doc::Document d = compose::bench::book(compose::bench::BookShape{
        .pages = k_pages, .bytes = (std::size_t(1) << 20) / 30, .paragraphs = k_paragraphs});
    if (primary) d.settings.primary_story = k_book_story;
    return d;
  }

  compose::cache::Cache& cache() { return *cmd::text::composer_cache(stage.session); }

  /// What the cache placed for the story composed now, and whether it equals a fresh one.
  struct Composed {
    compose::cache::Cache::Counts cost;
    bool fresh_equal = false;
  };
  Composed compose() {
    const compose::cache::Cache::Counts was = cache().counts();
    const doc::Document& d = stage.doc();
    const compose::SharedComposition got = cache().get(d, k_book_story, compose::cache::ShownOn::none());
    const compose::cache::Cache::Counts now = cache().counts();
    compose::cache::Cache afresh{compose::cache_seams()};
    const compose::SharedComposition fresh = afresh.get(d, k_book_story, compose::cache::ShownOn::none());
    return {{now.fresh - was.fresh, now.resumed - was.resumed, now.paragraphs - was.paragraphs}, *got == *fresh};
  }

  /// A letter at `at`, with the work after the edit (the reflow check) run.
  void type(std::size_t at, const char* letter) {
    ASSERT_TRUE(stage.session.execute("text.select", Value{{"story", k_book_story.value}, {"anchor", at}}));
    ASSERT_TRUE(stage.session.execute("text.insert", Value{{"text", letter}}));
    stage.session.finish_pending();
  }
  void run(const char* command) {
    ASSERT_TRUE(stage.session.execute(command, Value::object()));
    stage.session.finish_pending();
  }
};

void expect_cheap(const Book::Composed& c, const char* step) {
  SCOPED_TRACE(step);
  EXPECT_TRUE(c.fresh_equal);
  EXPECT_EQ(c.cost.fresh, 0u);
  EXPECT_LE(c.cost.paragraphs, k_resumed_most);
}

TEST(UndoCompose, AKeystrokeAfterUndoOrRedoStartsAtItsParagraph) {
  for (const bool primary : {false, true}) {
    SCOPED_TRACE(primary ? "primary" : "not primary");
    Book b(primary);
    const Book::Composed first = b.compose();
    ASSERT_TRUE(first.fresh_equal);
    ASSERT_EQ(first.cost.paragraphs, k_paragraphs);
    const compose::SharedComposition composed =
        b.cache().get(b.stage.doc(), k_book_story, compose::cache::ShownOn::none());
    const std::size_t at = composed->frames[k_pages / 2].lines.at(0).start;
    b.type(at, "e");
    expect_cheap(b.compose(), "a keystroke");
    // The reflow check took the empty pages off, or there is nothing to take off.
    EXPECT_EQ(b.stage.doc().page_count() < k_pages, primary);
    // Composed in between, as a redraw does.
    b.run("edit.undo");
    expect_cheap(b.compose(), "the undo");
    b.run("edit.redo");
    expect_cheap(b.compose(), "the redo");
    // Typed right after, nothing composed in between.
    b.run("edit.undo");
    b.type(at, "x");
    expect_cheap(b.compose(), "a keystroke after an undo");
    b.run("edit.undo");
    expect_cheap(b.compose(), "its undo");
    b.type(at + 3, "y");
    expect_cheap(b.compose(), "a keystroke after an undo, composed in between");
    b.run("edit.undo");
    b.run("edit.redo");
    b.type(at + 5, "z");
    expect_cheap(b.compose(), "a keystroke after a redo");
    // Back over every step to the start, and forward again.
    for (const char* step : {"edit.undo", "edit.undo", "edit.redo", "edit.redo"}) {
      b.run(step);
      expect_cheap(b.compose(), step);
    }
  }
}

}  // namespace
}  // namespace vt::engine
