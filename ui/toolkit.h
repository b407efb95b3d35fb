#pragma once
// What the main-window object asks of the interface toolkit, as an interface of ours. The object
// draws and reads input only through `Context`; a toolkit implements it for one window (the Null
// toolkit for headless runs and tests, the immediate-mode toolkit for the desktop).
//
// Threads: everything here runs on the interface thread except `Repainter`, a handle that any
// thread may copy and call. End-of-pass callbacks run on the interface thread inside the pass.
//
// A frame, as the window host drives it: the host gathers the frame's `RawInput` and hands it to the
// application's raw-input hook, which may edit the event list; then the application's `logic`; then,
// unless the window is hidden, one or more layout passes; at the end of each pass the toolkit runs
// the end-of-pass callbacks, and at the end of the frame it carries out the window commands and the
// output commands in the order they were given.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ui/events.h"
#include "ui/font_atlas.h"

struct ImGuiContext;
struct ImFont;

namespace vt::ui {

class Memory;
class TextureStore;

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

/// A rectangle in interface points.
struct Rect {
  Vec2 min;
  Vec2 max;
  [[nodiscard]] float width() const noexcept { return max.x - min.x; }
  [[nodiscard]] float height() const noexcept { return max.y - min.y; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// An 8-bit RGBA image, rows top to bottom without padding.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  friend bool operator==(const Image&, const Image&) = default;
};

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  /// Command on a Mac keyboard, Control elsewhere.
  bool command = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// [SECTION] Input events
namespace event {
struct PointerMoved {
  Vec2 pos;
  friend bool operator==(const PointerMoved&, const PointerMoved&) = default;
};
struct PointerButton {
  Vec2 pos;
  /// 0 primary, 1 secondary, 2 middle.
  std::uint8_t button = 0;
  bool pressed = false;
  Modifiers modifiers;
  friend bool operator==(const PointerButton&, const PointerButton&) = default;
};
struct Key {
  /// The key's name as the toolkit spells it ("A", "Enter", "ArrowLeft").
  std::string key;
  bool pressed = false;
  bool repeat = false;
  Modifiers modifiers{};
  /// The key at this position on a US layout, whatever the layout in use; empty when unknown.
  std::string physical{};
  /// What the key gives with Shift held in the layout in use ("!" for "1" on US, "?" for "Minus"
  /// on German), when Shift is held and the layer knows it.
  std::string shifted{};
  /// The character the key's position types in the user's Latin layout, when the layout in use
  /// types no Latin letters ("a" for the key that types "ф"); empty otherwise.
  std::string latin{};
  /// Whether the layout in use types Latin letters, when the platform layer knows it.
  std::optional<bool> latin_layout{};
  friend bool operator==(const Key&, const Key&) = default;
};
struct Text {
  std::string text;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Scroll {
  Vec2 delta;
  WheelUnit unit = WheelUnit::point;
  WheelPhase phase = WheelPhase::move;
  WheelSource source = WheelSource::wheel;
  Modifiers modifiers{};
  friend bool operator==(const Scroll&, const Scroll&) = default;
};
struct Copy {
  friend bool operator==(const Copy&, const Copy&) = default;
};
struct Cut {
  friend bool operator==(const Cut&, const Cut&) = default;
};
struct Paste {
  std::string text;
  friend bool operator==(const Paste&, const Paste&) = default;
};
/// Input-method composition: marked text while composing, the committed text at the end, and the
/// input method's requests to delete text around the caret.
struct Ime {
  /// `delete_chars` and `delete_bytes` delete `before` and `after` characters or bytes around the
  /// caret.
  enum class Phase : std::uint8_t { enabled, preedit, commit, disabled, delete_chars, delete_bytes };
  Phase phase = Phase::preedit;
  std::string text;
  /// The selected byte range of the marked text, when the input method gives one.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> selection{};
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  friend bool operator==(const Ime&, const Ime&) = default;
};
/// The window gained or lost the keyboard focus.
struct Focus {
  bool focused = true;
  friend bool operator==(const Focus&, const Focus&) = default;
};
/// The pointer left the window.
struct PointerGone {
  friend bool operator==(const PointerGone&, const PointerGone&) = default;
};
/// A window capture asked for with `window_command::Screenshot`, delivered in a later frame.
struct Screenshot {
  std::shared_ptr<const Image> image;
  friend bool operator==(const Screenshot&, const Screenshot&) = default;
};
}  // namespace event

using InputEvent = std::variant<event::PointerMoved, event::PointerButton, event::Key, event::Text, event::Scroll,
                                event::Copy, event::Cut, event::Paste, event::Ime, event::Screenshot, event::Focus,
                                event::PointerGone>;

/// A file dropped on the window in this frame.
struct DroppedFile {
  /// Empty when the windowing layer gave no path.
  std::string path;
  friend bool operator==(const DroppedFile&, const DroppedFile&) = default;
};

/// One frame's input before the toolkit sees it; the raw-input hook may edit it.
struct RawInput {
  std::vector<InputEvent> events;
  std::vector<DroppedFile> dropped_files;
  [[nodiscard]] static RawInput of(std::vector<InputEvent> events) {
    RawInput r;
    r.events = std::move(events);
    return r;
  }
};

// [SECTION] Commands
namespace window_command {
/// Asks the window to close: it closes at the end of the frame unless a later `CancelClose`
/// withdraws the request.
struct Close {
  friend bool operator==(const Close&, const Close&) = default;
};
/// Withdraws a close the window was asked for in this frame, by the user or by `Close`.
struct CancelClose {
  friend bool operator==(const CancelClose&, const CancelClose&) = default;
};
struct Visible {
  bool visible = true;
  friend bool operator==(const Visible&, const Visible&) = default;
};
struct Minimized {
  bool minimized = false;
  friend bool operator==(const Minimized&, const Minimized&) = default;
};
struct Focus {
  friend bool operator==(const Focus&, const Focus&) = default;
};
/// In interface points.
struct InnerSize {
  Vec2 size;
  friend bool operator==(const InnerSize&, const InnerSize&) = default;
};
/// Keep running frames while the window is minimised or covered.
struct PaintWhileHidden {
  friend bool operator==(const PaintWhileHidden&, const PaintWhileHidden&) = default;
};
/// Capture the window's pixels; the image arrives as an `event::Screenshot`.
struct Screenshot {
  friend bool operator==(const Screenshot&, const Screenshot&) = default;
};
/// Start moving the window with the pressed primary button (a window drawing its own title bar).
struct StartDrag {
  friend bool operator==(const StartDrag&, const StartDrag&) = default;
};
enum class ResizeEdge : std::uint8_t { north, south, east, west, north_east, south_east, north_west, south_west };
/// Start resizing the window from an edge with the pressed primary button.
struct StartResize {
  ResizeEdge edge = ResizeEdge::south_east;
  friend bool operator==(const StartResize&, const StartResize&) = default;
};
struct Maximized {
  bool maximized = false;
  friend bool operator==(const Maximized&, const Maximized&) = default;
};
}  // namespace window_command

using WindowCommand = std::variant<window_command::Close, window_command::CancelClose, window_command::Visible,
                                   window_command::Minimized, window_command::Focus, window_command::InnerSize,
                                   window_command::PaintWhileHidden, window_command::Screenshot,
                                   window_command::StartDrag, window_command::StartResize, window_command::Maximized>;

namespace output {
struct CopyText {
  std::string text;
  friend bool operator==(const CopyText&, const CopyText&) = default;
};
struct CopyImage {
  std::shared_ptr<const Image> image;
  friend bool operator==(const CopyImage&, const CopyImage&) = default;
};
/// Launch a program with this argument vector (no shell): how web addresses reach the browser
/// (url_launch.h builds the vector).
struct Launch {
  std::vector<std::string> argv;
  friend bool operator==(const Launch&, const Launch&) = default;
};
}  // namespace output

/// What a pass gives the platform to do after the frame.
using OutputCommand = std::variant<output::CopyText, output::CopyImage, output::Launch>;

// [SECTION] Repaints
/// Where repaint requests go; implemented by each toolkit and safe to call from any thread.
class RepaintTarget {
 public:
  virtual ~RepaintTarget() = default;
  /// A frame no later than `after` from now; an earlier request wins over a later one.
  virtual void repaint_after(std::chrono::milliseconds after) = 0;
};

/// A copyable, thread-safe handle through which any thread asks for a frame. A default handle
/// reaches nothing.
class Repainter {
 public:
  Repainter() = default;
  explicit Repainter(std::shared_ptr<RepaintTarget> target) : target_(std::move(target)) {}
  void request_repaint() const { request_repaint_after(std::chrono::milliseconds(0)); }
  void request_repaint_after(std::chrono::milliseconds after) const {
    if (target_) target_->repaint_after(after);
  }
  [[nodiscard]] explicit operator bool() const noexcept { return target_ != nullptr; }

 private:
  std::shared_ptr<RepaintTarget> target_;
};

// [SECTION] Viewport facts
/// The main window as the toolkit last saw it. Unknown facts are none ("unsettled").
struct ViewportInfo {
  /// In interface points.
  Vec2 inner_size;
  float pixels_per_point = 1.0f;
  bool focused = false;
  bool maximized = false;
  std::optional<bool> minimized;
  std::optional<bool> occluded;
  /// The system or the user asked the window to close in this frame.
  bool close_requested = false;
  /// True when the window may not be painting: minimised, covered or not known to be neither.
  [[nodiscard]] bool maybe_hidden() const noexcept {
    return !minimized || *minimized || !occluded || *occluded;
  }
};

/// The pointer shape the platform shows over the window for a frame: `hidden` while the program
/// draws its own, `arrow` unless something asks for another.
enum class CursorIcon : std::uint8_t {
  arrow, hidden, move, crosshair, resize_h, resize_v, resize_nw_se, resize_ne_sw, column_resize, text, grab,
  grabbing, zoom_in, zoom_out, copy, alias, no_drop, not_allowed, pointing_hand,
};
inline constexpr std::size_t k_cursor_icons = 19;

/// The viewport id of the main window; other windows (the second canvas window) have their own.
inline constexpr std::string_view k_main_viewport = "main";

/// What an end-of-pass callback is told about the pass that ends.
struct PassEnd {
  std::string_view viewport;
  bool discarded = false;
};

class Context;
using EndPassCallback = std::function<void(Context&, const PassEnd&)>;
class InputLock;
/// A callback of the input phase (input_phase.h), with the frame's events held for writing.
using InputPhaseCallback = std::function<void(Context&, InputLock&)>;

// [SECTION] The toolkit context
class Context {
 public:
  virtual ~Context() = default;

  /// 0 for the first layout pass of a frame.
  [[nodiscard]] virtual std::uint32_t pass_index() const = 0;
  /// The toolkit will throw this pass away and run another (nothing it showed reaches the screen).
  [[nodiscard]] virtual bool will_discard() const = 0;
  /// Registers `callback` to run at the end of every layout pass, under `name`; a second
  /// registration under the same name replaces the first.
  virtual void on_end_pass(std::string name, EndPassCallback callback) = 0;
  /// Registers `callback` to run once a frame before the toolkit reads the frame's input (the
  /// input phase, input_phase.h), under `name`; a second registration under the same name replaces
  /// the first.
  virtual void on_input_phase(std::string name, InputPhaseCallback callback) = 0;

  [[nodiscard]] virtual Repainter repainter() = 0;
  void request_repaint() { repainter().request_repaint(); }
  void request_repaint_after(std::chrono::milliseconds after) { repainter().request_repaint_after(after); }

  /// Queued for the main window, carried out in order at the end of the frame.
  virtual void send_window_command(WindowCommand command) = 0;
  [[nodiscard]] virtual ViewportInfo viewport() const = 0;
  /// A text field holds the keyboard focus.
  [[nodiscard]] virtual bool text_field_focused() const = 0;

  /// This frame's input events; the layout may consume or add events.
  [[nodiscard]] virtual std::vector<InputEvent>& input_events() = 0;
  /// This pass's platform output; an end-of-pass callback may remove commands from it.
  [[nodiscard]] virtual std::vector<OutputCommand>& output_commands() = 0;

  /// The pointer shape for this frame; back to the arrow at the start of every pass.
  virtual void set_cursor_icon(CursorIcon /*icon*/) {}
  [[nodiscard]] virtual CursorIcon cursor_icon() const { return CursorIcon::arrow; }

  /// Interface points per logical pixel, which the user's interface scale sets.
  [[nodiscard]] virtual float zoom_factor() const = 0;
  virtual void set_zoom_factor(float factor) = 0;
  /// Whether the toolkit's own Cmd +/- zooms the interface.
  virtual void set_zoom_with_keyboard(bool on) = 0;

  /// Values kept from frame to frame under an id (memory.h), one store for every viewport.
  [[nodiscard]] virtual Memory& memory() = 0;
  /// The ImGui context the toolkit draws with; null for a toolkit that draws nothing.
  [[nodiscard]] virtual ImGuiContext* imgui_context() noexcept { return nullptr; }
  /// The store of the textures the toolkit draws (textures.h); null for a toolkit that draws none.
  [[nodiscard]] virtual TextureStore* textures() noexcept { return nullptr; }

  /// Replaces the interface fonts, each family baked at the sizes listed (the first is the default
  /// font); they are baked between frames, so they take effect from the next frame on.
  virtual void set_fonts(std::shared_ptr<const FontDefinitions> fonts, std::vector<FontSize> sizes) = 0;
  /// Notes characters the interface draws: one the fonts hold no glyph for yet gets one from the
  /// next frame on.
  virtual void want_glyphs(std::string_view text) = 0;
  /// Asks for `size` baked besides the sizes set, from the next frame on, for a text drawn at a size
  /// the person chooses: one such size per family is kept, the latest asked. Toolkits that draw
  /// nothing ignore it.
  virtual void want_font_size(const FontSize& /*size*/) {}
  /// The font baked for `family` nearest to `points`; null before any is baked and in toolkits
  /// that draw nothing.
  [[nodiscard]] virtual ImFont* font(std::string_view /*family*/, float /*points*/) const { return nullptr; }
  /// The font set the baked fonts come from (none before the first is baked): a text measured with
  /// them keeps its measures while this is the same object and the pixel density is unchanged.
  [[nodiscard]] virtual const std::shared_ptr<const FontDefinitions>& fonts() const noexcept {
    static const std::shared_ptr<const FontDefinitions> none;
    return none;
  }
};

/// The area a layout call fills: the context and the rectangle not yet taken. Each bar takes its
/// strip from `remaining`.
struct Area {
  Context& context;
  Rect remaining;
};

}  // namespace vt::ui
