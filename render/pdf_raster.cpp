/*
 * Answers questions about PDF bytes (page count, page size, visible box) and turns a page into
 * pixels or PNG. The PNG path checks the input size, patches layers, rasterises, refuses
 * incomplete pages, crops and encodes, and the first step that fails decides the error. Boxes are
 * carried through the page's transform and expressed as fractions of its rendered size, which
 * crop_pixmap later scales to whatever pixel size was drawn. shown_box remembers measured boxes in
 * one process-wide map guarded by a mutex, while the measuring itself runs unlocked.
 */
#include "render/pdf_raster.h"

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "render/pdf_color.h"
#include "render/pdf_layers.h"
#include "render/renderer.h"

namespace vt::render {
namespace {

// A borrowed view: the buffer has to outlive every use of the span.
std::span<const std::uint8_t> span_of(const doc::Bytes& b) { return {b.data(), b.size()}; }

// Copies the pixels, so the pixmap does not depend on the raster's lifetime.
PremulImage pixmap_of(const pdf::raster::Raster& r) {
  const auto b = r.bytes();
  return PremulImage{r.width, r.height, std::vector<std::uint8_t>(b.begin(), b.end())};
}

// Atomic because shown_box raises it without holding g_content_mutex.
std::atomic<std::uint64_t> g_measurements{0};

// The address serves only as an identity and is never read through. An address can be reused once
// its buffer is freed, so a matching key proves nothing until the entry's weak pointer has been
// checked.
struct ContentKey {
  const void* address;
  std::uint32_t page;
  doc::PdfCrop crop;
  auto operator<=>(const ContentKey&) const = default;
};
// An empty rect records that measuring found no box, so a failed measurement is remembered too and
// not repeated for the same live buffer.
struct ContentEntry {
  std::weak_ptr<const doc::Bytes> buffer;
  std::optional<CropRect> rect;
};
std::mutex g_content_mutex;
// Null until the first result is stored; read and written only under g_content_mutex.
std::unique_ptr<std::map<ContentKey, ContentEntry>> g_content;

}  // namespace

std::string PdfRasterError::text() const {
  switch (kind) {
    case PdfRasterErrorKind::open: return open.text();
    case PdfRasterErrorKind::raster: return std::string(raster.text());
    // Leaves the switch for the general sentence at the end.
    case PdfRasterErrorKind::unreadable: break;
    case PdfRasterErrorKind::page_unavailable:
      return fmt::format("PDF page {} is unavailable; choose an existing page in Image Import Options or place the "
                         "replacement PDF again",
                         page);
    case PdfRasterErrorKind::layers_not_hidden: return "the selected PDF layers could not be hidden";
    case PdfRasterErrorKind::image_failed:
      return "an image could not be decoded or exceeded the PDF renderer's resource limits; repair or replace this "
             "placed PDF before exporting again";
    case PdfRasterErrorKind::unsupported_font: return "the PDF renderer encountered an unsupported font";
    case PdfRasterErrorKind::content_incomplete:
      return "the PDF renderer could not read all page content or reached its resource limits; repair or replace "
             "this placed PDF before exporting again";
  }
  return "the PDF page could not be read or rendered";
}

// Looks only at the first four bytes, so a file with anything before its "%PDF" is not recognised.
// The length test comes first and keeps short input from being read past its end.
bool is_pdf(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && bytes[0] == '%' && bytes[1] == 'P' && bytes[2] == 'D' && bytes[3] == 'F';
}

// The limit is inclusive: 536,870,912 bytes pass and one more is refused, with the limit carried
// in the error.
std::expected<void, PdfRasterError> check_pdf_input_size(std::uint64_t length) {
  if (length <= kPdfMaxInput) return {};
  PdfRasterError e(PdfRasterErrorKind::open);
  e.open = {pdf::read::OpenErrorKind::too_large, kPdfMaxInput, {}};
  return std::unexpected(e);
}

namespace {

using Opened = std::expected<pdf::read::Document, pdf::read::OpenError>;

Opened opened(std::span<const std::uint8_t> bytes) { return pdf::read::open_slice(bytes); }
/// The buffer itself, as the reader holds it.
pdf::read::SharedBytes held(const SharedBytes& bytes) { return bytes.weak().lock(); }

Opened opened(const SharedBytes& bytes) {
  return pdf::read::open_with_options(held(bytes), std::nullopt, pdf::read::OpenOptions{});
}

// None stands both for a document that did not open and for one without a usable page count.
std::optional<std::uint32_t> count_of(const Opened& doc) {
  if (!doc) return std::nullopt;
  return doc->page_count();
}

std::optional<std::pair<double, double>> size_of(const Opened& doc, std::uint32_t page) {
  if (!doc) return std::nullopt;
  const auto info = doc->page(page);
  if (!info) return std::nullopt;
  return std::pair<double, double>{info->width, info->height};
}

}  // namespace

std::optional<std::uint32_t> pdf_page_count(std::span<const std::uint8_t> bytes) { return count_of(opened(bytes)); }
std::optional<std::uint32_t> pdf_page_count_shared(const SharedBytes& bytes) { return count_of(opened(bytes)); }

std::optional<std::pair<double, double>> pdf_page_size(std::span<const std::uint8_t> bytes, std::uint32_t page) {
  return size_of(opened(bytes), page);
}
std::optional<std::pair<double, double>> pdf_page_size_shared(const SharedBytes& bytes, std::uint32_t page) {
  return size_of(opened(bytes), page);
}

std::expected<pdf::raster::Raster, PdfRasterError> render_pdf_raster(std::span<const std::uint8_t> bytes,
                                                                     std::uint32_t page, std::uint32_t longest) {
  // 1. Open: a rejection is unreadable, the other failures keep their own text.
  const auto doc = pdf::read::open_slice(bytes);
  if (!doc) {
    if (doc.error().kind == pdf::read::OpenErrorKind::rejected) return std::unexpected(PdfRasterError{});
    PdfRasterError e(PdfRasterErrorKind::open);
    e.open = doc.error();
    return std::unexpected(e);
  }
  // 2. The page.
  const auto count = doc->page_count().value_or(0);
  // Pages are numbered from zero here. An unknown count became 0 above, which makes every page
  // unavailable.
  const auto info = page < count ? doc->page(page) : std::nullopt;
  if (!info) {
    PdfRasterError e(PdfRasterErrorKind::page_unavailable);
    // Messages count pages from one, so index 4 is reported as page 5. The largest index stays as
    // it is, since adding one would wrap to 0.
    e.page = page == UINT32_MAX ? UINT32_MAX : page + 1;
    return std::unexpected(e);
  }
  // 3. The scale, in single precision; a NaN side counts as absent in the maxima.
  const float side = std::fmax(std::fmax(info->width, info->height), 1.0f);
  // With longest 2000, a 612 by 792 page gets 2000 / 792, about 2.53 pixels a point. A page 100
  // points long would get 20 and is held at 8, giving 800 pixels. The floor of 1 on the side rules
  // out division by zero.
  const float scale = std::fmin(static_cast<float>(longest) / side, kPdfMaxScale);
  // 4. Render on a transparent background, the colours managed under the active settings.
  pdf::raster::RasterSettings s;
  s.mode = 2;
  s.x_scale = s.y_scale = scale;
  // The interpreter settings keep a pointer to this local, so it has to stay alive until render
  // returns.
  auto colors = PdfColors::active();
  pdf::raster::Interpret interpret;
  interpret.colors = &colors;
  const auto r = pdf::raster::render(*doc, page, interpret, s);
  if (!r) {
    PdfRasterError e(PdfRasterErrorKind::raster);
    e.raster = r.error();
    return std::unexpected(e);
  }
  return *r;
}

std::optional<PremulImage> render_pdf_page(std::span<const std::uint8_t> bytes, std::uint32_t page,
                                           std::uint32_t longest) {
  const auto r = render_pdf_raster(bytes, page, longest);
  if (!r) return std::nullopt;
  return pixmap_of(*r);
}

// The crop is in fractions of the source and may reach outside it. On a source 200 pixels wide,
// 0.25 to 0.75 gives columns 50 to 150; -0.1 to 0.5 gives -20 to 100, an output of 120 columns
// whose first 20 stay transparent.
std::optional<PremulImage> crop_pixmap(const PremulImage& src, const CropRect& crop) {
  // 1. The rectangle in pixels, halves away from zero.
  const double x0 = std::round(crop[0] * src.width), y0 = std::round(crop[1] * src.height);
  const double x1 = std::round(crop[2] * src.width), y1 = std::round(crop[3] * src.height);
  // 2. Its size.
  const double cw = x1 - x0, ch = y1 - y0;
  // Written as negated ranges so that a NaN size fails as well.
  if (!(cw >= 1 && cw <= 65535) || !(ch >= 1 && ch <= 65535)) return std::nullopt;
  // Bounds the origin before the casts to 64-bit integers, because converting a double that does
  // not fit is undefined.
  if (!std::isfinite(x0) || !std::isfinite(y0) || std::fabs(x0) > 1e15 || std::fabs(y0) > 1e15) return std::nullopt;
  // 3. Copy what lies inside the source.
  PremulImage out{static_cast<std::uint32_t>(cw), static_cast<std::uint32_t>(ch), {}};
  // Zero bytes are transparent pixels, so whatever the copy below skips needs no further work. The
  // product is formed in size_t because two sides near 65,535 times 4 overflow 32 bits.
  out.rgba.assign(std::size_t{out.width} * out.height * 4, 0);
  const auto ox = static_cast<std::int64_t>(x0), oy = static_cast<std::int64_t>(y0);
  for (std::int64_t i = 0; i < out.height; ++i) {
    const std::int64_t sy = oy + i;
    if (sy < 0 || sy >= src.height) continue;
    // Output columns j0 up to j1 are those with a source pixel. For ox = -20, width 200 and an
    // output of 120 they run from 20 to 120, and ox + j0 is then source column 0.
    const std::int64_t j0 = std::max<std::int64_t>(0, -ox);
    const std::int64_t j1 = std::min<std::int64_t>(out.width, std::int64_t{src.width} - ox);
    if (j1 <= j0) continue;
    std::copy_n(src.rgba.begin() + static_cast<std::ptrdiff_t>((sy * src.width + ox + j0) * 4), (j1 - j0) * 4,
                out.rgba.begin() + static_cast<std::ptrdiff_t>((i * out.width + j0) * 4));
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, PdfRasterError> pdf_page_png_options_checked(
    std::span<const std::uint8_t> bytes, std::uint32_t page, std::uint32_t longest,
    const std::optional<std::vector<std::string>>& hidden, const std::optional<CropRect>& crop) {
  // 1. The input limit.
  if (auto size = check_pdf_input_size(bytes.size()); !size) return std::unexpected(size.error());
  // 2. Layers.
  std::optional<std::vector<std::uint8_t>> patched;
  if (hidden) {
    patched = pdf_hide_layers(bytes, *hidden);
    if (!patched) return std::unexpected(PdfRasterError(PdfRasterErrorKind::layers_not_hidden));
    // The span now points into patched, which is declared outside this block so that it lives
    // through the rasterising below.
    bytes = *patched;
  }
  // 3. Rasterise.
  const auto r = render_pdf_raster(bytes, page, longest);
  if (!r) return std::unexpected(r.error());
  // 4. A page that did not render completely is refused.
  if (r->image) return std::unexpected(PdfRasterError(PdfRasterErrorKind::image_failed));
  if (r->font) return std::unexpected(PdfRasterError(PdfRasterErrorKind::unsupported_font));
  if (r->content) return std::unexpected(PdfRasterError(PdfRasterErrorKind::content_incomplete));
  // 5. The crop.
  PremulImage pixmap = pixmap_of(*r);
  if (crop) {
    auto cropped = crop_pixmap(pixmap, *crop);
    if (!cropped) return std::unexpected(PdfRasterError{});
    pixmap = std::move(*cropped);
  }
  // 6. PNG.
  Rendered out{std::move(pixmap.rgba), pixmap.width, pixmap.height};
  auto png = out.to_png();
  // An empty result is how the encoder's failure shows here.
  if (png.empty()) return std::unexpected(PdfRasterError{});
  return png;
}

namespace {

/// Steps 2 and 3 of `pdf_crop_box` on the opened page of `bytes`.
std::optional<PageBox> crop_box_of(const std::optional<OpenedPage>& opened, std::span<const std::uint8_t> bytes,
                                   std::uint32_t page, doc::PdfCrop choice) {
  // The bytes must be those the page was opened from, as the content choices measure them again.
  if (!opened) return std::nullopt;
  const auto* doc = &opened->doc;
  const auto* info = &opened->info;
  const double w = info->width, h = info->height;
  const auto map = [&](const geom::Rect& box) {
    const geom::Rect r = mapped_box(box, info->ctm);
    return CropRect{r.x0 / w, r.y0 / h, r.x1 / w, r.y1 / h};
  };
  // A box the page does not define falls back to its crop box, and either is cut to the media box.
  const auto within_media = [&](const std::optional<geom::Rect>& box) {
    return map(intersect_boxes(box.value_or(info->crop), info->media));
  };
  // 2. By crop choice.
  CropRect rect{0, 0, 1, 1};
  switch (choice) {
    case doc::PdfCrop::crop: break;
    case doc::PdfCrop::art: rect = within_media(info->art); break;
    case doc::PdfCrop::trim: rect = within_media(info->trim); break;
    case doc::PdfCrop::bleed: rect = within_media(info->bleed); break;
    case doc::PdfCrop::media: rect = map(info->media); break;
    // A page whose content cannot be measured keeps the whole-page rectangle set above.
    case doc::PdfCrop::content_visible: rect = page_content_bounds(bytes, page).value_or(rect); break;
    case doc::PdfCrop::content_all: {
      if (has_optional_content(*doc)) {
        // An empty hidden list switches every group on, so content on layers that are off by
        // default counts too. If patching fails, the whole page stands in.
        const auto all_on = pdf_hide_layers(bytes, {});
        if (all_on) rect = page_content_bounds(*all_on, page).value_or(rect);
      } else {
        rect = page_content_bounds(bytes, page).value_or(rect);
      }
      break;
    }
  }
  // 3. Finite fractions and a positive size.
  for (const double v : rect)
    if (!std::isfinite(v)) return std::nullopt;
  // Back to points: 0.1 to 0.9 of a 600-point width is 480. Inverted or empty boxes are refused
  // here.
  const double bw = (rect[2] - rect[0]) * w, bh = (rect[3] - rect[1]) * h;
  if (!(bw > 0) || !(bh > 0)) return std::nullopt;
  return PageBox{rect, bw, bh};
}

}  // namespace

std::optional<PageBox> pdf_crop_box(std::span<const std::uint8_t> bytes, std::uint32_t page, doc::PdfCrop choice) {
  // 1. The page, of positive rendered size.
  return crop_box_of(open_page(bytes, page), bytes, page, choice);
}

std::optional<PageBox> pdf_crop_box_shared(const SharedBytes& bytes, std::uint32_t page, doc::PdfCrop choice) {
  return crop_box_of(open_page_shared(held(bytes), page), span_of(*bytes), page, choice);
}

std::uint64_t content_box_measurements() { return g_measurements.load(); }

std::optional<CropRect> shown_box(const doc::Asset& asset) {
  // 1. Nothing to measure.
  if (!asset.content_box_pending()) return asset.shown_box();
  // 2. A live entry for this very buffer.
  const ContentKey key{&*asset.bytes, asset.page, asset.pdf_crop};
  // The outer optional tells whether an answer is known, the inner one whether that answer is a
  // box.
  std::optional<std::optional<CropRect>> measured;
  {
    std::lock_guard lock(g_content_mutex);
    if (g_content) {
      if (auto it = g_content->find(key); it != g_content->end()) {
        const auto live = it->second.buffer.lock();
        // Locking the weak pointer confirms that the entry belongs to the buffer now at this
        // address and not to a freed one.
        if (live && live.get() == &*asset.bytes) measured = it->second.rect;
      }
    }
  }
  // 3. Measured outside the lock, then stored with stale entries pruned.
  if (!measured) {
    // Counted before measuring, so attempts that yield no box are included.
    g_measurements.fetch_add(1);
    std::optional<CropRect> rect;
    if (const auto box = pdf_crop_box(span_of(*asset.bytes), asset.page, asset.pdf_crop)) rect = box->rect;
    // The lock is taken afresh, so two threads that both missed may each measure; the later one
    // overwrites the entry.
    std::lock_guard lock(g_content_mutex);
    if (!g_content) g_content = std::make_unique<std::map<ContentKey, ContentEntry>>();
    // Pruning happens only when a result is stored, so entries of freed buffers can linger until
    // the next miss.
    std::erase_if(*g_content, [](const auto& kv) { return kv.second.buffer.expired(); });
    (*g_content)[key] = ContentEntry{asset.bytes.weak(), rect};
    measured = rect;
  }
  // 4. Checked as the asset checks a stored box.
  if (!*measured) return std::nullopt;
  return asset.shown(**measured);
}

std::optional<PremulImage> render_placed_pdf(const doc::Asset& asset,
                                             const std::optional<std::vector<std::string>>& hidden,
                                             std::uint32_t longest) {
  // Holds its own reference, keeping the patched or original buffer alive while the span is
  // rendered.
  const SharedBytes bytes = hidden ? placed_pdf_bytes(asset.bytes, *hidden) : asset.bytes;
  return render_pdf_page(span_of(*bytes), asset.page, longest);
}

}  // namespace vt::render
