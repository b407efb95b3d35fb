// The fingerprints a text-file link keeps, the plain-text reader, the style reconciliation and
// "file.place"'s text branch through `place_text`.

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/item.h"
#include "doc/story_hash.h"
#include "engine/cmd/text/place_text.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/place_text/place_text_kit.h"

namespace vt::engine::cmd::place_text {
namespace {

namespace json = base::json;
using kit::bytes_of;

// [SECTION] Fingerprints

TEST(PlaceTextFingerprint, FnvMatchesThePublishedVectors) {
  // With no bytes to mix in, the 64-bit FNV-1a hash is still its starting value, so this row pins
  // the offset basis and the form of the result: 16 lowercase hex digits without a prefix.
  EXPECT_EQ(fnv_hex(bytes_of("")), "cbf29ce484222325");
  EXPECT_EQ(fnv_hex(bytes_of("a")), "af63dc4c8601ec8c");
  // Several bytes show that the steps chain in the right order, which the one-byte row cannot.
  EXPECT_EQ(fnv_hex(bytes_of("foobar")), "85944171f73967e8");
}

// The limit is inclusive: 256 x 1024 x 1024 = 268,435,456 bytes may still be checked, one byte
// more may not, and an empty file counts as checkable.
TEST(PlaceTextFingerprint, LinkedSizeEndsAt256MiB) {
  EXPECT_TRUE(checkable_size(268'435'456));
  EXPECT_FALSE(checkable_size(268'435'457));
  EXPECT_TRUE(checkable_size(0));
}

// A file time in whole seconds cannot tell two writes within one second apart, so a file counts as
// settled only when its time is at least two seconds old. A time ahead of the clock counts as
// settled too.
TEST(PlaceTextFingerprint, SettledOnlyPastOneSecondOrInTheFuture) {
  constexpr std::int64_t now = 1'800'000'000;
  struct Case {
    std::int64_t mtime;
    bool settled;
  };
  for (const Case c : {Case{now - 2, true}, Case{now - 1, false}, Case{now, false}, Case{now + 1, true},
                       Case{0, true}}) {
    // The failure message prints the offset from now, such as -1, instead of two long second
    // counts.
    EXPECT_EQ(settled(FileFingerprint{10, c.mtime}, now), c.settled) << c.mtime - now;
  }
}

// The time is kept under two conditions together: the fingerprint is settled, and its size equals
// the number of bytes read. The calls below break one condition at a time.
TEST(PlaceTextFingerprint, LinkKeepsTheTimeOnlyOfASettledFileOfTheReadLength) {
  constexpr std::int64_t now = 1'800'000'000;
  const doc::Story story = doc::Story::with_text(doc::StoryId{1}, "Text", doc::ParaFormat{});
  const std::vector<std::uint8_t> bytes = bytes_of("Text");
  // Only the fingerprint varies between calls. The bytes are the four of "Text", so a fingerprint
  // of size 4 belongs to the file that was read and one of size 5 does not.
  const auto link = [&](std::optional<FileFingerprint> f) {
    return text_link("/tmp/a.txt", bytes, f, {{"A", "B"}}, Conflict::redefine, true, story, now);
  };
  const doc::TextFileLink settled_file = link(FileFingerprint{4, now - 5});
  EXPECT_EQ(settled_file.mtime, now - 5);
  EXPECT_EQ(settled_file.size, 4u);
  // Two hashes are stored: this one covers the bytes of the file, while `story_hash` below covers
  // the story made from them. Each side can then be compared on its own.
  EXPECT_EQ(settled_file.hash, fnv_hex(bytes));
  EXPECT_EQ(settled_file.style_conflicts, "redefine");
  EXPECT_TRUE(settled_file.remove_styles);
  EXPECT_EQ(settled_file.style_map.at("A"), "B");
  EXPECT_EQ(settled_file.story_hash, doc::story_hash(story));
  // A stored time of 0 stands for no usable time. Size 4 matches here, but an age of one second is
  // not settled.
  EXPECT_EQ(link(FileFingerprint{4, now - 1}).mtime, 0) << "written within the last second";
  EXPECT_EQ(link(FileFingerprint{5, now - 5}).mtime, 0) << "not the file that was read";
  EXPECT_EQ(link(std::nullopt).mtime, 0);
}

// Each variant differs from `a` in one kind of content, to show that the hash takes it in; only
// the frame list is left out.
TEST(PlaceTextFingerprint, StoryHashSeesTextFormatsAndRunBoundaries) {
  const doc::Story a = doc::Story::with_text(doc::StoryId{1}, "ab\ncd", doc::ParaFormat{});
  // The same four letters and one line end, five bytes in both, with the paragraph break one place
  // later. A hash that joined the paragraphs without marking where they end would miss this.
  doc::Story moved = doc::Story::with_text(doc::StoryId{2}, "abc\nd", doc::ParaFormat{});
  doc::Story styled = a;
  // The range 0 to 0 is empty but still selects the paragraph that holds offset 0.
  styled.format_paras(0, 0, [](doc::ParaFormat& p) { p.style = "Head"; });
  doc::Story run = a;
  // Only the first character gets the style, so the text stays the same and the run splits after
  // it.
  run.format_chars(0, 1, [](doc::CharFormat& c) { c.style = "Em"; });
  doc::Story elsewhere = a;
  elsewhere.frames = {doc::ItemId{9}};
  EXPECT_EQ(doc::story_hash(a).size(), 16u);
  EXPECT_NE(doc::story_hash(a), doc::story_hash(moved));
  EXPECT_NE(doc::story_hash(a), doc::story_hash(styled));
  EXPECT_NE(doc::story_hash(a), doc::story_hash(run));
  EXPECT_EQ(doc::story_hash(a), doc::story_hash(elsewhere)) << "frames are not content";
}

// [SECTION] The plain-text reader (the filter placing keeps while the text importers are not linked)

TEST(PlaceTextImport, PlainTextLineEndsAndMarks) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
  };
  // CR LF becomes one line end, not two, and a lone CR becomes one as well. The leading UTF-8 byte
  // order mark is dropped. A vertical tab turns into U+2028, a forced line break. The private-use
  // characters U+E002 and U+E009 are replaced by U+FFFD, so a text file cannot bring them into a
  // story.
  for (const Case c : {Case{"a\r\nb\rc\nd", "a\nb\nc\nd"}, Case{"\xEF\xBB\xBFhead", "head"},
                       Case{"x\vy", "x\u2028y"}, Case{"brk\xEE\x80\x82tab\xEE\x80\x89", "brk\uFFFDtab\uFFFD"},
                       Case{"", ""}}) {
    auto got = import("notes.txt", bytes_of(c.bytes));
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(got->story.text(), c.text);
    // `check` gives no value when it has nothing to report, so every converted text must also be a
    // well-formed story.
    EXPECT_EQ(got->story.check(), std::nullopt);
    // Plain text names no styles, so there is nothing for the style reconciliation to add.
    EXPECT_TRUE(got->para_styles.empty());
  }
}

TEST(PlaceTextImport, RefusalsNameTheFile) {
  struct Case {
    std::string_view name;
    std::string_view bytes;
    std::string_view error;
  };
  // Both the name and the content decide. The ending is compared without regard to case
  // (`report.DOCX`), and a `.txt` name does not help a file whose bytes open like RTF or tagged
  // text. Known kinds get "not built yet"; an unknown ending or none gets "unsupported", even when
  // the bytes are plain text, as in `noext`.
  for (const Case c : {
           // The byte position counts from 0: `c`, `a` and `f` are bytes 0 to 2, and the lone E9
           // at 3 starts a sequence that never continues.
           Case{"latin.txt", "caf\xE9", "can't read the file: latin.txt is not UTF-8 text (byte 3)"},
           Case{"picture.png", "\x89PNG", "unsupported text file: picture.png"},
           Case{"noext", "text", "unsupported text file: noext"},
           Case{"report.DOCX", "PK\x03\x04", "report.DOCX: importing this kind of file is not built yet"},
           Case{"sheet.xlsx", "PK\x03\x04", "sheet.xlsx: importing this kind of file is not built yet"},
           Case{"letter.rtf", "{\\rtf1}", "letter.rtf: importing this kind of file is not built yet"},
           Case{"really.txt", "{\\rtf1 hidden}", "really.txt: importing this kind of file is not built yet"},
           Case{"tagged.txt", "<ASCII-WIN>\n<pstyle:A>x", "tagged.txt: importing this kind of file is not built yet"},
       }) {
    auto got = import(c.name, bytes_of(c.bytes));
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().text(), c.error);
  }
}

TEST(PlaceTextImport, WhatItKeepsIsBoundedByWhatItReads) {
  // The worst growth is a vertical tab (one byte) becoming a forced line break (three).
  for (const std::size_t n : {std::size_t{1}, std::size_t{1000}, std::size_t{100'000}}) {
    // U+2028 takes three bytes in UTF-8, so n tabs give 3n bytes: 1000 become 3000. A forced break
    // does not end a paragraph, so the count stays at one.
    auto tabs = import("v.txt", std::vector<std::uint8_t>(n, '\v'));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->story.len(), 3 * n);
    EXPECT_EQ(tabs->story.para_count(), 1u);
    // Line ends keep their length but each one closes a paragraph, and the empty text after the
    // last is a paragraph too: 1000 line ends give 1001.
    auto lines = import("l.txt", std::vector<std::uint8_t>(n, '\n'));
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->story.len(), n);
    EXPECT_EQ(lines->story.para_count(), n + 1) << "one paragraph per line end, nothing more";
    EXPECT_EQ(lines->story.runs().size(), 1u);
  }
}

// [SECTION] Style reconciliation

ImportedStyle para_style(std::string name, std::optional<std::string> based_on = std::nullopt) {
  // The space of 6 before the paragraph is the mark the tests look for later: finding it on a
  // document style proves that the file's definition was taken.
  ImportedStyle s;
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  (void)s.para.set_json("spaceBefore", json::Value(6.0));
  return s;
}

/// A file of two paragraphs in "Body" and "[None]"-like styles with one run in "Em".
Imported styled_file() {
  // The text "One\nTwo" has its line end at offset 3, so the second paragraph starts at 4 and the
  // text ends at 7. Offsets 0 and 4 therefore pick one paragraph each, and 4 to 7 is exactly the
  // word "Two".
  Imported in;
  in.story = doc::Story::with_text(doc::StoryId{0}, "One\nTwo", doc::ParaFormat{});
  in.story.format_paras(0, 0, [](doc::ParaFormat& p) { p.style = "Body"; });
  in.story.format_paras(4, 4, [](doc::ParaFormat& p) { p.style = "[Basic Paragraph]"; });
  in.story.format_chars(4, 7, [](doc::CharFormat& c) { c.style = "Em"; });
  // "Body" comes before "[Heading]", the style it is based on, so the renaming of based-on names
  // must also work for a parent listed later.
  in.para_styles = {para_style("Body", "[Heading]"), para_style("[Basic Paragraph]"), para_style("[Heading]")};
  ImportedStyle em;
  em.name = "Em";
  (void)em.chars.set_json("size", json::Value(14.0));
  in.char_styles = {em};
  return in;
}

// The names are chosen to collide with those of `styled_file`. "Body_wrd_1" is already taken, so a
// renamed copy of "Body" must move on to "Body_wrd_2", while "Em" still has its first number free.
doc::Document styled_document() {
  doc::Document d = kit::pages(1);
  doc::Styles& st = d.styles_mut();
  st.paragraph.push_back(doc::ParagraphStyle{"Body", "[Basic Paragraph]", std::nullopt, {}, {}, "Cmd+1"});
  st.paragraph.push_back(doc::ParagraphStyle{"Body_wrd_1", "[Basic Paragraph]", std::nullopt, {}, {}, ""});
  st.paragraph.push_back(doc::ParagraphStyle{"Heading", "[Basic Paragraph]", std::nullopt, {}, {}, ""});
  st.character.push_back(doc::CharacterStyle{"Em", std::nullopt, {}, ""});
  return d;
}

// Gives one name per paragraph in story order, so repeated names stay in the list.
std::vector<std::string> para_styles_of(const doc::Story& s) {
  std::vector<std::string> out;
  for (const doc::ParaFormat& p : s.para_formats()) out.push_back(p.style);
  return out;
}

TEST(PlaceTextStyles, ThreeConflictModes) {
  struct Case {
    Conflict conflict;
    std::vector<std::string> paras;  // the placed paragraphs' styles
    std::optional<double> body_space_before;  // the document's "Body" after adding
    bool em_added_as_copy;
  };
  // With `use_existing` the document's "Body" wins and keeps no space before. With `redefine` it
  // takes the file's 6. With `auto_rename` it stays as it was and the placed paragraph moves to
  // the copy "Body_wrd_2".
  for (const Case& c : {
           Case{Conflict::use_existing, {"Body", "[Basic Paragraph]"}, std::nullopt, false},
           Case{Conflict::redefine, {"Body", "[Basic Paragraph]"}, 6.0, false},
           Case{Conflict::auto_rename, {"Body_wrd_2", "[Basic Paragraph]"}, std::nullopt, true},
       }) {
    SCOPED_TRACE(std::string(conflict_name(c.conflict)));
    doc::Document d = styled_document();
    Imported in = styled_file();
    std::vector<std::string> warnings;
    // `map_styles` must run first. It rewrites the style names in the imported story and settles
    // what is left to add; `add_styles` gets no map and works from what it finds in `in`.
    const StyleMap rename = map_styles(d, in, {}, c.conflict, warnings);
    add_styles(d, in, c.conflict);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(para_styles_of(in.story), c.paras);
    // A bracketed built-in of the document maps onto it; a bracketed name it lacks loses its brackets.
    EXPECT_EQ(rename.at("[Basic Paragraph]"), "[Basic Paragraph]");
    EXPECT_EQ(rename.at("[Heading]"), "Heading]");
    const doc::ParagraphStyle* body = d.styles->para("Body");
    ASSERT_NE(body, nullptr);
    // A null pointer means the style does not set the attribute, which differs from setting it to
    // 0.
    const double* space = body->para.space_before();
    EXPECT_EQ(space ? std::optional<double>(*space) : std::nullopt, c.body_space_before);
    EXPECT_EQ(body->shortcut, "Cmd+1") << "redefining keeps the name, based-on and shortcut";
    EXPECT_EQ(body->based_on, std::optional<std::string>("[Basic Paragraph]"));
    // The file also lists "[Basic Paragraph]" with a space of 6, so a count of 0 shows that its
    // definition was ignored, even under `redefine`.
    EXPECT_EQ(d.styles->para("[Basic Paragraph]")->para.count(), 0u) << "built-ins are never redefined";
    const doc::ParagraphStyle* heading = d.styles->para("Heading]");
    ASSERT_NE(heading, nullptr) << "added under its name without brackets";
    EXPECT_EQ(d.styles->para("Heading")->para.count(), 0u) << "the free name was not `Heading`";
    EXPECT_EQ(d.styles->char_style("Em_wrd_1") != nullptr, c.em_added_as_copy);
    // Only in this mode is there a copy whose based-on name can be looked at; in the others "Body"
    // keeps the document's own parent.
    if (c.conflict == Conflict::auto_rename) {
      const doc::ParagraphStyle* copy = d.styles->para("Body_wrd_2");
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->based_on, std::optional<std::string>("Heading]")) << "based-on names follow the renames";
    }
    for (const auto& s : d.styles->paragraph) EXPECT_FALSE(s.name == "[Heading]");
  }
}

TEST(PlaceTextStyles, StyleMapTargetsMustExistInTheDocument) {
  doc::Document d = styled_document();
  Imported in = styled_file();
  std::vector<std::string> warnings;
  // One entry is good, one names a target the document lacks, and one has a key that the file does
  // not use. Only the second gives a warning, and it does not stop the other two.
  const StyleMap rename = map_styles(d, in, {{"Body", "Heading"}, {"Em", "Missing"}, {"Body2", "Em"}},
                                     Conflict::use_existing, warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{"style map: no style `Missing`"});
  EXPECT_FALSE(rename.contains("Em"));
  EXPECT_EQ(rename.at("Body"), "Heading");
  EXPECT_EQ(rename.at("Body2"), "Em") << "a key the file does not list may name either kind";
  EXPECT_EQ(para_styles_of(in.story).front(), "Heading");
  EXPECT_TRUE(std::ranges::none_of(in.para_styles, [](const ImportedStyle& s) { return s.name == "Body"; }))
      << "a mapped style is not added";
  // "Body" is now mapped to "Heading", so adding must leave the document's own "Body" without
  // attributes although the file defined a space for it.
  add_styles(d, in, Conflict::use_existing);
  EXPECT_EQ(d.styles->para("Body")->para.count(), 0u);
}

TEST(PlaceTextStyles, StyleMapTargetOfTheWrongKindIsDropped) {
  doc::Document d = styled_document();
  Imported in = styled_file();
  std::vector<std::string> warnings;
  // The file lists "Body" as a paragraph style, so the target is looked up among paragraph styles
  // only. The document has an "Em", but of the other kind, so the entry is dropped with the same
  // warning as for a missing name.
  const StyleMap rename = map_styles(d, in, {{"Body", "Em"}}, Conflict::use_existing, warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{"style map: no style `Em`"}) << "Em is a character style";
  EXPECT_FALSE(rename.contains("Body"));
}

TEST(PlaceTextStyles, StrippingLeavesOnlyTheDefaults) {
  doc::Document d = styled_document();
  Imported in = styled_file();
  // Adds a direct size to part of the first word, so stripping has to remove local overrides as
  // well as style names.
  in.story.format_chars(0, 2, [](doc::CharFormat& c) { (void)c.over.set_json("size", json::Value(20.0)); });
  strip_styles(in);
  std::vector<std::string> warnings;
  // A copy by value, taken before both calls, so that a change made by either of them shows up.
  const doc::Styles before = *d.styles;
  (void)map_styles(d, in, {}, Conflict::auto_rename, warnings);
  // `auto_rename` above and `redefine` here are the two modes that would add a copy or alter a
  // style if stripping had left any behind.
  add_styles(d, in, Conflict::redefine);
  for (const doc::ParaFormat& p : in.story.para_formats()) {
    EXPECT_EQ(p.style, "[Basic Paragraph]");
    EXPECT_EQ(p.para.count() + p.chars.count(), 0u);
  }
  // The size on "On" and the style on "Two" had split the text into several runs; equal neighbours
  // must be joined again.
  ASSERT_EQ(in.story.runs().size(), 1u) << "runs merge once they are equal";
  EXPECT_EQ(in.story.runs()[0].format.style, "[None]");
  EXPECT_EQ(in.story.runs()[0].format.over.count(), 0u);
  EXPECT_TRUE(*d.styles == before) << "no style is added or changed";
}

}  // namespace
}  // namespace vt::engine::cmd::place_text
