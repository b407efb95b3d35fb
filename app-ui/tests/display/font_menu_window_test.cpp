// The program on Xvfb with text selected in a frame: at each window size of a table, the family
// field of the Properties panel's Character section clicked with xdotool opens the font menu, part of a family's name typed into
// its search highlights the first family that matches, a preview is painted on that row, and
// Return puts the family on the selected text, as the selection's attributes report. A preview's
// pixels are the line renderer's, composited as premultiplied colour.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "app-ui/chrome/font_menu/menu.h"
#include "app-ui/tests/display/program_kit.h"
#include "app-ui/kit/theme/tokens.h"
#include "fonts/db.h"
#include "render/glyphs.h"

namespace vt::app_ui {
namespace {

/// The family the menu highlights, from its "font_highlight:" field, with the row's rectangle.
std::optional<std::pair<std::string, std::array<double, 4>>> highlighted(const Json& inspected) {
  for (const Json& f : inspected["panelFields"]) {
    const std::string id = f["id"];
    if (id.starts_with("font_highlight:"))
      return std::pair(id.substr(15), std::array<double, 4>{f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]});
  }
  return std::nullopt;
}

std::string selected_family(Program& p) {
  const Json a = p.command("type.selectionAttrs");
  return a.is_object() && a["chars"]["fontFamily"].is_string() ? a["chars"]["fontFamily"].get<std::string>() : "";
}

/// Pixels in the rectangle that differ from its first by more than a faint tint.
int inked(const images::codec::Image& shot, int x0, int y0, int w, int h) {
  if (x0 < 0 || y0 < 0 || x0 + w > int(shot.width) || y0 + h > int(shot.height)) return 0;
  const auto at = [&](int x, int y) { return (std::size_t(y) * shot.width + x) * 4; };
  const std::size_t first = at(x0, y0);
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(shot.data[at(x, y) + c]) - int(shot.data[first + c])) > 60) {
          ++n;
          break;
        }
  return n;
}

/// Opens the font menu from the Character section's family field and types `typed` into its
/// search; the highlighted family and its row once it starts with `prefix`.
std::optional<std::pair<std::string, std::array<double, 4>>> searched(Program& p, const char* typed, const char* prefix) {
  std::optional<std::array<double, 4>> last;
  const Json shown = p.settled([&](const Json& i) {
    const std::optional<std::array<double, 4>> now = field(i, "font_family");
    return now && std::exchange(last, now) == now;
  });
  const std::optional<std::array<double, 4>> family_field = field(shown, "font_family");
  EXPECT_TRUE(family_field) << shown["panelFields"].dump();
  if (!family_field) return std::nullopt;
  click_centre(p, *family_field);
  // The field is asked about only once the click's frames are drawn.
  p.frames();
  if (!field(p.settled([](const Json& i) { return field(i, "font_search").has_value(); }), "font_search")) {
    ADD_FAILURE() << "the menu did not open";
    return std::nullopt;
  }
  paced(p, fmt::format("xdotool type --window {0} '{1}'", p.window, typed));
  return highlighted(p.settled([&](const Json& i) {
    const auto h = highlighted(i);
    return h && h->first.starts_with(prefix);
  }));
}

TEST(FontMenuWindow, PartOfAFamilyTypedInTheSearchHighlightsItAndReturnAppliesIt) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  ASSERT_TRUE(text_frame(p, Json::array({40.0, 40.0, 300.0, 200.0})));
  p.command("tool.select", Json{{"tool", "type"}});
  p.command("text.insert", Json{{"text", "The quick brown fox"}});
  p.command("edit.selectAll");
  struct Step {
    int width, height;
    const char* typed;
    const char* family_prefix;
  };
  constexpr std::array<Step, 3> k_steps{{{1280, 800, "dej", "DejaVu"},
                                         {1440, 900, "dejavu serif", "DejaVu Serif"},
                                         {1600, 1000, "dejavu sans m", "DejaVu Sans Mono"}}};
  for (const Step& s : k_steps) {
    SCOPED_TRACE(fmt::format("{}×{} '{}'", s.width, s.height, s.typed));
    ASSERT_TRUE(p.resize(s.width, s.height));
    const auto h = searched(p, s.typed, s.family_prefix);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->first.starts_with(s.family_prefix)) << h->first;
    // The row shows its label and, right of the middle, a rendered preview.
    p.settled([](const Json&) { return true; });
    const std::optional<images::codec::Image> shot = read_png(p.screenshot(fmt::format("menu-{}.png", s.width)));

    ASSERT_TRUE(shot);
    const auto [x, y, w, hh] = h->second;
    // The menu stays inside the window though the field stands near its right edge.
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x + w, s.width);
    const int preview_x = int(x + std::max(0.42 * w, 190.0));
    EXPECT_GT(inked(*shot, preview_x, int(y + 2), int(x + w - 58) - preview_x, int(hh - 4)), 20) << "no preview";
    EXPECT_GT(inked(*shot, int(x + 40), int(y + 2), 100, int(hh - 4)), 20) << "no label";
    paced(p, fmt::format("xdotool key --window {0} Return", p.window));
    std::string now;
    (void)eventually([&] { return (now = selected_family(p)) == h->first; });
    EXPECT_EQ(now, h->first) << p.result("ui.inspect")["status"].dump();
    EXPECT_FALSE(field(p.settled([](const Json& i) { return !field(i, "font_search"); }), "font_search"))
        << "the menu stayed open";
  }
}

/// The highlighted row's preview is the line renderer's picture laid over the row as premultiplied
/// colour: at the glyphs' edges, where partly covered pixels tell premultiplied from straight alpha,
/// every pixel is within 2 of it in each channel.
TEST(FontMenuWindow, APreviewIsTheRenderedLineLaidOverItsRowAsPremultipliedColour) {
  Program p(R"({"language": "", "fontSample": "digits"})");
  ASSERT_TRUE(started(p));
  ASSERT_TRUE(p.resize(1440, 900));
  p.command("window.brightness", Json{{"brightness", "dark"}});
  ASSERT_TRUE(text_frame(p, Json::array({40.0, 40.0, 300.0, 200.0})));
  p.command("tool.select", Json{{"tool", "type"}});
  p.command("text.insert", Json{{"text", "The quick brown fox"}});
  p.command("edit.selectAll");
  const auto h = searched(p, "dejavu serif", "DejaVu Serif");
  ASSERT_TRUE(h);
  // Previews are rendered a few a frame: the picture once two in a row agree.
  const std::optional<images::codec::Image> shot = p.settled_screenshot("preview.png");
  ASSERT_TRUE(shot);
  // The row where the pictured frame put it: the list may have gained its scroll bar since.
  const auto row = highlighted(p.result("ui.inspect"));
  ASSERT_TRUE(row && row->first == h->first);
  const auto [x, y, w, hh] = row->second;
  const theme::Tokens t = theme::Tokens::for_brightness(theme::Brightness::dark);
  const ui::Rgba8 ink = ui::to_straight(t.text);
  const std::uint32_t colour = std::uint32_t(ink.r) | std::uint32_t(ink.g) << 8 | std::uint32_t(ink.b) << 16 |
                               std::uint32_t(ink.a) << 24;
  const fonts::ScopedFonts fonts = fonts::FontDb::global().scoped(0);
  const std::string style = panels::font_menu::regular_style(fonts.styles(h->first));
  const std::uint32_t pixels = panels::font_menu::preview_pixels(panels::font_menu::sizes(1).text_size, 1.0f);
  const render::Rendered want = render::text_line(fonts, h->first, style, "0123456789", pixels, colour);
  ASSERT_GT(want.width * want.height, 0u);
  // Where the menu puts it, at one pixel a point; the positions may fall between pixels, where the
  // texture's linear filter mixes four texels, so the expected pixel mixes them alike.
  const double x0 = x + std::max(0.42 * w, 190.0), y0 = y + hh / 2.0 - double(want.height) / 2.0;
  const double clip = x + w - 58.0;
  const auto texel = [&](int tx, int ty, int c) -> double {
    if (tx < 0 || ty < 0 || tx >= int(want.width) || ty >= int(want.height)) return 0.0;
    return want.pixels[(std::size_t(ty) * want.width + std::size_t(tx)) * 4 + std::size_t(c)];
  };
  const auto sampled = [&](double u, double v, int c) {
    const int tx = int(std::floor(u)), ty = int(std::floor(v));
    const double fx = u - tx, fy = v - ty;
    return (texel(tx, ty, c) * (1 - fx) + texel(tx + 1, ty, c) * fx) * (1 - fy) +
           (texel(tx, ty + 1, c) * (1 - fx) + texel(tx + 1, ty + 1, c) * fx) * fy;
  };
  const auto at = [&](int sx, int sy) { return &shot->data[(std::size_t(sy) * shot->width + std::size_t(sx)) * 4]; };
  // The row's own fill, left of the preview.
  const std::uint8_t* back = at(int(x0) - 3, int(y + hh / 2.0));
  int edges = 0, bad = 0;
  std::string first_bad;
  for (int sy = int(std::ceil(y0)); sy < int(y0 + want.height); ++sy)
    for (int sx = int(std::ceil(x0)); sx < int(std::min(x0 + want.width, clip)); ++sx) {
      const double u = sx - x0, v = sy - y0;
      const double a = sampled(u, v, 3);
      if (a < 40.0 || a > 215.0) continue;  // inside a stroke or clear of it: alike either way
      ++edges;
      const std::uint8_t* got = at(sx, sy);
      for (int c = 0; c < 3; ++c) {
        const double expected = sampled(u, v, c) + back[c] * (255.0 - a) / 255.0;
        if (std::abs(double(got[c]) - expected) > 2.0) {
          if (!bad++) first_bad = fmt::format("({}, {}) channel {}: {} for {:.1f}", sx, sy, c, got[c], expected);
          break;
        }
      }
    }
  EXPECT_GT(edges, 100) << "glyph edges compared";
  EXPECT_EQ(bad, 0) << "of " << edges << " edge pixels; first " << first_bad << "; row at " << x << "," << y
                    << " preview at " << x0 << "," << y0;
}

}  // namespace
}  // namespace vt::app_ui
