/*
 * Drives the story commands through scripts whose lines carry their own `$expect`, then looks at
 * the stored story, selection and undo history for what a reply does not show. Replacing and
 * setting text are checked for byte offsets, line ending conversion, formatting and the caret;
 * setting a direction for how its story is found; reading a story for agreement with the composer.
 * Fixtures that no script builds are made by copying the active document, editing the copy and
 * putting it back as a new shared object. The selection is set after that, and the commands act on
 * both.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "compose/cache.h"
#include "doc/document.h"
#include "engine/cmd/text/caret.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/layout_kit.h"
#include "engine/tests/families/text_kit.h"
#include "engine/tests/scenario.h"

namespace vt::engine::cmd::text {
namespace {
using kit::json_of;

// "aé中😀": characters of 1, 2, 3 and 4 bytes, 10 in all.
TEST(StoryReplaceRange, RefusesOffsetsOffBoundariesAndPastTheEnd) {
  StoryStage stage("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  // The doubled braces are for the formatter and come out single; `@s` is left for the stage to
  // fill in with the story's id.
  const auto refused = [](int start, int end) {
    return fmt::format(
        R"(story.replaceRange {{"story": @s, "start": {0}, "end": {1}, "text": "x", "$expect": {{"error": "invalid parameters for `story.replaceRange`: range {0}..{1} must be UTF-8 byte offsets on character boundaries, start <= end; the story is 10 bytes"}}}})",
        start, end);
  };
  std::string script;
  // The boundaries are 0, 1, 3, 6 and 10. So 2 falls inside the second character, 4 and 5 inside
  // the third, and 7 to 9 inside the fourth, while 11 is past the end. In 3..1 both offsets are
  // boundaries and only their order is wrong.
  for (const auto& [start, end] : {std::pair{2, 2}, {1, 4}, {1, 5}, {3, 7}, {3, 8}, {3, 9}, {0, 11}, {11, 11}, {3, 1}})
    script += refused(start, end) + "\n";
  // At the end, and with only "start" (an empty range there).
  script += R"(story.replaceRange {"story": @s, "start": 10, "end": 10, "text": "z", "$expect": {"result": {"length": 11}}}
story.replaceRange {"story": @s, "start": 1, "text": "-", "$expect": {"result": {"length": 12}}}
story.replaceRange {"story": @s, "start": 2, "end": 4, "text": "E\r\nF", "$expect": {"result": {"length": 13}}}
story.replaceRange {"story": "@s", "start": 0, "$expect": {"error": "invalid parameters for `story.replaceRange`: missing story"}}
story.replaceRange {"story": 987654, "$expect": {"error": "no such story s987654"}})";
  // The accepted lines build on each other: "z" at the end gives 11 bytes and "-" at 1 gives 12.
  // Then the two bytes at 2..4 give way to "E\r\nF", whose line ending is stored as one line feed,
  // so 12 - 2 + 3 = 13. The last two lines omit other parameters as well, which shows that the
  // story is checked first.
  const auto ran = stage(script);
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(stage.text().text(), "a-E\nF\xE4\xB8\xAD\xF0\x9F\x98\x80z");
}

TEST(StoryReplaceRange, KeepsTheFormattingAroundAndTheCaretOnABoundary) {
  StoryStage stage("abcdef");
  doc::Document d = *stage.session.active()->doc;
  // Only "cd" is enlarged, so the replaced range 2..6 starts in 20 pt text and ends in plain text.
  d.story_mut(stage.story)->format_chars(2, 4, [](doc::CharFormat& f) { f.over.set_size(20.0); });
  stage.session.active()->doc = base::Shared<doc::Document>(std::move(d));
  stage.session.active()->selection = doc::Selection::of_text(doc::TextSel{stage.story, 6, 6, {}, {}});
  // Four bytes go and two come, so the length is 6 - 4 + 2 = 4. The caret stood at 6, the end of
  // the replaced range, and moves to 4, the end of the new character.
  const auto ran = stage(R"(story.replaceRange {"story": @s, "start": 2, "end": 6, "text": "\u00e9", "$expect": {"result": {"length": 4}, "inspect": {"/selection/text/anchor": 4, "/selection/text/focus": 4}}})");
  ASSERT_TRUE(ran) << ran.error();
  // The new text takes the format at the start of the range it replaced, not the plain format of
  // "ef".
  EXPECT_EQ(*stage.text().format_after(2).over.size(), 20.0);
  EXPECT_EQ(stage.text().format_after(0).over.size(), nullptr);
}

TEST(StorySetText, OneFormatNoTablesAndTheCaretAtTheNewEnd) {
  StoryStage stage("first\nsecond paragraph");
  doc::Document d = *stage.session.active()->doc;
  doc::Story& s = *d.story_mut(stage.story);
  ASSERT_TRUE(s.insert_note(3, "a note", {}));
  // The length is read after the note went in, so the table lands at the true end of the story.
  ASSERT_TRUE(s.insert_table(s.len(), doc::Table::make(1, 1, 1, 0, 0, 50)));
  stage.session.active()->doc = base::Shared<doc::Document>(std::move(d));
  // The caret is inside the footnote, which the first command removes, so it has to come out into
  // the story's own text.
  stage.session.active()->selection =
      doc::Selection::of_text(doc::TextSel{stage.story, 2, 2, {}, doc::CellAddr::footnote(1)});
  // The offset stays at 2 through texts of 5, 2 and 3 bytes. It is a character boundary in each,
  // and the end of the text only in the second.
  const auto ran = stage(R"(story.setText {"story": @s, "text": "x\r\ny\u00e9", "$expect": {"result": null, "inspect": {"/selection/text/focus": 2}}}
story.setText {"story": @s, "text": "\u00e9", "$expect": {"inspect": {"/selection/text/anchor": 2}}}
story.setText {"story": @s, "text": "\u00e9z", "$expect": {"inspect": {"/selection/text/anchor": 2}}}
story.setText {"story": "@s", "text": "x", "$expect": {"error": "invalid parameters for `story.setText`: missing story"}})");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(stage.text().text(), "\xC3\xA9z");
  EXPECT_TRUE(stage.text().tables.empty());
  EXPECT_EQ(stage.text().notes.size(), 0u);
  EXPECT_FALSE(stage.session.active()->selection.text->cell);
}

TEST(StorySetDirection, FindsItsStoryAndRecordsEachTime) {
  StoryStage stage("abc");
  doc::Document d = *stage.session.active()->doc;
  doc::Item box = doc::page_kit::box(d, 300, 320);
  const doc::ItemId picture = box.id;
  d.spread_mut(0).items.emplace_back(std::move(box));
  d.forget_item_index();
  stage.session.active()->doc = base::Shared<doc::Document>(std::move(d));
  stage.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(stage.story, 1));
  // A picture frame gives "no story" even with a caret in a story, so a named frame does not fall
  // back to the selection. The line with story 2.5 reports the missing direction, which is
  // therefore checked before the story.
  const std::string script = fmt::format(R"(story.setDirection {{"story": @s, "direction": "rightToLeft"}}
story.get {{"$expect": {{"result": {{"id": @s, "length": 3, "direction": "rightToLeft", "paragraphs": 1, "frames": [@f], "vertical": false, "text": "abc", "overset": null, "lines": 1}}}}}}
story.setDirection {{"frame": @f, "direction": "rightToLeft"}}
story.setDirection {{"frame": {0}, "direction": "leftToRight", "$expect": {{"error": "invalid parameters for `story.setDirection`: no story"}}}}
story.setDirection {{"story": -1, "frame": {0}, "direction": "leftToRight", "$expect": {{"error": "invalid parameters for `story.setDirection`: no story"}}}}
story.setDirection {{"story": 2.5, "$expect": {{"error": "invalid parameters for `story.setDirection`: missing direction"}}}}
story.setDirection {{"story": 888888, "direction": "leftToRight", "$expect": {{"error": "no such story s888888"}}}}
story.get {{"frame": {0}, "$expect": {{"error": "invalid parameters for `story.get`: no story"}}}})",
                                         picture.value);
  const auto ran = stage(script);
  ASSERT_TRUE(ran) << ran.error();
  // Both accepted commands set the same direction, and the second is still recorded although it
  // changes nothing. The refused ones add no step.
  EXPECT_EQ(stage.session.active()->history.undo.size(), 2u);
  const auto up = stage(R"(story.setDirection {"story": @s, "direction": "up"})");
  ASSERT_FALSE(up);
  // Only the prefix and the offending value are checked, which is why this refusal is outside the
  // script with its exact messages.
  EXPECT_NE(up.error().find("invalid parameters for `story.setDirection`: "), std::string::npos) << up.error();
  EXPECT_NE(up.error().find("up"), std::string::npos) << up.error();
}

// "overset" is where the hidden text begins, as the composer has it.
TEST(StoryGet, OversetFromTheComposition) {
  std::string text;
  for (int k = 0; k < 40; ++k) text += "words that will not fit in the small frame ";
  // Forty repeats of 43 bytes make 1720, far more than a frame of 60 by 30 can show.
  StoryStage stage(text, {60, 30});
  // The command below gets no parameters, so it finds the story through this caret.
  stage.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(stage.story, 0));
  const CmdResult got = stage.session.execute("story.get", json_of("{}"));
  ASSERT_TRUE(got) << got.error().text();
  compose::cache::Cache* cache = composer_cache(stage.session);
  ASSERT_NE(cache, nullptr);
  const auto composed = cache->get(*stage.session.active()->doc, stage.story, compose::cache::ShownOn::none());
  ASSERT_TRUE(composed->overset);
  // Rules out a composition in which nothing fits: some text is shown before the hidden part
  // begins.
  EXPECT_GT(*composed->overset, 0u);
  // Compared with the composer's own figure and not a fixed number, which would depend on font
  // metrics.
  EXPECT_EQ((*got)["overset"], base::json::Value(*composed->overset));
  EXPECT_EQ((*got)["lines"], base::json::Value(composed->line_count()));
  // Saved and reopened, the story is as the commands left it.
  const auto reopened = layout_kit::reopen(*stage.session.active()->doc);
  ASSERT_TRUE(reopened) << reopened.error();
  EXPECT_EQ(reopened->story(stage.story)->text(), text);
}

}  // namespace
}  // namespace vt::engine::cmd::text
