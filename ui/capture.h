#pragma once
// A one-shot slot for a capture of the main window. `request` sends the window the screenshot
// command; the toolkit delivers the image as an `event::Screenshot` in a later frame's input, which
// the slot's owner takes out with `take_captures` and hands to `fill`. The slot checks what it is
// given against its own byte limit before anyone sees it. Dropping a slot cancels its capture: an
// image that arrives after it finds no one to fill.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit.h"

namespace vt::ui {

/// A finished capture: the image, or the reason it cannot be used.
using CaptureResult = std::expected<std::shared_ptr<const Image>, std::string>;

class CaptureSlot {
 public:
  /// Asks the window for a capture into a new, pending slot.
  [[nodiscard]] static CaptureSlot request(Context& ctx, std::uint64_t byte_limit);

  /// Finishes a pending slot with a delivered image; nothing when it has finished already. An image
  /// whose size overflows, whose pixel count does not match its dimensions or whose bytes exceed
  /// the limit finishes the slot with an error.
  void fill(const std::shared_ptr<const Image>& image);
  [[nodiscard]] bool pending() const noexcept { return !result_; }
  /// None while pending.
  [[nodiscard]] const std::optional<CaptureResult>& result() const noexcept { return result_; }
  [[nodiscard]] std::uint64_t byte_limit() const noexcept { return limit_; }

 private:
  explicit CaptureSlot(std::uint64_t limit) : limit_(limit) {}
  std::uint64_t limit_;
  std::optional<CaptureResult> result_;
};

/// The checks `fill` makes: none when the image may be used under `byte_limit`, else the error.
[[nodiscard]] std::optional<std::string> capture_error(const Image& image, std::uint64_t byte_limit);

/// Removes the captures delivered in this frame's input and gives them in order.
[[nodiscard]] std::vector<std::shared_ptr<const Image>> take_captures(Context& ctx);

}  // namespace vt::ui
