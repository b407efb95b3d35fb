/*
 * Stores the keyboard focus of the facade's widgets as one Holder under a fixed memory key, so a
 * new request replaces the previous one. A toolkit text field being edited is read from ImGui's
 * internal state and outranks that entry: holder(), and has() through it, remove the entry on
 * finding one. Separately, turned_false keeps one record per key, stamped with the pass number.
 */
#include "ui/focus.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/pass_number.h"

namespace vt::ui::focus {

namespace {

struct Transition {
  std::uint64_t pass = 0;
  bool before = false;
  bool now = false;
};

MemoryId holder_key() {
  static const MemoryId k = MemoryId::of("plait-ui-keyboard-focus");
  return k;
}

/// The toolkit's text field being edited, with its window.
std::optional<Holder> editing(Context& ctx) {
  const ImGuiContext* g = ctx.imgui_context();
  // An active item counts only when the text input state belongs to it; a pressed button is active
  // too.
  if (!g || g->ActiveId == 0 || g->InputTextState.ID != g->ActiveId) return std::nullopt;
  const ImGuiWindow* w = g->ActiveIdWindow;
  return Holder{g->ActiveId, w && w->RootWindow ? w->RootWindow->ID : 0};
}

}  // namespace

// True in pass 7 and false in pass 8 gives true for all of pass 8, since a repeated call answers
// from the record and ignores `value`. Jumping from pass 8 to 10 starts a new record and gives
// false.
bool turned_false(Context& ctx, MemoryId key, bool value, std::string_view viewport) {
  const std::uint64_t n = pass_number(ctx, viewport);
  Memory& memory = ctx.memory();
  Transition* r = memory.temporary<Transition>(key);
  // 2.
  if (r && r->pass == n) return r->before && !r->now;
  // 3.
  if (r && r->pass + 1 == n) {
    const bool before = r->now;
    *r = {n, before, value};
    return before && !value;
  }
  // 1., 4.
  memory.set_temporary(key, Transition{n, value, value});
  return false;
}

bool lost(Context& ctx) {
  const MemoryId key = MemoryId::of("plait-ui-window-focus").with(MemoryId::of(k_main_viewport).value);
  return turned_false(ctx, key, ctx.viewport().focused, k_main_viewport);
}

void request(Context& ctx, WidgetId id, WidgetId layer) {
  // One holder: a text field being edited gives the focus up.
  if (ImGuiContext* g = ctx.imgui_context(); g && editing(ctx) && editing(ctx)->id != id) {
    // ClearActiveID works on the current context, so `g` is made current and the previous one
    // restored.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(g);
    ImGui::ClearActiveID();
    ImGui::SetCurrentContext(previous);
  }
  ctx.memory().set_temporary(holder_key(), Holder{id, layer});
}

void surrender(Context& ctx, WidgetId id) {
  const Holder* h = ctx.memory().temporary<Holder>(holder_key());
  if (h && h->id == id) ctx.memory().remove(holder_key());
}

std::optional<Holder> holder(Context& ctx) {
  if (std::optional<Holder> field = editing(ctx)) {
    // A text field took the focus: the facade's hold is over.
    ctx.memory().remove(holder_key());
    return field;
  }
  const Holder* h = ctx.memory().temporary<Holder>(holder_key());
  if (!h) return std::nullopt;
  return *h;
}

bool has(Context& ctx, WidgetId id) {
  const std::optional<Holder> h = holder(ctx);
  return h && h->id == id && id != 0;
}

}  // namespace vt::ui::focus
