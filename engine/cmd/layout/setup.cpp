/*
 * Reads and changes the document setup, resizes chosen pages around an anchor and sets per-page
 * options, with lengths in points. `setup` works through all spreads in one edit: settings, page
 * count, sizes and margins first, then repagination, and last either the layout adjustment or the
 * liquid rules. `resize_pages_from` handles one page at a time and itself carries neighbouring
 * pages' objects and guides along. Both record the old page areas before changing any size,
 * because the objects that belong to a page are found by the area it used to cover.
 */
#include "engine/cmd/layout/pages.h"

#include "base/json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.h"
#include "doc/pagination.h"
#include "doc/parents.h"
#include "engine/cmd/layout/margins.h"
#include "engine/cmd/layout/room.h"
#include "engine/cmd/layout/sections.h"
#include "engine/cmd/layout/member.h"
#include "engine/cmd/liquid/liquid.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::layout::pages {
namespace json = base::json;
namespace {

// Points per millimetre: the 210 mm of A4 become 210 × 72 / 25.4, about 595.28.
constexpr double k_mm = 72.0 / 25.4;

// Sizes are in points, with one point per pixel for the screen formats. The array length has to
// follow the list: with fewer entries than it states, blank presets would fill the end and be
// handed out by `presets`.
const std::array<Preset, 20> k_presets{{
    {"Letter", 612, 792},
    {"Legal", 612, 1008},
    {"Tabloid", 792, 1224},
    {"Letter - Half", 396, 612},
    {"A0", 841 * k_mm, 1189 * k_mm},
    {"A1", 594 * k_mm, 841 * k_mm},
    {"A2", 420 * k_mm, 594 * k_mm},
    {"A3", 297 * k_mm, 420 * k_mm},
    {"A4", 210 * k_mm, 297 * k_mm},
    {"A5", 148 * k_mm, 210 * k_mm},
    {"A6", 105 * k_mm, 148 * k_mm},
    {"B5", 176 * k_mm, 250 * k_mm},
    {"Business Card", 252, 144},
    {"Postcard", 432, 288},
    {"Web 1920 \u00d7 1080", 1920, 1080},
    {"Web 1366 \u00d7 768", 1366, 768},
    {"Web 1024 \u00d7 768", 1024, 768},
    {"Mobile 1080 \u00d7 1920", 1080, 1920},
    {"Mobile 390 \u00d7 844", 390, 844},
    {"Tablet 1024 \u00d7 1366", 1024, 1366},
}};

std::string size_out_of_range(std::string_view key) {
  return fmt::format("{}: page size out of range (0 < size \u2264 216 in)", key);
}

/// A number on all four sides, or an array of exactly four numbers; each raised to 0.
std::optional<std::array<double, 4>> four_lengths(const json::Value* v) {
  // Anything but a number or four numbers gives none, which `setup` takes as "leave it as it is".
  // A single 5 becomes 5 on all sides, and -3 becomes 0.
  if (!v) return std::nullopt;
  if (v->is_number()) {
    const double x = std::max(v->get<double>(), 0.0);
    return std::array<double, 4>{x, x, x, x};
  }
  if (!v->is_array() || v->size() != 4) return std::nullopt;
  std::array<double, 4> out{};
  for (std::size_t k = 0; k < 4; ++k) {
    if (!(*v)[k].is_number()) return std::nullopt;
    out[k] = std::max((*v)[k].get<double>(), 0.0);
  }
  return out;
}

json::Value four(const std::array<double, 4>& v) { return json::Value::array({v[0], v[1], v[2], v[3]}); }

/// The page numbers (from 1) of `pages`, every one naming a page.
std::expected<std::vector<std::uint64_t>, EngineError> page_numbers(std::string_view id, const json::Value& params,
                                                                    std::size_t count) {
  // Entries that `is_index` turns down are dropped, but one number out of range refuses the whole
  // list: in a ten-page document [2, 99] fails. Duplicates and order are kept.
  std::vector<std::uint64_t> out;
  if (const json::Value* v = member(params, "pages"); v && v->is_array())
    for (const json::Value& e : *v)
      if (is_index(e)) out.push_back(e.get<std::uint64_t>());
  const bool fits = std::all_of(out.begin(), out.end(), [&](std::uint64_t n) { return n >= 1 && n <= count; });
  if (out.empty() || !fits) return std::unexpected(bad(id, "give `pages` (1-based)"));
  return out;
}

void move_item(doc::Item& item, double dx, double dy) { item.xf = geom::Affine::translate({dx, dy}) * item.xf; }

double centre_x(const doc::Item& item) {
  const geom::Rect b = item.bounds();
  return (b.x0 + b.x1) / 2.0;
}

}  // namespace

std::span<const Preset> presets() { return k_presets; }

// Matches without regard to ASCII case. The pointer leads into the constant table, so it stays
// valid; it is null when no name matches.
const Preset* find_preset(std::string_view name) {
  for (const Preset& p : k_presets)
    if (base::ascii_iequal(p.name, name)) return &p;
  return nullptr;
}

json::Value document_setup(const doc::Document& d) {
  const doc::DocSettings& s = d.settings;
  // The start is 1 unless a section begins at the very first page and carries a number of its own;
  // one that continues also reports 1.
  std::uint32_t start = 1;
  if (const doc::Section* first = d.section_of(0); first && first->start == 0) start = first->start_number.value_or(1);
  // These are the first page's margins, which other pages need not share; the value stays null if
  // there is no first page.
  json::Value margins;
  if (const doc::Page* p = d.page(0))
    margins = {{"top", p->margins.top}, {"bottom", p->margins.bottom}, {"inside", p->margins.inside},
               {"outside", p->margins.outside}};
  return json::Value{{"width", s.page_width},
                     {"height", s.page_height},
                     {"pages", d.page_count()},
                     {"startPage", start},
                     {"facingPages", s.facing_pages},
                     {"binding", s.right_to_left_binding ? "rightToLeft" : "leftToRight"},
                     {"intent", std::string(base::name_of(s.intent))},
                     {"bleed", four(s.bleed)},
                     {"slug", four(s.slug)},
                     {"margins", margins},
                     {"primaryTextFrame", s.primary_text_frame}};
}

CmdResult setup(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.documentSetup";
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  // Without parameters the command is a query: it reports the current setup and opens no edit.
  if (!params.is_object() || params.empty()) return document_setup(*(*got)->doc);
  const auto bleed = four_lengths(member(params, "bleed"));
  const auto slug = four_lengths(member(params, "slug"));
  std::optional<double> size[2];
  const char* size_keys[] = {"width", "height"};
  for (int k = 0; k < 2; ++k)
    if (const json::Value* v = member(params, size_keys[k])) {
      // Written as "not greater than 0" so that NaN is refused too, which `<= 0.0` would let
      // through.
      if (!v->is_number() || !(v->get<double>() > 0.0) || v->get<double>() > k_max_size)
        return std::unexpected(bad(id, size_out_of_range(size_keys[k])));
      size[k] = v->get<double>();
    }
  std::optional<doc::Margins> margins;
  if (const json::Value* m = member(params, "margins")) {
    // Three spellings end up as four pointers into `params`, in the order top, bottom, inside,
    // outside: a number serves all four, an object is read by key, an array by position. [36, 36,
    // 54, 40] thus means 54 inside and 40 outside.
    std::array<const json::Value*, 4> parts{};
    if (m->is_number()) {
      parts.fill(m);
    } else if (m->is_object() && m->contains("top") && m->contains("bottom") && m->contains("inside") &&
               m->contains("outside")) {
      parts = {&(*m)["top"], &(*m)["bottom"], &(*m)["inside"], &(*m)["outside"]};
    } else if (m->is_array() && m->size() == 4) {
      parts = {&(*m)[0], &(*m)[1], &(*m)[2], &(*m)[3]};
    } else {
      return std::unexpected(bad(id, "margins: a number or {top, bottom, inside, outside}"));
    }
    std::array<double, 4> v{};
    for (std::size_t k = 0; k < 4; ++k) {
      if (!parts[k]->is_number() || !std::isfinite(parts[k]->get<double>()) || parts[k]->get<double>() < 0.0 ||
          parts[k]->get<double>() > k_max_size)
        return std::unexpected(bad(id, "margins: 0 to 216 in"));
      v[k] = parts[k]->get<double>();
    }
    margins = doc::Margins{v[0], v[1], v[2], v[3]};
  }
  std::optional<doc::Intent> intent;
  if (const auto text = str_param(params, "intent")) intent = base::enum_from_name<doc::Intent>(*text);
  // Here `pages` is a count, not a list of page numbers as in `page_size`. It is clamped instead
  // of refused, so 0 asks for one page.
  std::optional<std::size_t> target;
  if (const json::Value* v = member(params, "pages"); v && is_index(*v))
    target = std::clamp<std::uint64_t>(v->get<std::uint64_t>(), 1, k_max_pages);
  const bool adjust = bool_or(params, "adjustLayout", false);

  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Taken before anything changes, so that pages already lacking room don't block an unrelated
    // edit.
    const RoomBefore room(d);
    std::vector<margins::MarginBox> boxes;
    // `adjust_layout` needs the margin boxes as they were before the new sizes and margins, so
    // they are collected first.
    if (adjust) boxes = margins::margin_boxes(d);
    doc::DocSettings& s = d.settings;
    if (const json::Value* v = member(params, "facingPages"); v && v->is_boolean()) s.facing_pages = v->get<bool>();
    // Any text other than "rightToLeft" selects left to right.
    if (const auto binding = str_param(params, "binding")) {
      s.right_to_left_binding = *binding == "rightToLeft";
      doc::order_parent_pages(d);
    }
    if (bleed) s.bleed = *bleed;
    if (slug) s.slug = *slug;
    if (intent) s.intent = *intent;
    if (const json::Value* v = member(params, "startPage")) {
      auto number = sections::start_number(id, "startPage", *v);
      if (!number) return std::unexpected(std::move(number.error()));
      // The start number lives in a section at page 0, so one is added at the front, where it
      // keeps the list in order. The loop below then sets all sections starting there, which
      // includes the last listed, the one that counts.
      if (std::none_of(d.sections.begin(), d.sections.end(), [](const doc::Section& x) { return x.start == 0; }))
        d.sections.insert(d.sections.begin(), doc::Section{});
      for (doc::Section& x : d.sections)
        if (x.start == 0) x.start_number = *number;
    }
    if (target) {
      const std::size_t n = d.page_count();
      // Growing from 3 to 5 pages inserts two after index 2, with the parent of the last page.
      // Shrinking from 5 to 3 deletes indices 3 and 4.
      if (*target > n) {
        const doc::Page* last = d.page(n - 1);
        (void)doc::insert_pages(d, n - 1, *target - n, last ? last->parent : std::nullopt);
      } else if (*target < n) {
        std::vector<std::size_t> gone;
        for (std::size_t k = *target; k < n; ++k) gone.push_back(k);
        if (auto done = doc::delete_pages(d, gone); !done) return std::unexpected(EngineError::from(done.error()));
      }
    }
    struct Liquid {
      std::size_t spread, page;
      geom::Rect old;
    };
    // Collected after the page count has changed, so that the indices fit the pages that remain,
    // and before the resize, so that the old areas are still known. Pages whose rule is off are
    // left out.
    std::vector<Liquid> liquid;
    if (!adjust)
      for (std::size_t si = 0; si < d.spreads->size(); ++si) {
        const doc::Spread& sp = *(*d.spreads)[si];
        for (std::size_t pi = 0; pi < sp.pages.size(); ++pi)
          if (!doc::is_off(sp.pages[pi].liquid)) liquid.push_back({si, pi, sp.pages[pi].bounds()});
      }
    // Each page takes both dimensions from the settings, so giving just `width` also puts a page
    // with its own height back to the document's.
    if (size[0] || size[1]) {
      if (size[0]) s.page_width = *size[0];
      if (size[1]) s.page_height = *size[1];
      for (const doc::SpreadRef ref : d.spread_refs()) {
        doc::Spread& sp = *d.spread_mut(ref);
        for (doc::Page& page : sp.pages) {
          margins::set_page_width(page, d.settings.page_width);
          page.height = d.settings.page_height;
        }
        // Runs once all pages of the spread have their new size, since their places side by side
        // depend on the widths.
        sp.relayout();
      }
    }
    // The new margins replace those of all pages, including pages that had their own.
    if (margins) {
      for (const doc::SpreadRef ref : d.spread_refs())
        for (doc::Page& page : d.spread_mut(ref)->pages) page.margins = *margins;
      doc::unmark_matching_local_margins(d);
      doc::sync_parent_margins(d);
    }
    doc::repaginate(d);
    // Room depends on size and margins together, so it can be judged only now, with both in place.
    // It has to come before `adjust_layout`, which would otherwise scale by zero or less.
    if (room.lost(d)) return std::unexpected(bad(id, margins::k_no_room));
    if (adjust) {
      margins::adjust_layout(d, boxes);
    } else {
      // Every page's objects are found before any rule moves one, so that each moves once, by the
      // page it lay over before the resize.
      std::vector<std::vector<std::size_t>> owners;
      for (const Liquid& l : liquid) {
        const doc::Spread* sp = std::as_const(d).spread(doc::SpreadRef::doc_spread(l.spread));
        // A spread that isn't found still adds an empty list, because `owners` is read below by
        // the same index as `liquid`.
        owners.push_back(sp ? liquid::owned(*sp, l.page, l.old) : std::vector<std::size_t>{});
      }
      for (std::size_t k = 0; k < liquid.size(); ++k)
        liquid::apply_to(d, doc::SpreadRef::doc_spread(liquid[k].spread), liquid[k].page, liquid[k].old, owners[k]);
    }
    return document_setup(d);
  });
}

void resize_pages_from(doc::Document& d, std::span<const std::uint64_t> pages, std::optional<double> width,
                       std::optional<double> height, std::uint8_t anchor) {
  // The anchor counts a 3 by 3 grid row by row, and the fractions say what share of the size
  // change the objects move by. Anchor 0 gives 0 and 0, 4 gives 0.5 and 0.5, 5 gives 1 and 0.5.
  // The row is capped at 2 for larger values.
  const double fx = (anchor % 3) / 2.0;
  const double fy = std::min(anchor / 3, 2) / 2.0;
  // Sizes below 1, zero and negative ones included, are raised to 1; `page_size` checks the upper
  // limit and relies on this for the lower.
  if (width) width = std::max(*width, 1.0);
  if (height) height = std::max(*height, 1.0);
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Which page an object belongs to is settled before any page of its spread moves, so that an
  // object one page carried over another's old area moves once, by the page it lay over.
  struct Homes {
    std::vector<std::size_t> page;                 // per item: the page under its centre, or none
    std::vector<std::vector<std::size_t>> anchor;  // per page: the objects its anchor moves
    std::vector<std::vector<std::size_t>> rule;    // per page: the objects its liquid rule moves
  };
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  // Filled once per spread, on the first of its pages to be resized, so later pages of that spread
  // still see the original places. Map entries don't move when others are added, so the returned
  // references stay valid.
  std::map<std::size_t, Homes> homes;
  const auto homes_of = [&](std::size_t si) -> const Homes& {
    if (const auto found = homes.find(si); found != homes.end()) return found->second;
    const doc::Spread& spread = *std::as_const(d).spread(doc::SpreadRef::doc_spread(si));
    Homes h;
    h.page.assign(spread.items.size(), none);
    h.anchor.resize(spread.pages.size());
    for (std::size_t j = 0; j < spread.pages.size(); ++j) {
      const geom::Rect b = spread.pages[j].bounds();
      // For the anchor, the outer pages reach out without limit: with pages at 0 to 600 and 600 to
      // 1200, an object centred at -50 moves with the first. `page` uses the true edges, so the
      // same object has none there and doesn't follow a shifted page.
      const double left = j == 0 ? -inf : b.x0;
      const double right = j + 1 == spread.pages.size() ? inf : b.x1;
      for (std::size_t k = 0; k < spread.items.size(); ++k) {
        const double cx = centre_x(*spread.items[k]);
        if (cx >= left && cx < right) h.anchor[j].push_back(k);
        // The right edge is excluded, so a centre exactly on the seam at 600 belongs to the second
        // page and to no other. Height plays no part: an object above or below a page counts as
        // over it.
        if (h.page[k] == none && cx >= b.x0 && cx < b.x1) h.page[k] = j;
      }
      h.rule.push_back(liquid::owned(spread, j, b));
    }
    return homes.emplace(si, std::move(h)).first->second;
  };
  // Resizing moves no page to another spread: the places are found once.
  const std::vector<doc::PageLoc> locs = d.page_locs();
  for (const std::uint64_t n : pages) {
    // Numbers that name no page are skipped. Testing for at least 1 first keeps `n - 1` from
    // wrapping.
    const doc::PageLoc* loc = n >= 1 && n <= locs.size() ? &locs[static_cast<std::size_t>(n - 1)] : nullptr;
    if (!loc) continue;
    const Homes& home = homes_of(loc->spread);
    doc::Spread& spread = d.spread_mut(loc->spread);
    const std::size_t i = loc->page;
    // `relayout` rewrites the page positions, so the old ones are saved to work out the shifts.
    std::vector<double> old_x;
    for (const doc::Page& p : spread.pages) old_x.push_back(p.x);
    const geom::Rect old = spread.pages[i].bounds();
    doc::Page& page = spread.pages[i];
    // The differences have to be taken before the page gets its new size; a dimension that wasn't
    // given changes by 0.
    const double dw = width ? *width - page.width : 0.0;
    const double dh = height ? *height - page.height : 0.0;
    if (width) margins::set_page_width(page, *width);
    if (height) page.height = *height;
    const bool left_hand = page.side == doc::PageSide::left;
    spread.relayout();
    // A left-hand page grows away from the spine. If a left page goes from 600 to 700 and the
    // relayout puts the pages at 0 and 700, taking off 100 gives -100 and 600, and the right page
    // stays where it was.
    if (left_hand && dw != 0.0)
      for (doc::Page& p : spread.pages) p.x -= dw;
    std::vector<double> shift;
    for (std::size_t j = 0; j < spread.pages.size(); ++j) shift.push_back(spread.pages[j].x - old_x[j]);
    // Objects follow the page under their centre; those over no page stay put.
    for (std::size_t k = 0; k < spread.items.size() && k < home.page.size(); ++k)
      if (const std::size_t j = home.page[k]; j != none && shift[j] != 0.0) move_item(spread.items[k].make_mut(), shift[j], 0.0);
    // Vertical guides are placed along the spread and must follow their page. The shift is purely
    // horizontal, so horizontal guides need no change.
    for (std::size_t j = 0; j < spread.pages.size(); ++j)
      if (shift[j] != 0.0)
        for (doc::Guide& g : spread.pages[j].guides)
          if (g.orientation == doc::Orientation::vertical) g.position += shift[j];
    // This comes on top of the page's shift. In the example above with anchor 4, objects move by
    // -100 and then by 50, which keeps them as far from the page's centre as before.
    const double ax = fx * dw;
    const double ay = fy * dh;
    if (ax != 0.0 || ay != 0.0) {
      for (std::size_t k : home.anchor[i]) move_item(spread.items[k].make_mut(), ax, ay);
      for (doc::Guide& g : spread.pages[i].guides) g.position += g.orientation == doc::Orientation::vertical ? ax : ay;
    }
    // The liquid rule needs the old page area where its objects now lie, so the rectangle takes
    // the same shift and anchor offset: 0 to 600 becomes -50 to 550 in that example. Pages never
    // shift vertically, so `ay` alone applies there.
    const geom::Rect moved{old.x0 + shift[i] + ax, old.y0 + ay, old.x1 + shift[i] + ax, old.y1 + ay};
    liquid::apply_to(d, doc::SpreadRef::doc_spread(loc->spread), i, moved, home.rule[i]);
  }
}

// Anchor 0 makes both fractions 0, so objects move with shifted pages and by liquid rules but get
// no anchor offset.
void resize_pages(doc::Document& d, std::span<const std::uint64_t> pages, std::optional<double> width,
                  std::optional<double> height) {
  resize_pages_from(d, pages, width, height, 0);
}

CmdResult page_size(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.pageSize";
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  auto list = page_numbers(id, params, (*got)->doc->page_count());
  if (!list) return std::unexpected(std::move(list.error()));
  std::optional<double> size[2];
  const char* size_keys[] = {"width", "height"};
  // A value that is no number is ignored here, whereas `setup` refuses it.
  for (int k = 0; k < 2; ++k)
    if (const json::Value* v = member(params, size_keys[k]); v && v->is_number()) {
      // Beyond the largest page size pages and their items run off to infinity.
      if (v->get<double>() > k_max_size) return std::unexpected(bad(id, size_out_of_range(size_keys[k])));
      size[k] = v->get<double>();
    }
  // A preset is read after `width` and `height` and replaces both.
  if (const auto name = str_param(params, "preset")) {
    const Preset* p = find_preset(*name);
    if (!p) return std::unexpected(bad(id, fmt::format("no preset `{}`", *name)));
    size[0] = p->width;
    size[1] = p->height;
  }
  std::uint8_t anchor = 0;
  if (const json::Value* v = member(params, "anchor"); v && !v->is_null()) {
    // The index test comes first, so the unsigned read never meets a negative or fractional value.
    if (!is_index(*v) || v->get<std::uint64_t>() > 8) return std::unexpected(bad(id, "`anchor`: 0\u20138"));
    anchor = static_cast<std::uint8_t>(v->get<std::uint64_t>());
  }
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    resize_pages_from(d, *list, size[0], size[1], anchor);
    // Counts the entries of the list, so a page named twice counts twice.
    return json::Value{{"pages", list->size()}};
  });
}

CmdResult page_options(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.pageOptions";
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  auto list = page_numbers(id, params, (*got)->doc->page_count());
  if (!list) return std::unexpected(std::move(list.error()));
  const json::Value* overlay = member(params, "showParentOverlay");
  // Without a boolean the option stays unset: no page is changed, yet the page count is still
  // reported.
  const std::optional<bool> show = overlay && overlay->is_boolean() ? std::optional<bool>(overlay->get<bool>()) : std::nullopt;
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (show)
      for (const std::uint64_t n : *list) {
        // `page_numbers` has already checked each number against the page count, which is why the
        // location is used without a test.
        const auto loc = d.page_loc(static_cast<std::size_t>(n - 1));
        d.spread_mut(loc->spread).pages[loc->page].show_parent_overlay = *show;
      }
    return json::Value{{"pages", list->size()}};
  });
}

}  // namespace vt::engine::cmd::layout::pages
