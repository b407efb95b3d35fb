#pragma once
// Where the panels laid out their fields in the last pass, by field id, for scripts that click
// them ("ui.inspect" reports them as "panelFields"). A panel clears the list as it starts drawing
// and adds each field it shows; nothing of it is saved.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/memory.h"
#include "ui/pass_number.h"
#include "ui/toolkit.h"

namespace vt::app_ui::control {

struct ShownField {
  std::string id;
  ui::Rect rect;
};
using ShownFields = std::vector<ShownField>;

[[nodiscard]] inline ui::MemoryId shown_fields_key() noexcept { return ui::MemoryId::of("panel-shown-fields"); }
inline void clear_shown_fields(ui::Context& ctx) { ctx.memory().set_temporary(shown_fields_key(), ShownFields{}); }
inline void add_shown_field(ui::Context& ctx, std::string_view id, ui::Rect rect) {
  ctx.memory().temporary_or(shown_fields_key(), ShownFields{}).push_back({std::string(id), rect});
}

/// The rows and buttons a list panel drew in its last pass, each an id text ("layer:3",
/// "item:12") and its rectangle ("ui.inspect" reports them as "panelRows" while they are this
/// pass's or the last's). The panel replaces the whole list each pass it draws.
struct ShownRows {
  std::uint64_t pass = 0;
  ShownFields rows;
};
[[nodiscard]] inline ui::MemoryId shown_rows_key() noexcept { return ui::MemoryId::of("panel-shown-rows"); }
inline void set_shown_rows(ui::Context& ctx, ShownFields rows) {
  ctx.memory().set_temporary(shown_rows_key(), ShownRows{ui::pass_number(ctx, ui::k_main_viewport), std::move(rows)});
}
/// The rows of this pass or the last; none once the panel stopped drawing.
[[nodiscard]] inline const ShownFields* shown_rows(ui::Context& ctx) {
  const ShownRows* shown = ctx.memory().temporary<ShownRows>(shown_rows_key());
  return shown && shown->pass + 1 >= ui::pass_number(ctx, ui::k_main_viewport) ? &shown->rows : nullptr;
}

}  // namespace vt::app_ui::control
