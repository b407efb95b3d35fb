// The built-in lists, empty in this copy: no contributor data was gathered, and no person is named
// here who did not ask to be.

#include "app-ui/dialogs/about/credits_data.h"

namespace vt::app_ui::credits {

std::span<const Contributor> contributors() {
  return {};
}
std::span<const Model> models() {
  return {};
}

}  // namespace vt::app_ui::credits
