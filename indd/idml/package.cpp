#include "indd/idml/package.h"

#include <span>

#include <fmt/format.h>

#include "format/zip_writer.h"
#include "idml/package/package.h"

namespace vt::indd::idml {

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

ImportLimits import_limits() { return {vt::idml::k_part_limit, vt::idml::k_package_budget}; }

std::expected<void, std::string> pack(const Parts& parts, std::vector<std::uint8_t>& out) {
  return pack(parts, out, import_limits());
}

std::expected<void, std::string> pack(const Parts& parts, std::vector<std::uint8_t>& out, ImportLimits limits) {
  // The limits are checked before anything is written: past them the archive's 16- and 32-bit
  // fields would wrap and a corrupt package would pass for a good one.
  if (parts.size() + 1 > k_max_entries) return std::unexpected(std::string("too many entries for an IDML package"));
  std::uint64_t total = 22;
  auto count = [&](std::string_view name, std::size_t size) -> std::expected<void, std::string> {
    if (name.size() > k_max_name) return std::unexpected(std::string("entry name too long for an IDML package"));
    if (size >= (std::uint64_t{1} << 32)) return std::unexpected(std::string("entry too large"));
    total += 30 + 46 + 2 * std::uint64_t{name.size()} + size;
    return {};
  };
  if (auto c = count("mimetype", k_media_type.size()); !c) return c;
  std::uint64_t read = k_media_type.size();
  for (const auto& [name, data] : parts) {
    if (auto c = count(name, data.size()); !c) return c;
    if (data.size() > limits.part) return std::unexpected(fmt::format("part {} is larger than the IDML import reads", name));
    read += data.size();
  }
  if (read > limits.budget) return std::unexpected(std::string("the parts are larger together than the IDML import reads"));
  if (total >= (std::uint64_t{1} << 32)) return std::unexpected(std::string("package larger than 4 GB"));

  format::ZipWriter zip(static_cast<std::size_t>(total));
  if (auto a = zip.add("mimetype", bytes_of(k_media_type), false); !a) return a;
  for (const auto& [name, data] : parts)
    if (auto a = zip.add(name, bytes_of(data), false); !a) return a;
  auto archive = zip.finish();
  if (!archive) return std::unexpected(std::move(archive.error()));
  if (out.empty())
    out = std::move(*archive);
  else
    out.insert(out.end(), archive->begin(), archive->end());
  return {};
}

}  // namespace vt::indd::idml
