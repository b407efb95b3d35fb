/*
 * Runs the update check and the installation on detached threads and brings their results back to
 * the thread that calls `tick`. A worker holds the sending end of a shared slot and the job object
 * holds the other, so a job pointer that is set means work whose result hasn't been taken yet.
 * `tick` turns results into the status and the prompt; `show_if` turns answers to the prompt into
 * an outcome or an installation. Only the slot has a lock, so the methods of the updater must all
 * be called from one thread.
 */
#include "update/updater.h"

#include <stdlib.h>

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/log.h"
#include "base/utf8.h"
#include "update/http.h"

namespace vt::update {
// Named rather than anonymous: the updater's jobs hold these types.
namespace channel {

constexpr std::string_view k_target = "vellumtrove_update::updater";
constexpr std::string_view k_generic_pretend = "GESSOVAR_LAUNCHER_PRETEND_VERSION";

/// One result from one worker; the worker's end going away without a result is seen too.
template <class T>
struct Slot {
  // Guards both fields below, which the worker writes and the polling side reads.
  std::mutex lock;
  std::optional<T> value;
  bool sender_gone = false;
};

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<Slot<T>> slot) : slot_(std::move(slot)) {}
  // Moving leaves the source's pointer null, so the destructor of a moved-from sender doesn't
  // report the worker as gone while the thread is being set up.
  Sender(Sender&& o) noexcept = default;
  Sender(const Sender&) = delete;
  // Runs when the thread's function object is destroyed, which tells the receiver that nothing
  // more will come, even if nothing was sent.
  ~Sender() {
    if (!slot_) return;
    const std::lock_guard g(slot_->lock);
    slot_->sender_gone = true;
  }
  void send(T value) {
    const std::lock_guard g(slot_->lock);
    if (!slot_->value) slot_->value = std::move(value);
  }

 private:
  std::shared_ptr<Slot<T>> slot_;
};

/// Without waiting: a result, the worker gone (an empty optional inside), or nothing yet.
template <class T>
std::optional<std::optional<T>> try_receive(Slot<T>& slot) {
  // The value is looked at first because a worker that has sent and ended leaves both set, and its
  // result must win. The slot still counts as filled after the move, so a caller takes a result
  // once and then lets go of the slot.
  const std::lock_guard g(slot.lock);
  if (slot.value) return std::optional<T>(std::move(*slot.value));
  if (slot.sender_gone) return std::optional<T>();
  return std::nullopt;
}

std::optional<std::string> env_text(const std::string& name) {
  const char* v = ::getenv(name.c_str());
  // A value that isn't valid UTF-8 is treated like an unset variable.
  if (v == nullptr || !base::utf8::is_valid(v)) return std::nullopt;
  return std::string(v);
}

std::expected<void, std::string> build_client(const std::string& user_agent) {
  auto client = http::Http::create(user_agent);
  if (!client) return std::unexpected(client.error());
  return {};
}

std::string installed_message(const App& app) {
  return fmt::format("The update is installed. Close {} to finish; it restarts by itself.", app.name);
}

}  // namespace channel

using namespace channel;

// Exists while a check runs; its presence keeps `begin` from starting a second one.
struct Updater::CheckJob {
  std::shared_ptr<Slot<CheckResult>> slot;
};

// Keeps the release as well, because the prompt may be dismissed before a failure has to be shown.
struct Updater::InstallJob {
  std::shared_ptr<Slot<std::expected<void, std::string>>> slot;
  Release release;
};

// "my-app" gives "MY_APP_PRETEND_VERSION".
std::string pretend_var(std::string_view stem) {
  std::string out;
  for (const char c : stem) out += c == '-' ? '_' : base::ascii_upper(c);
  return out + "_PRETEND_VERSION";
}

std::optional<Version> current_version(const App& app, std::string_view version_text) {
  // The generic variable is read only when the app's own is unset or not UTF-8. An own variable
  // that holds no readable version leads straight to `version_text`.
  auto read = env_text(pretend_var(app.stem));
  if (!read) read = env_text(std::string(k_generic_pretend));
  if (read)
    if (auto v = version::parse(*read)) return v;
  return version::parse(version_text);
}

Updater::Updater(const App& app, std::string_view version_text, UpdaterSeams seams)
    : app_(app), seams_(std::move(seams)) {
  const auto v = current_version(app, version_text);
  // Stores the normalized form, so "v1.2" is kept as "1.2.0"; a text that can't be read is kept as
  // it is.
  version_ = v ? v->text() : std::string(version_text);
  // Calling an empty `std::function` throws, so the empty seams get their defaults here and later
  // calls need no test. `lookup` may stay empty, which the check handles.
  if (!seams_.client_check) seams_.client_check = build_client;
  if (!seams_.installer)
    seams_.installer = [](const App& a, const self_update::Install& i, const Release& r, const std::string& v) {
      return install_release(a, i, r, v);
    };
  if (!seams_.installation) seams_.installation = [](const App& a) { return self_update::current(a); };
}

// Defined here because destroying the job pointers needs the complete job types. Workers still
// running are not waited for; their share of the slot keeps it alive.
Updater::~Updater() = default;

void Updater::check_at_start(const Repaint& repaint) {
  if (std::exchange(start_check_done_, true)) return;
  begin(repaint, false);
}

void Updater::check_now(const Repaint& repaint) {
  // Also uses up the start-up check, which would only repeat this one.
  start_check_done_ = true;
  begin(repaint, true);
}

void Updater::begin(const Repaint& repaint, bool user_asked) {
  // 1.–3.
  if (install_job_ || installed_) return;
  // When a check is already running, this turns it into one the person asked for: `finish_check`
  // reads the flag only at the end, so the outcome is shown without a second thread.
  if (user_asked) {
    user_asked_ = true;
    status_ = {CheckStatus::Kind::checking, {}};
  }
  if (check_job_) return;
  // 4. The worker owns copies of everything it reads.
  auto slot = std::make_shared<Slot<CheckResult>>();
  try {
    std::thread([sender = Sender<CheckResult>(slot), lookup = seams_.lookup, check = seams_.client_check,
                 agent = fmt::format("{}/Update", app_.name), repaint]() mutable {
      base::set_thread_name("update-check");
      // Stays "no newer release" when there is no lookup and the client can be built.
      CheckResult result = std::optional<Release>();
      // An exception that left the thread's function would end the whole program, so each one
      // becomes a failed result.
      try {
        if (lookup) {
          result = (*lookup)();
        } else if (auto built = check(agent); !built) {
          result = std::unexpected(built.error());
        }
      } catch (const std::exception& e) {
        result = std::unexpected(std::string(e.what()));
      } catch (...) {
        result = std::unexpected(std::string("the update check stopped unexpectedly"));
      }
      // Sent before the repaint is asked for, so that the frame it causes finds the result.
      sender.send(std::move(result));
      if (repaint) repaint(std::chrono::milliseconds(0));
    }).detach();
  } catch (const std::system_error& e) {
    // No job has been stored yet, so the failure is reported at once and a later check can start.
    finish_check(std::unexpected(fmt::format("couldn't start the update check ({})", e.code().message())));
    return;
  }
  // 5.
  check_job_ = std::make_unique<CheckJob>(CheckJob{std::move(slot)});
}

void Updater::finish_check(CheckResult result) {
  // Cleared with every result, so that one request doesn't make the next silent check report its
  // outcome.
  const bool asked = std::exchange(user_asked_, false);
  if (!result) {
    base::log(base::LogLevel::warn, k_target, fmt::format("{} update check failed: {}", app_.name, result.error()));
    status_ = asked ? CheckStatus{CheckStatus::Kind::failed, result.error()} : CheckStatus{};
    return;
  }
  if (*result) {
    status_ = {};
    // A prompt that is already open is left alone, along with its message and busy state.
    if (!prompt_ && !install_job_ && !installed_) prompt_ = StartupPrompt{std::move(**result), version_, {}, false};
    return;
  }
  status_ = asked ? CheckStatus{CheckStatus::Kind::up_to_date, {}} : CheckStatus{};
}

void Updater::tick(const Repaint& repaint) {
  // 1.
  if (check_job_) {
    if (auto got = try_receive(*check_job_->slot)) {
      check_job_.reset();
      finish_check(*got ? std::move(**got) : std::unexpected(std::string("the update check stopped unexpectedly")));
    } else if (repaint) {
      // Asks for another frame, so that polling goes on when nothing else redraws.
      repaint(k_poll_repaint);
    }
  }
  // 2.
  if (!install_job_) return;
  auto got = try_receive(*install_job_->slot);
  if (!got) {
    if (repaint) repaint(k_poll_repaint);
    return;
  }
  const std::expected<void, std::string> result =
      *got ? std::move(**got) : std::unexpected(std::string("the update stopped unexpectedly"));
  // Taken out before the job is destroyed; a failure may need it to open the prompt again.
  Release release = std::move(install_job_->release);
  install_job_.reset();
  // 3.
  if (result) {
    // `close_pending_` is used up by one close request, while `installed_` stays set and blocks
    // further checks and installations.
    close_pending_ = installed_ = true;
    if (prompt_) {
      prompt_->busy = false;
      prompt_->message = installed_message(app_);
    }
    return;
  }
  // 4.
  base::log(base::LogLevel::warn, k_target, fmt::format("{} self-update failed: {}", app_.name, result.error()));
  if (!prompt_) prompt_ = StartupPrompt{std::move(release), version_, {}, false};
  prompt_->busy = false;
  prompt_->message = result.error();
}

PromptOutcome Updater::show_if(const std::function<bool()>& may_close, const PromptView& view, const Repaint& repaint) {
  // 1.
  if (close_pending_ && may_close()) {
    // Until `may_close` agrees, the request stays pending and is tried again at the next call.
    close_pending_ = false;
    return {PromptOutcome::Kind::close_window, {}};
  }
  // 2.–3.
  if (!prompt_) return {};
  switch (view(*prompt_)) {
    case PromptAnswer::none: return {};
    case PromptAnswer::open_page: {
      // Moved to a local first, since resetting the prompt destroys the release that holds it.
      std::string url = prompt_->release.page_url;
      prompt_.reset();
      return {PromptOutcome::Kind::open_page, std::move(url)};
    }
    case PromptAnswer::dismissed: prompt_.reset(); return {};
    case PromptAnswer::install:
      if (prompt_->busy) return {};
      if (!may_close()) {
        prompt_->message = "Save or close your open work first; the update restarts the app.";
      } else if (installed_) {
        prompt_->message = installed_message(app_);
      } else {
        start_install(repaint);
      }
      return {};
  }
  return {};
}

std::expected<void, std::string> install_release(const App& app, const self_update::Install& installation,
                                                 const Release& release, const std::string& version,
                                                 const InstallSetup& setup) {
  auto client = http::Http::create(fmt::format("{}/Update", app.name), setup.hook);
  if (!client) return std::unexpected(fmt::format("could not initialize HTTP: {}", client.error()));
  const auto paths = Paths::for_app(app);
  if (!paths) return std::unexpected(fmt::format("could not find paths: {}", paths.error()));
  const http::Stop never;
  install::Job job{*client, *paths, never, {}, setup.public_key};
  return self_update::update(app, installation, release, this_platform(), job, {}, version);
}

// Needs an open prompt that isn't busy; `show_if` calls it only then, and only before an update
// has been installed.
void Updater::start_install(const Repaint& repaint) {
  // 1.
  auto installation = seams_.installation(app_);
  if (!installation) {
    prompt_->message = std::string(k_cannot_self_update);
    prompt_->busy = false;
    return;
  }
  // 2.–4.
  prompt_->busy = true;
  prompt_->message.reset();
  auto slot = std::make_shared<Slot<std::expected<void, std::string>>>();
  try {
    // The release is copied because the prompt may be dismissed meanwhile. The app is captured by
    // reference, so it has to outlive this detached thread, not just the updater.
    std::thread([sender = Sender<std::expected<void, std::string>>(slot), install = seams_.installer, &app = app_,
                 installation = std::move(*installation), release = prompt_->release, version = version_,
                 repaint]() mutable {
      base::set_thread_name("self-update");
      std::expected<void, std::string> result;
      try {
        result = install(app, installation, release, version);
      } catch (const std::exception& e) {
        result = std::unexpected(std::string(e.what()));
      } catch (...) {
        result = std::unexpected(std::string("the update stopped unexpectedly"));
      }
      sender.send(std::move(result));
      if (repaint) repaint(std::chrono::milliseconds(0));
    }).detach();
  } catch (const std::system_error& e) {
    // Undoes the busy state, or the prompt would refuse every further attempt.
    prompt_->busy = false;
    prompt_->message = fmt::format("couldn't start the update ({})", e.code().message());
    return;
  }
  // 5.
  install_job_ = std::make_unique<InstallJob>(InstallJob{std::move(slot), prompt_->release});
}

}  // namespace vt::update
