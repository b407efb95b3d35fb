// Compositions that start inside the one before across frames threaded on and taken off
// (`flow::StoryCompositions`), as autoflow and the smart text reflow use them: the same
// compositions, documents and pages as composing each afresh, and a page added or removed costs
// the paragraphs from the last frame that stayed the same, not the whole story.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <set>

#include "base/json.h"
#include "compose/entry.h"
#include "doc/document_json.h"
#include "doc/item.h"
#include "doc/pagination.h"
#include "engine/cmd/text/caret.h"
#include "engine/cmd/text/place_text.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/flow_compose.h"
#include "engine/session.h"
#include "engine/tests/place_text/place_text_kit.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::place_text {
namespace {

using base::json::Value;

struct Book {
  doc::Document doc;
  doc::StoryId story;
};

void set_columns(doc::Document& d, doc::ItemId frame, std::uint32_t columns) {
  d.update_item(frame, [&](doc::Item& item) {
    if (doc::TextFrame* t = item.text_frame_mut()) {
      t->options.columns = columns;
      t->options.gutter = 12;
    }
  });
}

/// Threads a frame over the margins of a page inserted after the last one.
void add_page(doc::Document& d, doc::StoryId story, std::uint32_t columns) {
  doc::insert_pages(d, d.page_count() - 1, 1, std::nullopt);
  const std::size_t page = d.page_count() - 1;
  auto added = add_flow_frame(d, d.page_loc(page)->spread, d.page(page)->margin_rect(), d.default_layer(),
                              d.story(story)->frames.back());
  ASSERT_TRUE(added) << added.error().text();
  set_columns(d, *added, columns);
}

/// Takes the last frame off, and its page when nothing else stands there.
void remove_last(doc::Document& d, doc::StoryId story) {
  const doc::ItemId frame = d.story(story)->frames.back();
  const std::optional<std::uint64_t> page = d.page_of_item(frame);
  ASSERT_TRUE(d.remove_item(frame).has_value());
  if (page && d.page_count() > 1 && !doc::page_has_items(d, static_cast<std::size_t>(*page))) {
    const std::size_t index = static_cast<std::size_t>(*page);
    ASSERT_TRUE(doc::delete_pages(d, std::span<const std::size_t>(&index, 1)).has_value());
  }
}

/// `pages` pages of `columns` columns, facing or single, each with a frame of that many columns
/// over its margins, all threading one story of `paras` paragraphs.
Book book(std::size_t pages, std::uint32_t columns, bool facing, std::size_t paras) {
  doc::PageRules rules = kit::k_rules;
  rules.facing_pages = facing;
  Book b{kit::document(rules, 1, columns, 20.0), {}};
  b.doc.settings.facing_pages = facing;
  const auto [frame, story] = kit::frame_in(b.doc, 0, b.doc.page(0)->margin_rect(), kit::paragraphs(paras));
  set_columns(b.doc, frame, columns);
  b.story = story;
  for (std::size_t p = 1; p < pages; ++p) add_page(b.doc, story, columns);
  return b;
}

compose::ComposedStory afresh(const doc::Document& d, doc::StoryId story) {
  return compose::compose_story(d, story, compose::cache::ComposeOptions{});
}

/// One random change of the book: a page threaded on or taken off, text in or out, the first or
/// the last frame made taller.
void random_step(Book& b, std::uint32_t columns) {
  doc::Document& d = b.doc;
  const std::size_t len = d.story(b.story)->len();
  const std::size_t at = *rc::gen::inRange<std::size_t>(0, len + 1);
  const auto taller = [&](doc::ItemId frame) {
    d.update_item(frame, [](doc::Item& item) {
      const geom::Rect r = item.bounds();
      item.path = geom::shapes::rectangle({r.x0, r.y0, r.x1, r.y1 + 30});
    });
  };
  switch (*rc::gen::inRange(0, 6)) {
    case 0:
      add_page(d, b.story, columns);
      break;
    case 1:
      if (d.story(b.story)->frames.size() > 1) remove_last(d, b.story);
      break;
    case 2:
      d.story_mut(b.story)->insert(
          at, std::string_view(*rc::gen::element<std::string>("\n", "More words\nand lines.\n", "x")));
      break;
    case 3:
      d.story_mut(b.story)->delete_range(at, std::min(len, at + *rc::gen::inRange<std::size_t>(1, 200)));
      break;
    case 4:
      taller(d.story(b.story)->frames.front());
      break;
    default:
      taller(d.story(b.story)->frames.back());
      break;
  }
}

RC_GTEST_PROP(FlowCompositions, AgreeWithComposingEachValueAfresh, ()) {
  const auto columns = *rc::gen::inRange<std::uint32_t>(1, 3);
  const bool facing = *rc::gen::arbitrary<bool>();
  Book b = book(*rc::gen::inRange<std::size_t>(1, 4), columns, facing, *rc::gen::inRange<std::size_t>(0, 30));
  doc::Document& d = b.doc;
  flow::StoryCompositions compositions(b.story);
  const std::size_t steps = *rc::gen::inRange<std::size_t>(1, 6);
  for (std::size_t k = 0; k < steps; ++k) {
    random_step(b, columns);
    RC_ASSERT(*compositions.compose(d) == afresh(d, b.story));
  }
  RC_TAG(compositions.counts().resumed > 0 ? "started inside" : "afresh only");
}

// [SECTION] The smart text reflow and autoflow

/// A session editing the book with the smart text reflow on; `start_inside` false composes every
/// round of the reflow afresh, as the reference.
std::unique_ptr<Session> session_on(doc::Document d, bool start_inside) {
  Seams seams = program_seams();
  if (!start_inside) {
    seams.autoflow = [](doc::Document& doc, doc::StoryId story, std::uint32_t limit, std::string_view name,
                        bool frame_columns, CompositionCache*) -> std::expected<void, EngineError> {
      auto done = autoflow(doc, story, limit, name, frame_columns, nullptr, nullptr, false);
      if (!done) return std::unexpected(std::move(done.error()));
      return {};
    };
    seams.story_fits = nullptr;
  }
  auto s = std::make_unique<Session>(command_registry(), std::move(seams));
  s->prefs.smart_text_reflow = true;
  s->add_document(DocState(std::move(d)));
  return s;
}

RC_GTEST_PROP(FlowCompositions, SmartReflowEndsAsComposingEachRoundAfresh, ()) {
  const auto columns = *rc::gen::inRange<std::uint32_t>(1, 3);
  Book b = book(*rc::gen::inRange<std::size_t>(1, 4), columns, *rc::gen::arbitrary<bool>(),
                *rc::gen::inRange<std::size_t>(0, 30));
  if (*rc::gen::arbitrary<bool>()) b.doc.settings.primary_story = b.story;
  auto resumed = session_on(b.doc, true);
  auto reference = session_on(b.doc, false);
  const std::size_t steps = *rc::gen::inRange<std::size_t>(1, 5);
  for (std::size_t k = 0; k < steps; ++k) {
    const std::size_t len = reference->active()->doc->story(b.story)->len();
    const std::size_t a = *rc::gen::inRange<std::size_t>(0, len + 1);
    const std::size_t z = std::min(len, a + *rc::gen::inRange<std::size_t>(0, 400));
    const bool typing = *rc::gen::arbitrary<bool>();
    const std::string text = *rc::gen::element<std::string>("\n\n\n", "A few more words.\n", "e");
    for (Session* s : {resumed.get(), reference.get()}) {
      const bool selected =
          s->execute("text.select", Value{{"story", b.story.value}, {"anchor", a}, {"focus", typing ? a : z}}).has_value();
      RC_ASSERT(selected);
      const bool edited = typing ? s->execute("text.insert", Value{{"text", text}}).has_value()
                                 : s->execute("text.delete", Value::object()).has_value();
      RC_ASSERT(edited);
    }
    RC_ASSERT(base::json::to_text(*resumed->active()->doc, base::json::Style::compact) ==
              base::json::to_text(*reference->active()->doc, base::json::Style::compact));
  }
  const std::size_t pages = resumed->active()->doc->page_count();
  RC_TAG(pages == b.doc.page_count() ? "pages as they were" : "pages added or removed");
}

/// The distinct paragraphs with lines in frames `from` on.
std::size_t paragraphs_from(const compose::ComposedStory& c, std::size_t from) {
  std::set<std::uint64_t> paras;
  for (std::size_t f = from; f < c.frames.size(); ++f)
    for (const compose::Line& l : c.frames[f].lines) paras.insert(l.para);
  return paras.size();
}

/// A story of `paras` paragraphs flowed onto the pages it fills, made the primary story.
Book filled(std::size_t paras) {
  Book b = book(1, 1, false, paras);
  EXPECT_TRUE(autoflow(b.doc, b.story, 50, "text.thread", true));
  b.doc.settings.primary_story = b.story;
  return b;
}

TEST(FlowCompositions, PageTheReflowAddsComposesFromTheLastFrameOn) {
  Book b = filled(80);
  const std::size_t frames = b.doc.story(b.story)->frames.size();
  ASSERT_GE(frames, 4u);
  AutoflowCounts counts;
  Seams seams = program_seams();
  seams.autoflow = [&](doc::Document& d, doc::StoryId story, std::uint32_t limit, std::string_view name, bool flag,
                       CompositionCache* cache) -> std::expected<void, EngineError> {
    auto done = autoflow(d, story, limit, name, flag, &counts, cache ? composer_cache(*cache) : nullptr);
    if (!done) return std::unexpected(std::move(done.error()));
    return {};
  };
  Session session(command_registry(), std::move(seams));
  session.add_document(DocState(b.doc));
  // More empty lines than a page holds, on the first page, push the last lines over the end.
  ASSERT_TRUE(session.execute("text.select", Value{{"story", b.story.value}, {"anchor", 0}}));
  ASSERT_TRUE(session.execute("text.insert", Value{{"text", std::string(40, '\n')}}));
  const doc::Document& now = *session.active()->doc;
  ASSERT_GT(now.story(b.story)->frames.size(), frames) << "the reflow added pages";
  EXPECT_EQ(counts.composed.fresh, 0u) << "the cache's composition starts it";
  // With frames taken off by the clean-up, the flowed value is composed once more for the cache.
  const bool taken_off = frames + counts.frames_added > now.story(b.story)->frames.size();
  EXPECT_EQ(counts.composed.resumed + 2, counts.passes + 1 + (taken_off ? 1 : 0))
      << "each pass that follows new pages starts inside";
  EXPECT_EQ(counts.composed.reused, 2u) << "the first pass and the clean-up compose nothing";
  const compose::ComposedStory whole = afresh(now, b.story);
  EXPECT_LE(counts.composed.paragraphs, paragraphs_from(whole, frames - 1));
  EXPECT_LT(counts.composed.paragraphs, now.story(b.story)->para_count());
}

TEST(FlowCompositions, EmptyPageTakenOffComposesFromTheLastFrameOn) {
  Book b = filled(80);
  const std::size_t frames = b.doc.story(b.story)->frames.size();
  add_page(b.doc, b.story, 1);
  flow::StoryCompositions compositions(b.story);
  const compose::SharedComposition with_empty = compositions.compose(b.doc);
  ASSERT_TRUE(with_empty->frames.back().lines.empty());
  const std::uint64_t before = compositions.counts().paragraphs;
  remove_last(b.doc, b.story);
  ASSERT_EQ(b.doc.story(b.story)->frames.size(), frames);
  const compose::SharedComposition after = compositions.compose(b.doc);
  EXPECT_EQ(*after, afresh(b.doc, b.story));
  EXPECT_EQ(compositions.counts().resumed, 1u);
  EXPECT_LE(compositions.counts().paragraphs - before, paragraphs_from(*after, frames - 1));
}

// [SECTION] The composition cache across frames

RC_GTEST_PROP(CacheAcrossFrames, AgreesWithComposingEachValueAfresh, ()) {
  const auto columns = *rc::gen::inRange<std::uint32_t>(1, 3);
  // Threaded: a story in one frame keeps no states to start inside.
  Book b = book(*rc::gen::inRange<std::size_t>(2, 5), columns, *rc::gen::arbitrary<bool>(),
                *rc::gen::inRange<std::size_t>(0, 40));
  compose::cache::Cache cache(compose::cache_seams());
  (void)cache.get(b.doc, b.story, compose::cache::ShownOn::none());
  // What a reflow hands the cache: its own composition of a value, made outside the cache.
  flow::StoryCompositions reflow(b.story);
  std::size_t handed = 0;
  const std::size_t steps = *rc::gen::inRange<std::size_t>(1, 8);
  for (std::size_t k = 0; k < steps; ++k) {
    random_step(b, columns);
    if (*rc::gen::inRange(0, 3) == 0) {
      (void)reflow.compose(b.doc);
      reflow.hand_over(cache);
      ++handed;
    }
    // Now and then two changes meet the cache as one: pages and text both.
    if (*rc::gen::inRange(0, 3) == 0) continue;
    RC_ASSERT(*cache.get(b.doc, b.story, compose::cache::ShownOn::none()) == afresh(b.doc, b.story));
  }
  RC_TAG(cache.counts().resumed > 0 ? "started inside" : "afresh only");
  RC_TAG(handed > 0 ? "compositions handed over" : "none handed over");
}

RC_GTEST_PROP(CacheAcrossFrames, SessionCacheAgreesAfterEveryReflow, ()) {
  const auto columns = *rc::gen::inRange<std::uint32_t>(1, 3);
  Book b = book(*rc::gen::inRange<std::size_t>(1, 4), columns, *rc::gen::arbitrary<bool>(),
                *rc::gen::inRange<std::size_t>(0, 30));
  if (*rc::gen::arbitrary<bool>()) b.doc.settings.primary_story = b.story;
  auto session = session_on(b.doc, true);
  session->defer_after_edit = *rc::gen::arbitrary<bool>();
  compose::cache::Cache& cache = *text::composer_cache(*session);
  const std::size_t pages = b.doc.page_count();
  const std::size_t steps = *rc::gen::inRange<std::size_t>(1, 6);
  for (std::size_t k = 0; k < steps; ++k) {
    const std::size_t len = session->active()->doc->story(b.story)->len();
    const std::size_t a = *rc::gen::inRange<std::size_t>(0, len + 1);
    const std::size_t z = std::min(len, a + *rc::gen::inRange<std::size_t>(0, 400));
    const bool typing = *rc::gen::arbitrary<bool>();
    RC_ASSERT(session->execute("text.select", Value{{"story", b.story.value}, {"anchor", a}, {"focus", typing ? a : z}})
                  .has_value());
    const std::string text = *rc::gen::element<std::string>("\n\n\n", "A few more words.\n", "e");
    RC_ASSERT((typing ? session->execute("text.insert", Value{{"text", text}})
                      : session->execute("text.delete", Value::object()))
                  .has_value());
    // Deferred, the spread may be drawn before the reflow check runs, or only after it.
    if (*rc::gen::arbitrary<bool>()) {
      const doc::Document& d = *session->active()->doc;
      RC_ASSERT(*cache.get(d, b.story, compose::cache::ShownOn::none()) == afresh(d, b.story));
    }
    session->finish_pending();
  }
  const doc::Document& d = *session->active()->doc;
  RC_ASSERT(*cache.get(d, b.story, compose::cache::ShownOn::none()) == afresh(d, b.story));
  RC_TAG(d.page_count() == pages ? "pages as they were" : "pages added or removed");
}

/// The distinct paragraphs with lines in frames [from, to).
std::size_t paragraphs_in(const compose::ComposedStory& c, std::size_t from, std::size_t to) {
  std::set<std::uint64_t> paras;
  for (std::size_t f = from; f < std::min(to, c.frames.size()); ++f)
    for (const compose::Line& l : c.frames[f].lines) paras.insert(l.para);
  return paras.size();
}

TEST(CacheAcrossFrames, KeystrokeAfterAReflowAddingPagesStartsInsideTheReflowsComposition) {
  // Drawn between the reflow and the keystroke, or not.
  for (const bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "drawn after the reflow" : "not drawn");
    const Book b = filled(80);
    const std::size_t frames = b.doc.story(b.story)->frames.size();
    auto session = session_on(b.doc, true);
    compose::cache::Cache& cache = *text::composer_cache(*session);
    const auto shown = [&] { return cache.get(*session->active()->doc, b.story, compose::cache::ShownOn::none()); };
    (void)shown();
    ASSERT_TRUE(session->execute("text.select", Value{{"story", b.story.value}, {"anchor", 0}}));
    ASSERT_TRUE(session->execute("text.insert", Value{{"text", std::string(40, '\n')}}));
    ASSERT_GT(session->active()->doc->story(b.story)->frames.size(), frames) << "the reflow added pages";
    const compose::cache::Cache::Counts before = cache.counts();
    if (drawn) {
      // The reflow's own last composition is the answer: nothing is composed.
      const compose::SharedComposition c = shown();
      EXPECT_EQ(*c, afresh(*session->active()->doc, b.story));
      EXPECT_EQ(cache.counts().fresh + cache.counts().resumed, before.fresh + before.resumed);
      EXPECT_EQ(cache.counts().paragraphs, before.paragraphs);
    }
    ASSERT_TRUE(session->execute("text.insert", Value{{"text", "e"}}));
    const compose::SharedComposition typed = shown();
    const compose::ComposedStory whole = afresh(*session->active()->doc, b.story);
    EXPECT_EQ(*typed, whole);
    const compose::cache::Cache::Counts after = cache.counts();
    // One composition, started inside the reflow's: the old text is not composed into the new
    // frames first.
    EXPECT_EQ(after.fresh, before.fresh);
    EXPECT_EQ(after.resumed, before.resumed + 1);
    // Only the keystroke's own frame (the first) and its join: none of the frames the reflow added.
    EXPECT_LE(after.paragraphs - before.paragraphs, paragraphs_in(whole, 0, 2));
    EXPECT_LT(after.paragraphs - before.paragraphs, paragraphs_in(whole, frames - 1, whole.frames.size()));
  }
}

}  // namespace
}  // namespace vt::engine::cmd::place_text
