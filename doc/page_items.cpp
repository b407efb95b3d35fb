/*
 * Item helpers built on bounds, on copying before a change and on the thread handling of
 * anchored_detail.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "doc/anchored_items_internal.h"
#include "doc/page_items_internal.h"

namespace vt::doc::page_items {

double centre_x(const Item& item) {
  const geom::Rect b = item.bounds();
  return (b.x0 + b.x1) / 2.0;
}

void shift(base::Shared<Item>& item, double dx) {
  if (dx == 0.0) return;
  item.make_mut().xf.e += dx;
}

std::expected<void, DocError> detach_frames(Document& doc, const Item& removed) {
  anchored_detail::FrameList frames;
  anchored_detail::item_frames(removed, frames);
  // The count is read before the call because the order of argument evaluation is unspecified, and
  // the move could empty the list first.
  const std::size_t listed = frames.size();
  if (auto failed = anchored_detail::leave_threads(doc, std::move(frames), listed)) return std::unexpected(*failed);
  return {};
}

}  // namespace vt::doc::page_items
