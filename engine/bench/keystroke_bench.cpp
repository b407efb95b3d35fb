// A keystroke through the engine into the threaded book (compose/bench/book.h) whose last frame is a
// two-column "heightOnly" auto-size frame, beside the same keystroke with auto-size off. The command
// types one letter on the middle page through `Session::execute`, with the composer's seams filled,
// so what auto-size adds is the refit of the last frame after every edit. Both books are fitted once
// before timing. Counters per keystroke: compositions by auto-size, of them those composed whole and
// the trials started inside the base composition; the pages the text fills (the book is cut to
// them, so that the last frame holds the text's tail) and the last frame's height.
//
// Then the command path: "text.insert" of one character on the middle page of the threaded book
// through `Session::execute` with the program's registry and seams, timed until the last frame of
// that page's spread is composed (the composer cache's frame observer), for an edit that keeps its
// lines (a letter at the start of a paragraph whose last line has room) and one that adds a line
// (a line feed inside the paragraph's first line), with the story not primary and primary with
// smart text reflow on, each with the work after the edit run at once and deferred (as the interface
// runs it: the command returns, the spread is composed, then `finish_pending`). Beside it, in the same run, `compose::Cache::get` alone on the same edit
// made directly in the document. Counters: the command's own wall time (copy, insert, undo step
// and, when primary and not deferred, the reflow check), the time until the spread is composed, the
// deferred work's own time once the whole story is composed, and the lines the edit added; and the
// free chunks the heap holds when the command starts (glibc's ordinary and fast bins), since the
// command's first allocation that its thread cache cannot serve sorts what the composer freed; and
// the frames whose moved text was copied out (`FrameList`) from the command until composed.
// Counters of the reflow checks (the program's seams, counted): compositions made afresh and
// started inside the one before, and paragraphs they placed, per check after the edit and after
// the delete that undoes it (run at once, outside the timing, with its time in `delete_ms`).
// With "undo", "edit.undo" takes the place of that delete, on books of 275 to 1,100 pages: the
// keystroke then follows an undo, which hands the cache a document value it composed before, and
// the "next" counters are the undo's own composition.
// With "chapters", every hundredth paragraph ends in a frame break: a line added moves the text
// on only to the next chapter, where a fresh composition begins a paragraph as before.
// With "cold", every cache line is pushed out before the command (engine/bench/cold.h): the command
// then starts in the same state at every size, so what it costs by itself can be told from what the
// work on a larger book between keystrokes (the delete, its composition and check) took out of them.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <memory>

#include "base/tests/alloc_counts.h"
#include "compose/bench/book.h"
#include "compose/bench/spread_timer.h"
#include "compose/entry.h"
#include "compose/resume.h"
#include "doc/item.h"
#include "engine/autosize_fit.h"
#include "engine/bench/cold.h"
#include "engine/cmd/text/caret.h"
#include "engine/cmd/text/place_text.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/flow_compose.h"
#include "engine/session.h"

#include <chrono>

// Allocations and frees through the C++ operators while counting (the command or the
// composition timed), for counters that do not depend on load.
namespace {
struct AllocCount {
  vt::test_tools::AllocCounts before;
  /// The bytes asked of new between the last start and stop.
  double bytes = 0;
  void start() {
    before = vt::test_tools::alloc_counts();
    vt::test_tools::arm_alloc_counts(true);
  }
  std::pair<double, double> stop() {
    vt::test_tools::arm_alloc_counts(false);
    const vt::test_tools::AllocCounts d = vt::test_tools::alloc_counts() - before;
    bytes = double(d.bytes);
    return {double(d.allocations), double(d.frees)};
  }
};
}  // namespace

namespace vt::engine {
namespace {

using base::json::Value;
using compose::bench::k_book_story;
using compose::bench::last_frame_of_spread;
using compose::bench::SpreadTimer;
using compose::bench::wall_ms;

/// Where the letters go: the text position of the first line on the middle page, set per book.
std::size_t g_typing_at = 0;
/// Compositions made by auto-size since the counters were reset: all, whole, trials started inside.
std::size_t g_trials = 0;
std::size_t g_whole = 0;
std::size_t g_inside = 0;

const Registry& registry() {
  static const Registry r(std::vector<CommandSpec>{
      {.id = "b.type", .label = "Typing", .params = "{}",
       .run =
           [](Session& s, const Value&) -> CmdResult {
             return s.edit([](doc::Document& d, doc::Selection&) -> CmdResult {
               d.stories.make_mut().at(k_book_story).make_mut().insert(g_typing_at, "e");
               return Value();
             });
           },
       .acts = true,
       .edits = true},
  });
  return r;
}

Seams composer_seams() {
  Seams seams = default_seams();
  fill_compose_seams(seams);
  // The same direct trials `fill_compose_seams` makes, counted.
  seams.autosize = autosize::autosize_seam([](const doc::Document& d, const doc::Story& s,
                                              std::span<const compose::FrameSpec> frames,
                                              const compose::cache::ComposeOptions& options) {
    compose::ComposedStory c = compose::compose(d, s, frames, options);
    ++g_trials;
    const bool started_inside = c.resume ? c.resume->started_at > 0 : c.frames.front().lines.empty();
    if (!options.resume || !started_inside) ++g_whole;
    if (options.resume && options.resume->frames_from && started_inside) ++g_inside;
    return c;
  });
  return seams;
}

/// The book of `pages` pages' worth of text, cut to the frames its text reaches, so that the last
/// frame holds the text's tail; the last frame in `mode`. With `chapters`, every hundredth
/// paragraph (about ten pages) ends in a frame break.
doc::Document book(std::size_t pages, doc::AutoSize mode, bool chapters = false) {
  compose::bench::BookShape shape{.pages = pages + pages / 10 + 2, .bytes = (std::size_t(1) << 20) * pages / 300,
                                  .paragraphs = 3000 * pages / 300, .chapter_every = chapters ? 100u : 0u};
  const compose::ComposedStory all = compose::compose_story(compose::bench::book(shape), k_book_story, {});
  shape.pages = 0;
  for (const compose::FrameText& f : all.frames) shape.pages += f.lines.empty() ? 0 : 1;
  doc::Document d = compose::bench::book(shape);
  d.update_item(compose::bench::book_frame_id(shape.pages - 1),
                [&](doc::Item& it) { it.content.text_frame_mut()->options.auto_size = mode; });
  return d;
}

void BM_Keystroke(benchmark::State& state) {
  const bool autosize = state.range(1) != 0;
  Session session(registry(), composer_seams());
  session.add_document(DocState(book(static_cast<std::size_t>(state.range(0)),
                                     autosize ? doc::AutoSize::height_only : doc::AutoSize::off)));
  const doc::Document& now = *session.active()->doc;
  const std::size_t pages = now.page_count();
  const compose::ComposedStory composed = compose::compose_story(now, k_book_story, {});
  const compose::FrameText* middle = composed.frame(compose::bench::book_frame_id(pages / 2));
  if (!middle || middle->lines.empty()) {
    state.SkipWithError("the middle page holds no text");
    return;
  }
  g_typing_at = middle->lines.front().start;
  // The first keystroke fits the last frame from its page size; the timed ones refit it.
  if (!session.execute("b.type", Value::object())) {
    state.SkipWithError("typing failed");
    return;
  }
  g_trials = g_whole = g_inside = 0;
  for (auto _ : state) {
    if (!session.execute("b.type", Value::object())) state.SkipWithError("typing failed");
  }
  const doc::Item* last = session.active()->doc->item(compose::bench::book_frame_id(pages - 1));
  const double n = double(state.iterations());
  state.counters["compositions"] = double(g_trials) / n;
  state.counters["whole"] = double(g_whole) / n;
  state.counters["trials_inside"] = double(g_inside) / n;
  state.counters["last_frame_height"] = last ? last->inner_bounds().height() : 0;
  state.counters["pages"] = double(pages);
}

BENCHMARK(BM_Keystroke)
    ->ArgsProduct({{30, 300}, {0, 1}})
    ->ArgNames({"pages", "autosize"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// [SECTION] The command path

/// Where the edit goes on the middle page: a letter at the start of the first paragraph beginning
/// there whose last line ends short of its column (keeps its lines), or a line feed at that
/// paragraph's end (an empty paragraph: one more line). None when the page holds no such paragraph.
struct Edit {
  std::size_t at = 0;
  std::string text;
};
std::optional<Edit> edit_on(const compose::ComposedStory& c, std::size_t page, bool add_line) {
  const compose::FrameText* frame = c.frame(compose::bench::book_frame_id(page));
  if (!frame) return std::nullopt;
  for (std::size_t k = 0; k < frame->lines.size(); ++k) {
    const compose::Line& first = frame->lines[k];
    if (!first.para_first) continue;
    std::size_t last = k;
    while (last < frame->lines.size() && !frame->lines[last].para_last) ++last;
    if (last >= frame->lines.size() || last == k) continue;
    const compose::Line& end = frame->lines[last];
    if (end.end_x > end.x1 - 60) continue;
    if (add_line) return Edit{end.end, "\n"};
    return Edit{first.start, "e"};
  }
  return std::nullopt;
}

/// The keystroke after a reflow check composed, in a function of its own for callgrind's
/// `--toggle-collect`.
[[gnu::noinline]] compose::SharedComposition next_keystroke(compose::cache::Cache& cache, const doc::Document& d) {
  return cache.get(d, k_book_story, compose::cache::ShownOn::none());
}

// The timed command alone, for a profiler told to collect only inside it.
[[gnu::noinline]] bool timed_insert(Session& session, const Value& typed) {
  return bool(session.execute("text.insert", typed));
}

void BM_InsertCommand(benchmark::State& state) {
  const std::size_t pages = static_cast<std::size_t>(state.range(0));
  const bool add_line = state.range(1) != 0;
  const bool primary = state.range(2) != 0;
  const bool deferred = state.range(3) != 0;
  const bool cold = state.range(4) != 0;
  const bool undo = state.range(5) != 0;
  const bool chapters = state.range(6) != 0;
  // The program's reflow seams, counting what their compositions cost.
  auto reflow = std::make_shared<flow::Counts>();
  Seams seams = program_seams();
  seams.autoflow = [reflow](doc::Document& d, doc::StoryId story, std::uint32_t limit, std::string_view name,
                            bool frame_columns, CompositionCache* c) -> std::expected<void, EngineError> {
    cmd::place_text::AutoflowCounts counts;
    auto done = cmd::place_text::autoflow(d, story, limit, name, frame_columns, &counts,
                                          c ? composer_cache(*c) : nullptr);
    *reflow += counts.composed;
    if (!done) return std::unexpected(std::move(done.error()));
    return {};
  };
  seams.story_fits = [reflow](CompositionCache& c, doc::StoryId id) { return story_fits(c, id, reflow); };
  Session session(command_registry(), std::move(seams));
  session.defer_after_edit = deferred;
  // Cut to the pages its text fills, so that the primary story fits and the reflow check adds and
  // removes nothing.
  doc::Document book = ::vt::engine::book(pages, doc::AutoSize::off, chapters);
  if (primary) book.settings.primary_story = k_book_story;
  session.add_document(DocState(std::move(book)));
  compose::cache::Cache& cache = *cmd::text::composer_cache(session);
  const std::size_t page = session.active()->doc->page_count() / 2;
  const auto before = cache.get(*session.active()->doc, k_book_story, compose::cache::ShownOn::none());
  const std::optional<Edit> edit = edit_on(*before, page, add_line);
  if (!edit) {
    state.SkipWithError("no paragraph on the middle page takes the edit");
    return;
  }
  SpreadTimer timer;
  timer.watch(cache, last_frame_of_spread(*session.active()->doc, page));
  double command = 0;
  double until_spread = 0;
  Value select = Value::object();
  select["story"] = k_book_story.value;
  select["anchor"] = edit->at;
  Value typed = Value::object();
  typed["text"] = edit->text;
  const Value backspace = Value::object();
  // The edit's paragraph, and the paragraphs it stands in after the edit.
  const std::size_t para = session.active()->doc->story(k_book_story)->para_at(edit->at);
  const std::size_t paras_after = 1 + static_cast<std::size_t>(std::ranges::count(edit->text, '\n'));
  double added = 0;
  double finish = 0;
  double free_chunks = 0;
  double moved_copies = 0;
  double allocs_command = 0, frees_command = 0, allocs_composed = 0, frees_composed = 0;
  double bytes_command = 0;
  double pages_added = 0;
  // What the reflow checks composed: after the edit, and after deleting it again.
  flow::Counts edit_check, delete_check;
  double delete_finish = 0;
  // The keystroke after each check: the delete after the edit's check (which may have added a
  // page) until its spread is composed, and the composition the next edit starts from after the
  // delete's check (which may have taken the page off), each with what the cache composed.
  double next_command = 0, next_until = 0, redraw = 0;
  compose::cache::Cache::Counts next_counts, redraw_counts;
  std::vector<double> next_each, redraw_each;
  const auto cache_since = [&](const compose::cache::Cache::Counts& was, compose::cache::Cache::Counts& into) {
    const compose::cache::Cache::Counts now = cache.counts();
    into.fresh += now.fresh - was.fresh;
    into.resumed += now.resumed - was.resumed;
    into.paragraphs += now.paragraphs - was.paragraphs;
  };
  // Each check's own time: the first edit may pay for what later ones find done (pages paired
  // into spreads again).
  std::vector<double> finishes;
  std::vector<double> untils;
  std::vector<double> commands;
  const auto since = [&](const flow::Counts& was) {
    return flow::Counts{.fresh = reflow->fresh - was.fresh,
                        .resumed = reflow->resumed - was.resumed,
                        .reused = reflow->reused - was.reused,
                        .paragraphs = reflow->paragraphs - was.paragraphs};
  };
  // The lines of paragraphs [first, first + n), read only in the frames their text reaches: a
  // line added pushes the book's last line into the overset, so the story's line count stays the
  // same once its last frame is full.
  const auto lines_of = [](const compose::ComposedStory& c, const doc::Document& d, std::size_t first, std::size_t n) {
    const std::vector<doc::ByteRange> ranges = d.story(k_book_story)->para_ranges();
    const std::size_t from = ranges.at(first).start, to = ranges.at(first + n - 1).end;
    std::size_t lines = 0;
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      if (c.frames.end(f) < from || c.frames.start(f) > to) continue;
      for (const compose::Line& l : c.frames[f].lines) lines += l.para >= first && l.para < first + n ? 1 : 0;
    }
    return double(lines);
  };
  for (auto _ : state) {
    state.PauseTiming();
    if (!session.execute("text.select", select)) state.SkipWithError("no caret");
    // The cache holds the book before the edit, as it does while the user reads it.
    const compose::cache::Cache::Counts redraw_from = cache.counts();
    const double redrawing = wall_ms();
    const doc::Document shown_doc = *session.active()->doc;
    const compose::SharedComposition shown = cache.get(shown_doc, k_book_story, compose::cache::ShownOn::none());
    redraw += wall_ms() - redrawing;
    redraw_each.push_back(wall_ms() - redrawing);
    cache_since(redraw_from, redraw_counts);
    const struct mallinfo2 heap = mallinfo2();
    free_chunks += double(heap.ordblks + heap.smblks);
    const std::uint64_t moved_before = compose::FrameList::shifted_made();
    const flow::Counts before_edit = *reflow;
    const double told_before = timer.total;
    if (cold) bench::evict_caches();
    state.ResumeTiming();
    timer.start();
    AllocCount counting;
    counting.start();
    if (!timed_insert(session, typed)) state.SkipWithError("typing failed");
    const double took = wall_ms() - timer.started;
    command += took;
    commands.push_back(took);
    const auto [command_allocs, command_frees] = counting.stop();
    bytes_command += counting.bytes;
    counting.start();
    const auto after = cache.get(*session.active()->doc, k_book_story, compose::cache::ShownOn::none());
    const auto [composed_allocs, composed_frees] = counting.stop();
    state.PauseTiming();
    allocs_command += command_allocs;
    frees_command += command_frees;
    allocs_composed += composed_allocs;
    frees_composed += composed_frees;
    moved_copies += double(compose::FrameList::shifted_made() - moved_before);
    if (!timer.told) state.SkipWithError("the spread's last frame was never told complete");
    until_spread += timer.total - told_before;
    untils.push_back(timer.total - told_before);
    added = lines_of(*after, *session.active()->doc, para, paras_after) - lines_of(*shown, shown_doc, para, 1);
    const double pages_before = double(session.active()->doc->page_count());
    const double finishing = wall_ms();
    session.finish_pending();
    finishes.push_back(wall_ms() - finishing);
    finish += finishes.back();
    pages_added += double(session.active()->doc->page_count()) - pages_before;
    edit_check += since(before_edit);
    // Back to the book as it was, outside the timing, its reflow check run after it is composed.
    const flow::Counts before_delete = *reflow;
    const compose::cache::Cache::Counts next_from = cache.counts();
    const double next_told = timer.total;
    timer.start();
    if (!session.execute(undo ? "edit.undo" : "text.delete", undo ? Value::object() : backspace))
      state.SkipWithError("deleting failed");
    next_command += wall_ms() - timer.started;
    (void)next_keystroke(cache, *session.active()->doc);
    // An undo hands back a value the cache composed before and answers whole: no frame is
    // composed, so none is told, and the spread is ready with the answer.
    if (const compose::cache::Cache::Counts now = cache.counts();
        !timer.told && undo && now.fresh == next_from.fresh && now.resumed == next_from.resumed) {
      timer.total += wall_ms() - timer.started;
      timer.told = true;
    }
    if (!timer.told) state.SkipWithError("the spread's last frame was never told complete after the delete");
    next_until += timer.total - next_told;
    next_each.push_back(timer.total - next_told);
    cache_since(next_from, next_counts);
    const double deleting = wall_ms();
    session.finish_pending();
    delete_finish += wall_ms() - deleting;
    delete_check += since(before_delete);
    state.ResumeTiming();
  }
  state.counters["command_ms"] = benchmark::Counter(command, benchmark::Counter::kAvgIterations);
  state.counters["until_spread_ms"] = benchmark::Counter(until_spread, benchmark::Counter::kAvgIterations);
  state.counters["finish_ms"] = benchmark::Counter(finish, benchmark::Counter::kAvgIterations);
  state.counters["lines_added"] = added;
  state.counters["pages_added"] = benchmark::Counter(pages_added, benchmark::Counter::kAvgIterations);
  state.counters["free_chunks"] = benchmark::Counter(free_chunks, benchmark::Counter::kAvgIterations);
  state.counters["moved_copies"] = benchmark::Counter(moved_copies, benchmark::Counter::kAvgIterations);
  state.counters["allocs_command"] = benchmark::Counter(allocs_command, benchmark::Counter::kAvgIterations);
  state.counters["frees_command"] = benchmark::Counter(frees_command, benchmark::Counter::kAvgIterations);
  state.counters["bytes_command"] = benchmark::Counter(bytes_command, benchmark::Counter::kAvgIterations);
  state.counters["allocs_until_composed"] = benchmark::Counter(allocs_composed, benchmark::Counter::kAvgIterations);
  state.counters["frees_until_composed"] = benchmark::Counter(frees_composed, benchmark::Counter::kAvgIterations);
  const auto per_check = [&](const char* name, const auto& c) {
    const std::string n(name);
    state.counters[n + "_fresh"] = benchmark::Counter(double(c.fresh), benchmark::Counter::kAvgIterations);
    state.counters[n + "_resumed"] = benchmark::Counter(double(c.resumed), benchmark::Counter::kAvgIterations);
    state.counters[n + "_paras"] = benchmark::Counter(double(c.paragraphs), benchmark::Counter::kAvgIterations);
  };
  per_check("check", edit_check);
  per_check("delete_check", delete_check);
  per_check("next", next_counts);
  per_check("redraw", redraw_counts);
  state.counters["next_command_ms"] = benchmark::Counter(next_command, benchmark::Counter::kAvgIterations);
  state.counters["next_until_spread_ms"] = benchmark::Counter(next_until, benchmark::Counter::kAvgIterations);
  state.counters["redraw_ms"] = benchmark::Counter(redraw, benchmark::Counter::kAvgIterations);
  state.counters["delete_check_ms"] = benchmark::Counter(delete_finish, benchmark::Counter::kAvgIterations);
  // Medians and the slowest: the first check may pair the pages into spreads anew, and the first
  // command is the first edit of the document as opened.
  const auto spread_of = [&](const char* name, std::vector<double>& each) {
    if (each.empty()) return;
    std::ranges::sort(each);
    state.counters[std::string(name) + "_median_ms"] = each[each.size() / 2];
    state.counters[std::string(name) + "_max_ms"] = each.back();
  };
  spread_of("command", commands);
  spread_of("until_spread", untils);
  spread_of("finish", finishes);
  spread_of("next_until_spread", next_each);
  spread_of("redraw", redraw_each);
  state.counters["page"] = double(page);
  state.counters["pages"] = double(session.active()->doc->page_count());
}

void BM_CacheGetAlone(benchmark::State& state) {
  const std::size_t pages = static_cast<std::size_t>(state.range(0));
  const bool add_line = state.range(1) != 0;
  const bool chapters = state.range(2) != 0;
  compose::cache::Cache& cache = [&]() -> compose::cache::Cache& {
    static Session session(command_registry(), program_seams());
    return *cmd::text::composer_cache(session);
  }();
  const doc::Document book = ::vt::engine::book(pages, doc::AutoSize::off, chapters);
  const std::size_t page = book.page_count() / 2;
  const auto before = cache.get(book, k_book_story, compose::cache::ShownOn::none());
  const std::optional<Edit> edit = edit_on(*before, page, add_line);
  if (!edit) {
    state.SkipWithError("no paragraph on the middle page takes the edit");
    return;
  }
  SpreadTimer timer;
  timer.watch(cache, last_frame_of_spread(book, page));
  double allocs = 0, frees = 0, placed = 0, shifted = 0, paras = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (void)cache.get(book, k_book_story, compose::cache::ShownOn::none());
    doc::Document d = book;
    d.stories.make_mut().at(k_book_story).make_mut().insert(edit->at, edit->text);
    state.ResumeTiming();
    timer.start();
    AllocCount counting;
    counting.start();
    const auto got = cache.get(d, k_book_story, compose::cache::ShownOn::none());
    const auto [a, f] = counting.stop();
    if (got->resume) {
      placed += double(got->resume->placed);
      shifted += double(got->resume->shifted);
    }
    paras = double(d.story(k_book_story)->para_count());
    allocs += a;
    frees += f;
  }
  cache.observe_frames(nullptr);
  state.counters["until_spread_ms"] = benchmark::Counter(timer.total, benchmark::Counter::kAvgIterations);
  state.counters["allocs"] = benchmark::Counter(allocs, benchmark::Counter::kAvgIterations);
  state.counters["frees"] = benchmark::Counter(frees, benchmark::Counter::kAvgIterations);
  state.counters["placed"] = benchmark::Counter(placed, benchmark::Counter::kAvgIterations);
  state.counters["shifted"] = benchmark::Counter(shifted, benchmark::Counter::kAvgIterations);
  state.counters["paragraphs"] = paras;
  state.counters["pages"] = double(book.page_count());
}

BENCHMARK(BM_InsertCommand)
    ->ArgsProduct({{30, 300}, {0, 1}, {0, 1}, {0, 1}, {0}, {0}, {0}})
    ->ArgsProduct({{30, 300}, {0, 1}, {0, 1}, {1}, {1}, {0}, {0}})
    // Each keystroke after an undo of the one before, by doubling books; primary as well, where the
    // reflow check takes pages off and the undone value's frames differ from the cache's entry.
    ->ArgsProduct({{275, 550, 1100}, {0, 1}, {0, 1}, {1}, {0}, {1}, {0}})
    // A primary story with the work after the edit run inside the command (the reflow check), after
    // an undo and not, by doubling books: running text, where a line added moves text on every
    // later page, and in chapters, where the next chapter's frame break stops it.
    ->ArgsProduct({{275, 550, 1100}, {0, 1}, {1}, {0}, {0}, {0, 1}, {0, 1}})
    ->ArgNames({"pages", "add_line", "primary", "deferred", "cold", "undo", "chapters"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_CacheGetAlone)
    ->ArgsProduct({{30, 300}, {0, 1}, {0, 1}})
    ->ArgNames({"pages", "add_line", "chapters"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace vt::engine
