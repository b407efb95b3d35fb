#pragma once
// Font families (class 0x3E03) and their fonts, read from the family record in its three layouts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "indd/container.h"
#include "indd/record.h"

namespace vt::indd::model::font {

struct Font {
  std::string name{};
  bool builtin = false;
  std::string postscript_name{};
  std::string full_name{};
  /// Already in IDML form ("$ID/" before a built-in name).
  std::string style_name_native{};
  std::string full_name_native{};
  std::string version{};
  object::Name typekit_id{{}, true};
  std::optional<std::string> platform_name{};
  /// −1 none known, 0 Type 1, 1 TrueType, 3 ATC, 6 OpenType CFF, 7 OpenType CID, 8 OpenType TT.
  std::int32_t font_type = -1;
  friend bool operator==(const Font&, const Font&) = default;
};

struct FontFamily {
  std::uint32_t uid = 0;
  /// As stored, escapes ("<" four hexadecimal digits ">") kept; see `unescaped_name`.
  std::string name{};
  /// The name in the family's own script, empty when there is none.
  std::string native_name{};
  /// As stored; a value with the top bit set has no IDML form.
  std::uint32_t writing_script = 0;
  bool builtin = false;
  std::vector<Font> fonts{};
  friend bool operator==(const FontFamily&, const FontFamily&) = default;

  /// Chunk 0x3E05 in layout 0, else 1, else 2 (the error of layout 0 when none decodes), the
  /// identifier list of chunk 0x3EEB given to the fonts in order; none without chunk 0x3E05.
  [[nodiscard]] static Result<std::optional<FontFamily>> read(std::uint32_t uid, const object::Object& object);
  /// The family under another uid, for a family that refers to this one.
  [[nodiscard]] static FontFamily referring(const FontFamily& family, std::uint32_t uid);
  /// The name with its escapes decoded; a surrogate pair of escapes gives one character, an
  /// unpaired surrogate U+FFFD.
  [[nodiscard]] std::string unescaped_name() const;
};

/// Chunk 0x3E05 decoded in layout 0, 1 or 2.
[[nodiscard]] Result<FontFamily> parse(object::Encoding encoding, std::uint32_t uid, std::span<const std::uint8_t> chunk,
                                       int layout);
/// The body of a missing-font record, from after the family's two names.
[[nodiscard]] Result<std::vector<Font>> missing_fonts(object::Cursor& cur);
/// The referred family's uid and the record's own font count, for a reference record (kind 2).
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint16_t>> reference(object::Encoding encoding,
                                                                               std::span<const std::uint8_t> chunk);

}  // namespace vt::indd::model::font
