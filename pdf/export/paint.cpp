// Fills and strokes: the paint of fills (solid, gradients in inks or in device colour), item paths
// filled under the overprint rules, and strokes.

#include "pdf/export/paint.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "color/swatch.h"
#include "doc/arrow.h"
#include "doc/document.h"
#include "doc/item.h"
#include "pdf/export/common.h"
#include "pdf/export/exporter.h"
#include "prepress/inks.h"

namespace vt::pdf {

namespace {

using gradient_inks::Ink;

std::string spot_warning(std::string_view gradient, std::string_view reason) {
  return fmt::format("gradient '{}': spot inks printed as process color ({})", gradient, reason);
}

/// Offsets held to 0..1 and never below the one before; one that is not a number keeps it.
class Offsets {
 public:
  // The held value makes the calls order-dependent: offsets must be passed in drawing order. For
  // example 0.2, 0.7, 0.5, 1.4 come out as 0.2, 0.7, 0.7, 1.
  double next(double v) {
    if (!std::isnan(v)) last_ = std::fmax(last_, std::fmin(std::fmax(v, 0.0), 1.0));
    return last_;
  }

 private:
  double last_ = 0;
};

}  // namespace

// [SECTION] Stops as inks

std::optional<gradient_inks::Ink> Exporter::stop_ink(const color::GradientStop& stop) const {
  // The stop's own stored colour, used when the stop names no swatch and when the named swatch or
  // a tint's base cannot be found.
  auto own = [&]() -> std::optional<Ink> {
    if (auto p = gradient_inks::process_inks(stop.color)) return *p;
    return std::nullopt;
  };
  // 1.
  if (!stop.swatch) return own();
  const color::Swatch* s = doc.swatch(*stop.swatch);
  if (!s) return own();
  // 2.
  float tint = 1;
  // Follows tints down to their base and multiplies them, so a 0.5 tint of a 0.4 tint gives 0.2.
  // The eighth swatch visited must not be a tint itself; this limit also ends a chain that loops
  // back on itself.
  for (int visited = 1; const auto* t = std::get_if<color::SwatchTint>(&s->value); ++visited) {
    if (visited >= paint::kMaxTintChain) return std::nullopt;
    tint *= t->tint;
    s = doc.swatch(t->base);
    if (!s) return own();
  }
  const auto& value = s->value;
  // 3.
  if (std::holds_alternative<color::SwatchNone>(value) || std::holds_alternative<color::SwatchPaper>(value)) {
    // No ink at all still counts as an ink value, so a gradient fading to none or paper can stay
    // in inks.
    return gradient_inks::Process{};
  }
  const auto* c = std::get_if<color::SwatchColor>(&value);
  // A swatch of any other kind has no inks, which makes stops_in_inks give up on the whole
  // gradient.
  if (!c) return std::nullopt;
  // 4.
  if (c->color_type == color::ColorType::process) {
    if (auto p = gradient_inks::process_inks(color::apply_tint(c->color, tint))) return *p;
    return std::nullopt;
  }
  // 5.
  const auto out = prepress::inks::spot_output(doc, inks, s->name);
  const color::Swatch* used = s;
  // The spot may be sent to another name. Its swatch then supplies both the name and the colour,
  // but only if it exists and is a spot; otherwise the original swatch stays.
  if (const color::Swatch* other = doc.swatch(out.name); other && prepress::inks::is_spot(*other)) used = other;
  const color::Color& uc = std::get<color::SwatchColor>(used->value).color;
  // A spot that is to print as process, or whose name is reserved, cannot be a colorant of its
  // own, so its tinted colour is split into process inks instead.
  if (out.to_process || surface::reserved_colorant(used->name)) {
    if (auto p = gradient_inks::process_inks(color::apply_tint(uc, tint))) return *p;
    return std::nullopt;
  }
  // std::clamp passes a NaN through, so it is caught first and counts as full tint.
  const float held = std::isnan(tint) ? 1.0f : std::clamp(tint, 0.0f, 1.0f);
  return gradient_inks::Spot{used->name, uc, held};
}

// Returns nullopt itself so that a caller can warn and give up on inks in a single return
// statement.
std::nullopt_t Exporter::unshaded(std::string_view gradient, std::string_view reason, bool warn) {
  if (warn) this->warn(spot_warning(gradient, reason));
  return std::nullopt;
}

// [SECTION] Fill paint

namespace {

using Stops = std::vector<surface::Stop>;

/// The gradient in inks: its stops in the colour space the inks choose, or none (warned where the
/// rules say) when it must be written in device colour.
std::optional<Stops> stops_in_inks(Exporter& ex, const doc::Fill& fill, const color::Gradient& gradient) {
  const std::string_view name = fill.swatch;
  // PDF/A leaves overprint out, so there it must not influence the choice of colour space either.
  const bool overprint = fill.overprint && !ex.pdfa;
  // 1.
  std::vector<std::optional<Ink>> inks;
  for (const auto& stop : gradient.stops) inks.push_back(ex.stop_ink(stop));
  // 2.
  // A [Paper] stop's empty process ink makes the gradient one of inks only where the paper is
  // no ink (print or PDF/X, never PDF/A): a web document's white-to-RGB gradient is no attempt
  // in inks and gets no warning about spot inks.
  const bool paper_ink = !ex.pdfa && (ex.doc.settings.intent == doc::Intent::print || ex.options.standard.is_pdfx());
  auto is_paper = [](const color::GradientStop& s) { return s.swatch && *s.swatch == color::k_paper_swatch; };
  // Paper stops are left out here because they always resolve to an empty ink; counting them would
  // make any gradient with a paper stop look like one in inks.
  bool some_ink = false;
  for (std::size_t i = 0; i < inks.size(); ++i) some_ink = some_ink || (inks[i] && !is_paper(gradient.stops[i]));
  const bool paper_stop = paper_ink && std::any_of(gradient.stops.begin(), gradient.stops.end(), is_paper);
  // Nothing asks for inks, so the gradient goes to device colour without a warning.
  if (!some_ink && !overprint && !paper_stop) return std::nullopt;
  // 3.
  if (std::any_of(inks.begin(), inks.end(), [](const auto& i) { return !i.has_value(); })) {
    // An overprinting gradient whose stops have no inks, such as one purely in RGB, falls back
    // silently; the warning is for gradients that lose inks they had.
    return ex.unshaded(name, paint::kNoInksReason, some_ink || paper_stop);
  }
  // 4.
  std::vector<const gradient_inks::Spot*> spots;
  std::array<bool, 4> process_used{};
  for (const auto& ink : inks) {
    if (const auto* spot = std::get_if<gradient_inks::Spot>(&*ink)) {
      // Spots are told apart by name, and the first stop using a name supplies its colour. The
      // pointers lead into inks, which must not grow from here on.
      if (std::none_of(spots.begin(), spots.end(), [&](const auto* s) { return s->name == spot->name; })) {
        spots.push_back(spot);
      }
    } else {
      const auto& p = std::get<gradient_inks::Process>(*ink);
      for (std::size_t i = 0; i < 4; ++i) process_used[i] = process_used[i] || p.cmyk[i] > paint::kInkUsed;
    }
  }
  const auto used_count = std::size_t(std::count(process_used.begin(), process_used.end(), true));
  // 5. Each stop's values, 0..1, in the chosen space's component order.
  enum class Space { separation, device_n, cmyk } space;
  std::shared_ptr<const surface::DeviceNSpace> dn;
  std::vector<std::size_t> process_channels;
  // One spot alone, perhaps with empty paper stops beside it, fits a Separation space, which PDF/A
  // output also takes.
  if (spots.size() == 1 && used_count == 0) {
    space = Space::separation;
  } else if (spots.empty()) {
    // A DeviceN space naming only the inks in use leaves the other plates untouched when
    // overprinting. With all four in use, or none, it would gain nothing over CMYK.
    if (overprint && used_count >= 1 && used_count <= 3) {
      space = Space::device_n;
    } else {
      // PDF/A holds no CMYK: the device-colour road turns it into RGB.
      if (ex.pdfa) return std::nullopt;
      space = Space::cmyk;
    }
  } else {
    if (ex.pdfa) return ex.unshaded(name, paint::kPdfaReason, true);
    space = Space::device_n;
  }
  if (space == Space::device_n) {
    std::vector<surface::Colorant> colorants;
    for (std::size_t i = 0; i < 4; ++i) {
      if (!process_used[i]) continue;
      // Remembers which CMYK component each colorant stands for. Process colorants come first in
      // C, M, Y, K order and the spots follow; values_of must fill its values in this same order.
      process_channels.push_back(i);
      std::array<std::uint8_t, 4> cmyk{};
      cmyk[i] = 255;
      colorants.push_back({std::string(prepress::process_name(prepress::Process(i))), cmyk});
    }
    for (const auto* spot : spots) {
      // A DeviceN colorant is described by its CMYK equivalent, so a spot defined in another model
      // sends the whole gradient to device colour.
      const auto* c = std::get_if<color::Color::Cmyk>(&spot->color.value);
      if (!c) {
        ex.warn(spot_warning(name, fmt::format("'{}' has no CMYK values", spot->name)));
        return std::nullopt;
      }
      colorants.push_back({spot->name, {common::q(c->c), common::q(c->m), common::q(c->y), common::q(c->k)}});
    }
    auto made = surface::device_n(std::move(colorants));
    if (!made) return ex.unshaded(name, paint::kTooManyInksReason, true);
    dn = *made;
  }
  // An ink gets 0 for every component it does not use. With cyan and one spot in use, a 0.3 cyan
  // stop gives {0.3, 0} and a 0.5 spot stop gives {0, 0.5}.
  auto values_of = [&](const Ink& ink) {
    std::vector<double> v;
    const auto* spot = std::get_if<gradient_inks::Spot>(&ink);
    const auto* process = std::get_if<gradient_inks::Process>(&ink);
    switch (space) {
      case Space::separation:
        v.push_back(spot ? spot->tint : 0);
        break;
      case Space::cmyk:
        for (std::size_t i = 0; i < 4; ++i) v.push_back(process ? process->cmyk[i] : 0);
        break;
      case Space::device_n:
        for (std::size_t i : process_channels) v.push_back(process ? process->cmyk[i] : 0);
        for (const auto* s : spots) v.push_back(spot && spot->name == s->name ? spot->tint : 0);
        break;
    }
    return v;
  };
  auto color_of = [&](const std::vector<double>& v) -> surface::Color {
    switch (space) {
      case Space::separation:
        return surface::Separation{spots[0]->name, common::regular(spots[0]->color, ex.pdfa), common::q(v[0])};
      case Space::cmyk:
        return surface::DeviceColor::cmyk(common::q(v[0]), common::q(v[1]), common::q(v[2]), common::q(v[3]));
      case Space::device_n: {
        surface::DeviceN c{dn, {}};
        for (double x : v) c.values.push_back(common::q(x));
        return c;
      }
    }
    return surface::DeviceColor{};
  };
  // 6.
  Stops stops;
  Offsets offsets;
  const auto& gs = gradient.stops;
  for (std::size_t i = 0; i < gs.size(); ++i) {
    const auto v = values_of(*inks[i]);
    // This call must come before the one for the midpoint below, because Offsets remembers the
    // last value it gave.
    stops.push_back({offsets.next(gs[i].offset), color_of(v), common::norm(gs[i].opacity)});
    // A midpoint away from the centre is written as an extra stop holding the mean of its
    // neighbours. Between offsets 0.2 and 0.6 a midpoint of 0.25 puts it at 0.3. A NaN midpoint
    // fails the comparison and adds nothing.
    if (i + 1 < gs.size() && std::fabs(double(gs[i].midpoint) - 0.5) > paint::kMidpointSlack) {
      const auto w = values_of(*inks[i + 1]);
      std::vector<double> mean;
      // Both lists come from values_of for the same space, so they have equal length. The mean is
      // taken in ink amounts, before rounding to output values.
      for (std::size_t k = 0; k < v.size(); ++k) mean.push_back((v[k] + w[k]) / 2);
      const double a = gs[i].offset, b = gs[i + 1].offset;
      stops.push_back({offsets.next(a + (b - a) * double(gs[i].midpoint)), color_of(mean),
                       (common::norm(gs[i].opacity) + common::norm(gs[i + 1].opacity)) / 2});
    }
  }
  return stops;
}

/// The gradient in device colour, with the mixed-model warning where stops must become RGB.
Stops stops_in_device_colour(Exporter& ex, std::string_view name, const color::Gradient& gradient) {
  // 1.
  auto ramp = gradient.expanded_stops();
  // No stops means that fill_paint_in returns no paint. The code below also needs a first entry.
  if (ramp.empty()) return {};
  auto model = [](const color::Color& c) { return c.value.index(); };
  // These are positions in the variant of color::Color and must follow the order of its
  // alternatives.
  constexpr std::size_t rgb = 0, cmyk = 1, gray = 2;
  // 2.
  if (!ex.pdfa && std::any_of(ramp.begin(), ramp.end(), [&](const auto& e) { return model(e.color) == cmyk; })) {
    for (auto& e : ramp) {
      if (const auto* g = std::get_if<color::Color::Gray>(&e.color.value)) e.color = color::Color::cmyk(0, 0, 0, g->k);
    }
  }
  // 3.
  const std::size_t first = model(ramp.front().color);
  bool mixed = false;
  for (const auto& e : ramp) {
    const std::size_t m = model(e.color);
    // With a gray first stop, any other model makes the ramp mixed. Outside PDF/A any difference
    // from the first does. In PDF/A, RGB and CMYK may stand together because CMYK ends as RGB
    // anyway, so only a gray stop after them counts.
    if (first == gray) {
      mixed = mixed || m != gray;
    } else if (!ex.pdfa) {
      mixed = mixed || m != first;
    } else {
      mixed = mixed || m == gray;
    }
  }
  if (mixed) {
    ex.warn(fmt::format("gradient '{}': mixed color spaces converted to RGB (color appearance and separations may change)",
                        name));
  }
  // 4.
  Stops stops;
  Offsets offsets;
  for (const auto& e : ramp) {
    surface::Color c;
    // RGB stops already have the common model and take the ordinary road even in a mixed ramp.
    if (mixed && model(e.color) != rgb) {
      const auto v = e.color.to_rgb();
      c = surface::DeviceColor::rgb(common::q(v[0]), common::q(v[1]), common::q(v[2]));
    } else {
      c = common::device(e.color, ex.pdfa);
    }
    stops.push_back({offsets.next(e.offset), c, common::norm(e.opacity)});
  }
  return stops;
}

}  // namespace

// Returns nullopt when there is nothing to paint: the swatch gives no colour, or the gradient no
// stops. The box sets where a gradient's axis or ellipse lies; the transform applies to the
// gradient alone, as a solid colour has no geometry.
std::optional<surface::Paint> Exporter::fill_paint_in(const doc::Fill& fill, const geom::Rect& box,
                                                      const geom::Affine& transform) {
  // 1.
  const color::Gradient* gradient = color::resolve_gradient(*doc.swatches, fill.swatch);
  if (!gradient) {
    auto c = swatch_color(fill.swatch, fill.tint);
    if (!c) return std::nullopt;
    return common::solid_fill(*c);
  }
  // 2, 3.
  std::optional<Stops> stops;
  const bool named_stop = std::any_of(gradient->stops.begin(), gradient->stops.end(),
                                      [](const auto& s) { return s.swatch.has_value(); });
  // Inks are tried for an overprinting fill and for a gradient with a stop that names a swatch. An
  // overprinting fill in PDF/A goes straight to device colour.
  if ((fill.overprint && !pdfa) || (named_stop && !(fill.overprint && pdfa))) {
    stops = stops_in_inks(*this, fill, *gradient);
  }
  // 4.
  if (!stops) stops = stops_in_device_colour(*this, fill.swatch, *gradient);
  if (stops->empty()) return std::nullopt;
  // 5.
  const geom::Affine xf = common::tf(transform);
  if (gradient->kind == color::GradientKind::radial) {
    const auto e = fill.radial_ellipse(box);
    // The lower bound also replaces a NaN radius and keeps the division for the stretch from
    // dividing by zero.
    const double r = std::isnan(e.rx) ? 0.001 : std::fmax(e.rx, 0.001);
    const double s = e.ry / r;
    // The ellipse is drawn as a circle of radius rx, scaled vertically about its centre. With rx
    // 50, ry 25 and centre y 100, s is 0.5 and the shift 50: the circle's edge at y 150 lands on
    // 125, and the centre stays at 100.
    const geom::Affine stretch{1, 0, 0, s, 0, e.center.y * (1 - s)};
    return surface::Paint(std::in_place_type<surface::RadialGradient>, e.center, 0.0, e.center, r, std::move(*stops),
                          common::tf(transform * stretch));
  }
  const auto axis = fill.linear_axis(box);
  return surface::Paint(std::in_place_type<surface::LinearGradient>, axis.start, axis.end, std::move(*stops), xf);
}

// [SECTION] Filling under the overprint rules

namespace {

// True only for the document's black swatch at practically full tint; a lighter tint must knock
// out what lies under it, and a NaN tint fails the comparison.
bool black_overprint(const Exporter& ex, std::string_view swatch, float tint) {
  return ex.doc.settings.overprint_black && swatch == color::k_black_swatch && tint >= paint::kBlackOverprintTint;
}

}  // namespace

// Returns whether a state was pushed; the caller must pop the surface exactly when this is true,
// as fill_item_path does.
bool Exporter::push_fill_overprint(surface::Surface& surface, const doc::Fill& fill) {
  if (fill.overprint) {
    if (pdfa) {
      warn(std::string(paint::kOverprintLeftOut));
      return false;
    }
  } else if (pdfa || !black_overprint(*this, fill.swatch, fill.tint)) {
    return false;
  }
  surface.push_overprint(true, false, 1);
  return true;
}

void Exporter::fill_item_path(surface::Surface& surface, const doc::Item& item, const surface::Paint& paint,
                              const geom::BezPath& path) {
  const bool pushed = push_fill_overprint(surface, item.fill);
  // The surface keeps its fill and stroke between calls, so a stroke left set would be drawn along
  // with the fill.
  surface.set_stroke(std::nullopt);
  surface.set_fill(paint, 1);
  surface.draw_path(path);
  surface.set_fill(std::nullopt);
  if (pushed) surface.pop();
}

// [SECTION] Strokes

namespace {

surface::LineCap cap_of(doc::Cap c) {
  // The numeric cast needs doc::Cap and surface::LineCap to list their values in the same order;
  // the join below needs the same of its two enums.
  return surface::LineCap(std::uint8_t(c));
}
surface::LineJoin join_of(doc::Join j) {
  return surface::LineJoin(std::uint8_t(j));
}

/// Stroke overprint: fill and stroke overprint on, mode 1.
class Overprint {
 public:
  // The state is popped at the end of the enclosing scope. Surface states nest, so whatever is
  // pushed while one of these lives must be popped before that scope ends.
  Overprint(surface::Surface& surface, bool on) : surface_(surface), on_(on) {
    if (on_) surface_.push_overprint(true, true, 1);
  }
  ~Overprint() {
    if (on_) surface_.pop();
  }
  // A copy would pop the same state twice.
  Overprint(const Overprint&) = delete;
  Overprint& operator=(const Overprint&) = delete;

 private:
  surface::Surface& surface_;
  bool on_;
};

// The stroke for gap colours: an undashed line that goes under the dashes or stripes.
surface::StrokeStyle plain_stroke(surface::Paint paint, double width) {
  surface::StrokeStyle st;
  st.paint = std::move(paint);
  st.width = float(width);
  st.miter_limit = 10;
  return st;
}

}  // namespace

// Paints a stroke from the bottom up: gap colour, then the line, then arrowheads. bez serves for
// measuring, outlines and arrow placement, while path is what gets drawn unless arrowheads shorten
// it.
void Exporter::stroke(surface::Surface& surface, const doc::Item& item, const geom::BezPath& bez,
                      const geom::BezPath& path) {
  const doc::Stroke& s = item.stroke;
  // 1.
  std::optional<surface::Paint> paint;
  if (color::resolve_gradient(*doc.swatches, s.swatch)) {
    // A gradient is spread over the bounding box of the path itself, not of the widened stroke.
    paint = fill_paint_in(s.as_fill(), bez.bounding_box().value_or(geom::Rect{}), geom::Affine::identity());
  } else if (auto c = swatch_color(s.swatch, s.tint)) {
    paint = common::solid_fill(*c);
  }
  // Without a main paint nothing is drawn, neither gap colour nor arrowheads.
  if (!paint) return;
  // 2.
  auto flag = [&](bool asked, std::string_view swatch, float tint) {
    if (!asked && !black_overprint(*this, swatch, tint)) return false;
    if (pdfa) {
      warn(std::string(paint::kOverprintLeftOut));
      return false;
    }
    return true;
  };
  const bool main_op = flag(s.overprint, s.swatch, s.tint);
  const bool gap_op = flag(s.gap_overprint, s.gap_swatch, s.gap_tint);
  auto gap_color = [&]() -> std::optional<surface::Color> {
    if (s.gap_swatch == color::k_none_swatch) return std::nullopt;
    return swatch_color(s.gap_swatch, s.gap_tint);
  };
  // 3.
  const doc::StrokeType kind = doc.stroke_kind(s.kind);
  // 4.
  if (auto outline = kind.outline(bez, s.weight, paint::kOutlineTolerance)) {
    if (auto outline_path = common::to_path(*outline)) {
      surface.set_stroke(std::nullopt);
      if (auto gap = gap_color()) {
        // Lives only in this block, so the gap's overprint is popped before the main colour pushes
        // its own.
        Overprint op(surface, gap_op);
        surface.set_fill(std::nullopt);
        surface.set_stroke(plain_stroke(common::solid_fill(*gap), s.weight));
        surface.draw_path(path);
        surface.set_stroke(std::nullopt);
      }
      Overprint op(surface, main_op);
      surface.set_fill(*paint, 1);
      surface.draw_path(*outline_path);
      surface.set_fill(std::nullopt);
      return;
    }
  }
  // 5.1
  std::vector<float> dash;
  surface::LineCap cap = cap_of(s.cap);
  const double length = doc::path_length_bound(bez);
  if (const auto* dashed = std::get_if<doc::StrokeType::Dashed>(&kind.kind)) {
    // A pattern refused for this length leaves dash empty, and the line is drawn solid.
    if (doc::StrokeType::expandable_dashes(dashed->pattern, length)) {
      // An odd pattern is written twice so that dashes and gaps pair up: 3, 1, 2 becomes 3, 1, 2,
      // 3, 1, 2.
      for (int twice = 0; twice < (dashed->pattern.size() % 2 ? 2 : 1); ++twice) {
        for (double d : dashed->pattern) dash.push_back(float(d));
      }
    }
  } else if (std::holds_alternative<doc::StrokeType::Dotted>(kind.kind)) {
    const double dots[] = {0, 2 * s.weight};
    if (doc::StrokeType::expandable_dashes(dots, length)) {
      // A dash of no length with round caps paints a dot as wide as the pen. At weight 4 an
      // unclipped line has dots 4 points wide, 8 points from centre to centre.
      dash = {0, float(2 * s.weight)};
      cap = surface::LineCap::round;
    }
  }
  // 5.2
  const bool closed = item.path.is_closed();
  auto arrows = doc::arrow::apply(bez, s, closed);
  const geom::BezPath* drawn = &path;
  if (arrows) {
    // The line is shortened to make room for the heads. The conversion is only a test here; if it
    // fails, the full path is drawn. drawn may point into arrows, which must outlive it.
    if (auto shortened = common::to_path(arrows->path)) drawn = &arrows->path;
  }
  // 5.3
  double w = s.weight;
  bool clipped = false;
  // A pen is centred on its path, so a stroke inside or outside is drawn at double width with the
  // unwanted half clipped away. At weight 3 the pen is 6 wide and 3 remain visible.
  if (closed && s.align != doc::StrokeAlign::center) {
    w = 2 * s.weight;
    clipped = true;
    if (s.align == doc::StrokeAlign::inside) {
      surface.push_clip(path, surface::FillRule::non_zero);
    } else {
      // The rectangle must reach past the outer half of the pen. At weight 3, w is 6 and the
      // margin 22. Under the even-odd rule the path then cuts a hole in it, leaving the outside.
      const double grow = 2 * w + 10;
      geom::BezPath outside = geom::rect_path(bez.bounding_box().value_or(geom::Rect{}).inflate(grow, grow));
      outside.extend(bez);
      surface.push_clip(outside, surface::FillRule::even_odd);
    }
  }
  // 5.4
  surface.set_fill(std::nullopt);
  // 5.5
  if (!clipped && !dash.empty()) {
    if (auto gap = gap_color()) {
      Overprint op(surface, gap_op);
      surface.set_stroke(plain_stroke(common::solid_fill(*gap), w));
      surface.draw_path(*drawn);
      surface.set_stroke(std::nullopt);
    }
  }
  // 5.6
  {
    // The block ends before the clip is popped below, which keeps the surface's states nested in
    // the right order.
    Overprint op(surface, main_op);
    surface::StrokeStyle st;
    st.paint = *paint;
    st.width = float(w);
    // PDF allows no miter limit below 1, so smaller values are raised to 1 and a NaN becomes 1.
    st.miter_limit = std::isnan(s.miter_limit) ? 1.0f : float(std::fmax(s.miter_limit, 1.0));
    st.cap = cap;
    st.join = join_of(s.join);
    st.dash = std::move(dash);
    surface.set_stroke(std::move(st));
    surface.draw_path(*drawn);
    surface.set_stroke(std::nullopt);
  }
  // The clip ends here, so it does not cut into the arrowheads drawn next.
  if (clipped) surface.pop();
  // 5.7
  if (arrows && !arrows->shapes.empty()) {
    Overprint op(surface, main_op);
    for (const auto& shape : arrows->shapes) {
      auto shape_path = common::to_path(shape.path);
      // A head that cannot be converted is skipped, and the others are still drawn.
      if (!shape_path) continue;
      if (shape.stroked) {
        // The pen the arrowheads are made for (doc/arrow.h) and the canvas draws them with, so the
        // file shows the heads the page shows.
        surface::StrokeStyle pen;
        pen.paint = *paint;
        pen.width = float(shape.width);
        pen.miter_limit = 4;
        pen.cap = surface::LineCap::round;
        surface.set_fill(std::nullopt);
        surface.set_stroke(std::move(pen));
      } else {
        // Heads may be stroked or filled in turn, so each one clears the other kind of paint
        // before drawing and both afterwards.
        surface.set_stroke(std::nullopt);
        surface.set_fill(*paint, 1);
      }
      surface.draw_path(*shape_path);
      surface.set_stroke(std::nullopt);
      surface.set_fill(std::nullopt);
    }
  }
}

}  // namespace vt::pdf
