/*
 * Lays out and draws a docking tree, and turns drags on dividers and stack rows and clicks on
 * stack toggles into actions. `Renderer::node` walks the tree from the top and gives each kind of
 * node its rectangle; open stack bodies end in `contents`. The walk takes its nodes as const and
 * queues changes in `output.actions`. A split draws its children before its own divider, because
 * that divider looks for crossings among those already in `dividers`. Geometry is worked out left
 * to right and goes through `mirrored` just before drawing or input. `node_limits` derives a
 * subtree's size range from its panels.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/docking/render/body.h"
#include "ui/docking/render/draw.h"
#include "ui/docking/render/renderer.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/layout/resize.h"
#include "ui/memory.h"

namespace vt::ui::docking::render {

using draw::fill;
using draw::fill_edge;
using draw::headerless;
using draw::text_in;

namespace {

constexpr float k_max = k_max_coordinate;
constexpr float k_toggle_width = 18.0f;
/// How far in from its edges an opaque body may still let the fill under it show.
constexpr float k_opaque_edge = 1.0f;

Extent cap(Extent e) { return {std::min(e.width, k_max), std::min(e.height, k_max)}; }

}  // namespace

// [SECTION] Limits

Limits node_limits(const Node& node, const DockStyle& style, DockContent& content) {
  // The function is declared before the lambda is assigned because the lambda captures it by
  // reference to call itself. It lives until the outermost call returns, so the reference holds
  // for the whole recursion.
  std::function<Limits(const Node&)> child;
  child = [&](const Node& n) { return node_limits(n, style, content, child); };
  return node_limits(node, style, content, child);
}

// Works out one level and asks `child` for the halves of a split, so a caller can answer from
// stored results instead of recursing. In each branch the returned max is at least the min.
Limits node_limits(const Node& node, const DockStyle& style, DockContent& content,
                   const std::function<Limits(const Node&)>& child) {
  Limits out;
  if (const auto* t = std::get_if<Tabs>(&node.kind)) {
    if (t->panels.empty()) {
      out = {{0, 0}, {k_max, k_max}};
    } else {
      // Any of the panels may become the active one, so the group takes the largest minimum. The
      // maximum is the largest too: with panels limited to 300 and 500, the group may grow to 500.
      out.min = {0, style.min_body_height};
      out.max = {0, 0};
      for (const PanelId& p : t->panels) {
        const Limits l = content.limits(p);
        out.min.width = std::max(out.min.width, l.min.width);
        out.min.height = std::max(out.min.height, l.min.height);
        out.max.width = std::max(out.max.width, l.max.width);
        out.max.height = std::max(out.max.height, l.max.height);
      }
      out.max.width = std::max(out.max.width, out.min.width);
      out.max.height = std::max(out.max.height, out.min.height);
    }
    if (!headerless(t->panels, content)) {
      // For an empty group the maximum is already `k_max`, and the cap at the end takes the header
      // off it again.
      out.min.height += style.header_height;
      out.max.height += style.header_height;
    }
  } else if (const auto* s = std::get_if<Split>(&node.kind)) {
    const Limits a = child(*s->first), b = child(*s->second);
    if (s->axis == SplitAxis::vertical) {
      // Along the split's axis sizes add up, plus the gap; across it both halves share one extent,
      // so the tighter bound wins. Minimum heights of 50 and 80 with a gap of 4 give 134, while
      // minimum widths of 100 and 120 give 120.
      out.min = {std::max(a.min.width, b.min.width), a.min.height + b.min.height + style.gap};
      out.max = {std::min(a.max.width, b.max.width), a.max.height + b.max.height + style.gap};
    } else {
      out.min = {a.min.width + b.min.width + style.gap, std::max(a.min.height, b.min.height)};
      out.max = {a.max.width + b.max.width + style.gap, std::min(a.max.height, b.max.height)};
    }
    // The halves may disagree, one needing 200 across and the other allowing 150. The minimum then
    // wins, which keeps the range from turning inside out.
    out.max.width = std::max(out.max.width, out.min.width);
    out.max.height = std::max(out.max.height, out.min.height);
  } else if (const auto* st = std::get_if<Stack>(&node.kind)) {
    if (st->entries.empty()) return {{0, 0}, {k_max, k_max}};
    out.min = {style.min_body_height, 0};
    out.max = {0, k_max};
    for (const StackEntry& e : st->entries) {
      const Limits l = content.limits(e.panel);
      out.min.width = std::max(out.min.width, l.min.width);
      out.max.width = std::max(out.max.width, l.max.width);
      // A closed entry counts for its header alone, so opening one raises the stack's minimum
      // height.
      out.min.height += style.header_height + (e.open ? std::max(l.min.height, style.min_body_height) : 0.0f);
    }
    out.max.width = std::max(out.max.width, out.min.width);
  } else if (const auto* d = std::get_if<Dock>(&node.kind)) {
    float w = 0.0f;
    for (const Column& c : d->columns) w += column_width(c, style);
    // The columns set a minimum width only; the maximum stays open on both axes.
    out.min = {std::clamp(w, style.min_body_height, k_max), style.min_body_height};
    out.max = {k_max, k_max};
  }
  out.min = cap(out.min);
  out.max = cap(out.max);
  return out;
}

// [SECTION] Questions every gesture asks

Sizer& Renderer::sizes() {
  // Built on first use and then kept, so `style` and `content` must be set before the first call.
  if (!sizer) sizer.emplace(*style, *content);
  return *sizer;
}

std::optional<Place> Renderer::place(std::string_view panel) const {
  const auto it = places.find(panel);
  if (it == places.end()) return std::nullopt;
  return it->second;
}

Permissions Renderer::permissions(std::string_view panel) const {
  const Permissions p = content->permissions(panel);
  return locked ? p.locked() : p;
}

// Returns true just the first time an id comes. Collisions are resolved by linear probing: the
// search starts at the hashed slot and moves on until it meets the id or an empty slot.
bool IdSet::insert(WidgetId id) {
  // Zero marks an empty slot.
  if (id == 0) return !std::exchange(zero_, true);
  // At most half the slots are filled, so a probe reaches an empty slot and the loop below ends.
  // With 1024 slots, 512 ids fit; the next call gives (512 + 1) * 2 = 1026 and doubles the table,
  // even for a repeated id. With no slots yet, the first insert makes 1024.
  if ((count_ + 1) * 2 > slots_.size()) {
    std::vector<WidgetId> old(std::max<std::size_t>(slots_.size() * 2, 1024), 0);
    old.swap(slots_);
    // The nested `insert` calls count the ids again. The table has already doubled, so they cannot
    // make it grow once more.
    count_ = 0;
    for (const WidgetId w : old)
      if (w != 0) insert(w);
  }
  // Masking stands in for a modulo, which works only while the size is a power of two.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = (std::size_t(id) * 0x9E3779B97F4A7C15ull >> 20) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == id) return false;
    if (slots_[i] == 0) {
      slots_[i] = id;
      ++count_;
      return true;
    }
  }
}

void Renderer::register_interaction(Context& ctx, WidgetId id) { register_interactions(ctx, {&id, 1}); }

// Lists each id once per frame in `interactions`, and adds it to the list kept in memory if that
// one lacks it.
void Renderer::register_interactions(Context& ctx, std::span<const WidgetId> ids) {
  std::vector<WidgetId>* owned = nullptr;
  for (const WidgetId id : ids) {
    // The limit is tested first, so an id turned away by it is not marked as seen in the set.
    if (interactions.size() >= k_max_interactions || !interaction_set.insert(id)) continue;
    interactions.push_back(id);
    if (!owned) {
      if (!owned_key) owned_key = dock_key(area, keys::owned);
      owned = &ctx.memory().temporary_or(*owned_key, std::vector<WidgetId>{});
      // The stored list holds last frame's ids as well, sorted once a frame to be searched; this
      // frame's ids each come here once.
      if (!owned_before) {
        // Copied before the first push below, so it holds none of the ids this frame adds.
        owned_before.emplace(owned->begin(), owned->end());
        std::sort(owned_before->begin(), owned_before->end());
      }
    }
    if (!std::binary_search(owned_before->begin(), owned_before->end(), id)) owned->push_back(id);
  }
}

// Reflects a rectangle about the middle of the area for right-to-left styles; a second call undoes
// the first. In an area from 0 to 100, a rectangle from 10 to 30 becomes 70 to 90. The old right
// edge yields the new left one, so min stays below max.
Rect Renderer::mirrored(Rect r) const {
  if (!style->right_to_left) return r;
  const float c2 = area_rect.min.x + area_rect.max.x;
  return {{c2 - r.max.x, r.min.y}, {c2 - r.min.x, r.max.y}};
}

// [SECTION] The walk

void Renderer::node(Area& ui, const Node& n, Rect rect, SplitPath& path) {
  // This return has to come before the pushes, since `Pop` is not yet there to undo them.
  if (!usable_rect(rect)) return;
  // The nodes from the tree's root down to this one, for the dividers' ranges.
  chain.emplace_back(&n, rect);
  path_hashes.push_back(path.empty() || path_hashes.empty() ? PathHash::of(path) : path_hashes.back().then(path.back()));
  // Undoes both pushes on every way out. `split` relies on this: it reads `chain` and
  // `path_hashes` after its children are drawn and expects them to end at itself.
  struct Pop {
    Renderer& r;
    ~Pop() {
      r.chain.pop_back();
      r.path_hashes.pop_back();
    }
  } pop{*this};
  if (!window) note_edge(path, rect);
  if (const auto* t = std::get_if<Tabs>(&n.kind)) {
    // Only a group that is the window's whole tree is drawn minimized; groups below a split in a
    // window get false.
    const bool window_root = window && path.empty();
    group(ui, t->panels, t->active, window_root && window_minimized, rect,
          window ? GroupHome{GroupHome::Kind::floating_window, window->second} : GroupHome{});
  } else if (const auto* d = std::get_if<Dock>(&n.kind)) {
    dock(ui, d->side, d->columns, rect, rect.width());
  } else if (const auto* s = std::get_if<Split>(&n.kind)) {
    const bool dock_first = std::holds_alternative<Dock>(s->first->kind);
    const bool dock_second = std::holds_alternative<Dock>(s->second->kind);
    // A dock beside other content is sized from its columns and the main part's minimum width, so
    // `split` and its divider are not used here.
    if (s->axis == SplitAxis::horizontal && (dock_first || dock_second)) {
      const Dock& dk = std::get<Dock>((dock_first ? s->first : s->second)->kind);
      const Node& main = dock_first ? *s->second : *s->first;
      const DockRects r = dock_rects_on(dk.side == Side::start, dk.columns, sizes().limits(main).min.width, rect, *style);
      dock(ui, dk.side, dk.columns, r.dock, r.largest);
      // The step names the main part: if the dock is the first child, main is the second and the
      // step is true.
      path.push_back(dock_first);
      node(ui, main, r.main, path);
      path.pop_back();
    } else {
      split(ui, n, *s, rect, path);
    }
  } else if (const auto* st = std::get_if<Stack>(&n.kind)) {
    stack(ui, *st, rect);
  }
}

// One drag can change several splits, and each gets its own action. The paths belong to the shown
// tree and are translated before they leave here.
void Renderer::resize_actions(const Resize& r) {
  for (const auto& [p, size] : r) {
    if (window) output.actions.emplace_back(Action::ResizeWindowSplit{window->first, original_path(p), size});
    else output.actions.emplace_back(Action::ResizeSplit{original_path(p), size});
  }
}

void Renderer::split(Area& ui, const Node& n, const Split& s, Rect rect, SplitPath& path) {
  auto c = sizes().children(n, rect);
  if (!c) return;
  // One path object serves the whole walk. Its last step is switched from first to second and then
  // removed, so it names this split again when the range and the drags below use it.
  path.push_back(false);
  node(ui, *s.first, c->first_rect, path);
  path.back() = true;
  node(ui, *s.second, c->second_rect, path);
  path.pop_back();

  Context& ctx = ui.context;
  const bool vertical = s.axis == SplitAxis::vertical;
  const SplitPath& host_path = original_path(path);
  // The hash made on the way down serves unless the shown path maps to another.
  const PathHash host = &host_path == &path ? path_hashes.back() : PathHash::of(host_path);
  const WidgetId id = window ? dock_id(area, "window-split", window->first, host) : dock_id(area, "split", host);
  const auto [lo, hi] = sizes().range(chain, path);
  layout::ResizeHandle handle;
  handle.rect = mirrored(c->divider);
  handle.label = style->texts.resize_panels;
  handle.range = layout::ValueRange{0.0, lo, hi};
  handle.id = id;
  handle.hovered_fill = handle.dragged_fill = handle.focused_fill = style->accent;
  handle.grab_margin = 3.0f;
  handle.vertical = vertical;
  handle.overlap = true;
  handle.reversed = style->right_to_left && !vertical;
  const auto shown_handle = handle.show(ctx);
  register_interaction(ctx, id);
  float moved = shown_handle.distance;
  // The handle lies in mirrored space, so a move to the right there is a move to the left in the
  // tree. Vertical splits move up and down and need no change.
  if (style->right_to_left && !vertical) moved = -moved;
  if (moved != 0.0f) resize_actions(sizes().drag(*tree_root, tree_rect, path, moved));

  // Crossings with the dividers of this split's subtree that run across it.
  const float side = std::max(3.0f * style->gap, 12.0f);
  const Rect me = c->divider;
  for (const std::size_t i : crossing_candidates(s, vertical)) {
    const DrawnDivider& other = dividers[i];
    if (other.vertical == vertical) continue;
    // Grown by one unit on each side, so a divider that merely ends at this one, as in a T, still
    // counts as touching it.
    const Rect o{{other.rect.min.x - 1, other.rect.min.y - 1}, {other.rect.max.x + 1, other.rect.max.y + 1}};
    if (o.max.x < me.min.x || o.min.x > me.max.x || o.max.y < me.min.y || o.min.y > me.max.y) continue;
    // A vertical split stacks its halves, so its divider lies flat and supplies y, while the
    // upright divider supplies x.
    const float cx = vertical ? (other.rect.min.x + other.rect.max.x) / 2 : (me.min.x + me.max.x) / 2;
    const float cy = vertical ? (me.min.y + me.max.y) / 2 : (other.rect.min.y + other.rect.max.y) / 2;
    // The side is at least 12, so thin gaps still leave something to grab: a gap of 2 gives 12, a
    // gap of 6 gives 18.
    Rect sq{{cx - side / 2, cy - side / 2}, {cx + side / 2, cy + side / 2}};
    const Rect span{{std::min(me.min.x, other.rect.min.x), std::min(me.min.y, other.rect.min.y)},
                    {std::max(me.max.x, other.rect.max.x), std::max(me.max.y, other.rect.max.y)}};
    // At a T the square would stick out past the dividers' ends; clipping it to the box around
    // both prevents that.
    sq = {{std::max(sq.min.x, span.min.x), std::max(sq.min.y, span.min.y)},
          {std::min(sq.max.x, span.max.x), std::min(sq.max.y, span.max.y)}};
    const WidgetId xid = window ? dock_id(area, "window-intersection", window->first, host, other.host)
                                : dock_id(area, "intersection", host, other.host);
    const Response r = interact(ctx, xid, mirrored(sq), Sense::drags());
    register_interaction(ctx, xid);
    if (r.hovered || r.dragged) ctx.set_cursor_icon(CursorIcon::move);
    if (r.dragged && (r.delta.x != 0.0f || r.delta.y != 0.0f)) {
      const float dx = style->right_to_left ? -r.delta.x : r.delta.x;
      // Each divider gets the part of the movement that runs across it. In a vertical split, a
      // drag by (5, 3) moves this divider by 3 and the other by 5.
      const float mine = vertical ? r.delta.y : dx;
      const float theirs = vertical ? dx : r.delta.y;
      resize_actions(sizes().drag(*tree_root, tree_rect, path, mine));
      resize_actions(sizes().drag(*tree_root, tree_rect, other.path, theirs));
    }
  }
  if (dividers.size() < k_max_dividers) {
    // The size before the push is the index of the entry about to be added. Adding it after the
    // loop also keeps `other`, a reference into the same vector, valid. Dividers past the limit
    // still work on their own, but splits further up find no crossing with them.
    divider_at.emplace(&n, dividers.size());
    dividers.push_back({path, host, c->divider, vertical});
  }
}

std::vector<std::size_t> Renderer::crossing_candidates(const Split& s, bool vertical) const {
  // Only the splits whose rectangles reach this divider can cross it: down the first child along
  // its far edge and down the second along its near edge. Panes in series pass the walk on to the
  // child at that edge, panes side by side to both.
  std::vector<std::size_t> out;
  // The flag tells which edge of a pane touches the divider: true for the end of the first child,
  // false for the start of the second.
  std::vector<std::pair<const Node*, bool>> todo{{s.first.get(), true}, {s.second.get(), false}};
  while (!todo.empty()) {
    const auto [n, far] = todo.back();
    todo.pop_back();
    const auto* x = std::get_if<Split>(&n->kind);
    if (!x) continue;
    const bool same = (x->axis == SplitAxis::vertical) == vertical;
    // A split without a recorded divider has no index, yet the walk still goes on into its
    // children.
    if (const auto it = divider_at.find(n); it != divider_at.end() && !same) out.push_back(it->second);
    if (same) {
      todo.emplace_back(far ? x->second.get() : x->first.get(), far);
    } else {
      todo.emplace_back(x->first.get(), far);
      todo.emplace_back(x->second.get(), far);
    }
  }
  // Puts the indices back into the order in which the dividers were recorded.
  std::sort(out.begin(), out.end());
  return out;
}

void Renderer::stack(Area& ui, const Stack& s, Rect rect) {
  Context& ctx = ui.context;
  const std::size_t n = s.entries.size();
  if (n == 0) return;
  const float height = rect.height();
  // Headers shrink together if they do not fit: three of 20 in a height of 45 get 15 each, and
  // nothing is left for bodies.
  const float header = std::min(style->header_height, height / float(n));
  const float spare = std::max(height - std::min(float(n) * style->header_height, height), 0.0f);
  double W = 0.0;
  // Stored heights act as weights, not as sizes on screen. Weights of 100 and 300 with a spare
  // height of 200 give bodies of 50 and 150. The floor of 1 keeps the sum above zero once an entry
  // is open.
  auto weight = [&](const StackEntry& e) { return std::max(e.height.value_or(style->min_body_height), 1.0f); };
  for (const StackEntry& e : s.entries)
    if (e.open) W += weight(e);
  struct Row {
    const StackEntry* entry;
    Rect body;
  };
  std::vector<Row> rows;
  float y = rect.min.y;
  for (const StackEntry& e : s.entries) {
    // With every entry closed the sum is zero; the test avoids dividing by it, and the space under
    // the headers stays empty.
    const float body = e.open && W > 0 ? float(weight(e) * spare / W) : 0.0f;
    Rect head{{rect.min.x, y}, {rect.max.x, std::min(y + header, rect.max.y)}};
    y += header;
    Rect b{{rect.min.x, y}, {rect.max.x, std::min(y + body, rect.max.y)}};
    y += body;
    // The header strip with the panel's label and the open toggle at its end.
    // The header is the entry's tab, without a group.
    const Rect mh = mirrored(head);
    if (usable_rect(mh)) {
      fill(mh, style->strip_fill);
      tab(ui, e.panel, mh, false, rect, nullptr);
    }
    Rect toggle{{head.max.x - k_toggle_width, head.min.y}, head.max};
    toggle = mirrored(toggle);
    const WidgetId tid = dock_id(area, "collapse", e.panel);
    const Response r = interact(ctx, tid, toggle, {true, false, true});
    register_interaction(ctx, tid);
    if (usable_rect(toggle)) text_in(toggle, e.open ? "\xE2\x88\x92" : "+", style->text_color, true);
    if (r.clicked || r.activated) output.actions.emplace_back(Action::SetStackOpen{e.panel, !e.open});
    const Permissions host = content->permissions(e.panel);
    // The target spans header and body; for a closed entry it shrinks to the header.
    targets::record(targets, {e.panel, {{e.panel, mh}}, mirrored({head.min, {head.max.x, std::max(b.max.y, head.max.y)}}),
                              mh, host.split_target, host.tab_target, style->right_to_left});
    if (e.open && usable_rect(b)) contents(ui, e.panel, b);
    rows.push_back({&e, b});
  }
  // Row handles between open bodies.
  const double scale = W > 0 ? spare / W : 0.0;
  // `items` and `open_rows` grow in step, so one index names the same entry in both. The pointers
  // stay valid because `rows` is complete by now.
  std::vector<RowItem> items;
  std::vector<const Row*> open_rows;
  for (const Row& r : rows) {
    if (!r.entry->open || r.body.height() <= 0.0f) continue;
    const Limits l = content->limits(r.entry->panel);
    items.push_back({r.body.height(), std::max(l.min.height, 1.0f), std::max(l.max.height, l.min.height)});
    open_rows.push_back(&r);
  }
  // Closed entries in between are passed over, so a handle pairs two open bodies and sits on the
  // lower edge of the upper one.
  for (std::size_t i = 0; i + 1 < open_rows.size(); ++i) {
    const Rect b = open_rows[i]->body;
    const WidgetId hid = dock_id(area, "stack-resize", open_rows[i]->entry->panel);
    const auto [lo, hi] = row_range(items, i);
    layout::ResizeHandle h;
    h.rect = mirrored({{b.min.x, b.max.y - 1}, {b.max.x, b.max.y + 1}});
    h.label = style->texts.resize_panels;
    h.range = layout::ValueRange{0.0, lo, hi};
    h.id = hid;
    h.hovered_fill = h.dragged_fill = h.focused_fill = style->accent;
    h.vertical = true;
    h.overlap = true;
    const auto shown_handle = h.show(ctx);
    register_interaction(ctx, hid);
    if (shown_handle.distance != 0.0f && scale > 0) {
      // The drag works in screen units, and dividing by `scale` turns the result back into
      // weights: at 0.5, a body dragged to 75 is stored as 150. Rows whose size stays the same get
      // no action.
      const std::vector<float> sizes = row_drag(items, i, shown_handle.distance);
      for (std::size_t k = 0; k < sizes.size(); ++k)
        if (sizes[k] != items[k].size)
          output.actions.emplace_back(Action::ResizeStack{
              open_rows[k]->entry->panel, std::clamp(float(sizes[k] / scale), 1.0f, k_max)});
    }
  }
}

void Renderer::contents(Area& ui, std::string_view panel, Rect body) {
  if (!usable_rect(body)) return;
  Context& ctx = ui.context;
  const Rect shown_rect = mirrored(body);
  if (content->opaque_body(panel)) fill_edge(shown_rect, k_opaque_edge, style->panel_fill);
  else fill(shown_rect, style->panel_fill);
  // The bodies are the host's: its own windows keep input from them.
  const ImGuiContext* g = ctx.imgui_context();
  // Read once, before the body runs, so the push and the pop stay paired.
  const bool blocked_here = g && (g->CurrentItemFlags & ImGuiItemFlags_Disabled);
  if (blocked_here) ImGui::PushItemFlag(ImGuiItemFlags_Disabled, false);
  const std::optional<Rect> used = child_area(ctx, dock_id(area, "body", panel), shown_rect,
                                              [&](Area& inner) { content->body(panel, inner); });
  if (blocked_here) ImGui::PopItemFlag();
  const float used_h = used ? used->height() : 0.0f;
  const PanelId key(panel);
  const auto it = content_sizes.find(key);
  // The index from an earlier call is handed back in, and the returned one replaces it for the
  // next call.
  const std::size_t index = float_space.record_content(it != content_sizes.end(), it != content_sizes.end() ? it->second : 0,
                                                       panel, used_h, body.height());
  content_sizes[key] = index;
  // While input is blocked, the body is still drawn and measured, but presses and hovering are not
  // noted.
  if (!g || blocked_here) return;
  const Vec2 p{g->IO.MousePos.x, g->IO.MousePos.y};
  // The mouse position is in screen space, so it is tested against the mirrored rectangle and not
  // `body`.
  if (!vt::ui::contains(shown_rect, p)) return;
  const bool pressed = g->IO.MouseClicked[0] || g->IO.MouseClicked[1] || g->IO.MouseClicked[2];
  if (pressed) {
    output.focused = key;
    ctx.memory().set_temporary(body_drag::body_press_key(area, body_drag::k_main_viewport), p);
  }
  cross.hovered_panel = key;
}

}  // namespace vt::ui::docking::render
