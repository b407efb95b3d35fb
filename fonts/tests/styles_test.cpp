/*
 * Asks a database view about font families and checks the answers: style lists, traits, linked
 * styles, menu order, kinds, axes and PostScript names. The fixture is built anew for each test,
 * so a family loaded in one test is not loaded in the next. Within a test the order counts: checks
 * that a family is still unloaded must come before the load_cataloged call that loads it.
 */
#include <gtest/gtest.h>

#include "fonts/db.h"
#include "fonts/names.h"
#include "fonts/tests/temp_dir.h"
#include "fonts/tests/test_fonts.h"

namespace vt::fonts {
namespace {

namespace fs = std::filesystem;

// The expected style names and counts below are those of the DejaVu files installed here, so
// another set of files changes the results.
const fs::path k_dejavu = "/usr/share/fonts/truetype/dejavu";

// DejaVu catalogued but not loaded, and a document set of small fixture families.
class FamilyQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    // The links keep the fixtures' file names because the menu test relies on path order:
    // variable.ttf, weights_*.ttf, then wws.ttf.
    for (const char* f : {"weights_regular.ttf", "weights_medium.ttf", "weights_black.ttf", "wws.ttf", "variable.ttf"}) {
      fs::create_symlink(testing::fixture(f), dir_ / f);
    }
    scope_ = db_->load_document_fonts(dir_.path(), [](const fs::path&) -> std::expected<void, std::string> { return {}; })
                 .scope;
    // Scope 0 is the view without a document set. A fatal failure in SetUp also keeps the test
    // body from running.
    ASSERT_NE(scope_, 0u);
  }
  // A new view on each call starts without remembered faces, so it answers from the database as it
  // stands now.
  ScopedFonts view() { return db_->scoped(scope_); }

  std::unique_ptr<FontDb> db_ = FontDb::with_font_dirs({k_dejavu});
  testing::TempDir dir_;
  std::uint32_t scope_ = 0;
};

TEST_F(FamilyQueries, StyleListsFromTheCatalogue) {
  // Upright styles come before slanted ones, then lighter before heavier, then by name: Condensed
  // Italic precedes Italic because their weights are equal.
  EXPECT_EQ(view().styles("dejavu serif"),
            (std::vector<std::string>{"Book", "Condensed", "Bold", "Condensed Bold", "Condensed Italic", "Italic",
                                      "Bold Italic", "Condensed Bold Italic"}));
  EXPECT_FALSE(db_->is_loaded("DejaVu Serif")) << "style lists read the catalogue, not the files";
  // Loaded faces give their own traits; the catalogue adds only styles not yet listed.
  ASSERT_TRUE(db_->load_cataloged("DejaVu Serif"));
  EXPECT_EQ(view().styles("DejaVu Serif").size(), 8u);
  EXPECT_EQ(view().styles("DejaVu Serif (TTF)").size(), 8u) << "through the other spelling";
  EXPECT_TRUE(view().styles("No Such Family").empty());
  // Only the weight-width-slope names match: their styles are listed.
  EXPECT_EQ(view().styles("Fixture WWS"), std::vector<std::string>{"Narrow Bold"});
  // The same face under its other family name: Narrow belongs to the family here and to the style
  // above.
  EXPECT_EQ(view().styles("Fixture Sub Narrow"), std::vector<std::string>{"Bold"});
  // Coordinate styles made on request are not listed.
  ASSERT_TRUE(view().find("Fixture Var", "Bold {wght: 650}"));
  EXPECT_EQ(view().styles("Fixture Var"), (std::vector<std::string>{"Light", "Bold"}));
  EXPECT_EQ(db_->styles("Fixture Weights"), std::vector<std::string>{}) << "document faces stay in their scope";
}

TEST_F(FamilyQueries, TraitsAndLinkedStyles) {
  EXPECT_EQ(view().traits_of("DejaVu Sans", "Bold Oblique"), (std::pair<float, bool>(700, true)));
  // The weight is read from the style name: Semibold gives 600, and the coordinate block does not
  // turn it into 1.
  EXPECT_EQ(view().traits_of("DejaVu Sans", "Semibold Oblique {wght: 1}"), (std::pair<float, bool>(600, true)));
  // An empty bold or italic leaves that trait as the current style has it. An empty want means
  // that the family has no style to link to.
  struct Case {
    const char* family;
    const char* current;
    std::optional<bool> bold, italic;
    std::optional<std::string> want;
  };
  // Width is kept, so Condensed becomes Condensed Bold and not Bold. The link goes by weight, not
  // by the word Bold: in Fixture Weights, Regular leads to Black and back.
  const Case cases[] = {
      {"DejaVu Sans", "Condensed", true, std::nullopt, "Condensed Bold"},
      {"DejaVu Sans", "Book", true, std::nullopt, "Bold"},
      {"DejaVu Sans", "Bold", false, std::nullopt, "Book"},
      {"DejaVu Sans", "Bold", std::nullopt, true, "Bold Oblique"},
      {"DejaVu Sans", "Condensed Bold Oblique", std::nullopt, false, "Condensed Bold"},
      {"Fixture Weights", "Black", false, std::nullopt, "Regular"},
      {"Fixture Weights", "Regular", true, std::nullopt, "Black"},
      {"DejaVu Math TeX Gyre", "Regular", std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " / " + c.current);
    EXPECT_EQ(view().linked_style(c.family, c.current, c.bold, c.italic), c.want);
  }
  // Case is ignored, but no nearest style is accepted, unlike in face().
  EXPECT_TRUE(view().has_style("DejaVu Sans", "bold oblique"));
  EXPECT_FALSE(view().has_style("DejaVu Sans", "Black"));
  EXPECT_FALSE(view().has_style("No Such Family", "Regular"));
}

TEST_F(FamilyQueries, FamiliesAndTheFontMenu) {
  // Loaded and catalogued: listed once all the same.
  ASSERT_TRUE(db_->load_cataloged("DejaVu Sans"));
  const auto families = view().families();
  for (const char* f : {"DejaVu Sans", "DejaVu Serif", "Fixture Weights", "Source Sans 3", "Inter"}) {
    EXPECT_EQ(std::count(families.begin(), families.end(), f), 1) << f;
  }
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end(),
                             [](const std::string& a, const std::string& b) { return names::lower(a) < names::lower(b); }));
  // Each family once, the document's first (in path order), then the loaded and catalogued ones.
  auto infos = view().family_infos();
  EXPECT_EQ(std::count_if(infos.begin(), infos.end(), [](const FamilyInfo& i) { return i.name == "DejaVu Sans"; }), 1);
  ASSERT_GE(infos.size(), 4u);
  EXPECT_EQ(infos[0].name, "Fixture Var");
  EXPECT_EQ(infos[1].name, "Fixture Weights");
  EXPECT_EQ(infos[2].name, "Fixture Sub Narrow");
  // The built-in sans comes ahead of DejaVu Sans, although this test has loaded that family too.
  EXPECT_EQ(infos[3].name, "Source Sans 3");

  // General families precede Japanese ones whatever their letters, so Zeta comes before b. The
  // names alpha and Alpha tie once case is ignored and stay in the order given.
  std::vector<FamilyInfo> menu = {{"b", std::nullopt, FontGroup::japanese},
                                  {"Zeta", std::nullopt, FontGroup::general},
                                  {"Noto Sans CJK JP", "ノート", FontGroup::japanese},
                                  {"alpha", std::nullopt, FontGroup::general},
                                  {"Alpha", std::nullopt, FontGroup::general}};
  group::sort_for_menu(menu, false);
  std::vector<std::string> order;
  for (const auto& m : menu) order.push_back(m.label(false));
  EXPECT_EQ(order, (std::vector<std::string>{"alpha", "Alpha", "Zeta", "b", "ノート"}));
  // The flag picks the label: true gives the plain family name, false the localized one where
  // there is one. The last entry follows b either way.
  group::sort_for_menu(menu, true);
  EXPECT_EQ(menu[3].name, "b");
  EXPECT_EQ(menu[4].label(true), "Noto Sans CJK JP");
  // Either name can match, whichever label is shown, and an empty filter matches too.
  EXPECT_TRUE(menu[4].matches("noto"));
  EXPECT_TRUE(menu[4].matches("ノー"));
  EXPECT_TRUE(menu[4].matches(""));
  EXPECT_FALSE(menu[4].matches("NOTO")) << "the filter comes lower-cased";
}

TEST_F(FamilyQueries, KindsAxesAndPostScriptNames) {
  // An unloaded family is classified from its file without loading it.
  auto mono = view().family_kind("DejaVu Sans Mono");
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->first.font_class, FontClass::monospaced);
  EXPECT_FALSE(db_->is_loaded("DejaVu Sans Mono"));
  // No Regular style: the first style stands for the family.
  auto weights = view().family_kind("Fixture Weights");
  ASSERT_TRUE(weights);
  EXPECT_FALSE(view().family_kind("No Such Family"));

  const auto axes = view().axes("Fixture Var", "Bold {wght: 650}");
  ASSERT_EQ(axes.size(), 1u);
  // The axis record describes the font, not the request: 650 does not appear in it.
  EXPECT_EQ(axes[0], (AxisRecord{"wght", "Weight", 100, 400, 900}));
  EXPECT_TRUE(view().axes("DejaVu Sans", "Book").empty());

  EXPECT_EQ(view().postscript_face("dejavusans-boldoblique"),
            (std::pair<std::string, std::string>("DejaVu Sans", "Bold Oblique")));
  // This built-in face is found without a document scope. Its style is Bold Italic, which the
  // BoldIt ending does not spell out.
  EXPECT_EQ(db_->postscript_face("SourceSerif4-BoldIt"),
            (std::pair<std::string, std::string>("Source Serif 4", "Bold Italic")));
  EXPECT_FALSE(db_->postscript_face("NoSuchFont-Regular"));
}

}  // namespace
}  // namespace vt::fonts
