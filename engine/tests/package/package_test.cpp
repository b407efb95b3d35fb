// The guarded writer and the packaging commands on real temporary folders: hostile names, links
// where folders and files should be, a racing process, and the two copies that must never replace
// what they were made from.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "engine/cmd/package/output_root.h"
#include "engine/cmd/package/package.h"
#include "engine/cmd/params.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "fonts/face.h"

namespace vt::engine::cmd::package {
namespace {

using Json = base::json::Value;

// A temporary folder of its own for each test, removed with all its contents at the end of the
// scope. Copying is deleted because two owners of one path would both remove it, the first while
// the other still uses it.
class Folder {
 public:
  Folder() {
    // `mkdtemp` writes the chosen name over the six X characters, so the pattern has to be a
    // writable string and not a literal.
    std::string pattern = "/tmp/vt-package-XXXXXX";
    path_ = fs::path(::mkdtemp(pattern.data()));
  }
  ~Folder() {
    // The overload with an error code is used because a destructor must not throw; a folder that
    // can't be removed is left behind silently.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }
  // Parent folders are made as needed, so names such as "a/logo.svg" work directly. An existing
  // file is truncated and rewritten, which is how the tests below edit a linked original after it
  // was placed.
  fs::path write(const std::string& name, std::string_view text) const {
    const fs::path at = path_ / name;
    fs::create_directories(at.parent_path());
    std::ofstream(at, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    return at;
  }

 private:
  fs::path path_;
};

// A file that can't be opened reads as an empty string, so comparing with non-empty contents also
// fails when the file isn't there.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only a view: the text must outlive the span. The callers pass string literals, which do.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// `lstat` reports on a link itself and not on its target. The mask drops the file type and keeps
// the permission bits, so the result compares directly with values such as 0640.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A success becomes a fixed text instead of a call to `error()`, which a successful result doesn't
// have. A test expecting a refusal then fails with a readable message.
std::string error_of(const auto& result) { return result ? std::string("(succeeded)") : result.error().text(); }

/// Every entry below `folder`, symbolic links not followed.
std::vector<fs::path> tree(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) out.push_back(e.path());
  return out;
}

// [SECTION] Names

TEST(PackageNames, SafeComponentsOfDocumentText) {
  const std::string e_acute = "\u00e9";
  std::string e300;
  for (int i = 0; i < 300; ++i) e300 += e_acute;
  // The limit of 200 counts bytes, not characters, and a character is never split. The accented
  // letter takes two bytes: 300 of them are 600 bytes and are cut to 100 letters. After 199
  // letters a, the accented one would end at byte 201, so it is dropped whole and 199 bytes
  // remain.
  const std::string a199(199, 'a');
  const std::string a250(250, 'a');
  struct Case {
    std::string text;
    std::string want;
  };
  // The last non-empty part between slashes or backslashes is used, so "a\b\" gives "b". Control
  // characters and those such as `:`, `*` and `?` become underscores, and outer spaces and
  // trailing dots are trimmed; if nothing is left, the fallback is returned. Windows device names
  // get a leading underscore, judged by the text before the first dot without regard to case or
  // trailing spaces. "Nul . txt" is therefore caught, while "com10", "COM0" and "CONSOLE" are
  // ordinary names.
  const std::vector<Case> cases{
      {"  ../a:b*?.txt  ", "a_b__.txt"},
      {"...", "Untitled"},
      {"notes. . .", "notes"},
      {"Brochure: Spring/Summer", "Summer"},
      {"a\\b\\", "b"},
      {"CON", "_CON"},
      {"aux.report.pdf", "_aux.report.pdf"},
      {"nul.txt", "_nul.txt"},
      {"Nul . txt", "_Nul . txt"},
      {"com10", "com10"},
      {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},
      {"COM\u00b9", "_COM\u00b9"},
      {"lpt\u2079.log", "_lpt\u2079.log"},
      {e300, e300.substr(0, 200)},
      {a199 + e_acute, a199},
      {a250, a250.substr(0, 200)},
      {"tab\there\x7f", "tab_here_"},
      {"next\u0085line", "next_line"},
      {"\u3000wide space\u3000", "wide space"},
      {"", "Untitled"},
      {"/", "Untitled"},
      {"..", "Untitled"},
  };
  for (const Case& c : cases) EXPECT_EQ(safe_component(c.text, "Untitled"), c.want) << c.text;
  EXPECT_EQ(safe_component("...", "not/cleaned"), "not/cleaned") << "the fallback is the caller's own";
  EXPECT_LE(safe_component(a250, "x").size(), 200U);
}

TEST(PackageNames, UniqueNamesIgnoreCaseAndNormalisation) {
  struct Case {
    std::vector<std::string> taken;
    std::string name;
    std::string want;
  };
  // A clash is decided by caseless, normalised comparison, but the result keeps the spelling asked
  // for. The counter starts at 2 and goes before the extension: for "A.TXT" the name "A 2.TXT"
  // clashes with the held "a 2.txt", so "A 3.TXT" is returned. A superscript one is not the digit
  // 1 in this comparison, so the last case stays unnumbered.
  const std::vector<Case> cases{
      {{"Photo.JPG"}, "photo.jpg", "photo 2.jpg"},
      {{"a.txt", "a 2.txt"}, "A.TXT", "A 3.TXT"},
      {{"README"}, "readme", "readme 2"},
      {{".hidden"}, ".hidden", " 2.hidden"},
      {{"Stra\u00dfe.png"}, "STRASSE.png", "STRASSE 2.png"},
      {{"Cafe\u0301.txt"}, "caf\u00e9.txt", "caf\u00e9 2.txt"},
      {{"photo.jpg"}, "photo.jpeg", "photo.jpeg"},
      {{"com1.txt"}, "COM\u00b9.txt", "COM\u00b9.txt"},
  };
  for (const Case& c : cases) {
    // `unique_name` appends the name it picks to the list, so that the next call avoids it too.
    // The constant case is therefore copied first.
    std::vector<std::string> taken = c.taken;
    EXPECT_EQ(unique_name(c.name, taken), c.want) << c.name;
    EXPECT_EQ(taken.back(), c.want);
  }
  // 200 bytes lengthened by the counter stay under the system's limit on a name.
  std::vector<std::string> taken{std::string(196, 'x') + ".png"};
  // The held name has 196 + 4 = 200 bytes. Twenty further requests take the numbers 2 to 21, each
  // tried against all earlier ones, and the last name has 203 bytes.
  for (int i = 0; i < 20; ++i) (void)unique_name(std::string(196, 'x') + ".png", taken);
  EXPECT_EQ(taken.back(), std::string(196, 'x') + " 21.png");
  EXPECT_LT(taken.back().size(), 255U);
}

// The same verdicts as Python's canonical and compatibility caseless matching.
TEST(PackageNames, MatchingAgreesWithPython) {
  Folder f;
  const std::vector<std::pair<std::string, std::string>> pairs{
      {"Stra\u00dfe", "STRASSE"}, {"\u00c5ngstr\u00f6m", "A\u030angstro\u0308m"}, {"\u212b", "\u00e5"},
      {"\ufb01le", "FILE"},       {"\u2460", "1"},                                  {"I\u0307", "i\u0307"},
      {"\u03a3\u03b1\u03c2", "\u03c3\u03b1\u03c3"}, {"x", "y"},                     {"COM\u00b9", "com1"}};
  std::string lines;
  for (const auto& [a, b] : pairs) lines += a + "\t" + b + "\n";
  const fs::path in = f.write("pairs.txt", lines);
  const fs::path out = f.path() / "verdicts.txt";
  // For each pair the script writes two digits: canonical caseless equality, then compatibility
  // caseless equality. The circled one against "1" gives "01": the two match only once
  // compatibility forms are taken apart.
  const std::string script =
      "import sys,unicodedata as u\n"
      "def c(x): return u.normalize('NFD', u.normalize('NFD', x).casefold())\n"
      "def k(x): return u.normalize('NFKD', u.normalize('NFKD', u.normalize('NFD', x).casefold()).casefold())\n"
      "o=open(sys.argv[2],'w')\n"
      "for l in open(sys.argv[1],encoding='utf-8').read().splitlines():\n"
      "  a,b=l.split('\\t'); o.write('%d%d\\n' % (c(a)==c(b), k(a)==k(b)))\n";
  const fs::path py = f.write("match.py", script);
  // The script has to finish before its verdicts are read, and a failure to run it stops the test
  // here instead of showing up as a puzzling mismatch below.
  ASSERT_EQ(std::system(fmt::format("/usr/bin/python3 '{}' '{}' '{}'", py.string(), in.string(), out.string()).c_str()), 0);
  std::ifstream verdicts(out);
  for (const auto& [a, b] : pairs) {
    std::string line;
    ASSERT_TRUE(std::getline(verdicts, line));
    std::vector<std::string> taken{a};
    // A changed name means that `unique_name` saw a clash with the one name held, so this compares
    // its verdict with the canonical digit. "STRASSE" against the spelling with a sharp s must
    // come back numbered, while "y" against "x" must not.
    EXPECT_EQ(unique_name(b, taken) != b, line[0] == '1') << a << " / " << b;
    // A stem matching a device name under compatibility matching is what `is_reserved_windows_name` tells.
    if (b == "com1") {
      EXPECT_EQ(is_reserved_windows_name(a), line[1] == '1') << a;
    }
  }
}

TEST(PackageNames, OutputPathsStayDirectlyInTheFolder) {
  // The extension is joined on here, and a trailing slash on the folder makes no difference. A
  // stem that would lead out of the folder is refused, not cleaned, so callers have to pass a name
  // already reduced to one component.
  EXPECT_EQ(package_output_path("/out", "Summer", "idml").value(), fs::path("/out/Summer.idml"));
  EXPECT_EQ(package_output_path("/out/", "Summer", "pdf").value(), fs::path("/out/Summer.pdf"));
  EXPECT_EQ(error_of(package_output_path("/out", "../x", "pdf")),
            "invalid parameters for `file.package`: an output filename would be outside the selected directory");
}

// [SECTION] The guarded writer

TEST(OutputRoots, FoldersAreMadeOrRefusedByWhatIsThere) {
  Folder f;
  fs::create_directories(f.path() / "real");
  // Both links lead to the same folder and differ only in how they are used. `up` serves as an
  // ancestor and is followed; `last` is the output folder itself and is refused, although its
  // target is a perfectly good directory.
  fs::create_directory_symlink(f.path() / "real", f.path() / "up");
  fs::create_directory_symlink(f.path() / "real", f.path() / "last");
  f.write("plain", "x");
  ASSERT_EQ(::mkfifo((f.path() / "fifo").c_str(), 0600), 0);
  // Missing ancestors are made; an ancestor that links to a folder is accepted.
  EXPECT_TRUE(OutputRoot::make(f.path() / "new" / "deeper")) << "made with its ancestors";
  EXPECT_TRUE(fs::is_directory(f.path() / "new" / "deeper"));
  auto through = OutputRoot::make(f.path() / "up" / "out");
  ASSERT_TRUE(through) << error_of(through);
  // The root remembers the path with its links resolved, so this is compared with the folder under
  // `real` and not with the `up` spelling that was asked for.
  EXPECT_EQ(through->resolved(), fs::canonical(f.path() / "real" / "out"));
  const std::vector<std::pair<fs::path, std::string>> refused{
      {f.path() / "last", "refusing a redirected output directory"},
      {f.path() / "plain", "output path is not a directory"},
      {f.path() / "fifo", "output path is not a directory"},
  };
  for (const auto& [dir, text] : refused) EXPECT_EQ(error_of(OutputRoot::make(dir)), fmt::format("{}: {}", dir.string(), text));
  auto root = OutputRoot::make(f.path() / "real");
  ASSERT_TRUE(root);
  // A child has to be a single plain name. Both ".." and a name with a slash are turned down for
  // their form, and the message shows the joined path exactly as it was asked for.
  EXPECT_EQ(error_of(root->child("..")), (f.path() / "real" / "..").string() + ": invalid output directory name");
  EXPECT_EQ(error_of(root->child("a/b")), (f.path() / "real" / "a/b").string() + ": invalid output directory name");
  EXPECT_EQ(root->child("Links").value(), f.path() / "real" / "Links");
  EXPECT_EQ(error_of(root->validate_directory(f.path() / "elsewhere")),
            (f.path() / "elsewhere").string() + ": output path is outside the selected directory");
}

TEST(OutputRoots, EntriesThatAreNoPlainFileAreNeverWrittenThrough) {
  Folder f;
  const fs::path out = f.path() / "out";
  const fs::path outside = f.write("outside.txt", "keep");
  fs::create_directories(out / "sub");
  fs::create_directories(f.path() / "away");
  fs::create_symlink(outside, out / "link.txt");
  fs::create_directory_symlink(f.path() / "away", out / "redirected");
  fs::create_directories(out / "folder.txt");
  ASSERT_EQ(::mkfifo((out / "fifo.txt").c_str(), 0600), 0);
  auto root = OutputRoot::make(out);
  ASSERT_TRUE(root) << error_of(root);
  // The two outside cases need separate checks. "beside.txt" is outside by its path alone, whereas
  // "sub/../../escape.txt" begins with the root's own path and leaves it only when the dots are
  // resolved, hence the different message.
  const std::vector<std::pair<fs::path, std::string>> refused{
      {out / "link.txt", "refusing to replace a redirected output file"},
      {out / "folder.txt", "output path is not a regular file"},
      {out / "fifo.txt", "output path is not a regular file"},
      {out / "redirected" / "a.txt", "refusing a redirected output directory"},
      {out / "sub" / ".." / ".." / "escape.txt", "output directory resolves outside the selected directory"},
      {f.path() / "beside.txt", "output path is outside the selected directory"},
  };
  for (const auto& [file, text] : refused) {
    const auto written = root->write(file, bytes("new"));
    EXPECT_FALSE(written) << file;
    if (!written) {
      EXPECT_TRUE(written.error().text().ends_with(text)) << written.error().text();
    }
  }
  // A refusal must also leave everything as it was: the link's target keeps its text, the link
  // stays a link, the redirected folder stays empty and nothing appears above the root. Checking
  // the error alone would miss a write that happened before the refusal.
  EXPECT_EQ(read(outside), "keep");
  EXPECT_TRUE(fs::is_symlink(out / "link.txt")) << "the link itself is not replaced either";
  EXPECT_TRUE(fs::is_empty(f.path() / "away"));
  EXPECT_FALSE(fs::exists(f.path() / "escape.txt"));
  for (const fs::path& p : tree(out))
    EXPECT_FALSE(p.filename().string().starts_with(".vellumtrove-package-")) << "no temporary file left: " << p;
}

TEST(OutputRoots, WritesReplaceKeepingPermissionsOrTakeTheMask) {
  Folder f;
  auto root = OutputRoot::make(f.path());
  ASSERT_TRUE(root);
  const fs::path kept = f.write("kept.txt", "old");
  // The bits are set to something distinctive, so that finding 0640 afterwards shows they were
  // carried over from the replaced file and not taken from the temporary file.
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  ASSERT_TRUE(root->write(kept, bytes("new contents")));
  EXPECT_EQ(read(kept), "new contents");
  EXPECT_EQ(mode_of(kept), 0640U);
  // The mask belongs to the whole process. It is changed only around the one write and restored
  // before any assertion, since an early return would otherwise leave it in force for the tests
  // that follow.
  const mode_t mask = ::umask(027);
  const auto fresh = root->write(f.path() / "deep" / "fresh.txt", bytes("x"));
  ::umask(mask);
  ASSERT_TRUE(fresh) << error_of(fresh);
  EXPECT_EQ(mode_of(f.path() / "deep" / "fresh.txt"), 0640U) << "0666 less the mask 027";
  // Held in an optional so that `reset()` can destroy the temporary file at a chosen moment. Its
  // name is copied out beforehand, because the path is still needed to see that the file is gone.
  std::optional<std::expected<TempFile, EngineError>> temp(root->temporary_file(f.path() / "t.txt", true, 0600));
  ASSERT_TRUE(*temp);
  const std::string name = (*temp)->name();
  const fs::path temp_path = f.path() / name;
  EXPECT_TRUE(name.starts_with(".vellumtrove-package-") && name.ends_with(".tmp") &&
              name.size() == std::string_view(".vellumtrove-package-XXXXXX.tmp").size())
      << name;
  EXPECT_EQ(mode_of(temp_path), 0600U);
  temp.reset();
  EXPECT_FALSE(fs::exists(temp_path)) << "dropped unplaced, it is removed";
}

// A racing process swaps a subfolder for a link to another folder again and again: no write may
// land there, whichever moment it catches.
TEST(OutputRoots, ASubfolderSwappedForALinkNeverRedirectsAWrite) {
  Folder f;
  const fs::path out = f.path() / "out";
  const fs::path away = f.path() / "away";
  fs::create_directories(out / "sub");
  fs::create_directories(away);
  auto root = OutputRoot::make(out);
  ASSERT_TRUE(root);
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread racer([&] {
    const fs::path sub = out / "sub";
    const fs::path held = out / "held";
    while (!stop.load()) {
      // Each round moves the real folder aside, puts a link in its place for a moment and then
      // moves the folder back. Writes create folders they don't find, so one may make a new `sub`
      // in the gap and cause the later calls to fail; their results are ignored and the loop goes
      // on.
      if (::rename(sub.c_str(), held.c_str()) != 0) continue;
      (void)::symlink(away.c_str(), sub.c_str());
      (void)::unlink(sub.c_str());
      (void)::rename(held.c_str(), sub.c_str());
      swaps.fetch_add(1);
    }
  });
  // A write refused because it met the link is a correct outcome and is only left uncounted. What
  // matters is where the bytes land, not how many writes get through.
  int written = 0;
  for (int i = 0; i < 3000; ++i)
    if (root->write(out / "sub" / fmt::format("f{}.txt", i), bytes("data"))) ++written;
  stop = true;
  // The thread must have ended before the folders are walked, or entries would be renamed under
  // the iterator. It also uses locals of this test by reference, so it may not outlive them.
  racer.join();
  // Both counts must be above zero, otherwise an empty `away` would prove nothing: it would be
  // just as empty if no swap or no write had ever taken place.
  EXPECT_GT(swaps.load(), 0);
  EXPECT_GT(written, 0);
  EXPECT_TRUE(fs::is_empty(away)) << "a write went through the link";
  const fs::path resolved = fs::canonical(out);
  for (const fs::path& p : tree(out)) {
    const fs::path r = fs::weakly_canonical(p);
    // `mismatch` compares the paths component by component. Running through all of `resolved`
    // means the entry lies at or below the root; comparing plain strings would also accept a
    // sibling such as "outside" for "out".
    EXPECT_TRUE(std::mismatch(resolved.begin(), resolved.end(), r.begin(), r.end()).first == resolved.end()) << p;
    EXPECT_FALSE(fs::is_symlink(p) && p.filename() != "sub") << p;
  }
}

// [SECTION] Fonts

/// DejaVu Sans re-saved by fontTools with the OS/2 embedding value `fs_type`, as `name` in `folder`.
fs::path font_with_fs_type(const fs::path& folder, const std::string& name, unsigned fs_type) {
  const fs::path at = folder / name;
  // The value is printed in decimal, which Python reads back as the same number: 0x0202 is passed
  // as 514. A failed run is reported with its command, but the path is still returned, so the
  // caller's own assertions fail as well.
  const std::string command = fmt::format(
      "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; f=TTFont(sys.argv[1]); "
      "f['OS/2'].fsType={}; f.save(sys.argv[2])\" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf '{}'",
      fs_type, at.string());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return at;
}

// Builds a face from the file's bytes in a shared buffer that the font data keeps hold of. Family
// and style are the same for every file, so only the source path tells the faces apart, and the
// copies' names follow that path.
vt::fonts::SharedFace installed_face(const fs::path& path) {
  const std::string data = read(path);
  auto bytes = std::make_shared<std::vector<std::byte>>(reinterpret_cast<const std::byte*>(data.data()),
                                                         reinterpret_cast<const std::byte*>(data.data()) + data.size());
  return vt::fonts::make_face(vt::fonts::FontData::shared(std::move(bytes)),
                              vt::fonts::FontSource{vt::fonts::FontSourceKind::installed, path}, 0, "DejaVu Sans", "Book", {});
}

TEST(PackageFonts, TheRestrictedLicenceLevelAloneIsNotCopied) {
  Folder f;
  const fs::path sources = f.path() / "sources";
  fs::create_directories(sources);
  auto root = OutputRoot::make(f.path() / "out");
  ASSERT_TRUE(root);
  const fs::path fonts = f.path() / "out" / "Document Fonts";
  struct Case {
    unsigned fs_type;
    std::string name;
    std::string note;
    std::string copied_as;
  };
  // Only the restricted level standing alone is refused. 0x0202 has a further flag but still the
  // level 2, so it isn't copied; 0x0006 and 0x000A combine 2 with a more permissive level and are.
  // The names show the extension rule too: ".TTF" is recognised in any case, while "MyFont" and
  // "Face.DFONT" have ".ttf" added.
  const std::vector<Case> cases{
      {0x0002, "Restricted.ttf", " \u2014 not copied: its licence doesn't allow it", ""},
      {0x0000, "Installable.ttf", "", "Installable.ttf"},
      {0x0004, "Preview.TTF", "", "Preview.TTF"},
      {0x0008, "MyFont", "", "MyFont.ttf"},
      {0x0006, "Face.DFONT", "", "Face.DFONT.ttf"},
      {0x0202, "Restricted bitmap.ttf", " \u2014 not copied: its licence doesn't allow it", ""},
      {0x000A, "Editable.ttf", "", "Editable.ttf"},
  };
  // These lists go to each call unchanged in between, as they would for the fonts of one package.
  // The calls recognise a file already handled through this carried state, so clearing the lists
  // between cases would defeat the repeat check below.
  std::vector<fs::path> copied, written;
  std::vector<std::string> taken;
  std::vector<RenamedLink> renamed;
  for (const Case& c : cases) {
    const fs::path source = font_with_fs_type(sources, c.name, c.fs_type);
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    const vt::fonts::SharedFace face = installed_face(source);
    ASSERT_TRUE(face) << c.name;
    EXPECT_EQ(copy_font(*root, *face, fonts, copied, taken, written, renamed), c.note) << c.name;
    if (c.copied_as.empty()) {
      EXPECT_FALSE(fs::exists(fonts / c.name)) << c.name;
      continue;
    }
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), fonts / c.copied_as);
    EXPECT_EQ(read(written.back()), read(source)) << "byte-equal copy of " << c.name;
    EXPECT_EQ(mode_of(written.back()), 0640U) << "the source's permission bits";
    // The same file asked again (another face of one collection) is copied once.
    const std::size_t before = written.size();
    EXPECT_EQ(copy_font(*root, *face, fonts, copied, taken, written, renamed), "");
    EXPECT_EQ(written.size(), before);
  }
  // Seven cases less the two refused ones leave five files. The repeated request made for each
  // copied font must not have added an entry.
  EXPECT_EQ(written.size(), 5U);
  EXPECT_TRUE(renamed.empty());
  EXPECT_FALSE(fs::exists(f.path() / "out" / "Document Fonts" / "Restricted.ttf"));
}

TEST(PackageFonts, FilesTheFontsFolderHeldAreNeverReplaced) {
  Folder f;
  const fs::path sources = f.path() / "sources";
  fs::create_directories(sources);
  const fs::path fonts = f.path() / "out" / "Document Fonts";
  const fs::path source = font_with_fs_type(sources, "Sans.ttf", 0);
  const std::string font = read(source);
  // A file as long as the font that differs in its last byte only: the sizes alone do not tell them apart.
  std::string near = font;
  // Flipping the lowest bit always changes the byte, whatever its value, and leaves the length
  // alone.
  near.back() = static_cast<char>(near.back() ^ 1);
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> held;
    std::string copied_as;
    bool renamed;
  };
  // The names "Sans.ttf", "Sans 2.ttf" and so on are tried in turn until one is free or already
  // holds the very bytes of the font. In the last case the first name holds "x" and the second an
  // earlier copy, so that copy is reused; it still counts as renamed because its name isn't the
  // one wanted.
  const std::vector<Case> cases{
      {"nothing held", {}, "Sans.ttf", false},
      {"another file", {{"Sans.ttf", "the user's own notes"}}, "Sans 2.ttf", true},
      {"a near copy and another", {{"Sans.ttf", near}, {"Sans 2.ttf", "x"}}, "Sans 3.ttf", true},
      {"an earlier copy", {{"Sans.ttf", font}}, "Sans.ttf", false},
      {"an earlier copy past another", {{"Sans.ttf", "x"}, {"Sans 2.ttf", font}}, "Sans 2.ttf", true},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty output folder, and the held files are written before the root
    // is made, so the copy meets them as files that were there before it.
    fs::remove_all(f.path() / "out");
    for (const auto& [name, bytes] : c.held) f.write("out/Document Fonts/" + name, bytes);
    auto root = OutputRoot::make(f.path() / "out");
    ASSERT_TRUE(root);
    std::vector<fs::path> copied, written;
    std::vector<std::string> taken;
    std::vector<RenamedLink> renamed;
    EXPECT_EQ(copy_font(*root, *installed_face(source), fonts, copied, taken, written, renamed), "") << c.name;
    for (const auto& [name, bytes] : c.held) EXPECT_EQ(read(fonts / name), bytes) << c.name << ": " << name << " was written over";
    // `written` gets an entry even when an earlier copy is reused and no bytes are written. It
    // lists the files that belong to the package, not the writes made.
    ASSERT_EQ(written.size(), 1U) << c.name;
    EXPECT_EQ(written.front(), fonts / c.copied_as) << c.name;
    EXPECT_EQ(read(written.front()), font) << c.name;
    ASSERT_EQ(renamed.size(), c.renamed ? 1U : 0U) << c.name;
    if (c.renamed) {
      EXPECT_EQ(renamed.front().wanted, "Sans.ttf");
      EXPECT_EQ(renamed.front().name, c.copied_as);
    }
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(fonts)) names.insert(e.path().filename().string());
    // A set, because a reused copy is both held and copied: "an earlier copy" expects the single
    // name "Sans.ttf", not two. The comparison also catches a temporary file left in the folder.
    std::set<std::string> expected{c.copied_as};
    for (const auto& held : c.held) expected.insert(held.first);
    EXPECT_EQ(names, expected) << c.name << ": no other file is left";
  }
}

// [SECTION] The commands

std::string svg(int w, std::string_view fill) {
  return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="{}" height="20"><rect width="{}" height="20" fill="{}"/></svg>)",
                     w, w, fill);
}

// Gives each test a session with one open document. Its title contains a slash, so output files
// take the last part, "Summer", while the report prints the title in full. The members are built
// in order, since the document's path needs the folder, and destroyed in reverse, so the session
// is gone before its folder is removed.
class PackageCommands : public ::testing::Test {
 protected:
  PackageCommands() { session.add_document(DocState(kit::document("Brochure: Spring/Summer", 1), document)); }
  CmdResult run(std::string_view id, const Json& params) { return session.execute(id, params); }
  // Places the file as a link and returns its asset id, or 0 after a recorded failure. Calls are
  // made in the order in which `links.list` is later expected to return its rows.
  std::uint64_t place(const fs::path& path, double x = 10) {
    const CmdResult placed = run("file.place", Json{{"path", path.string()}, {"x", x}, {"y", 10}, {"width", 60}});
    EXPECT_TRUE(placed) << placed.error().text();
    return placed ? (*placed)["asset"].get<std::uint64_t>() : 0;
  }
  Folder f;
  fs::path document = f.path() / "job" / "job.vellumtrove";
  Session session{command_registry(), program_seams()};
};

TEST(PackageRows, BothCommandsAreRegisteredWithReadableParameters) {
  for (const std::string_view id : {"file.package", "links.copyTo"}) {
    const CommandSpec* spec = find_command(id);
    ASSERT_NE(spec, nullptr) << id;
    EXPECT_TRUE(cmd::params::accepted(command_registry(), spec->params).has_value()) << spec->params;
  }
  EXPECT_FALSE(find_command("file.package")->edits) << "the open document is left as it is";
  EXPECT_TRUE(find_command("links.copyTo")->edits);
  Folder f;
  Session session{command_registry(), program_seams()};
  // No document has been added to this session. The refusal has to come before the output folder
  // is created, which the next check confirms.
  EXPECT_EQ(error_of(session.execute("file.package", Json{{"dir", (f.path() / "x").string()}})),
            "command `file.package` is not available right now: no document open");
  EXPECT_FALSE(fs::exists(f.path() / "x")) << "nothing made before the document is known";
}

TEST_F(PackageCommands, APackageHoldsTheRelinkedDocumentItsLinksAndTheReport) {
  // Two links share a file name but not their bytes, so one `Links` folder can't hold both under
  // it. The first placed keeps "logo.svg" and the second becomes "logo 2.svg".
  const std::string red = svg(30, "red");
  const std::string tan = svg(40, "tan");
  place(f.write("a/logo.svg", red));
  place(f.write("b/logo.svg", tan), 100);
  const fs::path out = f.path() / "package";
  const CmdResult r = run("file.package", Json{{"dir", out.string()}, {"pdf", true}, {"instructions", "  Print on matte.  "}});
  ASSERT_TRUE(r) << r.error().text();
  std::vector<std::string> files;
  for (const Json& p : (*r)["files"]) files.push_back(p.get<std::string>());
  // Five is the least expected: the document, two links, the PDF and the report. An IDML copy
  // makes it more, and its presence is settled separately below.
  ASSERT_GE(files.size(), 5U) << r->dump();
  EXPECT_EQ((*r)["dir"], out.string());
  EXPECT_EQ(files.front(), (out / "Summer.vellumtrove").string());
  EXPECT_EQ(files[1], (out / "Links" / "logo.svg").string());
  EXPECT_EQ(files[2], (out / "Links" / "logo 2.svg").string());
  EXPECT_EQ(files.back(), (out / "Instructions.txt").string());
  EXPECT_EQ(read(out / "Links" / "logo.svg"), red);
  EXPECT_EQ(read(out / "Links" / "logo 2.svg"), tan);
  for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(file)) << file;
  const std::string report = read(out / "Instructions.txt");
  EXPECT_EQ(report, (*r)["report"].get<std::string>());
  // The instructions keep their outer spaces, and the title appears as typed, with its colon and
  // slash, unlike in the file names.
  EXPECT_TRUE(report.starts_with("Package report: Brochure: Spring/Summer\n\nInstructions\n  Print on matte.  \n\nFonts\n"))
      << report;
  EXPECT_NE(report.find("\nLinks\n  logo.svg (ok)\n  logo.svg (ok)\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nPreflight: "), std::string::npos) << report;
  // The IDML copy is written when the writer is there, else the report says why not.
  const bool idml = std::ranges::find(files, (out / "Summer.idml").string()) != files.end();
  EXPECT_EQ(idml, report.find("\nIDML copy skipped: ") == std::string::npos) << report;
  EXPECT_TRUE(idml) << "the program's IDML writer is behind the seam: " << report;
  ASSERT_TRUE(std::ranges::find(files, (out / "Summer.pdf").string()) != files.end()) << report;
  EXPECT_EQ(std::system(fmt::format("qpdf --check '{}' > /dev/null", (out / "Summer.pdf").string()).c_str()), 0);
  // A second run into the same folder links the copies of the very bytes instead of numbering them.
  const CmdResult again = run("file.package", Json{{"dir", out.string()}, {"idml", false}});
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_FALSE(fs::exists(out / "Links" / "logo 3.svg"));
  // The second run asks for no PDF and turns IDML off, so its list is shorter by one, and by one
  // more if the first run wrote an IDML copy. The two links still count, although their existing
  // copies were reused.
  EXPECT_EQ((*again)["files"].size(), files.size() - 1 - (idml ? 1 : 0)) << again->dump();
  // The packaged document opens linked to its own folder's copies.
  const CmdResult opened = run("file.open", Json{{"path", files.front()}});
  ASSERT_TRUE(opened) << opened.error().text();
  const CmdResult rows = run("links.list", Json::object());
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2U);
  for (const Json& row : *rows) {
    EXPECT_EQ(row["status"], "ok") << row.dump();
    EXPECT_TRUE(row["path"].get<std::string>().starts_with((out / "Links").string())) << row.dump();
  }
}

TEST_F(PackageCommands, PackagingBesideTheOriginalsKeepsTheirNewerBytes) {
  // The order matters: the file is placed while it is red and rewritten afterwards, so the
  // document stores the red bytes and the disk has the green ones. Packaging into `job` then makes
  // the original's own folder the target, where copying the stored bytes would undo the edit.
  const fs::path original = f.write("job/Links/photo.svg", svg(30, "red"));
  place(original);
  const std::string edited = svg(30, "green");
  f.write("job/Links/photo.svg", edited);
  const CmdResult r = run("file.package", Json{{"dir", (f.path() / "job").string()}, {"idml", false}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(read(original), edited) << "the modified link lost its newer bytes";
  EXPECT_EQ((*r)["files"].size(), 2U) << "the document and the report only: " << r->dump();
  EXPECT_NE((*r)["report"].get<std::string>().find("photo.svg (modified)"), std::string::npos) << r->dump();
  ASSERT_TRUE(run("file.open", Json{{"path", (f.path() / "job" / "Summer.vellumtrove").string()}}));
  const CmdResult rows = run("links.list", Json::object());
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[0]["path"], original.string()) << rows->dump();
  EXPECT_EQ((*rows)[0]["status"], "modified") << "linked to the edited original, not a copy of the old bytes";
}

TEST_F(PackageCommands, CopiesNeverReplaceAnotherLinksOriginalOrAFileOfTheirOwnName) {
  const std::string first = svg(30, "red");
  const std::string second = svg(40, "tan");
  const std::string foreign = svg(50, "blue");
  // The package's `Links` folder is the one holding the second link's original. "pic.svg" is thus
  // taken by another link's source, and "note.svg" by a file that no link uses; the first and
  // third links have to give way to both.
  place(f.write("src/pic.svg", first));
  const fs::path original = f.write("orig/Links/pic.svg", second);
  place(original, 100);
  place(f.write("src/note.svg", svg(60, "navy")), 200);
  const fs::path someone = f.write("orig/Links/note.svg", foreign);
  const CmdResult r = run("file.package", Json{{"dir", (f.path() / "orig").string()}, {"idml", false}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(read(original), second) << "another link's original was written over";
  EXPECT_EQ(read(someone), foreign) << "a file the package did not write was replaced";
  EXPECT_EQ(read(f.path() / "orig" / "Links" / "pic 2.svg"), first);
  EXPECT_EQ(read(f.path() / "orig" / "Links" / "note 2.svg"), svg(60, "navy"));
  // The second link already lies in the target folder and is kept where it is. A "pic 3.svg" would
  // mean it had been copied beside itself.
  EXPECT_FALSE(fs::exists(f.path() / "orig" / "Links" / "pic 3.svg"));
  const std::string report = (*r)["report"].get<std::string>();
  EXPECT_NE(report.find("\nCopied under another name (the folder already held a different file of that name)\n"
                        "  pic.svg \u2192 Links/pic 2.svg\n  note.svg \u2192 Links/note 2.svg\n"),
            std::string::npos)
      << report;
  ASSERT_TRUE(run("file.open", Json{{"path", (f.path() / "orig" / "Summer.vellumtrove").string()}}));
  const CmdResult rows = run("links.list", Json::object());
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 3U);
  EXPECT_EQ((*rows)[0]["path"], (f.path() / "orig" / "Links" / "pic 2.svg").string()) << rows->dump();
  EXPECT_EQ((*rows)[1]["path"], original.string()) << "the second link keeps its own file";
  for (const Json& row : *rows) EXPECT_EQ(row["status"], "ok") << row.dump();
}

TEST_F(PackageCommands, FilesTheFolderAlreadyHeldAreKeptAndTheNewOnesTakeFreeNames) {
  place(f.write("art/photo.svg", svg(30, "red")));
  const fs::path out = f.path() / "out";
  // Each output name is already in use by a foreign file. Numbers are found per name: the three
  // "Summer" files move to 2, but "Instructions 2.txt" is held as well, so the report goes on to
  // 3.
  const std::vector<std::pair<std::string, std::string>> held{{"Summer.vellumtrove", "my own notes"},
                                                              {"Summer.idml", "an older interchange file"},
                                                              {"Summer.pdf", "the signed proof"},
                                                              {"Instructions.txt", "call the printer first"},
                                                              {"Instructions 2.txt", "and again"}};
  for (const auto& [name, bytes] : held) f.write("out/" + name, bytes);
  const CmdResult r = run("file.package", Json{{"dir", out.string()}, {"pdf", true}});
  ASSERT_TRUE(r) << r.error().text();
  for (const auto& [name, bytes] : held) EXPECT_EQ(read(out / name), bytes) << name << " was written over";
  std::vector<std::string> files;
  for (const Json& p : (*r)["files"]) files.push_back(p.get<std::string>());
  ASSERT_FALSE(files.empty()) << r->dump();
  EXPECT_EQ(files.front(), (out / "Summer 2.vellumtrove").string());
  EXPECT_EQ(files.back(), (out / "Instructions 3.txt").string());
  for (const std::string_view name : {"Summer 2.idml", "Summer 2.pdf"})
    EXPECT_NE(std::ranges::find(files, (out / name).string()), files.end()) << name << ": " << r->dump();
  for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(file)) << file;
  EXPECT_TRUE(read(out / "Summer 2.pdf").starts_with("%PDF-"));
  const std::string report = read(out / "Instructions 3.txt");
  EXPECT_EQ(report, (*r)["report"].get<std::string>());
  // The report names its own file among the renamed ones, so its free name has to be settled
  // before its text is finished and written.
  EXPECT_NE(report.find("\nCopied under another name (the folder already held a different file of that name)\n"
                        "  Summer.vellumtrove \u2192 Summer 2.vellumtrove\n  Summer.idml \u2192 Summer 2.idml\n"
                        "  Summer.pdf \u2192 Summer 2.pdf\n  Instructions.txt \u2192 Instructions 3.txt\n"),
            std::string::npos)
      << report;
  ASSERT_TRUE(run("file.open", Json{{"path", files.front()}})) << "the numbered file is the packaged document";
  const CmdResult rows = run("links.list", Json::object());
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1U);
  EXPECT_EQ((*rows)[0]["path"], (out / "Links" / "photo.svg").string()) << rows->dump();
}

TEST(PackageFontFiles, AFontFileTheFolderHeldStaysAndTheReportSaysWhereTheCopyWent) {
  Folder f;
  doc::Document d = kit::document("Fonts", 1);
  doc::ParaFormat format;
  // The text needs a font that is installed as a file, for only then is there something to copy.
  // This family and style lead to the system's "DejaVuSans.ttf", the name the held file occupies.
  format.chars.set_font_family("DejaVu Sans");
  format.chars.set_font_style("Book");
  ASSERT_TRUE(d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {400, 100}, d.default_layer(), "Wave", format));
  Session session{command_registry(), program_seams()};
  session.add_document(DocState(std::move(d)));
  const fs::path out = f.path() / "out";
  const fs::path held = f.write("out/Document Fonts/DejaVuSans.ttf", "not a font, the user's");
  const CmdResult r = session.execute("file.package", Json{{"dir", out.string()}, {"idml", false}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(read(held), "not a font, the user's");
  const fs::path copy = out / "Document Fonts" / "DejaVuSans 2.ttf";
  EXPECT_EQ(read(copy), read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  std::vector<std::string> files;
  for (const Json& p : (*r)["files"]) files.push_back(p.get<std::string>());
  EXPECT_NE(std::ranges::find(files, copy.string()), files.end()) << r->dump();
  // The held file is not part of the package and must not be listed as if it were; only the
  // numbered copy is.
  EXPECT_EQ(std::ranges::find(files, held.string()), files.end()) << r->dump();
  const std::string report = (*r)["report"].get<std::string>();
  EXPECT_NE(report.find("\nFonts\n  DejaVu Sans Book\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nCopied under another name (the folder already held a different file of that name)\n"
                        "  DejaVuSans.ttf \u2192 Document Fonts/DejaVuSans 2.ttf\n"),
            std::string::npos)
      << report;
}

// The target is the folder where the second link's original lies. "pic.svg" differs from the first
// link's bytes, so that copy becomes "pic 2.svg". "same.svg" equals the third link's bytes, so the
// link is pointed at the existing file and nothing is copied; hence `renamed` holds one entry, not
// two.
TEST_F(PackageCommands, CopyingLinksIntoAFolderOfOtherFilesTakesFreeNames) {
  place(f.write("src/pic.svg", svg(30, "red")));
  const fs::path original = f.write("orig/Links/pic.svg", svg(40, "tan"));
  place(original, 100);
  const fs::path same = f.write("orig/Links/same.svg", svg(20, "lime"));
  place(f.write("src/same.svg", svg(20, "lime")), 200);
  const CmdResult r = run("links.copyTo", Json{{"dir", original.parent_path().string()}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(read(original), svg(40, "tan"));
  EXPECT_EQ(read(original.parent_path() / "pic 2.svg"), svg(30, "red"));
  EXPECT_FALSE(fs::exists(original.parent_path() / "same 2.svg")) << "a file of the very bytes is linked, not doubled";
  Json renamed = Json::array();
  renamed.push_back(Json{{"name", "pic.svg"}, {"path", (original.parent_path() / "pic 2.svg").string()}});
  EXPECT_EQ((*r)["renamed"], renamed);
  const CmdResult rows = run("links.list", Json::object());
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[0]["path"], (original.parent_path() / "pic 2.svg").string()) << rows->dump();
  EXPECT_EQ((*rows)[1]["path"], original.string());
  EXPECT_EQ((*rows)[2]["path"], same.string());
}

TEST_F(PackageCommands, APackageNeverReplacesTheOpenDocument) {
  place(f.write("art/photo.svg", svg(30, "red")));
  // The document is saved under exactly the name that a package of it in this folder would use.
  // Other foreign files make the package take a free name, but here the whole command is refused.
  const fs::path own = f.path() / "job" / "Summer.vellumtrove";
  fs::create_directories(own.parent_path());
  const CmdResult saved_as = run("file.save", Json{{"path", own.string()}});
  ASSERT_TRUE(saved_as) << saved_as.error().text();
  const std::string saved = read(own);
  const auto before = tree(f.path() / "job");
  // The second spelling, with a trailing dot, names the same folder. Comparing paths as plain text
  // would miss it.
  for (const fs::path& dir : {f.path() / "job", f.path() / "job" / "."}) {
    EXPECT_EQ(error_of(run("file.package", Json{{"dir", dir.string()}})), "the package would replace the open document");
    EXPECT_EQ(read(own), saved);
    // The listing was taken before the commands, so it also shows a stray `Links` folder or
    // report, not only a change to the document.
    EXPECT_EQ(tree(f.path() / "job"), before) << "nothing written";
  }
}

TEST_F(PackageCommands, CopyingLinksOntoTheirOwnFilesKeepsThemAndRelinksRelativeFoldersAbsolutely) {
  const fs::path original = f.write("art/photo.svg", svg(30, "red"));
  const std::uint64_t asset = place(original);
  const std::string edited = svg(30, "green");
  f.write("art/photo.svg", edited);
  // The target is the link's own folder, so nothing counts as copied, and the green bytes on disk
  // survive although the document still stores the red ones.
  const CmdResult onto = run("links.copyTo", Json{{"dir", (f.path() / "art").string()}});
  ASSERT_TRUE(onto) << onto.error().text();
  EXPECT_EQ((*onto)["copied"], 0);
  EXPECT_EQ(read(original), edited);
  // A relative folder is taken from the working folder and stored absolute.
  const fs::path cwd = fs::current_path();
  // The working folder belongs to the whole process, so it is changed for this one call and
  // restored before any assertion can leave the test.
  fs::current_path(f.path());
  // The entries "a" and -1 are no asset ids. They are passed over without an error, and the one
  // real asset is still copied.
  const CmdResult rel = run("links.copyTo", Json{{"dir", "copies"}, {"assets", {asset, "a", -1}}});
  fs::current_path(cwd);
  ASSERT_TRUE(rel) << rel.error().text();
  EXPECT_EQ((*rel)["copied"], 1);
  EXPECT_EQ(read(f.path() / "copies" / "photo.svg"), svg(30, "red")) << "the stored bytes";
  const CmdResult rows = run("links.list", Json::object());
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[0]["path"], (f.path() / "copies" / "photo.svg").string()) << rows->dump();
  // Undoing the second copy brings back the original path. The copied file itself is not looked at
  // here, only the link.
  ASSERT_TRUE(run("edit.undo", Json::object()));
  EXPECT_EQ((*run("links.list", Json::object()))[0]["path"], original.string()) << "one undo step";
  EXPECT_EQ(error_of(run("links.copyTo", Json::object())), "invalid parameters for `links.copyTo`: missing `dir`");
}

}  // namespace
}  // namespace vt::engine::cmd::package
