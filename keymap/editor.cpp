/*
 * Keeps an undo and a redo stack of whole override snapshots. The editing methods pass a lambda to
 * `edit`, which copies the overrides, runs the change and lets `settle` decide whether that copy
 * becomes a step. Undo and redo exchange the keymap's current overrides for a stored snapshot, so
 * a session's calls belong to one keymap.
 */
#include "keymap/editor.h"

namespace vt::keymap {

std::size_t estimated_size(const Overrides& overrides) noexcept {
  std::size_t size = 0;
  for (const auto& [key, texts] : overrides.entries()) {
    // A 12-byte key with two 5-byte texts counts 12 + 88 + 2 * (5 + 40) = 190.
    size += key.size() + 88;
    for (const std::string& t : texts) size += t.size() + 40;
  }
  return size;
}

std::vector<Holder> holders(const Keymap& km, const CommandRef& command, const Binding& binding) {
  return km.clashing(command, std::span(&binding, 1));
}

EditSession EditSession::begin(const Keymap& km) {
  EditSession s;
  s.initial_ = km.overrides();
  return s;
}

void EditSession::settle(const Keymap& km, const Overrides& before) {
  // Contents decide, not the edit's result: a refused edit that changed nothing keeps the redo
  // stack too.
  if (km.overrides() == before) return;
  push_undo(before);
  redo_.clear();
}

std::expected<Assigned, AssignError> EditSession::assign(Keymap& km, const CommandRef& command, const Binding& binding,
                                                         OnClash on_clash) {
  return edit(km, [&](Keymap& k) { return k.assign(command, binding, on_clash); });
}

bool EditSession::remove(Keymap& km, const CommandRef& command, const Binding& binding) {
  return edit(km, [&](Keymap& k) { return k.remove(command, binding); });
}

std::expected<Assigned, AssignError> EditSession::replace(Keymap& km, const CommandRef& command, const Binding& old,
                                                          const Binding& with, OnClash on_clash) {
  return edit(km, [&](Keymap& k) {
    // Replacing in a copy keeps the position: A, B, C with B replaced by X gives A, X, C. Without
    // a match the list is still set, unchanged.
    std::vector<Binding> list = k.bindings(command);
    for (Binding& b : list)
      if (b == old) b = with;
    return k.set_bindings(command, list, on_clash);
  });
}

bool EditSession::clear(Keymap& km, const CommandRef& command) {
  return edit(km, [&](Keymap& k) { return k.clear(command); });
}

bool EditSession::reset(Keymap& km, const CommandRef& command) {
  return edit(km, [&](Keymap& k) { return k.reset(command); });
}

void EditSession::reset_all(Keymap& km) {
  edit(km, [](Keymap& k) { k.reset_all(); });
}

void EditSession::push_undo(Overrides overrides) {
  // Measured before the move below, and kept in the step so that dropping it subtracts exactly
  // what was added.
  const std::size_t size = estimated_size(overrides);
  undo_.push_back({std::move(overrides), size});
  undo_size_ += size;
  while (undo_.size() > 1 && (undo_size_ > k_max_undo_bytes || undo_.size() > k_max_undo_steps)) {
    undo_size_ -= undo_.front().size;
    undo_.pop_front();
  }
}

bool EditSession::undo(Keymap& km) {
  if (undo_.empty()) return false;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  undo_size_ -= step.size;
  redo_.push_back(km.overrides());
  km.set_overrides(std::move(step.overrides));
  return true;
}

bool EditSession::redo(Keymap& km) {
  if (redo_.empty()) return false;
  Overrides taken = std::move(redo_.back());
  redo_.pop_back();
  // `settle` would clear the redo entries still left; `push_undo` leaves them.
  push_undo(km.overrides());
  km.set_overrides(std::move(taken));
  return true;
}

}  // namespace vt::keymap
