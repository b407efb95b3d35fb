/*
 * Checks that a document survives writing and reading, both as text and as a value tree, and that
 * bad input is refused with an exact message. Two fixtures serve the tests: `k_minimal_text`, from
 * which keys are removed or replaced, and `populated`, whose fields are spoiled one at a time.
 * Where a test needs a small change to the input it edits the parsed tree, not the text. Messages
 * are compared word for word, so a changed wording in the reader or writer shows up here.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/document_json.h"

namespace vt::doc {
namespace {

namespace json = base::json;

// The smallest document the reader accepts.
constexpr std::string_view k_minimal_text = R"({
  "title": "",
  "settings": {
    "intent": "print",
    "pageWidth": 612.0,
    "pageHeight": 792.0,
    "facingPages": true,
    "primaryTextFrame": false,
    "bleed": [
      0.0,
      0.0,
      0.0,
      0.0
    ],
    "slug": [
      0.0,
      0.0,
      0.0,
      0.0
    ],
    "horizontalUnits": "picas",
    "verticalUnits": "picas",
    "baselineGrid": {
      "start": 36.0,
      "increment": 12.0,
      "relativeTo": "topOfPage",
      "color": [
        140,
        205,
        230
      ],
      "viewThreshold": 0.75
    },
    "grid": {
      "horizontal": 72.0,
      "vertical": 72.0,
      "subdivisions": 8,
      "color": [
        200,
        200,
        200
      ],
      "inBack": true
    },
    "pasteboard": [
      72.0,
      72.0
    ],
    "marginColor": [
      255,
      56,
      255
    ],
    "columnColor": [
      166,
      40,
      255
    ],
    "bleedColor": [
      255,
      72,
      103
    ],
    "slugColor": [
      100,
      188,
      221
    ],
    "keyboardIncrement": 1.0,
    "kerningIncrement": 20.0,
    "chapterNumber": 1,
    "chapterStyle": "arabic",
    "chapterSource": "automatic",
    "globalLight": 120.0,
    "advancedType": {
      "superscriptSize": 58.3,
      "superscriptPosition": 33.3,
      "subscriptSize": 58.3,
      "subscriptPosition": 33.3
    },
    "blendSpace": "cmyk",
    "overprintBlack": true,
    "trackChanges": false,
    "glyphFallback": false,
    "rulerOrigin": "spread",
    "newObject": {
      "fill": "[None]",
      "fillTint": 1.0,
      "stroke": "[Black]",
      "strokeTint": 1.0
    }
  },
  "spreads": [],
  "parents": [],
  "layers": [],
  "stories": {},
  "styles": {
    "paragraph": [],
    "character": [],
    "object": [],
    "cell": [],
    "table": [],
    "defaultParagraph": "[Basic Paragraph]",
    "defaultCharacter": "[None]",
    "defaultTextFrame": "[Basic Text Frame]",
    "defaultGraphicFrame": "[Basic Graphics Frame]"
  },
  "swatches": [],
  "sections": [],
  "assets": {},
  "created": 0,
  "modified": 0,
  "nextId": 0
})";

// The keys of a document's text in the order written: those at two blanks of indentation.
std::vector<std::string> top_level_keys(std::string_view text) {
  std::vector<std::string> keys;
  // Deeper keys have more blanks after the newline and do not match. A newline inside a string is
  // escaped in JSON, so no value can pass for a key.
  for (std::size_t at = text.find("\n  \""); at != std::string_view::npos; at = text.find("\n  \"", at + 1)) {
    // Skips the newline, the two blanks and the opening quote.
    const std::size_t start = at + 4;
    keys.emplace_back(text.substr(start, text.find('"', start) - start));
  }
  return keys;
}

// Fills many parts of a document with values that differ from the defaults, under ids that agree
// with one another. Later tests rely on its exact shape: the transition on the second page, the
// guide on the first, the run styled Strong, the empty style lists, 12 as the highest id. Whoever
// changes it has to adjust the paths and ids named there.
Document populated() {
  Document d;
  d.title = "Brochure \xE2\x80\x94 2027";
  d.file_info.author = "Ann";
  d.file_info.keywords = {"print", "web"};
  Layer layer{LayerId{1}, "Text", {0, 128, 255}};
  layer.suppress_wrap_when_hidden = true;
  // This layer turns four flags away from their defaults and the one above turns the fifth, so
  // each flag is read back at least once with a value that a default could not supply.
  Layer hidden{LayerId{2}, "Notes", {255, 0, 0}, false, true, false, false, false};
  d.layers = {layer, hidden};

  Page left;
  left.id = PageId{4};
  left.width = 595.276;
  left.height = 841.89;
  left.margins = {36.0, 36.0, 54.0, 36.0};
  left.side = PageSide::left;
  left.parent = SpreadId{9};
  left.guides = {Guide{Orientation::horizontal, 0.1, false, false, LayerId{2}, false}};
  Page right = left;
  right.id = PageId{5};
  right.side = PageSide::right;
  right.transition = PageTransition{TransitionKind::push, 0.5, false};
  Spread spread;
  spread.id = SpreadId{3};
  spread.pages = {left, right};
  spread.relayout();
  Item frame = Item::make(ItemId{7}, LayerId{1}, Shape::rectangle,
                          geom::PathData::single(geom::SubPath::polyline(
                              std::vector<geom::Point>{{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true)));
  frame.content.kind = TextFrame{StoryId{2}, {}};
  spread.items.emplace_back(std::move(frame));
  d.spreads.make_mut().emplace_back(spread);

  Spread parent;
  parent.id = SpreadId{9};
  Page parent_page = left;
  parent_page.id = PageId{10};
  // The copied page names spread 9 as its parent, which is this very spread.
  parent_page.parent.reset();
  parent.pages = {parent_page};
  parent.parent = ParentInfo{"A", "Parent", std::nullopt};
  d.parents.make_mut().emplace_back(parent);

  CharFormat strong{"Strong", {}};
  strong.over.set_size(14.0);
  ParaFormat tracked;
  tracked.chars.set_tracking(25.0);
  // The text has 11 characters with the newline, which the runs of 5 and 6 cover exactly. One
  // newline makes two paragraphs, hence two formats.
  Story s = *Story::from_parts(StoryId{2}, "Hello\nworld", {ParaFormat{"Heading", {}, std::nullopt, {}}, tracked},
                               {CharRun{5, strong}, CharRun{6, {}}});
  // The frame's content names story 2 and the story names frame 7, so the link reads the same from
  // both sides.
  s.frames = {ItemId{7}};
  s.direction = TextDirection::right_to_left;
  s.vertical = true;
  s.optical_margin = {true, 10.0};
  s.rev = 3;
  s.link = StoryLink{StoryId{11}, 2};
  s.file_link = TextFileLink{"/tmp/in.txt", 12, "abc", 5, {{"Body", "Text"}}, "autoRename", true, "def"};
  Story plain = Story::empty(StoryId{11});
  // Ids 2 and 11 sort one way as numbers and the other way as text, which the test of key order
  // needs.
  d.stories.make_mut() = {{StoryId{2}, s}, {StoryId{11}, plain}};
  Styles& styles = d.styles.make_mut();
  styles.default_text_frame = "Frames";
  CompositeFontEntry entry;
  entry.family = "Serif";
  styles.composite_fonts = {CompositeFont{"Mixed", {entry}}};
  styles.mojikumi_tables = {MojikumiTable{"Tight", "", {}}};
  d.swatches_mut() = color::default_swatches();
  // Comes after the ten default swatches, so its index is 10. Float values such as 0.1f have no
  // short exact decimal form, so the round trip also shows that enough digits are written.
  d.swatches_mut().push_back(color::Swatch::color("Sky", color::Color::rgb(0.1f, 0.5f, 0.9f)));
  d.endnote_story = StoryId{11};
  d.sections = {Section{0, 1, NumberStyle::upper_roman, "P-", "Front", true}, Section{1, std::nullopt, NumberStyle::arabic, "", "", false}};
  Asset placed;
  placed.id = AssetId{12};
  placed.name = "cover.pdf";
  placed.mime = "application/pdf";
  placed.link = "../Links/cover.pdf";
  placed.pixels = std::array<std::uint32_t, 2>{640, 480};
  placed.page = 2;
  placed.pdf_crop = PdfCrop::content_all;
  placed.pdf_box = AssetBox{0.0, 0.1, 1.0, 0.9};
  d.assets.make_mut().emplace(placed.id, placed);
  d.color_groups = {ColorGroup{"Brand", {"Sky"}}};
  d.articles = {Article{"Main", {ItemId{7}}, false}};
  d.conditions = {Condition{"Print", {255, 0, 0}, false}};
  d.hyperlinks = {Hyperlink{8, "Site", {HyperlinkSource::Text{StoryId{2}, 0, 5}}, {HyperlinkDest::Url{"https://example.org"}}}};
  d.data_merge.sources = {DataSource{}};
  d.data_merge.options.limit = 3;
  d.bookmarks = {Bookmark{"Start", 0, {Bookmark{"Inner", 1, {}, true}}, false}};
  d.toc = Toc{StoryId{11}, "Contents", {TocEntry::make("Heading", 1)}, true, std::nullopt, false};
  d.user_words = {"vellum"};
  d.hyphenation_exceptions = {"Ex~am~ple"};
  d.endnote_options.make_mut().prefix = "E";
  // Shortens the default list, so reading has to take the stored one and cannot pass by filling in
  // defaults.
  d.text_variables.make_mut().pop_back();
  d.footnote_options.make_mut().rule.on = false;
  d.xref_formats = XrefFormatList{{"Bare", "<paraText />"}};
  d.index = IndexSpec{StoryId{11}, "", false, true, " ", ",", "-", ";", "."};
  // A negative time must survive, so the field has to be read as signed.
  d.created = -5;
  d.modified = 1800000000;
  // Equal to the highest id in use, that of the asset. An id of 13 is thus ahead of the counter.
  d.next_id = 12;
  return d;
}

// Parts behind a shared handle are dereferenced, as a document just read shares no objects with
// its source and has to match by content. A new field of Document is compared here just when it is
// added to this list.
bool same_document(const Document& a, const Document& b) {
  return a.title == b.title && a.file_info == b.file_info && a.color_groups == b.color_groups &&
         a.articles == b.articles && a.conditions == b.conditions && a.hyperlinks == b.hyperlinks &&
         a.data_merge == b.data_merge && a.bookmarks == b.bookmarks && a.toc == b.toc && *a.spreads == *b.spreads && *a.parents == *b.parents && a.layers == b.layers &&
         *a.stories == *b.stories && *a.styles == *b.styles && *a.swatches == *b.swatches && a.endnote_story == b.endnote_story &&
         a.sections == b.sections && *a.assets == *b.assets && a.user_words == b.user_words &&
         a.hyphenation_exceptions == b.hyphenation_exceptions && *a.endnote_options == *b.endnote_options &&
         *a.text_variables == *b.text_variables && *a.footnote_options == *b.footnote_options &&
         *a.xref_formats == *b.xref_formats && a.index == b.index && a.created == b.created &&
         a.modified == b.modified && a.next_id == b.next_id;
}

TEST(RootJsonTest, PopulatedDocumentRoundTripsThroughTextAndTree) {
  const Document d = populated();
  auto text = write_document(d);
  ASSERT_TRUE(text) << text.error().message();
  auto back = read_document_text(*text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(same_document(*back, d));
  EXPECT_EQ(back->font_scope, 0u);
  // Writing what was read must give the same text to the byte, which also catches a difference in
  // parts that same_document does not compare.
  auto again = write_document(*back);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *text);

  auto tree = document_value(d);
  ASSERT_TRUE(tree) << tree.error().message();
  EXPECT_EQ(tree->begin().key(), "articles");  // the tree keeps keys sorted
  auto from_tree = read_document(*tree);
  ASSERT_TRUE(from_tree) << from_tree.error().message();
  EXPECT_TRUE(same_document(*from_tree, d));

  // Keys in declared order, optional ones present.
  std::vector<std::string> keys;
  auto parsed = json::parse(*text);
  ASSERT_TRUE(parsed);
  const std::string& t = *text;
  std::size_t last = 0;
  // These are keys at the top level, found by their indentation of two blanks. The search gives
  // the first match, and each position must lie beyond the one before, so the loop checks presence
  // and order at once.
  for (std::string_view k : {"title", "fileInfo", "spreads", "parents", "layers", "stories", "styles", "swatches",
                             "colorGroups", "articles", "endnoteStory", "conditions", "sections", "assets",
                             "hyperlinks", "dataMerge", "bookmarks", "userWords", "hyphenationExceptions", "toc",
                             "created", "modified", "nextId"}) {
    const std::size_t at = t.find("\n  \"" + std::string(k) + "\"");
    ASSERT_NE(at, std::string::npos) << k;
    EXPECT_GT(at, last) << k << " out of order";
    last = at;
  }
  EXPECT_LT(t.find("\n  \"endnoteStory\""), t.find("\n  \"sections\""));
  EXPECT_LT(t.find("\n  \"userWords\""), t.find("\n  \"nextId\""));
  // Story ids are written as decimal keys in numeric order.
  EXPECT_LT(t.find("\"2\": {"), t.find("\"11\": {"));
  EXPECT_NE(t.find("\"link\": [\n        11,\n        2\n      ]"), std::string::npos);
}

TEST(RootJsonTest, MinimalDocumentWritesOnlyTheKeysThatAreNeverLeftOut) {
  // A new document holds nothing optional, so the keys written are those that appear whatever the
  // content.
  auto text = write_document(Document{});
  ASSERT_TRUE(text);
  EXPECT_EQ(top_level_keys(*text),
            (std::vector<std::string>{"title", "settings", "spreads", "parents", "layers", "stories", "styles",
                                      "swatches", "endnoteOptions", "sections", "assets", "textVariables", "footnoteOptions",
                                      "xrefFormats", "created", "modified", "nextId"}));
  // The keys left out read back as the values a new document holds.
  auto back = read_document_text(k_minimal_text);
  ASSERT_TRUE(back) << back.error().message();
  // The minimal text has no `endnoteOptions`, `textVariables`, `footnoteOptions` or `xrefFormats`.
  // Getting the same text as from a new document shows that reading fills them with the defaults.
  EXPECT_EQ(*write_document(*back), *text);

  // Story keys read in numeric order whatever their order in the text.
  auto keyed = read_document_text(R"({"title": "", "settings": {}, "spreads": [], "parents": [], "layers": [], "styles": {
      "paragraph": [], "character": [], "object": [],
      "defaultParagraph": "p", "defaultCharacter": "c", "defaultTextFrame": "t", "defaultGraphicFrame": "g"},
      "swatches": [], "sections": [], "nextId": 10, "stories": {
      "10": {"id": 10, "text": "", "paras": [{"style": "a"}], "chars": [{"len": 0, "style": "b"}], "frames": []},
      "2": {"id": 2, "text": "", "paras": [{"style": "a"}], "chars": [{"len": 0, "style": "b"}], "frames": []}}})");
  ASSERT_TRUE(keyed) << keyed.error().message();
  ASSERT_EQ(keyed->stories->size(), 2u);
  // Key "10" stands first in the text and would also come first in a sort of the keys as text.
  EXPECT_EQ(keyed->stories->begin()->first, StoryId{2});
  EXPECT_EQ(keyed->story(StoryId{10})->para_format(0).style, "a");

  // Optional keys read as their defaults; unknown keys are dropped.
  auto lenient = read_document_text(
      R"({"title": "b", "settings": {}, "spreads": [], "parents": [], "layers": [], "stories": {},
          "styles": {"paragraph": [], "character": [], "object": [],
                     "defaultParagraph": "p", "defaultCharacter": "c", "defaultTextFrame": "t",
                     "defaultGraphicFrame": "g"},
          "swatches": [], "sections": [], "nextId": 0, "foo": {"bar": [1, 2]}, "endnoteStory": null})");
  // An empty `settings` object is enough, as its members have defaults, and a null `endnoteStory`
  // reads like a missing one.
  ASSERT_TRUE(lenient) << lenient.error().message();
  EXPECT_EQ(lenient->title, "b");
  EXPECT_EQ(lenient->created, 0);
  EXPECT_FALSE(lenient->endnote_story);
  // The unknown key is accepted on reading but not carried along, so writing the document again
  // loses it.
  EXPECT_EQ(write_document(*lenient)->find("\"foo\""), std::string::npos);
}

// A document file never keeps one of two values silently: a repeated key is refused, and the message
// says where, as a key alone locates nothing in a whole file.
TEST(RootJsonTest, ARepeatedKeyIsRefusedWithItsPath) {
  // The doubled braces are fmt's escapes for single ones. The title and the story body go in as
  // raw text because a value tree holds a key once and could not carry the repeat.
  const auto file = [](std::string_view title, std::string_view story) {
    return fmt::format(R"({{{}, "settings": {{}}, "spreads": [], "parents": [], "layers": [], "styles": {{
      "paragraph": [], "character": [], "object": [],
      "defaultParagraph": "p", "defaultCharacter": "c", "defaultTextFrame": "t", "defaultGraphicFrame": "g"}},
      "swatches": [], "sections": [], "nextId": 14, "stories": {{"14": {{{}, "frames": []}}}}}})",
                       title, story);
  };
  const std::string_view title = R"("title": "a")";
  const std::string_view story = R"("id": 14, "text": "x", "paras": [{"style": "a"}], "chars": [{"len": 1, "style": "b"}])";
  // Shows that the template itself can be read, so a refusal below comes from the repeated key
  // alone.
  auto sound = read_document_text(file(title, story));
  ASSERT_TRUE(sound) << sound.error().message();

  // The path names each step from the root, with array elements by index, as in
  // /stories/14/chars/0/len. That case repeats `len` with the same value, which is refused all the
  // same.
  const struct {
    std::string text;
    std::string_view message;
  } cases[] = {
      {file(R"("title": "a", "title": "b")", story), "duplicate field `title` at /title"},
      {file(title, R"("id": 14, "text": "x", "text": "y", "paras": [{"style": "a"}], "chars": [{"len": 1, "style": "b"}])"),
       "duplicate field `text` at /stories/14/text"},
      {file(title, R"("id": 14, "text": "x", "paras": [{"style": "a"}], "chars": [{"len": 1, "style": "b", "len": 1}])"),
       "duplicate field `len` at /stories/14/chars/0/len"},
  };
  for (const auto& c : cases) {
    auto r = read_document_text(c.text);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(RootJsonTest, EveryRequiredKeyIsNamedWhenMissing) {
  auto minimal = json::parse(k_minimal_text);
  ASSERT_TRUE(minimal);
  for (std::string_view key : {"title", "settings", "spreads", "parents", "layers", "stories", "styles", "swatches", "sections", "nextId"}) {
    SCOPED_TRACE(key);
    json::Value v = *minimal;
    v.erase(std::string(key));
    auto r = read_document(v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), fmt::format("missing field `{}`", key));
  }
  for (std::string_view key : {"created", "modified"}) {
    json::Value v = *minimal;
    v.erase(std::string(key));
    EXPECT_TRUE(read_document(v)) << key;
  }
}

TEST(RootJsonTest, LayersAndStoriesNameTheirMissingKeys) {
  // Reads the record whole first, to show that it is accepted, and then once without each key. The
  // `read` argument picks the type, so one body serves layers, stories, runs and file links. An
  // ASSERT that fails inside leaves just this lambda, and the test goes on with the next call.
  const auto missing_each = [](std::string_view text, std::initializer_list<std::string_view> keys, auto read) {
    auto full = json::parse(text);
    ASSERT_TRUE(full);
    ASSERT_TRUE(read(*full));
    for (std::string_view key : keys) {
      SCOPED_TRACE(key);
      json::Value v = *full;
      v.erase(std::string(key));
      auto r = read(v);
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, fmt::format("missing field `{}`", key));
    }
  };
  missing_each(R"({"id": 1, "name": "a", "color": [1, 2, 3]})", {"id", "name", "color"},
               [](const json::Value& v) { return json::from_value<Layer>(v); });
  missing_each(R"({"id": 1, "text": "", "paras": [{"style": "p"}], "chars": [{"len": 0, "style": "c"}], "frames": []})",
               {"id", "text", "paras", "chars", "frames"}, [](const json::Value& v) { return json::from_value<Story>(v); });
  missing_each(R"({"len": 0, "style": "c"})", {"len", "style"},
               [](const json::Value& v) { return json::from_value<CharRun>(v); });
  missing_each(R"({"path": "a", "size": 1, "hash": "h"})", {"path", "size", "hash"},
               [](const json::Value& v) { return json::from_value<TextFileLink>(v); });

  // A layer is always written whole; a story leaves out what is empty or default.
  EXPECT_EQ(json::to_text(Layer{LayerId{1}, "a", {1, 2, 3}}, json::Style::compact),
            R"({"id":1,"name":"a","color":[1,2,3],"visible":true,"locked":false,"printable":true,)"
            R"("showGuides":true,"suppressWrapWhenHidden":false})");
  // `direction` and `rev` are written even for an empty story, while the vertical setting, the
  // optical margin and both links are left out.
  EXPECT_EQ(json::to_text(Story::empty(StoryId{4}), json::Style::compact),
            R"({"id":4,"text":"","paras":[{"style":"[Basic Paragraph]"}],"chars":[{"len":0,"style":"[None]"}],)"
            R"("frames":[],"direction":"leftToRight","rev":0})");
}

TEST(RootJsonTest, SubRecordFailuresFailTheWholeDocument) {
  // Each pair is a patch for the minimal document and the message expected. A failure deep inside
  // a record comes out as the message of the whole read, without a path, so the wording has to be
  // clear by itself.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"stories": {"x": {}}})", "invalid value: expected key to be a number in quotes"},
      {R"({"stories": {"2": {"id": 2, "text": "", "paras": [], "chars": []}}})", "missing field `frames`"},
      {R"({"layers": [{"id": 1, "name": "a"}]})", "missing field `color`"},
      {R"({"layers": [{"id": 1, "name": "a", "color": [1, 2]}]})", "invalid length 2, expected an array of length 3"},
      {R"({"layers": [{"id": 1, "name": "a", "color": [1, 2, 300]}]})", "invalid value: integer `300`, expected u8"},
      {R"({"sections": [{"startNumber": 1}]})", "missing field `start`"},
      {R"({"sections": [{"start": 0, "style": "roman"}]})",
       "unknown variant `roman`, expected one of `arabic`, `upperRoman`, `lowerRoman`, `upperLetters`, "
       "`lowerLetters`, `arabicLeadingZero`, `arabicThreeDigits`, `arabicFourDigits`, `symbols`, `kanji`"},
      {R"({"styles": {}})", "missing field `paragraph`"},
      {R"({"nextId": 1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"created": "now"})", "invalid type: string \"now\", expected i64"},
      {R"({"title": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"assets": {"3": {"id": 3, "name": "a.png"}}})", "missing field `mime`"},
      {R"({"assets": {"x": {}}})", "invalid value: expected key to be a number in quotes"},
      {R"({"conditions": [{"name": "c", "color": [0, 0, 0]}]})", "missing field `visible`"},
      {R"({"toc": {"story": 1, "title": "t"}})", "missing field `entries`"},
      {R"({"dataMerge": {"sources": [{"id": 1, "name": "s", "fields": []}]}})", "missing field `rows`"},
      {R"({"hyperlinks": [{"id": 1, "name": "h", "source": {"kind": "item", "id": 1}, "dest": {"kind": "tel", "value": ""}}]})",
       "unknown variant `tel`, expected one of `url`, `email`, `page`"},
      {R"({"bookmarks": [{"name": "b", "page": -1}]})", "invalid value: integer `-1`, expected u64"},
      {R"({"fileInfo": {"keywords": [1]}})", "invalid type: integer `1`, expected a string"},
  };
  auto minimal = json::parse(k_minimal_text);
  ASSERT_TRUE(minimal);
  for (const auto& [patch, message] : cases) {
    SCOPED_TRACE(patch);
    json::Value v = *minimal;
    // update replaces whole values under the top-level keys and does not merge inside them: the
    // patch {"styles": {}} leaves an empty object there, and `paragraph` is the first key missed.
    v.update(*json::parse(patch));
    auto r = read_document(v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), message);
  }
}

// JSON has no form for infinity or NaN, so writing such a number would give a file that cannot be
// read back. The writer stops instead and names the place, by the keys used in the file.
TEST(RootJsonTest, WriterRefusesNonFiniteNumbersAndNamesTheField) {
  struct Case {
    void (*spoil)(Document&);
    std::string_view path;
  };
  // The paths follow the stored names, `opticalMargin` and not `optical_margin`, with list
  // positions in brackets and map keys after a dot, as in stories.2. Index 10 for the swatch is
  // the last one of `populated`.
  const Case cases[] = {
      {[](Document& d) { d.spread_mut(0).pages[1].width = std::numeric_limits<double>::infinity(); },
       "spreads[0].pages[1].width"},
      {[](Document& d) { d.spread_mut(0).pages[0].guides[0].position = std::nan(""); },
       "spreads[0].pages[0].guides[0].position"},
      {[](Document& d) { d.spread_mut(0).pages[1].transition->duration = -std::numeric_limits<double>::infinity(); },
       "spreads[0].pages[1].transition.duration"},
      {[](Document& d) { d.parent_mut(0).pages[0].margins.outside = std::nan(""); },
       "parents[0].pages[0].margins.outside"},
      {[](Document& d) { d.story_mut(StoryId{2})->optical_margin.size = std::nan(""); },
       "stories.2.opticalMargin.size"},
      {[](Document& d) { d.swatches_mut().back() = color::Swatch::color("Bad", color::Color::rgb(0.0f, NAN, 1.0f)); },
       "swatches[10].value.color.g"},
      {[](Document& d) { d.styles_mut().composite_fonts[0].entries[0].baseline_shift = NAN; },
       "styles.compositeFonts[0].entries[0].baselineShift"},
      // Character attributes are set through their typed setters, which take any number.
      {[](Document& d) {
         // The first callback gets the paragraph formats and leaves them alone; the second changes
         // just the run styled Strong, which is run 0.
         d.story_mut(StoryId{2})->edit_formats([](ParaFormat&) {}, [](CharFormat& f) {
           if (f.style == "Strong") f.over.set_size(std::numeric_limits<double>::infinity());
         });
       },
       "stories.2.chars[0].over.size"},
      {[](Document& d) {
         ParaFormat p = d.story(StoryId{2})->para_format(1);
         p.chars.set_underline_weight(std::nan(""));
         d.story_mut(StoryId{2})->set_para_format(1, p);
       },
       "stories.2.paras[1].chars.underlineWeight"},
      {[](Document& d) {
         // The style list was empty before, so the new style is at index 0, as the path says.
         CharacterStyle s{"Strong", std::nullopt, {}, ""};
         s.chars.set_fill_tint(NAN);
         d.styles_mut().character.push_back(s);
       },
       "styles.character[0].chars.fillTint"},
      {[](Document& d) {
         ParagraphStyle s{"Heading", std::nullopt, std::nullopt, {}, {}, ""};
         s.chars.set_leading(Leading::points(std::nan("")));
         d.styles_mut().paragraph.push_back(s);
       },
       "styles.paragraph[0].chars.leading.value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case spoils its own copy, so the path in the message can come from one number alone.
    Document d = populated();
    c.spoil(d);
    const std::string message = fmt::format("the value of `{}` is not a finite number", c.path);
    auto text = write_document(d);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message(), message);
    auto tree = document_value(d);
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().message(), message);
  }
}

TEST(RootJsonTest, ReaderRefusesACounterBehindAnyId) {
  struct Case {
    void (*bump)(Document&);
    std::string_view what;
    // Stands for the cases that fail on the counter; a case sets its own text where another check
    // speaks first.
    std::string_view message = "next_id behind existing ids";
  };
  // The counter of `populated` is 12, so 13 is the smallest id ahead of it. The cases up to
  // "story" plant it in different kinds of record, as a kind left out of the check would otherwise
  // go unnoticed.
  const Case cases[] = {
      {[](Document& d) { d.layers[0].id = LayerId{13}; }, "layer"},
      {[](Document& d) { d.spread_mut(0).id = SpreadId{13}; }, "spread"},
      {[](Document& d) { d.parent_mut(0).id = SpreadId{13}; }, "parent spread"},
      {[](Document& d) { d.spread_mut(0).pages[1].id = PageId{13}; }, "page"},
      {[](Document& d) { d.parent_mut(0).pages[0].id = PageId{13}; }, "parent page"},
      {[](Document& d) {
         d.stories.make_mut().emplace(StoryId{13}, Story::empty(StoryId{13}));
       },
       "story"},
      // A story filed under another key is a fault the check meets before the counter.
      {[](Document& d) { d.story_mut(StoryId{11})->id = StoryId{14}; }, "story's own id", "story key s11 != id s14"},
  };
  // The writer refuses these too, so the stored form is taken from the value tree.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document d = populated();
    c.bump(d);
    // document_value does not make the check, which gives the reader a bad tree to refuse.
    auto tree = document_value(d);
    ASSERT_TRUE(tree);
    auto r = read_document(*tree);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
    auto text = write_document(d);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message(), c.message);
  }
  Document d = populated();
  // A double holds every integer exactly up to 2^53, and that is also the highest counter allowed.
  // One more is refused by its range; the limit itself goes through writing and reading.
  d.next_id = (std::uint64_t{1} << 53) + 1;
  auto r = read_document(*document_value(d));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "next_id 9007199254740993 out of range");
  d.next_id = std::uint64_t{1} << 53;
  EXPECT_TRUE(read_document_text(*write_document(d)));
}

TEST(RootJsonTest, DeepNestingIsRefusedBeforeItReachesTheStack) {
  const auto nested = [](std::size_t depth) {
    std::string t(k_minimal_text);
    // Goes in before the closing brace, as one more member. The key is unknown and would be
    // dropped, yet its nesting still counts against the limit.
    t.insert(t.size() - 1, ",\"deep\":" + std::string(depth, '[') + std::string(depth, ']'));
    return t;
  };
  EXPECT_TRUE(read_document_text(nested(200)));
  // A recursive reader would need a stack frame for each of the 100000 levels, so the limit has to
  // end the read with an error first.
  auto r = read_document_text(nested(100000));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "recursion limit exceeded");
}

}  // namespace
}  // namespace vt::doc
