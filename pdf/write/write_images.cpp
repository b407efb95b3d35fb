/*
 * Turns pixels, JPEG data, PNG data and pages of other PDFs into objects of a Writer's qpdf graph.
 * An image maker checks its input, hashes what decides the result into a key and looks that up in
 * the writer's `shared_objects()`; on a miss it builds the stream and registers it, so equal input
 * yields one object per document. Colour spaces from ICC profiles are shared through the same map.
 * EmbeddedPdf parses a file, copies its pages in as form XObjects and has the writer hold the
 * source until `detach` has moved the copied stream data into the graph.
 */
#include "pdf/write/write_images.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <fmt/format.h>
#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include "geom/affine.h"
#include "pdfread/image_data.h"

namespace vt::pdf::write {

namespace {

// Makes the configuration error for image input that cannot be written; the embedded-page code
// reports faults of the placed file as document errors instead.
std::unexpected<WriteError> refuse(std::string text) {
  return std::unexpected(WriteError{WriteErrorKind::configuration, std::move(text)});
}

/// zlib at its default level, fed in pieces that fit its 32-bit counters.
std::string deflate_all(std::span<const std::uint8_t> data) {
  // Returns a complete zlib stream, also for empty data: the first pass then has nothing left to
  // feed and goes straight to Z_FINISH. Failures are thrown, so callers run this where exceptions
  // are caught.
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("image compression failed");
  std::string out(std::size_t(deflateBound(&z, uLong(data.size()))), '\0');
  // Both avail_in and avail_out are capped at 1 GiB a pass. An input of 2.5 GiB is offered as 1, 1
  // and 0.5 GiB, and the last piece carries Z_FINISH.
  constexpr std::size_t piece = std::size_t{1} << 30;
  std::size_t in = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // The position moves on by what zlib consumed, not by what was offered, so input left over
    // when the output window fills is offered again. total_out likewise gives the place where the
    // next output goes.
    const std::size_t n = std::min(piece, data.size() - in);
    const std::size_t at = std::size_t(z.total_out);
    z.next_in = const_cast<Bytef*>(data.data() + in);
    z.avail_in = uInt(n);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    z.avail_out = uInt(std::min(piece, out.size() - at));
    rc = ::deflate(&z, in + n == data.size() ? Z_FINISH : Z_NO_FLUSH);
    in += n - z.avail_in;
    if (rc != Z_OK && rc != Z_STREAM_END) break;
  }
  // The zlib state is released before the result code is checked, so the throw below does not leak
  // it. The buffer was sized by deflateBound and is cut to the bytes really produced.
  const std::size_t written = std::size_t(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error(fmt::format("image compression failed ({})", rc));
  out.resize(written);
  return out;
}

// The dictionary entries that colour images and their soft masks share. The caller still has to
// set the colour space, the bit depth and the data.
QPDFObjectHandle image_stream(Writer& writer, std::uint32_t w, std::uint32_t h, bool interpolate) {
  auto s = QPDFObjectHandle::newStream(&writer.graph());
  auto d = s.getDict();
  d.replaceKey("/Type", name("XObject"));
  d.replaceKey("/Subtype", name("Image"));
  d.replaceKey("/Width", QPDFObjectHandle::newInteger(w));
  d.replaceKey("/Height", QPDFObjectHandle::newInteger(h));
  // Interpolation is a request: under PDF/A-2b or with an output intent it is dropped silently
  // rather than refused.
  if (interpolate && !writer.under_standard()) d.replaceKey("/Interpolate", QPDFObjectHandle::newBool(true));
  return s;
}

QPDFObjectHandle device_space(PixelSpace space) {
  switch (space) {
    case PixelSpace::gray: return name("DeviceGray");
    case PixelSpace::rgb: return name("DeviceRGB");
    case PixelSpace::cmyk: return name("DeviceCMYK");
  }
  // Reached only by a value outside the enumerators; it keeps the function total.
  return name("DeviceGray");
}

// Falls back to a device space when there is no profile or when the profile is for another number
// of components: an RGB profile handed in with one-component samples gives DeviceGray, not an
// error.
QPDFObjectHandle space_of(Writer& writer, std::span<const std::uint8_t> icc, int n) {
  if (!icc.empty()) {
    if (auto space = icc_space(writer, icc, n); !space.isNull()) return space;
  }
  return device_space(n == 1 ? PixelSpace::gray : n == 3 ? PixelSpace::rgb : PixelSpace::cmyk);
}

// The kind keeps hashes of different inputs apart in the one shared map. The high half is printed
// first, because hash_bytes stores the low half at index 0.
std::string key_of(std::string_view kind, const Hash128& h) {
  return fmt::format("{} {:016x}{:016x}", kind, h[1], h[0]);
}

Hash128 hash_bytes(std::span<const std::uint8_t> data) {
  const XXH128_hash_t h = XXH3_128bits(data.data(), data.size());
  return {h.low64, h.high64};
}

// Last step of the image makers: makes the stream indirect and registers it. The key must be the
// one `known` was asked for, or the next equal image is built again.
SharedImage finished(Writer& writer, QPDFObjectHandle stream, std::uint32_t w, std::uint32_t h,
                     const std::string& key) {
  auto object = writer.graph().makeIndirectObject(stream);
  writer.shared_objects().emplace(key, object);
  return std::make_shared<const Image>(Image{object, w, h});
}

// On a hit the Image wrapper is new but refers to the object already in the graph. Width and
// height come from the caller, which is sound because the key covers the data that fixes them.
std::optional<SharedImage> known(Writer& writer, const std::string& key, std::uint32_t w, std::uint32_t h) {
  auto& shared = writer.shared_objects();
  if (auto it = shared.find(key); it != shared.end()) return std::make_shared<const Image>(Image{it->second, w, h});
  return std::nullopt;
}

/// A colour profile's data colour space matches `n` components.
bool profile_matches(std::span<const std::uint8_t> icc, int n) {
  // The data colour space is a four-byte signature at offset 16 of the ICC header, so 20 bytes are
  // the least needed to read it. The signature is padded with a space, hence "RGB ". Nothing else
  // in the profile is examined.
  if (icc.size() < 20) return false;
  const std::string_view space(reinterpret_cast<const char*>(icc.data() + 16), 4);
  return (n == 1 && space == "GRAY") || (n == 3 && space == "RGB ") || (n == 4 && space == "CMYK");
}

}  // namespace

namespace {

// Writes big-endian, as ICC requires: 0x02100000 becomes the bytes 02 10 00 00. The four bytes
// from `at` must already exist, since the vector is not grown.
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = std::uint8_t(v >> 8);
  out[at + 1] = std::uint8_t(v);
}
// An ICC s15Fixed16 number: 0.9642 times 65536 is 63189.8, rounded to 63190 and written as
// 0x0000F6D6. The step through int32 gives negative values their two's complement form.
std::uint32_t s15(double v) {
  return std::uint32_t(std::int32_t(std::lround(v * 65536.0)));
}
void sig(std::vector<std::uint8_t>& out, std::size_t at, const char* four) {
  std::memcpy(&out[at], four, 4);
}

/// A compact ICC version 2 display profile of sRGB: D50-adapted primaries, the sRGB curve sampled
/// at 128 points, shared by the three channels.
std::vector<std::uint8_t> make_srgb_v2() {
  constexpr std::size_t kTags = 9, kCurve = 128;
  const std::size_t table = 128, tags_end = table + 4 + kTags * 12;
  const std::size_t desc = tags_end, desc_size = 96;
  const std::size_t cprt = desc + desc_size, cprt_size = 20;
  const std::size_t xyz = cprt + cprt_size;  // wtpt, rXYZ, gXYZ, bXYZ, 20 bytes each
  const std::size_t curve = xyz + 80, curve_size = 12 + 2 * kCurve;
  const std::size_t size = curve + curve_size;
  // Zero-filled, so reserved fields, padding and string terminators below need no writing of their
  // own.
  std::vector<std::uint8_t> p((size + 3) / 4 * 4, 0);
  put32(p, 0, std::uint32_t(p.size()));
  put32(p, 8, 0x02100000);
  sig(p, 12, "mntr");
  sig(p, 16, "RGB ");
  sig(p, 20, "XYZ ");
  // The creation date is a constant rather than the clock, so the profile and a file embedding it
  // have the same bytes on each run.
  put16(p, 24, 2026), put16(p, 26, 1), put16(p, 28, 1);
  sig(p, 36, "acsp");
  // The illuminant of the profile connection space, which ICC fixes at D50; the white point tag
  // further down repeats the same values.
  put32(p, 68, s15(0.9642)), put32(p, 72, s15(1.0)), put32(p, 76, s15(0.8249));
  put32(p, table, kTags);
  std::size_t entry = table + 4;
  // Appends one 12-byte table entry and moves `entry` on. It is called as often as kTags says; a
  // tag added here needs that count raised, or its entry runs into the description data.
  auto tag = [&](const char* name, std::size_t offset, std::size_t length) {
    sig(p, entry, name);
    put32(p, entry + 4, std::uint32_t(offset));
    put32(p, entry + 8, std::uint32_t(length));
    entry += 12;
  };
  tag("desc", desc, desc_size);
  tag("cprt", cprt, cprt_size);
  tag("wtpt", xyz, 20);
  tag("rXYZ", xyz + 20, 20);
  tag("gXYZ", xyz + 40, 20);
  tag("bXYZ", xyz + 60, 20);
  // The three channels point to the same curve data, which ICC permits and which saves two copies
  // of 268 bytes.
  tag("rTRC", curve, curve_size);
  tag("gTRC", curve, curve_size);
  tag("bTRC", curve, curve_size);
  // textDescriptionType: ASCII "sRGB", no Unicode, no ScriptCode text.
  sig(p, desc, "desc");
  // The count includes the terminating zero: four letters and one. The zeros after it stand for
  // the empty Unicode and ScriptCode parts.
  put32(p, desc + 8, 5);
  std::memcpy(&p[desc + 12], "sRGB", 4);
  sig(p, cprt, "text");
  std::memcpy(&p[cprt + 8], "none", 4);
  const double white[3] = {0.9642, 1.0, 0.8249};
  // XYZ of red, green and blue, one row each. The columns add up to the white point within
  // rounding, for X 0.4361 + 0.3851 + 0.1431 = 0.9643, so equal full channels give white.
  const double primaries[3][3] = {{0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}};
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = xyz + std::size_t(i) * 20;
    sig(p, at, "XYZ ");
    const double* v = i == 0 ? white : primaries[i - 1];
    for (int k = 0; k < 3; ++k) put32(p, at + 8 + std::size_t(k) * 4, s15(v[k]));
  }
  sig(p, curve, "curv");
  put32(p, curve + 8, kCurve);
  for (std::size_t i = 0; i < kCurve; ++i) {
    // Dividing by kCurve - 1 puts the last sample at exactly 1, written as 65535. Samples 0 to 5
    // fall on the linear part (5 / 127 is 0.0394, giving 200); from sample 6 the power law
    // applies.
    const double x = double(i) / double(kCurve - 1);
    const double y = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    put16(p, curve + 12 + 2 * i, std::uint32_t(std::lround(y * 65535.0)));
  }
  return p;
}

}  // namespace

SharedBytes srgb_profile() {
  // Built at the first call and kept for the process; the initialisation of a local static is
  // thread-safe, and callers share the one buffer.
  static const SharedBytes bytes = std::make_shared<const std::vector<std::uint8_t>>(make_srgb_v2());
  return bytes;
}

int components(PixelSpace space) {
  switch (space) {
    case PixelSpace::gray: return 1;
    case PixelSpace::rgb: return 3;
    case PixelSpace::cmyk: return 4;
  }
  return 1;
}

Hash128 content_hash(const PixelSource& source, bool interpolate) {
  XXH3_state_t* state = XXH3_createState();
  if (!state) throw std::bad_alloc();
  XXH3_128bits_reset(state);
  // The size is hashed because the samples alone do not tell it: 16 gray bytes may be 2 x 8 or 4 x
  // 4 pixels. The interpolate flag is hashed because it changes the image dictionary.
  const std::uint32_t head[4] = {std::uint32_t(source.space()), source.width(), source.height(), interpolate ? 1u : 0u};
  XXH3_128bits_update(state, head, sizeof head);
  // Each part's length first, so that bytes moving between parts change the hash.
  for (auto part : {source.colour(), source.alpha(), source.icc()}) {
    const std::uint64_t n = part.size();
    XXH3_128bits_update(state, &n, sizeof n);
    XXH3_128bits_update(state, part.data(), part.size());
  }
  const XXH128_hash_t h = XXH3_128bits_digest(state);
  XXH3_freeState(state);
  return {h.low64, h.high64};
}

// Returns an indirect `[/ICCBased stream]` array, or null when the profile does not fit `n`;
// `space_of` takes the null as its cue for a device space.
QPDFObjectHandle icc_space(Writer& writer, std::span<const std::uint8_t> profile, int n) {
  if (!profile_matches(profile, n)) return QPDFObjectHandle::newNull();
  // `n` need not be part of the key: the check above ties it to the signature inside the profile,
  // so equal bytes mean equal `n`.
  const std::string key = key_of("icc", hash_bytes(profile));
  auto& shared = writer.shared_objects();
  if (auto it = shared.find(key); it != shared.end()) return it->second;
  auto s = QPDFObjectHandle::newStream(&writer.graph());
  s.replaceStreamData(deflate_all(profile), name("FlateDecode"), QPDFObjectHandle::newNull());
  s.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(n));
  auto space = QPDFObjectHandle::newArray();
  space.appendItem(name("ICCBased"));
  space.appendItem(writer.graph().makeIndirectObject(s));
  auto object = writer.graph().makeIndirectObject(space);
  shared.emplace(key, object);
  return object;
}

std::expected<SharedImage, WriteError> image_from_source(Writer& writer, const PixelSource& source,
                                                         bool interpolate) {
  // Widened to 64 bits so that the product of two 32-bit sides cannot wrap.
  const std::uint64_t w = source.width(), h = source.height();
  if (w == 0 || h == 0) return refuse("an image needs at least one pixel a side");
  const int n = components(source.space());
  const auto colour = source.colour();
  const auto alpha = source.alpha();
  // The limit is tested first, so multiplying by at most 4 components stays far below 64 bits. The
  // samples must fit exactly: 3 x 2 RGB pixels take 18 colour bytes and, if there is alpha, 6
  // alpha bytes.
  if (w * h > (std::uint64_t{1} << 40) || colour.size() != w * h * std::uint64_t(n))
    return refuse(fmt::format("image samples do not match its size {} x {}", w, h));
  if (!alpha.empty() && alpha.size() != w * h)
    return refuse(fmt::format("image alpha does not match its size {} x {}", w, h));
  return guard([&]() -> std::expected<SharedImage, WriteError> {
    const std::string key = key_of("image", content_hash(source, interpolate));
    // Looked up before a stream is made or anything is compressed, so a repeated image costs a
    // hash and leaves no unused stream in the graph.
    if (auto image = known(writer, key, source.width(), source.height())) return *image;
    auto s = image_stream(writer, source.width(), source.height(), interpolate);
    auto d = s.getDict();
    d.replaceKey("/ColorSpace", space_of(writer, source.icc(), n));
    d.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    s.replaceStreamData(deflate_all(colour), name("FlateDecode"), QPDFObjectHandle::newNull());
    if (!alpha.empty()) {
      auto m = image_stream(writer, source.width(), source.height(), interpolate);
      m.getDict().replaceKey("/ColorSpace", name("DeviceGray"));
      m.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
      m.replaceStreamData(deflate_all(alpha), name("FlateDecode"), QPDFObjectHandle::newNull());
      // The alpha becomes a gray image of the same size. It is made indirect because a PDF stream
      // cannot sit directly inside a dictionary.
      d.replaceKey("/SMask", writer.graph().makeIndirectObject(m));
    }
    return finished(writer, s, source.width(), source.height(), key);
  });
}

// For samples in a colour space the caller built. The space object itself is not hashed:
// `space_key` stands for it, so different spaces need different keys, or equal samples would share
// the image of the first one.
std::expected<SharedImage, WriteError> image_in_space(Writer& writer, QPDFObjectHandle space,
                                                      std::string_view space_key, int n, std::uint32_t width,
                                                      std::uint32_t height, std::span<const std::uint8_t> colour,
                                                      std::span<const std::uint8_t> alpha) {
  const std::uint64_t w = width, h = height;
  if (w == 0 || h == 0) return refuse("an image needs at least one pixel a side");
  if (n < 1 || n > 32) return refuse(fmt::format("an image of {} components", n));
  // A default-constructed handle is uninitialised, which is distinct from a PDF null; both are
  // turned away before the handle is used.
  if (!space.isInitialized() || space.isNull()) return refuse("an image without its colour space");
  if (w * h > (std::uint64_t{1} << 40) || colour.size() != w * h * std::uint64_t(n))
    return refuse(fmt::format("image samples do not match its size {} x {}", w, h));
  if (!alpha.empty() && alpha.size() != w * h)
    return refuse(fmt::format("image alpha does not match its size {} x {}", w, h));
  return guard([&]() -> std::expected<SharedImage, WriteError> {
    XXH3_state_t* state = XXH3_createState();
    if (!state) throw std::bad_alloc();
    XXH3_128bits_reset(state);
    const std::uint32_t head[3] = {width, height, std::uint32_t(n)};
    XXH3_128bits_update(state, head, sizeof head);
    const std::span<const std::uint8_t> key_bytes(reinterpret_cast<const std::uint8_t*>(space_key.data()),
                                                  space_key.size());
    // As in `content_hash`, a length precedes each part, so bytes cannot move between key, colour
    // and alpha without changing the hash.
    for (auto part : {key_bytes, colour, alpha}) {
      const std::uint64_t len = part.size();
      XXH3_128bits_update(state, &len, sizeof len);
      XXH3_128bits_update(state, part.data(), part.size());
    }
    const XXH128_hash_t digest = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    const std::string key = key_of("spaced", {digest.low64, digest.high64});
    if (auto image = known(writer, key, width, height)) return *image;
    // These images are written without interpolation, so no such flag enters the key.
    auto s = image_stream(writer, width, height, false);
    auto d = s.getDict();
    d.replaceKey("/ColorSpace", space);
    d.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    s.replaceStreamData(deflate_all(colour), name("FlateDecode"), QPDFObjectHandle::newNull());
    if (!alpha.empty()) {
      auto m = image_stream(writer, width, height, false);
      m.getDict().replaceKey("/ColorSpace", name("DeviceGray"));
      m.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
      m.replaceStreamData(deflate_all(alpha), name("FlateDecode"), QPDFObjectHandle::newNull());
      d.replaceKey("/SMask", writer.graph().makeIndirectObject(m));
    }
    return finished(writer, s, width, height, key);
  });
}

// The JPEG is stored as it came and decoded by the viewer through DCTDecode, without loss or
// recompression. Size and component count are read from its frame header.
std::expected<SharedImage, WriteError> image_from_jpeg(Writer& writer, std::span<const std::uint8_t> jpeg,
                                                       std::span<const std::uint8_t> icc, bool interpolate) {
  const auto info = image_data::jpeg_info(jpeg);
  if (!info) return refuse("the JPEG data has no frame PDF can carry");
  return guard([&]() -> std::expected<SharedImage, WriteError> {
    // The profile is hashed beside the data, since the same JPEG under another profile is another
    // image. An absent profile hashes as empty input, which is a constant.
    const Hash128 data = hash_bytes(jpeg), profile = hash_bytes(icc);
    const std::string key = fmt::format("{} {:016x}{:016x} {}", key_of("jpeg", data), profile[1], profile[0],
                                        interpolate ? 1 : 0);
    if (auto image = known(writer, key, info->width, info->height)) return *image;
    auto s = image_stream(writer, info->width, info->height, interpolate);
    auto d = s.getDict();
    d.replaceKey("/ColorSpace", space_of(writer, icc, info->components));
    d.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    // Adobe's CMYK JPEGs hold their samples inverted.
    if (info->components == 4 && info->adobe)
      d.replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
    s.replaceStreamData(std::string(jpeg.begin(), jpeg.end()), name("DCTDecode"), QPDFObjectHandle::newNull());
    return finished(writer, s, info->width, info->height, key);
  });
}

// Reuses the PNG's compressed data without decoding it, because Flate with a PNG predictor reads
// the same row format. The refusals below are the forms for which that does not work.
std::expected<SharedImage, WriteError> image_from_png(Writer& writer, std::span<const std::uint8_t> png,
                                                      std::span<const std::uint8_t> icc, bool interpolate) {
  const auto info = image_data::png_info(png);
  if (!info) return refuse("the PNG data could not be read");
  if (info->interlaced) return refuse("an interlaced PNG has no PDF predictor");
  if (info->has_alpha()) return refuse("a PNG with transparency needs its alpha apart");
  if (info->bit_depth == 16 && writer.settings().configuration.version < 1)
    return refuse("16-bit samples need PDF 1.5");
  return guard([&]() -> std::expected<SharedImage, WriteError> {
    const Hash128 data = hash_bytes(png), profile = hash_bytes(icc);
    const std::string key = fmt::format("{} {:016x}{:016x} {}", key_of("png", data), profile[1], profile[0],
                                        interpolate ? 1 : 0);
    if (auto image = known(writer, key, info->width, info->height)) return *image;
    // Components per sample as stored: three for truecolour (type 2), one for gray and also for
    // palette images, whose samples are indexes.
    const int colours = info->colour_type == 2 ? 3 : 1;
    auto s = image_stream(writer, info->width, info->height, interpolate);
    auto d = s.getDict();
    if (info->colour_type == 3) {
      auto indexed = QPDFObjectHandle::newArray();
      indexed.appendItem(name("Indexed"));
      indexed.appendItem(name("DeviceRGB"));
      // The Indexed space wants the highest index, not the count: a palette of 768 bytes has 256
      // entries and gives 255.
      indexed.appendItem(QPDFObjectHandle::newInteger(std::int64_t(info->palette.size() / 3) - 1));
      indexed.appendItem(QPDFObjectHandle::newString(std::string(info->palette.begin(), info->palette.end())));
      d.replaceKey("/ColorSpace", indexed);
    } else {
      d.replaceKey("/ColorSpace", space_of(writer, icc, colours));
    }
    d.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(info->bit_depth));
    // These values tell the decoder the row length, so they must match the PNG header. A row of 10
    // RGB pixels at 8 bits is one filter byte and 30 sample bytes. Predictor 15 lets the filter
    // byte choose the method row by row.
    auto parms = QPDFObjectHandle::newDictionary();
    parms.replaceKey("/Predictor", QPDFObjectHandle::newInteger(15));
    parms.replaceKey("/Colors", QPDFObjectHandle::newInteger(colours));
    parms.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(info->bit_depth));
    parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(info->width));
    // The slices are pieces of one zlib stream, so they are joined in order with nothing between
    // them; the total is summed first to reserve the string once.
    std::string samples;
    std::size_t total = 0;
    for (const auto& slice : info->data) total += slice.length;
    samples.reserve(total);
    for (const auto& slice : info->data)
      samples.append(reinterpret_cast<const char*>(png.data() + slice.offset), slice.length);
    s.replaceStreamData(std::move(samples), name("FlateDecode"), parms);
    return finished(writer, s, info->width, info->height, key);
  });
}

// [SECTION] Embedded pages

namespace {

// Guards the counter below, which is shared by the whole process.
std::mutex open_files_mutex;
EmbeddedPdf::OpenFiles open_files_count;

/// A parsed file that counts itself among the open files while it lives.
std::shared_ptr<QPDF> counted_qpdf() {
  // The file is deleted before the lock is taken, so tearing down a large graph does not block
  // other threads, and the file stays counted until it is really gone.
  auto pdf = std::shared_ptr<QPDF>(new QPDF, [](QPDF* p) {
    delete p;
    const std::lock_guard lock(open_files_mutex);
    --open_files_count.now;
  });
  const std::lock_guard lock(open_files_mutex);
  open_files_count.most = std::max(open_files_count.most, ++open_files_count.now);
  return pdf;
}

}  // namespace

EmbeddedPdf::OpenFiles EmbeddedPdf::open_files() {
  const std::lock_guard lock(open_files_mutex);
  return open_files_count;
}

void EmbeddedPdf::reset_most_open() {
  const std::lock_guard lock(open_files_mutex);
  // Restarts from the files open now, not from zero, since those still count towards the next
  // peak.
  open_files_count.most = open_files_count.now;
}

EmbeddedPdf::~EmbeddedPdf() = default;

std::expected<std::shared_ptr<EmbeddedPdf>, WriteError> EmbeddedPdf::open(SharedBytes bytes) {
  if (!bytes || bytes->empty()) return std::unexpected(WriteError{WriteErrorKind::document, "the PDF is empty"});
  if (bytes->size() > (std::size_t{512} << 20))
    return std::unexpected(WriteError{WriteErrorKind::document, "the PDF is larger than 512 MiB"});
  return guard([&]() -> std::expected<std::shared_ptr<EmbeddedPdf>, WriteError> {
    std::shared_ptr<EmbeddedPdf> out(new EmbeddedPdf);
    // qpdf reads from this buffer without copying it, so the bytes have to live as long as the
    // parsed file.
    out->bytes_ = bytes;
    out->pdf_ = counted_qpdf();
    out->pdf_->setSuppressWarnings(true);
    // Set before parsing: with recovery off, a damaged cross-reference table makes the open fail
    // instead of being rebuilt by a scan.
    out->pdf_->setAttemptRecovery(false);
    out->pdf_->processMemoryFile("placed.pdf", reinterpret_cast<const char*>(bytes->data()), bytes->size());
    std::string version = out->pdf_->getPDFVersion();
    // The catalog may raise the version of the file header but not lower it: header 1.4 with
    // /Version /1.7 gives 1.7, and a catalog entry of 1.3 changes nothing.
    auto catalog_version = out->pdf_->getRoot().getKey("/Version");
    if (catalog_version.isName()) {
      std::string v = catalog_version.getName().substr(1);
      // "1.7" against "1.6": one digit each side of the point, so text order is number order.
      if (v.size() == 3 && v[1] == '.' && v > version) version = v;
    }
    out->version_ = version;
    // Every page reached once now, so that a broken page tree fails here and not while drawing.
    (void)QPDFPageDocumentHelper(*out->pdf_).getAllPages();
    return out;
  });
}

std::size_t EmbeddedPdf::page_count() const {
  return pdf_->getAllPages().size();
}

// Copies page `index`, counted from zero, into the writer's graph as a form XObject. Results are
// cached by index, so placing a page again reuses its form; a failed attempt is not cached.
std::expected<EmbeddedPdf::Page, WriteError> EmbeddedPdf::page(Writer& writer, std::size_t index) {
  if (auto it = pages_.find(index); it != pages_.end()) return it->second;
  return guard([&]() -> std::expected<Page, WriteError> {
    const auto& pages = pdf_->getAllPages();
    if (index >= pages.size())
      return std::unexpected(WriteError{WriteErrorKind::document, fmt::format("the PDF has no page {}", index + 1)});
    QPDFPageObjectHelper helper(pages[index]);
    // The argument asks qpdf to express the page's rotation and user unit as the form's /Matrix,
    // which is read back below to find the size shown.
    auto form = helper.getFormXObjectForPage(true);
    // The crop box within the media box: what the page shows, bleed included when it lies inside.
    const auto media = helper.getMediaBox(true).getArrayAsRectangle();
    const auto crop = helper.getCropBox(true, true).getArrayAsRectangle();
    // A media box 0 0 600 800 with a crop box -10 20 500 900 gives 0 20 500 800. If the two do not
    // overlap, the media box is used; the negated comparisons also catch values that are not
    // numbers.
    QPDFObjectHandle::Rectangle box(std::max(media.llx, crop.llx), std::max(media.lly, crop.lly),
                                    std::min(media.urx, crop.urx), std::min(media.ury, crop.ury));
    if (!(box.urx > box.llx) || !(box.ury > box.lly)) box = media;
    form.getDict().replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(box));
    QPDFObjectHandle page_object = pages[index];
    auto group = page_object.getKey("/Group");
    if (group.isDictionary()) form.getDict().replaceKey("/Group", group.shallowCopy());
    // qpdf hands the page's content over decoded. A single Flate stream is taken as it is compressed;
    // anything else is compressed afresh, or every placed page would be written uncompressed.
    auto contents = page_object.getKey("/Contents");
    // An array of one stream is the same content as the stream itself, so it is unwrapped to
    // qualify for reuse of its compressed data.
    if (contents.isArray() && contents.getArrayNItems() == 1) contents = contents.getArrayItem(0);
    const bool flate = contents.isStream() && contents.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode");
    // Done before the copy, so the compressed bytes travel with their own filter and parameters. A
    // filter written as an array does not count as `flate` and takes the other path.
    if (writer.settings().compress && flate) {
      form.replaceStreamData(contents.getRawStreamData(), contents.getDict().getKey("/Filter"),
                             contents.getDict().getKey("/DecodeParms"));
    }
    // Copies the form with everything it reaches, such as fonts and images. Stream data may still
    // be read from the source file later, which is why the writer holds that file below.
    auto copied = writer.graph().copyForeignObject(form);
    if (writer.settings().compress && !flate) {
      auto data = copied.getRawStreamData();
      copied.replaceStreamData(
          writer.flate(std::string_view(reinterpret_cast<const char*>(data->getBuffer()), data->getSize())),
          QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    }
    // Taken once, however many pages are copied, and paired with the two `let_go` calls in
    // `detach`. The bytes are held as well because the parsed file reads from them.
    if (!held_) {
      writer.hold(pdf_);
      writer.hold(bytes_);
      held_ = true;
    }
    // The box through the form's matrix (rotation, user unit).
    geom::Affine m;
    auto matrix = copied.getDict().getKey("/Matrix");
    if (matrix.isArray() && matrix.getArrayNItems() == 6) {
      std::array<double, 6> v{};
      for (int i = 0; i < 6; ++i) v[std::size_t(i)] = matrix.getArrayItem(i).getNumericValue();
      m = geom::Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    // /BBox stays in the page's own coordinates while `shown` is the box after the matrix: a 600 x
    // 800 page turned by a quarter is shown 800 x 600.
    const geom::Rect shown = m.transform_rect_bbox(geom::Rect{box.llx, box.lly, box.urx, box.ury});
    Page page{copied, shown};
    pages_.emplace(index, page);
    return page;
  });
}

// Ends the writer's dependence on the source file by loading the copied streams' data into the
// graph. Does nothing when no page was copied since the last detach.
std::expected<void, WriteError> EmbeddedPdf::detach(Writer& writer) {
  if (!held_) return {};
  return guard([&]() -> std::expected<void, WriteError> {
    // Everything the copied forms reach was copied from this file (qpdf copies a closure), so the
    // walk touches no stream of another file or of the writer's own.
    std::vector<QPDFObjectHandle> todo;
    for (const auto& [index, page] : pages_) todo.push_back(page.form);
    std::set<QPDFObjGen> seen;
    while (!todo.empty()) {
      QPDFObjectHandle o = todo.back();
      todo.pop_back();
      // Indirect objects are visited once, which ends the walk on reference cycles and avoids
      // loading shared fonts or images again. Direct objects need no such mark, as they cannot
      // contain themselves.
      if (o.isIndirect() && !seen.insert(o.getObjGen()).second) continue;
      if (o.isStream()) {
        auto dict = o.getDict();
        // The raw data goes back under its own filter and parameters, so nothing is decoded or
        // recompressed; the gain is that the bytes now lie in memory instead of being fetched from
        // the source.
        o.replaceStreamData(o.getRawStreamData(), dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
        todo.push_back(dict);
      } else if (o.isArray()) {
        for (auto& item : o.getArrayAsVector()) todo.push_back(item);
      } else if (o.isDictionary()) {
        for (auto& [key, value] : o.getDictAsMap()) todo.push_back(value);
      }
    }
    // Released only after the walk, which still reads from the source. If it throws, the holds and
    // `held_` stay as they were. This object keeps its own references, so the file is not closed
    // here.
    writer.let_go(pdf_.get());
    writer.let_go(bytes_.get());
    held_ = false;
    return {};
  });
}

}  // namespace vt::pdf::write
