/*
 * Composes one story for a succession of document values, reusing as much of the previous result
 * as the values allow. Each call gathers the story's frame records, compares them with those kept
 * from the last call, and then returns the kept composition, starts inside it, or composes from
 * the beginning. The kept document, records and composition are replaced together, because the
 * next comparison reads them as one set. Seeding can supply the first set from outside.
 */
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

/// Composed alone: no neighbour's text wrap and no placement by a host, neither of which the frame
/// records show.
bool composes_alone(const doc::Document& d, doc::StoryId id) {
  const doc::Story* s = d.story(id);
  return s && compose::cache::frames_on_spreads(d, *s) && compose::wrap::neighbours(d, id).empty();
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

namespace {

/// The story's records in `document`, lent those of `earlier`; none for a story it lacks.
std::shared_ptr<const compose::FrameMemo> memo_of(const doc::Document& document, doc::StoryId story,
                                                  const std::shared_ptr<const compose::FrameMemo>& earlier) {
  auto memo = compose::frame_memo(document, story, {}, earlier);
  // An empty memo stands in for null, so compose can read its frame specs without a check.
  return memo ? memo : std::make_shared<const compose::FrameMemo>();
}

}  // namespace

void StoryCompositions::seed(const doc::Document& document, compose::SharedComposition composition) {
  if (!composition) return;
  auto memo = memo_of(document, story_, composition->resume ? composition->resume->frame_memo : nullptr);
  last_ = Last{document, std::move(memo), std::move(composition)};
}

void StoryCompositions::hand_over(compose::cache::Cache& cache) const {
  if (last_ && cache_composes_alike(last_->document, story_)) cache.adopt(last_->document, story_, last_->composition);
}

std::optional<std::size_t> StoryCompositions::same_until(const doc::Document& document,
                                                         std::span<const compose::FrameSpec> specs) const {
  // With nothing kept, with starting inside turned off, or if either value fails the test, the
  // answer is empty and compose starts afresh. An answer therefore also promises that last_ is set
  // and that document has the story; compose dereferences both on the strength of it.
  if (!last_ || !start_inside_ || !composes_alone(document, story_) || !composes_alone(last_->document, story_))
    return std::nullopt;
  return compose::cache::frames_differ_from(last_->document, last_->memo->specs, document, specs, story_);
}

compose::SharedComposition StoryCompositions::compose(const doc::Document& document) {
  const Counts was = counts_;
  std::shared_ptr<const compose::FrameMemo> memo = memo_of(document, story_, last_ ? last_->memo : nullptr);
  const std::vector<compose::FrameSpec>& specs = memo->specs;
  const std::optional<std::size_t> same = same_until(document, specs);
  compose::SharedComposition made;
  // Both lengths must match. With five frames before and three now, all three alike, same is 3,
  // which equals the new count but not the old one, so the old composition is not returned and a
  // resume is tried instead.
  if (same && *same == specs.size() && *same == last_->memo->specs.size()) {
    ++counts_.reused;
    made = last_->composition;
  } else if (std::optional<compose::cache::Resume> resume =
                 same ? compose::cache::frames_resume(*last_->composition, *same, specs,
                                                      document.story(story_)->para_count())
                      : std::nullopt) {
    compose::cache::ComposeOptions options;
    options.resume = std::make_shared<const compose::cache::Resume>(std::move(*resume));
    made = std::make_shared<const compose::ComposedStory>(compose::compose_story(document, story_, options));
    ++counts_.resumed;
    counts_.paragraphs += placed_paragraphs(*made, document);
  } else {
    made = std::make_shared<const compose::ComposedStory>(
        compose::compose_story(document, story_, compose::cache::ComposeOptions{}));
    ++counts_.fresh;
    counts_.paragraphs += placed_paragraphs(*made, document);
  }
  // Done after a reuse as well, so the next call compares against this document and its records.
  last_ = Last{document, std::move(memo), made};
  // counts_ runs over the object's whole life, so only its growth since was is added; adding the
  // totals would count earlier calls again.
  if (also_) {
    *also_ += Counts{.fresh = counts_.fresh - was.fresh,
                     .resumed = counts_.resumed - was.resumed,
                     .reused = counts_.reused - was.reused,
                     .paragraphs = counts_.paragraphs - was.paragraphs};
  }
  return made;
}

}  // namespace vt::engine::flow
