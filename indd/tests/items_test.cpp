// The page-item reader on kit documents: classes and kinds, transforms, children, the settings,
// shape classification, key-value lists, and the guards against deep, cyclic and repeated lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "indd/reader.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
using namespace model::item;
using tests::words;
using tests::ob;
using tests::doc;
using tests::f64s;
using tests::u16s;

// A child list: 8 bytes, then the counted uids.
kit::Chunk kids(std::vector<std::uint32_t> uids, Order o = Order::little) {
  // The eight leading bytes stay zero, so they read the same in either byte order; only the count
  // and the uids after them depend on `o`.
  Bytes b(8, 0);
  const Bytes list = kit::u32_list(uids, o);
  b.insert(b.end(), list.begin(), list.end());
  return {0x15B, b};
}



::testing::AssertionResult has(const std::vector<std::string>& w, std::string_view text) {
  // The whole text has to match, not a part of it, so a changed uid, offset or wording in a
  // warning fails the check.
  if (std::find(w.begin(), w.end(), text) != w.end()) return ::testing::AssertionSuccess();
  auto out = ::testing::AssertionFailure() << "no warning \"" << text << "\" among:";
  for (const std::string& s : w) out << "\n  " << s;
  return out;
}

TEST(Items, ClassesKindsAndTransforms) {
  // Six doubles make 48 bytes, the full size of a transform; items 34 and 35 get shorter chunks to
  // show what a cut one does.
  const Bytes m = f64s({2, 0, 0, 3, 10, 20});
  auto f = doc({ob(10, 0x401), ob(11, 0x6201), ob(12, 0x660B), ob(13, 0x1450C), ob(14, 0x1450D), ob(15, 0x1450E),
                ob(16, 0x1450F), ob(17, 0x14511), ob(18, 0x14512), ob(19, 0x145D8), ob(20, 0x14510), ob(21, 0x999),
                // transforms: 0x151; a group's and a stateful form's 48-byte fallback; a rectangle's ignored
                ob(30, 0x6201, {{0x151, m}}), ob(31, 0x401, {{0x40D, m}}), ob(32, 0x6201, {{0x40D, m}}),
                ob(33, 0x1450C, {{0x14527, m}}), ob(34, 0x401, {{0x40D, f64s({2, 0, 0, 3, 10})}}),
                ob(35, 0x6201, {{0x151, f64s({1, 2})}}), ob(36, 0x1450F, {{0x14527, m}})});
  Reader r(*f->db);
  // A reader hands out each item once, so a successful call uses its uid up. A check that needs
  // two facts about one item must keep the result, as the loop below does with `it`.
  auto kind = [&](std::uint32_t uid) { return r.page_item(uid, 7); };
  EXPECT_TRUE(std::holds_alternative<Group>(kind(10)->kind));
  EXPECT_TRUE(std::holds_alternative<Shape>(kind(11)->kind));
  const std::pair<std::uint32_t, FormKind> forms[] = {{13, FormKind::button},     {14, FormKind::check_box},
                                                      {15, FormKind::radio_button}, {16, FormKind::text_box},
                                                      {17, FormKind::combo_box},  {18, FormKind::signature_field},
                                                      {19, FormKind::multi_state}};
  for (const auto& [uid, k] : forms) {
    auto it = kind(uid);
    ASSERT_TRUE(it) << uid;
    ASSERT_TRUE(std::holds_alternative<Form>(it->kind)) << uid;
    EXPECT_EQ(std::get<Form>(it->kind).kind, k) << uid;
  }
  EXPECT_FALSE(kind(20)) << "0x14510 lies in the form range but is no page item";
  EXPECT_FALSE(kind(21));
  EXPECT_FALSE(kind(99)) << "an uid the file does not hold";
  // This has to run before item 12 is read, since that read adds the first warning.
  EXPECT_TRUE(r.warnings().empty()) << "objects that are no page items are left out silently";
  EXPECT_FALSE(kind(12)) << "an EPS text item without its record";
  EXPECT_TRUE(has(r.warnings(), "item 12 left out: corrupt database: EPS text 12: no text record"));

  const Matrix want{2, 0, 0, 3, 10, 20};
  EXPECT_EQ(kind(30)->transform, want);
  EXPECT_EQ(kind(31)->transform, want);
  EXPECT_EQ(kind(32)->transform, Matrix{}) << "a rectangle does not take the fallback";
  EXPECT_EQ(kind(33)->transform, want);
  EXPECT_EQ(kind(34)->transform, Matrix{}) << "a fallback of 40 bytes is not used";
  // A short 0x151 chunk costs the whole item, while the short fallback of item 34 only left its
  // transform at the default. Two doubles fill 16 bytes, so the read of the third fails at offset
  // 16.
  EXPECT_FALSE(kind(35));
  EXPECT_TRUE(has(r.warnings(), "item 35 left out: corrupt database: chunk data ends while reading bytes at 16"));
  EXPECT_EQ(kind(36)->transform, Matrix{}) << "a text box is no stateful form";
  // The transform check above already decoded item 30, so this call is its second read.
  EXPECT_FALSE(kind(30)) << "decoded once: a second reference is left out";
  EXPECT_TRUE(has(r.warnings(), "item 30 is listed more than once; left out"));
}

TEST(Items, ChildrenTextFramesAndOwnParts) {
  const Bytes attrs = kit::attr_list({{0x100, {{1, words({5})}}}}, Order::little);
  auto f = doc({
      // A group of a frame with a text object and column, a shape, a non-item and a missing uid.
      ob(10, 0x401, {kids({11, 12, 13, 99}), {0x6E03, attrs}, {0x1B916, words({44})}, {0x21B05, kit::u32_list({12}, Order::little)}}),
      ob(11, 0x6201, {kids({20})}),
      ob(20, 0x263, {kids({21, 22})}),
      ob(21, 0x999),
      ob(22, 0x227),
      ob(12, 0x6201, {{0x1B916, words({0})}}),
      ob(13, 0x999),
      // A text object without a column: a shape. A bad attribute list costs only the list.
      ob(30, 0x6201, {kids({31}), {0x6E03, words({3})}}),
      ob(31, 0x263),
      // An object style chunk shorter than 4 bytes fails the item.
      ob(40, 0x6201, {{0x1B916, {1, 2}}}),
  });
  Reader r(*f->db);
  auto g = r.page_item(10, 3);
  ASSERT_TRUE(g);
  // Four uids are listed. 13 has a class that is no page item and 99 is not in the file, so 11 and
  // 12 remain, in listed order.
  ASSERT_EQ(g->children.size(), 2u);
  // Item 11 becomes a text frame because its child 20 lists the column 22; the unknown object 21
  // listed ahead of it does no harm. Item 30 below has a text object with no children and stays a
  // shape.
  EXPECT_TRUE(std::holds_alternative<TextFrame>(g->children[0].kind));
  EXPECT_EQ(g->children[0].layer, 3u) << "children take the caller's layer";
  EXPECT_TRUE(std::holds_alternative<Shape>(g->children[1].kind));
  ASSERT_TRUE(g->attrs);
  EXPECT_EQ(*g->attrs->get(0x100), model::attrs::Value{model::attrs::v::U32{5}});
  EXPECT_EQ(g->object_style, 44u);
  EXPECT_EQ(g->children[1].object_style, std::nullopt) << "0 is no style";
  EXPECT_EQ(g->article_children, (std::vector<std::uint32_t>{12}));
  EXPECT_EQ(g->children[0].article_children, std::nullopt) << "groups only";
  auto s = r.page_item(30, std::nullopt);
  ASSERT_TRUE(s);
  EXPECT_TRUE(std::holds_alternative<Shape>(s->kind));
  ASSERT_TRUE(s->attrs);
  // The list is present but empty: its chunk holds a count of 3 and then ends, so the first read
  // after the count fails at offset 4.
  EXPECT_TRUE(s->attrs->records.empty());
  EXPECT_TRUE(has(r.warnings(), "item 30: attribute list left out: corrupt database: chunk data ends while reading bytes at 4"));
  EXPECT_FALSE(r.page_item(40, std::nullopt));
  // Checked last, so that it covers the successful reads and also the early exit taken for item
  // 40.
  EXPECT_TRUE(r.item_stack.empty()) << "the stack is restored whatever the outcome";
}

TEST(Items, DepthCyclesAndRepeatedReferences) {
  // A chain of 101 groups: 100 are read, the 101st is left out.
  std::vector<kit::DocObject> chain;
  // The uids run from 100 to 200 and each group lists the next; 200 lists nothing. With 100 at
  // level 1, uid 200 is at level 101.
  for (std::uint32_t i = 0; i < 101; ++i)
    chain.push_back(ob(100 + i, 0x401, i < 100 ? std::vector<kit::Chunk>{kids({101 + i})} : std::vector<kit::Chunk>{}));
  chain.push_back(ob(300, 0x401, {kids({301})}));
  chain.push_back(ob(301, 0x401, {kids({300, 302})}));
  chain.push_back(ob(302, 0x6201));
  auto f = doc(chain);
  Reader r(*f->db);
  auto top = r.page_item(100, std::nullopt);
  ASSERT_TRUE(top);
  // The top item counts as 1 and the walk follows first children, so it ends at uid 199, whose
  // only child was refused.
  std::size_t depth = 1;
  for (const PageItem* it = &*top; !it->children.empty(); it = &it->children[0]) ++depth;
  EXPECT_EQ(depth, 100u);
  EXPECT_TRUE(has(r.warnings(), "item 200 is nested more than 100 deep; left out"));
  // A cycle: the inner occurrence is left out, the outer item kept with its other child.
  auto c = r.page_item(300, std::nullopt);
  ASSERT_TRUE(c);
  // 300 holds 301, and 301 lists 300 and 302. Only the inner 300 goes, which leaves one child at
  // each of the two levels.
  ASSERT_EQ(c->children.size(), 1u);
  EXPECT_EQ(c->children[0].children.size(), 1u);
  EXPECT_EQ(c->children[0].children[0].uid, 302u);
  EXPECT_TRUE(has(r.warnings(), "item 300 contains itself; left out"));

  // Repeated references: each of 40 levels lists the next one twice. The Part as written decodes
  // 2^40 items; here each object is decoded once.
  std::vector<kit::DocObject> bomb;
  // Uids 500 to 539 are groups and 540 is the shape at the bottom. The number of paths doubles at
  // each level, so following every reference would reach 540 along 2^40 paths.
  for (std::uint32_t i = 0; i < 40; ++i) bomb.push_back(ob(500 + i, 0x401, {kids({501 + i, 501 + i})}));
  bomb.push_back(ob(540, 0x6201));
  auto b = doc(bomb);
  Reader rb(*b->db);
  auto root = rb.page_item(500, std::nullopt);
  ASSERT_TRUE(root);
  std::size_t items = 0;
  // The tree is walked with an explicit stack of pointers; they stay valid because nothing changes
  // `root` during the walk.
  std::vector<const PageItem*> stack{&*root};
  while (!stack.empty()) {
    const PageItem* it = stack.back();
    stack.pop_back();
    ++items;
    for (const PageItem& ch : it->children) stack.push_back(&ch);
  }
  EXPECT_EQ(items, 41u) << "objects decoded ≤ objects in the file";
  // There are 41 objects built above, and the bound allows one more. Fetching an object again for
  // each of the 40 refused references would give 81, so a repeat has to be refused before its
  // object is fetched.
  EXPECT_LE(rb.objects_fetched(), 42u);
  ASSERT_FALSE(rb.warnings().empty());
  // Group 539 is the first to reach its second reference, after 540 has been read through the
  // first one. The outer groups get to their own repeats only later, on the way back up.
  EXPECT_EQ(rb.warnings().front(), "item 540 is listed more than once; left out") << "the deepest level is read first";
}

TEST(Items, ADeepTreeIsDestroyedWithoutRecursion) {
  // A million levels would overflow the stack through recursive destructors.
  PageItem top;
  PageItem* at = &top;
  // Each vector gets a single child, so no later growth moves an item that `at` has passed, and
  // the pointer to the newest level stays valid.
  for (int i = 0; i < 1'000'000; ++i) {
    at->children.emplace_back();
    at = &at->children.back();
  }
  // The assignment drops the million levels here, so it must free them without recursion too. `at`
  // dangles from here on.
  top = PageItem{};
  EXPECT_TRUE(top.children.empty());
}

TEST(Items, Settings) {
  const Order o = Order::little;
  // Change counts: 1 pair; 3 with 20 bytes is too many.
  Bytes counts = words({1, 7, 8});
  // With the word appended next, this is 20 bytes. Three pairs would need 4 + 3 * 8 = 28, so the
  // count has to be refused.
  Bytes bad_counts = words({3, 0, 0, 0});
  kit::append32(bad_counts, 0, o);
  Bytes name{1};
  const Bytes s = kit::string(u"Frame", o, 2);
  name.insert(name.end(), s.begin(), s.end());
  Bytes key_values = words({1, 14});
  // The array of a u"" literal includes its terminating zero. `- 1` drops it, so that the key has
  // the 14 units announced above.
  const Bytes key = kit::segments({{true, std::vector<std::uint16_t>(std::begin(u"CustomSizeType"), std::end(u"CustomSizeType") - 1)}}, o);
  key_values.insert(key_values.end(), key.begin(), key.end());
  key_values.insert(key_values.end(), {0, 0, 0});
  kit::append16(key_values, 1, o);
  // The value's length 2, low byte first, then its two characters; the leading plus sign is
  // accepted and the setting becomes 7.
  key_values.insert(key_values.end(), {2, 0, '+', '7'});
  auto f = doc({
      ob(10, 0x6201,
         {{0x2C10, name}, {0x2C32, u16s({0})}, {0x2C2D, words({1})}, {0x1623, u16s({1})}, {0x21D4E, counts},
          {0x1424, words({1, 2, 5, 6})}, {0x324, words({60, 0xFFFFFFFF})}, {0x22228, {9}},
          {0x1E261, f64s({1, 2, 3, 4})}, {0x1E260, u16s({1})}, {0x1E262, {1}}, {0x1E22B, key_values},
          {0x14526, words({50})}, {0x142D, words({1})}}),
      ob(50, 0x1401),
      ob(60, 0x301, {{0x302, words({61})}}),
      ob(61, 0x302),
      ob(11, 0x6201, {{0x21D50, bad_counts}}),
      ob(12, 0x6201, {{0x15B, words({50, 0})}}),
  });
  Reader r(*f->db);
  auto p = r.item_props(10);
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->name, (ItemName{"Frame", true}));
  EXPECT_TRUE(p->hidden);
  EXPECT_TRUE(p->locked);
  EXPECT_TRUE(p->graphic_frame);
  EXPECT_EQ(p->allow_overrides, false) << "held by a master spread, 0x142D is 1";
  EXPECT_EQ(p->parent_change_counts, (std::vector<std::uint32_t>{7, 8}));
  EXPECT_EQ(p->overridden_props, (std::pair<std::uint32_t, std::vector<std::uint32_t>>{1, {5, 6}}));
  // The second word of chunk 0x324, 0xFFFFFFFF, is read as a signed number.
  EXPECT_EQ(p->grouping_position, -1);
  // The layer is found in two steps: chunk 0x324 names object 60, whose chunk 0x302 names 61.
  // Object 60's own uid is not the answer.
  EXPECT_EQ(p->grouping_layer, 61u);
  EXPECT_EQ(p->layout_constraints, 9);
  EXPECT_EQ(p->generated_alt.crop_rect, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_TRUE(p->generated_alt.generation_error);
  EXPECT_FALSE(p->generated_alt.ai_generated) << "a chunk of one byte";
  EXPECT_EQ(p->custom_size_type, 7u);
  EXPECT_EQ(p->clone(), *p);

  auto bad = r.item_props(11);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "corrupt database: item 11: 3 change counts");
  // Reading the settings directly does not use the item up, so it can still be decoded here. The
  // error returned above turns into a warning on this path, and all the settings fall back to
  // their defaults.
  auto it = r.page_item(11, std::nullopt);
  ASSERT_TRUE(it) << "the item is kept with default settings";
  EXPECT_EQ(it->props, ItemProps{});
  EXPECT_TRUE(has(r.warnings(), "item 11: settings left out: corrupt database: item 11: 3 change counts"));
  // Item 12 has no 0x14526 chunk; it names object 50 in the first word of 0x15B, within the eight
  // bytes that `kids` leaves zero.
  auto held = r.item_props(12);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->allow_overrides, true) << "no 0x142D chunk";
}

TEST(Items, KeyValueLists) {
  const Order o = Order::little;
  // Builds a list of one entry whose value varies. The length goes out as one byte and a zero, so
  // values must stay under 256 bytes and the data is little-endian only.
  auto list = [&](std::string_view value) {
    Bytes b = words({1, 14});
    const Bytes key = kit::segments({{true, std::vector<std::uint16_t>(std::begin(u"CustomSizeType"), std::end(u"CustomSizeType") - 1)}}, o);
    b.insert(b.end(), key.begin(), key.end());
    b.insert(b.end(), {0, 0, 0});
    kit::append16(b, 1, o);
    b.push_back(static_cast<std::uint8_t>(value.size()));
    b.push_back(0);
    b.insert(b.end(), value.begin(), value.end());
    return b;
  };
  struct Row {
    std::string_view value;
    std::optional<std::uint32_t> want;
  };
  std::vector<kit::DocObject> objects;
  // The whole value must be a number that fits 32 bits: 4294967295 is the largest accepted, and
  // 4294967296 gives no value instead of wrapping to 0. A sign without digits gives none either.
  const Row rows[] = {{"+7", 7}, {"7a", std::nullopt}, {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
                      {"+", std::nullopt}, {"", std::nullopt}, {"0", 0}};
  for (std::uint32_t i = 0; i < std::size(rows); ++i) objects.push_back(ob(10 + i, 0x6201, {{0x1E22B, list(rows[i].value)}}));
  // The length still says 2 but only the character 1 is left, so a reader that took what is there
  // would wrongly report 1.
  Bytes cut = list("12");
  cut.pop_back();
  objects.push_back(ob(30, 0x6201, {{0x1E22B, cut}}));
  auto f = doc(objects);
  Reader r(*f->db);
  for (std::uint32_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(r.item_props(10 + i)->custom_size_type, rows[i].want) << rows[i].value;
  // The settings themselves are still returned: a broken key-value list costs only what it holds,
  // unlike the bad change count in the Settings test, which fails the whole read.
  EXPECT_EQ(r.item_props(30)->custom_size_type, std::nullopt) << "a short list is dropped";
  // Invalid UTF-8 in a value is replaced; a count past the data fails.
  Bytes bad = list("\xFF");
  object::Cursor c(bad, {header::ByteOrder::little, 2});
  auto kv = key_values(c);
  ASSERT_TRUE(kv);
  EXPECT_EQ((*kv)[0].second[0], "\xEF\xBF\xBD");
  // The list announces 4294967295 entries and no byte follows, so the call must fail on the
  // missing data.
  Bytes many = words({0xFFFFFFFF});
  object::Cursor m(many, {header::ByteOrder::little, 2});
  EXPECT_FALSE(key_values(m));
}

TEST(Items, ShapeClassification) {
  // A corner has both handles on its anchor, so the sides next to it are straight.
  auto corner = [](double x, double y) { return PathPoint{{x, y}, {x, y}, {x, y}, 2}; };
  auto smooth = [](XY a, XY l, XY r) { return PathPoint{a, l, r, 0}; };
  const Path rect{{corner(0, 0), corner(100, 0), corner(100, 50), corner(0, 50)}, false};
  const Path diamond{{corner(50, 0), corner(100, 50), corner(50, 100), corner(0, 50)}, false};
  // The anchors are the side midpoints of a 100 by 50 box and the handles run along its sides.
  // They reach 30 of 50 and 15 of 25, which is 0.6 of each half axis, not the usual 0.5523 of a
  // circle drawn with Bézier curves.
  const Path oval{{smooth({50, 0}, {20, 0}, {80, 0}), smooth({100, 25}, {100, 10}, {100, 40}),
                   smooth({50, 50}, {80, 50}, {20, 50}), smooth({0, 25}, {0, 40}, {0, 10})},
                  false};
  Path retracted = oval;
  retracted.points[1].left = retracted.points[1].anchor;
  Path off = oval;
  // The anchor leaves the horizontal axis at y = 25. This step and the smaller one below enclose
  // the tolerance, which therefore lies between 1e-9 and 1e-7.
  off.points[1].anchor.y += 1e-7;
  Path near = oval;
  near.points[1].anchor.y += 1e-9;
  Path negzero = rect;
  // -0.0 == 0.0 holds in C++, so the expected result 2 means that x values are not told apart with
  // plain equality. The handles move along with the anchor, which leaves the zero's sign as the
  // only difference from `rect`.
  negzero.points[3].anchor.x = -0.0;
  negzero.points[3].left = negzero.points[3].right = negzero.points[3].anchor;
  const Path line{{corner(0, 0), corner(10, 10)}, true};
  const Path open3{{corner(0, 0), corner(10, 10), corner(20, 0)}, true};
  Path curved_line = line;
  curved_line.points[0].right = {5, 0};
  const Path tri{{corner(0, 0), corner(10, 0), corner(5, 5)}, false};
  // `want` is the shape code: 0 for an upright rectangle, 1 for an oval, 3 for a straight open
  // path of two points and 2 for everything else.
  struct Row {
    const char* what;
    std::vector<Path> paths;
    std::optional<Contents> contents;
    std::uint8_t want;
  };
  // Contents of kind 1 decide alone and the paths are not consulted, which is why several rows
  // pair them with a path of another shape. Contents of another kind leave the decision to the
  // paths.
  const Row rows[] = {
      {"rectangle", {rect}, {}, 0},
      {"rotated rectangle", {diamond}, {}, 2},
      {"oval", {oval}, {}, 1},
      {"oval with a retracted handle", {retracted}, {}, 2},
      {"oval point 1e-7 off the axis", {off}, {}, 2},
      {"oval point 1e-9 off the axis", {near}, {}, 1},
      {"-0 and 0 are two x values", {negzero}, {}, 2},
      {"graphic line", {line}, {}, 3},
      {"curved open 2-point path", {curved_line}, {}, 2},
      {"open 3-point path", {open3}, {}, 2},
      {"triangle", {tri}, {}, 2},
      {"no path", {}, {}, 2},
      {"two paths", {rect, rect}, {}, 2},
      {"contents kind 1 code 4 is an oval whatever the paths", {rect}, Contents{1, 4}, 1},
      {"contents code 0", {rect}, Contents{1, 0}, 2},
      {"contents code 1", {rect}, Contents{1, 1}, 3},
      {"contents code 2", {oval}, Contents{1, 2}, 0},
      {"contents code 3", {oval}, Contents{1, 3}, 0},
      {"contents code 5", {rect}, Contents{1, 5}, 1},
      {"contents code 6", {rect}, Contents{1, 6}, 2},
      {"contents of another kind are ignored", {rect}, Contents{2, 4}, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(classify(r.paths, r.contents), r.want) << r.what;

  // Through the reader: chunk 0x6204 of 6 bytes is used, of 5 bytes not.
  Bytes contents = u16s({1});
  kit::append32(contents, 4, Order::little);
  auto f = doc({ob(10, 0x6201, {{0x6204, contents}}), ob(11, 0x6201, {{0x6204, Bytes(contents.begin(), contents.end() - 1)}})});
  Reader r(*f->db);
  EXPECT_EQ(std::get<Shape>(r.page_item(10, std::nullopt)->kind).code, 1);
  EXPECT_EQ(std::get<Shape>(r.page_item(11, std::nullopt)->kind).code, 2);
}

}  // namespace
}  // namespace vt::indd

namespace vt::indd {
namespace {

TEST(Items, BothByteOrdersGiveTheSameItem) {
  auto build = [](Order o) {
    Bytes path;
    // One path of two points. The first point, of type 0, carries three coordinate pairs; the
    // second, of type 2, carries only its anchor, so the type has to be read before the length of
    // a point is known.
    kit::append32(path, 1, o);
    kit::append32(path, 2, o);
    kit::append32(path, 0, o);
    for (double v : {0.0, -5.0, 0.0, 0.0, 10.0, 5.0}) kit::append_f64(path, v, o);
    kit::append32(path, 2, o);
    for (double v : {20.0, 0.0}) kit::append_f64(path, v, o);
    kit::append16(path, 1, o);
    Bytes wrap = words({6, 0}, o);
    for (double v : {1.0, 2.0, 3.0, 4.0}) kit::append_f64(wrap, v, o);
    kit::append16(wrap, 1, o);
    kit::append16(wrap, 2, o);
    Bytes name{0};
    const Bytes s = kit::string(u"Box", o, 2);
    name.insert(name.end(), s.begin(), s.end());
    Bytes contents = u16s({1}, o);
    kit::append32(contents, 5, o);
    return doc({ob(10, 0x6201,
                   {{0x151, f64s({1, 0.5, 0, 1, 5, 6}, o)}, {0x162B, path}, {0x3703, wrap}, {0x2C10, name},
                    {0x21D53, words({1, 3, 4}, o)}, {0x6204, contents}, {0x1B916, words({77}, o)},
                    {0x6E03, kit::attr_list({{0x100, {{28265, f64s({1, 2}, o)}}}, {0x101, {{28263, words({0xFFFFFFFF}, o)}}}}, o)}})},
               o);
  };
  auto little = build(Order::little);
  auto big = build(Order::big);
  Reader rl(*little->db), rb(*big->db);
  auto a = rl.page_item(10, 1);
  auto b = rb.page_item(10, 1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->transform, (Matrix{1, 0.5, 0, 1, 5, 6}));
  EXPECT_EQ(a->transform, b->transform);
  ASSERT_EQ(a->paths.size(), 1u);
  EXPECT_EQ(a->paths, b->paths);
  EXPECT_EQ(a->paths[0].points[1].anchor, (XY{20, 0}));
  ASSERT_TRUE(a->text_wrap);
  EXPECT_EQ(a->text_wrap, b->text_wrap);
  EXPECT_EQ(a->text_wrap->side, 2);
  EXPECT_EQ(a->props, b->props);
  EXPECT_EQ(a->props.name, (ItemName{"Box", false}));
  EXPECT_EQ(a->props.last_updated_change_counts, (std::vector<std::uint32_t>{3, 4}));
  // The oval comes from the contents code 5, since a path of two points is never classified as
  // one. It also shows that the u32 behind a u16 is read correctly in both orders.
  EXPECT_EQ(std::get<Shape>(a->kind).code, 1);
  EXPECT_EQ(std::get<Shape>(b->kind).code, 1);
  EXPECT_EQ(a->object_style, 77u);
  EXPECT_EQ(b->object_style, 77u);
  ASSERT_TRUE(a->attrs && b->attrs);
  EXPECT_EQ(a->attrs->records.size(), 2u);
  EXPECT_EQ(*a->attrs, *b->attrs);
  // The same bits gave an unsigned value under type 1 in the children test; the value type stored
  // in the list, here 28263, makes them signed.
  EXPECT_EQ(*b->attrs->get(0x101), model::attrs::Value{model::attrs::v::I32{-1}});
  // A part that failed in both orders would leave equal defaults behind and pass the comparisons,
  // so the absence of warnings is checked too.
  EXPECT_TRUE(rl.warnings().empty());
  EXPECT_TRUE(rb.warnings().empty());
}

}  // namespace
}  // namespace vt::indd
