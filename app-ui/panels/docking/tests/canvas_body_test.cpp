// The docking paints nothing under the canvas's body, so the canvas area must cover all of it
// opaquely itself, whatever it shows. The real canvas and window chrome run on headless ImGui over
// a body of whole pixels, and every pixel's centre is checked against the opaque fills of the
// frame's draw lists, as the renderer samples them.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app-ui/app/chrome_seams.h"
#include "app-ui/app/app.h"
#include "app-ui/app/canvas_seams.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/chrome/app_bar.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/docking/content.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/theme/tokens_internal.h"
#include "doc/new_document.h"
#include "ui/area_window.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::panel_docking {
namespace {

/// The colour's alpha (0..255) at p, interpolated over the triangle a, b, c; 0 outside it.
float alpha_at(const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c, ImVec2 p) {
  const float d = (b.pos.y - c.pos.y) * (a.pos.x - c.pos.x) + (c.pos.x - b.pos.x) * (a.pos.y - c.pos.y);
  if (d == 0.0f) return 0.0f;
  const float wa = ((b.pos.y - c.pos.y) * (p.x - c.pos.x) + (c.pos.x - b.pos.x) * (p.y - c.pos.y)) / d;
  const float wb = ((c.pos.y - a.pos.y) * (p.x - c.pos.x) + (a.pos.x - c.pos.x) * (p.y - c.pos.y)) / d;
  const float wc = 1.0f - wa - wb;
  constexpr float k_edge = -1e-4f;
  if (wa < k_edge || wb < k_edge || wc < k_edge) return 0.0f;
  const auto alpha = [](const ImDrawVert& v) { return float(v.col >> IM_COL32_A_SHIFT); };
  return wa * alpha(a) + wb * alpha(b) + wc * alpha(c);
}

/// The pixels of `body` (whole pixels, one a point) whose centre no opaque untextured triangle of
/// the draw data covers, leaving out `skip`'s list; text and pictures count as see-through.
std::vector<ImVec2> uncovered(const ImDrawData& data, const ImDrawList* skip, ui::Rect body, ImVec2 white) {
  const int x0 = int(body.min.x), y0 = int(body.min.y), w = int(body.width()), h = int(body.height());
  std::vector<bool> covered(std::size_t(w) * std::size_t(h));
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    if (&list == skip) continue;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) continue;
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert* v[3];
        for (int k = 0; k < 3; ++k) v[k] = &list.VtxBuffer[int(cmd.VtxOffset + list.IdxBuffer[int(cmd.IdxOffset + i + k)])];
        if (!std::all_of(v, v + 3, [&](const ImDrawVert* p) { return p->uv.x == white.x && p->uv.y == white.y; }))
          continue;
        const float lo_x = std::max({std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}), cmd.ClipRect.x, body.min.x});
        const float hi_x = std::min({std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}), cmd.ClipRect.z, body.max.x});
        const float lo_y = std::max({std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}), cmd.ClipRect.y, body.min.y});
        const float hi_y = std::min({std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}), cmd.ClipRect.w, body.max.y});
        for (int y = int(std::floor(lo_y)); y < int(std::ceil(hi_y)); ++y)
          for (int x = int(std::floor(lo_x)); x < int(std::ceil(hi_x)); ++x) {
            const ImVec2 centre{float(x) + 0.5f, float(y) + 0.5f};
            if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) continue;
            if (centre.x < cmd.ClipRect.x || centre.x >= cmd.ClipRect.z || centre.y < cmd.ClipRect.y ||
                centre.y >= cmd.ClipRect.w)
              continue;
            if (alpha_at(*v[0], *v[1], *v[2], centre) >= 254.5f) covered[std::size_t(y - y0) * w + (x - x0)] = true;
          }
      }
    }
  }
  std::vector<ImVec2> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!covered[std::size_t(y) * w + x]) out.push_back({float(x0 + x) + 0.5f, float(y0 + y) + 0.5f});
  return out;
}

struct Canvas {
  kit::AppFixture f{[](AppSeams& s) {
    canvas::connect(s);
    chrome::connect(s);
  }};
  ui::testing::Harness h;
  dock::BodyTable bodies;
  Canvas() {
    f.app->state.language = "";
    f.app->toolkit = &h.tk;
  }
  VellumtroveApp& app() { return *f.app; }
  void open(std::uint64_t pages) {
    doc::NewDocument spec;
    spec.pages = pages;
    app().session.add_document(engine::DocState{doc::make_document(spec)});
  }
  /// One frame of the canvas's body as the docking draws it: in a window of its own with no
  /// background, over the harness window, whose list is returned.
  const ImDrawList* frame(ui::Rect body) {
    const ImDrawList* main = nullptr;
    h.frame({}, [&] {
      main = ImGui::GetWindowDrawList();
      app().seams.canvas_begin_frame(app(), h.tk);
      const ui::scope::AreaWindow window("##body", body);
      ui::Area area{h.tk, body};
      PanelContent(app(), bodies).body("canvas", area);
    });
    return main;
  }
  /// The body's uncovered pixels once the view is fitted and the chrome has settled (three frames).
  std::vector<ImVec2> holes(ui::Rect body) {
    frame(body);
    frame(body);
    const ImDrawList* main = frame(body);
    return uncovered(*h.tk.draw_data(), main, body, ImGui::GetIO().Fonts->TexUvWhitePixel);
  }
};

struct State {
  const char* name;
  std::function<void(Canvas&)> set;
};

void view(Canvas& c, double zoom, std::array<double, 2> origin, std::uint8_t rotation = 0) {
  state::View& v = *c.app().view_mut();
  v.zoom = zoom;
  v.origin = origin;
  v.rotation = rotation;
  v.fitted = true;
}

const State k_states[] = {
    {"the start screen", [](Canvas&) {}},
    {"a fitted spread with rulers", [](Canvas& c) { c.open(3); }},
    {"without rulers", [](Canvas& c) {
       c.open(3);
       c.app().state.rulers = false;
     }},
    {"zoomed out over the pasteboard", [](Canvas& c) {
       c.open(3);
       view(c, 0.05, {-2000, -2000});
     }},
    {"scrolled away from every page", [](Canvas& c) {
       c.open(1);
       view(c, 4.0, {90'000, 90'000});
     }},
    {"a quarter turn", [](Canvas& c) {
       c.open(2);
       view(c, 0.5, {0, 0}, 1);
     }},
    {"the preview mode", [](Canvas& c) {
       c.open(2);
       c.app().state.screen_mode = state::ScreenMode::preview;
     }},
    {"split into two panes", [](Canvas& c) {
       c.open(2);
       c.app().split_view = true;
     }},
    {"three documents' tabs", [](Canvas& c) {
       for (int i = 0; i < 3; ++i) c.open(1);
     }},
    {"a document with nothing to lay out", [](Canvas& c) { kit::add_document(c.app().session, false); }},
};

TEST(CanvasBody, TheCanvasAreaCoversItsWholeBodyOpaquelyInEveryState) {
  // A body between pixels leaves its one-point edge to the docking's band; on 701 whole pixels the
  // halves of the split lie between pixels.
  const ui::Rect bodies[] = {{{40, 30}, {740, 560}}, {{40.4f, 30.3f}, {742.3f, 560.6f}}};
  for (const ui::Rect& body : bodies)
    for (const State& s : k_states) {
      SCOPED_TRACE(s.name);
      SCOPED_TRACE(body.min.x);
      Canvas c;
      s.set(c);
      ASSERT_TRUE(PanelContent(c.app(), c.bodies).opaque_body("canvas"));
      std::vector<ImVec2> holes = c.holes(body);
      std::erase_if(holes, [&](ImVec2 p) {
        return p.x < body.min.x + 1 || p.x > body.max.x - 1 || p.y < body.min.y + 1 || p.y > body.max.y - 1;
      });
      if (!holes.empty())
        ADD_FAILURE() << holes.size() << " pixels uncovered, the first at " << holes[0].x << ", " << holes[0].y;
    }
}

TEST(CanvasBody, TheCanvasLiesOnTheWholePixelsInsideItsBody) {
  const std::pair<ui::Rect, ui::Rect> cases[] = {
      {{{40, 30}, {740, 560}}, {{40, 30}, {740, 560}}},
      {{{40.4f, 30.3f}, {741.3f, 560.6f}}, {{41, 31}, {741, 560}}},
      {{{10.2f, 5.0f}, {10.8f, 9.0f}}, {{10.2f, 5.0f}, {10.8f, 9.0f}}},
  };
  for (const auto& [body, inside] : cases) EXPECT_EQ(whole_pixels_inside(body, 1.0f), inside);
  EXPECT_EQ(whole_pixels_inside({{40.4f, 30.3f}, {741.3f, 560.6f}}, 2.0f), (ui::Rect{{40.5f, 30.5f}, {741.0f, 560.5f}}));
}

// The check itself finds a gap: a canvas that leaves its scroll bars' band unpainted.
TEST(CanvasBody, ABandLeftUnpaintedIsFound) {
  Canvas c;
  c.open(1);
  const AppSeams::Draw real = c.app().seams.canvas_show;
  c.app().seams.canvas_show = [real](VellumtroveApp& app, ui::Area& area) {
    ui::Area narrower{area.context, {area.remaining.min, {area.remaining.max.x - 3, area.remaining.max.y}}};
    real(app, narrower);
  };
  const ui::Rect body{{40, 30}, {740, 560}};
  const std::vector<ImVec2> holes = c.holes(body);
  EXPECT_EQ(holes.size(), std::size_t(3 * (560 - 30 - 28)));
  EXPECT_TRUE(std::all_of(holes.begin(), holes.end(), [](ImVec2 p) { return p.x > 737 && p.y > 58; }));
}

// The docking's host paints nothing of its own under an opaque canvas on whole pixels, and the
// workspace fill under one whose grounds show through or whose seams fall between pixels.
TEST(CanvasBody, TheHostFillsUnderTheCanvasOnlyWhenItIsSeeThrough) {
  Canvas c;
  c.open(1);
  int shown = 0;
  c.app().seams.canvas_show = [&shown](VellumtroveApp&, ui::Area&) { ++shown; };
  c.app().seams.doc_tabs = [](VellumtroveApp&, ui::Area&) {};
  const ui::Rect body{{40, 30}, {740, 560}};
  struct Case {
    std::uint8_t workspace_alpha;
    float pixels_per_point;
    bool host_fills;
  };
  const Case cases[] = {{255, 1.0f, false}, {254, 1.0f, true}, {255, 2.0f, false},
                        {255, 1.25f, true}, {255, 1.5f, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pixels_per_point);
    SCOPED_TRACE(int(k.workspace_alpha));
    c.h.facts.pixels_per_point = k.pixels_per_point;
    int drawn = -1;
    c.h.frame({}, [&] {
      theme::Tokens tokens = theme::Tokens::get(c.h.tk);
      tokens.workspace_bg.a = k.workspace_alpha;
      c.h.tk.memory().set_temporary(theme::tokens_key(), tokens);
      const ui::scope::AreaWindow window("##body", body);
      const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
      ui::Area area{c.h.tk, body};
      PanelContent content(c.app(), c.bodies);
      EXPECT_EQ(content.opaque_body("canvas"), !k.host_fills);
      EXPECT_FALSE(content.opaque_body("layers"));
      content.body("canvas", area);
      drawn = ImGui::GetWindowDrawList()->VtxBuffer.Size - before;
    });
    if (k.host_fills)
      EXPECT_GT(drawn, 0);
    else
      EXPECT_EQ(drawn, 0);
  }
  EXPECT_EQ(shown, int(std::size(cases)));
}

// Each colour the canvas lays its picture on must be fully opaque for its body to count as covered.
TEST(CanvasBody, AnyGroundShowingThroughMakesTheBodySeeThrough) {
  Canvas c;
  for (ui::Premul theme::Tokens::*ground : {&theme::Tokens::faint_bg, &theme::Tokens::tab_strip_bg,
                                            &theme::Tokens::workspace_bg, &theme::Tokens::ruler_bg,
                                            &theme::Tokens::divider}) {
    theme::Tokens tokens = theme::Tokens::get(c.h.tk);
    (tokens.*ground).a = 254;
    c.h.tk.memory().set_temporary(theme::tokens_key(), tokens);
    EXPECT_FALSE(PanelContent(c.app(), c.bodies).opaque_body("canvas"));
    (tokens.*ground).a = 255;
    c.h.tk.memory().set_temporary(theme::tokens_key(), tokens);
    EXPECT_TRUE(PanelContent(c.app(), c.bodies).opaque_body("canvas"));
  }
}

}  // namespace
}  // namespace vt::app_ui::panel_docking
