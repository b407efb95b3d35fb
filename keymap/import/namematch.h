#pragma once
// The fuzzy matcher: candidate commands for a foreign entry the exact matcher left unplaced, by
// shared words and character pairs. It only proposes; nothing it finds is applied by itself. A
// proposal scores only the candidates that share the folded text, a word or a character pair with
// the foreign name, each once, through indexes built once; texts are cut to 200 characters first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "keymap/import/names.h"

namespace vt::keymap::import::namematch {

/// Characters of a text `Text::of` prepares.
inline constexpr std::size_t k_text_chars = 200;
/// A candidate remains with at least this score.
inline constexpr double k_keep_score = 0.3;
/// A proposal is sure from this score on.
inline constexpr double k_sure_score = 0.6;
/// ... when the second best is at least this far below.
inline constexpr double k_sure_gap = 0.1;
/// A proposal that is not sure lists at most this many.
inline constexpr std::size_t k_max_choices = 5;

struct Candidate {
  /// A command id; a leading "tool:" or "panel:" is left out of its words.
  std::string key;
  /// The label, the last part of the first non-empty path, then the aliases.
  std::vector<std::string> texts;
};

using Pair = std::pair<char32_t, char32_t>;

/// A prepared piece of text.
struct Text {
  /// Its letters and digits (Unicode alphabetic or numeric), each lower-cased in full, as UTF-8.
  std::string folded;
  std::vector<std::string> words;
  /// `words` sorted, for scoring.
  std::vector<std::string> sorted_words;
  /// Every two adjacent characters of `folded`, sorted; repeats kept.
  std::vector<Pair> pairs;

  /// The text's first 200 characters, prepared.
  [[nodiscard]] static Text of(std::string_view text);
};

/// The text's words: a character that is not a letter or digit ends a word, an uppercase letter
/// after a lowercase letter or a digit starts one; characters are lower-cased in full. "fitPage"
/// gives fit, page; "PDF2Export" gives pdf2, export; "HTMLExport" gives htmlexport.
[[nodiscard]] std::vector<std::string> words(std::string_view text);
/// Twice the words the lists share (each word of `b` used once) over the sum of their lengths.
[[nodiscard]] double word_overlap(std::span<const std::string> a, std::span<const std::string> b);

struct Prepared {
  /// The key without its prefix, split at ".", each piece split into words.
  std::vector<std::string> id_words;
  std::vector<std::string> sorted_id_words;
  /// `id_words` concatenated.
  std::string joined;
  std::vector<Text> texts;

  [[nodiscard]] static Prepared of(const Candidate& candidate);
  /// 0 to 1.
  [[nodiscard]] double score(const Text& t) const;
};

namespace proposal {
struct Sure {
  std::size_t position = 0;
  double score = 0;
  friend bool operator==(const Sure&, const Sure&) = default;
};
/// Best first, at most five; possibly none.
struct Choices {
  std::vector<std::size_t> positions;
  friend bool operator==(const Choices&, const Choices&) = default;
};
}  // namespace proposal
using Proposal = std::variant<proposal::Sure, proposal::Choices>;

struct Scored {
  double score = 0;
  std::size_t position = 0;
};
/// Keeps the candidates scoring at least 0.3, best first (equal scores by position), and decides:
/// `Sure` for a single one from 0.6, or for the best from 0.6 when the second is at least 0.1
/// below it; else `Choices` with the first five.
[[nodiscard]] Proposal decide(std::vector<Scored> scored);

class Matcher {
 public:
  explicit Matcher(std::span<const Candidate> candidates);
  [[nodiscard]] Proposal propose(std::string_view name) const;
  /// Candidates scored by the last proposal: what it cost.
  [[nodiscard]] std::size_t last_scored() const noexcept { return last_scored_; }
  [[nodiscard]] std::size_t size() const noexcept { return prepared_.size(); }

 private:
  using Positions = std::vector<std::uint32_t>;
  struct PairHash {
    std::size_t operator()(std::uint64_t p) const noexcept { return std::hash<std::uint64_t>{}(p * 0x9E3779B97F4A7C15ull); }
  };
  std::vector<Prepared> prepared_;
  std::unordered_map<std::string, Positions, TextHash, std::equal_to<>> by_folded_;
  std::unordered_map<std::string, Positions, TextHash, std::equal_to<>> by_word_;
  std::unordered_map<std::uint64_t, Positions, PairHash> by_pair_;
  mutable std::size_t last_scored_ = 0;
};

}  // namespace vt::keymap::import::namematch
