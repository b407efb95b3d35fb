// The Swatches panel on the panel kit: nothing without a document, the Tint field and New Swatch
// following the paint in front, a typed tint taken back by one undo, Delete Swatch and Swatch
// Options… inert for a locked swatch, a gradient dropped on the list named, the Ink Manager's rows
// from the document, and each button's command taken back by one undo.

#include <gtest/gtest.h>
#include <imgui.h>

#include "app-ui/panels/swatches/panel.h"
#include "app-ui/panels/swatches/swatch_rows.h"
#include "app-ui/tests/panel_kit.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/dnd.h"

namespace vt::app_ui::panels::swatches {
namespace {

using Json = base::json::Value;

// Each test drives the panel, drawn as the kit's body, with clicks, typing and frames, then checks
// three things: the commands recorded, the document, and what the panel shows. Recorded commands
// are taken and dropped just before the action under test, so the count that follows belongs to
// that action alone. State changed from a test reaches the panel when it is next drawn, which is
// why a step comes between a change and the check of the display.
struct Panel : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override {
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      show(k.app, area);
    });
  }
  // Drops the commands recorded while the document opened, so a test starts from an empty record.
  void open() {
    k.open_swatch_document();
    k.step(2);
    (void)k.take_runs();
  }
  std::vector<kit::Ran> ids_run() { return k.take_runs(); }
  // Reads the value the field exposes to accessibility rather than the app's state, so it proves
  // what is displayed. Nullopt when no node is labelled "Tint".
  std::optional<double> tint_shown() {
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.label == "Tint") return n.value;
    return std::nullopt;
  }
  // Ctrl+A selects the old number so the typed text replaces it instead of joining it, and Enter
  // commits. A failed ASSERT here leaves only this helper; the calling test goes on.
  void commit_tint(const char* text) {
    ASSERT_TRUE(k.click("Tint"));
    k.frame({ui::testing::key("A", {.ctrl = true})});
    k.frame({ui::testing::key_up("A")});
    k.type(text);
    k.key("Enter");
    k.step(3);
  }
  // Dereferences the active document, so call it only while one is open.
  const doc::Document& doc() const { return *std::as_const(k.app.session).active()->doc; }
};

TEST_F(Panel, WithoutADocumentNothingIsShown) {
  k.step(2);
  EXPECT_TRUE(k.names().empty());
  open();
  for (const char* name : {"Fill", "Formatting affects container (J)", "Formatting affects text (J)", "Tint",
                           "Delete Swatch", "New Swatch", "New Color Group"})
    EXPECT_TRUE(k.find(name)) << name;
  EXPECT_EQ(tint_shown(), 100.0) << "nothing selected: the paint of new shapes";
}

TEST_F(Panel, TheTintFieldAndNewSwatchFollowThePaintInFront) {
  open();
  k.rectangle({100, 100, 200, 200});
  // The two paints get different tints, 0.4 and 0.7, so the number in the field tells which one it
  // reads.
  ASSERT_TRUE(k.app.run("object.stroke", Json{{"swatch", "Brand Red"}, {"tint", 0.4}}));
  ASSERT_TRUE(k.app.run("object.fill", Json{{"swatch", "Brand Blue"}, {"tint", 0.7}}));
  k.step(2);
  // The field is in percent: 0.7 shows as 70. A missing field counts as 0 and fails the check
  // rather than throwing.
  EXPECT_NEAR(tint_shown().value_or(0.0), 70.0, 1e-4);
  k.app.state.stroke_in_front = true;
  k.step(2);
  EXPECT_TRUE(k.find("Stroke")) << "the proxy names the paint in front";
  EXPECT_NEAR(tint_shown().value_or(0.0), 40.0, 1e-4);
  (void)k.take_runs();
  ASSERT_TRUE(k.click("New Swatch"));
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "swatch.new");
  // Only the target is sent; the command gets neither the swatch name nor the tint from the
  // button.
  EXPECT_EQ(runs[0].params, (Json{{"target", "stroke"}}));
  // Typed tints are clamped into 0 to 100 and go to the stroke alone.
  struct Case {
    const char* typed;
    double sent;
  };
  // The command takes a fraction: "150" is held at 100 and sent as 1.0, "-5" at 0, and "25" goes
  // out as 0.25. Comparing the whole parameter object also proves that no swatch is sent along.
  for (const Case c : {Case{"150", 1.0}, Case{"-5", 0.0}, Case{"25", 0.25}}) {
    SCOPED_TRACE(c.typed);
    commit_tint(c.typed);
    runs = k.take_runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, "object.stroke");
    EXPECT_EQ(runs[0].params, (Json{{"tint", c.sent}}));
  }
  k.app.state.stroke_in_front = false;
  k.step(2);
  // With the flag turned back, the same field must address the fill again, so the target may not
  // be remembered from earlier commits.
  commit_tint("50");
  runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "object.fill");
}

TEST_F(Panel, TextTintsGoToTheCharacters) {
  open();
  k.text_frame({100, 100, 300, 200}, "Hello");
  k.step(2);
  (void)k.take_runs();
  commit_tint("30");
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "type.char");
  // For text the fraction travels as fillTint inside attrs, not as the plain tint that object.fill
  // takes.
  EXPECT_EQ(runs[0].params, (Json{{"attrs", {{"fillTint", 0.3}}}}));
}

TEST_F(Panel, ATypedTintIsOneUndoStep) {
  open();
  struct Case {
    const char* target;
    const char* command;
  };
  // Both cases run in one document, so the text case starts with the rectangle still there; the
  // snapshot is therefore taken inside the loop.
  for (const Case c : {Case{"shape", "object.fill"}, Case{"text", "type.char"}}) {
    SCOPED_TRACE(c.target);
    // Wrapped in string_view because comparing two const char* would compare addresses.
    if (std::string_view(c.target) == "shape") {
      k.rectangle({100, 100, 200, 200});
      ASSERT_TRUE(k.app.run("object.fill", Json{{"swatch", "Brand Blue"}, {"tint", 0.7}}));
    } else {
      k.text_frame({100, 300, 300, 400}, "Hello");
      // A range, so the tint changes the characters rather than the caret's typing attributes.
      ASSERT_TRUE(k.app.run("edit.selectAll", Json::object()));
      ASSERT_TRUE(k.app.run("type.char", Json{{"attrs", {{"fillTint", 0.7}}}}));
    }
    k.step(2);
    ASSERT_NEAR(tint_shown().value_or(0.0), 70.0, 1e-4);
    (void)k.take_runs();
    // Taken after the set-up commands, so the state to return to is the one with the tint at 70.
    const std::string before = k.document_json();
    commit_tint("25");
    const std::vector<kit::Ran> runs = k.take_runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, c.command);
    // A run is recorded with its outcome, so finding it in the list does not yet mean that it
    // succeeded.
    ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
    EXPECT_NEAR(tint_shown().value_or(0.0), 25.0, 1e-4);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole documents.
    EXPECT_TRUE(k.document_json() != before) << "the tint is in the document";
    // Had the commit left more than one undo step, a single undo would stop short of the snapshot.
    ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
    k.step(2);
    EXPECT_TRUE(k.document_json() == before) << "one undo takes the whole commit back";
    EXPECT_NEAR(tint_shown().value_or(0.0), 70.0, 1e-4) << "the field shows the old tint again";
  }
}

TEST_F(Panel, ALockedSwatchClickedLeavesDeleteAndOptionsInert) {
  open();
  ASSERT_TRUE(k.click("[Black], Process, CMYK, Cannot be edited"));
  EXPECT_EQ(picked(k.harness.tk), "[Black]");
  (void)k.take_runs();
  // The click must find its target, so the button is present but does nothing; the same holds for
  // the menu entry below.
  ASSERT_TRUE(k.click("Delete Swatch"));
  ASSERT_TRUE(k.click("\u2630"));
  ASSERT_TRUE(k.click("Swatch Options…"));
  k.step(2);
  EXPECT_TRUE(k.take_runs().empty());
  EXPECT_FALSE(k.app.dialog);
  EXPECT_TRUE(doc().swatch("[Black]"));
  // A click elsewhere closes the menu, which stayed open on the inert entry.
  k.click(ui::Vec2{700.0f, 580.0f});
  // An unlocked one is deleted and forgotten.
  ASSERT_TRUE(k.click("Grey 40, Process, Gray"));
  EXPECT_EQ(picked(k.harness.tk), "Grey 40");
  (void)k.take_runs();
  ASSERT_TRUE(k.click("Delete Swatch"));
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "swatch.delete");
  EXPECT_EQ(runs[0].params, (Json{{"name", "Grey 40"}}));
  EXPECT_FALSE(picked(k.harness.tk));
}

TEST_F(Panel, TheMenuOpensTheOptionsOfThePickedSwatch) {
  open();
  ASSERT_TRUE(k.click("Sky"));
  ASSERT_TRUE(k.click("\u2630"));
  ASSERT_TRUE(k.click("Swatch Options…"));
  k.step(2);
  // An ASSERT, since the next lines dereference the dialog.
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "swatchOptions");
  EXPECT_EQ(k.app.dialog->s("name"), "Sky");
}

TEST_F(Panel, AnUnnamedGradientDroppedOnTheListIsNamed) {
  open();
  color::Gradient g;
  g.stops = {color::GradientStop::make(0.0f, color::Color::rgb(1, 0, 0)),
             color::GradientStop::make(1.0f, color::Color::rgb(0, 0, 1))};
  color::Swatch unnamed{"Unnamed Gradient", color::SwatchGradient{g}};
  unnamed.hidden = true;
  k.add_swatch(unnamed);
  k.step(2);
  const std::optional<ui::Rect> row = k.find("Sky");
  ASSERT_TRUE(row);
  // The drag is started directly with its payload, so no source control is needed. The row of
  // "Sky" is only the place of release; the payload's name decides the result.
  const auto drop = [&](const char* name) {
    k.frame({ui::event::PointerMoved{kit::centre(*row)}});
    ui::dnd::start(k.harness.tk, GradientDrag{name});
    k.frame({ui::event::PointerButton{kit::centre(*row), 0, true, {}}});
    k.frame({ui::event::PointerButton{kit::centre(*row), 0, false, {}}});
    k.step(2);
  };
  (void)k.take_runs();
  drop("Sky");
  std::vector<kit::Ran> runs = k.take_runs();
  // Press and release also land on a swatch row, so other commands are not ruled out; only
  // swatch.new is counted.
  EXPECT_TRUE(std::ranges::none_of(runs, [](const kit::Ran& r) { return r.id == "swatch.new"; }))
      << "a named gradient changes nothing";
  drop("Unnamed Gradient");
  runs = k.take_runs();
  ASSERT_EQ(std::ranges::count_if(runs, [](const kit::Ran& r) { return r.id == "swatch.new"; }), 1);
  const auto made = std::ranges::find_if(runs, [](const kit::Ran& r) { return r.id == "swatch.new"; });
  // The command refers to the gradient by its present name, and the document then holds it as "New
  // Gradient Swatch".
  EXPECT_EQ(made->params, (Json{{"swatch", "Unnamed Gradient"}}));
  ASSERT_TRUE(made->outcome) << made->outcome.error();
  EXPECT_TRUE(doc().swatch("New Gradient Swatch"));
}

TEST_F(Panel, TheInkManagerListsTheDocumentsSpotInks) {
  open();
  ASSERT_TRUE(k.click("\u2630"));
  const std::optional<ui::Rect> inks = k.find("Ink Manager");
  ASSERT_TRUE(inks);
  // Hovering is enough to open the submenu, whose entries are looked up next.
  k.hover(kit::centre(*inks));
  EXPECT_TRUE(k.find("All Spots to Process"));
  ASSERT_TRUE(k.find("Brand Blue → process")) << "the ink name is drawn as given";
  (void)k.take_runs();
  ASSERT_TRUE(k.click("Brand Blue → process"));
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "ink.options");
  EXPECT_EQ(runs[0].params, (Json{{"ink", "Brand Blue"}, {"toProcess", true}}));
}

TEST_F(Panel, EachButtonIsUndoneByOneUndo) {
  open();
  ASSERT_TRUE(k.click("Grey 40, Process, Gray"));
  struct Step {
    const char* button;
    const char* command;
  };
  // Each step is undone before the next, so all three start from the same document.
  for (const Step s : {Step{"New Swatch", "swatch.new"}, Step{"New Color Group", "swatch.newColorGroup"},
                       Step{"Delete Swatch", "swatch.delete"}}) {
    SCOPED_TRACE(s.button);
    if (std::string_view(s.button) == "Delete Swatch") {
      // Delete Swatch acts on the picked swatch, so the pick is made again after the earlier
      // buttons and undos.
      ASSERT_TRUE(k.click("Grey 40, Process, Gray"));
    }
    (void)k.take_runs();
    const std::string before = k.document_json();
    ASSERT_TRUE(k.click(s.button));
    const std::vector<kit::Ran> runs = k.take_runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, s.command);
    ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
    EXPECT_NE(k.document_json(), before);
    ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
    EXPECT_EQ(k.document_json(), before);
    // Lets the panel redraw from the restored document before the next button is pressed.
    k.step(2);
  }
}

}  // namespace
}  // namespace vt::app_ui::panels::swatches
