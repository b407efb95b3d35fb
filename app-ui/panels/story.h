#pragma once
// The docked Story panel: Optical Margin Alignment and the type size its hanging amounts are set
// for, read each frame from the selection attributes' "storyOptions" and set with "story.options".

#include <optional>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::story {

/// The range the size field offers, the engine's own.
inline constexpr double k_min_size = 0.1;
inline constexpr double k_max_size = 1296.0;

/// What the panel shows of the selection attributes' "storyOptions" (null or missing: unchecked
/// and empty).
struct Shown {
  bool optical = false;
  std::optional<double> size;
  friend bool operator==(const Shown&, const Shown&) = default;
};
[[nodiscard]] Shown shown(const base::json::Value& attrs);

void show(AppCore& app, ui::Area& area);
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::story
