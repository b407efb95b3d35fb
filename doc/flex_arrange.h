#pragma once
// Auto-layout of containers: members placed one after another along a main axis, wrapped onto
// lines when asked, spaced, padded and aligned, the container growing or shrinking to fit on an
// "auto" axis. Members are moved through the translation of their transforms, never resized.
//
// Nothing here fails: a padding or gap that is negative or not finite counts as 0. Only items that
// contain a container are copied, and a container already in place reports no change.

#include <span>
#include <vector>

#include "doc/flex.h"
#include "doc/item.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::doc {
struct Document;
}

namespace vt::doc::flex {

struct Arrangement {
  /// How far to move each member, in member order.
  std::vector<geom::Vec2> offsets;
  /// The container's new rectangle; its x0 and y0 are the input's.
  geom::Rect container;
  /// The distance between neighbours in the first line (the main gap plus the share of free space
  /// put between members); the main gap without members.
  double spacing = 0.0;
};

/// Places `members` (rectangles in the container's own space) in `container` under `settings`.
[[nodiscard]] Arrangement arrange(const FlexLayout& settings, const geom::Rect& container,
                                  std::span<const geom::Rect> members);

/// Lays out one container: a resized container's path becomes the rectangle of its new size (its
/// own outline is kept while the size holds), members are moved by their offsets. An offset or size
/// that is not finite is not applied, so one broken member cannot spread to the others. False for
/// an item without settings or group content, and when nothing moved.
bool layout(Item& item);
/// Lays out every container in the list and below it, inner containers first so that outer ones
/// see their new sizes. Items holding no container are not copied.
void layout_all(ItemList& items);
/// The item, or an item nested in its group content, carries container settings.
[[nodiscard]] bool contains_flex(const Item& item);
/// Lays out the containers of every document spread, then of every parent spread; spreads without
/// containers are not copied. Items anchored in stories are not laid out. Spreads and top-level
/// items still where the last sync of this document or of one it was copied from left them
/// (`Document::flex_laid_out`) are laid out already and are not looked into, so a sync after an
/// edit costs a pointer comparison per unchanged item.
void sync(Document& doc);
/// When `sync` would lay out nothing, records the lists as laid out, so that the next sync need not
/// look into them, and answers true; otherwise changes nothing. For a value made outside an edit (a
/// document opened, pages added by a reflow), whose next edit would otherwise look at every spread.
bool mark_laid_out(Document& doc);
/// The spreads and top-level items `sync` and `mark_laid_out` have looked at in this process, for
/// tests that bound their work: a list the last sync left is not looked into.
[[nodiscard]] std::uint64_t looked_into() noexcept;

}  // namespace vt::doc::flex
