#include "ui/capture.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace vt::ui {

CaptureSlot CaptureSlot::request(Context& ctx, std::uint64_t byte_limit) {
  ctx.send_window_command(window_command::Screenshot{});
  return CaptureSlot(byte_limit);
}

void CaptureSlot::fill(const std::shared_ptr<const Image>& image) {
  if (result_) return;
  if (!image) {
    result_ = std::unexpected(std::string("the capture delivered no image"));
    return;
  }
  if (std::optional<std::string> error = capture_error(*image, limit_)) {
    result_ = std::unexpected(std::move(*error));
    return;
  }
  result_ = image;
}

std::optional<std::string> capture_error(const Image& image, std::uint64_t byte_limit) {
  constexpr std::uint64_t k_max = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t w = image.width, h = image.height;
  // Both sides are 32-bit, so only the multiplication by 4 can overflow.
  const std::uint64_t pixels = w * h;
  if (pixels > k_max / 4) return fmt::format("a capture of {}×{} pixels overflows the addressable size", w, h);
  const std::uint64_t bytes = pixels * 4;
  if (bytes > byte_limit)
    return fmt::format("a capture of {}×{} pixels exceeds the {}-byte limit", w, h, byte_limit);
  if (image.rgba.size() != bytes)
    return fmt::format("a capture of {}×{} pixels holds {} bytes instead of {}", w, h, image.rgba.size(), bytes);
  return std::nullopt;
}

std::vector<std::shared_ptr<const Image>> take_captures(Context& ctx) {
  std::vector<std::shared_ptr<const Image>> out;
  std::vector<InputEvent>& events = ctx.input_events();
  std::erase_if(events, [&](InputEvent& e) {
    auto* shot = std::get_if<event::Screenshot>(&e);
    if (!shot) return false;
    out.push_back(std::move(shot->image));
    return true;
  });
  return out;
}

}  // namespace vt::ui
