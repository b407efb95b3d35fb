#pragma once
// The update-check prompt: a small window that follows an update check the user asked for, over
// the updater of the desktop integration. The updater does the release lookup and installation on
// its own threads; this side only polls it on the interface thread.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app-ui/dialogs/updates/window.h"
#include "ui/toolkit.h"

namespace vt::update {
struct UpdaterSeams;
}

namespace vt::app_ui {
class VellumtroveApp;
}

namespace vt::app_ui::updates_ui {

/// The program's version text, and the application record the updater is made with.
inline constexpr std::string_view k_version = VT_VERSION_TEXT;
inline constexpr std::string_view k_app_record = "vellumtrove";

struct UpdateStatus {
  enum class Kind : std::uint8_t { idle, checking, up_to_date, failed };
  Kind kind = Kind::idle;
  /// For `failed`.
  std::string error;
  friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

namespace shown {
struct OpenUrl {
  std::string url;
};
struct Quit {};
}  // namespace shown
/// What the updater's own dialogs ask of the interface.
using Shown = std::variant<std::monostate, shown::OpenUrl, shown::Quit>;

/// The release on offer, as the control channel reports it.
struct Offer {
  std::string version;
  std::optional<std::string> message;
  bool busy = false;
  /// The main button installs rather than opening the release page.
  bool installs = false;
  /// Where the last frame drew the main button.
  std::optional<ui::Rect> main_button;
};

/// The updater seam of the desktop integration.
class Updater {
 public:
  virtual ~Updater() = default;
  /// Starts the background check once per run; later calls do nothing.
  virtual void check_at_start(ui::Context&) = 0;
  /// Starts a check the user asked for.
  virtual void check_now(ui::Context&) = 0;
  /// Polls the background check and installation; asks for its own repaints.
  virtual void tick(ui::Context&) = 0;
  /// Shows the updater's own prompt for an offered release. `install_allowed` (no document has
  /// unsaved changes) is asked only when there is an offer, so a frame without one costs nothing
  /// per open document.
  virtual Shown show_if(ui::Context&, const std::function<bool()>& install_allowed) = 0;
  [[nodiscard]] virtual UpdateStatus status() const = 0;
  virtual void dismiss_status() = 0;
  /// The release on offer, none without one.
  [[nodiscard]] virtual std::optional<Offer> offer() const { return std::nullopt; }
};

/// The update service's updater for this program. No release lookup is supplied: a check the user
/// asks for ends up to date once the HTTP client is built, and the start-up check ends silently.
/// The test trees' program is offered the loopback release of `update/test_release.h` when its
/// variables are set.
[[nodiscard]] std::unique_ptr<Updater> platform_updater(std::string_view app_record, std::string_view version);
/// The same with the host's seams (a release lookup, a client check, an installer): for tests.
[[nodiscard]] std::unique_ptr<Updater> service_updater(std::string_view version, update::UpdaterSeams seams);

/// The `updates` field of the main-window object.
struct Runtime {
  Runtime();
  std::unique_ptr<Updater> updater;
  std::optional<std::string> prompt_text;
  /// Refreshed every frame: how a check request wakes the interface.
  ui::Repainter context;
  bool startup_check = false;
  bool check_requested = false;
  bool prompt_open = false;
};

/// Asks for a check in the next frame (waking the interface when a context is held).
std::expected<void, std::string> check(Runtime& runtime);
/// The per-frame poll, from `logic`.
void tick(VellumtroveApp& app, ui::Context& ctx);
/// The prompt, from `ui`.
void show(VellumtroveApp& app, ui::Context& ctx);
/// The prompt's text for a status, none for idle; `tr` translates the English template.
[[nodiscard]] std::optional<std::string> prompt_text(const UpdateStatus& status,
                                                     const std::function<std::string(std::string_view)>& tr);

}  // namespace vt::app_ui::updates_ui
