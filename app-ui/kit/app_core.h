#pragma once
// The main-window object as the layers below the application see it: the session, the interface
// state, the host services, the active view and canvas pane, the open dialog and the dialogs'
// defaults, and running commands, translating, the status line and the native file questions.
// `VellumtroveApp` is one; a function that needs no more of it takes an `AppCore&`, so that its
// file includes no application header. The fields are held here, so that a const `AppCore&` reads
// them as the const object would; they are made before the object's own fields and released after
// them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app-ui/kit/dialog/record.h"
#include "app-ui/kit/file_questions.h"
#include "app-ui/kit/services.h"
#include "app-ui/kit/state/ui_state.h"
#include "base/json.h"
#include "engine/engine_error.h"
#include "engine/session.h"
#include "engine/tooling.h"
#include "ui/toolkit.h"

namespace vt::engine {
struct CanvasLayout;
}
namespace vt::compose::cache {
class Cache;
}
namespace vt::keymap {
class CommandRef;
class Dispatcher;
class Keymap;
}  // namespace vt::keymap

namespace vt::app_ui {

/// The error of a status line entry: an engine error or a message text.
using StatusError = std::variant<engine::EngineError, std::string>;

/// The index among the open documents of the one with this id (`DocState::view_id`).
[[nodiscard]] std::optional<std::size_t> document_index(const engine::Session& session, std::uint64_t document);

/// What the separations preview shows: nothing (off), or all inks or one plate by ink name, with
/// an optional ink limit in percent. Not saved.
struct SeparationsSetting {
  bool on = false;
  /// None: all inks.
  std::optional<std::string> plate;
  std::optional<float> ink_limit;
  friend bool operator==(const SeparationsSetting&, const SeparationsSetting&) = default;
};

/// The separation sheet the preview shows for the current spread: its spread index, resolution and
/// inks in plate order (name and whether it is a spot ink).
struct SeparationsSheet {
  struct Ink {
    std::string name;
    bool spot = false;
  };
  std::uint64_t spread = 0;
  double dpi = 0.0;
  std::vector<Ink> inks;
};

/// What the story editor shows: whether it is open, and the document (its view id) and story it is
/// on. Its window is drawn by the story editor's own subsystem.
struct StoryEditorTarget {
  bool shown = false;
  std::uint64_t document = 0;
  std::uint64_t story = 0;
  friend bool operator==(const StoryEditorTarget&, const StoryEditorTarget&) = default;
};

class AppCore {
 public:
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  engine::Session session;
  state::UiState state;
  Services services;
  std::optional<ui::Rect> canvas_rect;
  std::uint8_t active_pane = 0;
  /// The toolkit context while `logic` or `ui` runs, null between frames: commands run outside a
  /// frame see no toolkit.
  ui::Context* toolkit = nullptr;
  /// The one open modal dialog; opening another replaces it.
  std::optional<Dialog> dialog;
  /// How long the last canvas render took, in milliseconds.
  double render_ms = 0.0;
  /// A panel edit previews through "edit.preview"; held while this layout pass keeps it alive.
  bool live_preview_active = false;
  bool live_preview_held = false;
  /// Frames during which the floating Tabs panel places itself over the selected text frame.
  std::uint8_t tabs_panel_countdown = 0;
  /// Toggled by "app.storyEditor".
  StoryEditorTarget story_editor;

  // [SECTION] What `VellumtroveApp` documents and does
  virtual void status(std::string text) = 0;
  virtual void status_error(std::string_view context, const StatusError& error) = 0;
  [[nodiscard]] virtual std::string tr(std::string_view english) const = 0;
  [[nodiscard]] virtual std::optional<std::uint64_t> view_key() const = 0;
  [[nodiscard]] virtual const state::View* view() const = 0;
  [[nodiscard]] virtual state::View* view_mut() = 0;
  [[nodiscard]] virtual engine::ViewInfo view_info() const = 0;
  virtual std::expected<base::json::Value, std::string> run(std::string_view id, base::json::Value params,
                                                            base::json::Out* answer = nullptr) = 0;
  virtual void after_engine() = 0;
  /// The interface clock, in milliseconds.
  [[nodiscard]] virtual double now_ms() const = 0;
  /// The 0-based page at the centre of the active view; none without one.
  [[nodiscard]] virtual std::optional<std::size_t> current_page() const = 0;
  /// Shows a 0-based page in the active view.
  virtual void go_to_page(std::size_t page) = 0;
  /// Centres a 0-based page in the active view, recorded in the page history: what `go_to_page`
  /// does by default, for the page box, the status bar and the panels, which never went through
  /// the replaceable navigation.
  virtual void show_page(std::size_t page) = 0;
  /// Whether the interface offers CJK typography.
  [[nodiscard]] virtual bool cjk_features() const = 0;
  /// Opens a modal dialog of kind `id` with these fields over its kind's defaults, in place of the
  /// open one.
  virtual void open_dialog(std::string id, base::json::Value fields) = 0;
  /// Opens `dialog` in place of the open one.
  virtual void open_dialog(Dialog dialog) = 0;
  /// Draws the body of `dialog`'s kind on the frame's working copy; may set the frame's action.
  virtual void draw_dialog_body(ui::Context& ctx, Dialog& dialog, dialogs::BodyArea area,
                                dialogs::Action& action) = 0;
  /// Draws the Keyboard Shortcuts dialog, which draws itself, for one frame.
  virtual void show_shortcuts_dialog(ui::Context& ctx) = 0;
  /// Whether the Keyboard Shortcuts dialog's host is held, open or left from before.
  [[nodiscard]] virtual bool holds_shortcuts_dialog() const = 0;
  /// The fields a dialog kind opens with when it is given none.
  [[nodiscard]] virtual const DialogDefaults& dialog_defaults() const = 0;
  /// The slot of `layout` the active view shows; none without one.
  [[nodiscard]] virtual std::optional<std::size_t> current_slot(const engine::CanvasLayout& layout) const = 0;
  /// Asks for one existing file of `kind`; `then` runs frames later with its path. A question
  /// tied to the active document (`global` false) runs only in it.
  virtual void ask_open(std::string_view kind, bool global, Continuation then,
                        std::source_location at = std::source_location::current()) = 0;
  /// Asks where to save, suggesting `suggested`; null, or, when the host offers downloads, what
  /// `then` gives for the suggestion at once.
  virtual std::expected<base::json::Value, std::string> ask_save(
      std::string_view suggested, bool global, Continuation then,
      std::source_location at = std::source_location::current()) = 0;
  /// Saves the active document, then runs `then`; null while a dialog is asked.
  virtual std::expected<base::json::Value, std::string> save_then(
      Continuation then, std::source_location at = std::source_location::current()) = 0;

  // [SECTION] Tools, previews and the canvas picture
  /// Switches the canvas tool and closes the tools panel's flyout.
  virtual void select_tool(std::string_view tool) = 0;
  /// Starts or updates the live preview of a panel edit; on failure both flags stay as they were.
  virtual std::expected<base::json::Value, std::string> live_preview(std::string_view label, std::string_view command,
                                                                     base::json::Value params) = 0;
  /// Keeps a running live preview alive for the current layout pass.
  virtual void hold_live_preview() = 0;
  /// Commits a running live preview; nothing when none runs.
  virtual void end_live_preview() = 0;
  /// Drops the active pane's canvas picture, so that the next frame renders it anew.
  virtual void drop_canvas_picture() = 0;
  /// Drops both panes' canvas pictures.
  virtual void drop_canvas_pictures() = 0;
  /// Forgets the view and page history kept under a view key.
  virtual void forget_view(std::uint64_t key) = 0;
  /// Every document's view starts again from its defaults when next shown.
  virtual void reset_views() = 0;
  /// The composition cache the canvas renders with: the session's when it keeps one.
  [[nodiscard]] virtual std::shared_ptr<compose::cache::Cache> composition_cache() = 0;
  /// The shortcut of a command, as its menu entry shows it; none without one.
  [[nodiscard]] virtual std::optional<std::string> shortcut_of(std::string_view command) const = 0;
  /// Whether a menu entry can be chosen now.
  [[nodiscard]] virtual bool menu_enabled(std::string_view id) const = 0;
  /// A menu entry's check mark: none for an entry that is no switch, else whether it is on.
  [[nodiscard]] virtual std::optional<bool> menu_checked(std::string_view id, const base::json::Value& params) const = 0;
  /// The display text of a menu entry's shortcut; none for an entry with parameters the keymap has
  /// no entry for.
  [[nodiscard]] virtual std::optional<std::string> shortcut_label(std::string_view id,
                                                                  const base::json::Value& params) const = 0;
  /// Opens the Color Theme dialog with these fields.
  virtual void open_color_theme(const base::json::Value& fields) = 0;

  // [SECTION] What the dialogs' confirms carry out
  /// The confirm of a dialog whose own module specifies it; none while that module has not landed.
  [[nodiscard]] virtual std::optional<std::expected<base::json::Value, std::string>> owned_confirm(
      const Dialog& dialog) = 0;
  /// Runs an open or place command for the file in `params`, reporting its failure and warnings.
  virtual std::expected<base::json::Value, std::string> open_file(std::string_view id, base::json::Value params) = 0;
  /// Places with the place cursor loaded.
  virtual std::expected<base::json::Value, std::string> place_file(base::json::Value params) = 0;
  /// Makes the document a request was made in active again; an error when it has closed.
  virtual std::expected<base::json::Value, std::string> activate_import_target(
      std::optional<std::uint64_t> document) = 0;
  virtual std::expected<base::json::Value, std::string> confirm_pdf_import(std::uint64_t page,
                                                                           std::string_view crop) = 0;
  virtual void cancel_pdf_import() = 0;
  /// The Keyboard Shortcuts dialog's OK (`store`) or Cancel; an error when the dialog stays open.
  virtual std::expected<void, std::string> close_shortcuts_dialog(bool store) = 0;
  /// The close-document dialog's Save (`discard` false) or Don't Save in the quit sequence.
  virtual std::expected<base::json::Value, std::string> confirm_quit_document(std::uint64_t document,
                                                                              bool discard) = 0;

  // [SECTION] The window frame and the chrome's own places, as the chrome reads and sets them
  bool window_maximized = false;
  bool native_menu_active = false;
  /// The window draws its own title bar and caption buttons.
  bool custom_window_controls = false;
  /// The tools panel's open flyout.
  std::optional<std::string> tool_flyout;
  /// Where the contextual task bar is on screen, in points from the canvas's top left; set by the
  /// window layout while the bar is showing, none otherwise.
  std::optional<std::array<float, 2>> task_bar_on_screen;
  /// Sends the queued window commands now.
  virtual void flush_window_commands(ui::Context& ctx) = 0;
  /// The display text of the tool's shortcut, as the tools panel's tips show it.
  [[nodiscard]] virtual std::optional<std::string> tool_shortcut_label(std::string_view tool) const = 0;

  // [SECTION] What the canvas asks of the command surfaces above it
  /// The default shortcut of an interface command as its declaration writes it ("Cmd+R"); none for
  /// one without, or for any other id.
  [[nodiscard]] virtual std::optional<std::string_view> default_ui_shortcut(std::string_view id) const = 0;

  // [SECTION] What the panel docking asks of the main window around it
  /// Lays out the centre of the main window: the start screen or the document tabs and canvas panes.
  virtual void canvas_area(ui::Area& area, bool presentation) = 0;
  /// Opens files dropped on the window, placing at `at` when given.
  virtual void open_dropped_files(const std::vector<ui::DroppedFile>& files, std::optional<ui::Vec2> at) = 0;
  /// Key presses forwarded from a floating panel window, for the shortcuts and then the canvas.
  virtual void forward_shortcuts(ui::Context& ctx, std::vector<ui::InputEvent> events, ui::Modifiers modifiers) = 0;
  /// Whether the app bar sits in the title-bar area.
  [[nodiscard]] virtual bool title_bar_holds_app_bar() const = 0;
  /// Counts workspace replacements, so that a drag into a layout that has gone ends.
  [[nodiscard]] virtual std::uint64_t workspace_switch_count() const = 0;

  // [SECTION] What the menu commands and their states reach of the main window
  /// Written by "view.separations", read by the separations preview.
  SeparationsSetting separations;
  /// Never both on.
  bool split_view = false;
  bool second_window = false;
  bool flattener_preview = false;
  /// Queues an input event to be replayed into the next frame, as injected input is.
  virtual void inject_event(ui::InputEvent event) = 0;
  /// The shortcuts in force.
  [[nodiscard]] virtual const keymap::Keymap& shortcut_keys() const = 0;
  [[nodiscard]] virtual keymap::Keymap& shortcut_keys() = 0;
  /// Keeps the keymap in step with the interface state's overrides.
  virtual void sync_keymap() = 0;
  /// Unless the Keyboard Shortcuts dialog is open, the interface state's overrides into the active
  /// shortcut set; a refusal is remembered for the per-frame sync.
  virtual void store_shortcut_set() = 0;
  /// The import choices the Keyboard Shortcuts dialog remembered for the run: a foreign entry's key
  /// to its command.
  [[nodiscard]] virtual const std::map<std::string, keymap::CommandRef, std::less<>>& shortcut_import_choices()
      const = 0;
  /// Hands a delivered shortcut set to the open Keyboard Shortcuts dialog; false when none is open.
  virtual bool deliver_to_shortcuts_dialog(std::span<const std::byte> bytes) = 0;
  /// The page history of the active view has an entry in this direction (-1 back, 1 forward).
  [[nodiscard]] virtual bool can_go_through_history(int direction) const = 0;
  /// The preview's sheet of the current spread, or why there is none; none at all where the
  /// preview is not built.
  [[nodiscard]] virtual std::optional<std::expected<SeparationsSheet, std::string>> separations_sheet() = 0;

  // [SECTION] What the frame's key presses reach of the main window
  /// Resolves key presses against the keymap, keeping the chords and repeats in progress.
  [[nodiscard]] virtual keymap::Dispatcher& shortcut_dispatcher() = 0;
  /// The shortcut texts the native menu bar shows, by command id; empty without one.
  [[nodiscard]] virtual const std::map<std::string, std::string>& native_menu_shortcuts() const = 0;
  /// Steps through the spreads as Presentation's keys do (the first or last at the extremes).
  virtual void step_through_spreads(std::int64_t delta) = 0;

 protected:
  AppCore(const engine::Registry& registry, engine::Seams engine_seams, Services services_in)
      : session(registry, std::move(engine_seams)), services(std::move(services_in)) {}
  ~AppCore() = default;
};

}  // namespace vt::app_ui

// The Story editor's window as the layers below it ask after it.
namespace vt::app_ui::story_editor {

/// The editor's state is set and its document is the active one.
[[nodiscard]] bool visible(const AppCore& app);

}  // namespace vt::app_ui::story_editor
