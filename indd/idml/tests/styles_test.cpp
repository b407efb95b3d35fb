// Styles.xml: the group trees with their paths, the uid-order pass, the generated cell and table
// roots, TOC styles, and one style element's identity, chain, shortcuts, export flags and version
// defaults; repeated or too deeply nested group members written once or left out, with a warning;
// a converted file's grouped style through the package checker and the program's IDML import.
#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>

#include "doc/document.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/properties.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/styles_part.h"
#include "indd/idml/styles/text_style.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/tests/styles_text.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/kit/text_story.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::style::Style;
using model::style::StyleGroup;
namespace v = model::attrs::v;
using styles_text::count;
using styles_text::styles_of;

/// The Self values the text holds more than once.
std::vector<std::string> repeated_selfs(std::string_view text) {
  // The map is ordered, so the result comes out sorted and names each repeated value once, however
  // often the text holds it.
  std::map<std::string, int, std::less<>> seen;
  constexpr std::string_view k_self = " Self=\"";
  // The leading space in the needle keeps out attributes whose names merely end in Self.
  for (std::size_t at = text.find(k_self); at != std::string_view::npos; at = text.find(k_self, at + 1)) {
    const std::size_t from = at + k_self.size();
    // The value runs to the next quote. If there is none, find gives npos and substr clamps the
    // huge length to the end of the text.
    ++seen[std::string(text.substr(from, text.find('"', from) - from))];
  }
  std::vector<std::string> out;
  for (const auto& [self, n] : seen)
    if (n > 1) out.push_back(self);
  return out;
}

/// One style element alone.
std::string element_of(const Document& d, const Style& s) {
  Writer w(d, "a.indd");
  // The paths have to be in the writer before the element is written: a grouped style is named
  // through them, as in "Heads:Sub:Title".
  w.group_paths = styles::group_paths(d);
  vt::idml::xml::Xml x;
  styles::style_element(w, x, s, s.paragraph ? "ParagraphStyle" : "CharacterStyle");
  return x.finish();
}

// An empty `based_on` makes a style without a parent.
Style style(std::uint32_t uid, std::string name, bool paragraph, std::optional<std::uint32_t> based_on = {}) {
  return Style{.uid = uid, .name = std::move(name), .paragraph = paragraph, .based_on = based_on};
}

/// Version 16: a paragraph root holding Heads (holding Sub, holding Title) and Body; the character
/// styles have no root group; "[No paragraph style]" is in no group.
Document grouped() {
  Document d;
  d.major = 16;
  // The group Heads stands before the style Body here, and the writer keeps that order, so
  // everything inside Heads comes out ahead of Body.
  d.style_groups[0x10] = {.uid = 0x10, .name = "", .children = {0x11, 0x51}, .root = model::style::k_root_paragraph};
  d.style_groups[0x11] = {.uid = 0x11, .name = "Heads", .children = {0x12}};
  d.style_groups[0x12] = {.uid = 0x12, .name = "Sub", .children = {0x52}};
  // No group lists 0x50 or 0x60, so these two test what happens to styles outside the tree.
  d.styles[0x50] = style(0x50, "[No paragraph style]", true);
  d.styles[0x50].builtin = true;
  d.styles[0x51] = style(0x51, "Body", true, 0x50);
  d.styles[0x52] = style(0x52, "Title", true, 0x51);
  d.styles[0x60] = style(0x60, "Emphasis", false);
  return d;
}

// All order checks compare offsets in one string: a smaller offset means written earlier.
TEST(Styles, GroupTreeThenTheUngroupedInUidOrder) {
  const std::string s = styles_of(grouped());
  // Finds the first occurrence and fails the test if there is none. A missing text yields npos,
  // which would pass as the right side of EXPECT_LT, so the check in here is what catches it.
  const auto at = [&](std::string_view what) {
    const std::size_t p = s.find(what);
    EXPECT_NE(p, std::string::npos) << what << "\n" << s;
    return p;
  };
  // Roots in their order; a kind without a root group names its root after itself.
  EXPECT_LT(at("<RootCharacterStyleGroup Self=\"RootCharacterStyleGroup\""), at("<RootParagraphStyleGroup Self=\"u10\""));
  // The start of the tag is enough from here on, since the comparison before has already checked
  // its Self: the stored root's uid 0x10, written in hex as u10.
  EXPECT_LT(at("<RootParagraphStyleGroup"), at("<RootCellStyleGroup Self=\"RootCellStyleGroup\""));
  EXPECT_LT(at("<RootCellStyleGroup"), at("<RootTableStyleGroup Self=\"RootTableStyleGroup\""));
  EXPECT_LT(at("<RootTableStyleGroup"), at("<RootObjectStyleGroup Self=\"RootObjectStyleGroup\""));
  EXPECT_LT(at("<RootObjectStyleGroup"), at("<TrapPreset Self=\"TrapPreset/$ID/kDefaultTrapStyleName\""));
  // The tree first, depth first; then the style no group holds.
  const std::size_t heads = at("<ParagraphStyleGroup Self=\"ParagraphStyleGroup/$ID/Heads\" Name=\"$ID/Heads\"");
  // A path joins the group names with colons. Name keeps the colon, while Self holds it as %3a.
  // Groups carry the $ID/ prefix; the style Title inside them does not.
  const std::size_t sub = at("<ParagraphStyleGroup Self=\"ParagraphStyleGroup/$ID/Heads%3aSub\" Name=\"$ID/Heads:Sub\"");
  const std::size_t title = at("<ParagraphStyle Self=\"ParagraphStyle/Heads%3aSub%3aTitle\" Name=\"Heads:Sub:Title\"");
  const std::size_t body = at("<ParagraphStyle Self=\"ParagraphStyle/Body\"");
  const std::size_t none = at("<ParagraphStyle Self=\"ParagraphStyle/$ID/[No paragraph style]\"");
  EXPECT_LT(heads, sub);
  EXPECT_LT(sub, title);
  EXPECT_LT(title, body);
  EXPECT_LT(body, none);
  // A call to `at` with its result dropped is a plain check that the text is present.
  at("<CharacterStyle Self=\"CharacterStyle/Emphasis\"");
  // A root style the file does not store is generated, once.
  EXPECT_LT(at("<CharacterStyle Self=\"CharacterStyle/Emphasis\""),
            at("<CharacterStyle Self=\"CharacterStyle/$ID/[No character style]\" Name=\"$ID/[No character style]\""));
  // The model stores this root as 0x50, so no generated one may stand beside it.
  EXPECT_EQ(count(s, "Self=\"ParagraphStyle/$ID/[No paragraph style]\""), 1u);
  EXPECT_LT(none, at("<ParagraphStyle Self=\"ParagraphStyle/$ID/NormalParagraphStyle\" Name=\"$ID/NormalParagraphStyle\" "
                     "NextStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\""));
  // The same model with the second paragraph root stored as well; the generated one must then give
  // way instead of repeating its Self.
  Document stored = grouped();
  stored.styles[0x53] = style(0x53, "NormalParagraphStyle", true);
  stored.styles[0x53].builtin = true;
  EXPECT_EQ(count(styles_of(stored), "Self=\"ParagraphStyle/$ID/NormalParagraphStyle\""), 1u) << "the stored one alone";
  // The chain names the base by reference, the root by its bare name.
  at("<BasedOn type=\"object\">ParagraphStyle/Body</BasedOn>");
  // Body is based on 0x50, the root, and Title on Body, so the two forms of BasedOn both occur in
  // this one model.
  at("<BasedOn type=\"string\">$ID/[No paragraph style]</BasedOn>");
  // Generated cell and table roots.
  at("<CellStyle Self=\"CellStyle/$ID/[None]\" Name=\"$ID/[None]\" AppliedParagraphStyle=\"ParagraphStyle/$ID/[No paragraph style]\"");
  at("<TableStyle Self=\"TableStyle/$ID/[No table style]\" Name=\"$ID/[No table style]\"");
  // References elsewhere name an element by its Self, so the whole part may hold each value only
  // once.
  EXPECT_EQ(repeated_selfs(s), std::vector<std::string>{});
}

// Crafted trees: each member is written once whatever the tree repeats, with one warning per root,
// and the paths stay those of the first place.
TEST(Styles, RepeatedGroupMembersAreWrittenOnce) {
  struct Case {
    std::string_view what;
    // The children of groups 0x10, 0x11 and 0x12. Group 0x13 holds the style 0x51 in every case
    // but is reached only where a list names it.
    std::vector<std::uint32_t> root, a, b;
  };
  const Case cases[] = {
      {"a group listing itself", {0x11}, {0x11, 0x51}, {}},
      {"a group listing the root", {0x11}, {0x10, 0x51}, {}},
      {"a group under two parents", {0x11, 0x12}, {0x13}, {0x13}},
      {"a style listed twice", {0x11, 0x51}, {0x51}, {}},
      {"two groups listing each other", {0x11}, {0x12, 0x51}, {0x11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Document d;
    d.major = 16;
    d.style_groups[0x10] = {.uid = 0x10, .name = "", .children = c.root, .root = model::style::k_root_paragraph};
    d.style_groups[0x11] = {.uid = 0x11, .name = "A", .children = c.a};
    d.style_groups[0x12] = {.uid = 0x12, .name = "B", .children = c.b};
    d.style_groups[0x13] = {.uid = 0x13, .name = "C", .children = {0x51}};
    d.styles[0x51] = style(0x51, "Body", true);
    std::vector<std::string> warnings;
    const std::string s = styles_of(d, &warnings);
    // The needle begins at the end of the name, so it finds Body behind any group path: "A:Body"
    // where group A lists the style, "A:C:Body" for the group under two parents.
    EXPECT_EQ(count(s, "Body\" NextStyle="), 1u) << s;
    EXPECT_EQ(count(s, "Self=\"ParagraphStyleGroup/$ID/A\""), 1u) << s;
    // ASSERT leaves the test here if the count is wrong, so `warnings[0]` below is never read from
    // an empty list.
    ASSERT_EQ(warnings.size(), 1u);
    // One repeat in each case. With two parents, group C is met a second time but not entered
    // again, so its style does not add to the count.
    EXPECT_NE(warnings[0].find("RootParagraphStyleGroup: 1 repeated"), std::string::npos) << warnings[0];
    EXPECT_EQ(repeated_selfs(s), std::vector<std::string>{});
  }
  // A tree without repeats warns nothing.
  std::vector<std::string> warnings;
  (void)styles_of(grouped(), &warnings);
  EXPECT_TRUE(warnings.empty());
}

// Trees reaching here unpruned: groups as deep as the reader keeps are written with their paths, one
// more level is left out with a warning and its style comes ungrouped.
TEST(Styles, GroupsPastTheDepthBoundAreLeftOut) {
  constexpr auto k_depth = static_cast<std::uint32_t>(model::style::k_max_group_depth);
  // The last depth kept, the first one refused, and a chain far past the bound, which must give
  // the same result as the one just over it.
  for (const std::uint32_t depth : {k_depth, k_depth + 1, 20 * k_depth}) {
    SCOPED_TRACE(depth);
    Document d;
    d.major = 16;
    d.style_groups[1] = {.uid = 1, .name = "", .children = {2}, .root = model::style::k_root_paragraph};
    // A single chain: group 2 is the first level, each group holds the next, and the last, uid 1 +
    // depth, holds the style 0x900. The root, uid 1, does not count as a level.
    for (std::uint32_t g = 2; g < 2 + depth; ++g)
      d.style_groups[g] = {.uid = g, .name = "g", .children = {g + 1 < 2 + depth ? g + 1 : 0x900}};
    d.styles[0x900] = style(0x900, "Deep", true);
    const styles::GroupPaths paths = styles::group_paths(d);
    std::vector<std::string> warnings;
    const std::string s = styles_of(d, &warnings);
    // The opening bracket in the needle keeps the RootParagraphStyleGroup element out of the
    // count.
    EXPECT_EQ(count(s, "<ParagraphStyleGroup "), std::min(depth, k_depth));
    EXPECT_EQ(count(s, "Deep\" NextStyle="), 1u);
    if (depth <= k_depth) {
      // The path has one entry for each named group; neither the root nor the style itself adds
      // one.
      EXPECT_EQ(paths.at(0x900).size(), depth);
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    // Without a path the style goes by its bare name, which the Self check below relies on.
    EXPECT_FALSE(paths.contains(0x900));
    // Group 2 is level 1, so uid 1 + k_depth is the last level kept and 2 + k_depth the first one
    // cut.
    EXPECT_FALSE(paths.contains(2 + k_depth));
    EXPECT_NE(s.find("<ParagraphStyle Self=\"ParagraphStyle/Deep\""), std::string::npos);
    // The warning says 1 even for the chain 20 times the bound: the walk stops at the first group
    // too deep, and those below it are not counted.
    EXPECT_EQ(warnings, std::vector<std::string>{"RootParagraphStyleGroup: 1 groups nested more than 100 deep left out"});
  }
}

TEST(Styles, UngroupedStylesOfOneReferenceWriteTheLowerUid) {
  Document d;
  d.major = 16;
  d.styles[0x70] = style(0x70, "Same", true);
  d.styles[0x71] = style(0x71, "Same", true);
  // The two styles differ only in uid and in this flag, so the Imported value in the text tells
  // which of them was written.
  d.styles[0x71].imported = true;
  const std::string s = styles_of(d);
  EXPECT_EQ(count(s, "Self=\"ParagraphStyle/Same\""), 1u);
  EXPECT_NE(s.find("Imported=\"false\""), std::string::npos);
  EXPECT_EQ(s.find("Imported=\"true\""), std::string::npos);
}

TEST(Styles, TocStylesWithTheirEntries) {
  Document d;
  d.major = 16;
  d.styles[0x51] = style(0x51, "Body", true);
  // The reference stays valid only while no further TOC style is appended to the vector.
  model::style::TocStyle& t = d.toc_styles.emplace_back();
  t.uid = 500;
  t.name = "Contents";
  t.title = "In this issue";
  t.title_style = 0x51;
  t.create_bookmarks = true;
  t.options = {1, 2};
  // The entry mixes references that resolve with ones that do not: 0x51 is a stored style, 0
  // stands for no style of its own, and 0x999 names nothing.
  t.entries.push_back({.builtin = false, .name = "Body", .format_style = 0x51, .level = 2, .page_number_position = 3,
                       .page_number_style = 0, .separator = "\t", .separator_style = 0x999});
  const std::string s = styles_of(d);
  EXPECT_NE(s.find("<TOCStyle Self=\"TOCStyle/Contents\" TitleStyle=\"ParagraphStyle/Body\" Title=\"In this issue\" "
                   "Name=\"Contents\" IncludeBookDocuments=\"false\" CreateBookmarks=\"true\" SetStoryDirection=\"Vertical\" "
                   "NumberedParagraphs=\"ExcludeNumbers\""),
            std::string::npos)
      << s;
  // Two options: no anchor or line-break option whatever the version.
  EXPECT_EQ(s.find("MakeAnchor"), std::string::npos);
  EXPECT_EQ(s.find("RemoveForcedLineBreak"), std::string::npos);
  // The entry has no uid, so its Self is built from that of its TOC style, 500 or 0x1f4, and its
  // index 0. The stored tab character is written as ^t.
  EXPECT_NE(s.find("<TOCStyleEntry Self=\"u1f4TOCStyleEntry0\" Name=\"Body\" Level=\"2\" Separator=\"$ID/^t\""), std::string::npos) << s;
  EXPECT_NE(s.find("<FormatStyle type=\"object\">ParagraphStyle/Body</FormatStyle>"), std::string::npos);
  // A style uid of 0 is written out as [Same Style], unlike the unknown uid 0x999, whose element
  // is left out.
  EXPECT_NE(s.find("<PageNumberStyle type=\"string\">$ID/[Same Style]</PageNumberStyle>"), std::string::npos);
  EXPECT_EQ(s.find("SeparatorStyle"), std::string::npos) << "a uid that names no style";
  EXPECT_EQ(s.find("PageNumberPosition"), std::string::npos) << "position code 3";
}

TEST(TextStyle, ElementIdentityFontAndSize) {
  Document d = grouped();
  d.fonts[0x90].uid = 0x90;
  d.fonts[0x90].name = "Serif Pro";
  Style& body = d.styles[0x51];
  // Each record pairs an attribute code with a typed value. The first two are written as they are,
  // as PointSize and FontStyle; the third is a uid, which has to be looked up in the document's
  // fonts to give the name "Serif Pro".
  body.attrs.records = {{6915, {v::F64{14}}}, {6914, {v::String{"Bold"}}}, {6955, {v::U32{0x90}}}};
  body.next_style = 0x52;
  const std::string s = element_of(d, body);
  EXPECT_NE(s.find("<ParagraphStyle Self=\"ParagraphStyle/Body\" Name=\"Body\" NextStyle=\"ParagraphStyle/Heads%3aSub%3aTitle\""),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("FontStyle=\"Bold\""), std::string::npos) << s;
  EXPECT_NE(s.find("PointSize=\"14\""), std::string::npos) << s;
  EXPECT_NE(s.find("<AppliedFont type=\"string\">Serif Pro</AppliedFont>"), std::string::npos) << s;
  // Without a next style a paragraph style names itself; the root names none and has no chain.
  EXPECT_NE(element_of(d, d.styles[0x52]).find("NextStyle=\"ParagraphStyle/Heads%3aSub%3aTitle\""), std::string::npos);
  // 0x50 is built in and has no base, which sets it apart from the other paragraph styles here.
  const std::string root = element_of(d, d.styles[0x50]);
  EXPECT_EQ(root.find("NextStyle"), std::string::npos) << root;
  EXPECT_EQ(root.find("BasedOn"), std::string::npos) << root;
  EXPECT_EQ(count(root, "EmptyNestedStyles="), 1u) << "the root default is not added again: " << root;
  // A character style never names a next style nor the empty-styles flags.
  const std::string em = element_of(d, d.styles[0x60]);
  EXPECT_EQ(em.find("NextStyle"), std::string::npos);
  EXPECT_EQ(em.find("EmptyNestedStyles"), std::string::npos);
}

TEST(TextStyle, PreviewColoursAndRootTabLists) {
  Document d;
  d.major = 16;
  Style s = style(4, "Shown", false);
  s.preview_color.state = model::style::PreviewColor::State::none;
  EXPECT_NE(element_of(d, s).find("<PreviewColor type=\"enumeration\">Nothing</PreviewColor>"), std::string::npos);
  s.preview_color = {model::style::PreviewColor::State::rgb, {1, 0, 0}};
  EXPECT_NE(element_of(d, s).find("<PreviewColor type=\"enumeration\">Red</PreviewColor>"), std::string::npos) << element_of(d, s);
  // 0.5 * 255 is 127.5, which falls between two steps, so the colour is left out, not rounded.
  s.preview_color = {model::style::PreviewColor::State::rgb, {0.5, 0, 0}};
  EXPECT_EQ(element_of(d, s).find("PreviewColor"), std::string::npos) << "no whole step of 1/255";
  // The default state is not the same as `none`: it writes no element, where `none` writes
  // Nothing.
  s.preview_color = {};
  EXPECT_EQ(element_of(d, s).find("PreviewColor"), std::string::npos);
  // Packages before version 8 carry no empty tab list on a root style.
  const attrs::Property empty{.name = "TabList", .type = "list", .value = attrs::Records{}};
  // The inner braces make a list of one record without content, which is not an empty list and
  // must stay in both versions.
  const attrs::Property kept{.name = "TabList", .type = "list", .value = attrs::Records{{}}};
  for (const std::uint32_t major : {7u, 8u}) {
    std::vector<attrs::Property> props{empty, kept};
    // Edits the list in place, so each version starts from a fresh copy of both properties.
    styles::root_lists(props, major);
    EXPECT_EQ(props.size(), major < 8 ? 1u : 2u) << major;
    // `kept` was put last, so it is at the back whether or not `empty` was removed.
    EXPECT_EQ(std::get<attrs::Records>(props.back().value).size(), 1u);
  }
}

TEST(TextStyle, EmptyStylesFollowTheChainAndTheVersion) {
  // A list known only by its count; a count of 2 is enough to make it not empty.
  const v::Styles two{.items = std::nullopt, .count = 2};
  struct Case {
    std::uint32_t major, minor;
    bool written;
  };
  // The versions are not in a simple order: 8.1 writes the flags and the later 9.0 does not, so a
  // single lower bound cannot decide it.
  for (const Case c : {Case{9, 0, false}, Case{8, 0, false}, Case{8, 1, true}, Case{10, 0, true}}) {
    SCOPED_TRACE(fmt::format("{}.{}", c.major, c.minor));
    Document d;
    d.major = c.major;
    d.minor = c.minor;
    d.styles[1] = style(1, "Parent", true);
    // The child stores nothing, so its flags come from here. The list of two gives
    // EmptyNestedStyles false; a stored empty list and a list missing from the whole chain both
    // give true.
    d.styles[1].attrs.records = {{0x1B75, {two}}, {0x1BBB, {v::Styles{}}}};
    d.styles[2] = style(2, "Child", true, 1);
    const std::string s = element_of(d, d.styles[2]);
    if (!c.written) {
      EXPECT_EQ(s.find("EmptyNestedStyles"), std::string::npos) << s;
      continue;
    }
    EXPECT_NE(s.find("EmptyNestedStyles=\"false\" EmptyLineStyles=\"true\" EmptyGrepStyles=\"true\""), std::string::npos) << s;
  }
  // A cyclic chain ends at the lookup bound.
  Document d;
  // Each style is the other's parent and neither stores a list. The lookup has to give up by
  // itself and fall back to true; without a bound it would not return.
  d.major = 16;
  d.styles[1] = style(1, "A", true, 2);
  d.styles[2] = style(2, "B", true, 1);
  EXPECT_NE(element_of(d, d.styles[1]).find("EmptyNestedStyles=\"true\""), std::string::npos);
}

TEST(TextStyle, KeyboardShortcuts) {
  struct Case {
    std::uint32_t key;
    // The first byte is the high one: {0x01, 0x00} is written as 256 and {0x00, 0x02} as 2.
    std::uint8_t mods[2];
    // Platform the file was written on. Of these cases, only keys starting 0xC000 depend on it:
    // without it their first text stays unset.
    std::optional<std::uint16_t> platform;
    styles::ShortcutTexts want;
  };
  // The top half of the key picks the form. 0x8000'0041 fills the extended text with its low part,
  // 0x41 = 65. Keys under 0xC000 fill the plain text through a mapping that is no fixed offset: on
  // platform 0, 0x39 = 57 becomes 92 but 0x37 = 55 becomes 89. A low part without a mapping, or
  // another top half, gives neither text.
  const Case cases[] = {
      {0, {0, 0}, std::nullopt, {"0 0", "0 0 0"}},
      {0x8000'0041, {0x01, 0x00}, std::nullopt, {"0 0", "256 65 1"}},
      {0xC000'0039, {0x01, 0x00}, 0, {"256 92", "0 0 0"}},
      {0xC000'0037, {0x01, 0x00}, 0, {"256 89", "0 0 0"}},
      {0xC000'0030, {0x00, 0x02}, 3, {"2 96", "0 0 0"}},
      {0xC000'0030, {0x00, 0x02}, std::nullopt, {std::nullopt, "0 0 0"}},
      {0xC000'0041, {0x00, 0x02}, 3, {}},
      {0x1234'0041, {0x00, 0x02}, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{:#x}", c.key));
    Style s;
    s.shortcut = model::style::Shortcut{.key = c.key, .modifiers = {c.mods[0], c.mods[1]}};
    EXPECT_EQ(styles::style_shortcut(s, c.platform), c.want);
  }
  // No shortcut at all leaves both texts unset, while a stored key of 0 gives "0 0" and "0 0 0".
  EXPECT_EQ(styles::style_shortcut(Style{}, 0), styles::ShortcutTexts{});
  // The extended text from version 15 on.
  Document d;
  // The key below is one of those that need the platform; without it there would be no
  // KeyboardShortcut to find.
  d.writer_platform = 0;
  Style s = style(3, "Keyed", false);
  s.shortcut = model::style::Shortcut{.key = 0xC000'0039, .modifiers = {0x01, 0x00}};
  for (const std::uint32_t major : {14u, 15u}) {
    d.major = major;
    const std::string e = element_of(d, s);
    EXPECT_NE(e.find("KeyboardShortcut=\"256 92\""), std::string::npos) << e;
    // Comparing the two truth values tests both versions at once: present at 15, absent at 14.
    EXPECT_EQ(e.find("ExtendedKeyboardShortcut=\"0 0 0\"") != std::string::npos, major >= 15) << e;
  }
}

TEST(TextStyle, ExportFlagsAndTagMaps) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::uint32_t major, minor;
    // The version that last wrote the file, where known. It outranks the document's own: at 10.0 a
    // saved 10.1 brings the defaults, a saved 10.0 does not.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> saved;
    std::optional<model::style::StyleExport> e;
    // False for styles other than text styles, which get no SplitDocument.
    bool text_style;
    Pairs want;
  };
  // 7 is neither 0 nor 1, so that flag is dropped, and the third is not stored. Stored settings
  // are not topped up with defaults: only SplitDocument remains, even at version 16.
  const model::style::StyleExport odd{.maps = {}, .flags = {1, 7}};
  const Case cases[] = {
      {13, 0, std::nullopt, std::nullopt, true, {{"SplitDocument", "false"}, {"EmitCss", "true"}, {"IncludeClass", "true"}}},
      {10, 0, std::pair{10u, 0u}, std::nullopt, true, {}},
      {10, 0, std::pair{10u, 1u}, std::nullopt, true, {{"SplitDocument", "false"}, {"EmitCss", "true"}}},
      {13, 0, std::nullopt, std::nullopt, false, {{"EmitCss", "true"}, {"IncludeClass", "true"}}},
      {16, 0, std::nullopt, odd, true, {{"SplitDocument", "true"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}.{}", c.major, c.minor));
    Document d;
    d.major = c.major;
    d.minor = c.minor;
    d.writer_version = c.saved;
    const Writer w(d, "a.indd");
    EXPECT_EQ(styles::export_flags(c.e, w, c.text_style), c.want);
  }
  Document d;
  d.major = 16;
  Style s = style(0x7d, "Tagged", false);
  // The map's Self takes the style's uid in hex, u7d, and the export type. The flags 1 and 0
  // become SplitDocument and EmitCss on the map, which ends there, so the third flag does not show
  // in it.
  s.export_settings = model::style::StyleExport{
      .maps = {{.export_type = "EPUB", .tag = "em", .class_name = "x", .attributes = {}},
               {.export_type = "PDF", .tag = "p", .class_name = "", .attributes = {{"lang", "en"}}}},
      .flags = {1, 0, 1}};
  const std::string e = element_of(d, s);
  EXPECT_NE(e.find("<StyleExportTagMap Self=\"u7dStyleExportTagMapnEPUB\" ExportType=\"EPUB\" ExportTag=\"em\" "
                   "ExportClass=\"x\" ExportAttributes=\"\" SplitDocument=\"true\" EmitCss=\"false\" />"),
            std::string::npos)
      << e;
  EXPECT_EQ(e.find("ExportType=\"PDF\""), std::string::npos) << "a map with attributes is left out";
}

// A kit INDD file whose paragraph style sits in a group of the paragraph root: the converted
// package passes the checker, and the import names the paragraph's style by its grouped name.
TEST(Styles, AConvertedGroupedStyleReachesTheImport) {
  // Every payload added below has to be built in the same byte order as the file, so each helper
  // is given `o`.
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    kit::Description d = kit::styled_text_description(u"Body Copy", o);
    kit::Bytes kind;
    kit::append32(kind, model::style::k_root_paragraph, o);
    // 0x82 is the paragraph root and lists 0x80, the group Heads, which in turn lists 0x50, the
    // style "Body Copy" of the kit's description.
    d.objects.push_back({0x82, 0xCA8C, {{0x28C2, kind}, {0x28DC, kit::u32_list({0x80}, o)}}, {}});
    d.objects.push_back({0x80, 0xCA8B, {{0x28D2, kit::flagged(u"Heads", 0, o)}, {0x28D3, kit::u32_list({0x50}, o)}}, {}});
    auto c = indd::convert(kit::document(d).bytes, "Styled.indd");
    ASSERT_TRUE(c) << c.error().text();
    files::expect_checker_clean(c->idml, "converted-grouped.idml");
    const std::string styles_xml = files::entry(c->idml, "Resources/Styles.xml");
    EXPECT_NE(styles_xml.find("<ParagraphStyleGroup Self=\"ParagraphStyleGroup/$ID/Heads\""), std::string::npos) << styles_xml;
    // Only the colon of the path is escaped in Self; the space in the style's name stays as it is.
    EXPECT_NE(styles_xml.find("<ParagraphStyle Self=\"ParagraphStyle/Heads%3aBody Copy\" Name=\"Heads:Body Copy\""),
              std::string::npos)
        << styles_xml;
    auto imported = vt::idml::import::import_idml(c->idml);
    ASSERT_TRUE(imported) << imported.error().reason;
    // The program writes a group path with slashes where the package's name has colons.
    EXPECT_EQ(imported->stories->begin()->second->para_format(0).style, "Heads/Body Copy");
  }
}

}  // namespace
}  // namespace vt::indd::idml
