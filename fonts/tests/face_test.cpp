// Loaded faces: metrics with their fallbacks, weight and slant, enumeration, coverage and FaceRef.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <thread>

#include "fonts/sfnt.h"
#include "fonts/tests/test_fonts.h"

namespace vt::fonts {
namespace {

using testing::fixture;
using testing::load_face;

TEST(MakeFace, MeasuresCapAndXHeightWhenTheTablesGiveNone) {
  // The expected values are in font units, like the ascent they are compared with.
  struct Case {
    const char* file;
    double typo_ascender, cap_height, x_height;
  };
  // Ascent 800 throughout. metrics: H tops at 700, x at 500, typographic ascender 800.
  // cap_from_i: no H, I tops at 650; typographic ascender 5000 is past 4 em.
  // no_caps: none of H I E T or x z v: 0.72 and 0.5 of the ascent.
  constexpr Case k_cases[] = {{"metrics.ttf", 800, 700, 500},
                              {"cap_from_i.ttf", 800, 650, 500},
                              {"no_caps.ttf", 800, 0.72 * 800, 0.5 * 800}};
  // For cap_from_i the stored 5000 is rejected and the ascent of 800 stands in for it. For no_caps
  // the fractions give 0.72 * 800 = 576 and 0.5 * 800 = 400.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.file);
    SharedFace face = load_face(fixture(c.file));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->ascent(), 800);
    EXPECT_EQ(face->descent(), 200);
    // The descent is a positive distance below the baseline, here 200, not a negative coordinate.
    EXPECT_EQ(face->vertical_metrics(), (std::pair{800.0, 200.0}));
    EXPECT_EQ(face->typo_ascender(), c.typo_ascender);
    EXPECT_DOUBLE_EQ(face->cap_height(), c.cap_height);
    EXPECT_DOUBLE_EQ(face->x_height(), c.x_height);
  }
}

TEST(MakeFace, TypoAscenderOfZeroFallsBackToAscent) {
  // The same file with OS/2 sTypoAscender patched to 0.
  auto bytes = std::make_shared<std::vector<std::byte>>(*testing::read_file(fixture("metrics.ttf")));
  // Opened over the same bytes without copying them, so the table's address can be turned into a
  // position in the file.
  auto t = FontTables::open(FontData::borrowed(*bytes), 0);
  ASSERT_TRUE(t);
  auto os2 = t->table(sfnt::make_tag("OS/2"));
  // sTypoAscender lies 68 bytes into the OS/2 table and is two bytes long; both are cleared below.
  const auto at = std::size_t(os2.data() - bytes->data()) + 68;
  (*bytes)[at] = std::byte{0};
  (*bytes)[at + 1] = std::byte{0};
  // The face is made only after the patch, so it reads the zero. Sharing the pointer keeps the
  // bytes alive as long as the face needs them.
  SharedFace face = make_face(FontData::shared(bytes), {}, 0, "Fixture", "Regular", {});
  ASSERT_TRUE(face);
  EXPECT_EQ(face->typo_ascender(), face->ascent());
}

// A variation on a known axis decides before the style name, and the style name decides when the
// variations say nothing on the matter.
TEST(MakeFace, WeightAndItalicFromVariationsStyleOrFont) {
  struct Case {
    const char* file;
    const char* style;
    std::vector<Variation> variations;
    float weight;
    bool italic;
  };
  // The XXXX axis says nothing of weight or slant, so "Semibold Italic" gives 600 and italic. A
  // slnt of -12 makes "Regular" italic, while an ital of 0.4 is too little and overrules the style
  // name "Italic".
  const Case k_cases[] = {
      {"variable.ttf", "Bold", {{sfnt::make_tag("wght"), 700}}, 700, false},
      {"variable.ttf", "Semibold Italic", {{sfnt::make_tag("XXXX"), 1}}, 600, true},
      {"variable.ttf", "Regular", {{sfnt::make_tag("slnt"), -12}}, 400, true},
      {"variable.ttf", "Italic", {{sfnt::make_tag("ital"), 0.4f}}, 400, false},
      {"metrics.ttf", "Oblique", {}, 400, true},
      {"metrics.ttf", "Regular", {}, 400, false},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.style);
    SharedFace face = make_face(FontData::shared(testing::read_file(fixture(c.file))), {}, 0, "Fixture", c.style,
                                c.variations);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->weight(), c.weight);
    EXPECT_EQ(face->italic(), c.italic);
    // Being variable follows from the variations passed in: variable.ttf is used here only with
    // some, and even the unknown axis counts.
    EXPECT_EQ(face->is_variable(), !c.variations.empty());
  }
}

// Two faces from one block of font data, one at a place on the weight axis and one at the default.
TEST(MakeFace, VariationInstanceHasItsLocationAndNoPostScriptName) {
  auto data = FontData::shared(testing::read_file(fixture("variable.ttf")));
  SharedFace bold = make_face(data, {}, 0, "Fixture Var", "Bold", {{sfnt::make_tag("wght"), 650}});
  SharedFace plain = make_face(data, {}, 0, "Fixture Var", "Regular", {});
  ASSERT_TRUE(bold && plain);
  // One coordinate for the font's single axis, on the normalised scale where the default is 0 and
  // the maximum is 1.
  ASSERT_EQ(bold->location().size(), 1u);
  EXPECT_NEAR(bold->location()[0], 0.5f, 1e-3);  // 650 is halfway from 400 to 900
  EXPECT_TRUE(plain->location().empty());
  EXPECT_FALSE(bold->postscript_name().has_value());
  // Sharing the bytes does not make them the same face: each gets its own id.
  EXPECT_NE(bold->id(), plain->id());
  // The same address, so the font data was shared between the faces and not copied.
  EXPECT_EQ(bold->data().data(), plain->data().data());
}

TEST(EnumerateFaces, NamedInstancesOncePerNameIgnoringCase) {
  auto bytes = testing::read_file(fixture("variable.ttf"));
  const auto faces = enumerate_faces(*bytes);
  ASSERT_EQ(faces.size(), 2u);
  // The family and style listed here are what make_face is given further down, together with the
  // variations.
  EXPECT_EQ(faces[0].family, "Fixture Var");
  EXPECT_EQ(faces[0].style, "Bold");
  EXPECT_EQ(faces[0].variations, (std::vector<Variation>{{sfnt::make_tag("wght"), 700}}));
  EXPECT_EQ(faces[1].style, "Light");

  const auto plain = enumerate_faces(*testing::read_file(fixture("variable_plain.ttf")));
  // With no named instance to list, the file still gives one entry, "Regular" without variations,
  // and a face made from it does not count as variable.
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].style, "Regular");
  EXPECT_TRUE(plain[0].variations.empty());
  SharedFace face = make_face(FontData::shared(testing::read_file(fixture("variable_plain.ttf"))), {}, 0,
                              plain[0].family, plain[0].style, plain[0].variations);
  ASSERT_TRUE(face);
  EXPECT_FALSE(face->is_variable());
}

TEST(EnumerateFaces, CollectionGivesEveryMember) {
  // This needs the Noto CJK collection installed at this path; the test has no fixture of its own
  // for collections.
  const auto bytes = testing::read_file("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  const auto faces = enumerate_faces(*bytes);
  ASSERT_EQ(faces.size(), 10u);
  // The index is the member's place in the collection, so the list must keep the file's order.
  for (std::uint32_t i = 0; i < faces.size(); ++i) EXPECT_EQ(faces[i].index, i);
  EXPECT_EQ(faces[0].family, "Noto Sans CJK JP");
  EXPECT_EQ(faces[9].family, "Noto Sans Mono CJK HK");
}

TEST(FaceCoverage, BitsetAgreesWithTheCharacterMap) {
  SharedFace face = load_face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(face);
  // Glyph 0 is the missing-glyph box, so a character mapped to it must count as not covered.
  for (const auto& [c, g] : face->chars()) EXPECT_EQ(face->covers(c), g != 0) << std::hex << std::uint32_t(c);
  // Characters absent from the map, one inside the 16-bit range and one beyond it, as the loop
  // above only meets characters that are in the map.
  EXPECT_FALSE(face->covers(U'\u4E00'));
  EXPECT_FALSE(face->covers(U'\U00020000'));
  EXPECT_EQ(face->glyph_for(U'\u4E00'), 0u);
}

TEST(FaceCoverage, PlaceholderCoversNothing) {
  SharedFace face = load_face(fixture("lastresort.ttf"));
  ASSERT_TRUE(face);
  EXPECT_EQ(face->family(), ".LastResort");
  EXPECT_TRUE(face->is_placeholder());
  // The font does map H to a glyph, yet covers() denies it. Without that, a placeholder would look
  // like a fit for any text it maps.
  EXPECT_NE(face->glyph_for(U'H'), 0u);
  EXPECT_FALSE(face->covers(U'H'));
}

// Eight threads ask one shared face at the same time, and each must get complete answers.
TEST(FaceCoverage, ConcurrentFirstRequestsAgree) {
  SharedFace face = load_face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(face);
  std::vector<std::thread> threads;
  std::atomic<int> covered{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      // A thread counts only if all three answers are good. The total is checked after the joins,
      // so a single bad answer shows as a number below 8.
      if (face->covers(U'A') && face->em_box().top > 0 && face->postscript_name()) ++covered;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(covered.load(), 8);
}

TEST(FaceLicence, EmbeddingPermissionsFromFsType) {
  struct Case {
    const char* file;
    bool restricted, bitmap_only;
  };
  // The two permissions are separate and can both be set. Preview and editable embedding are not
  // restricted, and neither is a font without an OS/2 table.
  constexpr Case k_cases[] = {{"fstype_restricted_bitmap.ttf", true, true},
                              {"fstype_preview.ttf", false, false},
                              {"fstype_editable.ttf", false, false},
                              {"metrics.ttf", false, false},
                              {"no_os2_kana.ttf", false, false}};
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.file);
    SharedFace face = load_face(fixture(c.file));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->restricted_licence(), c.restricted);
    EXPECT_EQ(face->bitmap_only(), c.bitmap_only);
  }
}

// The time comes from the file named in the face's source, not from the font data.
TEST(FaceSource, AddedOnlyForFacesWithAFile) {
  SharedFace installed = load_face(fixture("metrics.ttf"));
  ASSERT_TRUE(installed);
  EXPECT_TRUE(installed->added().has_value());
  // The same bytes with an empty source: there is no file to take a time from.
  SharedFace memory = make_face(installed->font_data(), {}, 0, "Fixture", "Regular", {});
  ASSERT_TRUE(memory);
  EXPECT_FALSE(memory->added().has_value());
  // The path names no file, but the face can still be made since its bytes are passed in; only the
  // time is left empty.
  SharedFace gone = make_face(installed->font_data(), {FontSourceKind::installed, "/nonexistent/font.ttf"}, 0,
                              "Fixture", "Regular", {});
  EXPECT_FALSE(gone->added().has_value());
}

// A FaceRef finds its face through a table, so it must stay usable after the caller's own pointers
// are gone.
TEST(FaceRefTable, KeepsTheFaceAliveAndComparesById) {
  SharedFace face = load_face(fixture("metrics.ttf"));
  ASSERT_TRUE(face);
  const std::uint32_t id = face->id();
  SharedFace copy = face;
  FaceRef a = FaceRef::of(face);
  FaceRef b = FaceRef::of(copy);
  EXPECT_EQ(&a.get(), &b.get());
  EXPECT_TRUE(a == b);
  // Loading the same file again makes a new face with a new id, so the two references differ
  // although their names and bytes agree.
  SharedFace other = load_face(fixture("metrics.ttf"));
  EXPECT_FALSE(a == FaceRef::of(other));
  // Both pointers must go, since either one would keep the face alive and hide a table that does
  // not.
  face.reset();
  copy.reset();
  // The table retains the face: the reference still reads it.
  EXPECT_EQ(a->id(), id);
  EXPECT_EQ(a->family(), "Fixture");
}

TEST(Names, StyleWeightAndItalic) {
  struct Case {
    std::string_view style;
    float weight;
    bool italic;
  };
  // A hyphen inside the word does not matter, "It" alone means italic, and a style without a
  // weight word is 400. The number in "Regular {wght: 650}" is not read as a weight.
  constexpr Case k_cases[] = {
      {"Light", 300, false},         {"ExtraLight", 200, false},     {"Semi-Bold", 600, false},
      {"ExtraBold Italic", 800, true}, {"Book", 400, false},           {"It", 400, true},
      {"Bold Oblique", 700, true},   {"Black", 900, false},          {"Hairline", 100, false},
      {"Medium", 500, false},        {"Regular {wght: 650}", 400, false},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(names::style_weight(c.style), c.weight);
    EXPECT_EQ(names::style_italic(c.style), c.italic);
  }
}

// Spaces and hyphens are dropped, so differently punctuated spellings of a name compare equal.
TEST(Names, NormKeepsUnicodeLettersAndDigitsLowerCased) {
  EXPECT_EQ(names::norm("Semi-Bold 2"), "semibold2");
  EXPECT_EQ(names::norm("ÉTÉ Ⅻ"), "étéⅻ");
  EXPECT_EQ(names::norm("明朝 W3"), "明朝w3");
  // The literal is split because "\xffb" would be read as one longer hex escape. The byte FF is
  // never valid in UTF-8 and is dropped.
  EXPECT_EQ(names::norm(std::string("a\xff" "b")), "ab");
}

// ASCII names take a path of their own; one non-ASCII letter after them sends them through ICU's,
// whose result for the ASCII part must be the same.
RC_GTEST_PROP(Names, AsciiNamesNormaliseAsThroughIcu, ()) {
  // The upper bound is exclusive, so this draws from 0 to 127, NUL and control characters
  // included.
  const std::string ascii = *rc::gen::container<std::string>(rc::gen::map(rc::gen::inRange(0, 128), [](int c) { return char(c); }));
  // An é that is already lower case: both functions must leave it as it is, so it can simply be
  // appended to the expected result.
  const std::string e_acute = "\xC3\xA9";
  RC_ASSERT(names::norm(ascii + e_acute) == names::norm(ascii) + e_acute);
  RC_ASSERT(names::lower(ascii + e_acute) == names::lower(ascii) + e_acute);
}

TEST(Names, FaceNamesAliasesAndWws) {
  SharedFace face = load_face(fixture("no_os2_kana.ttf"));
  ASSERT_TRUE(face);
  EXPECT_EQ(face->family(), "Fixture Kana");
  // The family's main name is among its own aliases, along with the name in Japanese script.
  EXPECT_EQ(face->family_aliases(), (std::vector<std::string>{"Fixture Kana", "フィクスチャ"}));
  EXPECT_EQ(face->style_aliases(), (std::vector<std::string>{"Regular"}));
  EXPECT_FALSE(face->wws_names().has_value());
  EXPECT_EQ(face->weight(), 400);  // no OS/2: the normal weight
}

}  // namespace
}  // namespace vt::fonts
