#include "pdf/export/surface.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <set>
#include <span>

#include "base/fault.h"
#include "base/utf8.h"
#include "pdf/write/write.h"

namespace vt::pdf::surface {

namespace {

void append_affine(std::string& out, const geom::Affine& m) {
  for (double v : m.as_coeffs()) {
    append_number(out, v);
    out += ' ';
  }
  out += "cm\n";
}

/// The value `append_number` writes.
double as_written(double value) {
  if (!std::isfinite(value)) return 0;
  const double rounded = std::round(value * 1e4) / 1e4;
  return rounded == 0 ? 0 : rounded;  // no "-0"
}

/// The `re` operands of the subpath at `i` when it is one, as written: a move and three lines
/// going across, down and back, closed (`re` is defined as exactly that), or, when only filled or
/// clipped, with a fourth line back to the start, which encloses the same area. `length` is the
/// number of elements it spans.
std::optional<std::array<double, 4>> rectangle_at(std::span<const geom::PathEl> els, std::size_t i,
                                                  bool area_only, std::size_t& length) {
  using K = geom::PathElKind;
  if (i + 4 >= els.size() || els[i + 1].kind != K::line_to || els[i + 2].kind != K::line_to ||
      els[i + 3].kind != K::line_to)
    return std::nullopt;
  auto x = [&](std::size_t k) { return as_written(els[k].p[0].x); };
  auto y = [&](std::size_t k) { return as_written(els[k].p[0].y); };
  if (els[i + 4].kind == K::close_path) {
    length = 5;
  } else if (area_only && i + 5 < els.size() && els[i + 4].kind == K::line_to &&
             els[i + 5].kind == K::close_path && x(i + 4) == x(i) && y(i + 4) == y(i)) {
    length = 6;
  } else {
    return std::nullopt;
  }
  if (y(i + 1) != y(i) || x(i + 2) != x(i + 1) || y(i + 3) != y(i + 2) || x(i + 3) != x(i))
    return std::nullopt;
  return std::array{x(i), y(i), x(i + 1) - x(i), y(i + 2) - y(i)};
}

/// `area_only`: the path is only filled or clipped, never stroked.
void append_path(std::string& out, const geom::BezPath& path, bool area_only) {
  auto point = [&](geom::Point p) {
    append_number(out, p.x);
    out += ' ';
    append_number(out, p.y);
    out += ' ';
  };
  geom::Point current{}, start{};
  const std::span<const geom::PathEl> els = path.elements();
  for (std::size_t i = 0; i < els.size(); ++i) {
    const auto& el = els[i];
    switch (el.kind) {
      case geom::PathElKind::move_to: {
        std::size_t length = 0;
        if (const auto r = rectangle_at(els, i, area_only, length)) {
          for (double v : *r) {
            append_number(out, v);
            out += ' ';
          }
          out += "re\n";
          current = start = el.p[0];
          i += length - 1;
          break;
        }
        point(el.p[0]);
        out += "m\n";
        current = start = el.p[0];
        break;
      }
      case geom::PathElKind::line_to:
        point(el.p[0]);
        out += "l\n";
        current = el.p[0];
        break;
      case geom::PathElKind::quad_to: {
        // PDF has cubics only: raise the degree.
        const geom::Point c = el.p[0], p = el.p[1];
        point({current.x + 2.0 / 3.0 * (c.x - current.x), current.y + 2.0 / 3.0 * (c.y - current.y)});
        point({p.x + 2.0 / 3.0 * (c.x - p.x), p.y + 2.0 / 3.0 * (c.y - p.y)});
        point(p);
        out += "c\n";
        current = p;
        break;
      }
      case geom::PathElKind::curve_to:
        point(el.p[0]);
        point(el.p[1]);
        point(el.p[2]);
        out += "c\n";
        current = el.p[2];
        break;
      case geom::PathElKind::close_path:
        out += "h\n";
        current = start;
        break;
    }
  }
}

std::string_view space_name(DeviceColor::Space s) {
  static constexpr std::string_view names[] = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK"};
  return names[std::size_t(s)];
}

int components(DeviceColor::Space s) {
  return s == DeviceColor::Space::gray ? 1 : s == DeviceColor::Space::rgb ? 3 : 4;
}

double clamp01(double v) {
  return std::isfinite(v) ? std::fmin(std::fmax(v, 0.0), 1.0) : 1.0;
}

/// A PDF name: regular characters as they are, every other byte as #xx.
std::string pdf_name(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "/";
  for (unsigned char c : text) {
    const bool delimiter = std::string_view("()<>[]{}/%#").find(char(c)) != std::string_view::npos;
    if (c > 0x20 && c < 0x7f && !delimiter) {
      out += char(c);
    } else {
      out += '#';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

/// Four upper-case hex digits of the low 16 bits.
void append_hex4(std::string& out, std::uint32_t v) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += hex[(v >> 12) & 15];
  out += hex[(v >> 8) & 15];
  out += hex[(v >> 4) & 15];
  out += hex[v & 15];
}

/// A two-byte glyph code inside a literal string: half the bytes of hex, so half the work for
/// the compressor. Line ends are escaped too, as a reader turns a bare CR into LF.
void append_code(std::string& out, std::uint16_t code) {
  for (const char c : {char(code >> 8), char(code & 0xFF)}) {
    switch (c) {
      case '(':
      case ')':
      case '\\':
        out += '\\';
        out += c;
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
}

/// The opening of a span whose ActualText is `utf8`, written as UTF-16BE.
void append_actual_text(std::string& out, std::string_view utf8) {
  out += "/Span <</ActualText <FEFF";
  for (std::size_t at_byte = 0; at_byte < utf8.size();) {
    const auto [c, len] = base::utf8::decode(utf8, at_byte);
    at_byte += len;
    if (c >= 0x10000) {
      append_hex4(out, 0xd800 + ((c - 0x10000) >> 10));
      append_hex4(out, 0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      append_hex4(out, c);
    }
  }
  out += ">>> BDC\n";
}

void append_numbers(std::string& out, const std::vector<double>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ' ';
    append_number(out, values[i]);
  }
  out += ']';
}

/// An 8-bit component as `append_number` writes its level 0..1: formatted once.
std::string_view component_text(std::uint8_t v) {
  static const std::array<std::string, 256> texts = [] {
    std::array<std::string, 256> t;
    for (std::size_t i = 0; i < t.size(); ++i) append_number(t[i], double(i) / 255.0);
    return t;
  }();
  return texts[v];
}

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

}  // namespace

// [SECTION] Colour spaces, functions and shadings, each made once per document

namespace {

/// A colour space resource, none for device colours (named by their operators).
struct SpaceRef {
  std::string name;
  QPDFObjectHandle object;
  std::string key;
};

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

/// The text naming the colour's space inside a shading key; the space itself for device colours.
std::string space_key(const Color& c, const std::optional<SpaceRef>& ref) {
  return ref ? ref->key : std::string(space_name(std::get<DeviceColor>(c).space));
}

/// A shading of the stops' colours (or, with `opacity`, of their opacities in grey): one
/// exponential function between two stops, stitched otherwise. Stops are padded at both ends so
/// that the domain is 0 to 1.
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

/// A gradient's stops, coordinates, shading type and transform.
struct GradientParts {
  const std::vector<Stop>* stops = nullptr;
  std::vector<double> coords;
  int type = 2;
  geom::Affine transform;
};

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

}  // namespace

void append_number(std::string& out, double value) {
  const double rounded = as_written(value);
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 4);
  if (ec != std::errc()) {
    out += '0';
    return;
  }
  char* last = end;
  while (last > buf && last[-1] == '0') --last;
  if (last > buf && last[-1] == '.') --last;
  out.append(buf, last);
}

std::optional<std::shared_ptr<const DeviceNSpace>> device_n(std::vector<Colorant> colorants) {
  if (colorants.empty() || colorants.size() > kMaxColorants) return std::nullopt;
  std::set<std::string_view> seen;
  for (const auto& c : colorants) {
    if (c.name.empty() || reserved_colorant(c.name) || !seen.insert(c.name).second) return std::nullopt;
  }
  return std::make_shared<const DeviceNSpace>(DeviceNSpace{std::move(colorants)});
}

std::pair<std::string, QPDFObjectHandle> Output::ext_gstate(const std::string& entries) {
  if (auto it = gstates_.find(entries); it != gstates_.end()) return it->second;
  auto dict = QPDFObjectHandle::parse("<< /Type /ExtGState " + entries + " >>");
  auto object = writer_->graph().makeIndirectObject(dict);
  auto result = std::pair{fresh_name('G'), object};
  gstates_.emplace(entries, result);
  return result;
}

std::string Output::fresh_name(char prefix) {
  return std::string(1, '/') + prefix + std::to_string(names_++);
}

std::uint32_t Output::add_stream(QPDFObjectHandle page, QPDFObjectHandle form) {
  streams_.push_back({std::move(page), std::move(form), 0});
  return std::uint32_t(streams_.size() - 1);
}

// [SECTION] State

// Outside the unnamed namespace: the surface's state, declared in the header, holds them.
struct Resource {
  std::string category;  // "/ExtGState", "/XObject", "/Shading"
  std::string name;
  QPDFObjectHandle object;
};

/// One content stream being written: the page's, a group's or a stream builder's.
struct Frame {
  std::string content;
  std::vector<Resource> resources;
  /// The materialised `q` levels of this frame.
  std::size_t open_q = 0;
  /// The open marked content: the materialised level it began at.
  std::vector<std::size_t> marks;
  /// For a group: its form and how it is painted back.
  QPDFObjectHandle form;
  geom::Rect bbox;
  bool isolated = false, knockout = false;
  double opacity = 1;
  std::optional<std::uint32_t> stream_id;
  /// The CTM at which this stream's space begins: a pattern's matrix is relative to it.
  geom::Affine base;
  /// Resource names are unique across categories (each has a prefix of its own).
  std::set<std::string, std::less<>> names;

  void add(Resource r) {
    if (!names.insert(r.name).second) return;
    resources.push_back(std::move(r));
  }
  QPDFObjectHandle resource_dict(const Output& output) const {
    auto dict = QPDFObjectHandle::newDictionary();
    for (const auto& r : resources) {
      if (!dict.hasKey(r.category)) dict.replaceKey(r.category, QPDFObjectHandle::newDictionary());
      dict.getKey(r.category).replaceKey(r.name, r.object);
    }
    if (output.default_rgb()) {
      if (!dict.hasKey("/ColorSpace")) dict.replaceKey("/ColorSpace", QPDFObjectHandle::newDictionary());
      dict.getKey("/ColorSpace").replaceKey("/DefaultRGB", *output.default_rgb());
    }
    return dict;
  }
};

struct Push {
  enum class Kind : std::uint8_t { state, group };
  Kind kind = Kind::state;
  /// A state push's operators after its `q` (a transform's written only when drawn under), and
  /// the resource they name.
  std::string op;
  std::optional<geom::Affine> transform;
  std::optional<Resource> resource;
  bool materialized = false;
  /// The frame the push belongs to (a group push: the enclosing frame).
  std::size_t frame = 0;
  geom::Affine ctm_before;
};

struct Surface::State {
  Output* output = nullptr;
  QPDFObjectHandle page;  // null for a stream builder
  std::vector<Frame> frames;
  std::vector<Push> pushes;
  geom::Affine ctm;
  /// The whole drawn area in the root's space, for the boxes of groups.
  geom::Rect area;
  std::optional<Paint> fill;
  double fill_opacity = 1;
  std::optional<StrokeStyle> stroke;
  /// The overprint pushes of modes 0 and 1 made so far: the operator and its state, by fill,
  /// stroke and mode.
  std::array<std::optional<std::pair<std::string, Resource>>, 8> overprint;

  Frame& top() { return frames.back(); }

  /// The constant opacities of what follows in the current `q`.
  void alpha(double fill_alpha, double stroke_alpha) {
    if (fill_alpha >= 1 && stroke_alpha >= 1) return;
    std::string entries = "/ca ";
    append_number(entries, fill_alpha);
    entries += " /CA ";
    append_number(entries, stroke_alpha);
    auto [gs, object] = output->ext_gstate(entries);
    top().add({"/ExtGState", gs, object});
    top().content += gs + " gs\n";
  }

  void append_color(const Color& c, bool stroke) {
    std::string& out = top().content;
    auto numbers = [&] {
      auto level = [&](std::uint8_t v) {
        out += component_text(v);
        out += ' ';
      };
      if (const auto* d = std::get_if<DeviceColor>(&c)) {
        for (int i = 0; i < components(d->space); ++i) level(d->v[std::size_t(i)]);
      } else if (const auto* sep = std::get_if<Separation>(&c)) {
        level(sep->tint);
      } else {
        for (auto x : std::get<DeviceN>(c).values) level(x);
      }
    };
    if (const auto* d = std::get_if<DeviceColor>(&c)) {
      numbers();
      static constexpr std::string_view fill_ops[] = {"g", "rg", "k"}, stroke_ops[] = {"G", "RG", "K"};
      out += (stroke ? stroke_ops : fill_ops)[std::size_t(d->space)];
      out += '\n';
      return;
    }
    auto space = color_space(*output, c);
    top().add({"/ColorSpace", space->name, space->object});
    out += space->name + (stroke ? " CS " : " cs ");
    numbers();
    out += stroke ? "SCN\n" : "scn\n";
  }

  /// A shading pattern as the stroke colour. Its matrix maps the gradient into the space the
  /// stream began in, so the CTM since then is composed into it.
  void append_pattern(const GradientParts& g, bool stroke = true) {
    auto [sname, sh] = shading(*output, *g.stops, g.type, g.coords, false);
    const geom::Affine base = top().base;
    const geom::Affine m = (base.is_invertible() ? base.inverse() * ctm : ctm) * g.transform;
    auto pattern = QPDFObjectHandle::newDictionary();
    pattern.replaceKey("/Type", write::name("Pattern"));
    pattern.replaceKey("/PatternType", QPDFObjectHandle::newInteger(2));
    pattern.replaceKey("/Shading", sh);
    auto matrix = QPDFObjectHandle::newArray();
    for (double v : m.as_coeffs()) matrix.appendItem(write::real(std::isfinite(v) ? v : 0));
    pattern.replaceKey("/Matrix", matrix);
    const std::string pname = output->fresh_name('P');
    top().add({"/Pattern", pname, output->writer().graph().makeIndirectObject(pattern)});
    top().content += stroke ? "/Pattern CS " + pname + " SCN\n" : "/Pattern cs " + pname + " scn\n";
  }

  /// A luminosity mask of the stops' opacities over `box` (the current space) for what follows in
  /// the current `q`.
  void opacity_mask(const GradientParts& g, const geom::Rect& box) {
    auto [sname, sh] = shading(*output, *g.stops, g.type, g.coords, true);
    std::string content;
    append_affine(content, g.transform);
    content += sname + " sh\n";
    std::string key = "mask " + content;
    for (double v : {box.x0, box.y0, box.x1, box.y1}) {
      key += ' ';
      append_number(key, v);
    }
    auto [gs, object] = output->shared(key, 'M', [&] {
      auto form = output->writer().make_stream(content);
      auto dict = form.getDict();
      dict.replaceKey("/Type", write::name("XObject"));
      dict.replaceKey("/Subtype", write::name("Form"));
      dict.replaceKey("/BBox", write::rect_array(box));
      dict.replaceKey("/Group", QPDFObjectHandle::parse("<< /S /Transparency /CS /DeviceGray >>"));
      auto resources = QPDFObjectHandle::newDictionary();
      auto shadings = QPDFObjectHandle::newDictionary();
      shadings.replaceKey(sname, sh);
      resources.replaceKey("/Shading", shadings);
      dict.replaceKey("/Resources", resources);
      auto smask = QPDFObjectHandle::newDictionary();
      smask.replaceKey("/Type", write::name("Mask"));
      smask.replaceKey("/S", write::name("Luminosity"));
      smask.replaceKey("/G", output->writer().graph().makeIndirectObject(form));
      auto gsd = QPDFObjectHandle::newDictionary();
      gsd.replaceKey("/Type", write::name("ExtGState"));
      gsd.replaceKey("/SMask", smask);
      return output->writer().graph().makeIndirectObject(gsd);
    });
    top().add({"/ExtGState", gs, object});
    top().content += gs + " gs\n";
  }

  /// The stroke's colour or pattern, width, cap, join, miter limit and dash; `box` bounds what is
  /// stroked, for the mask of translucent gradient stops.
  void stroke_state(const StrokeStyle& st, const std::optional<GradientParts>& gradient, const geom::Rect& box) {
    std::string& out = top().content;
    if (gradient) {
      if (translucent(*gradient->stops)) {
        const double grow = std::isfinite(st.width) ? std::fabs(double(st.width)) * std::fmax(st.miter_limit, 1.0f) : 0;
        opacity_mask(*gradient, box.inflate(grow, grow));
      }
      append_pattern(*gradient);
    } else {
      append_color(std::get<Color>(st.paint), true);
    }
    append_number(out, st.width);
    out += " w\n";
    out += std::to_string(int(st.cap)) + " J " + std::to_string(int(st.join)) + " j ";
    append_number(out, st.miter_limit);
    out += " M\n";
    if (!st.dash.empty()) {
      out += '[';
      for (float d : st.dash) {
        append_number(out, d);
        out += ' ';
      }
      out += "] 0 d\n";
    }
  }

  /// Writes the pending pushes of the current frame, outermost first.
  void materialize() {
    const std::size_t f = frames.size() - 1;
    for (auto& p : pushes) {
      if (p.kind != Push::Kind::state || p.frame != f || p.materialized) continue;
      // An identity transform with nothing else changes no state: it needs no q of its own.
      if (p.op.empty() && !p.resource && (!p.transform || *p.transform == geom::Affine::identity())) continue;
      Frame& fr = frames[f];
      fr.content += "q\n";
      if (p.transform) append_affine(fr.content, *p.transform);
      fr.content += p.op;
      if (p.resource) fr.add(*p.resource);
      p.materialized = true;
      ++fr.open_q;
    }
  }

  void push_state(std::string op, std::optional<Resource> resource) {
    Push p;
    p.kind = Push::Kind::state;
    p.op = std::move(op);
    p.resource = std::move(resource);
    p.frame = frames.size() - 1;
    p.ctm_before = ctm;
    pushes.push_back(std::move(p));
  }

  void push_frame(bool isolated, bool knockout, double opacity, const std::optional<geom::Rect>& within = {}) {
    Push p;
    p.kind = Push::Kind::group;
    p.frame = frames.size() - 1;
    p.ctm_before = ctm;
    pushes.push_back(std::move(p));
    Frame fr;
    fr.isolated = isolated;
    fr.knockout = knockout;
    fr.opacity = opacity;
    // The group's box: the drawn area seen from the space the group is painted in.
    fr.bbox = ctm.is_invertible() ? ctm.inverse().transform_rect_bbox(area) : geom::Rect{};
    if (within) fr.bbox = fr.bbox.intersect(*within);
    fr.form = QPDFObjectHandle::newStream(&output->writer().graph());
    fr.base = ctm;
    frames.push_back(std::move(fr));
  }

  void finish_frame() {
    Frame fr = std::move(frames.back());
    frames.pop_back();
    VT_CHECK(fr.marks.empty(), "marked content left open in a group");
    for (; fr.open_q > 0; --fr.open_q) fr.content += "Q\n";
    if (fr.content.empty()) return;
    auto dict = fr.form.getDict();
    dict.replaceKey("/Type", write::name("XObject"));
    dict.replaceKey("/Subtype", write::name("Form"));
    dict.replaceKey("/BBox", write::rect_array(fr.bbox));
    auto group = QPDFObjectHandle::newDictionary();
    group.replaceKey("/S", write::name("Transparency"));
    if (fr.isolated) group.replaceKey("/I", QPDFObjectHandle::newBool(true));
    if (fr.knockout) group.replaceKey("/K", QPDFObjectHandle::newBool(true));
    dict.replaceKey("/Group", group);
    dict.replaceKey("/Resources", fr.resource_dict(*output));
    auto data = output->writer().make_stream(fr.content);
    fr.form.replaceStreamData(data.getRawStreamData(), data.getDict().getKey("/Filter"),
                              QPDFObjectHandle::newNull());
    materialize();
    Frame& parent = top();
    const std::string xname = output->fresh_name('X');
    parent.add({"/XObject", xname, fr.form});
    parent.content += "q\n";
    if (fr.opacity < 1) {
      std::string entries = "/ca ";
      append_number(entries, fr.opacity);
      entries += " /CA ";
      append_number(entries, fr.opacity);
      auto [gs, object] = output->ext_gstate(entries);
      parent.add({"/ExtGState", gs, object});
      parent.content += gs + " gs\n";
    }
    parent.content += xname + " Do\nQ\n";
  }
};

Surface::Surface(std::unique_ptr<State> state) : state_(std::move(state)) {}
Surface::Surface(Surface&&) noexcept = default;
Surface& Surface::operator=(Surface&&) noexcept = default;
Surface::~Surface() = default;

Surface Surface::page(Output& output, QPDFObjectHandle page, double height) {
  auto s = std::make_unique<State>();
  s->output = &output;
  s->page = std::move(page);
  s->frames.emplace_back();
  // One flip: y-down points from the top-left corner from here on.
  s->frames.back().content = "1 0 0 -1 0 ";
  append_number(s->frames.back().content, height);
  s->frames.back().content += " cm\n";
  s->ctm = {1, 0, 0, -1, 0, height};
  double width = 0;
  if (s->page.isDictionary() && s->page.hasKey("/MediaBox")) {
    auto box = s->page.getKey("/MediaBox");
    if (box.isArray() && box.getArrayNItems() == 4) width = box.getArrayItem(2).getNumericValue();
  }
  s->area = {0, 0, width, height};
  return Surface(std::move(s));
}

Surface Surface::stream(Output& output, const geom::Rect& bbox) {
  auto s = std::make_unique<State>();
  s->output = &output;
  s->page = QPDFObjectHandle::newNull();
  s->frames.emplace_back();
  s->frames.back().bbox = bbox;
  s->area = bbox;
  return Surface(std::move(s));
}

void Surface::push_transform(const geom::Affine& m) {
  state_->push_state({}, std::nullopt);
  state_->pushes.back().transform = m;
  state_->ctm = state_->ctm * m;
}

void Surface::push_clip(const geom::BezPath& path, FillRule rule) {
  std::string op;
  append_path(op, path, true);
  op += rule == FillRule::even_odd ? "W* n\n" : "W n\n";
  state_->push_state(std::move(op), std::nullopt);
}

void Surface::push_blend(color::BlendMode mode) {
  auto [gs, object] = state_->output->ext_gstate("/BM /" + std::string(color::stored_name(mode)));
  state_->push_state(gs + " gs\n", Resource{"/ExtGState", gs, object});
}

void Surface::push_opacity(double opacity) {
  state_->push_frame(false, false, clamp01(opacity));
}

void Surface::push_isolated() {
  state_->push_frame(true, false, 1);
}

void Surface::push_group(bool isolated, bool knockout) {
  state_->push_frame(isolated, knockout, 1);
}

void Surface::push_opacity(double opacity, const geom::Rect& within) {
  state_->push_frame(false, false, clamp01(opacity), within);
}

void Surface::push_group(bool isolated, bool knockout, const geom::Rect& within) {
  state_->push_frame(isolated, knockout, 1, within);
}

std::optional<std::pair<QPDFObjectHandle, std::string>> space_of(Output& output, const Color& color) {
  auto ref = color_space(output, color);
  if (!ref) return std::nullopt;
  return std::pair{ref->object, ref->key};
}

void Surface::push_soft_mask(FinishedStream mask) { push_soft_mask(std::move(mask), SoftMask{}); }

void Surface::push_soft_mask(FinishedStream mask, const SoftMask& kind) {
  auto& graph = state_->output->writer().graph();
  auto form = state_->output->writer().make_stream(mask.content);
  auto dict = form.getDict();
  dict.replaceKey("/Type", write::name("XObject"));
  dict.replaceKey("/Subtype", write::name("Form"));
  dict.replaceKey("/BBox", write::rect_array(mask.bbox));
  auto group = QPDFObjectHandle::newDictionary();
  group.replaceKey("/S", write::name("Transparency"));
  group.replaceKey("/CS", write::name(kind.luminosity && kind.backdrop ? "DeviceCMYK" : "DeviceGray"));
  dict.replaceKey("/Group", group);
  dict.replaceKey("/Resources", mask.resources.isInitialized() ? mask.resources : QPDFObjectHandle::newDictionary());
  auto smask = QPDFObjectHandle::newDictionary();
  smask.replaceKey("/Type", write::name("Mask"));
  smask.replaceKey("/S", write::name(kind.luminosity ? "Luminosity" : "Alpha"));
  smask.replaceKey("/G", form);
  if (kind.luminosity && kind.backdrop) {
    std::string bc = "[";
    for (std::size_t i = 0; i < 4; ++i) {
      if (i) bc += ' ';
      append_number(bc, (*kind.backdrop)[i] / 255.0);
    }
    smask.replaceKey("/BC", QPDFObjectHandle::parse(bc + ']'));
  }
  if (kind.transfer.size() >= 2 && kind.transfer.size() <= 256) {
    auto fn = QPDFObjectHandle::newStream(&graph);
    fn.replaceStreamData(std::string(kind.transfer.begin(), kind.transfer.end()), QPDFObjectHandle::newNull(),
                         QPDFObjectHandle::newNull());
    auto fd = fn.getDict();
    fd.replaceKey("/FunctionType", QPDFObjectHandle::newInteger(0));
    fd.replaceKey("/Domain", QPDFObjectHandle::parse("[0 1]"));
    fd.replaceKey("/Range", QPDFObjectHandle::parse("[0 1]"));
    fd.replaceKey("/Size", QPDFObjectHandle::parse("[" + std::to_string(kind.transfer.size()) + "]"));
    fd.replaceKey("/BitsPerSample", QPDFObjectHandle::newInteger(8));
    smask.replaceKey("/TR", graph.makeIndirectObject(fn));
  }
  auto gsd = QPDFObjectHandle::newDictionary();
  gsd.replaceKey("/Type", write::name("ExtGState"));
  gsd.replaceKey("/SMask", smask);
  const std::string gs = state_->output->fresh_name('M');
  state_->push_state(gs + " gs\n", Resource{"/ExtGState", gs, graph.makeIndirectObject(gsd)});
}

void Surface::push_overprint(bool fill, bool stroke, int mode) {
  auto& s = *state_;
  // Black text and shapes push this for nearly every item: the shared state is looked up once per
  // surface (the output never changes a state it made).
  const bool cached = mode == 0 || mode == 1;
  auto& known = s.overprint[std::size_t(fill) | std::size_t(stroke) << 1 | std::size_t(mode == 1) << 2];
  if (!cached || !known) {
    std::string entries = std::string("/OP ") + (stroke ? "true" : "false") + " /op " +
                          (fill ? "true" : "false") + " /OPM " + std::to_string(mode);
    auto [gs, object] = s.output->ext_gstate(entries);
    if (!cached) {
      s.push_state(gs + " gs\n", Resource{"/ExtGState", gs, object});
      return;
    }
    known.emplace(gs + " gs\n", Resource{"/ExtGState", gs, object});
  }
  s.push_state(known->first, known->second);
}

void Surface::pop() {
  auto& s = *state_;
  VT_CHECK(!s.pushes.empty(), "pop without a push");
  Push p = std::move(s.pushes.back());
  s.pushes.pop_back();
  s.ctm = p.ctm_before;
  if (p.kind == Push::Kind::group) {
    s.finish_frame();
    return;
  }
  if (p.materialized) {
    Frame& fr = s.frames[p.frame];
    fr.content += "Q\n";
    --fr.open_q;
  }
}

std::size_t Surface::depth() const {
  return state_->pushes.size();
}

void Surface::set_fill(std::optional<Paint> paint, double opacity) {
  state_->fill = std::move(paint);
  state_->fill_opacity = clamp01(opacity);
}


void Surface::set_stroke(std::optional<StrokeStyle> stroke) {
  state_->stroke = std::move(stroke);
}

void Surface::draw_path(const geom::BezPath& path, FillRule rule) {
  auto& s = *state_;
  if (path.is_empty() || (!s.fill && !s.stroke)) return;
  s.materialize();
  const bool even_odd = rule == FillRule::even_odd;
  const Color* solid = s.fill ? std::get_if<Color>(&*s.fill) : nullptr;
  if (s.fill && !solid) {
    // A gradient fills the path as a clipped shading.
    if (auto g = gradient_parts(*s.fill)) {
      std::string& out = s.top().content;
      out += "q\n";
      s.alpha(s.fill_opacity, 1);
      if (translucent(*g->stops)) s.opacity_mask(*g, path.bounding_box().value_or(geom::Rect{}));
      append_path(out, path, true);
      out += even_odd ? "W* n\n" : "W n\n";
      append_affine(out, g->transform);
      auto [sname, object] = shading(*s.output, *g->stops, g->type, g->coords, false);
      s.top().add({"/Shading", sname, object});
      out += sname + " sh\nQ\n";
    }
  }
  if (!s.stroke && !solid) return;
  const StrokeStyle* st = s.stroke ? &*s.stroke : nullptr;
  std::optional<GradientParts> stroke_gradient;
  if (st && !std::holds_alternative<Color>(st->paint)) {
    stroke_gradient = gradient_parts(st->paint);
    if (!stroke_gradient) st = nullptr;
  }
  if (!st && !solid) return;
  std::string& out = s.top().content;
  out += "q\n";
  s.alpha(solid ? s.fill_opacity : 1, st ? clamp01(st->opacity) : 1);
  if (solid) s.append_color(*solid, false);
  if (st) s.stroke_state(*st, stroke_gradient, path.bounding_box().value_or(geom::Rect{}));
  append_path(out, path, st == nullptr);
  if (solid && st) {
    out += even_odd ? "B*\n" : "B\n";
  } else if (solid) {
    out += even_odd ? "f*\n" : "f\n";
  } else {
    out += "S\n";
  }
  out += "Q\n";
}

void Surface::draw_glyphs(QPDFObjectHandle font, const GlyphRun& run) {
  auto& s = *state_;
  if (run.glyphs.empty() || (!s.fill && !s.stroke) || !(run.size > 0) || !std::isfinite(run.size)) return;
  const Color* solid = s.fill ? std::get_if<Color>(&*s.fill) : nullptr;
  std::optional<GradientParts> fill_gradient;
  if (s.fill && !solid) fill_gradient = gradient_parts(*s.fill);
  const bool fills = solid || fill_gradient;
  const StrokeStyle* st = s.stroke ? &*s.stroke : nullptr;
  std::optional<GradientParts> stroke_gradient;
  if (st && !std::holds_alternative<Color>(st->paint)) {
    stroke_gradient = gradient_parts(st->paint);
    if (!stroke_gradient) st = nullptr;
  }
  if (!fills && !st) return;
  s.materialize();
  auto [fname, object] = s.output->shared("font " + std::to_string(font.getObjectID()), 'F', [&] { return font; });
  s.top().add({"/Font", fname, object});
  std::string& out = s.top().content;
  out += "q\n";
  s.alpha(fills ? s.fill_opacity : 1, st ? clamp01(st->opacity) : 1);
  if (solid) s.append_color(*solid, false);
  if (fill_gradient) s.append_pattern(*fill_gradient, false);
  if (st) s.stroke_state(*st, stroke_gradient, {});
  out += "BT\n" + fname + ' ';
  append_number(out, run.size);
  out += " Tf\n";
  out += fills && st ? "2 Tr\n" : st ? "1 Tr\n" : "";
  // Text space is y up: the flip puts the glyphs upright in the surface's y-down space.
  out += "1 0 0 -1 ";
  append_number(out, run.start.x);
  out += ' ';
  append_number(out, run.start.y);
  out += " Tm\n";
  // Positions in points from the run's start; `at` is where the viewer's pen stands, computed
  // from the numbers as written so that rounding never accumulates.
  const double size = run.size;
  double line_x = 0, line_y = 0, at = 0, pen = 0;
  std::string array;
  bool in_string = false;
  auto close_string = [&] {
    if (in_string) array += ')';
    in_string = false;
  };
  auto flush = [&] {
    close_string();
    if (!array.empty()) out += '[' + array + "] TJ\n";
    array.clear();
  };
  auto span = run.spans.begin();
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    const GlyphRecord& g = run.glyphs[i];
    if (span != run.spans.end() && span->first == i) {
      flush();
      out += "/Span <</ActualText <FEFF";
      for (std::size_t at_byte = 0; at_byte < span->text.size();) {
        const auto [c, len] = base::utf8::decode(span->text, at_byte);
        at_byte += len;
        auto hex = [&](std::uint32_t v) { append_hex4(out, v); };
        if (c >= 0x10000) {
          hex(0xd800 + ((c - 0x10000) >> 10));
          hex(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
          hex(c);
        }
      }
      out += ">>> BDC\n";
    }
    const double tx = (pen + g.x_offset) * size, ty = g.y_offset * size;
    if (std::fabs(ty - line_y) > 1e-9) {
      flush();
      std::string td;
      append_number(td, tx - line_x);
      td += ' ';
      append_number(td, ty - line_y);
      out += td + " Td\n";
      // Td's operands are written rounded: the line starts where the viewer puts it.
      line_x += as_written(tx - line_x);
      line_y = ty;
      at = line_x;
    } else if (const double shift = (at - tx) * 1000 / size; std::fabs(shift) > 1e-9) {
      const double written = as_written(shift);
      if (written != 0) {
        close_string();
        if (!array.empty() && array.back() != ')') array += ' ';
        append_number(array, shift);
        at -= written * size / 1000;
      }
    }
    if (!in_string) {
      array += '(';
      in_string = true;
    }
    append_code(array, g.code);
    at += g.width * size / 1000;
    pen += g.x_advance;
    if (span != run.spans.end() && span->first + span->count == i + 1) {
      flush();
      out += "EMC\n";
      ++span;
    }
  }
  flush();
  out += "ET\nQ\n";
}

void Surface::draw_xobject(QPDFObjectHandle xobject, const geom::Affine& placement) {
  auto& s = *state_;
  if (!xobject.isInitialized() || xobject.isNull() || !placement.is_finite()) return;
  s.materialize();
  auto [xname, object] =
      s.output->shared("xobject " + std::to_string(xobject.getObjectID()), 'I', [&] { return xobject; });
  s.top().add({"/XObject", xname, object});
  std::string& out = s.top().content;
  out += "q\n";
  append_affine(out, placement);
  out += xname + " Do\nQ\n";
}

std::optional<MarkId> Surface::begin_marked(Tag tag) {
  auto& s = *state_;
  s.materialize();
  Frame& fr = s.top();
  std::optional<MarkId> id;
  switch (tag) {
    case Tag::artifact:
      fr.content += "/Artifact BMC\n";
      break;
    case Tag::artifact_page:
      fr.content += "/Artifact <</Type /Page>> BDC\n";
      break;
    case Tag::figure:
    case Tag::span: {
      if (!fr.stream_id) {
        fr.stream_id = s.output->add_stream(s.page, s.frames.size() > 1 ? fr.form : QPDFObjectHandle::newNull());
      }
      auto& stream = s.output->stream(*fr.stream_id);
      id = MarkId{*fr.stream_id, stream.count++};
      fr.content += tag == Tag::figure ? "/Figure" : "/Span";
      fr.content += " <</MCID " + std::to_string(id->mcid) + ">> BDC\n";
      break;
    }
  }
  fr.marks.push_back(fr.open_q);
  return id;
}

void Surface::begin_actual_text(std::string_view utf8) {
  auto& s = *state_;
  s.materialize();
  Frame& fr = s.top();
  append_actual_text(fr.content, utf8);
  fr.marks.push_back(fr.open_q);
}

void Surface::end_marked() {
  auto& s = *state_;
  Frame& fr = s.top();
  VT_CHECK(!fr.marks.empty(), "end of marked content without a start in this stream");
  const std::size_t level = fr.marks.back();
  fr.marks.pop_back();
  // Close what was written inside the sequence; still-open pushes are written again when needed.
  const std::size_t f = s.frames.size() - 1;
  for (auto it = s.pushes.rbegin(); it != s.pushes.rend() && fr.open_q > level; ++it) {
    if (it->kind != Push::Kind::state || it->frame != f || !it->materialized) continue;
    fr.content += "Q\n";
    it->materialized = false;
    --fr.open_q;
  }
  fr.content += "EMC\n";
}

FinishedStream Surface::finish() && {
  auto& s = *state_;
  VT_CHECK(s.pushes.empty(), "surface finished with pushes open");
  Frame& fr = s.frames.front();
  VT_CHECK(fr.marks.empty(), "surface finished with marked content open");
  FinishedStream out;
  out.content = std::move(fr.content);
  out.resources = fr.resource_dict(*s.output);
  out.bbox = fr.bbox;
  if (s.page.isDictionary()) {
    s.page.replaceKey("/Resources", out.resources);
    s.page.replaceKey("/Contents", s.output->writer().make_stream(out.content));
  }
  return out;
}

}  // namespace vt::pdf::surface
