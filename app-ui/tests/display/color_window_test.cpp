// The program on Xvfb with the Color and Gradient panels: over a table of window sizes, a double
// click on the Color panel's fill chip opens the picker, a hex typed there and confirmed changes
// the selected frame's fill in "document.inspect", a click on the panel's C track changes it
// again, the Gradient panel's ramp shows the pixels `paint_ramp` paints for the gradient, and a
// swatch dragged from the Swatches panel onto the floating Gradient panel's ramp adds its stop, and
// a click on the floating Color panel's spectrum fills the frame with an unnamed colour.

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
  (void)eventually([&] { return (now = fill_of(p, id)) != was; });
  return now;
}


/// The field `id` once two inspections with frames between them show it in the same place (a
/// panel whose rows changed lays out again), or none.
std::optional<std::array<double, 4>> placed_field(Program& p, std::string_view id) {
  std::optional<std::array<double, 4>> last;
  const bool placed = eventually([&] {
    const std::optional<std::array<double, 4>> now = field(p.result("ui.inspect"), id);
    if (now && now == last) return true;
    last = now;
    p.frames();
    return p.process.ended();
  });
  return placed && !p.process.ended() ? last : std::nullopt;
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
  ASSERT_TRUE(special_swatches_only(p, s.w, s.h)) << "no window, connection or new document";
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
  xdo(p, fmt::format("xdotool mousemove --window {} {} {}; xdotool click --repeat 2 --delay 80 1", p.window,
                     int((*chip)[0] + (*chip)[2] / 2), int((*chip)[1] + (*chip)[3] / 2)));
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

  // Sea dragged from the Swatches panel and let go below the middle of the ramp, away from both
  // stops: a stop of Sea at 50 %. The Gradient panel floats so that both panels show at once.
  p.command("window.panel.float", Json{{"panel", "gradient"}, {"x", 200}, {"y", 200}, {"width", 320}, {"height", 240}});
  const std::optional<std::array<double, 4>> floated = placed_field(p, "gradientBar");
  ASSERT_TRUE(floated) << p.result("ui.inspect")["panelFields"].dump();
  p.command("window.panel.float", Json{{"panel", "swatches"}, {"x", 700}, {"y", 120}, {"width", 300}, {"height", 520}});
  const std::optional<std::array<double, 4>> list = placed_field(p, "swatchList");
  ASSERT_TRUE(list) << p.result("ui.inspect")["panelFields"].dump();
  // Sea's row: where the chip column shows its colour.
  const std::optional<images::codec::Image> rows = read_png(p.screenshot(fmt::format("swatch-rows-{}.png", s.w)));
  ASSERT_TRUE(rows);
  const int chip_x = int((*list)[0]) + 12;
  int fy = -1;
  for (int y = int((*list)[1]); fy < 0 && y < int((*list)[1] + (*list)[3]) && std::uint32_t(y) < rows->height; ++y) {
    const std::size_t at = (std::size_t(y) * rows->width + std::size_t(chip_x)) * 4;
    if (std::abs(rows->data[at] - 0x20) <= 3 && std::abs(rows->data[at + 1] - 0x50) <= 3 && std::abs(rows->data[at + 2] - 0xe0) <= 3)
      fy = y + 4;
  }
  ASSERT_GE(fy, 0) << "Sea's chip is in the list";
  const int fx = int((*list)[0]) + 60;
  const int tx = int((*floated)[0] + (*floated)[2] / 2), ty = int((*floated)[1] + (*floated)[3] + 4);
  xdo(p, fmt::format("xdotool mousemove --window {0} {1} {2}; xdotool mousedown 1; "
                     "xdotool mousemove --window {0} {3} {4}; xdotool mousemove --window {0} {5} {6}; "
                     "xdotool mousemove --window {0} {7} {8}; xdotool mouseup 1",
                     p.window, fx, fy, fx + 10, fy + 10, (fx + tx) / 2, (fy + ty) / 2, tx, ty));
  color::Gradient with_sea = g;
  with_sea.stops.insert(with_sea.stops.begin() + 1, color::GradientStop::make(0.5f, color::Color::rgb8(0x20, 0x50, 0xe0)));
  const std::optional<std::array<double, 4>> after = placed_field(p, "gradientBar");
  ASSERT_TRUE(after);
  expect_ramp(p, *after, with_sea, fmt::format("ramp-dropped-{}.png", s.w));

  // The Color panel floating tall enough to show its spectrum: a click there fills the frame with
  // the colour under the pointer.
  p.command("window.panel.float", Json{{"panel", "color"}, {"x", 200}, {"y", 480}, {"width", 320}, {"height", 300}});
  const std::optional<std::array<double, 4>> spectrum = placed_field(p, "colorSpectrum");
  ASSERT_TRUE(spectrum) << p.result("ui.inspect")["panelFields"].dump();
  // A solid fill again: on a gradient the panel edits the selected stop.
  ASSERT_TRUE(p.command("object.fill", Json{{"swatch", "Sea"}}).is_object());
  click_centre(p, *spectrum);
  const std::string picked = fill_after(p, id, "Sea");
  EXPECT_NE(picked, "Sea");
  EXPECT_TRUE(picked.starts_with("R=") || picked.starts_with("C=") || picked.starts_with("L=")) << picked;
}

TEST(ColorWindow, ThePickerAndAChannelChangeTheFillAndTheRampShowsTheGradient) {
  for (const Size s : {Size{1280, 800}, Size{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", s.w, s.h));
    run_size(s);
  }
}

}  // namespace
}  // namespace vt::app_ui
