// Writing-system groups from language tags, name languages, code pages and the character map.

#include <gtest/gtest.h>

#include "fonts/group.h"
#include "fonts/sfnt.h"
#include "fonts/tests/table_writer.h"
#include "fonts/tests/test_fonts.h"

namespace vt::fonts {
namespace {

using testing::fixture;

TEST(GroupOfTag, SubtagsAndLanguages) {
  struct Case {
    std::string_view tag;
    std::optional<FontGroup> group;
  };
  constexpr Case k_cases[] = {
      {"ja", FontGroup::japanese},           {" Jpan ", FontGroup::japanese},
      {"und-Hira", FontGroup::japanese},     {"ko-KR", FontGroup::korean},
      {"Hang", FontGroup::korean},           {"zh-Hant", FontGroup::traditional_chinese},
      {"zh-TW", FontGroup::traditional_chinese}, {"zh_hk", FontGroup::traditional_chinese},
      {"zh", FontGroup::simplified_chinese}, {"zh-Hans-CN", FontGroup::simplified_chinese},
      {"Hani", std::nullopt},                {"en-US", std::nullopt},
      {"", std::nullopt},                    {"tw", std::nullopt},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(group::group_of_tag(c.tag), c.group);
  }
}

TEST(GroupOfLanguage, MacintoshAndWindowsIds) {
  EXPECT_EQ(group::group_of_language(1, 11), FontGroup::japanese);
  EXPECT_EQ(group::group_of_language(1, 33), FontGroup::simplified_chinese);
  EXPECT_EQ(group::group_of_language(3, 0x0C04), FontGroup::traditional_chinese);
  EXPECT_EQ(group::group_of_language(3, 0x0412), FontGroup::korean);
  EXPECT_EQ(group::group_of_language(3, 0x0409), std::nullopt);
  EXPECT_EQ(group::group_of_language(0, 11), std::nullopt);
}

// A meta table of 255 maps of another tag sharing one large text, then 'dlng' with `before`
// unknown tags and Jpan.
std::vector<std::byte> crowded_meta(std::size_t before) {
  std::string dlng;
  for (std::size_t i = 0; i < before; ++i) dlng += "Zyyy,";
  dlng += "Jpan";
  for (int i = 0; i < 5000; ++i) dlng += ",Zyyy";
  const std::string filler(60'000, 'x');
  const std::uint32_t maps = 256;
  const std::uint32_t data = 16 + maps * 12;
  testing::Writer w;
  w.u32(1).u32(0).u32(0).u32(maps);
  for (std::uint32_t i = 0; i + 1 < maps; ++i) w.text("appl").u32(data).u32(std::uint32_t(filler.size()));
  w.text("dlng").u32(data + std::uint32_t(filler.size())).u32(std::uint32_t(dlng.size()));
  w.text(filler).text(dlng);
  return w.bytes();
}

TEST(DeclaredGroup, ReadsOnlyTheLanguageMapsAndTheirFirstTags) {
  // Jpan as the 64th tag decides; as the 65th it is past the tags looked at, and nothing else
  // declares a group.
  for (const std::size_t before : {std::size_t(0), std::size_t(63), std::size_t(64)}) {
    SCOPED_TRACE(before);
    const auto meta = crowded_meta(before);
    auto file = group::sfnt({{sfnt::make_tag("meta"), meta}});
    ASSERT_TRUE(file);
    auto font = FontTables::open_partial(FontData::borrowed(*file));
    ASSERT_TRUE(font);
    const std::uint64_t start = sfnt::bytes_read();
    const auto g = group::declared_group(*font, "Fixture");
    const std::uint64_t read = sfnt::bytes_read() - start;
    EXPECT_EQ(g, before < 64 ? std::optional(FontGroup::japanese) : std::nullopt);
    // The map records (once for dlng, once for slng) and the tags up to the 64th: copying every
    // map would read 15 MB.
    EXPECT_LE(read, 2 * (16 + 256 * 12) + 64 * 5 + 64) << read;
  }
}

TEST(GroupClassify, EachSourceInTurn) {
  struct Case {
    const char* file;
    std::string family;
    FontGroup group;
    std::optional<std::string> localized;
  };
  const Case k_cases[] = {
      // meta dlng "Jpan, Hani": Japanese, the smallest of Japanese and nothing.
      {"dlng_jpan_hani.ttf", "Fixture", FontGroup::japanese, std::nullopt},
      // Code pages for simplified and traditional Chinese: the family's region word decides.
      {"codepages_cjk.ttf", "Noto Sans CJK TC", FontGroup::traditional_chinese, std::nullopt},
      {"codepages_cjk.ttf", "Noto Sans CJK", FontGroup::simplified_chinese, std::nullopt},
      {"codepages_cjk.ttf", "Noto Sans CJK KR", FontGroup::simplified_chinese, std::nullopt},
      // Latin 1 only: General without probing the character map, though it maps kana.
      {"latin_kana.ttf", "Fixture", FontGroup::general, std::nullopt},
      // No meta, no CJK name languages, no OS/2: the character map maps U+3042.
      {"no_os2_kana_plain.ttf", "Fixture Kana", FontGroup::japanese, std::nullopt},
      // A Japanese name record, and its text as the localized family.
      {"no_os2_kana.ttf", "Fixture Kana", FontGroup::japanese, "フィクスチャ"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.family);
    auto t = FontTables::open(FontData::shared(testing::read_file(fixture(c.file))), 0);
    ASSERT_TRUE(t);
    auto [g, localized] = group::classify(*t, c.family);
    EXPECT_EQ(g, c.group);
    EXPECT_EQ(localized, c.localized);
  }
}

}  // namespace
}  // namespace vt::fonts
