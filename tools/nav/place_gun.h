#pragma once
// The place gun: the tool while the session's place cursor holds a graphic. A click into an empty or
// graphic frame puts the graphic there; any other click, or a drag, drops it as a new frame. The tool
// only gathers the gesture into one "place.drop"; the command places and empties the cursor.

#include <string_view>
#include <vector>

#include "engine/tool.h"
#include "geom/point.h"

namespace vt::tools::nav {

class PlaceGun final : public engine::Tool {
 public:
  /// Below this many screen pixels between press and release a gesture is a click.
  static constexpr double k_click_px = 3.0;

  [[nodiscard]] std::string_view id() const override { return "placeGun"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  /// Escape hands over to the selection tool; what becomes of the place cursor is the session's rule.
  [[nodiscard]] engine::Actions key(const engine::ToolContext& ctx, engine::ToolKey key, engine::Mods mods) override;
  [[nodiscard]] std::vector<engine::Overlay> overlays(const engine::ToolContext& ctx) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return engine::Cursor::loaded_graphic;
  }

 private:
  bool pressed_ = false;
  geom::Point press_;
  geom::Point current_;
};

}  // namespace vt::tools::nav
