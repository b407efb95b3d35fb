#pragma once
// The application's web links by name. The addresses are settings of the build (CMake cache
// variables VT_LINK_WEBSITE, VT_LINK_REPOSITORY, VT_LINK_ISSUES).

#include <optional>
#include <string_view>

#include "base/json_fwd.h"

namespace vt::engine::links {

/// "discord", "website" and "appPage" name the maker's website; "github" the public source
/// repository; "issues" its issue tracker.
[[nodiscard]] base::json::Value all();
/// The address of one link name (exact, case-sensitive), or none.
[[nodiscard]] std::optional<std::string_view> get(std::string_view name);

}  // namespace vt::engine::links
