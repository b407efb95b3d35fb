#pragma once
// Where the panels laid out their fields in the last pass, by field id, for scripts that click
// them ("ui.inspect" reports them as "panelFields"). The first panel to clear or add in a pass
// starts the pass's list afresh, so panels drawn in any order keep each other's fields; nothing of
// it is saved.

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
/// The list of this pass, emptied when it was filled in an earlier one.
inline ShownFields& shown_fields_of_pass(ui::Context& ctx) {
  const std::uint64_t pass = ui::pass_number(ctx, ui::k_main_viewport);
  const ui::MemoryId pass_key = ui::MemoryId::of("panel-shown-fields-pass");
  const std::uint64_t* filled_in = ctx.memory().temporary<std::uint64_t>(pass_key);
  const bool stale = !filled_in || *filled_in != pass;
  ctx.memory().set_temporary(pass_key, pass);
  ShownFields& fields = ctx.memory().temporary_or(shown_fields_key(), ShownFields{});
  if (stale) fields.clear();
  return fields;
}
inline void clear_shown_fields(ui::Context& ctx) { (void)shown_fields_of_pass(ctx); }
inline void add_shown_field(ui::Context& ctx, std::string_view id, ui::Rect rect) {
  shown_fields_of_pass(ctx).push_back({std::string(id), rect});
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
