#pragma once
// Placed PDF pages without drawing them as vector art: recognising PDF bytes, page counts and
// sizes, the box a placement shows, and a page rasterised into a premultiplied pixmap or PNG
// bytes, with chosen layers hidden and a crop applied. Every function opens the bytes anew;
// only measured content boxes live on between calls (in a cache keyed by the byte buffer, page
// and crop choice, holding a weak reference to the buffer).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/asset.h"
#include "pdfread/raster.h"
#include "pdfread/read.h"
#include "render/pdf_bounds.h"
#include "render/raster.h"

namespace vt::render {

/// The most PDF data accepted, in bytes.
inline constexpr std::uint64_t kPdfMaxInput = 536'870'912;
/// A page is never rasterised beyond this many pixels a point.
inline constexpr float kPdfMaxScale = 8;

enum class PdfRasterErrorKind : std::uint8_t {
  open, raster, unreadable, page_unavailable, layers_not_hidden, image_failed, unsupported_font, content_incomplete
};

struct PdfRasterError {
  PdfRasterError() = default;
  explicit PdfRasterError(PdfRasterErrorKind k) : kind(k) {}
  PdfRasterErrorKind kind = PdfRasterErrorKind::unreadable;
  pdf::read::OpenError open;  ///< for `open`
  pdf::raster::Error raster;  ///< for `raster`
  std::uint32_t page = 0;     ///< one-based, for `page_unavailable`
  [[nodiscard]] std::string text() const;
};

/// A crop rectangle with the box's size in points.
struct PageBox {
  CropRect rect{};
  double width = 0, height = 0;
};

[[nodiscard]] bool is_pdf(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<void, PdfRasterError> check_pdf_input_size(std::uint64_t length);
[[nodiscard]] std::optional<std::uint32_t> pdf_page_count(std::span<const std::uint8_t> bytes);
/// The page's rendered width and height in points.
[[nodiscard]] std::optional<std::pair<double, double>> pdf_page_size(std::span<const std::uint8_t> bytes,
                                                                     std::uint32_t page);
/// The page with its longer side at most `longest` pixels and at most 8 pixels a point.
[[nodiscard]] std::expected<pdf::raster::Raster, PdfRasterError> render_pdf_raster(std::span<const std::uint8_t> bytes,
                                                                                   std::uint32_t page,
                                                                                   std::uint32_t longest);
/// The same as a pixmap, or none on any error; warnings are not looked at.
[[nodiscard]] std::optional<PremulImage> render_pdf_page(std::span<const std::uint8_t> bytes, std::uint32_t page,
                                                         std::uint32_t longest);
/// PNG bytes of the page, with `hidden` layers hidden (an empty list too) and `crop` applied;
/// warnings refuse the page (image, then font, then content).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, PdfRasterError> pdf_page_png_options_checked(
    std::span<const std::uint8_t> bytes, std::uint32_t page, std::uint32_t longest,
    const std::optional<std::vector<std::string>>& hidden, const std::optional<CropRect>& crop);
/// That part of the pixmap, transparent where the rectangle reaches past it; none when a side
/// rounds below 1 or above 65,535 pixels.
[[nodiscard]] std::optional<PremulImage> crop_pixmap(const PremulImage& pixmap, const CropRect& crop);
[[nodiscard]] std::optional<PageBox> pdf_crop_box(std::span<const std::uint8_t> bytes, std::uint32_t page,
                                                  doc::PdfCrop crop);
// The same over a shared buffer, which the reader reads in place: the forms above copy the bytes
// at every call, which measuring a large file cannot afford. (Named apart: a byte vector converts
// to both parameter types.)
[[nodiscard]] std::optional<std::uint32_t> pdf_page_count_shared(const base::Shared<doc::Bytes>& bytes);
[[nodiscard]] std::optional<std::pair<double, double>> pdf_page_size_shared(const base::Shared<doc::Bytes>& bytes,
                                                                            std::uint32_t page);
[[nodiscard]] std::optional<PageBox> pdf_crop_box_shared(const base::Shared<doc::Bytes>& bytes, std::uint32_t page,
                                                         doc::PdfCrop crop);
/// The crop rectangle a placed asset shows, measuring content boxes once per buffer, page and crop.
[[nodiscard]] std::optional<CropRect> shown_box(const doc::Asset& asset);

/// How many times shown_box has measured a page (for tests of the cache).
[[nodiscard]] std::uint64_t content_box_measurements();

/// The seam for placed-graphic drawing: the asset's page as a pixmap (longer side at most
/// `longest` pixels, not cropped), drawn from the bytes `placed_pdf_bytes` gives for a layer
/// override (`hidden`, an empty list switching every layer on), or from the asset's own bytes
/// without one.
[[nodiscard]] std::optional<PremulImage> render_placed_pdf(const doc::Asset& asset,
                                                           const std::optional<std::vector<std::string>>& hidden,
                                                           std::uint32_t longest);

}  // namespace vt::render
