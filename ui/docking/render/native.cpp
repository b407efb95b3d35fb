// Which floating windows become separate desktop windows. The toolkit this program is built with
// draws every viewport inside the main window, so each one is handed back to be drawn embedded.
#include "ui/docking/render/renderer.h"

namespace vt::ui::docking::render {

std::vector<const Floating*> Renderer::native_windows(Context& /*ctx*/, std::vector<const Floating*> windows) {
  static_assert(k_toolkit_embeds_viewports, "desktop panel windows need a toolkit that opens viewports");
  return windows;
}

}  // namespace vt::ui::docking::render
