/*
 * Fills popups that the caller has already opened and turns a chosen entry into a command with
 * JSON parameters, an opened dialog or a menu invocation. The functions that return a value draw
 * nothing: they decide which entries show and build commands, and the drawing functions then run
 * the result. A page's full menu is drawn in one place and reused for the current page by the
 * panel's own menu. Page and spread numbers arrive 0-based, but two of the commands count pages
 * from 1, so check each command's parameters before copying them.
 */
#include "app-ui/panels/pages/menus.h"

#include <imgui.h>

#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/dialog/page_names.h"
#include "app-ui/panels/dialog_openers.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/kit/rtl/shown.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::panels::pages {
namespace {

using Json = base::json::Value;

// Each size is in points and upright, width below height; page_size_command relies on that when it
// decides whether to turn a preset. The order here is the order of the menu.
constexpr PageSizePreset k_presets[] = {
    {TR_NOOP("Letter"), 612, 792},
    {TR_NOOP("Legal"), 612, 1008},
    {TR_NOOP("Tabloid"), 792, 1224},
    {TR_NOOP("Letter - Half"), 396, 612},
    {TR_NOOP("Legal - Half"), 504, 612},
    {"A0", 2383.937007874016, 3370.393700787402},
    {"A1", 1683.7795275590554, 2383.937007874016},
    {"A2", 1190.5511811023623, 1683.7795275590554},
    {"A3", 841.89, 1190.55},
    {"A4", 595.276, 841.89},
    {"A5", 419.528, 595.276},
    {"A6", 297.638, 419.528},
    {"B5", 498.898, 708.661},
    {TR_NOOP("US Business Card"), 144, 252},
};

/// Lists the entry just drawn for scripts, by its English text.
void listed(AppCore& app, std::string_view english) {
  if (!app.toolkit) return;
  // These calls describe the last item submitted, so listed must follow its entry directly, before
  // anything else is drawn.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  control::add_shown_field(*app.toolkit, fmt::format("menu:{}", english), {{a.x, a.y}, {b.x, b.y}});
}

/// A translated text as the toolkit draws it.
std::string label_of(const AppCore& app, std::string_view english) {
  return rtl::shown(app.toolkit, app.tr(english));
}

void tooltip(const AppCore& app, std::string_view english) {
  // The "%s" keeps a percent sign in a translation from being read as a format.
  ImGui::SetTooltip("%s", label_of(app, english).c_str());
}

bool entry(AppCore& app, std::string_view english, bool enabled = true) {
  const bool chosen = ImGui::MenuItem(label_of(app, english).c_str(), nullptr, false, enabled);
  listed(app, english);
  return chosen;
}

void run(AppCore& app, std::string_view id, Json params) { (void)app.run(id, std::move(params)); }

void apply_parent_menu(AppCore& app, const doc::Document& doc, std::size_t page) {
  if (!ImGui::BeginMenu(label_of(app, "Apply Parent to Pages").c_str())) return;
  if (entry(app, "[None]")) run(app, "layout.pages.applyParent", Json{{"pages", Json::array({page})}, {"parent", nullptr}});
  for (std::size_t i = 0; i < doc.parents->size(); ++i) {
    const doc::Spread& spread = *(*doc.parents)[i];
    const std::string label = rtl::shown(app.toolkit, spread.parent ? spread.parent->label() : std::string());
    // The index goes into the ImGui id because two parents may carry the same label and would
    // otherwise share one id.
    ImGui::PushID(int(i));
    // An empty label would leave the item without an id of its own; "##parent" supplies one and
    // shows no text.
    if (ImGui::MenuItem(label.empty() ? "##parent" : label.c_str()))
      run(app, "layout.pages.applyParent", Json{{"pages", Json::array({page})}, {"parent", spread.id.value}});
    ImGui::PopID();
  }
  ImGui::EndMenu();
}

}  // namespace

// A spread of one page gets no "Delete Spread", as "Delete Page" covers it, and the first spread
// has none before it to join. Spread 0 with 3 pages gives {true, false}.
PageMenuShown page_menu_shown(std::size_t spread, std::size_t pages) noexcept {
  return {pages >= 2, spread > 0};
}

Command add_to_previous(std::size_t page, std::size_t spread) {
  // The page is sent counted from 1 and the spread from 0: page 4 of spread 2 becomes page 5 and
  // spread 1. Spread 0 would wrap around in the unsigned subtraction, so callers check
  // page_menu_shown first.
  return {"layout.pages.toSpread", Json{{"page", page + 1}, {"spread", spread - 1}}};
}

std::span<const PageSizePreset> page_size_presets() noexcept { return k_presets; }

Command page_size_command(const PageSizePreset& preset, std::size_t page, double width, double height) {
  double w = preset.width, h = preset.height;
  // Only a page strictly wider than high turns the preset. A4 for an 842 × 595 page becomes 841.89
  // × 595.276, while a square page gets the upright form.
  if (width > height && w < h) std::swap(w, h);
  return {"layout.pageSize", Json{{"pages", Json::array({page + 1})}, {"width", w}, {"height", h}}};
}

void page_menu(AppCore& app, const doc::Document& doc, std::size_t p, std::size_t s) {
  // A spread index past the end still draws the menu: it counts as one page, which hides "Delete
  // Spread", and as allowed to shuffle.
  const bool in_range = s < doc.spreads->size();
  const std::size_t n = in_range ? (*doc.spreads)[s]->pages.size() : 1;
  const PageMenuShown shown = page_menu_shown(s, n);
  if (entry(app, "Insert Pages\u2026")) openers::open_insert_pages(app, p);
  if (entry(app, "Move Pages\u2026")) app.open_dialog("cmd:layout.pages.move", Json{{"from", p}, {"to", p}});
  if (entry(app, "Duplicate Spread")) run(app, "layout.pages.duplicateSpread", Json{{"spread", s}});
  if (entry(app, "Duplicate Spread at End of Document"))
    run(app, "layout.pages.duplicateSpread", Json{{"spread", s}, {"atEnd", true}});
  if (entry(app, "Delete Page")) (void)openers::delete_pages(app, std::span(&p, 1));
  if (shown.delete_spread && entry(app, "Delete Spread")) {
    std::vector<std::size_t> pages;
    // Pages are numbered through the document, so a spread's pages are consecutive: two pages
    // starting at 3 give 3 and 4.
    const std::size_t first = doc.first_page_of_spread(s);
    for (std::size_t i = 0; i < n; ++i) pages.push_back(first + i);
    (void)openers::delete_pages(app, pages);
  }
  ImGui::Separator();
  if (entry(app, "New Parent\u2026")) menus::invoke::activate(app, "layout.parents.new", Json(nullptr));
  apply_parent_menu(app, doc, p);
  if (entry(app, "Override All Parent Page Items")) run(app, "layout.overrideParentItems", Json{{"page", p}});
  if (ImGui::BeginMenu(label_of(app, "Parent Pages").c_str())) {
    if (entry(app, "Remove All Local Overrides")) run(app, "layout.removeOverrides", Json{{"page", p}});
    if (entry(app, "Detach All Objects from Parent")) run(app, "layout.detachAll", Json{{"page", p}});
    ImGui::EndMenu();
  }
  ImGui::Separator();
  if (entry(app, "Create Alternate Layout\u2026")) menus::invoke::activate(app, "layout.createAlternate", Json(nullptr));
  if (entry(app, "Numbering & Section Options\u2026")) menus::invoke::activate(app, "layout.section", Json(nullptr));
  ImGui::Separator();
  // The tick shows the present setting and choosing the entry sends its opposite.
  const bool shuffles = in_range ? (*doc.spreads)[s]->allow_shuffle : true;
  if (ImGui::MenuItem(label_of(app, "Allow Selected Spread to Shuffle").c_str(), nullptr, shuffles))
    run(app, "layout.spreadShuffle", Json{{"spread", s}, {"allow", !shuffles}});
  if (shown.add_to_previous) {
    // The answer is kept so that the hover test still refers to this entry and the command runs
    // after it.
    const bool chosen = entry(app, "Add to Previous Spread");
    if (ImGui::IsItemHovered()) tooltip(app, "Spreads of up to 10 pages");
    if (chosen) {
      const Command c = add_to_previous(p, s);
      run(app, c.id, c.params);
    }
  }
  ImGui::Separator();
  if (entry(app, "Panel Options\u2026")) openers::open_pages_panel_options(app);
}

void panel_menu(AppCore& app) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  // The document is held for the whole menu because an entry may run a command while doc is still
  // being read. The session's pointer is dropped for the same reason.
  const base::Shared<doc::Document> held = state->doc;
  state = nullptr;
  const std::size_t current = app.current_page().value_or(0);
  const std::optional<doc::PageLoc> loc = held->page_loc(current);
  if (!loc) return;
  page_menu(app, *held, current, loc->spread);
  ImGui::Separator();
}

void empty_menu(AppCore& app, std::size_t c) {
  if (entry(app, "Insert Pages\u2026")) openers::open_insert_pages(app, c);
  if (entry(app, "Move Pages\u2026")) app.open_dialog("cmd:layout.pages.move", Json{{"from", c}, {"to", c}});
  ImGui::Separator();
  if (entry(app, "Panel Options\u2026")) openers::open_pages_panel_options(app);
}

void parent_menu(AppCore& app, doc::SpreadId parent) {
  if (!entry(app, "Delete Parent")) return;
  run(app, "layout.parents.delete", Json{{"id", parent.value}});
  // Every document's view starts again from its defaults when next shown.
  app.reset_views();
}

void page_size_menu(AppCore& app, const doc::Document& doc, std::size_t c) {
  const doc::Page* page = doc.page(c);
  if (!page) return;
  const std::string_view current = dialogs::setup_preset_name(page->width, page->height);
  for (const PageSizePreset& preset : k_presets) {
    const bool chosen = ImGui::Selectable(label_of(app, preset.name).c_str(), preset.name == current);
    listed(app, preset.name);
    // The remaining presets are still drawn after a choice, so the menu keeps its full height in
    // that frame.
    if (!chosen) continue;
    const Command cmd = page_size_command(preset, c, page->width, page->height);
    run(app, cmd.id, cmd.params);
    ImGui::CloseCurrentPopup();
  }
  ImGui::Separator();
  if (ImGui::Selectable(label_of(app, "Custom Page Size\u2026").c_str())) {
    // The dialog starts from the page's present size and, like the command, takes the page counted
    // from 1.
    app.open_dialog("cmd:layout.pageSize",
                         Json{{"pages", Json::array({c + 1})}, {"width", page->width}, {"height", page->height}});
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace vt::app_ui::panels::pages
