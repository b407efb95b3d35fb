// The Text Wrap section and panel: their link rules at the equality bound, the one command each
// edit makes (the section leaving each object's mode alone, the panel sending the first object's),
// the section's link remembered per selection and the panel's one for all, and the combos shown
// for each mode, each edit undone by one "edit.undo".

#include <gtest/gtest.h>

#include <tuple>

#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/object_panels/wrap.h"
#include "app-ui/panels/properties/tests/object_kit.h"
#include "app-ui/panels/properties/wrap.h"
#include "engine/session.h"

namespace vt::app_ui::panels::properties {
namespace {

using Json = base::json::Value;
using kit::node;

/// The section's fields carry a spinner column at their left: each is typed into the middle of its
/// text part.
void commit(kit::PanelKit& k, std::string_view id, std::string_view text) { kit::enter(k, id, text, "Enter", 30.0f); }

// [SECTION] Pure rules

TEST(WrapLink, EqualOffsetsLinkWithinTheBoundUnlessARememberedStateSaysOtherwise) {
  // The cases are built from the constant, so they stay on either side of the bound if it moves.
  // The last line of the test pins its value.
  const double e = object::k_offsets_equal;
  struct Case {
    std::array<double, 4> offsets;
    std::optional<bool> remembered;
    bool linked;
  };
  // In the second case two sides lie 0.9 of the bound above and below 6. They are 1.8 bounds apart
  // and still link, so the bound does not limit the spread between largest and smallest. The third
  // case, one side 1.1 bounds off, does not link. A remembered state overrides the offsets in both
  // directions.
  const Case cases[] = {
      {{6, 6, 6, 6}, std::nullopt, true},
      {{6, 6 + 0.9 * e, 6, 6 - 0.9 * e}, std::nullopt, true},
      {{6, 6, 6 + 1.1 * e, 6}, std::nullopt, false},
      {{6, 0, 6, 0}, std::nullopt, false},
      {{6, 0, 6, 0}, true, true},
      {{6, 6, 6, 6}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(object::offsets_linked(c.remembered, c.offsets), c.linked) << c.offsets[1] - 6 << " " << c.offsets[2] - 6;
    EXPECT_EQ(object_panels::panel_linked(c.remembered, c.offsets), c.linked);
  }
  EXPECT_TRUE(object_panels::panel_linked(std::nullopt, std::nullopt)) << "unknown offsets count as linked";
  EXPECT_EQ(e, 1e-9);
}

TEST(WrapLink, TheSectionSendsTheSidesEditedAndThePanelAllFourWithTheMode) {
  // Linked, one edit fills the four slots. Unlinked, only the edited slot has a number, and the
  // nulls leave the other sides as stored. Slot 0 is the top and slot 2 the bottom.
  EXPECT_EQ(object::offset_list(object::offset_edit(1, 9, true)), (Json{9.0, 9.0, 9.0, 9.0}));
  EXPECT_EQ(object::offset_list(object::offset_edit(2, 9, false)), (Json{nullptr, nullptr, 9.0, nullptr}));
  // The panel's command has no nulls: it copies the current offsets and replaces side 1, so {6, 0,
  // 6, 0} becomes {6, 3, 6, 0}.
  EXPECT_EQ(object_panels::offset_command("boundingBox", {6, 0, 6, 0}, 1, 3, false),
            (Json{{"mode", "boundingBox"}, {"offset", {6.0, 3.0, 6.0, 0.0}}}));
  EXPECT_EQ(object_panels::offset_command("contour", {6, 6, 6, 6}, 0, 9, true),
            (Json{{"mode", "contour"}, {"offset", {9.0, 9.0, 9.0, 9.0}}}));
  // The separator keeps different selections apart: without it, items 3 and 12 would give the same
  // key as 31 and 2.
  EXPECT_EQ(object::wrap_link_key(std::vector{doc::ItemId{3}, doc::ItemId{12}}), "prop_wrap_linked:3:12");
  EXPECT_NE(object::wrap_link_key(std::vector{doc::ItemId{3}}), object::wrap_link_key(std::vector{doc::ItemId{31}}));
}

TEST(WrapCombo, AValueShownButNotOfferedKeepsItsLabelAndAnUnknownOneShowsItself) {
  using namespace object_panels;
  // A label is looked up among the offered entries and the extra shown ones, and a value in
  // neither list comes back unchanged. The sides have no extra entries, so their second list is
  // empty.
  EXPECT_EQ(shown_label(contour_types(), shown_contour_types(), "detectEdges"), "Detect Edges");
  EXPECT_EQ(shown_label(contour_types(), shown_contour_types(), "graphicFrame"), "Graphic Frame");
  EXPECT_EQ(shown_label(wrap_sides(), {}, "largestArea"), "Largest Area");
  EXPECT_EQ(shown_label(wrap_sides(), {}, "sideways"), "sideways");
  EXPECT_EQ(contour_types().size(), 3u);
  EXPECT_EQ(wrap_sides().size(), 6u);
}

// [SECTION] Over a session

struct Wrap : ::testing::Test {
  kit::PanelKit k;
  doc::ItemId a, b;
  void SetUp() override {
    std::tie(a, b) = kit::two_rectangles(k);
    // The Appearance section above would push this section past the kit's window.
    set_section(Section::appearance, [](SectionCall&) { return false; });
  }
  // The replacement is set through a free function and does not end with the fixture, so it has to
  // be taken out here or it would reach the tests that run afterwards.
  void TearDown() override { set_section(Section::appearance, nullptr); }
  // Leaves `id` as the selection and its command in the log. A test has to select again for
  // another object and clear the log before it counts commands.
  void wrap(doc::ItemId id, Json params) {
    k.select({id});
    ASSERT_TRUE(k.app.run("object.textWrap", std::move(params)));
  }
  // `sel_info` describes the current selection, so `id` is selected for the moment and the old
  // selection put back from a copy. No frame is stepped in between, so the panel under test does
  // not draw the detour. Without an answer, a blank record is compared.
  SelInfo info_of(doc::ItemId id) {
    const doc::Selection kept = k.app.session.active()->selection;
    k.select({id});
    const SelInfo out = sel_info(std::as_const(k.app)).value_or(SelInfo{});
    k.app.session.active()->selection = kept;
    return out;
  }
  /// Draws `body` over the current selection and forgets the commands of the set-up.
  void draw(std::function<void(ui::Area&)> body) {
    // The new body replaces the one before, which lets a test change from the section to the panel
    // over the same document.
    k.body(std::move(body));
    k.step(3);
    (void)k.take_runs();
  }
  kit::Ran one_run() { return kit::one_run(k); }
  void undo_to(const std::string& before) { kit::undo_to(k, before); }
  void section() { draw([this](ui::Area& area) { show(k.app, area); }); }
  void panel() { draw([this](ui::Area& area) { object_panels::wrap_panel(k.app, area); }); }
};

TEST_F(Wrap, TheSectionSendsEachEditWithANullModeAndTheEditedSides) {
  wrap(a, Json{{"mode", "boundingBox"}, {"offset", 6}});
  section();
  // Confirms that the wrap section was among those drawn before its controls are looked up.
  ASSERT_NE(std::ranges::find(dispatch_log(), Section::wrap), dispatch_log().end());
  EXPECT_EQ(node(k, "Make all settings the same")->selected, true) << "equal offsets, nothing remembered";
  std::string before = k.document_json();
  commit(k, "wrapLeft", "9");
  kit::Ran ran = one_run();
  EXPECT_EQ(ran.id, "object.textWrap");
  // One typed side becomes four because the sides are linked. The null mode leaves the object's
  // mode alone, as the check for "boundingBox" below confirms.
  EXPECT_EQ(ran.params, (Json{{"mode", nullptr}, {"offset", {9.0, 9.0, 9.0, 9.0}}}));
  EXPECT_EQ(info_of(a).wrap_offsets, (std::array<double, 4>{9, 9, 9, 9}));
  EXPECT_EQ(info_of(a).wrap_mode, "boundingBox");
  undo_to(before);

  // Stores unequal sides without touching the mode. The link was not clicked so far, so the button
  // now follows the offsets and reads unlinked.
  wrap(a, Json{{"mode", nullptr}, {"offset", {6, 0, 6, 0}}});
  k.step(2);
  (void)k.take_runs();
  EXPECT_EQ(node(k, "Make all settings the same")->selected, false);
  // A new snapshot is needed: the offsets stored above are not part of the earlier one.
  before = k.document_json();
  commit(k, "wrapBottom", "9");
  EXPECT_EQ(one_run().params, (Json{{"mode", nullptr}, {"offset", {nullptr, nullptr, 9.0, nullptr}}}));
  // The nulls kept their sides: {6, 0, 6, 0} with 9 at the bottom gives {6, 0, 9, 0}.
  EXPECT_EQ(info_of(a).wrap_offsets, (std::array<double, 4>{6, 0, 9, 0}));
  undo_to(before);

  ASSERT_TRUE(k.click("Wrap Around Object Shape"));
  EXPECT_EQ(one_run().params, (Json{{"mode", "contour"}}));
  undo_to(before);
  ASSERT_TRUE(k.click("Invert"));
  EXPECT_EQ(one_run().params, (Json{{"mode", nullptr}, {"invert", true}}));
  EXPECT_TRUE(info_of(a).wrap_invert);
  undo_to(before);
}

TEST_F(Wrap, WithNoWrapOnlyTheModeButtonsTakeInput) {
  section();
  for (const char* name : {"Invert", "Make all settings the same", "wrapTop", "wrapLeft", "wrapBottom", "wrapRight"})
    EXPECT_EQ(node(k, name).value_or(ui::access::Node{}).enabled, false) << name;
  EXPECT_EQ(node(k, "Jump Object")->enabled, true);
  EXPECT_EQ(node(k, "No Text Wrap")->selected, true);
  // The click finds the greyed box, so the proof is the empty log after it.
  ASSERT_TRUE(k.click("Invert"));
  EXPECT_TRUE(k.take_runs().empty());
  // More Options opens the docked panel: the section's own, the last of the panel's.
  const std::vector<ui::Rect> more = k.find_all("More Options");
  ASSERT_FALSE(more.empty());
  k.click(kit::centre(more.back()));
  const std::vector<kit::Ran> runs = k.take_runs();
  // Asserted so that the first entry can be read.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "window.panel");
  EXPECT_EQ(runs[0].params, (Json{{"panel", "textWrap"}}));
}

TEST_F(Wrap, TheSectionRemembersItsLinkPerSelection) {
  wrap(a, Json{{"mode", "boundingBox"}, {"offset", 6}});
  wrap(b, Json{{"mode", "boundingBox"}, {"offset", 6}});
  // The set-up left the second rectangle selected.
  k.select({a});
  section();
  // Equal offsets start out linked, so this first click unlinks them.
  ASSERT_TRUE(k.click("Make all settings the same"));
  k.step();
  EXPECT_EQ(node(k, "Make all settings the same")->selected, false);
  k.select({b});
  k.step(2);
  EXPECT_EQ(node(k, "Make all settings the same")->selected, true) << "another selection starts fresh";
  k.select({a});
  k.step(2);
  EXPECT_EQ(node(k, "Make all settings the same")->selected, false) << "the first keeps its own choice";
  (void)k.take_runs();
  commit(k, "wrapTop", "2");
  // The offsets are still equal at 6, yet only the top is sent: the remembered choice decides, not
  // the equality.
  EXPECT_EQ(one_run().params, (Json{{"mode", nullptr}, {"offset", {2.0, nullptr, nullptr, nullptr}}}));
}

TEST_F(Wrap, AMixedSelectionKeepsEachModeThroughTheSectionAndTakesTheFirstsThroughThePanel) {
  wrap(a, Json{{"mode", "contour"}, {"offset", 6}});
  wrap(b, Json{{"mode", "boundingBox"}, {"offset", 6}});
  k.select({a, b});
  section();
  const std::string before = k.document_json();
  commit(k, "wrapTop", "4");
  // One command serves both objects. They take the same offsets, and each keeps its own mode
  // because none is named.
  EXPECT_EQ(one_run().params, (Json{{"mode", nullptr}, {"offset", {4.0, 4.0, 4.0, 4.0}}}));
  EXPECT_EQ(info_of(a).wrap_mode, "contour");
  EXPECT_EQ(info_of(b).wrap_mode, "boundingBox");
  EXPECT_EQ(info_of(b).wrap_offsets, (std::array<double, 4>{4, 4, 4, 4}));
  undo_to(before);

  panel();
  commit(k, "wo0", "4");
  // The first object is a contour, so its mode goes out with the offsets and is written to both
  // objects.
  EXPECT_EQ(one_run().params, (Json{{"mode", "contour"}, {"offset", {4.0, 4.0, 4.0, 4.0}}}));
  EXPECT_EQ(info_of(b).wrap_mode, "contour") << "the panel sends the first object's mode";
  undo_to(before);
}

TEST_F(Wrap, ThePanelSendsTheCurrentModeWithAllFourOffsetsAndOneLinkForEverySelection) {
  wrap(a, Json{{"mode", "boundingBox"}, {"offset", {6, 0, 6, 0}}});
  wrap(b, Json{{"mode", "boundingBox"}, {"offset", 6}});
  k.select({a});
  panel();
  EXPECT_EQ(node(k, "Make all settings the same")->selected, false);
  std::string before = k.document_json();
  commit(k, "wo1", "3");
  // The sides that were not edited are sent again with their stored values, next to the new 3.
  EXPECT_EQ(one_run().params, (Json{{"mode", "boundingBox"}, {"offset", {6.0, 3.0, 6.0, 0.0}}}));
  EXPECT_EQ(info_of(a).wrap_offsets, (std::array<double, 4>{6, 3, 6, 0}));
  undo_to(before);

  k.select({b});
  k.step(2);
  // The flag has not been toggled yet, so the equal offsets of this object decide.
  EXPECT_EQ(node(k, "Make all settings the same")->selected, true);
  commit(k, "wo0", "9");
  EXPECT_EQ(one_run().params, (Json{{"mode", "boundingBox"}, {"offset", {9.0, 9.0, 9.0, 9.0}}}));
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  // Toggled on one selection, the flag holds for the next; twice restores the first state.
  ASSERT_TRUE(k.click("Make all settings the same"));
  k.select({a});
  k.step(2);
  // This object's unequal offsets would read unlinked anyway. The telling check is the one after
  // the next click, where the flag says linked against offsets of {6, 0, 6, 0}.
  EXPECT_EQ(node(k, "Make all settings the same")->selected, false);
  ASSERT_TRUE(k.click("Make all settings the same"));
  k.step();
  EXPECT_EQ(node(k, "Make all settings the same")->selected, true) << "the stored state wins over equality";
  (void)k.take_runs();
  commit(k, "wo2", "1");
  // Typing one side overwrites the unequal ones, because the stored flag says linked.
  EXPECT_EQ(one_run().params, (Json{{"mode", "boundingBox"}, {"offset", {1.0, 1.0, 1.0, 1.0}}}));
}

TEST_F(Wrap, ThePanelShowsTheCombosEachModeAsksForAndAChoiceSendsOnlyItsKey) {
  struct Case {
    const char* mode;
    bool wrap_to;
  };
  // The side combo belongs to the two modes in which text runs beside the object. Each round
  // stores the mode and draws the panel anew.
  for (const Case& c : {Case{"jumpObject", false}, Case{"boundingBox", true}, Case{"contour", true}, Case{"none", false}}) {
    wrap(a, Json{{"mode", c.mode}});
    panel();
    EXPECT_EQ(k.find("Wrap To").has_value(), c.wrap_to) << c.mode;
    EXPECT_FALSE(k.find("Contour Type")) << c.mode << ": a frame without a placed graphic";
  }
  wrap(a, Json{{"mode", "boundingBox"}});
  panel();
  const std::string before = k.document_json();
  ASSERT_TRUE(k.click("Wrap To"));
  ASSERT_TRUE(k.click("Largest Area"));
  // The side is sent without the mode, unlike the offsets and Invert in this panel, and the stored
  // mode stays as it was.
  EXPECT_EQ(one_run().params, (Json{{"side", "largestArea"}}));
  EXPECT_EQ(info_of(a).wrap_side, "largestArea");
  EXPECT_EQ(info_of(a).wrap_mode, "boundingBox");
  undo_to(before);
  ASSERT_TRUE(k.click("Invert"));
  // Here Invert names the current mode, where the section's Invert sends a null one.
  EXPECT_EQ(one_run().params, (Json{{"mode", "boundingBox"}, {"invert", true}}));
  undo_to(before);
}

TEST_F(Wrap, WithoutASelectionThePanelGreysItsOffsetsButItsModeButtonsStillSend) {
  k.select({});
  panel();
  EXPECT_EQ(node(k, "No Text Wrap")->selected, true);
  EXPECT_EQ(node(k, "wo0").value_or(ui::access::Node{}).enabled, false);
  // The field is blank and does not show 0, which would look like a stored offset.
  EXPECT_EQ(node(k, "wo0").value_or(ui::access::Node{}).value, std::nullopt);
  EXPECT_FALSE(k.find("Wrap To"));
  ASSERT_TRUE(k.click("Jump Object"));
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  // Only the sending is checked: with nothing selected there is no object whose wrap could be
  // compared.
  EXPECT_EQ(runs[0].params, (Json{{"mode", "jumpObject"}}));
}

}  // namespace
}  // namespace vt::app_ui::panels::properties
