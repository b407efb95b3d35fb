#pragma once
// The interface's own memory across runs, stored as ui.json: one record with a field per stored key,
// plus transient fields that start from their defaults on every run. One schema drives the text
// writer (keys in declared order, two-space indent), the value tree (keys sorted, for inspection)
// and the reader.
//
// Reading: the value must be an object; a missing key takes the default below, an unknown key is
// ignored (and so lost on the next write), and a known key of the wrong type, an enumeration text
// outside its list, a number outside a u8, or null where the key has no null form fails the whole
// read with the JSON reader's text. Exceptions: "shortcutSets" is read leniently and falls back to
// the empty collection when it does not read at all, and "shortcuts"/"shortcutsMore" are read leniently into the overrides.
//
// Only the interface thread touches a UiState; it has no lock.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/kit/state/nested.h"
#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "color/proof.h"
#include "color/settings.h"
#include "doc/new_document.h"
#include "engine/tool_context.h"
#include "geom/units.h"
#include "keymap/profiles.h"

namespace vt::app_ui::state {

/// The interface brightness theme.
enum class Brightness : std::uint8_t { dark, medium_dark, medium_light, light, high_contrast };
/// "Dark", "MediumDark", "MediumLight", "Light", "HighContrast".
std::span<const base::EnumName<Brightness>> enum_names(Brightness);

/// The canvas display quality, stored under the renderer's names.
enum class DisplayQuality : std::uint8_t { fast, typical, high };
/// "fast", "typical", "high".
std::span<const base::EnumName<DisplayQuality>> enum_names(DisplayQuality);

/// The Pages panel's layout options, held as stored until the Pages panel types them. Reads an
/// object or an array; anything else fails naming "struct PanelOptions". The default is written
/// with its keys in their declared order.
struct PanelOptions {
  PanelOptions();
  StoredJson json;
  friend bool operator==(const PanelOptions&, const PanelOptions&) = default;
};
void write_json(base::json::Out&, const PanelOptions&);
base::json::Status read_json(const base::json::Value&, PanelOptions&);

/// The stored "shortcutSets" value as shortcut sets, read leniently (what cannot be used is dropped
/// and recorded); a value the reader refuses, neither an object nor an array of at most three items,
/// gives the empty collection: no user sets, no active name.
[[nodiscard]] keymap::Profiles lenient_sets(const base::json::Value& value);

/// A command script of the Scripts panel: [name, text].
using Script = std::array<std::string, 2>;
/// "Number the pages" and "Two-column grid".
[[nodiscard]] std::vector<Script> default_scripts();

/// The per-key defaults of the five smart-guide and snapping switches and of "snapZone".
[[nodiscard]] constexpr bool default_true() { return true; }
[[nodiscard]] constexpr double default_zone() { return 4.0; }

struct UiState {
  // [SECTION] Stored, in write order
  Brightness brightness = Brightness::medium_light;
  ScreenMode screen_mode = ScreenMode::normal;
  /// The mode leaving presentation mode returns to.
  ScreenMode presentation_return = ScreenMode::normal;
  bool frame_edges = true;
  bool rulers = true;
  bool guides = true;
  bool baseline_grid = false;
  bool document_grid = false;
  bool text_threads = false;
  bool hidden_characters = false;
  bool tagged_frames = false;
  /// "Menu/Label" items.
  std::vector<std::string> hidden_menu_items;
  bool show_full_menus = false;
  std::vector<Script> scripts = default_scripts();
  bool tag_markers = false;
  /// 0 all panels shown, 1 all hidden, 2 all hidden but the Tools panel.
  std::uint8_t hidden_panels = 0;
  bool skip_delete_pages_warning = false;
  /// [parents section height, panel height] in interface points; none until the divider moves.
  std::optional<std::array<float, 2>> pages_parents_height;
  PanelOptions pages_panel;
  /// None: never set.
  std::optional<color::ColorSettings> color_settings;
  std::vector<std::string> color_profiles;
  bool proof_colors = false;
  color::ProofSetup proof_setup;
  bool dynamic_spelling = false;
  float story_editor_size = 14.0f;
  bool story_editor_depth_ruler = true;
  /// The empty text is English.
  std::string language = "de";
  /// "", "high", "medium" or "low".
  std::string flattener;
  PdfExportSettings pdf_export;
  bool style_preview = false;
  DisplayQuality display_quality = DisplayQuality::fast;
  /// Stored as read; whoever applies it holds it to 0.5 to 3.
  float ui_scale = 1.0f;
  bool rich_black = true;
  bool overprint_preview = false;
  /// Stored as "shortcuts" and "shortcutsMore".
  Overrides shortcuts;
  /// Written {"version": 1, "active": ..., "sets": [...]}; the default has no sets and no active name.
  keymap::Profiles shortcut_sets;
  bool control_bar = false;
  bool tools_double_column = false;
  std::string dock_tab = "properties";
  /// The extra panel the current workspace opens.
  std::optional<std::string> open_panel;
  std::vector<FloatingPanel> floating;
  /// Written only when present.
  std::optional<Layout> docking;
  /// Written only when not empty.
  HiddenPanels docking_hidden;
  bool auto_collapse_iconic_panels = false;
  bool dock_expanded = true;
  /// Written only when present.
  std::optional<IconGroups> icon_groups;
  geom::Unit units = geom::Unit::picas;
  std::string workspace = "Essentials";
  std::vector<SavedWorkspace> custom_workspaces;
  std::vector<doc::NewDocument> recent_new_documents;
  /// Written only when present.
  std::optional<std::string> last_save_folder;
  std::string font_sample = "selected";
  std::uint8_t font_preview_size = 1;
  /// 0 to 8 row by row from the top left.
  std::uint8_t ref_point = 0;
  std::string align_to = "selection";
  std::uint8_t text_style_tab = 0;
  bool guides_locked = false;
  bool smart_guides = true;
  bool snap_to_guides = default_true();
  bool snap_to_document_grid = false;
  bool align_edges = default_true();
  bool align_centers = default_true();
  bool smart_dimensions = default_true();
  bool smart_spacing = default_true();
  /// Screen pixels.
  double snap_zone = default_zone();
  bool formatting_affects_text = false;
  bool task_bar = true;
  /// Points from the canvas's top left; none: the bar follows the selection.
  std::optional<std::array<float, 2>> task_bar_pin;
  bool about = false;
  /// Addresses waiting to be opened in the system browser.
  std::vector<std::string> pending_urls;

  // [SECTION] Transient, never written
  std::string status;
  /// The About window's selected tab.
  std::uint8_t about_tab = 0;
  /// The stroke, not the fill, is in front in the Tools panel's proxy.
  bool stroke_in_front = false;
  /// The colour swatch and the gradient swatch applied last, by name (`remember_swatch`).
  std::optional<std::string> last_color;
  std::optional<std::string> last_gradient;
  /// The New Document dialog's Preview box as last left during this run.
  bool new_document_preview = false;
  /// The quick-apply palette's query while it is open.
  std::optional<std::string> palette;
  /// The docking's panel references by exact id: the panel that last took focus (the canvas
  /// included), the last focused one other than the canvas, the one the next frame brings to the
  /// front, and the one shown as the icon column's flyout.
  std::optional<std::string> focused_panel;
  std::optional<std::string> current_panel;
  std::optional<std::string> raise_request;
  std::optional<std::string> flyout_panel;

  /// The snapping switches as the canvas tools read them.
  [[nodiscard]] engine::SnapView snap_view() const;

  friend bool operator==(const UiState&, const UiState&) = default;
};

void write_json(base::json::Out&, const UiState&);
base::json::Status read_json(const base::json::Value&, UiState&);

}  // namespace vt::app_ui::state
