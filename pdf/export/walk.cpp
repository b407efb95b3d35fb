// The spread and item walk: visiting order, culling, the transform, clip, blend mode, opacity,
// groups and soft masks around each item, the hard-edged drop shadow, and the marked content and
// structure of top-level items; at the end of a tagged export, the structure tree.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/first_pages.h"
#include "doc/item.h"
#include "doc/parents.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "geom/corners.h"
#include "pdf/export/common.h"
#include "pdf/export/exporter.h"
#include "pdf/export/walk.h"

namespace vt::pdf {

namespace walk {

// The absolute values keep a negative distance from shrinking the margin: a stroke extent of 3,
// distance -5 and size 4 give 3 + 2 + 5 + 4 = 14.
double cull_margin(const doc::Item& item) {
  double m = item.stroke->extent() + kCullExtra;
  const auto& shadow = item.effects->drop_shadow;
  if (shadow.on) m += std::fabs(shadow.distance) + std::fabs(shadow.size);
  return m;
}

// Mapping the path's box through a transform that keeps the axes does the same arithmetic as
// mapping each point.
geom::Rect parent_bounds(const doc::Item& item, const geom::BezPath* own) {
  // With rotation or skew, the box of a mapped box can be larger than the box of the mapped path,
  // so those items, and groups, take `bounds()` instead of the shortcut below.
  if (item.is_group() || item.xf.b != 0 || item.xf.c != 0) return item.bounds();
  auto box = own ? own->bounding_box() : std::nullopt;
  // Without a segment (lone anchors) the path's own rule decides.
  if (!box) box = item.path.bounds();
  return box ? item.xf.transform_rect_bbox(*box) : geom::Rect{};
}

bool culled(const doc::Item& item, const geom::Affine& transform, const geom::Rect& sheet_bleed,
            const geom::BezPath* own) {
  const double m = cull_margin(item);
  const geom::Rect box = transform.transform_rect_bbox(parent_bounds(item, own)).inflate(m, m);
  return !common::rects_overlap(box, sheet_bleed);
}

// The caller owes one `pop` for each push counted in the result. Multiply at opacity 0.5 pushes
// blend, then opacity, and returns 2; normal at opacity 1 pushes nothing and returns 0.
std::size_t transparency(surface::Surface& surface, const doc::Item& item) {
  if (item.blend != color::BlendMode::normal) {
    surface.push_blend(item.blend);
    if (item.opacity < kOpaque) {
      surface.push_opacity(common::norm(item.opacity));
    } else {
      // A blended item that is opaque still gets a second push, so the count is 2 on both paths.
      surface.push_isolated();
    }
    return 2;
  }
  if (item.opacity < kOpaque) {
    surface.push_opacity(common::norm(item.opacity));
    return 1;
  }
  return 0;
}

structure::Kind element_of(const doc::ExportTag* tag) {
  if (!tag) return structure::Kind::p;
  if (tag->tag == "blockquote") return structure::Kind::block_quote;
  // Exactly two characters are needed: "h3" gives h3, "h0" and "hx" give h1, "h9" gives h6, while
  // "h12" falls through to P.
  if (tag->tag.size() == 2 && tag->tag[0] == 'h') {
    const char c = tag->tag[1];
    const int level = std::isdigit(static_cast<unsigned char>(c)) ? std::clamp(c - '0', 1, 6) : 1;
    // This relies on h1 to h6 being consecutive and ascending in the enum: level 3 is h1 plus 2.
    // `is_heading` depends on the same order.
    return structure::Kind(std::size_t(structure::Kind::h1) + std::size_t(level - 1));
  }
  return structure::Kind::p;
}

}  // namespace walk

namespace {

bool is_heading(structure::Kind k) {
  return k >= structure::Kind::h1 && k <= structure::Kind::h6;
}

// Strips ASCII blanks at both ends only; inner ones stay, and a string of nothing but blanks
// becomes empty.
std::string trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

// [SECTION] Spread

void Exporter::spread(surface::Surface& surface, std::size_t index) {
  if (index >= doc.spreads->size()) return;
  const doc::Spread& sp = *(*doc.spreads)[index];
  // 1.
  // Counted once for the document, not walked again for every spread.
  const std::size_t first = static_cast<std::size_t>((*doc::shared_first_pages(doc))[index]);
  const auto& parents = *doc.parents;
  // 2. The first layer ends on top.
  for (auto layer = doc.layers.rbegin(); layer != doc.layers.rend(); ++layer) {
    // The item lists are scanned again for each exported layer and filtered by layer id, so layers
    // decide the stacking first and list order decides it within a layer.
    if (!pipeline::layer_exported(*layer)) continue;
    // 3. Parent items.
    for (std::size_t k = 0; k < sp.pages.size(); ++k) {
      const doc::Page& page = sp.pages[k];
      if (!page.show_parent_items) continue;
      for (const auto& pp : doc::shown_parent_pages(doc, doc::SpreadRef::doc_spread(index), k)) {
        // A parent or page index that is out of range is skipped, so a stale reference draws
        // nothing instead of reading past the vector.
        if (pp.parent >= parents.size()) continue;
        const doc::Spread& ps = *parents[pp.parent];
        if (pp.page >= ps.pages.size()) continue;
        // Parent items keep their height and move sideways only: a page at x 600 shown from a
        // parent page at x 0 shifts them by 600.
        const geom::Affine shift = geom::Affine::translate({page.x - ps.pages[pp.page].x, 0});
        // Page numbers run through the document: if this spread's first page is 4, its second page
        // (k = 1) is shown as 5.
        const ShownOn shown = ShownOn::page(first + k);
        for (const auto& shared : ps.items) {
          const doc::Item& it = *shared;
          if (it.layer != layer->id) continue;
          if (std::find(page.overridden.begin(), page.overridden.end(), it.id) != page.overridden.end()) continue;
          // On a parent spread of two or more pages an item belongs to the page under its
          // horizontal centre, so one that straddles the fold isn't drawn for both pages. A
          // single-page parent skips the test, so items beyond its edge still count.
          if (ps.pages.size() >= 2 && ps.page_at_x(it.bounds().center().x) != pp.page) continue;
          // Marking only exported items avoids opening a marked section that `item_inner` would
          // leave empty.
          const bool artifact = options.tagged && pipeline::item_exported(it);
          if (artifact) surface.begin_marked(surface::Tag::artifact_page);
          item(surface, it, shift, shown);
          if (artifact) surface.end_marked();
        }
      }
    }
    // 4. The spread's own items.
    for (const auto& shared : sp.items) {
      const doc::Item& it = *shared;
      if (it.layer != layer->id) continue;
      if (!options.tagged || !pipeline::item_exported(it)) {
        item(surface, it, geom::Affine::identity(), ShownOn::none());
        continue;
      }
      // An item off this sheet is neither drawn nor tagged: a facing page's figure would otherwise
      // leave an empty element, and a story would take its place from a frame not on the sheet.
      if (walk::culled(it, geom::Affine::identity(), sheet_bleed)) continue;
      // The artifact flag wins over everything else: an item with alternative text is still marked
      // as an artifact when it is set.
      const bool artifact = it.extras->export_options->artifact;
      // An item prepared in inks is a picture of itself.
      const bool figure =
          !it.extras->alt_text.empty() || it.graphic() != nullptr || options.ink_rasters->contains(it.id);
      const bool content = !artifact && (figure || it.is_text_frame() || it.has_nested_items());
      if (!content) {
        surface.begin_marked(surface::Tag::artifact);
        item(surface, it, geom::Affine::identity(), ShownOn::none());
        surface.end_marked();
      } else if (!figure && it.is_text_frame()) {
        // No mark is opened around a text frame here. `tagging` hands the story down instead, and
        // `item_inner` marks the frame's own fill and stroke as artifacts.
        const doc::StoryId story = it.text_frame()->story;
        // A story running through several frames enters `tags` once, at the first frame met, which
        // fixes its place in the reading order; `tag_tree` later expands that entry into
        // paragraphs.
        if (story_tags.insert(story).second) tags.emplace_back(story);
        // Restored after the call, so that items drawn later are not taken as part of this story.
        const Tagging saved = tagging;
        tagging = {true, story};
        item(surface, it, geom::Affine::identity(), ShownOn::none());
        tagging = saved;
      } else {
        // Everything the item draws, nested items included, falls under this one mark. A text
        // frame with alternative text also comes here, so its story is not entered through it.
        auto id = surface.begin_marked(surface::Tag::figure);
        item(surface, it, geom::Affine::identity(), ShownOn::none());
        surface.end_marked();
        structure::Group group{structure::Kind::figure, std::nullopt, std::nullopt, {}};
        if (!it.extras->alt_text.empty()) group.alt = it.extras->alt_text;
        if (id) group.add(*id);
        tags.emplace_back(std::move(group));
      }
    }
  }
}

// [SECTION] Item

void Exporter::item(surface::Surface& surface, const doc::Item& it, const geom::Affine& transform, ShownOn shown) {
  // 1.
  if (item_stack.size() >= kMaxNesting || std::find(item_stack.begin(), item_stack.end(), it.id) != item_stack.end()) {
    // `item_stack` holds the ids from the outermost item down to the current one, so meeting an id
    // again means the item contains itself. This return comes before the push, so there is nothing
    // to pop.
    warnings.append(fmt::format("Cyclic or excessively nested item {} was not rendered", doc::id_text(it.id)));
    return;
  }
  // 2.
  item_stack.push_back(it.id);
  // The destructor pops the id on each of the returns below and on an exception; a leftover id
  // would make the next drawing of the same item look like a cycle.
  struct PopOnExit {
    std::vector<doc::ItemId>& stack;
    ~PopOnExit() {
      if (!stack.empty()) stack.pop_back();
    }
  } pop_on_exit{item_stack};
  // An item prepared in inks is its picture, effects and feathering included.
  if (auto found = options.ink_rasters->find(it.id); found != options.ink_rasters->end()) {
    if (!pipeline::item_exported(it)) return;
    // Only the parent's transform is pushed, without `it.xf`: the prepared picture is placed in
    // the parent's space.
    surface.push_transform(transform);
    modules.draw_inks(*this, surface, found->second);
    surface.pop();
    return;
  }
  // 3.
  const auto& feather = it.effects->gradient_feather;
  if (!feather.on || !pipeline::item_exported(it)) {
    item_inner(surface, it, transform, shown);
    return;
  }
  // The feather's points are in the item's own space, so the gradient needs the full transform to
  // land on the sheet.
  const geom::Affine t = transform * it.xf;
  const auto points = feather.points(it.feather_bounds());
  std::vector<surface::Stop> stops{{0, surface::DeviceColor::gray(common::q(feather.start))},
                                   {1, surface::DeviceColor::gray(common::q(feather.end))}};
  auto mask = surface::Surface::stream(output, sheet_bleed);
  if (feather.radial) {
    // The radius is the distance from start to end, 5 for (0, 0) and (3, 4). The floor of 0.001
    // keeps it above zero when the two points coincide.
    const double r = std::hypot(points.end.x - points.start.x, points.end.y - points.start.y);
    mask.set_fill(std::optional<surface::Paint>(std::in_place, std::in_place_type<surface::RadialGradient>,
                                                points.start, 0.0, points.start, std::fmax(r, 0.001),
                                                std::move(stops), t));
  } else {
    mask.set_fill(std::optional<surface::Paint>(std::in_place, std::in_place_type<surface::LinearGradient>,
                                                points.start, points.end, std::move(stops), t));
  }
  // The mask paints the whole bleed box, not the item's shape, so strokes and shadows reaching
  // outside the path are feathered too.
  mask.draw_path(geom::rect_path(sheet_bleed));
  surface.push_soft_mask(std::move(mask).finish());
  item_inner(surface, it, transform, shown);
  surface.pop();
}

// Both early returns come before any push, so the surface stack stays balanced. After them an item
// takes exactly one of three routes: a container clipping its nested items, a group, or a leaf.
void Exporter::item_inner(surface::Surface& surface, const doc::Item& it, const geom::Affine& transform,
                          ShownOn shown) {
  // 1.
  if (!pipeline::item_exported(it)) return;
  // 2. The path's curves serve the culling box and, without corners, the drawing.
  geom::BezPath own = it.is_group() ? geom::BezPath() : it.path.to_bezpath();
  // Must run before `own` is moved into `path` below, as the move would leave no curves to
  // measure.
  if (walk::culled(it, transform, sheet_bleed, it.is_group() ? nullptr : &own)) return;
  // 3.
  const geom::Affine t = transform * it.xf;
  // 4.
  const geom::BezPath path = it.corners->is_none() ? std::move(own) : geom::corners::apply(it.path, it.corners);
  const bool has_path = !path.is_empty();
  // Works in the item's own coordinates, so `t` must already be pushed when this is called.
  auto fill = [&] {
    if (it.fill->is_none() || !has_path) return;
    const geom::Rect box = path.bounding_box().value_or(geom::Rect{});
    if (auto paint = modules.fill_paint_in(*this, it.fill, box, geom::Affine::identity())) {
      modules.fill_item_path(*this, surface, it, *paint, path);
    }
  };
  auto pop = [&](std::size_t n) {
    for (; n > 0; --n) surface.pop();
  };
  // 5, 6.
  if (it.has_nested_items()) {
    const std::size_t pushed = walk::transparency(surface, it);
    surface.push_transform(t);
    fill();
    surface.pop();
    // `t` is off the surface again, so the clip path is transformed by hand. The children get `t`
    // as an argument; leaving it pushed would apply it twice.
    surface.push_clip(path.transformed(t), surface::FillRule::non_zero);
    for (const auto& child : it.children()) item(surface, *child, t, shown);
    surface.pop();
    // Drawn after the clip is popped, otherwise the part of the stroke outside the path would be
    // cut off, and above the children.
    if (!it.stroke->is_none() && has_path) {
      surface.push_transform(t);
      modules.stroke(*this, surface, it, path);
      surface.pop();
    }
    pop(pushed);
    return;
  }
  if (!it.children().empty()) {
    std::size_t pushed = walk::transparency(surface, it);
    if (it.isolate || it.knockout) {
      // The group goes inside the blend and opacity pushes. A blended knockout group thus has
      // three pushes, all undone by the single `pop(pushed)`.
      surface.push_group(it.isolate, it.knockout);
      ++pushed;
    }
    for (const auto& [index, child] : it.shown_children()) item(surface, *child, t, shown);
    pop(pushed);
    return;
  }
  // Leaf: 1.
  const std::size_t pushed = walk::transparency(surface, it);
  // 2.
  const bool story_tagging = tagging.on;
  // Shadow and fill form one artifact section, closed before the text starts so that the text's
  // own marks do not nest in it. The stroke, drawn after the text, opens a second one.
  if (story_tagging) surface.begin_marked(surface::Tag::artifact);
  // 3.
  if (it.effects->drop_shadow.on) drop_shadow(surface, it, transform, t, path);
  // 4.
  surface.push_transform(t);
  fill();
  // 5.
  if (story_tagging) surface.end_marked();
  // 6.
  bool objects_drawn = true;
  geom::Affine text_xf;
  if (const doc::Graphic* own = it.graphic()) {
    // Declared outside the `if` because `g` may refer to it until the drawing is done. Without a
    // poster the item's own graphic is used.
    std::optional<doc::Graphic> poster;
    if (it.extras->media) poster = it.drawn_graphic(*doc.assets);
    const doc::Graphic& g = poster ? *poster : *own;
    if (has_path) {
      surface.push_clip(path, surface::FillRule::non_zero);
      modules.graphic(*this, surface, it, g, it.has_pdf_layer_override() ? &it.extras->pdf_hidden_layers : nullptr);
      surface.pop();
    }
  } else if (const doc::TextFrame* frame = it.text_frame()) {
    text_xf = doc.text_local(it);
    objects_drawn = text_frame(surface, it, *frame, t, text_xf, path, shown);
  }
  // 7.
  if (!it.stroke->is_none() && has_path) {
    if (story_tagging) surface.begin_marked(surface::Tag::artifact);
    modules.stroke(*this, surface, it, path);
    if (story_tagging) surface.end_marked();
  }
  // 8.
  surface.pop();
  pop(pushed);
  // 9.
  if (!objects_drawn) {
    // Runs once all of the item's pushes are popped, so the full transform `t * text_xf` is passed
    // along, and the objects land above the frame's stroke.
    if (auto composition = this->composition(it.text_frame()->story, shown)) {
      if (const auto* composed = composition->frame(it.id)) frame_objects(surface, *composed, t * text_xf, shown);
    }
  }
}

// False tells `item_inner` to draw the frame's objects itself. That is always so for text on a
// path; a frame without composed text returns true, as it has none to draw.
bool Exporter::text_frame(surface::Surface& surface, const doc::Item& it, const doc::TextFrame& frame,
                          const geom::Affine& t, const geom::Affine& local, const geom::BezPath& path,
                          ShownOn shown) {
  // 1.
  auto composition = this->composition(frame.story, shown);
  if (!composition) return true;
  const compose::FrameText* composed = composition->frame(it.id);
  if (!composed) return true;
  // 2.
  if (frame.options.path) {
    modules.path_text(*this, surface, it, *composition, *composed, path);
    return false;
  }
  // 3.
  const std::string& text = story_text(frame.story);
  const bool pushed = local != geom::Affine::identity();
  if (pushed) surface.push_transform(local);
  const auto saved = text_area;
  const double det = local.determinant();
  // A transform that can't be inverted leaves the text area unset. Otherwise the inner bounds are
  // mapped back into text space: if `local` scales by 2, a width of 200 becomes 100.
  if (std::fabs(det) > 1e-12 && local.is_finite()) {
    text_area = local.inverse().transform_rect_bbox(it.inner_bounds());
  } else {
    text_area.reset();
  }
  const bool drawn = modules.frame_text(*this, surface, *composition, *composed, text, t * local, shown);
  text_area = saved;
  if (pushed) surface.pop();
  return drawn;
}

// The first request builds the text and later ones reuse it. An unknown story stores an empty
// string, so there is always something to refer to.
const std::string& Exporter::story_text(doc::StoryId story) {
  auto [it, added] = story_texts_.try_emplace(story);
  if (added) {
    if (const doc::Story* s = doc.story(story)) it->second = s->text();
  }
  return it->second;
}

void Exporter::drop_shadow(surface::Surface& surface, const doc::Item& it, const geom::Affine& transform,
                           const geom::Affine& t, const geom::BezPath& path) {
  const auto& shadow = it.effects->drop_shadow;
  if (auto found = options.shadow_masks->find(it.id); found != options.shadow_masks->end()) {
    if (auto color = modules.swatch_color(*this, shadow.color, 1.0f)) {
      // Like the ink pictures, a prepared shadow mask sits in the parent's space and takes no
      // `it.xf`.
      surface.push_transform(transform);
      modules.draw_coverage(*this, surface, found->second, *color);
      surface.pop();
      return;
    }
  }
  if (path.is_empty()) return;
  auto color = modules.swatch_color(*this, shadow.color, 1.0f);
  if (!color) return;
  const double theta = doc.light_angle(shadow.global_light, shadow.angle) * std::numbers::pi / 180.0;
  // The shadow falls away from the light: at distance 10, an angle of 180 gives (10, 0) and 90
  // gives (0, 10). The shift is applied after `t`, so the item's own rotation or scale does not
  // turn or stretch it.
  const geom::Vec2 offset{-std::cos(theta) * shadow.distance, std::sin(theta) * shadow.distance};
  surface.push_transform(t.then_translate(offset));
  surface.set_stroke(std::nullopt);
  surface.set_fill(surface::Paint(*color), common::norm(shadow.opacity));
  surface.draw_path(path);
  surface.set_fill(std::nullopt);
  surface.pop();
}

// [SECTION] Frame objects

void Exporter::frame_objects(surface::Surface& surface, const compose::FrameText& frame,
                             const geom::Affine& transform, ShownOn shown) {
  // An explicit stack replaces recursion for notes and table cells, whose frames can hold further
  // notes and tables. A frame's own objects are drawn before those nested in it.
  std::vector<std::pair<const compose::FrameText*, geom::Affine>> stack{{&frame, transform}};
  // The shift happens in the frame's space, before `m`: under a scale of 2, a position of (10, 0)
  // moves the object by 20.
  auto at = [](const geom::Affine& m, geom::Point p) { return m * geom::Affine::translate({p.x, p.y}); };
  while (!stack.empty()) {
    // Copied by value, since `pop_back` destroys the entry and the `emplace_back` calls below may
    // reallocate the vector.
    const auto [f, m] = stack.back();
    stack.pop_back();
    // 1.
    for (const auto& object : f->objects) item(surface, *object.item, at(m, object.position), shown);
    // 2.
    for (const auto& note : f->notes) {
      if (note.composition && !note.composition->frames.empty()) {
        stack.emplace_back(&note.composition->frames[0], at(m, note.position));
      }
    }
    // 3.
    for (const auto& table : f->tables) {
      for (const auto& cell : table.cells) {
        if (cell.composition && !cell.composition->frames.empty()) {
          stack.emplace_back(&cell.composition->frames[0], at(m, cell.origin));
        }
      }
    }
  }
}

// [SECTION] Structure tree

structure::Tree Exporter::tag_tree() {
  structure::Tree tree;
  std::vector<TagEntry> entries = std::move(tags);
  // A moved-from vector has no guaranteed content; clearing it makes sure the entries aren't used
  // twice.
  tags.clear();
  for (auto& entry : entries) {
    if (auto* group = std::get_if<structure::Group>(&entry)) {
      tree.groups.push_back(std::move(*group));
      continue;
    }
    const doc::StoryId story_id = std::get<doc::StoryId>(entry);
    const doc::Story* story = doc.story(story_id);
    const std::string* text = nullptr;
    std::vector<doc::ByteRange> ranges;
    // 1. Ascending paragraph indices of this story.
    auto it = frame_tags.lower_bound({story_id, 0});
    // Keys sort by story, then paragraph. With (7, 0), (7, 2) and (8, 0), story 7 yields
    // paragraphs 0 and 2 and stops at 8; a paragraph without marks gets no group.
    while (it != frame_tags.end() && it->first.first == story_id) {
      const std::size_t para = it->first.second;
      // The ids must be moved out before `erase` destroys the entry; `erase` then returns the next
      // key to visit.
      std::vector<surface::MarkId> ids = std::move(it->second);
      it = frame_tags.erase(it);
      // 2.
      const bool has_para = story && para < story->para_count();
      // When the story or paragraph can't be found, the marks are still kept, under a plain P.
      const doc::ExportTag* tag =
          has_para ? doc.styles->export_tag(story->para_format(para).style, false) : nullptr;
      structure::Group group{walk::element_of(tag), std::nullopt, std::nullopt, {}};
      if (is_heading(group.kind) && has_para) {
        // Text and ranges are fetched at the story's first heading only, so stories without
        // headings never pay for them.
        if (!text) {
          text = &story_text(story_id);
          ranges = story->para_ranges();
        }
        // A range that is reversed or runs past the text leaves the title unset, but the heading
        // and its marks remain.
        if (para < ranges.size() && ranges[para].end <= text->size() && ranges[para].start <= ranges[para].end) {
          group.title = trimmed(std::string_view(*text).substr(ranges[para].start, ranges[para].end - ranges[para].start));
        }
      }
      // 3.
      for (const auto& id : ids) group.add(id);
      tree.groups.push_back(std::move(group));
    }
  }
  return tree;
}

}  // namespace vt::pdf
