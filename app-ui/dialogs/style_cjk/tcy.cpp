/*
 * Draws the tate-chu-yoko, automatic tate-chu-yoko, warichu and shatai sections. Three of them
 * edit character attributes through CharFields; the automatic one edits paragraph attributes and
 * so takes the paragraph base and the para_ helpers instead. The rows write only into the dialog.
 * Most use the shared row helpers, but the shatai angle drives its number field directly, because
 * it has presets and handles a cleared value itself.
 */
#include "base/json.h"

#include "app-ui/dialogs/style_cjk/tcy.h"

#include <imgui.h>

#include <vector>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style_cjk/fields.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/translatable.h"

namespace vt::app_ui::dialogs::style_cjk {
namespace {

using Json = base::json::Value;

// The first of each pair is the value stored for "warichuAlignment", the second its label. The
// vector is built once, on the first call.
const std::vector<std::pair<Json, std::string>>& warichu_alignments() {
  static const std::vector<std::pair<Json, std::string>> c{{Json("auto"), TR_NOOP("Auto")},
                                                          {Json("left"), TR_NOOP("Left")},
                                                          {Json("center"), TR_NOOP("Center")},
                                                          {Json("right"), TR_NOOP("Right")},
                                                          {Json("justify"), TR_NOOP("Justify")}};
  return c;
}

}  // namespace

void tate_chu_yoko(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields) {
  check_row(language, ctx, d, fields, "tateChuYoko", TR_NOOP("Tate-Chu-Yoko"));
  gap(k_check_gap);
  // Declared after the check box, so that row stays outside the grid. The grid lasts to the end of
  // the function.
  const Grid grid("cjktcy");
  if (!grid.open()) return;
  grid.row(ctx, language, TR_NOOP("Up/Down Position:"));
  number_row(ctx, d, fields, "tateChuYokoYOffset", " pt", 1.0, -1000.0, 1000.0);
  grid.row(ctx, language, TR_NOOP("Left/Right Position:"));
  number_row(ctx, d, fields, "tateChuYokoXOffset", " pt", 1.0, -1000.0, 1000.0);
}

void auto_tate_chu_yoko(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base) {
  {
    // The braces end the grid before the check box below, which is drawn even when the grid does
    // not open.
    const Grid grid("cjkautotcy");
    if (grid.open()) {
      grid.row(ctx, language, TR_NOOP("Tate-chu-yoko Digits:"));
      (void)para_count(ctx, d, base, "autoTcy", 0, k_auto_tcy_max);
    }
  }
  (void)para_check(ctx, d, base, "autoTcyIncludeRoman", tr(language, TR_NOOP("Include Roman Characters")));
}

void warichu(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields) {
  check_row(language, ctx, d, fields, "warichu", TR_NOOP("Warichu"));
  gap(k_check_gap);
  {
    const Grid grid("cjkwarichu");
    if (grid.open()) {
      grid.row(ctx, language, TR_NOOP("Lines:"));
      (void)char_count(ctx, d, fields, "warichuLines", k_warichu_lines_min, k_warichu_lines_max);
      grid.row(ctx, language, TR_NOOP("Warichu Size:"));
      // The factor is 1, unlike the ruby scales with their 100, so this size is stored as the
      // percentage itself: 50% is held as 50.
      number_row(ctx, d, fields, "warichuSize", "%", 1.0, 1.0, 1000.0);
      grid.row(ctx, language, TR_NOOP("Line Spacing:"));
      number_row(ctx, d, fields, "warichuLineSpacing", " pt", 1.0, -1000.0, 1000.0);
      grid.row(ctx, language, TR_NOOP("Alignment:"));
      choice_row(language, ctx, d, fields, "warichuAlignment", warichu_alignments());
    }
  }
  sub_heading(ctx, language, TR_NOOP("Line Break Options"));
  const Grid grid("cjkwarichubreak");
  // Nothing follows this grid, so returning here skips only the two break counts.
  if (!grid.open()) return;
  grid.row(ctx, language, TR_NOOP("Characters Before Break:"));
  (void)char_count(ctx, d, fields, "warichuCharsBeforeBreak", 0, k_warichu_break_max);
  grid.row(ctx, language, TR_NOOP("Characters After Break:"));
  (void)char_count(ctx, d, fields, "warichuCharsAfterBreak", 0, k_warichu_break_max);
}

void shatai(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields) {
  {
    const Grid grid("cjkshatai");
    if (grid.open()) {
      grid.row(ctx, language, TR_NOOP("Magnification:"));
      number_row(ctx, d, fields, "shataiMagnification", "%", 1.0, 0.0, 90.0);
      grid.row(ctx, language, TR_NOOP("Angle:"));
      // Kept in a local because number_of takes a pointer to it. A value that gives no number
      // leaves the angle empty.
      const Json v = fields.get(d, "shataiAngle");
      const std::optional<double> angle = style::number_of(&v);
      // Read before the field is drawn, since drawing moves the cursor and the rectangle
      // registered below needs the field's top left corner.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const app_ui::widgets::NumOutcome out = app_ui::widgets::NumField::number("shataiAngle", angle, "\u00b0", 2)
                                                  .range(0.0, k_shatai_angle_max)
                                                  .presets({30, 45, 60})
                                                  .width(k_count_width)
                                                  .show_or_clear(ctx);
      control::add_shown_field(ctx, "csshataiAngle",
                               {{at.x, at.y}, {at.x + k_count_width, at.y + app_ui::widgets::k_field_height}});
      // A new number is stored as it is. A cleared field stores null only with the tri-state flag;
      // without it, clearing writes nothing and the earlier angle stays in the dialog.
      if (out.kind == app_ui::widgets::NumOutcome::Kind::new_value) fields.set(d, "shataiAngle", Json(out.value));
      else if (out.kind == app_ui::widgets::NumOutcome::Kind::cleared && fields.tristate)
        fields.set(d, "shataiAngle", Json(nullptr));
    }
  }
  check_row(language, ctx, d, fields, "shataiAdjustRotation", TR_NOOP("Adjust Rotation"));
  check_row(language, ctx, d, fields, "shataiAdjustTsume", TR_NOOP("Adjust Tsume"));
}

}  // namespace vt::app_ui::dialogs::style_cjk
