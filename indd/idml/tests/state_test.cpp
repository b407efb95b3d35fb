// The writer state's lookups: the DOM version and its numbers, the language editions, grouped style
// names, package roots and the memo of element defaults.
#include <gtest/gtest.h>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/state.h"
#include "indd/model/font.h"

namespace vt::indd::idml {
namespace {

TEST(State, DomVersion) {
  struct Case {
    std::uint32_t major, minor;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> last_save;
    std::string_view text;
  } cases[] = {
      {20, 5, std::nullopt, "20.4"}, {20, 4, std::nullopt, "20.4"}, {20, 6, std::nullopt, "20.6"},
      {20, 1, std::nullopt, "20.0"}, {20, 2, std::nullopt, "20.2"}, {16, 3, std::nullopt, "16.2"},
      {16, 4, std::nullopt, "16.2"}, {16, 5, std::nullopt, "16.5"}, {15, 1, std::nullopt, "15.1"},
      {9, 1, std::nullopt, "9.0"},   {9, 2, std::nullopt, "9.0"},   {9, 3, std::nullopt, "9.3"},
      {11, 1, std::nullopt, "11.0"}, {11, 2, std::nullopt, "11.2"}, {14, 3, std::nullopt, "14.0"},
      {14, 2, std::nullopt, "14.2"}, {17, 4, std::nullopt, "17.0"}, {17, 5, std::nullopt, "17.5"},
      {18, 1, std::nullopt, "18.0"}, {19, 2, std::nullopt, "19.0"}, {19, 3, std::nullopt, "19.3"},
      {8, 0, std::nullopt, "8.0"},   {19, 0, std::pair{19u, 2u}, "19.0"}, {19, 0, std::pair{19u, 3u}, "19.3"},
      {19, 3, std::pair{18u, 0u}, "19.3"}, {16, 0, std::pair{16u, 4u}, "16.2"},
  };
  for (const Case& c : cases) {
    model::document::Document d;
    d.major = c.major;
    d.minor = c.minor;
    d.writer_version = c.last_save;
    EXPECT_EQ(dom_version(d), c.text) << c.major << "." << c.minor;
  }
  using P = std::pair<std::uint32_t, std::uint32_t>;
  // The two parts are read independently, and a part that cannot be read becomes 0 without
  // spoiling the other. So "x1.3" gives 0 and 3, 4294967296 overflows 32 bits to 0, a leading plus
  // is accepted, a minus is not, and text after a second dot is ignored.
  EXPECT_EQ(parse_dom_version("20.4"), (P{20, 4}));
  EXPECT_EQ(parse_dom_version("8"), (P{8, 0}));
  EXPECT_EQ(parse_dom_version("x1.3"), (P{0, 3}));
  EXPECT_EQ(parse_dom_version("+9.+1.7"), (P{9, 1}));
  EXPECT_EQ(parse_dom_version("4294967295.4294967296"), (P{4294967295u, 0}));
  EXPECT_EQ(parse_dom_version(".5"), (P{0, 5}));
  EXPECT_EQ(parse_dom_version("-1.2"), (P{0, 2}));
}

// The match is on the whole string: one trailing space turns "Black" into unknown. A missing
// string gives none, which is kept apart from a string that is present but not recognised.
TEST(State, Editions) {
  EXPECT_EQ(edition_of_black(std::string("Schwarz")), Edition::german);
  EXPECT_EQ(edition_of_black(std::string("Black")), Edition::english);
  EXPECT_EQ(edition_of_black(std::string("Черный")), Edition::russian);
  EXPECT_EQ(edition_of_black(std::string("Black ")), Edition::unknown);
  EXPECT_EQ(edition_of_black(std::nullopt), Edition::none);
  EXPECT_EQ(edition_of_assignment(std::string("未指定的 InCopy 內容")), Edition::chinese);
  EXPECT_EQ(edition_of_assignment(std::string("未指定的 InCopy 内容")), Edition::chinese);
  EXPECT_EQ(edition_of_assignment(std::string("Contenu InCopy non affecté")), Edition::french);
  EXPECT_EQ(edition_of_assignment(std::string("Unassigned")), Edition::unknown);
  EXPECT_EQ(edition_of_assignment(std::nullopt), Edition::none);
  model::document::Document d;
  // The two strings are in different languages on purpose, so the checks show which one each
  // accessor reads: the black name decides the saving edition, the assignment string the edition.
  d.black_name = "Zwart";
  d.assignment_string = "Contenuto InCopy non assegnato";
  const Writer w(d, "a.indd");
  EXPECT_EQ(w.saving_edition(), Edition::dutch);
  EXPECT_EQ(w.edition(), Edition::italian);
}

TEST(State, GroupedNamesAndRoots) {
  model::document::Document d;
  d.major = 20;
  d.minor = 5;
  Writer w(d, "a.indd");
  EXPECT_EQ(w.dom_version, "20.4");
  EXPECT_EQ(w.dom_numbers(), (std::pair<std::uint32_t, std::uint32_t>{20, 4}));
  // The path is keyed by the style's uid and lists its groups from the outside in. A colon inside
  // a name gets a backslash, so it cannot be taken for the colon that joins the levels.
  w.group_paths[7] = {"Heads", "Sub:Group"};
  EXPECT_EQ(w.grouped_name(7, "Title", false), "Heads:Sub\\:Group:Title");
  // Uid 8 has no path, so the name stands alone. The last argument puts "$ID/" in front once,
  // before the groups and not before the style's own name.
  EXPECT_EQ(w.grouped_name(8, "Basic", true), "$ID/Basic");
  EXPECT_EQ(w.grouped_name(7, "A:B", true), "$ID/Heads:Sub\\:Group:A\\:B");
  vt::idml::xml::Xml x;
  w.package_root(x, "Styles");
  // The package root is left open for the part's content, so the caller has to close it.
  x.end();
  const std::string text = x.finish();
  EXPECT_NE(text.find("<idPkg:Styles xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
                      "DOMVersion=\"20.4\""),
            std::string::npos)
      << text;
}

TEST(State, StyleRefsAndFamilyNames) {
  model::document::Document d;
  d.styles[5] = {5, "Title", false, true};
  d.styles[6] = {6, "A:B%", true, false};
  d.styles[9] = {9, "Body", false, true};
  Writer w(d, "a.indd");
  w.group_paths[5] = {"Heads"};
  struct Case {
    std::optional<std::uint32_t> uid;
    bool paragraph;
    std::string_view ref;
  } cases[] = {
      {5, true, "ParagraphStyle/Heads%3aTitle"},
      {6, false, "CharacterStyle/$ID/A\\%3aB%25"},
      {9, true, "ParagraphStyle/Body"},
      {7, true, "ParagraphStyle/$ID/NormalParagraphStyle"},
      {7, false, "CharacterStyle/$ID/[No character style]"},
      {std::nullopt, true, "ParagraphStyle/$ID/NormalParagraphStyle"},
  };
  // Escaping happens in two steps: "A:B%" first becomes "A\:B%", then the colon and percent sign
  // are encoded, giving "A\%3aB%25". The joining colon in "Heads%3aTitle" is encoded without a
  // backslash. A uid with no style falls back to the same default as no uid.
  for (const Case& c : cases) EXPECT_EQ(w.style_ref(c.uid, c.paragraph), c.ref) << c.uid.value_or(0);

  model::font::FontFamily family{1, "Minion", "Alt", 3, false, {}};
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(w.family_names(family), (P{"Minion", "Minion"}));
  // The writer reads the document at the time of the call, so this change takes effect without a
  // new writer. The native name is chosen once the user's script equals the family's script, here
  // 3.
  d.users_script = 3;
  EXPECT_EQ(w.family_names(family), (P{"Alt", "Alt"}));
  family.builtin = true;
  EXPECT_EQ(w.family_names(family), (P{"$ID/Alt", "Alt"}));
  d.users_script = 2;
  EXPECT_EQ(w.family_names(family), (P{"$ID/Minion", "Minion"}));
  // Equal scripts are not enough when both are 0: the plain family name is still used. An empty
  // native name, tried below, falls back in the same way.
  d.users_script = 0;
  family.writing_script = 0;
  EXPECT_EQ(w.family_names(family), (P{"$ID/Minion", "Minion"}));
  d.users_script = 3;
  family.writing_script = 3;
  family.native_name.clear();
  EXPECT_EQ(w.family_names(family), (P{"$ID/Minion", "Minion"}));
}

TEST(State, ObservedIsComputedOncePerKey) {
  model::document::Document d;
  d.major = 19;
  const Writer w(d, "a.indd");
  const SharedAttrs first = w.observed("Spread");
  const SharedAttrs second = w.observed("Spread");
  // Pointer equality shows that the second call returned the stored list and did not build an
  // equal one.
  EXPECT_EQ(first.get(), second.get());
  EXPECT_NE(std::ranges::find(*first, std::pair<std::string, std::string>{"SpreadHidden", "false"}), first->end());
  EXPECT_EQ(w.observed_cache.size(), 1u);
  // An unknown element gives an empty list, not a null pointer, and that empty answer is stored
  // too, so the cache grows to 2.
  EXPECT_TRUE(w.observed("NoSuchElement")->empty());
  EXPECT_EQ(w.observed_cache.size(), 2u);
  // Version 18 documents carry no "SpreadHidden".
  d.major = 18;
  // A new writer is needed here because the first one already holds its "Spread" list from version
  // 19.
  const Writer older(d, "a.indd");
  // Comparing iterators from two calls is valid only because both calls return the same stored
  // list.
  EXPECT_EQ(std::ranges::find(*older.observed("Spread"), std::pair<std::string, std::string>{"SpreadHidden", "false"}),
            older.observed("Spread")->end());
}

}  // namespace
}  // namespace vt::indd::idml
