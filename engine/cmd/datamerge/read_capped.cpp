// The capped file read stays in the core: the export's EPUB cover reads through it as well, and
// that library does not link the families.

#include <fmt/format.h>

#include "engine/cmd/datamerge/sources.h"
#include "engine/file_access.h"
#include "engine/io.h"

namespace vt::engine::cmd::datamerge {

std::expected<std::vector<std::uint8_t>, std::string> read_path_capped(const std::string& path, std::uint64_t cap) {
  if (std::optional<std::string> refused = file_access::check_read(path)) return std::unexpected(std::move(*refused));
  // Through the checked reader, which opens regular files only and reads at most cap + 1 bytes,
  // whatever size the metadata claims.
  auto bytes = io::read_capped(path, cap);
  if (!bytes && bytes.error().kind == format::IoErrorKind::not_found)
    return std::unexpected(fmt::format("{}: the file is missing", path));
  if (!bytes) return std::unexpected(fmt::format("{}: {}", path, bytes.error().message));
  if (bytes->size() > cap) return std::unexpected(fmt::format("{}: the file is larger than {} MiB", path, cap >> 20));
  return std::move(*bytes);
}

}  // namespace vt::engine::cmd::datamerge
