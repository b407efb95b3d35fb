#pragma once
// The recent files' states and previews for the start screen. The file system is only ever touched
// by one small worker thread (`RecentChecks`); the interface thread keeps the last answers
// (`RecentCache`) and asks again when a state is due, so a frame never waits on a disk.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app-ui/chrome/start_screen_model.h"
#include "engine/cmd/file/open.h"
#include "images/image.h"
#include "ui/textures.h"

namespace vt::app_ui::chrome {

/// What a metadata read gives: a regular file or not, and its modification time when known.
struct FileFacts {
  bool regular = false;
  std::optional<FileTime> modified;
};

/// The file system as the checks see it.
class RecentProbe {
 public:
  virtual ~RecentProbe() = default;
  /// None when the path's metadata cannot be read (missing, refused).
  [[nodiscard]] virtual std::optional<FileFacts> stat(const std::string& path) = 0;
  [[nodiscard]] virtual std::optional<images::RgbaImage> preview(const std::string& path,
                                                                 engine::cmd::file::open::PreviewBox box) = 0;
};
/// The disk through the engine's file access.
[[nodiscard]] std::shared_ptr<RecentProbe> disk_probe();

/// A state answer, and a preview answer for the modification time it was asked for.
struct StateAnswer {
  std::string path;
  RecentState state;
};
struct PreviewAnswer {
  std::string path;
  std::optional<FileTime> modified;
  std::optional<images::RgbaImage> image;
};

/// One worker running the probe on queued jobs; with `threaded` false the jobs wait for
/// `run_queued` on the caller's thread (tests).
class RecentChecks {
 public:
  explicit RecentChecks(std::shared_ptr<RecentProbe> probe, bool threaded = true);
  ~RecentChecks();
  RecentChecks(const RecentChecks&) = delete;
  RecentChecks& operator=(const RecentChecks&) = delete;

  /// Queues a metadata read stamped `now`; nothing while one for the path is queued or running.
  void ask_state(const std::string& path, double now);
  /// Queues a preview decode for `modified`; nothing while the same one is queued or running.
  void ask_preview(const std::string& path, std::optional<FileTime> modified, engine::cmd::file::open::PreviewBox box);
  /// The answers finished since the last call.
  [[nodiscard]] std::pair<std::vector<StateAnswer>, std::vector<PreviewAnswer>> take();
  /// Runs every queued job here; how many ran.
  std::size_t run_queued();
  /// No job queued or running.
  [[nodiscard]] bool idle() const;

 private:
  struct Job {
    bool preview = false;
    std::string path;
    double now = 0.0;
    std::optional<FileTime> modified;
    engine::cmd::file::open::PreviewBox box;
  };
  void loop();
  void run(const Job& job);
  [[nodiscard]] bool busy_with(const Job& job) const;

  std::shared_ptr<RecentProbe> probe_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<Job> running_;
  std::vector<StateAnswer> states_;
  std::vector<PreviewAnswer> previews_;
  bool stop_ = false;
  std::thread worker_;
};

/// The interface thread's side: the last state of each path and the texture of each preview.
class RecentCache {
 public:
  explicit RecentCache(std::shared_ptr<RecentChecks> checks) : checks_(std::move(checks)) {}
  ~RecentCache();
  RecentCache(const RecentCache&) = delete;
  RecentCache& operator=(const RecentCache&) = delete;

  /// Takes the finished answers; a preview for the time still wanted becomes its texture, named
  /// "recent_preview:{path}", in place of the old one.
  void absorb(ui::TextureStore* store);
  /// The path's last state; asks for a new one when there is none or it is not fresh at `now`.
  /// None until the first answer.
  [[nodiscard]] std::optional<RecentState> recent_file_stat(const std::string& path, double now);
  struct Texture {
    ui::TextureId id = 0;
    ui::Vec2 size;
  };
  /// The preview texture made for exactly `modified`; none while it is being made or when the file
  /// has no usable preview.
  [[nodiscard]] std::optional<Texture> recent_preview_texture(const std::string& path,
                                                              std::optional<FileTime> modified,
                                                              engine::cmd::file::open::PreviewBox box);
  /// Forgets every path but these, releasing their textures.
  void keep_only(const std::vector<std::string>& paths);
  [[nodiscard]] std::size_t texture_count() const;

 private:
  struct Preview {
    bool made = false;
    std::optional<FileTime> made_for;
    std::optional<Texture> texture;
    std::optional<std::optional<FileTime>> asked;
  };
  void release(Preview& p);

  std::shared_ptr<RecentChecks> checks_;
  ui::TextureStore* store_ = nullptr;
  std::map<std::string, RecentState> states_;
  std::map<std::string, Preview> previews_;
};

}  // namespace vt::app_ui::chrome
