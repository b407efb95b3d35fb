// Chapters: where they start, the body cut with its sections kept well formed (read by xmllint),
// the table of contents, its nested list and links across chapter files.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/shared.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "epub/chapters.h"
#include "epub/tests/xml_kit.h"

namespace vt::epub {
namespace {

using test::well_formed;

// Holds chapter cutting, the table of contents and cross-file links to exact strings.
// split_chapters gets a body with k_chapter_marker where chapters begin, and each piece must be
// well formed by itself. toc_entries turns a document and a reading order into TocEntry values of
// anchor, text and level; nav_list renders such entries as list items, finding each anchor's file
// in an AnchorMap, and link_across_chapters uses the same kind of map to redirect links. The Toc
// fixture supplies a fresh styled document per test.
TEST(StartsChapter, OffAStyleOrTheExportTagsSplitFlag) {
  doc::Styles styles = doc::Styles::builtin();
  // Part and Head export to the same h1 and differ only in the last flag, so the by_tags cases
  // show that the flag decides and not the heading tag.
  styles.export_tags["p:Part"] = {"h1", "", true};
  styles.export_tags["p:Head"] = {"h1", "", false};
  const doc::EpubSplit off{}, by_style{doc::EpubSplit::Style{"Part"}}, by_tags{doc::EpubSplit::ExportTags{}};
  struct Case {
    const doc::EpubSplit& split;
    std::string_view style;
    bool starts;
  };
  const Case cases[] = {{off, "Part", false},       {by_style, "Part", true},  {by_style, "part", false},
                        {by_style, "Head", false},  {by_tags, "Part", true},   {by_tags, "Head", false},
                        {by_tags, "Untagged", false}};
  for (const Case& c : cases) EXPECT_EQ(starts_chapter(c.split, styles, c.style), c.starts) << c.style;
}

TEST(HeadingLevel, OnlyH1ToH6) {
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(heading_level(fmt::format("h{}", k)), k);
  for (const std::string_view tag : {"h0", "h7", "H1", "h", "h10", "h1 ", "p", ""}) EXPECT_EQ(heading_level(tag), std::nullopt) << tag;
}

TEST(ChapterFile, FirstThenNumberedFromTwo) {
  EXPECT_EQ(chapter_file(0), "content.xhtml");
  EXPECT_EQ(chapter_file(1), "content2.xhtml");
  EXPECT_EQ(chapter_file(9), "content10.xhtml");
}

TEST(SplitChapters, SectionsStayWellFormedAcrossCuts) {
  const std::string m(k_chapter_marker);
  struct Case {
    std::string name, body;
    std::vector<std::string> chapters;
  };
  // A cut inside a section closes it and reopens it without the id, so s0 stays on one element. A
  // marker with only the section's opening before it cuts off no empty chapter; the opening goes
  // along with the heading. Even an empty body gives one chapter, an empty one.
  const Case cases[] = {
      {"no marker", "<section id=\"s0\">\n<p>a</p>\n</section>\n", {"<section id=\"s0\">\n<p>a</p>\n</section>\n"}},
      {"a story starting a chapter moves its opening",
       "<section id=\"s0\">\n" + m + "<h1 id=\"s0-p0\">One</h1>\n</section>\n",
       {"<section id=\"s0\">\n<h1 id=\"s0-p0\">One</h1>\n</section>\n"}},
      {"a cut inside a story closes and reopens its section",
       "<section id=\"s0\">\n<p>a</p>\n" + m + "<h1>Two</h1>\n</section>\n",
       {"<section id=\"s0\">\n<p>a</p>\n</section>\n", "<section>\n<h1>Two</h1>\n</section>\n"}},
      {"two cuts in one story",
       "<section id=\"s0\">\n<p>a</p>\n" + m + "<p>b</p>\n" + m + "<p>c</p>\n</section>\n",
       {"<section id=\"s0\">\n<p>a</p>\n</section>\n", "<section>\n<p>b</p>\n</section>\n",
        "<section>\n<p>c</p>\n</section>\n"}},
      {"a cut between stories", "<section id=\"s0\">\n<p>a</p>\n</section>\n" + m + "<section id=\"s1\">\n<p>b</p>\n</section>\n",
       {"<section id=\"s0\">\n<p>a</p>\n</section>\n", "<section id=\"s1\">\n<p>b</p>\n</section>\n"}},
      {"an opening left at the end closes the last chapter",
       "<p>a</p>\n<section id=\"s1\">\n" + m, {"<p>a</p>\n<section id=\"s1\">\n</section>\n"}},
      {"only a marker", m, {""}},
      {"empty", "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> chapters = split_chapters(c.body);
    EXPECT_EQ(chapters, c.chapters);
    for (const std::string& chapter : chapters) {
      EXPECT_TRUE(well_formed(chapter)) << chapter;
      EXPECT_EQ(chapter.find(k_chapter_marker), std::string::npos);
    }
  }
}

struct Toc : ::testing::Test {
  doc::Document d;
  Toc() {
    doc::Styles& s = d.styles_mut();
    // This assignment replaces all the document's styles, so it must come before the pushes and
    // export tags below, which it would otherwise wipe.
    s = doc::Styles::builtin();
    for (const char* name : {"Head", "Sub", "Minor", "Deep"}) {
      doc::ParagraphStyle p;
      p.name = name;
      s.paragraph.push_back(p);
    }
    s.export_tags["p:Head"] = {"h1", "", false};
    s.export_tags["p:Sub"] = {"h2", "", false};
    s.export_tags["p:Minor"] = {"h3", "", false};
    s.export_tags["p:Deep"] = {"h4", "", false};
  }
  // Stores a story whose listed paragraphs, counted from 0, take the named styles. No frame is
  // made for it, so its place in a book comes only from the order a test passes on.
  doc::StoryId story(std::string_view text, std::vector<std::pair<std::size_t, std::string>> styles = {}) {
    const doc::StoryId id{d.alloc()};
    doc::Story s = doc::Story::with_text(id, doc::MarkedText{text}, doc::ParaFormat{});
    for (auto& [k, style] : styles) {
      doc::ParaFormat f = s.para_format(k);
      f.style = std::move(style);
      s.set_para_format(k, std::move(f));
    }
    d.stories.make_mut().emplace(id, base::Shared<doc::Story>(std::move(s)));
    return id;
  }
};

TEST_F(Toc, HeadingsOfLevelsOneToThreeShortened) {
  // Two blanks and 78 of the x's make 80 characters: the expected entry fits a cut at 80 taken
  // before the blanks are trimmed.
  const std::string long_head = "  " + std::string(100, 'x');
  const doc::StoryId a = story("Intro\nPart \xEE\x80\x8BOne\nbody\nSection\n", {{1, "Head"}, {3, "Sub"}});
  const doc::StoryId b = story(long_head + "\nDeep\n \xEE\x80\x80 \nMinor", {{0, "Minor"}, {1, "Deep"}, {2, "Head"}, {3, "Minor"}});
  const doc::StoryId notes = story("Endnote\n", {{0, "Head"}});
  d.endnote_story = notes;
  // Anchors count positions in this list, skipped ones included: b stands at 2, after the item, so
  // its headings are s2. The endnote story and the id of no story give nothing. In b, the h4
  // paragraph and the one holding only blanks and a mark are left out, yet Minor keeps paragraph
  // number 3.
  const std::vector<Block> order{a, doc::ItemId{99}, b, notes, doc::StoryId{12345}};
  const std::vector<TocEntry> want{{"s0-p1", "Part One", 1},
                                   {"s0-p3", "Section", 2},
                                   {"s2-p0", std::string(78, 'x'), 3},
                                   {"s2-p3", "Minor", 3}};
  EXPECT_EQ(toc_entries(d, order), want);
}

TEST_F(Toc, WithoutHeadingsEachStorysFirstLine) {
  const doc::StoryId a = story("  First line  \nmore", {{1, "Deep"}});
  // Its first line holds nothing but a mark, so the story gets no entry and "second" does not
  // stand in for it.
  const doc::StoryId empty = story("\xEE\x80\x8B\nsecond");
  const doc::StoryId c = story("Third");
  const std::vector<Block> order{a, empty, doc::ItemId{7}, c};
  EXPECT_EQ(toc_entries(d, order), (std::vector<TocEntry>{{"s0", "First line", 1}, {"s3", "Third", 1}}));
}

TEST(NavList, NestsByLevelOneStepAtATime) {
  // "d", "x" and "y" of the cases are not in the map, and their links fall back to content.xhtml.
  const AnchorMap anchors{{"a", "content.xhtml"}, {"b", "content2.xhtml"}, {"c", "content2.xhtml"}};
  // The item is left open because a nested list belongs inside its parent's li, before the closing
  // tag.
  const auto li = [](std::string_view file, std::string_view anchor, std::string_view text) {
    return fmt::format("<li><a href=\"{}#{}\">{}</a>", file, anchor, text);
  };
  struct Case {
    std::vector<TocEntry> entries;
    std::string list;
  };
  const Case cases[] = {
      {{{"a", "A", 1}, {"b", "B", 2}, {"c", "C", 2}, {"d", "D", 1}},
       li("content.xhtml", "a", "A") + "<ol>" + li("content2.xhtml", "b", "B") + "</li>" +
           li("content2.xhtml", "c", "C") + "</li></ol></li>" + li("content.xhtml", "d", "D") + "</li>"},
      // A skipped level nests once; leaving two levels closes both.
      {{{"a", "A", 1}, {"b", "B", 3}, {"c", "C", 1}},
       li("content.xhtml", "a", "A") + "<ol>" + li("content2.xhtml", "b", "B") + "</li></ol></li>" +
           li("content2.xhtml", "c", "C") + "</li>"},
      {{{"a", "A", 1}, {"b", "B", 2}, {"c", "C", 3}},
       li("content.xhtml", "a", "A") + "<ol>" + li("content2.xhtml", "b", "B") + "<ol>" +
           li("content2.xhtml", "c", "C") + "</li></ol></li></ol></li>"},
      {{{"x", "<T&\"'>", 2}, {"y", "Y", 1}},
       li("content.xhtml", "x", "&lt;T&amp;&quot;'&gt;") + "</li>" + li("content.xhtml", "y", "Y") + "</li>"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    const std::string list = nav_list(c.entries, anchors);
    EXPECT_EQ(list, c.list);
    EXPECT_TRUE(well_formed("<ol>" + list + "</ol>")) << list;
  }
}

TEST(LinkAcrossChapters, OnlyAnchorsOfTheMapInOtherChapters) {
  const AnchorMap anchors{{"fn-3", "content2.xhtml"}, {"en-1", "content3.xhtml"}};
  const std::string text =
      "<a href=\"#fn-3\">1</a><a href=\"#en-1\">2</a><a href=\"#elsewhere\">3</a><a href=\"http://x/#en-1\">4</a>"
      "<a href=\"#en-1";
  // Seen from content2.xhtml, #fn-3 is local and stays, #en-1 gains its file name, and the web
  // address stays although it ends in #en-1, since its href does not begin with the hash.
  EXPECT_EQ(link_across_chapters(text, "content2.xhtml", anchors),
            "<a href=\"#fn-3\">1</a><a href=\"content3.xhtml#en-1\">2</a><a href=\"#elsewhere\">3</a>"
            "<a href=\"http://x/#en-1\">4</a><a href=\"#en-1");
  EXPECT_TRUE(link_across_chapters(text, "content.xhtml", anchors).starts_with("<a href=\"content2.xhtml#fn-3\">1</a><a"));
}

}  // namespace
}  // namespace vt::epub
