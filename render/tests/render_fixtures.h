/*
 * Builds pages, items, spreads and documents from the bottom up: each helper takes finished parts
 * by value and moves them into the next larger one. A test hands the document and a cache made
 * from the fake composer's seams to a renderer, then reads single pixels back and compares them
 * with the colour constants. The caller picks the ids, and nothing here checks them for
 * duplicates.
 */
#pragma once
// Small documents for the renderer's tests: RGB swatches whose display colours are exact, one or
// two layers, pages placed by hand, and a composition cache whose composer is a fake.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "color/swatch.h"
#include "compose/cache.h"
#include "doc/document.h"
#include "geom/shapes.h"
#include "render/renderer.h"

namespace vt::render::test {

inline constexpr doc::LayerId kTop{1};
inline constexpr doc::LayerId kBottom{2};

inline doc::Page page(double x, double w, double h, doc::PageSide side = doc::PageSide::single) {
  doc::Page p;
  p.x = x;
  p.width = w;
  p.height = h;
  p.side = side;
  return p;
}

inline doc::Item rect_item(std::uint64_t id, geom::Rect r, std::string fill, doc::LayerId layer = kTop) {
  doc::Item it = doc::Item::make(doc::ItemId{id}, layer, doc::Shape::rectangle, geom::shapes::rectangle(r));
  it.fill = doc::Fill::of_swatch(std::move(fill));
  return it;
}

/// A solid, centred stroke of `swatch` at `weight`, mitred at the limit of 4.
inline doc::Stroke stroke_of(std::string swatch, double weight) {
  // Only the swatch and weight are set; the solid line, centring and mitre limit come from the
  // defaults of doc::Stroke, so a change to those defaults reaches the tests through here.
  doc::Stroke st;
  st.swatch = std::move(swatch);
  st.weight = weight;
  return st;
}

// The group's own path is empty and its extent comes from its members. The layer applies to the
// group alone; members keep the layer they were made with.
inline doc::Item group_item(std::uint64_t id, std::vector<doc::Item> members, doc::LayerId layer = kTop) {
  doc::Item g = doc::Item::make(doc::ItemId{id}, layer, doc::Shape::group, {});
  doc::Content::Group content;
  for (auto& m : members) content.items.emplace_back(std::move(m));
  g.content.kind = std::move(content);
  return g;
}

inline doc::Spread spread(std::uint64_t id, std::vector<doc::Page> pages, std::vector<doc::Item> items) {
  doc::Spread s;
  s.id = doc::SpreadId{id};
  s.pages = std::move(pages);
  for (auto& it : items) s.items.emplace_back(std::move(it));
  return s;
}

/// Default swatches plus "Red", "Green", "Blue" and "Half" (grey 50 %) in RGB; layers top and bottom.
inline doc::Document document(std::vector<doc::Spread> spreads, std::vector<doc::Spread> parents = {}) {
  doc::Document d;
  auto sw = color::default_swatches();
  sw.push_back(color::Swatch::color("Red", color::Color::rgb(1, 0, 0)));
  sw.push_back(color::Swatch::color("Green", color::Color::rgb(0, 1, 0)));
  sw.push_back(color::Swatch::color("Blue", color::Color::rgb(0, 0, 1)));
  sw.push_back(color::Swatch::color("Half", color::Color::rgb(0.5f, 0.5f, 0.5f)));
  d.swatches = base::Shared<doc::SwatchList>(doc::SwatchList(std::move(sw)));
  d.layers = {doc::Layer{kTop, "Top", {0, 0, 0}}, doc::Layer{kBottom, "Bottom", {0, 0, 0}}};
  // Both lists are cleared first, so that spread index 0 is the first one passed in, whatever a
  // new document starts with.
  auto& list = d.spreads.make_mut();
  list.clear();
  for (auto& s : spreads) list.emplace_back(std::move(s));
  auto& plist = d.parents.make_mut();
  plist.clear();
  for (auto& s : parents) plist.emplace_back(std::move(s));
  // Far above the small ids picked by hand in tests, so an id allocated later does not meet one of
  // them.
  d.next_id = 10000;
  return d;
}

/// A cache whose composer gives every story one empty frame per text frame naming it, counting calls.
struct FakeComposer {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  compose::cache::Seams seams() const {
    compose::cache::Seams s;
    // Copies the shared pointer, because capturing the member itself would capture this and tie
    // the seams to the life of this object.
    auto n = calls;
    s.compose_among = [n](const doc::Document& d, doc::StoryId story, const compose::cache::ComposeOptions&,
                          std::span<const compose::SharedComposition>) {
      ++*n;
      compose::ComposedStory c;
      c.story = story;
      // Frames are found by scanning items for the story id, not by reading the story's frame
      // list, so they come in spread order, with those on parent spreads last.
      for (const auto& sp : *d.spreads)
        for (const auto& it : sp->items)
          it->walk([&](const doc::Item& i) {
            if (const auto* tf = i.text_frame(); tf && tf->story == story) {
              compose::FrameText f;
              f.frame = i.id;
              c.frames.push_back(f);
            }
          });
      for (const auto& sp : *d.parents)
        for (const auto& it : sp->items)
          if (const auto* tf = it->text_frame(); tf && tf->story == story) {
            compose::FrameText f;
            f.frame = it->id;
            c.frames.push_back(f);
          }
      return c;
    };
    return s;
  }
};

using Pixel = std::array<int, 4>;
// Rows are packed with no padding: at width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
// Coordinates are not checked and must lie inside the image.
inline Pixel at(const Rendered& r, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * r.width + x) * 4;
  return {r.pixels[i], r.pixels[i + 1], r.pixels[i + 2], r.pixels[i + 3]};
}

inline constexpr Pixel kClear{0, 0, 0, 0};
inline constexpr Pixel kWhite{255, 255, 255, 255};
inline constexpr Pixel kRed{255, 0, 0, 255};
inline constexpr Pixel kGreen{0, 255, 0, 255};
inline constexpr Pixel kBlue{0, 0, 255, 255};

}  // namespace vt::render::test
