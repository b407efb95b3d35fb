#include "base/json.h"
#include "engine/cmd/text/case_change.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include "base/utf8.h"
#include "doc/document.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::text {
namespace {

/// ICU's own full mapping of one character in the root locale.
std::string icu_case(char32_t c, bool upper) {
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &status);
  const std::string src = base::utf8::encode(c);
  char dst[64];
  const std::int32_t n = upper ? ucasemap_utf8ToUpper(map, dst, sizeof dst, src.data(), static_cast<std::int32_t>(src.size()), &status)
                               : ucasemap_utf8ToLower(map, dst, sizeof dst, src.data(), static_cast<std::int32_t>(src.size()), &status);
  ucasemap_close(map);
  EXPECT_TRUE(U_SUCCESS(status)) << std::hex << static_cast<std::uint32_t>(c);
  return std::string(dst, static_cast<std::size_t>(n));
}

struct Block {
  const char* name;
  char32_t first;
  char32_t last;
};

/// The assigned characters of the block a story can hold (no controls, no surrogates).
std::vector<char32_t> block_chars(const Block& b) {
  std::vector<char32_t> out;
  for (char32_t c = b.first; c <= b.last; ++c)
    if (u_isdefined(static_cast<UChar32>(c)) && !u_iscntrl(static_cast<UChar32>(c)) && !(c >= 0xD800 && c <= 0xDFFF) &&
        c != 0x2028 && c != 0x2029)
      out.push_back(c);
  return out;
}

const Block k_blocks[] = {
    {"Basic Latin and Latin-1", 0x20, 0xFF},   {"Latin Extended-A", 0x100, 0x17F},
    {"Latin Extended-B", 0x180, 0x24F},        {"IPA and combining marks", 0x250, 0x36F},
    {"Greek and Coptic", 0x370, 0x3FF},        {"Cyrillic", 0x400, 0x52F},
    {"Armenian", 0x530, 0x58F},                {"Georgian", 0x10A0, 0x10FF},
    {"Cherokee", 0x13A0, 0x13FF},              {"Georgian Extended", 0x1C90, 0x1CBF},
    {"Latin Extended Additional", 0x1E00, 0x1EFF}, {"Greek Extended", 0x1F00, 0x1FFF},
    {"Letterlike and number forms", 0x2100, 0x218F}, {"Enclosed alphanumerics", 0x2460, 0x24FF},
    {"Glagolitic and Coptic", 0x2C00, 0x2CFF}, {"Georgian Supplement", 0x2D00, 0x2D2F},
    {"Alphabetic presentation forms", 0xFB00, 0xFB4F}, {"Halfwidth and fullwidth forms", 0xFF00, 0xFFEF},
    {"Deseret", 0x10400, 0x1044F},             {"Adlam", 0x1E900, 0x1E95F},
};

// Every character of each block, in one story, upper- and lower-cased by the command: the text is
// ICU's mapping of each character alone, and the mapping itself agrees character by character.
TEST(ChangeCase, UpperAndLowerMatchIcuOnEveryCharacterOfEachBlock) {
  for (const Block& block : k_blocks) {
    SCOPED_TRACE(block.name);
    const std::vector<char32_t> chars = block_chars(block);
    std::string text;
    for (char32_t c : chars) base::utf8::encode(c, text);
    for (const bool upper : {true, false}) {
      std::string want;
      std::vector<std::string> each;
      for (char32_t c : chars) want += each.emplace_back(icu_case(c, upper));
      EXPECT_EQ(case_map(text, upper ? Case::upper : Case::lower), each);
      StoryStage stage(text);
      stage.select(0, text.size());
      ASSERT_TRUE(stage(fmt::format(R"(type.changeCase {{"case": "{}"}})", upper ? "upper" : "lower")));
      EXPECT_EQ(stage.text().text(), want);
      // The selection still covers the changed text.
      EXPECT_EQ(stage.state().selection.text->range(), std::pair(std::size_t{0}, want.size()));
    }
  }
}

// The story's marks are private-use characters: no case touches them, nor the paragraph ends.
TEST(ChangeCase, MarksAndParagraphEndsMapToThemselves) {
  std::string text;
  for (char32_t c = 0xE000; c <= 0xE1FF; ++c) base::utf8::encode(c, text);
  text += "\n\u2028";
  for (const Case kind : {Case::upper, Case::lower, Case::title, Case::sentence}) {
    std::string joined;
    for (const std::string& s : case_map(text, kind)) joined += s;
    EXPECT_EQ(joined, text);
  }
}

// Runs of three formats around a ß (two bytes that become three) and an İ (two that become three
// in lower case): every run keeps its characters, a footnote keeps its record, and each paragraph
// keeps its format.
TEST(ChangeCase, RunsParagraphsAndMarksStayWithTheirCharactersAcrossLengthChanges) {
  for (const bool upper : {true, false}) {
    SCOPED_TRACE(upper);
    //                 x ß  y \n z İ  w   q
    StoryStage stage("x\u00DFy\nz\u0130wq");
    std::uint64_t note = 0;
    stage.change([&](doc::Document& d) {
      doc::Story& s = *d.story_mut(stage.story);
      s.format_chars(0, 5, [](doc::CharFormat& f) { f.over.set_font_family("Source Sans 3"); });
      s.format_chars(5, 8, [](doc::CharFormat& f) { f.over.set_size(20); });
      s.format_chars(8, 10, [](doc::CharFormat& f) { f.over.set_tracking(50); });
      s.format_paras(5, 5, [](doc::ParaFormat& f) { f.para.set_left_indent(9); });
      note = *s.insert_note(8, "Note text", {});
    });
    const std::string before = stage.text().text();
    stage.select(0, before.size());
    ASSERT_TRUE(stage(fmt::format(R"(type.changeCase {{"case": "{}"}})", upper ? "upper" : "lower")));
    const doc::Story& s = stage.text();
    const std::vector<doc::CharRun> runs = s.runs();
    std::vector<std::string> pieces;
    std::size_t at = 0;
    for (const doc::CharRun& r : runs) {
      pieces.push_back(s.slice(at, at + r.len));
      at += r.len;
    }
    const std::string mark = before.substr(8, before.size() - 10);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(*runs[0].format.over.font_family(), "Source Sans 3");
    EXPECT_EQ(*runs[1].format.over.size(), 20.0);
    EXPECT_EQ(*runs[2].format.over.tracking(), 50.0);
    EXPECT_EQ(pieces[0], upper ? "XSSY\n" : "x\u00DFy\n");
    EXPECT_EQ(pieces[1], (upper ? "Z\u0130" : "zi\u0307") + mark);
    EXPECT_EQ(pieces[2], upper ? "WQ" : "wq");
    EXPECT_EQ(s.para_count(), 2u);
    EXPECT_EQ(s.para_format(0).para.left_indent(), nullptr);
    EXPECT_EQ(*s.para_format(1).para.left_indent(), 9.0);
    EXPECT_EQ(s.mark_count(doc::MarkKind::footnote), 1u);
    ASSERT_NE(s.note(note), nullptr);
    EXPECT_EQ(s.note(note)->text(), "Note text");
    EXPECT_EQ(stage.state().selection.text->range().second, s.len());
  }
}

TEST(ChangeCase, TitleAndSentenceCase) {
  const struct {
    const char* kind;
    const char* text;
    std::size_t start;
    const char* want;
  } cases[] = {
      {"title", "hello wORLD", 0, "Hello World"},
      {"title", "o'neill's o\u2019BRIEN", 0, "O'neill's O\u2019brien"},
      {"title", "2nd ROUND-robin", 0, "2nd Round-Robin"},
      // Mkhedruli letters would upper-case to Mtavruli: title and sentence case leave them lower.
      {"title", "\u10E5\u10D0\u10E0\u10D7\u10E3\u10DA\u10D8 word", 0, "\u10E5\u10D0\u10E0\u10D7\u10E3\u10DA\u10D8 Word"},
      {"sentence", "\u10E5\u10D0\u10E0 WORD", 0, "\u10E5\u10D0\u10E0 word"},
      {"sentence", "HELLO. how ARE you? fine", 0, "Hello. How are you? Fine"},
      {"sentence", "one\ntwo! three\u2028four", 0, "One\nTwo! Three\u2028Four"},
      {"sentence", "  ... 3 LITTLE pigs", 0, "  ... 3 little pigs"},
      // A range inside a sentence still begins with a capital.
      {"sentence", "say HELLO. x", 4, "say Hello. X"},
      {"title", "aaa bBB", 1, "aAa Bbb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.kind, c.text));
    StoryStage stage(c.text);
    stage.select(c.start, std::string_view(c.text).size());
    ASSERT_TRUE(stage(fmt::format(R"(type.changeCase {{"case": "{}"}})", c.kind)));
    EXPECT_EQ(stage.text().text(), c.want);
  }
}

TEST(ChangeCase, TheCaseParameter) {
  StoryStage stage("Mixed Case");
  stage.select(0, 10);
  ASSERT_TRUE(stage(R"(type.changeCase {"$expect": {"result": null}}
type.changeCase {"case": "Upper", "$expect": {"error": "invalid parameters for `type.changeCase`: unknown case `Upper`"}}
type.changeCase {"case": 3})"));
  EXPECT_EQ(stage.text().text(), "MIXED CASE");
  // A caret changes nothing.
  stage.select(3, 3);
  ASSERT_TRUE(stage(R"(type.changeCase {"case": "lower"})"));
  EXPECT_EQ(stage.text().text(), "MIXED CASE");
}

// Selected frames change their stories' whole texts.
TEST(ChangeCase, SelectedFramesChangeTheirWholeStories) {
  StoryStage stage("first story");
  doc::ItemId second;
  doc::StoryId other;
  stage.change([&](doc::Document& d) {
    std::tie(second, other) =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 200}, {200, 300}, d.default_layer(), "second one", {});
  });
  stage.state().selection = doc::Selection::of_items({stage.frame, second});
  ASSERT_TRUE(stage(R"(type.changeCase {"case": "title"})"));
  EXPECT_EQ(stage.text().text(), "First Story");
  EXPECT_EQ(stage.state().doc->story(other)->text(), "Second One");
}

}  // namespace
}  // namespace vt::engine::cmd::text
