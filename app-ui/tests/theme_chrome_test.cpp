// The chrome drawn in every brightness theme on the headless toolkit: a panel of the kit's widgets
// under a menu bar with a menu open, a dialog over it, and a drop-down list open. Every vertex
// colour of the frame must be one of the theme's tokens, a base colour of one of the toolkit's
// slots no token has a role for, or the paint a chip shows; and points sampled in each role's area
// show the token that role takes.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/modal_drag.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "ui/combo.h"
#include "ui/field.h"
#include "ui/scopes.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::theme {
namespace {

using namespace vt::ui::testing;

// Slots of the toolkit's style that no token has a role for: their base colours may show.
constexpr ImGuiCol k_no_role[] = {
    ImGuiCol_BorderShadow,       ImGuiCol_ScrollbarGrab,         ImGuiCol_ScrollbarGrabHovered,
    ImGuiCol_ScrollbarGrabActive, ImGuiCol_SliderGrab,           ImGuiCol_SliderGrabActive,
    ImGuiCol_SeparatorHovered,   ImGuiCol_SeparatorActive,       ImGuiCol_ResizeGrip,
    ImGuiCol_ResizeGripHovered,  ImGuiCol_ResizeGripActive,      ImGuiCol_PlotLines,
    ImGuiCol_PlotLinesHovered,   ImGuiCol_PlotHistogram,         ImGuiCol_PlotHistogramHovered,
    ImGuiCol_TableHeaderBg,      ImGuiCol_TableRowBg,            ImGuiCol_NavWindowingHighlight,
    ImGuiCol_NavWindowingDimBg,  ImGuiCol_ModalWindowDimBg,
};

// The paint the chip shows: document content, not chrome.
constexpr ui::Rgba8 k_chip_paint{200, 30, 60, 255};

using Rgb = std::array<int, 3>;
Rgb rgb(ImU32 c) {
  return {int((c >> IM_COL32_R_SHIFT) & 0xFF), int((c >> IM_COL32_G_SHIFT) & 0xFF), int((c >> IM_COL32_B_SHIFT) & 0xFF)};
}
Rgb rgb(ui::Premul p) {
  const ui::Rgba8 s = ui::to_straight(p);
  return {s.r, s.g, s.b};
}
int alpha(ImU32 c) { return int((c >> IM_COL32_A_SHIFT) & 0xFF); }

// Where the chrome put things this frame, by name.
using Spots = std::map<std::string, ui::Rect, std::less<>>;
ui::Rect last_rect() {
  const ImRect r = ImGui::GetCurrentContext()->LastItemData.Rect;
  return {{r.Min.x, r.Min.y}, {r.Max.x, r.Max.y}};
}
ui::Vec2 centre(const ui::Rect& r) { return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}; }

enum class Scene { menu, dialog, list };

struct Chrome {
  Harness h;
  Spots spots;
  bool checked = true, unchecked = false;
  std::string field = "Field";

  void panel(Scene scene) {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({800, 600});
    ui::scope::Window w("chrome", nullptr,
                        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                            ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoSavedSettings);
    if (!w) return;
    {
      const ImRect bar = ImGui::GetCurrentWindow()->MenuBarRect();
      spots["menu bar"] = {{bar.Min.x, bar.Min.y}, {bar.Max.x, bar.Max.y}};
    }
    if (ui::scope::MenuBar bar; bar) {
      {
        ui::scope::Menu file("File");
        // Once open, the last item is the menu's own window.
        if (!file) spots["File"] = last_rect();
        if (file) {
          const ImGuiWindow* popup = ImGui::GetCurrentWindow();
          spots["menu"] = {{popup->Pos.x, popup->Pos.y}, {popup->Pos.x + popup->Size.x, popup->Pos.y + popup->Size.y}};
          ImGui::MenuItem("New");
          spots["New"] = last_rect();
          ImGui::MenuItem("Open", "Ctrl+O");
          spots["Open"] = last_rect();
          ImGui::MenuItem("Revert", nullptr, false, false);
          spots["Revert"] = last_rect();
          ImGui::Separator();
          ImGui::MenuItem("Rulers", nullptr, true);
        }
      }
      ui::scope::Menu edit("Edit");
    }
    spots["panel"] = {{0, 0}, {800, 600}};
    ui::Context& ctx = h.tk;
    // Clear of the open menu, which hangs from the bar's left end.
    ImGui::Indent(300);
    {
      // A heading allocates without an item of its own: its band is 7 points down, 16 high.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      widgets::section(ctx, "Section");
      spots["section"] = {{at.x, at.y + 7}, {at.x + 200, at.y + 23}};
    }
    (void)widgets::caption(ctx, "Caption");
    spots["caption"] = last_rect();
    static const std::vector<std::string> items = {"One", "Two", "Three", "Four"};
    if (scene == Scene::list) {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      spots["dropdown"] = {{at.x, at.y}, {at.x + 160, at.y + 21}};
      (void)widgets::dropdown_list(ctx, "list", items, 0, 160);
      char name[32];
      std::snprintf(name, sizeof name, "##Popup_%08x", unsigned(ui::combo::popup_id(ImGui::GetID("list"))));
      if (const ImGuiWindow* popup = ImGui::FindWindowByName(name); popup && popup->Active)
        spots["list"] = {{popup->Pos.x, popup->Pos.y}, {popup->Pos.x + popup->Size.x, popup->Pos.y + popup->Size.y}};
    } else {
      spots["dropdown"] = widgets::dropdown(ctx, "pick", "Choice", 160).rect;
    }
    spots["outline"] = widgets::outline_button(ctx, "Outline", 90).rect;
    spots["checked"] = widgets::checkbox(ctx, "Checked", checked).rect;
    spots["unchecked"] = widgets::checkbox(ctx, "Unchecked", unchecked).rect;
    {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const std::vector<std::string> labels = {"Left", "Middle", "Right"};
      (void)widgets::segmented(ctx, labels, 1, 150);
      spots["segment on"] = {{at.x + 50, at.y}, {at.x + 100, at.y + 20}};
    }
    spots["toggle on"] = widgets::icon_toggle_sized(ctx, "tool-anchor", true, "", 40, 30).rect;
    {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      widgets::rule(ctx);
      spots["rule"] = {{at.x, at.y}, {at.x + 100, at.y + 1.5f}};
    }
    spots["link"] = widgets::link_label(ctx, "Link", 80).rect;
    spots["chip"] = widgets::swatch_chip(ctx, "chip", widgets::Paint{k_chip_paint, std::nullopt}, 20).rect;
    {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      (void)widgets::NumField::number("size", 12.0, " pt", 1).width(90).spinner().show(ctx);
      spots["number"] = {{at.x, at.y}, {at.x + 90, at.y + 21}};
    }
    ImGui::Button("Plain");
    spots["plain"] = last_rect();
    ImGui::SetNextItemWidth(160);
    ui::text_field(ctx, "##field", field);
    spots["field"] = last_rect();
    spots["icon"] = icons::button(ctx, "tool-anchor", true, "", 24).rect;
    ImGui::Unindent(300);
    if (scene == Scene::dialog) dialog();
  }

  void dialog() {
    ui::Context& ctx = h.tk;
    if (!ImGui::IsPopupOpen("Dialog")) ImGui::OpenPopup("Dialog");
    const modal_drag::Modal m = modal_drag::modal(ctx, "Dialog");
    if (!m.begin(ImGuiWindowFlags_AlwaysAutoResize)) return;
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    spots["dialog"] = {{w->Pos.x, w->Pos.y}, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
    const ImRect title = w->TitleBarRect();
    spots["dialog title"] = {{title.Min.x, title.Min.y}, {title.Max.x, title.Max.y}};
    (void)widgets::caption(ctx, "A question for the user");
    spots["dialog button"] = widgets::outline_button(ctx, "Cancel", 90).rect;
    (void)widgets::outline_button(ctx, "OK", 90);
    ImGui::EndPopup();
  }

  void frame(Scene scene, std::vector<ui::InputEvent> events = {}) {
    h.tk.begin_frame(ui::RawInput::of(std::move(events)), k_facts);
    do {
      h.tk.begin_pass(1.0f / 60.0f);
      panel(scene);
    } while (h.tk.end_pass());
    h.tk.end_frame();
  }

  void click(Scene scene, ui::Vec2 at) {
    frame(scene, {move_to(at), press(at)});
    frame(scene, {release(at)});
  }
};

struct Vertex {
  ImVec2 pos;
  ImVec2 uv;
  ImU32 col;
};

// Every triangle of the frame, in drawing order, with the clip rectangle it is drawn in.
struct Triangle {
  Vertex v[3];
  ImVec4 clip;
};
std::vector<Triangle> triangles(const ImDrawData& dd) {
  std::vector<Triangle> out;
  for (int l = 0; l < dd.CmdListsCount; ++l) {
    const ImDrawList* list = dd.CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) continue;
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        Triangle t;
        t.clip = cmd.ClipRect;
        for (int k = 0; k < 3; ++k) {
          const ImDrawVert& v = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i) + k])];
          t.v[k] = {v.pos, v.uv, v.col};
        }
        out.push_back(t);
      }
    }
  }
  return out;
}

bool untextured(const Triangle& t, ImVec2 white) {
  for (const Vertex& v : t.v)
    if (v.uv.x != white.x || v.uv.y != white.y) return false;
  return true;
}

bool covers(const Triangle& t, ui::Vec2 p) {
  if (p.x < t.clip.x || p.y < t.clip.y || p.x >= t.clip.z || p.y >= t.clip.w) return false;
  const auto side = [&](const ImVec2& a, const ImVec2& b) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
  const float d0 = side(t.v[0].pos, t.v[1].pos), d1 = side(t.v[1].pos, t.v[2].pos), d2 = side(t.v[2].pos, t.v[0].pos);
  return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

// The colour the topmost fill or line at `p` gives it (texts and images left out), from its most
// opaque corner; none where nothing opaque is drawn.
std::optional<Rgb> probe(const std::vector<Triangle>& tris, ImVec2 white, ui::Vec2 p) {
  std::optional<Rgb> top;
  for (const Triangle& t : tris) {
    if (!untextured(t, white) || !covers(t, p)) continue;
    const Vertex* most = &t.v[0];
    for (const Vertex& v : t.v)
      if (alpha(v.col) > alpha(most->col)) most = &v;
    if (alpha(most->col) == 0) continue;
    top = rgb(most->col);
  }
  return top;
}

// The colours of the glyphs drawn wholly inside `r`.
std::set<Rgb> text_colours(const std::vector<Triangle>& tris, ImVec2 white, ui::Rect r) {
  std::set<Rgb> out;
  for (const Triangle& t : tris) {
    if (untextured(t, white)) continue;
    bool inside = true;
    for (const Vertex& v : t.v)
      inside = inside && v.pos.x >= r.min.x - 1 && v.pos.x <= r.max.x + 1 && v.pos.y >= r.min.y - 1 && v.pos.y <= r.max.y + 1;
    if (inside) out.insert(rgb(t.v[0].col));
  }
  return out;
}

struct Probe {
  std::string_view spot;
  // Where in the spot: fractions of its width and height, then points added.
  float fx, fy, dx, dy;
  ui::Premul Tokens::*token;
};

struct Text {
  std::string_view spot;
  std::vector<ui::Premul Tokens::*> tokens;
};

struct Check {
  Scene scene;
  std::vector<Probe> probes;
  std::vector<Text> texts;
};

const Check k_checks[] = {
    {Scene::menu,
     {
         {"menu bar", 1, 0.5f, -10, 0, &Tokens::panel_bg},
         {"File", 0, 0.5f, 2, 0, &Tokens::hover_bg},  // the open menu's title
         {"menu", 1, 1, -6, -6, &Tokens::panel_bg},
         {"New", 1, 0.5f, -3, 0, &Tokens::hover_bg},  // the item under the pointer
         {"panel", 1, 1, -10, -10, &Tokens::panel_bg},
         {"dropdown", 0, 0.5f, 3, 0, &Tokens::field_bg},
         {"outline", 0, 0.5f, 4, 0, &Tokens::panel_bg},  // no fill at rest
         {"checked", 0, 0.5f, 3, 4.5f, &Tokens::icon},
         {"segment on", 0, 0.5f, 3, 0, &Tokens::toggled_bg},
         {"toggle on", 0, 0.5f, 5, 0, &Tokens::toggled_bg},
         {"rule", 0.5f, 0.5f, 0, 0, &Tokens::rule},
         {"link", 0, 0.5f, 2, 6.5f, &Tokens::text_muted},
         {"number", 0, 0.5f, 3, 5, &Tokens::field_bg},
         {"number", 1, 0.5f, -4, 0, &Tokens::field_bg},
         {"plain", 0, 0.5f, 3, 0, &Tokens::panel_bg},  // no fill at rest
         {"field", 0, 0.5f, 3, 0, &Tokens::field_bg},
         {"icon", 0, 0, 2, 2, &Tokens::active_bg},
     },
     {
         {"Open", {&Tokens::text, &Tokens::text_disabled}},  // the shortcut in the disabled colour
         {"New", {&Tokens::text}},
         {"section", {&Tokens::text_strong}},
         {"caption", {&Tokens::text}},
     }},
    {Scene::dialog,
     {
         {"dialog title", 1, 0.5f, -12, 0, &Tokens::panel_bg},
         {"dialog", 1, 1, -8, -8, &Tokens::panel_bg},
         {"dialog button", 0, 0.5f, 4, 0, &Tokens::hover_bg},  // under the pointer
     },
     {}},
    {Scene::list,
     {
         {"dropdown", 0, 0.5f, 3, 0, &Tokens::field_bg},
         {"list", 1, 1, -6, -6, &Tokens::panel_bg},
     },
     {}},
};

// The frame of `scene`, its pointer where the scene wants it, settled.
void show(Chrome& c, Scene scene) {
  c.frame(scene);
  c.frame(scene);
  switch (scene) {
    case Scene::menu:
      c.click(scene, centre(c.spots.at("File")));
      c.frame(scene, {move_to(centre(c.spots.at("New")))});
      break;
    case Scene::dialog:
      // The dialog sizes itself over its first frames before it stays put.
      c.frame(scene);
      c.frame(scene, {move_to(centre(c.spots.at("dialog button")))});
      break;
    case Scene::list:
      c.click(scene, centre(c.spots.at("dropdown")));
      c.frame(scene, {move_to({c.spots.at("dropdown").min.x + 20, c.spots.at("dropdown").max.y + 60})});
      break;
  }
  c.frame(scene);
}

TEST(ThemeChrome, EveryColourTheChromeDrawsIsATokenOfItsTheme) {
  for (const Brightness b : k_brightnesses) {
    SCOPED_TRACE(std::string(id(b)));
    const Tokens& t = Tokens::for_brightness(b);
    for (const Check& check : k_checks) {
      SCOPED_TRACE(int(check.scene));
      Chrome c;
      apply(c.h.tk, t);
      ImGui::SetCurrentContext(c.h.tk.imgui_context());
      // Lines drawn as fills, so that a sample finds them; their colours are the same either way.
      ImGui::GetStyle().AntiAliasedLinesUseTex = false;
      show(c, check.scene);
      const ImDrawData* dd = c.h.tk.draw_data();
      ASSERT_NE(dd, nullptr);
      const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
      const std::vector<Triangle> tris = triangles(*dd);
      ASSERT_GT(tris.size(), 100u);

      std::set<Rgb> allowed;
      for (const TokenName& n : token_names()) allowed.insert(rgb(t.*n.member));
      for (const ImGuiCol slot : k_no_role) allowed.insert(rgb(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[slot])));
      allowed.insert({k_chip_paint.r, k_chip_paint.g, k_chip_paint.b});
      std::set<Rgb> reported;
      for (const Triangle& tri : tris)
        for (const Vertex& v : tri.v) {
          if (alpha(v.col) == 0 || allowed.contains(rgb(v.col)) || !reported.insert(rgb(v.col)).second) continue;
          ADD_FAILURE() << "colour " << rgb(v.col)[0] << ", " << rgb(v.col)[1] << ", " << rgb(v.col)[2]
                        << " is no token, drawn at " << v.pos.x << ", " << v.pos.y;
        }

      for (const Probe& p : check.probes) {
        SCOPED_TRACE(std::string(p.spot));
        ASSERT_TRUE(c.spots.contains(p.spot));
        const ui::Rect r = c.spots.at(std::string(p.spot));
        const ui::Vec2 at{r.min.x + r.width() * p.fx + p.dx, r.min.y + r.height() * p.fy + p.dy};
        EXPECT_EQ(probe(tris, white, at), rgb(t.*p.token)) << "at " << at.x << ", " << at.y;
      }
      for (const Text& text : check.texts) {
        SCOPED_TRACE(std::string(text.spot));
        std::set<Rgb> want;
        for (ui::Premul Tokens::*token : text.tokens) want.insert(rgb(t.*token));
        EXPECT_EQ(text_colours(tris, white, c.spots.at(std::string(text.spot))), want);
      }
    }
  }
}

}  // namespace
}  // namespace vt::app_ui::theme
