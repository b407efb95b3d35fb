/*
 * Turns a language's display name or code into a standard tag whose text lasts for the whole
 * process. The input is normalised and split into tokens, which are then tried as Chinese, as a
 * code, as a full phrase and last by their first word alone. Results from the fixed tables are
 * literals, while codes are built at run time and so are interned in a shared, locked table of
 * limited size. The order of the attempts matters, since the first that applies decides.
 */
#include "doc/language.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "doc/language_internal.h"

namespace vt::doc {

namespace {

struct Entry {
  std::string_view text;
  std::string_view tag;
};

// Keys must look like the joined tokens: lower case, with punctuation gone and single spaces
// between words. "English: USA" arrives as "english usa"; a key with a colon or a capital would
// never match.
constexpr Entry k_phrases[] = {
    {"english uk", "en-GB"},         {"english usa", "en-US"},          {"english canadian", "en-CA"},
    {"german swiss", "de-CH"},       {"german swiss 2006 reform", "de-CH"}, {"french swiss", "fr-CH"},
    {"french canadian", "fr-CA"},    {"italian swiss", "it-CH"},        {"spanish castilian", "es-ES"},
    {"portuguese brazilian", "pt-BR"}, {"norwegian bokm\u00e5l", "nb"},   {"norwegian bokmal", "nb"},
    {"norwegian nynorsk", "nn"},
};

// Compared with the first token only, so an unlisted variety falls back to its language: "English:
// Ireland" gives "en".
constexpr Entry k_names[] = {
    {"arabic", "ar"},     {"bulgarian", "bg"}, {"catalan", "ca"},    {"croatian", "hr"},   {"czech", "cs"},
    {"danish", "da"},     {"dutch", "nl"},     {"english", "en"},    {"farsi", "fa"},      {"finnish", "fi"},
    {"french", "fr"},     {"georgian", "ka"},  {"german", "de"},     {"greek", "el"},      {"hebrew", "he"},
    {"hungarian", "hu"},  {"italian", "it"},   {"japanese", "ja"},   {"korean", "ko"},     {"lithuanian", "lt"},
    {"macedonian", "mk"}, {"norwegian", "no"}, {"persian", "fa"},    {"polish", "pl"},     {"portuguese", "pt"},
    {"romanian", "ro"},   {"russian", "ru"},   {"serbian", "sr"},    {"slovak", "sk"},     {"spanish", "es"},
    {"swedish", "sv"},    {"turkish", "tr"},   {"ukrainian", "uk"},  {"urdu", "ur"},
};

bool is_alphanumeric(char32_t c) {
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

/// 1. Trimmed, without one "$ID/", in lower case.
std::string normalise(std::string_view name) {
  const std::string valid = base::utf8::sanitize(name);
  // A view into `valid`, which must stay alive and unchanged while `s` is trimmed.
  std::string_view s = valid;
  const auto is_space_at = [&](std::size_t pos) {
    return u_isUWhiteSpace(static_cast<UChar32>(base::utf8::decode(s, pos).code_point));
  };
  while (!s.empty() && is_space_at(0)) s.remove_prefix(base::utf8::decode(s, 0).length);
  while (!s.empty()) {
    const std::size_t last = base::utf8::prev_boundary(s, s.size());
    if (!is_space_at(last)) break;
    s = s.substr(0, last);
  }
  // This runs after trimming, so blanks before the prefix do no harm, and before lowering, since
  // the prefix is matched in capitals.
  if (s.starts_with("$ID/")) s.remove_prefix(4);
  std::string lower;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lower);
  return lower;
}

/// 2. Runs of alphabetic and numeric characters.
std::vector<std::string> tokens_of(std::string_view text) {
  std::vector<std::string> tokens;
  std::string current;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = base::utf8::decode(text, pos);
    if (is_alphanumeric(d.code_point)) {
      current.append(text.substr(pos, d.length));
    } else if (!current.empty()) {
      tokens.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next token is
      // gathered.
      current.clear();
    }
    pos += d.length;
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

// True for an empty text; both callers check the length as well.
bool all_of_range(std::string_view s, char lo, char hi) {
  return std::all_of(s.begin(), s.end(), [&](char c) { return c >= lo && c <= hi; });
}
bool is_letters(std::string_view s, std::size_t min, std::size_t max) {
  return s.size() >= min && s.size() <= max && all_of_range(s, 'a', 'z');
}
bool is_digits(std::string_view s, std::size_t n) { return s.size() == n && all_of_range(s, '0', '9'); }

/// 3. The Chinese script or region decides.
std::optional<std::string_view> chinese(const std::vector<std::string>& tokens) {
  const auto has = [&](std::initializer_list<std::string_view> words) {
    return std::any_of(tokens.begin(), tokens.end(), [&](const std::string& t) {
      return std::find(words.begin(), words.end(), t) != words.end();
    });
  };
  // Reads the first token, so the list must not be empty; language_tag returns earlier in that
  // case.
  if (!(tokens[0] == "zh" || has({"chinese"}))) return std::nullopt;
  // A script outranks a region: "zh-Hans-HK" gives "zh-Hans", although "hk" alone would mean Hant.
  if (has({"hans"})) return "zh-Hans";
  if (has({"hant"})) return "zh-Hant";
  if (has({"simplified", "cn", "sg"})) return "zh-Hans";
  if (has({"traditional", "tw", "hk", "mo"})) return "zh-Hant";
  return "zh";
}

/// 4. A text in the shape of a tag, in canonical form: "en", "en-US", "es-419".
std::optional<std::string> code(const std::vector<std::string>& tokens) {
  if (tokens.empty() || tokens.size() > 3 || !is_letters(tokens[0], 2, 3)) return std::nullopt;
  if (tokens.size() == 1) return tokens[0];
  const std::string& region = tokens[1];
  if (!is_letters(region, 2, 2) && !is_digits(region, 3)) return std::nullopt;
  // A third token must be four digits and is then dropped: "de-CH-2006" becomes "de-CH". Only the
  // shape is checked, not whether the language or region exists.
  if (tokens.size() == 3 && !is_digits(tokens[2], 4)) return std::nullopt;
  return tokens[0] + "-" + base::ascii_uppered(region);
}

std::optional<std::string_view> lookup(std::span<const Entry> table, std::string_view text) {
  for (const auto& e : table)
    if (e.text == text) return e.tag;
  return std::nullopt;
}

}  // namespace

std::optional<LanguageTag> detail::TagTable::intern(std::string code) {
  // Held over both search and insertion, so two threads asking for the same new code cannot add it
  // twice. The search comes before the size check, so known codes still get their tag when the
  // table is full.
  std::lock_guard lock(mutex_);
  for (const auto& t : tags_)
    if (t == code) return LanguageTag::lasting(t);
  // A text of the tag's own would die with the tag while callers may keep its text: a code the
  // full table cannot hold gets none.
  if (tags_.size() >= k_max_interned_language_tags) return std::nullopt;
  // The tag views the stored string itself, so the container must never move or free its elements
  // as it grows.
  return LanguageTag::lasting(tags_.emplace_back(std::move(code)));
}

std::size_t detail::TagTable::size() const {
  std::lock_guard lock(mutex_);
  return tags_.size();
}

detail::TagTable& detail::tag_table() {
  // Never destroyed: tags may be read by other objects' destructors at exit.
  static TagTable* const table = new TagTable;
  return *table;
}

std::optional<LanguageTag> language_tag(std::string_view name) {
  const auto tokens = tokens_of(normalise(name));
  if (tokens.empty()) return std::nullopt;
  if (const auto zh = chinese(tokens)) return LanguageTag::lasting(*zh);
  // A text shaped like a code ends here even when the table is full and the answer is nothing; the
  // name tables are not tried.
  if (auto c = code(tokens)) return detail::tag_table().intern(std::move(*c));
  std::string joined;
  for (const auto& t : tokens) joined += (joined.empty() ? "" : " ") + t;
  // Phrases go before single names, or "German: Swiss" would stop at "de" instead of reaching
  // "de-CH".
  if (const auto p = lookup(k_phrases, joined)) return LanguageTag::lasting(*p);
  if (const auto n = lookup(k_names, tokens[0])) return LanguageTag::lasting(*n);
  return std::nullopt;
}

}  // namespace vt::doc
