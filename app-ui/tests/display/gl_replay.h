#pragma once
// Recordings of the painter replayed on the window through the desktop toolkit and the GL
// renderer, and the measure that compares what the window shows with Cairo's drawing of the same
// recording: a check of the toolkit's tessellation against an independent rasteriser.

#include <span>

#include "app-ui/kit/icons/record.h"
#include "app-ui/kit/icons/tests/cairo_replay.h"
#include "shell/tests/display/gl_window.h"
#include "ui/toolkit.h"

namespace vt::app_ui::testing {

/// The operations (text left out) drawn over black in a window filling `size`, through the toolkit's
/// draw list; the renderer's capture of the last of a few frames.
[[nodiscard]] ui::Image draw_on_screen(shell::testing::GlWindow& w, ui::Vec2 size, std::span<const icons::Op> ops);

/// How far the shot's pixels from `at` differ from Cairo's raster over black: the summed absolute
/// difference of the colour channels over the summed larger of the two, 0 where neither has ink.
[[nodiscard]] double ink_difference(const ui::Image& shot, const icons::Raster& cairo, ui::Vec2 at);

}  // namespace vt::app_ui::testing
