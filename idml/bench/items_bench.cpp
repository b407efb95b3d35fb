// The page-item pass over 10,000 rectangles on three object styles whose settings (transparency
// with a drop shadow, text wrap, frame fitting) the items share, beside the same items with those
// settings written on each item; and the styled pass at 2,500 to 20,000 items, for its growth per
// doubling. The styles come through the importer's table, as the style reader fills it.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "idml/import/importer.h"

namespace vt::idml {
namespace {

using xml::El;

El geometry() {
  El array = El::make("PathPointArray");
  for (const char* p : {"0 0", "0 20", "30 20", "30 0"}) array.push(El::make("PathPointType").attr("Anchor", p));
  return El::make("Properties").child(
      El::make("PathGeometry").child(El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(array))));
}

/// The settings a style (or an item) carries, varied by `k`.
std::vector<El> settings(std::size_t k) {
  std::vector<El> out;
  out.push_back(El::make("TransparencySetting")
                    .child(El::make("BlendingSetting").attr("Opacity", fmt::format("{}", 50 + k)).attr("BlendMode", "Multiply"))
                    .child(El::make("DropShadowSetting").attr("Mode", "Drop").attr("Distance", "5").attr("Size", "3")));
  out.push_back(El::make("TextWrapPreference").attr("TextWrapMode", "BoundingBoxTextWrap").child(
      El::make("Properties").child(El::make("TextWrapOffset").attr("Top", fmt::format("{}", k)).attr("Left", "2"))));
  out.push_back(El::make("FrameFittingOption").attr("AutoFit", "true").attr("FittingOnEmptyFrame", "Proportionally"));
  return out;
}

struct Items {
  std::vector<El> styled, written;
};

Items items(std::size_t n) {
  Items out;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = i % 3;
    El base = El::make("Rectangle").attr("Self", fmt::format("r{}", i)).attr("ItemTransform", fmt::format("1 0 0 1 {} 0", i % 500)).child(geometry());
    El styled = base;
    styled.set("AppliedObjectStyle", fmt::format("ObjectStyle/s{}", k));
    out.styled.push_back(std::move(styled));
    for (El& s : settings(k)) base.push(std::move(s));
    out.written.push_back(std::move(base));
  }
  return out;
}

import::Importer importer() {
  import::Importer im({}, {});
  for (std::size_t k = 0; k < 3; ++k) {
    El style = El::make("ObjectStyle").attr("Self", fmt::format("ObjectStyle/s{}", k)).attr("FillColor", "Color/Black");
    for (El& s : settings(k)) style.push(std::move(s));
    im.object_styles.insert_or_assign(fmt::format("ObjectStyle/s{}", k), std::move(style));
    im.object_style_refs[fmt::format("ObjectStyle/s{}", k)] = fmt::format("Style {}", k);
  }
  return im;
}

void run(benchmark::State& state, const std::vector<El>& elements) {
  for (auto _ : state) {
    import::Importer im = importer();
    for (const El& e : elements) benchmark::DoNotOptimize(im.item(e, geom::Affine::identity()));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * elements.size()));
}

void BM_ItemsOnThreeStyles(benchmark::State& state) {
  const Items these = items(static_cast<std::size_t>(state.range(0)));
  run(state, these.styled);
}
BENCHMARK(BM_ItemsOnThreeStyles)->Arg(2'500)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_ItemsWithTheirOwnSettings(benchmark::State& state) {
  const Items these = items(10'000);
  run(state, these.written);
}
BENCHMARK(BM_ItemsWithTheirOwnSettings)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::idml
