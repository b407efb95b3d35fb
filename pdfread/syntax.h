#pragma once
// The bounded readers of PDF syntax that work on a file's bytes as they stand: cross-reference
// sections with their trailers, dictionaries walked entry by entry, and the small tokens inside
// them. Each reader stays inside the text it is given, stops at the limits below and reports only
// absence; none allocates beyond what it returns.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace vt::pdf::syntax {

/// A cross-reference section with its trailer, and a dictionary's text.
inline constexpr std::size_t kSectionWindow = 4'194'304;
inline constexpr std::uint32_t kMaxSubsections = 100'000;
inline constexpr std::uint32_t kMaxSubsectionEntries = 233'016;
inline constexpr std::uint32_t kMaxDictEntries = 100'000;
inline constexpr std::uint32_t kMaxSections = 32;
/// Nested arrays and dictionaries deeper than this are refused: the walk recurses.
inline constexpr int kMaxDepth = 64;

[[nodiscard]] inline bool is_ws(char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
[[nodiscard]] inline bool is_delim(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}
[[nodiscard]] inline bool is_regular(char c) { return !is_ws(c) && !is_delim(c); }

struct Cursor {
  std::string_view s;
  std::size_t pos = 0;

  [[nodiscard]] bool at_end() const { return pos >= s.size(); }
  [[nodiscard]] bool starts(std::string_view w) const { return s.substr(std::min(pos, s.size())).starts_with(w); }
  /// White space and comments.
  void skip_ws();
  /// A keyword: the word and a delimiter, white space or the end after it.
  bool keyword(std::string_view w);
  /// Decimal digits up to `max`; none without a digit or past `max`.
  std::optional<std::uint64_t> unsigned_number(std::uint64_t max);
  /// A name without its slash, as written.
  std::optional<std::string_view> name();
  bool skip_literal_string();
  /// One value: a dictionary, string, array, name, number, keyword or "num gen R".
  bool skip_value(int depth = 0);
  /// The text of the dictionary that starts here.
  std::optional<std::string_view> dictionary();
};

/// A name as written (without its slash) against a plain key: "#xx" escapes stand for their byte,
/// as readers decode them, so no spelling of a key slips past a replacement.
[[nodiscard]] bool same_name(std::string_view raw, std::string_view key);

struct Entry {
  std::string_view key;
  std::string_view text;   ///< from the key's slash to the end of its value
  std::string_view value;  ///< the value alone
};

/// Walks the entries of a run "/Key value /Key value ..." up to the end of `text` or to a ">>"
/// that closes it (its position is left in `end`); false when the run cannot be walked. `f`
/// returns false to stop early (still true).
template <class F>
bool walk_entries(std::string_view text, std::size_t start, F&& f, std::size_t* end = nullptr) {
  Cursor c{text, start};
  for (std::uint32_t n = 0; n <= kMaxDictEntries; ++n) {
    c.skip_ws();
    if (c.at_end() || c.starts(">>")) {
      if (end) *end = c.pos;
      return true;
    }
    if (n == kMaxDictEntries) return false;
    const std::size_t key_start = c.pos;
    const auto key = c.name();
    if (!key) return false;
    c.skip_ws();
    const std::size_t value_start = c.pos;
    if (!c.skip_value()) return false;
    if (!f(Entry{*key, text.substr(key_start, c.pos - key_start), text.substr(value_start, c.pos - value_start)}))
      return true;
  }
  return false;
}

/// Walks a dictionary's entries; false when the text is no dictionary or cannot be walked.
template <class F>
bool walk_dict(std::string_view dict, F&& f) {
  if (dict.empty() || dict.size() > kSectionWindow || !dict.starts_with("<<")) return false;
  std::size_t end = 0;
  bool early = false;
  const bool ok = walk_entries(
      dict, 2,
      [&](const Entry& e) {
        if (f(e)) return true;
        early = true;
        return false;
      },
      &end);
  if (!ok) return false;
  return early || dict.substr(end).starts_with(">>");
}

/// The whole text is one unsigned decimal number up to `max`.
[[nodiscard]] std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max);

struct Ref {
  std::uint32_t num = 0, gen = 0;
  friend bool operator==(const Ref&, const Ref&) = default;
};
/// "num gen R" of a value, when it is a reference.
[[nodiscard]] std::optional<Ref> reference(std::string_view value);

/// The trailer dictionary's text of the section at `offset`: a table's "trailer" dictionary, or the
/// dictionary of a stream whose Type is XRef; all of it within kSectionWindow bytes of `offset`,
/// and no subsection longer than kMaxSubsectionEntries.
[[nodiscard]] std::optional<std::string_view> trailer_at(std::string_view bytes, std::uint64_t offset);

/// Rewrites a dictionary's text (none: an empty one) with up to eight keys replaced, or removed
/// where the value text is empty; the other entries are copied as they stand.
[[nodiscard]] std::optional<std::string> patch_dict(std::optional<std::string_view> dict,
                                                    std::span<const std::pair<std::string_view, std::string_view>> pairs);
/// The text of the key's value, as it stands; none when absent or the text cannot be walked.
[[nodiscard]] std::optional<std::string_view> dict_value(std::string_view dict, std::string_view key);
/// The key is present with a value other than null.
[[nodiscard]] bool has_non_null_entry(std::string_view dict, std::string_view key);

}  // namespace vt::pdf::syntax
