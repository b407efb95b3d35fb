#pragma once
// The Text Wrap section of the Properties panel: the five wrap modes, Invert and the four offsets
// with their link. Every edit is one "object.textWrap" with "mode": null, so each selected object
// keeps its own mode (the docked panel sends the first object's mode instead). The link is
// remembered per selection: its key carries the selected ids, so another selection starts from
// the equal-offsets rule again.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/panels/properties/host.h"
#include "base/json.h"
#include "doc/ids.h"
#include "ui/toolkit.h"

namespace vt::app_ui::panels::properties::object {

/// Offsets within this of each other count as equal.
inline constexpr double k_offsets_equal = 1e-9;
/// Top, left, bottom, right; an absent side is one the edit leaves alone.
using OffsetEdit = std::array<std::optional<double>, 4>;

/// Every offset within `k_offsets_equal` of the top one.
[[nodiscard]] bool offsets_equal(const std::array<double, 4>& offsets) noexcept;
/// The link state: the remembered one, else whether the offsets are all equal.
[[nodiscard]] bool offsets_linked(std::optional<bool> remembered, const std::array<double, 4>& offsets) noexcept;
/// `v` committed into side `index`: every side when linked, else that side alone.
[[nodiscard]] OffsetEdit offset_edit(std::size_t index, double v, bool linked) noexcept;
/// The four-list of "offset", null for every absent side.
[[nodiscard]] base::json::Value offset_list(const OffsetEdit& edit);
/// The memory key of the section's link for the selection `ids` ("prop_wrap_linked" and the ids).
[[nodiscard]] std::string wrap_link_key(std::span<const doc::ItemId> ids);

/// The offset block: this frame's edit, if any. `enabled` greys the fields and the link.
std::optional<OffsetEdit> wrap_offsets(AppCore& app, ui::Context& ctx, const SelInfo& info, bool enabled);
/// The section for one frame, running at most one "object.textWrap" per control.
void wrap_section(AppCore& app, ui::Context& ctx, const SelInfo& info);

}  // namespace vt::app_ui::panels::properties::object
