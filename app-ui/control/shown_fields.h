#pragma once
// Where the panels laid out their fields in the last pass, by field id, for scripts that click
// them ("ui.inspect" reports them as "panelFields"). A panel clears the list as it starts drawing
// and adds each field it shows; nothing of it is saved.

#include <string>
#include <string_view>
#include <vector>

#include "ui/memory.h"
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

}  // namespace vt::app_ui::control
