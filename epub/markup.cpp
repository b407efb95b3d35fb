/*
 * Turns outside text into pieces that can stand in XML, CSS, class or file names and media types.
 * The two escaping functions and slug decode one character at a time and advance by its byte
 * length, so a multi-byte character is judged whole. language_tag and safe_mime do not repair
 * their input beyond trimming: they return it when it has the plain form, else a fixed fallback.
 */
#include "epub/markup.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "epub/ascii_internal.h"

namespace vt::epub {
namespace {

using detail::ascii_digit;
using detail::ascii_letter;

// These code points lie inside the range valid_xml_char accepts, so they need a test of their own.
bool story_mark(char32_t c) { return c >= 0xE000 && c <= 0xE1FF; }

}  // namespace

std::string escape_markup(std::string_view text, bool attribute_mode, bool story_mode) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    // Advanced before the switch, because cases leave by continue and would otherwise decode the
    // same character forever.
    at += d.length;
    const char32_t c = d.code_point;
    switch (c) {
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '&': out += "&amp;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += attribute_mode ? "&apos;" : "'"; continue;
      case 0xAD: out += "&#173;"; continue;
      case 0x2028:
        if (story_mode) {
          out += "<br/>";
          continue;
        }
        // Outside story mode U+2028 is written as itself, being a character XML can carry.
        break;
      default: break;
    }
    if (story_mark(c) || !valid_xml_char(c)) continue;
    // Re-encoded rather than copied, so that ill-formed input leaves as U+FFFD.
    base::utf8::encode(c, out);
  }
  return out;
}

std::string css_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    at += d.length;
    const char32_t c = d.code_point;
    const bool escaped =
        c == '"' || c == '&' || c == '<' || c == '>' || c == '\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
    // The blank ends the hexadecimal escape: a quote followed by "a" gives "\22 a", which without
    // it would read as the single character U+22A.
    if (escaped) out += fmt::format("\\{:x} ", static_cast<std::uint32_t>(c));
    else base::utf8::encode(c, out);
  }
  return out;
}

std::string language_tag(std::string_view text) {
  const auto usable = [&] {
    if (text.size() >= 64) return false;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
      const std::size_t end = std::min(text.find('-', start), text.size());
      const std::string_view subtag = text.substr(start, end - start);
      // An empty subtag fails here: "en-" has one after its hyphen and gives "und", as does an
      // empty text.
      if (subtag.size() < (first ? 2u : 1u) || subtag.size() > 8) return false;
      for (const char c : subtag)
        if (!ascii_letter(c) && (first || !ascii_digit(c))) return false;
      if (end == text.size()) return true;
      start = end + 1;
    }
  };
  return usable() ? std::string(text) : std::string("und");
}

// "Ärger 2" becomes "-rger-2" and then "rger-2"; "1st Line" becomes "s-1st-line". Hyphens inside
// are not merged, and different texts can give the same slug.
std::string slug(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    at += d.length;
    // One hyphen for each character that is not an ASCII letter or digit, however long its bytes.
    out += ascii_letter(d.code_point) || ascii_digit(d.code_point) ? base::ascii_lower(static_cast<char>(d.code_point)) : '-';
  }
  const std::size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return "basic";
  out = out.substr(first, out.find_last_not_of('-') - first + 1);
  if (ascii_digit(out.front())) out.insert(0, "s-");
  return out;
}

std::string safe_mime(std::string_view text) {
  std::string_view t = text.substr(0, std::min(text.find(';'), text.size()));
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!t.empty() && space(t.front())) t.remove_prefix(1);
  while (!t.empty() && space(t.back())) t.remove_suffix(1);
  const auto token = [](std::string_view part) {
    if (part.empty()) return false;
    for (const char c : part)
      if (!ascii_letter(c) && !ascii_digit(c) && c != '+' && c != '-' && c != '.' && c != '_') return false;
    return true;
  };
  // Split at the first slash; a second one lands in the subtype, where token refuses it. An empty
  // half, as in "image/", is refused too.
  const std::size_t slash = t.find('/');
  if (t.size() < 128 && slash != std::string_view::npos && token(t.substr(0, slash)) && token(t.substr(slash + 1)))
    return std::string(t);
  return "image/png";
}

}  // namespace vt::epub
