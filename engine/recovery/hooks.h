#pragma once
// Where the shell and the interface call crash recovery: at start-up (the run folder made and the
// copies of ended runs reopened), on the interface's timer, at exit, and the two engine seams (the
// save after a contained fault and the discard when a document is saved, reverted or closed).
//
// The timer and exit saves serialise and write on a worker thread: the interface thread only checks
// the folder and takes the shared, immutable document values, so typing never waits for a save. One
// such save runs at a time in the process; every other recovery operation first waits for it and
// settles it, so no copy it writes can outlive the save or close of its document.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "engine/recovery/runs.h"
#include "engine/seams.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::recovery {

/// What start-up did.
struct StartUp {
  /// The run folder, now the session's recovery folder; none when recovery is unavailable.
  std::optional<Path> folder;
  /// Documents reopened from ended runs.
  std::size_t recovered = 0;
  /// The status line's text when documents were reopened.
  std::optional<std::string> status;
};

/// Makes this run's folder in `root` and stores it in the session (a failure is logged as
/// "recovery is unavailable because this run cannot be isolated: {}" and the session goes without
/// recovery), then runs "file.recovery.open" with an empty object (a failure is logged).
[[nodiscard]] StartUp start_up(Session& session, const std::optional<Path>& root);

/// "Recovered {} unsaved document{} from the last session."
[[nodiscard]] std::string recovered_status(std::size_t count);

/// The interface's timer: call once per frame.
class Timer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Timer(Clock::time_point start) : last_(start) {}
  /// Settles a finished background save; once more than the recovery interval has passed since the
  /// last save fired and a document is dirty, starts the next one. The status line's text
  /// ("Couldn't write recovery data: {}") when a save failed.
  [[nodiscard]] std::optional<std::string> tick(Session& session, Clock::time_point now);

 private:
  Clock::time_point last_;
};

/// Starts a background save of the unsaved documents into the folder (after settling one still
/// running); its checks fail here, its writing later.
[[nodiscard]] Outcome start_background(Session& session, const Path& folder);
/// Waits for a background save and settles it; its error, if it failed.
std::optional<EngineError> finish_background(Session& session);
/// Whether a background save's worker is still writing.
[[nodiscard]] bool background_running();

/// At exit: the unsaved documents saved (on the worker, waited for). The text to print when they
/// could not be: "Couldn't preserve documents on exit: {}", or "Recovery is unavailable; unsaved
/// documents could not be preserved on exit" without a recovery folder.
[[nodiscard]] std::optional<std::string> at_exit(Session& session);

/// Sets the `save_recovery` and `discard_recovery` seams.
void fill_recovery_seams(Seams& seams);

}  // namespace vt::engine::recovery
