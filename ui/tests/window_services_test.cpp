/*
 * Drives the focus, input-method, accessibility, capture and styling helpers through a
 * NullToolkit, with no real window. The focus-loss, input-method and accessibility tests wrap
 * their calls in frames, because the answers depend on the pass a value was stored in; an empty
 * frame stands for a pass in which nobody asked. The capture tests need no frame: they make a
 * slot, deliver an image and take the result once. The last two tests check plain style values.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ui/access.h"
#include "ui/buttons.h"
#include "ui/capture.h"
#include "ui/focus.h"
#include "ui/ime.h"
#include "ui/null_toolkit.h"
#include "ui/theme.h"

namespace vt::ui {
namespace {

// The buffer's size is given apart from the dimensions, so a test can build an image whose bytes
// do not match its width and height.
std::shared_ptr<const Image> image(std::uint32_t w, std::uint32_t h, std::size_t bytes) {
  auto i = std::make_shared<Image>();
  i->width = w;
  i->height = h;
  i->rgba.assign(bytes, 0x7f);
  return i;
}

/// Runs `body` inside one frame (one pass) of the Null toolkit.
template <class Body>
void frame(NullToolkit& tk, Body body) {
  tk.begin_frame();
  body();
  tk.end_frame();
}

TEST(FocusTransitions, ReportALossInThePassItHappensAndNeverAcrossAGap) {
  NullToolkit tk;
  const MemoryId key = MemoryId::of("panel").with(3);
  // Each call is a whole pass of its own, so consecutive calls compare neighbouring passes.
  const auto ask = [&](bool value) {
    bool answer = false;
    frame(tk, [&] { answer = focus::turned_false(tk, key, value); });
    return answer;
  };
  EXPECT_FALSE(ask(true)) << "the first question has nothing to compare with";
  EXPECT_FALSE(ask(true));
  bool first = false, again = false;
  // Both questions fall in one pass. The first must not overwrite the value of the pass before, or
  // the second would compare false with false and miss the loss.
  frame(tk, [&] {
    first = focus::turned_false(tk, key, false);
    again = focus::turned_false(tk, key, false);
  });
  EXPECT_TRUE(first);
  EXPECT_TRUE(again) << "asked twice in the pass, the answer stands";
  EXPECT_FALSE(ask(false)) << "the next pass has no transition";
  EXPECT_FALSE(ask(true)) << "false to true is no loss";

  // A gap of passes between the questions reports nothing.
  frame(tk, [] {});
  // The last answer before the gap was true, so the false below would count as a loss if it were
  // compared with that old value.
  frame(tk, [] {});
  EXPECT_FALSE(ask(false));
}

TEST(FocusTransitions, TheWindowsFocusIsTheToolkitsInputState) {
  NullToolkit tk;
  // Asks twice in one pass and checks that both answers agree, so each use below also covers the
  // repeated question.
  const auto lost = [&] {
    bool twice = false, once = false;
    frame(tk, [&] {
      once = focus::lost(tk);
      twice = focus::lost(tk);
    });
    EXPECT_EQ(once, twice);
    return once;
  };
  EXPECT_FALSE(lost());
  tk.window().focused = false;
  EXPECT_TRUE(lost());
  EXPECT_FALSE(lost());
  tk.window().focused = true;
  EXPECT_FALSE(lost());
  // Two passes without a question make the focused state seen before them too old to compare with.
  frame(tk, [] {});
  frame(tk, [] {});
  tk.window().focused = false;
  EXPECT_FALSE(lost()) << "a window not asked for several passes does not count as losing the focus";
}

TEST(FacadeFocus, OneHolderAtATime) {
  NullToolkit tk;
  EXPECT_FALSE(focus::holder(tk));
  focus::request(tk, 7, 70);
  EXPECT_TRUE(focus::has(tk, 7));
  // The holder carries both numbers given to the request, not only the widget's own.
  EXPECT_EQ(focus::holder(tk), (focus::Holder{7, 70}));
  focus::request(tk, 8);
  EXPECT_FALSE(focus::has(tk, 7));
  // 7 lost the focus to 8 above, so this call has to leave 8 in place.
  focus::surrender(tk, 7);
  EXPECT_TRUE(focus::has(tk, 8)) << "only the holder gives the focus up";
  focus::surrender(tk, 8);
  EXPECT_FALSE(focus::holder(tk));
}

TEST(ImeRecords, LiveForTheirPassAndHandOverOnlyWhatTheyHold) {
  // The Null toolkit's passes are the main window's.
  NullToolkit tk;
  // Compared whole with what the window hands over, so both the flag and the position must
  // survive.
  const ImeOutput caret{true, {40, 12}};
  frame(tk, [&] {
    ime::begin_window(tk, k_main_viewport);
    const auto r = ime::current(tk, k_main_viewport);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->output);
    EXPECT_FALSE(ime::current(tk, "panel")) << "another window has its own record";
    ime::finish_window(tk, k_main_viewport);
    EXPECT_FALSE(ime::current(tk, k_main_viewport)) << "finishing removes the record";
    EXPECT_FALSE(ime::output(tk, k_main_viewport)) << "an empty record hands nothing over";
  });
  // A record left from an earlier pass counts as absent.
  frame(tk, [&] { ime::begin_window(tk, k_main_viewport); });
  frame(tk, [&] {
    EXPECT_FALSE(ime::current(tk, k_main_viewport));
    // Written by hand with 0 as its second field, the record does not count as this pass's, and
    // finish_window must drop its output although it holds one.
    tk.memory().set_temporary(ime::window_key(k_main_viewport), ime::Recorded{caret, 0});
    ime::finish_window(tk, k_main_viewport);
    EXPECT_FALSE(ime::output(tk, k_main_viewport)) << "a stale record's output is not carried over";
  });

  // A record holding an output hands it over, unless the pass set one already. Nothing in the
  // kit writes one, so the record is given its output through the memory.
  const auto finish_holding = [&](ImeOutput out) {
    // Has to run inside a frame: begin_window makes a record that is current for this pass, the
    // copy gets the output and goes back under the same key, and finish_window then sees a live
    // record that holds something.
    ime::begin_window(tk, k_main_viewport);
    ime::Recorded r = *ime::current(tk, k_main_viewport);
    r.output = out;
    tk.memory().set_temporary(ime::window_key(k_main_viewport), r);
    ime::finish_window(tk, k_main_viewport);
  };
  frame(tk, [&] {
    finish_holding(caret);
    EXPECT_EQ(ime::output(tk, k_main_viewport), caret);
  });
  EXPECT_FALSE(ime::output(tk, k_main_viewport)) << "the output was the last pass's";
  frame(tk, [&] {
    const ImeOutput own{true, {1, 2}};
    // Set before the record is finished, so there are two candidates and the one set directly has
    // to win.
    ime::set_output(tk, k_main_viewport, own);
    finish_holding(caret);
    EXPECT_EQ(ime::output(tk, k_main_viewport), own);
  });
}

TEST(AccessTree, HoldsOneNodePerWidgetForAPassAndIsReadBetweenPasses) {
  NullToolkit tk;
  frame(tk, [&] {
    access::publish(tk, {1, access::Role::splitter, "first"});
    access::publish(tk, {2, access::Role::combo_box, "second"});
    // The same id again replaces the node in its place: the tree still has two nodes, and id 1
    // stays ahead of id 2.
    access::publish(tk, {1, access::Role::splitter, "first, again"});
  });
  const std::vector<access::Node> read = access::nodes(tk);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].label, "first, again");
  EXPECT_EQ(read[1].id, 2u);
  frame(tk, [&] {
    // The first publish of a pass starts a new tree. Reading before it still gives the two old
    // nodes, reading after it gives just the third.
    EXPECT_EQ(access::nodes(tk).size(), 2u) << "until this pass publishes, the last pass's tree";
    access::publish(tk, {3, access::Role::splitter, "third"});
    EXPECT_EQ(access::nodes(tk).size(), 1u);
  });
  frame(tk, [] {});
  EXPECT_TRUE(access::nodes(tk).empty()) << "a tree two passes old describes nothing on screen";
}

TEST(CaptureSlot, ChecksWhatIsDeliveredInOrder) {
  const std::uint32_t big = 0x80000000u;  // 2^31: big × big is 2^62, one past the checked count
  struct Case {
    std::shared_ptr<const Image> given;
    std::uint64_t limit;
    std::string error;
  };
  // The rows fix the order of the checks: overflow first, then the pixel count, then the limit.
  // The count in a message is bytes / 4, so 17 bytes print as 4 pixels and are still refused for
  // 2×2, which needs exactly 16. (2^31 − 1) × (2^31 + 1) is 2^62 − 1, whose fourfold still fits 64
  // bits, so that row fails on its pixels and not on overflow. 16 bytes under a limit of 16 pass,
  // a zero dimension is refused, and a null image reads as 0×0.
  const Case cases[] = {
      {image(2, 2, 16), 16, ""},
      {image(0, 0, 0), 16, "screenshot has 0 pixels for its 0×0 dimensions"},
      {image(0, 3, 12), 16, "screenshot has 3 pixels for its 0×3 dimensions"},
      {image(2, 2, 16), 15, "screenshot uses 16 bytes, over the 15-byte per-image limit"},
      {image(2, 2, 12), 16, "screenshot has 3 pixels for its 2×2 dimensions"},
      {image(2, 2, 12), 1, "screenshot has 3 pixels for its 2×2 dimensions"},  // before the limit
      {image(2, 2, 17), 64, "screenshot has 4 pixels for its 2×2 dimensions"},  // a partial pixel
      {image(big, big, 0), 16, "screenshot dimensions 2147483648×2147483648 overflow the checked pixel or byte count"},
      {image(big - 1, big + 1, 0), 16, "screenshot has 0 pixels for its 2147483647×2147483649 dimensions"},
      {nullptr, 16, "screenshot has 0 pixels for its 0×0 dimensions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    NullToolkit tk;
    CaptureSlot slot = CaptureSlot::request(tk, c.limit);
    EXPECT_TRUE(slot.pending());
    EXPECT_FALSE(slot.take()) << "nothing while pending";
    slot.fill(c.given);
    EXPECT_FALSE(slot.pending());
    // This image is valid, so if it replaced the first one the error rows would come out as
    // successes.
    slot.fill(image(1, 1, 4));  // a second delivery is dropped
    // Two layers: the outer one tells whether a result is there, the inner one whether it is an
    // image or an error.
    const auto taken = slot.take();
    ASSERT_TRUE(taken);
    if (c.error.empty()) {
      ASSERT_TRUE(*taken);
      // Compares pointers: the image comes out as the very object that was delivered, not a copy.
      EXPECT_EQ(**taken, c.given);
    } else {
      ASSERT_FALSE(*taken);
      EXPECT_EQ(taken->error().message(), c.error);
    }
    EXPECT_FALSE(slot.take()) << "the result is given once";
  }
}

TEST(CaptureSlot, NamesTheBytesOverTheLimit) {
  NullToolkit tk;
  auto [slot, callback] = CaptureSlot::make(tk, "main", 64'000'000);
  // 5000 × 4000 is 20,000,000 pixels, at 4 bytes each 80,000,000 bytes, which matches the
  // dimensions and breaks just the limit.
  callback(image(5000, 4000, std::size_t(5000) * 4000 * 4));
  const auto taken = slot.take();
  ASSERT_TRUE(taken && !*taken);
  EXPECT_EQ(taken->error(), (CaptureError{CaptureError::Kind::over_limit, 5000, 4000, 20'000'000, 80'000'000, 64'000'000}));
  EXPECT_EQ(taken->error().message(), "screenshot uses 80000000 bytes, over the 64000000-byte per-image limit");
}

TEST(CaptureSlot, CompletesFromAnotherThreadAndWakesTheWindow) {
  NullToolkit tk;
  auto [slot, callback] = CaptureSlot::make(tk, "main", capture::k_main_window_limit);
  EXPECT_EQ(slot.viewport(), "main");
  // 128 × 1024 × 1024 bytes.
  EXPECT_EQ(slot.byte_limit(), 134'217'728u);
  EXPECT_TRUE(tk.sent().empty()) << "making a slot sends nothing";
  // Clears the counts so that the single request checked below can come only from the delivery.
  tk.scheduler().reset_counts();
  const auto shot = image(3, 1, 12);
  std::thread renderer([cb = callback, shot] { cb(shot); });
  // Joining first makes sure the image has arrived before the count and the slot are read.
  renderer.join();
  EXPECT_EQ(tk.scheduler().request_count(), 1u);
  const auto taken = slot.take();
  ASSERT_TRUE(taken && *taken);
  EXPECT_EQ(**taken, shot);
}

TEST(CaptureSlot, ALateImageAfterCancelOrDropIsLetGo) {
  NullToolkit tk;
  auto [slot, callback] = CaptureSlot::make(tk, "main", 64);
  slot.cancel();
  // Reset after the cancel, so that a repaint the cancel may have asked for is not taken for one
  // from the late image.
  tk.scheduler().reset_counts();
  callback(image(2, 2, 16));
  EXPECT_FALSE(slot.take());
  EXPECT_FALSE(slot.pending());
  EXPECT_EQ(tk.scheduler().request_count(), 0u) << "a dropped image wakes no one";

  // Cancelling drops a result that arrived but was not taken.
  auto [stored, fill] = CaptureSlot::make(tk, "main", 64);
  fill(image(2, 2, 16));
  stored.cancel();
  EXPECT_FALSE(stored.take());

  // The renderer may outlive the slot: its callback then finds nothing to fill.
  ScreenshotCallback late;
  {
    // The pair and its slot end with this block; only the copied callback lives on.
    auto made = CaptureSlot::make(tk, "main", 64);
    late = made.second;
  }
  std::thread renderer([&] { late(image(2, 2, 16)); });
  renderer.join();
  // Moving a slot keeps its request open.
  CaptureSlot moved = std::move(CaptureSlot::make(tk, "main", 64).first);
  EXPECT_TRUE(moved.pending());
}

TEST(WidgetPalette, SetsBothFillsRadiusAndStrokeOfEveryStateAndNothingElse) {
  theme::WidgetVisuals v;
  // This stroke and the expansion below get values of their own, so that a palette which touched
  // them would show up at the end of the test.
  v.hovered.bg_stroke = {2.0f, {9, 9, 9, 255}};
  v.open.expansion = 1.5f;
  const theme::WidgetPalette palette{{Premul{1, 1, 1, 255}, Premul{2, 2, 2, 255}, Premul{3, 3, 3, 255},
                                      Premul{4, 4, 4, 255}, Premul{5, 5, 5, 255}}};
  const theme::Stroke text{1.0f, {200, 200, 200, 255}};
  palette.apply_to(v, theme::CornerRadius::same(3), text);
  // In the order of the palette's colours, so that index i names the same state in both.
  const theme::WidgetVisual* states[] = {&v.noninteractive, &v.inactive, &v.hovered, &v.active, &v.open};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(states[i]->bg_fill, palette.colors[i]);
    EXPECT_EQ(states[i]->weak_bg_fill, palette.colors[i]);
    EXPECT_EQ(states[i]->corner_radius, theme::CornerRadius::same(3));
    EXPECT_EQ(states[i]->fg_stroke, text);
  }
  EXPECT_EQ(v.hovered.bg_stroke, (theme::Stroke{2.0f, {9, 9, 9, 255}}));
  EXPECT_EQ(v.open.expansion, 1.5f);
}

TEST(IconButtonStyle, PicksSelectedThenPressedThenHoveredThenIdle) {
  // The red channel serves as a tag: 1 selected, 2 pressed, 3 hovered, 4 idle.
  buttons::IconButtonStyle s;
  s.selected.fill = {1, 0, 0, 255};
  s.pressed.fill = {2, 0, 0, 255};
  s.hovered.fill = {3, 0, 0, 255};
  s.idle.fill = {4, 0, 0, 255};
  struct Case {
    bool selected, hovered, pressed, differs;
    std::uint8_t look;
  };
  // The pressed look counts only while `pressed_differs` is set. Without it a pressed button falls
  // back to hovered (3) when the pointer is over it and to idle (4) when it is not.
  const Case cases[] = {
      {true, true, true, true, 1},    {false, true, true, true, 2}, {false, false, true, true, 2},
      {false, true, true, false, 3},  {false, false, true, false, 4}, {false, true, false, true, 3},
      {false, false, false, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.selected << c.hovered << c.pressed << c.differs);
    s.pressed_differs = c.differs;
    EXPECT_EQ(s.visuals(c.selected, c.hovered, c.pressed).fill.r, c.look);
  }
}

}  // namespace
}  // namespace vt::ui
