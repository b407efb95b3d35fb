#pragma once
// What the dialog layer adds to the open dialog's record (kit/dialog/record.h): the table of
// contents' rows, the frame's actions, the kinds' defaults, and cancelling and confirming the open
// dialog.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "app-ui/kit/dialog/record.h"
#include "base/json.h"

namespace vt::app_ui {
class AppCore;

/// One row of the table-of-contents dialog's list of styles.
struct TocRow {
  std::string style;
  std::uint8_t level = 0;
  std::string entry_style{};
  std::string page_number{};
  std::string separator;
  std::string page_number_style{};
  std::string separator_style{};
  bool sort = false;
  friend bool operator==(const TocRow&, const TocRow&) = default;

  /// All eight members, in declared order.
  [[nodiscard]] base::json::Value to_json() const;
  /// Missing members take their defaults and unknown ones are ignored; a member of the wrong type,
  /// a level past 255 or a value that is not an object is an error.
  [[nodiscard]] static std::expected<TocRow, std::string> read(const base::json::Value& v);
};

namespace dialogs {
/// The fields of dialog kind `id` before its given fields; an empty object for most kinds.
[[nodiscard]] base::json::Value defaults(std::string_view id);

/// A lowerCamelCase key as a label: the first character upper-cased, every later upper-case
/// letter (any script) as a blank and its full lower-case mapping. "wholeWord" gives "Whole word".
[[nodiscard]] std::string humanize(std::string_view key);

/// Whether the user changed `key` since the dialog was seeded: against its entry in "_shown"
/// (both as trimmed texts), or, without one, whether it is present at all.
[[nodiscard]] bool edited(const Dialog& dialog, std::string_view key);

/// Closes the open dialog without confirming it, undoing what it changed on the way (see
/// frame.h); nothing to close still ends the New Document preview and a pending PDF import.
void cancel(AppCore& app);
/// Confirms the open dialog: the engine commands its kind runs.
[[nodiscard]] std::expected<base::json::Value, std::string> confirm(AppCore& app);
}  // namespace dialogs

}  // namespace vt::app_ui
