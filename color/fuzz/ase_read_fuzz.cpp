// The swatch exchange reader on arbitrary bytes; what it reads must write as a file that reads back
// with as many swatches and writes again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fault.h"
#include "color/ase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ase = vt::color::ase;
  auto swatches = ase::read(std::as_bytes(std::span(data, size)));
  if (!swatches) return 0;
  const auto bytes = ase::write(*swatches);
  auto again = ase::read(bytes);
  VT_CHECK(again.has_value(), "written swatch file reads back");
  VT_CHECK(again->size() == swatches->size(), "written swatch file keeps its swatches");
  VT_CHECK(ase::write(*again) == bytes, "a swatch file read back writes the same bytes");
  return 0;
}
