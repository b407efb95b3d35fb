#pragma once
// The import's committed fuzz seeds, for the tests that open them (the corpus folder is a
// definition of the IDML tests' executable).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace vt::idml::kit {

/// The bytes of the seed `name` of the import's corpus; empty when it cannot be read.
inline std::vector<std::uint8_t> import_seed(std::string_view name) {
  std::ifstream in(std::string(VT_IDML_FUZZ_CORPUS "/import/") + std::string(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vt::idml::kit
