#pragma once
// Our own reader for the OpenType tables HarfBuzz does not expose: OS/2, post, BASE, VORG, vhea and
// vmtx, meta and the raw name records. Table bytes come from outside (documents carry fonts), so
// every read is checked against the table's end: a short or lying table reads as absent, never past
// its bytes. Nothing here keeps a pointer beyond the span it was given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vt::fonts::sfnt {

using Bytes = std::span<const std::byte>;

/// A four-byte table or feature tag, big-endian as stored: make_tag("OS/2").
[[nodiscard]] constexpr std::uint32_t make_tag(const char (&t)[5]) noexcept {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

/// Big-endian reads at an offset; each gives nothing when the value would end past the bytes.
class Reader {
 public:
  Reader() = default;
  explicit Reader(Bytes bytes) noexcept : bytes_(bytes) {}

  [[nodiscard]] std::size_t size() const noexcept { return bytes_.size(); }
  [[nodiscard]] std::optional<std::uint8_t> u8(std::size_t at) const noexcept;
  [[nodiscard]] std::optional<std::uint16_t> u16(std::size_t at) const noexcept;
  [[nodiscard]] std::optional<std::int16_t> i16(std::size_t at) const noexcept;
  [[nodiscard]] std::optional<std::uint32_t> u32(std::size_t at) const noexcept;
  /// The bytes [at, at + length), or nothing when they run past the end.
  [[nodiscard]] std::optional<Bytes> slice(std::size_t at, std::size_t length) const noexcept;
  /// The bytes from `at` to the end (empty past the end): for sub-tables whose offsets count from `at`.
  [[nodiscard]] Reader from(std::size_t at) const noexcept;

 private:
  Bytes bytes_;
};

/// Sniffs a font file: a single sfnt gives 1, a collection its face count, anything else 0. A
/// collection whose offset array runs past the file is no collection (HarfBuzz refuses it too); the
/// count is read, never walked, because every open of a face asks for it.
[[nodiscard]] std::uint32_t face_count(Bytes file) noexcept;

/// Bytes this thread's readers have handed out (values read and slices taken): tests bound the
/// work of the table readers by it.
[[nodiscard]] std::uint64_t bytes_read() noexcept;

/// The OS/2 fields the font database reads. Fields of later table versions are absent when the
/// table is too old or too short for them.
struct Os2 {
  std::uint16_t version = 0;
  std::uint16_t weight_class = 400;
  std::uint16_t fs_type = 0;
  std::int16_t family_class = 0;
  std::array<std::uint8_t, 10> panose{};
  bool has_panose = false;
  std::uint16_t fs_selection = 0;
  std::int16_t typo_ascender = 0;
  std::int16_t typo_descender = 0;
  std::optional<std::uint32_t> code_page_range1;
  std::optional<std::uint32_t> code_page_range2;
};
[[nodiscard]] std::optional<Os2> read_os2(Bytes table) noexcept;

/// post's isFixedPitch; nothing when the table is too short.
[[nodiscard]] std::optional<bool> read_fixed_pitch(Bytes post) noexcept;

/// vhea's numOfLongVerMetrics.
[[nodiscard]] std::optional<std::uint16_t> read_vhea_long_metrics(Bytes vhea) noexcept;
/// maxp's numGlyphs.
[[nodiscard]] std::optional<std::uint16_t> read_num_glyphs(Bytes maxp) noexcept;

/// vmtx with the counts from vhea and maxp. A glyph past the long metrics takes the last advance
/// and its own top side bearing from the short list, as the table's layout defines.
class Vmtx {
 public:
  static std::optional<Vmtx> parse(Bytes vmtx, std::uint16_t long_metrics, std::uint16_t num_glyphs);
  [[nodiscard]] std::optional<std::uint16_t> advance(std::uint32_t glyph) const noexcept;
  [[nodiscard]] std::optional<std::int16_t> top_side_bearing(std::uint32_t glyph) const noexcept;

 private:
  Reader r_;
  std::uint16_t long_metrics_ = 0;
  std::uint16_t num_glyphs_ = 0;
};

/// VORG: vertical origin y per glyph, or the table's default.
class Vorg {
 public:
  static std::optional<Vorg> parse(Bytes vorg);
  [[nodiscard]] std::int16_t origin(std::uint32_t glyph) const noexcept;

 private:
  Reader r_;
  std::int16_t default_y_ = 0;
  std::uint16_t count_ = 0;
};

/// The horizontal axis of BASE, read in place: a script's coordinates are looked up one at a time,
/// so a table claiming many scripts of many coordinates costs only the reads a lookup makes.
class BaseHorizontal {
 public:
  /// Nothing without a horizontal axis or without a base-tag list.
  static std::optional<BaseHorizontal> parse(Bytes base) noexcept;
  /// The position of a baseline tag in the base-tag list.
  [[nodiscard]] std::optional<std::size_t> tag_position(std::uint32_t tag) const noexcept;
  /// Script records present in the table (those past its end are not counted).
  [[nodiscard]] std::size_t script_count() const noexcept;
  [[nodiscard]] std::uint32_t script_tag(std::size_t script) const noexcept;
  /// Whether the script record has a base-values table.
  [[nodiscard]] bool has_values(std::size_t script) const noexcept;
  /// The script's base coordinate at a tag position; nothing where it is missing or unreadable.
  [[nodiscard]] std::optional<std::int16_t> coordinate(std::size_t script, std::size_t position) const noexcept;

 private:
  [[nodiscard]] std::optional<Reader> values(std::size_t script) const noexcept;
  Reader tags_;
  Reader scripts_;
  std::uint16_t tag_count_ = 0;
  std::size_t script_count_ = 0;
};

/// The data of the first of at most `k_max_meta_maps` meta data maps with the tag, in place.
[[nodiscard]] std::optional<Bytes> meta_entry(Bytes meta, std::uint32_t tag) noexcept;

/// One record of the name table, its string undecoded.
struct NameRecord {
  std::uint16_t platform = 0;
  std::uint16_t encoding = 0;
  std::uint16_t language = 0;
  std::uint16_t name_id = 0;
  Bytes text;
  /// Platform 0, or Windows with the symbol, BMP or full Unicode encoding: UTF-16BE text.
  [[nodiscard]] bool is_unicode() const noexcept;
  /// The text as UTF-8 for Unicode records (unpaired surrogates become U+FFFD); nothing otherwise.
  [[nodiscard]] std::optional<std::string> decode() const;
};
/// At most `limit` records, in table order; records whose string lies outside the table are skipped.
[[nodiscard]] std::vector<NameRecord> read_name_records(Bytes name, std::size_t limit);

}  // namespace vt::fonts::sfnt
