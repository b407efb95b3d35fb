// A letter page of 2,000 glyph outlines of DejaVu Sans at 10 pt under transparent objects (half
// of them Multiply shadows, half 50 % fills): the time to flattened pieces, per doubling of the
// transparent objects, beside the region arrangement alone on the same shapes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <string_view>
#include <vector>

#include "prepress/flatten/composition.h"
#include "prepress/flatten/geom/regions.h"
#include "prepress/flatten/geom/tests/glyphs.h"

namespace vt::prepress::flatten::compose {
namespace {

using ::vt::geom::BezPath;

// Wraps one filled path in a group of opacity 0.5, so the transparency sits on the group and the
// fill inside stays opaque. Blend 0 is passed for the plain half-opaque fills.
Item group_of(BezPath path, std::vector<std::pair<InkId, float>> tints, std::uint8_t blend) {
  GroupItem g;
  g.items.emplace_back(FillItem{std::move(path), Solid{Tints{std::move(tints)}}, FillRule::non_zero, {}});
  g.opacity = 0.5f;
  g.blend = blend;
  return Item{std::move(g)};
}

DisplayList page(int transparent) {
  DisplayList list;
  list.page = {0, 0, 612, 792};
  constexpr std::u32string_view text = U"The quick brown fox jumps over the lazy dog. ";
  std::map<char32_t, BezPath> outlines;
  double x = 36, y = 60;
  // k walks the sentence with its spaces while placed counts drawn glyphs only, so the page gets
  // exactly 2000 text items however many spaces fall between them.
  for (int placed = 0, k = 0; placed < 2000; ++k) {
    char32_t ch = text[std::size_t(k) % text.size()];
    if (x > 560) {
      x = 36;
      y += 14;
    }
    if (ch != U' ') {
      // Each distinct character is outlined once at the origin and moved into place per use. A
      // glyph that cannot be had becomes an empty path, and still counts as placed.
      if (!outlines.contains(ch)) outlines[ch] = geom::testing::glyph(ch, 10, {0, 0}).value_or(BezPath{});
      TextItem t;
      t.outline = outlines[ch].transformed(::vt::geom::Affine::translate({x, y}));
      t.paint = Solid{Tints{{{3, 1.0f}}}};
      list.items.emplace_back(std::move(t));
      ++placed;
    }
    x += ch == U' ' ? 3.0 : 5.8;
  }
  // The seed is fixed and each object takes its two draws in turn, so a page with 100 objects
  // begins with the same 50 as the smaller page. The steps of the benchmark differ only by the
  // objects added.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> px(20, 560), py(40, 740);
  for (int i = 0; i < transparent; ++i) {
    double ox = px(rng), oy = py(rng);
    if (i % 2 == 0)
      list.items.push_back(group_of(::vt::geom::rect_path({ox + 3, oy + 3, ox + 33, oy + 23}), {{3, 0.6f}}, blend_code::multiply));
    else
      list.items.push_back(group_of(::vt::geom::rect_path({ox, oy, ox + 25, oy + 25}), {{0, 0.5f}, {1, 0.2f}}, 0));
  }
  return list;
}

// Collects the painted shapes in paint order, going down into nested groups. Opacity and blend
// mode are dropped, since the arrangement needs geometry alone.
void leaves(const Item& it, std::vector<geom::Shape>& out) {
  if (const auto* f = std::get_if<FillItem>(&it)) out.push_back({f->path, {}, f->fill_rule});
  if (const auto* t = std::get_if<TextItem>(&it)) out.push_back({t->outline, {}, FillRule::non_zero});
  if (const auto* g = std::get_if<GroupItem>(&it))
    for (const Item& c : g->items) leaves(c, out);
}

/// The shapes of each flattening group, as the composer hands them to the arrangement.
std::vector<std::vector<geom::Shape>> group_shapes(const DisplayList& list) {
  std::vector<geom::Rect4> rects;
  std::vector<bool> transparent;
  for (const Item& it : list.items) {
    // An item without bounds still gets an entry, of NaN, because the rectangles, the flags and
    // the list's items are matched by index.
    rects.push_back(bounds(it).value_or(geom::Rect4{NAN, NAN, NAN, NAN}));
    transparent.push_back(is_transparent(it));
  }
  std::vector<std::vector<geom::Shape>> out;
  for (const auto& group : geom::transparent_groups(rects, transparent)) {
    std::size_t top = 0;
    // Finds the last transparent item of the group; what lies above it is left out. In a group of
    // items 2, 5 and 9 with only 5 transparent, top is 5, and 2 and 5 give shapes while 9 does
    // not.
    for (std::size_t i : group)
      if (transparent[i]) top = i;
    auto& shapes = out.emplace_back();
    for (std::size_t i : group)
      if (i <= top) leaves(list.items[i], shapes);
  }
  return out;
}

void BM_Flatten(benchmark::State& state) {
  const DisplayList list = page(int(state.range(0)));
  Flattened last;
  for (auto _ : state) {
    auto out = flatten(list);
    if (!out) {
      state.SkipWithError(out.error().message().c_str());
      return;
    }
    // Keeps the last result for the counters. Every pass flattens the same list, so one report
    // stands for the run.
    last = std::move(*out);
    benchmark::DoNotOptimize(last);
  }
  state.counters["regions"] = double(last.report.regions);
  state.counters["pieces"] = double(last.report.flat_pieces);
  state.counters["kept"] = double(last.report.kept);
  state.counters["whole"] = double(last.report.groups.size());
}

void BM_ArrangementAlone(benchmark::State& state) {
  // The grouping is done before the loop, so only the arrangement itself is timed.
  const auto groups = group_shapes(page(int(state.range(0))));
  std::size_t regions = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter shows the regions of one pass and not a sum that grows
    // with the iteration count.
    regions = 0;
    for (const auto& shapes : groups) {
      auto r = geom::regions_with(shapes, {}, 0.01);
      if (r) regions += r->size();
    }
    benchmark::DoNotOptimize(regions);
  }
  state.counters["regions"] = double(regions);
  state.counters["groups"] = double(groups.size());
}

BENCHMARK(BM_Flatten)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrangementAlone)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::prepress::flatten::compose
