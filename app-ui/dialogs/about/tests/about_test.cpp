// The About window on a headless toolkit: its widths per tab, the credits area, the links row,
// clicks on a link and on an application, the mark's texture and the chat icon's dots.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

#include "app-ui/dialogs/about/about.h"
#include "app-ui/dialogs/about/credits.h"
#include "app-ui/app/app.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/record.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/tests/app_kit.h"
#include "engine/links.h"
#include "ui/memory.h"
#include "ui/painter.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::about {
namespace {

using namespace vt::ui::testing;

TEST(About, Measures) {
  EXPECT_EQ(window_width(0), 460.0f);
  EXPECT_EQ(window_width(1), 640.0f);
  EXPECT_EQ(window_width(2), 640.0f);
  const std::pair<float, float> heights[] = {
      {200, 160}, {1000, 400}, {400, 280}, {228.6f, 160.02f}, {571.4f, 399.98f}};
  for (const auto& [content, height] : heights) EXPECT_NEAR(credits_height(content), height, 1e-3) << content;
  // The links row gets no indent in a window narrower than 330 points; otherwise half the rest,
  // in 1/32 points.
  EXPECT_EQ(centring_indent(300, k_links_row), 0.0f);
  EXPECT_EQ(centring_indent(330, k_links_row), 0.0f);
  EXPECT_EQ(centring_indent(400, k_links_row), 35.0f);
  EXPECT_EQ(centring_indent(331.01f, k_links_row), 0.5f);
}

TEST(About, MarkSideAndPixels) {
  EXPECT_EQ(mark_side({{0, 0}, {2, 2}}, 1.0f), 8u);
  EXPECT_EQ(mark_side({{0, 0}, {72, 90}}, 2.0f), 144u);
  EXPECT_EQ(mark_side({{0, 0}, {2000, 2000}}, 1.0f), 1024u);
  EXPECT_EQ(mark_side({{0, 0}, {72, 72}}, 1.5f), 108u);
  // The mark covers part of its square in its colour and leaves the corners clear.
  const ui::Image mark = draw_mark(64, k_mark_colour);
  ASSERT_EQ(mark.rgba.size(), 64u * 64 * 4);
  std::size_t covered = 0;
  for (std::size_t i = 0; i < mark.rgba.size(); i += 4)
    if (mark.rgba[i + 3] == 255) {
      ++covered;
      EXPECT_EQ(mark.rgba[i], 0x4E);
      EXPECT_EQ(mark.rgba[i + 2], 0xFB);
    }
  EXPECT_GT(covered, 64u * 64 / 4);
  EXPECT_LT(covered, 64u * 64 * 3 / 4);
  EXPECT_EQ(mark.rgba[3], 0);
  // A half-transparent colour is stored straight: its components divided by its alpha.
  const ui::Image half = draw_mark(64, {0x27, 0x3E, 0x7E, 0x80});
  for (std::size_t i = 0; i < half.rgba.size(); i += 4)
    if (half.rgba[i + 3] == 0x80) {
      EXPECT_EQ(half.rgba[i], 78);
      EXPECT_EQ(half.rgba[i + 2], 251);
      break;
    }
}

/// The colours of the dots a chat icon drawn in `colour` paints: the fills other than its own colour.
std::vector<ui::Rgba8> dot_fills(ui::Premul colour) {
  icons::Recording recording;
  ui::Painter painter(recording, 1.0f, {{0, 0}, {100, 100}});
  paint_chat_icon(painter, colour, {50, 50}, 40);
  std::vector<ui::Rgba8> dots;
  for (const icons::Op& op : recording.ops)
    if (op.colour != ui::to_straight(colour)) dots.push_back(op.colour);
  return dots;
}

TEST(About, ChatIconDotsStandApartFromTheIcon) {
  // Drawn in white, two dots in the community blue; drawn in that blue, two white ones.
  const std::vector<ui::Rgba8> on_white = dot_fills(k_white), on_blue = dot_fills(k_community);
  ASSERT_FALSE(on_white.empty());
  ASSERT_FALSE(on_blue.empty());
  for (const ui::Rgba8 c : on_white) EXPECT_EQ(c, ui::to_straight(k_community));
  for (const ui::Rgba8 c : on_blue) EXPECT_EQ(c, ui::to_straight(k_white));
  EXPECT_EQ(chat_dot_colour(k_white), k_community);
  EXPECT_EQ(chat_dot_colour(k_community), k_white);
  EXPECT_EQ(chat_dot_colour({0, 0, 0, 255}), k_white);
  // Either side of half luminance.
  EXPECT_EQ(chat_dot_colour({0x80, 0x80, 0x80, 0xFF}), k_community);
  EXPECT_EQ(chat_dot_colour({0x7F, 0x7F, 0x7F, 0xFF}), k_white);
}

/// The window over a headless toolkit with a texture store, for an object over the program's
/// registry.
struct AboutRun {
  Harness h;
  ui::FakeTextures textures;
  kit::AppFixture f;
  AboutRun() {
    h.tk.set_textures(&textures);
    f.app->state.about = true;
  }
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] {
      ui::Area area{h.tk, {{0, 0}, {800, 600}}};
      show(*f.app, area);
    });
  }
  /// Frames until the window sits where its measured size centres it.
  void settle() {
    for (int i = 0; i < 4; ++i) frame();
  }
  const Layout& layout() {
    const Layout* l = last_layout(h.tk);
    EXPECT_NE(l, nullptr);
    static const Layout none;
    return l ? *l : none;
  }
  void click(std::string_view item) {
    const std::optional<ui::Rect> r = layout().find(item);
    ASSERT_TRUE(r) << item;
    const ui::Vec2 p{(r->min.x + r->max.x) / 2, (r->min.y + r->max.y) / 2};
    frame({move_to(p)});
    frame({press(p)});
    frame({release(p)});
  }
};

TEST(About, WidthFollowsTheTab) {
  AboutRun run;
  run.settle();
  EXPECT_EQ(run.layout().window.width(), 460.0f);
  run.click("tab.1");
  EXPECT_EQ(run.f.app->state.about_tab, 1);
  run.settle();
  EXPECT_EQ(run.layout().window.width(), 640.0f);
  run.click("tab.0");
  run.settle();
  EXPECT_EQ(run.layout().window.width(), 460.0f);
}

TEST(About, RightToLeftRowsRunFromTheRight) {
  for (const std::string_view language : {"", "ar"}) {
    SCOPED_TRACE(language);
    AboutRun run;
    run.f.app->state.language = std::string(language);
    run.settle();
    const Layout& l = run.layout();
    const auto x = [&](std::string_view item) { return l.find(item).value_or(ui::Rect{}).min.x; };
    const bool rtl = language == "ar";
    EXPECT_EQ(x("tab.0") > x("tab.2"), rtl);
    // The tab strip starts at the left edge, or ends at the right one.
    EXPECT_EQ(x("tab.0") - l.window.min.x < 20, !rtl);
    EXPECT_EQ(l.window.max.x - l.find("tab.0").value_or(ui::Rect{}).max.x < 20, rtl);
    EXPECT_EQ(x("link.appPage") > x("link.issues"), rtl);
    EXPECT_EQ(x("app.lumenwicks") > x("app.shimmerloft"), rtl);
  }
}

TEST(About, TextsTakeTheRightToLeftPathInArabic) {
  // In Arabic each text is laid out once through the right-to-left cache, then served from it; in
  // English none needs it.
  const std::string_view about_texts[] = {"About", "Pellam Layout page", "Join the Gessovar Discord",
                                          "Open source. No telemetry.", "  Close  "};
  const std::string_view credits_texts[] = {"No contributor data was built into this copy.", "Show"};
  for (const std::string_view language : {"", "ar"}) {
    SCOPED_TRACE(language);
    AboutRun run;
    run.f.app->state.language = std::string(language);
    run.settle();
    const rtl::LayoutCache& cache = rtl::cache_of(run.h.tk);
    const auto cached = [&](std::string_view english) {
      const std::string_view shown = i18n::tr(language, english);
      return std::ranges::any_of(cache.entries, [&](const auto& e) { return e.second.galley->job.text == shown; });
    };
    if (language.empty()) {
      EXPECT_TRUE(cache.entries.empty());
      continue;
    }
    for (const std::string_view english : about_texts) {
      ASSERT_NE(i18n::tr(language, english), english) << "a translation to lay out";
      EXPECT_TRUE(cached(english)) << english;
    }
    const std::uint64_t misses = cache.misses;
    run.frame();
    EXPECT_EQ(cache.misses, misses) << "a settled frame lays nothing out again";
    run.click("tab.1");
    run.settle();
    for (const std::string_view english : credits_texts) EXPECT_TRUE(cached(english)) << english;
  }
}

TEST(About, LinkRunsItsCommandOnce) {
  AboutRun run;
  run.settle();
  const std::size_t before = run.f.app->state.pending_urls.size();
  run.click("link.github");
  ASSERT_EQ(run.f.app->state.pending_urls.size(), before + 1);
  EXPECT_EQ(run.f.app->state.pending_urls.back(), engine::links::get("github").value_or("?"));
}

TEST(About, ApplicationAddsOneAddress) {
  AboutRun run;
  run.settle();
  const std::size_t before = run.f.app->state.pending_urls.size();
  run.click("app.splinewort");
  ASSERT_EQ(run.f.app->state.pending_urls.size(), before + 1);
  EXPECT_EQ(run.f.app->state.pending_urls.back(), app_address("splinewort"));
  EXPECT_TRUE(app_address("splinewort").ends_with("/apps/splinewort"));
  EXPECT_EQ(app_address("splinewort").find("//apps"), std::string::npos);
}

TEST(About, CloseAndEscapeClearTheFlag) {
  AboutRun run;
  run.settle();
  run.click("close");
  EXPECT_FALSE(run.f.app->state.about);
  run.f.app->state.about = true;
  run.settle();
  run.frame({key("Escape")});
  run.frame();
  EXPECT_FALSE(run.f.app->state.about);
}

TEST(About, TheSortComboChoosesAKeyWithItsDefaultDirection) {
  AboutRun run;
  run.f.app->state.about_tab = 1;
  run.settle();
  const auto view = [&] { return run.h.tk.memory().temporary_or(ui::MemoryId::of("credits_view"), credits::View{}); };
  ASSERT_EQ(view().key, credits::SortKey::first_commit) << "in the order they joined";
  EXPECT_FALSE(run.layout().find("credits_sort.0")) << "the list is shut";
  // Counts sort descending, names and time stamps ascending, whatever the direction was before.
  const std::pair<std::uint8_t, bool> choices[] = {{2, false}, {0, true}, {5, false}};
  for (const auto& [key, ascending] : choices) {
    SCOPED_TRACE(int(key));
    run.click("credits_sort");
    run.frame();
    ASSERT_TRUE(run.layout().find("credits_sort.9")) << "the list holds all ten keys";
    run.click(fmt::format("credits_sort.{}", key));
    run.frame();
    EXPECT_EQ(view().key, static_cast<credits::SortKey>(key));
    EXPECT_EQ(view().ascending, ascending);
    EXPECT_FALSE(run.layout().find("credits_sort.0")) << "choosing shuts the list";
  }
}

TEST(About, LinksShowThePointingHandWhileHovered) {
  AboutRun run;
  run.settle();
  for (const std::string_view item : {"link.github", "community", "app.splinewort"}) {
    SCOPED_TRACE(item);
    const ui::Rect r = run.layout().find(item).value_or(ui::Rect{});
    run.frame({move_to({(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2})});
    run.frame();
    EXPECT_EQ(run.h.tk.cursor_icon(), ui::CursorIcon::pointing_hand);
    run.frame({move_to({r.min.x + 1, r.max.y + 30})});
    run.frame();
    EXPECT_EQ(run.h.tk.cursor_icon(), ui::CursorIcon::arrow);
  }
}

TEST(About, MarkTextureIsCachedBySide) {
  AboutRun run;
  run.settle();
  run.frame();
  // The 72-point mark at one pixel per point: one texture of 72 pixels, made once.
  EXPECT_EQ(run.textures.count(), 1u);
  run.h.frame({}, [&] { paint_mark(run.h.tk, {{0, 0}, {2, 2}}, k_mark_colour); });
  EXPECT_EQ(run.textures.count(), 2u);
  // A 2 × 2-point mark at one pixel per point is drawn from an 8-pixel texture.
  std::vector<std::uint32_t> sides;
  for (ui::TextureId id = 1; id <= 8; ++id)
    if (const ui::Image* image = run.textures.image(id)) sides.push_back(image->width);
  EXPECT_EQ(sides, (std::vector<std::uint32_t>{72, 8}));
}

}  // namespace
}  // namespace vt::app_ui::about
