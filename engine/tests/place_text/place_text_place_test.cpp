// "file.place"'s text branch through `place_text` on the program's session and composer, and
// reimporting a linked story.

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/item.h"
#include "doc/story_hash.h"
#include "doc/threading.h"
#include "engine/cmd/text/place_text.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/place_text/place_text_kit.h"

namespace vt::engine::cmd::place_text {
namespace {

namespace json = base::json;
using kit::bytes_of;

// Dereferences the parse result without a check, so the arguments handed in must be valid JSON
// text.
json::Value params(std::string_view text) { return *json::parse(text); }

// Holds a session with one document and calls `place_text` on it directly, not through a command.
// The accessors look up the active document at each call, so a check made after `place` sees the
// document as the placement left it.
struct Stage {
  Session session{command_registry(), program_seams()};
  explicit Stage(doc::Document d) { session.add_document(DocState(std::move(d))); }
  [[nodiscard]] const doc::Document& doc() { return *session.active()->doc; }
  [[nodiscard]] doc::Selection& selection() { return session.active()->selection; }
  // The name's extension picks the reader, so the default `file.txt` reads the bytes as plain
  // text. With no path there is nothing to link to, and the tests about links pass one explicitly.
  CmdResult place(std::string_view args, std::string_view text, std::string_view name = "file.txt",
                  std::optional<std::string> path = std::nullopt,
                  std::optional<FileFingerprint> fingerprint = std::nullopt) {
    return place_text(session, params(args), name, bytes_of(text), path, fingerprint);
  }
  [[nodiscard]] std::string text_of(doc::StoryId s) { return doc().story(s)->text(); }
};

// The result carries the story's id as a bare number, which is wrapped again here to look the
// story up in the document.
doc::StoryId story_in(const json::Value& result) { return doc::StoryId{result.at("story").get<std::uint64_t>()}; }

// Covers where a new frame goes when neither an insertion point nor a frame is given. The `page`
// argument counts from 1 and is clamped: on three pages, 99 lands on the last and 0 on the first.
// Without a `rect` the frame fills the margins, or with autoflow on a page of several columns,
// just the column where reading starts.
TEST(PlaceTextPlace, NewFrameOnTheChosenPage) {
  struct Case {
    std::string_view args;
    std::uint32_t columns;
    bool rtl;
    // The expected page as an index from 0, while `page` in `args` counts from 1: `"page": 2`
    // expects 1 here.
    std::size_t page;
    geom::Rect rect;
  };
  // The 300 by 400 page less 20 on each side.
  const geom::Rect margins{20, 20, 280, 380};
  // Three columns of (260 - 24) / 3 across the margin box.
  const double w = (260.0 - 24.0) / 3;
  // The rectangle [50, 60, 10, 30] names its corners in reverse and has to come out as 10, 30, 50,
  // 60. A column is 236 / 3, about 78.67 wide, so the first one spans x from 20 to 98.67, and with
  // right-to-left binding from 201.33 to 280.
  for (const Case& c : {
           Case{"{}", 1, false, 0, margins},
           Case{R"({"page": 99})", 1, false, 2, margins},
           Case{R"({"page": 0})", 1, false, 0, margins},
           Case{R"({"page": 2, "rect": [50, 60, 10, 30]})", 1, false, 1, {10, 30, 50, 60}},
           Case{R"({"autoflow": true})", 3, false, 0, {20, 20, 20 + w, 380}},
           Case{R"({"autoflow": true})", 3, true, 0, {280 - w, 20, 280, 380}},
       }) {
    SCOPED_TRACE(std::string(c.args) + (c.rtl ? " rtl" : ""));
    doc::Document d = kit::pages(3, c.columns);
    if (c.rtl) d.settings.right_to_left_binding = true;
    Stage stage(std::move(d));
    auto got = stage.place(c.args, "Short text.");
    ASSERT_TRUE(got) << got.error().text();
    const doc::StoryId s = story_in(*got);
    EXPECT_EQ(stage.text_of(s), "Short text.");
    // The text fits one frame, so the autoflow cases add no page either.
    EXPECT_EQ(got->at("pagesAdded"), 0);
    EXPECT_EQ(got->at("overset"), false);
    EXPECT_EQ(got->at("warnings"), json::Value::array());
    const doc::ItemId frame = stage.doc().story(s)->frames.at(0);
    EXPECT_EQ(stage.doc().page_of_item(frame), c.page);
    const geom::Rect b = stage.doc().item(frame)->bounds();
    // The column edges come from a division by three, so the bounds are compared within a
    // tolerance and not for equality.
    EXPECT_NEAR(b.x0, c.rect.x0, 1e-6);
    EXPECT_NEAR(b.y0, c.rect.y0, 1e-6);
    EXPECT_NEAR(b.x1, c.rect.x1, 1e-6);
    EXPECT_NEAR(b.y1, c.rect.y1, 1e-6);
    // The new frame ends up as the only selected item.
    EXPECT_EQ(stage.selection().items, std::vector<doc::ItemId>{frame});
  }
}

// Both placements use the same arguments, which name frame B and ask for a link. Only the text
// selection differs, so it alone decides whether the text goes into story A at the selection or
// replaces the whole of story B.
TEST(PlaceTextPlace, InsertionPointWinsOverFrameButNotInsideACell) {
  doc::Document d = kit::pages(1);
  const auto [frame_a, story_a] = kit::frame_in(d, 0, {20, 20, 280, 100}, "Hello world");
  const auto [frame_b, story_b] = kit::frame_in(d, 0, {20, 200, 280, 380}, "Other");
  Stage stage(std::move(d));
  // Offsets 6 to 11 cover "world" in "Hello world", so placing replaces a selected range and does
  // not merely insert at a caret.
  stage.selection() = doc::Selection::of_text(doc::TextSel{story_a, 6, 11, frame_a, {}});
  const std::string args = R"({"frame": )" + std::to_string(frame_b.value) + R"(, "link": true})";
  auto got = stage.place(args, "there", "t.txt", "/docs/t.txt");
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(story_in(*got), story_a);
  EXPECT_EQ(stage.text_of(story_a), "Hello there");
  EXPECT_EQ(stage.text_of(story_b), "Other");
  EXPECT_EQ(got->at("warnings"),
            json::Value::array({"not linked: a linked text file fills a whole story, not an insertion point"}));
  EXPECT_FALSE(stage.doc().story(story_a)->file_link);
  ASSERT_TRUE(stage.selection().text);
  // The caret stands behind the placed text: start 6 plus the 5 bytes of "there" gives 11.
  EXPECT_EQ(stage.selection().text->anchor, 11u);
  EXPECT_TRUE(stage.selection().text->is_caret());

  // A selection whose offsets belong to a nested text is no insertion point: the frame is used.
  stage.selection().text = doc::TextSel{story_a, 0, 0, frame_a, doc::CellAddr::footnote(1)};
  got = stage.place(args, "replaced", "t.txt", "/docs/t.txt");
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(story_in(*got), story_b);
  EXPECT_EQ(stage.text_of(story_b), "replaced");
  EXPECT_EQ(stage.text_of(story_a), "Hello there");
  // This time the file fills the whole story, so the link that was refused above is made.
  ASSERT_TRUE(stage.doc().story(story_b)->file_link);
  EXPECT_EQ(stage.doc().story(story_b)->file_link->path, "/docs/t.txt");
}

// The paragraph that receives the text keeps its own format unless it is empty, in which case it
// takes the format of the file's first paragraph. Both placements map the file's style to "Quote",
// so the difference comes from the receiving paragraph.
TEST(PlaceTextPlace, EmptyParagraphTakesTheFilesFirstFormat) {
  doc::Document d = kit::pages(1);
  d.styles_mut().paragraph.push_back(doc::ParagraphStyle{"Quote", "[Basic Paragraph]", std::nullopt, {}, {}, ""});
  const auto [frame, story] = kit::frame_in(d, 0, {20, 20, 280, 380}, "Middle\n\nEnd");
  Stage stage(std::move(d));
  // The file's paragraphs are "Quote" through the style map.
  const std::string_view args = R"({"styleMap": {"[Basic Paragraph]": "Quote"}})";
  stage.selection() = doc::Selection::of_text(doc::TextSel{story, 3, 3, frame, {}});
  ASSERT_TRUE(stage.place(args, "dd"));
  EXPECT_EQ(stage.doc().story(story)->para_format(0).style, "[Basic Paragraph]") << "a non-empty paragraph keeps its format";
  // The first placement made "Middle" into "Middddle", 8 bytes long. Its line break is at 8, so
  // the empty paragraph now starts at 9 and no longer at 7.
  stage.selection() = doc::Selection::of_text(doc::TextSel{story, 9, 9, frame, {}});
  ASSERT_TRUE(stage.place(args, "Quoted"));
  EXPECT_EQ(stage.text_of(story), "Middddle\nQuoted\nEnd");
  EXPECT_EQ(stage.doc().story(story)->para_format(1).style, "Quote");
}

// Placing into any frame of a thread replaces the story they share, not just the part shown in
// that frame. The thread itself stays intact, and a link to an earlier file goes, since the text
// no longer comes from it.
TEST(PlaceTextPlace, FrameTakesTheWholeStoryAndLosesAnOldLink) {
  doc::Document d = kit::pages(2);
  const auto [first, story] = kit::frame_in(d, 0, {20, 20, 280, 380}, "old old old");
  const auto [second, spare] = kit::frame_in(d, 1, {20, 20, 280, 380}, "");
  (void)spare;
  // Afterwards the second frame shows the first one's story, which is why the result is expected
  // to name `story` although the second frame is the target.
  ASSERT_TRUE(doc::thread(d, first, second));
  doc::TextFileLink old;
  old.path = "/old.txt";
  d.story_mut(story)->file_link = old;
  Stage stage(std::move(d));
  // The arguments are empty, so the selected frame is what chooses the target.
  stage.selection() = doc::Selection::of_items({second});
  auto got = stage.place("{}", "new text");
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(story_in(*got), story);
  EXPECT_EQ(stage.text_of(story), "new text");
  EXPECT_FALSE(stage.doc().story(story)->file_link);
  EXPECT_EQ(stage.doc().story(story)->frames.size(), 2u);
}

// The frame keeps its id and gets a story of its own, so the item is looked up again by that id
// after placing. The final check makes sure that the document with the new story is still
// consistent.
TEST(PlaceTextPlace, AnUnassignedFrameBecomesATextFrame) {
  doc::Document d = kit::pages(1);
  doc::Item box = doc::page_kit::box(d, 20, 200);
  // Read before the item is moved into the spread.
  const doc::ItemId id = box.id;
  d.spread_mut(0).items.emplace_back(std::move(box));
  Stage stage(std::move(d));
  auto got = stage.place(R"({"frame": )" + std::to_string(id.value) + "}", "into the box");
  ASSERT_TRUE(got) << got.error().text();
  const doc::TextFrame* t = stage.doc().item(id)->text_frame();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->story, story_in(*got));
  EXPECT_EQ(stage.text_of(t->story), "into the box");
  EXPECT_TRUE(stage.doc().check().has_value());
}

// Each refusal must leave the session with the very same document object. Comparing identity is
// stricter than comparing contents: even an equal copy put in its place would fail.
TEST(PlaceTextPlace, RefusalsChangeNothing) {
  doc::Document d = kit::pages(1);
  doc::Item a = doc::page_kit::box(d, 20, 60);
  doc::Item b = doc::page_kit::box(d, 80, 120);
  doc::Item group = doc::page_kit::box(d, 20, 120);
  const doc::ItemId group_id = group.id;
  doc::Content::Group members;
  members.items.emplace_back(std::move(a));
  members.items.emplace_back(std::move(b));
  group.content.kind = std::move(members);
  d.spread_mut(0).items.emplace_back(std::move(group));
  Stage stage(std::move(d));
  // Sharing the document here keeps the earlier object alive, so the identity comparison in the
  // loop stays meaningful.
  const base::Shared<doc::Document> before = stage.session.active()->doc;
  const std::string group_args = R"({"frame": )" + std::to_string(group_id.value) + "}";
  struct Case {
    // An owned string, because the group's arguments are built at run time from its id.
    std::string args;
    std::string_view name;
    std::string_view text;
    std::string error;
  };
  for (const Case& c : {
           Case{group_args, "a.txt", "x", "invalid parameters for `file.place`: can't place text into a group"},
           Case{R"({"frame": 99999})", "a.txt", "x", "invalid parameters for `file.place`: no such frame"},
           Case{R"({"styleConflicts": "merge"})", "a.txt", "x",
                "invalid parameters for `file.place`: unknown styleConflicts `merge` (useExisting, redefine, autoRename)"},
           Case{"{}", "a.docx", "x", "invalid parameters for `file.place`: can't read the file: Not a zip archive"},
           Case{"{}", "a.doc", "x", "invalid parameters for `file.place`: unsupported text file: legacy Word .doc (save it as .docx)"},
       }) {
    auto got = stage.place(c.args, c.text, c.name);
    ASSERT_FALSE(got) << c.args;
    EXPECT_EQ(got.error().text(), c.error);
    EXPECT_TRUE(stage.session.active()->doc.same_object(before)) << c.args;
  }
  EXPECT_EQ(stage.doc().item(group_id)->shown_children().size(), 2u);
  // Without a page there is nowhere to put a new frame.
  doc::Document empty = kit::pages(1);
  // Only the spreads are removed. Layers, styles and settings stay, so the lack of a page is the
  // one reason left to refuse.
  empty.spreads.make_mut().clear();
  Stage bare(std::move(empty));
  auto got = bare.place("{}", "x");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text(), "invalid parameters for `file.place`: no such page");
}

// First checks the rule by itself, where the size limit is inclusive and either flag being false
// rules out a link silently. Then checks it through a placement, where the preference applies if
// the arguments don't mention `link`, and an explicit `false` overrides it.
TEST(PlaceTextPlace, LinkNeedsAPathAndAFileOfAtMost256MiB) {
  std::vector<std::string> warnings;
  EXPECT_TRUE(keeps_link(true, true, k_max_linked_bytes, warnings));
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(keeps_link(true, true, k_max_linked_bytes + 1, warnings));
  EXPECT_EQ(warnings, std::vector<std::string>{"not linked: the file is too large to keep linked"});
  // `keeps_link` appends to the list, so the size warning has to go before the silent cases are
  // checked.
  warnings.clear();
  EXPECT_FALSE(keeps_link(false, true, 1, warnings));
  EXPECT_FALSE(keeps_link(true, false, 1, warnings));
  EXPECT_TRUE(warnings.empty()) << "only size warns";

  Stage stage(kit::pages(1));
  stage.session.prefs.link_text_files = true;
  // The fingerprint is the size, 6 bytes for "linked", and the modification time, which the link
  // must carry over.
  auto got = stage.place("{}", "linked", "l.txt", "/in/l.txt", FileFingerprint{6, 1000});
  ASSERT_TRUE(got) << got.error().text();
  // Refers into the session's current document, so it is read only before the next placement
  // changes that.
  const doc::Story& s = *stage.doc().story(story_in(*got));
  ASSERT_TRUE(s.file_link);
  EXPECT_EQ(s.file_link->mtime, 1000);
  EXPECT_EQ(s.file_link->story_hash, doc::story_hash(s));
  got = stage.place(R"({"link": false})", "unlinked", "l.txt", "/in/l.txt");
  ASSERT_TRUE(got);
  EXPECT_FALSE(stage.doc().story(story_in(*got))->file_link);
}

// Forty paragraphs overflow the single page and make autoflow add more. In the other run the lines
// are 1296 in size against a frame 360 high, so added pages never take up text and only the page
// limit ends the run. That failure must discard all the pages added so far.
TEST(PlaceTextPlace, AutoflowFlowsThePlacedStoryAndGivesUpOnTextThatNeverFits) {
  for (const bool fits : {true, false}) {
    SCOPED_TRACE(fits ? "fits" : "never fits");
    doc::Document d = kit::pages(1);
    // Text in the default paragraph style at the largest size has lines taller than any frame.
    if (!fits) (void)d.styles_mut().para_mut("[Basic Paragraph]")->chars.set_json("size", json::Value(1296.0));
    Stage stage(std::move(d));
    const base::Shared<doc::Document> before = stage.session.active()->doc;
    auto got = stage.place(R"({"autoflow": true})", kit::paragraphs(40));
    if (fits) {
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_GE(got->at("pagesAdded").get<int>(), 1);
      EXPECT_EQ(got->at("overset"), false);
      // The count is the one page the document started with plus those reported as added.
      EXPECT_EQ(stage.doc().page_count(), 1u + got->at("pagesAdded").get<std::size_t>());
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text(), "invalid parameters for `file.place`: autoflow stopped after 2000 pages");
      EXPECT_TRUE(stage.session.active()->doc.same_object(before)) << "nothing of the run remains";
    }
  }
}

// [SECTION] Reimport

TEST(PlaceTextReimport, ChangedFileReplacesTextKeepsMappedStylesRenewsLink) {
  // The link remembers the style map and the conflict choice from the placement, and the reimport
  // applies them again without being given them. Text, fingerprint and both hashes must be
  // renewed, while the map stays as it was.
  doc::Document d = kit::pages(1);
  d.styles_mut().paragraph.push_back(doc::ParagraphStyle{"Body", "[Basic Paragraph]", std::nullopt, {}, {}, ""});
  Stage stage(std::move(d));
  auto got = stage.place(R"({"styleMap": {"[Basic Paragraph]": "Body"}, "styleConflicts": "autoRename", "link": true})",
                         "first version", "story.txt", "/in/story.txt", FileFingerprint{13, 1000});
  ASSERT_TRUE(got) << got.error().text();
  const doc::StoryId s = story_in(*got);
  ASSERT_TRUE(stage.doc().story(s)->file_link);
  const doc::TextFileLink placed = *stage.doc().story(s)->file_link;
  EXPECT_EQ(placed.style_map.at("[Basic Paragraph]"), "Body");
  EXPECT_EQ(placed.style_conflicts, "autoRename");

  // `reimport` changes the document it is given, so it works on a copy and the session's own
  // document stays out of it.
  doc::Document work = stage.doc();
  // With `autoRename`, treating the mapped style as a conflict again would add a renamed copy at
  // the reimport, which this count would reveal.
  const std::size_t styles_before = work.styles->paragraph.size();
  // The new size is 14: "second" and "version" with the line break between them, 6 + 1 + 7.
  auto warnings = reimport(work, s, "/in/story.txt", bytes_of("second\nversion"), FileFingerprint{14, 2000}, 5000);
  ASSERT_TRUE(warnings) << warnings.error().text();
  EXPECT_TRUE(warnings->empty());
  const doc::Story& now = *work.story(s);
  EXPECT_EQ(now.text(), "second\nversion");
  for (const doc::ParaFormat& p : now.para_formats()) EXPECT_EQ(p.style, "Body");
  EXPECT_EQ(work.styles->paragraph.size(), styles_before) << "no further copy of a mapped style";
  ASSERT_TRUE(now.file_link);
  EXPECT_EQ(now.file_link->size, 14u);
  EXPECT_EQ(now.file_link->mtime, 2000);
  // `hash` covers the bytes of the file, while `story_hash` below covers the story those bytes
  // became. They are checked separately.
  EXPECT_EQ(now.file_link->hash, fnv_hex(bytes_of("second\nversion")));
  EXPECT_NE(now.file_link->hash, placed.hash);
  EXPECT_EQ(now.file_link->story_hash, doc::story_hash(now));
  EXPECT_EQ(now.file_link->style_map, placed.style_map);
}

// The stored map points to "Gone", a style this document doesn't have. The reimport must not fail
// on it: the entry is removed from the renewed link and the text falls back to [Basic Paragraph].
TEST(PlaceTextReimport, DeletedTargetIsDroppedAndReconciledAgain) {
  doc::Document d = kit::pages(1);
  const auto [frame, story] = kit::frame_in(d, 0, {20, 20, 280, 380}, "text");
  (void)frame;
  doc::TextFileLink link;
  link.path = "/in/a.txt";
  link.style_map = {{"[Basic Paragraph]", "Gone"}};
  link.style_conflicts = "useExisting";
  d.story_mut(story)->file_link = link;
  auto warnings = reimport(d, story, "/in/a.txt", bytes_of("fresh"), std::nullopt);
  ASSERT_TRUE(warnings) << warnings.error().text();
  EXPECT_EQ(d.story(story)->text(), "fresh");
  EXPECT_EQ(d.story(story)->para_format(0).style, "[Basic Paragraph]");
  EXPECT_TRUE(d.story(story)->file_link->style_map.empty());
  // Without a fingerprint the modification time is recorded as 0.
  EXPECT_EQ(d.story(story)->file_link->mtime, 0);
}

// `reimport` works directly on the document here, with no session to fall back on an earlier one,
// so it has to fail before it touches the story.
TEST(PlaceTextReimport, Refusals) {
  doc::Document d = kit::pages(1);
  const auto [frame, story] = kit::frame_in(d, 0, {20, 20, 280, 380}, "text");
  (void)frame;
  auto got = reimport(d, story, "/in/a.txt", bytes_of("x"), std::nullopt);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text(),
            "invalid parameters for `links.update`: story " + std::to_string(story.value) + " isn't linked to a file");
  doc::TextFileLink link;
  link.path = "/in/a.docx";
  link.style_conflicts = "merge";
  d.story_mut(story)->file_link = link;
  // Taken after the link is set, because that edit goes through `story_mut` and the comparison at
  // the end is by identity.
  const base::Shared<doc::Story> linked = (*d.stories).at(story);
  // The conflict choice "merge" is invalid here too, but the unsupported kind of file is reported
  // first.
  got = reimport(d, story, "/in/a.docx", bytes_of("x"), std::nullopt);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text(),
            "invalid parameters for `links.update`: a.docx: a.docx: importing this kind of file is not built yet");
  // The path passed in decides the reader, not the one stored in the link, which still ends in
  // `.docx`. As plain text the file can be read, so the invalid conflict choice now comes to
  // light.
  got = reimport(d, story, "/in/a.txt", bytes_of("x"), std::nullopt);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text(),
            "invalid parameters for `file.place`: unknown styleConflicts `merge` (useExisting, redefine, autoRename)");
  EXPECT_TRUE((*d.stories).at(story).same_object(linked)) << "a failed reimport leaves the story as it was";
}

}  // namespace
}  // namespace vt::engine::cmd::place_text
