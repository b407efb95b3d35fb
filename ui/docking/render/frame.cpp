/*
 * Cuts a layout down to what one frame shows, a maximised panel or the panels a filter keeps, and
 * remembers how its split paths map back to the host's layout. `view` picks the case and `prune`
 * copies the surviving nodes, noting a shown and a host path for each split that remains. When
 * nothing is cut, `view` returns without a layout of its own. While drawing, the renderer stores
 * rectangles on the edge areas by path, looks them up by zone, and translates shown paths back
 * through the map of the window or the main tree.
 */
#include <algorithm>

#include "ui/docking/render/renderer.h"

namespace vt::ui::docking::render {

namespace {

// `prune` asks this before it descends, since it must know whether a split survives before it
// extends either path.
bool shows_any(const Node& n, const std::function<bool(std::string_view)>& shows) {
  if (const auto* s = std::get_if<Split>(&n.kind)) return shows_any(*s->first, shows) || shows_any(*s->second, shows);
  for (const std::string_view p : tree_panels(n))
    if (shows(p)) return true;
  return false;
}

// The active index is renumbered to count kept panels only: with A, B, C, D, C active and B
// hidden, it goes from 2 to 1. If the active panel itself is hidden, the first kept one becomes
// active. A group with nothing left gives nullopt.
std::optional<Group> prune_group(const Group& g, const std::function<bool(std::string_view)>& shows) {
  Group out = g;
  out.panels.clear();
  out.active = 0;
  for (std::size_t i = 0; i < g.panels.size(); ++i) {
    if (!shows(g.panels[i])) continue;
    if (i == g.active) out.active = out.panels.size();
    out.panels.push_back(g.panels[i]);
  }
  if (out.panels.empty()) return std::nullopt;
  return out;
}

}  // namespace

// `host` and `shown` are working stacks holding the path of `node` in the two trees; each push is
// undone before returning, so the caller gets them back unchanged. Nullopt means no panel under
// the node is shown.
std::optional<Node> prune(const Node& node, SplitPath& host, SplitPath& shown,
                          const std::function<bool(std::string_view)>& shows, PathMap& map) {
  if (const auto* s = std::get_if<Split>(&node.kind)) {
    const bool a = shows_any(*s->first, shows), b = shows_any(*s->second, shows);
    if (a && b) {
      // Recorded before the steps are pushed, so the pair names this split and not one of its
      // children.
      map.emplace_back(shown, host);
      host.push_back(false), shown.push_back(false);
      auto first = prune(*s->first, host, shown, shows, map);
      host.back() = true, shown.back() = true;
      auto second = prune(*s->second, host, shown, shows, map);
      host.pop_back(), shown.pop_back();
      // Both results are dereferenced unchecked, which relies on `shows_any` and `prune` agreeing
      // about which panels a node holds.
      return Node(Split(s->axis, s->size, std::move(*first), std::move(*second)));
    }
    if (!a && !b) return std::nullopt;
    // The split vanishes and its surviving side takes its place, so only the host path gains a
    // step. If the root's first side is hidden and its second side is a split that survives, the
    // shown path {} maps to the host path {true}.
    host.push_back(b);
    auto kept = prune(b ? *s->second : *s->first, host, shown, shows, map);
    host.pop_back();
    return kept;
  }
  if (const auto* t = std::get_if<Tabs>(&node.kind)) {
    auto g = prune_group(Group{t->panels, t->active, false, std::nullopt}, shows);
    if (!g) return std::nullopt;
    return tabs(g->panels, g->active);
  }
  if (const auto* st = std::get_if<Stack>(&node.kind)) {
    Stack out;
    for (const StackEntry& e : st->entries)
      if (shows(e.panel)) out.entries.push_back(e);
    if (out.entries.empty()) return std::nullopt;
    return Node(std::move(out));
  }
  const Dock& d = std::get<Dock>(node.kind);
  Dock out{d.side, {}};
  for (const Column& c : d.columns) {
    // Copying the column keeps its other settings; only the groups are rebuilt. An emptied column
    // is dropped, which shifts the later ones, and the path map does not record that.
    Column kept = c;
    kept.groups.clear();
    for (const Group& g : c.groups)
      if (auto pg = prune_group(g, shows)) kept.groups.push_back(std::move(*pg));
    if (!kept.groups.empty()) out.columns.push_back(std::move(kept));
  }
  if (out.columns.empty()) return std::nullopt;
  return Node(std::move(out));
}

// A place in neither the main tree nor a dock gives an empty path, which is also the path of the
// root.
SplitPath path_of(const Place& place) {
  if (const auto* m = std::get_if<Place::Main>(&place.kind)) return m->path;
  if (const auto* d = std::get_if<Place::Dock>(&place.kind)) return d->path;
  return {};
}

EdgeArea EdgeArea::of(const Layout& layout, Zone zone, const PanelTest& fixed) {
  EdgeArea out;
  out.path = edge_path(layout, zone, fixed);
  out.narrows = edge_narrows(layout, zone, fixed);
  if (!layout.root) return out;
  const Node* n = &*layout.root;
  for (const bool step : out.path) {
    const auto* s = std::get_if<Split>(&n->kind);
    // A path that runs into a leaf too early leaves the area without panels. The rectangle is not
    // set here; `note_edge` supplies it.
    if (!s) return out;
    n = step ? s->second.get() : s->first.get();
  }
  for (const std::string_view p : tree_panels(*n)) out.panels.emplace_back(p);
  return out;
}

View view(const Layout& layout, const std::optional<PanelId>& maximized, const std::optional<PanelFilter>& filter,
          DockContent& content, bool fixed_switch) {
  View v;
  auto fixed_of = [&](std::string_view p) { return content.permissions(p).fixed(); };
  // The switch affects only the edge areas; the filter below keeps fixed panels either way.
  const PanelTest fixed = fixed_switch ? PanelTest(fixed_of) : PanelTest([](std::string_view) { return false; });
  std::function<bool(std::string_view)> shows = [](std::string_view) { return true; };
  if (filter) {
    // A filter without a function hides everything but the fixed panels. `fixed_of` is captured by
    // reference, so `shows` must not outlive this call.
    shows = [&, keep = filter->keep](std::string_view p) { return fixed_of(p) || (keep && keep(p)); };
    for (const std::string_view p : layout.panels())
      if (!shows(p)) v.state.hidden.emplace_back(p);
  }
  auto make_edges = [&](const Layout& shown) {
    v.state.edge_areas = std::array<EdgeArea, 4>{EdgeArea::of(shown, Zone::top, fixed),
                                                 EdgeArea::of(shown, Zone::bottom, fixed),
                                                 EdgeArea::of(shown, Zone::left, fixed),
                                                 EdgeArea::of(shown, Zone::right, fixed)};
  };
  // 1. A maximised panel of the main tree or a dock group.
  std::optional<Node> max_node;
  SplitPath max_path;
  if (maximized) {
    if (auto place = layout.place(*maximized)) {
      if (const auto* m = std::get_if<Place::Main>(&place->kind)) {
        if (const Node* n = layout.node_of(*place)) max_node = *n, max_path = m->path;
      } else if (const Group* g = layout.group(*place)) {
        // A maximised dock group is turned into an ordinary tab node, since it has no tree node of
        // its own to copy.
        max_node = tabs(g->panels, g->active);
        max_path = path_of(*place);
      }
    }
  }
  // Also taken when the maximised panel is not found and there is no filter.
  if (!max_node && !filter) {
    make_edges(layout);
    return v;
  }
  Layout shown;
  PathMap main_map;
  if (max_node) {
    // The maximised node becomes the shown root, so `at` starts empty while `host` starts at the
    // node's real path. Floating windows and edge areas are left out of this case. If the filter
    // hides all its panels, the shown root is empty.
    SplitPath host = max_path, at;
    shown.root = prune(*max_node, host, at, shows, main_map);
    v.state.maximized = maximized;
  } else {
    if (layout.root) {
      SplitPath host, at;
      shown.root = prune(*layout.root, host, at, shows, main_map);
    }
    for (const Floating& f : layout.floating) {
      PathMap m;
      SplitPath host, at;
      auto root = prune(f.root, host, at, shows, m);
      if (!root) continue;
      Floating kept = f;
      kept.root = std::move(*root);
      const auto panels = kept.panels();
      // Keyed by the first panel left after pruning, not the first in the host's window;
      // `original_path` compares the key with the window's first panel.
      if (!panels.empty()) v.state.window_paths.emplace_back(PanelId(panels.front()), std::move(m));
      shown.floating.push_back(std::move(kept));
    }
    make_edges(shown);
  }
  v.state.main_paths = std::move(main_map);
  v.owned = std::move(shown);
  return v;
}

void Renderer::note_edge(const SplitPath& path, Rect rect) {
  if (!frame.edge_areas) return;
  // Zones can share a path, so the loop goes on after a match.
  for (EdgeArea& e : *frame.edge_areas)
    if (e.path == path) e.rect = rect;
}

const EdgeArea* Renderer::edge_area(Zone zone) const {
  if (!frame.edge_areas) return nullptr;
  // The indices must follow the order in which `make_edges` fills the array.
  switch (zone) {
    case Zone::top: return &(*frame.edge_areas)[0];
    case Zone::bottom: return &(*frame.edge_areas)[1];
    case Zone::left: return &(*frame.edge_areas)[2];
    case Zone::right: return &(*frame.edge_areas)[3];
    case Zone::center: return nullptr;
  }
  return nullptr;
}

// Without a matching entry the argument itself is returned by reference, so the result must not
// outlive the path passed in.
const SplitPath& Renderer::original_path(const SplitPath& shown_path) const {
  const PathMap* map = nullptr;
  if (window) {
    for (const auto& [panel, m] : frame.window_paths)
      if (panel == window->first) map = &m;
  } else if (frame.main_paths) {
    map = &*frame.main_paths;
  }
  if (map)
    for (const auto& [s, h] : *map)
      if (s == shown_path) return h;
  return shown_path;
}

}  // namespace vt::ui::docking::render
