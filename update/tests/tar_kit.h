#pragma once
// Tar data with any entry a hostile archive may hold, written by libarchive, gzip-compressed or
// plain: the installation tests' release tarballs and the archive fuzz target's seeds.

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vt::update::tar_kit {

struct Entry {
  std::string path;
  std::string data;
  unsigned type = AE_IFREG;
  unsigned perm = 0755;
  /// For links.
  std::string target;
  /// Written as the entry's size when set, whatever `data` holds.
  std::optional<std::int64_t> size;
  /// A hard link to `target`.
  bool hard = false;
};

inline Entry file(std::string path, std::string data, unsigned perm = 0755) {
  return {std::move(path), std::move(data), AE_IFREG, perm, {}, std::nullopt};
}
inline Entry folder(std::string path) {
  return {std::move(path), {}, AE_IFDIR, 0755, {}, std::nullopt};
}
inline Entry link(std::string path, std::string target) {
  return {std::move(path), {}, AE_IFLNK, 0777, std::move(target), std::nullopt};
}
inline Entry hard_link(std::string path, std::string target) {
  return {std::move(path), {}, AE_IFREG, 0755, std::move(target), std::nullopt, true};
}
/// A device node, pipe or socket.
inline Entry node(std::string path, unsigned type) {
  return {std::move(path), {}, type, 0666, {}, std::nullopt};
}
/// A file whose header states `size` whatever it carries.
inline Entry stated(std::string path, std::string data, std::int64_t size) {
  return {std::move(path), std::move(data), AE_IFREG, 0755, {}, size};
}

enum class Format : std::uint8_t { pax, ustar, gnu };

inline la_ssize_t append_to(archive*, void* out, const void* data, size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

/// The archive of `entries`, ending right after the end marker (no padding to a whole block).
inline std::string tar_data(const std::vector<Entry>& entries, bool gzip, Format format = Format::pax) {
  std::string out;
  archive* w = archive_write_new();
  if (gzip) archive_write_add_filter_gzip(w);
  if (format == Format::pax)
    archive_write_set_format_pax_restricted(w);
  else if (format == Format::ustar)
    archive_write_set_format_ustar(w);
  else
    archive_write_set_format_gnutar(w);
  archive_write_set_bytes_in_last_block(w, 1);
  if (archive_write_open2(w, &out, nullptr, append_to, nullptr, nullptr) != ARCHIVE_OK)
    throw std::runtime_error("can't write the tarball");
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
  const bool closed = archive_write_close(w) == ARCHIVE_OK;
  archive_write_free(w);
  if (!closed) throw std::runtime_error("can't write the tarball");
  return out;
}

}  // namespace vt::update::tar_kit
