// Drawing on a surface: paths filled and stroked with colours or gradients, glyph runs, and
// placed XObjects. Glyph positions are written from the numbers as a viewer reads them, so that
// rounding never accumulates along a line.

#include <cmath>
#include <string>

#include "pdf/export/surface_internal.h"

namespace vt::pdf::surface {

// Turns paths, glyph runs and placed objects into operators appended to the content of the top
// frame. Before its first operator each call runs materialize, so that the pending pushes it is
// drawn under are written first. It records the resources it names in the same frame and keeps its
// own changes between a q and a Q. Colours, opacity and strokes go through the state's helpers,
// which append to the same string, so the order of calls is the order of operators. A gradient
// fills a path as a clipped shading, but fills glyphs as a pattern.
void Surface::draw_path(const geom::BezPath& path, FillRule rule) {
  auto& s = *state_;
  if (path.is_empty() || (!s.fill && !s.stroke)) return;
  s.materialize();
  const bool even_odd = rule == FillRule::even_odd;
  const Color* solid = s.fill ? std::get_if<Color>(&*s.fill) : nullptr;
  if (s.fill && !solid) {
    // A gradient fills the path as a clipped shading.
    if (auto g = detail::gradient_parts(*s.fill)) {
      std::string& out = s.top().content;
      out += "q\n";
      s.alpha(s.fill_opacity, 1);
      // The mask is set before the gradient's transform is written: its own content already
      // applies that transform and its box is in the path's space, so setting it later would apply
      // the transform twice.
      if (detail::translucent(*g->stops)) s.opacity_mask(*g, path.bounding_box().value_or(geom::Rect{}));
      detail::append_path(out, path, true);
      out += even_odd ? "W* n\n" : "W n\n";
      // The path is already the clip, so this transform moves only the shading, which sh paints
      // over the whole clip.
      detail::append_affine(out, g->transform);
      auto [sname, object] = detail::shading(*s.output, *g->stops, g->type, g->coords, false);
      s.top().add({"/Shading", sname, object});
      out += sname + " sh\nQ\n";
    }
  }
  if (!s.stroke && !solid) return;
  const StrokeStyle* st = s.stroke ? &*s.stroke : nullptr;
  std::optional<detail::GradientParts> stroke_gradient;
  if (st && !std::holds_alternative<Color>(st->paint)) {
    stroke_gradient = detail::gradient_parts(st->paint);
    // A stroke gradient that no shading can carry drops the stroke alone; a solid fill is still
    // painted.
    if (!stroke_gradient) st = nullptr;
  }
  if (!st && !solid) return;
  std::string& out = s.top().content;
  out += "q\n";
  // A paint that is not used counts as 1, so an opaque fill without a stroke needs no graphics
  // state.
  s.alpha(solid ? s.fill_opacity : 1, st ? detail::clamp01(st->opacity) : 1);
  if (solid) s.append_color(*solid, false);
  if (st) s.stroke_state(*st, stroke_gradient, path.bounding_box().value_or(geom::Rect{}));
  detail::append_path(out, path, st == nullptr);
  if (solid && st) {
    out += even_odd ? "B*\n" : "B\n";
  } else if (solid) {
    out += even_odd ? "f*\n" : "f\n";
  } else {
    out += "S\n";
  }
  out += "Q\n";
}

// Offsets and advances are in multiples of the font size, widths in thousandths of it. Codes
// gather in one TJ array, flushed when the baseline changes or an ActualText span begins or ends.
// The negated size test also refuses NaN; the size is a divisor below.
void Surface::draw_glyphs(QPDFObjectHandle font, const GlyphRun& run) {
  auto& s = *state_;
  if (run.glyphs.empty() || (!s.fill && !s.stroke) || !(run.size > 0) || !std::isfinite(run.size)) return;
  const Color* solid = s.fill ? std::get_if<Color>(&*s.fill) : nullptr;
  std::optional<detail::GradientParts> fill_gradient;
  if (s.fill && !solid) fill_gradient = detail::gradient_parts(*s.fill);
  const bool fills = solid || fill_gradient;
  const StrokeStyle* st = s.stroke ? &*s.stroke : nullptr;
  std::optional<detail::GradientParts> stroke_gradient;
  if (st && !std::holds_alternative<Color>(st->paint)) {
    stroke_gradient = detail::gradient_parts(st->paint);
    if (!stroke_gradient) st = nullptr;
  }
  if (!fills && !st) return;
  s.materialize();
  // The key is the object number, so the font must be an indirect object: direct ones all have
  // number 0.
  auto [fname, object] = s.output->shared("font " + std::to_string(font.getObjectID()), 'F', [&] { return font; });
  s.top().add({"/Font", fname, object});
  std::string& out = s.top().content;
  out += "q\n";
  s.alpha(fills ? s.fill_opacity : 1, st ? detail::clamp01(st->opacity) : 1);
  if (solid) s.append_color(*solid, false);
  if (fill_gradient) s.append_pattern(*fill_gradient, false);
  if (st) s.stroke_state(*st, stroke_gradient, {});
  out += "BT\n" + fname + ' ';
  append_number(out, run.size);
  out += " Tf\n";
  // Mode 2 fills and strokes, 1 only strokes. Filling alone is the default mode 0 and is not
  // written.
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
      // Glyphs gathered so far must be written before the span opens, or its replacement text
      // would cover them too.
      flush();
      detail::append_actual_text(out, span->text);
    }
    const double tx = (pen + g.x_offset) * size, ty = g.y_offset * size;
    if (std::fabs(ty - line_y) > 1e-9) {
      flush();
      std::string td;
      // Td moves from the start of the current line, not from the pen, so the distance is taken
      // from line_x.
      append_number(td, tx - line_x);
      td += ' ';
      append_number(td, ty - line_y);
      out += td + " Td\n";
      // Td's operands are written rounded: the line starts where the viewer puts it.
      line_x += detail::as_written(tx - line_x);
      line_y = ty;
      at = line_x;
    } else if (const double shift = (at - tx) * 1000 / size; std::fabs(shift) > 1e-9) {
      // TJ numbers are thousandths of the size and move the pen back. At size 10, a glyph of width
      // 500 and advance 0.48 leaves `at` at 5 while the next belongs at 4.8: the shift is 20, and
      // `at` drops by 0.2 to 4.8.
      const double written = detail::as_written(shift);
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
    detail::append_code(array, g.code);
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

// The q and Q keep the placement from what is drawn next. An object placed repeatedly keeps one
// resource name, since its key is its object number.
void Surface::draw_xobject(QPDFObjectHandle xobject, const geom::Affine& placement) {
  auto& s = *state_;
  if (!xobject.isInitialized() || xobject.isNull() || !placement.is_finite()) return;
  s.materialize();
  auto [xname, object] =
      s.output->shared("xobject " + std::to_string(xobject.getObjectID()), 'I', [&] { return xobject; });
  s.top().add({"/XObject", xname, object});
  std::string& out = s.top().content;
  out += "q\n";
  detail::append_affine(out, placement);
  out += xname + " Do\nQ\n";
}


}  // namespace vt::pdf::surface
