/*
 * Fills the spreads in turn from one running count of items, group members included, until the
 * total is used up.
 */
#pragma once
// A document of 100,000 items for the item benchmarks: spreads of two pages, each holding rows of
// frames and, every tenth item, a group of three members, on three layers.

#include <cstddef>

#include "doc/document.h"
#include "geom/shapes.h"

namespace vt::doc::bench_items {

inline constexpr std::size_t k_items = 100'000;

inline Document large_item_document(std::size_t spreads) {
  Document d;
  for (int l = 0; l < 3; ++l) d.layers.push_back(Layer{LayerId{d.alloc()}, "Layer", {79, 153, 255}});
  auto& list = d.spreads.make_mut();
  // Limits the entries directly on a spread, and `spreads` must not be zero. With 1000 spreads a
  // full one has 100 entries but 130 items, so the total runs out in spread 769 and later ones
  // hold pages only.
  const std::size_t per_spread = k_items / spreads;
  std::size_t made = 0;
  for (std::size_t s = 0; s < spreads; ++s) {
    Spread sp;
    sp.id = SpreadId{d.alloc()};
    for (const PageSide side : {PageSide::left, PageSide::right}) {
      Page p;
      p.id = PageId{d.alloc()};
      p.width = 612.0;
      p.height = 792.0;
      p.side = side;
      sp.pages.push_back(p);
    }
    sp.relayout();
    for (std::size_t k = 0; k < per_spread && made < k_items; ++k) {
      // Twenty columns by 13 rows, after which positions repeat: entry 265 lands on entry 5, at
      // (300, 0).
      const double x = static_cast<double>(k % 20) * 60.0;
      const double y = static_cast<double>(k / 20 % 13) * 60.0;
      const LayerId layer = d.layers[k % 3].id;
      Item it = Item::make(ItemId{d.alloc()}, layer, Shape::rectangle, geom::shapes::rectangle({0, 0, 50, 50}));
      it.xf = geom::Affine::translate({x, y});
      ++made;
      // The entry itself is already counted, so a group is made only if three more items fit;
      // otherwise it stays a rectangle.
      if (k % 10 == 9 && made + 3 <= k_items) {
        Content::Group g;
        for (int m = 0; m < 3; ++m) {
          g.items.emplace_back(Item::make(ItemId{d.alloc()}, layer, Shape::oval, geom::shapes::rectangle({0, 0, 20, 20})));
          ++made;
        }
        it.shape = Shape::group;
        it.content.kind = std::move(g);
      }
      sp.items.emplace_back(std::move(it));
    }
    list.emplace_back(std::move(sp));
  }
  return d;
}

}  // namespace vt::doc::bench_items
