/*
 * Checks recent files and decodes their previews away from the interface thread. Asks become
 * queued jobs, a worker passes them to the probe, and the answers collect under one mutex until
 * `take` hands them over. `RecentCache` merges them in `absorb`, so a lookup made before that
 * still gets the older state or nothing. Textures are created and destroyed on the cache's side,
 * because the worker deals in plain pixels.
 */
#include "app-ui/chrome/recent_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/widgets/textures.h"
#include "base/log.h"
#include "engine/io.h"

namespace vt::app_ui::chrome {
namespace {

using engine::cmd::file::open::PreviewBox;

class DiskProbe final : public RecentProbe {
 public:
  std::optional<FileFacts> stat(const std::string& path) override {
    const auto meta = engine::io::metadata(path);
    if (!meta) return std::nullopt;
    FileFacts facts;
    // A directory has readable metadata too, but it is not regular, so `run` reports it as not
    // existing.
    facts.regular = S_ISREG(meta->st_mode);
    facts.modified = FileTime{meta->st_mtim.tv_sec, meta->st_mtim.tv_nsec};
    return facts;
  }
  std::optional<images::RgbaImage> preview(const std::string& path, PreviewBox box) override {
    return engine::cmd::file::open::recent_preview(path, box);
  }
};

}  // namespace

std::shared_ptr<RecentProbe> disk_probe() { return std::make_shared<DiskProbe>(); }

RecentChecks::RecentChecks(std::shared_ptr<RecentProbe> probe, bool threaded) : probe_(std::move(probe)) {
  if (threaded) worker_ = std::thread([this] { loop(); });
}

// A job already running is waited for, so this can take as long as one probe call; jobs still
// queued are dropped.
RecentChecks::~RecentChecks() {
  {
    // Set under the lock, so the worker cannot test the condition, miss the change and then sleep
    // through the notify.
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// The caller must hold `mutex_`. State jobs match on the path alone, so asks at 100 and 150 for
// one path make one job; previews must also agree on the modification time, while the box is not
// compared.
bool RecentChecks::busy_with(const Job& job) const {
  const auto same = [&](const Job& j) {
    return j.preview == job.preview && j.path == job.path && (!job.preview || j.modified == job.modified);
  };
  return std::any_of(queue_.begin(), queue_.end(), same) || std::any_of(running_.begin(), running_.end(), same);
}

void RecentChecks::ask_state(const std::string& path, double now) {
  {
    const std::lock_guard lock(mutex_);
    Job job{.preview = false, .path = path, .now = now, .modified = std::nullopt, .box = {}};
    if (busy_with(job)) return;
    queue_.push_back(std::move(job));
  }
  // Notified after the lock is released, so the woken worker does not run straight into a held
  // mutex.
  wake_.notify_one();
}

void RecentChecks::ask_preview(const std::string& path, std::optional<FileTime> modified, PreviewBox box) {
  {
    const std::lock_guard lock(mutex_);
    Job job{.preview = true, .path = path, .now = 0.0, .modified = modified, .box = box};
    if (busy_with(job)) return;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

std::pair<std::vector<StateAnswer>, std::vector<PreviewAnswer>> RecentChecks::take() {
  const std::lock_guard lock(mutex_);
  return {std::exchange(states_, {}), std::exchange(previews_, {})};
}

bool RecentChecks::idle() const {
  const std::lock_guard lock(mutex_);
  return queue_.empty() && running_.empty();
}

// The probe runs without the lock and only the finished answer is stored under it, so asking or
// taking answers does not wait for the disk.
void RecentChecks::run(const Job& job) {
  if (job.preview) {
    PreviewAnswer answer{job.path, job.modified, probe_->preview(job.path, job.box)};
    const std::lock_guard lock(mutex_);
    previews_.push_back(std::move(answer));
    return;
  }
  RecentState state;
  // The time of asking, not of reading, so time spent in the queue counts towards the state's age.
  state.read_at = job.now;
  if (const std::optional<FileFacts> facts = probe_->stat(job.path)) {
    state.exists = facts->regular;
    if (facts->regular) state.modified = facts->modified;
  }
  const std::lock_guard lock(mutex_);
  states_.push_back({job.path, state});
}

// The lock is dropped around each job, so a job queued meanwhile is run and counted as well.
std::size_t RecentChecks::run_queued() {
  std::size_t n = 0;
  for (;;) {
    Job job;
    {
      const std::lock_guard lock(mutex_);
      if (queue_.empty()) return n;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    run(job);
    ++n;
  }
}

void RecentChecks::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      // Tested before the queue is used, since on shutdown the wait can end with nothing queued.
      if (stop_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      // Entered under the same lock as the pop, so `idle` and `busy_with` never find the job in
      // neither place.
      running_.push_back(job);
    }
    // An exception leaving the thread function would end the whole program.
    try {
      run(job);
    } catch (const std::exception& e) {
      base::log(base::LogLevel::error, "vellumtrove::chrome", fmt::format("recent file check: {}", e.what()));
    } catch (...) {
      base::log(base::LogLevel::error, "vellumtrove::chrome", "recent file check failed");
    }
    const std::lock_guard lock(mutex_);
    // Cleared after `run` has stored its answer, so once `idle` is true that answer is ready for
    // `take`. With a single worker, the only entry is this job.
    running_.clear();
  }
}

// The store may be gone by now; it frees what it holds itself.
RecentCache::~RecentCache() = default;

void RecentCache::release(Preview& p) {
  if (p.texture && store_) store_->destroy(p.texture->id);
  p.texture.reset();
}

void RecentCache::absorb(ui::TextureStore* store) {
  // A null store keeps the earlier one, which `release` still needs for textures made in it.
  if (store) store_ = store;
  auto [states, previews] = checks_->take();
  // One worker answers in the order asked: the last answer is the newest read.
  for (StateAnswer& a : states) states_[a.path] = a.state;
  for (PreviewAnswer& a : previews) {
    const auto it = previews_.find(a.path);
    // Dropped when the card went or another time is wanted now.
    if (it == previews_.end() || it->second.asked != std::optional(a.modified)) continue;
    Preview& p = it->second;
    release(p);
    // Set before the image is looked at, so a file without a usable preview is remembered and not
    // decoded again for the same time.
    p.made = true;
    p.made_for = a.modified;
    p.asked.reset();
    if (!a.image || !store_) continue;
    const images::RgbaImage& img = *a.image;
    // The byte count must match the size, or there is no preview.
    const std::uint64_t want = std::uint64_t{img.width} * img.height;
    // A 200 by 100 image needs 20,000 pixels and so 80,000 bytes. The limit is tested before
    // multiplying by 4, so the product cannot wrap.
    if (img.width == 0 || img.height == 0 || want > (UINT64_MAX / 4) || img.pixels.size() != want * 4) continue;
    ui::Image image{img.width, img.height, std::move(a.image->pixels)};
    auto made = widgets::load_texture(*store_, fmt::format("recent_preview:{}", a.path), std::move(image),
                                      ui::Alpha::straight);
    if (!made) {
      base::log(base::LogLevel::warn, "vellumtrove::chrome", made.error());
      continue;
    }
    p.texture = Texture{*made, {float(img.width), float(img.height)}};
  }
}

std::optional<RecentState> RecentCache::recent_file_stat(const std::string& path, double now) {
  const auto it = states_.find(path);
  if (it != states_.end() && state_fresh(it->second.read_at, now)) return it->second;
  checks_->ask_state(path, now);
  // An outdated state is still returned while its replacement is on the way, so a card does not
  // flicker back to unknown.
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

std::optional<RecentCache::Texture> RecentCache::recent_preview_texture(const std::string& path,
                                                                        std::optional<FileTime> modified,
                                                                        PreviewBox box) {
  // Creates the entry on first use; `absorb` drops answers for paths that have none.
  Preview& p = previews_[path];
  if (p.made && p.made_for == modified) return p.texture;
  if (p.asked != std::optional(modified)) {
    p.asked = modified;
    checks_->ask_preview(path, modified, box);
  }
  return std::nullopt;
}

// Linear in `paths` for each entry, which suits a short list. Textures are released before their
// entry is erased, because the entry holds the only id kept here.
void RecentCache::keep_only(const std::vector<std::string>& paths) {
  const auto kept = [&](const std::string& path) { return std::find(paths.begin(), paths.end(), path) != paths.end(); };
  for (auto it = previews_.begin(); it != previews_.end();) {
    if (kept(it->first)) {
      ++it;
      continue;
    }
    release(it->second);
    it = previews_.erase(it);
  }
  std::erase_if(states_, [&](const auto& entry) { return !kept(entry.first); });
}

std::size_t RecentCache::texture_count() const {
  return static_cast<std::size_t>(std::count_if(previews_.begin(), previews_.end(),
                                                [](const auto& e) { return e.second.texture.has_value(); }));
}

}  // namespace vt::app_ui::chrome
