/*
 * Reads TIFF images held in memory through libtiff, whose file access is replaced by callbacks
 * over a byte range. TiffDecoder::open sets up the handle and refuses images without dimensions;
 * the other methods then query tags or decode pixels from that one handle. Pixels come out as raw
 * samples in one buffer, strip by strip through a callback, or converted to RGBA by libtiff.
 * Failures are reported as nullopt or false, and libtiff's own messages are silenced.
 * first_ifd_entry stands apart: it parses the directory bytes itself, without libtiff.
 */
#include "images/tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

namespace vt::images {

// read_rgba lets libtiff write 32-bit words straight into a byte vector. Red is in the lowest bits
// of each word, so it comes first in memory only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "libtiff's packed RGBA is read as R, G, B, A bytes");

// The reader's position in the bytes: outside the unnamed namespace because the decoder's state,
// declared in the header, holds it.
struct TiffClient {
  codec::Bytes data;
  // May lie past the end of data after a seek; client_read checks for that before it subtracts.
  std::uint64_t pos = 0;
  // Total bytes handed to libtiff. Bytes read twice count twice, so this can exceed the size of
  // the data.
  std::uint64_t read = 0;
};

namespace {

// Gives a short count near the end: with 100 bytes and pos at 90, a request for 20 copies 10, and
// the next one returns 0.
tsize_t client_read(thandle_t h, tdata_t buf, tsize_t size) {
  auto* c = static_cast<TiffClient*>(h);
  if (size <= 0 || c->pos >= c->data.size()) return 0;
  const auto n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), c->data.size() - c->pos);
  std::memcpy(buf, c->data.data() + c->pos, n);
  c->pos += n;
  c->read += n;
  return static_cast<tsize_t>(n);
}
tsize_t client_write(thandle_t, tdata_t, tsize_t) { return -1; }
// Any whence other than SEEK_CUR and SEEK_END counts from the start. The overflow test subtracts
// so that it cannot wrap itself: with base 10, an offset of UINT64_MAX - 9 is refused, as the sum
// would come out as 0.
toff_t client_seek(thandle_t h, toff_t off, int whence) {
  auto* c = static_cast<TiffClient*>(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = c->pos;
  else if (whence == SEEK_END) base = c->data.size();
  // Offsets past the end are allowed (reads there give nothing); wrapping is not.
  if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
  c->pos = base + off;
  return c->pos;
}
int client_close(thandle_t) { return 0; }
toff_t client_size(thandle_t h) { return static_cast<TiffClient*>(h)->data.size(); }
// Returning 0 declines memory mapping, so libtiff has to fetch data through client_read, which
// keeps the count behind bytes_read.
int client_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void client_unmap(thandle_t, tdata_t, toff_t) {}

// A nonzero result tells libtiff that the message has been dealt with, so it does not go on to the
// process-wide handler.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Some paths of libtiff still report through the process-wide handlers.
void silence_globals() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

// Assembles n bytes into an integer, with no bounds check: the caller must ensure that at + n fits
// in d and that n is at most 8. The bytes 2A 00 give 42 when le is true and 0x2A00 when it is
// false.
std::uint64_t get(codec::Bytes d, std::size_t at, std::size_t n, bool le) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t b = d[at + i];
    v |= le ? b << (8 * i) : b << (8 * (n - 1 - i));
  }
  return v;
}

}  // namespace

// libtiff keeps the address of client as its handle, so State lives on the heap and stays put when
// a TiffDecoder is moved.
struct TiffDecoder::State {
  TiffClient client;
  TIFF* tif = nullptr;
  std::uint64_t max_alloc = 0;
  // The destructor body runs before the members are destroyed, so client still exists while
  // TIFFClose makes its last callbacks.
  ~State() {
    if (tif) TIFFClose(tif);
  }
};

TiffDecoder::TiffDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defaulted here because unique_ptr needs the complete State to
// delete it. A moved-from decoder holds a null state_, and its methods must not be called.
TiffDecoder::TiffDecoder(TiffDecoder&&) noexcept = default;
TiffDecoder& TiffDecoder::operator=(TiffDecoder&&) noexcept = default;
TiffDecoder::~TiffDecoder() = default;

std::optional<TiffDecoder> TiffDecoder::open(codec::Bytes data, const codec::Limits& limits) {
  silence_globals();
  auto state = std::make_unique<State>();
  state->client.data = data;
  state->max_alloc = limits.max_alloc;
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return std::nullopt;
  // tmsize_t is signed: without the cap at INT64_MAX, a larger limit would turn negative.
  TIFFOpenOptionsSetMaxSingleMemAlloc(
      opts, static_cast<tmsize_t>(std::min<std::uint64_t>(limits.max_alloc, INT64_MAX)));
  TIFFOpenOptionsSetErrorHandlerExtR(opts, quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, quiet, nullptr);
  state->tif = TIFFClientOpenExt("memory", "rm", &state->client, client_read, client_write, client_seek,
                                 client_close, client_size, client_map, client_unmap, opts);
  // libtiff has taken over the settings by now. Freeing before the check below releases the
  // options whether or not the open succeeded.
  TIFFOpenOptionsFree(opts);
  if (!state->tif) return std::nullopt;
  // A directory without sensible dimensions is refused here, so every decoder has them.
  std::uint32_t w = 0, h = 0;
  if (!TIFFGetField(state->tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(state->tif, TIFFTAG_IMAGELENGTH, &h) ||
      w == 0 || h == 0)
    return std::nullopt;
  return TiffDecoder(std::move(state));
}

// The results of the two calls can be ignored because open has already refused a missing or zero
// dimension.
PixelSize TiffDecoder::dimensions() const {
  std::uint32_t w = 0, h = 0;
  TIFFGetField(state_->tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(state_->tif, TIFFTAG_IMAGELENGTH, &h);
  return {w, h};
}

std::uint16_t TiffDecoder::bits_per_sample() const {
  std::uint16_t v = 1;
  TIFFGetFieldDefaulted(state_->tif, TIFFTAG_BITSPERSAMPLE, &v);
  return v;
}

std::uint16_t TiffDecoder::samples_per_pixel() const {
  std::uint16_t v = 1;
  TIFFGetFieldDefaulted(state_->tif, TIFFTAG_SAMPLESPERPIXEL, &v);
  return v;
}

std::uint16_t TiffDecoder::photometric() const {
  // Stands for a missing tag. It matches no case in colour(), which then gives nullopt.
  std::uint16_t v = 0xFFFF;
  TIFFGetField(state_->tif, TIFFTAG_PHOTOMETRIC, &v);
  return v;
}

std::uint16_t TiffDecoder::sample_format() const {
  std::uint16_t v = SAMPLEFORMAT_UINT;
  TIFFGetField(state_->tif, TIFFTAG_SAMPLEFORMAT, &v);
  return v;
}

// The sample count must fit the photometric kind exactly: RGB with 5 samples gives nullopt. A
// second grey or fourth RGB sample is taken as alpha without looking at its declared meaning,
// which extra_samples() returns. YCbCr is reported as rgb.
std::optional<TiffColour> TiffDecoder::colour() const {
  const auto spp = samples_per_pixel();
  switch (photometric()) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      if (spp == 1) return TiffColour::grey;
      if (spp == 2) return TiffColour::grey_alpha;
      break;
    case PHOTOMETRIC_RGB:
      if (spp == 3) return TiffColour::rgb;
      if (spp == 4) return TiffColour::rgba;
      break;
    case PHOTOMETRIC_YCBCR:
      if (spp == 3) return TiffColour::rgb;
      break;
    case PHOTOMETRIC_PALETTE:
      if (spp == 1) return TiffColour::palette;
      break;
    case PHOTOMETRIC_SEPARATED:
      if (spp == 4) return TiffColour::cmyk;
      if (spp == 5) return TiffColour::cmyk_alpha;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Use this only for tags that libtiff returns as one 16-bit value. The pointer goes through a
// variadic call, so the compiler cannot catch a tag of another width, which would write past v.
std::optional<std::uint16_t> TiffDecoder::tag_u16(std::uint32_t tag) const {
  std::uint16_t v = 0;
  if (!TIFFGetField(state_->tif, tag, &v)) return std::nullopt;
  return v;
}

// nullopt means that the tag is absent, an empty vector that it is present with no entries. The
// array belongs to libtiff, so it is copied out.
std::optional<std::vector<std::uint16_t>> TiffDecoder::extra_samples() const {
  std::uint16_t count = 0;
  std::uint16_t* values = nullptr;
  if (!TIFFGetField(state_->tif, TIFFTAG_EXTRASAMPLES, &count, &values)) return std::nullopt;
  if (count > 0 && !values) return std::nullopt;
  return std::vector<std::uint16_t>(values, values + count);
}

// Returns all reds, then all greens, then all blues. At 8 bits each part has 256 entries, so index
// i has its red at i, its green at 256 + i and its blue at 512 + i.
std::optional<std::vector<std::uint16_t>> TiffDecoder::colour_map() const {
  const auto bits = bits_per_sample();
  if (bits > 16) return std::nullopt;
  std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  if (!TIFFGetField(state_->tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return std::nullopt;
  const std::size_t n = std::size_t{1} << bits;
  std::vector<std::uint16_t> out;
  out.reserve(3 * n);
  out.insert(out.end(), r, r + n);
  out.insert(out.end(), g, g + n);
  out.insert(out.end(), b, b + n);
  return out;
}

std::optional<std::vector<std::uint8_t>> TiffDecoder::icc_profile() const {
  std::uint32_t count = 0;
  void* data = nullptr;
  if (!TIFFGetField(state_->tif, TIFFTAG_ICCPROFILE, &count, &data) || !data || count == 0) return std::nullopt;
  const auto* p = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(p, p + count);
}

std::uint64_t TiffDecoder::bytes_read() const { return state_->client.read; }

// Returns interleaved samples, each row padded to a whole byte, placed at the end of a buffer of
// at least buffer_bytes. If the samples take 300 bytes and buffer_bytes is 400, offset is 100 and
// the spare room lies in front.
std::optional<TiffSamples> TiffDecoder::read_samples(std::uint64_t buffer_bytes) const {
  TIFF* tif = state_->tif;
  const auto [w, h] = dimensions();
  const std::uint16_t bits = bits_per_sample();
  const std::uint16_t spp = samples_per_pixel();
  if (spp == 0 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) return std::nullopt;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  // With one sample per pixel, both planar layouts are the same, so such a file takes the simpler
  // path.
  const bool separate = planar == PLANARCONFIG_SEPARATE && spp > 1;
  // The interleaving below copies whole bytes and cannot merge samples smaller than that.
  if (separate && bits < 8) return std::nullopt;

  const auto row_bits = checked_area(w, spp, bits);
  if (!row_bits) return std::nullopt;
  // Rounds up to whole bytes: 10 pixels of one 1-bit sample take 2 bytes.
  const std::uint64_t row = (*row_bits + 7) / 8;
  TiffSamples out;
  out.bits = bits;
  const auto size = checked_area(row, h);
  if (!size) return std::nullopt;
  const std::uint64_t total = std::max(*size, buffer_bytes);
  if (!codec::reserve_pixels(out.bytes, total, codec::Limits{state_->max_alloc})) return std::nullopt;
  out.offset = static_cast<std::size_t>(total - *size);
  std::uint8_t* dst = out.bytes.data() + out.offset;

  if (TIFFIsTiled(tif)) {
    if (separate) return std::nullopt;
    std::uint32_t tw = 0, th = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || tw == 0 ||
        th == 0)
      return std::nullopt;
    const tmsize_t tile_size = TIFFTileSize(tif);
    const auto tile_row_bits = checked_area(tw, spp, bits);
    if (tile_size <= 0 || !tile_row_bits || static_cast<std::uint64_t>(tile_size) > state_->max_alloc)
      return std::nullopt;
    const std::uint64_t tile_row = (*tile_row_bits + 7) / 8;
    // The copy below steps through the tile by tile_row, so a tile buffer too short for th such
    // rows is refused.
    if (tile_row * th > static_cast<std::uint64_t>(tile_size)) return std::nullopt;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tile_size));
    for (std::uint32_t y = 0; y < h; y += th) {
      for (std::uint32_t x = 0; x < w; x += tw) {
        if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0), tile.data(), tile_size) < 0)
          return std::nullopt;
        // Tiles at the right and bottom edges reach beyond the image, and only the part inside is
        // copied. For 8-bit RGB 100 pixels wide with 64-pixel tiles, the second tile has cols 36,
        // x_byte 192 and n 108, which ends exactly at the row length of 300.
        const std::uint64_t cols = std::min<std::uint64_t>(tw, w - x);
        // Tile widths are multiples of 16, so a tile starts on a whole byte even at 1 bit.
        const std::uint64_t x_byte = std::uint64_t{x} * spp * bits / 8;
        const std::uint64_t n = (cols * spp * bits + 7) / 8;
        const std::uint32_t rows = std::min<std::uint32_t>(th, h - y);
        for (std::uint32_t r = 0; r < rows; ++r)
          std::memcpy(dst + (std::uint64_t{y} + r) * row + x_byte, tile.data() + r * tile_row, n);
      }
    }
    return out;
  }

  std::uint32_t rps = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
  // libtiff's default for a missing tag is a huge number that means one strip for the whole image;
  // clamping to h gives just that and keeps the sizes below small.
  if (rps == 0 || rps > h) rps = h;
  // Division rounded up, without the overflow that h + rps - 1 could cause: 100 rows in strips of
  // 32 make 99 / 32 + 1 = 4 strips, the last with 4 rows.
  const std::uint32_t strips_per_plane = (h - 1) / rps + 1;
  if (!separate) {
    for (std::uint32_t s = 0; s < strips_per_plane; ++s) {
      const std::uint64_t rows = std::min<std::uint64_t>(rps, h - std::uint64_t{s} * rps);
      const std::uint64_t want = rows * row;
      const tmsize_t got = TIFFReadEncodedStrip(tif, s, dst + std::uint64_t{s} * rps * row, static_cast<tmsize_t>(want));
      // A strip that decodes to fewer bytes than its rows need fails the whole read, so no partly
      // filled image is returned.
      if (got < 0 || static_cast<std::uint64_t>(got) < want) return std::nullopt;
    }
    return out;
  }
  // Separate planes: one plane at a time, each strip interleaved into place.
  const std::uint64_t bytes = bits / 8;
  const std::uint64_t plane_row = std::uint64_t{w} * bytes;
  std::vector<std::uint8_t> strip;
  if (!codec::reserve_pixels(strip, checked_area(plane_row, rps), codec::Limits{state_->max_alloc}))
    return std::nullopt;
  for (std::uint16_t p = 0; p < spp; ++p) {
    for (std::uint32_t s = 0; s < strips_per_plane; ++s) {
      const std::uint64_t rows = std::min<std::uint64_t>(rps, h - std::uint64_t{s} * rps);
      const std::uint64_t want = rows * plane_row;
      // Strips are numbered plane after plane: with 4 strips per plane, strip 1 of plane 2 is
      // number 9.
      const tmsize_t got = TIFFReadEncodedStrip(tif, std::uint32_t{p} * strips_per_plane + s, strip.data(),
                                                static_cast<tmsize_t>(want));
      if (got < 0 || static_cast<std::uint64_t>(got) < want) return std::nullopt;
      for (std::uint64_t r = 0; r < rows; ++r) {
        // Each plane starts at its own sample within the first pixel, then moves on a whole pixel
        // at a time. With four 16-bit samples, plane 2 starts at byte 4 and advances by 8.
        std::uint8_t* o = dst + (std::uint64_t{s} * rps + r) * row + p * bytes;
        const std::uint8_t* i = strip.data() + r * plane_row;
        for (std::uint32_t x = 0; x < w; ++x, o += spp * bytes, i += bytes) std::memcpy(o, i, bytes);
      }
    }
  }
  return out;
}

// Decodes with just one strip in memory. The sink gets the first row, the number of rows and the
// packed bytes; the buffer is reused, so the pointer is good only during the call. A sink that
// returns false stops the loop, and the result is then the same false as for a failed read. Tiled
// images and separate planes are refused before the sink is first called.
bool TiffDecoder::for_each_strip(
    const std::function<bool(std::uint32_t, std::uint32_t, const std::uint8_t*)>& sink) const {
  TIFF* tif = state_->tif;
  const auto [w, h] = dimensions();
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  if (TIFFIsTiled(tif) || (planar == PLANARCONFIG_SEPARATE && samples_per_pixel() > 1)) return false;
  const auto row_bits = checked_area(w, samples_per_pixel(), bits_per_sample());
  if (!row_bits) return false;
  const std::uint64_t row = (*row_bits + 7) / 8;
  std::uint32_t rps = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
  if (rps == 0 || rps > h) rps = h;
  std::vector<std::uint8_t> strip;
  if (!codec::reserve_pixels(strip, checked_area(row, rps), codec::Limits{state_->max_alloc})) return false;
  for (std::uint32_t s = 0, y = 0; y < h; ++s, y += rps) {
    const std::uint32_t rows = std::min(rps, h - y);
    const std::uint64_t want = rows * row;
    const tmsize_t got = TIFFReadEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(want));
    if (got < 0 || static_cast<std::uint64_t>(got) < want || !sink(y, rows, strip.data())) return false;
  }
  return true;
}

std::optional<RgbaImage> TiffDecoder::read_rgba() const {
  TIFF* tif = state_->tif;
  char message[1024];
  if (!TIFFRGBAImageOK(tif, message)) return std::nullopt;
  const auto [w, h] = dimensions();
  RgbaImage out{w, h, {}};
  if (!codec::reserve_pixels(out.pixels, checked_area(w, h, 4), codec::Limits{state_->max_alloc}))
    return std::nullopt;
  TIFFRGBAImage img;
  // The 0 tells libtiff not to stop at read errors, so a damaged file can still give an image here
  // where read_samples would give none.
  if (!TIFFRGBAImageBegin(&img, tif, 0, message)) return std::nullopt;
  // Must come after Begin, which sets its own default, and before Get, so that the top row is
  // written first.
  img.req_orientation = ORIENTATION_TOPLEFT;
  const int ok = TIFFRGBAImageGet(&img, reinterpret_cast<std::uint32_t*>(out.pixels.data()), w, h);
  const bool alpha = img.alpha != 0;
  TIFFRGBAImageEnd(&img);
  if (!ok) return std::nullopt;
  // libtiff hands out premultiplied colour for both kinds of alpha; callers want it straight.
  if (alpha) {
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
      const unsigned a = out.pixels[i + 3];
      for (int c = 0; c < 3; ++c) {
        const unsigned v = out.pixels[i + c];
        // Adding a / 2 rounds to nearest: v 64 with a 128 gives (16320 + 64) / 128 = 128. The cap
        // is for colour greater than its alpha, such as 200 with 100, which would give 510. Zero
        // alpha is handled apart to avoid dividing by zero.
        out.pixels[i + c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (v * 255 + a / 2) / a));
      }
    }
  }
  return out;
}

// Searches the first directory only. An entry with the right tag but another type or count than
// asked for is passed over and the search goes on. The last member of the result is the position
// of the entry's value field, not the value; data too large for that field is stored elsewhere,
// and the field then holds its offset.
std::optional<IfdEntry> first_ifd_entry(codec::Bytes d, std::uint16_t tag, std::optional<std::uint16_t> type,
                                        std::optional<std::uint64_t> count) {
  if (d.size() < 8) return std::nullopt;
  const bool le = d[0] == 'I' && d[1] == 'I';
  // 43 marks BigTIFF, with its 64-bit offsets and counts. Any other number is read as the classic
  // layout.
  const bool big = get(d, 2, 2, le) == 43;
  if (big && d.size() < 16) return std::nullopt;
  const std::uint64_t ifd = big ? get(d, 8, 8, le) : get(d, 4, 4, le);
  // A classic entry is tag 2, type 2, count 4 and value 4 bytes, so the value sits at 8 of 12. In
  // BigTIFF the count and value take 8 bytes each, which puts it at 12 of 20.
  const std::size_t count_size = big ? 8 : 2, entry_size = big ? 20 : 12, value_at = big ? 12 : 8;
  // Comparing ifd with the size first keeps the subtraction from wrapping on a huge offset.
  if (ifd > d.size() || d.size() - ifd < count_size) return std::nullopt;
  const std::uint64_t entries = get(d, ifd, count_size, le);
  std::uint64_t at = ifd + count_size;
  // The entry count comes from the file and may be far too large, so the bytes left also bound the
  // loop. at never passes d.size(), which keeps the subtraction valid and each get within the
  // data.
  for (std::uint64_t i = 0; i < entries && d.size() - at >= entry_size; ++i, at += entry_size) {
    const auto t = static_cast<std::uint16_t>(get(d, at, 2, le));
    const auto ty = static_cast<std::uint16_t>(get(d, at + 2, 2, le));
    const std::uint64_t n = get(d, at + 4, big ? 8 : 4, le);
    if (t == tag && (!type || *type == ty) && (!count || *count == n)) return IfdEntry{ty, n, at + value_at};
  }
  return std::nullopt;
}

}  // namespace vt::images
