#include "engine/flow_compose.h"

#include <algorithm>
#include <memory>

#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/frame_thread.h"
#include "compose/resume.h"
#include "compose/vars.h"
#include "compose/wrap_among.h"
#include "doc/mark_records.h"
#include "doc/text_variable.h"

namespace vt::engine::flow {

namespace {

// A field added to the frame record must join `same_spec`.
static_assert(sizeof(compose::FrameSpec) == 552, "compare the new field of FrameSpec in same_spec");

bool same_spec(const compose::FrameSpec& a, const compose::FrameSpec& b) {
  const bool outlines = a.outline == b.outline || (a.outline && b.outline && *a.outline == *b.outline);
  return outlines && a.page == b.page && a.options == b.options && a.exclusions == b.exclusions && a.item == b.item &&
         a.rect == b.rect && a.vertical == b.vertical && a.left_page == b.left_page && a.cell_flag == b.cell_flag &&
         a.right_page == b.right_page && a.grid_in_use == b.grid_in_use && a.grid_start == b.grid_start &&
         a.grid_increment == b.grid_increment && a.page_rects_known == b.page_rects_known &&
         a.page_bounds == b.page_bounds && a.page_margins == b.page_margins && a.page_name == b.page_name &&
         a.section_marker == b.section_marker;
}

/// Every frame of the story stands on a spread: none is anchored in another story's text, where
/// its host would place it.
bool frames_on_spreads(const doc::Document& d, const doc::Story& s) {
  return std::ranges::all_of(s.frames, [&](doc::ItemId f) {
    const std::optional<doc::ItemLoc> loc = d.find(f);
    const doc::Spread* spread = loc ? d.spread(loc->spread) : nullptr;
    return spread != nullptr && loc->top() < spread->items.size();
  });
}

/// Composed alone: no neighbour's text wrap and no placement by a host, neither of which the frame
/// records show.
bool composes_alone(const doc::Document& d, doc::StoryId id) {
  const doc::Story* s = d.story(id);
  return s && frames_on_spreads(d, *s) && compose::wrap::neighbours(d, id).empty();
}

/// The same story but for its frame list.
bool same_but_frames(const doc::Story& a, const doc::Story& b) {
  if (&a == &b) return true;
  const auto& x = a.pieces();
  const auto& y = b.pieces();
  if (x.size() != y.size() || !std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
        return p.same_object(q);
      }))
    return false;
  doc::StoryFields f = a;
  doc::StoryFields g = b;
  f.frames.clear();
  g.frames.clear();
  f.rev = g.rev = 0;
  return f == g;
}

/// What the cache's signature of the story reads of the document beyond the story and its frames.
std::vector<std::uint64_t> document_words(const doc::Document& d, doc::StoryId id) {
  std::vector<std::uint64_t> words = compose::cache::story_words(d, id);
  const std::size_t own = compose::cache::signature(d, id).words.size();
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min(own, words.size())));
  return words;
}

bool same_settings(const doc::Document& a, const doc::Document& b) {
  return a.styles.same_object(b.styles) && compose::cache::sections_hash(a.sections) == compose::cache::sections_hash(b.sections) &&
         a.font_scope == b.font_scope && a.settings.baseline_grid == b.settings.baseline_grid;
}

std::uint64_t placed_paragraphs(const compose::ComposedStory& c, const doc::Document& d) {
  if (c.resume) return c.resume->placed;
  const doc::Story* s = d.story(c.story);
  return s ? s->para_count() : 0;
}

}  // namespace

bool cache_composes_alike(const doc::Document& document, doc::StoryId story) {
  const doc::Story* s = document.story(story);
  if (!s || !composes_alone(document, story) || s->record_count(doc::MarkKind::xref) > 0) return false;
  return !compose::vars::any_mark_char(*s, [](char32_t c) { return doc::vars::var_index(c).has_value(); });
}

void StoryCompositions::seed(const doc::Document& document, compose::SharedComposition composition) {
  if (!composition) return;
  last_ = Last{document, compose::frame_specs(document, story_), std::move(composition)};
}

std::optional<std::size_t> StoryCompositions::same_until(const doc::Document& document,
                                                         const std::vector<compose::FrameSpec>& specs) const {
  if (!last_ || !start_inside_) return std::nullopt;
  const doc::Document& was = last_->document;
  const doc::Story* now_story = document.story(story_);
  const doc::Story* was_story = was.story(story_);
  if (!now_story || !was_story || !same_but_frames(*now_story, *was_story) || !same_settings(document, was) ||
      !composes_alone(document, story_) || !composes_alone(was, story_) ||
      document_words(document, story_) != document_words(was, story_))
    return std::nullopt;
  const std::vector<compose::FrameSpec>& old = last_->specs;
  std::size_t k = 0;
  while (k < old.size() && k < specs.size() && same_spec(old[k], specs[k])) ++k;
  return k;
}

compose::SharedComposition StoryCompositions::compose(const doc::Document& document) {
  const Counts was = counts_;
  std::vector<compose::FrameSpec> specs = compose::frame_specs(document, story_);
  const std::optional<std::size_t> same = same_until(document, specs);
  compose::SharedComposition made;
  if (same && *same == specs.size() && *same == last_->specs.size()) {
    ++counts_.reused;
    made = last_->composition;
  } else if (same && *same > 0 && *same <= last_->composition->frames.size() && last_->composition->resume) {
    // The earlier composition in this value's frames: its own up to the first that differs, then
    // empty ones under this value's ids, which the start inside never reads past.
    auto from = std::make_shared<compose::ComposedStory>(*last_->composition);
    from->frames.resize(*same);
    for (std::size_t f = from->frames.size(); f < specs.size(); ++f) {
      compose::FrameText empty;
      empty.frame = specs[f].item;
      from->frames.push_back(std::move(empty));
    }
    const doc::Story& s = *document.story(story_);
    const std::size_t n = s.para_count();
    compose::cache::ComposeOptions options;
    options.resume = std::make_shared<const compose::cache::Resume>(
        compose::cache::Resume{.from = std::move(from), .first = n, .old_end = n, .new_end = n, .frames_from = *same});
    made = std::make_shared<const compose::ComposedStory>(compose::compose_story(document, story_, options));
    ++counts_.resumed;
    counts_.paragraphs += placed_paragraphs(*made, document);
  } else {
    made = std::make_shared<const compose::ComposedStory>(
        compose::compose_story(document, story_, compose::cache::ComposeOptions{}));
    ++counts_.fresh;
    counts_.paragraphs += placed_paragraphs(*made, document);
  }
  last_ = Last{document, std::move(specs), made};
  if (also_) {
    *also_ += Counts{.fresh = counts_.fresh - was.fresh,
                     .resumed = counts_.resumed - was.resumed,
                     .reused = counts_.reused - was.reused,
                     .paragraphs = counts_.paragraphs - was.paragraphs};
  }
  return made;
}

}  // namespace vt::engine::flow
