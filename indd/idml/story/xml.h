#pragma once
// The XML structure of a tagged story: each element found between its start and end markers, and
// how it encloses its content: whole paragraph ranges, whole character ranges of one paragraph
// range, or text inside one character range (inline, the elements the around table lacks).

#include <cstddef>
#include <map>
#include <span>
#include <vector>

#include "indd/model/story.h"

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::story {

/// An element's start and end markers.
struct XmlSpan {
  model::xml::Key key{};
  std::size_t start = 0, end = 0;
  friend bool operator==(const XmlSpan&, const XmlSpan&) = default;
};

enum class Around : std::uint8_t { paragraphs, characters };

/// What one top-level text needs of its XML structure.
struct XmlPlan {
  std::map<model::xml::Key, Around> around;
  /// The spans enclosing whole paragraph ranges, by start.
  std::vector<XmlSpan> paragraph_level;
  /// Where the runs are cut so that paragraph-level elements enclose whole runs.
  std::vector<std::size_t> split_points;
};

/// The spans of the markers inside `runs` (text order, positions ascending), by start: a start
/// marker of an element the document has opens its key (again: from there), an end marker closes
/// an open key; unmatched markers make no span.
[[nodiscard]] std::vector<XmlSpan> xml_spans(const Writer& w, const model::story::Story& s,
                                             std::span<const model::story::TextRun> runs);

/// The plan of a top-level text's paragraph-level elements: the spans whose markers lie in
/// different paragraph groups of `runs`, and where the runs must be cut for them.
[[nodiscard]] XmlPlan xml_plan(const Writer& w, const model::story::Story& s, std::span<const model::story::TextRun> runs);
/// Adds the elements between character ranges: spans over two runs of `cut` (the runs after every
/// split), or around an old empty element, which ends its character range.
void add_character_level(const Writer& w, const model::story::Story& s, std::span<const model::story::TextRun> cut,
                         XmlPlan& plan);

/// Opens the element's XMLElement with its attributes; the caller ends it after its content.
void xml_element_start(vt::idml::xml::Xml& x, const model::story::XmlElement& element);

}  // namespace vt::indd::idml::story
