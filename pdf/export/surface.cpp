// Starting and finishing a surface, its pushes and pops, and marked content. What it writes is
// put together in surface_syntax.cpp, surface_colors.cpp and surface_state.cpp, and drawn in
// surface_draw.cpp.

#include "pdf/export/surface.h"

#include <memory>

#include "base/fault.h"
#include "pdf/export/surface_internal.h"
#include "pdf/write/write.h"

namespace vt::pdf::surface {

Surface::Surface(std::unique_ptr<State> state) : state_(std::move(state)) {}
// State is incomplete in the header, so the moves and the destructor are defined here, where
// unique_ptr can delete it.
Surface::Surface(Surface&&) noexcept = default;
Surface& Surface::operator=(Surface&&) noexcept = default;
Surface::~Surface() = default;

// The flip is both written to the stream and kept in ctm, and the two must agree. At a height of
// 800, y 0 becomes 800 and y 800 becomes 0.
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

// The null page is what tells finish to leave pages alone. No flip is written, so the content
// stays in the caller's space.
Surface Surface::stream(Output& output, const geom::Rect& bbox) {
  auto s = std::make_unique<State>();
  s->output = &output;
  s->page = QPDFObjectHandle::newNull();
  s->frames.emplace_back();
  s->frames.back().bbox = bbox;
  s->area = bbox;
  return Surface(std::move(s));
}

// No text goes with the push; the matrix is kept on it instead, while ctm changes at once even if
// nothing is ever drawn.
void Surface::push_transform(const geom::Affine& m) {
  state_->push_state({}, std::nullopt);
  state_->pushes.back().transform = m;
  state_->ctm = state_->ctm * m;
}

void Surface::push_clip(const geom::BezPath& path, FillRule rule) {
  std::string op;
  detail::append_path(op, path, true);
  op += rule == FillRule::even_odd ? "W* n\n" : "W n\n";
  state_->push_state(std::move(op), std::nullopt);
}

void Surface::push_blend(color::BlendMode mode) {
  auto [gs, object] = state_->output->ext_gstate("/BM /" + std::string(color::stored_name(mode)));
  state_->push_state(gs + " gs\n", Resource{"/ExtGState", gs, object});
}

void Surface::push_opacity(double opacity) {
  state_->push_frame(false, false, detail::clamp01(opacity));
}

void Surface::push_isolated() {
  state_->push_frame(true, false, 1);
}

void Surface::push_group(bool isolated, bool knockout) {
  state_->push_frame(isolated, knockout, 1);
}

void Surface::push_opacity(double opacity, const geom::Rect& within) {
  state_->push_frame(false, false, detail::clamp01(opacity), within);
}

void Surface::push_group(bool isolated, bool knockout, const geom::Rect& within) {
  state_->push_frame(isolated, knockout, 1, within);
}

void Surface::push_soft_mask(FinishedStream mask) { push_soft_mask(std::move(mask), SoftMask{}); }

// Wraps the finished content in a transparency group form, which a Mask dictionary in an ExtGState
// refers to; the state is then pushed like the others, so pop ends the mask.
void Surface::push_soft_mask(FinishedStream mask, const SoftMask& kind) {
  auto& graph = state_->output->writer().graph();
  auto form = state_->output->writer().make_stream(mask.content);
  auto dict = form.getDict();
  dict.replaceKey("/Type", write::name("XObject"));
  dict.replaceKey("/Subtype", write::name("Form"));
  dict.replaceKey("/BBox", write::rect_array(mask.bbox));
  auto group = QPDFObjectHandle::newDictionary();
  group.replaceKey("/S", write::name("Transparency"));
  // The group's space must have as many components as /BC: four with a CMYK backdrop. Without one,
  // /BC is left out and the default black applies; an alpha mask ignores the backdrop.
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
  // The samples become an 8-bit function over 0 to 1, interpolated between them: the two bytes 255
  // and 0 invert the mask, taking 0.25 to 0.75. With /TR absent the mask's value is used as it is.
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
  // The form belongs to this mask alone, so the state gets its own name instead of a shared entry.
  const std::string gs = state_->output->fresh_name('M');
  state_->push_state(gs + " gs\n", Resource{"/ExtGState", gs, graph.makeIndirectObject(gsd)});
}

void Surface::push_overprint(bool fill, bool stroke, int mode) {
  auto& s = *state_;
  // Black text and shapes push this for nearly every item: the shared state is looked up once per
  // surface (the output never changes a state it made).
  const bool cached = mode == 0 || mode == 1;
  // Fill is bit 0, stroke bit 1 and mode 1 bit 2: fill without stroke in mode 1 is slot 5. Any
  // mode but 0 and 1 lands on a slot of mode 0, so it has to return before the slot is filled or
  // used.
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

// A group's frame is finished after ctm is back to its value outside the group. A state push needs
// a Q only if its q is in the stream: one under which nothing was drawn, or which end_marked has
// already closed, writes none.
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

// The fill is held apart from the pushes, so popping a transform or clip does not bring back an
// earlier one.
void Surface::set_fill(std::optional<Paint> paint, double opacity) {
  state_->fill = std::move(paint);
  state_->fill_opacity = detail::clamp01(opacity);
}


void Surface::set_stroke(std::optional<StrokeStyle> stroke) {
  state_->stroke = std::move(stroke);
}

std::optional<MarkId> Surface::begin_marked(Tag tag) {
  auto& s = *state_;
  // Pushes still waiting are written first, so their q comes before the sequence and their Q can
  // follow its end.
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
      // A frame gets its stream number with its first identified mark. Beyond the first frame the
      // content goes into a group's form, so that form is registered along with the page.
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

// Carries no MCID, so no structure element can refer to it.
void Surface::begin_actual_text(std::string_view utf8) {
  auto& s = *state_;
  s.materialize();
  Frame& fr = s.top();
  detail::append_actual_text(fr.content, utf8);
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
  // Goes from the innermost push outwards. A sequence begun at level 1 with two pushes written
  // inside stands at 3, so two Q come before EMC. Clearing materialized lets a later draw write
  // the push again and keeps pop from closing it twice.
  for (auto it = s.pushes.rbegin(); it != s.pushes.rend() && fr.open_q > level; ++it) {
    if (it->kind != Push::Kind::state || it->frame != f || !it->materialized) continue;
    fr.content += "Q\n";
    it->materialized = false;
    --fr.open_q;
  }
  fr.content += "EMC\n";
}

// With no push open, the first frame holds the whole stream. A page has its previous resources and
// contents replaced, and the same content is returned as well.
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
