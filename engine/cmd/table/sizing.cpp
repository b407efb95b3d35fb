/*
 * Changes row heights and column widths. The measuring functions read row heights out of a
 * composed story, border_delta and resize_track do the arithmetic on plain numbers, and edit_table
 * applies the outcome. resize_border and distribute_rows only fetch the composition and hand it to
 * their `_on` forms, which hold the checks. Without a composition a row border is resized from the
 * stored heights, but distributing rows is refused. Columns work from their stored widths
 * throughout.
 */
#include "engine/cmd/table/sizing.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "compose/composed.h"
#include "doc/table_grid.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/table/target.h"
#include "engine/compose_seams.h"
#include "engine/session.h"

namespace vt::engine::cmd::table {
namespace json = base::json;

namespace {

constexpr std::string_view k_row_height = "table.setRowHeight";
constexpr std::string_view k_col_width = "table.setColumnWidth";
constexpr std::string_view k_resize = "table.resizeBorder";
constexpr std::string_view k_dist_cols = "table.distributeColumns";
constexpr std::string_view k_dist_rows = "table.distributeRows";

/// A JSON number of any kind as a double; none for anything else.
std::optional<double> number(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

bool positive_finite(double h) { return std::isfinite(h) && h > 0; }

/// Calls `each(row, height)` for every placed cell of the table's fragments in every frame.
template <class Each>
void each_placed(const compose::ComposedStory& composed, const doc::Table& table, Each&& each) {
  // A row can be reported many times, once for each of its cells and again where fragments repeat
  // it, so the callbacks keep the largest height, not the last.
  for (const compose::FrameText& frame : composed.frames)
    for (const compose::TableFrag& frag : frame.tables) {
      if (frag.table != table.id) continue;
      for (const compose::table::PlacedCell& pc : frag.cells) each(pc, pc.rect.y1 - pc.rect.y0);
    }
}

/// The row's cells count toward its composed height unless they span rows or the table lacks them.
bool counts_for_row(const doc::Table& table, const compose::table::PlacedCell& pc, double height) {
  const doc::Cell* cell = table.cell(pc.row, pc.col);
  // A cell over two rows of 10 and 15 is 25 high, and counting it would make its first row look 25
  // high. The null test covers a composed position that the table has no cell for.
  return cell && cell->row_span <= 1 && positive_finite(height);
}

/// The session's composition of the story, or null when the session has no composer.
compose::SharedComposition composition(Session& session, doc::StoryId story) {
  DocState* state = session.active();
  // The caller decides what null means: resize_border goes on with stored heights, distribute_rows
  // ends in a refusal.
  if (!state || !session.cache) return nullptr;
  return story_composition(*session.cache, state->doc, story);
}

/// Neither the item nor its layer is locked, as for the object commands.
bool unlocked(const doc::Document& d, const doc::Item& item) {
  if (item.locked) return false;
  for (const doc::Layer& layer : d.layers)
    if (layer.id == item.layer) return !layer.locked;
  return true;
}

}  // namespace

// [SECTION] Measuring

double composed_row_height(const compose::ComposedStory* composed, const doc::Table& table, std::size_t row) {
  // Stays empty until a cell counts, which keeps an unplaced row apart from a measured one. Cells
  // of 18 and 24 give 24; with none, the stored height is used, or 0 for a row past the end.
  std::optional<double> best;
  if (composed)
    each_placed(*composed, table, [&](const compose::table::PlacedCell& pc, double h) {
      if (pc.row == row && counts_for_row(table, pc, h)) best = std::fmax(best.value_or(h), h);
    });
  if (best) return *best;
  return row < table.nrows() ? table.rows[row].height : 0.0;
}

// Measures as composed_row_height does, but takes one walk for all rows instead of one walk per
// row. The result has one entry for each table row, in table order.
std::vector<double> composed_row_heights(const compose::ComposedStory* composed, const doc::Table& table) {
  std::vector<std::optional<double>> best(table.nrows());
  if (composed)
    each_placed(*composed, table, [&](const compose::table::PlacedCell& pc, double h) {
      if (pc.row < best.size() && counts_for_row(table, pc, h)) best[pc.row] = std::fmax(best[pc.row].value_or(h), h);
    });
  std::vector<double> out(table.nrows());
  for (std::size_t r = 0; r < out.size(); ++r) out[r] = best[r].value_or(table.rows[r].height);
  return out;
}

// `delta` wins when both are given. A size of 40 on a track that is now 34 gives a change of 6, so
// resize_track need not know which form was used.
std::expected<double, EngineError> border_delta(const json::Value& params, double current, std::string_view id) {
  double change = 0;
  if (const auto delta = number(params, "delta")) {
    change = *delta;
  } else if (const auto size = number(params, "size")) {
    change = *size - current;
  } else {
    return std::unexpected(bad(id, "`delta` or `size` required"));
  }
  if (!std::isfinite(change)) return std::unexpected(bad(id, "`delta`/`size` must be a finite number"));
  return change;
}

// Returns all tracks with the change applied, or none when the index or the numbers allow no
// result. Without `keep` only this track changes, and the table's total with it. With `keep` the
// next track takes up the difference, or, at the last track, all tracks scale together.
std::optional<std::vector<double>> resize_track(std::span<const double> tracks, std::size_t index, bool keep,
                                                double change) {
  if (index >= tracks.size()) return std::nullopt;
  std::vector<double> out(tracks.begin(), tracks.end());
  if (!keep) {
    out[index] = std::fmin(std::fmax(tracks[index] + change, k_min_track), k_max_track);
  } else if (index + 1 < tracks.size()) {
    const double pair = tracks[index] + tracks[index + 1];
    // Tracks of 100 and 50 with a change of 20 become 120 and 30, provided k_min_track is no more
    // than 30. The upper bound leaves the neighbour its minimum. If the pair is smaller than two
    // minimums, both become k_min_track and their sum grows.
    out[index] = std::fmin(std::fmax(tracks[index] + change, k_min_track), std::fmax(pair - k_min_track, k_min_track));
    out[index + 1] = std::fmax(pair - out[index], k_min_track);
  } else {
    const double total = std::accumulate(tracks.begin(), tracks.end(), 0.0);
    const auto [lo_it, hi_it] = std::minmax_element(tracks.begin(), tracks.end());
    const double smallest = *lo_it;
    const double largest = *hi_it;
    // A total past the largest number would give no scale at all, not the smallest one.
    if (!(total > 0) || !(smallest > 0) || !(largest > 0) || !std::isfinite(total)) return std::nullopt;
    // The change applies to the table's total, not to this track: 100 and 200 with a change of 30
    // give a scale of 1.1, so 110 and 220 if the limits below allow it.
    double scale = (total + change) / total;
    // A track already past a bound only stops change further that way.
    scale = std::fmax(scale, std::fmin(k_min_track / smallest, 1.0));
    // The largest track sets this limit, as the smallest sets the one before. Limiting the shared
    // scale keeps the tracks in proportion, which clamping each track by itself would not.
    scale = std::fmin(scale, std::fmax(k_max_track / largest, 1.0));
    for (double& t : out) t *= scale;
  }
  // The sum of a huge pair can overflow to infinity and reach the second track, so the results are
  // checked as well as the input.
  if (!std::ranges::all_of(out, [](double t) { return std::isfinite(t); })) return std::nullopt;
  return out;
}

// [SECTION] Commands

CmdResult set_row_height(Session& session, const json::Value& params) {
  // 1.
  auto at = target(session, params, k_row_height);
  if (!at) return std::unexpected(std::move(at.error()));
  // 2.
  std::optional<double> height = number(params, "height");
  // A height that is not a number was read as absent, so with a valid mode the command still runs
  // and sets the mode alone.
  if (height) height = std::fmin(std::fmax(*height, 0.0), k_max_row_height);
  std::optional<doc::RowHeightMode> mode;
  if (const auto text = str_param(params, "mode")) {
    if (*text == "atLeast") {
      mode = doc::RowHeightMode::at_least;
    } else if (*text == "exactly") {
      mode = doc::RowHeightMode::exactly;
    } else {
      return std::unexpected(bad(k_row_height, fmt::format("unknown mode `{}`", *text)));
    }
  }
  if (!height && !mode) return std::unexpected(bad(k_row_height, "missing height"));
  // 3.
  return edit_table(session, *at, k_row_height, [&](doc::Table& t) -> CmdResult {
    // A range past the end is cut, not refused: rows 2 to 5 in a table of four rows change rows 2
    // and 3.
    for (std::size_t r = at->range.r0; r <= at->range.r1 && r < t.nrows(); ++r) {
      if (height) t.rows[r].height = *height;
      if (mode) t.rows[r].mode = *mode;
    }
    return ok();
  });
}

CmdResult set_col_width(Session& session, const json::Value& params) {
  // 1.
  auto at = target(session, params, k_col_width);
  if (!at) return std::unexpected(std::move(at.error()));
  const std::optional<double> width = number(params, "width");
  if (!width) return std::unexpected(bad(k_col_width, "missing width"));
  // 2.
  const double w = std::fmin(std::fmax(*width, k_min_track), k_max_track);
  // 3.
  return edit_table(session, *at, k_col_width, [&](doc::Table& t) -> CmdResult {
    for (std::size_t c = at->range.c0; c <= at->range.c1 && c < t.ncols(); ++c) t.columns[c].width = w;
    return ok();
  });
}

CmdResult distribute_cols(Session& session, const json::Value& params) {
  auto at = target(session, params, k_dist_cols);
  if (!at) return std::unexpected(std::move(at.error()));
  return edit_table(session, *at, k_dist_cols, [&](doc::Table& t) -> CmdResult {
    // With no columns the subtraction wraps to the largest value and min gives c1; the next line
    // returns before any column is read.
    const std::size_t last = std::min(at->range.c1, t.ncols() - 1);
    if (t.ncols() == 0 || at->range.c0 >= last) return ok();
    double total = 0;
    for (std::size_t c = at->range.c0; c <= last; ++c) total += t.columns[c].width;
    // The total width is kept: 40, 60 and 80 become 60 each.
    const double each = total / static_cast<double>(last - at->range.c0 + 1);
    for (std::size_t c = at->range.c0; c <= last; ++c) t.columns[c].width = each;
    return ok();
  });
}

CmdResult resize_border(Session& session, const json::Value& params) {
  // Only rows read the layout, and only once the parameters name a table.
  compose::SharedComposition composed;
  // A failed target is passed over here because resize_border_on looks it up again and returns the
  // error. `composed` holds the layout until that call ends, as only a raw pointer is passed on.
  if (str_param(params, "axis") == "row")
    if (auto at = target(session, params, k_resize)) composed = composition(session, at->story);
  return resize_border_on(session, params, composed.get());
}

CmdResult resize_border_on(Session& session, const json::Value& params, const compose::ComposedStory* composed) {
  // 1.–3.
  const std::optional<std::string> axis = str_param(params, "axis");
  if (axis != "column" && axis != "row") return std::unexpected(bad(k_resize, "axis must be `column` or `row`"));
  const bool rows = *axis == "row";
  const std::optional<std::uint64_t> index = id_param(params, "index");
  if (!index) return std::unexpected(bad(k_resize, "`index` required"));
  const bool keep = bool_or(params, "keepTableSize", false);
  // 4.
  auto at = target(session, params, k_resize);
  if (!at) return std::unexpected(std::move(at.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  // 5.
  if (const auto frame = id_param(params, "frame")) {
    const auto loc = d.find(doc::ItemId{*frame});
    const doc::Item* item = loc ? d.item_at(*loc) : nullptr;
    if (!item) return std::unexpected(bad(k_resize, fmt::format("no frame {}", *frame)));
    const doc::TextFrame* text = item->text_frame();
    if (!text || text->story != at->story)
      return std::unexpected(bad(k_resize, "the table is not in that frame's story"));
    if (!unlocked(d, *item)) return std::unexpected(bad(k_resize, "the frame or its layer is locked"));
  }
  // 6.
  const doc::Table* t = find_table(d, at->story, at->table);
  if (!t) return std::unexpected(bad(k_resize, "no table"));
  // 7.
  std::vector<double> tracks;
  if (rows) {
    // The drawn height can differ from the stored one, and the change starts from the drawn one:
    // stored 20, drawn 34 and a delta of 5 give 39, not 25. A composition of another story is
    // ignored.
    tracks = composed_row_heights(composed && composed->story == at->story ? composed : nullptr, *t);
  } else {
    tracks.reserve(t->ncols());
    for (const doc::Column& c : t->columns) tracks.push_back(c.width);
  }
  // 8.
  if (*index >= tracks.size()) return std::unexpected(bad(k_resize, fmt::format("index {} out of range", *index)));
  const std::size_t i = *index;
  // 9.
  auto change = border_delta(params, tracks[i], k_resize);
  if (!change) return std::unexpected(std::move(change.error()));
  // 10.
  const std::optional<std::vector<double>> next = resize_track(tracks, i, keep, *change);
  if (!next) return std::unexpected(bad(k_resize, "invalid table geometry"));
  const bool edge = i + 1 == tracks.size();
  // 11.
  auto done = edit_table(session, *at, k_resize, [&](doc::Table& table) -> CmdResult {
    // `next` was worked out from the table looked up before the edit, so the counts are compared
    // before the two are indexed together.
    if ((rows ? table.nrows() : table.ncols()) != next->size())
      return std::unexpected(bad(k_resize, "invalid table geometry"));
    if (!rows) {
      for (std::size_t c = 0; c < next->size(); ++c) table.columns[c].width = (*next)[c];
    } else if (keep && edge) {
      for (std::size_t r = 0; r < next->size(); ++r) table.rows[r].height = (*next)[r];
    } else {
      table.rows[i].height = (*next)[i];
      table.rows[i].mode = doc::RowHeightMode::at_least;
      // Row i + 1 exists here, because `keep` on the last row took the branch above. Its mode is
      // left alone.
      if (keep) table.rows[i + 1].height = (*next)[i + 1];
    }
    return ok();
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // 12.
  return json::Value{{"axis", *axis}, {"index", i}, {"size", (*next)[i]}};
}

CmdResult distribute_rows(Session& session, const json::Value& params) {
  compose::SharedComposition composed;
  // Anything but an object is left for distribute_rows_on to refuse, and so is a target that fails
  // here.
  if (params.is_object())
    if (auto at = target(session, params, k_dist_rows)) composed = composition(session, at->story);
  return distribute_rows_on(session, params, composed.get());
}

CmdResult distribute_rows_on(Session& session, const json::Value& params, const compose::ComposedStory* composed) {
  // 1.
  if (!params.is_object()) return std::unexpected(bad(k_dist_rows, "parameters must be an object"));
  // 2.
  if (const json::Value* rows = member(params, "rows")) {
    if (!rows->is_array() || rows->size() != 2 || !is_index((*rows)[0]) || !is_index((*rows)[1]))
      return std::unexpected(bad(k_dist_rows, "rows must be two non-negative row indices"));
  }
  // 3.
  for (const std::string_view key : {"row", "story", "table"}) {
    const json::Value* v = member(params, key);
    if (v && !is_index(*v)) return std::unexpected(bad(k_dist_rows, fmt::format("{} must be a non-negative integer", key)));
  }
  // 4.
  auto at = target(session, params, k_dist_rows);
  if (!at) return std::unexpected(std::move(at.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Table* t = find_table(*(*state)->doc, at->story, at->table);
  if (!t) return std::unexpected(bad(k_dist_rows, "no table"));
  // 5.
  for (const doc::Cell& cell : t->cells)
    if (cell.row_span > 1) return std::unexpected(bad(k_dist_rows, "unmerge cells that span rows first"));
  // 6. One walk over the fragments; a row left out of every fragment has no height to keep.
  if (composed && composed->story != at->story) composed = nullptr;
  // Unlike composed_row_heights, nothing falls back to stored heights, so an entry still empty
  // after the walk means the row was not laid out. A composition of another story counts as none
  // and ends in the same refusal.
  std::vector<std::optional<double>> heights(t->nrows());
  if (composed)
    each_placed(*composed, *t, [&](const compose::table::PlacedCell& pc, double h) {
      // Row spans were refused above for the whole table, so each height belongs to one row and
      // needs no counts_for_row test.
      if (pc.row < heights.size()) heights[pc.row] = heights[pc.row] ? std::fmax(*heights[pc.row], h) : h;
    });
  double total = 0;
  for (std::size_t r = at->range.r0; r <= at->range.r1; ++r) {
    if (r >= heights.size() || !heights[r])
      return std::unexpected(bad(k_dist_rows, "all selected rows must be laid out; enlarge or thread the text frame first"));
    if (!positive_finite(*heights[r])) return std::unexpected(bad(k_dist_rows, "invalid composed row height"));
    total += *heights[r];
  }
  // 7.
  const std::size_t count = at->range.r1 - at->range.r0 + 1;
  // Rows drawn at 20, 30 and 40 become 30 each, which keeps their drawn total.
  const double height = total / static_cast<double>(count);
  if (!std::isfinite(height)) return std::unexpected(bad(k_dist_rows, "invalid total row height"));
  // 8.
  auto done = edit_table(session, *at, k_dist_rows, [&](doc::Table& table) -> CmdResult {
    if (at->range.r1 >= table.nrows() || at->range.r0 > at->range.r1 + 1)
      return std::unexpected(bad(k_dist_rows, "invalid row range"));
    for (std::size_t r = at->range.r0; r <= at->range.r1; ++r) {
      table.rows[r].height = height;
      // Height and mode are both written, so rows that differed in mode end up alike.
      table.rows[r].mode = doc::RowHeightMode::exactly;
    }
    return ok();
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // 9.
  return json::Value{{"rows", count}, {"height", height}};
}

}  // namespace vt::engine::cmd::table
