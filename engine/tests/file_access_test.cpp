// The automation file-access policy and the checked file operations: one table of paths run under
// the process-wide policy and under a thread scope, resolution against Python's realpath, a link
// swapped in while a file is opened, and reads of things that are not files.

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/tests/tool_run.h"
#include "engine/file_access.h"
#include "engine/io.h"
#include "engine/session.h"
#include "format/limits.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
using file_access::AutomationRoots;
using file_access::Policy;
using file_access::Root;
using file_access::Scope;

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// A temporary tree: root/ (f.txt, sub/g.txt, out → other/o.txt, dangling → nowhere), rootx/h.txt
/// (a sibling whose name starts with root's), root2/k.txt and other/o.txt.
class Tree : public ::testing::Test {
 public:
  Tree() {
    char pattern[] = "/tmp/vt-file-access-XXXXXX";
    base_ = fs::path(::mkdtemp(pattern));
    base_ = fs::canonical(base_);
    for (const char* d : {"root", "root/sub", "rootx", "root2", "other"}) fs::create_directory(base_ / d);
    write_text(p("root/f.txt"), "inside");
    write_text(p("root/sub/g.txt"), "inside too");
    write_text(p("rootx/h.txt"), "sibling");
    write_text(p("root2/k.txt"), "second");
    write_text(p("other/o.txt"), "secret");
    fs::create_symlink(p("other/o.txt"), p("root/out"));
    fs::create_symlink(p("nowhere"), p("root/dangling"));
  }
  ~Tree() override { fs::remove_all(base_); }

  [[nodiscard]] fs::path p(std::string_view rel) const { return base_ / rel; }
  [[nodiscard]] Root root(std::string_view rel) const { return *file_access::root_of(p(rel)); }
  [[nodiscard]] Policy policy(std::vector<Root> read, std::vector<Root> write) const {
    return std::make_shared<const AutomationRoots>(std::move(read), std::move(write));
  }
  [[nodiscard]] Policy one_root() const { return policy({root("root")}, {root("root")}); }

  fs::path base_;
};

struct Row {
  const char* what;
  bool write;
  std::string path;
  /// Empty when allowed; else the refusal text with "{R}" for root's shown form, "{R2}" for
  /// root2's and "{P}" for the path.
  std::string refusal;
};

std::string fill(std::string text, const Tree& tree, const std::string& path) {
  const auto replace = [&](std::string_view key, const std::string& value) {
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  };
  replace("{R2}", tree.p("root2").string());
  replace("{R}", tree.p("root").string());
  replace("{P}", path);
  return text;
}

/// The rows under the one-root policy (root for reading and writing).
std::vector<Row> one_root_rows(const Tree& t) {
  const std::string outside_read = "automation path rejected: outside the read root {R}: {P}";
  const std::string outside_write = "automation path rejected: outside the write root {R}: {P}";
  return {
      {"a file in the root", false, t.p("root/f.txt"), ""},
      {"the root itself", false, t.p("root"), ""},
      {"a root written with a final separator", false, t.p("root").string() + "/", ""},
      {"a file in a folder of the root", false, t.p("root/sub/g.txt"), ""},
      {"a sibling whose name starts with the root's", false, t.p("rootx/h.txt"), outside_read},
      {"leaving through .. and coming back", false, t.p("root/sub/../../root/f.txt"), ""},
      {"leaving through ..", false, t.p("root/../other/o.txt"), outside_read},
      {"repeated separators and .", false, t.p("root").string() + "//./sub/./g.txt", ""},
      {"a new file in a new folder", true, t.p("root/newdir/deeper/new.txt"), ""},
      {".. in the missing tail", true, t.p("root/newdir/../new.txt"),
       "automation path rejected: parent traversal below a folder that doesn't exist: {P}"},
      {"a link out of the root", false, t.p("root/out"), outside_read},
      {"writing through a link out of the root", true, t.p("root/out"), outside_write},
      {"a dangling link", false, t.p("root/dangling"), "automation path rejected: a link that leads nowhere: {P}"},
      {"a new name below a dangling link", true, t.p("root/dangling/x"),
       "automation path rejected: a link that leads nowhere: {P}"},
      {"the empty path", false, "", "automation path rejected: path is empty"},
      {"writing outside", true, t.p("other/new.txt"), outside_write},
  };
}

void expect_rows(const Tree& tree, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::optional<std::string> got =
        row.write ? file_access::check_write(row.path) : file_access::check_read(row.path);
    if (row.refusal.empty()) {
      EXPECT_EQ(got, std::nullopt);
    } else {
      EXPECT_EQ(got, fill(row.refusal, tree, row.path));
    }
  }
}

// Tests that want no policy run under an empty scope, which is what no policy means on a thread,
// so that they hold when a test in the same process set the process-wide policy.
TEST_F(Tree, NoPolicyAllowsEverything) {
  Scope unconfined(nullptr);
  ASSERT_EQ(file_access::current(), nullptr);
  for (const Row& row : one_root_rows(*this)) {
    if (row.path.empty()) continue;
    EXPECT_EQ(row.write ? file_access::check_write(row.path) : file_access::check_read(row.path), std::nullopt)
        << row.what;
  }
  EXPECT_EQ(io::read_file(p("other/o.txt")), io::Bytes({'s', 'e', 'c', 'r', 'e', 't'}));
  ASSERT_TRUE(io::write_file(p("other/w.txt"), io::Bytes{'x'}));
  EXPECT_EQ(read_text(p("other/w.txt")), "x");
}

// The process-wide policy is set once per process and never unset, so everything about it is in this one
// test, run in a child process: left installed, it would confine every later test of this executable.
TEST_F(Tree, ProcessPolicyThenScopes) {
  const auto in_child = [&] {
    EXPECT_TRUE(file_access::set_process_policy(one_root()));
    EXPECT_FALSE(file_access::set_process_policy(policy({}, {})));
    expect_rows(*this, one_root_rows(*this));
    {
      // A scope wins over the process-wide policy.
      Scope scope(policy({root("other")}, {root("other")}));
      EXPECT_EQ(file_access::check_read(p("other/o.txt")), std::nullopt);
      EXPECT_TRUE(file_access::check_read(p("root/f.txt")));
      {
        // An empty scope allows everything on its thread.
        Scope open(nullptr);
        EXPECT_EQ(file_access::check_read(p("rootx/h.txt")), std::nullopt);
        EXPECT_EQ(file_access::current(), nullptr);
      }
      EXPECT_TRUE(file_access::check_read(p("rootx/h.txt")));
    }
    expect_rows(*this, one_root_rows(*this));
    // Other threads see the process-wide policy, not this thread's scopes.
    Scope scope(nullptr);
    std::optional<std::string> elsewhere;
    std::thread([&] { elsewhere = file_access::check_read(p("rootx/h.txt")); }).join();
    EXPECT_TRUE(elsewhere);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT((in_child(), std::_Exit(HasFailure() ? 1 : 0)), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(file_access::current(), nullptr);
}

TEST_F(Tree, TheSameTableUnderAThreadScope) {
  Scope scope(one_root());
  expect_rows(*this, one_root_rows(*this));
}

TEST_F(Tree, ADeferredScopeMakesItsPolicyAtTheFirstCheckOnly) {
  int made = 0;
  const Policy outside = file_access::current();
  {
    Scope scope(Scope::Deferred{[&] {
      ++made;
      return one_root();
    }});
    EXPECT_EQ(made, 0) << "nothing resolved while no path is checked";
    {
      Scope open(nullptr);
      EXPECT_EQ(file_access::check_read(p("rootx/h.txt")), std::nullopt);
      EXPECT_EQ(made, 0) << "an inner scope answers for itself";
    }
    expect_rows(*this, one_root_rows(*this));
    EXPECT_EQ(made, 1) << "made once, then kept for the scope";
  }
  EXPECT_EQ(file_access::current(), outside) << "gone with its scope";
  // A maker that gives no policy must not open everything.
  Scope scope(Scope::Deferred{[] { return Policy{}; }});
  EXPECT_TRUE(file_access::check_read(p("root/f.txt")));
  EXPECT_NE(file_access::current(), nullptr);
}

TEST_F(Tree, SeveralRootsAndMissingAuthority) {
  {
    Scope scope(policy({root("root"), root("root2")}, {}));
    const std::vector<Row> rows{
        {"the second root", false, p("root2/k.txt"), ""},
        {"outside both", false, p("other/o.txt"), "automation path rejected: outside the read roots {R}, {R2}: {P}"},
        {"writing without write roots", true, p("root/f.txt"),
         "automation filesystem access is not granted: write authority is absent: {P}"},
    };
    expect_rows(*this, rows);
  }
  Scope scope(policy({}, {root("root")}));
  // Refused before anything is resolved: even the empty path gets the authority message.
  const std::vector<Row> rows{
      {"reading without read roots", false, p("root/f.txt"),
       "automation filesystem access is not granted: read authority is absent: {P}"},
      {"the empty path without read roots", false, "",
       "automation filesystem access is not granted: read authority is absent: {P}"},
      {"writing in the write root", true, p("root/new.txt"), ""},
  };
  expect_rows(*this, rows);
}

TEST_F(Tree, OperationsUnderRefusal) {
  Scope scope(one_root());
  // Refused paths answer false rather than failing.
  for (const fs::path& path : {p("rootx/h.txt"), p("rootx"), p("root/out")}) {
    EXPECT_FALSE(io::exists(path)) << path;
    EXPECT_FALSE(io::is_dir(path)) << path;
    EXPECT_FALSE(io::is_file(path)) << path;
  }
  EXPECT_TRUE(io::is_file(p("root/f.txt")));
  EXPECT_TRUE(io::is_dir(p("root/sub")));
  EXPECT_FALSE(io::is_file(p("root/sub")));

  const std::string outside = "automation path rejected: outside the read root " + p("root").string() + ": ";
  EXPECT_EQ(io::read_file(p("rootx/h.txt")).error(), outside + p("rootx/h.txt").string());
  EXPECT_EQ(io::read_to_string(p("root/out")).error(), outside + p("root/out").string());
  const auto capped = io::read_capped(p("root/out"), 10);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().kind, format::IoErrorKind::permission_denied);
  EXPECT_EQ(capped.error().message, outside + p("root/out").string());
  EXPECT_EQ(io::open(p("rootx/h.txt")).error().kind, format::IoErrorKind::permission_denied);
  EXPECT_EQ(io::read_dir(p("other")).error().kind, format::IoErrorKind::permission_denied);
  EXPECT_EQ(io::canonicalize(p("root/out")).error().kind, format::IoErrorKind::permission_denied);

  // A refused write leaves the file as it was.
  const std::string write_outside = "automation path rejected: outside the write root " + p("root").string() + ": ";
  EXPECT_EQ(io::write_file(p("root/out"), io::Bytes{'x'}).error(), write_outside + p("root/out").string());
  EXPECT_EQ(read_text(p("other/o.txt")), "secret");
  EXPECT_EQ(io::remove_file(p("other/o.txt")).error().kind, format::IoErrorKind::permission_denied);
  EXPECT_EQ(io::writable(p("other/o.txt")).error().kind, format::IoErrorKind::permission_denied);
  EXPECT_TRUE(fs::exists(p("other/o.txt")));

  // Allowed operations work on what was checked.
  ASSERT_TRUE(io::create_dir_all(p("root/newdir")));
  ASSERT_TRUE(io::write_file(p("root/newdir/new.txt"), io::Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(io::read_to_string(p("root/newdir/new.txt")), "new");
  EXPECT_EQ(io::read_dir(p("root/newdir")), (std::vector<fs::path>{p("root/newdir/new.txt")}));
  // Removing a link removes the link, not what it names, and a link leading nowhere or out of the
  // root may be removed from it.
  ASSERT_TRUE(io::remove_file(p("root/dangling")));
  EXPECT_FALSE(fs::is_symlink(p("root/dangling")));
  ASSERT_TRUE(io::remove_file(p("root/out")));
  EXPECT_FALSE(fs::is_symlink(p("root/out")));
  EXPECT_TRUE(fs::exists(p("other/o.txt")));
  EXPECT_FALSE(io::remove_file(p("root/sub/../../other/o.txt")));
  EXPECT_TRUE(fs::exists(p("other/o.txt")));
}

TEST_F(Tree, ReadCappedGivesCapPlusOne) {
  write_text(p("root/hundred"), std::string(100, 'z'));
  for (const bool scoped : {false, true}) {
    Scope scope(scoped ? one_root() : nullptr);
    EXPECT_EQ(io::read_capped(p("root/hundred"), 10)->size(), 11U);
    EXPECT_EQ(io::read_capped(p("root/hundred"), 99)->size(), 100U);
    EXPECT_EQ(io::read_capped(p("root/hundred"), 100)->size(), 100U);
    EXPECT_EQ(io::read_capped(p("root/hundred"), 0)->size(), 1U);
    EXPECT_EQ(io::read_capped(p("root/hundred"), std::nullopt)->size(), 100U);
  }
}

/// Python's os.path.realpath(strict=True) of each path, one line each ("!" when it raises).
std::vector<std::string> python_realpath(const std::vector<fs::path>& paths) {
  std::string program = "import os\nfor p in [";
  for (const fs::path& p : paths) program += "r'" + p.string() + "',";
  program += "]:\n  try: print(os.path.realpath(p, strict=True))\n  except OSError: print('!')\n";
  return test_tools::python_lines(program);
}

TEST_F(Tree, ResolutionAgreesWithPythonsRealpath) {
  fs::create_symlink("sub", p("root/rel"));
  fs::create_symlink("../other", p("root/up"));
  fs::create_symlink(p("root/rel"), p("root/chain"));
  fs::create_symlink("loop", p("root/loop"));
  const std::vector<fs::path> existing{
      p("root"),          p("root/rel/g.txt"),      p("root/up/o.txt"),       p("root/chain/../f.txt"),
      p("root/up/../root2/k.txt"), p("root/sub/.."), p("root//sub/./g.txt"), p("root/out"),
  };
  const std::vector<std::string> oracle = python_realpath(existing);
  ASSERT_EQ(oracle.size(), existing.size());
  for (std::size_t i = 0; i < existing.size(); ++i) {
    ASSERT_NE(oracle[i], "!") << existing[i];
    EXPECT_EQ(file_access::resolve(existing[i]), fs::path(oracle[i])) << existing[i];
  }
  // A missing tail follows the deepest existing folder as Python resolves it.
  const std::vector<std::string> folders = python_realpath({p("root/chain"), p("root/up")});
  EXPECT_EQ(file_access::resolve(p("root/chain/new/x.txt")), fs::path(folders[0]) / "new" / "x.txt");
  EXPECT_EQ(file_access::resolve(p("root/up/../new")), fs::path(folders[1]).parent_path() / "new");
  // Python gives up on these too.
  EXPECT_EQ(python_realpath({p("root/loop"), p("root/dangling")}), (std::vector<std::string>{"!", "!"}));
  EXPECT_EQ(file_access::resolve(p("root/loop")).error(),
            "automation path rejected: a link that leads nowhere: " + p("root/loop").string());
  // A file used as a folder.
  EXPECT_EQ(file_access::resolve(p("root/f.txt/x")).error(),
            "automation path rejected: cannot resolve " + p("root/f.txt/x").string() + ": Not a directory");
}

TEST(Inside, ComparesWholeComponents) {
  EXPECT_TRUE(file_access::inside("/a/b", "/a/b"));
  EXPECT_TRUE(file_access::inside("/a/b/c", "/a/b"));
  EXPECT_TRUE(file_access::inside("/a/b/c", "/a/b/"));
  EXPECT_FALSE(file_access::inside("/a/bc", "/a/b"));
  EXPECT_FALSE(file_access::inside("/a", "/a/b"));
  EXPECT_FALSE(file_access::inside("/A/b", "/a/b"));
  EXPECT_TRUE(file_access::inside("/a", "/"));
}

TEST_F(Tree, ALinkSwappedWhileOpeningNeverEscapes) {
  // root/sub and root/alt (a link to other/) trade places over and over while a reader opens
  // root/sub/o.txt: the check may see the folder and the open the link.
  write_text(p("root/sub/o.txt"), "harmless");
  fs::create_symlink(p("other"), p("root/alt"));
  Scope scope(one_root());
  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    while (!stop.load()) (void)::renameat2(AT_FDCWD, p("root/sub").c_str(), AT_FDCWD, p("root/alt").c_str(), RENAME_EXCHANGE);
  });
  int read = 0, refused = 0, stopped_at_open = 0;
  for (int i = 0; i < 4000; ++i) {
    auto bytes = io::read_file(p("root/sub/o.txt"));
    if (bytes) {
      ++read;
      ASSERT_EQ(std::string(bytes->begin(), bytes->end()), "harmless");
    } else {
      ++refused;
      ASSERT_EQ(bytes.error().find("secret"), std::string::npos);
      if (bytes.error().ends_with("the path leads outside its folder")) ++stopped_at_open;
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(read + refused, 0);
  RecordProperty("read", read);
  RecordProperty("refused", refused);
  RecordProperty("stopped_at_open", stopped_at_open);
}

long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(Tree, ThingsThatAreNotFilesAreRefusedAtOnce) {
  static_assert(io::k_max_read_bytes == format::limits::k_max_load_bytes);
  ASSERT_EQ(::mkfifo(p("root/fifo").c_str(), 0600), 0);
  {
    // Past the limit by one byte, sparse so that it takes no room.
    const int fd = ::open(p("root/huge").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(io::k_max_read_bytes + 1)), 0);
    ::close(fd);
    const int five = ::open(p("root/five").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_EQ(::ftruncate(five, off_t{5} << 30), 0);
    ::close(five);
  }
  const long before = peak_kib();
  for (const bool scoped : {false, true}) {
    Scope scope(scoped ? policy({root("root"), Root{"/dev", "/dev"}}, {}) : nullptr);
    EXPECT_EQ(io::read_file(p("root/fifo")).error(), p("root/fifo").string() + ": the path names a device, not a file");
    EXPECT_EQ(io::read_file("/dev/zero").error(), "/dev/zero: the path names a device, not a file");
    EXPECT_EQ(io::read_file(p("root/huge")).error(), p("root/huge").string() + ": the file is too large to open");
    EXPECT_EQ(io::read_file(p("root/five")).error(), p("root/five").string() + ": the file is too large to open");
    EXPECT_EQ(io::read_capped(p("root/five"), std::nullopt).error().message, "the file is too large to open");
    // A cap reads the cap and one more byte, however large the file.
    EXPECT_EQ(io::read_capped(p("root/huge"), 4096)->size(), 4097U);
    EXPECT_EQ(io::read_file(p("root/sub")).error(), p("root/sub").string() + ": Is a directory");
  }
  // Nothing near the size of the files was ever held.
  EXPECT_LT(peak_kib() - before, 64 * 1024);
  fs::remove(p("root/huge"));
  fs::remove(p("root/five"));
}

TEST(DocumentPath, RelativeLinksResolveAgainstTheDocumentsFolder) {
  EXPECT_EQ(io::document_path("img/a.png", fs::path("/docs/book.vellumtrove")), fs::path("/docs/img/a.png"));
  EXPECT_EQ(io::document_path("/abs/a.png", std::nullopt), fs::path("/abs/a.png"));
  EXPECT_EQ(io::folder_path("a.png", "/links"), fs::path("/links/a.png"));
  EXPECT_EQ(io::document_path("a.png", fs::path("rel/book.vellumtrove")), fs::current_path() / "rel" / "a.png");
  EXPECT_FALSE(io::document_path("http://example.org/a.png", fs::path("/docs/b.vellumtrove")));
}

/// Points the automation folder and the temporary folder into the tree while it lives, so that
/// the tree itself is not a root.
class OwnFolders {
 public:
  OwnFolders(const fs::path& data, const fs::path& temp) {
    if (const char* t = std::getenv("TMPDIR")) kept_temp_ = t;
    fs::create_directories(temp);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("TMPDIR", temp.c_str(), 1);
  }
  ~OwnFolders() {
    ::unsetenv("XDG_DATA_HOME");
    if (kept_temp_) {
      ::setenv("TMPDIR", kept_temp_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  OwnFolders(const OwnFolders&) = delete;
  OwnFolders& operator=(const OwnFolders&) = delete;

 private:
  std::optional<std::string> kept_temp_;
};

TEST_F(Tree, AutomationRootsForTheDocumentsAndGrantedFolders) {
  const std::vector<fs::path> docs{p("root/book.vellumtrove"), p("root/other.vellumtrove"), p("root2/x.vellumtrove")};
  const std::vector<fs::path> granted{p("rootx"), p("missing")};
  const Policy roots = [&] {
    const OwnFolders own(p("data"), p("tmp"));
    return AutomationRoots::for_automation(docs, granted);
  }();
  std::vector<fs::path> resolved;
  for (const Root& r : roots->read_roots()) resolved.push_back(r.resolved);
  EXPECT_EQ(resolved, (std::vector<fs::path>{p("root"), p("root2"), p("data/vellumtrove/automation"),
                                             p("tmp"), p("rootx")}));
  EXPECT_EQ(roots->read_roots(), roots->write_roots());
  struct stat st {};
  ASSERT_EQ(::stat(p("data/vellumtrove/automation").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700U);
  Scope scope(roots);
  EXPECT_EQ(file_access::check_read(p("rootx/h.txt")), std::nullopt);
  EXPECT_TRUE(file_access::check_read(p("other/o.txt")));
}

TEST_F(Tree, TheSessionGrantsTheFoldersTheUserListed) {
  const OwnFolders own(p("data"), p("tmp"));
  Session session;
  const Policy before = AutomationRoots::for_automation(session);
  session.prefs.automation_folders = {p("rootx").string()};
  const Policy granted = AutomationRoots::for_automation(session);
  EXPECT_EQ(granted->read_roots().size(), before->read_roots().size() + 1);
  EXPECT_EQ(granted->read_roots().back().resolved, p("rootx"));
  {
    Scope scope(before);
    EXPECT_TRUE(file_access::check_read(p("rootx/h.txt")));
  }
  Scope scope(granted);
  EXPECT_EQ(file_access::check_read(p("rootx/h.txt")), std::nullopt);
  EXPECT_EQ(file_access::check_write(p("rootx/new.txt")), std::nullopt);
}

}  // namespace
}  // namespace vt::engine
