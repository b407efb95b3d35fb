#pragma once
// Hyphenation: where the words of a text may be hyphenated. US English, the default, comes from two
// tables built into the program (a hyphenated word list and Liang patterns, with a heuristic for
// words neither can read); German (2006 spelling), Greek, Norwegian, Portuguese and Spanish come
// from the system's hyphenation-pattern library. Positions are character indices into the text: a
// break at i lies between characters i − 1 and i.
//
// The built-in tables and the library's dictionaries are loaded once per process, on first use,
// from any thread; after that everything here is read-only and safe to share.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::compose::hyphen {

/// A hyphenation language. A language without hyphenation has no `Lang`.
struct Lang {
  enum Id : std::uint8_t { english, german, greek, norwegian, portuguese, spanish };
  Id id = english;

  /// The language of a name ("English: USA", "German: 2006 Reform") or tag ("de-DE", "nb"); none
  /// for a language without hyphenation, traditional German included.
  [[nodiscard]] static std::optional<Lang> for_language(std::string_view name);

  friend bool operator==(const Lang&, const Lang&) = default;
};

/// A paragraph's hyphenation limits, in letters.
struct Limits {
  /// Shortest word hyphenated (at least 2 is applied).
  std::uint32_t min_word = 5;
  /// Letters before a break, and from it to the word's end (at least 1 each is applied).
  std::uint32_t after_first = 2;
  std::uint32_t before_last = 2;
  /// Whether a word starting with an upper-case letter may be hyphenated.
  bool capitalized = true;
  friend bool operator==(const Limits&, const Limits&) = default;
};

/// ASCII letters, alphabetic characters from U+00AA, and the apostrophes U+0027, U+02BC, U+2019.
[[nodiscard]] bool is_word_char(char32_t ch) noexcept;
[[nodiscard]] bool is_apostrophe(char32_t ch) noexcept;
/// a, e, i, o, u, y in either case, and every non-ASCII letter.
[[nodiscard]] bool is_vowel(char32_t ch) noexcept;

/// Every break the language allows in the words of `text` (UTF-8; ill-formed bytes are read as
/// U+FFFD, which ends a word), ascending.
[[nodiscard]] std::vector<std::size_t> word_breaks_in(std::string_view text, Lang lang);
/// The breaks of `word_breaks_in` that respect the limits.
[[nodiscard]] std::vector<std::size_t> hyphen_points_in(std::string_view text, const Limits& limits, Lang lang);

/// Points of a word no table can read: breaks between vowel and consonant groups. Bit positions as
/// for `word_breaks_in` within the word.
[[nodiscard]] std::vector<std::size_t> heuristic_points(std::u32string_view word);

namespace dict {

/// The decoded word list, sorted by the bytes of the plain words.
struct Dictionary {
  /// All plain words (hyphens removed), concatenated, UTF-8.
  std::string text;
  /// The start of each word in `text`, and the end.
  std::vector<std::uint32_t> offsets{0};
  /// Bit j: the word may be hyphenated after its first j characters (1 ≤ j ≤ 63).
  std::vector<std::uint64_t> points;
  /// Narrows the bisection: entry k is the first word whose first two bytes (the second 0 for a
  /// one-byte word) are k or more, with one more entry for the end; empty for a whole-list search.
  std::vector<std::uint32_t> index;
  /// A Bloom filter over the words (a power of two of bits, four probes): a word it rejects is not
  /// listed, so most missing words cost no bisection. Empty: every word is searched.
  std::vector<std::uint64_t> filter;

  /// The process-wide built-in US English list. A damaged list is logged once (target
  /// "vellumtrove_compose::hyphen") and replaced by an empty one.
  [[nodiscard]] static const Dictionary& en_us();
  /// Decodes raw DEFLATE data holding a list in the "VTHYPH1\n" format, or gives the message of the
  /// first fault. The output is bounded by DEFLATE's own ratio to the input.
  [[nodiscard]] static std::expected<Dictionary, std::string> from_bytes(std::span<const std::byte> compressed);

  [[nodiscard]] std::size_t size() const noexcept { return points.size(); }
  /// The point bits of a word, compared byte by byte with the plain words.
  [[nodiscard]] std::optional<std::uint64_t> get(std::string_view word) const;
  /// The plain word at an index below `size()`.
  [[nodiscard]] std::string_view word(std::size_t index) const;
};

/// The forms in which the built-in list's source writes a lower-cased entry of the list when it
/// writes it only with capitals ("Mississippi" for "mississippi", "NASA" for "nasa"), apostrophes as
/// U+0027; empty for an entry the source writes in lower case, and for a word not listed.
[[nodiscard]] std::span<const std::string> capitalised_forms(std::string_view lowered);

/// Splits a hyphenated entry ("aa-ron's") into its plain word and point bits; a "-" after j
/// characters, 0 < j < 64, sets bit j, and every other "-" is dropped.
[[nodiscard]] std::pair<std::string, std::uint64_t> parse_hyphenated(std::string_view entry);

}  // namespace dict

namespace patterns {

/// A Liang pattern set in TeX notation. Letters get codes from 2 (the word boundary "." is 1); a
/// pattern holds at most 9 letters and the alphabet at most 61 characters besides ".".
class Patterns {
 public:
  static constexpr std::size_t k_max_letters = 9;
  static constexpr std::uint8_t k_last_code = 62;

  Patterns();

  /// The process-wide built-in US English patterns.
  [[nodiscard]] static const Patterns& en_us();
  /// Every white-space separated pattern of the lines that are not empty, nor comments ("%", "#").
  [[nodiscard]] static Patterns parse(std::string_view text);

  /// False, storing nothing, for a pattern with no letter, more than 9, or a letter past the
  /// alphabet's room. A pattern with the same letters as an earlier one replaces it.
  bool insert(std::string_view pattern);
  /// For n characters, the n + 1 values of the gaps (before the first, after each); none when a
  /// character has no code.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> values(std::u32string_view word) const;
  /// The gaps 1 to n − 1 with odd values; none when `values` gives none.
  [[nodiscard]] std::optional<std::vector<std::size_t>> points(std::u32string_view word) const;
  [[nodiscard]] bool is_empty() const noexcept { return count_ == 0; }
  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  [[nodiscard]] std::size_t max_len() const noexcept { return max_len_; }

 private:
  static constexpr std::uint32_t k_prefix_only = 0xFFFFFFFFu;
  [[nodiscard]] std::uint8_t code_of(char32_t ch) const;
  // The slot of a key, added as a prefix-only key when absent.
  std::size_t slot(std::uint64_t key);
  // The pool offset of a key's values, k_prefix_only for a key that only begins patterns.
  [[nodiscard]] std::optional<std::uint32_t> find(std::uint64_t key) const;
  void grow();
  // Codes (n + 2) and the n + 3 raised gap values of a word; false when a character has no code.
  bool match(std::u32string_view word, std::uint8_t* codes, std::uint8_t* vals) const;

  std::array<std::uint8_t, 128> ascii_codes_{};
  std::uint8_t next_code_ = 2;
  std::vector<std::pair<char32_t, std::uint8_t>> other_codes_;
  std::size_t max_len_ = 0;
  // Open addressing with linear probing over the packed keys of the patterns and of their proper
  // prefixes; key 0 marks a free slot (no real key is 0: the letter count sits in the top bits).
  // Values live in one pool, a length byte first.
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t at = 0;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint8_t> pool_;
  std::size_t used_ = 0;
  std::size_t count_ = 0;
  // For keys of one letter (row 0) and two (row = the first code): bit c is set when a pattern
  // begins with the key ending in code c (`begins_`), or is that key (`whole_`).
  std::array<std::array<std::uint64_t, 64>, 2> begins_{};
  std::array<std::array<std::uint64_t, 64>, 2> whole_{};
  // Bit c of row (a × 64 + b): a pattern of three letters or more begins with codes a, b, c.
  std::array<std::uint64_t, 64 * 64> begins3_{};
  int shift_ = 64;
};

/// The packed key of up to 9 codes: 6 bits each, first highest, the count shifted left by 58.
[[nodiscard]] std::uint64_t pack(std::span<const std::uint8_t> codes) noexcept;
/// The map's hash of one u64 key: one round of the Fx hash from 0, (rotl(0, 5) ^ key) × constant.
[[nodiscard]] constexpr std::uint64_t fx_hash(std::uint64_t key) noexcept { return key * 0x517CC1B727220A95ull; }

}  // namespace patterns

}  // namespace vt::compose::hyphen
