// The work after an edit (smart text reflow, auto-size, the undo step) run when the next entry comes
// or when idle ends where running it at once ends: the same documents, pages, selection and history.

#include "base/json.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/item.h"
#include "doc/pagination.h"
#include "doc/selection.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {
using base::json::Value;

template <class T>
std::string compact(const T& v) {
  base::json::TextOut o(base::json::Style::compact);
  write_json(o, v);
  return std::move(o).text();
}

constexpr geom::Point k_frame_at{20, 20};
constexpr geom::Point k_frame_size{120, 90};

/// Threads one more page's frame onto the story, so that a story that does not fit gains pages.
std::expected<void, EngineError> add_threaded_page(doc::Document& d, doc::StoryId story) {
  doc::insert_pages(d, d.page_count() - 1, 1, std::nullopt);
  const std::size_t page = d.page_count() - 1;
  auto frame = d.add_text_frame(doc::SpreadRef::doc_spread(page), k_frame_at, k_frame_size, d.default_layer(), "", {});
  if (!frame) return std::unexpected(EngineError::message(frame.error().text));
  d.item_mut(frame->first)->text_frame_mut()->story = story;
  d.story_mut(story)->frames.push_back(frame->first);
  d.stories.make_mut().erase(frame->second);
  return {};
}

struct World {
  std::unique_ptr<Session> session;
  doc::StoryId primary;
  doc::StoryId caption;
};

/// Three pages threading the primary story, and on the first page a height-fitting frame of a
/// story of its own.
World make_world(bool deferred, const std::string& text) {
  Seams seams = program_seams();
  seams.autoflow = [](doc::Document& d, doc::StoryId story, std::uint32_t limit, std::string_view,
                      bool, CompositionCache*) -> std::expected<void, EngineError> {
    // A few rounds of adding pages; enough for what one edit types here.
    for (std::uint32_t round = 0; round < std::min<std::uint32_t>(limit, 3); ++round)
      if (auto added = add_threaded_page(d, story); !added) return added;
    return {};
  };
  World w;
  w.session = std::make_unique<Session>(command_registry(), std::move(seams));
  w.session->defer_after_edit = deferred;
  doc::Document d = kit::document("Reflow", 3);
  // Single pages, so that each page the reflow adds is a spread of its own.
  d.settings.facing_pages = false;
  for (std::size_t page = 0; page < 3; ++page) {
    auto frame = d.add_text_frame(doc::SpreadRef::doc_spread(page), k_frame_at, k_frame_size, d.default_layer(),
                                  page == 0 ? text : "", {});
    if (page == 0) {
      w.primary = frame->second;
      continue;
    }
    d.item_mut(frame->first)->text_frame_mut()->story = w.primary;
    d.story_mut(w.primary)->frames.push_back(frame->first);
    d.stories.make_mut().erase(frame->second);
  }
  d.settings.primary_story = w.primary;
  auto caption = d.add_text_frame(doc::SpreadRef::doc_spread(0), {20, 150}, {120, 20}, d.default_layer(), "caption", {});
  d.item_mut(caption->first)->content.text_frame_mut()->options.auto_size = doc::AutoSize::height_only;
  w.caption = caption->second;
  w.session->add_document(DocState(std::move(d)));
  return w;
}

/// One step of the script both sessions run.
struct Step {
  std::string id;
  Value params;
  bool idle_after = false;
};

std::string describe(const Session& s) {
  const DocState& state = *s.active();
  std::string out = compact(*state.doc) + "\n" + compact(state.selection);
  for (std::size_t k = 0; k < state.history.undo.size(); ++k)
    out += "\nundo " + state.history.undo[k].label + " " + compact(*state.history.undo[k].doc);
  for (std::size_t k = 0; k < state.history.redo.size(); ++k)
    out += "\nredo " + state.history.redo[k].label + " " + compact(*state.history.redo[k].doc);
  return out;
}

rc::Gen<std::string> words() {
  return rc::gen::map(rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 6)), [](const std::vector<int>& ks) {
    static const char* const k_words[] = {"lorem ", "ipsum dolor ", "sit\n", "amet, consectetur ", "\n\n", "x"};
    std::string s;
    for (int k : ks) s += k_words[k];
    return s.empty() ? std::string("y") : s;
  });
}

RC_GTEST_PROP(DeferredAfterEdit, EndsWhereRunningItAtOnceEnds, ()) {
  const std::size_t paragraphs = *rc::gen::inRange<std::size_t>(0, 40);
  std::string text;
  for (std::size_t k = 0; k < paragraphs; ++k) text += "Paragraph of several words to fill lines\n";
  World now = make_world(false, text);
  World later = make_world(true, text);

  const std::size_t count = *rc::gen::inRange<std::size_t>(1, 10);
  std::vector<Step> steps;
  for (std::size_t k = 0; k < count; ++k) {
    const int kind = *rc::gen::inRange(0, 6);
    const bool idle = *rc::gen::arbitrary<bool>();
    const doc::StoryId story = kind == 4 ? now.caption : now.primary;
    const std::size_t len = now.session->active()->doc->story(story)->len() + 200;
    const std::size_t a = *rc::gen::inRange<std::size_t>(0, len);
    const std::size_t b = *rc::gen::inRange<std::size_t>(0, len);
    switch (kind) {
      case 0:
      case 4:
        steps.push_back({"text.select", Value{{"story", story.value}, {"anchor", a}, {"focus", a}}, false});
        steps.push_back({"text.insert", Value{{"text", *words()}}, idle});
        break;
      case 1:
        steps.push_back({"text.select", Value{{"story", story.value}, {"anchor", a}, {"focus", b}}, false});
        steps.push_back({"text.delete", Value::object(), idle});
        break;
      case 2:
        steps.push_back({"edit.undo", Value::object(), idle});
        break;
      case 3:
        steps.push_back({"edit.redo", Value::object(), idle});
        break;
      default:
        steps.push_back({"text.insert", Value{{"text", "\n"}}, idle});
        break;
    }
  }
  for (const Step& step : steps) {
    const CmdResult a = now.session->execute(step.id, step.params);
    const CmdResult b = later.session->execute(step.id, step.params);
    RC_ASSERT(a.has_value() == b.has_value());
    if (a) RC_ASSERT(*a == *b);
    if (step.idle_after) later.session->finish_pending();
  }
  later.session->finish_pending();
  RC_ASSERT(!later.session->has_pending());
  RC_CLASSIFY(now.session->active()->doc->page_count() > 3, "pages added");
  RC_CLASSIFY(now.session->active()->doc->page_count() < 3, "pages removed");
  RC_ASSERT(describe(*now.session) == describe(*later.session));
}

// The command returns before the reflow check; the next entry runs it first.
TEST(DeferredAfterEdit, WaitsUntilTheNextEntryOrIdle) {
  std::string text;
  for (int k = 0; k < 30; ++k) text += "Paragraph of several words to fill lines\n";
  for (const bool idle : {false, true}) {
    World w = make_world(true, text);
    Session& s = *w.session;
    // The story overflows three frames: the edit leaves its pages alone until the work runs.
    ASSERT_TRUE(s.execute("text.select", Value{{"story", w.primary.value}, {"anchor", 0}, {"focus", 0}}));
    ASSERT_TRUE(s.execute("text.insert", Value{{"text", "more\n"}}));
    EXPECT_TRUE(s.has_pending());
    EXPECT_EQ(s.active()->doc->page_count(), 3u);
    EXPECT_TRUE(s.active()->history.undo.empty());
    if (idle) {
      s.finish_pending();
    } else {
      ASSERT_TRUE(s.execute("document.inspect", Value::object()));
    }
    EXPECT_FALSE(s.has_pending());
    EXPECT_GT(s.active()->doc->page_count(), 3u) << idle;
    ASSERT_EQ(s.active()->history.undo.size(), 1u);
    // One step undoes the typing and the pages together.
    ASSERT_TRUE(s.execute("edit.undo", Value::object()));
    EXPECT_EQ(s.active()->doc->page_count(), 3u);
  }
}

// A document changed around the session (as a test or a rollback would) drops the waiting work
// instead of applying it to another value.
TEST(DeferredAfterEdit, ADocumentChangedAroundTheSessionDropsTheWork) {
  World w = make_world(true, "text\n");
  Session& s = *w.session;
  ASSERT_TRUE(s.execute("text.select", Value{{"story", w.primary.value}, {"anchor", 0}, {"focus", 0}}));
  ASSERT_TRUE(s.execute("text.insert", Value{{"text", "a"}}));
  ASSERT_TRUE(s.has_pending());
  doc::Document replaced = *s.active()->doc;
  s.active()->doc = base::Shared<doc::Document>(std::move(replaced));
  s.finish_pending();
  EXPECT_FALSE(s.has_pending());
  EXPECT_TRUE(s.active()->history.undo.empty());
}

}  // namespace
}  // namespace vt::engine
