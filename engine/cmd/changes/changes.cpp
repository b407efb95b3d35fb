/*
 * Lists tracked changes and resolves them by accepting or rejecting. A change is a mark in the
 * format of a character run, so positions are found by adding up run lengths from the start of the
 * story. Resolving either removes the run's text or keeps the text and clears its mark. The
 * removed ranges are then handed to follow_removals, last one first, so that a text selection in
 * the same story keeps pointing at the text it had.
 */
#include "engine/cmd/changes/changes.h"

#include "base/json.h"

#include <algorithm>
#include <optional>

#include "doc/document.h"
#include "doc/story.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::changes {
namespace json = base::json;

namespace {

// A run with no mark and a run marked explicitly as none both count as unchanged, so callers need
// to test only one case.
std::optional<doc::ChangeMark> mark_of(const doc::CharRun& run) {
  const doc::ChangeMark* mark = run.format.over.change();
  if (mark == nullptr || *mark == doc::ChangeMark::none) return std::nullopt;
  return *mark;
}

void clear_marks(doc::Story& story, std::size_t start, std::size_t end) {
  const auto clear = [](doc::CharFormat& f) { f.over.clear(doc::CharAttr::change); };
  if (story.len() > 0) {
    story.format_chars(start, end, clear);
    return;
  }
  // A story left empty keeps the format of its one empty run, which the next typed text takes: it
  // loses its mark too, which a range of no length would not reach.
  story.edit_formats([](doc::ParaFormat&) {}, clear);
  ++story.rev;
}

// Settles the wanted value before the edit. A missing `on`, or one that is not a boolean, flips
// the document's present setting.
CmdResult track(Session& session, const json::Value& params) {
  std::optional<bool> on;
  if (const json::Value* v = member(params, "on"); v && v->is_boolean()) on = v->get<bool>();
  if (!on) {
    const DocState* state = session.active();
    if (state == nullptr) return std::unexpected(EngineError::no_active_document());
    on = !state->doc->settings.track_changes;
  }
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    d.settings.track_changes = *on;
    return json::Value::object({{"on", *on}});
  });
}

// Gives one row for each marked run, so neighbouring runs with the same mark but different
// formatting appear separately. A row's story and start are what "changes.accept" and
// "changes.reject" take.
CmdResult list(Session& session, const json::Value&) {
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  json::Value out = json::Value::array();
  for (const auto& [id, story] : *state->doc->stories) {
    std::size_t at = 0;
    for (const doc::CharRun& run : story->runs()) {
      // mark_of has already ruled out none, which is why the kind needs only a two-way choice.
      if (const std::optional<doc::ChangeMark> mark = mark_of(run))
        out.push_back(json::Value::object({{"story", id.value},
                                           {"start", at},
                                           {"end", at + run.len},
                                           {"kind", *mark == doc::ChangeMark::inserted ? "inserted" : "deleted"},
                                           {"text", story->slice(at, at + run.len)}}));
      at += run.len;
    }
  }
  return out;
}

/// "changes.accept" (`accept`) and "changes.reject".
CmdResult one(Session& session, const json::Value& params, bool accept) {
  const std::string_view id = accept ? "changes.accept" : "changes.reject";
  // 1.
  const std::optional<std::uint64_t> story_id = id_param(params, "story");
  if (!story_id) return std::unexpected(bad(id, "`story` required"));
  const std::optional<std::uint64_t> start = id_param(params, "start");
  if (!start) return std::unexpected(bad(id, "`start` required"));
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    const doc::StoryId sid{*story_id};
    doc::Story* story = d.story_mut(sid);
    if (story == nullptr) return std::unexpected(bad(id, "no such story"));
    // 3.
    std::optional<Range> found;
    // Declared outside the loop because step 4 still needs the mark of the run the loop stopped
    // at.
    std::optional<doc::ChangeMark> kind;
    std::size_t at = 0;
    for (const doc::CharRun& run : story->runs()) {
      kind = mark_of(run);
      // The end is exclusive. For a change over 5 to 8, a start of 5 or 7 finds it and 8 does not.
      // Any position inside the run will do, and the whole run is resolved.
      if (kind && at <= *start && *start < at + run.len) {
        found = Range{at, at + run.len};
        break;
      }
      at += run.len;
    }
    if (!found) return std::unexpected(bad(id, "no change there"));
    // 4.
    std::vector<Range> removed;
    // True for a deletion being accepted and for an insertion being rejected, the two cases where
    // the text goes. In the other two the text stays and only the mark is cleared.
    if ((*kind == doc::ChangeMark::deleted) == accept) {
      story->delete_range(found->first, found->second);
      removed.push_back(*found);
      // Removing the last text leaves an empty run that may still carry the mark, and text typed
      // next would inherit it.
      if (story->len() == 0) clear_marks(*story, 0, 0);
    } else {
      clear_marks(*story, found->first, found->second);
    }
    // 5. The selection follows the removed text rather than keeping its old offsets.
    follow_removals(selection, sid, removed, story->len());
    // 6.
    return json::Value::object({{"start", found->first}, {"end", found->second}});
  });
}

CmdResult accept_one(Session& s, const json::Value& p) { return one(s, p, true); }
CmdResult reject_one(Session& s, const json::Value& p) { return one(s, p, false); }

/// "changes.acceptAll" (`accept`) and "changes.rejectAll".
CmdResult all(Session& session, const json::Value& params, bool accept) {
  const std::optional<std::uint64_t> only = id_param(params, "story");
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 1.
    std::vector<doc::StoryId> chosen;
    if (only) {
      // An unknown story is not an error here, unlike in the single commands: nothing is chosen
      // and the answer is 0 changes.
      if (d.story(doc::StoryId{*only}) != nullptr) chosen.push_back(doc::StoryId{*only});
    } else {
      // The ids are copied first so that the story table is not being iterated while story_mut
      // hands out stories for writing.
      for (const auto& [id, story] : *d.stories) chosen.push_back(id);
    }
    // 2., 3.
    std::size_t total = 0;
    for (const doc::StoryId id : chosen) {
      doc::Story* story = d.story_mut(id);
      if (story == nullptr) continue;
      const Resolved done = resolve(*story, accept);
      total += done.changes;
      follow_removals(selection, id, done.removed, story->len());
    }
    // 4.
    return json::Value::object({{"changes", total}});
  });
}

CmdResult accept_all(Session& s, const json::Value& p) { return all(s, p, true); }
CmdResult reject_all(Session& s, const json::Value& p) { return all(s, p, false); }

}  // namespace

// The ranges come last first, so a caller can delete them in turn without shifting those still to
// come. Marked runs at 0 to 2 and 4 to 6 give {4, 6} and then {0, 2}.
std::vector<Range> ranges(const doc::Story& story, doc::ChangeMark mark) {
  std::vector<Range> out;
  std::size_t at = 0;
  for (const doc::CharRun& run : story.runs()) {
    if (const doc::ChangeMark* m = run.format.over.change(); m && *m == mark) out.emplace_back(at, at + run.len);
    at += run.len;
  }
  std::ranges::reverse(out);
  return out;
}

// Accepting drops deleted runs and rejecting drops inserted ones; the other kind stays as plain
// text. For "ab" unmarked, "cd" deleted and "ef" inserted, accepting leaves "abef", reports 2
// changes and one removed range {2, 4}.
Resolved resolve(doc::Story& story, bool accept) {
  const doc::ChangeMark goes = accept ? doc::ChangeMark::deleted : doc::ChangeMark::inserted;
  Resolved done;
  std::size_t at = 0;
  std::vector<doc::TextChange> cuts;  // ascending, as the one-pass replacement takes them
  for (const doc::CharRun& run : story.runs()) {
    if (const std::optional<doc::ChangeMark> mark = mark_of(run)) {
      // Counts marked runs of both kinds, not just the ones that are cut.
      ++done.changes;
      if (*mark == goes) cuts.push_back({at, at + run.len, {}});
    }
    at += run.len;
  }
  // A story without marks returns before the writing steps below.
  if (done.changes == 0) return done;
  // 2. One pass over the pieces the cuts touch, rather than one deletion after another.
  story.replace_all(cuts);
  // 3.
  clear_marks(story, 0, story.len());
  // The cuts are in ascending order but follow_removals needs the reverse. Offsets stay those from
  // before the cuts.
  done.removed.reserve(cuts.size());
  for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) done.removed.emplace_back(it->start, it->end);
  return done;
}

// Expects the ranges last first, in offsets from before the removal, since each step shifts the
// offset only for text ahead of it. With {8, 10} and {2, 4} removed, offset 12 goes to 10 and then
// 8, and offset 9 snaps to 8 and then moves to 6.
void follow_removals(doc::Selection& selection, doc::StoryId story, std::span<const Range> removed,
                     std::size_t length) {
  // A selection in another story or inside a cell is not measured in these offsets and is left
  // alone.
  if (!selection.text || selection.text->story != story || selection.text->cell) return;
  const auto follow = [&](std::size_t& offset) {
    for (const auto& [start, end] : removed) {
      if (offset >= end)
        offset -= end - start;
      else if (offset > start)
        offset = start;
    }
    // Runs even when nothing was removed, so the offset never lies beyond the end of the story.
    offset = std::min(offset, length);
  };
  // Both ends move independently, so a selection lying wholly inside removed text collapses to a
  // caret.
  follow(selection.text->anchor);
  follow(selection.text->focus);
}

// The toggle and the two commands for whole stories share the menu path; the list and the
// single-change commands have none.
std::vector<CommandSpec> specs() {
  const std::vector<std::string_view> menu = {"Type", "Track Changes"};
  return {
      row(std::nullopt, "changes.track", "Track Changes", menu, "{on?: bool (default: toggle)}", has_doc, track, true, true),
      row(std::nullopt, "changes.list", "Changes", {}, "{} → [{story, start, end, kind: inserted|deleted, text}]", has_doc,
          list, false, false),
      row(std::nullopt, "changes.accept", "Accept Change", {}, "{story, start} — the change at that position", has_doc,
          accept_one, true, true),
      row(std::nullopt, "changes.reject", "Reject Change", {}, "{story, start} — the change at that position", has_doc,
          reject_one, true, true),
      row(std::nullopt, "changes.acceptAll", "Accept All Changes", menu, "{story?} — deleted text goes, added text stays",
          has_doc, accept_all, true, true),
      row(std::nullopt, "changes.rejectAll", "Reject All Changes", menu,
          "{story?} — added text goes, deleted text comes back", has_doc, reject_all, true, true),
  };
}

}  // namespace vt::engine::cmd::changes
