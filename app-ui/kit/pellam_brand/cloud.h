#pragma once
// The cloud-storage folder in which every native file dialog starts: the user picks a provider
// from the cloud button's menu, the choice is kept as its label in a small settings file, and
// `dir` turns it into "Corvalis/<subfolder>" inside the provider's folder, created when missing.
//
// H, the home folder, is `HOME` when it is an absolute path. The choice file is
// "Corvalis/speicherort.txt" in `$XDG_CONFIG_HOME` when that is absolute, else in "H/.config".
// Without H nothing is relative to the folder the program was started from: `dir` gives none (the
// dialogs start where the system puts them) and `set` writes nothing.
//
// Nothing is cached: the choices are built afresh at each call and the file is read each time.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::app_ui::pellam_brand::cloud {

/// The label of the folder that is always offered, and the choice when none was saved.
inline constexpr std::string_view k_local = "Lokal";
/// The most of the choice file that is read; a longer file counts as holding no choice.
inline constexpr std::size_t k_max_choice_bytes = 4096;

struct Choice {
  std::string label;
  std::filesystem::path folder;
  friend bool operator==(const Choice&, const Choice&) = default;
};

/// The providers whose folders exist, in menu order, then "Lokal" (H/Documents, offered untested;
/// an empty folder without H).
[[nodiscard]] std::vector<Choice> choices();
/// The entry of `folder` whose file name begins with `prefix` (case-sensitive) and whose path sorts
/// first; none when there is none or the folder cannot be read.
[[nodiscard]] std::optional<std::filesystem::path> first_match(const std::filesystem::path& folder,
                                                               std::string_view prefix);
/// The saved label, "Lokal" when the file is missing, unreadable, too long or blank.
[[nodiscard]] std::string current();
/// The label held by the choice file's bytes: trimmed of white space, invalid UTF-8 replaced;
/// "Lokal" when blank or longer than `k_max_choice_bytes`.
[[nodiscard]] std::string parse_choice(std::string_view bytes);
/// Saves `label` as the whole content of the choice file, creating its folder; errors are ignored.
void set(std::string_view label);
/// The start folder "Corvalis/<subfolder>" inside the chosen provider's folder, created with its
/// parents; none when the saved label is not among `choices`, the folder cannot be created, or
/// there is no H.
[[nodiscard]] std::optional<std::filesystem::path> dir(std::string_view subfolder);
/// Where the choice is kept; none without H or an absolute `XDG_CONFIG_HOME`.
[[nodiscard]] std::optional<std::filesystem::path> choice_file();

}  // namespace vt::app_ui::pellam_brand::cloud
