// "snippet.export" (its Base64 answer) of a selection of 1,000 items beside the two steps it takes,
// the clipboard document (`edit::clip_doc`) and the package writer (`format::save_with_preview`
// without a preview), alone: the difference is the Base64 text and the command around them. The
// items: 700 rectangles filled with one of 20 swatches, 250 text frames of two short paragraphs and
// 50 graphic frames showing 10 PNG-sized assets, on a document of 40 pages whose other spreads hold
// as many items again, unselected.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include <fmt/format.h>

#include "color/swatch.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/bench/documents.h"
#include "engine/cmd/edit/edit.h"
#include "engine/families.h"
#include "engine/session.h"
#include "format/package.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

// The count should stay a multiple of 20 because `fill_spread` deals the kinds of item out in runs
// of 20; 1010, for instance, would end in half a run holding rectangles only.
constexpr std::size_t k_items = 1000;

// The same seed gives the same bytes in every run, so timings of different runs compare. One byte
// is kept of each 64-bit draw. Random bytes hardly compress, which keeps the assets near their
// full size in a package that packs them.
doc::Bytes noise(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  doc::Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

/// 1,000 items on `spread`, their ids.
std::vector<doc::ItemId> fill_spread(doc::Document& d, std::size_t spread, std::span<const doc::AssetId> assets) {
  // Insertion results below are dereferenced without a test, so `spread` must exist in `d` and its
  // default layer must accept items.
  std::vector<doc::ItemId> ids;
  const doc::SpreadRef ref = doc::SpreadRef::doc_spread(spread);
  for (std::size_t i = 0; i < k_items; ++i) {
    // A grid of 25 columns, 20 apart, and 40 rows, 18 apart: item 26 sits at (20, 18) and the
    // last, 999, at (480, 702). Boxes of 16 by 14 leave gaps of 4 both ways, so no two items
    // overlap.
    const double x = static_cast<double>(i % 25) * 20.0, y = static_cast<double>(i / 25) * 18.0;
    const geom::Rect r{x, y, x + 16, y + 14};
    // The remainder picks the kind: 0 to 13 a rectangle, 14 to 18 a text frame, 19 a graphic. Each
    // run of 20 gives 14, 5 and 1 of them, and 50 runs make the totals.
    if (i % 20 < 14) {
      doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                       geom::shapes::rectangle(r));
      // The name must be spelled as in `Fixture`, which adds the swatches before it calls this
      // function.
      item.fill = doc::Fill::of_swatch(fmt::format("Colour {}", i % 20));
      ids.push_back(*d.insert_item(ref, std::move(item)));
    } else if (i % 20 < 19) {
      const auto made = d.add_text_frame(ref, {r.x0, r.y0}, {r.x1, r.y1}, d.default_layer(),
                                         fmt::format("Item {} heading\nand a line of body text under it.", i),
                                         doc::ParaFormat{});
      ids.push_back(made->first);
    } else {
      doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                       geom::shapes::rectangle(r));
      doc::Graphic g;
      // `i / 20` numbers the graphics 0 to 49, since each run holds one, so each of ten assets is
      // shown five times. `assets` must not be empty, as its size is the divisor.
      g.asset = assets[(i / 20) % assets.size()];
      g.size = {16, 14};
      item.content = doc::Content{std::move(g)};
      ids.push_back(*d.insert_item(ref, std::move(item)));
    }
  }
  return ids;
}

// Swatches and assets go into the document before the items that refer to them, and the selection
// is set last, on the session's copy of the document's state.
struct Fixture {
  Session session{command_registry(), program_seams()};

  Fixture() {
    doc::NewDocument setup;
    setup.pages = 40;
    doc::Document d = doc::make_document(setup);
    for (int k = 0; k < 20; ++k)
      d.swatches_mut().push_back(color::Swatch::color(fmt::format("Colour {}", k),
                                                      color::Color::cmyk(0.05f * k, 0.3f, 0.1f, 0)));
    std::vector<doc::AssetId> assets;
    for (std::uint64_t k = 0; k < 10; ++k) {
      doc::Asset a;
      a.id = doc::AssetId{d.alloc()};
      a.name = fmt::format("picture {}.png", k);
      a.mime = "image/png";
      // The seed is the loop index, so the ten assets differ in content and cannot be stored as
      // one.
      a.bytes = base::Shared<doc::Bytes>(noise(200'000, k));
      assets.push_back(d.add_asset(std::move(a)));
    }
    std::vector<doc::ItemId> selected = fill_spread(d, 0, assets);
    (void)fill_spread(d, 1, assets);
    // The ids in `selected` are values, not pointers, so they still name the items after the
    // document has moved into the session. The next line relies on the added document being the
    // active one.
    session.add_document(DocState(std::move(d)));
    session.active()->selection = doc::Selection::of_items(std::move(selected));
  }
};

// Built on the first call and then shared, so both benchmarks measure the same document. Each
// calls it before its timed loop, which keeps the building out of the figures.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_SnippetExport(benchmark::State& state) {
  Session& session = fixture().session;
  const base::json::Value params = base::json::Value::object();
  std::size_t bytes = 0;
  for (auto _ : state) {
    CmdResult r = session.execute("snippet.export", params);
    if (!r) {
      // The benchmark library does not leave the loop by itself after an error, hence the `break`.
      state.SkipWithError(r.error().text().c_str());
      break;
    }
    bytes = r->at("bytes").get<std::size_t>();
    benchmark::DoNotOptimize(r);
  }
  // The size is that of the last iteration's package before Base64, in units of 1,024 bytes.
  state.counters["snippet_KB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_SnippetExport)->Unit(benchmark::kMillisecond);

// The lower bound for `BM_SnippetExport`: it runs on the same selection but never goes through the
// command table or JSON.
void BM_ClipDocAndSave(benchmark::State& state) {
  Session& session = fixture().session;
  for (auto _ : state) {
    auto clip = cmd::edit::clip_doc(session);
    if (!clip) {
      state.SkipWithError(clip.error().text().c_str());
      break;
    }
    auto saved = format::save_with_preview(*clip, std::nullopt);
    if (!saved) {
      state.SkipWithError(saved.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(saved);
  }
}
BENCHMARK(BM_ClipDocAndSave)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
