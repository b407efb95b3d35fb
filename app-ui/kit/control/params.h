#pragma once
// What control requests and the commands that share their parameters read from a "params": its
// members by kind, and the page and size a render may have.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vt::app_ui::control {

using Json = base::json::Value;

// [SECTION] Parameters
// Members of a "params" that is not an object are all absent; a member of the wrong kind counts as
// absent too.
namespace param {
[[nodiscard]] std::optional<std::string> text(const Json& params, std::string_view key);
/// Any JSON number, integer or fraction.
[[nodiscard]] std::optional<double> number(const Json& params, std::string_view key);
/// JSON true or false only.
[[nodiscard]] std::optional<bool> flag(const Json& params, std::string_view key);
/// A non-negative JSON integer only.
[[nodiscard]] std::optional<std::uint64_t> index(const Json& params, std::string_view key);
/// The member itself, when `params` is an object that has it.
[[nodiscard]] const Json* member(const Json& params, std::string_view key);
}  // namespace param

/// The most pixels "ui.render" makes: the screenshot image limit's 128 MiB of RGBA.
inline constexpr std::uint64_t k_max_render_pixels = 33'554'432;

/// The refusal of a render of `width` × `height` pixels (each at least 1): past
/// `k_max_render_pixels`, or a side past the renderer's widest; none when it may be made.
[[nodiscard]] std::optional<std::string> render_refusal(std::size_t page, double scale, std::uint64_t width,
                                                        std::uint64_t height);

/// The 0-based page "page" names, `fallback` when absent; or the refusal. Also the PNG export's.
[[nodiscard]] std::expected<std::size_t, std::string> page_index(const Json& params, std::size_t fallback,
                                                                 std::size_t page_count);

}  // namespace vt::app_ui::control
