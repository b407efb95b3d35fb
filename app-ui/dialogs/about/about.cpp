// The About window and its pieces: the mark's texture, the community button and its chat icon, the
// links and the applications row.

#include "app-ui/dialogs/about/about.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/dialogs/about/credits.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/modal_drag.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "engine/links.h"
#include "ui/memory.h"

namespace vt::app_ui::about {
namespace {

// Draws the About modal and its parts once per pass. show() opens the popup, draws the tab strip
// and then either the About column or a credits list. The About column hands back the key of a
// clicked link, which show() runs as a command once the popup has ended. Texts are laid out first,
// then painted over ImGui items whose own labels are hidden, so measuring and drawing share one
// layout. Controls note their rectangles in a Layout in the toolkit's temporary memory, which
// show() empties before drawing so that it holds one pass only.
constexpr std::array<SuiteApp, 6> k_apps = {{
    {"lumenwicks", "Lumenwicks", TR_NOOP("image editing")},
    {"splinewort", "Splinewort", TR_NOOP("vector illustration")},
    {"cinderlap", "Cinderlap", TR_NOOP("video editing, color and sound")},
    {"glowmarsh", "Glowmarsh", TR_NOOP("photo library and raw development")},
    {"leafvault", "Leafvault", TR_NOOP("reading, organizing and protecting PDFs")},
    {"shimmerloft", "Shimmerloft", TR_NOOP("motion graphics and visual effects")},
}};

constexpr std::string_view k_window_id = "about";
// The side, in the drawing's units, of the square the mark sits in; draw_mark divides the pixel
// side by it to get pixels per unit.
constexpr float k_mark_units = 136.34f;
// Moves the drawing into that square: the page's corner (6, -8) lands at (16, 11.42). Sampling
// goes the other way and subtracts it.
constexpr ui::Vec2 k_mark_shift{10.0f, 19.42f};

// The mark, our own drawing in its units (before the shift): a page with its corner folded over,
// and three lines of text on it.
constexpr std::array<ui::Vec2, 6> k_page = {{{6, -8}, {78, -8}, {78, 26}, {112, 26}, {112, 108}, {6, 108}}};
// Keeps 8 units clear of the page's notch on both sides (x 78 to 86, y 18 to 26), so the fold
// reads as a separate piece.
constexpr std::array<ui::Vec2, 3> k_fold = {{{86, -8}, {112, 18}, {86, 18}}};
constexpr std::array<std::array<ui::Vec2, 4>, 3> k_lines = {{
    {{{22, 44}, {96, 44}, {96, 54}, {22, 54}}},
    {{{22, 64}, {96, 64}, {96, 74}, {22, 74}}},
    {{{22, 84}, {70, 84}, {70, 94}, {22, 94}}},
}};

// The one key that show(), record() and last_layout() share; all three must use it to reach the
// same Layout.
const ui::MemoryId k_layout_id = ui::MemoryId::of("about.layout");


/// Notes the last item's rectangle under `name`.
void record(ui::Context& ctx, std::string name) {
  // Reads whichever item was submitted last, so call this right after the control and before
  // another item. Painting into the draw list submits no item and may come between.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  about::record(ctx, std::move(name), ui::Rect{{a.x, a.y}, {b.x, b.y}});
}

// ImGui's packed colours hold straight alpha, so the premultiplied colour is converted first;
// otherwise translucent colours would come out too dark.
ImU32 im(ui::Premul c) {
  const ui::Rgba8 s = ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

/// Whether a point lies inside a closed outline (even-odd).
template <std::size_t N>
bool inside(const std::array<ui::Vec2, N>& outline, float x, float y) {
  bool in = false;
  // j trails i and starts at the last point, so the edge that closes the outline is tested too.
  for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
    const ui::Vec2 a = outline[i], b = outline[j];
    // Counts the edges to the right of the point. For (50, 50) in the page, the edge at x 112
    // flips the result and the one at x 6 does not, so it is inside. Comparing both ends with the
    // same strict test counts a shared corner once and skips level edges, which would otherwise
    // divide by zero.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Takes a point in the drawing's units, before the shift.
bool in_mark(float x, float y) {
  // The text lines are holes in the page.
  bool in = inside(k_page, x, y);
  for (const auto& line : k_lines)
    if (inside(line, x, y)) in = false;
  return in || inside(k_fold, x, y);
}

rtl::TextFormat format(std::string_view family, float points, ui::Premul colour) {
  rtl::TextFormat f;
  f.family = std::string(family);
  f.size = points;
  f.color = colour;
  return f;
}

/// A painter over the window's draw list; its texts in `font`, else the toolkit's current one.
ui::Painter window_painter(ui::Context& ctx, std::optional<ui::DrawListTarget>& target, ImFont* font = nullptr) {
  // The target is built in the caller's optional because the painter returned works over it; the
  // optional has to outlive the painter.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  target.emplace(*window->DrawList, font ? *font : *ImGui::GetFont());
  // The innermost clip rectangle, so painted text is cut off at the same edges as the window's own
  // items.
  const ImVec4 clip = window->DrawList->_ClipRectStack.back();
  return ui::Painter(*target, ctx.viewport().pixels_per_point, {{clip.x, clip.y}, {clip.z, clip.w}});
}

/// A finished layout drawn with its top left at `at`, in the font its format names.
void draw(ui::Context& ctx, const rtl::Galley& g, ui::Vec2 at) {
  // Without sections there is no format to take a font from, and front() on an empty list would be
  // undefined.
  if (g.job.sections.empty()) return;
  const rtl::TextFormat& f = g.job.sections.front().format;
  std::optional<ui::DrawListTarget> target;
  ui::Painter painter = window_painter(ctx, target, ctx.font(f.family, f.size));
  rtl::draw(painter, g, at);
}

/// A line centred in the window's content width, taking its place in the layout.
void centred(ui::Context& ctx, std::string_view family, float points, ui::Premul colour, std::string_view s) {
  const rtl::GalleyRef g = rtl::plain(ctx, s, format(family, points, colour));
  const float indent = centring_indent(ImGui::GetContentRegionAvail().x, g->size.x);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // Painting does not move the cursor, so the Dummy below claims the space. Its width includes the
  // indent because the cursor still stands at the row's left edge.
  draw(ctx, *g, {pos.x + indent, pos.y});
  ImGui::Dummy({g->size.x + indent, g->size.y});
}

/// The label a button of the toolkit's body text carries.
rtl::GalleyRef button_label(ui::Context& ctx, std::string_view label) {
  // Both the measuring and the drawing of buttons go through here, so a row centred by its
  // measured width matches the buttons drawn.
  return rtl::plain(ctx, label, format(ui::k_proportional, ImGui::GetFontSize(), theme::Tokens::get(ctx).text));
}
// Has to add the same padding that button() leaves around its label.
float button_width(const rtl::Galley& label) {
  return label.size.x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

}  // namespace

bool button(ui::Context& ctx, std::string_view id, std::string_view label) {
  const rtl::GalleyRef g = button_label(ctx, label);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  // The "##" keeps ImGui from showing the id as text. The label is painted afterwards, so it lies
  // over the button's background.
  const bool clicked = ImGui::Button(fmt::format("##{}", id).c_str(), {button_width(*g), g->size.y + 2.0f * pad.y});
  const ImVec2 at = ImGui::GetItemRectMin();
  draw(ctx, *g, {at.x + pad.x, at.y + pad.y});
  return clicked;
}

bool selectable(ui::Context& ctx, std::string_view id, std::string_view label, bool selected) {
  const rtl::GalleyRef g = button_label(ctx, label);
  // Taken before the item is submitted: ImGui widens a Selectable's box by part of the item
  // spacing, so the item's own corner would put the text off its place.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The explicit width lets tabs stand side by side; a width of zero would stretch the first
  // across the row.
  const bool clicked = ImGui::Selectable(fmt::format("##{}", id).c_str(), selected, 0, {g->size.x, g->size.y});
  draw(ctx, *g, {at.x, at.y});
  return clicked;
}

void tooltip(ui::Context& ctx, std::string_view text) {
  // Leaving before BeginTooltip avoids an empty box at the pointer, for instance when an address
  // is not known.
  if (text.empty()) return;
  ImGui::BeginTooltip();
  rtl::WidgetArea area{ctx};
  area.style = format(ui::k_proportional, ImGui::GetFontSize(), theme::Tokens::get(ctx).text);
  (void)rtl::label(area, std::string(text));
  ImGui::EndTooltip();
}

namespace {

bool centred_button(ui::Context& ctx, std::string_view id, std::string_view label) {
  const float width = button_width(*button_label(ctx, label));
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + centring_indent(ImGui::GetContentRegionAvail().x, width));
  return button(ctx, id, label);
}

std::string hover_address(std::string_view key) {
  // An unknown key gives an empty text, which tooltip() then ignores.
  return std::string(engine::links::get(key).value_or(""));
}

/// The About tab's column; the help key a link or the community button set, if any.
std::string about_tab(AppCore& app, ui::Context& ctx, const theme::Tokens& tokens) {
  std::string help;
  const std::string_view semibold = theme::font_family(theme::k_semibold), plain = ui::k_proportional;
  ImGui::Dummy({0, 8});
  {
    const float x = ImGui::GetCursorScreenPos().x + centring_indent(ImGui::GetContentRegionAvail().x, 72);
    const float y = ImGui::GetCursorScreenPos().y;
    paint_mark(ctx, {{x, y}, {x + 72, y + 72}}, k_mark_colour);
    // paint_mark adds no item, so the mark's 72 points are reserved here.
    ImGui::Dummy({72, 72});
  }
  ImGui::Dummy({0, 6});
  centred(ctx, semibold, 26, tokens.text_strong, app.tr("Pellam Layout"));
  centred(ctx, plain, 12, tokens.text_muted, fmt::format("{} {}", app.tr("Version"), VT_VERSION_TEXT));
  ImGui::Dummy({0, 4});
  centred(ctx, plain, 13, tokens.text, app.tr("Page layout for print and screen — fast, open and scriptable."));
  centred(ctx, plain, 12, tokens.text_muted, app.tr("Part of the Gessovar suite of open creative tools."));
  ImGui::Dummy({0, 16});
  {
    const std::string label = app.tr("Join the Gessovar Discord");
    // The 300 here is also the button's minimum width below; change both together or the button
    // leaves the centre.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + centring_indent(ImGui::GetContentRegionAvail().x, 300));
    if (community_button(ctx, label, hover_address("discord"), 300, 40)) help = "discord";
    record(ctx, "community");
  }
  ImGui::Dummy({0, 4});
  centred(ctx, plain, 11, tokens.text_muted,
          fmt::format("{}{}", hover_address("discord"), app.tr(" — help, feedback and show-and-tell")));
  ImGui::Dummy({0, 14});
  // The links row.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                       centring_indent(ImGui::GetContentRegionAvail().x, k_links_row));
  // The website as a label: everything up to and including "://" is cut, then any closing slashes.
  // An address without a scheme keeps its start.
  const std::string website = [] {
    std::string_view site = engine::links::get("website").value_or("");
    if (const auto scheme = site.find("://"); scheme != std::string_view::npos)
      site.remove_prefix(scheme + 3);
    while (site.ends_with('/')) site.remove_suffix(1);
    return std::string(site);
  }();
  // The second value is the links key, and it also serves as the ImGui id, the layout name after
  // "link." and the command name after "help.".
  std::pair<std::string, std::string_view> links[] = {{app.tr("Pellam Layout page"), "appPage"},
                                                      {app.tr("GitHub"), "github"},
                                                      {website, "website"},
                                                      {app.tr("Report an issue"), "issues"}};
  bool first = true;
  // Right to left, the rows run from the right: their items in reverse order.
  const bool rtl = i18n::is_rtl(app.state.language);
  if (rtl) std::reverse(std::begin(links), std::end(links));
  for (const auto& [label, key] : links) {
    if (!first) ImGui::SameLine(0, 6);
    first = false;
    // link() uses the same id for every link, so each needs its own scope here, or their clicks
    // would clash.
    ImGui::PushID(key.data(), key.data() + key.size());
    if (link(ctx, label, hover_address(key), tokens.accent)) help = std::string(key);
    record(ctx, "link." + std::string(key));
    ImGui::PopID();
  }
  ImGui::Dummy({0, 16});
  ImGui::Separator();
  ImGui::Dummy({0, 6});
  centred(ctx, semibold, 12, tokens.text_strong, app.tr("More Gessovar apps"));
  ImGui::Dummy({0, 4});
  // The applications row, centred by its measured width.
  const ImGuiStyle& style = ImGui::GetStyle();
  // Starts one gap short because the loop adds a gap with each button: six buttons have five gaps
  // between them.
  float row = -style.ItemSpacing.x;
  for (const SuiteApp& a : k_apps) row += button_width(*button_label(ctx, a.name)) + style.ItemSpacing.x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + centring_indent(ImGui::GetContentRegionAvail().x, row));
  // A nearly clear background for the resting state of these buttons only; it is popped before
  // Close, which keeps the usual colour.
  ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(10, 10, 10, 10));
  for (std::size_t i = 0; i < k_apps.size(); ++i) {
    if (i) ImGui::SameLine();
    // Right to left, position 0 shows entry 5 and position 5 shows entry 0. The keys travel with
    // the entries, so the recorded names stay correct.
    const SuiteApp& a = k_apps[rtl ? k_apps.size() - 1 - i : i];
    if (button(ctx, a.key, a.name)) app.state.pending_urls.push_back(app_address(a.key));
    record(ctx, "app." + std::string(a.key));
    // Recording and the hover test both look at the last item, so they come before the tooltip,
    // which submits a label of its own.
    if (ImGui::IsItemHovered()) {
      ctx.set_cursor_icon(ui::CursorIcon::pointing_hand);
      tooltip(ctx, fmt::format("{} — {}", app.tr(a.description), app_address(a.key)));
    }
  }
  ImGui::PopStyleColor();
  ImGui::Dummy({0, 12});
  centred(ctx, plain, 11, tokens.text_muted, app.tr("Open source. No telemetry."));
  ImGui::Dummy({0, 8});
  // Only clears the flag; show() sees it later in the same pass and closes the popup.
  if (centred_button(ctx, "close", app.tr("  Close  "))) app.state.about = false;
  record(ctx, "close");
  return help;
}

}  // namespace

void record(ui::Context& ctx, std::string name, ui::Rect rect) {
  // Appends without looking for the name, so a name recorded twice stays twice and find() returns
  // the first. Creates the Layout if there is none yet.
  ctx.memory().temporary_or(k_layout_id, Layout{}).items.emplace_back(std::move(name), rect);
}

std::span<const SuiteApp> suite_apps() noexcept {
  return k_apps;
}

std::string app_address(std::string_view key) {
  // Without a website entry the result is just the path, "/apps/" and the key.
  std::string_view site = engine::links::get("website").value_or("");
  while (site.ends_with('/')) site.remove_suffix(1);
  return fmt::format("{}/apps/{}", site, key);
}

float window_width(std::uint8_t tab) noexcept {
  // Every tab but 0 gets the credits width; show() has already brought the tab into 0 to 2.
  return tab == 0 ? k_about_width : k_credits_width;
}

float credits_height(float content_height) noexcept {
  // A content height of 500 gives 350; 200 would give 140 and is raised to 160; 700 would give 490
  // and is cut to 400.
  return std::clamp(0.7f * content_height, 160.0f, 400.0f);
}

float centring_indent(float available, float row) noexcept {
  // 444 available and a row of 72 give 186. A row wider than the space gives 0, so it starts at
  // the left edge.
  return std::round(std::max((available - row) / 2.0f, 0.0f) * 32.0f) / 32.0f;
}

std::uint32_t mark_side(ui::Rect rect, float pixels_per_point) noexcept {
  const float side = std::round(std::min(rect.width(), rect.height()) * pixels_per_point);
  // 72 points at 1.5 pixels per point give 108. The lower bound also catches empty or inverted
  // rectangles before the cast to unsigned; the upper one caps the image at 4 MiB.
  return static_cast<std::uint32_t>(std::clamp(side, 8.0f, 1024.0f));
}

ui::Image draw_mark(std::uint32_t side, ui::Premul colour) {
  // The colour in straight alpha, each component × 255 / alpha, rounded and capped at 255.
  const auto straight = [&](std::uint8_t c) -> std::uint8_t {
    // Alpha 0 would divide by zero, and 255 needs no change. Otherwise 64 at alpha 128 gives
    // 127.5, rounded to 128.
    if (colour.a == 0 || colour.a == 255) return c;
    return static_cast<std::uint8_t>(std::min(255L, std::lround(c * 255.0 / colour.a)));
  };
  ui::Image out{side, side, std::vector<std::uint8_t>(std::size_t(side) * side * 4, 0)};
  const float scale = static_cast<float>(side) / k_mark_units;
  // Four by four samples a pixel.
  constexpr int k_samples = 4;
  for (std::uint32_t py = 0; py < side; ++py)
    for (std::uint32_t px = 0; px < side; ++px) {
      int covered = 0;
      for (int sy = 0; sy < k_samples; ++sy)
        for (int sx = 0; sx < k_samples; ++sx) {
          // Samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel; dividing by the scale turns
          // pixels into units, and the shift is then undone.
          const float x = (px + (sx + 0.5f) / k_samples) / scale - k_mark_shift.x;
          const float y = (py + (sy + 0.5f) / k_samples) / scale - k_mark_shift.y;
          covered += in_mark(x, y);
        }
      // The image starts out all zero, so an uncovered pixel is already transparent.
      if (!covered) continue;
      std::uint8_t* p = &out.rgba[(std::size_t(py) * side + px) * 4];
      // The colour goes in at full strength even on edge pixels; with straight alpha, coverage
      // belongs in the alpha alone.
      p[0] = straight(colour.r);
      p[1] = straight(colour.g);
      p[2] = straight(colour.b);
      // 8 of 16 samples at alpha 255 give 127.5, stored as 128.
      p[3] = static_cast<std::uint8_t>(std::lround(colour.a * covered / double(k_samples * k_samples)));
    }
  return out;
}

void paint_mark(ui::Context& ctx, ui::Rect rect, ui::Premul colour) {
  ui::TextureStore* store = ctx.textures();
  if (!store || !ImGui::GetCurrentContext()) return;
  // Sized in device pixels, so the texture is shown about one to one on dense displays too.
  const std::uint32_t side = mark_side(rect, ctx.viewport().pixels_per_point);
  // Red is widened before its shift: as a plain int, a value of 128 or more would reach the sign
  // bit and fill the upper half with ones.
  const std::uint64_t packed =
      (std::uint64_t(colour.r) << 24) | (colour.g << 16) | (colour.b << 8) | colour.a;
  // Side and colour are both part of the key, so a change of either makes a new texture instead of
  // reusing a wrong one.
  const ui::MemoryId id = ui::MemoryId::of("about.mark").with(side).with(packed);
  ui::TextureId texture = 0;
  // Drawing takes 16 samples a pixel, too much to repeat every pass. A failed creation stores
  // nothing, so the next pass tries again.
  if (const ui::TextureId* cached = ctx.memory().temporary<ui::TextureId>(id)) {
    texture = *cached;
  } else if (auto made = store->create(draw_mark(side, colour), ui::Alpha::straight)) {
    texture = ctx.memory().set_temporary(id, *made);
  }
  if (!texture) return;
  const float s = std::min(rect.width(), rect.height());
  const ui::Vec2 c{(rect.min.x + rect.max.x) / 2, (rect.min.y + rect.max.y) / 2};
  std::optional<ui::DrawListTarget> target;
  ui::Painter painter = window_painter(ctx, target);
  // White as the tint leaves the texture's own colour unchanged. The straight alpha named here
  // must match the way the texture was created.
  painter.image(texture, {{c.x - s / 2, c.y - s / 2}, {c.x + s / 2, c.y + s / 2}}, {{0, 0}, {1, 1}}, k_white,
                ui::Alpha::straight);
}

ui::Premul chat_dot_colour(ui::Premul icon) noexcept {
  const ui::Rgba8 c = ui::to_straight(icon);
  const double luminance = (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0;
  // White gives 1.0 and so blue dots; the community blue itself gives about 0.43 and so white
  // ones. Exactly one half counts as dark.
  return luminance > 0.5 ? k_community : k_white;
}

void paint_chat_icon(ui::Painter& painter, ui::Premul colour, ui::Vec2 centre, float size) {
  // The bubble: a rounded rectangle as two rectangles and four corner circles.
  const float w = size, h = 0.72f * size, r = 0.24f * size;
  // Raised a little to make room for the tail: at size 20 the bubble runs from 8.4 above the
  // centre to 6 below, and the tail's tip reaches 10.8 below.
  const ui::Vec2 mid{centre.x, centre.y - 0.06f * size};
  const float left = mid.x - w / 2, right = mid.x + w / 2, top = mid.y - h / 2, bottom = mid.y + h / 2;
  // The pieces overlap, which relies on an opaque colour, such as the white community_button
  // passes.
  painter.fill_rect({{left + r, top}, {right - r, bottom}}, colour);
  painter.fill_rect({{left, top + r}, {right, bottom - r}}, colour);
  for (const ui::Vec2 corner : {ui::Vec2{left + r, top + r}, ui::Vec2{right - r, top + r},
                                ui::Vec2{left + r, bottom - r}, ui::Vec2{right - r, bottom - r}})
    painter.fill_circle(corner, r, colour);
  // The tail starts one point inside the bubble, so no seam shows between them.
  const ui::Vec2 tail[] = {{left + 0.22f * size, bottom - 1},
                           {left + 0.12f * size, bottom + 0.24f * size},
                           {left + 0.44f * size, bottom - 1}};
  painter.fill_convex(tail, colour);
  const ui::Premul dot = chat_dot_colour(colour);
  painter.fill_circle({mid.x - 0.18f * size, mid.y}, 0.09f * size, dot);
  painter.fill_circle({mid.x + 0.18f * size, mid.y}, 0.09f * size, dot);
}

bool community_button(ui::Context& ctx, std::string_view label, std::string_view hover, float min_width,
                      float height) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // ImGui sets this when the window's items need no work, for example while it is collapsed;
  // neither layout nor input is touched then.
  if (window->SkipItems) return false;
  // 1., 2.
  const float points = std::max(0.42f * height, 11.0f);
  const rtl::GalleyRef text = rtl::plain(ctx, label, format(theme::font_family(theme::k_semibold), points, k_white));
  // Half the height for the icon, 8 for the gap, the text, and half the height of room at each
  // end. At height 40, a text of 200 needs 268 and gets the minimum of 300; one of 260 gets 328.
  const float width = std::max(min_width, height + height / 2 + 8 + text->size.x);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, {pos.x + width, pos.y + height});
  const ImGuiID id = window->GetID("community_button");
  // Comes before ItemAdd so that the button keeps its place in the layout even when it is scrolled
  // out of view and not drawn.
  ImGui::ItemSize(bb);
  if (!ImGui::ItemAdd(bb, id)) return false;
  bool hovered = false, held = false;
  const bool clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  if (hovered) ctx.set_cursor_icon(ui::CursorIcon::pointing_hand);
  if (hovered) tooltip(ctx, hover);
  // 3.
  window->DrawList->AddRectFilled(bb.Min, bb.Max, im(hovered ? k_community_hovered : k_community),
                                  height / 2);
  // 4. The icon and the text, centred together.
  const float group = height / 2 + 8 + text->size.x;
  // With height 40, width 300 and a text of 200, the group is 228 wide and starts 36 in; the
  // icon's centre is at 46 and the text begins at 64.
  const float x = bb.Min.x + (width - group) / 2;
  std::optional<ui::DrawListTarget> target;
  ui::Painter painter = window_painter(ctx, target);
  paint_chat_icon(painter, k_white, {x + height / 4, bb.Min.y + height / 2}, height / 2);
  draw(ctx, *text, {x + height / 2 + 8, bb.Min.y + (height - text->size.y) / 2});
  return clicked;
}

bool link(ui::Context& ctx, std::string_view label, std::string_view hover, ui::Premul colour) {
  const rtl::GalleyRef text = rtl::plain(ctx, label, format(ui::k_proportional, 13, colour));
  const ui::Vec2 size = text->size;
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // ImGui does not accept an invisible button of zero size, which an empty label would give, hence
  // the minimum of one point.
  const bool clicked = ImGui::InvisibleButton("link", {std::max(size.x, 1.0f), std::max(size.y, 1.0f)});
  const bool hovered = ImGui::IsItemHovered();
  draw(ctx, *text, {pos.x, pos.y});
  if (hovered) {
    ctx.set_cursor_icon(ui::CursorIcon::pointing_hand);
    ImGui::GetWindowDrawList()->AddLine({pos.x, pos.y + size.y}, {pos.x + size.x, pos.y + size.y},
                                        im(colour));
    tooltip(ctx, hover);
  }
  return clicked;
}

void show(AppCore& app, ui::Area& area) {
  // 1.
  if (!app.state.about || !ImGui::GetCurrentContext()) return;
  ui::Context& ctx = area.context;
  // 2.
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const modal_drag::Modal modal = modal_drag::modal(ctx, k_window_id);
  // Opened only when it is not open yet, as this runs every pass while the flag is set.
  if (!ImGui::IsPopupOpen(modal.id.c_str())) ImGui::OpenPopup(modal.id.c_str());
  // A stored tab past 2 falls back to About. The copy holds for the whole pass, so a tab click
  // changes width and content together in the next one.
  const std::uint8_t tab = app.state.about_tab > 2 ? 0 : app.state.about_tab;
  ImGui::SetNextWindowSize({window_width(tab), 0});
  std::string help;
  bool close = false;
  ctx.memory().set_temporary(k_layout_id, Layout{});
  if (modal.begin(ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                  ImGuiWindowFlags_NoSavedSettings)) {
    {
      const ImVec2 p = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
      ctx.memory().temporary_or(k_layout_id, Layout{}).window = {{p.x, p.y}, {p.x + size.x, p.y + size.y}};
    }
    // 3. The tabs.
    const std::string_view names[] = {TR_NOOP("About"), TR_NOOP("Contributors"), TR_NOOP("Models")};
    const bool rtl = i18n::is_rtl(app.state.language);
    if (rtl) {
      // The strip ends at the right edge.
      float row = 2 * ImGui::GetStyle().ItemSpacing.x;
      for (const std::string_view name : names) row += button_label(ctx, app.tr(name))->size.x;
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(ImGui::GetContentRegionAvail().x - row, 0.0f));
    }
    for (std::uint8_t i = 0; i < 3; ++i) {
      if (i) ImGui::SameLine();
      // The id, name and recorded rectangle follow the tab and not its position, so "tab.0" is
      // About in both directions.
      const std::uint8_t t = rtl ? 2 - i : i;
      if (selectable(ctx, fmt::format("tab.{}", t), app.tr(names[t]), t == tab)) app.state.about_tab = t;
      record(ctx, fmt::format("tab.{}", t));
    }
    // The strip along the top drags the window where the tabs leave it free (they were added
    // first, so they keep their clicks).
    const ImVec2 top = ImGui::GetWindowPos();
    const float strip = ImGui::GetStyle().WindowPadding.y + ImGui::GetFrameHeight();
    modal_drag::title_drag(ctx, k_window_id,
                           {{top.x, top.y}, {top.x + ImGui::GetWindowWidth(), top.y + strip}});
    ImGui::Separator();
    if (tab == 0) {
      // 5.
      help = about_tab(app, ctx, tokens);
    } else {
      // 4.
      const float height = credits_height(modal.content.height());
      // EndChild has to follow whatever BeginChild returns, so the result is not tested.
      ImGui::BeginChild("credits_area", {0, height}, false);
      if (tab == 1)
        credits::contributors_ui(ctx, app.state.language, app.state.pending_urls);
      else
        credits::models_ui(ctx, app.state.language);
      ImGui::EndChild();
      ImGui::Separator();
      if (centred_button(ctx, "close", app.tr("  Close  "))) app.state.about = false;
      record(ctx, "close");
    }
    // A click outside the window or Escape asks the modal to close.
    const bool topmost = ImGui::GetTopMostPopupModal() == ImGui::GetCurrentWindow();
    if (topmost && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) close = true;
    // Child windows count as inside, so clicks in the credits area do not close it. The second
    // flag covers a press on a control, which becomes the active item and would otherwise make the
    // window look unhovered.
    if (topmost && ImGui::IsMouseClicked(0) &&
        !ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows |
                                ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
      close = true;
    // ImGui keeps its own open state, so the popup is closed in the pass that clears the flag,
    // whether by a button, Escape or an outside click.
    if (!app.state.about || close) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  // 3. After drawing.
  if (close) app.state.about = false;
  // Runs after the popup has ended, so the command does not act halfway through the window's
  // drawing. The key "discord" runs "help.discord".
  if (!help.empty()) (void)app.run("help." + help, base::json::Value::object());
}

std::optional<ui::Rect> Layout::find(std::string_view name) const {
  for (const auto& [n, r] : items)
    if (n == name) return r;
  return std::nullopt;
}

const Layout* last_layout(ui::Context& ctx) {
  // Null until a layout has been stored. show() replaces the layout on each pass it draws, so read
  // what you need at once and do not keep the pointer.
  return ctx.memory().temporary<Layout>(k_layout_id);
}

}  // namespace vt::app_ui::about
