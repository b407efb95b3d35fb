// Writes the seeds of the archive corpus: tar data (the target gzips it) in the shapes of a
// release and of the entries a hostile archive may hold. Run by hand (ninja vt_update_fuzz_seeds,
// then vt_update_fuzz_seeds <folder>); the corpus is committed.
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::string path;
  std::string data;
  unsigned type = AE_IFREG;
  unsigned perm = 0755;
  /// A symbolic link's target, or a hard link's when `hard`.
  std::string target;
  bool hard = false;
  /// Written as the entry's size, whatever `data` holds.
  std::optional<std::int64_t> size;
};

Entry file(std::string path, std::string data, unsigned perm = 0755) {
  return {std::move(path), std::move(data), AE_IFREG, perm, {}, false, {}};
}
Entry folder(std::string path) {
  return {std::move(path), {}, AE_IFDIR, 0755, {}, false, {}};
}
Entry soft_link(std::string path, std::string target) {
  return {std::move(path), {}, AE_IFLNK, 0777, std::move(target), false, {}};
}
Entry hard_link(std::string path, std::string target) {
  return {std::move(path), {}, AE_IFREG, 0755, std::move(target), true, {}};
}

enum class Format : std::uint8_t { pax, ustar, gnu };

/// The tar data of `entries`, ending right after the end marker (no padding to a whole block).
bool write_tar(const std::string& path, const std::vector<Entry>& entries, Format format = Format::pax) {
  std::vector<char> buffer(1 << 20);
  std::size_t used = 0;
  archive* w = archive_write_new();
  if (format == Format::pax)
    archive_write_set_format_pax_restricted(w);
  else if (format == Format::ustar)
    archive_write_set_format_ustar(w);
  else
    archive_write_set_format_gnutar(w);
  archive_write_set_bytes_in_last_block(w, 1);
  if (archive_write_open_memory(w, buffer.data(), buffer.size(), &used) != ARCHIVE_OK) return false;
  for (const Entry& e : entries) {
    archive_entry* h = archive_entry_new();
    archive_entry_set_pathname(h, e.path.c_str());
    archive_entry_set_filetype(h, e.type);
    archive_entry_set_perm(h, e.perm);
    archive_entry_set_size(
        h, e.size.value_or(e.type == AE_IFREG && !e.hard ? static_cast<std::int64_t>(e.data.size()) : 0));
    if (e.type == AE_IFLNK) archive_entry_set_symlink(h, e.target.c_str());
    if (e.hard) archive_entry_set_hardlink(h, e.target.c_str());
    if (e.type == AE_IFCHR || e.type == AE_IFBLK) archive_entry_set_rdev(h, makedev(1, 3));
    archive_write_header(w, h);
    if (e.type == AE_IFREG && !e.hard && !e.data.empty()) archive_write_data(w, e.data.data(), e.data.size());
    archive_entry_free(h);
  }
  const bool ok = archive_write_close(w) == ARCHIVE_OK;
  archive_write_free(w);
  if (!ok) return false;
  std::ofstream(path, std::ios::binary).write(buffer.data(), static_cast<std::streamsize>(used));
  return true;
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
  ok &= write_tar(dir + "top", {file("vellumtrove", program)}, Format::ustar);
  ok &= write_tar(
      dir + "linked",
      {file("v/lib/vellumtrove.real", program), soft_link("v/bin/vellumtrove", "../lib/vellumtrove.real"),
       hard_link("v/vellumtrove-copy", "v/lib/vellumtrove.real"), file("v/bin/vellumtrove", program)});
  // A path longer than a header holds, in the extended headers of both formats.
  const std::string deep = release + std::string(120, 'd') + "/bin/vellumtrove";
  ok &= write_tar(dir + "long-pax", {file(deep, program)});
  ok &= write_tar(dir + "long-gnu", {file(deep, program), soft_link(release + "x", std::string(110, 'l'))},
                  Format::gnu);
  // The program after many entries, and a second program that is skipped.
  std::vector<Entry> many;
  for (int i = 0; i < 10; ++i)
    many.push_back(file(release + "doc/" + std::to_string(i), std::to_string(i), 0644));
  many.push_back(file(release + "bin/vellumtrove", program));
  many.push_back(file("other/vellumtrove", "second"));
  ok &= write_tar(dir + "many", many);
  // Refused: a path leading out, an absolute path, links leading out, a device node, a pipe, a
  // program with the setuid bit, an entry that says it is larger than the release allows.
  ok &= write_tar(dir + "dotdot", {file("../vellumtrove", program)});
  ok &= write_tar(dir + "absolute", {file("/usr/bin/vellumtrove", program)});
  ok &= write_tar(dir + "link-out", {soft_link(release + "bin/vellumtrove", "../../../usr/bin/sh")});
  ok &= write_tar(dir + "hardlink-out", {hard_link(release + "bin/vellumtrove", "/etc/passwd")});
  ok &= write_tar(dir + "device", {{release + "null", {}, AE_IFCHR, 0666, {}, false, {}},
                                   file(release + "bin/vellumtrove", program)});
  ok &= write_tar(dir + "pipe", {{release + "fifo", {}, AE_IFIFO, 0666, {}, false, {}}});
  ok &= write_tar(dir + "setuid", {file(release + "bin/vellumtrove", program, 04755)});
  Entry stated = file(release + "bin/vellumtrove", program);
  stated.size = 6000;
  ok &= write_tar(dir + "stated", {stated});
  return ok ? 0 : 1;
}
