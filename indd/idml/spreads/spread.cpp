/*
 * Turns one spread or master spread into the XML text of its own part. spread() writes the
 * element's attributes first, then its children in a fixed order: flattener or colour, pages, page
 * items. It sorts the guides by page once and hands the result to page(), which writes them inside
 * the page they belong to. The page counter is shared by successive calls and indexes the names,
 * sections and layouts of the whole document, so document spreads have to be written in document
 * order. Codes without a known name mostly lead to an omitted attribute, not to an error.
 */
#include "indd/idml/spreads/spread.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/attrs.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/items/item.h"
#include "indd/idml/layers_sections.h"
#include "indd/idml/properties.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml {

namespace {

std::string_view boolean(bool b) { return b ? "true" : "false"; }

std::string matrix(const model::item::Matrix& m) { return format::matrix(m.a, m.b, m.c, m.d, m.tx, m.ty); }

// The empty result for an unlisted code makes spread() leave the attribute out, which differs from
// code 0, written as "None".
std::optional<std::string_view> transition_type(std::uint32_t code) {
  switch (code) {
    case 0: return "None";
    case 132552: return "BlindsTransition";
    case 132554: return "CombTransition";
    case 132556: return "DissolveTransition";
    case 132559: return "PushTransition";
    case 132560: return "SplitTransition";
    default: return std::nullopt;
  }
}

std::optional<std::string_view> transition_direction(std::uint32_t code) {
  switch (code) {
    case 0: return "NotApplicable";
    case 1: return "Down";
    case 11: return "Horizontal";
    case 13: return "HorizontalIn";
    default: return std::nullopt;
  }
}

// Gives the name that goes into the second entry of the descriptor list. Code 19482 has none here,
// yet described() accepts it, so descriptor() has to cope with an empty result.
std::optional<std::string_view> descriptor_style(std::uint32_t code) {
  switch (code) {
    case 19474: return "Kanji";
    case 19475: return "DoubleLeadingZeros";
    case 19477: return "Arabic";
    case 19478: return "UpperRoman";
    case 19479: return "LowerRoman";
    case 19481: return "LowerLetters";
    default: return std::nullopt;
  }
}

std::optional<std::string_view> layout_rule(std::optional<std::uint32_t> code) {
  // Only an absent rule means "Off". A stored 0 falls to the default branch and the page gets no
  // LayoutRule at all.
  if (!code) return "Off";
  switch (*code) {
    case 1: return "Recenter";
    case 2: return "ObjectBased";
    case 3: return "Scale";
    case 4: return "GuideBased";
    case 5: return "UseMaster";
    default: return std::nullopt;
  }
}

/// Whether a page of a section in this numbering style carries a "Descriptor".
bool described(std::uint32_t code) { return descriptor_style(code) || code == 19482; }

void list_item(vt::idml::xml::Xml& x, std::string_view type, std::string_view text) {
  x.start("ListItem").attr("type", type).text(text).end();
}

/// The page's section as its "Descriptor" list, when the section's numbering style has one.
void descriptor(const Writer& w, vt::idml::xml::Xml& x, const pages::PageSection& entry) {
  // The entry holds an index into section_ranges, which is used unchecked; page() reads the same
  // range first to test the numbering style.
  const model::spread::Section& s = *w.section_ranges[entry.range].section;
  const auto style = descriptor_style(s.page_number_style);
  x.start("Descriptor").attr("type", "list");
  list_item(x, "string", s.prefix);
  // The entries carry no names, so a reader can tell them apart only by position. Without a style
  // name the prefix is written a second time, which keeps the later entries in their places.
  if (style) list_item(x, "enumeration", *style);
  else list_item(x, "string", s.prefix);
  list_item(x, "boolean", boolean(s.continue_numbering));
  list_item(x, "boolean", boolean(s.include_prefix));
  list_item(x, "long", fmt::format("{}", s.page_number_start));
  // From major 20 on the list is one entry longer and the start number stands twice.
  if (w.document.major >= 20) list_item(x, "long", fmt::format("{}", s.page_number_start));
  std::string marker;
  // A carriage return becomes U+2029, the paragraph separator, since XML readers turn a bare
  // carriage return into a line feed. Going byte by byte does not split UTF-8 text, because no
  // byte of a multi-byte character equals '\r'.
  for (const char c : s.marker) marker += c == '\r' ? std::string("\u2029") : std::string(1, c);
  list_item(x, "string", marker);
  x.end();
}

void page(const Writer& w, vt::idml::xml::Xml& x, const model::spread::Spread& s, std::size_t on_spread,
          const spreads::GuidePlaces& places, bool master, std::size_t& counter, const std::vector<std::string>& names) {
  const model::document::Document& d = w.document;
  const model::spread::Page& p = s.pages[on_spread];
  // 1.
  std::string name;
  // Stays empty for a master page, which keeps the lookups of layout and section below from being
  // made for it.
  std::optional<std::size_t> index;
  if (master) {
    // Pages of a master spread all carry the spread's prefix as their name, or "A" when it stores
    // no names.
    name = s.names ? s.names->first : "A";
  } else {
    // Takes the page's position in the whole document and moves the shared counter on. Master
    // pages must not get here, or the document pages after them would take the wrong names and
    // sections.
    index = counter++;
    // A page beyond the list of names gets its position counted from one: index 4 is named "5".
    name = *index < names.size() ? names[*index] : fmt::format("{}", *index + 1);
  }
  // 2.
  x.start("Page").attr("Self", format::uref(p.uid)).attr("Name", name);
  // The model keeps left, top, right, bottom, and the attribute wants top, left, bottom, right.
  // {0, 0, 612, 792} is written as 0 0 792 612.
  const std::array<double, 4> bounds{p.bounds[1], p.bounds[0], p.bounds[3], p.bounds[2]};
  x.attr("GeometricBounds", format::nums(bounds)).attr("ItemTransform", matrix(p.transform));
  x.attr("AppliedMaster", format::uref(p.applied_master)).attr("MasterPageTransform", matrix(p.master_transform));
  if (d.major >= 8) {
    // "n" stands for no layout. It is written for master pages and for pages that layout_pages has
    // no entry for.
    std::string layout = "n";
    if (index && *index < w.layout_pages.size() && w.layout_pages[*index]) {
      const std::size_t r = *w.layout_pages[*index];
      layout = section_self(*w.section_ranges[r].section, r);
    }
    x.attr("AppliedAlternateLayout", layout);
  }
  std::string tabs;
  for (const std::uint32_t uid : p.tab_order) tabs += (tabs.empty() ? "" : " ") + format::uref(uid);
  x.attr("TabOrder", tabs);
  std::string overrides;
  auto ref = [](std::uint32_t uid) { return uid == 0 ? std::string("n") : format::uref(uid); };
  // The pairs are written as one flat list, so each has to give exactly two words. A uid of 0
  // therefore becomes "n" instead of being skipped, which would shift the pairs behind it.
  for (const auto& [a, b] : p.overrides) overrides += (overrides.empty() ? "" : " ") + ref(a) + " " + ref(b);
  x.attr("OverrideList", overrides);
  if (p.grid_starting_point) {
    // Only the codes 0 and 4 are given a name; others leave the attribute out.
    if (*p.grid_starting_point == 0) x.attr("GridStartingPoint", "TopOutside");
    else if (*p.grid_starting_point == 4) x.attr("GridStartingPoint", "CenterVertical");
  }
  if (p.use_master_grid) x.attr("UseMasterGrid", boolean(*p.use_master_grid));
  if (d.major >= 8)
    if (const auto rule = layout_rule(p.layout_rule)) x.attr("LayoutRule", *rule);
  // Belongs after the page's own attributes, so that it can tell which are missing, and before the
  // first child, because a start tag takes no attributes once content has begun.
  add_missing(x, *w.observed("Page"));
  // 3.
  const std::optional<values::Node> colour = format::page_color(p.color);
  // No entry results for a master page, for a page past the end of page_sections and for one whose
  // slot is empty. Such a page gets no descriptor.
  const pages::PageSection* entry = index && *index < w.page_sections.size() && w.page_sections[*index]
                                        ? &*w.page_sections[*index]
                                        : nullptr;
  const bool described_page = entry != nullptr && described(w.section_ranges[entry->range].section->page_number_style);
  // The parent is opened only when it will have a child, which keeps an empty "Properties" out of
  // the page.
  if (colour || described_page) {
    x.start("Properties");
    if (colour) colour->write(x);
    if (described_page) descriptor(w, x, *entry);
    x.end();
  }
  // 4. The reader reads no ruler origin yet: locations are measured from the spread's origin.
  spreads::guides(w, x, s, places, on_spread, master, spreads::RulerOrigin::spread);
  // 5.
  if (p.margins && p.columns) {
    // The positions hold two numbers for each column, its start and its end, so four positions
    // make two columns. The element needs margins and columns both, and is left out when either is
    // absent.
    x.start("MarginPreference").attr("ColumnCount", fmt::format("{}", p.columns->positions.size() / 2));
    x.attr("ColumnGutter", format::num(p.columns->gutter)).attr("Top", format::num(p.margins->top));
    x.attr("Bottom", format::num(p.margins->bottom)).attr("Left", format::num(p.margins->left));
    x.attr("Right", format::num(p.margins->right));
    if (p.columns->direction) {
      if (*p.columns->direction == 0) x.attr("ColumnDirection", "Horizontal");
      else if (*p.columns->direction == 1) x.attr("ColumnDirection", "Vertical");
    }
    x.attr("ColumnsPositions", format::nums(p.columns->positions)).end();
  }
  // 6.
  if (p.layout_grid) grid_data(w, x, *p.layout_grid);
  // 7.
  x.end();
}

}  // namespace

namespace spreads {

namespace {

// Each corner goes through the transform on its own, because after a rotation the left top corner
// need not be the leftmost or topmost one.
std::array<model::item::XY, 4> corners(const model::spread::Page& p) {
  const auto [left, top, right, bottom] = p.bounds;
  return {p.transform.apply({left, top}), p.transform.apply({right, top}), p.transform.apply({right, bottom}),
          p.transform.apply({left, bottom})};
}

}  // namespace

// Takes the smallest x and the smallest y over the left top corners, each for itself, so the
// origin need not be a corner of any page: (-612, 20) and (0, 0) give (-612, 0).
model::item::XY spread_origin(std::span<const model::spread::Page> pages) {
  if (pages.empty()) return {0, 0};
  // fmin takes the other operand when one is NaN.
  model::item::XY out{std::nan(""), std::nan("")};
  for (const auto& p : pages) {
    const model::item::XY corner = p.transform.apply({p.bounds[0], p.bounds[1]});
    out = {std::fmin(out.x, corner.x), std::fmin(out.y, corner.y)};
  }
  return out;
}

// Unlike spread_origin() this looks at all four corners of every page, so a rotated page is
// covered in full. The result is left, top, right, bottom, and is absent only when there are no
// pages.
std::optional<std::array<double, 4>> pages_extent(std::span<const model::spread::Page> pages) {
  if (pages.empty()) return std::nullopt;
  const double nan = std::nan("");
  std::array<double, 4> out{nan, nan, nan, nan};
  for (const auto& p : pages)
    for (const model::item::XY c : corners(p))
      out = {std::fmin(out[0], c.x), std::fmin(out[1], c.y), std::fmax(out[2], c.x), std::fmax(out[3], c.y)};
  return out;
}

std::string join_numbers(std::span<const std::uint32_t> numbers) {
  std::string out;
  for (const std::uint32_t n : numbers) out += fmt::format("{}{}", out.empty() ? "" : " ", n);
  return out;
}

// Gives each page the positions of its guides in s.guides. A guide lands on one page at most, so
// none is written twice.
GuidePlaces guide_places(const model::spread::Spread& s) {
  // Lets a guide lying on the outer edge pass in spite of rounding in the transforms.
  constexpr double k_slack = 0.000001;
  GuidePlaces places{std::vector<std::vector<std::size_t>>(s.pages.size()), spread_origin(s.pages)};
  auto& out = places.pages;
  if (s.pages.empty()) return places;
  std::unordered_map<std::uint32_t, std::size_t> index;
  // Runs from the last page to the first and overwrites, so if two pages share a uid the first one
  // keeps it. The test comes before the decrement, which stops the unsigned index at 0.
  for (std::size_t i = s.pages.size(); i-- > 0;) index.insert_or_assign(s.pages[i].uid, i);
  const std::array<double, 4> extent = *pages_extent(s.pages);
  for (std::size_t k = 0; k < s.guides.size(); ++k) {
    const model::spread::Guide& g = s.guides[k];
    if (const auto at = index.find(g.page); at != index.end()) {
      out[at->second].push_back(k);
      continue;
    }
    // The location of a horizontal guide is a y and is held against top and bottom; that of a
    // vertical one is an x and is held against left and right.
    const double low = g.horizontal ? extent[1] : extent[0], high = g.horizontal ? extent[3] : extent[2];
    // A guide that names no page of this spread goes to the first page if it crosses the pages'
    // extent, and is otherwise not written. With pages from -612 to 612, a vertical guide at 300
    // is kept and one at 700 is dropped.
    if (g.location >= low - k_slack && g.location <= high + k_slack) out[0].push_back(k);
  }
  return places;
}

void guides(const Writer& w, vt::idml::xml::Xml& x, const model::spread::Spread& s, const GuidePlaces& places, std::size_t index,
            bool master, RulerOrigin origin) {
  const model::spread::Page& page = s.pages[index];
  const model::item::XY whole = places.origin;
  for (const std::size_t k : places.pages[index]) {
    const model::spread::Guide& g = s.guides[k];
    // 1.
    const bool attached = g.page == page.uid;
    // 2.
    model::item::XY o = whole;
    // Only a guide attached to this page is measured from the page. One that was merely put on the
    // first page keeps the spread's origin.
    if (origin == RulerOrigin::page && attached) o = spread_origin(std::span(&page, 1));
    else if (origin == RulerOrigin::spine && !g.horizontal && s.pages.size() == 2)
      o.x = std::fmax(spread_origin(std::span(&s.pages[0], 1)).x, spread_origin(std::span(&s.pages[1], 1)).x);
    // 3.
    const auto i = static_cast<std::int64_t>(index);
    const std::int64_t b = master ? 0 : s.binding_location;
    // Attached guides count away from the binding and skip 0, which is kept for guides without a
    // page. With the binding at 1, page 0 gets -1, page 1 gets 1 and page 2 gets 2. The signed
    // types are needed for the negative side.
    const std::int64_t page_index = !attached ? 0 : i >= b ? i - b + 1 : i - b;
    // 4.
    const double t = g.horizontal ? s.transform.ty : s.transform.tx;
    // The spread's offset stands on both sides and cancels except for rounding: location 100,
    // origin 36 and offset 500 give 600 - 536 = 64. Shortening the sum could change the last
    // digits.
    const double at = (t + g.location) - ((g.horizontal ? o.y : o.x) + t);
    x.start("Guide").attr("Self", format::uref(g.uid)).attr("Orientation", g.horizontal ? "Horizontal" : "Vertical");
    x.attr("Location", format::num(at)).attr("FitToPage", boolean(g.fit_to_page));
    if (g.view_threshold == 0.05) x.attr("ViewThreshold", "5");
    // The layer is named only if it was written itself, so that the guide does not point to an
    // element that is not there.
    if (g.layer != 0 && w.written_layers.contains(g.layer)) x.attr("ItemLayer", format::uref(g.layer));
    if (g.guide_type) {
      if (*g.guide_type == 0) x.attr("GuideType", "Ruler");
      else if (*g.guide_type == 1) x.attr("GuideType", "Liquid");
    }
    x.attr("Locked", boolean(g.locked)).attr("PageIndex", fmt::format("{}", page_index));
    if (g.guide_zone) x.attr("GuideZone", format::num(*g.guide_zone));
    // A stored entry whose first number is 0 gives an empty list, and so does a guide that has a
    // zone but no entry. With neither, the attribute is left out.
    if (g.overridden) x.attr("OverriddenPageItemProps", g.overridden->first != 0 ? join_numbers(g.overridden->second) : "");
    else if (g.guide_zone) x.attr("OverriddenPageItemProps", "");
    if (g.color_code == 6) {
      x.start("Properties").start("GuideColor").attr("type", "enumeration").text("Cyan").end().end();
    }
    x.end();
  }
}

// Returns "n" when the spread stores nothing about a primary frame. A stored 0, or a story for
// which no first frame is found on the spread, gives an empty result and so no attribute.
std::optional<std::string> primary_text_frame(const model::spread::Spread& s) {
  if (!s.primary_text_frame) return "n";
  if (*s.primary_text_frame == 0) return std::nullopt;
  // Depth-first in document order without recursion: children are pushed last first.
  std::vector<const model::item::PageItem*> pending;
  for (auto it = s.items.rbegin(); it != s.items.rend(); ++it) pending.push_back(&*it);
  while (!pending.empty()) {
    const model::item::PageItem& item = *pending.back();
    pending.pop_back();
    if (const auto* frame = std::get_if<model::item::TextFrame>(&item.kind))
      if (frame->story == *s.primary_text_frame && !frame->previous) return format::uref(item.uid);
    // The children are looked at for every kind of item, so a frame nested inside another item is
    // found too. The pointers stay good because the spread is not changed meanwhile.
    for (auto it = item.children.rbegin(); it != item.children.rend(); ++it) pending.push_back(&*it);
  }
  return std::nullopt;
}

namespace {

constexpr std::uint32_t k_fill_category = 112947, k_stroke_category = 112948;
constexpr std::array<std::uint32_t, 2> k_paint_categories{112949, 112950};

bool enabled(std::span<const std::uint32_t> categories, std::uint32_t code) {
  return std::ranges::find(categories, code) != categories.end();
}

}  // namespace

// Tells whether the given categories leave an attribute inactive. An empty list turns everything
// off.
bool category_off(std::string_view name, std::span<const std::uint32_t> categories) {
  if (name == "FillColor" || name == "FillTint" || name == "OverprintFill") return !enabled(categories, k_fill_category);
  if (name == "StrokeColor" || name == "OverprintStroke") return !enabled(categories, k_stroke_category);
  const bool stroke_shared = name == "GapColor" || name == "GapTint" || name == "StrokeType" || name == "StrokeTint";
  // The four shared names are on with the stroke category or with either paint category, so a miss
  // here must go on to the last test. With only 112948 listed, "StrokeType" is on and "FillTint"
  // is off.
  if (stroke_shared && enabled(categories, k_stroke_category)) return false;
  return std::ranges::none_of(k_paint_categories, [&](std::uint32_t c) { return enabled(categories, c); });
}

// True only for a stored tint of exactly 100. A name that is not a tint, an item without
// attributes and a tint that is not stored all give false.
bool full_tint(const model::item::PageItem& item, std::string_view name) {
  const std::uint32_t code = name == "FillTint" ? 0x6E69 : name == "StrokeTint" ? 0x6E66 : name == "GapTint" ? 0x6E8A : 0;
  if (code == 0 || !item.attrs) return false;
  const model::attrs::Value* value = item.attrs->get(code);
  if (value == nullptr) return false;
  namespace v = model::attrs::v;
  // The same number may be stored in any of four types, and each has to be tried, because
  // std::get_if matches the exact type and does not convert.
  if (const auto* f = std::get_if<v::F64>(&value->v)) return f->value == 100;
  if (const auto* i = std::get_if<v::I32>(&value->v)) return i->value == 100;
  if (const auto* u = std::get_if<v::U32>(&value->v)) return u->value == 100;
  if (const auto* h = std::get_if<v::U16>(&value->v)) return h->value == 100;
  return false;
}

// Looks at the path's own points, before any transform, so the rotation of an item has no
// influence.
bool plain_rectangle(std::span<const model::item::Path> paths) {
  constexpr double k_axis = 0.0001;
  if (paths.size() != 1 || paths[0].points.size() != 4) return false;
  const auto& points = paths[0].points;
  for (std::size_t i = 0; i < 4; ++i) {
    const model::item::PathPoint& p = points[i];
    // A handle away from its anchor would bend the side, so both have to coincide with it.
    if (p.left != p.anchor || p.right != p.anchor) return false;
    // The remainder joins the last point to the first, so the closing side is tested too.
    const model::item::XY a = p.anchor, b = points[(i + 1) % 4].anchor;
    // Written as a negated test so that a NaN coordinate, which fails every comparison, is refused
    // as well.
    if (!(std::fabs(a.x - b.x) <= k_axis || std::fabs(a.y - b.y) <= k_axis)) return false;
  }
  return true;
}

// Maps an attribute of a text frame to the number of its category. Exact names are tried first,
// then beginnings, then "AutoSizing" anywhere in the name; a name that fits none has no category.
std::optional<std::uint32_t> frame_category(std::string_view name) {
  static constexpr std::array<std::string_view, 10> k_columns = {
      "IgnoreWrap",         "TextColumnCount",     "TextColumnGutter",     "VerticalThreshold",      "TextColumnMaxWidth",
      "UseFixedColumnWidth", "TextColumnFixedWidth", "VerticalJustification", "UseFlexibleColumnWidth", "VerticalBalanceColumns"};
  if (std::ranges::find(k_columns, name) != k_columns.end()) return 112958;
  if (name == "FirstBaselineOffset" || name == "MinimumFirstBaselineOffset") return 44488;
  if (name.starts_with("Footnotes")) return 44490;
  if (name.starts_with("ColumnRule")) return 44491;
  if (name.find("AutoSizing") != std::string_view::npos) return 44489;
  return std::nullopt;
}

}  // namespace spreads

// Leaves out what it has no fixed wording for: the scales unless they are exactly 1, the three
// alignments unless all four stored numbers match, and the font unless the document knows its
// family.
void grid_data(const Writer& w, vt::idml::xml::Xml& x, const model::spread::GridData& g) {
  // 1.
  x.start("GridDataInformation").attr("FontStyle", g.font_style).attr("PointSize", format::num(g.point_size));
  x.attr("CharacterAki", format::num(g.character_aki)).attr("LineAki", format::num(g.line_aki));
  // 2.
  if (g.horizontal_scale == 1) x.attr("HorizontalScale", "100");
  if (g.vertical_scale == 1) x.attr("VerticalScale", "100");
  // 3.
  if (g.alignment == std::array<std::int32_t, 4>{3, 0, 3, 1})
    x.attr("LineAlignment", "LeftOrTopLineJustify").attr("GridAlignment", "AlignEmCenter").attr("CharacterAlignment", "AlignEmCenter");
  // 4.
  if (const auto family = w.document.fonts.find(g.font_family); family != w.document.fonts.end())
    x.start("Properties").start("AppliedFont").attr("type", "string").text(w.family_names(family->second).first).end().end();
  // 5.
  x.end();
}

std::string spread(const Writer& w, const model::spread::Spread& s, bool master, std::size_t& counter,
                   const std::vector<std::string>& names) {
  const model::document::Document& d = w.document;
  // 1.
  vt::idml::xml::Xml x;
  const std::string_view element = master ? "MasterSpread" : "Spread";
  w.package_root(x, element);
  x.start(element);
  // 2.
  x.attr("Self", format::uref(s.uid)).attr("PageCount", fmt::format("{}", s.pages.size()));
  if (!master) x.attr("BindingLocation", fmt::format("{}", s.binding_location));
  x.attr("ItemTransform", matrix(s.transform));
  if (master) {
    // 3.
    const std::string prefix = s.names ? s.names->first : "A";
    const std::string base = s.names ? s.names->second : "Master";
    x.attr("Name", prefix + "-" + base).attr("NamePrefix", prefix).attr("BaseName", base);
    // Here an absent flag means "true", a stored 0 means "false", and another stored value writes
    // nothing.
    if (!s.show_master_items) x.attr("ShowMasterItems", "true");
    else if (*s.show_master_items == 0) x.attr("ShowMasterItems", "false");
  } else {
    // 4.
    const auto [type, direction] = s.page_transition.value_or(std::pair<std::uint32_t, std::uint32_t>{0, 0});
    if (const auto t = transition_type(type)) x.attr("PageTransitionType", *t);
    if (const auto t = transition_direction(direction)) x.attr("PageTransitionDirection", *t);
    // The stored number runs against the attribute: 0 allows shuffling, while 1 or no number at
    // all forbids it.
    if (!s.page_shuffle || *s.page_shuffle == 1) x.attr("AllowPageShuffle", "false");
    else if (*s.page_shuffle == 0) x.attr("AllowPageShuffle", "true");
  }
  // 5.
  add_missing(x, *w.observed(element));
  // 6.
  if (master && d.major >= 8)
    if (const auto frame = spreads::primary_text_frame(s)) x.attr("PrimaryTextFrame", *frame);
  // 7.
  if (!master)
    if (auto flattener = values::element("Spread/FlattenerPreference", d.major)) {
      std::vector<std::pair<std::string, std::string>> front;
      // The spread's own resolutions come first. Without them the document's writer_value decides:
      // 0x0101 gives 400 and 400, another value 300 and 150. With neither, the table's attributes
      // stand alone.
      if (s.flattener_resolutions)
        front = {{"LineArtAndTextResolution", format::num(s.line_art_resolution)},
                 {"GradientAndMeshResolution", format::num(s.gradient_resolution)}};
      else if (d.writer_value) {
        const bool fine = *d.writer_value == 0x0101;
        front = {{"LineArtAndTextResolution", fine ? "400" : "300"}, {"GradientAndMeshResolution", fine ? "400" : "150"}};
      }
      flattener->attributes.insert(flattener->attributes.begin(), front.begin(), front.end());
      flattener->write(x);
    }
  // 8. One colour for the whole master spread when its pages agree.
  if (master && !s.pages.empty() &&
      std::ranges::all_of(s.pages, [&](const model::spread::Page& p) { return p.color == s.pages.front().color; }))
    if (const auto colour = format::page_color(s.pages.front().color)) {
      x.start("Properties");
      colour->write(x);
      x.end();
    }
  // 9. The program's import refuses a spread holding timing, so a converted document would not
  // open: the timing is left out until the import reads it.
  if (!s.timing.empty())
    warn(w, fmt::format("spread {}: {} timing lists left out, not read by the import yet", s.uid, s.timing.size()));
  // 10.
  const spreads::GuidePlaces places = spreads::guide_places(s);
  // The pages go in stored order, since each document page moves the counter on by one.
  for (std::size_t i = 0; i < s.pages.size(); ++i) page(w, x, s, i, places, master, counter, names);
  // 11.
  for (const model::item::PageItem& item : s.items) items::page_item(w, x, item, false, s.transform);
  // 12.
  x.end();
  return x.finish();
}

}  // namespace vt::indd::idml
