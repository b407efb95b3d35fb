/*
 * Reads and writes the placement of objects: rotation, shear and scale come from a decomposed
 * transform, position and size from a bounding box. transform_set checks the request and sends it
 * either to transform_content, which works on the graphic inside a frame, or to transform_values
 * and geometry, which work on the objects themselves. transform_info measures the first target
 * with the same measured_xf that transform_values starts from. The transformations_are_totals
 * preference picks the coordinates in which rotation, shear and scale are measured: the spread's
 * when it is on, otherwise those of the parent, or of the frame for a graphic. Each writing step
 * computes inside a session.edit callback and ends with a finiteness check.
 */
#include "base/json.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/layout/pages.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "geom/decompose.h"
#include "geom/snap.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

constexpr std::string_view k_set = "transform.set";
constexpr std::string_view k_info = "transform.info";

/// A number parameter; any other value counts as absent.
std::optional<double> num(const json::Value& params, const char* key) {
  if (!params.is_object() || !params.contains(key) || !params[key].is_number()) return std::nullopt;
  return params[key].get<double>();
}

std::optional<bool> flag(const json::Value& params, const char* key) {
  if (!params.is_object() || !params.contains(key) || !params[key].is_boolean()) return std::nullopt;
  return params[key].get<bool>();
}

// Without its translation the inverse used in with_angles acts about the origin, which is where
// the pivot has been moved by then.
geom::Affine linear(const geom::Affine& m) { return {m.a, m.b, m.c, m.d, 0, 0}; }
geom::Affine at(geom::Point p) { return geom::Affine::translate({p.x, p.y}); }
geom::Affine at_minus(geom::Point p) { return geom::Affine::translate({-p.x, -p.y}); }

/// The column and row fractions of a reference point, the row at most 2.
std::pair<double, double> fractions(std::uint64_t ref) {
  // Points run row by row from the x0, y0 corner. Ref 5 gives column 5 % 3 = 2 and row 5 / 3 = 1,
  // so (1.0, 0.5). Ref 11 gives row 3, which is cut to 2, so it yields (1.0, 1.0).
  return {0.5 * static_cast<double>(ref % 3), 0.5 * static_cast<double>(std::min<std::uint64_t>(ref / 3, 2))};
}

// An empty field leaves the measured value as it is. Scales are percentages, 100 being a factor of
// 1. any() asks whether a value was sent, not what it is, so a rotation of 0 counts.
struct Values {
  std::optional<double> rotation, shear, scale_x, scale_y;
  [[nodiscard]] bool any() const { return rotation || shear || scale_x || scale_y; }
};

std::expected<Values, EngineError> read_values(const json::Value& params) {
  Values v{num(params, "rotation"), num(params, "shear"), num(params, "scaleX"), num(params, "scaleY")};
  // A shear of 90 would have no finite slope, so larger angles are pulled back to 85 instead of
  // being refused.
  if (v.shear) v.shear = std::clamp(*v.shear, -85.0, 85.0);
  // The sign is free, so -100 passes as a mirroring scale. The negated comparison also refuses
  // NaN, which `< 0.01` would let through.
  for (const auto& s : {v.scale_x, v.scale_y})
    if (s && !(std::abs(*s) >= 0.01)) return std::unexpected(bad(k_set, "scale too small"));
  return v;
}

/// The measured linear part with the given rotation and shear put in: B⁻¹·tr(pv)·N·L⁻¹·tr(−pv)·Mx,
/// none when B or L cannot be inverted.
std::optional<geom::Affine> with_angles(const geom::Affine& b, const geom::Affine& mx, geom::Point pv,
                                        const geom::decompose::Decomposition& n) {
  // Read the product from the right: Mx places the item in the measured space, pv moves to the
  // origin, the old linear part is undone and N takes its place, then pv moves back and B⁻¹
  // returns to the parent's coordinates. Linear parts keep the origin fixed, so whatever lay at pv
  // stays there.
  const geom::Affine l = linear(mx);
  if (!invertible(b) || !invertible(l)) return std::nullopt;
  return b.inverse() * at(pv) * geom::decompose::compose(n) * l.inverse() * at_minus(pv) * mx;
}

// An item that isn't found, or a spread without a ruler origin at x, is measured from (0, 0).
geom::Point origin_for(const doc::Document& d, doc::ItemId first, double x) {
  const std::optional<doc::ItemLoc> loc = d.find(first);
  if (!loc) return {};
  return d.ruler_origin(loc->spread, x).value_or(geom::Point{});
}

/// The geometry step: the targets' box moved and sized about reference point `ref`.
CmdResult geometry(Session& session, const json::Value& params, std::span<const doc::ItemId> ids,
                   std::uint64_t ref) {
  const bool with_stroke = session.prefs.dimensions_include_stroke;
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 1.
    std::vector<doc::ItemId> found;
    for (const doc::ItemId id : ids)
      if (d.item(id)) found.push_back(id);
    // The steps below need at least one item: `drawn` is dereferenced and ids.front() is read.
    if (found.empty()) return ok();
    // 2.
    const geom::Rect u = union_bounds(d, found);
    // Two boxes are kept from here on: u bounds the items themselves, r is the box the caller's
    // numbers refer to. They differ only when strokes are included.
    geom::Rect r = u;
    if (with_stroke) {
      std::optional<geom::Rect> drawn;
      for (const doc::ItemId id : found) {
        const geom::Rect v = parent_of(d, id).transform_rect_bbox(d.item(id)->visible_bounds());
        drawn = drawn ? drawn->union_with(v) : v;
      }
      // Joining u in guarantees that r encloses it, so the margins r.x1 - u.x1 and u.x0 - r.x0 are
      // never negative.
      r = drawn->union_with(u);
    }
    // 3.
    const double w = std::max(num(params, "width").value_or(r.width()), 0.01);
    const double h = std::max(num(params, "height").value_or(r.height()), 0.01);
    // 4.
    const geom::Point p = geom::reference_point(r, ref);
    const geom::Point o = origin_for(d, ids.front(), 0.5 * (r.x0 + r.x1));
    // 5.
    const auto [fx, fy] = fractions(ref);
    // The new box is laid out so that its own reference point falls on p. With ref 4, p.x = 50 and
    // w = 20, x0 becomes 50 - 20 * 0.5 = 40 and x1 becomes 60.
    geom::Rect n{p.x - w * fx, p.y - h * fy, 0, 0};
    n.x1 = n.x0 + w;
    n.y1 = n.y0 + h;
    // x is the wanted ruler position of the reference point, not of the left edge, so the whole
    // box shifts by the difference and keeps its size.
    if (auto x = num(params, "x")) {
      const double dx = (o.x + *x) - p.x;
      n.x0 += dx, n.x1 += dx;
    }
    if (auto y = num(params, "y")) {
      const double dy = (o.y + *y) - p.y;
      n.y0 += dy, n.y1 += dy;
    }
    // 6.
    geom::Rect g{n.x0 + (u.x0 - r.x0), n.y0 + (u.y0 - r.y0), 0, 0};
    // The margins between r and u keep their width while the items scale. With u at 0..100, r at
    // -5..105 and a width of 210 about ref 0, n is -5..205 and g is 0..200, a factor of 2. When
    // the margins use up the whole width, g still keeps 0.01.
    g.x1 = std::max(n.x1 - (r.x1 - u.x1), g.x0 + 0.01);
    g.y1 = std::max(n.y1 - (r.y1 - u.y1), g.y0 + 0.01);
    // 7. An axis the box has no extent on keeps its scale: the 0.01 minimum over the 1e-9 floor
    // would otherwise stretch groups and gradients by 1e7.
    const double sx = u.width() >= 1e-9 ? g.width() / u.width() : 1.0;
    const double sy = u.height() >= 1e-9 ? g.height() / u.height() : 1.0;
    // The translation sends u's corner exactly to g's corner: sx * u.x0 + (g.x0 - sx * u.x0) =
    // g.x0.
    const geom::Affine m{sx, 0, 0, sy, g.x0 - sx * u.x0, g.y0 - sy * u.y0};
    // 8.
    for (const doc::ItemId id : found) {
      // m is in spread coordinates, while an item's transform maps into its parent, so the map has
      // to be restated for each item's own parent.
      const std::optional<geom::Affine> local = in_parent(parent_of(d, id), m);
      if (!local) return std::unexpected(bad(k_set, k_not_invertible));
      auto item_edit = d.item_mut(id);
      doc::Item& item = *item_edit;
      if (item.flex) {
        if (!resize_container(item, *local)) return std::unexpected(bad(k_set, k_not_invertible));
      } else if (item.content.group()) {
        item.xf = *local * item.xf;
      } else {
        if (!invertible(item.xf)) return std::unexpected(bad(k_set, k_not_invertible));
        // Conjugating with item.xf turns the map into the item's own coordinates. xf · (xf⁻¹ ·
        // local · xf) equals local · xf, so the item lands where a group lands through the branch
        // above.
        bake(item, item.xf.inverse() * *local * item.xf);
      }
    }
    if (auto done = check_finite(d, found, k_set); !done) return std::unexpected(std::move(done.error()));
    // 9.
    return ok();
  });
}

}  // namespace

// Gives B and B·xf: the step from the parent to the measured space, and the item's full transform
// in that space. Without totals B is the identity and the second is the item's plain xf. None when
// the id finds no item.
std::optional<std::pair<geom::Affine, geom::Affine>> measured_xf(const doc::Document& document, doc::ItemId id,
                                                                 bool totals) {
  const std::optional<doc::ItemLoc> loc = document.find(id);
  if (!loc) return std::nullopt;
  const doc::Item* item = document.item_at(*loc);
  if (!item) return std::nullopt;
  const geom::Affine b = totals ? document.parent_xf(*loc) : geom::Affine::identity();
  return std::pair{b, b * item->xf};
}

CmdResult transform_values(Session& session, const json::Value& params, std::span<const doc::ItemId> ids,
                           std::uint64_t ref) {
  // 1.
  const bool totals = session.prefs.transformations_are_totals;
  const bool strokes = session.prefs.scale_strokes;
  auto values = read_values(params);
  if (!values) return std::unexpected(std::move(values.error()));
  const Values v = *values;
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Items are measured one after another inside the edit, so a later item sees changes already
    // made to its ancestors. An id that no longer finds an item is skipped.
    for (const doc::ItemId id : ids) {
      // 2.1
      const auto measured = measured_xf(d, id, totals);
      if (!measured) continue;
      const auto [b, mx] = *measured;
      // 2.2
      const geom::Affine p = parent_of(d, id);
      const doc::Item* seen = d.item(id);
      geom::Point pv = geom::reference_point((p * seen->xf).transform_rect_bbox(seen->inner_bounds()), ref);
      if (!totals) {
        if (!invertible(p)) return std::unexpected(bad(k_set, k_not_invertible));
        // The reference point was found in spread coordinates. Without totals the measuring is
        // done in the parent's, so the pivot has to follow, or the item would turn about a
        // different spot.
        pv = p.inverse() * pv;
      }
      // 2.3
      const geom::decompose::Decomposition parts = geom::decompose::decompose(mx);
      // n begins as a copy so that a part not asked for keeps its measured value, while `parts`
      // keeps the old scales for step 2.6.
      geom::decompose::Decomposition n = parts;
      if (v.rotation) n.rotation = *v.rotation;
      if (v.shear) n.shear = *v.shear;
      // 2.4
      auto item = d.item_mut(id);
      if (!item) return std::unexpected(EngineError::from(doc::DocError::no_such_item(id)));
      // 2.5 Without a new angle N is L, and the transform is left exactly as it was.
      if (v.rotation || v.shear) {
        const std::optional<geom::Affine> turned = with_angles(b, mx, pv, n);
        if (!turned) return std::unexpected(bad(k_set, k_not_invertible));
        item->xf = *turned;
      }
      // 2.6
      if (v.scale_x || v.scale_y) {
        // The factor is the wanted scale over the present one: asking for 50 when the measured
        // scale is 2 gives 0.5 / 2 = 0.25. A measured scale of 0 makes the factor infinite, and
        // the check below refuses it.
        const double bx = v.scale_x ? *v.scale_x / 100.0 / parts.scale_x : 1.0;
        const double cy = v.scale_y ? *v.scale_y / 100.0 / parts.scale_y : 1.0;
        if (!invertible(b) || !std::isfinite(bx) || !std::isfinite(cy))
          return std::unexpected(bad(k_set, k_not_invertible));
        // The stretch runs along the axes of the measured space about pv. Wrapping it in B⁻¹ and B
        // expresses it in the parent's coordinates.
        const geom::Affine s = b.inverse() * at(pv) * geom::Affine{bx, 0, 0, cy, 0, 0} * at_minus(pv) * b;
        if (!scale_object(d, id, s, strokes, stroke_factor(bx, cy)))
          return std::unexpected(bad(k_set, k_not_invertible));
      }
    }
    if (auto done = check_finite(d, ids, k_set); !done) return std::unexpected(std::move(done.error()));
    // 3.
    return ok();
  });
}

CmdResult transform_content(Session& session, const json::Value& params, std::span<const doc::ItemId> ids) {
  // 1., 2.
  const bool totals = session.prefs.transformations_are_totals;
  auto values = read_values(params);
  if (!values) return std::unexpected(std::move(values.error()));
  const Values v = *values;
  const std::optional<double> x = num(params, "x"), y = num(params, "y");
  std::optional<double> width = num(params, "width"), height = num(params, "height");
  // An empty optional must stay empty, as it means the axis isn't resized; only a value that was
  // sent is raised to the minimum.
  if (width) width = std::max(*width, 0.01);
  if (height) height = std::max(*height, 0.01);
  const std::optional<std::array<double, 4>> given = rect_param(params, "bounds");
  // 3.
  const std::uint64_t ref = ref_param(params, 8, 4);
  // 4.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& now = *(*state)->doc;
  // The two flags separate two outcomes: no graphic among the targets is an error, while graphics
  // that are all in locked items give a count of 0 without opening an edit.
  bool any = false, any_unlocked = false;
  for (const doc::ItemId id : ids)
    if (const doc::Item* item = now.item(id); item && item->graphic()) {
      any = true;
      any_unlocked = any_unlocked || !item->locked;
    }
  if (!any) return std::unexpected(bad(k_set, "no placed graphic to transform"));
  if (!any_unlocked) return json::Value{{"changed", 0}};
  // 5.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::size_t changed = 0;
    std::vector<doc::ItemId> touched;
    for (const doc::ItemId id : ids) {
      const std::optional<doc::ItemLoc> loc = d.find(id);
      const doc::Item* seen = loc ? d.item_at(*loc) : nullptr;
      if (!seen || seen->locked || !seen->graphic()) continue;
      const geom::Affine f = d.parent_xf(*loc) * seen->xf;
      if (!invertible(f)) return std::unexpected(bad(k_set, k_not_invertible));
      const geom::Affine f_inv = f.inverse();
      // With totals the graphic is measured through its frame on the spread; without them, only by
      // its own transform inside the frame.
      const geom::Affine b = totals ? f : geom::Affine::identity();
      const doc::Graphic& graphic = *seen->graphic();
      // A graphic of zero width or height still gets a tiny extent, so that r is a proper
      // rectangle to transform and divide by.
      const geom::Rect r{0, 0, std::max(graphic.size[0], 1e-9), std::max(graphic.size[1], 1e-9)};
      geom::Affine g = graphic.xf;
      // 5.1
      if (v.any()) {
        const geom::Affine mg = b * g;
        const geom::Point pv = geom::reference_point(mg.transform_rect_bbox(r), ref);
        geom::decompose::Decomposition n = geom::decompose::decompose(mg);
        if (v.rotation) n.rotation = *v.rotation;
        if (v.shear) n.shear = *v.shear;
        // Unlike in transform_values, the scale is put straight into the decomposition, so
        // with_angles applies angles and scale in one product.
        if (v.scale_x) n.scale_x = *v.scale_x / 100.0;
        if (v.scale_y) n.scale_y = *v.scale_y / 100.0;
        const std::optional<geom::Affine> next = with_angles(b, mg, pv, n);
        if (!next) return std::unexpected(bad(k_set, k_not_invertible));
        g = *next;
      }
      // 5.2
      if (given) {
        const geom::Rect bb = (f * g).transform_rect_bbox(r);
        // Corners may come in either order: [100, 0, 20, 50] gives lo (20, 0) and hi (100, 50).
        // They are plain spread coordinates, with no ruler origin added, unlike x and y in step
        // 5.3.
        const auto& q = *given;
        const geom::Point lo{std::min(q[0], q[2]), std::min(q[1], q[3])};
        const geom::Point hi{std::max(std::max(q[0], q[2]), lo.x + 0.01), std::max(std::max(q[1], q[3]), lo.y + 0.01)};
        const double kx = (hi.x - lo.x) / std::max(bb.width(), 1e-9);
        const double ky = (hi.y - lo.y) / std::max(bb.height(), 1e-9);
        const geom::Affine m = at(lo) * geom::Affine{kx, 0, 0, ky, 0, 0} * at_minus(bb.origin());
        // Since f · g places the graphic on the spread, the new g must satisfy f · g' = m · f · g.
        // Multiplying by f⁻¹ leaves the frame where it is.
        g = f_inv * m * f * g;
      }
      // 5.3
      if (x || y || width || height) {
        // Measured again because steps 5.1 and 5.2 may have changed g; position and size apply to
        // their result.
        const geom::Rect bb = (f * g).transform_rect_bbox(r);
        const geom::Point pv = geom::reference_point(bb, ref);
        const double kx = width ? *width / std::max(bb.width(), 1e-9) : 1.0;
        const double ky = height ? *height / std::max(bb.height(), 1e-9) : 1.0;
        const geom::Point o = d.ruler_origin(loc->spread, 0.5 * (bb.x0 + bb.x1)).value_or(geom::Point{});
        // An axis without a new coordinate keeps its reference point, so a width alone grows the
        // graphic about pv.
        const geom::Point target{x ? o.x + *x : pv.x, y ? o.y + *y : pv.y};
        const geom::Affine m = at(target) * geom::Affine{kx, 0, 0, ky, 0, 0} * at_minus(pv);
        g = f_inv * m * f * g;
      }
      // 5.4
      d.item_mut(id)->content.graphic_mut()->xf = g;
      ++changed;
      touched.push_back(id);
    }
    if (auto done = check_finite(d, touched, k_set); !done) return std::unexpected(std::move(done.error()));
    // 6.
    return json::Value{{"changed", changed}};
  });
}

CmdResult transform_set(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2.
  std::optional<bool> content = flag(params, "content");
  // An explicit flag wins. Otherwise ids named in the request mean the objects themselves, and
  // only a request that relies on the selection follows its content mode.
  if (!content) {
    if (names_ids(params)) {
      content = false;
    } else {
      auto state = session.doc();
      if (!state) return std::unexpected(std::move(state.error()));
      content = (*state)->selection.content;
    }
  }
  // A width or height past the pasteboard's limit is refused, as the page commands refuse one.
  constexpr double k_max_side = ::vt::engine::cmd::layout::pages::k_max_size;
  // Checked before the branch, so it covers content and objects alike. The negated test refuses
  // NaN too.
  for (const char* key : {"width", "height"})
    if (const std::optional<double> v = num(params, key); v && !(*v <= k_max_side))
      return std::unexpected(bad(k_set, fmt::format("{} must be at most 216 in ({} pt)", key, k_max_side)));
  // 4.
  if (*content) return transform_content(session, params, *ids);
  // 3.
  const bool values = num(params, "rotation") || num(params, "shear") || num(params, "scaleX") || num(params, "scaleY");
  const bool place = num(params, "x") || num(params, "y") || num(params, "width") || num(params, "height");
  if (values) {
    // Angles and scales go first, so geometry measures the box they leave: with both a rotation
    // and a width, the width applies to the turned object. A failure here stops before the box is
    // touched.
    auto done = transform_values(session, params, *ids, ref_param(params, std::nullopt, 4));
    if (!done || !place) return done;
  }
  return geometry(session, params, *ids, ref_param(params, std::nullopt, 0));
}

CmdResult transform_info(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const bool totals = session.prefs.transformations_are_totals;
  // 3.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 2.
  const bool content = flag(params, "content").value_or(!names_ids(params) && (*state)->selection.content);
  // Only the first target is measured, so an empty list has nothing to report.
  if (ids->empty()) return std::unexpected(bad(k_info, k_nothing_selected));
  // 4.
  const doc::Document& d = *(*state)->doc;
  const auto measured = measured_xf(d, ids->front(), totals);
  if (!measured) return std::unexpected(bad(k_info, "no such object"));
  // 5.
  json::Value v = values_json(measured->second);
  // 6.
  if (const doc::Graphic* graphic = d.item(ids->front())->graphic()) {
    // With totals this is the same product as f · g in transform_content, so the values shown are
    // the ones a later set starts from.
    json::Value cv = values_json(totals ? measured->second * graphic->xf : graphic->xf);
    // The copy must come before the move below, which leaves cv without its values.
    if (content) v = cv;
    v["content"] = std::move(cv);
  }
  // 7.
  return v;
}

}  // namespace vt::engine::cmd::object
