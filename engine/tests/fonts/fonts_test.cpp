// The fonts family on documents made by "file.new" whose text asks for installed families (DejaVu,
// EB Garamond, Noto Sans CJK), a family and a style that are not installed, and a composite font,
// with text in a table cell inside a footnote; "font.reload" over a user font folder of its own.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/composite_font.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/table_grid.h"
#include "engine/cmd/fonts/fonts.h"
#include "engine/cmd/preflight/preflight.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/scenario.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
using base::json::Value;
using cmd::fonts::UsedFont;
using cmd::fonts::UsedFonts;

/// The user font folder this process's font database scans: set before anything asks the database,
/// which reads the font folders once.
const fs::path& user_fonts() {
  // The lambda runs once, on the first call; later calls return the same path, so every test
  // shares one folder for the life of the process.
  static const fs::path folder = [] {
    // A named, writable string, because mkdtemp overwrites the six X's in place with the name it
    // made.
    std::string pattern = (fs::temp_directory_path() / "vt-fonts-XXXXXX").string();
    // If mkdtemp fails it returns null, and a fixed folder under /tmp stands in for the unique
    // one.
    const fs::path home = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path("/tmp/vt-fonts");
    fs::create_directories(home / "fonts");
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    return home / "fonts";
  }();
  return folder;
}
// Initialising this reference calls user_fonts() before main, so XDG_DATA_HOME is set before a
// test can create a session.
[[maybe_unused]] const fs::path& g_user_fonts = user_fonts();

// Deletes the temporary folder when the process ends. The object is defined after g_user_fonts, so
// it is destroyed before the path held inside user_fonts() and can still read it.
struct Removed {
  ~Removed() {
    // The error_code overload reports failure instead of throwing, and an exception leaving a
    // destructor would end the process.
    std::error_code ec;
    // The parent is the temporary home itself, so this removes more than its "fonts" subfolder.
    fs::remove_all(user_fonts().parent_path(), ec);
  }
} g_removed;

// A session with one document already open, plus the shortcuts the tests use: change() edits the
// document directly, step() and list() go through commands.
struct Stage {
  Session session{command_registry(), program_seams()};
  Stage() {
    const auto made = session.execute("file.new", Value{{"width", 300}, {"height", 400}, {"pages", 1},
                                                        {"facingPages", false}, {"units", "points"}});
    EXPECT_TRUE(made) << made.error().text();
  }
  // Dereferences the active document, so it is valid only while one is open; the constructor sees
  // to that.
  DocState& state() { return *session.active(); }
  const doc::Document& doc() { return *state().doc; }
  // Edits a copy and swaps it in as a new shared value. This goes round the commands: it adds no
  // undo step and leaves the revision alone. Whoever still holds the previous value keeps it
  // unchanged.
  void change(const std::function<void(doc::Document&)>& f) {
    doc::Document d = *state().doc;
    f(d);
    state().doc = base::Shared<doc::Document>(std::move(d));
  }
  /// One step through the scenario runner, which checks the undo step, the stored form and that a
  /// failure changes nothing.
  void step(std::string_view id, const Value& params, const Value& expect) {
    // Copied because the expectation travels inside the parameters, under "$expect", and the
    // caller's params are const.
    Value p = params;
    p["$expect"] = expect;
    const Value script = Value::array({Value{{"command", std::string(id)}, {"params", p}}});
    const auto ran = scenario::run(session, script.dump());
    EXPECT_TRUE(ran) << ran.error();
  }
  Value list() {
    const auto r = session.execute("font.list", Value::object());
    EXPECT_TRUE(r) << r.error().text();
    // On failure the expectation above has already recorded the error, and the caller gets a null
    // Value.
    return r ? *r : Value();
  }
};

// Overrides both family and style on the half-open range from start to end; other overrides of the
// runs stay as they are.
void set_font(doc::Story& s, std::size_t start, std::size_t end, std::string family, std::string style) {
  s.format_chars(start, end, [&](doc::CharFormat& f) {
    f.over.set_font_family(family);
    f.over.set_font_style(style);
  });
}

/// The fixture's text, each piece in its own font:
///   "Sans" DejaVu Sans Book; an empty paragraph whose line feed is in "Only Empty";
///   "Serif" and a footnote reference in EB Garamond; "ab漢字" in the composite font "Mixed"
///   (EB Garamond, and Noto Sans CJK JP for the two ideographs); "Gone" in a family nobody has;
///   "Black" in a style DejaVu Sans lacks. The footnote's "note" is DejaVu Serif Book and its
///   table's one cell says "cell" in DejaVu Sans Mono Book.
doc::StoryId fixture(Stage& s) {
  doc::StoryId id;
  s.change([&](doc::Document& d) {
    doc::CompositeFont mixed{"Mixed", {}};
    // Tests address the entries by index: 0 is Latin, 1 is Kanji.
    mixed.entries.push_back({.name = "Latin", .characters = "", .family = "EB Garamond", .style = "Regular"});
    mixed.entries.push_back({.name = "Kanji", .characters = "漢字", .family = "Noto Sans CJK JP", .style = "Regular"});
    d.styles_mut().composite_fonts.push_back(mixed);
    doc::ParaFormat format;
    format.style = d.styles->default_paragraph;
    const std::string text = "Sans\n\nSerif\nab漢字\nGone\nBlack";
    const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, 10}, {290, 390}, d.default_layer(), text, format);
    // ASSERT macros return from the enclosing function, which here is only this lambda: change()
    // still stores the document and fixture() still returns an id.
    ASSERT_TRUE(made);
    id = made->second;
    doc::Story& st = *d.story_mut(id);
    // Offsets are UTF-8 bytes, not characters. "Sans" is 0 to 4, its line feed 4, the empty
    // paragraph's line feed 5, "Serif" 6 to 11. "ab漢字" takes 2 + 3 + 3 = 8 bytes, hence 12 to 20,
    // which puts "Gone" at 21 and "Black" at 26. Changing the text means recomputing all of these.
    set_font(st, 0, 4, "DejaVu Sans", "Book");
    set_font(st, 5, 6, "Only Empty", "Regular");
    set_font(st, 6, 11, "EB Garamond", "Regular");
    set_font(st, 12, 20, "Mixed", "Regular");
    set_font(st, 21, 25, "No Such Family", "Regular");
    set_font(st, 26, 31, "DejaVu Sans", "Black");
    // Comes after the main text's fonts are set, since the reference mark inserted at 11 shifts
    // every later offset.
    const auto note = st.insert_note(11, "note", format);
    ASSERT_TRUE(note);
    doc::Story& n = *st.note_mut(*note);
    doc::Table table = doc::Table::make(d.alloc(), 1, 1, 0, 0, 90);
    // One row and one column. The cell's text is a Story of its own, with id 0 because it lives in
    // the table and not in the document's story map.
    table.cell_mut(0, 0)->text = doc::Story::with_text(doc::StoryId{0}, "cell", format);
    set_font(table.cell_mut(0, 0)->text, 0, 4, "DejaVu Sans Mono", "Book");
    ASSERT_TRUE(n.insert_table(n.len(), std::move(table)));
    // Runs after insert_table so that n.len() takes in the table's mark: four letters and the mark
    // make the five characters expected for DejaVu Serif. The cell keeps its own font, since its
    // text is a separate Story.
    set_font(n, 0, n.len(), "DejaVu Serif", "Book");
  });
  return id;
}

// One expected row of "font.list". A null resolved_family means that the resolved family is not
// compared.
struct Row {
  const char* family;
  const char* style;
  std::uint64_t characters;
  const char* status;
  const char* resolved_family;
};

// Rows with a problem come first, then the exact ones, each group by family. The composite "Mixed"
// has no row of its own: its characters go to the entries' families, so EB Garamond has "Serif"
// (5), the reference mark (1) and "ab" (2), 8 in all. "Only Empty" is listed with 0 characters
// because its paragraph holds nothing but a line feed.
TEST(FontList, RowsCountEveryNestedTextMissingFirstAndPreflightReportsTheSame) {
  Stage s;
  fixture(s);
  const Value list = s.list();
  // The table's mark is a character of the footnote's text, and the reference mark one of the
  // story's (in the format of the text before it).
  const Row want[] = {
      {"DejaVu Sans", "Black", 5, "styleSubstitute", "DejaVu Sans"},
      {"No Such Family", "Regular", 4, "missing", nullptr},
      {"Only Empty", "Regular", 0, "missing", nullptr},
      {"DejaVu Sans", "Book", 4, "exact", "DejaVu Sans"},
      {"DejaVu Sans Mono", "Book", 4, "exact", "DejaVu Sans Mono"},
      {"DejaVu Serif", "Book", 5, "exact", "DejaVu Serif"},
      {"EB Garamond", "Regular", 8, "exact", "EB Garamond"},
      {"Noto Sans CJK JP", "Regular", 2, "exact", "Noto Sans CJK JP"},
  };
  // An ASSERT, because the loop below indexes the list by the expected rows' positions.
  ASSERT_EQ(list.size(), std::size(want)) << list.dump(1);
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const Row& w = want[i];
    const Value& got = list[i];
    SCOPED_TRACE(got.dump());
    EXPECT_EQ(got["family"], w.family);
    EXPECT_EQ(got["style"], w.style);
    EXPECT_EQ(got["characters"], w.characters);
    EXPECT_EQ(got["matchStatus"], w.status);
    // "missing" refers to the family alone. A family that is there without the style sets
    // styleMissing instead, so the two flags are never both true in these rows.
    const bool missing = std::string_view(w.status) == "missing";
    EXPECT_EQ(got["missing"], missing);
    EXPECT_EQ(got["styleMissing"], std::string_view(w.status) == "styleSubstitute");
    EXPECT_EQ(got["source"], missing ? Value(nullptr) : Value("installed"));
    if (w.resolved_family) {
      EXPECT_EQ(got["resolvedFamily"], w.resolved_family);
    }
    // EB Garamond's Regular is drawn by its optical size for small text.
    if (std::string_view(w.status) == "exact" && std::string_view(w.family) != "EB Garamond") {
      EXPECT_EQ(got["resolvedStyle"], w.style);
    }
    // Holds for every row, the exact ones included: a replacement is offered even where none is
    // needed.
    EXPECT_TRUE(got["replacementFamily"].is_string() && !got["replacementFamily"].get<std::string>().empty());
  }
  // Preflight's font findings are the rows' missing ones, in the rows' order.
  std::vector<std::string> from_rows, from_preflight;
  // Two loops rather than one, since preflight gives the style findings before the family
  // findings. Here that is one message for DejaVu Sans Black, then "No Such Family" and "Only
  // Empty".
  for (const Value& r : list)
    if (r["styleMissing"] == true)
      from_rows.push_back(fmt::format("Missing font style: {} {} (using {} {})", r["family"].get<std::string>(),
                                      r["style"].get<std::string>(), r["resolvedFamily"].get<std::string>(),
                                      r["resolvedStyle"].get<std::string>()));
  for (const Value& r : list)
    if (r["missing"] == true) from_rows.push_back("Missing font: " + r["family"].get<std::string>());
  // Preflight also reports other kinds of issue, so only the two font kinds are kept for the
  // comparison.
  for (const cmd::preflight::Issue& i : cmd::preflight::check(s.session, 150))
    if (i.kind == "missingFont" || i.kind == "missingFontStyle") from_preflight.push_back(i.message);
  EXPECT_EQ(from_preflight, from_rows);
}

TEST(FontList, AnEmptyEndParagraphAndAnEmptyStoryAddNothing) {
  Stage s;
  s.change([&](doc::Document& d) {
    doc::ParaFormat format;
    format.style = d.styles->default_paragraph;
    const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, 10}, {290, 390}, d.default_layer(),
                                       "ab\n", format);
    // The range takes in the line feed, yet the expected count is 2: line feeds are not counted.
    // The empty paragraph after it adds no row, unlike the empty paragraph in the middle of the
    // fixture's text.
    set_font(*d.story_mut(made->second), 0, 3, "DejaVu Sans", "Book");
    (void)d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, 10}, {20, 20}, d.default_layer(), "", format);
  });
  const Value list = s.list();
  ASSERT_EQ(list.size(), 1u) << list.dump();
  EXPECT_EQ(list[0]["family"], "DejaVu Sans");
  EXPECT_EQ(list[0]["characters"], 2);
}

TEST(FontList, WithoutADocumentItIsRefused) {
  // Built directly, since Stage would open a document.
  Session session(command_registry(), program_seams());
  const auto r = session.execute("font.list", Value::object());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "command `font.list` is not available right now: no document open");
  // Called without the command registry, whose availability check gave the message above, so that
  // each function's own check for a document is reached. Both get the same parameters, enough for
  // a valid replace.
  for (const auto run : {cmd::fonts::list, cmd::fonts::replace}) {
    const auto direct = run(session, Value{{"family", "A"}, {"toFamily", "DejaVu Sans"}});
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().text(), "no active document");
  }
}

TEST(FontList, TextThirtyTwoLevelsDownCountsAndTheThirtyThirdDoesNot) {
  // The same nest is built at the limit and one level past it.
  for (const std::size_t levels : {cmd::fonts::k_max_nesting, cmd::fonts::k_max_nesting + 1}) {
    SCOPED_TRACE(levels);
    Stage s;
    s.change([&](doc::Document& d) {
      doc::Story inner = doc::Story::with_text(doc::StoryId{0}, "deep", {});
      set_font(inner, 0, 4, "DejaVu Serif", "Book");
      // Builds from the inside out: each turn wraps the story so far in a new one whose text is
      // "x". Even levels nest through a table cell and odd ones through an endnote, so both ways
      // down count towards the limit.
      for (std::size_t level = levels; level > 0; --level) {
        doc::Story outer = doc::Story::with_text(doc::StoryId{0}, "x", {});
        set_font(outer, 0, 1, "DejaVu Sans", "Book");
        if (level % 2 == 0) {
          doc::Table t = doc::Table::make(1, 1, 1, 0, 0, 90);
          t.cell_mut(0, 0)->text = std::move(inner);
          // The table is put in the map directly, without insert_table, so no mark joins the text
          // and each level counts exactly one character.
          outer.tables.emplace(1, base::Shared<doc::Table>(std::move(t)));
        } else {
          outer.endnotes.push_back(base::Shared<doc::Footnote>(doc::Footnote{1, std::move(inner)}));
        }
        inner = std::move(outer);
      }
      // Only the outermost story needs a real id, as it alone goes into the document's story map.
      // No text frame shows it, and its text is counted all the same.
      inner.id = doc::StoryId{d.alloc()};
      d.stories.make_mut().emplace(inner.id, base::Shared<doc::Story>(std::move(inner)));
    });
    const UsedFonts rows = cmd::fonts::used_fonts(s.doc());
    const auto deep = std::ranges::find(rows, std::string("DejaVu Serif"), &UsedFont::family);
    EXPECT_EQ(deep != rows.end(), levels == cmd::fonts::k_max_nesting);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().family, "DejaVu Sans");
    // With 32 levels there are 32 "x" and "deep" is counted. With 33, the outermost story and the
    // 32 nested below it give 33 "x", and "deep" is one level too far.
    EXPECT_EQ(rows.front().characters, levels) << "every level above the deepest text";
  }
}

TEST(FontList, AParagraphOfManyDistinctRunsCountsEachRun) {
  // The resolver keeps the latest sixteen run formats of a paragraph: fewer, as many and more.
  for (const std::size_t runs : {std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{40}}) {
    SCOPED_TRACE(runs);
    Stage s;
    s.change([&](doc::Document& d) {
      doc::ParaFormat format;
      format.style = d.styles->default_paragraph;
      // Each run twice, so that a remembered format is met again after others.
      const std::string text(2 * runs, 'x');
      const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, 10}, {290, 390}, d.default_layer(),
                                         text, format);
      doc::Story& st = *d.story_mut(made->second);
      for (std::size_t i = 0; i < 2 * runs; ++i) {
        // The first and second half of the text run through the same formats. The size alone makes
        // each k distinct, while the family alternates between two.
        const std::size_t k = i % runs;
        st.format_chars(i, i + 1, [&](doc::CharFormat& f) {
          f.over.set_font_family(k % 2 == 0 ? "DejaVu Sans" : "DejaVu Serif");
          f.over.set_font_style("Book");
          f.over.set_size(6.0 + static_cast<double>(k));
        });
      }
    });
    const UsedFonts rows = cmd::fonts::used_fonts(s.doc());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].family, "DejaVu Sans");
    // Even k are DejaVu Sans, odd k DejaVu Serif, each met twice. For 17 runs that is 9 even and 8
    // odd, so 18 and 16 characters; sizes do not split the rows.
    EXPECT_EQ(rows[0].characters, 2 * ((runs + 1) / 2));
    EXPECT_EQ(rows[1].characters, 2 * (runs / 2));
  }
}

// [SECTION] Replacing

/// The fixture with a paragraph style and a character style that set EB Garamond themselves (the
/// character style in another letter case).
doc::StoryId styled_fixture(Stage& s) {
  const doc::StoryId id = fixture(s);
  s.change([&](doc::Document& d) {
    doc::Styles& st = d.styles_mut();
    // Neither this style nor "Fancy" is applied to any text, so they add no characters to the rows
    // and matter only as places where a replacement must act.
    doc::ParagraphStyle body;
    body.name = "Body";
    body.chars.set_font_family("EB Garamond");
    st.paragraph.push_back(body);
    doc::CharacterStyle fancy;
    fancy.name = "Fancy";
    fancy.chars.set_font_family("eb garamond");
    fancy.chars.set_font_style("regular");
    st.character.push_back(fancy);
  });
  return id;
}

// Passes the document itself, not the shared value that the remembering overload takes.
UsedFonts rows(Stage& s) { return cmd::fonts::used_fonts(s.doc()); }

// Returns the first row of the family, whatever its style, or null. The pointer leads into the
// caller's rows and must not outlive them.
const UsedFont* row(const UsedFonts& rows, std::string_view family) {
  const auto it = std::ranges::find(rows, family, &UsedFont::family);
  return it == rows.end() ? nullptr : &*it;
}

TEST(FontReplace, TextStylesAndCompositeEntriesChangeInOneUndoStep) {
  Stage s;
  styled_fixture(s);
  // Holds the document as it was, so that undo can be compared with it by value.
  const base::Shared<doc::Document> before = s.state().doc;
  // One text range ("Serif" with its reference; the composite's run asks for "Mixed"), the two
  // styles and the composite font's Latin entry.
  s.step("font.replace", Value{{"family", "eb GARAMOND"}, {"toFamily", "DejaVu Serif"}},
         Value{{"result", Value{{"changed", 4}}}});
  const UsedFonts after = rows(s);
  EXPECT_EQ(row(after, "EB Garamond"), nullptr);
  // A total of 13 in this one row also shows that text which asked for Regular now asks for Book
  // like the footnote; otherwise it would sit in a row of its own.
  ASSERT_NE(row(after, "DejaVu Serif"), nullptr);
  // "Serif", its reference mark and the footnote's five; "ab" through the composite's entry.
  EXPECT_EQ(row(after, "DejaVu Serif")->characters, 6u + 5u + 2u);
  const doc::Styles& st = *s.doc().styles;
  EXPECT_EQ(*st.para("Body")->chars.font_family(), "DejaVu Serif");
  EXPECT_EQ(*st.char_style("Fancy")->chars.font_family(), "DejaVu Serif");
  EXPECT_EQ(*st.char_style("Fancy")->chars.font_style(), "regular") << "no style asked for: the style's own stays";
  const doc::CompositeFont* mixed = st.composite_font("Mixed");
  EXPECT_EQ(mixed->entries[0].family, "DejaVu Serif");
  EXPECT_EQ(mixed->entries[0].style, "Book") << "the family's face for the entry's style";
  EXPECT_EQ(mixed->entries[1].family, "Noto Sans CJK JP");

  ASSERT_TRUE(s.session.execute("edit.undo", Value::object()));
  EXPECT_TRUE(*s.doc().stories == *before->stories);
  EXPECT_TRUE(*s.doc().styles == *before->styles);
  ASSERT_TRUE(s.session.execute("edit.redo", Value::object()));
  EXPECT_EQ(row(rows(s), "EB Garamond"), nullptr);
}

TEST(FontReplace, TextInATableCellInsideAFootnoteIsReplacedAndItsStoryMarkedChanged) {
  Stage s;
  const doc::StoryId id = fixture(s);
  // Copied now, because the step puts a new document in place and the story must be looked up
  // again afterwards.
  const std::uint64_t rev = s.doc().story(id)->rev;
  s.step("font.replace", Value{{"family", "DejaVu Sans Mono"}, {"toFamily", "DejaVu Sans"}},
         Value{{"result", Value{{"changed", 1}}}});
  const doc::Story& story = *s.doc().story(id);
  EXPECT_GT(story.rev, rev) << "the composition of the story holding the note is stale";
  const doc::Story& note = story.notes[0]->text;
  // The path down to the replaced text: the story's first note, that note's only table, the
  // table's only cell.
  const doc::Story& cell = note.tables.begin()->second->cells[0].text;
  EXPECT_EQ(*cell.runs()[0].format.over.font_family(), "DejaVu Sans");
  EXPECT_EQ(*cell.runs()[0].format.over.font_style(), "Book");
  const UsedFonts after = rows(s);
  EXPECT_EQ(row(after, "DejaVu Sans Mono"), nullptr);
}

TEST(FontReplace, WithoutRedefiningStylesOnlyTheTextChanges) {
  Stage s;
  styled_fixture(s);
  // Keeps the styles object itself, so the check below can ask for identity: equal contents in a
  // fresh copy would fail it.
  const base::Shared<doc::Styles> styles = s.doc().styles;
  s.step("font.replace", Value{{"family", "No Such Family"}, {"style", "Regular"}, {"toFamily", "DejaVu Sans"},
                               {"toStyle", "Bold"}, {"redefineStyles", false}},
         Value{{"result", Value{{"changed", 1}}}});
  EXPECT_TRUE(s.doc().styles.same_object(styles));
  const UsedFonts after = rows(s);
  EXPECT_EQ(row(after, "No Such Family"), nullptr);
  // Searched by family and style together, since DejaVu Sans also has rows for Book and Black and
  // row() would return the first of them.
  const auto bold = std::ranges::find_if(after, [](const UsedFont& f) { return f.family == "DejaVu Sans" && f.style == "Bold"; });
  ASSERT_NE(bold, after.end());
  EXPECT_EQ(bold->characters, 4u);
  EXPECT_EQ(bold->match_status, "exact");
}

TEST(FontReplace, ARefusalOrNoMatchChangesNothing) {
  struct Case {
    Value params;
    const char* error;  // null: succeeds with nothing changed
  };
  // A parameter of the wrong type is reported as missing, and a blank family gets the same message
  // as an unavailable target. The last two cases succeed with nothing changed: no text, style or
  // entry asks for that family, or for EB Garamond in Italic.
  const Case cases[] = {
      {Value{{"toFamily", "DejaVu Sans"}}, "invalid parameters for `font.replace`: missing family"},
      {Value{{"family", "EB Garamond"}, {"toFamily", 3}}, "invalid parameters for `font.replace`: missing toFamily"},
      {Value{{"family", "  "}, {"toFamily", "DejaVu Sans"}},
       "invalid parameters for `font.replace`: Choose an available replacement font family"},
      {Value{{"family", "EB Garamond"}, {"toFamily", "No Such Family"}},
       "invalid parameters for `font.replace`: Choose an available replacement font family"},
      {Value{{"family", "EB Garamond"}, {"toFamily", "DejaVu Sans"}, {"toStyle", "Hairline"}},
       "invalid parameters for `font.replace`: Choose an available replacement font style"},
      {Value{{"family", "Nobody Uses This"}, {"toFamily", "DejaVu Sans"}}, nullptr},
      {Value{{"family", "EB Garamond"}, {"style", "Italic"}, {"toFamily", "DejaVu Sans"}}, nullptr},
  };
  // One stage serves all the cases, which works only because each must leave the document as it
  // found it.
  Stage s;
  styled_fixture(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.dump());
    const base::Shared<doc::Document> before = s.state().doc;
    const std::uint64_t revision = s.state().revision;
    const std::size_t undo = s.state().history.undo.size();
    s.step("font.replace", c.params,
           c.error ? Value{{"error", c.error}} : Value{{"result", Value{{"changed", 0}}}});
    // Identity, not equality: even a replace that succeeds with 0 changes must not put a new
    // document value in place.
    EXPECT_TRUE(s.state().doc.same_object(before));
    EXPECT_EQ(s.state().revision, revision);
    EXPECT_EQ(s.state().history.undo.size(), undo);
  }
}

// [SECTION] Remembered answers

TEST(UsedFonts, TheRememberedAnswerEqualsAFreshOneThroughEditsUndoAndRedo) {
  Stage s;
  styled_fixture(s);
  const char* families[] = {"EB Garamond", "DejaVu Sans", "DejaVu Serif", "No Such Family", "Noto Sans CJK JP"};
  // A fixed seed makes a failing sequence repeat on the next run.
  std::mt19937 rng(311);
  // Gives 0 to n - 1; n must not be 0, as n - 1 would wrap round.
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  (void)cmd::fonts::used_fonts(s.state().doc);
  for (int i = 0; i < 60; ++i) {
    // 0 undoes, 1 redoes, 2 and 3 replace, with 3 leaving the styles alone. Results are ignored,
    // since undo or redo may have nothing to do; the comparison below must hold either way.
    const std::size_t what = pick(4);
    if (what == 0) {
      (void)s.session.execute("edit.undo", Value::object());
    } else if (what == 1) {
      (void)s.session.execute("edit.redo", Value::object());
    } else {
      // Targets come from the first three families, which are installed. Source and target may
      // turn out the same.
      Value p{{"family", families[pick(std::size(families))]}, {"toFamily", families[pick(3)]}};
      if (what == 3) p["redefineStyles"] = false;
      (void)s.session.execute("font.replace", p);
    }
    SCOPED_TRACE(i);
    // The overload on the shared value may answer from memory, while the one on the plain document
    // works the answer out; both must agree after each step.
    ASSERT_EQ(*cmd::fonts::used_fonts(s.state().doc), cmd::fonts::used_fonts(*s.state().doc));
  }
}

TEST(UsedFonts, OnePassPerDocumentValueWhilePreflightAndTheListAsk) {
  Stage s;
  fixture(s);
  // The first passes may load faces, which moves the database on.
  for (int i = 0; i < 2; ++i) {
    (void)s.list();
    (void)cmd::preflight::check(s.session, 150);
  }
  // The counter takes no session or document, so tests compare it with an earlier reading and
  // never with a fixed number.
  const std::uint64_t warm = cmd::fonts::used_fonts_passes();
  for (int i = 0; i < 3; ++i) {
    (void)s.list();
    (void)cmd::preflight::check(s.session, 150);
  }
  EXPECT_EQ(cmd::fonts::used_fonts_passes(), warm);
  // An edit elsewhere than the text keeps the stories and styles, and the answer.
  s.change([](doc::Document& d) { d.title = "renamed"; });
  (void)s.list();
  EXPECT_EQ(cmd::fonts::used_fonts_passes(), warm);
  // A text edit is a new value: one pass, then none.
  ASSERT_TRUE(s.session.execute("font.replace", Value{{"family", "DejaVu Sans"}, {"toFamily", "DejaVu Serif"}}));
  (void)s.list();
  (void)cmd::preflight::check(s.session, 150);
  (void)s.list();
  // The replace made new stories, which costs one pass; the list and preflight calls after it
  // share that answer.
  EXPECT_EQ(cmd::fonts::used_fonts_passes(), warm + 1);
}

TEST(UsedFonts, FourDocumentValuesStayRememberedAndAFifthDropsTheOldest) {
  Stage s;
  fixture(s);
  std::vector<base::Shared<doc::Document>> values;
  for (int i = 0; i < 5; ++i) {
    doc::Document d = *s.state().doc;
    // Copies the story map so that each value has stories of its own with equal contents. Without
    // the copy all five would share one map, and a single remembered answer would serve them all.
    d.stories = base::Shared<doc::StoryMap>(doc::StoryMap(*d.stories));
    values.emplace_back(std::move(d));
  }
  // Faces loaded on the way move the database on: warm it first.
  (void)cmd::fonts::used_fonts(values[0]);
  (void)cmd::fonts::used_fonts(values[0]);
  // Asks for the values from "from" up to but not including "to", and returns how many passes that
  // took.
  const auto passes = [&](std::size_t from, std::size_t to) {
    const std::uint64_t before = cmd::fonts::used_fonts_passes();
    for (std::size_t i = from; i < to; ++i) (void)cmd::fonts::used_fonts(values[i]);
    return cmd::fonts::used_fonts_passes() - before;
  };
  EXPECT_EQ(passes(1, 4), 3u);
  // Asking again in this order also makes value 0 the one asked for longest ago, so it is the one
  // that value 4 pushes out below.
  EXPECT_EQ(passes(0, 4), 0u) << "four values are remembered";
  EXPECT_EQ(passes(4, 5), 1u);
  EXPECT_EQ(passes(1, 5), 0u);
  // Value 0 goes last, because computing it drops another remembered answer in turn.
  EXPECT_EQ(passes(0, 1), 1u) << "the fifth dropped the one asked for longest ago";
}

// [SECTION] Reloading

/// A copy of DejaVu Sans whose names say "Reload Sans" (same length, so nothing moves).
void add_renamed_font(const fs::path& to) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // Puts a zero byte before each character, which is UTF-16BE for ASCII text: "De" becomes 00 44
  // 00 65. Font name tables hold names in this form as well as in single bytes.
  const auto wide = [](std::string_view s) {
    std::string out;
    for (const char c : s) out += {'\0', c};
    return out;
  };
  std::size_t replaced = 0;
  // Both spellings are replaced. Each pair has equal lengths, 11 bytes plain and 22 wide, so the
  // offsets stored in the font still hold.
  for (const auto& [from, with] : {std::pair{std::string("DejaVu Sans"), std::string("Reload Sans")},
                                   std::pair{wide("DejaVu Sans"), wide("Reload Sans")}})
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1), ++replaced)
      bytes.replace(at, from.size(), with);
  // Without a replacement the copy would still call itself DejaVu Sans, and the reload test would
  // fail for a reason hard to see.
  ASSERT_GT(replaced, 0u);
  // The stream is a temporary, closed at the end of this statement, so the whole file is written
  // before a reload scans the folder.
  std::ofstream(to, std::ios::binary) << bytes;
}

TEST(FontReload, AFontAddedToTheUserFolderResolvesAfterReloadAndEveryDocumentRedraws) {
  Stage s;
  s.change([&](doc::Document& d) {
    doc::ParaFormat format;
    format.style = d.styles->default_paragraph;
    const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, 10}, {290, 390}, d.default_layer(),
                                       "reloaded", format);
    set_font(*d.story_mut(made->second), 0, 8, "Reload Sans", "Book");
  });
  // A second document, so that the revision checks also cover one that is not active. "file.new"
  // makes it the active one, hence the switch back to index 0 before listing.
  ASSERT_TRUE(s.session.execute("file.new", Value{{"preset", "Letter"}}));
  ASSERT_TRUE(s.session.execute("file.activate", Value{{"index", 0}}));
  ASSERT_EQ(s.list()[0]["matchStatus"], "missing");

  // Nothing changed on disk: nothing reported, yet every document is drawn again.
  std::vector<std::uint64_t> revisions;
  for (std::size_t i = 0; i < s.session.document_count(); ++i) revisions.push_back(s.session.state(i)->revision);
  const auto old_cache = s.session.cache;
  const auto quiet = s.session.execute("font.reload", Value::object());
  ASSERT_TRUE(quiet) << quiet.error().text();
  EXPECT_EQ((*quiet)["changed"], Value::array());
  EXPECT_NE(s.session.cache, old_cache);
  for (std::size_t i = 0; i < s.session.document_count(); ++i) {
    EXPECT_NE(s.session.state(i)->revision, revisions[i]) << i;
    // Becomes the baseline for the second reload, which must move each revision again.
    revisions[i] = s.session.state(i)->revision;
  }

  add_renamed_font(user_fonts() / "ReloadSans.ttf");
  // Taken from the reload that found nothing new, so the one extra font counted below can only be
  // the file just added.
  const std::uint64_t cataloged = (*quiet)["cataloged"].get<std::uint64_t>();
  const auto r = s.session.execute("font.reload", Value::object());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["cataloged"], cataloged + 1);
  const Value list = s.list();
  ASSERT_EQ(list.size(), 1u);
  // The copy changes the family name alone and keeps the style name Book, so the text's request
  // now matches exactly.
  EXPECT_EQ(list[0]["matchStatus"], "exact") << list.dump();
  EXPECT_EQ(list[0]["resolvedFamily"], "Reload Sans");
  EXPECT_EQ(list[0]["source"], "installed");
  for (std::size_t i = 0; i < s.session.document_count(); ++i) EXPECT_NE(s.session.state(i)->revision, revisions[i]) << i;
}

}  // namespace
}  // namespace vt::engine
