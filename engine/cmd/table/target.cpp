/*
 * Works out which table and cells a command means, from ids in the parameters or else from the
 * selection, and repairs the selection after a table has changed. `target` settles the story and
 * table first, then a starting range, then narrows it by the row and column parameters and checks
 * the bounds. The availability checks answer with a reason for being unavailable, so an empty
 * optional means the command can run. `clamp_selection` is the counterpart after an edit, pulling
 * positions back into what the table still has.
 */
#include "engine/cmd/table/target.h"

#include "base/json.h"

#include <algorithm>

#include <fmt/format.h>

#include "compose/frame_thread.h"
#include "doc/styles.h"

namespace vt::engine::cmd::table {
namespace json = base::json;

namespace {

/// A text selection in a table cell rather than a footnote.
bool in_table_cell(const doc::TextSel& text) { return text.cell && !text.cell->footnote_id(); }

// The pointer refers into `params` and lives only as long as it does. A key holding null gives a
// pointer, not `nullptr`, so callers can tell it from a missing key.
const json::Value* member(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

/// Narrows [first, last] by the array key (two ends in either order, or one) or else the single key.
void narrow(const json::Value& params, std::string_view many, std::string_view one, std::size_t& first,
            std::size_t& last) {
  // `[5, 2]` gives 2 to 5, and both `[3]` and `[3, "x"]` give 3 to 3. Entries after the second are
  // ignored.
  if (const json::Value* v = member(params, many); v && v->is_array()) {
    // An array that starts with no usable index leaves the range as it was, and the single key is
    // not tried in its place.
    if (v->empty() || !is_index((*v)[0])) return;
    const auto a = (*v)[0].get<std::uint64_t>();
    const auto b = v->size() > 1 && is_index((*v)[1]) ? (*v)[1].get<std::uint64_t>() : a;
    first = std::min(a, b);
    last = std::max(a, b);
    return;
  }
  if (const auto n = id_param(params, one)) first = last = *n;
}

}  // namespace

const doc::Table* find_table(const doc::Document& document, doc::StoryId story, std::uint64_t key) {
  const doc::Story* s = document.story(story);
  if (!s) return nullptr;
  const auto it = s->tables.find(key);
  return it == s->tables.end() ? nullptr : &*it->second;
}

std::optional<std::string> in_table(const Session& session) {
  if (auto reason = has_doc(session)) return reason;
  const DocState* state = session.active();
  if (!state) return "no document open";
  const doc::Selection& sel = state->selection;
  if (sel.cells) return std::nullopt;
  if (sel.text) {
    if (in_table_cell(*sel.text)) return std::nullopt;
    // Outside a cell only the focus end is tested, so a selection that merely starts in the
    // table's paragraph does not count.
    if (!sel.text->cell) {
      const doc::Story* story = state->doc->story(sel.text->story);
      if (story && story->table_at(sel.text->focus)) return std::nullopt;
    }
  }
  return "place the insertion point in a table";
}

std::optional<std::string> in_cell(const Session& session) {
  if (auto reason = has_doc(session)) return reason;
  const DocState* state = session.active();
  if (state && state->selection.text && in_table_cell(*state->selection.text)) return std::nullopt;
  return "not in a table cell";
}

std::optional<std::string> in_table_or_ids(const Session& session) { return has_doc(session); }

// Ids in the parameters win over the selection. `story` counts only together with `table`; on its
// own it is ignored and the selection decides.
std::expected<TableTarget, EngineError> target(const Session& session, const json::Value& params,
                                               std::string_view id) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  const doc::Selection& sel = (*state)->selection;
  const std::optional<std::uint64_t> table = id_param(params, "table");
  const std::optional<std::uint64_t> story = id_param(params, "story");
  const auto no_table = [&](std::uint64_t key) { return std::unexpected(bad(id, fmt::format("no table {}", key))); };

  TableTarget out;
  std::optional<doc::CellRange> from_selection;
  if (table && story) {
    out.story = doc::StoryId{*story};
    out.table = *table;
  } else if (table) {
    // Without a story id the stories are searched in order, and the first one holding the key is
    // taken.
    const auto holder = std::ranges::find_if(*d.stories, [&](const auto& entry) {
      return entry.second->tables.contains(*table);
    });
    if (holder == d.stories->end()) return no_table(*table);
    out.story = holder->first;
    out.table = *table;
  } else if (sel.cells) {
    out.story = sel.cells->story;
    out.table = sel.cells->table;
    // Only a table found through the selection brings a range with it. A table named by id starts
    // from all its cells, even when some of them are selected.
    from_selection = sel.cells->range;
  } else if (!sel.text) {
    return std::unexpected(bad(id, "place the insertion point in a table"));
  } else if (sel.text->cell) {
    // A caret in a footnote names the all-ones key, which no story's tables hold.
    out.story = sel.text->story;
    out.table = sel.text->cell->table;
    from_selection = doc::CellRange::cell(sel.text->cell->row, sel.text->cell->col);
  } else {
    const doc::Story* s = d.story(sel.text->story);
    const std::optional<std::uint64_t> key = s ? s->table_at(sel.text->focus) : std::nullopt;
    if (!key) return std::unexpected(bad(id, "the insertion point is not in a table"));
    out.story = sel.text->story;
    out.table = *key;
  }

  // This one lookup covers every branch above, including ids from the parameters that have not
  // been checked yet.
  const doc::Table* found = find_table(d, out.story, out.table);
  if (!found) return no_table(out.table);
  const std::size_t rows = found->nrows();
  const std::size_t cols = found->ncols();
  // A table of 3 rows and 4 columns starts as rows 0 to 2 and columns 0 to 3. The zero tests keep
  // `rows - 1` from wrapping around; an empty table then fails the bounds check, since 0 is not
  // below 0.
  doc::CellRange range = from_selection.value_or(doc::CellRange{0, 0, rows == 0 ? 0 : rows - 1, cols == 0 ? 0 : cols - 1});
  narrow(params, "rows", "row", range.r0, range.r1);
  narrow(params, "cols", "col", range.c0, range.c1);
  // `narrow` puts the ends in order, so testing the last row and column is enough. A range
  // reaching outside is refused, not cut down: rows 1 to 9 in a table of 3 rows fail.
  if (range.r1 >= rows || range.c1 >= cols)
    return std::unexpected(bad(id, fmt::format("cell range out of bounds ({}\u00d7{} table)", rows, cols)));
  out.range = range;
  return out;
}

void clamp_selection(const doc::Document& document, doc::Selection& selection) {
  if (selection.cells) {
    const doc::Table* t = find_table(document, selection.cells->story, selection.cells->table);
    // A table with no rows or columns has nothing to select, and ruling it out here keeps the
    // subtractions below from wrapping around.
    if (!t || t->nrows() == 0 || t->ncols() == 0) {
      selection.cells.reset();
    } else {
      const std::size_t rmax = t->nrows() - 1;
      const std::size_t cmax = t->ncols() - 1;
      const doc::CellRange& r = selection.cells->range;
      // With 4 rows left, a selection of rows 2 to 5 becomes 2 to 3, and one of rows 6 to 7
      // becomes row 3 alone.
      selection.cells->range = doc::CellRange::make(std::min(r.r0, rmax), std::min(r.c0, cmax), std::min(r.r1, rmax),
                                                    std::min(r.c1, cmax));
    }
  }
  if (!selection.text || !in_table_cell(*selection.text)) return;
  doc::TextSel& text = *selection.text;
  const doc::Story* story = document.story(text.story);
  if (!story) {
    text.cell.reset();
    text.anchor = text.focus = 0;
    return;
  }
  const auto it = story->tables.find(text.cell->table);
  if (it == story->tables.end() || it->second->nrows() == 0 || it->second->ncols() == 0) {
    text.cell.reset();
    text.anchor = text.focus = story->floor_char_boundary(text.anchor);
    return;
  }
  const doc::Table& t = *it->second;
  // The position is limited to the grid first and only then mapped to its owner, so the owner is
  // asked for a slot that exists and the caret names the cell holding the text.
  const auto [r, c] = t.owner(std::min<std::size_t>(text.cell->row, t.nrows() - 1),
                              std::min<std::size_t>(text.cell->col, t.ncols() - 1));
  text.cell->row = r;
  text.cell->col = c;
  const doc::Cell* cell = t.cell(r, c);
  // The cell's text may differ from before, so both offsets move back to a character boundary;
  // without a cell they become 0.
  const auto clamp = [&](std::size_t offset) { return cell ? cell->text.floor_char_boundary(offset) : 0; };
  text.anchor = clamp(text.anchor);
  text.focus = clamp(text.focus);
}

std::size_t count(const json::Value& params) {
  const std::optional<std::uint64_t> n = id_param(params, "count");
  if (!n || *n == 0) return 1;
  // The cap is applied while the number is still 64 bits wide, so a huge count becomes 1000 before
  // the cast can cut it short.
  return static_cast<std::size_t>(std::min<std::uint64_t>(*n, 1000));
}

std::optional<std::string> color_param(const json::Value& params, std::string_view key) {
  return str_param(params, key);
}

double column_width(const Session& session, const doc::TextSel& text) {
  const DocState* state = session.active();
  if (!state) return k_default_table_width;
  const std::vector<compose::FrameSpec> frames = compose::frame_specs(*state->doc, text.story);
  // The story's first frame is the starting choice and is replaced only if the selection's own
  // frame is still among the story's frames.
  const compose::FrameSpec* frame = frames.empty() ? nullptr : &frames.front();
  if (text.frame) {
    const auto it = std::ranges::find(frames, *text.frame, &compose::FrameSpec::item);
    if (it != frames.end()) frame = &*it;
  }
  if (!frame) return k_default_table_width;
  const std::vector<geom::Rect> columns = frame->columns();
  if (columns.empty()) return k_default_table_width;
  // A column running from 50 to 250 gives 200; the frame's other columns are not considered.
  return columns.front().x1 - columns.front().x0;
}

doc::TextDirection para_direction(const doc::Document& document, doc::StoryId story, std::size_t offset) {
  const doc::Story* s = document.story(story);
  if (!s) return doc::TextDirection::left_to_right;
  const std::size_t para = s->para_at(offset);
  // The paragraph index is checked before its format is read, so an offset that matches no
  // paragraph gives left to right.
  if (para >= s->para_count()) return doc::TextDirection::left_to_right;
  return document.styles->resolve_para(s->para_format(para)).first.direction;
}

}  // namespace vt::engine::cmd::table
