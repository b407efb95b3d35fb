#pragma once
// The seams of the panel docking, filled where the program builds the main-window object: the
// docking sits in the panels layer, below the object whose seams these are.

#include <memory>

namespace vt::app_ui {
struct AppSeams;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panel_docking {

/// Fills the frame's docking, float-only window and focused-tab seams over `bodies`.
void connect(AppSeams& seams, std::shared_ptr<const dock::BodyTable> bodies);

}  // namespace vt::app_ui::panel_docking
