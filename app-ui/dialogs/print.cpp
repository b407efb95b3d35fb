// Print: the spooler's printers, copies, All or a range, three switches, sent as one
// "file.print". The printer name is free text to the command, which hands it to the spooler as
// one argument, never through a shell.

#include <imgui.h>

#include <vector>

#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/output_dialogs.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/app_core.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr float k_printer_combo = 220.0f;
constexpr float k_copies_field = 50.0f;
constexpr float k_pages_field = 120.0f;

// Entries that are not strings are skipped, and a missing or non-array "printers" gives an empty
// list, for which `print_dialog` shows "System default" instead of a combo.
std::vector<widgets::Entry> printer_names(const Dialog& d) {
  std::vector<widgets::Entry> out;
  if (const Json* list = d.field("printers"); list && list->is_array())
    for (const Json& p : *list)
      if (p.is_string()) out.push_back({p.get<std::string>(), p.get<std::string>()});
  return out;
}

// Starts a row, fills its left cell and leaves the cursor in the right one, so the widget drawn
// next lands beside its caption. An empty text leaves the left cell blank, as the row of switches
// needs.
void caption(AppCore& app, ui::Context& ctx, std::string_view text) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  widgets::caption_right(ctx, app.state.language, text.empty() ? std::string() : app.tr(text));
  ImGui::TableNextColumn();
}

// Replaces the first occurrence only and does not look again at what it inserted. Text without
// `from` stays as it is, so a translation lacking a placeholder does no harm.
void replace_once(std::string& text, std::string_view from, std::string_view to) {
  if (const std::size_t at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
}

}  // namespace

void open_print(AppCore& app) {
  // A query run on the session: its failure never reaches the status line and counts as no printers.
  engine::CmdResult listed = app.session.execute("file.printers", Json::object());
  // Falls back to an empty object, so the lookups below need no separate failure path.
  const Json answer = listed && listed->is_object() ? *listed : Json::object();
  const Json printers = answer.contains("printers") ? answer["printers"] : Json(nullptr);
  std::string printer;
  // The reported default wins, then the first listed printer: no default and ["A", "B"] preselects
  // "A". With neither, the name stays empty, which `print_params` sends as null.
  if (const auto it = answer.find("default"); it != answer.end() && it->is_string())
    printer = it->get<std::string>();
  else if (printers.is_array() && !printers.empty() && printers[0].is_string())
    printer = printers[0].get<std::string>();
  app.open_dialog("print",
              Json{{"printers", printers},
                   {"printer", printer},
                   {"copies", 1},
                   {"range", "all"},
                   {"pages", "1"},
                   {"spreads", false},
                   {"marks", false},
                   {"bleed", false}});
}

void print_dialog(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea) {
  const std::string& language = app.state.language;
  // ImGui wants `EndTable` only after a `BeginTable` that returned true, hence the return without
  // it.
  if (!ImGui::BeginTable("print", 2, ImGuiTableFlags_SizingFixedFit)) return;
  {
    const ui::scope::StyleVar cell(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 3.0f));
    caption(app, ctx, TR_NOOP("Printer:"));
    if (const std::vector<widgets::Entry> names = printer_names(d); !names.empty())
      (void)widgets::combo(ctx, d, "printer", names, k_printer_combo);
    else
      widgets::caption_right(ctx, language, app.tr(TR_NOOP("System default")));
    caption(app, ctx, TR_NOOP("Copies:"));
    (void)widgets::text_field(ctx, d, "copies", k_copies_field);
    caption(app, ctx, TR_NOOP("Pages:"));
    // A copy taken before either radio is drawn, so a click that changes "range" shows in both
    // buttons from the next frame and never marks both in this one.
    const std::string range = d.s("range");
    if (widgets::radio(ctx, language, "print_all", app.tr(TR_NOOP("All")), range == "all")) d.fields["range"] = "all";
    // The group makes the radio button and its page field one item in the cell's layout.
    ImGui::BeginGroup();
    if (widgets::radio(ctx, language, "print_range", app.tr(TR_NOOP("Range:")), range == "range"))
      d.fields["range"] = "range";
    ImGui::SameLine();
    (void)widgets::text_field(ctx, d, "pages", k_pages_field);
    ImGui::EndGroup();
    caption(app, ctx, {});
    (void)widgets::check(ctx, d, "spreads", app.tr(TR_NOOP("Spreads")));
    (void)widgets::check(ctx, d, "marks", app.tr(TR_NOOP("Printer's Marks")));
    (void)widgets::check(ctx, d, "bleed", app.tr(TR_NOOP("Include Bleed")));
  }
  ImGui::EndTable();
}

std::uint32_t print_copies(const Dialog& d) {
  // Saturated: "1e30", "inf" or "4294967297" stays a large count for the command to bound, never
  // wraps into a small one.
  const std::optional<double> v = d.n("copies");
  // NaN needs its own test because it compares false with 1.0. Unreadable text, "0" and "-3" all
  // give 1, while "2.9" passes and is cut to 2.
  if (!v || std::isnan(*v) || *v < 1.0) return 1;
  return trunc_sat<std::uint32_t>(*v);
}

// Null stands for "no choice made": an empty printer name, or the range "all", which ignores
// whatever "pages" still holds. Otherwise the page text goes out unparsed, so "2-5" arrives as
// "2-5" and reading it is left to the command.
Json print_params(const Dialog& d) {
  const std::string printer = d.s("printer");
  return Json{{"printer", printer.empty() ? Json(nullptr) : Json(printer)},
              {"copies", print_copies(d)},
              {"pages", d.s("range") == "all" ? Json(nullptr) : Json(d.s("pages"))},
              {"spreads", d.b("spreads")},
              {"marks", d.b("marks")},
              {"bleed", d.b("bleed")}};
}

std::string print_report(const AppCore& app, const Json& answer) {
  // `contains` has to be asked first: `answer` is const, so indexing cannot add a missing key. The
  // pointers refer into `answer` and are used only within this call.
  const Json* pages = answer.is_object() && answer.contains("pages") ? &answer["pages"] : nullptr;
  const Json* printer = answer.is_object() && answer.contains("printer") ? &answer["printer"] : nullptr;
  const std::string to = printer && printer->is_string() ? printer->get<std::string>()
                                                          : app.tr(TR_NOOP("the default printer"));
  // The template is translated whole and filled in afterwards, so a language may order the
  // placeholders freely. In English, pages 3 and printer "Office" give "Sent 3 page(s) to Office";
  // a missing page count reads "null".
  std::string text = app.tr(TR_NOOP("Sent {count} page(s) to {printer}"));
  // The printer's name goes in last, so that a "{count}" inside it stays as typed.
  replace_once(text, "{count}", pages ? pages->dump() : std::string("null"));
  replace_once(text, "{printer}", to);
  return text;
}

// The status line is written here only on success. The report reads the result before it is moved
// into `closed`, so the two steps cannot be swapped.
Outcome confirm_print(AppCore& app, Dialog d) {
  Outcome r = app.run("file.print", print_params(d));
  if (r) app.status(print_report(app, *r));
  return closed(std::move(r));
}

}  // namespace vt::app_ui::dialogs
