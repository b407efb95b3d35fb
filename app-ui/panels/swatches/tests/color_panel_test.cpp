// The Color panel on the panel kit: the stop JSON both gradient panels send, the mode memory,
// one "object.color" per released channel drag taken back by one undo, the "[None]" paint, the
// spectrum's unnamed colour made a swatch, a gradient stop edited through "grad_sel", and the
// display memo converting each colour once per settings generation.

#include <gtest/gtest.h>
#include <imgui.h>

#include "app-ui/panels/color_panel.h"
#include "app-ui/tests/panel_kit.h"
#include "color/settings.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::panels::swatches {
namespace {

using Json = base::json::Value;
using color::Color;

// The three stops take different forms in the JSON: an RGB colour becomes a hex string, while CMYK
// and gray become objects with a "model" and their components. Fractions are sent as percentages,
// so a location of 0.25 reads 25 and a midpoint of 0.4 reads 40.
TEST(StopJson, CarriesPercentagesAndDropsTheSwatchOfARecolouredStop) {
  color::Gradient g;
  g.stops = {{0.25f, Color::rgb(1, 0, 0), 0.5f, 0.4f, std::string("Brand Red")},
             {1.0f, Color::cmyk(0.1f, 0.2f, 0.3f, 0.4f), 1.0f, 0.5f, std::nullopt},
             {1.0f, Color::gray(0.3f), 1.0f, 0.5f, std::nullopt}};
  Json stops = stops_json(g);
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_NEAR(stops[0]["location"].get<double>(), 25.0, 1e-5);
  EXPECT_NEAR(stops[0]["opacity"].get<double>(), 50.0, 1e-5);
  EXPECT_NEAR(stops[0]["midpoint"].get<double>(), 40.0, 1e-5);
  EXPECT_EQ(stops[0]["color"], "#ff0000");
  EXPECT_EQ(stops[0]["swatch"], "Brand Red");
  // A stop without a swatch leaves the key out altogether instead of sending null.
  EXPECT_FALSE(stops[1].contains("swatch"));
  EXPECT_EQ(stops[1]["color"]["model"], "cmyk");
  EXPECT_NEAR(stops[1]["color"]["k"].get<double>(), 0.4, 1e-6);
  // Exact equality works here because both sides widen the same float 0.3f to a double; a plain
  // 0.3 would differ.
  EXPECT_EQ(stops[2]["color"], (Json{{"model", "gray"}, {"k", 0.3f}}));
  const Json before = stops;
  set_stop_color(stops, 0, "#00ff00");
  EXPECT_FALSE(stops[0].contains("swatch"));
  EXPECT_EQ(stops[0]["color"], "#00ff00");
  // With three stops, 3 is the first index out of range and 7 lies well past it. Neither call may
  // grow the array.
  set_stop(stops, 3, "location", 5);
  set_stop_color(stops, 7, "#000000");
  EXPECT_EQ(stops.size(), 3u) << "an index beyond the array changes nothing";
  EXPECT_EQ(stops[1], before[1]);
  // Components are rounded to whole numbers: cyan 0.125 is 12.5 % and shows as 13, yellow 0.004 is
  // 0.4 % and shows as 0.
  EXPECT_EQ(stop_line(Color::rgb8(10, 20, 30)), "R=10 G=20 B=30");
  EXPECT_EQ(stop_line(Color::cmyk(0.125f, 0.5f, 0.004f, 1)), "C=13 M=50 Y=0 K=100");
  EXPECT_EQ(stop_line(Color::gray(0.26f)), "K=26");
}

// Makes the panel the kit's body, so every frame a test steps through draws it. The colour
// settings are shared by the whole process: they are copied when the fixture is built and put back
// in its destructor, which also runs after a failed assertion, so a later test does not inherit
// them.
struct ColorPanel : ::testing::Test {
  kit::PanelKit k;
  color::ColorSettings before = color::active_settings();
  void SetUp() override {
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      color_panel(k.app, area);
    });
  }
  ~ColorPanel() override { EXPECT_TRUE(color::set_active(before)); }
  // The value of the first accessible node with this label, or nothing when no such node was
  // drawn. Callers fall back to -1, which lies outside every range they accept, so a missing row
  // fails the check.
  std::optional<double> value_of(std::string_view name) {
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.label == name) return n.value;
    return std::nullopt;
  }
  // Needs an open document, and `rect` also needs a selected item: neither checks before
  // dereferencing.
  const doc::Document& doc() const { return *std::as_const(k.app.session).active()->doc; }
  const doc::Item& rect() const { return *doc().item(std::as_const(k.app.session).active()->selection.items.front()); }
};

TEST_F(ColorPanel, ThePromptWithoutADocumentAndTheModeByIntentUntilChosen) {
  k.step(2);
  EXPECT_TRUE(k.names().empty());
  k.open_filled_rectangle("Brand Red");
  EXPECT_EQ(color_mode(k.harness.tk, &doc()), ColorMode::cmyk) << "a print document";
  doc::Document web = doc();
  web.settings.intent = doc::Intent::web;
  // A remembered mode wins over the document's intent, so it is removed before the web copy is
  // asked for its default.
  k.harness.tk.memory().remove(ui::MemoryId::of("color_panel_mode"));
  EXPECT_EQ(color_mode(k.harness.tk, &web), ColorMode::rgb);
  EXPECT_EQ(color_mode(k.harness.tk, nullptr), ColorMode::rgb);
  set_color_mode(k.harness.tk, ColorMode::lab);
  EXPECT_EQ(color_mode(k.harness.tk, &web), ColorMode::lab) << "the choice holds for every document";
  EXPECT_EQ(color_mode(k.harness.tk, &doc()), ColorMode::lab);
}

TEST_F(ColorPanel, AChannelDragSendsOneObjectColorOnReleaseAndOneUndoTakesItBack) {
  k.open_filled_rectangle("Brand Red");
  set_color_mode(k.harness.tk, ColorMode::rgb);
  k.step(2);
  const std::string before = k.document_json();
  const std::optional<ui::Rect> track = k.find("G track");
  ASSERT_TRUE(track);
  // 0.1 of 255 is 25.5, so the tolerance takes both the exact value and the rounded 26.
  EXPECT_NEAR(value_of("G").value_or(-1), 26.0, 0.5) << "Brand Red's green 0.1";
  // The press lands two points inside the track's left end, and the drag stays on the track's
  // middle line up to half its width.
  const ui::Vec2 from{track->min.x + 2, kit::centre(*track).y};
  const ui::Vec2 to{track->min.x + track->width() * 0.5f, from.y};
  k.frame({ui::event::PointerMoved{from}});
  k.frame({ui::event::PointerButton{from, 0, true, {}}});
  // Four equal moves, the last exactly at `to`, so the release that follows adds no further
  // movement.
  for (int i = 1; i <= 4; ++i) k.frame({ui::event::PointerMoved{{from.x + (to.x - from.x) * float(i) / 4, from.y}}});
  EXPECT_TRUE(k.take_runs().empty()) << "nothing while the button is held";
  EXPECT_NEAR(value_of("G").value_or(-1), 127.0, 3.0) << "the number shows the value under the pointer";
  // The document must stay untouched during the drag: the value under the pointer is only
  // displayed until the release.
  EXPECT_EQ(rect().fill->swatch, "Brand Red");
  k.frame({ui::event::PointerButton{to, 0, false, {}}});
  k.step(2);
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "object.color");
  EXPECT_EQ(runs[0].params["target"], "fill");
  EXPECT_EQ(runs[0].params["text"], false);
  EXPECT_EQ(runs[0].params["color"]["model"], "rgb");
  EXPECT_NEAR(runs[0].params["color"]["g"].get<double>(), 0.5, 0.02);
  EXPECT_NEAR(runs[0].params["color"]["r"].get<double>(), 0.9, 1e-5) << "the other channels as shown";
  // The text was captured before the press, so a single undo reaching it shows that the drag left
  // no intermediate steps.
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(k.document_json(), before);
}

TEST_F(ColorPanel, NoneShowsOnlyTheSpectrumWhoseUnnamedColourCanBecomeASwatch) {
  k.open_filled_rectangle("[None]");
  set_color_mode(k.harness.tk, ColorMode::cmyk);
  k.step(2);
  EXPECT_FALSE(k.find("C"));
  EXPECT_FALSE(k.find("Tint"));
  EXPECT_FALSE(k.find("Add to Swatches"));
  const std::optional<ui::Rect> spectrum = k.find("Spectrum");
  ASSERT_TRUE(spectrum);
  // Halfway down the left edge: pure red.
  k.click(ui::Vec2{spectrum->min.x + 0.5f, kit::centre(*spectrum).y});
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  // At the left edge the hue is 0, and halfway down both saturation and brightness are 1, which
  // gives exactly 1, 0, 0.
  EXPECT_EQ(runs[0].params["color"], (Json{{"model", "rgb"}, {"r", 1.0f}, {"g", 0.0f}, {"b", 0.0f}}));
  k.step(2);
  const std::string unnamed = rect().fill->swatch;
  // A colour picked from the spectrum is stored as a hidden swatch, and the fill refers to it by
  // that swatch's name.
  ASSERT_TRUE(doc().swatch(unnamed) && doc().swatch(unnamed)->hidden);
  EXPECT_FALSE(k.find("Tint")) << "an unnamed colour has no tint row";
  EXPECT_TRUE(k.find("C"));
  ASSERT_TRUE(k.click("Add to Swatches"));
  // `take_runs` empties the record, so this count covers the button's command alone and not the
  // earlier spectrum click.
  runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "swatch.addToSwatches");
  EXPECT_EQ(runs[0].params, (Json{{"swatch", unnamed}, {"target", "fill"}}));
  k.step(2);
  EXPECT_TRUE(k.find("Tint")) << "named now";
}

TEST_F(ColorPanel, AGradientPaintEditsTheSelectedStopCappedAtTheLast) {
  k.open_filled_rectangle("Sky");
  // Index 99 is far beyond the gradient's stops; the panel must fall back to the last one instead
  // of ignoring the selection.
  set_grad_sel(k.harness.tk, {RampSel::Kind::stop, 99});
  set_color_mode(k.harness.tk, ColorMode::rgb);
  k.step(2);
  const color::Gradient* sky = color::resolve_gradient(*doc().swatches, "Sky");
  // At least two stops are needed, or the closing loop over the untouched ones would compare
  // nothing.
  ASSERT_TRUE(sky && sky->stops.size() >= 2);
  const std::optional<ui::Rect> spectrum = k.find("Spectrum");
  ASSERT_TRUE(spectrum);
  const ui::Vec2 at{kit::centre(*spectrum).x, spectrum->max.y - 0.5f};
  k.click(at);
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "object.gradient");
  EXPECT_EQ(runs[0].params["target"], "fill");
  const Json& stops = runs[0].params["stops"];
  ASSERT_EQ(stops.size(), sky->stops.size());
  // The expected colour comes from the panel's own spectrum function, given the click as fractions
  // of the spectrum's width and height.
  const color::Float3 picked = spectrum_at((at.x - spectrum->min.x) / spectrum->width(), (at.y - spectrum->min.y) / spectrum->height());
  // Near the bottom edge, nearly black (the pointer lands within a point of where it was sent).
  const std::optional<Color> sent = Color::from_hex(stops.back()["color"].get<std::string>());
  ASSERT_TRUE(sent) << "on the last stop, as hex";
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(sent->to_rgb()[i], picked[i], 10.0 / 255) << i;
  EXPECT_FALSE(stops.back().contains("swatch"));
  Json rest = stops_json(*sky);
  // Each stop but the last must be sent exactly as it was, swatch names included.
  for (std::size_t i = 0; i + 1 < sky->stops.size(); ++i) EXPECT_EQ(stops[i], rest[i]);
}

TEST_F(ColorPanel, TheMemoConvertsEachColourOncePerSettingsGeneration) {
  k.open_filled_rectangle("Brand Blue");
  set_color_mode(k.harness.tk, ColorMode::cmyk);
  k.step(2);
  // The counters only add up, so each check below compares the difference between two readings.
  const DisplayMemoStats a = display_memo_stats(k.harness.tk);
  k.step(3);
  const DisplayMemoStats b = display_memo_stats(k.harness.tk);
  // Four CMYK rows of 24 strips make 96 lookups a frame, 288 over three frames. It is a lower
  // bound, since other parts of the panel may look colours up too.
  EXPECT_GE(b.lookups - a.lookups, 3u * 96u) << "four rows of 24 strips a frame";
  EXPECT_EQ(b.conversions, a.conversions) << "nothing converted again";
  ASSERT_TRUE(color::set_active(color::ColorSettings{.cmyk = std::string(color::k_generic_cmyk_space)}));
  k.step(1);
  const DisplayMemoStats c = display_memo_stats(k.harness.tk);
  EXPECT_GE(c.conversions - b.conversions, 96u) << "new settings: every ramp colour afresh";
  set_display_memo(k.harness.tk, false);
  k.step(1);
  // With the memo off, even a single frame under unchanged settings has to convert all 96 strips
  // again.
  EXPECT_GE(display_memo_stats(k.harness.tk).conversions - c.conversions, 96u);
  set_display_memo(k.harness.tk, true);
}

TEST_F(ColorPanel, ATypedChannelNumberSendsOneColourClampedToItsRange) {
  k.open_filled_rectangle("Brand Red");
  set_color_mode(k.harness.tk, ColorMode::rgb);
  k.step(2);
  const std::string before = k.document_json();
  // A number dragged field takes typing after a double click; the value is clamped to 0–255.
  const auto type_into = [&](std::string_view letter, std::string_view text) {
    // A failed assertion here leaves only the lambda; the test itself carries on.
    ASSERT_TRUE(k.double_click(letter));
    // Selecting the whole field first makes the typed text replace the old number instead of being
    // added to it.
    k.frame({ui::testing::key("A", {.ctrl = true})});
    k.frame({ui::testing::key_up("A")});
    k.type(text);
    k.key("Enter");
    k.step(2);
  };
  struct Case {
    const char* typed;
    double sent;
  };
  // 200 is sent as 200/255, about 0.784, while 300 is cut to 255 and sent as 1.
  for (const Case c : {Case{"200", 200.0 / 255.0}, Case{"300", 1.0}}) {
    SCOPED_TRACE(c.typed);
    type_into("G", c.typed);
    const std::vector<kit::Ran> runs = k.take_runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, "object.color");
    EXPECT_NEAR(runs[0].params["color"]["g"].get<double>(), c.sent, 1e-3);
    EXPECT_NEAR(runs[0].params["color"]["r"].get<double>(), 0.9, 1e-5) << "the other channels as shown";
  }
  EXPECT_NEAR(value_of("G").value_or(-1), 255.0, 0.5);
  // Two numbers were entered, so two undos must lead back to the starting text.
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(k.document_json(), before) << "each typed number one undo step";
}

}  // namespace
}  // namespace vt::app_ui::panels::swatches
