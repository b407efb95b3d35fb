// What a running drag shows: the rectangle a drop would give, the tab insertion marker, the zones
// of the hovered group with plain drops, a dock drop's line, the ghost of a unit that would float
// and the undock hint. Painted on a layer of its own above the panels, popups and floating
// windows; nothing here outlives the frame.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/docking/chrome.h"
#include "ui/docking/render/draw.h"
#include "ui/docking/render/renderer.h"
#include "ui/docking/window_chrome.h"
#include "ui/ids.h"
#include "ui/interact.h"

namespace vt::ui::docking::render {

namespace {

Rect inset(Rect r, float by) { return {{r.min.x + by, r.min.y + by}, {r.max.x - by, r.max.y - by}}; }

Rect unite(Rect a, Rect b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)}, {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

/// A drop's highlight: stroked 2 points inside, faintly filled when `filled`.
void drop_preview(Painter& painter, Rect r, Premul c, bool filled) {
  if (!usable_rect(r)) return;
  if (filled) painter.fill_rect(r, chrome::preview_fill(c));
  painter.stroke_rect(r, 2.0f, c, StrokeAlign::inside);
}

/// The zone a placement shows: its side, or the centre for a tab or a centre split.
std::optional<Zone> zone_of(const Placement& pl) {
  if (const auto* s = std::get_if<Placement::Split>(&pl.kind)) return s->zone;
  if (const auto* s = std::get_if<Placement::SplitSized>(&pl.kind)) return s->zone;
  if (std::holds_alternative<Placement::Tab>(pl.kind)) return Zone::center;
  return std::nullopt;
}

bool joins(const Placement& pl) {
  const auto* s = std::get_if<Placement::Split>(&pl.kind);
  return std::holds_alternative<Placement::Tab>(pl.kind) || (s && s->zone == Zone::center);
}

}  // namespace

Premul preview::scaled(Premul c, int percent) {
  const auto f = [&](std::uint8_t v) { return std::uint8_t(std::min<long>(std::lround(double(v) * percent / 100.0), 255)); };
  return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

void preview::tab_outline(Painter& painter, Rect r, Premul c) {
  if (!usable_rect(r)) return;
  painter.fill_rect(r, scaled(c, 8));
  painter.stroke_rect(r, 2.0f, c, StrokeAlign::inside);
}

// [SECTION] The layer

struct Renderer::PreviewLayer {
  LayerScope scope;
  DrawListTarget target;
  Painter painter;
  PreviewLayer(Context& ctx, LayerId id, Rect rect)
      : scope(ctx, id, rect, false),
        target(*ImGui::GetWindowDrawList(), *ImGui::GetFont()),
        painter(target, ctx.viewport().pixels_per_point, rect) {}
};

Painter& Renderer::preview_painter(Context& ctx) {
  if (painter_override) return *painter_override;
  const LayerId id{Band::tooltip, dock_id(area, "drop-preview")};
  if (!preview_layer) preview_layer = std::make_shared<PreviewLayer>(ctx, id, screen_rect);
  move_to_top(ctx, id);
  return preview_layer->painter;
}

Rect Renderer::clamp_float(Rect r) const { return chrome::clamp(r, screen_rect); }

void Renderer::paint_drop_line(Painter& painter, Rect r, bool plain) {
  if (!usable_rect(r)) return;
  if (!plain && !painter_override) (void)iconic.outline(r, *style);
  painter.fill_rect(r, style->accent);
}

// [SECTION] Result rectangles

std::optional<Rect> Renderer::result_rect(const Action& action, std::span<const PanelId> panels) {
  const auto& after = trial(action);
  if (!after) return std::nullopt;
  const auto any_of = [&](const auto& list) {
    return std::any_of(list.begin(), list.end(), [&](const auto& p) { return std::find(panels.begin(), panels.end(), p) != panels.end(); });
  };
  Sizer sizer(*style, *content);
  std::vector<DrawnLeaf> docks;
  std::optional<Rect> out;
  const auto add = [&](Rect r) {
    if (usable_rect(r)) out = out ? unite(*out, r) : r;
  };
  for (const DrawnLeaf& l : drawn_groups(*after, sizer, &docks))
    if (std::any_of(panels.begin(), panels.end(), [&](const PanelId& p) { return preview::holds(*l.node, p); })) add(l.rect);
  for (const DrawnLeaf& d : docks) {
    const Dock& dock = std::get<Dock>(d.node->kind);
    for (const PlacedColumn& pc : dock_columns(dock.side, dock.columns, d.rect).placed) {
      const Column& col = dock.columns[pc.index];
      const ColumnLayout cl = column_layout(col, pc.rect);
      const std::vector<Rect> rows = stacked(cl.body, cl.heights);
      for (std::size_t i = 0; i < rows.size() && i < col.groups.size(); ++i)
        if (any_of(col.groups[i].panels)) add(rows[i]);
    }
  }
  if (!out) return std::nullopt;
  return mirrored(*out);
}

// [SECTION] Tab drags

void Renderer::paint_zones(Painter& painter, const targets::DropTarget& t, bool own,
                           const std::function<std::optional<targets::DropProposal>(Vec2)>& at,
                           std::optional<Zone> active) {
  const auto counts = [&](const std::optional<targets::DropProposal>& q, Zone zone) {
    if (!q || q->unchanged || zone_of(q->placement) != zone) return false;
    return !(own && joins(q->placement));
  };
  const float header = targets::header_height(t);
  std::vector<std::pair<std::array<Vec2, 4>, Zone>> shapes;
  for (const Zone zone : {Zone::left, Zone::right, Zone::top, Zone::bottom, Zone::center}) {
    const auto shape = targets::zone_shape(t.rect, zone, header, k_simple_band);
    if (!shape) continue;
    Vec2 c{0, 0};
    for (const Vec2 v : *shape) c = {c.x + v.x / 4, c.y + v.y / 4};
    if (counts(at(c), zone)) shapes.emplace_back(*shape, zone);
  }
  if (const auto strip = targets::clipped_strip(t)) {
    const Vec2 c{(strip->min.x + strip->max.x) / 2, (strip->min.y + strip->max.y) / 2};
    if (const auto q = at(c); counts(q, Zone::center) && joins(q->placement))
      shapes.push_back({{strip->min, Vec2{strip->max.x, strip->min.y}, strip->max, Vec2{strip->min.x, strip->max.y}}, Zone::center});
  }
  for (const auto& [shape, zone] : shapes)
    if (active && zone == *active) painter.fill_convex(shape, preview::scaled(style->accent, 30));
  const Premul line = preview::scaled(style->accent, 60);
  if (line.a == 0) return;
  for (const auto& [shape, zone] : shapes) painter.polyline(shape, 1.0f, line, true);
}

void Renderer::paint_proposal(Painter& painter, const targets::DropProposal& q, const Action& action,
                              std::span<const PanelId> panels, bool own, bool hint, Vec2 p) {
  const bool reorder = q.marker && std::any_of(targets.begin(), targets.end(), [&](const targets::DropTarget& t) {
                         return t.rect == q.preview && std::any_of(t.tabs.begin(), t.tabs.end(), [&](const auto& tab) {
                                  return std::find(panels.begin(), panels.end(), tab.first) != panels.end();
                                });
                       });
  if (!reorder && !q.unchanged && !own && usable_rect(q.preview)) {
    const bool simple = style->simple_drops;
    const Rect shown = inset(q.preview, 1);
    const auto side = zone_of(q.placement);
    if (side && *side != Zone::center && !std::holds_alternative<Placement::Tab>(q.placement.kind)) {
      if (simple) {
        drop_preview(painter, shown, style->accent, true);
      } else if (const auto r = result_rect(action, panels)) {
        preview::tab_outline(painter, inset(*r, 1), style->accent);
      } else {
        paint_drop_line(painter, q.preview, false);
      }
    } else if (std::holds_alternative<Placement::Edge>(q.placement.kind)) {
      if (simple) drop_preview(painter, shown, style->accent, true);
      else paint_drop_line(painter, q.preview, true);
    } else if (simple) {
      drop_preview(painter, shown, style->accent, true);
    } else {
      preview::tab_outline(painter, shown, style->accent);
    }
  }
  if (q.marker) painter.fill_rect(*q.marker, style->accent);
  if (!q.unchanged && hint) paint_float_hint(painter, p);
}

void Renderer::paint_tab_proposal(Painter& painter, const Drag& drag, const std::optional<targets::DropProposal>& q,
                                  Vec2 p) {
  const PanelId& panel = drag.panel;
  bool own = false;
  if (style->simple_drops && !extra_proposal({&panel, 1}, false, p)) {
    const targets::DropTarget* hovered = nullptr;
    for (auto it = targets.rbegin(); it != targets.rend() && !hovered; ++it)
      if (usable_rect(it->rect) && vt::ui::contains(it->rect, p)) hovered = &*it;
    if (hovered) {
      own = std::any_of(hovered->tabs.begin(), hovered->tabs.end(), [&](const auto& t) { return t.first == panel; });
      const std::optional<Zone> active = q && !q->unchanged ? zone_of(q->placement) : std::nullopt;
      paint_zones(
          painter, *hovered, own,
          [&](Vec2 c) -> std::optional<targets::DropProposal> {
            auto r = resolve_roomy(panel, {hovered, 1}, c);
            if (r && !trial(preview::tab_action(panel, Target::At{r->anchor, r->placement}))) return std::nullopt;
            return r;
          },
          active);
    }
  }
  if (!q) return;
  paint_proposal(painter, *q, preview::tab_action(panel, Target::At{q->anchor, q->placement}), {&panel, 1}, own, true, p);
}

void Renderer::paint_dock_preview(Painter& painter, const DockProposal& d, std::span<const PanelId> panels) {
  if (style->simple_drops || d.drop.line_only) {
    paint_drop_line(painter, d.drop.line, d.drop.line_only);
    return;
  }
  if (const auto r = d.action ? result_rect(*d.action, panels) : std::nullopt) {
    preview::tab_outline(painter, inset(*r, 1), style->accent);
    return;
  }
  paint_drop_line(painter, d.drop.line, false);
}

// [SECTION] Group drags

Rect Renderer::group_ghost(const GroupDrag& g, Vec2 p) const {
  Extent size{g.rect.width(), g.rect.height()};
  if (g.kind != GroupDrag::Kind::window_move) size = group_float_size(g.panels, size);
  size = {std::max(size.width, 0.0f), std::max(size.height, 0.0f)};
  const Vec2 offset{std::clamp(g.grab.x - g.rect.min.x, 0.0f, size.width), std::clamp(g.grab.y - g.rect.min.y, 0.0f, size.height)};
  const Vec2 at{p.x - offset.x, p.y - offset.y};
  return clamp_float({at, {at.x + size.width, at.y + size.height}});
}

bool Renderer::paint_group_drag(Painter& painter, const GroupDrag& g, bool float_only, Vec2 p) {
  const bool window = g.kind == GroupDrag::Kind::window_move;
  if (!window) {
    const Rect ghost = group_ghost(g, p);
    drop_preview(painter, ghost, style->accent, true);
    const Rect strip{ghost.min, {ghost.max.x, ghost.min.y + std::min(style->header_height, ghost.height())}};
    const Rect clip = inset(strip, 2);
    if (usable_rect(clip)) {
      ClipScope scope(painter, clip);
      const float size = style->tab_font.size;
      const auto width = [&](std::string_view s) { return painter.measure_text(size, s).x; };
      float x = ghost.min.x + k_ghost_label_inset;
      const float centre = (strip.min.y + strip.max.y) / 2;
      for (const PanelId& panel : g.panels) {
        const float room = strip.max.x - k_ghost_label_inset - x;
        if (!(room > 0)) break;
        const std::string whole = content->label(panel, *style);
        chrome::Truncated label = chrome::truncated(whole, room, width);
        // A label that is its logical title shown is cut in logical order.
        if (const std::string logical = content->logical_label(panel); label.cut && content->shown(logical) == whole)
          label = chrome::truncated(logical, room, width, [&](std::string_view s) { return content->shown(s); });
        const Vec2 m = painter.measure_text(size, label.text);
        painter.text({x, centre - m.y / 2}, size, style->text_color, label.text);
        x += m.x + k_ghost_label_gap;
      }
    }
  }
  if (float_only) return false;
  if (window && !cross.dock_window_tab && !style->allow_native) return false;
  if (const auto d = dock_group_proposal(g, p)) {
    paint_dock_preview(painter, *d, g.panels);
    if (!window) paint_float_hint(painter, p);
    return d->action.has_value();
  }
  std::optional<targets::DropProposal> q = group_proposal(g, p);
  if (q && q->unchanged) q.reset();
  const bool whole_window = moves_window(g);
  if (style->simple_drops && !extra_proposal(g.panels, whole_window, p))
    if (const targets::DropTarget* t = group_target(g, p))
      paint_zones(painter, *t, false, [&](Vec2 c) { return group_proposal_at(g, *t, c); },
                  q ? zone_of(q->placement) : std::nullopt);
  if (!q) return false;
  paint_proposal(painter, *q, dock::group_action(g, Target::At{q->anchor, q->placement}), g.panels, false, !window, p);
  return true;
}

// [SECTION] The undock hint

void Renderer::paint_float_hint(Painter& painter, Vec2 p) {
  if (!style->float_hint || style->texts.undock_hint.empty()) return;
#ifdef __APPLE__
  constexpr std::string_view key = "\xE2\x8C\x98";
#else
  constexpr std::string_view key = "Ctrl";
#endif
  std::string text = style->texts.undock_hint;
  for (std::size_t at = text.find("{key}"); at != std::string::npos; at = text.find("{key}", at + key.size()))
    text.replace(at, 5, key);
  const float size = style->tab_font.size;
  const Vec2 m = painter.measure_text(size, text);
  const Extent box{m.x + k_hint_padding.width, m.y + k_hint_padding.height};
  const Vec2 c{p.x, p.y + k_hint_below};
  const Rect r = clamp_float({{c.x - box.width / 2, c.y - box.height / 2}, {c.x + box.width / 2, c.y + box.height / 2}});
  painter.fill_rect(r, style->window_fill);
  painter.stroke_rect(r, 1.0f, style->accent, StrokeAlign::inside);
  painter.text({(r.min.x + r.max.x - m.x) / 2, (r.min.y + r.max.y - m.y) / 2}, size, style->text_color, text);
}

}  // namespace vt::ui::docking::render
