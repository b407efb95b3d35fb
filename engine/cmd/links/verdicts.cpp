/*
 * Keeps the verdicts on linked files and refreshes them on one background thread. request_verify
 * puts a snapshot in a single slot and wakes the worker, which runs verify_pending over it and
 * calls back if the generation moved. Lookups and stores share one mutex with that slot, and the
 * worker lets go of it for the length of a pass, since store and forget take it themselves.
 */
#include "engine/cmd/links/verdicts.h"

#include <utility>

#include "base/log.h"
#include "engine/guard.h"
#include "engine/session.h"

namespace vt::engine::cmd::links {
namespace {

void work(Caches* caches) {
  std::unique_lock held(caches->lock);
  for (;;) {
    // The same condition variable also wakes wait_idle, so the predicate has to be tested again
    // after each wake-up.
    caches->wake.wait(held, [&] { return caches->stopping || caches->pending.has_value(); });
    if (caches->stopping) return;
    Snapshot snapshot = std::move(*caches->pending);
    // Emptied under the lock, so a request made during the pass refills the slot and the next turn
    // of the loop takes it without sleeping.
    caches->pending.reset();
    // Copied while locked, because request_verify may replace the callback during the pass.
    const std::function<void()> tell = caches->changed;
    // Set in the same hold that emptied the slot; otherwise wait_idle could find nothing pending
    // and nothing running just before a pass.
    caches->running = true;
    held.unlock();
    bool changed = false;
    guard::contain_worker([&] { changed = verify_pending(*caches, snapshot); },
                          [](std::string_view message) {
                            base::log(base::LogLevel::error, "links", std::string("link check stopped: ") + std::string(message));
                          });
    // Told before the pass counts as done, so whoever waits for it sees the frame asked for.
    if (changed && tell) tell();
    held.lock();
    caches->running = false;
    caches->wake.notify_all();
  }
}

}  // namespace

Caches::~Caches() {
  {
    // Setting the flag under the lock keeps the worker from missing it between testing its
    // predicate and falling asleep.
    const std::lock_guard guard(lock);
    stopping = true;
  }
  wake.notify_all();
  if (worker.joinable()) worker.join();
}

Caches& caches_of(Session& session) { return *shared_caches(session); }

std::shared_ptr<Caches> shared_caches(Session& session) {
  if (!session.link_caches) session.link_caches = std::make_shared<Caches>();
  return session.link_caches;
}

std::optional<std::string_view> cached(Caches& caches, std::string_view key, const doc::Fingerprint& file,
                                       const doc::Bytes& bytes) {
  const std::lock_guard guard(caches.lock);
  const auto it = caches.verdicts.find(key);
  if (it == caches.verdicts.end()) return std::nullopt;
  const Verdict& v = it->second;
  if (!testing::ignore_fingerprints.load(std::memory_order_relaxed) && !(v.file == file)) return std::nullopt;
  // An expired buffer locks to null, so a new buffer at a reused address cannot match an old
  // verdict.
  if (v.bytes.lock().get() != &bytes) return std::nullopt;
  return v.status;
}

void store(Caches& caches, std::string_view key, const doc::Fingerprint& file, const base::Shared<doc::Bytes>& bytes,
           std::string_view status) {
  if (!settled(file)) return;
  const std::lock_guard guard(caches.lock);
  auto [it, added] = caches.verdicts.try_emplace(std::string(key));
  // A new fingerprint with the same status replaces the entry without raising the generation.
  if (added || it->second.status != status) caches.generation.fetch_add(1, std::memory_order_relaxed);
  it->second = Verdict{file, bytes.weak(), status};
}

std::expected<std::filesystem::path, std::string_view> resolved_in(Caches& caches, std::string_view link,
                                                                   const DocPath& document) {
  std::string key = document ? document->string() : std::string();
  // Without the separator, "a" with "bc" and "ab" with "c" would share a key.
  key.push_back('\0');
  key += link;
  {
    const std::lock_guard guard(caches.lock);
    if (const auto it = caches.resolutions.find(key); it != caches.resolutions.end()) return it->second;
  }
  // Resolved without the lock; if two threads do the same link, emplace keeps the first result.
  auto made = resolved(link, document);
  const std::lock_guard guard(caches.lock);
  if (caches.resolutions.size() >= k_max_resolutions) caches.resolutions.clear();
  caches.resolutions.emplace(std::move(key), made);
  return made;
}

void forget(Caches& caches, std::string_view key) {
  const std::lock_guard guard(caches.lock);
  if (const auto it = caches.verdicts.find(key); it != caches.verdicts.end()) {
    caches.verdicts.erase(it);
    caches.generation.fetch_add(1, std::memory_order_relaxed);
  }
}

bool verify_pending(Caches& caches, const Snapshot& snapshot) {
  // The counter is shared, so a change stored by another thread during the pass counts too.
  const std::uint64_t before = caches.generation.load(std::memory_order_relaxed);
  const doc::Document& d = *snapshot.doc;
  const std::set<doc::AssetId> used = d.used_assets();
  for (const auto& [id, asset] : *d.assets)
    if (used.contains(id)) (void)status(*asset, snapshot.path, &caches, Reading::exact);
  for (const auto& [id, story] : *d.stories)
    if (story->file_link) (void)text_status(*story->file_link, snapshot.path, &caches, Reading::exact);
  return caches.generation.load(std::memory_order_relaxed) != before;
}

bool request_verify(Caches& caches, Snapshot snapshot, std::function<void()> changed) {
  std::unique_lock held(caches.lock);
  caches.pending = std::move(snapshot);
  caches.changed = std::move(changed);
  if (!caches.worker.joinable()) {
    try {
      caches.worker = std::thread(work, &caches);
    } catch (const std::system_error& e) {
      caches.pending.reset();
      base::log(base::LogLevel::warn, "links", std::string("link check not started: ") + e.what());
      return false;
    }
  }
  held.unlock();
  caches.wake.notify_all();
  return true;
}

void wait_idle(Caches& caches) {
  std::unique_lock held(caches.lock);
  // Without a worker nothing would ever signal, so that case returns at once.
  caches.wake.wait(held, [&] { return caches.stopping || !caches.worker.joinable() || (!caches.pending && !caches.running); });
}

}  // namespace vt::engine::cmd::links
