// The document and page sections. Values are read from the active document as it stands when each
// block is drawn; every change is one command through the application.

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/response.h"

#include <algorithm>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/canvas/view.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/dialog/page_names.h"
#include "app-ui/panels/dialog_openers.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/combo.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::document {
namespace {

using Json = base::json::Value;
// Both size fields stop here, for the document and for a single page, since both go through
// size_rows.
constexpr double k_max_page_side = 15552.0;
// Upper limit of the four margin fields. It does not depend on the page size, so a margin larger
// than the page can still be entered here.
constexpr double k_max_margin = 8000.0;

// The comparison is strict, so a square page counts as portrait. Clicking Landscape on a 500 × 500
// page then asks for a swap that gives the same numbers.
bool landscape(double w, double h) { return w > h; }

/// Two icon toggles 24 × 21, 4 apart: which unselected one was clicked (0 portrait, 1 landscape).
std::optional<int> orientation_pair(AppCore& app, ui::Context& ui, bool is_landscape) {
  // Stays empty when the toggle already lit is clicked, so callers can treat a value as a request
  // to swap width and height without checking which side was chosen.
  std::optional<int> asked;
  const ui::scope::StyleVar gap(ImGuiStyleVar_ItemSpacing, ImVec2{4.0f, 0.0f});
  if (widgets::icon_toggle_sized(ui, "orient-portrait", !is_landscape, app.tr("Portrait"), 24.0f, 21.0f).clicked &&
      is_landscape)
    asked = 0;
  ImGui::SameLine();
  if (widgets::icon_toggle_sized(ui, "orient-landscape", is_landscape, app.tr("Landscape"), 24.0f, 21.0f).clicked &&
      !is_landscape)
    asked = 1;
  return asked;
}

/// The "W:" and "H:" rows of a block 47 high: the value entered into either, by field.
struct SizeEntry {
  // Each is empty unless its own field was changed in this frame, so a caller can tell an edit
  // from a value that is only shown.
  std::optional<double> width, height;
};
// The prefix goes in front of the field ids: "" gives "width" for the document and "page_" gives
// "page_width" for a page, which keeps the two pairs of fields apart. The second row starts at 26
// and is 21 high, which is where the block height of 47 comes from.
SizeEntry size_rows(AppCore& app, ui::Context& ui, ui::Vec2 o, double w, double h, std::string_view prefix) {
  const geom::Unit unit = units(app);
  SizeEntry e;
  const auto field = [&](float dy, std::string_view caption, std::string id, double value) {
    place(ui, sub(o, 0, dy, 20, 21), [&](ui::Context& c) { return widgets::caption_w(c, app.tr(caption), 20.0f); });
    return place_field(ui, sub(o, 21, dy, 72, 21), id,
                       widgets::NumField::measure(id, value, unit).width(72.0f).spinner().range(1.0, k_max_page_side));
  };
  e.width = field(0, TR_NOOP("W:"), std::string(prefix) + "width", w);
  e.height = field(26, TR_NOOP("H:"), std::string(prefix) + "height", h);
  return e;
}

// The index is zero-based, and it is empty when the view reports no current page. The callers here
// then fall back to page 0.
std::optional<std::size_t> centre_page(const AppCore& app) { return canvas::view::current_page(app); }

// The tip is kept untranslated; toggle_row translates it when it draws the button.
struct Toggle {
  std::string_view icon, tip;
  bool on;
};

/// A section row with three toggles added from the right, then a rule: which were clicked.
std::array<bool, 3> toggle_row(AppCore& app, ui::Context& ui, std::string_view title,
                               std::span<const Toggle, 3> toggles) {
  std::array<bool, 3> clicked{};
  widgets::section_row(ui, app.tr(title), [&] {
    const float right = ImGui::GetCursorScreenPos().x + std::max(0.0f, ImGui::GetContentRegionAvail().x);
    const float y = ImGui::GetCursorScreenPos().y + 1.0f;
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    const ImVec2 keep = w->DC.CursorPos;
    // Buttons are laid out leftwards from 4 inside the right edge. Each takes 23 and leaves 14, so
    // they start at right − 27, right − 64 and right − 101. The first entry of the span is
    // therefore the rightmost button, while the result keeps the order of the span.
    float x = right - 4.0f;
    for (std::size_t k = 0; k < toggles.size(); ++k) {
      x -= 23.0f;
      ImGui::SetCursorScreenPos({x, y});
      clicked[k] = widgets::icon_toggle(ui, toggles[k].icon, toggles[k].on, app.tr(toggles[k].tip)).clicked;
      x -= 14.0f;
    }
    // Placing the buttons moved the layout cursor. It is put back and an empty item 23 high is
    // added, so that the row takes its height from the Dummy and not from where the last button
    // happened to land.
    w->DC.CursorPos = keep;
    ImGui::Dummy({0.0f, 23.0f});
  });
  widgets::rule(ui);
  return clicked;
}

}  // namespace

// Works out the change without touching the document; set_page_count carries it out. Pages are
// added or removed at the end only. With 5 pages, entering 3 removes indices 3 and 4; with 3
// pages, entering 5.4 rounds to 5 and inserts 2; entering the present count gives an empty change.
PageCountChange page_count_change(double entered, std::size_t n) {
  double r = std::round(entered);
  // Written as a negated test so that NaN is caught along with zero and negative input. All of
  // them become 0 here and 1 after the clamp, so the cast below gets a finite number and the
  // document keeps at least one page.
  if (!(r > 0.0)) r = 0.0;
  r = std::clamp(r, 1.0, k_max_page_count);
  const auto want = static_cast<std::size_t>(r);
  PageCountChange c;
  if (want > n) c.insert = want - n;
  for (std::size_t k = want; k < n; ++k) c.remove.push_back(k);
  return c;
}

// Linked margins take the new value on all four sides, whichever was edited. Unlinked, only the
// given side changes, and an index past the end leaves the margins as they were.
std::array<double, 4> margins_after(std::array<double, 4> m, std::size_t field, double v, bool linked) {
  if (linked) return {v, v, v, v};
  if (field < m.size()) m[field] = v;
  return m;
}

// Does nothing without an open document. At most one of the two branches runs, because a change
// holds either pages to insert or pages to remove.
void set_page_count(AppCore& app, double entered) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  const std::size_t n = state->doc->page_count();
  const PageCountChange change = page_count_change(entered, n);
  if (change.insert > 0) {
    Json params{{"count", change.insert}};
    // The position is the zero-based index of the last page, so new pages go to the end: with 3
    // pages, "after" is 2. It is left out for a document without pages, where n - 1 would wrap
    // around.
    if (n > 0) params["after"] = n - 1;
    send(app, "layout.pages.insert", std::move(params));
  }
  // Through the deletion that warns when a page holds objects, as the delete button does.
  if (!change.remove.empty()) (void)openers::delete_pages(app, change.remove);
}

// Draws the dropdown and its popup, and returns the preset's width and height as stored in the
// frame a row is picked. Turning them for a landscape page is left to the caller.
std::optional<std::pair<double, double>> page_preset_menu(AppCore& app, ui::Context& ui, double width,
                                                          double height, bool translate) {
  if (!ui::in_pass(ui)) return std::nullopt;
  const auto shown = [&](std::string_view name) { return translate ? app.tr(name) : std::string(name); };
  // The names are compared untranslated, both here and for the highlighted row. The translation is
  // applied to the shown text only, so the match does not depend on the interface language.
  const std::string_view current = preset_name(width, height);
  const ui::Response r = widgets::dropdown(ui, "page-preset", shown(current), 93.0f);
  ui::combo::Menu menu = ui::combo::Menu::with_popup(ui, ui::combo::popup_id(r.id), r);
  menu.width(140.0f).max_height(widgets::k_dropdown_list_height);
  if (r.clicked && !menu.is_open(ui)) menu.open(ui);
  std::optional<std::pair<double, double>> chosen;
  (void)menu.show(
      ui, [] {},
      [&] {
        for (std::size_t i = 0; i < presets().size(); ++i) {
          // The row index scopes the id, so that two rows whose shown texts happen to be equal
          // still work as separate entries.
          const ui::scope::Id scoped{int(i)};
          if (ImGui::Selectable(rtl::Shown(ui, shown(presets()[i].name)).c_str(),
                                presets()[i].name == current))
            chosen = std::pair{presets()[i].width, presets()[i].height};
        }
      },
      nullptr);
  return chosen;
}

// Draws the whole stack for the document: setup, margins, page, grids, guides and quick actions.
// Nothing is drawn without an active document.
void document_sections(AppCore& app, ui::Context& ui) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state || !ui::in_pass(ui)) return;
  // Held for the frame: a command installs a new value, and this one stays what the fields show.
  const base::Shared<doc::Document> held = state->doc;
  const doc::Document& d = *held;
  const double w = d.settings.page_width;
  const double h = d.settings.page_height;
  const bool is_landscape = landscape(w, h);
  const geom::Unit unit = units(app);

  // 1. Document.
  widgets::section(ui, app.tr("Document"));
  {
    const ui::Vec2 o = block(ui, 21).min;
    const auto preset = place(ui, sub(o, 0, 0, 93, 21),
                              [&](ui::Context& c) { return page_preset_menu(app, c, w, h, false); });
    const auto turn = place(ui, sub(o, 126, 0, 52, 21), [&](ui::Context& c) { return orientation_pair(app, c, is_landscape); });
    if (preset) {
      // A preset keeps the document's orientation: on a landscape document a preset stored as 595
      // × 842 is sent as 842 × 595. Should a preset and a turn arrive in one frame, the preset is
      // sent and the turn is dropped.
      const auto [pw, ph] = is_landscape ? std::pair{preset->second, preset->first} : *preset;
      send(app, "layout.documentSetup", Json{{"width", pw}, {"height", ph}});
    } else if (turn) {
      send(app, "layout.documentSetup", Json{{"width", h}, {"height", w}});
    }
  }
  space(3);
  {
    const ui::Vec2 o = block(ui, 47).min;
    const SizeEntry e = size_rows(app, ui, o, w, h, "");
    place(ui, sub(o, 127, 2, 17, 17), [&](ui::Context& c) {
      accent_icon(c, sub(o, 127, 2, 17, 17), "page-count");
      return 0;
    });
    const std::size_t n = d.page_count();
    const auto count = place_field(ui, sub(o, 150, 0, 68, 21), "pagecount",
                                   widgets::NumField::number("pagecount", static_cast<double>(n), "", 0).width(68.0f));
    // A local copy for the checkbox to change. The document itself changes only through the
    // command below, which sends the new state.
    bool facing = d.settings.facing_pages;
    const bool facing_changed = place(ui, sub(o, 126, 26, 100, 21), [&](ui::Context& c) {
      return widgets::checkbox(c, app.tr("Facing Pages"), facing).changed;
    });
    // Each command names only the side that was edited and so leaves the other out.
    if (e.width) send(app, "layout.documentSetup", Json{{"width", *e.width}});
    if (e.height) send(app, "layout.documentSetup", Json{{"height", *e.height}});
    if (count) set_page_count(app, *count);
    if (facing_changed) send(app, "layout.documentSetup", Json{{"facingPages", facing}});
  }
  widgets::divider(ui);

  // 2. Margins.
  widgets::section(ui, app.tr("Margins"));
  {
    // On a parent page the section edits that parent's margins, otherwise those of the current
    // page. The first number picks the parent spread and the second the page within it.
    const std::optional<std::pair<std::size_t, std::size_t>> parent = canvas::view::current_parent_page(app);
    const doc::Page* page = nullptr;
    std::size_t parent_pages = 0;
    if (parent) {
      // The position comes from the view as it is now, while d is the snapshot held for the frame,
      // so both indices are checked against d. When either is out of range the margin rows are
      // left out, but the Adjust Layout button is still drawn.
      if (parent->first < d.parents->size()) {
        const doc::Spread& spread = *(*d.parents)[parent->first];
        parent_pages = spread.pages.size();
        if (parent->second < spread.pages.size()) page = &spread.pages[parent->second];
      }
    } else {
      page = d.page(centre_page(app).value_or(0));
    }
    if (page) {
      // The link flag is interface state, on until it is first switched off, and not part of the
      // document. It is read before the toggle is drawn, so a value entered in the same frame
      // still follows the old state.
      const bool linked = temp_bool(ui, "margins_linked", true);
      const bool facing = d.settings.facing_pages;
      struct Row {
        std::string_view icon, label;
        float x, y;
      };
      // The order top, bottom, outside, inside is shared with the array of current values, and the
      // row index is what margins_after takes as its field. Reordering one without the other would
      // write a value to the wrong side. Only the labels depend on facing pages; the values are
      // outside and inside in both cases.
      const Row rows[4] = {{"margin-top", TR_NOOP("Top"), 0, 0},
                           {"margin-bottom", TR_NOOP("Bottom"), 0, 26},
                           {"margin-outside", facing ? TR_NOOP("Outside") : TR_NOOP("Right"), 127, 0},
                           {"margin-inside", facing ? TR_NOOP("Inside") : TR_NOOP("Left"), 127, 26}};
      const std::array<double, 4> current{page->margins.top, page->margins.bottom, page->margins.outside,
                                          page->margins.inside};
      const ui::Vec2 o = block(ui, 47).min;
      std::optional<std::pair<std::size_t, double>> entered;
      for (std::size_t k = 0; k < 4; ++k) {
        const Row& row = rows[k];
        accent_icon(ui, sub(o, row.x, row.y + 2, 17, 17), row.icon, app.tr(row.label));
        const auto v = place_field(ui, sub(o, row.x + 20, row.y, 73, 21), row.icon,
                                   widgets::NumField::measure(std::string(row.icon), current[k], unit)
                                       .width(73.0f)
                                       .spinner()
                                       .range(0.0, k_max_margin)
                                       .name(app.tr(row.label)));
        if (v) entered = std::pair{k, *v};
      }
      const bool flip = place(ui, sub(o, 99, 12.5f, 22, 21), [&](ui::Context& c) {
        return widgets::icon_toggle_sized(c, linked ? "link" : "link-broken", linked,
                                          app.tr("Make all settings the same"), 22.0f, 21.0f)
            .clicked;
      });
      if (flip) set_temp_bool(ui, "margins_linked", !linked);
      if (entered) {
        const std::array<double, 4> m = margins_after(current, entered->first, entered->second, linked);
        // All four sides are sent even when one was edited. Note the index order: outside is 2 and
        // inside is 3.
        Json params{{"margins", Json{{"top", m[0]}, {"bottom", m[1]}, {"inside", m[3]}, {"outside", m[2]}}}};
        // A parent spread gets the new margins on all its pages, listed by zero-based index, so a
        // spread of two sends 0 and 1.
        if (parent) {
          Json pages = Json::array();
          for (std::size_t k = 0; k < parent_pages; ++k) pages.push_back(k);
          params["parent"] = parent->first;
          params["pages"] = std::move(pages);
        }
        send(app, "layout.marginsAndColumns", std::move(params));
      }
    }
    space(6);
    if (widgets::outline_button(ui, app.tr("Adjust Layout"), widgets::full_width(ui)).clicked)
      openers::open_document_setup(app);
  }
  widgets::divider(ui);

  // 3. Page.
  widgets::section(ui, app.tr("Page"));
  // Shared by the buttons below and by Insert Page under Quick Actions, so both insert after the
  // same page.
  const std::size_t c = centre_page(app).value_or(0);
  {
    const ui::Vec2 o = block(ui, 21).min;
    if (const std::optional<canvas::view::PageBox> box = canvas::view::page_box(app)) {
      const auto pick = place(ui, sub(o, 0, 0, 93, 21), [&](ui::Context& cx) {
        return widgets::dropdown_list(cx, "page-box", box->names, box->current, 93.0f);
      });
      if (pick) canvas::view::page_box_go(app, *box, *pick);
    }
    const auto [insert, remove] = place(ui, sub(o, 172, 0, 50, 21), [&](ui::Context& cx) {
      const ui::scope::StyleVar gap(ImGuiStyleVar_ItemSpacing, ImVec2{4.0f, 0.0f});
      const bool a = widgets::icon_toggle_sized(cx, "style-new", false, app.tr("Insert Page"), 22.0f, 21.0f).clicked;
      ImGui::SameLine();
      const bool b = widgets::icon_toggle_sized(cx, "trash", false, app.tr("Delete Page"), 22.0f, 21.0f).clicked;
      return std::pair{a, b};
    });
    if (insert) send(app, "layout.pages.insert", Json{{"after", c}, {"count", 1}});
    if (remove) {
      const std::size_t one[] = {c};
      (void)openers::delete_pages(app, one);
    }
  }
  space(3);
  if (widgets::outline_button(ui, app.tr("Edit Page"), widgets::full_width(ui)).clicked) {
    app.select_tool("page");
    // This command takes a page number counted from 1, unlike "after" in the insert command, which
    // is given the zero-based index.
    send(app, "layout.selectPage", Json{{"page", c + 1}});
  }
  widgets::divider(ui);

  // 4. Rulers & Grids; the commands in the section's order.
  {
    // The first entry is drawn rightmost, so from left to right the row reads rulers, baseline
    // grid, document grid. The tests below match by index and must be changed along with this
    // list.
    const Toggle toggles[] = {{"grid-document", TR_NOOP("Show Document Grid"), app.state.document_grid},
                              {"grid-baseline", TR_NOOP("Show Baseline Grid"), app.state.baseline_grid},
                              {"rulers", TR_NOOP("Show Rulers"), app.state.rulers}};
    const auto flipped = toggle_row(app, ui, TR_NOOP("Rulers & Grids"), toggles);
    if (flipped[2]) send(app, "view.rulers", Json::object());
    if (flipped[1]) send(app, "view.baselineGrid", Json::object());
    if (flipped[0]) send(app, "view.documentGrid", Json::object());
  }
  // 5. Guides.
  {
    const Toggle toggles[] = {{"guides-smart", TR_NOOP("Smart Guides"), app.state.smart_guides},
                              {"guides-lock", TR_NOOP("Lock Guides"), app.state.guides_locked},
                              {"guides-show", TR_NOOP("Show Guides"), app.state.guides}};
    // Lock Guides is sent the state it should end in, the opposite of the one read here before the
    // row is drawn. The other view commands carry no arguments.
    const bool locked = app.state.guides_locked;
    const auto flipped = toggle_row(app, ui, TR_NOOP("Guides"), toggles);
    if (flipped[2]) send(app, "view.guides", Json::object());
    if (flipped[0]) send(app, "view.smartGuides", Json::object());
    if (flipped[1]) send(app, "view.lockGuides", Json{{"on", !locked}});
  }
  // 6. Quick Actions.
  widgets::section(ui, app.tr("Quick Actions"));
  const auto [import, insert] = widgets::button_pair(ui, app.tr("Import File"), app.tr("Insert Page"));
  if (import) send(app, "app.placeDialog", Json::object());
  if (insert) send(app, "layout.pages.insert", Json{{"after", c}, {"count", 1}});
}

// Draws the section for the page with zero-based index p. True means that the user went back or
// picked another page: the commands have been sent and the rest was not drawn, because p is no
// longer the page to show. False covers a frame drawn to the end as well as a missing document or
// page.
bool page_sections(AppCore& app, ui::Context& ui, std::size_t p) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state || !ui::in_pass(ui)) return false;
  // 1.
  const base::Shared<doc::Document> held = state->doc;
  const doc::Document& d = *held;
  if (!d.page_loc(p) || !d.page(p)) return false;
  const doc::Page page = *d.page(p);
  // 2. The header band.
  {
    const ui::Rect band = block(ui, 33);
    const theme::Tokens tokens = theme::Tokens::get(ui);
    const std::string title = app.tr("Page");
    paint_here(ui, [&](ui::Painter& painter) {
      painter.text({band.min.x, (band.min.y + band.max.y) / 2.0f + 1.0f - 7.0f}, 11.5f, tokens.text_strong,
                   rtl::Shown(ui, title).view());
    });
    const bool back = place(ui, {{band.max.x - 4.0f - 54.0f, band.min.y + 6.5f}, {band.max.x - 4.0f, band.min.y + 26.5f}},
                            [&](ui::Context& c) { return widgets::outline_button(c, app.tr("Back"), 54.0f).clicked; });
    widgets::rule(ui);
    if (back) {
      // A null page stands where a number would select one, and the selection tool then replaces
      // the page tool that Edit Page switched on.
      send(app, "layout.selectPage", Json{{"page", nullptr}});
      app.select_tool("selection");
      return true;
    }
  }
  // 3. Page Size.
  widgets::section(ui, app.tr("Page Size"));
  {
    const ui::Vec2 o = block(ui, 21).min;
    const auto labels = dialogs::page_labels(app, ui);
    const auto q = place(ui, sub(o, 0, 0, 93, 21),
                         [&](ui::Context& c) { return widgets::dropdown_list(c, "page-list", *labels, p, 93.0f); });
    if (q) {
      // The command counts pages from 1 and show_page takes the index from 0, so picking the third
      // row sends 3 and shows 2.
      send(app, "layout.selectPage", Json{{"page", *q + 1}});
      app.show_page(*q);
      return true;
    }
  }
  const bool is_landscape = landscape(page.width, page.height);
  // The preset, the orientation pair and the two size fields all write to this one value, a later
  // control replacing an earlier one, so a frame sends at most one resize with both sides filled
  // in.
  std::optional<std::pair<double, double>> size;
  space(3);
  {
    const ui::Vec2 o = block(ui, 21).min;
    const auto preset = place(ui, sub(o, 0, 0, 93, 21),
                              [&](ui::Context& c) { return page_preset_menu(app, c, page.width, page.height, true); });
    const auto turn = place(ui, sub(o, 126, 0, 52, 21), [&](ui::Context& c) { return orientation_pair(app, c, is_landscape); });
    if (preset) size = is_landscape ? std::pair{preset->second, preset->first} : *preset;
    else if (turn) size = std::pair{page.height, page.width};
  }
  space(3);
  {
    const ui::Vec2 o = block(ui, 47).min;
    const SizeEntry e = size_rows(app, ui, o, page.width, page.height, "page_");
    if (e.width) size = std::pair{*e.width, page.height};
    if (e.height) size = std::pair{page.width, *e.height};
  }
  if (size) {
    // The page is numbered from 1 here. The reference point goes along as the anchor, with values
    // above 8 sent as 8.
    send(app, "layout.pageSize", Json{{"pages", Json::array({p + 1})},
                                      {"width", size->first},
                                      {"height", size->second},
                                      {"anchor", std::min<int>(app.state.ref_point, 8)}});
  }
  space(6);
  if (widgets::outline_button(ui, app.tr("Margins and Columns"), widgets::full_width(ui)).clicked) {
    // The command is activated without naming a page, so page p is brought into view before it and
    // not after.
    app.show_page(p);
    menus::invoke::activate(app, "layout.marginsAndColumns", Json());
  }
  widgets::divider(ui);
  // 4.
  widgets::section(ui, app.tr("Quick Actions"));
  if (widgets::outline_button(ui, app.tr("Import File"), widgets::full_width(ui)).clicked)
    send(app, "app.placeDialog", Json::object());
  return false;
}

}  // namespace vt::app_ui::panels::properties::document
