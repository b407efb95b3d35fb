// The swatch, colour group and layer option dialogs on the panel kit's document: the colour
// fields' three conversions as tables, what opening seeds for each kind of swatch, the name that
// follows the values, the command each confirm sends (and the locked swatches that send none), a
// refused confirm keeping the dialog as typed, and one undo taking each confirm back.

#include <gtest/gtest.h>
#include <imgui.h>

#include "app-ui/dialogs/options.h"
#include "app-ui/tests/panel_kit.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs::options {
namespace {

using Json = base::json::Value;
using color::Color;

// Fields are in the units the dialog shows: RGB from 0 to 255, the others in percent. 0.5 of 255
// is 127.5 and rounds to 128; a cyan of 0.1234 is kept to one decimal, 12.3. Gray counts ink and
// not light, so 0.25 becomes K 25 in CMYK, and in RGB 0.75 × 255 = 191.25, written as 191. Without
// a model the colour's own is used.
TEST(OptionsColor, SetColorWritesEachModelRounded) {
  struct Case {
    Color color;
    std::optional<std::string_view> model;
    Json want;
  };
  const Case cases[] = {
      {Color::rgb(1.0f, 0.5f, 0.0f), {}, {{"mode", "rgb"}, {"r", 255}, {"g", 128}, {"b", 0}}},
      {Color::cmyk(0.1234f, 1.0f, 0.0f, 0.005f), {}, {{"mode", "cmyk"}, {"c", 12.3}, {"m", 100}, {"y", 0}, {"k", 0.5}}},
      {Color::gray(0.25f), {}, {{"mode", "gray"}, {"gray", 25}}},
      {Color::cmyk(0, 0, 0, 0.4f), "gray", {{"mode", "gray"}, {"gray", 40}}},
      {Color::gray(0.25f), "cmyk", {{"mode", "cmyk"}, {"c", 0}, {"m", 0}, {"y", 0}, {"k", 25}}},
      {Color::rgb(1.0f, 0.0f, 0.0f), "cmyk", {{"mode", "cmyk"}, {"c", 0}, {"m", 100}, {"y", 100}, {"k", 0}}},
      {Color::gray(0.25f), "rgb", {{"mode", "rgb"}, {"r", 191}, {"g", 191}, {"b", 191}}},
  };
  for (const Case& c : cases) {
    Json f = Json::object();
    set_color(f, c.color, c.model);
    SCOPED_TRACE(c.want.dump());
    // Numbers are compared with a tolerance and everything else exactly. The loop visits the
    // expected keys only, so the size check after it is what catches an extra one.
    for (auto it = c.want.begin(); it != c.want.end(); ++it)
      if (it->is_number())
        EXPECT_NEAR(f[it.key()].get<double>(), it->get<double>(), 1e-9) << it.key();
      else
        EXPECT_EQ(f[it.key()], *it);
    EXPECT_EQ(f.size(), c.want.size()) << f.dump();
  }
  // Writing a colour merges into the fields. `r` survives a switch to gray, so readers must go by
  // `mode` and not by which keys exist.
  Json kept{{"r", 7}};
  set_color(kept, Color::gray(0.5f));
  EXPECT_EQ(kept["r"], 7) << "other models' keys stay";
}

// The reverse of `set_color`, with out-of-range numbers clamped: `b` 510 is twice the maximum and
// gives 1, gray -5 gives 0. The keys of the chosen mode must all be there as JSON numbers; text
// `"255"` or a missing `b` gives none. The `lab` row shows that an unfamiliar mode can still be
// read through the CMYK keys.
TEST(OptionsColor, DialogColorReadsOnlyNumbersOfTheMode) {
  struct Case {
    Json fields;
    std::optional<Color> want;
  };
  const Case cases[] = {
      {{{"mode", "rgb"}, {"r", 255}, {"g", 0}, {"b", 510}}, Color::rgb(1, 0, 1)},
      {{{"mode", "gray"}, {"gray", 50}}, Color::gray(0.5f)},
      {{{"mode", "gray"}, {"gray", -5}}, Color::gray(0.0f)},
      {{{"mode", "cmyk"}, {"c", 0}, {"m", 100}, {"y", 0}, {"k", 0}}, Color::cmyk(0, 1, 0, 0)},
      {{{"mode", "lab"}, {"c", 0}, {"m", 100}, {"y", 0}, {"k", 0}}, Color::cmyk(0, 1, 0, 0)},
      {{{"mode", "rgb"}, {"r", "255"}, {"g", 0}, {"b", 0}}, std::nullopt},
      {{{"mode", "rgb"}, {"r", 1}, {"g", 0}}, std::nullopt},
      {{{"mode", 3}, {"gray", 50}}, std::nullopt},
      {{{"gray", 50}}, std::nullopt},
      {{{"mode", "gray"}, {"r", 0}, {"g", 0}, {"b", 0}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(dialog_color(c.fields), c.want) << c.fields.dump();
}

// This is the form sent to the engine, in fractions from 0 to 1 and not in dialog units. RGB is a
// bare array, gray an object with one key, and only CMYK names its model.
TEST(OptionsColor, ColorJsonKeepsTheModel) {
  EXPECT_EQ(color_json(Color::rgb(1, 0.5f, 0)), Json::array({1.0f, 0.5f, 0.0f}));
  EXPECT_EQ(color_json(Color::cmyk(0, 1, 0, 0.25f)),
            (Json{{"model", "cmyk"}, {"c", 0.0f}, {"m", 1.0f}, {"y", 0.0f}, {"k", 0.25f}}));
  EXPECT_EQ(color_json(Color::gray(0.4f)), (Json{{"gray", 0.4f}}));
}

// Drives real dialogs without a window: tests open one, change `fields` directly or through
// clicks, step frames to draw the body, then confirm and inspect the commands that were run.
struct Options : ::testing::Test {
  kit::PanelKit k;
  Action action = Action::none;
  void SetUp() override {
    k.open_swatch_document();
    k.body([this](ui::Area& a) {
      // The dialog is looked up anew on each frame because a successful confirm closes it, and
      // frames may be drawn after that.
      if (k.app.dialog) draw_body(k.app, a.context, *k.app.dialog, {500.0f, 500.0f}, action);
    });
  }
  // The returned reference is to the dialog held by the app, so it should be used only while that
  // dialog stays open.
  Dialog& open_swatch(std::string_view name) {
    const auto r = open_swatch_options(k.app, name);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    EXPECT_TRUE(k.app.dialog);
    return *k.app.dialog;
  }
  // Earlier runs are drained first, so the result holds only what this confirm sent. A command the
  // engine refuses is included too, with its error as the outcome.
  std::vector<kit::Ran> confirm_runs(Outcome* out = nullptr) {
    (void)k.take_runs();
    Outcome r = confirm(k.app);
    if (out) *out = std::move(r);
    return k.take_runs();
  }
  const doc::Document& doc() const { return *std::as_const(k.app.session).active()->doc; }
  // `before` is the whole document as JSON, taken ahead of the confirm. Exactly one undo is run,
  // so a confirm that took two undo steps would fail here.
  void undo_gives(const std::string& before) {
    ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
    EXPECT_EQ(k.document_json(), before);
  }
};

// A confirm that sends nothing is still a success and closes the dialog. `[Paper]` is the
// exception among the bracketed names: its colour can be edited, but its name can't.
TEST_F(Options, LockedSwatchesKeepTheirNameAndThreeRunNothing) {
  for (const char* name : {"[Black]", "[None]", "[Registration]"}) {
    SCOPED_TRACE(name);
    Dialog& d = open_swatch(name);
    EXPECT_EQ(d.s("kind"), "fixed");
    EXPECT_TRUE(d.b("locked"));
    // Widgets can be found only after frames have drawn them, hence the steps before each `find`.
    k.step(2);
    EXPECT_TRUE(k.find("Swatch Name"));
    EXPECT_FALSE(k.find("C")) << "no colour fields";
    Outcome out;
    EXPECT_TRUE(confirm_runs(&out).empty());
    EXPECT_TRUE(out);
    EXPECT_FALSE(k.app.dialog);
  }
  Dialog& paper = open_swatch("[Paper]");
  EXPECT_EQ(paper.s("kind"), "paper");
  k.step(2);
  EXPECT_TRUE(k.find("Color Mode")) << "the paper's colour is edited";
  EXPECT_FALSE(k.find("Color Type"));
  ASSERT_EQ(paper.s("mode"), "rgb");
  EXPECT_TRUE(k.find("G"));
  // The colour has to differ from the one opened for `color` to be sent. `to` must be absent,
  // since this swatch keeps its name.
  paper.fields["g"] = 200;
  const std::vector<kit::Ran> runs = confirm_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "swatch.options");
  EXPECT_FALSE(runs[0].params.contains("to"));
  EXPECT_TRUE(runs[0].params.contains("color"));
  EXPECT_TRUE(runs[0].outcome) << runs[0].outcome.error();
}

// The dialog holds the tint in percent and the command a fraction: 35 is sent as 0.35, and 150 is
// clamped to 1.0. No `color` key goes along, because the colour belongs to the base swatch.
TEST_F(Options, ATintSendsItsTintAndNoColourAndOneUndoTakesItBack) {
  k.add_swatch({"Red 35%", color::SwatchTint{"Brand Red", 0.35f}});
  Dialog& d = open_swatch("Red 35%");
  EXPECT_EQ(d.s("kind"), "tint");
  EXPECT_EQ(d.s("base"), "Brand Red");
  EXPECT_EQ(d.fields["tint"], 35);
  k.step(2);
  EXPECT_TRUE(k.find("Tint"));
  // Taken ahead of both confirms, though the undo at the end takes back only the second. The first
  // one resends the values already present, so it must leave the document's JSON as it was.
  const std::string before = k.document_json();
  k.app.dialog->fields["tint"] = 35;
  std::vector<kit::Ran> runs = confirm_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"name", "Red 35%"}, {"to", "Red 35%"}, {"tint", 0.35}}));
  // A new tint, clamped.
  open_swatch("Red 35%").fields["tint"] = 150;
  runs = confirm_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params["tint"], 1.0);
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  EXPECT_FLOAT_EQ(std::get<color::SwatchTint>(doc().swatch("Red 35%")->value).tint, 1.0f);
  undo_gives(before);
}

// The name is recomputed when the body is drawn, not when a field is written, so a step has to
// follow each change. With `nameWithValue` off, setting `c` to 20 leaves the name made for 50, and
// the confirm sends that older name together with the newer colour.
TEST_F(Options, TheNameFollowsTheValuesWhileNamedByValue) {
  Dialog& d = open_swatch("C=0 M=100 Y=0 K=0");
  ASSERT_EQ(d.s("kind"), "color");
  ASSERT_TRUE(d.b("nameWithValue"));
  // The colour at opening is kept in the engine's form.
  EXPECT_EQ(d.fields["origColor"], color_json(Color::cmyk(0, 1, 0, 0)));
  k.app.dialog->fields["c"] = 50;
  k.step();
  EXPECT_EQ(k.app.dialog->s("swatchName"), "C=50 M=100 Y=0 K=0");
  k.app.dialog->fields["nameWithValue"] = false;
  k.app.dialog->fields["c"] = 20;
  k.step();
  EXPECT_EQ(k.app.dialog->s("swatchName"), "C=50 M=100 Y=0 K=0") << "the last value name stays";
  const std::string before = k.document_json();
  const std::vector<kit::Ran> runs = confirm_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"name", "C=0 M=100 Y=0 K=0"},
                                  {"to", "C=50 M=100 Y=0 K=0"},
                                  {"color", color_json(Color::cmyk(0.2f, 1, 0, 0))},
                                  {"nameWithValue", false},
                                  {"spot", false}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  const color::Swatch* renamed = doc().swatch("C=50 M=100 Y=0 K=0");
  ASSERT_TRUE(renamed);
  // 20 percent travels as 0.2 through JSON and has to compare exactly equal to the float colour
  // built here.
  EXPECT_EQ(std::get<color::SwatchColor>(renamed->value).color, Color::cmyk(0.2f, 1, 0, 0))
      << "the engine reads the sent form back to the same colour";
  undo_gives(before);
}

// Whether to send a colour is decided by its JSON form and not by whether the mode was touched.
// The switch to RGB and back rewrites the fields through two conversions, which can move the
// values.
TEST_F(Options, AModelSwitchAndBackSendsTheColourOnlyWhenItsJsonChanged) {
  Dialog& d = open_swatch("Brand Blue");
  EXPECT_EQ(d.s("colorType"), "spot");
  // Unchanged: no colour.
  std::vector<kit::Ran> runs = confirm_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].params.contains("color"));
  EXPECT_EQ(runs[0].params["spot"], true);
  // Through the Color Mode combo to RGB and back to CMYK.
  open_swatch("Brand Blue");
  k.step(2);
  for (const char* mode : {"RGB", "CMYK"}) {
    ASSERT_TRUE(k.click("Color Mode"));
    ASSERT_TRUE(k.click(mode)) << mode;
    k.step();
  }
  EXPECT_EQ(k.app.dialog->s("mode"), "cmyk");
  const std::optional<Color> back = dialog_color(k.app.dialog->fields);
  ASSERT_TRUE(back);
  runs = confirm_runs();
  ASSERT_EQ(runs.size(), 1u);
  // The expectation is worked out from the fields as they now stand, against this swatch's opening
  // colour. The next line then pins that they do differ, so the comparison can't pass with nothing
  // changed.
  EXPECT_EQ(runs[0].params.contains("color"), color_json(*back) != color_json(Color::cmyk(1, 0.6f, 0, 0)));
  EXPECT_TRUE(runs[0].params.contains("color")) << "plain conversions do not round-trip this blue";
}

// Renaming to a name already taken makes the engine refuse. The command is recorded all the same,
// the dialog stays open with the typed values, and `status` carries the same text as the returned
// error.
TEST_F(Options, ARefusedConfirmStaysOpenAsTypedWithTheEnginesText) {
  Dialog& d = open_swatch("Brand Red");
  d.fields["swatchName"] = "Brand Blue";
  d.fields["r"] = 10;
  Outcome out;
  const std::vector<kit::Ran> runs = confirm_runs(&out);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_FALSE(out);
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->s("status"), out.error());
  EXPECT_FALSE(out.error().empty());
  EXPECT_EQ(k.app.dialog->s("swatchName"), "Brand Blue");
  EXPECT_EQ(k.app.dialog->fields["r"], 10);
  k.step(2);
  // A swatch deleted while its dialog is open.
  open_swatch("Grey 40");
  // The swatch disappears behind the open dialog, so the confirm must fail in the ordinary way,
  // with its message in `status`.
  ASSERT_TRUE(k.app.run("swatch.delete", Json{{"name", "Grey 40"}}));
  (void)confirm_runs(&out);
  EXPECT_FALSE(out);
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->s("status"), out.error());
}

// Each opener has to find its target before it replaces the current dialog, so after three
// failures `Sky` is still open. Group names are case-sensitive: `brand` does not find `Brand`.
TEST_F(Options, OpeningFailsWithoutTouchingTheOpenDialog) {
  open_swatch("Sky");
  EXPECT_EQ(k.app.dialog->s("kind"), "gradient");
  EXPECT_EQ(open_swatch_options(k.app, "Nope").error(), "no swatch `Nope`");
  EXPECT_EQ(open_color_group_options(k.app, "brand").error(), "no color group `brand`");
  EXPECT_EQ(open_layer_options(k.app, 987654).error(), "no such layer");
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->s("name"), "Sky");
  // Through the interface commands.
  EXPECT_EQ(k.app.run("app.swatchOptionsDialog", Json{{"name", 3}}).error(), "no swatch ``");
  ASSERT_TRUE(k.app.run("app.colorGroupOptionsDialog", Json{{"name", "Brand"}}));
  EXPECT_EQ(k.app.dialog->id, "colorGroupOptions");
  // An id of -1 opens the active layer.
  ASSERT_TRUE(k.app.run("app.layerOptionsDialog", Json{{"id", -1}}));
  EXPECT_EQ(k.app.dialog->fields["id"], std::as_const(k.app.session).active()->active_layer.value);
  ASSERT_TRUE(k.app.run("file.close", Json::object()));
  ASSERT_FALSE(std::as_const(k.app.session).active());
  EXPECT_EQ(open_swatch_options(k.app, "Sky").error(), "no document open");
}

// The typed name is trimmed before it is compared and before it is sent. `  Brand \t` is therefore
// no change and runs nothing, while ` Core ` is sent as `Core`.
TEST_F(Options, AColourGroupRenamedOnlyWhenTheTrimmedNameChanged) {
  ASSERT_TRUE(open_color_group_options(k.app, "Brand"));
  k.step(2);
  EXPECT_TRUE(k.find("Name"));
  k.app.dialog->fields["groupName"] = "  Brand \t";
  Outcome out;
  EXPECT_TRUE(confirm_runs(&out).empty());
  EXPECT_TRUE(out);
  const std::string before = k.document_json();
  ASSERT_TRUE(open_color_group_options(k.app, "Brand"));
  k.app.dialog->fields["groupName"] = " Core ";
  const std::vector<kit::Ran> runs = confirm_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "swatch.renameColorGroup");
  EXPECT_EQ(runs[0].params, (Json{{"name", "Brand"}, {"to", "Core"}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  EXPECT_EQ(doc().color_groups[0].name, "Core");
  undo_gives(before);
}

// Two fallbacks must be kept apart. A valid colour outside the list is `Custom`, even when one
// component is off by 1. A value that is no colour at all, with two components, a 256 or a
// fraction, is named `Black`, as is a null pointer.
TEST(LayerColors, NamesByExactColour) {
  const auto name = [](Json v) { return std::string(layer_color_name(&v)); };
  EXPECT_EQ(name(Json::array({255, 153, 0})), "Gold");
  EXPECT_EQ(name(Json::array({128, 128, 128})), "Gray");
  EXPECT_EQ(name(Json::array({43, 155, 255})), "Light Blue");
  EXPECT_EQ(name(Json::array({255, 153, 1})), "Custom");
  EXPECT_EQ(name(Json::array({128, 128})), "Black");
  EXPECT_EQ(name(Json::array({256, 0, 0})), "Black");
  EXPECT_EQ(name(Json::array({1.5, 0, 0})), "Black");
  EXPECT_EQ(layer_color_name(nullptr), "Black");
  ASSERT_EQ(layer_colors().size(), 16u);
  // Also proves the list free of two names for one colour, since the lookup could return only one
  // of them.
  for (const LayerColor& c : layer_colors()) {
    Json v = Json::array({c.rgb[0], c.rgb[1], c.rgb[2]});
    EXPECT_EQ(layer_color_name(&v), c.name) << "every fixed colour names itself";
  }
}

// All the settings travel in a single command, which is what makes one undo enough to restore
// them.
TEST_F(Options, TheLayerDialogSendsEveryKeyInOneLayerSet) {
  const engine::DocState& state = *std::as_const(k.app.session).active();
  const std::uint64_t id = state.active_layer.value;
  ASSERT_TRUE(k.app.run("app.layerOptionsDialog", Json{{"id", id}}));
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "layerSettings");
  k.step(2);
  // The Color list writes the fixed colour chosen.
  ASSERT_TRUE(k.click("Color"));
  ASSERT_TRUE(k.click("Gray"));
  k.step();
  EXPECT_EQ(k.app.dialog->fields["rgb"], Json::array({128, 128, 128}));
  // Bound after the clicks and steps, so the edits below go into the dialog as those left it.
  Dialog& d = *k.app.dialog;
  d.fields["name"] = " Art ";
  d.fields["visible"] = false;
  d.fields["locked"] = true;
  d.fields["printable"] = false;
  d.fields["showGuides"] = false;
  d.fields["suppressWrapWhenHidden"] = true;
  // Taking this after the field edits is fine: they live in the dialog, and the document changes
  // only on confirm.
  const std::string before = k.document_json();
  const std::vector<kit::Ran> runs = confirm_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "layer.set");
  // The name is sent with its spaces, ` Art `, unlike a colour group's name, which is trimmed.
  EXPECT_EQ(runs[0].params, (Json{{"id", id},
                                  {"name", " Art "},
                                  {"color", Json::array({128, 128, 128})},
                                  {"visible", false},
                                  {"locked", true},
                                  {"printable", false},
                                  {"showGuides", false},
                                  {"suppressWrapWhenHidden", true}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  const doc::Layer& l = doc().layers.front();
  EXPECT_EQ(l.color, (std::array<std::uint8_t, 3>{128, 128, 128}));
  EXPECT_FALSE(l.visible);
  EXPECT_TRUE(l.locked);
  EXPECT_FALSE(l.printable);
  EXPECT_FALSE(l.show_guides);
  EXPECT_TRUE(l.suppress_wrap_when_hidden);
  undo_gives(before);
  // A refused name keeps the dialog as typed.
  ASSERT_TRUE(open_layer_options(k.app, id));
  // An empty name is sent on and refused. The dialog must keep the empty text and not restore the
  // old name.
  k.app.dialog->fields["name"] = "";
  Outcome out;
  (void)confirm_runs(&out);
  ASSERT_FALSE(out);
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->s("status"), out.error());
  EXPECT_EQ(k.app.dialog->s("name"), "");
}

}  // namespace
}  // namespace vt::app_ui::dialogs::options
