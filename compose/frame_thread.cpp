/*
 * Turns the frames of a story into the records composition works from, and works out where column
 * rules are drawn and which column is filled next. A frame is first located, on a spread or
 * through the placements of anchored items, then read into a record whose geometry is carried from
 * spread coordinates into the frame's own. `frame_memo` saves repeating this: it hands back the
 * earlier memo whole, lays its records out again for the other direction, or takes over single
 * records frame by frame. Finding the wrapping items of a spread means walking its item trees, so
 * the reads that share a `WrappingItems` also share those lists.
 */
#include "compose/frame_thread.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "doc/anchored_items.h"
#include "doc/first_pages.h"
#include "doc/page.h"
#include "geom/warp.h"

namespace vt::compose {

namespace wrap {

// An id that matches no layer counts as visible, so an item with a dangling layer still wraps
// text.
bool layer_visible(const doc::Document& doc, doc::LayerId id) {
  const auto it = std::ranges::find(doc.layers, id, &doc::Layer::id);
  return it == doc.layers.end() || it->visible;
}

std::optional<std::size_t> page_under(const doc::Spread& spread, double x) {
  // `page_at_x` maps the pasteboard to the nearer page; off the pages there is none here.
  const std::optional<std::size_t> p = spread.page_at_x(x);
  if (!p || *p >= spread.pages.size()) return std::nullopt;
  const geom::Rect b = spread.pages[*p].bounds();
  // Both edges belong to the page. The test is negated so that a NaN position also ends up on no
  // page.
  if (!(x >= b.x0 && x <= b.x1)) return std::nullopt;
  return p;
}

// The returned test keeps the raw pointer, so the spread must outlive it. Without a spread, or
// beside the pages, the answer is false.
LeftPageTest left_page_test(const doc::Spread* spread) {
  return [spread](double x) {
    if (spread == nullptr) return false;
    const std::optional<std::size_t> p = page_under(*spread, x);
    return p && spread->pages[*p].side == doc::PageSide::left;
  };
}

// The comparisons are strict: rectangles that merely share an edge do not overlap, so an obstacle
// ending exactly where the text area begins is dropped.
bool overlaps(const geom::Rect& a, const geom::Rect& b) {
  return a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;
}

namespace {

bool tree_has_wrap(const doc::Item& item) {
  bool wraps = false;
  item.walk([&](const doc::Item& i) { wraps = wraps || i.has_wrap(); });
  return wraps;
}

}  // namespace

// Looks the spread up by object identity, not by value, and returns a copy of the list, so the
// caller reads it without the lock. The lock is released while the items are walked; two threads
// that miss on the same spread may both walk it, and each stores the list it found.
std::vector<std::size_t> WrappingItems::of(const base::Shared<doc::Spread>& spread) {
  {
    std::lock_guard guard(lock_);
    const auto it = std::ranges::find_if(held_, [&](const Held& h) { return h.spread.same_object(spread); });
    if (it != held_.end()) {
      // Moves the hit to the front and keeps the order of the others, so the entry dropped from
      // the back on overflow is the one unused for longest.
      std::rotate(held_.begin(), it, it + 1);
      return held_.front().items;
    }
  }
  std::vector<std::size_t> now;
  for (std::size_t k = 0; k < spread->items.size(); ++k)
    if (tree_has_wrap(*spread->items[k])) now.push_back(k);
  std::lock_guard guard(lock_);
  // Counts top-level items per walk; an answer from the held lists adds nothing.
  read_ += spread->items.size();
  held_.insert(held_.begin(), Held{spread, now});
  if (held_.size() > k_spreads_held) held_.pop_back();
  return now;
}

std::uint64_t WrappingItems::items_read() const {
  std::lock_guard guard(lock_);
  return read_;
}

// The pointer leads into the document's own list, so it is good only as long as that list is
// unchanged. An index past the end gives null.
const base::Shared<doc::Spread>* spread_value(const doc::Document& doc, doc::SpreadRef ref) {
  const doc::SpreadList& list = ref.is_parent() ? *doc.parents : *doc.spreads;
  return ref.index < list.size() ? &list[ref.index] : nullptr;
}

}  // namespace wrap

namespace {

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// The bounds become the bounding box of the transformed rectangle, so under rotation they can
// grow, while the contour is transformed itself.
wrap::Exclusion mapped(wrap::Exclusion e, const geom::Affine& m) {
  e.bounds = m.transform_rect_bbox(e.bounds);
  if (e.contour) e.contour = e.contour->transformed(m);
  return e;
}

// Where the frame's item was found and the transform of its parent coordinates to the spread.
struct Found {
  const doc::Item* item = nullptr;
  std::optional<doc::SpreadRef> spread;
  geom::Affine parent;
  /// Found by id on a spread, not anchored in a story's text.
  bool on_spread = false;
};

// The spreads are searched before the stories' text. An anchored item gets its spread and
// transform from the placements; without a placement it is still found, but with no spread, and so
// gets neither page data nor wrap obstacles.
std::optional<Found> locate(const doc::Document& doc, doc::ItemId id, std::span<const cache::Placement> placements) {
  if (const std::optional<doc::ItemLoc> loc = doc.find(id)) {
    if (const doc::Item* item = doc.item_at(*loc)) return Found{item, loc->spread, doc.parent_xf(*loc), true};
  }
  const doc::Item* item = doc::anchored_item(doc, id);
  if (item == nullptr) return std::nullopt;
  const auto p = std::ranges::find(placements, id, &cache::Placement::frame);
  if (p == placements.end()) return Found{item, std::nullopt, {}};
  return Found{item, p->spread, p->xf};
}

// The largest size over the first paragraph's character formatting and every run resolved over it.
double largest_size(const doc::Document& doc, const doc::Story& story) {
  // A story without paragraphs has no formatting to resolve; 12 gives a path frame a height of 1.6
  // * 12 = 19.2.
  if (story.para_count() == 0) return 12.0;
  const doc::CharProps base = doc.styles->resolve_para(story.para_format(0)).second;
  double size = base.size;
  for (const doc::CharRun& run : story.runs()) size = std::max(size, doc.styles->resolve_char(base, run.format).size);
  return size;
}

// The first grid line in spread y and the increment, before the frame's own transform.
struct Grid {
  double start = 0;
  double increment = 0;
};

// A frame with its own grid measures from its chosen reference, and one without takes the
// document's. Off the pages, a page or margin reference falls back to 0. The two frame references
// use the top of the transformed bounding box, which for a rotated frame is its highest corner.
Grid grid_of(const doc::Document& doc, const doc::TextFrameOptions& opts, const doc::Page* page,
             const doc::Item& item, const geom::Affine& frame_xf) {
  const doc::BaselineGrid& dg = doc.settings.baseline_grid;
  if (!opts.baseline_grid) return {page ? page->bounds().y0 + dg.origin(*page) : dg.start, dg.increment};
  const doc::FrameBaselineGrid& g = *opts.baseline_grid;
  double ref = 0;
  switch (g.relative_to) {
    case doc::FrameGridRelative::top_of_page: ref = page ? page->bounds().y0 : 0.0; break;
    case doc::FrameGridRelative::top_margin: ref = page ? page->margin_rect().y0 : 0.0; break;
    case doc::FrameGridRelative::top_of_frame: ref = frame_xf.transform_rect_bbox(item.inner_bounds()).y0; break;
    case doc::FrameGridRelative::top_inset: ref = frame_xf.transform_rect_bbox(item.text_area()).y0; break;
  }
  return {ref + g.start, g.increment};
}

std::optional<FrameSpec> spec_of(const doc::Document& doc, const doc::Story& story, doc::ItemId id,
                                 const std::optional<Found>& found, std::span<const std::uint64_t> firsts,
                                 wrap::WrappingItems& wrapping) {
  if (!found) return std::nullopt;
  const doc::Item& item = *found->item;
  const doc::TextFrame* tf = item.text_frame();
  if (tf == nullptr) return std::nullopt;
  FrameSpec spec;
  spec.item = id;
  spec.options = tf->options;
  const geom::Affine frame_xf = found->parent * item.xf;
  // A transform that cannot be inverted leaves the default one here; such a frame is also given no
  // wrap obstacles, as they could not be brought into its coordinates.
  const geom::Affine to_frame = frame_xf.is_invertible() ? frame_xf.inverse() : geom::Affine{};
  // The middle of the frame's bounding box decides its page: a frame from 500 to 700 over a page
  // edge at 612 has its centre at 600 and belongs to the page on the left.
  const double centre = [&] {
    const geom::Rect b = frame_xf.transform_rect_bbox(item.bounds());
    return (b.x0 + b.x1) / 2;
  }();
  const doc::Spread* spread = found->spread ? doc.spread(*found->spread) : nullptr;
  const std::optional<std::size_t> under = spread ? wrap::page_under(*spread, centre) : std::nullopt;
  const doc::Page* page = under ? &spread->pages[*under] : nullptr;

  // Wrap exclusions from the other items of the spread.
  if (spread != nullptr && !tf->options.ignore_wrap && !tf->options.path && frame_xf.is_invertible()) {
    const wrap::LeftPageTest left = wrap::left_page_test(spread);
    if (const base::Shared<doc::Spread>* value = wrap::spread_value(doc, *found->spread)) {
      for (const std::size_t k : wrapping.of(*value)) {
        const doc::Item& other = *(*value)->items[k];
        if (!wrap::layer_visible(doc, other.layer)) continue;
        wrap::wrap_obstacles(other, {}, to_frame, id, left, 0, spec.exclusions);
      }
    }
  }

  // Page data.
  if (spread != nullptr && found->spread->is_parent()) {
    // A parent spread gives a name but no page index. The side and page rectangles further down
    // are still filled in when the frame lies on one of its pages.
    spec.page_name = spread->parent && !spread->parent->prefix.empty() ? spread->parent->prefix : std::string("A");
  } else if (spread != nullptr && page != nullptr) {
    const std::size_t at = found->spread->index;
    // The document page is the spread's first page plus the position within the spread: first page
    // 3 and position 1 give 4. The document is asked directly when the counted list is too short.
    const std::uint64_t index = (at < firsts.size() ? firsts[at] : doc.first_page_of_spread(at)) + *under;
    spec.page = index;
    spec.page_name = doc.page_name(index);
    const doc::Section* section = doc.section_of(index);
    if (section != nullptr && !section->marker.empty()) spec.section_marker = section->marker;
  }
  if (page != nullptr) {
    spec.left_page = page->side == doc::PageSide::left;
    spec.right_page = page->side == doc::PageSide::right;
    spec.page_rects_known = true;
    spec.page_bounds = to_frame.transform_rect_bbox(page->bounds());
    spec.page_margins = to_frame.transform_rect_bbox(page->margin_rect());
  }

  // Baseline grid, its start carried into frame coordinates.
  const Grid grid = grid_of(doc, tf->options, page, item, frame_xf);
  if (std::isfinite(grid.increment) && grid.increment > 0 && std::isfinite(grid.start)) {
    spec.grid_in_use = true;
    spec.grid_increment = grid.increment;
    // In a rotated or skewed frame the y of a grid line depends on x, so the point at the frame's
    // centre stands for the whole line.
    spec.grid_start = to_frame.apply({centre, grid.start}).y;
  }

  // Text on a path is composed on a straight strip as long as the usable part of the path. With
  // length 300, end 250 and start 20 the strip is 230 wide; it is at least 1 wide however the ends
  // are set. The early return leaves out the outline and the vertical turn, which apply to an area
  // of text.
  if (tf->options.path) {
    const geom::BezPath path = item.path.to_bezpath();
    const double length = geom::warp::PathWarp(path, false).length();
    double usable = length;
    if (tf->options.path->end) usable = std::clamp(finite_or_zero(*tf->options.path->end), 0.0, length);
    const double width = std::max(usable - finite_or_zero(tf->options.path->start), 1.0);
    spec.rect = {0, 0, width, 1.6 * largest_size(doc, story)};
    spec.exclusions.clear();
    return spec;
  }

  spec.rect = item.text_area();
  if (auto outline = outline::FrameOutline::make(item.path.to_bezpath(), tf->options.inset[0]))
    spec.outline = std::make_shared<const outline::FrameOutline>(std::move(*outline));
  // Obstacles and text area must be compared in the same coordinates, so this comes before the
  // vertical turn changes both.
  spec.exclusions.erase(std::remove_if(spec.exclusions.begin(), spec.exclusions.end(),
                                       [&](const wrap::Exclusion& e) { return !wrap::overlaps(e.bounds, spec.rect); }),
                        spec.exclusions.end());

  // Vertical text is composed as if horizontal, so everything placed relative to the area is
  // carried back through the inverse of the vertical transform. That transform is built from the
  // unturned area, so the area itself is replaced last: one 200 wide and 500 high becomes 500 by
  // 200 at the origin.
  if (story.vertical) {
    spec.vertical = true;
    const geom::Affine v = doc::vertical_text_xf(spec.rect);
    const geom::Affine back = v.inverse();
    for (wrap::Exclusion& e : spec.exclusions) e = mapped(std::move(e), back);
    if (spec.page_rects_known) {
      spec.page_bounds = back.transform_rect_bbox(spec.page_bounds);
      spec.page_margins = back.transform_rect_bbox(spec.page_margins);
    }
    if (spec.outline) spec.outline = std::make_shared<const outline::FrameOutline>(spec.outline->transformed(back));
    spec.rect = {0, 0, spec.rect.height(), spec.rect.width()};
  }
  return spec;
}

}  // namespace

// Records follow the story's frame order, but a frame that is not found or holds no text is left
// out, so a record's index may be lower than its frame's. Without a `wrapping` from the caller,
// the lists are held for this call alone.
std::vector<FrameSpec> frame_specs_placed(const doc::Document& doc, doc::StoryId story,
                                          std::span<const cache::Placement> placements, wrap::WrappingItems* wrapping) {
  std::vector<FrameSpec> out;
  const doc::Story* st = doc.story(story);
  if (st == nullptr) return out;
  const auto counted = doc::shared_first_pages(doc);
  const std::vector<std::uint64_t>& firsts = *counted;
  wrap::WrappingItems own;
  wrap::WrappingItems& items = wrapping ? *wrapping : own;
  for (doc::ItemId id : st->frames)
    if (std::optional<FrameSpec> spec = spec_of(doc, *st, id, locate(doc, id, placements), firsts, items))
      out.push_back(std::move(*spec));
  return out;
}

// The first paragraph decides for the whole story; an empty story reads left to right.
bool story_rtl(const doc::Document& doc, const doc::Story& story) {
  return story.para_count() > 0 &&
         doc.styles->resolve_para(story.para_format(0)).first.direction == doc::TextDirection::right_to_left;
}

namespace {

// Whether the memo's records were read from these very inputs (the spread lists by identity).
bool same_inputs(const FrameMemo::ThreadInputs& in, const doc::Document& doc, const doc::Story& story,
                 std::span<const cache::Placement> placements) {
  return in.spreads.same_object(doc.spreads) && in.parents.same_object(doc.parents) && in.layers == doc.layers &&
         in.sections == doc.sections && in.grid == doc.settings.baseline_grid && in.frames == story.frames &&
         in.vertical == story.vertical && std::ranges::equal(in.placements, placements);
}

// What a record reads beside its spread, compared by value.
bool same_document_values(const FrameMemo::ThreadInputs& in, const doc::Document& doc, const doc::Story& story) {
  return in.layers == doc.layers && in.sections == doc.sections && in.grid == doc.settings.baseline_grid &&
         in.vertical == story.vertical;
}

// Derives everything that depends on the direction from the records, so it must run again whenever
// the records or the direction change. Columns and blank frames keep the records' indexes, and the
// blank list is started afresh because the memo may be a copy that already has one.
void lay_out(FrameMemo& memo, bool rtl) {
  memo.rtl = rtl;
  memo.columns = frame_columns(memo.specs, rtl);
  memo.blanks = FrameList();
  memo.blanks.reserve(memo.specs.size());
  for (std::size_t f = 0; f < memo.specs.size(); ++f) {
    FrameText ft;
    ft.frame = memo.specs[f].item;
    ft.columns = memo.columns[f];
    ft.vertical = memo.specs[f].vertical;
    memo.blanks.push_back(std::move(ft));
  }
}

}  // namespace

std::shared_ptr<const FrameMemo> frame_memo(const doc::Document& doc, doc::StoryId id,
                                            std::span<const cache::Placement> placements,
                                            const std::shared_ptr<const FrameMemo>& earlier,
                                            wrap::WrappingItems* wrapping) {
  const doc::Story* story = doc.story(id);
  if (story == nullptr) return nullptr;
  const bool rtl = story_rtl(doc, *story);
  // A keystroke changes nothing the records read: the earlier memo is the answer, whole.
  if (earlier && earlier->reusable && same_inputs(earlier->inputs, doc, *story, placements)) {
    // The direction comes from the text's formatting and is not among the compared inputs. It
    // affects the column order but not the records, so a change needs a copy laid out again; the
    // earlier memo is const and may have other holders.
    if (earlier->rtl == rtl) return earlier;
    auto turned = std::make_shared<FrameMemo>(*earlier);
    lay_out(*turned, rtl);
    return turned;
  }
  auto memo = std::make_shared<FrameMemo>();
  memo->inputs = {.spreads = doc.spreads,
                  .parents = doc.parents,
                  .layers = doc.layers,
                  .sections = doc.sections,
                  .grid = doc.settings.baseline_grid,
                  .frames = story->frames,
                  .vertical = story->vertical,
                  .placements = {placements.begin(), placements.end()}};
  // Otherwise a record is taken over when its frame is the same item on the very same spread,
  // starting on the same page, and nothing else it reads differs.
  const bool lend = earlier && same_document_values(earlier->inputs, doc, *story);
  const auto counted = doc::shared_first_pages(doc);
  const std::vector<std::uint64_t>& firsts = *counted;
  wrap::WrappingItems own;
  wrap::WrappingItems& items = wrapping ? *wrapping : own;
  memo->found.reserve(story->frames.size());
  for (std::size_t i = 0; i < story->frames.size(); ++i) {
    const doc::ItemId item = story->frames[i];
    const std::optional<Found> at = locate(doc, item, placements);
    // The record index is noted before it is known whether a record will follow. If the second of
    // three frames yields none, the indexes are 0, 1, 1, and the second frame's index names the
    // third frame's record. That is why a record's item is compared before it is taken over.
    FrameMemo::Found f{.spread = std::nullopt, .ref = {}, .first_page = 0, .item = item, .record = memo->specs.size()};
    const doc::TextFrame* tf = at && at->item ? at->item->text_frame() : nullptr;
    if (at && at->on_spread && at->spread && tf && !tf->options.path) {
      const doc::SpreadRef ref = *at->spread;
      const doc::SpreadList& list = ref.is_parent() ? *doc.parents : *doc.spreads;
      if (ref.index < list.size()) {
        f.spread = list[ref.index];
        f.ref = ref;
        // Parent spreads have no document pages, so their first page stays 0 and pages added
        // elsewhere do not make their records differ.
        f.first_page = ref.is_parent() || ref.index >= firsts.size() ? 0 : firsts[ref.index];
      }
    }
    // Frames anchored in text, on a path (sized by the story's text) or found nowhere are read
    // from more than their spread.
    if (!f.spread) memo->reusable = false;
    // Frames are matched by position in the thread, so inserting one at the front makes the frames
    // behind it be read again unless the same item stands at the same index.
    const FrameMemo::Found* was = lend && i < earlier->found.size() ? &earlier->found[i] : nullptr;
    if (was && f.spread && was->spread && was->spread->same_object(*f.spread) && was->ref == f.ref &&
        was->first_page == f.first_page && was->item == item && was->record < earlier->specs.size() &&
        earlier->specs[was->record].item == item) {
      memo->specs.push_back(earlier->specs[was->record]);
    } else if (std::optional<FrameSpec> spec = spec_of(doc, *story, item, at, firsts, items)) {
      memo->specs.push_back(std::move(*spec));
      // Counts the records made anew, not those taken over.
      ++memo->read;
    }
    memo->found.push_back(std::move(f));
  }
  lay_out(*memo, rtl);
  return memo;
}

std::vector<FrameSpec> frame_specs(const doc::Document& doc, doc::StoryId story) {
  return frame_specs_placed(doc, story, {});
}

// Draws one rule between each pair of neighbouring columns, from the top of the highest line to
// the foot of the lowest, less the insets, and interrupts it where lines run across it. The result
// is empty for fewer than two columns, no lines, a weight that is not finite and positive, or
// insets that leave no height.
std::vector<geom::Rect> column_rule_rects(std::span<const geom::Rect> columns, std::span<const Line> lines,
                                          const FrameSpec& frame) {
  std::vector<geom::Rect> out;
  const doc::TextFrameOptions& o = frame.options;
  if (columns.size() < 2 || !std::isfinite(o.column_rule_weight) || !(o.column_rule_weight > 0) || lines.empty())
    return out;
  double top = INFINITY, bottom = -INFINITY;
  for (const Line& l : lines) {
    top = std::min(top, l.baseline - l.ascent);
    bottom = std::max(bottom, l.baseline + l.descent);
  }
  const double y0 = top + finite_or_zero(o.column_rule_top_inset);
  const double y1 = bottom - finite_or_zero(o.column_rule_bottom_inset);
  if (!(y1 > y0)) return out;
  std::vector<geom::Rect> cols(columns.begin(), columns.end());
  // Columns may arrive in right-to-left filling order; neighbours must be adjacent by position for
  // the gap between them to be measured.
  std::ranges::sort(cols, {}, &geom::Rect::x0);
  const double half = std::min(o.column_rule_weight, k_max_rule_weight) / 2;
  for (std::size_t i = 0; i + 1 < cols.size(); ++i) {
    // Columns 0 to 100 and 112 to 212 put the centre line at 106; a weight of 1 then covers 105.5
    // to 106.5 when the offset is 0.
    const double x = (cols[i].x1 + cols[i + 1].x0) / 2 + finite_or_zero(o.column_rule_offset);
    // Lines crossing the centre line, merged per paragraph.
    std::map<std::uint64_t, std::pair<double, double>> cuts;
    for (const Line& l : lines) {
      if (!(l.x0 < x && l.x1 > x)) continue;
      const double t = l.baseline - l.ascent, b = l.baseline + l.descent;
      // Merging gives a paragraph one cut from its first crossing line to its last, so no scraps
      // of rule appear between its lines.
      auto [it, fresh] = cuts.try_emplace(l.para, t, b);
      if (!fresh) it->second = {std::min(it->second.first, t), std::max(it->second.second, b)};
    }
    std::vector<std::pair<double, double>> sorted;
    for (const auto& [para, ext] : cuts) sorted.push_back(ext);
    // The map is ordered by paragraph, while the walk below needs the cuts from top to bottom.
    std::ranges::sort(sorted);
    double from = y0;
    // `from` is the foot of what has been dealt with. With a rule from 0 to 300 and a cut from 100
    // to 140, the pieces are 0 to 100 and 140 to 300. Taking the larger foot keeps a cut nested in
    // an earlier one from moving `from` back up.
    for (const auto& [t, b] : sorted) {
      if (t > from) out.push_back({x - half, from, x + half, std::min(t, y1)});
      from = std::max(from, b);
      if (from >= y1) break;
    }
    if (from < y1) out.push_back({x - half, from, x + half, y1});
  }
  return out;
}

// Moves on to the next frame when asked to, otherwise to the next sub-column of a split paragraph,
// otherwise to the next column.
void advance_placement_column(Cursor& cursor, bool next_frame, std::span<const std::vector<geom::Rect>> columns) {
  if (next_frame) {
    cursor.restart_frame(cursor.frame + 1, columns.size());
    return;
  }
  // A sub-column that took no lines does not lead to the next one, which starts at the same top;
  // the cursor leaves the column instead. Resetting the count below makes this test apply to each
  // sub-column anew.
  if (cursor.split && cursor.split->sub_column + 1 < cursor.split->count && cursor.split->lines > 0) {
    SplitState& s = *cursor.split;
    ++s.sub_column;
    s.lines = 0;
    cursor.y = s.top;
    return;
  }
  cursor.next_column(columns);
}

}  // namespace vt::compose
