/*
 * Turns raw name-table strings and names typed or stored elsewhere into forms that can be
 * compared. Strings are read through HarfBuzz by listing the entries, choosing one by ID and
 * language, then fetching it as UTF-8; face_names, wws_names and aliases build on that. Style
 * words are searched in the output of norm, while families and styles are matched ignoring ASCII
 * case only. The trimming functions return views into their argument, so the text behind it must
 * outlive the result.
 */
#include "fonts/names.h"

#include "base/utf8.h"
#include "fonts/face.h"
#include "fonts/system.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base/ascii.h"
#include "fonts/limits.h"

namespace vt::fonts::names {

namespace {

// The characters of UTF-8 text that `keep` accepts (invalid bytes dropped), lower-cased.
template <class Keep>
std::string lower_kept(std::string_view text, Keep keep) {
  // ASCII, most names, lower-cases alike without ICU's strings: every face lookup normalises some.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // One byte is one character here, so the input size is an upper bound for the output and one
    // reservation is enough.
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
      if (keep(UChar32(c))) out.push_back(base::ascii_lower(c));
    return out;
  }
  icu::UnicodeString kept;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  // U8_NEXT works with 32-bit indexes, so text beyond INT32_MAX bytes is ignored.
  const auto n = std::int32_t(std::min<std::size_t>(text.size(), INT32_MAX));
  for (std::int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    // U8_NEXT gives a negative value for an ill-formed sequence and moves past it, so bad bytes
    // vanish without ending the loop.
    if (c >= 0 && keep(c)) kept.append(c);
  }
  // The root locale keeps the result independent of the user's language; under Turkish rules "I"
  // would become a dotless i and lookups would miss.
  kept.toLower(icu::Locale::getRoot());
  std::string out;
  kept.toUTF8String(out);
  return out;
}

}  // namespace

// Spaces and punctuation go as well, so "Semi-Bold" and "semi bold" both become "semibold".
std::string norm(std::string_view text) {
  return lower_kept(text, [](UChar32 c) {
    const auto type = u_charType(c);
    const bool numeric = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    return numeric || u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
  });
}

std::string lower(std::string_view text) {
  return lower_kept(text, [](UChar32) { return true; });
}

namespace {

// The first call only measures. The buffer has one more byte for the terminating NUL that HarfBuzz
// writes; the second call sets cap to the length without it, and the resize cuts the string there.
std::string utf8_of(const FontTables& font, std::uint16_t id, hb_language_t lang) {
  unsigned size = hb_ot_name_get_utf8(font.hb_face(), id, lang, nullptr, nullptr);
  std::string s(size + 1, '\0');
  unsigned cap = size + 1;
  hb_ot_name_get_utf8(font.hb_face(), id, lang, &cap, s.data());
  s.resize(cap);
  return s;
}

std::span<const hb_ot_name_entry_t> entries_of(const FontTables& font) {
  unsigned n = 0;
  const hb_ot_name_entry_t* e = hb_ot_name_list_names(font.hb_face(), &n);
  if (!e) return {};
  return {e, n};
}

bool is_english(hb_language_t lang) {
  const char* s = hb_language_to_string(lang);
  // Checking the character after "en" accepts "en" and "en-us" but not a three-letter code such as
  // "enm".
  return s && std::strncmp(s, "en", 2) == 0 && (s[2] == '\0' || s[2] == '-');
}

// True for an empty string too, which is how aliases drops strings that came back empty. Only
// ASCII white space counts.
bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

std::optional<std::string> name(const FontTables& font, std::span<const std::uint16_t> ids) {
  const auto entries = entries_of(font);
  for (std::uint16_t id : ids) {
    const hb_ot_name_entry_t* first = nullptr;
    const hb_ot_name_entry_t* english = nullptr;
    for (const auto& e : entries) {
      if (e.name_id != id) continue;
      if (!first) first = &e;
      if (!english && is_english(e.language)) english = &e;
    }
    // Without an English entry, the first one in HarfBuzz's list is taken.
    const hb_ot_name_entry_t* pick = english ? english : first;
    if (!pick) continue;
    std::string s = utf8_of(font, id, pick->language);
    // An empty string moves on to the next ID, not to another language of the same ID.
    if (!s.empty()) return s;
  }
  return std::nullopt;
}

// Family and style are looked up separately, so a font with IDs 16 and 2 but no 17 pairs the
// family of 16 with the style of 2.
std::optional<std::pair<std::string, std::string>> face_names(const FontTables& font) {
  static constexpr std::array<std::uint16_t, 2> family_ids{16, 1};
  static constexpr std::array<std::uint16_t, 2> style_ids{17, 2};
  auto family = name(font, family_ids);
  if (!family) return std::nullopt;
  return std::pair{std::move(*family), name(font, style_ids).value_or("Regular")};
}

std::vector<std::string> aliases(const FontTables& font, std::span<const std::uint16_t> ids) {
  const auto entries = entries_of(font);
  std::vector<std::string> out;
  std::size_t looked = 0;
  for (std::uint16_t id : ids) {
    for (const auto& e : entries) {
      if (e.name_id != id) continue;
      // The count runs across all IDs and includes blank strings, so it bounds the strings
      // fetched, not those returned. Once it is reached, a later ID stops at its first matching
      // entry.
      if (looked++ >= k_max_alias_strings) break;
      std::string s = utf8_of(font, id, e.language);
      if (!blank(s)) out.push_back(std::move(s));
    }
  }
  // std::unique removes only neighbouring duplicates, so the sort has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<std::pair<std::string, std::string>> wws_names(const FontTables& font, std::string_view family,
                                                            std::string_view style) {
  static constexpr std::array<std::uint16_t, 1> family_id{21};
  static constexpr std::array<std::uint16_t, 1> style_id{22};
  auto wws_family = name(font, family_id);
  if (!wws_family) return std::nullopt;
  // A font with ID 21 but no 22 gets "Regular", the same default as in face_names, so the
  // comparison below treats both alike.
  std::string wws_style = name(font, style_id).value_or("Regular");
  if (equal_ascii_ci(*wws_family, family) && equal_ascii_ci(wws_style, style)) return std::nullopt;
  return std::pair{std::move(*wws_family), std::move(wws_style)};
}

bool style_italic(std::string_view style) {
  const std::string n = norm(style);
  // "it" has to be the whole normalised style, because as a substring it would also hit words like
  // "Titling".
  return n.find("italic") != std::string::npos || n.find("oblique") != std::string::npos || n == "it";
}

float style_weight(std::string_view style) {
  struct WeightWord {
    std::string_view word;
    float weight;
  };
  // Compound words first, so that "semibold" is not read as "bold".
  static constexpr WeightWord k_words[] = {
      {"extralight", 200}, {"ultralight", 200}, {"semibold", 600}, {"demibold", 600}, {"extrabold", 800},
      {"ultrabold", 800},  {"hairline", 100},   {"thin", 100},     {"light", 300},    {"medium", 500},
      {"bold", 700},       {"black", 900},      {"heavy", 900},
  };
  // Normalising joins split words, so "Semi Bold" meets the "semibold" entry and gives 600 before
  // "bold" is tried.
  const std::string n = norm(style);
  for (const auto& w : k_words)
    if (n.find(w.word) != std::string::npos) return w.weight;
  return 400;
}

bool has_face(std::span<const std::shared_ptr<const FontFace>> faces, std::string_view family, std::string_view style) {
  return std::any_of(faces.begin(), faces.end(), [&](const SharedFace& f) {
    return equal_ascii_ci(f->family(), family) && equal_ascii_ci(f->style(), style);
  });
}

bool in_catalog_family(const CatalogEntry& entry, std::string_view family) {
  return equal_ascii_ci(entry.family, family) || (entry.wws_names && equal_ascii_ci(entry.wws_names->first, family));
}

namespace {

// Unicode white space at either end; the names come from users and from other programs' files.
std::string_view trim_start(std::string_view t) noexcept {
  while (!t.empty()) {
    const auto d = base::utf8::decode(t, 0);
    if (!u_isUWhiteSpace(UChar32(d.code_point))) break;
    t.remove_prefix(d.length);
  }
  return t;
}

std::string_view trim_end(std::string_view t) noexcept {
  while (!t.empty()) {
    // Steps back to the start of the last character, since white space such as U+00A0 takes more
    // than one byte.
    const std::size_t at = base::utf8::prev_boundary(t, t.size());
    if (!u_isUWhiteSpace(UChar32(base::utf8::decode(t, at).code_point))) break;
    t.remove_suffix(t.size() - at);
  }
  return t;
}

}  // namespace

std::string_view trim(std::string_view t) noexcept { return trim_end(trim_start(t)); }

// Without a "{", find returns npos and substr keeps the whole style. "Bold {wght=650}" gives
// "Bold".
std::string_view base_style(std::string_view style) noexcept { return trim(style.substr(0, style.find('{'))); }

std::pair<std::optional<std::string>, std::optional<std::string>> alternate_names(std::string_view name) {
  std::pair<std::optional<std::string>, std::optional<std::string>> out;
  const std::string_view t = trim(name);
  // 1.
  if (t != name && !t.empty()) out.first = std::string(t);
  // 2.
  std::string_view u;
  bool prefixed = false;
  if (t.starts_with("$ID/")) {
    u = trim(t.substr(4));
    prefixed = true;
  }
  // With the prefix removed, u is the text to examine; without a prefix, or with nothing after it,
  // t is.
  const std::string_view base = trim_end(!u.empty() ? u : t);
  if (base.ends_with(")")) {
    const auto open = base.rfind('(', base.size() - 1);
    if (open != std::string_view::npos) {
      const std::string_view head = trim_end(base.substr(0, open));
      // Takes what lies between the parentheses: "$ID/Foo (TT)" leaves the 8-byte "Foo (TT)" with
      // open at 4, so the tail is 8 - 4 - 2 = 2 bytes, "TT", and the head is "Foo".
      const std::string_view tail = trim(base.substr(open + 1, base.size() - open - 2));
      static constexpr std::string_view k_formats[] = {"otf", "tt", "ttf", "ttc", "t1"};
      // An empty head is refused, so a family called just "(OTF)" does not turn into an empty
      // name.
      if (!head.empty() && std::any_of(std::begin(k_formats), std::end(k_formats),
                                       [&](std::string_view f) { return equal_ascii_ci(tail, f); })) {
        out.second = std::string(head);
        return out;
      }
    }
  }
  // Reached when no known format suffix was found: "$ID/Foo (Bold)" gives "Foo (Bold)", while the
  // same name without the prefix gives no second spelling.
  if (prefixed && !u.empty()) out.second = std::string(u);
  return out;
}

std::optional<std::pair<std::string, std::string>> known_as(std::string_view family, std::string_view style,
                                                            const std::optional<std::pair<std::string, std::string>>& wws,
                                                            bool by_wws) {
  if (!by_wws) return std::pair<std::string, std::string>(family, style);
  return wws;
}

bool has_wws_family(const FontFace& face, std::string_view family) {
  return face.wws_names() && equal_ascii_ci(face.wws_names()->first, family);
}

}  // namespace vt::fonts::names
