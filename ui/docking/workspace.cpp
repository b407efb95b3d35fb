// The workspace: closed-panel memories, the lock, and showing a panel along its anchor chain.
#include "ui/docking/workspace.h"

#include <algorithm>
#include <unordered_set>

#include "ui/docking/restore.h"

namespace vt::ui::docking {
namespace {

using Panels = std::unordered_set<std::string_view>;

Panels layout_panels(const Layout& l) {
  const auto v = l.panels();
  return {v.begin(), v.end()};
}

// Null means no memory is held. The pointer reaches into `closed`, so it must not be used after
// entries are added or erased.
const Location* memory_of(const std::vector<Memory>& closed, std::string_view panel) {
  const auto at = std::find_if(closed.begin(), closed.end(), [&](const Memory& m) { return m.first == panel; });
  return at == closed.end() ? nullptr : &at->second;
}

void forget(std::vector<Memory>& closed, std::string_view panel) {
  std::erase_if(closed, [&](const Memory& m) { return m.first == panel; });
}

constexpr Zone opposite(Zone z) noexcept {
  switch (z) {
    case Zone::left: return Zone::right;
    case Zone::right: return Zone::left;
    case Zone::top: return Zone::bottom;
    case Zone::bottom: return Zone::top;
    default: return z;
  }
}

Permissions all_granted(std::string_view) { return {}; }

}  // namespace

// Older versions pass, as only a greater number is refused. The limit is inclusive: 4096 memories
// pass and 4097 do not.
std::expected<void, DockError> Workspace::validate() const {
  if (version > k_workspace_version) return std::unexpected(DockError::newer_version);
  if (auto r = layout.validate(); !r) return r;
  if (closed.size() > k_max_memories) return std::unexpected(DockError::limit_exceeded);
  const Panels in_layout = layout_panels(layout);
  Panels seen;
  for (const Memory& m : closed)
    if (in_layout.contains(m.first) || !seen.insert(m.first).second)
      return std::unexpected(DockError::duplicate_panel);
  return {};
}

std::vector<Memory> close_locations(const Layout& layout, std::span<const PanelId> panels) {
  std::vector<Memory> out;
  if (panels.size() == 1) {
    if (auto l = layout.location(panels[0])) out.emplace_back(panels[0], std::move(*l));
    return out;
  }
  // Works from the back on a copy. For panels A, B it records B in the full layout, takes B out,
  // then records A without it, and the reversal puts A first again. The single-panel case above
  // needs no copy because nothing is taken out.
  Layout copy = layout;
  for (std::size_t i = panels.size(); i-- > 0;) {
    if (auto l = copy.location(panels[i])) out.emplace_back(panels[i], std::move(*l));
    (void)detail::take(copy, panels[i]);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::expected<std::vector<PanelId>, DockError> Workspace::apply_all(std::span<const Action> actions,
                                                                    const PermissionFn& permissions) {
  if (auto r = validate(); !r) return std::unexpected(r.error());
  Workspace c = *this;
  std::vector<PanelId> result;
  // Reads the lock from the working copy on each call, so the caller's function stays unaware of
  // it.
  const PermissionFn masked = [&](std::string_view p) {
    const Permissions given = permissions(p);
    return c.locked ? given.locked() : given;
  };
  for (const Action& a : actions) {
    // Both the closing list and the places must be read before the action runs, since afterwards
    // the closed panels have no place left to record.
    auto closing = c.layout.closed_by(a);
    if (!closing) return std::unexpected(closing.error());
    auto memories = close_locations(c.layout, *closing);
    const bool native = std::holds_alternative<Action::SetNative>(a.kind);
    if (auto r = c.layout.apply_with_permissions(a, native ? permissions : masked); !r)
      return std::unexpected(r.error());
    // Dropping the old entry before appending keeps one memory per panel and leaves the list
    // oldest first.
    for (Memory& m : memories) {
      forget(c.closed, m.first);
      c.closed.push_back(std::move(m));
    }
    result.insert(result.end(), closing->begin(), closing->end());
  }
  // Looks only at the final layout: a panel closed by one action and reopened by a later one keeps
  // no memory and is not reported.
  const Panels back = layout_panels(c.layout);
  std::erase_if(c.closed, [&](const Memory& m) { return back.contains(m.first); });
  Panels kept;
  std::erase_if(result, [&](const PanelId& p) { return back.contains(p) || !kept.insert(p).second; });
  // No old memory is evicted to make room, so closings that bring the list above 4096 fail here
  // and the whole batch is dropped.
  if (auto r = c.validate(); !r) return std::unexpected(r.error());
  *this = std::move(c);
  return result;
}

std::expected<std::vector<PanelId>, DockError> Workspace::apply(Action action, const PermissionFn& permissions) {
  return apply_all(std::span<const Action>(&action, 1), permissions);
}

namespace detail {

// Turns a remembered relation round: `previous` was placed relative to this entry's panel, and the
// result places this entry's panel relative to `previous_panel`. Group and stack stay its own. For
// example, if A was split off to the left of B, B is now remembered as a split to the right of A,
// with A's size.
std::optional<Location> anchored_on(const PanelId& previous_panel, const Location& previous, const Location& own) {
  Location out;
  out.anchor = previous_panel;
  out.group = own.group;
  out.stack = own.stack;
  const auto tab_before_previous = [&] { return Placement::Tab{previous_panel}; };
  const bool placed = std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Placement::Tab>) {
          // If the previous panel was the tab just before this one, this one comes after it and so
          // keeps its own `before`, if it has one. Otherwise it goes in front of the previous
          // panel.
          if (p.before == previous.anchor) {
            const auto* own_tab = std::get_if<Placement::Tab>(&own.placement.kind);
            out.placement = Placement::Tab{own_tab ? own_tab->before : std::nullopt};
          } else {
            out.placement = tab_before_previous();
          }
        } else if constexpr (std::is_same_v<P, Placement::Split> || std::is_same_v<P, Placement::SplitSized>) {
          if (p.zone == Zone::center) {
            if constexpr (std::is_same_v<P, Placement::SplitSized>) return false;
            out.placement = tab_before_previous();
          } else {
            out.placement = Placement::Split{opposite(p.zone)};
            out.size = previous.size;
          }
        } else if constexpr (std::is_same_v<P, Placement::Group>) {
          out.placement = Placement::Group{!p.below, std::nullopt};
        } else if constexpr (std::is_same_v<P, Placement::Column>) {
          out.placement = Placement::Column{!p.after};
        } else {
          return false;  // Edge
        }
        return true;
      },
      previous.placement.kind);
  if (!placed) return std::nullopt;
  return out;
}

}  // namespace detail

std::expected<void, DockError> Workspace::set_visible(std::string_view panel, bool visible,
                                                      const std::optional<PanelId>& fallback,
                                                      const PermissionFn& permissions) {
  if (auto r = validate(); !r) return r;
  const bool present = layout.contains(panel);
  if (!visible) {
    // Hiding a panel that is not in the layout succeeds without asking for permissions or adding a
    // memory.
    if (!present) return {};
    if (auto r = apply(Action::Close{PanelId(panel)}, permissions); !r) return std::unexpected(r.error());
    return {};
  }
  if (present) {
    const Action activate = Action::Activate{PanelId(panel)};
    if (auto r = apply_all(std::span<const Action>(&activate, 1), all_granted); !r) return std::unexpected(r.error());
    return {};
  }
  // The memory rewrites are made on this copy too, which replaces the workspace only when the
  // panel is shown: the host commits the workspace only then, so nothing observable changes, and
  // a failure leaves the workspace as it was.
  Workspace w = *this;
  // A trial layout, kept apart from `w` so that the fallback can discard it while the stored
  // layout stays intact.
  Layout c = layout;
  bool restored = false;
  if (const Location* own = memory_of(w.closed, panel)) {
    // 4.1: the chain of remembered anchors.
    std::vector<Memory> chain{{PanelId(panel), *own}};
    // Follows closed panels only. With A anchored on B, B on C and C still open, the chain is A,
    // B, because C has no memory. A repeated panel ends the walk, so A on B on A cannot loop.
    while (chain.size() <= k_max_memories) {
      const auto& anchor = chain.back().second.anchor;
      if (!anchor) break;
      if (std::any_of(chain.begin(), chain.end(), [&](const Memory& m) { return m.first == *anchor; })) break;
      const Location* next = memory_of(w.closed, *anchor);
      if (!next) break;
      chain.emplace_back(*anchor, *next);
    }
    // 4.2: the deepest place first.
    const std::optional<GroupLocation> group = own->group;
    // Tries the far end of the chain first, always placing the requested panel itself and keeping
    // its own group. Only a missing destination moves on to a nearer entry; another error ends the
    // search. After a success `k` is the entry used, and it is meaningless otherwise, hence the
    // `restored` test below.
    std::size_t k = chain.size();
    while (k-- > 0) {
      Location at = chain[k].second;
      if (group) at.group = group;
      const auto r = c.restore(panel, at);
      if (r) {
        restored = true;
        break;
      }
      if (r.error() != DockError::missing_destination) break;
    }
    // 4.3: the closed panels between lose their anchors.
    if (restored)
      for (std::size_t j = 1; j <= k; ++j) {
        // With the place of entry 2 used in a chain A, B, C, B is re-anchored on A and then C on
        // B, so both can later find their way from the panel now shown. The chain holds copies, so
        // each step reads the previous entry's old place. When one cannot be rewritten, it and
        // those after it keep their memories.
        auto at = std::find_if(w.closed.begin(), w.closed.end(), [&](const Memory& m) { return m.first == chain[j].first; });
        if (at == w.closed.end()) continue;
        auto rewritten = detail::anchored_on(chain[j - 1].first, chain[j - 1].second, at->second);
        if (!rewritten) break;
        at->second = std::move(*rewritten);
      }
  }
  // 4.4
  if (!restored) {
    // Starts again from the stored layout, so nothing from the failed attempts carries over.
    c = layout;
    if (auto r = c.apply_with_permissions(Action::Open{PanelId(panel), fallback}, permissions); !r)
      return std::unexpected(r.error());
  }
  // 4.5
  if (auto r = c.apply(Action::Activate{PanelId(panel)}); !r) return std::unexpected(r.error());
  // 4.6
  w.layout = std::move(c);
  // Without this the panel would be both in the layout and remembered, and the next `validate`
  // would report a duplicate.
  forget(w.closed, panel);
  *this = std::move(w);
  return {};
}

}  // namespace vt::ui::docking
