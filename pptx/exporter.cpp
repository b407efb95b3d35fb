/*
 * Writes one page at a time as the XML of a slide's shape tree, appending each object to a single
 * string in painting order. slide() resets the per-slide state and walks the layers; layer_items()
 * hands parent-page items and then the spread's own to item(), which drops what is hidden or out
 * of view and sends the rest on as shape, picture, text frame or group. Transform and opacity
 * accumulate on the way down, in spread coordinates until slide_xf_ is applied as geometry is
 * written, so slide() has to run first. shape() joins the fragments that fill(), line() and
 * effects() return. Shapes, relationships and the id counter start afresh on each slide, while
 * warnings carry on through the export.
 */
#include "pptx/exporter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "color/swatch.h"
#include "doc/parents.h"
#include "pptx/picture.h"
#include "pptx/text.h"
#include "pptx/xml.h"

namespace vt::pptx {

namespace {

using xml::emu;
using xml::emu_len;
using xml::pct;
using xml::Range;

// Degrees per radian: multiplying turns radians into degrees, dividing does the reverse, and
// effects() uses both.
constexpr double k_deg = 180.0 / std::numbers::pi;

// The result carries its own leading space, so it can follow the name attribute directly; without
// alternative text the whole attribute disappears.
std::string descr(const doc::Item& item) {
  const std::string& alt = item.extras->alt_text;
  return alt.empty() ? std::string() : fmt::format(" descr=\"{}\"", xml::esc(alt));
}

// NaN is tested first because std::clamp compares with it in vain and would hand it back. As an
// opacity it becomes 0, fully transparent.
double unit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// Picks the DrawingML compound value of a stroke type. Dashed and dotted strokes fall through to
// the single line, since line() writes their pattern as a separate element.
std::string_view compound(const doc::StrokeType& type) {
  using T = doc::StrokeType;
  return std::visit(
      [](const auto& k) -> std::string_view {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, T::ThickThin>) return "thickThin";
        else if constexpr (std::is_same_v<K, T::ThinThick>) return "thinThick";
        else if constexpr (std::is_same_v<K, T::ThinThin> || std::is_same_v<K, T::ThickThick>) return "dbl";
        else if constexpr (std::is_same_v<K, T::ThinThickThin> || std::is_same_v<K, T::ThickThinThick>) return "tri";
        else return "sng";
      },
      type.kind);
}

// No value means that no arrowhead element is written. DrawingML line ends have no square, so both
// squares take the diamond. The bar shares the empty result with none, and line() tells them apart
// to warn.
std::optional<std::string_view> arrow_type(doc::Arrowhead a) {
  using A = doc::Arrowhead;
  switch (a) {
    case A::simple:
    case A::simple_wide: return "arrow";
    case A::triangle:
    case A::triangle_wide:
    case A::curved: return "triangle";
    case A::barbed: return "stealth";
    case A::circle:
    case A::circle_solid: return "oval";
    case A::square:
    case A::square_solid: return "diamond";
    case A::none:
    case A::bar: return std::nullopt;
  }
  // Catches a value that matches none of the cases.
  return std::nullopt;
}

}  // namespace

std::string PptxError::text() const {
  switch (kind) {
    case Kind::no_pages: return "the document has no pages to export";
    case Kind::missing_page: return fmt::format("page {} does not exist", page);
    case Kind::write: return fmt::format("could not write the presentation: {}", detail);
  }
  return {};
}

// Opacity is limited to 0 to 1 before the test. An alpha of 0.9995 gives the bare colour element,
// which means opaque, while 0.5 adds an alpha child.
std::string srgb(const color::Float3& rgb, double alpha) {
  const double a = unit(alpha);
  if (a >= 0.999) return fmt::format("<a:srgbClr val=\"{}\"/>", xml::hex(rgb));
  return fmt::format("<a:srgbClr val=\"{}\"><a:alpha val=\"{}\"/></a:srgbClr>", xml::hex(rgb),
                     xml::clamp(Range::fixed_percentage, pct(a)));
}

// Content is tested before the outline: an unnamed oval with id 7 becomes "Ellipse 7", but the
// same oval holding a graphic becomes "Picture 7".
std::string name_of(const doc::Item& item, std::uint32_t id) {
  if (!item.name->empty()) return *item.name;
  std::string_view kind;
  if (item.is_text_frame()) kind = "Text Frame";
  else if (item.graphic()) kind = "Picture";
  else if (item.is_group()) kind = "Group";
  else
    switch (item.shape) {
      case doc::Shape::oval: kind = "Ellipse"; break;
      case doc::Shape::polygon: kind = "Polygon"; break;
      case doc::Shape::graphic_line: kind = "Line"; break;
      case doc::Shape::path: kind = "Path"; break;
      default: kind = "Rectangle";
    }
  return fmt::format("{} {}", kind, id);
}

Exporter::Exporter(const doc::Document& document, compose::cache::Cache& cache, const PptxOptions& options)
    : doc_(document), cache_(cache), options_(options) {}

// The counter stops at its maximum because wrapping would restart the numbering from 0 among ids
// already given out.
std::uint32_t Exporter::id() {
  const std::uint32_t id = next_id_;
  if (next_id_ != UINT32_MAX) ++next_id_;
  return id;
}

// Numbering starts at rId2 and follows the length of the list: with two relationships recorded,
// the next is rId4. A picture used again on the same slide gets the id it already has.
std::string Exporter::rel(const std::string& target) {
  if (const auto found = rel_of_.find(target); found != rel_of_.end()) return found->second;
  std::string id = fmt::format("rId{}", rels_.size() + 2);
  rels_.push_back({id, RelKind::image, target});
  rel_of_.emplace(target, id);
  return id;
}

// Duplicates are found by exact text, and the order of first appearance is kept. A message raised
// for many objects therefore shows up once.
void Exporter::warn(std::string text) {
  if (std::ranges::find(warnings_, text) == warnings_.end()) warnings_.push_back(std::move(text));
}

// The index is zero-based, but the error carries the one-based page number. Every lookup is
// checked before the per-slide state is touched, so a failed call leaves that state as it was.
std::expected<Slide, PptxError> Exporter::slide(std::size_t page_index) {
  const PptxError missing{PptxError::Kind::missing_page, page_index + 1, {}};
  // 1. and 2.
  const std::optional<doc::PageLoc> loc = doc_.page_loc(page_index);
  if (!loc || loc->spread >= doc_.spreads->size()) return std::unexpected(missing);
  const doc::Spread& spread = *(*doc_.spreads)[loc->spread];
  if (loc->page >= spread.pages.size()) return std::unexpected(missing);
  const doc::Page& page = spread.pages[loc->page];
  const geom::Rect bounds = page.bounds();
  // 3.
  shapes_.clear();
  // The list and its lookup must be emptied together: an entry left in the lookup would return an
  // id that this slide's list does not hold.
  rels_.clear();
  rel_of_.clear();
  next_id_ = 2;
  // Moves the page's top left corner to the origin. On a page that starts at x 612, a point at x
  // 700 lands at 88.
  slide_xf_ = geom::Affine::translate({-bounds.x0, -bounds.y0});
  // 4. The bleed is top, bottom, inside, outside; left and right both take the larger side.
  const auto& bleed = doc_.settings.bleed;
  const double side = std::max(bleed[2], bleed[3]);
  // Stays in spread coordinates, because item() compares its boxes with it before slide_xf_ comes
  // into play.
  visible_ = {bounds.x0 - side, bounds.y0 - bleed[0], bounds.x1 + side, bounds.y1 + bleed[1]};
  // 5. Back to front: the last layer of the list is the lowest.
  for (auto layer = doc_.layers.rbegin(); layer != doc_.layers.rend(); ++layer)
    if (layer->visible && layer->printable) layer_items(spread, page, page_index, layer->id);
  // 6.
  Slide out{std::move(shapes_), std::move(rels_), doc_.page_name(page_index), page.width, page.height};
  // A moved-from string or vector has unspecified contents, so both are cleared to a known empty
  // state.
  shapes_.clear();
  rels_.clear();
  return out;
}

// Parent items come first, so the page's own items on the same layer paint over them. The spread's
// items are offered whole for each page and item() drops those out of view; an object that crosses
// two pages is thus written on both slides.
void Exporter::layer_items(const doc::Spread& spread, const doc::Page& page, std::size_t page_index,
                           doc::LayerId layer) {
  if (page.show_parent_items)
    if (const std::optional<doc::ParentPage> pp = doc::parent_page_for(doc_, page_index);
        pp && pp->parent < doc_.parents->size()) {
      const doc::Spread& parent = *(*doc_.parents)[pp->parent];
      if (pp->page < parent.pages.size()) {
        // Parent items are placed relative to the parent spread. For a parent page at x 612 and a
        // document page at x 0 the shift is -612; the vertical position is not changed.
        const geom::Affine shift = geom::Affine::translate({page.x - parent.pages[pp->page].x, 0});
        for (const base::Shared<doc::Item>& shared : parent.items) {
          const doc::Item& it = *shared;
          // A parent item that the page lists as overridden is skipped here.
          if (it.layer != layer || std::ranges::find(page.overridden, it.id) != page.overridden.end()) continue;
          if (parent.pages.size() >= 2) {
            // On a parent spread of several pages an item belongs to the page under its horizontal
            // centre. With pages at 0 to 600 and 600 to 1200, a box from 500 to 900 has its centre
            // at 700 and is written for the second page alone.
            const geom::Rect b = it.bounds();
            if (parent.page_at_x((b.x0 + b.x1) / 2) != pp->page) continue;
          }
          // The mark covers this item and whatever it recurses into. It is reset at once so that
          // the spread's own items are not taken for parent items.
          parent_mark_ = page_index;
          item(it, shift, 1.0);
          parent_mark_.reset();
        }
      }
    }
  for (const base::Shared<doc::Item>& shared : spread.items)
    if (shared->layer == layer) item(*shared, geom::Affine::identity(), 1.0);
}

// Opacity multiplies down the tree: a child at 0.5 in a group at 0.5 is written with 0.25. An item
// skipped here takes its children with it, since they are reached only through it.
void Exporter::item(const doc::Item& it, const geom::Affine& parent, double parent_opacity) {
  // 1.
  if (it.hidden || it.nonprinting) return;
  // 2. and 3.
  // A stroke that paints nothing reaches nowhere, whatever weight it keeps.
  double margin = (it.stroke->is_none() ? 0.0 : it.stroke->extent()) + 2.0;
  // A NaN or infinite margin would make the comparisons below false, and nothing would ever be
  // dropped.
  if (!std::isfinite(margin)) margin = 2.0;
  // The shadow may fall on any side, so its reach is added all round: a stroke extent of 1, a
  // distance of 7 and a size of 5 give a margin of 15.
  if (it.effects->drop_shadow.on) margin += std::abs(it.effects->drop_shadow.distance) + std::abs(it.effects->drop_shadow.size);
  const geom::Rect box = parent.transform_rect_bbox(it.bounds());
  // The comparisons are strict, so an object whose widened box just touches the visible area is
  // kept.
  if (box.x1 + margin < visible_.x0 || box.x0 - margin > visible_.x1 || box.y1 + margin < visible_.y0 ||
      box.y0 - margin > visible_.y1)
    return;
  // 4.
  if (it.blend != color::BlendMode::normal)
    warn("blend modes have no PowerPoint equivalent; those objects are drawn normally");
  // 5.
  if (!it.is_group() && needs_raster(doc_, it))
    warn("some effects (inner glow, bevel and emboss, satin, gradient and directional feather), type on a path and "
         "placed PDF/EPS graphics can't be exported as PowerPoint objects; rasterise them (Object Export Options) or "
         "they are approximated");
  // 6.
  const geom::Affine t = parent * it.xf;
  const double opacity = parent_opacity * unit(it.opacity);
  // 7.
  if (it.has_nested_items()) {
    // The frame is written before its contents, which puts it beneath them.
    shape(it, t, opacity);
    const geom::Rect inner = t.transform_rect_bbox(it.inner_bounds());
    for (const base::Shared<doc::Item>& child : it.children()) {
      const geom::Rect cb = t.transform_rect_bbox(child->bounds());
      // The half-unit tolerance keeps rounding from raising the warning. The test decides nothing
      // else: the child is written whole either way.
      if (cb.x0 < inner.x0 - 0.5 || cb.y0 < inner.y0 - 0.5 || cb.x1 > inner.x1 + 0.5 || cb.y1 > inner.y1 + 0.5)
        warn("contents pasted into a frame are not clipped to it");
      item(*child, t, opacity);
    }
  } else if (it.is_group()) {
    group(it, t, opacity);
  } else if (const doc::TextFrame* tf = it.text_frame()) {
    text::frame(*this, it, *tf, t, opacity);
  } else if (const std::optional<doc::Graphic> drawn = it.extras->media ? it.drawn_graphic(*doc_.assets) : std::nullopt;
             drawn || it.graphic()) {
    // A graphic drawn from the item's media data takes precedence over the placed one.
    picture(it, drawn ? *drawn : *it.graphic(), t, opacity);
  } else {
    shape(it, t, opacity);
  }
}

void Exporter::group(const doc::Item& it, const geom::Affine& t, double opacity) {
  // Taken before the members are written, so the group's id precedes theirs.
  const std::uint32_t gid = id();
  // The members are collected in an emptied shapes_, and the earlier content is put back
  // afterwards. Each level keeps its outer text in a local variable, which lets groups nest.
  std::string outer = std::exchange(shapes_, std::string());
  std::optional<geom::Rect> members;
  for (const auto& [index, child] : it.shown_children()) {
    item(*child, t, opacity);
    // Bounds are gathered in the group's own coordinates and transformed once, after the loop.
    const geom::Rect b = child->bounds();
    members = members ? geom::Rect{std::min(members->x0, b.x0), std::min(members->y0, b.y0),
                                   std::max(members->x1, b.x1), std::max(members->y1, b.y1)}
                      : b;
  }
  std::string inner = std::exchange(shapes_, std::move(outer));
  // Nothing is written for a group whose members all vanished; the id taken above then stays
  // unused and leaves a gap.
  if (inner.empty() || !members) return;
  const geom::Rect b = (slide_xf_ * t).transform_rect_bbox(*members);
  // The same numbers serve as the group's box and as its child box, so the group scales and shifts
  // nothing and its members keep their slide coordinates.
  const std::int64_t x = emu(b.x0), y = emu(b.y0), cx = emu_len(b.width()), cy = emu_len(b.height());
  shapes_ += fmt::format(
      "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"{}\" name=\"{}\"{}/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
      "<a:xfrm><a:off x=\"{}\" y=\"{}\"/><a:ext cx=\"{}\" cy=\"{}\"/><a:chOff x=\"{}\" y=\"{}\"/><a:chExt cx=\"{}\" "
      "cy=\"{}\"/></a:xfrm></p:grpSpPr>{}</p:grpSp>",
      gid, xml::esc(name_of(it, gid)), descr(it), x, y, cx, cy, x, y, cx, cy, inner);
}

void Exporter::shape(const doc::Item& it, const geom::Affine& t, double opacity) { shape(it, t, opacity, {}); }

void Exporter::shape(const doc::Item& it, const geom::Affine& t, double opacity, std::string_view text_body) {
  const Geometry g = geometry(it, slide_xf_ * t);
  // Only a closed path gets a fill; an open one is written with noFill.
  const std::string f = fill(*it.fill, it.path.is_closed(), opacity);
  const std::string l = line(*it.stroke, opacity);
  const std::string e = effects(it, opacity);
  // This test depends on the exact strings that fill() and line() return for "nothing" and on
  // effects() returning an empty one. A change to those literals has to be made here as well.
  const bool paints = f != "<a:noFill/>" || l.find("<a:noFill/>") == std::string::npos || !e.empty();
  // Leaving before id() is called means that an invisible shape uses up no number.
  if (!paints && text_body.empty()) return;
  const std::uint32_t sid = id();
  shapes_ += fmt::format(
      "<p:sp><p:nvSpPr><p:cNvPr id=\"{}\" name=\"{}\"{}/><p:cNvSpPr{}/><p:nvPr/></p:nvSpPr><p:spPr>{}{}{}{}{}</p:spPr>"
      "{}</p:sp>",
      sid, xml::esc(name_of(it, sid)), descr(it), paints ? "" : " txBox=\"1\"", g.box.xml(), g.xml, f, l, e, text_body);
}

// The fill is inserted as finished XML, whereas the name is plain text and is escaped here.
void Exporter::rect_shape(const XfrmBox& box, std::string_view f, std::string_view name) {
  const std::uint32_t sid = id();
  shapes_ += fmt::format(
      "<p:sp><p:nvSpPr><p:cNvPr id=\"{}\" name=\"{}\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>{}"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>{}<a:ln><a:noFill/></a:ln></p:spPr></p:sp>",
      sid, xml::esc(name), box.xml(), f);
}

// Strokes and effects take a single colour, so a gradient swatch is reduced to its first stop,
// with that stop's opacity multiplied in and the tint unused. No value means that the swatch gives
// no colour, and callers then leave out the paint or effect.
std::optional<std::string> Exporter::color(std::string_view swatch, double tint, double opacity) const {
  if (const color::Gradient* g = color::resolve_gradient(*doc_.swatches, swatch)) {
    const std::vector<color::RampEntry> stops = g->expanded_stops();
    if (stops.empty()) return std::nullopt;
    return srgb(stops.front().color.to_rgb(), opacity * stops.front().opacity);
  }
  const std::optional<color::Color> c = doc_.resolve_color(swatch, static_cast<float>(tint));
  if (!c) return std::nullopt;
  return srgb(c->to_rgb(), opacity);
}

// Gradients are handled before color() is called, as that would flatten them to one colour. Stop
// opacity multiplies with the object's: 0.5 and 0.8 give 0.4.
std::string Exporter::fill(const doc::Fill& f, bool enabled, double opacity) {
  constexpr std::string_view k_none = "<a:noFill/>";
  if (!enabled || f.is_none()) return std::string(k_none);
  if (const color::Gradient* g = color::resolve_gradient(*doc_.swatches, f.swatch)) {
    std::string stops;
    for (const color::RampEntry& s : g->expanded_stops())
      stops += fmt::format("<a:gs pos=\"{}\">{}</a:gs>", pct(unit(s.offset)), srgb(s.color.to_rgb(), opacity * s.opacity));
    if (stops.empty()) return std::string(k_none);
    if (f.gradient_vector) warn("gradients set with the Gradient tool use their angle only; PowerPoint stretches them over the whole shape");
    std::string shade;
    if (g->kind == color::GradientKind::radial) {
      // Insets of 50 percent from each side shrink the inner rectangle to the centre point, from
      // which the circle spreads.
      shade = "<a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" b=\"50000\"/></a:path>";
    } else {
      // DrawingML angles grow clockwise, hence the sign: a stored 30 is passed on as -30.
      double degrees = -f.gradient_angle.value_or(0.0);
      if (f.gradient_vector) {
        const auto& v = *f.gradient_vector;
        // With y growing downwards, atan2 is already clockwise and needs no sign change: a vector
        // from (0, 0) to (0, 10) gives 90, straight down.
        degrees = std::atan2(v[3] - v[1], v[2] - v[0]) * k_deg;
      }
      shade = fmt::format("<a:lin ang=\"{}\" scaled=\"0\"/>", xml::angle(degrees));
    }
    return fmt::format("<a:gradFill rotWithShape=\"1\"><a:gsLst>{}</a:gsLst>{}</a:gradFill>", stops, shade);
  }
  const std::optional<std::string> c = color(f.swatch, f.tint, opacity);
  return c ? fmt::format("<a:solidFill>{}</a:solidFill>", *c) : std::string(k_none);
}

// The parts are built separately and joined last in the sequence that the DrawingML schema
// demands: fill, dash, join, head end, tail end. A stroke without a resolvable colour becomes an
// explicit empty outline.
std::string Exporter::line(const doc::Stroke& s, double opacity) {
  constexpr std::string_view k_none = "<a:ln><a:noFill/></a:ln>";
  if (s.is_none()) return std::string(k_none);
  const std::optional<std::string> c = color(s.swatch, s.tint, opacity);
  if (!c) return std::string(k_none);
  // 2.
  const std::int64_t width = xml::clamp(Range::line_width, emu_len(s.weight));
  const std::string_view cap = s.cap == doc::Cap::round ? "rnd" : s.cap == doc::Cap::projecting ? "sq" : "flat";
  // 3.
  using T = doc::StrokeType;
  const bool plain_only = std::holds_alternative<T::Wavy>(s.kind.kind) || std::holds_alternative<T::Hashed>(s.kind.kind) ||
                          std::holds_alternative<T::Stripes>(s.kind.kind) || std::holds_alternative<T::Style>(s.kind.kind);
  // compound() gives these types a single line and the dash below stays solid, which is what the
  // warning announces.
  if (plain_only) warn("wavy, hashed, striped and custom stroke styles are exported as solid lines");
  const std::string_view cmpd = compound(s.kind);
  // 4.
  std::string_view align;
  if (s.align == doc::StrokeAlign::inside) align = " algn=\"in\"";
  else if (s.align == doc::StrokeAlign::outside)
    warn("strokes aligned outside are centred on the path (PowerPoint has centre and inside only)");
  // 5.
  std::string dash = "<a:prstDash val=\"solid\"/>";
  if (std::holds_alternative<T::Dotted>(s.kind.kind)) {
    dash = "<a:prstDash val=\"sysDot\"/>";
  } else if (const auto* dashed = std::get_if<T::Dashed>(&s.kind.kind);
             dashed && std::ranges::any_of(dashed->pattern, [](double v) { return v > 0; })) {
    std::vector<double> list;
    for (const double v : dashed->pattern) list.push_back(std::isnan(v) ? 0.0 : std::max(v, 0.0));
    if (list.size() % 2 == 1) list.insert(list.end(), list.begin(), list.end());
    dash = "<a:custDash>";
    // Custom dashes are measured in percent of the line width, not in absolute lengths: at a
    // weight of 2, a dash of 6 and a gap of 3 become 300 and 150 percent.
    const auto part = [&](double v) { return xml::clamp(Range::positive_percentage, pct(v / s.weight)); };
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
      dash += fmt::format("<a:ds d=\"{}\" sp=\"{}\"/>", part(list[i]), part(list[i + 1]));
    dash += "</a:custDash>";
  }
  // 6.
  std::string join;
  switch (s.join) {
    case doc::Join::miter:
      // A limit below 1 is raised to 1, since a mitre is never shorter than the line is wide.
      join = fmt::format("<a:miter lim=\"{}\"/>", xml::clamp(Range::positive_percentage, pct(std::max(s.miter_limit, 1.0))));
      break;
    case doc::Join::round: join = "<a:round/>"; break;
    case doc::Join::bevel: join = "<a:bevel/>"; break;
  }
  // 7.
  const auto end = [&](doc::Arrowhead a, std::string_view element) {
    // Only the bar warns, because with Arrowhead::none there is nothing to lose.
    if (a == doc::Arrowhead::bar) warn("bar arrowheads have no PowerPoint equivalent and are left out");
    const std::optional<std::string_view> type = arrow_type(a);
    return type ? fmt::format("<a:{} type=\"{}\" w=\"lg\" len=\"lg\"/>", element, *type) : std::string();
  };
  const std::string head = end(s.start, "headEnd"), tail = end(s.end, "tailEnd");
  // 8.
  return fmt::format("<a:ln w=\"{}\" cap=\"{}\" cmpd=\"{}\"{}><a:solidFill>{}</a:solidFill>{}{}{}{}</a:ln>", width, cap,
                     cmpd, align, *c, dash, join, head, tail);
}

// Effects are appended in schema order: glow, inner shadow, outer shadow, soft edge. An effect
// whose colour does not resolve is skipped, and the others still appear.
std::string Exporter::effects(const doc::Item& it, double opacity) {
  const doc::Effects& fx = *it.effects;
  // Turns the direction of the light into the direction in which the shadow falls, clockwise with
  // y down. Light from 120 degrees, the upper left, gives atan2(0.866, 0.5), or 60 degrees,
  // towards the lower right.
  const auto direction = [&](bool global, double own) {
    const double a = doc_.light_angle(global, own) / k_deg;
    return xml::angle(std::atan2(std::sin(a), -std::cos(a)) * k_deg);
  };
  const auto len = [](double v) { return emu_len(v); };
  std::string out;
  if (fx.outer_glow.on)
    if (const auto c = color(fx.outer_glow.color, 1.0, opacity * unit(fx.outer_glow.opacity)))
      out += fmt::format("<a:glow rad=\"{}\">{}</a:glow>", len(fx.outer_glow.size), *c);
  if (fx.inner_shadow.on)
    if (const auto c = color(fx.inner_shadow.color, 1.0, opacity * unit(fx.inner_shadow.opacity)))
      out += fmt::format("<a:innerShdw blurRad=\"{}\" dist=\"{}\" dir=\"{}\">{}</a:innerShdw>", len(fx.inner_shadow.size),
                         len(std::abs(fx.inner_shadow.distance)),
                         direction(fx.inner_shadow.global_light, fx.inner_shadow.angle), *c);
  if (fx.drop_shadow.on)
    if (const auto c = color(fx.drop_shadow.color, 1.0, opacity * unit(fx.drop_shadow.opacity)))
      out += fmt::format("<a:outerShdw blurRad=\"{}\" dist=\"{}\" dir=\"{}\" algn=\"ctr\" rotWithShape=\"0\">{}"
                         "</a:outerShdw>",
                         len(fx.drop_shadow.size), len(std::abs(fx.drop_shadow.distance)),
                         direction(fx.drop_shadow.global_light, fx.drop_shadow.angle), *c);
  if (fx.feather > 0) out += fmt::format("<a:softEdge rad=\"{}\"/>", len(fx.feather));
  // With no effect the result is empty rather than an empty list element, and shape() reads that
  // as nothing to paint.
  return out.empty() ? out : fmt::format("<a:effectLst>{}</a:effectLst>", out);
}

}  // namespace vt::pptx
