/*
 * Keeps the dialog's state between frames and connects it to the application. `open` makes the
 * `Host` and names the dialog in `app.dialog`; `show` then draws a frame, copies the edits back,
 * carries out at most one request and either drops the `Host` or puts it back. Recorded keys,
 * delivered bytes and picked files work on the same `Host`, and `close` ends it from outside a
 * frame. While one of these works on it, the `Host` is out of the owner, so each path that keeps
 * the dialog open has to put it back.
 */
#include "app-ui/dialogs/shortcuts/host.h"

#include <imgui.h>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/keys/keys.h"
#include "app-ui/commands/menus/key_events.h"
#include "app-ui/commands/menus/safe_title.h"
#include "app-ui/kit/modal_drag.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/commands/shortcut_import/import.h"
#include "app-ui/dialogs/shortcuts/review.h"
#include "app-ui/dialogs/shortcuts/dialog.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "base/translatable.h"
#include "base/utf8.h"
#include "keymap/text.h"
#include "ui/modal.h"
#include "ui/pass.h"

namespace vt::app_ui::shortcuts_dialog {
namespace {

using Json = base::json::Value;
namespace kui = keymap::ui;

// `open` and `close` write this id into `app.dialog`, and `show` compares with it before clearing,
// so all three must use the same text.
constexpr std::string_view k_id = "keyboardShortcuts";
constexpr float k_title_size = 16.0f;
constexpr float k_title_gap = 8.0f;

/// Puts the host back into the application object; a host put there meanwhile is dropped.
void put_back(ShortcutsDialogOwner& owner, std::unique_ptr<Host> host) { owner.shortcuts_host() = std::move(host); }

/// The interface state's copy follows the dialog's edits (the sets are not written while it is open),
/// before the next frame's keymap sync would take the copy back into the keymap.
void follow_keymap(AppCore& app) {
  // Comparing first spares the copy in the frames that edit nothing.
  const keymap::Keymap& keys = app.shortcut_keys();
  if (keys.overrides() != app.state.shortcuts) app.state.shortcuts = keys.overrides();
}

/// Closed through the dialog's own buttons, with no request left to report.
bool finished(const Host& host) { return host.state.phase == 2 && !host.state.outcome && !host.state.changed; }

/// The dialog's frame in `area` (none outside a pass: only the requests are taken); a scripted
/// request goes first.
std::optional<kui::Outcome> dialog_frame(AppCore& app, Host& host, ui::Context& ctx,
                                         std::optional<ui::Rect> area) {
  // Filled inside the callback, because the environment lives only as long as `with_env` runs.
  std::optional<kui::Outcome> result;
  with_env(app, host, [&](kui::Env& env) {
    std::optional<kui::Outcome> own;
    if (area) {
      // Cleared only when the dialog is drawn: the tag hook fills the list again during the pass,
      // and a frame without one keeps the last rectangles.
      host.shown.clear();
      ui::Area room{ctx, *area};
      own = kui::frame(room, env, host.state);
    } else {
      own = host.state.finish();
    }
    // With a scripted request waiting and a `PickImport` of the dialog's own in the same frame,
    // the scripted one is returned and `PickImport` goes back into the state. That also keeps
    // `finished` false until it has been reported. Once the dialog is closed, scripted requests
    // stay in the queue.
    if (!host.scripted.empty() && host.state.phase != 2) {
      result = std::move(host.scripted.front());
      host.scripted.pop_front();
      // The dialog's own request waits for the next frame.
      if (own) host.state.outcome = std::move(own);
      return;
    }
    result = std::move(own);
  }, &ctx);
  return result;
}

/// `then`'s result of a save answered; the status line says how it went.
std::expected<Json, std::string> write(AppCore& app, const std::string& path, const std::string& contents) {
  // Each exit returns null JSON: a failure goes to the status line and never becomes the error of
  // the result.
  if (!app.services.write_file) {
    app.status("no writer");
    return Json(nullptr);
  }
  const auto* begin = reinterpret_cast<const std::byte*>(contents.data());
  if (auto r = app.services.write_file(path, std::vector<std::byte>(begin, begin + contents.size())); !r) {
    app.status(r.error());
    return Json(nullptr);
  }
  app.status(plait_i18n::fmt(app.tr("Saved to {path}"), {{"path", path}}));
  return Json(nullptr);
}

}  // namespace

// [SECTION] Texts

std::string VtText::ui(std::string_view english) const { return tr_ ? tr_(language_, english) : std::string(english); }

// Only 1 takes the `one` form; 0 takes `other`. The search goes on behind the inserted digits:
// with 12, "{n} of {n}" becomes "12 of {n}", the next search starts at 2, finds the mark at 6 and
// gives "12 of 12".
std::string VtText::plural(std::uint64_t n, std::string_view one, std::string_view other) const {
  std::string t = ui(n == 1 ? one : other);
  const std::string count = std::to_string(n);
  for (std::size_t at = t.find("{n}"); at != std::string::npos; at = t.find("{n}", at + count.size()))
    t.replace(at, 3, count);
  return t;
}

std::string VtText::command(const keymap::Bindable& entry) const { return ui(entry.label); }

bool VtText::rtl() const { return i18n::is_rtl(language_); }

std::string VtText::visual(std::string_view text) const {
  return ctx_ ? rtl::shown(*ctx_, text) : std::string(text);
}

// [SECTION] The host

kui::Options options() {
  return kui::Options::with([](kui::Options& o) {
    o.keyboard_map = true;
    o.import_formats = {{"printed", TR_NOOP("Printed Shortcut Set (Show Set text)"), {"txt"}}};
    o.listed = [](const keymap::Bindable& b) { return keys::listed(b.command); };
  });
}

Host::Host() : options(shortcuts_dialog::options()) {
  // The host is held by pointer for its whole life, so `this` stays valid.
  options.tag_hook = [this](std::string_view tag, ui::Rect rect, std::string_view label) {
    // The views are copied into strings because the list is read after the call that reports them.
    shown.push_back({std::string(tag), rect, std::string(label)});
  };
}

// The size is four fifths of the content area, held between two limits. For 1920 by 1080 the upper
// limits are 1320 and 900, and 1536 by 864 becomes 1320 by 864. For 600 by 400 the upper limits
// shrink to 552 and 304; the lower ones are cut down to them, which gives 552 by 304. Without that
// cut the lower limit of `std::clamp` could exceed the upper one, which is undefined.
ui::Vec2 body_size(ui::Vec2 content) noexcept {
  // a.
  ui::Vec2 largest{std::max(240.0f, std::min(1320.0f, content.x - 48.0f)),
                   std::max(180.0f, std::min(900.0f, content.y - 96.0f))};
  // b.
  const ui::Vec2 smallest{std::min(largest.x, 640.0f), std::min(largest.y, 480.0f)};
  // c.
  return {std::clamp(content.x * 0.8f, smallest.x, largest.x), std::clamp(content.y * 0.8f, smallest.y, largest.y)};
}

std::string file_name(std::string_view name) {
  // A colon is the one character `safe_title` keeps that the name must lose (a summary's title
  // holds one); it is ASCII, so it is never part of a longer sequence.
  std::string out(name);
  std::ranges::replace(out, ':', '_');
  return menus::run::safe_title(out);
}

// `env` and `text` end with this call, so `fn` must not keep references to them. The state is
// begun here and once more in `kui::frame`, so `begin` has to bear two calls in a drawn frame.
void with_env(AppCore& app, Host& host, const std::function<void(kui::Env&)>& fn, ui::Context* ctx) {
  // Every text is asked in the language the translator is made with, the interface's own.
  const VtText text(app.state.language, [&app](std::string_view, std::string_view english) { return app.tr(english); },
                    ctx);
  kui::Env env{app.shortcut_keys(), host.options, text, &app.state.shortcut_sets, keys::builtins()};
  host.state.begin(env);
  fn(env);
}

void load_active_set(AppCore& app) { keys::load_active_set(app); }

// The keymap is synced before the new state begins on it, and the `Host` enters the owner only
// when it is set up, before `app.dialog` names the dialog.
void open(ShortcutsDialogOwner& owner, const std::optional<keymap::CommandRef>& command) {
  AppCore& app = owner.shortcuts_core();
  // 1.
  if (app.dialog) dialogs::cancel(app);
  // 2.
  app.sync_keymap();
  // 3.
  auto host = std::make_unique<Host>();
  // Needed even without a command, since `with_env` is what begins the state.
  with_env(app, *host, [&](kui::Env&) {
    if (command) host->state.select(*command);
  });
  // 4.
  owner.shortcuts_host() = std::move(host);
  // 5.
  app.dialog = Dialog::make(std::string(k_id), Json::object(), app.dialog_defaults());
}

void show(ShortcutsDialogOwner& owner, ui::Context& ctx) {
  AppCore& app = owner.shortcuts_core();
  // 1.
  std::unique_ptr<Host> host = std::exchange(owner.shortcuts_host(), nullptr);
  // `app.dialog` and the owner's slot are separate, so the dialog can be named open with no `Host`
  // kept; it then starts with a fresh state.
  if (!host) host = std::make_unique<Host>();
  std::optional<kui::Outcome> request;
  if (ui::in_pass(ctx)) {
    // 2-4.
    const std::string name = dialogs::window_name(k_id);
    const ImGuiViewport* view = ImGui::GetMainViewport();
    const ui::Vec2 size = body_size({view->WorkSize.x, view->WorkSize.y});
    const modal_drag::Modal placed = modal_drag::modal(ctx, name);
    placed.place();
    // ImGui draws no title bar and does not move this window: the label below serves as title, and
    // `title_drag` gets its strip. The window sizes itself to its contents, and its place is not
    // written to ImGui's settings.
    const ui::Modal modal(ctx, name, true,
                          ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                              ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar);
    if (modal) {
      placed.settle(ctx);
      const ImVec2 top = ImGui::GetWindowPos();
      rtl::label(rtl::WidgetArea{.context = ctx,
                                 .style = {.family = std::string(theme::k_semibold), .size = k_title_size,
                                           .color = theme::Tokens::get(ctx).text_strong},
                                 .language = app.state.language},
                 app.tr("Keyboard Shortcuts"));
      // This reads the item submitted last, so it has to follow the label directly. The drag strip
      // runs from the window's top to here, over the full width.
      const float title_bottom = ImGui::GetItemRectMax().y;
      modal_drag::title_drag(ctx, name, {{top.x, top.y}, {top.x + ImGui::GetWindowWidth(), title_bottom}});
      ImGui::Dummy({0.0f, k_title_gap});
      const ImVec2 at = ImGui::GetCursorScreenPos();
      request = dialog_frame(app, *host, ctx, ui::Rect{{at.x, at.y}, {at.x + size.x, at.y + size.y}});
    }
  } else {
    request = dialog_frame(app, *host, ctx, std::nullopt);
  }
  // 5.
  follow_keymap(app);
  // 6. With the host out, what a request reaches finds none.
  if (request) carry_out(owner, *request);
  // 7.
  if (finished(*host)) {
    // Cleared only if it still names this dialog; another one that has taken its place stays. The
    // `Host` is not put back on this path and is destroyed on return.
    if (app.dialog && app.dialog->id == k_id) app.dialog.reset();
    keys::store(app);
    return;
  }
  put_back(owner, std::move(host));
}

void record_input(ShortcutsDialogOwner& owner, ui::Context& ctx, ui::RawInput& raw) {
  AppCore& app = owner.shortcuts_core();
  Host* host = owner.shortcuts_host().get();
  if (!host) return;
  // `held` is updated in every frame with an open dialog, so a recording starts with the right
  // modifiers. It is worked out before `input` takes the key events out of `raw`, and `input` gets
  // the modifiers from before these events.
  const ui::Modifiers before = host->held;
  host->held = keys::held_after(raw.events, before);
  if (!host->recording()) return;
  std::unique_ptr<Host> out = std::exchange(owner.shortcuts_host(), nullptr);
  with_env(app, *out, [&](kui::Env& env) {
    // The time is passed in seconds: 2500 ms become 2.5.
    out->state.input(env, raw, before, app.now_ms() / 1000.0, ctx.repainter());
  });
  follow_keymap(app);
  put_back(owner, std::move(out));
}

// `Ok`, `Cancel` and `Changed` need nothing here: `show` sees the closing in the state and copies
// the edits itself. `options` sets no export formats, so no `ExportAs` is offered.
void carry_out(ShortcutsDialogOwner& owner, const kui::Outcome& outcome) {
  if (std::holds_alternative<kui::outcome::PickImport>(outcome)) {
    request_import(owner);
  } else if (const auto* e = std::get_if<kui::outcome::Export>(&outcome)) {
    save_file(owner.shortcuts_core(), fmt::format("{}.json", e->set_name), e->json);
  } else if (const auto* s = std::get_if<kui::outcome::Summary>(&outcome)) {
    save_file(owner.shortcuts_core(), fmt::format("{}.html", s->title), s->html);
  } else if (const auto* r = std::get_if<kui::outcome::RememberMatches>(&outcome)) {
    owner.remember_shortcut_import_choices(keymap::import::Remembered(r->matches.begin(), r->matches.end()));
  }
}

// Without a `Host` there is nothing to close, and that counts as success.
std::expected<void, std::string> close(ShortcutsDialogOwner& owner, bool store) {
  AppCore& app = owner.shortcuts_core();
  // 1.
  std::unique_ptr<Host> host = std::exchange(owner.shortcuts_host(), nullptr);
  if (!host) return {};
  if (store) {
    // 2.
    with_env(app, *host, [&](kui::Env& env) { host->state.ok(env); });
    keys::store(app);
    (void)host->state.finish();
    // The outcome of a normal OK has just been taken by `finish`, so an open phase or a further
    // outcome means that the dialog is not done. It is then put back and named in `app.dialog`
    // again, with its edits still in the state.
    if (host->state.phase != 2 || host->state.outcome) {
      put_back(owner, std::move(host));
      app.dialog = Dialog::make(std::string(k_id), Json::object(), app.dialog_defaults());
      return std::unexpected(std::string("the shortcut set could not be saved"));
    }
  } else {
    // 3.
    with_env(app, *host, [&](kui::Env& env) { host->state.cancel(env); });
    keys::store(app);
  }
  // 4.
  return {};
}

// The first character after leading blanks decides the format, so a brace on the second line still
// means JSON. Errors of both formats end up in the dialog, which is why nothing is returned.
void review(AppCore& app, Host& host, std::string_view text) {
  with_env(app, host, [&](kui::Env& env) {
    // 1.
    if (keymap::text::trim_start(text).starts_with('{')) {
      (void)host.state.import_json(env, text);
      return;
    }
    // 2.
    auto set = shortcut_import::read_set(text);
    if (!set) {
      host.state.show_error(std::move(set.error()));
      return;
    }
    // 3.
    const keymap::import::Remembered& choices = app.shortcut_import_choices();
    // The choices are used twice: the importer plans the set with them, and the review gets them
    // as its own map of matches.
    host.state.review_import(env, foreign_for_review(std::move(*set), choices),
                             kui::ImportOptions{std::map<std::string, keymap::CommandRef>(choices.begin(), choices.end())});
  });
}

// True means that a dialog took the bytes, even if they could not be decoded and only an error is
// shown. False also comes back while another operation has the `Host` out.
bool deliver(ShortcutsDialogOwner& owner, std::span<const std::byte> bytes) {
  // 1.
  std::unique_ptr<Host> host = std::exchange(owner.shortcuts_host(), nullptr);
  if (!host) return false;
  // 2.
  if (auto text = shortcut_import::decode(bytes); !text) host->state.show_error(std::move(text.error()));
  else review(owner.shortcuts_core(), *host, *text);
  // 3.
  put_back(owner, std::move(host));
  return true;
}

// The contents move into the callback because the path can be answered after this function has
// returned. The status line gets a failure to ask here, and the result of writing in `write`.
void save_file(AppCore& app, std::string_view name, std::string contents) {
  // 1.
  const std::string safe = file_name(name);
  // 2, 3. The download service takes the name at once; a save dialog answers a path later, and
  // only that path is written.
  auto r = app.ask_save(safe, false, [contents = std::move(contents)](AppCore& a, const std::string& path) {
    return write(a, path, contents);
  });
  if (!r) app.status(r.error());
}

void request_import(ShortcutsDialogOwner& owner) {
  AppCore& app = owner.shortcuts_core();
  // 1, 2.
  if (app.services.pick_files) {
    (*app.services.pick_files)(owner.shortcut_import_request());
    return;
  }
  // 3, 4. A file picked after the dialog closed is ignored. The question is the owner's own, so
  // its answer never outlives it.
  app.ask_open("shortcuts", false, [&owner](AppCore& a, const std::string& path) -> std::expected<Json, std::string> {
    // The `Host` is looked up when the answer comes, not captured with the question, since the
    // dialog may have closed in between. An unreadable file shows its error in the dialog, and the
    // `Host` goes back either way.
    std::unique_ptr<Host> host = std::exchange(owner.shortcuts_host(), nullptr);
    if (!host) return Json(nullptr);
    if (auto text = shortcut_import::read_file(path); !text) host->state.show_error(std::move(text.error()));
    else review(a, *host, *text);
    put_back(owner, std::move(host));
    return Json(nullptr);
  });
}

}  // namespace vt::app_ui::shortcuts_dialog
