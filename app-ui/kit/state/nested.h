#pragma once
// The records nested in the interface state: the screen mode, the PDF export dialog's remembered
// choices, saved workspaces, the hidden-panel memory and the stored shortcut overrides; and two
// records never written to ui.json, the per-pane `View` and its JSON for inspection.
//
// The docking `Layout` and `Location` are kept as JSON behind small typed holders until the panel
// docking holds real layouts: a value the docking model reads is held in its written form and
// always written through the docking model's writer; any other value is held as it was read (the
// repair of ui.json removes such values first, and `ui_json_text` refuses a state holding one).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "keymap/limits.h"
#include "keymap/overrides.h"

namespace vt::app_ui::state {

/// What the source's untagged readers said when no shape matched.
inline constexpr std::string_view k_untagged_shape = "data did not match any variant of untagged enum Shape";
/// The enumerations' text for a name outside their list: the name, then the accepted names.
inline constexpr std::string_view k_unknown_variant = "unknown variant `{}`, expected {}";

/// A JSON value kept as it was read: immutable and shared, so copies are cheap.
class StoredJson {
 public:
  /// Null.
  StoredJson();
  explicit StoredJson(const base::json::Value& value);
  [[nodiscard]] const base::json::Value& value() const { return *value_; }
  friend bool operator==(const StoredJson& a, const StoredJson& b);

 private:
  std::shared_ptr<const base::json::Value> value_;
};

/// The docking layout as JSON. Reads any value.
struct Layout {
  StoredJson json;
  friend bool operator==(const Layout&, const Layout&) = default;
};
void write_json(base::json::Out&, const Layout&);
base::json::Status read_json(const base::json::Value&, Layout&);

/// Where a hidden panel sat, as JSON. Reads any value.
struct Location {
  StoredJson json;
  friend bool operator==(const Location&, const Location&) = default;
};
void write_json(base::json::Out&, const Location&);
base::json::Status read_json(const base::json::Value&, Location&);

enum class ScreenMode : std::uint8_t { normal, preview, bleed, slug, presentation };
/// "normal", "preview", "bleed", "slug", "presentation".
std::span<const base::EnumName<ScreenMode>> enum_names(ScreenMode);

struct PdfExportSettings {
  std::string preset = "Desktop Printing";
  std::string standard = "none";
  bool compress_images = false;
  std::string flatten;
  bool spreads = false;
  bool bleed = true;
  bool marks_crop = false;
  bool marks_bleed = false;
  bool marks_page_info = false;
  /// As the dialog's text.
  std::string marks_weight = "0.25";
  std::string marks_offset = "6";
  bool tagged = true;
  friend bool operator==(const PdfExportSettings&, const PdfExportSettings&) = default;
};
/// Every key optional; a missing one takes the default above.
void write_json(base::json::Out&, const PdfExportSettings&);
base::json::Status read_json(const base::json::Value&, PdfExportSettings&);

/// A floating panel of the older layout form: [panelId, [x, y]].
struct FloatingPanel {
  std::string panel;
  std::array<float, 2> position{};
  friend bool operator==(const FloatingPanel&, const FloatingPanel&) = default;
};
void write_json(base::json::Out&, const FloatingPanel&);
base::json::Status read_json(const base::json::Value&, FloatingPanel&);

using IconGroups = std::vector<std::vector<std::string>>;

/// Where each hidden panel belonged, in insertion order; an id occurs at most once. Stored as an
/// array of [panelId, location]; also read from an object of panel id to location (in the object's
/// key order). Either way a repeated id keeps its last location, at the place of its last pair.
/// Anything else fails with k_untagged_shape.
class HiddenPanels {
 public:
  /// Removes every entry of `id`, then appends (id, location).
  void insert(std::string id, Location location);
  [[nodiscard]] const Location* get(std::string_view id) const;
  [[nodiscard]] bool contains_key(std::string_view id) const { return get(id) != nullptr; }
  void remove(std::string_view id);
  [[nodiscard]] std::vector<std::string> keys() const;
  void clear() { entries_.clear(); }
  [[nodiscard]] bool is_empty() const { return entries_.empty(); }
  [[nodiscard]] const std::vector<std::pair<std::string, Location>>& entries() const { return entries_; }
  friend bool operator==(const HiddenPanels&, const HiddenPanels&) = default;
  friend base::json::Status read_json(const base::json::Value&, HiddenPanels&);

 private:
  std::vector<std::pair<std::string, Location>> entries_;
};
void write_json(base::json::Out&, const HiddenPanels&);
base::json::Status read_json(const base::json::Value&, HiddenPanels&);

/// A workspace the user saved. Every key optional when read: a missing string is empty, a missing
/// flag false, a missing list empty, a missing optional value absent.
struct SavedWorkspace {
  std::string name;
  bool control_bar = false;
  bool task_bar = false;
  std::optional<std::array<float, 2>> task_bar_pin;
  bool tools_double_column = false;
  std::string dock_tab;
  bool dock_expanded = false;
  std::optional<std::string> open_panel;
  std::vector<FloatingPanel> floating;
  /// Written only when present.
  std::optional<Layout> docking;
  /// Written only when not empty.
  HiddenPanels docking_hidden;
  /// Written only when present.
  std::optional<IconGroups> icon_groups;
  /// Saved without panel locations: switching to it changes only the name and the menu items.
  /// Written only when true.
  bool keep_panels = false;
  /// Written only when present.
  std::optional<std::vector<std::string>> hidden_menu_items;
  friend bool operator==(const SavedWorkspace&, const SavedWorkspace&) = default;
};
void write_json(base::json::Out&, const SavedWorkspace&);
base::json::Status read_json(const base::json::Value&, SavedWorkspace&);

// Shortcut overrides: binding key to the complete list of its binding texts, in key order. The
// keymap's own type, so that the state, the keymap and the shortcut sets hold one kind of value.
using Overrides = keymap::Overrides;
inline constexpr std::size_t k_max_binding_key_bytes = keymap::k_binding_key_bytes;
inline constexpr std::size_t k_max_binding_texts = keymap::k_max_bindings;
inline constexpr std::size_t k_max_binding_text_bytes = keymap::k_binding_text_bytes;
inline constexpr std::size_t k_max_override_entries = keymap::k_max_commands;

/// The stored form of the overrides, two keys of the enclosing object.
namespace saved_shortcuts {
/// "shortcuts": each key's first text that is not blank, or the empty text.
inline constexpr std::string_view k_first_key = "shortcuts";
/// "shortcutsMore": each key's further non-blank texts, for the keys that have any.
inline constexpr std::string_view k_more_key = "shortcutsMore";
/// Blank: nothing left after trimming white space.
[[nodiscard]] bool is_blank(std::string_view text);
void write_first(base::json::Out&, const Overrides&);
void write_more(base::json::Out&, const Overrides&);
/// No key has a second non-blank text: "shortcutsMore" is left out.
[[nodiscard]] bool no_more(const Overrides&);
/// Rebuilds the overrides from the enclosing object's "shortcuts" and "shortcutsMore": a key of
/// "shortcutsMore" that "shortcuts" also has gets the texts of both, at most the first 16; one
/// only in "shortcutsMore" is dropped.
[[nodiscard]] Overrides deserialize(const base::json::Value& object);
}  // namespace saved_shortcuts

/// The view of one document in one pane; never in ui.json.
struct View {
  std::array<double, 2> origin{-100.0, -100.0};
  /// 1 is 100%.
  double zoom = 0.5;
  std::uint8_t rotation = 0;
  /// A fit command placed the view last.
  bool fitted = false;
  friend bool operator==(const View&, const View&) = default;
};
/// {"zoom", "origin": {"x", "y"}, "fitted", "rotation"}, for inspection; read with the record rules.
void write_json(base::json::Out&, const View&);
base::json::Status read_json(const base::json::Value&, View&);

}  // namespace vt::app_ui::state
