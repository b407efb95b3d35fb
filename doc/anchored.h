#pragma once
// Anchored objects: page items that travel with a story's text at their mark, with where they sit
// relative to it. How composition applies the settings belongs to composition.
//
// Stored form: "item" (required) then "position" (inline at offset 0 when absent). A position is
// an object whose "kind" ("inline", "aboveLine", "custom") may stand anywhere; its fields follow
// under snake-case keys, each optional on reading (0, "left", "anchor", false).

#include <cstdint>
#include <span>
#include <utility>
#include <variant>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/item.h"

namespace vt::doc {

/// The area a custom position's offsets are measured from.
enum class AnchorRelative : std::uint8_t { anchor, text_frame, column_edge, page_margin, page_edge };
std::span<const base::EnumName<AnchorRelative>> enum_names(AnchorRelative);

enum class AnchorAlign : std::uint8_t { left, center, right };
std::span<const base::EnumName<AnchorAlign>> enum_names(AnchorAlign);

namespace anchor_position {
/// In the line at the mark, moved by `y_offset` points.
struct Inline {
  double y_offset = 0.0;
  friend bool operator==(const Inline&, const Inline&) = default;
};
/// In the space above the line that holds the mark.
struct AboveLine {
  AnchorAlign align = AnchorAlign::left;
  double space_before = 0.0;
  double space_after = 0.0;
  friend bool operator==(const AboveLine&, const AboveLine&) = default;
};
/// The object's `object_point` placed on the area's `ref_point`, moved by the offsets. Reference
/// points 0 to 8 count row by row from the top left (4 is the centre); any value is kept.
struct Custom {
  AnchorRelative x_relative = AnchorRelative::anchor;
  AnchorRelative y_relative = AnchorRelative::anchor;
  double x_offset = 0.0;
  double y_offset = 0.0;
  std::uint8_t object_point = 0;
  std::uint8_t ref_point = 0;
  bool keep_within_column = false;
  bool spine_relative = false;
  friend bool operator==(const Custom&, const Custom&) = default;
};
}  // namespace anchor_position

struct AnchorPosition {
  using Inline = anchor_position::Inline;
  using AboveLine = anchor_position::AboveLine;
  using Custom = anchor_position::Custom;
  /// Inline at offset 0 by default.
  std::variant<Inline, AboveLine, Custom> kind;
  friend bool operator==(const AnchorPosition&, const AnchorPosition&) = default;
};

struct AnchoredObject {
  /// The default object, the placeholder of a new mark: an item made with id 0 on layer 0 as a
  /// rectangle from (0, 0) to (0, 0), inline at offset 0.
  Item item = placeholder_item();
  AnchorPosition position;

  /// An object of the item (taken over) moved so that its bounds start at the origin: the
  /// translation is applied after the item's own transform, so a rotated item's outline touches
  /// both axes there. An item without geometry stays where it is.
  [[nodiscard]] static AnchoredObject make(Item item, AnchorPosition position);
  /// Width and height of the item's bounds; (0, 0) without geometry.
  [[nodiscard]] std::pair<double, double> size() const;

  [[nodiscard]] static const Item& placeholder_item();
  friend bool operator==(const AnchoredObject&, const AnchoredObject&) = default;
};

void write_json(base::json::Out&, const AnchorPosition&);
base::json::Status read_json(const base::json::Value&, AnchorPosition&);
void write_json(base::json::Out&, const AnchoredObject&);
base::json::Status read_json(const base::json::Value&, AnchoredObject&);

}  // namespace vt::doc
