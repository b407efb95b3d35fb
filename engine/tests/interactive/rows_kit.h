#pragma once
// Rows of command cases over a seeded board: the parameters and the selection, the answer or the
// exact refusal, and the document's list afterwards. A refusal leaves the very document value; a
// successful edit is one undo step and marks the document changed, a query neither.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "engine/tests/board_kit.h"

namespace vt::engine::rows_kit {

namespace json = base::json;
using board_kit::Board;

struct Row {
  const char* name;
  const char* command;
  const char* params;
  std::vector<std::string> selected;
  /// A text selection (anchor, focus) in the story of frame "t".
  std::optional<std::pair<std::size_t, std::size_t>> text;
  /// The answer as JSON, or "!" and the refusal's reason.
  const char* expect;
  /// The list command's answer afterwards.
  const char* list;
};

/// `list_params` may name the board's items as "@name".
template <class Seed>
void run_rows(std::span<const Row> rows, const char* list_command, Seed seed, const char* list_params = "{}") {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Board b;
    seed(b);
    b.open(row.selected);
    DocState& state = *b.session.active();
    if (row.text)
      state.selection.text = doc::TextSel{doc::StoryId{b.ids.at("s")}, row.text->first, row.text->second,
                                          b.id("t"), std::nullopt};
    const base::Shared<doc::Document> before = state.doc;
    const std::size_t steps = state.history.undo.size();
    const CmdResult got = b.session.execute(row.command, kit::json_of(b.with_ids(row.params)));
    const std::string expect = row.expect;
    if (expect.starts_with("!")) {
      ASSERT_FALSE(got.has_value()) << got->dump();
      EXPECT_EQ(got.error().text(), fmt::format("invalid parameters for `{}`: {}", row.command, expect.substr(1)));
      EXPECT_TRUE(b.session.active()->doc.same_object(before)) << "a refusal changes nothing";
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().text();
      EXPECT_EQ(*got, kit::json_of(b.with_ids(expect))) << got->dump();
      const CommandSpec* spec = b.session.registry().find(row.command);
      ASSERT_NE(spec, nullptr);
      EXPECT_EQ(b.session.active()->history.undo.size(), steps + (spec->edits ? 1 : 0));
      EXPECT_EQ(b.session.active()->is_dirty(), spec->edits);
    }
    const CmdResult listed = b.session.execute(list_command, kit::json_of(b.with_ids(list_params)));
    ASSERT_TRUE(listed.has_value()) << listed.error().text();
    EXPECT_EQ(*listed, kit::json_of(b.with_ids(row.list))) << listed->dump();
  }
}

}  // namespace vt::engine::rows_kit
