// The document-wide records of notes, cross-references and the index, and how the document root
// stores them.

#include <gtest/gtest.h>

#include "doc/document_json.h"
#include "doc/endnote_options.h"
#include "doc/footnote_options.h"
#include "doc/index_options.h"
#include "doc/xref_format.h"
#include "json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;
using test_json::compact;
using test_json::read;

TEST(DocumentOptionsTest, DefaultsAreWrittenWithEveryKeyInOrder) {
  // Whole strings are compared, so key order and number spelling are pinned along with the values:
  // floating-point fields keep a decimal part (72.0) while startAt is a bare integer. In these raw
  // literals \t is a backslash and a letter, which is how JSON text escapes a tab.
  EXPECT_EQ(compact(FootnoteOptions{}),
            R"({"style":"arabic","startAt":1,"restart":"never","prefix":"","suffix":"","affixIn":"none",)"
            R"("refPosition":"superscript","refCharStyle":"[None]","paraStyle":"[Basic Paragraph]","separator":"\t",)"
            R"("spaceBefore":0.0,"spaceBetween":0.0,"firstBaseline":"leading","firstBaselineMin":0.0,)"
            R"("spanColumns":false,"rule":{"on":true,"weight":1.0,"color":"[Black]","tint":1.0,"width":72.0,)"
            R"("offset":0.0,"leftIndent":0.0}})");
  EXPECT_EQ(compact(EndnoteOptions{}),
            R"({"style":"arabic","startAt":1,"prefix":"","suffix":"","heading":"Endnotes",)"
            R"("headingStyle":"[Basic Paragraph]","paraStyle":"[Basic Paragraph]","separator":"\t"})");
  // An ordinary literal is needed here because the compiler must turn \xE2\x80\x93 into the three
  // UTF-8 bytes of an en dash. A raw literal would keep the backslashes.
  EXPECT_EQ(compact(IndexSpec{}),
            "{\"story\":0,\"title\":\"Index\",\"sectionHeadings\":true,\"runIn\":false,\"followingTopic\":\"  \","
            "\"betweenPages\":\", \",\"pageRange\":\"\xE2\x80\x93\",\"betweenEntries\":\"; \",\"beforeCrossRef\":\". \"}");
}

TEST(DocumentOptionsTest, AbsentKeysTakeTheirDefaults) {
  EXPECT_EQ(*read<FootnoteOptions>("{}"), FootnoteOptions{});
  EXPECT_EQ(*read<EndnoteOptions>("{}"), EndnoteOptions{});
  EXPECT_EQ(*read<IndexSpec>("{}"), IndexSpec{});

  FootnoteOptions paged;
  paged.restart = NoteRestart::page;
  // A key the record does not know is skipped without an error, so the result differs from the
  // defaults in restart alone.
  EXPECT_EQ(*read<FootnoteOptions>(R"({"restart": "page", "unknown": 3})"), paged);

  // A partial rule keeps the defaults of the keys it lacks; the array form fills trailing fields.
  FootnoteOptions thin;
  thin.rule.weight = 0.25;
  thin.style = NumberStyle::lower_roman;
  EXPECT_EQ(*read<FootnoteOptions>(R"({"style": "lowerRoman", "rule": {"weight": 0.25}})"), thin);
  // The array form assigns by position: "symbols" goes to style and 5 to start_at, and the six
  // fields after them keep their defaults. The order of the fields is therefore part of the stored
  // format.
  EndnoteOptions from_array;
  from_array.style = NumberStyle::symbols;
  from_array.start_at = 5;
  EXPECT_EQ(*read<EndnoteOptions>(R"(["symbols", 5])"), from_array);

  // A title that is present but empty stays empty. Only an absent key falls back to "Index".
  IndexSpec run_in;
  run_in.story = StoryId{42};
  run_in.run_in = true;
  run_in.title.clear();
  EXPECT_EQ(*read<IndexSpec>(R"({"runIn": true, "story": 42, "title": ""})"), run_in);
}

TEST(DocumentOptionsTest, FullyChangedRecordsRoundTrip) {
  FootnoteOptions f;
  f.style = NumberStyle::upper_letters;
  // 4294967295 is 2^32 - 1, the largest u32, so a detour through a signed 32-bit integer or a
  // float on the way out or back would show up as a changed value.
  f.start_at = 4294967295u;
  f.restart = NoteRestart::section;
  f.prefix = "(";
  f.suffix = ")";
  f.affix_in = AffixIn::both;
  f.ref_position = Position::ot_superscript;
  f.ref_char_style = "Note Ref";
  f.para_style = "Note";
  f.separator = ". ";
  f.space_before = 6.5;
  // 0.1 has no exact binary form. The comparison below is exact, so the writer has to print enough
  // digits for the reader to arrive at the same double; the 0.3f tint asks the same of a float.
  f.space_between = 0.1;
  f.first_baseline = FirstBaseline::cap_height;
  f.first_baseline_min = 3.0;
  f.span_columns = true;
  f.rule = {false, 0.5, "Sky", 0.3f, 144.0, -2.0, 12.0};
  EXPECT_EQ(*read<FootnoteOptions>(compact(f)), f);

  // The values follow member order and fill all eight members. A member added at the end would
  // silently keep its default here, so extend this list together with the record.
  EndnoteOptions e{NumberStyle::kanji, 7, "[", "]", "", "Head", "Body", " "};
  EXPECT_EQ(*read<EndnoteOptions>(compact(e)), e);

  IndexSpec i{StoryId{9}, "Register", false, true, " ", "/", "-", " | ", " \xE2\x80\x94 "};
  EXPECT_EQ(*read<IndexSpec>(compact(i)), i);
}

TEST(DocumentOptionsTest, BadValuesAreRefusedWithTheReadersTexts) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // The cases cover an unknown name, a number outside the type's range, a wrong type inside the
  // nested rule, and text that is not a record at all. The message for the nested tint says what
  // was expected but not where.
  const Case footnote_cases[] = {
      {R"({"restart": "daily"})", "unknown variant `daily`, expected one of `never`, `page`, `spread`, `section`"},
      {R"({"affixIn": "all"})", "unknown variant `all`, expected one of `none`, `reference`, `text`, `both`"},
      {R"({"startAt": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"rule": {"tint": "full"}})", "invalid type: string \"full\", expected f32"},
      {R"("never")", "invalid type: string \"never\", expected struct FootnoteOptions"},
  };
  for (const auto& c : footnote_cases) {
    SCOPED_TRACE(c.text);
    auto r = read<FootnoteOptions>(c.text);
    // A fatal check, so that error() is not asked of a result that holds a value.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
  EXPECT_EQ(read<EndnoteOptions>("3").error().message, "invalid type: integer `3`, expected struct EndnoteOptions");
  EXPECT_EQ(read<IndexSpec>(R"({"sectionHeadings": 1})").error().message,
            "invalid type: integer `1`, expected a boolean");
  // Options read straight from text refuse a repeated key.
  auto twice = json::read_text<EndnoteOptions>(R"({"heading": "a", "heading": "b"})");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message, "duplicate field `heading`");
}

TEST(DocumentOptionsTest, BuiltInCrossReferenceFormats) {
  const XrefFormatList formats = xref::default_formats();
  // The size is asserted first because the checks below index up to formats[10], the last of
  // eleven. They also fix the order of the list.
  ASSERT_EQ(formats.size(), 11u);
  EXPECT_EQ(formats[0], (XrefFormat{"Full Paragraph & Page Number", R"("<fullPara />" on page <pageNum />)"}));
  EXPECT_EQ(formats[4], (XrefFormat{"Paragraph Number & Page Number", "<paraNum /> on page <pageNum />"}));
  EXPECT_EQ(formats[8], (XrefFormat{"Page Number", "page <pageNum />"}));
  EXPECT_EQ(formats[10],
            (XrefFormat{"Partial Paragraph", R"("<partialPara delim=":" includeDelim="false" />")"}));
  // Each "& Page Number" format is its plain partner followed by the page.
  for (std::size_t i : {0u, 2u, 4u, 6u, 9u}) {
    // The pairs are 0/1, 2/3, 4/5, 6/7 and 9/10; entry 8, the bare page number, has no partner,
    // which is why the last pair starts at 9. For example, formats[4] is "<paraNum /> on page
    // <pageNum />", so formats[5] must be "<paraNum />".
    SCOPED_TRACE(formats[i].name);
    EXPECT_EQ(formats[i].name, formats[i + 1].name + " & Page Number");
    EXPECT_EQ(formats[i].definition, formats[i + 1].definition + " on page <pageNum />");
  }
  EXPECT_EQ(compact(formats[8]), R"({"name":"Page Number","definition":"page <pageNum />"})");
  for (std::string_view key : {"name", "definition"}) {
    SCOPED_TRACE(key);
    // The value is rebuilt on each pass so that exactly one key is missing. Both keys are required
    // here, unlike those of the option records, which fall back to defaults.
    json::Value v = json::to_value(formats[0]);
    v.erase(std::string(key));
    auto r = json::from_value<XrefFormat>(v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, fmt::format("missing field `{}`", key));
  }
}


// [SECTION] The document root

json::Value written_tree(const Document& d) {
  // EXPECT is used because the fatal ASSERT macros of gtest do not compile in a function that
  // returns a value.
  auto text = write_document(d);
  EXPECT_TRUE(text);
  auto tree = json::parse(*text);
  EXPECT_TRUE(tree);
  return *tree;
}

TEST(DocumentOptionsTest, RootWritesEmptyListsAndReadsOnlyAbsentKeysAsTheDefaults) {
  const Document fresh;
  EXPECT_EQ(*fresh.text_variables, vars::defaults());
  EXPECT_EQ(*fresh.xref_formats, xref::default_formats());
  const json::Value tree = written_tree(fresh);
  EXPECT_EQ(tree.at("textVariables").size(), 7u);
  EXPECT_EQ(tree.at("xrefFormats").size(), 11u);
  EXPECT_EQ(tree.at("footnoteOptions"), json::to_value(FootnoteOptions{}));
  EXPECT_EQ(tree.at("endnoteOptions"), json::to_value(EndnoteOptions{}));
  EXPECT_FALSE(tree.contains("index"));

  // Emptied lists are written as [] and stay empty.
  Document emptied;
  emptied.text_variables = TextVariableList{};
  emptied.xref_formats = XrefFormatList{};
  const json::Value empty_tree = written_tree(emptied);
  // The empty array has to be written out: an absent key reads as the built-in list, so leaving it
  // out would bring back seven variables and eleven formats on the next read.
  EXPECT_EQ(empty_tree.at("textVariables"), json::Value::array());
  EXPECT_EQ(empty_tree.at("xrefFormats"), json::Value::array());
  auto back = read_document(empty_tree);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(back->text_variables->empty());
  EXPECT_TRUE(back->xref_formats->empty());

  // A document written before these keys existed gets the defaults; "index": null is no index.
  json::Value older = tree;
  for (const char* key : {"textVariables", "xrefFormats", "footnoteOptions", "endnoteOptions"}) older.erase(key);
  older["index"] = nullptr;
  auto old = read_document(older);
  ASSERT_TRUE(old) << old.error().message();
  EXPECT_EQ(*old->text_variables, vars::defaults());
  EXPECT_EQ(*old->xref_formats, xref::default_formats());
  EXPECT_EQ(*old->footnote_options, FootnoteOptions{});
  EXPECT_EQ(*old->endnote_options, EndnoteOptions{});
  EXPECT_FALSE(old->index);
}

TEST(DocumentOptionsTest, RootKeepsChangedOptionsInTableOrder) {
  Document d;
  // make_mut gives write access to a value that may be shared with other documents, so this change
  // does not reach the defaults that fresh documents hold.
  d.footnote_options.make_mut().restart = NoteRestart::spread;
  d.endnote_options.make_mut().heading = "Notes";
  d.xref_formats.make_mut().push_back({"Chapter", "Chapter <chapNum />"});
  d.text_variables.make_mut().push_back(TextVariable::make("Edition", var_kind::Custom{"Second"}));
  d.index = IndexSpec{};
  d.index->story = StoryId{3};
  d.next_id = 3;

  auto text = write_document(d);
  ASSERT_TRUE(text);
  const std::string& t = *text;
  // The newline, two spaces and opening quote match only members of the root in the indented text,
  // so a nested key of the same name is not found. A missing key yields npos, the largest size_t,
  // which fails the comparison where that key stands on the left.
  const auto at = [&t](std::string_view key) { return t.find(fmt::format("\n  \"{}\"", key)); };
  EXPECT_LT(at("swatches"), at("endnoteOptions"));
  EXPECT_LT(at("endnoteOptions"), at("sections"));
  EXPECT_LT(at("sections"), at("textVariables"));
  EXPECT_LT(at("textVariables"), at("footnoteOptions"));
  EXPECT_LT(at("footnoteOptions"), at("xrefFormats"));
  EXPECT_LT(at("xrefFormats"), at("index"));
  EXPECT_LT(at("index"), at("created"));

  auto back = read_document_text(t);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back->footnote_options, *d.footnote_options);
  EXPECT_EQ(*back->endnote_options, *d.endnote_options);
  EXPECT_EQ(*back->xref_formats, *d.xref_formats);
  EXPECT_EQ(*back->text_variables, *d.text_variables);
  EXPECT_EQ(back->index, d.index);
  // Writing the document that was read must give the same bytes, which also covers root members
  // not compared one by one above.
  EXPECT_EQ(*write_document(*back), t);
}

TEST(DocumentOptionsTest, CopiesShareTheOptionsUntilOneChanges) {
  Document a;
  Document b = a;
  // same_object asks for identity, not equality: two separate but equal copies would fail here.
  EXPECT_TRUE(b.text_variables.same_object(a.text_variables));
  EXPECT_TRUE(b.xref_formats.same_object(a.xref_formats));
  EXPECT_TRUE(b.footnote_options.same_object(a.footnote_options));
  // Only the value being changed is split off. The original keeps startAt 1, and the endnote
  // options of the same copy are still shared.
  b.footnote_options.make_mut().start_at = 10;
  EXPECT_EQ(a.footnote_options->start_at, 1u);
  EXPECT_TRUE(b.endnote_options.same_object(a.endnote_options));
  // New documents share one copy of the built-in lists.
  EXPECT_TRUE(Document{}.text_variables.same_object(a.text_variables));
}

}  // namespace
}  // namespace vt::doc
