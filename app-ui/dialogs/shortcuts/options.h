#pragma once
// What a host configures of the Keyboard Shortcuts dialog, what each frame asks of it, and the
// dialog's colours. Plain records: the dialog's views read them, the host fills them.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "keymap/keymap.h"
#include "ui/visuals.h"

namespace vt::keymap::ui {

/// One exchange format a host reads or writes besides the dialog's own JSON file.
struct Format {
  /// The format's key in outcomes.
  std::string id;
  /// The text file dialogs show.
  std::string label;
  /// Without the dot.
  std::vector<std::string> extensions;
};

/// An area tab of the host's own: the commands for which `member` answers true.
struct ExtraArea {
  std::string name;
  std::string title;
  std::function<bool(const Bindable&)> member;
};

/// Keys the dialog shows but cannot change.
struct FixedRow {
  std::string group;
  std::string label;
  /// As written by the host.
  std::string keys;
  std::optional<Trigger> trigger;
};

/// What committing a chord that other commands hold does.
enum class ConflictPolicy : std::uint8_t { Ask = 0, TakeIt = 1, KeepBoth = 2 };

/// Nine colours; the repeated sources are separate slots so a host style can colour those uses
/// apart.
struct DialogStyle {
  vt::ui::Premul selection_a{};
  vt::ui::Premul warning_a{};
  vt::ui::Premul weak_text{};
  vt::ui::Premul selection_b{};
  vt::ui::Premul selection_c{};
  vt::ui::Premul warning_b{};
  vt::ui::Premul error{};
  vt::ui::Premul active_fill{};
  vt::ui::Premul inactive_fill{};

  [[nodiscard]] static DialogStyle from_visuals(const vt::ui::Visuals& visuals) noexcept;
  friend bool operator==(const DialogStyle&, const DialogStyle&) = default;
};

struct Options {
  std::vector<ExtraArea> extra_areas;
  std::vector<FixedRow> fixed_rows;
  std::vector<Format> import_formats;
  /// Empty: the sets bar offers no export-as choice.
  std::vector<Format> export_formats;
  /// Replaces the colours taken from the toolkit's visuals each frame.
  std::optional<DialogStyle> style;
  /// English; translated where shown, never stored translated.
  std::string title = "Keyboard Shortcuts";
  /// English; the user set made when edits of a built-in set are stored.
  std::string new_set_name = "Custom";
  /// Whether the dialog lists a command at all; unset lists every entry.
  std::function<bool(const Bindable&)> listed;
  /// A message refuses the new binding and is shown as an error.
  std::function<std::optional<std::string>(const Bindable&, const Binding&)> validate;
  /// Told the id ("shortcuts.assignKey"), screen rectangle and label of each tagged control.
  std::function<void(std::string_view id, vt::ui::Rect rect, std::string_view label)> tag_hook;
  bool editable = true;
  bool keep_both = true;
  /// Recording waits for a second press of the same chord.
  bool double_press = false;
  /// While re-recording, Backspace or Delete alone removes the binding.
  bool delete_clears = false;
  bool enter_confirms = false;
  bool sort_rows = false;
  bool area_tabs = false;
  bool keyboard_map = false;
  bool summarize = true;
  ConflictPolicy on_conflict = ConflictPolicy::Ask;

  /// The defaults after `build` has changed them.
  template <class Build>
  [[nodiscard]] static Options with(Build&& build) {
    Options o;
    std::forward<Build>(build)(o);
    return o;
  }
};

/// What one frame asks of the host; at most one per frame.
namespace outcome {
struct Ok {};
struct Cancel {};
/// The keymap or the sets changed this frame: menus and shortcut texts are read again.
struct Changed {};
/// "plait-keymap" first, then the host's import format ids in order.
struct PickImport {
  std::vector<std::string> formats;
};
struct Export {
  std::string set_name;
  std::string json;
};
struct ExportAs {
  std::string set_name;
  std::string format;
  Keymap keymap;
};
struct Summary {
  std::string title;
  std::string html;
  std::string plain;
};
/// Foreign entry key → the command the user matched it to.
struct RememberMatches {
  std::map<std::string, CommandRef> matches;
};
}  // namespace outcome

using Outcome = std::variant<outcome::Ok, outcome::Cancel, outcome::Changed, outcome::PickImport, outcome::Export,
                             outcome::ExportAs, outcome::Summary, outcome::RememberMatches>;

}  // namespace vt::keymap::ui
