// One frame of the main-window object: the raw-input hook, `logic` and `ui`.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iterator>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app-ui/app/app.h"
#include "base/log.h"
#include "ui/area_window.h"
#include "color/settings.h"

namespace vt::app_ui {
namespace {

constexpr std::string_view k_log = "vellumtrove_ui::app";

/// Sends the queued window commands when it goes out of scope, however `logic_tick` ends.
class SendWindowCommands {
 public:
  SendWindowCommands(std::vector<ui::WindowCommand>& queue, ui::Context& ctx) : queue_(queue), ctx_(ctx) {}
  ~SendWindowCommands() {
    std::vector<ui::WindowCommand> commands = std::exchange(queue_, {});
    for (ui::WindowCommand& c : commands) ctx_.send_window_command(std::move(c));
  }
  SendWindowCommands(const SendWindowCommands&) = delete;
  SendWindowCommands& operator=(const SendWindowCommands&) = delete;

 private:
  std::vector<ui::WindowCommand>& queue_;
  ui::Context& ctx_;
};

/// Holds the toolkit context on the object while a frame phase runs, however it ends.
class ToolkitScope {
 public:
  ToolkitScope(ui::Context*& slot, ui::Context& ctx) : slot_(slot), previous_(std::exchange(slot, &ctx)) {}
  ~ToolkitScope() { slot_ = previous_; }
  ToolkitScope(const ToolkitScope&) = delete;
  ToolkitScope& operator=(const ToolkitScope&) = delete;

 private:
  ui::Context*& slot_;
  ui::Context* previous_;
};

}  // namespace

// [SECTION] logic

void VellumtroveApp::logic(ui::Context& ctx) {
  const ToolkitScope scope(toolkit, ctx);
  logic_tick(ctx);
}

void VellumtroveApp::logic_tick(ui::Context& ctx) {
  // 11. Runs last, also when a step below throws.
  SendWindowCommands send_at_end(window_commands, ctx);
  // The last edit's reflow check and refits ran after its frame was shown; they end before this
  // frame looks at any document.
  if (idle()) session.finish_pending();

  // 1. The window geometry for screenshots.
  if (std::optional<WindowGeometry> g = seams.screenshot_geometry(*this, ctx)) {
    if (const engine::DocState* active = session.active()) g->document = active->view_id;
    if (!window_geometry || *window_geometry != *g) {
      window_geometry = *g;
      ++geometry_generation;
    }
  }
  // 2.
  if (idle()) serve_control_requests(ctx);
  // 3.
  updates_ui::tick(*this, ctx);
  // 4. From now on the dialog worker can wake the interface.
  if (dialog_context->empty()) dialog_context->set_once(ctx.repainter());
  // 5. Work that looks at the interface's state: only once ready, and only on an idle frame.
  if (ready_ && idle()) {
    seams.held_answers(*this, ctx);
    seams.dialog_answers(*this, ctx);
    if (pending_pdf_import) seams.pending_pdf_import(*this, ctx);
    if (services.delivered) {
      std::vector<DeliveredFile> files;
      {
        std::lock_guard lock(services.delivered->mutex);
        files.swap(services.delivered->files);
      }
      for (DeliveredFile& f : files) seams.open_delivered(*this, ctx, std::move(f));
    }
    for (const std::string& path : std::exchange(open_later, {})) seams.open_file(*this, ctx, path);
  }
  // 6. Injected input and native actions are worked off without waiting for the user.
  if (!idle()) ctx.request_repaint();
  // 7.
  if (!screenshots.empty()) seams.finish_screenshots(*this, ctx);
  if (!screenshots.empty() || !screenshot_issues.empty()) ctx.request_repaint_after(k_screenshot_poll);
  // 8.
  if (idle()) seams.end_stale_new_document_preview(*this, ctx);
  // 9. Pending work still gets frames while the window cannot be seen.
  if ((batch_in_flight || !idle() || !screenshot_issues.empty()) && ctx.viewport().maybe_hidden())
    ctx.send_window_command(ui::window_command::PaintWhileHidden{});
  // 10.
  close_and_quit(ctx);
}

void VellumtroveApp::serve_control_requests(ui::Context& ctx) {
  if (!control_requests) return;
  control::ControlReceiver receiver = std::move(*control_requests);
  control_requests.reset();
  for (;;) {
    // A request that injects input makes the frame busy: the ones behind it wait for its input.
    if (!idle() || batch_in_flight) break;
    std::optional<control::ControlMessage> message = receiver.try_receive();
    if (!message) break;
    if (auto* ended = std::get_if<control::ConnectionEnded>(&*message)) {
      seams.connection_ended(*this, ended->connection);
      continue;
    }
    auto& request = std::get<control::ControlRequest>(*message);
    serving_control_request = true;
    std::optional<base::json::Value> reply = seams.control_request(*this, ctx, request);
    serving_control_request = false;
    if (!reply) continue;
    try {
      request.reply.set_value(std::move(*reply));
    } catch (const std::future_error&) {
      // The handler gave the reply channel away or answered already; nothing more to send.
    }
  }
  control_requests.emplace(std::move(receiver));
}

void VellumtroveApp::close_and_quit(ui::Context& ctx) {
  const bool asked_now = ctx.viewport().close_requested;
  // 10.1 Replayed input is still on its way: the close waits for an idle frame.
  if (!idle()) {
    if (asked_now) {
      close_deferred = true;
      ctx.send_window_command(ui::window_command::CancelClose{});
    }
    ctx.request_repaint();
    return;
  }
  // 10.2
  const bool deferred = std::exchange(close_deferred, false);
  const bool by_command = std::exchange(quit_requested, false);
  if (by_command || deferred) ctx.send_window_command(ui::window_command::Close{});
  if (asked_now || deferred || by_command) {
    if (forced_quit) {
      quit.reset();
    } else if (!quit && !has_unsaved_documents()) {
      // Nothing would be lost: the window closes.
    } else if (!seams.quit_close(*this, ctx)) {
      ctx.send_window_command(ui::window_command::CancelClose{});
      ctx.send_window_command(ui::window_command::Visible{true});
      ctx.send_window_command(ui::window_command::Minimized{false});
      ctx.send_window_command(ui::window_command::Focus{});
    }
  }
  // 10.3
  if (quit) seams.quit_advance(*this, ctx);
}

// [SECTION] ui

void VellumtroveApp::ui(ui::Area& root) {
  ui::Context& ctx = root.context;
  const ToolkitScope scope(toolkit, ctx);
  const bool first_pass = ctx.pass_index() == 0;
  // 1.
  canvas_ime_flags = {};
  // 2.
  if (first_pass) {
    if (!context) context = ctx.repainter();
    seams.sync_keymap(*this, ctx);
    window_maximized = ctx.viewport().maximized;
  }
  // 3. Once per run.
  if (first_pass && !colour_setup_done) {
    colour_setup_done = true;
    first_frame_colour_setup();
  }
  // 4.
  if (first_pass) apply_scale(ctx);
  // 5, 6. Nothing is laid out on the first frame.
  if (first_pass && !fonts_and_theme(ctx)) {
    put_back_batch();
    ctx.request_repaint();
    return;
  }
  if (!ready_) return;
  // 7. A live preview nobody held since the previous pass is committed.
  if (!live_preview_held) end_live_preview();
  live_preview_held = false;
  // 8. Dropped files open only where they were dropped.
  if (first_pass) {
    const InputContext now = input_context(ctx);
    for (const PendingDrop& drop : std::exchange(pending_drops, {})) {
      if (drop.document == now.document && drop.dialog == now.dialog && drop.focused_tab == now.focused_tab)
        seams.open_dropped_at(*this, ctx, drop);
    }
    seams.shortcuts(*this, ctx);
  }
  // 9.
  const double start = seams.now_ms();
  layout(root);
  // 15. Addresses go to the browser only as arguments, never through a shell.
  for (const std::string& url : std::exchange(state.pending_urls, {})) open_url(ctx, url);
  // 16.
  if (!ctx.will_discard()) {
    settle_batch();
    recovery_save_check();
    estimate_frame_rate();
    seams.issue_screenshots(*this, ctx);
    if (!screenshots.empty() || !screenshot_issues.empty()) ctx.request_repaint_after(k_screenshot_poll);
    if (!screenshot_issues.empty() && ctx.viewport().maybe_hidden())
      window_commands.push_back(ui::window_command::PaintWhileHidden{});
  }
  // 17.
  layout_ms = seams.now_ms() - start;
}

void VellumtroveApp::layout(ui::Area& root) {
  ui::Context& ctx = root.context;
  const bool presentation = state.screen_mode == state::ScreenMode::presentation;
  const bool panels_hidden = state.hidden_panels != 0;
  // 9.
  if (presentation || panels_hidden) seams.cancel_docking_gesture(*this, ctx);
  seams.canvas_begin_frame(*this, ctx);
  // 10, 11.
  debug_layout("root start", root);
  if (!presentation) {
    seams.app_bar(*this, root);
    debug_layout("after app bar", root);
    if (state.control_bar && session.active() && !panels_hidden) seams.control_bar(*this, root);
    seams.status_bar(*this, root);
    debug_layout("after status", root);
    // 2 hides every panel but the Tools panel.
    if (state.hidden_panels != 1) seams.tools_panel(*this, root);
  }
  // 12. The canvas area alone stands in a window of its own behind every other, as it does inside
  // the docking's: what it draws outside the canvas's own window (the document tabs) needs one.
  if (presentation || panels_hidden) {
    if (ctx.imgui_context() == nullptr) {
      seams.canvas_area(*this, root);
    } else {
      const ui::scope::AreaWindow window("##canvas-area", root.remaining);
      ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
      seams.canvas_area(*this, root);
    }
  } else {
    seams.docking(*this, root);
  }
  // 13. A press in either window decided the pane that stays active.
  if (second_window) {
    if (!presentation && session.active()) {
      seams.second_window(*this, root);
      if (requested_pane != active_pane) switch_pane(requested_pane);
    } else {
      seams.end_second_ime_viewport(*this, ctx);
    }
  }
  // 14.
  if (!presentation && !panels_hidden) seams.float_only_windows(*this, root);
  seams.story_editor(*this, root);
  seams.modal_dialog(*this, root);
  seams.about(*this, root);
  updates_ui::show(*this, ctx);
  seams.quick_apply(*this, root);
  seams.ime_observe(*this, root);
  if (own_resize_borders) seams.resize_borders(*this, root);
  // A window command queued after the app bar sent this frame's (a close once an update is in)
  // goes with the next frame, which nothing else may ask for while the pointer rests.
  if (!window_commands.empty()) ctx.request_repaint();
}

void VellumtroveApp::debug_layout(std::string_view where, const ui::Area& area) const {
  if (!std::getenv("VELLUMTROVE_DEBUG_LAYOUT")) return;
  const ui::Rect& r = area.remaining;
  std::fputs(fmt::format("{} [{} {}] - [{} {}]\n", where, r.min.x, r.min.y, r.max.x, r.max.y).c_str(), stderr);
}

// [SECTION] The first pass

void VellumtroveApp::first_frame_colour_setup() {
  const auto report = [this](const std::string& message) {
    base::log(base::LogLevel::warn, k_log, fmt::format("Color Settings: {}", message));
    status_error("Color Settings", message);
  };
  // Each profile on its own: one that fails does not keep the others from loading.
  for (const std::string& path : state.color_profiles) {
    auto r = session.execute("color.loadProfile", base::json::Value{{"path", path}});
    if (!r) report(r.error().text());
  }
  if (!state.color_settings) return;
  const color::ColorSettings& saved = *state.color_settings;
  const color::ColorSettings resolved = color::ColorSettings::with_known_profiles(saved);
  if (resolved.rgb != saved.rgb)
    report(fmt::format("saved profile {} is not available; using {}", saved.rgb, resolved.rgb));
  if (resolved.cmyk != saved.cmyk)
    report(fmt::format("saved profile {} is not available; using {}", saved.cmyk, resolved.cmyk));
  if (auto r = color::set_active(resolved); !r) report(r.error().text);
}

void VellumtroveApp::apply_scale(ui::Context& ctx) {
  const float scale = std::clamp(state.ui_scale, k_min_ui_scale, k_max_ui_scale);
  // Not-a-number fails the comparison and leaves the toolkit alone.
  if (std::fabs(scale - ctx.zoom_factor()) > k_scale_tolerance) ctx.set_zoom_factor(scale);
}

bool VellumtroveApp::fonts_and_theme(ui::Context& ctx) {
  if (!fonts_installed) {
    ctx.set_zoom_with_keyboard(false);
    fonts_complete = seams.install_fonts(ctx, state.language);
    fonts_language = state.language;
    fonts_installed = true;
    theme_to_apply = true;
  } else {
    if (fonts_language != state.language || (!fonts_complete && seams.system_fonts_ready())) {
      fonts_complete = seams.install_fonts(ctx, state.language);
      fonts_language = state.language;
    }
    ready_ = true;
  }
  if (!fonts_complete) ctx.request_repaint_after(k_font_retry);
  if (theme_to_apply) {
    seams.apply_theme(ctx, state.brightness);
    theme_to_apply = false;
  }
  return ready_;
}

// [SECTION] Step 16

void VellumtroveApp::recovery_save_check() {
  if (!session.recovery_dir) return;
  const double interval_s = std::chrono::duration<double>(session.prefs.recovery_interval()).count();
  const double now = now_s();
  if (!(now - last_recovery_save_s > interval_s)) return;
  last_recovery_save_s = now;
  if (!has_unsaved_documents()) return;
  if (auto r = session.execute("file.recovery.save", base::json::Value::object()); !r) {
    std::string text = tr("Couldn't write recovery data: {error}");
    if (const auto at = text.find("{error}"); at != std::string::npos) text.replace(at, 7, r.error().text());
    status(std::move(text));
  }
}

void VellumtroveApp::estimate_frame_rate() {
  const double now = now_s();
  const double dt = now - last_frame_s;
  if (dt > 0.0) frame_rate = k_frame_rate_weight * std::fmin(1.0 / dt, k_max_frame_rate) + (1.0 - k_frame_rate_weight) * frame_rate;
  last_frame_s = now;
}

}  // namespace vt::app_ui
