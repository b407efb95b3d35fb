#include "app-ui/dialogs/command_form.h"

#include <imgui.h>

#include <algorithm>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"

namespace vt::app_ui::dialogs {
namespace {

constexpr float k_column_gap = 8.0f;
constexpr float k_row_gap = 6.0f;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_start(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  return s;
}

bool identifier(std::string_view s) {
  const auto start = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (s.empty() || !start(s.front())) return false;
  return std::ranges::all_of(s, [&](char c) { return start(c) || (c >= '0' && c <= '9'); });
}

bool opens(char c) { return c == '(' || c == '[' || c == '{'; }
bool closes(char c) { return c == ')' || c == ']' || c == '}'; }

/// The text between the first "{" and its matching closing bracket (or the end of the text).
std::string_view parameter_list(std::string_view text) {
  const std::size_t open = text.find('{');
  if (open == std::string_view::npos) return {};
  std::size_t depth = 0;
  for (std::size_t k = open + 1; k < text.size(); ++k) {
    if (opens(text[k])) {
      ++depth;
    } else if (closes(text[k])) {
      if (depth == 0) return text.substr(open + 1, k - open - 1);
      --depth;
    }
  }
  return text.substr(open + 1);
}

std::vector<std::string_view> items(std::string_view list) {
  std::vector<std::string_view> out;
  std::size_t depth = 0, start = 0;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (opens(list[k])) ++depth;
    else if (closes(list[k]) && depth > 0) --depth;
    else if (list[k] == ',' && depth == 0) {
      out.push_back(list.substr(start, k - start));
      start = k + 1;
    }
  }
  out.push_back(list.substr(start));
  return out;
}

bool is_flag(std::string_view hint) {
  return hint.starts_with("bool") || hint.starts_with("true|false") || (hint.starts_with("true") && hint.size() <= 5);
}

std::vector<std::string> choices_of(std::string_view hint) {
  for (std::size_t k = 0; k + 1 < hint.size(); ++k)
    if (blank(hint[k]) && hint[k + 1] == '(') {
      hint = hint.substr(0, k);
      break;
    }
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= hint.size(); ++k) {
    if (k < hint.size() && hint[k] != '|') continue;
    const std::string_view part = hint.substr(start, k - start);
    if (!identifier(part)) return {};
    parts.emplace_back(part);
    start = k + 1;
  }
  if (parts.size() < 2) return {};
  return parts;
}

}  // namespace

std::vector<CommandField> command_fields(std::string_view params) {
  std::vector<CommandField> out;
  for (std::string_view raw : items(parameter_list(params))) {
    const std::string_view item = trim_blanks(raw);
    if (item.empty()) continue;
    std::size_t end = 0;
    while (end < item.size() && !blank(item[end]) && item[end] != ':') ++end;
    std::string_view name = item.substr(0, end);
    CommandField f;
    while (name.ends_with('?')) {
      name.remove_suffix(1);
      f.optional = true;
    }
    if (!identifier(name)) continue;
    f.name = std::string(name);
    std::string_view rest = trim_start(item.substr(end));
    if (rest.starts_with(':')) rest.remove_prefix(1);
    f.hint = std::string(trim_blanks(rest));
    f.boolean = is_flag(f.hint);
    if (!f.boolean) f.choices = choices_of(f.hint);
    out.push_back(std::move(f));
  }
  return out;
}

void command_form(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::string_view id = std::string_view(d.id).substr(std::min<std::size_t>(4, d.id.size()));
  const engine::CommandSpec* spec = app.session.registry().find(id);
  const std::vector<CommandField> fields = spec ? command_fields(spec->params) : std::vector<CommandField>{};
  const theme::Tokens& tokens = theme::Tokens::get(ctx);
  const rtl::WidgetArea labels{.context = ctx, .style = {.color = tokens.text}, .language = app.state.language};
  if (!fields.empty()) {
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
        control::add_shown_field(ctx, "dialog:" + f.name, {{a.x, a.y}, {b.x, b.y}});
      }
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  }
  if (const base::json::Value* status = d.field("status"); status && status->is_string()) {
    rtl::WidgetArea error = labels;
    error.style.color = tokens.danger;
    rtl::label(error, status->get<std::string>());
  }
}

}  // namespace vt::app_ui::dialogs
