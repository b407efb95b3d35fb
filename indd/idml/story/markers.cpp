/*
 * Writes hyperlink destinations, index page references and variable instances at their mark
 * characters, and finds and opens the hyperlink sources that start at a text position. The mark
 * functions are reached through the table that add_marker_writers fills. For sources, source_at
 * looks a position up in the sorted indexes of starts_of and lets writable_source refuse what
 * cannot be written, and source_start then opens the element. The writer carries the shared state:
 * the index cache of one story, and the uids already written, which keep a source from being
 * written twice.
 */
#include "indd/idml/story/markers.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <variant>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/story/ranges.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::story {

namespace {

using model::story::Story;

constexpr std::uint32_t k_chapter_number = 0xCAA9, k_match_paragraph_style = 0xCAAA;
constexpr std::uint32_t k_toc_text_anchor = 2;


bool on_a_master(const model::document::Document& d, std::uint32_t story) {
  return std::ranges::any_of(d.master_spreads, [&](const auto& s) { return on_master::has(s.items, story); });
}

/// The value an instance of `v` shows, as far as the package can know it. A file name's is left out:
/// whether it is shown depends on a flag the variable's record is not read for.
std::optional<std::string> result_text(const Writer& w, const Story& s, const model::variable::TextVariable& v) {
  if (!v.settings) return std::nullopt;
  const model::variable::Settings& t = *v.settings;
  switch (v.class_id) {
    case k_chapter_number: {
      // The number style is one of the option words, which are not told apart: the current style
      // only when all are 0, as the designmap writes it.
      if (!std::ranges::all_of(t.options, [](std::uint32_t o) { return o == 0; })) return std::nullopt;
      const auto& values = w.document.prefs.values;
      const auto number = std::ranges::find_if(values, [](const model::prefs::PrefValue& p) {
        return p.element == "ChapterNumberPreference" && p.name == "ChapterNumber";
      });
      if (number == values.end()) return std::nullopt;
      // With "Chapter " before, a stored value of 3 and "." after, the result is "Chapter 3.".
      return t.text_before + number->value + t.text_after;
    }
    case k_match_paragraph_style:
      // Only a story placed on a master gets the variable's name in angle brackets, such as
      // "<Header>"; elsewhere the instance goes without a result text.
      if (!on_a_master(w.document, s.uid)) return std::nullopt;
      return t.text_before + "<" + v.name + ">" + t.text_after;
    default: return std::nullopt;
  }
}

}  // namespace

// The writer holds one cache, keyed by the story's address. A call for another story rewrites it
// under any reference still held, and a change to the ranges of the same story would go unnoticed.
const SourceStarts& starts_of(const Writer& w, const Story& s) {
  SourceStarts& cache = w.source_starts;
  if (cache.story == &s) return cache;
  cache.story = &s;
  cache.order.clear();
  cache.run_level.clear();
  // Both lists hold positions in source_ranges, not copies: flagged ranges go to run_level, the
  // others to order, the only one source_at searches.
  for (std::size_t i = 0; i < s.source_ranges.size(); ++i) (s.source_ranges[i].flag ? cache.run_level : cache.order).push_back(i);
  const auto by_start = [&](std::size_t i) { return s.source_ranges[i].start; };
  // Stable sorting keeps the story's order among equal starts: starts 5, 2, 5 give the indexes 1,
  // 0, 2, so source_at meets range 0 before range 2 at position 5.
  std::ranges::stable_sort(cache.order, {}, by_start);
  std::ranges::stable_sort(cache.run_level, {}, by_start);
  cache.formats.clear();
  for (const auto& [key, f] : w.document.xref_formats) cache.formats.push_back(f.uid);
  // writable_source looks formats up by binary search, which needs them sorted.
  std::ranges::sort(cache.formats);
  cache.endnotes.resize(s.endnote_ranges.size());
  // resize keeps the old elements, which still hold the previous story's order, so every index is
  // set again before sorting.
  for (std::size_t i = 0; i < cache.endnotes.size(); ++i) cache.endnotes[i] = i;
  std::ranges::stable_sort(cache.endnotes, {}, [&](std::size_t i) { return s.endnote_ranges[i].start; });
  return cache;
}

void source_start(const Writer& w, vt::idml::xml::Xml& x, const model::hyperlink::TextSource& source) {
  // Once the uid is recorded, writable_source refuses this source, so the lookup has to come
  // before this call.
  w.written_ahead.sources.insert(source.uid);
  // 1.
  const std::string style = source.character_style ? w.style_ref(source.character_style, false) : std::string("n");
  // 2.–3.
  if (source.xref_format)
    x.start("CrossReferenceSource").attr("Self", format::uref(source.uid)).attr("AppliedFormat", format::uref(*source.xref_format));
  else
    x.start("HyperlinkTextSource").attr("Self", format::uref(source.uid));
  x.attr("Name", source.name).attr("Hidden", source.hidden ? "true" : "false").attr("AppliedCharacterStyle", style);
  // 4.
  if (const auto& alt = source.alternative; alt && !alt->name.empty() && alt->type == k_toc_text_anchor)
    x.start("Properties")
        .start("AlternativeDestination")
        .attr("Type", "TocTextAnchor")
        .attr("IndexMarkerId", std::to_string(alt->index_marker))
        .attr("TextAnchorName", alt->name)
        .attr("TocEntryPageNumberString", format::variable_name(alt->page_number))
        .attr("TocEntryLevel", std::to_string(alt->level))
        .end()
        .end();
}

std::optional<std::pair<const model::hyperlink::TextSource*, std::size_t>> source_at(const Writer& w, const Story& s,
                                                                                    std::size_t p,
                                                                                    std::optional<std::size_t>& cursor) {
  const SourceStarts& starts = starts_of(w, s);
  const auto start_of = [&](std::size_t i) {
    // Counts each start read by the binary search and by the cursor's steps, so the cost of the
    // lookups can be measured.
    ++w.range_lookups;
    return s.source_ranges[i].start;
  };
  // The cursor should rest on the first range starting at or after p. It is stale when the range
  // before it already starts at p or later. With starts 2, 5, 9, position 6 sets it to 2 and
  // position 9 keeps it there; going back to 3 finds 5 >= 3 and searches again, giving 1.
  if (!cursor || (*cursor > 0 && start_of(starts.order[*cursor - 1]) >= p))
    cursor = static_cast<std::size_t>(std::ranges::lower_bound(starts.order, p, {}, start_of) - starts.order.begin());
  while (*cursor < starts.order.size() && start_of(starts.order[*cursor]) < p) ++*cursor;
  // The cursor may rest on a later range, so the start has to equal p. Only the first range
  // starting there is tried; if it cannot be written, the result is empty.
  if (*cursor == starts.order.size() || s.source_ranges[starts.order[*cursor]].start != p) return std::nullopt;
  const model::hyperlink::SourceRange& range = s.source_ranges[starts.order[*cursor]];
  const model::hyperlink::TextSource* source = writable_source(w, starts, range);
  if (!source) return std::nullopt;
  // The end is exclusive: a range of length 3 at position 5 gives 8.
  return std::pair{source, p + range.length};
}

const model::hyperlink::TextSource* writable_source(const Writer& w, const SourceStarts& starts,
                                                   const model::hyperlink::SourceRange& range) {
  // An empty source would have no character to close it and run to the end of the run.
  if (range.length == 0) return nullptr;
  // The result points into the document's own table of text sources, not to a copy.
  const auto source = w.document.text_sources.find(range.source);
  if (source == w.document.text_sources.end()) return nullptr;
  // A second element of one text source would repeat its Self.
  if (w.written_ahead.sources.contains(source->second.uid)) return nullptr;
  // A format the designmap does not write would leave AppliedFormat naming nothing.
  if (const auto& f = source->second.xref_format; f && !std::ranges::binary_search(starts.formats, *f)) return nullptr;
  return &source->second;
}

void destinations_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m) {
  // Flushing first puts the element after the characters that precede the mark; the character
  // range must then be open to hold it.
  m.text.flush();
  m.text.open_csr();
  for (const model::hyperlink::Destination& d : m.story.destinations.at(m.at)) {
    // Page, URL and external destinations belong to the designmap; in text they would name nothing.
    const bool paragraph = std::holds_alternative<model::hyperlink::ParagraphDestination>(d.kind);
    if (!paragraph && !std::holds_alternative<model::hyperlink::TextDestination>(d.kind)) continue;
    // The designmap has to know which destinations the story text holds, and this set tells it.
    // Skipped kinds must not get in.
    w.written_ahead.destinations.insert(d.uid);
    x.start(paragraph ? "ParagraphDestination" : "HyperlinkTextDestination")
        .attr("Self", d.reference())
        .attr("Name", d.name)
        .attr("Hidden", d.hidden ? "true" : "false");
    // The key is optional in the model; without one the attribute is left out, not written as
    // zero.
    if (d.unique_key) x.attr("DestinationUniqueKey", std::to_string(*d.unique_key));
    x.end();
  }
}

void page_reference_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m) {
  const model::story::IndexMarker& marker = m.story.index_markers.at(m.at);
  m.text.flush();
  m.text.open_csr();
  x.start("PageReference").attr("Self", format::uref(marker.uid));
  if (marker.current_page) x.attr("PageReferenceType", "CurrentPage");
  // The topic reference is found by the marker's uid, not by its topic number, while Id comes from
  // the marker itself. Either attribute can therefore appear without the other.
  if (const auto topic = w.topic_refs.find(marker.uid); topic != w.topic_refs.end()) x.attr("ReferencedTopic", topic->second);
  if (marker.topic) x.attr("Id", std::to_string(*marker.topic));
  x.end();
}

void variable_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m) {
  const model::variable::Instance& instance = m.story.variables.at(m.at);
  m.text.flush();
  const std::string name = format::variable_name(instance.name);
  x.start("TextVariableInstance").attr("Self", format::uref(instance.uid)).attr("Name", name);
  const auto& variables = w.document.text_variables;
  // The match uses the name as the model has it; the form made by format::variable_name serves the
  // attributes only.
  const auto variable = std::ranges::find(variables, instance.name, &model::variable::TextVariable::name);
  if (variable != variables.end())
    if (const auto result = result_text(w, m.story, *variable)) x.attr("ResultText", *result);
  // The designmap writes every variable by its name; an instance of a name none has would name nothing.
  if (variable != variables.end()) x.attr("AssociatedTextVariable", "dTextVariablen" + name);
  x.end();
}

// Each writer goes into the slot numbered by its MarkKind. Other slots stay untouched, so this can
// run before or after add_note_writers.
void add_marker_writers(MarkWriters& marks) {
  marks[static_cast<std::size_t>(MarkKind::destinations)] = destinations_mark;
  marks[static_cast<std::size_t>(MarkKind::index_marker)] = page_reference_mark;
  marks[static_cast<std::size_t>(MarkKind::variable)] = variable_mark;
}

}  // namespace vt::indd::idml::story
