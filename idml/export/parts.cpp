/*
 * Builds the finished package entries for stories and spreads: an entry name derived from the
 * object's id, the XML text, and the greatest number of elements open at once. A spread is built
 * as one tree and then written out. A story is written as a frame first, and its paragraphs are
 * streamed into the gap as they are produced, with the depth tracked alongside.
 */
#include "idml/export/parts.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "idml/export/spreads.h"
#include "idml/export/stories.h"
#include "idml/values/format.h"
#include "idml/xml/write.h"

namespace vt::idml::exporter {

std::string story_entry(doc::StoryId id) { return fmt::format("Stories/Story_{}.xml", uid(id.value)); }
std::string spread_entry(doc::SpreadId id) { return fmt::format("Spreads/Spread_{}.xml", uid(id.value)); }
std::string parent_entry(doc::SpreadId id) { return fmt::format("MasterSpreads/MasterSpread_{}.xml", uid(id.value)); }

xml::El story_preference(const doc::Story& story) {
  // The size is written even when the optical margin is off, so it always needs a usable number.
  const double size = doc::OpticalMargin::clamp_size(story.optical_margin.size).value_or(12.0);
  return xml::El::make("StoryPreference")
      .attr("OpticalMarginAlignment", bool_s(story.optical_margin.on))
      .attr("OpticalMarginSize", values::num(size))
      .attr("FrameType", "TextFrameType")
      .attr("StoryOrientation", story.vertical ? "Vertical" : "Horizontal")
      .attr("StoryDirection", story.direction == doc::TextDirection::right_to_left ? "RightToLeftDirection"
                                                                                   : "LeftToRightDirection");
}

xml::El story_el(Ex& ex, const doc::Story& story) {
  const auto& toc = ex.document.toc;
  // Only the story the document's table of contents points at gets the style; the others are
  // written with "n".
  const bool holds_toc = toc && toc->story == story.id;
  return xml::El::make("Story")
      .attr("Self", uid(story.id.value))
      .attr("AppliedTOCStyle", holds_toc ? "TOCStyle/Table of Contents" : "n")
      .attr("TrackChanges", "false")
      .attr("StoryTitle", "$ID/")
      .child(story_preference(story));
}



std::size_t open_depth(const xml::El& root) {
  // Groups nest as deep as the document lets them: no recursion.
  std::size_t deepest = 0;
  std::vector<std::pair<const xml::El*, std::size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    const auto [el, depth] = stack.back();
    stack.pop_back();
    // A leaf opens nothing, so it does not count: a root with one childless child has depth 1.
    if (el->children.empty()) continue;
    deepest = std::max(deepest, depth);
    for (const xml::El& child : el->elements()) stack.emplace_back(&child, depth + 1);
  }
  return deepest;
}

Part story_part(Ex& ex, const doc::Story& story) {
  // The paragraphs are written as they are made, where a stand-in element holds their place, so a
  // long story is never held whole as a tree; the text is the one the whole tree would give.
  static constexpr std::string_view k_place = "\t\t<ParagraphsGoHere/>\n";
  // The placeholder gives the story a child at the level where paragraphs belong. `k_place` has to
  // match the line the writer makes of it, two tabs and newline included, or the search below
  // would not find it.
  xml::El root = pkg_root("Story").child(story_el(ex, story).child(xml::El::make("ParagraphsGoHere")));
  const std::string frame = xml::document(root);
  const std::size_t at = frame.find(k_place);
  std::string text = frame.substr(0, at);
  std::size_t depth = open_depth(root);
  each_story_para(ex, story, [&](xml::El para) {
    // The root, the story, then the paragraph.
    depth = std::max(depth, 2 + open_depth(para));
    // Level 2 gives the paragraph the indentation of the placeholder it replaces.
    xml::write(para, text, 2);
  });
  text.append(frame, at + k_place.size());
  return {story_entry(story.id), std::move(text), depth};
}

Part spread_part(Ex& ex, const doc::Spread& spread, bool parent, std::size_t first_page) {
  xml::El element = spread_common(ex, spread, parent, first_page);
  // Only the element's name differs here, so it is changed before the element moves into the root.
  if (parent) element.name = xml::Name("MasterSpread");
  xml::El root = pkg_root(parent ? "MasterSpread" : "Spread").child(std::move(element));
  return {parent ? parent_entry(spread.id) : spread_entry(spread.id), xml::document(root), open_depth(root)};
}

}  // namespace vt::idml::exporter
