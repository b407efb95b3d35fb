#pragma once
// Tab stops of a paragraph. A stored list keeps within the limits the checks enforce: positions
// finite and within 0 to 15552 points (216 inches), leaders of at most 8 printable characters,
// align-on texts of at most one, at most 100 stops, sorted by position with no two closer than
// 0.01 point.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"

namespace vt::doc {

enum class TabAlign : std::uint8_t { left, center, right, character };
inline constexpr std::array<base::EnumName<TabAlign>, 4> k_tab_align_names{{
    {TabAlign::left, "left"},
    {TabAlign::center, "center"},
    {TabAlign::right, "right"},
    {TabAlign::character, "char"},
}};
constexpr std::span<const base::EnumName<TabAlign>> enum_names(TabAlign) { return k_tab_align_names; }

inline constexpr std::size_t k_max_tab_stops = 100;
inline constexpr double k_max_tab_position = 15552.0;
inline constexpr std::size_t k_max_leader_chars = 8;

struct TabStop {
  double position = 0.0;  ///< points
  TabAlign align = TabAlign::left;
  std::string leader{};    ///< repeated to fill the space before the stop; empty for none
  std::string align_on{};  ///< the character a "char" stop aligns on

  /// A finite position clamped to 0 .. 15552; "position must be a finite number" otherwise.
  [[nodiscard]] static std::expected<double, std::string> clamp_position(double position);
  /// At most 8 printable characters, or "`leader`: at most 8 printable characters".
  [[nodiscard]] static std::expected<void, std::string> check_leader(std::string_view leader);
  /// Empty or one printable character, or "`alignOn`: one printable character".
  [[nodiscard]] static std::expected<void, std::string> check_align_on(std::string_view align_on);

  /// The list normalised after every stop passes the checks, or the first failure; a list of more
  /// than 100 stops fails before any stop is looked at.
  [[nodiscard]] static std::expected<std::vector<TabStop>, std::string> checked_list(std::vector<TabStop> stops);
  /// Sorted by position (stably); "char" stops without an align-on text get "."; a stop less than
  /// 0.01 point after the one kept before it is merged with it, the one given later winning.
  [[nodiscard]] static std::vector<TabStop> normalized(std::vector<TabStop> stops);
  /// Repairs without failing: stops at non-finite positions are dropped, positions clamped, leaders
  /// and align-on texts cut to their printable characters, the list normalised and cut to 100.
  [[nodiscard]] static std::vector<TabStop> sanitized_list(std::vector<TabStop> stops);

  friend bool operator==(const TabStop&, const TabStop&) = default;
};

using TabStops = std::vector<TabStop>;

/// The two kinds of stored tab list, a list and an optional list, and their repair: a list becomes
/// `TabStop::sanitized_list` of itself; an absent optional list stays absent.
template <class T>
concept FileTabs = std::same_as<T, TabStops> || std::same_as<T, std::optional<TabStops>>;
[[nodiscard]] TabStops sanitized(TabStops stops);
[[nodiscard]] std::optional<TabStops> sanitized(std::optional<TabStops> stops);

/// A length imported from another format, clamped to -15552 .. 15552 points; none when not finite.
[[nodiscard]] std::optional<double> imported_measure(double points);
/// An imported type size is accepted when finite and within 0.1 .. 1296 points.
[[nodiscard]] bool imported_type_size(double points);

/// "position" is required; null there reads as a position that is not a number, which the checks
/// and the repair treat as not finite.
void write_json(base::json::Out&, const TabStop&);
base::json::Status read_json(const base::json::Value&, TabStop&);

/// Reads a stored tab list and repairs it with `TabStop::sanitized_list`; only a malformed list or
/// stop fails.
[[nodiscard]] base::json::Result<TabStops> sanitized_tabs(const base::json::Value&);

}  // namespace vt::doc
