// Color Theme: the colours "color.extractTheme" sampled, extracted once when the dialog opens, as
// a wrapping row of swatches under the group's name; "Add to Swatches" is the host's confirm.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/info_theme_font.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "color/color.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr float k_name_width = 280.0f;
constexpr float k_gap = 8.0f;
constexpr float k_swatch_w = 54.0f;
constexpr float k_swatch_h = 40.0f;
constexpr float k_swatch_rounding = 2.0f;
constexpr std::size_t k_shown = 5;

void caption(AppCore& app, ui::Context& ctx, std::string text) {
  rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text},
                             .language = app.state.language},
             std::move(text));
}

/// One colour: its swatch (when it reads) over its text.
void entry(AppCore& app, ui::Context& ctx, const ThemeEntry& e) {
  // The group makes swatch and text one item, so the SameLine in color_theme_body sets the next
  // colour beside the whole pair and not beside the text alone.
  ImGui::BeginGroup();
  if (e.rgb) {
    // The position is read before Dummy, which moves the cursor on. Dummy reserves the space,
    // since drawing through the draw list takes up none in the layout.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({k_swatch_w, k_swatch_h});
    ImGui::GetWindowDrawList()->AddRectFilled(at, {at.x + k_swatch_w, at.y + k_swatch_h},
                                              IM_COL32((*e.rgb)[0], (*e.rgb)[1], (*e.rgb)[2], 255), k_swatch_rounding);
  }
  caption(app, ctx, e.text);
  ImGui::EndGroup();
}

void color_theme_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  // 1., 2.
  widgets::caption_right(ctx, app.state.language, app.tr(TR_NOOP("Name:")));
  ImGui::SameLine();
  (void)widgets::text_field(ctx, d, "name", k_name_width);
  ImGui::Dummy({0.0f, k_gap});
  // 3. A group that would run past the right edge starts the next line.
  if (const Json* colors = d.field("colors")) {
    // Measured once at the start of a line: after an entry and SameLine the cursor has moved, but
    // this edge must stay the same for the whole row.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    bool first = true;
    for (const ThemeEntry& e : theme_entries(*colors)) {
      if (!first) {
        ImGui::SameLine();
        // A group is as wide as the wider of swatch and text. With the edge at 300 and the cursor
        // at 250, a 54-point group would end at 304, so NewLine takes back the SameLine. The first
        // entry skips this test and stays on its line even when it is too wide.
        const float width = std::max(k_swatch_w, ImGui::CalcTextSize(e.text.c_str()).x);
        if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
      }
      first = false;
      entry(app, ctx, e);
    }
  }
  // 4.
  if (const Json* status = d.field("status"); status && status->is_string()) caption(app, ctx, status->get<std::string>());
}

}  // namespace

std::vector<ThemeEntry> theme_entries(const Json& colors) {
  std::vector<ThemeEntry> out;
  if (!colors.is_array()) return out;
  for (const Json& c : colors) {
    // The limit counts entries kept, not elements read: a non-string element is skipped without
    // using up one of the five places.
    if (out.size() == k_shown) break;
    if (!c.is_string()) continue;
    ThemeEntry e{c.get<std::string>(), std::nullopt};
    // Only "#rrggbb" is a colour here: from_hex alone would also take names and short forms.
    if (e.text.size() == 7 && e.text[0] == '#')
      if (const std::optional<color::Color> read = color::Color::from_hex(e.text)) {
        const color::Float3 rgb = read->to_rgb_uncalibrated();
        // Clamping comes before scaling, so a channel outside 0 to 1 cannot wrap around in the
        // byte: 1.2 gives 255, and 0.5 gives 127.5, which rounds to 128.
        const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(double(v), 0.0, 1.0) * 255.0)); };
        e.rgb = std::array<std::uint8_t, 3>{byte(rgb[0]), byte(rgb[1]), byte(rgb[2])};
      }
    // A text that does not read as a colour is kept without `rgb`; entry() then shows its text
    // alone.
    out.push_back(std::move(e));
  }
  return out;
}

void open_color_theme(AppCore& app, const Json& params) {
  std::expected<Json, std::string> r = app.run("color.extractTheme", params);
  if (!r) {
    app.open_dialog("alert", Json{{"message", std::move(r.error())}});
    return;
  }
  // An answer that is no object counts as empty, so the dialog still opens, with a name and no
  // swatches.
  Json fields = r->is_object() ? std::move(*r) : Json::object();
  // Set after the answer is taken over, so it replaces any "name" the command returned. The text
  // field in the body edits this same key.
  fields["name"] = "Color Theme";
  app.open_dialog("colorTheme", std::move(fields));
}

void add_color_theme_body(BodyTable& table) { table.emplace("colorTheme", color_theme_body); }

}  // namespace vt::app_ui::dialogs
