/*
 * Runs the object effect commands on a small prepared board and compares the effect settings
 * stored on its items, the changed counts and the error texts with literal expectations. Most
 * tests are tables of scripts that go through one shared runner, which is given the board setup
 * below. Tests that need a generated command, a look at the document's settings or only part of an
 * error text build a board by hand: set it up, open it with a selection, then execute. The last
 * test instead drives a wider set of commands at random from fixed seeds.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/cmd/object/effects.h"
#include "engine/tests/board_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;
using board_kit::Case;

/// The painted board and, on spread 1, member m [0, 0, 10, 10] of group g scaled by 2 and moved
/// by (100, 50).
void board(Board& b) {
  board_kit::painted(b);
  // The group's transform is what makes m useful: a spread point (x, y) lies at ((x - 100) / 2, (y
  // - 50) / 2) in m's own coordinates. The gradient feather cases below depend on these numbers,
  // so changing the matrix changes their expected vectors.
  std::vector<doc::Item> members;
  members.push_back(b.make("m", geom::Rect{0, 0, 10, 10}));
  b.put(b.group("g", std::move(members), geom::Affine{2, 0, 0, 2, 100, 50}), 1);
}

// Cases rely on starting from an untouched board. The first single-effect case leaves a's shadow
// on; carried over, that would make the two flips of the next case end with it on, where off is
// expected.
void run(std::span<const Case> cases) { board_kit::run_cases(cases, board); }

TEST(ObjectEffects, SingleEffectsToggleAndKeepTheirSettings) {
  // A case holds its description, the selected items, a script with one command per line, and the
  // values to find afterwards as item, JSON path and expected JSON. Lines of one script act on the
  // same board, so a second {} undoes the first. A "$expect" inside the parameters checks that one
  // command's result or error. With directional feather on, 9 stands in only when no width is
  // above zero: -4 clamps to 0 and gives four nines, while [0, 2, -1, 0] becomes [0, 2, 0, 0].
  const Case cases[] = {
      {"{} switches a drop shadow on with its defaults, again off keeping them", {"a"},
       "object.dropShadow {\"$expect\": {\"result\": {\"changed\": 1}}}",
       {{"a", "/effects/dropShadow",
         R"({"on": true, "color": "[Black]", "opacity": 0.75, "angle": 120, "distance": 7, "size": 5, "spread": 0})"}}},
      {"each target flips by its own flag; on: true leaves both on", {"a"},
       "object.dropShadow {\"ids\": [@a]}\n"
       "object.dropShadow {\"ids\": [@a, @b]}",
       {{"a", "/effects/dropShadow/on", "false"}, {"b", "/effects/dropShadow/on", "true"}}},
      {"on true on both", {"a"}, "object.dropShadow {\"ids\": [@a]}\nobject.dropShadow {\"ids\": [@a, @b], \"on\": true}",
       {{"a", "/effects/dropShadow/on", "true"}, {"b", "/effects/dropShadow/on", "true"}}},
      {"a setting without on flips the flag and is stored", {"a"},
       "object.dropShadow {}\nobject.dropShadow {\"distance\": 12, \"color\": \"Nope\", \"globalLight\": 1}",
       {{"a", "/effects/dropShadow/on", "false"}, {"a", "/effects/dropShadow/distance", "12"},
        {"a", "/effects/dropShadow/color", R"("Nope")"}}},
      {"the other single effects read their own keys", {"a"},
       "object.innerShadow {\"choke\": 150, \"angle\": 30}\n"
       "object.outerGlow {\"spread\": 40, \"size\": -1}\n"
       "object.innerGlow {\"center\": true, \"color\": \"[Black]\"}\n"
       "object.bevel {\"depth\": 50, \"highlight\": \"[Black]\", \"shadowOpacity\": 0.5}\n"
       "object.satin {\"invert\": true, \"opacity\": 3}",
       {{"a", "/effects/innerShadow/choke", "100"}, {"a", "/effects/innerShadow/angle", "30"},
        {"a", "/effects/outerGlow/spread", "40"}, {"a", "/effects/outerGlow/size", "0"},
        {"a", "/effects/innerGlow/center", "true"}, {"a", "/effects/innerGlow/color", R"("[Black]")"},
        {"a", "/effects/bevel/depth", "50"}, {"a", "/effects/bevel/highlight", R"("[Black]")"},
        {"a", "/effects/bevel/shadowOpacity", "0.5"}, {"a", "/effects/bevel/on", "true"},
        {"a", "/effects/satin/invert", "true"}, {"a", "/effects/satin/opacity", "1"}}},
      {"feather: 9 by default, 0 off, negative stored as 0", {"a"}, "object.feather {}",
       {{"a", "/effects/feather", "9"}}},
      {"feather 0 and -3", {"a"}, "object.feather {\"width\": 0}\nobject.feather {\"width\": -3, \"ids\": [@b]}",
       {{"a", "/effects/feather", "0"}, {"b", "/effects/feather", "0"}}},
      {"directional: on with no widths gives 9 each", {"a"}, R"(object.directionalFeather {"on": true})",
       {{"a", "/effects/directionalFeather", R"({"on": true, "widths": [9, 9, 9, 9]})"}}},
      {"directional: widths given are kept", {"a"}, R"(object.directionalFeather {"on": true, "widths": [0, 2, -1, 0]})",
       {{"a", "/effects/directionalFeather/widths", "[0, 2, 0, 0]"}}},
      {"directional: three widths are ignored and the flag flips", {"a"},
       R"(object.directionalFeather {"widths": [1, 2, 3]})",
       {{"a", "/effects/directionalFeather", R"({"on": true, "widths": [9, 9, 9, 9]})"}}},
      {"directional: a negative number", {"a"}, R"(object.directionalFeather {"on": true, "widths": -4})",
       {{"a", "/effects/directionalFeather/widths", "[9, 9, 9, 9]"}}},
      {"directional: off keeps zero widths", {"a"}, R"(object.directionalFeather {"on": false, "widths": 0})",
       {{"a", "/effects/directionalFeather", R"({"on": false, "widths": [0, 0, 0, 0]})"}}},
      {"ids naming nothing count", {"a"}, R"(object.satin {"ids": [999], "$expect": {"result": {"changed": 1}}})"},
  };
  run(cases);
}

// The same setting can be stored differently depending on the command that carries it. Lengths and
// percentages clamp alike in both, but only "object.effects" wraps angles; the single-effect
// command keeps 400 as 400.
TEST(ObjectEffects, TheTwoRegimesSideBySide) {
  // field, value, what the single-effect command stores, what "object.effects" stores.
  struct Row {
    const char* field;
    // Pasted into the parameters as raw JSON, so 1e300 arrives as a number and not as a string.
    const char* value;
    // Here and in the next field, a leading "!" marks an expected refusal and the rest is the
    // exact error text; otherwise the string is parsed as JSON and compared with the stored value.
    const char* single;
    const char* all;
  };
  // Wrapped angles fall in [-180, 180): 400 - 360 = 40, -190 + 360 = 170, and 180 itself becomes
  // -180. Size too large for its range is clamped even at 1e300, whereas an opacity of 1e39 is
  // refused by both commands, although it is finite as a double; it exceeds the largest float,
  // about 3.4e38.
  const Row rows[] = {
      {"angle", "400", "400", "40"},
      {"angle", "-190", "-190", "170"},
      {"angle", "180", "180", "-180"},
      {"distance", "20000", "10000", "10000"},
      {"distance", "10000", "10000", "10000"},
      {"distance", "9999.5", "9999.5", "9999.5"},
      {"size", "1e300", "10000", "10000"},
      {"distance", "-5", "0", "0"},
      {"spread", "150", "100", "100"},
      {"opacity", "2", "1", "1"},
      {"opacity", "1e39", "!invalid parameters for `object.dropShadow`: dropShadow.opacity must be a finite number",
       "!invalid parameters for `object.effects`: values must be finite"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.field) + " " + row.value);
    for (const bool all : {false, true}) {
      // A new board for each of the two commands keeps the first one's shadow from being merged
      // into the second's, and lets a refusal be compared with default effects.
      Board b;
      board(b);
      b.open({"a"});
      const std::string args = std::string(R"({")") + row.field + R"(": )" + row.value + "}";
      // The single-effect command takes the setting at the top level, as in {"angle": 400};
      // "object.effects" needs it nested under effects and dropShadow.
      base::json::Value params = all ? kit::json_of(R"({"effects": {"dropShadow": )" + args + "}}") : kit::json_of(args);
      const std::string want = all ? row.all : row.single;
      // The expectation travels inside the parameters, so a refusal that matches it counts as a
      // successful run and the assertion on ran below covers both kinds of row.
      if (want.starts_with("!")) params["$expect"] = base::json::Value{{"error", want.substr(1)}};
      auto ran = scenario::run(b.session, std::string(all ? "object.effects " : "object.dropShadow ") + params.dump());
      ASSERT_TRUE(ran) << ran.error();
      if (want.starts_with("!")) {
        // A refused command must leave nothing behind, not even the flag switched on. There is no
        // stored value to compare after that, and the "!" text is not JSON, hence the continue.
        EXPECT_EQ(b.item("a").effects, doc::Effects{});
        continue;
      }
      EXPECT_EQ(b.stored("a")["effects"]["dropShadow"][row.field], kit::json_of(want)) << (all ? "effects" : "single");
    }
  }
}

// Here "object.effects" merges a patch into what the item already has, and normalisation covers
// the merged whole: the angle of 400 stored by "object.dropShadow" turns into 40 although the
// patch names only opacity. Unknown effect names are ignored, while wrongly typed parameters are
// refused. Unlike the single-effect commands, ids that match no item add nothing to the changed
// count.
TEST(ObjectEffects, AllAtOnce) {
  const Case cases[] = {
      {"a patch keeps every other setting; an angle stored earlier is normalised", {"a"},
       "object.dropShadow {\"angle\": 400, \"size\": 3}\n"
       "object.bevel {\"size\": 20}\n"
       "object.effects {\"effects\": {\"dropShadow\": {\"opacity\": 0.5}, \"unknown\": 1}, \"$expect\": {\"result\": {\"changed\": 1}}}",
       {{"a", "/effects/dropShadow/opacity", "0.5"}, {"a", "/effects/dropShadow/angle", "40"},
        {"a", "/effects/dropShadow/size", "3"}, {"a", "/effects/dropShadow/on", "true"}, {"a", "/effects/bevel/size", "20"}}},
      {"the inner glow's mode and technique, the feather options", {"a"},
       R"(object.effects {"effects": {"innerGlow": {"mode": "Multiply", "technique": "precise"}, "featherOptions": {"choke": 300, "corners": "sharp"}, "feather": 20000}})",
       {{"a", "/effects/innerGlow/mode", R"("Multiply")"}, {"a", "/effects/innerGlow/technique", R"("precise")"},
        {"a", "/effects/featherOptions", R"({"choke": 100, "corners": "sharp"})"}, {"a", "/effects/feather", "10000"}}},
      {"opacity clamped, blend read", {"a"}, R"(object.effects {"opacity": 2, "blend": "hard light"})",
       {{"a", "/opacity", "1"}, {"a", "/blend", R"("HardLight")"}}},
      {"refusals", {"a"},
       "object.effects {\"effects\": 3, \"$expect\": {\"error\": \"invalid parameters for `object.effects`: effects must be an object\"}}\n"
       "object.effects {\"opacity\": \"1\", \"$expect\": {\"error\": \"invalid parameters for `object.effects`: opacity must be a number\"}}\n"
       "object.effects {\"blend\": 1, \"$expect\": {\"error\": \"invalid parameters for `object.effects`: blend must be a string\"}}\n"
       "object.effects {\"blend\": \"Plus\", \"$expect\": {\"error\": \"invalid parameters for `object.effects`: unknown blend mode `Plus`\"}}\n"
       "object.effects {\"globalLight\": \"1\", \"$expect\": {\"error\": \"invalid parameters for `object.effects`: globalLight must be a number\"}}"},
      {"ids naming nothing are not counted", {"a"}, R"(object.effects {"ids": [999], "opacity": 1, "$expect": {"result": {"changed": 0}}})"},
  };
  run(cases);
  // An unreadable merged value names the reader's complaint.
  Board b;
  board(b);
  b.open({"a"});
  // Executed directly instead of through the table because only the beginning of the message is
  // fixed; what follows "effects: " is the reader's own wording.
  const CmdResult r = b.session.execute("object.effects", kit::json_of(R"({"effects": {"featherOptions": {"corners": "round"}}})"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("invalid parameters for `object.effects`: effects: ")) << r.error().text();
}

TEST(ObjectEffects, GlobalLight) {
  Board b;
  board(b);
  // Item k is locked and "object.effects" spares it, which is why the opacity reaches nothing and
  // changed is 0.
  b.open({"k"});
  // Set even when every target is locked; a failing edit keeps none of it.
  ASSERT_TRUE(b(R"(object.effects {"globalLight": -190, "opacity": 0.5, "$expect": {"result": {"changed": 0}}})"));
  EXPECT_EQ(b.doc().settings.global_light, 170.0);
  // The light value of 30 is valid by itself; the opacity of 1e39 makes the command fail. Finding
  // 170 again on the next line shows that the two are applied together or not at all.
  EXPECT_FALSE(b(R"(object.effects {"globalLight": 30, "effects": {"dropShadow": {"opacity": 1e39}}, "ids": [@a]})"));
  EXPECT_EQ(b.doc().settings.global_light, 170.0);
  ASSERT_TRUE(b(R"(object.globalLight {"angle": 180, "$expect": {"result": {"angle": -180}}})"));
  EXPECT_EQ(b.doc().settings.global_light, -180.0);
  // This call is asserted true although the command is refused, since the refusal is the one
  // "$expect" names. The failing call above carries no such expectation and so comes back false.
  ASSERT_TRUE(b(R"(object.globalLight {"angle": "30", "$expect": {"error": "invalid parameters for `object.globalLight`: angle required"}})"));
}

TEST(ObjectEffects, AngleNormalisation) {
  // Both ends and more than one turn are covered: 540 - 720 = -180 and -540 + 360 = -180, so 180
  // is never a result. The values are whole or half degrees, which doubles hold exactly, so plain
  // equality is enough.
  const std::pair<double, double> angles[] = {{180, -180}, {540, -180}, {190, -170}, {-190, 170}, {-180, -180},
                                              {-540, -180}, {179.5, 179.5}, {0, 0},     {360, 0},    {-181, 179}};
  for (const auto& [in, out] : angles) EXPECT_EQ(cmd::object::normalize_angle(in), out) << in;
}

TEST(ObjectEffects, GradientFeather) {
  // Start and end are given as percentages and stored as fractions: 50 becomes 0.5, and 150 clamps
  // to 1. Drag points go through the inverse of the group's transform, so [110, 60] to [210, 60]
  // is stored as [5, 5, 55, 5]. An angle alone drops the vector, but an angle with a drag stores
  // both. "<missing>" is the expectation for a path that is absent. The id 999 matches nothing yet
  // is counted, giving 2.
  const Case cases[] = {
      {"{} switches it on and changes nothing else", {"a"}, R"(object.gradientFeather {"$expect": {"result": {"changed": 1}}})",
       {{"a", "/effects/gradientFeather", R"({"on": true, "radial": false, "angle": 0, "start": 1, "end": 0})"}}},
      {"percentages clamped; on false; radial", {"a"}, R"(object.gradientFeather {"on": false, "radial": true, "start": 150, "end": -5})",
       {{"a", "/effects/gradientFeather", R"({"on": false, "radial": true, "angle": 0, "start": 1, "end": 0})"}}},
      {"half", {"a"}, R"(object.gradientFeather {"start": 50})", {{"a", "/effects/gradientFeather/start", "0.5"}}},
      {"a drag on the spread is mapped into the item's own coordinates", {},
       R"(object.gradientFeather {"ids": [@m], "from": [110, 60], "to": [210, 60]})",
       {{"m", "/effects/gradientFeather/vector", "[5, 5, 55, 5]"}}},
      {"an angle removes the vector; equal points keep it", {},
       "object.gradientFeather {\"ids\": [@m], \"from\": [110, 60], \"to\": [210, 60]}\n"
       "object.gradientFeather {\"ids\": [@m], \"from\": [120, 60], \"to\": [120, 60]}",
       {{"m", "/effects/gradientFeather/vector", "[5, 5, 55, 5]"}}},
      {"angle alone", {},
       "object.gradientFeather {\"ids\": [@m], \"from\": [110, 60], \"to\": [210, 60]}\n"
       "object.gradientFeather {\"ids\": [@m], \"angle\": 45}",
       {{"m", "/effects/gradientFeather/vector", R"("<missing>")"}, {"m", "/effects/gradientFeather/angle", "45"}}},
      {"angle and a drag", {"a"},
       R"(object.gradientFeather {"ids": [@m, 999], "angle": 45, "from": [100, 50], "to": [100, 70], "$expect": {"result": {"changed": 2}}})",
       {{"m", "/effects/gradientFeather/vector", "[0, 0, 0, 10]"}, {"m", "/effects/gradientFeather/angle", "45"}}},
  };
  run(cases);
}

// [SECTION] Random mode over the paint, arrangement, alignment and effects commands

TEST(ObjectCommandsRandom, NeverFailInternallyAndKeepTheDocumentSound) {
  const std::string_view ids[] = {
      "object.fill", "object.stroke", "object.swapFillStroke", "object.defaultFillStroke", "object.opacity",
      "object.matchAttributes", "object.arrange", "object.bringForward", "object.sendToBack", "object.group",
      "object.ungroup", "object.setLayer", "object.reorder", "object.align", "object.distribute", "gap.move",
      "edit.stepAndRepeat", "object.dropShadow", "object.bevel", "object.directionalFeather", "object.feather",
      "object.effects", "object.globalLight", "object.gradientFeather"};
  // Fixed seeds let a failing sequence be run again.
  for (std::uint64_t seed : {1u, 2u, 20261219u}) {
    Board b;
    board(b);
    // Including the locked k in the selection lets the random commands also meet an item that some
    // of them spare.
    b.open({"a", "b", "k"});
    auto ran = scenario::random(b.session, ids, seed, 400);
    ASSERT_TRUE(ran) << ran.error();
    // These two lower bounds keep the test from passing emptily: a run in which nearly everything
    // was refused, or nearly everything accepted, would exercise only one side of the commands.
    EXPECT_GT(ran->succeeded, 20u);
    EXPECT_GT(ran->refused, 20u);
  }
}

}  // namespace
}  // namespace vt::engine
