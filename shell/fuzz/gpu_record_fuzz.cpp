// gpu.json as the start-up reads it: no fault on any text; a record read is written again and
// reads back the same; and any version text the writer accepts reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "shell/gpu/backend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace backend = vt::shell::gpu::backend;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto record = backend::parse_record(text)) {
    if (const auto written = backend::record_text(*record)) {
      VT_CHECK(written->size() <= backend::k_max_record_bytes, "the writer keeps within the reader's cap");
      VT_CHECK(backend::parse_record(*written) == record, "a record written reads back the same");
    }
  }

  // The same bytes as the version of a record the writer is asked to write.
  const backend::Record made{std::string(text), size % 2 ? std::optional(backend::Backend::gl) : std::nullopt,
                             {backend::Backend::vulkan}};
  if (const auto written = backend::record_text(made))
    VT_CHECK(backend::parse_record(*written) == made, "whatever the writer writes reads back");
  return 0;
}
