/*
 * Checks the XML that preferences_part writes: the order of its elements and the attribute values
 * in edge cases. After each change to the document the part is exported afresh through
 * preferences_of, and attributes are read from the parsed tree. The test starts from a default
 * document and ends with one that has no pages.
 */
#include "idml/export/preferences.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "doc/new_document.h"
#include "idml/tests/export_kit.h"
#include "idml/xml/parse.h"

namespace vt::idml::exporter {
namespace {

// A new exporter is built on every call, so the result reflects the document's settings at that
// moment. If the part doesn't parse, the test is marked failed and an empty element comes back.
xml::El preferences_of(const doc::Document& d) {
  const ExportOptions options;
  Ex ex(d, options);
  auto root = xml::parse(preferences_part(ex));
  EXPECT_TRUE(root) << root.error();
  return root ? std::move(*root) : xml::El{};
}

TEST(IdmlExportPreferences, ElementsInOrderAndTheirEdgeValues) {
  doc::Document d = doc::make_document({});
  EXPECT_EQ(child_names(preferences_of(d)),
            (std::vector<std::string>{"DocumentPreference", "MarginPreference", "ViewPreference", "GridPreference",
                                      "PasteboardPreference", "FootnoteOption", "TransparencyPreference",
                                      "EPubExportPreference", "TextPreference", "StoryPreference"}));
  // NaN never equals itself, so four NaN sides count as not uniform although they were all set
  // alike.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [bleed, uniform] : std::vector<std::pair<std::array<double, 4>, std::string>>{
           {{9, 9, 9, 9}, "true"}, {{9, 9, 9, 0}, "false"}, {{nan, nan, nan, nan}, "false"}}) {
    d.settings.bleed = bleed;
    EXPECT_EQ(attr(*preferences_of(d).find("DocumentPreference"), "DocumentBleedUniformSize"), uniform);
  }
  // Kept in a variable because grid and notes refer into it.
  const xml::El root = preferences_of(d);
  EXPECT_EQ(attr(*root.find("TextPreference"), "SuperscriptSize"), "58.3");
  const xml::El& grid = *root.find("GridPreference");
  EXPECT_EQ(attr(grid, "HorizontalGridSubdivision"), attr(grid, "VerticalGridSubdivision"));
  const xml::El& notes = *root.find("FootnoteOption");
  EXPECT_EQ(attr(notes, "RuleTint"), "100");
  EXPECT_EQ(attr(notes, "FootnoteMarkerStyle"), "CharacterStyle/$ID/[No character style]");
  EXPECT_EQ(attr(notes, "FootnoteTextStyle"), "ParagraphStyle/$ID/NormalParagraphStyle");
  EXPECT_EQ(notes.prop("RuleColor"), "Color/Black");
  // The EPUB split by its three kinds; an unknown style is still written by its reference.
  struct Split {
    doc::EpubSplit split;
    std::string breaks, style;
  };
  // The colon in Head:1 has to be escaped inside the reference, and the slash after ParagraphStyle
  // stays as it is.
  for (const Split& c : std::vector<Split>{{{doc::EpubSplit::Off{}}, "false", "$ID/NormalParagraphStyle"},
                                           {{doc::EpubSplit::Style{"[No Paragraph Style]"}}, "true", "$ID/[No paragraph style]"},
                                           {{doc::EpubSplit::Style{"Head:1"}}, "true", "ParagraphStyle/Head\\%3a1"},
                                           {{doc::EpubSplit::ExportTags{}}, "true", ""}}) {
    d.settings.epub_split = c.split;
    const xml::El again = preferences_of(d);
    EXPECT_EQ(attr(*again.find("EPubExportPreference"), "BreakDocument"), c.breaks);
    EXPECT_EQ(attr(*again.find("EPubExportPreference"), "ParagraphStyleName"), c.style);
  }
  // Without pages there is no margin element; the rest stays.
  doc::Document empty;
  EXPECT_EQ(preferences_of(empty).find("MarginPreference"), nullptr);
  // Nine is the ten names listed at the top less MarginPreference.
  EXPECT_EQ(child_names(preferences_of(empty)).size(), 9u);
}

}  // namespace
}  // namespace vt::idml::exporter
