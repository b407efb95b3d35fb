#pragma once
// The start screen that fills the canvas area while no document is active: the welcome, the three
// ways to begin, the recent documents as cards with their stored previews and the print presets as
// cards that create a document at once.

#include <memory>
#include <string>
#include <vector>

#include "app-ui/chrome/recent_checks.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::chrome {

/// What the screen keeps between frames: the recent files' checks and their last answers.
struct StartScreen {
  explicit StartScreen(std::shared_ptr<RecentChecks> checks_) : checks(std::move(checks_)), cache(checks) {}
  std::shared_ptr<RecentChecks> checks;
  RecentCache cache;
};

/// A card or button where the last pass drew it, for the control channel's inspection.
struct ShownCard {
  std::string kind;
  std::string label;
  ui::Rect rect;
  /// The preview's rectangle when a texture was drawn.
  std::optional<ui::Rect> preview;
};
[[nodiscard]] std::vector<ShownCard> shown_cards(ui::Context& ctx);

/// The box a preview is decoded for: twice the card's preview box at the interface scale.
[[nodiscard]] engine::cmd::file::open::PreviewBox preview_box(float pixels_per_point) noexcept;

/// Draws the whole screen into the area the canvas would have used.
void start_screen(AppCore& app, ui::Area& area, StartScreen& screen);
/// The Recent files section from `at` in a column `width` wide; the height it took, 0 for no recent
/// files.
float recent_files(AppCore& app, ui::Context& ctx, StartScreen& screen, ui::Vec2 at, float width, bool rtl);

}  // namespace vt::app_ui::chrome
