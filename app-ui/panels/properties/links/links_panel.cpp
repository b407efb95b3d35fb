/*
 * Draws the panel that lists the files a document links to and runs the commands that relink,
 * visit, update, embed or unlink the selected one. On a pass, links_panel gets the rows as JSON
 * from link_rows, link_grid turns the visible ones into cells through link_cells, and a click
 * yields a row_key that is kept as the selection in the context's temporary memory. action_row
 * turns that key back into command parameters through target_of. The rows are cached by document,
 * revision and age, and a row still being compared schedules a later repaint so that its verdict
 * shows up without input.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/menus/run.h"
#include "app-ui/panels/flow.h"
#include "app-ui/panels/properties/links/links.h"
#include "app-ui/commands/menus/update_links.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/panels/row_bits.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "base/utf8.h"
#include "engine/cmd/links/links.h"
#include "engine/cmd/links/verdicts.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::links {
namespace {

using Json = base::json::Value;
using rows::text_of;

constexpr float k_cell_size = 11.0f;
constexpr float k_button_pad = 14.0f;
// Counts the reads that link_rows could not answer from its cache. It grows for the life of the
// thread, so callers compare differences, not totals.
thread_local std::uint64_t t_reads = 0;

// One entry serves whichever document is active; the uid stored inside it tells documents apart,
// so switching documents replaces the entry.
ui::MemoryId cache_key() { return ui::MemoryId::of("links_panel"); }
ui::MemoryId selection_key() { return ui::MemoryId::of("links_panel_sel"); }

// Tone::secondary has no fixed colour and falls back to the theme's muted text.
ui::Premul colour_of(ui::Context& ctx, Tone tone) {
  return fixed_colour(tone).value_or(theme::Tokens::get(ctx).text_muted);
}

ui::Response toned(ui::Context& ctx, std::string_view text, ui::Premul c, float size) {
  return rows::coloured_label(ctx, text, c, size);
}

// The width follows the translated caption: text 40 wide gives a button 54 wide.
ui::Response button(ui::Context& ctx, const std::string& caption) {
  const ui::Response r = widgets::outline_button(ctx, caption, ImGui::CalcTextSize(caption.c_str()).x + k_button_pad);
  ui::rects::record(ctx, r.id, r.rect);
  return r;
}

// The search resumes behind the inserted text, so a value that itself contains the key is not
// expanded again and the loop ends. The key must not be empty, since an empty one matches at every
// position.
std::string replaced(std::string text, std::string_view key, const std::string& by) {
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + by.size()))
    text.replace(at, key.size(), by);
  return text;
}

/// 1. The stories copied from a parent story, with Update on those out of date.
void linked_stories(AppCore& app, ui::Context& ctx) {
  const std::optional<Json> got = query(app, ctx, "story.links", Json::object());
  // No answer, an answer that is not an array and an empty array all leave the section out,
  // heading and separator included.
  if (!got || !got->is_array() || got->empty()) return;
  toned(ctx, app.tr(TR_NOOP("Linked Stories")), theme::Tokens::get(ctx).text_strong, ImGui::GetFontSize());
  for (std::size_t i = 0; i < got->size(); ++i) {
    const Json& row = (*got)[i];
    if (!row.is_object()) continue;
    // The Update buttons share one caption, so the row's index has to set their ids apart.
    const ui::scope::Id scoped{int(i)};
    const Json story = rows::member_or_null(row, "story"), parent = rows::member_or_null(row, "parent");
    // The template is translated before the numbers go in, so a language may reorder them. Story
    // 13 with parent 4 reads "Story 13 ← story 4".
    const std::string text =
        replaced(replaced(app.tr(TR_NOOP("Story {story} \u2190 story {parent}")), "{story}", story.dump()), "{parent}",
                 parent.dump());
    toned(ctx, text, theme::Tokens::get(ctx).text, ImGui::GetFontSize());
    // Compared with a JSON true, so a missing, null or non-boolean "outOfDate" counts as up to
    // date.
    if (rows::member_or_null(row, "outOfDate") != Json(true)) continue;
    ImGui::SameLine();
    toned(ctx, app.tr(TR_NOOP("\u26a0 out of date")), colour_of(ctx, Tone::orange), ImGui::GetFontSize());
    ImGui::SameLine();
    if (button(ctx, app.tr(TR_NOOP("Update"))).clicked)
      (void)run_link_command(app, "story.updateLink", Json{{"story", story}});
  }
  ImGui::Separator();
}

/// 5. One link row: the name and path, the status, the page and resolution. True when clicked.
bool link_row(AppCore& app, ui::Context& ctx, const Json& row, std::size_t index, bool selected, float name_w) {
  // The cells hold translation keys for the status and raw document text for the name and path,
  // which is why the status goes through app.tr below.
  const LinkCells cells = link_cells(row);
  const ui::Premul muted = theme::Tokens::get(ctx).text_muted;
  bool clicked = false;
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  // By place: rows without a usable key all have key 0.
  ImGui::PushID(int(index));
  // The scale is relative to the current font size: with a font of 22 it is 0.5, which gives 11.
  // It must be back at 1 before the next row, because GetFontSize includes the scale and the ratio
  // would come out wrong.
  ImGui::SetWindowFontScale(k_cell_size / ImGui::GetFontSize());
  // The "##link" suffix is part of the ImGui id but is not drawn. Using |= rather than || keeps
  // the widget submitted whatever clicked already holds.
  clicked |= ImGui::Selectable(rtl::Shown(ctx, cells.name + "##link").c_str(), selected, 0, {name_w, 0.0f});
  ImGui::SetWindowFontScale(1.0f);
  // These calls describe the last item submitted, so they have to come before the path label is
  // drawn.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = cells.name});
  if (!cells.path.empty()) {
    const ui::Response path = toned(ctx, cells.path, muted, k_cell_size);
    if (path.hovered) rtl::tooltip(ctx, cells.path);
    clicked |= path.clicked;
  }
  ImGui::TableNextColumn();
  const ui::Response status = toned(ctx, app.tr(cells.status), colour_of(ctx, cells.status_tone), k_cell_size);
  if (status.hovered && !cells.refused.empty()) rtl::tooltip(ctx, cells.refused);
  ImGui::TableNextColumn();
  // The page text is a translation key just when the link is unused; otherwise it carries a page
  // label from the document and is shown as it stands.
  toned(ctx, cells.unused ? app.tr(cells.page) : cells.page, colour_of(ctx, cells.page_tone), k_cell_size);
  ImGui::PopID();
  return clicked;
}

/// 5. The grid; the rows outside the view are only counted. The row clicked, if any.
std::optional<std::uint64_t> link_grid(AppCore& app, ui::Context& ctx, const Json& rows,
                                       std::optional<std::uint64_t> selection) {
  // Leaves 160 for the status and page columns but keeps the name at 50 or more: 400 available
  // gives 240, and 180 gives 50.
  const float name_w = std::max(ImGui::GetContentRegionAvail().x - 160.0f, 50.0f);
  const ui::Premul muted = theme::Tokens::get(ctx).text_muted;
  std::optional<std::uint64_t> clicked;
  // Held to the end of the function, so the padding covers the whole table and is also undone on
  // the early return.
  const ui::scope::StyleVar padding(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 2.0f));
  // EndTable may be called only after BeginTable returned true, so a table that is not shown
  // returns here without a click.
  if (!ImGui::BeginTable("links_grid", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) return clicked;
  ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, name_w);
  ImGui::TableSetupColumn("status", ImGuiTableColumnFlags_WidthFixed);
  ImGui::TableSetupColumn("page", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableNextRow();
  for (const char* header : {TR_NOOP("Name"), TR_NOOP("Status"), TR_NOOP("Page \u00b7 PPI")}) {
    ImGui::TableNextColumn();
    toned(ctx, app.tr(header), muted, k_cell_size);
  }
  ImGuiListClipper clipper;
  clipper.Begin(int(rows.size()));
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const Json& row = rows[std::size_t(i)];
      const std::uint64_t key = row_key(row);
      // An empty selection equals no key, not even 0, so nothing is highlighted before the first
      // click.
      if (link_row(app, ctx, row, std::size_t(i), selection == key, name_w)) clicked = key;
    }
  clipper.End();
  ImGui::EndTable();
  return clicked;
}

}  // namespace

// Takes a picked file and relinks by the folder that holds it: "/a/b/photo.svg" gives "/a/b". A
// bare file name has no parent folder, so null is returned and no command runs. The signature fits
// the callback of ask_open.
Outcome relink_folder(AppCore& app, const std::string& picked) {
  const std::filesystem::path folder = std::filesystem::path(picked).parent_path();
  if (folder.empty()) return Json(nullptr);
  Outcome r = run_link_command(app, "links.relinkFolder", Json{{"dir", base::utf8::sanitize(folder.string())}});
  // Only a successful run reports a count; a failure is handed back to the caller in the outcome.
  if (r) app.status(replaced(app.tr(TR_NOOP("Relinked {count}")), "{count}", rows::member_or_null(*r, "relinked").dump()));
  return r;
}

namespace {

/// 8. Relink, Go To, Update and Embed or Unlink for the selected link.
void action_row(AppCore& app, ui::Context& ctx, const Json& rows, std::uint64_t selection) {
  const Json target = target_of(rows, selection);
  const bool story = target.contains("story");
  bool edited = false;
  // Looks for the selected story among the rows to decide on the Update tooltip. The test of story
  // comes first, so target["story"] is not looked up when the target is an asset.
  for (const Json& row : rows)
    if (story && row.is_object() && row.contains("story") && row["story"] == target["story"] &&
        rows::member_or_null(row, "edited") == Json(true))
      edited = true;
  // The positions are shared with the tooltip test, where 2 is Update, and with the switch on the
  // pressed index. Reordering the captions means changing both.
  const std::array<std::string, 4> captions{app.tr(TR_NOOP("Relink\u2026")), app.tr(TR_NOOP("Go To")),
                                            app.tr(TR_NOOP("Update")),
                                            app.tr(story ? TR_NOOP("Unlink") : TR_NOOP("Embed"))};
  std::vector<ui::Vec2> sizes;
  for (const std::string& c : captions) sizes.push_back({ImGui::CalcTextSize(c.c_str()).x + k_button_pad, 20.0f});
  // The press is only noted here; its command runs after flow has placed the whole row, so it
  // cannot change anything in the middle of the layout.
  std::optional<std::size_t> pressed;
  flow(ctx, sizes, {4.0f, 4.0f}, i18n::is_rtl(app.state.language), [&](std::size_t i) {
    const ui::Response r = widgets::outline_button(ctx, captions[i], sizes[i].x);
    ui::rects::record(ctx, r.id, r.rect);
    if (i == 2 && edited && r.hovered)
      rtl::tooltip(ctx,
                   app.tr(TR_NOOP("This story was edited in the layout: you'll be asked before those edits "
                                  "are replaced")));
    if (r.clicked) pressed = i;
  });
  if (!pressed) return;
  switch (*pressed) {
    case 0:
      // The target is captured by value because the callback may run after this frame's locals are
      // gone. The parameters become the target plus the path, such as {"asset": 7, "path":
      // "/x/a.png"}.
      app.ask_open("relink", false, [target](AppCore& a, const std::string& path) {
        Json params = target;
        params["path"] = base::utf8::sanitize(path);
        return run_link_command(a, "links.relink", std::move(params));
      });
      break;
    case 1: (void)run_link_command(app, "links.goTo", target); break;
    case 2: update_links(app, target); break;
    // Embed and Unlink run the same command; whether the target names an asset or a story makes
    // the difference.
    default: (void)run_link_command(app, "links.embed", target); break;
  }
}

}  // namespace

// An empty result means that the tone has no colour of its own and the caller takes one from the
// theme.
std::optional<ui::Premul> fixed_colour(Tone tone) noexcept {
  switch (tone) {
    case Tone::red: return ui::Premul{229, 75, 75, 255};
    case Tone::amber: return ui::Premul{232, 179, 44, 255};
    case Tone::orange: return ui::Premul{230, 160, 40, 255};
    case Tone::secondary: break;
  }
  return std::nullopt;
}

// "asset" is tried before "story", and a value that is not a whole number of zero or more is
// passed over: {"asset": -1, "story": 9} gives 9. With neither usable the key is 0.
std::uint64_t row_key(const Json& row) {
  for (const char* key : {"asset", "story"})
    if (const Json* v = menus::run::member(row, key); v && v->is_number_integer())
      if (const std::optional<std::uint64_t> n = menus::run::whole_number(*v)) return *n;
  return 0;
}

// A row that is not an object gives default cells. The status comparison is exact, and an unlisted
// value, "Missing" with a capital included, ends in the last branch as OK.
LinkCells link_cells(const Json& row) {
  LinkCells c;
  if (!row.is_object()) return c;
  c.name = text_of(row, "name");
  c.path = text_of(row, "path");
  c.refused = text_of(row, "refused");
  const std::string status = text_of(row, "status");
  if (status == "missing") {
    c.status = TR_NOOP("\u26a0 Missing");
    c.status_tone = Tone::red;
  } else if (status == "modified") {
    c.status = TR_NOOP("\u25b2 Modified");
    c.status_tone = Tone::amber;
  } else if (status == "embedded") {
    c.status = TR_NOOP("Embedded");
  } else if (status == "checking") {
    // The engine's worker has not compared the file yet: neither OK nor changed.
    c.status = TR_NOOP("checking\u2026");
  } else if (status == "tooLarge") {
    c.status = TR_NOOP("Too large to check");
    c.status_tone = Tone::amber;
  } else {
    c.status = TR_NOOP("OK");
  }
  const Json* uses = menus::run::member(row, "uses");
  if (!uses || !uses->is_array() || uses->empty()) {
    c.page = TR_NOOP("unused");
    c.unused = true;
    return c;
  }
  // Page, resolution and tone come from the first use; the others are merely counted at the end.
  const Json& first = (*uses)[0];
  const std::string* page = menus::run::text_member(first, "page");
  // A page that is absent or not text reads as "PB".
  c.page = page ? *page : "PB";
  if (const Json* ppi = menus::run::member(first, "ppi"); ppi && ppi->is_number()) {
    const double v = ppi->get<double>();
    // std::round takes halves away from zero before formatting. The amber test uses the unrounded
    // value, so 149.9 shows as "150 ppi" and is still amber.
    c.page += fmt::format(" \u00b7 {:.0f} ppi", std::round(v));
    if (v < k_min_ppi) c.page_tone = Tone::amber;
  }
  // Three uses give " (+2)".
  if (uses->size() > 1) c.page += fmt::format(" (+{})", uses->size() - 1);
  return c;
}

// The age limit is exclusive: with a limit of 0.5, rows read at 1.0 serve at 1.49 and are read
// again at 1.5. An entry without rows is not reusable.
bool reusable(const LinkCache& cache, std::uint64_t uid, std::uint64_t revision, double now_s) noexcept {
  return cache.rows && cache.uid == uid && cache.revision == revision && now_s - cache.read_at < k_reread_seconds;
}

// Returns shared ownership, so a caller's rows stay valid for the rest of its frame even if the
// cache entry is replaced meanwhile. Without a document the empty array is neither cached nor
// counted as a read.
std::shared_ptr<const Json> link_rows(AppCore& app, ui::Context& ctx) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return std::make_shared<const Json>(Json::array());
  const double now = app.now_ms() / 1000.0;
  if (const LinkCache* kept = ctx.memory().temporary<LinkCache>(cache_key());
      kept && reusable(*kept, state->uid, state->revision, now))
    return kept->rows;
  ++t_reads;
  LinkCache fresh{state->uid, state->revision, now, std::make_shared<const Json>(viewed_links(app, ctx))};
  // Returns the rows from the stored entry, so further callers in the same frame get the same
  // array.
  return ctx.memory().set_temporary(cache_key(), std::move(fresh)).rows;
}

std::uint64_t link_reads() noexcept { return t_reads; }

Json viewed_links(AppCore& app, ui::Context& ctx) {
  namespace cmd = engine::cmd::links;
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return Json::array();
  Json rows = cmd::list_rows(app.session, cmd::Reading::view);
  const bool checking = std::ranges::any_of(rows, [](const Json& row) { return text_of(row, "status") == cmd::k_checking; });
  if (checking) {
    // Captured by value in the callback, which can run after this function has returned. There are
    // two wake-ups: one when the worker reports, and one timed to the moment the cached rows
    // expire.
    const ui::Repainter repainter = ctx.repainter();
    (void)cmd::request_verify(cmd::caches_of(app.session), cmd::Snapshot{state->doc, state->path},
                              [repainter] { repainter.request_repaint(); });
    // A file written within the last second stays unsettled, and so "checking", until it is
    // compared again after the next read.
    repainter.request_repaint_after(std::chrono::milliseconds(static_cast<int>(k_reread_seconds * 1000)));
  }
  return rows;
}

// Turns a row key back into parameters. A story row with the key wins; otherwise the key is sent
// as an asset, even if no row carries it. With rows for asset 3 and story 8, key 8 gives {"story":
// 8} and key 99 gives {"asset": 99}.
Json target_of(const Json& rows, std::uint64_t key) {
  if (rows.is_array())
    for (const Json& row : rows)
      if (const Json* s = menus::run::member(row, "story");
          s && s->is_number_integer() && menus::run::whole_number(*s) == key)
        return Json{{"story", key}};
  return Json{{"asset", key}};
}

void links_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  linked_stories(app, ctx);
  if (!std::as_const(app.session).active()) return;
  // Without its commands the panel cannot list what the document places: it says so.
  if (!app.session.registry().find("links.list")) {
    rows::hint(ctx, app.tr("not built yet"));
    return;
  }
  // Held until the function ends, because the grid, the path line and the action row all take
  // references into it.
  const std::shared_ptr<const Json> rows = link_rows(app, ctx);
  if (rows->empty()) {
    rows::hint(ctx, app.tr(TR_NOOP("No placed graphics.")));
    return;
  }
  std::optional<std::uint64_t> selection =
      ctx.memory().temporary_or(selection_key(), std::optional<std::uint64_t>());
  // 6.
  if (const std::optional<std::uint64_t> clicked = link_grid(app, ctx, *rows, selection)) selection = clicked;
  // Stored before the action row is drawn, so a click in the grid shows its buttons in the same
  // frame.
  ctx.memory().set_temporary(selection_key(), selection);
  ImGui::Dummy({0.0f, 6.0f});
  // 7.
  if (selection)
    for (const Json& row : *rows)
      if (row_key(row) == *selection) {
        if (const std::string path = text_of(row, "path"); !path.empty()) {
          rows::hint(ctx, path, k_cell_size);
          ImGui::Dummy({0.0f, 6.0f});
        }
        break;
      }
  // 8.
  if (!selection)
    rows::hint(ctx, app.tr(TR_NOOP("Choose a link.")), k_cell_size);
  else
    action_row(app, ctx, *rows, *selection);
  // 9.
  const ui::Response folder = button(ctx, app.tr(TR_NOOP("Relink to Folder\u2026")));
  if (folder.hovered)
    rtl::tooltip(area.context, app.tr(TR_NOOP("Pick a file in the folder holding the moved graphics")));
  // The callback gets the picked file, not a folder; relink_folder derives the folder from it.
  if (folder.clicked) app.ask_open("relink", false, relink_folder);
}

void add_body(dock::BodyTable& bodies) {
  bodies.set("links", links_panel);
  bodies.set("info", info_panel);
  add_preflight_body(bodies);
}

}  // namespace vt::app_ui::panels::properties::links
