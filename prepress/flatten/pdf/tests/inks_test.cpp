#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepress/flatten/pdf/inks.h"

namespace vt::prepress::flatten::pdf {
namespace {

using Alt = Colour::Alternate;

Colour colorants(std::vector<std::string_view> names, std::vector<float> values, int* asked = nullptr) {
  Colour c;
  c.kind = Colour::Kind::colorants;
  c.colorants = std::move(names);
  c.values = std::move(values);
  c.alternate = [asked](std::size_t) {
    if (asked) ++*asked;
    return Alt{Alt::Kind::cmyk, {0, 1, 1, 0}};
  };
  return c;
}

TEST(Channels, SelectionsOfSamplesAndValues) {
  const std::vector<std::uint8_t> px{1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(apply(Identity{}, px, 3), px);
  EXPECT_EQ(apply(Repeat{3}, std::vector<std::uint8_t>{9, 8}, 1), (std::vector<std::uint8_t>{9, 9, 9, 8, 8, 8}));
  // The middle channel of three belongs to a refused ink; the seventh byte is an incomplete pixel.
  EXPECT_EQ(apply(Keep{{true, false, true}}, px, 3), (std::vector<std::uint8_t>{1, 3, 4, 6}));
  EXPECT_EQ(apply(Keep{{true}}, px, 0), px);
  EXPECT_EQ(apply_f32(Keep{{false, true}}, std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}, 2),
            (std::vector<float>{0.2f, 0.4f}));
}

TEST(Channels, ToByteRoundsAndClamps) {
  EXPECT_EQ(to_byte(0.5f), 128);
  EXPECT_EQ(to_byte(-1), 0);
  EXPECT_EQ(to_byte(2), 255);
  EXPECT_EQ(to_byte(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(to_byte(1.0f / 255), 1);
}

TEST(PageInks, SpotsJoinTheSetOnceAndKeepTheirDecodedNames) {
  PageInks inks(InkSet{}, nullptr);
  int asked = 0;
  // "#CC" in a decoded name is text, not an escape; Latin-1 and UTF-8 spellings stay two inks.
  const auto a = inks.ink_color(colorants({"Brand #CC0000"}, {0.5f}, &asked));
  const auto b = inks.ink_color(colorants({"Caf\xE9", "Caf\xC3\xA9"}, {0.25f, 0.75f}, &asked));
  const auto again = inks.ink_color(colorants({"Brand #CC0000", "Cyan"}, {1.0f, 0.2f}, &asked));
  ASSERT_TRUE(a && b && again);
  EXPECT_EQ(*a, InkColor(Tints{{{4, 0.5f}}}));
  EXPECT_EQ(*b, InkColor(Tints{{{5, 0.25f}, {6, 0.75f}}}));
  EXPECT_EQ(*again, InkColor(Tints{{{4, 1.0f}, {0, 0.2f}}}));
  EXPECT_EQ(asked, 3);
  const auto spots = inks.set().inks();
  ASSERT_EQ(spots.size(), 7u);
  EXPECT_EQ(std::get<Spot>(spots[4]).name, "Brand #CC0000");
  EXPECT_EQ(std::get<Spot>(spots[4]).color, SpotColor(CmykSpot{{0, 1, 1, 0}}));
  EXPECT_EQ(std::get<Spot>(spots[5]).name, "Caf\xE9");
  EXPECT_EQ(std::get<Spot>(spots[6]).name, "Caf\xC3\xA9");
}

TEST(PageInks, SpecialColorantsAndProcessSpaces) {
  PageInks inks(InkSet{}, nullptr);
  EXPECT_EQ(inks.ink_color(colorants({"All"}, {0.5f})), InkColor(All{0.5f}));
  EXPECT_EQ(inks.ink_color(colorants({"None"}, {1})), InkColor(NoInk{}));
  EXPECT_EQ(inks.ink_color(colorants({"None", "Black"}, {1, 0.4f})), InkColor(Tints{{{3, 0.4f}}}));
  Colour gray{Colour::Kind::gray, {0.25f}, {}, {}};
  EXPECT_EQ(inks.ink_color(gray), InkColor(Tints{{{0, 0}, {1, 0}, {2, 0}, {3, 0.75f}}}));
  // Without a simulation the renderer's formulas move the common part to black.
  Colour rgb{Colour::Kind::rgb, {1, 0.5f, 0}, {}, {}};
  EXPECT_EQ(inks.ink_color(rgb), InkColor(Tints{{{0, 0}, {1, 0.5f}, {2, 1}, {3, 0}}}));
  Colour cmyk{Colour::Kind::cmyk, {0.1f, 2, -1, std::numeric_limits<float>::infinity()}, {}, {}};
  EXPECT_EQ(inks.ink_color(cmyk), InkColor(Tints{{{0, 0.1f}, {1, 1}, {2, 0}, {3, 0}}}));
  EXPECT_FALSE(inks.ink_color(Colour{}));
  // Through a simulation RGB becomes some CMYK of the condition.
  PageInks simulated(InkSet{}, std::make_shared<const CmsConversion>(CmsConversion::fogra39()));
  const auto red = simulated.ink_color(Colour{Colour::Kind::rgb, {1, 0, 0}, {}, {}});
  ASSERT_TRUE(red);
  const auto& t = std::get<Tints>(*red).tints;
  ASSERT_EQ(t.size(), 4u);
  EXPECT_LT(t[0].second, 0.1f);
  EXPECT_GT(t[1].second, 0.8f);
  EXPECT_GT(t[2].second, 0.8f);
  EXPECT_EQ(inks.dropped_tints(), 0u);
}

// A set that holds as many inks as it can refuses the next spot: its tints are left out and counted.
TEST(PageInks, RefusedSpotsAreDroppedAndCounted) {
  InkSet full;
  for (std::size_t i = full.inks().size(); i < kMaxInks; ++i)
    ASSERT_TRUE(full.add_decoded(Spot{"s" + std::to_string(i), LabSpot{}}));
  PageInks inks(std::move(full), nullptr);
  const auto c = inks.ink_color(colorants({"s10", "New", "Yellow"}, {0.1f, 0.2f, 0.3f}));
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, InkColor(Tints{{{10, 0.1f}, {2, 0.3f}}}));
  EXPECT_EQ(inks.dropped_tints(), 1u);
  // The refusal is remembered: the image's space keeps the first and third channels.
  const auto space = inks.space_inks(colorants({"s10", "New", "Yellow"}, {0, 0, 0}));
  ASSERT_TRUE(space);
  EXPECT_EQ(*space, Inks(ListedInks{{10, 2}, Keep{{true, false, true}}}));
  EXPECT_EQ(inks.dropped_tints(), 2u);
  EXPECT_FALSE(inks.space_inks(colorants({"New"}, {0})));
}

TEST(PageInks, SpacesOfImagesAndGradients) {
  PageInks inks(InkSet{}, nullptr);
  EXPECT_EQ(inks.space_inks(Colour{Colour::Kind::gray, {0}, {}, {}}), Inks(GrayInks{}));
  EXPECT_EQ(inks.space_inks(Colour{Colour::Kind::cmyk, {0, 0, 0, 0}, {}, {}}), Inks(ProcessInks{}));
  EXPECT_FALSE(inks.space_inks(Colour{Colour::Kind::rgb, {0, 0, 0}, {}, {}}));
  EXPECT_EQ(inks.space_inks(colorants({"Spot", "Black"}, {0, 0})), Inks(ListedInks{{4, 3}, Identity{}}));
  // All is every ink of the set, each value repeated for each.
  EXPECT_EQ(inks.space_inks(colorants({"All"}, {0})), Inks(ListedInks{{0, 1, 2, 3, 4}, Repeat{5}}));
}

}  // namespace
}  // namespace vt::prepress::flatten::pdf
