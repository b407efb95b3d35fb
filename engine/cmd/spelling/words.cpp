#include "engine/cmd/spelling/words.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>
#include <span>

#include <hunspell/hunspell.hxx>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "base/ascii.h"
#include "compose/hyphen.h"
#include "compose/measures.h"
#include "doc/document.h"
#include "doc/story.h"

namespace vt::engine::cmd::spelling {
namespace {

// Sorted by bytes for the bisection.
constexpr std::array<std::string_view, 69> k_supplement = {
    "ah",         "bitmap",     "blog",       "bluetooth",   "chatbot",     "checkbox",    "cybersecurity",
    "database",   "dataset",    "desktop",    "download",    "dr",          "dropdown",    "ebook",
    "ecommerce",  "eh",         "email",      "emoji",       "firewall",    "gigabyte",    "hashtag",
    "hm",         "hmm",        "homepage",   "hyperlink",   "if",          "inbox",       "internet",
    "jr",         "kilobyte",   "laptop",     "livestream",  "login",       "logout",      "malware",
    "megabyte",   "metadata",   "mr",         "offline",     "ok",          "online",      "ow",
    "pm",         "podcast",    "popup",      "printout",    "screenshot",  "selfie",      "smartphone",
    "smartwatch", "spreadsheet", "sr",        "startup",     "terabyte",    "touchscreen", "um",
    "upload",     "us",         "username",   "voicemail",   "vs",          "we",          "webinar",
    "webmaster",  "webpage",    "website",    "wifi",        "workflow",    "yay"};

constexpr std::string_view k_right_quote = "\xE2\x80\x99";

// The code point at `pos` and its length; a negative code point for an invalid sequence.
std::pair<UChar32, std::size_t> char_at(std::string_view text, std::size_t pos) {
  std::int32_t i = static_cast<std::int32_t>(pos);
  UChar32 c = 0;
  U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
  return {c, static_cast<std::size_t>(i) - pos};
}

bool alphabetic(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }
bool apostrophe(UChar32 c) { return c == U'\'' || c == 0x2019; }

std::string plain_apostrophes(std::string_view word) {
  std::string out(word);
  for (std::size_t at = out.find(k_right_quote); at != std::string::npos; at = out.find(k_right_quote, at))
    out.replace(at, k_right_quote.size(), "'");
  return out;
}

// The byte ranges of the runs whose resolved language is not English, in text order.
std::vector<WordRange> foreign_runs(const doc::Document& d, const doc::Story& story) {
  std::vector<WordRange> out;
  const std::size_t n = story.len();
  const std::size_t paras = story.para_count();
  std::size_t start = 0;
  for (const doc::CharRun& run : story.runs()) {
    const std::size_t end = start + static_cast<std::size_t>(run.len);
    const std::size_t para = std::min(story.para_at(std::min(start, n)), paras == 0 ? 0 : paras - 1);
    const auto base = d.styles->resolve_para(story.para_format(para)).second;
    if (!compose::measure::is_english(d.styles->resolve_char(base, run.format).language)) {
      if (!out.empty() && out.back().end == start) out.back().end = end;
      else out.push_back({start, end});
    }
    start = end;
  }
  return out;
}

using base::ascii_digit;
using base::ascii_lower;

/// "st", "nd", "rd" or "th" in any case: what follows the digits of an ordinal ("2nd", "10th").
bool ordinal_suffix(std::string_view w) {
  if (w.size() != 2) return false;
  const char a = ascii_lower(w[0]), b = ascii_lower(w[1]);
  return (a == 's' && b == 't') || (a == 'n' && b == 'd') || (a == 'r' && b == 'd') || (a == 't' && b == 'h');
}

/// Where the digits that end at `at` begin; `at` itself when none do.
std::size_t digits_before(std::string_view text, std::size_t at) {
  while (at > 0 && ascii_digit(text[at - 1])) --at;
  return at;
}

/// The byte ranges of the web and mail addresses in the text: runs without blanks or brackets that
/// hold "://", start with "www." or "mailto:", or hold an "@" with a "." after it. Their words are
/// no words of the language.
std::vector<WordRange> address_runs(std::string_view text) {
  const auto apart = [](char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == '<' || c == '>' || c == '(' || c == ')' || c == '[' ||
           c == ']' || c == '"';
  };
  std::vector<WordRange> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (apart(text[pos])) {
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    while (pos < text.size() && !apart(text[pos])) ++pos;
    const std::string_view run = text.substr(start, pos - start);
    const std::size_t at = run.find('@');
    const bool mail = at != std::string_view::npos && at > 0 && run.find('.', at) != std::string_view::npos;
    if (mail || run.find("://") != std::string_view::npos || base::ascii_istarts_with(run, "www.") ||
        base::ascii_istarts_with(run, "mailto:"))
      out.push_back({start, pos});
  }
  return out;
}

}  // namespace

struct Speller::Impl {
  Hunspell hunspell;
  std::mutex lock;
  Impl(const std::string& aff, const std::string& dic) : hunspell(aff.c_str(), dic.c_str()) {}
};

Speller::Speller(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Speller::~Speller() = default;

std::expected<std::unique_ptr<Speller>, std::string> Speller::load(const std::string& aff, const std::string& dic) {
  std::error_code ec;
  // Hunspell takes a missing file for an empty dictionary, which refuses every word.
  if (!std::filesystem::is_regular_file(aff, ec) || !std::filesystem::is_regular_file(dic, ec))
    return std::unexpected(std::string(k_no_dictionary));
  auto impl = std::make_unique<Impl>(aff, dic);
  const std::string set = impl->hunspell.get_dict_encoding();
  // Words reach Hunspell as UTF-8; a dictionary in another encoding would judge their bytes wrongly.
  if (set != "UTF-8")
    return std::unexpected("the spelling dictionary " + aff + " is in " + set + ", not UTF-8 (SET)");
  return std::unique_ptr<Speller>(new Speller(std::move(impl)));
}

const std::expected<std::unique_ptr<Speller>, std::string>& Speller::en_us() {
  static const auto speller = load("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
  return speller;
}

bool Speller::spell(std::string_view word) const {
  const std::lock_guard hold(impl_->lock);
  return impl_->hunspell.spell(std::string(word));
}

std::vector<std::string> Speller::suggest(std::string_view word) const {
  const std::lock_guard hold(impl_->lock);
  return impl_->hunspell.suggest(std::string(word));
}

std::vector<WordRange> find_words(std::string_view text) {
  std::vector<WordRange> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto [c, len] = char_at(text, pos);
    if (!alphabetic(c)) {
      pos += len;
      continue;
    }
    const std::size_t start = pos;
    pos += len;
    while (pos < text.size()) {
      std::tie(c, len) = char_at(text, pos);
      if (alphabetic(c)) {
        pos += len;
        continue;
      }
      if (!apostrophe(c) || pos + len >= text.size() || !alphabetic(char_at(text, pos + len).first)) break;
      pos += len;
    }
    out.push_back({start, pos});
  }
  return out;
}

namespace {
/// The word in the root locale's lower or upper case; the word itself when ICU fails.
std::string in_case(std::string_view word, bool to_upper) {
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode err = U_ZERO_ERROR;
  const icu::StringPiece piece(word.data(), static_cast<std::int32_t>(word.size()));
  if (to_upper) {
    icu::CaseMap::utf8ToUpper("", 0, piece, sink, nullptr, err);
  } else {
    icu::CaseMap::utf8ToLower("", 0, piece, sink, nullptr, err);
  }
  return U_SUCCESS(err) ? out : std::string(word);
}
}  // namespace

std::string lower(std::string_view word) { return in_case(word, false); }

std::string upper(std::string_view word) { return in_case(word, true); }

bool short_capitals(std::string_view word) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < word.size(); ++count) {
    const auto [c, len] = char_at(word, pos);
    if (c < 0 || !u_isUUppercase(c)) return false;
    pos += len;
  }
  return count < k_caps_checked_from;
}

bool in_supplement(std::string_view word) { return std::ranges::binary_search(k_supplement, word); }

bool known(const compose::hyphen::dict::Dictionary& list, const std::vector<std::string>& user_words,
           std::string_view word, const Speller* speller, std::string_view written) {
  const std::string w = plain_apostrophes(word);
  if (w.size() <= 1 || in_supplement(w)) return true;
  // Whole words only: a user word takes no affixes, so it never reaches Hunspell.
  if (std::ranges::any_of(user_words, [&](const std::string& u) { return plain_apostrophes(u) == w; })) return true;
  if (list.get(w)) {
    const std::span<const std::string> forms = compose::hyphen::dict::capitalised_forms(w);
    if (forms.empty()) return true;
    // A proper name in lower case ("mississippi") is not the name.
    const std::string as_written = plain_apostrophes(written.empty() ? word : written);
    const std::string capitals = upper(as_written);
    for (const std::string& form : forms)
      if (as_written == form || (as_written == capitals && upper(form) == capitals)) return true;
  }
  return speller && speller->spell(w);
}

std::vector<std::string> suggest(const Speller& speller, std::string_view word) {
  std::vector<std::string> out = speller.suggest(word);
  if (out.size() > k_max_suggestions) out.resize(k_max_suggestions);
  return out;
}

std::vector<WordRange> misspellings(const doc::Document& d, const doc::Story& story,
                                    const std::vector<std::string>& user_words, const Speller& speller) {
  const std::string text = story.text();
  const std::vector<WordRange> foreign = foreign_runs(d, story);
  const compose::hyphen::dict::Dictionary& list = compose::hyphen::dict::Dictionary::en_us();
  const std::vector<WordRange> addresses = address_runs(text);
  std::vector<WordRange> out;
  auto skip = foreign.begin();
  auto address = addresses.begin();
  for (const WordRange& r : find_words(text)) {
    const std::string_view word = std::string_view(text).substr(r.start, r.end - r.start);
    if (short_capitals(word)) continue;
    while (skip != foreign.end() && skip->end <= r.start) ++skip;
    if (skip != foreign.end() && skip->start <= r.start) continue;
    while (address != addresses.end() && address->end <= r.start) ++address;
    if (address != addresses.end() && address->start <= r.start) continue;
    // Digits and an ordinal ending are one word, which Hunspell judges whole ("2nd", not "2th").
    if (const std::size_t digits = digits_before(text, r.start); digits < r.start && ordinal_suffix(word)) {
      if (!speller.spell(std::string_view(text).substr(digits, r.end - digits))) out.push_back({digits, r.end});
      continue;
    }
    if (known(list, user_words, lower(word), &speller, word)) continue;
    // Hunspell knows a proper name by its capital ("London"), which the lower-cased word loses.
    if (speller.spell(plain_apostrophes(word))) continue;
    out.push_back(r);
  }
  return out;
}

std::expected<std::vector<WordRange>, std::string> misspellings(const doc::Document& d, const doc::Story& story,
                                                               const std::vector<std::string>& user_words) {
  const auto& speller = Speller::en_us();
  if (!speller) return std::unexpected(speller.error());
  return misspellings(d, story, user_words, **speller);
}

}  // namespace vt::engine::cmd::spelling
