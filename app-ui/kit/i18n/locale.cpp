/*
 * Turns the process's locale variables into one interface language code. `locale_language` gathers
 * candidate names in order of preference and hands them one by one to `code_of`, which returns
 * none for an unmatched name so that the search goes on. An empty string is a different result: it
 * means English and ends the search.
 */
#include "app-ui/kit/i18n/locale.h"

#include <optional>
#include <string_view>
#include <vector>

#include "app-ui/kit/i18n/i18n.h"
#include "base/ascii.h"

namespace vt::app_ui::i18n {
namespace {

/// The interface code of one locale name ("pt_BR.UTF-8@euro" is "pt-br"); none when no catalogue
/// matches. English counts as a match.
std::optional<std::string> code_of(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  const std::size_t sep = name.find_first_of("_-");
  const std::string language = base::ascii_lowered(name.substr(0, sep));
  const std::string region = sep == std::string_view::npos ? std::string() : base::ascii_lowered(name.substr(sep + 1));
  if (language.empty()) return std::nullopt;
  // The empty code counts as a match, so a LANGUAGE of "en_GB:de" gives English and "de" is not
  // tried.
  if (language == "en" || language == "c" || language == "posix") return std::string();
  // Brazilian Portuguese is the only Portuguese catalogue; Chinese is the simplified one.
  if (language == "pt") return region == "br" ? std::optional<std::string>("pt-br") : std::nullopt;
  if (language == "zh" && !(region.empty() || region == "cn" || region == "sg" || region == "hans"))
    return std::nullopt;
  // The region plays no part here: "de_AT" gives "de".
  for (const PickerLanguage& l : interface_languages())
    if (!l.code.empty() && l.code == language) return language;
  return std::nullopt;
}

bool plain_locale(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  return name == "C" || name == "POSIX";
}

}  // namespace

std::string locale_language(const EnvLookup& env) {
  // Unset and empty variables look the same from here on, so an empty LC_ALL leaves the choice to
  // LC_MESSAGES.
  const auto value = [&](const char* name) -> std::string_view {
    const char* v = env(name);
    return v != nullptr ? std::string_view(v) : std::string_view();
  };
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = value(name);
    if (!locale.empty()) break;
  }
  std::vector<std::string_view> names;
  if (!locale.empty() && !plain_locale(locale)) {
    std::string_view list = value("LANGUAGE");
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      // Empty entries are skipped: "sv::fr" yields "sv" and "fr".
      if (colon != 0) names.push_back(list.substr(0, colon));
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  // The locale itself is the last candidate. It may be empty, which `code_of` answers with none.
  names.push_back(locale);
  for (std::string_view name : names)
    if (std::optional<std::string> code = code_of(name)) return *code;
  return std::string();
}

}  // namespace vt::app_ui::i18n
