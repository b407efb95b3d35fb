#pragma once
// What a new revision of a document repaints: the areas an item or a text frame paints, and which
// parts of the document record a repaint must compare. Areas are generous (strokes and text get
// margins, effects their reach); whatever cannot be bounded is none, which the caller takes as a
// full repaint.

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "compose/cache.h"
#include "doc/document.h"
#include "geom/rect.h"

namespace vt::render::damage {

/// The bounds the item and everything nested in it paint, in its parent's coordinates.
[[nodiscard]] geom::Rect painted_bounds(const doc::Item& item);
/// The stories of the text frames among the item and everything nested in it, the item first.
[[nodiscard]] std::vector<doc::StoryId> text_stories(const doc::Item& item);
/// The painted bounds, each path of the item and of everything nested in it grown by how far its
/// stroke reaches (mitre tips, outside alignment, bands and arrowheads: `drawn_reach`, with the
/// stroke kinds of `doc`) through the transforms down to it, nested text frames by 24, then all
/// by 2 (and 24 more for a text frame) and by the farthest reach of its and its nested items'
/// effects (`effect_outset`, in spread units: for a spread's item its parent's coordinates), in the
/// parent's coordinates; none when the item or anything in it has a text wrap, or when the area is
/// not finite.
[[nodiscard]] std::optional<geom::Rect> item_area(const doc::Document& doc, const doc::Item& item);
/// The spread holding the text frame and its area in spread coordinates, grown by a tenth of its
/// larger side plus 24 horizontally and 24 vertically; none when the frame is not in the document
/// or the area is not finite.
[[nodiscard]] std::optional<std::pair<doc::SpreadRef, geom::Rect>> frame_area(const doc::Document& doc,
                                                                               doc::ItemId frame);

/// An area of a spread, in its coordinates, whose pixels may have changed.
using Area = std::pair<doc::SpreadRef, geom::Rect>;

/// The areas that differ between two revisions, in the order found (overlaps and repeats kept): an
/// empty list when nothing drawn changed, none when everything must be repainted (a damaged
/// spread whose blending pipeline, `render::pipeline`, changes among them). With a cache
/// holding the old revision's compositions, only the frames whose drawing changed count; the new
/// revision's compositions are made here, through the cache, for the render that follows.
[[nodiscard]] std::optional<std::vector<Area>> damage_with(const doc::Document& before, const doc::Document& after,
                                                           compose::cache::Cache* cache);

/// How a repaint treats one field of the document record.
enum class FieldUse {
  identity,   // compared by shared identity; any difference repaints everything
  value,      // compared by value; any difference repaints everything
  per_spread, // compared spread by spread, item by item
  per_story,  // compared story by story through the compositions
  per_condition,  // compared name by name; the stories carrying a changed one, as per_story
  not_drawn,  // nothing composition or drawing reads
};

struct Field {
  std::string_view name;  ///< the key the document is stored under
  FieldUse use;
  /// For `identity` and `value`: whether the two documents agree on the field.
  bool (*same)(const doc::Document& before, const doc::Document& after);
};

/// Every field of the document, each once.
[[nodiscard]] std::span<const Field> document_fields();
/// Every `identity` and `value` field agrees.
[[nodiscard]] bool same_drawn_fields(const doc::Document& before, const doc::Document& after);

}  // namespace vt::render::damage
