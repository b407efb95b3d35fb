/*
 * Gathers in one walk over a story's paragraphs the facts composition needs, and decides whether a
 * gathered setup may be used again. The walk fills parallel vectors indexed by paragraph, so the
 * ranges and deletion flags must be known before it starts. The factory for shared setups runs the
 * same walk and then attaches the shared values it read, which keeps the borrowed style names
 * alive and gives the match its basis.
 */
#include "compose/story_setup.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/fault.h"
#include "base/numeric.h"
#include "compose/driver.h"
#include "compose/frame_thread.h"

namespace vt::compose {

namespace {

// Infinite, NaN and negative gutters all become 0, so −3 and NaN alike give no gutter.
double gutter_of(double g) { return std::isfinite(g) ? base::max_num(g, 0.0) : 0.0; }

}  // namespace

// A split makes at least 2 columns and at most 64: a stored 0 or 1 gives 2, and 100 gives 64.
std::uint32_t ParaFacts::split_count() const { return std::clamp<std::uint32_t>(span_columns.columns, 2, 64); }

StorySetup StorySetup::read(const doc::Document& document, const doc::Story& story) {
  StorySetup s;
  s.ranges = story.para_ranges();
  s.exceptions = document.hyphenation_exception_map();
  s.deleted = deleted_paras(document, story, s.ranges);
  const std::size_t n = s.ranges.size();
  const doc::Styles& sheet = *document.styles;
  s.rtl = story_rtl(document, story);
  s.facts.resize(n);
  s.named.resize(n);
  s.keeps.resize(n);
  s.may_keep_states = story.objects.size() == 0 && story.record_count(doc::MarkKind::endnote) == 0;
  std::map<std::string, doc::ListCounter> lists;
  // Paragraphs in a row mostly share one format, resolved once for them.
  const doc::ParaFormat* resolved = nullptr;
  doc::ParaProps props;
  // Walking the pieces in order: indexing each paragraph would walk them from the first every time.
  std::size_t i = 0;
  for (const auto& piece : story.pieces()) {
    for (const doc::ParaFormat& format : piece->paras) {
      // Formats beyond the last range are ignored; too few of them fail the check after the loop.
      if (i == n) break;
      if (!resolved || !(*resolved == format)) {
        props = sheet.resolve_para(format).first;
        resolved = &format;
      }
      ParaFacts& f = s.facts[i];
      f.style = format.style;
      f.span_columns = props.span_columns;
      f.inside = gutter_of(props.split_inside_gutter);
      f.outside = gutter_of(props.split_outside_gutter);
      // As `para_table`: a key counts only while its table is stored.
      f.table = format.table && story.tables.contains(*format.table);
      // Needs the span columns set above, since spans() and splits() read them.
      s.keeps[i] = finish::ParaKeeps::of(props, f.spans() || f.splits());
      // Boxes are finished across frames.
      s.may_keep_states = s.may_keep_states && !props.shading_on && !props.border_on;
      if (props.span_columns.kind == doc::SpanColumnsKind::span) ++s.span_paras;
      if (f.splits()) ++s.split_paras;
      // An empty or deleted paragraph gets no label and leaves the counter alone, so the next
      // numbered one carries on from the one before it.
      if (props.list_type == doc::ListType::numbers && !props.list_name.empty() &&
          s.ranges[i].end > s.ranges[i].start && !s.deleted[i]) {
        auto it = lists.find(props.list_name);
        if (it == lists.end())
          it = lists.emplace(props.list_name, document.list_start(story.id, props.list_name)).first;
        // Advancing comes first, so the label is built from counts that include this paragraph.
        it->second.advance(props);
        s.named[i] = props.number_label_in(it->second.labels);
      }
      ++i;
    }
  }
  VT_CHECK(i == n, "the story's pieces hold fewer paragraphs than its ranges");
  return s;
}

// Shared values are compared by identity, which is cheap; the lists are a plain vector and
// compared by value.
bool StorySetup::matches(const doc::Document& document, const doc::Story& story) const {
  // The story map held keeps the held story in it, so the story's address names that value.
  return held && &story == &*held->story && held->stories.same_object(document.stories) &&
         held->styles.same_object(document.styles) && held->spreads.same_object(document.spreads) &&
         held->exceptions.same_object(document.hyphenation_exceptions) && held->lists == document.settings.lists;
}

std::shared_ptr<const StorySetup> story_setup(const doc::Document& document, doc::StoryId id) {
  const auto it = document.stories->find(id);
  if (it == document.stories->end()) return nullptr;
  auto s = std::make_shared<StorySetup>(StorySetup::read(document, *it->second));
  s->held = StorySetup::Held{.story = it->second,
                             .styles = document.styles,
                             .stories = document.stories,
                             .spreads = document.spreads,
                             .exceptions = document.hyphenation_exceptions,
                             .lists = document.settings.lists};
  return s;
}

}  // namespace vt::compose
