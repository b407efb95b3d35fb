// The facade services of rectangle widgets: the overlap rule, what a response reports, the shown
// rectangles, the held widget, layers, child areas, ids and the memory's take and lock.

#include "ui/interact.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <set>
#include <thread>

#include "ui/ids.h"
#include "ui/layers.h"
#include "ui/memory.h"
#include "ui/tests/harness.h"

namespace vt::ui {
namespace {

using namespace vt::ui::testing;

// The two rectangles share x 190 to 210 and y 100 to 120. A pointer at (200, 110) or (205, 112) is
// therefore over both, and one at (120, 110) is over k_under alone.
constexpr Rect k_under{{100, 100}, {300, 120}};
constexpr Rect k_over{{190, 90}, {210, 130}};

// Two overlapping widgets added afresh in every frame, id 11 first and id 22 after it. The order
// of the two interact calls is what makes id 22 the later widget. Each response is overwritten
// whenever the layout runs, so after a frame it holds what the last pass reported.
struct Pair {
  Harness h;
  Response under, over;
  bool with_over = true;
  // An empty frame runs before any test sends input, so both widgets have been laid out once by
  // then.
  Pair() {
    h.tk.hold_moved_presses(true);
    frame();
  }
  void frame(std::vector<InputEvent> events = {}) {
    h.frame(std::move(events), [this] {
      under = interact(h.tk, 11, k_under, Sense::clicks_and_drags());
      if (with_over) over = interact(h.tk, 22, k_over, Sense::clicks_and_drags());
    });
  }
};

TEST(Interact, TheWidgetAddedLastTakesThePressWhereTheyOverlap) {
  // The pointer arrives and presses in one frame: the press waits a frame, so the later widget
  // is the hovered one when it lands.
  Pair run;
  // Both events arrive together, so at the end of this frame the press is still held back and
  // neither widget has it. The empty frame that follows is the one that delivers it.
  run.frame({move_to({200, 110}), press({200, 110})});
  EXPECT_FALSE(run.under.dragged);
  run.frame();
  EXPECT_TRUE(run.over.drag_started);
  EXPECT_FALSE(run.under.dragged);
  EXPECT_FALSE(run.under.hovered);
  // The delta is this frame's movement, (205, 112) less (200, 110), while press_origin stays at
  // the point where the button went down.
  run.frame({move_to({205, 112})});
  EXPECT_TRUE(run.over.dragged);
  EXPECT_EQ(run.over.delta, (Vec2{5, 2}));
  ASSERT_TRUE(run.over.press_origin);
  EXPECT_EQ(*run.over.press_origin, (Vec2{200, 110}));
  // The pointer is still over the widget when the button comes up, so the same release ends the
  // drag and counts as a click, despite the movement of (5, 2).
  run.frame({release({205, 112})});
  EXPECT_TRUE(run.over.drag_stopped);
  EXPECT_TRUE(run.over.clicked);

  // Outside the overlap the earlier widget takes the pointer as usual.
  run.frame({move_to({120, 110}), press({120, 110})});
  run.frame();
  EXPECT_TRUE(run.under.drag_started);
}

TEST(Interact, WithoutHoldingThePressTheWidgetsCannotSettleWhoTakesIt) {
  // The failure the held press mends: with the pointer arriving over the overlap and pressing in
  // one frame, the later widget does not get the press.
  Pair run;
  // The constructor turned holding on, so it has to be switched off again before the first input.
  run.h.tk.hold_moved_presses(false);
  // The pointer rests on the earlier widget alone first, so the next frame moves it into the
  // overlap and presses at once.
  run.frame({move_to({120, 110})});
  run.frame({move_to({200, 110}), press({200, 110})});
  run.frame();
  EXPECT_FALSE(run.over.dragged);
}

TEST(Interact, ClicksAreReportedByButtonAndDoubleClicksApart) {
  struct Case {
    std::uint8_t button;
    std::array<bool, 3> clicked;
  };
  for (const Case c : {Case{0, {true, false, false}}, Case{1, {false, true, false}}, Case{2, {false, false, true}}}) {
    // A new context for each button keeps one case's presses from counting towards a double click
    // in the next.
    Pair run;
    run.with_over = false;
    const Vec2 p{120, 110};
    // The move gets a frame of its own, so the press does not arrive together with a movement and
    // is not held back.
    run.frame({move_to(p)});
    run.frame({event::PointerButton{p, c.button, true, {}}});
    run.frame({event::PointerButton{p, c.button, false, {}}});
    EXPECT_EQ(run.under.clicked_by, c.clicked) << int(c.button);
    // clicked stands for button 0 alone; the other buttons show up in clicked_by only.
    EXPECT_EQ(run.under.clicked, c.button == 0);
    EXPECT_FALSE(run.under.double_clicked);
    if (c.button != 0) continue;
    // A double click is reported on the second press, before its release. Passes are 1/60 s apart
    // and the point is the same, so this press falls well within ImGui's double-click time.
    run.frame({press(p)});
    EXPECT_TRUE(run.under.double_clicked);
  }
}

TEST(Interact, UnusableRectanglesAndIdZeroTakeNothing) {
  Harness h;
  // In turn: no width, a negative height, a width of two million and a coordinate that is not a
  // number.
  for (const Rect r : {Rect{{0, 0}, {0, 10}}, Rect{{0, 0}, {10, -1}}, Rect{{0, 0}, {2'000'000, 10}},
                       Rect{{NAN, 0}, {10, 10}}}) {
    Response got;
    h.frame({}, [&] { got = interact(h.tk, 5, r, Sense::clicks()); });
    EXPECT_FALSE(got.hovered);
    h.frame({}, [&] { EXPECT_FALSE(rects::find(h.tk, 5)); });
  }
  h.frame({}, [&] { (void)interact(h.tk, 0, k_under, Sense::clicks()); });
  h.frame({}, [&] { EXPECT_TRUE(rects::shown(h.tk).empty()); });
}

TEST(Rects, HoldThisPassAndThePreviousAndStopAtTheirBound) {
  Harness h;
  h.frame({}, [&] {
    rects::record(h.tk, 1, k_under);
    rects::record(h.tk, 1, k_over);  // the first record of an id wins
    rects::record(h.tk, 2, k_over);
    EXPECT_EQ(rects::find(h.tk, 1), k_under);
    // Three records were made but only two ids, so the repeated id adds no entry.
    EXPECT_EQ(rects::shown(h.tk).size(), 2u);
  });
  h.frame({}, [&] {
    // find looks at the current pass only, so these two lookups must come before the loop below
    // records the same ids again.
    EXPECT_FALSE(rects::find(h.tk, 1));
    EXPECT_EQ(rects::previous(h.tk, 2), k_over);
    // The loop records one id more than the bound. The entries already there are kept and the last
    // one is dropped, rather than the oldest making room.
    for (WidgetId id = 1; id <= rects::k_max_widgets + 1; ++id) rects::record(h.tk, id, k_under);
    EXPECT_EQ(rects::shown(h.tk).size(), rects::k_max_widgets);
    EXPECT_TRUE(rects::find(h.tk, WidgetId(rects::k_max_widgets)));
    EXPECT_FALSE(rects::find(h.tk, WidgetId(rects::k_max_widgets + 1)));
  });
}

TEST(DraggedWidget, IsTheHeldOneUntilStopped) {
  Pair run;
  run.with_over = false;
  run.frame({move_to({120, 110})});
  run.frame({press({120, 110})});
  // This frame bypasses Pair::frame so that dragged_widget can be asked before the widget is
  // added, and the drag stopped after it.
  run.h.frame({}, [&] {
    EXPECT_EQ(dragged_widget(run.h.tk), WidgetId{11});
    run.under = interact(run.h.tk, 11, k_under, Sense::drags());
    stop_dragging(run.h.tk);
  });
  // The hold has already ended, so the button coming up over the widget is neither a click nor the
  // end of a drag.
  run.frame({release({120, 110})});
  EXPECT_FALSE(run.under.clicked);
  EXPECT_FALSE(run.under.drag_stopped);
  run.h.frame({}, [&] { EXPECT_FALSE(dragged_widget(run.h.tk)); });
}

TEST(Layers, KeepBandOrderAndMoveToTheTopWithinTheirBand) {
  Harness h;
  const LayerId back{Band::background, 1}, a{Band::middle, 2}, b{Band::middle, 3}, top{Band::tooltip, 4},
      fore{Band::foreground, 5};
  auto draw = [&](LayerId l) {
    LayerScope s(h.tk, l, {{0, 0}, {400, 400}});
    EXPECT_TRUE(s);
  };
  h.frame({}, [&] {
    // The tooltip layer is drawn first and the background fourth, so the indices below can only
    // come from the bands. Within the middle band, a comes before b as drawn.
    for (LayerId l : {top, a, b, back, fore}) draw(l);
  });
  h.frame({}, [&] {
    EXPECT_EQ(display_index(h.tk, back), 0u);
    EXPECT_EQ(display_index(h.tk, a), 1u);
    EXPECT_EQ(display_index(h.tk, b), 2u);
    EXPECT_EQ(display_index(h.tk, fore), 3u);
    EXPECT_EQ(display_index(h.tk, top), 4u);
    EXPECT_FALSE(display_index(h.tk, LayerId{Band::middle, 99}));
    // The move takes effect at once: a goes from 1 to 2 and b from 2 to 1, while the foreground
    // layer keeps index 3.
    move_to_top(h.tk, a);
    EXPECT_EQ(display_index(h.tk, a), 2u);
    EXPECT_EQ(display_index(h.tk, b), 1u);
    for (LayerId l : {top, a, b, back, fore}) draw(l);
  });
  // The pointer is over the topmost interactive layer; the tooltip band lets it through.
  h.frame({move_to({50, 50})}, [&] {
    for (LayerId l : {back, a, b, fore}) draw(l);
    LayerScope t(h.tk, top, {{0, 0}, {400, 400}}, false);
  });
  h.frame({}, [&] {
    // This is asked before any layer is drawn, so the answer rests on the frame before. All the
    // layers cover the same rectangle, which leaves their order alone to decide.
    EXPECT_EQ(layer_under_pointer(h.tk), fore);
    for (LayerId l : {back, a, b, fore}) draw(l);
  });
}

TEST(Layers, OpenPopupsStayAboveTheMiddleBandAndBelowTheTooltipBand) {
  Harness h;
  const LayerId floating{Band::middle, 2}, preview{Band::tooltip, 4};
  const Rect all{{0, 0}, {400, 400}};
  // ImGui keeps its windows in display order from back to front, so a higher index is nearer the
  // viewer. A window that is not in the list gives -1.
  auto index_of = [](ImGuiWindow* w) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int i = 0; i < g.Windows.Size; ++i)
      if (g.Windows[i] == w) return i;
    return -1;
  };
  ImGuiWindow *dialog = nullptr, *panel = nullptr, *top = nullptr;
  // The popup is opened in the first frame only; later frames find it still open. Each window
  // pointer is taken while that window is current.
  auto draw = [&](bool open) {
    if (open) ImGui::OpenPopup("dialog");
    ImGui::SetNextWindowPos({50, 50});
    ImGui::SetNextWindowSize({200, 200});
    if (ImGui::BeginPopupModal("dialog", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
      dialog = ImGui::GetCurrentWindow();
      ImGui::EndPopup();
    }
    // The floating window is drawn after the dialog began, as the dock draws it, and raises itself.
    {
      LayerScope s(h.tk, floating, all);
      panel = ImGui::GetCurrentWindow();
    }
    LayerScope t(h.tk, preview, all, false);
    top = ImGui::GetCurrentWindow();
  };
  h.frame({}, [&] { draw(true); });
  // Further frames show that the order holds while the floating layer is drawn again after the
  // dialog each time.
  for (int i = 0; i < 3; ++i) h.frame({move_to({100, 100})}, [&] { draw(false); });
  ASSERT_TRUE(dialog && panel && top);
  EXPECT_GT(index_of(dialog), index_of(panel));
  EXPECT_GT(index_of(top), index_of(dialog));
  // The pointer over both finds the dialog, not the floating window beneath it.
  h.frame({}, [&] {
    // The dialog is an ImGui popup and no layer, so having it topmost under the pointer gives an
    // empty result.
    EXPECT_FALSE(layer_under_pointer(h.tk));
    draw(false);
  });
}

TEST(ChildArea, ReportsTheRectangleItsBodyUsed) {
  Harness h;
  std::optional<Rect> used;
  h.frame({}, [&] {
    // The body is narrower and taller than the 200 by 100 area, so the result has to follow the
    // contents: 50 wide and 300 high, from the area's own corner.
    used = child_area(h.tk, 77, {{10, 20}, {210, 120}}, [](Area&) { ImGui::Dummy({50, 300}); });
  });
  ASSERT_TRUE(used);
  EXPECT_EQ(used->min, (Vec2{10, 20}));
  EXPECT_FLOAT_EQ(used->height(), 300.0f);
  EXPECT_FLOAT_EQ(used->width(), 50.0f);
  h.frame({}, [&] { EXPECT_FALSE(child_area(h.tk, 77, {{0, 0}, {0, 0}}, [](Area&) {})); });
}

TEST(ChildArea, TakesNoRoomInTheParentsLayout) {
  // An area reaching past the window's bottom gives the window no content to scroll to.
  Harness h;
  // ImGui works out a window's scroll range from the contents of the frame before, so a single
  // frame would not show the effect. The area ends at y 900 in a window 600 high.
  for (int i = 0; i < 3; ++i)
    h.frame({}, [&] {
      const ImVec2 before = ImGui::GetCursorScreenPos();
      (void)child_area(h.tk, 78, {{10, 500}, {210, 900}}, [](Area&) {});
      EXPECT_EQ(ImGui::GetCursorScreenPos().y, before.y);
      EXPECT_EQ(ImGui::GetScrollMaxY(), 0.0f);
    });
}

TEST(DockId, DiffersByEveryPartAndIsStable) {
  const std::vector<bool> p1{false, true}, p2{true, false}, p3{false, true, false};
  // A set drops duplicates, so eleven entries means no two of these ids are equal. The number 1
  // and the text "1" count as different parts.
  const std::set<WidgetId> ids{dock_id(1, "split", p1),  dock_id(1, "split", p2),   dock_id(1, "split", p3),
                               dock_id(2, "split", p1),  dock_id(1, "window-split", p1),
                               dock_id(1, "tab", "a"),    dock_id(1, "tab", "b"),    dock_id(1, "tab", 1),
                               dock_id(1, "tab", "1"),    dock_id(1, "tab"),         dock_id(1, "tab", "a", p1)};
  EXPECT_EQ(ids.size(), 11u);
  EXPECT_EQ(dock_id(1, "tab", "a"), dock_id(1, "tab", std::string("a")));
  EXPECT_EQ(dock_key(1, "drag").value, dock_id(1, "drag"));
  EXPECT_EQ(dock_id(1, "split", PathHash::of(p3)), dock_id(1, "split", p3));
  EXPECT_EQ(PathHash::of(p1).then(false), PathHash::of(p3)) << "a walk extends the hash a step at a time";
  // The number of steps counts too: a path of one false step is not the empty path.
  EXPECT_NE(PathHash::of({}), PathHash::of({false}));
  // A path past one word still tells its steps apart.
  std::vector<bool> long1(70, false), long2(70, false);
  // Only the last of 70 steps differs, beyond what 64 bits could hold at one bit a step.
  long2[69] = true;
  EXPECT_NE(dock_id(1, "split", long1), dock_id(1, "split", long2));
}

TEST(Memory, TakeRemovesOnlyAValueOfTheAskedType) {
  Memory m;
  const MemoryId k = MemoryId::of("drag");
  m.set_persisted(k, 5);
  // A take of the wrong type leaves the value in place, which is why the next line still gets 5.
  EXPECT_FALSE(m.take<float>(k));
  EXPECT_EQ(m.take<int>(k), 5);
  EXPECT_FALSE(m.take<int>(k));
  m.set_temporary(k, std::string("x"));
  EXPECT_EQ(m.take<std::string>(k), "x");
  EXPECT_EQ(m.size(), 0u);
}

TEST(Memory, WithLockKeepsAGroupOfChangesWhole) {
  Memory m;
  const MemoryId a = MemoryId::of("a"), b = MemoryId::of("b");
  // Both values exist before the thread starts, because the reader dereferences them without
  // checking.
  m.set_temporary(a, 0);
  m.set_temporary(b, 0);
  // Another thread writes both under the lock; a reader under the lock never sees them differ.
  std::thread writer([&] {
    for (int i = 1; i <= 2000; ++i) m.with_lock([&](Memory& mm) {
        mm.set_temporary(a, i);
        mm.set_temporary(b, i);
      });
  });
  bool differed = false;
  for (int i = 0; i < 2000; ++i)
    differed |= m.with_lock([&](Memory& mm) { return *mm.temporary<int>(a) != *mm.temporary<int>(b); });
  // The join comes before the unlocked read below, so that read sees the writer's last value,
  // 2000.
  writer.join();
  EXPECT_FALSE(differed);
  EXPECT_EQ(*m.temporary<int>(a), 2000);
}

}  // namespace
}  // namespace vt::ui

namespace vt::ui {
namespace {

TEST(TakeKey, TakesThePressesOfOneKeyWithExactlyItsModifiersAndLeavesTheRest) {
  testing::Harness h;
  Modifiers ctrl;
  ctrl.ctrl = true;
  // The counts start at 9, which no check expects, so a layout that never ran would fail the test.
  std::size_t plain_up = 9, again = 9, bare_down = 9, ctrl_down = 9;
  bool up_left = true, down_left = true;
  h.frame({testing::key("ArrowUp"), testing::key("ArrowDown", ctrl)}, [&] {
    plain_up = take_key(h.tk, "ArrowUp");
    again = take_key(h.tk, "ArrowUp");
    // The failed take must leave the Ctrl press in the events, or the next call would find
    // nothing.
    bare_down = take_key(h.tk, "ArrowDown");
    ctrl_down = take_key(h.tk, "ArrowDown", ctrl);
    // The flags are cleared only once the takes are done, and the loop then looks for presses
    // still among the events.
    up_left = down_left = false;
    for (const InputEvent& e : h.tk.input_events())
      if (const auto* k = std::get_if<event::Key>(&e); k && k->pressed) {
        up_left = up_left || k->key == "ArrowUp";
        down_left = down_left || k->key == "ArrowDown";
      }
  });
  EXPECT_EQ(plain_up, 1u);
  EXPECT_EQ(again, 0u) << "a press is taken once";
  EXPECT_EQ(bare_down, 0u) << "the modifiers must match";
  EXPECT_EQ(ctrl_down, 1u);
  EXPECT_FALSE(up_left || down_left) << "nothing after sees a taken press";
  // A release is no press and stays for whoever tracks the key.
  std::size_t released = 9;
  bool release_left = false;
  h.frame({testing::key_up("ArrowUp")}, [&] {
    released = take_key(h.tk, "ArrowUp");
    for (const InputEvent& e : h.tk.input_events())
      if (const auto* k = std::get_if<event::Key>(&e); k && !k->pressed && k->key == "ArrowUp") release_left = true;
  });
  EXPECT_EQ(released, 0u);
  EXPECT_TRUE(release_left);
}

}  // namespace
}  // namespace vt::ui
