/*
 * Inserts, lists, rewrites and deletes footnotes in a document's stories, edits the document's
 * footnote options and takes the caret from a note back to its mark. A note is tied to a mark in
 * its story's text, so insertion and deletion act on the mark, and listing pairs notes with marks
 * in order. Document changes run in `session.edit`, whose lambda alters document and selection
 * together; the jump back to a mark touches the selection alone. `specs` ties the handlers to
 * their names, help texts and availability checks.
 */
#include "engine/cmd/notes/notes.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/footnote_options.h"
#include "doc/mark_records.h"
#include "doc/note_starts.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::notes {
namespace json = base::json;

namespace {

// Shared by the command table and the handlers' errors. `footnote.list` has no constant because
// `list` raises no error under its own name.
constexpr std::string_view k_insert = "footnote.insert";
constexpr std::string_view k_options = "footnote.options";
constexpr std::string_view k_set_text = "footnote.setText";
constexpr std::string_view k_delete = "footnote.delete";
constexpr std::string_view k_go_to = "footnote.goToReference";
// A reference mark, U+E00A.
constexpr std::string_view k_reference = "\xEE\x80\x8A";
// Three bytes in UTF-8. Story offsets count bytes, so stepping over a mark takes this length, not
// 1.
constexpr std::size_t k_mark_bytes = k_reference.size();

EngineError no_such_story(doc::StoryId id) { return EngineError::from(doc::DocError::no_such_story(id)); }

// Returns the reason the command is unavailable, or nullopt when it can run. `has_text` has to
// pass first, since the lines after it dereference the active state and its text selection.
std::optional<std::string> in_story_text(const Session& session) {
  if (auto r = has_text(session)) return r;
  const DocState& state = *session.active();
  const doc::TextSel& t = *state.selection.text;
  if (t.cell) return "footnotes can't be inserted in table cells or other footnotes";
  // The generated endnote story is rebuilt after every edit: a footnote mark put there would be
  // wiped, leaving a footnote without its reference.
  if (state.doc->endnote_story == t.story) return "the endnote frame lists the endnotes";
  return std::nullopt;
}

std::optional<std::string> in_note(const Session& session) {
  if (auto r = has_text(session)) return r;
  const doc::TextSel& t = *session.active()->selection.text;
  if (!t.cell || !t.cell->footnote_id()) return "the insertion point is not in footnote text";
  return std::nullopt;
}

json::Value options_json(const doc::FootnoteOptions& o) { return json::to_value(o); }

// A note's number is derived, never stored: its story's first number plus its index.
std::uint32_t number(std::uint32_t first, std::size_t index) {
  // Caps the index before the 64-bit addition and the sum after it, so a huge start number stays
  // at 4294967295 instead of wrapping round. With first 5 and index 2 the number is 7.
  constexpr std::uint64_t top = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{first} + std::min<std::uint64_t>(index, top), top));
}

CmdResult insert(Session& session, const json::Value& params) {
  const std::string text = text_param(params, "text");
  auto r = session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    if (!sel.text) return std::unexpected(bad(k_insert, "no insertion point"));
    const doc::TextSel t = *sel.text;
    if (d.endnote_story == t.story) return std::unexpected(bad(k_insert, "the endnote frame lists the endnotes"));
    doc::Story* story = d.story_mut(t.story);
    if (!story) return std::unexpected(no_such_story(t.story));
    // The mark replaces the selected text. Both ends are cut to the story's length: a selection of
    // 8..20 in a story of 12 deletes 8..12 and puts the mark at 8.
    auto [start, end] = t.range();
    const std::size_t len = story->len();
    start = std::min(start, len);
    end = std::min(end, len);
    story->delete_range(start, end);
    doc::ParaFormat format;
    format.style = d.footnote_options->para_style;
    const std::optional<std::uint64_t> id = story->insert_note(start, text, format);
    if (!id) return std::unexpected(bad(k_insert, "the story's footnotes don't match their references"));
    // The number follows from the note's place among the story's notes, so it is worked out after
    // the insertion: a note put before two others has index 0 and pushes theirs up by one.
    const auto at = std::find_if(story->notes.begin(), story->notes.end(), [&](const auto& n) { return n->id == *id; });
    const std::uint32_t n = number(d.footnote_start(t.story), static_cast<std::size_t>(at - story->notes.begin()));
    // This offset counts in the note's own text: after the inserted text, or 0 when there was
    // none. The story id stays that of the host story, and the cell address picks the note.
    doc::TextSel caret = doc::TextSel::caret(t.story, text.size());
    caret.frame = t.frame;
    caret.cell = doc::CellAddr::footnote(*id);
    sel.text = caret;
    return json::Value{{"story", t.story.value}, {"id", *id}, {"number", n}};
  });
  // The caret has moved to another text, so the typing format is dropped; a failed edit keeps it.
  if (r) session.typing_format.reset();
  return r;
}

// Reads the options when given no parameters. Otherwise the patch is laid over the current options
// as JSON and parsed back, so keys left out keep their values: {startAt: 5} changes the start
// number alone.
CmdResult options(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::FootnoteOptions& current = *(*state)->doc->footnote_options;
  if (!params.is_object() || params.empty()) return options_json(current);
  json::Value merged = options_json(current);
  merge(merged, params);
  auto next = json::from_value<doc::FootnoteOptions>(merged);
  if (!next) return std::unexpected(bad(k_options, next.error().message));
  if (*next == current) return options_json(current);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    d.footnote_options = base::Shared<doc::FootnoteOptions>(std::move(*next));
    return options_json(*d.footnote_options);
  });
}

CmdResult list(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  const std::optional<std::uint64_t> only = id_param(params, "story");
  const doc::NoteStarts starts = doc::footnote_starts(d);
  json::Value out = json::Value::array();
  for (const auto& [id, story] : *d.stories) {
    if (only && id.value != *only) continue;
    if (story->notes.empty()) continue;
    const std::uint32_t first = starts.of(id).value_or(d.footnote_options->start_at);
    // The notes are kept in the order of their marks, so one pass over the text finds every
    // anchor: asking each note for its own would walk the marks again per note.
    const std::string text = story->text();
    // Search position in bytes. For the text a, mark, b, mark the anchors are 1 and 5: after the
    // first match the search resumes at 4, so the same mark isn't found twice.
    std::size_t at = 0;
    for (std::size_t i = 0; i < story->notes.size(); ++i) {
      const doc::Footnote& n = *story->notes[i];
      // Once a search fails, `at` stays npos and the remaining notes are listed with a null
      // anchor.
      at = at == std::string::npos ? at : text.find(k_reference, at);
      out.push_back(json::Value{{"story", id.value},
                                {"id", n.id},
                                {"index", i},
                                {"number", number(first, i)},
                                {"anchor", at != std::string::npos ? json::Value(at) : json::Value(nullptr)},
                                {"text", n.text.text()}});
      if (at != std::string::npos) at += k_mark_bytes;
    }
  }
  return out;
}

struct NoteRef {
  doc::StoryId story;
  std::uint64_t id = 0;
};

std::expected<NoteRef, EngineError> note_ref(std::string_view command, const json::Value& params) {
  const std::optional<std::uint64_t> story = id_param(params, "story");
  if (!story) return std::unexpected(bad(command, "missing story"));
  const std::optional<std::uint64_t> id = id_param(params, "id");
  if (!id) return std::unexpected(bad(command, "missing id"));
  return NoteRef{doc::StoryId{*story}, *id};
}

// The story id alone is not enough: a caret in the story's own text has the same one, so the cell
// must name this note.
bool caret_in(const doc::Selection& sel, const NoteRef& ref) {
  return sel.text && sel.text->story == ref.story && sel.text->cell &&
         sel.text->cell->footnote_id() == std::optional<std::uint64_t>(ref.id);
}

CmdResult set_text(Session& session, const json::Value& params) {
  auto ref = note_ref(k_set_text, params);
  if (!ref) return std::unexpected(std::move(ref.error()));
  const std::string text = text_param(params, "text");
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    doc::Story* story = d.story_mut(ref->story);
    if (!story) return std::unexpected(no_such_story(ref->story));
    doc::Story* note = story->note_mut(ref->id);
    if (!note) return std::unexpected(bad(k_set_text, fmt::format("no footnote {}", ref->id)));
    note->replace(0, note->len(), text);
    // Offsets into the old text mean nothing in the new one, so a selection inside this note
    // collapses to its end.
    if (caret_in(sel, *ref)) sel.text->anchor = sel.text->focus = text.size();
    return json::Value(nullptr);
  });
}

CmdResult delete_note(Session& session, const json::Value& params) {
  auto ref = note_ref(k_delete, params);
  if (!ref) return std::unexpected(std::move(ref.error()));
  bool moved = false;
  auto r = session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    doc::Story* story = d.story_mut(ref->story);
    if (!story) return std::unexpected(no_such_story(ref->story));
    const std::optional<std::size_t> a = story->note_anchor(ref->id);
    if (!a) return std::unexpected(bad(k_delete, fmt::format("no footnote {}", ref->id)));
    // `follow_delete` leaves selections inside a cell alone, so a caret in the deleted note is
    // handled here: it goes to where the mark stood. With the mark at 4..7, a story caret at 9
    // moves to 6, and a caret in the note to 4.
    const bool inside = caret_in(sel, *ref);
    follow_delete(sel, ref->story, *a, *a + k_mark_bytes);
    story->delete_range(*a, *a + k_mark_bytes);
    if (inside) {
      sel.text = doc::TextSel::caret(ref->story, *a);
      moved = true;
    }
    return json::Value(nullptr);
  });
  if (r && moved) session.typing_format.reset();
  return r;
}

CmdResult go_to_reference(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  DocState& s = **state;
  if (!s.selection.text) return std::unexpected(bad(k_go_to, "no caret"));
  // A reference into the live selection: the caret changes in place, without an edit, so the
  // revision is bumped by hand below.
  doc::TextSel& t = *s.selection.text;
  const std::optional<std::uint64_t> id = t.cell ? t.cell->footnote_id() : std::nullopt;
  if (!id) return std::unexpected(bad(k_go_to, "not in footnote text"));
  const doc::Story* story = s.doc->story(t.story);
  const std::optional<std::size_t> at = story ? story->note_anchor(*id) : std::nullopt;
  if (!at) return std::unexpected(bad(k_go_to, "footnote not found"));
  // From here on offsets count in the story's text: a mark at 4 puts the caret at 7.
  t.cell.reset();
  t.anchor = t.focus = *at + k_mark_bytes;
  s.bump_revision();
  session.typing_format.reset();
  return json::Value{{"story", t.story.value}, {"pos", t.focus}};
}

}  // namespace

// Offsets inside a cell count in that cell's text and stay as they are. When 10..13 is deleted, 20
// becomes 17, 11 becomes 10, and 10 stays.
void follow_delete(doc::Selection& selection, doc::StoryId story, std::size_t start, std::size_t end) {
  if (!selection.text || selection.text->story != story || selection.text->cell) return;
  // An empty or reversed range counts as length 0; the unsigned subtraction would wrap on a
  // reversed one.
  const std::size_t length = end > start ? end - start : 0;
  for (std::size_t* p : {&selection.text->anchor, &selection.text->focus})
    if (*p > start) *p -= std::min(length, *p - start);
}

void merge(json::Value& target, const json::Value& patch) {
  if (!target.is_object() || !patch.is_object()) {
    target = patch;
    return;
  }
  // With {rule: {on: true}} the recursion sets `on` and keeps the rule's weight and color. Arrays
  // are not objects and are replaced whole; keys the target lacks are added.
  for (const auto& [key, value] : patch.items()) {
    if (value.is_object() && target.contains(key) && target[key].is_object()) merge(target[key], value);
    else target[key] = value;
  }
}

std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_insert, "Insert Footnote", {"Type"}, "{text?} — a footnote reference at the insertion point; the caret moves into the new footnote's text", in_story_text, insert, true, true),
      row(std::nullopt, k_options, "Document Footnote Options…", {"Type"}, "{style?: arabic|upperRoman|lowerRoman|upperLetters|lowerLetters|symbols|kanji, startAt?, restart?: never|page|spread|section, prefix?, suffix?, affixIn?: none|reference|text|both, refPosition?: superscript|subscript|normal|otSuperscript, refCharStyle?, paraStyle?, separator?, spaceBefore?, spaceBetween?, firstBaseline?: ascent|capHeight|leading|xHeight|emboxHeight|fixed, firstBaselineMin?, spanColumns?, rule?: {on, weight, color, tint, width, offset, leftIndent}} → the options (no params: just read them)", has_doc, options, true, true),
      row(std::nullopt, "footnote.list", "Footnotes", {}, "{story?} → [{story, id, index, anchor, text}] in story order", has_doc, list, false, false),
      row(std::nullopt, k_set_text, "Set Footnote Text", {}, "{story, id, text} — replaces the footnote's text", has_doc, set_text, true, true),
      row(std::nullopt, k_delete, "Delete Footnote", {}, "{story, id} — deletes the reference (and so the footnote)", has_doc, delete_note, true, true),
      row(std::nullopt, k_go_to, "Go to Footnote Reference", {"Type"}, "{} — from footnote text, puts the caret after the footnote's reference", in_note, go_to_reference, true, false),
  };
}

}  // namespace vt::engine::cmd::notes
