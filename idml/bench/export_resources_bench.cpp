// The graphic, fonts and preferences parts and the designmap of the IDML export by the number of
// swatches (a third each colours, tints and three-stop gradients, in groups of 100, with a stroke
// style per ten swatches, a text variable per 25, and a composite font of four entries (each its
// own family) and a mojikumi table of eight rows per 50: 5,000 swatches, 50 groups, 500 styles,
// 200 variables, 100 composite fonts and 100 mojikumi tables;
// the cost per doubling is the ratio of neighbouring rows; 0 is the default swatches alone, to set
// beside BM_Export's 200 pages), and the whole export of the 5,000-swatch document.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "color/swatch.h"
#include "doc/new_document.h"
#include "idml/bench/export_run.h"
#include "idml/export/designmap.h"
#include "idml/export/fonts.h"
#include "idml/export/graphic.h"
#include "idml/export/preferences.h"

namespace vt::idml::exporter {
namespace {

doc::Document document_of(std::size_t swatches) {
  doc::NewDocument setup;
  setup.pages = 20;
  doc::Document d = doc::make_document(setup);
  auto& list = d.swatches.make_mut();
  for (std::size_t i = 0; i < swatches; ++i) {
    const float f = static_cast<float>(i % 997) / 997.0f;
    const std::string name = fmt::format("Swatch {}", i);
    if (i % 3 == 0) {
      list.push_back(color::Swatch::color(name, color::Color::cmyk(f, 1 - f, f / 2, 0.1f)));
    } else if (i % 3 == 1) {
      list.push_back(color::Swatch{.name = name, .value = color::SwatchTint{.base = fmt::format("Swatch {}", i - 1), .tint = 0.5f}});
    } else {
      color::Gradient g;
      g.stops = {color::GradientStop::make(0, color::Color::rgb(f, 0, 0)),
                 color::GradientStop::make(0.5f, color::Color::cmyk(f, 1 - f, f / 2, 0.1f)),
                 color::GradientStop::make(1, color::Color::rgb(0, f, 1))};
      list.push_back(color::Swatch{.name = name, .value = color::SwatchGradient{std::move(g)}});
    }
    if (i % 100 == 0) d.color_groups.push_back({fmt::format("Group {}", i / 100), {}});
    d.color_groups.back().swatches.push_back(name);
    if (i % 10 == 0)
      d.stroke_styles.push_back({fmt::format("Style:{}", i / 10), {doc::StrokeType::Dashed{{4, 2, 1, 2}}}});
    if (i % 25 == 0)
      d.text_variables.make_mut().push_back(
          doc::TextVariable::make(fmt::format("Variable:{}", i / 25), doc::var_kind::Custom{"text"}));
    if (i % 50 == 0) {
      auto& sheets = d.styles.make_mut();
      doc::CompositeFont font{fmt::format("Composite:{}", i / 50), {}};
      for (int k = 0; k < 4; ++k)
        font.entries.push_back({.name = fmt::format("Entry {}", k), .characters = k == 0 ? "" : "「」",
                                .family = fmt::format("Family {} {}", i / 50, k), .style = "Regular"});
      sheets.composite_fonts.push_back(std::move(font));
      doc::MojikumiTable table{fmt::format("Table:{}", i / 50), "Nothing", {}};
      for (std::int16_t k = 0; k < 8; ++k)
        table.overrides.push_back({.target_class = k, .side_class = 2, .minimum = 0, .desired = 0.25, .maximum = 0.5});
      sheets.mojikumi_tables.push_back(std::move(table));
    }
  }
  return d;
}

void BM_ExportResourceParts(benchmark::State& state) {
  const doc::Document d = document_of(static_cast<std::size_t>(state.range(0)));
  const ExportOptions options;
  for (auto _ : state) {
    Ex ex(d, options);
    benchmark::DoNotOptimize(graphic_part(ex));
    benchmark::DoNotOptimize(fonts_part(ex));
    benchmark::DoNotOptimize(preferences_part(ex));
    benchmark::DoNotOptimize(designmap(ex, {}));
  }
}
BENCHMARK(BM_ExportResourceParts)->Arg(0)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ExportWithResources(benchmark::State& state) {
  run_export(state, document_of(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ExportWithResources)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::idml::exporter
