// Colour spaces, tint functions and shadings. Each is made once per document, keyed by its own
// text, so that the pages of a long document name one space per ink rather than one per use.

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "base/fault.h"
#include "pdf/export/surface_internal.h"
#include "pdf/write/write.h"

namespace vt::pdf::surface {

namespace detail {

namespace {

/// The colour's components 0..1 in its space.
std::vector<double> values_of(const Color& c) {
  std::vector<double> v;
  if (const auto* d = std::get_if<DeviceColor>(&c)) {
    for (int i = 0; i < components(d->space); ++i) v.push_back(d->v[std::size_t(i)] / 255.0);
  } else if (const auto* sep = std::get_if<Separation>(&c)) {
    v.push_back(sep->tint / 255.0);
  } else {
    for (auto x : std::get<DeviceN>(c).values) v.push_back(x / 255.0);
  }
  return v;
}

/// Whether two colours are in one colour space (the stops of one shading must be).
bool same_space(const Color& a, const Color& b) {
  if (a.index() != b.index()) return false;
  if (const auto* d = std::get_if<DeviceColor>(&a)) return d->space == std::get<DeviceColor>(b).space;
  if (const auto* s = std::get_if<Separation>(&a)) {
    const auto& t = std::get<Separation>(b);
    return s->ink == t.ink && s->alternate == t.alternate;
  }
  const auto &m = std::get<DeviceN>(a), &n = std::get<DeviceN>(b);
  return m.space == n.space || (m.space && n.space && *m.space == *n.space);
}

/// The tint transform of a DeviceN space: each CMYK output the sum of the colorants' tints times
/// their CMYK equivalents, held to 1. Written for the PostScript calculator: with the n tints on
/// the stack, each output is built on top, then the tints are rolled under and dropped.
std::string device_n_function(const DeviceNSpace& space) {
  const std::size_t n = space.colorants.size();
  std::string code = "{";
  for (std::size_t j = 0; j < 4; ++j) {
    code += " 0";
    for (std::size_t i = 0; i < n; ++i) {
      const int a = space.colorants[i].cmyk[j];
      if (a == 0) continue;
      // Above t_i: the later tints, the outputs made so far and the running sum.
      code += ' ' + std::to_string((n - 1 - i) + j + 1) + " index";
      if (a != 255) {
        code += ' ';
        append_number(code, a / 255.0);
        code += " mul";
      }
      code += " add";
    }
    code += " dup 1 gt {pop 1} if";
  }
  code += ' ' + std::to_string(n + 4) + " 4 roll";
  for (std::size_t i = 0; i < n; ++i) code += " pop";
  code += " }";
  return code;
}

/// The text naming the colour's space inside a shading key; the space itself for device colours.
std::string space_key(const Color& c, const std::optional<SpaceRef>& ref) {
  return ref ? ref->key : std::string(space_name(std::get<DeviceColor>(c).space));
}

}  // namespace

std::optional<SpaceRef> color_space(Output& output, const Color& c) {
  if (const auto* sep = std::get_if<Separation>(&c)) {
    const DeviceColor& alt = sep->alternate;
    std::string text = "[/Separation " + pdf_name(sep->ink) + ' ' + std::string(space_name(alt.space)) +
                       " << /FunctionType 2 /Domain [0 1] /C0 ";
    // No ink is white in the alternate space: zero for CMYK, one for RGB and grey.
    const double white = alt.space == DeviceColor::Space::cmyk ? 0 : 1;
    append_numbers(text, std::vector<double>(std::size_t(components(alt.space)), white));
    text += " /C1 ";
    if (sep->ink == "None")
      append_numbers(text, std::vector<double>(std::size_t(components(alt.space)), white));
    else
      append_numbers(text, values_of(alt));
    text += " /N 1 >>]";
    auto [resource, object] = output.shared(text, 'C', [&] {
      return output.writer().graph().makeIndirectObject(QPDFObjectHandle::parse(text));
    });
    return SpaceRef{resource, object, text};
  }
  if (const auto* dn = std::get_if<DeviceN>(&c)) {
    VT_CHECK(dn->space != nullptr, "a DeviceN colour without its space");
    std::string names = "[";
    for (const auto& col : dn->space->colorants) names += pdf_name(col.name) + ' ';
    names += ']';
    const std::string code = device_n_function(*dn->space);
    const std::string key = "[/DeviceN " + names + " /DeviceCMYK " + code + ']';
    auto [resource, object] = output.shared(key, 'C', [&] {
      auto fn = output.writer().make_stream(code);
      auto dict = fn.getDict();
      dict.replaceKey("/FunctionType", QPDFObjectHandle::newInteger(4));
      std::string domain = "[", range = "[0 1 0 1 0 1 0 1]";
      for (std::size_t i = 0; i < dn->space->colorants.size(); ++i) domain += i ? " 0 1" : "0 1";
      domain += ']';
      dict.replaceKey("/Domain", QPDFObjectHandle::parse(domain));
      dict.replaceKey("/Range", QPDFObjectHandle::parse(range));
      auto space = QPDFObjectHandle::newArray();
      space.appendItem(write::name("DeviceN"));
      space.appendItem(QPDFObjectHandle::parse(names));
      space.appendItem(write::name("DeviceCMYK"));
      space.appendItem(output.writer().graph().makeIndirectObject(fn));
      return output.writer().graph().makeIndirectObject(space);
    });
    return SpaceRef{resource, object, key};
  }
  return std::nullopt;
}

// One exponential function between two stops, stitched otherwise. Stops are padded at both ends
// so that the domain is 0 to 1.
std::pair<std::string, QPDFObjectHandle> shading(Output& output, const std::vector<Stop>& stops, int type,
                                                 const std::vector<double>& coords, bool opacity) {
  auto values = [&](const Stop& s) { return opacity ? std::vector<double>{clamp01(s.opacity)} : values_of(s.color); };
  auto segment = [&](const Stop& a, const Stop& b) {
    std::string f = "<< /FunctionType 2 /Domain [0 1] /C0 ";
    append_numbers(f, values(a));
    f += " /C1 ";
    append_numbers(f, values(b));
    f += " /N 1 >>";
    return f;
  };
  std::string function;
  if (stops.size() == 1) {
    function = segment(stops[0], stops[0]);
  } else if (stops.size() == 2 && stops[0].offset <= 0 && stops[1].offset >= 1) {
    function = segment(stops[0], stops[1]);
  } else {
    std::vector<Stop> s = stops;
    if (s.front().offset > 0) s.insert(s.begin(), Stop{0, s.front().color, s.front().opacity});
    if (s.back().offset < 1) s.push_back(Stop{1, s.back().color, s.back().opacity});
    std::string functions = "[", bounds = "[", encode = "[";
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      functions += segment(s[i], s[i + 1]);
      if (i > 0) {
        if (bounds.size() > 1) bounds += ' ';
        append_number(bounds, clamp01(s[i].offset));
      }
      encode += i ? " 0 1" : "0 1";
    }
    function = "<< /FunctionType 3 /Domain [0 1] /Functions " + functions + "] /Bounds " + bounds + "] /Encode " +
               encode + "] >>";
  }
  const std::optional<SpaceRef> space = opacity ? std::nullopt : color_space(output, stops.front().color);
  std::string coord_text;
  std::vector<double> finite;
  for (double v : coords) finite.push_back(std::isfinite(v) ? v : 0);
  append_numbers(coord_text, finite);
  const std::string key = "<< /ShadingType " + std::to_string(type) + " /ColorSpace " +
                          (opacity ? std::string("/DeviceGray") : space_key(stops.front().color, space)) +
                          " /Coords " + coord_text + " /Function " + function + " /Extend [true true] >>";
  return output.shared(key, 'S', [&] {
    auto sh = QPDFObjectHandle::newDictionary();
    sh.replaceKey("/ShadingType", QPDFObjectHandle::newInteger(type));
    sh.replaceKey("/ColorSpace",
                  space ? space->object
                        : QPDFObjectHandle::newName(std::string(
                              opacity ? "/DeviceGray" : space_name(std::get<DeviceColor>(stops.front().color).space))));
    sh.replaceKey("/Coords", QPDFObjectHandle::parse(coord_text));
    auto fn = output.shared(function, 'F', [&] {
      return output.writer().graph().makeIndirectObject(QPDFObjectHandle::parse(function));
    });
    sh.replaceKey("/Function", fn.second);
    sh.replaceKey("/Extend", QPDFObjectHandle::parse("[true true]"));
    return output.writer().graph().makeIndirectObject(sh);
  });
}

std::optional<GradientParts> gradient_parts(const Paint& paint) {
  GradientParts g;
  if (const auto* lg = std::get_if<LinearGradient>(&paint)) {
    g = {&lg->stops, {lg->start.x, lg->start.y, lg->end.x, lg->end.y}, 2, lg->transform};
  } else if (const auto* rg = std::get_if<RadialGradient>(&paint)) {
    g = {&rg->stops, {rg->focal.x, rg->focal.y, rg->focal_radius, rg->center.x, rg->center.y, rg->radius}, 3,
         rg->transform};
  } else {
    return std::nullopt;
  }
  // A shading takes one colour space: stops in another one cannot be written.
  if (g.stops->empty() || !g.transform.is_invertible()) return std::nullopt;
  for (const auto& s : *g.stops) {
    if (!same_space(s.color, g.stops->front().color)) return std::nullopt;
  }
  return g;
}

bool translucent(const std::vector<Stop>& stops) {
  return std::any_of(stops.begin(), stops.end(), [](const Stop& s) { return clamp01(s.opacity) < 1; });
}

}  // namespace detail

std::optional<std::shared_ptr<const DeviceNSpace>> device_n(std::vector<Colorant> colorants) {
  if (colorants.empty() || colorants.size() > kMaxColorants) return std::nullopt;
  std::set<std::string_view> seen;
  for (const auto& c : colorants) {
    if (c.name.empty() || reserved_colorant(c.name) || !seen.insert(c.name).second) return std::nullopt;
  }
  return std::make_shared<const DeviceNSpace>(DeviceNSpace{std::move(colorants)});
}

std::optional<std::pair<QPDFObjectHandle, std::string>> space_of(Output& output, const Color& color) {
  auto ref = detail::color_space(output, color);
  if (!ref) return std::nullopt;
  return std::pair{ref->object, ref->key};
}

}  // namespace vt::pdf::surface
