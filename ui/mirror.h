#pragma once
// Regions drawn mirrored, for an interface in a right-to-left language whose layout code places
// everything from the left. The windows begun inside a region (its own scroll area, the lists and
// tooltips opened from it) are drawn reflected about the region's vertical centre line: frames,
// boxes, arrows and scroll bars change sides, while each run of text or picture moves whole to its
// reflected place and reads as before. A text field is kept whole (`Keep`), so that its caret and
// selection stay with its text. The pointer is reflected before a pass whenever it rests over a
// window reflected in the pass before (and moved back over a kept field), so that what is drawn
// under it is what answers it.
//
// What the last pass reflected lives in the context's temporary memory under "ui.mirror".

#include "ui/toolkit.h"

struct ImDrawList;
struct ImGuiIO;

namespace vt::ui::mirror {

class Region {
 public:
  /// Reflects, about the vertical line at `axis` (screen pixels), what is drawn into the current
  /// window and every window begun from here on until the region ends; nothing when `on` is false
  /// or outside a pass.
  Region(Context& ctx, float axis, bool on = true);
  ~Region();
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

 private:
  Context* ctx_ = nullptr;
  float axis_ = 0.0f;
  int first_window_ = 0;
  ImDrawList* list_ = nullptr;
  int first_vertex_ = 0;
};

/// Around the drawing of one widget inside a region: its vertices, and the windows it begins, move
/// together to their reflected place instead of being reflected one by one.
class Keep {
 public:
  explicit Keep(Context& ctx);
  ~Keep();
  Keep(const Keep&) = delete;
  Keep& operator=(const Keep&) = delete;

 private:
  Context* ctx_ = nullptr;
  int first_vertex_ = 0;
  int first_window_ = 0;
};

/// Whether a region is open.
[[nodiscard]] bool active(Context& ctx);
/// `r` where it is shown: reflected while a region is open, as it is otherwise.
[[nodiscard]] Rect shown(Context& ctx, Rect r);

/// Before a pass begins: the pointer as the reflected window under it sees it. `restore_pointer`
/// puts the real position back once the pass has ended.
void map_pointer(Context& ctx, ImGuiIO& io);
void restore_pointer(Context& ctx, ImGuiIO& io);

}  // namespace vt::ui::mirror
