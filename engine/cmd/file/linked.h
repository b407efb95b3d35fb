#pragma once
// Linked files found again beside a document that travelled as a package: the places a stored
// link may now name, the one read that a link costs, and the links of an opened document made to
// point at files that exist. Links come with the document, from anyone: every candidate stays
// inside the opened file's folder but the link itself, every access passes the file-access policy,
// and what one open reads is bounded in all.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "doc/document.h"
#include "engine/io.h"

namespace vt::engine::cmd::file::linked {

using Bytes = std::vector<std::uint8_t>;

/// A linked file larger than this is never read.
inline constexpr std::uint64_t k_max_file_bytes = std::uint64_t{256} << 20;
/// Links longer than this are neither searched nor rewritten.
inline constexpr std::size_t k_max_link_bytes = 0x20000;
/// Trailing segments tried as candidates beside the document.
inline constexpr std::size_t k_max_suffix_segments = 8;
/// What the links of one open may read in all: the package reader's whole-load limit.
inline constexpr std::uint64_t k_max_open_bytes = io::k_max_read_bytes;

/// Distinct absolute paths where the linked file may be, in the order they are tried: the link
/// resolved, then (with a document path) "Links/" and the segments after the link's last "Links",
/// suffixes of 8 to 2 segments, the last segment and "Links/" with it, all beside the document.
/// At most 3 + `k_max_suffix_segments` paths; none for a link past `k_max_link_bytes`.
[[nodiscard]] std::vector<std::filesystem::path> packaged_link_candidates(
    std::string_view link, const std::optional<std::filesystem::path>& document);

/// One open's linked-file reads: each file is read at most once (by its resolved path), and the
/// reads stop at `budget` bytes in all, with a warning for each link past it.
class LinkReader {
 public:
  explicit LinkReader(std::optional<std::filesystem::path> document, std::uint64_t budget = k_max_open_bytes)
      : document_(std::move(document)), budget_(budget) {}

  /// The first candidate that is a regular file within the size limit whose content is a graphic
  /// (any recognised type, or EPS): its path (invalid UTF-8 replaced) and bytes.
  [[nodiscard]] std::optional<std::pair<std::string, base::Shared<Bytes>>> read(std::string_view link);

  [[nodiscard]] const std::vector<std::string>& warnings() const noexcept { return warnings_; }
  /// The bytes read from files so far, and how many files were read.
  [[nodiscard]] std::uint64_t bytes_read() const noexcept { return read_; }
  [[nodiscard]] std::size_t files_read() const noexcept { return files_; }

 private:
  /// A candidate's accepted bytes, or none when it was refused; read once.
  [[nodiscard]] std::optional<base::Shared<Bytes>> candidate(const std::filesystem::path& path);

  std::optional<std::filesystem::path> document_;
  std::uint64_t budget_;
  std::uint64_t read_ = 0;
  std::size_t files_ = 0;
  std::map<std::filesystem::path, std::optional<base::Shared<Bytes>>> cache_;
  std::vector<std::string> warnings_;
};

/// `LinkReader::read` of a reader of its own.
[[nodiscard]] std::optional<std::pair<std::string, Bytes>> read_packaged_link(
    std::string_view link, const std::optional<std::filesystem::path>& document);

/// Points every asset link at an existing file: a relative link that resolves beside the document
/// becomes absolute; one that resolves nowhere takes the first packaged candidate that is a file.
/// Nothing without a document path. One warning per link left unresolved.
std::vector<std::string> resolve_packaged_links(doc::Document& document,
                                                const std::optional<std::filesystem::path>& path);

}  // namespace vt::engine::cmd::file::linked
