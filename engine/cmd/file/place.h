#pragma once
// Placing outside files: "file.place" (graphics into frames or new frames; text files through
// `place_text`; a page of a native or IDML layout document through the import edit; video and sound
// through `media::place_media`), the place cursor ("place.load", "place.drop") and the style preview of
// a text file ("place.styles").
//
// Contracts:
// - Every file is read once, through `io::read_file`; from then on its bytes are one shared buffer
//   held by the asset, so document copies, the undo history and a second placement of the same
//   file share it (`Document::add_asset` finds the same file).
// - Measuring reads headers only: bitmap headers, an SVG's outer element, an EPS bounding box, a
//   PDF's cross-reference table and the dictionaries of the page asked for. Nothing is decoded
//   except the drawing of a PDF page whose content box was asked for.
// - A graphic goes only into a frame that is empty or holds a graphic: replacing a text frame's
//   story or a group's members would lose them.
// - The place cursor remembers the document it was loaded in: asset ids repeat across documents,
//   so a drop anywhere else is refused rather than showing that document's unrelated asset.
// - Items brought from another document (a layout page, a snippet) come through the import edit:
//   the source is a document the package reader checked, every copy takes fresh ids, and the
//   swatches and text styles it brings land only together with the items.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "base/shared.h"
#include "doc/asset.h"
#include "doc/ids.h"
#include "engine/engine_error.h"
#include "doc/item_lookup.h"
#include "geom/affine.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::doc {
struct Content;
struct Document;
struct Item;
struct Spread;
}

namespace vt::engine {
class Session;

/// The place cursor's loaded graphic: an asset of the document whose recovery id is `uid`, shown
/// at its natural size in points.
struct PlaceLoad {
  doc::AssetId asset;
  double width = 0.0;
  double height = 0.0;
  std::uint64_t uid = 0;
};

}  // namespace vt::engine

namespace vt::engine::cmd::file::place {

using ByteView = std::span<const std::uint8_t>;


/// A file to place: its bytes, the name its extension is read from, and the path it came from.
struct Source {
  std::vector<std::uint8_t> bytes;
  std::string name;
  std::optional<std::string> path;
};

/// A frame a graphic may go into: an empty one or one holding a graphic.
[[nodiscard]] bool holds_graphic(const doc::Item& item);
/// A new graphic content showing the asset at natural size `w` × `h` through `xf`.
[[nodiscard]] doc::Content graphic_content(doc::AssetId asset, double w, double h, const geom::Affine& xf);
/// A new graphic frame over `rect` with the default graphic frame style, holding `content`.
[[nodiscard]] doc::Item new_frame(doc::Document& d, doc::LayerId layer, const geom::Rect& rect, doc::Content content);
/// The top-left default of a new frame: the margin box of the spread's first page, or (36, 36).
[[nodiscard]] geom::Point default_corner(const doc::Spread& spread);

/// "base64" (decoded leniently; "name" or else "image" names it) wins over "path" (read with
/// `io::read_file`; named by its last component). Neither: invalid parameters of "place":
/// "missing `path` or `base64`". A read failure is the reader's text as a plain message.
[[nodiscard]] std::expected<Source, EngineError> read_source(const base::json::Value& params);

/// The graphic of natural size `w` × `h` under `xf` inside the frame rectangle stays within the
/// finite numbers; otherwise invalid parameters of `command`: "image placement exceeds finite
/// geometry limits".
[[nodiscard]] std::expected<void, EngineError> validate_placement(const geom::Rect& frame, const geom::Affine& xf,
                                                                  std::string_view command, double w, double h);

/// Measures the box a PDF asset's crop shows on its page and stores it as "pdfBox"; its size in
/// points. None (and no box) for the crop "crop", a file that is no PDF, or a box that cannot be
/// resolved.
[[nodiscard]] std::optional<std::pair<double, double>> crop_pdf(doc::Asset& asset);

/// Adds the asset to the active document in one edit (the selection unchanged), loads the place
/// cursor with it at `width` × `height` points and switches to the place gun.
/// {"asset", "name", "width", "height" (pixels, 0 when unknown), "loaded": true}.
[[nodiscard]] CmdResult load_cursor(Session& session, doc::Asset asset, double width, double height);

// [SECTION] Measuring (place_measure.cpp)

/// What measuring a graphic found.
struct Measured {
  std::array<std::uint32_t, 2> pixels{};
  /// The natural size of the whole page in points.
  double width = 0.0, height = 0.0;
  /// From 0.
  std::uint32_t page = 0;
  doc::PdfCrop crop = doc::PdfCrop::crop;
  std::string mime;
};

/// Measures the graphic as "file.place" does, reading "width", "pdfPage" and "pdfCrop"; the refusals
/// are invalid parameters of "file.place". `eps` is the EPS bounding box size, when the bytes are
/// EPS. Reads headers only (see the contracts above); a PDF is read in place, never copied.
[[nodiscard]] std::expected<Measured, EngineError> measure(const base::Shared<doc::Bytes>& bytes,
                                                           const base::json::Value& params,
                                                           const std::optional<std::pair<double, double>>& eps);

/// The pixel size of page `page` (0 for anything but a PDF): `decode::image_size`, a PDF page's
/// size rounded (at least 1).
[[nodiscard]] std::optional<std::array<std::uint32_t, 2>> pixel_size(const base::Shared<doc::Bytes>& bytes,
                                                                      std::uint32_t page);
/// The natural size in points: `decode::natural_size`, a PDF page's size (at least 0.001).
[[nodiscard]] std::optional<std::pair<double, double>> natural_size(const base::Shared<doc::Bytes>& bytes,
                                                                    std::uint32_t page);

/// The bounding box size of EPS bytes, refused for `command` when it is missing or out of range;
/// none for bytes that are no EPS.
[[nodiscard]] std::expected<std::optional<std::pair<double, double>>, EngineError> eps_box(ByteView bytes,
                                                                                         std::string_view command);

// [SECTION] Layout pages and the import edit (place_layout.cpp)

/// The import edit, one edit of the active document: the swatches, then the paragraph and character
/// styles, of `source` whose names the document lacks are appended in source order, each name
/// once (the document's own definition wins); the items named are copied onto `spread` by
/// `object::duplicate_from`, moved by `offset`, and become the selection. The new ids in order. A
/// copy that fails, or that would leave the finite numbers (invalid parameters of `command`),
/// changes nothing.
[[nodiscard]] std::expected<std::vector<doc::ItemId>, EngineError> import_items(
    Session& session, const doc::Document& source, std::span<const doc::ItemId> ids, doc::SpreadRef spread,
    geom::Vec2 offset, std::string_view command);

/// "file.place" of a layout document: the visible top-level items whose horizontal centre lies on
/// page "layoutPage" (from 1) of the source, through the import edit, grouped by "object.group"
/// when there are several → {"id", "items"}. A native source is read by `bytes::from_bytes`, an
/// IDML one (`idml::is_idml` of its bytes and name) by `interchange::import_idml_confined`, its links located by "path"; the
/// importer's refusal is invalid parameters of "file.place".
[[nodiscard]] CmdResult place_layout_page(Session& session, const base::json::Value& params, std::string_view name,
                                          std::span<const std::uint8_t> bytes);

// [SECTION] Commands

/// "file.place".
[[nodiscard]] CmdResult file_place(Session& session, const base::json::Value& params);
/// "place.load" {path | base64, name?}.
[[nodiscard]] CmdResult place_load(Session& session, const base::json::Value& params);
/// "place.drop" {spread?, x, y, rect?, frame?}.
[[nodiscard]] CmdResult place_drop(Session& session, const base::json::Value& params);
/// "place.styles" {path | base64, name}: the styles a text file brings and those the document
/// already has; changes nothing.
[[nodiscard]] CmdResult place_styles(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::file::place
