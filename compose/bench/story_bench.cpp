// Whole-story composition of the threaded book (book.h) with the shaping and hyphenation caches
// emptied first, by the composer alone and with paragraphs prepared ahead on 8 threads; the same book with spanning paragraphs and balanced frames,
// which spends the balancing retry budgets; and a character typed on page 150 through the
// composition cache, for an edit that keeps its paragraph's line count and one that adds a line,
// timed whole and until the typed page's spread is composed.
// Peak RSS, the composition's bytes per glyph and the pages filled are reported as counters.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/bench/book.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/footprint.h"
#include "compose/frame_thread.h"
#include "compose/hash.h"
#include "compose/hyphen_points.h"
#include "compose/resume.h"
#include "compose/word_cache.h"

namespace vt::compose {
namespace {

using bench::BookShape;
using bench::k_book_story;

std::size_t in_use_bytes() {
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
}

double peak_rss_mb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void empty_caches() {
  shape::word_cache::clear();
  detail::clear_point_cache();
}

struct Counts {
  std::size_t glyphs = 0;
  /// What the glyph blocks and the line records hold, bytes.
  std::size_t glyph_bytes = 0;
  std::size_t line_bytes = 0;
  std::size_t lines = 0;
  std::size_t pages = 0;
  std::size_t hyphenated = 0;
  bool foreign_face = false;
};

Counts counts_of(const ComposedStory& c, std::string_view family) {
  Counts n;
  for (const FrameText& f : c.frames) {
    if (!f.lines.empty()) ++n.pages;
    n.lines += f.lines.size();
    n.line_bytes += f.lines.capacity() * sizeof(Line);
    for (const Line& l : f.lines) {
      n.glyphs += l.glyphs.size();
      n.glyph_bytes += l.glyphs.size() * sizeof(PlacedGlyph);
      n.hyphenated += l.hyphenated;
      for (const PlacedGlyph& g : l.glyphs) n.foreign_face |= g.face->family() != family;
    }
  }
  return n;
}

// A digest of what the composition draws and where its text lies, to compare compositions made by
// different builds; as a counter it keeps the digest's low 48 bits.
double digest_of(const ComposedStory& c) {
  Hasher h;
  for (const FrameText& f : c.frames) {
    h.u64(f.start).u64(f.end).u64(f.lines.size());
    for (const Line& l : f.lines) {
      h.u64(l.start).u64(l.end).u64(l.para).u64(l.column).f64(l.baseline).f64(l.x0).f64(l.end_x);
      h.u64(l.hyphenated ? 1 : 0).u64(l.glyphs.size());
      for (const PlacedGlyph& g : l.glyphs) h.f64(g.x).f64(g.y).f64(g.advance).f64(g.scale_x).u64(g.glyph).u64(g.line_offset);
    }
  }
  h.u64(c.overset.value_or(~std::uint64_t{0}));
  return double(h.finish() & ((std::uint64_t{1} << 48) - 1));
}

struct Book {
  doc::Document document;
  std::vector<FrameSpec> frames;
  std::string family;
  const doc::Story& story() const { return *document.stories->at(k_book_story); }
};

Book make_book(const BookShape& shape) {
  Book b{bench::book(shape), {}, shape.family};
  b.frames = frame_specs(b.document, k_book_story);
  return b;
}

ComposedStory compose_book(const Book& b, std::size_t threads = cache::ComposeOptions{}.prepare_threads) {
  cache::ComposeOptions o;
  o.prepare_threads = threads;
  return compose(b.document, b.story(), b.frames, o);
}

// Counters of one composition outside the timed loop: the bytes the result holds per placed glyph
// (caches warm, so only the result counts), and what filling the emptied caches costs.
void report_composition(benchmark::State& state, const Book& b) {
  empty_caches();
  const std::size_t before = in_use_bytes();
  std::optional<ComposedStory> held = compose_book(b);
  const std::size_t with_result = in_use_bytes();
  const Counts n = counts_of(*held, b.family);
  state.counters["digest"] = digest_of(*held);
  const std::size_t kept = held->resume ? held->resume->bytes() : 0;
  const Footprint counted = footprint(*held);
  held.reset();
  const std::size_t without_result = in_use_bytes();
  if (n.foreign_face) state.SkipWithError("glyphs set in a face other than the book's");
  state.counters["glyphs"] = double(n.glyphs);
  state.counters["placed_glyph_size"] = double(sizeof(PlacedGlyph));
  state.counters["lines"] = double(n.lines);
  state.counters["hyphenated_lines"] = double(n.hyphenated);
  state.counters["pages_filled"] = double(n.pages);
  state.counters["result_bytes_per_glyph"] =
      n.glyphs ? double(with_result - std::min(with_result, without_result)) / double(n.glyphs) : 0;
  // Of those: the glyph records, the line records and the kept resume states.
  if (n.glyphs) {
    state.counters["glyph_bytes_per_glyph"] = double(n.glyph_bytes) / double(n.glyphs);
    state.counters["line_bytes_per_glyph"] = double(n.line_bytes) / double(n.glyphs);
    state.counters["kept_bytes_per_glyph"] = double(kept) / double(n.glyphs);
    // The same bytes counted from the result's sizes, as the budget test counts them.
    state.counters["counted_bytes_per_glyph"] = counted.bytes_per_glyph();
  }
  state.counters["caches_MB"] = double(without_result - std::min(without_result, before)) / (1 << 20);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}

void run_full(benchmark::State& state, const BookShape& shape,
              std::size_t threads = cache::ComposeOptions{}.prepare_threads) {
  const Book b = make_book(shape);
  bool overset = false;
  for (auto _ : state) {
    state.PauseTiming();
    empty_caches();
    state.ResumeTiming();
    const ComposedStory c = compose_book(b, threads);
    overset = c.is_overset();
    benchmark::DoNotOptimize(&c.frames);
  }
  report_composition(state, b);
  state.counters["overset"] = overset ? 1 : 0;
}

// range(0) threads prepare paragraphs (1: the composer alone); wall time.
void BM_BookComposeCold(benchmark::State& state, const char* family) {
  BookShape shape;
  shape.family = family;
  run_full(state, shape, std::size_t(state.range(0)));
}

// Every n-th paragraph spans both columns and the frames balance their columns.
void BM_BookComposeBalancing(benchmark::State& state) {
  BookShape shape;
  shape.span_every = std::size_t(state.range(0));
  shape.balance = true;
  run_full(state, shape);
}

// One paragraph of range(0) KB across as many pages as it fills: its cost should grow with its
// length, as the same text in the book's short paragraphs does.
void BM_LongParagraph(benchmark::State& state) {
  BookShape shape;
  shape.bytes = std::size_t(state.range(0)) << 10;
  shape.paragraphs = 1;
  shape.pages = shape.bytes / 3000 + 4;
  run_full(state, shape);
}

// [SECTION] Typing through the cache

constexpr std::size_t k_typed_page = 149;

// The paragraph alone in one tall column of the book's width: optimum fit breaks a paragraph
// without looking at its neighbours, so its line count there is its line count in the book.
std::size_t lines_alone(const doc::Document& book, std::string_view text) {
  doc::Document d;
  d.styles = book.styles;
  d.layers = book.layers;
  d.spreads = book.spreads;
  doc::Story s = doc::Story::with_text(k_book_story, text, bench::book_format({}));
  FrameSpec f;
  f.item = doc::ItemId{1};
  f.page = 0;
  f.rect = geom::Rect{0, 0, bench::k_column_width, 1e5};
  f.options.columns = 1;
  const ComposedStory c = compose(d, s, std::span(&f, 1), {});
  std::size_t n = 0;
  for (const FrameText& t : c.frames) n += t.lines.size();
  return n;
}

struct Edit {
  std::size_t para = 0;
  std::size_t offset = 0;
  std::string typed;
};

// A paragraph that starts on the page and an insertion before its last character: one letter that
// keeps the line count or, for `add_line`, the fewest letters that add a line.
std::optional<Edit> find_edit(const Book& b, const ComposedStory& c, bool add_line) {
  const doc::Story& story = b.story();
  const std::vector<doc::ByteRange> ranges = story.para_ranges();
  std::vector<std::size_t> starting;
  for (const Line& l : c.frames.at(k_typed_page).lines)
    if (l.para_first) starting.push_back(l.para);
  std::optional<Edit> best;
  for (std::size_t para : starting) {
    const std::string text(story.para_text(para));
    if (text.size() < 2) continue;
    const std::size_t at = text.size() - 1;
    const std::size_t lines = lines_alone(b.document, text);
    for (std::size_t k = 1; k <= (add_line ? 12 : 1); ++k) {
      const std::string typed(k, 'm');
      const std::size_t now = lines_alone(b.document, text.substr(0, at) + typed + text.substr(at));
      if (add_line ? now > lines : now == lines) {
        if (!best || typed.size() < best->typed.size()) best = Edit{para, ranges[para].start + at, typed};
        break;
      }
    }
  }
  return best;
}

std::size_t para_lines(const ComposedStory& c, std::size_t para) {
  std::size_t n = 0;
  for (const FrameText& f : c.frames)
    for (const Line& l : f.lines) n += l.para == para;
  return n;
}

doc::Document typed(const doc::Document& d, const Edit& e) {
  doc::Document out = d;
  base::Shared<doc::Story>& s = out.stories.make_mut().at(k_book_story);
  s.make_mut().insert_raw(e.offset, e.typed);
  return out;
}

// The index of the last of the story's frames on the spread holding the typed page's frame.
std::size_t last_frame_of_typed_spread(const Book& b) {
  const std::vector<doc::ItemId>& frames = b.story().frames;
  const std::optional<doc::ItemLoc> typed = b.document.find(bench::book_frame_id(k_typed_page));
  VT_CHECK(typed.has_value(), "the typed page has no frame");
  std::size_t last = 0;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const std::optional<doc::ItemLoc> at = b.document.find(frames[f]);
    if (at && at->spread == typed->spread) last = f;
  }
  return last;
}

// The frames a resumed composition placed lines in itself: from the frame of the paragraph it
// started at to the frame of the one it took the earlier composition over from, or to its last
// frame with lines.
std::size_t frames_composed(const ComposedStory& c) {
  std::size_t last = 0;
  for (std::size_t f = 0; f < c.frames.size(); ++f) last = c.frames[f].lines.empty() ? last : f;
  if (!c.resume) return last + 1;
  const resume::States& st = *c.resume;
  const auto frame_at = [&](std::size_t para, std::size_t otherwise) {
    return para < st.points.size() && st.points[para] ? st.points[para]->snapshot.frame : otherwise;
  };
  const std::size_t first = frame_at(st.started_at, 0);
  if (st.taken_from) last = frame_at(*st.taken_from, last);
  return last >= first ? last - first + 1 : 0;
}

double cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_BookTypeThroughCache(benchmark::State& state) {
  const bool add_line = state.range(0) != 0;
  const Book b = make_book({});
  cache::Cache cache(cache_seams());
  const SharedComposition before = cache.get(b.document, k_book_story, cache::ShownOn::none());
  const std::optional<Edit> edit = find_edit(b, *before, add_line);
  if (!edit) {
    state.SkipWithError("no paragraph on the page takes the edit");
    return;
  }
  // The time from the request until the last frame of the typed page's spread is composed.
  const std::size_t spread_end = last_frame_of_typed_spread(b);
  double wall_at = 0, cpu_at = 0, spread_wall = 0, spread_cpu = 0;
  bool spread_told = false;
  cache.observe_frames([&](doc::StoryId id, std::size_t f) {
    if (id != k_book_story || f != spread_end || spread_told) return;
    spread_told = true;
    spread_wall += wall_ms() - wall_at;
    spread_cpu += cpu_ms() - cpu_at;
  });
  std::size_t changed = 0, lines_after = 0, composed = 0;
  bool spread_changed = false;
  SharedComposition after;
  for (auto _ : state) {
    state.PauseTiming();
    // The cache holds the unedited book again, then takes a fresh story value with the edit.
    (void)cache.get(b.document, k_book_story, cache::ShownOn::none());
    const doc::Document d = typed(b.document, *edit);
    spread_told = false;
    state.ResumeTiming();
    wall_at = wall_ms();
    cpu_at = cpu_ms();
    after = cache.get(d, k_book_story, cache::ShownOn::none());
    state.PauseTiming();
    if (!spread_told) state.SkipWithError("the typed spread's last frame was never told complete");
    composed = frames_composed(*after);
    const std::vector<doc::ItemId> frames = cache::Cache::changed_frames(*before, *after);
    changed = frames.size();
    lines_after = para_lines(*after, edit->para);
    for (doc::ItemId f : frames)
      spread_changed |= f == bench::book_frame_id(k_typed_page) || f == bench::book_frame_id(k_typed_page - 1);
    state.ResumeTiming();
  }
  state.counters["typed_letters"] = double(edit->typed.size());
  state.counters["para"] = double(edit->para);
  state.counters["para_lines_added"] = double(lines_after) - double(para_lines(*before, edit->para));
  state.counters["frames_changed"] = double(changed);
  state.counters["frames_composed"] = double(composed);
  state.counters["until_spread_ms"] = benchmark::Counter(spread_wall, benchmark::Counter::kAvgIterations);
  state.counters["until_spread_cpu_ms"] = benchmark::Counter(spread_cpu, benchmark::Counter::kAvgIterations);
  if (after) state.counters["digest"] = digest_of(*after);
  state.counters["typed_spread_changed"] = spread_changed ? 1 : 0;
  // Where composition started and from which paragraph the previous composition was taken over.
  if (after && after->resume) {
    state.counters["started_at_para"] = double(after->resume->started_at);
    state.counters["taken_from_para"] = after->resume->taken_from ? double(*after->resume->taken_from) : -1;
    state.counters["kept_states_KB"] = double(after->resume->bytes()) / 1024.0;
    // Paragraphs placed by line placement and paragraphs whose old lines were set at a new height.
    state.counters["paras_placed"] = double(after->resume->placed);
    state.counters["paras_shifted"] = double(after->resume->shifted);
  }
  state.counters["peak_rss_MB"] = peak_rss_mb();
}

// Copying the whole composition: what a composition that keeps its frames by value pays at least
// when it takes over the frames before and after an edit.
void BM_BookCopyComposition(benchmark::State& state) {
  const Book b = make_book({});
  const ComposedStory c = compose_book(b);
  for (auto _ : state) {
    ComposedStory copy = c;
    benchmark::DoNotOptimize(&copy.frames);
  }
}

BENCHMARK_CAPTURE(BM_BookComposeCold, source_serif, bench::k_book_family)
    ->ArgName("threads")->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BookComposeCold, dejavu_serif, bench::k_dejavu_family)
    ->ArgName("threads")->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongParagraph)->RangeMultiplier(2)->Range(32, 512)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BookComposeBalancing)->Arg(10)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BookCopyComposition)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BookTypeThroughCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace vt::compose
