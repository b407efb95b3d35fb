/*
 * Keeps a story's note records in step with the note marks in its text: the record at index k
 * belongs to mark k of the same kind. Inserting a note goes from text to record, putting in the
 * mark and then filling the record at the mark's index. Lookups go the other way, from a record's
 * id to its index and, for an anchor, on to the byte offset of that mark. The helpers take the
 * mark kind and the Story members pass footnote or endnote.
 */
#include <algorithm>

#include "base/fault.h"

#include "doc/ids.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/story_internal.h"

namespace vt::doc {

namespace {

// Footnotes and endnotes differ only in their mark and their list: everything here is written once
// over both, the kind naming the mark and the list.

RecordList<Footnote>& note_list(Story& s, MarkKind kind) {
  return kind == MarkKind::footnote ? s.notes : s.endnotes;
}

// Adds placeholder records whose ids come from a source seeded with the ids already in the list.
// An index past the end appends.
void inserted(RecordList<Footnote>& list, std::size_t index, std::size_t count) {
  story_detail::FreshIds ids(record_ids(list));
  RecordList<Footnote> fresh;
  fresh.reserve(count);
  for (std::size_t k = 0; k < count; ++k) fresh.emplace_back(MarkRecordTraits<Footnote>::placeholder(ids.take()));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())),
              std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

// Levels the list by count alone: with 3 marks, 5 records lose the last two and 2 records gain one
// placeholder at the end. Which record belongs to which mark is not examined.
void fix(Story& s, MarkKind kind) {
  const std::size_t marks = s.mark_count(kind);
  RecordList<Footnote>& list = note_list(s, kind);
  if (list.size() > marks) list.resize(marks);
  if (list.size() < marks) inserted(list, list.size(), marks - list.size());
}

std::optional<std::size_t> index_of(const RecordList<Footnote>& list, std::uint64_t id) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& n) { return n->id == id; });
  if (it == list.end()) return std::nullopt;
  return static_cast<std::size_t>(it - list.begin());
}

// Puts a mark at the character boundary for `at` and gives its record the text. Returns the new
// note's id, or none if no record stands at the mark's index.
std::optional<std::uint64_t> insert_note_of(Story& s, MarkKind kind, std::size_t at, std::string_view text,
                                    const ParaFormat& format) {
  // 1, 2. The mark takes the format of the text before it.
  const std::size_t o = s.floor_char_boundary(at);
  const CharFormat f = s.char_format_at(o);
  // 3. The raw insertion makes the mark's placeholder record at its index.
  s.insert_with_raw(o, MarkedText{mark_bytes(kind)}, f);
  // 4, 5. A story whose list disagreed with its marks is brought level first.
  fix(s, kind);
  // 6 to 8.
  RecordList<Footnote>& list = note_list(s, kind);
  // The marks before the offset give the new mark's index: with two of them it is mark 2, counted
  // from 0.
  const std::size_t i = s.marks_before(kind, o);
  if (i >= list.size()) return std::nullopt;
  Footnote& note = list[i].make_mut();
  // Only the text is replaced; the record keeps the id its placeholder was given.
  note.text = Story::with_text(StoryId{0}, text, format);
  return note.id;
}

// The enclosing story's revision rises as soon as the pointer is handed out, whether or not the
// caller writes through it. An unknown id gives null and leaves the revision alone.
Story* text_for_change(Story& s, MarkKind kind, std::uint64_t id) {
  RecordList<Footnote>& list = note_list(s, kind);
  const auto i = index_of(list, id);
  if (!i) return nullptr;
  ++s.rev;
  return &list[*i].make_mut().text;
}

}  // namespace

std::optional<std::size_t> Story::mark_offset(MarkKind kind, std::size_t n) const {
  // Pieces count their marks, so only the piece holding the mark is searched.
  const std::string_view mark = mark_bytes(kind);
  const auto k = static_cast<std::size_t>(kind);
  std::size_t start = 0;
  for (const auto& p : pieces()) {
    // With pieces of 2 and 3 marks, n = 3 skips the first piece, becomes 1, and the second mark of
    // the second piece is the one sought.
    if (p->marks[k] <= n) {
      n -= p->marks[k];
      start += p->text.size();
      continue;
    }
    std::size_t at = p->text.find(mark);
    for (; n > 0; --n) at = p->text.find(mark, at + mark.size());
    VT_CHECK(at != std::string::npos, "a piece's mark count disagrees with its text");
    return start + at;
  }
  // Reached when n is not below the number of marks in the story.
  return std::nullopt;
}

// [SECTION] Footnotes

std::size_t Story::notes_before(std::size_t at) const { return marks_before(MarkKind::footnote, at); }

// Depends on records and marks sharing one order, since the record's index is used as the mark's
// index.
std::optional<std::size_t> Story::note_anchor(std::uint64_t id) const {
  const auto i = index_of(notes, id);
  return i ? mark_offset(MarkKind::footnote, *i) : std::nullopt;
}

void Story::notes_inserted(std::size_t index, std::size_t count) { inserted(notes, index, count); }

// Reading leaves the revision unchanged, unlike `note_mut`.
const Story* Story::note(std::uint64_t id) const {
  const auto i = index_of(notes, id);
  return i ? &notes[*i]->text : nullptr;
}

Story* Story::note_mut(std::uint64_t id) { return text_for_change(*this, MarkKind::footnote, id); }

void Story::fix_notes() { fix(*this, MarkKind::footnote); }

std::optional<std::uint64_t> Story::insert_note(std::size_t at, std::string_view text, const ParaFormat& format) {
  return insert_note_of(*this, MarkKind::footnote, at, text, format);
}

// [SECTION] Endnotes

std::size_t Story::endnotes_before(std::size_t at) const { return marks_before(MarkKind::endnote, at); }

void Story::endnotes_inserted(std::size_t index, std::size_t count) { inserted(endnotes, index, count); }

Story* Story::endnote_mut(std::uint64_t id) { return text_for_change(*this, MarkKind::endnote, id); }

void Story::fix_endnotes() { fix(*this, MarkKind::endnote); }

std::optional<std::uint64_t> Story::insert_endnote(std::size_t at, std::string_view text, const ParaFormat& format) {
  return insert_note_of(*this, MarkKind::endnote, at, text, format);
}

}  // namespace vt::doc
