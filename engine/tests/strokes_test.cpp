/*
 * Checks named stroke styles at three levels: reading a style's kind from JSON parameters, running
 * the strokeStyle commands as a script, and resolving a stroke that names a style to what it
 * draws. The first test calls the reader directly and needs no document. The other two put a box
 * whose stroke names "Rope" on a board before opening it, so the name points at nothing until a
 * command makes the style. The commands depend on their order, since an expected list, refusal or
 * resolved kind follows from the styles left by the steps before it.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/cmd/strokes/strokes.h"
#include "engine/tests/board_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;
using ST = doc::StrokeType;

/// A box whose stroke names the style "Rope", which the document does not hold yet.
void roped(Board& b) {
  // Called before `open()`, so the box belongs to the document as opened and adds nothing to the
  // undo count checked later.
  doc::Item it = b.make("a", {0, 0, 10, 10});
  it.stroke = doc::Stroke{};
  // The stroke holds the style by name, so the style need not exist when the stroke is set.
  it.stroke.make_mut().kind.kind = ST::Style{"Rope"};
  b.put(std::move(it));
}

// Joins `n` copies of `each` with commas to build lists at the cap and one past it: `numbers(3,
// "2")` gives "2, 2, 2".
std::string numbers(std::size_t n, const char* each) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + std::string(each);
  return out;
}

TEST(StrokeStyles, KindsFromTheirParameters) {
  struct KindCase {
    std::string params;
    std::optional<ST> kind;  ///< none: the refusal below
    const char* refusal = "";
  };
  constexpr const char* k_dash = "a dash `pattern` needs 1 to 64 lengths, each 0 or 0.1 to 10000 pt, not all 0";
  constexpr const char* k_stripes = "stripes need `bands`: [[start, width], …] inside 0–1";
  const auto dashed = [](std::vector<double> p) { return ST{ST::Dashed{std::move(p)}}; };
  const auto stripes = [](std::vector<doc::StripeBand> b) { return ST{ST::Stripes{std::move(b)}}; };
  // Entries of the wrong type are dropped before the checks, so [3, "x", 2, null, 1] reads as 3 2
  // 1, and a band that doesn't hold two numbers once cleaned goes too. A negative start is raised
  // to 0 with the width kept: [-0.5, 0.6] becomes [0, 0.6]. The upper edge has a small tolerance:
  // 0.7 + 0.3000000005 passes, 0.7 + 0.300000002 doesn't. A `type` that is missing or not a string
  // means stripes.
  const KindCase cases[] = {
      {R"({"type": "dot", "pattern": 5, "bands": 3})", ST{ST::Dotted{}}},
      {R"({"type": "dash"})", dashed({12, 4})},
      {R"({"type": "dash", "pattern": [3, "x", 2, null, 1]})", dashed({3, 2, 1})},
      {R"({"type": "dash", "pattern": [0, 0.1, 10000]})", dashed({0, 0.1, 10000})},
      {R"({"type": "dash", "pattern": "3 2"})", std::nullopt, k_dash},
      {R"({"type": "dash", "pattern": []})", std::nullopt, k_dash},
      {R"({"type": "dash", "pattern": [0, 0]})", std::nullopt, k_dash},
      {R"({"type": "dash", "pattern": [3, 0.09]})", std::nullopt, k_dash},
      {R"({"type": "dash", "pattern": [10000.01]})", std::nullopt, k_dash},
      {R"({"type": "dash", "pattern": [)" + numbers(64, "2") + "]}", dashed(std::vector<double>(64, 2.0))},
      {R"({"type": "dash", "pattern": [)" + numbers(65, "2") + "]}", std::nullopt, k_dash},
      {R"({"type": "stripes", "bands": [[0, 0.3], [0.7, 0.3]]})", stripes({{0, 0.3}, {0.7, 0.3}})},
      {R"({"bands": [[-0.5, 0.6]]})", stripes({{0, 0.6}})},
      {R"({"bands": [[0.2, "x", 0.3], [0.1], 7, [0.1, 0.2, 0.3]]})", stripes({{0.2, 0.3}})},
      {R"({"bands": [[0.7, 0.3000000005]]})", stripes({{0.7, 0.3000000005}})},
      {R"({"bands": [[0.7, 0.300000002]]})", std::nullopt, k_stripes},
      {R"({"bands": [[0.5, 0.6]]})", std::nullopt, k_stripes},
      {R"({"bands": [[0.2, 0]]})", std::nullopt, k_stripes},
      {R"({"bands": [[0.2]]})", std::nullopt, k_stripes},
      {R"({"bands": {"a": 1}})", std::nullopt, k_stripes},
      {R"({})", std::nullopt, k_stripes},
      {R"({"type": 4})", std::nullopt, k_stripes},
      {R"({"bands": [)" + numbers(64, "[0, 0.5]") + "]}", stripes(std::vector<doc::StripeBand>(64, {0, 0.5}))},
      // Past the band cap a stripe draws as a plain line, so the style is refused.
      {R"({"bands": [)" + numbers(65, "[0, 0.5]") + "]}", std::nullopt, k_stripes},
      {R"({"type": "Dash"})", std::nullopt, "unknown type `Dash` (stripes, dash, dot)"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.params);
    const auto got = cmd::strokes::style_kind(kit::json_of(c.params));
    if (c.kind) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, *c.kind);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.refusal);
    }
  }
}

TEST(StrokeStyles, NewListDeleteThroughSaveAndReopen) {
  Board b;
  roped(b);
  b.open();
  // The first list is empty though the box names "Rope": it shows the styles held, not the names
  // in use. `new` trims the name and replaces a style of the same name, while `delete` wants the
  // exact name, case and spaces included. Three `new` and one `delete` succeed, which makes the
  // four undo steps counted below.
  auto ran = b(R"~(strokeStyle.list {"$expect": {"result": []}}
strokeStyle.new {"name": "  Rope ", "type": "dash", "$expect": {"result": {"name": "Rope"}}}
strokeStyle.new {"name": "Bands", "bands": [[0, 0.3], [0.7, 0.3]]}
strokeStyle.new {"name": "Rope", "type": "dash", "pattern": [4, 1]}
strokeStyle.list {"$expect": {"result": [{"name": "Bands", "kind": {"kind": "stripes", "bands": [[0.0, 0.3], [0.7, 0.3]]}}, {"name": "Rope", "kind": {"kind": "dashed", "pattern": [4.0, 1.0]}}]}}
strokeStyle.new {"name": " \t", "type": "dot", "$expect": {"error": "invalid parameters for `strokeStyle.new`: `name` required"}}
strokeStyle.new {"name": 3, "type": "dot", "$expect": {"error": "invalid parameters for `strokeStyle.new`: `name` required"}}
strokeStyle.new {"name": "X", "type": "Dash", "$expect": {"error": "invalid parameters for `strokeStyle.new`: unknown type `Dash` (stripes, dash, dot)"}}
strokeStyle.delete {"name": "rope", "$expect": {"error": "invalid parameters for `strokeStyle.delete`: no stroke style `rope`"}}
strokeStyle.delete {"name": " Rope", "$expect": {"error": "invalid parameters for `strokeStyle.delete`: no stroke style ` Rope`"}}
strokeStyle.delete {"$expect": {"error": "invalid parameters for `strokeStyle.delete`: no stroke style ``"}}
strokeStyle.delete {"name": "Bands", "$expect": {"result": null}}
strokeStyle.list {"$expect": {"result": [{"name": "Rope", "kind": {"kind": "dashed", "pattern": [4.0, 1.0]}}]}})~");
  ASSERT_TRUE(ran) << ran.error();
  // New and delete are one undo step each; the refusals and the list made none.
  EXPECT_EQ(b.session.active()->history.undo.size(), 4u);
}

TEST(StrokeStyles, StrokesNamingADeletedStyleDrawSolidUntilItComesBack) {
  Board b;
  roped(b);
  b.open();
  // Looks the name up in the current document on each call, so every check below sees the effect
  // of the command just run.
  const auto drawn = [&] { return b.doc().stroke_kind(b.item("a").stroke->kind); };
  EXPECT_EQ(drawn(), ST{});
  ASSERT_TRUE(b(R"(strokeStyle.new {"name": "Rope", "type": "dot"})"));
  EXPECT_EQ(drawn(), ST{ST::Dotted{}});
  ASSERT_TRUE(b(R"(strokeStyle.delete {"name": "Rope"})"));
  EXPECT_EQ(drawn(), ST{});
  // Deleting leaves the name in the stroke; that is what lets a later style of the same name take
  // hold without touching the item.
  EXPECT_EQ(b.item("a").stroke->kind, ST{ST::Style{"Rope"}});
  ASSERT_TRUE(b(R"(strokeStyle.new {"name": "Rope", "type": "dash", "pattern": [1, 1]})"));
  EXPECT_EQ(drawn(), (ST{ST::Dashed{{1, 1}}}));
}

}  // namespace
}  // namespace vt::engine
