/*
 * Recognises a package from its bytes, either by opening the archive and finding document.json or
 * from the leading bytes alone, and takes the preview image out of an open file.
 */
#include "format/archive.h"
#include "format/limits.h"
#include "format/package.h"

namespace vt::format {

namespace {
std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
}  // namespace

bool is_vellumtrove(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != 'K') return false;
  auto archive = Archive::open(bytes);
  return archive && archive->find("document.json").has_value();
}

bool starts_vellumtrove(std::span<const std::uint8_t> bytes) {
  const auto u16 = [&bytes](std::size_t at) { return std::size_t(bytes[at]) | std::size_t(bytes[at + 1]) << 8; };
  if (bytes.size() < 38) return false;
  if (bytes[0] != 0x50 || bytes[1] != 0x4B || bytes[2] != 0x03 || bytes[3] != 0x04) return false;
  if (u16(26) != 8) return false;
  if (text_of(bytes.subspan(30, 8)) != "mimetype") return false;
  // The fixed ZIP header takes 30 bytes and the name 8; the extra field's length sits at 28, so 4
  // extra bytes put the content at 42.
  const std::size_t content = 38 + u16(28);
  if (bytes.size() < content || bytes.size() - content < k_media_type.size()) return false;
  return text_of(bytes.subspan(content, k_media_type.size())) == k_media_type;
}

std::optional<Bytes> read_preview(const File& file) {
  auto archive = Archive::open(file);
  if (!archive) return std::nullopt;
  std::uint64_t budget = limits::k_max_preview_bytes;
  auto preview = read_entry(*archive, "preview.png", limits::k_max_preview_bytes, budget);
  // Either layer being empty ends as nullopt, so callers cannot tell why no preview came.
  if (!preview || !*preview) return std::nullopt;
  return std::move(**preview);
}

}  // namespace vt::format
