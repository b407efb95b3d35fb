/*
 * Works out each font family's kind, and whether it was added recently, on a background thread.
 * The owner keeps one cell of results for one scope; asking for another scope stops and joins the
 * old worker, resets the cell and starts a new one. The worker fills the cell in batches and asks
 * for a repaint after each. The cell's mutex guards the results, while a separate flag carries the
 * stop request and the repaint callback.
 */
#include "app-ui/chrome/font_menu/kinds.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>

namespace vt::app_ui::panels::font_menu {

Kind family_kind(const KindSource& source, std::string_view family, Clock::time_point now) {
  const auto found = source.kind(family);
  if (!found) return {fonts::FaceKind{}, false};
  if (!found->second) return {found->first, false};
  const Clock::time_point added = *found->second;
  // A date ahead of the clock is not recent: the elapsed time would be negative.
  return {found->first, added <= now && now - added < k_recent};
}

namespace {
/// Reports the lifetime of the lock declared after it, when the link asks.
class Timed {
 public:
  // Declared before the lock, it is destroyed after it: the time includes waiting for the mutex,
  // and the callback runs with the mutex released.
  explicit Timed(const WorkerLink& link) : link_(link) {
    if (link_.held) start_ = std::chrono::steady_clock::now();
  }
  ~Timed() {
    if (link_.held) link_.held(std::chrono::steady_clock::now() - start_);
  }
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  const WorkerLink& link_;
  std::chrono::steady_clock::time_point start_;
};
}  // namespace

void read_kinds(KindsCell& cell, const KindSource& source, std::uint32_t scope, const WorkerLink& link,
                const std::function<Clock::time_point()>& now) {
  // 1.
  const std::vector<std::string> names = source.families();
  std::vector<std::pair<std::string, Kind>> batch;
  for (std::size_t start = 0; start < names.size(); start += k_batch) {
    // 2. No lock while faces are opened.
    batch.clear();
    const std::size_t end = std::min(names.size(), start + k_batch);
    for (std::size_t i = start; i < end; ++i) {
      // A stop takes effect between families and drops the batch being gathered; batches already
      // stored stay.
      if (link.stopped()) return;
      batch.emplace_back(names[i], family_kind(source, names[i], now()));
    }
    // 3.
    {
      const Timed timed(link);
      const std::lock_guard hold(cell.mutex);
      // The cell may have been reset for another scope meanwhile, and results for the old one must
      // not be mixed in.
      if (cell.kinds.scope != scope) return;
      for (auto& [name, kind] : batch) cell.kinds.map.insert_or_assign(std::move(name), kind);
    }
    link.repaint();
  }
  // 5.
  {
    const Timed timed(link);
    const std::lock_guard hold(cell.mutex);
    if (cell.kinds.scope != scope) return;
    cell.kinds.done = true;
  }
  link.repaint();
}

KindsOwner::KindsOwner(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

KindsOwner::~KindsOwner() { shutdown(); }

void KindsOwner::stop_worker() {
  if (flag_) {
    // The repaint callback runs under this same mutex, so once the lock is released no further
    // repaint can start. The lock has to end before the join, because the worker takes it to check
    // the stop flag.
    const std::lock_guard hold(flag_->mutex);
    flag_->stop = true;
    flag_->repaint = nullptr;
  }
  if (worker_.joinable()) worker_.join();
  flag_.reset();
}

void KindsOwner::shutdown() {
  // From here on ensure starts no worker and returns the cell as it is.
  shut_ = true;
  stop_worker();
}

std::shared_ptr<KindsCell> KindsOwner::ensure(std::uint32_t scope, const KindSource& source,
                                              std::function<void()> repaint) {
  // 1. 2.
  {
    const std::lock_guard hold(cell_->mutex);
    if (cell_->kinds.scope == scope || shut_) return cell_;
  }
  // 3. The old worker goes first, so at most one runs: it ends within its current family.
  stop_worker();
  {
    const std::lock_guard hold(cell_->mutex);
    cell_->kinds = Kinds{.scope = scope, .map = {}, .done = false};
  }
  auto flag = std::make_shared<Flag>();
  flag->repaint = std::move(repaint);
  WorkerLink link{[flag] {
                    const std::lock_guard hold(flag->mutex);
                    return flag->stop;
                  },
                  [flag] {
                    const std::lock_guard hold(flag->mutex);
                    if (!flag->stop && flag->repaint) flag->repaint();
                  }};
  flag_ = flag;
  ++started_;
  try {
    // Everything is captured by value, so the thread keeps its own hold on the cell and the flag.
    worker_ = std::thread([cell = cell_, source, scope, link, now = now_] {
      pthread_setname_np(pthread_self(), "font-kinds");
      read_kinds(*cell, source, scope, link, now);
    });
  } catch (const std::system_error&) {
    // When no thread can be started, the kinds are read right here, and the call returns only once
    // they are done.
    read_kinds(*cell_, source, scope, link, now_);
  }
  return cell_;
}

}  // namespace vt::app_ui::panels::font_menu
