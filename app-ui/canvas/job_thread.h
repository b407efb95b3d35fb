#pragma once
// A canvas worker thread with its two channels: jobs in, results out, both first-in-first-out,
// sharing one lock. The owner sends jobs and takes results; the thread's body waits for jobs and
// delivers results, and a repaint is asked for after each one so the next frame takes it. The body
// runs contained: a fault is logged, the jobs waiting are dropped, the thread ends and the owner's
// sends fail from then on. Dropping the owner closes the job channel and waits for the thread (a
// job in progress finishes; its result is discarded).

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "ui/toolkit.h"

namespace vt::app_ui::canvas {

/// What a worker's thread is called and what its log says when it stops or cannot start.
struct ThreadNames {
  std::string_view thread;
  std::string_view log_target;
  /// Said with the fault's message when the body stops on one.
  std::string_view stopped;
  /// Said with the system's reason when the thread cannot start.
  std::string_view not_started;
};

/// Runs `body` on a new named thread, contained; `on_fault` runs there after a fault. False (and
/// logged) when the thread cannot be started. The names' texts must outlive the thread.
[[nodiscard]] bool start_contained(std::thread& thread, const ThreadNames& names, std::function<void()> body,
                                   std::function<void()> on_fault);

template <class Job, class Done>
class JobThread {
 public:
  /// What the body sees of the channels.
  class Channel {
   public:
    /// Blocks until jobs wait: all of them, oldest first; none once the job channel is closed.
    [[nodiscard]] std::optional<std::vector<Job>> next() {
      std::unique_lock lock(lock_);
      wake_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
      if (closed_) return std::nullopt;
      std::vector<Job> out(std::make_move_iterator(jobs_.begin()), std::make_move_iterator(jobs_.end()));
      jobs_.clear();
      return out;
    }
    /// Queues a result and asks for a repaint; false (the result dropped) once closed.
    [[nodiscard]] bool deliver(Done done) {
      {
        std::lock_guard lock(lock_);
        if (closed_) return false;
        done_.push_back(std::move(done));
      }
      repainter_.request_repaint();
      return true;
    }

   private:
    friend class JobThread;
    explicit Channel(ui::Repainter repainter) : repainter_(std::move(repainter)) {}
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Done> done_;
    bool closed_ = false;
    std::atomic<bool> ended_{false};
    ui::Repainter repainter_;
  };
  using Body = std::function<void(Channel&)>;

  explicit JobThread(ui::Repainter repainter) : channel_(new Channel(std::move(repainter))) {}
  /// Starts the thread running `body`, once; false when it cannot be started (nothing will be done).
  [[nodiscard]] bool start(const ThreadNames& names, Body body) {
    std::shared_ptr<Channel> channel = channel_;
    return start_contained(
        thread_, names, [channel, body = std::move(body)] { body(*channel); },
        [channel] {
          {
            std::lock_guard lock(channel->lock_);
            channel->jobs_.clear();
            channel->ended_ = true;
          }
          channel->repainter_.request_repaint();
        });
  }

  ~JobThread() {
    {
      std::lock_guard lock(channel_->lock_);
      channel_->closed_ = true;
      channel_->jobs_.clear();
    }
    channel_->wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  /// False once the body has ended: the job is not taken.
  [[nodiscard]] bool send(Job job) {
    {
      std::lock_guard lock(channel_->lock_);
      if (channel_->closed_ || channel_->ended_) return false;
      channel_->jobs_.push_back(std::move(job));
    }
    channel_->wake_.notify_one();
    return true;
  }
  /// Every result waiting, oldest first.
  [[nodiscard]] std::vector<Done> take() {
    std::vector<Done> out;
    std::lock_guard lock(channel_->lock_);
    out.swap(channel_->done_);
    return out;
  }
  /// The body ended on a fault: nothing sent will be done.
  [[nodiscard]] bool ended() const noexcept { return channel_->ended_.load(); }

 private:
  std::shared_ptr<Channel> channel_;
  std::thread thread_;
};

}  // namespace vt::app_ui::canvas
