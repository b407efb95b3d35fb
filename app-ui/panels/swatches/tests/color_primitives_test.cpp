// The colour pieces the Color and Gradient panels share: the premultiplying formula over every
// channel and alpha, the ramp drag's saturating index, the spectrum against Python's colorsys, and
// the panel's Lab line and managed CMYK against LittleCMS's transicc on the same profiles, and the
// display memo against a fresh conversion over settings changes and re-registered profiles.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "app-ui/panels/color_primitives.h"
#include "base/tests/tool_run.h"
#include "cms/builtin.h"
#include "cms/write.h"
#include "color/lab.h"
#include "color/settings.h"
#include "render/tests/transicc.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::panels::swatches {
namespace {

TEST(Color32, PremultipliesEveryChannelAndAlphaToTheNearestInteger) {
  for (unsigned c = 0; c < 256; ++c)
    for (unsigned a = 0; a < 256; ++a)
      ASSERT_EQ(premultiply(std::uint8_t(c), std::uint8_t(a)), std::uint8_t(std::lround(double(c * a) / 255.0)))
          << c << " " << a;
  const color::Color white = color::Color::rgb(1, 1, 1);
  EXPECT_EQ(color32(white, 0.5f), (ui::Premul{127, 127, 127, 127}));
  EXPECT_EQ(color32(color::Color::rgb(0.2f, 0.6f, 1), 0.0f), (ui::Premul{0, 0, 0, 0}));
  EXPECT_EQ(color32(color::Color::rgb(0.2f, 0.6f, 1), 1.0f), (ui::Premul{51, 153, 255, 255}));
  // Just above 254/255 is opaque and unscaled; 254/255 itself is premultiplied.
  EXPECT_EQ(color32(color::Color::rgb(0.2f, 0.6f, 1), 254.5f / 255.0f), (ui::Premul{51, 153, 255, 255}));
  EXPECT_EQ(color32(color::Color::rgb(0.2f, 0.6f, 1), 254.0f / 255.0f), (ui::Premul{51, 152, 254, 254}));
  // Truncated toward zero, negatives and NaN 0.
  EXPECT_EQ(unit_byte(0.999f), 254);
  EXPECT_EQ(unit_byte(-0.5f), 0);
  EXPECT_EQ(unit_byte(std::nanf("")), 0);
  EXPECT_EQ(unit_byte(7.0f), 255);
}

TEST(LiveDrag, KeepsOnlyDragsThatStillNameStops) {
  using K = RampSel::Kind;
  struct Case {
    K kind;
    std::size_t index, stops;
    bool kept;
  };
  constexpr std::size_t max = std::numeric_limits<std::size_t>::max();
  for (const Case c : {Case{K::midpoint, 2, 4, true}, Case{K::midpoint, 2, 3, false}, Case{K::stop, 2, 3, true},
                       Case{K::stop, 3, 3, false}, Case{K::stop, 0, 0, false},
                       // The largest index plus one saturates rather than wrapping to stop 0.
                       Case{K::midpoint, max, max, false}, Case{K::stop, max - 1, max, true}}) {
    const LiveDrag d{{c.kind, c.index}, 0.5f, false};
    EXPECT_EQ(live_drag(d, c.stops).has_value(), c.kept) << int(c.kind) << " " << c.index << " " << c.stops;
  }
  EXPECT_FALSE(live_drag(std::nullopt, 5));
}

TEST(Spectrum, MatchesPythonsColorsysAndClampsThePointer) {
  // The grid of cell centres and the edges, against colorsys.hsv_to_rgb.
  std::vector<std::pair<double, double>> at;
  for (int i = 0; i <= 48; ++i)
    for (int k = 0; k <= 8; ++k) at.emplace_back(i / 48.0, k / 8.0);
  std::ostringstream script;
  script << "import colorsys\nfor x, y in [";
  for (const auto& [x, y] : at) script << "(" << x << "," << y << "),";
  script << "]:\n  h = 0.0 if x >= 1 else x\n  s, v = min(2*y, 1), min(2 - 2*y, 1)\n"
            "  print(' '.join(str(round(c * 255)) for c in colorsys.hsv_to_rgb(h, s, v)))\n";
  const auto path = std::filesystem::path(::testing::TempDir()) / fmt::format("spectrum-{}.py", ::getpid());
  std::ofstream(path) << script.str();
  const auto run = test_tools::run_command("python3 " + test_tools::shell_quote(path.string()));
  std::filesystem::remove(path);
  ASSERT_EQ(run.status, 0);
  const auto lines = test_tools::lines_of(run.out);
  ASSERT_EQ(lines.size(), at.size());
  for (std::size_t i = 0; i < at.size(); ++i) {
    std::istringstream s(lines[i]);
    double r = 0, g = 0, b = 0;
    s >> r >> g >> b;
    const color::Float3 got = spectrum_at(at[i].first, at[i].second);
    EXPECT_NEAR(got[0] * 255.0, r, 1.001) << lines[i] << " at " << at[i].first << ", " << at[i].second;
    EXPECT_NEAR(got[1] * 255.0, g, 1.001) << lines[i];
    EXPECT_NEAR(got[2] * 255.0, b, 1.001) << lines[i];
  }
  const color::Float3 red{1, 0, 0}, white{1, 1, 1}, black{0, 0, 0};
  EXPECT_EQ(spectrum_at(0.0, 0.5), red);
  EXPECT_EQ(spectrum_at(1.0, 0.5), red) << "the hue wraps";
  EXPECT_EQ(spectrum_at(0.3, 0.0), white);
  EXPECT_EQ(spectrum_at(0.7, 1.0), black);
  // Far off, infinite and NaN pointers are clamped in double before any integer is made.
  EXPECT_EQ(spectrum_at(-1e300, 0.5), red);
  EXPECT_EQ(spectrum_at(1e300, -1e300), white);
  EXPECT_EQ(spectrum_at(std::nan(""), std::numeric_limits<double>::infinity()), black);
  for (const float c : spectrum_at(0.37, 0.61)) EXPECT_FLOAT_EQ(std::round(c * 255.0f), c * 255.0f);
}

/// The active colour settings put back after the test.
struct Managed : ::testing::Test {
  color::ColorSettings before = color::active_settings();
  ~Managed() override { EXPECT_TRUE(color::set_active(before)); }
};

TEST_F(Managed, LabLineAndManagedCmykAgreeWithTransicc) {
  ASSERT_TRUE(color::set_active(color::ColorSettings{}));
  const auto cms = color::active();
  ASSERT_TRUE(cms->cmyk().icc) << "the default working CMYK is an ICC press profile";
  const auto bytes = cms->cmyk().icc->profile()->to_bytes();
  ASSERT_TRUE(bytes);
  const auto press = std::filesystem::path(::testing::TempDir()) / fmt::format("press-{}.icc", ::getpid());
  std::ofstream(press, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  const std::string quoted = test_tools::shell_quote(press.string());

  std::mt19937 random(20261219);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::vector<double>> rgbs;
  for (int i = 0; i < 200; ++i) rgbs.push_back({double(byte(random)), double(byte(random)), double(byte(random))});
  const auto labs = render::transicc("-t1 -i*sRGB -o*Lab", rgbs);
  const auto cmyks = render::transicc("-t1 -b -i*sRGB -o" + quoted, rgbs);
  ASSERT_EQ(labs.size(), rgbs.size());
  ASSERT_EQ(cmyks.size(), rgbs.size());
  const color::Intent intent = color::active_settings().intent;
  std::vector<std::vector<double>> ours, theirs;
  std::vector<bool> outside;
  for (std::size_t i = 0; i < rgbs.size(); ++i) {
    const color::Color c = color::Color::rgb8(std::uint8_t(rgbs[i][0]), std::uint8_t(rgbs[i][1]), std::uint8_t(rgbs[i][2]));
    const color::Lab lab = c.to_lab();
    const color::Lab want{float(labs[i][0]), float(labs[i][1]), float(labs[i][2])};
    EXPECT_LE(color::delta_e2000(lab, want), 0.5f) << fmt::format("{}", fmt::join(rgbs[i], " "));
    const auto inks = c.to_cmyk_managed(intent);
    bool within = true;
    for (std::size_t k = 0; k < 4; ++k) within = within && std::abs(double(inks[k]) * 100.0 - cmyks[i][k]) <= 1.0;
    if (!within) {
      ours.push_back({inks[0] * 100.0, inks[1] * 100.0, inks[2] * 100.0, inks[3] * 100.0});
      theirs.push_back(cmyks[i]);
      outside.push_back(cms->out_of_gamut(c));
    }
  }
  // Inks off by more than 1 % must still print nearly the same colour: within ΔE 0.5, or 1 for the
  // saturated blues and violets at the press gamut's edge, where the two transforms part by up to
  // 1.5 % cyan (4 of these 200, seen at ΔE 0.53 to 0.76).
  if (!ours.empty()) {
    const auto a = render::transicc("-t1 -i" + quoted + " -o*Lab", ours);
    const auto b = render::transicc("-t1 -i" + quoted + " -o*Lab", theirs);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
      EXPECT_LE(color::delta_e2000({float(a[i][0]), float(a[i][1]), float(a[i][2])},
                                   {float(b[i][0]), float(b[i][1]), float(b[i][2])}),
                outside[i] || theirs[i][1] > 65.0 ? 1.0f : 0.5f)
          << fmt::format("{} against {}", fmt::join(ours[i], " "), fmt::join(theirs[i], " "));
  }
  EXPECT_LE(ours.size(), 10u) << "most inks agree within 1 %";
  std::filesystem::remove(press);
}

/// An RGB working space registered under one name from two different profiles in turn.
constexpr std::string_view k_swapped_rgb = "Memo Swapped RGB";
void register_swapped(cms::Builtin member) {
  cms::Profile p = cms::builtin::profile(member);
  p.description = std::string(k_swapped_rgb);
  RC_ASSERT(color::register_icc(cms::write::encode(p), std::nullopt).has_value());
}

/// Every answer of the memo equals the colour converted afresh under the settings active at that
/// moment, across settings changes, the memo switched off and on, and a working space whose name
/// comes to stand for another profile (the settings then equal, their generation unchanged).
RC_GTEST_PROP(DisplayMemo, EqualsAFreshConversionAcrossSettingsAndProfiles, ()) {
  struct Restore {
    color::ColorSettings before = color::active_settings();
    ~Restore() { (void)color::set_active(before); }
  } restore;
  ui::testing::Harness h;
  register_swapped(cms::Builtin::adobe_rgb);
  const std::vector<std::string> rgbs = {std::string(color::k_srgb_space), std::string(color::k_adobe_rgb_space),
                                         std::string(color::k_display_p3_space), std::string(k_swapped_rgb)};
  const std::vector<std::string> cmyks = {std::string(color::k_fogra39_space), std::string(color::k_generic_cmyk_space),
                                          std::string(color::k_device_cmyk_space)};
  // A small pool, so that lookups come back to colours already remembered.
  const auto component = rc::gen::map(rc::gen::inRange(-2, 13), [](int i) { return float(i) / 10.0f; });
  const auto pool = *rc::gen::container<std::vector<color::Color>>(
      *rc::gen::inRange(1, 4), rc::gen::oneOf(rc::gen::apply([](float r, float g, float b) { return color::Color::rgb(r, g, b); },
                                                             component, component, component),
                                              rc::gen::apply([](float c, float m, float y, float k) { return color::Color::cmyk(c, m, y, k); },
                                                             component, component, component, component),
                                              rc::gen::map(component, [](float k) { return color::Color::gray(k); })));
  enum class Op { settings, again, reregister, memo, lookup };
  const auto ops = *rc::gen::container<std::vector<Op>>(
      *rc::gen::inRange(1, 60), rc::gen::weightedElement<Op>({{2, Op::settings}, {1, Op::again}, {1, Op::reregister},
                                                             {1, Op::memo}, {8, Op::lookup}}));
  for (const Op op : ops) {
    switch (op) {
      case Op::settings: {
        const color::ColorSettings s{*rc::gen::elementOf(rgbs), *rc::gen::elementOf(cmyks), *rc::gen::arbitrary<bool>(),
                                     *rc::gen::element(color::Intent::perceptual, color::Intent::relative_colorimetric,
                                                       color::Intent::saturation, color::Intent::absolute_colorimetric)};
        RC_ASSERT(color::set_active(s).has_value());
        break;
      }
      // The same settings confirmed again: after a re-registration they resolve to the new profile.
      case Op::again: RC_ASSERT(color::set_active(color::active_settings()).has_value()); break;
      case Op::reregister:
        register_swapped(*rc::gen::element(cms::Builtin::adobe_rgb, cms::Builtin::display_p3, cms::Builtin::rec2020));
        break;
      case Op::memo: set_display_memo(h.tk, *rc::gen::arbitrary<bool>()); break;
      case Op::lookup: {
        const color::Color& c = *rc::gen::elementOf(pool);
        const color::Float3 fresh = c.to_rgb();
        RC_ASSERT(display_rgb(h.tk, c) == fresh);
      }
    }
  }
}

}  // namespace
}  // namespace vt::app_ui::panels::swatches
