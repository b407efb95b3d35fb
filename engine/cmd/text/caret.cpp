/*
 * Turns canvas points into text offsets and acts on them for a press and its release. place
 * converts an empty frame first, resolves the point through hit_byte_with, then sets a caret,
 * extends the selection, or, when the press lies in the selected text, leaves the selection alone
 * and sets session.press_in_selection. release reads and clears that flag, so it acts only after
 * such a press: without movement it places the caret, with movement it hands the range to
 * drop_text inside one session edit. The other exported functions are small lookups, such as the
 * story a command means or the composition behind a cell or footnote.
 */
#include "engine/cmd/text/caret.h"

#include "base/json.h"

#include <cmath>

#include "compose/cache.h"
#include "compose/caret.h"
#include "compose/path_text.h"
#include "compose/table.h"
#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/tracked_changes.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/format.h"
#include "engine/cmd/text/move.h"
#include "engine/cmd/text/text.h"
#include "engine/compose_seams.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

constexpr std::string_view k_place = "text.placeCaret";
constexpr std::string_view k_release = "text.release";

bool finite(geom::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

/// The drop of a drag in text: the selected range moved (or copied) to the hit, selected there.
/// With tracked changes, outside cells and notes, the source is marked deleted and the dropped
/// text inserted; copied anchored items take ids new to the document.
CmdResult drop_text(doc::Document& d, const doc::TextSel& sel, const TextHit& hit, doc::ItemId frame, bool copy,
                    doc::Selection& selection) {
  doc::Story* story = d.text_story_mut(sel.story, sel.cell);
  if (!story) return std::unexpected(EngineError::from(doc::DocError::no_such_story(sel.story)));
  const auto [start, end] = sel.range();
  const bool tracked = d.settings.track_changes && !sel.cell;
  doc::Story fragment = story->extract(start, end);
  const std::size_t moved = fragment.len();
  std::size_t target = hit.offset;
  if (!copy) {
    // Counts the bytes that leave the story: the whole range for a plain move, and for a tracked
    // one the difference between the old end and the end mark_deleted returns.
    const std::size_t removed = tracked ? end - doc::mark_deleted(*story, start, end) : end - start;
    if (!tracked) story->delete_range(start, end);
    // The hit was measured before the removal, so a target behind the range moves back by what was
    // removed. A plain move of [4, 9) to 12 gives 12 - min(8, 5) = 7, and a drop at 9 gives 4. The
    // min keeps the target from falling below start.
    if (target > start) target -= std::min(target - start, removed);
  }
  // The source's anchored items stay wherever its text stays, so the dropped ones need new ids.
  if (copy || tracked) {
    object::StoryMap stories;
    object::renumber_anchored_items(d, d, fragment, stories);
    // renumber_anchored_items is given the whole document to change, so the story is looked up
    // again instead of relying on the earlier pointer.
    story = d.text_story_mut(sel.story, sel.cell);
    if (!story) return std::unexpected(EngineError::from(doc::DocError::no_such_story(sel.story)));
  }
  if (tracked)
    fragment.edit_formats([](doc::ParaFormat&) {},
                          [](doc::CharFormat& f) { f.over.set_change(doc::ChangeMark::inserted); });
  const auto after = story->insert_story(target, fragment);
  if (!after) return std::unexpected(EngineError::message(after.error()));
  selection.text = doc::TextSel{sel.story, target, *after, frame, hit.cell};
  json::Value out = json::Value::object();
  out["at"] = target;
  out["moved"] = moved;
  return out;
}


}  // namespace

json::Value cell_json(const std::optional<doc::CellAddr>& cell) {
  if (!cell) return nullptr;
  json::Value out = json::Value::object();
  out["col"] = cell->col;
  out["row"] = cell->row;
  out["table"] = cell->table;
  return out;
}

compose::cache::Cache* composer_cache(Session& session) {
  return session.cache ? engine::composer_cache(*session.cache) : nullptr;
}

std::optional<TextHit> hit_byte_with(Session& session, doc::ItemId frame, HitFn hit, geom::Point p) {
  // 1.
  const DocState* state = session.active();
  if (!state) return std::nullopt;
  const doc::Document& d = *state->doc;
  const std::optional<doc::ItemLoc> loc = d.find(frame);
  const doc::Item* item = loc ? d.item_at(*loc) : nullptr;
  const doc::TextFrame* text = item ? item->text_frame() : nullptr;
  if (!text) return std::nullopt;
  // 2. A NaN must not reach the composer's indexes.
  const geom::Affine m = d.parent_xf(*loc) * d.text_xf(*item);
  // The comparison is negated so that a determinant that is NaN is refused as well. A placement
  // that scales by 1e-7 both ways has a determinant of 1e-14 and gives no hit.
  if (!finite(p) || !m.is_finite() || !(std::abs(m.determinant()) >= 1e-12)) return std::nullopt;
  geom::Point q = m.inverse().apply(p);
  if (!finite(q)) return std::nullopt;
  // 3.
  if (!session.cache) return std::nullopt;
  const compose::SharedComposition c = story_composition(*session.cache, state->doc, text->story);
  if (!c) return std::nullopt;
  std::optional<std::size_t> index;
  // A story can run through several frames, and the hit tests take a position in the composition
  // rather than an item id. The first match ends the loop.
  for (std::size_t k = 0; k < c->frames.size() && !index; ++k)
    if (c->frames[k].frame == frame) index = k;
  if (!index) return std::nullopt;
  // 4.
  if (const auto map = compose::PathTextMap::make(*item, c->frames[*index].lines)) {
    q = map->to_line(q);
    if (!finite(q)) return std::nullopt;
  }
  // 5., 6. Cells and notes are hit in their own first frame.
  const compose::table::TextHitFn nested = [hit](const compose::ComposedStory& s, geom::Point at) {
    return hit(s, 0, at.x, at.y);
  };
  // Cells are tried first, then notes, then the frame's own lines; the address returned says which
  // text the offset counts in. If nothing answers, the result is offset 0 of the story, not none.
  if (const auto cell = compose::table::hit_cell_with(*c, *index, q, nested))
    return TextHit{text->story, cell->index, doc::CellAddr{cell->table, cell->row, cell->col}};
  if (const auto note = compose::hit_note_with(*c, *index, nested, q.x, q.y))
    return TextHit{text->story, note->index, doc::CellAddr::footnote(note->footnote)};
  // 7.
  return TextHit{text->story, hit(*c, *index, q.x, q.y).value_or(0), std::nullopt};
}

std::optional<doc::StoryId> story_of(const Session& session, const json::Value& params) {
  const DocState* state = session.active();
  if (!state) return std::nullopt;
  if (params.is_object() && params.contains("story") && is_index(params["story"]))
    return doc::StoryId{params["story"].get<std::uint64_t>()};
  const doc::Document& d = *state->doc;
  std::optional<std::uint64_t> item_id = id_param(params, "frame");
  // Tells a malformed "frame" from an absent one: the malformed one gives no story, while the
  // absent one falls back to the selection.
  const bool named = params.is_object() && params.contains("frame");
  if (!named && !state->selection.items.empty()) item_id = state->selection.items.front().value;
  if (named || item_id) {
    const doc::Item* item = item_id ? d.item(doc::ItemId{*item_id}) : nullptr;
    const doc::TextFrame* text = item ? item->text_frame() : nullptr;
    if (!text) return std::nullopt;
    return text->story;
  }
  if (state->selection.text) return state->selection.text->story;
  return std::nullopt;
}

// Both ends count, so an offset shared by two lines gives the earlier one: with [0, 5] and [5, 9],
// offset 5 gives {0, 5}.
std::optional<std::pair<std::size_t, std::size_t>> line_of(const compose::FrameList& frames, std::size_t offset) {
  for (const compose::FrameText& f : frames)
    for (const compose::Line& l : f.lines)
      if (l.start <= offset && offset <= l.end) return std::pair<std::size_t, std::size_t>{l.start, l.end};
  return std::nullopt;
}

std::shared_ptr<const compose::ComposedStory> text_composition(
    const std::shared_ptr<const compose::ComposedStory>& story, const std::optional<doc::CellAddr>& cell) {
  if (!cell || !story) return story;
  // Footnotes and cells share one address type, so the footnote form must be ruled out before
  // table, row and column are read as a cell.
  if (const auto note = cell->footnote_id()) {
    if (const auto found = compose::find_note(*story, *note); found && found->note->composition)
      return found->note->composition;
    return story;
  }
  if (const auto found = compose::table::find_cell(*story, cell->table, cell->row, cell->col);
      found && found->cell->composition)
    return found->cell->composition;
  return story;
}

CmdResult place(Session& session, const json::Value& params, bool extend) {
  // 1.
  const std::optional<std::uint64_t> frame_id = id_param(params, "frame");
  if (!frame_id) return std::unexpected(bad(k_place, "missing frame"));
  const doc::ItemId frame{*frame_id};
  const geom::Point point = point_param(params, "point").value_or(geom::Point{0, 0});
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 2. The conversion is an edit of its own, kept as its one step whatever follows.
  {
    const doc::Document& d = *(*state)->doc;
    const doc::Item* item = d.item(frame);
    if (item && std::holds_alternative<doc::Content::Unassigned>(item->content.kind)) {
      if (!object::unlocked(d, *item)) return std::unexpected(bad(k_place, "the frame is locked"));
      json::Value args = json::Value::object();
      args["ids"] = json::Value::array();
      args["ids"].push_back(frame.value);
      args["type"] = "text";
      if (auto converted = session.execute("object.content", args); !converted)
        return std::unexpected(std::move(converted.error()));
    }
  }
  // 3.
  const std::optional<TextHit> hit = hit_byte_with(session, frame, compose::hit, point);
  // hit_byte_with gives no reason, so a point that is not finite or a placement that can't be
  // inverted ends here with the same message.
  if (!hit) return std::unexpected(bad(k_place, "not a text frame"));
  // 4.
  if (extend) return extend_selection(session, params, frame, *hit);
  DocState* doc_state = session.active();
  if (!doc_state) return std::unexpected(EngineError::no_active_document());
  // 5.
  const std::optional<doc::TextSel>& sel = doc_state->selection.text;
  bool inside = false;
  if (sel && same_text(*sel, hit->story, hit->cell) && !sel->is_caret()) {
    const auto [start, end] = sel->range();
    // Half open: with [4, 9) selected, a press at 4 or 8 starts a drag, and one at 9 places a
    // caret.
    inside = start <= hit->offset && hit->offset < end;
  }
  session.press_in_selection = inside;
  json::Value out = json::Value::object();
  out["story"] = hit->story.value;
  if (inside) {
    out["dragging"] = true;
    return out;
  }
  // 6.
  drop_typing_format(session);
  // Anchor and focus are equal, which makes it a caret, and the assignment replaces the whole
  // selection, items included. No edit runs at this point, so the revision is raised by hand.
  doc_state->selection = doc::Selection::of_text(doc::TextSel{hit->story, hit->offset, hit->offset, frame, hit->cell});
  doc_state->bump_revision();
  // 7.
  out["cell"] = cell_json(hit->cell);
  out["pos"] = hit->offset;
  return out;
}

CmdResult release(Session& session, const json::Value& params) {
  // 1.
  const bool pressed = session.press_in_selection;
  // Cleared before anything can fail, so one press serves one release at most.
  session.press_in_selection = false;
  if (!pressed) return ok();
  // 2.
  const std::optional<std::uint64_t> frame_id = id_param(params, "frame");
  if (!frame_id) return std::unexpected(bad(k_release, "missing frame"));
  const doc::ItemId frame{*frame_id};
  const geom::Point point = point_param(params, "point").value_or(geom::Point{0, 0});
  const bool moved = params.is_object() && params.contains("moved") && params["moved"] == json::Value(true);
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 3.
  if (!moved) {
    (*state)->selection.text.reset();
    // With the text selection just reset, place finds no range to be inside of and sets the caret;
    // otherwise it would report a drag again.
    json::Value args = json::Value::object();
    args["frame"] = frame.value;
    args["point"] = json::Value::array();
    args["point"].push_back(point.x);
    args["point"].push_back(point.y);
    return place(session, args, false);
  }
  // 4.
  const bool copy = params.is_object() && params.contains("copy") && params["copy"] == json::Value(true);
  if (!(*state)->selection.text) return ok();
  const doc::TextSel sel = *(*state)->selection.text;
  const std::optional<TextHit> hit = hit_byte_with(session, frame, compose::hit, point);
  // A drop into another story, cell or footnote, or off any text frame, does nothing and reports
  // success.
  if (!hit || !same_text(sel, hit->story, hit->cell)) return ok();
  const auto [start, end] = sel.range();
  // A move back into its own range is left alone: for [4, 9) the hits 4 to 8 stop here and 9 goes
  // on. A copy may land anywhere in the same text, within the range too.
  if (!(hit->offset < start || hit->offset >= end || copy)) return ok();
  // 5.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    return drop_text(d, sel, *hit, frame, copy, selection);
  });
}

}  // namespace vt::engine::cmd::text
