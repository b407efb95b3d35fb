// libpng fails by longjmp: each run sits in one function of plain locals, with every object that
// has a destructor owned by its caller.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "images/codec.h"
#include "images/png_write.h"

namespace vt::images::codec {

namespace {

constexpr std::uint64_t k_chunk_cap = 64ull << 20;

struct PngRead {
  Bytes data;
  std::size_t pos = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warn(png_structp, png_const_charp) {}

void read_cb(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
  if (n > r->data.size() - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->data.data() + r->pos, n);
  r->pos += n;
}

bool start(PngRead& r, Bytes data) {
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return false;
  r.data = data;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, warn);
  if (!r.png) return false;
  r.info = png_create_info_struct(r.png);
  if (!r.info) return false;
  png_set_read_fn(r.png, &r, read_cb);
  return true;
}

// The header read and the transforms to the target; the caller has set the jump. False when the
// rows would not come out in the target's layout.
bool prepare(PngRead& r, Target target, const Limits& limits, Image& out) {
  // The allocation limit bounds the pixels; the side limits only keep to what PNG itself allows.
  png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(r.png, static_cast<png_alloc_size_t>(std::min(limits.max_alloc, k_chunk_cap)));
  png_read_info(r.png, r.info);
  const png_uint_32 w = png_get_image_width(r.png, r.info), h = png_get_image_height(r.png, r.info);
  const int depth = png_get_bit_depth(r.png, r.info), type = png_get_color_type(r.png, r.info);
  const bool trns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || trns;
  const bool deep = depth == 16;
  const bool grey = (type & PNG_COLOR_MASK_COLOR) == 0;
  if (grey) out.source = alpha ? (deep ? ColourType::la16 : ColourType::la8) : (deep ? ColourType::l16 : ColourType::l8);
  else out.source = alpha ? (deep ? ColourType::rgba16 : ColourType::rgba8) : (deep ? ColourType::rgb16 : ColourType::rgb8);
  png_set_expand(r.png);
  if (target == Target::rgba8) {
    png_set_scale_16(r.png);
    png_set_gray_to_rgb(r.png);
    if (!alpha) png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    out.type = ColourType::rgba8;
  } else {
    if (deep) png_set_swap(r.png);
    out.type = out.source;
  }
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  out.width = w;
  out.height = h;
  const auto want_row = checked_area(w, channels(out.type), sample_bytes(out.type));
  return want_row && png_get_rowbytes(r.png, r.info) == *want_row;
}

bool run_decode(PngRead& r, Target target, const Limits& limits, Image& out, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  if (!prepare(r, target, limits, out)) return false;
  const png_uint_32 h = out.height;
  const std::size_t row = png_get_rowbytes(r.png, r.info);
  if (!reserve_pixels(out.data, checked_area(row, h), limits)) return false;
  try {
    rows.resize(h);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.data.data() + std::size_t{y} * row;
  png_read_image(r.png, rows.data());
  return true;
}

// One row buffer; the picked pixels of each row are kept as it goes by.
bool run_picked(PngRead& r, const Picks& picks, const Limits& limits, Image& out, std::vector<std::uint8_t>& row) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  if (!prepare(r, Target::rgba8, limits, out)) return false;
  if (png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE) return false;
  for (const std::uint32_t x : picks.xs)
    if (x >= out.width) return false;
  for (const std::uint32_t y : picks.ys)
    if (y >= out.height) return false;
  if (!reserve_pixels(row, checked_area(out.width, 4), limits) ||
      !reserve_pixels(out.data, checked_area(picks.xs.size(), picks.ys.size(), 4), limits))
    return false;
  std::size_t next = 0;
  for (png_uint_32 y = 0; y < out.height && next < picks.ys.size(); ++y) {
    png_read_row(r.png, row.data(), nullptr);
    next = keep_picked(row.data(), y, 4, picks, next, out.data.data());
  }
  out.width = static_cast<std::uint32_t>(picks.xs.size());
  out.height = static_cast<std::uint32_t>(picks.ys.size());
  return true;
}

bool run_icc(PngRead& r, const Limits& limits, std::vector<std::uint8_t>& out) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_chunk_malloc_max(r.png, static_cast<png_alloc_size_t>(std::min(limits.max_alloc, k_chunk_cap)));
  png_read_info(r.png, r.info);
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (!png_get_iCCP(r.png, r.info, &name, &compression, &profile, &length) || !profile || length == 0) return false;
  try {
    out.assign(profile, profile + length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

std::optional<Image> decode_png(Bytes data, Target target, const Limits& limits) {
  PngRead r;
  if (!start(r, data)) return std::nullopt;
  Image out;
  std::vector<png_bytep> rows;
  if (!run_decode(r, target, limits, out, rows)) return std::nullopt;
  return out;
}

std::optional<Image> decode_png_picked(Bytes data, const Picks& picks, const Limits& limits) {
  PngRead r;
  if (!start(r, data)) return std::nullopt;
  Image out;
  std::vector<std::uint8_t> row;
  if (!run_picked(r, picks, limits, out, row)) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> png_icc(Bytes data, const Limits& limits) {
  PngRead r;
  if (!start(r, data)) return std::nullopt;
  std::vector<std::uint8_t> out;
  if (!run_icc(r, limits, out)) return std::nullopt;
  return out;
}

namespace {
/// Images up to this many bytes of pixels are compressed once.
constexpr std::uint64_t k_png_write_once_bytes = 4u << 20;
}  // namespace

std::optional<std::vector<std::uint8_t>> encode_png(const RgbaImage& image) {
  return encode_png(image, PngEffort::small);
}

std::optional<std::vector<std::uint8_t>> encode_png(const RgbaImage& image, PngEffort effort) {
  const auto bytes = checked_area(image.width, image.height, 4);
  if (!bytes || *bytes != image.pixels.size() || image.width == 0 || image.height == 0 ||
      image.width > 0x7FFFFFFFu / 4)
    return std::nullopt;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  if (effort == PngEffort::fast) png.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = 0;
  std::vector<std::uint8_t> out;
  // A small image is written once into room for its largest PNG; a large one is measured first
  // (written twice) rather than given room for several times its likely size.
  if (*bytes <= k_png_write_once_bytes) {
    size = PNG_IMAGE_PNG_SIZE_MAX(png);
  } else if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  out.resize(size);
  const int ok = png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr);
  png_image_free(&png);
  if (!ok) return std::nullopt;
  out.resize(size);
  // The room left over would stay with the bytes for as long as they are kept.
  out.shrink_to_fit();
  return out;
}

}  // namespace vt::images::codec
