/*
 * Checks how the list elements of an IDML paragraph range, and single entries of such lists,
 * become values of the document model. Small builders make the XML in memory, so most checks call
 * a conversion function or Importer::para_attrs directly, and the last test alone sends a whole
 * package through the import. Character style references are resolved through
 * Importer::char_style_refs, which the tests fill by hand before converting. Malformed fields are
 * expected to give fallbacks instead of failures, and a tab list that breaks the limits is
 * expected to be repaired and counted on the importer.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "idml/import/entry.h"
#include "idml/import/importer.h"
#include "idml/import/list_entries.h"
#include "idml/import/para_attrs.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml::import {
namespace {

using xml::El;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Each pair becomes a child element holding text, not an attribute. A missing field is tested by
// leaving its pair out, so item({}) is an entry with no fields at all.
El item(const Fields& fields) {
  El i = El::make("ListItem").attr("type", "record");
  for (const auto& [name, text] : fields) i.push(El::make(name).text(text));
  return i;
}

/// A paragraph range whose `Properties` hold the list element `name` of those items.
El with_list(std::string_view name, std::vector<El> items) {
  El list = El::make(name).attr("type", "list");
  // With no items the loop adds nothing but the list element stays, which is how a present but
  // empty list differs from an absent one.
  for (El& i : items) list.push(std::move(i));
  return El::make("ParagraphStyleRange").child(El::make("Properties").child(std::move(list)));
}

// The type attribute decides how the delimiter text is read: "enumeration" makes it the name of a
// kind, "string" a set of characters. The repetition is passed as text so that malformed counts
// can be tried too.
El nested(std::string_view style, std::string_view delimiter, std::string_view type = "enumeration",
          std::string_view repetition = "1") {
  El i = item({{"AppliedCharacterStyle", std::string(style)}, {"Repetition", std::string(repetition)}});
  i.push(El::make("Delimiter").attr("type", type).text(std::string(delimiter)));
  return i;
}

El tab(double position, std::string_view leader = "", std::string_view alignment = "LeftAlign") {
  return item({{"Alignment", std::string(alignment)}, {"Position", fmt::format("{}", position)}, {"Leader", std::string(leader)}});
}

// White space around the number and one leading plus are accepted, while a minus, a fraction or a
// second plus refuses the whole text instead of reading a prefix. 4294967295 is the largest 32-bit
// value, and one more gives nullopt instead of wrapping to 0.
TEST(IdmlListEntries, DecimalCountsAcceptOnlyPlainDigits) {
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases{
      {"+3", 3u},           {" 12 ", 12u},  {"0", 0u},           {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
      {"-2", std::nullopt}, {"+", std::nullopt}, {"", std::nullopt}, {"x", std::nullopt},         {"3.0", std::nullopt},
      {"++1", std::nullopt}};
  for (const auto& [text, want] : cases) EXPECT_EQ(decimal_u32(text), want) << '"' << text << '"';
}

TEST(IdmlListEntries, CompositeFontEntriesFallBackFieldByField) {
  const doc::CompositeFontEntry bare = composite_font_entry(El::make("CompositeFontEntry"));
  // An element without attributes must equal a default-constructed entry, so the reader's
  // fallbacks and the model's defaults have to be changed together.
  EXPECT_EQ(bare, doc::CompositeFontEntry{});
  EXPECT_EQ(bare.style, "Regular");

  El full = El::make("CompositeFontEntry")
                .attr("Name", "Kana")
                .attr("CustomCharacters", "あい")
                .attr("FontStyle", "$ID/$ID/Bold")
                .attr("RelativeSize", "80")
                .attr("HorizontalScale", "-50")
                .attr("VerticalScale", "0")
                .attr("BaselineShift", "-10")
                .attr("ScaleOption", " false ")
                .child(El::make("Properties").child(El::make("AppliedFont").attr("type", "string").text("Kozuka Mincho Pro")));
  const doc::CompositeFontEntry e = composite_font_entry(full);
  EXPECT_EQ(e.name, "Kana");
  EXPECT_EQ(e.characters, "あい");
  EXPECT_EQ(e.family, "Kozuka Mincho Pro");
  // The "$ID/" prefix is removed as often as it occurs, here twice.
  EXPECT_EQ(e.style, "Bold");
  // Percentages become fractions: 80 is read as 0.8 and the shift of -10 as -0.1.
  EXPECT_DOUBLE_EQ(e.relative_size, 0.8);
  // Scales of -50 and 0 are not positive, so each falls back to 1.0, while the negative baseline
  // shift below is a valid value and is kept.
  EXPECT_EQ(e.horizontal_scale, 1.0);
  EXPECT_EQ(e.vertical_scale, 1.0);
  EXPECT_DOUBLE_EQ(e.baseline_shift, -0.1);
  EXPECT_FALSE(e.scale_option);
  // "no" is not a spelling of false, so the default of true stays. The " false " above counts
  // because its white space is trimmed first.
  EXPECT_TRUE(composite_font_entry(El::make("CompositeFontEntry").attr("ScaleOption", "no")).scale_option);
}

TEST(IdmlListEntries, NestedStylesEndAtEveryKindOfDelimiter) {
  Importer im({}, {});
  im.char_style_refs.emplace("CharacterStyle/u1", "Lead In");
  const std::vector<std::pair<El, doc::NestedUntil>> cases = [] {
    std::vector<std::pair<El, doc::NestedUntil>> out;
    using K = doc::NestedUntilKind;
    // " Tabs " shows that kind names are trimmed, and "Whatever" that an unknown name ends at
    // words.
    for (const auto& [name, kind] : std::vector<std::pair<std::string, K>>{
             {"Sentence", K::sentences},      {"AnyWord", K::words},   {"AnyCharacter", K::characters},
             {"Letters", K::letters},         {"Digits", K::digits},   {"Tabs", K::tab},
             {"ForcedLineBreak", K::forced_line_break}, {"EmSpaces", K::em_space}, {"EnSpaces", K::en_space},
             {"Dropcap", K::dropcap},         {" Tabs ", K::tab},      {"Whatever", K::words}})
      out.emplace_back(nested("CharacterStyle/u1", name), doc::NestedUntil::of(kind));
    // The leading space must survive, because in a string delimiter it is one of the characters
    // that end the style.
    out.emplace_back(nested("CharacterStyle/u1", " .!?", "string"), doc::NestedUntil::any_of(" .!?"));
    return out;
  }();
  for (const auto& [e, until] : cases) {
    const doc::NestedStyle n = nested_style_of(im, e);
    EXPECT_EQ(n.until, until) << e.find("Delimiter")->text_content();
    EXPECT_EQ(n.style, "Lead In");
  }
  // No delimiter at all ends at words; the counts follow the decimal rule with 1 as the fallback.
  const doc::NestedStyle bare = nested_style_of(im, item({}));
  EXPECT_EQ(bare.until, doc::NestedUntil::of(doc::NestedUntilKind::words));
  EXPECT_TRUE(bare.through);
  EXPECT_EQ(bare.count, 1u);
  // Zero is a readable number, so it is kept and not replaced by 1. 4294967296 is one past the
  // 32-bit range and counts as unreadable.
  for (const auto& [text, count] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"+3", 3}, {"0", 0}, {"-2", 1}, {"x", 1}, {"4294967296", 1}})
    EXPECT_EQ(nested_style_of(im, nested("CharacterStyle/u1", "AnyWord", "enumeration", text)).count, count) << text;
  // The flag is trimmed but compared with its case, so " false " turns it off and "False" leaves
  // the default of true.
  EXPECT_FALSE(nested_style_of(im, item({{"Inclusive", " false "}})).through);
  EXPECT_TRUE(nested_style_of(im, item({{"Inclusive", "False"}})).through);
}

TEST(IdmlListEntries, ListsOfNestedLineAndGrepStylesAndTheDropCapStyle) {
  Importer im({}, {});
  im.char_style_refs.emplace("CharacterStyle/u1", "Initial");
  // A style the package does not define keeps the name its reference gives.
  const doc::ParaAttrs a = im.para_attrs(
      with_list("AllNestedStyles", {nested("CharacterStyle/u1", "Dropcap"), nested("CharacterStyle/Small%3aCaps", "AnyWord", "enumeration", "2")}),
      "p");
  ASSERT_TRUE(a.nested_styles());
  ASSERT_EQ(a.nested_styles()->size(), 2u);
  // The drop cap style is taken from the first nested style, and only because that entry ends at
  // the drop cap.
  EXPECT_TRUE(a.nested_styles()->front().is_drop_cap());
  EXPECT_EQ(a.drop_cap_style() ? *a.drop_cap_style() : "unset", "Initial");
  // The fallback name loses its "CharacterStyle/" prefix, and the escaped colon %3a comes out as a
  // slash.
  EXPECT_EQ(a.nested_styles()->back().style, "Small/Caps");
  EXPECT_EQ(a.nested_styles()->back().count, 2u);

  // A first entry that ends elsewhere gives no drop cap style; an empty list is still a list.
  EXPECT_FALSE(im.para_attrs(with_list("AllNestedStyles", {nested("CharacterStyle/u1", "AnyWord")}), "p").drop_cap_style());
  const doc::ParaAttrs empty = im.para_attrs(with_list("AllNestedStyles", {}), "p");
  ASSERT_TRUE(empty.nested_styles());
  EXPECT_TRUE(empty.nested_styles()->empty());
  // The empty list is the one attribute set, so no drop cap style was derived from it.
  EXPECT_EQ(empty.count(), 1u);

  const doc::ParaAttrs lines = im.para_attrs(
      with_list("AllNestedLineStyles", {item({{"AppliedCharacterStyle", "CharacterStyle/u1"}, {"LineCount", "3"}}),
                                        item({{"AppliedCharacterStyle", " CharacterStyle/u1 "}, {"LineCount", "-1"}})}),
      "p");
  // The second reference resolves despite the white space around it, and its line count of -1 is
  // unreadable and becomes 1.
  EXPECT_EQ(*lines.nested_line_styles(), (doc::NestedLineStyles{{"Initial", 3}, {"Initial", 1}}));

  // The pattern is kept as written, one ICU refuses included: composition reports it later.
  const doc::ParaAttrs grep = im.para_attrs(
      with_list("AllGREPStyles", {item({{"AppliedCharacterStyle", "CharacterStyle/u1"}, {"GrepExpression", " \\d+ "}}),
                                  item({{"AppliedCharacterStyle", "CharacterStyle/Gone"}, {"GrepExpression", "(unclosed[" }})}),
      "p");
  EXPECT_EQ(*grep.grep_styles(), (doc::GrepStyles{{"Initial", " \\d+ "}, {"Gone", "(unclosed["}}));
}

TEST(IdmlListEntries, TabStopsReadTheirFieldsAndTheListIsRepaired) {
  // Alignment and position are trimmed, but the leader keeps its trailing space because that space
  // is part of the pattern drawn.
  const doc::TabStop t = tab_stop_of(item({{"Alignment", " RightAlign "}, {"Position", " 72 "}, {"Leader", ". "},
                                           {"AlignmentCharacter", ","}}));
  EXPECT_EQ(t, (doc::TabStop{72.0, doc::TabAlign::right, ". ", ","}));
  // A period as alignment character is stored as the empty text, equal to the field being absent.
  EXPECT_EQ(tab_stop_of(item({{"AlignmentCharacter", "."}, {"Alignment", "CharacterAlign"}})),
            (doc::TabStop{0.0, doc::TabAlign::character, "", ""}));
  // "nan" can be parsed as a floating-point value, so this pins that a position which is not
  // finite becomes 0.
  EXPECT_EQ(tab_stop_of(item({{"Position", "nan"}})).position, 0.0);
  EXPECT_EQ(tab_stop_of(item({{"Position", "wide"}, {"Alignment", "Sideways"}})), doc::TabStop{});

  // `kept` is the number of stops left in the list, while `repaired` counts lists and not stops.
  // It is 0 or 1 here, since each case converts a single list.
  struct Case {
    std::string what;
    std::vector<El> stops;
    std::size_t kept;
    std::uint64_t repaired;
  };
  std::vector<El> many, nine, twice, fine, nan_twice, far;
  // The positions run from 10 to 1200 points, well under the limit of 216 in (15552 points), so
  // the number of stops is the one limit broken.
  for (int i = 0; i < 120; ++i) many.push_back(tab(10.0 * (i + 1)));
  nine.push_back(tab(36, "123456789"));
  twice.push_back(tab(36));
  twice.push_back(tab(36, "."));
  // Stops out of order are accepted without counting as a repair.
  fine.push_back(tab(72, "."));
  fine.push_back(tab(36));
  // Both positions become 0, so the two stops collide and one is left.
  nan_twice.push_back(item({{"Position", "nan"}}));
  nan_twice.push_back(item({{"Position", "inf"}}));
  far.push_back(tab(20000));
  std::vector<Case> cases;
  cases.push_back({"120 stops", std::move(many), 100, 1});
  cases.push_back({"a leader of nine", std::move(nine), 1, 1});
  cases.push_back({"two stops at one place", std::move(twice), 1, 1});
  cases.push_back({"stops out of order", std::move(fine), 2, 0});
  cases.push_back({"two positions that are no number", std::move(nan_twice), 1, 1});
  cases.push_back({"a stop past 216 in", std::move(far), 1, 1});
  cases.push_back({"no stops", {}, 0, 0});
  for (Case& c : cases) {
    // The repair counter adds up over an importer's life, so each case needs a fresh one.
    Importer im({}, {});
    const doc::ParaAttrs a = im.para_attrs(with_list("TabList", std::move(c.stops)), "p");
    ASSERT_TRUE(a.tabs()) << c.what;
    EXPECT_EQ(a.tabs()->size(), c.kept) << c.what;
    EXPECT_EQ(im.repaired_tab_lists, c.repaired) << c.what;
    EXPECT_EQ(a.count(), 1u) << c.what;
    EXPECT_TRUE(doc::TabStop::checked_list(*a.tabs())) << c.what;
  }
  // Without a list element the attribute stays unset, unlike the "no stops" case, which sets an
  // empty list.
  EXPECT_FALSE(Importer({}, {}).para_attrs(El::make("ParagraphStyleRange"), "p").tabs());
}

TEST(IdmlListEntries, EachRepairedTabListIsCountedInTheReport) {
  std::vector<El> paras;
  for (int p = 0; p < 2; ++p) {
    std::vector<El> stops;
    for (int i = 0; i < 120; ++i) stops.push_back(tab(5.0 * (i + 1)));
    El para = with_list("TabList", std::move(stops));
    // The Br ends the paragraph, so each range becomes a paragraph of its own with its own tab
    // list.
    para.push(El::make("CharacterStyleRange").child(El::make("Content").text(fmt::format("p{}", p))).child(El::make("Br")));
    paras.push_back(std::move(para));
  }
  El story = El::make("Story").attr("Self", "st");
  for (El& p : paras) story.push(std::move(p));
  El root = El::make("Document").attr("Name", "Tabs.indd");
  root.push(std::move(story));
  root.push(El::make("Spread").attr("Self", "sp")
                .child(El::make("Page").attr("Self", "pg").attr("GeometricBounds", "0 0 792 612"))
                .child(El::make("TextFrame").attr("Self", "tf").attr("ParentStory", "st")));
  const auto done = import_idml_report_with_previews(kit::package(root, {}), {}, {});
  ASSERT_TRUE(done) << done.error().text();
  // The report has a single line for both paragraphs. Its 2 is the number of lists repaired, not
  // the 40 stops dropped (20 from each list).
  EXPECT_EQ(done->report, std::vector<std::string>{"tab lists repaired to fit the limits (at most 100 stops, finite "
                                                   "positions up to 216 in, leaders of at most 8 characters, one stop "
                                                   "per position): 2"});
  const doc::Story& s = *done->document.stories->begin()->second;
  ASSERT_GE(s.para_count(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(s.para_format(i).para.tabs()->size(), 100u);
  EXPECT_TRUE(done->document.check());
}

}  // namespace
}  // namespace vt::idml::import
