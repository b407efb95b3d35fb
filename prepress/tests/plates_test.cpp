#include "prepress/plates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "prepress/tests/pdf_fixture.h"

namespace vt::prepress {
namespace {

using testing::PdfFixture;
using testing::separation;

std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string two_inks() {
  const std::string res = "<< /ColorSpace << /CS0 " + separation("Spot#20A", "0 0.5 1 0") +
                          " /CS1 " + separation("All", "1 1 1 1") +
                          " >> /ExtGState << /OP << /OP true /op true /OPM 1 >> >> >>";
  const std::string content =
      "1 0 0 0 k 10 10 80 60 re f\n"            // cyan block
      "/OP gs /CS0 cs 0.5 scn 50 30 80 60 re f\n"  // spot A overprinting half of it
      "/CS1 CS 1 SCN 2 w 150 10 m 150 140 l S\n"   // registration
      "/CS0 cs 1 scn 0 0 0 0 k 160 100 20 20 re f\n";
  return PdfFixture::page_pdf(200, 150, res, content);
}

TEST(Plates, SeparatesProcessAndSpotInksWithOverprint) {
  const std::string pdf = two_inks();
  auto p = plates(as_bytes(pdf), 0, 72, {});
  ASSERT_TRUE(p) << p.error().text();
  ASSERT_EQ(p->inks.inks().size(), 5u);
  EXPECT_EQ(std::get<Spot>(p->inks.inks()[4]).name, "Spot A");
  EXPECT_EQ(p->width, 200u);
  EXPECT_EQ(p->height, 150u);
  const auto at = [&](std::size_t ink, int x, int y) { return p->planes[ink][static_cast<std::size_t>(y) * 200 + x]; };
  // PDF y up: the cyan block covers rows 80..140 from the top.
  EXPECT_EQ(at(0, 20, 120), 255);
  EXPECT_EQ(at(4, 20, 120), 0);
  // Under the overprinted spot the cyan stays; the spot is at half tint.
  EXPECT_EQ(at(0, 70, 90), 255);
  EXPECT_NEAR(at(4, 70, 90), 128, 1);
  // Registration on every plate.
  for (std::size_t ink = 0; ink < 5; ++ink) EXPECT_EQ(at(ink, 150, 75), 255) << ink;
  // A knockout: the DeviceCMYK white box over the spot leaves nothing, without overprint.
  EXPECT_EQ(at(4, 170, 40), 0);
  EXPECT_EQ(p->conversion.kind, Conversion::Kind::fallback);
}

}  // namespace
}  // namespace vt::prepress
