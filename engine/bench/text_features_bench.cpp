// Live captions and tracked changes.
// - "text.insert" of one letter at a caret in a document of 10,000 boxes holding 0, 1 or 100 live
//   captions of placed graphics: the session keeps the document's caption frames, so typing,
//   which leaves the spreads as they were, reads them without a walk; each caption then costs its
//   refill check. The session has no composer, so the command and its after-edit work are timed.
// - Resolving every change of a story of 2,500 to 20,000 changes (100 bytes of text each, a tenth
//   of it marked, inserted and deleted in turn): `changes::resolve`, one pass over the pieces the
//   cuts touch, beside deleting the ranges one by one from the highest. The story's copy is not
//   timed.
// - Hiding or showing a condition ("condition.options") in a book of 300 pages, each page a frame
//   with a story of its own of about 2,400 bytes, the condition on 2,000 words spread over 2, 20 or
//   all 300 stories, beside a condition no text carries (0): the command and the repaint's damage
//   (`render::damage::damage_with`), which composes the stories carrying the condition again. Before
//   each toggle, untimed, the session gets a new composition cache holding the book as it is, so
//   every toggle composes them afresh rather than finding an earlier composition.
// - The same toggle in the threaded book of compose/bench/book.h (3,000 paragraphs over 300 pages),
//   the condition on the first words of 20 paragraphs from paragraph 0, 1,000 or 2,000: the story
//   is composed from its first carrying paragraph on. Counter: the paragraphs placed.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <string>

#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/captions/captions.h"
#include "engine/cmd/changes/changes.h"
#include "engine/families.h"
#include "engine/session.h"
#include "compose/bench/book.h"
#include "compose/cache.h"
#include "engine/compose_seams.h"
#include "render/damage.h"
#include "doc/new_document.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

namespace json = base::json;

constexpr std::size_t k_items = 10'000;

struct Typing {
  Session session{command_registry(), default_seams()};
  explicit Typing(std::size_t captions) {
    doc::Document d = doc::make_document(doc::NewDocument{});
    doc::Asset photo;
    photo.id = doc::AssetId{d.alloc()};
    photo.name = "photo.png";
    photo.mime = "image/png";
    photo.pixels = std::array<std::uint32_t, 2>{3000, 2000};
    const doc::AssetId asset = d.add_asset(std::move(photo));
    std::vector<doc::ItemId> graphics;
    for (std::size_t i = 0; i < k_items; ++i) {
      const double x = static_cast<double>(i % 100) * 5.0;
      doc::Item box = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                      geom::shapes::rectangle({x, 0, x + 4, 4}));
      if (i < captions) {
        doc::Graphic g;
        g.asset = asset;
        g.size = {4, 4};
        box.content.kind = g;
        graphics.push_back(box.id);
      }
      d.spread_mut(0).items.emplace_back(std::move(box));
    }
    d.forget_item_index();
    const auto [frame, story] =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, 36}, {300, 300}, d.default_layer(), "typed here", {});
    session.add_document(DocState(std::move(d)));
    if (!graphics.empty()) {
      json::Value ids = json::Value::array();
      for (const doc::ItemId id : graphics) ids.push_back(id.value);
      (void)session.execute("object.caption", json::Value::object({{"ids", ids}, {"live", true}}));
    }
    session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 5, 5, frame, {}});
    session.active()->history.limit = 100;
  }
};

void BM_TypeWithLiveCaptions(benchmark::State& state) {
  Typing typing(static_cast<std::size_t>(state.range(0)));
  if (typing.session.live_caption_frames().size() != static_cast<std::size_t>(state.range(0)))
    state.SkipWithError("the captions were not made");
  const json::Value letter = json::Value::object({{"text", "a"}});
  const std::size_t walked = doc::ItemList::branches_walked();
  for (auto _ : state) benchmark::DoNotOptimize(typing.session.execute("text.insert", letter));
  state.SetItemsProcessed(state.iterations());
  // Item-list branches looked into for live captions (and anything else) per keystroke: none.
  state.counters["branches_walked"] = benchmark::Counter(static_cast<double>(doc::ItemList::branches_walked() - walked),
                                                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TypeWithLiveCaptions)->Arg(0)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// The refresh alone on the same document with one caption: over the kept frames, and over every
// item (a walk of all 10,000 items after each edit).
void BM_RefreshKeptFrames(benchmark::State& state) {
  Typing typing(1);
  const std::vector<doc::ItemId> frames(typing.session.live_caption_frames().begin(),
                                        typing.session.live_caption_frames().end());
  doc::Document d = *typing.session.active()->doc;
  for (auto _ : state) benchmark::DoNotOptimize(cmd::captions::refresh_live(d, frames));
}
BENCHMARK(BM_RefreshKeptFrames)->Unit(benchmark::kMicrosecond);

void BM_RefreshEveryItem(benchmark::State& state) {
  Typing typing(1);
  doc::Document d = *typing.session.active()->doc;
  for (auto _ : state) benchmark::DoNotOptimize(cmd::captions::refresh_live(d));
}
BENCHMARK(BM_RefreshEveryItem)->Unit(benchmark::kMicrosecond);

doc::Story changed_story(std::size_t changes) {
  std::string text;
  text.reserve(changes * 100);
  for (std::size_t i = 0; i < changes; ++i) text += "Tracked changes are marks in the runs of a story, kept until someone accepts them or rejects them..\n";
  doc::Story s = doc::Story::with_text(doc::StoryId{1}, text, {});
  for (std::size_t i = 0; i < changes; ++i) {
    const doc::ChangeMark mark = i % 2 == 0 ? doc::ChangeMark::inserted : doc::ChangeMark::deleted;
    s.format_chars(i * 100 + 20, i * 100 + 30, [&](doc::CharFormat& f) { f.over.set_change(mark); });
  }
  return s;
}

void BM_AcceptAllOnePass(benchmark::State& state) {
  const doc::Story original = changed_story(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    doc::Story s = original;
    state.ResumeTiming();
    benchmark::DoNotOptimize(cmd::changes::resolve(s, true));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * original.len()));
}
BENCHMARK(BM_AcceptAllOnePass)->Arg(2'500)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_AcceptAllRangeByRange(benchmark::State& state) {
  const doc::Story original = changed_story(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    doc::Story s = original;
    state.ResumeTiming();
    for (const auto& [start, end] : cmd::changes::ranges(s, doc::ChangeMark::deleted)) s.delete_range(start, end);
    s.format_chars(0, s.len(), [](doc::CharFormat& f) { f.over.clear(doc::CharAttr::change); });
    benchmark::DoNotOptimize(s.len());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * original.len()));
}
BENCHMARK(BM_AcceptAllRangeByRange)->Arg(2'500)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

struct Book {
  static constexpr std::size_t k_pages = 300;
  static constexpr std::size_t k_places = 2'000;
  Session session{command_registry(), program_seams()};
  std::vector<doc::StoryId> stories;

  explicit Book(std::size_t carrying) {
    doc::NewDocument spec;
    spec.pages = k_pages;
    spec.facing_pages = false;
    doc::Document d = doc::make_document(spec);
    std::string text;
    for (int p = 0; p < 8; ++p) {
      for (int k = 0; k < 4; ++k) text += "Conditions are named labels on stretches of text; hiding one hides its text. ";
      text += '\n';
    }
    for (std::size_t page = 0; page < k_pages; ++page) {
      const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(page), {36, 36}, {576, 756}, d.default_layer(), text, {});
      if (!made) throw std::logic_error("frame");
      stories.push_back(made->second);
    }
    d.conditions = {{"Draft", {255, 0, 0}, true}, {"Spare", {0, 0, 255}, true}};
    // The places, spread evenly over the first `carrying` stories, one word each.
    for (std::size_t s = 0; s < carrying; ++s) {
      const std::size_t here = k_places / carrying + (s < k_places % carrying ? 1 : 0);
      doc::Story& story = *d.story_mut(stories[s]);
      const std::size_t step = story.len() / here;
      for (std::size_t i = 0; i < here; ++i)
        story.format_chars(i * step, i * step + std::min<std::size_t>(step, 5),
                           [](doc::CharFormat& f) { f.over.set_conditions({"Draft"}); });
    }
    session.add_document(DocState(std::move(d)));
  }
  [[nodiscard]] compose::cache::Cache& cache() { return *composer_cache(*session.cache); }
  // A new cache holding every story as the book is now.
  void recache() {
    session.cache = program_seams().new_cache();
    for (doc::StoryId id : stories) (void)cache().get(*session.active()->doc, id, compose::cache::ShownOn::none());
  }
  [[nodiscard]] std::uint64_t composed() {
    const auto c = cache().counts();
    return c.fresh + c.resumed;
  }
};

void BM_ConditionToggle(benchmark::State& state) {
  const auto carrying = static_cast<std::size_t>(state.range(0));
  Book book(carrying);
  const std::string name = carrying == 0 ? "Spare" : "Draft";
  bool hidden = false, ok = true;
  double composed = 0, areas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    book.recache();
    const std::uint64_t was = book.composed();
    const base::Shared<doc::Document> before = book.session.active()->doc;
    hidden = !hidden;
    const json::Value params = json::Value::object({{"name", name}, {"visible", !hidden}});
    state.ResumeTiming();
    ok = ok && book.session.execute("condition.options", params).has_value();
    const auto damage = render::damage::damage_with(*before, *book.session.active()->doc, &book.cache());
    state.PauseTiming();
    ok = ok && damage.has_value();
    areas += damage ? static_cast<double>(damage->size()) : 0;
    composed += static_cast<double>(book.composed() - was);
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("the toggle failed or repainted everything");
  const auto n = static_cast<double>(state.iterations());
  state.counters["stories_composed"] = composed / n;
  state.counters["areas"] = areas / n;
}
BENCHMARK(BM_ConditionToggle)->Arg(0)->Arg(2)->Arg(20)->Arg(300)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ConditionToggleThreaded(benchmark::State& state) {
  const auto from = static_cast<std::size_t>(state.range(0));
  doc::Document d = compose::bench::book();
  d.conditions = {{"Draft", {255, 0, 0}, true}};
  doc::Story& story = *d.story_mut(compose::bench::k_book_story);
  const std::vector<doc::ByteRange> ranges = story.para_ranges();
  for (std::size_t p = from; p < std::min(from + 20, ranges.size()); ++p)
    story.format_chars(ranges[p].start, std::min(ranges[p].start + 30, ranges[p].end),
                       [](doc::CharFormat& f) { f.over.set_conditions({"Draft"}); });
  Session session{command_registry(), program_seams()};
  session.add_document(DocState(std::move(d)));
  const auto cache = [&]() -> compose::cache::Cache& { return *composer_cache(*session.cache); };
  bool hidden = false, ok = true;
  double placed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new cache holding the book as it is, so that no earlier composition of the other state is found.
    session.cache = program_seams().new_cache();
    const compose::SharedComposition first =
        cache().get(*session.active()->doc, compose::bench::k_book_story, compose::cache::ShownOn::none());
    // Paragraphs past the last frame are never placed: the condition must stand in placed text.
    const doc::Story& text = *session.active()->doc->story(compose::bench::k_book_story);
    ok = ok && (!first->overset || text.para_at(*first->overset) > std::min(from + 20, text.para_count() - 1));
    const auto was = cache().counts();
    const base::Shared<doc::Document> before = session.active()->doc;
    hidden = !hidden;
    const json::Value params = json::Value::object({{"name", "Draft"}, {"visible", !hidden}});
    state.ResumeTiming();
    ok = ok && session.execute("condition.options", params).has_value();
    ok = ok && render::damage::damage_with(*before, *session.active()->doc, &cache()).has_value();
    state.PauseTiming();
    placed += static_cast<double>(cache().counts().paragraphs - was.paragraphs);
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("the toggle failed or the condition stands in overset text");
  state.counters["paragraphs_placed"] = placed / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ConditionToggleThreaded)->Arg(0)->Arg(1000)->Arg(2000)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
