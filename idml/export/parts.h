#pragma once
// The part files of stories, spreads and parent spreads: their entry names, their package roots
// and the story's own element with its story preference. A spread's pages and items are the
// spread writer's, the paragraphs of a story the story writer's.

#include <cstddef>
#include <string>

#include "doc/document.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

/// One entry of the package: its name and its finished XML text.
struct Part {
  std::string name;
  std::string text;
  /// Elements open at once at the deepest point (an element without children opens none).
  std::size_t depth = 0;
};

/// The open depth `Part::depth` counts: the import refuses a part past 256.
[[nodiscard]] std::size_t open_depth(const xml::El& root);

[[nodiscard]] std::string story_entry(doc::StoryId id);
[[nodiscard]] std::string spread_entry(doc::SpreadId id);
[[nodiscard]] std::string parent_entry(doc::SpreadId id);

/// `StoryPreference`: the optical margin (its size clamped, 12 when not finite), orientation and
/// direction.
[[nodiscard]] xml::El story_preference(const doc::Story& story);
/// The `Story` element: its attributes and its story preference.
[[nodiscard]] xml::El story_el(Ex& ex, const doc::Story& story);

/// The story's part: its element, preference and paragraphs.
[[nodiscard]] Part story_part(Ex& ex, const doc::Story& story);
/// A spread's part; `parent` names the element "MasterSpread" and the entry after it.
[[nodiscard]] Part spread_part(Ex& ex, const doc::Spread& spread, bool parent, std::size_t first_page);

}  // namespace vt::idml::exporter
