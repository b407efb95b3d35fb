#pragma once
// Finding the command of the catalogue that a foreign entry names by its menu path. Labels and path
// parts are normalised, then looked up in indexes in a fixed order of decreasing strictness; a match
// is taken only when exactly one command of the entry's kind fits at the first step that yields
// anything, and a remembered choice of the user comes first. Every index is a hash map built once
// per plan, so an entry costs a fixed number of lookups whatever the catalogue.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "keymap/import/foreign.h"
#include "keymap/keymap.h"

namespace vt::keymap::import {

/// A remembered choice of command, by the entry's `remember_key`.
using Remembered = std::map<std::string, CommandRef, std::less<>>;

/// "…", "..." and "&" removed, ":" as a blank, white space collapsed to single blanks and trimmed,
/// then lower-cased in full (ICU, root locale): "&Save As…" and "save as" normalise alike.
[[nodiscard]] std::string normalize_label(std::string_view text);
/// A normalised text without a leading "show/hide ", "show " or "hide ": "show rulers" gives
/// "rulers".
[[nodiscard]] std::string toggle_name(std::string_view normalised);

/// How the names of a command are keyed: as they are, or as toggle names.
enum class KeyFunction : std::uint8_t { Identity, Toggle };

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
/// Catalogue indices in catalogue order, each once.
using Indices = std::vector<std::uint32_t>;
using TextIndex = std::unordered_map<std::string, Indices, TextHash, std::equal_to<>>;

/// One lookup step: its candidates (none when the index has no such key) and whether it matches by
/// the looser panel-menu rules.
struct Step {
  const Indices* candidates = nullptr;
  bool panel_menu = false;
};

/// Four indexes from a text key to catalogue indices.
class Names {
 public:
  /// Adds one catalogue entry (entries are added once each, in catalogue order).
  void add(std::size_t index, const Bindable& entry, KeyFunction key);
  /// The lookup steps, in order, for normalised path parts and area; `menu` is none for entries not
  /// from panel menus, else whether the first part is a part of some command's path.
  [[nodiscard]] std::vector<Step> steps(std::optional<std::string_view> area, std::span<const std::string> parts,
                                        std::optional<bool> menu) const;

  /// Whole paths, parts joined with U+001F.
  TextIndex full;
  /// Tails of at least two parts, also with the last part replaced by the command's label.
  TextIndex suffixes;
  /// (first part, name), written as the first part's length, ":", the first part and the name.
  TextIndex under;
  /// The command's names, and the last part of every path of two parts or more.
  TextIndex names;
};

/// The key of `under` for a first part and a name.
[[nodiscard]] std::string under_key(std::string_view first, std::string_view name);

namespace outcome {
struct Match {
  std::size_t index = 0;
  /// Found by a panel-menu rule.
  bool panel_menu = false;
  friend bool operator==(const Match&, const Match&) = default;
};
/// Some step had two or more fitting commands and none had exactly one.
struct Ambiguous {
  friend bool operator==(const Ambiguous&, const Ambiguous&) = default;
};
/// No step yielded a fitting command.
struct Missing {
  friend bool operator==(const Missing&, const Missing&) = default;
};
}  // namespace outcome
using MatchOutcome = std::variant<outcome::Match, outcome::Ambiguous, outcome::Missing>;

/// The indexes of one catalogue.
class Index {
 public:
  explicit Index(std::span<const Bindable> catalogue);

  /// The command the entry means among those whose kind (tool or not) is `tool`.
  [[nodiscard]] MatchOutcome find(const ForeignEntry& entry, bool tool, const Remembered& remembered) const;

  /// Per catalogue entry: its kind is a family (a tool).
  std::vector<bool> kinds;
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> by_key;
  Names names;
  /// Only toggles, keyed as toggle names.
  Names toggles;
  /// Every normalised part of every path.
  std::unordered_set<std::string, TextHash, std::equal_to<>> words;
};

}  // namespace vt::keymap::import
