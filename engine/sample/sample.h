#pragma once
// The built-in sample: a four-page magazine issue built in code, with its own swatches and styles,
// parent folios, threaded body copy with a footnote, a pull quote, a table and two pictures the
// engine paints itself. Nothing is read from disk, no font is measured and nothing random is used,
// so two builds are equal but for the creation and modification times. Every id comes from the
// document's own counter in the order the build makes things.
//
// It is also the richest fixture there is (threaded stories, a footnote, a table, images, parent
// items, three spreads): tests of any family may take `build()` as their document.

#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/new_document.h"
#include "doc/styles.h"
#include "geom/affine.h"
#include "geom/rect.h"

namespace vt::engine::sample {

inline constexpr std::string_view k_title = "Quarterly — Spring Issue";
inline constexpr std::string_view k_log_target = "vellumtrove_engine::sample";

/// The six paragraphs of body copy, 1,713 bytes, separated by single line feeds.
[[nodiscard]] std::string_view body_copy();

/// The magazine's page settings: Letter, 4 facing pages, 3 columns, its margins and bleed.
[[nodiscard]] doc::NewDocument settings();
/// The magazine, or the first document error of a step that failed (the partial document is gone).
[[nodiscard]] std::expected<doc::Document, doc::DocError> build();
/// The build on other page settings; with fewer than four pages a step finds no spread and fails.
[[nodiscard]] std::expected<doc::Document, doc::DocError> build_on(const doc::NewDocument& settings);
/// `build`, or after a failure (logged as "sample document: {}") an empty default document.
[[nodiscard]] doc::Document magazine();
/// The same for a build that already ran.
[[nodiscard]] doc::Document magazine_of(std::expected<doc::Document, doc::DocError> built);

/// A paragraph style with an empty shortcut and no next style.
[[nodiscard]] doc::ParagraphStyle para_style(std::string name, std::optional<std::string> based_on, doc::ParaAttrs para,
                                             doc::CharAttrs chars);
/// Override records setting only the family ("Source Serif 4" or "Source Sans 3"), style and size.
[[nodiscard]] doc::CharAttrs serif_chars(std::string_view font_style, double size);
[[nodiscard]] doc::CharAttrs sans_chars(std::string_view font_style, double size);

// [SECTION] The painted pictures (picture.cpp)

/// The dusk landscape as RGBA bytes, rows from the top: all arithmetic in 32-bit floats. Width and
/// height must be at least 1.
[[nodiscard]] std::vector<std::uint8_t> dusk_pixels(std::uint32_t width, std::uint32_t height, float phase);
/// Paints the picture, stores it as a PNG asset named `name` under a fresh id and returns the id.
doc::AssetId image(doc::Document& d, std::string_view name, std::uint32_t width, std::uint32_t height, float phase);
/// The transform that scales a `width` × `height` picture to fill `frame` completely (cropping,
/// never letterboxing), centred.
[[nodiscard]] geom::Affine fill_fit(const geom::Rect& frame, double width, double height);
/// A rectangular graphic frame of the asset on a document spread, filled proportionally.
std::expected<doc::ItemId, doc::DocError> graphic_frame(doc::Document& d, std::size_t spread, const geom::Rect& frame,
                                                        doc::AssetId asset, std::uint32_t width, std::uint32_t height);

}  // namespace vt::engine::sample
