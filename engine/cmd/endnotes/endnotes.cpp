/*
 * Runs the endnote commands and returns the table that binds them to their handlers. An endnote is
 * a mark in a story's text paired by position with an entry in that story's endnote list, so the
 * k-th mark belongs to the k-th entry, and the handlers rely on the two staying in step. Changes
 * to the document or selection happen inside `session.edit`, while listing reads the session's
 * document directly. The first insertion also makes the frame whose story becomes the document's
 * endnote story, and later insertions find it set and skip that step.
 */
#include "engine/cmd/endnotes/endnotes.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/endnote_options.h"
#include "doc/mark_records.h"
#include "doc/note_starts.h"
#include "doc/pagination.h"
#include "engine/cmd/notes/notes.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::endnotes {
namespace json = base::json;

namespace {

constexpr std::string_view k_insert = "endnote.insert";
constexpr std::string_view k_edit = "endnote.edit";
constexpr std::string_view k_delete = "endnote.delete";
constexpr std::string_view k_options = "endnote.options";
// Three bytes in UTF-8, and text offsets count bytes: a reference inserted at 10 puts the
// insertion point at 13, and deleting it takes out 10..13.
constexpr std::string_view k_mark = "\xEE\x80\x8F";  // U+E00F

// The id is looked up in the list of the story that holds the reference, so `story` is that story
// and not the one gathering the endnotes.
struct Target {
  doc::StoryId story;
  std::uint64_t id = 0;
};

// Shared by edit and delete, hence the neutral error id. It checks that the parameters are there,
// not that the note exists; the callers find that out inside the edit.
std::expected<Target, EngineError> target(const json::Value& params) {
  const std::optional<std::uint64_t> story = id_param(params, "story");
  if (!story) return std::unexpected(bad("endnote", "`story` required"));
  const std::optional<std::uint64_t> id = id_param(params, "id");
  if (!id) return std::unexpected(bad("endnote", "`id` required"));
  return Target{doc::StoryId{*story}, *id};
}

// Default formatting apart from the paragraph style, which is read when a note is inserted or
// edited. Changing the option later does not itself restyle the notes already there.
doc::ParaFormat endnote_format(const doc::Document& d) {
  doc::ParaFormat f;
  f.style = d.endnote_options->para_style;
  return f;
}

/// The endnote story's frame on a new last page set up like the one before it, over its margins.
std::expected<doc::ItemId, EngineError> make_endnote_frame(doc::Document& d) {
  // Taken before the insertion, so it is also the index of the new page: with 3 pages `after` is 2
  // and the new page is 3; with none, `after` stays empty and the new page is 0.
  const std::size_t n = d.page_count();
  // Without pages the new page is the first one, with no parent.
  std::optional<std::size_t> after;
  std::optional<doc::SpreadId> parent;
  if (n > 0) {
    after = n - 1;
    if (const doc::Page* last = d.page(n - 1)) parent = last->parent;
  }
  (void)doc::insert_pages(d, after, 1, parent);
  // The insertion's own result is dropped; finding a page at index `n` is what proves that it
  // worked.
  const std::optional<doc::PageLoc> loc = d.page_loc(n);
  const doc::Page* page = d.page(n);
  if (!loc || !page) return std::unexpected(bad(k_insert, "page insert failed"));
  const geom::Rect r = page->margin_rect();
  auto made = d.add_text_frame(doc::SpreadRef::doc_spread(loc->spread), {r.x0, r.y0}, {r.x1, r.y1}, d.default_layer(), "",
                               doc::ParaFormat{});
  if (!made) return std::unexpected(EngineError::from(made.error()));
  // Marks the endnote story as made. Without this the next insertion would add another page and
  // frame.
  d.endnote_story = made->second;
  return made->first;
}

// Refusals that depend on the selection come before the edit starts, so a misplaced insertion
// point changes nothing.
CmdResult insert(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Selection& current = (*state)->selection;
  if (!current.text) return std::unexpected(bad(k_insert, "place the insertion point in text"));
  if (current.text->cell) return std::unexpected(bad(k_insert, "endnotes go in story text, not tables or footnotes"));
  if ((*state)->doc->endnote_story == current.text->story)
    return std::unexpected(bad(k_insert, "the endnote frame lists the endnotes"));
  // The later end of the selection, whichever way it was dragged: anchor 12 and focus 5 give 12,
  // so the reference follows the selected text and replaces none of it.
  const std::size_t at = std::max(current.text->anchor, current.text->focus);
  const std::string text = text_param(params, "text");
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    std::optional<doc::ItemId> frame;
    if (!d.endnote_story) {
      auto made = make_endnote_frame(d);
      if (!made) return std::unexpected(std::move(made.error()));
      frame = *made;
    }
    // Looked up after the frame is made, because that step adds a story to the document and no
    // story pointer should be held across it.
    const doc::StoryId story_id = sel.text->story;
    doc::Story* story = d.story_mut(story_id);
    if (!story) return std::unexpected(bad(k_insert, "no such story"));
    const std::optional<std::uint64_t> id = story->insert_endnote(at, text, endnote_format(d));
    if (!id) return std::unexpected(bad(k_insert, "the story's endnotes don't match its references"));
    sel.text->anchor = sel.text->focus = at + k_mark.size();
    // `frame` is null unless this call made the endnote frame, which tells the caller whether a
    // page was added.
    return json::Value{{"story", story_id.value}, {"id", *id}, {"frame", frame ? json::Value(frame->value) : json::Value(nullptr)}};
  });
}

// Replaces the note's whole text with a newly built story, so formatting applied inside the old
// text is lost. The entry's id and its mark are left alone.
CmdResult edit(Session& session, const json::Value& params) {
  auto t = target(params);
  if (!t) return std::unexpected(std::move(t.error()));
  const std::string text = text_param(params, "text");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::ParaFormat format = endnote_format(d);
    doc::Story* story = d.story_mut(t->story);
    if (!story) return std::unexpected(bad(k_edit, "no such story"));
    doc::Story* note = story->endnote_mut(t->id);
    if (!note) return std::unexpected(bad(k_edit, fmt::format("no endnote {}", t->id)));
    *note = doc::Story::with_text(doc::StoryId{0}, text, format);
    return json::Value(nullptr);
  });
}

// Turns the id into a position in the list, the position into the offset of the matching mark, and
// deletes that mark's bytes. The list entry is not erased here; its removal is left to the
// deletion of the mark.
CmdResult delete_note(Session& session, const json::Value& params) {
  auto t = target(params);
  if (!t) return std::unexpected(std::move(t.error()));
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    doc::Story* story = d.story_mut(t->story);
    if (!story) return std::unexpected(bad(k_delete, "no such story"));
    const auto& list = story->endnotes;
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& n) { return n->id == t->id; });
    if (found == list.end()) return std::unexpected(bad(k_delete, fmt::format("no endnote {}", t->id)));
    const std::size_t k = static_cast<std::size_t>(found - list.begin());
    const std::optional<std::size_t> a = story->mark_offset(doc::MarkKind::endnote, k);
    if (!a) return std::unexpected(bad(k_delete, fmt::format("endnote {} has no reference in the text", t->id)));
    // The selection is adjusted with offsets from the text as it stands before the deletion, so
    // both calls get the same range.
    notes::follow_delete(sel, t->story, *a, *a + k_mark.size());
    story->delete_range(*a, *a + k_mark.size());
    return json::Value(nullptr);
  });
}

CmdResult list(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  // Keeps the number beside the finished JSON so that sorting need not read it back.
  struct Entry {
    std::uint64_t number;
    json::Value value;
  };
  std::vector<Entry> entries;
  const doc::NoteStarts starts = doc::endnote_starts(d);
  for (const auto& [id, story] : *d.stories) {
    if (story->endnotes.empty()) continue;
    // Numbers count up from the story's own start, or from the document's `start_at` when the
    // story has none: a start of 5 numbers the third note 7.
    const std::uint64_t first = starts.of(id).value_or(d.endnote_options->start_at);
    for (std::size_t k = 0; k < story->endnotes.size(); ++k) {
      const doc::Footnote& n = *story->endnotes[k];
      // Added in 64 bits and capped at 4294967295, so a high start makes numbers repeat at the top
      // instead of wrapping to 0.
      const std::uint64_t number = std::min<std::uint64_t>(first + k, std::numeric_limits<std::uint32_t>::max());
      entries.push_back({number, json::Value{{"story", id.value}, {"id", n.id}, {"number", number}, {"text", n.text.text()}}});
    }
  }
  // Stories can share numbers; the stable sort keeps such notes in story order, and in list order
  // within a story.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
  json::Value out = json::Value::array();
  for (Entry& e : entries) out.push_back(std::move(e.value));
  return out;
}

// Treats the parameters as a patch over the current options. With no keys it answers with the
// options as they are and makes no edit.
CmdResult options(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const json::Value before = json::to_value(*(*state)->doc->endnote_options);
  json::Value merged = before;
  if (params.is_object()) {
    for (const auto& [key, value] : params.items()) {
      // The known keys are those the current options serialise to, so a misspelt key is refused
      // instead of being silently dropped.
      if (!before.contains(key)) return std::unexpected(bad(k_options, fmt::format("unknown option {}", key)));
      merged[key] = value;
    }
  }
  auto next = json::from_value<doc::EndnoteOptions>(merged);
  if (!next) return std::unexpected(bad(k_options, next.error().message));
  // Compared after validation, so sending `startAt` with its present value succeeds without an
  // edit.
  if (merged == before) return merged;
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    d.endnote_options = base::Shared<doc::EndnoteOptions>(std::move(*next));
    return merged;
  });
}

}  // namespace

// Insert is offered where there is text to put a reference in; the others need just a document,
// since they name their note by parameters or concern the whole document.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_insert, "Insert Endnote", {"Type"}, "{text?} — a reference at the insertion point; the first one makes the endnote frame on a new last page → {story, id, frame}", has_text, insert, true, true),
      row(std::nullopt, k_edit, "Edit Endnote", {}, "{story, id, text}", has_doc, edit, true, true),
      row(std::nullopt, k_delete, "Delete Endnote", {}, "{story, id} — removes the reference and its text", has_doc, delete_note, true, true),
      row(std::nullopt, "endnote.list", "Endnotes", {}, "{} → [{story, id, number, text}] in numbering order", has_doc, list, false, false),
      row(std::nullopt, k_options, "Document Endnote Options…", {"Type"}, "{style?: arabic|upperRoman|lowerRoman|upperLetters|lowerLetters|kanji, startAt?, prefix?, suffix?, heading?, headingStyle?, paraStyle?, separator?} → the options", has_doc, options, true, true),
  };
}

}  // namespace vt::engine::cmd::endnotes
