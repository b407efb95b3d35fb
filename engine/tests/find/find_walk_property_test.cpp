// The Find Next walk the session remembers, against a walk started afresh: whatever edits come
// between two steps (typing before, inside or after the last match, deleting around it, deleting
// it, changing, undoing, moving the caret), the step from the remembered walk is the step a new
// session makes from the same document and selection.

#include "base/json.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include "base/utf8.h"
#include "engine/tests/find/find_kit.h"

namespace vt::engine::cmd::find {
namespace {
namespace json = base::json;

/// Searches that never match empty, so that a step from a selected match and a step from the
/// walk past that match look at the same text.
const std::vector<std::string> k_searches = {
    R"("find": "ab")",
    R"("find": "a")",
    R"("find": "é", "caseSensitive": true)",
    R"("find": "b a", "wholeWord": true)",
    R"("find": "a+b?", "grep": true)",
    R"("find": "(?<=a)b", "grep": true)",
    R"("find": "[aé]b|\\n", "grep": true, "scope": "story")",
};
const std::vector<std::string> k_pieces = {"a", "b", "ab", "A", " ", "é", "\n", "x"};

std::string random_text(std::size_t max_pieces) {
  const auto picks = *rc::gen::container<std::vector<std::size_t>>(
      *rc::gen::inRange<std::size_t>(0, max_pieces + 1), rc::gen::inRange<std::size_t>(0, k_pieces.size()));
  std::string out;
  for (std::size_t k : picks) out += k_pieces[k];
  return out;
}

/// A character boundary of `text` within [lo, hi].
std::size_t boundary_in(std::string_view text, std::size_t lo, std::size_t hi) {
  const std::size_t at = *rc::gen::inRange(lo, hi + 1);
  return doc::floor_char_boundary(text, std::max(at, lo));
}

/// The step a new session makes from the document and selection of `st`, and the selection it
/// leaves.
std::pair<CmdResult, doc::Selection> fresh_step(Stage& st, const json::Value& params) {
  Session fresh{command_registry(), program_seams()};
  DocState copy(doc::Document(*st.state().doc));
  copy.selection = st.state().selection;
  fresh.add_document(std::move(copy));
  CmdResult r = fresh.execute("find.next", params);
  return {std::move(r), fresh.active()->selection};
}

RC_GTEST_PROP(FindWalkProperty, RememberedStepEqualsAFreshOne, ()) {
  Stage st(random_text(24));
  const std::string search = *rc::gen::elementOf(k_searches);
  const json::Value params = json::parse("{" + search + "}").value();
  RC_LOG() << "text \"" << st.text().text() << "\", search {" << search << "}";
  {
    const std::string& t = st.text().text();
    const std::size_t caret = boundary_in(t, 0, t.size());
    st.select(caret, caret);
  }
  const int rounds = *rc::gen::inRange(1, 24);
  for (int round = 0; round < rounds; ++round) {
    const std::string t = st.text().text();
    const auto [lo, hi] = st.state().selection.text ? st.state().selection.text->range() : std::pair<std::size_t, std::size_t>{0, 0};
    const int op = *rc::gen::inRange(0, 10);
    switch (op) {
      case 0:  // type before, inside or after the selected match
      case 1: {
        const int where = *rc::gen::inRange(0, 3);
        const std::size_t at = where == 0 ? boundary_in(t, 0, lo) : where == 1 ? boundary_in(t, lo, hi) : boundary_in(t, hi, t.size());
        st.select(at, at);
        std::string typed = random_text(3);
        if (typed.empty()) typed = "a";
        RC_LOG() << "type \"" << typed << "\" at " << at;
        (void)st("text.insert", json::Value{{"text", typed}, {"raw", true}}.dump());
        break;
      }
      case 2: {  // delete around the match, keeping it selected
        const int before = *rc::gen::inRange(0, 3);
        const int after = *rc::gen::inRange(0, 3);
        RC_LOG() << "delete " << before << " before and " << after << " after";
        (void)st("text.deleteSurrounding", fmt::format(R"({{"before": {}, "after": {}}})", before, after));
        break;
      }
      case 3:  // delete the match
        RC_LOG() << "delete the selection";
        (void)st("text.delete", "{}");
        break;
      case 4: {
        const bool first = *rc::gen::arbitrary<bool>();
        RC_LOG() << "change " << (first ? "first" : "all");
        json::Value change = params;
        change["change"] = "Z";
        change["first"] = first;
        (void)st("find.change", change.dump());
        break;
      }
      case 5:
        RC_LOG() << "undo";
        (void)st("edit.undo", "{}");
        break;
      case 6:
        RC_LOG() << "redo";
        (void)st("edit.redo", "{}");
        break;
      case 7: {
        const std::size_t a = boundary_in(t, 0, t.size());
        const std::size_t b = *rc::gen::arbitrary<bool>() ? a : boundary_in(t, 0, t.size());
        RC_LOG() << "select " << a << ".." << b;
        st.select(a, b);
        break;
      }
      default: break;  // steps in a row
    }
    const auto [want, fresh_selection] = fresh_step(st, params);
    CmdResult got = st.session.execute("find.next", params);
    RC_LOG() << "step: " << (got ? got->dump() : got.error().text()) << " / fresh " << (want ? want->dump() : want.error().text())
             << "\n";
    RC_ASSERT(got.has_value() == want.has_value());
    if (got) RC_ASSERT(*got == *want);
    RC_ASSERT(st.state().selection == fresh_selection);
  }
}

}  // namespace
}  // namespace vt::engine::cmd::find
