#pragma once
// Placed graphics of IDML frames: the helpers of `Importer::graphic` (graphics.cpp) that need no
// importer state. The bytes a package embeds or links are outside input: a view box is read from
// the first element only, a clipping path within a budget of anchors.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/shared.h"
#include "doc/graphic.h"
#include "geom/affine.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

/// Anchors a clipping path may hold.
inline constexpr std::size_t k_max_clip_points = 100'000;

/// The graphic's clipping path moved by `xf`; none without usable settings or outline.
[[nodiscard]] std::optional<base::Shared<doc::ClippingPath>> clipping_path(const xml::El& graphic, const geom::Affine& xf);
/// The graphic's `PDFAttribute` child, else the one in its `Properties`.
[[nodiscard]] const xml::El* pdf_attribute(const xml::El& graphic);
/// The placed page from 0: `PageNumber` 1 … 4,294,967,296 less one, else 0.
[[nodiscard]] std::uint32_t pdf_page_in(const xml::El& graphic);
/// The view box's width and height of an SVG whose root sets no width or height other than a
/// percentage.
[[nodiscard]] std::optional<std::array<double, 2>> svg_viewbox_size(std::span<const std::uint8_t> bytes);
/// A file the program can place: a bitmap the image decoder reads, EPS, PDF or SVG.
[[nodiscard]] bool placeable(std::span<const std::uint8_t> bytes);

}  // namespace vt::idml::import
