#pragma once
// The font menu's classification of every family of a font scope (class, PANOSE digits, format,
// whether recently added), worked out on the thread "font-kinds" in batches of 64 and published in
// one cell that the interface thread reads under its mutex. Faces are opened outside the lock.
//
// The cell names the scope it belongs to; a worker writes a batch only while the cell's scope is
// still its own, so nothing classified for one document set is ever read for another. The owner
// (one per toolkit context, that is per window) runs at most one worker: a new scope stops the old worker, which
// ends within the family it is classifying, and the owner's destruction stops and joins the same
// way. A worker's repaint request goes through the owner's handle, a no-op once it is shut down.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "fonts/kind.h"

namespace vt::fonts {
class ScopedFonts;
}

namespace vt::app_ui::panels::font_menu {

/// A family's classification and whether it counts as recently added.
using Kind = std::pair<fonts::FaceKind, bool>;

struct Kinds {
  /// The scope the map belongs to; none before the first classification.
  std::optional<std::uint32_t> scope;
  std::map<std::string, Kind, std::less<>> map;
  /// Every family of the scope is in the map.
  bool done = false;
};

/// `Kinds` behind its mutex: shared by the interface thread and the worker.
struct KindsCell {
  std::mutex mutex;
  Kinds kinds;
};

using Clock = std::chrono::system_clock;

/// What the worker reads of a font scope: its family names and a family's classification with the
/// time its file was added. ScopedFonts gives both; tests give a fake.
struct KindSource {
  std::function<std::vector<std::string>()> families;
  std::function<std::optional<std::pair<fonts::FaceKind, std::optional<Clock::time_point>>>(std::string_view)> kind;
};
/// The source over a copy of the view (which may go to another thread).
[[nodiscard]] KindSource source_of(const fonts::ScopedFonts& fonts);

/// Families a batch holds, and how recent a family's file may be to count as recently added.
inline constexpr std::size_t k_batch = 64;
inline constexpr std::chrono::seconds k_recent{2'592'000};

/// The family's classification: the default class Other, not recent, when the source has none; a
/// classification without a date, or dated in the future, is not recent.
[[nodiscard]] Kind family_kind(const KindSource& source, std::string_view family, Clock::time_point now);

/// What a worker checks and calls: the stop flag (between families and batches) and the repaint.
struct WorkerLink {
  std::function<bool()> stopped;
  std::function<void()> repaint;
  /// When set, told how long each hold of the cell's mutex lasted (the interface thread waits at most
  /// that long for the cell).
  std::function<void(std::chrono::nanoseconds)> held = {};
};
/// The worker's body: classifies the source's families for `scope` into the cell, batch by batch,
/// writing a batch only while the cell's scope is still `scope`, and sets done at the end.
void read_kinds(KindsCell& cell, const KindSource& source, std::uint32_t scope, const WorkerLink& link,
                const std::function<Clock::time_point()>& now);

class KindsOwner {
 public:
  /// `now` is the clock "recently added" is measured by.
  explicit KindsOwner(std::function<Clock::time_point()> now = [] { return Clock::now(); });
  ~KindsOwner();
  KindsOwner(const KindsOwner&) = delete;
  KindsOwner& operator=(const KindsOwner&) = delete;

  /// The cell, with a classification of `scope` running or finished: a cell of another scope is
  /// reset and a new worker started (the old one stopped and joined first). When no thread can be
  /// started, the classification runs here. After `shutdown`, nothing is started.
  [[nodiscard]] std::shared_ptr<KindsCell> ensure(std::uint32_t scope, const KindSource& source,
                                                  std::function<void()> repaint);
  [[nodiscard]] std::shared_ptr<KindsCell> cell() const { return cell_; }
  /// Stops the worker and waits for it: at most the family it is classifying.
  void shutdown();
  [[nodiscard]] Clock::time_point now() const { return now_(); }
  /// Workers started so far.
  [[nodiscard]] std::uint64_t started() const noexcept { return started_; }

 private:
  struct Flag {
    std::mutex mutex;
    bool stop = false;
    std::function<void()> repaint;
  };
  void stop_worker();

  std::function<Clock::time_point()> now_;
  std::shared_ptr<KindsCell> cell_ = std::make_shared<KindsCell>();
  std::shared_ptr<Flag> flag_;
  std::thread worker_;
  std::uint64_t started_ = 0;
  bool shut_ = false;
};

}  // namespace vt::app_ui::panels::font_menu
