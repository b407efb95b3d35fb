// The writer's frame: packing 200 MB of parts (2,000 parts of 100 KB) into a stored package,
// beside Python's zipfile writing the same entries (ZIP_STORED) in the same run, and the heap the
// packing holds at its peak against the package's size (the parts themselves not counted).
// Also the whole write of an empty document, reported as the median of 20 runs, text attribute
// lists of 40 attributes mapped by the text table at 25k, 50k and 100k runs, and the whole write of
// a document of 2,000 pages whose stories hold 25k, 50k and 100k runs of 100 bytes (5 MB at 50k)
// with change runs, hyperlink sources, footnotes and tables in proportion, with the time of each
// part family. The layout case writes 2,000, 4,000 and 8,000 pages in spreads
// of two, then in spreads of 1/10th of the pages, with twelve page items on each page (a text
// frame, shapes and groups three deep; 24k items at 2,000 pages) each applying one of a chain of
// ten object styles, and the heap the write holds at its peak against the package and the model.
// The tables case writes 250, 500 and 1,000 stories each holding a table of 196 cells. The styles
// case writes the styles part of 5,000, 10,000 and 20,000 paragraph and character styles in 250,
// 500 and 1,000 groups (every other group inside the one before it), each style based on the one
// before it in its group, and a quarter as many cell and a quarter as many table styles in chains of
// 20 under groups of their roots. The payload case writes 50 frames in ten spreads, each embedding an
// image of 10 MB (500 MB), into a file, and payload_in_memory into memory, beside coreutils'
// base64 encoding the same bytes in the same run, with the heap the write holds at its peak and
// the process's peak resident size, each against the payload. The swatches case writes
// Graphic.xml of 5,000, 10,000 and 20,000 swatches. The open case converts a kit INDD file of 200
// pages, each its own spread, into a document through the writer and the program's IDML import,
// beside the import of the same package alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "base/tests/alloc_counts.h"
#include "base/tests/tool_run.h"
#include "indd/document.h"
#include "indd/model/style.h"
#include "indd/attrs.h"
#include "indd/idml/attrs/mapping.h"
#include "indd/idml/graphic.h"
#include "indd/idml/package.h"
#include "indd/idml/pages.h"
#include "indd/idml/spreads/spread.h"
#include "indd/idml/state.h"
#include "indd/idml/story/markers.h"
#include "indd/idml/story/notes.h"
#include "indd/idml/story/part.h"
#include "indd/idml/story/tables.h"
#include "indd/idml/styles/styles_part.h"
#include "indd/idml/write.h"
#include "indd/idml/tests/one_page.h"
#include "indd/tests/kit/document.h"
#include "idml/import/entry.h"

namespace vt::indd::idml {
namespace {

constexpr std::size_t k_parts = 2000;
constexpr std::uint32_t k_layout_styles = 10;
constexpr std::size_t k_part_size = 100 * 1000;

std::string part_text(std::size_t i) {
  std::string s(k_part_size, 'a');
  for (std::size_t k = 0; k < s.size(); k += 97) s[k] = static_cast<char>('a' + (i + k) % 26);
  return s;
}

const Parts& parts() {
  static const Parts p = [] {
    Parts out;
    for (std::size_t i = 0; i < k_parts; ++i) out.emplace(fmt::format("Stories/Story_u{:x}.xml", i + 1), part_text(i));
    return out;
  }();
  return p;
}

void BM_PackFrame(benchmark::State& state) {
  const Parts& p = parts();
  std::size_t size = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    if (!pack(p, out)) return state.SkipWithError("packing failed");
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  std::size_t peak = 0;
  {
    test_tools::AllocPeak held;
    std::vector<std::uint8_t> out;
    (void)pack(p, out);
    peak = held.peak();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["package_MB"] = static_cast<double>(size) / 1e6;
  state.counters["peak_per_package"] = static_cast<double>(peak) / static_cast<double>(size);
}
BENCHMARK(BM_PackFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// A whole write of an empty document: work that every package pays, such as reading a default table
// on each call rather than once, shows here first.
void BM_EmptyPackage(benchmark::State& state) {
  const model::document::Document document;
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    if (!write(document, "empty.indd", out)) return state.SkipWithError("writing failed");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_EmptyPackage)->Name("empty")->Unit(benchmark::kMicrosecond)->Repetitions(20)->ReportAggregatesOnly(true);

// Runs of 40 text attributes each, every run its own list: the mapping costs a sort of the list and
// a search per table row, so each doubling of the runs should about double the time.
void BM_TextMapping(benchmark::State& state) {
  const model::document::Document document;
  const Writer w(document, "text.indd");
  const auto rows = mapping::text_rows();
  const auto runs = static_cast<std::size_t>(state.range(0));
  std::vector<model::attrs::Attrs> lists(runs);
  for (std::size_t r = 0; r < runs; ++r)
    for (std::size_t i = 0; i < 40; ++i)
      lists[r].records.emplace_back(rows[(r + i * 7) % rows.size()].code,
                                    model::attrs::Value{model::attrs::v::F64{static_cast<double>(i)}});
  for (auto _ : state)
    for (const auto& list : lists) benchmark::DoNotOptimize(mapping::text_attrs_of(w, list, false));
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_TextMapping)->Name("text_mapping")->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1,000 spreads of two pages and one story per page; every run of 100 bytes has its own character
// list of 8 attributes, every fifth run starts a paragraph with its own list. Per 25k runs the
// stories hold 5k inserted change runs, 2k hyperlink sources (half over whole runs, half inside
// one, each of those inside an insertion and with a hyperlink), 1k footnotes and 200 tables of four cells, and the index
// 500 topics. Doubling the runs doubles them all, and should about double the stories' time and
// leave the spreads' alone.
/// The change runs, sources, hyperlinks, footnotes and tables of run `r` (see below). Nested texts
/// sit past the main texts in the story's position space.
void add_text_marks(model::document::Document& d, model::story::Story& story, model::story::TextRun& run, std::size_t r) {
  const auto uid = static_cast<std::uint32_t>(0x100000 + 16 * r);
  if (r % 5 == 1)
    story.changes.push_back({.entries = {{.user = "Editor", .date = 0, .kind = 2}}, .start = run.start + 10, .length = 20});
  if (r % 25 == 1 || r % 25 == 3) {
    d.text_sources[uid] = {.uid = uid, .name = fmt::format("S{}", r), .hidden = false, .character_style = {},
                           .alternative = {}, .xref_format = {}};
    const bool whole = r % 25 == 3;
    story.source_ranges.push_back({.start = run.start + (whole ? 0 : 15), .length = whole ? 100u : 10u, .source = uid, .flag = whole});
    if (!whole) {
      model::hyperlink::Hyperlink& h = d.hyperlinks.emplace_back();
      h.uid = uid + 1;
      h.name = fmt::format("H{}", r);
      h.source = uid;
      h.destination_uid = 0x3FFFE;
    }
  }
  const std::size_t nested = (std::size_t{1} << 30) + 100 * r;
  if (r % 25 == 6) {
    run.text[98] = '\x04';
    model::story::Footnote& f = story.footnotes[run.start + 98];
    f.uid = uid + 2;
    f.runs.push_back(run);
    f.runs.back().text = "A note of some forty bytes, give or take.";
    f.runs.back().start = nested;
  }
  if (r % 125 == 7) {
    run.text[97] = '\x16';
    model::table::Table& t = story.tables[run.start + 97];
    t.uid = uid + 3;
    t.rows.resize(2);
    t.column_widths.assign(2, 72);
    t.grid.assign(2, std::vector<std::optional<std::size_t>>(2));
    for (std::size_t c = 0; c < 4; ++c) {
      model::table::Cell& cell = t.cells.emplace_back();
      cell.uid = uid + 4 + static_cast<std::uint32_t>(c);
      cell.row = c / 2;
      cell.column = c % 2;
      cell.runs.push_back(run);
      cell.runs.back().text = "Cell";
      cell.runs.back().start = nested + 50 + 10 * c;
    }
  }
}

model::document::Document text_document(std::size_t runs) {
  model::document::Document d;
  d.major = 16;
  for (std::uint32_t s = 0; s < 1000; ++s) {
    auto& spread = d.spreads.emplace_back();
    spread.uid = 0x10000 + s;
    for (std::uint32_t p = 0; p < 2; ++p) spread.pages.emplace_back().uid = 0x20000 + 2 * s + p;
  }
  const auto rows = mapping::text_rows();
  model::hyperlink::Destination& web = d.destinations.emplace_back();
  web.uid = 0x3FFFE;
  web.name = "Web";
  web.kind = model::hyperlink::UrlDestination{"https://example.org/"};
  constexpr std::size_t k_stories = 2000;
  d.stories.resize(k_stories);
  std::shared_ptr<const model::attrs::Attrs> para;
  for (std::size_t r = 0; r < runs; ++r) {
    model::story::Story& story = d.stories[r % k_stories];
    story.uid = static_cast<std::uint32_t>(0x40000 + r % k_stories);
    model::attrs::Attrs chars;
    for (std::size_t i = 0; i < 8; ++i)
      chars.records.emplace_back(rows[(r + i * 7) % rows.size()].code, model::attrs::Value{model::attrs::v::F64{static_cast<double>(i)}});
    if (r % 5 == 0) para = std::make_shared<const model::attrs::Attrs>(chars);
    model::story::TextRun run;
    run.text = std::string(99, static_cast<char>('a' + r % 26)) + (r % 5 == 4 ? "\r" : " ");
    run.start = story.runs.empty() ? 0 : story.runs.back().start + story.runs.back().units();
    run.paragraph = r / 5;
    run.para_attrs = para;
    run.char_attrs = std::make_shared<const model::attrs::Attrs>(std::move(chars));
    add_text_marks(d, story, run, r);
    story.runs.push_back(std::move(run));
  }
  d.index.emplace().uid = 0x3FFFF;
  for (std::size_t t = 0; t < runs / 50; ++t) d.index->topics.emplace_back().name = fmt::format("Topic {}", t);
  return d;
}

void BM_TextWrite(benchmark::State& state) {
  const auto runs = static_cast<std::size_t>(state.range(0));
  const model::document::Document d = text_document(runs);
  using Clock = std::chrono::steady_clock;
  double whole = 0, stories = 0, spreads = 0;
  std::size_t size = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    std::vector<std::uint8_t> out;
    if (!write(d, "text.indd", out)) return state.SkipWithError("writing failed");
    const Clock::time_point t1 = Clock::now();
    size = out.size();
    // The families again on their own, with the mark writers the write has.
    Writer w(d, "text.indd");
    story::add_marker_writers(w.marks);
    story::add_note_writers(w.marks);
    w.marks[static_cast<std::size_t>(story::MarkKind::table)] = story::table_mark;
    for (const auto& s : d.stories) benchmark::DoNotOptimize(story::story(w, s));
    const Clock::time_point t2 = Clock::now();
    const pages::Numbering numbering = pages::page_numbering(d);
    std::size_t counter = 0;
    for (const auto& s : d.spreads) benchmark::DoNotOptimize(spread(w, s, false, counter, numbering.names));
    const Clock::time_point t3 = Clock::now();
    whole += std::chrono::duration<double, std::milli>(t1 - t0).count();
    stories += std::chrono::duration<double, std::milli>(t2 - t1).count();
    spreads += std::chrono::duration<double, std::milli>(t3 - t2).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["write_ms"] = whole / n;
  state.counters["stories_ms"] = stories / n;
  state.counters["spreads_ms"] = spreads / n;
  state.counters["package_MB"] = static_cast<double>(size) / 1e6;
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_TextWrite)->Name("text")->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every page has its margins, columns and four guides of its own; every spread five more on the
// pasteboard, two of them across its pages. Doubling the pages should about double the spreads'
// time, however many pages a spread holds.
model::item::PageItem bench_item(std::uint32_t& uid, model::item::ItemKind kind, double x, double y,
                                 const std::shared_ptr<const model::attrs::Attrs>& attrs) {
  model::item::PageItem i;
  i.uid = uid++;
  i.kind = std::move(kind);
  i.attrs = attrs;
  i.transform.tx = x;
  i.transform.ty = y;
  auto& path = i.paths.emplace_back();
  for (const model::item::XY p : {model::item::XY{0, 0}, {0, 40}, {60, 40}, {60, 0}}) path.points.push_back({p, p, p, 0});
  return i;
}

/// A text frame, a rectangle, an oval, and a group holding a rectangle and a group of a polygon, a
/// line, a frame and a group of two shapes: twelve items.
void page_items(model::spread::Spread& spread, std::uint32_t& uid, double x, std::uint32_t story,
                const std::shared_ptr<const model::attrs::Attrs>& attrs) {
  namespace item = model::item;
  item::TextFrame frame;
  frame.story = story;
  frame.prefs = item::TextFramePrefs{};
  frame.prefs->column_count = 1;
  spread.items.push_back(bench_item(uid, frame, x + 36, 36, attrs));
  spread.items.push_back(bench_item(uid, item::Shape{0}, x + 100, 100, attrs));
  spread.items.push_back(bench_item(uid, item::Shape{1}, x + 200, 100, attrs));
  item::PageItem inner = bench_item(uid, item::Group{}, 10, 10, attrs);
  inner.children = {bench_item(uid, item::Shape{1}, 0, 0, attrs), bench_item(uid, item::Shape{0}, 20, 0, attrs)};
  item::PageItem middle = bench_item(uid, item::Group{}, 5, 5, attrs);
  middle.children = {bench_item(uid, item::Shape{2}, 0, 0, attrs), bench_item(uid, item::Shape{3}, 0, 50, attrs),
                     bench_item(uid, frame, 0, 100, attrs), std::move(inner)};
  item::PageItem outer = bench_item(uid, item::Group{}, x + 300, 300, attrs);
  outer.children = {bench_item(uid, item::Shape{0}, 0, 0, attrs), std::move(middle)};
  spread.items.push_back(std::move(outer));
}

/// The root "[None]" and a chain of ten object styles, each based on the one before, the first
/// on the root; each gives a stroke weight and a fill, half of them the items' own.
void object_styles(model::document::Document& d) {
  namespace v = model::attrs::v;
  d.object_styles[0x900] = model::style::ObjectStyle{.uid = 0x900, .name = "[None]", .builtin = true};
  for (std::uint32_t k = 0; k < k_layout_styles; ++k) {
    model::style::ObjectStyle s{.uid = 0x901 + k, .name = fmt::format("Style {}", k), .builtin = false};
    s.based_on = 0x900 + k;
    s.attrs.records = {{0x6E65, {v::F64{k % 2 == 0 ? 0.5 : 1.0 + k}}}, {0x6E68, {v::U32{5}}}};
    s.categories = std::vector<std::uint32_t>{0x1B933, 0x1B934};
    d.object_styles[s.uid] = std::move(s);
  }
}

/// Each item applies one of the chain's styles by its uid.
void apply_styles(std::vector<model::item::PageItem>& items) {
  std::vector<model::item::PageItem*> pending;
  for (auto& i : items) pending.push_back(&i);
  while (!pending.empty()) {
    model::item::PageItem* i = pending.back();
    pending.pop_back();
    i->object_style = 0x901 + i->uid % k_layout_styles;
    for (auto& c : i->children) pending.push_back(&c);
  }
}

model::document::Document layout_document(std::size_t pages, std::size_t per_spread) {
  model::document::Document d;
  d.major = 16;
  d.swatch_refs = {{5, "Swatch/None"}};
  object_styles(d);
  auto attrs = std::make_shared<model::attrs::Attrs>();
  attrs->records = {{0x6E68, {model::attrs::v::U32{5}}}, {0x6E65, {model::attrs::v::F64{0.5}}}};
  std::uint32_t uid = 0x10000;
  for (std::size_t first = 0; first < pages; first += per_spread) {
    auto& spread = d.spreads.emplace_back();
    spread.uid = uid++;
    spread.binding_location = static_cast<std::uint32_t>(per_spread / 2);
    for (std::size_t i = 0; i < per_spread; ++i) {
      auto& page = spread.pages.emplace_back();
      page.uid = uid++;
      page.bounds = {0, 0, 612, 792};
      page.transform.tx = 612.0 * static_cast<double>(i);
      page.margins = model::spread::Margins{.left = 36, .top = 36, .right = 36, .bottom = 36, .own = true};
      page.columns = model::spread::Columns{.positions = {0, 264, 276, 540}, .gutter = 12, .direction = {}, .own = true};
      for (int g = 0; g < 4; ++g) {
        auto& guide = spread.guides.emplace_back();
        guide.uid = uid++;
        guide.page = page.uid;
        guide.horizontal = g % 2 == 0;
        guide.location = 100.0 + g;
      }
      page_items(spread, uid, page.transform.tx, 0x100, attrs);
    }
    apply_styles(spread.items);
    for (int g = 0; g < 5; ++g) {
      auto& guide = spread.guides.emplace_back();
      guide.uid = uid++;
      guide.horizontal = g < 2;
      guide.location = g < 2 ? 300.0 : -5000.0;
    }
  }
  return d;
}

void BM_LayoutWrite(benchmark::State& state) {
  const auto pages = static_cast<std::size_t>(state.range(0));
  const auto per_spread = static_cast<std::size_t>(state.range(1));
  std::size_t model_bytes = 0;
  model::document::Document d;
  {
    test_tools::AllocPeak held;
    d = layout_document(pages, per_spread);
    model_bytes = held.peak();
  }
  using Clock = std::chrono::steady_clock;
  double whole = 0, spreads = 0;
  std::size_t size = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    std::vector<std::uint8_t> out;
    if (!write(d, "layout.indd", out)) return state.SkipWithError("writing failed");
    const Clock::time_point t1 = Clock::now();
    size = out.size();
    const Writer w(d, "layout.indd");
    const pages::Numbering numbering = pages::page_numbering(d);
    std::size_t counter = 0;
    for (const auto& s : d.spreads) benchmark::DoNotOptimize(spread(w, s, false, counter, numbering.names));
    const Clock::time_point t2 = Clock::now();
    whole += std::chrono::duration<double, std::milli>(t1 - t0).count();
    spreads += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["write_ms"] = whole / n;
  state.counters["spreads_ms"] = spreads / n;
  std::size_t peak = 0;
  {
    test_tools::AllocPeak held;
    std::vector<std::uint8_t> out;
    (void)write(d, "layout.indd", out);
    peak = held.peak();
  }
  std::size_t items = 0;
  std::vector<const model::item::PageItem*> pending;
  for (const auto& s : d.spreads)
    for (const auto& i : s.items) pending.push_back(&i);
  while (!pending.empty()) {
    const model::item::PageItem* i = pending.back();
    pending.pop_back();
    ++items;
    for (const auto& c : i->children) pending.push_back(&c);
  }
  state.counters["package_MB"] = static_cast<double>(size) / 1e6;
  state.counters["model_MB"] = static_cast<double>(model_bytes) / 1e6;
  state.counters["peak_per_package_and_model"] = static_cast<double>(peak) / static_cast<double>(size + model_bytes);
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_LayoutWrite)
    ->Name("layout")
    ->Args({2000, 2})
    ->Args({4000, 2})
    ->Args({8000, 2})
    ->Args({2000, 200})
    ->Args({4000, 400})
    ->Args({8000, 800})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One story per table, each table of 20 rows of 10 slots (a header row, a cell spanning two
// columns in every fifth row: 196 cells), each cell with its own format (edge weights, colours, a priority)
// and a paragraph of text. Doubling the tables should about double the stories' time.
model::document::Document tables_document(std::size_t tables) {
  namespace v = model::attrs::v;
  model::document::Document d;
  d.major = 16;
  d.swatch_refs = {{5, "Swatch/None"}};
  d.spreads.emplace_back().uid = 0x10;
  std::uint32_t uid = 0x1000;
  for (std::size_t t = 0; t < tables; ++t) {
    model::story::Story& s = d.stories.emplace_back();
    s.uid = uid++;
    model::story::TextRun main;
    main.text = "Table \x16\r";
    main.para_attrs = main.char_attrs = std::make_shared<const model::attrs::Attrs>();
    s.runs = {main};
    model::table::Table& table = s.tables[6];
    table.uid = uid++;
    table.header_rows = 1;
    table.rows.resize(20);
    table.column_widths.assign(10, 48);
    table.grid.assign(20, std::vector<std::optional<std::size_t>>(10));
    std::size_t at = main.units();
    for (std::size_t r = 0; r < 20; ++r)
      for (std::size_t c = 0; c < 10; ++c) {
        const bool covered = r % 5 == 4 && c == 1;
        table.grid[r][c] = table.cell_formats.size();
        model::table::CellFormat& f = table.cell_formats.emplace_back();
        f.attrs.records = {{46661, {v::F64{0.5 + static_cast<double>(r % 3)}}}, {46662, {v::F64{0.5}}},
                           {46665, {v::U32{5}}},                             {46841, {v::I32{1}}}};
        if (covered) continue;
        model::table::Cell& cell = table.cells.emplace_back();
        cell.row = r;
        cell.column = c;
        cell.column_span = r % 5 == 4 && c == 0 ? 2 : 1;
        cell.uid = uid++;
        cell.format = table.cell_formats.size() - 1;
        model::story::TextRun text;
        text.text = fmt::format("Cell {} of row {}\r", c, r);
        text.start = at;
        text.para_attrs = text.char_attrs = main.para_attrs;
        at += text.units();
        cell.runs = {std::move(text)};
      }
  }
  return d;
}

void BM_TablesWrite(benchmark::State& state) {
  const auto tables = static_cast<std::size_t>(state.range(0));
  const model::document::Document d = tables_document(tables);
  using Clock = std::chrono::steady_clock;
  double whole = 0, stories = 0;
  std::size_t size = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    std::vector<std::uint8_t> out;
    if (!write(d, "tables.indd", out)) return state.SkipWithError("writing failed");
    const Clock::time_point t1 = Clock::now();
    size = out.size();
    Writer w(d, "tables.indd");
    w.marks[static_cast<std::size_t>(story::MarkKind::table)] = story::table_mark;
    for (const auto& s : d.stories) benchmark::DoNotOptimize(story::story(w, s));
    const Clock::time_point t2 = Clock::now();
    whole += std::chrono::duration<double, std::milli>(t1 - t0).count();
    stories += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["write_ms"] = whole / n;
  state.counters["stories_ms"] = stories / n;
  state.counters["package_MB"] = static_cast<double>(size) / 1e6;
  state.counters["cells"] = static_cast<double>(tables * 196);
}
BENCHMARK(BM_TablesWrite)->Name("tables")->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Group paths and the whole styles part; each doubling of the styles should about double the time.
void BM_Styles(benchmark::State& state) {
  const auto styles = static_cast<std::uint32_t>(state.range(0));
  const std::uint32_t groups = styles / 20;
  model::document::Document d;
  d.major = 16;
  const std::uint32_t k_group_base = 0x10000, k_style_base = 0x100000;
  auto& para_root = d.style_groups[1] = {.uid = 1, .name = "", .children = {}, .root = model::style::k_root_paragraph};
  auto& char_root = d.style_groups[2] = {.uid = 2, .name = "", .children = {}, .root = model::style::k_root_character};
  const auto rows = mapping::text_rows();
  for (std::uint32_t g = 0; g < groups; ++g) {
    const std::uint32_t uid = k_group_base + g;
    const bool paragraph = g % 4 < 2;
    auto& group = d.style_groups[uid] = {.uid = uid, .name = fmt::format("Group {}", g), .children = {}, .root = std::nullopt};
    if (g % 2 == 1) d.style_groups[uid - 1].children.push_back(uid);
    else (paragraph ? para_root : char_root).children.push_back(uid);
    for (std::uint32_t k = 0; k < 20; ++k) {
      const std::uint32_t s = k_style_base + g * 20 + k;
      group.children.push_back(s);
      model::style::Style& style = d.styles[s];
      style.uid = s;
      style.name = fmt::format("Style {}", k);
      style.paragraph = paragraph;
      if (k > 0) style.based_on = s - 1;
      for (std::size_t i = 0; i < 8; ++i)
        style.attrs.records.emplace_back(rows[(s + i * 7) % rows.size()].code,
                                         model::attrs::Value{model::attrs::v::F64{static_cast<double>(i)}});
    }
  }
  // Cell and table styles, a quarter of the count each, in chains of 20 under groups of their roots;
  // the cell styles carry edge strokes.
  auto& cell_root = d.style_groups[3] = {.uid = 3, .name = "", .children = {}, .root = model::style::k_root_cell};
  auto& table_root = d.style_groups[4] = {.uid = 4, .name = "", .children = {}, .root = model::style::k_root_table};
  const std::uint32_t k_table_group_base = 0x20000, k_table_style_base = 0x400000;
  for (std::uint32_t g = 0; g < styles / 40; ++g) {
    const bool cell = g % 2 == 0;
    const std::uint32_t uid = k_table_group_base + g;
    auto& group = d.style_groups[uid] = {.uid = uid, .name = fmt::format("Group {}", g), .children = {}, .root = std::nullopt};
    (cell ? cell_root : table_root).children.push_back(uid);
    for (std::uint32_t k = 0; k < 20; ++k) {
      const std::uint32_t s = k_table_style_base + g * 20 + k;
      group.children.push_back(s);
      (cell ? d.cell_styles : d.table_styles)[s] = {.uid = s, .name = fmt::format("Style {}", k), .builtin = false};
      model::table::StyleValues& values = (cell ? d.cell_style_values : d.table_style_values)[s];
      if (k > 0) values.based_on = s - 1;
      for (const std::uint32_t code : {46661u, 46662u, 46663u, 46664u, 46636u, 46690u})
        values.attrs.records.emplace_back(code, model::attrs::Value{model::attrs::v::F64{static_cast<double>(k % 4)}});
    }
  }
  std::size_t size = 0;
  for (auto _ : state) {
    Writer w(d, "styles.indd");
    w.group_paths = styles::group_paths(d);
    const std::string text = styles::styles(w);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["styles"] = static_cast<double>(styles);
  state.counters["table_styles"] = static_cast<double>(styles / 40 * 20);
  state.counters["part_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_Styles)->Name("styles")->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr std::size_t k_payload_images = 50;
constexpr std::size_t k_payload_image = 10'000'000;

/// Ten spreads of one page, each holding five frames that each embed an image of their own: the
/// import reads no part past 512 MiB, so the 675 MB of Base64 cannot sit on a single spread.
model::document::Document payload_document(std::vector<std::shared_ptr<std::vector<std::uint8_t>>>& images) {
  model::document::Document d;
  (void)files::one_page(d);
  d.spreads.reserve(k_payload_images / 5);
  for (std::size_t k = 0; k < k_payload_images; ++k) {
    if (k % 5 == 0 && k != 0) {
      model::spread::Spread& more = d.spreads.emplace_back();
      more.uid = static_cast<std::uint32_t>(0x100 + 2 * k);
      more.pages.emplace_back().uid = more.uid + 1;
      more.pages.back().bounds = {0, 0, 612, 792};
    }
    model::spread::Spread& s = d.spreads.back();
    auto& bytes = images.emplace_back(std::make_shared<std::vector<std::uint8_t>>(k_payload_image));
    for (std::size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = static_cast<std::uint8_t>((i * 2654435761u + k) >> 13);
    model::item::PageItem& frame = files::rectangle_frame(s, static_cast<std::uint32_t>(0x1000 + 2 * k), 10, 10);
    model::item::Graphic& g = frame.graphics.emplace_back();
    g.uid = frame.uid + 1;
    g.contents = model::item::SharedBytes{bytes, std::span<const std::uint8_t>(*bytes)};
  }
  return d;
}

/// Into a file (never held whole) or into memory; run each case in a process of its own, as the
/// peak resident size is the process's.
void payload(benchmark::State& state, bool to_file) {
  std::vector<std::shared_ptr<std::vector<std::uint8_t>>> images;
  const model::document::Document d = payload_document(images);
  const std::size_t payload = k_payload_images * k_payload_image;
  std::size_t peak = 0, size = 0;
  double write_ms = 0;
  const std::filesystem::path package =
      std::filesystem::temp_directory_path() / fmt::format("{}-idml-payload.idml", ::getpid());
  for (auto _ : state) {
    test_tools::AllocPeak held;
    const auto t0 = std::chrono::steady_clock::now();
    if (to_file) {
      const int fd = ::open(package.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
      if (fd < 0) return state.SkipWithError("no package file");
      FileSink sink(fd);
      const auto w = write(d, "payload.indd", sink);
      ::close(fd);
      if (!w) return state.SkipWithError(w.error().c_str());
      size = std::filesystem::file_size(package);
    } else {
      std::vector<std::uint8_t> out;
      if (const auto w = write(d, "payload.indd", out); !w) return state.SkipWithError(w.error().c_str());
      size = out.size();
    }
    write_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    peak = std::max(peak, held.peak());
  }
  std::filesystem::remove(package);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const double max_rss = static_cast<double>(usage.ru_maxrss) * 1024.0;
  // The same bytes through coreutils, from a file of this process.
  const std::filesystem::path at = std::filesystem::temp_directory_path() / fmt::format("{}-idml-payload.bin", ::getpid());
  {
    std::ofstream f(at, std::ios::binary);
    for (const auto& image : images) f.write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
  }
  const auto t0 = std::chrono::steady_clock::now();
  const int status = std::system(("base64 " + test_tools::shell_quote(at.string()) + " > /dev/null").c_str());
  const double base64_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::filesystem::remove(at);
  if (status != 0) return state.SkipWithError("base64 failed");
  const auto n = static_cast<double>(state.iterations());
  state.counters["payload_MB"] = static_cast<double>(payload) / 1e6;
  state.counters["package_MB"] = static_cast<double>(size) / 1e6;
  state.counters["write_ms"] = write_ms / n;
  state.counters["base64_ms"] = base64_ms;
  state.counters["write_per_base64"] = write_ms / n / base64_ms;
  state.counters["held_peak_per_payload"] = static_cast<double>(peak) / static_cast<double>(payload);
  state.counters["max_rss_per_payload"] = max_rss / static_cast<double>(payload);
}
void BM_PayloadToFile(benchmark::State& state) { payload(state, true); }
void BM_PayloadToMemory(benchmark::State& state) { payload(state, false); }
BENCHMARK(BM_PayloadToFile)->Name("payload")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PayloadToMemory)->Name("payload_in_memory")->Unit(benchmark::kMillisecond)->Iterations(1);
// Graphic.xml of 5,000, 10,000 and 20,000 swatches: named process colours, and as many tints of
// them; each doubling of the swatches should about double the time.
void BM_Swatches(benchmark::State& state) {
  const auto swatches = static_cast<std::uint32_t>(state.range(0));
  model::document::Document d;
  d.major = 16;
  for (std::uint32_t k = 0; k < swatches / 2; ++k) {
    model::color::Color& c = d.colors.emplace_back();
    c.uid = 0x10000 + k;
    c.name = fmt::format("Colour {}", k);
    c.space_code = 6;
    c.values = {0.1, 0.2, 0.3, static_cast<double>(k % 100) / 100};
    c.flags = {true, true, true};
    d.swatch_refs[c.uid] = fmt::format("Color/Colour {}", k);
    const model::color::Tint tint{.uid = 0x80000 + k, .base = c.uid, .value = 50, .override_code = 0};
    d.tints.push_back({tint, fmt::format("Tint/Colour {} 50%25", k), fmt::format("Colour {} 50%", k)});
  }
  std::size_t size = 0;
  for (auto _ : state) {
    const Writer w(d, "swatches.indd");
    const std::string text = graphic(w, {});
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["swatches"] = static_cast<double>(swatches);
  state.counters["part_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_Swatches)->Name("swatches")->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same entries, made the same way, written by zipfile into memory.
void BM_PythonZipfileStored(benchmark::State& state) {
  const std::string program = fmt::format(R"(
import io, zipfile, time
def part(i):
    s = bytearray(b'a' * {0})
    for k in range(0, len(s), 97): s[k] = ord('a') + (i + k) % 26
    return bytes(s)
parts = [('Stories/Story_u%x.xml' % (i + 1), part(i)) for i in range({1})]
parts.sort()
t = time.perf_counter()
b = io.BytesIO()
with zipfile.ZipFile(b, 'w', zipfile.ZIP_STORED) as z:
    z.writestr(zipfile.ZipInfo('mimetype', (1980, 1, 1, 0, 0, 0)), b'application/vnd.adobe.indesign-idml-package')
    for name, data in parts: z.writestr(zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0)), data)
print(time.perf_counter() - t)
)", k_part_size, k_parts);
  const std::string command = "/usr/bin/python3 -c " + test_tools::shell_quote(program);
  for (auto _ : state) {
    const std::string seconds = test_tools::command_output(command);
    if (seconds.empty()) return state.SkipWithError("zipfile gave no time");
    state.SetIterationTime(std::strtod(seconds.c_str(), nullptr));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_parts * k_part_size));
}
BENCHMARK(BM_PythonZipfileStored)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

/// 200 spreads of one 600 × 800 page, each page's container on layer 30.
const kit::Bytes& two_hundred_pages() {
  static const kit::Bytes bytes = [] {
    const kit::Order o = kit::Order::little;
    kit::Description d;
    for (std::uint32_t i = 0; i < 200; ++i) {
      const std::uint32_t spread = 0x1000 + 4 * i;
      d.spreads.push_back(spread);
      kit::Bytes list(8, 0), page_list(8, 0), layer, matrix, bounds;
      const kit::Bytes spread_children = kit::u32_list({spread + 1}, o), page_children = kit::u32_list({spread + 2}, o);
      list.insert(list.end(), spread_children.begin(), spread_children.end());
      page_list.insert(page_list.end(), page_children.begin(), page_children.end());
      kit::append32(layer, 30, o);
      for (const double v : {1.0, 0.0, 0.0, 1.0, -300.0, -400.0}) kit::append_f64(matrix, v, o);
      for (const double v : {0.0, 0.0, 600.0, 800.0}) kit::append_f64(bounds, v, o);
      d.objects.push_back({spread, 0x900, {{0x503, list}}, {}});
      d.objects.push_back({spread + 1, 0x301, {{0x302, layer}, {0x303, page_list}}, {}});
      d.objects.push_back({spread + 2, 0x50F, {{0x151, matrix}, {0x154, bounds}}, {}});
    }
    return kit::document(d).bytes;
  }();
  return bytes;
}

void BM_InddOpen(benchmark::State& state) {
  for (auto _ : state) {
    auto c = convert(two_hundred_pages(), "Pages.indd");
    if (!c) return state.SkipWithError("the conversion failed");
    auto d = vt::idml::import::import_idml(c->idml);
    if (!d || d->page_count() != 200) return state.SkipWithError("the import failed");
    benchmark::DoNotOptimize(&*d);
  }
}
BENCHMARK(BM_InddOpen)->Name("open_indd")->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IdmlImportAlone(benchmark::State& state) {
  auto c = convert(two_hundred_pages(), "Pages.indd");
  if (!c) return state.SkipWithError("the conversion failed");
  for (auto _ : state) {
    auto d = vt::idml::import::import_idml(c->idml);
    if (!d || d->page_count() != 200) return state.SkipWithError("the import failed");
    benchmark::DoNotOptimize(&*d);
  }
}
BENCHMARK(BM_IdmlImportAlone)->Name("open_idml_alone")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vt::indd::idml
