/*
 * Tests the rule that each positional mark in a story's text has one record, held in a list per
 * kind in text order. The first tests insert marks, look up anchors, issue ids and repair or
 * report mismatched lists by hand-worked examples. The property at the end applies random edits to
 * a story and to a simple token model, then compares the two. Positions are byte offsets, so the
 * length of marks and of multi-byte characters matters throughout.
 */
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json.h"
#include "doc/mark_records.h"
#include "doc/story.h"

namespace vt::doc {
namespace {

// The anchor mark takes three bytes in the text, which the positions expected below depend on.
const std::string k_anchor_mark(mark_bytes(MarkKind::anchor));
const std::string k_e_acute = "\xC3\xA9";

base::Shared<TextAnchor> anchor_with(std::uint64_t id) { return TextAnchor{id, "x"}; }
base::Shared<CrossRef> xref_to(std::uint64_t target) { return CrossRef{target, ""}; }

TEST(StoryAnchors, AnchorsTakeComposedIdsInTextOrder) {
  Story s = Story::empty(StoryId{5});
  // An id is the story id shifted left by 24 bits plus a running number: 5 * 16777216 + 1 =
  // 83886081.
  EXPECT_EQ(s.insert_anchor(0, "Intro"), 83886081u);
  EXPECT_EQ(s.insert_anchor(0, "Second"), 83886082u);
  ASSERT_EQ(s.anchors.size(), 2u);
  // The second anchor went in at 0, ahead of the first, so the list order follows the text and not
  // the order of issue.
  EXPECT_EQ(s.anchors[0]->id, 83886082u);
  EXPECT_EQ(s.anchors[0]->name, "Second");
  EXPECT_EQ(s.anchors[1]->name, "Intro");
  EXPECT_EQ(s.anchor_pos(83886082u), 0u);
  // The first anchor was pushed along by the three bytes of the second one's mark.
  EXPECT_EQ(s.anchor_pos(83886081u), 3u);
  EXPECT_EQ(s.check(), std::nullopt);
}

TEST(StoryAnchors, InsertionsSnapTheirPositions) {
  Story s = Story::with_text(StoryId{1}, "a" + k_e_acute, ParaFormat{});
  s.insert_xref(2, xref_to(7));  // inside é: before it
  EXPECT_EQ(s.text(), "a" + std::string(mark_bytes(MarkKind::xref)) + k_e_acute);
  // An offset past the end is taken as the end.
  s.insert_index_ref(999, IndexRef{{"t"}, {}, {}});
  EXPECT_EQ(s.text().substr(s.len() - 3), mark_bytes(MarkKind::index_ref));
  ASSERT_EQ(s.xrefs.size(), 1u);
  EXPECT_EQ(*s.xrefs[0], *xref_to(7));
  ASSERT_EQ(s.index_refs.size(), 1u);
  EXPECT_EQ(s.index_refs[0]->topics, std::vector<std::string>{"t"});
  EXPECT_EQ(s.marks_before(MarkKind::xref, 0), 0u);
  EXPECT_EQ(s.marks_before(MarkKind::xref, 999), 1u);
  EXPECT_EQ(s.check(), std::nullopt);
}

TEST(StoryAnchors, ObjectsAndEditorialNotesGoInAtTheirMarksPlaces) {
  const std::string object(mark_bytes(MarkKind::object));
  Story s = Story::with_text(StoryId{4}, MarkedText{"a" + object + "b" + object}, ParaFormat{});
  const auto tagged = [](std::uint64_t id) {
    AnchoredObject o;
    o.item.id = ItemId{id};
    return base::Shared<AnchoredObject>(o);
  };
  s.insert_object(0, tagged(1));
  s.insert_object(999, tagged(2));  // past the end: appended
  // This is the start of the last mark, so the new object lands before it and its record must go
  // between the last two.
  s.insert_object(s.len() - 3, tagged(3));
  ASSERT_EQ(s.objects.size(), 5u);
  // The zeros are the records that with_text made for the two marks already in the text.
  const std::uint64_t ids[] = {1, 0, 0, 3, 2};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(s.objects[i]->item.id.value, ids[i]) << i;
  EXPECT_EQ(s.text().substr(s.len() - 6), object + object);

  Story n = Story::with_text(StoryId{4}, MarkedText{std::string(mark_bytes(MarkKind::editorial))}, ParaFormat{});
  // The mark from with_text already has note id 1, so numbering goes on at 2 although the new note
  // comes first in the text.
  EXPECT_EQ(n.insert_editorial(0, "Ann", "first"), 2u);
  EXPECT_EQ(n.insert_editorial(4, "Bo", "inside"), 3u);  // inside the second mark: before it
  ASSERT_EQ(n.editorial.size(), 3u);
  EXPECT_EQ(*n.editorial[0], (EditorialNote{2, "Ann", "first"}));
  EXPECT_EQ(*n.editorial[1], (EditorialNote{3, "Bo", "inside"}));
  EXPECT_EQ(*n.editorial[2], (EditorialNote{1, "", ""}));
  EXPECT_EQ(s.check(), std::nullopt);
  EXPECT_EQ(n.check(), std::nullopt);
}

TEST(StoryAnchors, AnchorPosAnswersNoneForUnknownZeroAndMarklessRecords) {
  Story s = Story::with_text(StoryId{3}, MarkedText{"ab" + k_anchor_mark}, ParaFormat{});
  const std::uint64_t first = s.anchors[0]->id;
  EXPECT_EQ(s.anchor_pos(first), 2u);
  EXPECT_EQ(s.anchor_pos(first + 1), std::nullopt);
  s.anchors.push_back(anchor_with(first + 5));  // a record without a mark
  EXPECT_EQ(s.anchor_pos(first + 5), std::nullopt);
  s.anchors.push_back(anchor_with(0));
  // Zero means an anchor without an id, so it finds nothing even though a record holds it.
  EXPECT_EQ(s.anchor_pos(0), std::nullopt);
}

TEST(StoryAnchors, AnchorPosFindsMarksAcrossPieces) {
  // Paragraphs large enough to spread the text over several pieces.
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string(500, 'x') + k_anchor_mark + "\n";
  Story s = Story::with_text(StoryId{2}, MarkedText{text}, ParaFormat{});
  // Guards the premise: if the text stayed in one piece, the search across pieces would go
  // untested.
  ASSERT_GT(s.pieces().size(), 2u);
  ASSERT_EQ(s.anchors.size(), 40u);
  // Each paragraph takes 500 + 3 + 1 = 504 bytes, with the mark after the letters; for i = 2 that
  // is 2 * 504 + 500 = 1508.
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(s.anchor_pos(s.anchors[i]->id), i * 504 + 500);
}

TEST(StoryAnchors, NoAnchorIdIsEverIssuedTwice) {
  struct Case {
    std::uint64_t story;
    std::optional<std::uint64_t> own;  // an anchor the story already issued
    std::uint64_t expected;            // 0: refused
  };
  // The running number uses 24 of the 64 bits, which leaves 40 for the story. This is the largest
  // story id that fits; one more would be shifted out entirely.
  const std::uint64_t last_story = (std::uint64_t{1} << 40) - 1;
  // Story 7 can still issue 0xFFFFFF after 0xFFFFFE, but nothing after that, as the next number
  // would run into the ids of story 8.
  const Case cases[] = {
      {last_story, std::nullopt, (last_story << 24) + 1},
      {std::uint64_t{1} << 40, std::nullopt, 0},
      {7, (std::uint64_t{7} << 24) + 0xFFFFFE, (std::uint64_t{7} << 24) + 0xFFFFFF},
      {7, (std::uint64_t{7} << 24) + 0xFFFFFF, 0},
  };
  for (const auto& c : cases) {
    Story s = Story::empty(StoryId{c.story});
    // The raw insertion brings in a mark and its record together; only then is there a record to
    // replace with one holding the wanted id.
    if (c.own) s.insert_with_raw(0, MarkedText{k_anchor_mark}, CharFormat{});
    if (c.own) s.anchors[0] = anchor_with(*c.own);
    // Kept to show that a refused insertion changes neither text nor records.
    const Story before = s;
    EXPECT_EQ(s.next_anchor_id(), c.expected) << c.story;
    auto r = s.insert_anchor(0, "A");
    if (c.expected == 0) {
      EXPECT_FALSE(r.has_value());
      EXPECT_EQ(s, before);
      // A mark inserted anyway gets no anchor rather than a taken one.
      s.insert(0, MarkedText{k_anchor_mark});
      EXPECT_EQ(s.anchors[0]->id, 0u);
      EXPECT_EQ(s.check(), std::nullopt);
    } else {
      EXPECT_EQ(r, c.expected);
    }
  }
  EXPECT_EQ(Story::empty(StoryId{std::uint64_t{1} << 40}).insert_anchor(0, "A").error(),
            "story 1099511627776: no text anchor ids left");
}

TEST(StoryAnchors, AppendedAnchorsKeepTheirIdsAndDoNotNumberTheHolder) {
  Story five = Story::empty(StoryId{5});
  Story nine = Story::empty(StoryId{9});
  ASSERT_TRUE(nine.insert_anchor(0, "a").has_value());
  ASSERT_TRUE(nine.insert_anchor(0, "b").has_value());
  five.append_story(nine);
  // Ids from story 9 lie outside story 5's range, so they do not advance its numbering, which
  // still starts at 1.
  EXPECT_EQ(five.next_anchor_id(), (std::uint64_t{5} << 24) + 1);
  // In story 9 the anchor "a" was pushed to 3 by "b", and it keeps that offset because the
  // receiving story was empty.
  EXPECT_EQ(five.anchor_pos((std::uint64_t{9} << 24) + 1), 3u);
  EXPECT_EQ(five.insert_anchor(0, "own"), (std::uint64_t{5} << 24) + 1);
}

TEST(StoryAnchors, FixMarksDropsAndAppendsAtTheEndOnly) {
  Story s = Story::with_text(StoryId{1}, MarkedText{k_anchor_mark + k_anchor_mark + k_anchor_mark}, ParaFormat{});
  const RecordList<TextAnchor> three = s.anchors;
  s.anchors.push_back(anchor_with(90));
  s.anchors.push_back(anchor_with(91));
  s.fix_marks();
  // With more records than marks, the surplus goes from the end, and the first three stay bound to
  // their marks.
  EXPECT_EQ(s.anchors, three);

  // One record left, bound to the first mark; the two new ones come after it in consecutive numbers.
  s.anchors = {anchor_with((std::uint64_t{1} << 24) + 40)};
  s.editorial.clear();
  s.fix_marks();
  ASSERT_EQ(s.anchors.size(), 3u);
  EXPECT_EQ(s.anchors[0]->id, (std::uint64_t{1} << 24) + 40);
  EXPECT_EQ(s.anchors[1]->id, (std::uint64_t{1} << 24) + 41);
  // The name made for a new anchor uses the running number, 42, not the whole id.
  EXPECT_EQ(s.anchors[2]->name, "Anchor 42");

  Story e = Story::with_text(StoryId{1}, MarkedText{std::string(mark_bytes(MarkKind::editorial)) + "x" +
                                                    std::string(mark_bytes(MarkKind::editorial))},
                             ParaFormat{});
  e.editorial = {EditorialNote{8, "", ""}};
  e.fix_marks();
  ASSERT_EQ(e.editorial.size(), 2u);
  // The added note continues from the id that was left, 8, so it becomes 9.
  EXPECT_EQ(*e.editorial[1], (EditorialNote{9, "", ""}));
  EXPECT_EQ(e.check(), std::nullopt);
}

TEST(StoryAnchors, CheckMarksReportsTheFirstDisagreementInItsOrder) {
  const auto with = [](std::string text) { return Story::with_text(StoryId{12}, MarkedText{text}, ParaFormat{}); };
  Story a = with(k_anchor_mark + k_anchor_mark);
  a.anchors.pop_back();
  // Anchors and cross-references are compared first and share one message, so the xref counts show
  // up even when they agree.
  EXPECT_EQ(a.check_marks(), "story 12: 2 anchor / 0 xref marks for 1 anchors / 0 xrefs");
  Story o = with(std::string(mark_bytes(MarkKind::object)) + std::string(mark_bytes(MarkKind::index_ref)));
  o.objects.clear();
  o.index_refs.clear();
  EXPECT_EQ(o.check_marks(), "story 12: 1 object marks for 0 anchored objects");
  // Giving back a matching object list, taken from another story, clears the first disagreement so
  // that the index one behind it is reported.
  o.objects = with(std::string(mark_bytes(MarkKind::object))).objects;
  EXPECT_EQ(o.check_marks(), "story 12: 1 index marks for 0 references");
  Story n = with(std::string(mark_bytes(MarkKind::editorial)));
  // Too many records is reported just as too few is.
  n.editorial.push_back(n.editorial[0]);
  EXPECT_EQ(n.check(), "story 12: 1 note marks for 2 notes");
}

// Random edits over text holding every positional mark kind: each record, given contents of its
// own when its mark went in, stays with that mark.
struct Token {
  std::string bytes;
  // Unset for plain text.
  std::optional<MarkKind> kind;
  std::string record;  // what `describe` gives for the mark's record
};

std::string describe(const Footnote& r) { return fmt::format("note {} {}", r.id, r.text.text()); }
std::string describe(const TextAnchor& r) { return fmt::format("anchor {} {}", r.id, r.name); }
std::string describe(const CrossRef& r) { return fmt::format("xref {} {}", r.target, r.format); }
std::string describe(const IndexRef& r) {
  // Ranges of another kind hold no count and are described with 0.
  const auto* n = std::get_if<IndexRange::NextParagraphs>(&r.range.kind);
  return fmt::format("index {} {}", fmt::join(r.topics, "/"), n ? n->count : 0u);
}
std::string describe(const AnchoredObject& r) { return fmt::format("object {}", r.item.id.value); }
std::string describe(const EditorialNote& r) { return fmt::format("editorial {} {} {}", r.id, r.author, r.text); }

// A record of the type told by the tag, distinguishable from every other tag's.
Footnote tagged(const Footnote*, std::uint64_t tag) {
  return {tag, Story::with_text(StoryId{0}, fmt::format("n{}", tag), ParaFormat{})};
}
// In these overloads the pointer serves only to choose the record type. It is unnamed and callers
// pass null, so it must never be read.
CrossRef tagged(const CrossRef*, std::uint64_t tag) { return {tag, fmt::format("f{}", tag)}; }
IndexRef tagged(const IndexRef*, std::uint64_t tag) {
  // The tag goes into both the topics and the count, so a mix-up in either shows in the
  // description.
  return {{"t", fmt::format("{}", tag)}, {}, {IndexRange::NextParagraphs{static_cast<std::uint32_t>(tag)}}};
}
AnchoredObject tagged(const AnchoredObject*, std::uint64_t tag) {
  AnchoredObject o;
  o.item.id = ItemId{tag};
  return o;
}
EditorialNote tagged(const EditorialNote*, std::uint64_t tag) { return {tag, "me", fmt::format("e{}", tag)}; }
// Anchors are named through `insert_anchor`; this one only completes the set.
TextAnchor tagged(const TextAnchor*, std::uint64_t tag) { return {tag, fmt::format("t{}", tag)}; }

constexpr std::array<MarkKind, 7> k_positional = {MarkKind::footnote, MarkKind::anchor,  MarkKind::xref,
                                                  MarkKind::index_ref, MarkKind::object, MarkKind::endnote,
                                                  MarkKind::editorial};

// Each step changes the story and the model alike. The model is a plain list of tokens, so the
// expected text, records and anchor positions can be read from it without using any of the story's
// own bookkeeping.
RC_GTEST_PROP(StoryAnchors, RecordsFollowTheirMarksThroughEdits, ()) {
  Story s = Story::empty(StoryId{3});
  std::vector<Token> model;
  // Turns a token index into a byte offset. Edits thus fall on token boundaries, and no position
  // is snapped, which would make the model and the story disagree.
  const auto offset_of = [&](std::size_t tokens) {
    std::size_t o = 0;
    for (std::size_t i = 0; i < tokens; ++i) o += model[i].bytes.size();
    return o;
  };
  // Tags from 1 serve as the unique ids the notes checks ask for.
  std::uint64_t tag = 1;
  const int steps = *rc::gen::inRange(1, 40);
  for (int step = 0; step < steps; ++step) {
    // The upper bound is excluded, so the + 1 lets an edit happen at the very end.
    const std::size_t at = *rc::gen::inRange<std::size_t>(0, model.size() + 1);
    // Values 2 and 3 both reach the default case, so about half of the steps delete.
    switch (*rc::gen::inRange(0, 4)) {
      case 0: {  // a mark, its record given its contents in place
        const MarkKind kind = *rc::gen::elementOf(k_positional);
        const std::size_t p = offset_of(at);
        std::string record;
        if (kind == MarkKind::anchor) {
          auto id = s.insert_anchor(p, fmt::format("t{}", tag));
          RC_ASSERT(id.has_value());
          // The new mark starts at p, so the number of marks of its kind before p is the index of
          // its record. The record is described as issued, since overwriting it would lose the
          // anchor's id.
          record = describe(*s.anchors[s.marks_before(kind, p)]);
        } else if (kind == MarkKind::xref) {
          s.insert_xref(p, tagged(static_cast<const CrossRef*>(nullptr), tag));
          record = describe(*s.xrefs[s.marks_before(kind, p)]);
        } else {
          s.insert(p, MarkedText{mark_bytes(kind)});
          // with_records hands over the list for this kind, and the lambda's R picks the matching
          // tagged overload. The insertion has already made a record for the mark, so it is
          // replaced in place.
          record = s.with_records(kind, [&]<class R>(RecordList<R>& list) {
            auto& r = list[s.marks_before(kind, p)];
            r = tagged(static_cast<const R*>(nullptr), tag);
            return describe(*r);
          });
        }
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), Token{std::string(mark_bytes(kind)), kind, record});
        // Advanced with every mark, so no two records given contents here look alike.
        ++tag;
        break;
      }
      case 1: {  // plain text, a paragraph end now and then
        const std::string text = *rc::gen::element<std::string>("a", "\n", k_e_acute);
        s.insert(offset_of(at), text);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), Token{text, std::nullopt, {}});
        break;
      }
      default: {  // deletion of a token range
        // The end may equal the start, so empty deletions are tried as well.
        const std::size_t end = *rc::gen::inRange<std::size_t>(at, model.size() + 1);
        s.delete_range(offset_of(at), offset_of(end));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at), model.begin() + static_cast<std::ptrdiff_t>(end));
        break;
      }
    }
    // Checked after every step, so a failure points at the edit that broke the story rather than
    // at a later one.
    RC_ASSERT(s.check() == std::nullopt);
  }
  std::string text;
  for (const auto& t : model) text += t.bytes;
  RC_ASSERT(s.text() == text);
  for (MarkKind kind : k_positional) {
    std::vector<std::string> expected;
    for (const auto& t : model) {
      // Comparing with an unset kind is false, so text tokens drop out here.
      if (t.kind == kind) expected.push_back(t.record);
    }
    std::vector<std::string> got;
    s.with_records(kind, [&](const auto& list) {
      for (const auto& r : list) got.push_back(describe(*r));
    });
    RC_ASSERT(got == expected);
  }
  std::size_t anchor = 0;
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (model[i].kind == MarkKind::anchor) {
      // Anchor records are in text order, so one counter moving with the model's anchor tokens
      // pairs each record with its mark.
      RC_ASSERT(s.anchor_pos(s.anchors[anchor++]->id) == std::optional<std::size_t>(offset_of(i)));
    }
  }
  // Every kind's records survive the stored form.
  auto back = base::json::read_text<Story>(base::json::to_text(s));
  RC_ASSERT(back.has_value());
  RC_ASSERT(*back == s);
}

}  // namespace
}  // namespace vt::doc
