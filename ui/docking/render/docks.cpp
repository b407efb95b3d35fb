// Docks: the columns along one side of the main tree, laid out from the dock's outer edge, each
// with its bar (collapse button, drag handle, menu), its groups stacked with seams and handles or
// its icons, a width handle, and the drop regions the dock drop proposals read.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/docking/render/draw.h"
#include "ui/docking/render/renderer.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/layout/resize.h"
#include "ui/memory.h"

namespace vt::ui::docking::render {

namespace {

// Draws one dock and turns the input on it into `output.actions`, leaving the layout itself
// untouched. Geometry is worked out unmirrored, with start at the left, and goes through
// `mirrored` where it meets drawing, input or recorded drop regions. `dock` takes widths from
// `dock_columns` and heights from `column_layout`, then shows each column's bar and its icons or
// groups. Order matters: groups append to `targets` and `dock_groups`, which `dock` then clips and
// completes, and resize handles come after the bodies they overlap.
constexpr float k_collapse_button = 18.0f;
/// Wheel lines scroll a column this many points.
constexpr float k_points_per_line = 50.0f;

// The first panel names the column in widget ids and actions. Null means a column without panels;
// `dock` can dereference the result because `dock_columns` places no column whose first group is
// empty.
const PanelId* first_panel(const Column& c) {
  for (const Group& g : c.groups)
    if (!g.panels.empty()) return &g.panels.front();
  return nullptr;
}

// Rectangles that do not meet give an inverted result: x 0 to 10 clipped to 20 to 30 has min 20
// and max 10. Test with `usable_rect` before relying on the area.
Rect clip(Rect r, Rect to) {
  return {{std::max(r.min.x, to.min.x), std::max(r.min.y, to.min.y)},
          {std::min(r.max.x, to.max.x), std::min(r.max.y, to.max.y)}};
}

Rect unite(Rect a, Rect b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)}, {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

/// A line position within [lo + w/2, hi − w/2]; the top end wins when the range is empty.
float clamp_line(float y, float lo, float hi, float w) { return std::max(std::min(y, hi - w / 2), lo + w / 2); }

// The colour is premultiplied, so all four channels shrink together to halve the opacity without
// changing the hue. Integer division rounds down: 255 becomes 127.
Premul half(Premul c) {
  return {std::uint8_t(c.r / 2), std::uint8_t(c.g / 2), std::uint8_t(c.b / 2), std::uint8_t(c.a / 2)};
}

/// Shows a handle lying over panel bodies in a child area of its own made after them, which takes
/// the pointer from the bodies' areas along the handle's grab band.
layout::ResizeHandle::Shown over_bodies(Context& ctx, const layout::ResizeHandle& h) {
  const float m = h.grab_margin;
  const Rect band{{h.rect.min.x - m, h.rect.min.y - m}, {h.rect.max.x + m, h.rect.max.y + m}};
  layout::ResizeHandle::Shown shown;
  // If the child area does not open, the handle is shown in the current area instead, so it still
  // appears and `shown` is still filled.
  if (!child_area(ctx, dock_id(h.id, "over"), band, [&](Area&) { shown = h.show(ctx); })) shown = h.show(ctx);
  return shown;
}

}  // namespace

DockRects dock_rects(Side side, std::span<const Column> columns, const Node& main, Rect rect, const DockStyle& style,
                     DockContent& content) {
  // Right-to-left swaps the sides: a start dock is at the left normally and at the right when
  // mirrored.
  const bool left = (side == Side::start) != style.right_to_left;
  return dock_rects_on(left, columns, node_limits(main, style, content).min.width, rect, style);
}

ColumnBounds Renderer::column_bounds(const Column& c) const {
  if (c.iconic) return {style->iconic_min_width, style->iconic_max_width};
  // `min_body_height` serves as the floor for the width here, so a column of panels with tiny
  // minimums still keeps some room.
  float lo = style->min_body_height;
  float hi = std::numeric_limits<float>::infinity();
  for (const Group& g : c.groups)
    for (const PanelId& p : g.panels) {
      const Limits l = content->limits(p);
      lo = std::max(lo, l.min.width);
      hi = std::min(hi, l.max.width);
    }
  // The minimum wins a conflict: one panel needing at least 200 beside another allowing at most
  // 150 gives 200 for both bounds, never an inverted range.
  return {lo, std::max(hi, lo)};
}

DockColumns Renderer::dock_columns(Side side, std::span<const Column> columns, Rect dock) const {
  // Laid out left to right: a start dock's outer edge is its left one.
  const bool right = side == Side::end;
  DockColumns out;
  // Bounds and wants are filled for empty columns too, so that `bounds`, `wants` and `fitted`
  // share the index of `columns`.
  for (const Column& c : columns) {
    const ColumnBounds b = column_bounds(c);
    out.bounds.push_back(b);
    // An open column passes its minimum along, raised to at least 1; an iconic one passes none.
    out.wants.push_back(c.iconic ? ColumnWant{column_width(c, *style), std::nullopt}
                                 : ColumnWant{c.width, std::max(b.min, 1.0f)});
  }
  out.fitted = fit_widths(out.wants, dock.width());
  float used = 0.0f;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Skipped columns leave gaps in `placed`, which is why each entry carries its index `i` into
    // the other lists.
    if (columns[i].groups.empty() || columns[i].groups.front().panels.empty()) continue;
    // A column gets no more than what is left: in a dock 300 wide, fitted widths 200 and 150 are
    // placed as 200 and 100, and a further one gets 0.
    const float w = std::max(std::min(out.fitted[i], dock.width() - used), 0.0f);
    const Rect r = right ? Rect{{dock.max.x - used - w, dock.min.y}, {dock.max.x - used, dock.max.y}}
                         : Rect{{dock.min.x + used, dock.min.y}, {dock.min.x + used + w, dock.max.y}};
    used += w;
    out.placed.push_back({i, w, r});
  }
  return out;
}

float Renderer::group_min(const Group& g) const {
  float m = style->min_body_height;
  // The group must suit its most demanding panel, whichever tab is active: minimums 80 and 120
  // with a header of 24 give 144, provided `min_body_height` is no larger than 120.
  for (const PanelId& p : g.panels) m = std::max(m, content->limits(p).min.height);
  return m + style->header_height;
}

std::optional<std::array<float, 3>> Renderer::dock_heights(const Group& g) const {
  std::optional<std::array<float, 3>> pmf;
  for (const PanelId& p : g.panels) {
    const auto h = content->dock_heights(p);
    if (!h || !h->valid()) continue;
    // Each of the three heights takes its own maximum, so the result can mix values from different
    // panels. Panels without valid heights have no say.
    if (!pmf) pmf = std::array{h->preferred, h->minimum, h->fill};
    else pmf = std::array{std::max((*pmf)[0], h->preferred), std::max((*pmf)[1], h->minimum), std::max((*pmf)[2], h->fill)};
  }
  if (!pmf) return std::nullopt;
  const float hh = style->header_height;
  const auto [p, m, f] = *pmf;
  // The minimum is held to the preferred height, and a fill of 0 stays 0 rather than becoming a
  // bare header. With a header of 24, {150, 180, 0} becomes {174, 174, 0}.
  return std::array{hh + p, hh + std::min(p, m), f > 0.0f ? hh + f : 0.0f};
}

ColumnLayout Renderer::column_layout(const Column& c, Rect rect) const {
  ColumnLayout out;
  const float bar = std::min(style->column_bar_height, std::max(rect.height(), 0.0f));
  out.bar = {rect.min, {rect.max.x, rect.min.y + bar}};
  out.body = {{rect.min.x, rect.min.y + bar}, rect.max};
  // Iconic or squashed columns return with `heights` empty, which makes `column_groups` lay out no
  // rows.
  if (c.iconic || !usable_rect(out.body)) return out;
  std::vector<GroupSize> sizes;
  // Empty and minimized groups are passed as well, keeping `heights` in step with `c.groups`.
  for (const Group& g : c.groups) sizes.push_back({g.height, dock_heights(g), group_min(g), g.minimized});
  out.heights = group_heights(sizes, style->header_height, out.body.height());
  return out;
}

// [SECTION] The dock

void Renderer::dock(Area& ui, Side side, std::span<const Column> columns, Rect rect, float largest) {
  Context& ctx = ui.context;
  const bool right = side == Side::end;
  // Points from the outer edge into the main area, so `outer_edge + dir * d` lies d inside for
  // either side.
  const float dir = right ? -1.0f : 1.0f;
  const float outer_edge = right ? rect.max.x : rect.min.x;
  const float w = style->drop_line_width;
  if (columns.empty()) {
    const auto [hit, line] = targets::column_edge(outer_edge, rect.min.y, rect.max.y, style->dock_button_size, w);
    // The min and max calls keep the strip upright on both sides: an end dock at x 1000 with an
    // edge width of 12 gives 988 to 1000.
    const Rect strip{{std::min(outer_edge, outer_edge + dir * style->dock_edge_width), rect.min.y},
                     {std::max(outer_edge, outer_edge + dir * style->dock_edge_width), rect.max.y}};
    targets::record(dock_drops, {targets::DockTarget::NewDock{side}, mirrored(unite(hit, strip)), mirrored(line), true});
    return;
  }
  if (usable_rect(rect)) draw::fill(mirrored(rect), style->panel_fill);
  const DockColumns cols = dock_columns(side, columns, rect);
  bool squeezed = false;
  // Any column not shown at its wanted width marks the dock as squeezed, which decides below
  // whether a resize must store the other widths too.
  for (std::size_t i = 0; i < cols.fitted.size(); ++i) squeezed = squeezed || cols.fitted[i] != cols.wants[i].width;
  // On screen the dock's outer edge is at the right for an end dock left to right.
  const bool right_on_screen = right != style->right_to_left;

  for (const PlacedColumn& pc : cols.placed) {
    const Column& col = columns[pc.index];
    const PanelId& first = *first_panel(col);
    const float outer = right ? pc.rect.max.x : pc.rect.min.x;
    const float inner = right ? pc.rect.min.x : pc.rect.max.x;
    // Marks where this column's entries begin, so that its side zones can be filled in after its
    // groups have been added.
    const std::size_t groups_before = dock_groups.size();
    if (usable_rect(pc.rect)) {
      std::vector<PanelId> panels;
      for (const Group& g : col.groups) panels.insert(panels.end(), g.panels.begin(), g.panels.end());
      const Extent as_window = group_float_size(panels, {pc.rect.width(), pc.rect.height()});
      // Every panel of the column gets the same size, worked out from the whole column and its
      // present extent.
      for (const PanelId& p : panels) float_space.column_sizes.emplace_back(p, as_window);
      const ColumnLayout cl = column_layout(col, pc.rect);
      if (usable_rect(cl.bar)) draw::fill(mirrored(cl.bar), style->strip_fill);

      // The collapse button at the bar's outer end, the drag bar over the rest.
      const float bw = std::min(k_collapse_button, cl.bar.width());
      const Rect button = right ? Rect{{cl.bar.max.x - bw, cl.bar.min.y}, cl.bar.max}
                                : Rect{cl.bar.min, {cl.bar.min.x + bw, cl.bar.max.y}};
      if (usable_rect(button)) {
        const WidgetId id = dock_id(area, "column-collapse", first);
        const Response r = interact(ctx, id, mirrored(button), {true, false, true});
        register_interaction(ctx, id);
        // An open column's arrow points to the dock's outer edge, an iconic one's away from it.
        // For a dock at the right, open gives right and iconic gives left.
        const bool pointing_right = right_on_screen != col.iconic;
        draw::text_in(mirrored(button), pointing_right ? "\xC2\xBB" : "\xC2\xAB",
                      r.hovered || r.has_focus ? style->text_color : style->weak_text_color, true);
        if (r.clicked_by[0] || r.activated) output.actions.emplace_back(Action::SetIconic{first, !col.iconic});
      }
      const Rect bar = right ? Rect{cl.bar.min, {button.min.x, cl.bar.max.y}} : Rect{{button.max.x, cl.bar.min.y}, cl.bar.max};
      if (usable_rect(bar)) {
        bool movable = true;
        // A single fixed panel pins the whole column. The bar still takes clicks then, so
        // collapsing and the menu keep working.
        for (const Group& g : col.groups)
          for (const PanelId& p : g.panels) movable = movable && permissions(p).movable;
        const WidgetId id = dock_id(area, "column-bar", first);
        const Rect shown = mirrored(bar);
        const Response r = interact(ctx, id, shown, {true, true, true});
        register_interaction(ctx, id);
        if (movable && (r.hovered || r.dragged)) ctx.set_cursor_icon(r.dragged ? CursorIcon::grabbing : CursorIcon::grab);
        // The drag is recorded once: while a group drag is stored, later frames must not replace
        // its grab point and source rectangle.
        if (movable && drag_moved(ctx, r) && !ctx.memory().temporary<GroupDrag>(dock_key(area, keys::group_drag))) {
          const Rect source = mirrored(pc.rect);
          const Vec2 grab = r.press_origin.value_or(Vec2{(shown.min.x + shown.max.x) / 2, (shown.min.y + shown.max.y) / 2});
          ctx.memory().set_temporary(dock_key(area, keys::group_drag),
                                     GroupDrag{first, panels, {source.min.x, source.min.y, source.width(), source.height()},
                                               grab, source, GroupDrag::Kind::column_move});
        }
        if (r.double_clicked) output.actions.emplace_back(Action::SetIconic{first, !col.iconic});
        if (r.hovered || r.has_focus)
          draw::stroke({{shown.min.x + 1, shown.min.y + 1}, {shown.max.x - 1, shown.max.y - 1}}, 1.0f, half(style->accent));
        column_menu(ctx, col, id, r);
      }

      if (col.iconic && usable_rect(cl.body)) {
        const Rect body = mirrored(cl.body);
        iconic.strips.push_back(body);
        for (const Group& g : col.groups)
          for (const PanelId& p : g.panels) {
            iconic.widths.emplace_back(p, col.width);
            // Opened for the host (a panel shown from a menu), it stands in front of floating windows.
            if (raise && *raise == p) {
              move_to_top(ctx, flyout_layer(area));
              open_flyout(ctx, area, Open{p});
            }
          }
        // The height follows from the counts: with an icon size of 24, groups of 3 and 2 panels
        // need 34 * 5 + 7 = 177. Empty groups add nothing.
        float need = 0.0f;
        std::size_t groups = 0;
        for (const Group& g : col.groups)
          if (!g.panels.empty()) need += (style->icon_size + 10.0f) * float(g.panels.size()), ++groups;
        need += 7.0f * float(groups > 0 ? groups - 1 : 0);
        // The half point of slack keeps rounding differences from turning on scrolling.
        if (need > body.height() + 0.5f) {
          const float offset = scrolled(ctx, dock_id(area, "icon-scroll", first), body, need);
          (void)child_area(ctx, dock_id(area, "icon-column", first), body, [&](Area& inner) {
            // The content rectangle moves up by the offset, while `body` stays put as the visible
            // part.
            icon_groups(inner, col, {{body.min.x, body.min.y - offset}, {body.max.x, body.min.y - offset + need}}, body,
                        right_on_screen);
          });
        } else {
          icon_groups(ui, col, body, body, right_on_screen);
        }
      } else if (!col.iconic && usable_rect(cl.body)) {
        // Targets from this index on belong to this column; those of earlier columns must not be
        // clipped to its body.
        const std::size_t targets_before = targets.size();
        float total = 0.0f;
        for (const float h : cl.heights) total += h;
        if (total > cl.body.height() + 0.5f) {
          const float offset = scrolled(ctx, dock_id(area, "column-scroll", first), mirrored(cl.body), total);
          (void)child_area(ctx, dock_id(area, "dock-column", first), mirrored(cl.body), [&](Area& inner) {
            // Just the top moves up with the offset; the rows are stacked from there by their
            // heights. The last argument stays the unscrolled body, used for clipping.
            column_groups(inner, col, cl.heights, {{cl.body.min.x, cl.body.min.y - offset}, cl.body.max}, cl.body);
          });
        } else {
          column_groups(ui, col, cl.heights, cl.body, cl.body);
        }
        const Rect body = mirrored(cl.body);
        for (std::size_t i = targets_before; i < targets.size(); ++i) {
          targets::DropTarget& t = targets[i];
          // Scrolled groups reach beyond the body, so their drop areas are cut back, or a drop
          // over the bar could hit a group that is out of sight.
          t.rect = clip(t.rect, body);
          if (t.strip) {
            t.strip = clip(*t.strip, body);
            // A strip scrolled fully out of view is dropped, not left as an inverted rectangle.
            if (!usable_rect(*t.strip)) t.strip.reset();
          }
          for (auto& tab : t.tabs)
            if (usable_rect(tab.second)) tab.second = clip(tab.second, body);
        }
      }
      draw::stroke(mirrored(pc.rect), style->separator_stroke.width, style->separator_stroke.colour);
    }

    // The column's edges: a new column before it at its outer edge, after it at its inner one.
    const auto [outer_hit, outer_line] = targets::column_edge(outer, rect.min.y, rect.max.y, style->dock_button_size, w);
    const auto [inner_hit, inner_line] = targets::column_edge(inner, rect.min.y, rect.max.y, style->dock_button_size, w);
    const targets::DockTarget before{targets::DockTarget::NewColumn{first, false}};
    const targets::DockTarget after{targets::DockTarget::NewColumn{first, true}};
    // Left and right on screen.
    const bool outer_left = !right_on_screen;
    // Zones 0 and 1 are left and right on screen. For a dock at the right the outer edge is the
    // right one, so zone 1 inserts before the column and zone 0 after it.
    for (std::size_t i = groups_before; i < dock_groups.size(); ++i) {
      dock_groups[i].zones[outer_left ? 0 : 1] = std::pair{before, mirrored(outer_line)};
      dock_groups[i].zones[outer_left ? 1 : 0] = std::pair{after, mirrored(inner_line)};
    }
    // Further columns need no outer target of their own, as their outer edge is the inner edge of
    // the column before, recorded as `after`. The line is moved inside because half of it would
    // fall outside the dock.
    if (pc.index == 0) {
      const Rect just_inside = right ? Rect{{outer - w, rect.min.y}, {outer, rect.max.y}}
                                     : Rect{{outer, rect.min.y}, {outer + w, rect.max.y}};
      targets::record(dock_drops, {before, mirrored(outer_hit), mirrored(just_inside), true});
    }
    targets::record(dock_drops, {after, mirrored(inner_hit), mirrored(inner_line), false});
  }

  // Width handles at each column's inner edge.
  float fitted_sum = 0.0f;
  // The sum uses fitted widths of placed columns, so skipped ones take no room from the limits
  // below.
  for (const PlacedColumn& pc : cols.placed) fitted_sum += cols.fitted[pc.index];
  for (const PlacedColumn& pc : cols.placed) {
    if (pc.width < 1.0f) continue;
    const Column& col = columns[pc.index];
    const PanelId& first = *first_panel(col);
    const ColumnBounds b = cols.bounds[pc.index];
    // The width left when the other columns keep theirs: with `largest` 600 and columns of 200 and
    // 250, the first may grow to 350.
    const float room = largest - (fitted_sum - cols.fitted[pc.index]);
    // The room beats the minimum: with 100 left and a minimum of 180, both `hi` and `lo` become
    // 100. This keeps `lo <= hi`, which `std::clamp` requires.
    const float hi = std::max(std::min(b.max, room), std::max(std::min(b.min, room), 0.0f));
    const float lo = std::min(b.min, hi);
    const float inner = right ? pc.rect.min.x : pc.rect.max.x;
    const WidgetId id = dock_id(area, "column-resize", first);
    layout::ResizeHandle h;
    h.rect = mirrored({{inner - 1, rect.min.y}, {inner + 1, rect.max.y}});
    h.label = style->texts.resize_panels;
    h.range = layout::ValueRange{pc.width, lo, hi};
    h.id = id;
    h.hovered_fill = h.dragged_fill = h.focused_fill = style->accent;
    h.grab_margin = 3.0f;
    h.reversed = right_on_screen;
    h.overlap = true;
    const auto shown = over_bodies(ctx, h);
    register_interaction(ctx, id);
    // The distance is measured on screen, so right-to-left flips it back into the unmirrored
    // layout that `dir` refers to.
    const float delta = style->right_to_left ? -shown.distance : shown.distance;
    // In an end dock, moving the handle left widens the column: width 240 and a delta of -30 give
    // 270, if the limits allow it.
    const float wanted = std::clamp(pc.width + dir * delta, lo, hi);
    // The negated comparison also turns away a width that is not a number.
    if (delta == 0.0f || !(wanted > 0.0f) || wanted == pc.width) continue;
    if (col.iconic) output.actions.emplace_back(Action::ResizeIconic{first, wanted});
    else output.actions.emplace_back(Action::ResizeColumn{first, wanted});
    if (!squeezed) continue;
    // The widths the user saw become the stored ones, or the others jump on release.
    for (const PlacedColumn& other : cols.placed) {
      const Column& oc = columns[other.index];
      // Iconic columns are left out because their width has a separate action. Two columns stored
      // at 300 but shown at 200 keep the second at 200 when the first is dragged.
      if (other.index == pc.index || oc.iconic || !(cols.fitted[other.index] > 0.0f)) continue;
      output.actions.emplace_back(Action::ResizeColumn{*first_panel(oc), cols.fitted[other.index]});
    }
  }
}

bool Renderer::drag_moved(Context& ctx, const Response& r) {
  const ImGuiContext* g = ctx.imgui_context();
  // ImGui marks a missing mouse with an invalid position, which would otherwise count as a huge
  // movement.
  if (!r.dragged || !r.press_origin || !g || !ImGui::IsMousePosValid(&g->IO.MousePos)) return false;
  // Measured from the press to the present position, not along the path, so moving back near the
  // press makes it false again.
  return std::hypot(g->IO.MousePos.x - r.press_origin->x, g->IO.MousePos.y - r.press_origin->y) >= k_tab_drag_threshold;
}

float Renderer::scrolled(Context& ctx, WidgetId id, Rect visible, float content_height) {
  const MemoryId key = dock_key(id, "offset");
  float offset = ctx.memory().temporary_or(key, 0.0f);
  const ImGuiContext* g = ctx.imgui_context();
  // The wheel counts just while the mouse is over the visible part, so columns side by side scroll
  // separately.
  if (g && ImGui::IsMousePosValid(&g->IO.MousePos) && vt::ui::contains(visible, {g->IO.MousePos.x, g->IO.MousePos.y}))
    for (const InputEvent& e : ctx.input_events())
      if (const auto* s = std::get_if<event::Scroll>(&e))
        offset -= s->unit == WheelUnit::point ? s->delta.y : s->delta.y * k_points_per_line;
  // Clamping on each call also pulls the offset back when the content shrinks. Content of 500 in a
  // view of 300 allows 0 to 200; content that fits allows just 0.
  offset = std::clamp(std::isfinite(offset) ? offset : 0.0f, 0.0f, std::max(content_height - visible.height(), 0.0f));
  ctx.memory().set_temporary(key, offset);
  return offset;
}

void Renderer::column_menu(Context& ctx, const Column& col, WidgetId bar, const Response& r) {
  const ImGuiID popup = ImGuiID(dock_id(bar, "menu"));
  // A secondary click or keyboard activation opens the menu, and a primary click on the bar closes
  // an open one. `dock` has to call this each frame, since the popup is drawn from here.
  if (r.clicked_by[1] || r.activated) ImGui::OpenPopupEx(popup);
  else if (r.clicked_by[0] && ImGui::IsPopupOpen(popup, 0))
    ImGui::ClosePopupToLevel(ImGui::GetCurrentContext()->BeginPopupStack.Size, true);
  if (!ImGui::IsPopupOpen(popup, 0)) return;
  const ImGuiContext* g = ctx.imgui_context();
  // The position must be set before the popup begins, and just on the frame of the click, or the
  // menu would follow the mouse.
  if (r.clicked_by[1] && g) ImGui::SetNextWindowPos(g->IO.MousePos);
  // `EndPopup` may be called only after a successful begin, hence the early return.
  if (!ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings))
    return;
  const std::string& text = col.iconic ? style->texts.expand_panels : style->texts.collapse_to_icons;
  if (ImGui::Selectable(text.c_str())) {
    output.actions.emplace_back(Action::SetIconic{*first_panel(col), !col.iconic});
    ImGui::CloseCurrentPopup();
  }
  if (auto_collapse_item()) output.events.push_back({DockEvent::ToggleAutoCollapse{}});
  ImGui::EndPopup();
}

void Renderer::column_groups(Area& ui, const Column& col, std::span<const float> heights, Rect body, Rect visible) {
  Context& ctx = ui.context;
  const float w = style->drop_line_width;
  const std::vector<Rect> rows = stacked(body, heights);
  const Rect shown_visible = mirrored(visible);
  // Insertion lines stay inside the visible body even when the group edge is scrolled away: with a
  // view from 100 to 400 and a line width of 4, an edge at 90 is drawn at 102.
  auto line_at = [&](float y) {
    return mirrored(targets::horizontal_line(clamp_line(y, visible.min.y, visible.max.y, w), visible.min.x, visible.max.x, w));
  };
  const Group* previous = nullptr;
  const Group* last = nullptr;
  float end = body.min.y;
  for (std::size_t gi = 0; gi < col.groups.size() && gi < rows.size(); ++gi) {
    const Group& g = col.groups[gi];
    const Rect gr = rows[gi];
    // Taken before the empty check so that the free space below is measured from the last row,
    // whether or not it has panels.
    end = gr.max.y;
    if (g.panels.empty()) continue;
    group(ui, g.panels, g.active, g.minimized, gr, GroupHome{GroupHome::Kind::dock_column, {}});
    if (previous) {
      // The seam's drop area reaches half an icon row into both neighbours and is named by the
      // first panel of the group above.
      const float h = style->icon_row_height / 2;
      const Rect hit = clip(mirrored({{gr.min.x, gr.min.y - h}, {gr.max.x, gr.min.y + h}}), shown_visible);
      if (usable_rect(hit)) targets::record(dock_drops, {targets::DockTarget::Seam{previous->panels.front()}, hit, line_at(gr.min.y), false});
    }
    // Minimized groups count as neighbours too, so this comes before they are skipped: they have
    // seams but no body to drop on.
    previous = last = &g;
    if (g.minimized) continue;
    const float header = draw::headerless(g.panels, *content) ? 0.0f : style->header_height;
    const Rect gbody = clip(mirrored({{gr.min.x, gr.min.y + header}, gr.max}), shown_visible);
    if (!usable_rect(gbody)) continue;
    DockGroup dg;
    dg.body = gbody;
    // Zones 2 and 3 are the top and bottom edges of the group; `dock` adds 0 and 1, which concern
    // the whole column.
    dg.zones[2] = std::pair{targets::DockTarget{targets::DockTarget::GroupEdge{g.panels.front(), false}}, line_at(gr.min.y)};
    dg.zones[3] = std::pair{targets::DockTarget{targets::DockTarget::GroupEdge{g.panels.front(), true}}, line_at(gr.max.y)};
    // Joining depends on the active panel alone, and an active index out of range rules it out.
    dg.joinable = g.active < g.panels.size() && content->permissions(g.panels[g.active]).tab_target;
    dock_groups.push_back(std::move(dg));
  }
  // When the rows do not fill the body, the empty rest accepts a drop behind the last group that
  // has panels.
  if (last && end < body.max.y) {
    const Rect hit = clip(mirrored({{body.min.x, end}, body.max}), shown_visible);
    if (usable_rect(hit))
      targets::record(dock_drops, {targets::DockTarget::GroupEdge{last->panels.front(), true}, hit, line_at(end), false});
  }

  // Handles between open groups.
  std::vector<RowItem> items;
  // Maps positions in `items` back to groups. With the middle one of three groups minimized it
  // holds {0, 2}, and the one handle sits at the bottom of group 0.
  std::vector<std::size_t> open;
  for (std::size_t gi = 0; gi < col.groups.size() && gi < rows.size(); ++gi) {
    const Group& g = col.groups[gi];
    if (g.minimized || g.panels.empty()) continue;
    items.push_back({heights[gi], group_min(g), std::numeric_limits<float>::infinity()});
    open.push_back(gi);
  }
  for (std::size_t i = 0; i + 1 < open.size(); ++i) {
    const Rect upper = rows[open[i]];
    const PanelId& panel = col.groups[open[i]].panels.front();
    const WidgetId id = dock_id(area, "group-resize", panel);
    const auto [lo, hi] = row_range(items, i);
    layout::ResizeHandle h;
    h.rect = mirrored({{upper.min.x, upper.max.y - 1}, {upper.max.x, upper.max.y + 1}});
    h.label = style->texts.resize_panels;
    // `row_range` gives offsets, not sizes: a row of 200 with offsets -80 and 120 may range from
    // 120 to 320.
    h.range = layout::ValueRange{items[i].size, items[i].size + lo, items[i].size + hi};
    h.id = id;
    h.hovered_fill = h.dragged_fill = h.focused_fill = style->accent;
    h.vertical = true;
    h.overlap = true;
    const auto shown = over_bodies(ctx, h);
    register_interaction(ctx, id);
    if (shown.distance == 0.0f) continue;
    const std::vector<float> sizes = row_drag(items, i, shown.distance);
    // A drag can change more rows than the two at the handle, so all are compared, and just the
    // changed ones produce an action.
    for (std::size_t k = 0; k < sizes.size(); ++k)
      if (sizes[k] != items[k].size)
        output.actions.emplace_back(Action::ResizeGroup{col.groups[open[k]].panels.front(), sizes[k]});
  }
}

}  // namespace vt::ui::docking::render
