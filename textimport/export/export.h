#pragma once
// Stories written as text files: plain text (visible characters, CR LF between paragraphs, tables
// as tab-separated rows) and RTF (paragraphs and runs with their style-resolved alignment,
// indents, spacing, font, size, bold, italic, underline, strikethrough and super- or subscript).
// Deleted text and text of hidden conditions are left out of both; a text variable is written as
// the value it shows now. Neither writer fails.
#include <string>

#include "doc/document.h"
#include "doc/story.h"

namespace vt::textimport::export_ {

[[nodiscard]] std::string plain_text(const doc::Document& document, const doc::Story& story);
[[nodiscard]] std::string rtf(const doc::Document& document, const doc::Story& story);

/// RTF's escaping of font names and text: "\", "{", "}" escaped, tab "\tab ", U+2028 "\line ",
/// every character above U+007F "\u{}?" per UTF-16 unit as a signed 16-bit number.
void rtf_escape(std::string_view text, std::string& out);

}  // namespace vt::textimport::export_
