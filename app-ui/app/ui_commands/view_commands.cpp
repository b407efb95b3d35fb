// The view and display commands the dispatcher carries out itself: the display switches, zoom and
// fit, the screen modes with the view kept across Presentation, spread rotation, display quality,
// hiding the panels and switching documents, and the openers of the swatch, colour group and layer
// option dialogs. The colour commands go to the tools panel's seam.

#include <algorithm>
#include <utility>

#include "app-ui/app/app.h"
#include "app-ui/app/ui_commands/run.h"
#include "app-ui/commands/menus/openers.h"
#include "tools/layout.h"

namespace vt::app_ui::menus::run {
namespace {

using Json = base::json::Value;
using state::ScreenMode;
using state::UiState;

// Wraps a command's answer as a success. Called with no argument it answers null, the reply of a
// command that has nothing to report.
Outcome done(Json value = nullptr) { return Outcome(std::move(value)); }

// Turns an opener's result into a command answer: success becomes null, and a failure passes its
// text on unchanged.
Outcome opened(const std::expected<void, std::string>& r) {
  if (!r) return Outcome(std::unexpected(r.error()));
  return done();
}

/// The parameter "name" when it is a text, else the empty text.
std::string name_param(const Json& params) {
  if (!params.is_object() || !params.contains("name") || !params["name"].is_string()) return {};
  return params["name"].get<std::string>();
}

struct Switch {
  std::string_view id;
  bool UiState::*flag;
  // Set for the switches whose change must also discard the canvas picture. The others only flip
  // the flag.
  bool rerender;
};
constexpr auto k_switches = std::to_array<Switch>({
    {"view.rulers", &UiState::rulers, false},
    {"view.guides", &UiState::guides, false},
    {"view.frameEdges", &UiState::frame_edges, false},
    {"view.baselineGrid", &UiState::baseline_grid, false},
    {"view.documentGrid", &UiState::document_grid, true},
    {"view.textThreads", &UiState::text_threads, false},
    {"view.hiddenCharacters", &UiState::hidden_characters, false},
    {"view.taggedFrames", &UiState::tagged_frames, false},
    {"view.overprintPreview", &UiState::overprint_preview, true},
    {"view.storyEditorDepthRuler", &UiState::story_editor_depth_ruler, false},
    {"view.smartGuides", &UiState::smart_guides, false},
    {"view.snapToGuides", &UiState::snap_to_guides, false},
    {"view.snapToDocumentGrid", &UiState::snap_to_document_grid, false},
});

struct Quality {
  std::string_view id;
  state::DisplayQuality quality;
};
constexpr auto k_qualities = std::to_array<Quality>({
    {"view.fastDisplay", state::DisplayQuality::fast},
    {"view.typicalDisplay", state::DisplayQuality::typical},
    {"view.highQualityDisplay", state::DisplayQuality::high},
});

struct Fit {
  std::string_view id;
  // The word handed to the fit seam, which takes the same words that rotate_spread uses when it
  // refits to "spread".
  std::string_view what;
};
constexpr auto k_fits = std::to_array<Fit>({
    {"view.fitPage", "page"},
    {"view.fitSpread", "spread"},
    {"view.fitSelection", "selection"},
    {"view.entirePasteboard", "all"},
});

// The middle of the canvas area, or none while there is no area. A canvas running from x 100 to x
// 900 gives 500.
std::optional<ui::Vec2> canvas_centre(const AppCore& app) {
  if (!app.canvas_rect) return std::nullopt;
  const ui::Rect& r = *app.canvas_rect;
  return ui::Vec2{(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f};
}

// Zooms about the middle of the canvas. Without a canvas area nothing happens, yet the zoom
// commands that call this still answer as done.
void zoom_by(VellumtroveApp& app, double factor) {
  if (const auto centre = canvas_centre(app)) app.seams.zoom_at(app, *centre, factor);
}

// Reads "mode" by its exact lower-case name. A missing, non-text or unknown mode means Normal, so
// a mistyped name leaves the current special mode instead of failing.
ScreenMode mode_named(const Json& params) {
  const Json* mode = params.is_object() && params.contains("mode") ? &params["mode"] : nullptr;
  if (!mode || !mode->is_string()) return ScreenMode::normal;
  const auto& name = mode->get_ref<const std::string&>();
  if (name == "preview") return ScreenMode::preview;
  if (name == "bleed") return ScreenMode::bleed;
  if (name == "slug") return ScreenMode::slug;
  if (name == "presentation") return ScreenMode::presentation;
  return ScreenMode::normal;
}

// Turns the spread the view is on, found by matching the current slot against a layout built with
// the document's own show_parents setting. Without a document, a valid slot or an ordinary spread
// it answers an error before the engine is asked.
Outcome rotate_spread(VellumtroveApp& app, const Json& params) {
  // Any whole number goes to the engine, which refuses what is not a quarter turn.
  Json angle = 90;
  // Only an integer replaces the default quarter turn: 45 is passed on for the engine to judge,
  // while 45.5 or "180" counts as not given and turns by 90.
  if (params.is_object() && params.contains("angle") && params["angle"].is_number_integer()) angle = params["angle"];
  const engine::DocState* active = app.session.active();
  if (!active) return std::unexpected(std::string("no document"));
  const auto layout = engine::CanvasLayout::make(*active->doc, active->show_parents);
  const std::optional<std::size_t> slot = app.current_slot(layout);
  if (!slot || *slot >= layout.slots.size()) return std::unexpected(std::string("no spread"));
  const doc::SpreadRef spread = layout.slots[*slot].spread;
  if (spread.is_parent()) return std::unexpected(std::string("parent spreads don't turn"));
  auto turned = app.run("layout.rotateSpreadView", Json{{"spread", spread.index}, {"angle", std::move(angle)}});
  // The refit and the dropped picture come before the result is checked, so they also happen when
  // the engine refuses the angle.
  if (app.canvas_rect) app.seams.fit(app, *app.canvas_rect, "spread");
  app.drop_canvas_picture();
  if (!turned) return std::unexpected(std::move(turned.error()));
  return done(turned->is_object() && turned->contains("rotation") ? (*turned)["rotation"] : Json(nullptr));
}

// Null stands for no active document, which keeps it distinct from index 0.
Json active_index(const AppCore& app) {
  const auto index = app.session.active_index();
  return index ? Json(*index) : Json(nullptr);
}

// Moves to the neighbouring document and wraps at both ends. With one document or none nothing
// changes, and the answer is still the current index or null.
Outcome step_document(AppCore& app, bool forward) {
  const std::size_t n = app.session.documents().size();
  if (n > 1) {
    const std::size_t a = app.session.active_index().value_or(0);
    // Adding n before subtracting keeps the unsigned arithmetic from going below zero: with 3
    // documents, going back from 0 gives (0 + 3 - 1) % 3 = 2.
    app.session.set_active(forward ? (a + 1) % n : (a + n - 1) % n);
  }
  return done(active_index(app));
}

}  // namespace

// Changes the caller's variable in place, so it must be given the stored setting itself and not a
// copy.
Outcome flag(bool& value) {
  value = !value;
  return done(value);
}

// Only computes the new value; the caller has to store it. An "on" that is not a boolean, such as
// 1, counts as missing and therefore toggles.
bool switched(bool current, const Json& params) {
  if (params.is_object() && params.contains("on") && params["on"].is_boolean()) return params["on"].get<bool>();
  return !current;
}

void set_screen_mode(VellumtroveApp& app, ScreenMode mode) {
  UiState& st = app.state;
  // Repeating the current mode must do nothing. Entering Presentation twice would otherwise
  // replace the kept view with the one Presentation is showing.
  if (mode == st.screen_mode) return;
  if (mode == ScreenMode::presentation) {
    st.presentation_return = st.screen_mode;
    PresentationSnapshot snap;
    if (const auto key = app.view_key()) {
      if (const state::View* v = app.view()) snap.view = std::pair(*key, *v);
      // A document without a page history leaves this empty, and leaving Presentation then gives
      // it an empty history.
      if (const auto it = app.page_histories.find(*key); it != app.page_histories.end()) snap.history = it->second;
    }
    snap.page = app.seams.page_in_view(app);
    app.presentation = std::move(snap);
  } else if (st.screen_mode == ScreenMode::presentation) {
    // Taking the snapshot out also clears it, so it can be put back once only.
    std::optional<PresentationSnapshot> snap = std::exchange(app.presentation, std::nullopt);
    // A document closed during Presentation has no view left to put back.
    if (snap && snap->view && app.views.contains(snap->view->first)) {
      const auto& [key, view] = *snap->view;
      // Read before the kept view is restored below; afterwards it would give the old page and not
      // the one Presentation ended on.
      const std::optional<PageSpot> now = app.seams.page_in_view(app);
      PageHistory& history = app.page_histories[key];
      // Replaces whatever history built up during Presentation. The return entry is added after
      // this, or it would be overwritten.
      history = snap->history.value_or(PageHistory{});
      // Go Back after Presentation shows the page it ended on.
      if (snap->page && now && app.view_key() == key) app.seams.record_presentation_return(history, *snap->page, *now);
      app.views[key] = view;
    }
  }
  // Set last, so the seams called above still see the mode being left.
  st.screen_mode = mode;
}

void toggle_tabs_panel(VellumtroveApp& app) {
  auto& floating = app.state.floating;
  // An erased entry means the panel was showing, so this call was the closing half of the toggle.
  if (std::erase_if(floating, [](const state::FloatingPanel& p) { return p.panel == "tabs"; }) > 0) return;
  std::array<float, 2> at = k_tabs_default_at;
  // The panel opens relative to the canvas corner: a corner at (60, 90) puts it at (140, 150).
  if (app.canvas_rect) at = {app.canvas_rect->min.x + k_tabs_offset[0], app.canvas_rect->min.y + k_tabs_offset[1]};
  floating.push_back({"tabs", at});
  app.tabs_panel_countdown = k_tabs_countdown;
}

Handled run_ui_view(VellumtroveApp& app, std::string_view id, Json& params) {
  // The whole "color." prefix ends here. Without an installed colour command the id is reported as
  // not handled, and the tables below are not tried.
  if (id.starts_with("color.")) return app.seams.color_command ? app.seams.color_command(app, id) : std::nullopt;
  UiState& st = app.state;
  for (const Switch& s : k_switches) {
    if (s.id != id) continue;
    if (s.rerender) app.drop_canvas_picture();
    return flag(st.*s.flag);
  }
  for (const Quality& q : k_qualities) {
    if (q.id != id) continue;
    st.display_quality = q.quality;
    app.drop_canvas_picture();
    return done();
  }
  for (const Fit& f : k_fits) {
    if (f.id != id) continue;
    if (app.canvas_rect) app.seams.fit(app, *app.canvas_rect, f.what);
    return done();
  }
  if (id == "view.lockGuides") {
    st.guides_locked = switched(st.guides_locked, params);
    return done(st.guides_locked);
  }
  if (id == "view.zoom") {
    // A missing or non-numeric zoom falls back to 1.0, the same factor as Actual Size.
    const bool given = params.is_object() && params.contains("zoom") && params["zoom"].is_number();
    app.seams.set_zoom(app, given ? params["zoom"].get<double>() : 1.0);
    return done();
  }
  if (id == "view.actualSize") {
    app.seams.set_zoom(app, 1.0);
    return done();
  }
  if (id == "view.zoomIn" || id == "view.zoomOut") {
    zoom_by(app, id == "view.zoomIn" ? k_zoom_in : k_zoom_out);
    return done();
  }
  if (id == "view.screenMode") {
    set_screen_mode(app, mode_named(params));
    return done();
  }
  if (id == "view.togglePreview") {
    // Any mode other than Normal goes back to Normal, so from Bleed this does not lead to Preview.
    // From Presentation it also restores the kept view.
    set_screen_mode(app, st.screen_mode == ScreenMode::normal ? ScreenMode::preview : ScreenMode::normal);
    return done();
  }
  if (id == "view.togglePresentation") {
    // Leaving goes back to the mode that was on before Presentation. A remembered mode of
    // Presentation itself is replaced by Normal, since set_screen_mode ignores a change to the
    // current mode and the user could not get out.
    ScreenMode to = ScreenMode::presentation;
    if (st.screen_mode == ScreenMode::presentation)
      to = st.presentation_return == ScreenMode::presentation ? ScreenMode::normal : st.presentation_return;
    set_screen_mode(app, to);
    return done();
  }
  if (id == "view.rotateSpread") return rotate_spread(app, params);
  if (id == "window.hidePanels") {
    // One field holds 0 for shown, 1 for this command and 2 for the one below. Each command
    // toggles its own value and takes over from the other, so 2 becomes 1 here, not 0.
    st.hidden_panels = st.hidden_panels == 1 ? 0 : 1;
    return done(st.hidden_panels);
  }
  if (id == "window.hidePanelsExceptTools") {
    st.hidden_panels = st.hidden_panels == 2 ? 0 : 2;
    return done(st.hidden_panels);
  }
  if (id == "app.layerOptions") {
    const engine::CmdResult layers = app.session.execute("object.pdfLayers", Json::object());
    if (!layers) return Outcome(std::unexpected(layers.error().text()));
    // An item that chose its layers keeps its own choice when OK changes nothing.
    const bool own = layers->is_array() && !layers->empty() && (*layers)[0].value("overridden", false);
    // The first item decides: with "overridden" true the dialog starts with useDefaults false. An
    // empty list starts with it true.
    app.open_dialog("layerOptions", Json{{"layers", *layers}, {"useDefaults", !own}});
    return done();
  }
  if (id == "app.layerOptionsDialog") {
    // Stays empty unless "id" is an unsigned number, and the opener then gets no layer.
    std::optional<std::uint64_t> layer;
    if (params.is_object() && params.contains("id") && params["id"].is_number_unsigned())
      layer = params["id"].get<std::uint64_t>();
    const auto open = openers::installed().layer_options;
    return open ? opened(open(app, layer)) : opened(std::unexpected(openers::not_installed(id)));
  }
  if (id == "app.swatchOptionsDialog") {
    const auto open = openers::installed().swatch_options;
    return open ? opened(open(app, name_param(params))) : opened(std::unexpected(openers::not_installed(id)));
  }
  if (id == "app.colorGroupOptionsDialog") {
    const auto open = openers::installed().color_group_options;
    return open ? opened(open(app, name_param(params))) : opened(std::unexpected(openers::not_installed(id)));
  }
  if (id == "window.nextDocument") return step_document(app, true);
  if (id == "window.previousDocument") return step_document(app, false);
  // Tells the dispatcher that this handler does not know the id.
  return std::nullopt;
}

}  // namespace vt::app_ui::menus::run
