#include "pdfread/raster.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <new>

#include "pdfread/raster_internal.h"
#include "pdfread/shim.h"

namespace vt::pdf::raster {
namespace {

constexpr std::uint8_t kImage = 1, kFont = 2, kContent = 4;

bool contains_word(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < word.size() && same; ++j)
      same = std::tolower(static_cast<unsigned char>(text[i + j])) == word[j];
    if (same) return true;
  }
  return false;
}

struct Listener {
  std::atomic<std::uint8_t> flags{0};
  /// Messages of no kind of their own since the last font or image message.
  std::atomic<std::uint32_t> pending{0};
  const Interpret* interpret;
};

// The renderer may report from worker threads: the flags are one byte set by atomic OR.
void on_message(void* user, const char* message) {
  auto* l = static_cast<Listener*>(user);
  const std::string_view text(message ? message : "");
  const WarningKind kind = warning_kind(text);
  // The reader names a failure's cause first ("read error") and its context after ("padding
  // truncated image"): a message without a kind counts for content only when no font or image
  // message follows it.
  switch (kind) {
    case WarningKind::font:
      l->flags.fetch_or(kFont, std::memory_order_relaxed);
      l->pending.store(0, std::memory_order_relaxed);
      break;
    case WarningKind::image:
      l->flags.fetch_or(kImage, std::memory_order_relaxed);
      l->pending.store(0, std::memory_order_relaxed);
      break;
    case WarningKind::content: l->pending.fetch_add(1, std::memory_order_relaxed); break;
    case WarningKind::repeat: break;
  }
  if (l->interpret && l->interpret->on_warning) {
    try {
      l->interpret->on_warning(kind, text);
    } catch (...) {
      // A listener's fault must not unwind into the reader.
    }
  }
}

// The filter's calls from the reader: a fault must not unwind into it, and it counts as a refusal.
struct FilterSelf {
  ColorFilter* filter;
};

int filter_space(void* self, int kind, int n, const unsigned char* icc, std::size_t len) {
  try {
    ColorSpaceSeen seen;
    seen.kind = kind == VT_COLOR_GRAY   ? ColorSpaceSeen::Kind::gray
                : kind == VT_COLOR_CMYK ? ColorSpaceSeen::Kind::cmyk
                : kind == VT_COLOR_ICC  ? ColorSpaceSeen::Kind::icc
                : kind == VT_COLOR_LAB  ? ColorSpaceSeen::Kind::lab
                                        : ColorSpaceSeen::Kind::rgb;
    seen.components = n;
    if (icc && len > 0) seen.profile = {icc, len};
    const auto handle = static_cast<FilterSelf*>(self)->filter->space(seen);
    return handle && *handle >= 0 ? *handle : -1;
  } catch (...) {
    return -1;
  }
}

int filter_color(void* self, int handle, const float* in, float rgb[3]) {
  try {
    // The reader's colours have at most 32 components; the filter reads as many as the space has.
    return static_cast<FilterSelf*>(self)->filter->color(handle, {in, 32}, std::span<float, 3>(rgb, 3)) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

int filter_pixels(void* self, int handle, const unsigned char* in, std::size_t in_stride, unsigned char* out,
                  std::size_t out_stride, std::size_t count) {
  try {
    return static_cast<FilterSelf*>(self)->filter->pixels(handle, in, in_stride, out, out_stride, count) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

constexpr vt_color_calls kFilterCalls{filter_space, filter_color, filter_pixels};

}  // namespace

WarningKind warning_kind(std::string_view m) {
  // The reader's coalesced "... (repeated N times)" adds nothing to the message before it.
  if (contains_word(m, "repeated ") && contains_word(m, " times")) return WarningKind::repeat;
  for (std::string_view w : {"font", "glyph", "cmap", "type3", "charproc"})
    if (contains_word(m, w)) return WarningKind::font;
  for (std::string_view w : {"image", "jpx", "jpeg", "jbig2", "dctd", "ccitt", "openjpeg", "png", "tiff", "pixmap"})
    if (contains_word(m, w)) return WarningKind::image;
  return WarningKind::content;
}

std::string_view Error::text() const {
  switch (kind) {
    case ErrorKind::empty_crop_box: return "PDF page has an empty or non-finite crop box";
    case ErrorKind::bad_scale: return "PDF raster scale or viewport offset is invalid";
    case ErrorKind::too_large: return "PDF raster exceeds the output size limit";
    case ErrorKind::buffer_mismatch: return "PDF raster buffer length does not match its dimensions";
    case ErrorKind::buffer_alloc: return "PDF raster buffer could not be allocated";
    case ErrorKind::cancelled: return "PDF rendering was cancelled";
    case ErrorKind::internal: break;
  }
  return "PDF renderer failed internally";
}

std::expected<Dimensions, Error> dimensions_for(float w, float h, const RasterSettings& s) {
  // 1. The page's size.
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) return std::unexpected(Error{ErrorKind::empty_crop_box});
  // 2. Scales and offsets.
  if (!std::isfinite(s.x_scale) || !std::isfinite(s.y_scale) || !(s.x_scale > 0) || !(s.y_scale > 0) ||
      !std::isfinite(s.x_offset) || !std::isfinite(s.y_offset))
    return std::unexpected(Error{ErrorKind::bad_scale});
  // 3. The size, explicit or derived (in single precision, as the reader multiplies).
  Dimensions d;
  if (s.explicit_size) {
    d = {s.width, s.height};
  } else {
    const float fw = w * s.x_scale, fh = h * s.y_scale;
    if (!std::isfinite(fw) || !std::isfinite(fh) || fw > static_cast<float>(kMaxSide) || fh > static_cast<float>(kMaxSide))
      return std::unexpected(Error{ErrorKind::too_large});
    d.width = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::floor(fw)), 1);
    d.height = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::floor(fh)), 1);
  }
  // 4. Sides and area.
  if (d.width < 1 || d.width > kMaxSide || d.height < 1 || d.height > kMaxSide ||
      std::uint64_t{d.width} * d.height > kMaxPixels)
    return std::unexpected(Error{ErrorKind::too_large});
  return d;
}

std::expected<Dimensions, Error> dimensions(const read::Document& doc, std::uint32_t page, const RasterSettings& s) {
  const auto info = doc.page(page);
  if (!info) return std::unexpected(Error{ErrorKind::internal});
  return dimensions_for(info->width, info->height, s);
}

std::expected<Raster, Error> render(const read::Document& doc, std::uint32_t page, const Interpret& interpret,
                                    const RasterSettings& settings) {
  const auto dims = dimensions(doc, page, settings);
  if (!dims) return std::unexpected(dims.error());
  Raster r;
  try {
    r.pixels.assign(std::size_t{dims->width} * dims->height, 0);
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error{ErrorKind::buffer_alloc});
  }
  r.width = dims->width;
  r.height = dims->height;
  const auto bytes = std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(r.pixels.data()), r.pixels.size() * 4);
  const auto warnings = render_into(doc, page, interpret, settings, bytes);
  if (!warnings) return std::unexpected(warnings.error());
  r.image = warnings->image;
  r.font = warnings->font;
  r.content = warnings->content;
  return r;
}

std::expected<Warnings, Error> render_into(const read::Document& doc, std::uint32_t page, const Interpret& interpret,
                                           const RasterSettings& settings, std::span<std::uint8_t> buffer) {
  return render_into_plate(doc, page, interpret, settings, buffer, nullptr);
}

std::expected<Warnings, Error> render_into_plate(const read::Document& doc, std::uint32_t page, const Interpret& interpret,
                                                 const RasterSettings& settings, std::span<std::uint8_t> buffer,
                                                 const vt_plate* plate) {
  if (plate && !interpret.colors) return std::unexpected(Error{ErrorKind::internal});
  // 1. Dimensions and the buffer.
  const auto dims = dimensions(doc, page, settings);
  if (!dims) return std::unexpected(dims.error());
  if (buffer.size() != std::size_t{dims->width} * dims->height * 4) return std::unexpected(Error{ErrorKind::buffer_mismatch});
  // 2. Cancelled before anything is drawn.
  const read::Cancel* cancel = interpret.cancel.get();
  if (cancel && cancel->cancelled()) return std::unexpected(Error{ErrorKind::cancelled});
  // 3. The warning record.
  Listener listener;
  listener.interpret = &interpret;
  auto* pdf = static_cast<vt_pdf*>(doc.handle());
  vt_cookie* cookie = vt_cookie_new();
  if (!cookie) return std::unexpected(Error{ErrorKind::internal});
  if (cancel) cancel->attach(cookie);
  // 4. Draw.
  const vt_matrix m{settings.x_scale, 0, 0, settings.y_scale, settings.x_offset, settings.y_offset};
  vt_pdf_set_messages(pdf, on_message, &listener);
  FilterSelf filter{interpret.colors};
  const int status = vt_pdf_render_plate(pdf, static_cast<int>(page), buffer.data(), static_cast<int>(dims->width),
                                         static_cast<int>(dims->height), m, settings.background.data(), cookie,
                                         interpret.colors ? &kFilterCalls : nullptr, &filter, plate);
  vt_pdf_set_messages(pdf, nullptr, nullptr);
  const bool troubled = vt_cookie_errors(cookie) > 0 || vt_cookie_incomplete(cookie) > 0;
  if (cancel) cancel->detach(cookie);
  vt_cookie_free(cookie);
  // 5. Cancelled while drawing, whatever the renderer got done.
  if ((cancel && cancel->cancelled()) || status == VT_CANCELLED) return std::unexpected(Error{ErrorKind::cancelled});
  // 6. A page that ran out of its memory budget is drawn as far as it got: a content warning.
  if (status != VT_OK && status != VT_ALLOC) return std::unexpected(Error{ErrorKind::internal});
  if (status == VT_ALLOC || troubled || listener.pending.load(std::memory_order_relaxed) > 0)
    listener.flags.fetch_or(kContent, std::memory_order_relaxed);
  const std::uint8_t f = listener.flags.load(std::memory_order_relaxed);
  return Warnings{(f & kImage) != 0, (f & kFont) != 0, (f & kContent) != 0};
}

}  // namespace vt::pdf::raster
