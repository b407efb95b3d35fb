#pragma once
// Translation of the interface's English texts. Every text is written in English in the code and
// translated where it is drawn, by the interface language's code passed with each call: nothing here
// keeps a current language. The empty code is English.
//
// The catalogues (po/*.po, one per language) are compiled into static tables at build time; the
// first look-up into a language builds its hash map, once, safely under concurrent first use. Codes
// and keys are compared exactly ("pt-BR" is not "pt-br"); a translation that is blank after
// trimming counts as missing, and a missing one shows the English text. Look-ups allocate nothing.
//
// User data (style, swatch, layer, workspace and document names) is never passed to `tr`: only the
// built-in names go through `style_name` and `workspace_name`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/translatable.h"


namespace vt::app_ui::i18n {

/// The text to show for `english`: a translation from the static tables, or `english` itself, so the
/// result lives as long as the argument does.
[[nodiscard]] std::string_view tr(std::string_view code, std::string_view english) noexcept;
/// As `tr`, but a row of the language for exactly this text and context word comes first.
[[nodiscard]] std::string_view tr_context(std::string_view code, std::string_view english,
                                          std::string_view context) noexcept;
/// A count with its noun (the plural English noun, "pages"): the noun first for the languages of
/// `category_first`, the Czech form chosen by the count for the nouns with Czech forms, else the
/// count and the translated noun.
[[nodiscard]] std::string count_label(std::string_view code, std::string_view noun, std::uint64_t count);
/// Translates only the bracketed built-in style names; every other name is returned unchanged.
[[nodiscard]] std::string_view style_name(std::string_view code, std::string_view name) noexcept;
/// Translates only the built-in workspace names; user workspaces keep their names.
[[nodiscard]] std::string_view workspace_name(std::string_view code, std::string_view name) noexcept;

struct PickerLanguage {
  std::string_view code;
  /// The language's own name.
  std::string_view name;
  friend bool operator==(const PickerLanguage&, const PickerLanguage&) = default;
};
/// The fourteen interface languages in their codes' order: English, "de", "fr", "es", "ja", "zh",
/// "ar", "pt-br", "it", "uk", "ru", "cs", "pl", "ka".
[[nodiscard]] std::span<const PickerLanguage> interface_languages();
/// The language picker's fourteen rows: English first, then the others by `name_sort_key` of their
/// own names.
[[nodiscard]] std::span<const PickerLanguage> picker_languages();

/// A key for sorting names by its bytes: lower case (a character may become several), the Latin
/// letters with diacritics of the interface languages folded to their base letter.
[[nodiscard]] std::string name_sort_key(std::string_view text);

/// Every translation of a language's catalogue joined into one text: the characters its interface
/// draws, for the font atlas. Empty for English and codes without a catalogue.
[[nodiscard]] std::string catalogue_text(std::string_view code);

/// Rows combining a count with a unit word put the translated unit first, as a label ending in a
/// colon: "uk", "ru", "pl" and "ka".
[[nodiscard]] bool category_first(std::string_view code) noexcept;
/// The part before the first hyphen is "ja", "zh" or "ko".
[[nodiscard]] bool is_cjk(std::string_view code) noexcept;
/// The interface mirrors its layout: exactly "ar".
[[nodiscard]] bool is_rtl(std::string_view code) noexcept;
/// Whether the interface offers CJK typography: the setting when on or off, else (automatic)
/// whether the interface language is a CJK one.
[[nodiscard]] bool cjk_features(std::optional<bool> setting, std::string_view language) noexcept;

/// The tests' watch of the texts asked for: from now on each distinct text `tr`, `tr_context` and
/// `count_label` are asked for is appended to `path` once, a line of JSON ["context", "text"] (the
/// context empty for `tr`), for a comparison with the template. The program starts it when the
/// environment variable VELLUMTROVE_KEY_WATCH names such a file; the empty path stops it. False
/// when the file cannot be opened; the watch then stays as it was. Off, it costs a look-up one load
/// and a branch.
bool watch_keys(const std::filesystem::path& path);

}  // namespace vt::app_ui::i18n
