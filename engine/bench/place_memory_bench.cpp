// What placing costs in memory: "file.place"'s text route (import, the new frame, composition) on
// a one-page document, for one paragraph without line breaks (1 and 8 MB), the same text with a
// line break every 60 bytes, a Word file whose body refers to one footnote over and over, and a
// Word table of 20,000 rows of 30 cells. Counters: the bytes operator new held at the peak above
// where the placing began (`peak_mb`) and that figure per byte of text, reference or cell placed,
// beside the peak resident memory above the start (`rss_mb`). Beside them, the composer alone on
// one paragraph past the importers' paragraph limit, and the Word reader alone on the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/tests/alloc_counts.h"
#include "base/tests/peak_rss.h"
#include "compose/entry.h"
#include "doc/table_grid.h"
#include "engine/cmd/text/place_text.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/place_text/place_text_kit.h"
#include "format/zip_writer.h"
#include "textimport/import.h"

namespace vt::engine::cmd::place_text {
namespace {

/// Words of 2 to 9 letters and single spaces, `bytes` long; a line feed every `line` bytes when
/// given.
std::vector<std::uint8_t> words(std::size_t bytes, std::size_t line = 0) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes);
  std::uint32_t seed = 12345;
  std::size_t since = 0;
  while (out.size() < bytes) {
    seed = seed * 1103515245 + 12345;
    const std::size_t n = 2 + (seed >> 16) % 8;
    for (std::size_t k = 0; k < n && out.size() < bytes; ++k) out.push_back(static_cast<std::uint8_t>('a' + (seed >> (k + 8)) % 26));
    since += n + 1;
    if (out.size() < bytes) out.push_back(line != 0 && since >= line ? '\n' : ' ');
    if (since >= line) since = 0;
  }
  return out;
}

/// A Word package of the three parts the importer needs.
std::vector<std::uint8_t> word_file(const std::string& body, const std::string& footnotes) {
  format::ZipWriter zip(body.size() / 4 + 4096);
  const std::string doc = R"(<w:document xmlns:w="w"><w:body>)" + body + "</w:body></w:document>";
  const std::string styles = R"(<w:styles xmlns:w="w"/>)";
  const auto add = [&](const char* name, const std::string& text) {
    if (!zip.add(name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, true)) std::abort();
  };
  add("word/document.xml", doc);
  add("word/styles.xml", styles);
  if (!footnotes.empty()) add("word/footnotes.xml", footnotes);
  auto bytes = zip.finish();
  if (!bytes) std::abort();
  return {bytes->begin(), bytes->end()};
}

std::vector<std::uint8_t> note_references(std::size_t n) {
  std::string body = "<w:p><w:r><w:t>Text</w:t></w:r>";
  for (std::size_t k = 0; k < n; ++k) body += R"(<w:r><w:footnoteReference w:id="1"/></w:r>)";
  body += "</w:p>";
  return word_file(body, R"(<w:footnotes xmlns:w="w"><w:footnote w:id="1"><w:p><w:r><w:t>The note.</w:t></w:r></w:p></w:footnote></w:footnotes>)");
}

std::vector<std::uint8_t> table(std::size_t rows, std::size_t cols) {
  std::string row = "<w:tr>";
  for (std::size_t c = 0; c < cols; ++c) row += "<w:tc><w:p><w:r><w:t>" + std::to_string(c) + "</w:t></w:r></w:p></w:tc>";
  row += "</w:tr>";
  std::string body = "<w:tbl>";
  for (std::size_t r = 0; r < rows; ++r) body += row;
  body += "</w:tbl><w:p/>";
  return word_file(body, "");
}

void place(benchmark::State& state, const std::vector<std::uint8_t>& bytes, const char* name, double units) {
  double peak = 0;
  double rss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<Session>(command_registry(), program_seams());
    session->add_document(DocState(kit::pages(1)));
    const long base = test_tools::reset_peak_rss();
    const test_tools::AllocPeak held;
    state.ResumeTiming();
    const CmdResult r = place_text(*session, *base::json::parse("{}"), name, bytes, std::nullopt, std::nullopt);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().text().c_str());
    peak = static_cast<double>(held.peak());
    rss = test_tools::peak_rss_mb_above(base);
    session.reset();
    state.ResumeTiming();
  }
  state.counters["peak_mb"] = peak / 1e6;
  state.counters["rss_mb"] = rss;
  state.counters["bytes_per_unit"] = peak / units;
}

void BM_OneParagraph(benchmark::State& state) {
  const auto bytes = words(static_cast<std::size_t>(state.range(0)) << 20);
  place(state, bytes, "one.txt", static_cast<double>(bytes.size()));
}
BENCHMARK(BM_OneParagraph)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The composer alone on one paragraph of that many MiB in a frame of the page's margin area,
/// beyond the importers' paragraph limit: the bytes held at the peak per byte of text.
void BM_ComposeOneParagraph(benchmark::State& state) {
  const auto bytes = words(static_cast<std::size_t>(state.range(0)) << 20);
  doc::Document d = kit::pages(1);
  const auto [frame, story] = kit::frame_in(d, 0, d.page(0)->margin_rect(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  (void)frame;
  double peak = 0;
  for (auto _ : state) {
    const test_tools::AllocPeak held;
    auto c = compose::compose_story(d, story, compose::cache::ComposeOptions{});
    benchmark::DoNotOptimize(c);
    peak = static_cast<double>(held.peak());
  }
  state.counters["peak_mb"] = peak / 1e6;
  state.counters["bytes_per_unit"] = peak / static_cast<double>(bytes.size());
}
BENCHMARK(BM_ComposeOneParagraph)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LinesOf60(benchmark::State& state) {
  const auto bytes = words(static_cast<std::size_t>(state.range(0)) << 20, 60);
  place(state, bytes, "lines.txt", static_cast<double>(bytes.size()));
}
BENCHMARK(BM_LinesOf60)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NoteReferences(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  place(state, note_references(n), "notes.docx", static_cast<double>(n));
}
BENCHMARK(BM_NoteReferences)->Arg(6250)->Arg(12500)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Table(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  // Per cell placed: the reader keeps the rows a table of 30 columns may have.
  place(state, table(rows, 30), "table.docx", static_cast<double>(std::min(rows, doc::row_limit(30)) * 30));
}
BENCHMARK(BM_Table)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The Word reader alone on the table: the bytes held at the peak of reading, and per cell of the
/// table it answers (the table is cut to 250,000 cells, 8,333 rows of 30).
void BM_TableImport(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const auto bytes = table(rows, 30);
  double peak = 0;
  double cells = 1;
  for (auto _ : state) {
    const test_tools::AllocPeak held;
    auto got = textimport::import("table.docx", bytes);
    peak = static_cast<double>(held.peak());
    if (!got || got->story.tables.empty()) {
      state.SkipWithError("the table was not read");
      break;
    }
    const auto& t = *got->story.tables.begin()->second;
    cells = static_cast<double>(t.nrows() * t.ncols());
  }
  state.counters["peak_mb"] = peak / 1e6;
  state.counters["bytes_per_cell"] = peak / cells;
}
BENCHMARK(BM_TableImport)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vt::engine::cmd::place_text
