// Insert Pages and the deletion of pages: how many pages go where with which parent, sent as one
// "layout.pages.insert"; and pages deleted at once unless one holds objects and the warning is on.

#include <imgui.h>

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/document_dialogs.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/pagination.h"
#include "engine/session.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

/// The number field's range and what a count outside it is sent as.
constexpr double k_max_count = 9999.0;
// Width of the count field, in ImGui units like the page list's width below.
constexpr float k_count_width = 80.0f;
constexpr float k_page_combo = 64.0f;


// Gives 0 when no document is active or it has no pages, so the result works as an upper bound for
// `std::min`. Without the zero test the unsigned `n - 1` would wrap to a huge index.
std::size_t last_page(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  const std::size_t n = active ? active->doc->page_count() : 0;
  return n == 0 ? 0 : n - 1;
}

/// The field as a page index: negative raised to 0, the fraction dropped, at most `last`.
std::size_t page_of(const Dialog& d, std::size_t last) {
  // A field that gives no number selects the first page.
  const std::optional<double> v = d.n("page");
  if (!v) return 0;
  // The order matters: raise, truncate, then cap. With `last` 4, a field of 7.9 becomes 7 and then
  // 4, while -2 becomes 0.
  return std::min(trunc_sat<std::size_t>(std::max(*v, 0.0)), last);
}

/// An unsigned decimal integer (a JSON one, or a text of digits alone); none otherwise.
std::optional<std::uint64_t> parent_id(const Json* v) {
  // Accepts two forms because the parent list stores ids as text while a field may also hold a
  // JSON number. A fractional number such as 3.0 matches neither form and gives none.
  if (!v) return std::nullopt;
  // Tested before the signed case, so an id above the signed 64-bit maximum is read without
  // passing through `std::int64_t`.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(v->get<std::int64_t>());
  if (!v->is_string()) return std::nullopt;
  const std::string& t = v->get_ref<const std::string&>();
  std::uint64_t id = 0;
  // `from_chars` stops at the first character that is not a digit, so "12a" parses as 12 and is
  // caught by the `end` test. "-1" and " 1" fail outright for an unsigned target, and a number too
  // large for 64 bits sets `ec`.
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), id);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return id;
}

// Each key is the decimal id that `parent_id` reads back. The empty key of "[None]" does not
// parse, which is how `insert_pages_params` comes to send null.
std::vector<widgets::Entry> parent_choices(const AppCore& app) {
  std::vector<widgets::Entry> out{{"", app.tr("[None]")}};
  if (const engine::DocState* active = app.session.active())
    for (const auto& spread : *active->doc->parents)
      out.push_back(
          {fmt::format("{}", spread->id.value), spread->parent ? spread->parent->label() : std::string()});
  return out;
}

// The page matters only for "after" and "before", so the list is greyed for the other two
// positions; the stored page is kept and counts again when the user switches back.
void page_combo(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::shared_ptr<const std::vector<std::string>> labels = page_labels(app, ctx);
  const std::string insert = d.s("insert");
  const bool enabled = insert == "after" || insert == "before";
  const std::size_t last = labels->empty() ? 0 : labels->size() - 1;
  // Capped for display only. If the field says 20 and there are 10 labels, the tenth is shown, and
  // the field changes only on a pick.
  const std::size_t current = page_of(d, last);
  const std::string face = current < labels->size() ? (*labels)[current] : std::string();
  ImGui::BeginDisabled(!enabled);
  ImGui::SetNextItemWidth(k_page_combo);
  if (const ui::scope::Combo combo("##insert_page", rtl::Shown(ctx, face).c_str()); combo) {
    // Up to 9,999 pages: only the lines in view are laid out.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(labels->size()));
    while (clipper.Step())
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        // Two pages can carry the same label, and ImGui derives a Selectable's identity from its
        // text, so the row index is pushed to keep the lines apart.
        const ui::scope::Id line(i);
        if (ImGui::Selectable(rtl::Shown(ctx, (*labels)[std::size_t(i)]).c_str(), std::size_t(i) == current))
          d.fields["page"] = i;
      }
  }
  // Pairs with `BeginDisabled` on every path, whether or not the list is open; a return in between
  // would unbalance ImGui's stack.
  ImGui::EndDisabled();
}

// Fits `insert_pages_dialog` to the body table's signature, dropping the area and action it has no
// use for.
void insert_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  insert_pages_dialog(app, ctx, d);
}

}  // namespace

// [SECTION] Insert Pages

void open_insert_pages(AppCore& app, std::size_t page) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  // The caller's index may lie past the end, so it is capped before the page is looked up and
  // stored.
  page = std::min(page, last_page(app));
  const doc::Page* at = active->doc->page(page);
  // New pages start with the parent of the page they are placed beside, written as text so that it
  // equals a key of `parent_choices`. A page without a parent starts on "[None]".
  const std::string parent = at && at->parent ? fmt::format("{}", at->parent->value) : std::string();
  app.open_dialog("insertPages",
              Json{{"count", 1}, {"insert", "after"}, {"page", page}, {"parent", parent}});
}

void insert_pages_dialog(AppCore& app, ui::Context& ctx, Dialog& d) {
  // These keys are what `page_combo` and `insert_pages_params` compare against, so renaming one
  // means changing all three places.
  static const std::vector<widgets::Entry> k_positions{{"after", TR_NOOP("After Page")},
                                                       {"before", TR_NOOP("Before Page")},
                                                       {"start", TR_NOOP("At Start of Document")},
                                                       {"end", TR_NOOP("At End of Document")}};
  // ImGui wants `EndTable` only after a `BeginTable` that returned true, hence the plain return
  // here.
  if (!ImGui::BeginTable("insert_pages", 2, ImGuiTableFlags_SizingFixedFit)) return;
  {
    const ui::scope::StyleVar cell(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 3.0f));
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    widgets::caption_right(ctx, app.state.language, app.tr("Pages:"));
    ImGui::TableNextColumn();
    const std::optional<double> n = d.n("count");
    // A missing count, one below 1 or a NaN is shown as 1, and 12000 as 9999. The field itself is
    // rewritten only when the control reports a new value.
    const double shown = std::clamp(n && *n >= 1.0 ? *n : 1.0, 1.0, k_max_count);
    if (const auto v = app_ui::widgets::NumField::number("ip_count", shown, "", 0)
                           .range(1.0, k_max_count)
                           .spinner()
                           .width(k_count_width)
                           .name(app.tr("Pages"))
                           .show(ctx))
      d.fields["count"] = trunc_sat<std::uint32_t>(std::clamp(*v, 1.0, k_max_count));

    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    widgets::caption_right(ctx, app.state.language, app.tr("Insert:"));
    ImGui::TableNextColumn();
    (void)widgets::translated_combo(app.state.language, ctx, d, "insert", k_positions);
    ImGui::SameLine();
    // In a narrow dialog the page list moves to its own line.
    if (ImGui::GetContentRegionAvail().x < k_page_combo) ImGui::NewLine();
    page_combo(app, ctx, d);

    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    widgets::caption_right(ctx, app.state.language, app.tr("Parent:"));
    ImGui::TableNextColumn();
    (void)widgets::combo(ctx, d, "parent", parent_choices(app));
  }
  ImGui::EndTable();
}

// Bounds every value again, since the fields may hold something the controls never corrected, and
// measures the page against the document as it is at confirmation. In a ten-page document "end"
// gives after 9 and "start" gives before 0.
Json insert_pages_params(const AppCore& app, const Dialog& d) {
  const std::size_t last = last_page(app);
  const std::size_t page = page_of(d, last);
  const std::optional<double> n = d.n("count");
  // Capped before truncation, so 2.7 is sent as 2 and 12000 as 9999. A NaN fails the comparison
  // and becomes 1.
  const std::uint32_t count = n && *n >= 1.0 ? trunc_sat<std::uint32_t>(std::min(*n, k_max_count)) : 1u;
  Json out{{"count", count}};
  const std::string insert = d.s("insert");
  if (insert == "before")
    out["before"] = page;
  else if (insert == "start")
    out["before"] = 0;
  else if (insert == "end")
    out["after"] = last;
  else
    out["after"] = page;
  // The key is always present: null states "no parent" explicitly, and text that is not an id ends
  // up the same way.
  const std::optional<std::uint64_t> parent = parent_id(d.field("parent"));
  out["parent"] = parent ? Json(*parent) : Json(nullptr);
  return out;
}

// [SECTION] Deleting pages

Outcome delete_pages(AppCore& app, std::span<const std::size_t> pages) {
  // The indices are copied out of the span because the warning dialog keeps them after this call
  // returns.
  const Json list(std::vector<std::size_t>(pages.begin(), pages.end()));
  const engine::DocState* active = app.session.active();
  // One page with objects is enough to ask about the whole list: for pages 2 and 5 with objects
  // only on 5, the dialog holds both. Without an active document the test is skipped and the
  // command gives the answer.
  if (active && !app.state.skip_delete_pages_warning &&
      std::ranges::any_of(pages, [&](std::size_t p) { return doc::page_has_items(*active->doc, p); })) {
    app.open_dialog("deletePages", Json{{"pages", list}});
    // Null means that nothing has been deleted yet; the pages wait in the dialog's fields.
    return Json(nullptr);
  }
  return app.run("layout.pages.delete", Json{{"pages", list}});
}

// [SECTION] The tables

void add_document_bodies(BodyTable& table) {
  // The names are the keys given to `open_dialog` and used again in the confirm table, so they
  // must change together.
  table.insert_or_assign("documentSetup", document_setup_body);
  table.insert_or_assign("insertPages", insert_body);
}

void add_document_confirms(ConfirmTable& table) {
  table.insert_or_assign("documentSetup", confirm_document_setup);
  // The unary plus turns the captureless lambda into a plain function pointer.
  table.insert_or_assign(
      "insertPages", +[](AppCore& app, Dialog d) -> Outcome {
        // Closed whatever the answer: the runner shows a refusal in the status line.
        return closed(app.run("layout.pages.insert", insert_pages_params(app, d)));
      });
}

}  // namespace vt::app_ui::dialogs
