/*
 * Refits the objects of a page whose size has changed, and provides the commands that set this up.
 * The page must already have its new size when apply or apply_to is called; the caller passes the
 * rectangle it had before. From the two rectangles and the page's rule, apply_to works out a
 * target box for each object, then turns each box into an affine map that follow carries out. The
 * commands check what they can of their parameters first and change the document inside
 * session.edit. Creating an alternate layout copies the pages with their rules and guides, then
 * resizes the copies.
 */
#include "engine/cmd/liquid/liquid.h"

#include "base/json.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/enum_names.h"
#include "doc/pagination.h"
#include "doc/parents.h"
#include "engine/cmd/layout/pages.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::liquid {
namespace json = base::json;
namespace {

constexpr std::string_view k_page_rule = "liquid.pageRule";
constexpr std::string_view k_object = "liquid.object";
constexpr std::string_view k_guide = "guide.liquid";
constexpr std::string_view k_alternate = "layout.createAlternate";

/// Sides below this are no extent to scale from.
constexpr double k_min_old_side = 1e-6;
constexpr double k_min_divisor = 1e-9;
/// Objects narrower or lower than this are left where they are.
constexpr double k_min_item_side = 1e-9;

using doc::LiquidRule;

/// The page's own rule, or for controlledByParent the rule of the parent page it shows; none when
/// nothing is to happen.
std::optional<LiquidRule> effective_rule(const doc::Document& d, doc::SpreadRef ref, std::size_t page,
                                         LiquidRule own) {
  if (own != LiquidRule::controlled_by_parent) return own;
  // A parent page has no parent page to ask here, so deferring on one means nothing happens.
  if (ref.is_parent()) return std::nullopt;
  // The lookup wants a page index in the whole document, while `page` counts within the spread:
  // page 1 of a spread that starts at document page 3 is page 4.
  const auto parent = doc::parent_page_for(d, d.first_page_of_spread(static_cast<std::size_t>(ref.index)) + page);
  if (!parent) return std::nullopt;
  const doc::Spread* spread = d.spread(doc::SpreadRef::parent_spread(parent->parent));
  if (!spread || parent->page >= spread->pages.size()) return std::nullopt;
  const LiquidRule rule = spread->pages[parent->page].liquid;
  // The rule is followed for one step only; a parent page that defers in turn gives no rule.
  if (rule == LiquidRule::controlled_by_parent) return std::nullopt;
  return rule;
}

/// The horizontal limits an object's centre must lie within to belong to the page: the outer pages
/// take the pasteboard beside them.
std::pair<double, double> page_limits(const doc::Spread& spread, std::size_t page, const geom::Rect& old) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // For pages at 0 to 600 and 600 to 1200, the limits are minus infinity to 600 and 600 to
  // infinity, so an object centred at 1250 belongs to the second page. A page alone in its spread
  // takes everything.
  return {page == 0 ? -inf : old.x0, page + 1 == spread.pages.size() ? inf : old.x1};
}

bool on_page(const doc::Item& item, std::pair<double, double> limits) {
  const geom::Rect b = item.bounds();
  const double cx = (b.x0 + b.x1) / 2.0;
  // The range is half open: a centre exactly on the shared edge at 600 goes to the right-hand page
  // alone, so no object is moved twice.
  return cx >= limits.first && cx < limits.second;
}

// The measurements of one page change, shared by all its objects. `sx` and `sy` are the ratios of
// each axis, and `s` is the smaller of them, so content scaled evenly still fits: from 300 by 400
// to 600 by 600 they are 2, 1.5 and 1.5.
struct Frame {
  geom::Rect old, now;
  double sx = 1.0, sy = 1.0, s = 1.0;
  geom::Point old_centre{}, new_centre{};
};

struct Span {
  double lo, hi;
};

/// One axis of the object-based rule: the object's edges (b0, b1) on a page that ran from p0 to p1
/// and now runs from n0 to n1.
Span object_axis(double b0, double b1, double p0, double p1, double n0, double n1, double k, bool resize,
                 bool pin_lo, bool pin_hi) {
  const double w = b1 - b0;
  const double size = resize ? w * k : w;
  // Both edges keep their distance from the page's edges, and `k` plays no part. With a page going
  // from 0–600 to 0–900 and an object at 100–300, the edges become 100 and 600. When the width may
  // not change, the object is centred between them instead, at 250–450.
  if (pin_lo && pin_hi) {
    const double lo = n0 + (b0 - p0);
    const double hi = n1 - (p1 - b1);
    if (resize) return {lo, hi};
    const double mid = (lo + hi) / 2.0;
    return {mid - w / 2.0, mid + w / 2.0};
  }
  // On the same page (`k` is 1.5) the near edge stays at 100 and the object ends at 400 if
  // resizable, at 300 if not.
  if (pin_lo) {
    const double lo = n0 + (b0 - p0);
    return {lo, lo + size};
  }
  // Here the far edge keeps its 300 from the page's end and lands at 600; the object starts at 300
  // if resizable, at 400 if not.
  if (pin_hi) {
    const double hi = n1 - (p1 - b1);
    return {hi - size, hi};
  }
  // With no pin the centre keeps its relative place, 200 becoming 300, and the size is laid out
  // evenly around it: 150–450 resizable, 200–400 fixed.
  const double mid = n0 + ((b0 + b1) / 2.0 - p0) * k;
  return {mid - size / 2.0, mid + size / 2.0};
}

bool crossed(std::span<const double> guides, double lo, double hi) {
  // Strict on both sides, so a guide that only touches an object's edge does not stretch it.
  return std::any_of(guides.begin(), guides.end(), [&](double g) { return g > lo && g < hi; });
}

// Works out where the box `b` should end up and changes nothing. A result equal to `b` means the
// object stays, and apply_to drops it.
geom::Rect target_of(LiquidRule rule, const Frame& f, const doc::Item& item, const geom::Rect& b,
                     std::span<const double> xs, std::span<const double> ys) {
  const double w = b.width(), h = b.height();
  const geom::Point c = b.center();
  switch (rule) {
    // One factor serves both axes, measured from the page centres. If a page of 600 by 800 becomes
    // 1200 by 1200, `s` is 1.5, and an object 100 wide centred at x 200 moves to 600 + (200 - 300)
    // * 1.5 = 450 and becomes 150 wide.
    case LiquidRule::scale: {
      const double cx = f.new_centre.x + (c.x - f.old_centre.x) * f.s;
      const double cy = f.new_centre.y + (c.y - f.old_centre.y) * f.s;
      return {cx - w * f.s / 2.0, cy - h * f.s / 2.0, cx + w * f.s / 2.0, cy + h * f.s / 2.0};
    }
    case LiquidRule::re_center: {
      const double dx = f.new_centre.x - f.old_centre.x, dy = f.new_centre.y - f.old_centre.y;
      return {b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy};
    }
    // The axes are decided apart: vertical guides free the width, horizontal ones the height. The
    // centre moves in proportion either way. With the page going from 600 to 900 wide, an object
    // at 100–300 becomes 150–450 if a liquid guide stands at 250, and 200–400 if none crosses it.
    case LiquidRule::guide_based: {
      const double nw = crossed(xs, b.x0, b.x1) ? w * f.sx : w;
      const double nh = crossed(ys, b.y0, b.y1) ? h * f.sy : h;
      const double cx = f.now.x0 + (c.x - f.old.x0) * f.sx;
      const double cy = f.now.y0 + (c.y - f.old.y0) * f.sy;
      return {cx - nw / 2.0, cy - nh / 2.0, cx + nw / 2.0, cy + nh / 2.0};
    }
    case LiquidRule::object_based: {
      const doc::ObjectLiquid l = item.extras->liquid.value_or(k_default_object);
      const Span x = object_axis(b.x0, b.x1, f.old.x0, f.old.x1, f.now.x0, f.now.x1, f.sx, l.resize_width,
                                 l.pin_left, l.pin_right);
      const Span y = object_axis(b.y0, b.y1, f.old.y0, f.old.y1, f.now.y0, f.now.y1, f.sy, l.resize_height,
                                 l.pin_top, l.pin_bottom);
      return {x.lo, y.lo, x.hi, y.hi};
    }
    // Neither gets here from apply_to: it returns early on off, and effective_rule has replaced
    // controlledByParent with a real rule or none.
    case LiquidRule::off:
    case LiquidRule::controlled_by_parent: break;
  }
  return b;
}

/// The item taking the map from its bounds to the target; false when it cannot.
void follow(doc::Item& item, LiquidRule rule, const geom::Affine& m, double s) {
  if (rule == LiquidRule::scale) {
    (void)object::scale_item(item, m, false, s);
    return;
  }
  // A group takes the map on its own transform, which leaves its contents' own data alone.
  if (item.content.group()) {
    item.xf = m * item.xf;
    return;
  }
  // The step below needs the inverse, so an item with a collapsed transform is left as it is.
  if (!object::invertible(item.xf)) return;
  // `m` is in the spread's coordinates, while bake works in the item's own. This is the same
  // change seen from inside the item: `xf * local` equals `m * xf`.
  const geom::Affine local = item.xf.inverse() * m * item.xf;
  object::bake(item, local);
  if (doc::Graphic* graphic = item.content.graphic_mut()) {
    // The picture follows only the shift, not the stretch, so the frame changes shape without
    // distorting it. When `fitted` gives a placement for the new frame, that replaces the shifted
    // one.
    graphic->xf = geom::Affine::translate({local.e, local.f}) * graphic->xf;
    if (const auto placed = graphic->fitted(item.inner_bounds(), graphic->auto_fit)) graphic->xf = *placed;
  }
}

/// The page's location as a page number of the document (counted from 1), when it is one.
std::optional<doc::PageLoc> numbered_page(const doc::Document& d, const json::Value& n) {
  // Zero has to be refused before the subtraction, which would wrap round to the largest index.
  if (!is_index(n) || n.get<std::uint64_t>() == 0) return std::nullopt;
  return d.page_loc(static_cast<std::size_t>(n.get<std::uint64_t>() - 1));
}

CmdResult page_rule(Session& session, const json::Value& params) {
  const auto rule = rule_param(params, k_page_rule);
  if (!rule) return std::unexpected(rule.error());
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::vector<json::Value> numbers;
    // A missing `pages`, or one that is not an array, means every page; an empty array changes
    // none. Entries that are not indices are skipped.
    if (const json::Value* pages = member(params, "pages"); pages && pages->is_array()) {
      for (const json::Value& v : *pages)
        if (is_index(v)) numbers.push_back(v);
    } else {
      for (std::size_t k = 1; k <= d.page_count(); ++k) numbers.emplace_back(k);
    }
    for (const json::Value& n : numbers)
      if (const auto loc = numbered_page(d, n)) d.spread_mut(loc->spread).pages[loc->page].liquid = *rule;
    return json::Value{{"pages", numbers.size()}};
  });
}

CmdResult object_settings(Session& session, const json::Value& params) {
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  constexpr std::array<std::pair<std::string_view, bool doc::ObjectLiquid::*>, 6> k_keys{{
      {"resizeWidth", &doc::ObjectLiquid::resize_width},
      {"resizeHeight", &doc::ObjectLiquid::resize_height},
      {"pinTop", &doc::ObjectLiquid::pin_top},
      {"pinBottom", &doc::ObjectLiquid::pin_bottom},
      {"pinLeft", &doc::ObjectLiquid::pin_left},
      {"pinRight", &doc::ObjectLiquid::pin_right},
  }};
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const doc::ItemId id : *ids)
      (void)d.update_item(id, [&](doc::Item& item) {
        // Starts from the object's present settings, or the defaults, so keys left out of the
        // parameters keep their value. The full set is then stored, even on an object that had
        // none.
        doc::ObjectLiquid l = item.extras->liquid.value_or(k_default_object);
        for (const auto& [key, field] : k_keys)
          if (const json::Value* v = member(params, key); v && v->is_boolean()) l.*field = v->get<bool>();
        item.extras.make_mut().liquid = l;
      });
    return json::Value{{"objects", ids->size()}};
  });
}

CmdResult liquid_guide(Session& session, const json::Value& params) {
  const auto ref = spread_param(params, k_guide);
  if (!ref) return std::unexpected(ref.error());
  const json::Value* page_value = member(params, "page");
  // Counted from zero, as is `index`, unlike the page numbers page_rule takes. A missing or
  // unusable `page` means the first page of the spread.
  const std::uint64_t page = page_value && is_index(*page_value) ? page_value->get<std::uint64_t>() : 0;
  const json::Value* index = member(params, "index");
  if (!index || !is_index(*index)) return std::unexpected(bad(k_guide, "`index` required"));
  const std::uint64_t g = index->get<std::uint64_t>();
  const json::Value* on_value = member(params, "on");
  // Only an explicit false turns the guide off; any other value, or none, turns it on.
  const bool on = !(on_value && on_value->is_boolean() && !on_value->get<bool>());
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    doc::Spread* spread = d.spread_mut(*ref);
    if (!spread) return std::unexpected(bad(k_guide, "no such spread"));
    // The page is tested first, because its guides are reached through it.
    if (page >= spread->pages.size() || g >= spread->pages[page].guides.size())
      return std::unexpected(bad(k_guide, "no such guide"));
    spread->pages[page].guides[g].liquid = on;
    return ok();
  });
}

std::expected<double, EngineError> side(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v || !v->is_number()) return std::unexpected(bad(k_alternate, "`" + std::string(key) + "` required"));
  // Past the largest page size document setup takes, pages and their objects run off to infinity.
  if (!(v->get<double>() <= layout::pages::k_max_size))
    return std::unexpected(bad(k_alternate, "`" + std::string(key) + "`: at most 15552 pt (216 in)"));
  // Small and negative sizes are raised to 1 rather than refused: -5 gives 1. The comparison above
  // is written negated so that NaN is refused too.
  return std::max(v->get<double>(), 1.0);
}

CmdResult create_alternate(Session& session, const json::Value& params) {
  const std::string name = str_param(params, "name").value_or("Alternate");
  const auto width = side(params, "width");
  if (!width) return std::unexpected(width.error());
  const auto height = side(params, "height");
  if (!height) return std::unexpected(height.error());
  std::optional<LiquidRule> rule;
  // rule_param answers off for a missing rule, so presence is tested here to tell "keep each
  // page's rule" from "turn the rules off".
  if (member(params, "rule")) {
    auto given = rule_param(params, k_alternate);
    if (!given) return std::unexpected(given.error());
    rule = *given;
  }
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const std::size_t n = d.page_count();
    if (n == 0 || 2 * n > layout::pages::k_max_pages)
      return std::unexpected(bad(k_alternate, "a document holds 1 to 9999 pages"));
    // The originals are read from this copy throughout, so pages and objects added to `d` in the
    // loop do not disturb what is being copied.
    const doc::Document before = d;
    (void)doc::insert_pages(d, n - 1, n, before.page(n - 1)->parent);
    // Kept outside the loop, so every page's duplicate_from call works with the same map.
    object::StoryMap stories;
    // The pages are found in one walk each, and the copies' pages are changed without handing
    // their spreads out whole: lookups would otherwise search every spread copied to so far.
    const std::vector<doc::PageLoc> froms = before.page_locs();
    const std::vector<doc::PageLoc> tos = d.page_locs();
    // The copy of page i is page n + i: in a document of three pages, index 0 is copied to index
    // 3.
    for (std::size_t i = 0; i < n && i < froms.size() && n + i < tos.size(); ++i) {
      const doc::PageLoc& from = froms[i];
      const doc::PageLoc& to = tos[n + i];
      const doc::Spread& source = *before.spread(doc::SpreadRef::doc_spread(from.spread));
      const doc::Page& old_page = source.pages[from.page];
      doc::Page& copy = d.page_mut(to.spread, to.page);
      // A copy can stand on the other side of its spread. If the original is at x 600 and the copy
      // at 0, the offset is -600, and objects and vertical guides move by it. Horizontal guides
      // hold a y position and stay.
      const double offset = copy.x - old_page.x;
      copy.liquid = rule.value_or(old_page.liquid);
      copy.guides = old_page.guides;
      for (doc::Guide& g : copy.guides)
        if (g.orientation == doc::Orientation::vertical) g.position += offset;
      // Measured on the original spread with the page's original bounds, so each object is copied
      // along with the page that owns it.
      const auto limits = page_limits(source, from.page, old_page.bounds());
      std::vector<doc::ItemId> ids;
      for (std::size_t k = 0; k < source.items.size(); ++k)
        if (on_page(*source.items[k], limits)) ids.push_back(source.items[k]->id);
      auto copies = object::duplicate_from(d, before, ids, doc::SpreadRef::doc_spread(to.spread), offset, 0.0,
                                           &stories);
      if (!copies) return std::unexpected(std::move(copies.error()));
      // Copies are paired with originals by position in the two lists.
      for (std::size_t k = 0; k < ids.size() && k < copies->size(); ++k) {
        const doc::Item* original = before.item(ids[k]);
        if (!original || !original->text_frame()) continue;
        const doc::Item* duplicate = d.item((*copies)[k]);
        if (!duplicate || !duplicate->text_frame()) continue;
        const doc::Story* parent = before.story(original->text_frame()->story);
        doc::Story* linked = d.story_mut(duplicate->text_frame()->story);
        // The copied story records which story it came from and the revision that story had at the
        // time.
        if (parent && linked) linked->link = doc::StoryLink{parent->id, parent->rev};
      }
    }
    std::vector<std::uint64_t> numbers;
    for (std::size_t k = n + 1; k <= 2 * n; ++k) numbers.push_back(k);
    // Comes after the copies have their objects, rules and guides, as apply_to reads the last two
    // from the page itself. The numbers count from 1, so three pages give 4, 5 and 6.
    layout::pages::resize_pages(d, numbers, *width, *height);
    // Clears the place for the new section, so that just one starts at the first copied page.
    // `start` counts from zero, while the page number returned below counts from 1.
    std::erase_if(d.sections, [&](const doc::Section& s) { return s.start == n; });
    const doc::Section added{.start = n, .start_number = 1, .prefix = "", .marker = name};
    // Sections stay sorted by their start.
    d.sections.insert(std::upper_bound(d.sections.begin(), d.sections.end(), added,
                                       [](const doc::Section& a, const doc::Section& b) { return a.start < b.start; }),
                      added);
    return json::Value{{"firstPage", n + 1}, {"pages", n}};
  });
}

}  // namespace

// A missing rule is taken as off, while a value that is not a string or not a known name is an
// error. `id` serves only to name the command in that error.
std::expected<LiquidRule, EngineError> rule_param(const json::Value& params, std::string_view id) {
  const json::Value* v = member(params, "rule");
  if (!v) return LiquidRule::off;
  const std::optional<LiquidRule> rule =
      v->is_string() ? base::enum_from_name<LiquidRule>(v->get<std::string>()) : std::nullopt;
  if (!rule) return std::unexpected(bad(id, "`rule`: off|scale|reCenter|guideBased|objectBased|controlledByParent"));
  return *rule;
}

// Returns positions in the spread's item list, good only until that list changes. `old` must be
// the page's rectangle before the resize, because the objects still stand where they were laid out
// for it.
std::vector<std::size_t> owned(const doc::Spread& spread, std::size_t page, const geom::Rect& old) {
  std::vector<std::size_t> out;
  if (page >= spread.pages.size()) return out;
  const auto limits = page_limits(spread, page, old);
  for (std::size_t k = 0; k < spread.items.size(); ++k)
    if (on_page(*spread.items[k], limits)) out.push_back(k);
  return out;
}

// Finds the owned objects itself, which suits a single page. When several pages of a spread
// change, collect the lists with `owned` before moving anything and call apply_to, or an object
// moved for one page may fall within another's limits.
void apply(doc::Document& d, doc::SpreadRef ref, std::size_t page, const geom::Rect& old) {
  const doc::Spread* seen = std::as_const(d).spread(ref);
  if (!seen) return;
  apply_to(d, ref, page, old, owned(*seen, page, old));
}

void apply_to(doc::Document& d, doc::SpreadRef ref, std::size_t page, const geom::Rect& old,
              std::span<const std::size_t> items) {
  // 1.
  const doc::Spread* seen = std::as_const(d).spread(ref);
  if (!seen || page >= seen->pages.size()) return;
  // 2.
  const std::optional<LiquidRule> rule = effective_rule(d, ref, page, seen->pages[page].liquid);
  // 3.
  const geom::Rect now = seen->pages[page].bounds();
  if (!rule || *rule == LiquidRule::off) return;
  // An exact match means the page did not change, and stopping here spares its objects any
  // rounding.
  if (now.x0 == old.x0 && now.y0 == old.y0 && now.x1 == old.x1 && now.y1 == old.y1) return;
  if (old.width() < k_min_old_side || old.height() < k_min_old_side) return;
  // 4.
  Frame f{.old = old, .now = now};
  f.sx = now.width() / std::max(old.width(), k_min_divisor);
  f.sy = now.height() / std::max(old.height(), k_min_divisor);
  f.s = std::min(now.width() / old.width(), now.height() / old.height());
  f.old_centre = old.center();
  f.new_centre = now.center();
  // 5.
  std::vector<double> xs, ys;
  // Only guides marked liquid count, sorted by the axis they can stretch.
  for (const doc::Guide& g : seen->pages[page].guides)
    if (g.liquid) (g.orientation == doc::Orientation::vertical ? xs : ys).push_back(g.position);
  // 6.
  std::vector<std::pair<std::size_t, geom::Rect>> moving;
  for (const std::size_t k : items) {
    if (k >= seen->items.size()) continue;
    const doc::Item& item = *seen->items[k];
    const geom::Rect b = item.bounds();
    // The map below divides by these sides, so boxes with next to no width or height, such as a
    // straight horizontal line, are left out.
    if (b.width() < k_min_item_side || b.height() < k_min_item_side) continue;
    // 7., 8.
    const geom::Rect t = target_of(*rule, f, item, b, xs, ys);
    if (t.x0 == b.x0 && t.y0 == b.y0 && t.x1 == b.x1 && t.y1 == b.y1) continue;
    moving.emplace_back(k, t);
  }
  // Returns before asking for a spread it can change, so a resize that moves nothing leaves the
  // document untouched. Targets are kept by position, not by pointer, and so still apply to the
  // spread obtained next.
  if (moving.empty()) return;
  // 9.
  doc::Spread& spread = *d.spread_mut(ref);
  for (const auto& [k, t] : moving) {
    doc::Item& item = spread.items[k].make_mut();
    const geom::Rect b = item.bounds();
    // Read from right to left: bring the box's corner to the origin, stretch it, move it to the
    // target's corner. For a box at 100–300 going to 150–450, x 300 becomes 200, then 300, then
    // 450.
    const geom::Affine m = geom::Affine::translate({t.x0, t.y0}) *
                           geom::Affine::scale_non_uniform(t.width() / b.width(), t.height() / b.height()) *
                           geom::Affine::translate({-b.x0, -b.y0});
    follow(item, *rule, m, f.s);
  }
}

// The parameter texts here are written by hand, so a change to the rule names, to the keys in
// object_settings or to a handler's defaults has to be repeated in them.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_page_rule, "Liquid Page Rule", {"Layout", "Liquid Layout"},
          "{rule: off|scale|reCenter|guideBased|objectBased|controlledByParent (the parent page's rule), pages?: "
          "[1-based] (default: all)}",
          has_doc, page_rule, true, true),
      row(std::nullopt, k_object, "Object Liquid Settings", {},
          "{ids?, resizeWidth?, resizeHeight?, pinTop?, pinBottom?, pinLeft?, pinRight?} — for object-based pages",
          has_selection, object_settings, true, true),
      row(std::nullopt, k_guide, "Convert to Liquid Guide", {}, "{spread?, page, index, on?: bool (default true)}",
          has_doc, liquid_guide, true, true),
      row(std::nullopt, k_alternate, "Create Alternate Layout…", {"Layout"},
          "{name, width, height, rule?: page rule for the copies (default: keep each page's)} — every page copied "
          "after the last at the new size (a new section marked `name`), objects following the liquid rules",
          has_doc, create_alternate, true, true),
  };
}

}  // namespace vt::engine::cmd::liquid
