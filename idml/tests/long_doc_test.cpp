/*
 * Runs the importer over hand-made IDML elements for the features of long documents:
 * cross-reference formats, text variables, the table of contents and the index. Each test builds a
 * list of top-level elements, passes it to Importer::run and then reads the importer's public
 * results. Those are the converted objects and the maps that lead from an element's Self to its
 * result, such as xref_format_refs, text_variable_refs and story_refs. Several inputs break a rule
 * on purpose, to pin down what is dropped, replaced by a default, clamped or kept as read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/mark_records.h"
#include "doc/text_variable.h"
#include "idml/import/importer.h"

namespace vt::idml::import {
namespace {

using xml::El;

El block(std::string_view type) { return El::make("BuildingBlock").attr("BlockType", type); }

// EXPECT_TRUE is needed here because the ASSERT macros return without a value and so compile only
// in functions returning void. After a failed run the caller still gets the importer.
Importer run(std::vector<El> list) {
  Importer im({}, {});
  EXPECT_TRUE(im.run(list));
  return im;
}

// The result points into the importer's own vector, so it is valid only while that importer lives
// and the vector is unchanged. It is null if no format has the name.
const doc::XrefFormat* format_named(const Importer& im, std::string_view name) {
  const auto it = std::ranges::find(im.xref_formats, name, &doc::XrefFormat::name);
  return it == im.xref_formats.end() ? nullptr : &*it;
}

TEST(IdmlLongDoc, CrossReferenceFormatsAndTheirBlocks) {
  // The importer starts out with the default formats. Of the three formats read, "Page Number"
  // takes the place of a default and the other two are appended, hence defaults + 2.
  const std::size_t defaults = doc::xref::default_formats().size();
  std::vector<El> list;
  list.push_back(El::make("CrossReferenceFormat").attr("Self", "x1").attr("Name", "Page Number")
                     .child(block("CustomStringBuildingBlock").attr("CustomText", "p. "))
                     .child(block("PageNumberBuildingBlock")));
  // This format has no Name and is stored as "Format". Of its nine blocks seven give a tag: the
  // unknown one is skipped, and the custom text "$ID/" is empty once its prefix is removed.
  list.push_back(El::make("CrossReferenceFormat").attr("Self", "x2")
                     .child(block("PartialParagraphBuildingBlock").attr("AppliedDelimiter", "."))
                     .child(block("CustomStringBuildingBlock").attr("CustomText", "$ID/"))
                     .child(block("UnknownBuildingBlock"))
                     .child(block("FullParagraphBuildingBlock"))
                     .child(block("ParagraphNumberBuildingBlock"))
                     .child(block("ParagraphTextBuildingBlock"))
                     .child(block("ChapterNumberBuildingBlock"))
                     .child(block("FileNameBuildingBlock"))
                     .child(block("BookmarkNameBuildingBlock")));
  // Texts the definition would read as tags or that would end the tag early.
  list.push_back(El::make("CrossReferenceFormat").attr("Self", "x3").attr("Name", "Odd")
                     .child(block("CustomStringBuildingBlock").attr("CustomText", "a<pageNum />b"))
                     .child(block("PartialParagraphBuildingBlock").attr("AppliedDelimiter", "\">").attr("IncludeDelimiter", "true")));
  const Importer im = run(std::move(list));
  ASSERT_EQ(im.xref_formats.size(), defaults + 2) << "a format named like a default replaces it in place";
  EXPECT_EQ(format_named(im, "Page Number")->definition, "p. <pageNum />");
  EXPECT_EQ(format_named(im, "Format")->definition,
            R"(<partialPara delim="." includeDelim="false" /><fullPara /><paraNum /><paraText /><chapNum /><fileName /><txtAnchrName />)");
  // The text "a<pageNum />b" loses its angle brackets and so stays plain text instead of turning
  // into a page number tag. The delimiter loses both its quote and its bracket, which leaves it
  // empty.
  EXPECT_EQ(format_named(im, "Odd")->definition, R"(apageNum /b<partialPara delim="" includeDelim="true" />)");
  EXPECT_EQ(im.xref_format_refs.at("x1"), "Page Number");
  EXPECT_EQ(im.xref_format_refs.at("x2"), "Format");
  // Two blocks of the format lost characters, yet there is one warning, because it is given per
  // format.
  ASSERT_EQ(im.warnings.entries().size(), 1u);
  EXPECT_EQ(im.warnings.entries()[0], "cross-reference format Odd: the characters < and > of its texts and \" of its "
                                      "delimiters cannot be held by a definition and were left out");
}

// Self doubles as the name, so a test can look a variable up by one string. Without `prefs` the
// variable has no settings element, which tests the defaults of its type.
El variable(std::string_view self, std::string_view type, std::optional<El> prefs = std::nullopt) {
  El v = El::make("TextVariable").attr("Self", self).attr("Name", self).attr("VariableType", type);
  if (prefs) v.push(std::move(*prefs));
  return v;
}

TEST(IdmlLongDoc, TextVariablesOfEveryKind) {
  std::vector<El> list;
  list.push_back(variable("custom", "CustomTextType", El::make("CustomTextVariablePreference").attr("Contents", "Hi")
                                                           .attr("TextBefore", "<").attr("TextAfter", ">")));
  list.push_back(variable("file", "FileNameType", El::make("FileNameVariablePreference").attr("IncludeExtension", "true")));
  list.push_back(variable("path", "FileNameType", El::make("FileNameVariablePreference").attr("IncludePath", "true")));
  // An empty date format falls back to MM/dd/yy, just as the missing settings element of "out"
  // does.
  list.push_back(variable("made", "CreationDateType", El::make("DateVariablePreference").attr("Format", "")));
  list.push_back(variable("changed", "ModificationDateType", El::make("DateVariablePreference").attr("Format", "yyyy")));
  list.push_back(variable("out", "OutputDateType"));
  list.push_back(variable("chapter", "ChapterNumberType"));
  list.push_back(variable("last", "LastPageNumberType", El::make("PageNumberVariablePreference").attr("Scope", "SectionScope")));
  list.push_back(variable("head", "MatchParagraphStyleType", El::make("MatchParagraphStylePreference")
                                                                 .attr("AppliedParagraphStyle", "ParagraphStyle/Head")
                                                                 .attr("SearchStrategy", "LastOnPage")));
  // No search strategy is given, so the running header is expected to use the first match on the
  // page.
  list.push_back(variable("chars", "MatchCharacterStyleType", El::make("MatchCharacterStylePreference")
                                                                  .attr("AppliedCharacterStyle", "CharacterStyle/Em")));
  list.push_back(variable("nostyle", "MatchCharacterStyleType", El::make("MatchCharacterStylePreference")));
  // This type and the untyped variable after it are dropped, so 11 of the 13 elements remain. Both
  // stand last, which leaves the indexes checked below unaffected.
  list.push_back(variable("xref", "XrefChapterNumberType"));
  list.push_back(El::make("TextVariable").attr("Self", "untyped"));
  const Importer im = run(std::move(list));
  ASSERT_TRUE(im.text_variables);
  const doc::TextVariableList& v = *im.text_variables;
  using namespace doc::var_kind;
  ASSERT_EQ(v.size(), 11u);
  EXPECT_EQ(v[0].kind, doc::VarKind{Custom{"Hi"}});
  EXPECT_EQ(v[0].before, "<");
  EXPECT_EQ(v[0].after, ">");
  EXPECT_EQ(v[1].kind, doc::VarKind{FileName{true}});
  // Settings the model's own kind does not express are kept as the type, the settings element and
  // name-value pairs, so nothing read is lost.
  const auto* path = std::get_if<Imported>(&v[2].kind);
  ASSERT_NE(path, nullptr) << "a file name with its path is kept as read";
  EXPECT_EQ(path->variable_type, "FileNameType");
  EXPECT_EQ(path->settings_element, "FileNameVariablePreference");
  EXPECT_EQ(path->settings, (std::vector<std::array<std::string, 2>>{{"IncludePath", "true"}}));
  EXPECT_EQ(v[3].kind, doc::VarKind{CreationDate{"MM/dd/yy"}});
  EXPECT_EQ(v[4].kind, doc::VarKind{ModificationDate{"yyyy"}});
  EXPECT_EQ(v[5].kind, doc::VarKind{OutputDate{"MM/dd/yy"}});
  EXPECT_EQ(v[6].kind, doc::VarKind{ChapterNumber{}});
  // The flag is true because the scope is a section.
  EXPECT_EQ(v[7].kind, doc::VarKind{LastPageNumber{true}});
  // The last member tells the two kinds of style apart: false for a paragraph style, true for a
  // character style.
  EXPECT_EQ(v[8].kind, (doc::VarKind{RunningHeader{"Head", doc::Use::last_on_page, false}}));
  EXPECT_EQ(v[9].kind, (doc::VarKind{RunningHeader{"Em", doc::Use::first_on_page, true}}));
  EXPECT_NE(std::get_if<Imported>(&v[10].kind), nullptr) << "a running header without a style is kept as read";
  // A reference is the variable's index in the list, so the order of the list must not change once
  // references exist.
  EXPECT_EQ(im.text_variable_refs.at("chapter"), 6u);
  EXPECT_FALSE(im.text_variable_refs.contains("xref"));
}

TEST(IdmlLongDoc, TheVariableListHoldsAtMost256) {
  // The first round fills the list exactly and the second offers one variable too many. Both must
  // end with the same size.
  for (const std::size_t n : {k_max_text_variables, k_max_text_variables + 1}) {
    std::vector<El> list;
    for (std::size_t i = 0; i < n; ++i) list.push_back(variable(fmt::format("v{}", i), "ChapterNumberType"));
    // The instance names v255, the last variable that fits in either round.
    list.push_back(El::make("Story").attr("Self", "st").child(El::make("ParagraphStyleRange").child(
        El::make("TextVariableInstance").attr("AssociatedTextVariable", "v255").attr("ResultText", "9"))));
    const Importer im = run(std::move(list));
    EXPECT_EQ(im.text_variables->size(), k_max_text_variables);
    // The story holds only the variable's mark, not the result text "9". Index 255 is 0xFF, the
    // low byte of the expected code point U+E1FF.
    EXPECT_EQ(im.stories.begin()->second.text(), base::utf8::encode(0xE1FF)) << "the 256th variable's mark";
  }
}

El toc_entry(std::string_view name, std::string_view level) {
  return El::make("TOCStyleEntry").attr("Name", name).attr("Level", level);
}

TEST(IdmlLongDoc, TheTableOfContentsOfTheFirstAppliedStyle) {
  // A function and not a shared vector, because the list is needed twice and each run takes its
  // own.
  const auto base = [] {
    std::vector<El> list;
    list.push_back(El::make("TOCStyle").attr("Self", "unused").child(toc_entry("A", "1")));
    list.push_back(El::make("TOCStyle").attr("Self", "nameless").child(toc_entry("A", "1")));
    list.push_back(El::make("Story").attr("AppliedTOCStyle", "nameless"));
    return list;
  };
  EXPECT_FALSE(run(base()).toc) << "a style no story applies, and one a story without Self applies, give none";
  std::vector<El> list = base();
  // The title contains a line feed and a paragraph separator. Both are removed, which gives
  // "Contents!".
  El style = El::make("TOCStyle").attr("Self", "toc").attr("Title", "Con\ntents\u2029!").attr("CreatePdfBookmarks", "true")
                 .attr("TitleStyle", "ParagraphStyle/$ID/NormalParagraphStyle");
  // Level 12 is above the range and is clamped to 9, while level 0 of the next entry is raised to
  // 1.
  style.push(toc_entry("$ID/NormalParagraphStyle", "12").attr("Separator", "^t").attr("PageNumberPosition", "BeforeEntry")
                 .attr("Sort", " true "));
  style.push(toc_entry("Head", "0").attr("Separator", ". ").attr("PageNumberPosition", "NoPageNumber")
                 .attr("FormatStyle", "ParagraphStyle/$ID/NormalParagraphStyle").attr("PageNumberStyle", "CharacterStyle/Gone"));
  style.push(El::make("TOCStyleEntry").attr("Level", "2"));
  // With the two named entries above these make 72, more than the list may hold. The level "+3"
  // reads as 3.
  for (int i = 0; i < 70; ++i) style.push(toc_entry(fmt::format("S{}", i), "+3"));
  list.push_back(std::move(style));
  // A second story applies this style, but the first style applied by a story with a Self has
  // already been chosen.
  list.push_back(El::make("TOCStyle").attr("Self", "later").child(toc_entry("B", "1")));
  list.push_back(El::make("Story").attr("Self", "st").attr("AppliedTOCStyle", "toc"));
  list.push_back(El::make("Story").attr("Self", "st2").attr("AppliedTOCStyle", "later"));
  const Importer im = run(std::move(list));
  ASSERT_TRUE(im.toc);
  const doc::Toc& t = *im.toc;
  EXPECT_EQ(t.story, im.story_refs.at("st"));
  EXPECT_EQ(t.title, "Contents!");
  EXPECT_TRUE(t.create_bookmarks);
  // Page numbers stay on for the table as a whole although one entry turns its own off.
  EXPECT_TRUE(t.page_numbers);
  EXPECT_EQ(t.title_style, "[Basic Paragraph]");
  ASSERT_EQ(t.entries.size(), k_max_toc_entries);
  // The entry gives the bare name with its prefix and the title style a full reference, and both
  // lead to the same model name.
  EXPECT_EQ(t.entries[0].style, "[Basic Paragraph]");
  EXPECT_EQ(t.entries[0].level, 9);
  EXPECT_EQ(t.entries[0].separator, std::nullopt) << "a tab is the default";
  EXPECT_EQ(t.entries[0].page_number, doc::TocPageNumber::before);
  EXPECT_TRUE(t.entries[0].sort);
  EXPECT_EQ(t.entries[1].level, 1);
  EXPECT_EQ(t.entries[1].separator, ". ");
  EXPECT_EQ(t.entries[1].page_number, doc::TocPageNumber::none);
  EXPECT_EQ(t.entries[1].entry_style, "[Basic Paragraph]");
  EXPECT_EQ(t.entries[1].page_number_style, std::nullopt) << "a character style the document lacks";
  EXPECT_EQ(t.entries[2].style, "S0") << "an entry without a name is left out";
  EXPECT_EQ(t.entries[2].level, 3);
  // The two named entries and S0 to S61 make 64, so the entries past the limit are cut from the
  // end.
  EXPECT_EQ(t.entries.back().style, "S61");
}

TEST(IdmlLongDoc, IndexTopicsSortOrdersAndCrossReferences) {
  El index = El::make("Index");
  El animals = El::make("Topic").attr("Self", "a").attr("Name", "Animals");
  El cats = El::make("Topic").attr("Self", "c").attr("Name", "Cats").attr("SortOrder", "cats");
  cats.push(El::make("Topic").attr("Self", "k").attr("Name", "Kittens").attr("SortOrder", "kit"));
  animals.push(std::move(cats));
  animals.push(El::make("CrossReference").attr("ReferencedTopic", "c").attr("CrossReferenceType", "SeeAlso"));
  index.push(std::move(animals));
  El plants = El::make("Topic").attr("Self", "p").attr("Name", "Plants");
  // This repeats the Self of "Cats" under another parent, to show which topic a reference to "c"
  // finds.
  plants.push(El::make("Topic").attr("Self", "c").attr("Name", "Cacti"));
  plants.push(El::make("CrossReference").attr("ReferencedTopic", "a").attr("CrossReferenceType", "See"));
  // The target does not exist and no type is given. The entry is still kept, as a plain "see" with
  // an empty text.
  plants.push(El::make("CrossReference").attr("ReferencedTopic", "gone"));
  index.push(std::move(plants));
  std::vector<El> list;
  list.push_back(std::move(index));
  // An empty story comes first, so that the choice of the first story with text is really tested.
  list.push_back(El::make("Story").attr("Self", "empty"));
  list.push_back(El::make("Story").attr("Self", "st").child(El::make("Content").text("x")));
  Importer im({}, {});
  ASSERT_TRUE(im.run(list));
  // Names and sort orders run in parallel from the top topic down. "Animals" has no sort order and
  // gets an empty text, which keeps the positions aligned.
  EXPECT_EQ(im.index_topics.at("k"), (IndexTopic{{"Animals", "Cats", "Kittens"}, {"", "cats", "kit"}}));
  // No topic on this path has a sort order, so the list is empty instead of holding two empty
  // texts.
  EXPECT_EQ(im.index_topics.at("c"), (IndexTopic{{"Plants", "Cacti"}, {}})) << "the later topic of a Self wins";
  // The see and see-also entries go to the first story with text, in the order read.
  const doc::Story& s = im.stories.at(im.story_refs.at("st"));
  ASSERT_EQ(s.index_refs.size(), 3u);
  // The target reads "Plants: Cacti" although that topic comes after the cross-reference, so
  // targets are resolved only once all topics are known.
  EXPECT_EQ(*s.index_refs[0], (doc::IndexRef{{"Animals"}, {}, {doc::IndexRange::SeeAlso{"Plants: Cacti"}}}));
  EXPECT_EQ(*s.index_refs[1], (doc::IndexRef{{"Plants"}, {}, {doc::IndexRange::See{"Animals"}}}));
  EXPECT_EQ(*s.index_refs[2], (doc::IndexRef{{"Plants"}, {}, {doc::IndexRange::See{""}}}));
  // The story text has one three-byte mark for each index reference, all placed before the
  // original "x". Marks and references must stay equal in number.
  EXPECT_EQ(s.text(), "\xEE\x80\x8D\xEE\x80\x8D\xEE\x80\x8Dx");
  EXPECT_EQ(s.check(), std::nullopt);
}

}  // namespace
}  // namespace vt::idml::import
