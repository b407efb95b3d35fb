// The state behind a surface: its open content streams and pushes, the resources they name, and
// the lazy writing of pushes (`q` only once something is drawn under them).

#include <memory>

#include "base/fault.h"
#include "pdf/export/surface_internal.h"
#include "pdf/write/write.h"

namespace vt::pdf::surface {

// Keeps the streams being written as a stack of frames, and the graphics states, patterns and
// masks they name. Pushes are only recorded at first; materialize writes those of the top frame
// when something is drawn. A group gets a frame of its own, which finish_frame turns into a form
// and paints into the frame below. The helpers for colour, opacity and stroke append to the top
// frame's content and register their resources there, so they must run inside the q they are meant
// for. Graphics states are shared by the exact text of their entries, so equal entries yield one
// object and one name.
std::pair<std::string, QPDFObjectHandle> Output::ext_gstate(const std::string& entries) {
  if (auto it = gstates_.find(entries); it != gstates_.end()) return it->second;
  auto dict = QPDFObjectHandle::parse("<< /Type /ExtGState " + entries + " >>");
  auto object = writer_->graph().makeIndirectObject(dict);
  auto result = std::pair{fresh_name('G'), object};
  gstates_.emplace(entries, result);
  return result;
}

// One counter serves every prefix: if it stands at 7, a 'G' gives /G7 and a following 'P' gives
// /P8.
std::string Output::fresh_name(char prefix) {
  return std::string(1, '/') + prefix + std::to_string(names_++);
}

// The id returned is the entry's position in streams_, so entries must keep their order for ids to
// stay valid.
std::uint32_t Output::add_stream(QPDFObjectHandle page, QPDFObjectHandle form) {
  streams_.push_back({std::move(page), std::move(form), 0});
  return std::uint32_t(streams_.size() - 1);
}

// Writes nothing when both are 1, so it cannot bring a lower opacity back to 1 within the same q.
// For 0.5 and 1 the entries are "/ca 0.5 /CA 1".
void Surface::State::alpha(double fill_alpha, double stroke_alpha) {
  if (fill_alpha >= 1 && stroke_alpha >= 1) return;
  std::string entries = "/ca ";
  append_number(entries, fill_alpha);
  entries += " /CA ";
  append_number(entries, stroke_alpha);
  auto [gs, object] = output->ext_gstate(entries);
  top().add({"/ExtGState", gs, object});
  top().content += gs + " gs\n";
}

// A device operator selects the space and the colour at once, so pure red as a fill is "1 0 0 rg".
// Other spaces need a named resource and two operators, the space first, since selecting it resets
// the colour.
void Surface::State::append_color(const Color& c, bool stroke) {
  std::string& out = top().content;
  auto numbers = [&] {
    auto level = [&](std::uint8_t v) {
      out += detail::component_text(v);
      out += ' ';
    };
    if (const auto* d = std::get_if<DeviceColor>(&c)) {
      for (int i = 0; i < detail::components(d->space); ++i) level(d->v[std::size_t(i)]);
    } else if (const auto* sep = std::get_if<Separation>(&c)) {
      level(sep->tint);
    } else {
      for (auto x : std::get<DeviceN>(c).values) level(x);
    }
  };
  if (const auto* d = std::get_if<DeviceColor>(&c)) {
    numbers();
    static constexpr std::string_view fill_ops[] = {"g", "rg", "k"}, stroke_ops[] = {"G", "RG", "K"};
    // The tables are indexed by the enumerator's value, so their order must match that of
    // DeviceColor::Space: grey, RGB, CMYK.
    out += (stroke ? stroke_ops : fill_ops)[std::size_t(d->space)];
    out += '\n';
    return;
  }
  auto space = detail::color_space(*output, c);
  // color_space returns none only for device colours, which have returned above, so the result can
  // be used unchecked.
  top().add({"/ColorSpace", space->name, space->object});
  out += space->name + (stroke ? " CS " : " cs ");
  numbers();
  out += stroke ? "SCN\n" : "scn\n";
}

void Surface::State::append_pattern(const detail::GradientParts& g, bool stroke) {
  auto [sname, sh] = detail::shading(*output, *g.stops, g.type, g.coords, false);
  const geom::Affine base = top().base;
  // A pattern ignores the CTM in force when it is used, so the change since the frame began is
  // worked out here. With a base moved by 10 and a CTM moved by 15, the matrix carries a move of
  // 5, applied after the gradient's own transform. A base without an inverse leaves the full CTM.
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

// Draws the opacities as a grey shading in a form whose luminosity becomes the mask: 1 lets the
// paint through, 0 hides it. Outside the form's box the mask is black, so `box` must cover all
// that is to be painted.
void Surface::State::opacity_mask(const detail::GradientParts& g, const geom::Rect& box) {
  auto [sname, sh] = detail::shading(*output, *g.stops, g.type, g.coords, true);
  std::string content;
  detail::append_affine(content, g.transform);
  content += sname + " sh\n";
  // The shading's name stands for its stops and coordinates in the key; the transform and the box
  // complete it.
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
    // The form looks names up in its own resources, so the shading is listed here and not in the
    // frame.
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

void Surface::State::stroke_state(const StrokeStyle& st, const std::optional<detail::GradientParts>& gradient, const geom::Rect& box) {
  std::string& out = top().content;
  if (gradient) {
    if (detail::translucent(*gradient->stops)) {
      // A miter reaches at most half the width times the limit, so the whole width leaves room to
      // spare: width 2 and limit 4 grow the box by 8, where 4 is the furthest reach. Holding the
      // limit to at least 1 leaves a full width for caps.
      const double grow = std::isfinite(st.width) ? std::fabs(double(st.width)) * std::fmax(st.miter_limit, 1.0f) : 0;
      opacity_mask(*gradient, box.inflate(grow, grow));
    }
    append_pattern(*gradient);
  } else {
    append_color(std::get<Color>(st.paint), true);
  }
  append_number(out, st.width);
  out += " w\n";
  // The enumerators' values go out as PDF's own codes, so they must be numbered alike: caps butt,
  // round, square and joins miter, round, bevel, each from 0.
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

// Group pushes and those of enclosing frames are passed over; finish_frame calls this again for
// the parent once its frame is on top. Each push written adds one to open_q, the number of Qs
// still owed. An idle push stays unmarked and owes none.
void Surface::State::materialize() {
  const std::size_t f = frames.size() - 1;
  for (auto& p : pushes) {
    if (p.kind != Push::Kind::state || p.frame != f || p.materialized) continue;
    // An identity transform with nothing else changes no state: it needs no q of its own.
    if (p.op.empty() && !p.resource && (!p.transform || *p.transform == geom::Affine::identity())) continue;
    Frame& fr = frames[f];
    fr.content += "q\n";
    if (p.transform) detail::append_affine(fr.content, *p.transform);
    fr.content += p.op;
    if (p.resource) fr.add(*p.resource);
    p.materialized = true;
    ++fr.open_q;
  }
}

// Only records the push. It saves the CTM as it stands, so it must run before the CTM is changed
// for this push.
void Surface::State::push_state(std::string op, std::optional<Resource> resource) {
  Push p;
  p.kind = Push::Kind::state;
  p.op = std::move(op);
  p.resource = std::move(resource);
  p.frame = frames.size() - 1;
  p.ctm_before = ctm;
  pushes.push_back(std::move(p));
}

// The push is recorded against the enclosing frame, so its index is taken before the new frame is
// added. From then on drawing goes to the new frame, whose base is the current CTM.
void Surface::State::push_frame(bool isolated, bool knockout, double opacity, const std::optional<geom::Rect>& within) {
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

void Surface::State::finish_frame() {
  // The frame is taken off the stack first, so that top and materialize below act on the parent.
  Frame fr = std::move(frames.back());
  frames.pop_back();
  VT_CHECK(fr.marks.empty(), "marked content left open in a group");
  for (; fr.open_q > 0; --fr.open_q) fr.content += "Q\n";
  // A group in which nothing was drawn leaves the parent untouched, its pending pushes included.
  if (fr.content.empty()) return;
  auto dict = fr.form.getDict();
  dict.replaceKey("/Type", write::name("XObject"));
  dict.replaceKey("/Subtype", write::name("Form"));
  dict.replaceKey("/BBox", write::rect_array(fr.bbox));
  auto group = QPDFObjectHandle::newDictionary();
  group.replaceKey("/S", write::name("Transparency"));
  // Both flags default to false in PDF, so only true ones are written.
  if (fr.isolated) group.replaceKey("/I", QPDFObjectHandle::newBool(true));
  if (fr.knockout) group.replaceKey("/K", QPDFObjectHandle::newBool(true));
  dict.replaceKey("/Group", group);
  dict.replaceKey("/Resources", fr.resource_dict(*output));
  auto data = output->writer().make_stream(fr.content);
  // The bytes are copied as encoded, so the matching /Filter must go with them. The form made in
  // push_frame keeps its identity.
  fr.form.replaceStreamData(data.getRawStreamData(), data.getDict().getKey("/Filter"),
                            QPDFObjectHandle::newNull());
  // The parent's pushes must be written before the group is painted, or it would miss their
  // transforms and state.
  materialize();
  Frame& parent = top();
  const std::string xname = output->fresh_name('X');
  parent.add({"/XObject", xname, fr.form});
  parent.content += "q\n";
  // The opacity applies to the group as a whole, not to each object in it. The entries are spelled
  // as in alpha, so equal values share one graphics state.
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

}  // namespace vt::pdf::surface
