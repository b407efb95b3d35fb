#pragma once
// Layers: toolkit windows without decoration drawn in four bands, background below the interface's
// own windows, then middle, foreground and tooltip above them. Within a band the layer moved to
// the top last is drawn last; the order lives in the toolkit memory and holds across frames.

#include <cstdint>
#include <optional>

#include "ui/focus.h"
#include "ui/toolkit.h"

struct ImGuiWindow;

namespace vt::ui {

enum class Band : std::uint8_t { background, middle, foreground, tooltip };

struct LayerId {
  Band band = Band::middle;
  WidgetId id = 0;
  friend bool operator==(const LayerId&, const LayerId&) = default;
};

/// Opens a layer over `rect` for this pass, until destroyed; false when it could not be opened
/// (outside a pass, id 0, an unusable rectangle). A layer that is not `interactive` lets the
/// pointer through to whatever lies below it.
class LayerScope {
 public:
  LayerScope(Context& ctx, LayerId layer, Rect rect, bool interactive = true);
  ~LayerScope();
  LayerScope(const LayerScope&) = delete;
  LayerScope& operator=(const LayerScope&) = delete;
  [[nodiscard]] explicit operator bool() const noexcept { return open_; }

 private:
  bool begun_ = false;
  bool open_ = false;
};

/// The toolkit window being drawn takes part in its band's drawing order as `layer`, as a layer's
/// own window does: on top of the band when first seen, then where `move_to_top` puts it.
void stack_current_window(Context& ctx, LayerId layer);
/// Draws `layer` above the other layers of its band from now on.
void move_to_top(Context& ctx, LayerId layer);
/// Gives `from` the identity `to` in its place of the drawing order; nothing when `from` was never
/// opened or `to` already has a place.
void rename_layer(Context& ctx, LayerId from, LayerId to);
/// The layer's position in the drawing order of every known layer, bottom first; none for a layer
/// never opened.
[[nodiscard]] std::optional<std::size_t> display_index(Context& ctx, LayerId layer);
/// The toolkit window that showed `layer` when it last opened; 0 for a layer never opened.
[[nodiscard]] std::uint32_t layer_window(Context& ctx, LayerId layer);
/// The layer whose window the pointer is over, none when it is over no layer.
[[nodiscard]] std::optional<LayerId> layer_under_pointer(Context& ctx);

}  // namespace vt::ui
