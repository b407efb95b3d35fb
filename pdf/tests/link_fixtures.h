/*
 * Builds document sources, destinations and text frames, and the writer's annotations to compare
 * with, so that the link tests can state each case in one line.
 */
#pragma once
// Sources, destinations and annotations for the link tests, and a text frame of a given story.

#include <cstdint>
#include <string>
#include <utility>

#include "doc/hyperlink.h"
#include "doc/item.h"
#include "geom/rect.h"
#include "pdf/write/write.h"
#include "render/tests/render_fixtures.h"

namespace vt::pdf::test_links {

// Only the frame's side is set here: the caller must also put the id into the story's `frames`.
inline doc::Item text_frame(std::uint64_t id, geom::Rect r, doc::StoryId story) {
  auto it = render::test::rect_item(id, r, "[None]");
  it.content.kind = doc::TextFrame{story, {}};
  return it;
}

inline doc::HyperlinkSource item_source(std::uint64_t id) { return {doc::HyperlinkSource::Item{doc::ItemId{id}}}; }
inline doc::HyperlinkSource text_source(doc::StoryId story, std::uint64_t start, std::uint64_t end) {
  return {doc::HyperlinkSource::Text{story, start, end}};
}
inline doc::HyperlinkDest to_page(std::uint64_t page) { return {doc::HyperlinkDest::Page{page}}; }
inline doc::HyperlinkDest to_url(std::string url) { return {doc::HyperlinkDest::Url{std::move(url)}}; }

// The corners are narrowed to float in the order given, without sorting, so empty or reversed
// rectangles reach the code under test unchanged.
inline write::LinkAnnotation annotation(geom::Rect r, write::LinkTarget target, std::string alt) {
  return {float(r.x0), float(r.y0), float(r.x1), float(r.y1), std::move(target), std::move(alt)};
}

}  // namespace vt::pdf::test_links
