#pragma once
// The native file and message dialogs as the main-window object asks them: requests queued with a
// tag of the caller's, shown one at a time in the order asked, and answered frames later.
//
// `Dialogs` keeps the queue and the tags; a `DialogHost` shows one request at a time and reports
// its answer. Two hosts are here: the scripted one of the tests (answers from a queue, every
// question recorded) and the headless program's, which cancels every question at once and logs
// it. The desktop's native panels come with the desktop integration.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app-ui/kit/file_questions.h"

namespace vt::app_ui::native {

using ::vt::dialogs::DialogHost;

/// Cancels every request as it is shown and logs it: the headless program has no one to ask.
class CancellingHost final : public DialogHost {
 public:
  void present(std::uint64_t ticket, const Request& request) override;
  std::vector<std::pair<std::uint64_t, Answer>> poll() override;
  void raise() override {}

 private:
  std::vector<std::pair<std::uint64_t, Answer>> done_;
};

/// Answers each request from a queue, in order, as soon as it is shown; with the queue empty the
/// request stays on screen until `answer` is called. Every request shown is recorded.
class ScriptedHost final : public DialogHost {
 public:
  struct Record {
    std::vector<Request> shown;
    std::deque<Answer> answers;
    std::uint64_t raises = 0;
    /// The ticket on screen, none between requests.
    std::optional<std::uint64_t> on_screen;
    std::vector<std::pair<std::uint64_t, Answer>> done;
    /// Plays a host whose save dialog asks before replacing.
    bool asks_before_replacing = false;
  };
  explicit ScriptedHost(std::shared_ptr<Record> record) : record_(std::move(record)) {}
  void present(std::uint64_t ticket, const Request& request) override;
  std::vector<std::pair<std::uint64_t, Answer>> poll() override;
  void raise() override { ++record_->raises; }
  [[nodiscard]] bool asks_before_replacing() const override { return record_->asks_before_replacing; }
  /// Answers the request on screen, if one is.
  static void answer(Record& record, Answer answer);

 private:
  std::shared_ptr<Record> record_;
};

/// The queue of native dialogs, tagged with `Asked`.
class Dialogs {
 public:
  /// The headless host until the program gives another.
  Dialogs();
  explicit Dialogs(std::unique_ptr<DialogHost> host);
  /// Asked for a frame whenever a dialog is queued or answered.
  std::function<void()> wake;

  void ask(FileDialog request, Asked tag);
  void ask_message(Message request, Asked tag);
  void raise();
  /// Shows the next queued request when none is on screen; once per frame.
  void show_pending();
  /// The finished answers with their tags, in the order they finished.
  [[nodiscard]] std::vector<std::pair<Asked, Answer>> take_answers();
  [[nodiscard]] std::size_t queued() const noexcept { return queue_.size(); }
  [[nodiscard]] bool on_screen() const noexcept { return showing_.has_value(); }
  /// Whether the host's save dialog asks itself before replacing a file that exists.
  [[nodiscard]] bool host_asks_before_replacing() const { return host_->asks_before_replacing(); }

 private:
  void push(Request request, Asked tag);

  std::unique_ptr<DialogHost> host_;
  std::deque<std::pair<std::uint64_t, Request>> queue_;
  std::vector<std::pair<std::uint64_t, Asked>> tags_;
  std::optional<std::uint64_t> showing_;
  std::uint64_t next_ticket_ = 1;
};

}  // namespace vt::app_ui::native
