// Style resources through the class-object dispatcher: paragraph and character styles, groups and
// their pruning, export settings, object styles with their fixed records, TOC and stroke styles.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/tests/alloc_counts.h"
#include "indd/document.h"
#include "indd/tests/dump.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
using namespace model::style;
using tests::cat;
using tests::f64s;
using tests::ob;
using tests::u16s;
using tests::words;

// Lower-case hexadecimal in groups of 8, 4, 4, 4 and 12, the form is_guid accepts.
constexpr const char16_t* k_guid = u"0a1b2c3d-0000-4000-8000-00000000abcd";

// Translates the kit's byte order into the one the readers take, so that a record and its decoder
// are driven by the same Order value.
object::Encoding enc(Order o) { return {o == Order::big ? header::ByteOrder::big : header::ByteOrder::little, 2}; }

const char* order_name(Order o) { return o == Order::big ? "big-endian" : "little-endian"; }

using Read = tests::Dispatched;
using tests::dispatch;

// Wraps a style record as chunk 0x230 of a class 0x205 object. Further chunks, such as attributes
// in 0x23F or export settings in 0x28F0, follow it in the order given.
kit::DocObject style(std::uint32_t uid, const kit::StyleRecord& s, Order o, std::vector<kit::Chunk> more = {}) {
  std::vector<kit::Chunk> chunks{{0x230, kit::style_record(s, o)}};
  chunks.insert(chunks.end(), more.begin(), more.end());
  return ob(uid, 0x205, std::move(chunks));
}

// A colour object for a style's preview field to name by uid. The three components are doubles
// after a word and a 16-bit value, 30 bytes in all.
kit::DocObject ui_color(std::uint32_t uid, double r, double g, double b, Order o) {
  return ob(uid, 0x1F11, {{0x1F01, cat({words({5}, o), u16s({3}, o), f64s({r, g, b}, o)})}});
}

TEST(Styles, StyleObjectsDecodeTheirFieldsInBothByteOrders) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(order_name(o));
    // Every field of this record has a value of its own, so that two fields read in the wrong
    // order cannot give the expected result.
    kit::StyleRecord body{.next = 0x51, .based_on = 0x52, .name = u"Body \u00e9\u65e5", .paragraph = 1,
                          .preview = 0x60, .key = 0x00410007, .modifiers = {3, 4}, .guid = k_guid};
    // The shortcut counted back from offset 12 lies over the based-on field: zeros keep it clear.
    kit::StyleRecord plain{.name = u"Emphasis", .builtin = true, .imported = 1, .key = 0, .name_at = 12};
    kit::StyleRecord no_preview{.name = u"Quiet", .paragraph = 1, .preview = 0, .guid = u"0A1B2C3D-0000-4000-8000-00000000ABCD"};
    // Two records with different ids show that the list keeps both, in file order.
    const Bytes attrs = kit::attr_list({{0x5A4, {{1, words({7}, o)}}}, {0x5A5, {{1, words({8}, o)}}}}, o, true);
    const auto read = dispatch({style(0x50, body, o, {{0x23F, attrs}, {0x28F0, kit::export_settings({{u"p", u"h1", u"head", {{u"id", u"x"}}}}, {1, 0, 1}, o)}}),
                                style(0x51, plain, o), style(0x52, no_preview, o), ui_color(0x60, 0.25, 0.5, 1, o)},
                               o);
    ASSERT_EQ(read.co.styles.size(), 3u);
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();

    // Style 0x50 is the full record, with the attribute and export chunks present.
    const Style& s = read.co.styles.at(0x50);
    EXPECT_EQ(s.uid, 0x50u);
    EXPECT_EQ(s.name, "Body \u00e9\u65e5");
    EXPECT_FALSE(s.builtin);
    EXPECT_TRUE(s.paragraph);
    EXPECT_FALSE(s.imported);
    EXPECT_EQ(s.next_style, 0x51u);
    EXPECT_EQ(s.based_on, 0x52u);
    EXPECT_EQ(s.shortcut, (Shortcut{0x00410007, {3, 4}}));
    // The style stores only uid 0x60; the components come from the colour object with that uid, so
    // the preview needs both objects in the document.
    EXPECT_EQ(s.preview_color, (PreviewColor{PreviewColor::State::rgb, {0.25, 0.5, 1}}));
    // The unique id is read from little-endian files only.
    EXPECT_EQ(s.guid, o == Order::little ? std::optional<std::string>("0a1b2c3d-0000-4000-8000-00000000abcd") : std::nullopt);
    // The size is asserted first because the next lines index into the records.
    ASSERT_EQ(s.attrs.records.size(), 2u);
    EXPECT_EQ(s.attrs.records[0].first, 0x5A4u);
    EXPECT_EQ(s.attrs.records[1].first, 0x5A5u);
    EXPECT_EQ(s.attrs.list, audit::List::style);
    ASSERT_TRUE(s.export_settings);
    EXPECT_EQ(s.export_settings->maps, (std::vector<ExportTagMap>{{"p", "h1", "head", {{"id", "x"}}}}));
    EXPECT_EQ(s.export_settings->flags, (std::vector<std::uint16_t>{1, 0, 1}));

    // A name at offset 12 leaves no room for a preview colour but does for a shortcut.
    const Style& c = read.co.styles.at(0x51);
    EXPECT_EQ(c.name, "Emphasis");
    EXPECT_TRUE(c.builtin);
    EXPECT_FALSE(c.paragraph);
    EXPECT_TRUE(c.imported);
    // A preview field the record has no room for is not_given, which differs from none, the state
    // for a stored uid of 0.
    EXPECT_EQ(c.preview_color.state, PreviewColor::State::not_given);
    EXPECT_EQ(c.shortcut, (Shortcut{0, {0, 0}}));
    // Style uids that the record does not set read back as absent, not as uid 0.
    EXPECT_FALSE(c.next_style);
    EXPECT_FALSE(c.based_on);
    EXPECT_TRUE(c.attrs.records.empty());
    EXPECT_FALSE(c.export_settings);

    // Preview uid 0 is "none"; an upper-case GUID is no GUID.
    const Style& q = read.co.styles.at(0x52);
    EXPECT_EQ(q.preview_color.state, PreviewColor::State::none);
    EXPECT_FALSE(q.guid);
  }
}

TEST(Styles, AStyleWithoutANameIsRefusedAndBrokenPartsAreLeftOutWithWarnings) {
  const Order o = Order::little;
  // Forty bytes are enough for a record, but no name can be found in them. That refuses the whole
  // object, whereas style 0x71 loses only its two broken chunks and stays.
  Bytes nameless(40, 0x11);
  kit::put32(nameless, 0, 0, o);
  const Bytes bad_attrs = u16s({5}, o);  // five records, no data
  const Bytes bad_export = words({5}, o);
  // Four ways of being incomplete. 0x70 has a record without a name, 0x71 has two chunks whose
  // counts exceed their data, 0x72 has no 0x230 chunk at all, and 0x73 has an attribute chunk of a
  // single byte. The last two pass without a warning.
  const auto read = dispatch({ob(0x70, 0x205, {{0x230, nameless}}),
                              style(0x71, {.name = u"Kept"}, o, {{0x23F, bad_attrs}, {0x28F0, bad_export}}),
                              ob(0x72, 0x205, {{0x231, Bytes(8, 0)}}), style(0x73, {.name = u"Short"}, o, {{0x23F, {5}}})},
                             o);
  // 0x71 and 0x73 remain. The warnings print uids in decimal, so 0x70 is style 112 and 0x71 is
  // style 113.
  EXPECT_EQ(read.co.styles.size(), 2u);
  EXPECT_TRUE(read.co.styles.contains(0x71));
  EXPECT_TRUE(read.co.styles.at(0x73).attrs.records.empty());
  ASSERT_EQ(read.warnings.size(), 3u);
  EXPECT_EQ(read.warnings[0], "object 112 (class 0x205) left out: corrupt database: style 112: no name");
  EXPECT_TRUE(read.warnings[1].starts_with("style 113: attribute list left out: ")) << read.warnings[1];
  EXPECT_EQ(read.warnings[2], "style 113: export settings: corrupt database: 5 export tag maps; left out");
}

TEST(Styles, GuidForm) {
  // The refused forms differ from the accepted one in a single respect each: upper case, a missing
  // fourth dash, a first group of seven digits, one digit too many, and a letter that is not
  // hexadecimal.
  const std::pair<std::string_view, bool> cases[] = {
      {"0a1b2c3d-0000-4000-8000-00000000abcd", true},  {"0A1B2C3D-0000-4000-8000-00000000ABCD", false},
      {"0a1b2c3d-0000-4000-800000000000abcd", false},   {"0a1b2c3-0000-4000-8000-00000000abcd", false},
      {"0a1b2c3d-0000-4000-8000-00000000abcde", false}, {"0a1b2c3d-0000-4000-8000-00000000abcg", false},
      {"", false}};
  for (const auto& [text, want] : cases) EXPECT_EQ(is_guid(text), want) << text;
}

TEST(Styles, ExportSettingsRefuseCountsPastTheirBytes) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(order_name(o));
    // No maps and one flag.
    auto one = StyleExport::read(enc(o), cat({words({0}, o), u16s({1}, o)}));
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->maps.empty());
    EXPECT_EQ(one->flags, std::vector<std::uint16_t>{1});
    // A map count, a text length and a pair count each past what is left.
    const Bytes map = kit::export_settings({{u"a", u"b", u"c", {{u"k", u"v"}}}}, {}, o);
    Bytes long_text = map;
    // Offset 4 is the length of the first text, directly after the 32-bit map count.
    kit::put32(long_text, 4, 0x7FFFFFFF, o);
    Bytes many_pairs = map;
    // Each one-unit text takes its count, a segment header and the unit.
    kit::put32(many_pairs, 4 + 3 * 7, 1000, o);
    const std::pair<Bytes, std::string> refused[] = {{words({5}, o), "5 export tag maps"},
                                                      {words({0xFFFFFFFF}, o), "4294967295 export tag maps"},
                                                      {long_text, "export tag map string of 2147483647"},
                                                      {many_pairs, "1000 export tag attributes"}};
    for (const auto& [bytes, text] : refused) {
      // Counting is switched on only around the read, so neither building the inputs nor the
      // assertions' own messages add to the figure. The difference is taken before counting is
      // switched off.
      test_tools::arm_alloc_counts(true);
      const auto before = test_tools::alloc_counts();
      auto r = StyleExport::read(enc(o), bytes);
      const auto used = test_tools::alloc_counts() - before;
      test_tools::arm_alloc_counts(false);
      ASSERT_FALSE(r) << text;
      EXPECT_EQ(r.error().message, text);
      // Nothing reserved for the counts: one map at most, and the error's text.
      EXPECT_LE(used.bytes, 2 * sizeof(ExportTagMap) + 512) << text;
    }
  }
}

TEST(Styles, GroupsReadTheirNamesChildrenAndRootKinds) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(order_name(o));
    // Plain groups keep their children in 0x28D3. For root 0x82 the first list is empty and the
    // next two are not: 0x80 is taken and 0x99 is not added to it. The root kind differs between
    // the two rounds only so that both values are covered.
    const auto read = dispatch({ob(0x80, 0xCA8B, {{0x28D2, kit::flagged(u"Headings", 0, o)}, {0x28D3, kit::u32_list({0x50, 0x81}, o)}}),
                                ob(0x81, 0xCA8B, {{0x28D2, {0}}}),
                                ob(0x82, 0xCA8C, {{0x28C2, words({kit::Order::big == o ? 0xCA0Du : 0xCA0Cu}, o)},
                                                  {0x28DC, kit::u32_list({}, o)}, {0x1B95A, kit::u32_list({0x80}, o)},
                                                  {0x2024E, kit::u32_list({0x99}, o)}}),
                                ob(0x83, 0x20241, {{0x104E5, kit::u32_list({0x84}, o)}})},
                               o);
    ASSERT_EQ(read.co.style_groups.size(), 4u);
    EXPECT_EQ(read.co.style_groups.at(0x80), (StyleGroup{0x80, "Headings", {0x50, 0x81}, std::nullopt}));
    // A name chunk of one zero byte and no child chunk still give a group, with an empty name and
    // no children.
    EXPECT_EQ(read.co.style_groups.at(0x81), (StyleGroup{0x81, "", {}, std::nullopt}));
    EXPECT_EQ(read.co.style_groups.at(0x82), (StyleGroup{0x82, "", {0x80}, o == Order::big ? 0xCA0Du : 0xCA0Cu}));
    // Class 0x20241 carries no kind chunk here, yet it counts as a root of kind 0. A plain group
    // has no root value at all, so 0 and absent must be kept apart.
    EXPECT_EQ(read.co.style_groups.at(0x83), (StyleGroup{0x83, "", {0x84}, 0u}));
  }
}

TEST(Styles, PruningKeepsEachGroupOnceAndAtMostAHundredDeep) {
  // The document is empty; the reader is needed only to collect the warnings that pruning reports.
  auto f = tests::doc({});
  Reader r(*f->db);
  std::map<std::uint32_t, StyleGroup> g;
  // Groups are put into the map directly, without a file, so that cycles and deep chains can be
  // written down in a few lines. A root value makes the group a starting point of the walk.
  auto add = [&](std::uint32_t uid, std::vector<std::uint32_t> children, std::optional<std::uint32_t> root = {}) {
    g[uid] = StyleGroup{uid, "", std::move(children), root};
  };
  // Two roots listing group 10; the later root is walked first and keeps it. Group 11 lists itself.
  add(1, {10, 500}, k_root_paragraph);
  add(2, {10, 11}, k_root_character);
  add(10, {501});
  add(11, {11, 502});
  // A chain of 101 groups below root 3: 1000 at depth 1 … 1100 at depth 101.
  add(3, {1000}, k_root_object);
  // Group 1000 + d is at depth d + 1 and lists the next one, so 1099 is at depth 100 and is the
  // last that may stay.
  for (std::uint32_t d = 0; d < 100; ++d) add(1000 + d, {1000 + d + 1});
  add(1100, {503});
  // A group no root reaches keeps its list.
  add(20, {20, 10});
  // Pruning changes the child lists in place. Entries such as 500 to 503 have no group in the map
  // and are left where they are.
  prune_style_groups(g, r);
  EXPECT_EQ(g.at(1).children, (std::vector<std::uint32_t>{500}));
  EXPECT_EQ(g.at(2).children, (std::vector<std::uint32_t>{10, 11}));
  EXPECT_EQ(g.at(11).children, (std::vector<std::uint32_t>{502}));
  EXPECT_EQ(g.at(1098).children, (std::vector<std::uint32_t>{1099}));
  // Group 1099 itself stays, but its only child would be at depth 101, so its list ends up empty.
  // Group 1098 one level up is untouched.
  EXPECT_TRUE(g.at(1099).children.empty());
  EXPECT_EQ(g.at(20).children, (std::vector<std::uint32_t>{20, 10}));
  // The order of the warnings shows the order of the walk: root 3 with the long chain, then root
  // 2, then root 1. That is why group 10 stays under root 2 and is removed from root 1.
  EXPECT_EQ(r.warnings(), (std::vector<std::string>{"style group 1100 is nested more than 100 deep; left out",
                                                     "style group 11 is listed twice; left out of group 11",
                                                     "style group 10 is listed twice; left out of group 1"}));
}

TEST(Styles, ObjectStyleFrameLayoutsByLength) {
  const Order o = Order::big;
  // Builds a zeroed frame record of n bytes and fills the fields that fit. The helpers copy to a
  // fixed offset without a bounds check, so each block of writes must stay within the length its
  // condition guarantees.
  auto frame = [&](std::size_t n) {
    Bytes b(n, 0);
    auto f64_at = [&](std::size_t at, double v) {
      const Bytes x = f64s({v}, o);
      std::copy(x.begin(), x.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    };
    auto u16_at = [&](std::size_t at, std::uint16_t v) {
      const Bytes x = u16s({v}, o);
      std::copy(x.begin(), x.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    };
    f64_at(0, 144);
    f64_at(8, 12);
    u16_at(32, 1);
    // Four insets of eight bytes each from offset 34, the last ending at 66, where the column
    // count begins.
    for (std::size_t i = 0; i < 4; ++i) f64_at(34 + 8 * i, double(i + 1));
    kit::put32(b, 66, 3, o);
    u16_at(70, 1);
    u16_at(74, 2);
    u16_at(76, 4);
    u16_at(82, 1);
    // The last field of this block is two bytes at 140 and ends exactly at 142. The flag at 130 is
    // left zero, which is the false in the expected minimum.
    if (n >= 142) {
      u16_at(116, 3);
      u16_at(118, 5);
      u16_at(120, 1);
      f64_at(122, 50);
      f64_at(132, 60);
      u16_at(140, 1);
    }
    // The block ends with a double at 154, so 162 bytes are just enough.
    if (n >= 162) {
      u16_at(144, 1);
      f64_at(146, 6);
      f64_at(154, 7);
    }
    // The column rule is a double at 190, a word at 198 and a double at 210, the last ending at
    // 218.
    if (n >= 222) {
      f64_at(190, 0.5);
      kit::put32(b, 198, 0x44, o);
      f64_at(210, 80);
    }
    return b;
  };
  // One round for each known length. Each longer layout keeps the offsets of the shorter ones and
  // adds groups of fields, so the common fields are expected to be the same every time.
  for (const std::size_t n : {106u, 142u, 162u, 222u}) {
    SCOPED_TRACE(n);
    const ObjectStyleFrame f = ObjectStyleFrame::read(enc(o), frame(n));
    EXPECT_EQ(f.fixed_column_width, 144);
    EXPECT_EQ(f.gutter, 12);
    EXPECT_EQ(f.insets, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_EQ(f.column_count, 3u);
    EXPECT_EQ(f.first_baseline, 4);
    ASSERT_TRUE(f.baseline_grid);
    EXPECT_TRUE(f.baseline_grid->custom);
    // The three-state flags are absent from the shortest layout although their bytes are there.
    EXPECT_EQ(f.balance_columns, n == 106 ? std::nullopt : std::optional(true));
    EXPECT_EQ(f.use_fixed_column_width, n == 106 ? std::nullopt : std::optional(true));
    EXPECT_EQ(f.vertical_justification, n == 106 ? std::nullopt : std::optional<std::uint16_t>(2));
    EXPECT_EQ(f.auto_sizing.has_value(), n >= 142);
    // The optional groups appear as a whole or not at all, depending on the length alone and not
    // on whether their bytes are zero.
    EXPECT_EQ(f.minimum, n >= 142 ? std::optional(ObjectStyleFrame::Minimum{true, 50, false, 60}) : std::nullopt);
    EXPECT_EQ(f.footnotes, n >= 162 ? std::optional(ObjectStyleFrame::Footnotes{true, 6, 7}) : std::nullopt);
    EXPECT_EQ(f.column_rule, n >= 222 ? std::optional(ObjectStyleFrame::ColumnRule{0.5, 0x44, 80}) : std::nullopt);
  }
  // Lengths must match exactly: one byte more or less than a known layout is already unknown, and
  // a longer record is not read as the next shorter layout.
  for (const std::size_t n : {0u, 105u, 107u, 141u, 143u, 161u, 221u, 223u}) EXPECT_FALSE(ObjectStyleFrame::known_length(n)) << n;
}

TEST(Styles, FixedRecordsGiveTheFieldsTheyReach) {
  const Order o = Order::little;
  const auto e = enc(o);
  // Anchor settings: 50 bytes stop before the anchor point's second code.
  Bytes anchor = cat({f64s({1.5, 0, 2.5}, o), Bytes(16, 0), u16s({1, 2, 3, 0, 1, 2, 9, 1, 0}, o)});
  const AnchorSettings a50 = AnchorSettings::read(e, std::span(anchor).first(50));
  EXPECT_EQ(a50.y_offset, 1.5);
  EXPECT_EQ(a50.x_offset, 2.5);
  EXPECT_EQ(a50.position, 1);
  EXPECT_EQ(a50.horizontal_reference, 2);
  EXPECT_EQ(a50.vertical_reference, 3);
  EXPECT_EQ(a50.horizontal_alignment, 1);
  // The first code, at 46, was within reach, but half an anchor point is not given; the pair needs
  // both codes.
  EXPECT_FALSE(a50.anchor_point);
  EXPECT_FALSE(a50.vertical_alignment);
  EXPECT_FALSE(a50.pin_position);
  const AnchorSettings a58 = AnchorSettings::read(e, anchor);
  EXPECT_EQ(a58.anchor_point, (std::pair<std::uint16_t, std::uint16_t>{0, 2}));
  EXPECT_EQ(a58.vertical_alignment, 9);
  EXPECT_EQ(a58.spine_relative, 1);
  EXPECT_EQ(a58.pin_position, 0);
  EXPECT_EQ(AnchorSettings::read(e, {}), AnchorSettings{});

  // Story settings need 16 bytes.
  const Bytes story = cat({u16s({1}, o), f64s({9}, o), u16s({0, 1, 2}, o)});
  EXPECT_EQ(StorySettings::read(e, story), (StorySettings{1, 9, 1, 2}));
  EXPECT_FALSE(StorySettings::read(e, std::span(story).first(15)));

  // Transform options: switches at 8-15, values from 16; each value needs its bytes and switch 1.
  const Bytes transform = cat({Bytes(8, 0), u16s({1, 1, 0, 1}, o), f64s({10, 20, 30, 40}, o)});
  // Nine bytes do not hold the switches and give no options at all. That differs from the next
  // case, where the options exist with every value unset.
  EXPECT_FALSE(transform_options(e, std::span(transform).first(9)));
  // The first switch is on, but its value takes bytes 16 to 23 and only 20 bytes are there.
  EXPECT_EQ(transform_options(e, std::span(transform).first(20)), TransformOptions{});
  EXPECT_EQ(transform_options(e, std::span(transform).first(32)), (TransformOptions{10, 20, std::nullopt, std::nullopt}));
  // The third value, 30, is in the bytes but stays unset because its switch is 0; the fourth keeps
  // its own position behind it.
  EXPECT_EQ(transform_options(e, transform), (TransformOptions{10, 20, std::nullopt, 40}));
}

TEST(Styles, ObjectStylesThroughTheDispatcher) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(order_name(o));
    // Thirty bytes of lead-in and six doubles make 78 bytes, so the copy cut to 77 for style 0x91
    // falls one byte short.
    const Bytes flex = cat({Bytes(30, 0), f64s({1, 2, 3, 4, 5, 6}, o)});
    const Bytes attrs = kit::attr_list({{0x1B900, {{1, words({3}, o)}}}}, o, true);
    // Style 0x90 has each part in readable form, 0x91 has parts that are too short or of unknown
    // length, 0x92 has attributes but no name chunk, and 0x93 has a good name with a category
    // count of 1000 and no entries.
    const auto read = dispatch(
        {ob(0x90, 0x1B901,
            {{0x1B907, kit::object_style_name(0x91, u"Framed", false, 0x00410008, o)},
             {0x1B92B, attrs},
             {0x1B924, Bytes(106, 0)},
             {0x285B, Bytes(16, 0)},
             {0x50F28, u16s({1}, o)},
             {0x1E244, flex},
             {0x1B92E, kit::u32_list({112947, 112948}, o)},
             {0x1B946, words({0x50}, o)},
             {0x1B94D, u16s({1}, o)},
             {0x2800, Bytes(8, 0)},
             {0x1E234, Bytes(48, 0)}}),
         ob(0x91, 0x1B901,
            {{0x1B907, kit::object_style_name(0, u"Basic", true, std::nullopt, o)},
             {0x1B924, Bytes(141, 0)},
             {0x1E244, Bytes(flex.begin(), flex.begin() + 77)},
             {0x1B92C, u16s({4}, o)}}),
         ob(0x92, 0x1B901, {{0x1B92B, attrs}}),
         ob(0x93, 0x1B901, {{0x1B907, kit::object_style_name(0, u"Bad", false, {}, o)}, {0x1B92E, words({1000}, o)}})},
        o);
    // Only 0x90 and 0x91 remain. The style without a name chunk disappears without a warning,
    // while the bad category list takes its whole style with it.
    ASSERT_EQ(read.co.object_styles.size(), 2u);
    const ObjectStyle& s = read.co.object_styles.at(0x90);
    EXPECT_EQ(s.name, "Framed");
    EXPECT_FALSE(s.builtin);
    EXPECT_EQ(s.based_on, 0x91u);
    EXPECT_EQ(s.shortcut, 0x00410008u);
    EXPECT_EQ(s.attrs.records.size(), 1u);
    ASSERT_TRUE(s.text_frame);
    // The frame keeps the length of its record, since the length decides which fields it has.
    EXPECT_EQ(s.text_frame->length, 106u);
    EXPECT_TRUE(s.story);
    EXPECT_EQ(s.story_direction, 1);
    EXPECT_EQ(s.flex_layout, (FlexLayout{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.categories, (std::vector<std::uint32_t>{112947, 112948}));
    EXPECT_EQ(s.paragraph_style, 0x50u);
    EXPECT_EQ(s.apply_next_paragraph_style, 1);
    // The 8-byte chunk 0x2800 reaches the vertical offset and nothing after it. The 48 zero bytes
    // of 0x1E234 have all four switches off, so the transform options are there but empty.
    EXPECT_EQ(s.anchor.y_offset, 0);
    EXPECT_FALSE(s.anchor.x_offset);
    EXPECT_EQ(s.transform, TransformOptions{});

    const ObjectStyle& b = read.co.object_styles.at(0x91);
    EXPECT_EQ(b.name, "Basic");
    EXPECT_TRUE(b.builtin);
    EXPECT_FALSE(b.based_on);
    EXPECT_FALSE(b.shortcut);
    EXPECT_FALSE(b.text_frame);
    // Unlike the frame of 141 bytes, the short flex record is dropped without a warning; the count
    // of three warnings below depends on it.
    EXPECT_FALSE(b.flex_layout);
    // With no anchor chunk at all, the style gets the default settings instead of a set of absent
    // fields.
    EXPECT_EQ(b.anchor, AnchorSettings::defaults());
    EXPECT_TRUE(b.transparency_attrs.records.empty());

    EXPECT_EQ(read.warnings.size(), 3u);
    EXPECT_TRUE(read.warnings.at(0).starts_with("object style 145, transparency: attribute list left out: ")) << read.warnings.at(0);
    EXPECT_EQ(read.warnings.at(1), "object style 145: text frame settings of 141 bytes are not known; left out");
    EXPECT_TRUE(read.warnings.at(2).starts_with("object 147 (class 0x1b901) left out: corrupt database: list of 1000")) << read.warnings.at(2);
  }
}

TEST(Styles, TocStylesReadAsManyOptionsAsTheVersionStores) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(order_name(o));
    // The entry and the record give nearly every field a different value, so a shift by one field
    // is noticed in the comparison below.
    const kit::TocEntryRecord entry{.name = u"Heading 1", .format_style = 0x50, .level = 2, .position = 1,
                                    .page_number_style = 0x51, .separator = u"\t", .separator_style = 0x52};
    const kit::TocRecord with_entries{.name = u"Contents", .title = u"Table", .include_book = 1, .bookmarks = 1,
                                      .title_style = 0x53, .options = {1, 2, 1, 1}, .entries = std::vector{entry}};
    const Bytes bytes = kit::toc_record(with_entries, o);
    Bytes extra = bytes;
    extra.push_back(0);
    // The version is given twice on purpose: it is written into the document and passed to
    // toc_styles, where it decides how many options are read. List and warnings are returned by
    // value because the file and the reader end with this call.
    auto toc = [&](std::uint32_t major, std::vector<kit::DocObject> objects) {
      kit::Description d;
      d.order = o;
      d.major = major;
      d.objects = std::move(objects);
      auto f = tests::open(d);
      Reader r(*f->db);
      // The styles must be read before the warnings are taken, as reading is what produces them.
      auto list = r.toc_styles(major);
      return std::pair{list, r.warnings()};
    };
    // Version 13 reads four options, then the entries.
    const auto [v13, w13] = toc(13, {ob(0xA2, 0x11605, {{0x11605, extra}}), ob(0xA1, 0x11605, {{0x11605, bytes}})});
    ASSERT_EQ(v13.size(), 2u);
    const TocStyle& t = v13[0];
    EXPECT_EQ(t.uid, 0xA1u);
    EXPECT_EQ(t.name, "Contents");
    EXPECT_EQ(t.title, "Table");
    EXPECT_TRUE(t.include_book_documents);
    EXPECT_TRUE(t.create_bookmarks);
    EXPECT_EQ(t.title_style, 0x53u);
    EXPECT_EQ(t.options, (std::vector<std::uint16_t>{1, 2, 1, 1}));
    EXPECT_EQ(t.entries, (std::vector<TocEntry>{{false, "Heading 1", 0x50, 2, 1, 0x51, "\t", 0x52}}));
    // One byte past the entries drops them with the warning.
    EXPECT_TRUE(v13[1].entries.empty());
    EXPECT_EQ(w13, std::vector<std::string>{"TOC style 162: entries left out"});
    // Version 8 reads two options, so the entries start four bytes early and do not parse.
    const auto [v8, w8] = toc(8, {ob(0xA1, 0x11605, {{0x11605, bytes}})});
    ASSERT_EQ(v8.size(), 1u);
    EXPECT_EQ(v8[0].options, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_TRUE(v8[0].entries.empty());
    EXPECT_EQ(w8, std::vector<std::string>{"TOC style 161: entries left out"});
    // A record that ends after its options has no entries and no warning; one cut in its title is left out.
    kit::TocRecord bare = with_entries;
    // Resetting the entries makes the kit end the record after the options, unlike an empty list.
    // Version 9 reads three options, so three are written.
    bare.entries.reset();
    bare.options = {1, 2, 1};
    const Bytes cut(bytes.begin(), bytes.begin() + 20);
    const auto [v9, w9] = toc(9, {ob(0xA1, 0x11605, {{0x11605, kit::toc_record(bare, o)}}), ob(0xA3, 0x11605, {{0x11605, cut}})});
    ASSERT_EQ(v9.size(), 1u);
    EXPECT_EQ(v9[0].options, (std::vector<std::uint16_t>{1, 2, 1}));
    ASSERT_EQ(w9.size(), 1u);
    EXPECT_TRUE(w9[0].starts_with("TOC style 163 left out: ")) << w9[0];
  }
}

TEST(Styles, StrokeStylesNeedTheirExactLengths) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(order_name(o));
    // One byte more than the dash data needs, enough to have the style refused, as the length must
    // match exactly.
    Bytes long_dash = kit::dashed_data({4, 2}, 3, 1, o);
    long_dash.push_back(0);
    Bytes huge = kit::dashed_data({4, 2}, 3, 1, o);
    // The count is the first word. With 0xFFFFFFFF in it, a needed size worked out in 32 bits
    // would overflow, so the comparison with the real length has to hold for such counts too.
    kit::put32(huge, 0, 0xFFFFFFFF, o);
    // Striped and dashed styles have different classes and different chunks for name and data.
    // Object 0xB4 has dash data but no name and must be refused as well.
    auto f = tests::doc({ob(0xB3, 0xB016, {{0xB023, kit::flagged(u"Stripes", 0, o)}, {0xB002, kit::striped_data({0, 0.2, 0.4, 0.6, 0.8, 1}, o)}}),
                         ob(0xB1, 0x5A43, {{0x5A48, kit::flagged(u"Dashes", 0, o)}, {0x5A4F, kit::dashed_data({4, 2}, 3, 1, o)}}),
                         ob(0xB2, 0x5A43, {{0x5A48, kit::flagged(u"Long", 0, o)}, {0x5A4F, long_dash}}),
                         ob(0xB4, 0x5A43, {{0x5A4F, kit::dashed_data({1}, 0, 0, o)}}),
                         ob(0xB5, 0x5A43, {{0x5A48, kit::flagged(u"Huge", 0, o)}, {0x5A4F, huge}})},
                        o);
    Reader r(*f->db);
    const auto list = r.stroke_styles();
    // Both classes end up in one list ordered by uid, although the striped style comes first in
    // the document. The 3 and 1 passed to dashed_data come back in the order 1, 3, and a striped
    // style has 0 for both.
    EXPECT_EQ(list, (std::vector<StrokeStyle>{{0xB1, "Dashes", true, {4, 2}, 1, 3},
                                              {0xB3, "Stripes", false, {0, 0.2, 0.4, 0.6, 0.8, 1}, 0, 0}}));
    EXPECT_EQ(r.warnings(), (std::vector<std::string>{"stroke style 178 left out", "stroke style 180 left out",
                                                       "stroke style 181 left out"}));
  }
}

/// A document of styles, groups, object and TOC styles in one byte order.
std::vector<kit::DocObject> described(Order o) {
  // The styles set no GUID, because it is read from little-endian files only and would make the
  // two dumps differ. Group 0x80 lists itself so that the assembled document has something to
  // prune. The two TOC options must agree with the default version of the kit's description, or
  // the entry would be lost.
  return {style(0x50, {.next = 0x51, .name = u"Body", .paragraph = 1, .preview = 0x60, .key = 0x41}, o,
                {{0x23F, kit::attr_list({{0x5A4, {{1, words({7}, o)}}}}, o, true)}}),
          style(0x51, {.based_on = 0x50, .name = u"Next", .paragraph = 1}, o),
          ui_color(0x60, 0.1, 0.2, 0.3, o),
          ob(0x82, 0xCA8C, {{0x28C2, words({0xCA0C}, o)}, {0x28DC, kit::u32_list({0x50, 0x80}, o)}}),
          ob(0x80, 0xCA8B, {{0x28D2, kit::flagged(u"Group", 0, o)}, {0x28D3, kit::u32_list({0x51, 0x80}, o)}}),
          ob(0x90, 0x1B901, {{0x1B907, kit::object_style_name(0, u"Frame", false, 7, o)}, {0x1B924, Bytes(222, 0)}}),
          ob(0xA1, 0x11605, {{0x11605, kit::toc_record({.name = u"Contents", .options = {0, 2},
                                                        .entries = std::vector<kit::TocEntryRecord>{{.name = u"Body"}}}, o)}}),
          ob(0xB1, 0x5A43, {{0x5A48, kit::flagged(u"Dashes", 0, o)}, {0x5A4F, kit::dashed_data({4, 2}, 3, 1, o)}})};
}

TEST(Styles, BothByteOrdersAndUnknownObjectsGiveTheSameModel) {
  // Runs the whole reading, from file to document, with the kit's default version. The check is an
  // EXPECT because a fatal assertion cannot be used in a function that returns a value; on failure
  // an empty document is returned, so nothing is dereferenced.
  auto model = [](std::vector<kit::DocObject> objects, Order o) {
    kit::Description d;
    d.order = o;
    d.objects = std::move(objects);
    auto f = tests::open(d);
    Reader r(*f->db);
    auto doc = r.document(d.major, d.minor);
    EXPECT_TRUE(doc);
    return doc ? std::move(*doc) : model::document::Document{};
  };
  const auto little = model(described(Order::little), Order::little);
  std::vector<kit::DocObject> noisy = described(Order::little);
  // The object holds a well-formed style record under an unknown class. It must not turn into a
  // style, as the class decides and not the chunk.
  noisy.push_back(ob(0x95, 0x12345, {{0x230, kit::style_record({.name = u"Not a style"}, Order::little)}}));
  // The first object is style 0x50, so this unknown chunk sits beside chunks that must still be
  // read.
  noisy[0].chunks.push_back({0x7777, Bytes(9, 2)});
  for (const auto& [label, other] : {std::pair{"big-endian", model(described(Order::big), Order::big)},
                                     std::pair{"unknown chunks and classes", model(noisy, Order::little)}}) {
    SCOPED_TRACE(label);
    // Comparing the dumps covers the whole model at once. The counts below are needed too, since
    // two empty documents would also be equal.
    EXPECT_EQ(tests::dump(other), tests::dump(little));
  }
  EXPECT_EQ(little.styles.size(), 2u);
  EXPECT_EQ(little.style_groups.size(), 2u);
  EXPECT_EQ(little.object_styles.at(0x90).name, "Frame");
  ASSERT_EQ(little.toc_styles.size(), 1u);
  EXPECT_EQ(little.toc_styles[0].entries.size(), 1u);
  EXPECT_EQ(little.stroke_styles.size(), 1u);
  // The group listing itself was pruned in the assembly.
  EXPECT_EQ(little.style_groups.at(0x80).children, (std::vector<std::uint32_t>{0x51}));
  ASSERT_FALSE(little.warnings.empty());
  // Warnings from pruning reach the finished document and not only the reader. Group 0x80 is 128
  // in decimal, and it is named twice because it lists itself.
  EXPECT_EQ(little.warnings.front(), "style group 128 is listed twice; left out of group 128");
}

}  // namespace
}  // namespace vt::indd
