/*
 * Carries a captured image from whoever delivers it to the interface through one shared State,
 * whose stage starts as Pending and never returns to it. The callback from make and the fill
 * method both end in complete, which checks the image before locking, stores the outcome under the
 * lock and then asks for a repaint. A later take moves that outcome out.
 */
#include "ui/capture.h"

#include <algorithm>
#include <mutex>
#include <variant>

#include <fmt/format.h>

namespace vt::ui {

namespace capture {

struct Pending {};
struct Taken {};
struct Cancelled {};

// The const members are read without the lock; only stage changes after construction, so each
// access to it holds the mutex.
struct State {
  State(Repainter r, std::string v, std::uint64_t l) : repainter(std::move(r)), viewport(std::move(v)), limit(l) {}
  const Repainter repainter;
  const std::string viewport;
  const std::uint64_t limit;
  mutable std::mutex mutex;
  std::variant<Pending, CaptureResult, Taken, Cancelled> stage = Pending{};
};

std::optional<CaptureError> check(const Image& image, std::uint64_t byte_limit) {
  const std::uint64_t w = image.width, h = image.height;
  // A partial pixel counts as none: the bytes must match the dimensions exactly.
  const std::uint64_t delivered = image.rgba.size() / 4;
  const auto pixel_count = [&] { return CaptureError{CaptureError::Kind::pixel_count, w, h, delivered, 0, 0}; };
  if (w == 0 || h == 0) return pixel_count();
  // Both sides are 32-bit, so w × h itself fits; the check keeps × 4 within 64 bits.
  const std::uint64_t pixels = w * h;
  if (pixels > k_max_pixels) return CaptureError{CaptureError::Kind::overflow, w, h, 0, 0, 0};
  // The remainder test catches what the division hides: 18 bytes for a 2×2 image count as 4
  // pixels, yet 2 bytes are left over.
  if (pixels != delivered || image.rgba.size() % 4 != 0) return pixel_count();
  const std::uint64_t bytes = pixels * 4;
  // An image exactly at the limit passes: 2×2 needs 16 bytes, so a limit of 16 accepts it and 15
  // refuses it.
  if (byte_limit < bytes) return CaptureError{CaptureError::Kind::over_limit, w, h, pixels, bytes, byte_limit};
  return std::nullopt;
}

void complete(const std::weak_ptr<State>& slot, std::shared_ptr<const Image> image) {
  // The strong reference keeps the state alive to the end of this call, even if the slot is
  // dropped on another thread meanwhile.
  const std::shared_ptr<State> state = slot.lock();
  if (!state) return;
  // No image at all is a capture of no pixels.
  CaptureResult result = std::unexpected(CaptureError{});
  if (image) {
    if (std::optional<CaptureError> error = check(*image, state->limit))
      result = std::unexpected(*error);
    else
      result = std::move(image);
  }
  {
    const std::lock_guard lock(state->mutex);
    // The first completion wins. Testing and storing under one lock stops two threads from both
    // finding the slot pending, and a late call returns without a repaint.
    if (!std::holds_alternative<Pending>(state->stage)) return;
    state->stage = std::move(result);
  }
  // Outside the lock: the wake may run the platform's event push.
  state->repainter.request_repaint();
}

}  // namespace capture

std::string CaptureError::message() const {
  switch (kind) {
    case Kind::overflow:
      return fmt::format("screenshot dimensions {}×{} overflow the checked pixel or byte count", width, height);
    case Kind::pixel_count: return fmt::format("screenshot has {} pixels for its {}×{} dimensions", pixels, width, height);
    case Kind::over_limit: return fmt::format("screenshot uses {} bytes, over the {}-byte per-image limit", bytes, limit);
  }
  return {};
}

std::pair<CaptureSlot, ScreenshotCallback> CaptureSlot::make(Context& ctx, std::string viewport,
                                                             std::uint64_t byte_limit) {
  auto state = std::make_shared<capture::State>(ctx.repainter(), std::move(viewport), byte_limit);
  std::weak_ptr<capture::State> weak = state;
  ScreenshotCallback callback = [weak](std::shared_ptr<const Image> image) { capture::complete(weak, std::move(image)); };
  return {CaptureSlot(std::move(state)), std::move(callback)};
}

CaptureSlot CaptureSlot::request(Context& ctx, std::uint64_t byte_limit) {
  auto made = make(ctx, std::string(k_main_viewport), byte_limit);
  ctx.send_window_command(window_command::Screenshot{});
  // The callback is discarded with the pair, so a slot made here is finished only through fill.
  return std::move(made.first);
}

std::optional<CaptureResult> CaptureSlot::take() {
  // A moved-from slot has no state; it gives nothing here, and is neither pending nor cancellable.
  if (!state_) return std::nullopt;
  const std::lock_guard lock(state_->mutex);
  auto* result = std::get_if<CaptureResult>(&state_->stage);
  if (!result) return std::nullopt;
  CaptureResult out = std::move(*result);
  // Moving the result out leaves the variant still holding a CaptureResult, so without this a
  // second take would return an emptied image as a success.
  state_->stage = capture::Taken{};
  return out;
}

void CaptureSlot::cancel() {
  if (!state_) return;
  const std::lock_guard lock(state_->mutex);
  state_->stage = capture::Cancelled{};
}

void CaptureSlot::fill(std::shared_ptr<const Image> image) { capture::complete(state_, std::move(image)); }

bool CaptureSlot::pending() const {
  if (!state_) return false;
  const std::lock_guard lock(state_->mutex);
  return std::holds_alternative<capture::Pending>(state_->stage);
}

std::uint64_t CaptureSlot::byte_limit() const noexcept { return state_ ? state_->limit : 0; }

const std::string& CaptureSlot::viewport() const noexcept {
  // Static, so that a slot without state still has a string to return by reference.
  static const std::string none;
  return state_ ? state_->viewport : none;
}

std::vector<std::shared_ptr<const Image>> take_captures(Context& ctx) {
  std::vector<std::shared_ptr<const Image>> out;
  std::vector<InputEvent>& events = ctx.input_events();
  std::erase_if(events, [&](InputEvent& e) {
    auto* shot = std::get_if<event::Screenshot>(&e);
    if (!shot) return false;
    // The image is moved out before its event is erased. A null image is kept too, and fill turns
    // it into a pixel_count error with zero dimensions.
    out.push_back(std::move(shot->image));
    return true;
  });
  return out;
}

}  // namespace vt::ui
