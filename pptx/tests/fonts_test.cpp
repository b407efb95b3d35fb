// The font collector on installed fonts: run names, the maps built once per face, the Embedded
// OpenType wrapper read back field by field with the font file after it unchanged, and the faces
// refused with their reasons.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fonts/sfnt.h"
#include "fonts/tests/test_fonts.h"
#include "pptx/fonts.h"
#include "pptx/tests/pptx_kit.h"

namespace vt::pptx {
namespace {

namespace fs = std::filesystem;

// Every test that loads one of these paths asks installed() first, so a machine without the font
// skips the test or leaves out the case instead of failing.
const std::string k_dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string k_dejavu_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const std::string k_cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const std::string k_inter = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

bool installed(const std::string& path) { return fs::exists(path); }

// Reads a little-endian number, lowest byte first: 01 00 02 00 gives 0x00020001. The size must be
// at most 4, since a larger one would shift a 32-bit value by 32 or more, and the caller must keep
// at + size within the blob.
std::uint32_t le(const doc::Bytes& b, std::size_t at, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v |= std::uint32_t(b[at + i]) << (8 * i);
  return v;
}

/// The UTF-16 names of an EOT header after its fixed part, and where the font data starts.
std::pair<std::vector<std::string>, std::size_t> names_of(const doc::Bytes& b) {
  std::vector<std::string> names;
  // The fixed part ends at byte 80. Each name record is then two padding bytes, a two-byte size
  // and the name itself, so "Book" has size 8 and moves the position on by 12.
  std::size_t at = 80;
  for (int k = 0; k < 4; ++k) {
    const std::size_t size = le(b, at + 2, 2);
    std::string ascii;
    // Keeps the low byte of each UTF-16 unit and drops the high one, which gives the right text
    // for ASCII names only.
    for (std::size_t i = 0; i < size; i += 2) ascii.push_back(static_cast<char>(b[at + 4 + i]));
    names.push_back(ascii);
    at += 4 + size;
  }
  EXPECT_EQ(le(b, at, 2), 0u);
  EXPECT_EQ(le(b, at + 2, 2), 0u) << "an empty root string";
  return {names, at + 4};
}

/// A copy of the file with the OS/2 table's 16-bit field at `offset` set to `value`.
fonts::SharedFace patched(const std::string& path, std::size_t offset, std::uint16_t value) {
  // Works on a copy, so the buffer that read_file returned keeps its bytes and other faces of the
  // same file are not changed.
  auto bytes = std::make_shared<std::vector<std::byte>>(*fonts::testing::read_file(path));
  auto t = fonts::FontTables::open(fonts::FontData::borrowed(*bytes), 0);
  EXPECT_TRUE(t);
  const auto os2 = t->table(fonts::sfnt::make_tag("OS/2"));
  // The table is a view into this same buffer, so subtracting the two pointers gives its place in
  // the file. The field is big-endian, as font tables are: 0x0200 is written as 02 00, the
  // opposite of the order le() reads.
  const auto at = std::size_t(os2.data() - bytes->data()) + offset;
  (*bytes)[at] = std::byte(value >> 8);
  (*bytes)[at + 1] = std::byte(value & 0xFF);
  return fonts::make_face(fonts::FontData::shared(bytes), {}, 0, "DejaVu Sans", "Book", {});
}

TEST(Fonts, RegularAndBoldOfOneFamilyShareOneEntryAndWrapTheirFilesUnchanged) {
  if (!installed(k_dejavu) || !installed(k_dejavu_bold)) GTEST_SKIP() << "fonts-dejavu is not installed";
  const auto regular = fonts::testing::load_face(k_dejavu);
  const auto bold = fonts::testing::load_face(k_dejavu_bold);
  Fonts f;
  EXPECT_EQ(f.use_face(fonts::FaceRef::of(regular)), (RunFont{"DejaVu Sans", false, false}));
  // Three uses of the bold face must give the same answer each time and still leave one entry for
  // it, hence two faces used in all.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.use_face(fonts::FaceRef::of(bold)), (RunFont{"DejaVu Sans", true, false}));
  EXPECT_EQ(f.used().size(), 2u) << "a face used in many runs is listed once";
  const auto [families, refused] = f.embedded();
  EXPECT_TRUE(refused.empty());
  ASSERT_EQ(families.size(), 1u);
  EXPECT_EQ(families[0].name, "DejaVu Sans");
  // Slots 0 and 1 hold the regular and the bold file. The other two stay empty because no italic
  // face was used.
  ASSERT_TRUE(families[0].blobs[0] && families[0].blobs[1]);
  EXPECT_FALSE(families[0].blobs[2] || families[0].blobs[3]);
  for (const auto& [blob, face, weight] : {std::tuple{&*families[0].blobs[0], regular, 400u},
                                           std::tuple{&*families[0].blobs[1], bold, 700u}}) {
    const doc::Bytes& b = *blob;
    const auto file = face->data();
    // The first field counts the whole blob and the second the font file alone, so the header is
    // the difference between them.
    EXPECT_EQ(le(b, 0, 4), b.size());
    EXPECT_EQ(le(b, 4, 4), file.size());
    EXPECT_EQ(le(b, 8, 4), 0x00020001u);
    EXPECT_EQ(le(b, 12, 4), 0u) << "no compression, no obfuscation";
    EXPECT_EQ(b[26], 1u) << "charset";
    EXPECT_EQ(b[27], 0u) << "not italic";
    EXPECT_EQ(le(b, 28, 4), weight);
    EXPECT_EQ(le(b, 34, 2), 0x504Cu);
    EXPECT_NE(le(b, 36, 4), 0u) << "Unicode ranges from OS/2";
    EXPECT_NE(le(b, 52, 4), 0u) << "code page ranges of an OS/2 table past version 0";
    const auto [names, data] = names_of(b);
    EXPECT_EQ(names[0], "DejaVu Sans");
    EXPECT_EQ(names[1], weight == 400 ? "Book" : "Bold");
    EXPECT_FALSE(names[2].empty()) << "the version";
    // The full name is the font's own, not family and style joined: the regular face has the style
    // "Book" but the full name "DejaVu Sans".
    EXPECT_EQ(names[3], weight == 400 ? "DejaVu Sans" : "DejaVu Sans Bold");
    // This has to stop the test on a mismatch, because std::equal below reads file.size() bytes
    // from the data offset and would run past the end of a shorter blob. It also catches a wrong
    // name size, which would move that offset.
    ASSERT_EQ(b.size() - data, file.size());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), reinterpret_cast<const std::byte*>(b.data() + data)))
        << "the font file follows unchanged";
  }
}

TEST(Fonts, TheFieldsToolsReadTheWrapperBackToTheSourceFile) {
  if (!installed(k_dejavu_bold)) GTEST_SKIP() << "fonts-dejavu is not installed";
  if (std::system("command -v eot2ttf > /dev/null && command -v eotinfo > /dev/null") != 0)
    GTEST_SKIP() << "eot2ttf and eot-utils are not installed";
  const auto face = fonts::testing::load_face(k_dejavu_bold);
  const auto blob = eot(*face);
  ASSERT_TRUE(blob) << blob.error();
  // The process id in the folder name keeps test processes that run at the same time out of each
  // other's files.
  const fs::path dir = fs::temp_directory_path() / ("vt-pptx-eot-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // eot2ttf opens the file.
  std::ofstream(dir / "font1.fntdata", std::ios::binary)
      .write(reinterpret_cast<const char*>(blob->data()), static_cast<std::streamsize>(blob->size()));
  const std::string convert = "eot2ttf '" + (dir / "font1.fntdata").string() + "' '" + (dir / "back.ttf").string() + "' > /dev/null 2>&1";
  // From the creation of the folder to its removal the checks are EXPECT, not ASSERT, so a failed
  // one does not return early and leave the folder behind.
  EXPECT_EQ(std::system(convert.c_str()), 0);
  const auto back = fonts::testing::read_file((dir / "back.ttf").string());
  const auto source = face->data();
  EXPECT_TRUE(back->size() == source.size() && std::equal(source.begin(), source.end(), back->begin()))
      << "eot2ttf gives the source file byte for byte";
  const std::string info = kit::output_of("eotinfo '" + (dir / "font1.fntdata").string() + "' 2>&1");
  fs::remove_all(dir);
  for (const std::string_view field : {"0x00020001", "DejaVu Sans", "Bold", "700"})
    EXPECT_NE(info.find(field), std::string::npos) << field << " in\n" << info;
}

TEST(Fonts, AnOs2TableOfVersionZeroHasNoCodePageRanges) {
  if (!installed(k_dejavu)) GTEST_SKIP() << "fonts-dejavu is not installed";
  // Offset 0 of the OS/2 table is its version. Only that field changes; the code page ranges are
  // still in the file, so the zeros below show that the version decides whether they are read.
  const auto blob = eot(*patched(k_dejavu, 0, 0));
  ASSERT_TRUE(blob) << blob.error();
  EXPECT_EQ(le(*blob, 52, 4), 0u);
  EXPECT_EQ(le(*blob, 56, 4), 0u);
  EXPECT_NE(le(*blob, 36, 4), 0u);
}

TEST(Fonts, FacesThatMayNotOrCannotBeEmbeddedAreDescribed) {
  if (!installed(k_dejavu)) GTEST_SKIP() << "fonts-dejavu is not installed";
  struct Case {
    std::string_view name;
    fonts::SharedFace face;
    std::string reason;
  };
  // Offset 8 of the OS/2 table holds the embedding permissions. An empty reason means the face
  // must be wrapped without error.
  std::vector<Case> cases{
      {"bitmap embedding only", patched(k_dejavu, 8, 0x0200), "its licence forbids embedding"},
      {"restricted", patched(k_dejavu, 8, 0x0002), "its licence forbids embedding"},
      {"editable", patched(k_dejavu, 8, 0x0008), ""},
  };
  if (installed(k_cjk)) cases.push_back({"CFF collection", fonts::testing::load_face(k_cjk), "not a TrueType font"});
  if (installed(k_inter))
    cases.push_back({"variable", fonts::testing::load_face(k_inter, 0, {{fonts::sfnt::make_tag("wght"), 400}}),
                     "not a TrueType font"});
  for (const Case& c : cases) {
    ASSERT_TRUE(c.face) << c.name;
    const auto blob = eot(*c.face);
    EXPECT_EQ(blob ? std::string() : blob.error(), c.reason) << c.name;
  }
  // A plain return rather than a skip, since the cases above have already run.
  if (!installed(k_cjk)) return;
  // The collector accepts the face when a run uses it and refuses it only in embedded(), which
  // then lists no family and gives the face's name with the reason in brackets.
  Fonts f;
  (void)f.use_face(fonts::FaceRef::of(fonts::testing::load_face(k_cjk)));
  const auto [families, refused] = f.embedded();
  EXPECT_TRUE(families.empty());
  EXPECT_EQ(refused, (std::vector<std::string>{"Noto Sans CJK JP Regular (not a TrueType font)"}));
}

TEST(Fonts, VariableFacesAreNamedByTheirInstance) {
  if (!installed(k_inter)) GTEST_SKIP() << "fonts-inter-variable is not installed";
  const auto data = fonts::FontData::shared(fonts::testing::read_file(k_inter));
  const std::uint32_t wght = fonts::sfnt::make_tag("wght");
  // A run has only bold and italic flags to carry a style, so a weight of 600 has to go into the
  // family name with bold left off, while 700 is the plain family with bold set.
  const auto semibold = fonts::make_face(data, {}, 0, "Inter", "SemiBold Italic", {{wght, 600}});
  const auto bold = fonts::make_face(data, {}, 0, "Inter", "Bold", {{wght, 700}});
  Fonts f;
  const RunFont s = f.use_face(fonts::FaceRef::of(semibold));
  EXPECT_EQ(s.family, "Inter SemiBold");
  EXPECT_FALSE(s.bold);
  EXPECT_EQ(f.use_face(fonts::FaceRef::of(bold)), (RunFont{"Inter", true, false}));
}

TEST(Fonts, MapsAnswerLikeTheFace) {
  if (!installed(k_dejavu)) GTEST_SKIP() << "fonts-dejavu is not installed";
  const auto face = fonts::testing::load_face(k_dejavu);
  const fonts::FaceRef ref = fonts::FaceRef::of(face);
  Fonts f;
  for (const char32_t ch : {U'A', U'é', U'€'}) {
    const auto g = f.glyph(ref, ch);
    ASSERT_TRUE(g);
    EXPECT_EQ(*g, face->glyph_for(ch));
    // The way back from glyph to character must return the character that was asked for.
    EXPECT_EQ(f.char_of(ref, *g), ch);
    EXPECT_EQ(f.advance(ref, ch), face->advance(*g));
  }
  // This code point is valid but the font does not cover it, so the answer must be empty and not
  // glyph 0.
  EXPECT_FALSE(f.glyph(ref, U'\U0010FFFD'));
  EXPECT_FALSE(f.advance(ref, U'\U0010FFFD'));
  // Glyph ids in a TrueType font have 16 bits, so this one lies far beyond the last glyph.
  EXPECT_FALSE(f.char_of(ref, 1u << 30));
  EXPECT_TRUE(f.used().empty()) << "asking is not using";
}

TEST(Fonts, Utf16NamesStopAtTheLimitWithoutSplittingAPair) {
  std::vector<std::uint8_t> out;
  utf16_name(out, "A\xc3\xa9\xf0\x9f\x98\x80");
  // One, two and four bytes of UTF-8 become one unit, one unit and a pair: U+1F600 is D83D DE00,
  // each unit written low byte first.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{'A', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}));
  // 32,767 units make 65,534 bytes, the largest even number that the two-byte size field of a name
  // can hold.
  std::string longest(32767, 'x');
  out.clear();
  utf16_name(out, longest);
  EXPECT_EQ(out.size(), 65534u);
  out.clear();
  utf16_name(out, longest + "y");
  EXPECT_EQ(out.size(), 65534u) << "cut at 65,534 bytes";
  out.clear();
  // 32,766 units take 65,532 bytes and the pair needs four more, which would make 65,536. Writing
  // only its first half would fit but leave a lone surrogate.
  utf16_name(out, std::string(32766, 'x') + "\xf0\x9f\x98\x80");
  EXPECT_EQ(out.size(), 65532u) << "a pair that does not fit is left out whole";
}

}  // namespace
}  // namespace vt::pptx
