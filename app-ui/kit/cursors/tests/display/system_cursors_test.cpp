// The system cursors in a real SDL window on Xvfb: every shape is made from the Adwaita theme and
// shown, the hidden shape hides the pointer, and a shape the theme lacks falls back to SDL's own
// cursor of its kind.

#include <gtest/gtest.h>

#include <SDL.h>

#include "app-ui/kit/cursors/system.h"
#include "shell/tests/display/gl_window.h"

namespace vt::app_ui::cursors {
namespace {

TEST(SystemCursorsOnScreen, EveryShapeComesFromTheThemeAndHiddenHidesThePointer) {
  shell::testing::GlWindow w("cursors", {200, 150});
  ASSERT_TRUE(w.ok());
  SystemCursors cursors;
  for (std::size_t i = 0; i < ui::k_cursor_icons; ++i) {
    const auto icon = static_cast<ui::CursorIcon>(i);
    SCOPED_TRACE(i);
    cursors.apply(icon);
    if (icon == ui::CursorIcon::hidden) {
      EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
      EXPECT_EQ(cursors.source(icon), Source::none);
      continue;
    }
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(cursors.source(icon), Source::theme);
  }
  // Made once: showing a shape again keeps the cursor it made.
  cursors.apply(ui::CursorIcon::text);
  SDL_Cursor* text = SDL_GetCursor();
  cursors.apply(ui::CursorIcon::move);
  cursors.apply(ui::CursorIcon::text);
  EXPECT_EQ(SDL_GetCursor(), text);
}

std::span<const std::string_view> missing(ui::CursorIcon) noexcept {
  static constexpr std::string_view k_none[] = {"vellumtrove-no-such-cursor"};
  return k_none;
}

TEST(SystemCursorsOnScreen, AShapeTheThemeLacksFallsBackToSdlsOwn) {
  shell::testing::GlWindow w("cursors", {200, 150});
  ASSERT_TRUE(w.ok());
  SystemCursors cursors(k_default_size, missing);
  for (const ui::CursorIcon icon : {ui::CursorIcon::text, ui::CursorIcon::zoom_in, ui::CursorIcon::not_allowed}) {
    cursors.apply(icon);
    EXPECT_EQ(cursors.source(icon), Source::sdl_system);
    EXPECT_NE(SDL_GetCursor(), nullptr);
  }
}

}  // namespace
}  // namespace vt::app_ui::cursors
