// The IDML export of the kit's long package of 50, 100 and 200 spreads of two pages (five frames a
// spread, 20 paragraphs a story) with its cell and table styles and a table of 50 × 10 ending every
// fifth story (50, 100 and 200 tables; the 200-page document is the middle row), as imported: the
// time per export, and the peak resident growth of one export against the read package's XML bytes
// (counter "rss_per_xml") and the written one's ("rss_per_written_xml"), measured in a child
// process whose free heap was returned and whose peak was reset first. Beside it, the import of
// the 200-page package as the kit writes it and as the export writes it, and Scribus opening each
// headless, less Scribus starting and ending without a file, in the same run.

#include <benchmark/benchmark.h>

#include <map>

#include "idml/bench/peak.h"
#include "idml/bench/scribus_run.h"
#include "idml/export/entry.h"
#include "idml/import/entry.h"
#include "idml/package/package.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml::exporter {
namespace {

std::uint64_t xml_bytes(const kit::Bytes& bytes) {
  std::uint64_t sum = 0;
  if (auto package = Package::open(bytes))
    for (std::uint64_t i = 0; i < package->archive().entry_count(); ++i)
      if (auto part = package->part(*package->archive().entry_name(i)); part && *part) sum += (*part)->size();
  return sum;
}

struct Imported {
  kit::Bytes package;
  doc::Document document;
  std::uint64_t xml = 0;
};

const Imported& imported(std::size_t spreads) {
  static std::map<std::size_t, Imported> made;
  auto at = made.find(spreads);
  if (at != made.end()) return at->second;
  Imported out;
  out.package = kit::large_package_with_tables(spreads, 5, 20, 5);
  if (auto read = import::import_idml_report_with_previews(out.package, {}, {})) out.document = std::move(read->document);
  out.xml = xml_bytes(out.package);
  return made.emplace(spreads, std::move(out)).first->second;
}

void BM_ExportImportedWithTables(benchmark::State& state) {
  const Imported& in = imported(static_cast<std::size_t>(state.range(0)));
  if (in.document.page_count() == 0) state.SkipWithError("the package did not import");
  kit::Bytes written;
  for (auto _ : state) {
    auto bytes = export_idml_with(in.document, {});
    if (!bytes) state.SkipWithError(bytes.error().c_str());
    written = bytes ? std::move(*bytes) : kit::Bytes{};
    benchmark::DoNotOptimize(written);
  }
  const std::uint64_t written_xml = xml_bytes(written);
  const std::uint64_t grown = bench::peak_growth_kib([&] {
    auto bytes = export_idml_with(in.document, {});
    benchmark::DoNotOptimize(bytes);
  });
  state.counters["pages"] = static_cast<double>(in.document.page_count());
  state.counters["xml_MB"] = static_cast<double>(in.xml) / 1e6;
  state.counters["package_KB"] = static_cast<double>(written.size()) / 1e3;
  state.counters["written_xml_MB"] = static_cast<double>(written_xml) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(grown) * 1024.0 / 1e6;
  state.counters["rss_per_xml"] = static_cast<double>(grown) * 1024.0 / static_cast<double>(in.xml);
  state.counters["rss_per_written_xml"] = static_cast<double>(grown) * 1024.0 / static_cast<double>(written_xml);
}
BENCHMARK(BM_ExportImportedWithTables)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

void import_package(benchmark::State& state, const kit::Bytes& bytes) {
  for (auto _ : state) {
    auto read = import::import_idml_report_with_previews(bytes, {}, {});
    if (!read) state.SkipWithError("the package did not import");
    benchmark::DoNotOptimize(read);
  }
  state.counters["xml_MB"] = static_cast<double>(xml_bytes(bytes)) / 1e6;
}

void BM_ImportKitPackage(benchmark::State& state) { import_package(state, imported(100).package); }
BENCHMARK(BM_ImportKitPackage)->Unit(benchmark::kMillisecond)->Iterations(3);

const kit::Bytes& exported_200_pages() {
  static const kit::Bytes written = [] {
    auto bytes = export_idml_with(imported(100).document, {});
    return bytes ? std::move(*bytes) : kit::Bytes{};
  }();
  return written;
}

void BM_ImportExportedPackage(benchmark::State& state) { import_package(state, exported_200_pages()); }
BENCHMARK(BM_ImportExportedPackage)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string scribus_home() { return bench::package_file(imported(100).package, "-export-kit") + ".scribus"; }

void BM_ScribusOpensKitPackage(benchmark::State& state) {
  bench::run_scribus(state, bench::package_file(imported(100).package, "-export-kit"), scribus_home());
}
BENCHMARK(BM_ScribusOpensKitPackage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ScribusOpensExportedPackage(benchmark::State& state) {
  bench::run_scribus(state, bench::package_file(exported_200_pages(), "-exported"), scribus_home());
}
BENCHMARK(BM_ScribusOpensExportedPackage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ScribusStartsEmpty(benchmark::State& state) { bench::run_scribus(state, "", scribus_home()); }
BENCHMARK(BM_ScribusStartsEmpty)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace vt::idml::exporter
