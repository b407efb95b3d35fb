/*
 * Checks how far a dragged modal may travel and when it returns to the centre. The first tests
 * call the arithmetic directly, with offsets measured from the centred position. The later ones
 * run toolkit frames through ModalRun, which feeds in pointer events, lays the modal out and keeps
 * what modal() returned for the test to read. The placement carries over from frame to frame, so
 * each step of a run starts where the step before left the modal.
 */
#include "app-ui/kit/modal_drag.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/tests/harness.h"

namespace vt::app_ui::modal_drag {
namespace {

using namespace vt::ui::testing;

TEST(ModalDrag, ClampKeepsEachEdgeAtItsExactLimit) {
  // 800 × 600, a modal of 400 × 300 centred at (200, 150), a title band of 30.
  const ui::Rect content{{0, 0}, {800, 600}};
  // Left: 200 - 500 = -300, so the right edge lands at 100 and 100 points stay inside. Up: 150 -
  // 150 = 0, the content's top.
  EXPECT_EQ(clamp(content, {-1e5f, -1e5f}, 400, 300, 30), (ui::Vec2{-500, -150}));
  // Down is limited by the title band and not by the modal's height: 150 + 420 = 570, and 570 + 30
  // = 600.
  EXPECT_EQ(clamp(content, {1e5f, 1e5f}, 400, 300, 30), (ui::Vec2{500, 420}));
  EXPECT_EQ(clamp(content, {12, -7}, 400, 300, 30), (ui::Vec2{12, -7}));
  // A narrow modal stays whole at either side; a title band past the height counts as the height.
  EXPECT_EQ(clamp(content, {-1e5f, 1e5f}, 60, 40, 90), (ui::Vec2{-370, 280}));
}

TEST(ModalDrag, ClampKeepsATitleBarReachableOnEveryDisplaySize) {
  const ui::Rect contents[] = {{{0, 0}, {800, 600}},   {{0, 0}, {1280, 800}}, {{0, 24}, {1920, 1080}},
                               {{0, 0}, {320, 240}},   {{0, 0}, {150, 90}},   {{10, 10}, {60, 40}}};
  const ui::Vec2 modals[] = {{400, 300}, {1000, 700}, {80, 60}, {2000, 50}};
  const ui::Vec2 pulls[] = {{-1e6f, -1e6f}, {1e6f, 1e6f}, {-1e6f, 1e6f}, {1e6f, -1e6f}, {0.5f, 0.5f}};
  const float band = 28.0f;
  for (const ui::Rect& c : contents)
    for (const ui::Vec2 m : modals)
      for (const ui::Vec2 pull : pulls) {
        SCOPED_TRACE(::testing::Message() << c.width() << "x" << c.height() << " modal " << m.x << "x" << m.y
                                        << " pulled " << pull.x << "," << pull.y);
        // The result is an offset from the centred position, so the edges are rebuilt from the
        // centre before they are compared.
        const ui::Vec2 o = clamp(c, pull, m.x, m.y, band);
        const float left = c.min.x + (c.width() - m.x) * 0.5f + o.x;
        const float top = c.min.y + (c.height() - m.y) * 0.5f + o.y;
        // The overlap of modal and content across. The 50-point-wide content cannot show the usual
        // kept width, hence the smallest of three widths below.
        const float inside = std::min(left + m.x, c.max.x) - std::max(left, c.min.x);
        EXPECT_GE(inside + 1e-3f, std::min({m.x, k_kept_width, c.width()})) << "part of the title bar across";
        EXPECT_GE(top, c.min.y - 1e-3f) << "the top never leaves the content area";
        // Top and bottom limits can hold together only if the band fits the content's height;
        // otherwise the top wins.
        if (std::min(band, m.y) <= c.height()) {
          EXPECT_LE(top + std::min(band, m.y), c.max.y + 1e-3f);
        }
      }
}

TEST(ModalDrag, KeepOnScreenMovesAWholeModalInside) {
  const ui::Rect content{{0, 0}, {800, 600}};
  EXPECT_EQ(keep_on_screen(content, {-20, 590}, {100, 50}), (ui::Vec2{0, 550}));
  // With no room for both edges the near edge wins: 800 - 900 would give -100, yet x stays 0.
  EXPECT_EQ(keep_on_screen(content, {-20, -5}, {900, 700}), (ui::Vec2{0, 0})) << "too big: top left inside";
}

/// The modal "Dialog" in the 800 × 600 harness: opened once, its title bar the top 24 points.
struct ModalRun {
  Harness h;
  // A copy, so a test can resize the window between frames.
  ui::ViewportInfo facts = k_facts;
  Modal last;
  bool show = true;
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.tk.begin_frame(ui::RawInput::of(std::move(events)), facts);
    // The toolkit may ask for further passes, so layout() has to bear running several times in one
    // frame.
    do {
      h.tk.begin_pass(1.0f / 60.0f);
      layout();
    } while (h.tk.end_pass());
    h.tk.end_frame();
  }
  void layout() {
    {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({facts.inner_size.x, facts.inner_size.y});
      ui::scope::Window w("main", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
      // Leaves before modal() is called, which is all that closing means here: no call announces
      // it.
      if (!show) return;
      last = modal(h.tk, "Dialog");
      if (!ImGui::IsPopupOpen("Dialog")) ImGui::OpenPopup("Dialog");
      ImGui::SetNextWindowSize({300, 200});
      if (last.begin(ImGuiWindowFlags_NoTitleBar)) {
        const ImVec2 p = ImGui::GetWindowPos();
        title_drag(h.tk, "Dialog", {{p.x, p.y}, {p.x + 300, p.y + 24}});
        ImGui::EndPopup();
      }
    }
  }
  // Needs an earlier frame that drew the modal, since the window is looked up by name and read at
  // once.
  ui::Vec2 pos() {
    const ImGuiWindow* w = ImGui::FindWindowByName("Dialog");
    return {w->Pos.x, w->Pos.y};
  }
  void drag(ui::Vec2 from, ui::Vec2 to) {
    // The pointer rests on the start point for a frame before the press, then travels in quarters:
    // from x 400 to 350 it passes 387.5, 375 and 362.5.
    frame({move_to(from)});
    frame({press(from)});
    for (int i = 1; i <= 4; ++i)
      frame({move_to({from.x + (to.x - from.x) * float(i) / 4, from.y + (to.y - from.y) * float(i) / 4})});
    frame({release(to)});
    frame();
  }
};

TEST(ModalDrag, OpensCentredMovesByItsTitleBarAndStopsAtTheEdges) {
  ModalRun run;
  run.frame();
  EXPECT_TRUE(run.last.keep_on_screen);
  EXPECT_FALSE(run.last.size) << "the first frame knows no size";
  run.frame();
  run.frame();
  EXPECT_EQ(run.pos(), (ui::Vec2{250, 200}));

  run.drag({400, 210}, {350, 260});
  EXPECT_EQ(run.pos(), (ui::Vec2{200, 250}));
  EXPECT_FALSE(run.last.keep_on_screen);
  ASSERT_TRUE(placement(run.h.tk, "Dialog"));
  EXPECT_FLOAT_EQ(placement(run.h.tk, "Dialog")->title_band, 24.0f);

  // 350 is 100 points below the modal's top at 250, well past the 24-point band.
  run.drag({300, 350}, {100, 450});
  EXPECT_EQ(run.pos(), (ui::Vec2{200, 250})) << "the body does not move it";

  run.drag({300, 260}, {300, -2000});
  EXPECT_FLOAT_EQ(run.pos().y, 0.0f) << "the top stops at the content area's top";
  run.drag({300, 10}, {300, 5000});
  EXPECT_FLOAT_EQ(run.pos().y, 600.0f - 24.0f) << "the title band stays visible at the bottom";
  // Each drag must grab the bar where the last one left it: the band now spans 576 to 600, so 590
  // hits it.
  run.drag({300, 590}, {-5000, 590});
  EXPECT_FLOAT_EQ(run.pos().x, 100.0f - 300.0f) << "100 points stay inside";
}

TEST(ModalDrag, ClosingOrResizingTheWindowRecentres) {
  ModalRun run;
  run.frame();
  run.frame();
  run.drag({400, 210}, {300, 210});
  ASSERT_NE(placement(run.h.tk, "Dialog")->offset.x, 0.0f);
  run.show = false;
  run.frame();
  run.frame();
  run.show = true;
  run.frame();
  EXPECT_EQ(run.last.centre, (ui::Vec2{400, 300})) << "opened again, even a frame later, it starts centred";
  EXPECT_TRUE(run.last.keep_on_screen);

  run.drag({400, 210}, {300, 210});
  ASSERT_NE(placement(run.h.tk, "Dialog")->offset.x, 0.0f);
  // Only the width changes, which is enough to drop the offset: the centre is 700 / 2 = 350
  // across.
  run.facts.inner_size = {700, 600};
  run.frame();
  EXPECT_EQ(run.last.centre, (ui::Vec2{350, 300})) << "a new window size recentres it";
  EXPECT_TRUE(run.last.keep_on_screen);
}

}  // namespace
}  // namespace vt::app_ui::modal_drag
