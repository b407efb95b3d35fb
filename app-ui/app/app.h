#pragma once
// The main-window object: owns the engine session and the interface state, and is driven by the
// window host every frame through `raw_input_hook`, `logic` (also while the window is hidden) and
// `ui`. Everything here runs on the interface thread; other threads reach the object only through
// the control queue, the atomic flags below, the `dialog_context` slot and the delivered-files list.
//
// Frame order: the first `ui` installs the fonts and theme and lays out nothing; the object is ready
// during the second `ui`, so the work of `logic` that waits for readiness first runs in the third
// frame. Work that looks at the interface (control requests, dialog answers, imports, files to open,
// window closing) waits for an idle frame: no injected batch in flight, both injected queues empty,
// no native action queued or signalled.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "app-ui/kit/file_questions.h"
#include "app-ui/app/holders.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/shortcuts/owner.h"
#include "app-ui/commands/keys/keys.h"
#include "app-ui/app/seams.h"
#include "app-ui/app/control/request.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/kit/services.h"
#include "app-ui/kit/state/nested.h"
#include "app-ui/kit/state/ui_state.h"
#include "app-ui/app/updates_ui.h"
#include "engine/engine_error.h"
#include "engine/session.h"
#include "engine/tooling.h"
#include "ui/toolkit.h"

namespace vt::app_ui {

namespace control {
/// The renderer and composition cache "ui.render" keeps between requests (control/render.cpp).
struct PageRenderer;
}  // namespace control

/// An interaction a control connection opened with "edit.preview" on a document (its view id).
struct ControlPreview {
  std::uint64_t connection = 0;
  std::uint64_t document = 0;
};

/// A once-set slot shared with the native dialog worker, which wakes the interface through it.
class RepainterSlot {
 public:
  /// Keeps the first handle given; later ones are ignored.
  void set_once(const ui::Repainter& repainter);
  [[nodiscard]] bool empty() const;
  void request_repaint() const;

 private:
  mutable std::mutex mutex_;
  std::optional<ui::Repainter> repainter_;
};

/// A hasher for view keys seeded at random per map, so the table's layout does not follow the keys.
struct SeededKeyHash {
  SeededKeyHash();
  std::size_t operator()(std::uint64_t key) const noexcept;
  std::uint64_t seed;
};

/// Where injected input or a dropped file was aimed: the active document, the open modal dialog and
/// the docking surface's focused tab.
struct InputContext {
  std::optional<std::uint64_t> document;
  std::optional<std::string> dialog;
  std::optional<std::string> focused_tab;
  friend bool operator==(const InputContext&, const InputContext&) = default;
};

/// The second window's first inner size, in points.
inline constexpr ui::Vec2 k_second_window_size{960.0f, 720.0f};
/// Split view: side by side at this share of the width, with a divider this many points wide.
inline constexpr float k_split_fraction = 0.5f;
inline constexpr float k_split_divider = 2.0f;

/// The native menu's item ids and the command (id, parameters) each runs.
using NativeMenuMap = std::map<std::string, std::pair<std::string, base::json::Value>, std::less<>>;
/// The native menu's waiting events, taken without blocking: each call gives the next item id,
/// none when no more wait.
using NativeMenuEvents = std::function<std::optional<std::string>()>;

/// Smallest and largest interface scale the toolkit is given.
inline constexpr float k_min_ui_scale = 0.5f;
inline constexpr float k_max_ui_scale = 3.0f;
/// A scale this close to the toolkit's zoom factor leaves the toolkit alone.
inline constexpr float k_scale_tolerance = 0.001f;
/// How often the frame loop asks for a frame while fonts are incomplete and screenshots wait.
inline constexpr std::chrono::milliseconds k_font_retry{250};
inline constexpr std::chrono::milliseconds k_screenshot_poll{16};
/// The frame-rate estimate's ceiling and smoothing weight of the newest frame.
inline constexpr double k_max_frame_rate = 240.0;
inline constexpr double k_frame_rate_weight = 0.1;

/// The view and page history taken on entering Presentation, put back on leaving it.
struct PresentationSnapshot {
  /// The view key and its view; none when there was no view.
  std::optional<std::pair<std::uint64_t, state::View>> view;
  std::optional<PageSpot> page;
  std::optional<PageHistory> history;
};

class VellumtroveApp : public CanvasCore, public ShortcutsDialogOwner {
 public:
  /// The object with a new session on `registry` (which must outlive it) and the host services;
  /// the shell sets the session's recovery folder and reads ui.json into `state` afterwards.
  /// `seams_in` fills the subsystems built later; the defaults draw nothing.
  VellumtroveApp(const engine::Registry& registry, engine::Seams engine_seams, Services services_in,
                 AppSeams seams_in = default_app_seams());
  ~VellumtroveApp();
  VellumtroveApp(const VellumtroveApp&) = delete;
  VellumtroveApp& operator=(const VellumtroveApp&) = delete;

  /// Installs the control channel's receiving end, dropping any earlier one.
  VellumtroveApp& with_control(control::ControlReceiver receiver);
  /// Turns the update check at the first frame on or off.
  void set_startup_update_check(bool on);

  // [SECTION] The frame
  /// Before the toolkit sees the frame's input: settles or abandons the injected batch, records
  /// dropped files, and replays at most one batch of injected input.
  void raw_input_hook(ui::Context& ctx, ui::RawInput& raw);
  /// The first call of each frame, also while the window is hidden.
  void logic(ui::Context& ctx);
  /// Finishes the work that arrived from outside the layout; sends `window_commands` at the end
  /// whichever way the steps ended.
  void logic_tick(ui::Context& ctx);
  // [SECTION] Input outside the window's events (input.cpp, clipboard.cpp)
  /// Installs the "control clipboard" end-of-pass callback once: while `clipboard_guard_flag` is
  /// set, a pass's copies never reach the system clipboard.
  void install_clipboard_guard(ui::Context& ctx);
  /// A callback any thread may call when the native menu has an event: sets
  /// `native_action_signal` and asks for a repaint.
  [[nodiscard]] std::function<void()> native_action_notifier(ui::Context& ctx);
  /// Takes the native menu's waiting events into `native_actions` (ids not in `items` are dropped,
  /// all of them with an empty map), then runs what may run.
  void poll_native_actions(ui::Context& ctx, const NativeMenuMap& items, const NativeMenuEvents& events);
  /// Runs queued native actions while no injected input waits or is in flight.
  void apply_native_actions(ui::Context& ctx);
  /// The canvas's request to discard the input method's marked text, cleared.
  [[nodiscard]] bool take_ime_discard();
  void end_second_ime_viewport();
  /// Keeps the keymap in step with the interface state: unless the Keyboard Shortcuts dialog is
  /// open, the state's overrides go into the active shortcut set first (`keys::store_in_set`);
  /// then the keymap takes the state's overrides when they differ, or is built anew when its
  /// keyboard platform is not this build's. An idle frame compares identities only.
  void sync_keymap() override;
  /// The Keyboard Shortcuts dialog is recording a key press: menu shortcuts stay quiet.
  [[nodiscard]] bool shortcut_recording() const;

  /// Lays out the main window for one pass.
  void ui(ui::Area& root);
  /// No batch in flight, both injected queues empty, no native action queued or signalled.
  [[nodiscard]] bool idle() const noexcept;
  [[nodiscard]] bool ready() const noexcept { return ready_; }
  /// Some open document differs from what was last opened or saved.
  [[nodiscard]] bool has_unsaved_documents() const;

  // [SECTION] Status line (status.cpp)
  void status(std::string text) override;
  /// The translated context, ": " and the error's text.
  void status_error(std::string_view context, const StatusError& error) override;
  [[nodiscard]] std::string tr(std::string_view english) const override;
  [[nodiscard]] double now_ms() const override { return seams.now_ms(); }
  // [SECTION] The seams the layers below reach through the core (status.cpp)
  [[nodiscard]] std::optional<std::size_t> current_page() const override;
  void go_to_page(std::size_t page) override;
  void show_page(std::size_t page) override;
  [[nodiscard]] bool cjk_features() const override;
  [[nodiscard]] const DialogDefaults& dialog_defaults() const override { return seams.dialog_defaults; }
  [[nodiscard]] std::optional<std::size_t> current_slot(const engine::CanvasLayout& layout) const override;
  void open_dialog(std::string id, base::json::Value fields) override;
  void open_dialog(Dialog dialog) override;
  [[nodiscard]] std::optional<std::expected<base::json::Value, std::string>> owned_confirm(
      const Dialog& dialog) override;
  void drop_canvas_picture() override;
  void drop_canvas_pictures() override;
  void forget_view(std::uint64_t key) override;
  void reset_views() override;
  [[nodiscard]] std::shared_ptr<compose::cache::Cache> composition_cache() override;
  [[nodiscard]] std::optional<std::string> shortcut_of(std::string_view command) const override;
  [[nodiscard]] bool menu_enabled(std::string_view id) const override;
  [[nodiscard]] std::optional<bool> menu_checked(std::string_view id, const base::json::Value& params) const override;
  [[nodiscard]] std::optional<std::string> shortcut_label(std::string_view id,
                                                          const base::json::Value& params) const override;
  void open_color_theme(const base::json::Value& fields) override;
  // What the menu commands reach (commands.cpp)
  void inject_event(ui::InputEvent event) override;
  [[nodiscard]] const keymap::Keymap& shortcut_keys() const override { return keymap; }
  [[nodiscard]] keymap::Keymap& shortcut_keys() override { return keymap; }
  void store_shortcut_set() override;
  [[nodiscard]] const keymap::import::Remembered& shortcut_import_choices() const override { return import_choices; }
  bool deliver_to_shortcuts_dialog(std::span<const std::byte> bytes) override;
  [[nodiscard]] bool can_go_through_history(int direction) const override;
  [[nodiscard]] std::optional<std::expected<SeparationsSheet, std::string>> separations_sheet() override {
    return seams.separations_sheet(*this);
  }

  // What the canvas asks of the command surfaces.
  [[nodiscard]] std::optional<std::string_view> default_ui_shortcut(std::string_view id) const override;

  // What the panel docking asks of the main window.
  void forward_shortcuts(ui::Context& ctx, std::vector<ui::InputEvent> events, ui::Modifiers modifiers) override;
  [[nodiscard]] bool title_bar_holds_app_bar() const override { return app_bar_in_title_bar; }
  [[nodiscard]] std::uint64_t workspace_switch_count() const override { return workspace_switches; }

  // The canvas's records (canvas/core.h).
  [[nodiscard]] CanvasCache& pictures() override { return canvas_cache; }
  [[nodiscard]] const CanvasCache& pictures() const override { return canvas_cache; }
  [[nodiscard]] PageHistory& history_of(std::uint64_t key) override { return page_histories[key]; }
  [[nodiscard]] const PageHistory* find_history(std::uint64_t key) const override;
  [[nodiscard]] PowerZoom& spring_zoom() override { return power_zoom; }
  [[nodiscard]] const PowerZoom& spring_zoom() const override { return power_zoom; }
  [[nodiscard]] const SeparationsSetting& separations_setting() const override { return separations; }
  [[nodiscard]] const ui::Repainter* repaint_context() const override { return context ? &*context : nullptr; }
  [[nodiscard]] ImeTracker& ime_records() override { return ime_tracker; }
  void discard_ime() override { discard_ime_text = true; }
  [[nodiscard]] std::array<bool, 2>& canvas_ime_carets() override { return canvas_ime_flags; }
  [[nodiscard]] bool second_window_shown() const override { return second_window; }
  [[nodiscard]] std::uint8_t requested_canvas_pane() const override { return requested_pane; }

  // What the canvas frame and its input reach of the main window (canvas/core.h; canvas_seams.cpp).
  [[nodiscard]] const canvas::Layers& canvas_layers() const override { return seams.canvas; }
  [[nodiscard]] Images& cursor_pictures() override { return cursor_images; }
  bool paste_by_menu_chord(const ui::Modifiers& chord) override;

  // What the frame's key presses reach (commands/menus/keys.cpp).
  [[nodiscard]] Dispatcher& shortcut_dispatcher() override { return dispatcher; }
  [[nodiscard]] const std::map<std::string, std::string>& native_menu_shortcuts() const override {
    return native_menu_texts;
  }
  void step_through_spreads(std::int64_t delta) override { seams.step_spread(*this, delta); }

  // What the Keyboard Shortcuts dialog's host reaches (dialogs/shortcuts/owner.h).
  [[nodiscard]] AppCore& shortcuts_core() override { return *this; }
  [[nodiscard]] std::unique_ptr<shortcuts_dialog::Host>& shortcuts_host() override { return shortcuts_dialog; }
  void remember_shortcut_import_choices(keymap::import::Remembered choices) override {
    import_choices = std::move(choices);
  }
  [[nodiscard]] PickRequest shortcut_import_request() const override { return import_request("shortcuts"); }

  // [SECTION] Views
  /// The active document's view key in the active pane (its view id, top bit inverted for the
  /// second pane); none without a document.
  [[nodiscard]] std::optional<std::uint64_t> view_key() const override;
  [[nodiscard]] const state::View* view() const override;
  /// Created with the defaults when missing; null only without a document.
  [[nodiscard]] state::View* view_mut() override;
  [[nodiscard]] engine::ViewInfo view_info() const override;
  /// The active view's page history; none without a document or before the view's first visit.
  [[nodiscard]] const PageHistory* page_history() const;
  /// Created empty when missing; null only without a document.
  [[nodiscard]] PageHistory* page_history_mut();
  /// Makes pane 0 (main) or 1 (second) the active one: the parked render cache and its canvas
  /// rectangle come in (a fresh cache and none the first time), the active ones are parked.
  /// Nothing happens when the pane is active already.
  void switch_pane(std::uint8_t pane);
  /// Lays out the centre of the main window: the start screen without a document; otherwise the
  /// document tabs (not in presentation) above one canvas pane, or two side by side while split
  /// view is on and the area can be split. Leaves the requested pane active.
  void canvas_area(ui::Area& area, bool presentation) override;
  /// The second window's central area: pane 1, its view copied from pane 0 on first use; a press
  /// in the window (`pressed`) makes pane 1 the requested pane.
  void second_window_area(ui::Area& area, bool pressed);
  /// The second window closed itself: its switch goes off and its input-method bookkeeping ends.
  void second_window_closed();
  /// The second window's title for the active document; none without one.
  [[nodiscard]] std::optional<std::string> second_window_title() const;
  /// Starts or updates the live preview of a panel edit through "edit.preview"; on success the
  /// preview is active and held for this pass, on failure both flags stay as they were.
  std::expected<base::json::Value, std::string> live_preview(std::string_view label, std::string_view command,
                                                             base::json::Value params) override;
  /// Keeps a running live preview alive for the current layout pass.
  void hold_live_preview() override;
  /// Commits a running live preview through "edit.commitPreview" (its failure is reported as any
  /// failed command is); nothing when none runs.
  void end_live_preview() override;

  /// Opens an address in the user's browser: http and https only (others are dropped with a
  /// warning), through the toolkit's launch output.
  void open_url(ui::Context& ctx, std::string_view url);
  /// Where injected input and dropped files are aimed now.
  [[nodiscard]] InputContext input_context(ui::Context& ctx) const;

  // [SECTION] Commands (commands.cpp)
  /// Runs a command: the interface's own first, else the engine's, whose failure also replaces the
  /// status line and whose queued requests are carried out. `params` is consumed. With `answer`, an
  /// engine command that writes its answer (`CommandSpec::write`) writes it there and the result is
  /// null; any other command answers as without it and writes nothing.
  std::expected<base::json::Value, std::string> run(std::string_view id, base::json::Value params,
                                                    base::json::Out* answer = nullptr) override;
  /// Carries out and removes every request the engine queued, then gives the active document a
  /// view when it has none.
  void after_engine() override;
  /// Switches the canvas tool through "tool.select" and closes the tools panel's flyout.
  void select_tool(std::string_view tool) override;
  /// Asks for a file of this kind and opens or places it.
  void pick_and_open(std::string_view kind);

  // [SECTION] File questions (file_dialogs.cpp)
  /// Shows the next queued native dialog when none is on screen; once a frame, after the layout.
  void show_file_dialogs();
  void ask_open(std::string_view kind, bool global, Continuation then,
                std::source_location at = std::source_location::current()) override;
  std::expected<base::json::Value, std::string> ask_save(
      std::string_view suggested, bool global, Continuation then,
      std::source_location at = std::source_location::current()) override;
  /// Queues the question unless the same one is open: then its dialog comes to the front.
  void ask_file(native::FileDialog dialog, bool global, Step step, const std::source_location& at);
  /// The suggestion moved into the active document's folder or else the last save folder.
  [[nodiscard]] std::string suggested_save_path(std::string_view suggested) const;
  /// Continues an answer in the document it was asked in, or holds it while another modal dialog
  /// is open.
  void continue_in(Held held);
  /// Remembers the answer's folder as the last save folder, then continues it.
  void saved_to(Held held);
  /// The held answers, then the finished ones (the frame's idle step).
  void take_held_answers();
  void take_dialog_answers();

  // [SECTION] Opening and placing files (files.cpp)
  /// Runs an open or place command for the file in `params` ("path", else "name"), reporting its
  /// failure in the alert and its warnings on the status line and in the alert.
  std::expected<base::json::Value, std::string> open_file(std::string_view id, base::json::Value params) override;
  std::expected<base::json::Value, std::string> open_named_file(std::string_view id, base::json::Value params,
                                                                const std::string& display);
  /// Places with the place cursor loaded.
  std::expected<base::json::Value, std::string> place_file(base::json::Value params) override;
  /// Asks for a file of `kind` (the host's picker when it has one) and opens or places it.
  std::expected<base::json::Value, std::string> pick_file(std::string_view kind,
                                                          std::source_location at = std::source_location::current());
  /// What a picked file becomes: a document opened, or a placing (a PDF of several pages asks
  /// for the page first).
  std::expected<base::json::Value, std::string> open_picked(std::string_view kind, const std::string& path);
  /// Asks for a document to load styles from ("", "paragraph" or "character").
  std::expected<base::json::Value, std::string> pick_styles(std::string_view which,
                                                            std::source_location at = std::source_location::current());
  [[nodiscard]] PickRequest import_request(std::string_view kind) const;
  /// Makes the document a request was made in active again; an error when it has closed.
  std::expected<base::json::Value, std::string> activate_import_target(std::optional<std::uint64_t> document) override;
  std::expected<base::json::Value, std::string> confirm_pdf_import(std::uint64_t page, std::string_view crop) override;
  void cancel_pdf_import() override;
  std::expected<void, std::string> close_shortcuts_dialog(bool store) override;
  void draw_dialog_body(ui::Context& ctx, Dialog& dialog, dialogs::BodyArea area, dialogs::Action& action) override;
  void show_shortcuts_dialog(ui::Context& ctx) override;
  [[nodiscard]] bool holds_shortcuts_dialog() const override;
  /// The pending PDF import lives only while its document is open and its dialog is up.
  void check_pending_pdf_import();
  /// A host-delivered file by kind and content.
  void open_delivered(ImportedFile file);
  /// A dropped file by content and extension: swatches, a document, or a placing at the drop.
  std::expected<base::json::Value, std::string> open_dropped_at(const std::string& path, std::optional<ui::Vec2> at);
  void open_dropped_files(const std::vector<ui::DroppedFile>& files, std::optional<ui::Vec2> at) override;
  void open_documents_later(const std::vector<std::string>& paths);
  void flush_window_commands(ui::Context& ctx) override;
  [[nodiscard]] std::optional<std::string> tool_shortcut_label(std::string_view tool) const override;

  // [SECTION] The quit sequence (quit.cpp)
  /// A quit asked by the interface's Quit command; the next frame closes the window or asks.
  void request_quit();
  /// The first open document, in session order, with unsaved changes not approved at its current
  /// revision: its index and id; none without a quit state.
  [[nodiscard]] std::optional<std::pair<std::size_t, std::uint64_t>> next_unapproved_document() const;
  /// The close-document dialog's Save (`discard` false) or Don't Save for the document asked
  /// about; "Quit confirmation is no longer active" for any other.
  std::expected<base::json::Value, std::string> confirm_quit_document(std::uint64_t document, bool discard) override;
  /// Saves the active document (to its path, else through a save dialog, or to the host's
  /// download service), then runs `then`; null while a dialog is asked.
  std::expected<base::json::Value, std::string> save_then(
      Continuation then, std::source_location at = std::source_location::current()) override;
  /// The save the quit sequence asked for has ended: approved when the document is saved, the
  /// sequence cancelled otherwise.
  base::json::Value quit_document_saved(std::uint64_t document);
  /// Ends the quit sequence and makes the document active when it began active again.
  void cancel_quit();
  /// Once everything is dealt with: closes every document through the engine and ends the
  /// sequence. Bounded by the documents open when it starts: one left open is an error.
  std::expected<void, std::string> finish_confirmed_quit();
  /// The close-document dialog for the document at `index` (its quitting form when `quitting`),
  /// or "file.close" at once when it has no unsaved changes.
  std::expected<base::json::Value, std::string> close_document(std::size_t index, bool quitting);
  /// A close request with unsaved work: true lets the window close, false vetoes it (starting the
  /// sequence when none runs).
  bool quit_close();
  /// One step of a running quit sequence a frame.
  void advance_quit();

  // [SECTION] Screenshots (screenshot.cpp)
  /// Admits a deferred "ui.screenshot" or refuses it on `reply` at once.
  void admit_screenshot(std::promise<base::json::Value> reply, std::optional<std::string> output,
                        engine::file_access::Policy policy);
  /// On the first pass of a layout: issues the captures whose time has come.
  void issue_screenshots(ui::Context& ctx);
  /// Each frame: answers the finished captures and the outdated requests.
  void finish_screenshots(ui::Context& ctx);
  /// Removes the outstanding request at `index` with its schedule and capture, and answers `reason`.
  void reject_screenshot(std::size_t index, std::string_view reason);

  // [SECTION] Fields, in release order (the session, the interface state, the host services, the
  // canvas rectangle, the active pane, the toolkit context and the open dialog are AppCore's,
  // released after these)
  std::optional<ImportedFile> pending_pdf_import;
  std::shared_ptr<RepainterSlot> dialog_context;
  Dialogs dialogs;
  /// What this program last put on the system clipboard, so that pasting it back pastes the
  /// program's own clipboard instead.
  std::optional<std::string> last_copied_text;
  std::vector<AskKey> asked;
  std::vector<Held> held;
  std::unordered_map<std::uint64_t, state::View, SeededKeyHash> views;
  std::unordered_map<std::uint64_t, PageHistory, SeededKeyHash> page_histories;
  CanvasCache canvas_cache;
  std::optional<std::pair<CanvasCache, std::optional<ui::Rect>>> parked_canvas_cache;
  std::deque<ui::InputEvent> injected_events;
  std::deque<ui::InputEvent> guarded_events;
  std::deque<std::pair<std::string, base::json::Value>> native_actions;
  std::shared_ptr<std::atomic<bool>> native_action_signal;
  std::shared_ptr<std::atomic<bool>> clipboard_guard_flag;
  std::optional<control::ControlReceiver> control_requests;
  std::vector<ShotRequest> screenshots;
  /// Interactions opened over the control channel, committed when their connection closes.
  std::vector<ControlPreview> control_previews;
  std::shared_ptr<control::PageRenderer> page_renderer;
  std::vector<ShotIssue> screenshot_issues;
  std::vector<ui::InputEvent> injected_batch;
  std::shared_ptr<std::atomic<bool>> batch_marker;
  std::shared_ptr<std::atomic<bool>> batch_settled;
  std::vector<PendingDrop> pending_drops;
  std::string fonts_language;
  std::vector<std::string> open_later;
  std::vector<ui::WindowCommand> window_commands;
  std::map<std::string, std::string> native_menu_texts;
  /// This object for callbacks the toolkit keeps, which may outlive it: null once it is gone.
  std::shared_ptr<VellumtroveApp*> self = std::make_shared<VellumtroveApp*>(this);
  Keymap keymap;
  /// What `sync_keymap` compared last.
  keys::SyncMemo keymap_sync;
  Dispatcher dispatcher;
  /// The open Keyboard Shortcuts dialog's host; none while it is closed (shortcuts_dialog/host.h).
  std::unique_ptr<shortcuts_dialog::Host> shortcuts_dialog;
  /// The import choices the dialog remembered for the run: a foreign entry's key to its command.
  keymap::import::Remembered import_choices;
  /// A handle of the toolkit context, kept from the first pass.
  std::optional<ui::Repainter> context;
  ImeTracker ime_tracker;
  std::optional<QuitState> quit;
  Images cursor_images;
  updates_ui::Runtime updates;

  // Plain values
  std::optional<WindowGeometry> window_geometry;
  std::uint64_t geometry_generation = 0;
  std::uint64_t next_screenshot_id = 0;
  double frame_rate = 0.0;
  double layout_ms = 0.0;
  double last_frame_s = 0.0;
  double last_recovery_save_s = 0.0;
  InputContext batch_context;
  PowerZoom power_zoom;
  /// Exists only while in Presentation.
  std::optional<PresentationSnapshot> presentation;
  std::uint64_t workspace_switches = 0;

  // Flags (the live preview's are AppCore's)
  bool colour_setup_done = false;
  bool clipboard_guard_installed = false;
  bool batch_in_flight = false;
  bool batch_from_guarded = false;
  bool settlement_installed = false;
  bool fonts_installed = false;
  bool fonts_complete = false;
  bool theme_to_apply = false;
  bool own_resize_borders = false;
  /// The app bar, 28 points high, stands in the window's title-bar area.
  bool app_bar_in_title_bar = false;
  bool serving_control_request = false;
  bool discard_ime_text = false;
  /// Per pane: the canvas offers the input method a text context in this pass.
  std::array<bool, 2> canvas_ime_flags{};
  bool quit_requested = false;
  bool close_deferred = false;
  bool forced_quit = false;
  std::uint8_t requested_pane = 0;

  AppSeams seams;

 private:
  std::expected<base::json::Value, std::string> run_once(const std::string& id, base::json::Value params,
                                                         base::json::Out* answer);
  [[nodiscard]] double now_s() const { return now_ms() / 1000.0; }
  void first_frame_colour_setup();
  void apply_scale(ui::Context& ctx);
  /// Returns false while the object is not ready (the first frame).
  bool fonts_and_theme(ui::Context& ctx);
  void put_back_batch();
  void settle_batch();
  void serve_control_requests(ui::Context& ctx);
  void close_and_quit(ui::Context& ctx);
  void recovery_save_check();
  void estimate_frame_rate();
  void layout(ui::Area& root);
  void debug_layout(std::string_view where, const ui::Area& area) const;
  /// Gives pane 1 its first view: pane 0's, not fitted, or the defaults.
  void seed_second_pane_view();

  bool ready_ = false;
};

/// A name that opens as a document: ".vellumtrove", ".idml", ".indd" or ".indt" in any case.
[[nodiscard]] bool opens_as_document(std::string_view name);

/// The window's geometry as the toolkit reports it now; none while the inner size is unknown, the
/// pixels per point are not finite and positive, or a side is below 1 pixel or not finite.
[[nodiscard]] std::optional<WindowGeometry> screenshot_geometry(ui::Context& ctx);

/// A frame (raw_input_hook, logic, the input phase, ui) on a toolkit the caller drives: what a
/// headless host and the tests run for each frame. `hidden` runs `logic` alone, as a host does
/// while the window is hidden.
template <class Toolkit>
void run_frame(VellumtroveApp& app, Toolkit& tk, ui::RawInput input = {}, bool hidden = false) {
  tk.begin_frame(std::move(input));
  app.raw_input_hook(tk, tk.raw());
  app.logic(tk);
  if (!hidden) {
    tk.begin_pass();
    const ui::Vec2 size = tk.viewport().inner_size;
    ui::Area root{tk, ui::Rect{{0.0f, 0.0f}, size}};
    app.ui(root);
    app.show_file_dialogs();
  }
  tk.end_frame();
}

}  // namespace vt::app_ui
