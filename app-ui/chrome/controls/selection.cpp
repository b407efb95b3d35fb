/*
 * Answers what is selected and what the document's errors are, without repeating the work on every
 * call. `sel_info`, `text_attrs` and `preflight_errors` share one pattern: compare the stored key
 * with the active state, return the stored answer on a match, else compute and store. The first
 * two keep their memo per thread and include the selection in the key, while the preflight memo is
 * shared by all threads behind a mutex and depends on the revision alone. The rest are small
 * layout, flag and command helpers that the sections call directly.
 */
#include "app-ui/chrome/controls/selection.h"

#include <imgui.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "app-ui/commands/menus/invoke.h"
#include "app-ui/kit/app_core.h"
#include "base/enum_names.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/item_batch.h"
#include "engine/cmd/preflight/preflight.h"
#include "engine/session.h"
#include "ui/memory.h"
#include "ui/response.h"

namespace vt::app_ui::panels {
namespace {

using Json = base::json::Value;

// Both boxes must have their smaller corner in x0, y0; a flipped one would give a wrong union.
geom::Rect rect_union(const geom::Rect& a, const geom::Rect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

/// The item's box on its spread: the placed graphic's own box when the content is selected, else
/// the visible or geometric bounds, mapped out of the enclosing groups.
geom::Rect spread_box(const geom::Affine& outer, const doc::Item& item, bool content, bool include_stroke) {
  // Transforms apply from right to left: the graphic's own, then the item's, then the groups'. The
  // stroke preference plays no part here, and an item without a graphic falls through to its
  // bounds even when the content is selected.
  if (const doc::Graphic* g = item.graphic(); g && content) {
    const geom::Rect natural{0.0, 0.0, g->size[0], g->size[1]};
    return (outer * item.xf * g->xf).transform_rect_bbox(natural);
  }
  return outer.transform_rect_bbox(include_stroke ? item.visible_bounds() : item.bounds());
}

// Reads the type through its JSON form, which may be a plain string or an object whose "kind" is
// the name; any other shape counts as "solid".
std::string stroke_type_name(const doc::StrokeType& type) {
  const Json v = base::json::to_value(type);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object()) {
    const auto k = v.find("kind");
    if (k != v.end() && k->is_string()) return k->get<std::string>();
  }
  return "solid";
}

template <class E>
std::string stored_name(E value) {
  return std::string(base::name_of(value));
}

// `value` is optional inside an optional memo, so a remembered "no summary" differs from having no
// memo and is not computed again.
struct SelMemo {
  std::uint64_t revision = 0;
  doc::Selection selection;
  bool include_stroke = false;
  std::optional<SelInfo> value;
};

struct AttrsMemo {
  std::uint64_t revision = 0;
  doc::Selection selection;
  std::optional<Json> value;
};

/// Interface thread only; a thread of its own (a test's) keeps its own memo.
thread_local std::optional<SelMemo> sel_memo;
thread_local std::optional<AttrsMemo> attrs_memo;
thread_local std::uint64_t sel_computes = 0;

// `valid` tells an empty memo from a stored one, since revision 0 with count 0 could also be a
// real answer.
struct PreflightMemo {
  bool valid = false;
  std::uint64_t revision = 0;
  std::size_t count = 0;
};
// Guards both the memo and the counter below; read or write them only while holding it.
std::mutex preflight_mutex;
PreflightMemo preflight_memo;
std::uint64_t preflight_checks = 0;

}  // namespace

std::optional<SelInfo> compute_sel_info(const engine::Session& session) {
  // 1.
  const engine::DocState* state = session.active();
  if (!state || state->selection.items.empty()) return std::nullopt;
  const doc::Document& d = *state->doc;
  const doc::Selection& sel = state->selection;
  const bool include_stroke = session.prefs.dimensions_include_stroke;
  // 2, 3.
  std::optional<geom::Rect> box;
  // Set by the first id that resolves to no item. The callback has no way to end the pass, so
  // later calls return at once, and one missing item voids the whole summary rather than shrinking
  // the box.
  bool missing = false;
  // One pass over the index in id order; only a group member needs its whole place for the
  // groups' transforms, and an item the pass cannot place is looked up as `item` finds it.
  doc::find_placed_each(d, sel.items, [&](std::size_t k, const std::optional<doc::PlacedItem>& placed) {
    if (missing) return;
    const doc::Item* item = placed ? placed->item : nullptr;
    geom::Affine outer;
    // An item placed at depth 1 keeps the default `outer`; a deeper or unplaced one takes the
    // slower lookup, which also yields the transform of its parents.
    if (!placed || placed->depth > 1) {
      const std::optional<doc::ItemLoc> loc = d.find(sel.items[k]);
      item = loc ? d.item_at(*loc) : d.item(sel.items[k]);
      if (loc) outer = d.parent_xf(*loc);
    }
    if (!item) {
      missing = true;
      return;
    }
    const geom::Rect r = spread_box(outer, *item, sel.content, include_stroke);
    box = box ? rect_union(*box, r) : r;
  });
  if (missing) return std::nullopt;
  // 4, 5.
  const doc::Item& first = *d.item(sel.items.front());
  const std::optional<doc::ItemLoc> loc = d.find(first.id);
  if (!loc) return std::nullopt;
  // The origin is asked for at the horizontal middle of the combined box, on the first item's
  // spread. A box from x 100 to 300 asks at 200; if the origin found there has x 50, the bounds
  // run from 50 to 250.
  const std::optional<geom::Point> origin = d.ruler_origin(loc->spread, (box->x0 + box->x1) / 2.0);
  if (!origin) return std::nullopt;
  // 6.
  SelInfo s;
  s.bounds = {box->x0 - origin->x, box->y0 - origin->y, box->x1 - origin->x, box->y1 - origin->y};
  s.count = sel.items.size();
  s.kind = first.default_label();
  s.fill_swatch = first.fill->swatch;
  s.stroke_swatch = first.stroke->swatch;
  s.stroke_type = stroke_type_name(first.stroke->kind);
  s.stroke_weight = first.stroke->weight;
  s.stroke_align = static_cast<std::uint8_t>(first.stroke->align);
  s.opacity = static_cast<double>(first.opacity);
  s.corner_shape = static_cast<std::uint8_t>(first.corners->corners[0].shape);
  s.corner_size = first.corners->corners[0].size;
  const doc::Graphic* graphic = first.graphic();
  // With the content selected the wrap shown is the graphic's own, otherwise the item's; the paint
  // and corner values above come from the item in both cases.
  const doc::TextWrap& wrap = graphic && sel.content ? graphic->wrap : *first.wrap;
  s.wrap_mode = base::name_of(wrap.mode);
  s.wrap_offsets = wrap.offsets;
  s.wrap_invert = wrap.invert;
  s.wrap_side = stored_name(wrap.side);
  s.wrap_contour = stored_name(wrap.contour);
  // Stays empty for anything but a text frame, so a reader can tell "no columns setting" from a
  // number.
  if (const doc::TextFrame* tf = first.text_frame()) s.columns = tf->options.columns;
  s.shadow = first.effects->drop_shadow.on;
  s.is_graphic = graphic != nullptr;
  s.is_text_frame = first.is_text_frame();
  s.locked = first.locked;
  return s;
}

std::optional<SelInfo> sel_info(const engine::Session& session) {
  const engine::DocState* state = session.active();
  if (!state) return std::nullopt;
  const bool stroke = session.prefs.dimensions_include_stroke;
  // The stroke preference belongs to the key because it changes the box without a new document
  // revision. The selection is compared last, after the cheap number and flag tests.
  if (sel_memo && sel_memo->revision == state->revision && sel_memo->include_stroke == stroke &&
      sel_memo->selection == state->selection)
    return sel_memo->value;
  ++sel_computes;
  sel_memo = SelMemo{state->revision, state->selection, stroke, compute_sel_info(session)};
  return sel_memo->value;
}

std::uint64_t sel_info_runs() noexcept { return sel_computes; }

std::optional<SelInfo> sel_info(const AppCore& app) { return sel_info(app.session); }

std::optional<Json> text_attrs(AppCore& app) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return std::nullopt;
  if (attrs_memo && attrs_memo->revision == state->revision && attrs_memo->selection == state->selection)
    return attrs_memo->value;
  const std::uint64_t revision = state->revision;
  // Revision and selection are copied before the query, which receives the application as mutable;
  // `state` is not read after it.
  doc::Selection selection = state->selection;
  std::optional<Json> value = menus::invoke::text_attrs(app, Json{{"mixed", true}});
  // A query changes nothing; should one have, the next call misses rather than keep this answer.
  const engine::DocState* after = std::as_const(app.session).active();
  if (after && after->revision == revision) attrs_memo = AttrsMemo{revision, std::move(selection), value};
  return value;
}

namespace {

// Works on a copy, so the remembered answer stays intact. For example, "chars" {"size": 12,
// "font": "A"} with "charsMixed" ["size", "leading"] becomes {"size": null, "font": "A",
// "leading": {"kind": "points"}}: a listed key is added even when the member lacks it. Entries
// that are not strings are skipped.
Json shown_member(const Json& attrs, std::string_view member, std::string_view mixed) {
  const auto it = attrs.is_object() ? attrs.find(member) : attrs.end();
  if (!attrs.is_object() || it == attrs.end() || !it->is_object()) return Json::object();
  Json out = *it;
  const auto list = attrs.find(mixed);
  if (list == attrs.end() || !list->is_array()) return out;
  for (const Json& key : *list) {
    if (!key.is_string()) continue;
    const std::string name = key.get<std::string>();
    out[name] = name == "leading" ? Json{{"kind", "points"}} : Json();
  }
  return out;
}

}  // namespace

Json shown_chars(const Json& attrs) { return shown_member(attrs, "chars", "charsMixed"); }
Json shown_para(const Json& attrs) { return shown_member(attrs, "para", "paraMixed"); }

std::size_t preflight_errors(AppCore& app) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return 0;
  // Held during the check itself, so a second thread asking meanwhile waits and then finds the
  // memo filled. The mutex is not recursive: nothing the check calls on this thread may come back
  // to `preflight_errors` or `preflight_runs`.
  const std::lock_guard hold(preflight_mutex);
  if (preflight_memo.valid && preflight_memo.revision == state->revision) return preflight_memo.count;
  const std::uint64_t revision = state->revision;
  std::size_t count = 0;
  for (const auto& issue : engine::cmd::preflight::check(app.session, 150.0))
    if (issue.severity == "error") ++count;
  ++preflight_checks;
  preflight_memo = {true, revision, count};
  return count;
}

std::uint64_t preflight_runs() noexcept {
  const std::lock_guard hold(preflight_mutex);
  return preflight_checks;
}

}  // namespace vt::app_ui::panels

namespace vt::app_ui::panels::properties {

using Json = base::json::Value;

// The flag is found by the id made from `key`, so reader and writer must pass the same text.
bool temp_bool(ui::Context& ui, std::string_view key, bool fallback) {
  const bool* v = ui.memory().temporary<bool>(ui::MemoryId::of(key));
  return v ? *v : fallback;
}

void set_temp_bool(ui::Context& ui, std::string_view key, bool value) {
  ui.memory().set_temporary(ui::MemoryId::of(key), value);
}

ui::Rect block(ui::Context& ui, float height) {
  if (!ui::in_pass(ui)) return {};
  // Read before the `Dummy`, which moves the cursor on. A negative available width is clamped to
  // 0, and outside a pass the rectangle is empty and no layout space is taken.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float w = std::max(0.0f, ImGui::GetContentRegionAvail().x);
  ImGui::Dummy({w, height});
  return {{at.x, at.y}, {at.x + w, at.y + height}};
}

geom::Unit units(const AppCore& app) {
  const engine::DocState* state = app.session.active();
  return state ? state->doc->settings.horizontal_units : geom::Unit::picas;
}

// The command's result is dropped, so a caller cannot learn from this call whether the edit took
// effect.
void send(AppCore& app, std::string_view id, Json params) { (void)app.run(id, std::move(params)); }

}  // namespace vt::app_ui::panels::properties
