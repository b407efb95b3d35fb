/*
 * Draws a font's characters as a clickable grid and inserts the clicked one into the text. `show`
 * runs the panel each frame: it picks font and search, draws the recent buttons, calls `grid`, and
 * runs the insert command last. `grid` narrows the face's characters to the search, fits them to
 * the width with `shape`, draws one rendered texture, and maps the pointer back to a character
 * with `hit`. State, character lists and the texture cache live in the context's temporary memory,
 * so an unchanged frame reuses them.
 */
#include "app-ui/panels/glyphs.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/dialog/numbers.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/flow.h"
#include "app-ui/chrome/font_menu/data.h"
#include "app-ui/chrome/font_menu/pickers.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/chrome/controls/swatch_draw.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/textures.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/ascii.h"
#include "base/translatable.h"
#include "base/utf8.h"
#include "fonts/face.h"
#include "render/glyphs.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/field.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/painter.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::glyphs {

using Json = base::json::Value;
namespace detail = swatches::detail;

namespace {

// Covers the C0 controls, DEL (7F) and the C1 controls (80 to 9F).
bool control(char32_t c) noexcept { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
bool scalar(char32_t c) noexcept { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

/// The code point after "U+" or "u+": hexadecimal digits after an optional "+", no overflow.
std::optional<std::uint32_t> code_point(std::string_view s) {
  if (s.size() < 2 || (s[0] != 'U' && s[0] != 'u') || s[1] != '+') return std::nullopt;
  s.remove_prefix(2);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char ch : s) {
    const int d = base::ascii_hex_value(ch);
    if (d < 0) return std::nullopt;
    v = v * 16 + std::uint64_t(d);
    // Checked after each digit, so the 64-bit sum cannot wrap: "U+41" gives 4 * 16 + 1 = 65, while
    // a ninth significant digit passes 32 bits and gives none.
    if (v > UINT32_MAX) return std::nullopt;
  }
  return std::uint32_t(v);
}

/// The search text's characters; a damaged sequence counts as none.
std::vector<char32_t> decoded(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const base::utf8::Decoded d = base::utf8::decode(s, i);
    // U+FFFD is kept only where the text itself spells it as EF BF BD; otherwise it marks a
    // damaged sequence and is dropped.
    if (d.code_point != 0xFFFD || s.substr(i, 3) == "\xEF\xBF\xBD") out.push_back(d.code_point);
    // Moving at least one byte keeps the loop going forward even when the decoder reports a length
    // of zero.
    i += std::max<std::size_t>(1, d.length);
  }
  return out;
}

}  // namespace

std::vector<char32_t> listed(std::span<const std::pair<char32_t, std::uint32_t>> chars) {
  std::vector<char32_t> out;
  out.reserve(chars.size());
  for (const auto& [c, glyph] : chars)
    if (scalar(c) && !control(c)) out.push_back(c);
  std::ranges::sort(out);
  // `unique` only drops equal neighbours, so the sort has to come first.
  out.erase(std::ranges::unique(out).begin(), out.end());
  return out;
}

std::string code_label(char32_t c) { return fmt::format("U+{:04X}", std::uint32_t(c)); }

std::string utf8(char32_t c) { return base::utf8::encode(c); }

namespace {

// The search text parsed once into its three readings, so that testing a character costs no
// parsing. A character passes if any reading accepts it. For "e9" these are the letters "e" and
// "9" themselves, and every code point whose hexadecimal contains E9, such as U+00E9.
struct Search {
  std::optional<std::uint32_t> code;
  std::vector<char32_t> chars;
  std::string upper;
  explicit Search(std::string_view s) : code(code_point(s)), chars(decoded(s)), upper(base::ascii_uppered(s)) {}
  [[nodiscard]] bool passes(char32_t c) const {
    if (code && std::uint32_t(c) == *code) return true;
    if (std::ranges::find(chars, c) != chars.end()) return true;
    // The code point's upper-case hexadecimal, at least four digits, without an allocation: the
    // search runs over every character of a large face on each keystroke.
    char hex[8];
    std::size_t n = 0;
    // Writes the lowest digit first, which is why the digits are reversed afterwards: 0xE9 gives
    // 9, E, 0, 0 and then "00E9". A 32-bit value has at most eight digits, so `hex` cannot
    // overflow.
    for (auto v = std::uint32_t(c); v != 0 || n < 4; v >>= 4) hex[n++] = "0123456789ABCDEF"[v & 0xF];
    std::reverse(hex, hex + n);
    return std::string_view(hex, n).find(upper) != std::string_view::npos;
  }
};

}  // namespace

// Parses the search on every call; for a whole list use `searched`, which parses it once.
bool matches(char32_t c, std::string_view search) { return search.empty() || Search(search).passes(c); }

std::vector<char32_t> searched(std::span<const char32_t> all, std::string_view search) {
  if (search.empty()) return {all.begin(), all.end()};
  const Search s(search);
  std::vector<char32_t> out;
  for (const char32_t c : all)
    if (s.passes(c)) out.push_back(c);
  return out;
}

// Fits the grid to the width, then cuts it to what one texture can hold. With 500 characters, 310
// points, 2 pixels a point and a largest side of 2048, there are 10 columns of 60-pixel cells, 34
// rows fit, and the count is cut to 340. A width or scale that is not finite falls back to 1.
Shape shape(std::size_t count, float width, float ppp, std::uint32_t max_side) {
  Shape s;
  s.count = std::min(count, k_max_glyphs);
  const double columns = std::isfinite(width) ? std::floor(double(width) / double(k_cell)) : 1.0;
  s.columns = std::uint32_t(std::clamp(columns, 1.0, 4096.0));
  const double px = std::isfinite(ppp) ? std::round(double(k_cell) * double(ppp)) : 1.0;
  s.cell_px = std::uint32_t(std::clamp(px, 1.0, 65535.0));
  // The rendered image must fit one texture: no more rows than the largest side holds.
  const std::size_t rows_fit = std::max<std::size_t>(1, max_side / s.cell_px);
  // `cell_px` is at least 1, so the division is defined, and a side smaller than one cell still
  // leaves one column and one row.
  const std::size_t columns_fit = std::max<std::size_t>(1, max_side / s.cell_px);
  s.columns = std::uint32_t(std::min<std::size_t>(s.columns, columns_fit));
  // The count is cut after the columns are final, because fewer columns also means fewer cells in
  // the rows that fit.
  s.count = std::min(s.count, std::size_t(s.columns) * rows_fit);
  // Rounds up, so a partly filled last row counts; no characters give zero rows.
  s.rows = std::uint32_t((s.count + s.columns - 1) / s.columns);
  return s;
}

// Works on the grid's own shape, so `s` must be the one the cells were drawn with. With 10 columns
// and 25 characters, a pointer 95 right and 65 down is column 3, row 2, index 23; at 155 right it
// is index 25, past the last character, so none.
std::optional<std::size_t> hit(ui::Vec2 pointer, ui::Vec2 origin, const Shape& s) {
  // Clamped as doubles before any cast: a pointer far off (or not a number) stays defined.
  const double x = (double(pointer.x) - double(origin.x)) / double(k_cell);
  const double y = (double(pointer.y) - double(origin.y)) / double(k_cell);
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  const auto column = std::size_t(std::clamp(std::trunc(x), 0.0, double(s.columns) - 1.0));
  // The row may go past the last one, so that a pointer below the grid yields an index beyond the
  // count and is rejected below. The column is held inside the grid, which is why `grid` asks only
  // while the cells are hovered or clicked.
  const auto row = std::size_t(std::clamp(std::trunc(y), 0.0, double(s.rows) + 1.0));
  const std::size_t index = column + row * s.columns;
  return index < s.count ? std::optional(index) : std::nullopt;
}

void remember(std::vector<char32_t>& recent, char32_t c) {
  // Erasing first moves a repeated character to the front instead of listing it twice: A added to
  // B, A, C gives A, B, C.
  std::erase(recent, c);
  recent.insert(recent.begin(), c);
  if (recent.size() > k_recent) recent.resize(k_recent);
}

GridTextures::~GridTextures() {
  for (const Entry& e : entries_) release_(e.texture);
}

// Splicing relinks the entry without copying it, and the iterator stays valid. The site remembers
// the key and not a list position, so two sites can share one texture.
void GridTextures::make_current(std::uint64_t site, std::list<Entry>::iterator it) {
  entries_.splice(entries_.begin(), entries_, it);
  current_[site] = entries_.front().key;
}

// A hit moves the entry to the front and may turn the site's previous texture into a spare, so
// `trim` runs here as well. It cannot release the entry just used, since that one is now current.
std::optional<ui::TextureId> GridTextures::use(std::uint64_t site, const std::string& key) {
  const auto it = std::ranges::find(entries_, key, &Entry::key);
  if (it == entries_.end()) return std::nullopt;
  make_current(site, it);
  trim();
  return entries_.front().texture;
}

void GridTextures::put(std::uint64_t site, const std::string& key, ui::TextureId texture) {
  // A key is held at most once: a texture already stored under it is released before the new one
  // takes its place.
  if (const auto it = std::ranges::find(entries_, key, &Entry::key); it != entries_.end()) {
    release_(it->texture);
    entries_.erase(it);
  }
  entries_.push_front({key, texture});
  // Must be set before `trim`, which protects a texture only through `current_`.
  current_[site] = key;
  trim();
}

// Walks from the most recently used entry. Current textures are passed over without counting, the
// first four others stay, and the rest are released: two current and five spare entries lose only
// the oldest spare.
void GridTextures::trim() {
  std::size_t spare = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const bool current = std::ranges::any_of(current_, [&](const auto& c) { return c.second == it->key; });
    if (current || ++spare <= k_spare) {
      ++it;
      continue;
    }
    release_(it->texture);
    it = entries_.erase(it);
  }
}

namespace {

// Packs straight, not premultiplied, colour with red in the lowest byte: an opaque 10, 20, 30 in
// hexadecimal becomes FF302010.
std::uint32_t packed(ui::Premul c) noexcept {
  const ui::Rgba8 s = ui::to_straight(c);
  return std::uint32_t(s.r) | std::uint32_t(s.g) << 8 | std::uint32_t(s.b) << 16 | std::uint32_t(s.a) << 24;
}

// The last face asked for and its listed characters; there is one such memo per context.
struct FaceChars {
  fonts::SharedFace face;
  std::shared_ptr<const std::vector<char32_t>> chars;
};
// `from` is compared by pointer. Holding it keeps the old list alive, so a new list can never turn
// up at the same address and pass for it.
struct Searched {
  std::shared_ptr<const std::vector<char32_t>> from;
  std::string search;
  std::shared_ptr<const std::vector<char32_t>> chars;
};

// One cache serves all the grids and recent buttons of a context and is created on first use. Its
// release function keeps a plain pointer to the store, so the store has to outlive the cache.
// Without a store there is no cache, and callers draw without an image.
GridTextures* textures(ui::Context& ctx) {
  ui::TextureStore* store = ctx.textures();
  if (!store) return nullptr;
  const ui::MemoryId id = ui::MemoryId::of("glyph_grid_textures");
  auto* held = ctx.memory().temporary<std::shared_ptr<GridTextures>>(id);
  if (!held)
    held = &ctx.memory().set_temporary(
        id, std::make_shared<GridTextures>([store](ui::TextureId t) { store->destroy(t); }));
  return held->get();
}

/// A texture of `chars` in cells of `cell_px` under `key` for `site`: the cached one, else rendered.
std::optional<ui::TextureId> texture_of(ui::Context& ctx, std::uint64_t site, const std::string& key,
                                        const fonts::ScopedFonts& fonts, std::string_view family,
                                        std::string_view style, std::span<const char32_t> chars, std::uint32_t columns,
                                        std::uint32_t cell_px, std::uint32_t ink) {
  GridTextures* cache = textures(ctx);
  if (!cache || chars.empty()) return std::nullopt;
  // The costly rendering below runs only when no held texture has this key.
  if (const std::optional<ui::TextureId> t = cache->use(site, key)) return t;
  render::Rendered img = render::glyph_grid(fonts, family, style, chars, columns, cell_px, ink);
  if (!img.width || !img.height) return std::nullopt;
  const auto made = widgets::load_texture(*ctx.textures(), "glyph_grid", ui::Image{img.width, img.height, std::move(img.pixels)},
                                          ui::Alpha::premultiplied);
  // A failure is not remembered, so the next frame tries again.
  if (!made) return std::nullopt;
  cache->put(site, key, *made);
  return *made;
}

}  // namespace

std::shared_ptr<const std::vector<char32_t>> face_chars(ui::Context& ctx, const fonts::ScopedFonts& fonts,
                                                        std::string_view family, std::string_view style) {
  fonts::SharedFace face = fonts.face(family, style);
  const ui::MemoryId id = ui::MemoryId::of("glyph_face_chars");
  // Returning the same shared list for the same face matters beyond speed: `grid` recognises an
  // unchanged list by its pointer.
  if (const FaceChars* memo = ctx.memory().temporary<FaceChars>(id); memo && memo->face == face) return memo->chars;
  // A missing face gives an empty list, not a null pointer, so callers may dereference the result.
  // The characters are read before `face` is moved into the memo.
  auto chars = std::make_shared<const std::vector<char32_t>>(face ? listed(face->chars())
                                                                  : std::vector<char32_t>{});
  ctx.memory().set_temporary(id, FaceChars{std::move(face), chars});
  return chars;
}

// Draws and answers in one call, so `clicked` is set only in the frame of the click. The returned
// count is the number of cells shown after the cut in `shape`, which can be lower than the number
// of matches.
Picked grid(ui::Area& area, const fonts::ScopedFonts& fonts, std::uint32_t scope, std::string_view family,
            std::string_view style, std::string_view search, float max_height) {
  ui::Context& ctx = area.context;
  Picked out;
  if (!ui::in_pass(ctx)) return out;
  // 1-4. Remembered by face and search: a steady frame lists nothing.
  const std::shared_ptr<const std::vector<char32_t>> all = face_chars(ctx, fonts, family, style);
  // The ImGui id keeps grids in different places from overwriting each other's search result.
  const ui::MemoryId searched_id = ui::MemoryId::of("glyph_searched").with(ImGui::GetID("glyph_grid"));
  std::shared_ptr<const std::vector<char32_t>> list;
  if (const Searched* memo = ctx.memory().temporary<Searched>(searched_id);
      memo && memo->from == all && memo->search == search)
    list = memo->chars;
  if (!list) {
    list = std::make_shared<const std::vector<char32_t>>(searched(*all, search));
    ctx.memory().set_temporary(searched_id, Searched{all, std::string(search), list});
  }
  // 5-7.
  const ImGuiStyle& st = ImGui::GetStyle();
  // The scroll bar's space is set aside whether or not one appears, so the number of columns does
  // not change when the list grows long enough to scroll.
  const float room = st.ScrollbarSize + st.ItemInnerSpacing.x + st.WindowPadding.x;
  ui::TextureStore* store = ctx.textures();
  const Shape s = shape(list->size(), ImGui::GetContentRegionAvail().x - room, ctx.viewport().pixels_per_point,
                        store ? store->max_side() : 8192);
  out.count = s.count;
  // Indices from `hit` are below `s.count`, so they are valid in this span.
  const std::span<const char32_t> cells(list->data(), s.count);
  const theme::Tokens t = theme::Tokens::get(ctx);
  const std::uint32_t ink = packed(t.text_strong);
  const std::uint64_t site = ImGui::GetID("glyph_grid");
  // Holds what the picture depends on: font, scope, search, layout, pixel size and ink. A change
  // of theme colour or display scale therefore renders anew. Anything new that alters the picture
  // must be added here, or an old texture would be shown. The separators keep neighbouring values
  // from running together.
  const std::string key = fmt::format("glyph_grid\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}", family, style, scope,
                                      search, s.columns, s.cell_px, ink);
  const std::optional<ui::TextureId> texture =
      texture_of(ctx, site, key, fonts, family, style, cells, s.columns, s.cell_px, ink);
  const float w = float(s.columns) * k_cell, h = float(s.rows) * k_cell;
  // The child window's id comes from the font, so each font has a scroll position of its own.
  const ImGuiID scroll = ImHashStr(fmt::format("glyph_scroll\x1f{}\x1f{}", family, style).c_str());
  // The height is kept at 1 or more because ImGui reads a zero size as "use the remaining space",
  // and an empty result has zero rows.
  if (ImGui::BeginChild(scroll, {std::max(1.0f, ImGui::GetContentRegionAvail().x), std::clamp(h, 1.0f, max_height)})) {
    const ui::Rect cellsr = detail::take(w, h);
    const ui::Response r = ui::interact(ctx, ImGui::GetID("glyph_cells"), cellsr, ui::Sense::clicks());
    ui::rects::record(ctx, r.id, cellsr);
    ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::button, .label = "glyph_grid"});
    // The cells can be taller than the scroll area, so the published field is cut at the visible
    // right and bottom edges.
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    control::add_shown_field(ctx, "glyphGrid", {cellsr.min, {std::min(cellsr.max.x, clip.Max.x), std::min(cellsr.max.y, clip.Max.y)}});
    const ImVec2 m = ImGui::GetMousePos();
    const std::optional<std::size_t> under = r.hovered ? hit({m.x, m.y}, cellsr.min, s) : std::nullopt;
    detail::paint_here(ctx, [&](ui::Painter& p) {
      p.fill_rect(cellsr, t.field_bg);
      // The ink is already in the pixels, so the white tint leaves them unchanged. The image goes
      // over the background and under the lines and the hover frame.
      if (texture) p.image(*texture, cellsr, {{0, 0}, {1, 1}}, ui::Premul{255, 255, 255, 255}, ui::Alpha::premultiplied);
      // Starts at 1 because only the lines between cells are drawn.
      for (std::uint32_t i = 1; i < s.columns; ++i) {
        const float x = cellsr.min.x + float(i) * k_cell;
        p.line({x, cellsr.min.y}, {x, cellsr.max.y}, 1.0f, t.divider_strong);
      }
      for (std::uint32_t i = 1; i < s.rows; ++i) {
        const float y = cellsr.min.y + float(i) * k_cell;
        p.line({cellsr.min.x, y}, {cellsr.max.x, y}, 1.0f, t.divider_strong);
      }
      if (under) {
        // Turns the index back into a place: 23 in 10 columns is column 3, row 2, so 90 points
        // right and 60 down.
        const float x = cellsr.min.x + float(*under % s.columns) * k_cell;
        const float y = cellsr.min.y + float(*under / s.columns) * k_cell;
        p.stroke_rect({{x, y}, {x + k_cell, y + k_cell}}, 1.5f, t.accent, ui::StrokeAlign::inside);
      }
    });
    if (under) rtl::tooltip(ctx, code_label(cells[*under]));
    // Looks up the cell from the pointer again, as `under` is filled only while the cells are
    // hovered.
    if (r.clicked)
      if (const std::optional<std::size_t> at = hit({m.x, m.y}, cellsr.min, s)) out.clicked = cells[*at];
  }
  // ImGui needs this call even when `BeginChild` returned false, so it stands outside the
  // condition.
  ImGui::EndChild();
  return out;
}

namespace {

constexpr float k_caption = 10.5f;
constexpr float k_recent_side = 24.0f;

ui::MemoryId state_id() { return ui::MemoryId::of("glyphs_panel"); }

/// A recent glyph's button: the character drawn as a one-cell grid in the panel's font, since
/// the interface fonts may lack it.
bool recent_button(ui::Context& ctx, const fonts::ScopedFonts& fonts, std::uint32_t scope, const State& state,
                   char32_t c, std::size_t index) {
  // The index makes the id unique; without it all the buttons would share "recent_glyph".
  const ui::scope::Id id{int(index)};
  const float side = k_recent_side;
  const ui::Rect a = detail::take(side, side);
  const ui::Response r = ui::interact(ctx, ImGui::GetID("recent_glyph"), a, ui::Sense::clicks());
  const std::string label = code_label(c);
  ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::button, .label = label});
  ui::rects::record(ctx, r.id, a);
  const theme::Tokens t = theme::Tokens::get(ctx);
  const std::uint32_t ink = packed(t.text_strong);
  // The button's side in whole pixels: 24 points at 1.5 pixels a point give 36.
  const auto px = std::uint32_t(std::clamp(std::round(double(side) * ctx.viewport().pixels_per_point), 1.0, 4096.0));
  const char32_t one[] = {c};
  // The key names the character and not the button's index. When a new character shifts the row,
  // each button finds the texture its neighbour used before, instead of rendering it again.
  const std::string key =
      fmt::format("glyph_recent\x1f{}\x1f{}\x1f{}\x1f{:X}\x1f{}\x1f{}", state.family, state.style, scope, std::uint32_t(c), px, ink);
  const std::optional<ui::TextureId> texture = texture_of(ctx, r.id, key, fonts, state.family, state.style, one, 1, px, ink);
  detail::paint_here(ctx, [&](ui::Painter& p) {
    p.fill_rect(a, r.hovered ? t.hover_bg : t.control_bg);
    p.stroke_rect(a, 1.0f, t.control_border, ui::StrokeAlign::inside);
    if (texture) p.image(*texture, a, {{0, 0}, {1, 1}}, ui::Premul{255, 255, 255, 255}, ui::Alpha::premultiplied);
  });
  if (r.hovered) rtl::tooltip(ctx, label);
  return r.clicked;
}

/// A caption on a row of its own, standing at the row's right end right to left; published under
/// `id` with the rectangle of its text.
void caption(ui::Context& ctx, const std::string& text, std::string_view id, bool right_to_left) {
  const theme::Tokens t = theme::Tokens::get(ctx);
  const ui::Rect row = detail::take(std::max(1.0f, ImGui::GetContentRegionAvail().x), 18.0f);
  // Starts as the whole row and is narrowed to the text by the painter, so it must be recorded
  // after painting.
  ui::Rect drawn = row;
  detail::paint_here(ctx, [&](ui::Painter& p) {
    drawn = detail::start_text(ctx, p, text, k_caption, t.text_muted, row, 0.0f, right_to_left);
  });
  // Passing both ends lets ImGui hash a view that has no terminating zero.
  const ImGuiID wid = ImGui::GetID(id.data(), id.data() + id.size());
  ui::access::publish(ctx, {.id = wid, .role = ui::access::Role::label, .label = text});
  ui::rects::record(ctx, wid, drawn);
}

/// The search field. Its hint is painted by the right-to-left-aware painter, at the field's right
/// end right to left, since the toolkit draws a hint unshaped and from the left.
void search_field(ui::Context& ctx, const std::string& hint, std::string& search, bool right_to_left) {
  ImGui::SetNextItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x));
  (void)rtl::text_field(ctx, "##glyph_search", search);
  detail::publish_last(ctx, hint);
  if (!search.empty()) return;
  // ImGui reports the rectangle of the last item, so this has to be read before another item is
  // submitted.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  detail::paint_here(ctx, [&](ui::Painter& p) {
    (void)detail::start_text(ctx, p, hint, ImGui::GetFontSize(), theme::Tokens::get(ctx).text_muted,
                             {{a.x, a.y}, {b.x, b.y}}, ImGui::GetStyle().FramePadding.x, right_to_left);
  });
}

}  // namespace

// Works on a copy of the remembered state and writes it back as the last step, so a return added
// in between would lose the frame's changes. The order of the steps matters too: the font is
// settled before anything is drawn with it, and the insertion waits until the recent row and grid
// are done.
void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  State state = ctx.memory().temporary_or(state_id(), State{});
  // 2. Only the first show follows the selection's font.
  if (state.family.empty()) {
    // Runs while no family is set. Once one is stored, a later change of selection no longer
    // alters the panel's font.
    const std::optional<Json> attrs = text_attrs(app);
    const Json* chars = attrs && attrs->is_object() && attrs->contains("chars") ? &(*attrs)["chars"] : nullptr;
    // Missing attributes, a missing key or a value that is not a string all give the fallback.
    const auto text = [&](const char* key, std::string_view fallback) {
      return chars && chars->is_object() && chars->contains(key) && (*chars)[key].is_string()
                 ? (*chars)[key].get<std::string>()
                 : std::string(fallback);
    };
    state.family = text("fontFamily", k_default_family);
    state.style = text("fontStyle", k_default_style);
  }
  // 3.
  const fonts::ScopedFonts scoped = font_menu::fonts(app);
  const std::uint32_t scope = font_menu::font_scope(app);
  // 4.
  if (const std::optional<font_menu::FontPick> pick = font_menu::font_combo(app, ctx, "glyph_family", state.family, 140.0f)) {
    if (pick->style) {
      state.style = *pick->style;
    } else {
      // A pick without a style takes the new family's first style, since the old style may not
      // exist there; a family with no styles gets the default.
      const std::vector<std::string> styles = scoped.styles(pick->family);
      state.style = styles.empty() ? std::string(k_default_style) : styles.front();
    }
    state.family = pick->family;
  }
  ImGui::SameLine();
  // Filled inside the list and applied after it, so `state.style` stays the same while the rows
  // are compared with it.
  std::optional<std::string> chosen;
  const auto combo = rtl::with_face(ui::combo::ComboBox::from_id_salt("glyph_style"), area.context,
                                    state.style, i18n::is_rtl(app.state.language))
                         .width(80.0f)
                         .show_ui(ctx, [&] {
                           const std::vector<std::string> styles = scoped.styles(state.family);
                           for (std::size_t i = 0; i < styles.size(); ++i) {
                             const ui::scope::Id id{int(i)};
                             // The label is hidden behind "##", and the name is drawn over the row
                             // afterwards by the right-to-left-aware text call. The id scope tells
                             // the rows apart.
                             if (ImGui::Selectable("##style", styles[i] == state.style)) chosen = styles[i];
                             detail::publish_last(ctx, styles[i]);
                             ImGui::SameLine(ImGui::GetStyle().FramePadding.x);
                             rtl::text(area.context, styles[i]);
                           }
                         });
  widgets::name_combo(ctx, combo.response, app.tr(TR_NOOP("Font Style")));
  ui::rects::record(ctx, combo.response.id, combo.response.rect);
  if (chosen) state.style = *chosen;
  // 5.
  const bool right_to_left = i18n::is_rtl(app.state.language);
  search_field(ctx, app.tr(TR_NOOP("Search: character or U+code")), state.search, right_to_left);
  // Only this copy is trimmed; the field keeps the blanks the user typed.
  const std::string search(dialogs::trim_blanks(state.search));
  // 6.
  std::optional<char32_t> clicked;
  if (!state.recent.empty()) {
    caption(ctx, app.tr(TR_NOOP("Recently Used")), "glyph_recent_label", right_to_left);
    const std::vector<ui::Vec2> sizes(state.recent.size(), ui::Vec2{k_recent_side, k_recent_side});
    flow(ctx, sizes, {4.0f, 4.0f}, right_to_left, [&](std::size_t i) {
      // The button is called before `clicked` is tested, so all buttons are still drawn after one
      // was clicked. Swapping the two would make the later ones vanish for that frame.
      if (recent_button(ctx, scoped, scope, state, state.recent[i], i) && !clicked) clicked = state.recent[i];
    });
  }
  // 7. A recent button wins over the grid in the same frame.
  const Picked picked = grid(area, scoped, scope, state.family, state.style, search, k_panel_height);
  if (!clicked) clicked = picked.clicked;
  // 8.
  if (clicked) {
    // Only a successful insertion enters the recent list; a failure goes to the status line. By
    // now the loop over `state.recent` has ended, so changing the list is harmless.
    const auto done = app.run("text.insert", Json{{"text", utf8(*clicked)}, {"raw", true}});
    if (done)
      remember(state.recent, *clicked);
    else
      app.status_error("Glyphs", done.error());
  }
  // 9.
  std::string count = app.tr(TR_NOOP("{count} glyphs — click to insert at the text cursor"));
  const std::string n = std::to_string(picked.count);
  // Replaces each "{count}", which is 7 characters long, wherever the translation puts it. The
  // search goes on after the inserted number, and a text without the mark stays as it is.
  for (std::size_t at = count.find("{count}"); at != std::string::npos; at = count.find("{count}", at + n.size()))
    count.replace(at, 7, n);
  caption(ctx, count, "glyph_count", right_to_left);
  // 10.
  ctx.memory().set_temporary(state_id(), std::move(state));
}

// Ties the name "glyphs" to `show`, which the table's user then calls to draw the panel.
void add_body(dock::BodyTable& bodies) { bodies.set("glyphs", show); }

}  // namespace vt::app_ui::panels::glyphs
