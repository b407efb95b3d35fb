#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fonts/db.h"
#include "fonts/builtin.h"
#include "fonts/limits.h"
#include "fonts/names.h"
#include "fonts/tests/temp_dir.h"
#include "fonts/tests/test_fonts.h"

namespace vt::fonts {
namespace {

namespace fs = std::filesystem;

const fs::path k_dejavu = "/usr/share/fonts/truetype/dejavu";

// One database over Debian's DejaVu and Noto fonts for the whole suite: lookups load families, which
// later lookups may then find loaded, as in the program.
class Resolution : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = FontDb::with_font_dirs({k_dejavu, "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"})
              .release();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
    dirs_.clear();
  }
  // A document set of the given files, under a new scope key.
  static std::uint32_t document(std::initializer_list<std::string> files) {
    auto* dir = dirs_.emplace_back(std::make_unique<testing::TempDir>()).get();
    for (const auto& f : files) fs::create_symlink(f, *dir / fs::path(f).filename().string());
    auto loaded = db_->load_document_fonts(dir->path(), [](const fs::path&) -> std::expected<void, std::string> { return {}; });
    EXPECT_TRUE(loaded.not_loaded.empty());
    return loaded.scope;
  }
  static FontDb* db_;
  static std::vector<std::unique_ptr<testing::TempDir>> dirs_;
};
FontDb* Resolution::db_ = nullptr;
std::vector<std::unique_ptr<testing::TempDir>> Resolution::dirs_;

TEST_F(Resolution, NamesResolveThroughSpellingsSubstitutesAndTheBuiltInSans) {
  struct Case {
    const char* family;
    const char* style;
    const char* want_family;
    const char* want_style;
  };
  const Case cases[] = {
      {"dejavu SANS", "Bold", "DejaVu Sans", "Bold"},                 // exact, ASCII case ignored
      {"DejaVu Sans", "bold-oblique", "DejaVu Sans", "Bold Oblique"}, // style normalised
      {"  DejaVu Serif\t", "Book", "DejaVu Serif", "Book"},           // the trimmed spelling
      {"$ID/DejaVu Sans Mono", "Book", "DejaVu Sans Mono", "Book"},   // without the prefix
      {"DejaVu Sans (TT)", "Bold", "DejaVu Sans", "Bold"},            // without the format suffix
      {"Noto Sans CJK KR", "Regular", "Noto Sans CJK KR", "Regular"},  // one face of a collection
      {"Helvetica", "Regular", "Source Sans 3", "Regular"},          // no Liberation, Arial or Helvetica
      {"Times New Roman", "Bold", "Source Sans 3", "Bold"},
      {"ＭＳ 明朝", "Regular", "Noto Serif CJK SC", "Regular"},          // Mincho: the Song chain
      {"微软雅黑", "Bold", "Noto Sans CJK SC", "Bold"},                   // Hei
      {"Simplified Arabic", "Regular", "Noto Naskh Arabic", "Regular"},
      {"No Such Family", "Black", "Source Sans 3", "Bold"},           // nearest weight of the sans
      {"No Such Family", "Italic", "Source Sans 3", "Italic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " / " + c.style);
    SharedFace f = db_->face(c.family, c.style);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->family(), c.want_family);
    EXPECT_EQ(f->style(), c.want_style);
  }
  EXPECT_TRUE(db_->has_family("DEJAVU SANS"));
  EXPECT_TRUE(db_->has_family("DejaVu Sans (OTF)"));
  EXPECT_FALSE(db_->has_family("Helvetica"));
  EXPECT_EQ(db_->scoped(0).canonical_family("noto naskh arabic"), "Noto Naskh Arabic");
  EXPECT_FALSE(db_->scoped(0).canonical_family("Noto Naskh"));
  EXPECT_EQ(db_->scoped(0).substitute_family("Arial"), "Source Sans 3");
}

TEST_F(Resolution, NearestStyleWeighsWeightAndSlope) {
  // A family of only slanted faces: Regular gives the slanted face nearest to 400.
  const auto only_oblique = document({(k_dejavu / "DejaVuSans-Oblique.ttf").string(),
                                      (k_dejavu / "DejaVuSans-BoldOblique.ttf").string()});
  SharedFace f = db_->scoped(only_oblique).face("DejaVu Sans", "Regular");
  EXPECT_EQ(f->style(), "Oblique");
  EXPECT_EQ(f->source().kind, FontSourceKind::document) << "document faces come before installed ones";
  // Bold Italic from Bold (0 + 1000) and Italic (300 + 0): Italic.
  const auto bold_and_italic = document({(k_dejavu / "DejaVuSerif-Bold.ttf").string(),
                                         (k_dejavu / "DejaVuSerif-Italic.ttf").string()});
  EXPECT_EQ(db_->scoped(bold_and_italic).face("DejaVu Serif", "Bold Italic")->style(), "Italic");
  // Another document's view does not see these sets.
  EXPECT_NE(db_->scoped(0).face("DejaVu Serif", "Bold Italic")->source().kind, FontSourceKind::document);
}

TEST_F(Resolution, CoordinateStylesMakeSharedInstances) {
  const auto scope = document({testing::fixture("variable.ttf")});
  const ScopedFonts view = db_->scoped(scope);
  SharedFace a = view.find("Fixture Var", "Bold {wght: 650}");
  ASSERT_TRUE(a);
  EXPECT_FLOAT_EQ(a->weight(), 650);
  EXPECT_EQ(a->style(), "Bold {wght: 650}");
  EXPECT_EQ(view.find("Fixture Var", "Bold {wght: 650}")->id(), a->id());
  EXPECT_NE(view.find("Fixture Var", "Bold { wght : 300 }")->id(), a->id());
  for (const char* bad : {"Bold {wght 700}", "Bold {wght: 7x}", "Bold {}", "Bold {wght: 700,}", "Bold {wgh: 700}",
                          "Bold {wght: nan}", "Bold {wght: inf}"}) {
    EXPECT_FALSE(view.find("Fixture Var", bad)) << bad;
  }
  // A broken coordinate style falls through to the sans family's base style.
  EXPECT_EQ(view.face("Fixture Var", "Bold {wght 700}")->family(), "Source Sans 3");
  // Without variation axes the base face is the answer.
  SharedFace book = db_->face("DejaVu Sans", "Book");
  EXPECT_EQ(db_->scoped(0).find("DejaVu Sans", "Book {wght: 700}"), book);
}

// Family and style pairs of every resolution path: exact and other spellings, substitutes, missing
// families, coordinate styles (good, broken, beyond the axes) and empty names. Same families with
// other styles and the reverse, so that answers kept under a wrong key show.
constexpr std::pair<const char*, const char*> k_lookups[] = {
    {"DejaVu Sans", "Bold"},         {"DejaVu Sans", "Book"},          {"dejavu SANS", "Book"},
    {"DejaVu Serif", "Bold"},        {"  DejaVu Serif\t", "Book"},     {"$ID/DejaVu Sans Mono", "Book"},
    {"DejaVu Sans (TT)", "Oblique"}, {"Helvetica", "Regular"},         {"ＭＳ 明朝", "Regular"},
    {"Simplified Arabic", "Bold"},   {"No Such Family", "Black"},      {"No Such Family", "Italic"},
    {"Fixture Var", "Bold"},         {"Fixture Var", "Bold {wght: 650}"}, {"Fixture Var", "Bold {wght: 300}"},
    {"Fixture Var", "Bold {wght 700}"}, {"DejaVu Sans", "Book {wght: 700}"}, {"", ""},
};

TEST_F(Resolution, RememberedFacesAreTheFacesWorkedOutAfresh) {
  const auto scope = document({testing::fixture("variable.ttf"), (k_dejavu / "DejaVuSans-Oblique.ttf").string()});
  for (const std::uint32_t s : {scope, 0u}) {
    const ScopedFonts view = db_->scoped(s);
    // The first rounds may load families and make instances; by the last every answer is kept.
    for (int round = 0; round < 3; ++round) {
      for (const auto& [family, style] : k_lookups) {
        SCOPED_TRACE(std::to_string(s) + ": " + family + " / " + style + " round " + std::to_string(round));
        const SharedFace kept = view.face(family, style);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept, db_->scoped(s).face(family, style));
      }
    }
    EXPECT_EQ(view.remembered_faces(), std::size(k_lookups));
    // A copy shares what the view has worked out.
    const ScopedFonts copy = view;
    EXPECT_EQ(copy.remembered_faces(), std::size(k_lookups));
  }
  // The document's own faces stand in front in its view only.
  EXPECT_EQ(db_->scoped(scope).face("DejaVu Sans", "Bold")->source().kind, FontSourceKind::document);
  EXPECT_EQ(db_->scoped(0).face("DejaVu Sans", "Bold")->style(), "Bold");
}

TEST_F(Resolution, AViewRemembers256FacesThenStartsAgain) {
  const ScopedFonts view = db_->scoped(0);
  auto family = [](int i) { return "No Such Family " + std::to_string(i); };
  for (int i = 0; i < 256; ++i) ASSERT_EQ(view.face(family(i), "Bold")->family(), "Source Sans 3");
  EXPECT_EQ(view.remembered_faces(), 256u);
  EXPECT_EQ(view.face(family(255), "Bold")->family(), "Source Sans 3");
  EXPECT_EQ(view.remembered_faces(), 256u) << "a remembered pair takes no new place";
  EXPECT_EQ(view.face(family(256), "Bold")->family(), "Source Sans 3");
  EXPECT_EQ(view.remembered_faces(), 1u);
}

TEST_F(Resolution, OneViewAnswersThreadsAtOnce) {
  // Composition threads may share a view; each answer must be the one worked out afresh, also while
  // rescans advance the generation under them.
  const ScopedFonts view = db_->scoped(0);
  std::vector<SharedFace> want;
  for (const auto& [family, style] : k_lookups) want.push_back(db_->scoped(0).face(family, style));
  std::atomic<bool> rescanned{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < 3; ++i) db_->load_system_fonts();
    rescanned = true;
  });
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200 || !rescanned; ++round) {
        const std::size_t i = std::size_t(round * 7 + t) % std::size(k_lookups);
        if (view.face(k_lookups[i].first, k_lookups[i].second) != want[i]) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(view.remembered_faces(), std::size(k_lookups));
}

// A remembered answer must follow the database: a rescan listing a new file, a family loaded on
// demand, and a changed file whose faces leave.
TEST(RememberedFaces, FollowTheDatabase) {
  testing::TempDir dir;
  auto db = FontDb::with_font_dirs({dir.path()});
  const ScopedFonts view = db->scoped(0);
  auto face = [&](const char* style) {
    SharedFace kept = view.face("DejaVu Sans", style);
    EXPECT_EQ(kept, db->scoped(0).face("DejaVu Sans", style)) << style;
    return kept;
  };
  EXPECT_EQ(face("Bold")->family(), "Source Sans 3");

  fs::copy_file(k_dejavu / "DejaVuSans-Bold.ttf", dir / "bold.ttf");
  db->load_system_fonts();
  EXPECT_EQ(face("Bold")->family(), "DejaVu Sans") << "the rescan lists the family";
  EXPECT_EQ(face("Book")->style(), "Bold") << "the nearest loaded style";

  fs::copy_file(k_dejavu / "DejaVuSans.ttf", dir / "book.ttf");
  db->load_system_fonts();
  EXPECT_EQ(face("Book")->style(), "Bold") << "listed, not loaded";
  ASSERT_TRUE(db->load_cataloged("DejaVu Sans"));
  const SharedFace book = face("Book");
  EXPECT_EQ(book->style(), "Book") << "loaded on demand";

  fs::remove(dir / "book.ttf");
  fs::copy_file(k_dejavu / "DejaVuSans-Oblique.ttf", dir / "book.ttf");
  ASSERT_EQ(db->reload_fonts().first, std::vector<fs::path>{dir / "book.ttf"});
  EXPECT_NE(face("Book"), book);
  EXPECT_EQ(face("Book")->style(), "Bold");
  EXPECT_EQ(view.remembered_faces(), 2u);
}

TEST_F(Resolution, InstancesPerFaceAreCapped) {
  // Every distinct coordinate text makes an instance until the face has 256; then the base face
  // stands in, and the instances already made are still found.
  const auto scope = document({testing::fixture("variable.ttf")});
  const ScopedFonts view = db_->scoped(scope);
  SharedFace base = view.find("Fixture Var", "Bold");
  ASSERT_TRUE(base);
  SharedFace first;
  for (std::size_t i = db_->instance_count(base->id()); i < k_max_instances_per_face; ++i) {
    SharedFace made = view.find("Fixture Var", "Bold {wght: " + std::to_string(100 + i) + "}");
    ASSERT_TRUE(made);
    ASSERT_NE(made->id(), base->id()) << i;
    if (!first) first = made;
  }
  EXPECT_EQ(db_->instance_count(base->id()), k_max_instances_per_face);
  EXPECT_EQ(view.find("Fixture Var", "Bold {wght: 899}")->id(), base->id());
  EXPECT_EQ(db_->instance_count(base->id()), k_max_instances_per_face);
  EXPECT_EQ(view.find("Fixture Var", first->style())->id(), first->id());
}

TEST(FaceRefTable, HoldsOnlyTheRegisteredFaces) {
  // Faces made and dropped take ids but no table entries.
  const auto bytes = built_in_fonts()[0];
  const FontData data = FontData::borrowed(bytes);
  auto make = [&] { return make_face(data, FontSource{}, 0, "Source Sans 3", "Regular", {}); };
  const FaceRef a = FaceRef::of(make());
  const std::size_t registered = FaceRef::registered();
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(make());
  SharedFace later = make();
  const FaceRef b = FaceRef::of(later);
  EXPECT_EQ(FaceRef::registered(), registered + 1);
  EXPECT_EQ(FaceRef::of(later), b);
  EXPECT_EQ(FaceRef::registered(), registered + 1);
  EXPECT_NE(a, b);
}

TEST_F(Resolution, ReplacementFacesCoverTheText) {
  const ScopedFonts view = db_->scoped(0);
  const std::u32string arabic = U"بسم الله";
  const std::u32string han = U"漢字";
  const std::u32string latin = U"Latin\t text";
  EXPECT_EQ(view.replacement_face("JetBrains Mono", "Regular", arabic)->family(), "Noto Naskh Arabic");
  EXPECT_EQ(view.replacement_face("JetBrains Mono", "Regular", han)->family(), "Noto Serif CJK SC");
  EXPECT_EQ(view.replacement_face("JetBrains Mono", "Regular", latin)->family(), "JetBrains Mono");
  EXPECT_EQ(view.replacement_face("JetBrains Mono", "Regular", {})->family(), "JetBrains Mono");
  // Nothing covers a private-use character: the requested face stays.
  const std::u32string none = U"\U0010FFFD";
  EXPECT_EQ(view.replacement_face("JetBrains Mono", "Regular", none)->family(), "JetBrains Mono");
}

TEST(NameRules, StylesAndAlternateSpellings) {
  struct Weight {
    const char* style;
    float weight;
    bool italic;
  };
  constexpr Weight weights[] = {{"Light", 300, false},        {"ExtraLight", 200, false}, {"Semi-Bold", 600, false},
                                {"Book", 400, false},         {"ExtraBold Italic", 800, true}, {"It", 400, true},
                                {"Black Oblique", 900, true}, {"Italics", 400, true}};
  for (const auto& w : weights) {
    EXPECT_EQ(names::style_weight(w.style), w.weight) << w.style;
    EXPECT_EQ(names::style_italic(w.style), w.italic) << w.style;
  }
  using Alt = std::pair<std::optional<std::string>, std::optional<std::string>>;
  const std::pair<const char*, Alt> alternates[] = {
      {"Arial", {std::nullopt, std::nullopt}},
      {"Arial (TT)", {std::nullopt, "Arial"}},
      {"Myriad Pro (OTF)", {std::nullopt, "Myriad Pro"}},
      {"$ID/Minion Pro", {std::nullopt, "Minion Pro"}},
      {"Times (Bold)", {std::nullopt, std::nullopt}},
      {" Arial ", {"Arial", std::nullopt}},
      {"\u3000$ID/ Garamond (t1) ", {"$ID/ Garamond (t1)", "Garamond"}},
      {"(OTF)", {std::nullopt, std::nullopt}},
      {"$ID/", {std::nullopt, std::nullopt}},
      {"$ID/Times (Bold)", {std::nullopt, "Times (Bold)"}},
  };
  for (const auto& [name, want] : alternates) EXPECT_EQ(names::alternate_names(name), want) << name;
  EXPECT_EQ(names::base_style("  Regular {wght: 650}"), "Regular");
  EXPECT_EQ(names::base_style("Bold"), "Bold");
  EXPECT_EQ(names::known_as("A", "B", std::nullopt, true), std::nullopt);
  EXPECT_EQ(names::known_as("A", "B", std::nullopt, false), (std::pair<std::string, std::string>("A", "B")));
}

}  // namespace
}  // namespace vt::fonts
