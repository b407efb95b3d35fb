// Nothing drawn under the top-most modal: the clip rectangle minus the hole, and a frame of the
// desktop toolkit with a modal over a filled window, its draw data read back.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/tests/harness.h"
#include "ui/under_modal.h"

namespace vt::ui {
namespace {

using under_modal::outside;

float area(const Rect& r) { return r.width() * r.height(); }

bool overlap(const Rect& a, const Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

Rect rect_of(const ImVec4& c) { return {{c.x, c.y}, {c.z, c.w}}; }

TEST(UnderModal, OutsideLeavesTheClipWithoutTheHoleInDisjointPieces) {
  const Rect clip{{0, 0}, {100, 80}};
  struct Case {
    Rect hole;
    std::size_t pieces;
  };
  for (const Case& c : {Case{{{20, 10}, {60, 50}}, 4},      // inside
                        Case{{{-5, 10}, {60, 50}}, 3},      // over the left edge
                        Case{{{-5, -5}, {60, 50}}, 2},      // over a corner
                        Case{{{-5, 10}, {105, 50}}, 2},     // across the width
                        Case{{{-5, -5}, {105, 85}}, 0},     // covering it
                        Case{{{100, 0}, {120, 80}}, 1},     // touching its edge only
                        Case{{{30, 30}, {30, 60}}, 1}}) {   // empty
    SCOPED_TRACE(::testing::Message() << c.hole.min.x << "," << c.hole.min.y << " " << c.hole.max.x << "," << c.hole.max.y);
    const std::vector<Rect> out = outside(clip, c.hole);
    ASSERT_EQ(out.size(), c.pieces);
    const Rect h{{std::max(c.hole.min.x, 0.0f), std::max(c.hole.min.y, 0.0f)},
                 {std::min(c.hole.max.x, 100.0f), std::min(c.hole.max.y, 80.0f)}};
    const float hole_area = h.width() > 0 && h.height() > 0 ? area(h) : 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_GT(area(out[i]), 0.0f);
      EXPECT_FALSE(overlap(out[i], c.hole) && hole_area > 0.0f);
      EXPECT_GE(out[i].min.x, clip.min.x);
      EXPECT_LE(out[i].max.x, clip.max.x);
      EXPECT_GE(out[i].min.y, clip.min.y);
      EXPECT_LE(out[i].max.y, clip.max.y);
      for (std::size_t j = i + 1; j < out.size(); ++j) EXPECT_FALSE(overlap(out[i], out[j]));
      sum += area(out[i]);
    }
    EXPECT_FLOAT_EQ(sum, area(clip) - hole_area);
  }
  // The bands above and below take the whole width.
  EXPECT_EQ(outside(clip, {{20, 10}, {60, 50}})[0], (Rect{{0, 0}, {100, 10}}));
  EXPECT_EQ(outside(clip, {{20, 10}, {60, 50}})[1], (Rect{{0, 50}, {100, 80}}));
}

struct ModalFrame {
  testing::Harness h;
  float dim_alpha = 0.0f;
  /// Frames of a filled main window, with a command on a clip rectangle off the pixel grid, and
  /// (when `modal`) a 300 × 200 modal at (200, 150).
  void run(bool modal, int frames = 20) {
    for (int i = 0; i < frames; ++i)
      h.frame({}, [&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddRectFilled({0, 0}, {800, 600}, IM_COL32(200, 0, 0, 255));
        list->PushClipRect({100.5f, 100.5f}, {700.5f, 500.5f}, false);
        list->AddRectFilled({0, 0}, {800, 600}, IM_COL32(0, 200, 0, 255));
        list->PopClipRect();
        if (!modal) return;
        if (!ImGui::IsPopupOpen("modal")) ImGui::OpenPopup("modal");
        ImGui::SetNextWindowPos({200, 150});
        ImGui::SetNextWindowSize({300, 200});
        if (ImGui::BeginPopupModal("modal", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings)) {
          ImGui::TextUnformatted("over");
          ImGui::EndPopup();
        }
      });
    h.tk.imgui().make_current();
    dim_alpha = ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg].w;
  }
};

/// Commands of the lists before the modal's whose clip rectangle meets `r`.
int meeting(const ImDrawData& data, Rect r) {
  int n = 0;
  for (int l = 0; l < data.CmdListsCount; ++l)
    for (const ImDrawCmd& c : data.CmdLists[l]->CmdBuffer)
      if (c.ElemCount > 0 && overlap(rect_of(c.ClipRect), r)) ++n;
  return n;
}

TEST(UnderModal, NothingBelowTheModalIsDrawnInsideItsHoleAndTheDimGoesAround) {
  ModalFrame f;
  f.h.tk.imgui().make_current();
  ImGui::GetStyle().Colors[ImGuiCol_PopupBg].w = 1.0f;
  const float dim_before = ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg].w;
  f.run(true);
  EXPECT_EQ(f.dim_alpha, dim_before) << "the dim's colour is put back";
  const ImDrawData* data = f.h.tk.draw_data();
  ASSERT_NE(data, nullptr);
  // Inset past the corners and the border, and one pixel more.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float inset = std::ceil(style.WindowRounding + style.WindowBorderSize) + 1.0f;
  const Rect hole{{200 + inset, 150 + inset}, {500 - inset, 350 - inset}};
  // The modal's list starts with the dim, clipped a pixel beyond the display.
  int modal_at = -1;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImVector<ImDrawCmd>& cmds = data->CmdLists[l]->CmdBuffer;
    if (cmds.Size > 0 && cmds[0].ClipRect.x == -1.0f && cmds[0].ClipRect.y == -1.0f) modal_at = l;
  }
  ASSERT_GT(modal_at, 0);
  int off_grid = 0;
  float red_area = 0.0f;
  for (int l = 0; l < modal_at; ++l)
    for (const ImDrawCmd& c : data->CmdLists[l]->CmdBuffer) {
      if (c.ElemCount == 0) continue;
      const Rect clip = rect_of(c.ClipRect);
      if (clip.min.x == 100.5f) {
        ++off_grid;  // left whole: its edges are not on the pixel grid
        continue;
      }
      EXPECT_FALSE(overlap(clip, hole)) << clip.min.x << "," << clip.min.y << " " << clip.max.x << "," << clip.max.y;
      red_area += area(clip);
    }
  EXPECT_EQ(off_grid, 1);
  EXPECT_GT(red_area, 0.0f);
  // The dim: one quad over the display, at the front of the modal's list, clipped to four bands.
  const ImDrawList& top = *data->CmdLists[modal_at];
  ASSERT_GE(top.CmdBuffer.Size, 5);
  float dim_area = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const ImDrawCmd& c = top.CmdBuffer[i];
    EXPECT_EQ(c.ElemCount, 6u);
    EXPECT_EQ(c.IdxOffset, top.CmdBuffer[0].IdxOffset);
    EXPECT_FALSE(overlap(rect_of(c.ClipRect), hole));
    dim_area += area(rect_of(c.ClipRect));
  }
  EXPECT_FLOAT_EQ(dim_area, 802.0f * 602.0f - area(hole));
  const ImDrawVert& corner = top.VtxBuffer[top.IdxBuffer[int(top.CmdBuffer[0].IdxOffset)]];
  EXPECT_EQ(corner.col >> IM_COL32_A_SHIFT, std::uint32_t(std::lround(dim_before * 255.0f)));
}

TEST(UnderModal, NothingIsCutWithoutAModalOrWhenItsBackgroundShowsThrough) {
  const Rect inside{{250, 200}, {450, 300}};
  {
    ModalFrame f;
    f.h.tk.imgui().make_current();
    ImGui::GetStyle().Colors[ImGuiCol_PopupBg].w = 1.0f;
    f.run(false, 3);
    // The main window's background, its red and green fills.
    EXPECT_EQ(meeting(*f.h.tk.draw_data(), inside), 3);
  }
  {
    ModalFrame f;
    f.h.tk.imgui().make_current();
    ImGui::GetStyle().Colors[ImGuiCol_PopupBg].w = 0.94f;  // the toolkit's own default
    f.run(true);
    // The same three, the toolkit's whole dim and the modal's own.
    EXPECT_GE(meeting(*f.h.tk.draw_data(), inside), 5);
  }
}

}  // namespace
}  // namespace vt::ui
