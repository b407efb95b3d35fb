#include "app-ui/app/updates_ui.h"

#include "app-ui/app/app.h"
#include "engine/command.h"

namespace vt::app_ui::updates_ui {
namespace {

/// No release lookup on this platform.
class NoReleaseLookup final : public Updater {
 public:
  void check_at_start(ui::Context&) override {}
  void check_now(ui::Context&) override { status_ = {UpdateStatus::Kind::failed, std::string(engine::k_not_built)}; }
  void tick(ui::Context&) override {}
  Shown show_if(ui::Context&, const std::function<bool()>&) override { return std::monostate{}; }
  [[nodiscard]] UpdateStatus status() const override { return status_; }
  void dismiss_status() override { status_ = {}; }

 private:
  UpdateStatus status_;
};

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

std::unique_ptr<Updater> platform_updater(std::string_view, std::string_view) {
  return std::make_unique<NoReleaseLookup>();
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
