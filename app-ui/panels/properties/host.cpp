#include "app-ui/panels/properties/host.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/response.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "app-ui/app/app.h"
#include "app-ui/canvas/view.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/properties/appearance.h"
#include "app-ui/panels/properties/guide.h"
#include "app-ui/panels/properties/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/panels/properties/text/character.h"
#include "app-ui/panels/properties/text/paragraph.h"
#include "app-ui/panels/properties/transform.h"
#include "app-ui/panels/properties/wrap.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/enum_names.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/item_batch.h"
#include "engine/cmd/preflight/preflight.h"
#include "engine/session.h"
#include "ui/docking/render/renderer.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels {
namespace {

using Json = base::json::Value;

geom::Rect rect_union(const geom::Rect& a, const geom::Rect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

/// The item's box on its spread: the placed graphic's own box when the content is selected, else
/// the visible or geometric bounds, mapped out of the enclosing groups.
geom::Rect spread_box(const geom::Affine& outer, const doc::Item& item, bool content, bool include_stroke) {
  if (const doc::Graphic* g = item.graphic(); g && content) {
    const geom::Rect natural{0.0, 0.0, g->size[0], g->size[1]};
    return (outer * item.xf * g->xf).transform_rect_bbox(natural);
  }
  return outer.transform_rect_bbox(include_stroke ? item.visible_bounds() : item.bounds());
}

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

struct PreflightMemo {
  bool valid = false;
  std::uint64_t revision = 0;
  std::size_t count = 0;
};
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
  bool missing = false;
  // One pass over the index in id order; only a group member needs its whole place for the
  // groups' transforms, and an item the pass cannot place is looked up as `item` finds it.
  doc::find_placed_each(d, sel.items, [&](std::size_t k, const std::optional<doc::PlacedItem>& placed) {
    if (missing) return;
    const doc::Item* item = placed ? placed->item : nullptr;
    geom::Affine outer;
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
  const doc::TextWrap& wrap = graphic && sel.content ? graphic->wrap : *first.wrap;
  s.wrap_mode = base::name_of(wrap.mode);
  s.wrap_offsets = wrap.offsets;
  s.wrap_invert = wrap.invert;
  s.wrap_side = stored_name(wrap.side);
  s.wrap_contour = stored_name(wrap.contour);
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
  doc::Selection selection = state->selection;
  std::optional<Json> value = menus::invoke::text_attrs(app, Json{{"mixed", true}});
  // A query changes nothing; should one have, the next call misses rather than keep this answer.
  const engine::DocState* after = std::as_const(app.session).active();
  if (after && after->revision == revision) attrs_memo = AttrsMemo{revision, std::move(selection), value};
  return value;
}

namespace {

/// The document and page sections still draw over the main-window object, which the core is.
VellumtroveApp& main_window(properties::SectionCall& c) { return dynamic_cast<VellumtroveApp&>(c.app); }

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
namespace {

using Json = base::json::Value;

constexpr std::array<std::string_view, k_section_count> k_section_names{
    "text_style", "text_appearance", "character", "paragraph", "bullets", "text_quick_actions",
    "transform",  "appearance",      "align",     "flex",      "pathfinder", "text_frame",
    "frame_fitting", "wrap",         "object_quick_actions", "guide", "page", "document"};

/// The band text of an item kind.
std::string_view kind_band(std::string_view kind) {
  if (kind == "<line>") return "Line";
  if (kind == "<group>") return "Group";
  if (kind == "<image>") return "Image";
  if (kind == "<ellipse>") return "Ellipse";
  if (kind == "<polygon>") return "Polygon";
  if (kind == "<rectangle>") return "Rectangle";
  if (kind == "<text frame>") return "Text Frame";
  return "Path";
}

// The band texts, for the template.
[[maybe_unused]] constexpr std::string_view k_band_texts[] = {
    TR_NOOP("Characters"), TR_NOOP("Ruler Guide"), TR_NOOP("No Selection"), TR_NOOP("Multiple Objects"),
    TR_NOOP("Line"),       TR_NOOP("Image"),       TR_NOOP("Ellipse"),      TR_NOOP("Polygon"),
    TR_NOOP("Rectangle"),  TR_NOOP("Text Frame"),  TR_NOOP("Path"),         TR_NOOP("Transform"),
    TR_NOOP("Appearance"), TR_NOOP("Character"),   TR_NOOP("Paragraph"),    TR_NOOP("Bullets and Numbering"),
    TR_NOOP("Quick Actions"), TR_NOOP("Align"),    TR_NOOP("Zoze Vuzeda"),  TR_NOOP("Pathfinder"),
    TR_NOOP("Frame Fitting"), TR_NOOP("Text Wrap")};

bool stand_in(SectionCall&) { return false; }

/// The five fitting buttons and Options in one row, Auto-Fit below.
bool frame_fitting(SectionCall& c) {
  struct Fit {
    std::string_view icon, tip, mode;
  };
  static constexpr Fit k_fits[] = {
      {"fit-fill", TR_NOOP("Fill Frame Proportionally"), "fillProportionally"},
      {"fit-prop", TR_NOOP("Fit Content Proportionally"), "fitProportionally"},
      {"fit-content", TR_NOOP("Fit Content to Frame"), "fitContentToFrame"},
      {"fit-frame", TR_NOOP("Fit Frame to Content"), "fitFrameToContent"},
      {"fit-center", TR_NOOP("Center Content"), "centerContent"},
  };
  std::optional<std::string_view> mode;
  bool options = false;
  {
    const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{8.0f, 5.0f});
    for (std::size_t k = 0; k < std::size(k_fits); ++k) {
      if (k > 0) ImGui::SameLine();
      if (widgets::icon_toggle(c.ui, k_fits[k].icon, false, c.app.tr(k_fits[k].tip)).clicked) mode = k_fits[k].mode;
    }
    ImGui::SameLine();
    options = widgets::outline_button(c.ui, c.app.tr("Options"), 64.0f).clicked;
  }
  if (mode) send(c.app, "object.fit", Json{{"mode", *mode}});
  if (options) menus::invoke::activate(c.app, "app.fittingOptions", Json());
  bool auto_fit = false;
  if (const engine::DocState* state = std::as_const(c.app.session).active(); state && !state->selection.items.empty())
    if (const doc::Item* item = state->doc->item(state->selection.items.front()))
      if (const doc::Graphic* g = item->graphic()) auto_fit = g->auto_fit != doc::Fitting::none;
  if (widgets::checkbox(c.ui, c.app.tr("Auto-Fit"), auto_fit).changed)
    send(c.app, "object.fittingOptions", Json{{"autoFit", auto_fit}});
  return false;
}

SectionFn built_in(Section s) {
  switch (s) {
    case Section::transform:
      return [](SectionCall& c) {
        if (c.info) object::transform_section(c.app, c.ui, *c.info);
        return false;
      };
    case Section::appearance:
      return [](SectionCall& c) {
        if (c.info) object::appearance_section(c.app, c.ui, *c.info);
        return false;
      };
    case Section::guide: return [](SectionCall& c) { object::guide_section(c.app, c.ui); return false; };
    case Section::wrap:
      return [](SectionCall& c) {
        if (c.info) object::wrap_section(c.app, c.ui, *c.info);
        return false;
      };
    case Section::frame_fitting: return frame_fitting;
    case Section::character: return [](SectionCall& c) { text::character_section(c.app, c.ui); return false; };
    case Section::paragraph: return [](SectionCall& c) { text::paragraph_section(c.app, c.ui); return false; };
    case Section::bullets: return [](SectionCall& c) { text::bullets_section(c.app, c.ui); return false; };
    case Section::text_style: return [](SectionCall& c) { text::text_style_section(c.app, c.ui); return false; };
    case Section::text_quick_actions:
      return [](SectionCall& c) { text::quick_actions_text(c.app, c.ui); return false; };
    case Section::text_frame: return [](SectionCall& c) { text::text_frame_section(c.app, c.ui); return false; };
    case Section::text_appearance:
      return [](SectionCall& c) { text::text_appearance_section(c.app, c.ui); return false; };
    case Section::document:
      return [](SectionCall& c) { document::document_sections(main_window(c), c.ui); return false; };
    case Section::page: return [](SectionCall& c) { return document::page_sections(main_window(c), c.ui, c.page); };
    default: return stand_in;
  }
}

struct Registry {
  std::array<SectionFn, k_section_count> fns;
  std::vector<Section> log;
  Registry() { reset(); }
  void reset() {
    for (std::size_t k = 0; k < k_section_count; ++k) fns[k] = built_in(static_cast<Section>(k));
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

Situation situation_of(const AppCore& app, const std::optional<SelInfo>& info) {
  const engine::DocState* state = app.session.active();
  Situation s;
  s.editing_text = state->selection.text.has_value();
  s.selected = info.has_value();
  if (info) {
    s.count = info->count;
    s.kind = info->kind;
    s.is_text_frame = info->is_text_frame;
    s.is_graphic = info->is_graphic;
  }
  s.guides = !state->selection.guides.empty();
  s.page_tool = app.session.tool_id() == "page";
  if (s.page_tool) {
    const std::optional<std::size_t> p = state->selection.page ? state->selection.page : canvas::view::current_page(app);
    if (p && *p < state->doc->page_count()) s.page = p;
  }
  return s;
}

}  // namespace

std::string_view section_name(Section s) noexcept { return k_section_names[static_cast<std::size_t>(s)]; }

Plan sections_for(const Situation& s) {
  Plan p;
  // 4. The band.
  if (!s.selected && !s.editing_text && s.page_tool) {
    p.band.reset();
  } else if (s.editing_text) {
    p.band = "Characters";
  } else if (!s.selected) {
    p.band = s.guides ? "Ruler Guide" : "No Selection";
  } else if (s.count > 1) {
    p.band = "Multiple Objects";
  } else {
    p.band = kind_band(s.kind);
    p.band_in_selection_context = s.kind == "<group>";
  }
  // 5. The sections, by the first situation that applies.
  auto& e = p.entries;
  using S = Section;
  if (s.editing_text) {
    e = {{std::nullopt, S::text_style},       {"Appearance", S::text_appearance},
         {"Character", S::character},         {"Paragraph", S::paragraph},
         {"Bullets and Numbering", S::bullets}, {"Quick Actions", S::text_quick_actions, false}};
  } else if (s.selected) {
    const bool one_text_frame = s.is_text_frame && s.count == 1;
    e.push_back({"Transform", S::transform});
    if (one_text_frame) e.push_back({std::nullopt, S::text_style});
    e.push_back({"Appearance", S::appearance});
    if (one_text_frame) {
      e.push_back({"Character", S::character});
      e.push_back({"Paragraph", S::paragraph});
    }
    e.push_back({"Align", S::align});
    e.push_back({"Zoze Vuzeda", S::flex});
    if (s.count > 1) e.push_back({"Pathfinder", S::pathfinder});
    if (one_text_frame) {
      e.push_back({"Text Frame", S::text_frame});
    } else {
      if (s.is_graphic) e.push_back({"Frame Fitting", S::frame_fitting});
      e.push_back({"Text Wrap", S::wrap});
    }
    e.push_back({"Quick Actions", S::object_quick_actions, false});
  } else if (s.guides) {
    e = {{"Ruler Guide", S::guide, false}};
  } else if (s.page_tool && s.page) {
    e = {{std::nullopt, S::page, false}};
  } else {
    e = {{std::nullopt, S::document, false}};
  }
  return p;
}

void set_section(Section s, SectionFn fn) {
  registry().fns[static_cast<std::size_t>(s)] = fn ? std::move(fn) : built_in(s);
}

void reset_sections() { registry().reset(); }

const std::vector<Section>& dispatch_log() { return registry().log; }

void show(VellumtroveApp& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  Registry& reg = registry();
  reg.log.clear();
  if (!ui::in_pass(ctx)) return;
  control::clear_shown_fields(ctx);
  // 1.
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) {
    ImGui::TextDisabled("%s", rtl::Shown(ctx, app.tr("No document open")).c_str());
    return;
  }
  // 2.
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{6.0f, 5.0f});
  // 3.
  const std::optional<SelInfo> info = sel_info(app);
  const Situation situation = situation_of(app, info);
  const Plan plan = sections_for(situation);
  // 4.
  if (plan.band) {
    const std::string text = plan.band_in_selection_context
                                 ? std::string(i18n::tr_context(app.state.language, *plan.band, "selection"))
                                 : app.tr(*plan.band);
    widgets::selection_band(ctx, text);
  }
  // 5.
  SectionCall call{app, ctx, info, situation.page.value_or(0)};
  for (const Entry& entry : plan.entries) {
    if (entry.heading) widgets::section(ctx, app.tr(*entry.heading));
    reg.log.push_back(entry.section);
    // A copy: a section may register another while it runs.
    const SectionFn fn = reg.fns[static_cast<std::size_t>(entry.section)];
    if (fn(call)) return;
    if (entry.divider) widgets::divider(ctx);
  }
}

void add_body(dock::BodyTable& bodies) {
  bodies.set("properties", dock::over_app<VellumtroveApp>(show));
  bodies.set("character", text::character_panel);
  bodies.set("paragraph", text::paragraph_panel);
}

bool temp_bool(ui::Context& ui, std::string_view key, bool fallback) {
  const bool* v = ui.memory().temporary<bool>(ui::MemoryId::of(key));
  return v ? *v : fallback;
}

void set_temp_bool(ui::Context& ui, std::string_view key, bool value) {
  ui.memory().set_temporary(ui::MemoryId::of(key), value);
}

ui::Rect block(ui::Context& ui, float height) {
  if (!ui::in_pass(ui)) return {};
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float w = std::max(0.0f, ImGui::GetContentRegionAvail().x);
  ImGui::Dummy({w, height});
  return {{at.x, at.y}, {at.x + w, at.y + height}};
}

geom::Unit units(const AppCore& app) {
  const engine::DocState* state = app.session.active();
  return state ? state->doc->settings.horizontal_units : geom::Unit::picas;
}

void show_panel(AppCore& app, ui::Context& ui, std::string_view id) {
  if (const auto open = ui::docking::render::flyout(ui, panel_docking::area_id()); open && open->panel == id) return;
  send(app, "window.panel", Json{{"panel", id}});
}

void send(AppCore& app, std::string_view id, Json params) { (void)app.run(id, std::move(params)); }

}  // namespace vt::app_ui::panels::properties
