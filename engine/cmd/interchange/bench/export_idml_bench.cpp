// "file.exportIdml" of 100 placements of one 50 MB layered PDF under 10 distinct layer choices,
// beside ten `pdf_hide_layers` calls alone. The IDML writer has not landed: a writer that hands
// back an empty package stands in for it, so the command's time is its preparation (the variant
// assets) and the copy it hands over. Counter: the variant assets the writer was given.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/item.h"
#include "doc/new_document.h"
#include "engine/cmd/interchange/interchange.h"
#include "engine/families.h"
#include "engine/session.h"
#include "geom/shapes.h"
#include "pdf/bench/scan_files.h"
#include "render/pdf_layers.h"

namespace vt::engine {
namespace {

constexpr std::size_t k_pdf_bytes = std::size_t{50} << 20;
constexpr std::size_t k_placements = 100;

/// Two layers over the left and right halves, the content stream padded to 50 MB with a comment.
doc::Bytes big_layered_pdf() {
  const std::string content = "/OC /PR BDC 1 0 0 rg 0 20 100 80 re f EMC /OC /PB BDC 0 0 1 rg 100 20 100 80 re f EMC\n%" +
                              std::string(k_pdf_bytes, 'x');
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /Order [5 0 R 6 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
      "/Resources << /Properties << /PR 5 0 R /PB 6 0 R >> >> >>",
      fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
      "<< /Type /OCG /Name (Red) >>",
      "<< /Type /OCG /Name (Blue) >>"};
  const std::string out = pdf::bench::serialised(objects, "%PDF-1.7");
  return {out.begin(), out.end()};
}

const std::vector<std::vector<std::string>>& choices() {
  static const std::vector<std::vector<std::string>> c = {{"Red"}, {"Blue"}, {"Red", "Blue"}, {"Blue", "Red"}, {},
                                                          {"A"},   {"B"},    {"C"},           {"D"},           {"E"}};
  return c;
}

const doc::Bytes& pdf_bytes() {
  static const doc::Bytes bytes = big_layered_pdf();
  return bytes;
}

doc::Document placements() {
  doc::Document d = doc::make_document(doc::NewDocument{});
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = "big.pdf";
  a.mime = "application/pdf";
  a.bytes = base::Shared<doc::Bytes>(pdf_bytes());
  const doc::AssetId asset = d.add_asset(std::move(a));
  for (std::size_t i = 0; i < k_placements; ++i) {
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({0, 0, 200, 100}));
    doc::Graphic g;
    g.asset = asset;
    g.size = {200, 100};
    item.content.kind = std::move(g);
    item.extras.make_mut().pdf_hidden_layers = choices()[i % choices().size()];
    item.extras.make_mut().pdf_layer_override = true;
    (void)d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item));
  }
  return d;
}

void BM_ExportIdmlPreparation(benchmark::State& state) {
  Seams seams = program_seams();
  std::size_t written_assets = 0;
  seams.export_idml_with = [&](const doc::Document& d, const IdmlExportOptions&) -> std::expected<doc::Bytes, std::string> {
    written_assets = d.assets->size();
    return doc::Bytes{};
  };
  Session session(command_registry(), std::move(seams));
  session.add_document(DocState(placements()));
  for (auto _ : state) {
    auto r = session.execute(cmd::interchange::k_export, base::json::Value::object());
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.counters["variants"] = static_cast<double>(written_assets - 1);
}
BENCHMARK(BM_ExportIdmlPreparation)->Unit(benchmark::kMillisecond);

void BM_TenHideLayersCalls(benchmark::State& state) {
  const doc::Bytes& bytes = pdf_bytes();
  for (auto _ : state) {
    for (const auto& hidden : choices()) {
      auto out = render::pdf_hide_layers(bytes, hidden);
      if (!out) state.SkipWithError("pdf_hide_layers failed");
      benchmark::DoNotOptimize(out);
    }
  }
}
BENCHMARK(BM_TenHideLayersCalls)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
