#pragma once
// Language tags. The language character attribute holds a display name ("English: USA"), such a
// name behind the interchange prefix "$ID/", or a code ("en_US"); shaping, hyphenation and quotation
// marks need a standard language tag instead.
//
// Tags made from codes are kept in a process-wide table guarded by a lock, so that every request
// for a code shares one text. The table holds at most `k_max_interned_language_tags` codes and never
// frees one; once it is full a new code gets no tag, so that every tag's text lasts.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vt::doc {

inline constexpr std::size_t k_max_interned_language_tags = 512;

/// A language tag such as "en-US" or "zh-Hant". Its text stays valid for the rest of the process.
class LanguageTag {
 public:
  /// `text` must outlive every tag: a fixed text or one held by the tag table.
  static LanguageTag lasting(std::string_view text) { return LanguageTag(text); }

  [[nodiscard]] std::string_view text() const { return text_; }

  friend bool operator==(const LanguageTag& a, const LanguageTag& b) { return a.text() == b.text(); }
  friend bool operator==(const LanguageTag& a, std::string_view b) { return a.text() == b; }

 private:
  explicit LanguageTag(std::string_view text) : text_(text) {}
  std::string_view text_;
};

/// The tag of a language name or code: "English: UK" → "en-GB", "pt_br" → "pt-BR",
/// "Chinese (Simplified)" → "zh-Hans". Nothing for a text it does not recognise ("Latin",
/// "sr-Latn-RS", ""), nor for a new code once the tag table is full. Never fails otherwise; ill-formed
/// UTF-8 is read with replacement characters.
[[nodiscard]] std::optional<LanguageTag> language_tag(std::string_view name);

/// The primary language subtag: the text before the first "-", or the whole tag.
[[nodiscard]] constexpr std::string_view language_subtag(std::string_view tag) {
  return tag.substr(0, tag.find('-'));
}

/// False for the Georgian letters, which case changes leave alone; true for every other character.
[[nodiscard]] constexpr bool capitalizes(char32_t ch) {
  return !((ch >= 0x10A0 && ch <= 0x10FF) || (ch >= 0x1C90 && ch <= 0x1CBF) || (ch >= 0x2D00 && ch <= 0x2D2F));
}

}  // namespace vt::doc
