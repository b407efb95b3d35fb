// The Properties panel's Paragraph section (a spread alignment row, and behind "More Options" the
// indents, spacing, drop caps, grid and hyphenation) and its Bullets and Numbering section.

#include <imgui.h>

#include "app-ui/panels/properties/host.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/panels/properties/text/paragraph.h"
#include "app-ui/panels/properties/text/paragraph_fields.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/rules_lists.h"
#include "engine/session.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::text {
namespace {

using Json = base::json::Value;

// Draws the paragraph controls and the list controls of the Properties panel. The paragraph
// section reads the attributes once through para_frame, shows the alignment row, and adds the
// further fields, shared with the docked panel, while a stored flag is on. The list section needs
// text attributes merely to be present: it asks the session whether the selection has each kind of
// list, and sends list commands instead of paragraph attributes.
[[maybe_unused]] constexpr std::string_view k_section_texts[] = {TR_NOOP("Bulleted List"), TR_NOOP("Numbered List"),
                                                                 TR_NOOP("Options")};

}  // namespace

// One toggle does the work of the docked panel's two grid buttons, so here a click always sends a
// change.
void paragraph_more(AppCore& app, ui::Context& ui, const Json& para) {
  const ui::Rect row = block(ui, 21);
  const bool grid = on_grid(para);
  const ui::Rect toggle = sub(row.min, 0, 0, 23, 21);
  record_shown(ui, "sp_grid", toggle);
  const bool clicked = place(ui, toggle, [&](ui::Context& cx) {
    return widgets::icon_toggle(cx, "grid-baseline", grid, app.tr("Align to Baseline Grid")).clicked;
  });
  // "firstLineOnly" shows as on, so a click sends "none"; the next click sends "allLines" and the
  // first-line setting is not restored.
  if (clicked) para_attr(app, "gridAlign", grid ? "none" : "allLines");
  place(ui, sub(row.min, 23 + 12, 0, row.width() - 35, 21), [&](ui::Context& cx) { return hyphenate_box(app, cx, para); });
}

void paragraph_section(AppCore& app, ui::Context& ui) {
  if (!ui::in_pass(ui)) return;
  // 1.
  const std::optional<ParaFrame> read = para_frame(app, ui);
  if (!read) return;
  const auto& [para, current, W, c] = *read;
  // 2.
  {
    const ui::Vec2 o = block(ui, 21).min;
    // For W = 270 the buttons are 23 wide and start 30 apart, the last one spanning 240 to 263.
    const SectionAlignRow row = section_align_row(W);
    for (std::size_t i = 0; i < k_align_count; ++i)
      align_button(app, ui, "sp", i, i == current, sub(o, float(i) * (row.width + row.advance), 0, row.width, 21));
  }
  // 3.
  const bool more = temp_bool(ui, "props_para_more", false);
  // The flag was read before the link below is drawn, so a click there shows or hides the fields
  // from the next frame on.
  if (more) {
    space(4);
    // Three length rows and the drop caps at 78, 21 high, make 99. The docked panel has its
    // same-style spacing at 78, which this section leaves out.
    const ui::Vec2 o = block(ui, 99).min;
    length_rows(app, ui, para, "sp", o, c);
    drop_cap_row(app, ui, para, "sp", o, 78, c);
    space(4);
    paragraph_more(app, ui, para);
    space(4);
  }
  // 4.
  if (widgets::more_options(ui, app.state.language).clicked) set_temp_bool(ui, "props_para_more", !more);
}

void bullets_section(AppCore& app, ui::Context& ui) {
  if (!ui::in_pass(ui)) return;
  // 1.
  if (!panels::text_attrs(app)) return;
  // 2.
  const ui::Rect row = block(ui, 21);
  struct Toggle {
    std::string_view icon, tip, command;
    doc::ListType kind;
  };
  static constexpr Toggle k_toggles[] = {{"bullets", "Bulleted List", "list.bullets", doc::ListType::bullets},
                                         {"numbering", "Numbered List", "list.numbers", doc::ListType::numbers}};
  for (std::size_t k = 0; k < std::size(k_toggles); ++k) {
    const Toggle& t = k_toggles[k];
    // Asked separately for each kind, so the state of one toggle does not follow from the other.
    const bool on = app.session.selection_has_list(t.kind);
    const ui::Rect r = sub(row.min, float(k) * (23 + 10), 0, 23, 21);
    record_shown(ui, fmt::format("sp_{}", t.icon), r);
    const bool clicked =
        place(ui, r, [&](ui::Context& cx) { return widgets::icon_toggle(cx, t.icon, on, app.tr(t.tip)).clicked; });
    // Sends the opposite of the state just drawn, so the command gets an explicit target rather
    // than a request to flip.
    if (clicked) send(app, t.command, Json{{"on", !on}});
  }
  // The outlined button is 20 high: centred on the row.
  const ui::Rect options = sub(row.min, row.width() - 8 - 66, 0.5f, 66, 20);
  record_shown(ui, "sp_list_options", options);
  if (place(ui, options, [&](ui::Context& cx) { return widgets::outline_button(cx, app.tr("Options"), 66).clicked; }))
    send(app, "app.bulletsNumberingDialog", Json::object());
}

}  // namespace vt::app_ui::panels::properties::text
