#include "ui/font_atlas.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace vt::ui {
namespace {

TEST(GlyphSet, RangesMergeRunsAndHonourALimit) {
  GlyphSet g;
  EXPECT_TRUE(g.add("abcx"));
  EXPECT_FALSE(g.add("cab")) << "nothing new";
  EXPECT_TRUE(g.add("→✓"));
  EXPECT_EQ(g.size(), 6u);
  EXPECT_EQ(g.ranges(), (std::vector<std::uint16_t>{'a', 'c', 'x', 'x', 0x2192, 0x2192, 0x2713, 0x2713, 0}));
  const CharRange marks[] = {{0x2000, 0x2bff}};
  EXPECT_EQ(g.ranges(marks), (std::vector<std::uint16_t>{0x2192, 0x2192, 0x2713, 0x2713, 0}));
  const CharRange none[] = {{0x3000, 0x30ff}};
  EXPECT_EQ(g.ranges(none), (std::vector<std::uint16_t>{0}));
}

TEST(GlyphSet, KeepsTheBasicPlaneOnlyAndNeverZero) {
  GlyphSet g;
  // A character past U+FFFF, NUL and an ill-formed byte (which reads as U+FFFD).
  EXPECT_TRUE(g.add(std::string_view("\xF0\x9F\x98\x80\0\xFF", 6)));
  EXPECT_EQ(g.size(), 1u);
  EXPECT_TRUE(g.contains(0xFFFD));
  EXPECT_FALSE(g.contains(0x1F600));
  EXPECT_FALSE(g.contains(0));
  EXPECT_FALSE(g.add(char32_t(0x10000)));
  EXPECT_TRUE(g.add(char32_t(0xFFFF)));
  EXPECT_EQ(g.ranges().back(), 0);
}

TEST(FontFile, ServesEverythingUnlessLimited) {
  FontFile file;
  EXPECT_TRUE(file.serves(U'\u0627'));
  file.only = {{0x2000, 0x2bff}, {0xfff0, 0xffff}};
  EXPECT_FALSE(file.serves(U'\u0627'));
  EXPECT_TRUE(file.serves(U'\u2000'));
  EXPECT_TRUE(file.serves(U'\u2bff'));
  EXPECT_FALSE(file.serves(U'\u2c00'));
  EXPECT_TRUE(file.serves(U'\ufffd'));
}

TEST(FontAtlas, UnusableFacesFallBackToTheToolkitsOwnFont) {
  // Bytes that are no font: FreeType refuses them, and the atlas still has a font to draw with.
  static const std::byte junk[64] = {};
  FontDefinitions defs;
  defs.data["junk"] = FontFile{junk, nullptr, 0, 0.0f};
  defs.families["proportional"] = {"junk"};
  GlyphSet glyphs;
  glyphs.add("abc");
  const FontSize sizes[] = {{"proportional", 11.0f}};
  ImFontAtlas atlas;
  FontAtlas fonts;
  const AtlasFigures figures = fonts.build(atlas, defs, sizes, glyphs, 1.0f);
  EXPECT_EQ(atlas.Fonts.Size, 1);
  EXPECT_GT(figures.bytes, 0u);
  EXPECT_EQ(figures.bytes, std::size_t(figures.width) * std::size_t(figures.height) * 4);
  EXPECT_EQ(fonts.nearest("proportional", 11.0f), nullptr) << "the family baked nothing";
}

std::vector<std::byte> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::byte> bytes(read.size());
  std::transform(read.begin(), read.end(), bytes.begin(), [](char c) { return std::byte(c); });
  return bytes;
}

TEST(FontAtlas, AFallbackFaceDrawsItsLettersAsLargeAsOnItsOwn) {
  // DejaVu Sans is 1.164 em from ascender to descender, Noto Sans Arabic 2.112: sized by that
  // height, the Arabic letters came out at little more than half their size beside Latin ones.
  const std::vector<std::byte> latin = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const std::vector<std::byte> arabic = read_file("/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf");
  ASSERT_FALSE(latin.empty()) << "fonts-dejavu-core";
  ASSERT_FALSE(arabic.empty()) << "fonts-noto-core";
  FontDefinitions defs;
  // DejaVu has Arabic letters of its own; they are left to the fallback.
  defs.data["latin"] = FontFile{latin, nullptr, 0, 0.0f, {}, [](char32_t c) { return c < 0x0600; }};
  defs.data["arabic"] = FontFile{arabic, nullptr, 0, 0.0f, {{0x0600, 0x06ff}}};
  defs.families["proportional"] = {"latin", "arabic"};
  defs.families["alone"] = {"arabic"};
  GlyphSet glyphs;
  glyphs.add("l\u0627");
  const FontSize sizes[] = {{"proportional", 20.0f}, {"alone", 20.0f}};
  ImFontAtlas atlas;
  FontAtlas fonts;
  (void)fonts.build(atlas, defs, sizes, glyphs, 1.0f);
  ImFont* merged = fonts.nearest("proportional", 20.0f);
  ImFont* alone = fonts.nearest("alone", 20.0f);
  ASSERT_NE(merged, nullptr);
  ASSERT_NE(alone, nullptr);
  const auto height = [](ImFont* font, ImWchar c) {
    const ImFontGlyph* g = font->FindGlyphNoFallback(c);
    return g ? g->Y1 - g->Y0 : 0.0f;
  };
  const float em = 20.0f / 1.164f;  // the Latin face's em in pixels at this size
  ASSERT_GT(height(alone, 0x0627), 0.0f);
  EXPECT_NEAR(height(merged, 0x0627), height(alone, 0x0627) * 2.112f / 1.164f, 1.0f)
      << "the alef is baked with the em of the face before it";
  // Both are about three quarters of an em tall in their faces.
  EXPECT_NEAR(height(merged, 'l'), height(merged, 0x0627), 0.1f * em);
}

TEST(FontAtlas, BakesEverySizeFromTheDefinitionsOwnBytes) {
  // A copy of the face per size would be an allocation of the file's size each.
  const std::vector<std::byte> bytes = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(bytes.empty()) << "fonts-dejavu-core";
  FontDefinitions defs;
  defs.data["dejavu"] = FontFile{bytes, nullptr, 0, 0.0f};
  defs.families["proportional"] = {"dejavu"};
  GlyphSet glyphs;
  glyphs.add("abc");
  const FontSize sizes[] = {{"proportional", 9.0f}, {"proportional", 10.0f}, {"proportional", 11.0f},
                            {"proportional", 15.0f}};
  std::size_t largest = 0;
  ImGuiMemAllocFunc old_alloc = nullptr;
  ImGuiMemFreeFunc old_free = nullptr;
  void* old_user = nullptr;
  ImGui::GetAllocatorFunctions(&old_alloc, &old_free, &old_user);
  ImGui::SetAllocatorFunctions(
      [](std::size_t size, void* user) {
        auto* most = static_cast<std::size_t*>(user);
        *most = std::max(*most, size);
        return std::malloc(size);
      },
      [](void* p, void*) { std::free(p); }, &largest);
  {
    ImFontAtlas atlas;
    FontAtlas fonts;
    fonts.build(atlas, defs, sizes, glyphs, 1.0f);
    EXPECT_EQ(atlas.Fonts.Size, 4);
    EXPECT_NE(fonts.nearest("proportional", 15.0f), nullptr);
    // And the atlas's own clearing leaves the definitions' bytes alone (a free of them fails under ASan).
    fonts.build(atlas, defs, sizes, glyphs, 2.0f);
  }
  ImGui::SetAllocatorFunctions(old_alloc, old_free, old_user);
  EXPECT_LT(largest, bytes.size());
}

}  // namespace
}  // namespace vt::ui
