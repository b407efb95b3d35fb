/*
 * Aligns and distributes items on a spread, shifts the gap between neighbours and makes
 * step-and-repeat copies. The commands read their parameters and targets first, then change the
 * document inside one `session.edit` and check the items concerned with `check_finite`. Align and
 * distribute compare bounds on the spread, and `move_on_spread` converts the resulting shift into
 * the space of the item's parent. `gap_move` resizes top-level items around the gap picked by
 * `find_gap`, while `step_and_repeat` copies from a snapshot taken before the first copy.
 */
#include "engine/cmd/object/align.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

/// The item's bounds on the spread; none when the id names no item.
std::optional<geom::Rect> spread_bounds(const doc::Document& d, doc::ItemId id) {
  if (!d.item(id)) return std::nullopt;
  return union_bounds(d, std::span(&id, 1));
}

/// Moves the item by (dx, dy) on the spread: through its enclosing groups' inverse when nested.
void move_on_spread(doc::Document& d, doc::ItemId id, geom::Vec2 delta) {
  // The delta is a direction, so only the linear part of the parents' transform is undone, not its
  // translation: inside a group scaled by 2, a shift of 10 on the spread is 5. It is applied after
  // the item's own transform.
  const geom::Vec2 offset = linear_inverse(parent_of(d, id), delta);
  d.update_item(id, [&](doc::Item& item) { item.xf = item.xf.then_translate(offset); });
}

bool layer_open(const doc::Document& d, doc::LayerId id) {
  for (const doc::Layer& layer : d.layers)
    if (layer.id == id) return layer.visible && !layer.locked;
  // A layer id not found in the document counts as open.
  return true;
}

/// One axis of `find_gap`, with x and y exchanged for 'y'.
std::optional<Gap> gap_on(std::span<const GapCandidate> cands, geom::Point at, const geom::Rect& page, char axis) {
  // `lo` and `hi` run along the axis, the `across` pair covers the other direction, and `p` and
  // `q` split the point the same way, so the rest of the method is the same for both axes.
  const auto lo = [&](const geom::Rect& r) { return axis == 'x' ? r.x0 : r.y0; };
  const auto hi = [&](const geom::Rect& r) { return axis == 'x' ? r.x1 : r.y1; };
  const auto across_lo = [&](const geom::Rect& r) { return axis == 'x' ? r.y0 : r.x0; };
  const auto across_hi = [&](const geom::Rect& r) { return axis == 'x' ? r.y1 : r.x1; };
  const double p = axis == 'x' ? at.x : at.y;
  const double q = axis == 'x' ? at.y : at.x;
  Gap gap;
  gap.axis = axis;
  // The page edges are the limits until an item lies closer. On a page of 0..600 with items at
  // 50..100 and 200..300 and the point at 150, the gap becomes 100..200.
  gap.low = lo(page);
  gap.high = hi(page);
  for (const GapCandidate& c : cands) {
    if (!(across_lo(c.bounds) <= q && q <= across_hi(c.bounds))) continue;
    if (hi(c.bounds) <= p) gap.low = std::max(gap.low, hi(c.bounds));
    if (lo(c.bounds) >= p) gap.high = std::min(gap.high, lo(c.bounds));
  }
  // A second pass, because the final edges are known only after the first. Items less than 0.5
  // from an edge share it: with the low edge at 100, one ending at 99.7 is taken, one at 99.5 is
  // not.
  for (const GapCandidate& c : cands) {
    if (!(across_lo(c.bounds) <= q && q <= across_hi(c.bounds))) continue;
    if (hi(c.bounds) <= p && std::abs(hi(c.bounds) - gap.low) < 0.5) gap.before.push_back(c.id);
    if (lo(c.bounds) >= p && std::abs(lo(c.bounds) - gap.high) < 0.5) gap.after.push_back(c.id);
  }
  // One side may be empty, the page edge then bounding the gap there. With no item on either side
  // there is nothing to resize.
  if (gap.before.empty() && gap.after.empty()) return std::nullopt;
  return gap;
}

}  // namespace

// [SECTION] Align and distribute

std::optional<geom::Rect> align_reference(const doc::Document& document, std::span<const doc::ItemId> ids,
                                          std::string_view to, bool key_counts, std::optional<doc::ItemId> key) {
  // 1.1
  std::optional<geom::Rect> u;
  for (const doc::ItemId id : ids)
    if (auto b = spread_bounds(document, id)) u = u ? u->union_with(*b) : *b;
  if (!u) return std::nullopt;
  // 1.2
  if (ids.empty()) return std::nullopt;
  const std::optional<doc::ItemLoc> loc = document.find(ids.front());
  if (!loc) return std::nullopt;
  const doc::Spread* spread = document.spread(loc->spread);
  if (!spread) return std::nullopt;
  // 1.3
  const std::optional<std::size_t> page = spread->page_at_x((u->x0 + u->x1) / 2);
  // 1.4
  if (to == "page") return page ? spread->pages[*page].bounds() : *u;
  // The page is picked by the horizontal centre of the union: 100..300 takes the page at 200. If
  // no page lies there, "page" and "margins" fall back to the union, as an unknown `to` does.
  if (to == "margins") return page ? spread->pages[*page].margin_rect() : *u;
  if (to == "spread") return spread->bounds();
  if (to == "keyObject" && key_counts && key)
    if (auto b = spread_bounds(document, *key)) return *b;
  return *u;
}

CmdResult align(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "object.align";
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const std::string edge = str_param(params, "edge").value_or("left");
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const std::optional<doc::ItemId> key = (*state)->selection.key;
  // A key object counts only among two or more targets that include it, and is then the default
  // reference. Otherwise a single target aligns to the page and several to their own union.
  const bool key_counts = key && ids->size() >= 2 && std::find(ids->begin(), ids->end(), *key) != ids->end();
  const std::string to = str_param(params, "to").value_or(key_counts ? "keyObject" : ids->size() < 2 ? "page" : "selection");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 1.
    const std::optional<geom::Rect> r = align_reference(d, *ids, to, key_counts, key);
    if (!r) return std::unexpected(bad(k_id, "nothing to align"));
    // 2.
    for (const doc::ItemId id : *ids) {
      if (key_counts && to == "keyObject" && id == *key) continue;
      const doc::Item* item = d.item(id);
      if (!item || item->locked) continue;
      const geom::Rect b = *spread_bounds(d, id);
      // Brings the chosen edge or centre onto the reference's: with a reference of 0..600 and an
      // item at 100..200, hcenter moves it by 300 − 150 = 150. The other axis stays 0.
      geom::Vec2 delta{0.0, 0.0};
      if (edge == "left") delta.x = r->x0 - b.x0;
      else if (edge == "hcenter") delta.x = (r->x0 + r->x1) / 2 - (b.x0 + b.x1) / 2;
      else if (edge == "right") delta.x = r->x1 - b.x1;
      else if (edge == "top") delta.y = r->y0 - b.y0;
      else if (edge == "vcenter") delta.y = (r->y0 + r->y1) / 2 - (b.y0 + b.y1) / 2;
      else if (edge == "bottom") delta.y = r->y1 - b.y1;
      else return std::unexpected(bad(k_id, fmt::format("unknown edge `{}`", edge)));
      move_on_spread(d, id, delta);
    }
    if (auto done = check_finite(d, *ids, k_id); !done) return std::unexpected(std::move(done.error()));
    // 3.
    return ok();
  });
}

CmdResult distribute(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "object.distribute";
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const bool has_spacing = params.is_object() && params.contains("spacing");
  // Without a given spacing the outermost two set the span, so it takes a third object for
  // anything to be spread between them.
  if (ids->size() < 3 && !has_spacing) return std::unexpected(bad(k_id, "select at least three objects"));
  const bool vertical = str_param(params, "axis") == std::optional<std::string>("vertical");
  const bool spacing_mode = has_spacing || str_param(params, "by") == std::optional<std::string>("spacing");
  std::optional<double> spacing;
  if (has_spacing && params["spacing"].is_number()) spacing = params["spacing"].get<double>();
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 1.
    struct Entry {
      doc::ItemId id;
      double lead, size;
    };
    // Sorted below by leading edge. `strong_order` gives even NaN a place, where a plain < would
    // break the ordering the sort relies on; equal edges keep the order of the targets.
    std::vector<Entry> entries;
    for (const doc::ItemId id : *ids)
      if (auto b = spread_bounds(d, id))
        entries.push_back({id, vertical ? b->y0 : b->x0, vertical ? b->height() : b->width()});
    // 2.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return std::strong_order(a.lead, b.lead) < 0; });
    // 3.
    const std::size_t n = entries.size();
    // Also keeps n − 1, a divisor below, from being 0.
    if (n < 2) return ok();
    const Entry& first = entries.front();
    const Entry& last = entries.back();
    std::vector<double> lead(n);
    if (spacing_mode) {
      double sizes = 0.0;
      for (const Entry& e : entries) sizes += e.size;
      // The space the sizes leave over, shared by the n − 1 gaps. Sizes 10, 20 and 30 spanning
      // 0..120 leave 60, so the gaps are 30 and the edges 0, 40 and 90. Sizes that add up to more
      // than the span give a negative gap, an even overlap. A given spacing is used as it is, and
      // the last object may then move too.
      const double gap = spacing.value_or((last.lead + last.size - first.lead - sizes) / static_cast<double>(n - 1));
      lead[0] = first.lead;
      for (std::size_t i = 1; i < n; ++i) lead[i] = lead[i - 1] + entries[i - 1].size + gap;
    } else {
      // Spaces the centres evenly instead. The same three objects have outer centres 5 and 105, so
      // the middle one is centred on 55 and its edge goes to 45, not 40.
      const double c0 = first.lead + first.size / 2, c1 = last.lead + last.size / 2;
      for (std::size_t i = 0; i < n; ++i)
        lead[i] = c0 + (c1 - c0) * static_cast<double>(i) / static_cast<double>(n - 1) - entries[i].size / 2;
    }
    // 4.
    for (std::size_t i = 0; i < n; ++i) {
      const doc::Item* item = d.item(entries[i].id);
      // A locked object keeps its place, though its size and slot have counted in the layout of
      // the others.
      if (!item || item->locked) continue;
      const double by = lead[i] - entries[i].lead;
      move_on_spread(d, entries[i].id, vertical ? geom::Vec2{0.0, by} : geom::Vec2{by, 0.0});
    }
    if (auto done = check_finite(d, *ids, k_id); !done) return std::unexpected(std::move(done.error()));
    // 5.
    return ok();
  });
}

// [SECTION] Gaps

std::optional<Gap> find_gap(std::span<const GapCandidate> candidates, geom::Point at, const geom::Rect& page) {
  std::optional<Gap> x = gap_on(candidates, at, page, 'x');
  std::optional<Gap> y = gap_on(candidates, at, page, 'y');
  // The narrower gap wins; on a tie the one along x is taken.
  if (x && y) return (x->high - x->low) <= (y->high - y->low) ? x : y;
  return x ? x : y;
}

CmdResult gap_move(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "gap.move";
  static constexpr std::string_view k_no_gap = "no gap there";
  // 1.
  const std::optional<geom::Point> at = point_param(params, "at");
  if (!at) return std::unexpected(bad(k_id, "missing at"));
  // 2.
  auto ref = spread_param(params, k_id);
  if (!ref) return std::unexpected(std::move(ref.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& current = *(*state)->doc;
  // 3.
  const doc::Spread* spread = current.spread(*ref);
  if (!spread) return std::unexpected(bad(k_id, k_no_gap));
  const std::optional<std::size_t> page = spread->page_at_x(at->x);
  if (!page) return std::unexpected(bad(k_id, k_no_gap));
  // 4., 5.
  std::vector<GapCandidate> candidates;
  for (const auto& item : spread->items) {
    // These items neither bound the gap nor get resized. The loop sees the spread's top-level
    // items, so a group counts as one box.
    if (item->locked || item->hidden || !layer_open(current, item->layer)) continue;
    const geom::Rect b = item->bounds();
    // Low edges belong to the item and high edges don't: for an item at 100..200, x = 100 is on
    // it, while x = 200 lies in the gap beside it.
    if (b.x0 <= at->x && at->x < b.x1 && b.y0 <= at->y && at->y < b.y1) return std::unexpected(bad(k_id, k_no_gap));
    candidates.push_back({item->id, b});
  }
  // 6.
  const std::optional<Gap> gap = find_gap(candidates, *at, spread->pages[*page].bounds());
  if (!gap) return std::unexpected(bad(k_id, k_no_gap));
  // 7.
  double amount = 0.0;
  // The gap has to be found first, because its axis decides whether dx or dy is read; a numeric
  // `delta` overrides both.
  if (params.contains("delta") && params["delta"].is_number()) amount = params["delta"].get<double>();
  else amount = f64_or(params, gap->axis == 'x' ? "dx" : "dy", 0.0);
  // 8.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::size_t changed = 0;
    std::vector<doc::ItemId> touched;
    // Items before the gap move their far edge and items after it their near edge by the same
    // amount, so the gap travels and keeps its width unless an item reaches its minimum: by 20,
    // 0..100 becomes 0..120 and 150..300 becomes 170..300.
    const auto resize = [&](doc::ItemId id, bool before) -> std::expected<void, EngineError> {
      const doc::Item* seen = d.item(id);
      if (!seen) return {};
      const geom::Rect b = seen->bounds();
      geom::Rect n = b;
      if (gap->axis == 'x') {
        // The edge stops 1 away from the opposite one, so the item can't turn inside out: by −150,
        // 0..100 becomes 0..1.
        if (before) n.x1 = std::max(b.x1 + amount, b.x0 + 1);
        else n.x0 = std::min(b.x0 + amount, b.x1 - 1);
      } else {
        if (before) n.y1 = std::max(b.y1 + amount, b.y0 + 1);
        else n.y0 = std::min(b.y0 + amount, b.y1 - 1);
      }
      // The floor of 1e-9 avoids a division by 0 for an item without width or height, such as a
      // straight line.
      const double sx = n.width() / std::max(b.width(), 1e-9);
      const double sy = n.height() / std::max(b.height(), 1e-9);
      // Maps the old bounds onto the new. From 100..200 to 120..200 the scale is 0.8 and the
      // offset 120 − 80 = 40, which sends 100 to 120 and leaves 200 in place.
      const geom::Affine m{sx, 0, 0, sy, n.x0 - sx * b.x0, n.y0 - sy * b.y0};
      auto item_edit = d.item_mut(id);
      doc::Item& item = *item_edit;
      // A group takes the map into its transform, so its contents scale with it. For other items
      // `bake` gets the same map in the item's own space, since xf · (xf⁻¹ · m · xf) equals m ·
      // xf; that needs an inverse, hence the test first.
      if (item.is_group()) {
        item.xf = m * item.xf;
      } else {
        if (!invertible(item.xf)) return std::unexpected(bad(k_id, k_not_invertible));
        bake(item, item.xf.inverse() * m * item.xf);
      }
      touched.push_back(id);
      ++changed;
      return {};
    };
    for (const doc::ItemId id : gap->before)
      if (auto r = resize(id, true); !r) return std::unexpected(std::move(r.error()));
    for (const doc::ItemId id : gap->after)
      if (auto r = resize(id, false); !r) return std::unexpected(std::move(r.error()));
    if (auto done = check_finite(d, touched, k_id); !done) return std::unexpected(std::move(done.error()));
    // 9.
    return json::Value{{"axis", std::string(1, gap->axis)}, {"changed", changed}};
  });
}

// [SECTION] Step and repeat

std::expected<double, EngineError> step_repeat_delta(const json::Value& params, std::string_view key) {
  // A missing key means 12, but one that is present and not a finite number is an error, not the
  // default.
  if (!params.is_object() || !params.contains(key)) return 12.0;
  const json::Value& v = params[std::string(key)];
  if (!v.is_number() || !std::isfinite(v.get<double>()))
    return std::unexpected(bad("edit.stepAndRepeat", fmt::format("`{}` must be a finite number", key)));
  return v.get<double>();
}

std::expected<std::uint64_t, EngineError> step_repeat_count(const json::Value& params, std::string_view key) {
  if (!params.is_object() || !params.contains(key)) return 1;
  const json::Value& v = params[std::string(key)];
  if (!is_index(v)) return std::unexpected(bad("edit.stepAndRepeat", fmt::format("`{}` must be an integer", key)));
  const std::uint64_t n = v.get<std::uint64_t>();
  // Bounding each count here also bounds the rows × columns product before that is tested.
  if (n < 1 || n > k_step_repeat_limit)
    return std::unexpected(
        bad("edit.stepAndRepeat", fmt::format("`{}` must be between 1 and {}", key, k_step_repeat_limit)));
  return n;
}

// Finite steps can still overflow when multiplied, so the product is tested, not the inputs. The
// message spells the bounds out and must change along with `k_step_offset_limit`.
std::expected<geom::Vec2, EngineError> checked_step_offset(std::uint64_t i, std::uint64_t j, double dx, double dy) {
  const geom::Vec2 v{dx * static_cast<double>(i), dy * static_cast<double>(j)};
  const auto within = [](double c) { return std::isfinite(c) && std::abs(c) <= k_step_offset_limit; };
  if (!within(v.x) || !within(v.y))
    return std::unexpected(bad("edit.stepAndRepeat", "generated offsets must stay between -1000000000 and 1000000000"));
  return v;
}

std::expected<std::vector<geom::Vec2>, EngineError> step_repeat_offsets(const json::Value& params, double dx,
                                                                        double dy) {
  static constexpr std::string_view k_id = "edit.stepAndRepeat";
  const bool rows_given = params.is_object() && params.contains("rows");
  const bool columns_given = params.is_object() && params.contains("columns");
  std::vector<geom::Vec2> out;
  if (rows_given != columns_given) return std::unexpected(bad(k_id, "`rows` and `columns` must be provided together"));
  if (rows_given) {
    auto rows = step_repeat_count(params, "rows");
    if (!rows) return std::unexpected(std::move(rows.error()));
    auto columns = step_repeat_count(params, "columns");
    if (!columns) return std::unexpected(std::move(columns.error()));
    if (*rows * *columns > k_step_repeat_limit)
      return std::unexpected(bad(k_id, fmt::format("`rows` × `columns` must not exceed {}", k_step_repeat_limit)));
    // The first cell is the original itself and gets no offset: 2 rows by 3 columns give 5
    // offsets, the rest of the first row and then the second.
    for (std::uint64_t j = 0; j < *rows; ++j)
      for (std::uint64_t i = 0; i < *columns; ++i) {
        if (i == 0 && j == 0) continue;
        auto v = checked_step_offset(i, j, dx, dy);
        if (!v) return std::unexpected(std::move(v.error()));
        out.push_back(*v);
      }
    return out;
  }
  auto count = step_repeat_count(params, "count");
  if (!count) return std::unexpected(std::move(count.error()));
  // Copies run diagonally: count 3 with steps of 12 and 12 gives (12, 12), (24, 24) and (36, 36).
  for (std::uint64_t k = 1; k <= *count; ++k) {
    auto v = checked_step_offset(k, k, dx, dy);
    if (!v) return std::unexpected(std::move(v.error()));
    out.push_back(*v);
  }
  return out;
}

std::expected<std::vector<doc::ItemId>, EngineError> checked_step_repeat_targets(const doc::Document& document,
                                                                                 std::span<const doc::ItemId> ids,
                                                                                 std::size_t offsets) {
  static constexpr std::string_view k_id = "edit.stepAndRepeat";
  // 4.1
  std::unordered_set<doc::ItemId> seen;
  std::vector<std::pair<doc::ItemId, doc::ItemLoc>> kept;
  for (const doc::ItemId id : ids)
    if (seen.insert(id).second)
      if (auto loc = document.find(id)) kept.emplace_back(id, std::move(*loc));
  if (kept.empty()) return std::unexpected(bad(k_id, "nothing to repeat"));
  // 4.2
  std::vector<doc::ItemId> out;
  // An item inside a group that is copied too is left out, or it would be made twice. Its path
  // starts with the group's, as {2, 0} does with {2}, on the same spread. The strict length test
  // keeps an item from matching itself.
  for (const auto& [id, loc] : kept) {
    const bool inside = std::any_of(kept.begin(), kept.end(), [&](const auto& other) {
      const doc::ItemLoc& o = other.second;
      return o.spread == loc.spread && o.path.size() < loc.path.size() &&
             std::equal(o.path.begin(), o.path.end(), loc.path.begin());
    });
    if (!inside) out.push_back(id);
  }
  // 4.3
  std::unordered_set<doc::ItemId> items;
  for (const doc::ItemId id : out)
    if (const doc::Item* item = document.item(id)) item->walk([&](const doc::Item& i) { items.insert(i.id); });
  if (items.size() * offsets > k_step_repeat_limit)
    return std::unexpected(bad(
        k_id, fmt::format("a single command may create at most {} items, including group contents", k_step_repeat_limit)));
  return out;
}

CmdResult step_and_repeat(Session& session, const json::Value& params) {
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  auto dx = step_repeat_delta(params, "dx");
  if (!dx) return std::unexpected(std::move(dx.error()));
  auto dy = step_repeat_delta(params, "dy");
  if (!dy) return std::unexpected(std::move(dy.error()));
  // 2.
  auto offsets = step_repeat_offsets(params, *dx, *dy);
  if (!offsets) return std::unexpected(std::move(offsets.error()));
  // 3.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 4.
  auto copied = checked_step_repeat_targets(*(*state)->doc, *ids, offsets->size());
  if (!copied) return std::unexpected(std::move(copied.error()));
  // 5.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // Copies are read from the state before the first one was added, so earlier copies don't serve
    // as sources and the locations stay those of the originals.
    const doc::Document snapshot = d;
    std::vector<doc::ItemId> made;
    for (const geom::Vec2 offset : *offsets)
      for (const doc::ItemId id : *copied) {
        // Has a value: `checked_step_repeat_targets` kept only ids that `find` had located.
        const doc::SpreadRef spread = snapshot.find(id)->spread;
        auto copy = duplicate_from(d, snapshot, std::span(&id, 1), spread, offset.x, offset.y);
        if (!copy) return std::unexpected(std::move(copy.error()));
        made.insert(made.end(), copy->begin(), copy->end());
      }
    if (auto done = check_finite(d, made, "edit.stepAndRepeat"); !done) return std::unexpected(std::move(done.error()));
    selection = doc::Selection::of_items(made);
    json::Value list = json::Value::array();
    for (const doc::ItemId id : made) list.push_back(id.value);
    return json::Value{{"created", made.size()}, {"ids", std::move(list)}};
  });
}

}  // namespace vt::engine::cmd::object
