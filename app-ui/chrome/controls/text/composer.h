#pragma once
// Which composer names a choice between the paragraph and the single-line composer stores: the
// Japanese composers keep their family when switched. Header-only, since the style dialogs of the
// interface library and the text panels both offer the choice.

#include <optional>
#include <string_view>
#include <tuple>

namespace vt::app_ui::panels::properties::typography {

/// (single line, the multi-line value, the single-line value) for a composer name.
[[nodiscard]] constexpr std::tuple<bool, std::string_view, std::string_view> composer_choice(
    std::optional<std::string_view> name) noexcept {
  if (!name) return {false, "paragraph", "singleLine"};
  const bool single = *name == "singleLine" || *name == "japaneseSingleLine";
  if (name->starts_with("japanese")) return {single, "japanese", "japaneseSingleLine"};
  return {single, "paragraph", "singleLine"};
}

}  // namespace vt::app_ui::panels::properties::typography
