/*
 * Reads and writes swatch exchange files, a 12-byte header followed by typed, length-prefixed
 * blocks with big-endian numbers. read_into walks the blocks and gives each colour entry's body to
 * read_entry, which either yields a swatch, yields nothing for a colour it cannot use, or reports
 * an error that undoes the whole read. write goes the other way, building all block bodies first
 * because the header states their number. Both directions share the conventions for names, gray
 * values and the spot marker, so a change to one needs the same change in the other.
 */
#include "color/ase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/utf8.h"
#include "color/lab.h"

namespace vt::color::ase {
namespace {

// The block type that read_into decodes and write emits; blocks of other types are stepped over by
// their length.
constexpr std::uint16_t k_color_entry = 0x0001;
/// The block header, the name's length and the model.
constexpr std::size_t k_min_color_block = 6 + 2 + 4;

/// Big-endian reads within one range of the file; every read says whether it fitted.
class Reader {
 public:
  explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

  // Compares n with what remains instead of adding pos and n, so a huge length from the file
  // cannot wrap round and pass.
  [[nodiscard]] bool has(std::size_t pos, std::size_t n) const { return pos <= bytes_.size() && n <= bytes_.size() - pos; }
  // The reads below do no range check themselves; callers test the range first, with has() or
  // against the body size.
  [[nodiscard]] std::uint16_t u16(std::size_t pos) const {
    return static_cast<std::uint16_t>((std::to_integer<unsigned>(bytes_[pos]) << 8) | std::to_integer<unsigned>(bytes_[pos + 1]));
  }
  [[nodiscard]] std::uint32_t u32(std::size_t pos) const {
    return (std::uint32_t{u16(pos)} << 16) | u16(pos + 2);
  }
  [[nodiscard]] float f32(std::size_t pos) const { return std::bit_cast<float>(u32(pos)); }
  [[nodiscard]] std::span<const std::byte> sub(std::size_t pos, std::size_t n) const { return bytes_.subspan(pos, n); }

 private:
  std::span<const std::byte> bytes_;
};

void put_u16(std::vector<std::byte>& out, std::uint16_t v) {
  out.push_back(std::byte(v >> 8));
  out.push_back(std::byte(v & 0xff));
}
void put_u32(std::vector<std::byte>& out, std::uint32_t v) {
  put_u16(out, static_cast<std::uint16_t>(v >> 16));
  put_u16(out, static_cast<std::uint16_t>(v & 0xffff));
}
void put_tag(std::vector<std::byte>& out, std::string_view tag) {
  for (const char c : tag) out.push_back(std::byte(static_cast<unsigned char>(c)));
}

// Joins surrogate pairs and replaces a lone half with U+FFFD, so bad units never fail the read.
// D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::string decode_utf16(std::span<const std::uint16_t> units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (u >= 0xd800 && u <= 0xdbff && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff) {
      base::utf8::encode(0x10000 + ((u - 0xd800) << 10) + (units[i + 1] - 0xdc00), out);
      ++i;
    } else if (u >= 0xd800 && u <= 0xdfff) {
      base::utf8::encode(0xfffd, out);
    } else {
      base::utf8::encode(u, out);
    }
  }
  return out;
}

// The reverse split: 0x1F600 less 0x10000 is 0xF600, whose upper bits give D83D and whose low ten
// bits give DE00.
std::vector<std::uint16_t> encode_utf16(std::string_view text) {
  std::vector<std::uint16_t> units;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = base::utf8::decode(text, pos);
    pos += d.length;
    if (d.code_point >= 0x10000) {
      const char32_t v = d.code_point - 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xd800 + (v >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xdc00 + (v & 0x3ff)));
    } else {
      units.push_back(static_cast<std::uint16_t>(d.code_point));
    }
  }
  return units;
}

float unit(float v) {
  return static_cast<float>(base::clamp_num(v, 0.0, 1.0));
}

/// One colour entry; nothing when it is well-formed but not a usable colour.
std::expected<std::optional<Swatch>, AseError> read_entry(const Reader& body, std::size_t size) {
  // Positions count from the start of the block body, and `size` is the body's length. An error
  // from here ends the whole read, while an empty optional skips just this entry.
  const AseError truncated{AseErrorKind::truncated};
  // 4. The name, all trailing zero units dropped.
  if (!body.has(0, 2) || size < 2) return std::unexpected(truncated);
  const std::size_t k = body.u16(0);
  // k is at most 65535, so this sum cannot overflow. A name of 4 units needs 10 bytes, and the
  // model tag follows at offset 10.
  if (2 + 2 * k > size) return std::unexpected(truncated);
  std::vector<std::uint16_t> units(k);
  for (std::size_t i = 0; i < k; ++i) units[i] = body.u16(2 + 2 * i);
  while (!units.empty() && units.back() == 0) units.pop_back();
  std::string name = decode_utf16(units);
  // 5.
  const std::size_t model_at = 2 + 2 * k;
  if (model_at + 4 > size) return std::unexpected(truncated);
  char model[4];
  for (std::size_t i = 0; i < 4; ++i) model[i] = static_cast<char>(std::to_integer<unsigned char>(body.sub(model_at + i, 1)[0]));
  const std::string_view tag(model, 4);
  std::size_t count = 0;
  // Tags are compared with all four characters, including the padding space. An unknown model
  // returns before any component is looked at, so it is skipped and not reported as truncated.
  if (tag == "CMYK")
    count = 4;
  else if (tag == "RGB " || tag == "LAB ")
    count = 3;
  else if (tag == "Gray")
    count = 1;
  else
    return std::optional<Swatch>{};
  // 6. Components in order; a non-finite one drops the entry.
  float v[4] = {};
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = model_at + 4 + 4 * i;
    if (at + 4 > size) return std::unexpected(truncated);
    v[i] = body.f32(at);
    // Tested before the clamp and the Lab conversion, so neither sees NaN or infinity from the
    // file.
    if (!std::isfinite(v[i])) return std::optional<Swatch>{};
  }
  // 7.
  Color color;
  if (tag == "CMYK") {
    color = Color::cmyk(unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3]));
  } else if (tag == "RGB ") {
    color = Color::rgb(unit(v[0]), unit(v[1]), unit(v[2]));
  } else if (tag == "LAB ") {
    // Lightness is stored as 0 to 1 and scaled to 0 to 100 here; a and b are used as stored.
    // Finite but extreme values can still overflow in the conversion, hence the second check, and
    // results outside the sRGB range are clamped.
    const Float3 rgb = lab_to_srgb({v[0] * 100.0f, v[1], v[2]});
    for (const float c : rgb)
      if (!std::isfinite(c)) return std::optional<Swatch>{};
    color = Color::rgb(unit(rgb[0]), unit(rgb[1]), unit(rgb[2]));
  } else {
    // The file holds lightness and Color::gray takes the opposite: 0.25 in the file becomes 0.75.
    // write applies the same inversion.
    color = Color::gray(unit(1.0f - v[0]));
  }
  // 8.
  const std::size_t type_at = model_at + 4 + 4 * count;
  // The type field may be missing at the end of the body; the colour then counts as process, as it
  // does for any value but 1.
  const bool spot = type_at + 2 <= size && body.u16(type_at) == 1;
  // 9.
  return Swatch{std::move(name), SwatchColor{color, spot ? ColorType::spot : ColorType::process}, false, true, false};
}

}  // namespace

std::string AseError::message() const {
  switch (kind) {
    case AseErrorKind::not_ase: return "not a swatch exchange file";
    case AseErrorKind::truncated: return "the file ends early";
    case AseErrorKind::too_many_colors: return fmt::format("the file holds more than {} colors", k_max_colors);
  }
  return "not a swatch exchange file";
}

std::expected<std::vector<Swatch>, AseError> read(std::span<const std::byte> bytes) {
  std::vector<Swatch> out;
  if (auto read = read_into(bytes, out); !read) return std::unexpected(read.error());
  return out;
}

// Appends to `out` and returns how many swatches were added. On failure the entries already in
// `out` before the call are kept and the new ones removed.
std::expected<std::size_t, AseError> read_into(std::span<const std::byte> bytes, std::vector<Swatch>& out) {
  const Reader file(bytes);
  const AseError truncated{AseErrorKind::truncated};
  // 1.
  if (bytes.size() < 4) return std::unexpected(truncated);
  // The signature is checked before the full header length, so a 5-byte file of another kind
  // reports not_ase and not truncated.
  if (std::memcmp(bytes.data(), "ASEF", 4) != 0) return std::unexpected(AseError{AseErrorKind::not_ase});
  if (bytes.size() < 12) return std::unexpected(truncated);
  // 2. A colour entry that reads takes at least 12 bytes, so the room made is bounded by the file
  // itself, whatever count it claims.
  const std::uint32_t blocks = file.u32(8);
  const std::size_t start = out.size();
  // A 132-byte file claiming four billion blocks reserves room for at most (132 - 12) / 12 = 10
  // swatches.
  out.reserve(start + std::min({std::size_t{blocks}, (bytes.size() - 12) / k_min_color_block, k_max_colors}));
  const auto fail = [&](AseError e) -> std::expected<std::size_t, AseError> {
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
    return std::unexpected(e);
  };
  std::size_t pos = 12, colors = 0;
  // 3.
  for (std::uint32_t b = 0; b < blocks; ++b) {
    if (!file.has(pos, 6)) return fail(truncated);
    const std::uint16_t type = file.u16(pos);
    const std::size_t length = file.u32(pos + 2);
    if (!file.has(pos + 6, length)) return fail(truncated);
    const std::size_t body_at = pos + 6;
    // Moves past the block before its type is tested, so skipped blocks advance the position too.
    pos = body_at + length;
    if (type != k_color_entry) continue;
    // Counts colour entries, not swatches, so entries that read_entry drops still use up the
    // limit.
    if (++colors > k_max_colors) return fail(AseError{AseErrorKind::too_many_colors});
    // The new Reader covers only this body, which keeps a wrong name length from reaching into the
    // next block.
    auto entry = read_entry(Reader(file.sub(body_at, length)), length);
    if (!entry) return fail(entry.error());
    if (*entry) out.push_back(std::move(**entry));
  }
  // 4.
  return out.size() - start;
}

// Writes only plain colour swatches that are neither locked nor hidden. A red RGB swatch named "A"
// has a body of 2 + 4 + 4 + 12 + 2 = 24 bytes, and a file with it alone takes 12 + 6 + 24 = 42.
std::vector<std::byte> write(SwatchView swatches) {
  std::vector<std::vector<std::byte>> bodies;
  for (std::size_t i = 0; i < swatches.size(); ++i) {
    const Swatch& s = swatches[i];
    // 1.
    const auto* value = std::get_if<SwatchColor>(&s.value);
    if (value == nullptr || s.locked || s.hidden) continue;
    // 2.1. At most 65534 units, never ending in half a surrogate pair, then the zero unit.
    std::vector<std::uint16_t> units = encode_utf16(s.name);
    // The unit count is a 16-bit field that includes the closing zero, so 65534 units plus one
    // just fit. The cut can split a pair, which the next line repairs by dropping the stranded
    // first half.
    if (units.size() > 65534) units.resize(65534);
    if (!units.empty() && units.back() >= 0xd800 && units.back() <= 0xdbff) units.pop_back();
    units.push_back(0);
    std::vector<std::byte> body;
    put_u16(body, static_cast<std::uint16_t>(units.size()));
    for (const std::uint16_t u : units) put_u16(body, u);
    // 2.2.
    const auto put_floats = [&](std::initializer_list<float> values) {
      for (const float f : values) put_u32(body, std::bit_cast<std::uint32_t>(f));
    };
    if (const auto* rgb = std::get_if<Color::Rgb>(&value->color.value)) {
      put_tag(body, "RGB ");
      put_floats({rgb->r, rgb->g, rgb->b});
    } else if (const auto* cmyk = std::get_if<Color::Cmyk>(&value->color.value)) {
      put_tag(body, "CMYK");
      put_floats({cmyk->c, cmyk->m, cmyk->y, cmyk->k});
    } else {
      // Whatever is not RGB or CMYK is taken as gray; std::get throws if the colour holds
      // something else.
      put_tag(body, "Gray");
      put_floats({1.0f - std::get<Color::Gray>(value->color.value).k});
    }
    // 2.3.
    put_u16(body, value->color_type == ColorType::spot ? 1 : 2);
    bodies.push_back(std::move(body));
  }
  // 3.
  std::vector<std::byte> out;
  put_tag(out, "ASEF");
  put_u16(out, 1);
  put_u16(out, 0);
  put_u32(out, static_cast<std::uint32_t>(bodies.size()));
  for (const auto& body : bodies) {
    put_u16(out, k_color_entry);
    // The length covers the body without the 6-byte block header, matching how read_into steps
    // from block to block.
    put_u32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

}  // namespace vt::color::ase
