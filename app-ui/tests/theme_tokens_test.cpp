/*
 * Holds the theme colours to a separately transcribed table, then follows them outward: into an
 * ImGui style, into a toolkit's stored record and into the visuals the shortcuts dialog reads. The
 * table and token_names() are walked by the same index, and a pointer to member picks the colour
 * out of a Tokens record, so a row covers one token in all five themes. Colours travel
 * premultiplied as ui::Premul and become straight where ImGui or the dialog's comparison needs
 * them. The tests share only constant tables, and the one that switches ImGui's current context
 * puts it back.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "app-ui/kit/state/ui_state.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "app-ui/dialogs/shortcuts/options.h"
#include "ui/imgui_toolkit.h"
#include "ui/null_toolkit.h"
#include "ui/theme.h"

namespace vt::app_ui::theme {
namespace {

// The themes' colours as the table of the design gives them, one row per token and one column per
// theme (Dark, MediumDark, MediumLight, Light, HighContrast), transcribed independently of the code.
struct TokenRow {
  // Must equal the name token_names() gives at the same index; the row is paired with its member
  // by position, not by lookup.
  std::string_view name;
  // Either "rrggbb", which is opaque, or "rrggbb/alpha" with the alpha in decimal. The channels
  // are premultiplied already.
  std::array<std::string_view, 5> hex;
};
// Rows keep the order of token_names() and columns the order of k_brightnesses. A new token needs
// its row at the matching place, or the table test stops at the first name that differs.
constexpr TokenRow k_expected[] = {
    {"chrome_bg", {"181818", "535353", "a8a8a8", "e4e4e4", "000000"}},
    {"panel_bg", {"1d1d1d", "535353", "b8b8b8", "f0f0f0", "000000"}},
    {"faint_bg", {"181818", "424242", "aaaaaa", "e2e2e2", "000000"}},
    {"field_bg", {"222224", "454545", "d6d6d6", "ffffff", "000000"}},
    {"border", {"3a3840", "747474", "8c8c8c", "b4b4b4", "ffffff"}},
    {"divider", {"141414", "4b4b4b", "9c9c9c", "d0d0d0", "ffffff"}},
    {"text", {"f4f3f6", "ffffff", "1e1e1e", "1e1e1e", "ffffff"}},
    {"text_strong", {"ffffff", "ffffff", "000000", "000000", "ffffff"}},
    {"text_muted", {"8f8f8d", "b0b0b0", "3c3c3c", "555555", "e6e6e6"}},
    {"text_disabled", {"6a6a6a", "8a8a8a", "7a7a7a", "9a9a9a", "a0a0a0"}},
    {"icon", {"b49ce0", "c2c2c2", "2a2a2a", "2c2c2c", "ffffff"}},
    {"hover_bg", {"2a2a2f", "606060", "c8c8c8", "dddddd", "3d3d00"}},
    {"active_bg", {"2a2433", "303030", "9a9a9a", "cfcfcf", "5c5c00"}},
    {"accent", {"b49ce0", "b49ce0", "b49ce0", "b49ce0", "ffeb3b"}},
    {"accent_strong", {"8567ab", "8567ab", "8567ab", "8567ab", "ffd600"}},
    {"selected_bg", {"2a2433", "4a6a92", "8eb2e0", "c4dbf7", "5c5c00"}},
    {"workspace_bg", {"141414", "5e5e5e", "a0a0a0", "d4d4d4", "1a1a1a"}},
    {"ruler_bg", {"1d1d1d", "1f1f1f", "c0c0c0", "f2f2f2", "000000"}},
    {"ruler_tick", {"9a9a9a", "858585", "3a3a3a", "4a4a4a", "ffffff"}},
    {"alt_bg", {"181818", "424242", "a6a6a6", "dcdcdc", "000000"}},
    {"control_bg", {"2a2a2f", "535353", "b8b8b8", "f0f0f0", "000000"}},
    {"divider_strong", {"141414", "383838", "8c8c8c", "c4c4c4", "ffffff"}},
    {"control_border", {"45424c", "747474", "7a7a7a", "a8a8a8", "ffffff"}},
    {"toggled_bg", {"141414", "303030", "9a9a9a", "cfcfcf", "5c5c00"}},
    {"toggled_border", {"2a2a2f", "565656", "8a8a8a", "bdbdbd", "ffeb3b"}},
    {"ruler_line", {"d8d8d8", "ffffff", "1e1e1e", "1e1e1e", "ffffff"}},
    {"rule", {"181818", "4b4b4b", "9c9c9c", "d0d0d0", "ffffff"}},
    {"tab_strip_bg", {"181818", "424242", "a6a6a6", "e2e2e2", "000000"}},
    {"overlay_guide", {"00c853", "00c853", "00c853", "00c853", "00c853"}},
    {"overlay_label_bg", {"3f3f3f/230", "3f3f3f/230", "3f3f3f/230", "3f3f3f/230", "3f3f3f/230"}},
    {"overlay_label_text", {"ffffff", "ffffff", "ffffff", "ffffff", "ffffff"}},
    {"overlay_alt_bg", {"a8a8a8", "a8a8a8", "a8a8a8", "a8a8a8", "000000"}},
    {"overlay_alt_text", {"1e1e1e", "1e1e1e", "1e1e1e", "1e1e1e", "ffffff"}},
    {"overlay_highlight", {"ffe500", "ffe500", "ffe500", "ffe500", "ffe500"}},
    {"danger", {"c42b1c", "c42b1c", "c42b1c", "c42b1c", "c42b1c"}},
    {"on_danger", {"ffffff", "ffffff", "ffffff", "ffffff", "ffffff"}},
};

// Reads one cell of the table without scaling anything: "3f3f3f/230" becomes (63, 63, 63, 230),
// and "c42b1c" becomes (196, 43, 28, 255).
ui::Premul parse_hex(std::string_view text) {
  // The two digits are copied into a std::string because std::stoi takes no string_view; base 16
  // turns "c4" into 196.
  const auto byte = [&](std::size_t at) { return std::uint8_t(std::stoi(std::string(text.substr(at, 2)), nullptr, 16)); };
  // Position 6 is the slash, so the decimal alpha starts at 7. A cell of six characters has no
  // alpha part and is opaque.
  const std::uint8_t alpha = text.size() > 6 ? std::uint8_t(std::stoi(std::string(text.substr(7)))) : 255;
  return {byte(0), byte(2), byte(4), alpha};
}

TEST(ThemeTokens, EveryThemeHoldsTheDesignTable) {
  // Has to stop the test on a mismatch, since the loops below index both lists up to
  // k_token_count.
  ASSERT_EQ(std::size(k_expected), k_token_count);
  for (std::size_t column = 0; column < k_brightness_count; ++column) {
    const Brightness b = k_brightnesses[column];
    SCOPED_TRACE(std::string(id(b)));
    const Tokens& t = Tokens::for_brightness(b);
    for (std::size_t row = 0; row < k_token_count; ++row) {
      SCOPED_TRACE(std::string(k_expected[row].name));
      // Fatal as well: once a row is out of step, each colour after it would be compared with the
      // wrong token and bury the real cause.
      ASSERT_EQ(token_names()[row].name, k_expected[row].name);
      EXPECT_EQ(t.*token_names()[row].member, parse_hex(k_expected[row].hex[column]));
    }
    // Not a colour, so it has no row in the table; the radius is the same in all themes.
    EXPECT_EQ(t.widget_radius, 1);
    // High contrast counts as dark, along with dark and medium dark.
    EXPECT_EQ(t.dark, b != Brightness::medium_light && b != Brightness::light);
  }
}

// An alpha of 180 covers 180 / 255, about 71 %, which leaves the 29 % of the desktop named below.
TEST(ThemeTokens, TheSurfaceIsClearedToTranslucentNearBlack) {
  // Premultiplied: (8, 8, 8) over black on an opaque window, the desktop at 29 % through a
  // translucent one (the window host's display test checks what the screen shows).
  EXPECT_EQ(ui::theme::k_surface_clear, (ui::Premul{8, 8, 8, 180}));
}

// The whole text has to match an id or a label once case is ignored. "MEDIUMDARK" passes as the id
// and "MEDIUM DARK" as the label, while a hyphen, a doubled space, a space at either end or extra
// letters make it no match.
TEST(ThemeTokens, ParseTakesIdsAndLabelsIgnoringCase) {
  struct Case {
    std::string_view text;
    // nullopt marks a text that must be refused, the empty one included.
    std::optional<Brightness> expected;
  };
  const Case cases[] = {
      {"dark", Brightness::dark},
      {"Dark", Brightness::dark},
      {"mediumDark", Brightness::medium_dark},
      {"Medium Dark", Brightness::medium_dark},
      {"MEDIUM DARK", Brightness::medium_dark},
      {"medium dark", Brightness::medium_dark},
      {"MEDIUMDARK", Brightness::medium_dark},
      {"mediumLight", Brightness::medium_light},
      {"Medium Light", Brightness::medium_light},
      {"light", Brightness::light},
      {"Light", Brightness::light},
      {"highContrast", Brightness::high_contrast},
      {"High Contrast", Brightness::high_contrast},
      {"Medium-Dark", std::nullopt},
      {"dark ", std::nullopt},
      {" dark", std::nullopt},
      {"", std::nullopt},
      {"darker", std::nullopt},
      {"High  Contrast", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(parse_brightness(c.text), c.expected);
  }
}

TEST(ThemeTokens, IdsLabelsAndStoredFormsReadBack) {
  // The three spellings of one theme differ only where the name has two words: "mediumDark",
  // "Medium Dark", "MediumDark".
  struct Names {
    std::string_view id, label, stored;
  };
  // Listed in the order of k_brightnesses, since the loop pairs them by index.
  constexpr Names k_names[] = {{"dark", "Dark", "Dark"},
                               {"mediumDark", "Medium Dark", "MediumDark"},
                               {"mediumLight", "Medium Light", "MediumLight"},
                               {"light", "Light", "Light"},
                               {"highContrast", "High Contrast", "HighContrast"}};
  for (std::size_t i = 0; i < k_brightness_count; ++i) {
    const Brightness b = k_brightnesses[i];
    EXPECT_EQ(id(b), k_names[i].id);
    EXPECT_EQ(label(b), k_names[i].label);
    // The stored form comes from the enumerator's name in base, not from id() or label(), so
    // renaming an enumerator would change what is written out.
    EXPECT_EQ(base::name_of(b), k_names[i].stored);
    // Parsing has to invert both id() and label(), otherwise a theme written by one of them could
    // not be read back.
    EXPECT_EQ(parse_brightness(id(b)), b);
    EXPECT_EQ(parse_brightness(label(b)), b);
  }
}

// apply() leaves its record with the toolkit and get() reads it from there. A toolkit that has had
// no apply() answers with the dark record.
TEST(ThemeTokens, GetAnswersTheLastAppliedRecordAndDarkBefore) {
  ui::NullToolkit tk;
  // Held by value, so the checks on it do not depend on what a later apply() does to the toolkit.
  const Tokens before = Tokens::get(tk);
  EXPECT_EQ(before, Tokens::for_brightness(Brightness::dark));
  EXPECT_EQ(before.widget_radius, 1);
  EXPECT_TRUE(before.dark);
  apply(tk, Tokens::for_brightness(Brightness::light));
  EXPECT_EQ(Tokens::get(tk), Tokens::for_brightness(Brightness::light));
  // A second apply() replaces the first record entirely; nothing of the light theme may remain.
  apply(tk, Tokens::for_brightness(Brightness::high_contrast));
  const Tokens after = Tokens::get(tk);
  EXPECT_EQ(after, Tokens::for_brightness(Brightness::high_contrast));
  // Literal values from the high contrast column, so that this check does not lean on
  // for_brightness() for both sides of the comparison.
  EXPECT_EQ(after.accent, (ui::Premul{0xff, 0xeb, 0x3b, 255}));
  EXPECT_EQ(after.workspace_bg, (ui::Premul{0x1a, 0x1a, 0x1a, 255}));
  EXPECT_EQ(after.panel_bg, (ui::Premul{0, 0, 0, 255}));
  EXPECT_EQ(after.field_bg, (ui::Premul{0, 0, 0, 255}));
}

// Where each token lands in ImGui's style. Every slot not listed must keep the base's colour.
struct Slot {
  ImGuiCol slot;
  ui::Premul Tokens::*token;  // null: fully transparent
};
// One token may feed several slots: panel_bg fills windows, children, popups, the menu bar, title
// bars and the active tab. A plain button is transparent until hovered, and Header shares hover_bg
// with HeaderHovered. A slot newly mapped by fill_style must be added here, or the test over the
// base colours fails for it.
const Slot k_slots[] = {
    {ImGuiCol_Text, &Tokens::text},
    {ImGuiCol_WindowBg, &Tokens::panel_bg},
    {ImGuiCol_ChildBg, &Tokens::panel_bg},
    {ImGuiCol_PopupBg, &Tokens::panel_bg},
    {ImGuiCol_MenuBarBg, &Tokens::panel_bg},
    {ImGuiCol_TitleBg, &Tokens::panel_bg},
    {ImGuiCol_TitleBgActive, &Tokens::panel_bg},
    {ImGuiCol_TitleBgCollapsed, &Tokens::panel_bg},
    {ImGuiCol_FrameBg, &Tokens::field_bg},
    {ImGuiCol_ScrollbarBg, &Tokens::field_bg},
    {ImGuiCol_Button, nullptr},
    {ImGuiCol_FrameBgHovered, &Tokens::hover_bg},
    {ImGuiCol_ButtonHovered, &Tokens::hover_bg},
    {ImGuiCol_HeaderHovered, &Tokens::hover_bg},
    {ImGuiCol_FrameBgActive, &Tokens::active_bg},
    {ImGuiCol_ButtonActive, &Tokens::active_bg},
    {ImGuiCol_HeaderActive, &Tokens::active_bg},
    {ImGuiCol_Header, &Tokens::hover_bg},
    {ImGuiCol_CheckMark, &Tokens::text},
    {ImGuiCol_Separator, &Tokens::divider},
    {ImGuiCol_TableBorderStrong, &Tokens::divider},
    {ImGuiCol_TableBorderLight, &Tokens::divider},
    {ImGuiCol_Border, &Tokens::control_border},
    {ImGuiCol_TableRowBgAlt, &Tokens::faint_bg},
    {ImGuiCol_TextSelectedBg, &Tokens::accent_strong},
    {ImGuiCol_TextDisabled, &Tokens::text_disabled},
    {ImGuiCol_NavHighlight, &Tokens::accent},
    {ImGuiCol_DragDropTarget, &Tokens::accent},
    {ImGuiCol_Tab, &Tokens::tab_strip_bg},
    {ImGuiCol_TabUnfocused, &Tokens::tab_strip_bg},
    {ImGuiCol_TabHovered, &Tokens::hover_bg},
    {ImGuiCol_TabActive, &Tokens::panel_bg},
    {ImGuiCol_TabUnfocusedActive, &Tokens::panel_bg},
};

// Compares a colour of ImGui's style, which is straight and in floats from 0 to 1, with a
// premultiplied token in bytes.
void expect_straight(const ImVec4& got, ui::Premul p) {
  // Straight alpha: each channel is the premultiplied one divided by alpha.
  const double a = p.a / 255.0;
  // Zero alpha gives zero channels instead of a division by zero, and the cap at 1 covers a
  // channel larger than its alpha. For instance 63 at alpha 230 wants 63 / 230, about 0.274.
  const double want[4] = {a > 0 ? std::min(1.0, p.r / 255.0 / a) : 0.0, a > 0 ? std::min(1.0, p.g / 255.0 / a) : 0.0,
                          a > 0 ? std::min(1.0, p.b / 255.0 / a) : 0.0, a};
  const float have[4] = {got.x, got.y, got.z, got.w};
  // The tolerance is one step of an 8-bit channel, enough for a conversion that rounds through
  // bytes on the way.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(have[i], want[i], 1.0 / 255.0) << "channel " << i;
}

TEST(ThemeStyle, ColoursFollowTheTokensOverTheRightBase) {
  for (const Brightness b : k_brightnesses) {
    SCOPED_TRACE(std::string(id(b)));
    const Tokens& t = Tokens::for_brightness(b);
    // A new ImGuiStyle starts with ImGui's dark colours, so for the light themes the unmapped
    // slots also show that fill_style installs the light base itself.
    ImGuiStyle style;
    fill_style(t, style);
    ImGuiStyle base;
    // The same split as Tokens::dark: medium light and light stand on ImGui's light colours, the
    // other three on its dark ones.
    if (b == Brightness::medium_light || b == Brightness::light)
      ImGui::StyleColorsLight(&base);
    else
      ImGui::StyleColorsDark(&base);
    // Records which slots the map covers, so that the second loop can hold the remainder to the
    // base.
    bool mapped[ImGuiCol_COUNT] = {};
    for (const Slot& s : k_slots) {
      SCOPED_TRACE(ImGui::GetStyleColorName(s.slot));
      mapped[s.slot] = true;
      expect_straight(style.Colors[s.slot], s.token ? t.*s.token : ui::Premul{});
    }
    for (int slot = 0; slot < ImGuiCol_COUNT; ++slot) {
      if (mapped[slot]) continue;
      SCOPED_TRACE(ImGui::GetStyleColorName(slot));
      const ImVec4 &got = style.Colors[slot], &want = base.Colors[slot];
      // Exact equality is right here, because an untouched slot has gone through no conversion.
      EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z && got.w == want.w);
    }
    // Sizes do not vary by theme; the frame and grab rounding of 1 agrees with the widget_radius
    // checked above.
    EXPECT_EQ(style.FrameRounding, 1.0f);
    EXPECT_EQ(style.GrabRounding, 1.0f);
    EXPECT_EQ(style.WindowRounding, 4.0f);
    EXPECT_EQ(style.PopupRounding, 4.0f);
    EXPECT_EQ(style.FrameBorderSize, 1.0f);
    EXPECT_EQ(style.WindowBorderSize, 1.0f);
    EXPECT_EQ(style.ItemSpacing.x, 6.0f);
    EXPECT_EQ(style.ItemSpacing.y, 4.0f);
    EXPECT_EQ(style.FramePadding.x, 6.0f);
    EXPECT_EQ(style.FramePadding.y, 2.0f);
  }
}

// 63 * 255 / 230 is 69.8, which rounds to 70; the alpha of 230 passes through unchanged.
TEST(ThemeStyle, TheTranslucentLabelBoxIsUnmultipliedOnce) {
  // (63, 63, 63) premultiplied at 230 is 70 straight; dividing twice or not at all would be 77 or 63.
  const ui::Rgba8 s = ui::to_straight(Tokens::for_brightness(Brightness::dark).overlay_label_bg);
  EXPECT_EQ(s, (ui::Rgba8{70, 70, 70, 230}));
}

// Lets an ImGuiToolkit be built with no window behind it: both kinds of command are accepted and
// dropped.
struct NoPort final : ui::WindowPort {
  void window_command(const ui::WindowCommand&) override {}
  void output(const ui::OutputCommand&) override {}
};

TEST(ThemeStyle, ApplyInstallsTheStyleInTheToolkitsContext) {
  // Declared before the toolkit, which is handed a reference to it, so that it is destroyed after
  // the toolkit.
  NoPort port;
  ui::ImGuiToolkit tk(std::make_shared<ui::Repaints>(), port);
  // ImGui's current context is global state. apply() has to reach the toolkit's own context and
  // leave the global one as it found it, which the check after the call confirms.
  ImGuiContext* outside = ImGui::GetCurrentContext();
  apply(tk, Tokens::for_brightness(Brightness::light));
  EXPECT_EQ(ImGui::GetCurrentContext(), outside);
  // ImGui::GetStyle() reads the current context only, so the toolkit's must be made current before
  // its style can be looked at.
  ImGui::SetCurrentContext(tk.imgui_context());
  ImGuiStyle want;
  fill_style(Tokens::for_brightness(Brightness::light), want);
  const ImGuiStyle& got = ImGui::GetStyle();
  for (int slot = 0; slot < ImGuiCol_COUNT; ++slot) {
    SCOPED_TRACE(ImGui::GetStyleColorName(slot));
    EXPECT_EQ(got.Colors[slot].x, want.Colors[slot].x);
    EXPECT_EQ(got.Colors[slot].w, want.Colors[slot].w);
  }
  // One apply() does both jobs: it installs the style and stores the record that get() answers
  // with.
  EXPECT_EQ(Tokens::get(tk), Tokens::for_brightness(Brightness::light));
  // Restored so that later tests in the same process do not run with this toolkit's context
  // current.
  ImGui::SetCurrentContext(outside);
}

}  // namespace
}  // namespace vt::app_ui::theme

namespace vt::app_ui::theme {
namespace {

// The shortcuts dialog takes its colours from the facade's visuals, which the theme fills.
TEST(ThemeVisuals, TheDialogStyleFollowsTheTokensOfEachTheme) {
  const Tokens& dark = Tokens::for_brightness(Brightness::dark);
  const Tokens& light = Tokens::for_brightness(Brightness::light);
  for (const Tokens* t : {&dark, &light}) {
    const ui::Visuals v = visuals(*t);
    // The dialog style is built from the visuals alone, so a token reaches the dialog only if
    // visuals() carries it over.
    const keymap::ui::DialogStyle s = keymap::ui::DialogStyle::from_visuals(v);
    EXPECT_EQ(v.dark, t->dark);
    // Both selection colours come from the same token, so the themes draw no difference between
    // them.
    EXPECT_EQ(s.selection_a, t->selected_bg);
    EXPECT_EQ(s.selection_c, t->selected_bg);
    EXPECT_EQ(s.weak_text, t->text_muted);
    EXPECT_EQ(s.active_fill, t->active_bg);
    EXPECT_EQ(s.inactive_fill, t->field_bg);
    EXPECT_EQ(v.text(), t->text);
    EXPECT_EQ(v.widgets.active.fg_stroke.color, t->text_strong);
    EXPECT_EQ(v.corner_radius, float(t->widget_radius));
  }
  // The muted text of the two bases, as the design table gives it.
  EXPECT_EQ(ui::to_straight(visuals(dark).weak_text()), (ui::Rgba8{0x8f, 0x8f, 0x8d, 0xff}));
  // Both expected values are opaque, so converting to straight alpha leaves the bytes of the table
  // as they are.
  EXPECT_EQ(ui::to_straight(visuals(light).weak_text()), (ui::Rgba8{0x55, 0x55, 0x55, 0xff}));
  // Warnings follow the base, which differs between light and dark.
  EXPECT_NE(keymap::ui::DialogStyle::from_visuals(visuals(dark)).warning_a,
            keymap::ui::DialogStyle::from_visuals(visuals(light)).warning_a);
}

}  // namespace
}  // namespace vt::app_ui::theme
