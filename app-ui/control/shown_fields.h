#pragma once
// Where the panels laid out their fields in the last pass, by field id, for scripts that click
// them ("ui.inspect" reports them as "panelFields"). The first panel to clear or add in a pass
// starts the pass's list afresh, so panels drawn in any order keep each other's fields; nothing of
// it is saved.

#include <string>
#include <string_view>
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

}  // namespace vt::app_ui::control
