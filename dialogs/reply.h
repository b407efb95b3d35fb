#pragma once
// The way back for one request: a one-shot channel from the thread the dialog finishes on to the
// interface thread, which polls it without waiting.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "dialogs/request.h"

namespace vt::dialogs {

namespace detail {
struct Slot {
  std::mutex mutex;
  std::optional<Answer> answer;
  bool closed = false;
  bool receiver_gone = false;
};
}  // namespace detail

using Wake = std::shared_ptr<const std::function<void()>>;

/// The sending end, used once. Ending it, sent or not, closes the channel and then calls `wake`,
/// so `wake` runs exactly once per request, after its answer, if any, is in the channel.
class Reply {
 public:
  Reply(std::shared_ptr<detail::Slot> slot, Wake wake) : slot_(std::move(slot)), wake_(std::move(wake)) {}
  Reply(Reply&& other) noexcept
      : slot_(std::move(other.slot_)), wake_(std::move(other.wake_)), live_(std::exchange(other.live_, false)) {}
  Reply& operator=(Reply&&) = delete;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() { end(); }

  /// Sends `answer` (dropped when the receiver is gone) and closes the channel; later sends do
  /// nothing.
  void send(Answer answer);
  /// Closes the channel, without an answer when none was sent, and calls `wake`; later calls do
  /// nothing.
  void end();

 private:
  std::shared_ptr<detail::Slot> slot_;
  Wake wake_;
  bool live_ = true;
};

/// The receiving end, polled by the interface thread.
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::Slot> slot) : slot_(std::move(slot)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  ~Receiver();
  /// The answer once it has arrived; `Failed` with `k_no_answer` once the channel closed without
  /// one; none while it is open. Each answer is given once.
  [[nodiscard]] std::optional<Answer> try_receive();

 private:
  std::shared_ptr<detail::Slot> slot_;
};

/// A new channel whose reply wakes through `wake`.
[[nodiscard]] std::pair<Reply, Receiver> channel(Wake wake);

/// The text of a fault: a `std::exception`'s `what()`, a thrown C string or string; none for any
/// other payload.
[[nodiscard]] std::optional<std::string> panic_text(const std::exception_ptr& fault);

}  // namespace vt::dialogs
