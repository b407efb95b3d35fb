// The system cursors from the installed Adwaita theme, read through libXcursor without a display:
// every shape the canvas asks for loads, under its first-choice name, with its hot spot inside
// the image; the theme size comes from XCURSOR_SIZE only when it is sensible.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app-ui/kit/cursors/system.h"

namespace vt::app_ui::cursors {
namespace {

TEST(SystemCursors, EveryShapeLoadsFromTheThemeWithItsHotSpotInside) {
  for (std::size_t i = 0; i < ui::k_cursor_icons; ++i) {
    const auto icon = static_cast<ui::CursorIcon>(i);
    SCOPED_TRACE(i);
    if (icon == ui::CursorIcon::hidden) {
      EXPECT_TRUE(theme_names(icon).empty());
      EXPECT_FALSE(load_theme_image(icon, k_default_size));
      continue;
    }
    const std::optional<CursorImage> image = load_theme_image(icon, k_default_size);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name, theme_names(icon).front());
    EXPECT_GT(image->width, 0u);
    EXPECT_LT(image->hot_x, image->width);
    EXPECT_LT(image->hot_y, image->height);
    EXPECT_EQ(image->argb.size(), std::size_t{image->width} * image->height);
    // Not blank.
    EXPECT_TRUE(std::any_of(image->argb.begin(), image->argb.end(), [](std::uint32_t p) { return (p >> 24) != 0; }));
  }
}

TEST(SystemCursors, TheSizeComesFromTheEnvironmentOnlyWithinBounds) {
  struct Case {
    const char* value;
    int size;
  };
  const Case cases[] = {{"32", 32}, {"8", 8}, {"256", 256}, {"7", 24}, {"257", 24}, {"48px", 24}, {"", 24}};
  const char* saved = std::getenv("XCURSOR_SIZE");
  const std::string keep = saved ? saved : "";
  for (const Case& c : cases) {
    ::setenv("XCURSOR_SIZE", c.value, 1);
    EXPECT_EQ(theme_size(), c.size) << c.value;
  }
  ::unsetenv("XCURSOR_SIZE");
  EXPECT_EQ(theme_size(), k_default_size);
  if (saved) ::setenv("XCURSOR_SIZE", keep.c_str(), 1);
}

}  // namespace
}  // namespace vt::app_ui::cursors
