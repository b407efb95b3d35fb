#pragma once
// The one serialiser of IDML XML: tab-indented elements, attributes in list order, element-only
// text inline. What XML 1.0 cannot carry is dropped (C0 controls other than tab, line feed and
// carriage return; U+FFFE and U+FFFF) and ill-formed UTF-8 is written as U+FFFD, so the output is
// always well-formed. A carriage return is written as a reference in text as in attributes, since
// a literal one would read back as a line feed.

#include <cstddef>
#include <string>
#include <string_view>

#include "idml/xml/tree.h"

namespace vt::idml::xml {

/// The XML declaration `document` starts with, 56 bytes.
inline constexpr std::string_view k_declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

/// Appends `text` escaped for an attribute value (`attribute`) or for element text.
void escape_into(std::string& out, std::string_view text, bool attribute);
/// Appends the element and its subtree, starting with `indent` tabs and ending with a line feed.
void write(const El& element, std::string& out, std::size_t indent);
/// The declaration, a line feed and the root.
[[nodiscard]] std::string document(const El& root);
/// The declaration, a line feed, `pi` as it is (the whole instruction), a line feed and the root.
[[nodiscard]] std::string document_with_pi(const El& root, std::string_view pi);

}  // namespace vt::idml::xml
