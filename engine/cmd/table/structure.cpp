#include "engine/cmd/table/structure.h"

#include "base/json.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/mark_records.h"
#include "doc/selection.h"
#include "doc/story_marks.h"
#include "doc/table_grid.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/table/target.h"
#include "engine/session.h"

namespace vt::engine::cmd::table {
namespace json = base::json;

namespace {

constexpr std::string_view k_insert = "table.insert";
constexpr std::string_view k_from_text = "table.convertFromText";
constexpr std::string_view k_to_text = "table.convertToText";
constexpr std::string_view k_delete = "table.delete";

/// A count of "table.insert": absent or null takes the default, else a non-negative integer
/// within [lo, hi]; the refusal names `shown` and the value as given.
std::expected<std::size_t, EngineError> read_count(const json::Value& params, std::string_view key,
                                                   std::string_view shown, std::size_t lo, std::size_t hi,
                                                   std::size_t fallback) {
  const auto it = params.is_object() ? params.find(key) : params.end();
  if (!params.is_object() || it == params.end() || it->is_null()) return fallback;
  if (is_index(*it)) {
    const auto n = it->get<std::uint64_t>();
    if (n >= lo && n <= hi) return static_cast<std::size_t>(n);
  }
  return std::unexpected(bad(k_insert, fmt::format("{} {}: {} to {}", shown, it->dump(), lo, hi)));
}

/// "width" when it is a number, else the column the text selection is in.
double table_width(const Session& session, const json::Value& params, const doc::TextSel& text) {
  if (params.is_object()) {
    if (const auto it = params.find("width"); it != params.end() && it->is_number()) return it->get<double>();
  }
  return column_width(session, text);
}

/// No column a command makes is wider than a column may be set to: wider ones only turn every sum
/// over the table infinite.
void cap_columns(doc::Table& t) {
  for (doc::Column& c : t.columns) c.width = std::min(c.width, k_max_column_width);
}

/// An empty cell text in the paragraph format (its table key dropped) and the character format.
doc::Story empty_text(doc::ParaFormat para, const doc::CharFormat& chars) {
  para.table.reset();
  auto made = doc::Story::from_parts(doc::StoryId{0}, "", {std::move(para)}, {doc::CharRun{0, chars}});
  return std::move(*made);
}

/// The ids of the slice's text anchors, in mark order: a moved anchor keeps the id cross-references
/// and links point at, where `insert_story` would issue a new one.
std::vector<std::uint64_t> anchor_ids(const doc::Story& s) {
  std::vector<std::uint64_t> out;
  out.reserve(s.anchors.size());
  for (const auto& a : s.anchors) out.push_back(a->id);
  return out;
}

void restore_anchor_ids(doc::Story& s, std::size_t first, const std::vector<std::uint64_t>& ids) {
  for (std::size_t k = 0; k < ids.size() && first + k < s.anchors.size(); ++k) {
    if (s.anchors[first + k]->id != ids[k]) s.anchors[first + k].make_mut().id = ids[k];
  }
}

/// Moves `slice` into the empty cell text, anchors keeping their ids.
std::expected<void, EngineError> fill_cell(doc::Story& cell, const doc::Story& slice, std::string_view id) {
  if (slice.is_empty()) return {};
  if (auto in = cell.insert_story(0, slice); !in) return std::unexpected(bad(id, in.error()));
  restore_anchor_ids(cell, 0, anchor_ids(slice));
  return {};
}

bool is_trimmed_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

struct Field {
  std::size_t start = 0;
  std::size_t end = 0;
};

/// The fields of one paragraph's text split at `separator`, each trimmed of spaces at both ends.
std::vector<Field> fields_of(std::string_view para, char separator) {
  std::vector<Field> out;
  std::size_t from = 0;
  while (true) {
    std::size_t to = para.find(separator, from);
    if (to == std::string_view::npos) to = para.size();
    std::size_t a = from, b = to;
    while (a < b && is_trimmed_space(para[a])) ++a;
    while (b > a && is_trimmed_space(para[b - 1])) --b;
    out.push_back({a, b});
    if (to == para.size()) break;
    from = to + 1;
  }
  return out;
}

}  // namespace

std::optional<std::size_t> table_mark(const doc::Story& story, std::uint64_t key) {
  std::size_t byte = 0;
  for (const auto& piece : story.pieces()) {
    const auto holds = [&](const doc::ParaFormat& f) { return f.table == key; };
    if (std::ranges::none_of(piece->paras, holds)) {
      byte += piece->text.size();
      continue;
    }
    const std::string_view text = piece->text;
    std::size_t local = 0;
    for (const doc::ParaFormat& f : piece->paras) {
      std::size_t end = text.find('\n', local);
      if (end == std::string_view::npos) end = text.size();
      if (f.table == key) {
        const std::size_t t = text.substr(local, end - local).find(doc::mark_bytes(doc::MarkKind::table));
        if (t == std::string_view::npos) return std::nullopt;
        return byte + local + t;
      }
      local = end + 1;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

CmdResult insert(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const std::optional<doc::TextSel> text = (*state)->selection.text;
  if (!text) return std::unexpected(bad(k_insert, "no insertion point"));
  if (text->cell) return std::unexpected(bad(k_insert, "tables can't be nested in cells"));
  const bool has_cols = params.is_object() && params.contains("cols");
  auto rows = read_count(params, "rows", "rows", 1, 500, 4);
  if (!rows) return std::unexpected(std::move(rows.error()));
  auto cols = read_count(params, has_cols ? "cols" : "columns", "cols", 1, 200, 4);
  if (!cols) return std::unexpected(std::move(cols.error()));
  auto header = read_count(params, "headerRows", "headerRows", 0, 100, 0);
  if (!header) return std::unexpected(std::move(header.error()));
  auto footer = read_count(params, "footerRows", "footerRows", 0, 100, 0);
  if (!footer) return std::unexpected(std::move(footer.error()));
  const double width = table_width(session, params, *text);

  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    const std::uint64_t id = d.alloc();
    doc::Table t = doc::Table::make(id, *rows, *cols, *header, *footer, width);
    cap_columns(t);
    const auto [start, end] = text->range();
    t.options.direction = para_direction(d, text->story, start);
    doc::Story* story = d.story_mut(text->story);
    if (!story) return std::unexpected(bad(k_insert, "no story"));
    const doc::ParaFormat para = story->para_format(story->para_at(start));
    const doc::CharFormat chars = story->char_format_at(start);
    // The new table's cells are one shared cell until written.
    t.cells.for_each_mut([&](doc::Cell& cell) { cell.text = empty_text(para, chars); });
    story->delete_range(start, end);
    if (auto at = story->insert_table(start, std::move(t)); !at) return std::unexpected(bad(k_insert, at.error()));
    selection = doc::Selection::of_text(doc::TextSel{text->story, 0, 0, text->frame, doc::CellAddr{id, 0, 0}});
    return json::Value{{"story", text->story.value}, {"table", id}};
  });
}

CmdResult convert_from_text(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const std::optional<doc::TextSel> text = (*state)->selection.text;
  if (!text) return std::unexpected(bad(k_from_text, "no text selected"));
  if (text->cell) return std::unexpected(bad(k_from_text, "select text outside tables"));
  const char separator = str_param(params, "columnSeparator") == "comma" ? ',' : '\t';
  const double width = table_width(session, params, *text);

  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    const std::uint64_t id = d.alloc();
    const auto [start, end] = text->range();
    const doc::TextDirection direction = para_direction(d, text->story, start);
    doc::Story* story = d.story_mut(text->story);
    if (!story) return std::unexpected(bad(k_from_text, "no story"));
    // The paragraph holding the end counts even when the range stops at its first byte.
    const std::vector<doc::ParaSpan> paras = story->paras_touching(start, end + 1);
    for (const doc::ParaSpan& p : paras) {
      if (story->para_format(p.index).table) return std::unexpected(bad(k_from_text, "the selection contains a table"));
    }
    const std::size_t from = paras.front().start;
    const std::size_t to = paras.back().end;
    const doc::Story source = story->extract(from, to);

    std::vector<std::vector<Field>> rows;
    rows.reserve(source.para_count());
    std::size_t widest = 1;
    for (std::size_t r = 0; r < source.para_count(); ++r) {
      rows.push_back(fields_of(source.para_text(r), separator));
      widest = std::max(widest, rows.back().size());
    }
    const auto [fit_rows, fit_cols] = doc::clamped_size(rows.size(), widest);
    if (fit_rows < rows.size() || fit_cols < widest) {
      return std::unexpected(bad(k_from_text, fmt::format("{} rows of {} columns do not fit in a table (at most {} "
                                                          "columns, {} rows, {} cells)",
                                                          rows.size(), widest, doc::k_max_table_columns,
                                                          doc::k_max_table_rows, doc::k_max_table_cells)));
    }

    doc::Table t = doc::Table::make(id, rows.size(), widest, 0, 0, width);
    cap_columns(t);
    t.options.direction = direction;
    // A slice reads every run of the story it is cut from: rows are cut from blocks of rows, so
    // that the work per row does not grow with the rows.
    constexpr std::size_t k_block = 64;
    std::size_t block_start = 0;
    for (std::size_t b = 0; b < rows.size(); b += k_block) {
      const std::size_t last = std::min(b + k_block, rows.size()) - 1;
      std::size_t block_end = block_start;
      for (std::size_t r = b; r <= last; ++r) block_end += source.para_text(r).size() + (r < last ? 1 : 0);
      const doc::Story block = source.extract(block_start, block_end);
      std::size_t para_start = 0;
      for (std::size_t r = b; r <= last; ++r) {
        const std::size_t para_end = para_start + block.para_text(r - b).size();
        const doc::Story line = block.extract(para_start, para_end);
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
          const Field f = rows[r][c];
          doc::Story& cell = t.cells.mut(r * widest + c).text;
          cell = empty_text(block.para_format(r - b), line.format_after(f.start));
          if (auto filled = fill_cell(cell, line.extract(f.start, f.end), k_from_text); !filled)
            return std::unexpected(std::move(filled.error()));
        }
        para_start = para_end + 1;
      }
      block_start = block_end + 1;
    }

    story->delete_range(from, to);
    auto at = story->insert_table(from, std::move(t));
    if (!at) return std::unexpected(bad(k_from_text, at.error()));
    selection = doc::Selection::of_text(doc::TextSel::caret(text->story, *at));
    return json::Value{{"table", id}, {"rows", rows.size()}};
  });
}

CmdResult convert_to_text(Session& session, const json::Value& params) {
  auto at = target(session, params, k_to_text);
  if (!at) return std::unexpected(std::move(at.error()));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    doc::Story* story = d.story_mut(at->story);
    if (!story) return std::unexpected(bad(k_to_text, "no story"));
    // Rows become paragraphs, each in its first cell's paragraph format; positions a merged cell
    // covers are empty fields.
    doc::Story flat = doc::Story::empty(doc::StoryId{0});
    std::vector<std::uint64_t> anchors;
    std::vector<doc::ParaFormat> formats;
    if (const auto it = story->tables.find(at->table); it != story->tables.end()) {
      const doc::Table& t = *it->second;
      for (std::size_t r = 0; r < t.nrows(); ++r) {
        if (r > 0) flat.insert_raw(flat.len(), "\n");
        for (std::size_t c = 0; c < t.ncols(); ++c) {
          if (c > 0) flat.insert_raw(flat.len(), "\t");
          const doc::Cell* cell = t.cell(r, c);
          if (!cell) continue;
          doc::Story field = cell->text;
          if (c == 0) {
            doc::ParaFormat f = field.para_format(0);
            f.table.reset();
            formats.push_back(std::move(f));
          }
          // A line feed inside a cell is a space in its row, taken from the end so offsets hold.
          const std::vector<doc::ByteRange> lines = field.para_ranges();
          for (std::size_t p = lines.size(); p-- > 1;) field.replace(lines[p - 1].end, lines[p - 1].end + 1, " ");
          const auto ids = anchor_ids(field);
          anchors.insert(anchors.end(), ids.begin(), ids.end());
          if (auto in = flat.insert_story(flat.len(), field); !in) return std::unexpected(bad(k_to_text, in.error()));
        }
        if (formats.size() <= r) formats.push_back(flat.para_format(r));
      }
    }
    const std::optional<std::size_t> m = table_mark(*story, at->table);
    if (!m) return std::unexpected(bad(k_to_text, "no anchor"));
    const std::size_t first_anchor = story->marks_before(doc::MarkKind::anchor, *m);
    story->delete_range(*m, *m + doc::mark_bytes(doc::MarkKind::table).size());
    const std::size_t paras_before = story->para_count();
    auto after = story->insert_story(*m, flat);
    if (!after) return std::unexpected(bad(k_to_text, after.error()));
    restore_anchor_ids(*story, first_anchor, anchors);
    // Tables nested in the cells come out in paragraphs of their own; the rows then keep the
    // formats the insertion gave them.
    const std::size_t first_para = story->para_at(*m);
    if (story->para_count() - paras_before + 1 == formats.size()) {
      for (std::size_t r = 0; r < formats.size(); ++r) story->set_para_format(first_para + r, formats[r]);
    }
    // A table's paragraph is never the story's last, so a table at the end brought a line feed of
    // its own; kept, it would end the text in an empty paragraph that a conversion back to a table
    // takes for one more row.
    const std::size_t paras = story->para_count();
    if (story->len() == *after + 1 && paras > 1 && story->para_text(paras - 1).empty())
      story->delete_range(*after, *after + 1);
    selection = doc::Selection::of_text(doc::TextSel::caret(at->story, *after));
    return ok();
  });
}

CmdResult delete_table(Session& session, const json::Value& params) {
  auto at = target(session, params, k_delete);
  if (!at) return std::unexpected(std::move(at.error()));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    doc::Story* story = d.story_mut(at->story);
    if (!story) return std::unexpected(bad(k_delete, "no story"));
    const std::optional<std::size_t> mark = table_mark(*story, at->table);
    if (!mark) return std::unexpected(bad(k_delete, "no anchor"));
    // The table's paragraph goes with exactly the line feeds it needs.
    const std::size_t m = *mark;
    const std::size_t len = story->len();
    const bool lf_after = m + 4 <= len && story->slice(m + 3, m + 4) == "\n";
    const bool lf_before = m > 0 && story->slice(m - 1, m) == "\n";
    std::size_t from = m, to = m + 3;
    if (lf_after && m + 4 == len && lf_before) {
      from = m - 1;
      to = m + 4;
    } else if (lf_after) {
      to = m + 4;
    } else if (lf_before) {
      from = m - 1;
    }
    story->delete_range(from, to);
    selection = doc::Selection::of_text(doc::TextSel::caret(at->story, std::min(from, story->len())));
    return ok();
  });
}

}  // namespace vt::engine::cmd::table
