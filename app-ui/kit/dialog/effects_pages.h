#pragma once
// The Effects dialog's pages, which the Effects panel's fx menu lists too.

#include <optional>
#include <span>
#include <string_view>

namespace vt::app_ui::effects_dialog {

struct Page {
  std::string_view id, label;
};
/// The ten pages in list order, "transparency" first.
[[nodiscard]] std::span<const Page> pages() noexcept;
/// The page of `id`, none outside the table.
[[nodiscard]] std::optional<Page> page(std::string_view id) noexcept;
/// The page an effect command's menu activation opens ("object.dropShadow" → "dropShadow").
[[nodiscard]] std::optional<std::string_view> page_of_command(std::string_view command) noexcept;

}  // namespace vt::app_ui::effects_dialog
