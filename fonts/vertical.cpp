/*
 * Works out the em and character-face boxes of a face and the vertical origin and advance of its
 * glyphs, then offers the latter to HarfBuzz. The em and character-face boxes both look in the
 * BASE table through base_box before they turn to other metrics or fixed proportions. VMetrics
 * parses its tables once on construction and answers per glyph from them. vertical_font puts a
 * VMetrics behind two callbacks on a sub-font, which convert font units to that font's scale on
 * each call.
 */
#include "fonts/vertical.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/numeric.h"

namespace vt::fonts::vertical {

VMetrics::VMetrics(const FontFace& face)
    : face_(&face), units_per_em_(face.units_per_em()), em_top_(face.em_box().top) {
  const FontTables& t = face.font_tables();
  vorg_ = sfnt::Vorg::parse(t.table(sfnt::make_tag("VORG")));
  auto long_metrics = sfnt::read_vhea_long_metrics(t.table(sfnt::make_tag("vhea")));
  auto num_glyphs = sfnt::read_num_glyphs(t.table(sfnt::make_tag("maxp")));
  // vmtx can only be split into its records with the long-metric count from vhea and the glyph
  // count from maxp. Without either, vmtx_ stays empty and the fallbacks answer.
  if (long_metrics && num_glyphs) vmtx_ = sfnt::Vmtx::parse(t.table(sfnt::make_tag("vmtx")), *long_metrics, *num_glyphs);
}

double VMetrics::advance(std::uint32_t glyph) const {
  if (vmtx_)
    if (auto a = vmtx_->advance(glyph)) return *a;
  return units_per_em_;
}

double VMetrics::origin(std::uint32_t glyph) const {
  // 1. VORG, which CFF fonts carry for exactly this purpose.
  if (vorg_) return vorg_->origin(glyph);
  // 2. The glyph's top plus its top side bearing.
  if (vmtx_) {
    auto tsb = vmtx_->top_side_bearing(glyph);
    auto bounds = face_->font_tables().glyph_bounds(glyph);
    // With a bearing of 100 and a glyph top of 700 the origin is 800. Requiring an advance too
    // keeps the pair consistent: a glyph without one gets the em box top here and one em from
    // advance().
    if (tsb && vmtx_->advance(glyph) && bounds) return double(*tsb) + bounds->y_max;
  }
  // 3. The em box top.
  return em_top_;
}

std::optional<BaseBox> base_box(const FontTables& font, std::uint32_t low_tag, std::uint32_t high_tag) {
  auto axis = sfnt::BaseHorizontal::parse(font.table(sfnt::make_tag("BASE")));
  if (!axis) return std::nullopt;
  const auto low_at = axis->tag_position(low_tag);
  const auto high_at = axis->tag_position(high_tag);
  if (!low_at && !high_at) return std::nullopt;

  // CJK scripts say most about the ideographic boxes, then the default script. One pass per rank
  // keeps the table's order within a rank without copying the records.
  auto rank = [](std::uint32_t script) {
    if (script == sfnt::make_tag("hani")) return 0;
    if (script == sfnt::make_tag("kana")) return 1;
    if (script == sfnt::make_tag("DFLT")) return 2;
    return 3;
  };
  auto coord = [&](std::size_t s, std::optional<std::size_t> at) -> std::optional<double> {
    if (!at) return std::nullopt;
    if (auto c = axis->coordinate(s, *at)) return double(*c);
    return std::nullopt;
  };
  // If the table lists latn before hani, pass 0 still finds hani first; latn is only considered in
  // pass 3.
  for (int r = 0; r <= 3; ++r) {
    for (std::size_t s = 0; s < axis->script_count(); ++s) {
      if (rank(axis->script_tag(s)) != r || !axis->has_values(s)) continue;
      const auto low = coord(s, low_at);
      const auto high = coord(s, high_at);
      // The first script with either value ends the search, so low and high never come from two
      // different scripts. low may be empty here.
      if (high) return BaseBox{low, high};
      if (low) return BaseBox{low, std::nullopt};
    }
  }
  return std::nullopt;
}

EmBoxResult em_box(const FontFace& face) {
  const double u = face.units_per_em();
  const FontTables& font = face.font_tables();
  // 1. BASE's ideographic baselines.
  if (auto b = base_box(font, sfnt::make_tag("ideo"), sfnt::make_tag("idtp"))) {
    // When both values exist but high is not above low, none of these three returns applies and
    // the next source is tried.
    if (b->low && b->high && *b->high > *b->low) return {{*b->high, *b->low}, true};
    if (b->low && !b->high) return {{*b->low + u, *b->low}, true};
    if (b->high && !b->low) return {{*b->high, *b->high - u}, true};
  }
  // 2. A CJK font's typographic ascender and descender, when they span exactly one em.
  if (face.menu_group().first != FontGroup::general) {
    if (auto os2 = sfnt::read_os2(font.table(sfnt::make_tag("OS/2")))) {
      const double a = os2->typo_ascender, d = os2->typo_descender;
      // With an em of 1000, 880 and -120 qualify because they differ by exactly 1000; 900 and -200
      // do not.
      if (a <= u && a >= 1 && a - d == u) return {{a, a - u}, true};
    }
  }
  // 3. Centred on the cap height.
  hb_position_t cap = 0;
  std::optional<double> c;
  if (hb_ot_metrics_get_position(font.hb_font(), HB_OT_METRICS_TAG_CAP_HEIGHT, &cap) && plausible(true, cap, u))
    c = double(cap);
  if (!c) {
    static constexpr std::array<char32_t, 1> k_h{U'H'};
    c = measured_top(font, k_h, u);
  }
  if (c) {
    // Leaves equal space above the capitals and below the baseline: a cap height of 700 in a
    // 1000-unit em gives 850 and -150.
    const double top = (u + *c) * 0.5;
    return {{top, top - u}, true};
  }
  // 4. Fixed proportions.
  return {{0.88 * u, -0.12 * u}, false};
}

VBox icf_box(const FontFace& face) {
  const VBox em = face.em_box();
  if (auto b = base_box(face.font_tables(), sfnt::make_tag("icfb"), sfnt::make_tag("icft"))) {
    std::optional<VBox> r;
    // A single edge has its inset mirrored on the other side. In an em box of 880 to -120, a low
    // of -80 is 40 inside, so the top becomes 840.
    if (b->low && b->high) r = VBox{*b->high, *b->low};
    else if (b->low) r = VBox{em.top - (*b->low - em.bottom), *b->low};
    else if (b->high) r = VBox{*b->high, em.bottom + (em.top - *b->high)};
    // An inverted, empty or non-finite box is dropped in favour of the inset below.
    if (r && r->top > r->bottom && std::isfinite(r->top) && std::isfinite(r->bottom)) return *r;
  }
  const double inset = (em.top - em.bottom) * 0.05;
  return {em.top - inset, em.bottom + inset};
}

namespace {

// User data of the callbacks, owned by the sub-font; the face is only borrowed.
struct VerticalData {
  const FontFace* face;
  VMetrics metrics;
};

// Our values are font units; the font may have been scaled since.
double to_scale(hb_font_t* font, double v, double units_per_em, bool x_axis) {
  int xs = 0, ys = 0;
  hb_font_get_scale(font, &xs, &ys);
  // At a y scale of 2000, a value of 880 in a 1000-unit em becomes 1760.
  return v * (x_axis ? xs : ys) / units_per_em;
}

hb_font_funcs_t* vertical_funcs() {
  // Built once and shared by all vertical fonts, so it holds no per-face state; that arrives
  // through the data argument.
  static hb_font_funcs_t* const funcs = [] {
    hb_font_funcs_t* f = hb_font_funcs_create();
    hb_font_funcs_set_glyph_v_origin_func(
        f,
        [](hb_font_t* font, void* data, hb_codepoint_t glyph, hb_position_t* x, hb_position_t* y, void*) -> hb_bool_t {
          const auto* d = static_cast<const VerticalData*>(data);
          const double u = d->face->units_per_em();
          *x = base::sat_round<hb_position_t>(to_scale(font, d->face->advance(glyph) * 0.5, u, true));
          *y = base::sat_round<hb_position_t>(to_scale(font, d->metrics.origin(glyph), u, false));
          return true;
        },
        nullptr, nullptr);
    hb_font_funcs_set_glyph_v_advance_func(
        f,
        [](hb_font_t* font, void* data, hb_codepoint_t glyph, void*) -> hb_position_t {
          const auto* d = static_cast<const VerticalData*>(data);
          // Rounded before the sign is changed, so an advance of 990 at unit scale becomes -990.
          return -base::sat_round<hb_position_t>(
              to_scale(font, d->metrics.advance(glyph), d->face->units_per_em(), false));
        },
        nullptr, nullptr);
    hb_font_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

HbFont vertical_font(const FontFace& face) {
  // A sub-font passes callbacks it does not set on to its parent, and overriding these two here
  // leaves the face's own shaper unchanged.
  hb_font_t* sub = hb_font_create_sub_font(face.shaper());
  auto* data = new VerticalData{&face, VMetrics(face)};
  // HarfBuzz runs the deleter when it lets go of the data, so it must not be freed elsewhere.
  hb_font_set_funcs(sub, vertical_funcs(), data, [](void* d) { delete static_cast<VerticalData*>(d); });
  return HbFont(sub);
}

}  // namespace vt::fonts::vertical
