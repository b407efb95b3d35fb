#pragma once
// What the window asks of the graphics device: textures as large as the processor allows, and one
// log record per run of the same uncaptured device error.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace vt::shell::gpu_limits {

/// The largest two-dimensional texture the window asks for: the toolkit's requirement raised to
/// the adapter's own limit, so that the canvas may use textures as large as the processor allows.
/// A limit below the requirement (a device that cannot meet it) keeps the requirement, which the
/// device creation then refuses.
[[nodiscard]] std::uint32_t request_adapter_texture_size(std::uint32_t toolkit_required, std::uint32_t adapter_limit);

/// The handler of errors no operation captured: logs "graphics: {}" at error level when the text
/// differs from the last one logged, so a failure repeated in every frame leaves one record until
/// another error comes in between. Callable from any thread.
class UncapturedErrors {
 public:
  void report(std::string_view text);

 private:
  std::mutex mutex_;
  std::string last_;
};

}  // namespace vt::shell::gpu_limits
