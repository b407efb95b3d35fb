/*
 * Turns a liquid page rule into its fixed English label through one switch, without keeping state.
 */
#include "app-ui/chrome/controls/liquid_rule.h"

#include "base/translatable.h"

namespace vt::app_ui::panels::interactive {

std::string_view liquid_rule_label(doc::LiquidRule rule) noexcept {
  switch (rule) {
    case doc::LiquidRule::scale:
      return TR_NOOP("Scale");
    case doc::LiquidRule::re_center:
      return TR_NOOP("Re-center");
    case doc::LiquidRule::guide_based:
      return TR_NOOP("Guide-based");
    case doc::LiquidRule::object_based:
      return TR_NOOP("Object-based");
    case doc::LiquidRule::off:
    case doc::LiquidRule::controlled_by_parent:
      break;
  }
  // Placed after the switch, so a value that matches no case still gets a label.
  return TR_NOOP("Off");
}

}  // namespace vt::app_ui::panels::interactive
