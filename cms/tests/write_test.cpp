/*
 * Checks the bytes written for ICC profiles by reading numbers straight from their offsets, and
 * the content hash computed over those bytes. write::encode yields a whole profile, in which
 * tag_of finds a tag's block; the element encoders yield one block, so offsets there count from
 * the block's own start. A table whose shape has no encoding makes its element encoder fail, and
 * whole-profile encoding then drops the tag. The hash tests move between fields and bytes through
 * with_encoded_bytes and parse.
 */
#include "cms/write.h"

#include <cmath>

#include <gtest/gtest.h>

#include "cms/icc_bytes_internal.h"

namespace vt::cms {
namespace {

using icc::be16;
using icc::be32;
using icc::sig;

struct TagEntry {
  std::uint32_t offset, size;
};

// The tag count sits at byte 128, after the header, and entries of 12 bytes follow: signature,
// offset, size. Entry 1 therefore starts at 144, with its offset at 148 and its size at 152. The
// first match wins, and a missing tag gives nullopt. The array parameter accepts just literals of
// four characters plus the terminator.
std::optional<TagEntry> tag_of(const Bytes& b, const char (&name)[5]) {
  const std::uint32_t n = be32(b, 128);
  for (std::uint32_t i = 0; i < n; ++i)
    if (be32(b, 132 + 12 * i) == sig(name)) return TagEntry{be32(b, 136 + 12 * i), be32(b, 140 + 12 * i)};
  return std::nullopt;
}

// The remaining fields keep their defaults, so that encoding yields the smallest tag table: the
// two texts and the white point.
Profile texts_only(std::string desc, std::string cprt) {
  Profile p;
  p.description = std::move(desc);
  p.copyright = std::move(cprt);
  return p;
}

TEST(Write, MinimalProfileLayoutAndDeterminism) {
  const Bytes a = write::encode(texts_only("Same", "Same"));
  EXPECT_EQ(be32(a, 128), 3u);
  EXPECT_EQ(be32(a, 0), a.size());
  EXPECT_EQ(be32(a, 36), sig("acsp"));
  EXPECT_EQ(be32(a, 8), 0x04300000u);
  const auto desc = tag_of(a, "desc"), cprt = tag_of(a, "cprt"), wtpt = tag_of(a, "wtpt");
  ASSERT_TRUE(desc && cprt && wtpt);
  // The first data block follows the table directly: 132 bytes, then three entries of 12, gives
  // 168.
  EXPECT_EQ(desc->offset, 132u + 36u);
  // Equal texts encode to equal blocks, which are stored once and referenced by both tags.
  EXPECT_EQ(desc->offset, cprt->offset);
  // A localized text block with one record takes 28 bytes before its text, and four characters in
  // UTF-16 take 8 more.
  EXPECT_EQ(desc->size, 28u + 8u);
  EXPECT_EQ(wtpt->size, 20u);
  // Date 2026-01-01 00:00:00 and the D50 illuminant, whatever the profile.
  const std::uint16_t date[] = {2026, 1, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(be16(a, 24 + 2 * i), date[i]);
  // These are fixed-point numbers with 16 fraction bits: 0.9642 * 65536 rounds to 63190, which is
  // 0xF6D6, and 0.8249 gives 0xD32D in the same way.
  EXPECT_EQ(be32(a, 68), 0x0000F6D6u);
  EXPECT_EQ(be32(a, 76), 0x0000D32Du);
  EXPECT_EQ(write::encode(texts_only("Same", "Same")), a);
  const Bytes b = write::encode(texts_only("One", "Two"));
  EXPECT_NE(tag_of(b, "desc")->offset, tag_of(b, "cprt")->offset);
}

TEST(Write, SharesIdenticalCurveBlocks) {
  Profile p;
  p.colorants = Matrix3{{{0.4, 0.3, 0.2}, {0.2, 0.7, 0.1}, {0.0, 0.1, 0.7}}};
  // Three separate but equal curves: sharing must rest on what they encode to, not on their being
  // one object.
  p.trc = std::array<Curve, 3>{Curve::gamma(2.2), Curve::gamma(2.2), Curve::gamma(2.2)};
  const Bytes b = write::encode(p);
  const auto r = tag_of(b, "rTRC"), g = tag_of(b, "gTRC"), bl = tag_of(b, "bTRC");
  ASSERT_TRUE(r && g && bl);
  EXPECT_EQ(r->offset, g->offset);
  EXPECT_EQ(r->offset, bl->offset);
  // Eight bytes of type header, four for the function type and its padding, and four for the
  // single gamma parameter.
  EXPECT_EQ(r->size, 16u);
  EXPECT_EQ(be32(b, r->offset), sig("para"));
  EXPECT_EQ(be16(b, r->offset + 8), 0u);
}

TEST(Write, SamplesAreClampedAndRounded) {
  // The samples start at byte 12, after the signature, the reserved word and the count, and take
  // two bytes each. 0.5 * 65535 is 32767.5 and rounds up to 32768; values outside the range go to
  // its ends, and NaN becomes 0.
  const Bytes c = write::curve_elem(Curve::table({1.2f, -0.1f, 0.5f, std::nanf("")}));
  EXPECT_EQ(be16(c, 12), 65535u);
  EXPECT_EQ(be16(c, 14), 0u);
  EXPECT_EQ(be16(c, 16), 32768u);
  EXPECT_EQ(be16(c, 18), 0u);
  // Parametric curves write only the parameters their type has.
  EXPECT_EQ(write::curve_elem(Curve::parametric(1, {2, 1, 0})).size(), 24u);
  // Twelve bytes precede the parameters and each takes four: seven make 40 here, three make 24
  // above. The identity is the bare 12 bytes with no samples.
  EXPECT_EQ(write::curve_elem(Curve::parametric(4, {2, 1, 0, 1, 0.1, 0, 0})).size(), 40u);
  EXPECT_EQ(write::curve_elem(Curve::identity()).size(), 12u);
}

// One length serves a whole set of curves. Identities, or no curves, need just the two end points,
// a gamma asks for 1024 entries, and the longest table decides up to a limit of 4096, so 5000
// entries are cut to that.
TEST(Write, TableLengths) {
  const std::vector<Curve> identities = {Curve::identity(), Curve::identity()};
  EXPECT_EQ(write::table_len(identities), 2u);
  EXPECT_EQ(write::table_len({}), 2u);
  const std::vector<Curve> mixed = {Curve::table(std::vector<float>(4096, 0.5f)), Curve::gamma(2.2)};
  EXPECT_EQ(write::table_len(mixed), 4096u);
  const std::vector<Curve> gamma = {Curve::gamma(2.2)};
  EXPECT_EQ(write::table_len(gamma), 1024u);
  const std::vector<Curve> huge = {Curve::table(std::vector<float>(5000, 0.5f))};
  EXPECT_EQ(write::table_len(huge), 4096u);
}

// Builds the curves, table, curves sequence that the encoder expects. The table repeats its inputs
// across the outputs, so three in and three out is an identity. Its output count comes from the
// output curves, but the input curves are not matched to the grid, which lets a caller build a
// list that must be refused. out.size() has to be read before out is moved.
std::vector<Stage> mft_stages(std::vector<std::uint32_t> grid, std::vector<Curve> in, std::vector<Curve> out) {
  auto clut = Clut::sample(std::move(grid), out.size(), [](std::span<const float> i, std::span<float> o) {
    for (std::size_t k = 0; k < o.size(); ++k) o[k] = i[k % i.size()];
  });
  EXPECT_TRUE(clut);
  return {Stage::make_curves(std::move(in)), Stage::make_clut(std::move(*clut)), Stage::make_curves(std::move(out))};
}

TEST(Write, MftElements) {
  // A lut8 resamples 1024-entry tables to 256 entries.
  std::vector<float> ramp(1024);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 1023.0f;
  auto lut8 = write::encode_mft(
      mft_stages({3, 3, 3}, {Curve::table(ramp), Curve::table(ramp), Curve::table(ramp)},
                 {Curve::identity(), Curve::identity(), Curve::identity()}),
      8);
  ASSERT_TRUE(lut8);
  // One byte per entry: a 48-byte header, three input tables of 256, 3 * 3 * 3 = 27 nodes of three
  // outputs, and three output tables of 256, 1665 bytes in all.
  EXPECT_EQ(lut8->size(), 48u + 3 * 256 + 27 * 3 + 3 * 256);
  // A lut16 with a leading matrix writes it into the header; without one, the identity.
  const Matrix3 m{{{0.5, 0.1, 0}, {0, 1, 0}, {0, 0, 1}}};
  auto stages = mft_stages({2, 2, 2}, {Curve::identity(), Curve::identity(), Curve::identity()},
                           {Curve::table(std::vector<float>(4096, 0.5f)), Curve::gamma(2.2), Curve::identity()});
  auto plain = write::encode_mft(stages, 16);
  stages.insert(stages.begin(), Stage::matrix3(m));
  auto with_matrix = write::encode_mft(stages, 16);
  ASSERT_TRUE(plain && with_matrix);
  // The matrix starts at byte 12 in the same 16-bit-fraction format: 0.5 is 0x8000 and the
  // identity's 1 is 0x10000.
  EXPECT_EQ(be32(*with_matrix, 12), 0x8000u);
  EXPECT_EQ(be32(*with_matrix, 16), 6554u);  // 0.1 rounded
  EXPECT_EQ(be32(*plain, 12), 0x10000u);
  // A lut16 stores its input and output table lengths at bytes 48 and 50. Identity inputs need 2
  // entries, while the 4096-entry output curve sets the length for the gamma and identity beside
  // it.
  EXPECT_EQ(be16(*plain, 48), 2u);
  EXPECT_EQ(be16(*plain, 50), 4096u);
  // Uneven grids and other shapes cannot be written.
  EXPECT_FALSE(write::encode_mft(mft_stages({9, 9, 17}, {Curve(), Curve(), Curve()}, {Curve(), Curve(), Curve()}), 16));
  auto short_list = mft_stages({2, 2, 2}, {Curve(), Curve(), Curve()}, {Curve(), Curve(), Curve()});
  // Without the closing curves the list no longer has the full sequence, so encoding must fail
  // rather than invent them.
  short_list.pop_back();
  EXPECT_FALSE(write::encode_mft(short_list, 16));
  // A curve count that differs from the table's channels would read back as another element.
  EXPECT_FALSE(write::encode_mft(mft_stages({2, 2, 2}, {Curve(), Curve()}, {Curve(), Curve(), Curve()}), 16));
}

TEST(Write, LutAbElements) {
  auto clut = Clut::sample({3, 3, 3}, 3, [](std::span<const float> i, std::span<float> o) {
    for (std::size_t k = 0; k < 3; ++k) o[k] = i[k];
  });
  ASSERT_TRUE(clut);
  const std::vector<Curve> three = {Curve::gamma(2.0), Curve::identity(), Curve::table({0.0f, 1.0f})};
  // Device to connection space runs A curves, table, M curves, matrix, B curves, so this list uses
  // all five parts.
  Lut full{{Stage::make_curves(three), Stage::make_clut(*clut), Stage::make_curves(three),
            Stage::matrix3({{{1, 0, 0}, {0, 2, 0}, {0, 0, 1}}}), Stage::make_curves(three)},
           3, 3, LutKind::lut_ab};
  auto e = write::encode_ab(full, true);
  ASSERT_TRUE(e);
  EXPECT_EQ(be32(*e, 0), sig("mAB "));
  // Five offsets, one for each part, begin at byte 12; zero marks a part as absent. They end at
  // byte 32, where the B curves are written first.
  for (int k = 0; k < 5; ++k) EXPECT_NE(be32(*e, 12 + 4 * k), 0u) << k;
  EXPECT_EQ(be32(*e, 12), 32u);
  Lut only_b{{Stage::make_curves(three)}, 3, 3, LutKind::lut_ab};
  auto b = write::encode_ab(only_b, true);
  ASSERT_TRUE(b);
  EXPECT_EQ(be32(*b, 12), 32u);
  for (int k = 1; k < 5; ++k) EXPECT_EQ(be32(*b, 12 + 4 * k), 0u) << k;
  // The same full list is not a BToA shape.
  EXPECT_FALSE(write::encode_ab(full, false));
  // The opposite direction holds the same parts in reverse order: B curves, matrix, M curves,
  // table, A curves.
  Lut back{{Stage::make_curves(three), Stage::matrix3({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}), Stage::make_curves(three),
            Stage::make_clut(*clut), Stage::make_curves(three)},
           3, 3, LutKind::lut_ab};
  auto mba = write::encode_ab(back, false);
  ASSERT_TRUE(mba);
  EXPECT_EQ(be32(*mba, 0), sig("mBA "));
}

TEST(Write, InexpressibleTablesAreLeftOut) {
  Profile p;
  p.profile_class = ProfileClass::of(ProfileClassKind::output);
  p.color_space = ColorSpace::of(ColorSpaceKind::rgb);
  auto bad = std::make_shared<Lut>();
  bad->stages = mft_stages({9, 9, 17}, {Curve(), Curve(), Curve()}, {Curve(), Curve(), Curve()});
  bad->inputs = bad->outputs = 3;
  bad->kind = LutKind::lut16;
  // Copying the refused table and replacing its stages leaves the grid as the sole difference
  // between the two.
  auto good = std::make_shared<Lut>(*bad);
  good->stages = mft_stages({9, 9, 9}, {Curve(), Curve(), Curve()}, {Curve(), Curve(), Curve()});
  p.a2b[0] = bad;
  p.b2a[0] = good;
  const Bytes b = write::encode(p);
  // A table that cannot be written costs just its own tag; the rest of the profile is still
  // encoded.
  EXPECT_FALSE(tag_of(b, "A2B0"));
  EXPECT_TRUE(tag_of(b, "B2A0"));
}

TEST(ContentHash, FollowsTheBytes) {
  Profile p = texts_only("A", "B");
  const Profile encoded = Profile::with_encoded_bytes(p);
  ASSERT_TRUE(encoded.encoded());
  // A profile without stored bytes must hash like its encoded copy, so the hash does not depend on
  // whether encoding has already happened.
  EXPECT_EQ(encoded.content_hash(), p.content_hash());
  auto parsed1 = Profile::parse(*encoded.to_bytes());
  auto parsed2 = Profile::parse(*encoded.to_bytes());
  ASSERT_TRUE(parsed1 && parsed2);
  EXPECT_EQ(parsed1->content_hash(), parsed2->content_hash());
  EXPECT_EQ(parsed1->content_hash(), encoded.content_hash());
  // One changed byte anywhere changes the hash.
  Bytes changed = *encoded.to_bytes();
  // Two header bytes and the last byte of the file. The positions have to be ones that still parse
  // after the change, because the test compares hashes of parsed profiles.
  for (std::size_t at : {std::size_t{5}, std::size_t{100}, changed.size() - 1}) {
    Bytes c = changed;
    // Flips the lowest bit in a fresh copy, so each profile differs from the original in a single
    // byte.
    c[at] ^= std::byte{1};
    auto q = Profile::parse(c);
    ASSERT_TRUE(q) << at;
    EXPECT_NE(q->content_hash(), encoded.content_hash()) << at;
  }
  // A second pass through with_encoded_bytes takes the new fields.
  Profile again = encoded;
  again.description = "C";
  // Setting a field does not touch the stored bytes, so this is still the old hash; encoding again
  // is what brings in the new description.
  const std::uint64_t before = again.content_hash();
  again = Profile::with_encoded_bytes(std::move(again));
  EXPECT_NE(again.content_hash(), before);
  EXPECT_EQ(again.content_hash(), Profile::with_encoded_bytes(texts_only("C", "B")).content_hash());
}

TEST(ContentHash, IsSipHash13WithAZeroKey) {
  // Reference values from an independent SipHash-1-3 (an interpreter's byte-string hash with its
  // key pinned to zero).
  const std::string abc = "abc";
  // The explicit length keeps the string's terminator out of the hash. Three bytes are less than
  // one 8-byte block, while the 64 bytes below are whole blocks, so both ways of ending a message
  // are covered.
  EXPECT_EQ(siphash13(std::as_bytes(std::span(abc.data(), abc.size()))), 13851880170939887858ull);
  std::vector<std::byte> ramp(64);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::byte>(i);
  EXPECT_EQ(siphash13(ramp), 8493894268803903686ull);
  // The content hash covers the length, as eight little-endian bytes, and then the bytes.
  const Profile p = Profile::with_encoded_bytes(Profile{});
  const Bytes& b = *p.to_bytes();
  Bytes prefixed(8);
  // Lowest byte first: a length of 300, or 0x12C, is stored as 0x2C, 0x01 and six zeros.
  for (int i = 0; i < 8; ++i) prefixed[i] = static_cast<std::byte>((b.size() >> (8 * i)) & 0xFF);
  prefixed.insert(prefixed.end(), b.begin(), b.end());
  EXPECT_EQ(p.content_hash(), siphash13(prefixed));
}

}  // namespace
}  // namespace vt::cms
