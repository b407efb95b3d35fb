/*
 * Checks the font cache against real tools: FreeType, fontTools and hb-subset judge the OpenType
 * file that wrap_cff builds around a bare CFF table, and the writer's own probe judges what the
 * cache hands out. The helpers cut a table out of an installed font and put bytes into temporary
 * files for the command-line tools. The tests climb from cff_facts through wrap_cff and
 * units_per_em to FontCache, where glyphs are noted first and finish then prepares the fonts. The
 * installed fonts and the tools have to be present for the tests to pass.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "pdfread/font_cff.h"
#include "prepress/flatten/font/font_cache.h"
#include "prepress/flatten/font/probe.h"

namespace vt::prepress::flatten::font {
namespace {

constexpr const char* kOtf = "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf";
constexpr const char* kTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::uint8_t> file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Big-endian, the byte order of sfnt files; `at + 3` must lie inside the span. The bytes are
// widened before the shift so that a top byte of 0x80 or more does not reach the sign bit of an
// int.
std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t at) {
  return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 | std::uint32_t(d[at + 2]) << 8 | d[at + 3];
}
std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) { return std::uint16_t(d[at] << 8 | d[at + 1]); }

// A table of an sfnt file by its tag.
std::vector<std::uint8_t> table(std::span<const std::uint8_t> font, const char* tag) {
  // The table count sits at byte 4 and the 16-byte records start at 12. For record 1 the tag is at
  // 28, the offset at 36 and the length at 40. The result is a copy, so a caller may pass a
  // temporary file buffer.
  const std::size_t n = be16(font, 4);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t rec = 12 + 16 * i;
    if (std::memcmp(&font[rec], tag, 4) == 0) {
      const auto off = be32(font, rec + 8), len = be32(font, rec + 12);
      return {font.begin() + off, font.begin() + off + len};
    }
  }
  return {};
}

std::string write_temp(const std::string& name, std::span<const std::uint8_t> bytes) {
  // Process id and test name go into the file name, so test processes running side by side do not
  // overwrite each other's files.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto path = std::filesystem::path(::testing::TempDir()) /
                    fmt::format("fl5-{}-{}-{}", ::getpid(), info->name(), name);
  // The stream is a temporary: it is flushed and closed at the end of this statement, before
  // another program opens the path.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

// fontTools reading every table with its checksum checked, and the whole-font adjustment.
bool fonttools_accepts(std::span<const std::uint8_t> font) {
  const auto path = write_temp("check.otf", font);
  // The shell echoes the exit status, so the output starts with 0 only on success. A bad table
  // checksum raises in Python, and a wrong sum over the whole file exits with 3. The unpacking
  // also needs a file length divisible by 4.
  const auto run = test_tools::run_command(fmt::format(
      "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; "
      "f = TTFont(sys.argv[1], checkChecksums=2); [f[t] for t in f.keys()]; "
      "d = open(sys.argv[1], 'rb').read(); import struct; "
      "s = sum(struct.unpack('>%dI' % (len(d) // 4), d)) & 0xffffffff; "
      "sys.exit(0 if s == 0xB1B0AFBA else 3)\" {} >/dev/null 2>&1; echo $?",
      path));
  std::filesystem::remove(path);
  return run.out.starts_with("0");
}

TEST(CffFacts, GlyphCountAndMatrixOfARealFont) {
  const auto cff = table(file(kOtf), "CFF ");
  ASSERT_FALSE(cff.empty());
  const auto facts = ::vt::pdf::write::cff_facts(cff);
  ASSERT_TRUE(facts);
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  // FreeType reads from this buffer without copying it, so it has to outlive the face.
  const auto otf = file(kOtf);
  FT_Face face;
  ASSERT_EQ(FT_New_Memory_Face(lib, otf.data(), FT_Long(otf.size()), 0, &face), 0);
  EXPECT_EQ(facts->glyphs, std::uint32_t(face->num_glyphs));
  EXPECT_DOUBLE_EQ(facts->matrix[0], 1.0 / face->units_per_EM);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  // A bare four-byte header and a table cut off after 40 bytes must both be refused.
  EXPECT_FALSE(::vt::pdf::write::cff_facts(std::vector<std::uint8_t>{1, 0, 4, 1}));
  EXPECT_FALSE(::vt::pdf::write::cff_facts(std::vector<std::uint8_t>(cff.begin(), cff.begin() + 40)));
}

TEST(WrapCff, FreeTypeFontToolsAndTheSubsetterReadTheWrapper) {
  const auto cff = table(file(kOtf), "CFF ");
  // Glyphs 3 and 7 carry ordinary widths; -20 and 70'000 lie outside the unsigned 16-bit advance
  // field and are expected back as 0 and 65535. Glyph 5, left out here, is expected to have
  // advance 0.
  const std::map<std::uint32_t, float> advances{{3, 500}, {7, 278}, {9, -20}, {11, 70'000}};
  const auto wrapped = wrap_cff(cff, advances);
  ASSERT_TRUE(wrapped);
  const auto& w = *wrapped;
  // The directory after the 12-byte offset table, the first table at 108, the head after the
  // padded CFF table.
  EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "OTTO");
  EXPECT_EQ(std::string(w.begin() + 12, w.begin() + 16), "CFF ");
  EXPECT_EQ(be32(w, 12 + 8), 108u);
  EXPECT_EQ(be32(w, 12 + 12), cff.size());
  // The second directory record starts at 12 + 16 = 28. Its table begins on a four-byte boundary:
  // a CFF table of 10 bytes would be padded to 12.
  EXPECT_EQ(be32(w, 28 + 8), 108 + (cff.size() + 3) / 4 * 4);
  EXPECT_EQ(w.size() % 4, 0u);

  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Memory_Face(lib, w.data(), FT_Long(w.size()), 0, &face), 0);
  EXPECT_EQ(std::uint32_t(face->num_glyphs), ::vt::pdf::write::cff_facts(cff)->glyphs);
  EXPECT_EQ(face->units_per_EM, 1000);
  EXPECT_EQ(face->ascender, 800);
  EXPECT_EQ(face->descender, -200);
  const std::pair<FT_UInt, FT_Fixed> expect[] = {{3, 500}, {7, 278}, {5, 0}, {9, 0}, {11, 65535}};
  for (const auto& [gid, adv] : expect) {
    // Starts at a value no glyph is expected to have, so an advance left unset cannot pass.
    FT_Fixed got = -1;
    ASSERT_EQ(FT_Get_Advance(face, gid, FT_LOAD_NO_SCALE, &got), 0);
    EXPECT_EQ(got, adv) << "glyph " << gid;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  EXPECT_TRUE(fonttools_accepts(w));
  // With every table checksum 0 the same reading fails.
  auto zeroed = w;
  // The checksum is the second field of a record, four bytes after its start. The failure expected
  // below shows that fonttools_accepts really looks at checksums.
  for (std::size_t i = 0; i < 6; ++i) std::fill_n(zeroed.begin() + std::ptrdiff_t(12 + 16 * i + 4), 4, 0);
  EXPECT_FALSE(fonttools_accepts(zeroed));

  const auto path = write_temp("wrapped.otf", w), out = path + ".subset";
  const auto run = test_tools::run_command(
      fmt::format("hb-subset --gids=3,7 --output-file={} {} >/dev/null 2>&1; echo $?", out, path));
  EXPECT_TRUE(run.out.starts_with("0"));
  // file_size throws for a missing file, so a missing output is counted as 0 bytes and fails the
  // check instead.
  EXPECT_GT(std::filesystem::exists(out) ? std::filesystem::file_size(out) : 0u, 0u);
  std::filesystem::remove(path);
  std::filesystem::remove(out);
}

TEST(WrapCff, UnitsPerEmFromTheMatrix) {
  // The result is the rounded reciprocal held to 16..16384: 0.1 would give 10 and is raised to 16,
  // 0.00001 would give 100000 and is lowered to 16384, and 999.5 rounds up to 1000.
  EXPECT_EQ(units_per_em(0.001), 1000u);
  EXPECT_EQ(units_per_em(0.0005), 2000u);
  EXPECT_EQ(units_per_em(0.1), 16u);
  EXPECT_EQ(units_per_em(1.0 / 16), 16u);
  EXPECT_EQ(units_per_em(1.0 / 17), 17u);
  EXPECT_EQ(units_per_em(0.00001), 16384u);
  EXPECT_EQ(units_per_em(1.0 / 16384), 16384u);
  EXPECT_EQ(units_per_em(1.0 / 16383), 16383u);
  EXPECT_EQ(units_per_em(1.0 / 999.5), 1000u);
}

TEST(FontCache, NotesOnceAndPreparesByFormat) {
  const auto otf = file(kOtf), ttf = file(kTtf);
  const auto cff = table(otf, "CFF ");
  int asked = 0;
  const auto data = [&](std::vector<std::uint8_t> bytes, std::uint32_t index, bool usable) {
    // Each loader owns its bytes but shares the counter, so `asked` tells how often the cache
    // really fetched a font.
    return [&asked, bytes = std::move(bytes), index, usable]() -> std::optional<FontData> {
      ++asked;
      return FontData{Bytes(bytes), index, usable};
    };
  };
  FontCache cache;
  // Seven notes over five keys must fetch five times. For glyph 3 the 500 of the second note
  // stands in place of 400, and an unknown width is kept as 0.
  EXPECT_EQ(cache.note(1, 3, 400.0f, data(cff, 5, true)), FontKey(1));
  cache.note(1, 3, 500.0f, data(cff, 5, true));
  cache.note(1, 7, std::nullopt, data(cff, 5, true));
  cache.note(2, 36, 600.0f, data(ttf, 0, true));
  cache.note(3, 4, 600.0f, data(ttf, 0, false));
  cache.note(4, 4, 600.0f, data({'%', '!', 'P', 'S', '-'}, 0, true));
  cache.note(5, 4, 600.0f, data({0, 1, 0}, 0, true));
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(cache.fonts().at(1).glyphs, (std::map<std::uint32_t, float>{{3, 500.0f}, {7, 0.0f}}));
  EXPECT_TRUE(cache.fonts().at(3).glyphs.empty());
  const auto fonts = std::move(cache).finish(embeds);
  ASSERT_EQ(fonts.size(), 5u);
  ASSERT_TRUE(fonts.at(1));
  // The source index was 5, but the wrapper is a file with a single font, so the index starts
  // again at 0.
  EXPECT_EQ((*fonts.at(1))->index, 0u);
  EXPECT_EQ((*fonts.at(1))->key, FontKey(1));
  EXPECT_EQ(std::string((*fonts.at(1))->data->begin(), (*fonts.at(1))->data->begin() + 4), "OTTO");
  ASSERT_TRUE(fonts.at(2));
  EXPECT_EQ(*(*fonts.at(2))->data, ttf);
  // Fonts that fail keep their key with an empty value: one marked unusable, one starting like a
  // PostScript program, and one of three bytes.
  EXPECT_FALSE(fonts.at(3));
  EXPECT_FALSE(fonts.at(4));
  EXPECT_FALSE(fonts.at(5));
}

TEST(FontCache, OnlyWhatTheProbeEmbedsLeaves) {
  const auto ttf = file(kTtf);
  Noted collection{Bytes(std::vector<std::uint8_t>{'t', 't', 'c', 'f', 0, 0}), 3, {{1, 100}}};
  // Starts at an index the collection does not use, so the check below proves that the probe was
  // called with 3.
  std::uint32_t seen_index = 99;
  const auto yes = [&](std::span<const std::uint8_t>, std::uint32_t i, std::span<const std::uint32_t>) {
    seen_index = i;
    return true;
  };
  const auto font = prepare(collection, 9, yes);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->index, 3u);
  EXPECT_EQ(seen_index, 3u);
  // The same six bytes that passed with the agreeable probe fail with the real one: the probe's
  // answer decides.
  EXPECT_FALSE(prepare(collection, 9, embeds));
  Noted real{Bytes(ttf), 0, {{36, 600}, {37, 600}}};
  EXPECT_TRUE(prepare(real, 1, embeds));
  EXPECT_TRUE(embeds(ttf, 0, std::vector<std::uint32_t>{36}));
  EXPECT_FALSE(embeds(std::vector<std::uint8_t>{'t', 'r', 'u', 'e', 1, 2, 3}, 0, std::vector<std::uint32_t>{1}));
}

}  // namespace
}  // namespace vt::prepress::flatten::font
