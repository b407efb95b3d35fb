#pragma once
// The docked Conditional Text panel: the active document's conditions, which of them the selected
// text carries (the selection attributes' "chars" → "conditions"), a click on a name applying or
// removing it, the eye showing or hiding its text, and New, Delete and Remove from Selection.

#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::conditions {

inline constexpr float k_row_height = 22.0f;

/// The names "chars" → "conditions" of the selection attributes holds; elements that are not texts
/// are dropped, and anything else reads as none.
[[nodiscard]] std::vector<std::string> applied_names(const base::json::Value& attrs);
/// "condition.apply"'s parameters for a click on `name`: on unless the selected text carries it.
[[nodiscard]] base::json::Value toggle(std::string_view name, const std::vector<std::string>& applied);

void show(AppCore& app, ui::Area& area);
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::conditions
