// The default-value tables: the table format's loader and its refusals, the merge rules, and the
// pickers over the tables as compiled in.
#include <gtest/gtest.h>

#include <string>

#include "idml/xml/write.h"
#include "indd/idml/defaults.h"

namespace vt::indd::idml::values {
namespace {

/// The element as the writer streams it, without the declaration and the indentation.
std::string written(const Node& n) {
  // The writer emits a complete document, so the text is cut just past the declaration's closing
  // mark. Text without a declaration would lose the wrong characters, because the offset is
  // computed from that mark.
  vt::idml::xml::Xml x;
  n.write(x);
  std::string text = x.finish();
  text.erase(0, text.find("?>") + 2);
  // Line breaks and tabs go from text content and attribute values too, not just from the
  // indentation, so an expected string here must not hold either.
  std::erase_if(text, [](char c) { return c == '\n' || c == '\t'; });
  return text;
}

// A reference that cannot be decoded stays in the text as it stands: an unknown name, missing
// digits, a surrogate such as D800, or 110000, which is one past the last code point. 10FFFF
// itself decodes to four UTF-8 bytes. A plus sign is accepted before decimal digits but not after
// the x of a hexadecimal reference.
TEST(Defaults, Unescape) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"a&amp;b&bogus;&#65;&#x42;&#X43;", "a&b&bogus;ABC"},
      {"&quot;&apos;&lt;&gt;", "\"'<>"},
      {"&#+65;&#xD800;&#x110000;&#x10FFFF;", "A&#xD800;&#x110000;\xf4\x8f\xbf\xbf"},
      {"&#xe9;&#8364;", "\xc3\xa9\xe2\x82\xac"},
      {"& &amp &#; &#x; &#-1; &#x+41; &#99999999999;", "& &amp &#; &#x; &#-1; &#x+41; &#99999999999;"},
      {"&&amp;", "&&"},
  };
  for (const Case& c : cases) EXPECT_EQ(unescape(c.in), c.out) << c.in;
}

TEST(Defaults, LoaderReadsTheTableFormat) {
  // The input gathers the format's liberties: a declaration, a comment with angle brackets inside,
  // single quotes around a value that holds double quotes, spaces around the equals sign, and an
  // end tag whose name does not match the element it closes.
  const Node n = embedded(
      "<?xml version=\"1.0\"?>\n<!-- a <comment> -->\n<T>\n  <A x = 'say \"hi\"' y=\"a&gt;b\" x=\"2\"/>\n"
      "  <B>te&amp;xt</B>\n  <C>\n  </C >\n</anything>\n");
  ASSERT_EQ(n.name, "T");
  ASSERT_EQ(n.children.size(), 3u);
  const Node& a = n.children[0];
  EXPECT_EQ(a.name, "A");
  // Both x attributes are kept in source order, and attr() returns the first of them. Code that
  // walks the list directly therefore sees the duplicate.
  ASSERT_EQ(a.attributes.size(), 3u);
  EXPECT_EQ(a.attributes[0], (std::pair<std::string, std::string>{"x", "say \"hi\""}));
  EXPECT_EQ(a.attributes[1].second, "a>b");
  EXPECT_EQ(a.attributes[2], (std::pair<std::string, std::string>{"x", "2"}));
  EXPECT_EQ(a.attr("x"), "say \"hi\"");
  EXPECT_EQ(n.children[1].text, "te&xt");
  // C holds nothing but white space, which counts as no text at all, so the optional is empty and
  // not a blank string.
  EXPECT_EQ(n.children[2].text, std::nullopt);
  // The last top-level element is the result.
  EXPECT_EQ(embedded("<A/><B/>").name, "B");
}

TEST(Defaults, LoaderRefusesABrokenTextWhole) {
  const std::string_view broken[] = {
      "<T><A/>",          "<T><!-- open </T>", "<?xml ", "<T><A x=\"1/></T>", "<T><A x/></T>", "</T>",
      "",                 "  text only  ",     "<T",     "<T x=></T>",
  };
  // A refusal shows up as an empty node, never as the part read so far. The valid single element
  // after the loop proves that empty() tells a refused text from an element without content.
  for (const std::string_view text : broken) EXPECT_TRUE(embedded(text).empty()) << text;
  EXPECT_FALSE(embedded("<T/>").empty());
}

// Both bounds are inclusive: 8 to 13 accepts 8 and 13 and refuses 7 and 14. One leading plus is
// read, but a bound that is no unsigned 32-bit number, such as 9.0, the empty string or
// 4294967296, makes the block not apply. With a repeated bound the first counts, so 7 followed by
// 99 still accepts version 8.
TEST(Defaults, VersionBounds) {
  struct Case {
    std::string_view block;
    std::uint32_t version;
    bool applies;
  } cases[] = {
      {"<V/>", 0, true},
      {"<V/>", 4294967295u, true},
      {"<V MinimumVersion='8' MaximumVersion='13'/>", 7, false},
      {"<V MinimumVersion='8' MaximumVersion='13'/>", 8, true},
      {"<V MinimumVersion='8' MaximumVersion='13'/>", 13, true},
      {"<V MinimumVersion='8' MaximumVersion='13'/>", 14, false},
      {"<V MinimumVersion='+9'/>", 9, true},
      {"<V MinimumVersion='+9'/>", 8, false},
      {"<V MinimumVersion='9.0'/>", 20, false},
      {"<V MinimumVersion=''/>", 20, false},
      {"<V MinimumVersion='++9'/>", 20, false},
      {"<V MinimumVersion='-1'/>", 20, false},
      {"<V MaximumVersion='4294967296'/>", 1, false},
      {"<V MaximumVersion='4294967295'/>", 4294967295u, true},
      {"<V MinimumVersion='7' MinimumVersion='99'/>", 8, true},
  };
  for (const Case& c : cases) EXPECT_EQ(applies(embedded(c.block), c.version), c.applies) << c.block << " " << c.version;
}

TEST(Defaults, NodeSetAndMerge) {
  Node n = embedded("<E a='1'><X/><Properties><P type='string'>mine</P></Properties></E>");
  // set: a missing Properties becomes the first child; attributes replace in place or append.
  Node s = embedded("<E><X/></E>");
  const std::string_view path[] = {"Properties", "Q"};
  const std::pair<std::string_view, std::string> attrs[] = {{"type", "double"}};
  // set walks the path, creates what is missing and returns the last node, which is the one that
  // receives the attributes and the text; Properties itself gets neither.
  s.set(path, attrs).text = "5";
  const std::string_view none[] = {"Z"};
  // The same name twice in one call shows the replace rule: b is appended as 2, then overwritten
  // by 3, and is written once.
  const std::pair<std::string_view, std::string> again[] = {{"b", "2"}, {"b", "3"}};
  s.set(none, again);
  EXPECT_EQ(written(s), "<E><Properties><Q type=\"double\">5</Q></Properties><X /><Z b=\"3\" /></E>");

  const Node other = embedded(
      "<E a='9' b='2'><Properties><P type='x'>theirs<I/></P><R>r</R></Properties><Y/><X c='3'/></E>");
  // The node's own data wins: a stays 1, and P keeps its type and text and does not take the
  // other's child I. What is missing is filled in: b, R and Y. X is matched by name although it
  // stands at another position, and gains c.
  n.merge(other);
  EXPECT_EQ(written(n), "<E a=\"1\" b=\"2\"><X c=\"3\" /><Properties><P type=\"string\">mine</P><R>r</R></Properties><Y /></E>");

  // Merging into a node that already has a child but no Properties puts the new Properties in
  // front of K, the same placement set gives it.
  Node p = embedded("<E/>");
  p.children.push_back(embedded("<K/>"));
  p.merge(embedded("<E><Properties/></E>"));
  ASSERT_EQ(p.children.size(), 2u);
  EXPECT_EQ(p.children.front().name, "Properties");
  // The clone owns its children, so renaming one in the copy must leave the source untouched.
  Node copy = p.clone();
  copy.children.front().name = "Changed";
  EXPECT_EQ(p.children.front().name, "Properties");
}

TEST(Defaults, EachTableParsesWithItsTellingRows) {
  // The tables are held as function pointers beside the root name each text must have, so a
  // further table is covered by adding one row.
  const std::pair<std::string_view (*)(), std::string_view> tables[] = {
      {root_style_table, "RootStyleValues"},
      {preference_table, "PreferenceValues"},
      {object_style_table, "ObjectStyleValues"},
      {element_table, "ElementValues"},
  };
  for (const auto& [table, root] : tables) {
    const Node n = embedded(table());
    EXPECT_EQ(n.name, root);
    EXPECT_FALSE(n.children.empty()) << root;
    // A slip anywhere in the text (a value left unquoted) takes the whole table down.
    std::string slipped(table());
    // The last opening quote in the text is removed, which leaves a single attribute value
    // unquoted near the end. By then nearly the whole table has been read, and the loader must
    // still return nothing.
    slipped.replace(slipped.rfind("=\""), 2, "=");
    EXPECT_TRUE(embedded(slipped).empty()) << root;
  }
  EXPECT_EQ(root_style("ParagraphStyle", 7).attr("Imported"), "false");
  EXPECT_EQ(root_style("CellStyle", 7).attr("AppliedParagraphStyle"), "ParagraphStyle/$ID/[No paragraph style]");
  const Node object = root_style("ObjectStyle", 21);
  EXPECT_EQ(object.attr("StrokeType"), "StrokeStyle/$ID/Solid");
  EXPECT_EQ(object.attr("FillTint"), "-1");
  // EmptyNestedStyles starts at version 10, so 9 has no such attribute. The EpubAriaRole row below
  // is the other case: the attribute exists and its value is empty.
  EXPECT_EQ(root_style("ParagraphStyle", 9).attr("EmptyNestedStyles"), std::nullopt);
  EXPECT_EQ(root_style("ParagraphStyle", 10).attr("EmptyNestedStyles"), "true");
  EXPECT_EQ(root_style("CharacterStyle", 21).attr("EpubAriaRole"), "");

  const std::vector<Node> prefs = preferences(18);
  // Finds the first preference of that name, or null. The pointer leads into prefs, which must
  // stay alive and unchanged while it is used.
  const auto pref = [&](std::string_view name) -> const Node* {
    for (const Node& p : prefs)
      if (p.name == name) return &p;
    return nullptr;
  };
  ASSERT_NE(pref("DocumentPreference"), nullptr);
  EXPECT_EQ(prefs.front().name, "ButtonPreference");
  EXPECT_EQ(pref("DocumentPreference")->attr("PagesPerDocument"), "1");
  EXPECT_EQ(pref("ViewPreference")->attr("PointsPerInch"), "72");
  EXPECT_EQ(pref("PageItemDefault")->attr("GapColor"), "Swatch/None");
  EXPECT_EQ(pref("PageItemDefault")->attr("ArrowHeadAlignment"), "InsidePath");
  EXPECT_EQ(written(*pref("XMLPreference")->child("Properties")->child("DefaultImageTagColor")),
            "<DefaultImageTagColor type=\"enumeration\">Violet</DefaultImageTagColor>");
  EXPECT_EQ(pref("TinDocumentDataObject")->child("Properties")->child("GaijiRefMaps")->text, "/////wAAAAAAAAAA");
  EXPECT_NE(pref("EPubFixedLayoutExportPreference"), nullptr);
  for (const Node& p : preferences(7)) EXPECT_NE(p.name, "EPubExportPreference");

  // At version 20 the settings child carries both EnableGradientFeather and EnableTransparency; at
  // 19 the child is still there, without EnableTransparency.
  const Node style = object_style(20);
  EXPECT_EQ(style.attr("GapTint"), "-1");
  EXPECT_EQ(style.child("ObjectStyleFillEffectsCategorySettings")->attr("EnableGradientFeather"), "true");
  EXPECT_EQ(style.child("ObjectStyleFillEffectsCategorySettings")->attr("EnableTransparency"), "true");
  EXPECT_EQ(object_style(19).child("ObjectStyleFillEffectsCategorySettings")->attr("EnableTransparency"), std::nullopt);
}

TEST(Defaults, ElementPickers) {
  const auto spread = element("Spread", 19);
  ASSERT_TRUE(spread);
  EXPECT_EQ(spread->attr("SpreadHidden"), "false");
  EXPECT_EQ(spread->attr("ShowMasterItems"), "true");
  // A nested element has a path of its own and is not delivered as a child of its parent:
  // FlattenerPreference is absent from Spread and is fetched through Spread/FlattenerPreference.
  EXPECT_EQ(spread->child("FlattenerPreference"), nullptr);
  EXPECT_EQ(element("Spread", 18)->attr("SpreadHidden"), std::nullopt);
  const auto flattener = element("Spread/FlattenerPreference", 7);
  ASSERT_TRUE(flattener);
  EXPECT_EQ(written(*flattener->child("Properties")), "<Properties><RasterVectorBalance type=\"double\">50</RasterVectorBalance></Properties>");
  EXPECT_EQ(element("Spread", 6), std::nullopt);

  // Button has three stages: at 9 it exists without PrintableInPdf, at 12 it has the attribute,
  // and at 19 there is no block for it. Section likewise ends after 8.
  EXPECT_EQ(element("Button", 12)->attr("PrintableInPdf"), "true");
  EXPECT_TRUE(element("Button", 9));
  EXPECT_EQ(element("Button", 9)->attr("PrintableInPdf"), std::nullopt);
  EXPECT_EQ(element("Button", 19), std::nullopt);
  EXPECT_TRUE(element("Section", 8));
  EXPECT_EQ(element("Section", 9), std::nullopt);

  const auto watermark = present("Document/WatermarkPreference", 7);
  ASSERT_TRUE(watermark);
  // The Present attribute is removed from the result, so it cannot leak into a written element.
  // Spread has an element block at 19, yet present() returns nothing for it.
  EXPECT_EQ(watermark->attr("Present"), std::nullopt);
  EXPECT_EQ(watermark->attr("WatermarkFontPointSize"), "48");
  EXPECT_EQ(present("Document/LinkedStoryOption", 7), std::nullopt);
  EXPECT_TRUE(present("Document/LinkedStoryOption", 8));
  EXPECT_EQ(present("Document/AdjustLayoutPreference", 13), std::nullopt);
  EXPECT_TRUE(present("Document/AdjustLayoutPreference", 14));
  EXPECT_EQ(present("Spread", 19), std::nullopt);
  const Attrs conditional = element_attrs("Document/ConditionalTextPreference", 7);
  EXPECT_EQ(conditional, (Attrs{{"ShowConditionIndicators", "ShowIndicators"}, {"ActiveConditionSet", "n"}}));

  // The result grows with the version, from 1 attribute at 7 to 2 at 8 and 11 at 15. Where nothing
  // applies it is an empty list, as for Story at 10.
  EXPECT_EQ(when_written("TextFrame/TextFramePreference", 7), (Attrs{{"VerticalThreshold", "0"}}));
  EXPECT_EQ(when_written("TextFrame/TextFramePreference", 8).size(), 2u);
  EXPECT_EQ(when_written("TextFrame/TextFramePreference", 15).size(), 11u);
  EXPECT_EQ(when_written("Story", 10), Attrs{});
  EXPECT_EQ(when_written("Story", 11), (Attrs{{"UserText", "true"}}));

  const std::vector<Node> traps = list("TrapPreset", 7);
  ASSERT_EQ(traps.size(), 2u);
  EXPECT_EQ(traps[0].attr("Name"), "$ID/k[No Trap Preset]");
  EXPECT_EQ(traps[1].attr("Self"), "TrapPreset/$ID/kDefaultTrapStyleName");
  EXPECT_EQ(traps[1].attr("BlackDensity"), "1.6");
  EXPECT_TRUE(list("TrapPreset", 6).empty());

  const auto usa = keyed("Language", "$ID/English: USA");
  ASSERT_TRUE(usa);
  EXPECT_EQ(usa->attr("SingleQuotes"), "\u2018\u2019");
  EXPECT_EQ(usa->attr("DoubleQuotes"), "\u201c\u201d");
  EXPECT_EQ(keyed("Language", "$ID/Thai")->attr("DoubleQuotes"), "\"\"");
  EXPECT_EQ(keyed("Language", "$ID/Slovenian")->attr("DoubleQuotes"), "\u00bb\u00ab");
  // An unknown key under a known tag and an unknown tag both give an empty optional.
  EXPECT_EQ(keyed("Language", "$ID/Klingon"), std::nullopt);
  EXPECT_EQ(keyed("Color", "Spot")->attr("SpotInkAliasSpotColorReference"), "n");
  EXPECT_EQ(keyed("PastedSmoothShade", "ConstantShade")->attr("ContentsMatrix"), "1 0 0 1 0 0");
  EXPECT_EQ(keyed("PastedSmoothShade", "ConstantShade")->attr("Name"), std::nullopt);
  EXPECT_EQ(keyed("Nothing", "x"), std::nullopt);
  // Counts the rows in the raw table, without the pickers, so a language lost or added by an edit
  // is noticed even when no other check names it.
  std::size_t languages = 0;
  for (const Node& block : embedded(element_table()).children)
    if (block.attr("Tag") == "Language") languages = block.children.size();
  EXPECT_EQ(languages, 64u);
}

}  // namespace
}  // namespace vt::indd::idml::values
