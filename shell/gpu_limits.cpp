/*
 * Chooses the texture size to request and logs device errors, dropping consecutive repeats.
 */
#include "shell/gpu_limits.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/log.h"

namespace vt::shell::gpu_limits {

std::uint32_t request_adapter_texture_size(std::uint32_t toolkit_required, std::uint32_t adapter_limit) {
  return std::max(toolkit_required, adapter_limit);
}

void UncapturedErrors::report(std::string_view text) {
  // Held through the log call, so two threads reporting the same text leave one record.
  std::lock_guard lock(mutex_);
  if (text == last_) return;
  last_ = text;
  base::log(base::LogLevel::error, "vellumtrove::gpu_limits", fmt::format("graphics: {}", text));
}

}  // namespace vt::shell::gpu_limits
