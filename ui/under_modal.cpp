#include "ui/under_modal.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vt::ui::under_modal {
namespace {

std::atomic<bool> g_enabled{true};

bool whole(float v) noexcept { return std::floor(v) == v; }

/// The clip rectangle lands on whole framebuffer pixels, so its pieces keep its outer edges.
bool whole_pixels(const ImVec4& clip, ImVec2 offset, ImVec2 scale) noexcept {
  return whole((clip.x - offset.x) * scale.x) && whole((clip.y - offset.y) * scale.y) &&
         whole((clip.z - offset.x) * scale.x) && whole((clip.w - offset.y) * scale.y);
}

}  // namespace

void set_enabled(bool on) noexcept { g_enabled = on; }
bool enabled() noexcept { return g_enabled; }

std::vector<Rect> outside(Rect clip, Rect hole) {
  const Rect h{{std::max(hole.min.x, clip.min.x), std::max(hole.min.y, clip.min.y)},
               {std::min(hole.max.x, clip.max.x), std::min(hole.max.y, clip.max.y)}};
  if (!(h.min.x < h.max.x && h.min.y < h.max.y)) return {clip};
  std::vector<Rect> out;
  if (clip.min.y < h.min.y) out.push_back({clip.min, {clip.max.x, h.min.y}});
  if (h.max.y < clip.max.y) out.push_back({{clip.min.x, h.max.y}, clip.max});
  if (clip.min.x < h.min.x) out.push_back({{clip.min.x, h.min.y}, {h.min.x, h.max.y}});
  if (h.max.x < clip.max.x) out.push_back({{h.max.x, h.min.y}, {clip.max.x, h.max.y}});
  return out;
}

Cut::Cut() {
  if (!enabled()) return;
  ImGuiContext& g = *GImGui;
  // The modal the toolkit dims behind.
  ImGuiWindow* modal = ImGui::GetTopMostAndVisiblePopupModal();
  if (!modal || modal->Collapsed || (modal->Flags & ImGuiWindowFlags_NoBackground)) return;
  ImGuiStyle& style = ImGui::GetStyle();
  if (style.Alpha < 1.0f || style.Colors[ImGuiCol_PopupBg].w < 1.0f) return;
  const float inset = std::ceil(modal->WindowRounding + modal->WindowBorderSize) + 1.0f;
  const ImRect r = modal->Rect();
  // Title and menu bars have colours of their own, which need not be opaque.
  const float top = r.Min.y + modal->TitleBarHeight() + modal->MenuBarHeight();
  const Rect hole{{std::ceil(r.Min.x + inset), std::ceil(top + inset)},
                  {std::floor(r.Max.x - inset), std::floor(r.Max.y - inset)}};
  if (!(hole.min.x < hole.max.x && hole.min.y < hole.max.y)) return;

  // The dim as the toolkit draws it (the same quad and clip rectangle at the front of the same
  // list), which the cut then keeps off the hole; the toolkit's own is silenced for this render.
  ImGuiWindow* behind = ImGui::FindBottomMostVisibleWindowWithinBeginStack(modal);
  ImDrawList* list = behind->RootWindow->DrawList;
  // A quad that would start a new vertex block is left to the toolkit, cut and all.
  if (sizeof(ImDrawIdx) == 2 && list->VtxBuffer.Size + 4 > std::numeric_limits<std::uint16_t>::max()) return;
  const ImU32 dim = ImGui::GetColorU32(ImGuiCol_ModalWindowDimBg, g.DimBgRatio);
  saved_alpha_ = style.Colors[ImGuiCol_ModalWindowDimBg].w;
  style.Colors[ImGuiCol_ModalWindowDimBg].w = 0.0f;
  if ((dim & IM_COL32_A_MASK) != 0) {
    const ImGuiViewport* view = ImGui::GetMainViewport();
    const ImVec2 a = view->Pos;
    const ImVec2 b{view->Pos.x + view->Size.x, view->Pos.y + view->Size.y};
    if (list->CmdBuffer.Size == 0) list->AddDrawCmd();
    list->PushClipRect({a.x - 1.0f, a.y - 1.0f}, {b.x + 1.0f, b.y + 1.0f}, false);
    list->AddRectFilled(a, b, dim);
    const ImDrawCmd cmd = list->CmdBuffer.back();
    list->CmdBuffer.pop_back();
    list->CmdBuffer.push_front(cmd);
    list->PopClipRect();
    list->AddDrawCmd();
    dim_list_ = list;
  }
  hole_ = hole;
  modal_list_ = modal->DrawList;
}

Cut::~Cut() {
  if (saved_alpha_ >= 0.0f) ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg].w = saved_alpha_;
}

void Cut::apply(ImDrawData& data) {
  if (saved_alpha_ >= 0.0f) ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg].w = saved_alpha_;
  saved_alpha_ = -1.0f;
  if (!hole_) return;
  int modal_at = -1;
  for (int l = 0; l < data.CmdListsCount; ++l)
    if (data.CmdLists[l] == modal_list_) modal_at = l;
  if (modal_at < 0) return;
  ImVector<ImDrawCmd> kept;
  for (int l = 0; l <= modal_at; ++l) {
    ImDrawList& list = *data.CmdLists[l];
    // The modal's own list keeps all but the dim at its front.
    const bool below = l < modal_at;
    if (!below && &list != dim_list_) continue;
    kept.clear();
    for (int i = 0; i < list.CmdBuffer.Size; ++i) {
      const ImDrawCmd& cmd = list.CmdBuffer[i];
      const bool cut = (below || i == 0) && cmd.UserCallback == nullptr && cmd.ElemCount > 0 &&
                       whole_pixels(cmd.ClipRect, data.DisplayPos, data.FramebufferScale);
      if (!cut) {
        kept.push_back(cmd);
        continue;
      }
      for (const Rect& piece : outside({{cmd.ClipRect.x, cmd.ClipRect.y}, {cmd.ClipRect.z, cmd.ClipRect.w}}, *hole_)) {
        ImDrawCmd part = cmd;
        part.ClipRect = {piece.min.x, piece.min.y, piece.max.x, piece.max.y};
        kept.push_back(part);
      }
    }
    list.CmdBuffer.swap(kept);
  }
}

}  // namespace vt::ui::under_modal
