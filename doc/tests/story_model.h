#pragma once
// A naive story for the randomised tests: one entry per code point carrying its character format
// (an index into a small palette) and, for a mark, its record, plus one paragraph format per
// paragraph. Each edit is written from the rules directly, over code points, with none of the
// story's pieces, runs or counts; `verify` compares a real story with it after every step.
//
// To cover a new mark kind, table or slice operation: add its characters to `k_alphabet`, give it
// an `Op` (a struct with `apply(Story&, StoryModel&)` and a `describe()`), and extend `verify`
// with whatever the new records must satisfy.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "doc/mark_records.h"
#include "doc/story.h"

namespace vt::doc::story_test {

inline const std::vector<CharFormat>& format_palette() {
  static const std::vector<CharFormat> p = [] {
    CharFormat big{"A", {}};
    big.over.set_size(18.0);
    return std::vector<CharFormat>{CharFormat{}, CharFormat{"A", {}}, big, CharFormat{"B", {}}};
  }();
  return p;
}

inline const std::vector<ParaFormat>& para_palette() {
  static const std::vector<ParaFormat> p = [] {
    ParaFormat indented{"Body", {}, std::nullopt, {}};
    indented.para.set_left_indent(12.0);
    return std::vector<ParaFormat>{ParaFormat{}, ParaFormat{"Body", {}, std::nullopt, {}}, indented};
  }();
  return p;
}

inline std::size_t format_index(const CharFormat& f) {
  const auto& p = format_palette();
  const auto it = std::find(p.begin(), p.end(), f);
  return it == p.end() ? p.size() : static_cast<std::size_t>(it - p.begin());
}

/// Multi-byte letters, a combining accent, line feeds, the forced line break, every break, every
/// mark kind, page numbers and text variables.
inline const std::vector<char32_t> k_alphabet = {
    U'a',    U'b',    U' ',    U'\n',   U'\n',   0x00E9, 0x20AC, 0x1F600, 0x0301, 0x2028, 0xE000, 0xE001,
    0xE002,  0xE003,  0xE004,  0xE005,  0xE006,  0xE007, 0xE008, 0xE009,  0xE00A, 0xE00B, 0xE00C, 0xE00D,
    0xE00E,  0xE00F,  0xE010,  0xE011,  0xE012,  0xE100, 0xE1FF, 0xE013,  0xFFFD};

inline std::string encode(const std::vector<char32_t>& cps) {
  std::string s;
  for (char32_t c : cps) base::utf8::encode(c, s);
  return s;
}

inline std::size_t utf8_width(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

struct ModelChar {
  char32_t cp = 0;
  std::size_t format = 0;
  // The record bound to a mark (marks bound by position only), kept alive so that no other record
  // can take its address.
  const void* record = nullptr;
  std::shared_ptr<const void> keep;
};

class StoryModel {
 public:
  std::vector<ModelChar> chars;
  std::size_t empty_format = 0;  // the format of the empty story's one run
  std::vector<ParaFormat> paras{ParaFormat{}};

  [[nodiscard]] std::size_t byte_len() const {
    std::size_t n = 0;
    for (const auto& c : chars) n += utf8_width(c.cp);
    return n;
  }

  /// The index of the character holding byte `offset`, or the count at or past the end.
  [[nodiscard]] std::size_t index_at_byte(std::size_t offset) const {
    std::size_t at = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const std::size_t w = utf8_width(chars[i].cp);
      if (offset < at + w) return i;
      at += w;
    }
    return chars.size();
  }

  [[nodiscard]] std::string text() const {
    std::vector<char32_t> cps;
    for (const auto& c : chars) cps.push_back(c.cp);
    return encode(cps);
  }

  [[nodiscard]] std::vector<CharRun> runs() const {
    std::vector<CharRun> out;
    for (const auto& c : chars) {
      const std::size_t w = utf8_width(c.cp);
      if (!out.empty() && out.back().format == format_palette()[c.format]) {
        out.back().len += w;
      } else {
        out.push_back(CharRun{w, format_palette()[c.format]});
      }
    }
    if (out.empty()) out.push_back(CharRun{0, format_palette()[empty_format]});
    return out;
  }

  // Formats by the rules over characters: the character before a position, or the one at it.
  [[nodiscard]] std::size_t char_format_at(std::size_t offset) const {
    if (chars.empty()) return empty_format;
    if (offset == 0) return chars[0].format;
    return chars[std::min(index_at_byte(offset - 1), chars.size() - 1)].format;
  }
  [[nodiscard]] std::size_t format_after(std::size_t offset) const {
    if (chars.empty()) return empty_format;
    return chars[std::min(index_at_byte(offset), chars.size() - 1)].format;
  }
  [[nodiscard]] std::size_t insert_format_at(std::size_t offset) const {
    const std::string t = text();
    if (offset < t.size() && offset >= 1 && t[offset] == '\n' && t[offset - 1] == '\n') return format_after(offset);
    return char_format_at(offset);
  }

  /// Inserts before the character holding byte `offset` (at the end past it).
  void insert(std::size_t offset, const std::vector<char32_t>& cps, std::size_t format) {
    if (cps.empty()) return;
    const std::size_t i = index_at_byte(offset);
    const std::size_t c = line_feeds(0, i);
    const std::size_t m = static_cast<std::size_t>(std::count(cps.begin(), cps.end(), U'\n'));
    paras.insert(paras.begin() + static_cast<std::ptrdiff_t>(c + 1), m, paras[c]);
    std::vector<ModelChar> add;
    for (char32_t cp : cps) add.push_back(ModelChar{cp, format, nullptr, nullptr});
    chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(i), add.begin(), add.end());
  }

  void erase(std::size_t start, std::size_t end) {
    const std::size_t i = index_at_byte(start);
    const std::size_t j = index_at_byte(end);
    if (i >= j) return;
    const std::size_t last = char_format_at(byte_offset(i));
    const std::size_t u = line_feeds(0, i);
    const std::size_t n = line_feeds(i, j);
    paras.erase(paras.begin() + static_cast<std::ptrdiff_t>(u + 1), paras.begin() + static_cast<std::ptrdiff_t>(u + 1 + n));
    chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(i), chars.begin() + static_cast<std::ptrdiff_t>(j));
    if (chars.empty()) empty_format = last;
  }

  [[nodiscard]] std::size_t byte_offset(std::size_t index) const {
    std::size_t at = 0;
    for (std::size_t k = 0; k < index && k < chars.size(); ++k) at += utf8_width(chars[k].cp);
    return at;
  }

  [[nodiscard]] std::size_t line_feeds(std::size_t from, std::size_t to) const {
    return static_cast<std::size_t>(std::count_if(chars.begin() + static_cast<std::ptrdiff_t>(from),
                                                  chars.begin() + static_cast<std::ptrdiff_t>(to),
                                                  [](const ModelChar& c) { return c.cp == U'\n'; }));
  }
};

/// Outside text as the story must take it: the story's private-use characters become U+FFFD.
inline std::vector<char32_t> cleaned(std::vector<char32_t> cps) {
  for (char32_t& c : cps) {
    if (is_story_special(c)) c = 0xFFFD;
  }
  return cps;
}

/// Empty when `story` agrees with `model` and keeps its invariants, else what differs. Marks the
/// model has no record for yet (just inserted) take the story's, which must be new records with
/// ids unused in their list.
inline std::string verify(const Story& story, StoryModel& model, const std::vector<const void*>& earlier) {
  if (auto e = story.check()) return "check: " + *e;
  const std::string text = story.text();
  if (!base::utf8::is_valid(text)) return "text is not UTF-8";
  if (text != model.text()) return "text differs";
  if (story.len() != text.size()) return "len differs";
  const auto runs = story.runs();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].len == 0 && !(runs.size() == 1 && text.empty())) return "empty run";
    if (i > 0 && runs[i].format == runs[i - 1].format) return "equal neighbouring runs";
  }
  if (runs != model.runs()) return "runs differ";
  if (story.para_formats() != model.paras) return "paragraph formats differ";
  if (story.para_count() != model.paras.size()) return "paragraph count differs";
  // Every piece holds whole paragraphs and runs covering exactly its bytes.
  const auto& pieces = story.pieces();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const StoryPiece& p = *pieces[i];
    const bool last = i + 1 == pieces.size();
    if (!last && (p.text.empty() || p.text.back() != '\n')) return "a piece ends inside a paragraph";
    if (p.paras.size() != p.line_feeds + (last ? 1 : 0)) return "a piece's paragraph formats are off";
    std::uint64_t cover = 0;
    for (const auto& r : p.runs) cover += r.len;
    if (cover != p.text.size()) return "a piece's runs do not cover it";
  }
  for (MarkKind kind : k_all_mark_kinds) {
    if (kind == MarkKind::table) continue;
    const std::string bad = story.with_records(kind, [&]<class R>(const RecordList<R>& list) -> std::string {
      std::size_t k = 0;
      std::vector<std::uint64_t> ids;
      for (ModelChar& c : model.chars) {
        if (mark_kind_of(c.cp) != kind) continue;
        if (k >= list.size()) return "too few records";
        if (c.record) {
          if (c.record != &*list[k]) return "a record moved or was replaced";
        } else {
          if (std::find(earlier.begin(), earlier.end(), &*list[k]) != earlier.end()) return "a new mark took an old record";
          c.record = &*list[k];
          c.keep = std::make_shared<const base::Shared<R>>(list[k]);
        }
        if constexpr (MarkRecordTraits<R>::ids != MarkIds::none) ids.push_back(MarkRecordTraits<R>::id(*list[k]));
        ++k;
      }
      if (k != list.size()) return "records without marks";
      std::sort(ids.begin(), ids.end());
      if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return "a record id repeats";
      return {};
    });
    if (!bad.empty()) return bad;
  }
  return {};
}

/// The records a story holds now, for telling new ones from old.
inline std::vector<const void*> all_records(const Story& s) {
  std::vector<const void*> out;
  for (MarkKind kind : k_all_mark_kinds) {
    if (kind == MarkKind::table) continue;
    s.with_records(kind, [&](const auto& list) {
      for (const auto& r : list) out.push_back(&*r);
    });
  }
  return out;
}

}  // namespace vt::doc::story_test
