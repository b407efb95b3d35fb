/*
 * Keeps the numbers of the visual effects in range, works out the two end points of a gradient
 * feather and gives each effect its stored JSON form. Reading a whole Effects record fills a local
 * value through the schemas, passes it through sanitized() and assigns the result only on success.
 * The readers of the single effects do not clamp; that happens at the Effects level. A tested
 * value out of range is pulled to the nearest bound, while a non-finite one refuses the whole
 * record with its path.
 */
#include "doc/effects.h"

#include <cmath>
#include <string_view>

#include "base/json.h"
#include "base/numeric.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// These spellings are the enum's names in stored text, so changing one breaks the match with files
// that already hold it.
constexpr base::EnumName<FeatherCorners> k_corner_names[] = {
    {FeatherCorners::sharp, "sharp"}, {FeatherCorners::rounded, "rounded"}, {FeatherCorners::diffused, "diffused"}};
constexpr base::EnumName<GlowTechnique> k_technique_names[] = {{GlowTechnique::softer, "softer"},
                                                               {GlowTechnique::precise, "precise"}};

// Brings numbers into their ranges one by one; the first non-finite one is remembered and every
// later call does nothing, so the message names the first offender in the caller's order.
class Sanitizer {
 public:
  // Any finite value is kept as it is: an angle of 725 is not wrapped.
  void finite(double& v, std::string_view path) { test(v, path); }
  void not_negative(double& v, std::string_view path) {
    if (test(v, path) && v < 0.0) v = 0.0;
  }
  // 130 becomes 100 and -5 becomes 0.
  void percent(double& v, std::string_view path) {
    if (test(v, path)) v = base::clamp_num(v, 0.0, 100.0);
  }
  // 32-bit values are widened for the test and the clamp, narrowed afterwards.
  void unit(float& v, std::string_view path) {
    // Widening keeps infinities and NaN, so the test still sees them. An opacity of 1.5 comes out
    // as 1.
    const double d = v;
    if (test(d, path)) v = static_cast<float>(base::clamp_num(d, 0.0, 1.0));
  }
  const std::optional<std::string_view>& offender() const { return bad_; }

 private:
  // True when the value may be adjusted: it is finite and no earlier one failed. After the first
  // failure later values stay unclamped, which does not matter because sanitized() then discards
  // its copy.
  bool test(double v, std::string_view path) {
    if (bad_) return false;
    if (std::isfinite(v)) return true;
    bad_ = path;
    return false;
  }
  // A view, not a copy, so the path's text must outlive the sanitizer; sanitized() passes string
  // literals.
  std::optional<std::string_view> bad_;
};

}  // namespace

// The unnamed parameter serves just to pick the overload for the enum type.
std::span<const base::EnumName<FeatherCorners>> enum_names(FeatherCorners) { return k_corner_names; }
std::span<const base::EnumName<GlowTechnique>> enum_names(GlowTechnique) { return k_technique_names; }

// Works on a copy and leaves *this unchanged. The order of the calls is part of the behaviour: if
// both feather and bevel.size are NaN, the message is `feather must be a finite number`, as
// feather is tested first. A drop shadow with opacity 1.4 and distance -2 comes back with 1 and 0.
std::expected<Effects, DocError> Effects::sanitized() const {
  Effects e = *this;
  Sanitizer s;
  s.unit(e.drop_shadow.opacity, "dropShadow.opacity");
  s.finite(e.drop_shadow.angle, "dropShadow.angle");
  s.not_negative(e.drop_shadow.distance, "dropShadow.distance");
  s.not_negative(e.drop_shadow.size, "dropShadow.size");
  s.percent(e.drop_shadow.spread, "dropShadow.spread");
  s.not_negative(e.feather, "feather");
  s.unit(e.inner_shadow.opacity, "innerShadow.opacity");
  s.finite(e.inner_shadow.angle, "innerShadow.angle");
  s.not_negative(e.inner_shadow.distance, "innerShadow.distance");
  s.not_negative(e.inner_shadow.size, "innerShadow.size");
  s.percent(e.inner_shadow.choke, "innerShadow.choke");
  s.unit(e.outer_glow.opacity, "outerGlow.opacity");
  s.not_negative(e.outer_glow.size, "outerGlow.size");
  s.percent(e.outer_glow.spread, "outerGlow.spread");
  s.finite(e.gradient_feather.angle, "gradientFeather.angle");
  s.unit(e.gradient_feather.start, "gradientFeather.start");
  s.unit(e.gradient_feather.end, "gradientFeather.end");
  if (e.gradient_feather.vector)
    for (double& v : *e.gradient_feather.vector) s.finite(v, "gradientFeather.vector");
  s.unit(e.inner_glow.opacity, "innerGlow.opacity");
  s.not_negative(e.inner_glow.size, "innerGlow.size");
  s.percent(e.inner_glow.choke, "innerGlow.choke");
  s.not_negative(e.bevel.size, "bevel.size");
  s.not_negative(e.bevel.depth, "bevel.depth");
  s.finite(e.bevel.angle, "bevel.angle");
  s.unit(e.bevel.highlight_opacity, "bevel.highlightOpacity");
  s.unit(e.bevel.shadow_opacity, "bevel.shadowOpacity");
  s.unit(e.satin.opacity, "satin.opacity");
  s.finite(e.satin.angle, "satin.angle");
  s.not_negative(e.satin.distance, "satin.distance");
  s.not_negative(e.satin.size, "satin.size");
  // The widths share one path, so the message does not say which of them failed.
  for (double& w : e.directional_feather.widths) s.not_negative(w, "directionalFeather.widths");
  if (s.offender()) return std::unexpected(DocError::plain(fmt::format("{} must be a finite number", *s.offender())));
  return e;
}

// feather has no switch of its own, so a value above zero stands for on. The other effects count
// by their flag, whatever their size or opacity; feather_options alone does not make this true.
bool Effects::any() const {
  return drop_shadow.on || feather > 0.0 || inner_shadow.on || outer_glow.on || gradient_feather.on ||
         inner_glow.on || bevel.on || satin.on || directional_feather.on;
}

FeatherPoints GradientFeather::points(const geom::Rect& bounds) const {
  // 1. An explicit vector, whatever the bounds and angle.
  if (vector) {
    // Held as x and y of the first point, then x and y of the second.
    const auto& v = *vector;
    return {{v[0], v[1]}, {v[2], v[3]}};
  }
  // 2. The centre and size of the bounds.
  const geom::Point c = bounds.center();
  // For bounds of 100 by 50 the radial case below gives the centre and a point 50 to its right,
  // half the longer side.
  const double w = bounds.width(), h = bounds.height();
  // 3. Radial: the distance between the points is the radius.
  if (radial) return {c, {c.x + base::max_num(w, h) / 2.0, c.y}};
  // 4. Linear, positive angles turning counter-clockwise on a y-down page.
  const double a = angle * 0.017453292519943295;
  // Half the extent of the bounds along the gradient's direction. For 100 by 50 it is 50 at angle
  // 0, 25 at 90 and about 53 at 45. The absolute values keep d from turning negative: at 180 a
  // negative d would cancel the negative cosine and give the same points as angle 0.
  const double d = (w * std::abs(std::cos(a)) + h * std::abs(std::sin(a))) / 2.0;
  // The sine is added for the first point and subtracted for the second because y grows downwards:
  // at angle 90 the gradient runs from the bottom edge to the top. Bounds of zero size put both
  // points on the centre.
  return {{c.x - std::cos(a) * d, c.y + std::sin(a) * d}, {c.x + std::cos(a) * d, c.y - std::sin(a) * d}};
}

// [SECTION] Stored forms

namespace {

// `globalLight` is the one key here that is left out at its default. A missing key reads as the
// member's default, so changing that default would change the meaning of files that lack the key.
const json::Record<DropShadow>& drop_shadow_schema() {
  static const auto s = json::Record<DropShadow>("DropShadow")
                            .field("on", &DropShadow::on)
                            .field("color", &DropShadow::color)
                            .field("opacity", &DropShadow::opacity)
                            .field("angle", &DropShadow::angle)
                            .field("globalLight", &DropShadow::global_light, json::omit_default)
                            .field("distance", &DropShadow::distance)
                            .field("size", &DropShadow::size)
                            .field("spread", &DropShadow::spread);
  return s;
}

const json::Record<InnerShadow>& inner_shadow_schema() {
  static const auto s = json::Record<InnerShadow>("InnerShadow")
                            .field("on", &InnerShadow::on)
                            .field("color", &InnerShadow::color)
                            .field("opacity", &InnerShadow::opacity)
                            .field("angle", &InnerShadow::angle)
                            .field("globalLight", &InnerShadow::global_light, json::omit_default)
                            .field("distance", &InnerShadow::distance)
                            .field("size", &InnerShadow::size)
                            .field("choke", &InnerShadow::choke);
  return s;
}

const json::Record<OuterGlow>& outer_glow_schema() {
  static const auto s = json::Record<OuterGlow>("OuterGlow")
                            .field("on", &OuterGlow::on)
                            .field("color", &OuterGlow::color)
                            .field("opacity", &OuterGlow::opacity)
                            .field("size", &OuterGlow::size)
                            .field("spread", &OuterGlow::spread);
  return s;
}

const json::Record<InnerGlow>& inner_glow_schema() {
  static const auto s = json::Record<InnerGlow>("InnerGlow")
                            .field("on", &InnerGlow::on)
                            .field("color", &InnerGlow::color)
                            .field("opacity", &InnerGlow::opacity)
                            .field("size", &InnerGlow::size)
                            .field("choke", &InnerGlow::choke)
                            .field("center", &InnerGlow::center)
                            .field("mode", &InnerGlow::mode)
                            .field("technique", &InnerGlow::technique);
  return s;
}

// "globalLight" is always written: its default is true, while the effects dialog reads an absent
// flag as off, so leaving out either value would lose it on one of the two round trips.
const json::Record<Bevel>& bevel_schema() {
  static const auto s = json::Record<Bevel>("Bevel")
                            .field("on", &Bevel::on)
                            .field("size", &Bevel::size)
                            .field("depth", &Bevel::depth)
                            .field("angle", &Bevel::angle)
                            .field("globalLight", &Bevel::global_light)
                            .field("highlight", &Bevel::highlight)
                            .field("highlightOpacity", &Bevel::highlight_opacity)
                            .field("shadow", &Bevel::shadow)
                            .field("shadowOpacity", &Bevel::shadow_opacity);
  return s;
}

const json::Record<Satin>& satin_schema() {
  static const auto s = json::Record<Satin>("Satin")
                            .field("on", &Satin::on)
                            .field("color", &Satin::color)
                            .field("opacity", &Satin::opacity)
                            .field("angle", &Satin::angle)
                            .field("distance", &Satin::distance)
                            .field("size", &Satin::size)
                            .field("invert", &Satin::invert);
  return s;
}

const json::Record<FeatherOptions>& feather_options_schema() {
  static const auto s = json::Record<FeatherOptions>("FeatherOptions")
                            .field("choke", &FeatherOptions::choke)
                            .field("corners", &FeatherOptions::corners);
  return s;
}

const json::Record<DirectionalFeather>& directional_feather_schema() {
  static const auto s = json::Record<DirectionalFeather>("DirectionalFeather")
                            .field("on", &DirectionalFeather::on)
                            .field("widths", &DirectionalFeather::widths);
  return s;
}

// `vector` is written only when there is one, so a file without it reads back as a gradient whose
// points() follow the bounds, and the angle when it is linear.
const json::Record<GradientFeather>& gradient_feather_schema() {
  static const auto s = json::Record<GradientFeather>("GradientFeather")
                            .field("on", &GradientFeather::on)
                            .field("radial", &GradientFeather::radial)
                            .field("angle", &GradientFeather::angle)
                            .field("start", &GradientFeather::start)
                            .field("end", &GradientFeather::end)
                            .field("vector", &GradientFeather::vector, stored::is_absent);
  return s;
}

// `dropShadow` and `feather` are written even at their defaults; the other effects are left out
// when they equal theirs. An effect that is off but has changed settings differs from its default,
// so it is still written and the settings survive a save.
const json::Record<Effects>& effects_schema() {
  static const auto s = json::Record<Effects>("Effects")
                            .field("dropShadow", &Effects::drop_shadow)
                            .field("feather", &Effects::feather)
                            .field("featherOptions", &Effects::feather_options, json::omit_default)
                            .field("innerShadow", &Effects::inner_shadow, json::omit_default)
                            .field("outerGlow", &Effects::outer_glow, json::omit_default)
                            .field("gradientFeather", &Effects::gradient_feather, json::omit_default)
                            .field("innerGlow", &Effects::inner_glow, json::omit_default)
                            .field("bevel", &Effects::bevel, json::omit_default)
                            .field("satin", &Effects::satin, json::omit_default)
                            .field("directionalFeather", &Effects::directional_feather, json::omit_default);
  return s;
}

}  // namespace

void write_json(json::Out& o, const DropShadow& v) { drop_shadow_schema().write(o, v); }
json::Status read_json(const json::Value& v, DropShadow& out) { return drop_shadow_schema().read(v, out); }
void write_json(json::Out& o, const InnerShadow& v) { inner_shadow_schema().write(o, v); }
json::Status read_json(const json::Value& v, InnerShadow& out) { return inner_shadow_schema().read(v, out); }
void write_json(json::Out& o, const OuterGlow& v) { outer_glow_schema().write(o, v); }
json::Status read_json(const json::Value& v, OuterGlow& out) { return outer_glow_schema().read(v, out); }
void write_json(json::Out& o, const InnerGlow& v) { inner_glow_schema().write(o, v); }
json::Status read_json(const json::Value& v, InnerGlow& out) { return inner_glow_schema().read(v, out); }
void write_json(json::Out& o, const Bevel& v) { bevel_schema().write(o, v); }
json::Status read_json(const json::Value& v, Bevel& out) { return bevel_schema().read(v, out); }
void write_json(json::Out& o, const Satin& v) { satin_schema().write(o, v); }
json::Status read_json(const json::Value& v, Satin& out) { return satin_schema().read(v, out); }
void write_json(json::Out& o, const FeatherOptions& v) { feather_options_schema().write(o, v); }
json::Status read_json(const json::Value& v, FeatherOptions& out) { return feather_options_schema().read(v, out); }
void write_json(json::Out& o, const DirectionalFeather& v) { directional_feather_schema().write(o, v); }
json::Status read_json(const json::Value& v, DirectionalFeather& out) {
  return directional_feather_schema().read(v, out);
}
void write_json(json::Out& o, const GradientFeather& v) { gradient_feather_schema().write(o, v); }
json::Status read_json(const json::Value& v, GradientFeather& out) { return gradient_feather_schema().read(v, out); }
void write_json(json::Out& o, const Effects& v) { effects_schema().write(o, v); }

json::Status read_json(const json::Value& v, Effects& out) {
  // Reading into a local value means that a parse error or a refused number returns with `out`
  // untouched. Tested numbers that are merely out of range are no error: they are clamped here,
  // and a later save writes the clamped values.
  Effects e;
  if (auto s = effects_schema().read(v, e); !s) return s;
  auto clean = e.sanitized();
  // sanitized() reports a document error, while this function has to return a JSON one, so just
  // the message is carried over.
  if (!clean) return std::unexpected(json::Error{clean.error().message()});
  out = std::move(*clean);
  return {};
}

}  // namespace vt::doc
