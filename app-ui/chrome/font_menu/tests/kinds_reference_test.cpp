// The fields the classification reads, against fontTools on installed font files: the ten PANOSE digits,
// and the class worked out from fontTools' family class, fixed-pitch flag and PANOSE equal to the
// class the database's face reports; and the format badge against the tables present (COLR, SVG,
// CBDT or sbix: colour; else fvar: variable; else CFF or CFF2: OpenType; else TrueType).

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "fonts/tables.h"
#include "fonts/kind.h"

namespace vt::app_ui::panels::font_menu {
namespace {

std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(command.c_str(), "r"), ::pclose);
  std::string text;
  if (!out) return text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, out.get()) != nullptr) text += buf;
  return text;
}

/// One line: ten PANOSE digits (or "none"), the family class's high byte, the fixed-pitch flag and
/// the format number, as fontTools reads the file.
constexpr const char* k_script = R"PY(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1], fontNumber=0, lazy=True)
os2 = f['OS/2'] if 'OS/2' in f else None
p = getattr(os2, 'panose', None) if os2 is not None else None
names = ['bFamilyType','bSerifStyle','bWeight','bProportion','bContrast','bStrokeVariation','bArmStyle','bLetterForm','bMidline','bXHeight']
digits = ' '.join(str(getattr(p, n)) for n in names) if p is not None else 'none'
cls = (os2.sFamilyClass >> 8) & 0xff if os2 is not None else 0
fixed = 1 if 'post' in f and f['post'].isFixedPitch else 0
fmt = 3 if any(t in f for t in ('COLR','SVG ','CBDT','sbix')) else 2 if 'fvar' in f else 1 if any(t in f for t in ('CFF ','CFF2')) else 0
print(digits, '|', cls, fixed, fmt)
)PY";

TEST(FontKindsReference, PanoseClassAndFormatAgreeWithFontTools) {
  if (run("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1 && echo yes") != "yes\n")
    GTEST_SKIP() << "fontTools is missing (Debian package python3-fonttools)";
  const std::string script_path = ::testing::TempDir() + "font_kind_reference.py";
  {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(script_path.c_str(), "w"), std::fclose);
    ASSERT_TRUE(f);
    std::fputs(k_script, f.get());
  }
  struct Case {
    const char* path;
    const char* family;
    fonts::FaceFormat format;
  };
  // Files of the test dependencies' Debian packages; the expected format pins them, and fontTools
  // must agree with both.
  const Case cases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans", fonts::FaceFormat::true_type},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "DejaVu Serif", fonts::FaceFormat::true_type},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVu Sans Mono", fonts::FaceFormat::true_type},
      {"/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf", "Inter", fonts::FaceFormat::variable},
      {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "Noto Color Emoji", fonts::FaceFormat::color},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", fonts::FaceFormat::post_script},
  };
  int compared = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::ifstream in(c.path, std::ios::binary);
    ASSERT_TRUE(in) << "missing: the test dependencies install it";
    auto bytes = std::make_shared<std::vector<std::byte>>();
    for (char ch; in.get(ch);) bytes->push_back(std::byte(ch));
    const std::optional<fonts::FontTables> tables = fonts::FontTables::open(fonts::FontData::shared(bytes), 0);
    ASSERT_TRUE(tables);
    const std::string path = c.path;
    std::istringstream line(run("/usr/bin/python3 '" + script_path + "' '" + path + "'"));
    std::string token;
    std::array<std::uint8_t, 10> panose{};
    bool has_panose = true;
    for (std::size_t i = 0; i < 10; ++i) {
      line >> token;
      if (token == "none") {
        has_panose = false;
        break;
      }
      panose[i] = std::uint8_t(std::stoi(token));
    }
    if (has_panose) line >> token;
    ASSERT_EQ(token, "|");
    int family_class = -1, fixed = -1, format = -1;
    line >> family_class >> fixed >> format;
    ASSERT_GE(format, 0) << "fontTools gave no answer";
    const fonts::FaceKind kind = fonts::kind::read_kind(*tables, c.family);
    const std::array<std::uint8_t, 10> none{};
    EXPECT_EQ(kind.panose, has_panose ? panose : none);
    EXPECT_EQ(kind.font_class, fonts::kind::classify(panose, std::uint8_t(family_class), fixed != 0, c.family));
    EXPECT_EQ(int(kind.format), format);
    EXPECT_EQ(kind.format, c.format);
    ++compared;
  }
  EXPECT_EQ(compared, 6);
}

}  // namespace
}  // namespace vt::app_ui::panels::font_menu
