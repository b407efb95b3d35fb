/*
 * Covers the preset table, the lookup that turns a preset name into a NewDocument, and the JSON
 * form of those settings. The stored form is checked as exact text, so key order and number
 * formatting count too. Reading is checked both ways: partial and full objects must give equal
 * settings back, and bad ones an exact error message.
 */
#include "doc/new_document.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace vt::doc {
namespace {

TEST(NewDocumentTest, PresetsMatchByNameWithAsciiCaseFolded) {
  struct Case {
    const char* name;
    std::optional<double> width;
    bool facing = false;
  };
  // Only ASCII letters fold: a trailing space is not trimmed, and the letter x does not stand for
  // the multiplication sign. A missing width marks a name that must not be found.
  const Case cases[] = {
      {"a4", 595.2755905511812, true},
      {"LETTER - HALF", 396.0, true},
      {"web 1920 \u00d7 1080", 1920.0, false},
      {"Tablet 1024 \u00d7 1366", 1024.0, false},
      {"A4 ", std::nullopt},
      {"Web 1920 x 1080", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = NewDocument::from_preset(c.name);
    ASSERT_EQ(d.has_value(), c.width.has_value());
    if (!d) continue;
    EXPECT_EQ(d->width, *c.width);
    EXPECT_EQ(d->facing_pages, c.facing);
    EXPECT_EQ(d->margins, Margins::uniform(36.0));
    EXPECT_EQ(d->title, "Untitled-1");
  }
  const auto a4 = NewDocument::from_preset("a4");
  EXPECT_EQ(a4->height, 841.8897637795277);
  EXPECT_EQ(a4->units, geom::Unit::millimeters);
  EXPECT_EQ(a4->intent, Intent::print);
  EXPECT_EQ(NewDocument::from_preset("Mobile 390 \u00d7 844")->intent, Intent::mobile);
}

TEST(NewDocumentTest, IsoPresetsAreWholeMillimetres) {
  ASSERT_EQ(presets().size(), 20u);
  for (const Preset& p : presets()) {
    SCOPED_TRACE(p.name);
    // A point is 1/72 inch and an inch is 25.4 mm, so a width of 595.2755905511812 gives 210.
    // Presets in other units are not held to this.
    if (p.units != geom::Unit::millimeters) continue;
    // The stored sizes are whole millimetres.
    const double mm = p.width * 25.4 / 72.0;
    EXPECT_NEAR(mm, std::round(mm), 1e-9);
  }
  // Position 14 is fixed here, so adding, removing or reordering presets before it breaks this
  // check.
  EXPECT_EQ(base::json::to_text(presets()[14], base::json::Style::compact),
            "{\"name\":\"Web 1920 \u00d7 1080\",\"intent\":\"web\",\"width\":1920.0,\"height\":1080.0,"
            "\"units\":\"pixels\"}");
}

TEST(NewDocumentTest, StoredFormWritesEveryKeyAndReadsAbsentOnesAsTheDefault) {
  EXPECT_EQ(base::json::to_text(NewDocument{}, base::json::Style::compact),
            "{\"title\":\"Untitled-1\",\"intent\":\"print\",\"width\":612.0,\"height\":792.0,\"pages\":1,"
            "\"startPage\":1,\"facingPages\":true,\"primaryTextFrame\":false,\"columns\":1,\"gutter\":12.0,"
            "\"margins\":{\"top\":36.0,\"bottom\":36.0,\"inside\":36.0,\"outside\":36.0},"
            "\"bleed\":[0.0,0.0,0.0,0.0],\"slug\":[0.0,0.0,0.0,0.0],\"units\":\"picas\"}");
  const auto titled = read_new_document(R"({"title": "Brochure"})");
  ASSERT_TRUE(titled) << titled.error().message;
  NewDocument expected;
  expected.title = "Brochure";
  EXPECT_EQ(*titled, expected);

  NewDocument odd = *NewDocument::from_preset("B5");
  // Four different values, so a changed order would show after the round trip.
  odd.bleed = {1, 2, 3, 4};
  odd.pages = 12;
  const auto back = read_new_document(base::json::to_text(odd));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, odd);
}

TEST(NewDocumentTest, ReadingRefusesRepeatedKeysAndBadValues) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The second text repeats a key inside the margins of a later list element, so the duplicate
  // check has to reach nested objects.
  const Case cases[] = {
      {R"({"title": "a", "title": "b"})", "duplicate field `title`"},
      {R"([{"pages": 2}, {"margins": {"top": 1, "top": 2}}])", "duplicate field `top`"},
      {R"({"intent": "tv"})", "unknown variant `tv`, expected one of `print`, `web`, `mobile`"},
      {R"({"pages": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"bleed": [1, 2, 3]})", "invalid length 3, expected an array of length 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Both readers run on every text; a leading [ selects the list reader's result below.
    const auto one = read_new_document(c.text);
    const auto many = read_new_documents(c.text);
    const auto& error = c.text[0] == '[' ? many.error() : one.error();
    ASSERT_FALSE(c.text[0] == '[' ? many.has_value() : one.has_value());
    EXPECT_EQ(error.message, c.message);
  }
}

}  // namespace
}  // namespace vt::doc
