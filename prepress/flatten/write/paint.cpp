/*
 * Turns the flattener's ink colours and gradients into surface paints for PDF output, each
 * returned with the overprint flags it is to be drawn with. A paint goes to the solid or the
 * gradient path; both resolve its tints through the context's inks and conversion. An overprinting
 * colour of fewer than four process inks gets a DeviceN space naming just those inks, while other
 * tints pass through `to_pdf_color` and then `to_surface`. Failures travel back as `WriteError`
 * values that name the colour or the limit concerned, and no state is kept between calls.
 */
#include "prepress/flatten/write/paint.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

namespace vt::prepress::flatten::write {

namespace paint_detail {

namespace surface = ::vt::pdf::surface;

// Error text stays short: four names a, b, c, d give "a, b, c, …", and no names give an empty
// string.
std::string spot_list(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < std::min<std::size_t>(names.size(), 3); ++i) out += (i ? ", " : "") + names[i];
  if (names.size() > 3) out += ", …";
  return out;
}

WriteError color_error(const InkColor& c) { return {write_error::Color{c}}; }

// Indexed by process ink number, so row i must stay the full tint of ink i alone.
constexpr std::array<std::array<std::uint8_t, 4>, 4> k_process_cmyk{
    {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255}}};

surface::DeviceColor cmyk(const std::array<std::uint8_t, 4>& v) { return surface::DeviceColor::cmyk(v[0], v[1], v[2], v[3]); }

/// The surface's form of an ink colour's PDF colour; none when the surface makes no space of it.
std::optional<surface::Color> to_surface(const PdfColor& c) {
  if (const auto* k = std::get_if<PdfCmyk>(&c)) return surface::Color{cmyk(k->cmyk)};
  if (const auto* s = std::get_if<PdfSeparation>(&c)) {
    // The name has to be tested first: `std::get<SpecialColorant>` below throws when the colorant
    // holds a string.
    if (const auto* name = std::get_if<std::string>(&s->colorant))
      return surface::Color{surface::Separation{*name, cmyk(s->alternate), s->tint}};
    if (std::get<SpecialColorant>(s->colorant) == SpecialColorant::all)
      return surface::Color{surface::Separation::registration(cmyk(s->alternate), s->tint)};
    return surface::Color{surface::Separation{"None", cmyk({0, 0, 0, 0}), 0}};
  }
  const auto& n = std::get<PdfDeviceN>(c);
  std::vector<surface::Colorant> colorants;
  for (const auto& col : n.colorants) {
    if (const auto* p = std::get_if<Process>(&col))
      colorants.push_back({std::string(process_name(*p)), k_process_cmyk[std::size_t(*p)]});
    else
      colorants.push_back({std::get<SpotColorant>(col).name, std::get<SpotColorant>(col).alternate});
  }
  auto space = surface::device_n(std::move(colorants));
  if (!space) return std::nullopt;
  return surface::Color{surface::DeviceN{*space, n.values}};
}

// `c` is the colour converted, `shown` the one an error names. Callers that pass a resolved or
// widened colour thus still report the colour the display list held.
std::expected<surface::Color, WriteError> pdf_color(const PaintContext& ctx, const InkColor& c, const InkColor& shown) {
  const auto pdf = to_pdf_color(c, ctx.inks, ctx.conversion);
  if (!pdf) return std::unexpected(color_error(shown));
  auto out = to_surface(*pdf);
  if (!out) return std::unexpected(color_error(shown));
  return *out;
}

/// The tints of a resolved colour per ink, repeated inks combined as ink over ink; tints that are
/// not finite are left out.
std::map<InkId, float> merged(const InkColor& resolved) {
  // The map also orders the tints by ink id. All and NoInk leave it empty.
  std::map<InkId, float> out;
  if (const auto* t = std::get_if<Tints>(&resolved))
    for (const auto& [id, tint] : t->tints) {
      // Must precede the clamp, which would let a NaN through. An infinite tint is dropped too,
      // not clamped to 0 or 1.
      if (!std::isfinite(tint)) continue;
      const float v = std::clamp(tint, 0.0f, 1.0f);
      auto [it, fresh] = out.emplace(id, v);
      // Two tints of 0.5 on one ink give 1 − 0.5 · 0.5 = 0.75; the order of the repeats doesn't
      // matter.
      if (!fresh) it->second = 1 - (1 - v) * (1 - it->second);
    }
  return out;
}

}  // namespace paint_detail

std::string debug_text(const InkColor& color) {
  if (const auto* all = std::get_if<All>(&color)) return fmt::format("All({})", all->tint);
  if (std::holds_alternative<NoInk>(color)) return "NoInk";
  std::string out = "Tints([";
  const auto& tints = std::get<Tints>(color).tints;
  for (std::size_t i = 0; i < tints.size(); ++i)
    out += fmt::format("{}(InkId({}), {})", i ? ", " : "", tints[i].first, tints[i].second);
  return out + "])";
}

std::string WriteError::text() const {
  using namespace write_error;
  // The last branch takes each kind not named above it, so a new kind needs its own branch, or a
  // `text` member that reads well after "complex region: ".
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Pdf>) return k.error.text();
        else if constexpr (std::is_same_v<K, Color>) return fmt::format("color {} can't be written", debug_text(k.color));
        else if constexpr (std::is_same_v<K, DeviceN>)
          return fmt::format("a DeviceN space of {} colorants; this output takes at most {}", k.count, k.limit);
        else if constexpr (std::is_same_v<K, SpotInks>)
          return fmt::format("a complex region paints {} spot inks; at most {} are separated, not {}", k.count, k.limit,
                             paint_detail::spot_list(k.names));
        else if constexpr (std::is_same_v<K, PageBox>) return "the page box is empty or not finite";
        else if constexpr (std::is_same_v<K, Image>) return "image: " + k.text;
        else if constexpr (std::is_same_v<K, NotWritten>) return "not written yet: " + k.text;
        else return "complex region: " + k.text;
      },
      kind);
}

// NaN is caught first because `std::clamp` would return it unchanged; infinities land on 0 or 1.
double normalized(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

std::optional<pdf::surface::Colorant> colorant(const PaintContext& ctx, InkId ink) {
  // Comes before both lookups below, which index by `ink`. Process inks need their entry in the
  // list as well.
  if (ink >= ctx.inks.inks().size()) return std::nullopt;
  if (ink < 4) return pdf::surface::Colorant{std::string(process_name(Process(ink))), paint_detail::k_process_cmyk[ink]};
  const auto& name = std::get<Spot>(ctx.inks.inks()[ink]).name;
  const auto cmyk = ctx.inks.spot_cmyk(ink, ctx.conversion);
  if (name.empty() || !cmyk) return std::nullopt;
  return pdf::surface::Colorant{name, {byte((*cmyk)[0]), byte((*cmyk)[1]), byte((*cmyk)[2]), byte((*cmyk)[3])}};
}

// `tints` is indexed by ink id, not by position in `inks`: inks {0, 2} with tints {0.2, 0.9, 0.5,
// 0} write 0.2 and 0.5 and ignore the 0.9. Colorants follow the order of `inks`.
std::optional<pdf::surface::Color> process_device_n(const PaintContext& ctx, const std::vector<InkId>& inks,
                                                    const std::array<float, 4>& tints) {
  std::vector<pdf::surface::Colorant> colorants;
  std::vector<std::uint8_t> values;
  for (const InkId ink : inks) {
    if (ink > 3) return std::nullopt;
    auto c = colorant(ctx, ink);
    if (!c) return std::nullopt;
    colorants.push_back(std::move(*c));
    values.push_back(byte(tints[ink]));
  }
  auto space = pdf::surface::device_n(std::move(colorants));
  if (!space) return std::nullopt;
  return pdf::surface::Color{pdf::surface::DeviceN{*space, std::move(values)}};
}

std::expected<WrittenPaint, WriteError> solid(const PaintContext& ctx, const InkColor& color,
                                              const OverprintFlags& overprint) {
  if (!std::holds_alternative<Tints>(color)) {
    auto c = paint_detail::pdf_color(ctx, color, color);
    if (!c) return std::unexpected(c.error());
    return WrittenPaint{*c, overprint};
  }
  const InkColor resolved = ctx.inks.resolve(color, ctx.conversion);
  const auto& pairs = std::get<Tints>(resolved).tints;
  // Also true for a colour without tints, which then reaches the empty `kept` case when it
  // overprints.
  const bool process_only = std::ranges::all_of(pairs, [](const auto& p) { return p.first < 4; });
  // DeviceCMYK names all four process inks, so without the nonzero mode its zeros would erase what
  // lies below. A DeviceN space of the kept inks leaves the others alone.
  if (overprint.fill && process_only) {
    std::array<float, 4> slots{};
    std::vector<InkId> kept;
    for (const auto& [id, tint] : pairs) {
      slots[id] = tint;
      // With ink 0 at 0.4 and ink 1 at 0, the nonzero mode keeps {0}; otherwise {0, 1} is kept and
      // ink 1 is painted at 0.
      if ((!overprint.nonzero_mode || tint > 0) && std::ranges::find(kept, id) == kept.end()) kept.push_back(id);
    }
    // Gives the same inks the same colorant order, however the colour listed them.
    std::ranges::sort(kept);
    // Nothing is to be painted: zero CMYK under the nonzero mode leaves every process ink as it
    // was. The mode is forced on because a colour without tints gets here with it off, and its
    // zeros would then knock out the backdrop.
    if (kept.empty()) {
      OverprintFlags flags = overprint;
      flags.nonzero_mode = true;
      return WrittenPaint{pdf::surface::Color{pdf::surface::DeviceColor::cmyk(0, 0, 0, 0)}, flags};
    }
    // With all four kept, no process ink is left to preserve, and the general path below serves.
    if (kept.size() < 4) {
      auto c = process_device_n(ctx, kept, slots);
      if (!c) return std::unexpected(paint_detail::color_error(color));
      return WrittenPaint{*c, overprint};
    }
  }
  // The limit counts inks, not entries, so a repeated ink counts once.
  std::vector<InkId> distinct;
  for (const auto& p : pairs)
    if (std::ranges::find(distinct, p.first) == distinct.end()) distinct.push_back(p.first);
  if (distinct.size() > ctx.max_colorants)
    return std::unexpected(WriteError{write_error::DeviceN{distinct.size(), ctx.max_colorants}});
  auto c = paint_detail::pdf_color(ctx, resolved, color);
  if (!c) return std::unexpected(c.error());
  return WrittenPaint{*c, overprint};
}

std::expected<WrittenPaint, WriteError> gradient(const PaintContext& ctx, const Gradient& g,
                                                 const OverprintFlags& overprint, const ::vt::geom::Affine& base) {
  std::vector<std::map<InkId, float>> tints;
  std::map<InkId, bool> all_inks;
  for (const auto& stop : g.stops) {
    if (!std::holds_alternative<Tints>(stop.color))
      return std::unexpected(WriteError{write_error::NotWritten{"a gradient stop of the All or None colorant"}});
    tints.push_back(paint_detail::merged(ctx.inks.resolve(stop.color, ctx.conversion)));
    for (const auto& [id, t] : tints.back()) all_inks[id] = true;
  }
  std::vector<InkId> inks;
  for (const auto& [id, seen] : all_inks) inks.push_back(id);
  // The union is what counts: stops that each stay within the limit can exceed it together.
  if (inks.size() > ctx.max_colorants)
    return std::unexpected(WriteError{write_error::DeviceN{inks.size(), ctx.max_colorants}});
  // Unlike in `solid`, the nonzero mode plays no part here: an ink named by one stop stays in the
  // space even where another stop has it at 0.
  const bool process_device = inks.size() < 4 && overprint.fill &&
                              std::ranges::all_of(inks, [](InkId id) { return id < 4; });
  std::vector<pdf::surface::Stop> stops;
  for (std::size_t i = 0; i < g.stops.size(); ++i) {
    std::optional<pdf::surface::Color> colour;
    if (process_device) {
      std::array<float, 4> slots{};
      for (const auto& [id, t] : tints[i]) slots[id] = t;
      colour = process_device_n(ctx, inks, slots);
      if (!colour) return std::unexpected(paint_detail::color_error(g.stops[i].color));
    } else {
      Tints over_union;
      for (const InkId id : inks) {
        const auto it = tints[i].find(id);
        over_union.tints.emplace_back(id, it == tints[i].end() ? 0.0f : it->second);
      }
      auto c = paint_detail::pdf_color(ctx, over_union, g.stops[i].color);
      if (!c) return std::unexpected(c.error());
      colour = *c;
    }
    stops.push_back({normalized(g.stops[i].offset), std::move(*colour), 1});
  }
  // Tested after the stops, so a colour that can't be written is reported first.
  if (!g.extend[0] || !g.extend[1])
    return std::unexpected(WriteError{write_error::NotWritten{"a gradient that doesn't extend at both ends"}});
  // Rounds coordinates and radii to float precision; the transforms are not rounded.
  const auto f = [](double v) { return double(float(v)); };
  // Multiplying by the inverse of `base` cancels it: once `base` is applied to the result, the
  // shape's own transform remains. This relies on `base` being invertible.
  if (const auto* lin = std::get_if<LinearShape>(&g.shape))
    return WrittenPaint{pdf::surface::LinearGradient{{f(lin->x0), f(lin->y0)}, {f(lin->x1), f(lin->y1)}, std::move(stops),
                                                     base.inverse() * lin->transform},
                        overprint};
  const auto& rad = std::get<RadialShape>(g.shape);
  return WrittenPaint{pdf::surface::RadialGradient{{f(rad.x0), f(rad.y0)}, f(rad.r0), {f(rad.x1), f(rad.y1)}, f(rad.r1),
                                                   std::move(stops), base.inverse() * rad.transform},
                      overprint};
}

// `base` matters to gradients alone; a solid has no geometry to place.
std::expected<WrittenPaint, WriteError> paint(const PaintContext& ctx, const Paint& p, const OverprintFlags& overprint,
                                              const ::vt::geom::Affine& base) {
  if (const auto* s = std::get_if<Solid>(&p)) return solid(ctx, s->color, overprint);
  return gradient(ctx, std::get<Gradient>(p), overprint, base);
}

}  // namespace vt::prepress::flatten::write
