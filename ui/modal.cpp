#include "ui/modal.h"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/input_phase.h"
#include "ui/response.h"

namespace vt::ui {
namespace {

/// The index of popup `id` in the toolkit's open-popup stack, or -1.
int level_of(ImGuiID id) {
  const ImGuiContext& g = *GImGui;
  for (int i = 0; i < g.OpenPopupStack.Size; ++i)
    if (g.OpenPopupStack[i].PopupId == id) return i;
  return -1;
}

/// The toolkit's popup id of `name` as seen from the current window (popups are named in their
/// opener's id stack; ours are always opened from the window being drawn).
ImGuiID popup_id(const std::string& name) { return ImGui::GetID(name.c_str()); }

}  // namespace

Modal::Modal(Context& ctx, std::string name, bool wanted, int flags) {
  if (!in_pass(ctx) || !GImGui) return;
  const ImGuiID id = popup_id(name);
  const int level = level_of(id);
  if (!wanted) {
    if (level >= 0) ImGui::ClosePopupToLevel(level, false);
    return;
  }
  if (level < 0) ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
  shown_ = ImGui::BeginPopupModal(name.c_str(), nullptr, flags);
}

Modal::~Modal() {
  if (shown_) ImGui::EndPopup();
}

bool modal_open(Context& ctx, const std::string& name) {
  if (!in_pass(ctx) || !GImGui) return false;
  return level_of(popup_id(name)) >= 0;
}

int popups_above(Context& ctx, const std::string& name) {
  if (!in_pass(ctx) || !GImGui) return 0;
  const int size = GImGui->OpenPopupStack.Size;
  const int level = level_of(popup_id(name));
  return level < 0 ? size : size - level - 1;
}

int popups_above_current(Context& ctx) {
  if (!in_pass(ctx) || !GImGui) return 0;
  return std::max(0, GImGui->OpenPopupStack.Size - GImGui->BeginPopupStack.Size);
}

bool top_popup_is_plain(Context& ctx) {
  if (!in_pass(ctx) || !GImGui) return false;
  const ImGuiContext& g = *GImGui;
  if (g.OpenPopupStack.Size == 0) return false;
  const ImGuiPopupData& top = g.OpenPopupStack.back();
  // A popup opened this frame has no window yet; it is plain unless begun as a modal.
  return !(top.Window && (top.Window->Flags & ImGuiWindowFlags_Modal));
}

bool close_top_popup_on_escape(Context& ctx) {
  if (!in_pass(ctx) || !GImGui) return false;
  if (!ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) return false;
  if (!top_popup_is_plain(ctx)) return false;
  close_top_popup(ctx);
  return true;
}

bool take_escape_for_popup(Context& ctx, std::vector<InputEvent>& events) {
  if (!last_pass_facts(ctx).plain_popup_on_top) return false;
  const auto press = std::find_if(events.begin(), events.end(), [](const InputEvent& e) {
    const auto* k = std::get_if<event::Key>(&e);
    return k && k->key == "Escape" && k->pressed && !k->repeat;
  });
  if (press == events.end()) return false;
  events.erase(press);
  return true;
}

void close_top_popup(Context& ctx) {
  if (!top_popup_is_plain(ctx)) return;
  ctx.memory().set_temporary(escape_closed_key(), std::uint64_t(GImGui->OpenPopupStack.back().PopupId));
  ImGui::ClosePopupToLevel(GImGui->OpenPopupStack.Size - 1, true);
}

MemoryId escape_closed_key() { return MemoryId::of("popup_closed_by_escape"); }

}  // namespace vt::ui
