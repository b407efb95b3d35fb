// A generated workbook of N cells in rows of 20, a quarter of them distinct shared strings and the
// rest numbers, at sizes a doubling apart up to 400,000 cells (100,000 shared strings): placed as a
// table and read as data-merge rows, beside `xlsx2csv` converting the largest file in the same run.
// The process's peak resident size is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fmt/format.h>

#include "format/zip_writer.h"
#include "textimport/xlsx/import.h"
#include "textimport/xlsx/records.h"

namespace {

namespace fs = std::filesystem;
// A multiple of four, so every full row has its strings in the same five columns: 0, 4, 8, 12 and
// 16.
constexpr std::size_t k_cols = 20;

// A view without a copy: the string must outlive the span and stay unchanged meanwhile.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Builds the package once per size and keeps it, as the library may call a benchmark function
// several times while settling its iteration count. Map nodes do not move, so a returned reference
// stays valid when other sizes are added. An empty result means that writing the package failed.
const std::string& workbook(std::size_t cells) {
  static std::map<std::size_t, std::string> made;
  auto& out = made[cells];
  if (!out.empty()) return out;
  std::string sheet = "<worksheet><sheetData>", sst = "<sst>";
  // With 100,000 cells this gives 25,000 strings; the last string cell, 99,996, then refers to
  // index 24,999.
  const std::size_t strings = cells / 4;
  for (std::size_t i = 0; i < strings; ++i) sst += fmt::format("<si><t>name {} of the list</t></si>", i);
  sst += "</sst>";
  for (std::size_t i = 0; i < cells; ++i) {
    // Row numbers start at 1: cell 40 opens row 3.
    if (i % k_cols == 0) sheet += fmt::format("<row r=\"{}\">", i / k_cols + 1);
    // The type "s" makes the value an index into the shared strings, so cell 8 holds 2 and reads
    // as "name 2 of the list".
    if (i % 4 == 0)
      sheet += fmt::format("<c t=\"s\"><v>{}</v></c>", i / 4);
    else
      sheet += fmt::format("<c><v>{}</v></c>", static_cast<double>(i) * 0.37);
    if (i % k_cols == k_cols - 1) sheet += "</row>";
  }
  // Closes a last row that was left partly filled; the loop closes only full ones.
  if (cells % k_cols != 0) sheet += "</row>";
  sheet += "</sheetData></worksheet>";
  const std::string wb = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
  // The sheet's r:id in the workbook is looked up here, so the two ids must match; targets are
  // relative to the xl folder.
  const std::string rels =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" )"
      R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
      R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
  // xlsx2csv finds the workbook through the content types.
  const std::string types =
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
      R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
      R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
      R"(</Types>)";
  const std::string root_rels =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
      R"(</Relationships>)";
  vt::format::ZipWriter z(sheet.size() + sst.size());
  // The first part that fails ends the chain and leaves the cached entry empty.
  if (!z.add("[Content_Types].xml", bytes_of(types), true) || !z.add("_rels/.rels", bytes_of(root_rels), true) ||
      !z.add("xl/workbook.xml", bytes_of(wb), true) || !z.add("xl/_rels/workbook.xml.rels", bytes_of(rels), true) ||
      !z.add("xl/worksheets/sheet1.xml", bytes_of(sheet), true) || !z.add("xl/sharedStrings.xml", bytes_of(sst), true))
    return out;
  auto done = z.finish();
  if (done) out.assign(done->begin(), done->end());
  return out;
}

// Linux gives ru_maxrss in KiB, so 204,800 becomes 200 MiB. It is the high-water mark of the whole
// process so far: building the workbook and earlier benchmarks count too, and it never falls
// between sizes.
void peak_rss(benchmark::State& state) {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  state.counters["peak_rss_mib"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The workbook is made before the loop, so only the import is timed.
void BM_XlsxImport(benchmark::State& state) {
  const std::string& bytes = workbook(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto im = vt::textimport::xlsx::import(bytes_of(bytes));
    if (!im) {
      state.SkipWithError(im.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(im);
  }
  peak_rss(state);
  // Items are cells: three iterations at 100,000 count as 300,000.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_XlsxImport)->Arg(100'000)->Arg(200'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

// Counts cells, not rows, as items, so its rate compares directly with the import's.
void BM_XlsxRecords(benchmark::State& state) {
  const std::string& bytes = workbook(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto rows = vt::textimport::xlsx::xlsx_records(bytes_of(bytes), std::nullopt);
    if (!rows) {
      state.SkipWithError(rows.error().reason.c_str());
      return;
    }
    benchmark::DoNotOptimize(rows);
  }
  peak_rss(state);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_XlsxRecords)->Arg(100'000)->Arg(200'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

// The converter is a separate process, so its time includes the shell and program start, and the
// memory counter, which covers this process alone, is left out.
void BM_Xlsx2csv(benchmark::State& state) {
  if (std::system("command -v xlsx2csv > /dev/null") != 0) {
    state.SkipWithError("xlsx2csv is not installed");
    return;
  }
  const fs::path file = fs::temp_directory_path() / "vt-xlsx-bench.xlsx";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command reads it.
  std::ofstream(file, std::ios::binary) << workbook(static_cast<std::size_t>(state.range(0)));
  const std::string line = "xlsx2csv '" + file.string() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(line.c_str()) != 0) state.SkipWithError("xlsx2csv failed");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Wall time is needed because the work happens in a child process, whose processor time the
// benchmark's own CPU clock does not see.
BENCHMARK(BM_Xlsx2csv)->Arg(400'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
