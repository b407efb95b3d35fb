// Word, space, sentence and paragraph units and the character and word steps on plain stories:
// the examples of the unit rules in one table, decomposed accents, emoji sequences and flags
// among them.

#include "engine/cmd/text/steps.h"

#include <gtest/gtest.h>

#include <string>

#include "doc/story_marks.h"

namespace vt::engine::cmd::text {
namespace {

doc::Story story(std::string_view text) { return doc::Story::with_text(doc::StoryId{1}, doc::MarkedText{text}, {}); }

const std::string k_accent = "\xCC\x81";                                  // U+0301, 2 bytes
const std::string k_coder = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";  // woman, ZWJ, laptop: 11 bytes
const std::string k_flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";              // regional indicators F, R: 8 bytes
const std::string k_anchor = "\xEE\x80\x8B";                                // U+E00B, a story mark

enum class Unit { word, sentence, paragraph };
struct UnitCase {
  std::string text;
  std::size_t offset;
  Unit unit;
  TextRange want;
};

TEST(TextUnits, WordSpaceSentenceAndParagraphExamples) {
  const UnitCase cases[] = {
      {"can't stop", 2, Unit::word, {0, 5}},
      {"can't stop", 5, Unit::word, {5, 6}},
      {"a  b", 1, Unit::word, {1, 3}},
      {"a, b", 1, Unit::word, {1, 2}},
      {"it\u2019s here", 1, Unit::word, {0, 6}},
      {"cafe" + k_accent + " noir", 3, Unit::word, {0, 6}},
      {"cafe" + k_accent + " noir", 4, Unit::word, {0, 6}},
      {"a" + k_coder + "b", 1, Unit::word, {1, 12}},
      {"x" + k_flag + "y", 5, Unit::word, {1, 9}},
      {"one\n\ntwo", 4, Unit::word, {4, 4}},
      {"one two\nthree", 7, Unit::word, {4, 7}},
      {"Hello world. Next one", 7, Unit::sentence, {0, 13}},
      {"Hello world. Next one", 13, Unit::sentence, {13, 21}},
      {"Hello world. Next one", 12, Unit::sentence, {0, 13}},
      {"See e.g.x here.", 9, Unit::sentence, {0, 15}},
      {"Pi is 3.14 or so. Yes", 2, Unit::sentence, {0, 18}},
      {"Hi!) Next", 0, Unit::sentence, {0, 5}},
      {"Hi!) Next", 6, Unit::sentence, {5, 9}},
      {"\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE3\x80\x82\xE6\xAC\xA1", 0, Unit::sentence, {0, 12}},
      {"\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE3\x80\x82\xE6\xAC\xA1", 12, Unit::sentence, {12, 15}},
      {"One. Two\nThree. Four", 11, Unit::sentence, {9, 16}},
      {"Ends here.  ", 2, Unit::sentence, {0, 12}},
      {"One\nTwo\n", 5, Unit::paragraph, {4, 7}},
      {"One\nTwo", 7, Unit::paragraph, {4, 7}},
      {"One\nTwo", 3, Unit::paragraph, {0, 3}},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.offset));
    const doc::Story s = story(c.text);
    const TextRange got = c.unit == Unit::word       ? word_or_spaces_at(s, c.offset)
                          : c.unit == Unit::sentence ? sentence_bounds(s, c.offset)
                                                     : para_bounds(s, c.offset);
    EXPECT_EQ(got.start, c.want.start);
    EXPECT_EQ(got.end, c.want.end);
  }
}

struct StepCase {
  std::string text;
  std::size_t offset;
  std::size_t next_char, prev_char, prev_scalar, next_word, prev_word;
};

TEST(TextSteps, CharactersGoByClusterWordsByWordClustersBackspaceByScalar) {
  const StepCase cases[] = {
      {"alpha beta  gamma", 5, 6, 4, 4, 10, 0},
      {"alpha beta  gamma", 12, 13, 11, 11, 17, 6},
      {"alpha beta  gamma", 17, 17, 16, 16, 17, 12},
      {"alpha beta", 0, 1, 0, 0, 5, 0},
      // The accent belongs to its letter and to the word: a word step never leaves it behind.
      {"cafe" + k_accent + " x", 3, 6, 2, 2, 6, 0},
      {"cafe" + k_accent + " x", 6, 7, 3, 4, 8, 0},
      // An emoji sequence and a flag are one cluster each; Backspace takes one scalar value.
      {"a" + k_coder + "b", 12, 13, 1, 8, 13, 0},
      {"a" + k_coder + "b", 1, 12, 0, 0, 13, 0},
      {k_flag + "z", 8, 9, 0, 4, 9, 0},
      // A story mark is a cluster of its own, even before a combining accent.
      {"e" + k_anchor + k_accent, 1, 4, 0, 0, 6, 0},
      {"e" + k_anchor + k_accent, 4, 6, 1, 1, 6, 0},
      // Line feeds are clusters of their own and spaces to the word steps.
      {"ab\ncd", 2, 3, 1, 1, 5, 0},
      {"ab\ncd", 3, 4, 2, 2, 5, 0},
      {"don't stop", 1, 2, 0, 0, 5, 0},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.offset));
    const doc::Story s = story(c.text);
    EXPECT_EQ(next_char(s, c.offset), c.next_char);
    EXPECT_EQ(prev_char(s, c.offset), c.prev_char);
    EXPECT_EQ(prev_scalar(s, c.offset), c.prev_scalar);
    EXPECT_EQ(next_word(s, c.offset), c.next_word);
    EXPECT_EQ(prev_word(s, c.offset), c.prev_word);
  }
}

TEST(TextSteps, ClustersStopAtTheStoryMarks) {
  EXPECT_EQ(story_clusters("e" + k_accent), (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(story_clusters(k_anchor + k_accent), (std::vector<std::size_t>{0, 3, 5}));
  EXPECT_EQ(story_clusters(""), (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace vt::engine::cmd::text
