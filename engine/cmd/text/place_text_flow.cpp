// Frames for flowing text: the page rectangles new frames take, the fit estimate of a story and
// autoflow with its clean-up.

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/utf8.h"
#include "compose/cache.h"
#include "compose/driver.h"
#include "compose/entry.h"
#include "doc/item.h"
#include "doc/pagination.h"
#include "doc/story_marks.h"
#include "doc/threading.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/place_text.h"
#include "engine/compose_seams.h"

namespace vt::engine::cmd::place_text {

namespace {

// The tolerance is absolute, 0.01 in document units, so a frame whose edge differs from a column's
// edge only by rounding still counts as standing on it. A NaN compares false, so it matches
// nothing.
bool near(double a, double b) { return std::fabs(a - b) <= 0.01; }

// `step` uses this to find which column of its page the story's last frame fills. All four edges
// must agree; a frame that only overlaps a column, or is shorter than it, doesn't match.
bool same_rect(const geom::Rect& a, const geom::Rect& b) {
  return near(a.x0, b.x0) && near(a.y0, b.y0) && near(a.x1, b.x1) && near(a.y1, b.y1);
}

// The test subtracts from the maximum instead of adding first, since unsigned addition would wrap
// before it could be checked. With `a` one below the maximum and `b` 2, the result is the maximum,
// not 0.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

/// The break character starting at `at` in `text`, by its three UTF-8 bytes (every break is one of
/// U+E002 to U+E004, U+E011, U+E012).
bool break_at(std::string_view text, std::size_t at) {
  // The cast matters where `char` is signed: the byte 0xEE would then be negative and never equal
  // 0xEE. The length test comes first, so a lead byte cut off by the end of `text` is no break and
  // nothing past the end is read.
  if (at + 3 > text.size() || static_cast<unsigned char>(text[at]) != 0xEE) return false;
  const base::utf8::Decoded d = base::utf8::decode(text, at);
  return d.length == 3 && doc::is_break_char(d.code_point);
}

/// The offsets in [start, end) where a break character begins; each search stays inside the range.
template <class F>
void each_break(std::string_view text, std::size_t start, std::size_t end, F&& f) {
  // Cutting the view at `end` keeps the search from running on through the rest of a long story,
  // and a break whose three bytes cross `end` isn't reported. `f` gives false to stop the walk and
  // true to go on.
  const std::string_view range = text.substr(0, end);
  for (std::size_t at = range.find('\xEE', start); at != std::string_view::npos; at = range.find('\xEE', at + 1))
    if (break_at(range, at) && !f(at)) return;
}

// Any break counts here, even one hidden or deleted, because this only decides whether a frame is
// left out of the sample in `measure`. The walk ends at the first hit.
bool holds_break(std::string_view text, std::size_t start, std::size_t end) {
  bool found = false;
  each_break(text, start, end, [&](std::size_t) {
    found = true;
    return false;
  });
  return found;
}

/// Whether composition honours the break character at `at`: not deleted by tracked changes, not
/// hidden by conditions. `compose::visible_break` asks the same but finds the paragraph ranges again
/// on every call, which over every break of a long story would be quadratic.
bool break_shows(const doc::Document& d, const doc::Story& s, std::size_t at) {
  // The break's own character decides, so the format is taken from the run that begins at or
  // covers `at`. Counting a hidden or deleted break would ask for a frame that composition never
  // starts.
  const doc::CharProps props = d.styles->resolve_char(doc::CharProps{}, s.format_after(at));
  return props.change != doc::ChangeMark::deleted && !d.conditions_hide(props.conditions);
}

/// Each paragraph's resolved "startParagraph": its own override, else its style's (resolved once
/// per style name).
class StartRule {
 public:
  StartRule(const doc::Document& d, const doc::Story& s) : doc_(d), story_(s) {}
  doc::StartParagraph operator()(std::size_t para) {
    const doc::ParaFormat& format = story_.para_format(para);
    // An override on the paragraph wins without the style being resolved at all. The map is keyed
    // by style name alone, so an object of this class is good only while the document's styles
    // stay unchanged; `measure` makes a new one per call.
    if (const doc::StartParagraph* own = format.para.start_paragraph()) return *own;
    auto it = by_style_.find(format.style);
    if (it == by_style_.end())
      it = by_style_.emplace(format.style, doc_.styles->resolve_para_style(format.style).first.start_paragraph).first;
    return it->second;
  }

 private:
  const doc::Document& doc_;
  const doc::Story& story_;
  std::unordered_map<std::string, doc::StartParagraph> by_style_;
};

// Turns one composition into the numbers `step` plans with: how much text an ordinary frame holds,
// and how many frame starts the leftover text forces whatever its length. `c` must be composed
// from `d` as it is now, since its offsets are applied to the story's text directly.
FitEstimate measure(const doc::Document& d, doc::StoryId id, const compose::ComposedStory& c) {
  FitEstimate e;
  e.overset = c.is_overset();
  const doc::Story* s = d.story(id);
  e.overset_start = c.overset.value_or(s ? s->len() : 0);
  if (!s) return e;
  const std::string text = s->text();
  const std::size_t len = text.size();
  const std::vector<doc::ByteRange> ranges = s->para_ranges();
  const std::vector<bool> deleted = compose::deleted_paras(d, *s, ranges);
  const std::size_t n = ranges.size();
  StartRule start_rule(d, *s);
  // Gives the first paragraph from `p` on that isn't deleted whole, or `n` when none is left, so
  // callers must compare with `n` before using it.
  const auto next_kept = [&](std::size_t p) {
    while (p < n && p < deleted.size() && deleted[p]) ++p;
    return p;
  };
  // 2. The sample of frames filled by running text.
  for (const compose::FrameText& f : c.frames) {
    if (f.start >= f.end || f.end > len) continue;
    const auto start = static_cast<std::size_t>(f.start), end = static_cast<std::size_t>(f.end);
    if (!base::utf8::is_boundary(text, start) || !base::utf8::is_boundary(text, end)) continue;
    // A frame with a break inside may be partly empty, and counting it would lower the average and
    // ask for too many frames.
    if (holds_break(text, start, end)) continue;
    const bool ends_para = text[end - 1] == '\n';
    // A frame ending at a paragraph's end may have been cut short by the next paragraph's start
    // rule. The newline can lie just inside the frame or just after it: in "ab\ncd" an end of 3 is
    // already in paragraph 1, while an end of 2 is still in paragraph 0, hence the added 1. Both
    // look at paragraph 1.
    if (ends_para || (end < len && text[end] == '\n')) {
      const std::size_t next = next_kept(ends_para ? s->para_at(end) : s->para_at(end) + 1);
      if (next < n && start_rule(next) != doc::StartParagraph::anywhere) continue;
    }
    ++e.filled_frames;
    e.filled_bytes += end - start;
  }
  // 3., 4. Frame starts the overset text forces.
  if (!e.overset) return e;
  const std::size_t os = std::min<std::size_t>(static_cast<std::size_t>(e.overset_start), len);
  const std::size_t holding = s->para_at(os);
  // `first` is the first paragraph whose start lies in the overset text. In "ab\ncd", overset from
  // 3 begins paragraph 1 itself, so `first` is 1; overset from 1 lies inside paragraph 0, whose
  // start is already placed, so `first` is again 1 while `holding` is 0.
  const std::size_t first = (os == 0 || text[os - 1] == '\n') ? holding : holding + 1;
  std::uint64_t forced = 0;
  // The nearest earlier paragraph that is not deleted whole, carried along the walk.
  std::optional<std::size_t> kept_before;
  // Counts down with `k` one above the index looked at, since an unsigned index can't go below 0
  // to end the loop.
  for (std::size_t k = std::min(first, n); k > 0; --k)
    if (!(k - 1 < deleted.size() && deleted[k - 1])) {
      kept_before = k - 1;
      break;
    }
  // Whether the paragraph's last character is a break that shows, which pushes the next kept
  // paragraph into a new frame. An empty paragraph has no last character and gives false.
  const auto follows_break = [&](std::size_t k) {
    const doc::ByteRange r = ranges[k];
    if (r.end <= r.start) return false;
    const std::size_t last = base::utf8::prev_boundary(text, r.end);
    return last >= r.start && break_at(text, last) && break_shows(d, *s, last);
  };
  for (std::size_t p = first; p < n; ++p) {
    if (p < deleted.size() && deleted[p]) continue;
    // One start is counted even when both reasons hold, because the paragraph moves only once.
    if (start_rule(p) != doc::StartParagraph::anywhere || (kept_before && follows_break(*kept_before)))
      forced = saturating_add(forced, 1);
    // Only kept paragraphs get here, so a paragraph deleted whole doesn't hide the break that ends
    // the one before it.
    kept_before = p;
  }
  // Starts at `holding`, not `first`, because the paragraph that is split by the overset point may
  // still have breaks in its remaining part.
  for (std::size_t p = holding; p < n; ++p) {
    if (p < deleted.size() && deleted[p]) continue;
    const doc::ByteRange r = ranges[p];
    if (r.end <= os) continue;
    each_break(text, std::max(r.start, os), r.end, [&](std::size_t at) {
      // A break closing its paragraph was already counted at the next paragraph's start. In a
      // paragraph of 7 bytes a break at 2 ends at 5 and counts here; if the paragraph were 5 bytes
      // long, it would be skipped. A closing break with no kept paragraph after it forces nothing.
      if (at + 3 != r.end && break_shows(d, *s, at))
        forced = saturating_add(forced, 1);
      return true;
    });
  }
  e.forced_breaks = forced;
  return e;
}

EngineError flow_error(std::string_view command, std::string_view reason) {
  return EngineError::invalid_params(command, reason);
}

/// The run's bookkeeping and its steps, on the working copy.
class Flow {
 public:
  // `command` is kept as a view, so its text must outlive the run. The cached composition is taken
  // only when the cache composes this story alike; otherwise the first pass composes without it.
  Flow(doc::Document& d, doc::StoryId story, std::uint32_t limit, std::string_view command, bool frame_columns,
       AutoflowCounts& counts, compose::cache::Cache* cache, bool start_inside)
      : d_(d), story_(story), limit_(limit), command_(command), frame_columns_(frame_columns), counts_(counts),
        compositions_(story, start_inside), cache_(cache) {
    if (cache && flow::cache_composes_alike(d_, story_))
      compositions_.seed(d_, cache->get(d_, story_, compose::cache::ShownOn::none()));
  }

  // Each turn of the loop composes, and while text is left over, lets `step` add frames from one
  // source only, then composes again to see the effect. Early returns undo nothing: `d_` is the
  // copy that `autoflow` drops on failure.
  std::expected<std::uint32_t, EngineError> run() {
    // 1.
    const doc::Story* s = d_.story(story_);
    if (!s || s->frames.empty()) return std::unexpected(flow_error(command_, "the story has no frame"));
    const std::optional<doc::ItemLoc> where = d_.find(s->frames.back());
    // Every new frame is placed relative to the last frame's document page, and a parent spread
    // gives no such page.
    if (!where || where->spread.is_parent())
      return std::unexpected(flow_error(command_, "autoflow works only from a frame on a document page"));
    // 2.
    rtl_ = s->direction == doc::TextDirection::right_to_left;
    // Vertical text and `frame_columns` both take one margin rectangle per page; this also sets
    // the frames per page that `step` reckons with.
    whole_ = s->vertical || frame_columns_;
    // 3.
    std::optional<std::uint64_t> last_start;
    for (bool first_pass = true;; first_pass = false) {
      ++counts_.passes;
      ++counts_.compositions;
      const compose::SharedComposition composed = compose();
      const compose::ComposedStory& c = *composed;
      if (!c.is_overset()) break;
      // Checked before the estimate, which reads the whole story, is worked out for nothing.
      if (inserted_last_pass_) {
        // With overset text at 500 when pages are inserted, and still at 500 on the next pass, the
        // count is 1 and pages are inserted once more; 500 again makes it 2 and ends the run. Any
        // movement sets it back to 0.
        stalled_ = last_start == c.overset ? stalled_ + 1 : 0;
        if (stalled_ >= 2) return std::unexpected(stopped());
      }
      // Set only after the comparison above, which needs the earlier pass's value.
      last_start = c.overset;
      inserted_last_pass_ = false;
      // `measure` is finished before `step` changes the document, so the estimate and the
      // composition describe the same frames.
      if (auto pass = step(measure(d_, story_, c), first_pass); !pass) return std::unexpected(std::move(pass.error()));
    }
    // 4.
    if (auto done = clean_up(); !done) return std::unexpected(std::move(done.error()));
    // The next keystroke starts inside the flowed value's own composition, not the one before the
    // flow: composed once more when the clean-up took frames off, from inside the last pass's.
    if (cache_) {
      // The clean-up composed before it removed frames, so its result still lists them. Without
      // this second composition the cache would get one that doesn't match the flowed document.
      if (taken_off_) {
        ++counts_.compositions;
        (void)compose();
      }
      // Reached only when the whole run has succeeded, so a failed run hands over no composition
      // of a copy that is thrown away.
      compositions_.hand_over(*cache_);
    }
    // 5.
    return inserted_;
  }

 private:
  EngineError stopped() const { return flow_error(command_, fmt::format("autoflow stopped after {} pages", limit_)); }

  std::expected<doc::ItemId, EngineError> last_frame() const {
    const doc::Story* s = d_.story(story_);
    if (!s || s->frames.empty()) return std::unexpected(flow_error(command_, "the story has no frame"));
    return s->frames.back();
  }

  // A last frame that stands on no page counts as being on the last page, so new pages follow the
  // end of the document.
  std::size_t page_of(doc::ItemId frame) const {
    if (const auto p = d_.page_of_item(frame)) return static_cast<std::size_t>(*p);
    const std::size_t n = d_.page_count();
    return n == 0 ? 0 : n - 1;
  }

  /// One frame in each rectangle, threaded in order after the story's last frame.
  std::expected<std::size_t, EngineError> add_frames(std::size_t spread, std::span<const geom::Rect> rects,
                                                     const doc::Page* columns_from) {
    auto last = last_frame();
    if (!last) return std::unexpected(std::move(last.error()));
    // `prev` moves on with each frame. Threading them all after the same frame would not keep the
    // order of the rectangles.
    doc::ItemId prev = *last;
    for (const geom::Rect& r : rects) {
      auto added = add_flow_frame(d_, spread, r, d_.default_layer(), prev);
      if (!added) return std::unexpected(std::move(added.error()));
      if (columns_from)
        d_.update_item(*added, [&](doc::Item& item) {
          if (doc::TextFrame* t = item.text_frame_mut()) {
            // With `frame_columns` a single frame covers the margin area and splits itself into
            // the page's columns; at least 1 is stored even when the page's count is 0.
            t->options.columns = std::max<std::uint32_t>(columns_from->columns.count, 1);
            t->options.gutter = columns_from->columns.gutter;
          }
        });
      // Recorded in thread order, which lets `clean_up` take frames off from the back.
      added_.push_back(*added);
      ++counts_.frames_added;
      prev = *added;
    }
    return rects.size();
  }

  // Tries three sources in order, and returns after the first that applies: the remaining columns
  // of the frame's page (first pass only), existing later pages, then inserted pages. The estimate
  // only sets how many pages are taken at once; the next composition decides whether that was
  // enough.
  std::expected<void, EngineError> step(const FitEstimate& e, bool first_pass) {
    // 2.
    std::uint64_t need = e.forced_breaks;
    if (e.filled_frames > 0) {
      const std::uint64_t average = std::max<std::uint64_t>(e.filled_bytes / e.filled_frames, 1);
      const doc::Story* s = d_.story(story_);
      const std::uint64_t left = s && s->len() > e.overset_start ? s->len() - e.overset_start : 0;
      // Rounded up: 3 sampled frames holding 3000 bytes give an average of 1000, so 2500 bytes
      // left need 3 frames, plus the forced starts. Without a sample only the forced starts count.
      need = saturating_add(need, left / average + (left % average != 0 ? 1 : 0));
    }
    // 3.
    auto last = last_frame();
    if (!last) return std::unexpected(std::move(last.error()));
    const std::size_t page = page_of(*last);
    // 4.
    if (first_pass) {
      const std::vector<geom::Rect> rects = flow_rects(d_, rtl_, whole_, page);
      const doc::Item* item = d_.item(*last);
      const auto match = item ? std::ranges::find_if(rects, [&](const geom::Rect& r) { return same_rect(r, item->bounds()); })
                              : rects.end();
      const std::optional<doc::PageLoc> loc = d_.page_loc(page);
      // With three columns and the frame on the second, only the third is added. A frame on the
      // last column, or one that matches no column, goes on to the later pages.
      if (match != rects.end() && match + 1 != rects.end() && loc) {
        auto added = add_frames(loc->spread, std::span(match + 1, rects.end()), nullptr);
        if (!added) return std::unexpected(std::move(added.error()));
        return {};
      }
    }
    // 5.
    need = std::max<std::uint64_t>(need, 1);
    // Kept across passes and never lowered, so a page already visited isn't filled twice, even if
    // it gave no rectangles and the last frame is still on an earlier page.
    next_page_ = std::max(page + 1, next_page_);
    // 6.
    if (!frame_columns_ && next_page_ < d_.page_count()) {
      do {
        const std::optional<doc::PageLoc> loc = d_.page_loc(next_page_);
        if (!loc) break;
        const std::vector<geom::Rect> rects = flow_rects(d_, rtl_, whole_, next_page_);
        auto added = add_frames(loc->spread, rects, nullptr);
        if (!added) return std::unexpected(std::move(added.error()));
        // A need of 5 on pages of two columns goes 5, 3, 1, 0 and takes three pages. The
        // comparison keeps the unsigned value from wrapping below 0.
        need = need > *added ? need - *added : 0;
        ++next_page_;
      } while (next_page_ < d_.page_count() && need > 0);
      return {};
    }
    // 7.
    if (inserted_ >= limit_) return std::unexpected(stopped());
    const doc::Page* here = d_.page(page);
    const std::uint64_t per_page =
        whole_ ? 1 : std::max<std::uint64_t>(here ? here->column_rects().size() : 1, 1);
    // Rounded up, then capped by what is left of the limit: a need of 7 at two columns a page
    // wants 4 pages, but gets 3 when only 3 are allowed. The minimum is taken before the cast, so
    // a saturated need can't be cut down to a wrong number.
    const std::uint64_t wanted = need / per_page + (need % per_page != 0 ? 1 : 0);
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, limit_ - inserted_));
    // Copied out before the insertion, after which `here` is no longer used, as the pages it
    // points into change.
    const std::optional<doc::SpreadId> parent = here ? here->parent : std::nullopt;
    const std::vector<doc::PageId> made = doc::insert_pages(d_, page, count, parent);
    // Pages are remembered by id because their indices shift when pages are inserted or deleted.
    inserted_pages_.insert(made.begin(), made.end());
    // Built after the insertion, when the indices are final for this pass; adding frames doesn't
    // change them. One map spares a walk over all spreads for each new page.
    const std::unordered_map<doc::PageId, std::size_t> index = page_indices();
    for (const doc::PageId id : made) {
      const auto at = index.find(id);
      const std::optional<doc::PageLoc> loc = at == index.end() ? std::nullopt : d_.page_loc(at->second);
      if (!loc) return std::unexpected(flow_error(command_, "page insert failed"));
      const std::vector<geom::Rect> rects = flow_rects(d_, rtl_, whole_, at->second);
      const doc::Page* columns = frame_columns_ ? d_.page(at->second) : nullptr;
      auto added = add_frames(loc->spread, rects, columns);
      if (!added) return std::unexpected(std::move(added.error()));
      ++inserted_;
    }
    inserted_last_pass_ = true;
    return {};
  }

  std::unordered_map<doc::PageId, std::size_t> page_indices() const {
    std::unordered_map<doc::PageId, std::size_t> out;
    std::size_t k = 0;
    for (const auto& spread : *d_.spreads)
      for (const doc::Page& p : spread->pages) out.emplace(p.id, k++);
    return out;
  }

  bool other_item_on(std::size_t page, doc::ItemId frame) const {
    for (const auto& spread : *d_.spreads)
      for (const auto& item : spread->items)
        if (item->id != frame && d_.page_of_item(item->id) == page) return true;
    return false;
  }

  /// The story composed in the working copy as it is now, from inside the composition before.
  compose::SharedComposition compose() {
    compose::SharedComposition c = compositions_.compose(d_);
    counts_.composed = compositions_.counts();
    return c;
  }

  // Takes empty frames off from the end of the thread, using one composition throughout: removing
  // an empty trailing frame moves no text in the frames before it.
  std::expected<void, EngineError> clean_up() {
    ++counts_.compositions;
    const compose::SharedComposition composed = compose();
    const compose::ComposedStory& c = *composed;
    while (!added_.empty()) {
      const doc::ItemId frame = added_.back();
      const doc::Story* s = d_.story(story_);
      // Only frames this run added are candidates, and the story keeps at least one frame. The
      // loop also ends if the last frame isn't the one recorded.
      if (!s || s->frames.size() < 2 || s->frames.back() != frame) break;
      const compose::FrameText* composed = c.frame(frame);
      // The first frame that holds text ends the clean-up, so an empty frame between filled ones
      // stays. A frame the composition doesn't list counts as empty.
      if (composed && composed->start < composed->end) break;
      const std::optional<std::uint64_t> page = d_.page_of_item(frame);
      const std::optional<std::uint64_t> prev_page = d_.page_of_item(s->frames[s->frames.size() - 2]);
      const doc::Page* p = page ? d_.page(static_cast<std::size_t>(*page)) : nullptr;
      // An inserted page goes only with its first story frame. With two empty columns on it, the
      // second frame is removed alone, because the frame before it is on the same page; removing
      // the first then takes the page too.
      if (page && page != prev_page && p && inserted_pages_.contains(p->id)) {
        // Something else stands on the page, so the page and this frame are both kept and the
        // clean-up ends.
        if (other_item_on(static_cast<std::size_t>(*page), frame)) break;
        if (auto gone = d_.remove_item(frame); !gone) return std::unexpected(EngineError::from(gone.error()));
        // Read afresh for each frame, since deleting a page renumbers those after it.
        const std::size_t index = static_cast<std::size_t>(*page);
        if (auto gone = doc::delete_pages(d_, std::span<const std::size_t>(&index, 1)); !gone)
          return std::unexpected(EngineError::from(gone.error()));
        --inserted_;
      } else if (auto gone = d_.remove_item(frame); !gone) {
        return std::unexpected(EngineError::from(gone.error()));
      }
      // Popped only once the removal has succeeded, so the back of the list again matches the
      // story's last frame.
      added_.pop_back();
      taken_off_ = true;
    }
    return {};
  }

  doc::Document& d_;
  doc::StoryId story_;
  std::uint32_t limit_;
  std::string_view command_;
  bool frame_columns_;
  AutoflowCounts& counts_;
  flow::StoryCompositions compositions_;
  compose::cache::Cache* cache_;
  bool rtl_ = false;
  bool whole_ = false;
  // Net count: raised per inserted page once its frames are placed, lowered for each page the
  // clean-up deletes.
  std::uint32_t inserted_ = 0;
  std::size_t next_page_ = 0;
  std::vector<doc::ItemId> added_;
  std::unordered_set<doc::PageId> inserted_pages_;
  bool inserted_last_pass_ = false;
  bool taken_off_ = false;
  std::uint32_t stalled_ = 0;
};

}  // namespace

std::vector<geom::Rect> flow_rects(const doc::Document& document, bool right_to_left, bool whole_area,
                                   std::size_t page) {
  const doc::Page* p = document.page(page);
  if (!p) return {};
  // The margin area is a single rectangle, so the reading direction makes no difference here.
  if (whole_area) return {p->margin_rect()};
  std::vector<geom::Rect> rects = p->column_rects();
  if (right_to_left) std::ranges::reverse(rects);
  return rects;
}

std::expected<doc::ItemId, EngineError> add_flow_frame(doc::Document& document, std::size_t spread,
                                                       const geom::Rect& rect, doc::LayerId layer, doc::ItemId from) {
  // The frame gets a story of its own first, since it must exist before it can be threaded. If
  // threading is refused, the frame stays in `document`; `autoflow` is unaffected because it
  // discards its copy.
  auto made = document.add_text_frame(doc::SpreadRef::doc_spread(spread), {rect.x0, rect.y0}, {rect.x1, rect.y1},
                                      layer, "", doc::ParaFormat{});
  if (!made) return std::unexpected(EngineError::from(made.error()));
  if (auto threaded = doc::thread(document, from, made->first); !threaded)
    return std::unexpected(EngineError::from(threaded.error()));
  return made->first;
}

FitEstimate fit(const doc::Document& document, doc::StoryId story) {
  return measure(document, story, compose::compose_story(document, story, compose::cache::ComposeOptions{}));
}

std::expected<std::uint32_t, EngineError> autoflow(doc::Document& document, doc::StoryId story,
                                                   std::uint32_t page_limit, std::string_view command,
                                                   bool frame_columns, AutoflowCounts* counts,
                                                   compose::cache::Cache* cache, bool start_inside) {
  AutoflowCounts local;
  // All work is done on this copy and moved back only on success. The counts are written directly
  // to the caller's object, so they are filled in even when the run fails.
  doc::Document work = document;
  auto done =
      Flow(work, story, page_limit, command, frame_columns, counts ? *counts : local, cache, start_inside).run();
  if (done) document = std::move(work);
  return done;
}

void fill_autoflow_seam(Seams& seams) {
  seams.autoflow = [](doc::Document& d, doc::StoryId story, std::uint32_t limit, std::string_view name,
                      bool frame_columns, CompositionCache* cache) -> std::expected<void, EngineError> {
    // The seam's callers get success or the error only; the number of inserted pages is dropped.
    // Without a cache, the run neither starts from a stored composition nor hands one back.
    auto done = autoflow(d, story, limit, name, frame_columns, nullptr, cache ? composer_cache(*cache) : nullptr);
    if (!done) return std::unexpected(std::move(done.error()));
    return {};
  };
}

}  // namespace vt::engine::cmd::place_text
