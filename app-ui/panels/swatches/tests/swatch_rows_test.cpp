// The Swatches panel's list on the panel kit: its order with colour-group folders, tint labels and
// row descriptions as tables, and the gestures: a click applies to the paint in front, a double
// click applies once and opens the options, folders open and close, the context menu fits the
// swatch, drags carry their payloads, and user names never act as toolkit labels.

#include <gtest/gtest.h>
#include <imgui.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/swatches/panel.h"
#include "app-ui/panels/swatches/swatch_rows.h"
#include "app-ui/tests/panel_kit.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/dnd.h"
#include "ui/interact.h"

namespace vt::app_ui::panels::swatches {
namespace {

using Json = base::json::Value;
using Kind = ListEntry::Kind;

// Most whole percents have no exact float, such as 0.15f, so the label has to be rounded before it
// is decided whether a decimal is shown.
TEST(SwatchRows, TintLabelsOfEveryWholePercentAndTheHalves) {
  for (int p = 0; p <= 100; ++p) EXPECT_EQ(tint_label(float(p) / 100.0f), std::to_string(p) + "%") << p;
  EXPECT_EQ(tint_label(0.155f), "15.5%");
  EXPECT_EQ(tint_label(0.005f), "0.5%");
  EXPECT_EQ(tint_label(0.15f), "15%") << "no float noise";
  EXPECT_EQ(tint_label(0.1234f), "12.3%") << "one decimal at most";
  // A tiny negative tint rounds to zero and must not print a minus sign.
  EXPECT_EQ(tint_label(-0.0001f), "0%");
}

// A description is the name, then kind, colour model and lock, joined by commas where they apply.
// [Paper] and [None] carry the same two flags here, yet only [None] reads as locked, and a tint
// reads as its name alone. The other tests find rows by these exact strings, so a change of
// wording breaks their clicks too.
TEST(SwatchRows, DescriptionsNameKindModelAndLock) {
  // Stands in for the translator and hands the English back unchanged.
  const auto same = [](std::string_view e) { return std::string(e); };
  const auto paper = color::Swatch{"[Paper]", color::SwatchPaper{}, true, true};
  const auto none = color::Swatch{"[None]", color::SwatchNone{}, true, true};
  const auto black = color::Swatch{"[Black]", color::SwatchColor{color::Color::cmyk(0, 0, 0, 1)}, true, true};
  const auto spot = color::Swatch{"Ink", color::SwatchColor{color::Color::rgb(1, 0, 0), color::ColorType::spot}};
  const auto grey = color::Swatch{"Grey", color::SwatchColor{color::Color::gray(0.2f)}};
  const auto tint = color::Swatch{"Ink 50%", color::SwatchTint{"Ink", 0.5f}};
  EXPECT_EQ(row_description(paper, same), "[Paper]");
  EXPECT_EQ(row_description(none, same), "[None], Cannot be edited");
  EXPECT_EQ(row_description(black, same), "[Black], Process, CMYK, Cannot be edited");
  EXPECT_EQ(row_description(spot, same), "Ink, Spot, RGB");
  EXPECT_EQ(row_description(grey, same), "Grey, Process, Gray");
  EXPECT_EQ(row_description(tint, same), "Ink 50%");
  // A translator that adds brackets shows which parts pass through it: the kind and the model do,
  // the name does not.
  EXPECT_EQ(row_description(spot, [](std::string_view e) { return "<" + std::string(e) + ">"; }),
            "Ink, <Spot>, <RGB>")
      << "the name is never translated";
}

// Draws the list in a plain body over the swatch document with one rectangle on the page. Each
// test drives it with pointer events and reads the commands that ran.
struct Rows : ::testing::Test {
  kit::PanelKit k;
  std::optional<GradientDrag> dropped;
  void SetUp() override {
    k.open_swatch_document();
    k.rectangle({100, 100, 200, 200});
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      // The shared handle keeps this document alive for the whole draw, even if a click inside
      // list_body installs a new one.
      const base::Shared<doc::Document> d = std::as_const(k.app.session).active()->doc;
      // The current swatch is fixed, so the list is told [None] whatever a test has applied.
      const std::optional<std::string_view> current = "[None]";
      // A drop is returned in a single pass, so it is stored only when present; a plain assignment
      // would let the next pass erase it.
      if (auto g = list_body(k.app, area.context, d, current, 500.0f)) dropped = g;
    });
    // Lets the list draw before a test looks for rows. The runs of the set-up are then thrown
    // away, so tests count commands from zero.
    k.step(2);
    (void)k.take_runs();
  }
  const doc::Document& doc() const { return *std::as_const(k.app.session).active()->doc; }
  // Writes each entry as one string so that whole lists compare at once: a folder is "/Brand", a
  // member is "  Brand Red" and a top-level swatch is its bare name. The index of an entry points
  // into color_groups for a folder and into swatches otherwise.
  std::vector<std::string> order(const std::function<bool(std::string_view)>& open) const {
    std::vector<std::string> out;
    for (const ListEntry& e : list_order(doc(), open))
      out.push_back(e.kind == Kind::folder ? "/" + doc().color_groups[e.index].name
                                           : std::string(e.indent > 0 ? "  " : "") + (*doc().swatches)[e.index].name);
    return out;
  }
};

TEST_F(Rows, ListOrderPutsGroupMembersOnlyUnderTheirFolders) {
  const std::vector<std::string> top = {"[None]",  "[Registration]", "[Paper]", "[Black]", "C=100 M=0 Y=0 K=0",
                                        "C=0 M=100 Y=0 K=0", "C=0 M=0 Y=100 K=0", "C=15 M=100 Y=100 K=0",
                                        "C=75 M=5 Y=100 K=0", "C=100 M=90 Y=10 K=0", "Red 50%", "Sky", "Grey 40"};
  // With every folder open, the 13 top-level names are followed by the folders, each with its
  // members directly below it.
  std::vector<std::string> open = top;
  for (const char* s : {"/Brand", "  Brand Red", "  Brand Blue", "  Hidden Teal", "/Empty"}) open.push_back(s);
  std::vector<std::string> closed = top;
  closed.push_back("/Brand");
  closed.push_back("/Empty");
  // The 13 top-level swatches and the 3 in Brand make 16; folders are not counted. Checked first,
  // so a changed fixture is not mistaken for a wrong order.
  ASSERT_EQ(doc().swatches->size(), 16u) << "the fixture's default swatches changed";
  EXPECT_EQ(order([](std::string_view) { return true; }), open);
  // Only Brand is shut here. Empty counts as open in both cases, but without members it is a
  // single line either way.
  EXPECT_EQ(order([](std::string_view g) { return g != "Brand"; }), closed);
}

// The same gesture runs object.fill or object.stroke depending on stroke_in_front.
TEST_F(Rows, AClickAppliesToThePaintInFrontAndADoubleClickOpensTheOptionsOnce) {
  ASSERT_TRUE(k.click("Grey 40, Process, Gray"));
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "object.fill");
  EXPECT_EQ(runs[0].params, (Json{{"swatch", "Grey 40"}}));
  EXPECT_EQ(picked(k.harness.tk), "Grey 40");
  k.app.state.stroke_in_front = true;
  ASSERT_TRUE(k.double_click("Red 50%"));
  runs = k.take_runs();
  // Two presses give one apply and one dialog. A third run would mean that the second press
  // applied the swatch again.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].id, "object.stroke");
  EXPECT_EQ(runs[0].params, (Json{{"swatch", "Red 50%"}}));
  EXPECT_EQ(runs[1].id, "app.swatchOptionsDialog");
  EXPECT_EQ(runs[1].params, (Json{{"name", "Red 50%"}}));
}

// Brand starts open, as its members are found before any click. One click shuts it, and the two
// toggles of a double click cancel out, so it is still shut afterwards.
TEST_F(Rows, FoldersOpenAndCloseAndADoubleClickLeavesThemAsTheyWere) {
  ASSERT_TRUE(k.find("Brand Blue, Spot, CMYK"));
  ASSERT_TRUE(k.find("Hidden Teal, Process, RGB")) << "hidden swatches show inside their group";
  ASSERT_TRUE(k.click("Brand"));
  EXPECT_FALSE(k.find("Brand Blue, Spot, CMYK"));
  EXPECT_FALSE(group_open(k.harness.tk, "Brand"));
  ASSERT_TRUE(k.double_click("Brand"));
  EXPECT_FALSE(group_open(k.harness.tk, "Brand"));
  const std::vector<kit::Ran> runs = k.take_runs();
  // The single run covers the click and the double click together, so opening or closing a folder
  // runs no command.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "app.colorGroupOptionsDialog");
  EXPECT_EQ(runs[0].params, (Json{{"name", "Brand"}}));
}

TEST_F(Rows, TheContextMenuFitsTheSwatch) {
  // The last argument is the mouse button; 1 is the secondary one, which opens the menu.
  ASSERT_TRUE(k.click("[Black], Process, CMYK, Cannot be edited", 1));
  EXPECT_TRUE(k.find("Swatch Options…"));
  EXPECT_TRUE(k.find("Apply to Stroke"));
  EXPECT_FALSE(k.find("Delete Swatch")) << "locked swatches offer two entries";
  EXPECT_FALSE(k.find("Move to Color Group"));
  ASSERT_TRUE(k.click("Apply to Stroke"));
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "object.stroke");
  EXPECT_EQ(runs[0].params, (Json{{"swatch", "[Black]"}}));
  EXPECT_FALSE(k.find("Apply to Stroke")) << "a choice closes the menu";

  ASSERT_TRUE(k.click("Grey 40, Process, Gray", 1));
  ASSERT_TRUE(k.find("New Color Group with Swatch"));
  ASSERT_TRUE(k.find("Move to Color Group"));
  // The rectangle is copied out, since the frames that follow lay the menu out again.
  const ui::Rect move = *k.find("Move to Color Group");
  // Resting just inside the left edge, at half height, opens the submenu without a click.
  k.hover({move.min.x + 2.0f, (move.min.y + move.max.y) / 2.0f});
  const std::vector<ui::Rect> brand = k.find_all("Brand");
  ASSERT_EQ(brand.size(), 2u) << "the folder row and the submenu's entry";
  // The entry is as wide as its name; the folder row spans the list.
  k.click(kit::centre(std::ranges::min(brand, {}, &ui::Rect::width)));
  runs = k.take_runs();
  // One run also shows that the secondary click which opened the menu did not apply the swatch.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "swatch.moveToGroup");
  EXPECT_EQ(runs[0].params, (Json{{"swatches", {"Grey 40"}}, {"group", "Brand"}}));
  // The steps below work on the moved swatch, so the test stops here if the move failed.
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  // The new document has to be drawn before its rows can be found; Grey 40 now stands under Brand,
  // which is open.
  k.step(2);
  ASSERT_TRUE(k.click("Grey 40, Process, Gray", 1));
  ASSERT_TRUE(k.click("Delete Swatch"));
  runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"name", "Grey 40"}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  k.step(2);
  EXPECT_FALSE(k.find("Grey 40, Process, Gray"));
}

// ImGui hides the text after "##" in a label and restarts the id at "###", while "%n%s" would
// matter to a printf-style call. The row must be found by its full name and the command must
// receive that name uncut. The three swatches pile up in one document, so they must not clash with
// each other either.
TEST_F(Rows, NamesThatLookLikeLabelsOrFormatsDrawAndClickLikeAnyOther) {
  for (const char* name : {"100% ##x", "%n%s", "###"}) {
    SCOPED_TRACE(name);
    k.add_swatch(color::Swatch::color(name, color::Color::rgb(0.1f, 0.2f, 0.3f)));
    k.step(2);
    ASSERT_TRUE(k.click(std::string(name) + ", Process, RGB"));
    const std::vector<kit::Ran> runs = k.take_runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].params, (Json{{"swatch", name}}));
  }
}

TEST_F(Rows, ARowDragCarriesItsNameAndAGradientDropIsHandedBack) {
  const ui::Rect sky = *k.find("Sky");
  std::optional<SwatchDrag> seen;
  // The pointer moves onto the row in a frame of its own before the press, so the row is already
  // hovered when the button goes down.
  k.frame({ui::event::PointerMoved{kit::centre(sky)}});
  k.frame({ui::event::PointerButton{kit::centre(sky), 0, true, {}}});
  // The drag goes in three steps, because a small first move may not yet count as one. The payload
  // is read after each step and copied, as the held pointer is null once the button is up.
  for (float dy : {10.0f, 40.0f, 80.0f}) {
    k.frame({ui::event::PointerMoved{{kit::centre(sky).x, kit::centre(sky).y + dy}}});
    if (const SwatchDrag* d = ui::dnd::held<SwatchDrag>(k.harness.tk)) seen = *d;
  }
  k.frame({ui::event::PointerButton{{kit::centre(sky).x, kit::centre(sky).y + 80}, 0, false, {}}});
  k.step(2);
  EXPECT_EQ(seen, SwatchDrag{"Sky"});
  EXPECT_EQ(ui::dnd::held<SwatchDrag>(k.harness.tk), nullptr) << "gone after the release";
  EXPECT_TRUE(k.take_runs().empty()) << "a drag is no click";
  EXPECT_FALSE(dropped) << "a swatch drag is not a gradient drop";

  // A gradient dragged in from elsewhere (the Gradient panel's preview) is handed back on release.
  const ui::Vec2 outside{790, 590}, over = kit::centre(*k.find("Grey 40, Process, Gray"));
  // The press lands away from the list, so no row can start a drag of its own. The payload is then
  // put in hand directly, as another panel would do it.
  k.frame({ui::event::PointerMoved{outside}});
  k.frame({ui::event::PointerButton{outside, 0, true, {}}});
  ui::dnd::start(k.harness.tk, GradientDrag{"Sky"});
  k.frame({ui::event::PointerMoved{over}});
  EXPECT_FALSE(dropped) << "nothing while the button is held";
  // Only the release over the list hands the gradient back; the hover before it must leave
  // `dropped` empty.
  k.frame({ui::event::PointerButton{over, 0, false, {}}});
  EXPECT_EQ(dropped, GradientDrag{"Sky"});
}

}  // namespace
}  // namespace vt::app_ui::panels::swatches

namespace vt::app_ui::panels::swatches {
namespace {

/// The field ids scripts see after the last pass.
std::vector<std::string> shown_ids(kit::PanelKit& k) {
  std::vector<std::string> out;
  // When nothing has been recorded the result is an empty vector, so a caller sees missing ids
  // rather than a null pointer.
  if (const auto* f = k.harness.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
    for (const control::ShownField& s : *f) out.push_back(s.id);
  return out;
}

// Runs random series of folder toggles, new swatches and moves. After each step, shown_order must
// equal the order that list_order computes from the same document and folder states.
RC_GTEST_PROP(SwatchesPanel, TheRememberedOrderIsTheOrderComputedAfresh, ()) {
  kit::PanelKit k;
  k.open_swatch_document();
  // The upper bound is excluded, so steps run from 0 to 4.
  const auto steps = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 5));
  std::size_t mismatches = 0;
  // Numbers the new swatches so that each gets its own name within a run.
  int made = 0;
  for (const int step : steps) {
    switch (step) {
      case 0: set_group_open(k.harness.tk, "Brand", !group_open(k.harness.tk, "Brand")); break;
      case 1: set_group_open(k.harness.tk, "Empty", !group_open(k.harness.tk, "Empty")); break;
      case 2:
        (void)k.app.run("swatch.create", Json{{"name", "New " + std::to_string(++made)}, {"color", "#336699"}});
        break;
      // The result is ignored on purpose: the two orders must agree whether the move went through
      // or was refused.
      case 3:
        (void)k.app.run("swatch.moveToGroup",
                        Json{{"swatches", {*rc::gen::element<std::string>("Sky", "Grey 40", "Brand Red")}},
                             {"group", *rc::gen::element<Json>(Json("Empty"), Json("Brand"), Json(nullptr))}});
        break;
      // Step 4 changes nothing, so the order is also asked for twice in a row over the same state.
      default: break;
    }
    // Read after the step, so both orders describe the document that the step left behind.
    const base::Shared<doc::Document> d = std::as_const(k.app.session).active()->doc;
    const std::vector<ListEntry> fresh =
        list_order(*d, [&](std::string_view g) { return group_open(k.harness.tk, g); });
    if (*shown_order(k.harness.tk, d) != fresh) ++mismatches;
  }
  RC_ASSERT(mismatches == 0u);
}

TEST(SwatchesPanel, ItsListAndThePropertiesFieldsAreBothReportedWhicheverDrawsFirst) {
  // Both drawing orders are tried, since a panel that cleared the shared record would wipe out
  // only what was drawn before it.
  for (const bool swatches_first : {true, false}) {
    SCOPED_TRACE(swatches_first ? "swatches first" : "properties first");
    kit::PanelKit k;
    k.open_swatch_document();
    k.body([&](ui::Area& area) {
      // Draws one panel in its own 300 by 500 child window, with an area that matches the window's
      // place. The x position also picks the child's name, so the two windows keep separate ids.
      const auto panel = [&](auto&& draw, float x) {
        ImGui::SetCursorScreenPos({x, 10});
        ImGui::BeginChild(x < 100 ? "left" : "right", {300, 500});
        ui::Area inner{area.context, {{x, 10}, {x + 300, 510}}};
        draw(k.app, inner);
        ImGui::EndChild();
      };
      if (swatches_first) panel(show, 10);
      panel(properties::show, 400);
      if (!swatches_first) panel(show, 10);
    });
    // Several passes are needed for the count below: a record that was never emptied would list
    // the swatch list once per pass.
    k.step(3);
    const std::vector<std::string> ids = shown_ids(k);
    EXPECT_NE(std::ranges::find(ids, "swatchList"), ids.end());
    EXPECT_NE(std::ranges::find(ids, "pagecount"), ids.end());
    EXPECT_EQ(std::ranges::count(ids, "swatchList"), 1) << "each pass starts the list afresh";
  }
}

}  // namespace
}  // namespace vt::app_ui::panels::swatches
