/*
 * Keeps editorial notes as pairs: a three-byte mark in the story's text and a record in the
 * story's `editorial` list. The two are matched by order alone, so the mark with index k belongs
 * to the record with index k, and handlers turn ids into offsets and back through that index.
 * Commands that change a story do so inside `session.edit` and adjust the text selection to the
 * new offsets where text is added or removed. Moving between notes changes only the selection, and
 * listing only reads. The command table at the end joins the handlers to the checks that say when
 * they are available.
 */
#include "engine/cmd/editorial/editorial.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/story_marks.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::editorial {
namespace json = base::json;

namespace {

constexpr std::string_view k_new = "note.new";
constexpr std::string_view k_from_text = "note.convertFromText";
constexpr std::string_view k_edit = "note.edit";
constexpr std::string_view k_delete = "note.delete";
constexpr std::string_view k_to_text = "note.convertToText";
constexpr std::string_view k_split = "note.split";
constexpr std::string_view k_previous = "note.previous";
constexpr std::string_view k_next = "note.next";
constexpr std::string_view k_story_text = "notes go in story text";
// Answered when a mark's index falls outside the `editorial` list, so that marks and records no
// longer pair up.
constexpr std::string_view k_mismatch = "the story's notes don't match their anchors";
// Length of a note's mark in bytes, and so the distance from the mark's offset to the caret
// position just behind it.
constexpr std::size_t k_mark_len = 3;

std::string_view note_mark() { return doc::mark_bytes(doc::MarkKind::editorial); }

EngineError no_such_story(doc::StoryId id) { return EngineError::from(doc::DocError::no_such_story(id)); }
EngineError no_note(std::string_view command, std::uint64_t id) { return bad(command, fmt::format("no note {}", id)); }

// Calls `f(offset)` for every note mark in text order. The pieces count their marks, so pieces
// without one are skipped unread; inside the others the mark's last byte is searched for.
template <class F>
void each_mark(const doc::Story& story, F&& f) {
  const std::string_view mark = note_mark();
  const auto kind = static_cast<std::size_t>(doc::MarkKind::editorial);
  // Where the current piece starts in the story. Hits are local to a piece: if the first piece has
  // 100 bytes and a mark's last byte is found at 7 in the second, the mark is reported at 100 + 7
  // - 2 = 105.
  std::size_t base = 0;
  for (const auto& piece : story.pieces()) {
    const std::string& text = piece->text;
    if (piece->marks[kind] != 0) {
      const char* data = text.data();
      // The last byte of a mark can't come before index 2, and starting there keeps the two reads
      // backwards inside the piece. A mark is found only if it lies whole within one piece.
      std::size_t i = 2;
      while (i < text.size()) {
        const void* hit = std::memchr(data + i, mark[2], text.size() - i);
        if (!hit) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        // The last byte also occurs in other characters as a UTF-8 continuation byte, so the two
        // bytes before it decide.
        if (data[at - 1] == mark[1] && data[at - 2] == mark[0]) f(base + at - 2);
        i = at + 1;
      }
    }
    // Skipped pieces must be added too, or the offsets after them would be too small.
    base += text.size();
  }
}

// Gives the offset of the mark with this index, counted from 0 in text order, or nothing if the
// story has fewer marks. `each_mark` can't be stopped early, so the walk runs on to the end of the
// story after the hit.
std::optional<std::size_t> mark_after(const doc::Story& story, std::size_t index) {
  std::optional<std::size_t> found;
  std::size_t k = 0;
  each_mark(story, [&](std::size_t at) {
    if (k++ == index && !found) found = at;
  });
  return found;
}

// Returns the reason for a refusal, or nothing when the selection is in a story's main text.
// `has_text` must pass first, because the next line dereferences both the active document and its
// text selection.
std::optional<std::string> main_text(const Session& session) {
  if (auto r = has_text(session)) return r;
  if (session.active()->selection.text->cell) return std::string(k_story_text);
  return std::nullopt;
}

// Searches with the same `neighbor` call as `go_to`, so the command is offered exactly when that
// search finds a note. A change to the search rule belongs in `neighbor`, where both pick it up.
std::optional<std::string> has_note(const Session& session, bool forwards) {
  if (auto r = main_text(session)) return r;
  const DocState& state = *session.active();
  const doc::TextSel& t = *state.selection.text;
  const doc::Story* story = state.doc->story(t.story);
  const auto [start, end] = t.range();
  if (!story || !neighbor(*story, start, end, forwards))
    return forwards ? "no later note in this story" : "no earlier note in this story";
  return std::nullopt;
}

/// The index of the mark just put at `at`, or the mismatch refusal.
std::expected<std::size_t, EngineError> index_at(std::string_view command, const doc::Story& story, std::size_t at) {
  // The number of marks in front of `at` is the index of the mark at `at`: with two earlier notes
  // it is 2, and the list must then hold at least three records.
  const std::size_t k = story.marks_before(doc::MarkKind::editorial, at);
  if (k >= story.editorial.size()) return std::unexpected(bad(command, k_mismatch));
  return k;
}

// A new note of the text and author at `at` in `format`, the caret just after its mark.
CmdResult place_note(std::string_view command, doc::Story& story, doc::Selection& sel, std::size_t at,
                     const doc::CharFormat& format, const std::string& text, const std::string& author) {
  story.insert_with(at, doc::MarkedText{note_mark()}, format);
  // Must run before the index is looked up, since the list has to have a record for the new mark
  // by then. Without it the index could point at the record of the following note.
  story.fix_marks();
  auto k = index_at(command, story, at);
  if (!k) return std::unexpected(std::move(k.error()));
  doc::EditorialNote& note = story.editorial[*k].make_mut();
  note.text = text;
  note.author = author;
  // A mark inserted at 10 fills bytes 10 to 12, so the caret goes to 13.
  sel.text = doc::TextSel::caret(story.id, at + k_mark_len);
  return json::Value{{"story", story.id.value}, {"id", note.id}};
}

// The refusals of the commands that start from the selection.
std::expected<doc::TextSel, EngineError> selection_in_text(const Session& session, std::string_view command,
                                                           std::string_view none) {
  // The checks run from the document to the text selection to the table cell, each needing the one
  // before. The selection is returned as a copy, which callers go on using inside the edit while
  // the document's own selection is changed.
  const DocState* state = session.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  if (!state->selection.text) return std::unexpected(bad(command, none));
  if (state->selection.text->cell) return std::unexpected(bad(command, k_story_text));
  return *state->selection.text;
}

std::string author_of(const json::Value& params) { return str_param(params, "author").value_or(""); }

CmdResult make_note(Session& session, const json::Value& params) {
  // 1.
  auto t = selection_in_text(session, k_new, "place the insertion point in text");
  if (!t) return std::unexpected(std::move(t.error()));
  // 2.
  const std::string text = note_text(text_param(params, "text"));
  const std::string author = author_of(params);
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    // 3., 4.
    doc::Story* story = d.story_mut(t->story);
    if (!story) return std::unexpected(no_such_story(t->story));
    // Takes the end of the range, so selected text is not replaced and the note lands behind it.
    // An offset past the end becomes the story's length, and one inside a character moves back to
    // its start.
    const std::size_t at = story->floor_char_boundary(std::min(t->range().second, story->len()));
    // A copy: the story's runs change under the insertion.
    const doc::CharFormat format = story->char_format_at(at);
    // 5. (in `place_note`)
    return place_note(k_new, *story, sel, at, format, text, author);
  });
}

CmdResult from_text(Session& session, const json::Value& params) {
  // 1.
  auto t = selection_in_text(session, k_from_text, "select the text to convert");
  if (!t) return std::unexpected(std::move(t.error()));
  // A caret covers no text, so there would be nothing to put into the note.
  if (t->is_caret()) return std::unexpected(bad(k_from_text, "select the text to convert"));
  const std::string author = author_of(params);
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    // 2.
    doc::Story* story = d.story_mut(t->story);
    if (!story) return std::unexpected(no_such_story(t->story));
    const auto [start, end] = t->range();
    // Offsets are refused here, not adjusted as in `make_note`, because this range is going to be
    // deleted and an adjusted one could take text that wasn't selected.
    if (end > story->len() || story->floor_char_boundary(start) != start || story->floor_char_boundary(end) != end)
      return std::unexpected(bad(k_from_text, "the selection is outside the story"));
    // Taken before the deletion, since it becomes the text of the note.
    const std::string copied = story->slice(start, end);
    for (std::size_t i = 0; i < copied.size(); ++i) {
      const std::size_t n = edit::mark_at(copied, i);
      if (n == 0) continue;
      const unsigned char last = static_cast<unsigned char>(copied[i + 2]);
      // U+E009 to U+E010: tables, footnotes, anchors, references, anchored objects, endnotes, notes.
      if (static_cast<unsigned char>(copied[i + 1]) == 0x80 && last >= 0x89 && last <= 0x90)
        return std::unexpected(
            bad(k_from_text, "the selection holds a table, an anchored object, a note, a footnote, an endnote or a marker"));
      // The loop adds the last step itself: for a mark of 3 bytes at 4, `i` becomes 6 here and 7
      // on the next round.
      i += n - 1;
    }
    // 3.
    const doc::CharFormat format = story->format_after(start);
    // The format had to be read before this, while the selected text was still there. `start`
    // stays valid afterwards, as only text behind it goes, so the note is anchored where the text
    // began.
    story->delete_range(start, end);
    // 4. (in `place_note`)
    return place_note(k_from_text, *story, sel, start, format, copied, author);
  });
}

CmdResult edit_note(Session& session, const json::Value& params) {
  auto ref = target(params);
  if (!ref) return std::unexpected(std::move(ref.error()));
  const json::Value* text = member(params, "text");
  // A missing or non-string `text` leaves the note's text alone, while an empty string clears it.
  const std::optional<std::string> new_text =
      text && text->is_string() ? std::optional(note_text(text_param(params, "text"))) : std::nullopt;
  const std::optional<std::string> author = str_param(params, "author");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    doc::Story* story = d.story_mut(ref->story);
    if (!story) return std::unexpected(no_such_story(ref->story));
    auto it = std::ranges::find_if(story->editorial, [&](const auto& n) { return n->id == ref->id; });
    if (it == story->editorial.end()) return std::unexpected(no_note(k_edit, ref->id));
    doc::EditorialNote& note = it->make_mut();
    if (new_text) note.text = *new_text;
    if (author) note.author = *author;
    // Only the record changes here and no text is inserted or deleted, so the story's revision is
    // raised by hand.
    ++story->rev;
    return ok();
  });
}

CmdResult delete_note(Session& session, const json::Value& params) {
  auto ref = target(params);
  if (!ref) return std::unexpected(std::move(ref.error()));
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    doc::Story* story = d.story_mut(ref->story);
    if (!story) return std::unexpected(no_such_story(ref->story));
    const std::optional<std::size_t> at = anchor(*story, ref->id);
    if (!at) return std::unexpected(no_note(k_delete, ref->id));
    // Treated as a replacement by nothing: positions behind the mark move back by 3, and those
    // inside it go to its start.
    follow_replace(sel, ref->story, *at, *at + k_mark_len, 0);
    story->delete_range(*at, *at + k_mark_len);
    return ok();
  });
}

CmdResult to_text(Session& session, const json::Value& params) {
  auto ref = target(params);
  if (!ref) return std::unexpected(std::move(ref.error()));
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    doc::Story* story = d.story_mut(ref->story);
    if (!story) return std::unexpected(no_such_story(ref->story));
    const std::optional<std::size_t> at = anchor(*story, ref->id);
    if (!at) return std::unexpected(no_note(k_to_text, ref->id));
    // `anchor` has just found this mark through its record, so the index lies within the list. It
    // must be read while the mark is still in the text.
    const std::size_t k = story->marks_before(doc::MarkKind::editorial, *at);
    // Text stored before marks were kept out of notes may still hold some: they stay out.
    const std::string text = note_text(story->editorial[k]->text);
    // Uses the length of the filtered text, which is what gets inserted. For a mark at 10 and 5
    // bytes of text, a caret at 20 moves to 20 + 5 - 3 = 22.
    follow_replace(sel, ref->story, *at, *at + k_mark_len, text.size());
    story->replace(*at, *at + k_mark_len, text);
    return ok();
  });
}

CmdResult split(Session& session, const json::Value& params) {
  // 1.
  auto ref = target(params);
  if (!ref) return std::unexpected(std::move(ref.error()));
  // A byte offset into the note's own text, not into the story.
  const std::optional<std::uint64_t> at = id_param(params, "at");
  if (!at) return std::unexpected(bad(k_split, "`at` required"));
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    // 2.
    doc::Story* story = d.story_mut(ref->story);
    if (!story) return std::unexpected(no_such_story(ref->story));
    const std::optional<std::size_t> p = anchor(*story, ref->id);
    if (!p) return std::unexpected(no_note(k_split, ref->id));
    const std::size_t k = story->marks_before(doc::MarkKind::editorial, *p);
    // A copy, because the whole text and the author are still needed after the list has changed
    // and the original record has been shortened.
    const doc::EditorialNote first = *story->editorial[k];
    // 3. A split point inside a character moves back to its start.
    std::size_t cut = static_cast<std::size_t>(std::min<std::uint64_t>(*at, first.text.size()));
    // In "héllo" the é fills bytes 1 and 2, so a split at 2 moves back to 1 and gives "h" and
    // "éllo".
    cut = doc::floor_char_boundary(first.text, cut);
    // Either end would leave one of the two notes empty. This is tested after the move to a
    // character start, which can itself bring the cut down to 0.
    if (cut == 0 || cut >= first.text.size())
      return std::unexpected(bad(k_split, "place the split point inside the note's text"));
    // 4.
    const std::size_t q = *p + k_mark_len;
    const doc::CharFormat format = story->char_format_at(*p);
    story->insert_with(q, doc::MarkedText{note_mark()}, format);
    story->fix_marks();
    // Counts the marks in front of `q`, including the one being split, so `n` is the new record
    // and `n - 1` the original. With two earlier notes, `n` is 3.
    const std::size_t n = story->marks_before(doc::MarkKind::editorial, q);
    if (n == 0 || n >= story->editorial.size()) return std::unexpected(bad(k_split, k_mismatch));
    doc::EditorialNote& kept = story->editorial[n - 1].make_mut();
    kept.text = first.text.substr(0, cut);
    doc::EditorialNote& made = story->editorial[n].make_mut();
    made.text = first.text.substr(cut);
    made.author = first.author;
    // 5.
    if (sel.text && sel.text->story == ref->story && !sel.text->cell) {
      // A position exactly at `q` moves as well, so a caret that stood behind the original mark
      // ends up behind both: for a mark at 10 it goes from 13 to 16.
      if (sel.text->anchor >= q) sel.text->anchor += k_mark_len;
      if (sel.text->focus >= q) sel.text->focus += k_mark_len;
    }
    return json::Value{{"story", ref->story.value}, {"id", made.id}};
  });
}

CmdResult list(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  json::Value out = json::Value::array();
  std::size_t total = 0;
  // Counted in a first pass so that the array can reserve its room once and not grow while it is
  // filled.
  for (const auto& [id, story] : *d.stories) total += story->editorial.size();
  out.get_ref<json::Value::array_t&>().reserve(total);
  for (const auto& [id, story] : *d.stories) {
    if (story->editorial.empty()) continue;
    std::size_t k = 0;
    each_mark(*story, [&](std::size_t at) {
      // Marks beyond the end of the list have no record to show and are left out.
      if (k >= story->editorial.size()) return;
      const doc::EditorialNote& n = *story->editorial[k++];
      // Filled in place: an element built from an initializer list is built twice, and the panel
      // asks for the list every frame.
      auto& e = out.emplace_back(json::Value::object()).get_ref<json::Value::object_t&>();
      e.emplace("at", at);
      e.emplace("author", n.author);
      e.emplace("id", n.id);
      e.emplace("story", id.value);
      e.emplace("text", n.text);
    });
  }
  return out;
}

CmdResult go_to(Session& session, bool forwards) {
  const std::string_view command = forwards ? k_next : k_previous;
  // 1.
  auto t = selection_in_text(session, command, "place the insertion point in text");
  if (!t) return std::unexpected(std::move(t.error()));
  DocState& state = *session.active();
  const doc::Story* story = state.doc->story(t->story);
  const auto [start, end] = t->range();
  // 2.
  const std::optional<Neighbor> found = story ? neighbor(*story, start, end, forwards) : std::nullopt;
  if (!found) return std::unexpected(bad(command, forwards ? "no later note in this story" : "no earlier note in this story"));
  // 3. Only the selection moves: no undo step, but the canvas must redraw it.
  state.selection.text = doc::TextSel::caret(t->story, found->at + k_mark_len);
  state.bump_revision();
  // The caret is now elsewhere, so a format held for typing must not carry over to the new place.
  session.typing_format.reset();
  // 4.
  return json::Value{{"story", t->story.value}, {"id", found->id}, {"pos", found->at + k_mark_len}};
}

CmdResult previous(Session& session, const json::Value&) { return go_to(session, false); }
CmdResult next(Session& session, const json::Value&) { return go_to(session, true); }

}  // namespace

// Copies the text without the marks that `mark_at` recognises, so that turning a note back into
// text can't bring in marks that have no record. For "ab", a mark of 3 bytes and "cd", the index
// jumps from 2 to 4, the loop steps to 5, and the result is "abcd".
std::string note_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const std::size_t n = edit::mark_at(text, i)) {
      i += n - 1;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Refuses a bare caret with the message `from_text` uses, so the command is not offered when it
// would fail for that reason.
std::optional<std::string> has_text_range(const Session& session) {
  if (auto r = main_text(session)) return r;
  if (session.active()->selection.text->is_caret()) return "select the text to convert";
  return std::nullopt;
}

std::optional<std::string> has_previous(const Session& session) { return has_note(session, false); }
std::optional<std::string> has_next(const Session& session) { return has_note(session, true); }

// Only reads the two numbers. Whether the story and the note exist is found out by the callers
// inside their edit. The errors name "note" and not one command, because several commands share
// this.
std::expected<NoteRef, EngineError> target(const json::Value& params) {
  const std::optional<std::uint64_t> story = id_param(params, "story");
  if (!story) return std::unexpected(bad("note", "`story` required"));
  const std::optional<std::uint64_t> id = id_param(params, "id");
  if (!id) return std::unexpected(bad("note", "`id` required"));
  return NoteRef{doc::StoryId{*story}, *id};
}

// Turns a note's id into the offset of its mark by way of the record's position in the list. The
// result is empty if no record has the id, and also if the story has too few marks to reach that
// position.
std::optional<std::size_t> anchor(const doc::Story& story, std::uint64_t id) {
  const auto it = std::ranges::find_if(story.editorial, [&](const auto& n) { return n->id == id; });
  if (it == story.editorial.end()) return std::nullopt;
  return mark_after(story, static_cast<std::size_t>(it - story.editorial.begin()));
}

std::optional<Neighbor> neighbor(const doc::Story& story, std::size_t start, std::size_t end, bool forwards) {
  std::optional<Neighbor> found;
  std::size_t k = 0;
  each_mark(story, [&](std::size_t at) {
    // Counted before any test, so that the index keeps step with the marks, including those that
    // are passed over.
    const std::size_t index = k++;
    // A mark without a note in the list counts as none.
    if (index >= story.editorial.size()) return;
    if (forwards) {
      // The first hit is kept. A mark starting exactly at `end` counts as later, so a caret
      // directly in front of a note goes to that note.
      if (!found && at >= end) found = Neighbor{at, story.editorial[index]->id};
    } else if (at + k_mark_len < start) {
      // Overwritten by each later hit, so the nearest mark before `start` remains. The strict
      // comparison passes over the mark the caret stands directly behind: after a move to the note
      // at 10 the caret is at 13, and 10 + 3 < 13 fails, so repeated moves go on to earlier notes.
      found = Neighbor{at, story.editorial[index]->id};
    }
  });
  return found;
}

// Carries the text selection over a replacement of `start` to `end` by `new_length` bytes, with
// all offsets measured in the old text. A selection in another story or in a table cell is left as
// it is.
void follow_replace(doc::Selection& selection, doc::StoryId story, std::size_t start, std::size_t end,
                    std::size_t new_length) {
  if (!selection.text || selection.text->story != story || selection.text->cell) return;
  // Replacing 10 to 13 by 5 bytes leaves 4 at 4, brings 11 back to 10 and moves 13 to 15. The new
  // length is added before the old one is subtracted, so the unsigned result can't pass below
  // zero.
  const auto follow = [&](std::size_t x) { return x < end ? std::min(start, x) : x + new_length - (end - start); };
  selection.text->anchor = follow(selection.text->anchor);
  selection.text->focus = follow(selection.text->focus);
}

// Commands that start from the selection are gated by checks on it. Those that name a note by id
// need only a document, and report a missing story or note themselves when run.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_new, "New Note", {"Type", "Notes"}, "{text, author?} — at the insertion point → {story, id}", has_text, make_note, true, true),
      row(std::nullopt, k_from_text, "Convert to Note", {"Type", "Notes"},
          "{author?} → {story, id}. The selected text moves into a new note anchored where it was.", has_text_range, from_text, true, true),
      row(std::nullopt, k_edit, "Edit Note", {}, "{story, id, text?, author?}", has_doc, edit_note, true, true),
      row(std::nullopt, k_delete, "Delete Note", {"Type", "Notes"}, "{story, id}", has_doc, delete_note, true, true),
      row(std::nullopt, k_to_text, "Convert Note to Text", {"Type", "Notes"}, "{story, id} — the note's text replaces its anchor",
          has_doc, to_text, true, true),
      row(std::nullopt, k_split, "Split Note", {"Type", "Notes"},
          "{story, id, at} → {story, id}. The note's text from byte `at` on moves into a new note anchored right after it.",
          has_doc, split, true, true),
      row(std::nullopt, "note.list", "Notes", {}, "{} → [{story, id, at, author, text}] in story order", has_doc, list, false, false),
      row(std::nullopt, k_previous, "Previous Note", {"Type", "Notes"},
          "{} → {story, id, pos}. The caret moves after the anchor of the story's previous note.", has_previous, previous, true, false),
      row(std::nullopt, k_next, "Next Note", {"Type", "Notes"},
          "{} → {story, id, pos}. The caret moves after the anchor of the story's next note.", has_next, next, true, false),
  };
}

}  // namespace vt::engine::cmd::editorial
