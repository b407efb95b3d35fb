// Icon columns: a collapsed dock column drawn as a strip of panel icons grouped like its tab
// groups, with a grip per group and drop lines between them; a click opens the panel's group in a
// flyout beside the strip, which lives only while its strip asks for it, closes by itself under
// auto-collapse, and is reported to the host once per change.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "ui/docking/chrome.h"
#include "ui/docking/window_chrome.h"
#include "ui/docking/render/draw.h"
#include "ui/docking/render/renderer.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/memory.h"

namespace vt::ui::docking::render {

using draw::pointer;

namespace {

/// Height of a group's float size when it has none to give.
constexpr float k_default_float_height = 320.0f;
constexpr float k_group_gap = 7.0f;
constexpr float k_min_flyout_height = 120.0f;

// Rectangles that do not overlap give a maximum below the minimum, so a result can have negative
// width or height.
Rect clip(Rect r, Rect to) {
  return {{std::max(r.min.x, to.min.x), std::max(r.min.y, to.min.y)},
          {std::min(r.max.x, to.max.x), std::min(r.max.y, to.max.y)}};
}

bool holds(const Group& g, std::string_view panel) {
  return std::find(g.panels.begin(), g.panels.end(), panel) != g.panels.end();
}

bool positive(std::optional<float> v) { return v && std::isfinite(*v) && *v > 0.0f; }

MemoryId reported_key(WidgetId area) { return dock_key(area, "flyout-reported"); }
// Holds the rectangle the flyout had when last drawn; the dismissal test runs before this frame's
// rectangle is worked out.
MemoryId rect_key(WidgetId area) { return dock_key(area, "flyout-rect"); }

}  // namespace

MemoryId flyout_key(WidgetId area) { return dock_key(area, "flyout"); }

// One key per area holds one record, so opening a panel replaces whichever was open.
void open_flyout(Context& ctx, WidgetId area, Open open) { ctx.memory().set_temporary(flyout_key(area), std::move(open)); }

void close_flyout(Context& ctx, WidgetId area) { ctx.memory().remove(flyout_key(area)); }

// Returns a copy, so a caller's value stays usable after a click has replaced or removed the
// stored record.
std::optional<Open> flyout(Context& ctx, WidgetId area) {
  if (const Open* o = ctx.memory().temporary<Open>(flyout_key(area))) return *o;
  return std::nullopt;
}

// The frame drawn in `Renderer::flyout` takes its id from here, so raising this layer raises that
// window.
LayerId flyout_layer(WidgetId area) { return {Band::middle, dock_id(area, "flyout")}; }

std::optional<float> Iconic::float_width(std::string_view panel) const {
  for (const auto& [p, w] : widths)
    if (p == panel) return w;
  return std::nullopt;
}

// The centre of the drop line decides which strip is meant. Strips are tested one point smaller on
// each side, so a line centred on the very border matches none.
std::optional<Rect> Iconic::outline(Rect line, const DockStyle& style) const {
  const Vec2 c{(line.min.x + line.max.x) / 2, (line.min.y + line.max.y) / 2};
  for (const Rect& s : strips) {
    const Rect in{{s.min.x + 1, s.min.y + 1}, {s.max.x - 1, s.max.y - 1}};
    if (!vt::ui::contains(in, c)) continue;
    draw::stroke(in, 2.0f, style.accent);
    return in;
  }
  return std::nullopt;
}

// [SECTION] The strip

void Renderer::icon_groups(Area& ui, const Column& column, Rect strip, Rect visible, bool left) {
  Context& ctx = ui.context;
  // Taken before the icons handle their clicks; it is read again after them, when the flyout
  // request is made.
  const std::optional<Open> open = render::flyout(ctx, area);
  const float cell = style->icon_size + 10.0f;
  const float x0 = strip.min.x, x1 = strip.max.x;
  const float w = style->drop_line_width;
  // Leaving out empty groups means `panels.front()` below has an element, and that gaps and end
  // zones count only groups that are drawn.
  std::vector<const Group*> groups;
  for (const Group& g : column.groups)
    if (!g.panels.empty()) groups.push_back(&g);
  float end = strip.min.y;
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const Group& g = *groups[gi];
    // With 26 point cells and the strip starting at 100, groups of two and one icons take 100 to
    // 152 and 159 to 185, with the separator at 155.5.
    const float start = gi == 0 ? strip.min.y : end + k_group_gap;
    if (gi > 0) {
      const float y = end + k_group_gap / 2;
      if (ImGuiWindow* win = ImGui::GetCurrentWindow(); win && style->separator_stroke.width > 0.0f)
        win->DrawList->AddLine({x0 + 4, y}, {x1 - 4, y}, draw::colour(style->separator_stroke.colour),
                               style->separator_stroke.width);
    }
    const float block_end = start + float(g.panels.size()) * cell;
    const bool open_group = open && holds(g, open->panel);
    for (std::size_t i = 0; i < g.panels.size(); ++i)
      icon(ui, g.panels[i], g, {{x0, start + float(i) * cell}, {x1, start + float(i + 1) * cell}}, visible, open_group);

    // The group's floating size comes from the column's full width, not the strip's, with
    // `min_body_height` serving as the lower bound for width too.
    const float float_width = std::max(column.width, style->min_body_height);
    const float float_height = std::max(positive(g.height) ? *g.height : k_default_float_height, style->header_height);
    record_float(g.panels, {strip.width(), cell}, {float_width, float_height});

    // The grip from the previous group's end to 4 points into this group.
    const Rect grip{{x0, end}, {x1, std::min(start + 4.0f, block_end)}};
    // The first group has no gap above it, so its grip is 4 points high; later grips are 11, the
    // gap of 7 plus 4.
    if (usable_rect(grip)) {
      bool movable = true;
      // One panel that may not move holds the whole group in place.
      for (const PanelId& p : g.panels) movable = movable && permissions(p).movable;
      const WidgetId id = dock_id(area, "icon-grip", g.panels.front());
      const Response r = interact(ctx, id, grip, {false, true, true});
      register_interaction(ctx, id);
      if (movable && (r.hovered || r.dragged)) ctx.set_cursor_icon(r.dragged ? CursorIcon::grabbing : CursorIcon::grab);
      // A group drag already stored for this area is left alone, so its origin and source are not
      // overwritten while it runs.
      if (movable && drag_moved(ctx, r) && !ctx.memory().temporary<GroupDrag>(dock_key(area, keys::group_drag))) {
        const float gw = float_width, gh = float_height;
        // The source has the size the group would float at, not the size of its icons.
        const Rect source{{x0, start}, {x0 + gw, start + gh}};
        // By the time a drag is recognised the pointer has moved, so the press point is preferred;
        // the pointer and then the grip's centre are fallbacks.
        const Vec2 grab = r.press_origin ? *r.press_origin
                                         : pointer(ctx).value_or(Vec2{(grip.min.x + grip.max.x) / 2, (grip.min.y + grip.max.y) / 2});
        ctx.memory().set_temporary(dock_key(area, keys::group_drag),
                                   GroupDrag{g.panels.front(), g.panels, {x0, start, gw, gh}, grab, source,
                                             GroupDrag::Kind::group_move});
        // Closing before the check below, which reads the stored record again, means this group
        // makes no flyout request in the frame its drag starts.
        close_flyout(ctx, area);
      }
    }
    end = block_end;

    // After the group's clicks: a flyout opened by them shows this frame.
    if (const auto now = render::flyout(ctx, area); now && holds(g, now->panel))
      iconic.request = FlyoutRequest{g, clip({{x0, start}, {x1, block_end}}, visible), visible, column.width, left};

    // Drop lines before and after the group, across the visible strip.
    if (!(visible.width() > 0.0f) || !std::isfinite(visible.width()) || visible.width() > k_max_coordinate) continue;
    const float T = visible.min.y, U = visible.max.y, P = start, Q = block_end, mid = (P + Q) / 2;
    // Zones left empty by clipping to the visible strip are skipped, and the line is moved inwards
    // by half its width so that it is not cut at the strip's ends.
    auto add = [&](float top, float bottom, float at, bool below) {
      if (!(bottom - top > 0.0f) || bottom - top > k_max_coordinate) return;
      const float y = std::min(U - w / 2, std::max(at, T + w / 2));
      targets::record(dock_drops, {targets::DockTarget::GroupEdge{g.panels.front(), below},
                                   {{visible.min.x, top}, {visible.max.x, bottom}},
                                   targets::horizontal_line(y, visible.min.x, visible.max.x, w), false});
    };
    // The upper half of a group drops before it and the lower half after it; neighbours share the
    // gap at its middle, and the first and last zones reach the strip's ends. For groups at 100 to
    // 152 and 159 to 185 in a strip visible from 100 to 400, the zones meet at 126, 155.5 and 172.
    add(gi == 0 ? T : std::max(P - k_group_gap / 2, T), std::min(mid, U), P, false);
    add(std::max(mid, T), gi + 1 == groups.size() ? U : std::min(Q + k_group_gap / 2, U), Q, true);
  }
}

void Renderer::icon(Area& ui, const PanelId& panel, const Group& group, Rect cell, Rect visible, bool open_group) {
  Context& ctx = ui.context;
  // State before this icon's own click, so a click shows in its highlight from the next frame.
  const std::optional<Open> open = render::flyout(ctx, area);
  const bool is_open = open && open->panel == panel;
  const bool movable = permissions(panel).movable;
  const WidgetId id = dock_id(area, "icon", panel);
  const Response r = interact(ctx, id, cell, {true, movable, true});
  register_interaction(ctx, id);
  ImGuiWindow* win = ImGui::GetCurrentWindow();
  const float x0 = cell.min.x, x1 = cell.max.x, t = cell.min.y, b = cell.max.y;
  if (win && (is_open || r.hovered))
    win->DrawList->AddRectFilled({x0 + 2, t + 2}, {x1 - 2, b - 2}, draw::colour(style->hover_fill), 3.0f);
  // As on tabs, a focus the pointer gave shows no ring until the keyboard moves it.
  const MemoryId pointer_focus = dock_key(id, "pointer-focus");
  // The keys are handled before the pointer, so when both come in one frame the pointer wins and
  // no ring is drawn.
  for (const InputEvent& e : ctx.input_events())
    if (const auto* k = std::get_if<event::Key>(&e); k && k->pressed && (k->key == "Tab" || k->key.starts_with("Arrow")))
      ctx.memory().remove(pointer_focus);
  if (r.clicked || r.dragged) ctx.memory().set_temporary(pointer_focus, true);
  if (win && r.has_focus && !ctx.memory().temporary<bool>(pointer_focus)) win->DrawList->AddRect({x0 + 1, t + 1}, {x1 - 1, b - 1}, draw::colour(style->accent), 3.0f, 0, 1.0f);

  const float s = style->icon_size;
  // Centred in the minimum strip width rather than the cell, so icons keep their place when the
  // strip is widened. A 16 point icon in a minimum of 36 sits 10 points in.
  const float ix = x0 + std::max((style->iconic_min_width - s) / 2, 2.0f);
  const float iy = (t + b - s) / 2;
  const Rect square{{ix, iy}, {ix + s, iy + s}};
  const Premul colour = is_open ? style->text_color : style->weak_text_color;
  // `paint_icon` reports nothing back, so an unchanged vertex count is the sign that it drew no
  // icon.
  const int before = win ? win->DrawList->VtxBuffer.Size : 0;
  if (usable_rect(square)) {
    Area where{ui.context, square};
    content->paint_icon(panel, where);
  }
  const std::string logical = content->logical_label(panel);
  if (win && win->DrawList->VtxBuffer.Size == before && usable_rect(square)) {
    // No icon of the host's: a framed initial.
    win->DrawList->AddRect({square.min.x, square.min.y}, {square.max.x, square.max.y}, draw::colour(colour), 3.0f, 0, 1.0f);
    const std::string initial = base::ascii_uppered(logical.substr(0, 1));
    draw::text_in(square, initial, colour, true);
  }
  // The visible width decides, not the cell's: a strip too narrow for labels names the panel in a
  // tooltip instead.
  if (visible.width() < style->icon_label_width) {
    if (r.hovered && !r.dragged && win) ImGui::SetTooltip("%s", logical.c_str());
  } else {
    const Rect label{{square.max.x + 6, t}, {x1, b}};
    if (usable_rect(label)) draw::text_in(label, content->label(panel, *style), colour, false, 0.0f);
  }

  if (r.clicked_by[0] || r.activated) {
    // Clicking the open panel's icon closes the flyout and sends no action. Clicking another icon
    // of the same group switches panels without raising the layer again, since that flyout is
    // already up.
    if (is_open) {
      close_flyout(ctx, area);
    } else {
      if (!open_group) move_to_top(ctx, flyout_layer(area));
      open_flyout(ctx, area, Open{panel});
      output.actions.emplace_back(Action::Activate{panel});
      output.focused = panel;
    }
  }
  // `begin_drag` comes last because it has effects: it must run only when the icon may move and no
  // drag is stored, and the flyout closes only if it succeeds.
  if (movable && drag_moved(ctx, r) && !ctx.memory().temporary<Drag>(dock_key(area, keys::drag)) &&
      begin_drag(ctx, area, panel, cell))
    close_flyout(ctx, area);
  (void)group;
}

// [SECTION] The flyout

bool Renderer::flyout_dismissed(Context& ctx, Rect visible) {
  // A mutable reference, because the Escape press is taken out of the list.
  auto& events = ctx.input_events();
  // During a drag Escape is left in the events for other readers and does not close the flyout.
  const bool dragging = ctx.memory().temporary<Drag>(dock_key(area, keys::drag)) ||
                        ctx.memory().temporary<GroupDrag>(dock_key(area, keys::group_drag));
  if (!dragging) {
    const auto escape = std::find_if(events.begin(), events.end(), [](const InputEvent& e) {
      const auto* k = std::get_if<event::Key>(&e);
      return k && k->pressed && k->key == "Escape";
    });
    if (escape != events.end()) {
      // Removed so that code reading the events later does not act on the same press.
      events.erase(escape);
      return true;
    }
  }
  const auto p = pointer(ctx);
  // Without a pointer position there is nothing to say the user has left, so the flyout stays.
  if (!p) return false;
  // Tests the rectangle stored when the flyout was last drawn. On the frame it opens there may be
  // none yet, and the strip test below keeps it open while the pointer is on the icon.
  if (const Rect* last = ctx.memory().temporary<Rect>(rect_key(area)); last && vt::ui::contains(*last, *p)) return false;
  if (vt::ui::contains(visible, *p)) return false;
  // A menu, popup or tooltip keeps the flyout; the layout, the canvas and floating windows do not.
  if (const auto layer = layer_under_pointer(ctx); layer && layer->band >= Band::foreground) return false;
  // Dear ImGui's own popups are checked through its hovered window. A child window inside a popup
  // is traced to its root, which carries the popup or tooltip flag.
  if (const ImGuiContext* g = ctx.imgui_context(); g && g->HoveredWindow) {
    const ImGuiWindow* root = g->HoveredWindow->RootWindow ? g->HoveredWindow->RootWindow : g->HoveredWindow;
    if (root->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)) return false;
  }
  return true;
}

void Renderer::flyout(Area& ui) {
  Context& ctx = ui.context;
  // Relies on the strip having been drawn earlier in the frame, since `icon_groups` sets the
  // request.
  std::optional<FlyoutRequest> req = std::move(iconic.request);
  // Moving from an optional leaves it engaged, so without this reset an old request would keep the
  // flyout alive after its strip is gone.
  iconic.request.reset();
  if (!req) {
    // No strip asked, for instance because the panel left it or the column was expanded, so the
    // stored state is dropped too and the flyout does not reappear later.
    close_flyout(ctx, area);
    ctx.memory().remove(rect_key(area));
    return;
  }
  const Group& g = req->group;
  if (g.active >= g.panels.size()) return;
  // The group's active tab decides what is shown and measured, not the panel named in the stored
  // record.
  const PanelId& panel = g.panels[g.active];
  if (auto_collapse && flyout_dismissed(ctx, req->visible)) {
    close_flyout(ctx, area);
    ctx.memory().remove(rect_key(area));
    return;
  }
  const float asked = content->floating_size(panel).height;
  // The host's height comes first, then the group's own, then 320.
  float height = std::isfinite(asked) && asked > 0.0f ? asked : positive(g.height) ? *g.height : k_default_float_height;
  // Fitting content can only lower the height. From 320 with a 24 point header, content of 150
  // gives 174, and content of 60 gives 84, raised to 120.
  for (const FloatSpace::ContentHeight& e : float_space.content_heights)
    if (e.panel == panel && e.fits) height = std::min(std::max(e.height + style->header_height, k_min_flyout_height), height);
  const Rect bounds = clip(area_rect, screen_rect);
  // The bounds win over the minimum, so a narrow area gives a flyout thinner than
  // `min_body_height`.
  const float w = std::min(std::max(req->width, style->min_body_height), bounds.width());
  const float h = std::min(std::max(height, style->header_height + style->min_body_height), bounds.height());
  // With `left` set, the flyout's right edge touches the strip; otherwise its left edge does.
  const float x = req->left ? req->visible.min.x - w : req->visible.max.x;
  // Starts level with the group's icons and moves up only as far as needed: a block at 500 with a
  // height of 320 in bounds from 0 to 700 gives 380. The inner maximum keeps the clamp's bounds in
  // order.
  const float y = std::clamp(req->block.min.y, bounds.min.y, std::max(bounds.max.y - h, bounds.min.y));
  chrome::FloatingFrame frame;
  frame.rect = {{x, y}, {x + w, y + h}};
  frame.min_size = {0, 0};
  frame.id = flyout_layer(area).id;
  frame.label = style->texts.resize_panel_window;
  frame.bounds = bounds;
  frame.resizable = false;
  const auto shown = frame.show(ctx, chrome::ChromeStyle::of(*style), [&](Area& inner, Rect body) {
    // The group lays out left to right and mirrors itself.
    group(inner, g.panels, g.active, false, mirrored(body), GroupHome{GroupHome::Kind::dock_column, {}});
  });
  iconic.flyout_rect = shown.rect;
  // Stores the rectangle `show` returned rather than the one asked for, so the next dismissal test
  // uses what was on screen.
  ctx.memory().set_temporary(rect_key(area), shown.rect);
}

// Must run after the strip and the flyout, when this frame's opening and closing are settled. A
// flyout opened and closed between two calls sends nothing; a closed one is reported with an empty
// panel.
void Renderer::report_flyout(Context& ctx) {
  const std::optional<Open> open = render::flyout(ctx, area);
  const std::optional<PanelId> now = open ? std::optional(open->panel) : std::nullopt;
  // A reference into memory, so assigning `panel` below is what stops the same change being
  // reported again.
  Reported& last = ctx.memory().temporary_or(reported_key(area), Reported{});
  if (last.panel == now) return;
  last.panel = now;
  output.events.push_back({DockEvent::Flyout{now}});
}

// Only shows the setting and returns true when chosen; `auto_collapse` is not changed here, so the
// caller has to act on the result.
bool Renderer::auto_collapse_item() {
  if (!ImGui::MenuItem(style->texts.auto_collapse_iconic.c_str(), nullptr, auto_collapse)) return false;
  ImGui::CloseCurrentPopup();
  return true;
}

}  // namespace vt::ui::docking::render
