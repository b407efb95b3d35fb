#pragma once
// The gradient tools: dragging a vector across objects sets the direction of their gradient fill
// ("gradientSwatch", "object.gradient") or of a gradient feather ("gradientFeather",
// "object.gradientFeather"). The targets are fixed at the press; the drag previews inside one
// interaction, and a release that never moved far enough cancels it.

#include <optional>
#include <string_view>
#include <vector>

#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "engine/tool.h"
#include "geom/point.h"

namespace vt::tools::gradient {

/// A vector shorter than this many screen pixels is no direction.
inline constexpr double k_min_vector_px = 2.0;

class GradientTool final : public engine::Tool {
 public:
  /// The swatch variant, "gradientSwatch".
  GradientTool() = default;
  /// The feather variant, "gradientFeather".
  [[nodiscard]] static GradientTool feather();

  [[nodiscard]] std::string_view id() const override { return feather_ ? "gradientFeather" : "gradientSwatch"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) override;
  [[nodiscard]] std::vector<engine::Overlay> overlays(const engine::ToolContext& ctx) override;
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext&, geom::Point, engine::Mods) override {
    return engine::Cursor::crosshair;
  }
  [[nodiscard]] bool busy() const override { return drag_.has_value(); }

 private:
  struct Drag {
    std::vector<doc::ItemId> targets;
    geom::Point start;
    /// The start in the coordinates of `spread`.
    geom::Point start_in_spread;
    doc::SpreadRef spread;
  };

  bool feather_ = false;
  std::optional<Drag> drag_;
  bool moved_ = false;
  geom::Point current_;
};

}  // namespace vt::tools::gradient
