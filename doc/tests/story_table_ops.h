#pragma once
// Tables and slices mixed with the text edits of story_ops.h, for the table property tests.
// Defined out of line in story_table_ops.cpp, like the text edits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <rapidcheck.h>

#include "doc/story.h"
#include "doc/tests/story_ops.h"

namespace vt::doc::story_test {

enum class TableOpKind : std::uint8_t { text, insert_table, edit_table, edit_cell, paste, move, append };

struct TableOp {
  TableOpKind kind = TableOpKind::text;
  /// The text edit, and the range and text of the other kinds.
  Op edit;
  /// Where a slice goes.
  std::size_t to = 0;
  /// Small choices: which table, which edit, rows, columns.
  std::array<std::size_t, 4> pick{};
};

void showValue(const TableOp& op, std::ostream& os);
rc::Gen<TableOp> gen_table_op();
rc::Gen<std::vector<TableOp>> gen_table_ops();

void apply_table_op(const TableOp& op, Story& s);
/// The story as stored, compact.
std::string stored(const Story& s);
/// The first kind of record whose ids repeat, at any depth of cell and note texts.
std::string repeated_ids(const Story& s);
Story built(const std::vector<TableOp>& ops);
/// Gives every record content of its own, so a record carried to the wrong mark shows.
void stamp_records(Story& s);

}  // namespace vt::doc::story_test
