/*
 * Supplies the table that ties each object command's id to its help text, availability test and
 * handler, and the helpers that handlers share for changing many items in one edit. A handler
 * built on `set_flag` resolves its targets, then runs one small change on each inside
 * `session.edit`; `all_flag` does the same for the document's spreads without looking at targets.
 * `lock`, `hide` and `set_flags` use the first, `unlock_all` and `show_all` the second. Neither
 * helper skips locked items, so commands that must respect locks filter with `unlocked`
 * themselves.
 */
#include "engine/cmd/object/object.h"

#include "base/json.h"

#include <fmt/format.h>

#include "engine/cmd/object/align.h"
#include "engine/cmd/object/arrange.h"
#include "engine/cmd/object/clipping.h"
#include "engine/cmd/object/content.h"
#include "engine/cmd/object/effects.h"
#include "engine/cmd/object/fitting.h"
#include "engine/cmd/object/paint.h"
#include "engine/cmd/object/path_edit.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/object/wrap.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::object {
namespace json = base::json;

// Builds a fresh list on each call. The parameter text in a row is help only: nothing here checks
// a request against it, and handlers read their parameters on their own. A parameter added to or
// renamed in a handler therefore has to be changed in its row as well. The ids also appear
// elsewhere as plain strings, such as `object.fit` in the fitting code and `object.reorder` in
// `opt_u64`, where they label errors, so renaming a command means changing those too.
std::vector<CommandSpec> specs() {
  // A row holds the shortcut or none, the id, the title, the menu path (empty for a command
  // without one), the help text, the availability test, the handler and two flags. Commands that
  // can work from an explicit id, or with nothing selected, such as `object.rename` and
  // `object.fill`, use `has_doc`; under `has_selection` they would be refused without a selection.
  // `transform.info` and `object.findByLabel`, which only report, pass false for both flags. The
  // number after each row is its position and has to be kept in step by hand.
  return {
      row(std::nullopt, "frame.create", "Create Frame", {}, R"~({spread?: index | {kind: doc|parent, index} (a parent spread: index into `parents` of document.inspect), rect: [x0,y0,x1,y1] (spread coords), shape?: rectangle|ellipse|polygon, content?: graphic|text|unassigned, sides?: 6, starInset?: 0–100 (%), text?: string, caret?: bool, vertical?: bool (text: a new vertical story)})~", has_doc, frame_create, true, true),  // 1
      row(std::nullopt, "line.create", "Create Line", {}, R"~({spread?, a: [x,y], b: [x,y]})~", has_doc, line_create, true, true),  // 2
      row(std::nullopt, "transform.move", "Move", {"Object", "Transform"}, R"~({dx, dy, copy?: bool, ids?, toSpread?, content?: bool (move the placed graphic or pasted-in items inside each frame; the frame stays. Default: whether the selection is content, when neither ids nor copy is given)} → {moved, ids: the objects moved (with copy, the copies)})~", has_selection, transform_move, true, true),  // 3
      row(std::nullopt, "transform.resize", "Resize", {}, R"~({from: rect, to: rect, content?: bool (scale content), distribute?: bool (Live Distribute: objects keep their size, their centres spread with the bounds), ids?})~", has_selection, transform_resize, true, true),  // 4
      row(std::nullopt, "transform.rotate", "Rotate", {"Object", "Transform"}, R"~({angle (degrees, CCW), ref?: 0..8 (reference point of the selection bounds, default 4: centre), ids?})~", has_selection, transform_rotate, true, true),  // 5
      row(std::nullopt, "transform.scale", "Scale", {"Object", "Transform"}, R"~({sx, sy, ids?} (about the selection centre))~", has_selection, transform_scale, true, true),  // 6
      row("Cmd+Alt+3", "transform.again", "Transform Again", {"Object", "Transform Again"}, R"~({individually?: bool, sequence?: bool, ids?} — repeat the last transform (or the whole sequence applied to this selection), on the selection as a whole or on each object about its own centre)~", has_selection, transform_again, true, true),  // 7
      row(std::nullopt, "transform.clear", "Clear Transformations", {"Object", "Transform"}, R"~({ids?} — remove rotation, shear and scaling (the object keeps its centre))~", has_selection, clear_transformations, true, true),  // 8
      row(std::nullopt, "transform.shear", "Shear", {"Object", "Transform"}, R"~({angle (degrees), ref?: 0..8 (reference point of the selection bounds, default 4: centre), ids?})~", has_selection, transform_shear, true, true),  // 9
      row(std::nullopt, "object.matchAttributes", "Apply Attributes (Eyedropper)", {}, R"~({from: id, ids?} — copy fill, stroke, corners, opacity, effects, wrap)~", has_selection, match_attributes, true, true),  // 10
      row(std::nullopt, "transform.flip", "Flip", {"Object", "Transform"}, R"~({axis: horizontal|vertical, ref?: 0..8 (reference point of the selection bounds, default 4: centre), ids?})~", has_selection, transform_flip, true, true),  // 11
      row(std::nullopt, "transform.set", "Transform Panel", {}, R"~({x?, y? (measured from the rulers' zero point, view.zeroPoint), width?, height?, scaleX? (%), scaleY? (%), rotation? (°), shear? (°), ref?: 0..8, ids?, content?: bool (the placed graphic inside each frame; the frame stays. Default: whether the selection is content, when no ids are given), bounds?: [x0, y0, x1, y1] (content: the graphic's new bounds on the spread, as its handles drag it)} — reference-point based geometry; rotation and shear are absolute (Transformations are Totals decides whether nested objects measure them on the pasteboard))~", has_selection, transform_set, true, true),  // 12
      row(std::nullopt, "transform.info", "Transform Values", {}, R"~({ids?, content?: bool} → {scaleX, scaleY (%), rotation, shear (°), content?: the same for a placed graphic} of the first target)~", has_selection, transform_info, false, false),  // 13
      row(std::nullopt, "object.arrange", "Arrange", {"Object", "Arrange"}, R"~({to: front|forward|backward|back, ids?})~", has_selection, arrange, true, true),  // 14
      row("Cmd+Shift+]", "object.bringToFront", "Bring to Front", {"Object", "Arrange"}, R"~({})~", has_selection, bring_to_front, true, true),  // 15
      row("Cmd+]", "object.bringForward", "Bring Forward", {"Object", "Arrange"}, R"~({})~", has_selection, bring_forward, true, true),  // 16
      row("Cmd+[", "object.sendBackward", "Send Backward", {"Object", "Arrange"}, R"~({})~", has_selection, send_backward, true, true),  // 17
      row("Cmd+Shift+[", "object.sendToBack", "Send to Back", {"Object", "Arrange"}, R"~({})~", has_selection, send_to_back, true, true),  // 18
      row("Cmd+G", "object.group", "Group", {"Object"}, R"~({ids?})~", can_group, group, true, true),  // 19
      row("Cmd+Shift+G", "object.ungroup", "Ungroup", {"Object"}, R"~({ids?})~", has_selection, ungroup, true, true),  // 20
      row("Cmd+L", "object.lock", "Lock", {"Object"}, R"~({ids?})~", has_selection, lock, true, true),  // 21
      row("Cmd+Alt+L", "object.unlockAll", "Unlock All on Spread", {"Object"}, R"~({})~", has_doc, unlock_all, true, true),  // 22
      row("Cmd+3", "object.hide", "Hide", {"Object"}, R"~({ids?})~", has_selection, hide, true, true),  // 23
      row("Cmd+Alt+3", "object.showAll", "Show All on Spread", {"Object"}, R"~({})~", has_doc, show_all, true, true),  // 24
      row(std::nullopt, "object.setFlags", "Set Visibility / Lock", {}, R"~({ids: [id], hidden?: bool, locked?: bool} — Layers panel eye/lock per object)~", has_doc, set_flags, true, true),  // 25
      row(std::nullopt, "object.fill", "Fill", {}, R"~({swatch? (a swatch's name, e.g. [Paper]), tint?: 0..1, ids?} — at least one; a tint alone keeps each object's own swatch (the Swatches panel's Tint field). With nothing selected: the fill of new shapes)~", has_doc, fill, true, true),  // 26
      row(std::nullopt, "object.swapFillStroke", "Swap Fill and Stroke", {}, R"~({ids?} — each object's fill and stroke colours (and tints) trade places; locked objects stay as they are. With nothing selected: those of new shapes)~", has_doc, swap_fill_stroke, true, true),  // 27
      row(std::nullopt, "object.defaultFillStroke", "Default Fill and Stroke", {}, R"~({ids?} — no fill and a black stroke; locked objects stay as they are. With nothing selected: for new shapes)~", has_doc, default_fill_stroke, true, true),  // 28
      row(std::nullopt, "object.stroke", "Stroke", {}, R"~({swatch?, tint?, weight?, align?: center|inside|outside, type?: {kind: solid|dashed|dotted|thickThin|thinThick|thinThin|thickThick|thinThickThin|thickThinThick|wavy|hashed|stripes|style, pattern?: [dash, gap, …] (dashed: required, points), bands?: [[start, width], …] (stripes: required, fractions of stroke weight), name?: string (style: required, document stroke style name)} (other kinds take no extra fields; unknown type fields are errors), cap?: butt|round|projecting, join?: miter|round|bevel, miterLimit?, start?, end?: none|simple|simpleWide|triangle|triangleWide|barbed|curved|circle|circleSolid|square|squareSolid|bar, gapSwatch?, gapTint?, gapOverprint?: bool, ids?})~", has_doc, stroke, true, true),  // 29
      row(std::nullopt, "object.opacity", "Opacity", {}, R"~({opacity: 0..1, blend?: normal|multiply|…, ids?})~", has_selection, opacity, true, true),  // 30
      row("Cmd+Alt+M", "object.dropShadow", "Drop Shadow", {"Object", "Effects"}, R"~({on?: bool, distance?, angle?, globalLight?: bool, opacity?, size?, spread? (%), color? (swatch), ids?})~", has_selection, drop_shadow, true, true),  // 31
      row(std::nullopt, "object.innerShadow", "Inner Shadow", {"Object", "Effects"}, R"~({on?: bool, distance?, angle?, globalLight?: bool, opacity?, size?, choke? (%), color?, ids?})~", has_selection, inner_shadow, true, true),  // 32
      row(std::nullopt, "object.outerGlow", "Outer Glow", {"Object", "Effects"}, R"~({on?: bool, opacity?, size?, spread? (%), color?, ids?})~", has_selection, outer_glow, true, true),  // 33
      row(std::nullopt, "object.exportOptions", "Object Export Options…", {"Object"}, R"~({ids?, artifact?: bool (tagged PDF decoration), rasterize?: bool (EPUB/HTML image), align?: left|center|right|"", pageBreakBefore?: bool, altText?})~", has_selection, export_options, true, true),  // 34
      row(std::nullopt, "object.innerGlow", "Inner Glow", {"Object", "Effects"}, R"~({on?: bool, opacity?, size?, choke? (%), center?: bool (glow from the centre), color?, ids?})~", has_selection, inner_glow, true, true),  // 35
      row(std::nullopt, "object.bevel", "Bevel and Emboss", {"Object", "Effects"}, R"~({on?: bool, size?, depth? (%), angle?, globalLight?: bool, highlight?, highlightOpacity?, shadow?, shadowOpacity?, ids?})~", has_selection, bevel, true, true),  // 36
      row(std::nullopt, "object.satin", "Satin", {"Object", "Effects"}, R"~({on?: bool, opacity?, angle?, distance?, size?, invert?: bool, color?, ids?})~", has_selection, satin, true, true),  // 37
      row(std::nullopt, "object.directionalFeather", "Directional Feather", {"Object", "Effects"}, R"~({on?: bool, widths?: [top, left, bottom, right] | number, ids?})~", has_selection, directional_feather, true, true),  // 38
      row(std::nullopt, "object.effects", "Effects", {}, R"~({effects?: {dropShadow?: {on?, color?, opacity?, angle?, globalLight?, distance?, size?, spread?}, innerShadow?, outerGlow?, innerGlow? {on?, color?, opacity?, size?, choke?, center?, mode? (blend mode: Screen, Multiply, …; Screen by default), technique?: softer|precise}, bevel?, satin?, feather? (width), featherOptions? {choke? (%), corners?: sharp|rounded|diffused}, directionalFeather?, gradientFeather?} (the fields given replace the object's, as the Effects dialog sets them), opacity?: 0..1, blend?, globalLight? (the document's global light angle, as an Angle field with Use Global Light sets it), ids?} — every effect at once, one undo step)~", has_selection, effects_all, true, true),  // 39
      row(std::nullopt, "object.feather", "Basic Feather", {"Object", "Effects"}, R"~({width (0 = off), ids?})~", has_selection, feather, true, true),  // 40
      row(std::nullopt, "object.content", "Content", {"Object", "Content"}, R"~({type: graphic|text|unassigned, ids?})~", has_selection, content_type, true, true),  // 41
      row("Cmd+B", "object.textFrameOptions", "Text Frame Options…", {"Object"}, R"~({columns?, gutter?, inset?: number|[t,l,b,r] (null keeps that side), verticalJustification?: top|center|bottom|justify, columnsKind?: fixedNumber|fixedWidth, columnWidth? (pt, Fixed Width), firstBaseline?: ascent|capHeight|leading|xHeight|emboxHeight|fixed, firstBaselineMin? (pt), autoSize?: off|heightOnly|widthOnly|heightAndWidth|heightAndWidthProportionally, autoSizeReference?: topLeft|topCenter|topRight|leftCenter|center|rightCenter|bottomLeft|bottomCenter|bottomRight (the point that stays put), useMinimumHeight?: bool, minimumHeight? (pt), useMinimumWidth?: bool, minimumWidth? (pt), noLineBreaks?: bool, ignoreWrap?, balanceColumns?, columnRule?: bool, columnRuleWeight? (pt), columnRuleColor? (swatch name), columnRuleTint? (0..1), columnRuleOffset? (pt, horizontal), columnRuleTopInset? (pt), columnRuleBottomInset? (pt), baselineGrid?: {start? (pt), increment? (pt), relativeTo?: page|margin|frame|inset} (the frame's custom baseline grid; fields not given keep the frame's, or come from the document grid; null turns it off), vertical?: bool (sets the story direction of the frames' stories, as Type ▸ Story Direction), ids?})~", has_selection, text_frame_options, true, true),  // 42
      row(std::nullopt, "object.cornerOptions", "Corner Options…", {"Object"}, R"~({shape: none|rounded|inverseRounded|inset|bevel|fancy, size, corners?: [{shape, size} | null] (4 entries in path order: top-left, top-right, bottom-right, bottom-left; replaces shape and size; null keeps that corner of each object), ids?})~", has_selection, corner_options, true, true),  // 43
      row("Cmd+Alt+W", "object.textWrap", "Text Wrap", {"Window"}, R"~({mode?: none|boundingBox|contour|jumpObject|jumpToNextColumn (boundingBox when absent, unless side or contour is given; null or those: each object's own, unchanged), offset?: number|[t,l,b,r] (a null side keeps each object's own), invert?: bool, side?: bothSides|leftSide|rightSide|towardsSpine|awayFromSpine|largestArea, contour?: boundingBox|graphicFrame|sameAsClipping, content?: bool (the placed graphic instead of its frame; default: whether the selection is the frame's content), ids?}; offset or contour drops an imported custom wrap boundary)~", has_selection, text_wrap, true, true),  // 44
      row(std::nullopt, "object.fit", "Fitting", {"Object", "Fitting"}, R"~({mode: fillProportionally (preserves aspect ratio, covers frame, clips overflow)|fitProportionally (preserves aspect ratio, shows whole image, may leave empty space)|fitContentToFrame (stretches content to frame)|centerContent (keeps current size, positions at fitting alignment)|fitFrameToContent (resizes frame to content), axis?: both|height|width (frame-local sides Fit Frame to Content moves; default both), ids?} — locked objects and objects on locked layers are left as they are)~", has_selection, fit, true, true),  // 45
      row(std::nullopt, "object.fittingOptions", "Frame Fitting Options…", {"Object", "Fitting"}, R"~({autoFit?: bool, fitting?: none|fillProportionally|fitProportionally|fitContentToFrame|centerContent, align?: 0..8 (reference point, 4 = centre), crop?: n | [t, l, b, r] (negative adds space), ids?})~", has_selection, fitting_options, true, true),  // 46
      row(std::nullopt, "object.clearFittingOptions", "Clear Frame Fitting Options", {"Object", "Fitting"}, R"~({ids?} — the frames' fitting options back to the defaults: no auto-fit, no crop amounts, the centre reference point; the content stays where it is)~", has_selection, clear_fitting_options, true, true),  // 47
      row(std::nullopt, "object.rename", "Rename", {}, R"~({id | ids?, name})~", has_doc, rename, true, true),  // 48
      row("Cmd+Alt+U", "edit.stepAndRepeat", "Step and Repeat…", {"Edit"}, R"~({count?: 1..1000, dx?, dy?, rows?, columns?, ids?} — copies of the selection (or ids) offset by (dx, dy); with rows/columns, a grid of at most 1000 cells, and at most 1000 item copies including group contents → {created, ids: the copies})~", has_selection, step_and_repeat, true, true),  // 49
      row(std::nullopt, "path.create", "Create Path", {}, R"~({spread?, anchors: [{p:[x,y], in?:[x,y], out?:[x,y]}], closed?: bool})~", has_doc, path_create, true, true),  // 50
      row(std::nullopt, "path.appendAnchor", "Add Anchor", {}, R"~({id, anchor: {p, in?, out?} (spread coords), subpath?: index (default the last), at?: end|start (default end)} — after the subpath's last anchor, or before its first with `at: start`)~", has_doc, path_append, true, true),  // 51
      row(std::nullopt, "path.setAnchor", "Set Anchor", {}, R"~({id, subpath?: index (default the last), anchor: index|"first"|"last", p?, in?, out? (spread coords)} — moves an anchor or its direction lines; with both lines given and collinear it becomes smooth)~", has_doc, path_set_anchor, true, true),  // 52
      row(std::nullopt, "path.reverse", "Reverse Path", {"Object", "Paths"}, R"~({ids?, subpath?: index (only that subpath of the first target)} — the anchors run the other way (the end point becomes the start))~", has_selection, path_reverse, true, true),  // 53
      row(std::nullopt, "path.close", "Close Path", {"Object", "Paths"}, R"~({id, subpath?: index (default every subpath)})~", has_doc, path_close, true, true),  // 54
      row(std::nullopt, "path.moveAnchors", "Move Anchors", {}, R"~({id, anchors: [[subpath, index]], dx, dy, handle?: in|out})~", has_doc, path_move_anchors, true, true),  // 55
      row(std::nullopt, "object.align", "Align", {"Window", "Object & Layout", "Align"}, R"~({edge: left|hcenter|right|top|vcenter|bottom, to?: selection|keyObject|margins|page|spread (default: keyObject while a key object is set), ids?})~", has_selection, align, true, true),  // 56
      row(std::nullopt, "object.distribute", "Distribute", {"Window", "Object & Layout", "Align"}, R"~({axis: horizontal|vertical, by?: centers|spacing, spacing?: points, ids?})~", has_selection, distribute, true, true),  // 57
      row(std::nullopt, "tool.polygonSettings", "Polygon Settings…", {}, R"~({sides?: 3–100, starInset?: 0–100 (%)} → the settings new polygons use)~", always, polygon_settings, true, false),  // 58
      row(std::nullopt, "gap.move", "Move Gap", {}, R"~({at: [x, y] (spread), delta?: pt | dx? | dy?: a drag (the part along the gap's axis counts), spread?} — Gap tool: the gap at `at` between objects (or an object and the page edge) moves by `delta`; the objects on both sides resize → {axis, changed})~", has_doc, gap_move, true, true),  // 59
      row(std::nullopt, "frame.grid", "Gridify", {}, R"~({rect, cols, rows, gutter? (pt, 12), shape?, content?, spread?, sides?, starInset?, text?, vertical?} — a grid of frames filling `rect` (frame tools: arrow keys while dragging))~", has_doc, frame_grid, true, true),  // 60
      row(std::nullopt, "object.clippingPath", "Clipping Path…", {"Object", "Clipping Path"}, R"~({type?: alpha|edges (default alpha), threshold?: 0–255 (alpha: opaque above; edges: darker than 255 − threshold counts; default 25), tolerance?: px (2), ids?} — traces the placed graphic and makes the outline the frame (Convert Clipping Path to Frame))~", has_selection, clipping_path, true, true),  // 61
      row(std::nullopt, "object.clippingPathOptions", "Clipping Path Options…", {"Object", "Clipping Path"}, R"~({type?: none, invert?: bool, includeInsideEdges?: bool, ids?} — without type, invert or includeInsideEdges, reports each selected graphic's clipping path ({items: [{id, type: none|detectEdges|alphaChannel|photoshopPath|userModifiedPath, anchors, invert, includeInsideEdges, threshold, tolerance, inset, sourceName}]}); type none removes it, invert shows the graphic outside it instead of inside)~", has_selection, clipping_path_options, true, true),  // 62
      row(std::nullopt, "object.primaryTextFrame", "Primary Text Frame", {"Object"}, R"~({on?: bool (default: toggle), ids?} — the selected text frame's story becomes the primary story (Smart Text Reflow adds and removes pages for it))~", has_selection, primary_text_frame, true, true),  // 63
      row(std::nullopt, "object.attributes", "Attributes", {"Window", "Output", "Attributes"}, R"~({overprintFill?, overprintStroke?, overprintGap?, nonprinting?: bool, ids?} — Attributes panel)~", has_selection, attributes, true, true),  // 64
      row(std::nullopt, "object.globalLight", "Global Light…", {"Object", "Effects"}, R"~({angle} — the light angle shared by shadows that use Global Light)~", has_doc, global_light, true, true),  // 65
      row(std::nullopt, "object.label", "Script Label", {"Window", "Utilities", "Script Label"}, R"~({label, ids?} — free text scripts and agents can find objects by)~", has_selection, label, true, true),  // 66
      row(std::nullopt, "object.altText", "Object Export Options", {"Object"}, R"~({text, ids?} — alternative text for tagged PDF and EPUB)~", has_selection, alt_text, true, true),  // 67
      row(std::nullopt, "object.transparencyGroup", "Group Transparency", {}, R"~({isolate?: bool, knockout?: bool, ids?} — Effects panel: Isolate Blending, Knockout Group)~", has_selection, transparency_group, true, true),  // 68
      row(std::nullopt, "object.findByLabel", "Find by Script Label", {}, R"~({label} → ids of objects whose label is `label`)~", has_doc, find_by_label, false, false),  // 69
      row(std::nullopt, "object.setLayer", "Move to Layer", {}, R"~({layer, ids?} — a group member moves its whole top-level group)~", has_selection, set_layer, true, true),  // 70
      row(std::nullopt, "object.reorder", "Reorder Objects", {}, R"~({ids?, above?: id | below?: id | index?: n (0 = top of the layer), layer?} — moves the objects (siblings on one spread) in the stacking order: in front of `above` or behind `below` (onto that object's layer), or to `index` in `layer` counted from the top (default: the first object's layer, index 0). Group members stay in their group. Leaves the document (and undo history) alone when nothing would change.)~", has_doc, reorder, true, true),  // 71
  };
}

// [SECTION] Targeting and the generic appliers

CmdResult set_flag(Session& session, const json::Value& params, const ItemChange& change, bool clear_selection) {
  // 1.
  auto ids = targets(session, params);
  // Returns before the edit begins, so a request whose targets cannot be resolved changes nothing.
  // Past this point every target gets the change, locked or not, which is what lets `set_flags`
  // unlock an object. The reported `changed` is the number of targets, not of items whose value
  // differed: locking three objects of which two were already locked reports 3.
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 3.
    for (const doc::ItemId id : *ids)
      (void)d.update_item(id, change);
    // 4.
    if (clear_selection) selection = doc::Selection{};
    // 5.
    return json::Value{{"changed", ids->size()}};
  });
}

// Applies one change to the top-level items on the document's spreads, whatever is selected. Items
// inside a group are not visited one by one, and neither are those on parent spreads. Unlike
// `set_flag` it takes no parameters, leaves the selection alone and reports no count.
CmdResult all_flag(Session& session, const ItemChange& change) {
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Goes by index because write access to a spread is asked for by position through
    // `spread_mut`. Each item is then opened with `make_mut` and handed to `change` even if it
    // already has the wanted value.
    for (std::size_t i = 0; i < d.spreads->size(); ++i)
      for (auto& item : d.spread_mut(i).items.all_mut()) change(item.make_mut());
    return ok();
  });
}

// Tells a command whether to act on defaults instead of on objects, as the help for `object.fill`
// describes for new shapes. There are three outcomes to keep apart: an error without a document,
// false when something is targeted, and true when nothing is. A caller has to test for the error
// before it reads the boolean.
std::expected<bool, EngineError> nothing_targeted(const Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // The presence of the key decides, not its content. A request with `ids` set to an empty list is
  // still an explicit target, so it gives false and does not fall through to the defaults for new
  // shapes.
  if (params.is_object() && (params.contains("ids") || params.contains("id"))) return false;
  const doc::Selection& selection = (*state)->selection;
  // A text selection or a selection of table cells counts as a target even though no item is
  // listed. Testing `items` alone would send a command to the defaults while the user has text
  // selected.
  return selection.items.empty() && !selection.text && !selection.cells;
}

// The shared rule for whether an item may be edited: its own lock is off and its layer is not
// locked. It looks at this item alone, so a member of a locked group whose own flag is off passes
// unless its layer is locked. `editable_targets` in the fitting code and `has_editable_selection`
// both rely on it.
bool unlocked(const doc::Document& document, const doc::Item& item) {
  if (item.locked) return false;
  // The first layer with the item's id settles the answer, and the search stops there. An unlocked
  // item on a locked layer gives false.
  for (const doc::Layer& layer : document.layers)
    if (layer.id == item.layer) return !layer.locked;
  // An item whose layer is not in the document's list counts as unlocked, since there is no layer
  // lock to hold it.
  return true;
}

// An availability test like `has_selection`: none means the command may run, and a string is the
// reason it may not. The reason from `has_selection` is passed on unchanged, so an empty selection
// is not reported as a locked one.
std::optional<std::string> has_editable_selection(const Session& session) {
  // 1.
  if (auto refused = has_selection(session)) return refused;
  // 2.
  const DocState& state = *session.active();
  // One editable object is enough. With three objects selected and two of them locked, the command
  // is available, so it still has to skip the locked ones when it runs. Ids that no longer name an
  // item are passed over and do not count as editable.
  for (const doc::ItemId id : state.selection.items)
    if (const doc::Item* item = state.doc->item(id); item && unlocked(*state.doc, *item)) return std::nullopt;
  // 3.
  return "the selected objects are locked";
}

// Reads an optional index or id and keeps three results apart: none when it was not given, the
// number when it is valid, and an error when it was given but is unusable. Unlike `flag`, which
// ignores a value of the wrong type, this refuses it, so a mistyped position does not quietly turn
// into the default one.
std::expected<std::optional<std::uint64_t>, EngineError> opt_u64(const json::Value& params, std::string_view key) {
  if (!params.is_object() || !params.contains(key)) return std::nullopt;
  // The key is turned into a `std::string` for the lookup because it arrives as a `string_view`.
  const json::Value& v = params[std::string(key)];
  // An explicit null means the same as leaving the key out, so a caller can send every field and
  // blank the ones it does not use.
  if (v.is_null()) return std::nullopt;
  if (is_index(v)) return v.get<std::uint64_t>();
  // The error is labelled `object.reorder` whichever command calls this, so another command using
  // the helper would report its errors under that name.
  return std::unexpected(bad("object.reorder", fmt::format("{} must be a non-negative integer", key)));
}

// [SECTION] Lock and visibility

CmdResult lock(Session& session, const json::Value& params) {
  // Passing true clears the whole selection in the same edit, so the objects just locked do not
  // stay selected. Locking an object twice has no further effect.
  return set_flag(session, params, [](doc::Item& item) { item.locked = true; }, true);
}

// Clears the selection as `lock` does, so that no hidden object is left selected for the next
// command to act on. The `locked` flag is not touched: an object that is both locked and hidden is
// still locked once it is shown again.
CmdResult hide(Session& session, const json::Value& params) {
  return set_flag(session, params, [](doc::Item& item) { item.hidden = true; }, true);
}

// Clears the items' own flags only. Layer locks stay, so an item on a locked layer still fails
// `unlocked` afterwards. The parameters are ignored, because the change does not depend on ids or
// on the selection.
CmdResult unlock_all(Session& session, const json::Value&) {
  return all_flag(session, [](doc::Item& item) { item.locked = false; });
}

// The counterpart of `hide`, but for all the items that `all_flag` reaches instead of chosen
// targets. It leaves `locked` alone, so showing everything does not make locked objects editable.
CmdResult show_all(Session& session, const json::Value&) {
  return all_flag(session, [](doc::Item& item) { item.hidden = false; });
}

// Sets either flag, or both, on the targets in a single edit. It is the way to show or unlock
// particular objects, since `lock` and `hide` only turn their flags on and the commands that turn
// them off work on the whole document.
CmdResult set_flags(Session& session, const json::Value& params) {
  // 1.
  const auto flag = [&](const char* key) -> std::optional<bool> {
    // A value of the wrong type is treated as not given, so `hidden` set to 1 or to the text
    // "true" changes nothing and raises no error.
    if (!params.is_object() || !params.contains(key) || !params[key].is_boolean()) return std::nullopt;
    return params[key].get<bool>();
  };
  // The optional keeps "not given" apart from false. Given only `locked`, the change must leave
  // each item's `hidden` as it was instead of showing it.
  const std::optional<bool> hidden = flag("hidden");
  const std::optional<bool> locked = flag("locked");
  // 2., 3.
  const bool clear = hidden.value_or(false) || locked.value_or(false);
  return set_flag(
      session, params,
      [&](doc::Item& item) {
        // The change holds references to this function's locals, so it must finish running before
        // the function returns.
        if (hidden) item.hidden = *hidden;
        if (locked) item.locked = *locked;
      },
      clear);
}

}  // namespace vt::engine::cmd::object
