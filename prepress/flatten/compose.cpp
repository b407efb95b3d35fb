/*
 * Blends and composites ink tints for one region of a page. Composer::draw walks the node tree in
 * paint order: a leaf puts its source over the backdrop through composite, and a group with
 * effects of its own paints its children onto a starting colour, then goes through composite as
 * one source. composite calls blend, which turns tints into additive values, applies a function
 * per ink or a joint one to the first three inks, and turns them back. alpha and group_alpha
 * supply the coverage draw needs, and covered relies on an ascending stack of shape indices.
 */
#include "prepress/flatten/compose.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vt::prepress::flatten::compose {

std::uint8_t pdf_blend_code(color::BlendMode mode) {
  using M = color::BlendMode;
  switch (mode) {
    case M::normal: return blend_code::normal;
    case M::multiply: return blend_code::multiply;
    case M::screen: return blend_code::screen;
    case M::overlay: return blend_code::overlay;
    case M::darken: return blend_code::darken;
    case M::lighten: return blend_code::lighten;
    case M::color_dodge: return blend_code::color_dodge;
    case M::color_burn: return blend_code::color_burn;
    case M::hard_light: return blend_code::hard_light;
    case M::soft_light: return blend_code::soft_light;
    case M::difference: return blend_code::difference;
    case M::exclusion: return blend_code::exclusion;
    case M::hue: return blend_code::hue;
    case M::saturation: return blend_code::saturation;
    case M::color: return blend_code::color;
    case M::luminosity: return blend_code::luminosity;
  }
  return blend_code::normal;
}

std::optional<color::BlendMode> blend_mode_of(std::uint8_t code) {
  using M = color::BlendMode;
  // Indexed by code, so the order here must follow the numbers in blend_code.
  static constexpr std::array<M, 16> modes{M::normal,     M::multiply,   M::screen,     M::overlay,
                                           M::darken,     M::lighten,    M::color_dodge, M::color_burn,
                                           M::hard_light, M::soft_light, M::difference, M::exclusion,
                                           M::hue,        M::saturation, M::color,      M::luminosity};
  if (code >= modes.size()) return std::nullopt;
  return modes[code];
}

// The bit test must come first: NaN fails both comparisons below and would be returned as it is,
// and positive infinity would become 1.
float unit(float v) {
  // Exponent bits all ones: NaN or an infinity.
  if ((std::bit_cast<std::uint32_t>(v) & 0x7f80'0000u) == 0x7f80'0000u) return 0.0f;
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

float screen(float b, float s) { return b + s - b * s; }

// Both halves meet at s = 0.5: 2 × b × 0.5 is b, and screen(b, 0) is b too.
float hard_light(float b, float s) {
  if (s <= 0.5f) return 2.0f * b * s;
  return screen(b, 2.0f * s - 1.0f);
}

namespace {

float multiply(float b, float s) { return b * s; }
float overlay(float b, float s) { return hard_light(s, b); }
float darken(float b, float s) { return std::fmin(b, s); }
float lighten(float b, float s) { return std::fmax(b, s); }

float color_dodge(float b, float s) {
  // A backdrop of 0 is tested first, so it stays 0 even for s = 1; the second test keeps 1 - s
  // from being 0 in the division. b = 0.25 and s = 0.5 give 0.5.
  if (b <= 0.0f) return 0.0f;
  if (s >= 1.0f) return 1.0f;
  return std::fmin(b / (1.0f - s), 1.0f);
}

float color_burn(float b, float s) {
  if (b >= 1.0f) return 1.0f;
  if (s <= 0.0f) return 0.0f;
  return 1.0f - std::fmin((1.0f - b) / s, 1.0f);
}

float soft_light(float b, float s) {
  if (s <= 0.5f) return b - (1.0f - 2.0f * s) * b * (1.0f - b);
  // The cubic and the square root meet at b = 0.25, where both give 0.5.
  float d = b <= 0.25f ? ((16.0f * b - 12.0f) * b + 4.0f) * b : std::sqrt(b);
  return b + (2.0f * s - 1.0f) * (d - b);
}

float difference(float b, float s) { return std::fabs(b - s); }
float exclusion(float b, float s) { return b + s - 2.0f * b * s; }

constexpr float k_epsilon = std::numeric_limits<float>::epsilon();

float min3(const Rgb& c) { return std::fmin(std::fmin(c[0], c[1]), c[2]); }
float max3(const Rgb& c) { return std::fmax(std::fmax(c[0], c[1]), c[2]); }

std::vector<float> non_separable(std::span<const float> cb, std::span<const float> cs, std::uint8_t code) {
  // Starting from the source leaves the spots, index 4 and up, with the source's tints; with fewer
  // than four inks the source is returned whole.
  std::vector<float> out(cs.begin(), cs.end());
  if (cb.size() < 4 || cs.size() < 4) return out;
  Rgb b{1.0f - unit(cb[0]), 1.0f - unit(cb[1]), 1.0f - unit(cb[2])};
  Rgb s{1.0f - unit(cs[0]), 1.0f - unit(cs[1]), 1.0f - unit(cs[2])};
  Rgb r{};
  switch (code) {
    case blend_code::hue: r = set_lum(set_sat(s, sat(b)), lum(b)); break;
    case blend_code::saturation: r = set_lum(set_sat(b, sat(s)), lum(b)); break;
    case blend_code::color: r = set_lum(s, lum(b)); break;
    default: r = set_lum(b, lum(s)); break;
  }
  for (std::size_t i = 0; i < 3; ++i) out[i] = 1.0f - r[i];
  // Black is no colour channel: it goes with the luminosity.
  out[3] = code == blend_code::luminosity ? cs[3] : cb[3];
  return out;
}

}  // namespace

SeparableFn separable(std::uint8_t code) {
  static constexpr std::array<SeparableFn, 12> table{nullptr,     multiply,    screen,     overlay,
                                                     darken,      lighten,     color_dodge, color_burn,
                                                     hard_light,  soft_light,  difference, exclusion};
  return code < table.size() ? table[code] : nullptr;
}

float lum(const Rgb& c) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }
float sat(const Rgb& c) { return max3(c) - min3(c); }

Rgb set_sat(const Rgb& c, float s) {
  float n = min3(c), x = max3(c);
  // A grey has no spread to scale, and the division would be by zero. Otherwise the smallest
  // component becomes 0, the largest s, and the middle one keeps its proportion: {0.2, 0.5, 0.8}
  // with s = 0.3 gives {0, 0.15, 0.3}.
  if (!(x > n)) return {0.0f, 0.0f, 0.0f};
  Rgb out{};
  for (std::size_t i = 0; i < 3; ++i) out[i] = (c[i] - n) * s / (x - n);
  return out;
}

Rgb set_lum(const Rgb& c, float l) {
  // The weights in lum add up to 1, so adding d to every component moves the luminosity by d;
  // clip_color then brings back components that left 0..1.
  float d = l - lum(c);
  Rgb moved{c[0] + d, c[1] + d, c[2] + d};
  return clip_color(moved, lum(moved), min3(moved), max3(moved));
}

Rgb clip_color(const Rgb& c, float l, float n, float x) {
  Rgb out = c;
  if (n < 0.0f) {
    // Each component moves toward l in proportion, which sends n to 0: l + (n - l) × l / (l - n) =
    // 0. A colour that is almost grey has next to no distance to divide by and is clamped instead.
    if (l - n > k_epsilon) {
      for (float& v : out) v = l + (v - l) * l / (l - n);
    } else {
      for (float& v : out) v = std::fmax(v, 0.0f);
    }
  }
  if (x > 1.0f) {
    if (x - l > k_epsilon) {
      for (float& v : out) v = l + (v - l) * (1.0f - l) / (x - l);
    } else {
      for (float& v : out) v = std::fmin(v, 1.0f);
    }
  }
  return out;
}

std::vector<float> blend(std::span<const float> cb, std::span<const float> cs, std::uint8_t code) {
  if (code >= blend_code::hue && code <= blend_code::luminosity) return non_separable(cb, cs, code);
  std::vector<float> out(cs.begin(), cs.end());
  SeparableFn f = separable(code);
  if (!f) return out;
  // Tints 0.5 and 0.5 under multiply give 0.5 × 0.5 = 0.25 as additive value and so 0.75 as ink.
  // Inks past the end of cb keep the source's tint.
  for (std::size_t i = 0; i < out.size() && i < cb.size(); ++i)
    out[i] = 1.0f - f(1.0f - unit(cb[i]), 1.0f - unit(cs[i]));
  return out;
}

namespace {

// The inks either names; an empty `b` names every ink when `empty_is_all`.
std::vector<bool> name_union(const std::vector<bool>& a, const std::vector<bool>& b, std::size_t n,
                             bool empty_is_all) {
  std::vector<bool> out(n, empty_is_all && b.empty());
  for (std::size_t i = 0; i < n; ++i) out[i] = out[i] || (i < a.size() && a[i]) || (i < b.size() && b[i]);
  return out;
}

}  // namespace

Px composite(float as, const Px& backdrop, std::span<const float> cs, const std::vector<bool>* painted,
             std::uint8_t code) {
  const float ab = backdrop.alpha;
  // Union of the two alphas: 0.5 over 0.5 gives 0.75. A zero result returns early because r
  // divides by it.
  const float ar = as + ab - as * ab;
  if (!(ar > 0.0f)) return backdrop;
  std::vector<float> b = code == blend_code::normal ? std::vector<float>(cs.begin(), cs.end())
                                                    : blend(backdrop.values, cs, code);
  const float r = as / ar;
  // named starts empty here, so draw has to fill it in after the call.
  Px out{std::vector<float>(backdrop.values.size()), ar};
  for (std::size_t i = 0; i < out.values.size(); ++i) {
    float cb = backdrop.values[i];
    if (painted && (i >= painted->size() || !(*painted)[i])) {
      out.values[i] = cb;
      continue;
    }
    float src = i < cs.size() ? cs[i] : 0.0f;
    float bl = i < b.size() ? b[i] : src;
    // The source shows unblended in the share the backdrop leaves open and blended in the rest. as
    // = 0.5 over an opaque backdrop gives r = 0.5, half backdrop and half blend; over alpha 0, r
    // is 1 and the result is the source.
    out.values[i] = unit(cb * (1.0f - r) + r * ((1.0f - ab) * src + ab * bl));
  }
  return out;
}

// Moves the children out, so the node must not be drawn afterwards. Plain groups nested in plain
// groups dissolve too, in paint order; another group stays whole with what it contains.
std::vector<Node> GroupNode::elements() && {
  std::vector<Node> out;
  out.reserve(children.size());
  for (Node& child : children) {
    if (auto* g = std::get_if<GroupNode>(&child); g && g->plain) {
      for (Node& n : std::move(*g).elements()) out.push_back(std::move(n));
    } else {
      out.push_back(std::move(child));
    }
  }
  return out;
}

bool Composer::covered(const Node& node) const {
  if (const auto* leaf = std::get_if<Leaf>(&node)) return std::binary_search(covers.begin(), covers.end(), leaf->shape);
  const auto& g = std::get<GroupNode>(node);
  // The first covering shape at or past start decides, and end is exclusive: with covers {2, 5,
  // 9}, a group with start 3 is covered if its end is 6 but not if it is 5.
  auto it = std::lower_bound(covers.begin(), covers.end(), g.start);
  return it != covers.end() && *it < g.end;
}

float Composer::alpha(const Node& node) const {
  if (!covered(node)) return 0.0f;
  if (std::holds_alternative<Leaf>(node)) return 1.0f;
  const auto& g = std::get<GroupNode>(node);
  return g.opacity * group_alpha(g);
}

float Composer::group_alpha(const GroupNode& group) const {
  if (group.knockout) {
    // Walked from the top: the first covered child stands alone, even when its own alpha is below
    // 1.
    for (auto it = group.children.rbegin(); it != group.children.rend(); ++it)
      if (covered(*it)) return alpha(*it);
    return 0.0f;
  }
  float a = 0.0f;
  for (const Node& child : group.children) {
    float c = alpha(child);
    a = a + c - a * c;
  }
  return a;
}

Px Composer::draw(const Node& node, Px backdrop) const {
  if (const auto* leaf = std::get_if<Leaf>(&node)) {
    if (!covered(node) || leaf->shape >= sources.size() || !sources[leaf->shape]) return backdrop;
    const Source& s = *sources[leaf->shape];
    // Alpha 1 makes each painted ink take the source's tint, whatever the backdrop's alpha.
    Px out = composite(1.0f, backdrop, s.values, s.painted ? &*s.painted : nullptr, blend_code::normal);
    // An opaque shape that knocks out every ink hides what named inks below it.
    out.named = name_union(s.painted ? backdrop.named : std::vector<bool>{}, s.named, out.values.size(), true);
    return out;
  }
  const auto& g = std::get<GroupNode>(node);
  if (!covered(node)) return backdrop;
  if (g.opacity >= 1.0f && g.blend_mode == blend_code::normal && !g.isolated && !g.knockout) {
    for (const Node& child : g.children) backdrop = draw(child, std::move(backdrop));
    return backdrop;
  }
  // 1. The group's initial colour.
  Px initial = g.isolated ? Px{std::vector<float>(backdrop.values.size(), 0.0f), 0.0f} : backdrop;
  // 2. Its children over it; in a knockout group only the topmost covered one shows.
  Px drawn = initial;
  if (g.knockout) {
    for (auto it = g.children.rbegin(); it != g.children.rend(); ++it) {
      if (covered(*it)) {
        drawn = draw(*it, std::move(drawn));
        break;
      }
    }
  } else {
    for (const Node& child : g.children) drawn = draw(child, std::move(drawn));
  }
  // 3. Nothing of the group shows here.
  const float ga = group_alpha(g);
  if (!(ga > 0.0f)) return backdrop;
  // 4. A non-isolated group gives back the backdrop's share of what it drew.
  if (!g.isolated) {
    const float ab = backdrop.alpha;
    for (std::size_t i = 0; i < drawn.values.size(); ++i) {
      float cn = drawn.values[i], c0 = initial.values[i];
      // With ab = 1, ga = 0.5, c0 = 0 and cn = 0.4 the tint becomes 0.8, and compositing that at
      // 0.5 over 0 gives 0.4 again. With ga = 1 the correction is 0.
      drawn.values[i] = unit(cn + (cn - c0) * (ab / ga - ab));
    }
  }
  // 5. The group as one source; an ink nothing named keeps the backdrop's value.
  Px out = composite(g.opacity * ga, backdrop, drawn.values, nullptr, g.blend_mode);
  // An empty list in a Px means no ink, unlike in a Source, hence false.
  out.named = name_union(backdrop.named, drawn.named, out.values.size(), false);
  // The non-separable modes blend Cyan, Magenta and Yellow as one colour: naming one names all.
  if (g.blend_mode >= blend_code::hue && g.blend_mode <= blend_code::luminosity && out.named.size() >= 3 &&
      (out.named[0] || out.named[1] || out.named[2]))
    out.named[0] = out.named[1] = out.named[2] = true;
  for (std::size_t i = 0; i < out.values.size(); ++i)
    if (!out.named[i]) out.values[i] = i < backdrop.values.size() ? backdrop.values[i] : 0.0f;
  return out;
}

}  // namespace vt::prepress::flatten::compose
