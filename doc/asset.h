#pragma once
// A placed file kept with the document: its bytes and a little description of them. Page items,
// table cells and media options refer to assets by id. The bytes never enter the stored JSON; the
// native package carries them beside it and the loader attaches them after reading.
//
// An asset's bytes are a shared buffer: document copies, adopted assets and assets with equal
// contents share one buffer, so nothing here copies file contents.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "base/shared.h"
#include "doc/id_map.h"
#include "doc/ids.h"
#include "doc/pdf_crop.h"

namespace vt::doc {

using Bytes = std::vector<std::uint8_t>;
/// x0, y0, x1, y1.
using AssetBox = std::array<double, 4>;

struct Asset {
  /// Equal to the asset's key in the document's map.
  AssetId id;
  /// The file name shown for the asset.
  std::string name;
  std::string mime;
  /// Where the file was placed from, as stored: outside input. This library keeps it as text only
  /// and never turns it into a filesystem path or opens it; whoever follows it must pass it through
  /// the link-path checks of the native file layer first.
  std::optional<std::string> link;
  /// Width and height of a raster image in pixels, when known.
  std::optional<std::array<std::uint32_t, 2>> pixels;
  /// The placed page of a multi-page file, from 0.
  std::uint32_t page = 0;
  PdfCrop pdf_crop = PdfCrop::crop;
  /// The measured shown box of a placed PDF page, as fractions of the page's width and height.
  std::optional<AssetBox> pdf_box;
  /// Empty until the loader attaches the package entry.
  base::Shared<Bytes> bytes;

  [[nodiscard]] bool has_bytes() const { return !bytes->empty(); }
  /// One of the bitmap types the image decoder reads (JPEG, WebP, TIFF, PNG, GIF, BMP, PSD).
  [[nodiscard]] bool is_raster() const;
  /// A content-based crop of a PDF page whose box has not been measured yet.
  [[nodiscard]] bool content_box_pending() const;
  /// `box` when this is a PDF and the box is finite, within ±1000 and at least 0.0001 on each side.
  [[nodiscard]] std::optional<AssetBox> shown(const AssetBox& box) const;
  /// `shown` of the measured box; none without one.
  [[nodiscard]] std::optional<AssetBox> shown_box() const;
  /// One shared buffer, or buffers of equal length and contents.
  [[nodiscard]] bool same_bytes(const Asset& other) const;
  /// The same placed file: equal MIME type, page, crop and link, and either the same bytes or, with
  /// no bytes on either side, a link. Name, pixel size and measured box take no part.
  [[nodiscard]] bool same_file(const Asset& other) const;

  friend bool operator==(const Asset&, const Asset&) = default;
};

using AssetMap = IdMap<AssetId, base::Shared<Asset>>;

// Stored form: "id", "name" and "mime" required and always written; absent optionals, page 0 and
// the "crop" box left out. The bytes are not stored.
void write_json(base::json::Out&, const Asset&);
base::json::Status read_json(const base::json::Value&, Asset&);

}  // namespace vt::doc
