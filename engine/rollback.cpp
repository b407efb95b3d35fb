// The journal a fault's rollback reads: each running command saves a state just before its first
// change there, and the list's order just before its first change, so a command that changes one
// document copies one state and a command that reads copies none.
//
// While a command runs no state it began with is destroyed: a closed or replaced one is parked
// here, and a rollback swaps saved values into the very objects, so the journal's pointers stay
// valid. Only the outermost command's end lets go of what was kept.

#include <algorithm>
#include <cassert>
#include <type_traits>

#include "engine/session.h"

namespace vt::engine {

static_assert(std::is_nothrow_swappable_v<DocState>, "a rollback swaps states while memory may be short");

DocState* Session::touch(DocState* state) {
  if (!rollback_ || !state) return state;
  const Rollback& frame = *rollback_;
  for (std::size_t k = frame.saved; k < saved_.size(); ++k)
    if (saved_[k].live == state) return state;
  // A state the command added has nothing to go back to.
  if (lists_.size() > frame.lists && std::ranges::find(lists_[frame.lists].order, state) == lists_[frame.lists].order.end())
    return state;
  auto copy = std::make_unique<DocState>(*state);
  saved_.push_back(SavedState{state, std::move(copy)});
  return state;
}

void Session::touch_list() {
  if (!rollback_ || lists_.size() > rollback_->lists) return;
  SavedList list;
  list.order.reserve(documents_.size());
  for (const auto& d : documents_) list.order.push_back(d.get());
  list.rebuilt.reserve(documents_.size());
  lists_.push_back(std::move(list));
}

void Session::park(std::unique_ptr<DocState>& slot) {
  if (!rollback_) {
    slot.reset();
    return;
  }
  if (parked_.size() == parked_.capacity()) parked_.reserve(std::max<std::size_t>(8, 2 * parked_.capacity()));
  parked_.push_back(std::move(slot));
}

void Session::begin_rollback(Rollback& frame) noexcept {
  frame.saved = saved_.size();
  frame.lists = lists_.size();
  frame.parked = parked_.size();
  frame.active = active_;
  frame.outer = rollback_;
  rollback_ = &frame;
}

void Session::end_rollback(Rollback& frame) noexcept {
  // What a nested command saved stays: its changes are the outer command's too. A rollback reads
  // only each state's first copy, so a copy of a state the outer command saved already goes, or a
  // long script would keep every step's document alive until it ends.
  rollback_ = frame.outer;
  if (rollback_) {
    const auto saved_before = [&](const SavedState& s) {
      for (std::size_t k = rollback_->saved; k < frame.saved; ++k)
        if (saved_[k].live == s.live) return true;
      return false;
    };
    const auto from = saved_.begin() + static_cast<std::ptrdiff_t>(frame.saved);
    saved_.erase(std::remove_if(from, saved_.end(), saved_before), saved_.end());
    return;
  }
  saved_.clear();
  lists_.clear();
  parked_.clear();
}

void Session::roll_back(Rollback& frame) noexcept {
  const std::vector<DocState*>* order = lists_.size() > frame.lists ? &lists_[frame.lists].order : nullptr;
  const auto began_with = [&](const DocState* state) {
    return order == nullptr || std::ranges::find(*order, state) != order->end();
  };
  // Values first, while every state saved is still alive: a state's first copy is its value when
  // the command began; later ones are those of nested commands.
  for (std::size_t k = frame.saved; k < saved_.size(); ++k) {
    SavedState& saved = saved_[k];
    bool first = true;
    for (std::size_t j = frame.saved; j < k && first; ++j) first = saved_[j].live != saved.live;
    if (!first || !began_with(saved.live)) continue;
    using std::swap;
    swap(*saved.live, *saved.copy);
  }
  if (order != nullptr) {
    SavedList& list = lists_[frame.lists];
    const auto take_out = [&](DocState* state) {
      for (auto& d : documents_)
        if (d.get() == state) return std::move(d);
      for (std::size_t k = frame.parked; k < parked_.size(); ++k)
        if (parked_[k].get() == state) return std::move(parked_[k]);
      assert(false && "a state the command began with was destroyed while it ran");
      return std::unique_ptr<DocState>();
    };
    // Within the room reserved when the list was saved.
    for (DocState* state : list.order) list.rebuilt.push_back(take_out(state));
    documents_.swap(list.rebuilt);
  }
  active_ = frame.active;
  rollback_ = frame.outer;
  // The changed values, the states the command added and the old list go with the journal's tail.
  saved_.erase(saved_.begin() + static_cast<std::ptrdiff_t>(frame.saved), saved_.end());
  lists_.erase(lists_.begin() + static_cast<std::ptrdiff_t>(frame.lists), lists_.end());
  parked_.erase(parked_.begin() + static_cast<std::ptrdiff_t>(frame.parked), parked_.end());
}

}  // namespace vt::engine
