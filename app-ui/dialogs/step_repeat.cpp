// Step and Repeat: copies of the selection offset by a vertical and a horizontal distance, in a
// line or a grid, previewed live and sent as one "edit.stepAndRepeat".

#include <imgui.h>

#include <charconv>
#include <cstdint>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "geom/units.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using Args = std::expected<Json, std::string>;

/// What an empty offset field stands for, in points.
constexpr double k_default_offset = 12.0;
constexpr float k_count_width = 70.0f;
constexpr float k_offset_width = 80.0f;
constexpr float k_offset_gap = 12.0f;
constexpr float k_section_gap = 10.0f;
constexpr float k_preview_gap = 32.0f;
constexpr float k_heading_size = 12.0f;

// With no active document both axes stay in picas, so the fields can still be formatted and
// parsed.
struct Rulers {
  geom::Unit horizontal = geom::Unit::picas;
  geom::Unit vertical = geom::Unit::picas;
};

// Read afresh on every call, so the dialog follows a change of ruler units or of active document.
// The horizontal offset uses the horizontal ruler's unit and the vertical offset the vertical one.
Rulers rulers(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  if (!active) return {};
  return {active->doc->settings.horizontal_units, active->doc->settings.vertical_units};
}

// Both field parsers build their errors here, so a bad offset and a bad count read alike: the
// translated phrase, then the trimmed text as typed.
std::string invalid(const AppCore& app, std::string_view text) {
  return fmt::format("{}: {}", app.tr("Invalid value"), text);
}

// Reads one offset field into a number for the command. An empty or blank field gives 12, text
// that does not parse or is not finite gives the error message, and negative values are not
// refused here.
Args offset(const AppCore& app, const Dialog& d, std::string_view key, geom::Unit unit) {
  const std::string whole = d.s(key);
  // A view into `whole`, which therefore has to stay alive until the message is built.
  const std::string_view text = trim_blanks(whole);
  if (text.empty()) return Json(k_default_offset);
  const auto v = geom::parse_measure(text, unit);
  if (!v || !std::isfinite(*v)) return std::unexpected(invalid(app, text));
  return Json(*v);
}

/// Digits alone after an optional "+": a count past the range of a whole number does not read
/// rather than wrap, and one past the command's limit is left to its own message.
Args count(const AppCore& app, const Dialog& d, std::string_view key) {
  const std::string whole = d.s(key);
  const std::string_view text = trim_blanks(whole);
  // An empty count means a single copy, the same "1" that `fill_defaults` puts in a new field.
  if (text.empty()) return Json(1);
  // The standard number reader accepts no leading plus sign, so one is dropped by hand: "+3" reads
  // as 3, while "++3" still fails.
  const std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // Three ways to fail: nothing after the plus, no number or one too large for 64 bits, and
  // leftover characters. "3x" stops before the "x", so `end` falls short and the field is refused;
  // "-1" fails because the target is unsigned.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
    return std::unexpected(invalid(app, text));
  return Json(n);
}

// Runs on every frame, but fills only fields the dialog does not have yet, so typed values are
// kept. The counts for both modes are filled at once, so ticking or clearing the grid box finds
// its fields ready.
void fill_defaults(const AppCore& app, Dialog& d) {
  const Rulers units = rulers(app);
  for (const char* key : {"count", "rows", "columns"})
    if (!d.field(key)) d.fields[key] = "1";
  // The default is held in points and written in the ruler's unit, the same unit `offset` later
  // parses the field with.
  if (!d.field("vertical")) d.fields["vertical"] = geom::format_measure(k_default_offset, units.vertical);
  if (!d.field("horizontal"))
    d.fields["horizontal"] = geom::format_measure(k_default_offset, units.horizontal);
}

void heading(AppCore& app, ui::Context& ctx, std::string_view english) {
  rtl::label(rtl::WidgetArea{.context = ctx,
                             .style = {.family = std::string(theme::k_semibold),
                                       .size = k_heading_size,
                                       .color = theme::Tokens::get(ctx).text},
                             .language = app.state.language},
             app.tr(english));
}

void caption(AppCore& app, ui::Context& ctx, std::string_view english) {
  widgets::caption_right(ctx, app.state.language, app.tr(english));
}

void count_row(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view caption,
               std::string_view key) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  widgets::caption_right(ctx, app.state.language, caption);
  ImGui::TableNextColumn();
  (void)widgets::text_field(ctx, d, key, k_count_width);
}

// Draws the count fields for the current mode and the box that switches it. The mode is read
// before the box is drawn, so a click on it changes the rows on the next frame.
void repeat_grid(AppCore& app, ui::Context& ctx, Dialog& d) {
  const ImVec2 spacing{8.0f, 6.0f};
  // Padding applies on both sides of a cell, so half of 8 by 6 on each side leaves the full
  // spacing between neighbours.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {spacing.x / 2.0f, spacing.y / 2.0f});
  if (ImGui::BeginTable("sr_repeat", 2, ImGuiTableFlags_SizingFixedFit)) {
    if (d.b("grid")) {
      count_row(app, ctx, d, i18n::tr_context(app.state.language, "Rows:", "grid"), "rows");
      count_row(app, ctx, d, i18n::tr_context(app.state.language, "Columns:", "grid"), "columns");
    } else {
      count_row(app, ctx, d, i18n::tr_context(app.state.language, "Count:", "grid"), "count");
    }
    ImGui::TableNextRow();
    // The first column is passed over so the box lines up with the fields, not with their
    // captions.
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
    (void)widgets::check(ctx, d, "grid", app.tr("Create as a grid"));
    ImGui::EndTable();
  }
  // The style was pushed before the table was begun, so it is popped even when the table is not
  // drawn.
  ImGui::PopStyleVar();
}

void offset_row(AppCore& app, ui::Context& ctx, Dialog& d) {
  caption(app, ctx, TR_NOOP("Vertical:"));
  ImGui::SameLine();
  (void)widgets::text_field(ctx, d, "vertical", k_offset_width);
  ImGui::SameLine(0.0f, k_offset_gap);
  caption(app, ctx, TR_NOOP("Horizontal:"));
  ImGui::SameLine();
  (void)widgets::text_field(ctx, d, "horizontal", k_offset_width);
  // The empty item after the gap makes the enclosing group reach at least 12 pixels past the last
  // field, before the preview gap is added.
  ImGui::SameLine(0.0f, k_offset_gap);
  ImGui::Dummy({0.0f, 0.0f});
}

}  // namespace

// Turns the fields into the command's arguments, or gives the first error met, with the horizontal
// offset checked before the vertical. Preview and confirmation both come through here, so they
// send the same values. Untouched line-mode counts with empty offsets give count 1, dx 12 and dy
// 12.
Args step_and_repeat_params(const AppCore& app, const Dialog& d) {
  const Rulers units = rulers(app);
  const Args dx = offset(app, d, "horizontal", units.horizontal);
  if (!dx) return dx;
  const Args dy = offset(app, d, "vertical", units.vertical);
  if (!dy) return dy;
  // Only the counts of the chosen mode are read, so bad text left in a hidden field does not block
  // the command.
  if (d.b("grid")) {
    const Args rows = count(app, d, "rows");
    if (!rows) return rows;
    const Args columns = count(app, d, "columns");
    if (!columns) return columns;
    return Json{{"rows", *rows}, {"columns", *columns}, {"dx", *dx}, {"dy", *dy}};
  }
  const Args n = count(app, d, "count");
  if (!n) return n;
  return Json{{"count", *n}, {"dx", *dx}, {"dy", *dy}};
}

void step_and_repeat_dialog(AppCore& app, ui::Context& ctx, Dialog& d) {
  // Must come before the widgets, which show whatever the fields hold.
  fill_defaults(app, d);
  ImGui::BeginGroup();
  heading(app, ctx, TR_NOOP("Repeat"));
  repeat_grid(app, ctx, d);
  ImGui::Dummy({0.0f, k_section_gap});
  heading(app, ctx, TR_NOOP("Offset"));
  offset_row(app, ctx, d);
  ImGui::EndGroup();
  ImGui::SameLine(0.0f, k_preview_gap);
  (void)widgets::check(ctx, d, "preview", app.tr("Preview"));

  // Called after all the widgets, so the arguments include what was typed in this frame. A parse
  // error is passed on in place of the arguments.
  keep_preview(app, d, d.b("preview"), step_and_repeat_params(app, d),
               {.command = "edit.stepAndRepeat", .label = TR_NOOP("Step and Repeat")});

  status_line(app, ctx, d);
}

Outcome confirm_step_and_repeat(AppCore& app, Dialog d) {
  // The preview goes first, so the command does not run on top of its own previewed copies.
  drop_preview(app, d);
  // Built in a statement of its own because the next one moves the dialog away, and the fields
  // must be read before that.
  Args args = step_and_repeat_params(app, d);
  return run_or_reopen(app, std::move(d), "edit.stepAndRepeat", std::move(args));
}

}  // namespace vt::app_ui::dialogs
