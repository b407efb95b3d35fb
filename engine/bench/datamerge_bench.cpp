// "data.merge" of 1,000 and 10,000 records into a one-page template of 20 items and 5 placeholders
// (text, image, QR, hyperlink and a typed marker), beside building the same pages directly in the
// same run: the pages inserted at once, the same items copied onto them with the record's text set,
// and every story composed once. Time and peak resident memory per run. Goal: linear (at most 2.1×
// per doubling of records) and within 2× of the direct build. Then the merged document's PDF export
// and "document.inspect", once each at 4,000 to 32,000 records, each also at most 2.2× per doubling.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/json.h"
#include "base/tests/peak_rss.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "doc/pagination.h"
#include "doc/tests/page_kit.h"
#include "doc/threading.h"
#include "engine/cmd/datamerge/fill.h"
#include "engine/cmd/datamerge/merge.h"
#include "engine/families.h"
#include "engine/session.h"
#include "images/png_write.h"

namespace vt::engine {
namespace {

namespace json = base::json;
namespace fs = std::filesystem;

const fs::path& image_file() {
  static const fs::path path = [] {
    const fs::path at = fs::temp_directory_path() / fmt::format("vt-merge-bench-{}.png", ::getpid());
    const images::RgbaImage image{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 200)};
    const auto bytes = images::codec::encode_png(image, images::codec::PngEffort::fast);
    std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                               static_cast<std::streamsize>(bytes->size()));
    return at;
  }();
  return path;
}

std::string csv_of(std::size_t records) {
  std::string csv = "name,@photo,#code,link\n";
  for (std::size_t i = 0; i < records; ++i)
    csv += fmt::format("Person {0},{1},CODE-{0},https://example.org/{0}\n", i, image_file().string());
  return csv;
}

/// The template: a text frame "Dear <<name>>, code <<code>>." (a text placeholder, a typed marker
/// and a hyperlink placeholder on the code), an image frame, a QR frame and 17 boxes.
struct Template {
  Session session{command_registry(), program_seams()};
  std::string csv;
  explicit Template(std::size_t records) : csv(csv_of(records)) {
    doc::Document d = doc::make_document(doc::NewDocument{});
    const doc::ItemId text = doc::page_kit::put(d, 0, 10.0, 300.0);
    const doc::StoryId story = *doc::give_empty_story(d, text);
    d.story_mut(story)->insert(0, "Dear , code <<code>>.");
    const doc::ItemId photo = doc::page_kit::put(d, 0, 310.0, 350.0);
    const doc::ItemId qr = doc::page_kit::put(d, 0, 360.0, 400.0);
    for (int i = 0; i < 17; ++i) (void)doc::page_kit::put(d, 0, 20.0 * i, 20.0 * i + 10.0);
    session.add_document(DocState(std::move(d)));
    run("data.source.select", json::Value{{"base64", base::base64::encode(csv)}, {"name", "people.csv"}});
    run("data.placeholder.add", json::Value{{"field", "name"}, {"story", story.value}, {"at", 5}});
    run("data.placeholder.add", json::Value{{"field", "photo"}, {"item", photo.value}});
    run("data.placeholder.add", json::Value{{"field", "code"}, {"item", qr.value}});
    run("data.placeholder.add",
        json::Value{{"field", "link"}, {"role", "hyperlink"}, {"story", story.value}, {"at", 19}, {"end", 27}});
  }
  void run(std::string_view id, const json::Value& params) {
    if (!session.execute(id, params)) throw std::runtime_error(std::string(id));
  }
};

void BM_Merge(benchmark::State& state) {
  const auto records = static_cast<std::size_t>(state.range(0));
  Template t(records);
  const std::size_t template_index = *t.session.active_index();
  double peak = 0;
  for (auto _ : state) {
    const long base = test_tools::reset_peak_rss();
    auto r = t.session.execute("data.merge", json::Value::object());
    if (!r) state.SkipWithError("data.merge failed");
    peak = std::max(peak, test_tools::peak_rss_mb_above(base));
    state.PauseTiming();
    t.session.close_document(*t.session.active_index());
    t.session.set_active(template_index);
    state.ResumeTiming();
  }
  state.counters["records"] = double(records);
  state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_Merge)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The command after the merge alone, for a profile that collects it (callgrind's --toggle-collect).
[[gnu::noinline]] CmdResult timed_after_merge(Session& session, std::string_view id, const json::Value& params) {
  return session.execute(id, params);
}

/// What follows a merge: the merged document exported as PDF, or inspected, once each.
void after_merge(benchmark::State& state, std::string_view id, const json::Value& params) {
  const auto records = static_cast<std::size_t>(state.range(0));
  Template t(records);
  if (!t.session.execute("data.merge", json::Value::object())) state.SkipWithError("data.merge failed");
  for (auto _ : state)
    if (!timed_after_merge(t.session, id, params)) state.SkipWithError(std::string(id).c_str());
  state.counters["records"] = double(records);
}
void BM_MergedExport(benchmark::State& state) {
  const fs::path pdf = fs::temp_directory_path() / fmt::format("vt-merge-bench-{}.pdf", ::getpid());
  after_merge(state, "file.exportPdf", json::Value{{"path", pdf.string()}});
  fs::remove(pdf);
}
void BM_MergedInspect(benchmark::State& state) { after_merge(state, "document.inspect", json::Value::object()); }
BENCHMARK(BM_MergedExport)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MergedInspect)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The same pages built without the merge: every page inserted at once, the template's items
/// copied onto each, the record's text set in place and every story composed once.
void BM_DirectBuild(benchmark::State& state) {
  const auto records = static_cast<std::size_t>(state.range(0));
  Template t(records);
  const doc::Document& tmpl = *t.session.active()->doc;
  double peak = 0;
  for (auto _ : state) {
    const long base = test_tools::reset_peak_rss();
    doc::Document out = tmpl;
    (void)doc::insert_pages(out, std::size_t{0}, records - 1, tmpl.page(0)->parent);
    std::vector<doc::PageLoc> locs;
    for (std::size_t s = 0; s < out.spreads->size(); ++s)
      for (std::size_t p = 0; p < (*out.spreads)[s]->pages.size(); ++p) locs.push_back({s, p});
    for (std::size_t r = 1; r < records && r < locs.size(); ++r) {
      cmd::datamerge::fill::Maps maps;
      const double dx = (*out.spreads)[locs[r].spread]->pages[locs[r].page].x - tmpl.page(0)->x;
      for (const auto& item : (*tmpl.spreads)[0]->items)
        (void)cmd::datamerge::fill::copy_item(out, tmpl, *item, doc::SpreadRef::doc_spread(locs[r].spread), maps, dx, 0);
      for (const auto& [from, to] : maps.stories)
        if (doc::Story* story = out.story_mut(to)) story->replace(0, story->len(), fmt::format("Dear Person {}", r));
    }
    benchmark::DoNotOptimize(cmd::datamerge::overset_count(t.session.seams(), *t.session.cache, out));
    peak = std::max(peak, test_tools::peak_rss_mb_above(base));
  }
  state.counters["records"] = double(records);
  state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_DirectBuild)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vt::engine
