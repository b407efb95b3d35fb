/*
 * Reads and writes an asset's description as JSON and answers questions about it from its fields:
 * whether it is a bitmap, which measured box can be used, and whether two assets are one file. One
 * schema serves both the writer and the reader. `shown_box` passes the stored box through the
 * checks of `shown`, and `same_file` settles the description before it compares any bytes.
 */
#include "doc/asset.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/json.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

constexpr base::EnumName<PdfCrop> k_pdf_crop_names[] = {
    {PdfCrop::crop, "crop"},   {PdfCrop::art, "art"},     {PdfCrop::trim, "trim"},
    {PdfCrop::bleed, "bleed"}, {PdfCrop::media, "media"}, {PdfCrop::content_visible, "contentVisible"},
    {PdfCrop::content_all, "contentAll"}};

constexpr std::string_view k_raster_types[] = {"image/jpeg", "image/webp", "image/tiff",
                                               "image/png",  "image/gif",  "image/bmp",
                                               "image/vnd.adobe.photoshop"};

constexpr std::string_view k_pdf = "application/pdf";

const json::Record<Asset>& asset_schema() {
  static const auto s = json::Record<Asset>("Asset")
                            .field("id", &Asset::id, json::required)
                            .field("name", &Asset::name, json::required)
                            .field("mime", &Asset::mime, json::required)
                            .field("link", &Asset::link, stored::is_absent)
                            .field("pixels", &Asset::pixels, stored::is_absent)
                            .field("page", &Asset::page, stored::is_zero)
                            .field("pdfCrop", &Asset::pdf_crop, is_crop)
                            .field("pdfBox", &Asset::pdf_box, stored::is_absent);
  return s;
}

}  // namespace

std::span<const base::EnumName<PdfCrop>> enum_names(PdfCrop) { return k_pdf_crop_names; }

// The match is exact and case-sensitive: "image/png" is found, "IMAGE/PNG" is not.
bool Asset::is_raster() const { return std::ranges::find(k_raster_types, mime) != std::end(k_raster_types); }

// Only the presence of a box counts, so one that was measured but that `shown` refuses is no
// longer pending.
bool Asset::content_box_pending() const {
  return (pdf_crop == PdfCrop::content_visible || pdf_crop == PdfCrop::content_all) && mime == k_pdf && !pdf_box;
}

std::optional<AssetBox> Asset::shown(const AssetBox& box) const {
  if (mime != k_pdf) return std::nullopt;
  // The finite test is what stops a NaN: every comparison with NaN is false, so it would pass both
  // the 1000 limit and the side checks below.
  for (double v : box)
    if (!std::isfinite(v) || std::fabs(v) > 1000.0) return std::nullopt;
  // A reversed box has a negative side and fails here too: x from 0.8 to 0.2 gives -0.6.
  if (box[2] - box[0] < 0.0001 || box[3] - box[1] < 0.0001) return std::nullopt;
  return box;
}

std::optional<AssetBox> Asset::shown_box() const {
  if (!pdf_box) return std::nullopt;
  return shown(*pdf_box);
}

bool Asset::same_bytes(const Asset& other) const {
  return bytes.same_object(other.bytes) || *bytes == *other.bytes;
}

bool Asset::same_file(const Asset& other) const {
  if (mime != other.mime || page != other.page || pdf_crop != other.pdf_crop || link != other.link) return false;
  // Two empty buffers compare equal, so `same_bytes` is asked only when both sides have bytes. An
  // asset with bytes never matches one without.
  if (has_bytes() && other.has_bytes()) return same_bytes(other);
  // Without bytes only the link can say it is the same file.
  return !has_bytes() && !other.has_bytes() && link.has_value();
}

void write_json(json::Out& o, const Asset& v) { asset_schema().write(o, v); }
json::Status read_json(const json::Value& v, Asset& out) { return asset_schema().read(v, out); }

}  // namespace vt::doc
