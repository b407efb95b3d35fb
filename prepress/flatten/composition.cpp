/*
 * Replaces the transparent parts of a display list with opaque pieces and keeps the rest as items.
 * planned sorts the items into kept ones and flattening groups; flatten walks the list and runs
 * flatten_group at the place of each group's topmost transparent item. There Builder turns the
 * members into composition nodes and clipped shapes, geom::regions_with cuts the shapes into
 * regions, and Composer gives a region's stack one flat colour; where a shape has none, a complex
 * region is recorded instead. check_depth must run before the recursive walks. Results gather in
 * one Flattened, appended in list order.
 */
#include "prepress/flatten/composition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/fault.h"

namespace vt::prepress::flatten::compose {

namespace {

using ::vt::geom::BezPath;
using ::vt::geom::Point;

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
// Marks an item without bounds; planned and box_path recognise it by testing for NaN.
constexpr geom::Rect4 k_no_bounds{k_nan, k_nan, k_nan, k_nan};

// NaN counts as below.
bool at_least_one(float v) { return v >= 1.0f; }

std::optional<geom::Rect4> path_bounds(const BezPath& path) {
  auto box = path.bounding_box();
  if (!box) return std::nullopt;
  return geom::Rect4{box->x0, box->y0, box->x1, box->y1};
}

/// The state while one flattening group becomes nodes and shapes.
struct Builder {
  const DisplayList& list;
  std::size_t ink_count = 0;
  std::optional<std::size_t> tag{};
  // shapes, sources, shape_items, shape_tags and opaque run in parallel: leaf appends to all of
  // them together, and a Leaf's shape number indexes each.
  std::vector<geom::Shape> shapes{};
  std::vector<geom::ClipPath> clips{};
  std::vector<std::size_t> clip_stack{};
  std::vector<std::optional<Source>> sources{};
  std::vector<std::size_t> shape_items{};
  std::vector<std::optional<std::size_t>> shape_tags{};
  std::vector<std::string> tags{};
  std::vector<bool> opaque{};
  std::size_t item = 0;
  // True while every enclosing group has normal blend and full opacity; together with in_knockout
  // it decides whether a shape may hide what lies below.
  bool plain = true;
  bool in_knockout = false;

  using Result = std::expected<std::optional<Node>, FlattenError>;

  // Returns the tag in force before, which the caller puts back after the item. Only the outermost
  // text opens a tag; text nested inside it keeps that one.
  std::optional<std::size_t> push_tag(const std::optional<std::string>& text) {
    auto before = tag;
    // Each use is a tag of its own: two runs of the same text stay two spans of it.
    if (text && !tag) {
      tag = tags.size();
      tags.push_back(*text);
    }
    return before;
  }

  std::optional<Node> leaf(BezPath path, FillRule rule, std::optional<Source> source) {
    if (path.is_empty()) return std::nullopt;
    shapes.push_back(geom::Shape{std::move(path), {}, rule}.clipped(clip_stack));
    // Such a shape hides everything under it: it has a flat colour, does not overprint, and no
    // group around it is see-through, blends or knocks out.
    opaque.push_back(plain && !in_knockout && source && !source->painted);
    sources.push_back(std::move(source));
    shape_items.push_back(item);
    shape_tags.push_back(tag);
    return Node{Leaf{shapes.size() - 1}};
  }

  Result painted(const BezPath& path, FillRule rule, const Paint& paint, const OverprintFlags& overprint,
                 bool masked) {
    const auto* solid = std::get_if<Solid>(&paint);
    // A paint other than a flat colour still takes a shape, but without a source, which later
    // makes the regions it shows in complex.
    if (!solid) return leaf(path, rule, std::nullopt);
    if (std::holds_alternative<NoInk>(solid->color)) return std::nullopt;
    std::vector<float> values(ink_count, 0.0f);
    std::optional<std::vector<bool>> painted(std::vector<bool>(ink_count, false));
    std::vector<bool> named;  // empty: every ink, as All names them
    if (const auto* tints = std::get_if<Tints>(&solid->color)) {
      bool process_only = true;
      for (const auto& [ink, tint] : tints->tints) {
        if (ink >= ink_count) return std::unexpected(FlattenError{UnknownInk{ink}});
        float t = unit(tint);
        // An ink listed twice is combined: 0.5 and 0.5 give 1 - 0.5 × 0.5 = 0.75. The first tint
        // of an ink goes in unchanged, because its value is still 0.
        values[ink] = 1.0f - (1.0f - t) * (1.0f - values[ink]);
        (*painted)[ink] = true;
        process_only = process_only && ink < 4;
      }
      // Copied before zero tints are taken out of painted, so an ink with tint 0 still counts as
      // named.
      named = *painted;
      // Overprint mode 1: a zero process tint leaves what lies below.
      if (overprint.nonzero_mode && process_only)
        for (std::size_t i = 0; i < ink_count; ++i)
          if (!(values[i] > 0.0f)) (*painted)[i] = false;
    } else {
      std::fill(values.begin(), values.end(), unit(std::get<All>(solid->color).tint));
      std::fill(painted->begin(), painted->end(), true);
    }
    if (!overprint.fill) painted.reset();
    std::optional<Source> source;
    // Under a soft mask a shape has no flat colour.
    if (!masked) source = Source{std::move(values), std::move(painted), solid->color, overprint, std::move(named)};
    return leaf(path, rule, std::move(source));
  }

  Result node(const Item& it, bool masked) {
    if (const auto* f = std::get_if<FillItem>(&it)) return painted(f->path, f->fill_rule, f->paint, f->overprint, masked);
    if (const auto* t = std::get_if<TextItem>(&it)) {
      auto before = push_tag(t->text);
      auto r = painted(t->outline, FillRule::non_zero, t->paint, t->overprint, masked);
      tag = before;
      return r;
    }
    if (const auto* img = std::get_if<ImageItem>(&it)) return leaf(unit_square(img->transform), FillRule::non_zero, std::nullopt);
    const auto& g = std::get<GroupItem>(it);
    // Shapes created from here to the end of the walk over the children form the range that
    // Composer::covered tests.
    const std::size_t start = shapes.size();
    auto tag_before = push_tag(g.text);
    const bool clipped = g.clip.has_value();
    if (clipped) {
      // The index is taken before the clip is appended. On leaving the group only the index goes;
      // the clip stays in clips, since regions_with receives that list with the shapes.
      clip_stack.push_back(clips.size());
      clips.push_back(geom::ClipPath{*g.clip, FillRule::non_zero});
    }
    const bool child_masked = masked || g.mask.has_value();
    const bool plain_before = plain, knockout_before = in_knockout;
    // Both flags only tighten on the way down and are put back after the children, so the group's
    // siblings are not affected.
    plain = plain && g.blend == blend_code::normal && at_least_one(g.opacity);
    in_knockout = in_knockout || g.knockout;
    std::vector<Node> children;
    for (const Item& child : g.items) {
      auto n = node(child, child_masked);
      if (!n) return std::unexpected(std::move(n.error()));
      if (!*n) continue;
      const auto* cg = std::get_if<GroupItem>(&child);
      // A knockout group knocks out the elements of a plain child group, not the group as one.
      if (g.knockout && cg && at_least_one(cg->opacity) && cg->blend == blend_code::normal && !cg->isolated &&
          !cg->knockout && !cg->mask) {
        auto* gn = std::get_if<GroupNode>(&**n);
        if (gn) {
          for (Node& e : std::move(*gn).elements()) children.push_back(std::move(e));
          continue;
        }
      }
      children.push_back(std::move(**n));
    }
    if (clipped) clip_stack.pop_back();
    plain = plain_before;
    in_knockout = knockout_before;
    tag = tag_before;
    if (children.empty()) return std::nullopt;
    GroupNode out;
    out.children = std::move(children);
    out.start = start;
    out.end = shapes.size();
    out.opacity = unit(g.opacity);
    out.isolated = g.isolated;
    out.knockout = g.knockout;
    out.plain = !g.mask && !g.isolated && !g.knockout && at_least_one(g.opacity) && g.blend == blend_code::normal;
    out.blend_mode = g.blend;
    return Node{std::move(out)};
  }
};

// Depends on the order of the indices. On a collision the map still compares whole vectors, so it
// costs time but does not mix two stacks.
struct StackHash {
  std::size_t operator()(const std::vector<std::size_t>& s) const noexcept {
    std::size_t h = 1469598103934665603ull;
    for (std::size_t v : s) h = (h ^ v) * 1099511628211ull;
    return h;
  }
};

/// A path with one rectangle per member that has bounds.
BezPath box_path(std::span<const std::size_t> members, std::span<const geom::Rect4> rects) {
  BezPath path;
  for (std::size_t m : members) {
    const auto& r = rects[m];
    if (std::isnan(r[0]) || std::isnan(r[1]) || std::isnan(r[2]) || std::isnan(r[3])) continue;
    // bounds can return corners in reverse order when a clip misses its content, so they are
    // sorted here.
    path.extend(::vt::geom::rect_path({std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
                                       std::max(r[1], r[3])}));
  }
  return path;
}

void record_whole(std::span<const std::size_t> members, RasterReason reason, BezPath path, Flattened& out) {
  std::vector<std::size_t> items(members.begin(), members.end());
  // The list is copied here because the next line moves it into the report. The last value is the
  // number of items already put out, which fixes the region's place among them.
  out.regions.push_back(ComplexRegion{reason, std::move(path), items, out.items.size()});
  out.report.groups.push_back(ComplexGroup{reason, std::move(items)});
  out.report.flattened += members.size();
}

std::vector<std::size_t> without_repeats(std::vector<std::size_t> v) {
  // unique drops only equal neighbours, so sorting has to come first: {5, 2, 5} becomes {2, 5}.
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// members must be ascending: member_pos finds them by binary search, and step 5 takes a later
// position as lying further up. A group that cannot be cut into few enough regions is recorded
// whole and still counts as success.
std::expected<void, FlattenError> flatten_group(const DisplayList& list, std::span<const std::size_t> members,
                                                std::span<const geom::Rect4> rects,
                                                const std::vector<bool>& transparent, double tolerance,
                                                std::size_t max_regions, Flattened& out) {
  Builder b{list, list.inks.inks().size()};
  // 1. The members' nodes.
  std::vector<Node> top;
  for (std::size_t m : members) {
    b.item = m;
    auto n = b.node(list.items[m], false);
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n) top.push_back(std::move(**n));
  }
  // 2–3. The regions, or the group rasterised whole.
  auto cut = geom::regions_with(b.shapes, b.clips, tolerance);
  if (!cut) {
    if (cut.error().kind == geom::GeomErrorKind::degenerate) {
      record_whole(members, {RasterReason::Kind::geometry, 0}, box_path(members, rects), out);
      return {};
    }
    // The sweep's budget stands in for the region limit before any region exists.
    if (cut.error().kind == geom::GeomErrorKind::too_many_regions) {
      record_whole(members, {RasterReason::Kind::too_many_regions, cut.error().count}, box_path(members, rects), out);
      return {};
    }
    return std::unexpected(FlattenError{cut.error()});
  }
  std::vector<geom::Region>& regions = *cut;
  out.report.regions += regions.size();
  if (regions.size() > max_regions) {
    BezPath all;
    for (const auto& r : regions) all.extend(r.path);
    record_whole(members, {RasterReason::Kind::too_many_regions, regions.size()}, std::move(all), out);
    return {};
  }
  // 4. Each member's regions.
  auto member_pos = [&](std::size_t item) {
    return std::size_t(std::lower_bound(members.begin(), members.end(), item) - members.begin());
  };
  std::vector<std::vector<std::size_t>> member_regions(members.size());
  for (std::size_t r = 0; r < regions.size(); ++r) {
    // Shapes are numbered member after member, so those of one member stand next to each other in
    // a region's ascending list and comparing with the last one is enough: shapes of members 3, 3
    // and 7 enter the region once for 3 and once for 7.
    std::optional<std::size_t> previous;
    for (std::size_t s : regions[r].items) {
      std::size_t item = b.shape_items[s];
      if (previous != item) member_regions[member_pos(item)].push_back(r);
      previous = item;
    }
  }
  // 5. Opaque members nothing transparent lies over stay vector, walked from the top.
  std::vector<bool> clear(regions.size(), true);
  std::vector<bool> kept(members.size(), false);
  for (std::size_t k = members.size(); k-- > 0;) {
    const auto& mine = member_regions[k];
    if (!transparent[members[k]] && std::all_of(mine.begin(), mine.end(), [&](std::size_t r) { return clear[r]; })) {
      kept[k] = true;
      continue;
    }
    for (std::size_t r : mine) clear[r] = false;
  }
  // 6–7. Each region's visible stack; regions of one stack merged.
  std::unordered_map<std::vector<std::size_t>, std::size_t, StackHash> index;
  std::vector<std::vector<std::size_t>> stacks;
  std::vector<BezPath> paths;
  for (auto& region : regions) {
    const auto& s = region.items;
    // c ends at the first shape of a kept member. What lies above it in this region is kept as
    // well, because the region was still clear when that member was reached, so only the shapes
    // below need flattening.
    std::size_t c = 0;
    while (c < s.size() && !kept[member_pos(b.shape_items[s[c]])]) ++c;
    if (c == 0) continue;
    std::size_t start = 0;
    // Shapes under the topmost opaque one cannot show and are left out. With shapes {1, 4, 6, 8},
    // 6 opaque and 8 kept, c is 3, start is 2 and the stack is {6}.
    for (std::size_t p = c; p-- > 0;) {
      if (b.opaque[s[p]]) {
        start = p;
        break;
      }
    }
    std::vector<std::size_t> stack(s.begin() + std::ptrdiff_t(start), s.begin() + std::ptrdiff_t(c));
    // Paths of one stack are joined and filled by the non-zero rule, so they are turned to the
    // same direction first; opposite windings could cancel out.
    BezPath path = region.path.area() < 0 ? region.path.reversed() : std::move(region.path);
    // The key is copied, so the stack can still be moved into stacks below. Pieces follow the
    // order of stacks, not of the hash map, which keeps the output order independent of hashing.
    auto [it, fresh] = index.try_emplace(stack, stacks.size());
    if (fresh) {
      stacks.push_back(std::move(stack));
      paths.push_back(std::move(path));
    } else {
      paths[it->second].extend(path);
    }
  }
  // 8. A flat piece per stack of flat colours, a complex piece otherwise.
  struct Piece {
    FillItem fill;
    std::optional<std::size_t> tag;
  };
  std::vector<Piece> pieces;
  std::vector<ComplexRegion> complex;
  const std::size_t n = b.ink_count;
  for (std::size_t k = 0; k < stacks.size(); ++k) {
    const auto& stack = stacks[k];
    if (std::any_of(stack.begin(), stack.end(), [&](std::size_t s) { return !b.sources[s]; })) {
      std::vector<std::size_t> items;
      for (std::size_t s : stack)
        if (items.empty() || items.back() != b.shape_items[s]) items.push_back(b.shape_items[s]);
      complex.push_back(ComplexRegion{{RasterReason::Kind::complex, 0}, std::move(paths[k]), without_repeats(std::move(items)), 0});
      continue;
    }
    if (top.empty()) continue;
    Composer composer{stack, b.sources};
    float alpha = 0.0f;
    for (const Node& node : top) {
      float a = composer.alpha(node);
      alpha = alpha + a - alpha * a;
    }
    // Coverage of all top nodes together; a stack that shows almost nothing gives no piece.
    if (alpha < k_min_alpha) continue;
    // Starts from an opaque backdrop without ink, so the result is a full colour with nothing left
    // to blend.
    Px px{std::vector<float>(n, 0.0f), 1.0f};
    for (const Node& node : top) px = composer.draw(node, std::move(px));
    // If composition gives back the top shape's own tints, its colour and overprint settings are
    // reused as they were written. A tint of 1 in a group of opacity 0.5 over nothing ends at 0.5,
    // differs from the source and is written as new tints.
    const Source& top_source = *b.sources[stack.back()];
    const std::size_t compared = std::min(px.values.size(), top_source.values.size());
    bool same = true;
    for (std::size_t i = 0; i < compared && same; ++i) same = std::fabs(px.values[i] - top_source.values[i]) < 0.0001f;
    Piece piece;
    if (same) {
      piece.fill.paint = Solid{top_source.color};
      piece.fill.overprint = top_source.overprint;
    } else {
      Tints tints;
      for (std::size_t i = 0; i < n; ++i)
        if (px.values[i] > 0.000001f) tints.tints.emplace_back(InkId(i), px.values[i]);
      if (tints.tints.empty())
        for (InkId i = 0; i < 4; ++i) tints.tints.emplace_back(i, 0.0f);
      piece.fill.paint = Solid{std::move(tints)};
    }
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      if (b.shape_tags[*it]) {
        piece.tag = b.shape_tags[*it];
        break;
      }
    }
    piece.fill.path = std::move(paths[k]);
    piece.fill.fill_rule = FillRule::non_zero;
    pieces.push_back(std::move(piece));
  }
  // 9. Untagged pieces, then one group per tag.
  out.report.flat_pieces += pieces.size();
  for (auto& p : pieces)
    if (!p.tag) out.items.emplace_back(std::move(p.fill));
  // A piece has at most one tag, so its fill is moved out only once. A tag whose shapes gave no
  // flat piece, for instance because they were hidden or kept, produces no group.
  for (std::size_t t = 0; t < b.tags.size(); ++t) {
    GroupItem g;
    for (auto& p : pieces)
      if (p.tag == t) g.items.emplace_back(std::move(p.fill));
    if (g.items.empty()) continue;
    g.text = b.tags[t];
    out.items.emplace_back(std::move(g));
  }
  // 10. Touching complex pieces become one.
  if (complex.size() >= 2) {
    std::vector<geom::Rect4> boxes;
    for (const auto& c : complex) {
      auto box = path_bounds(c.path).value_or(k_no_bounds);
      // Widened slightly so that boxes sharing only an edge overlap. Boxes are compared, not
      // outlines, so complex pieces that merely lie close together can be joined as well.
      boxes.push_back({box[0] - 0.000001, box[1] - 0.000001, box[2] + 0.000001, box[3] + 0.000001});
    }
    std::vector<ComplexRegion> merged;
    for (const auto& group : geom::overlap_groups(boxes)) {
      ComplexRegion one{{RasterReason::Kind::complex, 0}, {}, {}, 0};
      for (std::size_t i : group) {
        one.path.extend(complex[i].path);
        one.items.insert(one.items.end(), complex[i].items.begin(), complex[i].items.end());
      }
      one.items = without_repeats(std::move(one.items));
      merged.push_back(std::move(one));
    }
    complex = std::move(merged);
  }
  for (auto& c : complex) {
    c.at = out.items.size();
    out.regions.push_back(std::move(c));
  }
  // 11. The kept members after the group's pieces.
  std::size_t kept_count = 0;
  for (std::size_t k = 0; k < members.size(); ++k) {
    if (!kept[k]) continue;
    out.items.push_back(without_groups(list.items[members[k]]));
    ++kept_count;
  }
  out.report.kept += kept_count;
  out.report.flattened += members.size() - kept_count;
  return {};
}

}  // namespace

std::string FlattenError::message() const {
  if (const auto* g = std::get_if<geom::GeomError>(&error)) return g->message();
  return "a color names ink InkId(" + std::to_string(std::get<UnknownInk>(error).ink) +
         "), which is not in the list's ink set";
}

// An image fills the square from (0, 0) to (1, 1) in its own space; its outline on the page is
// that square under the transform.
BezPath unit_square(const ::vt::geom::Affine& m) {
  BezPath p;
  p.move_to(m.apply(Point{0, 0}));
  p.line_to(m.apply(Point{1, 0}));
  p.line_to(m.apply(Point{1, 1}));
  p.line_to(m.apply(Point{0, 1}));
  p.close_path();
  return p;
}

bool overprints(const Item& item) {
  if (const auto* f = std::get_if<FillItem>(&item)) return f->overprint.fill;
  if (const auto* t = std::get_if<TextItem>(&item)) return t->overprint.fill;
  if (const auto* i = std::get_if<ImageItem>(&item)) return i->overprint.fill;
  const auto& g = std::get<GroupItem>(item);
  return std::any_of(g.items.begin(), g.items.end(), [](const Item& c) { return overprints(c); });
}

bool is_transparent(const Item& item) {
  if (const auto* i = std::get_if<ImageItem>(&item)) return i->alpha.has_value();
  const auto* g = std::get_if<GroupItem>(&item);
  if (!g) return false;
  if (!at_least_one(g->opacity) || g->blend != blend_code::normal || g->mask) return true;
  // Isolation and knockout count only when something inside overprints; otherwise the items inside
  // decide.
  if ((g->isolated || g->knockout) && overprints(item)) return true;
  return std::any_of(g->items.begin(), g->items.end(), [](const Item& c) { return is_transparent(c); });
}

std::optional<geom::Rect4> bounds(const Item& item) {
  if (const auto* f = std::get_if<FillItem>(&item)) return path_bounds(f->path);
  if (const auto* t = std::get_if<TextItem>(&item)) return path_bounds(t->outline);
  if (const auto* i = std::get_if<ImageItem>(&item)) return path_bounds(unit_square(i->transform));
  const auto& g = std::get<GroupItem>(item);
  std::optional<geom::Rect4> u;
  for (const Item& c : g.items) {
    auto r = bounds(c);
    if (!r) continue;
    if (!u) {
      u = r;
      continue;
    }
    u = geom::Rect4{std::min((*u)[0], (*r)[0]), std::min((*u)[1], (*r)[1]), std::max((*u)[2], (*r)[2]),
                    std::max((*u)[3], (*r)[3])};
  }
  if (!u || !g.clip) return u;
  auto clip = path_bounds(*g.clip);
  if (!clip) return std::nullopt;
  // Overlap of content and clip. If they do not meet, the corners come out reversed: content 0..10
  // and clip 20..30 give 20..10.
  return geom::Rect4{std::max((*u)[0], (*clip)[0]), std::max((*u)[1], (*clip)[1]), std::min((*u)[2], (*clip)[2]),
                     std::min((*u)[3], (*clip)[3])};
}

// Copies the tree but leaves isolated and knockout at their defaults; clip, text, mask, opacity
// and blend are carried over at each level.
Item without_groups(const Item& item) {
  const auto* g = std::get_if<GroupItem>(&item);
  if (!g) return item;
  GroupItem copy;
  copy.items.reserve(g->items.size());
  for (const Item& c : g->items) copy.items.push_back(without_groups(c));
  copy.clip = g->clip;
  copy.text = g->text;
  copy.mask = g->mask;
  copy.opacity = g->opacity;
  copy.blend = g->blend;
  return Item{std::move(copy)};
}

namespace {

// Every walk over groups below recurses; the page reader never nests deeper than this, and a list
// that does is refused here, walked without recursion, before any of them runs.
void check_depth(const std::vector<Item>& items) {
  // The outermost list has depth 0 and a group's items one more, so k_max_group_depth nested
  // levels pass and one more is refused.
  std::vector<std::pair<const std::vector<Item>*, std::size_t>> todo{{&items, 0}};
  while (!todo.empty()) {
    auto [list, depth] = todo.back();
    todo.pop_back();
    for (const Item& it : *list)
      if (const auto* g = std::get_if<GroupItem>(&it)) {
        VT_CHECK(depth < k_max_group_depth, "groups nest deeper than the page reader allows");
        todo.emplace_back(&g->items, depth + 1);
      }
  }
}

struct Planned {
  std::vector<geom::Rect4> rects;
  std::vector<bool> transparent;
  std::vector<Plan> plan;
  std::vector<std::vector<std::size_t>> members;  ///< per flattening group
};

Planned planned(const DisplayList& list) {
  check_depth(list.items);
  Planned p;
  p.rects.reserve(list.items.size());
  p.transparent.reserve(list.items.size());
  for (const Item& it : list.items) {
    p.rects.push_back(bounds(it).value_or(k_no_bounds));
    p.transparent.push_back(is_transparent(it));
  }
  p.plan.assign(list.items.size(), Keep{});
  for (auto group : geom::transparent_groups(p.rects, p.transparent)) {
    // The arrangement's grouping makes an item without bounds a group of its own; it draws
    // nothing, so it passes through instead.
    std::erase_if(group, [&](std::size_t i) { return std::isnan(p.rects[i][0]); });
    auto top = std::find_if(group.rbegin(), group.rend(), [&](std::size_t i) { return p.transparent[i]; });
    if (top == group.rend()) continue;
    // Items above the topmost transparent one keep their own place.
    std::vector<std::size_t> members;
    for (std::size_t i : group) {
      if (i > *top) continue;
      p.plan[i] = Skip{};
      members.push_back(i);
    }
    // Written after the loop, which has marked this item Skip as well. In a group {2, 4, 5, 7}
    // with 5 the topmost transparent item, 2 and 4 are skipped, 5 carries the group, and 7 is
    // kept.
    p.plan[*top] = Group{p.members.size()};
    p.members.push_back(std::move(members));
  }
  return p;
}

}  // namespace

std::vector<Plan> plans(const DisplayList& list) { return planned(list).plan; }

std::expected<Flattened, FlattenError> flatten(const DisplayList& list, double tolerance, std::size_t max_regions) {
  const auto& items = list.items;
  Planned p = planned(list);
  Flattened out;
  // A skipped item has no branch here: its group accounts for it, and the group's result enters
  // the list where its topmost transparent member stood.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (std::holds_alternative<Keep>(p.plan[i])) {
      out.items.push_back(without_groups(items[i]));
      ++out.report.kept;
    } else if (const auto* g = std::get_if<Group>(&p.plan[i])) {
      auto done = flatten_group(list, p.members[g->index], p.rects, p.transparent, tolerance, max_regions, out);
      if (!done) return std::unexpected(std::move(done.error()));
    }
  }
  out.report.complex_regions = out.regions.size();
  return out;
}

}  // namespace vt::prepress::flatten::compose
