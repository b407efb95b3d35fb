// Word's list definitions and counters turned into the program's list attributes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/tests/tool_run.h"
#include "doc/lists.h"
#include "format/archive.h"
#include "textimport/ooxml/numbering.h"
#include "textimport/ooxml/package.h"

namespace vt::textimport::ooxml {
namespace {

/// An abstract definition "0" of the given levels, and nums; `levels` are "lvl" elements.
Numbering numbering_of(std::string_view body) {
  // The root declares the w prefix that the fragments use, so callers pass just the abstractNum
  // and num elements. The free parse builds the XML tree, and Numbering::parse then reads the
  // definitions from its root.
  auto tree = parse("<w:numbering xmlns:w=\"w\">" + std::string(body) + "</w:numbering>");
  EXPECT_TRUE(tree) << tree.error();
  return Numbering::parse(tree->root());
}

// `ilvl` counts from 0 while the %N in `text` counts from 1, so "%1" names level 0. The text goes
// into an attribute unescaped and must hold no XML special characters; `more` follows lvlText as
// further child elements.
std::string lvl(int ilvl, std::string_view fmt, std::string_view text, std::string_view more = "") {
  return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:numFmt w:val=\"" + std::string(fmt) +
         "\"/><w:lvlText w:val=\"" + std::string(text) + "\"/>" + std::string(more) + "</w:lvl>";
}

// get gives a pointer to the attribute, null when it is not set, so this may be called just for
// paragraphs of numbered levels.
std::string expression(const ListPara& p) {
  return *p.list_attrs.get<doc::ParaAttr::number_expression>();
}

TEST(WordNumbering, NumberedLevelsGiveExpressionsLabelsAndReferences) {
  Numbering n = numbering_of(
      "<w:abstractNum w:abstractNumId=\"0\">" + lvl(0, "lowerRoman", "%1.") + lvl(1, "decimal", "%1.%2.") +
      lvl(2, "decimal", "a^b", "<w:suff w:val=\"nothing\"/>") + lvl(3, "decimal", "%1.%4.", "<w:isLgl/>") +
      "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  // The level passed to next counts from 0, but the list_level it sets counts from 1. In the
  // expression ^# stands for the level's own number and ^t for the tab that separates it from the
  // text when no suff element says otherwise.
  const auto first = n.next("1", 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first->list_attrs.get<doc::ParaAttr::list_type>(), doc::ListType::numbers);
  EXPECT_EQ(*first->list_attrs.get<doc::ParaAttr::number_style>(), doc::NumberStyle::lower_roman);
  EXPECT_EQ(expression(*first), "^#.^t");
  EXPECT_EQ(first->label, "^#.^t");
  EXPECT_EQ(*first->list_attrs.get<doc::ParaAttr::list_level>(), 1U);
  // Called for its effect: it moves level 0 on to 2, which is why the paragraph one level down
  // refers to "ii" and not "i".
  ASSERT_TRUE(n.next("1", 0));
  const auto second_level = n.next("1", 1);
  ASSERT_TRUE(second_level);
  // "%1.%2." becomes "^1.^#.^t": an outer level is written as a reference by its number, the level
  // itself as ^#. refs gives the text each reference stands for, and label is the same string with
  // "ii" already filled in for ^1.
  EXPECT_EQ(expression(*second_level), "^1.^#.^t");
  ASSERT_EQ(second_level->refs.size(), 1U);
  EXPECT_EQ(second_level->refs[0], (std::pair<std::uint32_t, std::string>{1, "ii"}));
  EXPECT_EQ(second_level->label, "ii.^#.^t");
  EXPECT_EQ(expression(*n.next("1", 2)), "a^^b") << "a caret doubled, no separator";
  const auto legal = n.next("1", 3);
  ASSERT_TRUE(legal);
  // Level 0 is lower roman, yet "%1" comes out as "2", because isLgl asks for decimal digits. The
  // digit is written straight into the expression, so there is no reference left to list.
  EXPECT_EQ(expression(*legal), "2.^#.^t") << "a legal level writes the others in digits";
  EXPECT_TRUE(legal->refs.empty());
}

TEST(WordNumbering, CountersShareAbstractsRestartAndOverride) {
  const std::string abstract = "<w:abstractNum w:abstractNumId=\"7\">" + lvl(0, "decimal", "%1.") +
                               lvl(1, "decimal", "%2)") + "</w:abstractNum>";
  const std::string nums =
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"7\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"7\"/></w:num>";
  // Steps through the paragraphs in order and collects their values, with 0 for a paragraph that
  // gets no number. The Numbering is taken by reference, so its counters stay advanced after the
  // call.
  const auto values = [](Numbering& n, std::vector<std::pair<std::string, std::uint32_t>> paras) {
    std::vector<std::uint32_t> out;
    for (const auto& [id, level] : paras) {
      const auto p = n.next(id, level);
      out.push_back(p ? p->value : 0);
    }
    return out;
  };
  Numbering shared = numbering_of(abstract + nums);
  // Both instances point at abstract 7 and so count together: the first paragraph of instance 2
  // gets 3, not 1.
  EXPECT_EQ(values(shared, {{"1", 0}, {"1", 0}, {"2", 0}}), (std::vector<std::uint32_t>{1, 2, 3}));
  Numbering own =
      numbering_of(abstract + nums +
                   "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"7\"/><w:lvlOverride w:ilvl=\"0\">"
                   "<w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>");
  // The startOverride gives instance 3 a count of its own: it starts at 5 and goes on to 6, and
  // instance 1 then continues with 2 as if nothing had come between.
  EXPECT_EQ(values(own, {{"1", 0}, {"3", 0}, {"3", 0}, {"1", 0}}), (std::vector<std::uint32_t>{1, 5, 6, 2}));
  // A level below restarts after its parent, unless its restart level keeps it running.
  Numbering restarts = numbering_of(abstract + nums);
  // The fourth paragraph moves level 0 to 2, which sets level 1 back, so the fifth gets 1 again.
  EXPECT_EQ(values(restarts, {{"1", 0}, {"1", 1}, {"1", 1}, {"1", 0}, {"1", 1}}),
            (std::vector<std::uint32_t>{1, 1, 2, 2, 1}));
  Numbering running =
      numbering_of("<w:abstractNum w:abstractNumId=\"7\">" + lvl(0, "decimal", "%1.") +
                   lvl(1, "decimal", "%2)", "<w:lvlRestart w:val=\"0\"/>") + "</w:abstractNum>" + nums);
  // The same sequence with lvlRestart 0: level 1 goes on to 3 after the new parent.
  EXPECT_EQ(values(running, {{"1", 0}, {"1", 1}, {"1", 1}, {"1", 0}, {"1", 1}}),
            (std::vector<std::uint32_t>{1, 1, 2, 2, 3}));
  // The running count also has to reach the list attributes, as restart_numbers false, or the
  // program would start the level again by itself.
  const auto kept = running.next("1", 1);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept->list_attrs.get<doc::ParaAttr::restart_numbers>(), false);
  // Levels 9 and up, and instances or abstracts that are missing, give nothing.
  EXPECT_FALSE(running.next("1", 9));
  EXPECT_FALSE(running.next("9", 0));
  Numbering orphan = numbering_of("<w:num w:numId=\"1\"><w:abstractNumId w:val=\"404\"/></w:num>");
  EXPECT_FALSE(orphan.next("1", 0));
}

TEST(WordNumbering, NumbersAndIndicesReadLeniently) {
  struct Case {
    std::optional<std::string_view> text;
    std::optional<std::uint32_t> value;
  };
  // Values are limited to the range of 32 unsigned bits, while text that is not a number gives
  // nothing. The line between the two is the signed 64-bit range: 9223372036854775807 still
  // becomes 4294967295, but one more no longer reads as a number. White space around the number
  // and a leading plus are accepted.
  for (const Case c :
       {Case{"7", 7U}, Case{" +7 ", 7U}, Case{"-3", 0U}, Case{"99999999999", 4294967295U},
        Case{"9223372036854775807", 4294967295U}, Case{"9223372036854775808", std::nullopt},
        Case{"-9223372036854775808", 0U}, Case{"x", std::nullopt}, Case{"", std::nullopt},
        Case{"-", std::nullopt}, Case{"1 2", std::nullopt}, Case{std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(std::string(c.text.value_or("(absent)")));
    EXPECT_EQ(parse_u32(c.text), c.value);
  }
  // A level's first paragraph shows its start value unchanged, so one call to next is enough to
  // read it. An unreadable start falls back to 1, while -3 is limited to 0.
  const auto start_of = [](std::string_view start) {
    Numbering n = numbering_of("<w:abstractNum w:abstractNumId=\"0\">" +
                               lvl(0, "decimal", "%1", "<w:start w:val=\"" + std::string(start) + "\"/>") +
                               "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    return n.next("1", 0)->value;
  };
  EXPECT_EQ(start_of("-3"), 0U);
  EXPECT_EQ(start_of("99999999999"), 4294967295U);
  EXPECT_EQ(start_of("x"), 1U);
  // Unlike parse_u32's values, level indices are not pulled into range: 9 and -1 give nothing,
  // where limiting them would put the paragraph on a wrong level.
  const auto index = [](std::string_view attr) {
    auto tree = parse("<p " + std::string(attr) + "/>");
    return level_index(tree->root());
  };
  EXPECT_EQ(index("w:ilvl=\"8\""), 8U);
  EXPECT_EQ(index("w:ilvl=\" +3 \""), 3U);
  EXPECT_EQ(index("w:ilvl=\"9\""), std::nullopt);
  EXPECT_EQ(index("w:ilvl=\"-1\""), std::nullopt);
  EXPECT_EQ(index(""), std::nullopt);
}

TEST(WordNumbering, BulletsMapSymbolFontsAndPictures) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> font;
    std::string_view bullet;
  };
  // The font decides what a character means: "-" becomes an en dash in Symbol but stays a hyphen
  // in Arial. Font names match in any letter case. A private-use character without a font that
  // explains it becomes the ordinary bullet, line breaks are removed, and an empty text stays
  // empty.
  for (const Case c :
       {Case{"\uF0A7", "Wingdings", "\u25AA"}, Case{"\uF0B7", "Symbol", "\u2022"},
        Case{"l", "WINGDINGS 2", "\u25CF"}, Case{"\uF0FC", "Wingdings", "\u2713"},
        Case{"-", "Symbol", "\u2013"}, Case{"o", "Arial", "\u25E6"}, Case{"-", "Arial", "-"},
        Case{"\uE123", std::nullopt, "\u2022"}, Case{"a\nb", std::nullopt, "ab"}, Case{"", "Arial", ""}}) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(bullet_char(c.text, c.font), c.bullet);
  }
  // The bytes EF 82 A7 are U+F0A7, the first character of the table above, so the font read from
  // rFonts has to reach the mapping to give the small square.
  Numbering n =
      numbering_of("<w:abstractNum w:abstractNumId=\"0\">" +
                   lvl(0, "bullet", "\xEF\x82\xA7",
                       "<w:rPr><w:rFonts w:ascii=\"Wingdings\"/></w:rPr><w:suff w:val=\"space\"/>") +
                   lvl(1, "bullet", "o", "<w:lvlPicBulletId w:val=\"3\"/>") + lvl(2, "none", "%1^-%3") +
                   "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  const auto wing = n.next("1", 0);
  ASSERT_TRUE(wing);
  EXPECT_EQ(*wing->list_attrs.get<doc::ParaAttr::list_type>(), doc::ListType::bullets);
  EXPECT_EQ(*wing->list_attrs.get<doc::ParaAttr::bullet_char>(), "\u25AA");
  EXPECT_EQ(*wing->list_attrs.get<doc::ParaAttr::list_separator>(), " ");
  // A missing label is how a caller tells a bullet from a number; the comparison with LibreOffice
  // below chooses by it.
  EXPECT_FALSE(wing->label);
  // The level's text "o" alone would give U+25E6; the picture reference takes precedence.
  EXPECT_EQ(*n.next("1", 1)->list_attrs.get<doc::ParaAttr::bullet_char>(), "\u2022") << "a picture bullet";
  EXPECT_EQ(*n.next("1", 2)->list_attrs.get<doc::ParaAttr::bullet_char>(), "^-")
      << "literal: carets kept, own level dropped";
}

TEST(WordNumbering, DefinitionsStopAtTenThousand) {
  std::string body = "<w:abstractNum w:abstractNumId=\"0\">" + lvl(0, "decimal", "%1") + "</w:abstractNum>";
  // Writes ids 1 to the limit plus one, so exactly one instance is too many. Those read first are
  // kept, and the last id finds no list.
  for (std::size_t i = 1; i <= k_max_definitions + 1; ++i)
    body += "<w:num w:numId=\"" + std::to_string(i) + "\"><w:abstractNumId w:val=\"0\"/></w:num>";
  Numbering n = numbering_of(body);
  EXPECT_EQ(n.nums.size(), k_max_definitions);
  EXPECT_TRUE(n.next(std::to_string(k_max_definitions), 0));
  EXPECT_FALSE(n.next(std::to_string(k_max_definitions + 1), 0));
}

// Reads in binary so that line ends and zero bytes arrive unchanged. A file that cannot be opened
// gives an empty string.
std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The labels Word's numbering gives, as LibreOffice writes them before each paragraph of its text.
TEST(WordNumbering, LabelsAgreeWithLibreOffice) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const fs::path work = fs::temp_directory_path() / ("vt-docx-lists-" + std::to_string(::getpid()));
  fs::create_directories(work / "home");
  const fs::path docx = work / "lists.docx";
  const std::string script = (fs::path(VT_TESTDATA_DIR) / "docx" / "lists.py").string();
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + docx.string() + "'").c_str()), 0);
  // The private HOME gives soffice a fresh profile, so the result does not depend on the user's
  // settings or on another running instance. If timeout ends a hanging conversion, the status is
  // not 0 and the test fails. The output takes its name from the input: lists.txt.
  const std::string cmd =
      "HOME='" + (work / "home").string() +
      "' timeout 120 soffice --headless --convert-to 'txt:Text (encoded):UTF8' --outdir '" + work.string() +
      "' '" + docx.string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string theirs = read_all(work / "lists.txt");
  // The mark would otherwise count as part of the first paragraph and spoil its comparison.
  if (theirs.starts_with("\xEF\xBB\xBF")) theirs.erase(0, 3);
  const std::vector<std::string> lines = test_tools::lines_of(theirs);

  const std::string bytes = read_all(docx);
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  auto archive = format::Archive::open(data);
  ASSERT_TRUE(archive) << archive.error();
  auto numbering_text = part(*archive, "word/numbering.xml");
  auto document_text = part(*archive, "word/document.xml");
  // Each part has two layers: the read may fail, or it may succeed and find no such part. Both are
  // ruled out before the double dereference below.
  ASSERT_TRUE(numbering_text && *numbering_text && document_text && *document_text);
  auto numbering_tree = parse(std::move(**numbering_text));
  auto document_tree = parse(std::move(**document_text));
  ASSERT_TRUE(numbering_tree && document_tree);
  Numbering n = Numbering::parse(numbering_tree->root());
  std::vector<std::string> ours;
  // Paragraphs have to be visited in document order, since each call to next advances counters
  // that later labels depend on. Those without numPr leave the counters alone and contribute their
  // bare text.
  document_tree->root().child("body")->els([&](El p) {
    std::string text;
    p.text(text);
    const auto ppr = p.child("pPr");
    const auto numpr = ppr ? ppr->child("numPr") : std::nullopt;
    if (!numpr) {
      ours.push_back(text);
      return;
    }
    const auto listed = n.next(*numpr->val("numId"), *parse_u32(numpr->val("ilvl")));
    // A failure here leaves just the lambda, not the test. The paragraph's line is then missing,
    // and the size check after the loop stops the test.
    ASSERT_TRUE(listed);
    const doc::ParaAttrs& a = listed->list_attrs;
    std::string label;
    if (listed->label) {
      // format_number turns the value into the level's style, and expand_list_text puts it in
      // place of ^# and turns ^t into a tab. Trailing tabs are then cut, because the label is
      // joined to the text with one space, as in LibreOffice's output.
      label = doc::expand_list_text(*listed->label,
                                    doc::format_number(*a.get<doc::ParaAttr::number_style>(), listed->value));
      while (label.ends_with('\t')) label.pop_back();
    } else {
      label = *a.get<doc::ParaAttr::bullet_char>();
    }
    ours.push_back(label + " " + text);
  });
  // Must stop the test on a mismatch, since the loop below indexes both lists with the same i.
  ASSERT_EQ(lines.size(), ours.size()) << theirs;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    std::string line = lines[i];
    // Removes the spaces in front of the label. For a line of nothing but spaces the search gives
    // npos, and the whole line is erased.
    line.erase(0, line.find_first_not_of(' '));
    // LibreOffice does not write a legal level's other numbers in digits, as Word does.
    if (line.ends_with(" legal")) {
      EXPECT_EQ(ours[i], "2-1 legal");
      continue;
    }
    EXPECT_EQ(ours[i], line) << "paragraph " << i;
  }
  fs::remove_all(work);
}

}  // namespace
}  // namespace vt::textimport::ooxml
