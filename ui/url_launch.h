#pragma once
// Web addresses to the system browser. The address comes from saved interface state or from a
// document, so it is never handed to a shell: the browser opener gets it as one argument, and only
// http and https addresses go at all.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vt::ui {

/// The program that opens an address in the user's browser.
inline constexpr std::string_view k_browser_opener = "xdg-open";

/// {"xdg-open", url} for an http: or https: address (scheme in any case) free of control
/// characters; otherwise the reason it is refused.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> browser_command(std::string_view url);

/// Starts `argv[0]`, found on PATH, with exactly these arguments and no shell, and does not wait
/// for it (a helper thread reaps it). Fails with the system's reason.
[[nodiscard]] std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv);

}  // namespace vt::ui
