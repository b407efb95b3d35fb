// The GL layer on Xvfb and Mesa's software renderer: premultiplied quads blend exactly, captures
// are opaque and match what the X server shows, a frame drawn straight to the window shows what a
// kept one does, and textures patch in place.

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>

#include "gl_window.h"
#include "xwd.h"

namespace vt::shell::gpu {
namespace {

using namespace std::chrono_literals;

// Where the window is put on the X screen. Screen dumps cover more than the window, so comparisons
// shift by this: window pixel (0, 0) is screen pixel (50, 40).
constexpr ui::Vec2 k_at{50, 40};
constexpr ui::Vec2 k_size{400, 300};

// Check `ok()` before calling `frame`: when the base constructor gives up early, the toolkit or
// renderer is still null and `frame` dereferences both.
struct Window : testing::GlWindow {
  Window() : GlWindow("gl test", k_size, k_at) {}

  /// One frame painting with `paint`, drawn over `clear` and presented.
  template <class Paint>
  ui::Image frame(ui::Premul clear, Paint paint, bool keep = true) {
    tk->begin_frame(window->gather(0ms), window->record().facts());
    tk->begin_pass(1.0f / 60.0f);
    {
      // The foreground list belongs to no ImGui window, so the test's shapes need no Begin/End and
      // no window background lies under them.
      ui::DrawListTarget target(*ImGui::GetForegroundDrawList(), tk->imgui().font());
      ui::Painter painter(target, 1.0f, {{0, 0}, k_size});
      paint(painter);
    }
    tk->end_pass();
    renderer->draw(tk->draw_data(), clear, std::uint32_t(k_size.x), std::uint32_t(k_size.y), nullptr, keep);
    gl->swap();
    // Waits until the GL commands issued so far are complete, because some tests dump the screen
    // as soon as this returns.
    glFinish();
    tk->end_frame();
    return renderer->capture();
  }
};

// A `w` by `h` image of one colour, four bytes a pixel with no row padding. Scaling or filtering
// such a texture cannot change its colour, so probes inside a quad can ask for exact values.
ui::Image flat(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> px) {
  ui::Image img{w, h, {}};
  for (std::uint32_t i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), px.begin(), px.end());
  return img;
}

// Coordinates are not checked against the image. In a 400-wide capture, (60, 60) starts at byte
// (60 * 400 + 60) * 4 = 96240.
std::array<int, 4> pixel(const ui::Image& img, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &img.rgba[(std::size_t(y) * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(GlLayer, APremultipliedQuadReadsBackExactly) {
  Window w;
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.gl->alpha_bits(), 0) << "the window's framebuffer has no alpha";
  const ui::Image half = flat(4, 4, {64, 32, 16, 128});  // premultiplied: 50 % of (128, 64, 32)
  // The same bytes are uploaded twice and differ only in the alpha mode they are declared and
  // drawn with, so a difference between the two quads comes from that mode.
  const ui::TextureId premul = *w.renderer->textures().create(half, ui::Alpha::premultiplied);
  const ui::TextureId straight = *w.renderer->textures().create(half, ui::Alpha::straight);
  const ui::Image shot = w.frame({0, 0, 0, 255}, [&](ui::Painter& p) {
    p.image(premul, {{10, 10}, {110, 110}}, {{0, 0}, {1, 1}}, {255, 255, 255, 255}, ui::Alpha::premultiplied);
    p.image(straight, {{200, 10}, {300, 110}}, {{0, 0}, {1, 1}}, {255, 255, 255, 255}, ui::Alpha::straight);
  });
  ASSERT_EQ(shot.width, std::uint32_t(k_size.x));
  EXPECT_EQ(pixel(shot, 60, 60), (std::array<int, 4>{64, 32, 16, 255})) << "one times the colour over black";
  const auto s = pixel(shot, 250, 60);
  // Red by hand: straight blending multiplies by alpha once more, 64 * 128 / 255 = 32, while the
  // premultiplied quad adds its 64 unscaled to black.
  EXPECT_NEAR(s[0], 32, 1) << "straight blending halves it again: the premultiplied path is not this one";
  EXPECT_EQ(pixel(shot, 150, 150), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST(GlLayer, ErrorFlagsAreReadOnTheFirstFrameAndEveryThirtiethOnly) {
  Window w;
  ASSERT_TRUE(w.ok());
  // GL can hold several error flags and `glGetError` clears one a call, so it is repeated until
  // none is left from setting up the window.
  while (glGetError() != GL_NO_ERROR) {
  }
  // A flag left set shows whether `lost` read the flags in that frame.
  const auto drained_in_frame = [&] {
    // An unknown capability changes no GL state and only records GL_INVALID_ENUM, which makes it a
    // harmless marker.
    glEnable(GLenum(0xFFFF));
    EXPECT_EQ(w.gl->lost(), std::nullopt) << "an invalid enum is no lost context";
    const bool drained = glGetError() == GL_NO_ERROR;
    // Where `lost` left the flag alone, it must go before the next call sets its own. Each call of
    // this lambda calls `lost` once, which is what counts as a frame here; nothing is drawn.
    while (glGetError() != GL_NO_ERROR) {
    }
    return drained;
  };
  EXPECT_TRUE(drained_in_frame()) << "frame 0";
  for (std::uint32_t frame = 1; frame < 30; ++frame) EXPECT_FALSE(drained_in_frame()) << "frame " << frame;
  EXPECT_TRUE(drained_in_frame()) << "frame 30";
  EXPECT_FALSE(drained_in_frame()) << "frame 31";
}

TEST(GlLayer, CapturesAreOpaqueWhateverTheClearAlphaAndMatchTheScreen) {
  Window w;
  ASSERT_TRUE(w.ok());
  const ui::Image shot = w.frame({40, 80, 120, 180}, [](ui::Painter& p) {
    p.fill_rect({{20, 20}, {220, 120}}, {200, 100, 50, 255});
    p.fill_rect({{100, 150}, {300, 250}}, {0, 60, 0, 128});
  });
  // Starts at the first alpha byte and steps a pixel at a time, so colour channels are not looked
  // at.
  for (std::size_t i = 3; i < shot.rgba.size(); i += 4) ASSERT_EQ(shot.rgba[i], 255) << "pixel " << i / 4;
  EXPECT_EQ(pixel(shot, 5, 5), (std::array<int, 4>{40, 80, 120, 255})) << "the clear colour's own channels";

  const auto screen = testing::dump_screen();
  ASSERT_TRUE(screen) << screen.error();
  // Keeps the largest channel difference and checks it once after the loops, rather than reporting
  // a failure for each of 120000 pixels.
  int worst = 0;
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    for (std::uint32_t x = 0; x < shot.width; ++x) {
      const auto a = pixel(shot, x, y);
      const auto b = pixel(*screen, x + std::uint32_t(k_at.x), y + std::uint32_t(k_at.y));
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
    }
  }
  EXPECT_LE(worst, 1) << "the capture shows what the X server shows";
}

// Cuts the window's 400 by 300 pixels out of a screen dump, row by row from the offset `k_at`, so
// the result lines up with a capture byte for byte. The window must lie wholly on the screen; a
// failed dump's error is passed on.
std::expected<ui::Image, std::string> window_on_screen() {
  auto screen = testing::dump_screen();
  if (!screen) return screen;
  ui::Image own{std::uint32_t(k_size.x), std::uint32_t(k_size.y), {}};
  const std::size_t row = std::size_t(own.width) * 4;
  for (std::uint32_t y = 0; y < own.height; ++y) {
    const auto* from = &screen->rgba[((std::size_t(y) + std::size_t(k_at.y)) * screen->width + std::size_t(k_at.x)) * 4];
    own.rgba.insert(own.rgba.end(), from, from + row);
  }
  return own;
}

// Largest difference in red, green or blue; every fourth byte, alpha, is skipped. `b` is indexed
// by the size of `a`, so it must be at least as large.
int worst_rgb(const ui::Image& a, const ui::Image& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i)
    if (i % 4 != 3) worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
  return worst;
}

TEST(GlLayer, AFrameDrawnStraightToTheWindowShowsWhatAKeptFrameShowsAndIsNotCaptured) {
  Window w;
  ASSERT_TRUE(w.ok());
  const ui::Image half = flat(4, 4, {64, 32, 16, 128});
  const ui::TextureId premul = *w.renderer->textures().create(half, ui::Alpha::premultiplied);
  const auto paint = [&](ui::Painter& p) {
    p.fill_rect({{20, 20}, {220, 120}}, {200, 100, 50, 255});
    p.fill_rect({{100, 90}, {300, 250}}, {0, 60, 0, 128});
    p.image(premul, {{150, 30}, {390, 290}}, {{0, 0}, {1, 1}}, {255, 255, 255, 255}, ui::Alpha::premultiplied);
    p.text({30, 200}, 16.0f, ui::Premul{230, 230, 230, 255}, "Kept 0123");
  };
  const ui::Premul clear{40, 80, 120, 180};
  const ui::Image direct_capture = w.frame(clear, paint, false);
  EXPECT_FALSE(w.renderer->kept());
  EXPECT_TRUE(direct_capture.rgba.empty()) << "no frame object holds a frame drawn straight to the window";
  // Dumped before the kept frame is drawn, which replaces this picture in the window.
  const auto direct = window_on_screen();
  ASSERT_TRUE(direct) << direct.error();
  // Without this, two blank windows would pass the comparisons below. The first rectangle's red is
  // 200 against the clear's 40, a difference of 160.
  EXPECT_GT(worst_rgb(*direct, flat(direct->width, direct->height, {40, 80, 120, 255})), 100) << "something drawn";

  const ui::Image shot = w.frame(clear, paint, true);
  EXPECT_TRUE(w.renderer->kept());
  const auto kept = window_on_screen();
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_EQ(shot.rgba.size(), direct->rgba.size());
  EXPECT_EQ(worst_rgb(*kept, *direct), 0) << "the window shows the same picture either way";
  EXPECT_EQ(worst_rgb(shot, *direct), 0) << "the capture is what the window showed when drawn straight";
}

TEST(GlLayer, TexturesPatchInPlaceAndRefuseWhatTheFakeStoreRefuses) {
  Window w;
  ASSERT_TRUE(w.ok());
  GlTextures& store = w.renderer->textures();
  EXPECT_GE(store.max_side(), 2048u);
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  EXPECT_EQ(store.max_side(), std::uint32_t(side));
  const ui::TextureId id = *store.create(flat(64, 64, {0, 0, 255, 255}), ui::Alpha::premultiplied);
  // Turns the right half red: 32 + 32 reaches the 64-texel edge exactly. Starting at 33, the next
  // patch would end at 65 and is refused.
  ASSERT_TRUE(store.update_rect(id, 32, 0, flat(32, 64, {255, 0, 0, 255})));
  EXPECT_FALSE(store.update_rect(id, 33, 0, flat(32, 64, {255, 0, 0, 255})));
  EXPECT_FALSE(store.create(flat(store.max_side() + 1, 1, {0, 0, 0, 0}), ui::Alpha::straight));
  const ui::Image shot = w.frame({0, 0, 0, 255}, [&](ui::Painter& p) {
    p.image(id, {{0, 0}, {64, 64}}, {{0, 0}, {1, 1}}, {255, 255, 255, 255}, ui::Alpha::premultiplied);
  });
  // Drawn at one texel a pixel from the origin, so window x is texel x: 10 lies in the untouched
  // blue half, 50 in the patched one.
  EXPECT_EQ(pixel(shot, 10, 30), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(shot, 50, 30), (std::array<int, 4>{255, 0, 0, 255}));
}

}  // namespace
}  // namespace vt::shell::gpu
