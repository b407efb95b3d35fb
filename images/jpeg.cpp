// libjpeg's default error handler calls exit, and its errors longjmp out of the library: each run
// sits in one function of plain locals, with every object that has a destructor owned by its caller.
#include "images/jpeg.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vt::images::jpeg {

namespace {

// All that libjpeg keeps for one run. It lives in the frame of `go` or `picked`, so a longjmp out
// of the library skips no destructor and the decompressor is destroyed on every way out. `cinfo`
// holds pointers to `err`, `progress` and the object itself, so it must stay where it is once
// `run` has begun.
struct Read {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  // Stays false when jpeg_create_decompress itself fails, which keeps the destructor away from a
  // struct that was not fully set up.
  bool created = false;
  ~Read() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

Read& owner(j_common_ptr c) { return *static_cast<Read*>(c->client_data); }

// libjpeg requires that error_exit does not return; the jump lands at the setjmp in `run`, which
// then reports failure.
[[noreturn]] void on_error(j_common_ptr c) { std::longjmp(owner(c).jump, 1); }
void on_output(j_common_ptr) {}
// Warnings about corrupt data arrive here and are dropped, so decoding goes on and a damaged file
// may still give pixels.
void on_emit(j_common_ptr, int) {}
// libjpeg calls this as it works, which makes it the place to stop a file with endless scans: scan
// 1001 ends the run like any decoder error.
void on_progress(j_common_ptr c) {
  if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > k_max_scans) on_error(c);
}

// Whatever has no counterpart here becomes `unknown`, which both decode_jpeg and decode_cmyk turn
// down.
Space space_of(J_COLOR_SPACE s) {
  switch (s) {
    case JCS_GRAYSCALE: return Space::grey;
    case JCS_RGB: return Space::rgb;
    case JCS_YCbCr: return Space::ycbcr;
    case JCS_CMYK: return Space::cmyk;
    case JCS_YCCK: return Space::ycck;
    default: return Space::unknown;
  }
}

enum class Stop : std::uint8_t { header, pixels };

// Everything that can longjmp happens in here; `r` and `out` belong to the caller.
// With `picks`, the image is decoded at 1/`denom` scale and only the picked pixels of each scaled
// row are kept, through one row buffer (`line_buffer`).
bool run(Read& r, codec::Bytes data, Stop stop, Output output, const codec::Limits& limits,
         std::uint64_t max_pixels, bool want_icc, Decoded& out, const codec::Picks* picks = nullptr,
         unsigned denom = 1, std::vector<std::uint8_t>* line_buffer = nullptr) {
  r.cinfo.err = jpeg_std_error(&r.err);
  r.err.error_exit = on_error;
  r.err.output_message = on_output;
  r.err.emit_message = on_emit;
  // Set before the decompressor is created: creation clears the struct but keeps `err` and
  // `client_data`, so an error inside it already finds its way to `jump`.
  r.cinfo.client_data = &r;
  // Every libjpeg error below comes back to this line with 1. `out` may then be half filled, so
  // callers drop it on false.
  if (setjmp(r.jump)) return false;
  jpeg_create_decompress(&r.cinfo);
  r.created = true;
  // The field is a long, which has 32 bits on some platforms; a larger limit is cut to LONG_MAX
  // rather than wrapping negative.
  r.cinfo.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(limits.max_alloc, LONG_MAX));
  r.progress.progress_monitor = on_progress;
  r.cinfo.progress = &r.progress;
  jpeg_mem_src(&r.cinfo, data.data(), static_cast<unsigned long>(data.size()));
  // APP2 segments carry the ICC profile. libjpeg discards them unless told before the header is
  // read, and 0xFFFF keeps each at full length.
  if (want_icc) jpeg_save_markers(&r.cinfo, JPEG_APP0 + 2, 0xFFFF);
  if (jpeg_read_header(&r.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  const std::uint32_t w = r.cinfo.image_width, h = r.cinfo.image_height;
  if (w == 0 || h == 0 || w > k_max_side || h > k_max_side) return false;
  out.header = {w, h, space_of(r.cinfo.jpeg_color_space), r.cinfo.num_components};
  if (want_icc) {
    JOCTET* icc = nullptr;
    unsigned int length = 0;
    if (jpeg_read_icc_profile(&r.cinfo, &icc, &length) && icc && length > 0) {
      // Running out of memory here costs only the profile: the image goes on without it, and the
      // buffer libjpeg allocated still reaches the free below.
      try {
        out.icc.emplace(icc, icc + length);
      } catch (const std::bad_alloc&) {
        out.icc.reset();
      }
    }
    std::free(icc);
  }
  if (stop == Stop::header) return true;
  // With picks only one row and the picked pixels are held, so the whole-image limit does not
  // apply.
  if (!picks && std::uint64_t{w} * h > max_pixels) return false;
  switch (output) {
    case Output::grey: r.cinfo.out_color_space = JCS_GRAYSCALE; break;
    case Output::rgb: r.cinfo.out_color_space = JCS_RGB; break;
    case Output::rgba: r.cinfo.out_color_space = JCS_EXT_RGBA; break;
    case Output::as_stored: r.cinfo.out_color_space = r.cinfo.jpeg_color_space; break;
  }
  r.cinfo.scale_num = 1;
  r.cinfo.scale_denom = denom;
  jpeg_calc_output_dimensions(&r.cinfo);
  const int channels = r.cinfo.output_components;
  // Scaled sides round up: 1001 pixels at denom 8 give (1001 + 7) / 8 = 126. The buffers are sized
  // from these numbers, so a different answer from libjpeg ends the run before it writes a row.
  const std::uint32_t ow = (w + denom - 1) / denom, oh = (h + denom - 1) / denom;
  if (r.cinfo.output_width != ow || r.cinfo.output_height != oh) return false;
  out.channels = channels;
  if (picks) {
    // Only the last pick of each axis is compared with the scaled side, so both lists must be in
    // ascending order.
    if ((!picks->xs.empty() && picks->xs.back() >= ow) || (!picks->ys.empty() && picks->ys.back() >= oh)) return false;
    if (!codec::reserve_pixels(*line_buffer, checked_area(ow, static_cast<std::uint64_t>(channels)), limits) ||
        !codec::reserve_pixels(out.pixels, checked_area(picks->xs.size(), picks->ys.size(), static_cast<std::uint64_t>(channels)), limits))
      return false;
    jpeg_start_decompress(&r.cinfo);
    std::size_t next = 0;
    // `next` counts the picked rows already dealt with; once the last one is kept, the rows below
    // it are not decoded.
    while (r.cinfo.output_scanline < oh && next < picks->ys.size()) {
      const std::uint32_t y = r.cinfo.output_scanline;
      JSAMPROW line = line_buffer->data();
      if (jpeg_read_scanlines(&r.cinfo, &line, 1) != 1) return false;
      next = codec::keep_picked(line_buffer->data(), y, static_cast<std::size_t>(channels), *picks, next, out.pixels.data());
    }
    // Abort, not finish: jpeg_finish_decompress raises an error while rows are still unread, the
    // usual case here.
    jpeg_abort_decompress(&r.cinfo);
    return true;
  }
  if (!codec::reserve_pixels(out.pixels, checked_area(w, h, static_cast<std::uint64_t>(channels)), limits)) return false;
  jpeg_start_decompress(&r.cinfo);
  const std::size_t stride = std::size_t{w} * static_cast<std::size_t>(channels);
  while (r.cinfo.output_scanline < h) {
    // libjpeg writes straight into the output, row by row, at the offset of the scanline it is
    // about to deliver.
    JSAMPROW row = out.pixels.data() + std::size_t{r.cinfo.output_scanline} * stride;
    if (jpeg_read_scanlines(&r.cinfo, &row, 1) != 1) return false;
  }
  jpeg_abort_decompress(&r.cinfo);
  return true;
}

std::optional<Decoded> go(codec::Bytes data, Stop stop, Output output, const codec::Limits& limits,
                          std::uint64_t max_pixels, bool want_icc) {
  // Data without the start-of-image marker is refused before any libjpeg state is set up.
  if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  Read r;
  Decoded out;
  if (!run(r, data, stop, output, limits, max_pixels, want_icc, out)) return std::nullopt;
  return out;
}

std::uint8_t clamp_round(double v) {
  const double r = std::round(v);  // half away from zero
  return static_cast<std::uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

}  // namespace

std::optional<Header> read_header(codec::Bytes data, const codec::Limits& limits) {
  auto d = go(data, Stop::header, Output::as_stored, limits, UINT64_MAX, false);
  if (!d) return std::nullopt;
  return d->header;
}

std::optional<Decoded> decoder(codec::Bytes data, Output output, const codec::Limits& limits, std::uint64_t max_pixels,
                               bool want_icc) {
  return go(data, Stop::pixels, output, limits, max_pixels, want_icc);
}

std::optional<Decoded> picked(codec::Bytes data, Output output, unsigned denom, const codec::Picks& picks,
                              const codec::Limits& limits) {
  if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  if (denom != 1 && denom != 2 && denom != 4 && denom != 8) return std::nullopt;
  Read r;
  Decoded out;
  std::vector<std::uint8_t> row;
  if (!run(r, data, Stop::pixels, output, limits, UINT64_MAX, true, out, &picks, denom, &row)) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> icc_profile(codec::Bytes data, const codec::Limits& limits) {
  // Stops after the headers, so no pixel is decoded. None stands both for an unreadable file and
  // for one without a profile.
  auto d = go(data, Stop::header, Output::as_stored, limits, UINT64_MAX, true);
  if (!d) return std::nullopt;
  return std::move(d->icc);
}

// Walks the segments by their lengths from just after the two start bytes, without libjpeg. A
// broken chain or the end of the data counts as no marker.
bool adobe_marker(codec::Bytes d) {
  if (d.size() <= 5) return false;
  std::size_t pos = 2;
  while (pos + 1 < d.size() && d[pos] == 0xFF) {
    const std::uint8_t marker = d[pos + 1];
    if (marker == 0xD9 || marker == 0xDA) return false;
    // Nine bytes are the marker (2), its length (2) and "Adobe" (5), so the comparison stays
    // inside the data.
    if (marker == 0xEE && d.size() - pos >= 9 && std::memcmp(d.data() + pos + 4, "Adobe", 5) == 0) return true;
    if (d.size() - pos < 4) return false;
    // The stored length counts its own two bytes but not the marker: 00 0E moves on by 2 + 14 =
    // 16.
    pos += 2 + ((std::size_t{d[pos + 2]} << 8) | d[pos + 3]);
    if (pos > d.size() || d.size() - pos < 4) return false;
  }
  return false;
}

std::optional<std::pair<CmykRaster, std::optional<std::vector<std::uint8_t>>>> decode_cmyk(codec::Bytes data,
                                                                                           const codec::Limits& limits) {
  const auto header = read_header(data, limits);
  if (!header || (header->space != Space::cmyk && header->space != Space::ycck) || header->components != 4)
    return std::nullopt;
  if (std::uint64_t{header->width} * header->height > k_max_cmyk_pixels) return std::nullopt;
  auto d = decoder(data, Output::as_stored, limits, k_max_cmyk_pixels, true);
  if (!d || d->channels != 4 || d->pixels.size() != std::uint64_t{header->width} * header->height * 4)
    return std::nullopt;
  auto& px = d->pixels;
  if (header->space == Space::ycck) {
    // Turns Y, Cb, Cr into the stored, inverted C, M, Y and leaves K alone; the loop after it then
    // inverts all four. Stored 255, 128, 128, 0 becomes 0, 0, 0, 0 and ends as 255 in every ink.
    // No Adobe test is needed, since libjpeg reports YCCK only for files with that segment.
    for (std::size_t i = 0; i < px.size(); i += 4) {
      const double y = px[i], cb = px[i + 1] - 128.0, cr = px[i + 2] - 128.0;
      px[i] = static_cast<std::uint8_t>(255 - clamp_round(y + 1.402 * cr));
      px[i + 1] = static_cast<std::uint8_t>(255 - clamp_round(y - 0.344136 * cb - 0.714136 * cr));
      px[i + 2] = static_cast<std::uint8_t>(255 - clamp_round(y + 1.772 * cb));
    }
    for (auto& b : px) b = static_cast<std::uint8_t>(255 - b);
  } else if (adobe_marker(data)) {
    // Plain CMYK is inverted only when the Adobe segment says so; without it the samples already
    // mean 0 for no ink.
    for (auto& b : px) b = static_cast<std::uint8_t>(255 - b);
  }
  CmykRaster raster{std::move(px), std::nullopt, header->width, header->height};
  return std::pair{std::move(raster), std::move(d->icc)};
}

}  // namespace vt::images::jpeg

namespace vt::images::codec {

std::optional<PixelSize> jpeg_size(Bytes data) {
  const auto h = jpeg::read_header(data);
  if (!h) return std::nullopt;
  return PixelSize{h->width, h->height};
}

std::optional<std::vector<std::uint8_t>> jpeg_icc(Bytes data, const Limits& limits) {
  return jpeg::icc_profile(data, limits);
}

std::optional<Image> decode_jpeg(Bytes data, Target target, const Limits& limits) {
  const auto h = jpeg::read_header(data, limits);
  // Four-component files have their own road; the general one does not guess at their inks.
  if (!h || h->space == jpeg::Space::cmyk || h->space == jpeg::Space::ycck || h->space == jpeg::Space::unknown)
    return std::nullopt;
  const bool grey = h->space == jpeg::Space::grey;
  const auto output = target == Target::rgba8 ? jpeg::Output::rgba : grey ? jpeg::Output::grey : jpeg::Output::rgb;
  auto d = jpeg::decoder(data, output, limits);
  if (!d) return std::nullopt;
  Image out;
  out.width = h->width;
  out.height = h->height;
  // `source` records what the file held even when the data is expanded: a grey file asked for as
  // rgba8 has source l8 and type rgba8.
  out.source = grey ? ColourType::l8 : ColourType::rgb8;
  out.type = target == Target::rgba8 ? ColourType::rgba8 : out.source;
  out.data = std::move(d->pixels);
  return out;
}

}  // namespace vt::images::codec
