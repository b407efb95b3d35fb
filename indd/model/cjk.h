#pragma once
// Composite fonts, their entries, and the kinsoku and mojikumi tables.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "indd/container.h"
#include "indd/record.h"

namespace vt::indd::model::cjk {

/// Characters one entry's custom ranges expand to at most: every code point once.
inline constexpr std::size_t k_max_entry_characters = 0x110000;

/// An entry's custom characters and, when its ranges would have expanded past the cap, the warning.
struct Characters {
  std::string text{};
  std::optional<std::string> warning{};
};

struct CompositeFontEntry {
  object::Name name{};
  std::uint32_t font = 0;
  object::Name font_style{};
  double relative_size = 0, horizontal_scale = 0, vertical_scale = 0, baseline_shift = 0;
  std::uint16_t locked = 0;
  /// First and last code point of each range of custom characters, as stored.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges{};
  std::array<std::uint16_t, 4> scale_flags{};
  std::uint32_t uid = 0;

  /// None without chunk 0xCB03.
  [[nodiscard]] static Result<std::optional<CompositeFontEntry>> read(std::uint32_t uid, const object::Object& object);
  /// Every valid character of the ranges in order (surrogates and values past U+10FFFF skipped).
  /// Ranges that together would give more than `cap` characters are merged instead, each
  /// character then once in ascending order, at most `cap` of them, with a warning.
  [[nodiscard]] Characters characters(std::size_t cap = k_max_entry_characters) const;
};

/// A composite font's record: its name and its entries' uids.
struct CompositeFont {
  object::Name name{};
  std::vector<std::uint32_t> entries{};

  /// None without chunk 0xCB02.
  [[nodiscard]] static Result<std::optional<CompositeFont>> read(const object::Object& object);
};

struct AkiEntry {
  double minimum = 0, desired = 0, maximum = 0;
  std::uint16_t target_class = 0;
  std::uint16_t side_class = 0;
  std::uint16_t priority = 0;
  bool does_not_float = false;
  bool side_after_target = false;
  friend bool operator==(const AkiEntry&, const AkiEntry&) = default;
};

struct MojikumiSettings {
  std::vector<AkiEntry> entries{};
  std::uint16_t based_on = 0;
  friend bool operator==(const MojikumiSettings&, const MojikumiSettings&) = default;

  /// A chunk of exactly 34 × count + 22 bytes; each flag 0 or 1.
  [[nodiscard]] static Result<MojikumiSettings> read(object::Encoding encoding, std::span<const std::uint8_t> chunk);
};

/// The five lists of a kinsoku table: cannot begin a line, cannot end a line, a third list,
/// hanging punctuation, cannot be separated.
using KinsokuLists = std::array<std::string, 5>;

struct CjkTable {
  std::uint32_t uid = 0;
  object::Name name{};
  std::optional<KinsokuLists> kinsoku{};
  bool is_mojikumi = false;
  std::optional<MojikumiSettings> mojikumi{};

  /// None without chunk 0x100B.
  [[nodiscard]] static Result<std::optional<CjkTable>> read(std::uint32_t uid, std::uint32_t class_id, const object::Object& object);
};

/// A u16 code point, or a high surrogate and the unit after it.
[[nodiscard]] Result<std::uint32_t> code_point(object::Cursor& cur);

}  // namespace vt::indd::model::cjk
