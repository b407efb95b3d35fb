// Documents the engine's benchmarks build: long stories of numbered lines and placed assets.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "doc/document.h"
#include "geom/shapes.h"

namespace vt::engine::bench {

constexpr std::string_view k_line = "The quick brown fox jumps over the lazy dog near the riverbank while the evening light fades";

/// A text frame on the first spread over `paragraphs` lines of about 100 bytes, each ending in its
/// number; the frame and its story.
inline std::pair<doc::ItemId, doc::StoryId> add_lines_story(doc::Document& d, std::size_t paragraphs) {
  std::string text;
  text.reserve(paragraphs * (k_line.size() + 8));
  for (std::size_t k = 0; k < paragraphs; ++k) {
    if (k) text += '\n';
    text += k_line;
    text += ' ';
    text += std::to_string(k);
  }
  return *d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, 36}, {300, 400}, d.default_layer(), text, {});
}

/// Calls `f(story, start)` at the first byte of each line of a story `add_lines_story` made.
template <class F>
void for_each_line(doc::Story& story, std::size_t paragraphs, F&& f) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < paragraphs; ++k) {
    f(story, at, k);
    at = std::min(story.len(), at + k_line.size() + 2 + std::to_string(k).size());
  }
}

/// Adds `asset` and places it in a graphic frame of `box` on `spread`, so that a package carries it.
inline void place_asset(doc::Document& d, doc::SpreadRef spread, doc::Asset asset, const geom::Rect& box,
                        std::array<double, 2> size) {
  const doc::AssetId id = d.add_asset(std::move(asset));
  doc::Item frame = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                    box.is_empty() ? geom::PathData{} : geom::shapes::rectangle(box));
  doc::Graphic g;
  g.asset = id;
  g.size = size;
  frame.content.kind = g;
  (void)d.insert_item(spread, std::move(frame));
}

}  // namespace vt::engine::bench
