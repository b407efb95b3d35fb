// The characterisation data reader on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cms/fit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vt::cms::fit::read_ti3(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
