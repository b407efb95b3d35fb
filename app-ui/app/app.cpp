#include "app-ui/dialogs/shortcuts/host.h"
#include "app-ui/app/app.h"

#include <algorithm>
#include <random>

#include <fmt/format.h>

#include "app-ui/canvas/view.h"
#include "app-ui/kit/clock.h"
#include "app-ui/app/canvas_seams.h"
#include "app-ui/app/control/handle.h"
#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/info_theme_font.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/menus/openers.h"
#include "app-ui/commands/menus/tables.h"
#include "app-ui/dialogs/menu_openers.h"
#include "app-ui/dialogs/new_document/preview.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/hash_mix.h"
#include "base/log.h"
#include "engine/command.h"
#include "ui/layout/geometry.h"
#include "ui/url_launch.h"

namespace vt::app_ui {
namespace {

constexpr std::string_view k_log = "vellumtrove_ui::app";

std::uint64_t random_seed() {
  std::random_device device;
  // The device yields an unsigned int per call, so two draws fill the high and low halves: draws
  // of 1 and 2 give 0x100000002.
  return (std::uint64_t(device()) << 32) ^ device();
}

}  // namespace

// [SECTION] Small shared pieces

void RepainterSlot::set_once(const ui::Repainter& repainter) {
  std::lock_guard lock(mutex_);
  // The test and the store share one lock, so two threads racing here cannot both store a handle.
  if (!repainter_) repainter_ = repainter;
}

bool RepainterSlot::empty() const {
  std::lock_guard lock(mutex_);
  return !repainter_;
}

void RepainterSlot::request_repaint() const {
  std::optional<ui::Repainter> r;
  {
    // Only the copy is made under the lock. The repaint call runs after its release, so a call
    // that comes back to this slot cannot deadlock on the non-recursive mutex. While the slot is
    // empty the request is dropped, not remembered for later.
    std::lock_guard lock(mutex_);
    r = repainter_;
  }
  if (r) r->request_repaint();
}

// Each default-constructed hasher draws its own seed, while a copied hasher keeps the seed it was
// copied from, so a copied map still finds its entries.
SeededKeyHash::SeededKeyHash() : seed(random_seed()) {}

std::size_t SeededKeyHash::operator()(std::uint64_t key) const noexcept {
  // The seed goes in before the mixing step and must not change while a map holds entries: the
  // same key would then hash elsewhere and lookups would miss it.
  return static_cast<std::size_t>(base::hash_finish(key ^ seed));
}

AppSeams default_app_seams() {
  AppSeams s;
  s.now_ms = [] { return clock::now_ms(); };
  s.tr = [](std::string_view language, std::string_view english) { return std::string(i18n::tr(language, english)); };
  s.scan_fonts = [] {};
  s.install_fonts = [](ui::Context&, std::string_view) { return true; };
  s.system_fonts_ready = [] { return true; };
  s.apply_theme = [](ui::Context& ctx, state::Brightness b) { theme::apply(ctx, theme::Tokens::for_brightness(b)); };
  // These two no-ops are copied into every seam of their shape that has no default behaviour, so a
  // call through such a seam simply does nothing.
  const AppSeams::Step step = [](VellumtroveApp&, ui::Context&) {};
  const AppSeams::Draw draw = [](VellumtroveApp&, ui::Area&) {};
  s.shortcuts = s.cancel_docking_gesture = s.canvas_begin_frame = step;
  s.pending_pdf_import = [](VellumtroveApp& app, ui::Context&) { app.check_pending_pdf_import(); };
  s.held_answers = [](VellumtroveApp& app, ui::Context&) { app.take_held_answers(); };
  s.dialog_answers = [](VellumtroveApp& app, ui::Context&) { app.take_dialog_answers(); };
  s.sync_keymap = [](VellumtroveApp& app, ui::Context& ctx) {
    // The platform is noted before the sync because `sync_keymap` also rebuilds a keymap whose
    // keyboard platform is out of date.
    keys::note_platform(ctx);
    app.sync_keymap();
  };
  s.end_second_ime_viewport = [](VellumtroveApp& app, ui::Context&) { app.end_second_ime_viewport(); };
  s.end_stale_new_document_preview = [](VellumtroveApp& app, ui::Context&) { new_document::end_stale_preview(app); };
  s.quit_advance = [](VellumtroveApp& app, ui::Context&) { app.advance_quit(); };
  s.finish_screenshots = [](VellumtroveApp& app, ui::Context& ctx) { app.finish_screenshots(ctx); };
  s.issue_screenshots = [](VellumtroveApp& app, ui::Context& ctx) { app.issue_screenshots(ctx); };
  s.app_bar = s.control_bar = s.status_bar = s.tools_panel = draw;
  s.second_window = s.float_only_windows = s.story_editor = s.modal_dialog = s.about = draw;
  s.canvas_area = [](VellumtroveApp& app, ui::Area& area) {
    app.canvas_area(area, app.state.screen_mode == state::ScreenMode::presentation);
  };
  // Until the docking surface lands the canvas area takes the whole central area.
  s.docking = [](VellumtroveApp& app, ui::Area& area) { app.canvas_area(area, false); };
  s.canvas_show = s.start_screen = s.doc_tabs = draw;
  // The negated comparison refuses a NaN width as well as a divider that is too wide. An area 2
  // points wide with a 2-point divider gives none, while 1002 points at a fraction of 0.5 leave
  // 1000 to share, 500 for each pane.
  s.split_rect = [](ui::Rect r, float fraction, float divider) -> std::optional<PaneSplit> {
    // The widget kit shares whatever is left beside the divider; a divider that does not fit leaves
    // nothing to share.
    if (!(r.width() > divider)) return std::nullopt;
    const auto l = ui::layout::split_rect(r, ui::layout::SplitAxis::horizontal, ui::layout::SplitSize::ratio(fraction),
                                          divider, 0.0f);
    if (!l) return std::nullopt;
    return PaneSplit{l->first, l->handle, l->second};
  };
  s.fill_rect = [](VellumtroveApp&, ui::Context&, ui::Rect, ui::Premul) {};
  s.quick_apply = s.ime_observe = s.resize_borders = draw;
  s.open_dropped_at = [](VellumtroveApp& app, ui::Context&, const PendingDrop& drop) {
    (void)app.open_dropped_at(drop.path, drop.pos);
  };
  s.dialog_identity = [](const VellumtroveApp&) -> std::optional<std::string> { return std::nullopt; };
  s.focused_tab = [](const VellumtroveApp&, ui::Context&) -> std::optional<std::string> { return std::nullopt; };
  s.update_prompt = [](ui::Context& ctx, std::string_view title, const std::optional<std::string>& text) {
    return updates_ui::draw_prompt(ctx, title, text);
  };
  s.screenshot_geometry = [](VellumtroveApp&, ui::Context& ctx) { return screenshot_geometry(ctx); };
  s.control_request = control::serve;
  s.connection_ended = control::connection_ended;
  s.open_delivered = [](VellumtroveApp& app, ui::Context&, DeliveredFile file) { app.open_delivered(std::move(file)); };
  s.open_file = [](VellumtroveApp& app, ui::Context&, const std::string& path) {
    // The seam returns nothing to its caller, so a failure is logged here together with the path.
    if (auto r = app.open_file("file.open", base::json::Value{{"path", path}}); !r)
      base::log(base::LogLevel::warn, "vellumtrove_ui::app::files", fmt::format("{}: {}", path, r.error()));
  };
  s.quit_close = [](VellumtroveApp& app, ui::Context&) { return app.quit_close(); };
  s.cjk_features = [](const VellumtroveApp& app) {
    return i18n::cjk_features(app.session.prefs.cjk_features, app.state.language);
  };
  s.open_color_theme = dialogs::open_color_theme;
  // The outer optional tells whether the dialog is handled here at all, and the expected inside it
  // carries the outcome. A failed "fileInfo" confirmation is therefore a present value holding an
  // error, while any other id gives none.
  s.owned_confirm = [](VellumtroveApp& app, const Dialog& d)
      -> std::optional<std::expected<base::json::Value, std::string>> {
    if (d.id == "fileInfo") return dialogs::confirm_file_info(app, d);
    return std::nullopt;
  };
  s.pick_and_open = [](VellumtroveApp& app, std::string_view kind) { (void)app.pick_file(kind); };
  s.is_svg_markup = [](std::string_view text) {
    // Markup beginning with "<" that holds "<svg" within its first 4096 bytes.
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || text[start] != '<') return false;
    // The 4096 bytes are counted from the start of the text, leading blanks included, and the
    // whole tag must fit, so "<svg" may begin at offset 4092 at the latest. The match is
    // case-sensitive. Searching beyond the first character lets an XML declaration or a comment
    // come before the tag.
    return text.substr(0, 4096).find("<svg") != std::string_view::npos;
  };
  s.write_clipboard = [](VellumtroveApp&, const std::string&) {};
  s.dialog_defaults = [](std::string_view id) { return dialogs::defaults(id); };
  s.dialog_body = dialogs::draw_body;
  s.separations_sheet = [](VellumtroveApp&) -> std::optional<std::expected<SeparationsSheet, std::string>> {
    return std::nullopt;
  };
  s.separations_inspect = [](const VellumtroveApp&) { return base::json::Value(nullptr); };
  s.panel_docking = [](VellumtroveApp&, std::string_view, base::json::Value&)
      -> std::optional<std::expected<base::json::Value, std::string>> {
    return std::nullopt;
  };
  s.forget_panels = [](VellumtroveApp&) {};
  s.workspace_open_panel = [](std::string_view workspace) -> std::optional<std::string> {
    if (const std::optional<std::string_view> panel = menus::tables::workspace_open_panel(workspace))
      return std::string(*panel);
    return std::nullopt;
  };
  s.switch_pane = [](VellumtroveApp& app, std::uint8_t pane) { app.switch_pane(pane); };
  s.end_second_window_ime = [](VellumtroveApp& app) { app.end_second_ime_viewport(); };
  // Runs last so that whatever the canvas view sets replaces the defaults above; a default
  // assigned after this call would overwrite it.
  canvas::view::connect(s);
  return s;
}

// [SECTION] Construction

VellumtroveApp::VellumtroveApp(const engine::Registry& registry, engine::Seams engine_seams, Services services_in,
                               AppSeams seams_in)
    : CanvasCore(registry, std::move(engine_seams), confine(std::move(services_in))), seams(std::move(seams_in)) {
  // A keystroke is shown before the work after it (the primary story's reflow check composes the
  // whole story); `logic` finishes that work on the next idle frame.
  session.defer_after_edit = true;
  // 1. The font scan runs in the background from the start.
  seams.scan_fonts();
  // 2. One reading of the clock for both times.
  const double now = now_s();
  // `now_s` goes through `seams.now_ms` and divides by 1000, so a reading of 1500 ms is stored as
  // 1.5. Starting from the present instead of the fields' 0.0 keeps the first measured interval
  // from spanning the clock's whole value.
  last_frame_s = now;
  last_recovery_save_s = now;
  // 3. The dialog queue wakes the interface through the slot once the slot holds a context.
  dialog_context = std::make_shared<RepainterSlot>();
  // The callback owns a share of the slot and does not capture the object, so a worker that
  // finishes after the window object is gone still locks a live mutex.
  dialogs.wake = [slot = dialog_context] { slot->request_repaint(); };
  // 4. `state` starts at its defaults; the shell reads ui.json into it afterwards. The keymap is
  //    the shortcut catalogue's with the state's overrides.
  keymap = keys::new_keymap(state.shortcuts);
  // 5. The shared flags.
  native_action_signal = std::make_shared<std::atomic<bool>>(false);
  // Shared ownership lets a callback keep a flag beyond this object's life. `idle` dereferences
  // the native-action flag without a null test, so these pointers must stay set once construction
  // is done.
  clipboard_guard_flag = std::make_shared<std::atomic<bool>>(false);
  batch_marker = std::make_shared<std::atomic<bool>>(false);
  batch_settled = std::make_shared<std::atomic<bool>>(false);
  // 7. The update checker.
  updates.updater = updates_ui::platform_updater(updates_ui::k_app_record, updates_ui::k_version);
  // 8. The dialogs the menus open by themselves.
  menus::openers::install(dialogs::menu_openers());
  // 9. The dialogs the panels open.
}

// Callbacks holding a copy of `self` must test the inner pointer before using it. That pointer is
// not atomic, so it may be read only on the thread that destroys the object.
VellumtroveApp::~VellumtroveApp() { *self = nullptr; }

const PageHistory* VellumtroveApp::find_history(std::uint64_t key) const {
  // Looks up without inserting, unlike `history_of`, whose `operator[]` creates a missing entry.
  // The returned pointer survives a rehash of the map but not the removal of its entry.
  const auto it = page_histories.find(key);
  return it == page_histories.end() ? nullptr : &it->second;
}

bool VellumtroveApp::shortcut_recording() const { return shortcuts_dialog && shortcuts_dialog->recording(); }

VellumtroveApp& VellumtroveApp::with_control(control::ControlReceiver receiver) {
  control_requests.reset();
  control_requests.emplace(std::move(receiver));
  return *this;
}

void VellumtroveApp::set_startup_update_check(bool on) { updates.startup_check = on; }

bool VellumtroveApp::idle() const noexcept {
  // The signal is tested as well as the queue because another thread can raise it before the
  // interface thread has moved the event into `native_actions`; the queue alone would look empty
  // in that gap.
  return !batch_in_flight && injected_events.empty() && guarded_events.empty() && native_actions.empty() &&
         !native_action_signal->load();
}

bool VellumtroveApp::has_unsaved_documents() const {
  const auto docs = session.documents();
  // With no documents open this is false.
  return std::any_of(docs.begin(), docs.end(), [](const auto& d) { return d->is_dirty(); });
}

// [SECTION] Browser and input context

void VellumtroveApp::open_url(ui::Context& ctx, std::string_view url) {
  auto argv = ui::browser_command(url);
  if (!argv) {
    base::log(base::LogLevel::warn, k_log, fmt::format("not opening an address: {}", argv.error()));
    return;
  }
  // Nothing is launched here: the command line is moved into the frame's output for the toolkit to
  // carry out. A refused address has already returned above, leaving only a warning.
  ctx.output_commands().push_back(ui::output::Launch{std::move(*argv)});
}

InputContext VellumtroveApp::input_context(ui::Context& ctx) const {
  InputContext c;
  // A part that does not apply stays empty, and two contexts are equal only when all three parts
  // match. With the default seams the dialog and the tab are always none, so only the document
  // counts: input aimed at view id 7 no longer matches once view id 9 is active.
  if (const engine::DocState* active = session.active()) c.document = active->view_id;
  c.dialog = seams.dialog_identity(*this);
  c.focused_tab = seams.focused_tab(*this, ctx);
  return c;
}

}  // namespace vt::app_ui
