#pragma once
// The only places where document text enters the markup the exports write: every XML, XHTML and
// CSS text is written by our own code, and each piece of outside text passes one of these first.
// All take any bytes (ill-formed UTF-8 reads as U+FFFD) and never fail.

#include <string>
#include <string_view>

namespace vt::epub {

/// Text for element content (`attribute_mode` false) or a double- or single-quoted attribute
/// value: "<", ">", "&" and the double quote become entities in every mode, the apostrophe in
/// attribute mode, U+00AD "&#173;". In `story_mode` U+2028 becomes "<br/>". The story's private
/// marks (U+E000 to U+E1FF) and every character XML cannot carry are dropped.
[[nodiscard]] std::string escape_markup(std::string_view text, bool attribute_mode, bool story_mode);
[[nodiscard]] inline std::string xml_text(std::string_view text) { return escape_markup(text, false, false); }
[[nodiscard]] inline std::string xml_attr(std::string_view text) { return escape_markup(text, true, false); }
[[nodiscard]] inline std::string story_markup(std::string_view text) { return escape_markup(text, false, true); }

/// Whether XML 1.0 can carry the character: tab, line feed, carriage return, U+0020 to U+D7FF,
/// U+E000 to U+FFFD and U+10000 to U+10FFFF.
[[nodiscard]] constexpr bool valid_xml_char(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

/// The inside of a double-quoted CSS string: the quote, "&", "<", ">", the backslash and the C0
/// and C1 controls are written as hexadecimal escapes ("\22 "), so no text can end the string or
/// the style element around it.
[[nodiscard]] std::string css_string(std::string_view text);

/// `text` when it reads as a language tag (shorter than 64 bytes, a first subtag of 2 to 8 ASCII
/// letters, further subtags of 1 to 8 ASCII letters or digits, "-" between), otherwise "und".
[[nodiscard]] std::string language_tag(std::string_view text);

/// A class name or file name part: ASCII letters lowered, digits kept, everything else "-", the
/// hyphens at both ends trimmed; "basic" when nothing is left, an "s-" prefix before a digit.
[[nodiscard]] std::string slug(std::string_view text);

/// The media type before any ";" parameters, trimmed, when it is a plain type/subtype of ASCII
/// letters, digits and "+-._" shorter than 128 bytes; otherwise "image/png".
[[nodiscard]] std::string safe_mime(std::string_view text);

}  // namespace vt::epub
