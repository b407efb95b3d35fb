#pragma once
// Every panel's body in the table of panel bodies, as the program registers them.

namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels {

/// Registers every built panel's body (and the object sections of the Properties panel).
void add_every_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels
