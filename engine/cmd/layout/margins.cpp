/*
 * Sets page margins, columns and gutters, moves single column guides, and can make items follow
 * the margin boxes of their pages. The old margin boxes have to be recorded before any page
 * changes, since items are mapped by comparing them with the boxes found afterwards; recorded
 * later, the two would be equal and nothing would move. Margin changes, and width changes made
 * through the setter here, also rescale explicit column positions and drop them when they no
 * longer fit. Edits to a parent page are followed by a margin sync, while edits to a document page
 * mark it as having margins of its own.
 */
#include "engine/cmd/layout/margins.h"

#include "base/json.h"

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "doc/parents.h"
#include "engine/cmd/layout/parents.h"
#include "engine/cmd/layout/room.h"
#include "engine/cmd/layout/member.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::layout::margins {
namespace json = base::json;
namespace {

using BoxKey = std::tuple<int, std::uint64_t, std::uint64_t>;
// Identifies a page's box by spread and page id and leaves the rectangle out, so the old and new
// box of one page meet under the same key.
BoxKey key_of(const MarginBox& b) { return {static_cast<int>(b.spread.kind), b.spread.index, b.page.value}; }

/// Takes the old box onto the new one.
geom::Affine box_map(const geom::Rect& from, const geom::Rect& to) {
  // Divides by the old size, so callers must rule out degenerate boxes first. From x 36–236 to
  // 50–150, sx is 0.5 and the shift is 50 - 36 * 0.5 = 32, which takes 36 to 50 and 236 to 150.
  const double sx = to.width() / from.width();
  const double sy = to.height() / from.height();
  return geom::Affine{sx, 0.0, 0.0, sy, to.x0 - from.x0 * sx, to.y0 - from.y0 * sy};
}

/// Too small to scale from or to, or (with margins far below zero) too large to measure.
bool degenerate(const geom::Rect& box) {
  // Written as `!(a >= b)` so that a NaN size counts as degenerate too; `a < b` would be false for
  // it.
  return !(box.width() >= k_min_box) || !(box.height() >= k_min_box) || !std::isfinite(box.width()) ||
         !std::isfinite(box.height());
}

/// The item moved and scaled by `m`; none when that would leave its geometry infinite.
std::optional<doc::Item> follow(const doc::Item& item, const geom::Affine& m) {
  doc::Item out = item;
  if (item.is_group()) {
    out.xf = m * item.xf;
  } else {
    // A frame keeps its rotation and skew: the map is carried into its own coordinates.
    if (!item.xf.is_invertible()) return std::nullopt;
    // Chosen so that `xf * local` equals `m * xf`: the points land where `m` would put them on the
    // spread, while the item's own transform stays unchanged.
    const geom::Affine local = item.xf.inverse() * m * item.xf;
    out.path.transform(local);
    if (out.wrap->path) out.wrap.make_mut().path->transform(local);
    if (auto* g = out.content.graphic_mut()) {
      // The graphic is shifted with the frame but not scaled by the map; a fit, where one results,
      // then replaces its placement.
      g->xf = geom::Affine::translate(local.translation()) * g->xf;
      if (auto fit = g->fitted(out.inner_bounds(), g->auto_fit)) g->xf = *fit;
    }
  }
  if (!out.geometry_is_finite() || !std::isfinite(out.bounds().width()) || !std::isfinite(out.bounds().height()))
    return std::nullopt;
  return out;
}

// Without an array every page is meant; with one, entries that aren't indices or lie past the end
// are dropped. For 3 pages, [0, 7, "x", 2] gives 0 and 2, and an empty array gives no page.
std::vector<std::size_t> index_list(const json::Value& params, std::string_view key, std::size_t all) {
  const json::Value* v = member(params, key);
  std::vector<std::size_t> out;
  if (!v || !v->is_array()) {
    for (std::size_t k = 0; k < all; ++k) out.push_back(k);
    return out;
  }
  for (const json::Value& e : *v)
    if (is_index(e)) {
      const auto n = e.get<std::uint64_t>();
      if (n < all) out.push_back(static_cast<std::size_t>(n));
    }
  return out;
}

}  // namespace

std::optional<std::string> column_guides_unlocked(const Session& session) {
  // Must come first: the next test reads the active document without checking that there is one.
  if (auto no = has_doc(session)) return no;
  if (session.active()->doc->settings.column_guides_locked)
    return std::string("column guides are locked (View \u203a Grids & Guides \u203a Lock Column Guides)");
  return std::nullopt;
}

// Boxes come out spread by spread, and `adjust_layout` relies on this when it groups neighbours.
std::vector<MarginBox> margin_boxes(const doc::Document& document) {
  std::vector<MarginBox> out;
  for (const doc::SpreadRef ref : document.spread_refs())
    if (const doc::Spread* s = document.spread(ref))
      for (const doc::Page& p : s->pages) out.push_back({ref, p.id, p.margin_rect()});
  return out;
}

// Horizontal distance only, 0 between the edges: for a box from 100 to 200, x = 90 gives 10 and x
// = 250 gives 50.
double dist(const geom::Rect& box, double x) {
  if (x < box.x0) return box.x0 - x;
  if (x > box.x1) return x - box.x1;
  return 0.0;
}

bool has_room(const doc::Page& page) {
  return page.width - page.margins.inside - page.margins.outside >= k_min_box &&
         page.height - page.margins.top - page.margins.bottom >= k_min_box;
}

void adjust_layout(doc::Document& document, const std::vector<MarginBox>& before) {
  std::map<BoxKey, geom::Rect> after;
  for (const MarginBox& b : margin_boxes(document)) after.try_emplace(key_of(b), b.box);
  // The old boxes spread by spread, in order, so each item is claimed once, by its old boxes.
  std::vector<std::pair<doc::SpreadRef, std::vector<const MarginBox*>>> groups;
  // Only compares with the last group, so the boxes of one spread must stand next to each other in
  // `before`.
  for (const MarginBox& b : before) {
    if (groups.empty() || !(groups.back().first == b.spread)) groups.push_back({b.spread, {}});
    groups.back().second.push_back(&b);
  }
  for (const auto& [ref, boxes] : groups) {
    std::vector<std::optional<geom::Affine>> maps;
    bool any = false;
    for (const MarginBox* b : boxes) {
      const auto it = after.find(key_of(*b));
      if (it == after.end() || it->second == b->box || degenerate(b->box) || degenerate(it->second)) {
        // An empty entry keeps `maps` in step with `boxes`. It means the page is gone, its box is
        // unchanged, or a box can't be scaled.
        maps.emplace_back();
        continue;
      }
      maps.emplace_back(box_map(b->box, it->second));
      any = true;
    }
    if (!any) continue;
    doc::Spread* spread = document.spread_mut(ref);
    if (!spread) continue;
    for (std::size_t i = 0; i < spread->items.size(); ++i) {
      const base::Shared<doc::Item>& handle = std::as_const(spread->items)[i];
      const geom::Rect bounds = handle->bounds();
      // The item belongs to the page whose old box is horizontally nearest its centre, and a tie
      // goes to the earlier page: with boxes 0–100 and 120–220, a centre at 110 is 10 from both
      // and picks the first.
      const double cx = (bounds.x0 + bounds.x1) / 2.0;
      std::size_t owner = 0;
      double best = dist(boxes[0]->box, cx);
      for (std::size_t k = 1; k < boxes.size(); ++k)
        if (const double d = dist(boxes[k]->box, cx); d < best) {
          best = d;
          owner = k;
        }
      // An item whose own page has no map stays put, even if the facing page's box changed.
      if (!maps[owner]) continue;
      if (auto moved = follow(*handle, *maps[owner])) spread->items[i].make_mut() = std::move(*moved);
    }
  }
}

// `before` is the margin box width from before the change, so callers have to measure it first.
void scale_columns(doc::Page& page, double before) {
  const double now = page.margin_rect().width();
  auto& positions = page.columns.positions;
  if (!positions || std::fabs(now - before) <= 0.01) return;
  const double factor = now / before;
  // An old width of 0 gives an infinite or NaN factor; scaling is then skipped and the check below
  // decides alone.
  if (std::isfinite(factor) && factor > 0.0 && !positions->empty()) {
    for (double& p : *positions) p *= factor;
    // The outer edges are set exactly, free of rounding. From width 400 to 200, positions 0, 190,
    // 210, 400 become 0, 95, 105, 200 before the validity check.
    positions->front() = 0.0;
    positions->back() = now;
  }
  if (!page.columns.valid_positions(now)) positions.reset();
}

void set_page_width(doc::Page& page, double width) {
  const double before = page.margin_rect().width();
  page.width = width;
  scale_columns(page, before);
}

void set_margins_columns(doc::Page& page, const json::Value& params) {
  const double before = page.margin_rect().width();
  if (const json::Value* m = member(params, "margins")) {
    if (m->is_number()) {
      page.margins = doc::Margins::uniform(m->get<double>());
    } else if (m->is_object()) {
      // The order must match the fields of `Margins`, which are filled by position below. All four
      // must be numbers, or the margins stay as they were.
      const char* keys[] = {"top", "bottom", "inside", "outside"};
      double v[4];
      bool all = true;
      for (int k = 0; k < 4; ++k) {
        const auto it = m->find(keys[k]);
        if (it == m->end() || !it->is_number()) {
          all = false;
          break;
        }
        v[k] = it->get<double>();
      }
      if (all) page.margins = {v[0], v[1], v[2], v[3]};
    }
  }
  // Positions are fitted to the new width first; a real change of column count or gutter below
  // then discards them, while sending the same values again keeps them.
  scale_columns(page, before);
  if (const json::Value* c = member(params, "columns"); c && is_index(*c)) {
    const std::uint64_t n = c->get<std::uint64_t>();
    // Clamped while still 64 bits wide, because a huge count could otherwise wrap to a small one
    // in the cast. 0 becomes 1.
    const auto count = static_cast<std::uint32_t>(n < 1 ? 1 : n > doc::k_max_columns ? doc::k_max_columns : n);
    if (count != page.columns.count) {
      page.columns.count = count;
      page.columns.positions.reset();
    }
  }
  if (const json::Value* g = member(params, "gutter"); g && g->is_number()) {
    double v = g->get<double>();
    if (std::isfinite(v)) {
      if (v < 0.0) v = 0.0;
      // A difference of up to 0.01 counts as no change, so sending back a slightly rounded gutter
      // doesn't throw away explicit positions.
      if (std::fabs(v - page.columns.gutter) > 0.01) {
        page.columns.gutter = v;
        page.columns.positions.reset();
      }
    }
  }
}

CmdResult margins_and_columns(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.marginsAndColumns";
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  std::optional<std::size_t> parent;
  if (const json::Value* p = member(params, "parent"); p && !p->is_null()) {
    parent = parents::parent_spread_index(*(*got)->doc, *p);
    if (!parent) return std::unexpected(bad(id, "no such parent"));
  }
  const bool adjust = bool_or(params, "adjustLayout", false);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Has to be built before the pages change, as `lost` is asked about the same document
    // afterwards.
    const RoomBefore room(d);
    std::vector<MarginBox> boxes;
    if (adjust) boxes = margin_boxes(d);
    if (parent) {
      doc::Spread& spread = d.parent_mut(*parent);
      // Here the indices count pages within the parent spread; in the other branch they count
      // through the whole document.
      for (std::size_t k : index_list(params, "pages", spread.pages.size())) set_margins_columns(spread.pages[k], params);
      doc::sync_parent_margins(d);
    } else {
      for (std::size_t k : index_list(params, "pages", d.page_count())) {
        // `index_list` keeps only indices below the page count, which is why `loc` is used without
        // a test.
        const auto loc = d.page_loc(k);
        doc::Page& page = d.spread_mut(loc->spread).pages[loc->page];
        set_margins_columns(page, params);
        page.local_margins = true;
      }
    }
    // Comes before the items are adjusted, so a refused change doesn't get as far as moving them.
    if (room.lost(d)) return std::unexpected(bad(id, k_no_room));
    if (adjust) adjust_layout(d, boxes);
    return ok();
  });
}

CmdResult move_column_guide(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.moveColumnGuide";
  std::uint64_t at[2];
  const char* keys[] = {"page", "gutter"};
  for (int k = 0; k < 2; ++k) {
    const json::Value* v = member(params, keys[k]);
    if (!v) return std::unexpected(bad(id, fmt::format("missing `{}`", keys[k])));
    if (!is_index(*v)) return std::unexpected(bad(id, fmt::format("`{}` must be a non-negative integer", keys[k])));
    at[k] = v->get<std::uint64_t>();
  }
  const json::Value* pos = member(params, "position");
  if (!pos || !pos->is_number() || !std::isfinite(pos->get<double>()))
    return std::unexpected(bad(id, "`position` must be a finite number"));
  const double position = pos->get<double>();
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  doc::SpreadRef ref;
  if (const json::Value* p = member(params, "parent"); p && !p->is_null()) {
    const auto index = parents::parent_spread_index(*(*got)->doc, *p);
    if (!index) return std::unexpected(bad(id, "no such parent"));
    ref = doc::SpreadRef::parent_spread(*index);
  } else {
    auto r = spread_param(params, id);
    if (!r) return std::unexpected(std::move(r.error()));
    ref = *r;
  }
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (d.settings.column_guides_locked) return std::unexpected(bad(id, "column guides are locked"));
    doc::Spread* spread = d.spread_mut(ref);
    if (!spread) return std::unexpected(bad(id, "no such spread"));
    if (at[0] >= spread->pages.size()) return std::unexpected(bad(id, "no such page"));
    doc::Page& page = spread->pages[at[0]];
    const geom::Rect box = page.margin_rect();
    const std::uint32_t c = page.columns.count;
    // c columns have c - 1 gutters between them. The test for 0 keeps the unsigned subtraction
    // from wrapping to a huge number.
    const std::uint64_t gutters = c == 0 ? 0 : c - 1;
    if (at[1] >= gutters) return std::unexpected(bad(id, fmt::format("the page has {} gutters", gutters)));
    // The request's position shares the margin box's coordinates, while column edges count from
    // the box's left side, hence the subtraction.
    auto edges = page.columns.with_gutter_moved(at[1], box.width(), position - box.x0);
    if (!edges) return std::unexpected(bad(id, "the columns cannot take that position"));
    // Edges come in pairs, one per column, so gutter g starts at edge 2g + 1. With edges 0, 100,
    // 112, 212, 224, 324 and a box at 36, gutter 1 starts at 212 + 36 = 248. The reply reports
    // this value, taken from the resulting edges and not from the request.
    const double left = box.x0 + (*edges)[2 * at[1] + 1];
    page.columns.positions = *edges;
    if (ref.is_parent())
      doc::sync_parent_margins(d);
    else
      page.local_margins = true;
    return json::Value{{"positions", *edges}, {"left", left}};
  });
}

}  // namespace vt::engine::cmd::layout::margins
