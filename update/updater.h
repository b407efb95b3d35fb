#pragma once
// The update service as the interface sees it: checks for a newer release on an "update-check"
// thread (once at start-up, and whenever the user asks), the status of the check a person asked
// for, the prompt model while a release is offered, and the installation on a "self-update"
// thread. Everything here runs on the interface thread; the workers own copies of what they need,
// send one result each over a channel that `tick` polls without waiting, and ask for a repaint.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "update/http.h"
#include "update/paths.h"
#include "update/release.h"
#include "update/self_update.h"
#include "update/signature.h"

namespace vt::update {

struct CheckStatus {
  enum class Kind : std::uint8_t { none, checking, up_to_date, failed };
  Kind kind = Kind::none;
  /// For `failed`.
  std::string message;
  friend bool operator==(const CheckStatus&, const CheckStatus&) = default;
};

/// A newer release, none, or why the check failed.
using CheckResult = std::expected<std::optional<Release>, std::string>;
/// Finds a newer release; called on the check thread. No operation of this program supplies one.
using ReleaseLookup = std::function<CheckResult()>;
/// What a check without a lookup does: builds the HTTP client (proxy discovery included) for the
/// user agent and drops it.
using ClientCheck = std::function<std::expected<void, std::string>(const std::string& user_agent)>;
/// Installs a release over the running copy; called on the installation thread.
using Installer = std::function<std::expected<void, std::string>(const App&, const self_update::Install&,
                                                                 const Release&, const std::string& version)>;
/// How the running copy is installed; none when it can't update itself.
using Installation = std::function<std::optional<self_update::Install>(const App&)>;
/// Asks the interface for a repaint after a delay; callable from any thread.
using Repaint = std::function<void(std::chrono::milliseconds after)>;

/// The prompt's model while a release is offered; its drawing is the interface's.
struct StartupPrompt {
  Release release;
  std::string version;
  /// A notice line the updater writes.
  std::optional<std::string> message;
  /// An installation runs; the prompt offers no install then.
  bool busy = false;
};

enum class PromptAnswer : std::uint8_t { none, install, open_page, dismissed };
/// Draws the prompt for one frame and reports what the person chose.
using PromptView = std::function<PromptAnswer(StartupPrompt&)>;

struct PromptOutcome {
  enum class Kind : std::uint8_t { nothing, open_page, close_window };
  Kind kind = Kind::nothing;
  /// For `open_page`.
  std::string url;
  friend bool operator==(const PromptOutcome&, const PromptOutcome&) = default;
};

/// What the host may supply; the program supplies no lookup.
struct UpdaterSeams {
  std::optional<ReleaseLookup> lookup;
  /// Empty: `Http::create`.
  ClientCheck client_check;
  /// Empty: `install` with the built-in release key.
  Installer installer;
  /// Empty: `self_update::current`.
  Installation installation;
};

inline constexpr std::chrono::milliseconds k_poll_repaint{100};
inline constexpr std::string_view k_cannot_self_update =
    "Cannot auto-update this installation type. Please download manually.";

/// What only tests change in an installation.
struct InstallSetup {
  const http::TestHook* hook = nullptr;
  /// The key the release's checksum list must be signed with.
  std::string_view public_key = k_release_public_key;
};

/// The installation thread's work: the HTTP client ("could not initialize HTTP: {}"), the
/// folders ("could not find paths: {}"), then `self_update::update` for this platform with a stop
/// that is never set, progress ignored and no veto. Named apart from the `install` namespace.
[[nodiscard]] std::expected<void, std::string> install_release(const App& app,
                                                               const self_update::Install& installation,
                                                               const Release& release, const std::string& version,
                                                               const InstallSetup& setup = {});

/// "<STEM>_PRETEND_VERSION", "-" turned into "_".
[[nodiscard]] std::string pretend_var(std::string_view stem);
/// The pretended version when its variable holds one, else the generic launcher's, else
/// `version_text` read as a version.
[[nodiscard]] std::optional<Version> current_version(const App& app, std::string_view version_text);

class Updater {
 public:
  Updater(const App& app, std::string_view version_text, UpdaterSeams seams = {});
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  /// The first call of a run starts a check nobody asked for; later calls do nothing.
  void check_at_start(const Repaint& repaint);
  /// A check the person asked for: its outcome becomes the status.
  void check_now(const Repaint& repaint);
  void begin(const Repaint& repaint, bool user_asked);
  /// Polls both jobs without waiting.
  void tick(const Repaint& repaint);
  void finish_check(CheckResult result);
  /// Draws the prompt through `view` and acts on the answer; `may_close` (no unsaved document) is
  /// asked only when it matters.
  PromptOutcome show_if(const std::function<bool()>& may_close, const PromptView& view, const Repaint& repaint);
  void dismiss_status() { status_ = {}; }

  [[nodiscard]] const CheckStatus& status() const { return status_; }
  [[nodiscard]] const std::optional<StartupPrompt>& prompt() const { return prompt_; }
  [[nodiscard]] const std::string& version() const { return version_; }
  [[nodiscard]] const App& app() const { return app_; }
  [[nodiscard]] bool check_running() const { return check_job_ != nullptr; }
  [[nodiscard]] bool install_running() const { return install_job_ != nullptr; }
  /// Whether the running copy can install an offered release itself.
  [[nodiscard]] bool self_updating() const { return seams_.installation(app_).has_value(); }

 private:
  struct CheckJob;
  struct InstallJob;
  void start_install(const Repaint& repaint);

  std::optional<StartupPrompt> prompt_;
  std::unique_ptr<InstallJob> install_job_;
  std::unique_ptr<CheckJob> check_job_;
  std::string version_;
  CheckStatus status_;
  const App& app_;
  UpdaterSeams seams_;
  bool user_asked_ = false;
  bool start_check_done_ = false;
  bool close_pending_ = false;
  bool installed_ = false;
};

}  // namespace vt::update
