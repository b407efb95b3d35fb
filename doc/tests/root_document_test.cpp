/*
 * Checks the document record itself: id allocation, lookups of stories, swatches, layers, pages
 * and sections, page numbering and the sharing of parts between copies. A copied document shares
 * its parts with the source until one is asked for through a `_mut` call, which separates just
 * what is about to change. Tests of this compare with same_object or by address, as equal content
 * would not show whether something was copied.
 */
#include <random>

#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/first_pages.h"

namespace vt::doc {
namespace {

Document with_stories(std::initializer_list<std::uint64_t> ids) {
  Document d;
  auto& map = d.stories.make_mut();
  for (const auto id : ids) map.emplace(StoryId{id}, Story::empty(StoryId{id}));
  return d;
}

// Makes one spread for each count, with default pages. {1, 2, 2} gives page 0, then 1 and 2, then
// 3 and 4, the layout that several tests here index into.
Document with_spreads(const std::vector<std::size_t>& page_counts) {
  Document d;
  auto& list = d.spreads.make_mut();
  for (const auto n : page_counts) {
    Spread s;
    s.pages.resize(n);
    list.emplace_back(std::move(s));
  }
  return d;
}

Section section(std::uint64_t start, std::optional<std::uint32_t> number = std::nullopt,
                NumberStyle style = NumberStyle::arabic, std::string prefix = {}, bool include_prefix = false) {
  Section s;
  s.start = start;
  s.start_number = number;
  s.style = style;
  s.prefix = std::move(prefix);
  s.include_prefix = include_prefix;
  return s;
}

TEST(RootDocumentTest, AllocHandsOutConsecutiveIdsFromOne) {
  Document d;
  EXPECT_EQ(d.alloc(), 1u);
  // `next_id` holds the last id handed out, not the next one.
  EXPECT_EQ(d.next_id, 1u);
  EXPECT_EQ(d.alloc(), 2u);
}

TEST(RootDocumentTest, EditingAStoryOfACopyLeavesTheSourceAndSharesTheRest) {
  const Document source = with_stories({2, 10, 11});
  Document copy = source;
  EXPECT_TRUE(copy.stories.same_object(source.stories));

  // Separates the map and then story 10 from the source. Stories 2 and 11 are still the same
  // objects in both maps.
  Story* s = copy.story_mut(StoryId{10});
  ASSERT_NE(s, nullptr);
  s->insert(0, "changed");
  EXPECT_EQ(source.story(StoryId{10})->text(), "");
  EXPECT_EQ(copy.story(StoryId{10})->text(), "changed");
  EXPECT_FALSE(copy.stories.same_object(source.stories));
  EXPECT_FALSE(copy.stories->at(StoryId{10}).same_object(source.stories->at(StoryId{10})));
  EXPECT_TRUE(copy.stories->at(StoryId{2}).same_object(source.stories->at(StoryId{2})));
  EXPECT_TRUE(copy.stories->at(StoryId{11}).same_object(source.stories->at(StoryId{11})));
  EXPECT_TRUE(copy.styles.same_object(source.styles));
  EXPECT_TRUE(copy.spreads.same_object(source.spreads));
  // An unknown id gives null, unlike spread_mut, which throws base::Fault for a bad index.
  EXPECT_EQ(copy.story_mut(StoryId{99}), nullptr);

  // A second change of the now unshared story copies nothing more.
  const Story* before = copy.story(StoryId{10});
  copy.story_mut(StoryId{10})->rev = 1;
  EXPECT_EQ(copy.story(StoryId{10}), before);
}

TEST(RootDocumentTest, EditingASpreadOfACopyUnsharesOnlyThatSpread) {
  const Document source = with_spreads({1, 2, 2});
  Document copy = source;
  copy.spread_mut(1).pages[0].width = 500.0;
  EXPECT_EQ(source.page(1)->width, 0.0);
  EXPECT_EQ(copy.page(1)->width, 500.0);
  EXPECT_TRUE((*copy.spreads)[0].same_object((*source.spreads)[0]));
  EXPECT_FALSE((*copy.spreads)[1].same_object((*source.spreads)[1]));
  EXPECT_TRUE((*copy.spreads)[2].same_object((*source.spreads)[2]));
  EXPECT_TRUE(copy.parents.same_object(source.parents));

  Document styled = source;
  styled.styles_mut().default_text_frame = "Frame";
  EXPECT_EQ(source.styles->default_text_frame, "[Basic Text Frame]");
  EXPECT_FALSE(styled.styles.same_object(source.styles));
  EXPECT_THROW((void)copy.spread_mut(3), base::Fault);
}

TEST(RootDocumentTest, SwatchesAreFoundByExactNameAndTintsResolve) {
  Document d;
  d.swatches_mut() = color::default_swatches();
  d.swatches_mut().push_back(color::Swatch{"Half", color::SwatchTint{"[Black]", 0.5f}});
  ASSERT_NE(d.swatch("[Black]"), nullptr);
  EXPECT_EQ(d.swatch("[Black]")->name, "[Black]");
  EXPECT_EQ(d.swatch("[black]"), nullptr);
  EXPECT_EQ(d.resolve_color("Half"), color::Color::cmyk(0.0f, 0.0f, 0.0f, 0.5f));
  // Tints multiply: the swatch is half of black and the call asks for half of that, 0.5 * 0.5 =
  // 0.25.
  EXPECT_EQ(d.resolve_color("Half", 0.5f), color::Color::cmyk(0.0f, 0.0f, 0.0f, 0.25f));
  EXPECT_FALSE(d.resolve_color("Missing"));

  const Document copy = d;
  d.swatches_mut().pop_back();
  EXPECT_NE(copy.swatch("Half"), nullptr);
  EXPECT_EQ(d.swatch("Half"), nullptr);
}

TEST(RootDocumentTest, LayersRankFromTheTop) {
  Document d;
  EXPECT_EQ(d.default_layer(), LayerId{0});
  d.layers = {Layer{LayerId{5}, "a"}, Layer{LayerId{6}, "b"}, Layer{LayerId{7}, "c"}};
  EXPECT_EQ(d.default_layer(), LayerId{5});
  // Layers are listed bottom first and ranked from the top, so index 0 of 3 has rank 2. An unknown
  // layer gets 0 as well, so the rank alone does not show that a layer exists.
  EXPECT_EQ(d.layer_rank(LayerId{5}), 2u);
  EXPECT_EQ(d.layer_rank(LayerId{6}), 1u);
  EXPECT_EQ(d.layer_rank(LayerId{7}), 0u);
  EXPECT_EQ(d.layer_rank(LayerId{8}), 0u);
  ASSERT_NE(d.layer_mut(LayerId{6}), nullptr);
  d.layer_mut(LayerId{6})->locked = true;
  EXPECT_TRUE(d.layers[1].locked);
  EXPECT_EQ(d.layer_mut(LayerId{8}), nullptr);
}

TEST(RootDocumentTest, PagesAreAddressedAcrossSpreads) {
  const Document d = with_spreads({1, 2, 2});
  EXPECT_EQ(d.page_count(), 5u);
  EXPECT_EQ(d.page_loc(0), (PageLoc{0, 0}));
  EXPECT_EQ(d.page_loc(2), (PageLoc{1, 1}));
  EXPECT_EQ(d.page_loc(3), (PageLoc{2, 0}));
  EXPECT_FALSE(d.page_loc(5));
  EXPECT_EQ(d.page(5), nullptr);
  EXPECT_EQ(d.first_page_of_spread(2), 3u);
  // A spread index past the end gives the page count, so the result also serves as the end of the
  // last spread's pages.
  EXPECT_EQ(d.first_page_of_spread(9), 5u);
}

TEST(RootDocumentTest, FirstPagesAreCountedOncePerSpreadListAndNeverStale) {
  Document d = with_spreads({1, 2, 2});
  const auto counted = shared_first_pages(d);
  EXPECT_EQ(*counted, (std::vector<std::uint64_t>{0, 1, 3}));
  const Document copy = d;
  EXPECT_EQ(shared_first_pages(d).get(), counted.get()) << "counted again for the same list";
  EXPECT_EQ(shared_first_pages(copy).get(), counted.get()) << "a copy shares the list and the count";
  // Changes in place (the list held by this document alone), by copies and by whole new lists,
  // each compared with a fresh count.
  std::mt19937 random(20261219);
  // The fixed seed repeats the same run each time. The steps append a spread, resize one, drop the
  // first or edit a copy; after each one the shared count is held against a fresh one.
  for (int step = 0; step < 300; ++step) {
    switch (random() % 4) {
      case 0: {
        Spread s;
        s.pages.resize(1 + random() % 3);
        d.spreads.make_mut().emplace_back(std::move(s));
        break;
      }
      case 1:
        if (!d.spreads->empty()) d.spread_mut(random() % d.spreads->size()).pages.resize(1 + random() % 3);
        break;
      case 2:
        if (d.spreads->size() > 1) d.spreads.make_mut().erase(d.spreads.make_mut().begin());
        break;
      // The copy starts with d's list and count. Its edit must give it a new count and leave d's
      // as it was, which the check after the switch confirms.
      default: {
        Document other = d;
        if (!other.spreads->empty()) other.spread_mut(0).pages.resize(4);
        ASSERT_EQ(*shared_first_pages(other), other.first_pages()) << step;
      }
    }
    ASSERT_EQ(*shared_first_pages(d), d.first_pages()) << step;
    ASSERT_EQ(shared_first_pages(d).get(), shared_first_pages(d).get()) << step;
  }
}

// Each document keeps its own count: composing many documents side by side counts each once.
TEST(RootDocumentTest, EveryDocumentKeepsItsOwnCountOfFirstPages) {
  std::vector<Document> documents;
  for (std::size_t n = 1; n <= 5; ++n) documents.push_back(with_spreads(std::vector<std::size_t>(n, 2)));
  // The addresses are compared and never read through. A single cache slot for all documents would
  // fail here, as every switch of document would count again.
  std::vector<const std::vector<std::uint64_t>*> first;
  for (const Document& d : documents) first.push_back(shared_first_pages(d).get());
  for (int round = 0; round < 3; ++round)
    for (std::size_t k = 0; k < documents.size(); ++k) {
      const auto counted = shared_first_pages(documents[k]);
      EXPECT_EQ(counted.get(), first[k]) << "document " << k << " counted again";
      EXPECT_EQ(*counted, documents[k].first_pages());
    }
  // A spread handed out for change lets the count go, so the list is changed in place, not copied.
  Document& d = documents.back();
  const SpreadList* list = &*d.spreads;
  d.spread_mut(0).pages.resize(3);
  EXPECT_EQ(&*d.spreads, list);
  // Spread 0 of the five now has 3 pages and the others 2, so the later starts are 3, 5, 7 and 9.
  EXPECT_EQ(*shared_first_pages(d), (std::vector<std::uint64_t>{0, 3, 5, 7, 9}));
}

TEST(RootDocumentTest, SectionsNumberAndNamePages) {
  struct Case {
    std::vector<Section> sections;
    std::uint64_t index;
    std::uint32_t number;
    std::string name;
  };
  const Section from_one = section(0, 1);
  const Section restart_at_3 = section(3, 1);
  // Page 2 in a section that starts at 5 is 5 + 2 = 7, or vii. Pages before the first section
  // count from 1, so with a section at 5 page 2 is number 3. A section at 3 without a number goes
  // on from the one before: page 4 is 5, which in letters is E behind the prefix A-.
  const Case cases[] = {
      {{}, 0, 1, "1"},
      {{section(0, 5, NumberStyle::lower_roman)}, 2, 7, "vii"},
      // A page numbered 0 keeps a name in Roman numerals too.
      {{section(0, 0, NumberStyle::upper_roman, "P", true)}, 0, 0, "P0"},
      {{from_one, section(3, std::nullopt, NumberStyle::upper_letters, "A-", true)}, 4, 5, "A-E"},
      {{from_one, restart_at_3}, 2, 3, "3"},
      {{from_one, restart_at_3}, 3, 1, "1"},
      // A section without a start number continues through another such section.
      {{section(0, 10), section(2), section(4)}, 5, 15, "15"},
      {{section(2)}, 3, 4, "4"},
      // Of two sections with the same start, the later decides.
      {{from_one, section(0, 20)}, 1, 21, "21"},
      // Numbers saturate instead of wrapping.
      {{section(0, 4294967295u)}, 3, 4294967295u, "4294967295"},
      {{section(5, 1)}, 2, 3, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = with_spreads({8});
    d.sections = c.sections;
    EXPECT_EQ(d.page_number(c.index), c.number);
    EXPECT_EQ(d.page_name(c.index), c.name);
  }
  Document d;
  d.sections = {from_one, section(0, 2), section(1, 3)};
  // Sections 0 and 1 both start at page 0 and the later one wins. The lookup needs no pages in the
  // document, and the last section reaches to later indices such as 7.
  EXPECT_EQ(d.section_of(0), &d.sections[1]);
  EXPECT_EQ(d.section_of(7), &d.sections[2]);
  d.sections = {section(4, 1)};
  EXPECT_EQ(d.section_of(3), nullptr);
}

TEST(RootDocumentTest, NumberStylesFormat) {
  struct Case {
    NumberStyle style;
    std::uint32_t n;
    std::string_view text;
  };
  // Letters repeat after 26: 53 = 2 * 26 + 1 is the first letter three times. Symbols run through
  // six signs and then double them, so 8 is the second sign twice. Roman numerals, letters and
  // symbols fall back to plain digits in the cases around 4000. Zero padding sets a least width
  // and does not cut longer numbers.
  const Case cases[] = {
      {NumberStyle::arabic, 0, "0"},
      {NumberStyle::upper_roman, 1994, "MCMXCIV"},
      {NumberStyle::lower_roman, 3999, "mmmcmxcix"},
      {NumberStyle::upper_roman, 0, "0"},
      {NumberStyle::lower_roman, 0, "0"},
      {NumberStyle::upper_roman, 4000, "4000"},
      {NumberStyle::upper_letters, 27, "AA"},
      {NumberStyle::lower_letters, 53, "aaa"},
      {NumberStyle::lower_letters, 0, ""},
      {NumberStyle::upper_letters, 4001, "4001"},
      {NumberStyle::arabic_leading_zero, 7, "07"},
      {NumberStyle::arabic_three_digits, 7, "007"},
      {NumberStyle::arabic_four_digits, 12345, "12345"},
      {NumberStyle::symbols, 0, "*"},
      {NumberStyle::symbols, 1, "*"},
      {NumberStyle::symbols, 6, "\u2016"},
      {NumberStyle::symbols, 8, "\u2020\u2020"},
      {NumberStyle::symbols, 4000, "4000"},
      {NumberStyle::kanji, 2024, "\u4e8c\u3007\u4e8c\u56db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(format_number(c.style, c.n), c.text);
  }
}

TEST(RootDocumentTest, HyphenationExceptionsMapLowerCaseWordsToBreaks) {
  using Breaks = std::vector<std::uint32_t>;
  // Each break is the number of characters before it in the word without its tildes: Ex~am~ple
  // breaks after 2 and 4. Tildes at either end add no break, and two in a row add one.
  const std::pair<std::string_view, std::pair<std::string, Breaks>> cases[] = {
      {"Ex~am~ple", {"example", {2, 4}}},
      {"  Ex~AM~ple~ ", {"example", {2, 4}}},
      {"~~ab~", {"ab", {}}},
      {"a~~b", {"ab", {1}}},
      // Trimming knows White_Space beyond ASCII (ideographic space, no-break space) but keeps a
      // zero-width space, which is not White_Space.
      {"\xE3\x80\x80" "ab~c\xC2\xA0", {"abc", {2}}},
      {"\xE2\x80\x8B" "ab", {"\xE2\x80\x8B" "ab", {}}},
      // Full case mapping: one capital may become two characters, and breaks count characters.
      {"\xC4\xB0~x", {"i\xCC\x87x", {2}}},
      {"\xC3\x9C~ber", {"\xC3\xBC" "ber", {1}}},
  };
  for (const auto& [entry, expected] : cases) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(parse_hyphenation_exception(entry), expected);
  }
  Document d;
  // The first two entries fold to the same word, so three entries give two keys, and example has
  // breaks 2 and 4.
  d.hyphenation_exceptions = {"Ex~ample", "ex~am~ple", "ta~ble"};
  const auto map = d.hyphenation_exception_map();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("example"), (Breaks{2, 4}));
  EXPECT_EQ(map.at("table"), (Breaks{2}));
}

}  // namespace
}  // namespace vt::doc
