/*
 * Compares a file's leading bytes with two EPS signatures, one binary and one text.
 */
#include "format/eps.h"

#include <algorithm>
#include <string_view>

namespace vt::format {

bool is_eps(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t k_binary[] = {0xC5, 0xD0, 0xD3, 0xC6};
  if (bytes.size() >= 4 && std::equal(std::begin(k_binary), std::end(k_binary), bytes.begin())) return true;
  // The min keeps the view within inputs shorter than 64 bytes.
  const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 64));
  return head.starts_with("%!PS-Adobe") && head.find("EPSF") != std::string_view::npos;
}

}  // namespace vt::format
