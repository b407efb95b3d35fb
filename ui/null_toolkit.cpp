/*
 * Simulates a window and its frame loop in memory. begin_frame loads the input, begin_pass runs
 * the input phases, and end_frame runs the callbacks, applies the queued window commands to the
 * window record and moves copied text and launches into their logs. State crosses frames through
 * that record: a screenshot command carried out at the end of one frame is answered by an event at
 * the start of the next. Repaint requests go through a separate scheduler that guards its deadline
 * and counters with its own mutex.
 */
#include "ui/null_toolkit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vt::ui {
namespace {

/// The largest side of a capture, in pixels: a fake window asked to be larger is still captured
/// at this size rather than allocating without bound.
constexpr float k_max_capture_side = 8192.0f;

std::uint32_t pixel_side(float points, float ppp) {
  const float px = std::round(points * ppp);
  // The negated test also catches NaN, so the conversion below never sees it and a side is at
  // least 1.
  if (!(px >= 1.0f)) return 1;
  return static_cast<std::uint32_t>(std::fmin(px, k_max_capture_side));
}

}  // namespace

void RepaintScheduler::repaint_after(std::chrono::milliseconds after) {
  after = std::max(after, std::chrono::milliseconds(0));
  {
    std::lock_guard lock(mutex_);
    const Clock::time_point at = Clock::now() + after;
    // Only an earlier deadline replaces the pending one: after requests for 500 ms and then 100
    // ms, a request for 300 ms changes nothing but the count.
    if (!deadline_ || at < *deadline_) deadline_ = at;
    ++count_;
    if (!shortest_ || after < *shortest_) shortest_ = after;
  }
  changed_.notify_all();
}

// Hands over the pending deadline even when it still lies in the future, and leaves none behind.
std::optional<RepaintScheduler::Clock::time_point> RepaintScheduler::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(deadline_, std::nullopt);
}

// Waits until a deadline falls due and consumes it, or gives up after the limit and leaves a later
// deadline pending. The due check comes before the limit check, so a limit of zero still takes a
// deadline that has already passed.
bool RepaintScheduler::wait_due(std::chrono::milliseconds limit) {
  const Clock::time_point give_up = Clock::now() + limit;
  std::unique_lock lock(mutex_);
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (deadline_ && *deadline_ <= now) {
      deadline_.reset();
      return true;
    }
    if (now >= give_up) return false;
    const Clock::time_point wake = deadline_ ? std::min(*deadline_, give_up) : give_up;
    // The wait releases the lock, so a new request can bring the deadline forward; the loop then
    // works out the wake time again, which also covers spurious wakeups.
    changed_.wait_until(lock, wake);
  }
}

std::uint64_t RepaintScheduler::request_count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::optional<std::chrono::milliseconds> RepaintScheduler::shortest_delay() const {
  std::lock_guard lock(mutex_);
  return shortest_;
}

// Clears the statistics only; a pending deadline survives.
void RepaintScheduler::reset_counts() {
  std::lock_guard lock(mutex_);
  count_ = 0;
  shortest_.reset();
}

NullToolkit::NullToolkit() : scheduler_(std::make_shared<RepaintScheduler>()) {}

void NullToolkit::begin_frame(RawInput input) {
  phase_ran_ = false;
  output_.clear();
  cursor_icon_ = CursorIcon::arrow;
  raw_.dropped_files = std::move(input.dropped_files);
  raw_.events.clear();
  if (capture_due_) {
    capture_due_ = false;
    raw_.events.reserve(input.events.size() + 1);
    // The capture goes ahead of the frame's own events and shows the window's size as it is now,
    // after the previous frame's commands.
    raw_.events.emplace_back(std::in_place_type<event::Screenshot>,
                             std::make_shared<const Image>(plain_capture(window_)));
  }
  for (InputEvent& e : input.events) raw_.events.push_back(std::move(e));
}

void NullToolkit::begin_pass() {
  // Further passes of the same frame return here, so the phases run once until begin_frame resets
  // the flag.
  if (std::exchange(phase_ran_, true)) return;
  phases_.run(*this);
}

void NullToolkit::end_frame() {
  record_pass_facts(*this);
  // The callbacks may be replaced while they run; run a copy.
  const auto callbacks = callbacks_;
  for (const auto& [name, callback] : callbacks) callback(*this, PassEnd{k_main_viewport, discarding_});
  // Emptied after the callbacks have run, so a command that a callback adds to the queue still
  // takes effect in this frame.
  std::vector<WindowCommand> commands = std::exchange(queued_, {});
  for (const WindowCommand& c : commands) carry_out(c);
  for (OutputCommand& o : output_) {
    if (auto* copy = std::get_if<output::CopyText>(&o)) clipboard_.push_back(copy->text);
    if (auto* launch = std::get_if<output::Launch>(&o)) launches_.push_back(launch->argv);
  }
  output_.clear();
  // Checked after the commands, so their order decides: Close followed by CancelClose keeps the
  // window open, the reverse closes it.
  if (std::exchange(window_.close_requested, false)) window_.closed = true;
  ++frames_;
}

void NullToolkit::set_fonts(std::shared_ptr<const FontDefinitions> fonts, std::vector<FontSize> sizes) {
  fonts_ = std::move(fonts);
  font_sizes_ = std::move(sizes);
  ++font_sets_;
}

void NullToolkit::on_end_pass(std::string name, EndPassCallback callback) {
  callbacks_.insert_or_assign(std::move(name), std::move(callback));
}

ViewportInfo NullToolkit::viewport() const {
  ViewportInfo info;
  info.inner_size = window_.inner_size;
  info.pixels_per_point = window_.pixels_per_point;
  info.focused = window_.focused;
  info.maximized = window_.maximized;
  info.minimized = window_.minimized;
  // A hidden window is reported as occluded too.
  info.occluded = window_.occluded || !window_.visible;
  info.close_requested = window_.close_requested;
  return info;
}

void NullToolkit::set_zoom_factor(float factor) {
  zoom_ = factor;
  ++zoom_sets_;
}

// Logs every command, including a size that is then ignored, before applying it to the window
// record.
void NullToolkit::carry_out(const WindowCommand& command) {
  sent_.push_back(command);
  std::visit(
      [this](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, window_command::Close>) {
          window_.close_requested = true;
        } else if constexpr (std::is_same_v<T, window_command::CancelClose>) {
          window_.close_requested = false;
        } else if constexpr (std::is_same_v<T, window_command::Visible>) {
          window_.visible = c.visible;
        } else if constexpr (std::is_same_v<T, window_command::Minimized>) {
          window_.minimized = c.minimized;
        } else if constexpr (std::is_same_v<T, window_command::Focus>) {
          window_.focused = true;
        } else if constexpr (std::is_same_v<T, window_command::InnerSize>) {
          // Sizes that are not positive and finite leave the window as it is.
          if (c.size.x > 0.0f && c.size.y > 0.0f && std::isfinite(c.size.x) && std::isfinite(c.size.y))
            window_.inner_size = c.size;
        } else if constexpr (std::is_same_v<T, window_command::PaintWhileHidden>) {
          window_.paint_while_hidden = true;
        } else if constexpr (std::is_same_v<T, window_command::Screenshot>) {
          capture_due_ = true;
        } else if constexpr (std::is_same_v<T, window_command::Maximized>) {
          window_.maximized = c.maximized;
        }
      },
      command);
}

Image plain_capture(const NullWindow& window) {
  Image image;
  image.width = pixel_side(window.inner_size.x, window.pixels_per_point);
  image.height = pixel_side(window.inner_size.y, window.pixels_per_point);
  // All bytes 255 make an opaque white picture, at most 8192 x 8192 x 4 = 268,435,456 bytes.
  image.rgba.assign(std::size_t(image.width) * image.height * 4, 0xff);
  return image;
}

}  // namespace vt::ui
