// "ui.inspect": the interface's state in one object. It changes nothing.

#include <utility>

#include "app-ui/app/app.h"
#include "app-ui/chrome/search.h"
#include "app-ui/chrome/start_screen.h"
#include "app-ui/chrome/status_bar.h"
#include "app-ui/app/control/handle.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/panels/docking/docking_report.h"
#include "app-ui/dialogs/shortcuts/host.h"
#include "app-ui/kit/state/read.h"
#include "ui/interact.h"

namespace vt::app_ui::control {
namespace {

/// The interface state in its ui.json form; null when it cannot be written.
Json ui_json(const state::UiState& state) {
  const std::expected<std::string, std::string> text = state::ui_json_text(state);
  if (!text) return nullptr;
  // The text is read back into a tree so that "ui" nests in the report as an object and not as one
  // long quoted string. Text that does not parse also gives null, and the rest of the report still
  // goes out.
  base::json::Result<Json> tree = base::json::parse(*text);
  if (!tree) return nullptr;
  return std::move(*tree);
}

// One row for each document, in the session's own order.
Json documents(const VellumtroveApp& app) {
  const std::optional<std::uint64_t> preview =
      app.session.new_document_preview ? std::optional(app.session.new_document_preview->preview_uid) : std::nullopt;
  Json out = Json::array();
  for (const auto& d : app.session.documents()) {
    Json row = Json::object();
    row["dirty"] = d->is_dirty();
    // An empty optional is equal to no uid, so without a new-document preview every row says
    // false; with one, just the row whose uid matches says true.
    row["preview"] = preview == d->uid;
    row["title"] = d->title();
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

// Gathers the report from two sources: fields of the application, and what the interface left in
// `ctx` when it drew. Every key is always written. A part that is absent gives null or an empty
// list, so a client can look a key up without first asking whether it exists; a new entry should
// keep to that.
Json inspect(VellumtroveApp& app, ui::Context& ctx) {
  Json out = Json::object();
  const std::optional<std::size_t> active = app.session.active_index();
  // The test is on the optional and not on the number in it: index 0 is the first document and
  // must come out as 0, not as null.
  out["activeDocument"] = active ? Json(*active) : Json(nullptr);
  // Rectangles are written as corner and size, not as two corners: one from (10, 20) to (110, 70)
  // becomes [10, 20, 100, 50].
  out["canvasRect"] = app.canvas_rect ? Json::array({app.canvas_rect->min.x, app.canvas_rect->min.y,
                                                     app.canvas_rect->width(), app.canvas_rect->height()})
                                      : Json(nullptr);
  const std::optional<std::size_t> page = app.seams.current_page(app);
  out["currentPage"] = page ? Json(*page) : Json(nullptr);
  out["dialog"] = app.dialog ? Json{{"fields", app.dialog->fields}, {"id", app.dialog->id}} : Json(nullptr);
  // Where the dialog's window is on screen ([x, y, width, height]), for scripts that click in it.
  const std::optional<ui::Rect> shown = app.dialog ? dialogs::window_rect(ctx, app.dialog->id) : std::nullopt;
  out["dialogRect"] = shown ? Json::array({shown->min.x, shown->min.y, shown->width(), shown->height()}) : Json(nullptr);
  // The file questions asked and not yet answered, in the order asked: a message by its title.
  Json questions = Json::array();
  // `asked` gets a key when a question is put and loses it when the answer is taken, so an entry
  // here means the answer has not been handled yet.
  for (const AskKey& k : app.asked) {
    // A request that is not a message is taken for a file dialog. Were a third alternative added
    // to the variant, std::get below would throw, so it needs a branch of its own here.
    if (const auto* m = std::get_if<native::Message>(&k.request))
      questions.push_back(Json{{"kind", "message"}, {"title", m->title}});
    else
      questions.push_back(Json{{"kind", ::vt::dialogs::kind_name(std::get<native::FileDialog>(k.request).kind)}});
  }
  out["fileQuestions"] = std::move(questions);
  // The shortcuts dialog's tagged controls as the last pass drew them.
  Json tagged = Json::array();
  // Without a shortcuts dialog the list stays empty; it is not null, unlike "dialog" and
  // "dialogRect".
  if (app.shortcuts_dialog)
    for (const auto& [tag, r, label] : app.shortcuts_dialog->shown)
      tagged.push_back(Json{{"id", tag}, {"label", label}, {"rect", Json::array({r.min.x, r.min.y, r.width(), r.height()})}});
  out["dialogFields"] = std::move(tagged);
  out["docking"] = panel_docking::inspect(app, ctx);
  // The document tabs and the start screen's cards where the last pass drew them ([x, y, w, h]).
  const auto box = [](const ui::Rect& r) { return Json::array({r.min.x, r.min.y, r.width(), r.height()}); };
  // Tabs and cards exclude each other. With an active document "docTabs" may have entries and
  // "startScreen" is empty; without one it is the other way round. The tests on the session also
  // keep out rectangles that `ctx` may still hold for the part no longer in use.
  Json tabs = Json::array();
  if (app.session.active())
    for (const chrome::ShownTab& t : chrome::shown_tabs(ctx))
      tabs.push_back(Json{{"active", t.active}, {"close", box(t.close)}, {"rect", box(t.rect)}, {"title", t.title}});
  out["docTabs"] = std::move(tabs);
  Json cards = Json::array();
  if (!app.session.active())
    for (const chrome::ShownCard& c : chrome::shown_cards(ctx))
      cards.push_back(Json{{"kind", c.kind}, {"label", c.label}, {"preview", c.preview ? box(*c.preview) : Json(nullptr)},
                           {"rect", box(c.rect)}});
  out["startScreen"] = std::move(cards);
  const std::optional<chrome::ShownStatus> bar = chrome::shown_status(ctx);
  out["statusBar"] = bar ? Json{{"page", bar->page}, {"rect", box(bar->rect)}, {"zoom", bar->zoom}} : Json(nullptr);
  out["documents"] = documents(app);
  // The menu bar's titles where the last pass laid them out, for scripts that click them.
  Json titles = Json::array();
  for (const auto& [title, r] : menus::bar::shown_titles(ctx))
    titles.push_back(Json{{"rect", Json::array({r.min.x, r.min.y, r.width(), r.height()})}, {"title", title}});
  out["menuBar"] = std::move(titles);
  Json entries = Json::array();
  for (const menus::bar::ShownEntry& e : menus::bar::shown_entries(ctx))
    entries.push_back(Json{{"enabled", e.enabled},
                           {"label", e.label},
                           {"rect", Json::array({e.rect.min.x, e.rect.min.y, e.rect.width(), e.rect.height()})}});
  out["menuEntries"] = std::move(entries);
  Json fields = Json::array();
  // The context's memory gives a null pointer when nothing is stored under the key, and the list
  // is then empty. The pointer leads into storage that the context owns, so it is read at once and
  // not kept.
  if (const control::ShownFields* shown_fields = ctx.memory().temporary<control::ShownFields>(control::shown_fields_key()))
    for (const control::ShownField& f : *shown_fields)
      fields.push_back(Json{{"id", f.id}, {"rect", Json::array({f.rect.min.x, f.rect.min.y, f.rect.width(), f.rect.height()})}});
  out["panelFields"] = std::move(fields);
  Json rows = Json::array();
  // Rows are recorded in the same type as the fields above, so they have the same shape in the
  // report: an id and a rectangle.
  if (const control::ShownFields* shown_rows = control::shown_rows(ctx))
    for (const control::ShownField& f : *shown_rows)
      rows.push_back(Json{{"id", f.id}, {"rect", Json::array({f.rect.min.x, f.rect.min.y, f.rect.width(), f.rect.height()})}});
  out["panelRows"] = std::move(rows);
  out["palette"] = app.state.palette ? Json(*app.state.palette) : Json(nullptr);
  // Whether a worker render is in flight, so that a client can wait for it without sleeping.
  out["perf"] = Json{{"fps", app.frame_rate},
                     {"frameMs", app.layout_ms},
                     {"patches", app.canvas_cache.patch_count},
                     {"renderMs", app.render_ms},
                     {"renderPending", app.canvas_cache.pending.has_value()}};
  // The app bar's command search field where the last pass showed it, its focus and its text.
  std::optional<ui::Rect> search = ui::rects::find(ctx, chrome::search_id());
  // `find` may have no rectangle for the field; the one that `previous` knows is then used.
  // "search" is null only when neither has one.
  if (!search) search = ui::rects::previous(ctx, chrome::search_id());
  // The field can have a rectangle before any search state is stored. It is then reported as not
  // open and with an empty query, which is why each use below tests the pointer.
  const chrome::SearchState* searched = ctx.memory().temporary<chrome::SearchState>(chrome::search_state_id());
  out["search"] = search ? Json{{"focused", ui::focus::has(ctx, chrome::search_id())},
                                {"open", searched && searched->open},
                                {"query", searched ? searched->query : std::string()},
                                {"rect", Json::array({search->min.x, search->min.y, search->width(), search->height()})}}
                         : Json(nullptr);
  out["separations"] = app.seams.separations_inspect(app);
  out["status"] = app.state.status;
  out["tool"] = app.session.tool_id();
  // Both are needed: a text that stays behind after the prompt was closed is not reported, nor is
  // an open prompt without a text.
  out["updatePrompt"] = app.updates.prompt_open && app.updates.prompt_text ? Json(*app.updates.prompt_text) : Json(nullptr);
  const auto offer = app.updates.updater ? app.updates.updater->offer() : std::nullopt;
  // The conditional makes a temporary optional, whose life the reference extends to the end of the
  // function. `button` is empty both without an offer and with an offer that has no main button.
  const auto& button = offer ? offer->main_button : std::nullopt;
  // Null on the outside means that there is no offer. Inside an offer, "message" and "mainButton"
  // can each be null on their own.
  out["updateOffer"] =
      offer ? Json{{"version", offer->version},
                   {"message", offer->message ? Json(*offer->message) : Json(nullptr)},
                   {"busy", offer->busy},
                   {"installs", offer->installs},
                   {"mainButton", button ? Json::array({button->min.x, button->min.y, button->width(), button->height()})
                                         : Json(nullptr)}}
            : Json(nullptr);
  // The one entry that passes through text: null here means that the state could not be written or
  // read back, not that there is none.
  out["ui"] = ui_json(app.state);
  const state::View* view = app.view();
  out["view"] = view ? base::json::to_value(*view) : Json(nullptr);
  const ui::Vec2 size = ctx.viewport().inner_size;
  // Two numbers, width and height, with no corner before them as the rectangles have.
  out["window"] = Json::array({size.x, size.y});
  return out;
}

}  // namespace vt::app_ui::control
