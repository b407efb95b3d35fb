/*
 * Checks how the importer turns references and preference elements into the names and settings of
 * the document. The reference tests fill the importer's maps by hand and call its resolvers
 * directly, while the preference tests send elements through a full run and read the resulting
 * options. Style lookups are const, but a swatch lookup may add a swatch and use up a held-back
 * entry. The calls in the swatch test therefore build on one another, and their order matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idml/import/importer.h"

namespace vt::idml::import {
namespace {

using xml::El;

TEST(IdmlRefs, StyleReferencesByMapThenByName) {
  Importer im({}, {});
  im.para_style_refs["ParagraphStyle/Body"] = "Body text";
  im.char_style_refs["CharacterStyle/ Em"] = "Emphasis";
  // A pointer to a const member lets one table drive all five style resolvers.
  struct Case {
    std::string (Importer::*resolve)(std::string_view) const;
    std::string reference, want;
  };
  // The map is asked first, then the name is taken from the reference itself.
  // "ParagraphStyle/Body" finds "Body text", but with a trailing space it misses the map and
  // yields "Body " with the space kept. Cell, table and listed character references lose their
  // outer blanks, a doubled prefix is removed whole, and "%3a" becomes the "/" between a group and
  // its style.
  const std::vector<Case> cases = {
      {&Importer::para_style_ref, "ParagraphStyle/Body", "Body text"},
      {&Importer::para_style_ref, "ParagraphStyle/$ID/[No paragraph style]", "[No Paragraph Style]"},
      {&Importer::para_style_ref, "ParagraphStyle/$ID/NormalParagraphStyle", "[Basic Paragraph]"},
      {&Importer::para_style_ref, "ParagraphStyle/ParagraphStyle/Bare", "Bare"},
      {&Importer::para_style_ref, "ParagraphStyle/Heads%3aTitle", "Heads/Title"},
      {&Importer::para_style_ref, "ParagraphStyle/Body ", "Body "},
      {&Importer::para_style_ref, "Plain", "Plain"},
      {&Importer::char_style_ref, "CharacterStyle/$ID/[No character style]", "[None]"},
      {&Importer::cell_style_ref, " CellStyle/$ID/[None] ", "[None]"},
      {&Importer::table_style_ref, "TableStyle/$ID/[Basic Table]\t", "[Basic Table]"},
      {&Importer::listed_char_style_ref, "CharacterStyle/ Em", "Emphasis"},
      {&Importer::listed_char_style_ref, " CharacterStyle/Strong ", "Strong"},
  };
  for (const Case& c : cases) EXPECT_EQ((im.*c.resolve)(c.reference), c.want) << c.reference;
}

TEST(IdmlRefs, SwatchReferencesMakeSwatchesOnFirstUse) {
  Importer im({}, {});
  // The counts below are relative to whatever a new importer already holds.
  const std::size_t before = im.swatches.size();
  EXPECT_EQ(im.swatch_ref("Color/Black"), "[Black]");
  EXPECT_EQ(im.swatch_ref("Swatch/None"), "[None]");
  EXPECT_EQ(im.swatch_ref("n"), "[None]");
  EXPECT_EQ(im.swatch_ref(""), "[None]");
  EXPECT_EQ(im.swatch_ref("Color/u99"), "[None]");
  EXPECT_FALSE(im.swatch_refs.contains("Color/u99")) << "nothing recorded";
  EXPECT_EQ(im.swatches.size(), before);

  // Both 0.5 and u5's 0.501 spell as 128, since 127.5 and about 127.8 round to the same level;
  // only the stored values tell the colours apart.
  im.unnamed_colors["Color/u1"] = color::Color::rgb(1.0f, 0.5f, 0.0f);
  im.unnamed_colors["Color/u2"] = color::Color::rgb(1.0f, 0.5f, 0.0f);
  im.unnamed_colors["Color/u3"] = color::Color::cmyk(0.0f, 1.0f, 1.0f, 0.0f);
  im.unnamed_colors["Color/u4"] = color::Color::gray(0.25f);
  // Rounds to the same name as u1 but is another colour.
  im.unnamed_colors["Color/u5"] = color::Color::rgb(1.0f, 0.501f, 0.0f);
  EXPECT_EQ(im.swatch_ref("Color/u1"), "R=255 G=128 B=0");
  // The repeated reference must give the same name without adding a second swatch.
  EXPECT_EQ(im.swatch_ref("Color/u1"), "R=255 G=128 B=0");
  EXPECT_EQ(im.swatch_ref("Color/u2"), "R=255 G=128 B=0") << "an equal colour shares the swatch";
  EXPECT_EQ(im.swatches.size(), before + 1);
  EXPECT_EQ(im.swatch_ref("Color/u3"), "C=0 M=100 Y=100 K=0");
  // The gray value counts as ink, so 0.25 is spelled as 25 percent black.
  EXPECT_EQ(im.swatch_ref("Color/u4"), "K=25");
  EXPECT_EQ(im.swatch_ref("Color/u5"), "R=255 G=128 B=0 2") << "another value keeps a swatch of its own";
  // Five references have made four swatches, because u1 and u2 share one.
  ASSERT_EQ(im.swatches.size(), before + 4);
  // The swatch keeps the exact 0.501, not the rounded level in its name.
  EXPECT_EQ(im.swatches.back().value, (color::SwatchValue{color::SwatchColor{color::Color::rgb(1.0f, 0.501f, 0.0f)}}));
  EXPECT_FALSE(im.swatches.back().named);
  // A named swatch of the spelled name but another value is never taken over.
  im.swatches.push_back(color::Swatch::color("K=50", color::Color::rgb(0, 0, 1)));
  im.unnamed_colors["Color/u6"] = color::Color::gray(0.5f);
  EXPECT_EQ(im.swatch_ref("Color/u6"), "K=50 2");

  color::Swatch gradient;
  gradient.name = "Gradient";
  gradient.value = color::SwatchGradient{};
  // Two held-back swatches with the same name and value are both kept, unlike equal unnamed
  // colours. The first use moves an entry out of held_back, so the second lookup of g1 has to be
  // answered from what the first recorded.
  im.held_back["Gradient/g1"] = gradient;
  im.held_back["Gradient/g2"] = gradient;
  EXPECT_EQ(im.swatch_ref("Gradient/g1"), "Gradient");
  EXPECT_EQ(im.swatch_ref("Gradient/g2"), "Gradient 2");
  EXPECT_EQ(im.swatch_ref("Gradient/g1"), "Gradient");
  EXPECT_TRUE(im.held_back.empty());

  // "Text Color" is a keyword that passes through, with or without "$ID/" and outer blanks. A bare
  // word such as "Blue" is neither the keyword nor a reference and gives no colour.
  EXPECT_EQ(im.rule_color_ref(" $ID/Text Color "), "Text Color");
  EXPECT_EQ(im.rule_color_ref("Text Color"), "Text Color");
  EXPECT_EQ(im.rule_color_ref("Color/Black"), "[Black]");
  EXPECT_EQ(im.rule_color_ref("Blue"), std::nullopt);
}

TEST(IdmlRefs, UniqueSwatchNamesTryEachCounterOnce) {
  Importer im({}, {});
  im.swatches.push_back(color::Swatch::color("Spot", color::Color::rgb(0, 0, 0)));
  im.swatches.push_back(color::Swatch::color("Spot 2", color::Color::rgb(0, 0, 0)));
  EXPECT_EQ(im.unique_swatch_name("Fresh"), "Fresh");
  // Counting starts at 2, which is taken here. Asking does not reserve the name: the loop below
  // gets "Spot 3" again on its first pass.
  EXPECT_EQ(im.unique_swatch_name("Spot"), "Spot 3");
  // Many swatches named alike: each name is new, none tried twice.
  for (int i = 0; i < 2000; ++i) {
    // Each name must be pushed before the next is asked for, or the same one would come back.
    im.swatches.push_back(color::Swatch::color(im.unique_swatch_name("Spot"), color::Color::rgb(0, 0, 0)));
  }
  // The first pass takes 3, so the 2000th takes 2002.
  EXPECT_EQ(im.swatches.back().name, "Spot 2002");
}

TEST(IdmlPreferences, TheFirstFootnoteOptionAndEpubSplit) {
  // Each list gets a fresh importer, returned by value. The check is EXPECT because a fatal ASSERT
  // cannot be used in a lambda that returns a value.
  const auto run = [](std::vector<El> list) {
    Importer im({}, {});
    EXPECT_TRUE(im.run(list));
    return im;
  };
  {
    std::vector<El> list;
    list.push_back(El::make("FootnoteOption")
                       .attr("StartAt", "-3")
                       .attr("Prefix", "[")
                       .attr("FootnoteTextStyle", "ParagraphStyle/Notes")
                       .attr("RestartNumbering", "SectionRestart")
                       .attr("ShowPrefixSuffix", "PrefixSuffixBoth")
                       .attr("RuleTint", "50")
                       .attr("RuleColor", "Color/Black")
                       .attr("EnableStraddling", "true"));
    list.push_back(El::make("FootnoteOption").attr("Prefix", "later"));
    const Importer im = run(std::move(list));
    const doc::FootnoteOptions& o = im.footnote_options;
    // A negative start is raised to 0.
    EXPECT_EQ(o.start_at, 0u);
    EXPECT_EQ(o.prefix, "[") << "later elements are ignored";
    // No style map entry exists for this reference, so the name comes from the reference itself.
    EXPECT_EQ(o.para_style, "Notes");
    EXPECT_EQ(o.restart, doc::NoteRestart::section);
    EXPECT_EQ(o.affix_in, doc::AffixIn::both);
    // The element gives the tint in percent, the model holds a fraction: 50 becomes 0.5.
    EXPECT_FLOAT_EQ(o.rule.tint, 0.5f);
    EXPECT_EQ(o.rule.color, "[Black]");
    EXPECT_TRUE(o.span_columns);
    // RuleOn was not given, and the rule is on without it.
    EXPECT_TRUE(o.rule.on);
  }
  {
    std::vector<El> list;
    // An unknown restart word reads as never, and attributes left out keep the model's defaults.
    list.push_back(El::make("FootnoteOption").attr("RestartNumbering", "Sometimes").attr("RuleOn", "false"));
    const Importer im = run(std::move(list));
    const doc::FootnoteOptions defaults;
    EXPECT_EQ(im.footnote_options.start_at, defaults.start_at);
    EXPECT_EQ(im.footnote_options.restart, doc::NoteRestart::never);
    EXPECT_FALSE(im.footnote_options.rule.on);
    EXPECT_EQ(im.footnote_options.space_between, 0);
    EXPECT_EQ(im.footnote_options.para_style, defaults.para_style);
  }
  struct Split {
    // No value leaves the attribute out, which must read differently from a blank one.
    std::optional<std::string> name;
    std::string break_document;
    doc::EpubSplit want;
  };
  // With BreakDocument true, a style that does not exist turns splitting off, a blank name means
  // splitting by export tags, and a missing name means the basic paragraph style. With false, the
  // split stays at its default value.
  const std::vector<Split> splits = {
      {"ParagraphStyle/Missing", "true", {doc::EpubSplit::Off{}}},
      {"  ", "true", {doc::EpubSplit::ExportTags{}}},
      {std::nullopt, "true", {doc::EpubSplit::Style{"[Basic Paragraph]"}}},
      {std::nullopt, "false", {}},
  };
  for (const Split& c : splits) {
    SCOPED_TRACE(c.name.value_or("(none)"));
    std::vector<El> list;
    El e = El::make("EPubExportPreference").attr("BreakDocument", c.break_document);
    if (c.name) e.set("ParagraphStyleName", *c.name);
    list.push_back(std::move(e));
    EXPECT_EQ(run(std::move(list)).settings.epub_split, c.want);
  }
}

}  // namespace
}  // namespace vt::idml::import
