#pragma once
// A control request on its way from a connection thread of the control server to the interface
// thread, and the queue it travels in. The server creates every request; the interface answers each
// once through `reply` (the complete answer object; the server adds "id"). Dropping a request
// unanswered breaks the promise, which the waiting connection sees at once as "timeout".
//
// The queue has many senders (the server's threads) and one receiver (the application object).
// When the receiver is gone, sending fails and the connections close; when every sender is gone,
// the receiver simply never yields again. A connection that closes queues `ConnectionEnded` with
// its number, so that the interface can finish what that connection left open.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/json.h"

namespace vt::app_ui::control {

struct ControlRequest {
  std::string method;
  base::json::Value params = base::json::Value::object();
  std::promise<base::json::Value> reply;
  /// The number of the connection that sent it, from 1.
  std::uint64_t connection = 0;
};

/// The connection with this number has closed.
struct ConnectionEnded {
  std::uint64_t connection = 0;
};

using ControlMessage = std::variant<ControlRequest, ConnectionEnded>;

namespace detail {
struct Channel {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<ControlMessage> messages;
  bool receiver_gone = false;
};
}  // namespace detail

class ControlSender {
 public:
  explicit ControlSender(std::shared_ptr<detail::Channel> channel) : channel_(std::move(channel)) {}
  /// False when the receiver is gone (the message is dropped, breaking a request's promise).
  bool send(ControlMessage message) const {
    {
      std::lock_guard lock(channel_->mutex);
      if (channel_->receiver_gone) return false;
      channel_->messages.push_back(std::move(message));
    }
    channel_->ready.notify_one();
    return true;
  }

 private:
  std::shared_ptr<detail::Channel> channel_;
};

class ControlReceiver {
 public:
  explicit ControlReceiver(std::shared_ptr<detail::Channel> channel) : channel_(std::move(channel)) {}
  ControlReceiver(ControlReceiver&&) = default;
  ControlReceiver& operator=(ControlReceiver&&) = default;
  ControlReceiver(const ControlReceiver&) = delete;
  ControlReceiver& operator=(const ControlReceiver&) = delete;
  ~ControlReceiver() {
    if (!channel_) return;
    std::deque<ControlMessage> dropped;
    {
      std::lock_guard lock(channel_->mutex);
      channel_->receiver_gone = true;
      dropped.swap(channel_->messages);
    }
  }

  /// The oldest message, if one is waiting.
  std::optional<ControlMessage> try_receive() { return receive_for(std::chrono::milliseconds(0)); }

  /// The oldest message, waiting at most `timeout` for one.
  template <class Rep, class Period>
  std::optional<ControlMessage> receive_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(channel_->mutex);
    if (!channel_->ready.wait_for(lock, timeout, [&] { return !channel_->messages.empty(); })) return std::nullopt;
    ControlMessage m = std::move(channel_->messages.front());
    channel_->messages.pop_front();
    return m;
  }

 private:
  std::shared_ptr<detail::Channel> channel_;
};

/// A new queue's two ends.
inline std::pair<ControlSender, ControlReceiver> make_queue() {
  auto channel = std::make_shared<detail::Channel>();
  return {ControlSender(channel), ControlReceiver(channel)};
}

}  // namespace vt::app_ui::control
