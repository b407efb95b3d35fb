#pragma once
// Shortcut sets from files and printed lists: an import file's bytes decoded to text, the printed
// "Show Set" list of another application read into a foreign set, and its import into a new active
// shortcut set with a JSON report. Files are outside input: everything is bounded before any work
// (8 MB of bytes or text, 20,000 item lines, 64 shortcuts a line, 1,024 characters a name), and
// reading is one pass over the lines. With the Keyboard Shortcuts dialog open, its host uses the
// readers here and hands the foreign set to the dialog's review instead of importing.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "keymap/import/plan.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::shortcut_import {

/// Bytes of a file or delivered byte string, and of the text `read_set` takes.
inline constexpr std::size_t k_max_bytes = 8'388'608;
/// Item lines kept; later ones are counted in `truncated`.
inline constexpr std::size_t k_max_items = 20'000;
/// Shortcut texts kept of one item line.
inline constexpr std::size_t k_max_shortcuts = 64;
/// Characters (scalar values) kept of a set or product-area name.
inline constexpr std::size_t k_max_name_chars = 1'024;

/// One shortcut of an item: the context before the first ": " and the shortcut as written.
struct Entry {
  std::string context;
  std::string text;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct SetItem {
  /// The last product area before the line.
  std::optional<std::size_t> area_index;
  /// Trimmed, as written.
  std::string item;
  std::vector<Entry> entries;
  /// From 1 over every line of the text.
  std::size_t line = 0;
  friend bool operator==(const SetItem&, const SetItem&) = default;
};

/// The text as read, before it becomes a foreign set.
struct ParsedSet {
  std::string name;
  std::vector<std::string> areas;
  std::vector<SetItem> items;
  std::size_t truncated = 0;
  bool seen_header = false;
  friend bool operator==(const ParsedSet&, const ParsedSet&) = default;
};

/// What a product area means for its items.
struct Area {
  std::optional<std::string> menu;
  bool tools = false;
  bool panel_menus = false;
  friend bool operator==(const Area&, const Area&) = default;
};

/// The bytes as text: a byte-order mark or the place of a zero byte chooses UTF-16, else UTF-8;
/// every invalid sequence becomes U+FFFD. Fails only past 8 MB.
[[nodiscard]] std::expected<std::string, std::string> decode(std::span<const std::byte> bytes);
/// Reads at most 8 MB plus one byte through the engine's capped reader, which asks the thread's
/// file-access policy first, then decodes.
[[nodiscard]] std::expected<std::string, std::string> read_file(std::string_view path);
/// The value of "label: value" (the label without ASCII case, blanks before the colon).
[[nodiscard]] std::optional<std::string_view> header(std::string_view line, std::string_view label);
/// The text without `suffix` when it ends with it, ASCII letters without case, at a character
/// boundary.
[[nodiscard]] std::optional<std::string_view> strip_suffix_ignore_case(std::string_view text, std::string_view suffix);
/// The "Show Set" grammar, without the foreign set built from it.
[[nodiscard]] std::expected<ParsedSet, std::string> parse(std::string_view text);
[[nodiscard]] Area area_of(std::string_view name);
/// `parse`, then the foreign set: one notation for the whole set, areas mapped onto menus, panel
/// menus and tools, item texts split at ": " into paths.
[[nodiscard]] std::expected<keymap::import::ForeignSet, std::string> read_set(std::string_view text);
/// "Default" own, "Text" as a fallback, suggestions on, with the remembered choices.
[[nodiscard]] keymap::import::ImportOptions import_options(keymap::import::Remembered remembered);

/// The report's JSON object, members sorted by name.
[[nodiscard]] base::json::Value report_json(const keymap::import::ImportReport& report);
/// A reason or note's JSON text; null when it cannot be written.
[[nodiscard]] base::json::Value name_of(keymap::import::SkipReason r);
[[nodiscard]] base::json::Value name_of(keymap::import::FailedChange r);
[[nodiscard]] base::json::Value name_of(keymap::import::UnmatchedReason r);
[[nodiscard]] base::json::Value name_of(keymap::import::NoChangeReason r);
[[nodiscard]] base::json::Value name_of(keymap::import::ReadNote r);

/// Imports the text as a new active set: the report with "shortcutSet", or an error text; a
/// failure adds no set and leaves the active set as it was.
[[nodiscard]] std::expected<base::json::Value, std::string> import(AppCore& app, std::string_view text);
/// A shortcut file the host delivered: into the open dialog's review, else imported with a status
/// line.
void import_delivered(AppCore& app, std::span<const std::byte> bytes);

/// The status line of a delivered import from its report.
[[nodiscard]] std::string delivered_message(const AppCore& app, const base::json::Value& report);

}  // namespace vt::app_ui::shortcut_import
