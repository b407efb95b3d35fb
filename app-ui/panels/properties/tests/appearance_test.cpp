// The Appearance section: its rules as tables (weight presets, the opacity shown, the corner shape a
// typed size goes with, what a frame of the opacity slider does), then the section in the
// Properties panel over a real session: a slider drag previews and commits one "Opacity" step, a
// selection or document change during the drag commits on the old target and leaves nothing open,
// the arrow keys send one "object.opacity", and each field and button edit is one undo step.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "app-ui/app/app.h"
#include "app-ui/panels/properties/appearance.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/tests/object_kit.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/session.h"
#include "ui/interact.h"

namespace vt::app_ui::panels::properties::object {
namespace {

using Json = base::json::Value;
using geom::CornerShape;
using kit::node;

// [SECTION] Rules

TEST(AppearanceRules, TheNineteenWeightPresets) {
  // Compared as a whole, so a preset that is missing, added or out of order fails.
  const std::vector<double> want{0, 0.25, 0.5, 0.75, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 100};
  EXPECT_EQ(std::vector<double>(weight_presets().begin(), weight_presets().end()), want);
}

TEST(AppearanceRules, OpacityShowsAWholePercentRoundedHalfAwayFromZero) {
  // 0.125 is 12.5 percent: rounding away from zero gives 13, while truncation and rounding to even
  // both give 12. 0.375 is 37.5 percent, where both kinds of rounding give 38, so that row catches
  // truncation alone. The float 0.456 widened to double is there because items keep their opacity
  // as a float.
  struct Case {
    double opacity, shown;
  };
  // Halves exact in binary tell rounding half away from zero from truncation and from halves to even.
  const Case cases[] = {{0.456, 46}, {double(0.456f), 46}, {0.125, 13}, {0.375, 38}, {0.625, 63},
                        {0.875, 88}, {0.0, 0},            {1.0, 100},  {0.004, 0},  {0.994, 99}};
  for (const Case& c : cases) EXPECT_EQ(opacity_percent(c.opacity), c.shown) << c.opacity;
}

TEST(AppearanceRules, ATypedCornerSizeRoundsSquareCornersAndKeepsTheOtherShapes) {
  // The command sends a shape together with the size, so a shape must be picked for every typed
  // size. Square corners are the one case where it differs from the current shape.
  const std::pair<CornerShape, CornerShape> cases[] = {
      {CornerShape::none, CornerShape::rounded},         {CornerShape::rounded, CornerShape::rounded},
      {CornerShape::inverse_rounded, CornerShape::inverse_rounded}, {CornerShape::inset, CornerShape::inset},
      {CornerShape::bevel, CornerShape::bevel},          {CornerShape::fancy, CornerShape::fancy}};
  for (const auto& [current, sent] : cases) EXPECT_EQ(shape_for_size(current), sent) << int(current);
}

TEST(AppearanceRules, EachFrameOfTheSliderPreviewsCommitsHoldsOrEnds) {
  struct Case {
    const char* what;
    OpacityExchange x;
    OpacityStep want;
  };
  // The first member is the value this frame produced, if it produced one. With a value, the
  // second flag decides between preview and commit, whatever the last flag says. Without one, the
  // third flag means hold, the last flag by itself means end, and no flag at all means there is
  // nothing to do.
  const Case cases[] = {
      {"dragged to a new value", {40.0, true, true, true}, OpacityStep::preview},
      {"released on a new value", {41.0, true, true, true}, OpacityStep::preview},
      {"an arrow key", {39.0, false, false, true}, OpacityStep::commit},
      {"typed with the popup closed", {30.0, false, false, false}, OpacityStep::commit},
      {"held still", {std::nullopt, false, true, true}, OpacityStep::hold},
      {"the frame after the release", {std::nullopt, false, false, true}, OpacityStep::end},
      {"no popup", {std::nullopt, false, false, false}, OpacityStep::none},
  };
  for (const Case& c : cases) EXPECT_EQ(opacity_step(c.x), c.want) << c.what;
}

TEST(AppearanceRules, TheSliderReadsWholeStepsAlongItsRail) {
  EXPECT_EQ(slider_value(10.0f, 10.0f), 0.0);
  EXPECT_EQ(slider_value(10.0f, 10.0f + k_slider_length), 100.0);
  EXPECT_EQ(slider_value(10.0f, 10.0f + k_slider_length / 2.0f), 50.0);
  // The position is rounded to the nearest whole percent: 40.4 percent of the rail reads 40 and
  // 40.6 percent reads 41. Positions beyond either end are clamped to 0 and 100.
  EXPECT_EQ(slider_value(10.0f, 10.0f + k_slider_length * 0.404f), 40.0);
  EXPECT_EQ(slider_value(10.0f, 10.0f + k_slider_length * 0.406f), 41.0);
  EXPECT_EQ(slider_value(10.0f, -500.0f), 0.0) << "left of the rail";
  EXPECT_EQ(slider_value(10.0f, 900.0f), 100.0) << "right of it";
}

// [SECTION] The section in the panel

struct Appearance : ::testing::Test {
  kit::PanelKit k;
  doc::ItemId frame;
  void SetUp() override {
    k.open_swatch_document();
    frame = k.rectangle({100, 100, 200, 150});
    // What the main window does at the start of each pass: a preview nobody held is committed.
    k.body([this](ui::Area& area) {
      // The flag still tells whether the previous pass held the preview, so it is tested first,
      // then cleared, and show() must set it again while the slider is down. A released slider is
      // therefore committed one pass later, and without the clearing the preview would stay open
      // for good.
      if (!k.app.live_preview_held) k.app.end_live_preview();
      k.app.live_preview_held = false;
      show(k.app, area);
    });
    k.step(2);
    (void)k.take_runs();
  }
  // Goes through a const session, so the checks read the state without being able to change it.
  const engine::DocState& state() { return *std::as_const(k.app.session).active(); }
  // The id must belong to the active document, because the item is dereferenced without a check.
  float opacity(doc::ItemId id) { return state().doc->item(id)->opacity; }
  std::size_t undo_steps() { return state().history.undo.size(); }
  /// The slider's rectangle once the popup "op" opened it.
  ui::Rect slider() {
    // Clicks "op" only when no slider is on screen, so the helper works with the popup open or
    // closed.
    if (!std::ranges::any_of(ui::access::nodes(k.harness.tk), [](const auto& n) { return n.role == ui::access::Role::splitter; })) {
      EXPECT_TRUE(k.click("op"));
    }
    // The node list gives the slider's id, and the rectangle recorded for that id gives its place,
    // so the popup must have been drawn before this can succeed.
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.role == ui::access::Role::splitter && n.label == "Opacity")
        if (auto r = ui::rects::previous(k.harness.tk, n.id)) return *r;
    ADD_FAILURE() << "no opacity slider";
    return {};
  }
  /// The pointer x of `percent` on the slider.
  float at(const ui::Rect& r, double percent) { return r.min.x + 5.0f + k_slider_length * float(percent / 100.0); }
  /// Past a spinner's column at the field's left.
  void enter(std::string_view id, std::string_view text) { kit::enter(k, id, text, "Enter", 14.0f); }
  // Reduces the runs to their ids, so that a whole sequence can be compared in one check.
  std::vector<std::string> ids(const std::vector<kit::Ran>& runs) {
    std::vector<std::string> out;
    for (const kit::Ran& r : runs) out.push_back(r.id);
    return out;
  }
};

TEST_F(Appearance, ADragPreviewsEveryFrameAndTheReleaseCommitsOneOpacityStep) {
  ASSERT_EQ(dispatch_log()[1], Section::appearance) << "Appearance comes under Transform";
  const std::string before = k.document_json();
  const std::size_t steps = undo_steps();
  const ui::Rect r = slider();
  const float y = (r.min.y + r.max.y) / 2.0f;
  (void)k.take_runs();
  // The object starts fully opaque, so the knob is at 100 and pressing there changes no value. The
  // press therefore adds no preview, and the five moves below account for all five runs.
  k.frame({ui::event::PointerMoved{{at(r, 100), y}}});
  k.frame({ui::event::PointerButton{{at(r, 100), y}, 0, true, {}}});
  std::vector<float> seen;
  for (const double p : {90.0, 80.0, 70.0, 60.0, 40.0}) {
    k.frame({ui::event::PointerMoved{{at(r, p), y}}});
    seen.push_back(opacity(frame));
  }
  EXPECT_EQ(seen, (std::vector<float>{0.9f, 0.8f, 0.7f, 0.6f, 0.4f})) << "each frame shows its value";
  EXPECT_TRUE(k.app.live_preview_active);
  EXPECT_EQ(undo_steps(), steps) << "nothing is committed while dragging";
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 5u);
  for (const kit::Ran& ran : runs) {
    EXPECT_EQ(ran.id, "edit.preview");
    EXPECT_EQ(ran.params["label"], "Opacity");
    EXPECT_EQ(ran.params["command"], "object.opacity");
  }
  EXPECT_EQ(runs.back().params["params"], (Json{{"opacity", 0.4}}));
  // Held still: the preview stays.
  k.step(2);
  EXPECT_TRUE(k.app.live_preview_active);
  EXPECT_TRUE(k.take_runs().empty());
  k.frame({ui::event::PointerButton{{at(r, 40), y}, 0, false, {}}});
  // After the release these frames give the body a pass that finds the preview no longer held,
  // which is where the commit happens.
  k.step(2);
  // The commit alone ends the drag; no separate object.opacity follows, as that would add a second
  // undo step.
  EXPECT_EQ(ids(k.take_runs()), std::vector<std::string>{"edit.commitPreview"});
  EXPECT_FALSE(k.app.live_preview_active);
  ASSERT_EQ(undo_steps(), steps + 1);
  EXPECT_EQ(state().history.undo.back().label, "Opacity");
  EXPECT_EQ(opacity(frame), 0.4f);
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(opacity(frame), 1.0f);
  EXPECT_TRUE(k.document_json() == before) << "one undo gives back the document before the drag";
}

TEST_F(Appearance, ASelectionChangeDuringTheDragCommitsOnTheOldTargetAndLeavesNothingOpen) {
  const doc::ItemId other = k.rectangle({300, 100, 400, 150});
  // Picks the first rectangle explicitly, so the drag has a known target and `other` is what the
  // selection moves to later.
  k.select({frame});
  k.step(2);
  const std::string before = k.document_json();
  const std::size_t steps = undo_steps();
  const ui::Rect r = slider();
  const float y = (r.min.y + r.max.y) / 2.0f;
  k.frame({ui::event::PointerMoved{{at(r, 100), y}}});
  k.frame({ui::event::PointerButton{{at(r, 100), y}, 0, true, {}}});
  k.frame({ui::event::PointerMoved{{at(r, 70), y}}});
  k.frame({ui::event::PointerMoved{{at(r, 60), y}}});
  ASSERT_TRUE(k.app.live_preview_active);
  // As a control request would, between two frames.
  ASSERT_TRUE(k.app.run("selection.set", Json{{"ids", {other.value}}}));
  (void)k.take_runs();
  // The button is still down and the pointer goes on to 30 and 20, values that must reach neither
  // rectangle.
  k.frame({ui::event::PointerMoved{{at(r, 30), y}}});
  k.frame({ui::event::PointerMoved{{at(r, 20), y}}});
  k.frame({ui::event::PointerButton{{at(r, 20), y}, 0, false, {}}});
  k.step(2);
  EXPECT_EQ(ids(k.take_runs()), std::vector<std::string>{"edit.commitPreview"}) << "the drag goes no further";
  EXPECT_FALSE(k.app.live_preview_active);
  EXPECT_FALSE(state().interaction.has_value()) << "no interaction left open";
  EXPECT_EQ(state().selection.items, std::vector<doc::ItemId>{other}) << "the new selection stays";
  // 60 was the last value previewed before the selection changed, so that is what gets committed.
  EXPECT_EQ(opacity(frame), 0.6f);
  EXPECT_EQ(opacity(other), 1.0f) << "the new target is untouched";
  // One step for the whole drag: neither the change of selection nor the later moves may add
  // another.
  ASSERT_EQ(undo_steps(), steps + 1);
  EXPECT_EQ(state().history.undo.back().label, "Opacity");
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_TRUE(k.document_json() == before);
}

TEST_F(Appearance, ADocumentSwitchDuringTheDragCommitsOnTheDocumentItRanOn) {
  const ui::Rect r = slider();
  const float y = (r.min.y + r.max.y) / 2.0f;
  // Kept as an index because the checks at the end look up this document when it is no longer the
  // active one.
  const std::size_t first = *k.app.session.active_index();
  const std::size_t steps = undo_steps();
  k.frame({ui::event::PointerMoved{{at(r, 100), y}}});
  k.frame({ui::event::PointerButton{{at(r, 100), y}, 0, true, {}}});
  k.frame({ui::event::PointerMoved{{at(r, 50), y}}});
  ASSERT_TRUE(k.app.live_preview_active);
  // A second document, made active under the held slider.
  k.open_swatch_document();
  const doc::ItemId second = k.rectangle({100, 100, 200, 150});
  const std::size_t other = *k.app.session.active_index();
  ASSERT_NE(first, other);
  // The slider is now drawn for the second document, yet the button pressed over the first is
  // still down.
  k.frame({ui::event::PointerMoved{{at(r, 20), y}}});
  k.frame({ui::event::PointerButton{{at(r, 20), y}, 0, false, {}}});
  k.step(2);
  EXPECT_FALSE(k.app.live_preview_active);
  EXPECT_EQ(*k.app.session.active_index(), other) << "the new document stays active";
  const engine::DocState& old = *std::as_const(k.app.session).state(first);
  EXPECT_FALSE(old.interaction.has_value());
  ASSERT_EQ(old.history.undo.size(), steps + 1);
  EXPECT_EQ(old.history.undo.back().label, "Opacity");
  // The single move before the switch went to 50, so 0.5 is committed and the later 20 is dropped.
  EXPECT_EQ(old.doc->item(frame)->opacity, 0.5f);
  EXPECT_FALSE(state().interaction.has_value());
  EXPECT_EQ(opacity(second), 1.0f);
}

TEST_F(Appearance, ArrowKeysOnTheSliderSendOneOpacityCommandEach) {
  const ui::Rect r = slider();
  const float y = (r.min.y + r.max.y) / 2.0f;
  // A click on the knob gives the slider the keys and changes nothing.
  k.click({at(r, 100), y});
  EXPECT_TRUE(k.take_runs().empty());
  const std::string before = k.document_json();
  k.key("ArrowLeft");
  k.step(1);
  const kit::Ran ran = kit::one_run(k);
  EXPECT_EQ(ran.id, "object.opacity");
  // One key press is one whole percent: 100 becomes 99, sent as 0.99. It goes out as a finished
  // command and not as a preview.
  EXPECT_EQ(ran.params, (Json{{"opacity", 0.99}}));
  EXPECT_FALSE(k.app.live_preview_active);
  kit::undo_to(k, before);
}

TEST_F(Appearance, TheOpacityFieldShowsTheRoundedPercentAndSendsAFraction) {
  // 0.456 can't be shown exactly as a whole percent, so the field and the slider both have to
  // round it to 46.
  ASSERT_TRUE(k.app.run("object.opacity", Json{{"opacity", 0.456}}));
  k.step(2);
  (void)k.take_runs();
  EXPECT_EQ(node(k, "opacity")->value, 46.0);
  (void)slider();
  const auto nodes = ui::access::nodes(k.harness.tk);
  const auto shown = std::ranges::find_if(nodes, [](const auto& n) { return n.role == ui::access::Role::splitter; });
  ASSERT_NE(shown, nodes.end());
  EXPECT_EQ(shown->value, 46.0) << "the slider starts at the shown value";
  // A click outside closes the popup.
  k.click(ui::Vec2{790.0f, 590.0f});
  const std::string before = k.document_json();
  enter("opacity", "30");
  kit::sent_and_undone(k, before, "object.opacity", Json{{"opacity", 0.3}});
}

TEST_F(Appearance, ThePopupOpensAgainAfterAClickOutsideClosedIt) {
  const auto shown = [&] {
    return std::ranges::any_of(ui::access::nodes(k.harness.tk), [](const auto& n) { return n.role == ui::access::Role::splitter; });
  };
  // The second round matters most: it shows that closing by an outside click leaves nothing behind
  // that stops "op" from opening the popup again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(k.click("op"));
    EXPECT_TRUE(shown());
    k.click(ui::Vec2{790.0f, 590.0f});
    EXPECT_FALSE(shown());
  }
}

TEST_F(Appearance, WeightAndCornerFieldsSendTheirCommandsEachOneUndoStep) {
  const std::string before = k.document_json();
  enter("sw", "4");
  kit::sent_and_undone(k, before, "object.stroke", Json{{"weight", 4.0}});
  // Square corners: a typed size makes them rounded.
  enter("corner", "12");
  kit::sent_and_undone(k, before, "object.cornerOptions", Json{{"shape", "rounded"}, {"size", 12.0}});
  // Set by command to get a shape other than square. The snapshot is taken after it, so the undo
  // is checked against the bevelled corners and not against the start.
  ASSERT_TRUE(k.app.run("object.cornerOptions", Json{{"shape", "bevel"}, {"size", 4}}));
  k.step(2);
  (void)k.take_runs();
  const std::string bevelled = k.document_json();
  enter("corner", "12");
  kit::sent_and_undone(k, bevelled, "object.cornerOptions", Json{{"shape", "bevel"}, {"size", 12.0}});
}

TEST_F(Appearance, ButtonsAndLinksRunTheirCommands) {
  const std::string before = k.document_json();
  ASSERT_TRUE(k.click("Effects: Drop Shadow"));
  kit::Ran ran = kit::one_run(k);
  EXPECT_EQ(ran.id, "object.dropShadow");
  EXPECT_EQ(ran.params, (Json{{"on", true}}));
  EXPECT_EQ(node(k, "Effects: Drop Shadow")->selected, true) << "shown selected while the shadow is on";
  ASSERT_TRUE(k.click("Effects: Drop Shadow"));
  EXPECT_EQ(kit::one_run(k).params, (Json{{"on", false}}));
  // Switching the shadow on and off made two undo steps. One is taken back here and the other by
  // undo_to, which ends at the first snapshot.
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  kit::undo_to(k, before);
  struct Link {
    const char* name;
    std::size_t nth;
    const char* panel;
  };
  // "Stroke" and "Opacity" name a link first; the Frame Fitting button opens Text Wrap.
  for (const Link& l : {Link{"Stroke", 0, "stroke"}, Link{"Opacity", 0, "effects"}, Link{"Frame Fitting", 0, "textWrap"}}) {
    SCOPED_TRACE(l.name);
    // More than one widget can carry the same name, so the link is picked by its position among
    // the matches and clicked by its rectangle.
    const std::vector<ui::Rect> all = k.find_all(l.name);
    ASSERT_GT(all.size(), l.nth);
    k.click(kit::centre(all[l.nth]));
    const std::vector<kit::Ran> runs = k.take_runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().id, "window.panel");
    EXPECT_EQ(runs.front().params, (Json{{"panel", l.panel}}));
  }
  ASSERT_TRUE(k.click("Corner"));
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "cmd:object.cornerOptions") << "the command's dialog";
}

TEST_F(Appearance, OnlyTextFramesOfferApplyToAndADoubleClickOpensThePickerForTheObject) {
  const doc::ItemId a = k.text_frame({100, 200, 200, 260}, "One");
  const doc::ItemId b = k.text_frame({250, 200, 350, 260}, "Two");
  k.select({a, b});
  k.step(2);
  ASSERT_TRUE(k.click("fillchip"));
  const std::vector<std::string> names = k.names();
  EXPECT_NE(std::ranges::find(names, "Text"), names.end()) << "two text frames: Apply To is offered";
  // Fill goes to the text from now on; the picker still opens for the object.
  ASSERT_TRUE(k.click("Text"));
  // Closes the popup that the single click opened, so that the double click reaches the chip.
  k.key("Escape");
  ASSERT_TRUE(k.double_click("fillchip"));
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "colorPicker");
  // The picker edits the object's fill even though Apply To was just set to the text.
  EXPECT_EQ(k.app.dialog->fields["text"], false);
  // Removes the dialog by hand, so the next clicks reach the panel again.
  k.app.dialog.reset();
  k.step(2);
  k.select({a, frame});
  k.step(2);
  ASSERT_TRUE(k.click("fillchip"));
  // One object that is not a text frame is enough to withdraw the choice, even though the other
  // one is.
  const std::vector<std::string> mixed = k.names();
  EXPECT_EQ(std::ranges::find(mixed, "Text"), mixed.end()) << "a text frame and a rectangle: no Apply To";
}

}  // namespace
}  // namespace vt::app_ui::panels::properties::object
