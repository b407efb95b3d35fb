#include "fonts/db.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <map>
#include <thread>
#include <tuple>

#include "base/tests/tool_run.h"
#include "fonts/builtin.h"
#include "fonts/limits.h"
#include "fonts/tests/temp_dir.h"
#include "fonts/tests/test_fonts.h"

namespace vt::fonts {
namespace {

namespace fs = std::filesystem;

const fs::path k_dejavu = "/usr/share/fonts/truetype/dejavu";
const fs::path k_noto_cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

using Row = std::tuple<std::string, std::string, std::string, FontGroup>;  // path, family, style, group

std::vector<Row> rows_of(FontDb& db) {
  std::vector<Row> rows;
  for (const auto& e : db.read_catalog()) rows.emplace_back(e.path.string(), e.family, e.style, e.group);
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::size_t face_count(const FontDb& db) { return db.read_faces()->size(); }

TEST(FontDbBuild, StartsWithTheBuiltInFacesAndNoCatalogue) {
  auto db = FontDb::with_font_dirs({});
  {
    auto faces = db->read_faces();
    ASSERT_EQ(faces->size(), k_built_in_count);
    for (std::size_t i = 0; i < k_built_in_count; ++i) {
      EXPECT_EQ((*faces)[i]->family(), k_built_in_fonts[i].family);
      EXPECT_EQ((*faces)[i]->style(), k_built_in_fonts[i].style);
      EXPECT_EQ((*faces)[i]->source().kind, FontSourceKind::built_in);
    }
  }
  EXPECT_TRUE(db->is_loaded("source SERIF 4"));
  EXPECT_FALSE(db->is_loaded("DejaVu Sans"));
  EXPECT_FALSE(db->system_fonts_cataloged());
  EXPECT_TRUE(db->read_catalog()->empty());
  EXPECT_TRUE(db->system_fonts_cataloged());
  // A built-in file's faces are all loaded already.
  auto bytes = built_in_fonts()[0];
  EXPECT_TRUE(db->new_faces({bytes.begin(), bytes.end()}, {}).empty());
  EXPECT_FALSE(db->scoped(0).document_faces());
  EXPECT_FALSE(db->scoped(12345).document_faces());
}

// A folder listed twice, a folder reached again through a link, sub-folders, extensions in
// capitals, other extensions, and the system's list repeating files the walk found.
TEST(FontDbCatalog, FolderOfKnownFontsIsExact) {
  testing::TempDir dir;
  const fs::path root = dir / "fonts";
  fs::create_directories(root / "sub" / "deeper");
  fs::create_symlink(k_dejavu / "DejaVuSans.ttf", root / "DejaVuSans.ttf");
  fs::create_symlink(k_dejavu / "DejaVuSansMono.ttf", root / "MONO.TTF");
  fs::create_symlink(k_dejavu / "DejaVuSans.ttf", root / "sans.woff");
  fs::create_symlink(k_dejavu / "DejaVuSans.ttf", root / "sans.dfont");
  fs::create_symlink(k_dejavu / "DejaVuSerif.ttf", root / "sub" / "DejaVuSerif.ttf");
  fs::create_symlink(k_noto_cjk, root / "sub" / "deeper" / "cjk.ttc");
  fs::create_directory_symlink(root / "sub", root / "sub" / "deeper" / "again");
  testing::write_text(root / "broken.otf", "not a font");
  const fs::path outside = dir / "outside.ttf";
  fs::create_symlink(k_dejavu / "DejaVuSerif-Bold.ttf", outside);

  int listed = 0;
  auto db = FontDb::with_font_dirs({root, root, dir / "missing"}, [&] {
    ++listed;
    return std::vector<fs::path>{root / "sub" / "DejaVuSerif.ttf", outside, outside, dir / "gone.ttf"};
  });
  const std::string r = root.string();
  const std::string cjk = r + "/sub/deeper/cjk.ttc";
  std::vector<Row> expected = {
      {r + "/DejaVuSans.ttf", "DejaVu Sans", "Book", FontGroup::general},
      {r + "/MONO.TTF", "DejaVu Sans Mono", "Book", FontGroup::general},
      {r + "/sub/DejaVuSerif.ttf", "DejaVu Serif", "Book", FontGroup::general},
      {outside.string(), "DejaVu Serif", "Bold", FontGroup::general},
  };
  for (const char* mono : {"", "Mono "}) {
    expected.emplace_back(cjk, std::string("Noto Sans ") + mono + "CJK JP", "Regular", FontGroup::japanese);
    expected.emplace_back(cjk, std::string("Noto Sans ") + mono + "CJK KR", "Regular", FontGroup::korean);
    expected.emplace_back(cjk, std::string("Noto Sans ") + mono + "CJK SC", "Regular", FontGroup::simplified_chinese);
    expected.emplace_back(cjk, std::string("Noto Sans ") + mono + "CJK TC", "Regular", FontGroup::traditional_chinese);
    expected.emplace_back(cjk, std::string("Noto Sans ") + mono + "CJK HK", "Regular", FontGroup::traditional_chinese);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows_of(*db), expected);
  EXPECT_EQ(listed, 1);
  // A rescan gives the same list, replacing the old one.
  EXPECT_EQ(db->scan_font_dirs(), expected.size());
  EXPECT_EQ(rows_of(*db), expected);
}

// A scan blocked inside the system's list: queries that need the catalogue wait for it.
// Whether anything opened the FIFO for reading while `run` ran: a writer waits for a reader, and
// once `run` is done the test itself opens the read end (without blocking) to release it.
bool fifo_opened_during(const fs::path& fifo, const std::function<void()>& run) {
  std::atomic<bool> done{false};
  bool opened_early = false;
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    opened_early = !done.load();
    if (fd >= 0) ::close(fd);
  });
  run();
  done.store(true);
  const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (release >= 0) ::close(release);
  return opened_early;
}

TEST(FontDbCatalog, WalkOpensRegularFilesOnly) {
  // A FIFO and a dangling link named like fonts beside a real font: the walk neither waits on the
  // FIFO nor stops at the link, and catalogues the font.
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "a_pipe.ttf").c_str(), 0600), 0);
  fs::create_symlink(dir / "missing.ttf", dir / "b_dangling.ttf");
  fs::create_symlink(k_dejavu / "DejaVuSans.ttf", dir / "c.ttf");
  auto db = FontDb::with_font_dirs({dir.path()});
  std::size_t count = 0;
  EXPECT_FALSE(fifo_opened_during(dir / "a_pipe.ttf", [&] { count = db->scan_font_dirs(); }));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(rows_of(*db), (std::vector<Row>{{(dir / "c.ttf").string(), "DejaVu Sans", "Book", FontGroup::general}}));
  // The document-font path and the installed-file reader refuse it the same way.
  const auto report = db->load_document_fonts(dir.path(), [](const fs::path&) -> std::expected<void, std::string> { return {}; });
  EXPECT_EQ(report.face_count, 1u);
  EXPECT_FALSE(fifo_opened_during(dir / "a_pipe.ttf", [&] { EXPECT_FALSE(db->read_installed(dir / "a_pipe.ttf")); }));
}

TEST(FontDbLoad, InstalledFilesAreReadWithinTheSizeCap) {
  // Sparse files at and one byte over the cap: the second is refused before anything is read.
  testing::TempDir dir;
  auto db = FontDb::with_font_dirs({});
  for (const std::uint64_t size : {k_max_installed_font_bytes, k_max_installed_font_bytes + 1}) {
    SCOPED_TRACE(size);
    const fs::path path = dir / "sparse.ttf";
    { std::ofstream(path, std::ios::binary | std::ios::trunc); }
    fs::resize_file(path, size);
    const auto bytes = db->read_installed(path);
    if (size <= k_max_installed_font_bytes) {
      ASSERT_TRUE(bytes);
      EXPECT_EQ(bytes->size(), size);
    } else {
      EXPECT_FALSE(bytes);
    }
  }
}

TEST(FontDbCatalog, QueriesWaitForTheBackgroundScan) {
  std::mutex lock;
  std::condition_variable changed;
  bool inside = false, release = false;
  int listed = 0;
  auto db = FontDb::with_font_dirs({k_dejavu}, [&] {
    std::unique_lock l(lock);
    ++listed;
    inside = true;
    changed.notify_all();
    changed.wait(l, [&] { return release; });
    return std::vector<fs::path>{};
  });
  db->scan_in_background();
  {
    std::unique_lock l(lock);
    changed.wait(l, [&] { return inside; });
  }
  EXPECT_FALSE(db->system_fonts_cataloged());
  bool loaded = false;
  std::thread query([&] { loaded = db->load_cataloged("DejaVu Serif"); });
  {
    std::lock_guard l(lock);
    release = true;
  }
  changed.notify_all();
  query.join();
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(db->system_fonts_cataloged());
  EXPECT_TRUE(db->is_loaded("DejaVu Serif"));
  // Once catalogued, neither a second background start nor another wait scans again.
  db->scan_in_background();
  db->ensure_catalog();
  EXPECT_EQ(listed, 1);
}

TEST(FontDbLoad, ACollectionLoadsWholeAndOnce) {
  testing::TempDir dir;
  fs::create_symlink(k_noto_cjk, dir / "cjk.ttc");
  fs::create_symlink(k_dejavu / "DejaVuSans.ttf", dir / "sans.ttf");
  auto db = FontDb::with_font_dirs({dir.path()});
  EXPECT_TRUE(db->load_cataloged("noto sans cjk kr"));
  EXPECT_EQ(face_count(*db), k_built_in_count + 10);
  EXPECT_TRUE(db->is_loaded("Noto Sans Mono CJK HK"));
  EXPECT_FALSE(db->is_loaded("DejaVu Sans"));
  EXPECT_FALSE(db->load_cataloged("Noto Sans CJK JP"));
  EXPECT_FALSE(db->load_cataloged("No Such Family"));
  {
    // One buffer of the file's bytes is shared by all its faces.
    auto faces = db->read_faces();
    const auto& first = (*faces)[k_built_in_count];
    EXPECT_EQ(first->source(), (FontSource{FontSourceKind::installed, dir / "cjk.ttc"}));
    for (std::size_t i = k_built_in_count; i < faces->size(); ++i) {
      EXPECT_EQ((*faces)[i]->font_data().owner(), first->font_data().owner());
    }
  }
  // The load already done is not repeated when the same faces are offered again.
  auto again = db->new_faces(*testing::read_file(k_noto_cjk.string()), {FontSourceKind::installed, dir / "cjk.ttc"});
  EXPECT_TRUE(again.empty());
}

TEST(FontDbLoad, TwoThreadsLoadingOneFamilyAppendEachFaceOnce) {
  testing::TempDir dir;
  fs::create_symlink(k_noto_cjk, dir / "cjk.ttc");
  for (int round = 0; round < 3; ++round) {
    auto db = FontDb::with_font_dirs({dir.path()});
    db->ensure_catalog();
    bool a = false, b = false;
    std::thread t1([&] { a = db->load_cataloged("Noto Sans CJK SC"); });
    std::thread t2([&] { b = db->load_cataloged("Noto Sans CJK SC"); });
    t1.join();
    t2.join();
    EXPECT_TRUE(a || b);
    auto faces = db->read_faces();
    EXPECT_EQ(faces->size(), k_built_in_count + 10);
    std::set<std::pair<std::string, std::string>> names;
    for (const auto& f : *faces) names.emplace(f->family(), f->style());
    EXPECT_EQ(names.size(), faces->size());
  }
}

TEST(FontDbReload, ChangedFilesLeaveWithTheirInstancesAndOutlines) {
  testing::TempDir dir;
  const fs::path sans = dir / "sans.ttf";
  const fs::path serif = dir / "serif.ttf";
  fs::copy_file(k_dejavu / "DejaVuSans.ttf", sans);
  fs::copy_file(k_dejavu / "DejaVuSerif.ttf", serif);
  auto db = FontDb::with_font_dirs({dir.path()});
  ASSERT_TRUE(db->load_cataloged("DejaVu Sans"));
  ASSERT_TRUE(db->load_cataloged("DejaVu Serif"));
  SharedFace sans_face, serif_face;
  for (const auto& f : db->read_faces()) {
    if (f->family() == "DejaVu Sans") sans_face = f;
    if (f->family() == "DejaVu Serif") serif_face = f;
  }
  ASSERT_TRUE(sans_face && serif_face);
  (void)db->outline(*sans_face, sans_face->glyph_for('a'));
  (void)db->outline(*serif_face, serif_face->glyph_for('a'));
  EXPECT_EQ(db->outline_cache().size(), 2u);
  db->insert_instance(sans_face->id(), "Book {wght: 650}", sans_face);
  EXPECT_EQ(db->instance(sans_face->id(), "Book {wght: 650}"), sans_face);
  db->lock_sys_fallback()->tried_chars.insert(U'\u4E00');

  // Nothing changed: nothing leaves.
  auto [unchanged, n] = db->reload_fonts();
  EXPECT_TRUE(unchanged.empty());
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(db->lock_sys_fallback()->generation, 1u);
  EXPECT_TRUE(db->lock_sys_fallback()->tried_chars.empty());

  fs::remove(sans);
  auto [changed, entries] = db->reload_fonts();
  EXPECT_EQ(changed, std::vector<fs::path>{sans});
  EXPECT_EQ(entries, 1u);
  EXPECT_FALSE(db->is_loaded("DejaVu Sans"));
  EXPECT_TRUE(db->is_loaded("DejaVu Serif"));
  EXPECT_FALSE(db->instance(sans_face->id(), "Book {wght: 650}"));
  EXPECT_EQ(db->outline_cache().size(), 1u);
  EXPECT_FALSE(db->load_cataloged("DejaVu Sans")) << "the catalogue no longer lists it";
  EXPECT_EQ(db->lock_sys_fallback()->generation, 2u);

  // A file rewritten with other bytes is read again on the next request.
  fs::remove(serif);
  fs::copy_file(k_dejavu / "DejaVuSerif-Bold.ttf", serif);
  EXPECT_EQ(db->reload_fonts().first, std::vector<fs::path>{serif});
  EXPECT_FALSE(db->is_loaded("DejaVu Serif"));
  EXPECT_TRUE(db->load_cataloged("DejaVu Serif"));
  EXPECT_EQ(face_count(*db), k_built_in_count + 1);
  EXPECT_EQ(db->read_faces()->back()->style(), "Bold");
}

// fontconfig's own scanner opens every face whole; our catalogue reads four tables per face. Over all
// of Debian's Noto fonts both must list the same faces with outlines (bitmap-only faces, such as the
// colour emoji, are not catalogued), and each family we read is one of the family names fontconfig
// reads.
TEST(FontDbCatalog, AgreesWithFcScanOverTheNotoFonts) {
  const std::vector<fs::path> dirs = {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"};
  std::map<std::string, std::vector<std::string>> fc;  // file -> family lists, one per face
  std::string command = "fc-scan --format '%{file}|%{outline}|%{family}\\n'";
  for (const auto& d : dirs) {
    command += ' ';
    command += d.string();
  }
  const auto run = test_tools::run_command(command);
  ASSERT_EQ(run.status, 0);
  for (const auto& text : test_tools::lines_of(run.out)) {
    const auto bar = text.find('|');
    const auto second = bar == std::string::npos ? bar : text.find('|', bar + 1);
    ASSERT_NE(second, std::string::npos) << text;
    if (text.substr(bar + 1, second - bar - 1) != "True") continue;
    fc[text.substr(0, bar)].push_back("," + text.substr(second + 1) + ",");
  }
  ASSERT_GT(fc.size(), 100u) << "fonts-noto-core and fonts-noto-cjk are installed by the test set-up";

  auto db = FontDb::with_font_dirs(dirs);
  std::map<std::string, std::vector<std::string>> ours;
  for (const auto& e : db->read_catalog()) ours[e.path.string()].push_back(e.family);
  ASSERT_EQ(ours.size(), fc.size());
  for (const auto& [file, families] : ours) {
    SCOPED_TRACE(file);
    const auto& fc_families = fc[file];
    ASSERT_EQ(families.size(), fc_families.size());
    for (std::size_t i = 0; i < families.size(); ++i) {
      EXPECT_NE(fc_families[i].find("," + families[i] + ","), std::string::npos) << families[i] << " vs " << fc_families[i];
    }
  }
}

// Readers walk the loaded faces while families are appended (which may move the list): every walk
// must hold the lock for its whole length. The font menu's worker classifies families meanwhile.
TEST(FontDbConcurrency, QueriesRunWhileFamiliesLoad) {
  auto db = FontDb::with_font_dirs({"/usr/share/fonts/truetype/noto"});
  std::vector<std::string> families;
  for (const auto& e : db->read_catalog()) families.push_back(e.family);
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  ASSERT_GT(families.size(), 40u);
  families.resize(40);
  std::atomic<bool> done{false};
  std::thread loader([&] {
    for (const auto& f : families) db->load_cataloged(f);
    done = true;
  });
  auto reader = [&](int which) {
    int rounds = 0;
    while (!done || rounds == 0) {
      ++rounds;
      const ScopedFonts view = db->scoped(0);
      if (which == 0) {
        EXPECT_TRUE(view.find("Source Sans 3", "Bold"));
        EXPECT_GE(view.families().size(), families.size());
      } else {
        EXPECT_TRUE(view.family_kind(families[std::size_t(rounds) % families.size()]));
        EXPECT_TRUE(view.loaded_fallback(U'A', 0));
      }
    }
  };
  std::thread r0(reader, 0), r1(reader, 1);
  loader.join();
  r0.join();
  r1.join();
  for (const auto& f : families) EXPECT_TRUE(db->is_loaded(f)) << f;
}

TEST(FontDbGlobal, OneDatabaseForAllCallers) {
  FontDb* seen[4] = {};
  std::vector<std::thread> threads;
  for (auto& s : seen) threads.emplace_back([&s] { s = &FontDb::global(); });
  for (auto& t : threads) t.join();
  for (auto* s : seen) EXPECT_EQ(s, &FontDb::global());
  EXPECT_EQ(FontDb::global().font_dirs(), system_font_dirs());
  auto faces = FontDb::global().read_faces();
  ASSERT_GE(faces->size(), k_built_in_count);
  EXPECT_EQ((*faces)[0]->family(), k_built_in_fonts[0].family);
}

}  // namespace
}  // namespace vt::fonts
