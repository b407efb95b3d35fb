/*
 * Builds the colour tokens of the five themes at compile time and hands them out by theme, by
 * token name or from a UI context. A theme's number is the shared index: it selects the entry in
 * k_names, the column in k_rows and the finished set in k_tokens, so these tables and
 * k_brightnesses have to keep one order. A context can carry its own set in temporary memory under
 * tokens_key(), and Tokens::get prefers that set to the built-in ones.
 */
#include "app-ui/kit/theme/tokens.h"

#include "app-ui/kit/theme/tokens_internal.h"
#include "base/ascii.h"
#include "ui/memory.h"

namespace vt::app_ui::theme {

namespace {

// `id` is the compact spelling and `label` the one with spaces; parse_brightness accepts either.
struct BrightnessName {
  std::string_view id;
  std::string_view label;
};
// Indexed by the numeric value of Brightness through index_of, and by position in
// parse_brightness, so an entry out of order would name the wrong theme.
constexpr std::array<BrightnessName, k_brightness_count> k_names{{
    {"dark", "Dark"},
    {"mediumDark", "Medium Dark"},
    {"mediumLight", "Medium Light"},
    {"light", "Light"},
    {"highContrast", "High Contrast"},
}};

using base::ascii_iequal;

// Ties each row of k_rows to the member it fills, by position alone: moving an entry here without
// moving its row gives two tokens each other's colours. The strings play no part in that.
constexpr std::array<TokenName, k_token_count> k_token_names{{
    {"chrome_bg", &Tokens::chrome_bg},
    {"panel_bg", &Tokens::panel_bg},
    {"faint_bg", &Tokens::faint_bg},
    {"field_bg", &Tokens::field_bg},
    {"border", &Tokens::border},
    {"divider", &Tokens::divider},
    {"text", &Tokens::text},
    {"text_strong", &Tokens::text_strong},
    {"text_muted", &Tokens::text_muted},
    {"text_disabled", &Tokens::text_disabled},
    {"icon", &Tokens::icon},
    {"hover_bg", &Tokens::hover_bg},
    {"active_bg", &Tokens::active_bg},
    {"accent", &Tokens::accent},
    {"accent_strong", &Tokens::accent_strong},
    {"selected_bg", &Tokens::selected_bg},
    {"workspace_bg", &Tokens::workspace_bg},
    {"ruler_bg", &Tokens::ruler_bg},
    {"ruler_tick", &Tokens::ruler_tick},
    {"alt_bg", &Tokens::alt_bg},
    {"control_bg", &Tokens::control_bg},
    {"divider_strong", &Tokens::divider_strong},
    {"control_border", &Tokens::control_border},
    {"toggled_bg", &Tokens::toggled_bg},
    {"toggled_border", &Tokens::toggled_border},
    {"ruler_line", &Tokens::ruler_line},
    {"rule", &Tokens::rule},
    {"tab_strip_bg", &Tokens::tab_strip_bg},
    {"overlay_guide", &Tokens::overlay_guide},
    {"overlay_label_bg", &Tokens::overlay_label_bg},
    {"overlay_label_text", &Tokens::overlay_label_text},
    {"overlay_alt_bg", &Tokens::overlay_alt_bg},
    {"overlay_alt_text", &Tokens::overlay_alt_text},
    {"overlay_highlight", &Tokens::overlay_highlight},
    {"danger", &Tokens::danger},
    {"on_danger", &Tokens::on_danger},
}};

// One row per token in the order above, one column per theme (Dark, MediumDark, MediumLight,
// Light, HighContrast); 0xRRGGBB, opaque. The measurement label's box is the one translucent
// token and is set apart below.
constexpr std::uint32_t k_rows[k_token_count][k_brightness_count] = {
    {0x181818, 0x535353, 0xa8a8a8, 0xe4e4e4, 0x000000},  // chrome_bg
    {0x1d1d1d, 0x535353, 0xb8b8b8, 0xf0f0f0, 0x000000},  // panel_bg
    {0x181818, 0x424242, 0xaaaaaa, 0xe2e2e2, 0x000000},  // faint_bg
    {0x222224, 0x454545, 0xd6d6d6, 0xffffff, 0x000000},  // field_bg
    {0x3a3840, 0x747474, 0x8c8c8c, 0xb4b4b4, 0xffffff},  // border
    {0x141414, 0x4b4b4b, 0x9c9c9c, 0xd0d0d0, 0xffffff},  // divider
    {0xf4f3f6, 0xffffff, 0x1e1e1e, 0x1e1e1e, 0xffffff},  // text
    {0xffffff, 0xffffff, 0x000000, 0x000000, 0xffffff},  // text_strong
    {0x8f8f8d, 0xb0b0b0, 0x3c3c3c, 0x555555, 0xe6e6e6},  // text_muted
    {0x6a6a6a, 0x8a8a8a, 0x7a7a7a, 0x9a9a9a, 0xa0a0a0},  // text_disabled
    {0xb49ce0, 0xc2c2c2, 0x2a2a2a, 0x2c2c2c, 0xffffff},  // icon
    {0x2a2a2f, 0x606060, 0xc8c8c8, 0xdddddd, 0x3d3d00},  // hover_bg
    {0x2a2433, 0x303030, 0x9a9a9a, 0xcfcfcf, 0x5c5c00},  // active_bg
    {0xb49ce0, 0xb49ce0, 0xb49ce0, 0xb49ce0, 0xffeb3b},  // accent
    {0x8567ab, 0x8567ab, 0x8567ab, 0x8567ab, 0xffd600},  // accent_strong
    {0x2a2433, 0x4a6a92, 0x8eb2e0, 0xc4dbf7, 0x5c5c00},  // selected_bg
    {0x141414, 0x5e5e5e, 0xa0a0a0, 0xd4d4d4, 0x1a1a1a},  // workspace_bg
    {0x1d1d1d, 0x1f1f1f, 0xc0c0c0, 0xf2f2f2, 0x000000},  // ruler_bg
    {0x9a9a9a, 0x858585, 0x3a3a3a, 0x4a4a4a, 0xffffff},  // ruler_tick
    {0x181818, 0x424242, 0xa6a6a6, 0xdcdcdc, 0x000000},  // alt_bg
    {0x2a2a2f, 0x535353, 0xb8b8b8, 0xf0f0f0, 0x000000},  // control_bg
    {0x141414, 0x383838, 0x8c8c8c, 0xc4c4c4, 0xffffff},  // divider_strong
    {0x45424c, 0x747474, 0x7a7a7a, 0xa8a8a8, 0xffffff},  // control_border
    {0x141414, 0x303030, 0x9a9a9a, 0xcfcfcf, 0x5c5c00},  // toggled_bg
    {0x2a2a2f, 0x565656, 0x8a8a8a, 0xbdbdbd, 0xffeb3b},  // toggled_border
    {0xd8d8d8, 0xffffff, 0x1e1e1e, 0x1e1e1e, 0xffffff},  // ruler_line
    {0x181818, 0x4b4b4b, 0x9c9c9c, 0xd0d0d0, 0xffffff},  // rule
    {0x181818, 0x424242, 0xa6a6a6, 0xe2e2e2, 0x000000},  // tab_strip_bg
    {0x00c853, 0x00c853, 0x00c853, 0x00c853, 0x00c853},  // overlay_guide
    {0x000000, 0x000000, 0x000000, 0x000000, 0x000000},  // overlay_label_bg (below)
    {0xffffff, 0xffffff, 0xffffff, 0xffffff, 0xffffff},  // overlay_label_text
    {0xa8a8a8, 0xa8a8a8, 0xa8a8a8, 0xa8a8a8, 0x000000},  // overlay_alt_bg
    {0x1e1e1e, 0x1e1e1e, 0x1e1e1e, 0x1e1e1e, 0xffffff},  // overlay_alt_text
    {0xffe500, 0xffe500, 0xffe500, 0xffe500, 0xffe500},  // overlay_highlight
    {0xc42b1c, 0xc42b1c, 0xc42b1c, 0xc42b1c, 0xc42b1c},  // danger
    {0xffffff, 0xffffff, 0xffffff, 0xffffff, 0xffffff},  // on_danger
};
// The measurement label's translucent box: these channels are already premultiplied.
constexpr ui::Premul k_label_box{63, 63, 63, 230};

// Each cast keeps the low eight bits, which cuts out one channel: 0xb49ce0 gives 180, 156 and 224.
// At alpha 255 premultiplied and plain channels are equal, so no scaling is needed.
constexpr ui::Premul opaque(std::uint32_t rgb) noexcept {
  return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 255};
}

// `column` picks the theme in both k_rows and k_brightnesses. A row left off the end of k_rows
// would still compile, since missing elements are zero, and would give an opaque black token.
constexpr Tokens make_tokens(std::size_t column) noexcept {
  Tokens t{};
  for (std::size_t row = 0; row < k_token_count; ++row) t.*k_token_names[row].member = opaque(k_rows[row][column]);
  // Has to follow the loop, which first fills this member with the opaque black of its placeholder
  // row.
  t.overlay_label_bg = k_label_box;
  t.widget_radius = 1;
  const Brightness b = k_brightnesses[column];
  // High contrast counts as dark because its backgrounds are black. The flag is set by theme and
  // not worked out from the colours, so a new dark theme has to be added here.
  t.dark = b == Brightness::dark || b == Brightness::medium_dark || b == Brightness::high_contrast;
  return t;
}

// One call per theme, in column order. A further theme needs a call of its own, or its set would
// be left with value-initialized tokens.
constexpr std::array<Tokens, k_brightness_count> k_tokens{make_tokens(0), make_tokens(1), make_tokens(2),
                                                          make_tokens(3), make_tokens(4)};

// A value outside the enumeration, for example one cast from a stored number, falls back to index
// 0, the dark theme. A negative value becomes a very large one in the cast and is caught by the
// same test.
std::size_t index_of(Brightness b) noexcept {
  const auto i = static_cast<std::size_t>(b);
  return i < k_brightness_count ? i : 0;
}

const ui::MemoryId k_tokens_key = ui::MemoryId::of("theme_tokens");

}  // namespace

std::string_view id(Brightness b) noexcept { return k_names[index_of(b)].id; }
std::string_view label(Brightness b) noexcept { return k_names[index_of(b)].label; }

// Ignores ASCII case but not spacing: "MEDIUMDARK" and "medium dark" both give the medium dark
// theme, while "medium-dark" or a trailing space gives nullopt.
std::optional<Brightness> parse_brightness(std::string_view text) noexcept {
  for (std::size_t i = 0; i < k_brightness_count; ++i)
    if (ascii_iequal(k_names[i].id, text) || ascii_iequal(k_names[i].label, text)) return k_brightnesses[i];
  return std::nullopt;
}

// The reference is to a constant table, so it stays valid for the whole run.
const Tokens& Tokens::for_brightness(Brightness b) noexcept { return k_tokens[index_of(b)]; }

// Returns a copy, so a caller's tokens stay the same when the stored set is replaced later. A
// context in which nothing was stored gets the dark theme.
Tokens Tokens::get(ui::Context& ctx) {
  if (const Tokens* stored = ctx.memory().temporary<Tokens>(tokens_key())) return *stored;
  return for_brightness(Brightness::dark);
}

std::span<const TokenName, k_token_count> token_names() noexcept { return k_token_names; }

// Code that sets a context's theme has to store a Tokens under this key in temporary memory, the
// place where Tokens::get looks.
const ui::MemoryId& tokens_key() noexcept { return k_tokens_key; }

}  // namespace vt::app_ui::theme
