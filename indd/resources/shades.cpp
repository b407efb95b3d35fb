// Pasted smooth shades: objects whose chunk 0x5532 holds a header and an axial shading of sampled
// functions (or, in 92 bytes, one constant colour). The scan visits every object once per reader,
// fetched past the object cache, and keeps only the objects that hold a shade chunk.
#include <bit>

#include <fmt/format.h>

#include "indd/document.h"

namespace vt::indd::model {

namespace {

constexpr std::uint32_t k_shade_chunk = 0x5532;
constexpr std::uint32_t k_shade_name = 0x5531;
constexpr std::size_t k_shade_header = 64;
constexpr std::uint32_t k_axial_kind = 5;
constexpr std::size_t k_constant_chunk = 92;
// A u32 code and 24 bytes of f64 values make 28; with the 64-byte header that gives the 92 of the
// whole chunk.
constexpr std::uint32_t k_constant_data = 28;
// The fewest bytes one function takes: three u32, four empty arrays (prefixes of 2, 2 and 4 bytes
// and four counts), a u16, two u32 and the sample count.
constexpr std::size_t k_min_function = 50;

using Image = std::vector<std::uint8_t>;
using Failed = std::unexpected<std::string>;

/// Reads values from the stored order and appends them to the image big-endian.
class Recoder {
 public:
  Recoder(header::ByteOrder order, std::uint8_t marker, std::span<const std::uint8_t> data)
      : cur_(data, {order, marker}) {}

  std::expected<void, std::string> f64s(std::size_t n) {
    // Tested before the loop, so that a huge count fails at once instead of growing the image
    // until the data runs out.
    if (n > cur_.remaining() / 8) return Failed(fmt::format("{} shading numbers", n));
    for (std::size_t i = 0; i < n; ++i) {
      auto v = cur_.f64();
      if (!v) return Failed(v.error().text());
      push(std::bit_cast<std::uint64_t>(*v), 8);
    }
    return {};
  }
  std::expected<void, std::string> u16s(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      auto v = cur_.u16();
      if (!v) return Failed(v.error().text());
      push(*v, 2);
    }
    return {};
  }
  std::expected<std::uint32_t, std::string> u32_be() {
    auto v = cur_.u32();
    if (!v) return Failed(v.error().text());
    push(*v, 4);
    return *v;
  }
  /// A u32 that must hold `want`, named `label` in the failure.
  std::expected<std::uint32_t, std::string> fixed(std::string_view label, std::uint32_t want) {
    auto v = u32_be();
    if (!v) return v;
    if (*v != want) return Failed(fmt::format("shading {} {} is not known", label, *v));
    return v;
  }
  // Copies bytes unchanged, which suits the 8-bit samples it is used for: they have no byte order
  // to convert.
  std::expected<void, std::string> copy(std::size_t n) {
    auto b = cur_.bytes(n);
    if (!b) return Failed(b.error().text());
    image_.insert(image_.end(), b->begin(), b->end());
    return {};
  }
  [[nodiscard]] std::size_t remaining() const { return cur_.remaining(); }
  Image take() { return std::move(image_); }

 private:
  // Shifts from the top byte down, so the result does not depend on the host's byte order: 0x1234
  // in 2 bytes appends 0x12, then 0x34.
  void push(std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) image_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  object::Cursor cur_;
  Image image_;
};

// The result lives inside the `if`, so the macro can be used many times in one scope. A value read
// this way is dropped; reads whose value is needed later are written out.
#define VT_SHADE_TRY(expr) \
  if (auto r_ = (expr); !r_) return Failed(std::move(r_.error()))

/// One of a function's four arrays: its prefix, a pair count c and 2c numbers.
std::expected<void, std::string> shading_array(Recoder& r, int prefix) {
  // `prefix` is the byte width of what stands before the count, and 0 reads nothing. With prefix 2
  // and 3 pairs an array takes 2 + 4 + 48 = 54 bytes.
  if (prefix == 2) {
    VT_SHADE_TRY(r.u16s(1));
  } else if (prefix == 4) {
    VT_SHADE_TRY(r.u32_be());
  }
  auto pairs = r.u32_be();
  if (!pairs) return Failed(std::move(pairs.error()));
  return r.f64s(std::size_t{*pairs} * 2);
}

std::optional<object::Cursor> cursor_of(const object::Object& o, std::uint32_t tag) {
  const auto c = o.chunk(tag);
  if (!c) return std::nullopt;
  return object::Cursor(*c, o.encoding());
}

// Dereferences without a test, so the chunk must hold `at + 4` bytes. The callers make sure of at
// least 64, the end of the field at 60.
std::uint32_t u32_at(const object::Object& o, std::span<const std::uint8_t> chunk, std::size_t at) {
  object::Cursor c(chunk.subspan(at, 4), o.encoding());
  return *c.u32();
}

}  // namespace

namespace settings {

// Walks the data once in stored order, checking and recoding as it goes; a failure discards the
// partial image. With no functions the data takes exactly 124 bytes: 64 up to and including the
// function count, and 60 after the functions.
std::expected<Image, std::string> axial_shading_be(header::ByteOrder order, std::uint8_t marker, std::span<const std::uint8_t> data) {
  if (data.size() < 48) return Failed("6 shading numbers");
  Recoder r(order, marker, data);
  VT_SHADE_TRY(r.f64s(6));
  VT_SHADE_TRY(r.u16s(4));
  VT_SHADE_TRY(r.fixed("colour space", 2));
  auto functions = r.u32_be();
  if (!functions) return Failed(std::move(functions.error()));
  // Bounds the loop by the bytes left: 120 bytes allow at most 2 functions. The reads inside still
  // check for themselves, because filled arrays and samples take more than the minimum.
  if (*functions > r.remaining() / k_min_function) return Failed(fmt::format("{} shading functions", *functions));
  for (std::uint32_t f = 0; f < *functions; ++f) {
    VT_SHADE_TRY(r.fixed("function type", 0));
    VT_SHADE_TRY(r.fixed("function inputs", 1));
    VT_SHADE_TRY(r.fixed("function outputs", 1));
    for (const int prefix : {2, 2, 4, 0}) {
      VT_SHADE_TRY(shading_array(r, prefix));
    }
    VT_SHADE_TRY(r.u16s(1));
    VT_SHADE_TRY(r.u32_be());
    VT_SHADE_TRY(r.fixed("bits per sample", 8));
    auto samples = r.u32_be();
    if (!samples) return Failed(std::move(samples.error()));
    VT_SHADE_TRY(r.copy(*samples));
  }
  VT_SHADE_TRY(r.fixed("extend code", 4));
  VT_SHADE_TRY(r.f64s(6));
  VT_SHADE_TRY(r.fixed("end code", 2));
  VT_SHADE_TRY(r.u16s(2));
  if (r.remaining() > 0) return Failed(fmt::format("{} bytes after the shading data", r.remaining()));
  return r.take();
}

}  // namespace settings

namespace reader {

const std::vector<std::shared_ptr<const object::Object>>& Reader::shade_objects() {
  if (shade_objects_) return *shade_objects_;
  // Set before the scan, so that a file without shades leaves an empty list and the next call does
  // not scan again.
  shade_objects_.emplace();
  const auto entries = db_.objects();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint32_t uid = entries[i].w1;
    // Objects are fetched by uid, so a second entry for the same uid would add the same object
    // twice. The test catches repeats that stand next to each other.
    if (i > 0 && entries[i - 1].w1 == uid) continue;
    // Past the cache: kept only when it holds a shade, so the scan never holds the whole file.
    auto o = db_.get(uid);
    // An object that cannot be read is passed over without a warning, just like one without a
    // shade.
    if (!o || !*o || !(*o)->chunk(k_shade_chunk)) continue;
    shade_objects_->push_back(std::make_shared<const object::Object>(std::move(**o)));
  }
  return *shade_objects_;
}

// A missing or unreadable name gives an empty result; the callers keep the shade without a name.
std::optional<settings::ShadeName> Reader::shade_name(const object::Object& o) {
  auto cur = cursor_of(o, k_shade_name);
  if (!cur) return std::nullopt;
  auto flag = cur->flag();
  if (!flag) return std::nullopt;
  auto text = cur->string();
  if (!text) return std::nullopt;
  return settings::ShadeName{*flag == 1, std::move(*text)};
}

std::vector<settings::AxialShade> Reader::axial_shades() {
  std::vector<settings::AxialShade> out;
  for (const auto& o : shade_objects()) {
    const auto chunk = *o->chunk(k_shade_chunk);
    // The size test must come first, as it makes the reads at 56 and 60 valid and keeps the
    // subtraction below from wrapping. Other kinds are skipped in silence, while an axial shade
    // that cannot be used gets a warning.
    if (chunk.size() < k_shade_header || u32_at(*o, chunk, 56) != k_axial_kind) continue;
    const std::uint32_t length = u32_at(*o, chunk, 60);
    if (chunk.size() - k_shade_header != length) {
      warn(fmt::format("pasted smooth shade {} left out: {} bytes of shading data in a chunk of {}", o->uid(), length,
                       chunk.size()));
      continue;
    }
    settings::AxialShade shade;
    shade.uid = o->uid();
    // Bytes 4 to 52 of the header, room for six f64 values. They are decoded to numbers here,
    // whereas the shading stays a big-endian image.
    object::Cursor head(chunk.subspan(4, 48), o->encoding());
    for (double& v : shade.header) v = *head.f64();
    auto image = settings::axial_shading_be(o->encoding().byte_order, o->encoding().marker, chunk.subspan(k_shade_header));
    if (!image) {
      warn(fmt::format("pasted smooth shade {} left out: {}", o->uid(), image.error()));
      continue;
    }
    shade.shading = std::move(*image);
    shade.name = shade_name(*o);
    out.push_back(std::move(shade));
  }
  return out;
}

// Returns the first match in scan order and does not look at later ones. The exact chunk size is
// what lets the values be read without tests.
std::optional<settings::ConstantShade> Reader::constant_shade() {
  for (const auto& o : shade_objects()) {
    const auto chunk = *o->chunk(k_shade_chunk);
    if (chunk.size() != k_constant_chunk || u32_at(*o, chunk, 60) != k_constant_data) continue;
    settings::ConstantShade shade;
    shade.uid = o->uid();
    object::Cursor cur(chunk.subspan(k_shade_header), o->encoding());
    shade.code = *cur.u32();
    for (double& v : shade.values) v = *cur.f64();
    shade.name = shade_name(*o);
    return shade;
  }
  return std::nullopt;
}

}  // namespace reader

#undef VT_SHADE_TRY

}  // namespace vt::indd::model
