/*
 * Runs the commands that move, resize, turn, slant, mirror, scale and repeat changes to page
 * objects. A command resolves its targets, builds one map in spread coordinates, then converts it
 * for each target through the enclosing groups' transform. Rotate, shear and flip share
 * apply_about_ref, while resize and scale pass through the baking functions. Errors can be
 * returned after earlier targets have changed, so refusing without a trace rests on session.edit
 * discarding the failed edit. Finite checks therefore come after the changes and look at the
 * result.
 */
#include "engine/cmd/object/transform.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "doc/item_batch.h"
#include "engine/cmd/flex/flex.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/readers.h"
#include "engine/command.h"
#include "engine/session.h"
#include "geom/snap.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

// Shared by linear_inverse, which falls back to its input below this bound, and invertible, whose
// callers refuse. A scale of 1e-7 both ways has determinant 1e-14 and falls below it.
constexpr double k_min_det = 1e-12;

bool finite(geom::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool finite_path(const geom::PathData& path) {
  for (const auto& sub : path.subpaths)
    for (const auto& a : sub.anchors)
      if (!finite(a.point) || !finite(a.in_handle) || !finite(a.out_handle)) return false;
  return true;
}

bool finite_vector(const doc::OptionalBlock<doc::GradientVector>& v) {
  if (!v) return true;
  for (const double x : *v)
    if (!std::isfinite(x)) return false;
  return true;
}

// An id that cannot be found gets document spread 0, so a copy still has a destination to name.
doc::SpreadRef spread_of(const doc::Document& d, doc::ItemId id) {
  if (auto loc = d.find(id)) return loc->spread;
  return doc::SpreadRef::doc_spread(0);
}


/// T′ = P⁻¹·A·P·T for every target naming an item; ids naming none are skipped.
std::expected<void, EngineError> apply_on_spread(doc::Document& d, std::span<const doc::ItemId> ids,
                                                 const geom::Affine& a, std::string_view id) {
  for (const doc::ItemId target : ids) {
    const std::optional<geom::Affine> local = in_parent(parent_of(d, target), a);
    if (!local) return std::unexpected(bad(id, k_not_invertible));
    d.update_item(target, [&](doc::Item& item) { item.xf = *local * item.xf; });
  }
  // Runs after the loop, so it judges the transforms as they ended up.
  return check_finite(d, ids, id);
}

}  // namespace

// [SECTION] Shared operations

geom::Rect union_bounds(const doc::Document& document, std::span<const doc::ItemId> ids) {
  // Starts empty rather than as a zero rectangle, which would drag the union towards the spread's
  // origin.
  std::optional<geom::Rect> out;
  for (const doc::ItemId id : ids) {
    const std::optional<doc::ItemLoc> loc = document.find(id);
    if (!loc) continue;
    const doc::Item* item = document.item_at(*loc);
    if (!item) continue;
    // An item without anything to measure stands at its own origin.
    const geom::Affine p = document.parent_xf(*loc);
    // The e and f coefficients are where the item's own (0, 0) lands in its parent; P carries that
    // point on to the spread.
    const geom::Point origin = p * geom::Point{item->xf.e, item->xf.f};
    const geom::Rect r = item->bounds_under(p).value_or(geom::Rect{origin.x, origin.y, origin.x, origin.y});
    out = out ? out->union_with(r) : r;
  }
  return out.value_or(geom::Rect{});
}

// Meant for offsets, not positions, so the translation of T plays no part. With T scaling by 2, an
// offset of (10, 0) becomes (5, 0).
geom::Vec2 linear_inverse(const geom::Affine& t, geom::Vec2 v) {
  const double det = t.a * t.d - t.b * t.c;
  // Written as a negated comparison so that a NaN determinant also returns v unchanged.
  if (!(std::abs(det) >= k_min_det)) return v;
  const geom::Vec2 out{(t.d * v.x - t.c * v.y) / det, (t.a * v.y - t.b * v.x) / det};
  if (!std::isfinite(out.x) || !std::isfinite(out.y)) return v;
  return out;
}

bool invertible(const geom::Affine& t) {
  const double det = t.determinant();
  return t.is_finite() && std::isfinite(det) && std::abs(det) >= k_min_det;
}

std::optional<geom::Affine> in_parent(const geom::Affine& p, const geom::Affine& a) {
  // An identity parent hands back A itself, without rounding and without any chance of refusal.
  if (p == geom::Affine::identity()) return a;
  if (!invertible(p)) return std::nullopt;
  return p.inverse() * a * p;
}

geom::Affine parent_of(const doc::Document& document, doc::ItemId id) {
  if (auto loc = document.find(id)) return document.parent_xf(*loc);
  return geom::Affine::identity();
}

bool finite_item(const doc::Item& item) {
  bool ok = true;
  item.walk([&](const doc::Item& i) {
    // Needed for the answer as well as for speed: without it a finite item visited later would set
    // ok back to true.
    if (!ok) return;
    ok = i.geometry_is_finite() && finite_vector(i.fill->gradient_vector) && finite_vector(i.stroke->gradient_vector) &&
         std::isfinite(i.stroke->weight) && (!i.wrap->path || finite_path(*i.wrap->path));
  });
  return ok;
}

std::expected<void, EngineError> check_finite(const doc::Document& document, std::span<const doc::ItemId> ids,
                                              std::string_view id) {
  for (const doc::ItemId target : ids)
    if (const doc::Item* item = document.item(target); item && !finite_item(*item))
      return std::unexpected(bad(id, k_not_finite));
  return {};
}

std::uint64_t ref_param(const json::Value& params, std::optional<std::uint64_t> limit, std::uint64_t fallback) {
  if (!params.is_object() || !params.contains("ref")) return fallback;
  const json::Value& v = params["ref"];
  if (!is_index(v)) return fallback;
  const std::uint64_t n = v.get<std::uint64_t>();
  return limit ? std::min(n, *limit) : n;
}

double stroke_factor(double sx, double sy) {
  // The square root of the area factor gives one number for an uneven scale: factors 4 and 1 give
  // 2. Signs drop out, so mirroring does not make a weight negative.
  const double p = std::abs(sx * sy);
  if (std::isfinite(p) && p >= std::numeric_limits<double>::min()) return std::sqrt(p);
  // Reached when the product overflows or falls below the normal range. Two factors of 1e200 would
  // multiply to infinity, yet give 1e200 this way; a zero factor gives 0.
  return std::sqrt(std::abs(sx)) * std::sqrt(std::abs(sy));
}

bool names_ids(const json::Value& params) {
  return params.is_object() && (params.contains("ids") || params.contains("id"));
}

CmdResult apply_about_ref(Session& session, const json::Value& params, const geom::Affine& m, std::string_view id) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const std::uint64_t ref = ref_param(params, 8, 4);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 2., 3.
    const geom::Point r = geom::reference_point(union_bounds(d, *ids), ref);
    // Moves the reference point to the origin, applies M and moves it back, so the point itself
    // stays fixed. Mirroring x about 10 sends 12 to 8. The box is measured once, before any target
    // changes, so all of them share the point.
    const geom::Affine a = geom::Affine::translate(r.to_vec2()) * m * geom::Affine::translate({-r.x, -r.y});
    // 4.
    if (auto done = apply_on_spread(d, *ids, a, id); !done) return std::unexpected(std::move(done.error()));
    return ok();
  });
}

CmdResult move_content(Session& session, std::span<const doc::ItemId> ids, double dx, double dy) {
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    json::Value moved = json::Value::array();
    std::vector<doc::ItemId> changed;
    for (const doc::ItemId id : ids) {
      // 1.
      const std::optional<doc::ItemLoc> loc = d.find(id);
      if (!loc) return std::unexpected(no_such_item(id));
      // Read before item_mut opens the item for editing, and kept by value for both inverses
      // below.
      const geom::Affine p = d.parent_xf(*loc);
      // 2.
      auto item = d.item_mut(id);
      if (!item) return std::unexpected(no_such_item(id));
      // A locked frame is passed over and left out of the reported count and ids.
      if (item->locked) continue;
      // 3.
      const geom::Vec2 inside = linear_inverse(p * item->xf, {dx, dy});
      // 4.
      if (auto* graphic = item->content.graphic_mut()) {
        // The shift is applied after the graphic's transform, in the frame's coordinates, which is
        // why it went through the inverse of P·T. In a frame scaled by 2, a move of 10 on the
        // spread is 5 here.
        graphic->xf = geom::Affine::translate(inside) * graphic->xf;
      } else if (item->has_nested_items()) {
        // Only direct children are shifted; whatever they hold follows through their transforms.
        for (auto& child : item->children_mut()->all_mut()) {
          doc::Item& c = child.make_mut();
          c.xf = geom::Affine::translate(inside) * c.xf;
        }
      } else {
        // With neither a graphic nor nested items the frame itself moves. Its transform lives in
        // the parent's coordinates, so only P is inverted here.
        item->xf = geom::Affine::translate(linear_inverse(p, {dx, dy})) * item->xf;
      }
      // 5.
      moved.push_back(id.value);
      changed.push_back(id);
    }
    if (auto done = check_finite(d, changed, "transform.move"); !done) return std::unexpected(std::move(done.error()));
    return json::Value{{"moved", changed.size()}, {"ids", std::move(moved)}};
  });
}

// [SECTION] Move

CmdResult transform_move(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "transform.move";
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const double dx = f64_or(params, "dx", 0.0);
  const double dy = f64_or(params, "dy", 0.0);
  const bool copy = bool_or(params, "copy", false);
  // 2.
  std::optional<bool> given;
  // A value that is not a boolean counts as not given, which leaves the decision to the selection
  // below.
  if (params.is_object() && params.contains("content") && params["content"].is_boolean())
    given = params["content"].get<bool>();
  bool content = given.value_or(false);
  // The selection's content mode matters only when the targets come from the selection and nothing
  // is copied. An explicit "content" wins over it in either case.
  if (!names_ids(params) && !copy) {
    auto state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    content = given.value_or((*state)->selection.content);
  }
  // 3.
  if (content) return move_content(session, *ids, dx, dy);
  // 4.
  std::optional<doc::SpreadRef> to;
  if (params.is_object() && params.contains("toSpread") && params["toSpread"].is_object()) {
    // A reference that spread_param refuses leaves `to` empty, and the items stay on their own
    // spreads.
    if (auto ref = spread_param(json::Value{{"spread", params["toSpread"]}}, k_id)) to = *ref;
  }
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    std::vector<doc::ItemId> movers = *ids;
    // 4.1
    if (copy) {
      // Taken before the first insertion, so each duplicate is made from the document as it was
      // and not from one that already holds earlier copies.
      const doc::Document snapshot = d;
      movers.clear();
      // One id per call, because without "toSpread" each copy goes to the spread of its own
      // original.
      for (const doc::ItemId id : *ids) {
        const doc::SpreadRef dest = to ? *to : spread_of(d, id);
        auto made = duplicate_from(d, snapshot, std::span(&id, 1), dest, 0.0, 0.0);
        if (!made) return std::unexpected(std::move(made.error()));
        movers.insert(movers.end(), made->begin(), made->end());
      }
      // The copies become the selection. transform_again relies on this to find what its next step
      // should act on.
      selection = doc::Selection::of_items(movers);
    }
    // 4.2 Each mover is looked up once: its place serves the move, the finite check and whether it
    // sits in a container (moving a transform rearranges no list).
    std::vector<doc::ItemId> nested;
    // Top-level places read from the index in one pass while no mover changes spread.
    std::vector<std::optional<doc::ItemLoc>> tops(movers.size());
    // Moving items between spreads would make places read in advance go stale, so in that case
    // tops stays empty and each item is found again in the loop. Copies already sit on their
    // destination.
    if (!to || copy)
      doc::find_placed_each(d, movers, [&](std::size_t k, const std::optional<doc::PlacedItem>& p) {
        if (p && p->depth == 1) tops[k] = doc::ItemLoc{p->spread, {p->top}};
      });
    for (std::size_t k = 0; k < movers.size(); ++k) {
      const doc::ItemId id = movers[k];
      if (to && !copy) {
        const std::optional<doc::ItemLoc> loc = d.find(id);
        // Only a top-level item on another spread is taken out and inserted again. A nested one
        // stays in its container and merely shifts.
        if (loc && loc->path.size() == 1 && loc->spread != *to) {
          auto item = remove_item_keep_story(d, id);
          if (!item) return std::unexpected(std::move(item.error()));
          if (auto put = d.insert_item(*to, std::move(*item)); !put)
            return std::unexpected(EngineError::from(put.error()));
        }
      }
      // Looked up after any change of spread, which works because the item keeps its id. Nested
      // movers have no entry in tops and are searched for here.
      const std::optional<doc::ItemLoc> loc = tops[k] ? tops[k] : d.find(id);
      if (!loc) return std::unexpected(no_such_item(id));
      const geom::Vec2 offset = linear_inverse(d.parent_xf(*loc), {dx, dy});
      bool finite = true;
      doc::update_item_at(d, *loc, id, [&](doc::Item& item) {
        if (!item.locked) item.xf = item.xf.then_translate(offset);
        // The move changes the transform and nothing else of the item.
        finite = item.xf.is_finite();
      });
      if (!finite) return std::unexpected(bad(k_id, k_not_finite));
      // Containers are dealt with after the loop, since rearranging their lists in the middle
      // could invalidate places still to be used.
      if (loc->path.size() > 1) nested.push_back(id);
    }
    // 4.3 A top-level item is in no container.
    if (!copy)
      for (const doc::ItemId id : nested) flex::drop_in_container(d, id);
    // 4.4
    json::Value list = json::Value::array();
    for (const doc::ItemId id : movers) list.push_back(id.value);
    return json::Value{{"moved", movers.size()}, {"ids", std::move(list)}};
  });
}

// [SECTION] Resize

CmdResult transform_resize(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "transform.resize";
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const auto from = rect_param(params, "from");
  if (!from) return std::unexpected(bad(k_id, "missing from"));
  const auto to = rect_param(params, "to");
  if (!to) return std::unexpected(bad(k_id, "missing to"));
  const bool content = bool_or(params, "content", false);
  const bool distribute = bool_or(params, "distribute", false);
  // 2. The sign bit survives the floor, so −0 mirrors like any negative factor.
  const auto factor = [](double to_size, double from_size) {
    // A side of no length, such as the width of an upright line, cannot be stretched and keeps
    // factor 1 instead of dividing by zero.
    if (!(std::abs(from_size) >= 1e-9)) return 1.0;
    const double s = to_size / from_size;
    // The floor keeps a collapsed box invertible: 0.001 both ways has determinant 1e-6, well above
    // k_min_det.
    return std::abs(s) < 0.001 ? std::copysign(0.001, s) : s;
  };
  // Together with the translation below, these carry one box onto the other. From [0, 0, 100, 50]
  // to [10, 10, 210, 60] gives sx = 2, sy = 1 and a shift of (10, 10), so x = 100 lands on 210.
  const double sx = factor((*to)[2] - (*to)[0], (*from)[2] - (*from)[0]);
  const double sy = factor((*to)[3] - (*to)[1], (*from)[3] - (*from)[1]);
  // 3.
  const geom::Affine m{sx, 0, 0, sy, (*to)[0] - sx * (*from)[0], (*to)[1] - sy * (*from)[1]};
  const double f = stroke_factor(sx, sy);
  const bool strokes = session.prefs.scale_strokes;
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const doc::ItemId id : *ids) {
      const std::optional<doc::ItemLoc> loc = d.find(id);
      const geom::Affine p = loc ? d.parent_xf(*loc) : geom::Affine::identity();
      const std::optional<geom::Affine> local = in_parent(p, m);
      if (!local) return std::unexpected(bad(k_id, k_not_invertible));
      const doc::Item* seen = d.item(id);
      if (!seen) return std::unexpected(no_such_item(id));
      if (seen->locked) continue;
      // 4.1 The centre is measured and moved on the spread.
      if (distribute) {
        // Only the centre follows the map; the size stays. If m doubles x about 0, a centre at 30
        // goes to 60 and the item shifts by 30.
        const geom::Point c = union_bounds(d, std::span(&id, 1)).center();
        const geom::Point moved = m * c;
        const geom::Vec2 offset = linear_inverse(p, {moved.x - c.x, moved.y - c.y});
        d.update_item(id, [&](doc::Item& item) { item.xf = item.xf.then_translate(offset); });
        continue;
      }
      // 4.2
      if (content) {
        if (!scale_object(d, id, *local, strokes, f)) return std::unexpected(bad(k_id, k_not_invertible));
        continue;
      }
      bool invertible_here = true;
      // The callback cannot return a refusal itself, so it leaves the flag for the test after it.
      d.update_item(id, [&](doc::Item& item) {
        // 4.3
        if (item.flex) {
          invertible_here = resize_container(item, *local);
          return;
        }
        // 4.4
        if (item.content.group()) {
          // Composing needs no inverse of the group's own transform, so this case comes before
          // that check.
          item.xf = *local * item.xf;
          return;
        }
        // 4.5
        if (!invertible(item.xf)) {
          invertible_here = false;
          return;
        }
        // The item's transform is unchanged and only its shape absorbs the map. Text sizes and
        // stroke weight keep their values, unlike in content mode.
        bake(item, item.xf.inverse() * *local * item.xf);
        if (auto* graphic = item.content.graphic_mut()) {
          // Fitted after the bake, because it has to see the new inner bounds. Without a result
          // the graphic keeps its placement.
          if (auto placed = graphic->fitted(item.inner_bounds(), graphic->auto_fit)) graphic->xf = *placed;
        }
      });
      if (!invertible_here) return std::unexpected(bad(k_id, k_not_invertible));
    }
    if (auto done = check_finite(d, *ids, k_id); !done) return std::unexpected(std::move(done.error()));
    // 5.
    return json::Value{{"resized", ids->size()}};
  });
}

// [SECTION] Rotate, shear, flip, scale, clear

CmdResult transform_rotate(Session& session, const json::Value& params) {
  // The sign is turned round: an angle of 90 sends (1, 0) to (0, -1), which is counterclockwise
  // where y grows downwards.
  const double theta = -f64_or(params, "angle", 0.0) * std::numbers::pi / 180.0;
  const geom::Affine m{std::cos(theta), std::sin(theta), -std::sin(theta), std::cos(theta), 0, 0};
  return apply_about_ref(session, params, m, "transform.rotate");
}

CmdResult transform_shear(Session& session, const json::Value& params) {
  // The tangent grows without bound towards 90 degrees; at 85 it is still about 11.4.
  const double angle = std::clamp(f64_or(params, "angle", 0.0), -85.0, 85.0);
  // Slants along x in proportion to y: at 45 degrees (0, 10) goes to (10, 10).
  const geom::Affine m{1, 0, std::tan(angle * std::numbers::pi / 180.0), 1, 0, 0};
  return apply_about_ref(session, params, m, "transform.shear");
}

CmdResult transform_flip(Session& session, const json::Value& params) {
  // Anything but "vertical", a missing axis included, mirrors x.
  const bool vertical = str_param(params, "axis") == std::optional<std::string>("vertical");
  const geom::Affine m = vertical ? geom::Affine{1, 0, 0, -1, 0, 0} : geom::Affine{-1, 0, 0, 1, 0, 0};
  return apply_about_ref(session, params, m, "transform.flip");
}

CmdResult transform_scale(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "transform.scale";
  // 1.
  const double sx = f64_or(params, "sx", 1.0);
  // A lone "sx" scales evenly, since sy takes its value.
  const double sy = f64_or(params, "sy", sx);
  // Tests magnitudes, so negative factors pass and mirror, while a NaN fails the negated
  // comparison.
  if (!(std::abs(sx) >= 1e-4) || !(std::abs(sy) >= 1e-4)) return std::unexpected(bad(k_id, "scale too small"));
  // 2.
  const bool strokes = session.prefs.scale_strokes;
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const geom::Point c = union_bounds(d, *ids).center();
    // The translation holds the common centre still: with the centre at 50 and sx = 2 it is -50,
    // so 50 stays and 60 goes to 70.
    const geom::Affine m{sx, 0, 0, sy, c.x - sx * c.x, c.y - sy * c.y};
    const double f = stroke_factor(sx, sy);
    for (const doc::ItemId id : *ids) {
      if (!d.item(id)) continue;
      const std::optional<geom::Affine> local = in_parent(parent_of(d, id), m);
      if (!local || !scale_object(d, id, *local, strokes, f)) return std::unexpected(bad(k_id, k_not_invertible));
    }
    if (auto done = check_finite(d, *ids, k_id); !done) return std::unexpected(std::move(done.error()));
    return ok();
  });
}

CmdResult clear_transformations(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "transform.clear";
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const doc::ItemId id : *ids) {
      const doc::Item* seen = d.item(id);
      if (!seen || seen->is_group()) continue;
      // 1. The centre is kept on the spread: the translation t that puts bbox(P·(path + t)),
      // which is bbox(P·path) moved by P's linear part of t, back on the old centre.
      const geom::Affine p = parent_of(d, id);
      // Has to be measured before the transform is reset, as the old centre cannot be recovered
      // afterwards.
      const geom::Point c = union_bounds(d, std::span(&id, 1)).center();
      auto item_edit = d.item_mut(id);
      doc::Item& item = *item_edit;
      // Reset first, so the next measurement shows where the bare path falls under P. If its
      // centre is at 25 and the old one was at 40, the item is shifted by 15 on the spread.
      item.xf = geom::Affine::identity();
      const geom::Point i = item.bounds_under(p).value_or(geom::Rect{}).center();
      // 2.
      item.xf = geom::Affine::translate(linear_inverse(p, {c.x - i.x, c.y - i.y}));
    }
    if (auto done = check_finite(d, *ids, k_id); !done) return std::unexpected(std::move(done.error()));
    return ok();
  });
}

// [SECTION] Again

CmdResult transform_again(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "transform.again";
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2. A copy: the steps run below may not touch the record, but nothing here relies on that.
  const std::vector<CommandCall> record = session.transform_again.commands;
  if (record.empty()) return std::unexpected(bad(k_id, "no transform to repeat"));
  // 3.
  std::span<const CommandCall> steps(record);
  // Taking the last step is valid because an empty record was refused above.
  if (!bool_or(params, "sequence", false)) steps = steps.last(1);
  // 4.
  std::vector<std::vector<doc::ItemId>> groups;
  if (bool_or(params, "individually", false)) {
    // One group per id makes each item turn about its own box; a single group shares one reference
    // point.
    for (const doc::ItemId id : *ids) groups.push_back({id});
  } else {
    groups.push_back(*ids);
  }
  // 5.
  for (const CommandCall& step : steps) {
    const CommandSpec* spec = session.registry().find(step.id);
    if (!spec || !spec->run) return std::unexpected(bad(k_id, "unknown transform"));
    for (const auto& group : groups) {
      json::Value list = json::Value::array();
      for (const doc::ItemId id : group) list.push_back(id.value);
      // Replaces the recorded targets with the present group and keeps the step's other
      // parameters.
      auto ran = spec->run(session, with_param(step.params.get(), "ids", list));
      if (!ran) return std::unexpected(std::move(ran.error()));
    }
    if (bool_or(step.params.get(), "copy", false)) {
      auto state = session.doc();
      if (!state) return std::unexpected(std::move(state.error()));
      // After a copying step the following ones go on with the selected copies, as a single group,
      // rather than with the originals.
      groups = {(*state)->selection.items};
    }
  }
  // 6.
  return json::Value{{"repeated", steps.size()}};
}

}  // namespace vt::engine::cmd::object
