/*
 * Walks stories for the text writers at two levels: sweep cuts the text into pieces of one run
 * within one paragraph, and characters cuts such a piece into plain stretches and special
 * characters. table_text runs both again over each cell, with callbacks that flatten the cell to
 * one line. The two levels share no state of their own; the caller's callbacks, which run in text
 * order, connect them.
 */
#include "textimport/export/sweep.h"

#include <algorithm>
#include <vector>

#include "base/utf8.h"
#include "doc/story_marks.h"
#include "doc/table_grid.h"
#include "doc/text_variable.h"

namespace vt::textimport::export_ {

// The default is static so that the returned reference outlives the call.
const doc::ParaFormat& para_format_or_default(const doc::Story& story, std::size_t index) {
  static const doc::ParaFormat k_default;
  return index < story.para_count() ? story.para_format(index) : k_default;
}

// The run index only moves forward, as paragraphs come in text order, while the inner loop looks
// ahead without moving it, so a run spanning paragraphs is met again in each. For "abc", a line
// feed and "def" with runs of 5 and 2 bytes, paragraph [0, 3) gets "abc"; in [4, 7) the first run
// gives "d" and the second "ef". An empty paragraph is announced but gets no piece.
void sweep(const doc::Story& story, const Sweep& steps) {
  const std::string text = story.text();
  const std::vector<doc::ByteRange> paras = story.para_ranges();
  const std::vector<doc::CharRun> runs = story.runs();
  // The first run that does not end before the current paragraph, and where it starts.
  std::size_t run = 0;
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < paras.size(); ++i) {
    const doc::ByteRange p = paras[i];
    if (steps.paragraph) steps.paragraph(i, para_format_or_default(story, i));
    while (run < runs.size() && run_start + runs[run].len <= p.start) run_start += runs[run++].len;
    for (std::size_t r = run, start = run_start; r < runs.size() && start < p.end; start += runs[r++].len) {
      const std::size_t lo = std::max(start, p.start);
      const std::size_t hi = std::min<std::size_t>(start + runs[r].len, p.end);
      if (hi > lo && steps.piece) steps.piece(runs[r].format, std::string_view(text).substr(lo, hi - lo));
    }
  }
}

bool left_out(const doc::Document& document, const doc::CharAttrs& over) {
  if (const doc::ChangeMark* change = over.change(); change && *change == doc::ChangeMark::deleted) return true;
  const doc::Texts* conditions = over.conditions();
  return conditions != nullptr && document.conditions_hide(*conditions);
}

void characters(const doc::Document& document, std::string_view text, const Characters& out) {
  std::size_t plain_from = 0;
  const auto flush = [&](std::size_t to) {
    if (to > plain_from && out.plain) out.plain(text.substr(plain_from, to - plain_from));
  };
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    const char32_t c = d.code_point;
    const bool special = c == doc::k_forced_line_break || (c >= 0xE000 && c <= doc::k_last_variable);
    if (!special) {
      at += d.length;
      continue;
    }
    // Text before the special character goes out first to keep the order, and plain_from then
    // moves past the character itself, so one that no branch below handles disappears. An "a", a
    // forced break and a "b" give plain, line_break, plain.
    flush(at);
    at += d.length;
    plain_from = at;
    if (c == doc::k_forced_line_break) {
      if (out.line_break) out.line_break();
    } else if (c == doc::k_page_number || c == doc::k_next_page_number || c == doc::k_previous_page_number) {
      if (out.plain) out.plain("#");
    } else if (c == doc::mark_char(doc::MarkKind::table)) {
      if (out.table) out.table();
    } else if (const std::optional<std::size_t> index = doc::vars::var_index(c)) {
      // The value shown now, never the private-use character that stands for it.
      if (const std::optional<std::string> value = document.variable_value(*index, std::nullopt); value && out.plain)
        out.plain(*value);
    }
  }
  flush(text.size());
}

// Null both when the format names no table and when the story has none under that key.
const doc::Table* table_of(const doc::Story& story, const doc::ParaFormat& format) {
  if (!format.table) return nullptr;
  const auto found = story.tables.find(*format.table);
  return found == story.tables.end() ? nullptr : &*found->second;
}

std::string table_text(const doc::Document& document, const doc::Table& table, std::string_view row_separator) {
  std::string out;
  const Characters cell_chars{
      .plain = [&](std::string_view s) { out += s; },
      .line_break = [&] { out += ' '; },
      .table = [] {},
  };
  for (std::size_t r = 0; r < table.nrows(); ++r) {
    if (r > 0) out += row_separator;
    for (std::size_t c = 0; c < table.ncols(); ++c) {
      // The tab is written before the cell is looked up, so a missing cell keeps later columns in
      // place: a and b above c and a gap give "a", tab, "b", the separator, "c", tab.
      if (c > 0) out += '\t';
      const doc::Cell* cell = table.cell(r, c);
      if (cell == nullptr) continue;
      sweep(cell->text, {
          .paragraph = [&](std::size_t index, const doc::ParaFormat&) {
            if (index > 0) out += ' ';
          },
          .piece = [&](const doc::CharFormat& format, std::string_view text) {
            if (!left_out(document, format.over)) characters(document, text, cell_chars);
          },
      });
    }
  }
  return out;
}

}  // namespace vt::textimport::export_
