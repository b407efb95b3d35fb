// Where a colour goes and what is sent: the decision table over the selections that matter, the
// remembered last colour and gradient, tints as given, and one undo step per application.

#include <gtest/gtest.h>

#include "app-ui/chrome/controls/color_target.h"
#include "app-ui/tests/panel_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::panels {
namespace {

using Json = base::json::Value;

// A swatch document with a rectangle and a text frame holding "ab", the rectangle selected. The
// order in the constructor matters: creating the frame leaves a caret in it, which has to be saved
// before selecting the rectangle replaces the selection. The commands run so far are then
// discarded, so tests count only their own.
struct Fixture {
  kit::PanelKit k;
  doc::ItemId rect{}, frame{};
  Fixture() {
    k.open_swatch_document();
    rect = k.rectangle({100, 100, 200, 200});
    frame = k.text_frame({300, 100, 500, 300}, "ab");
    last_text = sel().text;
    k.select({rect});
    (void)k.take_runs();
  }
  // Dereferences the active document, so it must not be called once the documents are closed.
  doc::Selection& sel() { return k.app.session.active()->selection; }
  /// Selects the text of `frame` from `anchor` to `focus`.
  void text(std::size_t anchor, std::size_t focus) {
    // Works on a copy of the saved caret and writes the selection directly, so no command is
    // recorded. Offsets run from 0 to 2 for "ab"; equal ones make a caret, as in text(2, 2).
    doc::Selection& s = sel();
    ASSERT_TRUE(last_text) << "the text frame gave no caret";
    doc::TextSel t = *last_text;
    t.anchor = anchor;
    t.focus = focus;
    s = doc::Selection::of_text(t);
  }
  std::optional<doc::TextSel> last_text;
};

TEST(ColorTarget, DecisionTableOfTargetsAndCommands) {
  // `text` is the expected answer of `colors_affect_text`; `target` and `with_defaults` are the
  // paints expected without and with the fallback to the paint of new shapes. `command` and
  // `params` are what applying "Brand Red" as a fill must send.
  struct Case {
    const char* what;
    std::function<void(Fixture&)> setup;
    bool text;
    std::optional<ColorTarget> target;
    std::optional<ColorTarget> with_defaults;
    const char* command;
    Json params;
  };
  // A new frame has neither fill nor stroke.
  const ColorTarget rect_paint{"[None]", 1.0f, "[None]", 1.0f};
  const ColorTarget text_paint{"[Black]", 1.0f, "[None]", 1.0f};
  const ColorTarget new_shapes{"[None]", 1.0f, "[Black]", 1.0f};
  // Text takes the swatch as a character attribute inside "attrs", objects take it as a plain
  // "swatch".
  const Json fill_attrs{{"attrs", {{"fill", "Brand Red"}}}};
  const Json fill_swatch{{"swatch", "Brand Red"}};
  const std::vector<Case> cases = {
      {"a caret alone, Formatting Affects Text off",
       [](Fixture& f) { f.text(2, 2); }, true, text_paint, text_paint, "type.char", fill_attrs},
      {"a rectangle and a text frame, Formatting Affects Text on",
       [](Fixture& f) {
         f.k.app.state.formatting_affects_text = true;
         f.k.select({f.rect, f.frame});
       },
       true, text_paint, text_paint, "type.char", fill_attrs},
      {"a rectangle and a text frame, Formatting Affects Text off",
       [](Fixture& f) { f.k.select({f.rect, f.frame}); }, false, rect_paint, rect_paint, "object.fill", fill_swatch},
      {"rectangles only, Formatting Affects Text on",
       [](Fixture& f) {
         f.k.app.state.formatting_affects_text = true;
         f.k.select({f.rect});
       },
       false, rect_paint, rect_paint, "object.fill", fill_swatch},
      {"an id naming no item beside a text frame is skipped",
       [](Fixture& f) {
         // No item has this id. Skipping it leaves just the text frame, so the colour still goes
         // to text.
         f.k.app.state.formatting_affects_text = true;
         f.k.select({doc::ItemId{999999}, f.frame});
       },
       true, text_paint, text_paint, "type.char", fill_attrs},
      {"table cells only",
       [](Fixture& f) {
         // The selection is emptied first so that cells are all it holds. Unlike an empty
         // selection, this one gets no default paint either.
         f.sel() = doc::Selection{};
         f.sel().cells = doc::TableSel{};
       },
       false, std::nullopt, std::nullopt, "object.fill", fill_swatch},
      {"nothing selected", [](Fixture& f) { f.k.select({}); }, false, std::nullopt, new_shapes, "object.fill",
       fill_swatch},
      {"no document",
       [](Fixture& f) {
         while (f.k.app.session.active()) f.k.app.session.close_document(0);
       },
       false, std::nullopt, std::nullopt, "object.fill", fill_swatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fixture for each case, because a setup may switch the text preference on or close
    // the document.
    Fixture f;
    f.k.select({});
    c.setup(f);
    // The three queries come before `apply_swatch`, which would change the very paint they report.
    EXPECT_EQ(colors_affect_text(f.k.app), c.text);
    EXPECT_EQ(color_target(f.k.app), c.target);
    EXPECT_EQ(color_target_or_defaults(f.k.app), c.with_defaults);
    (void)apply_swatch(f.k.app, false, "Brand Red");
    const std::vector<kit::Ran> runs = f.k.take_runs();
    // One command is sent in every case, even with table cells or no document, where there is no
    // target to show; its outcome is ignored here.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, c.command);
    EXPECT_EQ(runs[0].params, c.params);
  }
}

// Fill and stroke must both be strings: null, an array or a missing key gives no target at all.
// Tints are more lenient and fall back to 1 when absent or not a number, but an integer 0 is a
// real tint and must not be mistaken for a missing one.
TEST(ColorTarget, TheTextQuerysAnswerGivesATargetOnlyWithStringColours) {
  struct Case {
    const char* what;
    Json chars;
    std::optional<ColorTarget> want;
  };
  const Case cases[] = {
      {"plain", {{"fill", "A"}, {"stroke", "B"}}, ColorTarget{"A", 1.0f, "B", 1.0f}},
      {"tints, integer and float", {{"fill", "A"}, {"stroke", "B"}, {"fillTint", 0}, {"strokeTint", 0.25}},
       ColorTarget{"A", 0.0f, "B", 0.25f}},
      {"a tint that is no number", {{"fill", "A"}, {"stroke", "B"}, {"fillTint", "half"}, {"strokeTint", nullptr}},
       ColorTarget{"A", 1.0f, "B", 1.0f}},
      {"a mixed fill", {{"fill", nullptr}, {"stroke", "B"}}, std::nullopt},
      {"a mixed stroke", {{"fill", "A"}, {"stroke", Json::array({"B", "C"})}}, std::nullopt},
      {"no stroke", {{"fill", "A"}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(text_target_of(Json{{"chars", c.chars}}), c.want) << c.what;
  // An answer without "chars", or a null one, gives no target instead of failing.
  EXPECT_EQ(text_target_of(Json{{"para", Json::object()}}), std::nullopt);
  EXPECT_EQ(text_target_of(Json()), std::nullopt);
}

TEST(ColorTarget, ATextTintIsSentBesideItsColourAndReadBack) {
  Fixture f;
  // Covers only the first of the two characters, so the tint is applied to part of the text.
  f.text(0, 1);
  ASSERT_TRUE(apply_swatch(f.k.app, true, "Brand Blue", 0.25f));
  const std::vector<kit::Ran> runs = f.k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  // 0.25 has an exact binary form, so the float that was passed in equals the double in the JSON.
  EXPECT_EQ(runs[0].params, (Json{{"attrs", {{"stroke", "Brand Blue"}, {"strokeTint", 0.25}}}}));
  f.text(0, 1);
  const std::optional<ColorTarget> t = color_target(f.k.app);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->stroke, "Brand Blue");
  EXPECT_FLOAT_EQ(t->stroke_tint, 0.25f);
  EXPECT_EQ(color_target_or_defaults(f.k.app), t) << "text is selected: no defaults";
}

TEST(ColorTarget, TintsTravelAsGivenAndTheFirstItemsTintsShow) {
  Fixture f;
  const doc::ItemId second = f.k.rectangle({220, 100, 260, 140});
  (void)f.k.take_runs();
  f.k.select({f.rect});
  ASSERT_TRUE(apply_swatch(f.k.app, false, "Brand Red", 0.5f));
  f.k.select({second});
  ASSERT_TRUE(apply_swatch(f.k.app, true, "Brand Blue", 0.75f));
  std::vector<kit::Ran> runs = f.k.take_runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].params, (Json{{"swatch", "Brand Red"}, {"tint", 0.5}}));
  EXPECT_EQ(runs[1].id, "object.stroke");
  EXPECT_EQ(runs[1].params, (Json{{"swatch", "Brand Blue"}, {"tint", 0.75}}));
  // The order of selection decides what shows: with the rectangle first it is its red fill at 0.5,
  // and with the order reversed the other item's blue stroke at 0.75. Nothing is mixed from the
  // two.
  f.k.select({f.rect, second});
  EXPECT_EQ(color_target(f.k.app), (ColorTarget{"Brand Red", 0.5f, "[None]", 1.0f}));
  f.k.select({second, f.rect});
  EXPECT_EQ(color_target(f.k.app), (ColorTarget{"[None]", 1.0f, "Brand Blue", 0.75f}));
}

TEST(ColorTarget, WhatIsRemembered) {
  Fixture f;
  const state::UiState& s = f.k.app.state;
  struct Step {
    const char* name;
    std::optional<std::string> colour, gradient;
  };
  // The steps build on each other, so their order matters. A gradient leaves the last colour alone
  // and a colour leaves the last gradient alone; "[None]" and an unknown name change neither,
  // while a tint swatch and "[Paper]" count as colours.
  const Step steps[] = {
      {"Brand Red", "Brand Red", std::nullopt},
      {"Sky", "Brand Red", "Sky"},
      {"[None]", "Brand Red", "Sky"},
      {"Red 50%", "Red 50%", "Sky"},
      {"No Such Swatch", "Red 50%", "Sky"},
      {"[Paper]", "[Paper]", "Sky"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    (void)apply_swatch(f.k.app, false, step.name);
    EXPECT_EQ(s.last_color, step.colour);
    EXPECT_EQ(s.last_gradient, step.gradient);
  }
  // The unknown name still ran, and the engine refused it.
  const std::vector<kit::Ran> runs = f.k.take_runs();
  ASSERT_EQ(runs.size(), std::size(steps));
  // Index 4 is the position of "No Such Swatch" in `steps` and has to follow it if the list is
  // reordered.
  EXPECT_FALSE(runs[4].outcome.has_value());
  EXPECT_EQ(runs[4].params, (Json{{"swatch", "No Such Swatch"}}));
}

TEST(ColorTarget, EachApplicationIsOneUndoStep) {
  Fixture f;
  // Runs a gesture and takes it back with one undo. The gestures also set the selection, which
  // must not show in the document's text or count as an undo step.
  const auto check = [&](const char* what, std::function<void()> gesture) {
    SCOPED_TRACE(what);
    const std::string before = f.k.document_json();
    gesture();
    // If the gesture had changed nothing, the undo below would take back an earlier step from the
    // fixture's setup instead.
    ASSERT_NE(f.k.document_json(), before) << "the gesture changed nothing";
    ASSERT_TRUE(f.k.app.run("edit.undo", Json::object()));
    EXPECT_EQ(f.k.document_json(), before);
  };
  check("a fill on objects", [&] {
    f.k.select({f.rect});
    (void)apply_swatch(f.k.app, false, "Brand Red", 0.5f);
  });
  check("a stroke on objects", [&] {
    f.k.select({f.rect});
    (void)apply_swatch(f.k.app, true, "Sky");
  });
  check("a fill on text", [&] {
    f.text(0, 2);
    (void)apply_swatch(f.k.app, false, "Red 50%");
  });
  // With nothing selected the swatch goes to the document's defaults, and that change must be
  // undoable like any other.
  check("the paint of new shapes", [&] {
    f.k.select({});
    (void)apply_swatch(f.k.app, false, "Grey 40");
  });
}

}  // namespace
}  // namespace vt::app_ui::panels
