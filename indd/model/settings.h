#pragma once
// Languages, numbering lists, bullets and pasted shades.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "indd/container.h"
#include "indd/record.h"

namespace vt::indd::model::settings {

struct Language {
  std::uint32_t uid = 0;
  std::string name;
  std::string primary_name;
  std::string sublanguage_name;
  std::uint16_t id = 0;
  /// A vendor's code and text.
  std::pair<std::uint8_t, std::string> spelling_vendor;
  std::pair<std::uint8_t, std::string> hyphenation_vendor;
  /// Opening and closing quote, two characters each.
  std::optional<std::string> single_quotes;
  std::optional<std::string> double_quotes;
  friend bool operator==(const Language&, const Language&) = default;
};

/// A language object's name, and its record when the rest of it can be read.
struct LanguageRead {
  std::string name;
  std::optional<Language> language;
};

struct NumberingList {
  std::uint32_t uid = 0;
  /// In IDML form ("$ID/" before a built-in name).
  std::string name;
  bool continue_across_stories = false;
  bool continue_across_documents = false;
  friend bool operator==(const NumberingList&, const NumberingList&) = default;
};

struct Bullet {
  /// 0 Unicode only, 1 Unicode with font, 2 glyph with font.
  std::uint32_t character_type = 0;
  /// The Unicode value or the glyph id.
  std::uint32_t character_value = 0;
  /// The font family's uid; 0 for none.
  std::uint32_t font = 0;
  object::Name font_style;
  friend bool operator==(const Bullet&, const Bullet&) = default;
};

/// A shade's name: built in, and the text.
using ShadeName = std::pair<bool, std::string>;

/// A pasted smooth shade of an axial shading.
struct AxialShade {
  std::uint32_t uid = 0;
  std::optional<ShadeName> name;
  std::array<double, 6> header{};
  /// The shading data re-encoded big-endian, of the stored data's shape and length.
  std::vector<std::uint8_t> shading;
};

/// A pasted smooth shade of one constant colour.
struct ConstantShade {
  std::uint32_t uid = 0;
  std::optional<ShadeName> name;
  std::uint32_t code = 0;
  std::array<double, 3> values{};
};

/// The stored axial shading (functions of 8-bit samples) as one big-endian byte image, or the
/// reason it cannot be: every count is checked against the bytes left before it is used.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> axial_shading_be(header::ByteOrder order, std::uint8_t marker,
                                                                                     std::span<const std::uint8_t> data);

}  // namespace vt::indd::model::settings

namespace vt::indd::model::settings {

/// The page setup of the document-preferences object: page size, facing pages, binding, bleed and
/// intent, each code as stored.
struct DocumentPreferences {
  double page_width = 0, page_height = 0;
  bool facing_pages = false;
  /// 0 left to right, 1 right to left; any other code is kept and not written.
  std::uint16_t page_binding = 0;
  double bleed_inside = 0, bleed_top = 0, bleed_outside = 0, bleed_bottom = 0;
  /// 0 print, 1 web, 2 mobile.
  std::uint32_t intent = 0;
  friend bool operator==(const DocumentPreferences&, const DocumentPreferences&) = default;
};

}  // namespace vt::indd::model::settings
