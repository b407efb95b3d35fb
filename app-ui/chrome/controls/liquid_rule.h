#pragma once
// The names the liquid page rule is shown under, shared by the control bar and the page panels.

#include <string_view>

#include "doc/page.h"

namespace vt::app_ui::panels::interactive {

/// The English label of a rule; a rule without a menu row of its own (controlled by the parent)
/// reads "Off".
[[nodiscard]] std::string_view liquid_rule_label(doc::LiquidRule rule) noexcept;

}  // namespace vt::app_ui::panels::interactive
