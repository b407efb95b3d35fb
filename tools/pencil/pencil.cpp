/*
 * Turns pointer drags into path commands: PencilTool fits a curve to the drag and asks for a new
 * path, PathDragTool sends the dragged points to smooth or erase an existing one. Both follow
 * press, drag and release, and an optional member that is set on the press and emptied on the
 * release tells whether a drag is running. The transform of the spread is taken on the press and
 * used until the release. The document is not changed here; the release returns the command as an
 * action.
 */
#include "tools/pencil/pencil.h"

#include "base/json.h"

#include <algorithm>
#include <utility>

#include "geom/freehand.h"
#include "tools/context.h"
#include "tools/create.h"
#include "tools/layout.h"

namespace vt::tools::pencil {
namespace {

using base::json::Value;

Value point_json(geom::Point p) { return Value::array({p.x, p.y}); }

/// One command, its parameters moved rather than copied out of an initializer list: a long drag
/// sends thousands of points.
engine::Actions execute(std::string_view command, Value params) {
  engine::Actions out;
  out.emplace_back(engine::action::Execute{std::string(command), std::move(params)});
  return out;
}

// The map brings points to canvas coordinates for display. No points give an empty path, and a
// single one gives a move without a line.
template <class Map>
geom::BezPath polyline(const std::vector<geom::Point>& points, Map map) {
  geom::BezPath path;
  path.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0) path.move_to(map(points[i]));
    else path.line_to(map(points[i]));
  }
  return path;
}

}  // namespace

// [SECTION] Pencil

engine::Actions PencilTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  switch (event.phase) {
    // 1.
    case engine::PointerPhase::down: {
      // Cleared first, so a press outside all spreads leaves the tool idle even if an earlier drag
      // had no release.
      spread_.reset();
      const CanvasLayout& layout = layout_of(ctx);
      const std::optional<SpreadPoint> under = layout.spread_at(event.pos);
      if (!under) return {};
      spread_ = under->spread;
      xf_ = layout.xf(under->spread);
      // Kept in canvas coordinates until the release. While spread_ is set there is at least this
      // one point, which the drag relies on when it calls back().
      points_.assign(1, event.pos);
      return {};
    }
    // 2.
    case engine::PointerPhase::drag:
      // Measured from the last point kept, not from the last event, so slow movement adds up until
      // it reaches the step.
      if (spread_ && event.pos.distance(points_.back()) >= tol(ctx, k_min_step_px)) points_.push_back(event.pos);
      return {};
    // 3.
    case engine::PointerPhase::up: {
      if (!spread_) return {};
      // The state is emptied before the fit, so the tool is idle again on each way out below.
      const doc::SpreadRef spread = *std::exchange(spread_, std::nullopt);
      std::vector<geom::Point> points = std::exchange(points_, {});
      // Added whatever its distance, so that the line ends where the pointer was released.
      points.push_back(event.pos);
      const geom::Affine inverse = xf_.inverse();
      for (geom::Point& p : points) p = inverse.apply(p);
      // Alt counts as it is at the release, both for the fit and for "closed" below.
      const std::vector<geom::Anchor> fitted = geom::freehand::fit(points, event.mods.alt, tol(ctx, k_fit_px));
      if (fitted.size() < 2) return {};
      Value anchors = Value::array();
      for (const geom::Anchor& a : fitted)
        anchors.push_back(
            Value{{"p", point_json(a.point)}, {"in", point_json(a.in_handle)}, {"out", point_json(a.out_handle)}});
      Value params = Value::object();
      params["spread"] = spread_json(spread);
      params["anchors"] = std::move(anchors);
      params["closed"] = event.mods.alt;
      return execute("path.create", std::move(params));
    }
    // 4.
    default: return {};
  }
}

std::vector<engine::Overlay> PencilTool::overlays(const engine::ToolContext& ctx) {
  if (!spread_) return {};
  engine::overlay::Rgb color = k_pencil_color;
  const doc::LayerList& layers = ctx.document->layers;
  // The line is previewed in the colour of the current layer; the default stays if the layer is
  // not in the list.
  if (const auto it = std::find_if(layers.begin(), layers.end(), [&](const doc::Layer& l) { return l.id == ctx.layer; });
      it != layers.end())
    color = {it->color[0], it->color[1], it->color[2]};
  return {engine::overlay::Path{polyline(points_, [](geom::Point p) { return p; }), color, false}};
}

// [SECTION] Smooth and erase

engine::Actions PathDragTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  switch (event.phase) {
    // 1.
    case engine::PointerPhase::down: {
      points_.reset();
      std::optional<doc::ItemId> target;
      // A selection wins over the item under the pointer, so the drag may start away from the
      // path.
      if (!ctx.selection.items.empty()) target = ctx.selection.items.front();
      else if (const std::optional<ItemHit> h = hit(ctx, event.pos)) target = h->item;
      const std::optional<doc::ItemLoc> loc = target ? ctx.document->find(*target) : std::nullopt;
      if (!loc) return {};
      target_ = *target;
      xf_ = layout_of(ctx).xf(loc->spread);
      to_spread_ = xf_.inverse();
      // Stored in spread coordinates from the start, unlike the pencil's points, so overlays() has
      // to map them back with xf_.
      points_.emplace(1, to_spread_.apply(event.pos));
      return {};
    }
    // 2.
    case engine::PointerPhase::drag:
      if (points_) points_->push_back(to_spread_.apply(event.pos));
      return {};
    // 3.
    case engine::PointerPhase::up: {
      if (!points_) return {};
      std::vector<geom::Point> points = *std::exchange(points_, std::nullopt);
      points.push_back(to_spread_.apply(event.pos));
      Value list = Value::array();
      for (const geom::Point& p : points) list.push_back(point_json(p));
      Value params = Value::object();
      params["id"] = target_.value;
      params["points"] = std::move(list);
      params["tolerance"] = tol(ctx, k_drag_px);
      return execute(mode_ == DragMode::smooth ? "path.smooth" : "path.erase", std::move(params));
    }
    // 4.
    default: return {};
  }
}

std::vector<engine::Overlay> PathDragTool::overlays(const engine::ToolContext&) {
  if (!points_) return {};
  return {engine::overlay::Path{polyline(*points_, [this](geom::Point p) { return xf_.apply(p); }),
                                mode_ == DragMode::smooth ? k_smooth_color : k_erase_color, true}};
}

}  // namespace vt::tools::pencil
