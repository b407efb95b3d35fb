/*
 * Denies the canvas all five permissions; other ids get the all-true defaults.
 */
#include "ui/docking/vocabulary.h"

namespace vt::ui::docking {

Permissions model_permissions(std::string_view panel) noexcept {
  if (panel == k_canvas_panel) return {false, false, false, false, false};
  return {};
}

}  // namespace vt::ui::docking
