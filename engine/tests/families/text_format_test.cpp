/*
 * Checks which stretches of text a formatting command acts on, and when a format kept for the next
 * typing applies. The fixture builds one document in which two frames share a story that holds a
 * footnote and a table, with a picture beside them. The tests overwrite the active state's
 * selection directly, without running commands, and then call the targeting and typing-format
 * functions on the session. Those functions answer from the selection and pending format of the
 * moment, so both must be in place before each question.
 */
#include "base/json.h"
#include "engine/cmd/text/format.h"

#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/table_grid.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::cmd::text {
namespace {

/// A page with two text frames threaded into one story "@s" holding "abcdef", a footnote after
/// "ab", and a 2 × 3 table at the end whose cells (0, 0) and (0, 1) are merged; a graphic frame.
struct Targets : ::testing::Test {
  Session session{command_registry()};
  doc::ItemId first, second, picture;
  doc::StoryId story;
  std::uint64_t note = 0, table = 7;
  void SetUp() override {
    doc::Document d = kit::document("Targets");
    std::tie(first, story) =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {50, 50}, d.default_layer(), "abcdef", {});
    const auto [other, other_story] =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 60}, {50, 110}, d.default_layer(), "", {});
    second = other;
    // The second frame arrives with a story of its own. Threading it means pointing the frame at
    // the shared story, listing it among that story's frames and erasing the story left without a
    // frame, so that the links agree in both directions before the check below.
    d.update_item(second, [&](doc::Item& item) { item.content.text_frame_mut()->story = story; });
    d.story_mut(story)->frames.push_back(second);
    d.stories.make_mut().erase(other_story);
    doc::Story& s = *d.story_mut(story);
    note = *s.insert_note(2, "note text", {});
    doc::Table t = doc::Table::make(table, 2, 3, 0, 0, 90);
    t.cell_mut(0, 0)->text = doc::Story::with_text(doc::StoryId{0}, "merged", {});
    t.cell_mut(1, 2)->text = doc::Story::with_text(doc::StoryId{0}, "xy", {});
    // Row 0, column 0, one row by two columns, so (0, 1) is covered by (0, 0). A region holds
    // spans, whereas the CellRange used in the tests holds its last row and column.
    t.set_regions({{0, 0, 1, 2}});
    EXPECT_TRUE(s.insert_table(s.len(), std::move(t)));
    doc::Item box = doc::page_kit::box(d, 60, 80);
    picture = box.id;
    d.spread_mut(0).items.emplace_back(std::move(box));
    // The box went straight into the spread's item list, so an index built earlier would not hold
    // it.
    d.forget_item_index();
    ASSERT_TRUE(d.check().has_value());
    session.add_document(DocState(std::move(d)));
  }
  DocState& state() { return *session.active(); }
  // Read from the story, since the note and the table add to the six letters.
  std::size_t length() { return state().doc->story(story)->len(); }
};

TEST_F(Targets, FromCellsFramesAndText) {
  // Cells: the merged cell once, at its owner; each covers its whole text.
  state().selection.cells = doc::TableSel{story, table, doc::CellRange{0, 0, 1, 2}};
  std::vector<Target> got = format_targets(session);
  // Six cells less the covered one, row by row, so index 1 is already (0, 2).
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], (Target{doc::CellAddr{table, 0, 0}, story, 0, 6}));
  // An empty cell still yields a target, with an empty range.
  EXPECT_EQ(got[1], (Target{doc::CellAddr{table, 0, 2}, story, 0, 0}));
  EXPECT_EQ(got[4], (Target{doc::CellAddr{table, 1, 2}, story, 0, 2}));
  EXPECT_EQ(format_targets_pub(session), got);
  // A cell selection naming no table falls through to the frames.
  state().selection = doc::Selection::of_items({picture, first, second, doc::ItemId{424242}});
  state().selection.cells = doc::TableSel{story, 99, doc::CellRange{0, 0, 0, 0}};
  // Both frames show the same story, which is listed once over its whole length; the picture has
  // no text and the unknown id is skipped.
  EXPECT_EQ(format_targets(session), (std::vector<Target>{{std::nullopt, story, 0, length()}}));
  state().selection = doc::Selection::of_items({picture});
  EXPECT_TRUE(format_targets(session).empty());
  // Text: a backward range, and a caret in the footnote.
  state().selection = doc::Selection::of_text(doc::TextSel{story, 5, 1, first, {}});
  // The ends are put in order, so anchor 5 and focus 1 give 1 to 5.
  EXPECT_EQ(format_targets(session), (std::vector<Target>{{std::nullopt, story, 1, 5}}));
  state().selection = doc::Selection::of_text(doc::TextSel{story, 3, 3, first, doc::CellAddr::footnote(note)});
  EXPECT_EQ(format_targets(session), (std::vector<Target>{{doc::CellAddr::footnote(note), story, 3, 3}}));
  // With no document open there is nothing to format, and neither call fails.
  Session empty{command_registry()};
  EXPECT_TRUE(format_targets(empty).empty());
  EXPECT_EQ(typing_format(empty), nullptr);
}

TEST_F(Targets, TypingFormatInEffectOnlyWhereItWasMade) {
  const doc::TextSel at{story, 3, 3, first, {}};
  state().selection = doc::Selection::of_text(at);
  auto pending = std::make_shared<TypingFormat>();
  pending->selection = at;
  pending->attrs.set_size(30.0);
  pending->doc_view = state().view_id;
  session.typing_format = pending;
  EXPECT_EQ(typing_format(session), pending.get());
  // The frame is not compared; the uid may change (recovery) without losing it.
  state().selection.text->frame = second;
  state().uid = new_uid();
  EXPECT_EQ(typing_format(session), pending.get());
  struct Case {
    const char* what;
    doc::TextSel sel;
  };
  const Case off[] = {
      {"another offset", {story, 4, 4, first, {}}},
      {"a range", {story, 3, 4, first, {}}},
      {"another story", {doc::StoryId{story.value + 1000}, 3, 3, first, {}}},
      {"the footnote", {story, 3, 3, first, doc::CellAddr::footnote(note)}},
  };
  for (const Case& c : off) {
    state().selection = doc::Selection::of_text(c.sel);
    EXPECT_EQ(typing_format(session), nullptr) << c.what;
  }
  state().selection = doc::Selection::of_items({first});
  EXPECT_EQ(typing_format(session), nullptr) << "no text selection";
  state().selection = doc::Selection::of_text(at);
  pending->doc_view = state().view_id + 1;
  EXPECT_EQ(typing_format(session), nullptr) << "another document state";
  pending->doc_view = state().view_id;
  // A mismatch only hides the pending format without dropping it, so returning to the same place
  // brings it back.
  EXPECT_EQ(typing_format(session), pending.get()) << "held all along";
  // A nested text matches only the same cell.
  const doc::CellAddr cell{table, 1, 2};
  pending->selection = doc::TextSel{story, 1, 1, {}, cell};
  state().selection = doc::Selection::of_text(doc::TextSel{story, 1, 1, {}, doc::CellAddr{table, 1, 1}});
  EXPECT_EQ(typing_format(session), nullptr);
  state().selection = doc::Selection::of_text(doc::TextSel{story, 1, 1, {}, cell});
  EXPECT_EQ(typing_format(session), pending.get());
  drop_typing_format(session);
  EXPECT_EQ(session.typing_format, nullptr);
}

TEST_F(Targets, MergeClearsAfterSettingAndTheEffectiveFormat) {
  doc::Document d = *state().doc;
  d.story_mut(story)->format_chars(0, 2, [](doc::CharFormat& f) {
    f.over.set_fill("Red");
    f.over.set_tracking(50.0);
  });
  state().doc = base::Shared<doc::Document>(std::move(d));
  TypingFormat pending;
  pending.attrs.set_size(30.0).set_tracking(10.0).set_fill("Blue");
  // Tracking is both set and cleared, kerning is cleared without being set, and the last name
  // matches no attribute and is passed over.
  pending.cleared = {"tracking", "kerning", "noSuchAttribute"};
  doc::CharAttrs attrs;
  attrs.set_fill("Red").set_tracking(50.0).set_leading(doc::Leading{});
  apply_typing_format(attrs, pending);
  EXPECT_EQ(*attrs.fill(), "Blue");
  EXPECT_EQ(*attrs.size(), 30.0);
  EXPECT_EQ(attrs.tracking(), nullptr);  // set and cleared: cleared
  EXPECT_NE(attrs.leading(), nullptr);
  // In effect at a caret after "ab": the format typed there, with the pending one.
  const doc::TextSel caret{story, 2, 2, first, {}};
  state().selection = doc::Selection::of_text(caret);
  pending.selection = caret;
  pending.doc_view = state().view_id;
  // The session gets a copy here, so later changes go through `session.typing_format` and leave
  // `pending` alone.
  session.typing_format = std::make_shared<TypingFormat>(pending);
  auto at_caret = effective_char_format(session, {std::nullopt, story, 2, 2});
  ASSERT_TRUE(at_caret);
  EXPECT_EQ(*at_caret->over.fill(), "Blue");
  EXPECT_EQ(at_caret->over.tracking(), nullptr);
  // A one-character range is that character's own format: not the caret's pending one.
  auto one = effective_char_format(session, {std::nullopt, story, 1, 2});
  ASSERT_TRUE(one);
  // The range has two different ends, so the pending format stays out and the stored Red and 50
  // come back.
  EXPECT_EQ(*one->over.fill(), "Red");
  EXPECT_EQ(*one->over.tracking(), 50.0);
  // The table is 2 by 3, so cell (5, 5) does not exist; the error names the story, not the cell.
  const auto missing = effective_char_format(session, {doc::CellAddr{table, 5, 5}, story, 0, 0});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), fmt::format("no such story s{}", story.value));
  // Renames follow in the four colour references, in the document it was made in only.
  session.typing_format->attrs.set_stroke("Blue").set_underline_color("Blue").set_strikethrough_color("Green");
  rename_typing_swatch(session, "Blue", "Navy");
  EXPECT_EQ(*session.typing_format->attrs.fill(), "Navy");
  EXPECT_EQ(*session.typing_format->attrs.stroke(), "Navy");
  EXPECT_EQ(*session.typing_format->attrs.underline_color(), "Navy");
  EXPECT_EQ(*session.typing_format->attrs.strikethrough_color(), "Green");
  // The format now belongs to another document state, so its Navy must not become Teal.
  session.typing_format->doc_view += 1;
  rename_typing_swatch(session, "Navy", "Teal");
  EXPECT_EQ(*session.typing_format->attrs.fill(), "Navy");
}

}  // namespace
}  // namespace vt::engine::cmd::text
