#pragma once
// The East Asian sections of the style options dialogs: their fixed table, where they go in a
// dialog's section list (around the first "export" section, the warichu row behind it) and which
// ids are theirs. The sections themselves are drawn by fields.h's `section_ui`, in the panels'
// library; this part is plain data for the dialog host's section list.

#include <span>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/widgets.h"

namespace vt::app_ui::dialogs::style_cjk {

struct CjkSection {
  std::string_view id;
  /// English; translated where the list draws it.
  std::string_view label;
  /// Offered only in the paragraph style options dialog.
  bool paragraph_only = false;
  /// Placed behind the export section instead of before it.
  bool after_export = false;
};

/// The twelve CJK sections in table order.
[[nodiscard]] std::span<const CjkSection> section_table() noexcept;
/// `base` as it is with `cjk_on` off; else with the offered CJK rows before the first "export"
/// entry and the after-export row behind it, or all of them at the end without one.
[[nodiscard]] std::vector<widgets::Section> sections(bool cjk_on, bool paragraph_dialog,
                                                     std::span<const widgets::Section> base);
/// Whether `id` is one of the twelve, byte for byte.
[[nodiscard]] bool is_section(std::string_view id) noexcept;
/// Whether `list` holds a section `id`.
[[nodiscard]] bool lists(std::span<const widgets::Section> list, std::string_view id) noexcept;

/// The ruby dialog's four sections, in order.
[[nodiscard]] std::span<const widgets::Section> ruby_sections();

}  // namespace vt::app_ui::dialogs::style_cjk
