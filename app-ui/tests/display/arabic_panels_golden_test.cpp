// The Gradient and Color panels and a text field in Arabic drawn through the real GL renderer on
// Xvfb with the pinned fonts, against goldens, in windows of three sizes: the captions, buttons,
// list entries, combo faces and the field's contents show joined and in reading order, the same
// picture wherever the window's size puts them (they stand at its top-right corner). At most 0.2 %
// of the pixels may differ by more than 8 in a channel (the text is small: unjoined letters change
// about 1 %). VT_UPDATE_GOLDENS=1 writes the goldens instead.

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "app-ui/app/app.h"
#include "app-ui/panels/color_panel.h"
#include "app-ui/panels/gradient_panel.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/tests/display/golden.h"
#include "app-ui/tests/pinned_fonts.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "engine/families.h"
#include "engine/session.h"
#include "shell/tests/display/gl_window.h"
#include "ui/scopes.h"
#include "ui/theme.h"

namespace vt::app_ui {
namespace {

using namespace std::chrono_literals;

constexpr ui::Vec2 k_panel{300, 120};
constexpr float k_margin = 10.0f;
constexpr int k_channel_tolerance = 8;
constexpr double k_pixel_share = 0.002;

const std::filesystem::path k_goldens = std::filesystem::path(VT_TESTDATA_DIR) / "arabic_panels";

/// `size` of a captured frame from `at`.
ui::Image cut(const ui::Image& shot, ui::Vec2 at, ui::Vec2 size) {
  ui::Image out{std::uint32_t(size.x), std::uint32_t(size.y), {}};
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const auto* row = &shot.rgba[((std::size_t(at.y) + y) * shot.width + std::size_t(at.x)) * 4];
    out.rgba.insert(out.rgba.end(), row, row + std::size_t(out.width) * 4);
  }
  return out;
}

struct Window : shell::testing::GlWindow {
  explicit Window(ui::Vec2 size) : GlWindow("arabic panels", size), size(size) {}
  ui::Vec2 size;
  /// Where the panel stands: the window's top-right corner.
  [[nodiscard]] ui::Vec2 corner() const { return {size.x - k_panel.x - k_margin, k_margin}; }

  template <class Draw>
  ui::Image frame(Draw draw) {
    tk->begin_frame(window->gather(0ms), window->record().facts());
    tk->begin_pass(1.0f / 60.0f);
    {
      const ui::Vec2 at = corner();
      ImGui::SetNextWindowPos({at.x, at.y});
      ImGui::SetNextWindowSize({k_panel.x, k_panel.y});
      const ui::scope::Window w("panel", nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                    ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                    ImGuiWindowFlags_NoScrollbar);
      ui::Area area{*tk, {at, {at.x + k_panel.x, at.y + k_panel.y}}};
      draw(area);
    }
    while (tk->end_pass()) tk->begin_pass(1.0f / 60.0f);
    renderer->draw(tk->draw_data(), ui::theme::k_surface_clear, std::uint32_t(size.x), std::uint32_t(size.y));
    gl->swap();
    tk->end_frame();
    return renderer->capture();
  }
};

/// Two fields over Arabic texts, neither being edited: the toolkit would draw them letter by letter
/// in logical order.
void fields(ui::Area& area) {
  ui::Context& ctx = area.context;
  static std::string name = "تقرير السنة المالية";
  static std::string cut_short = "لا شيء في التقرير السنوي للشركة العربية";
  ImGui::SetNextItemWidth(260.0f);
  (void)rtl::text_field(ctx, "##name", name);
  ImGui::SetNextItemWidth(120.0f);
  (void)rtl::text_field(ctx, "##cut", cut_short);
}

struct Size {
  int width = 0, height = 0;
  friend void PrintTo(const Size& s, std::ostream* out) { *out << s.width << " × " << s.height; }
};

class ArabicScreen : public ::testing::TestWithParam<Size> {};

TEST_P(ArabicScreen, PanelsAndFieldsMatchTheirGoldensWhereverTheWindowPutsThem) {
  Window w({float(GetParam().width), float(GetParam().height)});
  ASSERT_TRUE(w.ok());
  theme::FontInstaller installer(theme::pinned::db(), fonts::k_plait_fonts, theme::pinned::toolkit());
  ASSERT_TRUE(installer.install(*w.tk, "ar"));
  theme::apply(*w.tk, theme::Tokens::for_brightness(theme::k_brightnesses.front()));
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  VellumtroveApp& app = *f.app;
  app.state.language = "ar";
  using Json = base::json::Value;
  const auto opened = app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}});
  ASSERT_TRUE(opened) << opened.error();
  const auto made = app.run("frame.create", Json{{"spread", 0}, {"rect", Json::array({100.0, 100.0, 300.0, 300.0})}});
  ASSERT_TRUE(made) << made.error();
  const auto chosen = app.run("selection.set", Json{{"ids", Json::array({(*made)["id"]})}});
  ASSERT_TRUE(chosen) << chosen.error();
  struct Panel {
    const char* name;
    std::function<void(ui::Area&)> show;
  };
  for (const Panel& p : {Panel{"gradient", [&](ui::Area& a) { panels::swatches::gradient_panel(app, a); }},
                         Panel{"color", [&](ui::Area& a) { panels::swatches::color_panel(app, a); }},
                         Panel{"fields", fields}}) {
    SCOPED_TRACE(p.name);
    ui::Image shot;
    // The first frames lay the window out and bake the glyphs asked for; the picture settles after.
    for (int i = 0; i < 4; ++i) shot = w.frame(p.show);
    ASSERT_EQ(shot.width, std::uint32_t(w.size.x));
    ASSERT_EQ(shot.height, std::uint32_t(w.size.y));
    testing::expect_golden(cut(shot, w.corner(), k_panel), k_goldens / (std::string(p.name) + "_ar.png"),
                           k_channel_tolerance, k_pixel_share);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ArabicScreen,
                         ::testing::Values(Size{1024, 768}, Size{1600, 1000}, Size{1920, 1080}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace vt::app_ui
