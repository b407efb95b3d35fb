/*
 * Checks how footnotes are numbered, composed, given room, placed and stacked, on stories where
 * note i has i + 1 lines, so the expected heights can be worked by hand. FakeComposer stands in
 * for real composition: it is handed to Notes as a NoteComposer, returns fixed line metrics and
 * records its calls. Notes carries state from call to call: number_refs advances a counter, place
 * adds notes to areas, reserve and earlier_columns_collide answer from what is held so far, and
 * finish writes the stacks into the composed frames. The order of calls within a test therefore
 * matters.
 */
#include "compose/notes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/fault.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/frame_record.h"
#include "compose/para_shape.h"
#include "compose/shape.h"
#include "compose/tests/spreads.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story.h"

namespace vt::compose::notes {
namespace {

// The expected height is the first note's last baseline, then for each later note the gap, its
// leading and its own baseline span, and finally the last note's descent. The three-note case
// gives 21 + 36.5 + 15.5 + 4 = 77. A note without lines has zero metrics, so as the last note it
// adds the gap alone and its zero descent replaces the 3 of the note above: 9 + 2 = 11.
struct StackCase {
  std::string_view name;
  std::vector<NoteMetrics> notes;
  double gap;
  double height;
};

TEST(NoteStack, Height) {
  // {first baseline, last baseline, first leading, last descent}
  const StackCase cases[] = {
      {"no notes, whatever the gap", {}, 7, 0},
      {"one line: baseline plus descent", {{9, 9, 12, 3}}, 7, 12},
      {"two one-line notes", {{9, 9, 12, 3}, {8, 8, 12, 2.5}}, 2, 9 + 2 + 12 + 0 + 2.5},
      {"three notes, the middle one of three lines",
       {{9, 21, 12, 3}, {8, 32, 11, 2}, {10, 10, 14, 4}},
       1.5,
       21 + (1.5 + 11 + 24) + (1.5 + 14 + 0) + 4},
      {"a note without lines", {{9, 9, 12, 3}, {}}, 2, 9 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(stack_height(c.notes, c.gap), c.height);
    // Placed notes must give the same height as bare metrics; only their metrics field is filled
    // in, so the height cannot depend on position or rect.
    std::vector<PlacedNote> placed(c.notes.size());
    for (std::size_t i = 0; i < placed.size(); ++i) placed[i].metrics = c.notes[i];
    EXPECT_DOUBLE_EQ(stack_height(placed, c.gap), c.height);
  }
}

// A reference needs both the mark character and story text of its own, so glyph 2 with text_len 0
// is passed over. The result holds glyph indexes, whereas the member Notes::refs_in returns note
// indexes.
TEST(NoteStack, ReferencesAreMarksOfStoryText) {
  std::vector<shape::Glyph> glyphs(4);
  glyphs[0].ch = U'a';
  glyphs[0].text_len = 1;
  glyphs[1].ch = k_footnote_mark;
  glyphs[1].text_len = 3;
  glyphs[2].ch = k_footnote_mark;  // generated copy
  glyphs[2].text_len = 0;
  glyphs[3].ch = k_footnote_mark;
  glyphs[3].text_len = 3;
  EXPECT_EQ(refs_in(glyphs), (std::vector<std::size_t>{1, 3}));
}


// [SECTION] The footnote state of a story

// Two spreads of two pages; a section starts at page 3.
doc::Document paged_document(const doc::FootnoteOptions& options) {
  doc::Document d;
  for (int s = 0; s < 2; ++s) d.spreads.make_mut().emplace_back(testing::two_page_spread());
  doc::Section first;
  doc::Section second;
  // Pages count from 0, so the spreads hold pages 0 and 1, then 2 and 3, and this section begins
  // on the last page, in the middle of the second spread. That is what makes restarting by spread
  // and by section give different numbers for the same pages.
  second.start = 3;
  d.sections = {first, second};
  d.footnote_options = options;
  return d;
}

// One footnote reference at the end of each paragraph; note i has i + 1 paragraphs.
doc::Story story_with_notes(std::size_t paragraphs) {
  std::string text;
  for (std::size_t i = 0; i < paragraphs; ++i) text += (i ? "\npara" : "para");
  doc::Story s = doc::Story::with_text(doc::StoryId{3}, text, doc::ParaFormat{});
  // Works from the last paragraph back, so an inserted mark shifts only text that already has its
  // note. The ranges are read again each time because every insertion lengthens the text.
  for (std::size_t i = paragraphs; i-- > 0;) {
    const std::size_t end = s.para_ranges()[i].end;
    std::string note;
    for (std::size_t k = 0; k <= i; ++k) note += (k ? "\nline" : "line");
    VT_CHECK(s.insert_note(end, note, doc::ParaFormat{}).has_value(), "note not inserted");
  }
  return s;
}

// Composes a note as one line per paragraph: baselines 9, 21, 33 …, leading 12, descent 3.
struct FakeComposer {
  struct Call {
    std::string label;
    geom::Rect rect;
    doc::FirstBaseline first_baseline;
    std::optional<std::uint64_t> page;
  };
  // Shared, because fn() captures the pointer by value: the returned function keeps the list alive
  // after a temporary FakeComposer is gone, and a test that keeps its composer sees the calls made
  // through Notes.
  std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
  NoteComposer fn() const {
    return [calls = calls](const doc::Document&, const doc::Story& story, std::span<const FrameSpec> frames,
                           const cache::ComposeOptions& options) {
      // Records the request before composing. A missing label is stored as an empty string, and
      // frames[0] is read unchecked, so at least one frame must be passed.
      calls->push_back({options.lead_label.value_or(""), frames[0].rect, frames[0].options.first_baseline,
                        frames[0].page});
      ComposedStory c;
      c.frames.resize(1);
      // The note's metrics follow from its paragraph count: two paragraphs give baselines 9 and
      // 21, hence {9, 21, 12, 3}.
      for (std::size_t i = 0; i < story.para_count(); ++i) {
        Line l;
        l.baseline = 9 + 12.0 * static_cast<double>(i);
        l.leading = 12;
        l.descent = 3;
        c.frames.mut(0).lines.push_back(l);
      }
      return c;
    };
  }
};

std::vector<std::uint32_t> numbers_of(const Notes& n) { return {n.numbers().begin(), n.numbers().end()}; }

TEST(Notes, NumberingRestartsByScope) {
  struct Case {
    std::string_view name;
    doc::NoteRestart restart;
    // The page of the frame each paragraph is numbered in; none: off the pages.
    std::vector<std::optional<std::uint64_t>> pages;
    // A restart depends on whether the scope differs from that of the reference just before, not
    // on whether the page was seen earlier: pages 0, 0, none, none, 0 give 2, 3, 2, 3, 2, so
    // coming back to page 0 starts again. Two frames off the pages in a row count as one scope.
    std::vector<std::uint32_t> numbers;
  };
  const Case cases[] = {
      {"never: continues from the story's first number", doc::NoteRestart::never, {0, 1, 2, 3, std::nullopt},
       {5, 6, 7, 8, 9}},
      {"page", doc::NoteRestart::page, {0, 0, 1, 1, 1}, {2, 3, 2, 3, 4}},
      {"page, then a frame off the pages restarts", doc::NoteRestart::page, {0, 0, std::nullopt, std::nullopt, 0},
       {2, 3, 2, 3, 2}},
      {"spread", doc::NoteRestart::spread, {0, 1, 2, 3, 3}, {2, 3, 2, 3, 4}},
      {"section", doc::NoteRestart::section, {0, 1, 2, 3, 3}, {2, 3, 4, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::FootnoteOptions o;
    o.restart = c.restart;
    o.start_at = 2;
    o.prefix = "(";
    o.suffix = ")";
    o.affix_in = doc::AffixIn::reference;
    doc::Document d = paged_document(o);
    // The story's first number: the start value, unless numbering restarts.
    d.footnote_options.make_mut().start_at = c.restart == doc::NoteRestart::never ? 5 : 2;
    const doc::Story story = story_with_notes(c.pages.size());
    Notes notes(d, story, FakeComposer{}.fn());
    ASSERT_TRUE(notes.active());
    const auto ranges = story.para_ranges();
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      // A fresh context for each paragraph, so exactly one label is expected in it. The running
      // counter lives in notes, so the paragraphs have to be numbered in text order.
      shape::SubstCtx ctx;
      notes.number_refs(d, ranges[i].start, ranges[i].end + 1, c.pages[i], ctx);
      ASSERT_EQ(ctx.note_labels.size(), 1u);
      // Labels are keyed by the text position of the mark, not by note index.
      EXPECT_EQ(ctx.note_labels.begin()->first, notes.positions()[i]);
      EXPECT_EQ(ctx.note_labels.begin()->second, "(" + std::to_string(c.numbers[i]) + ")");
    }
    EXPECT_EQ(numbers_of(notes), c.numbers);
  }
}

TEST(Notes, ReferenceStyleAndActivity) {
  doc::FootnoteOptions o;
  o.ref_position = doc::Position::subscript;
  const doc::Document d = paged_document(o);
  doc::Story story = story_with_notes(2);
  shape::SubstCtx ctx;
  Notes notes(d, story, FakeComposer{}.fn());
  notes.number_refs(d, 0, story.len(), 0, ctx);
  EXPECT_EQ(ctx.footnote_ref_position, doc::Position::subscript);
  EXPECT_FALSE(ctx.footnote_ref_style.has_value()) << "[None] names no style";
  doc::Document styled = d;
  styled.footnote_options.make_mut().ref_char_style = "Ref";
  shape::SubstCtx styled_ctx;
  Notes(styled, story, FakeComposer{}.fn()).number_refs(styled, 0, story.len(), 0, styled_ctx);
  EXPECT_EQ(styled_ctx.footnote_ref_style, "Ref");
  // Marks and records that differ in number: not active.
  story.notes.pop_back();
  EXPECT_FALSE(Notes(d, story, FakeComposer{}.fn()).active());
  // Matching counts are not enough: a story with neither marks nor notes is inactive as well.
  const doc::Story plain = doc::Story::with_text(doc::StoryId{4}, "no notes", doc::ParaFormat{});
  EXPECT_FALSE(Notes(d, plain, FakeComposer{}.fn()).active());
}

// Each mark glyph is matched to its note by text_start, and the result keeps the order of first
// appearance among the glyphs: notes 2, 0 and 2 again give {2, 0}. Glyph 2 carries no mark and is
// skipped.
TEST(Notes, ReferencesAmongGlyphsAreDistinctNoteIndexes) {
  const doc::Document d = paged_document({});
  const doc::Story story = story_with_notes(3);
  const Notes notes(d, story, FakeComposer{}.fn());
  std::vector<shape::Glyph> glyphs(4);
  for (std::size_t i : {0, 1, 3}) {
    glyphs[i].ch = k_footnote_mark;
    glyphs[i].text_len = 3;
  }
  glyphs[0].text_start = notes.positions()[2];
  glyphs[1].text_start = notes.positions()[0];
  glyphs[3].text_start = notes.positions()[2];  // a second glyph of one reference
  EXPECT_EQ(notes.refs_in(glyphs), (std::vector<std::size_t>{2, 0}));
}

// A three-note story with two columns, 0 to 100 and 120 to 220, both ending at y 500. Members are
// initialised in declaration order, and notes is optional so that the constructor body can build
// it once the document, story and composer exist.
struct NoteEnv {
  doc::FootnoteOptions options;
  doc::Document document;
  doc::Story story = story_with_notes(3);
  FakeComposer composer;
  std::optional<Notes> notes;
  FrameSpec spec;
  std::vector<geom::Rect> columns = {{0, 0, 100, 500}, {120, 0, 220, 500}};
  cache::ComposeOptions compose;
  explicit NoteEnv(doc::FootnoteOptions o) : options(o), document(paged_document(o)) {
    notes.emplace(document, story, composer.fn());
    shape::SubstCtx ctx;
    // Numbers all three notes as 1, 2 and 3 up front, since the label given to the composer
    // contains the number.
    notes->number_refs(document, 0, story.len(), 0, ctx);
    spec.page = 1;
    spec.right_page = true;
  }
  AreaRef area(std::size_t frame, std::size_t column) {
    // The area is dereferenced unchecked, which holds as long as columns is not empty.
    return {spec, frame, column, *notes->area(columns, column)};
  }
};

TEST(Notes, ComposedOncePerLabelWidthAndPageSide) {
  doc::FootnoteOptions o;
  o.separator = ". ";
  o.first_baseline = doc::FirstBaseline::cap_height;
  NoteEnv env(o);
  const auto [first, metrics] = env.notes->compose(env.document, 1, env.spec, env.compose, 80);
  EXPECT_EQ(metrics, (NoteMetrics{9, 21, 12, 3}));
  // The same note, width and page side give back the first result, and the recorded call count
  // stays at 1.
  EXPECT_EQ(env.notes->compose(env.document, 1, env.spec, env.compose, 80).first, first);
  ASSERT_EQ(env.composer.calls->size(), 1u);
  const FakeComposer::Call& call = env.composer.calls->front();
  EXPECT_EQ(call.label, "2. ");
  EXPECT_EQ(call.rect, (geom::Rect{0, 0, 80, k_note_frame_height}));
  EXPECT_EQ(call.first_baseline, doc::FirstBaseline::cap_height);
  EXPECT_EQ(call.page, 1u);
  // Each of the next three calls changes one thing, the width to 81, the page side, then the width
  // to -5, and each composes anew, which makes four calls in all.
  env.notes->compose(env.document, 1, env.spec, env.compose, 81);
  env.spec.left_page = true;
  env.notes->compose(env.document, 1, env.spec, env.compose, 80);
  env.notes->compose(env.document, 1, env.spec, env.compose, -5);
  ASSERT_EQ(env.composer.calls->size(), 4u);
  EXPECT_EQ(env.composer.calls->back().rect.x1, 1) << "at least 1 point wide";
  // The story has notes 0 to 2, so index 3 is refused with a fault.
  EXPECT_THROW(env.notes->compose(env.document, 3, env.spec, env.compose, 80), base::Fault);
}

TEST(Notes, ReserveAndPlaceByArea) {
  doc::FootnoteOptions o;
  o.space_before = 4;
  o.space_between = 2;
  NoteEnv env(o);
  // Holds one candidate, note 0. The case without candidates is the empty list in the next call,
  // which reserves nothing, not even the space before.
  const std::size_t none[] = {0};
  EXPECT_EQ(env.notes->reserve(env.document, env.area(0, 0), {}, env.compose), 0);
  // Note 0: one line (9, 9, 12, 3): 9 + 3 + space before.
  EXPECT_DOUBLE_EQ(env.notes->reserve(env.document, env.area(0, 0), none, env.compose), 16);
  env.notes->place(env.document, 0, env.area(0, 0), env.compose);
  env.notes->place(env.document, 0, env.area(0, 1), env.compose);  // placed once only
  ASSERT_EQ(env.notes->placed().size(), 1u);
  EXPECT_DOUBLE_EQ(env.notes->reserve(env.document, env.area(0, 0), none, env.compose), 16)
      << "a note already placed is not counted twice";
  const std::size_t second[] = {1};
  // Placed note 0, then note 1 (9, 21, 12, 3): 9 + (2 + 12 + 12) + 3 + 4.
  EXPECT_DOUBLE_EQ(env.notes->reserve(env.document, env.area(0, 0), second, env.compose), 42);
  // Note 0 sits in column 0 of frame 0, so in another column or another frame note 1 is counted
  // alone: 28 instead of 42.
  EXPECT_DOUBLE_EQ(env.notes->reserve(env.document, env.area(0, 1), second, env.compose), 9 + 12 + 3 + 4);
  EXPECT_DOUBLE_EQ(env.notes->reserve(env.document, env.area(1, 0), second, env.compose), 9 + 12 + 3 + 4);
  EXPECT_TRUE(env.notes->same_area(env.notes->placed()[0], 0, 0));
  EXPECT_FALSE(env.notes->same_area(env.notes->placed()[0], 0, 1));
  // A column index past the end falls back to the last column; without columns there is no area.
  EXPECT_EQ(env.notes->area(env.columns, 7), env.columns[1]);
  EXPECT_FALSE(env.notes->area({}, 0).has_value());
}

TEST(Notes, SpanningAreasAndEarlierColumns) {
  doc::FootnoteOptions o;
  o.span_columns = true;
  NoteEnv env(o);
  // When notes span, the area is the union of all columns whichever column asks, and same_area
  // then ignores the column.
  EXPECT_EQ(env.notes->area(env.columns, 1), (geom::Rect{0, 0, 220, 500}));
  env.notes->place(env.document, 0, env.area(0, 0), env.compose);
  EXPECT_TRUE(env.notes->same_area(env.notes->placed()[0], 0, 1));
  std::vector<Line> lines(2);
  lines[0].column = 0;
  lines[0].baseline = 440;
  lines[0].descent = 3;  // bottom 443
  lines[1].column = 1;
  lines[1].baseline = 490;
  struct Case {
    std::string_view name;
    std::size_t column;
    double height;
    bool collides;
  };
  // The cases run in order against one state. The notes' top is 500 minus the height, and the text
  // of column 0 ends at 443: 57 just touches it, while 57.02 reaches 442.98 and collides. A
  // collision records its height, so only a height more than 0.01 above the record collides again,
  // and the last case leaves 80. The line in column 1 is not in an earlier column and plays no
  // part.
  const Case cases[] = {
      {"column 0 has no earlier columns", 0, 100, false},
      {"clear of the earlier column's text", 1, 57, false},
      {"covering it", 1, 57.02, true},
      {"the recorded height no longer collides", 1, 57.02, false},
      {"nor one within 0.01 of it", 1, 57.025, false},
      {"a greater one does", 1, 80, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(env.notes->earlier_columns_collide(lines, 0, c.column, env.columns, c.height), c.collides);
  }
  EXPECT_EQ(env.notes->span_height(0), 80);
  const std::size_t one[] = {1};
  EXPECT_DOUBLE_EQ(env.notes->reserve(env.document, env.area(0, 1), one, env.compose), 80)
      << "at least the span height";
  // Without spanning nothing collides.
  NoteEnv plain({});
  EXPECT_FALSE(plain.notes->earlier_columns_collide(lines, 0, 1, plain.columns, 400));
}

TEST(Notes, FinishStacksNotesAtTheAreaBottomUnderTheRule) {
  doc::FootnoteOptions o;
  o.space_between = 2;
  o.rule.weight = 0.5;
  o.rule.offset = -3;
  o.rule.left_indent = 10;
  o.rule.width = 500;  // longer than the column
  o.rule.color = "Rule";
  NoteEnv env(o);
  // Placed out of note order on purpose: the stack follows the order of the place calls, so note 1
  // ends up above note 0.
  env.notes->place(env.document, 1, env.area(0, 1), env.compose);
  env.notes->place(env.document, 0, env.area(0, 1), env.compose);
  env.notes->place(env.document, 2, env.area(5, 0), env.compose);  // a frame not composed
  ComposedStory result;
  result.frames.resize(1);
  const std::vector<FrameSpec> specs = {env.spec};
  const std::vector<std::vector<geom::Rect>> cols = {env.columns};
  env.notes->finish(specs, cols, result);
  const FrameText& f = result.frames[0];
  // Note 1 (9, 21, 12, 3) then note 0 (9, 9, 12, 3): 21 + (2 + 12 + 0) + 3 = 38 above 500.
  ASSERT_EQ(f.notes.size(), 2u);
  ASSERT_EQ(f.decos.size(), 1u);
  // The stack's top is 500 - 38 = 462. The rule's lower edge lies at the offset from there, 459,
  // and its weight extends upwards. It starts at 120 + 10 and its width of 500 is cut at the
  // column's right edge, 220.
  EXPECT_EQ(f.decos[0].rect, (geom::Rect{130, 462 - 3 - 0.5, 220, 462 - 3}));
  EXPECT_EQ(f.decos[0].color, "Rule");
  const PlacedNote& a = f.notes[0];
  const PlacedNote& b = f.notes[1];
  EXPECT_EQ(a.position, (geom::Point{120, 462}));
  EXPECT_EQ(a.rect, (geom::Rect{120, 462, 220, 462 + 24}));
  EXPECT_EQ(a.index, 1u);
  EXPECT_EQ(a.number, 2u);
  EXPECT_EQ(a.footnote, env.story.notes[1]->id);
  EXPECT_EQ(a.text, "line\nline");
  EXPECT_EQ(a.column, 1u);
  // b's first baseline lies 2 + 12 below a's last baseline (462 + 21).
  EXPECT_DOUBLE_EQ(b.position.y + b.metrics.first_baseline, 462 + 21 + 2 + 12);
  // The first baseline at 497 puts this note's top at 488, and its 9 + 3 points end exactly at the
  // area's bottom.
  EXPECT_DOUBLE_EQ(b.rect.y1, 500);
  EXPECT_EQ(b.index, 0u);
}

TEST(Notes, SpanningNotesOfAFrameStackOnce) {
  doc::FootnoteOptions o;
  o.span_columns = true;
  NoteEnv env(o);
  env.notes->place(env.document, 0, env.area(0, 0), env.compose);
  env.notes->place(env.document, 1, env.area(0, 1), env.compose);
  ComposedStory result;
  result.frames.resize(1);
  const std::vector<FrameSpec> specs = {env.spec};
  const std::vector<std::vector<geom::Rect>> cols = {env.columns};
  env.notes->finish(specs, cols, result);
  // Placed from two columns, stacked once across the frame under one rule.
  ASSERT_EQ(result.frames[0].notes.size(), 2u);
  EXPECT_EQ(result.frames[0].decos.size(), 1u);
  for (const PlacedNote& n : result.frames[0].notes) {
    EXPECT_EQ(n.rect.x0, 0);
    EXPECT_EQ(n.rect.x1, 220);
  }
  EXPECT_DOUBLE_EQ(result.frames[0].notes.back().rect.y1, 500);
}

TEST(Notes, RestoreUndoesNumberingAndPlacement) {
  doc::FootnoteOptions o;
  o.restart = doc::NoteRestart::page;
  o.span_columns = true;
  const doc::Document d = paged_document(o);
  const doc::Story story = story_with_notes(3);
  Notes notes(d, story, FakeComposer{}.fn());
  FrameSpec spec;
  const std::vector<geom::Rect> cols = {{0, 0, 100, 500}, {120, 0, 220, 500}};
  const auto ranges = story.para_ranges();
  shape::SubstCtx ctx;
  notes.number_refs(d, ranges[0].start, ranges[0].end + 1, 0, ctx);
  notes.place(d, 0, {spec, 0, 0, *notes.area(cols, 0)}, {});
  // The snapshot is taken with one note numbered and placed and no span height recorded.
  const NotesState saved = notes.save();
  notes.number_refs(d, ranges[1].start, ranges[2].end + 1, 1, ctx);
  notes.place(d, 1, {spec, 0, 1, *notes.area(cols, 1)}, {});
  std::vector<Line> lines(1);
  lines[0].baseline = 499;
  // The collision has to succeed, as it records a span height that restore must then clear.
  ASSERT_TRUE(notes.earlier_columns_collide(lines, 0, 1, cols, 50));
  ASSERT_NE(notes.save(), saved);
  notes.restore(saved);
  EXPECT_EQ(notes.save(), saved);
  EXPECT_EQ(notes.placed().size(), 1u);
  EXPECT_FALSE(notes.span_height(0).has_value());
  // Numbering goes on from the restored counter and scope: page 0 again continues at 2.
  notes.number_refs(d, ranges[1].start, ranges[1].end + 1, 0, ctx);
  // Before the restore this note was numbered 1, as the first on page 1. Had only the counter been
  // restored and not the scope, page 0 would count as a change and give 1 again.
  EXPECT_EQ(notes.numbers()[1], 2u);
  NotesState other = saved;
  // A saved state holds the number of placed notes, so restoring can only cut the list back; a
  // count beyond the present one is a fault.
  other.placed = notes.placed().size() + 1;
  EXPECT_THROW(notes.restore(other), base::Fault);
}

}  // namespace
}  // namespace vt::compose::notes
