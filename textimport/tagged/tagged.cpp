/*
 * Reads and writes text whose formatting travels in angle-bracket tags. `import` decodes the
 * bytes, and `Reader::read` splits the result into line ends, escapes, tags and plain characters;
 * `tag` finds where a tag closes and `act` applies it. Characters gather in `pending_` under the
 * format `current_`, so a format change flushes them first. The writer sweeps a story, opens tags
 * for the attributes each piece sets and closes them after its text. Both directions share the
 * backslash escapes and the code tags, which hold UTF-16 units, so a character above U+FFFF takes
 * two of them.
 */
#include "textimport/tagged/tagged.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "doc/story_marks.h"
#include "doc/tab_stops.h"
#include "textimport/export/sweep.h"
#include "textimport/import.h"
#include "textimport/marks.h"
#include "textimport/word/body.h"

namespace vt::textimport::tagged {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

/// One or more hexadecimal digits whose value fits in 32 bits.
std::optional<std::uint32_t> code_unit(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    const int d = base::ascii_hex_value(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + unsigned(d);
    // Tested after each digit, so `value` stays within 36 bits however long the input is. Leading
    // zeros do no harm, while "100000000" is refused.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

/// Names in order of first appearance, each once.
struct NameList {
  std::vector<std::string> names;
  // Keeps the test for a repeat cheap when a file names the same style at every paragraph.
  std::unordered_set<std::string> seen;
  void add(std::string name) {
    if (name.empty() || seen.contains(name)) return;
    seen.insert(name);
    names.push_back(std::move(name));
  }
};

/// A character as code tags, one per UTF-16 unit.
void code_tags(char32_t c, std::string& out) {
  // U+1F600 becomes "<0xD83D><0xDE00>".
  const base::utf8::Utf16 u = base::utf8::to_utf16(c);
  for (std::size_t i = 0; i < u.count; ++i)
    fmt::format_to(std::back_inserter(out), "<0x{:04X}>", static_cast<std::uint32_t>(u.units[i]));
}

/// A tag's value as the writer writes it: escaped, and ASCII only — a name outside ASCII has its
/// other characters as code tags, which `value_text` reads back.
std::string ascii_value(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    at += d.length;
    // The three characters with a meaning in the syntax get a backslash: "A<B" becomes "A\<B", and
    // "Über" becomes "<0x00DC>ber".
    if (d.code_point == '<' || d.code_point == '>' || d.code_point == '\\') out.push_back('\\');
    if (d.code_point < 0x80)
      out.push_back(static_cast<char>(d.code_point));
    else
      code_tags(d.code_point, out);
  }
  return out;
}

/// A tag's value unescaped, with the code tags in it read as their characters (story marks
/// dropped, as in text).
std::string value_text(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  Utf16Units units;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // Both characters of an escape are consumed here, so an escaped "<" cannot start a code tag.
    if (c == '\\' && i + 1 < value.size() && (value[i + 1] == '<' || value[i + 1] == '>' || value[i + 1] == '\\')) {
      units.reset();
      out.push_back(value[++i]);
      continue;
    }
    if (c == '<' && value.substr(i + 1).starts_with("0x")) {
      const std::size_t close = value.find('>', i);
      // The "0x" after the "<" puts `close` at `i + 3` or later, so the length handed to `substr`
      // cannot wrap below zero.
      const std::optional<std::uint32_t> unit =
          close == std::string_view::npos ? std::nullopt : code_unit(value.substr(i + 3, close - i - 3));
      if (unit) {
        if (const std::optional<char32_t> got = units.push(*unit); got && !is_story_mark(*got))
          base::utf8::encode(*got, out);
        i = close;
        continue;
      }
    }
    // Whatever is not a well-formed code tag is kept as it stands, its "<" included. It also comes
    // between two surrogate halves, which then do not join.
    units.reset();
    out.push_back(c);
  }
  return out;
}

class Reader {
 public:
  Imported read(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
      const char c = text[at];
      if (c == '\r' || c == '\n') {
        // A carriage return with its line feed is one line end; either of them alone is one too.
        at += c == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
        line_end();
      } else if (c == '\\') {
        units_.reset();
        // A backslash with nothing after it is kept as a character; otherwise the character after
        // it is taken literally, so "\<" opens no tag.
        if (at + 1 >= text.size()) {
          add('\\');
          ++at;
        } else {
          const base::utf8::Decoded d = base::utf8::decode(text, at + 1);
          add(d.code_point);
          at = at + 1 + d.length;
        }
      } else if (c == '<') {
        at = tag(text, at);
      } else {
        const base::utf8::Decoded d = base::utf8::decode(text, at);
        units_.reset();
        add(d.code_point);
        at += d.length;
      }
    }
    return finish();
  }

 private:
  void line_end() {
    // Line ends after the header tags are not paragraphs: "<ASCII-WIN>" and "<Version:8>" on lines
    // of their own leave the story empty. Once a paragraph style has been seen a line end counts
    // even without text, so an empty first paragraph that carries a style survives.
    if (paragraphs_ == 1 && !first_has_text_ && !para_style_seen_) return;
    flush();
    story_.end_paragraph();
    ++paragraphs_;
  }

  void add(char32_t c) {
    // A file never brings a story mark, as a character or as a code tag.
    if (is_story_mark(c)) return;
    // A story holds a line feed only as a paragraph's end, escaped or written as a code tag alike.
    if (c == '\n') return line_end();
    if (paragraphs_ == 1) first_has_text_ = true;
    base::utf8::encode(c, pending_);
  }

  void flush() {
    story_.append(pending_, current_);
    pending_.clear();
  }

  void set_format(doc::CharFormat next) {
    // An unchanged format returns early, so a tag that repeats the current value does not cut the
    // pending text in two.
    if (next == current_) return;
    flush();
    current_ = std::move(next);
  }

  /// Reads the tag at `at` ("<"), acts on it and returns where reading goes on.
  std::size_t tag(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    // Tags nest, so the closing bracket is found by depth. In "<ParaStyle:<0x00DC>ber>" the inner
    // tag raises it to 2 and the first ">" brings it back to 1; the last one ends the tag.
    std::size_t depth = 1;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\\') {
        i += 2;
        continue;
      }
      if (c == '<') ++depth;
      if (c == '>' && --depth == 0) break;
      ++i;
    }
    // An escape at the very end can push `i` past the text, hence the bound. An unclosed tag takes
    // everything up to the end as its body.
    const std::size_t end = std::min(i, text.size());
    const std::string_view body = text.substr(at + 1, end - (at + 1));
    // Only the first colon separates name from value, so a value may hold colons. A tag without
    // one has an empty value.
    const std::size_t colon = body.find(':');
    const std::string_view name = body.substr(0, colon);
    const std::string_view value = colon == std::string_view::npos ? std::string_view{} : body.substr(colon + 1);
    act(name, value);
    return end < text.size() ? end + 1 : text.size();
  }

  void act(std::string_view name, std::string_view value) {
    // Code tags come first, as they stand for text and leave the format alone. One that does not
    // parse is dropped without being counted in `not_kept_`.
    if (name.starts_with("0x")) {
      if (const std::optional<std::uint32_t> unit = code_unit(name.substr(2)))
        if (const std::optional<char32_t> c = units_.push(*unit)) add(*c);
      return;
    }
    doc::CharFormat next = current_;
    if (name == "cFont" || name == "cTypeface") {
      // Escapes and code tags in a font name are read only after a Version tag with a whole number
      // of 8 or more; before that the name is taken as written.
      const std::string v = version_ ? value_text(value) : std::string(value);
      const doc::CharAttr attr = name == "cFont" ? doc::CharAttr::font_family : doc::CharAttr::font_style;
      if (v.empty())
        next.over.clear(attr);
      else if (attr == doc::CharAttr::font_family)
        next.over.set_font_family(v);
      else
        next.over.set_font_style(v);
      set_format(std::move(next));
    } else if (name == "cSize") {
      const std::string_view v = trimmed(value);
      double size = std::numeric_limits<double>::quiet_NaN();
      const auto got = std::from_chars(v.data(), v.data() + v.size(), size);
      // The whole value has to be a number of an accepted size: "12pt" or an empty value clears
      // the size, which is how "<cSize:>" ends it.
      if (got.ec == std::errc{} && got.ptr == v.data() + v.size() && doc::imported_type_size(size))
        next.over.set_size(size);
      else
        next.over.clear(doc::CharAttr::size);
      set_format(std::move(next));
    } else if (name == "Version") {
      const std::string_view v = trimmed(value);
      std::uint32_t n = 0;
      const auto got = std::from_chars(v.data(), v.data() + v.size(), n);
      version_ = got.ec == std::errc{} && got.ptr == v.data() + v.size() && !v.empty() && n >= 8;
    } else if (name == "ParaStyle") {
      std::string style = value_text(value);
      flush();
      // `paragraphs_` counts from 1, so the open paragraph is at index `paragraphs_ - 1`. An empty
      // name puts the default style back.
      story_.para(paragraphs_ - 1).style = style.empty() ? doc::ParaFormat{}.style : style;
      para_styles_.add(std::move(style));
      para_style_seen_ = true;
    } else if (name == "CharStyle") {
      std::string style = value_text(value);
      next.style = style.empty() ? doc::CharFormat{}.style : style;
      char_styles_.add(std::move(style));
      set_format(std::move(next));
    } else if (name == "DefineParaStyle" || name == "DefineCharStyle") {
      // Only the name before "=" is taken: "<DefineParaStyle:Body=<cSize:10>>" adds "Body", and
      // the size inside is not acted on.
      const std::string_view style = value.substr(0, value.find('='));
      (name == "DefineParaStyle" ? para_styles_ : char_styles_).add(std::string(style));
    } else if (name.starts_with("ASCII-") || name.starts_with("UNICODE-") || name.starts_with("ANSI-")) {
      // The header: the encoding was found by decoding.
    } else {
      // A closing tag counts like an opening one, so an unknown tag that is opened and closed adds
      // 2.
      ++not_kept_;
    }
  }

  Imported finish() {
    flush();
    Imported out;
    if (not_kept_ > 0) warn_once(out.warnings, fmt::format(fmt::runtime(k_not_kept_warning), not_kept_));
    out.story = std::move(story_).finish();
    // Each style is handed on by name alone, its paragraph and character settings empty, in the
    // order of first appearance.
    for (std::string& n : para_styles_.names) out.para_styles.push_back(ImportedStyle{.para = {}, .chars = {}, .name = std::move(n), .based_on = {}});
    for (std::string& n : char_styles_.names) out.char_styles.push_back(ImportedStyle{.para = {}, .chars = {}, .name = std::move(n), .based_on = {}});
    return out;
  }

  word::StoryBuilder story_;
  std::size_t paragraphs_ = 1;
  bool first_has_text_ = false;
  bool para_style_seen_ = false;
  bool version_ = false;
  std::uint64_t not_kept_ = 0;
  doc::CharFormat current_;
  std::string pending_;
  Utf16Units units_;
  NameList para_styles_, char_styles_;
};

/// Text in the writer's ASCII: "<", ">" and backslash escaped, tab and printable ASCII as they
/// are, everything else a code tag per UTF-16 unit.
void write_text(std::string_view text, std::string& out) {
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    at += d.length;
    const char32_t c = d.code_point;
    if (c == '<' || c == '>' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\t' || (c >= 0x20 && c <= 0x7E)) {
      // DEL and the control characters other than tab fall outside this range and become code
      // tags.
      out.push_back(static_cast<char>(c));
    } else {
      code_tags(c, out);
    }
  }
}

}  // namespace

bool is_tagged(std::span<const std::uint8_t> bytes) {
  // Only the first 64 bytes are decoded, which keeps the check cheap on a large file. The encoding
  // tag has to start and be recognisable within them, white space included.
  const std::string head = decode(bytes.first(std::min<std::size_t>(bytes.size(), 64)));
  std::string_view text = head;
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  return text.starts_with("<ASCII-") || text.starts_with("<UNICODE-") || text.starts_with("<ANSI-");
}

Imported import(std::span<const std::uint8_t> bytes) { return Reader{}.read(decode(bytes)); }

// Unlike `ascii_value`, this leaves characters outside ASCII as they are. Working byte by byte is
// sound because no byte of a multi-byte UTF-8 character equals one of the three escaped ones.
std::string escape_value(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<' || c == '>' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string unescape_value(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skipping the first backslash and copying the next character takes escapes in pairs, so an
    // escaped backslash before "<" does not escape the "<" as well.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '<' || text[i + 1] == '>' || text[i + 1] == '\\'))
      ++i;
    out.push_back(text[i]);
  }
  return out;
}

// Every attribute a piece opens is closed again after its text, so each piece starts from no
// overrides: "Hi" in Book Face at 12 gives "<cFont:Book Face><cSize:12.000000>Hi<cSize:><cFont:>".
// The reader takes the empty values as clearing.
std::string tagged_text(const doc::Document& document, const doc::Story& story) {
  std::string out = "<ASCII-WIN>\r\n<Version:8>\r\n";
  // Tags add about half again to most texts; growing a many-megabyte string by doubling costs more
  // than the writing.
  out.reserve(story.len() + story.len() / 2 + 64);
  const export_::Characters chars{
      .plain = [&](std::string_view s) { write_text(s, out); },
      .line_break = [&] { write_text("\u2028", out); },
      // Tables are not written in tagged text.
      .table = [] {},
  };
  export_::sweep(story, {
      .paragraph =
          [&](std::size_t index, const doc::ParaFormat& format) {
            // The line end separates paragraphs, so none follows the last one and reading back
            // adds no empty paragraph.
            if (index > 0) out += "\r\n";
            out += "<ParaStyle:" + ascii_value(format.style) + ">";
          },
      .piece =
          [&](const doc::CharFormat& format, std::string_view text) {
            if (export_::left_out(document, format.over)) return;
            // Views are enough here, since the names passed to `open` are string literals.
            std::vector<std::string_view> opened;
            const auto open = [&](std::string_view name, const std::string& value) {
              out += fmt::format("<{}:{}>", name, value);
              opened.push_back(name);
            };
            if (format.style != doc::CharFormat{}.style) open("CharStyle", ascii_value(format.style));
            if (const std::string* f = format.over.font_family()) open("cFont", ascii_value(*f));
            if (const std::string* f = format.over.font_style()) open("cTypeface", ascii_value(*f));
            if (const double* size = format.over.size()) open("cSize", fmt::format("{:.6f}", *size));
            export_::characters(document, text, chars);
            // Closed in reverse, so the tags of a piece nest.
            for (auto name = opened.rbegin(); name != opened.rend(); ++name) out += fmt::format("<{}:>", *name);
          },
  });
  return out;
}

}  // namespace vt::textimport::tagged
