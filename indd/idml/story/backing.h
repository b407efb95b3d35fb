#pragma once
// The document's XML structure apart from its stories: the backing story (the structure's text
// placed in no story) and the XML tags with their colours.

#include <string>

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::story {

/// "XML/BackingStory.xml": the root alone when the document has no backing story.
[[nodiscard]] std::string backing_story(const Writer& w);
/// "XML/Tags.xml": the tags by name, byte-wise; a colour only when it matches a named one.
[[nodiscard]] std::string tags(const Writer& w);

}  // namespace vt::indd::idml::story
