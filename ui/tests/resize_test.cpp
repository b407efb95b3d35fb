/*
 * Exercises a draggable splitter handle through simulated frames. Pointer, keyboard and assistive
 * requests all end in one signed distance that show returns for the frame, and the caller is the
 * one to apply it. The fixture shows the handle once per frame and keeps the response, the summed
 * distance and the input events the handle left unconsumed. Frames must run in order, since hover,
 * drag, focus and pending requests carry over from one to the next.
 */
#include "ui/layout/resize.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>

#include "ui/access.h"
#include "ui/tests/harness.h"

namespace vt::ui::layout {
namespace {

using namespace vt::ui::testing;

constexpr WidgetId k_id = 0x51ab;

// A harness with one vertical bar, 4 points wide, whose three fill colours differ so that a test
// can tell its state from what was painted.
struct HandleRun {
  Harness h;
  ResizeHandle handle;
  ResizeHandle::Shown last;
  // Summed over all frames, so that a drag spread over several frames can be checked as a whole.
  float moved = 0.0f;
  std::vector<InputEvent> left_over;

  HandleRun() {
    handle.rect = {{200, 100}, {204, 400}};
    handle.label = "Split";
    handle.id = k_id;
    handle.hovered_fill = {10, 20, 30, 255};
    handle.dragged_fill = {40, 50, 60, 255};
    handle.focused_fill = {70, 80, 90, 255};
    handle.step = 8;
    // The toolkit knows its windows from the second frame on: only then is one hovered.
    frame();
  }
  void frame(std::vector<InputEvent> events = {}) {
    h.frame(std::move(events), [this] {
      last = handle.show(h.tk);
      moved += last.distance;
      // Read after show, so it holds only what the handle did not take for itself.
      left_over = h.tk.input_events();
    });
  }
  void focus() { focus::request(h.tk, k_id); }
  /// Fill colours drawn this frame in the main window.
  std::vector<ImU32> fills() const {
    std::vector<ImU32> out;
    // Reads raw vertex colours, so a fill counts as painted if even one vertex carries it.
    const ImGuiWindow* w = ImGui::FindWindowByName("main");
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) out.push_back(v.col);
    return out;
  }
};

bool has_colour(const std::vector<ImU32>& cols, Premul c) {
  // Packs the premultiplied channels directly. This matches the painted colour only because the
  // handle's fills are opaque, where premultiplied and straight are the same.
  return std::find(cols.begin(), cols.end(), IM_COL32(c.r, c.g, c.b, c.a)) != cols.end();
}

TEST(ResizeHandle, DragsByThePointersMovementAndHoldsTheFocusOnlyForTheDrag) {
  HandleRun run;
  const Vec2 at{199, 250};  // within the grab margin, left of the bar
  run.frame({move_to({150, 250})});
  EXPECT_FALSE(run.last.response.hovered);
  for (const Premul c : {run.handle.hovered_fill, run.handle.dragged_fill, run.handle.focused_fill})
    EXPECT_FALSE(has_colour(run.fills(), c)) << "not painted while nothing happens to it";
  run.frame({move_to(at)});
  EXPECT_TRUE(run.last.response.hovered);
  // The grab area is the bar from 200 to 204 widened by 4 points on either side, and only across
  // the bar.
  EXPECT_EQ(run.last.response.rect, (Rect{{196, 100}, {208, 400}}));
  EXPECT_TRUE(has_colour(run.fills(), run.handle.hovered_fill));
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeEW);

  run.frame({press(at)});
  EXPECT_TRUE(run.last.response.drag_started);
  EXPECT_TRUE(run.last.response.has_focus) << "the drag takes the keyboard focus";
  // From x = 199 to 219 is 20; the move of 10 in y is ignored.
  run.frame({move_to({219, 260})});
  EXPECT_FLOAT_EQ(run.last.distance, 20.0f) << "only the axis of the handle counts";
  EXPECT_TRUE(run.last.response.changed);
  EXPECT_TRUE(has_colour(run.fills(), run.handle.dragged_fill));
  run.frame({move_to({229, 500})});
  run.frame({release({229, 500})});
  EXPECT_TRUE(run.last.response.drag_stopped);
  // 20 from the first move and 10 from the second; the release at the same spot adds nothing.
  EXPECT_FLOAT_EQ(run.moved, 30.0f);
  EXPECT_FALSE(run.last.response.has_focus) << "focus that came with the drag goes with it";
  EXPECT_FALSE(focus::holder(run.h.tk));

  // Focused by the keyboard before the drag, it keeps the focus after it.
  run.focus();
  run.frame({move_to(at)});
  run.frame({press(at)});
  run.frame({move_to({190, 250})});
  run.frame({release({190, 250})});
  EXPECT_TRUE(run.last.response.drag_stopped);
  EXPECT_TRUE(run.last.response.has_focus);
  // A press elsewhere takes it away.
  run.frame({move_to({600, 300}), press({600, 300})});
  EXPECT_FALSE(run.last.response.has_focus);
}

TEST(ResizeHandle, ArrowKeysOfItsAxisMoveItOnlyWhileFocused) {
  HandleRun run;
  run.frame({key("ArrowRight")});
  EXPECT_EQ(run.last.distance, 0.0f);
  EXPECT_EQ(run.left_over.size(), 1u) << "an unfocused handle leaves the keys to others";

  run.focus();
  const Modifiers shift{true, false, false, false};
  struct Case {
    std::vector<InputEvent> keys;
    float distance;
    std::size_t left;
  };
  const Case cases[] = {
      {{key("ArrowRight")}, 8, 0},
      {{key("ArrowLeft"), key("ArrowLeft"), key_up("ArrowLeft")}, -16, 0},
      {{key("ArrowUp"), key("ArrowDown")}, 0, 2},  // not this handle's axis
      {{key("ArrowRight", shift)}, 0, 0},          // with a modifier: taken, but no move
      {{key("Tab"), key("ArrowRight")}, 8, 1},
  };
  for (const Case& c : cases) {
    // The focus set above lasts through all the cases, so each one starts from a focused handle.
    run.frame(c.keys);
    EXPECT_EQ(run.last.distance, c.distance);
    EXPECT_EQ(run.left_over.size(), c.left);
    // Taking a key is not a change: the shifted arrow is consumed and still reports nothing
    // changed.
    EXPECT_EQ(run.last.response.changed, c.distance != 0.0f);
  }
  EXPECT_TRUE(has_colour(run.fills(), run.handle.focused_fill));

  run.handle.reversed = true;
  run.frame({key("ArrowRight")});
  EXPECT_EQ(run.last.distance, -8.0f);
  // A vertical handle swaps the axes: up now moves it by -8, and the right arrow is left for
  // others.
  run.handle.vertical = true;
  run.handle.reversed = false;
  run.frame({key("ArrowUp"), key("ArrowRight")});
  EXPECT_EQ(run.last.distance, -8.0f);
  EXPECT_EQ(run.left_over.size(), 1u);
}

TEST(ResizeHandle, AnswersAssistiveTechnologyAndClampsASetValue) {
  HandleRun run;
  run.frame();
  auto node = access::node(run.h.tk, k_id);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->role, access::Role::splitter);
  EXPECT_EQ(node->label, "Split");
  EXPECT_EQ(node->orientation, access::Orientation::horizontal);
  EXPECT_EQ(node->actions, (std::vector<access::Action>{access::Action::increment, access::Action::decrement}));
  EXPECT_FALSE(node->value);

  // Sends in a frame that does not show the handle and then shows it in the next, because a
  // request is answered by the pass after the one it was sent in. Returns the distance of that
  // answer.
  const auto sent = [&](std::vector<access::Request> requests) {
    run.h.frame({}, [&] {
      for (const access::Request& q : requests) access::send(run.h.tk, q);
    });
    run.frame();
    return run.last.distance;
  };
  using A = access::Action;
  EXPECT_EQ(sent({{k_id, A::increment}}), 8.0f) << "no focus needed";
  // Requests of one frame add up: two steps of -8.
  EXPECT_EQ(sent({{k_id, A::decrement}, {k_id, A::decrement}}), -16.0f);
  EXPECT_EQ(sent({{k_id, A::set_value, 50.0}}), 0.0f) << "no range, no set-value";
  EXPECT_EQ(sent({{k_id + 1, A::increment}}), 0.0f) << "aimed at another widget";

  // The value is 40 and the test never writes a result back, so every set-value below is measured
  // from 40: 500 clamps to 100 and gives 60, -5 clamps to 0 and gives -40.
  run.handle.range = ValueRange{40, 0, 100};
  run.frame();
  node = access::node(run.h.tk, k_id);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->value, 40.0);
  EXPECT_EQ(node->min, 0.0);
  EXPECT_EQ(node->max, 100.0);
  EXPECT_EQ(node->step, 8.0);
  EXPECT_EQ(node->actions.back(), A::set_value);
  EXPECT_EQ(sent({{k_id, A::set_value, 500.0}}), 60.0f) << "clamped to the maximum";
  EXPECT_EQ(sent({{k_id, A::set_value, -5.0}}), -40.0f);
  EXPECT_EQ(sent({{k_id, A::set_value, 70.0}}), 30.0f);
  // A NaN target is ignored; clamping could not bring it into the range.
  EXPECT_EQ(sent({{k_id, A::set_value, std::numeric_limits<double>::quiet_NaN()}}), 0.0f);
  run.focus();
  run.h.frame({}, [&] { access::send(run.h.tk, {k_id, A::set_value, 50.0}); });
  run.frame({key("ArrowRight")});
  // 50 - 40 = 10. With the arrow key added it would be 18, and the handle would miss the value
  // asked for.
  EXPECT_EQ(run.last.distance, 10.0f) << "a set-value drops the frame's key movement";
  run.handle.reversed = true;
  // Reversal flips the sign here as well: the value still has to rise by 10, which for this handle
  // is a distance of -10.
  EXPECT_EQ(sent({{k_id, A::set_value, 50.0}}), -10.0f);

  // A request for a widget that is not shown in the next pass is dropped.
  run.h.frame({}, [&] { access::send(run.h.tk, {k_id, A::increment}); });
  // This empty pass is the one that should have answered, so the request ends here and does not
  // move the handle later.
  run.h.frame({}, [] {});
  run.frame();
  EXPECT_EQ(run.last.distance, 0.0f);
}

TEST(ResizeHandle, TakesNoInputWhenGivenNonsense) {
  // A constant needs no capture, so the lambdas that use it still convert to plain function
  // pointers.
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    void (*spoil)(ResizeHandle&);
    bool active;
  };
  const Case cases[] = {
      {"sound", [](ResizeHandle&) {}, true},
      {"NaN rectangle", [](ResizeHandle& h) { h.rect.max.x = nan; }, false},
      {"empty rectangle", [](ResizeHandle& h) { h.rect.max.x = h.rect.min.x; }, false},
      {"grab margin past 4096", [](ResizeHandle& h) { h.grab_margin = 4096.5f; }, false},
      {"grab margin of 4096", [](ResizeHandle& h) { h.grab_margin = 4096.0f; }, true},
      {"negative grab margin", [](ResizeHandle& h) { h.grab_margin = -1.0f; }, false},
      {"zero step", [](ResizeHandle& h) { h.step = 0.0f; }, false},
      {"NaN step", [](ResizeHandle& h) { h.step = nan; }, false},
      {"inverted range", [](ResizeHandle& h) { h.range = ValueRange{5, 10, 0}; }, false},
      {"NaN in range", [](ResizeHandle& h) { h.range = ValueRange{nan, 0, 10}; }, false},
  };
  {
    HandleRun between;
    between.focus();
    // The handle is focused and valid, so only the absence of a running frame accounts for the
    // zero.
    EXPECT_EQ(between.handle.show(between.h.tk).distance, 0.0f) << "outside a pass";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new run per case, so one spoiled field cannot affect the next case.
    HandleRun run;
    c.spoil(run.handle);
    run.focus();
    run.frame({key("ArrowRight")});
    EXPECT_EQ(run.last.distance, c.active ? 8.0f : 0.0f);
    // The fixture's first frame showed a valid handle, so a missing node means that the spoiled
    // one was not announced in the latest pass.
    EXPECT_EQ(access::node(run.h.tk, k_id).has_value(), c.active);
  }
}

}  // namespace
}  // namespace vt::ui::layout
