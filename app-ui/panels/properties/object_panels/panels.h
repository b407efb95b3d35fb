#pragma once
// The docked object panels' bodies, registered with the docking host at start.

namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::properties::object_panels {

/// Makes the Stroke and Text Wrap panels the bodies of "stroke" and "textWrap".
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::properties::object_panels
