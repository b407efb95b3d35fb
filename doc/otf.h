#pragma once
// A run's OpenType feature list (the character attribute "otfFeatures") read and changed by
// meaning. An entry is a feature tag, which turns the feature on, or a minus sign and a tag, which
// turns off one of the four features that are on without any entry (calt, liga, locl, mark).
// Entries are kept as plain texts so that any feature of any font can be switched; nothing here
// checks that a tag is four characters.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::doc::otf {

/// One of the five figure styles, with the tags that select it.
struct FigureStyle {
  std::string_view name;              // used by the operations and by commands
  std::string_view label;             // shown to the user
  std::string_view interchange_name;  // used in interchange files
  std::span<const std::string_view> features;
};

namespace detail {
inline constexpr std::array<std::string_view, 2> k_tabular_lining{"tnum", "lnum"};
inline constexpr std::array<std::string_view, 2> k_proportional_oldstyle{"pnum", "onum"};
inline constexpr std::array<std::string_view, 2> k_proportional_lining{"pnum", "lnum"};
inline constexpr std::array<std::string_view, 2> k_tabular_oldstyle{"tnum", "onum"};
}  // namespace detail

/// In stored order; the last row selects no figure feature.
inline constexpr std::array<FigureStyle, 5> k_figure_styles{{
    {"tabularLining", "Tabular Lining", "TabularLining", detail::k_tabular_lining},
    {"proportionalOldstyle", "Proportional Oldstyle", "ProportionalOldstyle", detail::k_proportional_oldstyle},
    {"proportionalLining", "Proportional Lining", "ProportionalLining", detail::k_proportional_lining},
    {"tabularOldstyle", "Tabular Oldstyle", "TabularOldstyle", detail::k_tabular_oldstyle},
    {"default", "Default Figure Style", "Default", {}},
}};

/// The features that are on unless the list turns them off with "-tag".
inline constexpr std::array<std::string_view, 4> k_default_features{"calt", "liga", "locl", "mark"};

/// Stylistic sets 1 to 20 exist: bit n − 1 of a set mask stands for set n; bits 20 to 31 are ignored.
inline constexpr unsigned k_stylistic_set_count = 20;

/// Whether `tag` is on under `features`.
[[nodiscard]] bool is_on(std::span<const std::string> features, std::string_view tag) noexcept;

/// Switches `tag` on or off: drops every entry of the tag in either form, then adds the one entry
/// that departs from the default, if any. The list never holds both forms of a tag afterwards.
void set(std::vector<std::string>& features, std::string_view tag, bool on);

/// The name of the figure style the list selects; with several figure tags the earlier row wins.
[[nodiscard]] std::string_view figures(std::span<const std::string> features) noexcept;

/// Replaces the figure tags with those of the style named exactly `name` and answers true; any other
/// name (a label, another case) answers false and leaves the list as it was.
bool set_figures(std::vector<std::string>& features, std::string_view name);

/// The stylistic sets the list turns on. An entry "ss" + an unsigned decimal number (optional plus
/// sign, digits only, within 32 bits) of 1 to 20 counts, so ss1, ss01 and ss001 all mean set 1.
[[nodiscard]] std::uint32_t stylistic_sets(std::span<const std::string> features) noexcept;

/// Removes the two-digit stylistic-set entries (ss00 to ss99, ss+0 to ss+9) and appends ss01..ss20
/// for the bits set, in ascending order. Other spellings (ss1, ss001) are left alone.
void set_stylistic_sets(std::vector<std::string>& features, std::uint32_t sets);

}  // namespace vt::doc::otf
