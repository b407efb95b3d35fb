// The rows of each Preferences section; every widget reads and writes only the dialog's fields.

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/preferences.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "geom/units.h"
#include "ui/interact.h"
#include "ui/mirror.h"
#include "ui/painter.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using widgets::Entry;

// Spacing and widget sizes of the rows, in ImGui's layout units. The percent width also serves the
// grid's subdivisions, which are a plain count.
constexpr float k_gap = 6.0f;
constexpr float k_wide_gap = 8.0f;
constexpr float k_language_width = 180.0f;
constexpr float k_field = 80.0f;
constexpr float k_short_field = 60.0f;
constexpr float k_percent_field = 50.0f;
constexpr float k_black_combo = 240.0f;
constexpr float k_swatch = 24.0f;
constexpr float k_lines_width = 280.0f;
constexpr float k_words_height = 170.0f;
constexpr float k_pairs_height = 150.0f;

/// Language names as the list shows them, untranslated.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> k_language_names{{
    {"", "English"},      {"de", "Deutsch"},          {"fr", "Fran\u00e7ais"},
    {"es", "Espa\u00f1ol"}, {"ja", "\u65e5\u672c\u8a9e"}, {"zh", "\u7b80\u4f53\u4e2d\u6587"},
    {"ar", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629"},   {"pt-br", "Portugu\u00eas (Brasil)"},
    {"it", "Italiano"},   {"uk", "\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430"},
    {"ru", "\u0420\u0443\u0441\u0441\u043a\u0438\u0439"}, {"cs", "\u010ce\u0161tina"},
    {"pl", "Polski"},     {"ka", "\u10e5\u10d0\u10e0\u10d7\u10e3\u10da\u10d8"},
}};

/// The sections of one heading and one check box.
struct OneCheck {
  // id is the section's id and key the dialog field; heading and label are English source texts,
  // translated only when drawn.
  std::string_view id, heading, key, label;
};
// preference_section looks these up in a loop. An id added here must also be in the dialog's
// section list, or preference_section replaces it with General before the loop is reached.
constexpr std::array<OneCheck, 3> k_one_check{{
    {"spelling", TR_NOOP("Dynamic Spelling"), "dynamicSpelling", TR_NOOP("Enable Dynamic Spelling (underline misspelled words)")},
    {"notes", TR_NOOP("Options"), "showNoteAnchors", TR_NOOP("Show Note Anchors in Layout View")},
    {"trackChanges", TR_NOOP("Show"), "showAddedText", TR_NOOP("Added Text (highlighted)")},
}};

// Draws rows for one call of preference_section and holds only references, so it must not outlive
// that call. The methods are const, yet they do change the dialog: constness does not extend
// through a reference member.
struct Rows {
  AppCore& app;
  ui::Context& ctx;
  Dialog& d;

  [[nodiscard]] std::string tr(std::string_view english) const { return app.tr(english); }
  void heading(std::string_view english) const { widgets::heading(ctx, app.state.language, tr(english)); }
  void label(std::string_view english) const {
    // Lowers the text to the baseline of framed widgets, so a caption lines up with the field that
    // follows it on the same line.
    ImGui::AlignTextToFramePadding();
    widgets::caption_right(ctx, app.state.language, tr(english));
  }
  void beside() const { ImGui::SameLine(); }
  void gap(float points = k_gap) const { ImGui::Dummy({0.0f, points}); }
  /// The widget, recorded under the field it is bound to.
  template <typename F>
  void bound(std::string_view key, F&& widget) const {
    // The group turns everything the widget draws into one item, so the rectangle read below
    // covers all of it, for example the whole row of theme swatches.
    ImGui::BeginGroup();
    widget();
    ImGui::EndGroup();
    if (!ui::in_pass(ctx)) return;
    // These read the last item, so they must come directly after EndGroup, before anything else is
    // drawn.
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    // Recorded under the id that preference_widget_id gives for the key, so a caller who knows
    // only the field name can find the rectangle.
    ui::rects::record(ctx, preference_widget_id(key), {{a.x, a.y}, {b.x, b.y}});
  }
  void check(std::string_view key, std::string_view english) const {
    bound(key, [&] { (void)widgets::check(ctx, d, key, tr(english)); });
  }
  void text(std::string_view key, float width) const {
    // The field keeps what was typed; reading it as a length or number, and limiting its range, is
    // left to OK.
    bound(key, [&] { (void)widgets::text_field(ctx, d, key, width); });
  }
  void combo(std::string_view key, const std::vector<Entry>& entries, float width = widgets::k_combo_width) const {
    bound(key, [&] { (void)widgets::translated_combo(app.state.language, ctx, d, key, entries, width); });
  }
  /// A combo over a stand-in of the field (what it shows when the field holds no choice).
  void shown_combo(std::string_view key, Json face, const std::vector<Entry>& entries,
                   float width = widgets::k_combo_width) const {
    bound(key, [&] {
      Dialog shown = d;
      shown.fields[std::string(key)] = std::move(face);
      if (widgets::translated_combo(app.state.language, ctx, shown, key, entries, width))
        d.fields[std::string(key)] = shown.fields[std::string(key)];
    });
  }
  void colour(std::string_view key) const {
    bound(key, [&] { (void)widgets::color_field(ctx, d, key); });
  }
  /// Label and widget cells in a two-column grid.
  template <typename F>
  void grid(const char* id, int columns, F&& rows) const {
    // ImGui adds cell padding on both sides of a cell, so half the gap on each side gives the full
    // 8 between columns and 6 between rows.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_wide_gap / 2.0f, k_gap / 2.0f});
    // EndTable may be called only when BeginTable returned true, but the style variable was pushed
    // in either case, so its pop stands outside the condition.
    if (ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
      rows();
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  }
  template <typename F>
  void cell_row(std::string_view english, F&& widget) const {
    // Must be called inside the callback of a two-column grid: it starts a new row, then puts the
    // caption in the first cell and the widget in the second.
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    label(english);
    ImGui::TableNextColumn();
    widget();
  }
  /// A slider or drag over the field as a number; `fallback` when it holds none.
  bool number(std::string_view key, double lo, double hi, double fallback, const char* format, bool drag,
              float speed = 1.0f) const {
    // bound() returns nothing, so the result of the widget comes out through this captured
    // variable.
    bool changed = false;
    bound(key, [&] { changed = number_widget(key, lo, hi, fallback, format, drag, speed); });
    return changed;
  }
  bool number_widget(std::string_view key, double lo, double hi, double fallback, const char* format, bool drag,
                     float speed) const {
    const std::optional<double> v = d.n(key);
    // A missing, unreadable or infinite value shows the fallback, but the field itself stays as it
    // was until the user moves the control.
    float value = static_cast<float>(v && std::isfinite(*v) ? *v : fallback);
    // The text after ## is not displayed but still forms the ImGui id, so each field has its own
    // control without a second visible label.
    const std::string id = fmt::format("##{}", key);
    // AlwaysClamp also holds values typed into the control to the limits; without it ImGui
    // restricts only the mouse movement.
    const bool changed = drag ? ImGui::DragFloat(id.c_str(), &value, speed, float(lo), float(hi), format,
                                                 ImGuiSliderFlags_AlwaysClamp)
                              : ImGui::SliderFloat(id.c_str(), &value, float(lo), float(hi), format,
                                                   ImGuiSliderFlags_AlwaysClamp);
    // Replaces whatever the field held, text included, with a number. The value has passed through
    // a float, so 0.1 is stored as about 0.1000000015.
    if (changed) d.fields[std::string(key)] = static_cast<double>(value);
    return changed;
  }
  /// A multi-line box in a scroll area at most `most` points high.
  void lines(std::string_view key, float most) const {
    bound(key, [&] { lines_widget(key, most); });
  }
  void lines_widget(std::string_view key, float most) const {
    // ImGui edits this local copy, which is filled from the field again each frame, so an edit has
    // to be written back in the frame it happens.
    std::string value = d.s(key);
    // Moved whole in a reflected body, so that the caret stays with the text.
    const ui::mirror::Keep whole(ctx);
    const ui::ScrollArea area(ctx, fmt::format("prefs_{}", key), 0.0f, most);
    // One row for each line plus a spare: "a\nb" has one newline and gets three rows. The box
    // grows with its text, which leaves the scrolling to the surrounding area.
    const float rows = static_cast<float>(std::count(value.begin(), value.end(), '\n') + 2);
    const std::string id = fmt::format("##{}", key);
    // Called when the text needs another buffer size. The lambda captures nothing, as ImGui takes
    // a plain function pointer, so the string arrives through UserData.
    const auto resize = [](ImGuiInputTextCallbackData* data) {
      auto* s = static_cast<std::string*>(data->UserData);
      s->resize(static_cast<std::size_t>(data->BufTextLen));
      // resize may move the string's storage, so ImGui must be given the new address or it would
      // go on writing to freed memory.
      data->Buf = s->data();
      return 0;
    };
    // The size passed includes the terminating zero, for which std::string keeps a byte beyond its
    // capacity. The field is written only when ImGui reports an edit.
    if (ImGui::InputTextMultiline(id.c_str(), value.data(), value.capacity() + 1,
                                  {k_lines_width, rows * ImGui::GetTextLineHeight() + 8.0f},
                                  ImGuiInputTextFlags_CallbackResize, resize, &value))
      d.fields[std::string(key)] = value;
  }
};

// The empty code is English, and a code missing from the table is shown as English too, so the
// combo always has a caption.
std::string_view language_name(std::string_view code) {
  for (const auto& [c, name] : k_language_names)
    if (c == code) return name;
  return "English";
}

void general(const Rows& r) {
  r.heading(TR_NOOP("Interface Language"));
  // The caption comes from the language in effect in app.state, not from a dialog field.
  const std::string face = rtl::shown(r.ctx, language_name(r.app.state.language));
  r.bound("applyLanguage", [&] {
    ImGui::SetNextItemWidth(k_language_width);
    // This return leaves only the lambda, so the rest of the section is still drawn. EndCombo must
    // be skipped when BeginCombo returned false.
    if (!ImGui::BeginCombo("##language", face.c_str())) return;
    for (const i18n::PickerLanguage& l : i18n::picker_languages()) {
      // The hidden suffix builds the ImGui id from the language code, so two entries could not
      // clash even if their names looked alike.
      const std::string line = fmt::format("{}##lang_{}", rtl::shown(r.ctx, l.name), l.code);
      // The marked entry follows app.state.language. A click only writes the field, so the mark
      // moves once the state itself has changed.
      if (ImGui::Selectable(line.c_str(), l.code == r.app.state.language))
        r.d.fields["applyLanguage"] = std::string(l.code);
    }
    ImGui::EndCombo();
  });
  r.heading(TR_NOOP("When Scaling"));
  r.check("scaleStrokes", TR_NOOP("Include Stroke Weight"));
  r.heading(TR_NOOP("Transform"));
  r.check("dimensionsIncludeStroke", TR_NOOP("Dimensions Include Stroke Weight"));
  r.check("transformationsAreTotals", TR_NOOP("Transformations are Totals"));
  r.heading(TR_NOOP("Page Numbering"));
  r.check("absolutePageNumbers", TR_NOOP("Absolute Numbering (instead of Section Numbering)"));
}

void swatches(const Rows& r) {
  const theme::Tokens& now = theme::Tokens::get(r.ctx);
  for (const theme::Brightness b : theme::k_brightnesses) {
    // Puts each swatch after the first on the same line. The test compares values, so the
    // brightnesses in the list must all differ.
    if (b != theme::k_brightnesses.front()) ImGui::SameLine();
    const std::string id(theme::id(b));
    // Taken before the button, because the button moves the cursor on; the drawing below needs the
    // swatch's own corner.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton(fmt::format("##swatch_{}", id).c_str(), {k_swatch, k_swatch})) {
      // Two fields are set: "brightness" keeps the choice, which OK compares with the current
      // state, while "applyBrightness" is the request to show it at once.
      r.d.fields["brightness"] = id;
      r.d.fields["applyBrightness"] = id;
    }
    // Refers to the last item, so it has to be read straight after the button, before the tooltip
    // is drawn.
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) rtl::tooltip(r.ctx, r.tr(theme::label(b)));
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const ImVec2 end{at.x + k_swatch, at.y + k_swatch};
    const auto colour = [](ui::Premul c) { return IM_COL32(c.r, c.g, c.b, c.a); };
    // The fill shows the panel colour of the theme being offered, while the borders use the theme
    // now in effect so that they stand out against the present background.
    list.AddRectFilled(at, end, colour(theme::Tokens::for_brightness(b).panel_bg));
    list.AddRect(at, end, colour(now.border), 0.0f, 0, 1.0f);
    // The chosen one stands out; the field moves it in the same frame as the click.
    if (r.d.s("brightness") == id || hovered)
      list.AddRect({at.x - 3.0f, at.y - 3.0f}, {end.x + 3.0f, end.y + 3.0f},
                   colour(r.d.s("brightness") == id ? now.accent : now.border), 0.0f, 0, 2.0f);
  }
}

void interface_section(const Rows& r) {
  r.heading(TR_NOOP("Appearance"));
  r.label(TR_NOOP("Color Theme:"));
  r.beside();
  r.bound("brightness", [&] { swatches(r); });
  r.gap(k_wide_gap);
  r.heading(TR_NOOP("Panels"));
  r.label(TR_NOOP("Tools Panel:"));
  r.beside();
  r.combo("toolsColumns", {{"single", TR_NOOP("Single Column")}, {"double", TR_NOOP("Double Column")}});
}

// The id of each entry is the unit's stored name, the same text the unit fields hold, and the
// label is what the user reads.
std::vector<Entry> unit_entries() {
  std::vector<Entry> out;
  for (const geom::Unit u : geom::k_all_units) out.push_back({std::string(geom::stored_name(u)), std::string(geom::label(u))});
  return out;
}

void units(const Rows& r) {
  r.heading(TR_NOOP("Ruler Units"));
  const std::vector<Entry> all = unit_entries();
  // OK sends the unit fields of a document just as they are held, so showing Points for an unknown
  // value must not write it; otherwise opening this section would change the document's units.
  const auto unit_combo = [&](const char* key) {
    const Json* v = r.d.field(key);
    // A field holding no unit shows Points and stays as it was until a choice is made.
    if (!v || !v->is_string() || !geom::unit_from_stored_name(v->get_ref<const std::string&>()))
      return r.shown_combo(key, "points", all);
    r.combo(key, all);
  };
  r.grid("##ruler_units", 2, [&] {
    r.cell_row(TR_NOOP("Origin:"), [&] {
      const Json* v = r.d.field("rulerOrigin");
      // A value that is not text shows Spread, and OK leaves such a value out, so it reaches the
      // document only after a choice is made.
      r.shown_combo("rulerOrigin", v && v->is_string() ? *v : Json("spread"),
                    {{"spread", TR_NOOP("Spread")}, {"page", TR_NOOP("Page")}, {"spine", TR_NOOP("Spine")}});
    });
    r.cell_row(TR_NOOP("Horizontal:"), [&] { unit_combo("horizontalUnits"); });
    r.cell_row(TR_NOOP("Vertical:"), [&] { unit_combo("verticalUnits"); });
  });
  r.heading(TR_NOOP("Keyboard Increments"));
  r.label(TR_NOOP("Cursor Key:"));
  r.beside();
  r.text("keyboardIncrement", k_field);
  r.label(TR_NOOP("Kerning/Tracking:"));
  r.beside();
  r.text("kerningIncrement", k_short_field);
  r.beside();
  r.label(TR_NOOP("/1000 em"));
}

void advanced_type(const Rows& r) {
  r.heading(TR_NOOP("Character Settings"));
  r.grid("##advanced", 3, [&] {
    ImGui::TableNextRow();
    // The first column of the heading row is entered and left empty, so that Size and Position
    // stand above the second and third columns.
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
    r.label(TR_NOOP("Size"));
    ImGui::TableNextColumn();
    r.label(TR_NOOP("Position"));
    for (const auto& [caption, key] : {std::pair{TR_NOOP("Superscript:"), "superscript"}, std::pair{TR_NOOP("Subscript:"), "subscript"}}) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      r.label(caption);
      for (const char* part : {"Size", "Position"}) {
        ImGui::TableNextColumn();
        // Builds names such as "adv.superscriptSize", which document_preferences_params builds in
        // the same way; a change to one must be made to the other.
        r.text(fmt::format("adv.{}{}", key, part), k_percent_field);
        r.beside();
        r.label(TR_NOOP("%"));
      }
    }
  });
}

void composition(const Rows& r) {
  r.heading(TR_NOOP("Highlight"));
  r.check("highlightKeeps", TR_NOOP("Keep Violations"));
  r.check("highlightHj", TR_NOOP("H&J Violations"));
  r.check("highlightCustomTracking", TR_NOOP("Custom Tracking/Kerning"));
  r.check("highlightSubstitutedFonts", TR_NOOP("Substituted Fonts"));
  // The row is offered only when the dialog was opened with this field, which is also the
  // condition under which OK sends it.
  if (!r.d.field("glyphFallback")) return;
  r.heading(TR_NOOP("Missing Glyphs"));
  r.check("glyphFallback", TR_NOOP("Draw Missing Glyphs from Fallback Fonts"));
}

void grids(const Rows& r) {
  r.heading(TR_NOOP("Baseline Grid"));
  r.grid("##baseline", 2, [&] {
    r.cell_row(TR_NOOP("Color:"), [&] { r.colour("bg.color"); });
    r.cell_row(TR_NOOP("Start:"), [&] { r.text("bg.start", k_field); });
    r.cell_row(TR_NOOP("Relative To:"), [&] {
      // Any value other than "topMargin" is shown as Top of Page, and the field is left alone
      // until the user chooses.
      r.shown_combo("bg.relativeTo", r.d.s("bg.relativeTo") == "topMargin" ? "topMargin" : "topOfPage",
                    {{"topOfPage", TR_NOOP("Top of Page")}, {"topMargin", TR_NOOP("Top Margin")}});
    });
    r.cell_row(TR_NOOP("Increment Every:"), [&] { r.text("bg.increment", k_field); });
    r.cell_row(TR_NOOP("View Threshold:"), [&] {
      // Typed as a percent; OK divides it by 100 before applying the limits.
      r.text("bg.viewThreshold", k_percent_field);
      r.beside();
      r.label(TR_NOOP("%"));
    });
  });
  r.heading(TR_NOOP("Document Grid"));
  r.grid("##document_grid", 2, [&] {
    r.cell_row(TR_NOOP("Color:"), [&] { r.colour("grid.color"); });
    r.cell_row(TR_NOOP("Horizontal Gridline Every:"), [&] { r.text("grid.horizontal", k_field); });
    r.cell_row(TR_NOOP("Vertical Gridline Every:"), [&] { r.text("grid.vertical", k_field); });
    r.cell_row(TR_NOOP("Subdivisions:"), [&] { r.text("grid.subdivisions", k_percent_field); });
  });
  r.check("grid.inBack", TR_NOOP("Grids in Back"));
}

void guides(const Rows& r) {
  r.heading(TR_NOOP("Color"));
  r.grid("##guide_colours", 2, [&] {
    for (const auto& [caption, key] : {std::pair{TR_NOOP("Margins:"), "marginColor"}, std::pair{TR_NOOP("Columns:"), "columnColor"},
                                       std::pair{TR_NOOP("Bleed:"), "bleedColor"}, std::pair{TR_NOOP("Slug:"), "slugColor"}})
      r.cell_row(caption, [&] { r.colour(key); });
  });
  r.heading(TR_NOOP("Pasteboard Options"));
  r.grid("##pasteboard", 2, [&] {
    r.cell_row(TR_NOOP("Horizontal Margins:"), [&] { r.text("pasteboard.h", k_field); });
    r.cell_row(TR_NOOP("Vertical Margins:"), [&] { r.text("pasteboard.v", k_field); });
  });
  // The snap settings are drawn in this section but go out through a command of their own,
  // "view.snapPreferences", not with the document's preferences.
  r.check("snap.alignEdges", TR_NOOP("Align to Object Edges"));
  r.check("snap.alignCenters", TR_NOOP("Align to Object Centers"));
  r.check("snap.dimensions", TR_NOOP("Smart Dimensions"));
  r.check("snap.spacing", TR_NOOP("Smart Spacing"));
  r.label(TR_NOOP("Snap to Zone"));
  r.beside();
  (void)r.number("snap.zone", 0.0, 0.0, 4.0, "%.1f", true, 0.1f);
}

void black(const Rows& r) {
  r.heading(TR_NOOP("Options for Black on RGB and Grayscale Devices"));
  // Combos choose between text ids, so the flag is shown as "true" or "false". Picking an entry
  // writes that text to the field, and it is turned back into a boolean in the same frame, before
  // OK or the next frame's d.b can read it.
  const auto flag_combo = [&](const char* key, const char* off, const char* on) {
    r.shown_combo(key, r.d.b(key) ? "true" : "false", {{"false", off}, {"true", on}}, k_black_combo);
    // The choice is a flag, not its text.
    if (const Json* v = r.d.field(key); v && v->is_string()) r.d.fields[key] = *v == "true";
  };
  r.label(TR_NOOP("On Screen:"));
  r.beside();
  flag_combo("richBlack", TR_NOOP("Display All Blacks Accurately"), TR_NOOP("Display All Blacks as Rich Black"));
  r.label(TR_NOOP("Printing / Exporting:"));
  r.beside();
  flag_combo("richBlackOutput", TR_NOOP("Output All Blacks Accurately"), TR_NOOP("Output All Blacks as Rich Black"));
  // Like the fallback fonts row, shown only when the field is present.
  if (!r.d.field("overprintBlack")) return;
  r.heading(TR_NOOP("[Black] Overprint"));
  r.check("overprintBlack", TR_NOOP("Overprint [Black] Swatch at 100%"));
}

}  // namespace

// The id depends on the key alone, so the rectangle recorded while drawing and a later lookup by
// the same key meet.
ui::WidgetId preference_widget_id(std::string_view key) noexcept { return ui::dock_id(0, "preferences", key); }

void preference_section(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view id) {
  const Rows r{app, ctx, d};
  const std::span<const widgets::Section> listed = preference_sections(d);
  // Also catches a document section asked for without a document: "grids" then draws General, so
  // no row is drawn for fields the dialog does not hold.
  if (std::none_of(listed.begin(), listed.end(), [&](const widgets::Section& s) { return s.id == id; })) id = "general";
  if (id == "interface") return interface_section(r);
  // The scale is edited as a percent from 50 to 200, and OK divides it by 100, so 150 is sent as
  // 1.5.
  if (id == "uiScaling") {
    r.heading(TR_NOOP("UI Scaling"));
    r.label(TR_NOOP("UI Size:"));
    r.beside();
    (void)r.number("uiScale", 50.0, 200.0, 100.0, "%.0f%%", false);
    r.gap(k_wide_gap);
    r.heading(TR_NOOP("Panels"));
    return r.check("autoCollapseIconicPanels", TR_NOOP("Auto-Collapse Iconic Panels"));
  }
  if (id == "type") {
    r.heading(TR_NOOP("Type Options"));
    r.check("typographersQuotes", TR_NOOP("Use Typographer's Quotes"));
    r.check("showFontNamesInEnglish", TR_NOOP("Show Font Names in English"));
    r.check("cjkFeatures", TR_NOOP("Show CJK Features"));
    r.heading(TR_NOOP("Smart Text Reflow"));
    return r.check("smartTextReflow", TR_NOOP("Add and remove pages as the primary text frame's story grows and shrinks"));
  }
  if (id == "advancedType") return advanced_type(r);
  if (id == "composition") return composition(r);
  if (id == "units") return units(r);
  if (id == "grids") return grids(r);
  if (id == "guides") return guides(r);
  if (id == "dictionary") {
    r.heading(TR_NOOP("User Dictionary (this document)"));
    r.label(TR_NOOP("Words, one per line:"));
    return r.lines("userWords", k_words_height);
  }
  if (id == "autocorrect") {
    r.heading(TR_NOOP("Options"));
    r.check("autocorrect", TR_NOOP("Enable Autocorrect"));
    r.label(TR_NOOP("Misspelled word \u2192 Correction (one per line):"));
    return r.lines("autocorrectText", k_pairs_height);
  }
  // Serves the Spelling, Notes and Track Changes sections, which have no branch of their own.
  for (const OneCheck& one : k_one_check)
    if (id == one.id) {
      r.heading(one.heading);
      return r.check(one.key, one.label);
    }
  // The slider's limits of 8 and 36 are the same as the range OK applies to the size; 14 is shown
  // when the field holds no number.
  if (id == "storyEditor") {
    r.heading(TR_NOOP("Text Display Options"));
    r.label(TR_NOOP("Font Size:"));
    r.beside();
    (void)r.number("storyEditorSize", 8.0, 36.0, 14.0, "%.0f pt", false);
    return;
  }
  if (id == "display") {
    r.heading(TR_NOOP("Options"));
    r.label(TR_NOOP("Default View:"));
    r.beside();
    // A value other than "fast" or "typical" is shown as High Quality, which is also the view OK
    // would choose for it.
    const std::string q = d.s("displayQuality");
    return r.shown_combo("displayQuality", q == "fast" || q == "typical" ? q : "high",
                         {{"fast", TR_NOOP("Fast")}, {"typical", TR_NOOP("Typical")}, {"high", TR_NOOP("High Quality")}});
  }
  if (id == "black") return black(r);
  if (id == "files") {
    // The values shown when a field holds no number, 0.5 minutes and 20 items, equal the fallbacks
    // prefs_set_params uses, so what is displayed is what OK sends.
    r.heading(TR_NOOP("Document Recovery Data"));
    r.label(TR_NOOP("Save recovery data every:"));
    r.beside();
    (void)r.number("recoveryMinutes", 0.1, 60.0, 0.5, "%.1f min", true, 0.1f);
    r.label(TR_NOOP("Number of Recent Items to Display:"));
    r.beside();
    // number() stores a double even though the format shows no decimals. After a change the field
    // is rounded to an integer, so 19.6 becomes 20 and the dialog holds a whole count.
    if (r.number("recentFilesMax", 0.0, 100.0, 20.0, "%.0f", true))
      d.fields["recentFilesMax"] = std::llround(d.n("recentFilesMax").value_or(20.0));
    r.heading(TR_NOOP("Links"));
    return r.check("linkTextFiles", TR_NOOP("Create Links When Placing Text Files"));
  }
  // Reached for "general" itself, including an unlisted id that was replaced above; every other
  // listed section has returned by now.
  general(r);
}

}  // namespace vt::app_ui::dialogs
