/*
 * Gives docking hit regions a JSON form and a widget id, and leads ids back to hits. Writer and
 * reader share name tables indexed by enum value, so a table must keep its enum's order. An id
 * does not tell which region it stands for, so `named` computes the ids a layout's regions could
 * have and maps them to hits. `record` stores a layout with the rectangles found for a list of ids
 * in temporary memory; `hit_rects` later looks those ids up in the map built from that same
 * layout.
 */
#include "ui/docking/hits.h"

#include "base/json.h"

#include <array>
#include <unordered_set>

#include "ui/docking/surface.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/memory.h"

namespace vt::ui::docking::hits {

namespace json = base::json;

namespace {

constexpr std::array<std::string_view, k_hit_kinds> k_hit_names = {
    "Tab", "DragBar", "Border", "Overflow", "ColumnBar", "Collapse", "StackToggle",
    "Title", "Close", "Icon", "IconGrip", "Resize", "Divider"};
// Words that go into widget ids, in the same order as the JSON names. `hit_id` takes a divider's
// word from `k_divider_words` instead, and spells out the words for close and resize itself.
constexpr std::array<std::string_view, k_hit_kinds> k_hit_words = {
    "tab", "drag-bar", "drag-border", "overflow", "column-bar", "column-collapse", "collapse",
    "move-group", "move-group", "icon", "icon-grip", "floating", ""};
constexpr std::array<std::string_view, k_divider_kinds> k_divider_names = {
    "Split", "Stack", "Column", "Group", "Intersection", "WindowSplit", "WindowIntersection"};
constexpr std::array<std::string_view, k_divider_kinds> k_divider_words = {
    "split", "stack-resize", "column-resize", "group-resize", "intersection", "window-split", "window-intersection"};
constexpr std::array<std::string_view, 8> k_edge_names = {"Left", "Right", "Bottom", "BottomLeft",
                                                          "BottomRight", "Top", "TopLeft", "TopRight"};
// Parallel to `k_edge_names`; the bottom right corner's word is plain `resize`, without a
// direction.
constexpr std::array<std::string_view, 8> k_edge_words = {"resize-left", "resize-right", "resize-bottom",
                                                          "resize-bottom-left", "resize", "resize-top",
                                                          "resize-top-left", "resize-top-right"};

using HK = Hit::Kind;
using DK = Divider::Kind;

void put_path(json::Out& o, const SplitPath& p) {
  o.begin_array();
  for (const bool step : p) o.boolean(step);
  o.end_array();
}

json::Error error(std::string message) { return json::Error{std::move(message)}; }

json::Status read_path(const json::Value& v, SplitPath& out) {
  if (!v.is_array()) return std::unexpected(error("a split path is an array of booleans"));
  // Checked before any step is read, so an oversized array is refused without filling `out`.
  if (v.size() > k_max_depth) return std::unexpected(error("a split path is deeper than the layout allows"));
  out.clear();
  for (const json::Value& step : v) {
    if (!step.is_boolean()) return std::unexpected(error("a split path is an array of booleans"));
    out.push_back(step.get<bool>());
  }
  return {};
}

json::Status read_panel(const json::Value& v, PanelId& out) {
  // The type test has to come first: `get_ref` may only be asked for a string once the value is
  // known to be one.
  if (!v.is_string() || v.get_ref<const std::string&>().empty())
    return std::unexpected(error("a panel id is a text that is not empty"));
  out = v.get<std::string>();
  return {};
}

/// The single member of a one-key object, with its kind among `names`.
template <std::size_t N>
json::Result<std::pair<std::size_t, const json::Value*>> one_of(const json::Value& v,
                                                                  const std::array<std::string_view, N>& names,
                                                                  std::string_view what) {
  // The returned pointer refers into `v`, which must outlive its use. For `{"Tab":"a"}` with the
  // hit names the result is index 0 and the value `"a"`.
  if (!v.is_object() || v.size() != 1)
    return std::unexpected(error(fmt::format("a {} is an object with one key", what)));
  const auto it = v.begin();
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == it.key()) return std::pair{i, &it.value()};
  return std::unexpected(json::unknown_variant(it.key(), names));
}

/// A fixed-length array's elements.
json::Result<const json::Value*> elements(const json::Value& v, std::size_t n) {
  if (!v.is_array() || v.size() != n) return std::unexpected(error(fmt::format("expected an array of {} values", n)));
  return &v;
}

// The payload's shape depends on the kind: a bare path for a split, a bare panel id for stack,
// column and group, and a fixed-length array for the rest, such as `{"WindowSplit":["a",[true]]}`.
// Panel comes before path, outer path before inner.
json::Status read_divider(const json::Value& v, Divider& d) {
  auto k = one_of(v, k_divider_names, "divider");
  if (!k) return std::unexpected(k.error());
  // Starting from a default divider leaves nothing of the caller's old value in fields this kind
  // does not use.
  d = Divider{};
  d.kind = DK(k->first);
  const json::Value& x = *k->second;
  switch (d.kind) {
    case DK::split: return read_path(x, d.path);
    case DK::stack:
    case DK::column:
    case DK::group: return read_panel(x, d.panel);
    case DK::intersection: {
      auto a = elements(x, 2);
      if (!a) return std::unexpected(a.error());
      if (auto s = read_path(x[0], d.path); !s) return s;
      return read_path(x[1], d.inner);
    }
    case DK::window_split: {
      auto a = elements(x, 2);
      if (!a) return std::unexpected(a.error());
      if (auto s = read_panel(x[0], d.panel); !s) return s;
      return read_path(x[1], d.path);
    }
    case DK::window_intersection: {
      auto a = elements(x, 3);
      if (!a) return std::unexpected(a.error());
      if (auto s = read_panel(x[0], d.panel); !s) return s;
      if (auto s = read_path(x[1], d.path); !s) return s;
      return read_path(x[2], d.inner);
    }
  }
  return {};
}

}  // namespace

std::string_view edge_name(ResizeEdge e) noexcept { return k_edge_names[std::size_t(e)]; }
std::string_view edge_word(ResizeEdge e) noexcept { return k_edge_words[std::size_t(e)]; }

// Writes the form `read_json` accepts, so the two must change together: one key for the kind, then
// a panel id, a `[panel, edge]` pair such as `{"Resize":["a","Left"]}`, or a nested one-key object
// for a divider.
void write_json(json::Out& o, const Hit& h) {
  o.begin_object();
  o.key(k_hit_names[std::size_t(h.kind)]);
  if (h.kind == HK::resize) {
    o.begin_array();
    o.string(h.panel);
    o.string(edge_name(h.edge));
    o.end_array();
  } else if (h.kind == HK::divider) {
    const Divider& d = h.divider;
    o.begin_object();
    o.key(k_divider_names[std::size_t(d.kind)]);
    switch (d.kind) {
      case DK::split: put_path(o, d.path); break;
      case DK::stack:
      case DK::column:
      case DK::group: o.string(d.panel); break;
      case DK::intersection:
        o.begin_array();
        put_path(o, d.path);
        put_path(o, d.inner);
        o.end_array();
        break;
      // Both window kinds begin with panel and path; the intersection only appends its inner path,
      // giving the two or three elements `read_divider` insists on.
      case DK::window_split:
      case DK::window_intersection:
        o.begin_array();
        o.string(d.panel);
        put_path(o, d.path);
        if (d.kind == DK::window_intersection) put_path(o, d.inner);
        o.end_array();
        break;
    }
    o.end_object();
  } else {
    o.string(h.panel);
  }
  o.end_object();
}

// `h` is reset and given its kind before the payload is checked, so after an error it may be half
// filled and must not be used.
json::Status read_json(const json::Value& v, Hit& h) {
  auto k = one_of(v, k_hit_names, "hit region");
  if (!k) return std::unexpected(k.error());
  h = Hit{};
  h.kind = HK(k->first);
  const json::Value& x = *k->second;
  if (h.kind == HK::divider) return read_divider(x, h.divider);
  if (h.kind != HK::resize) return read_panel(x, h.panel);
  auto a = elements(x, 2);
  if (!a) return std::unexpected(a.error());
  if (auto s = read_panel(x[0], h.panel); !s) return s;
  for (std::size_t i = 0; i < k_edge_names.size(); ++i)
    if (x[1].is_string() && x[1].get_ref<const std::string&>() == k_edge_names[i]) {
      h.edge = ResizeEdge(i);
      return {};
    }
  return std::unexpected(error("a resize edge is one of its eight names"));
}

std::string hit_text(const Hit& hit) {
  json::TextOut o(json::Style::compact);
  write_json(o, hit);
  return std::move(o).text();
}

// Parsing comes first, then the hit's shape, then the check for repeated keys. A text failing both
// of the last two reports the shape error, and a hit is returned only when all three pass.
json::Result<Hit> read_hit(std::string_view text) {
  json::detail::RepeatedKeys repeated;
  if (auto s = repeated.parse(text, {.strict_keys = true}); !s) return std::unexpected(s.error());
  Hit h;
  if (auto s = read_json(repeated.tree, h); !s) return std::unexpected(s.error());
  if (auto s = repeated.check(); !s) return std::unexpected(s.error());
  return h;
}

// `named` builds split ids from path hashes rather than through this function, so a changed word
// or argument order for the split and intersection kinds has to be made in both places or lookups
// miss.
WidgetId hit_id(WidgetId area, const Hit& h) {
  switch (h.kind) {
    // The close button's id is nested in the id of the same panel's title, just as a resize edge
    // below is nested in its window's id.
    case HK::close: return dock_id(dock_id(area, "move-group", h.panel), "close");
    case HK::resize: return dock_id(dock_id(area, "floating", h.panel), edge_word(h.edge));
    case HK::divider: {
      const Divider& d = h.divider;
      const std::string_view word = k_divider_words[std::size_t(d.kind)];
      switch (d.kind) {
        case DK::split: return dock_id(area, word, d.path);
        case DK::stack:
        case DK::column:
        case DK::group: return dock_id(area, word, d.panel);
        case DK::intersection: return dock_id(area, word, d.path, d.inner);
        case DK::window_split: return dock_id(area, word, d.panel, d.path);
        case DK::window_intersection: return dock_id(area, word, d.panel, d.path, d.inner);
      }
      return 0;
    }
    default: return dock_id(area, k_hit_words[std::size_t(h.kind)], h.panel);
  }
}

// Reports a split first with no second argument, then once per ancestor, giving the length of that
// ancestor's path. A split at `[true, false]` yields nothing, 0 and 1: itself, its crossing with
// the root split, and its crossing with the split at `[true]`. The root split yields a single
// report. An explicit stack replaces recursion, and splits past `k_max_named_splits` are not
// reported.
void name_splits(const Node& root,
                 const std::function<void(const SplitPath&, std::optional<std::size_t>)>& report) {
  // In pre-order the splits reported before a split that lie on its path are exactly its
  // ancestors, and every ancestor of a split is a split: the prefixes of its own path.
  struct Entry {
    const Node* node;
    std::size_t depth;
    bool step;
  };
  std::vector<Entry> todo{{&root, 0, false}};
  SplitPath path;
  std::size_t reported = 0;
  while (!todo.empty() && reported < k_max_named_splits) {
    const Entry e = todo.back();
    todo.pop_back();
    const auto* s = std::get_if<Split>(&e.node->kind);
    // Nodes that are not splits are dropped here and do not count towards the limit.
    if (!s) continue;
    // One path buffer serves the whole walk. When an entry is popped, the buffer still begins with
    // its parent's path, so cutting it to depth − 1 and adding the step is enough: after `[false,
    // false]`, an entry of depth 1 with step true gives `[true]`.
    path.resize(e.depth == 0 ? 0 : e.depth - 1);
    if (e.depth > 0) path.push_back(e.step);
    report(path, std::nullopt);
    ++reported;
    for (std::size_t k = 0; k < path.size(); ++k) report(path, k);
    // The second child is pushed first so that the first child's subtree is popped and finished
    // before it; the path buffer and the order in which the limit cuts off both depend on this.
    todo.push_back({s->second.get(), path.size() + 1, true});
    todo.push_back({s->first.get(), path.size() + 1, false});
  }
}

// Covers regions a panel could have, whether or not they are drawn: 22 per panel, 8 of them resize
// edges. Should two hits share an id, the one added later replaces the earlier, so the order of
// the additions matters.
std::unordered_map<WidgetId, Hit> named(WidgetId area, const Layout& layout) {
  std::unordered_map<WidgetId, Hit> out;
  auto add = [&](Hit h) {
    const WidgetId id = hit_id(area, h);
    out.insert_or_assign(id, std::move(h));
  };
  constexpr HK k_panel_kinds[] = {HK::tab, HK::icon, HK::overflow, HK::stack_toggle};
  constexpr HK k_later_kinds[] = {HK::drag_bar, HK::border, HK::icon_grip, HK::column_bar, HK::collapse};
  constexpr ResizeEdge k_edges[] = {ResizeEdge::bottom_right, ResizeEdge::left, ResizeEdge::right,
                                    ResizeEdge::bottom, ResizeEdge::bottom_left, ResizeEdge::top,
                                    ResizeEdge::top_left, ResizeEdge::top_right};
  for (const std::string_view p : layout.panels()) {
    const PanelId panel(p);
    for (const HK k : k_panel_kinds) add(Hit::on(k, panel));
    add(Hit::of(Divider::of(DK::stack, panel)));
    for (const HK k : k_later_kinds) add(Hit::on(k, panel));
    add(Hit::of(Divider::of(DK::column, panel)));
    add(Hit::of(Divider::of(DK::group, panel)));
    add(Hit::on(HK::title, panel));
    add(Hit::on(HK::close, panel));
    for (const ResizeEdge e : k_edges) add(Hit::on(HK::resize, panel, e));
  }
  // Splits are named through their path hashes, extended a step at a time.
  auto splits = [&](const Node& root, const PanelId* window) {
    // `prefix[i]` is the hash of the path's first i steps, so a path of n steps has n + 1 entries
    // and the last stands for the whole path.
    std::vector<PathHash> prefix{PathHash{}};
    name_splits(root, [&](const SplitPath& path, std::optional<std::size_t> outer) {
      if (!outer) {
        // Rebuilt only on a split's own report. The ancestor reports that follow rely on
        // `name_splits` sending that one first, and find the outer split's hash at
        // `prefix[*outer]`.
        prefix.resize(1);
        for (const bool step : path) prefix.push_back(prefix.back().then(step));
        const SplitPath p(path.begin(), path.end());
        const WidgetId id = window ? dock_id(area, "window-split", *window, prefix.back())
                                   : dock_id(area, "split", prefix.back());
        out.insert_or_assign(id, Hit::of(Divider::of(window ? DK::window_split : DK::split,
                                                                       window ? *window : PanelId{}, p)));
        return;
      }
      const SplitPath inner(path.begin(), path.end());
      // An ancestor's path is the leading part of the inner one: with `[true, false]` and 1 it is
      // `[true]`.
      const SplitPath outer_path(path.begin(), path.begin() + std::ptrdiff_t(*outer));
      const WidgetId id = window ? dock_id(area, "window-intersection", *window, prefix[*outer], prefix.back())
                                 : dock_id(area, "intersection", prefix[*outer], prefix.back());
      out.insert_or_assign(id, Hit::of(Divider::of(window ? DK::window_intersection : DK::intersection,
                                                                     window ? *window : PanelId{}, outer_path, inner)));
    });
  };
  if (layout.root) splits(*layout.root, nullptr);
  for (const Floating& f : layout.floating) {
    const std::vector<std::string_view> panels = f.panels();
    if (panels.empty()) continue;
    // A window's splits are named by its first panel, so their ids change when another panel comes
    // first.
    const PanelId first(panels.front());
    splits(f.root, &first);
  }
  return out;
}

void record(Context& ctx, WidgetId area, const Layout& layout, std::span<const WidgetId> ids) {
  Record r{layout, rects::find(ctx, ids)};
  // Drops rectangles without area. The negated test also drops those with a NaN coordinate, since
  // such a comparison is false.
  std::erase_if(r.rects, [](const auto& found) { return !(found.second.min.x < found.second.max.x && found.second.min.y < found.second.max.y); });
  ctx.memory().set_temporary(dock_key(area, keys::hit_rects), std::move(r));
}

// Overwrites the previous record under the same key, so that `hit_rects` does not return
// rectangles from an earlier call.
void record_nothing(Context& ctx, WidgetId area) { ctx.memory().set_temporary(dock_key(area, keys::hit_rects), Record{}); }

// Results keep the recorded order. Ids the stored layout does not explain are skipped, and an id
// recorded twice keeps its first rectangle. The name map is built on each call, but only once
// there is a rectangle to look up.
std::vector<std::pair<Hit, Rect>> hit_rects(Context& ctx, WidgetId area) {
  std::vector<std::pair<Hit, Rect>> out;
  const Record* r = ctx.memory().temporary<Record>(dock_key(area, keys::hit_rects));
  if (!r || r->rects.empty()) return out;
  const std::unordered_map<WidgetId, Hit> names = named(area, r->layout);
  std::unordered_set<WidgetId> seen;
  for (const auto& [id, rect] : r->rects) {
    const auto it = names.find(id);
    if (it != names.end() && seen.insert(id).second) out.emplace_back(it->second, rect);
  }
  return out;
}

}  // namespace vt::ui::docking::hits
