#pragma once
// Overlaps between bindings of one trigger, in three strengths: a clash (two bindings that can be in
// force at the same rank, so one press could mean either command), a conflict (any two bindings
// whose scopes can be active together, including one merely hiding the other by rank), and twins
// (two commands that both have the trigger among their defaults, which never clash). The keymap's
// members that find them are declared in keymap.h and defined in conflicts.cpp.

#include <cstddef>

#include "keymap/binding.h"
#include "keymap/command.h"

namespace vt::keymap {

/// At most this many conflicts are listed for the whole keymap.
inline constexpr std::size_t k_max_conflicts = 4096;

/// A command that holds a trigger, with the binding by which it holds it (no scope when it is the
/// command's own).
struct Holder {
  CommandRef command;
  Binding binding;
  friend bool operator==(const Holder&, const Holder&) = default;
};

struct Conflict {
  Holder first;
  Holder second;
  /// Folded.
  Trigger trigger{};
  /// The scopes are layered (or separate but both active in the background): one binding only
  /// hides the other.
  bool shadowed = false;
  /// Each binding is one of its command's cleaned defaults.
  bool both_default = false;
  friend bool operator==(const Conflict&, const Conflict&) = default;
};

}  // namespace vt::keymap
