#pragma once
// Small documents for the page, parent-spread and threading tests, built in code.

#include <cstdint>
#include <optional>
#include <vector>

#include "doc/document.h"
#include "doc/item.h"
#include "doc/pagination.h"
#include "geom/shapes.h"

namespace vt::doc::page_kit {

inline constexpr PageRules k_facing{.facing_pages = true, .right_to_left_binding = false, .page_width = 100.0,
                                    .page_height = 200.0};
inline constexpr PageRules k_single{.facing_pages = false, .right_to_left_binding = false, .page_width = 100.0,
                                    .page_height = 200.0};

/// `n` pages numbered from `start_number`, repaginated under `rules`.
inline Document pages(std::size_t n, const PageRules& rules = k_facing, std::uint32_t start_number = 1) {
  Document d;
  d.layers.push_back(Layer{});
  d.layers.back().id = LayerId{d.alloc()};
  Section s;
  s.start_number = start_number;
  d.sections.push_back(s);
  Spread spread;
  spread.id = SpreadId{d.alloc()};
  for (std::size_t k = 0; k < n; ++k)
    spread.pages.push_back(make_page(d, rules, std::nullopt, 1, Margins::uniform(10.0), 12.0));
  d.spreads.make_mut().emplace_back(std::move(spread));
  repaginate(d, rules);
  return d;
}

/// A rectangle item from x0 to x1 (spread coordinates), 10 high, given a fresh id.
inline Item box(Document& d, double x0, double x1) {
  return Item::make(ItemId{d.alloc()}, d.default_layer(), Shape::rectangle,
                    geom::shapes::rectangle(geom::Rect{x0, 0.0, x1, 10.0}));
}

/// Puts a box on the spread and returns its id.
inline ItemId put(Document& d, std::size_t spread, double x0, double x1) {
  Item it = box(d, x0, x1);
  const ItemId id = it.id;
  d.spread_mut(spread).items.emplace_back(std::move(it));
  return id;
}

/// The page counts of the document spreads.
inline std::vector<std::size_t> shape_of(const Document& d) {
  std::vector<std::size_t> r;
  for (const auto& s : *d.spreads) r.push_back(s->pages.size());
  return r;
}

/// The sides of the document's pages in reading order.
inline std::vector<PageSide> sides(const Document& d) {
  std::vector<PageSide> r;
  for (const auto& s : *d.spreads)
    for (const Page& p : s->pages) r.push_back(p.side);
  return r;
}

/// The horizontal centre of the item's bounds on its spread, and which spread holds it.
struct Where {
  std::size_t spread = 0;
  double centre = 0.0;
  friend bool operator==(const Where&, const Where&) = default;
};
inline std::optional<Where> where(const Document& d, ItemId id) {
  for (std::size_t si = 0; si < d.spreads->size(); ++si)
    for (const auto& it : (*d.spreads)[si]->items)
      if (it->id == id) {
        const geom::Rect b = it->bounds();
        return Where{si, (b.x0 + b.x1) / 2.0};
      }
  return std::nullopt;
}

}  // namespace vt::doc::page_kit
