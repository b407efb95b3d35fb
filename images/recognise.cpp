/*
 * Tells image formats apart by their leading bytes and reads sizes and TIFF palettes without
 * decoding pixels. The signature tests at the top feed the MIME lookup and the size functions,
 * while the TIFF queries share one gate that checks the signature before a decoder is opened.
 * Natural size branches to SVG or EPS first and falls back to the pixel size for other data. The
 * functions keep no state between calls, and the size and TIFF queries report failure as an empty
 * optional or false.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "base/utf8.h"
#include "doc/white_space.h"
#include "images/eps.h"
#include "images/images.h"
#include "images/svg.h"

namespace vt::images {

namespace {

constexpr std::size_t k_svg_window = 4096;
constexpr std::uint16_t k_photometric = 262, k_samples_per_pixel = 277, k_colour_map = 320;

bool starts(Bytes d, std::string_view sig) {
  // The size test comes first so that memcmp never reads past the end of short or empty data.
  return d.size() >= sig.size() && std::memcmp(d.data(), sig.data(), sig.size()) == 0;
}

bool tiff_signature(Bytes d) {
  // The explicit length 4 keeps the zero byte inside each signature; built from the bare literal,
  // "MM\0*" would shrink to "MM" and match far more data.
  return starts(d, std::string_view("II*\0", 4)) || starts(d, std::string_view("MM\0*", 4)) ||
         starts(d, std::string_view("II+\0", 4)) || starts(d, std::string_view("MM\0+", 4));
}

}  // namespace

bool is_pdf(Bytes data) { return starts(data, "%PDF"); }
bool is_psd(Bytes data) { return starts(data, "8BPS"); }

bool is_svg(Bytes data) {
  // Only this prefix is searched, so a root element that starts after a longer prolog is not
  // recognised.
  const auto window = data.first(std::min(data.size(), k_svg_window));
  const std::string text =
      base::utf8::sanitize(std::string_view(reinterpret_cast<const char*>(window.data()), window.size()));
  std::string_view rest = text;
  static constexpr std::string_view bom = "\xEF\xBB\xBF";
  while (rest.starts_with(bom)) rest.remove_prefix(bom.size());
  while (!rest.empty()) {
    const auto d = base::utf8::decode(rest, 0);
    if (!doc::is_white_space(d.code_point)) break;
    rest.remove_prefix(d.length);
  }
  // Markup must come first, after byte order marks and white space; "<svg" may then follow an XML
  // declaration, a comment or a document type. The search is case-sensitive.
  if (!rest.starts_with('<')) return false;
  static constexpr std::string_view needle = "<svg";
  return std::search(rest.begin(), rest.end(), std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) !=
         rest.end();
}

std::string_view mime(Bytes data) {
  if (eps::is_eps(data)) return "application/postscript";
  if (is_pdf(data)) return "application/pdf";
  if (is_psd(data)) return "image/vnd.adobe.photoshop";
  if (is_svg(data)) return "image/svg+xml";
  switch (codec::guess_format(data)) {
    case codec::Format::png: return "image/png";
    case codec::Format::jpeg: return "image/jpeg";
    case codec::Format::gif: return "image/gif";
    case codec::Format::webp: return "image/webp";
    case codec::Format::tiff: return "image/tiff";
    case codec::Format::bmp: return "image/bmp";
    default: return "application/octet-stream";
  }
}

std::optional<TiffDecoder> tiff_decoder(Bytes data, const codec::Limits& limits) {
  if (!tiff_signature(data)) return std::nullopt;
  return TiffDecoder::open(data, limits);
}

bool is_cmyk_tiff(Bytes data, const codec::Limits& limits) {
  const auto t = tiff_decoder(data, limits);
  // False also covers data that is no TIFF or does not open, so it does not prove another colour
  // model.
  if (!t) return false;
  const auto c = t->colour();
  return c == TiffColour::cmyk || c == TiffColour::cmyk_alpha;
}

std::optional<PaletteTiff> palette_tiff(Bytes data, const codec::Limits& limits) {
  const auto t = tiff_decoder(data, limits);
  if (!t) return std::nullopt;
  // The directory as stored decides presence and counts; libtiff fills defaults and trims maps.
  if (!first_ifd_entry(data, k_photometric) || t->photometric() != 3) return std::nullopt;
  // An absent tag is accepted, but a stored one must say one sample per pixel.
  if (const auto spp = first_ifd_entry(data, k_samples_per_pixel); spp && t->samples_per_pixel() != 1)
    return std::nullopt;
  const std::uint16_t bits = t->bits_per_sample();
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return std::nullopt;
  // With 4 bits there are 16 colours, so the map must hold 48 values.
  const std::size_t n = std::size_t{1} << bits;
  const auto map_entry = first_ifd_entry(data, k_colour_map);
  if (!map_entry || map_entry->count != 3 * n) return std::nullopt;
  const auto map = t->colour_map();
  if (!map || map->size() != 3 * n) return std::nullopt;
  PaletteTiff out;
  out.bits = static_cast<std::uint8_t>(bits);
  out.size = t->dimensions();
  out.palette.resize(n);
  // The map stores all reds, then all greens, then all blues: with n = 16, colour 2 takes entries
  // 2, 18 and 34. The shift keeps the high byte of each 16-bit value, so 0xFFFF becomes 255.
  for (std::size_t i = 0; i < n; ++i)
    out.palette[i] = {static_cast<std::uint8_t>((*map)[i] >> 8), static_cast<std::uint8_t>((*map)[n + i] >> 8),
                      static_cast<std::uint8_t>((*map)[2 * n + i] >> 8)};
  return out;
}

std::optional<PixelSize> pixel_size(Bytes data, const codec::Limits& limits) {
  if (auto p = palette_tiff(data, limits)) return p->size;
  if (is_psd(data) && data.size() >= 26) {
    auto be32 = [&](std::size_t at) {
      return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
             (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
    };
    // The header stores height before width, both big-endian, hence the swapped offsets.
    return PixelSize{be32(18), be32(14)};
  }
  if (auto s = codec::read_dimensions(data, limits)) return s;
  if (auto t = tiff_decoder(data, limits)) return t->dimensions();
  return std::nullopt;
}

std::optional<NaturalSize> natural_size(Bytes data, const codec::Limits& limits) {
  // An SVG that fails to parse ends here with no size; the raster readers are not tried.
  if (is_svg(data)) return svg_natural_size(data);
  if (eps::is_eps(data)) {
    const auto box = eps::bounding_box(data);
    if (!box || !std::isfinite(box->width()) || !std::isfinite(box->height())) return std::nullopt;
    return NaturalSize{box->width(), box->height()};
  }
  const auto s = pixel_size(data, limits);
  if (!s) return std::nullopt;
  // One pixel counts as one unit here, whereas the SVG branch scales CSS pixels by 0.75.
  return NaturalSize{static_cast<double>(s->width), static_cast<double>(s->height)};
}

}  // namespace vt::images
