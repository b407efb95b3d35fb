/*
 * Replaces the no-op About drawer with the dialogs layer's `show`.
 */
#include "app-ui/app/about_seams.h"

#include "app-ui/app/app.h"
#include "app-ui/dialogs/about/about.h"

namespace vt::app_ui::about {

void connect(AppSeams& seams) { seams.about = show; }

}  // namespace vt::app_ui::about
