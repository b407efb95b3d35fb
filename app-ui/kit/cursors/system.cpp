/*
 * Turns a pointer shape into an SDL cursor and shows it. `apply` asks `cursor`, which looks up the
 * shape's theme names, loads the first usable image through libXcursor and hands it to SDL, or
 * takes SDL's own cursor if any of that fails. Results are kept in arrays indexed by the shape's
 * enum value, with `sources_` marking which slots are settled.
 */
#include "app-ui/kit/cursors/system.h"

#include <SDL.h>
#include <X11/Xcursor/Xcursor.h>

#include <charconv>
#include <cstdlib>
#include <string>

namespace vt::app_ui::cursors {
namespace {

using I = ui::CursorIcon;

constexpr std::uint32_t k_max_side = 1024;

// The CSS names Adwaita files its cursors under, then the X11 core names it links to them.
constexpr std::string_view k_arrow[] = {"default", "left_ptr"};
constexpr std::string_view k_move[] = {"move", "fleur"};
constexpr std::string_view k_crosshair[] = {"crosshair", "cross"};
constexpr std::string_view k_resize_h[] = {"ew-resize", "sb_h_double_arrow"};
constexpr std::string_view k_resize_v[] = {"ns-resize", "sb_v_double_arrow"};
constexpr std::string_view k_nw_se[] = {"nwse-resize", "bd_double_arrow"};
constexpr std::string_view k_ne_sw[] = {"nesw-resize", "fd_double_arrow"};
// The second name is the one `k_resize_h` also ends with, so a theme without "col-resize" may show
// both shapes alike.
constexpr std::string_view k_column[] = {"col-resize", "sb_h_double_arrow"};
constexpr std::string_view k_text[] = {"text", "xterm"};
constexpr std::string_view k_grab[] = {"grab", "openhand"};
constexpr std::string_view k_grabbing[] = {"grabbing", "closedhand"};
constexpr std::string_view k_zoom_in[] = {"zoom-in"};
constexpr std::string_view k_zoom_out[] = {"zoom-out"};
constexpr std::string_view k_copy[] = {"copy", "dnd-copy"};
constexpr std::string_view k_alias[] = {"alias", "dnd-link"};
constexpr std::string_view k_no_drop[] = {"no-drop", "dnd-no-drop"};
constexpr std::string_view k_not_allowed[] = {"not-allowed", "crossed_circle"};
constexpr std::string_view k_pointing_hand[] = {"pointer", "hand2"};

// Shapes with no case here, such as `copy` and `alias`, become the plain arrow.
SDL_SystemCursor fallback(I icon) noexcept {
  switch (icon) {
    case I::move: return SDL_SYSTEM_CURSOR_SIZEALL;
    case I::crosshair:
    case I::zoom_in:
    case I::zoom_out: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case I::resize_h:
    case I::column_resize: return SDL_SYSTEM_CURSOR_SIZEWE;
    case I::resize_v: return SDL_SYSTEM_CURSOR_SIZENS;
    case I::resize_nw_se: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case I::resize_ne_sw: return SDL_SYSTEM_CURSOR_SIZENESW;
    case I::text: return SDL_SYSTEM_CURSOR_IBEAM;
    case I::grab:
    case I::grabbing:
    case I::pointing_hand: return SDL_SYSTEM_CURSOR_HAND;
    case I::no_drop:
    case I::not_allowed: return SDL_SYSTEM_CURSOR_NO;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

}  // namespace

// The spans view arrays with static storage, so they stay valid for the whole run. The empty span
// for `hidden` makes the loader find nothing.
std::span<const std::string_view> theme_names(I icon) noexcept {
  switch (icon) {
    case I::arrow: return k_arrow;
    case I::hidden: return {};
    case I::move: return k_move;
    case I::crosshair: return k_crosshair;
    case I::resize_h: return k_resize_h;
    case I::resize_v: return k_resize_v;
    case I::resize_nw_se: return k_nw_se;
    case I::resize_ne_sw: return k_ne_sw;
    case I::column_resize: return k_column;
    case I::text: return k_text;
    case I::grab: return k_grab;
    case I::grabbing: return k_grabbing;
    case I::zoom_in: return k_zoom_in;
    case I::zoom_out: return k_zoom_out;
    case I::copy: return k_copy;
    case I::alias: return k_alias;
    case I::no_drop: return k_no_drop;
    case I::not_allowed: return k_not_allowed;
    case I::pointing_hand: return k_pointing_hand;
  }
  return {};
}

std::optional<CursorImage> load_theme_image(I icon, int size, std::string_view theme) {
  return load_named_image(theme_names(icon), size, theme);
}

std::optional<CursorImage> load_named_image(std::span<const std::string_view> names, int size, std::string_view theme) {
  // Xcursor takes C strings, while a `string_view` need not end in a null, hence the copies here
  // and in the loop.
  const std::string theme_z(theme);
  for (const std::string_view name : names) {
    const std::string name_z(name);
    XcursorImage* image = XcursorLibraryLoadImage(name_z.c_str(), theme_z.c_str(), size);
    if (!image) continue;
    CursorImage out;
    // The hot spot must lie strictly inside: at width 24 it may be 0 to 23. An image that fails
    // does not end the search, as the next name is still tried.
    const bool usable = image->width > 0 && image->height > 0 && image->width <= k_max_side &&
                        image->height <= k_max_side && image->xhot < image->width && image->yhot < image->height;
    if (usable) {
      out.width = image->width;
      out.height = image->height;
      out.hot_x = image->xhot;
      out.hot_y = image->yhot;
      // The pixels belong to the Xcursor image, so they are copied before it is destroyed. The
      // size is multiplied as `size_t`, not in 32 bits.
      out.argb.assign(image->pixels, image->pixels + std::size_t{image->width} * image->height);
      // This views the caller's text and not the local copy `name_z`, which ends with the loop
      // step.
      out.name = name;
    }
    XcursorImageDestroy(image);
    if (usable) return out;
  }
  return std::nullopt;
}

int theme_size() noexcept {
  const char* text = std::getenv("XCURSOR_SIZE");
  if (!text) return k_default_size;
  const std::string_view s(text);
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // `from_chars` stops at the first character it can't use, so the end is compared as well: "24px"
  // parses as 24 but still gives the default.
  if (ec != std::errc{} || end != s.data() + s.size() || v < 8 || v > 256) return k_default_size;
  return v;
}

SystemCursors::~SystemCursors() {
  for (SDL_Cursor* c : cache_)
    if (c) SDL_FreeCursor(c);
}

SDL_Cursor* SystemCursors::cursor(I icon) {
  const auto i = static_cast<std::size_t>(icon);
  // The source, not the pointer, marks a shape as settled. A shape for which even SDL's cursor
  // could not be made keeps its null and is not tried again.
  if (sources_[i] != Source::none) return cache_[i];
  // The surface only borrows the pixels of `image`, which must therefore live until the surface is
  // freed. Its row length is in bytes: 24 pixels make 96.
  if (std::optional<CursorImage> image = load_named_image(names_(icon), size_)) {
    // SDL hands the pixels to the windowing system as they are, premultiplied as it expects them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        image->argb.data(), static_cast<int>(image->width), static_cast<int>(image->height), 32,
        static_cast<int>(image->width * 4), SDL_PIXELFORMAT_ARGB8888);
    if (surface) {
      cache_[i] = SDL_CreateColorCursor(surface, static_cast<int>(image->hot_x), static_cast<int>(image->hot_y));
      SDL_FreeSurface(surface);
    }
    if (cache_[i]) {
      sources_[i] = Source::theme;
      return cache_[i];
    }
  }
  cache_[i] = SDL_CreateSystemCursor(fallback(icon));
  sources_[i] = Source::sdl_system;
  return cache_[i];
}

void SystemCursors::apply(I icon) {
  // `shown_` starts empty, so the first call takes effect whatever the shape.
  if (shown_ == icon) return;
  shown_ = icon;
  if (icon == I::hidden) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  // If no cursor could be made, the previous one stays set. The pointer is enabled either way,
  // since the last shape may have been `hidden`.
  if (SDL_Cursor* c = cursor(icon)) SDL_SetCursor(c);
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace vt::app_ui::cursors
