/*
 * Checks how document settings, ink settings and XML settings are read from and written to JSON,
 * and a few values computed from them. Some keys are always expected in the written text, while
 * others appear only when they differ from their defaults; the tests keep the two groups apart.
 * Most cases read a short text, write it compactly and compare the result or the error message
 * whole. The later tests go through a complete document to see which settings reach its root
 * object.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/doc_settings.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

using test_json::compact;
using test_json::read;

// Parses into ordered_json because the plain nlohmann::json type sorts its keys, which would hide
// the order being tested. Only top-level keys are returned.
std::vector<std::string> keys_in_order(const std::string& text) {
  std::vector<std::string> keys;
  const auto tree = nlohmann::ordered_json::parse(text);
  for (const auto& [k, v] : tree.items()) keys.push_back(k);
  return keys;
}

TEST(DocSettings, EmptyObjectReadsTheDefaultsWithGlyphFallbackOn) {
  auto s = read<DocSettings>("{}");
  ASSERT_TRUE(s) << s.error().message;
  DocSettings expected;
  // A default-constructed value has the fallback off, but reading an object without the key turns
  // it on. The two defaults differ, so code that builds settings directly does not get what a
  // reader gets.
  EXPECT_FALSE(expected.glyph_fallback);
  expected.glyph_fallback = true;
  EXPECT_EQ(*s, expected);

  const std::vector<std::string> written = keys_in_order(compact(*s));
  // These keys are written even at their defaults, in this order. Keys such as zeroPoint and lists
  // are missing because they are left out at their defaults, as the next test shows.
  const std::vector<std::string> all = {
      "intent",         "pageWidth",         "pageHeight",        "facingPages",  "primaryTextFrame",
      "bleed",          "slug",              "horizontalUnits",   "verticalUnits", "baselineGrid",
      "grid",           "pasteboard",        "marginColor",       "columnColor",  "bleedColor",
      "slugColor",      "keyboardIncrement", "kerningIncrement",  "chapterNumber", "chapterStyle",
      "chapterSource",  "globalLight",       "advancedType",      "blendSpace",   "overprintBlack",
      "trackChanges",   "glyphFallback",     "rulerOrigin",       "newObject"};
  EXPECT_EQ(written, all);
  EXPECT_EQ(compact(DocSettings{}.baseline_grid),
            R"({"start":36.0,"increment":12.0,"relativeTo":"topOfPage","color":[140,205,230],"viewThreshold":0.75})");
  EXPECT_EQ(compact(DocSettings{}.new_object), R"({"fill":"[None]","fillTint":1.0,"stroke":"[Black]","strokeTint":1.0})");

  // A record without the key (or a positional form too short to hold it) has fallback on too.
  auto positional = read<DocSettings>(R"(["web"])");
  ASSERT_TRUE(positional) << positional.error().message;
  EXPECT_EQ(positional->intent, Intent::web);
  EXPECT_TRUE(positional->glyph_fallback);
  // An explicit false must win over the default that applies to a missing key.
  auto off = read<DocSettings>(R"({"glyphFallback":false})");
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->glyph_fallback);
}

TEST(DocSettings, KeysLeftOutAtTheirDefaultsRoundTrip) {
  struct Case {
    std::string_view input;
    std::string_view written;  // the key's part of the written text, or empty when left out
  };
  // Covers both directions for most keys: the default value disappears from the text, another
  // value is kept. The column guides are locked by default, so only false is written for them.
  const Case cases[] = {
      {R"({"columnGuidesLocked":false})", R"("columnGuidesLocked":false)"},
      {R"({"columnGuidesLocked":true})", ""},
      {R"({"zeroPoint":[-0.0,0.0]})", ""},
      {R"({"zeroPoint":[3.0,-4.5]})", R"("zeroPoint":[3.0,-4.5])"},
      {R"({"zeroPointLocked":true})", R"("zeroPointLocked":true)"},
      {R"({"rightToLeftBinding":true})", R"("rightToLeftBinding":true)"},
      {R"({"primaryStory":7})", R"("primaryStory":7)"},
      {R"({"lists":[]})", ""},
      {R"({"lists":[{"name":"Figures"}]})", R"("lists":[{"name":"Figures","continueAcrossStories":false}])"},
      {R"({"primaryStory":null})", ""},
      {R"({"epubSplit":"off"})", ""},
      {R"({"epubSplit":"exportTags"})", R"("epubSplit":"exportTags")"},
      {R"({"epubSplit":{"style":"[Basic Paragraph]"}})", R"("epubSplit":{"style":"[Basic Paragraph]"})"},
  };
  const std::string defaults = compact(*read<DocSettings>("{}"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto s = read<DocSettings>(c.input);
    ASSERT_TRUE(s) << s.error().message;
    const std::string text = compact(*s);
    if (c.written.empty()) {
      // Comparing with the text of the plain defaults shows that nothing else was added, which a
      // search for the missing key alone would not.
      EXPECT_EQ(text, defaults);
    } else {
      EXPECT_NE(text.find(c.written), std::string::npos) << text;
    }
    // Reading the written text must give the same settings even where the key was dropped, so the
    // default used by the reader has to match the one that let the writer skip it.
    EXPECT_EQ(read<DocSettings>(text), s);
  }
  // Negative zero compares equal to zero, so a zero point of -0.0 counts as the default.
  EXPECT_EQ(read<DocSettings>(R"({"zeroPoint":[-0.0,0.0]})")->zero_point, (std::array<double, 2>{0.0, 0.0}));
}

TEST(DocSettings, MalformedValuesFailTheRead) {
  struct Case {
    std::string_view input;
    std::string_view message;
  };
  // Numbers are refused rather than clamped or rounded: -1 and 256 are out of range for their
  // types and 1.5 is the wrong type. Arrays must have their exact length. For epubSplit, "style"
  // needs a value and so must be a map, with that single key.
  const Case cases[] = {
      {R"({"chapterNumber":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"chapterNumber":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"grid":{"subdivisions":-2}})", "invalid value: integer `-2`, expected u32"},
      {R"({"marginColor":[256,0,0]})", "invalid value: integer `256`, expected u8"},
      {R"({"marginColor":[1,2]})", "invalid length 2, expected an array of length 3"},
      {R"({"bleed":[1.0,2.0,3.0]})", "invalid length 3, expected an array of length 4"},
      {R"({"pasteboard":[1.0]})", "invalid length 1, expected an array of length 2"},
      {R"({"zeroPoint":[1.0,2.0,3.0]})", "invalid length 3, expected an array of length 2"},
      {R"({"intent":"paper"})", "unknown variant `paper`, expected one of `print`, `web`, `mobile`"},
      {R"({"rulerOrigin":"margin"})", "unknown variant `margin`, expected one of `spread`, `page`, `spine`"},
      {R"({"epubSplit":"style"})", "invalid type: string \"style\", expected a map with a single key"},
      {R"({"epubSplit":{"style":"a","other":"b"}})", "invalid value: map, expected map with a single key"},
      {R"({"epubSplit":"on"})", "unknown variant `on`, expected one of `off`, `exportTags`, `style`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto s = read<DocSettings>(c.input);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, c.message);
  }
}

TEST(DocSettings, BaselineGridOrigin) {
  Page page;
  page.margins.top = 36.0;
  BaselineGrid grid;
  // The grid's default start is 36, measured from the top of the page.
  EXPECT_EQ(grid.origin(page), 36.0);
  grid.relative_to = GridRelative::top_margin;
  // Measured from the top margin, the same start of 36 is added to the margin of 36, giving 72.
  EXPECT_EQ(grid.origin(page), 72.0);
}

TEST(DocSettings, InksAndXmlAreLeftOutOfTheRootOnlyAtTheirDefaults) {
  InkManager inks;
  EXPECT_TRUE(inks.is_default());
  inks.all_to_process = true;
  // Once written, the ink settings include their empty lists too.
  EXPECT_EQ(compact(inks), R"({"allToProcess":true,"toProcess":[],"aliases":[]})");
  inks = *read<InkManager>(R"({"aliases":[["PANTONE 185 C","Red"]]})");
  EXPECT_EQ(inks.aliases, (std::vector<std::array<std::string, 2>>{{"PANTONE 185 C", "Red"}}));
  // An alias is a pair of names, so a list with one entry fails the read.
  EXPECT_FALSE(read<InkManager>(R"({"aliases":[["only one"]]})"));

  XmlSettings xml;
  EXPECT_TRUE(xml.is_empty());
  xml.root = "Root";
  EXPECT_EQ(compact(xml), R"({"root":"Root","tags":[],"styleMap":[]})");
  // With the root cleared, the tag added next is the only content, which shows that tags alone
  // make the settings non-empty.
  xml.root.clear();
  xml.tags = {XmlTag{"Story", {1, 2, 3}}};
  EXPECT_FALSE(xml.is_empty());
  xml.dtd = "<!ELEMENT Root ANY>";
  xml.style_map = {{"Heading", "h1"}};
  EXPECT_EQ(read<XmlSettings>(compact(xml)), xml);

  Document d;
  // Compact style changes only the layout; the keys are those of an ordinary save. The result is
  // dereferenced unchecked, so the document passed in has to be one that can be saved.
  const auto root_keys = [](const Document& doc) { return keys_in_order(*write_document(doc, base::json::Style::compact)); };
  const auto has = [](const std::vector<std::string>& keys, std::string_view k) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
  };
  EXPECT_FALSE(has(root_keys(d), "inks"));
  EXPECT_FALSE(has(root_keys(d), "xml"));
  d.inks.to_process = {"Spot"};
  d.xml = xml;
  const auto keys = root_keys(d);
  EXPECT_TRUE(has(keys, "inks") && has(keys, "xml"));
  auto back = read_document_text(*write_document(d));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->inks, d.inks);
  EXPECT_EQ(back->xml, d.xml);
  EXPECT_EQ(back->settings, d.settings);
}

TEST(DocSettings, LightAngleAndChapterLabel) {
  Document d;
  d.settings.global_light = 30.0;
  // The first argument chooses between the document's global light of 30 and the angle passed in.
  EXPECT_EQ(d.light_angle(true, 90.0), 30.0);
  EXPECT_EQ(d.light_angle(false, 90.0), 90.0);
  struct Case {
    std::uint32_t number;
    NumberStyle style;
    std::string_view label;
  };
  // Chapter number 0 is labelled as 1 in either style, "1" or "I", while other numbers are
  // formatted as they are: 4 in lower roman gives "iv".
  const Case cases[] = {{0, NumberStyle::arabic, "1"}, {1, NumberStyle::arabic, "1"}, {12, NumberStyle::arabic, "12"},
                        {4, NumberStyle::lower_roman, "iv"}, {0, NumberStyle::upper_roman, "I"}};
  for (const Case& c : cases) {
    d.settings.chapter_number = c.number;
    d.settings.chapter_style = c.style;
    EXPECT_EQ(d.chapter_label(), c.label) << c.number;
  }
}

}  // namespace
}  // namespace vt::doc
