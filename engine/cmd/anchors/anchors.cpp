/*
 * Edits the anchors of page items' paths: adding, deleting and converting points, erasing or
 * smoothing the stretch under a drag, and joining open paths. Points arrive in spread coordinates
 * and are brought into the item's own path coordinates with `object::to_inner` before they are
 * compared with the path. Each command changes the document inside `session.edit`, checks first
 * that the path is editable, and afterwards turns a rectangle, oval or polygon into a plain path.
 * Commands that write computed coordinates end with a check that they are finite. `smooth_auto`
 * supplies handles wherever a point has none of its own.
 */
#include "base/json.h"
#include "engine/cmd/anchors/anchors.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/cmd/object/path_edit.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/paths/paths.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"
#include "geom/freehand.h"

namespace vt::engine::cmd::anchors {
namespace json = base::json;
namespace {

constexpr std::string_view k_add = "path.addAnchor";
constexpr std::string_view k_delete = "path.deleteAnchor";
constexpr std::string_view k_convert = "path.convertAnchor";
constexpr std::string_view k_erase = "path.erase";
constexpr std::string_view k_smooth = "path.smooth";
constexpr std::string_view k_join = "path.join";
constexpr std::string_view k_points = "path.convertPoints";


std::expected<void, EngineError> finite(const doc::Document& d, doc::ItemId id, std::string_view cmd) {
  // The span covers the local copy of the id, which lives until the call returns.
  return object::check_finite(d, std::span(&id, 1), cmd);
}

/// The check every one-item command starts with, and the item for change.
std::expected<doc::ItemEdit, EngineError> editable_item(doc::Document& d, doc::ItemId id, std::string_view cmd) {
  // The check comes before the item is opened for change, so a refused item is never handed out
  // for writing.
  if (auto editable = object::path_editable(d, id, cmd); !editable) return std::unexpected(editable.error());
  auto item = d.item_mut(id);
  if (!item) return std::unexpected(no_such_item(id));
  return item;
}

/// Removes the item and takes it out of the selected items.
std::expected<void, EngineError> remove_and_deselect(doc::Document& d, doc::Selection& selection, doc::ItemId id) {
  if (auto removed = d.remove_item(id); !removed) return std::unexpected(EngineError::from(removed.error()));
  // An id left among the selected items would name an item that is gone. The removal comes first,
  // so a refusal keeps the selection as it was.
  std::erase(selection.items, id);
  return {};
}

CmdResult erase(Session& session, const json::Value& params) { return erase_or_smooth(session, params, false); }
CmdResult smooth(Session& session, const json::Value& params) { return erase_or_smooth(session, params, true); }

enum class PointKind : std::uint8_t { plain, corner, smooth, symmetrical };

std::optional<PointKind> parse_kind(std::string_view text) {
  if (text == "plain") return PointKind::plain;
  if (text == "corner") return PointKind::corner;
  if (text == "smooth") return PointKind::smooth;
  if (text == "symmetrical") return PointKind::symmetrical;
  return std::nullopt;
}

// Gives the anchor in the wanted kind without moving its point. Handles come from the anchor
// itself if it has at least one, else from `automatic`, the result of `smooth_auto` for the same
// anchor.
geom::Anchor converted(const geom::Anchor& a, const geom::Anchor& automatic, PointKind kind) {
  const bool own = a.has_in() || a.has_out();
  const geom::Point m = own ? a.in_handle : automatic.in_handle;
  const geom::Point v = own ? a.out_handle : automatic.out_handle;
  const geom::Point p = a.point;
  switch (kind) {
    case PointKind::plain: return geom::Anchor::corner(p);
    case PointKind::corner: return {p, m, v, geom::AnchorKind::corner};
    case PointKind::smooth:
    case PointKind::symmetrical: {
      // The common direction runs from the in handle to the out handle. For a point at (0,0) with
      // handles (-10,0) and (0,20) it is (10,20), or about (0.45,0.89) at length one. Smooth keeps
      // the lengths 10 and 20 and gives about (-4.5,-8.9) and (8.9,17.9); symmetrical uses 15 for
      // both, about (-6.7,-13.4) and (6.7,13.4).
      geom::Vec2 n = v - m;
      // Handles lying on top of each other give no direction, so the automatic one is used. If
      // that has none either, the anchor is returned unchanged, which also avoids a division by
      // zero.
      if (n.hypot() <= 1e-9) n = automatic.out_handle - automatic.in_handle;
      if (n.hypot() < 1e-9) return a;
      const geom::Vec2 u = n * (1.0 / n.hypot());
      double in_len = p.distance(m), out_len = v.distance(p);
      if (kind == PointKind::symmetrical) in_len = out_len = (in_len + out_len) / 2.0;
      return {p, p - u * in_len, p + u * out_len, geom::AnchorKind::smooth};
    }
  }
  // Every listed kind returns inside the switch; this line covers a value outside the enumeration.
  return a;
}

struct Hit {
  std::size_t subpath = 0;
  geom::edit_path::PathPos pos;
  // One number that orders places along a subpath: segment 2 at t 0.25 is 2.25, which comes after
  // segment 1 at 0.9.
  [[nodiscard]] double at() const { return static_cast<double>(pos.segment) + pos.t; }
};

/// The first open subpath of two or more anchors.
template <class Path>
auto* first_open(Path& path) {
  // `decltype` only takes the type and evaluates nothing, so an empty list is fine here. The
  // pointer follows the constness of `path`, which lets the same function serve both reading and
  // writing; null means that no open subpath was found.
  decltype(&path.subpaths.front()) found = nullptr;
  for (auto& s : path.subpaths)
    if (!s.closed && s.anchors.size() >= 2) return &s;
  return found;
}

}  // namespace

// Commands that name their item by "id" need just a document. Join and convert points may take
// their items from the selection instead, so those two are offered under `has_selection`.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_add, "Add Anchor Point", {}, R"~({id, at: [x,y] (spread coords; the nearest point on the path), tolerance?: pt (default 4)} → {subpath, anchor})~", has_doc, add_anchor, true, true),
      row(std::nullopt, k_delete, "Delete Anchor Point", {}, R"~({id, subpath, anchor} — removes the point (and the object when no path is left))~", has_doc, delete_anchor, true, true),
      row(std::nullopt, k_convert, "Convert Direction Point", {}, R"~({id, subpath, anchor, to?: [x,y] (spread coords: drag out symmetric handles to there), corner?: bool} — without `to`, a smooth point becomes a corner and a corner gets smooth handles)~", has_doc, convert_anchor, true, true),
      row(std::nullopt, k_erase, "Erase", {}, R"~({id, points: [[x,y], …] (spread coords: the Erase tool's drag), tolerance?: pt (default 4)} — removes the stretch of path the drag ran along)~", has_doc, erase, true, true),
      row(std::nullopt, k_smooth, "Smooth", {}, R"~({id, points: [[x,y], …] (spread coords), tolerance?: pt (default 4)} — re-fits the stretch the drag ran along with fewer, smoother anchors)~", has_doc, smooth, true, true),
      row(std::nullopt, k_join, "Join", {"Object", "Paths"}, R"~({ids?} — one open path: closes it; two open paths: joins them where their ends are nearest (coincident ends become one point) into the first, and removes the second → {id})~", has_selection, join_paths, true, true),
      row(std::nullopt, k_points, "Convert Point", {}, R"~({kind: plain|corner|smooth|symmetrical, ids?} — the Direct Selection tool's selected points, or every point of the selected paths: plain (no direction handles), corner (independent handles), smooth (collinear handles), symmetrical (collinear, equal length) → {converted})~", has_selection, convert_points, true, true),
  };
}

// [SECTION] Shared operations

std::expected<AnchorAddress, EngineError> anchor_param(const json::Value& params, std::string_view id) {
  const auto item = id_param(params, "id");
  if (!item) return std::unexpected(bad(id, "missing id"));
  const auto anchor = id_param(params, "anchor");
  if (!anchor) return std::unexpected(bad(id, "missing anchor"));
  // Subpath 0 is assumed when none is given. Neither number is compared with the path here;
  // callers do that inside their edit, once they have the item.
  return AnchorAddress{doc::ItemId{*item}, static_cast<std::size_t>(id_param(params, "subpath").value_or(0)),
                       static_cast<std::size_t>(*anchor)};
}

// Once its anchors are edited freely, a shape can no longer be described as a rectangle, oval or
// polygon. Other shapes keep their kind.
void as_path(doc::Shape& shape) {
  if (shape == doc::Shape::rectangle || shape == doc::Shape::oval || shape == doc::Shape::polygon)
    shape = doc::Shape::path;
}

// Gives the anchor smooth handles parallel to the line between its neighbours, each a third of the
// distance to the neighbour on its side. `i` must be a valid index. For neighbours (0,0) and
// (60,0) around (30,30) the direction is (1,0) and both lengths are about 14.1, so the handles lie
// near (15.9,30) and (44.1,30).
geom::Anchor smooth_auto(std::span<const geom::Anchor> anchors, std::size_t i, bool closed) {
  const std::size_t n = anchors.size();
  const geom::Point p = anchors[i].point;
  // 1.
  std::optional<geom::Point> prev, next;
  // On a closed path the neighbours wrap around; at an end of an open path one of them stays empty
  // and the point itself stands in for it.
  if (i > 0) prev = anchors[i - 1].point;
  else if (closed) prev = anchors[n - 1].point;
  if (i + 1 < n) next = anchors[i + 1].point;
  else if (closed) next = anchors[0].point;
  // 2.
  const geom::Vec2 d = next.value_or(p) - prev.value_or(p);
  // Covers a lone anchor and neighbours at the same place: there is no direction, so the anchor is
  // returned as it is. Past this line at least one neighbour exists, which the next lines rely on
  // when they dereference `next`.
  if (d.hypot() < 1e-9) return anchors[i];
  // 3.
  const geom::Vec2 u = d * (1.0 / d.hypot());
  // At an open end the missing side borrows the length of the other one.
  const double in_len = prev ? p.distance(*prev) / 3.0 : p.distance(*next) / 3.0;
  const double out_len = next ? p.distance(*next) / 3.0 : in_len;
  // 4.
  return {p, p - u * in_len, p + u * out_len, geom::AnchorKind::smooth};
}

// [SECTION] One anchor

CmdResult add_anchor(Session& session, const json::Value& params) {
  // 1.
  const auto raw = id_param(params, "id");
  if (!raw) return std::unexpected(bad(k_add, "missing id"));
  const doc::ItemId id{*raw};
  const std::optional<geom::Point> at = point_param(params, "at");
  if (!at) return std::unexpected(bad(k_add, "missing at"));
  // Given in the spread's units; it is scaled by `tolerance_scale` before the comparison, because
  // the distance found is measured in the path's own coordinates.
  const double tolerance = f64_or(params, "tolerance", 4.0);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (auto editable = object::path_editable(d, id, k_add); !editable) return std::unexpected(editable.error());
    auto inner = object::to_inner(d, id, k_add);
    if (!inner) return std::unexpected(std::move(inner.error()));
    auto item = d.item_mut(id);
    if (!item) return std::unexpected(no_such_item(id));
    const auto near = item->path.nearest(*inner * *at);
    // An empty result means there was nothing on the path to measure against.
    if (!near) return std::unexpected(bad(k_add, "the object has no path"));
    // 2.
    if (near->distance > object::tolerance_scale(*inner) * tolerance) return std::unexpected(bad(k_add, "not on the path"));
    // 3.
    const double t = std::clamp(near->t, 0.0001, 0.9999);
    // `t` has been kept within 0.0001 and 0.9999, so a click exactly on an existing anchor, where
    // `t` is 0 or 1, still splits the segment just inside its end instead of stacking two anchors
    // on one point.
    const auto index = item->path.subpaths[near->subpath].insert_anchor(near->segment, t);
    if (!index) return std::unexpected(bad(k_add, "the object has no path"));
    // 4.
    as_path(item->shape);
    // Runs after the change because it examines the item's new state; its error is returned as the
    // result of the edit.
    if (auto ok = finite(d, id, k_add); !ok) return std::unexpected(ok.error());
    return json::Value{{"anchor", *index}, {"subpath", near->subpath}};
  });
}

CmdResult delete_anchor(Session& session, const json::Value& params) {
  // 1.
  auto address = anchor_param(params, k_delete);
  if (!address) return std::unexpected(std::move(address.error()));
  const AnchorAddress at = *address;
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    auto item = editable_item(d, at.item, k_delete);
    if (!item) return std::unexpected(std::move(item.error()));
    geom::PathData& path = (*item)->path;
    if (at.subpath >= path.subpaths.size()) return std::unexpected(bad(k_delete, "no such subpath"));
    // This reference ends when the subpath is erased in step 3, so nothing after that may use
    // `sub`.
    geom::SubPath& sub = path.subpaths[at.subpath];
    // Removing a point from a subpath of two leaves one, which draws nothing, so the whole subpath
    // goes. Going from three to two opens a closed subpath. From four to three, a closed subpath
    // stays closed.
    if (at.anchor >= sub.anchors.size()) return std::unexpected(bad(k_delete, "no such anchor"));
    // 2.
    sub.anchors.erase(sub.anchors.begin() + static_cast<std::ptrdiff_t>(at.anchor));
    // 3.
    if (sub.anchors.size() < 2) path.subpaths.erase(path.subpaths.begin() + static_cast<std::ptrdiff_t>(at.subpath));
    else if (sub.anchors.size() == 2) sub.closed = false;
    // 4.
    as_path((*item)->shape);
    // 5.
    if (!path.subpaths.empty()) return json::Value{{"deleted", false}};
    // Reached when the last subpath has gone: an item without a path is removed from the document
    // and from the selection.
    if (auto removed = remove_and_deselect(d, selection, at.item); !removed) return std::unexpected(removed.error());
    return json::Value{{"deleted", true}};
  });
}

CmdResult convert_anchor(Session& session, const json::Value& params) {
  // 1.
  auto address = anchor_param(params, k_convert);
  if (!address) return std::unexpected(std::move(address.error()));
  const AnchorAddress at = *address;
  const std::optional<geom::Point> to = point_param(params, "to");
  // Has three states: true asks for a corner, false for a smooth point, and empty lets the command
  // switch to the opposite of what the point is now.
  std::optional<bool> corner;
  if (params.contains("corner") && params["corner"].is_boolean()) corner = params["corner"].get<bool>();
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (auto editable = object::path_editable(d, at.item, k_convert); !editable)
      return std::unexpected(editable.error());
    // Worked out only when there is a target point, as the other conversions use nothing but the
    // path's own coordinates.
    std::optional<geom::Affine> inner;
    if (to) {
      auto got = object::to_inner(d, at.item, k_convert);
      if (!got) return std::unexpected(std::move(got.error()));
      inner = *got;
    }
    auto item = d.item_mut(at.item);
    if (!item) return std::unexpected(no_such_item(at.item));
    if (at.subpath >= item->path.subpaths.size()) return std::unexpected(bad(k_convert, "no such subpath"));
    geom::SubPath& sub = item->path.subpaths[at.subpath];
    if (at.anchor >= sub.anchors.size()) return std::unexpected(bad(k_convert, "no such anchor"));
    // Refers to the anchor in place, so the replacement is computed completely before it is
    // written back.
    const geom::Anchor& a = sub.anchors[at.anchor];
    // 2.
    geom::Anchor next;
    // "to" wins over "corner". With neither, a point with any handle loses its handles and a point
    // without handles gets automatic ones.
    if (to) next = geom::Anchor::smooth(a.point, *inner * *to);
    else if (corner) next = *corner ? geom::Anchor::corner(a.point) : smooth_auto(sub.anchors, at.anchor, sub.closed);
    else if (a.has_in() || a.has_out()) next = geom::Anchor::corner(a.point);
    else next = smooth_auto(sub.anchors, at.anchor, sub.closed);
    // 3.
    sub.anchors[at.anchor] = next;
    as_path(item->shape);
    if (auto ok = finite(d, at.item, k_convert); !ok) return std::unexpected(ok.error());
    // Reports the kind actually stored. If `smooth_auto` found no direction and returned a corner
    // unchanged, the answer is "corner" even though smooth was asked for.
    return json::Value{{"kind", next.kind == geom::AnchorKind::corner ? "corner" : "smooth"}};
  });
}

// [SECTION] Erase and smooth

CmdResult erase_or_smooth(Session& session, const json::Value& params, bool smooth) {
  const std::string_view cmd = smooth ? k_smooth : k_erase;
  // 1.
  const auto raw = id_param(params, "id");
  if (!raw) return std::unexpected(bad(cmd, "missing id"));
  const doc::ItemId id{*raw};
  const double tolerance = f64_or(params, "tolerance", 4.0);
  // Entries that aren't pairs of numbers are skipped. If none remain, the command ends below with
  // the same refusal as a drag that missed the path.
  std::vector<geom::Point> points;
  if (params.contains("points") && params["points"].is_array())
    for (const json::Value& e : params["points"])
      if (e.is_array() && e.size() >= 2 && e[0].is_number() && e[1].is_number())
        points.push_back({e[0].get<double>(), e[1].get<double>()});
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    if (auto editable = object::path_editable(d, id, cmd); !editable) return std::unexpected(editable.error());
    auto inner = object::to_inner(d, id, cmd);
    if (!inner) return std::unexpected(std::move(inner.error()));
    auto item = d.item_mut(id);
    if (!item) return std::unexpected(no_such_item(id));
    // The tolerance in the path's own coordinates, used here to accept drag points and again as
    // the limit for smoothing.
    const double limit = object::tolerance_scale(*inner) * tolerance;
    // 2.
    std::vector<Hit> hits;
    // Each drag point is matched by itself. Those farther away than the limit are dropped, so a
    // drag may leave the path and come back.
    for (const geom::Point& p : points)
      if (const auto near = item->path.nearest(*inner * p); near && near->distance <= limit)
        hits.push_back({near->subpath, {near->segment, near->t}});
    // 3.
    geom::PathData& path = item->path;
    if (path.subpaths.empty() || hits.empty()) return std::unexpected(bad(cmd, "the drag didn't touch the path"));
    // 4.
    std::vector<std::size_t> counts(path.subpaths.size(), 0);
    // One drag works on one subpath, the one with the most hits. On a tie the later one wins:
    // counts of 3, 5 and 5 pick index 2.
    for (const Hit& h : hits) ++counts[h.subpath];
    std::size_t worked = 0;
    for (std::size_t s = 0; s < counts.size(); ++s)
      if (counts[s] >= counts[worked]) worked = s;
    // 5.
    std::optional<Hit> start, end;
    // The stretch runs from the lowest to the highest hit along the subpath, whatever the
    // direction of the drag: hits at 1.5, 0.25 and 2.75 give 0.25 to 2.75. The chosen subpath has
    // at least one hit, so both ends are set when the loop finishes.
    for (const Hit& h : hits) {
      if (h.subpath != worked) continue;
      if (!start || h.at() < start->at()) start = h;
      if (!end || h.at() >= end->at()) end = h;
    }
    if (smooth) {
      // 6.
      path.subpaths[worked] = geom::edit_path::smooth(path.subpaths[worked], start->pos, end->pos, limit);
    } else {
      // 7.
      std::vector<geom::SubPath> pieces = geom::edit_path::erase(path.subpaths[worked], start->pos, end->pos);
      const auto at = path.subpaths.begin() + static_cast<std::ptrdiff_t>(worked);
      // `erase` returns the place where the old subpath stood, and the pieces go in there, so the
      // other subpaths keep their order. With no pieces the subpath simply disappears.
      path.subpaths.insert(path.subpaths.erase(at), pieces.begin(), pieces.end());
    }
    // 8.
    as_path(item->shape);
    // Erasing may have used up the last subpath. Only an item that still has a path is checked and
    // kept; otherwise it is removed.
    if (!path.subpaths.empty()) {
      const std::size_t n = path.subpaths.size();
      if (auto ok = finite(d, id, cmd); !ok) return std::unexpected(ok.error());
      return json::Value{{"subpaths", n}};
    }
    // An item no longer in the document can't stay selected.
    if (auto removed = remove_and_deselect(d, selection, id); !removed) return std::unexpected(removed.error());
    return json::Value{{"deleted", true}};
  });
}

// [SECTION] Join

CmdResult join_paths(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // One path named twice is one path: joining it with itself would copy it and remove it.
  std::vector<doc::ItemId> unique;
  // The order is kept while repeats are dropped, because the first usable path is the one that
  // survives a join.
  for (const doc::ItemId id : *ids)
    if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    std::vector<doc::ItemId> usable;
    // Counts the paths that could be joined, editable or not. With two candidates of which one is
    // refused, one usable path is less than two and the refusal is reported, instead of the other
    // path being closed by surprise. With three candidates and one refused, the remaining two are
    // joined.
    std::size_t candidates = 0;
    std::optional<EngineError> first_error;
    for (const doc::ItemId id : unique) {
      const doc::Item* item = d.item(id);
      // Missing items, groups and text frames are passed over without an error, so a mixed
      // selection can still be joined.
      if (!item || item->is_group() || item->is_text_frame()) continue;
      ++candidates;
      if (auto editable = object::path_editable(d, id, k_join)) usable.push_back(id);
      else if (!first_error) first_error = editable.error();
    }
    // 2.
    if (usable.size() < std::min<std::size_t>(candidates, 2) && first_error) return std::unexpected(*first_error);
    // 3.
    if (usable.size() == 2) return join_open_pair(d, selection, usable[0], usable[1]);
    if (usable.size() == 1) return close_open_subpaths(d, usable[0]);
    return std::unexpected(bad(k_join, "select one or two open paths"));
  });
}

// Closes every open subpath with two or more anchors, not just the first. Single points are left
// alone, and finding nothing to close is an error, so the command never reports success without a
// change.
CmdResult close_open_subpaths(doc::Document& document, doc::ItemId id) {
  auto item = document.item_mut(id);
  if (!item) return std::unexpected(no_such_item(id));
  std::size_t closed = 0;
  for (geom::SubPath& s : item->path.subpaths)
    if (!s.closed && s.anchors.size() >= 2) {
      s.closed = true;
      ++closed;
    }
  if (closed == 0) return std::unexpected(bad(k_join, "the path is already closed"));
  as_path(item->shape);
  return json::Value{{"closed", closed}, {"id", id.value}};
}

// Appends the first open subpath of `b` to that of `a` and then removes `b`. The two ids must
// differ, which `join_paths` ensures by dropping repeats.
CmdResult join_open_pair(doc::Document& document, doc::Selection& selection, doc::ItemId a, doc::ItemId b) {
  // 1.
  const doc::Item* first = document.item(a);
  const doc::Item* second = document.item(b);
  if (!first) return std::unexpected(no_such_item(a));
  if (!second) return std::unexpected(no_such_item(b));
  const geom::SubPath* b_open = first_open(second->path);
  if (!first_open(first->path) || !b_open) return std::unexpected(bad(k_join, "select two open paths"));
  // 2.
  const auto b_xf = paths::spread_xf(document, b);
  if (!b_xf) return std::unexpected(no_such_item(b));
  auto a_inner = object::to_inner(document, a, k_join);
  if (!a_inner) return std::unexpected(std::move(a_inner.error()));
  // A copy, since it is moved into other coordinates and perhaps reversed while `b` itself stays
  // as it is until its removal.
  geom::SubPath tail = *b_open;
  // The right-hand transform takes the anchor from `b` to the spread, and the left-hand one from
  // the spread into `a`, so both subpaths can be measured and joined in one system.
  for (geom::Anchor& anchor : tail.anchors) anchor = anchor.transform(*a_inner * b_xf->second);
  auto target = document.item_mut(a);
  if (!target) return std::unexpected(no_such_item(a));
  // Looked up again on the item opened for change. It can't be null, because step 1 found an open
  // subpath in `a` and nothing has changed it since.
  geom::SubPath& head = *first_open(target->path);
  // 3.
  const auto end_gap = [](const geom::SubPath& s, bool last) { return last ? s.anchors.back().point : s.anchors.front().point; };
  // The four pairings in order: end of head to start of tail, end to end, start to start, start to
  // end. On equal gaps the earliest is taken, which favours the pairings that leave the head as it
  // is.
  const double gaps[4] = {end_gap(head, true).distance(end_gap(tail, false)), end_gap(head, true).distance(end_gap(tail, true)),
                          end_gap(head, false).distance(end_gap(tail, false)), end_gap(head, false).distance(end_gap(tail, true))};
  const std::size_t pick = static_cast<std::size_t>(std::min_element(std::begin(gaps), std::end(gaps)) - std::begin(gaps));
  // After the reversals the head's last anchor faces the tail's first. Pairing 0 needs none, 1
  // turns the tail, 2 turns the head and 3 turns both.
  if (pick == 1 || pick == 3) tail.reverse();
  if (pick == 2 || pick == 3) head.reverse();
  // 4.
  std::size_t from = 0;
  geom::Anchor& last = head.anchors.back();
  // Ends closer than 0.01 become one anchor with the head's in handle and the tail's out handle,
  // so the curves on both sides keep their shape. Three and four anchors then give six; ends
  // farther apart give seven, with a new segment between them.
  if (last.point.distance(tail.anchors.front().point) < 0.01) {
    // Written before the insertion below, which may move the anchors in memory and leave `last`
    // pointing at nothing.
    last = geom::Anchor::with_handles(last.point, last.in_handle, tail.anchors.front().out_handle);
    from = 1;
  }
  // 5.
  head.anchors.insert(head.anchors.end(), tail.anchors.begin() + static_cast<std::ptrdiff_t>(from), tail.anchors.end());
  as_path(target->shape);
  if (auto ok = finite(document, a, k_join); !ok) return std::unexpected(ok.error());
  // 6.
  if (auto removed = document.remove_item(b); !removed) return std::unexpected(EngineError::from(removed.error()));
  // Set only after `b` has been removed, so the selection never names the item that is gone.
  selection.items = {a};
  return json::Value{{"id", a.value}};
}

// [SECTION] Convert points

CmdResult convert_points(Session& session, const json::Value& params) {
  // 1.
  PointKind kind = PointKind::plain;
  // A missing "kind" means plain, while an unknown name is refused.
  if (const auto text = str_param(params, "kind")) {
    const auto parsed = parse_kind(*text);
    if (!parsed) return std::unexpected(bad(k_points, "unknown kind `" + *text + "`"));
    kind = *parsed;
  }
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& current = *(*state)->doc;
  std::vector<doc::AnchorSel> points;
  // Lists every anchor of the target items, in order of item, subpath and position. An id without
  // an item adds nothing.
  const auto every_anchor = [&]() -> std::expected<void, EngineError> {
    auto ids = targets(session, params);
    if (!ids) return std::unexpected(std::move(ids.error()));
    for (const doc::ItemId id : *ids)
      if (const doc::Item* item = current.item(id))
        for (std::size_t s = 0; s < item->path.subpaths.size(); ++s)
          for (std::size_t k = 0; k < item->path.subpaths[s].anchors.size(); ++k) points.push_back({id, s, k});
    return {};
  };
  // Giving "ids" overrides the selected points; without it they are used if there are any, and
  // otherwise the paths of the targets.
  if (params.contains("ids") || (*state)->selection.anchors.empty()) {
    if (auto listed = every_anchor(); !listed) return std::unexpected(listed.error());
  } else {
    points = (*state)->selection.anchors;
  }
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 3.
    std::size_t n = 0;
    // Kept aside and returned only if no point at all was converted. One refused path among
    // several doesn't stop the others.
    std::optional<EngineError> first_error;
    std::vector<doc::ItemId> changed;
    for (const doc::AnchorSel& at : points) {
      const doc::Item* found = d.item(at.item);
      if (!found || found->is_group()) continue;
      if (auto editable = object::path_editable(d, at.item, k_points); !editable) {
        if (!first_error) first_error = editable.error();
        continue;
      }
      // An address that no longer fits the path is skipped, so neither index below can run past
      // its list.
      if (at.subpath >= found->path.subpaths.size() || at.anchor >= found->path.subpaths[at.subpath].anchors.size())
        continue;
      // 4., 5.
      (void)d.update_item(at.item, [&](doc::Item& item) {
        geom::SubPath& sub = item.path.subpaths[at.subpath];
        // The automatic handles depend on the neighbours' points, not on their handles, and
        // conversion never moves a point. The outcome is therefore the same in whatever order the
        // anchors are converted.
        sub.anchors[at.anchor] = converted(sub.anchors[at.anchor], smooth_auto(sub.anchors, at.anchor, sub.closed), kind);
        as_path(item.shape);
      });
      // Added once for each converted point, so an item with five of them is listed five times.
      changed.push_back(at.item);
      ++n;
    }
    // 6.
    if (n == 0 && first_error) return std::unexpected(*first_error);
    // One check after the loop covers all changed items.
    if (auto ok = object::check_finite(d, changed, k_points); !ok) return std::unexpected(ok.error());
    return json::Value{{"converted", n}};
  });
}

}  // namespace vt::engine::cmd::anchors
