/*
 * Checks how resolved index references turn into styled paragraphs. The early tests take the steps
 * singly: the sort key of a topic, the text of one entry, finding or making a node by its path,
 * and writing a tree out by level. The later ones give `build` a list of references and compare
 * the finished paragraphs. Small helpers make nodes, references and page spans, and one sample
 * list with its expected index serves two tests, so the two must be changed together.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "doc/index_build.h"

namespace vt::doc::index {

// Failures show the paragraphs as text.
void PrintTo(const Paragraph& p, std::ostream* os) { *os << p.style << ": " << p.text; }

namespace {

// Prints the page value as it is, so expected texts show the same numbers as the spans given in.
std::string decimal(std::uint64_t page) { return std::to_string(page); }

TEST(IndexSortKeyTest, TrimsDropsLeadingSymbolsAndLowerCases) {
  struct Case {
    std::string_view topic;
    std::string_view key;
  };
  const Case cases[] = {
      {"  Pear \t", "pear"},
      {"The Beatles", "the beatles"},   // a leading word stays
      {"#hashtag", "hashtag"},
      {"(\"--Quoted\")", "quoted\")"},  // only leading symbols go
      {"1984", "1984"},
      {"\u00bd cup", "\u00bd cup"},    // other numbers count as numeric
      {"\u3000Tab", "tab"},             // ideographic space is white space
      {"\u00c9clair", "\u00e9clair"},
      {"\u0130stanbul", "i\u0307stanbul"},  // full lower-case mapping, one letter to two
      {"\u216b Chapter", "\u217b chapter"},  // a Roman numeral is alphabetic
      // Nothing alphanumeric: the whole text, untrimmed.
      {"\u2192", "\u2192"},
      {" #! ", " #! "},
      {"", ""},
  };
  // The cases fix three limits of the key: trailing symbols stay, accents stay, and a text without
  // any letter or number comes back with even its spaces, so only an empty topic among these has
  // an empty key.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    EXPECT_EQ(sort_key(c.topic), c.key);
  }
}

// The node has no children; a test that needs a deeper tree hangs them on afterwards.
Node topic(std::string name, std::vector<PageSpan> pages, std::vector<std::string> see = {},
           std::vector<std::string> see_also = {}) {
  Node n;
  n.name = std::move(name);
  n.pages = std::move(pages);
  n.see = std::move(see);
  n.see_also = std::move(see_also);
  return n;
}

TEST(IndexEntryTextTest, PageReferencesRangesAndCrossReferences) {
  struct Case {
    const char* what;
    Node node;
    std::string_view text;
  };
  // Pages come out sorted by their start, whatever the order given. A single page goes when a
  // range covers it, ends included: of 3, 5–7 and 6, the 6 is dropped. Ranges stay whole even when
  // they overlap, so 3–6 and 2–4 give both. "See" follows a topic without pages after the topic
  // separator, but "See also" takes the cross-reference separator with or without pages.
  const Case cases[] = {
      {"a single page inside a range is dropped", topic("Apple", {{3, 3}, {5, 7}, {6, 6}}), "Apple  3, 5\u20137"},
      {"range ends count as inside", topic("Apple", {{7, 7}, {5, 7}, {5, 5}, {8, 8}}), "Apple  5\u20137, 8"},
      {"overlapping ranges are not merged", topic("Apple", {{3, 6}, {2, 4}, {3, 3}}), "Apple  2\u20134, 3\u20136"},
      {"exact repeats are written once", topic("Apple", {{9, 9}, {1, 2}, {9, 9}, {1, 2}}), "Apple  1\u20132, 9"},
      {"no pages", topic("Apple", {}), "Apple"},
      {"See without pages", topic("Apple", {}, {"Fruit"}), "Apple  See Fruit"},
      {"See after pages", topic("Apple", {{4, 4}}, {"Fruit"}), "Apple  4. See Fruit"},
      {"See also without pages", topic("Apple", {}, {}, {"Fruit"}), "Apple. See also Fruit"},
      {"See also after pages", topic("Apple", {{4, 4}}, {}, {"Fruit"}), "Apple  4. See also Fruit"},
      {"targets in the order given, repeats kept", topic("Apple", {}, {"Pome", "Fruit", "Pome"}, {"Tree", "Cider"}),
       "Apple  See Pome; Fruit; Pome. See also Tree; Cider"},
  };
  const IndexSpec spec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(entry_text(spec, c.node, decimal), c.text);
  }
}

TEST(IndexEntryTextTest, UsesTheSeparatorsAndPageLabelsGiven) {
  IndexSpec spec;
  spec.following_topic = ", ";
  spec.between_pages = " / ";
  spec.page_range = "-";
  spec.between_entries = " & ";
  spec.before_cross_ref = "; ";
  // Adds one to the stored page, so 0 prints as p1 and the span 4 to 9 as p5-p10: the label is
  // applied to each end of a range, not to the range as a whole.
  const PageLabel label = [](std::uint64_t p) { return "p" + std::to_string(p + 1); };
  EXPECT_EQ(entry_text(spec, topic("Apple", {{0, 0}, {4, 9}}, {"Pome", "Fruit"}, {"Tree"}), label),
            "Apple, p1 / p5-p10; See Pome & Fruit; See also Tree");
  // Empty separators add nothing.
  spec.following_topic = spec.between_pages = spec.page_range = spec.before_cross_ref = "";
  // Only the words "See also" and the space after them remain between the parts, as they don't
  // come from the separators set here.
  EXPECT_EQ(entry_text(spec, topic("Apple", {{0, 0}, {4, 9}}, {}, {"Tree"}), label), "Applep1p5p10See also Tree");
}

// Each step of a path is a key and a name. The key alone finds the node, and the name counts only
// when the node is made, so the second path adds page 2 to the existing "Apple" without renaming
// it. A shorter path ends at the parent, which is how "Food" lands on "Fruit".
TEST(IndexTreeTest, DescendCreatesMissingNodesAndKeepsTheFirstName) {
  Tree tree;
  const std::pair<std::string, std::string> fruit_apple[] = {{"fruit", "Fruit"}, {"apple", "Apple"}};
  descend(tree, fruit_apple).pages.push_back({1, 1});
  const std::pair<std::string, std::string> renamed[] = {{"fruit", "FRUIT"}, {"apple", "APPLE"}};
  descend(tree, renamed).pages.push_back({2, 2});
  const std::pair<std::string, std::string> fruit[] = {{"fruit", "Fruit?"}};
  descend(tree, fruit).see.push_back("Food");

  ASSERT_EQ(tree.size(), 1u);
  const Node& top = tree.at("fruit");
  EXPECT_EQ(top.name, "Fruit");
  EXPECT_EQ(top.see, std::vector<std::string>{"Food"});
  ASSERT_EQ(top.children.size(), 1u);
  EXPECT_EQ(top.children.at("apple").name, "Apple");
  EXPECT_EQ(top.children.at("apple").pages, (std::vector<PageSpan>{{1, 1}, {2, 2}}));
}

TEST(IndexTreeTest, EmitNestsAtMostFourLevels) {
  // A hand-made chain six topics deep: the levels below the fourth stay at level 4.
  Node root = topic("L1", {});
  Node* at = &root;
  // Hangs a child under the node last made and steps down to it, so `i` from 2 to 6 puts L2 to L6
  // below the root.
  for (int i = 2; i <= 6; ++i) at = &at->children.emplace("l" + std::to_string(i), topic("L" + std::to_string(i), {})).first->second;
  std::vector<Paragraph> out;
  // The 1 is the root's level. L5 and L6 still get paragraphs of their own; just their style stops
  // at the fourth level.
  emit(IndexSpec{}, root, 1, decimal, out);
  const std::vector<Paragraph> want = {{"Index Level 1", "L1"}, {"Index Level 2", "L2"}, {"Index Level 3", "L3"},
                                       {"Index Level 4", "L4"}, {"Index Level 4", "L5"}, {"Index Level 4", "L6"}};
  EXPECT_EQ(out, want);
}

// Without pages the reference adds a topic but no number. An empty `sort` leaves each topic to be
// sorted by its own text.
Resolved ref(std::optional<PageSpan> pages, std::vector<std::string> topics, std::vector<std::string> sort = {},
             IndexRange range = {}) {
  return Resolved{pages, std::move(topics), std::move(sort), std::move(range)};
}

PageSpan page(std::uint64_t p) { return {p, p}; }

// One reference set touching every rule of building: nesting, ranges, See and See also, sort
// entries, blank and surplus topics, case and initial letters.
std::vector<Resolved> sample_references() {
  // Topics are trimmed before they are matched, so the two arrows share one entry with pages 13
  // and 18, although their sort keys would differ by the spaces. The reference on page 14 has
  // nothing but blank topics and leaves no trace in the index. Neither "Grape" reference yields a
  // number: one suppresses its page and the other has none.
  return {
      ref(page(3), {"Fruit", "Apple"}),
      ref(PageSpan{5, 7}, {"Fruit", "Apple"}),
      ref(page(6), {"Fruit", "Apple"}),
      ref(page(2), {"Fruit"}),
      ref(page(4), {"Fruit", "Apple", "Green"}),
      ref(page(20), {"Fruit"}, {}, {IndexRange::SeeAlso{"Food"}}),
      ref(page(1), {"The Beatles"}, {"Beatles"}),
      ref(page(8), {"1984"}),
      ref(page(9), {"#hashtag"}),
      ref(page(10), {"\u00c9clair"}),
      ref(page(17), {"apple"}),
      ref(page(11), {"Apple"}),
      ref(std::nullopt, {"Pear"}, {}, {IndexRange::See{"Fruit"}}),
      ref(page(12), {"  Pear \t"}),
      ref(page(13), {"\u2192"}),
      ref(page(18), {" \u2192 "}),
      ref(page(14), {" ", "\t", ""}),
      ref(page(15), {"A", "B", "C", "D", "E"}),
      ref(page(16), {"", "Zebra"}, {"Aardvark", "Yak"}),
      ref(page(21), {"Grape"}, {}, {IndexRange::SuppressPageRange{}}),
      ref(std::nullopt, {"Grape"}),
  };
}

// Entries follow their sort keys, and a head is written whenever it differs from the one before.
// Digits sort before the letters and the arrow after them, hence "Symbols" twice, while "#hashtag"
// files under H because its key drops the sign. "Apple" and "apple" share a key but stay two
// entries, the capital first, though the references give them the other way round.
const std::vector<Paragraph> k_sample_index = {
    {"Index Title", "Index"},
    {"Index Section Head", "Symbols"},
    {"Index Level 1", "1984  8"},
    {"Index Section Head", "A"},
    {"Index Level 1", "A"},
    {"Index Level 2", "B"},
    {"Index Level 3", "C"},
    {"Index Level 4", "D  15"},  // the fifth topic is dropped
    {"Index Level 1", "Zebra  16"},  // sorted by the first sort entry: the blank topic is not counted
    {"Index Level 1", "Apple  11"},
    {"Index Level 1", "apple  17"},
    {"Index Section Head", "B"},
    {"Index Level 1", "The Beatles  1"},
    {"Index Section Head", "F"},
    {"Index Level 1", "Fruit  2, 20. See also Food"},
    {"Index Level 2", "Apple  3, 5\u20137"},
    {"Index Level 3", "Green  4"},
    {"Index Section Head", "G"},
    {"Index Level 1", "Grape"},
    {"Index Section Head", "H"},
    {"Index Level 1", "#hashtag  9"},
    {"Index Section Head", "P"},
    {"Index Level 1", "Pear  12. See Fruit"},
    {"Index Section Head", "\u00c9"},
    {"Index Level 1", "\u00c9clair  10"},
    {"Index Section Head", "Symbols"},  // a symbol past the letters opens a second group
    {"Index Level 1", "\u2192  13, 18"},
};

TEST(IndexBuildTest, TitledSectionedAndNested) {
  EXPECT_EQ(build(IndexSpec{}, sample_references(), decimal), k_sample_index);
}

TEST(IndexBuildTest, WithoutTitleOrSectionHeadsOnlyEntriesRemain) {
  IndexSpec spec;
  spec.title = "";
  spec.section_headings = false;
  std::vector<Paragraph> want;
  // Keeping just the level paragraphs of the full index shows that leaving out title and heads
  // changes neither the order nor the text of the entries.
  for (const Paragraph& p : k_sample_index)
    if (p.style.starts_with("Index Level")) want.push_back(p);
  EXPECT_EQ(build(spec, sample_references(), decimal), want);
}

// Sub-entries are taken depth first, each topic before its own children, and joined alike at every
// depth, so "Green" follows "Apple" with nothing to mark it as the deeper one. The reference to
// "Green" comes before the one to "Apple" itself, so "Apple" must accept its page after it already
// has a child.
TEST(IndexBuildTest, RunInPutsEverySubEntryIntoItsTopicsParagraph) {
  IndexSpec spec;
  spec.run_in = true;
  spec.title = "Register";
  const std::vector<Resolved> refs = {
      ref(page(2), {"Fruit"}),
      ref(page(4), {"Fruit", "Apple", "Green"}),
      ref(page(3), {"Fruit", "Apple"}),
      ref(page(7), {"Fruit", "Banana"}),
      ref(page(5), {"Nut"}),
  };
  const std::vector<Paragraph> want = {
      {"Index Title", "Register"},
      {"Index Section Head", "F"},
      {"Index Level 1", "Fruit  2: Apple  3; Green  4; Banana  7"},
      {"Index Section Head", "N"},
      {"Index Level 1", "Nut  5"},  // nothing to run in: no colon
  };
  EXPECT_EQ(build(spec, refs, decimal), want);
}

// The head comes from the capital form, but the order from the lower-case key: sharp s sorts after
// z, so its S opens a second group behind Z instead of joining "Sea".
TEST(IndexBuildTest, SectionHeadsTakeALettersFirstCapital) {
  IndexSpec spec;
  spec.title = "";
  const std::vector<Resolved> refs = {
      ref(page(1), {"Sea"}),
      ref(page(2), {"Zoo"}),
      ref(page(3), {"\u00dfa"}),        // sharp s capitalises to SS: the head is S
      ref(page(4), {"\u10d0\u10d1"}),  // a Georgian letter stays as it is
      ref(page(5), {"\u4e2d\u6587"}),  // a letter without case is its own head
  };
  std::vector<std::string> heads;
  for (const Paragraph& p : build(spec, refs, decimal))
    if (p.style == k_section_head_style) heads.push_back(p.text);
  EXPECT_EQ(heads, (std::vector<std::string>{"S", "Z", "S", "\u10d0", "\u4e2d"}));
}

}  // namespace
}  // namespace vt::doc::index
