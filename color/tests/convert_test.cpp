#include <cmath>

#include <gtest/gtest.h>

#include "color/color.h"
#include "color/settings.h"

namespace vt::color {
namespace {

class PlainSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(set_active({std::string(k_srgb_space), std::string(k_device_cmyk_space), true,
                            Intent::relative_colorimetric}));
  }
};

TEST_F(PlainSettings, TextAndBytes) {
  EXPECT_EQ(Color::rgb(1.2f, -0.1f, 0.5f).to_hex(), "#ff0080");
  EXPECT_EQ(Color::gray(1.5f).to_rgb(), (Float3{-0.5f, -0.5f, -0.5f}));
  EXPECT_EQ(Color::gray(1.5f).to_rgba8(1.0f), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(Color::gray(0.0f).to_rgba8(0.5f), (std::array<std::uint8_t, 4>{255, 255, 255, 128}));
  EXPECT_EQ(Color::rgb(NAN, 2.0f, 0.0f).to_rgba8(NAN), (std::array<std::uint8_t, 4>{0, 255, 0, 0}));
  EXPECT_EQ(Color::cmyk(0, 0, 0, 0.5f).to_rgb_uncalibrated(), (Float3{0.5f, 0.5f, 0.5f}));
}

TEST_F(PlainSettings, PlainCmyk) {
  using Quad = std::array<float, 4>;
  EXPECT_EQ(Color::rgb(0, 0, 0).to_cmyk(), (Quad{0, 0, 0, 1}));
  EXPECT_EQ(Color::rgb(1, 1, 1).to_cmyk(), (Quad{0, 0, 0, 0}));
  EXPECT_EQ(Color::gray(1).to_cmyk(), (Quad{0, 0, 0, 1}));
  EXPECT_EQ(Color::cmyk(2, 0, 0, 0).to_cmyk(), (Quad{2, 0, 0, 0}));
  const Quad grey = Color::gray(0.3f).to_cmyk();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(grey[i], 0.0f, 1e-6f);
  EXPECT_NEAR(grey[3], 0.3f, 1e-6f);
}

TEST_F(PlainSettings, Interpolation) {
  EXPECT_EQ(Color::cmyk(1, 0, 0, 0).lerp(Color::gray(1), 0.5f), Color::cmyk(0.5f, 0, 0, 0.5f));
  EXPECT_EQ(Color::gray(0).lerp(Color::gray(0.5f), 2.0f), Color::gray(1.0f));
  EXPECT_TRUE(std::holds_alternative<Color::Rgb>(Color::rgb(1, 0, 0).lerp(Color::cmyk(0, 0, 0, 1), 0.5f).value));
  EXPECT_EQ(Color::rgb(1, 0, 0).lerp(Color::cmyk(0, 0, 0, 1), 0.5f), Color::rgb(0.5f, 0, 0));
}

TEST(ManagedConversions, FollowTheActiveSettings) {
  ASSERT_TRUE(set_active({std::string(k_adobe_rgb_space), std::string(k_generic_cmyk_space), true,
                          Intent::relative_colorimetric}));
  const auto cms = active();
  const Color red = Color::rgb(1, 0, 0);
  EXPECT_EQ(red.to_rgb(), cms->display_rgb(red));
  EXPECT_NE(red.to_rgb(), (Float3{1, 0, 0}));  // Adobe red lies outside sRGB
  const Color ink = Color::cmyk(0.2f, 0.4f, 0.1f, 0.3f);
  EXPECT_EQ(ink.to_rgb(), generic::shared()->to_srgb({0.2f, 0.4f, 0.1f, 0.3f}, false));
  EXPECT_EQ(ink.to_lab(), generic::shared()->to_lab_rel({0.2f, 0.4f, 0.1f, 0.3f}));
  EXPECT_EQ(red.to_cmyk_managed(Intent::perceptual), cms->to_cmyk(red, Intent::perceptual));
  EXPECT_EQ(Color::gray(0.25f).to_cmyk_managed(Intent::perceptual), (std::array<float, 4>{0, 0, 0, 0.25f}));
}

}  // namespace
}  // namespace vt::color
