/*
 * Creates paths and edits their anchors, subpaths and closed state from JSON requests. The editing
 * commands share one course: read the parameters, check the locks with path_editable, then find
 * the item in a session.edit callback and change its subpaths. Points arrive in spread
 * coordinates, so those that move or add anchors first map them through to_inner and afterwards
 * check that the result is finite. Edits that break what a simple shape stands for turn the item
 * into a plain path. anchor_from, path_editable, to_inner, tolerance_scale and insert_beside sit
 * outside the unnamed namespace for use by other path code.
 */
#include "base/json.h"
#include "engine/cmd/object/path_edit.h"

#include <algorithm>
#include <cmath>

#include "engine/cmd/object/object.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/paths/paths.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

constexpr std::string_view k_create = "path.create";
constexpr std::string_view k_append = "path.appendAnchor";
constexpr std::string_view k_set = "path.setAnchor";
constexpr std::string_view k_reverse = "path.reverse";
constexpr std::string_view k_close = "path.close";
constexpr std::string_view k_move = "path.moveAnchors";


/// [x, y] when the first two elements of an array are numbers.
std::optional<geom::Point> point_of(const json::Value& v) {
  // Extra elements are ignored, so [1, 2, 3] reads as (1, 2). The size is tested before the
  // elements are touched.
  if (!v.is_array() || v.size() < 2 || !v[0].is_number() || !v[1].is_number()) return std::nullopt;
  return geom::Point{v[0].get<double>(), v[1].get<double>()};
}

std::optional<geom::Point> member_point(const json::Value& obj, const char* key) {
  if (!obj.is_object() || !obj.contains(key)) return std::nullopt;
  return point_of(obj[key]);
}

/// The point under `key` only when both coordinates are finite.
std::optional<geom::Point> finite_point(const json::Value& params, const char* key) {
  // A point that isn't finite counts as absent, so path_set_anchor treats it as if it had not been
  // sent.
  auto p = member_point(params, key);
  if (p && std::isfinite(p->x) && std::isfinite(p->y)) return p;
  return std::nullopt;
}

/// The subpath at "subpath", else the last; none when there is no such subpath.
geom::SubPath* chosen_subpath(geom::PathData& path, std::optional<std::uint64_t> index) {
  // An index that is out of range yields null and does not fall back to the last subpath. The
  // pointer leads into path.subpaths and holds only while that vector isn't resized.
  if (index) return *index < path.subpaths.size() ? &path.subpaths[*index] : nullptr;
  return path.subpaths.empty() ? nullptr : &path.subpaths.back();
}

/// The smooth test of two handles set together: collinear and not pointing the same way (both on
/// the point counts as smooth).
geom::AnchorKind set_kind(const geom::Anchor& a) {
  const geom::Vec2 u = a.in_handle - a.point, v = a.out_handle - a.point;
  const double cross = std::abs(u.x * v.y - u.y * v.x);
  // The limit grows with the handle lengths, since the cross product does too: handles of 10 and
  // 20 allow 1e-6 * 10 * 20 = 2e-4. The floor of 1 keeps it from vanishing for very short handles.
  const double limit = 1e-6 * std::max(u.hypot(), 1.0) * std::max(v.hypot(), 1.0);
  // With the point at (0, 0), handles (-10, 0) and (20, 0) give a dot product of -200 and are
  // smooth; (10, 0) and (20, 0) give 200 and make a corner. A single handle on the point gives 0
  // for both products, so it is smooth as well.
  return cross <= limit && u.x * v.x + u.y * v.y <= 0.0 ? geom::AnchorKind::smooth : geom::AnchorKind::corner;
}

/// The pair [subpath, anchor] of non-negative integers, or none.
std::optional<std::pair<std::size_t, std::size_t>> address_pair(const json::Value& v) {
  // Stricter than point_of: exactly two elements, each tested as an index before the conversion to
  // an unsigned type.
  if (!v.is_array() || v.size() != 2 || !is_index(v[0]) || !is_index(v[1])) return std::nullopt;
  return std::pair{v[0].get<std::size_t>(), v[1].get<std::size_t>()};
}

std::expected<void, EngineError> finite_one(const doc::Document& d, doc::ItemId id, std::string_view cmd) {
  // The span covers the local copy of the id, which lives until the call returns.
  return check_finite(d, std::span(&id, 1), cmd);
}

}  // namespace

// [SECTION] Shared operations

std::optional<geom::Anchor> anchor_from(const json::Value& value) {
  // 1.
  const std::optional<geom::Point> p = member_point(value, "p");
  if (!p) return std::nullopt;
  // 2.
  const geom::Point in = member_point(value, "in").value_or(*p);
  const geom::Point out = member_point(value, "out").value_or(*p);
  // 3.
  geom::Anchor a{*p, in, out, geom::AnchorKind::corner};
  // One drawn-out handle is enough here, whatever its direction; set_kind, in contrast, compares
  // the directions of both.
  if (a.has_in() || a.has_out()) a.kind = geom::AnchorKind::smooth;
  return a;
}

std::expected<void, EngineError> path_editable(const doc::Document& document, doc::ItemId item, std::string_view id) {
  // 1.
  const std::optional<doc::ItemLoc> loc = document.find(item);
  if (!loc) return std::unexpected(no_such_item(item));
  const doc::Spread* spread = document.spread(loc->spread);
  // A missing spread, or an index past the end of a list below, counts as editable. The commands
  // look the item up again afterwards and deal with its absence there.
  if (!spread) return {};
  // 2.
  const doc::ItemList* list = &spread->items;
  // The path holds one index per level. For {2, 0} the first step checks item 2 of the spread and
  // the second checks member 0 inside it, so a locked group stops edits to everything within it.
  for (const std::size_t index : loc->path) {
    if (index >= list->size()) return {};
    const doc::Item& step = *(*list)[index];
    if (!unlocked(document, step)) return std::unexpected(bad(id, "the path is locked"));
    list = &step.children();
  }
  // 3.
  return {};
}

std::expected<geom::Affine, EngineError> to_inner(const doc::Document& document, doc::ItemId item,
                                                  std::string_view id) {
  const auto xf = paths::spread_xf(document, item);
  if (!xf) return std::unexpected(no_such_item(item));
  // Tested before inverting, because a flattened transform has no inverse to bring points back
  // through.
  if (!invertible(xf->second)) return std::unexpected(bad(id, k_not_invertible));
  return xf->second.inverse();
}

double tolerance_scale(const geom::Affine& inner) {
  // The determinant is an area factor, so its root is a length factor. An item drawn at twice its
  // size has an inner determinant of 0.25, and a tolerance of 1 point becomes 0.5 in its
  // coordinates. The absolute value covers mirrored items.
  return std::max(std::sqrt(std::abs(inner.determinant())), 1e-9);
}

std::expected<void, EngineError> insert_beside(doc::Document& document, const doc::ItemLoc& at, doc::Item item,
                                               std::optional<std::size_t> position) {
  // A path with a single index names an item directly on the spread, where the document's own
  // insert does the work.
  if (at.path.size() <= 1) {
    if (auto inserted = document.insert_item(at.spread, std::move(item), position); !inserted)
      return std::unexpected(EngineError::from(inserted.error()));
    return {};
  }
  // A member's pieces stay in its group, in the group's coordinates, so nothing moves on the page.
  doc::ItemLoc parent = at;
  // Dropping the last index gives the enclosing group: {3, 1} becomes {3}.
  parent.path.pop_back();
  const doc::Item* group = document.item_at(parent);
  if (!group) return std::unexpected(no_such_item(item.id));
  const doc::ItemId group_id = group->id;
  // The result of update_item is discarded, so this flag is what tells success. It stays false
  // when the callback doesn't run or the item has no member list.
  bool placed = false;
  (void)document.update_item(group_id, [&](doc::Item& g) {
    doc::ItemList* members = g.children_mut();
    if (!members) return;
    // A position past the end is cut to the end, and a missing one means the end too, so the
    // iterator below stays in range.
    const std::size_t k = std::min(position.value_or(members->size()), members->size());
    members->insert(members->begin() + static_cast<std::ptrdiff_t>(k), base::Shared<doc::Item>(std::move(item)));
    placed = true;
  });
  if (!placed) return std::unexpected(no_such_item(group_id));
  return {};
}

// [SECTION] The commands

CmdResult path_create(Session& session, const json::Value& params) {
  // 1.
  std::vector<geom::Anchor> anchors;
  // Entries without a readable point are dropped without an error, and the count is taken
  // afterwards: three entries with one unreadable leave two anchors.
  if (params.is_object() && params.contains("anchors") && params["anchors"].is_array())
    for (const json::Value& e : params["anchors"])
      if (auto a = anchor_from(e)) anchors.push_back(*a);
  if (anchors.size() < 2) return std::unexpected(bad(k_create, "a path needs at least two anchors"));
  // 2.
  const bool closed = bool_or(params, "closed", false);
  auto spread = spread_param(params, k_create);
  if (!spread) return std::unexpected(std::move(spread.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::LayerId layer = (*state)->active_layer;
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    const doc::ItemId id{d.alloc()};
    // Only an open path of exactly two anchors is a line. Two anchors with `closed` set make an
    // ordinary path.
    const doc::Shape shape = anchors.size() == 2 && !closed ? doc::Shape::graphic_line : doc::Shape::path;
    doc::Item item = doc::Item::make(id, layer, shape, geom::PathData::single(geom::SubPath{anchors, closed}));
    // 4.
    item.stroke = doc::Stroke{};
    // Runs after the fresh stroke is assigned; the other way round, that assignment would wipe out
    // anything this sets on the stroke.
    new_object_colors(d, item);
    // 5.
    if (auto inserted = d.insert_item(*spread, std::move(item)); !inserted)
      return std::unexpected(EngineError::from(inserted.error()));
    // 6.
    selection = doc::Selection::of_items({id});
    return json::Value{{"id", id.value}};
  });
}

// Adds one anchor at either end of an open subpath, the last one unless "subpath" says otherwise.
// A line that gains an anchor becomes a path, because a line stands for just two anchors.
CmdResult path_append(Session& session, const json::Value& params) {
  // 1.
  const auto raw = id_param(params, "id");
  if (!raw) return std::unexpected(bad(k_append, "missing id"));
  const doc::ItemId id{*raw};
  const std::optional<geom::Anchor> anchor =
      params.is_object() && params.contains("anchor") ? anchor_from(params["anchor"]) : std::nullopt;
  if (!anchor) return std::unexpected(bad(k_append, "missing anchor"));
  const std::optional<std::uint64_t> subpath = id_param(params, "subpath");
  // 2.
  bool at_start = false;
  // Calling contains is allowed here: an anchor has been read, so params is known to be an object.
  if (params.contains("at")) {
    const json::Value& at = params["at"];
    if (!at.is_string() || (at != "start" && at != "end"))
      return std::unexpected(bad(k_append, "`at` must be `start` or `end`"));
    at_start = at == "start";
  }
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 3.
    if (auto editable = path_editable(d, id, k_append); !editable) return std::unexpected(editable.error());
    // Fetched before the item is opened for editing, so a transform that can't be inverted is
    // refused before any anchor is added.
    auto inner = to_inner(d, id, k_append);
    if (!inner) return std::unexpected(std::move(inner.error()));
    auto item = d.item_mut(id);
    if (!item) return std::unexpected(no_such_item(id));
    // 4.
    if (subpath && *subpath >= item->path.subpaths.size()) return std::unexpected(bad(k_append, "no such subpath"));
    // Together with the range check above, this rules out a null result from chosen_subpath, which
    // the next line dereferences.
    if (!subpath && item->path.subpaths.empty()) return std::unexpected(bad(k_append, "empty path"));
    geom::SubPath& sub = *chosen_subpath(item->path, subpath);
    // 5.
    if (sub.closed) return std::unexpected(bad(k_append, "the subpath is closed"));
    // 6.
    const geom::Anchor inside = anchor->transform(*inner);
    // At the start the new anchor goes before the present first one, so the indices of all the
    // others rise by one.
    sub.anchors.insert(at_start ? sub.anchors.begin() : sub.anchors.end(), inside);
    // 7.
    if (item->shape == doc::Shape::graphic_line) item->shape = doc::Shape::path;
    if (auto finite = finite_one(d, id, k_append); !finite) return std::unexpected(finite.error());
    return ok();
  });
}

// Sets the point, the handles or any mix of them on one anchor, as absolute spread positions. The
// kind is worked out anew only when both handles are given; with one, the anchor keeps the kind it
// had.
CmdResult path_set_anchor(Session& session, const json::Value& params) {
  // 1.
  const auto raw = id_param(params, "id");
  if (!raw) return std::unexpected(bad(k_set, "missing id"));
  const doc::ItemId id{*raw};
  const std::optional<geom::Point> p = finite_point(params, "p");
  const std::optional<geom::Point> in = finite_point(params, "in");
  const std::optional<geom::Point> out = finite_point(params, "out");
  if (!p && !in && !out) return std::unexpected(bad(k_set, "give p, in or out"));
  const std::optional<std::uint64_t> subpath = id_param(params, "subpath");
  // A missing "anchor" becomes a null value, which matches none of the accepted forms below and
  // ends in the same refusal as a wrong one.
  const json::Value which = params.contains("anchor") ? params["anchor"] : json::Value();
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 2.
    if (auto editable = path_editable(d, id, k_set); !editable) return std::unexpected(editable.error());
    auto inner = to_inner(d, id, k_set);
    if (!inner) return std::unexpected(std::move(inner.error()));
    auto item = d.item_mut(id);
    if (!item) return std::unexpected(no_such_item(id));
    // 3.
    geom::SubPath* sub = chosen_subpath(item->path, subpath);
    if (!sub) return std::unexpected(bad(k_set, "no such subpath"));
    // 4.
    std::size_t index = 0;
    // For a subpath of four anchors "last" is 3. For an empty one it is 0, which avoids an
    // underflow of size() - 1, and the range check below then refuses it.
    if (is_index(which)) index = which.get<std::size_t>();
    else if (which == "first") index = 0;
    else if (which == "last") index = sub->anchors.empty() ? 0 : sub->anchors.size() - 1;
    else return std::unexpected(bad(k_set, R"(anchor: an index, "first" or "last")"));
    if (index >= sub->anchors.size()) return std::unexpected(bad(k_set, "no such anchor"));
    geom::Anchor& a = sub->anchors[index];
    // 5.
    if (p) a.translate(*inner * *p - a.point);
    // Handles are written after the point has moved. They are absolute positions, so the shift of
    // the point must not be added to them.
    if (in) a.in_handle = *inner * *in;
    if (out) a.out_handle = *inner * *out;
    // 6.
    if (in && out) a.kind = set_kind(a);
    if (auto finite = finite_one(d, id, k_set); !finite) return std::unexpected(finite.error());
    return ok();
  });
}

// Reverses the direction of every subpath of the targets or, when "subpath" is given, of that one
// subpath in the first target.
CmdResult path_reverse(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const std::optional<std::uint64_t> subpath = id_param(params, "subpath");
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& current = *(*state)->doc;
  // 2.
  if (subpath && !ids->empty()) {
    const doc::Item* first = current.item(ids->front());
    if (!first || *subpath >= first->path.subpaths.size()) return std::unexpected(bad(k_reverse, "no such subpath"));
    // A subpath index has meaning for one item only, so the other targets are dropped.
    ids->resize(1);
  }
  // 3.
  std::vector<doc::ItemId> kept;
  std::optional<EngineError> first_error;
  for (const doc::ItemId id : *ids) {
    // Targets that can't be edited are passed over, and the first refusal is kept. With one locked
    // target out of two the other is still reversed; with both locked the caller gets the first
    // error.
    if (auto editable = path_editable(current, id, k_reverse)) kept.push_back(id);
    else if (!first_error) first_error = editable.error();
  }
  if (kept.empty() && first_error) return std::unexpected(*first_error);
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::size_t n = 0;
    for (const doc::ItemId id : kept) {
      const doc::Item* found = d.item(id);
      // Groups are neither reversed nor counted, and n counts items, not subpaths.
      if (!found || found->is_group()) continue;
      (void)d.update_item(id, [&](doc::Item& item) {
        for (std::size_t k = 0; k < item.path.subpaths.size(); ++k)
          if (!subpath || *subpath == k) item.path.subpaths[k].reverse();
      });
      ++n;
    }
    // 5.
    return json::Value{{"reversed", n}};
  });
}

// Sets a flag and moves no point, so it needs neither to_inner nor a finiteness check. Without
// "subpath" it closes all subpaths, and a line becomes a path, since a line is open.
CmdResult path_close(Session& session, const json::Value& params) {
  // 1.
  const auto raw = id_param(params, "id");
  if (!raw) return std::unexpected(bad(k_close, "missing id"));
  const doc::ItemId id{*raw};
  const std::optional<std::uint64_t> subpath = id_param(params, "subpath");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 2.
    if (auto editable = path_editable(d, id, k_close); !editable) return std::unexpected(editable.error());
    auto item = d.item_mut(id);
    if (!item) return std::unexpected(no_such_item(id));
    // 3.
    if (subpath) {
      if (*subpath >= item->path.subpaths.size()) return std::unexpected(bad(k_close, "no such subpath"));
      item->path.subpaths[*subpath].closed = true;
    } else {
      for (geom::SubPath& sub : item->path.subpaths) sub.closed = true;
    }
    // 4.
    if (item->shape == doc::Shape::graphic_line) item->shape = doc::Shape::path;
    return ok();
  });
}

// Shifts the addressed anchors, or one handle of each, by dx and dy in spread coordinates. A
// rectangle, oval or polygon becomes a plain path, because its anchors need no longer fit that
// shape.
CmdResult path_move_anchors(Session& session, const json::Value& params) {
  // 1.
  const auto raw = id_param(params, "id");
  if (!raw) return std::unexpected(bad(k_move, "missing id"));
  const doc::ItemId id{*raw};
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  if (params.contains("anchors") && params["anchors"].is_array()) {
    for (const json::Value& e : params["anchors"]) {
      const auto pair = address_pair(e);
      if (!pair) {
        // One malformed address discards the whole list, so a request is never carried out in
        // part. The command then moves nothing.
        pairs.clear();
        break;
      }
      pairs.push_back(*pair);
    }
  }
  const geom::Vec2 delta{f64_or(params, "dx", 0.0), f64_or(params, "dy", 0.0)};
  const std::optional<std::string> handle = str_param(params, "handle");
  // With any other text, or without "handle", both are false and the whole anchor moves.
  const bool in = handle == "in", out = handle == "out";
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 2.
    if (auto editable = path_editable(d, id, k_move); !editable) return std::unexpected(editable.error());
    // 3.
    geom::Vec2 offset{};
    // The inverse is needed only when something moves, so an empty list doesn't fail on an item
    // whose transform can't be inverted.
    if (!pairs.empty()) {
      auto inner = to_inner(d, id, k_move);
      if (!inner) return std::unexpected(std::move(inner.error()));
      // A displacement must not pick up the translation, so the mapped origin is subtracted. If
      // inner halves lengths and adds (10, 0), a delta of (4, 0) gives (12, 0) - (10, 0) = (2, 0).
      offset = (*inner * geom::Point{delta.x, delta.y}) - (*inner * geom::Point{0.0, 0.0});
    }
    auto item = d.item_mut(id);
    if (!item) return std::unexpected(no_such_item(id));
    // 4.
    for (const auto& [s, k] : pairs) {
      geom::Anchor* a = item->path.anchor_mut(s, k);
      // An address that names no anchor is skipped, while one listed twice is moved twice.
      if (!a) continue;
      if (in) {
        a->in_handle += offset;
        // A smooth anchor keeps its handles opposite and equally long: with the point at (10, 10)
        // and the in handle moved to (4, 10), the out handle goes to (16, 10). A corner leaves the
        // other handle alone.
        if (a->kind == geom::AnchorKind::smooth)
          a->out_handle = geom::Point{2.0 * a->point.x - a->in_handle.x, 2.0 * a->point.y - a->in_handle.y};
      } else if (out) {
        a->out_handle += offset;
        if (a->kind == geom::AnchorKind::smooth)
          a->in_handle = geom::Point{2.0 * a->point.x - a->out_handle.x, 2.0 * a->point.y - a->out_handle.y};
      } else {
        a->translate(offset);
      }
    }
    // 5.
    if (item->shape == doc::Shape::rectangle || item->shape == doc::Shape::oval || item->shape == doc::Shape::polygon)
      item->shape = doc::Shape::path;
    if (auto finite = finite_one(d, id, k_move); !finite) return std::unexpected(finite.error());
    return ok();
  });
}

}  // namespace vt::engine::cmd::object
