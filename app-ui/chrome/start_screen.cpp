/*
 * Lays out the start screen from top to bottom: heading, command buttons, recent files and
 * document presets. A running `y` carries the layout, each part adding the height it used, and the
 * total becomes the scroll area's extent. Finished checks are absorbed before any card asks the
 * cache for a state or texture, so new answers show in the same frame. Each button and card is
 * also recorded in temporary memory, which `shown_cards` reads back. Clicks on buttons and recent
 * files are held until their drawing is done, then run as commands.
 */
#include "app-ui/chrome/start_screen.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/draw_kit.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/menus/tree.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/access.h"
#include "ui/imgui_toolkit.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::chrome {
namespace {

using Json = base::json::Value;
using draw::im;
using draw::Paint;
using draw::text_format;

constexpr ui::Premul k_silhouette{0xf5, 0xf5, 0xf5, 0xff};
constexpr ui::Premul k_missing_silhouette{0x6e, 0x6e, 0x6e, 0xff};
constexpr ui::Premul k_white{0xff, 0xff, 0xff, 0xff};
constexpr float k_button_height = 32.0f;
// Half the button height, which makes the ends full half circles.
constexpr float k_button_radius = 16.0f;
constexpr float k_button_text = 14.0f;
constexpr float k_button_gap = 8.0f;

ImVec2 iv(ui::Vec2 v) { return {v.x, v.y}; }

ui::MemoryId shown_id() noexcept { return ui::MemoryId::of("start_screen_shown"); }

// Appends to the list in memory itself, which `start_screen` empties at the start of each frame;
// without that the cards would pile up.
void shown(ui::Context& ctx, ShownCard card) {
  ctx.memory().temporary_or<std::vector<ShownCard>>(shown_id(), {}).push_back(std::move(card));
}

// Both records use the id the click is tested under, so the published button and its rectangle
// refer to the same widget.
void record(ui::Context& ctx, ui::WidgetId id, ui::Rect r, std::string label) {
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::button, .label = std::move(label)});
  ui::rects::record(ctx, id, r);
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

/// One of the three buttons; whether it was clicked.
bool pill(ui::Context& ctx, const char* id, const std::string& label, ui::Rect r, bool accent) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const ui::WidgetId wid = ImGui::GetID(id);
  const ui::Response resp = ui::interact(ctx, wid, r, ui::Sense::clicks());
  // Button labels carry spaces on both sides that widen the pill; the published name goes without
  // them.
  record(ctx, wid, r, trimmed(label));
  shown(ctx, {"button", trimmed(label), r, std::nullopt});
  Paint p(ctx);
  // The accent fill wins over hovering, so the accented button looks the same under the pointer.
  const ui::Premul fill = accent ? tokens.accent_strong : resp.hovered ? tokens.hover_bg : tokens.control_bg;
  p.list.AddRectFilled(iv(r.min), iv(r.max), im(fill), k_button_radius);
  if (!accent) p.list.AddRect(iv(r.min), iv(r.max), im(tokens.control_border), k_button_radius);
  (void)rtl::paint(ctx, p.painter, {1, 1}, label, text_format(k_button_text, accent ? k_white : tokens.text),
                   {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f});
  return resp.clicked;
}

// Draws one line at the leading edge and returns its height for the caller to add to `y`. For
// right-to-left text the anchor moves to `at.x + width` and the text is aligned to its right.
float text_line(ui::Context& ctx, std::string_view text, const rtl::TextFormat& f, ui::Vec2 at, float width, bool rtl) {
  Paint p(ctx);
  const ui::Rect drawn = rtl::paint(ctx, p.painter, {std::uint8_t(rtl ? 2 : 0), 0}, text, f,
                                    {rtl ? at.x + width : at.x, at.y});
  return drawn.height();
}

// Only reports the click through `clicked`; `recent_files` runs the command after the last card is
// drawn.
void recent_card(AppCore& app, ui::Context& ctx, StartScreen& screen, const std::string& path, std::size_t i,
                 ui::Vec2 at, bool& clicked) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const ui::Rect card{at, {at.x + k_recent_card.x, at.y + k_recent_card.y}};
  const ui::scope::Id scope("recent_card");
  // Pushed on top of the name scope, so the "card" ids of different recent files, and of presets,
  // do not collide.
  const ui::scope::Id index(static_cast<int>(i));
  const ui::WidgetId id = ImGui::GetID("card");
  const ui::Response r = ui::interact(ctx, id, card, ui::Sense::clicks());
  const std::string name = card_name(menus::tree::recent_label(path));
  record(ctx, id, card, name);
  if (r.hovered) rtl::tooltip(ctx, path);
  clicked = r.clicked;
  Paint p(ctx);
  p.list.AddRectFilled(iv(card.min), iv(card.max), im(r.hovered ? tokens.hover_bg : tokens.panel_bg), 6.0f);
  // 3.2, 3.3.
  const std::optional<RecentState> state = screen.cache.recent_file_stat(path, app.now_ms());
  // Until the first answer arrives the file counts as present, so a card does not start out
  // looking missing.
  const bool exists = !state || state->exists;
  const ui::Rect box{{at.x + k_preview_box.min.x, at.y + k_preview_box.min.y},
                     {at.x + k_preview_box.max.x, at.y + k_preview_box.max.y}};
  const ui::Vec2 box_centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f};
  std::optional<RecentCache::Texture> texture;
  // A preview is asked for only once the file is known to exist, and for the time just read. When
  // that time changes, the lookup gives nothing until the new preview is made, and the silhouette
  // is drawn meanwhile.
  if (state && state->exists)
    texture = screen.cache.recent_preview_texture(path, state->modified, preview_box(ctx.viewport().pixels_per_point));
  if (texture) {
    const ui::Rect shown = preview_rect(box, texture->size);
    // The line lies outside the image rectangle, so it covers no part of the preview.
    p.painter.stroke_rect(shown, 1.0f, tokens.divider_strong, ui::StrokeAlign::outside);
    p.painter.image(texture->id, shown, {{0, 0}, {1, 1}}, {255, 255, 255, 255}, ui::Alpha::straight);
    // Qualified because the local rectangle `shown` hides the function of that name.
    chrome::shown(ctx, {"recent", name, card, shown});
  } else {
    chrome::shown(ctx, {"recent", name, card, std::nullopt});
    p.painter.fill_rect(centred(box_centre, k_page_silhouette), exists ? k_silhouette : k_missing_silhouette);
  }
  // 3.4.
  const rtl::TextFormat f = text_format(12.0f, exists ? tokens.text_strong : tokens.text_muted, theme::k_semibold);
  // Measures with the same format the rows are drawn in; another size or weight would make the
  // breaks miss the real width.
  const std::vector<std::string> rows = wrap_name(name, k_name_width, k_name_rows, [&](std::string_view s) {
    return rtl::plain(ctx, s, f)->size.x;
  });
  float y = at.y + k_preview_box.max.y + 8.0f;
  for (const std::string& row : rows) {
    const ui::Rect drawn = rtl::paint(ctx, p.painter, {1, 0}, row, f, {at.x + k_recent_card.x * 0.5f, y});
    // Advances by the height actually drawn, so rows follow the font's own line height.
    y += drawn.height();
  }
}

void preset_card(AppCore& app, ui::Context& ctx, const doc::Preset& preset, std::size_t i, ui::Vec2 at) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const ui::Rect card{at, {at.x + k_preset_card.x, at.y + k_preset_card.y}};
  const ui::scope::Id scope("preset_card");
  const ui::scope::Id index(static_cast<int>(i));
  const ui::WidgetId id = ImGui::GetID("card");
  const ui::Response r = ui::interact(ctx, id, card, ui::Sense::clicks());
  record(ctx, id, card, preset.name);
  shown(ctx, {"preset", preset.name, card, std::nullopt});
  Paint p(ctx);
  p.list.AddRectFilled(iv(card.min), iv(card.max), im(r.hovered ? tokens.hover_bg : tokens.panel_bg), 6.0f);
  const float cx = at.x + k_preset_card.x * 0.5f;
  // Raised 14 points above the card's middle to leave room for the name and size lines, which are
  // centred 26 and 11 points above the bottom edge.
  p.painter.fill_rect(centred({cx, at.y + k_preset_card.y * 0.5f - 14.0f}, preset_silhouette(preset)), k_silhouette);
  (void)rtl::paint(ctx, p.painter, {1, 1}, preset.name, text_format(12.0f, tokens.text_strong, theme::k_semibold),
                   {cx, card.max.y - 26.0f});
  (void)rtl::paint(ctx, p.painter, {1, 1}, preset_size_text(preset), text_format(10.0f, tokens.text_muted),
                   {cx, card.max.y - 11.0f});
  // The preset is passed by name, so the name must be one that the command can look up.
  if (r.clicked) (void)app.run("file.new", Json{{"preset", preset.name}});
}

}  // namespace

// Returns a copy, or an empty list when no frame has stored one.
std::vector<ShownCard> shown_cards(ui::Context& ctx) {
  const auto* cards = ctx.memory().temporary<std::vector<ShownCard>>(shown_id());
  return cards ? *cards : std::vector<ShownCard>{};
}

// Asks for twice the box's size in pixels, rounded up, so the preview is scaled down rather than
// up. A scale of 1.5 gives 3 times the point size, 10 is held to 8 and gives 16 times, and zero,
// negative or non-finite values count as 1.
engine::cmd::file::open::PreviewBox preview_box(float pixels_per_point) noexcept {
  const float s = std::isfinite(pixels_per_point) && pixels_per_point > 0.0f ? std::fmin(pixels_per_point, 8.0f) : 1.0f;
  return {static_cast<std::uint32_t>(std::ceil(2.0f * k_preview_box.width() * s)),
          static_cast<std::uint32_t>(std::ceil(2.0f * k_preview_box.height() * s))};
}

float recent_files(AppCore& app, ui::Context& ctx, StartScreen& screen, ui::Vec2 at, float width, bool rtl) {
  const std::vector<std::string>& list = app.session.prefs.recent_files;
  const std::size_t n = std::min(list.size(), k_max_recent_cards);
  // A copy of the first `n` entries, so a card's index is also its index in the stored list, as
  // the command below needs.
  const std::vector<std::string> shown(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
  // Cards that went release their previews.
  screen.cache.keep_only(shown);
  // Returns after `keep_only`, so emptying the list still frees the last textures. The zero height
  // leaves no gap on the screen.
  if (shown.empty()) return 0.0f;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  float y = at.y + 24.0f;
  const std::string heading = app.tr("Recent files");
  ui::access::publish(ctx, {.id = ImGui::GetID("recent_heading"), .role = ui::access::Role::label, .label = heading});
  y += text_line(ctx, heading, text_format(15.0f, tokens.text_strong, theme::k_semibold), {at.x, y},
                 width, rtl);
  y += 8.0f;
  const std::vector<ui::Vec2> places = flow_cards(n, k_recent_card, k_card_gap, {at.x, y}, width, rtl);
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < n; ++i) {
    bool c = false;
    recent_card(app, ctx, screen, shown[i], i, places[i], c);
    if (c) clicked = i;
  }
  // The last card is in the lowest row, so its bottom edge gives the height whatever the number of
  // columns.
  if (!places.empty()) y = places.back().y + k_recent_card.y;
  // Opening a file may change the recent list, so it waits until the loop no longer needs the
  // cards.
  if (clicked) (void)app.run("app.openRecent", Json{{"index", *clicked}});
  return y - at.y;
}

void start_screen(AppCore& app, ui::Area& area, StartScreen& screen) {
  ui::Context& ctx = area.context;
  const ui::Rect whole = area.remaining;
  // Done before the early returns, so finished answers are collected even in a frame that draws
  // nothing.
  screen.cache.absorb(ctx.textures());
  ctx.memory().set_temporary(shown_id(), std::vector<ShownCard>{});
  if (!ui::in_pass(ctx) || whole.width() <= 0.0f || whole.height() <= 0.0f) return;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const bool rtl = i18n::is_rtl(app.state.language);
  // 1.
  ImGui::GetWindowDrawList()->AddRectFilled(iv(whole.min), iv(whole.max), im(tokens.faint_bg));
  const ui::Rect inner{{whole.min.x + k_screen_inset, whole.min.y + k_screen_inset},
                       {whole.max.x - k_screen_inset, whole.max.y - k_screen_inset}};
  // An area narrower or lower than both insets together leaves nothing to draw in.
  if (inner.width() <= 0.0f || inner.height() <= 0.0f) return;
  ImGui::SetCursorScreenPos(iv(inner.min));
  const ui::scope::StyleColor clear(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  const ui::scope::Child child("start_screen", {inner.width(), inner.height()}, false, ImGuiWindowFlags_NoNav);
  if (!child) return;
  // Read inside the child, where the cursor position already includes the scroll offset, so
  // everything placed from it moves with the content.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  float y = origin.y;
  // 2.1, 2.2.
  const std::string heading = app.tr("Welcome to Pellam Layout");
  y += text_line(ctx, heading, text_format(28.0f, tokens.text_strong, theme::k_semibold), {origin.x, y}, width, rtl);
  ui::access::publish(ctx, {.id = ImGui::GetID("heading"), .role = ui::access::Role::label, .label = heading});
  y += text_line(ctx, app.tr("Page layout for print and screen — fast, open and scriptable."),
                 text_format(15.0f, tokens.text_muted), {origin.x, y}, width, rtl);
  // 2.3.
  y += 24.0f;
  struct Button {
    const char* id;
    std::string label;
    const char* command;
    bool accent;
  };
  const Button buttons[] = {{"new_file", app.tr("  New file  "), "app.newDocumentDialog", true},
                            {"open", app.tr("  Open  "), "app.openDialog", false},
                            {"open_sample", app.tr("  Open sample magazine  "), "file.newSample", false}};
  float x = 0.0f;
  std::optional<const char*> run;
  for (const Button& b : buttons) {
    // The text's width plus 8 points on each side, measured at the size `pill` draws it.
    const float w = rtl::plain(ctx, b.label, text_format(k_button_text, tokens.text))->size.x + 2.0f * 8.0f;
    // `x` counts from the leading edge in both directions. With a width of 600 and buttons 100 and
    // 80 wide, right-to-left puts them at 500 and 412, where left-to-right has 0 and 108.
    const float left = rtl ? origin.x + width - x - w : origin.x + x;
    // Only noted here, so the command runs after the whole screen is laid out.
    if (pill(ctx, b.id, b.label, {{left, y}, {left + w, y + k_button_height}}, b.accent)) run = b.command;
    x += w + k_button_gap;
  }
  y += k_button_height;
  // 2.4.
  y += 20.0f;
  y += recent_files(app, ctx, screen, {origin.x, y}, width, rtl);
  // 2.5.
  y += 24.0f;
  y += text_line(ctx, app.tr("Start a new document"), text_format(15.0f, tokens.text_strong, theme::k_semibold),
                 {origin.x, y}, width, rtl);
  y += 8.0f;
  const std::vector<doc::Preset> presets = print_presets();
  const std::vector<ui::Vec2> places = flow_cards(presets.size(), k_preset_card, k_card_gap, {origin.x, y}, width, rtl);
  for (std::size_t i = 0; i < presets.size(); ++i) preset_card(app, ctx, presets[i], i, places[i]);
  if (!places.empty()) y = places.back().y + k_preset_card.y;
  // The scroll area's extent.
  ImGui::SetCursorScreenPos(origin);
  // The cards are painted at computed positions, so this empty item, placed back at the origin,
  // tells the child how far it can scroll.
  ImGui::Dummy({width, y - origin.y});
  if (run) (void)app.run(*run, Json::object());
}

}  // namespace vt::app_ui::chrome
