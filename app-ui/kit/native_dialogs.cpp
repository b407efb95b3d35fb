/*
 * Requests wait in a queue under rising tickets and go to the host one at a time; the host reports
 * its answers by ticket, which leads back to the caller's tag. `show_pending` hands over the front
 * request, and `take_answers` polls the host and frees the slot for the next one, so both have to
 * be called again and again. The two hosts here can have an answer ready when `present` returns,
 * yet it reaches the caller only through `poll`.
 */
#include "app-ui/kit/native_dialogs.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/log.h"

namespace vt::app_ui::native {
namespace {

constexpr std::string_view k_log = "vellumtrove_ui::app::file_dialogs";

std::string describe(const Request& request) {
  if (const auto* f = std::get_if<FileDialog>(&request))
    return f->file_name ? fmt::format("{} dialog for \"{}\"", ::vt::dialogs::kind_name(f->kind), *f->file_name)
                        : fmt::format("{} dialog", ::vt::dialogs::kind_name(f->kind));
  return fmt::format("message \"{}\"", std::get<Message>(request).title);
}

}  // namespace

// [SECTION] Hosts

void CancellingHost::present(std::uint64_t ticket, const Request& request) {
  base::log(base::LogLevel::info, k_log, fmt::format("no one to ask here: {} cancelled", describe(request)));
  done_.emplace_back(ticket, answer::Cancelled{});
}

// The exchange leaves the list empty, so an answer is reported once.
std::vector<std::pair<std::uint64_t, Answer>> CancellingHost::poll() { return std::exchange(done_, {}); }

void ScriptedHost::present(std::uint64_t ticket, const Request& request) {
  record_->shown.push_back(request);
  // Has to be set before `answer` runs, which files the answer under this ticket and does nothing
  // without one.
  record_->on_screen = ticket;
  if (!record_->answers.empty()) {
    Answer next = std::move(record_->answers.front());
    record_->answers.pop_front();
    answer(*record_, std::move(next));
  }
}

std::vector<std::pair<std::uint64_t, Answer>> ScriptedHost::poll() { return std::exchange(record_->done, {}); }

void ScriptedHost::answer(Record& record, Answer answer) {
  if (!record.on_screen) return;
  record.done.emplace_back(*record.on_screen, std::move(answer));
  record.on_screen.reset();
}

// [SECTION] The queue

Dialogs::Dialogs() : Dialogs(std::make_unique<CancellingHost>()) {}

Dialogs::Dialogs(std::unique_ptr<DialogHost> host) : host_(std::move(host)) {}

// The tag stays in `tags_` after the request has left the queue, so that the answer can still find
// it.
void Dialogs::push(Request request, Asked tag) {
  const std::uint64_t ticket = next_ticket_++;
  queue_.emplace_back(ticket, std::move(request));
  tags_.emplace_back(ticket, std::move(tag));
  if (wake) wake();
}

void Dialogs::ask(FileDialog request, Asked tag) { push(std::move(request), std::move(tag)); }

void Dialogs::ask_message(Message request, Asked tag) { push(std::move(request), std::move(tag)); }

void Dialogs::raise() {
  if (showing_) host_->raise();
}

void Dialogs::show_pending() {
  if (showing_ || queue_.empty()) return;
  auto [ticket, request] = std::move(queue_.front());
  queue_.pop_front();
  // Set before the host is called: a `show_pending` reached from inside `present` finds the slot
  // taken and returns.
  showing_ = ticket;
  host_->present(ticket, request);
  // A host may answer at once; the frame that takes the answer should follow without waiting.
  if (wake) wake();
}

std::vector<std::pair<Asked, Answer>> Dialogs::take_answers() {
  std::vector<std::pair<Asked, Answer>> out;
  for (auto& [ticket, answer] : host_->poll()) {
    const auto it = std::find_if(tags_.begin(), tags_.end(), [&](const auto& t) { return t.first == ticket; });
    // Comes before the tag is checked, so an answer without a tag still frees the slot.
    if (showing_ == ticket) showing_.reset();
    if (it == tags_.end()) continue;
    out.emplace_back(std::move(it->second), std::move(answer));
    tags_.erase(it);
  }
  if (!out.empty() && wake) wake();
  return out;
}

}  // namespace vt::app_ui::native
