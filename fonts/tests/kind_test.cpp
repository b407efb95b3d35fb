// Face formats and font-menu classes.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "fonts/kind.h"
#include "fonts/outline.h"
#include "fonts/tests/test_fonts.h"

namespace vt::fonts {
namespace {

using Panose = std::array<std::uint8_t, 10>;

// Rows hand raw values straight to kind::classify, with no font loaded, so a failure points at the
// rules themselves. Many rows carry two clues that disagree, and the expected class shows which
// one is asked first; reordering the rules breaks those rows.
TEST(KindClassify, RulesInOrder) {
  struct Case {
    const char* why;
    // Digits left out of a row are zero, so {2, 11} has eight zeros after it and {} is all zeros,
    // which leaves the decision to the family class or the name.
    Panose panose;
    std::uint8_t family_class;
    bool fixed;
    std::string_view family;
    FontClass expected;
  };
  // Two rows to read together: {2, 2} gives serif although the name says Sans, while {2, 0} with
  // the same name gives sans_serif, because a serif style of 0 settles nothing and the later rules
  // still run.
  const Case k_cases[] = {
      {"fixed pitch before PANOSE serif", {2, 2}, 0, true, "Sample", FontClass::monospaced},
      {"PANOSE monospaced proportion", {2, 11, 0, 9}, 0, false, "Sample", FontClass::monospaced},
      {"separate word Code", {}, 0, false, "Sample Code", FontClass::monospaced},
      {"Code at the start is not matched", {}, 0, false, "Codes Sample", FontClass::other},
      {"square serif", {2, 6}, 0, false, "Sample", FontClass::slab_serif},
      {"cove serif", {2, 2}, 8, false, "Sample Sans", FontClass::serif},
      {"normal sans", {2, 11}, 1, false, "Sample", FontClass::sans_serif},
      {"serif style 0 falls to the name", {2, 0}, 0, false, "Sample Sans", FontClass::sans_serif},
      {"hand written", {3}, 0, false, "Sample", FontClass::script},
      {"decorative", {4}, 0, false, "Sample", FontClass::decorative},
      {"symbol", {5}, 0, false, "Sample", FontClass::symbol},
      {"family class slab", {}, 5, false, "Sample", FontClass::slab_serif},
      {"family class ornamental", {}, 9, false, "Sample", FontClass::decorative},
      {"family class 11 goes on", {}, 11, false, "Sample Brush", FontClass::script},
      {"slab before sans", {}, 0, false, "Roboto Slab Sans", FontClass::slab_serif},
      {"gothic", {}, 0, false, "Franklin Gothic", FontClass::sans_serif},
      {"serif", {}, 0, false, "Sample Serif", FontClass::serif},
      {"Unicode lower case", {}, 0, false, "ÉCOLE SANS", FontClass::sans_serif},
      {"nothing", {}, 0, false, "Sample", FontClass::other},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(kind::classify(c.panose, c.family_class, c.fixed, c.family), c.expected);
  }
  EXPECT_EQ(label(FontClass::slab_serif), "Slab Serif");
  EXPECT_EQ(label(FontClass::other), "Other");
}

// The distance is 9 times the sum of the absolute differences, divided by the number of digits
// that could be compared. A digit that is 0 or 1 on either side is left out of both the sum and
// the count.
TEST(KindPanoseDistance, OnlyComparableDigitsCount) {
  // After the first digit each pair holds only 0 and 1, so nothing is comparable. The result is
  // then empty, which callers must keep apart from a distance of 0.
  EXPECT_FALSE(kind::panose_distance(Panose{2, 0, 1, 0, 1}, Panose{2, 1, 0, 1, 0}));
  // The first digits differ, 2 against 3, yet the distance is 0: the first digit takes no part.
  EXPECT_EQ(kind::panose_distance(Panose{2, 2, 6, 3}, Panose{3, 2, 6, 3}), 0u);
  // Digits 2 and 3 compare (|2 − 4| + |6 − 6|); digit 4 is 1 in b: 9 × 2 / 2.
  EXPECT_EQ(kind::panose_distance(Panose{2, 2, 6, 3}, Panose{2, 4, 6, 1}), 9u);
  // 9 × 5 / 3 in integer division.
  EXPECT_EQ(kind::panose_distance(Panose{2, 2, 2, 2}, Panose{2, 4, 5, 2}), 15u);
}

TEST(FaceKindOfFonts, DebianFontsByTheirTables) {
  std::ifstream in(VT_FONT_REFERENCE);
  const auto ref = nlohmann::json::parse(in);
  // Keyed by family alone, so styles of one family share an entry. The lookup below uses at(),
  // which throws for a family not listed here, so a font added to the reference data needs its
  // class added too.
  const std::map<std::string, FontClass> expected = {
      {"DejaVu Sans", FontClass::sans_serif},  // PANOSE 2, 11
      {"DejaVu Serif", FontClass::slab_serif}, // PANOSE 2, 6
      {"DejaVu Sans Mono", FontClass::monospaced},
  };
  for (const auto& r : ref["latin"]) {
    SCOPED_TRACE(r["path"].get<std::string>());
    SharedFace face = testing::load_face(r["path"]);
    ASSERT_TRUE(face);
    const FaceKind& k = face->kind();
    EXPECT_EQ(k.format, r["format"] == "post_script" ? FaceFormat::post_script : FaceFormat::true_type);
    Panose p{};
    for (std::size_t i = 0; i < 10; ++i) p[i] = r["panose"][i].get<std::uint8_t>();
    EXPECT_EQ(k.panose, p);
    EXPECT_EQ(k.font_class, expected.at(face->family()));
  }
  // The file extension does not tell the outline type: this .ttc collection must report
  // post_script.
  SharedFace cjk = testing::load_face("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  ASSERT_TRUE(cjk);
  EXPECT_EQ(cjk->kind().format, FaceFormat::post_script);
  SharedFace var = testing::load_face(testing::fixture("variable.ttf"));
  // The format is a single value, so a variable .ttf reports variable in place of true_type.
  EXPECT_EQ(var->kind().format, FaceFormat::variable);
}

// When the tables and the name leave the class open, the glyph shapes decide: no_serif becomes
// sans_serif, serif becomes serif, and undecided leaves other.
TEST(FaceKindOfFonts, OutlineSettlesAnOpenClass) {
  struct Case {
    const char* file;
    SerifVerdict verdict;
    FontClass font_class;
  };
  constexpr Case k_cases[] = {{"sans_l.ttf", SerifVerdict::no_serif, FontClass::sans_serif},
                              {"serif_l.ttf", SerifVerdict::serif, FontClass::serif},
                              // Neither l nor I.
                              {"no_caps.ttf", SerifVerdict::undecided, FontClass::other}};
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.file);
    SharedFace face = testing::load_face(testing::fixture(c.file));
    ASSERT_TRUE(face);
    // Checking the verdict beside the class tells a misread outline from a wrong step between
    // verdict and class.
    EXPECT_EQ(has_serifs(*face), c.verdict);
    EXPECT_EQ(face->kind().font_class, c.font_class);
  }
  // metrics.ttf has I (a plain rectangle) but no l.
  EXPECT_EQ(has_serifs(*testing::load_face(testing::fixture("metrics.ttf"))), SerifVerdict::no_serif);
}

}  // namespace
}  // namespace vt::fonts
