#pragma once
// The system cursors of the window: each pointer shape drawn from the Adwaita cursor theme
// through libXcursor (which reads the theme's files and needs no display), made into an SDL
// colour cursor once and kept; a shape the theme lacks, or an image SDL refuses, falls back to
// SDL's own system cursor of the nearest kind. The loader is apart from SDL so that it can be
// checked without a window.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/toolkit.h"

struct SDL_Cursor;

namespace vt::app_ui::cursors {

inline constexpr std::string_view k_theme = "Adwaita";
/// The nominal size asked of the theme unless XCURSOR_SIZE gives one (8 to 256).
inline constexpr int k_default_size = 24;

/// The theme's names for a shape, first choice first; none for `hidden`.
[[nodiscard]] std::span<const std::string_view> theme_names(ui::CursorIcon icon) noexcept;

/// A cursor image: premultiplied ARGB pixels, rows top to bottom, with its hot spot.
struct CursorImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t hot_x = 0;
  std::uint32_t hot_y = 0;
  std::vector<std::uint32_t> argb;
  /// The theme name it was found under.
  std::string_view name;
};

/// The theme's image under the first of `names` it has, at a nominal size; none when it has none
/// of them or the image is empty, larger than 1024 pixels a side or has its hot spot outside it.
/// A theme that is not installed reads as the system's default theme.
[[nodiscard]] std::optional<CursorImage> load_named_image(std::span<const std::string_view> names, int size,
                                                          std::string_view theme = k_theme);
/// The image of a shape under its theme names.
[[nodiscard]] std::optional<CursorImage> load_theme_image(ui::CursorIcon icon, int size, std::string_view theme = k_theme);

/// The size to ask the theme for: XCURSOR_SIZE when it is a whole number of 8 to 256, else 24.
[[nodiscard]] int theme_size() noexcept;

/// Where a shape's cursor came from.
enum class Source : std::uint8_t { none, theme, sdl_system };

/// The window's cursors, made on first use per shape. Only the thread that owns SDL's video
/// subsystem may use it, between its start and its end.
class SystemCursors {
 public:
  using Names = std::span<const std::string_view> (*)(ui::CursorIcon) noexcept;
  /// `names` gives the theme names looked for per shape.
  explicit SystemCursors(int size = theme_size(), Names names = theme_names) : size_(size), names_(names) {}
  ~SystemCursors();
  SystemCursors(const SystemCursors&) = delete;
  SystemCursors& operator=(const SystemCursors&) = delete;

  /// Shows `icon` (hides the pointer for `hidden`); does nothing when it is already shown.
  void apply(ui::CursorIcon icon);
  [[nodiscard]] Source source(ui::CursorIcon icon) const noexcept { return sources_[static_cast<std::size_t>(icon)]; }

 private:
  SDL_Cursor* cursor(ui::CursorIcon icon);

  int size_;
  Names names_;
  std::array<SDL_Cursor*, ui::k_cursor_icons> cache_{};
  std::array<Source, ui::k_cursor_icons> sources_{};
  std::optional<ui::CursorIcon> shown_;
};

}  // namespace vt::app_ui::cursors
