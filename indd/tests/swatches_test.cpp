// Swatches and the small resources through the class-object dispatcher and the document assembly:
// colours, tints, mixed inks, gradients, inks, colour groups, XML tags, articles and assignments,
// with their IDML names, references and values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/tests/tool_run.h"
#include "indd/document.h"
#include "indd/tests/kit/swatches.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
using namespace model::color;
using tests::ob;

const char* order_name(Order o) { return o == Order::big ? "big-endian" : "little-endian"; }

using Read = tests::Dispatched;
using tests::dispatch;

model::document::Document assemble(kit::Description d) {
  auto f = tests::open(d);
  Reader r(*f->db);
  auto doc = r.document(d.major, d.minor);
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().text());
  return doc ? std::move(*doc) : model::document::Document{};
}

bool has(const std::vector<std::string>& list, std::string_view text) { return std::ranges::find(list, text) != list.end(); }

TEST(Swatches, EveryKindThroughTheDispatcherInBothByteOrders) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(order_name(o));
    // A mixed-ink group (model 3 with its inks and spot colours, and a tint chunk) and a member
    // naming it through its base chunk.
    Bytes inks;
    kit::append_bytes(inks, kit::u32_list({0x40, 0x41}, o));
    const std::vector<kit::DocObject> objects{
        kit::color_object(0x10, {.name = u"Red", .creator = 99, .space = 5, .values = {1, 0, 0.5}, .model = 0}, o),
        kit::color_object(0x1A2B, {.name = u"", .flags = 2, .space = 6, .values = {0, 0.5, 1, 0.25},
                                   .alternate = std::pair{7u, std::vector<double>{50, 1, 2}}, .model = 1,
                                   .tint = std::pair{100.0, 2u}},
                          o),
        kit::color_object(0x12, {.name = u"Black", .builtin = true, .space = 6, .values = {0, 0, 0, 1}}, o),
        kit::tint_object(0x20, 0x10, 50, 0, o),
        kit::color_object(0x30, {.name = u"Mix", .space = 9, .values = {0.5, 0.5}, .model = 3, .tint = std::pair{0.0, 0u},
                                 .model_tail = inks, .spots = std::vector<std::uint32_t>{0x42}},
                          o),
        kit::color_object(0x31, {.name = u"Mix 1", .space = 9, .values = {0.2, 0.8}, .base = 0x30}, o),
        kit::gradient_object(0x50, u"Fade", {{0x10, 0, 0.5}, {0x12, 1, 0}}, 2, o),
        kit::ink_object(0x40, {.name = u"Process Cyan", .builtin = true, .density = 0.61, .trap_order = 0, .frequency = 150,
                               .angle = 15, .process = 1},
                        o),
        kit::color_group_object(0x60, u"Brand", {0x10, 0x20}, o),
        kit::xml_tag_object(0x70, u"Root", 0x71, o),
        kit::ui_color_object(0x71, 0.25, 0.5, 1, o),
        ob(0x80, 0x6E0B),
        ob(0x90, 0x12345, {{0x1F10, Bytes(8, 1)}}),
    };
    const Read read = dispatch(objects, o);
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();

    // The class table lists objects by uid.
    ASSERT_EQ(read.co.colors.size(), 3u);
    const Color& red = read.co.colors[0];
    EXPECT_EQ(red.uid, 0x10u);
    EXPECT_EQ(red.name, "Red");
    EXPECT_EQ(red.creator_id, 99u);
    EXPECT_EQ(red.flags, (SwatchFlags{true, true, true}));
    EXPECT_EQ(red.idml_values(), (std::vector<double>{255, 0, 127.5}));
    const Color& unnamed = read.co.colors[2];
    EXPECT_EQ(unnamed.flags, (SwatchFlags{false, true, false}));
    EXPECT_EQ(unnamed.model, 1u);
    EXPECT_EQ(unnamed.override_code, 2u);
    EXPECT_EQ(unnamed.alternate, (Alternate{7, {50, 1, 2}}));
    EXPECT_EQ(unnamed.idml_values(), (std::vector<double>{0, 50, 100, 25}));
    EXPECT_EQ(read.co.colors[1].idml_name(), "$ID/Black");

    ASSERT_EQ(read.co.tints.size(), 1u);
    EXPECT_EQ(read.co.tints[0].base, 0x10u);
    EXPECT_EQ(read.co.tints[0].value, 50);

    ASSERT_EQ(read.co.mixed_inks.size(), 2u);
    const MixedInk& group = read.co.mixed_inks[0];
    EXPECT_TRUE(group.is_group);
    EXPECT_FALSE(group.member);
    EXPECT_EQ(group.inks, (std::vector<std::uint32_t>{0x40, 0x41}));
    EXPECT_EQ(group.spot_colors, (std::vector<std::uint32_t>{0x42}));
    const MixedInk& member = read.co.mixed_inks[1];
    EXPECT_TRUE(member.member);
    EXPECT_FALSE(member.is_group);
    EXPECT_EQ(member.group, 0x30u);
    EXPECT_EQ(member.inks, group.inks);
    EXPECT_EQ(member.values, (std::vector<double>{0.2, 0.8}));

    ASSERT_EQ(read.co.gradients.size(), 1u);
    const Gradient& g = read.co.gradients[0];
    EXPECT_EQ(g.name, "Fade");
    EXPECT_EQ(g.type_name(), "Radial");
    EXPECT_EQ(g.stops, (std::vector<GradientStop>{{0, 0.5, 0x10}, {1, 0, 0x12}}));
    EXPECT_EQ(g.idml_midpoint(1), 50.0);

    ASSERT_EQ(read.co.inks.size(), 1u);
    const Ink& ink = read.co.inks[0];
    EXPECT_EQ(ink.name, (object::Name{"Process Cyan", true}));
    EXPECT_EQ(ink.neutral_density, 0.61);
    EXPECT_EQ(ink.trap_order, 1u);
    EXPECT_EQ(ink.frequency, 150);
    EXPECT_EQ(ink.angle, 15);
    EXPECT_EQ(ink.convert_to_process, true);

    ASSERT_EQ(read.co.color_groups.count(0x60), 1u);
    EXPECT_EQ(read.co.color_groups.at(0x60).name, "Brand");
    EXPECT_EQ(read.co.color_groups.at(0x60).members, (std::vector<std::uint32_t>{0x10, 0x20}));

    ASSERT_EQ(read.co.xml_tags.size(), 1u);
    EXPECT_EQ(read.co.xml_tags[0].name, "Root");
    EXPECT_EQ(read.co.xml_tags[0].color, (model::reader::Rgb{0.25, 0.5, 1}));
    EXPECT_EQ(read.co.xml_tag_names.at(0x70), "Root");

    // Tints get their reference once named in the assembly; the object of another class none.
    EXPECT_EQ(read.co.swatch_refs, (std::map<std::uint32_t, std::string>{{0x10, "Color/Red"},
                                                                         {0x12, "Color/Black"},
                                                                         {0x30, "MixedInkGroup/Mix"},
                                                                         {0x31, "MixedInk/Mix 1"},
                                                                         {0x50, "Gradient/Fade"},
                                                                         {0x80, "Swatch/None"},
                                                                         {0x1A2B, "Color/u1a2b"}}));
  }
}

/// Calls `f(entry offset)` for every entry of every leaf of tree `tree` of a built file.
template <class F>
void each_entry(const kit::Built& built, int tree, F f) {
  for (const std::uint32_t page : built.leaves[tree]) {
    const std::size_t base = std::size_t{page} * kit::k_page;
    const std::uint32_t count = kit::get_le32(built.bytes, base);
    for (std::uint32_t i = 0; i < count; ++i) f(base + 4 + 16 * std::size_t{i});
  }
}

// A class table naming one colour 10,000 times decodes it once; a fetch that fails ends the walk
// with the fetch's error.
TEST(Swatches, TheDispatcherDecodesEachObjectOnceAndAFailedFetchEndsIt) {
  const Order o = Order::little;
  kit::Description d;
  d.order = o;
  d.objects.push_back(kit::color_object(0x10, {.name = u"Red", .values = {1, 0, 0}}, o));
  for (std::uint32_t uid = 0x100; uid < 0x100 + 10'000; ++uid) d.objects.push_back(ob(uid, 0x201));
  kit::Built built = kit::document(d);
  std::size_t patched = 0;
  each_entry(built, 1, [&](std::size_t at) {
    kit::put_le32(built.bytes, at + 4, 0x10);
    kit::put_le32(built.bytes, at + 8, kit::k_swatch_class);
    ++patched;
  });
  ASSERT_GT(patched, 10'000u);
  {
    auto f = tests::open(built.bytes);
    Reader r(*f->db);
    ASSERT_EQ(f->db->classes().size(), patched);
    auto co = r.class_objects();
    ASSERT_TRUE(co) << co.error().text();
    EXPECT_EQ(co->colors.size(), 1u);
    EXPECT_EQ(r.objects_fetched(), 1u);
    EXPECT_TRUE(r.warnings().empty());
  }
  // The colour's index entry now names its second segment only.
  kit::Built broken = kit::document(d);
  each_entry(broken, 0, [&](std::size_t at) {
    if (kit::get_le32(broken.bytes, at + 4) == 0x10) kit::put_le32(broken.bytes, at, 2);
  });
  auto f = tests::open(broken.bytes);
  Reader r(*f->db);
  auto co = r.class_objects();
  ASSERT_FALSE(co);
  EXPECT_EQ(co.error().text(), "corrupt database: object 16 is missing segment 1");
}

TEST(Swatches, TheAssemblyNamesTintsOrdersGroupsAndReadsArticles) {
  const Order o = Order::little;
  kit::Description d;
  d.order = o;
  d.root_chunks.push_back({0x21B03, kit::u32_list({0xA0, 0xA1, 0xA0, 0x10, 0xA2, 0xA3}, o)});
  d.objects = {
      kit::color_object(0x10, {.name = u"Red", .values = {1, 0, 0}}, o),
      kit::color_object(0x11, {.name = u"Black", .space = 6, .values = {0, 0, 0, 1}, .tint = std::pair{100.0, 2u}}, o),
      kit::color_object(0x12, {.name = u"", .values = {0, 1, 0}}, o),
      kit::tint_object(0x20, 0x10, 50, 0, o),
      kit::tint_object(0x21, 0x10, 1e-05, 0, o),
      kit::tint_object(0x22, 0x11, 25, 0, o),
      kit::tint_object(0x23, 0x12, 40, 0, o),
      kit::tint_object(0x24, 0x99, 40, 0, o),
      // Neither kind: base 0, or a negative value.
      kit::tint_object(0x25, 0, 40, 0, o),
      kit::tint_object(0x26, 0x10, -1, 0, o),
      kit::color_group_object(0x60, u"Second", {}, o),
      kit::color_group_object(0x61, u"First", {0x10}, o),
      kit::color_group_object(0x62, u"Unlisted", {}, o),
      kit::color_group_order(0x68, {0x61, 0x60, 0x99}, o),
      kit::article_object(0xA0, u"Lead", std::vector<std::uint32_t>{5, 3}, o),
      kit::article_object(0xA1, u"Bare", std::nullopt, o),
      ob(0xA2, kit::k_article_class),
      ob(0xA3, kit::k_article_class, {{0x13C, Bytes{0, 2, 0, 9, 0}}}),
      ob(0xB2, 0x1BE01),
      ob(0xB1, 0x1BE01),
  };
  const auto doc = assemble(d);
  ASSERT_EQ(doc.tints.size(), 3u);
  EXPECT_EQ(doc.tints[0].name, "Red 50%");
  EXPECT_EQ(doc.tints[0].reference, "Tint/Red 50%25");
  EXPECT_EQ(doc.tints[1].name, "Red 1e-05%");
  EXPECT_EQ(doc.tints[2].name, "[Black] 25%");
  EXPECT_EQ(doc.swatch_refs.at(0x20), "Tint/Red 50%25");
  EXPECT_EQ(doc.swatch_refs.at(0x22), "Tint/[Black] 25%25");
  for (const std::uint32_t left_out : {0x23u, 0x24u, 0x25u, 0x26u}) EXPECT_EQ(doc.swatch_refs.count(left_out), 0u) << left_out;
  EXPECT_TRUE(has(doc.warnings, "tint 35: left out: base colour 18 has no name"));
  EXPECT_TRUE(has(doc.warnings, "tint 36: left out: base colour 153 has no name"));

  ASSERT_EQ(doc.color_groups.size(), 2u);
  EXPECT_EQ(doc.color_groups[0].name, "First");
  EXPECT_EQ(doc.color_groups[1].name, "Second");

  EXPECT_EQ(doc.articles, (std::vector<model::document::Article>{{"Lead", {5, 3}, 0xA0}, {"Bare", {}, 0xA1}}));
  EXPECT_TRUE(has(doc.warnings, "article 162 left out: no name"));
  EXPECT_TRUE(std::ranges::any_of(doc.warnings, [](const std::string& w) { return w.starts_with("article 163 left out: "); }));
  EXPECT_EQ(doc.assignments, (std::vector<std::uint32_t>{0xB1, 0xB2}));
}

TEST(Swatches, NamesReferencesAndValuesAsIdmlWritesThem) {
  const auto color = [](std::string name, std::uint32_t space, std::vector<double> values) {
    Color c;
    c.uid = 0x1A2B;
    c.name = std::move(name);
    c.space_code = space;
    c.values = std::move(values);
    return c;
  };
  struct Row {
    Color c;
    std::string reference;
    std::vector<double> values;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<Row> rows{
      {color("50%: a", 5, {0, 1, 0.5}), "Color/50%25%3a a", {0, 255, 127.5}},
      {color("", 6, {0.1, 0.2, 0.3, 0.4}), "Color/u1a2b", {10, 20, 30, 40}},
      {color("a\rb%3a", 14, {0.5, 1, 1}), "Color/a%0db%253a", {0, 255, 255}},
      {color("Hsb", 14, {-0.25, 1, 1}), "Color/Hsb", {127.5, 0, 255}},
      {color("Two", 14, {0.5, 1}), "Color/Two", {0.5, 1}},
      {color("Lab", 7, {50, -20, 30}), "Color/Lab", {50, -20, 30}},
      {color("Other", 8, {0.5}), "Color/Other", {0.5}},
      {color("Bad", 5, {nan, 1, 0}), "Color/Bad", {0, 0, 0}},
      {color("Bad hue", 14, {inf, 1, 1}), "Color/Bad hue", {0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.reference);
    EXPECT_EQ(r.c.reference(), r.reference);
    EXPECT_EQ(r.c.idml_values(), r.values);
  }
  EXPECT_FALSE(rows[7].c.finite());
  EXPECT_TRUE(rows[6].c.finite());

  Color alt = color("A", 6, {0, 0, 0, 1});
  using Pair = std::optional<std::pair<std::string, std::vector<double>>>;
  EXPECT_EQ(alt.idml_alternate(), (Pair{{"NoAlternateColor", {}}}));
  for (const auto& [code, want] : {std::pair{3u, Pair{{"NoAlternateColor", {}}}}, std::pair{7u, Pair{{"LAB", {1, 2}}}},
                                   std::pair{6u, Pair{{"CMYK", {100, 50}}}}, std::pair{5u, Pair{}}}) {
    alt.alternate = Alternate{code, code == 6 ? std::vector<double>{1, 0.5} : std::vector<double>{1, 2}};
    EXPECT_EQ(alt.idml_alternate(), want) << code;
  }

  const Color black = [&] {
    Color c = color("Black", 6, {});
    c.override_code = 2;
    return c;
  }();
  const Tint t{.uid = 1, .base = 0x1A2B, .value = 50, .override_code = 0};
  EXPECT_EQ(Tint::idml_name(t, black), "[Black] 50%");
  EXPECT_EQ(Tint::reference(t, color("a:b", 5, {})), "Tint/a%3ab 50%25");
  EXPECT_EQ(Tint::named(1e-05, "X"), "X 1e-05%");
  EXPECT_EQ(Tint::named(12.5, "X"), "X 12.5%");

  Gradient g;
  g.uid = 0xAB;
  EXPECT_EQ(g.reference(), "Gradient/uab");
  g.name = "G:1";
  g.builtin = true;
  EXPECT_EQ(g.reference(), "Gradient/G%3a1");
  EXPECT_EQ(g.idml_name(), "$ID/G:1");
  // Midpoints at 13 and 87 are kept, just past them left out, as are NaN and a zero-width gap.
  struct Mid {
    double location_b, midpoint_a;
    std::optional<double> want;
  };
  for (const Mid& m : std::vector<Mid>{{1, 0.5, 50.0},
                                       {1, 0.1, std::nullopt},
                                       {1, 0.13, 13.0},
                                       {1, 0.87, 87.0},
                                       {1, 0.1299999, std::nullopt},
                                       {1, 0.8700001, std::nullopt},
                                       {0, 0.5, std::nullopt},
                                       {1, nan, std::nullopt},
                                       {4, 1, 25.0}}) {
    g.stops = {{0, m.midpoint_a, 1}, {m.location_b, 0, 2}};
    EXPECT_EQ(g.idml_midpoint(1), m.want) << m.location_b << " " << m.midpoint_a;
  }
  EXPECT_EQ(g.idml_midpoint(0), std::nullopt);
  EXPECT_EQ(g.idml_midpoint(2), std::nullopt);

  MixedInk mix;
  mix.name = "M%";
  EXPECT_EQ(mix.reference(), "MixedInk/M%25");
  mix.is_group = true;
  EXPECT_EQ(mix.reference(), "MixedInkGroup/M%25");

  EXPECT_EQ(space_name(Space::hsb), "RGB");
  EXPECT_EQ(space_name(Space::other), "CMYK");
  EXPECT_EQ(model_name(2), "Registration");
  EXPECT_EQ(model_name(3), std::nullopt);
  EXPECT_EQ(override_name(4), "Hiddenreserved");
  EXPECT_EQ(override_name(5), "Normal");
}

TEST(Swatches, HsbToRgbAgreesWithPythonColorsys) {
  const auto lines = test_tools::python_lines(R"(
import colorsys, random
random.seed(7)
for _ in range(10000):
    h, s, v = random.random(), random.random(), random.random()
    r, g, b = colorsys.hsv_to_rgb(h, s, v)
    print(' '.join(x.hex() for x in (h, s, v, r, g, b)))
)");
  ASSERT_EQ(lines.size(), 10000u);
  for (const std::string& line : lines) {
    const char* p = line.c_str();
    double x[6];
    for (double& v : x) v = std::strtod(p, const_cast<char**>(&p));
    const std::vector<double> rgb = hsb_to_rgb(x[0], x[1], x[2]);
    ASSERT_EQ(rgb.size(), 3u);
    for (int i = 0; i < 3; ++i) ASSERT_DOUBLE_EQ(rgb[static_cast<std::size_t>(i)], x[3 + i]) << line;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const double h : {nan, inf, -inf}) EXPECT_EQ(hsb_to_rgb(h, 1, 1), (std::vector<double>{0, 0, 0})) << h;
  EXPECT_EQ(hsb_to_rgb(0.5, nan, 1), (std::vector<double>{0, 0, 0}));
  // Whole turns are dropped and a negative hue counts back from a full turn.
  EXPECT_EQ(hsb_to_rgb(2.5, 1, 1), hsb_to_rgb(0.5, 1, 1));
  EXPECT_EQ(hsb_to_rgb(-0.75, 1, 1), hsb_to_rgb(0.25, 1, 1));
  // A hue a hair below zero rounds up to a full turn: the last sector, not past it.
  EXPECT_EQ(hsb_to_rgb(-1e-20, 1, 1), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(hsb_to_rgb(-1e300, 1, 1).size(), 3u);
}

TEST(Swatches, BrokenRecordsAreLeftOutWithTheirObjectNamed) {
  const Order o = Order::little;
  Bytes long_count;
  kit::append32(long_count, 5, o);
  kit::append16(long_count, 3, o);
  kit::append_f64(long_count, 1, o);
  kit::append_f64(long_count, 1, o);
  auto broken_values = kit::color_object(812, {.name = u"Short", .values = {}}, o);
  broken_values.chunks[1].data = long_count;  // three values announced, two stored
  auto broken_gradient = kit::gradient_object(813, u"G", {{1, 0, 0.5}}, 0, o);
  kit::put32(broken_gradient.chunks[0].data, 0, 0xFFFF, o);  // 65,535 stops in a chunk of one
  auto broken_mix = kit::color_object(814, {.name = u"Mix", .space = 9, .values = {}, .model = 3}, o);
  const Read read = dispatch(
      {broken_values, broken_gradient, broken_mix,
       kit::color_object(815, {.name = u"Kept", .values = {0, 0, 0}, .model = 7}, o),
       kit::color_object(816, {.name = u"NaN", .values = {std::numeric_limits<double>::quiet_NaN(), 0, 0}}, o),
       kit::gradient_object(817, u"Narrow", {{1, 0, 0.1}, {2, 1, 1.5}, {3, 2, 0}}, 0, o),
       kit::ink_object(818, {.name = u"Low", .density = 0.0009, .length = 50}, o),
       kit::ink_object(819, {.name = u"Short", .length = 47}, o),
       kit::ink_object(820, {.name = u"Edge", .density = 10, .trap_order = 4, .length = 48}, o),
       kit::ink_object(821, {.name = u"Other byte", .process = 2}, o)},
      o);
  ASSERT_GE(read.warnings.size(), 3u);
  EXPECT_TRUE(read.warnings[0].starts_with("object 812 (class 0x1f05) left out: ")) << read.warnings[0];
  EXPECT_TRUE(read.warnings[1].starts_with("object 813 (class 0x5503) left out: ")) << read.warnings[1];
  EXPECT_TRUE(read.warnings[2].starts_with("object 814 (class 0x1f05) left out: ")) << read.warnings[2];
  for (const char* w : {"colour 815: colour model code 7 is not known; left out", "colour 816 has unreadable values; written as 0",
                        "gradient 817: midpoint before stop 1 is not within 13–87 %; left out",
                        "ink 818: neutral density is outside 0.001–10; left out"})
    EXPECT_TRUE(has(read.warnings, w)) << w;
  EXPECT_EQ(read.warnings.size(), 7u);
  ASSERT_EQ(read.co.colors.size(), 2u);
  EXPECT_EQ(read.co.colors[0].model, 7u);
  EXPECT_EQ(read.co.colors[1].idml_values(), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(read.co.swatch_refs.at(816), "Color/NaN");
  ASSERT_EQ(read.co.gradients.size(), 1u);
  EXPECT_EQ(read.co.gradients[0].idml_midpoint(2), 50.0);

  ASSERT_EQ(read.co.inks.size(), 3u);
  EXPECT_EQ(read.co.inks[0].uid, 818u);
  EXPECT_EQ(read.co.inks[0].neutral_density, std::nullopt);
  EXPECT_EQ(read.co.inks[0].convert_to_process, std::nullopt);
  EXPECT_EQ(read.co.inks[1].neutral_density, 10.0);
  EXPECT_EQ(read.co.inks[1].trap_order, 5u);
  EXPECT_EQ(read.co.inks[1].convert_to_process, std::nullopt);
  EXPECT_EQ(read.co.inks[2].convert_to_process, std::nullopt);

  // The override code is read from a tint chunk of 12 bytes or more; a shorter one is passed over.
  auto short_tint = kit::color_object(0x31, {.name = u"Short", .values = {0, 0, 0}, .tint = std::pair{100.0, 3u}}, o);
  short_tint.chunks.back().data.resize(11);
  const Read overrides =
      dispatch({kit::color_object(0x30, {.name = u"Full", .values = {0, 0, 0}, .tint = std::pair{100.0, 3u}}, o), short_tint}, o);
  ASSERT_EQ(overrides.co.colors.size(), 2u);
  EXPECT_EQ(overrides.co.colors[0].override_code, 3u);
  EXPECT_EQ(overrides.co.colors[1].override_code, 0u);
  EXPECT_TRUE(overrides.warnings.empty());

  // The trap order is stored from 0; the largest stored value stays the largest, not 0.
  const Read traps = dispatch({kit::ink_object(0x40, {.name = u"Last", .trap_order = 0xFFFFFFFE}, o),
                               kit::ink_object(0x41, {.name = u"Past", .trap_order = 0xFFFFFFFF}, o)},
                              o);
  ASSERT_EQ(traps.co.inks.size(), 2u);
  EXPECT_EQ(traps.co.inks[0].trap_order, 0xFFFFFFFFu);
  EXPECT_EQ(traps.co.inks[1].trap_order, 0xFFFFFFFFu);
}

TEST(Swatches, XmlTagNamesInBothFormsAndTheirColours) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(order_name(o));
    // A count far past the chunk, then what reads as a flag and a string.
    Bytes older{0};
    kit::append_bytes(older, kit::string(u"Old", o, 2));
    kit::DocObject second{.uid = 0x11, .class_id = kit::k_xml_tag_class, .chunks = {{0xBF2F, older}}, .placement = {}};
    auto short_color = kit::xml_tag_object(0x12, u"NoColour", std::nullopt, o);
    short_color.chunks.push_back({0x117, Bytes{1, 2, 3}});
    const Read read = dispatch({kit::xml_tag_object(0x10, u"T\u00e9", 0x99, o), second, short_color,
                                ob(0x13, kit::k_xml_tag_class, {{0xBF2F, Bytes{9}}}), ob(0x14, kit::k_xml_tag_class)},
                               o);
    ASSERT_EQ(read.co.xml_tags.size(), 3u);
    EXPECT_EQ(read.co.xml_tags[0].name, "T\u00e9");
    EXPECT_EQ(read.co.xml_tags[0].color, std::nullopt);  // uid 0x99 is no interface colour
    EXPECT_EQ(read.co.xml_tags[1].name, "Old");
    EXPECT_EQ(read.co.xml_tags[2].name, "NoColour");
    EXPECT_EQ(read.co.xml_tags[2].color, std::nullopt);
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_TRUE(read.warnings[0].starts_with("object 19 (class 0xbf19) left out: ")) << read.warnings[0];
  }
}

}  // namespace
}  // namespace vt::indd
