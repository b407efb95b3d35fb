#pragma once
// Finding the words of a story and judging them: the built-in word list, a short supplement, the
// document's user words and Hunspell with Debian's en_US dictionary.

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doc/ids.h"

namespace vt::compose::hyphen::dict {
struct Dictionary;
}
namespace vt::doc {
struct Document;
class Story;
}  // namespace vt::doc

namespace vt::engine::cmd::spelling {

/// The message of a check without the system's dictionary.
inline constexpr std::string_view k_no_dictionary = "the English spelling dictionary is not installed (hunspell-en-us)";
/// The most proposals `suggest` gives.
inline constexpr std::size_t k_max_suggestions = 6;
/// All-capital words shorter than this many characters are taken for abbreviations and not checked.
inline constexpr std::size_t k_caps_checked_from = 6;

/// One Hunspell handle. Hunspell is not safe across threads, so every call takes the handle's lock.
class Speller {
 public:
  /// Loads an affix and a word file; refuses missing files and an affix file whose SET is not UTF-8.
  [[nodiscard]] static std::expected<std::unique_ptr<Speller>, std::string> load(const std::string& aff,
                                                                                 const std::string& dic);
  /// The process's handle on /usr/share/hunspell/en_US, made on first use; the error when it is missing.
  [[nodiscard]] static const std::expected<std::unique_ptr<Speller>, std::string>& en_us();
  ~Speller();
  Speller(const Speller&) = delete;
  Speller& operator=(const Speller&) = delete;

  [[nodiscard]] bool spell(std::string_view word) const;
  [[nodiscard]] std::vector<std::string> suggest(std::string_view word) const;

 private:
  struct Impl;
  explicit Speller(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

struct WordRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const WordRange&, const WordRange&) = default;
};

/// The words of a text: alphabetic runs, with ' and U+2019 inside only when a letter follows.
[[nodiscard]] std::vector<WordRange> find_words(std::string_view text);
/// The word lower-cased in the root locale.
[[nodiscard]] std::string lower(std::string_view word);
/// The word upper-cased in the root locale.
[[nodiscard]] std::string upper(std::string_view word);
/// Whether every character is upper case and there are fewer than `k_caps_checked_from` of them.
[[nodiscard]] bool short_capitals(std::string_view word);
/// Whether the word is one of the 69 supplementary words.
[[nodiscard]] bool in_supplement(std::string_view word);

/// Whether a lower-cased word counts as correct, `written` being the word as it stands in the text
/// (the lower-cased word itself when empty). The user words, the supplement and the list's
/// lower-case entries take it in any case; an entry the list's source writes only with capitals
/// takes it as written there or in capitals throughout, as Hunspell takes its own. Without a
/// speller only the lists are asked.
[[nodiscard]] bool known(const compose::hyphen::dict::Dictionary& list, const std::vector<std::string>& user_words,
                         std::string_view word, const Speller* speller, std::string_view written = {});
/// At most six proposals for the lower-cased word, in Hunspell's order.
[[nodiscard]] std::vector<std::string> suggest(const Speller& speller, std::string_view word);

/// The byte ranges of the story's misspelled words in text order, or `k_no_dictionary`.
[[nodiscard]] std::expected<std::vector<WordRange>, std::string> misspellings(const doc::Document& d,
                                                                             const doc::Story& story,
                                                                             const std::vector<std::string>& user_words);
/// The same with a given speller.
[[nodiscard]] std::vector<WordRange> misspellings(const doc::Document& d, const doc::Story& story,
                                                  const std::vector<std::string>& user_words, const Speller& speller);

}  // namespace vt::engine::cmd::spelling
