// The colour picker: its transitions as a table over the opening fields (a grey through "hex", a
// CMYK colour kept as stored until an RGB edit, hex typing keeping the model, K switching to CMYK,
// a bad hex touching only "hexEdit"), what OK sends and when it sends nothing, the double-click of
// the text Appearance chips opening it, and loading a colour profile.

#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/color_picker.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/dialog/picker_fields.h"
#include "app-ui/tests/panel_kit.h"
#include "color/settings.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs::color_picker {
namespace {

using Json = base::json::Value;
using color::Color;
using K = Edit::Kind;

// Builds the dialog straight from picker_fields, with no app and no document behind it, so the
// transitions can be tested as plain changes to the fields. An empty optional stands for no
// colour.
Dialog opened(const std::optional<Color>& c) {
  Dialog d;
  d.id = std::string(k_dialog);
  d.fields = panels::swatches::picker_fields(c, false);
  return d;
}

// Takes RGB from 0 to 255 and gives ink percentages from 0 to 100, the scales the dialog's fields
// use; the conversion itself works on 0 to 1. It reads the active intent at each call, so the
// expected inks follow the colour settings in force.
std::array<double, 4> managed(double r, double g, double b) {
  const auto c = Color::rgb(float(r / 255), float(g / 255), float(b / 255)).to_cmyk_managed(color::active_settings().intent);
  return {c[0] * 100.0, c[1] * 100.0, c[2] * 100.0, c[3] * 100.0};
}

// The size is asserted before the loop so that got[i] stays in range. A failed ASSERT leaves only
// this helper; the calling test goes on with its next check.
void expect_near(const Json& got, std::span<const double> want) {
  ASSERT_TRUE(got.is_array()) << got.dump();
  ASSERT_EQ(got.size(), want.size()) << got.dump();
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i].get<double>(), want[i], 1e-3) << got.dump();
}

TEST(ColorPicker, TransitionsFollowTheModelRules) {
  struct Case {
    const char* what;
    std::optional<Color> opened;
    Edit edit;
    std::string model;
    // When empty, the values are only required to be there, and they then serve as the base for
    // the CMYK and hex checks.
    std::optional<std::array<double, 3>> rgb;
    std::optional<std::array<double, 4>> cmyk;  // none: the managed conversion of the RGB values
    bool edited;
  };
  // Gray counts ink, not light: 0.4 ink leaves 0.6 light, and 0.6 * 255 = 153, which is 99 in hex.
  // The rows with an empty edit show that settling the opening fields does not count as editing.
  const Case cases[] = {
      {"a grey opens through hex", Color::gray(0.4f), {}, "rgb", std::array<double, 3>{153, 153, 153}, {}, false},
      {"no colour is black", std::nullopt, {}, "rgb", std::array<double, 3>{0, 0, 0}, {}, false},
      {"CMYK stays as stored", Color::cmyk(0, 0.25f, 1, 0.5f), {}, "cmyk", {}, std::array<double, 4>{0, 25, 100, 50},
       false},
      {"an RGB field switches to RGB and recomputes CMYK", Color::cmyk(0, 0.25f, 1, 0.5f),
       {.kind = K::rgb, .channel = 0, .value = 200, .text = {}}, "rgb", {}, {}, true},
      {"hex keeps the model", Color::cmyk(0, 0.25f, 1, 0.5f), {.kind = K::hex, .text = "ff0000"}, "cmyk",
       std::array<double, 3>{255, 0, 0}, {}, true},
      {"the square keeps the model", Color::rgb(0, 0, 1), {.kind = K::picker, .rgb = {10, 20, 30}, .text = {}}, "rgb",
       std::array<double, 3>{10, 20, 30}, {}, true},
      {"K switches to CMYK", Color::rgb(1, 1, 1), {.kind = K::cmyk, .channel = 3, .value = 50, .text = {}}, "cmyk", {},
       {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog d = opened(c.opened);
    apply(d, c.edit);
    EXPECT_EQ(d.s("model"), c.model);
    EXPECT_EQ(d.b("edited"), c.edited);
    const auto rgb = d.nums<3>("rgb");
    ASSERT_TRUE(rgb);
    if (c.rgb) expect_near(d.fields["rgb"], *c.rgb);
    // Stored inks are compared as they stand. Otherwise they must be the managed conversion of the
    // RGB values, except after a CMYK edit, where the inks are the source and RGB is derived from
    // them; that direction is checked after the loop.
    if (c.cmyk) expect_near(d.fields["cmyk"], *c.cmyk);
    else if (c.edit.kind != K::cmyk) expect_near(d.fields["cmyk"], managed((*rgb)[0], (*rgb)[1], (*rgb)[2]));
    // Adding 0.5 before the cast rounds to the nearest whole number, since the values are not
    // negative: 152.6 becomes 153 and prints as 99.
    EXPECT_EQ(d.s("hex"), fmt::format("#{:02x}{:02x}{:02x}", int((*rgb)[0] + 0.5), int((*rgb)[1] + 0.5),
                                      int((*rgb)[2] + 0.5)));
  }
  // K alone: the RGB values come from the inks, and OK sends the CMYK model form.
  Dialog k = opened(Color::rgb(1, 1, 1));
  // Channels count from 0, so 3 is K, and the value is a percentage. The other three inks keep
  // what white had been converted to, which is why they are read back below while K is written out
  // as 0.5.
  apply(k, {.kind = K::cmyk, .channel = 3, .value = 50, .text = {}});
  const std::array<double, 4> inks = *k.nums<4>("cmyk");
  EXPECT_NEAR(inks[3], 50.0, 1e-9);
  const color::Float3 rgb = Color::cmyk(float(inks[0] / 100), float(inks[1] / 100), float(inks[2] / 100), 0.5f).to_rgb();
  EXPECT_NEAR((*k.nums<3>("rgb"))[1], std::round(rgb[1] * 255.0), 1e-9);
  // The result has two layers: the outer one fails with a message, the inner one is empty when
  // there is nothing to send. Both must hold before the parameters can be read.
  const auto params = confirm_params(k);
  ASSERT_TRUE(params && *params);
  EXPECT_EQ((**params)["color"]["model"], "cmyk");
  EXPECT_NEAR((**params)["color"]["k"].get<double>(), 0.5, 1e-9);
  EXPECT_EQ((**params)["text"], false) << "no boolean \"text\" field";
}

TEST(ColorPicker, ABadHexOnlyKeepsTheTextAndUntouchedSendsNothing) {
  Dialog d = opened(Color::rgb8(10, 20, 30));
  // The empty edit fills in the derived fields first, so the snapshot compared below differs from
  // the later state only by what the bad hex did.
  apply(d, {});
  const Json before = d.fields;
  apply(d, {.kind = K::hex, .text = "zz"});
  EXPECT_EQ(d.s("hexEdit"), "zz");
  // Only these two keys may change. The snapshot is not stripped of them, so the comparison also
  // requires that settling wrote neither.
  d.fields.erase("hexEdit");
  d.fields.erase("edited");
  EXPECT_EQ(d.fields, before);
  const Dialog untouched = opened(Color::rgb8(10, 20, 30));
  const auto none = confirm_params(untouched);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  Dialog broken;
  // Marked as edited but holding neither "rgb" nor "cmyk" values, so OK has to report an error
  // under either model instead of sending a colour.
  broken.fields = {{"edited", true}, {"model", "cmyk"}, {"target", "fill"}};
  EXPECT_EQ(confirm_params(broken).error(), "no colour");
  broken.fields["model"] = "rgb";
  EXPECT_EQ(confirm_params(broken).error(), "no colour");
}

struct Picker : ::testing::Test {
  kit::PanelKit k;
  Action action = Action::none;
  // The colour settings belong to the whole process. They are copied before the test body runs and
  // put back by the destructor, which also runs when an ASSERT ends the test early.
  color::ColorSettings before = color::active_settings();
  ~Picker() override { EXPECT_TRUE(color::set_active(before)); }
  const doc::Document& doc() const { return *std::as_const(k.app.session).active()->doc; }
};

TEST_F(Picker, OkRunsOneObjectColorOnlyAfterAnEditAndOneUndoTakesItBack) {
  k.open_swatch_document();
  k.rectangle({100, 100, 200, 200});
  ASSERT_TRUE(k.app.run("object.fill", Json{{"swatch", "Brand Blue"}}));
  // Taken after the swatch fill, so the single undo at the end must land exactly here. A picker
  // that ran two undoable commands would stop short of it.
  const std::string before = k.document_json();
  open_color_picker(k.app, doc(), "Brand Blue", false, false);
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "colorPicker");
  EXPECT_EQ(k.app.dialog->s("model"), "cmyk") << "Brand Blue is CMYK";
  EXPECT_EQ(k.app.dialog->field("text")->get<bool>(), false);
  (void)k.take_runs();
  ASSERT_TRUE(dialogs::confirm(k.app));
  EXPECT_TRUE(k.take_runs().empty()) << "untouched: nothing sent";
  open_color_picker(k.app, doc(), "Brand Blue", false, false);
  apply(*k.app.dialog, {.kind = K::hex, .text = "#ff8000"});
  ASSERT_TRUE(dialogs::confirm(k.app));
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "object.color");
  EXPECT_EQ(runs[0].params["target"], "fill");
  EXPECT_EQ(runs[0].params["color"]["model"], "cmyk") << "hex typing keeps the model";
  EXPECT_FALSE(k.app.dialog);
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(k.document_json(), before);
}

TEST_F(Picker, FocusMovedThroughEveryFieldLeavesTheColourAsItWas) {
  for (const Color& c : {Color::cmyk(0.4f, 0.3f, 0.2f, 0.0f), Color::rgb8(153, 102, 51), Color::gray(0.4f)}) {
    SCOPED_TRACE(fmt::format("{} {}", c.value.index(), opened(c).fields.dump()));
    Dialog d = opened(c);
    // Settled before the snapshot, so that fields filled in by the first edit are not mistaken for
    // a change made by moving the focus.
    apply(d, {});
    const Json before = d.fields;
    k.body([&](ui::Area& a) { body(k.app, a.context, d, BodyArea{400.0f, 300.0f}, action); });
    k.step(2);
    // Puts the focus in the first field, from which the Tab presses go on. Each press gets a frame
    // of its own to take effect.
    ASSERT_TRUE(k.click("R"));
    // Through R, G, B, C, M, Y, K and the hex field, and round again.
    for (int i = 0; i < 10; ++i) {
      k.key("Tab");
      k.step(1);
    }
    // Clicking away takes the focus from the last field, and two frames let anything written on
    // leaving it arrive.
    k.click(ui::Vec2{700.0f, 550.0f});
    k.step(2);
    // Only the typed hex text is forgiven. "edited" stays in the comparison, so a field that
    // writes back its rounded display value, such as a whole percentage, is caught.
    d.fields.erase("hexEdit");
    EXPECT_EQ(d.fields, before);
    const auto params = confirm_params(d);
    ASSERT_TRUE(params);
    EXPECT_FALSE(*params) << "OK would change the colour";
  }
}

TEST_F(Picker, DoubleClickingATextAppearanceChipOpensItForTheText) {
  k.open_swatch_document();
  k.text_frame({100, 100, 300, 200}, "Hello");
  k.body([this](ui::Area& a) { panels::properties::text::text_appearance_section(k.app, a.context); });
  k.step(2);
  ASSERT_TRUE(k.double_click("text-fill-chip"));
  k.step(1);
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "colorPicker");
  EXPECT_EQ(k.app.dialog->s("target"), "fill");
  EXPECT_TRUE(k.app.dialog->b("text"));
}

TEST_F(Picker, LoadingAProfileKeepsOneEntryAtTheEndAndAFailureChangesNothing) {
  // A press profile of the system's, under a name no built-in profile has.
  const std::string path = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
  ASSERT_TRUE(std::filesystem::exists(path));
  // The path starts in front, so ending up last shows that loading moves an entry already there;
  // the second load shows that repeating it adds no duplicate. The "stale" string below must
  // likewise give way to the real list.
  k.app.state.color_profiles = {path, "/p/other.icc"};
  k.app.dialog = Dialog{.id = "colorSettings", .fields = {{"profiles", "stale"}}};
  load_color_profile(k.app, path);
  load_color_profile(k.app, path);
  EXPECT_EQ(k.app.state.status, "");
  EXPECT_EQ(k.app.state.color_profiles, (std::vector<std::string>{"/p/other.icc", path}));
  ASSERT_TRUE(k.app.dialog);
  const Json* profiles = k.app.dialog->field("profiles");
  ASSERT_TRUE(profiles && profiles->is_array()) << k.app.dialog->fields.dump();
  const auto settings = k.app.session.execute("color.settings", Json::object());
  ASSERT_TRUE(settings);
  EXPECT_EQ(*profiles, (*settings)["profiles"]);

  // Emptied so that the message checked at the end can only come from the failing load.
  k.app.state.status.clear();
  const std::string missing = path + ".missing";
  load_color_profile(k.app, missing);
  EXPECT_EQ(k.app.state.color_profiles, (std::vector<std::string>{"/p/other.icc", path}));
  EXPECT_EQ(*k.app.dialog->field("profiles"), *profiles);
  EXPECT_TRUE(k.app.state.status.starts_with("Color Settings: ")) << k.app.state.status;
}

}  // namespace
}  // namespace vt::app_ui::dialogs::color_picker
