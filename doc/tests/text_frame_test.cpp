/*
 * Checks the defaults, the stored JSON and the limits of the records that describe a text frame:
 * its options, baseline grid, story reference, text wrap and path settings, and the transform for
 * vertical text. Stored forms are tested by writing a record with `compact` and by parsing text
 * with `read`, whose failures are compared by message. Tables of cases cover the edges of ranges
 * and names, and a scope trace or index tells which row failed. The tests share just the
 * key-listing helper and can run in any order.
 */
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/page.h"
#include "doc/text_frame.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;

using test_json::compact;
using test_json::read;

// Walks the text once and keeps the nesting depth. A quote at depth 1 directly after an opening
// brace or a comma starts a key. This needs compact text, since a space before the quote would
// hide the key. For {"a":1,"b":[2]} it returns a and b.
std::vector<std::string> keys_in_order(const std::string& compact_object) {
  // The writer's order, read back from its text: top-level keys only.
  std::vector<std::string> keys;
  int depth = 0;
  for (std::size_t i = 0; i < compact_object.size(); ++i) {
    const char c = compact_object[i];
    if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') --depth;
    else if (c == '"' && depth == 1 && (compact_object[i - 1] == '{' || compact_object[i - 1] == ',')) {
      const std::size_t end = compact_object.find('"', i + 1);
      keys.push_back(compact_object.substr(i + 1, end - i - 1));
      // Continues from the colon, so a string value is met with a colon before it and is not taken
      // for a key.
      i = compact_object.find(':', end);
    } else if (c == '"') {
      // Jumps to the closing quote, so that brackets inside a value such as "[Black]" do not
      // change the depth.
      i = compact_object.find('"', i + 1);
    }
  }
  return keys;
}

TEST(TextFrameOptions, DefaultsAreWrittenWithTwentyKeys) {
  const TextFrameOptions d;
  // The list fixes both the order and the set of keys. Optional settings such as the path and the
  // baseline grid are left out while unset.
  EXPECT_EQ(keys_in_order(compact(d)),
            (std::vector<std::string>{"columns", "columnsKind", "gutter", "columnWidth", "balanceColumns", "inset",
                                      "verticalJustification", "vjParagraphSpacingLimit", "firstBaseline",
                                      "firstBaselineMin", "ignoreWrap", "autoSize", "autoSizeRef", "columnRule",
                                      "columnRuleWeight", "columnRuleColor", "columnRuleTint", "columnRuleOffset",
                                      "columnRuleTopInset", "columnRuleBottomInset"}));
  auto empty = read<TextFrameOptions>("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, d);
  EXPECT_EQ(d.columns, 1u);
  EXPECT_EQ(d.gutter, 12.0);
  EXPECT_EQ(d.auto_size_ref, 4);
  EXPECT_EQ(d.column_rule_color, "[Black]");
  EXPECT_FALSE(d.column_rule);
}

TEST(TextFrameOptions, OptionalKeysAndRoundTrip) {
  TextFrameOptions o;
  // Negative zero compares equal to zero, so the key is expected to be left out, and the options
  // read back still compare equal.
  o.auto_size_min_height = -0.0;
  o.auto_size_use_min_height = true;
  o.columns_kind = ColumnsKind::flexible_width;
  o.inset = {1, 2, 3, 4};
  o.auto_size_ref = 200;  // out of the nine points, kept as read
  o.gutter = -5;
  // 0.3 has no exact binary form, so the equality at the end needs the writer to give enough
  // digits to restore the same float.
  o.column_rule_tint = 0.3f;
  o.path = PathType{10.0, 120.5, true, PathAlign::center};
  o.baseline_grid = FrameBaselineGrid{6, 12, FrameGridRelative::top_margin};
  const std::string text = compact(o);
  const auto keys = keys_in_order(text);
  // The flag for the minimum height is written although the height itself is not: the two keys are
  // decided separately.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "autoSizeMinHeight"), 0);
  EXPECT_NE(text.find(R"("autoSizeRef":200,"autoSizeUseMinHeight":true,"columnRule":false)"), std::string::npos);
  EXPECT_NE(text.find(R"("baselineGrid":[6.0,12.0,"margin"],"path":{"start":10.0,"end":120.5,"flip":true,)"
                      R"("align":"center"}})"),
            std::string::npos)
      << text;
  auto back = read<TextFrameOptions>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, o);

  // An explicit null reads the same as an absent key for these two settings.
  auto nulls = read<TextFrameOptions>(R"({"baselineGrid":null,"path":null,"autoSizeMinWidth":2.5})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->baseline_grid);
  EXPECT_FALSE(nulls->path);
  EXPECT_NE(compact(*nulls).find(R"("autoSizeMinWidth":2.5)"), std::string::npos);
}

TEST(TextFrameOptions, ColumnCountsAreClampedAsPagesAre) {
  // Reading limits the count to 1 through 216: 0 becomes 1 and 216 stays. 4000000000 still fits 32
  // bits, so it is limited to 216 and not refused.
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {R"({"columns":3})", 3}, {R"({"columns":0})", 1}, {R"({"columns":216})", 216}, {R"({"columns":4000000000})", 216}};
  for (const auto& [text, columns] : cases) {
    SCOPED_TRACE(text);
    auto o = read<TextFrameOptions>(text);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->columns, columns);
  }
  static_assert(k_max_columns == 216);
  TextFrameOptions built;
  // Assigning the field directly stores the number as it is, and `column_count` applies the limits
  // on use. Code that needs a usable count should call it and not read the field.
  built.columns = 100000;
  EXPECT_EQ(built.column_count(), 216u);
  built.columns = 0;
  EXPECT_EQ(built.column_count(), 1u);

  // Here the value does not fit the type at all, so it is an error and not a limit: 4294967296 is
  // one more than 32 bits can hold, and 256 is one more than fits in 8. A whole number written as
  // 2.0 is refused too, and names must match in case.
  const std::pair<std::string_view, std::string_view> refusals[] = {
      {R"({"columns":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"columns":2.0})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"autoSizeRef":256})", "invalid value: integer `256`, expected u8"},
      {R"({"columnsKind":"Fixed"})",
       "unknown variant `Fixed`, expected one of `fixedNumber`, `fixedWidth`, `flexibleWidth`"},
      {R"("off")", "invalid type: string \"off\", expected struct TextFrameOptions"},
  };
  for (const auto& [text, message] : refusals) {
    SCOPED_TRACE(text);
    auto r = read<TextFrameOptions>(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
}

TEST(FrameBaselineGrid, ArrayForm) {
  // Measuring from the page is the default, so its name is dropped and the array has two entries.
  // The other origins add a third.
  EXPECT_EQ(compact(FrameBaselineGrid{6, 12, FrameGridRelative::top_of_page}), "[6.0,12.0]");
  EXPECT_EQ(compact(FrameBaselineGrid{6, 12, FrameGridRelative::top_of_frame}), R"([6.0,12.0,"frame"])");
  struct Case {
    std::string_view text;
    std::optional<FrameGridRelative> relative;  // none: fails with `message`
    std::string_view message;
  };
  // Shared ending of several messages. Rows that stop at "expected " get it appended below, so the
  // trailing space in those rows matters.
  constexpr std::string_view expected = "[start, increment] or [start, increment, relativeTo]";
  const Case cases[] = {
      {"[6, 12]", FrameGridRelative::top_of_page, ""},
      {R"([6, 12, "inset"])", FrameGridRelative::top_inset, ""},
      {R"([6, 12, "page"])", FrameGridRelative::top_of_page, ""},
      {"[]", std::nullopt, "invalid length 0, expected "},
      {"[6]", std::nullopt, "invalid length 1, expected "},
      {R"([6, 12, "frame", 1])", std::nullopt, "invalid length 4, expected "},
      {R"([6, 12, "Frame"])", std::nullopt,
       "unknown variant `Frame`, expected one of `page`, `margin`, `frame`, `inset`"},
      {R"({"start":6})", std::nullopt, "invalid type: map, expected "},
      {R"([6, "12"])", std::nullopt, "invalid type: string \"12\", expected f64"},
  };
  // Rows that succeed use the same 6 and 12, so only the origin varies.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read<FrameBaselineGrid>(c.text);
    if (c.relative) {
      ASSERT_TRUE(r) << r.error().message;
      EXPECT_EQ(*r, (FrameBaselineGrid{6, 12, *c.relative}));
    } else {
      ASSERT_FALSE(r);
      std::string message(c.message);
      if (message.ends_with("expected ")) message += expected;
      EXPECT_EQ(r.error().message, message);
    }
  }
  EXPECT_EQ(base::enum_from_name<FrameGridRelative>("margin"), FrameGridRelative::top_margin);
  EXPECT_FALSE(base::enum_from_name<FrameGridRelative>("Margin"));
  // Names are compared exactly, without trimming or ignoring case.
  EXPECT_FALSE(base::enum_from_name<FrameGridRelative>("margin "));
}

TEST(TextFrame, NeedsItsStory) {
  auto f = read<TextFrame>(R"({"story":7})");
  ASSERT_TRUE(f);
  // The story is required, while missing options become the defaults.
  EXPECT_EQ(*f, (TextFrame{StoryId{7}, {}}));
  EXPECT_NE(compact(*f).find(R"({"story":7,"options":{"columns":1,)"), std::string::npos);
  auto missing = read<TextFrame>(R"({"options":{}})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "missing field `story`");
}

TEST(TextWrap, DefaultsStoredFormAndTest) {
  auto w = read<TextWrap>("{}");
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->is_default());
  EXPECT_EQ(w->contour, ContourType::same_as_clipping);
  EXPECT_EQ(compact(*w),
            R"({"mode":"none","offsets":[0.0,0.0,0.0,0.0],"invert":false,"side":"bothSides","contour":"sameAsClipping"})");
  // The keys are not in the written order, and the null path counts as no path, so it is not
  // written back.
  auto left = read<TextWrap>(R"({"side":"leftSide","path":null,"mode":"jumpToNextColumn"})");
  ASSERT_TRUE(left);
  EXPECT_FALSE(left->path);
  EXPECT_EQ(left->side, WrapSide::left_side);
  EXPECT_EQ(compact(*left).find("path"), std::string::npos);
  auto bad = read<TextWrap>(R"({"side":"Left"})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message,
            "unknown variant `Left`, expected one of `bothSides`, `rightSide`, `leftSide`, `towardsSpine`, "
            "`awayFromSpine`, `largestArea`");

  TextWrap custom;
  custom.mode = WrapMode::contour;
  // A closed outline shows that the points and the closed flag survive the text form.
  custom.path = geom::PathData::single(geom::SubPath::polyline(std::vector<geom::Point>{{0, 0}, {10, 0}, {10, 5}}, true));
  auto back = read<TextWrap>(compact(custom));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, custom);

  // Negative zero still counts as a default offset, while NaN does not, because it equals nothing.
  // A path that is present but empty also makes the wrap non-default.
  const std::pair<std::function<void(TextWrap&)>, bool> defaults[] = {
      {[](TextWrap&) {}, true},
      {[](TextWrap& t) { t.offsets[1] = -0.0; }, true},
      {[](TextWrap& t) { t.side = WrapSide::left_side; }, false},
      {[](TextWrap& t) { t.offsets[2] = 0.5; }, false},
      {[](TextWrap& t) { t.offsets[0] = std::numeric_limits<double>::quiet_NaN(); }, false},
      {[](TextWrap& t) { t.path = geom::PathData{}; }, false},
      {[](TextWrap& t) { t.contour = ContourType::bounding_box; }, false},
  };
  for (std::size_t i = 0; i < std::size(defaults); ++i) {
    // A fresh record for each row keeps one change from carrying over into the next.
    TextWrap t;
    defaults[i].first(t);
    EXPECT_EQ(t.is_default(), defaults[i].second) << i;
  }
}

TEST(PathType, StoredForm) {
  auto p = read<PathType>("{}");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, PathType{});
  // The end has no default value to write, so its key appears only once it is set.
  EXPECT_EQ(compact(*p), R"({"start":0.0,"flip":false,"align":"baseline"})");
  PathType ended;
  ended.end = 120.5;
  EXPECT_EQ(compact(ended), R"({"start":0.0,"end":120.5,"flip":false,"align":"baseline"})");
  auto null_end = read<PathType>(R"({"end":null,"align":"descender"})");
  ASSERT_TRUE(null_end);
  EXPECT_FALSE(null_end->end);
  EXPECT_EQ(null_end->align, PathAlign::descender);
  // Five entries are too many for a record of four fields. Only the failure is checked, not its
  // message.
  auto bad = read<PathType>("[1, 2, true, \"center\", 5]");
  EXPECT_FALSE(bad);
}

TEST(VerticalText, TurnsLinesDownFromTheRightEdge) {
  // The rectangle spans x from 10 to 110 and y from 20 to 220. The origin goes to its top right
  // corner (110, 20), x then runs down and y runs left, so a point (x, y) lands at (110 - y, 20 +
  // x). For example, (0, 12) gives (98, 20).
  const geom::Affine m = vertical_text_xf(geom::Rect{10, 20, 110, 220});
  EXPECT_EQ(m.apply({0, 0}), (geom::Point{110, 20}));
  EXPECT_EQ(m.apply({30, 0}), (geom::Point{110, 50}));
  EXPECT_EQ(m.apply({0, 12}), (geom::Point{98, 20}));
}

}  // namespace
}  // namespace vt::doc
