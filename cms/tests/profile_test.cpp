/*
 * Assembles small ICC profiles byte by byte and checks what Profile::parse accepts, refuses or
 * ignores, and which conversion stages it then offers in each direction. The tests share one path:
 * take a ProfileBytes description, change its fields or tags, turn it into bytes with build(),
 * sometimes patch single big-endian words in the result, and parse it. Patches must come after
 * build(), which fills in the size field and the tag directory. Failures are compared as text, so
 * the wording of error messages is part of what is checked.
 */
#include "cms/profile.h"

#include <gtest/gtest.h>

#include "cms/tests/icc_builder.h"
#include "cms/write.h"

namespace vt::cms {
namespace {

using testing::curv;
using testing::IccBuilder;
using testing::para;

// A profile's bytes from a header and tags, each tag's data placed in order and aligned.
struct ProfileBytes {
  // Every signature here must have exactly four characters, because build() writes each into a
  // four-byte header field and the fixed offsets below depend on it.
  std::string cls = "mntr", space = "RGB ", pcs = "XYZ ";
  std::uint32_t intent = 0;
  std::vector<std::pair<std::string, IccBuilder>> tags;

  // The directory precedes the data it points to, so build() first reserves 12 zero bytes per tag,
  // then appends each block and goes back to fill in signature, offset and size. The total size at
  // byte 0 is likewise written last.
  IccBuilder build() const {
    IccBuilder b;
    b.u32(0).u32(0).u8(2).u8(0x10).u16(0).sig(cls).sig(space).sig(pcs).zeros(12).sig("acsp").zeros(24);
    // The intent occupies bytes 64 to 67, so 60 more zeros bring the header to its fixed 128
    // bytes. The tag count follows at 128, and the directory starts at 132, the base for the
    // offsets the tests patch.
    b.u32(intent).zeros(128 - 68);
    b.u32(static_cast<std::uint32_t>(tags.size()));
    const std::size_t dir = b.size();
    b.zeros(12 * tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
      // Padding has to come before the offset is taken, or the directory would point at the
      // padding. Nothing is padded after the last block, so the profile ends exactly where the
      // last tag's data ends.
      b.align4();
      const std::size_t off = b.size();
      b.append(tags[i].second.span());
      b.put32(dir + 12 * i, testing_sig(tags[i].first));
      b.put32(dir + 12 * i + 4, static_cast<std::uint32_t>(off));
      b.put32(dir + 12 * i + 8, static_cast<std::uint32_t>(tags[i].second.size()));
    }
    b.put32(0, static_cast<std::uint32_t>(b.size()));
    return b;
  }
  // Packs the first character into the highest byte, as ICC stores signatures. The casts through
  // uint8_t keep a character above 0x7F from being sign-extended over the other bytes.
  static std::uint32_t testing_sig(const std::string& s) {
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
  }
};

// Reads back a word that build() wrote, so that a test can copy one directory entry's offset and
// size into another. The caller must keep off + 4 within the buffer.
std::uint32_t icc_be32(const IccBuilder& b, std::size_t off) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | std::to_integer<std::uint32_t>(b.bytes[off + i]);
  return v;
}

IccBuilder xyz(double x, double y, double z) {
  IccBuilder b;
  b.sig("XYZ ").u32(0).s15f16(x).s15f16(y).s15f16(z);
  return b;
}

// Text lengths are in bytes, two per UTF-16 unit, and offsets count from the start of the tag.
// With two records the texts begin at 16 + 24 = 40; if the first is "Deutsch", 7 units or 14
// bytes, the second begins at 54.
IccBuilder mluc_records(std::vector<std::pair<std::string, std::u16string>> records) {
  IccBuilder b;
  b.sig("mluc").u32(0).u32(static_cast<std::uint32_t>(records.size())).u32(12);
  std::size_t off = 16 + 12 * records.size();
  for (const auto& [lang, text] : records) {
    b.sig(lang).u32(static_cast<std::uint32_t>(2 * text.size())).u32(static_cast<std::uint32_t>(off));
    off += 2 * text.size();
  }
  for (const auto& r : records)
    for (char16_t c : r.second) b.u16(c);
  return b;
}

// A complete RGB profile with both white point and matrix/TRC tags. The order matters: tests
// replace tags by index (0 is wtpt, 2 and 3 are green and blue), drop bTRC with pop_back(), and
// count on a pushed tag becoming entry 7.
ProfileBytes matrix_trc() {
  ProfileBytes p;
  p.tags = {{"wtpt", xyz(0.9642, 1.0, 0.8249)},
            {"rXYZ", xyz(0.4361, 0.2225, 0.0139)},
            {"gXYZ", xyz(0.3851, 0.7169, 0.0971)},
            {"bXYZ", xyz(0.1431, 0.0606, 0.7141)},
            {"rTRC", curv({0x0233})},
            {"gTRC", curv({0x0233})},
            {"bTRC", curv({0x0233})}};
  return p;
}

// Callers often pass a temporary builder and use the result in later statements, so a parsed
// Profile must not keep a view into these bytes.
CmsResult<Profile> parse(const IccBuilder& b) { return Profile::parse(b.span()); }

std::string outcome(const CmsResult<Profile>& r) { return r ? "ok" : r.error().debug(); }

TEST(ProfileParse, SizeSignatureAndDeclaredLength) {
  // The header and tag count need 132 bytes: 131 fails on length alone, while 132 zero bytes get
  // past that check and fail on the signature.
  std::vector<std::byte> small(131);
  EXPECT_EQ(outcome(Profile::parse(small)), "Truncated");
  std::vector<std::byte> no_sig(132);
  EXPECT_EQ(outcome(Profile::parse(no_sig)), "BadSignature");
  // A declared size of 100 or of twice the data: the whole data is read.
  for (std::uint32_t declared : {100u, 0u}) {
    auto b = matrix_trc().build();
    // The 0 in the loop is only a marker for twice the real size; it is never written to the
    // header.
    b.put32(0, declared == 0 ? static_cast<std::uint32_t>(2 * b.size()) : declared);
    auto p = parse(b);
    ASSERT_TRUE(p) << p.error().display();
    EXPECT_TRUE(p->trc);
  }
  // A declared size that cuts the last tag off makes that tag lie outside the profile.
  auto b = matrix_trc().build();
  // The last tag ends at the old size, so a declared size 4 bytes smaller leaves its end outside,
  // although the bytes are still in the buffer.
  b.put32(0, static_cast<std::uint32_t>(b.size() - 4));
  EXPECT_EQ(outcome(parse(b)), "Truncated");
}

TEST(ProfileParse, TagDirectoryLimits) {
  // The builder has no tags, so its bytes end after the count and the zeroed entries can be
  // appended there. The size is written again to cover them.
  auto with_count = [](std::uint32_t n) {
    ProfileBytes p;
    auto b = p.build();
    b.put32(128, n);
    b.zeros(12 * std::min<std::uint32_t>(n, 1024));
    b.put32(0, static_cast<std::uint32_t>(b.size()));
    return b;
  };
  // 1024 empty entries read (the RGB profile then only lacks its tags); 1025 are refused.
  EXPECT_EQ(outcome(parse(with_count(1024))), "ok");
  // Only 1024 entries are present here, so a directory of 1025 would also run past the data.
  // Expecting the count message fixes the order: the limit is tested before the extent.
  EXPECT_EQ(outcome(parse(with_count(1025))), "Invalid(\"1025 tags\")");
  auto cut = with_count(10);
  // Nine entries remain where the count says ten. The header still declares the longer size, which
  // falls back to the data at hand, so it is the directory that fails.
  cut.bytes.resize(132 + 12 * 9);
  EXPECT_EQ(outcome(parse(cut)), "Truncated");
  // A tag whose offset plus size overflows 32 bits.
  auto p = matrix_trc();
  auto b = p.build();
  // Byte 136 is the offset of the first tag, a 20-byte wtpt. In 32 bits 0xFFFFFFF0 + 20 wraps to
  // 4, which would seem to lie inside the profile, so the sum must not be taken that way.
  b.put32(132 + 4, 0xFFFFFFF0u);
  EXPECT_EQ(outcome(parse(b)), "Truncated");
}

TEST(ProfileParse, HeaderFields) {
  struct Case {
    std::uint32_t field;
    std::uint8_t intent;
  };
  // Values outside 0 to 3 fall back to 0, as 4 and 260 do. The upper half of the field is
  // disregarded: 65537 is 0x10001 and reads as 1.
  for (const Case c : {Case{2, 2}, Case{4, 0}, Case{260, 0}, Case{65537, 1}, Case{3, 3}}) {
    auto p = matrix_trc();
    p.intent = c.field;
    auto r = parse(p.build());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->intent, c.intent) << c.field;
  }
  auto r = parse(matrix_trc().build());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->version_major, 2);
  EXPECT_EQ(r->version_minor, 0x10);
  EXPECT_EQ(r->profile_class, ProfileClass::of(ProfileClassKind::display));
  EXPECT_EQ(r->color_space, ColorSpace::of(ColorSpaceKind::rgb));
  // The columns of the colorant matrix are the three XYZ tags.
  EXPECT_NEAR((*r->colorants)[1][0], 0.2225, 1e-4);
  EXPECT_NEAR((*r->colorants)[0][2], 0.1431, 1e-4);
}

TEST(ProfileParse, ColorSpaceAndClassSignatures) {
  using testing_sig = ProfileBytes;
  struct Case {
    const char* sig;
    std::string name;
    std::size_t channels;
  };
  // The leading character of an nCLR signature is an upper-case hexadecimal channel count, so F
  // means 15. The forms 1CLR and aCLR stay unknown: they report 0 channels and print the signature
  // as a decimal number, yet signature() must still return it unchanged.
  const Case cases[] = {{"CMYK", "Cmyk", 4}, {"YCbr", "YCbCr", 3}, {"GRAY", "Gray", 1}, {"6CLR", "Color(6)", 6},
                        {"FCLR", "Color(15)", 15}, {"1CLR", "Unknown(826494034)", 0}, {"aCLR", "Unknown(1631800402)", 0}};
  for (const auto& c : cases) {
    const ColorSpace s = ColorSpace::from_sig(testing_sig::testing_sig(c.sig));
    EXPECT_EQ(s.name(), c.name) << c.sig;
    EXPECT_EQ(s.channels(), c.channels) << c.sig;
    EXPECT_EQ(s.signature(), testing_sig::testing_sig(c.sig)) << c.sig;
  }
  EXPECT_EQ(ProfileClass::from_sig(testing_sig::testing_sig("link")).name(), "DeviceLink");
  EXPECT_EQ(ProfileClass::from_sig(testing_sig::testing_sig("nmcl")).name(), "NamedColor");
  EXPECT_EQ(ProfileClass::from_sig(1).name(), "Unknown(1)");
}

TEST(ProfileParse, TagRules) {
  // Duplicated signatures read the first; a missing wtpt is D50.
  auto p = matrix_trc();
  p.tags.erase(p.tags.begin());
  // The second rTRC is an empty curve, unlike the first, so the gamma found below shows which
  // entry was read. 0x0233 / 256 is 2.19921875, exact in binary, which allows comparison without a
  // tolerance.
  p.tags.push_back({"rTRC", curv({})});
  auto r = parse(p.build());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->white_point, d50_white);
  EXPECT_EQ((*r->trc)[0], Curve::gamma(0x0233 / 256.0));

  // A wtpt of another type is an error naming it; a bad bkpt is ignored.
  p = matrix_trc();
  IccBuilder sf32;
  // The block is 20 bytes long, the same as an XYZ tag, so only its type can be the cause of the
  // error.
  sf32.sig("sf32").zeros(16);
  p.tags[0].second = sf32;
  EXPECT_EQ(outcome(parse(p.build())), "Invalid(\"tag wtpt is not XYZType\")");
  p = matrix_trc();
  p.tags.push_back({"bkpt", sf32});
  r = parse(p.build());
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->black_point);

  // chad: too short or of another type is ignored.
  p = matrix_trc();
  IccBuilder chad;
  chad.sig("sf32").u32(0);
  // The ninth value differs from an identity matrix, so the check of [2][2] proves that all nine
  // were read in place.
  for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 2.0}) chad.s15f16(v);
  p.tags.push_back({"chad", chad});
  r = parse(p.build());
  ASSERT_TRUE(r);
  EXPECT_EQ((*r->chad)[2][2], 2.0);
  // A full chad takes 8 + 9 * 4 = 44 bytes; 40 drops the last number. build() records the shorter
  // size, so the tag stays inside the profile and is merely too short, not truncated.
  p.tags.back().second.bytes.resize(40);
  r = parse(p.build());
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->chad);

  // Only two TRC curves: no trc, and no device-to-PCS stages without AToB tags.
  p = matrix_trc();
  // Parsing still succeeds with the blue curve gone. The lack shows only when stages are
  // requested, whereas a curve that is present but unreadable, as below, fails the parse itself.
  p.tags.pop_back();
  r = parse(p.build());
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->trc);
  EXPECT_EQ(r->device_to_pcs(Intent::perceptual).error().display(),
            "unsupported ICC feature: RGB profile without matrix/TRC or AToB tags");

  // A broken TRC is an error.
  p = matrix_trc();
  p.tags.back().second = para(9, {1.0});
  EXPECT_EQ(outcome(parse(p.build())), "Unsupported(\"parametric curve type 9\")");
}

TEST(ProfileParse, Texts) {
  struct Case {
    const char* name;
    IccBuilder tag;
    std::string text;
  };
  IccBuilder desc;
  desc.sig("desc").u32(0).u32(9);
  // The explicit length of 8 carries the inner zero into the string. The text stops there, the
  // leading blank is trimmed, and the byte 0xFF, which is not valid UTF-8, becomes U+FFFD.
  for (char c : std::string(" Hi \xff\0ab", 8)) desc.u8(static_cast<unsigned char>(c));
  desc.u8(0).zeros(67);
  IccBuilder long_count;
  // The tag claims 100 characters but holds 10 more bytes. That yields an empty description and
  // not a failed parse.
  long_count.sig("desc").u32(0).u32(100).zeros(10);
  IccBuilder text;
  text.sig("text").u32(0);
  for (char c : std::string("  Copyright\n")) text.u8(static_cast<unsigned char>(c));
  // UTF-16 texts with zeros need explicit lengths, or the literal would end at the first zero. In
  // the unpaired case, the b after the lone surrogate must survive: only the surrogate itself is
  // replaced.
  const Case cases[] = {
      {"desc cut at zero and trimmed", desc, "Hi \uFFFD"},
      {"desc count past the tag", long_count, ""},
      {"text", text, "Copyright"},
      {"mluc prefers English", mluc_records({{"deDE", u"Deutsch"}, {"frFR", u"Fran\u00e7ais"}, {"enGB", std::u16string(u" English\0", 9)}}),
       "English"},
      {"mluc without English takes the first", mluc_records({{"deDE", u"Deutsch"}}), "Deutsch"},
      {"mluc unpaired surrogate", mluc_records({{"enUS", std::u16string(u"a") + char16_t(0xD800) + u"b"}}),
       "a\uFFFDb"},
      {"mluc pair", mluc_records({{"enUS", u"\U0001F600"}}), "\U0001F600"},
      {"mluc cut at zero, padding before a blank", mluc_records({{"enUS", std::u16string(u"Name\0\0 \0", 8)}}), "Name"},
      {"mluc cut at an inner zero", mluc_records({{"enUS", std::u16string(u"ab\0cd", 5)}}), "ab"},
      {"another type", xyz(1, 1, 1), ""},
  };
  for (const auto& c : cases) {
    auto p = matrix_trc();
    p.tags.push_back({"desc", c.tag});
    auto r = parse(p.build());
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->description, c.text) << c.name;
  }
  // A text tag outside the profile is truncated.
  auto p = matrix_trc();
  p.tags.push_back({"cprt", text});
  auto b = p.build();
  // This is the size word of entry 7, the added cprt tag. Bad contents inside a text tag are
  // tolerated, but a directory entry reaching past the data is not.
  b.put32(132 + 12 * 7 + 8, 100000);
  EXPECT_EQ(outcome(parse(b)), "Truncated");
}

// A lut16 AToB or BToA element of i inputs and o outputs with 2 grid points and zero samples.
IccBuilder zero_lut16(unsigned i, unsigned o) {
  IccBuilder b;
  b.sig("mft2").u32(0).u8(i).u8(o).u8(2).u8(0);
  for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}) b.s15f16(v);
  b.u16(2).u16(2);
  // One cell per grid corner, 2^i in all, with o samples each, plus two entries per input and
  // output curve. For 4 inputs and 3 outputs that is 8 + 48 + 6 = 62 samples, or 124 bytes.
  std::size_t cells = 1;
  for (unsigned k = 0; k < i; ++k) cells *= 2;
  b.zeros(2 * (2 * i + cells * o + 2 * o));
  return b;
}

TEST(ProfileParse, ChannelChecks) {
  ProfileBytes cmyk;
  cmyk.cls = "prtr", cmyk.space = "CMYK", cmyk.pcs = "Lab ";
  cmyk.tags = {{"A2B0", zero_lut16(3, 3)}};
  EXPECT_EQ(outcome(parse(cmyk.build())), "Invalid(\"AToB tag has 3→3 channels for a Cmyk profile\")");
  // The AToB table is now right, so the error must come from the BToA one, which needs 3 inputs
  // and 4 outputs for CMYK.
  cmyk.tags = {{"A2B0", zero_lut16(4, 3)}, {"B2A0", zero_lut16(3, 3)}};
  EXPECT_EQ(outcome(parse(cmyk.build())), "Invalid(\"BToA tag has 3→3 channels for a Cmyk profile\")");
  // A device link from RGB to CMYK: 3→4 forwards, 4→3 backwards.
  ProfileBytes link;
  link.cls = "link", link.space = "RGB ", link.pcs = "CMYK";
  link.tags = {{"A2B0", zero_lut16(3, 4)}, {"B2A0", zero_lut16(4, 3)}};
  EXPECT_EQ(outcome(parse(link.build())), "ok");
  link.tags = {{"A2B0", zero_lut16(3, 3)}};
  EXPECT_EQ(outcome(parse(link.build())), "Invalid(\"AToB tag has 3→3 channels for a Rgb profile\")");
  // An unknown space is not checked.
  ProfileBytes odd;
  // An unrecognised signature reports 0 channels, so there is no count to hold the table's 5
  // inputs against.
  odd.space = "abcd";
  odd.tags = {{"A2B0", zero_lut16(5, 3)}};
  EXPECT_EQ(outcome(parse(odd.build())), "ok");
}

TEST(ProfileParse, EntriesForOneBlockShareOneDecodedTable) {
  ProfileBytes p;
  p.cls = "prtr", p.space = "CMYK", p.pcs = "Lab ";
  // The empty builders only reserve directory entries; their offsets and sizes are overwritten
  // below with those of entry 0, read from bytes 136 and 140.
  p.tags = {{"A2B0", zero_lut16(4, 3)}, {"A2B1", IccBuilder{}}, {"A2B2", IccBuilder{}}};
  auto b = p.build();
  // Point the second and third entries at the first one's block.
  for (int i = 1; i < 3; ++i) {
    b.put32(132 + 12 * i + 4, icc_be32(b, 136));
    b.put32(132 + 12 * i + 8, icc_be32(b, 140));
  }
  auto r = parse(b);
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->a2b[0].get(), r->a2b[1].get());
  EXPECT_EQ(r->a2b[0].get(), r->a2b[2].get());
}

TEST(ProfileStages, IntentsPickTagsAndFallBack) {
  ProfileBytes p;
  p.cls = "prtr", p.space = "CMYK", p.pcs = "Lab ";
  // Both blocks hold the same bytes at different offsets. The pointer checks below can tell the
  // tags apart only while tables are shared by location and not by content.
  p.tags = {{"A2B0", zero_lut16(4, 3)}, {"A2B1", zero_lut16(4, 3)}};
  auto r = parse(p.build());
  ASSERT_TRUE(r);
  // Tags are told apart by the shared tables they hold.
  auto table_of = [&](Intent i) { return r->device_to_pcs(i)->stages[1].clut.get(); };
  EXPECT_EQ(table_of(Intent::absolute_colorimetric), r->a2b[1]->stages[1].clut.get());
  EXPECT_EQ(table_of(Intent::relative_colorimetric), r->a2b[1]->stages[1].clut.get());
  // There is no A2B2 tag, so saturation falls back to A2B0.
  EXPECT_EQ(table_of(Intent::saturation), r->a2b[0]->stages[1].clut.get());
  // A lut16 with a Lab connection space decodes as version 2 Lab.
  EXPECT_EQ(r->device_to_pcs(Intent::perceptual)->stages.back().kind, StageKind::lab_v2_decode);
  EXPECT_EQ(r->pcs_to_device(Intent::perceptual).error().display(),
            "unsupported ICC feature: Cmyk profile without BToA tags");
}

TEST(ProfileStages, WithoutLookupTables) {
  ProfileBytes lab;
  lab.cls = "abst", lab.space = "Lab ", lab.pcs = "Lab ";
  auto r = parse(lab.build());
  ASSERT_TRUE(r);
  auto fwd = r->device_to_pcs(Intent::perceptual);
  auto back = r->pcs_to_device(Intent::perceptual);
  ASSERT_TRUE(fwd && back);
  EXPECT_EQ(fwd->pcs, Pcs::lab);
  ASSERT_EQ(fwd->stages.size(), 1u);
  EXPECT_EQ(fwd->stages[0].kind, StageKind::lab_v4_decode);
  EXPECT_EQ(back->stages[0].kind, StageKind::lab_v4_encode);

  // A grey profile with a Lab connection space maps the curve's value to L*.
  ProfileBytes gray;
  gray.space = "GRAY", gray.pcs = "Lab ";
  // The empty curve is the identity, so 0.25 becomes L* 25 going forward, and 25 becomes 0.25 on
  // the way back.
  gray.tags = {{"kTRC", curv({})}};
  r = parse(gray.build());
  ASSERT_TRUE(r);
  auto g = r->device_to_pcs(Intent::perceptual);
  auto pipe = Pipeline::create(1, g->stages);
  std::array<float, 16> out{};
  pipe->run(std::array<float, 1>{0.25f}.data(), out.data());
  EXPECT_FLOAT_EQ(out[0], 25.0f);
  auto gb = Pipeline::create(3, r->pcs_to_device(Intent::perceptual)->stages);
  gb->run(std::array<float, 3>{25.0f, 0, 0}.data(), out.data());
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  gray.tags.clear();
  EXPECT_EQ(parse(gray.build())->device_to_pcs(Intent::perceptual).error().display(),
            "unsupported ICC feature: gray profile without kTRC");

  // Equal colorant columns cannot be inverted; the forward direction still works.
  auto p = matrix_trc();
  // Green and blue take the values of red, which makes the determinant zero. Parsing and the
  // forward direction need no inverse, so the error belongs to pcs_to_device alone.
  p.tags[2].second = xyz(0.4361, 0.2225, 0.0139);
  p.tags[3].second = xyz(0.4361, 0.2225, 0.0139);
  r = parse(p.build());
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->device_to_pcs(Intent::perceptual));
  EXPECT_EQ(r->pcs_to_device(Intent::perceptual).error().display(), "invalid ICC profile: singular colorant matrix");
  // The matrix/TRC round trip is exact up to float rounding.
  r = parse(matrix_trc().build());
  auto to = Pipeline::create(3, r->device_to_pcs(Intent::perceptual)->stages);
  auto from = Pipeline::create(3, r->pcs_to_device(Intent::perceptual)->stages);
  std::array<float, 16> xyz_out{}, rgb{};
  to->run(std::array<float, 3>{0.2f, 0.5f, 0.8f}.data(), xyz_out.data());
  from->run(xyz_out.data(), rgb.data());
  EXPECT_NEAR(rgb[0], 0.2f, 1e-5f);
  EXPECT_NEAR(rgb[2], 0.8f, 1e-5f);
}

TEST(ProfileParse, KeepsAllBytes) {
  auto b = matrix_trc().build();
  // Added after build() wrote the size field, so the header declares 7 bytes fewer than there are.
  // to_bytes() must return those too, and hand out the same buffer on each call.
  b.zeros(7);  // beyond the declared size
  auto p = parse(b);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p->to_bytes(), b.bytes);
  EXPECT_EQ(p->to_bytes().get(), p->to_bytes().get());
}

}  // namespace
}  // namespace vt::cms
