// The separations preview where the program is built without the PDF writer (the fuzzing tree):
// nothing separates, so its seams stay empty and the program keeps its defaults (no layer, no sheet,
// null for "ui.inspect").

#include "app-ui/canvas/separations.h"

namespace vt::app_ui::canvas::separations {

void connect(Seams&) {}

}  // namespace vt::app_ui::canvas::separations
