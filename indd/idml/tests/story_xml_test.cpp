// Tagged story text as XML elements around paragraph ranges, character ranges or text; hyperlink
// sources over whole runs; the designmap's hyperlinks on the text sources the stories write and its
// text variables; a package holding them read back by the program's own IDML import.
#include <gtest/gtest.h>

#include <functional>

#include "base/utf8.h"
#include "doc/document.h"
#include "doc/text_variable.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/state.h"
#include "indd/idml/story/markers.h"
#include "indd/idml/story/part.h"
#include "indd/idml/story/ranges.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/tests/xml_text.h"
#include "indd/idml/write.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::story::Story;
using model::story::TextRun;
using model::story::XmlMarker;
using Kind = XmlMarker::Kind;

// Keys into the document's map of XML elements. k_em and k_br are used by documents that define
// them, while k_lost is put in no document here, so markers naming it stand for an element the
// document lacks.
constexpr model::xml::Key k_em{1, 2}, k_br{1, 3}, k_lost{1, 9};
// The UTF-8 bytes of U+FEFF, the character a story holds wherever a marker or anchor sits. It is
// three bytes long but counts as one position, so in "a", mark, "bc", mark, "d" the marks sit at 1
// and 4 and the d at 5.
const std::string k_mark = "\xEF\xBB\xBF";

// `start` is the position of the run's first character in the story, counted in characters.
// Consecutive runs have to continue each other: after "a", mark, "b" at 0 the next run starts at
// 3. `paragraph` is the index of the paragraph the run belongs to.
TextRun run(std::string text, std::size_t start, std::size_t paragraph = 0) {
  TextRun r = files::plain_run(std::move(text), start);
  r.paragraph = paragraph;
  return r;
}

// Replaces in place and resumes behind the inserted text, so a replacement that contains `from` is
// not replaced again. `from` must not be empty: an empty one matches at each position and the loop
// would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

/// The ranges of `runs` with the plain paragraph and character range tags shortened to P and C.
std::string shape(const Writer& w, const std::vector<TextRun>& runs, const Story& s) {
  // Calls the range writer directly on the given runs, without the story part around them. The
  // runs come as an argument of their own and `s` supplies the markers, sources and changes.
  std::string xml = xml_text::inside_p([&](vt::idml::xml::Xml& x) { story::ranges(w, x, runs, s, "u1", true); });
  // Drops the wrapper that inside_p puts around the output: three characters of <P> in front and
  // four of </P> behind, seven in all.
  xml = xml.substr(3, xml.size() - 7);
  // Left without its closing bracket. Only a tag with this one attribute and the default style is
  // shortened below; one with a further attribute or another style stays long, and the comparison
  // fails visibly.
  const std::string p = "<ParagraphStyleRange AppliedParagraphStyle=\"" + w.style_ref(std::nullopt, true) + "\"";
  const std::string c = "<CharacterStyleRange AppliedCharacterStyle=\"" + w.style_ref(std::nullopt, false) + "\"";
  replace_all(xml, c + " />", "<C/>");
  replace_all(xml, c + ">", "<C>");
  replace_all(xml, p + ">", "<P>");
  replace_all(xml, "</CharacterStyleRange>", "</C>");
  replace_all(xml, "</ParagraphStyleRange>", "</P>");
  // Swallows the u of the identifier as well, so Self="u71" turns into u="71", the hex digits of
  // the source's uid as the cases write it.
  replace_all(xml, "<HyperlinkTextSource Self=\"u", "<S u=\"");
  // Strips these attributes only at exactly these values. A source written as hidden or with
  // another character style keeps them and no longer matches the expected text.
  replace_all(xml, " Hidden=\"false\" AppliedCharacterStyle=\"n\">", ">");
  replace_all(xml, "</HyperlinkTextSource>", "</S>");
  // A change's attributes are its own tests' matter.
  for (std::size_t at = xml.find("<Change "); at != std::string::npos; at = xml.find("<Change ", at + 1))
    xml.erase(at + 7, xml.find('>', at) - at - 7);
  return xml;
}

// `path` turns up as the element's Self, and `tag` as its MarkupTag behind "XMLTag/".
model::story::XmlElement element(std::string path, std::string tag) {
  model::story::XmlElement e;
  e.path = std::move(path);
  e.tag = std::move(tag);
  return e;
}

// One expectation on the range writer. `setup` puts the markers, sources and changes on top of the
// document that expect_cases prepares, and `want` is in the short form that shape produces.
struct Case {
  const char* name;
  std::vector<TextRun> runs;
  std::function<void(Document&, Story&)> setup;
  std::string want;
};

// Runs each case on a fresh document and story, so nothing a case sets up reaches the next one.
// The three text sources exist in all cases; they show up in the output only when a source range
// names them.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d;
    // Above the limit of 11 that OldEmptyElementsEndTheirCharacterRange checks, so empty elements
    // stay inside their character range in these cases.
    d.major = 16;
    d.xml.elements[k_em] = element("di2", "em");
    d.text_sources[0x70] = files::text_source(0x70, "Link");
    d.text_sources[0x71] = files::text_source(0x71, "Whole");
    d.text_sources[0x72] = files::text_source(0x72, "Inner");
    Story s;
    s.uid = 0x30;
    // Has to run before the writer is built over the document, as the cases still change elements
    // and attributes here.
    c.setup(d, s);
    Writer w(d, "a.indd");
    story::add_marker_writers(w.marks);
    EXPECT_EQ(shape(w, c.runs, s), c.want);
    // Must follow shape, since it reports on marks that writing has left behind. No case may end
    // in a warning, not even those whose markers or sources write nothing.
    story::warn_marks_left_out(w, s.uid);
    // The message is evaluated only when the check fails, which is when there is a first warning
    // to show.
    EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
  }
}

// The opening tag of k_em as expect_cases defines it. The case with attributes and content spells
// its tag out instead, since XMLContent is added there.
const std::string em = "<XMLElement Self=\"di2\" MarkupTag=\"XMLTag/em\">";

// Where an element encloses its content, from where its markers sit.
TEST(StoryXml, ElementsEncloseTextRangesOrParagraphs) {
  // Builds a setup that puts k_em's start and end markers at two positions. The inner function
  // copies both numbers, as it is called long after this call has returned.
  const auto tagged = [](std::size_t start, std::size_t end) {
    return [=](Document&, Story& s) {
      s.xml_markers[start] = {Kind::start, k_em};
      s.xml_markers[end] = {Kind::end, k_em};
    };
  };
  // Each setup runs inside this call, so the ones that capture by reference can still use
  // `tagged`.
  expect_cases({
      {"a word inside one run, with its attributes (a repeated name once) and content",
       {run("a" + k_mark + "bc" + k_mark + "d", 0)},
       [&](Document& d, Story& s) {
         tagged(1, 4)(d, s);
         // The second id is left out and the first value, x, is the one written. The Self of an
         // attribute is built from the element's path and the attribute's name, so two of one name
         // would share an identifier.
         d.xml.elements[k_em].attributes = {{"id", "x"}, {"id", "y"}, {"lang", "en"}};
         d.xml.elements[k_em].content = 0x55;
       },
       "<P><C><Content>a</Content><XMLElement Self=\"di2\" MarkupTag=\"XMLTag/em\" XMLContent=\"u55\">"
       "<XMLAttribute Self=\"di2XMLAttributenid\" Name=\"id\" Value=\"x\" />"
       "<XMLAttribute Self=\"di2XMLAttributenlang\" Name=\"lang\" Value=\"en\" />"
       "<Content>bc</Content></XMLElement><Content>d</Content></C></P>"},
      {"text over two runs of one paragraph: the element holds their character ranges",
       {run("a" + k_mark + "b", 0), run("c" + k_mark + "d", 3)},
       tagged(1, 4),
       "<P><C><Content>a</Content></C>" + em + "<C><Content>b</Content></C><C><Content>c</Content></C></XMLElement>"
       "<C><Content>d</Content></C></P>"},
      {"a start marker opening its run leaves the run's empty character range before the element",
       {run("a", 0), run(k_mark + "b", 1), run("c" + k_mark, 3)},
       tagged(1, 4),
       "<P><C><Content>a</Content></C><C/>" + em + "<C><Content>b</Content></C><C><Content>c</Content></C></XMLElement></P>"},
      {"an end without its start, and the markers of an element the document lacks, write nothing",
       {run(k_mark + "a" + k_mark + "b" + k_mark, 0)},
       [](Document&, Story& s) {
         // The end at 0 has no open element to close, and the pair at 2 and 4 names k_lost. The
         // mark at 2 still splits the text, so a and b come out as two Content elements with no
         // mark character between them.
         s.xml_markers[0] = {Kind::end, k_em};
         s.xml_markers[2] = {Kind::start, k_lost};
         s.xml_markers[4] = {Kind::end, k_lost};
       },
       "<P><C><Content>a</Content><Content>b</Content></C></P>"},
      {"two paragraphs: the element holds their paragraph ranges; the run of its end marker alone is dropped",
       {run(k_mark + "A\r", 0, 0), run("B\r", 3, 1), run(k_mark, 5, 2)},
       tagged(0, 5),
       "<P><C/></P>" + em + "<P><C><Content>A</Content><Br /></C></P><P><C><Content>B</Content><Br /></C></P></XMLElement>"},
      {"an end-marker run followed by more text is kept, without a character range of its own",
       {run(k_mark + "A\r", 0, 0), run("B\r", 3, 1), run(k_mark + "C", 5, 2)},
       tagged(0, 5),
       "<P><C/></P>" + em + "<P><C><Content>A</Content><Br /></C></P><P><C><Content>B</Content><Br /></C></P></XMLElement>"
       "<P><C><Content>C</Content></C></P>"},
      {"a marker inside a character-level source ends the source for good",
       {run("ab" + k_mark + "c" + k_mark + "d", 0)},
       [&](Document& d, Story& s) {
         tagged(2, 4)(d, s);
         // The range covers all six positions, yet its element closes before the mark at 2 and is
         // not opened again for c and d. With `flag` false a source is written inside a character
         // range; with true it encloses whole character ranges.
         s.source_ranges = {{.start = 0, .length = 6, .source = 0x70, .flag = false}};
       },
       "<P><C><S u=\"70\" Name=\"Link\"><Content>ab</Content></S>" + em + "<Content>c</Content></XMLElement><Content>d</Content></C></P>"},
      {"an insertion around markers: its Change is closed at each, the markers stay outside",
       {run("a" + k_mark + "b" + k_mark + "c", 0)},
       [&](Document& d, Story& s) {
         tagged(1, 3)(d, s);
         // Kind 2 is an insertion. It covers positions 0 to 4, marks included, and comes out as
         // three Change elements, for a, b and c, because each marker closes the one that is open.
         s.changes = {{.entries = {{.user = "u", .date = 0, .kind = 2}}, .start = 0, .length = 5}};
       },
       "<P><C><Change><Content>a</Content></Change>" + em + "<Change><Content>b</Content></Change></XMLElement>"
       "<Change><Content>c</Content></Change></C></P>"},
  });
}

// An empty element of a file before version 11 ends its character range, so an element around it
// holds character ranges; from version 11 both stay inside the range.
TEST(StoryXml, OldEmptyElementsEndTheirCharacterRange) {
  // The two versions on either side of the limit, with the same story for both.
  for (const std::uint16_t major : {10, 11}) {
    SCOPED_TRACE(major);
    Document d;
    d.major = major;
    d.xml.elements[k_em] = element("di2", "em");
    d.xml.elements[k_br] = element("di3", "br");
    d.xml.elements[k_br].story = true;
    Story s;
    // Positions: a at 0, em's start at 1, the empty br at 2, b at 3, em's end at 4, c at 5.
    s.xml_markers = {{1, {Kind::start, k_em}}, {2, {Kind::lone, k_br}}, {4, {Kind::end, k_em}}};
    const Writer w(d, "a.indd");
    const std::string br = "<XMLElement Self=\"di3\" MarkupTag=\"XMLTag/br\" />";
    // For version 10 br gets a character range to itself, which forces em to sit between character
    // ranges and to hold those of br and b. For version 11 the whole run stays one character range
    // with both elements inline.
    EXPECT_EQ(shape(w, {run("a" + k_mark + k_mark + "b" + k_mark + "c", 0)}, s),
              major == 10 ? "<P><C><Content>a</Content></C>" + em + "<C>" + br + "</C><C><Content>b</Content></C></XMLElement>"
                                "<C><Content>c</Content></C></P>"
                          : "<P><C><Content>a</Content>" + em + br + "<Content>b</Content></XMLElement><Content>c</Content></C></P>");
  }
}

// Sources over whole runs enclose character ranges, the runs cut at their ends.
TEST(StoryXml, RunLevelSourcesEncloseWholeCharacterRanges) {
  // In the first case the range covers positions 1 and 2, which are b and c. Both runs are cut
  // there, so a and d get character ranges of their own outside the source.
  expect_cases({
      {"one source over the ends of two runs",
       {run("ab", 0), run("cd", 2)},
       [](Document&, Story& s) { s.source_ranges = {{.start = 1, .length = 2, .source = 0x71, .flag = true}}; },
       "<P><C><Content>a</Content></C><S u=\"71\" Name=\"Whole\"><C><Content>b</Content></C><C><Content>c</Content></C></S>"
       "<C><Content>d</Content></C></P>"},
      {"two at one start nest, the later end outside; a second range of one text source stays plain",
       {run("abc", 0)},
       [](Document&, Story& s) {
         // Uid 0x72 covers 0 to 1 and 0x71 covers 0 to 2. Although 0x72 is listed first, 0x71 goes
         // outside because it ends later. The third range names 0x71 again, and writing it would
         // repeat the identifier u71, so c stays plain.
         s.source_ranges = {{.start = 0, .length = 1, .source = 0x72, .flag = true},
                            {.start = 0, .length = 2, .source = 0x71, .flag = true},
                            {.start = 2, .length = 1, .source = 0x71, .flag = true}};
       },
       "<P><S u=\"71\" Name=\"Whole\"><S u=\"72\" Name=\"Inner\"><C><Content>a</Content></C></S><C><Content>b</Content></C></S>"
       "<C><Content>c</Content></C></P>"},
      {"an element opened between character ranges inside a source ends with the source",
       {run("a" + k_mark + "b", 0), run("c" + k_mark + "d", 3)},
       [](Document&, Story& s) {
         // The element starts at 1 inside the source, which ends at 3, while the end marker sits
         // at 4. XML cannot overlap, so the element closes with the source at 3. The marker at 4
         // then has nothing to close and only splits c from d.
         s.xml_markers = {{1, {Kind::start, k_em}}, {4, {Kind::end, k_em}}};
         s.source_ranges = {{.start = 0, .length = 3, .source = 0x71, .flag = true}};
       },
       "<P><S u=\"71\" Name=\"Whole\"><C><Content>a</Content></C>" + em + "<C><Content>b</Content></C></XMLElement></S>"
       "<C><Content>c</Content><Content>d</Content></C></P>"},
      {"one whose text source the document lacks, and an empty one, write nothing",
       {run("ab", 0)},
       [](Document&, Story& s) {
         // Uid 0x99 is not among the prepared text sources, and the second range has length 0.
         // Neither writes an element, but the run is still cut at 1, so a and b land in separate
         // character ranges.
         s.source_ranges = {{.start = 0, .length = 1, .source = 0x99, .flag = true},
                            {.start = 1, .length = 0, .source = 0x71, .flag = true}};
       },
       "<P><C><Content>a</Content></C><C><Content>b</Content></C></P>"},
  });
}

// An insertion over run boundaries encloses the character ranges of its runs, or the paragraph
// ranges when it crosses paragraphs, unless a mark inside or a source it cuts keeps it inline.
TEST(StoryXml, InsertionsOverRunsEncloseTheirRanges) {
  // An insertion over `length` characters from `start`. User and date are irrelevant to the
  // expected text, as shape removes the attributes of Change.
  const auto insertion = [](std::size_t start, std::size_t length) {
    return model::story::ChangeRun{.entries = {{.user = "u", .date = 0, .kind = 2}}, .start = start, .length = length};
  };
  // In the case that crosses paragraphs the insertion covers the return at 1 and b at 2. The first
  // paragraph is therefore written as two paragraph ranges: a stays outside, and its Br goes
  // inside the Change together with the next paragraph.
  expect_cases({
      {"over two runs of one paragraph",
       {run("ab", 0), run("cd", 2)},
       [&](Document&, Story& s) { s.changes = {insertion(1, 2)}; },
       "<P><C><Content>a</Content></C><Change><C><Content>b</Content></C><C><Content>c</Content></C></Change>"
       "<C><Content>d</Content></C></P>"},
      {"over the end of one paragraph and the start of the next",
       {run("a\r", 0, 0), run("b", 2, 1)},
       [&](Document&, Story& s) { s.changes = {insertion(1, 2)}; },
       "<P><C><Content>a</Content></C></P><Change><P><C><Br /></C></P><P><C><Content>b</Content></C></P></Change>"},
      {"an XML marker inside keeps it inline",
       {run("a" + k_mark, 0), run("b", 2)},
       [&](Document&, Story& s) {
         // Covers a at 0, the mark at 1 and b at 2. The lone marker would end up inside an
         // enclosing Change, so each run gets a Change of its own within its character range and
         // the element stays between them.
         s.changes = {insertion(0, 3)};
         s.xml_markers[1] = {Kind::lone, k_em};
       },
       "<P><C><Change><Content>a</Content></Change><XMLElement Self=\"di2\" MarkupTag=\"XMLTag/em\" /></C>"
       "<C><Change><Content>b</Content></Change></C></P>"},
      {"a run-level source it cuts across keeps it inline",
       {run("abcd", 0)},
       [&](Document&, Story& s) {
         // The insertion covers a and b, the source b and c. They share only b, so neither can
         // hold the other: the Change is split at 1 and written within the character ranges on
         // both sides of the source's start.
         s.changes = {insertion(0, 2)};
         s.source_ranges = {{.start = 1, .length = 2, .source = 0x71, .flag = true}};
       },
       "<P><C><Change><Content>a</Content></Change></C><S u=\"71\" Name=\"Whole\"><C><Change><Content>b</Content></Change>"
       "<Content>c</Content></C></S><C><Content>d</Content></C></P>"},
      {"a run-level source of the same ends holds it",
       {run("ab", 0), run("cd", 2)},
       [&](Document&, Story& s) {
         // Both cover positions 1 and 2. With equal ends they can nest, the source outside and the
         // Change inside, and the Change may enclose the character ranges of both runs.
         s.changes = {insertion(1, 2)};
         s.source_ranges = {{.start = 1, .length = 2, .source = 0x71, .flag = true}};
       },
       "<P><C><Content>a</Content></C><S u=\"71\" Name=\"Whole\"><Change><C><Content>b</Content></C><C><Content>c</Content></C>"
       "</Change></S><C><Content>d</Content></C></P>"},
  });
}

// `settings` left empty means the variable carries no texts or options, which differs from
// settings with empty texts. `defaults` lets some types write a full settings child even then, as
// the file name cases show.
model::variable::TextVariable variable(std::string name, std::uint32_t class_id,
                                       std::optional<model::variable::Settings> settings, bool defaults = false) {
  model::variable::TextVariable v;
  v.name = std::move(name);
  v.class_id = class_id;
  v.settings = std::move(settings);
  v.defaults = defaults;
  return v;
}

// Each variable's settings child, from what the model knows of it.
TEST(StoryXml, TextVariablesInTheDesignmap) {
  using model::variable::Settings;
  // An empty `want` means the variable is expected as a self-closing element without a settings
  // child.
  struct VariableCase {
    const char* name;
    model::variable::TextVariable v;
    std::string want;  // inside TextVariable
  };
  // In the match paragraph style cases the first and third option words decide. {0, 0x31, 0}
  // agrees despite its middle word, while {1, 0, 0xCAC9} does not, and neither ChangeCase nor
  // DeleteEndPunctuation is written. The ideographic space in the text before is expected as the
  // two characters ^(.
  const std::vector<VariableCase> cases = {
      {"match paragraph style: the words it leaves unnamed agree on 0",
       variable("H", 0xCAAA, Settings{.text_before = "Chapter\u3000", .text_after = "", .options = {0, 0x31, 0}}, true),
       "<MatchParagraphStylePreference TextBefore=\"Chapter^(\" TextAfter=\"\" AppliedParagraphStyle=\"PS\" "
       "SearchStrategy=\"FirstOnPage\" ChangeCase=\"None\" DeleteEndPunctuation=\"false\" />"},
      {"match paragraph style: words that differ say nothing",
       variable("H", 0xCAAA, Settings{.text_before = "", .text_after = "", .options = {1, 0, 0xCAC9}}),
       "<MatchParagraphStylePreference TextBefore=\"\" TextAfter=\"\" AppliedParagraphStyle=\"PS\" />"},
      {"match paragraph style: agreeing on 0xCAC9, a change case and no search strategy",
       variable("H", 0xCAAA, Settings{.text_before = "", .text_after = "", .options = {0xCAC9, 0, 0xCAC9}}),
       "<MatchParagraphStylePreference TextBefore=\"\" TextAfter=\"\" AppliedParagraphStyle=\"PS\" ChangeCase=\"None\" />"},
      {"a creation date without texts or defaults: its format alone",
       [] {
         // The helper takes no format, so the variable is built and then given one in a function
         // called on the spot.
         auto v = variable("D", 0xCAAC, std::nullopt);
         v.format = "MM/dd";
         return v;
       }(),
       "<DateVariablePreference Format=\"MM/dd\" />"},
      {"a modification date with texts",
       [] {
         // The brackets serve as texts that need escaping in an attribute. The format is expected
         // between the two texts.
         auto v = variable("D", 0xCAAB, Settings{.text_before = "<", .text_after = ">", .options = {}});
         v.format = "yy";
         return v;
       }(),
       "<DateVariablePreference TextBefore=\"&lt;\" Format=\"yy\" TextAfter=\"&gt;\" />"},
      {"a chapter number with texts, its words agreeing on Arabic",
       variable("C", 0xCAA9, Settings{.text_before = "", .text_after = ".", .options = {0x4C15, 0x4C15, 0x4C15}}),
       "<ChapterNumberVariablePreference TextBefore=\"\" Format=\"Arabic\" TextAfter=\".\" />"},
      {"a chapter number without texts has no settings child even with the defaults",
       variable("C", 0xCAA9, std::nullopt, true), ""},
      {"a custom text with the defaults: an empty typed Contents",
       variable("T", 0xCAA3, std::nullopt, true),
       "<CustomTextVariablePreference><Properties><Contents type=\"string\" /></Properties></CustomTextVariablePreference>"},
      {"a file name with the defaults", variable("F", 0xCAA6, std::nullopt, true),
       "<FileNameVariablePreference TextBefore=\"\" IncludePath=\"false\" IncludeExtension=\"false\" TextAfter=\"\" />"},
      {"a file name without them: no child", variable("F", 0xCAA6, std::nullopt), ""},
      {"a cross-reference page number: its type, no child", variable("X", 0xCAB5, std::nullopt, true), ""},
  };
  for (const VariableCase& c : cases) {
    SCOPED_TRACE(c.name);
    Document d;
    d.major = 16;
    d.text_variables = {c.v};
    const Writer w(d, "a.indd");
    std::string got = xml_text::inside_p([&](vt::idml::xml::Xml& x) { families::text_variables(w, x); });
    // Puts PS for the writer's reference to the default paragraph style, so the expected strings
    // don't depend on how it is spelled.
    replace_all(got, "AppliedParagraphStyle=\"" + w.style_ref(std::nullopt, true) + "\"", "AppliedParagraphStyle=\"PS\"");
    // Only a variable whose class has a type name gets the attribute.
    const std::string type = c.v.type_name() ? " VariableType=\"" + std::string(*c.v.type_name()) + "\"" : "";
    const std::string open = "<TextVariable Self=\"dTextVariablen" + c.v.name + "\" Name=\"" + c.v.name + "\"" + type;
    // Searches for the whole element, from its opening tag to its end, so an extra child or
    // attribute makes the search fail.
    EXPECT_NE(got.find(c.want.empty() ? open + " />" : open + ">" + c.want + "</TextVariable>"), std::string::npos) << got;
  }
  // By name, byte-wise; one of a name already written is left out.
  Document d;
  // B sorts before a because its byte is 0x42 against 0x61. Of the two named b the first one
  // listed stays, which the expected CustomTextType shows, as the second is a file name. The
  // closing </P> in the search proves that nothing follows it.
  d.text_variables = {variable("b", 0xCAA3, std::nullopt), variable("B", 0xCAA3, std::nullopt),
                      variable("a", 0xCAA3, std::nullopt), variable("b", 0xCAA6, std::nullopt)};
  const Writer w(d, "a.indd");
  const std::string got = xml_text::inside_p([&](vt::idml::xml::Xml& x) { families::text_variables(w, x); });
  EXPECT_NE(got.find("<TextVariable Self=\"dTextVariablenB\" Name=\"B\" VariableType=\"CustomTextType\" />"
                     "<TextVariable Self=\"dTextVariablena\" Name=\"a\" VariableType=\"CustomTextType\" />"
                     "<TextVariable Self=\"dTextVariablenb\" Name=\"b\" VariableType=\"CustomTextType\" /></P>"),
            std::string::npos)
      << got;
}

// The name uses the uid in decimal while the written Self uses hex: 0x80 gives the name L128 and
// the identifier u80.
model::hyperlink::Hyperlink link(std::uint32_t uid, std::uint32_t source, std::uint32_t destination) {
  model::hyperlink::Hyperlink h;
  h.uid = uid;
  h.name = "L" + std::to_string(uid);
  h.source = source;
  h.destination_uid = destination;
  return h;
}

// Hyperlinks on the text sources a story writes reach the designmap, those on sources it does
// not write stay out, and tagged text, the cross-reference and the variables come back through
// the import with every reference resolving.
TEST(StoryXml, TextSourcesXmlAndVariablesComeBackThroughTheImport) {
  Document d;
  d.major = 16;
  files::letter_spread(d);
  // Both elements below use the tag em, so the document has to declare it for their MarkupTag to
  // resolve.
  d.xml_tags = {{.name = "em", .color = std::nullopt}};
  d.xml.elements[k_em] = element("di2", "em");
  d.xml.elements[{1, 1}] = element("di1", "em");
  // The uid of the story below. The story points back through its xml_element, and the element
  // then encloses all of the story's text instead of sitting at a marker.
  d.xml.elements[{1, 1}].content = 0x100;
  d.xml.elements[{1, 1}].story = true;
  d.xref_formats[0].uid = 0x90;
  d.xref_formats[0].name = "Page";
  auto& xref = d.text_sources[0x72] = files::text_source(0x72, "See");
  // Matches the uid of the format above. This makes the source a cross-reference, the single one
  // the import is expected to return.
  xref.xref_format = 0x90;
  d.text_sources[0x73] = files::text_source(0x73, "Empty");
  d.text_sources[0x74] = files::text_source(0x74, "Whole");
  d.text_sources[0x75] = files::text_source(0x75, "Beside");
  // Two variables share a name, and only the first is written. The import therefore has to find
  // exactly one.
  d.text_variables = {variable("Head", 0xCAAA, model::variable::Settings{}, true),
                      variable("Head", 0xCAA3, std::nullopt, true)};
  Story& s = d.stories.emplace_back();
  s.uid = 0x100;
  s.xml_element = {1, 1};
  // 0 See, 3 mark, 4 tagged, 10 mark, 11 there, 16 anchor, 17 variable.
  s.runs = {run("See" + k_mark + "tagged" + k_mark + "there" + k_mark + "\x18\r", 0)};
  s.xml_markers = {{3, {Kind::start, k_em}}, {10, {Kind::end, k_em}}};
  // The key is the position of the mark in the text, and uid 1 is what the hyperlinks below point
  // to.
  s.destinations[16] = {{.uid = 1, .name = "There", .unique_key = 5, .hidden = false, .kind = model::hyperlink::TextDestination{}}};
  // A destination where the text has no mark is not written, nor a hyperlink to it.
  s.destinations[12] = {{.uid = 2, .name = "Nowhere", .unique_key = 6, .hidden = false, .kind = model::hyperlink::TextDestination{}}};
  s.variables[17] = {.name = "Head", .uid = 0x50};
  d.destinations = {s.destinations[16].front(), s.destinations[12].front()};
  // The sources cover "See" at 0 to 3, nothing at 5, "there" at 11 to 16 as whole character
  // ranges, and "ta" at 4 to 6 within the tagged element. The one of length 0 is never written.
  s.source_ranges = {{.start = 0, .length = 3, .source = 0x72, .flag = false},
                     {.start = 5, .length = 0, .source = 0x73, .flag = false},
                     {.start = 11, .length = 5, .source = 0x74, .flag = true},
                     {.start = 4, .length = 2, .source = 0x75, .flag = false}};
  // Of the five links 0x81 drops out because its source is empty, and 0x83 because its destination
  // 2 is not written. 0x83 shares its source with 0x82, so the destination alone decides there.
  d.hyperlinks = {link(0x80, 0x72, 1), link(0x81, 0x73, 1), link(0x82, 0x74, 1), link(0x83, 0x74, 2), link(0x84, 0x75, 1)};

  std::vector<std::uint8_t> out;
  // A successful write returns its warnings. Expecting none also means that the links left out go
  // without a warning.
  auto written = write(d, "a.indd", out);
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(written->empty()) << written->front();
  files::expect_checker_clean(out, "story-xml-round-trip.idml");
  {
    Writer w(d, "a.indd");
    story::add_marker_writers(w.marks);
    // Called before the story is written with this writer, so the designmap has to work out for
    // itself which sources and destinations the stories will contain.
    const std::string design = designmap(w, "a.indd");
    for (const char* present : {"Self=\"u80\"", "Self=\"u82\"", "Self=\"u84\"", "Self=\"dTextVariablenHead\""})
      EXPECT_NE(design.find(present), std::string::npos) << present;
    for (const char* absent : {"Self=\"u81\"", "Self=\"u83\""}) EXPECT_EQ(design.find(absent), std::string::npos) << absent;
    // The element tagging the whole story holds its text.
    std::string part = story::story(w, d.stories[0]);
    // Line breaks and tabs only indent the part. Without them the neighbouring tags can be
    // searched for as one string.
    std::erase_if(part, [](char c) { return c == '\n' || c == '\t'; });
    EXPECT_NE(part.find("<InCopyExportOption /><XMLElement Self=\"di1\" MarkupTag=\"XMLTag/em\" XMLContent=\"u100\">"
                        "<ParagraphStyleRange"),
              std::string::npos)
        << part;
    EXPECT_NE(part.find("</ParagraphStyleRange></XMLElement></Story>"), std::string::npos) << part;
  }
  auto imported = vt::idml::import::import_idml(out);
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->stories->size(), 1u);
  const auto& story = *imported->stories->begin()->second;
  // Of the two destinations only the one at the mark comes back as an anchor.
  ASSERT_EQ(story.anchors.size(), 1u);
  ASSERT_EQ(story.xrefs.size(), 1u);
  // A target other than 0 shows that the cross-reference found its destination on the way back.
  EXPECT_NE(story.xrefs[0]->target, 0u);
  EXPECT_NE(story.text().find("tagged"), std::string::npos) << story.text();
  ASSERT_EQ(imported->text_variables->size(), 1u);
  EXPECT_EQ(imported->text_variables->front().name, "Head");
  // In imported text a variable is a single character chosen by its index. Index 0 is right
  // because exactly one variable was imported.
  EXPECT_NE(story.text().find(base::utf8::encode(*doc::vars::var_char(0))), std::string::npos) << story.text();
}

// The range lookups of a story grow with its text: at four times the characters, change runs and
// sources, at most five times the lookups (a scan per character would give sixteen).
TEST(StoryXml, RangeLookupsGrowWithTheText) {
  // Writes one story of 20,000 characters times `scale` and returns how many range lookups the
  // writer counted. Each call has its own document and writer, so the counts don't add up.
  const auto lookups = [](std::size_t scale) {
    Document d;
    d.major = 16;
    Story& s = d.stories.emplace_back();
    s.uid = 0x100;
    // Per 100 characters: ten runs, 25 change runs (insertions every other) and ten sources.
    const std::size_t chars = 20'000 * scale;
    for (std::size_t at = 0; at < chars; at += 10) s.runs.push_back(run("abcdefghij", at));
    // The changes join up without gaps, and some cross a run's end: the insertion at 8 reaches to
    // 12, over the boundary at 10. Kind 2 falls on multiples of 8, kind 3 on the others.
    for (std::size_t at = 0; at < chars; at += 4)
      s.changes.push_back({.entries = {{.user = "u", .date = 0, .kind = static_cast<std::uint16_t>(at % 8 == 0 ? 2 : 3)}},
                           .start = at,
                           .length = 4});
    for (std::size_t at = 0; at < chars; at += 10) {
      // Each range needs a text source of its own, because a second range of the same source stays
      // plain and would leave less to look up.
      const auto uid = static_cast<std::uint32_t>(0x10000 + at);
      d.text_sources[uid] = files::text_source(uid, "s");
      // Covers positions 3 to 7 of each run, cutting across the changes that meet at 4. The flag
      // alternates between sources around character ranges and sources inside them, so both ways
      // are counted.
      s.source_ranges.push_back({.start = at + 3, .length = 4, .source = uid, .flag = (at / 10) % 2 == 0});
    }
    Writer w(d, "a.indd");
    story::add_marker_writers(w.marks);
    const std::string part = story::story(w, s);
    // Makes sure the sources were really written, as a story that skipped them would give a low
    // count for the wrong reason.
    EXPECT_NE(part.find("HyperlinkTextSource"), std::string::npos);
    return w.range_lookups;
  };
  const std::uint64_t small = lookups(1), large = lookups(4);
  RecordProperty("lookups_n", std::to_string(small));
  RecordProperty("lookups_4n", std::to_string(large));
  // With a count of 0 for both sizes the comparison below would hold without saying anything.
  EXPECT_GT(small, 0u);
  EXPECT_LE(large, 5 * small) << small << " then " << large;
}

}  // namespace
}  // namespace vt::indd::idml
