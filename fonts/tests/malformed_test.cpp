// Font files are outside input: damaged bytes give no face or neutral values, never a crash.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "fonts/outline.h"
#include "fonts/sfnt.h"
#include "fonts/tests/test_fonts.h"
#include "fonts/vertical.h"

namespace vt::fonts {
namespace {

using Bytes = std::vector<std::byte>;

const Bytes& dejavu() {
  static const Bytes b = *testing::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return b;
}
const Bytes& vertical_fixture() {
  static const Bytes b = *testing::read_file(testing::fixture("vertical.ttf"));
  return b;
}

// Every query a face answers, so that the sanitizers see each reader run over the damaged bytes.
void exercise(const FontFace& face) {
  (void)face.chars();
  for (char32_t c : {U'A', U'H', U'x', U'\u3042', U'\U0001F600'}) (void)face.covers(c);
  for (std::uint32_t g : {0u, 1u, 2u, 3u, 36u, 68u, 65535u}) {
    (void)face.advance(g);
    (void)face.glyph_is_mark(g);
    (void)face.v_origin(g);
    (void)face.v_advance(g);
    (void)font_outline(face, g);
  }
  (void)face.em_box();
  (void)face.icf_box();
  (void)face.menu_group();
  (void)face.kind();
  (void)face.postscript_name();
  (void)face.restricted_licence();
  (void)face.bitmap_only();
  (void)missing_box(face);
  auto v = vertical::vertical_font(face);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, "Hax\xe3\x81\x82", -1, 0, -1);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(face.shaper(), buf, nullptr, 0);
  hb_buffer_destroy(buf);
}

SharedFace face_of(const Bytes& bytes) {
  return make_face(FontData::shared(std::make_shared<Bytes>(bytes)), {}, 0, "Damaged", "Regular", {});
}

TEST(MalformedFonts, NotAFontGivesNoFace) {
  const Bytes cases[] = {
      {},
      Bytes(3, std::byte{0}),
      Bytes(4096, std::byte{0x41}),
      {std::byte{0}, std::byte{1}, std::byte{0}, std::byte{0}},                      // sfnt magic alone
      {std::byte{'t'}, std::byte{'t'}, std::byte{'c'}, std::byte{'f'}, std::byte{0}},  // collection header cut off
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size());
    EXPECT_FALSE(face_of(c));
    EXPECT_TRUE(enumerate_faces(c).empty());
  }
  EXPECT_EQ(sfnt::face_count(cases[2]), 0u);
  EXPECT_EQ(sfnt::face_count(cases[4]), 0u);
  // An index past a single font.
  EXPECT_FALSE(make_face(FontData::shared(std::make_shared<Bytes>(dejavu())), {}, 1, "X", "Regular", {}));
}

TEST(MalformedFonts, TruncatedFilesNeverCrash) {
  // Cut inside the directory, inside the first tables and deep inside glyf.
  for (std::size_t n : std::initializer_list<std::size_t>{12, 20, 100, 300, 1000, 5000, 20000, 100000, 400000,
                                                          dejavu().size() - 1}) {
    SCOPED_TRACE(n);
    const Bytes cut(dejavu().begin(), dejavu().begin() + std::ptrdiff_t(n));
    if (SharedFace face = face_of(cut)) exercise(*face);
    (void)enumerate_faces(cut);
  }
}

RC_GTEST_PROP(MalformedFonts, DamagedBytesNeverCrash, ()) {
  const bool vertical = *rc::gen::arbitrary<bool>();
  Bytes bytes = vertical ? vertical_fixture() : dejavu();
  // Damage the head of the file (directory and small tables) more often than the rest.
  const auto edits = *rc::gen::inRange(1, 40);
  for (int i = 0; i < edits; ++i) {
    const std::size_t limit = std::min(*rc::gen::element<std::size_t>(512, 4096, bytes.size()), bytes.size());
    const std::size_t at = *rc::gen::inRange<std::size_t>(0, limit);
    bytes[at] = std::byte(*rc::gen::arbitrary<std::uint8_t>());
  }
  SharedFace face = face_of(bytes);
  RC_TAG(face ? "opened" : "refused");
  if (face) exercise(*face);
  (void)enumerate_faces(bytes);
}

// A collection of `count` members, each the same font: the copied font's table offsets are moved
// by the header's length.
Bytes collection_of(const Bytes& font, std::uint32_t count) {
  const std::size_t header = 12 + 4 * std::size_t(count);
  Bytes file(header);
  auto put32 = [&file](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) file[at + k] = std::byte((v >> (24 - 8 * k)) & 0xFF);
  };
  put32(0, sfnt::make_tag("ttcf"));
  put32(4, 0x00010000);
  put32(8, count);
  for (std::uint32_t i = 0; i < count; ++i) put32(12 + 4 * i, std::uint32_t(header));
  file.insert(file.end(), font.begin(), font.end());
  sfnt::Reader r(file);
  const std::uint16_t tables = *r.u16(header + 4);
  for (std::size_t t = 0; t < tables; ++t) {
    const std::size_t rec = header + 12 + t * 16;
    put32(rec + 8, *r.u32(rec + 8) + std::uint32_t(header));
  }
  return file;
}

TEST(MalformedFonts, CollectionCountIsCapped) {
  const std::uint32_t count = 2000;
  const Bytes file = collection_of(dejavu(), count);
  EXPECT_EQ(sfnt::face_count(file), count);
  const auto faces = enumerate_faces(file);
  ASSERT_EQ(faces.size(), 1024u);
  EXPECT_EQ(faces.back().index, 1023u);
  EXPECT_EQ(faces.back().family, "DejaVu Sans");
}

TEST(MalformedFonts, ALyingCollectionCountCostsItsHeaderOnly) {
  // 64 KiB of offsets under a header claiming 0xFFFFFFFF members: nothing to enumerate, and
  // neither enumerating nor opening a face walks the offsets.
  Bytes file = collection_of(dejavu(), 16'000);
  file.resize(12 + 4 * 16'000);
  file[8] = file[9] = file[10] = file[11] = std::byte{0xFF};
  std::uint64_t before = sfnt::bytes_read();
  EXPECT_TRUE(enumerate_faces(file).empty());
  EXPECT_LE(sfnt::bytes_read() - before, 16u);
  before = sfnt::bytes_read();
  EXPECT_FALSE(FontTables::open(FontData::borrowed(file), 0));
  EXPECT_LE(sfnt::bytes_read() - before, 16u);
}

TEST(MalformedFonts, NamedInstancesAndEntriesPerFileAreCapped) {
  // 1,030 instances, the third a repeat of the second in another case: the first 1,024 are looked
  // at, so I1023 is the last one taken and I1024 is not.
  const auto many = testing::read_file(testing::fixture("many_instances.ttf"));
  const auto faces = enumerate_faces(*many);
  ASSERT_EQ(faces.size(), 1023u);
  EXPECT_EQ(faces[1].style, "I0001");
  EXPECT_EQ(faces[2].style, "I0003");
  EXPECT_EQ(faces.back().style, "I1023");
  // Two such members: 1,024 entries in all, the second member's first one the last.
  const auto two = enumerate_faces(collection_of(*many, 2));
  ASSERT_EQ(two.size(), 1024u);
  EXPECT_EQ(two[1022].index, 0u);
  EXPECT_EQ(two[1023].index, 1u);
  EXPECT_EQ(two[1023].style, "I0000");
}

}  // namespace
}  // namespace vt::fonts
