#pragma once
// Tagged text: a plain-text format whose formatting travels in angle-bracket tags. The reader keeps
// text, paragraph and character styles, font family, font style and size, and counts the tags it
// does not keep; the writer writes the same four attributes and every character outside printable
// ASCII as a code tag, so its output is pure ASCII and reads back to the same text and attributes.
//
// The bytes are outside input: one pass over them, the story's text at most four bytes per byte
// read. Story marks never come from a file, written as characters or as code tags, and the writer
// never writes one as a code tag.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "doc/document.h"
#include "doc/story.h"
#include "textimport/imported.h"

namespace vt::textimport::tagged {

inline constexpr std::string_view k_not_kept_warning = "{} formatting tag(s) not kept";

/// Whether the first characters, after white space, name a tagged-text encoding.
[[nodiscard]] bool is_tagged(std::span<const std::uint8_t> bytes);
/// Never fails: unknown tags are counted, an unclosed tag runs to the end, bad code tags drop.
[[nodiscard]] Imported import(std::span<const std::uint8_t> bytes);
/// The story as tagged text; deleted text and text of hidden conditions are left out.
[[nodiscard]] std::string tagged_text(const doc::Document& document, const doc::Story& story);

/// A backslash before every "<", ">" and backslash.
[[nodiscard]] std::string escape_value(std::string_view text);
/// Drops a backslash before "<", ">" or a backslash; any other backslash stays.
[[nodiscard]] std::string unescape_value(std::string_view text);

}  // namespace vt::textimport::tagged
