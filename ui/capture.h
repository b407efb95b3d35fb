#pragma once
// A one-shot slot for a capture of a window. `make` gives the slot and the callback that finishes
// it; the renderer may call the callback from its own thread, so the slot's state sits behind a
// mutex and the callback holds only a weak reference: a slot dropped or cancelled lets a late
// image go. Completing wakes the window through its `Repainter` and touches nothing else of the
// toolkit. The image is checked against the slot's byte limit before anyone sees it.
//
// The windowing layer in use delivers captures as `event::Screenshot`s in a later frame's input:
// `request` sends the window the screenshot command, and the owner hands what `take_captures`
// removes from the frame to `fill`, which completes the slot as the callback would.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/toolkit.h"

namespace vt::ui {

/// Why a delivered image cannot be used; `message` gives the text shown.
struct CaptureError {
  enum class Kind : std::uint8_t {
    /// The dimensions overflow the checked pixel or byte count.
    overflow,
    /// The pixels delivered do not match the dimensions.
    pixel_count,
    /// The image is larger than the slot's limit.
    over_limit,
  };
  Kind kind = Kind::pixel_count;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  /// The pixels delivered (`pixel_count`).
  std::uint64_t pixels = 0;
  /// width × height × 4 (`over_limit`).
  std::uint64_t bytes = 0;
  std::uint64_t limit = 0;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const CaptureError&, const CaptureError&) = default;
};

/// A finished capture: the image, or the reason it cannot be used.
using CaptureResult = std::expected<std::shared_ptr<const Image>, CaptureError>;
/// Finishes the slot it was made for; safe to call from any thread, any number of times.
using ScreenshotCallback = std::function<void(std::shared_ptr<const Image>)>;

namespace capture {
/// The largest pixel count checked, 2^62 − 1, so that the byte count (× 4) cannot overflow.
inline constexpr std::uint64_t k_max_pixels = (std::uint64_t(1) << 62) - 1;
/// The per-image limit the main window passes: 128 MiB.
inline constexpr std::uint64_t k_main_window_limit = 134'217'728;

struct State;

/// The checks a delivered image passes through, in order: no error when `image` may be used.
[[nodiscard]] std::optional<CaptureError> check(const Image& image, std::uint64_t byte_limit);
/// Finishes the slot behind `slot` with `image` (checked), when the slot still exists and is
/// pending; otherwise the image is dropped.
void complete(const std::weak_ptr<State>& slot, std::shared_ptr<const Image> image);
}  // namespace capture

class CaptureSlot {
 public:
  /// A pending slot for a capture of `viewport`, and the callback to hand to the renderer.
  [[nodiscard]] static std::pair<CaptureSlot, ScreenshotCallback> make(Context& ctx, std::string viewport,
                                                                      std::uint64_t byte_limit);
  /// A pending slot for the main window, with the screenshot command sent.
  [[nodiscard]] static CaptureSlot request(Context& ctx, std::uint64_t byte_limit);

  CaptureSlot(CaptureSlot&&) noexcept = default;
  CaptureSlot& operator=(CaptureSlot&&) noexcept = default;
  CaptureSlot(const CaptureSlot&) = delete;
  CaptureSlot& operator=(const CaptureSlot&) = delete;
  /// Dropping the slot lets the callback's weak reference expire: a late image is dropped.
  ~CaptureSlot() = default;

  /// The image or the error, once; nothing while pending, after it was taken and once cancelled.
  [[nodiscard]] std::optional<CaptureResult> take();
  /// Drops a stored result; a late completion is ignored.
  void cancel();
  /// Completes the slot with an image the frame's input delivered, as the callback would.
  void fill(std::shared_ptr<const Image> image);
  /// Still waiting for its image.
  [[nodiscard]] bool pending() const;
  [[nodiscard]] std::uint64_t byte_limit() const noexcept;
  [[nodiscard]] const std::string& viewport() const noexcept;

 private:
  explicit CaptureSlot(std::shared_ptr<capture::State> state) : state_(std::move(state)) {}
  std::shared_ptr<capture::State> state_;
};

/// Removes the captures delivered in this frame's input and gives them in order.
[[nodiscard]] std::vector<std::shared_ptr<const Image>> take_captures(Context& ctx);

}  // namespace vt::ui
