/*
 * Builds the fixture values for the state tests from short literals. The small helpers parse a
 * JSON text into a stored value, a panel location or a layout, and rich_state calls them while it
 * fills one UiState by hand. Each call returns a fresh value, so a test may change its own copy
 * freely.
 */
#pragma once
// States for the interface-state tests.

#include "base/json.h"

#include <string>

#include "app-ui/kit/state/ui_state.h"

namespace vt::app_ui::state::kit {

/// A stored JSON value from its text.
inline StoredJson stored(const char* text) { return StoredJson(base::json::parse(text).value()); }
/// As a file's value is held once read: a docking value in its written form, anything else as it is.
inline Location location(const char* text) {
  // The result of read_json is dropped, so the text has to be one that reads: a failure is not
  // reported here.
  Location l;
  (void)read_json(base::json::parse(text).value(), l);
  return l;
}
inline Layout layout(const char* text) {
  Layout l;
  (void)read_json(base::json::parse(text).value(), l);
  return l;
}

/// A state in which every key is written, none at its default.
inline UiState rich_state() {
  // The mutation property in state_properties_test.cpp writes this state to text and damages bytes
  // of it, so a key missing from that text is one whose damage is not tried there.
  UiState u;
  u.brightness = Brightness::high_contrast;
  u.screen_mode = ScreenMode::presentation;
  u.presentation_return = ScreenMode::bleed;
  u.rulers = false;
  u.hidden_menu_items = {"Type/Glyphs"};
  u.scripts = {{"One", "frame.create {}"}};
  u.hidden_panels = 2;
  u.pages_parents_height = std::array{120.5f, 400.0f};
  u.pages_panel.json = stored(R"({"pageSize": "large"})");
  u.color_settings = color::ColorSettings{};
  u.color_profiles = {"/tmp/press.icc"};
  u.proof_setup.simulate_paper = true;
  u.story_editor_size = 11.5f;
  u.language = "";
  u.flattener = "high";
  u.pdf_export.tagged = false;
  u.display_quality = DisplayQuality::typical;
  u.ui_scale = 1.25f;
  u.shortcuts.insert("edit.copy", {"Cmd+C", "Ctrl+Insert"});
  u.shortcuts.insert("view.rulers", {});
  u.shortcut_sets = lenient_sets(base::json::parse(
      R"({"version": 1, "active": "Mine", "sets": [{"name": "Mine", "overrides": []},
          {"name": "Two", "overrides": [{"command": "edit.copy", "keys": ["Cmd+C", "Ctrl+Insert"]}]}]})").value());
  u.open_panel = "liquid";
  u.workspace = "Digital Publishing";
  u.floating = {{"tabs", {10.0f, 20.0f}}};
  // The floating id 12345678901234567891 lies above the signed 64-bit limit 9223372036854775807
  // and below the unsigned one, 18446744073709551615. It comes through whole only as an unsigned
  // 64-bit integer: a double would round it.
  u.docking = layout(R"({"root": {"Split": {"axis": "Horizontal", "size": {"FixedFirst": 260},
      "first": {"Dock": {"side": "Start", "columns": [{"groups": [{"panels": ["layers"], "active": 0}], "width": 260}]}},
      "second": {"Tabs": {"panels": ["canvas"], "active": 0}}}},
      "floating": [{"id": 12345678901234567891, "panels": ["links"], "rect": [40, 50, 300, 400]}]})");
  u.docking_hidden.insert("pages", location(R"({"anchor": "layers", "placement": {"Group": {"below": true}}})"));
  u.icon_groups = IconGroups{{"pages", "layers"}};
  u.units = geom::Unit::millimeters;
  u.custom_workspaces.emplace_back();
  u.custom_workspaces[0].name = "Mine";
  u.custom_workspaces[0].keep_panels = true;
  u.recent_new_documents.emplace_back();
  u.last_save_folder = "/home/someone";
  u.font_sample = "digits";
  u.ref_point = 4;
  u.snap_zone = 6.0;
  u.task_bar_pin = std::array{5.0f, 6.0f};
  u.about = true;
  u.pending_urls = {"https://vellumtrove.example.org/"};
  return u;
}

}  // namespace vt::app_ui::state::kit
