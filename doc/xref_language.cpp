// The cross-reference format language: tags replaced by values, then quotes made typographic.

#include <string>
#include <string_view>

#include "base/utf8.h"
#include "doc/story_marks.h"
#include "doc/white_space.h"
#include "doc/xref.h"

namespace vt::doc::xref {

namespace {

namespace utf8 = base::utf8;

constexpr std::string_view k_opening_quote = "\u201C";
constexpr std::string_view k_closing_quote = "\u201D";

// The content between "<" and ">" with white space trimmed, every trailing "/" removed and white
// space trimmed again, so that `<pageNum/>`, `< pageNum / >` and `<pageNum>` are one tag.
std::string_view tag_content(std::string_view raw) {
  std::string_view c = trim_white_space(raw);
  while (!c.empty() && c.back() == '/') c.remove_suffix(1);
  return trim_white_space(c);
}

std::string_view first_word(std::string_view content) {
  for (std::size_t i = 0; i < content.size();) {
    const auto d = utf8::decode(content, i);
    if (is_white_space(d.code_point)) return content.substr(0, i);
    i += d.length;
  }
  return content;
}

std::string partial_para(std::string_view content, std::string_view para_text) {
  // 1. No delimiter, or an empty one: the whole text.
  const auto delim = attr(content, "delim");
  if (!delim || delim->empty()) return std::string(para_text);
  // 2. Only the exact text "true" keeps the delimiter.
  const bool include = attr(content, "includeDelim") == "true";
  // 3. A text without the delimiter is shown whole.
  const std::size_t at = para_text.find(*delim);
  if (at == std::string_view::npos) return std::string(para_text);
  // 4. The text up to the delimiter, with it when asked.
  return std::string(para_text.substr(0, include ? at + delim->size() : at));
}

// The tag's replacement, or none for a tag that is to be shown as written.
std::optional<std::string> replace_tag(std::string_view raw, const XrefValues& v) {
  const std::string_view content = tag_content(raw);
  const std::string_view name = first_word(content);
  if (name == "fullPara") return v.para_num.empty() ? v.para_text : v.para_num + " " + v.para_text;
  if (name == "paraText") return v.para_text;
  if (name == "paraNum") return v.para_num;
  if (name == "pageNum") return v.page_num;
  if (name == "chapNum") return v.chap_num;
  if (name == "txtAnchrName") return v.anchor_name;
  if (name == "fileName") return v.file_name;
  if (name == "partialPara") return partial_para(content, v.para_text);
  return std::nullopt;
}

}  // namespace

std::string expand(std::string_view definition, const XrefValues& values) {
  std::string out;
  std::string_view rest = definition;
  while (true) {
    const std::size_t open = rest.find('<');
    if (open == std::string_view::npos) {
      out += rest;
      break;
    }
    out += rest.substr(0, open);
    const std::size_t close = rest.find('>', open + 1);
    // An unclosed tag ends the definition as written, its quotes left straight.
    if (close == std::string_view::npos) {
      out += rest.substr(open);
      return out;
    }
    const std::string_view tag = rest.substr(open, close - open + 1);
    const auto replaced = replace_tag(tag.substr(1, tag.size() - 2), values);
    out += replaced ? std::string_view(*replaced) : tag;
    rest.remove_prefix(close + 1);
  }
  return convert_quotes(out);
}

std::string convert_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  char32_t previous = U' ';
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode(text, i);
    if (d.code_point == U'"') {
      const bool opening = is_white_space(previous) || previous == U'(' || previous == U'[';
      out += opening ? k_opening_quote : k_closing_quote;
    } else {
      out += text.substr(i, d.length);
    }
    previous = d.code_point;
    i += d.length;
  }
  return out;
}

std::optional<std::string> attr(std::string_view tag, std::string_view name) {
  const std::string key = std::string(name) + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + key.size();
  const std::size_t end = tag.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(tag.substr(start, end - start));
}

std::string clean(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode(text, i);
    const char32_t c = d.code_point;
    const std::string_view bytes = text.substr(i, d.length);
    i += d.length;
    // 1. Story marks and text-variable marks carry no text of their own.
    if (c >= 0xE000 && c <= k_last_variable) continue;
    // 2. Tabs and forced line breaks would break the surrounding line.
    out += c == U'\t' || c == k_forced_line_break ? std::string_view(" ") : bytes;
  }
  // 3. Inner runs of spaces stay.
  return std::string(trim_white_space(out));
}

}  // namespace vt::doc::xref
