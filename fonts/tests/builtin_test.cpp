// The embedded fonts are the files the table says they are.

#include <gtest/gtest.h>

#include "fonts/builtin.h"
#include "fonts/names.h"
#include "fonts/sfnt.h"

namespace vt::fonts {
namespace {

// Entry i of the embedded files must match entry i of k_built_in_fonts. Each file is checked
// twice: first from its raw tables, then as the face make_face builds from it.
TEST(BuiltInFonts, EachFileIsTheFaceTheTableNames) {
  const auto files = built_in_fonts();
  for (std::size_t i = 0; i < k_built_in_count; ++i) {
    const BuiltInFont& expected = k_built_in_fonts[i];
    SCOPED_TRACE(expected.postscript_name);
    ASSERT_FALSE(files[i].empty());
    auto t = FontTables::open(FontData::borrowed(files[i]), 0);
    ASSERT_TRUE(t);
    auto names = names::face_names(*t);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->first, expected.family);
    EXPECT_EQ(names->second, expected.style);
    EXPECT_EQ(t->stored_units_per_em(), expected.units_per_em);
    EXPECT_TRUE(t->has_table(sfnt::make_tag("glyf")));
    // An fvar table would make the file a variable font, while each table entry names one fixed
    // style.
    EXPECT_FALSE(t->has_table(sfnt::make_tag("fvar")));
    auto os2 = sfnt::read_os2(t->table(sfnt::make_tag("OS/2")));
    ASSERT_TRUE(os2);
    EXPECT_EQ(os2->weight_class, expected.weight);
    EXPECT_EQ(os2->fs_type, 0);  // installable embedding

    SharedFace face = make_face(FontData::borrowed(files[i]), {FontSourceKind::built_in, {}}, 0,
                                std::string(expected.family), std::string(expected.style), {});
    ASSERT_TRUE(face);
    // Family and style were passed in, but the PostScript name and weight were not, so these
    // compare what the face found for itself.
    EXPECT_EQ(face->postscript_name(), expected.postscript_name);
    EXPECT_EQ(face->weight(), expected.weight);
    EXPECT_FALSE(face->added());
    EXPECT_TRUE(face->covers(U'A'));
  }
}

TEST(BuiltInFonts, LastResortFaceIsOneSharedSourceSansRegular) {
  SharedFace a = last_resort_face();
  SharedFace b = last_resort_face();
  ASSERT_TRUE(a);
  // Same object, not just equal faces.
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->family(), "Source Sans 3");
  EXPECT_EQ(a->style(), "Regular");
  EXPECT_EQ(a->source().kind, FontSourceKind::built_in);
  // Compares addresses: the face must use the first embedded file's bytes in place, and a copy
  // with equal content would fail.
  EXPECT_EQ(a->data().data(), built_in_fonts()[0].data());
  EXPECT_FALSE(a->is_placeholder());
  EXPECT_EQ(a->units_per_em(), 1000);
}

}  // namespace
}  // namespace vt::fonts
