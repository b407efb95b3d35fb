/*
 * Moves the caret and builds text selections from keys, points and offsets. Commands given a point
 * resolve it with `hit_at`, widen the hit to a unit and store the outcome through `select`, while
 * `move_caret` starts from the focus of the present selection. Offsets are checked against the
 * story's text; lines and visual order come from the composition, which may be absent, so those
 * paths have a fallback. `select_at` leaves `session.unit_anchor` for `extend_selection`, which
 * grows the selection from it by whole units. `exit_to_frame` goes the other way and turns a text
 * selection back into a frame selection.
 */
#include "engine/cmd/text/move.h"

#include "base/json.h"

#include <cmath>

#include <fmt/format.h>

#include "compose/bidi.h"
#include "compose/caret.h"
#include "doc/doc_error.h"
#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/format.h"
#include "engine/cmd/text/text.h"
#include "engine/compose_seams.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

constexpr std::string_view k_move = "text.move";
constexpr std::string_view k_select_at = "text.selectAt";
constexpr std::string_view k_extend = "text.extendTo";

/// The composition of the addressed text, or null without the composer.
compose::SharedComposition composition_of(Session& session, doc::StoryId story,
                                          const std::optional<doc::CellAddr>& cell) {
  const DocState* state = session.active();
  if (!state || !session.cache) return nullptr;
  return text_composition(story_composition(*session.cache, state->doc, story), cell);
}

json::Value unit_json(doc::StoryId story, std::size_t anchor, std::size_t focus) {
  json::Value out = json::Value::object();
  out["anchor"] = anchor;
  out["focus"] = focus;
  out["story"] = story.value;
  return out;
}

/// Replaces the selection by a text selection; the typing format goes, the revision moves.
void select(DocState& state, Session& session, const doc::TextSel& sel) {
  drop_typing_format(session);
  // The whole selection is replaced, so earlier items and cells do not survive. `move_caret`
  // differs here and sets just the text and cells.
  state.selection = doc::Selection::of_text(sel);
  state.bump_revision();
}

std::expected<TextHit, EngineError> hit_at(Session& session, const json::Value& params, std::string_view id,
                                           HitFn hit, bool point_required) {
  const std::optional<std::uint64_t> frame = id_param(params, "frame");
  // Callers read "frame" again after a hit and dereference it without a test, which relies on this
  // refusal.
  if (!frame) return std::unexpected(bad(id, "missing frame"));
  const std::optional<geom::Point> point = point_param(params, "point");
  if (!point && point_required) return std::unexpected(bad(id, "missing point"));
  const std::optional<TextHit> found = hit_byte_with(session, doc::ItemId{*frame}, hit, point.value_or(geom::Point{0, 0}));
  if (!found) return std::unexpected(bad(id, "not a text frame"));
  return *found;
}

// Holds for two different cells of one table. The same cell gives false, so a drag inside it stays
// a text selection. A `CellAddr` can also name a footnote, which has to be ruled out before
// tables, rows and columns are compared.
bool same_table_cells(const doc::TextSel& sel, const TextHit& hit) {
  return sel.story == hit.story && sel.cell && hit.cell && !sel.cell->footnote_id() && !hit.cell->footnote_id() &&
         sel.cell->table == hit.cell->table && (sel.cell->row != hit.cell->row || sel.cell->col != hit.cell->col);
}

}  // namespace

// Only "line" needs the composition; the other units come from the text alone. An unknown unit is
// refused after the story has been found, under the command name in `id`.
std::expected<TextRange, EngineError> unit_at(Session& session, doc::StoryId story,
                                              const std::optional<doc::CellAddr>& cell, std::size_t offset,
                                              std::string_view unit, std::string_view id) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Story* text = (*state)->doc->text_story(story, cell);
  if (!text) return std::unexpected(no_such_story(story));
  const std::size_t p = text->floor_char_boundary(offset);
  if (unit == "story") return TextRange{0, text->len()};
  if (unit == "paragraph") {
    const doc::ParaSpan span = para_span(*text, p);
    // The extra 1 takes in the paragraph's line feed, and the minimum covers a last paragraph
    // without one. In "ab\ncd", offset 1 gives 0..3 and offset 4 gives 3..5.
    return TextRange{span.start, std::min(span.end + 1, text->len())};
  }
  if (unit == "word") return word_or_spaces_at(*text, p);
  if (unit == "line") {
    const compose::SharedComposition c = composition_of(session, story, cell);
    // With no composition there are no lines to look in, so the unit shrinks to a caret at the
    // offset.
    if (!c) return TextRange{p, p};
    // The end of a line is left out of this search, so an offset shared by two lines belongs to
    // the later one: with 0..10 and 10..20, offset 10 selects 10..20. Offsets inside no line, such
    // as the end of the text, are left to `line_of`.
    for (const compose::FrameText& f : c->frames)
      for (const compose::Line& l : f.lines)
        if (l.start <= p && p < l.end) return TextRange{l.start, l.end};
    if (const auto line = line_of(c->frames, p)) return TextRange{line->first, line->second};
    return TextRange{p, p};
  }
  return std::unexpected(bad(id, fmt::format("unknown unit `{}` (word, line, paragraph or story)", unit)));
}

// Finds the line holding the caret, tries rows stacked inside it, then walks line by line and hits
// the neighbour at a matching x. An empty result means there is nowhere to go, and `move_caret`
// then keeps the caret where it is.
std::optional<std::size_t> vertical(const compose::ComposedStory& c, std::size_t offset, bool up) {
  // 1.
  const std::optional<compose::CaretPos> at = compose::caret(c, offset);
  if (!at || at->frame >= c.frames.size()) return std::nullopt;
  // 2.
  const compose::FrameText& frame = c.frames[at->frame];
  std::optional<std::size_t> index;
  for (std::size_t k = 0; k < frame.lines.size() && !index; ++k) {
    const compose::Line& l = frame.lines[k];
    if (l.start <= offset && (offset < l.end || (offset == l.end && l.para_last))) index = k;
  }
  if (!index) return std::nullopt;
  const compose::Line& line = frame.lines[*index];
  // 3. Rows stacked inside one line, as warichu sets them.
  if (const std::optional<double> row = compose::adjacent_row(line, up, at->x, at->baseline)) {
    const std::optional<std::uint64_t> hit = compose::hit(c, at->frame, at->x, *row);
    // A hit that returns the same offset would leave the caret stuck on this line, so the search
    // goes on to the neighbouring lines.
    if (hit && *hit != offset) return static_cast<std::size_t>(*hit);
  }
  // 4. Pieces of the same row (around a wrap obstacle) are passed over.
  const auto step = [&](std::size_t& f, std::size_t& k) {
    if (up) {
      while (k == 0) {
        if (f == 0) return false;
        k = c.frames[--f].lines.size();
      }
      --k;
      return true;
    }
    ++k;
    // Downwards the same holds in reverse: the first line of the next frame that has any, or false
    // after the last frame.
    while (k >= c.frames[f].lines.size()) {
      if (f + 1 >= c.frames.size()) return false;
      ++f;
      k = 0;
    }
    return true;
  };
  std::size_t f = at->frame;
  std::size_t k = *index;
  while (step(f, k)) {
    const compose::Line& other = c.frames[f].lines[k];
    if (f == at->frame && std::abs(other.baseline - line.baseline) <= 1e-6) continue;
    // In another column or frame the caret keeps its place across the column: hit at the caret's
    // x there, the composer only looks for lines within reach of x in a frame of columns.
    const bool moved_across = f != at->frame || other.column != line.column;
    // The distance from the line's left edge is kept. A caret at x 35 in a line starting at 10
    // goes to 235 in a line starting at 210.
    const double x = moved_across ? other.x0 + (at->x - line.x0) : at->x;
    const std::optional<std::uint64_t> hit = compose::hit(c, f, x, other.baseline - 1.0);
    // The first line that is not passed over decides. If nothing is hit there, the search ends
    // instead of trying a line further on.
    if (!hit) return std::nullopt;
    return static_cast<std::size_t>(*hit);
  }
  return std::nullopt;
}

// Turns a direction into a new offset `to`, then stores it as a caret, or as the new focus when
// `extend` is set. Errors return before any state changes.
CmdResult move_caret(Session& session, const json::Value& params) {
  // 1.
  std::string dir = str_param(params, "dir").value_or("right");
  const bool extend = bool_or(params, "extend", false);
  const bool word = bool_or(params, "word", false);
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  if (!(*state)->selection.text) return std::unexpected(bad(k_move, "no caret"));
  const doc::TextSel sel = *(*state)->selection.text;
  // 2.
  const doc::Story* text = (*state)->doc->text_story(sel.story, sel.cell);
  if (!text) return std::unexpected(no_such_story(sel.story));
  const compose::SharedComposition c = composition_of(session, sel.story, sel.cell);
  // A stored focus past the end or inside a character is brought back to a boundary first, since
  // the steps below start from it.
  const std::size_t pos = text->floor_char_boundary(std::min(sel.focus, text->len()));
  // 3.
  const std::optional<compose::CaretPos> at = c ? compose::caret(*c, pos) : std::nullopt;
  if (at && at->frame < c->frames.size() && c->frames[at->frame].vertical) {
    // In vertical text, characters run downwards and lines follow each other from right to left,
    // so down means the next character and left the next line. The chain must stay `else if`, or a
    // direction already turned would be turned again.
    if (dir == "up") dir = "left";
    else if (dir == "right") dir = "up";
    else if (dir == "down") dir = "right";
    else if (dir == "left") dir = "down";
  }
  // 4.
  std::size_t to = pos;
  if (dir == "left" || dir == "right") {
    const bool left = dir == "left";
    std::optional<std::uint64_t> visual;
    // Without `extend`, a range collapses to the edge on the side of the key and takes no further
    // step: from 3..8, left gives 3 and right gives 8. This is tested before `word`, so a word
    // move collapses too.
    if (!extend && !sel.is_caret()) {
      to = left ? sel.range().first : sel.range().second;
    } else if (!word && c && (visual = compose::visual_step(*c, pos, left))) {
      to = static_cast<std::size_t>(*visual);
    } else {
      const bool rtl = c && compose::line_rtl(*c, pos);
      // The two flags are equal when the key points forward in the text: right in a left-to-right
      // line, or left in a right-to-left one. Word moves come here even with a composition, as do
      // steps for which `visual_step` has no answer.
      if (left == rtl)
        to = word ? next_word(*text, pos) : next_char(*text, pos);
      else
        to = word ? prev_word(*text, pos) : prev_char(*text, pos);
    }
  } else if (dir == "up" || dir == "down") {
    to = c ? vertical(*c, pos, dir == "up").value_or(pos) : pos;
  } else if (dir == "lineStart" || dir == "lineEnd") {
    const auto line = c ? line_of(c->frames, pos) : std::nullopt;
    // When no line is found, the ends of the whole text stand in for the ends of the line.
    to = dir == "lineStart" ? (line ? line->first : 0) : (line ? line->second : text->len());
  } else if (dir == "storyStart") {
    to = 0;
  } else if (dir == "storyEnd") {
    to = text->len();
  } else {
    return std::unexpected(bad(k_move, fmt::format("unknown dir `{}`", dir)));
  }
  // 5.
  DocState* doc_state = session.active();
  // This runs even when the caret could not move, so a key press at the edge of the text still
  // ends the pending typing format and moves the revision.
  drop_typing_format(session);
  doc_state->selection.text = doc::TextSel{sel.story, extend ? sel.anchor : to, to, sel.frame, sel.cell};
  // `format_targets` prefers cells to text, so a cell selection left here would receive the
  // formatting instead of the text at the new caret.
  doc_state->selection.cells.reset();
  doc_state->bump_revision();
  json::Value out = json::Value::object();
  out["pos"] = to;
  return out;
}

// Looks up the character at the point, widens it to `unit` and selects that. Hit and unit are both
// settled before the session is touched, so a refusal changes nothing.
CmdResult select_at(Session& session, const json::Value& params, std::string_view unit) {
  // 1., 2.
  const auto hit = hit_at(session, params, k_select_at, compose::hit_char, true);
  if (!hit) return std::unexpected(hit.error());
  // 3.
  const auto range = unit_at(session, hit->story, hit->cell, hit->offset, unit, k_select_at);
  if (!range) return std::unexpected(range.error());
  // 4., 5.
  DocState* state = session.active();
  const doc::TextSel sel{hit->story, range->start, range->end, doc::ItemId{*id_param(params, "frame")}, hit->cell};
  // While this flag is set, `extend_selection` reports a drag of the selected text and leaves the
  // selection alone, so it is cleared for a later drag to extend.
  session.press_in_selection = false;
  // The first unit is kept apart from the selection, which changes with each extension, so that
  // `extend_selection` can go on measuring from it.
  session.unit_anchor = sel;
  select(*state, session, sel);
  return unit_json(hit->story, range->start, range->end);
}

CmdResult select_around(Session& session, const json::Value& params, std::string_view id, Bounds bounds) {
  // 1.
  const auto hit = hit_at(session, params, id, compose::hit, false);
  if (!hit) return std::unexpected(hit.error());
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // This range stands if the story is not found, and the selection is then a caret at 0.
  TextRange range{0, 0};
  if (const doc::Story* text = (*state)->doc->text_story(hit->story, hit->cell)) {
    const std::size_t p = text->floor_char_boundary(hit->offset);
    // 3.
    switch (bounds) {
      case Bounds::sentence: range = sentence_bounds(*text, p); break;
      case Bounds::paragraph: range = para_bounds(*text, p); break;
      case Bounds::story: range = {0, text->len()}; break;
    }
  }
  // 4.
  session.press_in_selection = false;
  select(**state, session,
         doc::TextSel{hit->story, range.start, range.end, doc::ItemId{*id_param(params, "frame")}, hit->cell});
  return unit_json(hit->story, range.start, range.end);
}

// Tries three cases in order: growth by whole units, a press inside the selection that changes
// nothing, and plain extension to the hit. The last gives a cell range when the hit lies in
// another cell of the same table, and otherwise a text range.
CmdResult extend_selection(Session& session, const json::Value& params, doc::ItemId frame, const TextHit& hit) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 1. Growth by whole units from the one first selected.
  const std::optional<std::string> unit = str_param(params, "unit");
  // Unit growth needs a remembered unit in the same text as the hit. If the pointer has moved to
  // another cell or story, the plain extension below takes over.
  if (unit && session.unit_anchor && same_text(*session.unit_anchor, hit.story, hit.cell)) {
    const doc::Story* text = (*state)->doc->text_story(hit.story, hit.cell);
    const auto floor = [&](std::size_t o) { return text ? text->floor_char_boundary(o) : 0; };
    const auto [first, second] = session.unit_anchor->range();
    const std::size_t lo = floor(first), hi = floor(second);
    const auto range = unit_at(session, hit.story, hit.cell, hit.offset, *unit, k_extend);
    if (!range) return std::unexpected(range.error());
    // The anchor switches ends so that the first unit always stays selected. With a first word at
    // 10..15, a hit on 4..8 gives anchor 15 and focus 4, and a hit on 20..25 gives anchor 10 and
    // focus 25.
    const std::size_t anchor = range->start < lo ? hi : lo;
    const std::size_t focus = range->start < lo ? range->start : std::max(hi, range->end);
    select(**state, session, doc::TextSel{hit.story, anchor, focus, frame, hit.cell});
    return unit_json(hit.story, anchor, focus);
  }
  // 2.
  json::Value out = json::Value::object();
  out["story"] = hit.story.value;
  if (session.press_in_selection) {
    out["dragging"] = true;
    return out;
  }
  // 3.
  drop_typing_format(session);
  DocState& s = **state;
  const std::optional<doc::TextSel> now = s.selection.text;
  if (now && same_table_cells(*now, hit)) {
    const doc::CellRange range = doc::CellRange::make(now->cell->row, now->cell->col, hit.cell->row, hit.cell->col);
    // Just the cells are set; the text selection stays and keeps the cell the drag began in. The
    // next call measures from that same cell again.
    s.selection.cells = doc::TableSel{hit.story, hit.cell->table, range};
    s.bump_revision();
    json::Value cells = json::Value::object();
    cells["c0"] = range.c0;
    cells["c1"] = range.c1;
    cells["r0"] = range.r0;
    cells["r1"] = range.r1;
    out["cells"] = std::move(cells);
    return out;
  }
  // The old anchor is kept only within the same text, because an offset means nothing in another
  // one. Elsewhere the result is a fresh caret at the hit.
  doc::TextSel next{hit.story, hit.offset, hit.offset, frame, hit.cell};
  if (now && same_text(*now, hit.story, hit.cell)) next.anchor = now->anchor;
  // Replacing the whole selection also drops a cell range, so dragging back into the first cell
  // returns to selecting its text.
  s.selection = doc::Selection::of_text(next);
  s.bump_revision();
  out["cell"] = cell_json(hit.cell);
  out["pos"] = hit.offset;
  return out;
}

CmdResult select_text(Session& session, const json::Value& params) {
  // A missing "story" is read as id 0, and the lookup below decides whether that exists.
  const doc::StoryId id{id_param(params, "story").value_or(0)};
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Story* story = (*state)->doc->story(id);
  if (!story) return std::unexpected(bad("text.select", "no such story"));
  const std::size_t anchor = story->floor_char_boundary(id_param(params, "anchor").value_or(0));
  const std::optional<std::uint64_t> focus = id_param(params, "focus");
  // Without "focus" the result is a caret at the anchor, and without "anchor" that is the start of
  // the story.
  const std::size_t f = focus ? story->floor_char_boundary(*focus) : anchor;
  // No frame is recorded here, so a later `exit_to_frame` has to fall back on the story's first
  // frame.
  select(**state, session, doc::TextSel{id, anchor, f, std::nullopt, std::nullopt});
  return ok();
}

// With no text selection the items stay as they are, and just the cells are dropped and the
// revision moved.
CmdResult exit_to_frame(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  DocState& s = **state;
  if (const std::optional<doc::TextSel> text = s.selection.text) {
    // `text` is a copy, so its frame and story can still be read after this reset.
    s.selection.text.reset();
    std::vector<doc::ItemId> items;
    // The frame the text was selected in comes first, then the first in the story's list. A story
    // without frames leaves no items selected.
    if (text->frame) {
      items.push_back(*text->frame);
    } else if (const doc::Story* story = s.doc->story(text->story); story && !story->frames.empty()) {
      items.push_back(story->frames.front());
    }
    s.selection.items = std::move(items);
  }
  s.selection.cells.reset();
  s.bump_revision();
  return ok();
}

}  // namespace vt::engine::cmd::text
