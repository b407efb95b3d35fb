// Tables over kit documents. `read_model` of 500 stories holding 250,000, 500,000 and 1,000,000
// characters beside 25, 50 and 100 tables of 100 × 20 cells, each cell owning four characters of
// its table's story: text and cells double together, so the time should about double. The table
// stories alone (`BM_TableCells`, 1,000 and 4,000 cells per table) check that handing the cells
// their text stays linear in the cells: 4n should take about four times n, not sixteen. And the
// hyperlink-source checks (`BM_SourceChecks`) of n and 4n sources (8,000 and 32,000) over a story
// of as many character runs, each source inside one run: about four times, not sixteen.
#include <benchmark/benchmark.h>

#include <map>

#include "indd/convert.h"
#include "indd/reader.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/table.h"

namespace vt::indd {
namespace {

constexpr kit::Order k_o = kit::Order::little;
const kit::StoryWriter k_w{k_o};
const kit::TableWriter k_t{k_o};

void strand(kit::Description& d, std::uint32_t uid, std::uint32_t kind, std::uint32_t total, const std::vector<kit::Bytes>& records) {
  d.objects.push_back({uid, 0x2B0, {{0x261, k_w.blocks({{total, uid + 1}})}}, {}});
  d.objects.push_back({uid + 1, 0x2B1, {{0x262, k_w.block(kind, records)}}, {}});
}

std::vector<kit::Bytes> text_records(std::uint32_t chars, char16_t ch) {
  std::vector<kit::Bytes> out;
  for (std::uint32_t at = 0; at < chars; at += 1000) {
    const std::u16string units(std::min(1000u, chars - at), ch);
    out.push_back(k_w.text(units, static_cast<std::uint32_t>(units.size())));
  }
  return out;
}

// A story of plain text: paragraph runs of 50, character runs of 20, owner ranges of 100.
void text_story(kit::Description& d, std::uint32_t uid, std::uint32_t chars) {
  d.stories.push_back(uid);
  d.objects.push_back({uid, kit::k_story_class, {{0x223, k_w.strands(uid + 1, {uid + 3, uid + 5, uid + 7})}}, {}});
  std::vector<kit::Bytes> paras, runs, owners;
  for (std::uint32_t at = 0; at < chars; at += 50) paras.push_back(k_w.format(std::min(50u, chars - at), 7, {}));
  for (std::uint32_t at = 0; at < chars; at += 20) runs.push_back(k_w.format(std::min(20u, chars - at), 9, {}));
  for (std::uint32_t at = 0; at < chars; at += 100) owners.push_back(k_w.owner(std::min(100u, chars - at), uid));
  strand(d, uid + 1, 0x202, chars, text_records(chars, u'x'));
  strand(d, uid + 3, 0x204, chars, paras);
  strand(d, uid + 5, 0x203, chars, runs);
  strand(d, uid + 7, 0x2A4, chars, owners);
}

// A story whose one marker anchors a table of `rows` × `columns`, every cell owning four
// characters; the story and its objects take the uids from `uid` to `uid` + 20.
void table_story(kit::Description& d, std::uint32_t uid, std::uint32_t rows, std::uint32_t columns) {
  const std::uint32_t cells = rows * columns, chars = 1 + 4 * cells, table = uid + 11;
  d.stories.push_back(uid);
  d.objects.push_back({uid, kit::k_story_class, {{0x223, k_w.strands(uid + 1, {uid + 3, uid + 5, uid + 7})}}, {}});
  std::vector<kit::Bytes> owners{k_w.owner(1, uid)};
  for (std::uint32_t c = 0; c < cells; ++c) owners.push_back(k_w.owner(4, table, 1'000'000 + c));
  strand(d, uid + 1, 0x202, chars, text_records(chars, u'c'));
  strand(d, uid + 3, 0x204, chars, {k_w.format(chars, 7, {})});
  strand(d, uid + 5, 0x209, chars, {k_w.markers(1, {{0xB651, uid + 10}}), k_w.markers(chars - 1, {})});
  strand(d, uid + 7, 0x2A4, chars, owners);
  std::vector<std::vector<std::uint32_t>> values(rows);
  std::vector<std::vector<kit::TableWriter::Slot>> slots(rows);
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint32_t c = 0; c < columns; ++c) {
      values[r].push_back(1'000'000 + r * columns + c);
      slots[r].push_back({.kind = kit::TableWriter::Slot::Kind::text, .width = 40.0, .graphic_item = 0});
    }
  const kit::Bytes grid = k_t.grid({{.repeat = columns, .attrs = {}, .priority = 0, .style = 0}}, values, slots);
  kit::Bytes width;
  kit::append_f64(width, 40, k_o);
  d.objects.push_back({uid + 10, 0xB651, {{0xB67D, k_w.u32s({table})}}, {}});
  d.objects.push_back({table, 0xB608,
                       {{0xB608, k_t.header(rows, columns, 1, 1)},
                        {0xB617, k_t.groups({{columns, {{.code = 0xB60D, .parts = {{.id = 1, .data = width}}}}}})},
                        {0xB6FB, k_t.strands({{uid + 12, 0xB606}})}},
                       {}});
  d.objects.push_back({uid + 12, 0xB606, {{0x261, k_w.blocks({{0, uid + 13}})}}, {}});
  d.objects.push_back({uid + 13, 0x2B1, {{0x262, k_t.block({grid})}}, {}});
}

const kit::Bytes& whole_file(std::uint32_t tables) {
  static std::map<std::uint32_t, kit::Bytes> files;
  kit::Bytes& bytes = files[tables];
  if (!bytes.empty()) return bytes;
  kit::Description d;
  const std::uint32_t chars = tables * 10'000;  // 1,000,000 beside 100 tables
  for (std::uint32_t s = 0; s < 500; ++s) text_story(d, 100 + 10 * s, chars / 500);
  for (std::uint32_t t = 0; t < tables; ++t) table_story(d, 100'000 + 100 * t, 100, 20);
  bytes = kit::document(d).bytes;
  return bytes;
}

void BM_StoriesAndTables(benchmark::State& state) {
  const auto tables = static_cast<std::uint32_t>(state.range(0));
  const kit::Bytes& bytes = whole_file(tables);
  std::size_t cells = 0;
  for (auto _ : state) {
    auto d = read_model(bytes);
    if (!d) return state.SkipWithError(d.error().text().c_str());
    std::size_t found = 0;
    for (const auto& s : d->stories)
      for (const auto& [at, t] : s.tables) {
        ++found;
        for (const auto& c : t.cells) cells += c.runs.size();
      }
    if (found != tables) return state.SkipWithError("tables left out");
  }
  benchmark::DoNotOptimize(cells);
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
  state.counters["cells_with_text"] = static_cast<double>(cells) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StoriesAndTables)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

struct Doc {
  kit::Bytes bytes;
  std::optional<container::Container> container;
  std::optional<database::Database> db;
};

// One table story of n cells (rows of 20), read alone: the cells' owner lookup at n and 4n.
Doc& cells_file(std::uint32_t cells) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& doc = docs[cells];
  if (doc.db) return doc;
  kit::Description d;
  table_story(d, 10, cells / 20, 20);
  doc.bytes = kit::document(d).bytes;
  doc.container = *container::Container::parse(doc.bytes);
  doc.db.emplace(*doc.container->database());
  return doc;
}

void BM_TableCells(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Doc& doc = cells_file(n);
  std::size_t owned = 0;
  for (auto _ : state) {
    model::reader::Reader r(*doc.db);
    auto s = r.story(10);
    if (!s) return state.SkipWithError(s.error().text().c_str());
    if (s->tables.size() != 1 || s->tables.begin()->second.cells.size() != n) return state.SkipWithError("cells left out");
    for (const auto& c : s->tables.begin()->second.cells) owned += c.runs.size();
  }
  if (owned != n * static_cast<std::size_t>(state.iterations())) return state.SkipWithError("cells without their text");
  benchmark::DoNotOptimize(owned);
}
BENCHMARK(BM_TableCells)->Arg(1'000)->Arg(4'000)->Unit(benchmark::kMillisecond);

// Story 10 of 2n characters in character runs of 2 under one paragraph run, and the one source
// object 90 every range names.
Doc& sourced_file(std::uint32_t n) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& doc = docs[n];
  if (doc.db) return doc;
  kit::Description d;
  d.objects.push_back({10, kit::k_story_class, {{0x223, k_w.strands(20, {30, 40, 50})}}, {}});
  std::vector<kit::Bytes> runs;
  for (std::uint32_t k = 0; k < n; ++k) runs.push_back(k_w.format(2, k % 2 ? 9 : 8, {}));
  strand(d, 20, 0x202, 2 * n, text_records(2 * n, u's'));
  strand(d, 30, 0x204, 2 * n, {k_w.format(2 * n, 7, {})});
  strand(d, 40, 0x203, 2 * n, runs);
  strand(d, 50, 0x2A4, 2 * n, {k_w.owner(2 * n, 10)});
  d.objects.push_back({90, 0x13502, {}, {}});
  doc.bytes = kit::document(d).bytes;
  doc.container = *container::Container::parse(doc.bytes);
  doc.db.emplace(*doc.container->database());
  return doc;
}

void BM_SourceChecks(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Doc& doc = sourced_file(n);
  model::reader::Reader r(*doc.db);
  auto s = r.story(10);
  if (!s) return state.SkipWithError(s.error().text().c_str());
  if (s->runs.size() != n) return state.SkipWithError("runs not cut");
  std::vector<model::hyperlink::SourceRange> sources;
  for (std::uint32_t k = 0; k < n; ++k) sources.push_back({.start = 2 * k, .length = 2, .source = 90, .flag = false});
  for (auto _ : state) {
    s->source_ranges.clear();
    if (!model::story::check_sources(r, *s, sources)) return state.SkipWithError("check failed");
    if (s->source_ranges.size() != n) return state.SkipWithError("sources left out");
  }
}
BENCHMARK(BM_SourceChecks)->Arg(8'000)->Arg(32'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::indd
