// The frame edges of a page of many text frames in the program's window on Xvfb and Mesa's
// software renderer, kept between frames as a picture the GPU draws again where an edit changed
// it: after each edit the window's pixels are those of the same view drawn whole.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app-ui/app/app.h"
#include "app-ui/app/canvas_seams.h"
#include "app-ui/app/seams.h"
#include "app-ui/app/theme_seams.h"
#include "app-ui/canvas/render.h"
#include "app-ui/tests/display/canvas_gl_window.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "ui/offscreen.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;

struct Window : testing::CanvasGlWindow {
  explicit Window(ui::Vec2 size) : CanvasGlWindow("canvas-kept-edges", size) {}
};

/// 400 text frames in 8-point cells, overset, and a few rectangles, on one page.
doc::Document page_of_frames() {
  doc::NewDocument spec;
  spec.facing_pages = false;
  doc::Document d = doc::make_document(spec);
  for (int k = 0; k < 400; ++k) {
    const double x = 36.0 + (k % 40) * 8.0, y = 36.0 + (k / 40) * 8.0;
    (void)d.add_text_frame(doc::SpreadRef::doc_spread(0), {x, y}, {x + 7.0, y + 7.0}, d.default_layer(),
                           "Frame " + std::to_string(k) + " holds words", {});
  }
  return d;
}

TEST(CanvasKeptEdgesWindow, TheWindowAfterAnEditShowsTheEdgesAsDrawnWhole) {
  Window w({1280, 800});
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.use_language("en"));
  ASSERT_TRUE(ui::offscreen::available()) << "the renderer keeps pictures";
  w.f.app->session.add_document(engine::DocState(page_of_frames()));
  ASSERT_TRUE(w.settle());
  const doc::ItemId first = (*w.f.app->session.active()->doc->spread(doc::SpreadRef::doc_spread(0))->items.begin())->id;
  struct Edit {
    const char* what;
    const char* command;
    Json params;
  };
  const Edit edits[] = {
      {"a point to the right", "transform.move", Json{{"ids", {first.value}}, {"dx", 1.0}, {"dy", 0.0}}},
      {"a fraction of a point down", "transform.move", Json{{"ids", {first.value}}, {"dx", 0.0}, {"dy", 0.37}}},
      {"a frame made among them", "frame.create", Json{{"spread", 0}, {"rect", {100.5, 60.25, 109.0, 69.0}}}},
      {"the first taken away", "edit.clear", Json{{"ids", {first.value}}}},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    const auto done = w.f.app->run(e.command, e.params);
    ASSERT_TRUE(done) << done.error();
    ASSERT_TRUE(w.settle());
    const ui::Image after = w.program_frame().first;
    // The same view again after another, which draws the edges whole.
    const app_ui::state::View view = *w.f.app->view();
    w.f.app->view_mut()->zoom = view.zoom * 1.5;
    ASSERT_TRUE(w.settle());
    *w.f.app->view_mut() = view;
    ASSERT_TRUE(w.settle());
    const ui::Image whole = w.program_frame().first;
    EXPECT_EQ(testing::differing(after, whole), 0u);
  }
}

}  // namespace
}  // namespace vt::app_ui
