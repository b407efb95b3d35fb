#pragma once
// The interface language a new user starts with, taken from the process's locale variables.

#include <functional>
#include <string>

namespace vt::app_ui::i18n {

/// Looks a variable up: its value, or null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

/// The interface language code of the locale: the entries of LANGUAGE in order (as the message
/// catalogues take them, only while the locale is not C or POSIX), then the first set one of
/// LC_ALL, LC_MESSAGES and LANG. The first that names one of the interface languages wins; English
/// (the empty code) when none does.
[[nodiscard]] std::string locale_language(const EnvLookup& env);

}  // namespace vt::app_ui::i18n
