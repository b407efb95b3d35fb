// The story's chunked piece list: random edits of long stories, across chunk boundaries and
// growing past many chunks and back, answer every query as a story built afresh from the same
// text, formats and runs; a copy shares every chunk but the one an edit changed; and the chunk
// bounds hold on both sides.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/story.h"

namespace vt::doc {
namespace {

// A freshly built list fills chunks to this many pieces. The bounds test below shows that editing
// may leave a chunk larger, up to twice this, or smaller, down to half, before the list is cut
// anew.
constexpr std::size_t K = PieceList::k_chunk;

// Zero gives the default format, so text inserted with it can join the story's plain runs; 1 and 2
// give "C1" and "C2", which force a run boundary.
CharFormat styled(std::size_t k) {
  CharFormat f;
  if (k > 0) f.style = "C" + std::to_string(k);
  return f;
}

// Paragraphs of a few hundred bytes, so that a story of many pieces has few enough paragraphs to
// read each one.
std::string block(std::size_t bytes, char fill) {
  // Lines are 300 to 499 letters long and vary with the length so far: the first takes 301 bytes
  // with its line feed, the next 300 + 301 % 200 = 401 letters. The result ends in a line feed and
  // may exceed `bytes` by up to 499.
  std::string out;
  while (out.size() < bytes) {
    out.append(300 + out.size() % 200, fill);
    out.push_back('\n');
  }
  return out;
}

// The piece lookups of the list against a walk over its pieces.
std::string list_differs(const PieceList& list) {
  if (auto bad = list.check()) return *bad;
  PieceStart at;
  std::size_t i = 0;
  for (const auto& piece : list) {
    if (!(list.start(i) == at)) return "start of piece " + std::to_string(i);
    if (!list[i].same_object(piece)) return "piece " + std::to_string(i) + " by index";
    // Half the size, rounded down, stays inside a non-empty piece: 1 byte probes offset 0, 5 bytes
    // probe offset 2. The lookup must still report the start of the piece, not the probed byte.
    const PieceList::Where w = list.at_byte(at.byte + piece->text.size() / 2);
    if (w.piece != i || !(w.start == at)) return "piece at a byte of piece " + std::to_string(i);
    // A piece without paragraph formats owns no paragraph number; `at.para` would then belong to a
    // later piece.
    if (!piece->paras.empty()) {
      const PieceList::Where p = list.at_para(at.para);
      if (p.piece != i || !(p.start == at)) return "piece at paragraph " + std::to_string(at.para);
    }
    at.byte += piece->text.size();
    at.para += piece->paras.size();
    ++i;
  }
  if (i != list.size() || !(list.total() == at)) return "totals";
  return {};
}

// Every query of `s` against the story built afresh from its parts.
std::string story_differs(const Story& s, const std::string& expect) {
  if (auto bad = s.check()) return *bad;
  if (auto bad = list_differs(s.pieces()); !bad.empty()) return bad;
  const std::string text = s.text();
  if (text != expect) return "text";
  // The formats and runs come from `s` itself, so the comparisons below test the lookups, not
  // which formats an edit chose. The text alone has an independent value, in `expect`.
  auto built = Story::from_parts(s.id, text, s.para_formats(), s.runs());
  if (!built) return built.error();
  const Story& fresh = *built;
  if (s.len() != fresh.len() || s.para_count() != fresh.para_count()) return "sizes";
  if (s.para_ranges() != fresh.para_ranges()) return "paragraph ranges";
  // The callers must have set these two frames on the story; no text edit may touch them.
  if (s.frames != std::vector<ItemId>{ItemId{7}, ItemId{8}}) return "frames";
  // Braces make this a list of one element, the last paragraph, so that it is read whatever the
  // step. With 610 paragraphs the step is 10 and 61 more are read; below 122 the step is 1 and all
  // are.
  std::vector<std::size_t> paras{s.para_count() - 1};
  for (std::size_t i = 0; i < s.para_count(); i += std::max<std::size_t>(1, s.para_count() / 61)) paras.push_back(i);
  for (std::size_t i : paras) {
    if (s.para_text(i) != fresh.para_text(i) || !(s.para_format(i) == fresh.para_format(i))) {
      return "paragraph " + std::to_string(i);
    }
  }
  const std::size_t n = text.size();
  const std::size_t step = std::max<std::size_t>(1, n / 97);
  // The bound is one past the end, to ask there as well. Under 194 bytes the step is 1 and both n
  // and n + 1 are reached; in longer stories the last offset depends on the step.
  for (std::size_t at = 0; at <= n + 1; at += step) {
    if (s.para_at(at) != fresh.para_at(at)) return "paragraph at " + std::to_string(at);
    if (!(s.format_after(at) == fresh.format_after(at)) || !(s.char_format_at(at) == fresh.char_format_at(at)) ||
        !(s.insert_format_at(at) == fresh.insert_format_at(at))) {
      return "format at " + std::to_string(at);
    }
    if (s.marks_before(MarkKind::anchor, at) != fresh.marks_before(MarkKind::anchor, at)) return "marks before";
    if (s.slice(at, at + 700) != fresh.slice(at, at + 700)) return "slice at " + std::to_string(at);
    if (s.paras_touching(at, at + 900) != fresh.paras_touching(at, at + 900)) return "paragraphs touching";
  }
  if (s.mark_count(MarkKind::anchor) != fresh.mark_count(MarkKind::anchor)) return "mark count";
  return {};
}

// Offsets where edits find boundaries: the story's ends and the first byte of every chunk.
std::vector<std::size_t> chunk_starts(const Story& s) {
  // An initialiser list of two offsets, not a count and a value. The first chunk adds 0 again,
  // which merely makes that offset likelier.
  std::vector<std::size_t> out{0, s.len()};
  std::size_t at = 0;
  for (std::size_t c = 0; c < s.pieces().chunk_count(); ++c) {
    out.push_back(at);
    at += s.pieces().chunk(c)->size.byte;
  }
  return out;
}

// Half the draws take a chunk start or an end of the story. The others shift a random offset by
// -1, 0 or 1 (5 gives 4 to 6), but 0 by 0 to 2, since subtracting 1 would wrap. The result can lie
// past the end or inside a mark, so callers must floor it.
std::size_t gen_offset(const Story& s) {
  if (*rc::gen::inRange(0, 2) == 0) return *rc::gen::elementOf(chunk_starts(s));
  const std::size_t at = *rc::gen::inRange<std::size_t>(0, s.len() + 1);
  return at + *rc::gen::inRange<std::size_t>(0, 3) - std::min<std::size_t>(at, 1);
}

RC_GTEST_PROP(PieceListProperty, EditsOfALongStoryAnswerAsTheStoryBuiltAfresh, ()) {
  const std::size_t pieces = *rc::gen::inRange<std::size_t>(1, 5 * K);
  Story story = Story::with_text(StoryId{3}, block(pieces * 4500, 'a'), ParaFormat{});
  story.frames = {ItemId{7}, ItemId{8}};
  std::string expect = story.text();
  const int steps = *rc::gen::inRange(1, 16);
  std::size_t most_chunks = 0;
  for (int k = 0; k < steps; ++k) {
    const Story earlier = story;  // an undo step
    const std::string earlier_text = expect;
    // Both sides must edit at the same character boundary: std::string would cut a three-byte mark
    // in two without complaint, and throws for an offset past its size.
    const std::size_t at = floor_char_boundary(expect, gen_offset(story));
    switch (*rc::gen::inRange(0, 6)) {
      case 0: {  // typing, with a line feed now and then
        const std::string t = *rc::gen::element<std::string>("x", "yz", "\n", "q\nr");
        story.insert_with(at, t, styled(*rc::gen::inRange<std::size_t>(0, 3)));
        expect.insert(at, t);
        break;
      }
      case 1: {  // a large block: many pieces at once
        const std::string t = block(*rc::gen::inRange<std::size_t>(1, 24) * 4000, 'b');
        story.insert(at, t);
        expect.insert(at, t);
        break;
      }
      case 2: {  // deleting, from one byte to most of the story
        const std::size_t len = *rc::gen::element<std::size_t>(1, 2, 600, 9000, 70000, story.len());
        // A length ending inside a mark floors back: with a mark at bytes 10 to 12 and `at` 10,
        // lengths 1 and 2 give end 10, and neither side deletes anything.
        const std::size_t end = floor_char_boundary(expect, at + len);
        story.delete_range(at, end);
        expect.erase(at, end - at);
        break;
      }
      case 3: {
        // `end - at` is unsigned, so `end` may not fall below `at`.
        const std::size_t end = std::max(at, floor_char_boundary(expect, at + *rc::gen::inRange<std::size_t>(0, 20000)));
        const std::string t = *rc::gen::element<std::string>("", "w", "v\nu");
        story.replace(at, end, t);
        expect.replace(at, end - at, t);
        break;
      }
      case 4: {
        // This end isn't floored, so the story may get one inside a mark. Formatting leaves the
        // text alone, and `expect` stays as it is.
        const std::size_t end = std::min(at + *rc::gen::inRange<std::size_t>(1, 30000), story.len());
        story.format_chars(at, end, [](CharFormat& f) { f.style = "Strong"; });
        story.format_paras(at, end, [](ParaFormat& f) { f.style = "Head"; });
        break;
      }
      default: {
        RC_ASSERT(story.insert_anchor(at, "a").has_value());
        // A story's text includes its marks, so the anchor's bytes go into the expected string
        // too.
        expect.insert(at, mark_bytes(MarkKind::anchor));
        break;
      }
    }
    RC_ASSERT(story_differs(story, expect) == std::string());
    // The copy shares chunks with the edited story; an edit that wrote into a shared chunk would
    // show up here as a change to the earlier text or its lookups.
    RC_ASSERT(story_differs(earlier, earlier_text) == std::string());
    most_chunks = std::max(most_chunks, story.pieces().chunk_count());
  }
  RC_CLASSIFY(most_chunks > 2, "several chunks");
}

// Typing copies the chunk holding the caret and nothing else of the list.
RC_GTEST_PROP(PieceListProperty, ACopyEditedByTypingSharesEveryOtherChunk, ()) {
  const std::size_t pieces = *rc::gen::inRange<std::size_t>(2 * K + 1, 6 * K);
  Story story = Story::with_text(StoryId{3}, block(pieces * 4500, 'a'), ParaFormat{});
  const std::size_t at = *rc::gen::inRange<std::size_t>(0, story.len() + 1);
  const Story before = story;
  story.insert(at, "x");
  const PieceList& was = before.pieces();
  const PieceList& now = story.pieces();
  // Cases where typing changed the number of pieces are discarded, because the chunk-by-chunk
  // comparison below needs both lists to line up.
  RC_PRE(now.size() == was.size());  // the piece was not cut
  RC_ASSERT(now.chunk_count() == was.chunk_count());
  RC_ASSERT(was.chunk_count() > 1u);
  const std::size_t piece = was.at_byte(at).piece;
  std::size_t held = 0;
  std::size_t unshared = 0;
  for (std::size_t c = 0; c < was.chunk_count(); ++c) {
    // The chunk's pieces are numbered from `held` up to, not including, `held` plus its count.
    // With full chunks, piece K + 3 falls in the second, which covers K to 2K - 1.
    const bool holds = piece >= held && piece < held + was.chunk(c)->pieces.size();
    // This compares identity, not content: an untouched chunk that was copied would be equal and
    // still fail.
    RC_ASSERT(was.chunk(c).same_object(now.chunk(c)) == !holds);
    unshared += holds ? 1 : 0;
    held += was.chunk(c)->pieces.size();
  }
  // Without this, a piece number outside all chunks would pass as long as everything was shared.
  RC_ASSERT(unshared == 1u);
}

// The parts must agree: two bytes of text, a run of length 2, and one line feed for the one
// paragraph format. Every call makes a new object, so pieces with equal content can still be told
// apart by identity.
PieceList::Handle tiny() { return PieceList::Handle(StoryPiece{"p\n", {ParaFormat{}}, {CharRun{2, {}}}, 1, {}}); }

std::vector<PieceList::Handle> tinies(std::size_t n) {
  std::vector<PieceList::Handle> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(tiny());
  return out;
}

TEST(PieceListTest, ChunksAreBuiltGrownAndShrunkWithinTheirBounds) {
  struct Case {
    const char* what;
    std::size_t built;
    long change;  // pieces added (or, negative, removed) one at a time in the first chunk
    std::size_t chunks;
  };
  // Growing to 2K + 1 pieces passes the upper bound, and chunks of at most K then need three.
  // Shrinking one below half leaves K - K/2 - 1 pieces beside a neighbour of K, which fit together
  // in one chunk.
  const Case cases[] = {
      {"built full", K, 0, 1},
      {"built one past full", K + 1, 0, 2},
      {"grown to twice full", K, static_cast<long>(K), 1},
      {"grown past twice full", K, static_cast<long>(K) + 1, 3},
      {"shrunk to half full", 2 * K, -static_cast<long>(K / 2), 2},
      {"shrunk below half full", 2 * K, -static_cast<long>(K / 2) - 1, 1},
  };
  for (const Case& c : cases) {
    PieceList list(tinies(c.built));
    // At most one of the two loops runs, depending on the sign of `change`. An empty range at 1
    // inserts before piece 1, and the range 1 to 2 removes it; index 1 keeps the work in the first
    // chunk.
    for (long k = 0; k < c.change; ++k) list.replace(1, 1, {tiny()});
    for (long k = 0; k > c.change; --k) list.replace(1, 2, {});
    EXPECT_EQ(list.chunk_count(), c.chunks) << c.what;
    EXPECT_EQ(list_differs(list), "") << c.what;
    EXPECT_EQ(list.size(), static_cast<std::size_t>(static_cast<long>(c.built) + c.change)) << c.what;
  }
}

TEST(PieceListTest, ReplacingAcrossChunksKeepsTheOrder) {
  std::vector<PieceList::Handle> all = tinies(5 * K);
  PieceList list(all);
  const std::vector<PieceList::Handle> with = tinies(3);
  // The range begins two pieces before the end of the first chunk, covers the second and third,
  // and takes one piece of the fourth. It removes 2K + 3 pieces and adds 3, leaving 3K.
  list.replace(K - 2, 3 * K + 1, with);
  all.erase(all.begin() + K - 2, all.begin() + 3 * K + 1);
  all.insert(all.begin() + K - 2, with.begin(), with.end());
  ASSERT_EQ(list.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_TRUE(list[i].same_object(all[i])) << i;
  EXPECT_EQ(list_differs(list), "");
  // The loop above read by index; this walks the iterators, which must cross the chunk boundaries
  // in the same order.
  EXPECT_TRUE(std::ranges::equal(list, all, [](const auto& a, const auto& b) { return a.same_object(b); }));
}

}  // namespace
}  // namespace vt::doc
