// EPUB Export Options: Split Document, stored with the document through "document.epubSplit"
// only when the rule changed (so an untouched OK records no change), then the EPUB export with
// its save question.

#include <imgui.h>

#include <memory>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/output_dialogs.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/commands/menus/export.h"
#include "app-ui/kit/rtl/shown.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr float k_style_combo = 180.0f;
// Left out of the list of styles that can start a new part.
constexpr std::string_view k_no_style = "[No Paragraph Style]";

/// The active document's stored rule as "document.epubSplit" answers it; none without a document.
std::optional<Json> stored_rule(AppCore& app) {
  if (!app.session.active()) return std::nullopt;
  engine::CmdResult r = app.session.execute("document.epubSplit", Json::object());
  // A failed command, an answer that is not an object and a missing "split" all give none, which
  // callers treat as no known rule.
  if (!r || !r->is_object()) return std::nullopt;
  const auto it = r->find("split");
  return it == r->end() ? std::nullopt : std::optional(*it);
}

/// The paragraph style names of one document value.
struct StyleNames {
  // The names are valid for this pair of revision and view. Both are compared, so an edit of the
  // document or a switch to another view rebuilds the list.
  std::uint64_t revision = 0;
  std::uint64_t view = 0;
  std::shared_ptr<const std::vector<std::string>> names;
};

}  // namespace

// Called on each draw of the dialog, so the list is kept in the toolkit's temporary memory. The
// shared pointer lets a caller go on using its list after the kept one has been replaced.
std::shared_ptr<const std::vector<std::string>> epub_split_styles(AppCore& app, ui::Context& ctx) {
  const engine::DocState* active = app.session.active();
  const std::uint64_t revision = active ? active->revision : 0, view = active ? active->view_id : 0;
  StyleNames& kept = ctx.memory().temporary_or(ui::MemoryId::of("epub_split_styles"), StyleNames{});
  // Without a document both numbers are 0 and equal the defaults of a new entry; the test on
  // `names` makes the first call build a list even then. The result is thus an empty list, not a
  // null pointer.
  if (kept.names && kept.revision == revision && kept.view == view) return kept.names;
  auto names = std::make_shared<std::vector<std::string>>();
  if (active)
    for (const doc::ParagraphStyle& s : active->doc->styles->paragraph)
      if (s.name != k_no_style) names->push_back(s.name);
  kept = StyleNames{revision, view, std::move(names)};
  return kept.names;
}

// Translates the stored rule into the dialog's fields. A rule of {"style": "X"} becomes split on,
// mode "style" and style "X"; "off", an unknown form or no rule leaves the fields empty.
void open_epub_export(AppCore& app) {
  Json fields = Json::object();
  if (const std::optional<Json> rule = stored_rule(app)) {
    if (*rule == "exportTags") {
      fields = Json{{"split", true}, {"mode", "exportTags"}};
    } else if (rule->is_object() && rule->contains("style")) {
      fields = Json{{"split", true}, {"mode", "style"}, {"style", (*rule)["style"]}};
    }
  }
  app.open_dialog("epubExport", std::move(fields));
}

// The reverse of the translation made on opening. The result must have the same form as the stored
// rule, because the two are compared on confirming.
Json epub_export_split(const Dialog& d) {
  if (!d.b("split")) return "off";
  // Any other mode, including one not set yet, counts as splitting by a single style, which
  // matches the radio button drawn as chosen.
  if (d.s("mode") == "exportTags") return "exportTags";
  return Json{{"style", d.s("style")}};
}

void epub_export(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea) {
  const std::string& language = app.state.language;
  const std::shared_ptr<const std::vector<std::string>> names = epub_split_styles(app, ctx);
  (void)widgets::check(ctx, d, "split", app.tr(TR_NOOP("Split Document")));
  // Read once before the two radio buttons, so both are drawn from the same mode and a click shows
  // on the next draw.
  const bool tags = d.s("mode") == "exportTags";
  // With splitting off the controls are greyed but keep their fields, so switching it on again
  // brings the earlier choice back.
  ImGui::BeginDisabled(!d.b("split"));
  if (widgets::radio(ctx, language, "epub_mode_style", app.tr(TR_NOOP("Single Paragraph Style")), !tags))
    d.fields["mode"] = "style";
  ImGui::SameLine();
  // A copy, since the loop below may overwrite the field while the rows are still compared with
  // it.
  const std::string style = d.s("style");
  ImGui::SetNextItemWidth(k_style_combo);
  if (const ui::scope::Combo combo("##epub_split_style", rtl::Shown(ctx, style).c_str()); combo) {
    for (std::size_t i = 0; i < names->size(); ++i) {
      // The row number is part of the id, so rows with equal names remain separate to ImGui.
      const ui::scope::Id line(static_cast<int>(i));
      if (ImGui::Selectable(rtl::Shown(ctx, (*names)[i]).c_str(), (*names)[i] == style)) {
        d.fields["style"] = (*names)[i];
        // Picking a style also selects its mode, so the user need not click the radio button as
        // well.
        d.fields["mode"] = "style";
      }
    }
  }
  if (widgets::radio(ctx, language, "epub_mode_tags", app.tr(TR_NOOP("Based on Paragraph Style Export Tags")), tags))
    d.fields["mode"] = "exportTags";
  ImGui::EndDisabled();
}

// The rule is stored before the file name is asked for, since the export takes it from the
// document. If storing fails, that failure is returned and no save question appears.
Outcome confirm_epub_export(AppCore& app, Dialog d) {
  const Json rule = epub_export_split(d);
  // A rule that could not be read counts as different and is written.
  if (const std::optional<Json> stored = stored_rule(app); !stored || *stored != rule)
    if (Outcome r = app.run("document.epubSplit", Json{{"split", rule}}); !r) return closed(std::move(r));
  // The export reads the stored rule: no "split" is passed.
  return closed(app.ask_save(export_file_name(app, {}, "epub"), false, [](AppCore& a, const std::string& path) {
    return menus::export_::export_epub(a, Json{{"path", path}});
  }));
}

}  // namespace vt::app_ui::dialogs
