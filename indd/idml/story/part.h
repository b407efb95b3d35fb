#pragma once
// One story's package part ("Stories/Story_u{uid}.xml"): the Story element and its attributes, the
// story preferences and InCopy export option, then the text (ranges.h). Also the pieces every
// story-text writer shares: the story element's start, a change's or note's user, the start of a
// character range and the Content flush.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "indd/idml/story/marks.h"
#include "indd/model/story.h"

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::model::document {
struct Document;
}

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::story {

/// The bytes of the story's part; warnings go to the writer. A part written ahead is taken, with
/// its warnings, instead of being written again.
[[nodiscard]] std::string story(const Writer& w, const model::story::Story& s);
/// Writes the backing story and every story once, ahead of their turn, so that the designmap knows
/// exactly which hyperlink sources and destinations the package holds.
const WrittenAhead& written_ahead(const Writer& w);
/// The part `s` (a story or the backing story) written ahead, with its warnings added; none when it
/// was not.
[[nodiscard]] std::optional<std::string> take_written_ahead(const Writer& w, const model::story::Story& s);
/// Opens `element` ("Story", or "XmlStory" for the backing story) with its attributes.
void story_start(const Writer& w, vt::idml::xml::Xml& x, std::string_view element, const model::story::Story& s);
/// The UserName and AppliedDocumentUser values of `user`.
[[nodiscard]] std::pair<std::string, std::string> document_user(const model::document::Document& d, std::string_view user);
/// Opens a CharacterStyleRange with the run's character style and attributes.
void csr_start(const Writer& w, vt::idml::xml::Xml& x, const model::story::TextRun& run);
/// Writes `pending` as one Content (line feeds as U+2028) when it is not empty, and empties it.
void run_content(vt::idml::xml::Xml& x, std::string& pending);

}  // namespace vt::indd::idml::story
