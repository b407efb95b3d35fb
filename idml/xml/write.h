#pragma once
// The one serialiser of IDML XML: elements holding elements and no text put each child on a line
// of its own, indented by tabs; an element holding text has all of its content written inline, as
// it stands, so that a tree read back and written again gives the same bytes. Attributes go in
// list order, only the first of a name. What XML 1.0 cannot carry is dropped (C0 controls other
// than tab, line feed and carriage return; U+FFFE and U+FFFF) and ill-formed UTF-8 is written as
// U+FFFD, so the output is always well-formed. A carriage return is written as a reference in text
// and CDATA as in attributes, since a literal one would read back as a line feed.

#include <cstddef>
#include <string>
#include <string_view>

#include "idml/xml/tree.h"

namespace vt::idml::xml {

/// The declaration line every document starts with, 56 bytes with its line feed.
inline constexpr std::string_view k_declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

/// Appends `text` escaped for an attribute value (`attribute`) or for element text.
void escape_into(std::string& out, std::string_view text, bool attribute);
/// Appends the element and its subtree, starting with `indent` tabs and ending with a line feed.
void write(const El& element, std::string& out, std::size_t indent);
/// The declaration line and the root.
[[nodiscard]] std::string document(const El& root);
/// The declaration line, `pi` as it is (the whole instruction), a line feed and the root.
[[nodiscard]] std::string document_with_pi(const El& root, std::string_view pi);

}  // namespace vt::idml::xml
