#pragma once
// Undo and redo for the editing of a keymap's shortcuts. Every edit that changes the keymap's
// overrides records the overrides from before it as one step; an edit that changes nothing records
// none. The history is bounded by steps and by an estimate of its memory (the same on every
// machine), the oldest going first; the newest step always stays. The session does not own the
// keymap: every operation takes the keymap it works on.

#include <cstddef>
#include <deque>
#include <expected>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "keymap/keymap.h"

namespace vt::keymap {

inline constexpr std::size_t k_max_undo_steps = 500;
inline constexpr std::size_t k_max_undo_bytes = std::size_t{64} << 20;

/// The estimated memory of overrides: per entry its key's bytes and 88, per text its bytes and 40.
[[nodiscard]] std::size_t estimated_size(const Overrides& overrides) noexcept;

/// The other commands whose bindings clash with this binding of this command.
[[nodiscard]] std::vector<Holder> holders(const Keymap& km, const CommandRef& command, const Binding& binding);

class EditSession {
 public:
  struct Step {
    Overrides overrides;
    std::size_t size = 0;
  };

  /// A session whose initial overrides are the keymap's.
  [[nodiscard]] static EditSession begin(const Keymap& km);

  std::expected<Assigned, AssignError> assign(Keymap& km, const CommandRef& command, const Binding& binding, OnClash on_clash);
  bool remove(Keymap& km, const CommandRef& command, const Binding& binding);
  /// Sets the command's bindings to its current ones with every binding equal to `old` replaced.
  std::expected<Assigned, AssignError> replace(Keymap& km, const CommandRef& command, const Binding& old,
                                               const Binding& with, OnClash on_clash);
  bool clear(Keymap& km, const CommandRef& command);
  bool reset(Keymap& km, const CommandRef& command);
  void reset_all(Keymap& km);
  /// Runs `f(km)` as one edit and returns its result.
  template <class F>
  auto edit(Keymap& km, F&& f) -> std::invoke_result_t<F, Keymap&> {
    const Overrides before = km.overrides();
    if constexpr (std::is_void_v<std::invoke_result_t<F, Keymap&>>) {
      std::forward<F>(f)(km);
      settle(km, before);
    } else {
      auto result = std::forward<F>(f)(km);
      settle(km, before);
      return result;
    }
  }

  /// Installs the newest step; false when there is none.
  bool undo(Keymap& km);
  /// Installs the most recently undone overrides; false when there are none.
  bool redo(Keymap& km);
  /// Records one step, then drops the oldest while more than one is held and either more than 500
  /// are held or their estimate is over 64 MiB.
  void push_undo(Overrides overrides);

  [[nodiscard]] const Overrides& initial() const noexcept { return initial_; }
  [[nodiscard]] const std::deque<Step>& undo_steps() const noexcept { return undo_; }
  [[nodiscard]] const std::vector<Overrides>& redo_steps() const noexcept { return redo_; }
  [[nodiscard]] std::size_t undo_size() const noexcept { return undo_size_; }

 private:
  /// After an edit: a step when the overrides changed, and the redo stack emptied.
  void settle(const Keymap& km, const Overrides& before);

  Overrides initial_;
  std::deque<Step> undo_;
  std::vector<Overrides> redo_;
  std::size_t undo_size_ = 0;
};

}  // namespace vt::keymap
