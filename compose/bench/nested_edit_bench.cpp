// A keystroke inside a footnote or a table cell of a long story, through the composition cache:
// 4,000 paragraphs each with a footnote, and 4,000 table rows (in tables of 10 rows between
// paragraphs, and in one table). Timed whole and until the edited spread's last frame is composed;
// the paragraphs the composition placed, and the table cells it laid out and fragments it emitted, are
// reported as counters.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/fault.h"
#include "compose/bench/book.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/resume.h"
#include "doc/mark_records.h"
#include "doc/selection.h"
#include "doc/table_grid.h"

namespace vt::compose {
namespace {

using bench::k_book_story;

enum class Nested : std::uint8_t { notes, tables, one_table };

constexpr std::size_t k_items = 4000;

// Book pages holding paragraphs of the licence texts, each paragraph with a footnote or followed
// by a table of ten two-column rows; one table of all the rows after a paragraph.
doc::Document nested_story(Nested kind) {
  const std::size_t paras = kind == Nested::notes ? k_items : kind == Nested::tables ? k_items / 10 : 1;
  bench::BookShape shape;
  // The prose is cut at spaces into somewhat fewer paragraphs than asked for; the extra ones stay
  // without a note or table.
  shape.bytes = paras * 260;
  shape.paragraphs = paras + paras / 20 + 1;
  // About nine notes or two tables fill a page.
  shape.pages = kind == Nested::notes ? k_items / 8 : k_items / 20;
  doc::Document d = bench::book(shape);
  doc::Story& s = d.stories.make_mut().at(k_book_story).make_mut();
  const doc::ParaFormat format = bench::book_format(shape);
  const std::string note = "See the notice at the head of the licence, as printed in the copy you received.";
  VT_CHECK(s.para_count() >= paras, "the book has too few paragraphs");
  for (std::size_t i = paras; i-- > 0;) {
    const std::size_t end = s.para_ranges()[i].end;
    if (kind == Nested::notes) {
      VT_CHECK(s.insert_note(end, note, format).has_value(), "note refused");
      continue;
    }
    const std::size_t rows = kind == Nested::tables ? 10 : k_items;
    std::vector<std::vector<std::string>> texts(rows, {"Row", "The term of the licence and its conditions."});
    for (std::size_t r = 0; r < rows; ++r) texts[r][0] = "Row " + std::to_string(r + 1);
    doc::Table t = doc::Table::from_strings(i + 1, texts, format, {}, 2 * bench::k_column_width * 0.45);
    VT_CHECK(s.insert_table(end, std::move(t)).has_value(), "table refused");
  }
  return d;
}

doc::Story& story_of(doc::Document& d) { return d.stories.make_mut().at(k_book_story).make_mut(); }

// One letter typed into the note, or the cell, in the middle of the story.
doc::Document typed(const doc::Document& d, Nested kind) {
  doc::Document out = d;
  doc::Story& s = story_of(out);
  doc::Story* text = nullptr;
  if (kind == Nested::notes) {
    text = s.note_mut(s.notes[s.notes.size() / 2]->id);
  } else {
    auto it = s.tables.begin();
    std::advance(it, s.tables.size() / 2);
    const std::size_t row = kind == Nested::one_table ? k_items / 2 : 5;
    text = s.nested_text_mut(doc::CellAddr{it->first, row, 1});
  }
  VT_CHECK(text != nullptr, "no text to type into");
  text->insert_raw(4, "m");
  return out;
}

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The frame holding the edited reference or table, and the last frame of its spread.
std::size_t spread_end_of(const doc::Document& d, const ComposedStory& c, std::size_t para) {
  const std::optional<std::size_t> f = resume::frame_of(c, para);
  VT_CHECK(f.has_value(), "the edited paragraph has no lines");
  const std::vector<doc::ItemId>& frames = d.story(k_book_story)->frames;
  const std::optional<doc::ItemLoc> at = d.find(frames[*f]);
  std::size_t last = *f;
  for (std::size_t k = *f; k < frames.size(); ++k) {
    const std::optional<doc::ItemLoc> here = d.find(frames[k]);
    if (here && at && here->spread == at->spread) last = k;
  }
  return last;
}

std::size_t edited_para(const doc::Document& d, Nested kind) {
  const doc::Story& s = *d.story(k_book_story);
  if (kind == Nested::notes) return s.para_at(*s.mark_offset(doc::MarkKind::footnote, s.notes.size() / 2));
  auto it = s.tables.begin();
  std::advance(it, s.tables.size() / 2);
  for (std::size_t i = 0; i < s.para_count(); ++i)
    if (s.para_format(i).table == it->first) return i;
  VT_CHECK(false, "the table has no paragraph");
  return 0;
}

void BM_TypeInNested(benchmark::State& state) {
  const auto kind = static_cast<Nested>(state.range(0));
  const doc::Document d = nested_story(kind);
  cache::Cache cache(cache_seams());
  const SharedComposition before = cache.get(d, k_book_story, cache::ShownOn::none());
  if (before->is_overset()) state.SkipWithError("the story does not fit its frames");
  const std::size_t para = edited_para(d, kind);
  const std::size_t spread_end = spread_end_of(d, *before, para);
  double at = 0, until_spread = 0;
  bool told = false;
  cache.observe_frames([&](doc::StoryId id, std::size_t f) {
    if (id != k_book_story || f != spread_end || told) return;
    told = true;
    until_spread += wall_ms() - at;
  });
  SharedComposition after;
  for (auto _ : state) {
    state.PauseTiming();
    (void)cache.get(d, k_book_story, cache::ShownOn::none());
    const doc::Document e = typed(d, kind);
    told = false;
    state.ResumeTiming();
    at = wall_ms();
    after = cache.get(e, k_book_story, cache::ShownOn::none());
    state.PauseTiming();
    if (!told) state.SkipWithError("the edited spread's last frame was never told complete");
    state.ResumeTiming();
  }
  state.counters["paras"] = double(d.story(k_book_story)->para_count());
  state.counters["notes"] = double(d.story(k_book_story)->notes.size());
  state.counters["tables"] = double(d.story(k_book_story)->tables.size());
  state.counters["frames"] = double(before->frames.size());
  state.counters["until_spread_ms"] = benchmark::Counter(until_spread, benchmark::Counter::kAvgIterations);
  if (after && after->resume) {
    state.counters["started_at_para"] = double(after->resume->started_at);
    state.counters["taken_from_para"] = after->resume->taken_from ? double(*after->resume->taken_from) : -1;
    state.counters["paras_placed"] = double(after->resume->placed);
    state.counters["kept_states_KB"] = double(after->resume->bytes()) / 1024.0;
    state.counters["cells_composed"] = double(after->resume->table_cells_composed);
    state.counters["fragments_emitted"] = double(after->resume->table_frags_emitted);
  } else {
    state.counters["paras_placed"] = -1;
  }
}

// The whole story composed: what every such keystroke cost while edits inside notes and cells
// composed the whole story.
void BM_ComposeNested(benchmark::State& state) {
  const doc::Document d = nested_story(static_cast<Nested>(state.range(0)));
  for (auto _ : state) {
    const ComposedStory c = compose_story(d, k_book_story, {});
    benchmark::DoNotOptimize(&c.frames);
  }
  state.counters["paras"] = double(d.story(k_book_story)->para_count());
}

BENCHMARK(BM_ComposeNested)->ArgName("notes_tables_onetable")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TypeInNested)
    ->ArgName("notes_tables_onetable")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace vt::compose
