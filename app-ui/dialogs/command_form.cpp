/*
 * Draws the generic form straight from a command's parameter text, which is read again on each
 * call, so the form keeps no state besides the dialog's fields. The controls work on those fields
 * under the raw parameter names, and confirm_command_form later reads them back by the same names.
 * When the command fails, its error returns as the "status" field and appears below the rows.
 */
#include "app-ui/dialogs/command_form.h"

#include <imgui.h>

#include <algorithm>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"

namespace vt::app_ui::dialogs {
namespace {

constexpr float k_column_gap = 8.0f;
constexpr float k_row_gap = 6.0f;

}  // namespace

void command_form(AppCore& app, ui::Context& ctx, Dialog& d) {
  // Drops the four characters of "cmd:". The min keeps a shorter id from making substr throw; it
  // gives an empty name instead.
  const std::string_view id = std::string_view(d.id).substr(std::min<std::size_t>(4, d.id.size()));
  const engine::CommandSpec* spec = app.session.registry().find(id);
  const std::vector<CommandField> fields = spec ? command_fields(spec->params) : std::vector<CommandField>{};
  const theme::Tokens& tokens = theme::Tokens::get(ctx);
  const rtl::WidgetArea labels{.context = ctx, .style = {.color = tokens.text}, .language = app.state.language};
  if (!fields.empty()) {
    // Cell padding applies on both sides of a cell, so half of each gap, 4 and 3 points, adds up
    // to the full 8 and 6 between neighbours.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_column_gap / 2.0f, k_row_gap / 2.0f});
    if (ImGui::BeginTable("cmdform", 2, ImGuiTableFlags_SizingFixedFit)) {
      for (const CommandField& f : fields) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        std::string label = app.tr(humanize(f.name));
        if (!f.optional) label += " *";
        rtl::label(labels, std::move(label));
        ImGui::TableNextColumn();
        if (f.boolean) {
          widgets::check(ctx, d, f.name, {});
        } else if (!f.choices.empty()) {
          // The dash stands for no choice: its value is empty, and form_value turns an empty text
          // into no parameter at all.
          std::vector<widgets::Entry> entries{{"", "\u2014"}};
          for (const std::string& c : f.choices) entries.push_back({c, app.tr(humanize(c))});
          widgets::combo(ctx, d, f.name, entries);
        } else {
          widgets::hinted_field(ctx, d, f.name, k_form_field_width, f.hint);
          // Where the field is drawn, so that the running window's tests can type into it.
          control::add_shown_field(ctx, "dialog:" + f.name,
                                   {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                    {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
        }
        // Where the control lies, for scripts that fill the form as a person would ("ui.inspect"'s
        // "panelFields").
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        // The rectangle is that of the last item drawn, so it has to be read before another widget
        // follows.
        control::add_shown_field(ctx, "dialog:" + f.name, {{a.x, a.y}, {b.x, b.y}});
      }
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  }
  if (const base::json::Value* status = d.field("status"); status && status->is_string()) {
    // A copy, so that the danger colour stays off the shared label style.
    rtl::WidgetArea error = labels;
    error.style.color = tokens.danger;
    rtl::label(error, status->get<std::string>());
  }
}

}  // namespace vt::app_ui::dialogs
