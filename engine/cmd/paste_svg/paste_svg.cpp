/*
 * Turns SVG markup into document items and places them on a spread. paste_svg has the markup
 * parsed into a tree, convert turns that into a tree of Art in points while Stats counts what was
 * lost, and bounds and is_finite decide whether the result can be placed. Those checks run before
 * session.edit, inside which build makes the items and paste_svg inserts and selects them. One
 * Builder serves the whole paste, so its swatch index carries over from path to path.
 */
#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "color/swatch.h"
#include "doc/item.h"
#include "doc/page.h"
#include "doc/styles.h"
#include "engine/cmd/paste_svg/paste_svg.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"
#include "images/images.h"

namespace vt::engine::cmd::paste_svg {
namespace json = base::json;
namespace svg = images::svg;
namespace {

constexpr std::string_view k_id = "edit.pasteSvg";
constexpr std::string_view k_out_of_range = "the SVG on the clipboard is outside the supported range";
/// SVG user units are CSS pixels, 96 to the inch.
constexpr double k_pt_per_px = 0.75;
/// Fill and stroke opacities closer than this count as equal (single precision's step at 1).
const double k_opacity_epsilon = std::ldexp(1.0, -23);

/// The swatches by value and by name, built once per paste, so that each colour costs a lookup
/// rather than a walk over the list.
class SwatchIndex {
 public:
  // Takes in the names of all swatches but the values of plain RGB ones alone. When several share
  // a value, try_emplace keeps the first in the list. The index sees no later change to the list
  // except its own additions, so nothing else may edit the swatches while it is in use.
  explicit SwatchIndex(doc::Document& d) : d_(d) {
    for (const color::Swatch& s : *d.swatches) {
      names_.insert(s.name);
      if (const auto* plain = std::get_if<color::SwatchColor>(&s.value))
        if (const auto* rgb = std::get_if<color::Color::Rgb>(&plain->color.value))
          by_value_.try_emplace(std::array{rgb->r, rgb->g, rgb->b}, s.name);
    }
  }

  // The key goes through rgb8 as the new swatch does, so the floats can be compared exactly. A
  // colour that misses gets a swatch and is entered in both maps, so its next use finds that
  // swatch.
  std::string name_for(Rgb c) {
    const color::Color made = color::Color::rgb8(c[0], c[1], c[2]);
    const auto& rgb = std::get<color::Color::Rgb>(made.value);
    const std::array key{rgb.r, rgb.g, rgb.b};
    if (const auto at = by_value_.find(key); at != by_value_.end()) return at->second;
    // The name may already belong to a swatch of another value or kind, so a free one is asked
    // for.
    std::string name = doc::Styles::unique_name(fmt::format("R={} G={} B={}", c[0], c[1], c[2]),
                                                [&](std::string_view n) { return names_.contains(n); });
    color::Swatch swatch{.name = name, .value = color::SwatchColor{made}, .locked = false, .named = false, .hidden = true};
    d_.swatches_mut().push_back(std::move(swatch));
    names_.insert(name);
    by_value_.emplace(key, name);
    return name;
  }

 private:
  doc::Document& d_;
  std::set<std::string, std::less<>> names_;
  std::map<std::array<float, 3>, std::string> by_value_;
};

/// A paint's colour, counting gradients and patterns; none for a pattern or a gradient without stops.
std::optional<Rgb> paint_color(const svg::Paint& paint, Stats& stats) {
  // Counts paints, not objects: a path with a gradient fill and a gradient stroke adds 2. A path
  // is counted even if it is then dropped for having no usable paint.
  switch (paint.kind) {
    case svg::Paint::Kind::color: return paint.color;
    case svg::Paint::Kind::linear_gradient:
    case svg::Paint::Kind::radial_gradient:
      ++stats.gradients;
      if (paint.stops == 0) return std::nullopt;
      return paint.color;
    case svg::Paint::Kind::pattern: ++stats.gradients; return std::nullopt;
  }
  return std::nullopt;
}

bool has_segment(const geom::BezPath& path) {
  return std::ranges::any_of(path.elements(), [](const geom::PathEl& el) { return el.kind != geom::PathElKind::move_to; });
}

/// Folds a group's opacity into its one entry.
void fold_opacity(Art& art, double opacity) {
  // For a group with one child, which needs no group item: a group at 0.5 around a path at 0.8
  // leaves the path at 0.4.
  if (auto* path = std::get_if<ArtPath>(&art.kind))
    path->opacity *= opacity;
  else
    std::get<ArtGroup>(art.kind).opacity *= opacity;
}

std::optional<ArtPath> convert_path(const svg::Path& in, Stats& stats) {
  if (!in.visible || !has_segment(in.segments)) return std::nullopt;
  ArtPath out;
  // 1., 2.
  if (in.fill)
    if (const auto c = paint_color(in.fill->paint, stats)) out.fill = ArtFill{*c, in.fill->opacity};
  std::optional<Rgb> stroke_color;
  if (in.stroke) stroke_color = paint_color(in.stroke->paint, stats);
  // 3.
  if (!out.fill && !stroke_color) return std::nullopt;
  // Compared only when both paints survived, since a dropped one can't disagree. The count just
  // feeds a warning; path_item settles which opacity is used.
  if (out.fill && stroke_color && std::fabs(out.fill->opacity - in.stroke->opacity) > k_opacity_epsilon)
    ++stats.mixed_opacity;
  // 4.
  const geom::Affine m = geom::Affine::scale(k_pt_per_px) * in.transform;
  // The walk in convert never multiplies in a group's transform, so `in.transform` has to be the
  // path's complete one. With an identity transform 96 px become 72 pt.
  out.path = in.segments.transformed(m);
  // 5.
  if (stroke_color) {
    const svg::Stroke& s = *in.stroke;
    // The square root of the area scale gives one factor for the stroke, even under uneven
    // scaling. With an identity transform k is 0.75, so a 2 px stroke weighs 1.5 pt; scaling one
    // axis by 4 makes k 1.5. A mirrored path has a negative determinant, hence fabs.
    const double k = std::sqrt(std::fabs(m.determinant()));
    ArtStroke stroke;
    stroke.color = *stroke_color;
    stroke.opacity = s.opacity;
    stroke.weight = round(s.width * k);
    if (s.dasharray)
      for (double d : *s.dasharray) stroke.dashes.push_back(d * k);
    // The miter limit is a ratio to the stroke's width, so unlike the weight and dashes it isn't
    // scaled.
    stroke.miter_limit = s.miterlimit;
    stroke.cap = s.cap == svg::LineCap::round ? doc::Cap::round
                 : s.cap == svg::LineCap::square ? doc::Cap::projecting
                                                 : doc::Cap::butt;
    stroke.join = s.join == svg::LineJoin::round ? doc::Join::round
                  : s.join == svg::LineJoin::bevel ? doc::Join::bevel
                                                   : doc::Join::miter;
    out.stroke = std::move(stroke);
  }
  return out;
}

void rect_union(std::optional<geom::Rect>& acc, const geom::Rect& r) { acc = acc ? acc->union_with(r) : r; }

// Measures the path geometry without stroke widths, so the centre used for placing ignores them.
// The empty start value matters: a zero rectangle would pull the origin into the box.
void bounds_into(std::span<const Art> art, std::optional<geom::Rect>& acc) {
  for (const Art& a : art) {
    if (const auto* path = std::get_if<ArtPath>(&a.kind)) {
      if (const auto box = path->path.bounding_box()) rect_union(acc, *box);
    } else {
      bounds_into(std::get<ArtGroup>(a.kind).children, acc);
    }
  }
}

bool finite_point(geom::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

class Builder {
 public:
  Builder(doc::Document& d, doc::LayerId layer, geom::Vec2 move) : d_(d), swatches_(d), layer_(layer), move_(move) {}

  void add(std::span<const Art> art, std::vector<doc::Item>& out) {
    for (const Art& a : art) {
      if (const auto* path = std::get_if<ArtPath>(&a.kind)) {
        if (auto item = path_item(*path)) out.push_back(std::move(*item));
        continue;
      }
      const ArtGroup& group = std::get<ArtGroup>(a.kind);
      std::vector<doc::Item> members;
      add(group.children, members);
      // A group whose paths all came to nothing leaves no empty group item behind and takes no id.
      if (members.empty()) continue;
      doc::Item g = doc::Item::make(doc::ItemId{d_.alloc()}, layer_, doc::Shape::group, {});
      g.opacity = static_cast<float>(std::clamp(group.opacity, 0.0, 1.0));
      doc::ItemList list;
      for (doc::Item& m : members) list.emplace_back(std::move(m));
      g.content.kind = doc::Content::Group{std::move(list)};
      out.push_back(std::move(g));
    }
  }

 private:
  std::optional<doc::Item> path_item(const ArtPath& art) {
    geom::PathData path = geom::PathData::from_bezpath(art.path.transformed(geom::Affine::translate(move_)));
    if (path.subpaths.empty()) return std::nullopt;
    const auto& first = path.subpaths.front();
    // Two anchors without extended handles in a single open subpath make a straight line, which
    // gets its own shape. One pulled handle, a third anchor or a closed subpath makes it a path.
    const bool line = path.subpaths.size() == 1 && !first.closed && first.anchors.size() == 2 &&
                      std::ranges::all_of(first.anchors, [](const geom::Anchor& a) {
                        return a.in_handle == a.point && a.out_handle == a.point;
                      });
    doc::Item item = doc::Item::make(doc::ItemId{d_.alloc()}, layer_, line ? doc::Shape::graphic_line : doc::Shape::path,
                                     std::move(path));
    // Looking up a swatch name can add a swatch to the document, so this belongs inside an edit.
    item.fill = art.fill ? doc::Fill::of_swatch(swatches_.name_for(art.fill->color)) : doc::Fill::none();
    if (art.stroke) {
      doc::Stroke s;
      s.swatch = swatches_.name_for(art.stroke->color);
      s.weight = art.stroke->weight;
      s.cap = art.stroke->cap;
      s.join = art.stroke->join;
      s.miter_limit = art.stroke->miter_limit;
      if (!art.stroke->dashes.empty()) s.kind.kind = doc::StrokeType::Dashed{art.stroke->dashes};
      item.stroke = std::move(s);
    } else {
      item.stroke = doc::Stroke::none();
    }
    // An object with a fill and a stroke takes the fill's opacity for both.
    const double own = art.fill ? art.fill->opacity : art.stroke->opacity;
    // Reading the stroke when there is no fill relies on convert_path, which drops a path that has
    // neither.
    item.opacity = static_cast<float>(std::clamp(art.opacity * own, 0.0, 1.0));
    return item;
  }

  doc::Document& d_;
  SwatchIndex swatches_;
  doc::LayerId layer_;
  geom::Vec2 move_;
};

}  // namespace

bool is_svg_markup(std::string_view text) {
  return images::is_svg(images::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Keeps four decimals, so 0.123456 gives 0.1235. NaN and infinity pass through, and is_finite
// catches them in the stroke weight.
double round(double x) { return std::round(x * 10000.0) / 10000.0; }

// Keeps the order of the nodes. Text outlines of two or more entries become a group with opacity
// 1, while a single outline goes straight into the parent list.
std::vector<Art> convert(const svg::Group& group, int depth, Stats& stats) {
  std::vector<Art> out;
  for (const svg::Node& node : group.children) {
    if (std::holds_alternative<svg::Image>(node.kind)) {
      ++stats.images;
    } else if (const auto* text = std::get_if<svg::Text>(&node.kind)) {
      std::vector<Art> outlines = convert(text->outlines, depth + 1, stats);
      if (outlines.size() <= 1)
        std::move(outlines.begin(), outlines.end(), std::back_inserter(out));
      else
        out.push_back(Art{ArtGroup{std::move(outlines), 1.0}});
    } else if (const auto* g = std::get_if<svg::Group>(&node.kind)) {
      // The root is converted at depth 0, so groups met at k_max_group_depth or deeper are left
      // out with all they hold. This bounds the recursion here and in the functions that later
      // walk the Art tree.
      if (depth > k_max_group_depth - 1) {
        stats.too_deep = true;
        continue;
      }
      std::vector<Art> children = convert(*g, depth + 1, stats);
      if (children.empty()) continue;
      if (children.size() == 1) {
        fold_opacity(children.front(), g->opacity);
        out.push_back(std::move(children.front()));
      } else {
        out.push_back(Art{ArtGroup{std::move(children), g->opacity}});
      }
    } else if (auto path = convert_path(std::get<svg::Path>(node.kind), stats)) {
      out.push_back(Art{std::move(*path)});
    }
  }
  return out;
}

std::optional<geom::Rect> bounds(std::span<const Art> art) {
  std::optional<geom::Rect> acc;
  bounds_into(art, acc);
  return acc;
}

// Points are checked one by one, as a NaN can vanish from a box built by comparisons and leave it
// looking finite.
bool is_finite(std::span<const Art> art) {
  for (const Art& a : art) {
    if (const auto* g = std::get_if<ArtGroup>(&a.kind)) {
      if (!is_finite(g->children)) return false;
      continue;
    }
    const ArtPath& p = std::get<ArtPath>(a.kind);
    for (const geom::PathEl& el : p.path.elements())
      for (const geom::Point& pt : el.p)
        if (!finite_point(pt)) return false;
    if (p.stroke && (!std::isfinite(p.stroke->weight) || !std::ranges::all_of(p.stroke->dashes, [](double d) { return std::isfinite(d); })))
      return false;
  }
  return true;
}

// Indexes the whole swatch list on each call, which suits a single colour; for many, a kept
// SwatchIndex as in Builder avoids the repeated walk.
std::string swatch_for(doc::Document& d, Rgb color) { return SwatchIndex(d).name_for(color); }

// Allocates ids and may add swatches in `d`, but leaves inserting the returned items to the
// caller.
std::vector<doc::Item> build(doc::Document& d, std::span<const Art> art, doc::LayerId layer, geom::Vec2 move) {
  std::vector<doc::Item> out;
  Builder(d, layer, move).add(art, out);
  return out;
}

CmdResult paste_svg(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> markup = str_param(params, "svg");
  if (!markup) return std::unexpected(bad(k_id, "missing svg"));
  // 2.
  if (!is_svg_markup(*markup)) return std::unexpected(bad(k_id, "the clipboard doesn't hold SVG markup"));
  // 3. Through the preflight; nothing it refuses is parsed.
  const auto tree =
      svg::shape_tree(std::span(reinterpret_cast<const std::uint8_t*>(markup->data()), markup->size()));
  if (!tree) return std::unexpected(bad(k_id, "the SVG on the clipboard can't be read"));
  // 4.
  Stats stats;
  const std::vector<Art> art = convert(tree->root, 0, stats);
  // 5. Points, weights and bounds must be numbers the document can hold.
  const std::optional<geom::Rect> box = bounds(art);
  // Must come before the next check, which dereferences the box. Markup of nothing but images, or
  // of paths without usable paint, ends here.
  if (!box) return std::unexpected(bad(k_id, "the SVG on the clipboard has no paths to paste"));
  if (!is_finite(art) || !box->is_finite()) return std::unexpected(bad(k_id, k_out_of_range));
  // 6.
  auto spread = spread_param(params, k_id);
  if (!spread) return std::unexpected(std::move(spread.error()));
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  const DocState& state = **found;
  const doc::LayerId layer = state.active_layer;
  // 7. "at" is held to the range placed art may reach, as a paste holds its point.
  geom::Point at;
  if (const auto given = point_param(params, "at")) {
    // Tested before the clamp, which would turn an infinity into a valid-looking edge position.
    if (!std::isfinite(given->x) || !std::isfinite(given->y)) return std::unexpected(bad(k_id, "at must be finite"));
    at = {std::clamp(given->x, -k_max_extent, k_max_extent), std::clamp(given->y, -k_max_extent, k_max_extent)};
  } else {
    const doc::Spread* target = state.doc->spread(*spread);
    if (!target) return std::unexpected(bad(k_id, "no such spread"));
    // A spread without pages leaves `at` at its default value.
    if (!target->pages.empty()) at = target->pages.front().bounds().center();
  }
  // 8.
  const geom::Vec2 move = at - box->center();
  const geom::Rect placed{box->x0 + move.x, box->y0 + move.y, box->x1 + move.x, box->y1 + move.y};
  const auto inside = [](double v) { return std::fabs(v) <= k_max_extent; };
  if (!inside(placed.x0) || !inside(placed.y0) || !inside(placed.x1) || !inside(placed.y1))
    return std::unexpected(bad(k_id, k_out_of_range));
  // 9.
  json::Value warnings = json::Value::array();
  if (stats.gradients) warnings.push_back(fmt::format("{} gradient or pattern paint(s) pasted as their first colour", stats.gradients));
  if (stats.too_deep) warnings.push_back(fmt::format("objects nested more than {} groups deep left out", k_max_group_depth));
  if (stats.mixed_opacity)
    warnings.push_back(fmt::format("{} object(s) with different fill and stroke opacity pasted with the fill's opacity for both", stats.mixed_opacity));
  if (stats.images) warnings.push_back(fmt::format("{} embedded image(s) left out (place images with File › Place)", stats.images));
  // 10.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    std::vector<doc::Item> items = build(d, art, layer, move);
    json::Value ids = json::Value::array();
    std::vector<doc::ItemId> made;
    for (doc::Item& item : items) {
      auto inserted = d.insert_item(*spread, std::move(item));
      if (!inserted) return std::unexpected(EngineError::from(inserted.error()));
      // Only top-level items are reported and selected; the members of a group are not listed.
      ids.push_back(inserted->value);
      made.push_back(*inserted);
    }
    selection = doc::Selection::of_items(std::move(made));
    return json::Value{{"ids", std::move(ids)}, {"warnings", std::move(warnings)}};
  });
}

// The parameter text is also read by doc_keys, which takes svg, spread and at from it. Reading
// stops at the arrow, so ids and warnings are not accepted as parameters.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, "edit.pasteSvg", "Paste Vector Art", {}, "{svg: markup (what Illustrator, Splinewort or Figma put on the clipboard), spread?, at?: [x, y] (spread coords of the art's centre; default the first page's centre)} → {ids, warnings} — paths with their fills and strokes, groups as groups, text as outlines", has_doc, paste_svg, true, true),  // 0
  };
}

}  // namespace vt::engine::cmd::paste_svg
