/*
 * Checks that prepend_label puts a list label's glyphs before those of the paragraph, carrying the
 * label's format but covering no text, and returns how many it added. Env supplies one font under
 * a made-up family name, which the format then asks for.
 */
#include "compose/list_label.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "compose/tests/test_fonts.h"
#include "doc/char_attrs.h"
#include "fonts/db.h"

namespace vt::compose {
namespace {

struct Env {
  // db is declared before fonts because the scoped fonts are built on it; destruction runs in
  // reverse, so they go first.
  std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  std::optional<fonts::ScopedFonts> fonts;
  Env() {
    auto list = std::make_shared<fonts::FaceList>(
        fonts::FaceList{testing::load_shared_face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "LL Sans")});
    fonts.emplace(*db, list);
  }
};

TEST(PrependLabel, LabelGlyphsGoInFrontWithoutText) {
  Env env;
  StyleTable table([&](std::string_view f) { return env.fonts->has_family(f); });
  doc::CharProps format;
  format.font_family = "LL Sans";
  format.font_style = "Regular";
  format.size = 10;
  shape::Glyph body;
  body.ch = U'x';
  body.text_start = 40;
  body.text_len = 1;
  std::vector<shape::Glyph> glyphs{body};
  const std::size_t n = prepend_label(glyphs, "12.\t", format, 40, *env.fonts, table);
  ASSERT_EQ(n, 4u);
  ASSERT_EQ(glyphs.size(), 5u);
  const std::u32string want = U"12.\t";
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(glyphs[i].ch, want[i]);
    EXPECT_TRUE(glyphs[i].list_label);
    // Label glyphs take the given text position with length 0, so the body glyph keeps sole claim
    // to byte 40.
    EXPECT_EQ(glyphs[i].text_start, 40u);
    EXPECT_EQ(glyphs[i].text_len, 0u);
    EXPECT_EQ(glyphs[i].size, 10);
    EXPECT_EQ(glyphs[i].face->family(), "LL Sans");
  }
  EXPECT_GT(glyphs[0].advance, 0);
  EXPECT_EQ(glyphs[4], body);
  // An empty label adds nothing, and the five glyphs stay.
  EXPECT_EQ(prepend_label(glyphs, "", format, 40, *env.fonts, table), 0u);
  EXPECT_EQ(glyphs.size(), 5u);
}

}  // namespace
}  // namespace vt::compose
