#include "pdf/export/surface.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "base/fault.h"
#include "pdf/frame/write.h"

namespace vt::pdf::surface {

namespace {

QPDFObjectHandle name(std::string_view n) {
  return QPDFObjectHandle::newName(std::string(n));
}

QPDFObjectHandle rect_array(const geom::Rect& r) {
  auto a = QPDFObjectHandle::newArray();
  for (double v : {r.x0, r.y0, r.x1, r.y1}) a.appendItem(write::real(std::isfinite(v) ? v : 0));
  return a;
}

void append_affine(std::string& out, const geom::Affine& m) {
  for (double v : m.as_coeffs()) {
    append_number(out, v);
    out += ' ';
  }
  out += "cm\n";
}

void append_path(std::string& out, const geom::BezPath& path) {
  auto point = [&](geom::Point p) {
    append_number(out, p.x);
    out += ' ';
    append_number(out, p.y);
    out += ' ';
  };
  geom::Point current{}, start{};
  for (const auto& el : path.elements()) {
    switch (el.kind) {
      case geom::PathElKind::move_to:
        point(el.p[0]);
        out += "m\n";
        current = start = el.p[0];
        break;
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

void append_color(std::string& out, const DeviceColor& c, bool stroke) {
  const int n = c.space == DeviceColor::Space::gray ? 1 : c.space == DeviceColor::Space::rgb ? 3 : 4;
  for (int i = 0; i < n; ++i) {
    append_number(out, c.v[std::size_t(i)] / 255.0);
    out += ' ';
  }
  static constexpr std::string_view fill_ops[] = {"g", "rg", "k"}, stroke_ops[] = {"G", "RG", "K"};
  out += (stroke ? stroke_ops : fill_ops)[std::size_t(c.space)];
  out += '\n';
}

std::string_view space_name(DeviceColor::Space s) {
  static constexpr std::string_view names[] = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK"};
  return names[std::size_t(s)];
}

double clamp01(double v) {
  return std::isfinite(v) ? std::fmin(std::fmax(v, 0.0), 1.0) : 1.0;
}

/// A shading of the gradient's stops: one exponential function between two stops, stitched
/// otherwise.
QPDFObjectHandle shading(const std::vector<Stop>& stops, DeviceColor::Space space, int type,
                         const std::vector<double>& coords) {
  const int n = space == DeviceColor::Space::gray ? 1 : space == DeviceColor::Space::rgb ? 3 : 4;
  auto components = [&](const DeviceColor& c) {
    auto a = QPDFObjectHandle::newArray();
    for (int i = 0; i < n; ++i) a.appendItem(write::real(c.v[std::size_t(i)] / 255.0));
    return a;
  };
  auto segment = [&](const Stop& a, const Stop& b) {
    auto f = QPDFObjectHandle::newDictionary();
    f.replaceKey("/FunctionType", QPDFObjectHandle::newInteger(2));
    auto domain = QPDFObjectHandle::newArray();
    domain.appendItem(QPDFObjectHandle::newInteger(0));
    domain.appendItem(QPDFObjectHandle::newInteger(1));
    f.replaceKey("/Domain", domain);
    f.replaceKey("/C0", components(a.color));
    f.replaceKey("/C1", components(b.color));
    f.replaceKey("/N", QPDFObjectHandle::newInteger(1));
    return f;
  };
  QPDFObjectHandle function;
  if (stops.size() == 1) {
    function = segment(stops[0], stops[0]);
  } else if (stops.size() == 2 && stops[0].offset <= 0 && stops[1].offset >= 1) {
    function = segment(stops[0], stops[1]);
  } else {
    function = QPDFObjectHandle::newDictionary();
    function.replaceKey("/FunctionType", QPDFObjectHandle::newInteger(3));
    auto functions = QPDFObjectHandle::newArray(), bounds = QPDFObjectHandle::newArray(),
         encode = QPDFObjectHandle::newArray();
    // Stops are padded at both ends so the domain is 0 to 1.
    std::vector<Stop> s = stops;
    if (s.front().offset > 0) s.insert(s.begin(), Stop{0, s.front().color});
    if (s.back().offset < 1) s.push_back(Stop{1, s.back().color});
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      functions.appendItem(segment(s[i], s[i + 1]));
      if (i > 0) bounds.appendItem(write::real(clamp01(s[i].offset)));
      encode.appendItem(QPDFObjectHandle::newInteger(0));
      encode.appendItem(QPDFObjectHandle::newInteger(1));
    }
    auto domain = QPDFObjectHandle::newArray();
    domain.appendItem(QPDFObjectHandle::newInteger(0));
    domain.appendItem(QPDFObjectHandle::newInteger(1));
    function.replaceKey("/Domain", domain);
    function.replaceKey("/Functions", functions);
    function.replaceKey("/Bounds", bounds);
    function.replaceKey("/Encode", encode);
  }
  auto sh = QPDFObjectHandle::newDictionary();
  sh.replaceKey("/ShadingType", QPDFObjectHandle::newInteger(type));
  sh.replaceKey("/ColorSpace", name(space_name(space)));
  auto c = QPDFObjectHandle::newArray();
  for (double v : coords) c.appendItem(write::real(std::isfinite(v) ? v : 0));
  sh.replaceKey("/Coords", c);
  sh.replaceKey("/Function", function);
  auto extend = QPDFObjectHandle::newArray();
  extend.appendItem(QPDFObjectHandle::newBool(true));
  extend.appendItem(QPDFObjectHandle::newBool(true));
  sh.replaceKey("/Extend", extend);
  return sh;
}

}  // namespace

void append_number(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;
  double rounded = std::round(value * 1e4) / 1e4;
  if (rounded == 0) rounded = 0;  // no "-0"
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

namespace {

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

  void add(Resource r) {
    for (const auto& have : resources) {
      if (have.name == r.name && have.category == r.category) return;
    }
    resources.push_back(std::move(r));
  }
  QPDFObjectHandle resource_dict() const {
    auto dict = QPDFObjectHandle::newDictionary();
    for (const auto& r : resources) {
      if (!dict.hasKey(r.category)) dict.replaceKey(r.category, QPDFObjectHandle::newDictionary());
      dict.getKey(r.category).replaceKey(r.name, r.object);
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

}  // namespace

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

  Frame& top() { return frames.back(); }

  /// Writes the pending pushes of the current frame, outermost first.
  void materialize() {
    const std::size_t f = frames.size() - 1;
    for (auto& p : pushes) {
      if (p.kind != Push::Kind::state || p.frame != f || p.materialized) continue;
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

  void push_frame(bool isolated, bool knockout, double opacity) {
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
    fr.form = QPDFObjectHandle::newStream(&output->writer().graph());
    frames.push_back(std::move(fr));
  }

  void finish_frame() {
    Frame fr = std::move(frames.back());
    frames.pop_back();
    VT_CHECK(fr.marks.empty(), "marked content left open in a group");
    for (; fr.open_q > 0; --fr.open_q) fr.content += "Q\n";
    if (fr.content.empty()) return;
    auto dict = fr.form.getDict();
    dict.replaceKey("/Type", name("/XObject"));
    dict.replaceKey("/Subtype", name("/Form"));
    dict.replaceKey("/BBox", rect_array(fr.bbox));
    auto group = QPDFObjectHandle::newDictionary();
    group.replaceKey("/S", name("/Transparency"));
    if (fr.isolated) group.replaceKey("/I", QPDFObjectHandle::newBool(true));
    if (fr.knockout) group.replaceKey("/K", QPDFObjectHandle::newBool(true));
    dict.replaceKey("/Group", group);
    dict.replaceKey("/Resources", fr.resource_dict());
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
  append_path(op, path);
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

void Surface::push_soft_mask(FinishedStream mask) {
  auto& graph = state_->output->writer().graph();
  auto form = state_->output->writer().make_stream(mask.content);
  auto dict = form.getDict();
  dict.replaceKey("/Type", name("/XObject"));
  dict.replaceKey("/Subtype", name("/Form"));
  dict.replaceKey("/BBox", rect_array(mask.bbox));
  auto group = QPDFObjectHandle::newDictionary();
  group.replaceKey("/S", name("/Transparency"));
  group.replaceKey("/CS", name("/DeviceGray"));
  dict.replaceKey("/Group", group);
  dict.replaceKey("/Resources", mask.resources.isInitialized() ? mask.resources : QPDFObjectHandle::newDictionary());
  auto smask = QPDFObjectHandle::newDictionary();
  smask.replaceKey("/Type", name("/Mask"));
  smask.replaceKey("/S", name("/Luminosity"));
  smask.replaceKey("/G", form);
  auto gsd = QPDFObjectHandle::newDictionary();
  gsd.replaceKey("/Type", name("/ExtGState"));
  gsd.replaceKey("/SMask", smask);
  const std::string gs = state_->output->fresh_name('M');
  state_->push_state(gs + " gs\n", Resource{"/ExtGState", gs, graph.makeIndirectObject(gsd)});
}

void Surface::push_overprint(bool fill, bool stroke, int mode) {
  std::string entries = std::string("/OP ") + (stroke ? "true" : "false") + " /op " + (fill ? "true" : "false") +
                        " /OPM " + std::to_string(mode);
  auto [gs, object] = state_->output->ext_gstate(entries);
  state_->push_state(gs + " gs\n", Resource{"/ExtGState", gs, object});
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

void Surface::set_fill(const DeviceColor& color, double opacity) {
  state_->fill.emplace(std::in_place_type<DeviceColor>, color);
  state_->fill_opacity = clamp01(opacity);
}

void Surface::set_stroke(std::optional<StrokeStyle> stroke) {
  state_->stroke = std::move(stroke);
}

void Surface::draw_path(const geom::BezPath& path, FillRule rule) {
  auto& s = *state_;
  if (path.is_empty() || (!s.fill && !s.stroke)) return;
  s.materialize();
  Frame& fr = s.top();
  std::string& out = fr.content;
  const bool even_odd = rule == FillRule::even_odd;
  auto alpha = [&](double fill_alpha, double stroke_alpha) {
    if (fill_alpha >= 1 && stroke_alpha >= 1) return;
    std::string entries = "/ca ";
    append_number(entries, fill_alpha);
    entries += " /CA ";
    append_number(entries, stroke_alpha);
    auto [gs, object] = s.output->ext_gstate(entries);
    fr.add({"/ExtGState", gs, object});
    out += gs + " gs\n";
  };
  const DeviceColor* solid = s.fill ? std::get_if<DeviceColor>(&*s.fill) : nullptr;
  if (s.fill && !solid) {
    // A gradient fills the path as a clipped shading.
    std::vector<double> coords;
    const std::vector<Stop>* stops = nullptr;
    geom::Affine xf;
    int type = 2;
    if (const auto* lg = std::get_if<LinearGradient>(&*s.fill)) {
      coords = {lg->start.x, lg->start.y, lg->end.x, lg->end.y};
      stops = &lg->stops;
      xf = lg->transform;
    } else {
      const auto& rg = std::get<RadialGradient>(*s.fill);
      coords = {rg.focal.x, rg.focal.y, rg.focal_radius, rg.center.x, rg.center.y, rg.radius};
      stops = &rg.stops;
      xf = rg.transform;
      type = 3;
    }
    if (!stops->empty() && xf.is_invertible()) {
      out += "q\n";
      alpha(s.fill_opacity, 1);
      append_path(out, path);
      out += even_odd ? "W* n\n" : "W n\n";
      append_affine(out, xf);
      const std::string sname = s.output->fresh_name('S');
      fr.add({"/Shading", sname,
              s.output->writer().graph().makeIndirectObject(shading(*stops, stops->front().color.space, type, coords))});
      out += sname + " sh\nQ\n";
    }
    if (!s.stroke) return;
  }
  out += "q\n";
  alpha(solid ? s.fill_opacity : 1, s.stroke ? clamp01(s.stroke->opacity) : 1);
  if (solid) append_color(out, *solid, false);
  if (s.stroke) {
    const auto& st = *s.stroke;
    append_color(out, st.color, true);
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
  append_path(out, path);
  if (solid && s.stroke) {
    out += even_odd ? "B*\n" : "B\n";
  } else if (solid) {
    out += even_odd ? "f*\n" : "f\n";
  } else {
    out += "S\n";
  }
  out += "Q\n";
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
  out.resources = fr.resource_dict();
  out.bbox = fr.bbox;
  if (s.page.isDictionary()) {
    s.page.replaceKey("/Resources", out.resources);
    s.page.replaceKey("/Contents", s.output->writer().make_stream(out.content));
  }
  return out;
}

}  // namespace vt::pdf::surface
