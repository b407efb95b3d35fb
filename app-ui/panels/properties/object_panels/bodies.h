#pragma once
// Registers the docked Align, Pathfinder, flex, Stroke, Text Wrap, Effects and Attributes panels and the Properties
// panel's Align, Pathfinder, flex and object quick-action sections, which stand in until then.

namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::properties::object_panels {

/// The bodies of "align", "pathfinder", "flexLayout", "stroke", "textWrap", "effects" and
/// "attributes", and the four sections.
void add_body(dock::BodyTable& bodies);
/// The four sections alone (the Properties panel's tests reset them).
void add_sections();

}  // namespace vt::app_ui::panels::properties::object_panels
