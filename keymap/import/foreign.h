#pragma once
// Another application's shortcut set as the import reads it: entries naming a command by its place
// in that application's menus or panels, each with the shortcuts written in that application's
// notation. `read_foreign` reads one such shortcut into a `Chord`; it is more lenient than
// `Chord::parse` (Option, Page Up, Num 5, Forward Delete, ⌘⇧K) and knows what Ctrl means, which
// depends on whether the set was written on a Mac or a PC. A text over 64 bytes is refused before
// anything else is read, so a reading costs at most that.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "keymap/chord.h"

namespace vt::keymap::import {

/// What was lost in reading: the shortcut names a keypad key, and the chord holds the ordinary key
/// of the same name (chords do not tell keypad keys apart).
enum class ReadNote : std::uint8_t { Numpad };
/// "numpad".
[[nodiscard]] std::string_view to_string(ReadNote note) noexcept;
/// Empty when the chord is exact; else `Numpad` once.
using ReadNotes = std::vector<ReadNote>;

/// The notation of a set; it decides only what Control means.
enum class Flavor : std::uint8_t { Pc = 0, Mac = 1 };

/// `Mac` when any text holds "⌘" or "⌥", or "cmd", "command" or "opt" once its ASCII letters are
/// lowered; otherwise `Pc`. One text decides.
[[nodiscard]] Flavor detect_flavor(std::span<const std::string_view> texts);
[[nodiscard]] Flavor detect_flavor(std::span<const std::string> texts);
/// Whether this one text makes a set `Mac`.
[[nodiscard]] bool reads_as_mac(std::string_view text);

struct ForeignError {
  enum class Kind : std::uint8_t { Empty, TooLong, UnknownKey, UnsupportedModifier };
  Kind kind = Kind::Empty;
  /// The key part as written, trimmed, or the modifier word as written.
  std::string text{};

  /// "empty shortcut", "shortcut longer than 64 bytes", "unknown key `{}`", "unsupported
  /// modifier `{}`".
  [[nodiscard]] std::string message() const;
  friend bool operator==(const ForeignError&, const ForeignError&) = default;
};

struct ForeignChord {
  Chord chord{};
  ReadNotes notes{};
  friend bool operator==(const ForeignChord&, const ForeignChord&) = default;
};

[[nodiscard]] std::expected<ForeignChord, ForeignError> read_foreign(std::string_view text, Flavor flavor);

/// One shortcut of an entry.
struct ForeignKey {
  std::expected<Chord, ForeignError> chord{};
  /// As written.
  std::string text{};
  ReadNotes notes{};
  /// The context in which the other application applies it ("Default", "Text"), as written.
  std::optional<std::string> context{};

  /// `read_foreign` of the text, with copies of the text and the context.
  [[nodiscard]] static ForeignKey read(std::optional<std::string_view> context, std::string_view text, Flavor flavor);
  friend bool operator==(const ForeignKey&, const ForeignKey&) = default;
};

struct ForeignEntry {
  /// 1-based line of the source text.
  std::optional<std::size_t> line{};
  /// The menu path, top first, each part as written.
  std::vector<std::string> path{};
  std::vector<ForeignKey> keys{};
  /// The top menu the source's area heading names; none for areas that name no menu.
  std::optional<std::string> area{};
  /// The entry names a tool.
  bool tool = false;
  /// From the area of panel menus: the path starts with a panel name.
  bool panel_menu = false;

  /// The parts copied in order; no line, no keys, both flags false.
  [[nodiscard]] static ForeignEntry make(std::optional<std::string_view> area, std::span<const std::string_view> parts);
  [[nodiscard]] static ForeignEntry make(std::optional<std::string_view> area, std::initializer_list<std::string_view> parts) {
    return make(area, std::span(parts.begin(), parts.size()));
  }
  /// The area (when present) and the parts joined by " > ", as reports show the entry.
  [[nodiscard]] std::string item() const;
  /// The same sequence joined by U+001F: the key of a remembered choice of command.
  [[nodiscard]] std::string remember_key() const;
  friend bool operator==(const ForeignEntry&, const ForeignEntry&) = default;
};

struct ForeignSet {
  /// In the order of the source text.
  std::vector<ForeignEntry> entries{};
  std::optional<std::string> name{};
  /// Items the reader of the file already left out at its own limits.
  std::size_t truncated = 0;

  ForeignSet() = default;
  explicit ForeignSet(std::vector<ForeignEntry> list) : entries(std::move(list)) {}
  [[nodiscard]] ForeignSet with_name(std::string n) && {
    name = std::move(n);
    return std::move(*this);
  }
  friend bool operator==(const ForeignSet&, const ForeignSet&) = default;
};

}  // namespace vt::keymap::import

template <>
struct fmt::formatter<vt::keymap::import::ForeignError> : fmt::formatter<std::string_view> {
  auto format(const vt::keymap::import::ForeignError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
