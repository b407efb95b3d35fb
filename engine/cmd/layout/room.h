#pragma once
// Margins that leave a page no margin box would make the layout adjustment scale by zero or less;
// edits refuse them on every page that had room before.

#include <set>

#include "doc/document.h"
#include "engine/cmd/layout/margins.h"

namespace vt::engine::cmd::layout {

class RoomBefore {
 public:
  explicit RoomBefore(const doc::Document& d) {
    for (const doc::SpreadRef ref : d.spread_refs())
      for (const doc::Page& p : d.spread(ref)->pages)
        if (margins::has_room(p)) had_.insert(p.id.value);
  }
  /// Some page that had room has none now.
  [[nodiscard]] bool lost(const doc::Document& d) const {
    for (const doc::SpreadRef ref : d.spread_refs())
      for (const doc::Page& p : d.spread(ref)->pages)
        if (!margins::has_room(p) && had_.contains(p.id.value)) return true;
    return false;
  }

 private:
  std::set<std::uint64_t> had_;
};

}  // namespace vt::engine::cmd::layout
