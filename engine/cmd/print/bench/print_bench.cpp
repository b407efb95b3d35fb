// "file.print" as a dry run beside "file.exportPdf" of the composer benchmarks' threaded book
// (compose/bench/book.h, 300 pages, 1 MB of text) with the same parameters. Printing makes the same PDF and adds
// only the spooler hand-off, which a dry run prepares without submitting: the two are timed in
// turn in every iteration, so a change of the machine's load meets both, and "print_over_export"
// is the ratio of their totals.

#include <benchmark/benchmark.h>

#include <chrono>

#include "base/json.h"
#include "compose/bench/book.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

using base::json::Value;

/// The book with the swatches of a new document: its text is black, and a document without
/// "[Black]" would export pages without their text.
doc::Document printable_book(Session& session) {
  doc::Document d = compose::bench::book();
  if (session.execute("file.new", Value{{"pages", 1}})) {
    d.swatches = session.active()->doc->swatches;
    session.close_document(*session.active_index());
  }
  return d;
}

struct Book {
  Session session{command_registry(), program_seams()};
  Book() {
    session.add_document(DocState(printable_book(session)));
    // The text composed once, as in a session that has shown the pages.
    (void)session.execute("file.exportPdf", Value{{"created", 0}, {"pages", "1"}});
  }
};

/// Milliseconds the command took; a failure stops the benchmark.
double timed(benchmark::State& state, Session& session, std::string_view id, const Value& params, Value& result) {
  const auto start = std::chrono::steady_clock::now();
  const auto r = session.execute(id, params);
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!r) {
    state.SkipWithError(r.error().text().c_str());
    return 0;
  }
  result = *r;
  return took;
}

void BM_PrintDryRunBesideExportPdf(benchmark::State& state) {
  static Book book;
  const Value pdf{{"created", 0}};
  Value print = pdf;
  print["dryRun"] = true;
  double export_ms = 0, print_ms = 0;
  Value exported, printed;
  for (auto _ : state) {
    export_ms += timed(state, book.session, "file.exportPdf", pdf, exported);
    print_ms += timed(state, book.session, "file.print", print, printed);
  }
  const double n = double(state.iterations());
  state.counters["export_ms"] = export_ms / n;
  state.counters["print_ms"] = print_ms / n;
  state.counters["print_over_export"] = export_ms > 0 ? print_ms / export_ms : 0;
  state.counters["pages"] = exported.value("pages", 0.0);
  state.counters["pdf_bytes"] = exported.value("bytes", 0.0);
  state.counters["print_bytes"] = printed.value("bytes", 0.0);
}
BENCHMARK(BM_PrintDryRunBesideExportPdf)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace vt::engine
