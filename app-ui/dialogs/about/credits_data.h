#pragma once
// The built-in credits: this copy ships no contributor and no model data (the view then says so),
// and the project's total commit count, a constant of the build.

#include <cstdint>
#include <span>

#include "app-ui/dialogs/about/credits.h"

namespace vt::app_ui::credits {

/// The project's total commit count (not the sum of the entries).
inline constexpr std::uint64_t k_total_commits = 350;

[[nodiscard]] std::span<const Contributor> contributors();
[[nodiscard]] std::span<const Model> models();

}  // namespace vt::app_ui::credits
