// The whole IDML import on arbitrary bytes: the package reader, the gathering and the run, at the
// program's own limits (the fuzzer's memory bounds are set above them); every refusal gives a
// reason, and the package budget is spent by exactly what was read, never beyond it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "idml/import/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::idml;
  const std::span<const std::uint8_t> bytes(data, size);
  // Only the clock is the fuzzer's, so that a run repeats.
  import::ImportLimits limits;
  limits.clock = [] { return std::int64_t{0}; };
  // Every linked file reads as the input itself, so that the graphic readers see arbitrary bytes too.
  const import::LinkReader links = [&](std::string_view) -> std::optional<vt::base::Shared<vt::doc::Bytes>> {
    return vt::base::Shared<vt::doc::Bytes>(vt::doc::Bytes(bytes.begin(), bytes.end()));
  };
  const auto imported = import::import_idml_report_with_previews(bytes, links, {}, limits);
  if (!imported && imported.error().reason.empty()) __builtin_trap();
  if (imported && imported->report.size() > 100'000) __builtin_trap();
  // The reader alone, every part the package names read once.
  if (auto package = Package::open(bytes, limits.package)) {
    const std::uint64_t before = package->budget_left();
    std::uint64_t read = 0;
    for (std::uint64_t i = 0; i < package->archive().entry_count() && i < 64; ++i) {
      const auto name = package->archive().entry_name(i);
      if (!name) continue;
      if (auto part = package->part(*name); part && *part) read += (*part)->size();
    }
    if (before - package->budget_left() != read || read > limits.package.budget) __builtin_trap();
  }
  return 0;
}
