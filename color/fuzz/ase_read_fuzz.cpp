// The swatch exchange reader on arbitrary bytes; what it reads must write as a file that reads back
// with as many swatches and writes again to the same bytes. Read onto the end of a list, it gives the
// same swatches after the list's own, or leaves the list as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/fault.h"
#include "color/ase.h"
#include "color/swatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ase = vt::color::ase;
  const std::span<const std::byte> input = std::as_bytes(std::span(data, size));
  auto swatches = ase::read(input);
  const std::vector<vt::color::Swatch> start = {vt::color::Swatch::color("Before", vt::color::Color::gray(0.5f))};
  std::vector<vt::color::Swatch> list = start;
  const auto appended = ase::read_into(input, list);
  VT_CHECK(appended.has_value() == swatches.has_value(), "a swatch file reads onto a list as it reads alone");
  VT_CHECK(list.front() == start.front(), "reading onto a list keeps its own swatches");
  if (!swatches) {
    VT_CHECK(list == start, "a file that does not read leaves the list as it was");
    return 0;
  }
  VT_CHECK(*appended == swatches->size() && std::equal(swatches->begin(), swatches->end(), list.begin() + 1),
           "a swatch file reads onto a list as it reads alone");
  const auto bytes = ase::write(*swatches);
  auto again = ase::read(bytes);
  VT_CHECK(again.has_value(), "written swatch file reads back");
  VT_CHECK(again->size() == swatches->size(), "written swatch file keeps its swatches");
  VT_CHECK(ase::write(*again) == bytes, "a swatch file read back writes the same bytes");
  return 0;
}
