// Showing and hiding conditions recomposes and repaints only the stories whose text carries them:
// the session's compositions and repaint areas after random toggles, applies, undos and redos,
// against compositions made afresh; and the stories composed again, counted.

#include "base/json.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <vector>

#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/tests/driver_fixture.h"
#include "doc/condition_names.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/tooling_kit.h"
#include "render/damage.h"

namespace vt::engine {
namespace {

using base::json::Value;
using kit::json_of;

const std::vector<std::string> k_names = {"A", "B", "C"};

/// Stories of their own on two pages, one with a footnote; the conditions A, B and C, shown; a run
/// carrying A and B at once, and the footnote's text carrying C.
struct Book {
  Session session{command_registry(), program_seams()};
  std::vector<doc::StoryId> stories;

  explicit Book(std::size_t count = 4) {
    doc::Document d = kit::document("Shown", 2);
    for (std::size_t i = 0; i < count; ++i) {
      const double y = 20.0 + 90.0 * static_cast<double>(i / 2);
      const auto made =
          d.add_text_frame(doc::SpreadRef::doc_spread(i % 2), {20, y}, {200, y + 80}, d.default_layer(),
                           "Story " + std::to_string(i) + " holds words enough to fill a few lines of its frame.\n"
                           "A second paragraph follows it.", {});
      if (!made) throw std::logic_error("frame");
      stories.push_back(made->second);
    }
    // Last, a story threaded through three frames over both pages.
    std::string text;
    for (int p = 0; p < 10; ++p)
      text += "Paragraph " + std::to_string(p) + " of the threaded story has words enough to wrap.\n";
    text.pop_back();
    const auto head = d.add_text_frame(doc::SpreadRef::doc_spread(0), {240, 20}, {400, 110}, d.default_layer(), text, {});
    if (!head) throw std::logic_error("frame");
    for (const double y : {20.0, 130.0}) {
      const auto next = d.add_text_frame(doc::SpreadRef::doc_spread(1), {240, y}, {400, y + 90}, d.default_layer(), "", {});
      if (!next) throw std::logic_error("frame");
      d.stories.make_mut().at(head->second).make_mut().frames.push_back(next->first);
      d.item_mut(next->first)->content.kind = doc::TextFrame{head->second, {}};
      d.stories.make_mut().erase(next->second);
    }
    d.forget_item_index();
    stories.push_back(head->second);
    doc::Story& first = *d.story_mut(stories[0]);
    const std::uint64_t note = *first.insert_note(5, "a note on the first story", doc::ParaFormat{});
    first.note_mut(note)->format_chars(0, 6, [](doc::CharFormat& f) { f.over.set_conditions({"C"}); });
    d.story_mut(stories[1])->format_chars(6, 20, [](doc::CharFormat& f) { f.over.set_conditions({"A", "B"}); });
    d.conditions = {{"A", {1, 2, 3}, true}, {"B", {4, 5, 6}, true}, {"C", {7, 8, 9}, true}};
    session.add_document(DocState(std::move(d)));
  }

  [[nodiscard]] const base::Shared<doc::Document>& doc() const { return session.active()->doc; }
  [[nodiscard]] compose::cache::Cache& cache() const { return *composer_cache(*session.cache); }
  void compose_all() const {
    for (doc::StoryId id : stories) (void)cache().get(*doc(), id, compose::cache::ShownOn::none());
  }
  [[nodiscard]] std::uint64_t composed() const {
    const auto c = cache().counts();
    return c.fresh + c.resumed;
  }
  [[nodiscard]] doc::StoryId threaded() const { return stories.back(); }
  void select(doc::StoryId story, std::size_t a, std::size_t b) {
    doc::TextSel sel = doc::TextSel::caret(story, a);
    sel.focus = b;
    session.active()->selection = doc::Selection::of_text(sel);
  }
  [[nodiscard]] bool visible(const std::string& name) const {
    for (const doc::Condition& c : doc()->conditions)
      if (c.name == name) return c.visible;
    return false;
  }
};

/// The stories composed in a cache that has seen nothing before.
std::vector<compose::SharedComposition> fresh(const doc::Document& d, const std::vector<doc::StoryId>& stories) {
  compose::cache::Cache cache(compose::cache_seams());
  std::vector<compose::SharedComposition> out;
  for (doc::StoryId id : stories) out.push_back(cache.get(d, id, compose::cache::ShownOn::none()));
  return out;
}

bool inside(const render::damage::Area& area, const render::damage::Area& in) {
  return area.first == in.first && in.second.x0 <= area.second.x0 && in.second.y0 <= area.second.y0 &&
         area.second.x1 <= in.second.x1 && area.second.y1 <= in.second.y1;
}

RC_GTEST_PROP(ConditionsShown, CompositionsAndRepaintsEqualThoseMadeAfresh, ()) {
  Book book;
  book.compose_all();
  bool stacked = false;
  std::vector<compose::SharedComposition> was = fresh(*book.doc(), book.stories);
  const std::size_t count = *rc::gen::inRange<std::size_t>(1, 10);
  const auto steps = *rc::gen::container<std::vector<int>>(count, rc::gen::inRange(0, 4));
  for (const int step : steps) {
    const base::Shared<doc::Document> before = book.doc();
    switch (step) {
      case 0: {
        const std::string name = *rc::gen::elementOf(k_names);
        const Value p = Value::object({{"name", name}, {"visible", !book.visible(name)}});
        RC_ASSERT(book.session.execute("condition.options", p).has_value());
        break;
      }
      case 1: {
        const doc::StoryId story = *rc::gen::elementOf(book.stories);
        const std::size_t len = book.doc()->story(story)->len();
        const std::size_t a = *rc::gen::inRange<std::size_t>(0, len);
        const std::size_t b = *rc::gen::inRange<std::size_t>(a, len + 1);
        book.select(story, a, b);
        // Mostly adding, so that runs come to carry several conditions.
        const bool on = *rc::gen::weightedElement<bool>({{4, true}, {1, false}});
        const bool only = *rc::gen::weightedElement<bool>({{1, true}, {4, false}});
        const Value name = *rc::gen::weightedElement<bool>({{6, true}, {1, false}})
                               ? Value(*rc::gen::elementOf(k_names))
                               : Value(nullptr);
        RC_ASSERT(book.session
                      .execute("condition.apply", Value::object({{"name", name}, {"on", on}, {"only", only}}))
                      .has_value());
        break;
      }
      case 2: (void)book.session.execute("edit.undo", Value::object()); break;
      default: (void)book.session.execute("edit.redo", Value::object()); break;
    }
    const base::Shared<doc::Document> after = book.doc();
    for (doc::StoryId id : book.stories)
      for (const auto& piece : after->story(id)->pieces())
        for (const doc::CharRun& r : piece->runs)
          stacked = stacked || (r.format.over.conditions() && r.format.over.conditions()->size() > 1);
    // The repaint, which composes what changed through the session's cache, as the window's does.
    const auto areas = render::damage::damage_with(*before, *after, &book.cache());
    RC_ASSERT(areas.has_value());
    std::vector<compose::SharedComposition> now = fresh(*after, book.stories);
    for (std::size_t i = 0; i < book.stories.size(); ++i) {
      RC_ASSERT(compose::same(*book.cache().get(*after, book.stories[i], compose::cache::ShownOn::none()), *now[i]));
      // Every frame drawn otherwise lies inside the areas repainted, in both revisions (frames
      // holding notes count as drawn otherwise whenever the compositions differ).
      if (compose::same(*was[i], *now[i])) continue;
      for (const doc::ItemId frame : compose::cache::Cache::changed_frames(*was[i], *now[i]))
        for (const doc::Document* d : {&*before, &*after}) {
          const auto a = render::damage::frame_area(*d, frame);
          RC_ASSERT(a.has_value());
          RC_ASSERT(std::ranges::any_of(*areas, [&](const auto& in) { return inside(*a, in); }));
        }
    }
    was = std::move(now);
  }
  RC_TAG(stacked ? "a run carried stacked conditions" : "no run carried stacked conditions");
  RC_TAG(book.cache().counts().resumed > 0 ? "a composition started inside an earlier one" : "none started inside");
}

TEST(ConditionsShown, ATogglePaysForTheStoriesCarryingTheConditionOnly) {
  Book book(6);
  // "Draft" in two of the six stories, "Spare" in none.
  ASSERT_TRUE(book.session.execute("condition.new", json_of(R"({"name": "Draft"})")));
  ASSERT_TRUE(book.session.execute("condition.new", json_of(R"({"name": "Spare"})")));
  for (const std::size_t i : {2u, 5u}) {
    book.select(book.stories[i], 0, 5);
    ASSERT_TRUE(book.session.execute("condition.apply", json_of(R"({"name": "Draft"})")));
  }
  book.compose_all();
  const auto toggle = [&](const char* params, std::size_t composed, std::size_t frames) {
    SCOPED_TRACE(params);
    const base::Shared<doc::Document> before = book.doc();
    const std::uint64_t was = book.composed();
    ASSERT_TRUE(book.session.execute("condition.options", json_of(params)));
    const auto areas = render::damage::damage_with(*before, *book.doc(), &book.cache());
    ASSERT_TRUE(areas);
    // Each frame repainted, as it was and as it is.
    EXPECT_EQ(areas->size(), 2 * frames);
    book.compose_all();  // the render that follows finds every other story as it was
    EXPECT_EQ(book.composed() - was, composed);
  };
  toggle(R"({"name": "Draft", "visible": false})", 2, 2);
  toggle(R"({"name": "Spare", "visible": false})", 0, 0);
  // Shown again, the two stories are as they were composed first: found, not composed.
  toggle(R"({"name": "Draft", "visible": true})", 0, 2);
  // Undone, the hidden state comes back from the cache too.
  const base::Shared<doc::Document> shown = book.doc();
  ASSERT_TRUE(book.session.execute("edit.undo", Value::object()));
  const std::uint64_t was = book.composed();
  ASSERT_TRUE(render::damage::damage_with(*shown, *book.doc(), &book.cache()));
  book.compose_all();
  EXPECT_EQ(book.composed(), was);
}

TEST(ConditionsShown, AToggleInAThreadedStoryStartsAtItsFirstCarryingParagraph) {
  Book book;
  ASSERT_TRUE(book.session.execute("condition.new", json_of(R"({"name": "Draft"})")));
  const doc::Story& story = *book.doc()->story(book.threaded());
  const auto ranges = story.para_ranges();
  ASSERT_EQ(ranges.size(), 10u);
  // A paragraph inside the second frame and one inside the third carry it: composition must start
  // in the second frame, not the third.
  const auto laid = book.cache().get(*book.doc(), book.threaded(), compose::cache::ShownOn::none());
  ASSERT_EQ(laid->frames.size(), 3u);
  std::vector<std::size_t> firsts;
  for (std::size_t f = 0; f < 3; ++f) {
    ASSERT_FALSE(laid->frames[f].lines.empty()) << "frame " << f << " is empty";
    firsts.push_back(story.para_at(laid->frames[f].lines.front().start));
  }
  ASSERT_LT(0u, firsts[1]);
  ASSERT_LT(firsts[1] + 1, firsts[2]);
  ASSERT_LT(firsts[2] + 1, ranges.size());
  for (const std::size_t p : {firsts[1] + 1, firsts[2] + 1}) {
    book.select(book.threaded(), ranges[p].start + 2, ranges[p].start + 12);
    ASSERT_TRUE(book.session.execute("condition.apply", json_of(R"({"name": "Draft"})")));
  }
  book.compose_all();
  const auto hide = [&](const char* name) {
    SCOPED_TRACE(name);
    const auto was = book.cache().counts();
    ASSERT_TRUE(book.session.execute("condition.options", Value::object({{"name", name}, {"visible", false}})));
    const auto made = book.cache().get(*book.doc(), book.threaded(), compose::cache::ShownOn::none());
    const auto now = book.cache().counts();
    EXPECT_EQ(now.resumed - was.resumed, 1u);
    EXPECT_EQ(now.fresh, was.fresh);
    // Paragraphs before the first carrying one are taken over, not placed again.
    EXPECT_LT(now.paragraphs - was.paragraphs, ranges.size());
    EXPECT_TRUE(compose::same(*made, *fresh(*book.doc(), {book.threaded()}).front()));
  };
  hide("Draft");
  // Another condition in the third frame, hidden in a composition that itself started inside others.
  ASSERT_TRUE(book.session.execute("condition.new", json_of(R"({"name": "Other"})")));
  book.select(book.threaded(), ranges[firsts[2] + 1].start, ranges[firsts[2] + 1].start + 9);
  ASSERT_TRUE(book.session.execute("condition.apply", json_of(R"({"name": "Other"})")));
  book.compose_all();
  hide("Other");
  // A footnote carrying the condition composes the story whole: notes keep their layouts by identity.
  doc::Story& s = *book.session.active()->doc.make_mut().story_mut(book.threaded());
  const std::uint64_t note = *s.insert_note(ranges[firsts[2] + 1].start + 3, "a note", doc::ParaFormat{});
  s.note_mut(note)->format_chars(0, 1, [](doc::CharFormat& f) { f.over.set_conditions({"Other"}); });
  book.compose_all();
  const auto was = book.cache().counts();
  ASSERT_TRUE(book.session.execute("condition.options", json_of(R"({"name": "Other", "visible": true})")));
  const auto made = book.cache().get(*book.doc(), book.threaded(), compose::cache::ShownOn::none());
  EXPECT_EQ(book.cache().counts().fresh - was.fresh, 1u);
  EXPECT_EQ(book.cache().counts().resumed, was.resumed);
  EXPECT_TRUE(compose::same(*made, *fresh(*book.doc(), {book.threaded()}).front()));
}

}  // namespace
}  // namespace vt::engine
