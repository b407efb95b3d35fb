#pragma once
// Spreads and pages of an IDML package: page rectangles from their bounds and transforms, moved so
// that the top-left corner of a spread's pages is the document spread's origin; sides, parent
// pages, margins, columns, guides, view rotation and liquid rules; a parent spread's prefix, name
// and base. Page sizes outside what the document setup accepts take the document's page size, and
// margins are kept within their page, each with a report entry.

#include <cstdint>
#include <optional>
#include <string_view>

#include "doc/page.h"
#include "geom/affine.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

/// A page side is more than 0 and at most this (216 in), as the document setup accepts.
inline constexpr double k_max_page_side = 15552.0;
/// A guide's location must lie below this in absolute value.
inline constexpr double k_max_guide_location = 10'000'000.0;

/// The one move from IDML spread coordinates to the document spread's: the spread origin (the
/// smallest left and top edges of its pages) becomes (0, 0).
[[nodiscard]] geom::Affine spread_to_doc(geom::Point origin);

/// The quarter turns (0 to 3) of a spread's `ItemTransform`: exactly six numbers whose linear part
/// is a quarter turn; anything else is 0.
[[nodiscard]] std::uint8_t spread_view_rotation(std::string_view transform);

struct MarginsColumns {
  doc::Margins margins = doc::Margins::uniform(36.0);
  doc::Columns columns;
  friend bool operator==(const MarginsColumns&, const MarginsColumns&) = default;
};

/// A `MarginPreference` element: unreadable sides are 36, the count 1 to 216, explicit positions
/// only when they are valid for their own width and differ from even columns.
[[nodiscard]] MarginsColumns margins_of(const xml::El& preference);

/// The explicit positions dropped unless valid across the page's margin box; count and gutter kept.
[[nodiscard]] doc::Columns fit_columns(doc::Columns columns, const doc::Margins& margins, double page_width);

}  // namespace vt::idml::import
