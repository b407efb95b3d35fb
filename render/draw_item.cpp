// One item: its transparency layer, effects, fill, content, form-field indicator and stroke.

#include <algorithm>

#include "base/numeric.h"
#include "geom/corners.h"
#include "render/color.h"
#include "render/renderer.h"
#include "render/stroke.h"

namespace vt::render {
namespace {

bool is_fast(const DrawCx& cx) { return cx.options->quality == DisplayQuality::fast; }

bool hidden_by_options(const DrawCx& cx, const doc::Item& item) {
  const auto& hidden = cx.options->hidden_items;
  return item.hidden || std::find(hidden.begin(), hidden.end(), item.id) != hidden.end() ||
         (cx.options->preview && item.nonprinting);
}

// A path without a bounding box gives the default rectangle.
geom::Rect path_box(const geom::BezPath& path) { return path.bounding_box().value_or(geom::Rect{}); }

// The outline of a form field's indicator, along its bounds.
Stroke indicator_edge() {
  Stroke edge;
  edge.width = 0.75;
  edge.join = Join::round;
  edge.cap = Cap::round;
  edge.miter_limit = 4;
  return edge;
}

// Draws in the item's own units, so the indicator scales with the item. `item.extras->form_field`
// must be set, since it is dereferenced unchecked. The tick appears just for a check box whose
// value is neither empty nor "Off".
void form_field_indicator(RasterContext& rc, const doc::Item& item, const geom::Affine& to_device) {
  const geom::Rect b = item.inner_bounds();
  rc.set_transform(to_device);
  rc.set_paint(SolidPaint{screen_color(0xFF8C50, 40)});
  rc.fill_rect(b);
  rc.set_paint(SolidPaint{screen_color(0xDC6E3C, 200)});
  rc.stroke_path(geom::rect_path(b), indicator_edge());
  const auto& field = *item.extras->form_field;
  if (field.kind == doc::FieldKind::check_box && !field.value.empty() && field.value != "Off") {
    auto at = [&](double fx, double fy) { return geom::Point{b.x0 + fx * b.width(), b.y0 + fy * b.height()}; };
    geom::BezPath mark;
    mark.move_to(at(0.22, 0.48));
    mark.line_to(at(0.42, 0.72));
    mark.line_to(at(0.78, 0.24));
    Stroke tick;
    // A 20 by 10 box gets a tick 0.12 × 10 = 1.2 wide; once the shorter side drops below about
    // 6.7, the width stays at 0.8.
    tick.width = base::max_num(0.12 * std::min(b.width(), b.height()), 0.8);
    tick.join = Join::round;
    tick.cap = Cap::round;
    rc.set_paint(SolidPaint{screen_color(0x000000, 255)});
    rc.stroke_path(mark, tick);
  }
}

}  // namespace

// The larger of two reaches, as the indicator's edge can stick out further than a thin stroke. It
// counts the edge in preview too, where none is drawn; that merely makes the culling box a little
// larger.
double drawn_reach(const doc::Document& doc, const doc::Item& item) {
  const double stroke = stroke_reach(doc, item);
  return item.extras->form_field ? base::max_num(stroke, pen_reach(indicator_edge())) : stroke;
}

void draw_body_fill(RasterContext& rc, const DrawCx& cx, const doc::Item& item, const geom::BezPath& outline,
                    const geom::Affine& xf) {
  if (item.fill->is_none()) return;
  const geom::Affine to_device = cx.xf * xf;
  rc.set_transform(to_device);
  const bool multiply = overprints(cx, item.fill->swatch, item.fill->overprint, item.fill->tint);
  // An overprinting fill is drawn into a layer of its own, and the matching pop multiplies it onto
  // what lies beneath.
  if (multiply) rc.push_layer(Composite::source_over, Mix::multiply, 1);
  if (set_fill_paint(rc, *cx.doc, item.fill, path_box(outline), to_device)) rc.fill_path(outline, geom::FillRule::non_zero);
  // Reset so that a transform belonging to this fill's paint does not carry over to the next one.
  rc.set_paint_transform({});
  if (multiply) rc.pop();
}

// Paints from back to front: fill, content, form indicator, stroke. Content is one of graphic,
// nested items or text, in that order of precedence. The clip to the outline is popped before the
// stroke, which could otherwise not show outside it. A hand-off that is not set leaves its part
// undrawn, except the stroke, which falls back to `draw_stroke`.
void Renderer::draw_body(RasterContext& rc, const DrawCx& cx, const doc::Item& item, const geom::BezPath& outline,
                         const geom::Affine& xf, ShownOn shown) {
  const geom::Affine to_device = cx.xf * xf;
  draw_body_fill(rc, cx, item, outline, xf);

  if (item.graphic()) {
    const auto drawn = item.drawn_graphic(*cx.doc->assets);
    // `g` may refer into `drawn`, so `drawn` has to stay in scope until the hand-off has returned.
    const doc::Graphic& g = drawn ? *drawn : *item.graphic();
    rc.set_transform(to_device);
    rc.push_clip(outline, geom::FillRule::non_zero);
    // Lives to the end of this branch and so covers the hand-off below.
    cells::HiddenLayersScope layers(item.has_pdf_layer_override() ? std::optional(item.extras->pdf_hidden_layers) : std::nullopt);
    const auto region = g.clip_region();
    if (region) rc.push_clip(region->path, region->even_odd ? geom::FillRule::even_odd : geom::FillRule::non_zero);
    if (handoffs.graphic) handoffs.graphic(*this, rc, cx, item, g, xf);
    if (region) rc.pop();
    rc.pop();
  } else if (item.has_nested_items()) {
    rc.set_transform(to_device);
    rc.push_clip(outline, geom::FillRule::non_zero);
    for (const auto& [index, child] : item.shown_children()) draw_through_stack(rc, cx, *child, xf, shown);
    rc.pop();
  } else if (const auto* tf = item.text_frame()) {
    const auto comp = composition(cx, tf->story, shown);
    // Without a composition, or when it holds nothing for this frame, no text is drawn.
    if (const compose::FrameText* text = comp ? comp->frame(item.id) : nullptr) {
      if (tf->options.path) {
        if (handoffs.path_text) add_glyphs(handoffs.path_text(*this, rc, cx, item, comp, *text, xf));
      } else if (handoffs.text) {
        add_glyphs(handoffs.text(*this, rc, cx, item, comp, *text, xf * cx.doc->text_local(item)));
      }
    }
  }

  if (item.extras->form_field && !cx.options->preview) form_field_indicator(rc, item, to_device);

  if (!item.stroke->is_none()) {
    const bool multiply = overprints(cx, item.stroke->swatch, item.stroke->overprint, item.stroke->tint);
    if (multiply) rc.push_layer(Composite::source_over, Mix::multiply, 1);
    if (handoffs.stroke)
      handoffs.stroke(*this, rc, cx, item, outline, xf);
    else
      draw_stroke(*this, rc, cx, item, outline, xf);
    if (multiply) rc.pop();
  }
}

// `draw_through_stack` calls this, and nested items go back through it, so the recursion stays
// bounded. Every layer pushed here must be popped on the same path, or later items would land in
// it.
void Renderer::draw_item_inner(RasterContext& rc, const DrawCx& cx, const doc::Item& item,
                               const geom::Affine& parent, ShownOn shown) {
  if (hidden_by_options(cx, item)) return;
  const geom::Affine xf = parent * item.xf;
  const bool fast = is_fast(cx);
  // An opacity such as 0.9995 counts as opaque, which saves a layer.
  const bool mixes = item.opacity < 0.999f || item.blend != color::BlendMode::normal;
  static const std::function<void()> no_body = [] {};

  if (item.is_group()) {
    // Never culled as a whole: the members are.
    const bool layer = mixes || item.isolate || item.knockout;
    // Isolation and knockout need the layer even at full opacity with a normal blend.
    if (layer) rc.push_layer(Composite::source_over, blend_mode(item.blend), item.opacity);
    const bool feather = item.effects->gradient_feather.on && !fast;
    if (feather) rc.push_layer(Composite::source_over, Mix::normal, 1);
    for (const auto& [index, child] : item.shown_children()) {
      if (item.knockout && !child->hidden) {
        // The member replaces what the group drew beneath it.
        rc.set_transform(cx.xf * xf * child->xf);
        // `destination_out` erases what the group layer holds under the member's path. Knockout
        // forces that layer, so the erasing stops at the group's own drawing and does not reach
        // the page below.
        rc.push_layer(Composite::destination_out, Mix::normal, 1);
        rc.set_paint(SolidPaint{{0, 0, 0, 1}});
        rc.fill_path(child->path.to_bezpath(), geom::FillRule::non_zero);
        rc.pop();
      }
      draw_through_stack(rc, cx, *child, xf, shown);
    }
    // The mask runs once all members are in the feather layer, so it fades them as one picture.
    if (feather) {
      const geom::BezPath outline = item.path.to_bezpath();
      if (handoffs.effects)
        handoffs.effects({*this, rc, cx, item, outline, xf, EffectStage::gradient_mask, shown, no_body});
      rc.pop();
    }
    if (layer) rc.pop();
    return;
  }

  const bool effects = item.effects->any() && !fast;
  // The stroke reaches out in the item's own units, mitre tips and arrowheads included.
  const double reach = drawn_reach(*cx.doc, item);
  // The reach is added before the transform and therefore scales with the item; `grow` is added
  // after it, in the parent's target units. A text frame whose box is 200 by 100 grows by 2 + 200
  // / 4 + 36 = 88 on each side, before any effects. Too small a box would make drawing near the
  // edge of the view vanish.
  geom::Rect box = xf.transform_rect_bbox(item.inner_bounds().inflate(reach, reach));
  double grow = 2;
  if (item.is_text_frame()) grow += std::max(box.width(), box.height()) / 4 + 36;
  if (effects) grow += effect_outset(item);
  box = box.inflate(grow, grow);
  if (!rect_overlaps(box, cx.visible)) return;
  // Counts items that pass the culling test; groups have returned earlier.
  ++stats_.items;

  const geom::BezPath outline = item.corners->is_none() ? item.path.to_bezpath() : geom::corners::apply(item.path, item.corners);
  if (mixes) rc.push_layer(Composite::source_over, blend_mode(item.blend), item.opacity);
  if (!effects) {
    draw_body(rc, cx, item, outline, xf, shown);
  } else {
    const doc::Effects& e = *item.effects;
    const bool closed = item.path.is_closed();
    const std::function<void()> body = [&] { draw_body(rc, cx, item, outline, xf, shown); };
    auto stage = [&](EffectStage s, const std::function<void()>& b) {
      if (handoffs.effects) handoffs.effects({*this, rc, cx, item, outline, xf, s, shown, b});
    };
    // Switched on but with no width above zero, this feather would change nothing, so it asks for
    // no layer.
    const bool directional =
        e.directional_feather.on && std::any_of(e.directional_feather.widths.begin(), e.directional_feather.widths.end(),
                                                [](double w) { return w > 0; });
    // The order matters: the under stage comes before the mask layer and the inner stage after its
    // pop, so the masks act on the body alone. Without that layer, they would work on whatever was
    // already drawn beneath the item.
    stage(EffectStage::under, body);
    const bool mask_layer = directional || e.gradient_feather.on;
    if (mask_layer) rc.push_layer(Composite::source_over, Mix::normal, 1);
    // An open path, or a missing hand-off, gets the plain body, so the item still shows.
    if (e.feather > 0 && closed && handoffs.effects)
      stage(EffectStage::feathered_body, body);
    else
      body();
    if (directional) stage(EffectStage::directional, no_body);
    if (e.gradient_feather.on) stage(EffectStage::gradient_mask, no_body);
    if (mask_layer) rc.pop();
    if (closed) stage(EffectStage::inner, no_body);
  }
  if (mixes) rc.pop();
}

}  // namespace vt::render
