// Writes the seeds of the archive corpus: tar data (the target gzips it) in the shapes of a
// release and of the entries a hostile archive may hold. Run by hand (ninja vt_update_fuzz_seeds,
// then vt_update_fuzz_seeds <folder>); the corpus is committed.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "update/tests/tar_kit.h"

namespace {

namespace tar = vt::update::tar_kit;
using tar::file;
using tar::folder;
using tar::hard_link;

bool write_tar(const std::string& path, const std::vector<tar::Entry>& entries,
               tar::Format format = tar::Format::pax) {
  const std::string bytes = tar::tar_data(entries, false, format);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const std::string program = "#!/bin/sh\necho vellumtrove 2.1.0\n";
  const std::string release = "vellumtrove-2.1.0/";
  bool ok = true;
  // Releases: the program in a versioned folder beside its files, at the top, and linked to.
  ok &= write_tar(dir + "release",
                  {folder(release), folder(release + "bin"), file(release + "bin/vellumtrove", program),
                   file(release + "README", "Read me.\n", 0644), folder(release + "share/"),
                   file(release + "share/icon.png", std::string(40, '\x89'), 0644)});
  ok &= write_tar(dir + "top", {file("vellumtrove", program)}, tar::Format::ustar);
  ok &= write_tar(
      dir + "linked",
      {file("v/lib/vellumtrove.real", program), tar::link("v/bin/vellumtrove", "../lib/vellumtrove.real"),
       hard_link("v/vellumtrove-copy", "v/lib/vellumtrove.real"), file("v/bin/vellumtrove", program)});
  // A path longer than a header holds, in the extended headers of both formats.
  const std::string deep = release + std::string(120, 'd') + "/bin/vellumtrove";
  ok &= write_tar(dir + "long-pax", {file(deep, program)});
  ok &= write_tar(dir + "long-gnu", {file(deep, program), tar::link(release + "x", std::string(110, 'l'))},
                  tar::Format::gnu);
  // The program after many entries, and a second program that is skipped.
  std::vector<tar::Entry> many;
  for (int i = 0; i < 10; ++i)
    many.push_back(file(release + "doc/" + std::to_string(i), std::to_string(i), 0644));
  many.push_back(file(release + "bin/vellumtrove", program));
  many.push_back(file("other/vellumtrove", "second"));
  ok &= write_tar(dir + "many", many);
  // Refused: a path leading out, an absolute path, links leading out, a device node, a pipe, a
  // program with the setuid bit, an entry that says it is larger than the release allows.
  ok &= write_tar(dir + "dotdot", {file("../vellumtrove", program)});
  ok &= write_tar(dir + "absolute", {file("/usr/bin/vellumtrove", program)});
  ok &= write_tar(dir + "link-out", {tar::link(release + "bin/vellumtrove", "../../../usr/bin/sh")});
  ok &= write_tar(dir + "hardlink-out", {hard_link(release + "bin/vellumtrove", "/etc/passwd")});
  ok &= write_tar(dir + "device",
                  {tar::node(release + "null", AE_IFCHR), file(release + "bin/vellumtrove", program)});
  ok &= write_tar(dir + "pipe", {tar::node(release + "fifo", AE_IFIFO)});
  ok &= write_tar(dir + "setuid", {file(release + "bin/vellumtrove", program, 04755)});
  ok &= write_tar(dir + "stated", {tar::stated(release + "bin/vellumtrove", program, 6000)});
  return ok ? 0 : 1;
}
