/*
 * Drives the path editing commands through a real session and checks the anchors they leave
 * behind. A test builds a sheet of named items, runs a script whose `$expect` blocks hold the
 * wanted results, errors and inspected values, then reads the stored geometry in the item's own
 * coordinates. Commands take points and offsets in spread coordinates, so the scaled and
 * translated items show whether the inverse transform is applied. Steps in one script share a
 * document and build on each other, which makes their order part of the expected numbers.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/cmd/object/path_edit.h"
#include "engine/tests/path_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using namespace path_kit;
namespace object = cmd::object;

// A sheet with an open three-anchor path "open" (top level, scaled by 2), a closed rectangle
// "rect", a two-anchor line "line", and "member", an open path inside group "group" translated by
// (100, 0).
Sheet sheet() {
  return Sheet([](Build& b) {
    b.put("open", path_item(b.d, {poly({{0, 0}, {10, 0}, {10, 10}}, false)}, doc::Shape::path, geom::Affine::scale(2)));
    b.put("rect", path_item(b.d, {poly({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true)}, doc::Shape::rectangle));
    b.put("line", path_item(b.d, {poly({{0, 50}, {40, 50}}, false)}, doc::Shape::graphic_line));
    b.group("group", {{"member", path_item(b.d, {poly({{0, 0}, {5, 0}, {5, 5}}, false)})}},
            geom::Affine::translate({100, 0}));
  });
}

TEST(PathAnchorFrom, KindsByHandleDistance) {
  // A handle 1e-10 away from the point still counts as lying on it, while one 0.001 away makes the
  // anchor smooth. Extra coordinates and malformed handles are ignored, but a missing or malformed
  // "p" makes the anchor unreadable.
  const struct {
    const char* json;
    bool readable;
    geom::AnchorKind kind;
  } cases[] = {
      {R"({"p": [10, 10], "in": [10, 10]})", true, geom::AnchorKind::corner},
      {R"({"p": [10, 10], "out": [10.0000000001, 10]})", true, geom::AnchorKind::corner},
      {R"({"p": [10, 10], "in": [10.001, 10]})", true, geom::AnchorKind::smooth},
      {R"({"p": [10, 10, 99], "in": "x", "out": [1]})", true, geom::AnchorKind::corner},
      {R"({"p": [10, "y"]})", false, geom::AnchorKind::corner},
      {R"({"in": [1, 1]})", false, geom::AnchorKind::corner},
  };
  for (const auto& c : cases) {
    const auto a = object::anchor_from(Value::parse(c.json));
    ASSERT_EQ(a.has_value(), c.readable) << c.json;
    // Unreadable rows stop here, so the kind they list is never compared.
    if (!a) continue;
    EXPECT_EQ(a->kind, c.kind) << c.json;
    EXPECT_EQ(a->point, (geom::Point{10, 10}));
  }
}

TEST(PathCreate, ShapeKindsSelectionAndPaint) {
  Sheet s = sheet();
  // Taken before the script runs: an id used up by either refused step would shift the first
  // created item away from this value.
  const std::uint64_t made_id = s.doc().next_id + 1;
  // Unreadable anchors are dropped before the count, so the first step is left with one of its
  // three and is refused. Two anchors make a line when open and a path when closed; three make a
  // path even when open.
  s.runs(R"~(path.create {"anchors": [{"p": [0, 0]}, {"q": 1}, 7], "$expect": {"error": "invalid parameters for `path.create`: a path needs at least two anchors"}}
path.create {"anchors": [{"p": [0, 0]}, {"p": [5, 5]}], "spread": 9, "$expect": {"error": "no spread Doc(9)"}}
path.create {"anchors": [{"p": [0, 0]}, {"p": [5, 5]}], "$expect": {"result": {"id": )~" +
         std::to_string(made_id) + R"~(}, "inspect": {"/selection/items": [)~" + std::to_string(made_id) +
         R"~(], "/spreads/0/items/4/kind": "<line>"}}}
path.create {"anchors": [{"p": [0, 0]}, {"p": [5, 5]}], "closed": true, "$expect": {"inspect": {"/spreads/0/items/5/kind": "<path>"}}}
path.create {"anchors": [{"p": [0, 0]}, {"p": [5, 5]}, {"p": [9, 0], "in": [8, 1]}], "spread": 1, "$expect": {"inspect": {"/spreads/1/items/0/kind": "<path>", "/spreads/1/items/0/bounds": [0, 0, 9, 5]}}})~");
  // The refused step left the id counter alone; the item has the default stroke and the active layer.
  const doc::Item& made = *s.doc().item(doc::ItemId{made_id});
  EXPECT_EQ(made.stroke->weight, doc::Stroke{}.weight);
  EXPECT_EQ(made.layer, s.session.active()->active_layer);
  // With an identity transform the item's own coordinates and the spread's are the same.
  EXPECT_EQ(made.xf, geom::Affine{});
}

TEST(PathAppend, SpreadPointsEnterTheItem) {
  Sheet s = sheet();
  // `open` is scaled by 2, so spread (100, 50) is stored as (50, 25) and its out handle (102, 50)
  // as (51, 25). `member` inherits its group's shift, so (110, 10) becomes (10, 10). An absent
  // "at" appends at the end, whereas an explicit null is an error, and the id 3.0 is refused
  // because it is not an integer.
  s.runs(R"~(path.appendAnchor {"id": $open, "anchor": {"p": [100, 50], "out": [102, 50]}}
path.appendAnchor {"id": $open, "anchor": {"p": [-2, 0]}, "at": "start"}
path.appendAnchor {"id": $member, "anchor": {"p": [110, 10]}}
path.appendAnchor {"id": $line, "anchor": {"p": [60, 50]}, "$expect": {"inspect": {"/spreads/0/items/2/kind": "<path>"}}}
path.appendAnchor {"id": $rect, "anchor": {"p": [1, 1]}, "$expect": {"error": "invalid parameters for `path.appendAnchor`: the subpath is closed"}}
path.appendAnchor {"id": $open, "anchor": {"p": [1, 1]}, "subpath": 1, "$expect": {"error": "invalid parameters for `path.appendAnchor`: no such subpath"}}
path.appendAnchor {"id": $open, "anchor": {"p": [1, 1]}, "at": null, "$expect": {"error": "invalid parameters for `path.appendAnchor`: `at` must be `start` or `end`"}}
path.appendAnchor {"id": $open, "anchor": {"q": 1}, "$expect": {"error": "invalid parameters for `path.appendAnchor`: missing anchor"}}
path.appendAnchor {"id": 3.0, "anchor": {"p": [1, 1]}, "$expect": {"error": "invalid parameters for `path.appendAnchor`: missing id"}}
path.appendAnchor {"id": 99999, "anchor": {"p": [1, 1]}, "$expect": {"error": "no such item i99999"}})~");
  const geom::SubPath& open = s.sub("open");
  // Three original anchors plus the two accepted appends; the refused steps must add nothing.
  // Being an assertion, it also guards the front and back reads that follow.
  ASSERT_EQ(open.anchors.size(), 5u);
  expect_point(open.anchors.front().point, {-1, 0});
  expect_point(open.anchors.back().point, {50, 25});
  expect_point(open.anchors.back().out_handle, {51, 25});
  // One handle away from the point is enough for smooth, as "in" was not given.
  EXPECT_EQ(open.anchors.back().kind, geom::AnchorKind::smooth);
  expect_point(s.sub("member").anchors.back().point, {10, 10});
}

TEST(PathAppend, RefusesATransformThatCantBeInverted) {
  // Both sides of the 1e-12 determinant limit, and a zero scale.
  const struct {
    // The determinants are 0.99e-12, 1.01e-12 and 0, so just the middle row is accepted.
    geom::Affine xf;
    bool refused;
  } cases[] = {{{1e-6, 0, 0, 0.99e-6, 0, 0}, true}, {{1e-6, 0, 0, 1.01e-6, 0, 0}, false}, {{0, 0, 0, 1, 0, 0}, true}};
  // In the accepted row an x offset of 1e-6 on the spread is a whole unit inside the item, so
  // these tiny numbers still change the path visibly.
  const std::pair<std::string, const char*> steps[] = {
      {"path.appendAnchor", R"({"id": $p, "anchor": {"p": [1e-6, 0]}})"},
      {"path.setAnchor", R"({"id": $p, "anchor": 0, "p": [1e-6, 0]})"},
      {"path.moveAnchors", R"({"id": $p, "anchors": [[0, 0]], "dx": 1e-6})"},
  };
  for (const auto& c : cases) {
    Sheet s([&](Build& b) { b.put("p", path_item(b.d, {poly({{0, 0}, {1, 0}}, false)}, doc::Shape::path, c.xf)); });
    // A copy, not a reference, because the commands below edit the item it is compared with.
    const geom::PathData before = s.item("p").path;
    for (const auto& [cmd, args] : steps) {
      const CmdResult r = s.session.execute(cmd, Value::parse(s.expand(args)));
      if (c.refused)
        EXPECT_EQ(r.error().text(), "invalid parameters for `" + cmd + "`: the object's transform can't be inverted");
      else
        EXPECT_TRUE(r) << cmd << ": " << r.error().text();
    }
    // Checks both directions at once: a refused row must leave the path untouched, and the
    // accepted row must have changed it.
    EXPECT_EQ(s.item("p").path == before, c.refused);
  }
}

TEST(PathSetAnchor, PointHandlesAndKinds) {
  // Both items start with corner anchors, so a smooth kind found later comes from the commands.
  // `four` has indices 0 to 3, which makes index 4 the first one out of range.
  Sheet s([](Build& b) {
    b.put("four", path_item(b.d, {poly({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false)}));
    b.put("rect", path_item(b.d, {poly({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true)}, doc::Shape::rectangle));
  });
  // "last" is index 3; both handles on one line and opposite: smooth.
  s.runs(R"~(path.setAnchor {"id": $four, "anchor": "last", "in": [25, 0], "out": [35, 0]}
path.setAnchor {"id": $four, "anchor": "last", "p": [30, 10]}
path.setAnchor {"id": $four, "anchor": 1, "in": [5, 0], "out": [8, 0]}
path.setAnchor {"id": $four, "anchor": "first", "in": [0, 0], "out": [0, 0]}
path.setAnchor {"id": $rect, "anchor": 2, "in": [25, 20], "out": [15, 20], "$expect": {"inspect": {"/spreads/0/items/1/kind": "<rectangle>"}}}
path.setAnchor {"id": $four, "anchor": 4, "p": [0, 0], "$expect": {"error": "invalid parameters for `path.setAnchor`: no such anchor"}}
path.setAnchor {"id": $four, "anchor": "middle", "p": [0, 0], "$expect": {"error": "invalid parameters for `path.setAnchor`: anchor: an index, \"first\" or \"last\""}}
path.setAnchor {"id": $four, "p": [0, 0], "$expect": {"error": "invalid parameters for `path.setAnchor`: anchor: an index, \"first\" or \"last\""}}
path.setAnchor {"id": $four, "subpath": 1, "anchor": 0, "p": [0, 0], "$expect": {"error": "invalid parameters for `path.setAnchor`: no such subpath"}}
path.setAnchor {"id": $four, "anchor": 0, "p": ["x", 0], "$expect": {"error": "invalid parameters for `path.setAnchor`: give p, in or out"}})~");
  const geom::SubPath& four = s.sub("four");
  // "p" alone carries both handles along and keeps the kind.
  expect_point(four.anchors[3].point, {30, 10});
  // The point went from (30, 0) to (30, 10), and the same (0, 10) was added to the handles set
  // earlier at (25, 0) and (35, 0).
  expect_point(four.anchors[3].in_handle, {25, 10});
  expect_point(four.anchors[3].out_handle, {35, 10});
  EXPECT_EQ(four.anchors[3].kind, geom::AnchorKind::smooth);
  // Handles on the same side: corner; both on the point: smooth.
  EXPECT_EQ(four.anchors[1].kind, geom::AnchorKind::corner);
  EXPECT_EQ(four.anchors[0].kind, geom::AnchorKind::smooth);
  // The handles (25, 20) and (15, 20) lie opposite each other around (20, 20). The script also
  // expects the item to remain a rectangle after this handle edit.
  EXPECT_EQ(s.sub("rect").anchors[2].kind, geom::AnchorKind::smooth);
}

TEST(PathReverse, OrderHandlesSubpathsAndLocks) {
  Sheet s([](Build& b) {
    geom::SubPath abc = poly({{0, 0}, {10, 0}, {20, 5}}, false);
    // The two handles differ, so a reversal that forgets to swap them shows up.
    abc.anchors[1].in_handle = {8, -1};
    abc.anchors[1].out_handle = {12, 1};
    b.put("abc", path_item(b.d, {abc, poly({{0, 9}, {9, 9}, {9, 19}}, true)}));
    b.put("other", path_item(b.d, {poly({{0, 0}, {5, 0}}, false), poly({{1, 1}, {2, 2}}, false)}));
    b.group("group", {{"member", path_item(b.d, {poly({{0, 0}, {1, 0}}, false)})}});
  });
  // Three ids are passed but two are counted: the group is skipped without an error, and its
  // member is not counted either.
  s.runs(R"~(path.reverse {"ids": [$abc, $group, $other], "$expect": {"result": {"reversed": 2}}})~");
  const geom::SubPath& abc = s.sub("abc");
  EXPECT_EQ(points_of(abc), (std::vector<geom::Point>{{20, 5}, {10, 0}, {0, 0}}));
  // Travelling the other way, the old out handle leads into the anchor and the old in handle leads
  // out of it.
  expect_point(abc.anchors[1].in_handle, {12, 1});
  expect_point(abc.anchors[1].out_handle, {8, -1});
  EXPECT_TRUE(s.sub("abc", 1).closed);
  // A closed subpath is reversed as a plain list too, so its first anchor changes from (0, 9) to
  // (9, 19).
  EXPECT_EQ(points_of(s.sub("abc", 1)), (std::vector<geom::Point>{{9, 19}, {9, 9}, {0, 9}}));
  // Both paths have a subpath 1, yet one reversal is expected: with "subpath" given, just the
  // first listed id is acted on here. A locked path is passed over when another listed path can be
  // reversed, and is an error when it is the sole target.
  s.runs(R"~(path.reverse {"ids": [$other, $abc], "subpath": 1, "$expect": {"result": {"reversed": 1}}}
path.reverse {"ids": [$abc], "subpath": 2, "$expect": {"error": "invalid parameters for `path.reverse`: no such subpath"}}
object.lock {"ids": [$other]}
path.reverse {"ids": [$other, $abc], "$expect": {"result": {"reversed": 1}}}
path.reverse {"ids": [$other], "$expect": {"error": "invalid parameters for `path.reverse`: the path is locked"}})~");
  // Reversed in full by the first script and again by the step that skips the locked `other`, so
  // it is back in its original order.
  EXPECT_EQ(points_of(s.sub("abc")), (std::vector<geom::Point>{{0, 0}, {10, 0}, {20, 5}}));
  // "other": once in full, then subpath 1 alone.
  EXPECT_EQ(points_of(s.sub("other")), (std::vector<geom::Point>{{5, 0}, {0, 0}}));
  EXPECT_EQ(points_of(s.sub("other", 1)), (std::vector<geom::Point>{{1, 1}, {2, 2}}));
}

TEST(PathClose, EverySubpathOrOne) {
  Sheet s = sheet();
  // Closing the two-anchor line turns its kind into a path, just as creating two closed anchors
  // does. Subpath 1 is refused because `open` has a single subpath.
  s.runs(R"~(path.close {"id": $line, "$expect": {"result": null, "inspect": {"/spreads/0/items/2/kind": "<path>"}}}
path.close {"id": $open, "subpath": 0}
path.close {"id": $open, "subpath": 1, "$expect": {"error": "invalid parameters for `path.close`: no such subpath"}})~");
  EXPECT_TRUE(s.sub("line").closed);
  EXPECT_TRUE(s.sub("open").closed);
}

TEST(PathMoveAnchors, HandlesMirrorOnSmoothAnchors) {
  Sheet s([](Build& b) {
    geom::SubPath sub = poly({{0, 0}, {10, 0}, {20, 0}}, false);
    // This puts the in handle at (7, 0), the mirror image of (13, 0) around (10, 0).
    sub.anchors[1] = geom::Anchor::smooth({10, 0}, {13, 0});
    sub.anchors[2] = {{20, 0}, {18, 0}, {22, 0}, geom::AnchorKind::corner};
    b.put("p", path_item(b.d, {sub}, doc::Shape::path, geom::Affine::scale(2)));
    b.put("rect", path_item(b.d, {poly({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true)}, doc::Shape::rectangle));
  });
  // Unknown subpaths and anchors, and entries that are not pairs, are ignored. Moving the
  // rectangle's corner makes it a path, while its bounds stay the same because the other corners
  // still reach 0 and 20. The first 1e308 fits in a double; the second would bring the sum to
  // 2e308, which overflows, so it is refused.
  s.runs(R"~(path.moveAnchors {"id": $p, "anchors": [[0, 1]], "dx": 0, "dy": -4, "handle": "in"}
path.moveAnchors {"id": $p, "anchors": [[0, 2]], "dx": 2, "handle": "in"}
path.moveAnchors {"id": $p, "anchors": [[0, 0], [0, 0], [0, 99], [5, 0]], "dx": 2, "dy": 2}
path.moveAnchors {"id": $rect, "anchors": [[0, 0], "x"], "dx": 5, "$expect": {"inspect": {"/spreads/0/items/1/kind": "<path>", "/spreads/0/items/1/bounds": [0, 0, 20, 20]}}}
path.moveAnchors {"id": $rect, "anchors": [[0, 0]], "dx": 1e308}
path.moveAnchors {"id": $rect, "anchors": [[0, 0]], "dx": 1e308, "$expect": {"error": "invalid parameters for `path.moveAnchors`: the position and size must stay finite numbers"}})~");
  const geom::SubPath& sub = s.sub("p");
  // Spread offsets are halved by the item's scale of 2.
  expect_point(sub.anchors[1].in_handle, {7, -2});
  // The in handle moved by (0, -2), so the out handle of this smooth anchor is mirrored around
  // (10, 0) to (13, 2).
  expect_point(sub.anchors[1].out_handle, {13, 2});
  expect_point(sub.anchors[2].in_handle, {19, 0});
  // A corner anchor's handles are independent, so the out handle stays where it was.
  expect_point(sub.anchors[2].out_handle, {22, 0});
  // Listed twice, moved twice.
  expect_point(sub.anchors[0].point, {2, 2});
}

TEST(PathEditable, LockedGroupsLayersAndMissingItems) {
  Sheet s = sheet();
  {
    // The locks are set on a copy that then replaces the session's document. Neither target is
    // locked itself: `member` sits in a locked group and `line` is on a locked layer.
    doc::Document d = s.doc();
    (void)d.update_item(s.id("group"), [](doc::Item& g) { g.locked = true; });
    d.layers.push_back(doc::Layer{});
    // Items refer to their layer by id, so the new layer needs one before `line` can be put on it.
    d.layers.back().id = doc::LayerId{d.alloc()};
    d.layers.back().name = "Locked";
    d.layers.back().locked = true;
    (void)d.update_item(s.id("line"), [&](doc::Item& i) { i.layer = d.layers.back().id; });
    s.session.active()->doc = base::Shared<doc::Document>(std::move(d));
  }
  // The arguments would be valid on an unlocked item, which leaves the lock as the reason for the
  // refusal.
  const std::pair<std::string, std::string> steps[] = {
      {"path.appendAnchor", R"("anchor": {"p": [0, 0]})"},
      {"path.setAnchor", R"("anchor": 0, "p": [0, 0])"},
      {"path.close", R"("subpath": 0)"},
      {"path.moveAnchors", R"("anchors": [[0, 0]], "dx": 1)"},
  };
  for (const auto& [cmd, args] : steps)
    for (const char* target : {"$member", "$line"})
      s.runs(cmd + R"( {"id": )" + target + ", " + args + R"(, "$expect": {"error": "invalid parameters for `)" + cmd +
             R"(`: the path is locked"}})");
  // The same check called directly: an unlocked item passes, and an unknown id gives an error that
  // does not carry the command name.
  EXPECT_TRUE(object::path_editable(s.doc(), s.id("open"), "path.close"));
  EXPECT_EQ(object::path_editable(s.doc(), doc::ItemId{424242}, "path.close").error().text(), "no such item i424242");
}

}  // namespace
}  // namespace vt::engine
