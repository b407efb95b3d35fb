/*
 * Draws the update prompt as a card over a dimming backdrop and returns what the user chose in
 * that frame. `show` takes Escape out of the input, derives a palette from the toolkit's mode and
 * the accent, turns the prompt into plain card data and draws from those two. The icon goes from
 * PNG bytes through libpng to RGBA pixels and then a texture, whose outcome is remembered in the
 * context's memory so that later frames can reuse it.
 */
#include "app-ui/dialogs/updates/prompt.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <cmath>
#include <variant>
#include <numbers>

#include <fmt/format.h>

#include "app-ui/dialogs/updates/window.h"
#include "base/log.h"
#include "base/utf8.h"
#include "ui/font_atlas.h"
#include "ui/memory.h"
#include "ui/textures.h"
#include "ui/url_launch.h"

namespace vt::app_ui::updates_prompt {
namespace {

// Undoes the sRGB curve of one channel, giving 0 to 1. The dark end is a straight line: 10 of 255
// is 0.039 and takes it, 11 is 0.043 and takes the power.
double linear(std::uint8_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

ImU32 col(Rgb c, std::uint8_t alpha = 255) { return IM_COL32(c[0], c[1], c[2], alpha); }
ImVec4 vec(Rgb c) { return ImGui::ColorConvertU32ToFloat4(col(c)); }

/// Texts at the card's own sizes: the toolkit's nearest baked size of the family, scaled to the
/// rest (the body font tells the pixels of a point).
class Sizes {
 public:
  explicit Sizes(ui::Context& ctx) : ctx_(ctx) {
    // The body font is asked for at 11 points, so its pixel size over 11 is the scale: 16.5 pixels
    // give 1.5 pixels per point. Without that font the current size stands in.
    const ImFont* body = ctx.font(ui::k_proportional, 11.0f);
    px_per_point_ = (body != nullptr ? body->FontSize : ImGui::GetFontSize()) / 11.0f;
  }
  /// Until `pop`, items use `family` at `points`.
  void push(std::string_view family, float points) {
    ImFont* f = ctx_.font(family, points);
    if (f == nullptr) f = ImGui::GetFont();
    ImGui::PushFont(f);
    // Makes up the difference between the font found and the size wanted. At 1.5 pixels per point,
    // 15 points are 22.5 pixels, so a font baked at 20 is scaled by 1.125.
    ImGui::SetWindowFontScale(points * px_per_point_ / f->FontSize);
  }
  // Resets the scale to 1 and not to its previous value, so pushes must not be nested. The scale
  // belongs to the window, so a push and its pop have to fall in the same one.
  void pop() {
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
  }
  void text(std::string_view family, float points, ImVec4 colour, const std::string& t) {
    push(family, points);
    ImGui::TextColored(colour, "%s", t.c_str());
    pop();
  }
  [[nodiscard]] float px(float points) const { return points * px_per_point_; }

 private:
  ui::Context& ctx_;
  float px_per_point_ = 1.0f;
};

/// The 2-point outline of a pressed or focused control, `gap` outside its rectangle.
void focus_outline(ImU32 colour, float gap) {
  // Focus counts only while keyboard navigation shows it.
  if (!ImGui::IsItemActive() && !(ImGui::IsItemFocused() && ImGui::GetIO().NavVisible)) return;
  // Works on the item submitted last, so no other item may come between the control and this call.
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddRect({lo.x - gap, lo.y - gap}, {hi.x + gap, hi.y + gap}, colour, 0.0f, 0, 2.0f);
}

/// The least width of each button.
float least_width(std::string_view label) {
  // Matched by the exact label: a button renamed in `card` falls back to 65, as LATER does. `show`
  // widens a button whose text needs more.
  if (label == "UPDATE AND RESTART") return 140.0f;
  if (label == "DOWNLOAD") return 90.0f;
  if (label == "DISMISS") return 72.0f;
  return 65.0f;
}

/// The bytes libpng reads from, and how far it has read.
struct PngSource {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

// The read callback for libpng. `at` never passes the size, so the subtraction cannot wrap. Asking
// for more than is left ends in png_error, which does not return but jumps to the setjmp of the
// running step.
void read_png_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->bytes.size() - src->at) png_error(png, "the icon ends early");
  std::memcpy(out, src->bytes.data() + src->at, n);
  src->at += n;
}

// Serves for both errors and warnings. It may simply return: after an error libpng then goes on to
// its own handler, which makes the jump.
void png_quiet(png_structp, png_const_charp) {}

// libpng reports failures by longjmp: each step keeps only trivially destroyed locals between its
// setjmp and the calls that may jump.
bool png_header(png_structp png, png_infop info, std::uint32_t& width, std::uint32_t& height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  // These settings bring palette, grey, 16-bit and alpha-less images to 8-bit RGBA, with opaque
  // alpha where there is none. They must precede png_read_update_info, which makes the row size
  // checked below reflect them.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  (void)png_set_interlace_handling(png);
  png_read_update_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  // icon_image allocates exactly width * 4 bytes a row, so any other row size is refused before
  // pixels are written.
  return png_get_rowbytes(png, info) == std::size_t{width} * 4;
}

bool png_pixels(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

// The launch is queued as an output command, not started here. An address that
// release_page_openable refuses is logged and dropped, and if browser_command gives nothing the
// click has no effect.
void open_page(ui::Context& ctx, const std::string& url) {
  if (!updates_ui::release_page_openable(url)) {
    base::log(base::LogLevel::warn, "vellumtrove_ui::updates", "not opening a release page that is not an HTTPS address");
    return;
  }
  if (auto argv = ui::browser_command(url)) ctx.output_commands().push_back(ui::output::Launch{std::move(*argv)});
}

}  // namespace

double luminance(Rgb c) { return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]); }

// The order of the arguments does not matter. Equal colours give 1, and black against white gives
// 1.05 / 0.05, which is 21.
double contrast(Rgb a, Rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Picks white or black, whichever contrasts more with the accent, and white on a tie. Grey 128 has
// a luminance of about 0.216, giving white 3.95 and black 5.3, so black is chosen; the switch lies
// near 0.179.
Rgb on_accent(Rgb accent) {
  const double l = luminance(accent);
  return 1.05 / (l + 0.05) >= (l + 0.05) / 0.05 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

Palette palette(bool dark, std::optional<Rgb> accent) {
  const Rgb a = accent.value_or(k_default_accent);
  // The notice's text is darker (light) and brighter (dark) than its outline, so that it keeps
  // 4.5:1 against its fill.
  if (dark)
    return {{26, 26, 28}, {52, 52, 56}, {245, 245, 248}, {150, 150, 160}, {44, 44, 48}, {58, 58, 64},
            a, on_accent(a), {225, 95, 30}, {240, 130, 70}, {50, 30, 20}};
  return {{255, 255, 255}, {215, 215, 220}, {20, 20, 25}, {105, 105, 115}, {236, 236, 241}, {222, 222, 230},
          a, on_accent(a), {225, 95, 30}, {170, 60, 10}, {255, 242, 235}};
}

Card card(const update::StartupPrompt& prompt, const update::App& app, bool can_self_update) {
  Card c;
  const std::string name(app.name);
  // Cuts after the first whole UTF-8 character, so an initial such as É keeps both its bytes.
  c.initial = name.empty() ? std::string("A") : name.substr(0, base::utf8::decode(name, 0).length);
  c.name = name;
  c.by = fmt::format("by {}", app.publisher);
  c.step = fmt::format("v{} to {}", prompt.version, prompt.release.version_label());
  c.notice = prompt.message;
  using A = update::PromptAnswer;
  if (prompt.busy) {
    c.status = "Downloading and installing update\u2026";
    c.spinner = true;
    // There is no main button while busy, so `show` leaves the caller's `main_button` untouched.
    c.buttons = {{"DISMISS", A::dismissed, false}};
  } else {
    c.status = fmt::format("{} {} is available with the latest features and bug fixes.", name,
                           prompt.release.version_label());
    // `show` places the list from right to left, so the main button, being first, sits at the
    // right edge.
    c.buttons = {can_self_update ? Button{"UPDATE AND RESTART", A::install, true} : Button{"DOWNLOAD", A::open_page, true},
                 {"LATER", A::dismissed, false}};
  }
  return c;
}

// Gives nothing when the signature, the size limits or the data fail. The pixel and row vectors
// live here, outside the two functions that call setjmp, so a jump lands inside those functions
// and the vectors are destroyed as usual.
std::optional<ui::Image> icon_image(std::span<const std::uint8_t> bytes, std::uint32_t max_side) {
  constexpr std::size_t k_signature = 8;
  if (bytes.size() < k_signature || png_sig_cmp(bytes.data(), 0, k_signature) != 0) return std::nullopt;
  const std::uint32_t side = std::min(max_side, k_icon_max_side);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet, png_quiet);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  std::optional<ui::Image> out;
  if (info != nullptr) {
    // Set before the header is read, so an image beyond the limit fails in png_header, before its
    // pixel buffer is allocated.
    png_set_user_limits(png, side, side);
    png_set_chunk_malloc_max(png, k_icon_max_memory);
    PngSource src{bytes, 0};
    png_set_read_fn(png, &src, read_png_bytes);
    std::uint32_t width = 0, height = 0;
    if (png_header(png, info, width, height) && width > 0 && height > 0) {
      ui::Image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
      std::vector<png_bytep> rows(height);
      for (std::uint32_t y = 0; y < height; ++y) rows[y] = image.rgba.data() + std::size_t{y} * width * 4;
      if (png_pixels(png, info, rows.data())) out = std::move(image);
    }
  }
  // Reached after a failed decode as well, and when `info` could not be created.
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  return out;
}

std::optional<std::uint64_t> icon_texture(ui::Context& ctx, const update::App& app) {
  if (!app.icon) return std::nullopt;
  const ui::MemoryId key = ui::MemoryId::of(fmt::format("update.icon.{}", app.stem));
  // The stored value is itself an optional: a null pointer means not tried yet, an empty optional
  // means tried without success. A broken icon is therefore not decoded again while the entry
  // lasts.
  if (const auto* known = ctx.memory().temporary<std::optional<std::uint64_t>>(key)) return *known;
  std::optional<std::uint64_t> made;
  if (ui::TextureStore* store = ctx.textures())
    if (const auto image = icon_image(*app.icon, store->max_side()))
      if (const auto id = store->create(*image, ui::Alpha::straight)) made = *id;
  ctx.memory().set_temporary(key, made);
  return made;
}

// Meant to be called in each frame the prompt is up. `none` means no choice yet; if several
// controls answer in one frame, the last one set wins.
update::PromptAnswer show(ui::Context& ctx, const update::StartupPrompt& prompt, const update::App& app,
                          bool can_self_update, std::optional<ui::Rect>* main_button) {
  using A = update::PromptAnswer;
  A answer = A::none;
  // Escape is taken out of the frame's input, so that nothing drawn after the card acts on it.
  std::erase_if(ctx.input_events(), [&](const ui::InputEvent& e) {
    const auto* key = std::get_if<ui::event::Key>(&e);
    const bool plain = key && !key->modifiers.ctrl && !key->modifiers.alt && !key->modifiers.shift && !key->modifiers.command;
    if (!plain || key->key != "Escape") return false;
    // The key's release is swallowed too, but only the press answers. Escape with a modifier stays
    // in the input.
    if (key->pressed) answer = A::dismissed;
    return true;
  });
  if (ctx.imgui_context() == nullptr) return answer;
  // The toolkit's mode: dark when its window fill is.
  const ImVec4 fill = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  const bool dark = 0.2126f * fill.x + 0.7152f * fill.y + 0.0722f * fill.z < 0.5f;
  const Palette p = palette(dark, app.accent ? std::optional<Rgb>(*app.accent) : std::nullopt);
  const Card c = card(prompt, app, can_self_update);
  const ui::ViewportInfo view = ctx.viewport();
  constexpr ImGuiWindowFlags fixed = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground;
  // The backdrop swallows clicks and drags meant for the window below.
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize({view.inner_size.x, view.inner_size.y});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  // Raised over every other window each frame (the card then over it), so that the menus, the
  // panels and the status bar are dimmed and unreachable too. Raised, not focused: focusing it
  // would end a press on the card's buttons before it could become a click.
  if (ImGui::Begin("##update-backdrop", nullptr, fixed | ImGuiWindowFlags_NoBringToFrontOnFocus)) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(at, {at.x + view.inner_size.x, at.y + view.inner_size.y},
                                              IM_COL32(0, 0, 0, p.backdrop_alpha));
    ImGui::InvisibleButton("##swallow", {std::max(1.0f, view.inner_size.x), std::max(1.0f, view.inner_size.y)});
  }
  ImGui::End();
  ImGui::PopStyleVar();
  // The card, 400 points of content in the middle.
  ImGui::SetNextWindowPos({view.inner_size.x * 0.5f, view.inner_size.y * 0.5f}, ImGuiCond_Always, {0.5f, 0.5f});
  // 400 of content with 20 of padding and 1 of border on each side make 442. A height of 0 lets
  // the window fit its content.
  ImGui::SetNextWindowSize({442.0f, 0.0f});
  ImGui::SetNextWindowFocus();
  ImGui::PushStyleColor(ImGuiCol_WindowBg, vec(p.panel));
  ImGui::PushStyleColor(ImGuiCol_Border, vec(p.border));
  ImGui::PushStyleColor(ImGuiCol_Text, vec(p.text));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {20.0f, 18.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 6.0f});
  if (ImGui::Begin("##update-card", nullptr,
                   (fixed & ~ImGuiWindowFlags_NoBackground) | ImGuiWindowFlags_AlwaysAutoResize)) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    Sizes sizes(ctx);
    // The header: the accent square with the initial, the name, the publisher, the badge, the step.
    const ImVec2 square = ImGui::GetCursorScreenPos();
    if (const auto icon = icon_texture(ctx, app)) {
      draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(*icon)), square,
                     {square.x + 34, square.y + 34});
    } else {
      draw->AddRectFilled(square, {square.x + 34, square.y + 34}, col(p.accent));
      sizes.push(ui::k_monospace, 18.0f);
      const ImVec2 size = ImGui::CalcTextSize(c.initial.c_str());
      // The draw list does not apply the window's font scale, so the pixel size is passed by hand;
      // CalcTextSize above already includes the scale.
      draw->AddText(ImGui::GetFont(), sizes.px(18.0f), {square.x + (34 - size.x) / 2, square.y + (34 - size.y) / 2},
                    col(p.on_accent), c.initial.c_str());
      sizes.pop();
    }
    // Shapes put on the draw list take no room in the layout, so a blank item of the same size
    // reserves it.
    ImGui::Dummy({34, 34});
    ImGui::SameLine(0, 4);
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 2.0f});
    sizes.text(ui::k_proportional, 15.0f, vec(p.text), c.name);
    ImGui::SameLine();
    sizes.text(ui::k_proportional, 11.5f, vec(p.weak), c.by);
    ImGui::SameLine();
    sizes.push(ui::k_monospace, 10.0f);
    const ImVec2 badge = ImGui::GetCursorScreenPos();
    const ImVec2 badge_size = ImGui::CalcTextSize("UPDATE");
    draw->AddRectFilled({badge.x, badge.y - 1}, {badge.x + badge_size.x + 8, badge.y + badge_size.y + 1}, col(p.accent));
    draw->AddText(ImGui::GetFont(), sizes.px(10.0f), {badge.x + 4, badge.y}, col(p.on_accent), "UPDATE");
    ImGui::Dummy({badge_size.x + 8, badge_size.y});
    sizes.pop();
    sizes.text(ui::k_monospace, 11.0f, vec(p.weak), c.step);
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    // The close mark at the top right.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 18);
    const ImVec2 mark = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton("##close", {18, 18})) answer = A::dismissed;
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    focus_outline(col(p.text), 0.0f);
    const ImU32 mark_col = col(ImGui::IsItemHovered() ? p.text : p.weak);
    const ImVec2 mid{mark.x + 9, mark.y + 9};
    draw->AddLine({mid.x - 4.5f, mid.y - 4.5f}, {mid.x + 4.5f, mid.y + 4.5f}, mark_col, 1.5f);
    draw->AddLine({mid.x - 4.5f, mid.y + 4.5f}, {mid.x + 4.5f, mid.y - 4.5f}, mark_col, 1.5f);
    ImGui::Dummy({0, 2});
    // The notice, then the announcement or the progress line.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
    if (c.notice) {
      // The fill and outline go under the wrapped text, drawn after it on a lower channel.
      draw->ChannelsSplit(2);
      draw->ChannelsSetCurrent(1);
      const ImVec2 from = ImGui::GetCursorScreenPos();
      ImGui::SetCursorScreenPos({from.x + 10, from.y + 6});
      // The text is inset by 10 on both sides, so it wraps at 380 of the 400.
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 380);
      sizes.text(ui::k_proportional, 12.0f, vec(p.notice_text), base::utf8::sanitize(*c.notice));
      ImGui::PopTextWrapPos();
      // The bottom edge is known only once the text has been wrapped and submitted, which is why
      // the fill comes second.
      const ImVec2 to{from.x + 400, ImGui::GetItemRectMax().y + 6};
      draw->ChannelsSetCurrent(0);
      draw->AddRectFilled(from, to, col(p.notice_fill));
      draw->AddRect(from, to, col(p.notice_outline));
      draw->ChannelsMerge();
      ImGui::SetCursorScreenPos({from.x, to.y + 4});
    }
    if (c.spinner) {
      // A quarter arc turning once a second.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const float r = ImGui::GetTextLineHeight() * 0.4f;
      const float start = static_cast<float>(std::fmod(ImGui::GetTime(), 1.0) * 2 * std::numbers::pi);
      // 4.7 radians is about three quarters of a circle, and the gap makes the turning visible. A
      // quarter of a second in, `start` is pi / 2.
      draw->PathArcTo({at.x + r, at.y + ImGui::GetTextLineHeight() / 2}, r, start, start + 4.7f, 16);
      draw->PathStroke(col(p.text), 0, 2.0f);
      ImGui::Dummy({2 * r, ImGui::GetTextLineHeight()});
      ImGui::SameLine();
      sizes.text(ui::k_proportional, 12.0f, vec(p.text), c.status);
      // Asks for another frame, so that the arc keeps turning without any input.
      ctx.request_repaint();
    } else {
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 400);
      sizes.text(ui::k_proportional, 12.5f, vec(p.weak), c.status);
      ImGui::PopTextWrapPos();
    }
    ImGui::PopStyleVar();
    ImGui::Dummy({0, 10});
    ImGui::Separator();
    ImGui::Dummy({0, 2});
    // The link, then the buttons from the right.
    sizes.push(ui::k_proportional, 11.5f);
    const ImVec2 link_size = ImGui::CalcTextSize("What's new");
    const float row = std::max(26.0f, link_size.y);
    // Centres the link in the button row: text 14 high gives a row of 26 and a shift of 6. The
    // buttons subtract the same amount from the link's position to get back to the row's top.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (row - link_size.y) / 2);
    if (ImGui::InvisibleButton("##whats-new", link_size)) open_page(ctx, prompt.release.page_url);
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (ImGui::IsItemFocused()) focus_outline(col(p.text), 2.0f);
    const ImVec2 link = ImGui::GetItemRectMin(), link_end = ImGui::GetItemRectMax();
    draw->AddText(ImGui::GetFont(), sizes.px(11.5f), link, col(p.text), "What's new");
    draw->AddLine({link.x, link_end.y - 0.5f}, {link_end.x, link_end.y - 0.5f}, col(p.accent), 1.0f);
    sizes.pop();
    float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_Border, vec(p.border));
    for (const Button& b : c.buttons) {
      sizes.push(ui::k_monospace, 10.5f);
      const float width = std::max(ImGui::CalcTextSize(b.label.c_str()).x + 20, least_width(b.label));
      // `right` becomes this button's left edge, then moves 8 further for the gap. From 422, a
      // button 140 wide starts at 282 and one 65 wide after it at 209.
      right -= width;
      ImGui::SameLine(right);
      ImGui::SetCursorPosY(link.y - ImGui::GetWindowPos().y - (row - link_size.y) / 2);
      right -= 8;
      ImGui::PushStyleColor(ImGuiCol_Button, vec(b.main ? p.accent : p.panel));
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, vec(b.main ? p.accent : p.hover));
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, vec(b.main ? p.accent : p.pressed));
      ImGui::PushStyleColor(ImGuiCol_Text, vec(b.main ? p.on_accent : (prompt.busy ? p.weak : p.text)));
      if (ImGui::Button(b.label.c_str(), {width, row})) answer = b.answer;
      focus_outline(col(p.text), 0.0f);
      sizes.pop();
      if (b.main && main_button != nullptr) {
        const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
        *main_button = ui::Rect{{lo.x, lo.y}, {hi.x, hi.y}};
      }
      ImGui::PopStyleColor(4);
    }
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
  }
  ImGui::End();
  // Popped after End whether or not Begin returned true. The counts match the four style variables
  // and three colours pushed before the card.
  ImGui::PopStyleVar(4);
  ImGui::PopStyleColor(3);
  return answer;
}

}  // namespace vt::app_ui::updates_prompt
