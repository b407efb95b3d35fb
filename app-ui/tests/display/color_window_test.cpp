// The program on Xvfb with the Color and Gradient panels: over a table of window sizes, a double
// click on the Color panel's fill chip opens the picker, a hex typed there and confirmed changes
// the selected frame's fill in "document.inspect", a click on the panel's C track changes it
// again, and the Gradient panel's ramp shows the pixels `paint_ramp` paints for the gradient.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "app-ui/panels/gradient_panel.h"
#include "app-ui/tests/display/program_kit.h"
#include "color/gradient.h"

namespace vt::app_ui {
namespace {

/// The fill once it differs from `was` (five seconds at most).
std::string fill_after(Program& p, std::uint64_t id, const std::string& was) {
  std::string now;
  for (int i = 0; i < 100 && (now = fill_of(p, id)) == was; ++i) std::this_thread::sleep_for(50ms);
  return now;
}


/// The field `id` once two inspections a tenth of a second apart show it in the same place (a
/// panel whose rows changed lays out again), or none.
std::optional<std::array<double, 4>> placed_field(Program& p, std::string_view id) {
  std::optional<std::array<double, 4>> last;
  for (int i = 0; i < 60; ++i) {
    const std::optional<std::array<double, 4>> now = field(p.result("ui.inspect"), id);
    if (now && now == last) return now;
    last = now;
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

/// Each pixel across the middle of the bar, at strip centres, against the strip's colour.
void expect_ramp(Program& p, const std::array<double, 4>& bar, const color::Gradient& g, const std::string& name) {
  const std::optional<images::codec::Image> shot = read_png(p.screenshot(name));
  ASSERT_TRUE(shot);
  const int y = int(bar[1] + bar[3] / 2);
  int checked = 0;
  for (int j = 1; j <= panels::swatches::k_ramp_strips; j += 5) {
    const double x0 = bar[0] + bar[2] * (j - 1) / 96.0, x1 = bar[0] + bar[2] * j / 96.0;
    const int x = int(std::floor((x0 + x1) / 2));
    if (x <= int(x0) || x + 1 >= int(x1) + 1) continue;  // a strip narrower than a pixel
    const color::RampEntry e = g.sample((float(j) - 0.5f) / 96.0f);
    const color::Float3 rgb = e.color.to_rgb();
    const std::size_t at = (std::size_t(y) * shot->width + std::size_t(x)) * 4;
    for (std::size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(shot->data[at + c], int(std::min(255.0f, std::max(0.0f, rgb[c] * 255.0f))), 1)
          << "strip " << j << " channel " << c << " at x " << x;
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

struct Size {
  int w, h;
};

void run_size(const Size& s) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(s.w, s.h));
  ASSERT_TRUE(p.command("file.new", Json{{"preset", "Letter"}}).is_object());
  const Json fresh = p.command("document.inspect");
  for (const Json& n : fresh["swatches"])
    if (!n.get<std::string>().starts_with("[")) p.command("swatch.delete", Json{{"name", n}});
  ASSERT_TRUE(p.command("swatch.create", Json{{"name", "Sea"}, {"color", "#2050e0"}}).is_object());
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({100.0, 100.0, 300.0, 300.0})}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  const std::uint64_t id = made["id"].get<std::uint64_t>();
  p.command("selection.set", Json{{"ids", {id}}});
  ASSERT_TRUE(p.command("object.fill", Json{{"swatch", "Sea"}}).is_object());

  // The picker from the Color panel's fill chip.
  p.command("window.panel", Json{{"panel", "color"}});
  Json shown = p.settled([](const Json& i) { return field(i, "colorChip:fill").has_value(); });
  const std::optional<std::array<double, 4>> chip = field(shown, "colorChip:fill");
  ASSERT_TRUE(chip) << shown["panelFields"].dump();
  xdo(p, fmt::format("xdotool mousemove --window {} {} {}; sleep 0.3; xdotool click --repeat 2 --delay 80 1; sleep 0.3",
                     p.window, int((*chip)[0] + (*chip)[2] / 2), int((*chip)[1] + (*chip)[3] / 2)));
  shown = p.settled([](const Json& i) { return i["dialog"].is_object() && field(i, "colorPickerHex").has_value(); });
  ASSERT_EQ(shown["dialog"]["id"], "colorPicker") << shown["dialog"].dump();
  // Measured before it is placed: the field where the placed dialog shows it.
  ASSERT_TRUE(dialog_rect(p).is_array());
  shown = p.result("ui.inspect");
  const std::optional<std::array<double, 4>> hex = field(shown, "colorPickerHex");
  ASSERT_TRUE(hex);
  type_into(p, int((*hex)[0] + (*hex)[2] / 2), int((*hex)[1] + (*hex)[3] / 2), "33cc66");
  // Return confirms the dialog; should it stay open with the colour typed, OK does.
  shown = p.settled([](const Json& i) {
    return i["dialog"].is_null() || i["dialog"]["fields"].value("hex", "") == "#33cc66";
  });
  if (shown["dialog"].is_object())
    if (const Json r = dialog_rect(p); r.is_array()) click_ok(p, r);
  std::string fill = fill_after(p, id, "Sea");
  EXPECT_EQ(fill, "R=51 G=204 B=102") << p.result("ui.inspect")["status"].dump();

  // The panel shows the new fill in CMYK (C 75, M 0, Y 50, K 20): a click halfway along the C track
  // makes it C 50 at once.
  p.settled([](const Json& i) { return i["dialog"].is_null(); });
  const std::optional<std::array<double, 4>> track = placed_field(p, "colorChannel:C");
  ASSERT_TRUE(track);
  click_centre(p, *track);
  EXPECT_EQ(fill_after(p, id, fill), "C=50 M=0 Y=50 K=20");

  // A gradient from white to Sea's blue, shown on the Gradient panel's ramp.
  ASSERT_TRUE(p.command("object.gradient", Json{{"stops", Json::array({Json{{"location", 0}, {"color", "#ffffff"}},
                                                                       Json{{"location", 100}, {"color", "#2050e0"}}})}})
                  .is_object());
  p.command("window.panel", Json{{"panel", "gradient"}});
  const std::optional<std::array<double, 4>> bar = placed_field(p, "gradientBar");
  ASSERT_TRUE(bar) << p.result("ui.inspect")["panelFields"].dump();
  color::Gradient g;
  g.stops = {color::GradientStop::make(0, color::Color::rgb8(255, 255, 255)),
             color::GradientStop::make(1, color::Color::rgb8(0x20, 0x50, 0xe0))};
  expect_ramp(p, *bar, g, fmt::format("ramp-{}.png", s.w));
}

TEST(ColorWindow, ThePickerAndAChannelChangeTheFillAndTheRampShowsTheGradient) {
  for (const Size s : {Size{1280, 800}, Size{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", s.w, s.h));
    run_size(s);
  }
}

}  // namespace
}  // namespace vt::app_ui
