#pragma once
// The combo box and the anchored popup menu. The toolkit's own combo box flips between dropping
// down and up by itself from frame to frame; this one decides once, when the popup opens, and
// keeps that side until it closes, so a list being filtered or scrolled never jumps. The list
// leaves room for an optional header and footer; the footer is measured after it is drawn and the
// list laid out again when its height changes, at most twice per opening, with the popup drawn
// invisibly while the side is still open. A popup bound to an editable text field is drawn as a
// plain foreground window (a toolkit popup would close when its own field is clicked) and closes
// when the field loses the keyboard focus to anything outside the popup.
//
// What outlives a frame sits in the temporary memory under the popup's identity combined with
// "plait-side", "plait-field-focus", "plait-footer-height", "plait-remeasure" and
// "plait-remeasures" (and the popup's last area, for `moved_into`).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "ui/painter.h"
#include "ui/response.h"
#include "ui/theme.h"
#include "ui/toolkit.h"

namespace vt::ui::combo {

enum class Align : std::uint8_t { min, center, max };
struct Align2 {
  Align x = Align::min;
  Align y = Align::min;
  friend bool operator==(const Align2&, const Align2&) = default;
};
/// The anchor's point (`parent`) that the popup's point (`child`) is placed on.
struct PopupAlign {
  Align2 parent;
  Align2 child;
  friend bool operator==(const PopupAlign&, const PopupAlign&) = default;
};
/// Hanging below the anchor, left edges aligned.
inline constexpr PopupAlign k_below{{Align::min, Align::max}, {Align::min, Align::min}};
/// Standing above it, left edges aligned.
inline constexpr PopupAlign k_above{{Align::min, Align::min}, {Align::min, Align::max}};
/// Standing above it, right edges aligned (for right-to-left layouts).
inline constexpr PopupAlign k_above_right{{Align::max, Align::min}, {Align::max, Align::max}};
/// Minimum and maximum swapped for both vertical alignments; centre stays.
[[nodiscard]] PopupAlign flipped(PopupAlign a) noexcept;

enum class CloseBehavior : std::uint8_t { close_on_click, close_on_click_outside, ignore_clicks };

struct Side {
  bool fixed = false;
  PopupAlign align = k_below;
  friend bool operator==(const Side&, const Side&) = default;
};

/// The popup's identity: `id` combined with "popup".
[[nodiscard]] WidgetId popup_id(WidgetId id) noexcept;
/// Whether the pointer is in the popup's last area (edges included) or the widget holding the
/// keyboard focus was drawn on the popup's own window; false before it has an area.
[[nodiscard]] bool moved_into(Context& ctx, WidgetId popup);
/// A filled downward triangle in the foreground colour, 70 % as wide and 45 % as high as `icon`.
void paint_default_icon(Painter& painter, Rect icon, const theme::WidgetVisual& visuals);

/// The height a footer may change by without the list being laid out again, in points.
inline constexpr float k_footer_tolerance = 0.5f;
/// Re-measurements an opening makes at the most.
inline constexpr std::uint8_t k_max_remeasures = 2;
/// Whether a footer measured at `measured` is stored and the list laid out again, after `made`
/// re-measurements in this opening.
[[nodiscard]] bool footer_needs_remeasure(std::optional<float> remembered, float measured, std::uint8_t made) noexcept;

using Draw = std::function<void()>;

/// The popup half of a combo box, anchored to any widget's response.
class Menu {
 public:
  /// A menu with the popup identity of `anchor`.
  [[nodiscard]] static Menu make(Context& ctx, const Response& anchor);
  /// A menu for the popup `popup`: the style of now, the alternative placement above the anchor,
  /// the style's combo height, closing on a click, no open flag.
  [[nodiscard]] static Menu with_popup(Context& ctx, WidgetId popup, const Response& anchor);

  Menu& max_height(float h) { max_height_ = h; return *this; }
  Menu& close_behavior(CloseBehavior c) { close_ = c; return *this; }
  Menu& width(float w) { width_ = w; return *this; }
  /// Binds the popup to a text field: the caller's flag opens and closes it.
  Menu& open_flag(bool* open) { open_ = open; return *this; }
  /// The alternative placement aligns right edges.
  Menu& right_to_left(bool on) { alternative_ = on ? k_above_right : k_above; return *this; }

  [[nodiscard]] WidgetId id() const noexcept { return popup_; }
  /// Which side the popup takes (see the header comment); remembers it once chosen.
  [[nodiscard]] Side side(Context& ctx, bool remeasuring) const;
  /// Opens the popup kept in the toolkit's popup memory (not for a menu with an open flag).
  void open(Context& ctx) const;
  [[nodiscard]] bool is_open(Context& ctx) const;

  struct Shown {
    /// The popup was drawn in this pass.
    bool shown = false;
    Response response;
  };
  /// Shows the popup when it is open: header, then the list in a scroll area, then the footer.
  Shown show(Context& ctx, const Draw& header, const Draw& list, const Draw* footer) const;

 private:
  Menu() = default;
  [[nodiscard]] double room(Context& ctx, PopupAlign a) const;

  WidgetId popup_ = 0;
  Response anchor_;
  float width_ = 0.0f;
  float max_height_ = 0.0f;
  CloseBehavior close_ = CloseBehavior::close_on_click;
  bool* open_ = nullptr;
  PopupAlign preferred_ = k_below;
  PopupAlign alternative_ = k_above;
  // The style when the menu was made.
  float padding_y_ = 0.0f;
  float border_ = 0.0f;
  float spacing_y_ = 0.0f;
};

/// What a combo box gives: its response (with the popup's) and the list's result in a pass the
/// popup was drawn in.
template <class R>
struct Shown {
  Response response;
  std::optional<R> inner;
};
template <>
struct Shown<void> {
  Response response;
  bool popup_shown = false;
};

/// Paints the icon instead of the triangle: the icon rectangle, the button's visuals, whether
/// the popup is open.
using IconPainter = std::function<void(Painter&, Rect, const theme::WidgetVisual&, bool)>;
/// Paints the closed box's shown text instead of the toolkit, which draws it left to right and
/// unshaped: the room for the text, its colour and size.
using TextPainter = std::function<void(Painter&, Rect, Premul, float)>;

class ComboBox {
 public:
  [[nodiscard]] static ComboBox from_id_salt(std::string salt) { return with(std::move(salt), std::nullopt); }
  [[nodiscard]] static ComboBox with(std::string salt, std::optional<std::string> label);

  ComboBox&& selected_text(std::string text) && { selected_ = std::move(text); return std::move(*this); }
  ComboBox&& width(float w) && { width_ = w; return std::move(*this); }
  ComboBox&& height(float h) && { height_ = h; return std::move(*this); }
  ComboBox&& close_behavior(CloseBehavior c) && { close_ = c; return std::move(*this); }
  ComboBox&& wrap(bool on) && { wrap_ = on; return std::move(*this); }
  ComboBox&& icon(IconPainter p) && { icon_ = std::move(p); return std::move(*this); }
  /// Used for a single-line box only; none keeps the toolkit's text.
  ComboBox&& text_painter(TextPainter p) && { text_ = std::move(p); return std::move(*this); }

  template <class F>
  auto show_ui(Context& ctx, F&& list) {
    return show_ui_with_header(ctx, [] {}, std::forward<F>(list), nullptr);
  }
  template <class H, class F>
  auto show_ui_with_header(Context& ctx, H&& header, F&& list, const Draw* footer) {
    using R = std::invoke_result_t<F&>;
    Shown<R> out;
    if constexpr (std::is_void_v<R>) {
      const auto [response, shown] = show_impl(ctx, header, list, footer);
      out.response = response;
      out.popup_shown = shown;
    } else {
      std::optional<R> inner;
      const auto [response, shown] = show_impl(ctx, header, [&] { inner.emplace(list()); }, footer);
      out.response = response;
      if (shown) out.inner = std::move(inner);
    }
    return out;
  }

 private:
  std::pair<Response, bool> show_impl(Context& ctx, const Draw& header, const Draw& list, const Draw* footer);

  std::string salt_;
  std::optional<std::string> label_;
  std::string selected_;
  std::optional<float> width_, height_;
  std::optional<CloseBehavior> close_;
  std::optional<bool> wrap_;
  IconPainter icon_;
  TextPainter text_;
};

}  // namespace vt::ui::combo
