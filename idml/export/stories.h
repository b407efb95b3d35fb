#pragma once
// A story's paragraphs as IDML ranges: one `ParagraphStyleRange` per paragraph holding
// `CharacterStyleRange`s of its runs with their `Content`, the special characters as `ACE`
// instructions, breaks as break ranges and the marks as their elements (footnotes, text anchors,
// cross-reference sources, page references, anchored items, text variables), tracked changes as
// `Change` wrappers. The story is walked once, each mark kind counted as it is met, so the n-th
// mark finds the n-th record without a rescan. Writing fills the export's cross-reference links
// and index tables, which the designmap writes after the stories.

#include <functional>
#include <vector>

#include "doc/para_attrs.h"
#include "doc/story.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

/// A `CharacterStyleRange` of the format's style and overrides (no tracked change, no tag).
[[nodiscard]] xml::El csr_el(Ex& ex, const doc::CharFormat& format);
/// A `ParagraphStyleRange` of the format's style and paragraph-level character overrides.
[[nodiscard]] xml::El psr_el(Ex& ex, const doc::ParaFormat& format);

/// A resolved list paragraph's list tab position, when it is a bulleted or numbered list with a
/// finite, non-negative list tab at which no tab stop stands already.
[[nodiscard]] std::optional<double> list_tab_stop(const doc::ParaProps& resolved);
/// Whether the record sets the list type, the list tab or the tab stops.
[[nodiscard]] bool touches_list_tab(const doc::ParaAttrs& record);
/// The package has no list tab of its own: an override record (of a paragraph or a style) that
/// sets the list type, the list tab or the tab stops gets the list tab of `self` (the record
/// resolved) as an extra left tab stop; where only `base` (what the record is laid over) has one,
/// the record's stops become `self`'s own so that the inherited extra stop does not apply.
[[nodiscard]] doc::ParaAttrs with_list_tab(doc::ParaAttrs record, const doc::ParaProps& self, const doc::ParaProps& base);

/// The `ParagraphStyleRange` of every paragraph, in order.
[[nodiscard]] std::vector<xml::El> story_paras(Ex& ex, const doc::Story& story);
/// The same handed to `each` one at a time, so that a long story is never held whole as a tree.
void each_story_para(Ex& ex, const doc::Story& story, const std::function<void(xml::El)>& each);

/// The `Topic` elements under `parent` (empty: the top level) from the export's index tables,
/// each with its see and see-also references and its own sub-topics.
[[nodiscard]] std::vector<xml::El> index_topic_els(Ex& ex, const TopicPath& parent = {});

}  // namespace vt::idml::exporter
