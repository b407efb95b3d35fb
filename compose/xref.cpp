/*
 * Finds the page each text anchor is placed on and expands cross-reference texts with it. The
 * index builder handed to the cache composes through that same cache, so stories that themselves
 * show cross-references or running headers take a separate path that does not ask for the index
 * again.
 */
#include "compose/xref.h"

#include "compose/cache.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "doc/xref.h"

namespace vt::compose {

XrefIndex XrefIndex::build(const doc::Document& doc, const vars::Composer& composer, const vars::Seams& seams) {
  XrefIndex index;
  for (const auto& [id, story] : *doc.stories) {
    if (story->anchors.empty()) continue;
    // 1. A story needing this index (or the running headers built beside it) is composed without.
    SharedComposition composition;
    if (xref::has_xrefs(*story) || vars::has_running(doc, *story)) {
      // Without this function the story gets no composition, its anchors stay out of the index,
      // and references to them show "?" as their page.
      if (seams.compose_alone) composition = std::make_shared<const ComposedStory>(seams.compose_alone(doc, id));
    } else {
      composition = composer(id);
    }
    if (!composition) continue;
    // 2. Each anchor on a document page; a later record of the same id replaces an earlier one.
    for (const auto& anchor : story->anchors) {
      const auto pos = story->anchor_pos(anchor->id);
      if (!pos) continue;
      // An anchor whose position gets no place on a page is left out, which reads the same as an
      // unknown anchor in the lookups.
      const auto placed = vars::place(doc, *composition, *pos, seams.caret);
      if (!placed) continue;
      index.anchors[anchor->id] = {placed->page, doc.page_name(placed->page)};
    }
  }
  return index;
}

std::optional<std::uint64_t> XrefIndex::page_index(std::uint64_t anchor) const {
  const auto it = anchors.find(anchor);
  if (it == anchors.end()) return std::nullopt;
  return it->second.page_index;
}

std::optional<std::string> XrefIndex::page(std::uint64_t anchor) const {
  const auto it = anchors.find(anchor);
  if (it == anchors.end()) return std::nullopt;
  return it->second.page_name;
}

namespace xref {

bool has_xrefs(const doc::Story& story) { return !story.xrefs.empty(); }

std::string xref_text(const doc::Document& doc, const doc::CrossRef& ref, const XrefIndex* index) {
  // 1.
  auto values = doc.xref_values(ref.target);
  if (!values) return "??";
  // 2.
  std::optional<std::string> page = index != nullptr ? index->page(ref.target) : std::nullopt;
  // Set before expanding, so a format that prints the page number gets "?" rather than nothing.
  values->page_num = page ? std::move(*page) : "?";
  // 3, 4.
  const doc::XrefFormat* format = doc.xref_format(ref.format);
  return doc::xref::expand(format != nullptr ? std::string_view(format->definition) : "<fullPara />", *values);
}

std::map<std::size_t, std::string> texts_in(const doc::Document& doc, const doc::Story& story, std::size_t start,
                                            std::size_t end, const XrefIndex* index) {
  std::map<std::size_t, std::string> out;
  // Starting from the count of earlier marks keeps n the mark's number in the whole story, which
  // is also its index in the reference list. With three marks before the range, the first text
  // comes from entry 3.
  std::size_t n = story.marks_before(doc::MarkKind::xref, start);
  for (;; ++n) {
    const auto at = story.mark_offset(doc::MarkKind::xref, n);
    if (!at || *at >= end) break;
    // A start inside a mark counts that mark as before it.
    if (*at < start) continue;
    if (n < story.xrefs.size()) out.emplace(*at, xref_text(doc, *story.xrefs[n], index));
  }
  return out;
}

std::function<std::shared_ptr<const XrefIndex>(const doc::Document&, cache::Cache&)> index_seam(vars::Seams seams) {
  return [seams = std::move(seams)](const doc::Document& doc, cache::Cache& cache) {
    // Captures the cache and document by reference, which holds because the index is fully built
    // before this call returns.
    const vars::Composer composer = [&](doc::StoryId id) {
      return cache.get_with(doc, id, cache::ShownOn::none(), /*with_neighbours=*/true, /*depth=*/0);
    };
    return std::make_shared<const XrefIndex>(XrefIndex::build(doc, composer, seams));
  };
}

}  // namespace xref
}  // namespace vt::compose
