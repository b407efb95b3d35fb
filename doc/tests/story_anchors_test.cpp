#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/story.h"

namespace vt::doc {
namespace {

namespace json = base::json;

const std::string k_anchor_mark(mark_bytes(MarkKind::anchor));
const std::string k_e_acute = "\xC3\xA9";

std::uint64_t id_of(const MarkRecord& r) { return json::parse(r.stored)->at("id").get<std::uint64_t>(); }
std::string name_of(const MarkRecord& r) { return json::parse(r.stored)->at("name").get<std::string>(); }
base::Shared<MarkRecord> anchor_with(std::uint64_t id) {
  return MarkRecord{fmt::format(R"({{"id":{},"name":"x"}})", id)};
}
base::Shared<MarkRecord> xref_to(std::uint64_t target) {
  return MarkRecord{fmt::format(R"({{"format":"","target":{}}})", target)};
}

TEST(StoryAnchors, AnchorsTakeComposedIdsInTextOrder) {
  Story s = Story::empty(StoryId{5});
  EXPECT_EQ(s.insert_anchor(0, "Intro"), 83886081u);
  EXPECT_EQ(s.insert_anchor(0, "Second"), 83886082u);
  ASSERT_EQ(s.anchors.size(), 2u);
  EXPECT_EQ(id_of(*s.anchors[0]), 83886082u);
  EXPECT_EQ(name_of(*s.anchors[0]), "Second");
  EXPECT_EQ(name_of(*s.anchors[1]), "Intro");
  EXPECT_EQ(s.anchor_pos(83886082u), 0u);
  EXPECT_EQ(s.anchor_pos(83886081u), 3u);
  EXPECT_EQ(s.check(), std::nullopt);
}

TEST(StoryAnchors, InsertionsSnapTheirPositions) {
  Story s = Story::with_text(StoryId{1}, "a" + k_e_acute, ParaFormat{});
  s.insert_xref(2, xref_to(7));  // inside é: before it
  EXPECT_EQ(s.text(), "a" + std::string(mark_bytes(MarkKind::xref)) + k_e_acute);
  s.insert_index_ref(999, MarkRecord{R"({"topics":["t"]})"});
  EXPECT_EQ(s.text().substr(s.len() - 3), mark_bytes(MarkKind::index_ref));
  ASSERT_EQ(s.xrefs.size(), 1u);
  EXPECT_EQ(s.xrefs[0]->stored, xref_to(7)->stored);
  ASSERT_EQ(s.index_refs.size(), 1u);
  EXPECT_EQ(s.index_refs[0]->stored, R"({"topics":["t"]})");
  EXPECT_EQ(s.marks_before(MarkKind::xref, 0), 0u);
  EXPECT_EQ(s.marks_before(MarkKind::xref, 999), 1u);
  EXPECT_EQ(s.check(), std::nullopt);
}

TEST(StoryAnchors, AnchorPosAnswersNoneForUnknownZeroAndMarklessRecords) {
  Story s = Story::with_text(StoryId{3}, MarkedText{"ab" + k_anchor_mark}, ParaFormat{});
  const std::uint64_t first = id_of(*s.anchors[0]);
  EXPECT_EQ(s.anchor_pos(first), 2u);
  EXPECT_EQ(s.anchor_pos(first + 1), std::nullopt);
  s.anchors.push_back(anchor_with(first + 5));  // a record without a mark
  EXPECT_EQ(s.anchor_pos(first + 5), std::nullopt);
  s.anchors.push_back(anchor_with(0));
  EXPECT_EQ(s.anchor_pos(0), std::nullopt);
}

TEST(StoryAnchors, AnchorPosFindsMarksAcrossPieces) {
  // Paragraphs large enough to spread the text over several pieces.
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string(500, 'x') + k_anchor_mark + "\n";
  Story s = Story::with_text(StoryId{2}, MarkedText{text}, ParaFormat{});
  ASSERT_GT(s.pieces().size(), 2u);
  ASSERT_EQ(s.anchors.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(s.anchor_pos(id_of(*s.anchors[i])), i * 504 + 500);
}

TEST(StoryAnchors, NoAnchorIdIsEverIssuedTwice) {
  struct Case {
    std::uint64_t story;
    std::optional<std::uint64_t> own;  // an anchor the story already issued
    std::uint64_t expected;            // 0: refused
  };
  const std::uint64_t last_story = (std::uint64_t{1} << 40) - 1;
  const Case cases[] = {
      {last_story, std::nullopt, (last_story << 24) + 1},
      {std::uint64_t{1} << 40, std::nullopt, 0},
      {7, (std::uint64_t{7} << 24) + 0xFFFFFE, (std::uint64_t{7} << 24) + 0xFFFFFF},
      {7, (std::uint64_t{7} << 24) + 0xFFFFFF, 0},
  };
  for (const auto& c : cases) {
    Story s = Story::empty(StoryId{c.story});
    if (c.own) s.insert_with_raw(0, MarkedText{k_anchor_mark}, CharFormat{});
    if (c.own) s.anchors[0] = anchor_with(*c.own);
    const Story before = s;
    EXPECT_EQ(s.next_anchor_id(), c.expected) << c.story;
    auto r = s.insert_anchor(0, "A");
    if (c.expected == 0) {
      EXPECT_FALSE(r.has_value());
      EXPECT_EQ(s, before);
      // A mark inserted anyway gets no anchor rather than a taken one.
      s.insert(0, MarkedText{k_anchor_mark});
      EXPECT_EQ(id_of(*s.anchors[0]), 0u);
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
  five.append(nine);
  EXPECT_EQ(five.next_anchor_id(), (std::uint64_t{5} << 24) + 1);
  EXPECT_EQ(five.anchor_pos((std::uint64_t{9} << 24) + 1), 3u);
  EXPECT_EQ(five.insert_anchor(0, "own"), (std::uint64_t{5} << 24) + 1);
}

TEST(StoryAnchors, FixMarksDropsAndAppendsAtTheEndOnly) {
  Story s = Story::with_text(StoryId{1}, MarkedText{k_anchor_mark + k_anchor_mark + k_anchor_mark}, ParaFormat{});
  const MarkRecords three = s.anchors;
  s.anchors.push_back(anchor_with(90));
  s.anchors.push_back(anchor_with(91));
  s.fix_marks();
  EXPECT_EQ(s.anchors, three);

  // One record left, bound to the first mark; the two new ones come after it in consecutive numbers.
  s.anchors = {anchor_with((std::uint64_t{1} << 24) + 40)};
  s.editorial.clear();
  s.fix_marks();
  ASSERT_EQ(s.anchors.size(), 3u);
  EXPECT_EQ(id_of(*s.anchors[0]), (std::uint64_t{1} << 24) + 40);
  EXPECT_EQ(id_of(*s.anchors[1]), (std::uint64_t{1} << 24) + 41);
  EXPECT_EQ(name_of(*s.anchors[2]), "Anchor 42");

  Story e = Story::with_text(StoryId{1}, MarkedText{std::string(mark_bytes(MarkKind::editorial)) + "x" +
                                                    std::string(mark_bytes(MarkKind::editorial))},
                             ParaFormat{});
  e.editorial = {MarkRecord{R"({"author":"","id":8,"text":""})"}};
  e.fix_marks();
  ASSERT_EQ(e.editorial.size(), 2u);
  EXPECT_EQ(id_of(*e.editorial[1]), 9u);
  EXPECT_EQ(e.check(), std::nullopt);
}

TEST(StoryAnchors, CheckMarksReportsTheFirstDisagreementInItsOrder) {
  const auto with = [](std::string text) { return Story::with_text(StoryId{12}, MarkedText{text}, ParaFormat{}); };
  Story a = with(k_anchor_mark + k_anchor_mark);
  a.anchors.pop_back();
  EXPECT_EQ(a.check_marks(), "story 12: 2 anchor / 0 xref marks for 1 anchors / 0 xrefs");
  Story o = with(std::string(mark_bytes(MarkKind::object)) + std::string(mark_bytes(MarkKind::index_ref)));
  o.objects.clear();
  o.index_refs.clear();
  EXPECT_EQ(o.check_marks(), "story 12: 1 object marks for 0 anchored objects");
  o.objects = with(std::string(mark_bytes(MarkKind::object))).objects;
  EXPECT_EQ(o.check_marks(), "story 12: 1 index marks for 0 references");
  Story n = with(std::string(mark_bytes(MarkKind::editorial)));
  n.editorial.push_back(n.editorial[0]);
  EXPECT_EQ(n.check(), "story 12: 1 note marks for 2 notes");
}

// Random edits over text holding every positional mark kind: each record, tagged when its mark
// went in, stays with that mark.
struct Token {
  std::string bytes;
  std::optional<MarkKind> kind;
  std::string record;  // the tagged record's stored form
};

constexpr std::array<MarkKind, 7> k_positional = {MarkKind::footnote, MarkKind::anchor,  MarkKind::xref,
                                                  MarkKind::index_ref, MarkKind::object, MarkKind::endnote,
                                                  MarkKind::editorial};

RC_GTEST_PROP(StoryAnchors, RecordsFollowTheirMarksThroughEdits, ()) {
  Story s = Story::empty(StoryId{3});
  std::vector<Token> model;
  const auto offset_of = [&](std::size_t tokens) {
    std::size_t o = 0;
    for (std::size_t i = 0; i < tokens; ++i) o += model[i].bytes.size();
    return o;
  };
  int tag = 0;
  const int steps = *rc::gen::inRange(1, 40);
  for (int step = 0; step < steps; ++step) {
    const std::size_t at = *rc::gen::inRange<std::size_t>(0, model.size() + 1);
    switch (*rc::gen::inRange(0, 4)) {
      case 0: {  // a mark, its record tagged in place
        const MarkKind kind = *rc::gen::elementOf(k_positional);
        const std::size_t p = offset_of(at);
        std::string record;
        if (kind == MarkKind::anchor) {
          auto id = s.insert_anchor(p, fmt::format("t{}", tag));
          RC_ASSERT(id.has_value());
          record = s.anchors[s.marks_before(kind, p)]->stored;
        } else if (kind == MarkKind::xref) {
          record = xref_to(static_cast<std::uint64_t>(tag))->stored;
          s.insert_xref(p, MarkRecord{record});
        } else {
          s.insert(p, MarkedText{mark_bytes(kind)});
          // Notes carry their own story and an id the notes check holds unique.
          const bool note = kind == MarkKind::footnote || kind == MarkKind::endnote;
          record = note ? fmt::format(R"({{"id":{},"text":{}}})", tag + 1,
                                      json::to_text(Story::empty(StoryId{0}), json::Style::compact))
                        : fmt::format(R"({{"tag":{}}})", tag);
          s.records_mut(kind)[s.marks_before(kind, p)] = MarkRecord{record};
        }
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), Token{std::string(mark_bytes(kind)), kind, record});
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
        const std::size_t end = *rc::gen::inRange<std::size_t>(at, model.size() + 1);
        s.delete_range(offset_of(at), offset_of(end));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at), model.begin() + static_cast<std::ptrdiff_t>(end));
        break;
      }
    }
    RC_ASSERT(s.check() == std::nullopt);
  }
  std::string text;
  for (const auto& t : model) text += t.bytes;
  RC_ASSERT(s.text() == text);
  for (MarkKind kind : k_positional) {
    std::vector<std::string> expected;
    for (const auto& t : model) {
      if (t.kind == kind) expected.push_back(t.record);
    }
    std::vector<std::string> got;
    for (const auto& r : s.records(kind)) got.push_back(r->stored);
    RC_ASSERT(got == expected);
  }
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (model[i].kind == MarkKind::anchor) {
      RC_ASSERT(s.anchor_pos(id_of(MarkRecord{model[i].record})) == std::optional<std::size_t>(offset_of(i)));
    }
  }
}

}  // namespace
}  // namespace vt::doc
