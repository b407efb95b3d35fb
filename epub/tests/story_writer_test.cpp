// The story writer: paragraphs, runs, lists, preformatted blocks, notes, endnotes and tables as
// the exports write them, every fragment read by xmllint; and its work at n and 4n paragraphs.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include <fmt/format.h>

#include "base/shared.h"
#include "base/tests/alloc_counts.h"
#include "doc/anchored.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/item_options.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/table_cells.h"
#include "doc/table_grid.h"
#include "epub/chapters.h"
#include "epub/story_writer.h"
#include "epub/tests/book.h"
#include "epub/tests/xml_kit.h"
#include "images/codec.h"
#include "images/images.h"

namespace vt::epub {
namespace {

using test::well_formed;

// Googletest builds a new fixture for each test, so every test starts with its own document and
// the same styles. The tests fill the document first and then run a StoryWriter over it. The
// expected strings below depend on the style names, tags and classes set here.
struct Writer : ::testing::Test {
  doc::Document d;

  Writer() {
    doc::Styles& s = d.styles_mut();
    s = doc::Styles::builtin();
    // Registers a paragraph style together with its export tag. The key is "p:" plus the style
    // name, and an empty class leaves the writer to derive one from the name, as "Item" gives
    // class="item".
    const auto add = [&](std::string name, std::string tag, std::string cls, doc::ListType list = doc::ListType::none) {
      doc::ParagraphStyle p;
      p.name = name;
      p.based_on = "[Basic Paragraph]";
      // The list type sits on the style itself, so "Bullet" and "Number" paragraphs are labelled
      // with no settings of their own, while "Item" has the li tag but no label.
      p.para.set_list_type(list);
      s.paragraph.push_back(std::move(p));
      s.export_tags["p:" + name] = {std::move(tag), std::move(cls), false};
    };
    add("Code", "pre", "code");
    add("Shell", "pre", "shell");
    add("Item", "li", "");
    add("Bullet", "li", "", doc::ListType::bullets);
    add("Number", "li", "", doc::ListType::numbers);
    add("Head", "h2", "");
    add("Part", "h1", "");
    add("Caption", "figcaption", "cap");
    // back() is the style added last, so this line has to stay directly after the call that adds
    // "Caption".
    s.paragraph.mut().back().para.set_direction(doc::TextDirection::right_to_left);
    // Marks "Part" as a chapter start. The flag takes effect only while the document splits by
    // export tags, which is the setting made below.
    s.export_tags["p:Part"].split = true;
    doc::CharacterStyle loud;
    loud.name = "Loud";
    s.character.push_back(loud);
    // Character styles share the map with paragraph styles and are told apart by the "c:" prefix.
    s.export_tags["c:Loud"] = {"strong", "loud", false};
    d.settings.epub_split = doc::EpubSplit{doc::EpubSplit::ExportTags{}};
    // The value holds markup characters on purpose: the text of an expanded variable has to be
    // escaped like typed text.
    d.text_variables.make_mut() = {doc::TextVariable::make("Who", doc::var_kind::Custom{"<Ann & Bo>"})};
  }

  doc::ParaFormat style(std::string name) {
    doc::ParaFormat f;
    f.style = std::move(name);
    return f;
  }

  /// A story of the text, paragraph k in `styles[k]` ("[Basic Paragraph]" past the list).
  doc::Story make(std::string_view text, const std::vector<std::string>& styles = {}) {
    // Each newline in the text begins a new paragraph, so "a\nb" has paragraphs 0 and 1 and the
    // empty text still has one.
    doc::Story s = doc::Story::with_text(doc::StoryId{d.alloc()}, doc::MarkedText{text}, doc::ParaFormat{});
    // Both bounds matter: paragraphs past the list keep the default format, and names past the
    // last paragraph are ignored.
    for (std::size_t k = 0; k < styles.size() && k < s.para_count(); ++k) s.set_para_format(k, style(styles[k]));
    return s;
  }
  doc::StoryId add(doc::Story s) {
    // The id is copied out before the story is moved into the map, because it is needed afterwards
    // as the key and the result.
    const doc::StoryId id = s.id;
    d.stories.make_mut().emplace(id, base::Shared<doc::Story>(std::move(s)));
    return id;
  }
  // Stores the story in the document, since the writer looks it up by id, and returns its markup.
  // Every call uses a new writer, so note ids start again at 1. Tests that need several stories,
  // the endnotes section or the warnings build their own writer instead.
  std::string write(doc::Story s, std::optional<std::string> prefix = "s0", bool epub = true) {
    const doc::StoryId id = add(std::move(s));
    StoryWriter w(d, epub);
    const std::string out = w.story(id, std::move(prefix));
    // Checking here covers every test that goes through this helper. It is an EXPECT because a
    // fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(well_formed(out)) << out;
    return out;
  }
};

TEST_F(Writer, ParagraphsListsAndPreformattedBlocks) {
  struct Case {
    std::string name, text;
    std::vector<std::string> styles;
    std::string xhtml;
  };
  // The whole output is compared, newlines included. In the hostile text the line separator U+2028
  // becomes a br, while the private-use character U+E000 and the control character 0x01 vanish. A
  // blank paragraph keeps its whitespace after an added no-break space. Two "Code" paragraphs
  // share one pre, joined by a newline, and "Shell" opens another because its class differs.
  const std::vector<Case> cases{
      {"an empty paragraph", "", {}, "<p class=\"basic-paragraph\">&#160;</p>\n"},
      {"a blank paragraph", " \t\xC2\xA0", {}, "<p class=\"basic-paragraph\">&#160; \t\xC2\xA0</p>\n"},
      {"hostile text", "a<b>&\"c\"'\xE2\x80\xA8" "d\xEE\x80\x80\x01", {},
       "<p class=\"basic-paragraph\">a&lt;b&gt;&amp;&quot;c&quot;'<br/>d</p>\n"},
      {"a preformatted block continues, another class closes it",
       "first\nsecond\nthird\nafter",
       {"Code", "Code", "Shell"},
       "<pre class=\"code\">first\nsecond</pre>\n<pre class=\"shell\">third</pre>\n<p class=\"basic-paragraph\">after</p>\n"},
      {"list items without a list, then with bullets and numbers",
       "a\nb\nc\nd\ne",
       {"Item", "Item", "Bullet", "Number", "[Basic Paragraph]"},
       "<ul style=\"list-style:none\">\n<li class=\"item\">a</li>\n<li class=\"item\">b</li>\n</ul>\n<ul>\n"
       "<li class=\"bullet\">c</li>\n</ul>\n<ol>\n<li class=\"number\">d</li>\n</ol>\n<p class=\"basic-paragraph\">e</p>\n"},
      {"a heading takes its id from the prefix", "x\ny\nz\nTitle", {"", "", "", "Head"},
       "<p class=\"basic-paragraph\">x</p>\n<p class=\"basic-paragraph\">y</p>\n<p class=\"basic-paragraph\">z</p>\n"
       "<h2 id=\"s0-p3\" class=\"head\">Title</h2>\n"},
      {"a caption outside a figure is a paragraph, right to left", "Fig. 1", {"Caption"},
       "<p class=\"cap\" dir=\"rtl\">Fig. 1</p>\n"},
      {"a chapter starts before a split style", "intro\nOne", {"", "Part"},
       "<p class=\"basic-paragraph\">intro</p>\n" + std::string(k_chapter_marker) + "<h1 id=\"s0-p1\" class=\"part\">One</h1>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> styles = c.styles;
    // An empty name in a case stands for the default style, which lets a case style only a later
    // paragraph, such as the fourth in the heading case.
    for (std::string& s : styles)
      if (s.empty()) s = "[Basic Paragraph]";
    EXPECT_EQ(write(make(c.text, styles)), c.xhtml);
  }
}

// List labels set on the paragraph, not on its style, turn a plain paragraph into an li. A heading
// is the exception: it keeps its tag and gets the label as text.
TEST_F(Writer, ParagraphsWithListLabelsAreListItemsWhateverTheirTag) {
  using PA = doc::ParaAttr;
  struct Case {
    std::string name, text;
    // Receives the paragraph index and its attributes, which it changes in place.
    std::function<void(std::size_t, doc::ParaAttrs&)> set;
    std::vector<std::string> styles;
    std::string xhtml;
  };
  const auto numbers = [](doc::ParaAttrs& p) { p.set<PA::list_type>(doc::ListType::numbers); };
  const auto bullets = [](doc::ParaAttrs& p) { p.set<PA::list_type>(doc::ListType::bullets); };
  // In the last case the empty paragraph closes the list without using up a number, so the next ol
  // has to say start="2" for "b" to continue after "a".
  const std::vector<Case> cases{
      {"numbers keep their start, a break in the sequence its value", "a\nb\nc\nd",
       [&](std::size_t k, doc::ParaAttrs& p) {
         // Leaving the fourth paragraph without a label closes the list before it.
         if (k == 3) return;
         numbers(p);
         // The first item's number goes on the list itself, as start="3".
         if (k == 0) p.set<PA::start_at>(3u);
         // Counting on from 3 would give this third item 5, so its own start of 7 is written as a
         // value on the li and the list stays open.
         if (k == 2) p.set<PA::start_at>(7u);
       },
       {},
       "<ol start=\"3\">\n<li class=\"basic-paragraph\">a</li>\n<li class=\"basic-paragraph\">b</li>\n"
       "<li value=\"7\" class=\"basic-paragraph\">c</li>\n</ol>\n<p class=\"basic-paragraph\">d</p>\n"},
      {"a deeper level nests inside the item before it", "a\nb\nc\nd",
       [&](std::size_t k, doc::ParaAttrs& p) {
         // The levels run 1, 2, 2, 1. The li of "a" therefore stays open around the inner ol and
         // closes only when "d" returns to level 1.
         k == 1 || k == 2 ? numbers(p) : bullets(p);
         if (k == 1 || k == 2) p.set<PA::list_level>(2u).set<PA::number_style>(doc::NumberStyle::upper_roman);
       },
       {},
       "<ul>\n<li class=\"basic-paragraph\">a\n<ol type=\"I\">\n<li class=\"basic-paragraph\">b</li>\n"
       "<li class=\"basic-paragraph\">c</li>\n</ol>\n</li>\n<li class=\"basic-paragraph\">d</li>\n</ul>\n"},
      {"labels no marker draws stay as text", "a\nb",
       [&](std::size_t k, doc::ParaAttrs& p) {
         // In the expression ^# becomes the number and ^t ends up as a space, giving "Step 1: a".
         // HTML list markers cannot draw such a label, so the list turns its markers off and the
         // label is written into the text.
         if (k == 0) numbers(p), p.set<PA::number_expression>(std::string("Step ^#:^t"));
         else bullets(p), p.set<PA::bullet_char>(std::string("\u2013"));
       },
       {},
       "<ol style=\"list-style:none\">\n<li class=\"basic-paragraph\">Step 1: a</li>\n</ol>\n"
       "<ul style=\"list-style:none\">\n<li class=\"basic-paragraph\">\u2013 b</li>\n</ul>\n"},
      {"a numbered heading keeps its tag and its label", "One\nx", [&](std::size_t k, doc::ParaAttrs& p) { if (k == 0) numbers(p); },
       {"Head"}, "<h2 id=\"s0-p0\" class=\"head\">1. One</h2>\n<p class=\"basic-paragraph\">x</p>\n"},
      {"an empty numbered paragraph shows no label and takes no number", "a\n\nb",
       [&](std::size_t, doc::ParaAttrs& p) { numbers(p); }, {},
       "<ol>\n<li class=\"basic-paragraph\">a</li>\n</ol>\n<p class=\"basic-paragraph\">&#160;</p>\n"
       "<ol start=\"2\">\n<li class=\"basic-paragraph\">b</li>\n</ol>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Story s = make(c.text, c.styles);
    for (std::size_t k = 0; k < s.para_count(); ++k) {
      // The format is copied, changed and set back. The style given by make() is kept, and the
      // case adds only its overrides.
      doc::ParaFormat f = s.para_format(k);
      c.set(k, f.para);
      s.set_para_format(k, f);
    }
    EXPECT_EQ(write(std::move(s)), c.xhtml);
  }
}

// Runs the same story under both ways to split. By the style "Head" only paragraph 4 starts a
// chapter, which gives two. By export tags paragraphs 2 and 4 are both "Part", which gives three.
TEST_F(Writer, ChaptersCutAtAStyleOrTheExportTagsWithOpenListsClosed) {
  for (const bool by_style : {true, false}) {
    SCOPED_TRACE(by_style ? "style" : "export tags");
    // A list is open just before each cut: the bullets before "One" and the numbers before "Two".
    // Each chapter can only be well formed if the writer closes the list ahead of the marker.
    doc::Story s = make("a\nb\nOne\nc\nTwo\nd", {"Bullet", "Bullet", "Part", "Number", by_style ? "Head" : "Part", "Number"});
    ASSERT_TRUE(s.insert_endnote(s.len(), "end", doc::ParaFormat{}));
    const doc::StoryId id = add(std::move(s));
    StoryWriter w(d, true);
    // Replaces the document's own split setting for this writer, so the flag on "Part" no longer
    // cuts.
    if (by_style) w.set_split(doc::EpubSplit{doc::EpubSplit::Style{"Head"}});
    const std::string story = w.story(id, "s0");
    // The endnotes are collected while the story is written, so the section has to be asked for
    // afterwards. It follows the story's section and so falls into the last chapter.
    const std::string body = "<section id=\"s0\">\n" + story + "</section>\n" + w.endnotes_section();
    const std::vector<std::string> chapters = split_chapters(body);
    // Has to be fatal, because chapters[1] is read below.
    ASSERT_EQ(chapters.size(), by_style ? 2u : 3u) << body;
    AnchorMap anchors;
    for (std::size_t k = 0; k < chapters.size(); ++k) {
      EXPECT_TRUE(well_formed(chapters[k])) << chapters[k];
      // Records which chapter file holds each id, the map that link_across_chapters needs to find
      // a link's target. This id is a string and hides the story id of the same name.
      for (const std::string_view id : {"enref-1", "en-1", "s0-p4", "s0-p2"})
        if (chapters[k].find(fmt::format("id=\"{}\"", id)) != std::string::npos) anchors[std::string(id)] = chapter_file(k);
    }
    // A chapter after a cut opens with a section that has no id, so "s0" stays unique in the book.
    EXPECT_TRUE(chapters[1].starts_with(by_style ? "<section>\n<h2 id=\"s0-p4\"" : "<section>\n<h1 id=\"s0-p2\""))
        << chapters[1];
    // The endnote's reference lies in the last chapter, like its list item, and the back link too.
    const std::string last = link_across_chapters(chapters.back(), chapter_file(chapters.size() - 1), anchors);
    // Reference and endnote are in the same file, so their "#..." links must come back unchanged.
    EXPECT_EQ(last, chapters.back());
    ASSERT_TRUE(anchors.contains("en-1")) << body;
    EXPECT_EQ(anchors.at("en-1"), chapter_file(chapters.size() - 1));
  }
}

// "Part" would get an id and a chapter marker in EPUB mode, and the note an epub:type. With no
// prefix and the flag off, none of them may appear.
TEST_F(Writer, HtmlModeHasNoIdsNoChaptersAndNoEpubTypes) {
  doc::Story s = make("One\nnote here", {"Part"});
  ASSERT_TRUE(s.insert_note(s.len(), "n", doc::ParaFormat{}));
  const std::string out = write(std::move(s), std::nullopt, false);
  EXPECT_TRUE(out.starts_with("<h1 class=\"part\">One</h1>\n")) << out;
  EXPECT_EQ(out.find("epub:type"), std::string::npos);
  EXPECT_EQ(out.find(k_chapter_marker), std::string::npos);
}

TEST_F(Writer, RunsWithClassesLocalFormattingHiddenDeletedAndVariables) {
  doc::CharFormat loud;
  loud.style = "Loud";
  doc::CharFormat local;
  local.over.set_underline(true).set_font_style("Bold");
  doc::CharFormat deleted;
  deleted.over.set_change(doc::ChangeMark::deleted);
  doc::CharFormat hidden;
  // The text depends on a condition that is switched off below, so the run must leave no trace in
  // the output.
  hidden.over.set_conditions({"Print only"});
  d.conditions.push_back(doc::Condition{"Print only"});
  d.conditions.back().visible = false;
  // Run lengths count UTF-8 bytes and must cover the whole text: 4 + 3 + 4 + 4 + 5 + 5 = 25. The
  // last run is "!?" plus the three bytes of U+E100, the character that stands for the text
  // variable.
  std::vector<doc::CharRun> runs{{4, doc::CharFormat{}}, {3, loud}, {4, local}, {4, deleted}, {5, hidden}, {5, doc::CharFormat{}}};
  auto s = doc::Story::from_parts(doc::StoryId{d.alloc()}, "one two <x>goneprint!?\xEE\x84\x80", {doc::ParaFormat{}}, runs);
  ASSERT_TRUE(s) << s.error();
  // "gone" and "print" are dropped, the style becomes its export tag, and local formatting becomes
  // a span with inline CSS.
  EXPECT_EQ(write(std::move(*s)), "<p class=\"basic-paragraph\">one <strong class=\"loud\">two</strong>"
                                  "<span style=\"font-weight: bold; text-decoration: underline;\"> &lt;x&gt;</span>"
                                  "!?&lt;Ann &amp; Bo&gt;</p>\n");
}

TEST_F(Writer, FootnotesFollowTheirParagraphAfterTheListCloses) {
  doc::Story s = make("item\nnext", {"Item", "[Basic Paragraph]"});
  // Offset 4 is the end of "item", so the reference lands inside the li. The aside cannot be a
  // child of the ul, so it waits until the list has closed and still comes before "next".
  ASSERT_TRUE(s.insert_note(4, "The <note>", doc::ParaFormat{}));
  // The labels are taken from the options, so the test does not depend on the default numbering.
  // The flag picks the form in the text (false) or the one in the note (true).
  const doc::FootnoteOptions& o = *d.footnote_options;
  const std::string out = write(std::move(s));
  EXPECT_EQ(out, fmt::format("<ul style=\"list-style:none\">\n<li class=\"item\">item<sup><a epub:type=\"noteref\" "
                             "role=\"doc-noteref\" id=\"fnref-1\" href=\"#fn-1\">{}</a></sup></li>\n</ul>\n"
                             "<aside epub:type=\"footnote\" role=\"doc-footnote\" id=\"fn-1\">\n<p class=\"basic-paragraph\">"
                             "<a href=\"#fnref-1\">{}</a> The &lt;note&gt;</p>\n</aside>\n<p class=\"basic-paragraph\">next</p>\n",
                             o.label(1, false), o.label(1, true)));
}

// Both stories go through one writer. Each has the label for number 1, but the ids continue from
// fnref-1 to fnref-2, since they must be unique across the book.
TEST_F(Writer, NoteNumbersRestartPerStoryWhileIdsRunOn) {
  d.footnote_options.make_mut().restart = doc::NoteRestart::page;
  doc::Story a = make("a"), b = make("b");
  ASSERT_TRUE(a.insert_note(1, "x", doc::ParaFormat{}));
  ASSERT_TRUE(b.insert_note(1, "y", doc::ParaFormat{}));
  const doc::StoryId ia = add(std::move(a)), ib = add(std::move(b));
  StoryWriter w(d, true);
  // Declarators in one declaration are evaluated in order, so story a is written first and takes
  // id 1.
  const std::string first = w.story(ia, "s0"), second = w.story(ib, "s1");
  const std::string label = d.footnote_options->label(1, false);
  EXPECT_NE(first.find(fmt::format("id=\"fnref-1\" href=\"#fn-1\">{}</a>", label)), std::string::npos) << first;
  EXPECT_NE(second.find(fmt::format("id=\"fnref-2\" href=\"#fn-2\">{}</a>", label)), std::string::npos) << second;
}

TEST_F(Writer, EndnotesGatherIntoOneSectionByNumber) {
  doc::Story s = make("one two");
  ASSERT_TRUE(s.insert_endnote(3, "first", doc::ParaFormat{}));
  ASSERT_TRUE(s.insert_endnote(s.len(), "second & last", doc::ParaFormat{}));
  const doc::StoryId id = add(std::move(s));
  StoryWriter w(d, true);
  // Before any story is written there are no endnotes, and the result is empty, without even a
  // heading.
  EXPECT_EQ(w.endnotes_section(), "");
  const std::string out = w.story(id, "s0");
  const doc::EndnoteOptions& o = *d.endnote_options;
  EXPECT_EQ(out, fmt::format("<p class=\"basic-paragraph\">one<sup><a epub:type=\"noteref\" role=\"doc-noteref\" "
                             "id=\"enref-1\" href=\"#en-1\">{}</a></sup> two<sup><a epub:type=\"noteref\" "
                             "role=\"doc-noteref\" id=\"enref-2\" href=\"#en-2\">{}</a></sup></p>\n",
                             o.label(1), o.label(2)));
  // The writer now holds both endnotes. Each li links back to its reference, and the reference
  // links to the li, through the pair enref-N and en-N.
  const std::string section = w.endnotes_section();
  EXPECT_EQ(section,
            fmt::format("<section epub:type=\"endnotes\" role=\"doc-endnotes\" id=\"endnotes\">\n"
                        "<p class=\"basic-paragraph\">{}</p>\n<ol style=\"list-style: none; padding-left: 0\">\n"
                        "<li epub:type=\"endnote\" id=\"en-1\">\n<p class=\"basic-paragraph\"><a href=\"#enref-1\">{}</a> "
                        "first</p>\n</li>\n<li epub:type=\"endnote\" id=\"en-2\">\n<p class=\"basic-paragraph\">"
                        "<a href=\"#enref-2\">{}</a> second &amp; last</p>\n</li>\n</ol>\n</section>\n",
                        o.heading, o.label(1), o.label(2)));
  EXPECT_TRUE(well_formed(out + section));
}

TEST_F(Writer, TablesWithHeaderFooterAndSpans) {
  doc::Table t = doc::Table::from_strings(7, {{"h1", "h2", "h3"}, {"a", "b", "c"}, {"d", "e", "f"}, {"f1", "f2", "f3"}},
                                          doc::ParaFormat{}, doc::CharFormat{}, 300);
  // Row 0 becomes the thead with th cells and row 3 the tfoot, leaving rows 1 and 2 for the tbody.
  t.set_header_footer(1, 1);
  // Covers the cell with "d", so the second body row starts with "e".
  t.cell_mut(1, 0)->row_span = 2;
  // Covers the cell with "c", which therefore does not appear in the output.
  t.cell_mut(1, 1)->col_span = 2;
  t.cell_mut(3, 1)->row_span = 5;  // cut to the section's rows
  doc::Story s = make("before");
  ASSERT_TRUE(s.insert_table(s.len(), std::move(t)));
  const std::string out = write(std::move(s));
  const auto cell = [](std::string_view tag, std::string_view attrs, std::string_view text) {
    return fmt::format("<{}{}><p class=\"basic-paragraph\">{}</p>\n</{}>\n", tag, attrs, text, tag);
  };
  // The footer has a single row, so the span of 5 shrinks to 1 and "f2" carries no rowspan
  // attribute.
  const std::string table = "<table>\n<thead>\n<tr>" + cell("th", "", "h1") + cell("th", "", "h2") + cell("th", "", "h3") +
                            "</tr>\n</thead>\n<tbody>\n<tr>" + cell("td", " rowspan=\"2\"", "a") +
                            cell("td", " colspan=\"2\"", "b") + "</tr>\n<tr>" + cell("td", "", "e") + cell("td", "", "f") +
                            "</tr>\n</tbody>\n<tfoot>\n<tr>" + cell("td", "", "f1") + cell("td", "", "f2") +
                            cell("td", "", "f3") + "</tr>\n</tfoot>\n</table>\n";
  EXPECT_NE(out.find(table), std::string::npos) << out;
  EXPECT_TRUE(out.starts_with("<p class=\"basic-paragraph\">before</p>\n<table>")) << out;
}

TEST_F(Writer, NotesInCellsInNotesStopAtTheDepthBound) {
  // Each level holds the next in a footnote, level 5 in a table cell: ten levels, of which the
  // first nine are written (the ninth at depth 8, where marks and tables are no longer followed).
  doc::Story inner = make("level 10");
  // Builds the nesting from the inside out: each pass wraps the story so far in the next outer
  // level, so level 1 ends up as the story that is written.
  for (int level = 9; level >= 1; --level) {
    doc::Story outer = make(fmt::format("level {}", level));
    if (level == 5) {
      doc::Table t = doc::Table::from_strings(1, {{"cell"}}, doc::ParaFormat{}, doc::CharFormat{}, 100);
      t.cell_mut(0, 0)->text = inner;
      ASSERT_TRUE(outer.insert_table(outer.len(), std::move(t)));
    } else {
      // Inserts an empty note and then replaces its whole story with the inner one, found by the
      // id of the note just added.
      ASSERT_TRUE(outer.insert_note(outer.len(), "", doc::ParaFormat{}));
      *outer.note_mut(outer.notes.back()->id) = inner;
    }
    inner = std::move(outer);
  }
  const std::string out = write(std::move(inner));
  // The "<" that follows the text keeps "level 1" from matching "level 10".
  for (int level = 1; level <= 9; ++level) EXPECT_NE(out.find(fmt::format("level {}<", level)), std::string::npos) << level;
  EXPECT_EQ(out.find("level 10"), std::string::npos);
  EXPECT_NE(out.find("<td>"), std::string::npos);
  // Of the levels whose marks are followed, 1 to 4 and 6 to 8 hold a footnote and level 5 holds
  // the table. That makes seven notes, so fn-7 is the last id.
  EXPECT_NE(out.find("id=\"fn-7\""), std::string::npos);
  EXPECT_EQ(out.find("id=\"fn-8\""), std::string::npos);
}

struct Graphics : Writer {
  doc::AssetId asset(std::string name, std::string mime, doc::Bytes bytes) {
    return book::asset(d, std::move(name), std::move(mime), std::move(bytes));
  }
  // Wraps an asset in an item as its graphic content. With the default empty alt text, an image
  // placed this way is reported by images_without_alt().
  static doc::Item placed(doc::AssetId id, std::string alt = "") {
    doc::Item item = doc::AnchoredObject::placeholder_item();
    doc::Graphic g;
    g.asset = id;
    item.content.kind = g;
    item.extras.make_mut().alt_text = std::move(alt);
    return item;
  }
  // The converter handed to the writer. Returning nothing when the bytes cannot be decoded is what
  // makes the writer leave the image out and warn.
  static std::optional<doc::Bytes> to_png(const doc::Asset& a) {
    const std::optional<images::RgbaImage> image = images::decode_rgba(*a.bytes);
    if (!image) return std::nullopt;
    return images::codec::encode_png(*image);
  }
  /// A 3 × 2 TIFF of six colours, written by Pillow.
  static doc::Bytes tiff() {
    const std::string path = ::testing::TempDir() + "epub_picture.tif";
    test_tools::run_command("/usr/bin/python3 -c " + test_tools::shell_quote(
        "import sys\nfrom PIL import Image\nim = Image.new('RGB', (3, 2))\n"
        "im.putdata([(255,0,0),(0,255,0),(0,0,255),(255,255,0),(0,255,255),(255,0,255)])\n"
        "im.save(sys.argv[1], compression='tiff_lzw')\n") + " " + test_tools::shell_quote(path));
    std::ifstream in(path, std::ios::binary);
    // If the script failed and no file exists, this yields empty bytes, which the size check in
    // the test turns into a clear failure.
    doc::Bytes bytes{std::istreambuf_iterator<char>(in), {}};
    std::remove(path.c_str());
    return bytes;
  }
};

TEST_F(Graphics, ImagesOtherThanTheCoreTypesGoInAsPng) {
  const doc::Bytes original = tiff();
  ASSERT_GT(original.size(), 8u);
  // The packaged name drops the folder, is lower-cased, has its space turned into a hyphen and
  // ends with the asset's id: "scans/Scan 1.tif" becomes images/scan-1-<id>.png.
  const doc::AssetId scan = asset("scans/Scan 1.tif", "image/tiff", original);
  const doc::AssetId broken = asset("broken.webp", "image/webp", doc::Bytes{1, 2, 3});
  // The parameter after the semicolon has to be ignored for the type to count as JPEG. Four bytes
  // are no decodable picture, so this asset also shows that core types skip the converter.
  const doc::AssetId photo = asset("photo.jpg", "image/jpeg; q=1", doc::Bytes{0xFF, 0xD8, 0xFF, 0xE0});
  StoryWriter w(d, true, {}, to_png);
  const auto written = w.graphic(placed(scan, "A \"scan\" <1>"));
  ASSERT_TRUE(written);
  const std::string path = fmt::format("images/scan-1-{}.png", scan.value);
  EXPECT_EQ(written->markup, fmt::format("<img src=\"{}\" alt=\"A &quot;scan&quot; &lt;1&gt;\"/>", path));
  EXPECT_FALSE(written->is_media);
  ASSERT_TRUE(w.assets().contains(path));
  const PackagedAsset& png = w.assets().at(path);
  EXPECT_EQ(png.media_type, "image/png");
  // Compares decoded pixels, not files, so the result does not depend on how the PNG was
  // compressed.
  const std::optional<images::RgbaImage> back = images::decode_rgba(*png.bytes), want = images::decode_rgba(original);
  ASSERT_TRUE(back && want);
  EXPECT_EQ(*back, *want);
  EXPECT_EQ(back->width, 3u);
  // One that cannot be converted is left out, with one warning however often it is placed.
  EXPECT_FALSE(w.graphic(placed(broken, "x")));
  EXPECT_FALSE(w.graphic(placed(broken, "x")));
  EXPECT_EQ(w.warnings(), (std::vector<std::string>{"image broken.webp could not be converted and was left out"}));
  // A core type keeps its bytes and its type.
  const auto jpeg = w.graphic(placed(photo));
  ASSERT_TRUE(jpeg);
  const std::string jpeg_path = fmt::format("images/photo-{}.jpg", photo.value);
  EXPECT_EQ(w.assets().at(jpeg_path).media_type, "image/jpeg");
  EXPECT_EQ(*w.assets().at(jpeg_path).bytes, (doc::Bytes{0xFF, 0xD8, 0xFF, 0xE0}));
  EXPECT_EQ(w.images_without_alt(), (std::vector<std::string>{"photo.jpg"}));
  // Only the converted scan and the photo are packaged; the broken image added nothing.
  EXPECT_EQ(w.assets().size(), 2u);
  // A TIFF filed as PNG is converted all the same.
  const doc::AssetId misfiled = asset("misfiled.png", "image/png", original);
  // The bytes decide, not the declared type, so the TIFF data is converted although the asset says
  // image/png.
  ASSERT_TRUE(w.graphic(placed(misfiled, "x")));
  const PackagedAsset& fixed = w.assets().at(fmt::format("images/misfiled-{}.png", misfiled.value));
  EXPECT_EQ(images::decode_rgba(*fixed.bytes), want);
  EXPECT_NE(*fixed.bytes, original);
  // Without a converter nothing but the core types goes in.
  StoryWriter plain(d, true);
  EXPECT_FALSE(plain.graphic(placed(scan, "x")));
}

TEST_F(Graphics, MediaWithSettingsAndPosterAndAnchoredAboveTheLine) {
  const doc::AssetId clip = asset("clip.mp4", "video/mp4", doc::Bytes{0, 0, 0, 24});
  const doc::AssetId sound = asset("Song <1>.mp3", "audio/mpeg", doc::Bytes{'I', 'D', '3'});
  const doc::AssetId still = asset("still.png", "image/png", doc::Bytes{0x89, 'P', 'N', 'G'});
  doc::Item video = placed(clip);
  video.extras.make_mut().media = doc::MediaOptions{.play_on_page_load = true, .looping = true, .controls = true, .poster = still};
  doc::Item audio = placed(sound);
  // An audio element has no poster, so this setting must not show up in its markup.
  audio.extras.make_mut().media = doc::MediaOptions{.poster = still};
  // Puts an ampersand into every URL, to show that what the maker returns is escaped as &amp; when
  // it goes into an attribute.
  StoryWriter::UrlMaker maker = [](std::string_view path, std::string_view type, std::span<const std::uint8_t> bytes) {
    return fmt::format("{}?{}&{}", path, type, bytes.size());
  };
  StoryWriter w(d, true, maker);
  const auto v = w.graphic(video), a = w.graphic(audio);
  ASSERT_TRUE(v && a);
  EXPECT_TRUE(v->is_media && a->is_media);
  const std::string poster = fmt::format("images/still-{}.png?image/png&amp;4", still.value);
  EXPECT_EQ(v->markup, fmt::format("<video src=\"media/clip-{}.mp4?video/mp4&amp;4\" controls=\"controls\" "
                                   "autoplay=\"autoplay\" loop=\"loop\" poster=\"{}\">clip.mp4</video>",
                                   clip.value, poster));
  EXPECT_EQ(a->markup, fmt::format("<audio src=\"media/song-1-{}.mp3?audio/mpeg&amp;3\">Song &lt;1&gt;.mp3</audio>",
                                   sound.value));
  // The clip, the sound and the poster. The poster is packaged like any other image, although it
  // is only named by the video.
  EXPECT_EQ(w.assets().size(), 3u);
  // Neither item has alt text, but the list is for images only; media use the asset's name as
  // fallback content.
  EXPECT_TRUE(w.images_without_alt().empty());

  doc::Story s = make("ab");
  // An object above the line becomes a block span with its alignment, while the one without a
  // position stays a bare img in the text. write() uses a writer with no URL maker, so the sources
  // are plain paths.
  s.insert_object(1, base::Shared<doc::AnchoredObject>(doc::AnchoredObject{
                         placed(still, "Still"), {doc::AnchorPosition::AboveLine{.align = doc::AnchorAlign::center}}}));
  s.insert_object(s.len(), base::Shared<doc::AnchoredObject>(doc::AnchoredObject{placed(still, "Inline"), {}}));
  EXPECT_EQ(write(std::move(s)),
            fmt::format("<p class=\"basic-paragraph\">a<span class=\"anchored\" style=\"display:block;text-align:center\">"
                        "<img src=\"images/still-{0}.png\" alt=\"Still\"/></span>b<img src=\"images/still-{0}.png\" "
                        "alt=\"Inline\"/></p>\n",
                        still.value));
}

// Measures allocated bytes, not time, so the result does not depend on the machine's load.
TEST_F(Graphics, WorkGrowsWithTheStoryNotItsSquare) {
  const doc::AssetId still = asset("still.png", "image/png", doc::Bytes{0x89, 'P', 'N', 'G'});
  const auto allocated = [&](std::size_t paragraphs) {
    std::string text;
    for (std::size_t k = 0; k < paragraphs; ++k) text += fmt::format("paragraph {} {}\n", k, std::string(40, 'x'));
    doc::Story s = make(text);
    for (std::size_t k = 0; k < paragraphs; k += 2) {
      // The paragraph start is looked up anew for each insertion, because the marks already
      // inserted shift the text after them.
      EXPECT_TRUE(s.insert_note(s.para_ranges()[k].start + 3, "note", doc::ParaFormat{}));
      EXPECT_TRUE(s.insert_endnote(s.para_ranges()[k].start + 5, "end", doc::ParaFormat{}));
      s.insert_object(s.para_ranges()[k].start + 7,
                      base::Shared<doc::AnchoredObject>(doc::AnchoredObject{placed(still, "x"), {}}));
    }
    const doc::StoryId id = add(std::move(s));
    StoryWriter w(d, true);
    // Counting starts only after the story and the writer are built, so the setup does not enter
    // the figure.
    test_tools::arm_alloc_counts(true);
    const test_tools::AllocCounts before = test_tools::alloc_counts();
    const std::string out = w.story(id, "s0");
    const test_tools::AllocCounts used = test_tools::alloc_counts() - before;
    test_tools::arm_alloc_counts(false);
    // The same image is placed in every second paragraph, 400 times in the large story, yet is
    // packaged once.
    EXPECT_EQ(w.assets().size(), 1u);
    EXPECT_NE(out.find("<img"), std::string::npos);
    return used.bytes;
  };
  const std::uint64_t small = allocated(200), large = allocated(800);
  // Guards the division below and fails if the counter recorded nothing.
  ASSERT_GT(small, 0u);
  RecordProperty("bytes_at_200", std::to_string(small));
  RecordProperty("bytes_at_800", std::to_string(large));
  // Four times the paragraphs should cost about four times the bytes, while quadratic work would
  // approach sixteen. The limit of 5 leaves room for buffers that grow in steps.
  EXPECT_LE(static_cast<double>(large) / static_cast<double>(small), 5.0) << small << " " << large;
}

}  // namespace
}  // namespace vt::epub
