#include "app-ui/app/updates_ui.h"

#include "app-ui/app/app.h"
#include "app-ui/dialogs/updates/prompt.h"
#include "base/log.h"
#include "update/test_release.h"
#include "update/updater.h"

namespace vt::app_ui::updates_ui {
namespace {

constexpr std::string_view k_log = "vellumtrove_ui::updates";

update::Repaint repaint_of(ui::Context& ctx) {
  return [handle = ctx.repainter()](std::chrono::milliseconds after) { handle.request_repaint_after(after); };
}

}  // namespace

namespace {

/// The update service's updater. The program supplies no release lookup, so every check ends with
/// no newer release once the HTTP client is built; an offered release (under a test release or a
/// lookup a host supplies) gets the card.
class ServiceUpdater final : public Updater {
 public:
  ServiceUpdater(const update::App& app, std::string_view version, update::UpdaterSeams seams)
      : updater_(app, version, std::move(seams)), can_self_update_(updater_.self_updating()) {}
  void check_at_start(ui::Context& ctx) override { updater_.check_at_start(repaint_of(ctx)); }
  void check_now(ui::Context& ctx) override { updater_.check_now(repaint_of(ctx)); }
  void tick(ui::Context& ctx) override { updater_.tick(repaint_of(ctx)); }
  Shown show_if(ui::Context& ctx, const std::function<bool()>& install_allowed) override {
    const auto outcome = updater_.show_if(
        install_allowed,
        [&](update::StartupPrompt& prompt) {
          return updates_prompt::show(ctx, prompt, updater_.app(), can_self_update_, &main_button_);
        },
        repaint_of(ctx));
    switch (outcome.kind) {
      case update::PromptOutcome::Kind::nothing: return std::monostate{};
      case update::PromptOutcome::Kind::close_window: return shown::Quit{};
      case update::PromptOutcome::Kind::open_page:
        if (release_page_openable(outcome.url)) return shown::OpenUrl{outcome.url};
        base::log(base::LogLevel::warn, k_log, "not opening a release page that is not an HTTPS address");
        return std::monostate{};
    }
    return std::monostate{};
  }
  [[nodiscard]] UpdateStatus status() const override {
    const update::CheckStatus& s = updater_.status();
    switch (s.kind) {
      case update::CheckStatus::Kind::none: return {};
      case update::CheckStatus::Kind::checking: return {UpdateStatus::Kind::checking, {}};
      case update::CheckStatus::Kind::up_to_date: return {UpdateStatus::Kind::up_to_date, {}};
      case update::CheckStatus::Kind::failed: return {UpdateStatus::Kind::failed, s.message};
    }
    return {};
  }
  void dismiss_status() override { updater_.dismiss_status(); }
  [[nodiscard]] std::optional<Offer> offer() const override {
    const auto& prompt = updater_.prompt();
    if (!prompt) return std::nullopt;
    return Offer{prompt->release.version_label(), prompt->message, prompt->busy, can_self_update_, main_button_};
  }

 private:
  update::Updater updater_;
  /// Only a copy that can replace itself installs; otherwise the main button opens the release
  /// page. Asked once: the answer looks at the disk.
  bool can_self_update_;
  std::optional<ui::Rect> main_button_;
};

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

std::unique_ptr<Updater> platform_updater(std::string_view, std::string_view version) {
  // Only the test trees' program may be given a release, served on this machine.
  if (const auto test = update::test_release::from_environment())
    return std::make_unique<ServiceUpdater>(update::this_app(), version,
                                            update::test_release::seams(*test, update::this_app(), version));
  return std::make_unique<ServiceUpdater>(update::this_app(), version, update::UpdaterSeams{});
}

std::unique_ptr<Updater> service_updater(std::string_view version, update::UpdaterSeams seams) {
  return std::make_unique<ServiceUpdater>(update::this_app(), version, std::move(seams));
}

Runtime::Runtime() = default;

std::expected<void, std::string> check(Runtime& runtime) {
  runtime.check_requested = true;
  if (runtime.context) runtime.context.request_repaint();
  return {};
}

void tick(VellumtroveApp& app, ui::Context& ctx) {
  Runtime& r = app.updates;
  // 1.
  r.context = ctx.repainter();
  if (!r.updater) return;
  // 2. The updater itself runs the start-up check once per run.
  if (std::exchange(r.check_requested, false))
    r.updater->check_now(ctx);
  else if (r.startup_check)
    r.updater->check_at_start(ctx);
  // 3.
  r.updater->tick(ctx);
}

std::optional<std::string> prompt_text(const UpdateStatus& status,
                                       const std::function<std::string(std::string_view)>& tr) {
  std::string text;
  switch (status.kind) {
    case UpdateStatus::Kind::idle:
      return std::nullopt;
    case UpdateStatus::Kind::checking:
      return tr("Checking for updates…");
    case UpdateStatus::Kind::up_to_date:
      text = tr("Pellam Layout {version} is currently the newest version available.");
      replace_all(text, "{version}", k_version);
      return text;
    case UpdateStatus::Kind::failed:
      text = tr("Could not check for updates:\n{error}");
      replace_all(text, "{error}", status.error);
      return text;
  }
  return std::nullopt;
}

void show(VellumtroveApp& app, ui::Context& ctx) {
  Runtime& r = app.updates;
  if (!r.updater) return;
  // 1. Installing is allowed only while no document has unsaved changes.
  const auto allowed = [&app] { return !app.has_unsaved_documents(); };
  const Shown shown = r.updater->show_if(ctx, allowed);
  if (const auto* url = std::get_if<shown::OpenUrl>(&shown)) app.open_url(ctx, url->url);
  if (std::holds_alternative<shown::Quit>(shown)) app.window_commands.push_back(ui::window_command::Close{});
  // 2. Rebuilt from the status every frame, so the prompt follows a check to its result.
  r.prompt_text = prompt_text(r.updater->status(), [&app](std::string_view english) { return app.tr(english); });
  r.prompt_open = r.prompt_text.has_value();
  // 3.
  if (r.prompt_open) {
    const PromptClicks clicks = app.seams.update_prompt(ctx, app.tr("Pellam Layout Updates"), r.prompt_text);
    if (clicks.ok || clicks.closed) r.prompt_open = false;
    if (r.prompt_open) return;
  }
  // 4. Closed now or nothing to show: the next frame shows nothing until the next check.
  r.updater->dismiss_status();
}

}  // namespace vt::app_ui::updates_ui
