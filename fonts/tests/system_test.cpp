#include "fonts/system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fonts/builtin.h"
#include "fonts/names.h"
#include "fonts/system_internal.h"
#include "fonts/tests/catalog_fonts.h"
#include "fonts/tests/temp_dir.h"

namespace vt::fonts {
namespace {

using sfnt::make_tag;
using testing::ByteVector;
using testing::fixture;

constexpr const char* k_dejavu = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* k_noto_cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

TEST(SfntBuild, HeaderFieldsFollowTheTableCount) {
  struct Case {
    std::size_t n;
    std::uint16_t search_range, entry_selector, range_shift;
  };
  constexpr Case cases[] = {{1, 16, 0, 0}, {3, 32, 1, 16}, {4, 64, 2, 0}, {5, 64, 2, 16}, {16, 256, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<std::pair<std::uint32_t, ByteVector>> tables;
    // Tags in falling order and lengths 1, 2, 3, ...: the file must sort them and pad each to 4.
    for (std::size_t i = 0; i < c.n; ++i) {
      tables.emplace_back(0x41414141u + std::uint32_t(c.n - i), ByteVector(i + 1, std::byte(0xAB)));
    }
    const ByteVector file = testing::sfnt_of(tables);
    const sfnt::Reader r(file);
    EXPECT_EQ(r.u32(0), 0x00010000u);
    EXPECT_EQ(r.u16(4), c.n);
    EXPECT_EQ(r.u16(6), c.search_range);
    EXPECT_EQ(r.u16(8), c.entry_selector);
    EXPECT_EQ(r.u16(10), c.range_shift);
    std::uint32_t expected_offset = 12 + 16 * std::uint32_t(c.n);
    for (std::size_t i = 0; i < c.n; ++i) {
      const std::size_t rec = 12 + 16 * i;
      EXPECT_EQ(r.u32(rec), 0x41414141u + std::uint32_t(i + 1));
      EXPECT_EQ(r.u32(rec + 4), 0u) << "checksums are written as 0";
      EXPECT_EQ(r.u32(rec + 8), expected_offset);
      const std::uint32_t length = *r.u32(rec + 12);
      EXPECT_EQ(length, c.n - i);
      EXPECT_EQ(file[expected_offset], std::byte(0xAB));
      expected_offset += (length + 3) / 4 * 4;
    }
    EXPECT_EQ(file.size(), expected_offset);
  }
  EXPECT_FALSE(group::sfnt(std::vector<group::TableBytes>(65'536)));
}

// The catalogue reads a face from four tables; the loaded face reads the whole file. Both must give
// the same names, aliases and menu group, or a family found in the catalogue would not load as it.
TEST(FileFaceNames, AgreesWithTheLoadedFace) {
  std::vector<std::string> files = {fixture("metrics.ttf"),     fixture("codepages_cjk.ttf"),
                                    fixture("no_os2_kana.ttf"), fixture("dlng_jpan_hani.ttf"),
                                    fixture("latin_kana.ttf"),  k_noto_cjk,
                                    "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc"};
  for (const char* f : {"DejaVuSans.ttf", "DejaVuSerif-BoldItalic.ttf", "DejaVuSansCondensed-Oblique.ttf",
                        "DejaVuSansMono.ttf", "DejaVuMathTeXGyre.ttf"}) {
    files.push_back(std::string(k_dejavu) + f);
  }
  std::size_t cjk_groups = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path);
    const auto scanned = file_face_names(path);
    const FontData data = FontData::shared(testing::read_file(path));
    const auto entries = enumerate_faces(data.bytes());
    ASSERT_EQ(scanned.size(), entries.size());
    for (std::size_t i = 0; i < scanned.size(); ++i) {
      SharedFace face = make_face(data, {}, entries[i].index, entries[i].family, entries[i].style, {});
      ASSERT_TRUE(face);
      const ScannedFace& s = scanned[i];
      EXPECT_EQ(s.family, face->family());
      EXPECT_EQ(s.style, face->style());
      EXPECT_EQ(s.family_aliases, face->family_aliases());
      EXPECT_EQ(s.wws_names, face->wws_names());
      EXPECT_EQ(s.postscript_name, face->postscript_name());
      EXPECT_EQ(s.group, face->menu_group().first);
      EXPECT_EQ(s.localized, face->menu_group().second);
      if (s.group != FontGroup::general) ++cjk_groups;
    }
  }
  // Both CJK collections (10 and more faces) and three fixtures must have reached the group rules.
  EXPECT_GE(cjk_groups, 14u);
}

TEST(FileFaceNames, KnownFaces) {
  const auto cjk = file_face_names(k_noto_cjk);
  ASSERT_EQ(cjk.size(), 10u);
  EXPECT_EQ(cjk[0].family, "Noto Sans CJK JP");
  EXPECT_EQ(cjk[0].style, "Regular");
  EXPECT_EQ(cjk[0].postscript_name, "NotoSansCJKjp-Regular");
  EXPECT_EQ(cjk[0].group, FontGroup::japanese);
  EXPECT_EQ(cjk[1].group, FontGroup::korean);
  const auto sans = file_face_names(std::string(k_dejavu) + "DejaVuSans-BoldOblique.ttf");
  ASSERT_EQ(sans.size(), 1u);
  EXPECT_EQ(sans[0].family, "DejaVu Sans");
  EXPECT_EQ(sans[0].style, "Bold Oblique");
  EXPECT_EQ(sans[0].postscript_name, "DejaVuSans-BoldOblique");
  EXPECT_EQ(sans[0].group, FontGroup::general);
  // No name IDs 17 and 2: the style is Regular.
  const auto plain = file_face_names(fixture("family_only.ttf"));
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].family, "Fixture Plain");
  EXPECT_EQ(plain[0].style, "Regular");
}

class BuiltFaces : public ::testing::Test {
 protected:
  std::vector<std::pair<std::uint32_t, ByteVector>> kana_tables(ByteVector os2) const {
    return {{make_tag("name"), name_},
            {make_tag("OS/2"), std::move(os2)},
            {make_tag("cmap"), cmap_},
            {make_tag("glyf"), {}}};
  }
  std::vector<ScannedFace> scan(const ByteVector& file) {
    const auto path = dir_ / "face.ttf";
    testing::write_file(path, file);
    return file_face_names(path);
  }

  testing::TempDir dir_;
  ByteVector name_ = testing::table_of(fixture("latin_kana.ttf"), "name");
  ByteVector os2_ = testing::table_of(fixture("latin_kana.ttf"), "OS/2");
  ByteVector cmap_ = testing::table_of(fixture("latin_kana.ttf"), "cmap");
};

TEST_F(BuiltFaces, OutlineTablesAndTableSizeCaps) {
  // Code pages of Latin 1 only: General without probing the kana in the character map.
  auto latin = scan(testing::sfnt_of(kana_tables(os2_)));
  ASSERT_EQ(latin.size(), 1u);
  EXPECT_EQ(latin[0].group, FontGroup::general);
  // An OS/2 table past 64 KiB is not used: the character map is probed and finds kana.
  ByteVector big_os2 = os2_;
  big_os2.resize(65'537);
  auto probed = scan(testing::sfnt_of(kana_tables(big_os2)));
  ASSERT_EQ(probed.size(), 1u);
  EXPECT_EQ(probed[0].family, "Fixture");
  EXPECT_EQ(probed[0].group, FontGroup::japanese);
  // 64 KiB exactly is still read.
  big_os2.resize(65'536);
  EXPECT_EQ(scan(testing::sfnt_of(kana_tables(big_os2))).at(0).group, FontGroup::general);

  for (std::uint32_t tag : {make_tag("CFF "), make_tag("CFF2"), make_tag("VARC")}) {
    SCOPED_TRACE(tag);
    auto tables = kana_tables(os2_);
    tables.back().first = tag;
    EXPECT_EQ(scan(testing::sfnt_of(tables)).size(), 1u);
  }
  auto bitmap_only = kana_tables(os2_);
  bitmap_only.back().first = make_tag("EBDT");
  EXPECT_TRUE(scan(testing::sfnt_of(bitmap_only)).empty());

  // The name table may hold 1 MiB; one byte more and the face is left out.
  ByteVector big_name = name_;
  big_name.resize(1 << 20);
  auto tables = kana_tables(os2_);
  tables.front().second = big_name;
  EXPECT_EQ(scan(testing::sfnt_of(tables)).size(), 1u);
  big_name.resize((1 << 20) + 1);
  tables.front().second = big_name;
  EXPECT_TRUE(scan(testing::sfnt_of(tables)).empty());
  tables.erase(tables.begin());
  EXPECT_TRUE(scan(testing::sfnt_of(tables)).empty());
}

TEST_F(BuiltFaces, Collections) {
  const ByteVector good = testing::sfnt_of(kana_tables(os2_));
  auto nameless_tables = kana_tables(os2_);
  nameless_tables.erase(nameless_tables.begin());
  const ByteVector nameless = testing::sfnt_of(nameless_tables);
  // A face that can't be read is left out; the others are kept.
  EXPECT_EQ(scan(testing::collection_of({good, nameless, good}, 3)).size(), 2u);
  // A header claiming 1,000 faces gives at most 256.
  EXPECT_EQ(scan(testing::collection_of({good}, 1000)).size(), 256u);
  // A header whose offsets run past the file gives nothing.
  ByteVector cut = testing::collection_of({good}, 1000);
  cut.resize(100);
  EXPECT_TRUE(scan(cut).empty());
}

TEST_F(BuiltFaces, FilesThatAreNoFonts) {
  const std::string text = "this is plain text, long enough to pass the twelve-byte header";
  EXPECT_TRUE(scan(ByteVector(reinterpret_cast<const std::byte*>(text.data()),
                              reinterpret_cast<const std::byte*>(text.data() + text.size())))
                  .empty());
  ByteVector good = testing::sfnt_of(kana_tables(os2_));
  for (std::size_t n : {0, 5, 11, 12, 40, 100}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(scan(ByteVector(good.begin(), good.begin() + std::ptrdiff_t(n))).empty());
  }
  EXPECT_TRUE(file_face_names(dir_ / "missing.ttf").empty());
  EXPECT_TRUE(file_face_names(dir_.path()).empty());
}

TEST(FontExtension, FourExtensionsIgnoringCase) {
  struct Case {
    const char* name;
    bool font;
  };
  constexpr Case cases[] = {{"a.ttf", true},  {"a.TTF", true},   {"a.Otf", true},  {"a.ttc", true},
                            {"a.OTC", true},  {"a.woff", false}, {"a.dfont", false}, {"ttf", false},
                            {"a.ttf.bak", false}, {"a.tt", false}, {".ttf", false}};
  for (const auto& c : cases) EXPECT_EQ(has_font_extension(c.name), c.font) << c.name;
}

TEST(FileStampAndUnscanned, StampsAndSeenFiles) {
  testing::TempDir dir;
  const auto a = dir / "a.ttf";
  const auto b = dir / "b.ttf";
  testing::write_text(a, "12345");
  testing::write_text(b, "1");
  std::filesystem::create_directory(dir / "sub.ttf");
  std::filesystem::create_symlink(a, dir / "link.ttf");

  EXPECT_FALSE(file_stamp(dir / "missing.ttf"));
  auto stamp = file_stamp(a);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, 5u);
  EXPECT_TRUE(stamp->modified);
  EXPECT_EQ(file_stamp(dir / "link.ttf"), stamp) << "links are followed";

  std::set<std::filesystem::path> seen{std::filesystem::canonical(b)};
  const std::vector<std::filesystem::path> listed = {dir / "link.ttf", a, b, dir / "missing.ttf", dir / "sub.ttf", a};
  // The link and the file are one file: the first spelling is kept, as given.
  EXPECT_EQ(unscanned_font_files(listed, seen), std::vector<std::filesystem::path>{dir / "link.ttf"});
  EXPECT_EQ(seen.size(), 2u);
}

TEST(FontFileRead, HoldsAFileInABufferOfItsOwnSize) {
  // Every face made from the file keeps the buffer: a buffer grown to find the end would be kept at
  // twice the file. Sizes on both sides of the read's 1 MiB steps, and limits below the size.
  constexpr std::size_t mib = std::size_t(1) << 20;
  struct Case {
    std::size_t size;
    std::uint64_t limit;
    std::size_t read;
  };
  constexpr Case cases[] = {{0, 100, 0},           {1, 100, 1},           {5000, 100'000, 5000}, {mib - 1, 4 * mib, mib - 1},
                            {mib, 4 * mib, mib},   {mib + 1, 4 * mib, mib + 1}, {3 * mib, 4 * mib, 3 * mib},
                            {5000, 4096, 4096},    {5000, 5000, 5000},    {mib + 1, mib, mib}};
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes, limit " << c.limit);
    ByteVector data(c.size);
    for (std::size_t i = 0; i < c.size; ++i) data[i] = std::byte((i * 31) % 251);
    const auto path = dir / "f.ttf";
    testing::write_file(path, data);
    const auto got = read_file_bytes(path, c.limit);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), c.read);
    EXPECT_TRUE(std::equal(got->begin(), got->end(), data.begin()));
    EXPECT_EQ(got->capacity(), got->size());
  }
  // A file holding more than its stated length (none, here) is read on to the limit.
  const auto grown = read_file_bytes("/proc/self/status", 10);
  ASSERT_TRUE(grown);
  EXPECT_EQ(grown->size(), 10u);
}

TEST(Fontconfig, FoldersAndFilesOfAConfiguration) {
  testing::TempDir dir;
  const auto fonts = dir / "fonts";
  std::filesystem::create_directories(fonts / "sub");
  std::filesystem::copy_file(std::string(k_dejavu) + "DejaVuSans.ttf", fonts / "DejaVuSans.ttf");
  std::filesystem::copy_file(std::string(k_dejavu) + "DejaVuSerif.ttf", fonts / "sub" / "DejaVuSerif.ttf");
  testing::write_text(fonts / "notes.ttf", "not a font at all");
  const auto conf = dir / "fonts.conf";
  testing::write_text(conf, "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                            "  <dir>" + fonts.string() + "</dir>\n  <cachedir>" + (dir / "cache").string() +
                            "</cachedir>\n</fontconfig>\n");
  EXPECT_EQ(config_font_dirs(conf), std::vector<std::filesystem::path>{fonts});
  auto files = config_font_files(conf);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::filesystem::path>{fonts / "DejaVuSans.ttf", fonts / "sub" / "DejaVuSerif.ttf"}));
  EXPECT_TRUE(config_font_files(dir / "missing.conf").empty());
}

}  // namespace
}  // namespace vt::fonts
