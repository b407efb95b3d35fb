// Paths from automation against a policy with one root, on arbitrary text: resolving and checking
// must refuse or succeed without a fault, and whatever is allowed must resolve inside the root.
// The tree is made once in a fresh temporary folder: a file, a folder, a link out and a dangling
// link; the text is taken relative to the root and also as given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/file_access.h"

namespace {

namespace fs = std::filesystem;
namespace file_access = vt::engine::file_access;

struct Tree {
  fs::path base;
  fs::path root;
  file_access::AutomationRoots policy;

  ~Tree() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  static Tree make() {
    char pattern[] = "/tmp/vt-path-policy-fuzz-XXXXXX";
    const fs::path base = fs::canonical(::mkdtemp(pattern));
    fs::create_directories(base / "root" / "sub");
    fs::create_directories(base / "rootx");
    std::ofstream(base / "root" / "f.txt") << "f";
    std::ofstream(base / "outside.txt") << "o";
    fs::create_symlink(base / "outside.txt", base / "root" / "out");
    fs::create_symlink(base / "nowhere", base / "root" / "dangling");
    fs::create_symlink("sub/..", base / "root" / "back");
    const file_access::Root r = *file_access::root_of(base / "root");
    return Tree{base, r.resolved, file_access::AutomationRoots({r}, {r})};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Tree tree = Tree::make();
  // Paths hold no NUL; longer texts than the system's limit only fail to resolve.
  const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 4096));
  if (text.find('\0') != std::string::npos) return 0;
  for (const fs::path& path : {fs::path(text), tree.root / text}) {
    for (const bool write : {false, true}) {
      auto found = tree.policy.locate(path, write);
      if (found && !file_access::inside(found->first, tree.root)) std::abort();
    }
    (void)file_access::resolve(path);
  }
  return 0;
}
