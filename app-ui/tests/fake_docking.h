#pragma once
// Docking seams for the repair and migration tests, standing in for the docking model and the panel
// docking.
//
// A layout is {"panels": [...]} (anything else does not read); it is dock-only without "canvas"
// among its panels; its conversion gives up when it holds "broken", and otherwise puts the canvas
// first and records what it was given. Locations are objects.

#include "base/json.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/kit/state/read.h"

namespace vt::app_ui::state::kit {

inline bool fake_layout_reads(const base::json::Value& v) {
  return v.is_object() && v.contains("panels") && v["panels"].is_array();
}

inline std::optional<Layout> fake_convert(const Layout& old, const std::vector<std::string>& hidden, bool expanded,
                                   const std::optional<IconGroups>& icons) {
  const auto& panels = old.json.value().at("panels");
  if (std::find(panels.begin(), panels.end(), base::json::Value("broken")) != panels.end()) return std::nullopt;
  base::json::Value converted = base::json::Value::object();
  converted["panels"] = base::json::Value::array({"canvas"});
  for (const auto& p : panels) converted["panels"].push_back(p);
  converted["hidden"] = hidden;
  converted["expanded"] = expanded;
  converted["icons"] = icons ? base::json::Value(*icons) : base::json::Value();
  return Layout{StoredJson(converted)};
}

inline DockingSeams fake_seams() {
  DockingSeams s;
  s.layout_reads = fake_layout_reads;
  s.location_reads = [](const base::json::Value& v) { return v.is_object(); };
  s.dock_only = [](const Layout& l) {
    const auto& panels = l.json.value().at("panels");
    return std::find(panels.begin(), panels.end(), base::json::Value("canvas")) == panels.end();
  };
  s.from_dock_only = fake_convert;
  return s;
}

}  // namespace vt::app_ui::state::kit
