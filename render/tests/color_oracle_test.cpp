// The colour tables and the soft proof against LittleCMS (`transicc`, its conversions and its
// proofing transform), with a press CMYK profile from Debian's ghostscript data as the working
// CMYK space, relative colorimetric with and without black-point compensation.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/tool_run.h"
#include "render/tests/transicc.h"
#include "color/settings.h"
#include "render/color_tables.h"

namespace vt::render {
namespace {


// From libgs-common (scripts/deps.d/render.list).
constexpr const char* kPressProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
// The settings refer to a profile by its registered name, so registration in SetUpTestSuite and
// the choice in use_press have to share this string.
constexpr const char* kPressName = "Press (ghostscript default CMYK)";

struct Error {
  double sum = 0, worst = 0;
  int n = 0;
  void add(double e) {
    sum += e;
    worst = std::max(worst, e);
    ++n;
  }
  [[nodiscard]] double mean() const { return n ? sum / n : 0; }
};

class ColorOracle : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The registration is shared by the tests, which
  // afterwards only switch the active settings.
  static void SetUpTestSuite() {
    const auto bytes = color::read_profile_file(kPressProfile);
    ASSERT_TRUE(bytes.has_value()) << kPressProfile << ": install scripts/deps.d/render.list";
    ASSERT_TRUE(color::register_icc(*bytes, std::string(kPressName)).has_value());
  }
  // The active settings outlive a test, so the defaults go back here even when the test body
  // stopped at a failed assertion.
  void TearDown() override { ASSERT_TRUE(color::set_active(color::ColorSettings{}).has_value()); }
  // Has to run before any table, engine state or proof is fetched, since those follow the settings
  // active at that moment. It returns void because the ASSERT macros require it.
  static void use_press(bool bpc) {
    color::ColorSettings s;
    s.cmyk = kPressName;
    s.bpc = bpc;
    ASSERT_TRUE(color::set_active(s).has_value());
    // Confirms which space took effect; under another one the comparison would measure the
    // difference between two profiles.
    ASSERT_EQ(color::active()->settings().cmyk, kPressName);
  }
  // For transicc, -t1 selects the relative colorimetric intent and -b turns on black-point
  // compensation.
  static std::string flags(bool bpc) { return std::string("-t1") + (bpc ? " -b" : ""); }
};

TEST_F(ColorOracle, TablesFollowLittleCmsOnAPressProfile) {
  // A fixed seed repeats the same samples on each run, so a changed error figure comes from the
  // conversions and not from the draw.
  std::mt19937 rng(20261220);
  // The ranges are transicc's own units: 0 to 255 for RGB and 0 to 100 for ink.
  std::uniform_int_distribution<int> byte(0, 255), percent(0, 100);
  std::vector<std::vector<double>> rgb_in, cmyk_in_values;
  for (int i = 0; i < 400; ++i) {
    rgb_in.push_back({double(byte(rng)), double(byte(rng)), double(byte(rng))});
    cmyk_in_values.push_back({double(percent(rng)), double(percent(rng)), double(percent(rng)), double(percent(rng))});
  }
  for (bool bpc : {true, false}) {
    SCOPED_TRACE(bpc ? "with compensation" : "without compensation");
    use_press(bpc);
    // Fetched anew in each pass, after use_press, so that engine and tables both carry this pass's
    // compensation setting.
    const auto cms = color::active();
    const auto ct = cmyk_table();
    const auto st = srgb_table();
    const auto to_cmyk = transicc(flags(bpc) + " -i'*sRGB' -o" + kPressProfile, rgb_in);
    const auto to_rgb = transicc(flags(bpc) + " -o'*sRGB' -i" + kPressProfile, cmyk_in_values);
    // Rows are matched by index below, so a missing output line must stop the test here.
    ASSERT_EQ(to_cmyk.size(), rgb_in.size());
    ASSERT_EQ(to_rgb.size(), cmyk_in_values.size());
    Error table_cmyk, engine_cmyk, table_rgb, engine_rgb;
    // One loop serves both directions because both input lists hold 400 rows.
    for (std::size_t i = 0; i < rgb_in.size(); ++i) {
      const color::Float3 rgb{float(rgb_in[i][0] / 255), float(rgb_in[i][1] / 255), float(rgb_in[i][2] / 255)};
      const auto ours = cmyk_in(*ct, rgb);
      const auto direct = color::Cms::srgb_to_cmyk_in(cms->cmyk(), rgb, color::Intent::relative_colorimetric, bpc);
      for (std::size_t c = 0; c < 4; ++c) {
        // Ink comes back in percent, so 40 becomes 0.40 to match the engine's fractions.
        const double want = to_cmyk[i].at(c) / 100;
        table_cmyk.add(std::abs(ours[c] - want));
        engine_cmyk.add(std::abs(direct[c] - want));
      }
      const std::array<float, 4> k{float(cmyk_in_values[i][0] / 100), float(cmyk_in_values[i][1] / 100),
                                   float(cmyk_in_values[i][2] / 100), float(cmyk_in_values[i][3] / 100)};
      const auto shown = srgb_in(*st, k);
      const auto direct_rgb = color::Cms::cmyk_to_srgb_in(cms->cmyk(), k, false, bpc);
      for (std::size_t c = 0; c < 3; ++c) {
        // Both sides are clamped to the displayable range, so overshoot outside the gamut does not
        // count: 260 / 255 is compared as 1.
        const double want = std::clamp(to_rgb[i].at(c) / 255, 0.0, 1.0);
        table_rgb.add(std::abs(std::clamp<double>(shown[c], 0, 1) - want));
        engine_rgb.add(std::abs(std::clamp<double>(direct_rgb[c], 0, 1) - want));
      }
    }
    std::printf("against LittleCMS (%s): table CMYK mean %.4f worst %.4f, engine CMYK mean %.4f worst %.4f; "
                "table sRGB mean %.4f worst %.4f, engine sRGB mean %.4f worst %.4f\n",
                bpc ? "bpc" : "no bpc", table_cmyk.mean(), table_cmyk.worst, engine_cmyk.mean(), engine_cmyk.worst,
                table_rgb.mean(), table_rgb.worst, engine_rgb.mean(), engine_rgb.worst);
    // The engine agrees with LittleCMS closely (measured: means under 0.001, worst 0.03), and the
    // tables stay within the interpolation error they show against the engine itself (mean under
    // 0.01, worst under 0.15).
    EXPECT_LT(engine_cmyk.mean(), 0.002);
    // In 8-bit terms 0.002 is about half a level (0.002 × 255 = 0.51).
    EXPECT_LT(engine_rgb.mean(), 0.002);
    EXPECT_LT(engine_cmyk.worst, 0.05);
    EXPECT_LT(engine_rgb.worst, 0.05);
    EXPECT_LT(table_cmyk.mean(), 0.01);
    EXPECT_LT(table_rgb.mean(), 0.01);
    EXPECT_LT(table_cmyk.worst, 0.15);
    EXPECT_LT(table_rgb.worst, 0.15);
  }
}

TEST_F(ColorOracle, SoftProofFollowsALittleCmsProofingTransform) {
  std::mt19937 rng(1219);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::vector<double>> rgb;
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 400; ++i) {
    // Drawn once and stored twice, as doubles for transicc and as opaque RGBA bytes for the proof.
    // Alpha 255 keeps premultiplication out of the comparison.
    const int r = byte(rng), g = byte(rng), b = byte(rng);
    rgb.push_back({double(r), double(g), double(b)});
    pixels.insert(pixels.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255});
  }
  // Names the working space instead of a profile, so one setup serves both passes; the profile and
  // the compensation come from the settings use_press activates.
  const color::ProofSetup setup{{color::ProofTarget::WorkingCmyk{}}, color::Intent::relative_colorimetric, false,
                                std::nullopt};
  for (bool bpc : {true, false}) {
    SCOPED_TRACE(bpc ? "with compensation" : "without compensation");
    use_press(bpc);
    // sRGB to the press and back, relative both ways: the paper is not simulated. LittleCMS's
    // proofing transform compensates the black point on the way to the press only, where the
    // proof compensates it both ways; with compensation the oracle is the two conversions.
    std::vector<std::vector<double>> want;
    if (bpc) {
      // The ink percentages of the first conversion are already in the units the second one reads.
      auto cmyk = transicc(flags(bpc) + " -i'*sRGB' -o" + kPressProfile, rgb);
      want = transicc(flags(bpc) + " -o'*sRGB' -i" + kPressProfile, cmyk);
    } else {
      // Here -p names the profile to proof and -m1 makes the proofing intent relative colorimetric
      // too.
      want = transicc(flags(bpc) + " -m1 -i'*sRGB' -o'*sRGB' -p" + kPressProfile, rgb);
    }
    ASSERT_EQ(want.size(), rgb.size());
    // proof_view writes in place, so each pass starts from a fresh copy of the unproofed pixels.
    std::vector<std::uint8_t> proofed = pixels;
    proof_view(proofed, setup);
    Error e;
    // Four bytes per pixel, with alpha left out. The oracle is rounded and clamped like a stored
    // byte: 254.6 becomes 255 and -2.3 becomes 0.
    for (std::size_t i = 0; i < rgb.size(); ++i)
      for (std::size_t c = 0; c < 3; ++c)
        e.add(std::abs(proofed[i * 4 + c] - std::clamp(std::round(want[i].at(c)), 0.0, 255.0)));
    std::printf("proof against LittleCMS (%s): mean %.2f levels, worst %.0f\n", bpc ? "bpc" : "no bpc", e.mean(),
                e.worst);
    EXPECT_LT(e.mean(), 1.5);
    // Differences are whole levels here, so a worst of exactly 16 still passes.
    EXPECT_LE(e.worst, 16);
  }
}

}  // namespace
}  // namespace vt::render
