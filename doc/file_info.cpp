/*
 * Turns typed keyword text into a clean list, reads and writes file information as JSON, and picks
 * the title and author for metadata. Both parsers only cut the text into views; trimming and
 * dropping repeats happen in `clean_keywords`, which copies what survives, so the text must
 * outlive the call but not the result.
 */
#include "doc/file_info.h"

#include <algorithm>

#include "base/json.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "doc/white_space.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// `pos` must lie inside `s`; callers test for an empty view first. Decoding a whole code point
// recognises white space longer than one byte.
bool is_space_at(std::string_view s, std::size_t pos) {
  return is_white_space(base::utf8::decode(s, pos).code_point);
}

// Testing single bytes is sound in UTF-8: an ASCII byte never occurs inside a longer sequence.
bool is_separator(char c) { return c == ',' || c == ';'; }

// Leading separators and white space.
std::string_view skip_gaps(std::string_view s) {
  while (!s.empty()) {
    if (is_separator(s.front())) {
      s.remove_prefix(1);
    } else if (is_space_at(s, 0)) {
      s.remove_prefix(base::utf8::decode(s, 0).length);
    } else {
      break;
    }
  }
  return s;
}

std::string_view skip_space(std::string_view s) {
  while (!s.empty() && is_space_at(s, 0)) s.remove_prefix(base::utf8::decode(s, 0).length);
  return s;
}

const json::Record<FileInfo>& file_info_schema() {
  static const auto s = json::Record<FileInfo>("FileInfo")
                            .field("documentTitle", &FileInfo::document_title)
                            .field("author", &FileInfo::author)
                            .field("description", &FileInfo::description)
                            .field("keywords", &FileInfo::keywords)
                            .field("copyrightNotice", &FileInfo::copyright_notice)
                            .field("copyrightInfoUrl", &FileInfo::copyright_info_url);
  return s;
}

}  // namespace

bool FileInfo::is_empty() const {
  return document_title.empty() && author.empty() && description.empty() && keywords.empty() &&
         copyright_notice.empty() && copyright_info_url.empty();
}

std::vector<std::string> clean_keywords(std::span<const std::string_view> pieces) {
  std::vector<std::string> kept;
  for (std::string_view piece : pieces) {
    const std::string_view t = trim_white_space(piece);
    // The search runs over trimmed text, so "a, a" gives one keyword, while "a, A" gives two.
    if (!t.empty() && std::ranges::find(kept, t) == kept.end()) kept.emplace_back(t);
  }
  return kept;
}

std::vector<std::string> clean_keywords(std::span<const std::string> pieces) {
  const std::vector<std::string_view> views(pieces.begin(), pieces.end());
  return clean_keywords(views);
}

std::vector<std::string> parse_keywords(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Runs one past the end so that the last piece is cut too: "a;b" yields "a" at 1 and "b" at 3.
  // The end test must come before `text[i]`.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_separator(text[i])) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return clean_keywords(pieces);
}

std::vector<std::string> parse_keywords_keeping(std::string_view text, std::span<const std::string> current) {
  // 1. Only keywords holding a separator need protecting; the longest is tried first.
  std::vector<std::string_view> kept;
  for (const std::string& k : current)
    if (std::ranges::any_of(k, is_separator)) kept.emplace_back(k);
  // With "a,b" and "a,b,c" both current, the text "a,b,c" would otherwise match the shorter one,
  // as a comma follows it.
  std::ranges::stable_sort(kept, std::greater<>{}, &std::string_view::size);

  // 2. Cut pieces off the front of the text.
  std::vector<std::string_view> pieces;
  std::string_view rest = text;
  // After the skip, `rest` starts with neither a separator nor white space, so each cut takes at
  // least one byte and the loop ends.
  while (!(rest = skip_gaps(rest)).empty()) {
    std::size_t length = std::string_view::npos;
    for (std::string_view k : kept) {
      if (!rest.starts_with(k)) continue;
      const std::string_view after = skip_space(rest.substr(k.size()));
      // Keeps "a,b" from matching the front of "a,bc".
      if (after.empty() || is_separator(after.front())) {
        length = k.size();
        break;
      }
    }
    if (length == std::string_view::npos) {
      // `npos` is the largest value, so the minimum is whichever separator was found first.
      length = std::min(rest.find(','), rest.find(';'));
      if (length == std::string_view::npos) length = rest.size();
    }
    pieces.push_back(rest.substr(0, length));
    rest.remove_prefix(length);
  }
  // 3.
  return clean_keywords(pieces);
}

// The fallback title is returned as stored, untrimmed.
std::string Document::metadata_title() const {
  const std::string_view t = trim_white_space(file_info.document_title);
  return t.empty() ? title : std::string(t);
}

std::optional<std::string> Document::metadata_author() const {
  const std::string_view a = trim_white_space(file_info.author);
  if (a.empty()) return std::nullopt;
  return std::string(a);
}

void write_json(json::Out& o, const FileInfo& v) { file_info_schema().write(o, v); }
json::Status read_json(const json::Value& v, FileInfo& out) { return file_info_schema().read(v, out); }

}  // namespace vt::doc
