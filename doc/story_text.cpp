/*
 * Builds a story's text and formats as a list of pieces, reads them back by byte offset or
 * paragraph index, and checks the result. Each piece holds whole paragraphs with their formats,
 * character runs and cached counts, so a reader first locates the piece and then scans inside it.
 * Building validates the parts, normalises the runs, cuts the text and ends by refreshing the
 * totals the readers rely on. Runs may be cut where pieces meet, so the whole-story view joins
 * them again, and equality compares that view. The check tests how pieces, totals, tables and
 * notes fit together and reports the first mismatch.
 */
#include <algorithm>
#include <type_traits>

#include <fmt/format.h>

#include "base/fault.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/story_internal.h"
#include "doc/table_grid.h"

namespace vt::doc {

namespace utf8 = base::utf8;
using namespace story_detail;


namespace story_detail {

// The counts are caches derived from the text alone, so they must be taken again whenever a
// piece's text is set or changed; the lookups by paragraph and by mark add them up without reading
// the text.
void recount_piece(StoryPiece& piece) {
  piece.line_feeds = static_cast<std::size_t>(std::count(piece.text.begin(), piece.text.end(), '\n'));
  for (MarkKind k : k_all_mark_kinds) piece.marks[static_cast<std::size_t>(k)] = count_marks(piece.text, k);
}

namespace {

// Moves the runs covering the first `n` bytes of `runs` out, splitting the run that straddles n.
std::vector<CharRun> take_runs(std::vector<CharRun>& runs, std::size_t& first, std::size_t n) {
  // `first` is the caller's cursor and moves past each run used up. With runs of 10 and 5 bytes
  // and n = 12, the result is 10 and 2, the second run stays behind with 3 bytes and `first` is 1,
  // so the next call goes on exactly there.
  std::vector<CharRun> out;
  std::size_t need = n;
  while (need > 0 && first < runs.size()) {
    CharRun& r = runs[first];
    if (r.len <= need) {
      need -= r.len;
      out.push_back(std::move(r));
      ++first;
    } else {
      // The format is copied, not moved, because the rest of the run stays in the list and still
      // needs it.
      out.push_back(CharRun{need, r.format});
      r.len -= need;
      need = 0;
    }
  }
  return out;
}

}  // namespace

// Gives at least one piece, even for an empty window, and uses the window up. Cuts fall only after
// line feeds, so no paragraph spans two pieces; `para_text` and `paras_touching` depend on that.
std::vector<StoryPiece> cut_pieces(StoryPiece window) {
  std::vector<StoryPiece> out;
  if (window.text.size() <= k_piece_max) {
    recount_piece(window);
    out.push_back(std::move(window));
    return out;
  }
  std::size_t s = 0;
  std::size_t run_index = 0;
  std::size_t para_index = 0;
  while (s < window.text.size()) {
    std::size_t e = window.text.size();
    if (e - s > k_piece_max) {
      // Searching from the last byte of the target size makes a cut piece at least that large:
      // with a target of 4 and s = 0 the search starts at byte 3, and a line feed there gives 4
      // bytes. Without a line feed to cut at, the rest stays one piece, even above the maximum.
      const std::size_t lf = window.text.find('\n', s + k_piece_target - 1);
      if (lf != std::string::npos && lf + 1 < window.text.size()) e = lf + 1;
    }
    StoryPiece p;
    p.text = window.text.substr(s, e - s);
    recount_piece(p);
    const bool final = e == window.text.size();
    // A piece before the last ends in a line feed and owns one format per line feed. The last
    // takes all the formats left, because text after the final line feed, even when empty, is one
    // more paragraph if the window reaches the end of its story.
    const std::size_t np = final ? window.paras.size() - para_index : p.line_feeds;
    p.paras.assign(std::make_move_iterator(window.paras.begin() + static_cast<std::ptrdiff_t>(para_index)),
                   std::make_move_iterator(window.paras.begin() + static_cast<std::ptrdiff_t>(para_index + np)));
    para_index += np;
    p.runs = take_runs(window.runs, run_index, e - s);
    out.push_back(std::move(p));
    s = e;
  }
  return out;
}

}  // namespace story_detail

namespace {

// What `normalize_runs` would leave as it is: no empty run beside another, no equal neighbours.
bool in_normal_form(const std::vector<CharRun>& runs) {
  // A single run may be empty: that is how an empty text keeps its format.
  if (runs.size() == 1) return true;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].len == 0) return false;
    if (i > 0 && runs[i].format == runs[i - 1].format) return false;
  }
  // An empty list is not normal, so that `normalize_runs` goes on to give it a run.
  return !runs.empty();
}

}  // namespace

// Joins equal neighbours and drops empty runs, but always leaves at least one run. For (0, A), (3,
// B), (0, C), (2, B): A is kept for the moment, B replaces it, C is dropped and the last run
// joins, giving (5, B). If all runs are empty, the first one stays with its format.
void normalize_runs(std::vector<CharRun>& runs) {
  // Most edits leave every run distinct from its neighbours: then nothing moves.
  if (in_normal_form(runs)) return;
  std::vector<CharRun> out;
  out.reserve(runs.size());
  for (CharRun& r : runs) {
    if (r.len > 0) {
      if (!out.empty() && out.back().format == r.format) {
        out.back().len += r.len;
      } else if (!out.empty() && out.back().len == 0) {
        out.back() = std::move(r);
      } else {
        out.push_back(std::move(r));
      }
    } else if (out.empty()) {
      out.push_back(std::move(r));
    }
  }
  if (out.empty()) out.push_back(CharRun{});
  runs = std::move(out);
}

// [SECTION] Construction

const CharFormat& no_format() {
  // A static object, so the format lookups can return a reference even when there is no run to
  // refer to.
  static const CharFormat f;
  return f;
}

std::size_t floor_char_boundary(std::string_view text, std::size_t offset) {
  // Offsets past the end become the end, which is a boundary. The loop steps back over UTF-8
  // continuation bytes, whose top bits are 10: in a text of one two-byte character, offset 1
  // becomes 0 and offset 2 stays.
  std::size_t o = std::min(offset, text.size());
  while (o > 0 && o < text.size() && (static_cast<unsigned char>(text[o]) & 0xC0) == 0x80) --o;
  return o;
}

std::optional<double> OpticalMargin::clamp_size(double size) {
  // NaN and infinities must be caught first, since clamping would let NaN through and turn an
  // infinity into a limit. Finite sizes are pulled into range: 0 gives 0.1 and 2000 gives 1296.
  if (!std::isfinite(size)) return std::nullopt;
  return std::clamp(size, 0.1, 1296.0);
}

std::optional<double> OpticalMargin::hang_size() const {
  // No value means the margin is off. When it is on there is always a size, with 12 standing in
  // for one that is not finite.
  if (!on) return std::nullopt;
  return clamp_size(size).value_or(12.0);
}

StoryFields::StoryFields() noexcept = default;
StoryFields::~StoryFields() = default;
StoryFields::StoryFields(const StoryFields&) = default;
StoryFields::StoryFields(StoryFields&&) noexcept = default;
StoryFields& StoryFields::operator=(const StoryFields&) = default;
StoryFields& StoryFields::operator=(StoryFields&&) noexcept = default;
bool operator==(const StoryFields&, const StoryFields&) = default;
static_assert(std::is_nothrow_default_constructible_v<StoryFields> &&
              std::is_nothrow_move_constructible_v<StoryFields> &&
              std::is_nothrow_move_assignable_v<StoryFields>);

Story::~Story() = default;
Story::Story(const Story&) = default;
Story::Story(Story&&) noexcept = default;
Story& Story::operator=(const Story&) = default;
Story& Story::operator=(Story&&) noexcept = default;
// A growing vector moves its elements only if their move cannot throw; as a story can also be
// copied, losing this would turn such moves into copies of whole stories.
static_assert(std::is_nothrow_move_constructible_v<Story> && std::is_nothrow_move_assignable_v<Story>);

// Even an empty story has one piece with one paragraph and one empty run, because the lookups read
// the last piece without asking whether there is one.
Story::Story() : pieces_{{base::Shared<StoryPiece>(StoryPiece{{}, {ParaFormat{}}, {CharRun{}}, 0, {}})}} {}

Story Story::empty(StoryId id) {
  Story s;
  s.id = id;
  return s;
}

// Takes nothing over until every test has passed. Table keys in the formats and marks in the text
// are not compared with any records here; `check` does that once the records are in place.
std::expected<Story, std::string> Story::from_parts(StoryId id, std::string text, std::vector<ParaFormat> paras,
                                                    std::vector<CharRun> runs) {
  if (auto bad = utf8::first_invalid(text)) {
    return std::unexpected(fmt::format("story {}: text is not UTF-8 at byte {}", id.value, *bad));
  }
  const auto lfs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // The text after the last line feed counts as a paragraph, so "a\nb\n" needs three formats, the
  // last for an empty paragraph.
  if (paras.size() != lfs + 1) {
    return std::unexpected(
        fmt::format("story {}: {} paragraph formats for {} paragraphs", id.value, paras.size(), lfs + 1));
  }
  std::uint64_t cover = 0;
  // The sum saturates because a plain one could wrap round to the text's size and pass. Once the
  // cover equals the size, the plain sum further down cannot overflow.
  for (const CharRun& r : runs) cover = base::saturating_add(cover, r.len);
  if (cover != text.size()) {
    return std::unexpected(fmt::format("story {}: runs cover {} bytes, text has {}", id.value, cover, text.size()));
  }
  if (runs.empty()) return std::unexpected(std::string("no char runs"));
  // An empty text may come with several empty runs; `normalize_runs` reduces them to the first.
  if (!text.empty() && std::any_of(runs.begin(), runs.end(), [](const CharRun& r) { return r.len == 0; })) {
    return std::unexpected(std::string("empty run in non-empty story"));
  }
  std::size_t sum = 0;
  for (const CharRun& r : runs) {
    sum += r.len;
    // Each run must end between characters, or slicing and formatting by run would cut a character
    // apart. The text is already known to be UTF-8 at this point.
    if (sum > 0 && !utf8::is_boundary(text, sum)) {
      return std::unexpected(fmt::format("run boundary {} splits a character", sum));
    }
  }
  normalize_runs(runs);
  Story s;
  s.id = id;
  std::vector<base::Shared<StoryPiece>> pieces;
  for (StoryPiece& p : cut_pieces(StoryPiece{std::move(text), std::move(paras), std::move(runs), 0, {}})) {
    pieces.emplace_back(std::move(p));
  }
  s.pieces_ = PieceList(std::move(pieces));
  s.recount();
  return s;
}

// Must follow each replacement of the pieces: `len_` and `para_count_` are copies of the list's
// totals, and offsets are clamped against them.
void Story::recount() {
  len_ = pieces_.total().byte;
  para_count_ = pieces_.total().para;
}

bool operator==(const Story& a, const Story& b) {
  // Compares the joined text, formats and runs rather than the pieces, so two stories that differ
  // only in where they are cut are equal. The lengths come first because the later comparisons
  // build whole copies.
  return static_cast<const StoryFields&>(a) == static_cast<const StoryFields&>(b) && a.len() == b.len() &&
         a.text() == b.text() && a.para_formats() == b.para_formats() && a.runs() == b.runs();
}

// [SECTION] Reading

std::size_t Story::len() const { return len_; }

// The last piece starting at or before the offset: the one holding it, as pieces are never empty
// but in the empty story and each starts where the one before ends.
Story::Loc Story::locate(std::size_t offset) const {
  const PieceList::Where w = pieces_.at_byte(offset);
  return Loc{w.piece, w.start.byte, w.start.para};
}

Story::Loc Story::locate_para(std::size_t index) const {
  VT_CHECK(index < para_count_, "paragraph index past the last paragraph");
  const PieceList::Where w = pieces_.at_para(index);
  return Loc{w.piece, w.start.byte, w.start.para};
}

char Story::byte_at(std::size_t offset) const {
  const Loc loc = locate(offset);
  // The offset is not checked; the callers here first make sure that it lies below `len_`.
  return pieces_[loc.piece]->text[offset - loc.start];
}

std::string Story::text() const {
  std::string out;
  out.reserve(len_);
  for (const auto& p : pieces_) out += p->text;
  return out;
}

std::string Story::slice(std::size_t start, std::size_t end) const {
  // Both ends move back to a character start. With a two-byte character at 0, slice(1, 2) returns
  // all of it and slice(0, 1) returns nothing; a reversed range is empty too.
  const std::size_t a = floor_char_boundary(start);
  const std::size_t b = floor_char_boundary(end);
  std::string out;
  if (b <= a) return out;
  const Loc loc = locate(a);
  std::size_t at = loc.start;
  for (std::size_t i = loc.piece; i < pieces_.size() && at < b; ++i) {
    const std::string& t = pieces_[i]->text;
    const std::size_t pe = at + t.size();
    if (pe > a) {
      // Clips the range to this piece. With pieces at 0 to 10 and 10 to 25, slice(8, 14) takes
      // bytes 8 and 9 of the first and bytes 0 to 3 of the second.
      const std::size_t from = std::max(a, at) - at;
      const std::size_t to = std::min(b, pe) - at;
      out.append(t, from, to - from);
    }
    at = pe;
  }
  return out;
}

std::vector<CharRun> Story::runs() const {
  std::vector<CharRun> out;
  // Pieces cut a run where it crosses them, and `split_at` leaves equal neighbours inside one:
  // seen whole, both are one run.
  for (const auto& p : pieces_) out.insert(out.end(), p->runs.begin(), p->runs.end());
  normalize_runs(out);
  return out;
}

std::vector<ParaFormat> Story::para_formats() const {
  std::vector<ParaFormat> out;
  out.reserve(para_count_);
  for (const auto& p : pieces_) out.insert(out.end(), p->paras.begin(), p->paras.end());
  return out;
}

const ParaFormat& Story::para_format(std::size_t index) const {
  const Loc loc = locate_para(index);
  return pieces_[loc.piece]->paras[index - loc.para_first];
}

// Replaces the whole format, its table key included, and leaves `tables` alone. A caller that
// changes a paragraph holding a table must carry the key over, or `check` will find the table
// without its paragraph.
void Story::set_para_format(std::size_t index, ParaFormat format) {
  const Loc loc = locate_para(index);
  pieces_.edit(loc.piece, [&](base::Shared<StoryPiece>& p) { p.make_mut().paras[index - loc.para_first] = std::move(format); });
}

void Story::edit_formats(const std::function<void(ParaFormat&)>& para,
                         const std::function<void(CharFormat&)>& run) {
  pieces_.edit_all([&](base::Shared<StoryPiece>& shared) {
    StoryPiece& piece = shared.make_mut();
    for (ParaFormat& p : piece.paras) para(p);
    for (CharRun& r : piece.runs) run(r.format);
    // An edit can make neighbours equal, for example when it clears the one attribute in which two
    // runs differed. This joins them within the piece; a run cut between pieces is joined only in
    // `runs`.
    normalize_runs(piece.runs);
  });
}

// A work list rather than recursion, so a text nested past any depth cannot exhaust the stack.
void Story::for_each_text_mut(const std::function<void(Story&)>& step) {
  // Holds plain pointers into cells and notes that are still to be visited, so `step` may change
  // the story it is given but must not disturb the tables or notes of one visited before.
  std::vector<Story*> pending{this};
  std::vector<Story*> inner;
  while (!pending.empty()) {
    Story& st = *pending.back();
    pending.pop_back();
    step(st);
    // The revision goes up for each text visited, whether or not `step` changed it.
    ++st.rev;
    inner.clear();
    // Nested texts are gathered after `step` has run, so tables and notes it adds are visited and
    // those it removes are not.
    for (auto& [key, table] : st.tables)
      table.make_mut().cells.for_each_mut([&](Cell& cell) { inner.push_back(&cell.text); });
    for (base::Shared<Footnote>& note : st.notes) inner.push_back(&note.make_mut().text);
    // Pushed in reverse because the list is taken from its end. A story with cells A and B and a
    // note N is visited as story, A with all that is nested in it, B, then N.
    pending.insert(pending.end(), inner.rbegin(), inner.rend());
  }
}

void Story::for_each_text_mut(const std::function<void(ParaFormat&)>& para,
                              const std::function<void(CharFormat&)>& run) {
  for_each_text_mut([&](Story& st) { st.edit_formats(para, run); });
}

// Returns a view into the piece, without the line feed; it must not be kept across a change of the
// story.
std::string_view Story::para_text(std::size_t index) const {
  const Loc loc = locate_para(index);
  std::string_view t = pieces_[loc.piece]->text;
  std::size_t s = 0;
  for (std::size_t k = loc.para_first; k < index; ++k) s = t.find('\n', s) + 1;
  const std::size_t e = std::min(t.find('\n', s), t.size());
  return t.substr(s, e - s);
}

std::vector<ByteRange> Story::para_ranges() const {
  std::vector<ByteRange> out;
  out.reserve(para_count_);
  std::size_t at = 0;
  std::size_t s = 0;
  for (const auto& p : pieces_) {
    for (std::size_t i = p->text.find('\n'); i != std::string::npos; i = p->text.find('\n', i + 1)) {
      out.push_back({s, at + i});
      // The start is carried over from piece to piece, and the range after the last line feed is
      // added at the end. "ab\n\nc" gives 0 to 2, 3 to 3 and 4 to 5.
      s = at + i + 1;
    }
    at += p->text.size();
  }
  out.push_back({s, at});
  return out;
}

std::size_t Story::floor_char_boundary(std::size_t offset) const {
  std::size_t o = std::min(offset, len_);
  while (o > 0 && o < len_ && (static_cast<unsigned char>(byte_at(o)) & 0xC0) == 0x80) --o;
  return o;
}

std::size_t Story::para_at(std::size_t offset) const {
  const std::size_t o = floor_char_boundary(offset);
  const Loc loc = locate(o);
  const std::string& t = pieces_[loc.piece]->text;
  // Counts the line feeds strictly before the offset, so a line feed belongs to the paragraph it
  // ends: in "ab\ncd", offset 2 is in paragraph 0 and offset 3 in paragraph 1.
  return loc.para_first +
         static_cast<std::size_t>(std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(o - loc.start), '\n'));
}

// Always returns at least the paragraph holding `start`, even for an empty or reversed range.
std::vector<ParaSpan> Story::paras_touching(std::size_t start, std::size_t end) const {
  std::vector<ParaSpan> out;
  std::size_t i = para_at(start);
  Loc loc = locate_para(i);
  // Offsets of the paragraph's start inside its piece, found by stepping over line feeds.
  std::string_view t = pieces_[loc.piece]->text;
  std::size_t local = 0;
  for (std::size_t k = loc.para_first; k < i; ++k) local = t.find('\n', local) + 1;
  while (true) {
    const std::size_t lf = t.find('\n', local);
    const std::size_t p = loc.start + local;
    const std::size_t e = lf == std::string_view::npos ? loc.start + t.size() : loc.start + lf;
    out.push_back({i, p, e});
    // The next paragraph starts at e + 1 and counts only if the range goes past that point. In
    // "ab\ncd", the range 0 to 3 touches the first paragraph alone and 0 to 4 touches both.
    if (lf == std::string_view::npos || !(e + 1 < end)) break;
    ++i;
    local = lf + 1;
    // A line feed at the end of a piece means the next paragraph opens the next piece. In the last
    // piece it is the story's empty final paragraph, which is reported from here with start and
    // end equal.
    if (local == t.size() && loc.piece + 1 < pieces_.size()) {
      loc.start += t.size();
      ++loc.piece;
      t = pieces_[loc.piece]->text;
      local = 0;
    }
  }
  return out;
}

// Both lookups start at the piece holding the byte they look for: the pieces before it would be
// passed over, and walking them made a lookup near the end of a long story cost the whole story.
const CharFormat& Story::format_after(std::size_t offset) const {
  // Gives the format of the character starting at the offset: with runs of 3 bytes in A and 4 in
  // B, offset 3 gives B, where `char_format_at` gives A. At or past the end the last run's format
  // is returned.
  const Loc loc = locate(std::min(offset, len_));
  std::size_t a = loc.start;
  for (std::size_t i = loc.piece; i < pieces_.size(); ++i) {
    const StoryPiece& p = *pieces_[i];
    if (offset >= a + p.text.size()) {
      a += p.text.size();
      continue;
    }
    for (const CharRun& r : p.runs) {
      if (offset < a + r.len) return r.format;
      a += r.len;
    }
  }
  return pieces_.back()->runs.empty() ? no_format() : pieces_.back()->runs.back().format;
}

const CharFormat& Story::char_format_at(std::size_t offset) const {
  // The character before the offset; at 0 the first.
  const Loc loc = locate(std::min(offset, len_) > 0 ? std::min(offset, len_) - 1 : 0);
  std::size_t a = loc.start;
  for (std::size_t i = loc.piece; i < pieces_.size(); ++i) {
    const auto& p = pieces_[i];
    const std::size_t pe = a + p->text.size();
    // The second half of the test holds only for a piece without text. Offset 0 of an empty story
    // therefore passes over the loop and gets the format of its one empty run.
    if (offset > pe || (offset == pe && !(a < offset))) {
      a = pe;
      continue;
    }
    for (const CharRun& r : p->runs) {
      const std::size_t b = a + r.len;
      if (offset < b || (offset == b && a < offset)) return r.format;
      a = b;
    }
  }
  return pieces_.back()->runs.empty() ? no_format() : pieces_.back()->runs.back().format;
}

const CharFormat& Story::insert_format_at(std::size_t offset) const {
  // Between two line feeds lies an empty paragraph, whose own format is on the line feed that ends
  // it. In "a\n\nb", offset 2 takes the format of byte 2; the character before belongs to the
  // previous paragraph.
  if (offset < len_ && offset >= 1 && byte_at(offset) == '\n' && byte_at(offset - 1) == '\n') {
    return format_after(offset);
  }
  return char_format_at(offset);
}

std::size_t Story::marks_before(MarkKind kind, std::size_t offset) const {
  const std::size_t o = floor_char_boundary(offset);
  const Loc loc = locate(o);
  const std::size_t n = pieces_.marks_before(kind, loc.piece);
  // Whole pieces before the offset are answered from their counts, and only the part of this piece
  // up to the offset is read.
  return n + count_marks(std::string_view(pieces_[loc.piece]->text).substr(0, o - loc.start), kind);
}

std::size_t Story::mark_count(MarkKind kind) const { return pieces_.mark_count(kind); }

std::size_t Story::record_count(MarkKind kind) const {
  return with_records(kind, [](const auto& list) { return list.size(); });
}

void Story::fault_no_record_list() {
  base::throw_fault("kind != MarkKind::table", "tables are bound through paragraph formats, not a record list");
}

void Story::normalize() {
  pieces_.edit_all([](base::Shared<StoryPiece>& p) {
    // Works on a copy and asks for write access only if the runs differ, so pieces already in
    // normal form are left as they are.
    std::vector<CharRun> runs = p->runs;
    normalize_runs(runs);
    if (runs != p->runs) p.make_mut().runs = std::move(runs);
  });
}

// [SECTION] Check

std::optional<std::string> Story::check() const {
  const std::uint64_t sid = id.value;
  // 1. One paragraph format per paragraph.
  std::size_t lfs = 0;
  for (const auto& p : pieces_) lfs += p->line_feeds;
  if (para_count_ != lfs + 1) {
    return fmt::format("story {}: {} paragraph formats for {} paragraphs", sid, para_count_, lfs + 1);
  }
  if (auto bad = pieces_.check()) return fmt::format("story {}: {}", sid, *bad);
  if (len_ != pieces_.total().byte || para_count_ != pieces_.total().para) {
    return fmt::format("story {}: totals of other pieces", sid);
  }
  // 2 to 4. Runs cover the text, at least one, none empty in a non-empty text.
  std::uint64_t cover = 0;
  std::size_t run_count = 0;
  bool empty_run = false;
  for (const auto& p : pieces_) {
    for (const CharRun& r : p->runs) {
      // Saturates for the same reason as in `from_parts`: a wrapped sum could match the length by
      // chance.
      cover = base::saturating_add(cover, r.len);
      empty_run = empty_run || r.len == 0;
      ++run_count;
    }
  }
  if (cover != len_) return fmt::format("story {}: runs cover {} bytes, text has {}", sid, cover, len_);
  if (run_count == 0) return std::string("no char runs");
  if (len_ > 0 && empty_run) return std::string("empty run in non-empty story");
  // 5. Run boundaries on characters; pieces themselves end after line feeds.
  std::size_t at = 0;
  for (const auto& p : pieces_) {
    std::size_t local = 0;
    for (const CharRun& r : p->runs) {
      local += r.len;
      // Runs are measured from the start of their own piece; `at` only turns the position into a
      // story offset for the message.
      if (local > 0 && !utf8::is_boundary(p->text, local)) {
        return fmt::format("run boundary {} splits a character", at + local);
      }
    }
    at += p->text.size();
  }
  // 6 and 7. Each table held by exactly one paragraph with exactly one table mark.
  std::vector<bool> named;
  std::size_t distinct = 0;
  std::size_t para = 0;
  for (const auto& p : pieces_) {
    for (const ParaFormat& f : p->paras) {
      if (f.table) {
        const std::uint64_t k = *f.table;
        const auto it = tables.find(k);
        if (it == tables.end()) return fmt::format("story {}: paragraph {} points at missing table {}", sid, para, k);
        if (it->second->id != k) return fmt::format("story {}: table key {} != id {}", sid, k, it->second->id);
        if (count_marks(para_text(para), MarkKind::table) != 1) {
          return fmt::format("story {}: table {} paragraph must hold exactly one anchor", sid, k);
        }
        const auto slot = static_cast<std::size_t>(std::distance(tables.begin(), it));
        // One flag per table in key order, set up at the first paragraph with a table, so a story
        // without tables allocates nothing.
        if (named.empty()) named.assign(tables.size(), false);
        if (named[slot]) return fmt::format("story {}: table {} anchored twice", sid, k);
        named[slot] = true;
        ++distinct;
        if (auto bad = it->second->check()) return bad;
      }
      ++para;
    }
  }
  // Every key found was present in `tables` and counted once, so equal numbers prove that each
  // table has its paragraph. Three tables with two named leaves one that no paragraph holds.
  if (distinct != tables.size()) return fmt::format("story {}: {} tables but {} anchored", sid, tables.size(), distinct);
  // 8. Footnotes, endnotes, then the other positional lists.
  if (auto bad = check_notes()) return bad;
  if (auto bad = check_endnotes()) return bad;
  return check_marks();
}

}  // namespace vt::doc
