/*
 * Drives the XML commands by name with JSON arguments and calls the helpers behind them directly,
 * then compares answers, error messages, exported text and document state with exact values. Each
 * test that needs a document builds its own, adds frames or graphics, tags them and runs commands,
 * so the steps inside a test depend on each other while the tests do not. Error texts are compared
 * whole in most places, so rewording a message means editing it here too. The tests for reading
 * and escaping skip the document and call the helper functions on plain strings.
 */
#include "engine/cmd/xml/xml.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/story.h"
#include "engine/tests/xml/xml_kit.h"

namespace vt::engine::cmd::xml {
namespace {

using kit::error_of;
using kit::XmlDoc;

constexpr std::string_view k_decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

TEST(XmlNames, FollowTheRuleAndXml) {
  // The last bytes of the refused group matter as much as the letters: a lone 0xFF is not UTF-8,
  // and the name is refused rather than repaired. Prefixes are refused as well, so `ns:tag` fails
  // although a colon is legal in XML names.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Body", true}, {"_x", true}, {"é-1.2", true}, {"Überschrift", true}, {"x١", true}, {"xⅣ", true},
      {"日本", true}, {"2col", false}, {"a b", false}, {"ns:tag", false}, {"", false}, {"-a", false}, {".a", false},
      // Alphabetic or numeric by Unicode, but no XML name character there.
      {"µx", false}, {"xª", false}, {"x²", false}, {"x½", false}, {"xⒶ", false}, {"em><x", false},
      {"x\xff", false},
      // XML name characters the rule does not take: middle dot, combining acute, undertie.
      {"x·", false}, {"x\u0301", false}, {"x‿", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(valid_name(name), valid) << name;
}

TEST(XmlTags, NewTagTrimsChecksAndTakesThePalette) {
  XmlDoc x;
  // The answer carries the trimmed name, so a caller can use it directly in later commands.
  EXPECT_EQ(x.ok("xml.newTag", R"({"name": "  Body  "})")["name"], "Body");
  EXPECT_EQ(error_of(x.run("xml.newTag", R"({"name": "2col"})")),
            "invalid parameters for `xml.newTag`: `2col` isn't a valid XML name");
  // A missing name is treated as an empty one and fails the same check, which is why the message
  // shows an empty pair of backticks.
  EXPECT_EQ(error_of(x.run("xml.newTag", R"({})")), "invalid parameters for `xml.newTag`: `` isn't a valid XML name");
  // Six more tags after `Body` make seven, one more than the palette holds, so the last has to
  // wrap round.
  for (const char* n : {"b", "c", "d", "e", "f", "g"}) x.ok("xml.newTag", fmt::format(R"({{"name": "{}"}})", n));
  const auto tags = x.ok("xml.tags")["tags"];
  ASSERT_EQ(tags.size(), 7U);
  EXPECT_EQ(tags[0]["color"], base::json::Value::parse("[230,120,40]"));
  EXPECT_EQ(tags[5]["color"], base::json::Value::parse("[200,170,40]"));
  // Index 6 gets the colour of index 0 again, while index 5 still has one of its own.
  EXPECT_EQ(tags[6]["color"], tags[0]["color"]);
  // A given colour is applied to a new tag only; a bad one is refused.
  x.ok("xml.newTag", R"({"name": "h", "color": [1, 2, 3]})");
  // `Body` exists already, so this succeeds but neither recolours it nor adds a second entry. That
  // `h` is still the last tag afterwards shows nothing was appended.
  x.ok("xml.newTag", R"({"name": "Body", "color": [9, 9, 9]})");
  EXPECT_EQ(x.doc().xml.tags.back().color, (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(x.doc().xml.tags.front().color, (std::array<std::uint8_t, 3>{230, 120, 40}));
  // One bad value for each check: too few parts, a part above 255, a negative part, a value that
  // is no array and a fraction.
  for (const char* bad : {R"([1, 2])", R"([1, 2, 256])", R"([1, -1, 3])", R"("red")", R"([1.5, 2, 3])"})
    EXPECT_NE(error_of(x.run("xml.newTag", fmt::format(R"({{"name": "z", "color": {}}})", bad))), "") << bad;
  // Seven tags plus `h`. The repeated `Body` and the five refused `z` requests added none.
  EXPECT_EQ(x.doc().xml.tags.size(), 8U);
}

TEST(XmlTags, DeleteAndMapKeepTheSettingsConsistent) {
  XmlDoc x;
  const auto [frame, story] = x.frame("Text");
  // Tagging by `ids` needs no selection, and the new name also enters the document's tag list,
  // from which it is deleted further down.
  x.ok("xml.tag", fmt::format(R"({{"tag": "story", "ids": [{}]}})", frame.value));
  x.add_styles({"Heading", "Body"});
  EXPECT_EQ(error_of(x.run("xml.mapStyle", R"({"style": "Nope", "tag": "h1"})")),
            "invalid parameters for `xml.mapStyle`: no paragraph style `Nope`");
  x.ok("xml.mapStyle", R"({"style": "Heading", "tag": "h1"})");
  x.ok("xml.mapStyle", R"({"style": "Body", "tag": "story"})");
  // Mapping a style again replaces its tag, so `Heading` has one entry, now `h2`, rather than two.
  x.ok("xml.mapStyle", R"({"style": "Heading", "tag": "h2"})");
  // `Body` comes first though it was mapped second: the list is not in the order the mappings were
  // made.
  EXPECT_EQ(x.ok("xml.tags")["styleMap"], base::json::Value::parse(R"([["Body","story"],["Heading","h2"]])"));
  // Deleting a tag also clears everything that refers to it: the mapping of `Body` and the tag on
  // the frame. Otherwise both would point to a name no longer in the list.
  x.ok("xml.deleteTag", R"({"name": "story"})");
  EXPECT_EQ(x.ok("xml.tags")["styleMap"], base::json::Value::parse(R"([["Heading","h2"]])"));
  EXPECT_EQ(x.doc().item(frame)->extras->xml_tag, "");
  // Leaving out `tag` removes the mapping of that style.
  x.ok("xml.mapStyle", R"({"style": "Heading"})");
  EXPECT_TRUE(x.doc().xml.style_map.empty());
  std::vector<std::string> names;
  for (const auto& t : x.doc().xml.tags) names.push_back(t.name);
  // Mapping a style created `h1` and `h2`, and both outlive their mappings. Only the explicit
  // deletion took `story` away.
  EXPECT_EQ(names, (std::vector<std::string>{"h1", "h2"}));
}

TEST(XmlTags, TagFrameAndStructureInReadingOrder) {
  XmlDoc x(2);
  // Made right to left and bottom to top: the order comes from the places alone.
  const auto on_second = x.frame("Second page", 20, 20, 1).first;
  // The two upper frames differ by 0.04 in height, and the left one is made after the right one
  // but must be listed before it.
  const auto right = x.frame("Right", 200, 10.05).first;
  const auto left = x.frame("Left\u2028line", 20, 10.01).first;
  const auto low = x.graphic("pic.png", "");
  for (const auto id : {on_second, right, left, low}) x.set_tag(id, "t");
  // Without `ids` the command works on the selection, so the `lead` tag below lands on the left
  // frame only.
  x.session.active()->selection = doc::Selection::of_items({left});
  EXPECT_EQ(error_of(x.run("xml.tag", R"({"tag": "a b"})")), "invalid parameters for `xml.tag`: `a b` isn't a valid XML name");
  // An explicit empty `ids` is not the same as a missing one: it does not fall back to the
  // selection, although the left frame is selected here.
  EXPECT_EQ(error_of(x.run("xml.tag", R"({"tag": "x", "ids": []})")), "invalid parameters for `xml.tag`: select objects to tag");
  x.ok("xml.tag", R"({"tag": "lead"})");
  const auto s = x.ok("xml.structure");
  EXPECT_EQ(s["root"], "Root");
  ASSERT_EQ(s["elements"].size(), 4U);
  // The line separator U+2028 in the story appears as a plain newline in the listed text.
  EXPECT_EQ(s["elements"][0], base::json::Value::parse(fmt::format(
                                  R"({{"tag":"lead","id":{},"kind":"text","text":"Left\nline"}})", left.value)));
  EXPECT_EQ(s["elements"][1]["id"], right.value);
  // A graphic reports null for its text, not an empty string, so it can be told from an empty text
  // frame.
  EXPECT_EQ(s["elements"][2], base::json::Value::parse(fmt::format(
                                  R"({{"tag":"t","id":{},"kind":"graphic","text":null}})", low.value)));
  // Made first but placed on the second page, so it comes last: the page counts before the
  // position on it.
  EXPECT_EQ(s["elements"][3]["id"], on_second.value);
  // No tag untags the selection.
  x.ok("xml.tag", "{}");
  // One of the four items lost its tag, and untagged items are left out of the structure.
  EXPECT_EQ(x.ok("xml.structure")["elements"].size(), 3U);
}

TEST(XmlTags, GroupsAreObjectsAndTheirMembersAreListed) {
  XmlDoc x;
  const auto member = x.frame("Inside", 40, 40).first;
  x.change([&](doc::Document& d) {
    auto& items = d.spread_mut(0).items;
    // This shared handle keeps the item alive after `pop_back`, so the same item, with its id, can
    // be moved into the group instead of being rebuilt.
    base::Shared<doc::Item> inner = items.back();
    items.pop_back();
    doc::Item group = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
    group.extras.make_mut().xml_tag = "box";
    doc::Content::Group g;
    g.items.emplace_back(std::move(inner));
    group.content.kind = std::move(g);
    items.emplace_back(std::move(group));
  });
  // The tag is set after the move, so the member must be reachable by its id inside the group.
  x.set_tag(member, "inner");
  const auto s = x.ok("xml.structure")["elements"];
  // The list is flat: the group comes first, then its member as an entry of its own.
  ASSERT_EQ(s.size(), 2U);
  EXPECT_EQ(s[0]["kind"], "object");
  EXPECT_EQ(s[1]["tag"], "inner");
  // The member is written as a sibling after `<box/>` and not inside it, so grouping does not show
  // as nesting in the output.
  EXPECT_EQ(x.exported(), std::string(k_decl) + "<Root>\n  <box/>\n  <inner>Inside</inner>\n</Root>\n");
}

TEST(XmlTagText, TagsTheRangeInOneStep) {
  XmlDoc x;
  const auto [frame, story] = x.frame("a b c\nd");
  x.set_tag(frame, "story");
  EXPECT_EQ(error_of(x.run("xml.tagText", R"({"tag": "em"})")), "invalid parameters for `xml.tagText`: select some text");
  // An empty range counts as no selection and gives the same message as having none.
  x.select_text(story, 2, 2);
  EXPECT_EQ(error_of(x.run("xml.tagText", R"({"tag": "em"})")), "invalid parameters for `xml.tagText`: select some text");
  // Offsets 2 to 3 cover just the `b` of `a b c`; the end is exclusive.
  x.select_text(story, 2, 3);
  EXPECT_EQ(error_of(x.run("xml.tagText", R"({"tag": "x²"})")),
            "invalid parameters for `xml.tagText`: `x²` isn't a valid XML name");
  // Counted after the refused attempts, so the difference below belongs to the successful command
  // alone.
  const std::size_t steps = x.session.active()->history.undo.size();
  x.ok("xml.tagText", R"({"tag": "em"})");
  // The command both adds `em` to the tag list and formats the text, yet one undo must take back
  // the two together.
  EXPECT_EQ(x.session.active()->history.undo.size(), steps + 1);
  // Just `em` is listed: the `story` tag was set directly on the frame by the test helper, which
  // does not touch the list.
  EXPECT_EQ(x.doc().xml.tags.size(), 1U);
  EXPECT_EQ(x.exported(), std::string(k_decl) + "<Root>\n  <story>a <em>b</em> c\nd</story>\n</Root>\n");
  // A null tag clears the run, and the three pieces of text join up again in the export.
  x.ok("xml.tagText", R"({"tag": null})");
  EXPECT_EQ(x.exported(), std::string(k_decl) + "<Root>\n  <story>a b c\nd</story>\n</Root>\n");
}

TEST(XmlTagText, AFailingFormatLeavesNoTagBehind) {
  XmlDoc x;
  const auto [frame, story] = x.frame("abc");
  // The selection has to be made while the story exists, because the removal below is meant to
  // leave it pointing to nothing.
  x.select_text(story, 0, 2);
  // The selected story goes away before the command runs: formatting it fails.
  x.change([&](doc::Document& d) { d.stories.make_mut().erase(story); });
  // Both baselines are taken after the story is erased, so that change is not counted against the
  // command.
  const doc::XmlSettings before = x.doc().xml;
  const std::size_t steps = x.session.active()->history.undo.size();
  EXPECT_NE(error_of(x.run("xml.tagText", R"({"tag": "em"})")), "");
  // A name added to the settings before the formatting failed would show up here.
  EXPECT_EQ(x.doc().xml, before);
  EXPECT_EQ(x.session.active()->history.undo.size(), steps);
}

TEST(XmlTagText, CharacterFormattingRefusesAnInvalidTag) {
  XmlDoc x;
  const auto [frame, story] = x.frame("abc");
  x.select_text(story, 0, 2);
  // Character formatting is a second way to set a tag on text, so it has to apply the same name
  // check as the XML commands.
  EXPECT_EQ(error_of(x.run("type.char", R"({"attrs": {"xmlTag": "em><x"}})")),
            "invalid parameters for `type.char`: `em><x` isn't a valid XML name");
  x.ok("type.char", R"({"attrs": {"xmlTag": "em"}})");
  // An empty string is accepted here although it is not a valid name, since it stands for no tag.
  x.ok("type.char", R"({"attrs": {"xmlTag": ""}})");
}

TEST(XmlExport, WritesTheFixedForm) {
  XmlDoc x;
  // With no root name stored, `Root` is used, and an empty document still gets an opening and a
  // closing tag on separate lines.
  EXPECT_EQ(x.exported(), std::string(k_decl) + "<Root>\n</Root>\n");
  x.change([](doc::Document& d) { d.xml.root = "book"; });
  EXPECT_EQ(x.exported(), std::string(k_decl) + "<book>\n</book>\n");
  // Holds the characters that are treated differently: `&`, `<` and the double quote are escaped,
  // the apostrophe and tab stay as they are, and the vertical tab is dropped.
  const auto [frame, story] = x.frame("A & B\nx < y \"q\" 'a'\ttab\u000bz");
  x.set_tag(frame, "story");
  const auto pic = x.graphic("pic.png", "/img/a&b.png", 20, 100);
  x.set_tag(pic, "fig");
  const auto bare = x.graphic("named.png", "", 20, 160);
  x.set_tag(bare, "fig");
  EXPECT_EQ(x.exported(), std::string(k_decl) +
                              "<book>\n  <story>A &amp; B\nx &lt; y &quot;q&quot; 'a'\ttabz</story>\n"
                              "  <fig href=\"file:///img/a&amp;b.png\"/>\n  <fig href=\"file://named.png\"/>\n</book>\n");
}

TEST(XmlExport, RefusesTextAnImportCouldNotReadBack) {
  XmlDoc x;
  // Two items are needed so that a limit can be passed partway through. The `&` grows to five
  // bytes when escaped, so the limit has to count written bytes, not story text.
  for (const int i : {0, 1}) {
    const auto [frame, story] = x.frame(fmt::format("story {} & more", i));
    x.set_tag(frame, "story");
  }
  const std::string whole = x.exported();
  // The second argument is the largest size allowed, and a result of exactly that size still
  // passes.
  const auto at_cap = export_xml(x.doc(), whole.size());
  ASSERT_TRUE(at_cap.has_value());
  EXPECT_EQ(at_cap->text, whole);
  // One byte less and the export returns an error instead of shortened text. The message quotes
  // the limit given, not the size reached.
  EXPECT_EQ(export_xml(x.doc(), whole.size() - 1).error(),
            fmt::format("the XML would be larger than the {} bytes an XML import reads", whole.size() - 1));
  // Refused after the first item already, and said in MiB for the real cap.
  EXPECT_EQ(export_xml(x.doc(), 40).error(), "the XML would be larger than the 40 bytes an XML import reads");
  // Without a second argument a default limit applies, which this small document is well below.
  EXPECT_TRUE(export_xml(x.doc()).has_value());
}

TEST(XmlExport, EscapesAndDropsWhatXmlCannotHold) {
  // Control characters and the two noncharacters vanish, a carriage return stays, and the stray
  // 0xFF byte becomes U+FFFD instead of making the output unreadable.
  EXPECT_EQ(esc("a\uFFFE\uFFFF\x01\x1f\r\"'&<>\xff\u00e9"), "a\r&quot;'&amp;&lt;&gt;\uFFFD\u00e9");
  // Checks both edges of the dropped range: U+E000 and U+E1FF go, while their neighbours U+D7FF
  // and U+E200 stay. U+2028 becomes a newline.
  EXPECT_EQ(plain("a\uE000\uE00B\uE1FFb\u2028c\uD7FF\uE200"), "ab\nc\uD7FF\uE200");
}

TEST(XmlExport, MappedParagraphsAndInlineElements) {
  XmlDoc x;
  const auto [frame, story] = x.frame("Title\nText with em\nmore");
  x.set_tag(frame, "story");
  x.add_styles({"Heading"}, {{"Heading", "h1"}});
  x.change([&](doc::Document& d) {
    doc::Story* s = d.story_mut(story);
    // The format is read, changed and written back, so the paragraph's other settings are kept.
    doc::ParaFormat f = s->para_format(0);
    f.style = "Heading";
    s->set_para_format(0, f);
    // One tag over two runs of different formatting, across the second paragraph break.
    s->format_chars(11, 17, [](doc::CharFormat& c) { c.over.set<doc::CharAttr::xml_tag>("em"); });
    // Offsets 11 to 17 cover `with e` and 17 to 21 cover `m`, the break and `mo`. The size differs
    // between the runs, yet the export must join `with e` and `m` into one element and split only
    // at the paragraph break.
    s->format_chars(17, 21, [](doc::CharFormat& c) { c.over.set<doc::CharAttr::xml_tag>("em").set<doc::CharAttr::size>(20.0); });
  });
  // As one paragraph has a mapped style, the story is written a paragraph per indented line.
  // Unmapped paragraphs get no element around them.
  EXPECT_EQ(x.exported(), std::string(k_decl) +
                              "<Root>\n  <story>\n    <h1>Title</h1>\n    Text <em>with em</em>\n    <em>mo</em>re\n"
                              "  </story>\n</Root>\n");
}

TEST(XmlExport, InvalidStoredNamesAreWrittenUntaggedWithAWarning) {
  XmlDoc x;
  const auto [frame, story] = x.frame("a b");
  const auto [other, other_story] = x.frame("kept", 20, 100);
  x.set_tag(frame, "em><x");
  x.set_tag(other, "ok");
  x.change([&](doc::Document& d) {
    // Stored names can be invalid when they were not set through the commands, so the export has
    // to check root, item and run again by itself.
    d.xml.root = "1root";
    d.story_mut(other_story)->format_chars(0, 2, [](doc::CharFormat& c) { c.over.set<doc::CharAttr::xml_tag>("x y"); });
  });
  const auto answer = x.ok("file.exportXml");
  // The frame with the bad tag is left out together with its text, as any untagged frame is. The
  // bad run loses only its element and keeps its text.
  EXPECT_EQ(answer["text"], std::string(k_decl) + "<Root>\n  <ok>kept</ok>\n</Root>\n");
  ASSERT_EQ(answer["warnings"].size(), 3U);
  // Warnings come in the order of writing: root, then item, then run.
  EXPECT_EQ(answer["warnings"][0], "`1root` isn't a valid XML name: the root written as Root");
  EXPECT_EQ(answer["warnings"][1], fmt::format("`em><x` isn't a valid XML name: item {} written untagged", frame.value));
  EXPECT_EQ(answer["warnings"][2], "`x y` isn't a valid XML name: a run of text written untagged");
  EXPECT_FALSE(x.ok("xml.tags").contains("warnings"));
}

TEST(XmlImport, PlacesElementsIntoTaggedFrames) {
  XmlDoc x;
  const auto [frame, story] = x.frame("old");
  x.set_tag(frame, "story");
  const auto [untagged, untagged_story] = x.frame("stays", 20, 100);
  // Two `story` elements meet a single tagged frame: the first is placed and the second is counted
  // as unmatched, not appended.
  EXPECT_EQ(x.ok("file.importXml", R"({"text": "<Root><story>  Hello &amp; bye  </story><story>two</story></Root>"})"),
            base::json::Value::parse(R"({"placed":1,"unmatched":1})"));
  EXPECT_EQ(x.text(story), "Hello & bye");
  EXPECT_EQ(x.text(untagged_story), "stays");
  // The cases run one after another on the same frame, each replacing the text of the last.
  // Prefixes are ignored in matching, an undeclared entity yields nothing, and a declared encoding
  // does not stop the text from being read as UTF-8. Spaces are trimmed on each line and blank
  // lines at the end go, so ` one \n  two  \n\n` gives `one\ntwo`.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<Root><ns:story>&nbsp;x&#x41;<![CDATA[<&>]]></ns:story></Root>", "xA<&>"},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><Root><story>é</story></Root>", "é"},
      {"<Root><story> one \n  two  \n\n</story></Root>", "one\ntwo"},
      {"<Root><story/></Root>", ""},
      {"<Root><story>a\uE00B\uE1FFb\uE200</story></Root>", "ab\uE200"},
      {"<Root><story>lost<p/></story></Root>", "lost"},
  };
  for (const auto& [xml, text] : cases) {
    // The argument is built as a JSON value because the samples contain quotes and newlines that
    // would need escaping in a literal.
    x.ok_json("file.importXml", base::json::Value::object({{"text", xml}}));
    EXPECT_EQ(x.text(story), text) << xml;
  }
}

TEST(XmlImport, ChildrenOfMappedTagsBecomeStyledParagraphs) {
  XmlDoc x;
  const auto [frame, story] = x.frame("old");
  x.set_tag(frame, "story");
  x.add_styles({"Heading"}, {{"Heading", "h1"}});
  // The `\n` inside the raw string is a JSON escape, so the last heading really contains a line
  // break.
  x.ok("file.importXml", R"({"text": "<Root><story><h1> T </h1><p>x</p><note><b>y</b></note><h1>a\nb</h1></story></Root>"})");
  const doc::Story& s = *x.doc().story(story);
  // The third paragraph is empty: `y` sits in a `<b>` inside `<note>`, and only a child's own
  // direct text is taken.
  EXPECT_EQ(s.text(), "T\nx\n\na\nb");
  std::vector<std::string> styles;
  for (std::size_t i = 0; i < s.para_count(); ++i) styles.push_back(s.para_format(i).style);
  // A child's style goes to its first paragraph only. The last heading spans two, so `a` is a
  // Heading and `b` is basic, as are the unmapped `p` and `note`.
  EXPECT_EQ(styles, (std::vector<std::string>{"Heading", "[Basic Paragraph]", "[Basic Paragraph]", "Heading",
                                              "[Basic Paragraph]"}));
  // The import replaces the text but leaves the story in its one frame.
  EXPECT_EQ(s.frames.size(), 1U);
}

TEST(XmlImport, RefusesMalformedTextAndChangesNothing) {
  XmlDoc x;
  const auto [frame, story] = x.frame("old");
  x.set_tag(frame, "story");
  // Five ways to be malformed: a mismatched end tag, a reference to character zero, an unclosed
  // root, empty input and a repeated attribute.
  for (const char* xml : {"<Root><a></b></Root>", "<Root><story>&#0;</story></Root>", "<Root>", "", "<Root><story a='1' a='2'/></Root>"}) {
    const std::string e = error_of(x.run_json("file.importXml", base::json::Value::object({{"text", xml}})));
    EXPECT_TRUE(e.starts_with("invalid parameters for `file.importXml`: not well-formed XML: ")) << e;
    // Checked after each case, so a refusal that had already cleared the frame would be caught at
    // once.
    EXPECT_EQ(x.text(story), "old");
  }
  EXPECT_EQ(error_of(x.run("file.importXml", "{}")), "invalid parameters for `file.importXml`: `path` or `text` required");
}

TEST(XmlImport, HostileInputLeaksNothingAndStaysSmall) {
  // The process id keeps test processes running at the same time from sharing the file.
  const std::string secret = ::testing::TempDir() + "xml-secret-" + std::to_string(::getpid()) + ".txt";
  {
    // The unnamed stream is closed at the end of the statement, so the content is on disk before
    // it is read.
    std::ofstream(secret) << "TOPSECRET";
  }
  std::string laughs = "<!DOCTYPE Root [<!ENTITY l0 \"lollollollollollollollollol\">";
  // Each level refers ten times to the one below, so `&l9;` would expand to 10^9 copies of `l0`.
  for (int i = 1; i < 10; ++i)
    laughs += fmt::format("<!ENTITY l{} \"{}\">", i, [&] {
      std::string r;
      for (int k = 0; k < 10; ++k) r += fmt::format("&l{};", i - 1);
      return r;
    }());
  laughs += "]><Root><story>&l9;x</story></Root>";
  // Entities contribute nothing to the text, whether they name a file, nest or contain markup. The
  // brackets and the trailing letters show that the text around a reference is still kept.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {fmt::format("<!DOCTYPE Root [<!ENTITY s SYSTEM \"file://{}\">]><Root><story>[&s;]</story></Root>", secret), "[]"},
      {fmt::format("<!DOCTYPE Root SYSTEM \"file://{}\"><Root><story>&s;y</story></Root>", secret), "y"},
      {laughs, "x"},
      {"<!DOCTYPE Root [<!ENTITY e \"<b>bold</b>\">]><Root><story a='&e;'>&e;&e;</story></Root>", ""},
  };
  for (const auto& [xml, text] : cases) {
    auto read = read_elements(xml);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), 1U);
    EXPECT_EQ((*read)[0].text, text);
    // What is kept never outgrows what was read.
    std::size_t kept = 0;
    // Adds up all names and texts held, children included, so an expansion stored anywhere in the
    // result would exceed the input size.
    for (const Element& e : *read) {
      kept += e.name.size() + e.text.size();
      for (const auto& [n, t] : e.children) kept += n.size() + t.size();
    }
    EXPECT_LE(kept, xml.size());
  }
  std::remove(secret.c_str());
}

TEST(XmlImport, ReadsFilesWithinTheCap) {
  XmlDoc x;
  const auto [frame, story] = x.frame("old");
  x.set_tag(frame, "story");
  const std::string path = ::testing::TempDir() + "xml-import-" + std::to_string(::getpid()) + ".xml";
  {
    std::ofstream(path) << "<Root><story>from file</story></Root>";
  }
  x.ok_json("file.importXml", base::json::Value::object({{"path", path}}));
  EXPECT_EQ(x.text(story), "from file");
  // Growing a file this way fills it with zero bytes, which gives an exact size without writing
  // the data.
  std::filesystem::resize_file(path, k_max_file_bytes);
  // At the cap the file is read (its zeros after the root end the text).
  EXPECT_EQ(x.ok_json("file.importXml", base::json::Value::object({{"path", path}}))["placed"], 1);
  // One byte over the limit is refused, and the message begins with the path instead of the usual
  // parameter prefix.
  std::filesystem::resize_file(path, k_max_file_bytes + 1);
  EXPECT_EQ(error_of(x.run_json("file.importXml", base::json::Value::object({{"path", path}}))),
            path + ": the file is too large to open");
  std::filesystem::remove(path);
  EXPECT_EQ(x.text(story), "from file");
}

TEST(XmlDtd, LoadValidateAndDelete) {
  XmlDoc x;
  // These are errors of availability, not of parameters: they depend on whether the document has a
  // DTD.
  EXPECT_EQ(error_of(x.run("xml.validate")), "command `xml.validate` is not available right now: load a DTD first");
  EXPECT_EQ(error_of(x.run("xml.deleteDtd")), "command `xml.deleteDtd` is not available right now: no DTD loaded");
  EXPECT_EQ(error_of(x.run("xml.loadDtd", R"({"text": "<!ENTITY x 'y'>"})")),
            "invalid parameters for `xml.loadDtd`: no element declarations");
  // The failed load left no trace, neither a root name nor a tag.
  EXPECT_TRUE(x.doc().xml.is_empty());
  const std::string dtd = "<!ELEMENT book (chapter+)><!ELEMENT chapter (title)><!ELEMENT title (#PCDATA)>";
  EXPECT_EQ(x.ok_json("xml.loadDtd", base::json::Value::object({{"text", dtd}}))["elements"], 3);
  // Loading the same DTD again reports the same count, and the tag list checked below still has
  // three entries, so names already present are not added twice.
  EXPECT_EQ(x.ok_json("xml.loadDtd", base::json::Value::object({{"text", dtd}}))["elements"], 3);
  EXPECT_EQ(x.doc().xml.root, "book");
  EXPECT_EQ(x.doc().xml.tags.size(), 3U);
  // An empty document is checked as an empty `book` element, which breaks the rule of at least one
  // chapter.
  EXPECT_EQ(x.ok("xml.validate"), base::json::Value::parse(
                                      R"~({"valid":false,"problems":[{"path":"book","message":"`book` contains nothing; the DTD asks for (chapter+)"}]})~"))
      << x.ok("xml.validate").dump();
  const auto [frame, story] = x.frame("T");
  x.set_tag(frame, "chapter");
  // With the default paragraph style mapped to `title`, the frame exports as a `chapter` holding
  // one `title`, just what the DTD asks for.
  x.change([](doc::Document& d) { d.xml.style_map.push_back({"[Basic Paragraph]", "title"}); });
  EXPECT_EQ(x.ok("xml.validate")["valid"], true) << x.ok("xml.validate").dump();
  x.ok("xml.deleteDtd");
  // Only the DTD goes: the root name it brought stays, and validation becomes unavailable again.
  EXPECT_EQ(x.doc().xml.root, "book");
  EXPECT_EQ(error_of(x.run("xml.validate")), "command `xml.validate` is not available right now: load a DTD first");
  // An element name the export could not write is no tag and no root.
  XmlDoc y;
  // The escape in the raw string is decoded by the JSON reader, so the first declared element is
  // `x²`.
  y.ok("xml.loadDtd", R"({"text": "<!ELEMENT x\u00b2 EMPTY><!ELEMENT ok EMPTY>"})");
  // The root stays unset and does not fall to `ok`, the next valid name.
  EXPECT_EQ(y.doc().xml.root, "");
  ASSERT_EQ(y.doc().xml.tags.size(), 1U);
  EXPECT_EQ(y.doc().xml.tags[0].name, "ok");
}

}  // namespace
}  // namespace vt::engine::cmd::xml
