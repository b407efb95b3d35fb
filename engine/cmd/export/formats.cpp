#include "engine/cmd/export/formats.h"

#include "engine/io.h"

namespace vt::engine::cmd::export_::formats {

std::expected<void, EngineError> write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  auto written = io::write_file(path, bytes);
  if (!written) return std::unexpected(EngineError::message(written.error()));
  return {};
}

}  // namespace vt::engine::cmd::export_::formats
