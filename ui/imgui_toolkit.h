#pragma once
// The desktop toolkit: the contract of toolkit.h over an ImGui context. The window host drives a
// frame:
//
//   tk.begin_frame(input, facts);        // the platform layer's events and viewport facts
//   app.raw_input_hook(tk, tk.raw());    // may edit the events
//   app.logic(tk);
//   do { tk.begin_pass(dt); app.ui(area); } while (tk.end_pass());   // unless hidden; the first
//                                                                     // pass runs the input phase
//   renderer.draw(tk.draw_data());
//   tk.end_frame();                      // window and output commands, in order, to the port
//
// Only the interface thread touches it, except the `Repainter` it hands out.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ui/feeder.h"
#include "ui/headless.h"
#include "ui/ime_context.h"
#include "ui/input_phase.h"
#include "ui/memory.h"
#include "ui/pass.h"
#include "ui/repaint.h"
#include "ui/toolkit.h"

struct ImDrawData;

namespace vt::ui {

/// What the platform layer carries out for the toolkit at the end of a frame.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual void window_command(const WindowCommand& command) = 0;
  /// Copy text and copy image; launches the toolkit carries out itself.
  virtual void output(const OutputCommand& command) = 0;
};

/// The input method's wishes for the frame: whether a text field wants text, and where its caret
/// is (interface points).
struct ImeOutput {
  bool wants_text = false;
  Vec2 caret;
  /// The caret's rectangle, where the candidate window goes; none: a point at `caret`.
  std::optional<Rect> caret_rect{};
  /// The text around the caret for the platform's input client; none when not known.
  std::optional<ime::Surrounding> surrounding{};
  /// The platform's view of the text is out of date: it reads it again.
  bool reread = false;
  /// The platform drops its marked text (a composition the application abandoned).
  bool reset = false;
  friend bool operator==(const ImeOutput&, const ImeOutput&) = default;
};

class ImGuiToolkit final : public Context {
 public:
  static constexpr float k_zoom_step = 0.1f;
  static constexpr float k_min_zoom = 0.2f;
  static constexpr float k_max_zoom = 5.0f;

  ImGuiToolkit(std::shared_ptr<Repaints> repaints, WindowPort& port);

  void begin_frame(RawInput input, ViewportInfo facts);
  [[nodiscard]] RawInput& raw() { return raw_; }
  /// Starts a layout pass; the first of the frame runs the input phase, then feeds the input.
  void begin_pass(float delta_seconds);
  /// Ends the pass (its callbacks run); true when another pass follows.
  bool end_pass();
  /// The last pass's draw data, until the next frame.
  [[nodiscard]] ImDrawData* draw_data() const noexcept { return draw_data_; }
  void end_frame();

  [[nodiscard]] HeadlessContext& imgui() noexcept { return context_; }
  [[nodiscard]] const Feeder& feeder() const noexcept { return feeder_; }
  /// Holds a press back a frame when the pointer moved in its frame (feeder.h); the desktop window
  /// and the docking surface's tests turn it on.
  void hold_moved_presses(bool on) noexcept { feeder_.hold_moved_presses(on); }
  /// A focused text field's wishes, else those the application set for the main window in the
  /// frame's last pass (ime.h).
  [[nodiscard]] ImeOutput ime() const;
  /// Asks that this pass be thrown away and run again; false once the frame had its two.
  bool request_discard() { return passes_.request_discard(); }

  // [SECTION] Context
  [[nodiscard]] std::uint32_t pass_index() const override { return passes_.index(); }
  [[nodiscard]] bool will_discard() const override { return passes_.will_discard(); }
  void on_end_pass(std::string name, EndPassCallback callback) override;
  void on_input_phase(std::string name, InputPhaseCallback callback) override {
    phases_.on(std::move(name), std::move(callback));
  }
  [[nodiscard]] Repainter repainter() override { return Repainter(repaints_); }
  void send_window_command(WindowCommand command) override { queued_.push_back(std::move(command)); }
  /// Whether this frame asked for a capture of the window, which then must be drawn where it can be read.
  [[nodiscard]] bool capture_queued() const noexcept {
    return std::ranges::any_of(queued_, [](const WindowCommand& c) {
      return std::holds_alternative<window_command::Screenshot>(c);
    });
  }
  [[nodiscard]] ViewportInfo viewport() const override { return facts_; }
  [[nodiscard]] bool text_field_focused() const override;
  [[nodiscard]] std::vector<InputEvent>& input_events() override { return raw_.events; }
  [[nodiscard]] std::vector<OutputCommand>& output_commands() override { return output_; }
  void set_cursor_icon(CursorIcon icon) override { cursor_icon_ = icon; }
  [[nodiscard]] CursorIcon cursor_icon() const override { return cursor_icon_; }
  [[nodiscard]] float zoom_factor() const override { return zoom_; }
  void set_zoom_factor(float factor) override;
  void set_zoom_with_keyboard(bool on) override { zoom_with_keyboard_ = on; }
  [[nodiscard]] Memory& memory() override { return memory_; }
  [[nodiscard]] ImGuiContext* imgui_context() noexcept override { return context_.get(); }
  [[nodiscard]] TextureStore* textures() noexcept override { return textures_; }
  /// The renderer's texture store, which must outlive its use here; null takes it away. Temporary
  /// memory may hold textures of the store taken away: it is dropped then, while that store still
  /// stands, so that their releases run against it.
  void set_textures(TextureStore* store);
  void set_fonts(std::shared_ptr<const FontDefinitions> fonts, std::vector<FontSize> sizes) override;
  void want_glyphs(std::string_view text) override;
  void want_font_size(const FontSize& size) override;
  [[nodiscard]] ImFont* font(std::string_view family, float points) const override;
  [[nodiscard]] const std::shared_ptr<const FontDefinitions>& fonts() const noexcept override { return baked_fonts_; }

  // [SECTION] The font atlas
  /// Called after every rebuild of the atlas, before the frame's layout: the renderer uploads the
  /// new texture there.
  void on_atlas_built(std::function<void()> callback) { atlas_built_ = std::move(callback); }
  /// The last build's size; zero before the first.
  [[nodiscard]] const AtlasFigures& atlas_figures() const noexcept { return atlas_figures_; }
  [[nodiscard]] std::uint64_t atlas_builds() const noexcept { return atlas_builds_; }
  [[nodiscard]] const GlyphSet& glyphs() const noexcept { return glyphs_; }
  /// Frames in a row that may ask for one more because a window was hidden while it was measured.
  static constexpr int k_max_measuring_frames = 2;

 private:
  /// A top-level window is open but hidden in this frame while the toolkit measures it.
  [[nodiscard]] bool measuring_a_window() const;
  void keyboard_zoom();
  /// Bakes the atlas again when the fonts, the characters or the pixel density changed.
  void refresh_fonts();

  HeadlessContext context_;
  Feeder feeder_;
  Memory memory_;
  Passes passes_;
  InputPhases phases_;
  std::shared_ptr<Repaints> repaints_;
  WindowPort& port_;
  RawInput raw_;
  ViewportInfo facts_;
  std::vector<WindowCommand> queued_;
  std::vector<OutputCommand> output_;
  ImDrawData* draw_data_ = nullptr;
  bool in_pass_ = false;
  // Frames in a row that ended with a top-level window hidden for measuring.
  int measuring_frames_ = 0;
  TextureStore* textures_ = nullptr;
  float zoom_ = 1.0f;
  CursorIcon cursor_icon_ = CursorIcon::arrow;
  bool zoom_with_keyboard_ = true;

  std::shared_ptr<const FontDefinitions> fonts_;
  // The set the atlas was last baked from: set_fonts takes effect only at the next bake.
  std::shared_ptr<const FontDefinitions> baked_fonts_;
  std::vector<FontSize> font_sizes_;
  // The sizes asked for besides the set, one per family; they outlive a set_fonts as glyphs do.
  std::vector<FontSize> wanted_sizes_;
  GlyphSet glyphs_;
  FontAtlas atlas_;
  AtlasFigures atlas_figures_;
  std::function<void()> atlas_built_;
  std::uint64_t atlas_builds_ = 0;
  float atlas_pixels_per_point_ = 0.0f;
  bool fonts_dirty_ = false;
  std::optional<ImeOutput> own_ime_;
};

}  // namespace vt::ui
