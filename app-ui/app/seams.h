#pragma once
// Where the main-window object calls into subsystems built later: the interface look, keymap and
// menus, the chrome, the docking surface, the canvas, dialogs, file dialogs, opening files,
// screenshots, control requests and the quit sequence. Every seam has a default that draws nothing
// and changes nothing, so the frame runs headless on the Null toolkit; each subsystem fills its
// own seams where the program builds the object, and tests fill them with fakes.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"

#include "app-ui/app/holders.h"
#include "app-ui/canvas/layers.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/kit/services.h"
#include "app-ui/app/control/request.h"
#include "app-ui/kit/state/ui_state.h"
#include "app-ui/app/updates_ui.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::engine {
struct CanvasLayout;
enum class Cursor : std::uint8_t;
}

namespace vt::app_ui {

class VellumtroveApp;

/// An area split side by side: the first pane, the divider and the second pane.
struct PaneSplit {
  ui::Rect first;
  ui::Rect divider;
  ui::Rect second;
  friend bool operator==(const PaneSplit&, const PaneSplit&) = default;
};

struct AppSeams {
  using Draw = std::function<void(VellumtroveApp&, ui::Area&)>;
  using Step = std::function<void(VellumtroveApp&, ui::Context&)>;

  /// The interface clock (clock::now_ms); tests inject their own.
  std::function<double()> now_ms;
  /// Translation of an English interface text into `language` (`i18n::tr` by default).
  std::function<std::string(std::string_view language, std::string_view english)> tr;

  // [SECTION] Construction and the first pass
  /// Starts the background scan of the installed fonts.
  std::function<void()> scan_fonts;
  /// Installs the interface fonts for a language; false while some are not available yet.
  std::function<bool(ui::Context&, std::string_view language)> install_fonts;
  std::function<bool()> system_fonts_ready;
  std::function<void(ui::Context&, state::Brightness)> apply_theme;
  /// Notes the keyboard platform and keeps the keymap in step with the shortcut settings.
  Step sync_keymap;
  /// Dispatches this frame's keyboard shortcuts.
  Step shortcuts;
  /// Opens a dropped file at its drop point.
  std::function<void(VellumtroveApp&, ui::Context&, const PendingDrop&)> open_dropped_at;
  /// The open modal dialog's identity and the docking surface's focused tab, none when there is
  /// none: the context injected input and dropped files are tied to.
  std::function<std::optional<std::string>(const VellumtroveApp&)> dialog_identity;
  std::function<std::optional<std::string>(const VellumtroveApp&, ui::Context&)> focused_tab;

  // [SECTION] The layout of steps 9 to 14
  Step cancel_docking_gesture;
  Step canvas_begin_frame;
  Draw app_bar;
  Draw control_bar;
  Draw status_bar;
  Draw tools_panel;
  /// The canvas area directly, in presentation mode or with panels hidden.
  Draw canvas_area;
  /// The docking surface, with the canvas area as its fixed pseudo-panel.
  Draw docking;
  /// The second canvas window, and the end of its input-method bookkeeping when it is not shown.
  /// It lays its central area out with `VellumtroveApp::second_window_area` and reports the window
  /// closing itself with `second_window_closed`.
  Draw second_window;
  /// The document canvas of the active pane in an area (the canvas frame, `canvas::show`).
  Draw canvas_show;
  /// The start screen without a document, and the document tabs above the canvas (window chrome).
  Draw start_screen;
  Draw doc_tabs;
  /// A rectangle split side by side at `fraction` of its width with a `divider` wide gap and no
  /// least pane size; none when it cannot be split (widget kit).
  std::function<std::optional<PaneSplit>(ui::Rect rect, float fraction, float divider)> split_rect;
  /// Fills a rectangle with a colour of the theme (painter).
  std::function<void(VellumtroveApp&, ui::Context&, ui::Rect, ui::Premul)> fill_rect;
  Step end_second_ime_viewport;
  Draw float_only_windows;
  Draw story_editor;
  Draw modal_dialog;
  Draw about;
  Draw quick_apply;
  Draw ime_observe;
  Draw resize_borders;
  /// The update prompt's window.
  updates_ui::PromptWindow update_prompt;

  // [SECTION] The frame logic
  /// The window's current geometry for screenshots, none when unknown.
  std::function<std::optional<WindowGeometry>(VellumtroveApp&, ui::Context&)> screenshot_geometry;
  /// Handles one control request: the reply, or none when the handler kept the reply channel (a
  /// deferred screenshot).
  std::function<std::optional<base::json::Value>(VellumtroveApp&, ui::Context&, control::ControlRequest&)>
      control_request;
  /// A control connection closed.
  std::function<void(VellumtroveApp&, std::uint64_t connection)> connection_ended;
  /// Held and new native dialog answers, and the pending PDF import check.
  Step held_answers;
  Step dialog_answers;
  Step pending_pdf_import;
  /// A file a host's own picker delivered.
  std::function<void(VellumtroveApp&, ui::Context&, DeliveredFile)> open_delivered;
  /// A document the system asked to open. Until opening files lands: "file.open", its failure to
  /// the status line.
  std::function<void(VellumtroveApp&, ui::Context&, const std::string& path)> open_file;
  /// Finishes the captures that arrived and answers the outdated ones; issues the due ones.
  Step finish_screenshots;
  Step issue_screenshots;
  Step end_stale_new_document_preview;
  /// The quit sequence asked to let the window close now: true lets it close; false cancelled it
  /// (and started asking about the unsaved documents).
  std::function<bool(VellumtroveApp&, ui::Context&)> quit_close;
  Step quit_advance;

  // [SECTION] The command runner
  /// Told of every command `VellumtroveApp::run` finished: its id, its parameters as given and its
  /// outcome. Unset by default; test kits record through it.
  std::function<void(VellumtroveApp&, std::string_view id, const base::json::Value& params,
                     const std::expected<base::json::Value, std::string>& outcome)>
      ran;
  /// Whether the interface offers CJK typography (`i18n::cjk_features` of the preference and the
  /// interface language by default).
  std::function<bool(const VellumtroveApp&)> cjk_features;
  /// The active view's centre as a spread reference and a point in that spread, and the spread at
  /// the centre; none until the canvas lands.
  std::function<std::optional<std::pair<base::json::Value, base::json::Value>>(const VellumtroveApp&)> view_centre;
  std::function<std::optional<base::json::Value>(const VellumtroveApp&)> current_spread;
  /// The 0-based page at the centre of the active view, and showing a page there (document canvas);
  /// none and nothing until the canvas lands.
  std::function<std::optional<std::size_t>(const VellumtroveApp&)> current_page;
  std::function<void(VellumtroveApp&, std::size_t page)> go_to_page;
  /// The previous (−1) or next (+1) spread, and back (−1) or forward (+1) through the page history
  /// (document canvas).
  std::function<void(VellumtroveApp&, std::int64_t delta)> step_spread;
  std::function<void(VellumtroveApp&, int direction)> go_through_history;
  /// A view request the engine queued; recorded and otherwise ignored until the canvas lands.
  std::function<void(VellumtroveApp&, const base::json::Value&)> apply_view_request;
  /// Extracts a colour theme from the selection and opens its dialog (document dialogs).
  std::function<void(VellumtroveApp&, const base::json::Value&)> open_color_theme;
  /// Asks for a file of this kind and opens or places it (opening files).
  std::function<void(VellumtroveApp&, std::string_view kind)> pick_and_open;
  /// Whether a pasted text is SVG markup.
  std::function<bool(std::string_view text)> is_svg_markup;
  /// Writes a text to the system clipboard; nothing until the toolkit has a clipboard output.
  std::function<void(VellumtroveApp&, const std::string& text)> write_clipboard;
  /// The fields each dialog kind starts with (dialog host).
  DialogDefaults dialog_defaults;
  /// Draws the body of the open dialog's kind on the frame's working copy; may set the frame's
  /// action (the body table, `dialogs::draw_body`).
  std::function<void(VellumtroveApp&, ui::Context&, Dialog&, dialogs::BodyArea, dialogs::Action&)> dialog_body;
  /// The confirm of a dialog whose own module specifies it (the document, layout, output and
  /// numbering dialogs), by the dialog's id; none while that module has not landed.
  std::function<std::optional<std::expected<base::json::Value, std::string>>(VellumtroveApp&, const Dialog&)>
      owned_confirm;
  /// The separations preview's sheet of the current spread, or why there is none; none at all
  /// where the preview is not built.
  std::function<std::optional<std::expected<SeparationsSheet, std::string>>(VellumtroveApp&)> separations_sheet;
  /// The separations preview's state for "ui.inspect"; null where the preview is not built.
  std::function<base::json::Value(const VellumtroveApp&)> separations_inspect;

  // [SECTION] The view and window commands
  /// The view operations (document canvas): each needs the canvas area and a view and clamps the
  /// zoom; until the canvas lands they change nothing. `fit` takes "page", "spread", "selection" or
  /// "all"; `zoom_at` a screen point.
  std::function<void(VellumtroveApp&, double zoom)> set_zoom;
  std::function<void(VellumtroveApp&, ui::Vec2 at, double factor)> zoom_at;
  std::function<void(VellumtroveApp&, ui::Rect area, std::string_view what)> fit;
  /// The index of the layout slot at the centre of the view; none without a view, a canvas area or
  /// slots (document canvas).
  std::function<std::optional<std::size_t>(const VellumtroveApp&, const engine::CanvasLayout&)> current_slot;
  /// The page in view with the view's offset on it (document canvas).
  std::function<std::optional<PageSpot>(const VellumtroveApp&)> page_in_view;
  /// Records the return from Presentation in a page history: leave `entry`, visit `now`, visit
  /// `entry` (page history).
  std::function<void(PageHistory&, const PageSpot& entry, const PageSpot& now)> record_presentation_return;
  /// The panel docking's own commands: none when it does not handle the id. Until the panel docking
  /// installs its own, none is handled and the dispatcher answers its ids with "not built yet".
  std::function<std::optional<std::expected<base::json::Value, std::string>>(VellumtroveApp&, std::string_view id,
                                                                             base::json::Value& params)>
      panel_docking;
  /// The fill and stroke proxy's colour commands ("color.applyNone" and the others): none when it
  /// does not handle the id; until the tools panel fills it the dispatcher answers them with "not
  /// built yet".
  std::function<std::optional<std::expected<base::json::Value, std::string>>(VellumtroveApp&, std::string_view id)>
      color_command;
  /// Clears the docking's remembered panel ids without touching the layout (panel docking).
  std::function<void(VellumtroveApp&)> forget_panels;
  /// The panel a workspace opens on top (menus).
  std::function<std::optional<std::string>(std::string_view workspace)> workspace_open_panel;
  /// Makes a canvas pane the active one (`VellumtroveApp::switch_pane` by default).
  std::function<void(VellumtroveApp&, std::uint8_t pane)> switch_pane;
  /// Ends the second window's input-method bookkeeping when a command closes it (views and panes).
  std::function<void(VellumtroveApp&)> end_second_window_ime;

  // [SECTION] The canvas frame's layers and gestures of later subsystems
  /// Each draws nothing, or consumes nothing, until its subsystem fills it (canvas/layers.h).
  using CanvasLayers = canvas::Layers;
  CanvasLayers canvas;
};

/// Every seam at its default.
[[nodiscard]] AppSeams default_app_seams();

}  // namespace vt::app_ui
