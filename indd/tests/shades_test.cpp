// Pasted smooth shades: the shading re-encoded big-endian, the checks of its fixed values and
// counts, and the scan over the document's objects past the reader's cache.
#include <gtest/gtest.h>

#include <optional>

#include "base/tests/alloc_counts.h"
#include "indd/document.h"
#include "indd/tests/kit/swatches.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
using model::settings::axial_shading_be;
using tests::ob;

header::ByteOrder order_of(Order o) { return o == Order::big ? header::ByteOrder::big : header::ByteOrder::little; }

// The marker stays at 2, so in these tests only the byte order and the data vary.
std::expected<Bytes, std::string> recoded(const Bytes& data, Order o) { return axial_shading_be(order_of(o), 2, data); }

TEST(Shades, BothByteOrdersGiveTheSameBigEndianImage) {
  kit::ShadingFunction two;
  // The second function has an array of its own and 300 samples, so its place in the data depends
  // on stepping over the parts of the first one correctly.
  two.arrays[3] = {1, 2, 3, 4};
  two.samples = Bytes(300, 0x5A);
  for (const kit::Shading& s : {kit::Shading{}, kit::Shading{.functions = {}}, kit::Shading{.functions = {{}, two}}}) {
    SCOPED_TRACE(s.functions.size());
    const Bytes big = kit::shading_data(s, Order::big), little = kit::shading_data(s, Order::little);
    const auto from_big = recoded(big, Order::big), from_little = recoded(little, Order::little);
    ASSERT_TRUE(from_big) << from_big.error();
    ASSERT_TRUE(from_little) << from_little.error();
    // Big-endian data comes back as it was; little-endian data swapped into the same image.
    EXPECT_EQ(*from_big, big);
    EXPECT_EQ(*from_little, big);
    // If the kit wrote both orders alike, the comparisons above would say nothing about swapping.
    EXPECT_NE(little, big);
  }
}

TEST(Shades, FixedValuesCountsAndLengthsAreChecked) {
  const Order o = Order::little;
  kit::ShadingFunction bits16, type1, inputs2, outputs2, long_array;
  // One field is changed per function and the rest keep their defaults, so the expected error can
  // come from that field alone.
  bits16.bits = 16;
  type1.type = 1;
  inputs2.inputs = 2;
  outputs2.outputs = 2;
  // One minimal function and the end part leave 110 bytes after the count: 2 functions pass the
  // count check (and then run out of bytes), 3 do not.
  kit::ShadingFunction minimal;
  // The count check weighs the stored count against the bytes left. A function with arrays and
  // samples would leave more bytes, and a count of 3 could then pass.
  for (auto& a : minimal.arrays) a.clear();
  minimal.samples.clear();
  struct Case {
    const char* label;
    Bytes data;
    std::string error;
  };
  const Bytes valid = kit::shading_data({}, o);
  // The patched value is 0x10000000 pairs, or 536870912 numbers. At 8 bytes each that makes 2^32
  // bytes, which is 0 in 32 bits, so the bound check must not multiply in that width.
  Bytes short_array = kit::shading_data({}, o);
  // The first array's pair count (after the start part and the function's three words and prefix).
  kit::put32(short_array, 48 + 8 + 4 + 4 + 12 + 2, 0x10000000, o);
  // The 47 bytes are one short of the six leading 8-byte numbers. The case with one byte more
  // shows that the data must end exactly where the shading does. In the case of three functions,
  // count stores 3 while a single function is written.
  const std::vector<Case> cases{
      {"47 bytes", Bytes(47, 0), "6 shading numbers"},
      {"colour space", kit::shading_data({.colour_space = 3}, o), "shading colour space 3 is not known"},
      {"bits", kit::shading_data({.functions = {bits16}}, o), "shading bits per sample 16 is not known"},
      {"type", kit::shading_data({.functions = {type1}}, o), "shading function type 1 is not known"},
      {"inputs", kit::shading_data({.functions = {inputs2}}, o), "shading function inputs 2 is not known"},
      {"outputs", kit::shading_data({.functions = {outputs2}}, o), "shading function outputs 2 is not known"},
      {"extend", kit::shading_data({.extend = 3}, o), "shading extend code 3 is not known"},
      {"end", kit::shading_data({.end = 1}, o), "shading end code 1 is not known"},
      {"one byte more", kit::shading_data({.trailing = {0}}, o), "1 bytes after the shading data"},
      {"three functions", kit::shading_data({.functions = {minimal}, .count = 3}, o), "3 shading functions"},
      {"a pair count past the bytes", short_array, "536870912 shading numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto r = recoded(c.data, o);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  // Below each bound: two functions pass the count check and fail only when the bytes run out;
  // 48 bytes get past the length check.
  const auto two = recoded(kit::shading_data({.functions = {minimal}, .count = 2}, o), o);
  // These two only rule out the earlier check's message, because what matters is that the data got
  // past that check, not how the later one words its error.
  ASSERT_FALSE(two);
  EXPECT_NE(two.error(), "2 shading functions");
  const auto at_48 = recoded(Bytes(48, 0), o);
  ASSERT_FALSE(at_48);
  EXPECT_NE(at_48.error(), "6 shading numbers");
  // With its true count the same function is accepted, so the failure just above comes from the
  // count and not from the empty arrays.
  EXPECT_TRUE(recoded(kit::shading_data({.functions = {minimal}}, o), o));
  // Short data fails with the cursor's own error.
  Bytes cut = valid;
  cut.resize(valid.size() - 3);
  const auto short_data = recoded(cut, o);
  ASSERT_FALSE(short_data);
  // Only the prefix is compared, so the offset in the message is free to move with the kit's
  // defaults.
  EXPECT_TRUE(short_data.error().starts_with("corrupt database: ")) << short_data.error();
}

TEST(Shades, TheScanKeepsGoodShadesAndWarnsOfBrokenOnes) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    const Bytes data = kit::shading_data({}, o);
    kit::Description d;
    d.order = o;
    // The first number given to shade_chunk sorts the objects: 5 is an axial shade, 9 a constant
    // one. 0x41 has a 6, and the 63 bytes of 0x42 are one short of the 64 that precede the shading
    // data; both are passed over without a warning. 0x43, 0x44 and 0x46 have a 5 but unusable
    // data, so they are left out with a warning. The one-byte name chunk of 0x45 costs it the
    // name, not the shade.
    d.objects = {
        ob(0x40, 0x5533, {{0x5532, kit::shade_chunk(5, data, o)}, {0x5531, kit::flagged(u"Sunset", 1, o)}}),
        ob(0x41, 0x5533, {{0x5532, kit::shade_chunk(6, data, o)}}),
        ob(0x42, 0x5533, {{0x5532, Bytes(63, 0)}}),
        ob(0x43, 0x5533, {{0x5532, kit::shade_chunk(5, data, o, 7)}}),
        ob(0x44, 0x5533, {{0x5532, kit::shade_chunk(5, kit::shading_data({.colour_space = 3}, o), o)}}),
        ob(0x45, 0x5533, {{0x5532, kit::shade_chunk(5, data, o)}, {0x5531, Bytes{1}}}),
        ob(0x46, 0x5533, {{0x5532, kit::shade_chunk(5, Bytes{}, o)}}),
        ob(0x50, 0x5533, {{0x5532, kit::shade_chunk(9, kit::constant_shade_data(3, 0.25, 0.5, 1, o), o)}}),
        ob(0x51, 0x5533, {{0x5532, kit::shade_chunk(9, kit::constant_shade_data(4, 0, 0, 0, o), o)}}),
    };
    auto f = tests::open(d);
    Reader r(*f->db);
    const auto shades = r.axial_shades();
    ASSERT_EQ(shades.size(), 2u);
    EXPECT_EQ(shades[0].uid, 0x40u);
    EXPECT_EQ(shades[0].name, (model::settings::ShadeName{true, "Sunset"}));
    EXPECT_EQ(shades[0].header, (std::array<double, 6>{10, 11, 12, 13, 14, 15}));
    // The shading is big-endian in both rounds, so a user of the result need not know the file's
    // byte order.
    EXPECT_EQ(shades[0].shading, kit::shading_data({}, Order::big));
    EXPECT_EQ(shades[1].uid, 0x45u);
    EXPECT_EQ(shades[1].name, std::nullopt) << "an unreadable name is none";
    // Uids are printed in decimal: 0x43 is 67, 0x44 is 68 and 0x46 is 70. The whole list is
    // compared, so a warning about 0x41 or 0x42 would fail the test too.
    EXPECT_EQ(r.warnings(), (std::vector<std::string>{
                                "pasted smooth shade 67 left out: 7 bytes of shading data in a chunk of " +
                                    std::to_string(64 + data.size()),
                                "pasted smooth shade 68 left out: shading colour space 3 is not known",
                                "pasted smooth shade 70 left out: 6 shading numbers"}));
    // 0x51 is stored with a 9 as well, so the uid and the values show which of the two is
    // returned.
    const auto constant = r.constant_shade();
    ASSERT_TRUE(constant);
    EXPECT_EQ(constant->uid, 0x50u);
    EXPECT_EQ(constant->code, 3u);
    EXPECT_EQ(constant->values, (std::array<double, 3>{0.25, 0.5, 1}));
    EXPECT_EQ(r.objects_fetched(), 0u) << "the scan leaves the reader's cache alone";
  }
}

// Shades among large objects of other kinds: the scan holds one object at a time, never the file.
TEST(Shades, TheScanHoldsNoMoreThanAShareOfTheFile) {
  const Order o = Order::little;
  kit::Description d;
  d.order = o;
  for (std::uint32_t i = 0; i < 24; ++i) d.objects.push_back(ob(0x100 + i, 0x201, {{0x999, Bytes(400'000, 7)}}));
  d.objects.push_back(ob(0x40, 0x5533, {{0x5532, kit::shade_chunk(5, kit::shading_data({}, o), o)}}));
  auto f = tests::open(d);
  // The limit below is a quarter of the file. Above 9,000,000 bytes that is more than 2,250,000,
  // room for a few objects of 400,000 bytes but far from all 24.
  ASSERT_GT(f->bytes.size(), 9'000'000u);
  Reader r(*f->db);
  // Where the heap cannot be measured, the test still checks the results and the cache.
  const bool counted = test_tools::HeapPeak::available();
  std::optional<test_tools::HeapPeak> heap;
  // Started after the file and the reader exist, because the file's own bytes would already be
  // over the limit.
  if (counted) heap.emplace();
  EXPECT_EQ(r.axial_shades().size(), 1u);
  EXPECT_FALSE(r.constant_shade());
  if (counted) {
    EXPECT_LT(heap->peak(), f->bytes.size() / 4) << "held at the peak, of a file of " << f->bytes.size();
  }
  EXPECT_EQ(r.objects_fetched(), 0u);
}

TEST(Shades, TheAssemblyReferencesEachAxialShade) {
  const Order o = Order::little;
  kit::Description d;
  d.order = o;
  d.objects = {ob(0xAB, 0x5533, {{0x5532, kit::shade_chunk(5, kit::shading_data({}, o), o)}})};
  auto f = tests::open(d);
  Reader r(*f->db);
  auto doc = r.document(d.major, d.minor);
  ASSERT_TRUE(doc) << doc.error().text();
  ASSERT_EQ(doc->axial_shades.size(), 1u);
  // The reference ends in u and the uid in lower-case hex, so 0xAB gives uab. at() throws when the
  // entry is absent, which also fails the test.
  EXPECT_EQ(doc->swatch_refs.at(0xAB), "PastedSmoothShade/uab");
}

}  // namespace
}  // namespace vt::indd
