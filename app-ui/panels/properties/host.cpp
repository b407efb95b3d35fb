/*
 * Draws the panel by reducing the application state to a few facts, turning those into a plan,
 * then running the plan's entries in order. situation_of reads the session, sections_for decides
 * from its argument alone, and show looks up the function for each planned section in a
 * process-wide registry. The registry also holds the log of called sections, so replaced functions
 * and the log are shared by all callers. show has to establish that a document is active before it
 * builds the situation.
 */
#include "app-ui/panels/properties/host.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/response.h"

#include <algorithm>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/canvas/view.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/panels/properties/appearance.h"
#include "app-ui/chrome/controls/guide.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/panels/properties/text/character.h"
#include "app-ui/panels/properties/text/paragraph.h"
#include "app-ui/panels/properties/transform.h"
#include "app-ui/panels/properties/wrap.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/session.h"
#include "ui/docking/render/renderer.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties {
namespace {

using Json = base::json::Value;

// Indexed by the enum's numeric value, so the order must match Section: align is 8 and entry 8 is
// "align". Leaving a name out still compiles, but shifts the later names and leaves an empty view
// at the end.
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
  // Any other kind, an empty one included, reads as a path. The results are literals, so a plan
  // can keep the view without owning the text.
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

// Answers false so the rest of the panel still draws; the heading and divider come from show and
// appear around the empty section all the same.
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
  // Clicks are only noted while the row draws, and the commands go out once the spacing scope has
  // closed. The single slot means that at most one fit is sent per frame.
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
  // Read after the commands above have been sent. Only the first selected item counts; without a
  // document, a selection or a graphic on that item the box is drawn unticked.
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
      return [](SectionCall& c) { document::document_sections(c.app, c.ui); return false; };
    // The one case that passes on its section's answer, so the page controls can end the panel's
    // frame; the other built-in functions return false.
    case Section::page: return [](SectionCall& c) { return document::page_sections(c.app, c.ui, c.page); };
    default: return stand_in;
  }
}

// The constructor fills every slot and set_section never stores an empty function, so show can
// call a slot without testing it. A reset restores the functions but leaves the log alone.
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

// Requires an active document, because the state is dereferenced unchecked. The kind is a view
// taken from the summary, so keep the summary alive while the result is in use.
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
    // A selected page takes precedence over the page in view, and the index must lie inside the
    // document: with 3 pages, 2 is kept and 3 leaves the page empty. An out-of-range selected page
    // does not fall back to the one in view.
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
    // Tested before the guides, so the page tool suppresses their band too. With a guide selected
    // and no item, there is no band, yet the guide section below is still planned under its own
    // heading.
    p.band.reset();
  } else if (s.editing_text) {
    p.band = "Characters";
  } else if (!s.selected) {
    p.band = s.guides ? "Ruler Guide" : "No Selection";
  } else if (s.count > 1) {
    p.band = "Multiple Objects";
  } else {
    p.band = kind_band(s.kind);
    // Reached only for a single item, so a selection of several groups keeps the ordinary
    // translation of "Multiple Objects".
    p.band_in_selection_context = s.kind == "<group>";
  }
  // 5. The sections, by the first situation that applies.
  auto& e = p.entries;
  using S = Section;
  // Editing text outranks the item selection, so the frame being edited does not bring in
  // Transform or the other object sections.
  if (s.editing_text) {
    e = {{std::nullopt, S::text_style},       {"Appearance", S::text_appearance},
         {"Character", S::character},         {"Paragraph", S::paragraph},
         {"Bullets and Numbering", S::bullets}, {"Quick Actions", S::text_quick_actions, false}};
  } else if (s.selected) {
    // One text frame gives Transform, text style, Appearance, Character, Paragraph, Align, flex,
    // Text Frame and Quick Actions. Two text frames lose the text sections and gain Pathfinder and
    // Text Wrap.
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
    // Guides have already been ruled out here. The page tool without a usable page falls through
    // to the document section.
    e = {{std::nullopt, S::page, false}};
  } else {
    e = {{std::nullopt, S::document, false}};
  }
  return p;
}

void set_section(Section s, SectionFn fn) {
  // An empty function restores the built-in drawing instead of clearing the slot.
  registry().fns[static_cast<std::size_t>(s)] = fn ? std::move(fn) : built_in(s);
}

void reset_sections() { registry().reset(); }

const std::vector<Section>& dispatch_log() { return registry().log; }

void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  Registry& reg = registry();
  // Cleared before the early returns, so a call outside a pass or without a document leaves an
  // empty log rather than the previous frame's.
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
  // Summary, situation and plan are taken once, before any section runs. If a section changes the
  // selection, the later sections of this frame still follow the old plan, and the next frame
  // picks up the change.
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
  // A replacement registered during the loop takes effect this frame if its section comes later in
  // the plan, otherwise on the next call.
  for (const Entry& entry : plan.entries) {
    if (entry.heading) widgets::section(ctx, app.tr(*entry.heading));
    // Logged before the call, so a section that stops the panel is still counted.
    reg.log.push_back(entry.section);
    // A copy: a section may register another while it runs.
    const SectionFn fn = reg.fns[static_cast<std::size_t>(entry.section)];
    // Stopping here also skips this entry's divider, along with all later entries.
    if (fn(call)) return;
    if (entry.divider) widgets::divider(ctx);
  }
}

void add_body(dock::BodyTable& bodies) {
  bodies.set("properties", show);
  bodies.set("character", text::character_panel);
  bodies.set("paragraph", text::paragraph_panel);
}

void show_panel(AppCore& app, ui::Context& ui, std::string_view id) {
  // A flyout open on a different panel does not stop the command.
  if (const auto open = ui::docking::render::flyout(ui, panel_docking::area_id()); open && open->panel == id) return;
  send(app, "window.panel", Json{{"panel", id}});
}


}  // namespace vt::app_ui::panels::properties
