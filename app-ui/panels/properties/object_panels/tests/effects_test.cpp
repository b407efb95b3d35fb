// The Effects and Attributes panels: the blend menu's order, the summary and the opacity a typed
// percentage sends as tables, then both panels over a real session: each control sends its one
// command with exactly its keys, each edit one undo step, the shadow grid shown from the stored
// state, the global light angle, the group switches greyed for an ungrouped item, the fx menu's
// seam, and what each panel shows without a document or a selection.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "app-ui/app/app.h"
#include "app-ui/panels/properties/object_panels/attributes.h"
#include "app-ui/panels/properties/object_panels/effects.h"
#include "app-ui/panels/properties/tests/object_kit.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/session.h"

namespace vt::app_ui::panels::properties::object_panels {
namespace {

using Json = base::json::Value;
using kit::node;

// [SECTION] Rules

TEST(EffectsRules, TheBlendMenuOrderAndTheNamesItSends) {
  // One pass fills both lists, so names[i] is the stored name of labels[i]. The checks by index
  // below rest on that pairing.
  std::vector<std::string_view> labels, names;
  for (const color::BlendMode m : blend_menu()) {
    labels.push_back(color::label(m));
    names.push_back(color::stored_name(m));
  }
  EXPECT_EQ(labels, (std::vector<std::string_view>{"Normal", "Multiply", "Screen", "Overlay", "Soft Light", "Hard Light",
                                                   "Color Dodge", "Color Burn", "Darken", "Lighten", "Difference",
                                                   "Exclusion", "Hue", "Saturation", "Color", "Luminosity"}));
  // Indices count from zero in the label order above: entry 6 is shown as "Color Dodge" and stored
  // as "ColorDodge". These three pin names whose label has a space that the stored name drops.
  EXPECT_EQ(names[6], "ColorDodge");
  EXPECT_EQ(names[7], "ColorBurn");
  EXPECT_EQ(names[4], "SoftLight");
}

// Percentages are rounded only for display: 0.456 is 45.6 and reads 46%. 0.125 is exact in binary,
// so 12.5 is a true tie, and rounding half to even would give 12 instead of 13.
TEST(EffectsRules, TheSummaryAndTheClampedOpacity) {
  EXPECT_EQ(summary_heading(false), "Object:");
  EXPECT_EQ(summary_heading(true), "Group:");
  EXPECT_EQ(summary_text("Normal", 1.0), "Normal 100%");
  EXPECT_EQ(summary_text("Multiply", 0.456), "Multiply 46%");
  EXPECT_EQ(summary_text("Screen", 0.125), "Screen 13%") << "half away from zero";
  // A typed percentage becomes a fraction held within 0 to 1, so 150 gives 1.0 and -5 gives 0.0.
  // The comparison is exact: 30 has to arrive as the very double 0.3.
  const std::pair<double, double> typed[] = {{150, 1.0}, {-5, 0.0}, {30, 0.3}, {100, 1.0}, {0, 0.0}};
  for (const auto& [percent, sent] : typed) EXPECT_EQ(entered_opacity(percent), sent) << percent;
  std::vector<std::string_view> keys;
  for (const EffectsEntry& e : effects_menu()) keys.push_back(e.id);
  EXPECT_EQ(keys, (std::vector<std::string_view>{"transparency", "dropShadow", "innerShadow", "outerGlow", "innerGlow",
                                                 "bevel", "satin", "feather", "directionalFeather", "gradientFeather"}));
}

// [SECTION] Over a session

struct Panels : ::testing::Test {
  kit::PanelKit k;
  doc::ItemId a, b;
  void SetUp() override {
    std::tie(a, b) = kit::two_rectangles(k);
  }
  // Takes a panel function such as `effects_panel`. The lambda copies it because the body is still
  // in use after this call returns: later steps in a test redraw the same panel. Emptying the log
  // at the end makes the next `one_run` count only the test's own gesture.
  template <class Panel>
  void draw(Panel panel) {
    k.body([this, panel](ui::Area& area) { panel(k.app, area); });
    k.step(3);
    (void)k.take_runs();
  }
  // `id` must name an item of the active document, and a document must be open. The reference
  // points into the document, so the tests fetch it anew at each use.
  const doc::Item& item(doc::ItemId id) { return *std::as_const(k.app.session).active()->doc->item(id); }
  /// The one command of a click on `name`, then its undo back to the document before.
  kit::Ran click_and_undo(std::string_view name) {
    // The order matters: the snapshot comes before the click because the undo returns to it, and
    // the command is taken from the log before the undo, which runs a command of its own.
    const std::string before = k.document_json();
    EXPECT_TRUE(k.click(name));
    const kit::Ran ran = kit::one_run(k);
    kit::undo_to(k, before);
    return ran;
  }
  void enter(std::string_view id, std::string_view text) { kit::enter(k, id, text); }
};

TEST_F(Panels, EachAttributesBoxSendsOnlyItsKeyAndIsUndoneByOneStep) {
  draw(attributes_panel);
  for (const AttributeBox& box : attribute_boxes()) {
    SCOPED_TRACE(box.key);
    // The boxes start unticked, so each click has to send true. The undo in `click_and_undo` puts
    // the document back, so one box's flag can't colour the check of the next.
    EXPECT_EQ(node(k, box.label)->selected, false);
    Json want = Json::object();
    want[std::string(box.key)] = true;
    const kit::Ran ran = click_and_undo(box.label);
    EXPECT_EQ(ran.id, "object.attributes");
    // Comparing the whole object also proves that no second key travels with the flag.
    EXPECT_EQ(ran.params, want);
  }
  // The boxes show the document: a stored flag reads ticked, and a click sends its opposite.
  ASSERT_TRUE(k.app.run("object.attributes", Json{{"nonprinting", true}, {"overprintGap", true}}));
  // The boxes need fresh frames to read the flags just stored, and the set-up command must leave
  // the log before the next click is counted.
  k.step(2);
  (void)k.take_runs();
  EXPECT_EQ(node(k, "Nonprinting")->selected, true);
  EXPECT_EQ(node(k, "Overprint Gap")->selected, true);
  EXPECT_EQ(node(k, "Overprint Fill")->selected, false);
  EXPECT_EQ(click_and_undo("Nonprinting").params, (Json{{"nonprinting", false}}));
  // Two columns: the second box of a row stands right of the first, the third below the first.
  const ui::Rect fill = *k.find("Overprint Fill"), stroke = *k.find("Overprint Stroke"), gap = *k.find("Overprint Gap");
  const ui::Rect nonprinting = *k.find("Nonprinting");
  // Boxes of one row share their top edge exactly. The strict comparisons that follow also demand
  // that neighbours neither touch nor overlap.
  EXPECT_EQ(fill.min.y, stroke.min.y);
  EXPECT_GT(stroke.min.x, fill.max.x);
  EXPECT_GT(nonprinting.min.y, fill.max.y);
  EXPECT_EQ(nonprinting.min.x, fill.min.x);
  EXPECT_EQ(gap.min.x, stroke.min.x) << "the columns line up";
}

TEST_F(Panels, WithoutADocumentAttributesAsksForAnObjectAndEffectsShowsNothing) {
  // The whole list of names is compared, so the message must be the only named thing drawn. The
  // capture is by reference, which makes each call look at the latest frame.
  const auto asks = [&] { return k.names() == std::vector<std::string>{"Select an object."}; };
  k.select({});
  draw(attributes_panel);
  EXPECT_TRUE(asks()) << ::testing::PrintToString(k.names());
  draw(effects_panel);
  EXPECT_TRUE(asks()) << "a document without a selection";
  // From here no document is open, a different state from the empty selection above: the
  // attributes panel still asks for an object, while the effects panel draws no names.
  k.app.session.close_document(*k.app.session.active_index());
  draw(attributes_panel);
  EXPECT_TRUE(asks());
  draw(effects_panel);
  EXPECT_TRUE(k.names().empty()) << ::testing::PrintToString(k.names());
}

TEST_F(Panels, TheBlendMenuKeepsTheStoredOpacityAndTheFieldClamps) {
  // 0.456 is not a whole percent on purpose. The field shows 46, so a menu that sent the shown
  // number back would send 0.46 and fail below.
  ASSERT_TRUE(k.app.run("object.opacity", Json{{"opacity", 0.456}}));
  draw(effects_panel);
  EXPECT_EQ(node(k, "eop")->value, 46.0);
  EXPECT_TRUE(k.find("Object: Normal 46%"));
  const std::string before = k.document_json();
  ASSERT_TRUE(k.click("Blending"));
  ASSERT_TRUE(k.click("Multiply"));
  const kit::Ran ran = kit::one_run(k);
  EXPECT_EQ(ran.id, "object.opacity");
  // The item stores its opacity as a float and the command carries a double, so the expected value
  // is 0.456f widened, which is not equal to the double 0.456.
  EXPECT_EQ(ran.params, (Json{{"opacity", double(0.456f)}, {"blend", "Multiply"}}));
  EXPECT_EQ(item(a).blend, color::BlendMode::multiply);
  EXPECT_EQ(item(a).opacity, 0.456f) << "the opacity stays";
  k.step(2);
  EXPECT_TRUE(k.find("Object: Multiply 46%"));
  kit::undo_to(k, before);
  // The stored 0.456 is neither limit, so both entries are real changes. The field sends the
  // opacity alone, without the blend key that the menu adds.
  for (const auto& [typed, sent] : {std::pair{"150", 1.0}, std::pair{"-5", 0.0}}) {
    SCOPED_TRACE(typed);
    enter("eop", typed);
    const kit::Ran r = kit::one_run(k);
    EXPECT_EQ(r.params, (Json{{"opacity", sent}}));
    kit::undo_to(k, before);
  }
}

TEST_F(Panels, TheShadowGridShowsOnceStoredAndEachFieldKeepsTheShadowOn) {
  draw(effects_panel);
  EXPECT_FALSE(k.find("Use Global Light"));
  ASSERT_TRUE(k.click("Drop Shadow"));
  EXPECT_EQ(kit::one_run(k).params, (Json{{"on", true}}));
  // The grid follows the stored shadow, not the click, so it needs new frames before it can be
  // found.
  k.step(2);
  ASSERT_TRUE(k.find("Use Global Light")) << "the grid shows from the stored shadow";
  (void)k.take_runs();
  struct Field {
    const char* id;
    const char* typed;
    Json want;
  };
  // The shadow opacity goes as typed (the engine clamps it); the item's own angle while Global
  // Light is off.
  const Field fields[] = {{"dsd", "9", Json{{"on", true}, {"distance", 9.0}}},
                          {"dsa", "45", Json{{"on", true}, {"angle", 45.0}}},
                          {"dso", "150", Json{{"on", true}, {"opacity", 1.5}}},
                          {"dss", "3", Json{{"on", true}, {"size", 3.0}}}};
  // Each round starts from the same plain shadow, since the edit is undone. An entry of 150 is
  // sent as 150 / 100 = 1.5 here, where the item's own opacity field would send 1.0.
  for (const Field& f : fields) {
    SCOPED_TRACE(f.id);
    const std::string before = k.document_json();
    enter(f.id, f.typed);
    kit::sent_and_undone(k, before, "object.dropShadow", f.want);
  }
  EXPECT_EQ(click_and_undo("Use Global Light").params, (Json{{"on", true}, {"globalLight", true}}));
  // The click above was undone by its helper, so Global Light is stored again here for the checks
  // that follow.
  ASSERT_TRUE(k.app.run("object.dropShadow", Json{{"on", true}, {"globalLight", true}}));
  k.step(2);
  (void)k.take_runs();
  EXPECT_EQ(node(k, "dsa")->value, std::as_const(k.app.session).active()->doc->settings.global_light)
      << "the document's light angle";
  const std::string before = k.document_json();
  enter("dsa", "30");
  // With Global Light on, the same angle field edits the document's light: another command, and no
  // "on" key beside the angle.
  kit::sent_and_undone(k, before, "object.globalLight", Json{{"angle", 30.0}});
}

TEST_F(Panels, GroupSwitchesAreGreyedForAnObjectAndSendOneKeyForAGroup) {
  draw(effects_panel);
  EXPECT_TRUE(k.find("Object: Normal 100%"));
  EXPECT_EQ(node(k, "Isolate Blending")->enabled, false);
  EXPECT_EQ(node(k, "Knockout Group")->enabled, false);
  // The click reports success on a greyed box too, so only the empty command log shows that it had
  // no effect.
  ASSERT_TRUE(k.click("Isolate Blending"));
  EXPECT_TRUE(k.take_runs().empty()) << "a greyed box sends nothing";
  // Grouping needs both rectangles selected. The "Group:" heading afterwards shows that the new
  // group is what the panel now describes.
  k.select({a, b});
  ASSERT_TRUE(k.app.run("object.group", Json::object()));
  k.step(2);
  (void)k.take_runs();
  EXPECT_TRUE(k.find("Group: Normal 100%"));
  EXPECT_EQ(node(k, "Isolate Blending")->enabled, true);
  EXPECT_EQ(click_and_undo("Isolate Blending").params, (Json{{"isolate", true}}));
  const kit::Ran knockout = click_and_undo("Knockout Group");
  EXPECT_EQ(knockout.id, "object.transparencyGroup");
  EXPECT_EQ(knockout.params, (Json{{"knockout", true}}));
}

TEST_F(Panels, TheFxMenuOpensTheDialogAtTheEntrysSection) {
  draw(effects_panel);
  ASSERT_TRUE(k.click("fx"));
  ASSERT_TRUE(k.click("Bevel and Emboss…"));
  // The menu's result is the application's open dialog, so it must exist before its fields are
  // read.
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "effects");
  EXPECT_EQ(k.app.dialog->fields["page"], "bevel");
  EXPECT_EQ(k.app.dialog->fields["fx"]["bevel"]["on"], true) << "opening on an effect switches it on";
  // The dialog is dropped by hand so that the second pick has to open one itself. Otherwise the
  // later check could pass on the dialog left from the first.
  k.app.dialog.reset();
  k.step(2);
  EXPECT_FALSE(k.find("Satin…")) << "the menu closed";
  ASSERT_TRUE(k.click("fx"));
  ASSERT_TRUE(k.click("Gradient Feather…"));
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->fields["page"], "gradientFeather");
  // The log was last emptied in `draw`, so this covers both picks.
  EXPECT_TRUE(k.take_runs().empty()) << "the menu runs no command of its own";
}

}  // namespace
}  // namespace vt::app_ui::panels::properties::object_panels
