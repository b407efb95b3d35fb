/*
 * Checks how composite fonts, kinsoku tables and mojikumi tables are imported. One list of
 * elements, with some incomplete or invalid records mixed in, serves both tests: the first runs
 * the Importer on it directly and inspects its lists and lookup maps, the second wraps it in a
 * package with a story and runs the full import. A change to resources() therefore affects the
 * expectations of both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idml/import/cjk_resources.h"
#include "idml/import/entry.h"
#include "idml/import/importer.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml::import {
namespace {

using xml::El;

// Only the class and the minimum are stated; the expected records show the remaining fields as
// zero or false.
El aki(std::string_view target, std::string_view minimum) {
  return El::make("OverrideMojikumiAkiType").attr("TargetMojikumiClass", target).attr("Minimum", minimum);
}

El mojikumi(std::string_view self, std::string_view name, std::vector<El> rows) {
  El list = El::make("OverrideMojikumiAkiList");
  for (El& r : rows) list.push(std::move(r));
  El t = El::make("MojikumiTable").attr("Name", name).attr("BasedOnMojikumiSet", "Nothing");
  // An empty self leaves the attribute off altogether, which is how the "Loose" table gets no
  // Self.
  if (!self.empty()) t.set("Self", self);
  return std::move(t).child(El::make("Properties").child(std::move(list)));
}

std::vector<El> resources() {
  std::vector<El> out;
  // This font has no Name, so its name must come from Self, with %3a decoded to a colon.
  out.push_back(El::make("CompositeFont")
                    .attr("Self", "CompositeFont/Mincho%3aMix")
                    .child(El::make("CompositeFontEntry").attr("Name", "$ID/Kanji").attr("FontStyle", "$ID/$ID/W3").child(
                        El::make("Properties").child(El::make("AppliedFont").text("Kozuka Mincho Pr6N"))))
                    .child(El::make("CompositeFontEntry")
                               .attr("Name", "Digits")
                               .attr("CustomCharacters", "0123456789")
                               .attr("RelativeSize", "90")
                               .attr("HorizontalScale", "-5")
                               .attr("BaselineShift", "-10")
                               .attr("ScaleOption", "false")
                               .attr("AppliedFont", "Source Serif 4\tBold")));
  out.push_back(El::make("CompositeFont").attr("Self", "CompositeFont/u9").attr("Name", "Gothic Mix"));
  out.push_back(El::make("KinsokuTable").attr("Self", "k1").attr("Name", "Hard").attr("CantEndLineChars", "(["));
  // It has neither a Name nor an entry in the expected sets, where only "k1" and the empty key
  // remain.
  out.push_back(El::make("KinsokuTable").attr("Self", "k2").attr("HangingPunctuationChars", "、。"));
  out.push_back(El::make("KinsokuTable").attr("Name", "First").attr("CantBeginLineChars", "a"));
  // Neither this table nor the one before has a Self, so both fall under the empty key and the
  // later one, "Second", replaces "First".
  out.push_back(El::make("KinsokuTable").attr("Name", "Second").attr("CantBeginLineChars", "b"));
  std::vector<El> rows;
  rows.push_back(aki("3", "-12.5"));
  rows.push_back(aki("-4", "0"));
  out.push_back(mojikumi("MojikumiTable/m1", "Tight%3aSet", std::move(rows)));
  out.push_back(mojikumi("", "Loose", {}));
  std::vector<El> bad;
  bad.push_back(aki("1", "0"));
  // 40000 is the value that is refused. The valid row before it does not save the table: all of
  // "Broken" is left out.
  bad.push_back(aki("40000", "0"));
  out.push_back(mojikumi("MojikumiTable/m3", "Broken", std::move(bad)));
  return out;
}

TEST(IdmlCjkResources, CompositeFontsKinsokuSetsAndMojikumiTables) {
  std::vector<El> list = resources();
  Importer im({}, {});
  ASSERT_TRUE(im.run(list));
  const auto& fonts = im.styles.composite_fonts;
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0].name, "Mincho:Mix");
  ASSERT_EQ(fonts[0].entries.size(), 2u);
  // The $ID/ prefixes are removed from the font style, giving "W3", but stay in the entry's name.
  EXPECT_EQ(fonts[0].entries[0], (doc::CompositeFontEntry{"$ID/Kanji", "", "Kozuka Mincho Pr6N", "W3"}));
  // Percentages become fractions: 90 gives 0.9 and -10 gives -0.1, while the negative horizontal
  // scale falls back to 1.0. Of "Source Serif 4\tBold" only the part before the tab is used, so
  // the style is "Regular" and not "Bold".
  EXPECT_EQ(fonts[0].entries[1],
            (doc::CompositeFontEntry{"Digits", "0123456789", "Source Serif 4", "Regular", 0.9, 1.0, 1.0, -0.1, false}));
  // The key keeps Self as written, with %3a, because text refers to the font by that spelling;
  // only the value carries the decoded name.
  EXPECT_EQ(im.composite_fonts.at("CompositeFont/Mincho%3aMix"), "CompositeFont/Mincho:Mix");
  EXPECT_EQ(im.composite_fonts.at("CompositeFont/u9"), "CompositeFont/Gothic Mix");

  ASSERT_EQ(im.kinsoku_sets.size(), 2u);
  EXPECT_EQ(im.kinsoku_sets.at("k1"), (doc::Kinsoku{"Hard", "", "([", "", ""}));
  EXPECT_EQ(im.kinsoku_sets.at("").name, "Second");

  // The broken table alone is left out, with its reason; the import goes on.
  const auto& tables = im.styles.mojikumi_tables;
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].name, "Tight:Set");
  EXPECT_EQ(tables[0].based_on, "Nothing");
  EXPECT_EQ(tables[0].overrides,
            (std::vector<doc::MojikumiAki>{{3, 0, false, -12.5, 0, 0, 0, false}, {-4, 0, false, 0, 0, 0, 0, false}}));
  EXPECT_EQ(tables[1].name, "Loose");
  // "Loose" is imported but has no Self to be looked up by, and "Broken" was left out, so one
  // entry remains.
  EXPECT_EQ(im.mojikumi_tables, (Map{{"MojikumiTable/m1", "MojikumiTable/Tight:Set"}}));
  EXPECT_EQ(im.warnings.entries(),
            std::vector<std::string>{"mojikumi table MojikumiTable/m3: Mojikumi TargetMojikumiClass must be an in-range "
                                     "integer; the table was left out"});
}

TEST(IdmlCjkResources, ImportedResourcesPassTheDocumentCheckAndTextTakesTheCompositeFont) {
  El root = El::make("Document").attr("Name", "Cjk.indd");
  root.push(El::make("Layer").attr("Self", "ly").attr("Name", "Art"));
  for (El& e : resources()) root.push(std::move(e));
  // The text refers to the font by its Self, u9, whereas the run must end up with the name,
  // "Gothic Mix".
  root.push(El::make("Story").attr("Self", "st").child(El::make("ParagraphStyleRange").child(
      El::make("CharacterStyleRange").attr("AppliedFont", "CompositeFont/u9").child(El::make("Content").text("漢字12")))));
  root.push(El::make("Spread").attr("Self", "sp").child(
      El::make("Page").attr("Self", "pg").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 -306 -396"))
                .child(El::make("TextFrame").attr("Self", "tf").attr("ParentStory", "st").attr("PreviousTextFrame", "n")
                           .attr("NextTextFrame", "n").attr("ItemTransform", "1 0 0 1 0 0")));
  // The import ends in the document check, which refuses the whole document on a bad record.
  auto got = import_idml_report_with_previews(kit::package(root, {}), {}, {});
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(got->document.styles->composite_fonts.size(), 2u);
  EXPECT_EQ(got->document.styles->mojikumi_tables.size(), 2u);
  const doc::Story& s = *got->document.stories->begin()->second;
  const auto runs = s.runs();
  ASSERT_EQ(runs.size(), 1u);
  const std::string* family = runs[0].format.over.font_family();
  ASSERT_TRUE(family);
  EXPECT_EQ(*family, "CompositeFont/Gothic Mix");
  // The name stored in the run must also lead back to a composite font in the imported styles, or
  // the text would point at nothing.
  EXPECT_TRUE(got->document.styles->composite_font(*family));
}

}  // namespace
}  // namespace vt::idml::import
