/*
 * Ages the drag payload on each access from ImGui's frame counter and mouse state, so callers need
 * no per-frame update.
 */
#include "ui/dnd.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/memory.h"

namespace vt::ui::dnd {
namespace detail {

Store& store(Context& ctx) {
  Store& s = ctx.memory().temporary_or(MemoryId::of("ui-dnd"), Store{});
  if (!s.payload.has_value() || !ctx.imgui_context()) return s;
  const int frame = ctx.imgui_context()->FrameCount;
  // A release stamped in frame 7 stays readable through frame 7; the first access in a later frame
  // clears the store.
  if (s.released) {
    if (s.release_frame != frame) s = Store{};
  } else if (!ctx.imgui_context()->IO.MouseDown[0]) {
    s.released = true;
    s.release_frame = frame;
  }
  return s;
}

}  // namespace detail

void cancel(Context& ctx) { detail::store(ctx) = detail::Store{}; }

}  // namespace vt::ui::dnd
