// Change All moves the objects its matches hold: footnotes, anchored frames and index markers
// captured by groups, or matched literally and typed again, come back with their records, and plain
// characters never make an empty record.

#include "base/json.h"

#include <gtest/gtest.h>

#include "doc/anchored.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "engine/tests/find/find_kit.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::find {
namespace {

const std::string k_note = "\xEE\x80\x8A";    // U+E00A footnote
const std::string k_index = "\xEE\x80\x8D";   // U+E00D index reference
const std::string k_object = "\xEE\x80\x8E";  // U+E00E anchored object

/// "See¹, here² and there³." with a footnote at ¹, an anchored frame at ² and an index marker at ³.
struct Marked : Stage {
  doc::Footnote note;
  doc::AnchoredObject object;
  doc::IndexRef index;
  Marked() : Stage("See, here and there.") {
    change([&](doc::Document& d) {
      doc::Story& s = *d.story_mut(story);
      index.topics = {"There"};
      s.insert_index_ref(19, base::Shared<doc::IndexRef>(index));
      doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                       geom::shapes::rectangle({0, 0, 10, 10}));
      item.label = "inline";
      object = doc::AnchoredObject::make(std::move(item), {});
      s.insert_object(9, base::Shared<doc::AnchoredObject>(object));
      ASSERT_TRUE(s.insert_note(3, "The note.", {}));
      note = *s.notes.front();
    });
  }
};

TEST(FindMarks, GroupsMoveRecordsIntact) {
  Marked st;
  ASSERT_EQ(st.text().text(), "See" + k_note + ", here" + k_object + " and there" + k_index + ".");
  // Every mark moved after the punctuation that follows it.
  const std::string pattern = "([\\x{E00A}\\x{E00D}\\x{E00E}])([,.]| )";
  const auto r = st("find.change", base::json::Value{{"find", pattern}, {"grep", true}, {"change", "$2$1"}}.dump());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, (base::json::Value{{"count", 3}}));
  const doc::Story& s = st.text();
  EXPECT_EQ(s.text(), "See," + k_note + " here " + k_object + "and there." + k_index);
  ASSERT_EQ(s.notes.size(), 1u);
  EXPECT_EQ(*s.notes.front(), st.note);
  EXPECT_EQ(s.notes.front()->text.text(), "The note.");
  ASSERT_EQ(s.objects.size(), 1u);
  EXPECT_EQ(*s.objects.front(), st.object);
  ASSERT_EQ(s.index_refs.size(), 1u);
  EXPECT_EQ(*s.index_refs.front(), st.index);
  EXPECT_TRUE(st.doc().check().has_value());
  // Undo brings the marks back where they were, records and all.
  ASSERT_TRUE(st("edit.undo", "{}"));
  EXPECT_EQ(*st.text().notes.front(), st.note);
}

TEST(FindMarks, LiteralMatchTypedAgainKeepsItsNote) {
  Marked st;
  const auto r = st("find.change", base::json::Value{{"find", "See" + k_note}, {"change", k_note + "Look"}}.dump());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(st.text().text().substr(0, 7), k_note + "Look");
  ASSERT_EQ(st.text().notes.size(), 1u);
  EXPECT_EQ(*st.text().notes.front(), st.note);
}

TEST(FindMarks, RepeatedGroupCopiesUnderAFreshId) {
  Marked st;
  const auto r = st("find.change", base::json::Value{{"find", "(\\x{E00A})"}, {"grep", true}, {"change", "$1$1"}}.dump());
  ASSERT_TRUE(r) << r.error().text();
  const doc::Story& s = st.text();
  ASSERT_EQ(s.notes.size(), 2u);
  EXPECT_EQ(*s.notes[0], st.note);
  EXPECT_NE(s.notes[1]->id, st.note.id);
  EXPECT_EQ(s.notes[1]->text.text(), "The note.");
  EXPECT_TRUE(st.doc().check().has_value());
}

TEST(FindMarks, RepeatedObjectTakesAFreshItemId) {
  // The anchored frame of the stage, and one read from bare text with the record it makes.
  Marked st;
  Stage bare(k_object);
  for (Stage* stage : {static_cast<Stage*>(&st), &bare}) {
    const doc::AnchoredObject before = *stage->text().objects.front();
    const auto r = (*stage)("find.change",
                            base::json::Value{{"find", "(.)"}, {"grep", true}, {"caseSensitive", true}, {"change", "$1$1"}}.dump());
    ASSERT_TRUE(r) << r.error().text();
    const doc::Story& s = stage->text();
    ASSERT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(*s.objects[0], before);
    EXPECT_NE(s.objects[1]->item.id, before.item.id);
    EXPECT_EQ(s.objects[1]->item.label, before.item.label);
    const auto sound = stage->doc().check();
    EXPECT_TRUE(sound.has_value()) << EngineError::from(sound.error()).text();
  }
  // A look-ahead copies the frame after the match, which stays where it is.
  Marked ahead;
  const auto r = ahead("find.change",
                       base::json::Value{{"find", "here(?=(\\x{E00E}))"}, {"grep", true}, {"change", "$1here"}}.dump());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(ahead.text().text().substr(7, 11), " " + k_object + "here" + k_object);
  ASSERT_EQ(ahead.text().objects.size(), 2u);
  EXPECT_NE(ahead.text().objects[0]->item.id, ahead.text().objects[1]->item.id);
  const auto sound = ahead.doc().check();
  EXPECT_TRUE(sound.has_value()) << EngineError::from(sound.error()).text();
}

TEST(FindMarks, PlainCharactersMakeNoRecord) {
  Marked st;
  // A mark in the change-to text with no mark of its kind in the match: no record is made up.
  for (const bool grep : {false, true}) {
    const auto r = st("find.change", base::json::Value{{"find", "here"}, {"grep", grep}, {"change", k_note + "x"}}.dump());
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(st.text().notes.size(), 1u);
    EXPECT_EQ(st.text().mark_count(doc::MarkKind::footnote), 1u);
    EXPECT_NE(st.text().text().find("\uFFFDx"), std::string::npos);
    ASSERT_TRUE(st("edit.undo", "{}"));
  }
  // A match that held a mark the change-to text drops loses it with its record.
  ASSERT_TRUE(st("find.change", base::json::Value{{"find", "See" + k_note}, {"change", "Saw"}}.dump()));
  EXPECT_TRUE(st.text().notes.empty());
  EXPECT_TRUE(st.doc().check().has_value());
}

}  // namespace
}  // namespace vt::engine::cmd::find
