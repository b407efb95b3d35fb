// The library file reader on arbitrary text. A library it reads is written in both forms, and each
// text reads back as the same items.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "engine/cmd/library/library_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace library = vt::engine::cmd::library;
  auto read = library::parse_library(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read) return 0;
  for (const bool pretty : {true, false}) {
    auto again = library::parse_library(library::library_text(*read, pretty));
    VT_CHECK(again.has_value() && *again == *read, "the written text reads back as the same library");
  }
  return 0;
}
