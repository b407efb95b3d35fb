// Package detection (both rules), image sniffing and Base64 decoding on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "idml/package_basics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)vt::idml::is_idml(bytes, "a.idml");
  (void)vt::idml::sniff_image(bytes);
  const auto decoded = vt::idml::base64_decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (decoded.size() > size / 4 * 3 + 2) __builtin_trap();
  return 0;
}
