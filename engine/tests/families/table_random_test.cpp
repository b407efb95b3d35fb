/*
 * Drives random table commands through a session and checks the document after each one. One
 * generator per seed draws a selection, a command id and its parameters, in that order. The JSON
 * taken before a command is compared with the document after a refusal and with the undo entry
 * after an edit, so it has to be taken before the command runs. Some edits are then undone by hand
 * on the session state, and the undone documents are kept to see that later edits leave them
 * alone.
 */
#include "base/json.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/document_json.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using table_kit::Desk;

// A document that cannot be serialised fails the test without stopping it, and a null value takes
// the place of its JSON.
Value doc_json(const doc::Document& d) {
  auto v = doc::document_value(d);
  EXPECT_TRUE(v.has_value());
  return v ? *v : Value();
}

/// A selection drawn over the story and its tables: a caret or a range in the story, a caret in a
/// cell, or selected cells; offsets and addresses may lie past what exists.
doc::Selection draw_selection(std::mt19937_64& rng, const Desk& desk) {
  const doc::Story& s = desk.text();
  // Offsets run from 0 to len() + 1, so a story of length 10 gives 0 to 11 and can reach one past
  // its end. The added 2 also keeps the modulus above zero for an empty story.
  const std::size_t len = s.len() + 2;
  const std::size_t a = rng() % len, b = rng() % len;
  const auto key = [&]() -> std::uint64_t {
    // The empty test has to come first, since the modulus below would otherwise be a division by
    // zero.
    if (s.tables.empty() || rng() % 8 == 0) return 12345;
    auto it = s.tables.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(rng() % s.tables.size()));
    return it->first;
  };
  switch (rng() % 4) {
    case 0:
      return doc::Selection::of_text(doc::TextSel{desk.story, a, a, desk.frame, {}});
    case 1:
      return doc::Selection::of_text(doc::TextSel{desk.story, a, b, desk.frame, {}});
    case 2:
      return doc::Selection::of_text(doc::TextSel{desk.story, a % 3, b % 3, desk.frame, doc::CellAddr{key(), rng() % 4, rng() % 4}});
    default: {
      doc::Selection sel;
      sel.cells = doc::TableSel{desk.story, key(), doc::CellRange::make(rng() % 4, rng() % 4, rng() % 4, rng() % 4)};
      return sel;
    }
  }
}

Value draw_params(std::mt19937_64& rng, std::string_view id) {
  Value p = Value::object();
  const auto pick = [&](std::initializer_list<Value> values) { return *(values.begin() + rng() % values.size()); };
  if (id == "table.insert") {
    if (rng() % 2) p["rows"] = pick({1, 2, 3, 0, 7.5});
    if (rng() % 2) p["cols"] = pick({1, 2, 5, Value()});
    // Drawn apart from the row count, so two header rows can meet a table of one row.
    if (rng() % 3 == 0) p["headerRows"] = pick({0, 1, 2});
    if (rng() % 3 == 0) p["footerRows"] = pick({0, 1});
    if (rng() % 3 == 0) p["width"] = pick({-1, 0, 120.5, 1e300});
  } else if (id == "table.convertFromText") {
    if (rng() % 2) p["columnSeparator"] = pick({"comma", "tab", "x", 3});
    if (rng() % 3 == 0) p["width"] = pick({10, 1e300});
  } else {
    if (rng() % 3 == 0) p["rows"] = pick({Value::array({0, 1}), Value::array({5}), Value::array()});
    if (rng() % 4 == 0) p["col"] = pick({0, 3});
  }
  return p;
}

TEST(TableRandom, SequencesKeepTheDocumentSoundAndUndoExact) {
  const std::string_view ids[] = {"table.insert", "table.convertFromText", "table.convertToText", "table.delete",
                                  "table.get"};
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    Desk desk("one\ttwo\nthree,four\n\nfive\tsix\tseven\neight");
    // Undone states, newest last, with the state they were undone from.
    std::vector<std::pair<Value, base::Shared<doc::Document>>> redo;
    std::size_t changed = 0;
    for (int step = 0; step < 120; ++step) {
      // Written straight into the state, so no command has checked it beforehand.
      desk.state().selection = draw_selection(rng, desk);
      const std::string_view id = ids[rng() % std::size(ids)];
      const Value params = draw_params(rng, id);
      SCOPED_TRACE(std::string(id) + " " + params.dump());
      const Value before = doc_json(desk.doc());
      const std::size_t undo = desk.state().history.undo.size();
      const CmdResult r = desk.session.execute(id, params);
      ASSERT_TRUE(r || r.error().kind != EngineErrorKind::internal) << r.error().text();
      ASSERT_TRUE(desk.doc().check()) << desk.doc().check().error().message();
      if (!r) {
        EXPECT_EQ(doc_json(desk.doc()), before);
        continue;
      }
      // An unchanged undo depth means nothing was recorded, as for the query table.get.
      if (desk.state().history.undo.size() == undo) continue;
      ++changed;
      // The step holds the document as it was, unchanged by the edit that followed it.
      const HistoryEntry& last = desk.state().history.undo.back();
      EXPECT_EQ(last.label, desk.session.registry().find(id)->label);
      EXPECT_EQ(doc_json(*last.doc), before);
      // Now and then undo it (and later redo it): every state the history gives back is exact.
      if (rng() % 3 == 0) {
        const Value after = doc_json(desk.doc());
        redo.emplace_back(after, desk.state().doc);
        // `last` refers to the entry inside the undo list, so its document and selection are
        // copied out before pop_back destroys it.
        desk.state().doc = last.doc;
        desk.state().selection = last.selection;
        desk.state().history.undo.pop_back();
        EXPECT_EQ(doc_json(desk.doc()), before);
      } else if (!redo.empty() && rng() % 2 == 0) {
        // The pair is copied before it is popped. Its document is not installed again, just
        // compared with the JSON recorded when it was undone.
        auto [json, doc] = redo.back();
        redo.pop_back();
        EXPECT_EQ(doc_json(*doc), json);
      }
    }
    // Keeps a seed from passing on refusals and queries alone: more than 10 of the 120 steps must
    // have recorded an edit.
    EXPECT_GT(changed, 10u);
  }
}

}  // namespace
}  // namespace vt::engine
