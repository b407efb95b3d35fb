// Dialog body blocks: the group frame behind contents it measured, the cell's label band and
// widget position, rows that follow the interface direction and upper-cased headings.
#include <gtest/gtest.h>

#include <imgui.h>

#include <vector>

#include "ui/group.h"
#include "ui/headless.h"

namespace vt::ui {
namespace {

constexpr ImU32 k_content = IM_COL32(10, 200, 10, 255);
constexpr ImU32 k_frame = IM_COL32(200, 10, 10, 255);

/// Where in `list`'s drawing order (its commands' indices) a vertex of `colour` is first drawn, or -1.
int first_drawn(const ImDrawList& list, ImU32 colour) {
  int order = 0;
  for (const ImDrawCmd& cmd : list.CmdBuffer)
    for (unsigned i = 0; i < cmd.ElemCount; ++i, ++order)
      if (list.VtxBuffer[int(cmd.VtxOffset + list.IdxBuffer[int(cmd.IdxOffset + i)])].col == colour) return order;
  return -1;
}

TEST(GroupFrame, TheFrameIsMeasuredFromItsContentsAndDrawnBehindThem) {
  struct Case {
    float width;
    float right;  // the frame's right edge, from the window's cursor
  };
  for (const Case c : {Case{0.0f, 6.0f + 50.0f + 6.0f}, Case{200.0f, 200.0f}}) {
    SCOPED_TRACE(c.width);
    HeadlessContext ctx;
    ctx.new_frame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 300});
    ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoBackground);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    std::vector<Rect> framed;
    const Rect r = group_frame(
        {6.0f, 4.0f}, c.width,
        [&] {
          const ImVec2 at = ImGui::GetCursorScreenPos();
          EXPECT_EQ(at.x, start.x + 6.0f);
          EXPECT_EQ(at.y, start.y + 4.0f);
          ImGui::GetWindowDrawList()->AddRectFilled(at, {at.x + 50.0f, at.y + 30.0f}, k_content);
          ImGui::Dummy({50.0f, 30.0f});
        },
        [&](Rect f) {
          framed.push_back(f);
          ImGui::GetWindowDrawList()->AddRectFilled({f.min.x, f.min.y}, {f.max.x, f.max.y}, k_frame);
        });
    ASSERT_EQ(framed.size(), 1u);
    EXPECT_EQ(framed[0], r);
    EXPECT_EQ(r, (Rect{{start.x, start.y}, {start.x + c.right, start.y + 4.0f + 30.0f + 4.0f}}));
    EXPECT_EQ(ImGui::GetCursorScreenPos().y, r.max.y + ImGui::GetStyle().ItemSpacing.y) << "the cursor goes below";
    const ImDrawList& list = *ImGui::GetWindowDrawList();
    ImGui::End();
    (void)ctx.render();
    const int frame = first_drawn(list, k_frame), content = first_drawn(list, k_content);
    ASSERT_GE(frame, 0);
    ASSERT_GE(content, 0);
    EXPECT_LT(frame, content) << "the frame, drawn last, lands behind the contents";
  }
}

TEST(GroupFrame, ACellLabelsItsTopBandAndDrawsItsWidgetBelowTheGap) {
  HeadlessContext ctx;
  ctx.new_frame();
  ImGui::Begin("w");
  std::vector<Rect> bands;
  ImVec2 widget_at{-1, -1};
  cell({20, 40}, {124, 48}, 14, 3, [&](Rect band) { bands.push_back(band); },
       [&] { widget_at = ImGui::GetCursorScreenPos(); });
  ImGui::End();
  ctx.discard();
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0], (Rect{{20, 40}, {144, 54}}));
  EXPECT_EQ(widget_at.x, 20.0f);
  EXPECT_EQ(widget_at.y, 57.0f);
}

TEST(GroupFrame, ARowRunsFromTheTrailingEdgeInRightToLeft) {
  // Two 124-wide cells 8 apart on a 288-wide row from x 10: the columns swap sides.
  EXPECT_EQ(leading_x(10, 288, 0, 124, false), 10.0f);
  EXPECT_EQ(leading_x(10, 288, 132, 124, false), 142.0f);
  EXPECT_EQ(leading_x(10, 288, 0, 124, true), 174.0f);
  EXPECT_EQ(leading_x(10, 288, 132, 124, true), 42.0f);
}

TEST(GroupFrame, HeadingsUpperCaseThroughTheRootLocaleUnlessAGlyphIsMissing) {
  const auto all = [](char32_t) { return true; };
  EXPECT_EQ(upper_case("Preset Details", all), "PRESET DETAILS");
  EXPECT_EQ(upper_case("straße", all), "STRASSE");
  EXPECT_EQ(upper_case("i", all), "I") << "the root locale, not Turkish";
  // Georgian capitals are Mtavruli (U+1C90 on): kept lower-case where the fonts lack them.
  EXPECT_EQ(upper_case("\u10d0\u10d1", all), "\u1c90\u1c91");
  EXPECT_EQ(upper_case("\u10d0\u10d1", [](char32_t c) { return c < 0x1c90 || c > 0x1cbf; }), "\u10d0\u10d1");
  EXPECT_EQ(upper_case("\xff", all), "\xff") << "bytes that are not UTF-8 stay as they are";
}

}  // namespace
}  // namespace vt::ui
