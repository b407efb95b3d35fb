/*
 * Runs recovery saves on a worker thread and ties them to start-up, the frame timer and exit.
 * start_background plans on the calling thread and hands the plan to a worker; finish_background
 * takes the job out of the shared slot, joins the worker and settles the result in the session
 * that started it. Timer::tick and at_exit are built on these two. A mutex guards the slot, while
 * the job's done flag tells without joining whether the result is ready.
 */
#include "engine/recovery/hooks.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "base/json.h"
#include "base/log.h"
#include "engine/guard.h"
#include "engine/recovery/copies.h"
#include "engine/session.h"

namespace vt::engine::recovery {
namespace {

constexpr std::string_view k_log_target = "recovery";

// One save in flight. The worker fills `written` and then sets `done`; `written` is read elsewhere
// only after the join.
struct Job {
  const Session* owner = nullptr;
  Plan plan;
  Written written;
  std::atomic<bool> done{false};
  std::thread worker;
};

struct Background {
  std::mutex mutex;
  std::unique_ptr<Job> job;
};

Background& background() {
  // Never destroyed: a worker still writing at exit is left to finish with the process.
  static Background* b = new Background;
  return *b;
}

bool any_dirty(const Session& session) {
  return std::any_of(session.documents().begin(), session.documents().end(),
                     [](const auto& state) { return state->is_dirty(); });
}

}  // namespace

std::string recovered_status(std::size_t count) {
  return fmt::format("Recovered {} unsaved document{} from the last session.", count, count == 1 ? "" : "s");
}

StartUp start_up(Session& session, const std::optional<Path>& root) {
  StartUp out;
  if (!root) return out;
  auto folder = run_dir(*root);
  if (!folder) {
    base::log(base::LogLevel::warn, k_log_target,
              fmt::format("recovery is unavailable because this run cannot be isolated: {}", folder.error().text()));
    return out;
  }
  session.recovery_dir = *folder;
  out.folder = *folder;
  // The session's folder is set before this command runs, and stays set if the command fails, so
  // later saves still have a target.
  auto opened = session.execute("file.recovery.open", base::json::Value::object());
  if (!opened) {
    base::log(base::LogLevel::warn, k_log_target, fmt::format("recovering documents failed: {}", opened.error().text()));
    return out;
  }
  out.recovered = opened->at("opened").size();
  if (out.recovered > 0) out.status = recovered_status(out.recovered);
  return out;
}

Outcome start_background(Session& session, const Path& folder) {
  // Empties the slot first: replacing a Job whose thread is still joinable would terminate the
  // program. An error of the earlier save is returned here and no new save starts.
  if (auto failed = finish_background(session)) return std::unexpected(std::move(*failed));
  auto plan = plan_save(session, folder, true);
  if (!plan) return std::unexpected(std::move(plan.error()));
  auto job = std::make_unique<Job>();
  job->owner = &session;
  job->plan = std::move(*plan);
  // The Job's address does not change when the unique_ptr moves into the slot, so the worker may
  // keep this pointer.
  Job* raw = job.get();
  job->worker = std::thread([raw] {
    const bool normal = guard::contain_worker([raw] { raw->written = write_plan(raw->plan); },
                                              [raw](std::string_view message) {
                                                raw->written.error = EngineError::message(std::string(message));
                                              });
    // Covers a worker that was cut short without a message, so a stopped save is not taken for a
    // finished one.
    if (!normal && !raw->written.error) raw->written.error = EngineError::message("the recovery save stopped");
    // Set last, with release order: a thread that sees true through the acquire load also sees
    // `written` complete.
    raw->done.store(true, std::memory_order_release);
  });
  Background& b = background();
  const std::scoped_lock hold(b.mutex);
  b.job = std::move(job);
  return {};
}

std::optional<EngineError> finish_background(Session& session) {
  std::unique_ptr<Job> job;
  {
    Background& b = background();
    const std::scoped_lock hold(b.mutex);
    // Taking the job out under the mutex gives it to one caller; the join then runs unlocked, so
    // background_running is not held up by a slow write.
    job = std::move(b.job);
  }
  if (!job) return std::nullopt;
  job->worker.join();
  // Another session's save leaves this session's documents alone.
  if (job->owner != &session) return std::nullopt;
  settle(session, job->plan, job->written);
  return job->written.error;
}

bool background_running() {
  Background& b = background();
  const std::scoped_lock hold(b.mutex);
  return b.job && !b.job->done.load(std::memory_order_acquire);
}

std::optional<std::string> Timer::tick(Session& session, Clock::time_point now) {
  std::optional<std::string> status;
  {
    Background& b = background();
    std::unique_lock hold(b.mutex);
    const bool finished = b.job && b.job->done.load(std::memory_order_acquire);
    // finish_background locks the same non-recursive mutex, so it must be free before that call.
    hold.unlock();
    if (finished)
      if (auto failed = finish_background(session)) status = fmt::format("Couldn't write recovery data: {}", failed->text());
  }
  if (!session.recovery_dir || background_running()) return status;
  if (now - last_ <= session.prefs.recovery_interval()) return status;
  // Moves on even when nothing is dirty, so the next look at the documents waits a full interval.
  last_ = now;
  if (!any_dirty(session)) return status;
  if (auto started = start_background(session, *session.recovery_dir); !started)
    status = fmt::format("Couldn't write recovery data: {}", started.error().text());
  return status;
}

std::optional<std::string> at_exit(Session& session) {
  (void)finish_background(session);
  if (session.document_count() == 0) return std::nullopt;
  if (!session.recovery_dir) {
    if (any_dirty(session)) return std::string("Recovery is unavailable; unsaved documents could not be preserved on exit");
    return std::nullopt;
  }
  std::optional<EngineError> failure;
  if (auto started = start_background(session, *session.recovery_dir); !started) {
    failure = std::move(started.error());
  } else {
    // Waits here, since the process could otherwise end with the worker still writing.
    failure = finish_background(session);
  }
  if (!failure) return std::nullopt;
  std::string text = fmt::format("Couldn't preserve documents on exit: {}", failure->text());
  base::log(base::LogLevel::error, k_log_target, text);
  return text;
}

void fill_recovery_seams(Seams& seams) {
  seams.save_recovery = [](Session& session, const std::filesystem::path& folder) -> std::expected<void, EngineError> {
    auto saved = save(session, folder);
    if (!saved) return std::unexpected(std::move(saved.error()));
    return {};
  };
  seams.discard_recovery = [](Session& session, std::size_t index, const std::optional<std::filesystem::path>& folder) {
    discard_document(session, index, folder);
  };
}

}  // namespace vt::engine::recovery
