/*
 * Loads the fonts in a document's folder through FontDb::load_document_fonts and checks what comes
 * back: a line for each refusal, the number of faces and a scope number. The scope goes to
 * scoped(), whose view lists the faces of that set alone, until close_scope ends it. An access
 * check passed in by the caller is asked before anything is loaded. The databases start with an
 * empty list of font directories, so the faces seen in a view come from the temporary folders the
 * tests fill.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "fonts/db.h"
#include "fonts/tests/temp_dir.h"
#include "fonts/tests/test_fonts.h"

namespace vt::fonts {
namespace {

namespace fs = std::filesystem;
using testing::fixture;

// The access check that accepts whatever path it is given; an empty std::expected<void> is
// success.
std::expected<void, std::string> allow(const fs::path&) { return {}; }

// Keeps the list's order, so callers can test the order as well as the names. A null list, as a
// closed scope gives, comes out as an empty vector.
std::vector<std::pair<std::string, std::string>> names_of(const SharedFaceList& faces) {
  std::vector<std::pair<std::string, std::string>> out;
  if (faces) {
    for (const auto& f : *faces) out.emplace_back(f->family(), f->style());
  }
  return out;
}

// The first face of the family wins, and 0 means there is none. Unlike names_of, it needs a list
// that is not null.
std::uint32_t id_of(const SharedFaceList& faces, std::string_view family) {
  for (const auto& f : *faces) {
    if (f->family() == family) return f->id();
  }
  return 0;
}

// The font's bytes followed by zeros up to `size` (sparse on disk): a font as large as a test needs.
void padded_copy(const std::string& from, const fs::path& to, std::uint64_t size) {
  fs::copy_file(from, to);
  // Growing a file this way fills it with zeros; a size below the font's own would cut the font
  // short.
  fs::resize_file(to, size);
}

// A folder with usable fonts, a duplicate, and several entries that must be refused or passed
// over.
class DocumentFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fixture("doc_a.ttf"), dir_ / "doc_a.ttf");
    fs::copy_file(fixture("doc_a_again.ttf"), dir_ / "doc_a_again.ttf");
    fs::copy_file(fixture("doc_b.ttf"), dir_ / "doc_b.ttf");
    // The capital extension must count as a font's too, and the capital P puts this file first in
    // path order.
    fs::copy_file(fixture("family_only.ttf"), dir_ / "PLAIN.TTF");
    testing::write_text(dir_ / "notes.ttf", "a text file, whatever its name says");
    // A real font under an extension that is not taken up: it is neither loaded nor reported.
    fs::copy_file(fixture("metrics.ttf"), dir_ / "web.woff");
    // A directory named like a font. It gets no line, and the font inside it is not loaded, so the
    // search does not go down into folders.
    fs::create_directories(dir_ / "sub.ttf");
    fs::copy_file(fixture("metrics.ttf"), dir_ / "sub.ttf" / "inner.ttf");
    // Past 256 MiB by its listed size: refused without being read.
    const int fd = ::open((dir_ / "huge.otf").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 300,000,000 bytes is above 256 MiB (268,435,456), and no data has to be written to reach it.
    ASSERT_EQ(::ftruncate(fd, 300'000'000), 0);
    ::close(fd);
  }

  std::unique_ptr<FontDb> db_ = FontDb::with_font_dirs({});
  testing::TempDir dir_;
};

TEST_F(DocumentFolder, LoadsTheUsableFilesAndReportsTheRest) {
  const DocumentFonts fonts = db_->load_document_fonts(dir_.path(), allow);
  EXPECT_EQ(fonts.not_loaded, (std::vector<std::string>{"huge.otf: larger than 256 MB",
                                                         "notes.ttf: not a font Pellam Layout can read"}));
  // PLAIN.TTF, doc_a.ttf and doc_b.ttf; the duplicate adds nothing to the count.
  EXPECT_EQ(fonts.face_count, 3u);
  ASSERT_NE(fonts.scope, 0u);
  const ScopedFonts view = db_->scoped(fonts.scope);
  // Path order: capitals first; the second "Fixture Doc A" Regular is dropped without a line.
  EXPECT_EQ(names_of(view.document_faces()),
            (std::vector<std::pair<std::string, std::string>>{
                {"Fixture Plain", "Regular"}, {"Fixture Doc A", "Regular"}, {"Fixture Doc B", "Bold"}}));
  // The face kept is the one from doc_a.ttf, because '.' sorts before '_' and so doc_a.ttf comes
  // before doc_a_again.ttf.
  EXPECT_EQ((*view.document_faces())[1]->source(), (FontSource{FontSourceKind::document, dir_ / "doc_a.ttf"}));
  // Document faces are not loaded faces of the database.
  EXPECT_FALSE(db_->is_loaded("Fixture Doc A"));
}

TEST_F(DocumentFolder, SetsStayInTheirOwnScope) {
  testing::TempDir other;
  // The same font as in the first folder, so a set that leaked into the other scope would show in
  // the names or the counts.
  fs::copy_file(fixture("doc_b.ttf"), other / "b.ttf");
  const auto first = db_->load_document_fonts(dir_.path(), allow);
  const auto second = db_->load_document_fonts(other.path(), allow);
  ASSERT_NE(first.scope, 0u);
  ASSERT_NE(second.scope, 0u);
  EXPECT_NE(first.scope, second.scope);
  EXPECT_EQ(names_of(db_->scoped(second.scope).document_faces()),
            (std::vector<std::pair<std::string, std::string>>{{"Fixture Doc B", "Bold"}}));
  EXPECT_EQ(db_->scoped(first.scope).document_faces()->size(), 3u);

  // A view made before the set is closed keeps its faces; later views see none.
  const ScopedFonts before = db_->scoped(first.scope);
  db_->close_scope(first.scope);
  // The list itself is null after closing, not merely empty.
  EXPECT_FALSE(db_->scoped(first.scope).document_faces());
  EXPECT_EQ(before.document_faces()->size(), 3u);
  EXPECT_EQ(db_->scoped(second.scope).document_faces()->size(), 1u);
}

TEST_F(DocumentFolder, UnchangedFilesShareTheirFacesAndChangedOnesAreReadAgain) {
  const auto first = db_->load_document_fonts(dir_.path(), allow);
  const auto again = db_->load_document_fonts(dir_.path(), allow);
  ASSERT_NE(again.scope, first.scope);
  const auto a = db_->scoped(first.scope).document_faces();
  const auto b = db_->scoped(again.scope).document_faces();
  // Ids tell faces apart, so equal ids across two scopes mean that the second load took over the
  // first one's face.
  EXPECT_EQ(id_of(a, "Fixture Doc A"), id_of(b, "Fixture Doc A"));
  EXPECT_EQ(id_of(a, "Fixture Doc B"), id_of(b, "Fixture Doc B"));

  // Only the time moves, by five seconds; the bytes stay the same. That alone must make the file
  // count as changed.
  fs::last_write_time(dir_ / "doc_a.ttf", fs::last_write_time(dir_ / "doc_a.ttf") + std::chrono::seconds(5));
  const auto c = db_->scoped(db_->load_document_fonts(dir_.path(), allow).scope).document_faces();
  EXPECT_NE(id_of(c, "Fixture Doc A"), id_of(a, "Fixture Doc A"));
  EXPECT_EQ(id_of(c, "Fixture Doc B"), id_of(a, "Fixture Doc B"));
}

TEST_F(DocumentFolder, TheAccessCheckDecides) {
  // One line comes back rather than one per file, so a refused folder ends the load before its
  // files are looked at.
  auto refuse_all = [](const fs::path&) -> std::expected<void, std::string> {
    return std::unexpected("the folder is not allowed");
  };
  const auto refused = db_->load_document_fonts(dir_.path(), refuse_all);
  EXPECT_EQ(refused.not_loaded, std::vector<std::string>{"the folder is not allowed"});
  EXPECT_EQ(refused.scope, 0u);
  EXPECT_EQ(refused.face_count, 0u);

  auto refuse_b = [](const fs::path& p) -> std::expected<void, std::string> {
    // The folder itself passes this check, since its own name is not doc_b.ttf.
    if (p.filename() == "doc_b.ttf") return std::unexpected("doc_b.ttf is outside the document");
    return {};
  };
  const auto partial = db_->load_document_fonts(dir_.path(), refuse_b);
  // The check's message is used as it stands, with no file name put before it. It is first because
  // doc_b.ttf sorts before huge.otf and notes.ttf.
  EXPECT_EQ(partial.not_loaded.front(), "doc_b.ttf is outside the document");
  EXPECT_EQ(partial.face_count, 2u);
}

TEST(DocumentFonts, EmptyAndMissingFolders) {
  auto db = FontDb::with_font_dirs({});
  testing::TempDir dir;
  fs::copy_file(fixture("metrics.ttf"), dir / "font.woff");
  // A folder without candidates and a folder that does not exist give the same silent, empty
  // result, with scope 0.
  for (const fs::path& folder : {dir.path(), dir / "missing"}) {
    const auto fonts = db->load_document_fonts(folder, allow);
    EXPECT_TRUE(fonts.not_loaded.empty());
    EXPECT_EQ(fonts.face_count, 0u);
    EXPECT_EQ(fonts.scope, 0u);
  }
}

TEST(DocumentFonts, AtMostTwoHundredFilesInPathOrder) {
  auto db = FontDb::with_font_dirs({});
  testing::TempDir dir;
  // The first 200 in path order are fonts; the 50 after them would each give a line if read.
  for (int i = 0; i < 250; ++i) {
    // Three digits keep path order equal to number order: f099 comes before f100.
    const fs::path path = dir / fmt::format("f{:03}.ttf", i);
    if (i < 200) fs::copy_file(fixture(i % 2 ? "doc_a.ttf" : "doc_b.ttf"), path);
    else testing::write_text(path, "not a font");
  }
  const auto fonts = db->load_document_fonts(dir.path(), allow);
  EXPECT_EQ(fonts.not_loaded, std::vector<std::string>{"50 more font files not loaded (at most 200 are)"});
  // The 200 files hold just two different faces, so the limit counts files, not faces.
  EXPECT_EQ(fonts.face_count, 2u);
  for (int i = 200; i < 250; ++i) fs::remove(dir / fmt::format("f{:03}.ttf", i));
  EXPECT_TRUE(db->load_document_fonts(dir.path(), allow).not_loaded.empty()) << "exactly 200 give no line";
}

TEST(DocumentFonts, TheFolderTotalRefusesWhatWouldPassIt) {
  auto db = FontDb::with_font_dirs({});
  testing::TempDir dir;
  constexpr std::uint64_t mib = 1 << 20;
  // 255 MiB stays under the limit for one file, so only the total is at work here.
  padded_copy(fixture("doc_a.ttf"), dir / "a.ttf", 255 * mib);
  padded_copy(fixture("doc_b.ttf"), dir / "b.ttf", 255 * mib);
  // 255 + 255 + 3 = 513 MiB, one more than the total allows.
  padded_copy(fixture("family_only.ttf"), dir / "c.ttf", 3 * mib);
  // Still loaded after c.ttf is refused: the refused size is not added to the total, which stands
  // at 510 MiB, and loading goes on.
  fs::copy_file(fixture("metrics.ttf"), dir / "d.ttf");
  const auto fonts = db->load_document_fonts(dir.path(), allow);
  EXPECT_EQ(fonts.not_loaded, std::vector<std::string>{"c.ttf: over the 512 MB the folder's fonts may take in all"});
  EXPECT_EQ(names_of(db->scoped(fonts.scope).document_faces()),
            (std::vector<std::pair<std::string, std::string>>{
                {"Fixture Doc A", "Regular"}, {"Fixture Doc B", "Bold"}, {"Fixture", "Regular"}}));
}

}  // namespace
}  // namespace vt::fonts
