// Which floating windows become separate desktop windows. The toolkit this program is built with
// draws every viewport inside the main window, so each one is handed back to be drawn embedded.
#include "ui/docking/render/renderer.h"

#include <fmt/format.h>

namespace vt::ui::docking::render {

std::vector<const Floating*> Renderer::native_windows(Context& /*ctx*/, std::vector<const Floating*> windows) {
  static_assert(k_toolkit_embeds_viewports, "desktop panel windows need a toolkit that opens viewports");
  return windows;
}

std::string native_viewport(WidgetId area, WindowId window) {
  return fmt::format("dock-native-{:08x}", dock_id(area, "native", window));
}

}  // namespace vt::ui::docking::render
