/*
 * Carries one dialog's answer between threads through a slot that both ends share under its mutex.
 * Sending fills the slot, closes it, then wakes the poller; ending without a send closes it empty,
 * which the poller reads as a failure. The other functions name kinds, tidy filter extensions and
 * turn exceptions into text.
 */
#include "dialogs/reply.h"

#include <algorithm>

#include "base/ascii.h"

namespace vt::dialogs {

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::open: return "open";
    case Kind::open_many: return "openMany";
    case Kind::folder: return "folder";
    case Kind::save: return "save";
  }
  return "open";
}

std::vector<std::string> save_patterns(const Filter& filter) {
  std::vector<std::string> out;
  for (const std::string& e : filter.extensions) {
    // With no character but dots the search gives npos, clamped to the size so substr returns
    // empty instead of throwing: "..PDF" becomes "pdf", "..." is dropped.
    std::string p = base::ascii_lowered(std::string_view(e).substr(std::min(e.find_first_not_of('.'), e.size())));
    if (!p.empty() && std::ranges::find(out, p) == out.end()) out.push_back(std::move(p));
  }
  return out;
}

void Reply::send(Answer answer) {
  if (!live_ || !slot_) return;
  {
    const std::lock_guard lock(slot_->mutex);
    if (!slot_->closed && !slot_->receiver_gone) slot_->answer = std::move(answer);
    slot_->closed = true;
  }
  // Outside the locked block, because end() takes the same non-recursive mutex.
  end();
}

void Reply::end() {
  if (!std::exchange(live_, false)) return;
  if (slot_) {
    const std::lock_guard lock(slot_->mutex);
    slot_->closed = true;
  }
  slot_.reset();
  // The mutex is released by now, so a wake that polls at once cannot deadlock.
  if (wake_ && *wake_) (*wake_)();
  wake_.reset();
}

Receiver::~Receiver() {
  if (!slot_) return;
  const std::lock_guard lock(slot_->mutex);
  slot_->receiver_gone = true;
  slot_->answer.reset();
}

std::optional<Answer> Receiver::try_receive() {
  if (!slot_) return std::nullopt;
  const std::lock_guard lock(slot_->mutex);
  if (slot_->answer) {
    std::optional<Answer> out = std::exchange(slot_->answer, std::nullopt);
    // Marks the answer as handed over; otherwise the next poll would find the slot closed and
    // empty and report Failed.
    slot_->receiver_gone = true;
    return out;
  }
  if (slot_->closed && !slot_->receiver_gone) {
    slot_->receiver_gone = true;
    return Answer{answer::Failed{std::string(k_no_answer)}};
  }
  return std::nullopt;
}

std::pair<Reply, Receiver> channel(Wake wake) {
  auto slot = std::make_shared<detail::Slot>();
  return {Reply(slot, std::move(wake)), Receiver(slot)};
}

std::optional<std::string> panic_text(const std::exception_ptr& fault) {
  if (!fault) return std::nullopt;
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (const char* text) {
    if (text != nullptr) return std::string(text);
  } catch (const std::string& text) {
    return text;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace vt::dialogs
