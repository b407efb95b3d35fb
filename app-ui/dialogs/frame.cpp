#include "app-ui/dialogs/frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/modal_drag.h"
#include "app-ui/dialogs/new_document/preview.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/style/change_format.h"
#include "app-ui/dialogs/style/preview.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/dialogs/section_options/section_options.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/mirror.h"
#include "ui/modal.h"
#include "ui/scopes.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr float k_edge_gap = 16.0f;   // kept free around the window inside the main window
constexpr float k_title_gap = 10.0f;  // below the title row
constexpr float k_button_gap = 12.0f; // above the button row
constexpr float k_row_gap = 8.0f;     // between the New Document dialog's row items
constexpr float k_title_size = 16.0f;
/// The Numbering & Section dialog's own buttons beside its body, and the body's kept height.
constexpr float k_section_buttons_width = 104.0f;
constexpr float k_section_buttons_height = 60.0f;
constexpr float k_section_body_narrower = 116.0f;
constexpr float k_section_body_height = 470.0f;

struct Title {
  std::string_view id;
  std::string_view english;
};
constexpr std::array k_titles = std::to_array<Title>({
    {"cellOptions", TR_NOOP("Cell Options")},
    {"closeDocument", TR_NOOP("Unsaved Changes")},
    // Titled here too while its command is not built; once it is, its label titles it.
    {"cmd:toc.generate", TR_NOOP("Table of Contents")},
    {"colorGroupOptions", TR_NOOP("Color Group Options")},
    {"colorPicker", TR_NOOP("Color Picker")},
    {"colorSettings", TR_NOOP("Color Settings")},
    {"colorTheme", TR_NOOP("Color Theme")},
    {"createGuides", TR_NOOP("Create Guides")},
    {"deleteCharacterStyle", TR_NOOP("Delete Character Style")},
    {"deletePages", TR_NOOP("Warning")},
    {"deleteParagraphStyle", TR_NOOP("Delete Paragraph Style")},
    {"documentSetup", TR_NOOP("Document Setup")},
    {"effects", TR_NOOP("Effects")},
    {"epubExport", TR_NOOP("EPUB Export Options")},
    {"fileInfo", TR_NOOP("File Info")},
    {"findChange", TR_NOOP("Find/Change")},
    {"findFont", TR_NOOP("Find/Replace Font")},
    {"fittingOptions", TR_NOOP("Frame Fitting Options")},
    {"footnoteOptions", TR_NOOP("Footnote Options")},
    {"frameSize", TR_NOOP("Rectangle")},
    {"goToPage", TR_NOOP("Go to Page")},
    {"hyphenation", TR_NOOP("Hyphenation Settings")},
    {"importOptions", TR_NOOP("Import Options")},
    {"insertPages", TR_NOOP("Insert Pages")},
    {"insertTable", TR_NOOP("Create Table")},
    {"insertXref", TR_NOOP("New Cross-Reference")},
    {"justification", TR_NOOP("Justification")},
    {"layerOptions", TR_NOOP("Object Layer Options")},
    {"layerSettings", TR_NOOP("Layer Options")},
    {"loadStyles", TR_NOOP("Load Styles")},
    {"marginsAndColumns", TR_NOOP("Margins and Columns")},
    {"menus", TR_NOOP("Menu Customization")},
    {"newDocument", TR_NOOP("New Document")},
    {"newWorkspace", TR_NOOP("New Workspace")},
    {"pagesPanelOptions", TR_NOOP("Panel Options")},
    {"paragraphRules", TR_NOOP("Paragraph Rules")},
    {"pdfExport", TR_NOOP("Export PDF")},
    {"pdfImport", TR_NOOP("Place PDF")},
    {"polygonSettings", TR_NOOP("Polygon Settings")},
    {"preferences", TR_NOOP("Preferences")},
    {"print", TR_NOOP("Print")},
    {"qrCode", TR_NOOP("Generate QR Code")},
    {"revertDocument", TR_NOOP("Revert")},
    {"ruby", TR_NOOP("Ruby")},
    {"swatchOptions", TR_NOOP("Swatch Options")},
    {"textFrameOptions", TR_NOOP("Text Frame Options")},
    {"updateLink", TR_NOOP("Update Link")},
    {"userDictionary", TR_NOOP("User Dictionary")},
});

constexpr std::string_view k_ellipsis = "\u2026";

std::string strip_ellipses(std::string text) {
  while (text.ends_with(k_ellipsis)) text.resize(text.size() - k_ellipsis.size());
  return text;
}

ImU32 colour(ui::Premul c) {
  const ui::Rgba8 s = ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

/// A multi-line text field holds the keyboard (the toolkit reports its Enter as a new line).
bool typing_lines() {
  const ImGuiContext& g = *GImGui;
  // The text edit's state is single-line for every field but a multi-line one.
  return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId && g.InputTextState.Stb.single_line == 0;
}

float button_width(const std::string& label) {
  return ImGui::CalcTextSize(label.c_str(), nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

/// A check box bound to a flag field.
void check_field(Dialog& d, const char* key, const std::string& label) {
  bool on = d.b(key);
  if (ImGui::Checkbox(label.c_str(), &on)) d.fields[key] = on;
}

/// Carries out and removes a one-shot field: `command` with {param: value}; a failure goes into
/// the dialog's "status".
void one_shot(AppCore& app, Dialog& d, const char* key, const char* command, const char* param) {
  const auto it = d.fields.find(key);
  if (it == d.fields.end()) return;
  Json value = std::move(*it);
  d.fields.erase(it);
  if (auto r = app.run(command, Json{{param, std::move(value)}}); !r) d.fields["status"] = r.error();
}

/// The nested Change Format dialog of find/change, drawn inside the parent's window so that the
/// parent stays open beneath it; its settings body lands with the style dialogs.
/// Enter and Escape act on it while it is open (the parent is busy meanwhile), unless a list of its
/// own is open over it or closed on this frame's Escape (`list_closed`).
/// The item just drawn, listed for scripts under `id`.
void shown_item(ui::Context& ctx, std::string_view id) {
  control::add_shown_field(ctx, id, {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                     {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
}

/// The title's face: a text without right-to-left runs is drawn in the toolkit's current font, so
/// the title's size is asked for and pushed.
ImFont* title_face(ui::Context& ctx) {
  theme::want_font(ctx, theme::semibold(k_title_size));
  return theme::font(ctx, theme::semibold(k_title_size));
}

/// The dialogs whose bodies lay themselves out from the right in a right-to-left language; every
/// other body is drawn reflected there.
bool lays_out_mirrored(std::string_view id) {
  return id == "documentSetup" || id == "numberingSection" || id == "newDocument";
}

/// The width a label takes as `rtl::label` draws it.
float label_width(const rtl::WidgetArea& area, const std::string& text) {
  const rtl::WidgetText shown = rtl::widget(area, text);
  if (const auto* plain = std::get_if<std::string>(&shown)) return ImGui::CalcTextSize(plain->c_str()).x;
  if (const auto* job = std::get_if<rtl::LayoutJob>(&shown)) return ImGui::CalcTextSize(job->text.c_str()).x;
  return std::get<rtl::GalleyRef>(shown)->size.x;
}

void change_format(AppCore& app, ui::Context& ctx, Dialog& parent, bool list_closed) {
  const auto edit = parent.fields.find("formatEdit");
  const bool wanted = edit != parent.fields.end() && edit->is_object();
  const std::string name(k_change_format_window);
  if (wanted && !app.session.active()) {
    parent.fields.erase("formatEdit");
    const ui::Modal closed(ctx, name, false);
    return;
  }
  Action nested = Action::none;
  // Asked from the parent's window, in whose id stack the nested window is named.
  const bool keys = ui::modal_open(ctx, name) && ui::popups_above(ctx, name) == 0;
  Dialog d{.id = "changeFormat", .fields = wanted ? *edit : Json::object(), .unit = parent.unit};
  {
    const modal_drag::Modal placed = modal_drag::modal(ctx, name);
    if (wanted) placed.place();
    const ui::Modal modal(ctx, name, wanted, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    if (!modal) return;
    const ImVec2 top = ImGui::GetWindowPos();
    {
      const ui::scope::Font title_font(title_face(ctx));
      rtl::label(rtl::WidgetArea{.context = ctx,
                                 .style = {.family = std::string(theme::k_semibold), .size = k_title_size,
                                           .color = theme::Tokens::get(ctx).text_strong},
                                 .language = app.state.language},
                 app.tr("Change Format Settings"));
    }
    const ImVec2 end = ImGui::GetItemRectMax();
    modal_drag::title_drag(ctx, name, {{top.x, top.y}, {top.x + ImGui::GetWindowWidth(), end.y}});
    ImGui::Dummy({k_min_width, k_title_gap});
    app.draw_dialog_body(ctx, d, {k_min_width, 0.0f}, nested);
    ImGui::Dummy({0.0f, k_button_gap});
    if (ImGui::Button(rtl::shown(ctx, app.tr("Cancel")).c_str())) nested = Action::cancel;
    shown_item(ctx, "changeFormat:cancel");
    ImGui::SameLine();
    if (ImGui::Button(rtl::shown(ctx, app.tr("  OK  ")).c_str())) nested = Action::ok;
    shown_item(ctx, "changeFormat:ok");
    if (nested == Action::none && keys) {
      if (!list_closed && key_pressed(ImGuiKey_Escape)) nested = Action::cancel;
      else if (key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter)) nested = Action::ok;
    }
  }
  change_format_finished(parent, std::move(d), nested);
}

/// The window and its content; gives the action of the frame.
Action draw(AppCore& app, ui::Context& ctx, Dialog& d, const Busy& busy) {
  const std::string name = window_name(d.id);
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiViewport* view = ImGui::GetMainViewport();
  const bool section = d.id == "numberingSection";
  const float limit =
      std::max(1.0f, std::min(width_limit(d.id), view->WorkSize.x - style.WindowPadding.x * 2.0f - k_edge_gap));
  // The window takes its limit: the body is laid out at the width it is given.
  ImGui::SetNextWindowSizeConstraints({limit, 0.0f}, {limit, FLT_MAX});
  const modal_drag::Modal placed = modal_drag::modal(ctx, name);
  placed.place();
  const ui::Modal modal(ctx, name, true,
                        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar);
  if (!modal) return Action::none;
  placed.settle(ctx);
  // A list open over the dialog takes Escape first.
  const bool list_closed = ui::close_top_popup_on_escape(ctx);
  Action action = Action::none;
  const theme::Tokens tokens = theme::Tokens::get(ctx);

  const bool rtl = i18n::is_rtl(app.state.language);
  const bool reflected = rtl && !lays_out_mirrored(d.id);

  // Title row: the drag handle across the whole window.
  const ImVec2 top = ImGui::GetWindowPos();
  {
    const ui::scope::Font title_font(title_face(ctx));
    const rtl::WidgetArea area{.context = ctx,
                               .style = {.family = std::string(theme::k_semibold), .size = k_title_size,
                                         .color = tokens.text_strong},
                               .language = app.state.language};
    const std::string text = title(app, d);
    if (reflected)
      ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - label_width(area, text)));
    rtl::label(area, text);
  }
  const float title_bottom = ImGui::GetItemRectMax().y;
  modal_drag::title_drag(ctx, name, {{top.x, top.y}, {top.x + limit, title_bottom}});
  ImGui::Dummy({0.0f, k_title_gap});

  // Body.
  const float inner = limit - style.WindowPadding.x * 2.0f;
  const float room = view->WorkSize.y - style.WindowPadding.y * 2.0f - k_edge_gap - (title_bottom - top.y) -
                     k_title_gap - k_button_gap - ImGui::GetFrameHeight();
  const float body_width = section ? inner - k_section_body_narrower : inner;
  const float body_max = std::max(1.0f, room);
  // The numbering dialog's buttons stand on the trailing side: in a right-to-left language the
  // body moves right of them.
  const bool mirrored = section && i18n::is_rtl(app.state.language);
  if (mirrored) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + k_section_body_narrower);
  {
    const ui::mirror::Region mirror(ctx, ImGui::GetCursorScreenPos().x + body_width * 0.5f, reflected);
    // The body shows the window's own background through: filled again, it would cost a software
    // rasteriser the whole body's pixels for the same picture.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    const ui::ScrollArea area(ctx, fmt::format("dialog_body{}", d.id), body_width, body_max,
                              section ? std::min(k_section_body_height, body_max) : 0.0f);
    ImGui::PopStyleColor();
    control::ShownFields& fields = control::shown_fields_of_pass(ctx);
    const std::size_t listed = fields.size();
    app.draw_dialog_body(ctx, d, {body_width, area.height()}, action);
    // Scripts click where the fields are shown.
    for (std::size_t i = listed; i < fields.size(); ++i) fields[i].rect = ui::mirror::shown(ctx, fields[i].rect);
  }
  if (d.id == "findChange") change_format(app, ctx, d, list_closed);

  const bool enter = key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter);
  const bool escape = !list_closed && key_pressed(ImGuiKey_Escape);
  if (section) {
    // Its own buttons in a column beside the body.
    const float x = mirrored ? top.x + style.WindowPadding.x
                             : top.x + limit - style.WindowPadding.x - k_section_buttons_width;
    ImGui::SetCursorScreenPos({x, title_bottom + k_title_gap});
    const ui::scope::Child side("section_actions", {k_section_buttons_width, k_section_buttons_height});
    const section_options::Pressed pressed = section_options::actions(app, ctx);
    if (pressed == section_options::Pressed::ok) action = Action::ok;
    if (pressed == section_options::Pressed::cancel) action = Action::cancel;
  } else {
    // A refused value is said here, over the buttons, where the person correcting it looks.
    if (const Json* refused = d.field(k_refused); refused && refused->is_string()) {
      ImGui::Dummy({0.0f, k_button_gap * 0.5f});
      const ui::scope::TextWrap wrap(ImGui::GetCursorPosX() + inner);
      ImGui::PushStyleColor(ImGuiCol_Text, colour(tokens.danger));
      rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = tokens.danger}, .language = app.state.language},
                 refused->get_ref<const std::string&>());
      ImGui::PopStyleColor();
    }
    ImGui::Dummy({0.0f, k_button_gap});
    const float row_y = ImGui::GetCursorPosY();
    // The row is drawn reflected about the window's middle in a right-to-left language.
    const float middle = ImGui::GetWindowPos().x + (ImGui::GetWindowContentRegionMin().x + ImGui::GetWindowContentRegionMax().x) * 0.5f;
    const ui::mirror::Region mirror(ctx, middle, reflected);
    if ((d.id == "paragraphStyleOptions" || d.id == "characterStyleOptions") && !d.b("new")) {
      check_field(d, "preview", rtl::shown(ctx, app.tr("Preview")));
      control::add_shown_field(ctx, "stylePreview",
                               ui::mirror::shown(ctx, {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                                       {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}}));
      ImGui::SameLine();
      app.state.style_preview = d.b("preview");
      style::style_options_preview(app, d);
    }
    Buttons b = buttons(app, d.id);
    // The toolkit's buttons draw their labels as given.
    b.ok = rtl::shown(ctx, b.ok);
    if (b.cancel) b.cancel = rtl::shown(ctx, *b.cancel);
    if (b.third) b.third = rtl::shown(ctx, *b.third);
    float right = ImGui::GetWindowContentRegionMax().x;
    const auto at_right = [&](const std::string& label) {
      right -= button_width(label);
      ImGui::SetCursorPos({right, row_y});
      right -= style.ItemSpacing.x;
    };
    at_right(b.ok);
    {
      // The strongest text of the theme: the accent on a button's face is too faint to read in
      // every theme; the frame marks the button out.
      ImGui::PushStyleColor(ImGuiCol_Text, colour(tokens.text_strong));
      ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
      if (ImGui::Button(b.ok.c_str())) action = Action::ok;
      ImGui::PopStyleVar();
      ImGui::PopStyleColor();
    }
    if (b.cancel) {
      at_right(*b.cancel);
      if (ImGui::Button(b.cancel->c_str())) action = Action::cancel;
    }
    if (b.third) {
      at_right(*b.third);
      if (ImGui::Button(b.third->c_str())) {
        d.fields["discard"] = true;
        action = Action::ok;
      }
    }
    if (d.id == "newDocument") {
      const std::string preview = rtl::shown(ctx, app.tr("Preview"));
      right -= k_row_gap - style.ItemSpacing.x + ImGui::GetFrameHeight() + style.ItemInnerSpacing.x +
               ImGui::CalcTextSize(preview.c_str()).x;
      ImGui::SetCursorPos({right, row_y});
      check_field(d, "preview", preview);
      if (const Json* status = d.field("status"); status && status->is_string()) {
        const std::string text = rtl::shown(ctx, status->get_ref<const std::string&>());
        right -= k_row_gap + ImGui::CalcTextSize(text.c_str()).x;
        ImGui::SetCursorPos({right, row_y + style.FramePadding.y});
        ImGui::PushStyleColor(ImGuiCol_Text, colour(tokens.text_muted));
        ImGui::TextUnformatted(text.c_str());
        ImGui::PopStyleColor();
      }
    }
  }
  if (action == Action::none && !busy.popup) {
    if (escape) action = Action::cancel;
    else if (enter && !busy.typing_lines) action = Action::ok;
  }
  return action;
}

}  // namespace

std::string window_name(std::string_view id) { return fmt::format("##dialog{}", id); }

std::string title(const AppCore& app, const Dialog& d) {
  const std::string_view id = d.id;
  if (id == "alert") return app.tr(d.s("title"));
  if (id == "characterStyleOptions")
    return app.tr(d.b("new") ? TR_NOOP("New Character Style") : TR_NOOP("Character Style Options"));
  if (id == "paragraphStyleOptions")
    return app.tr(d.b("new") ? TR_NOOP("New Paragraph Style") : TR_NOOP("Paragraph Style Options"));
  if (id == "numberingSection")
    return d.b("newSection") ? app.tr("New Section") : strip_ellipses(app.tr("Numbering & Section Options\u2026"));
  if (id == "paragraphLocal") {
    const std::string section = d.s("section");
    if (section == "bullets") return app.tr("Bullets and Numbering");
    if (section == "nested") return app.tr("Drop Caps and Nested Styles");
    if (section == "span") return app.tr("Span Columns");
    if (section == "keep") return app.tr("Keep Options");
    if (section == "grep") return app.tr("GREP Styles");
    return app.tr("Paragraph Borders and Shading");
  }
  if (id.starts_with("cmd:")) {
    const engine::CommandSpec* spec = app.session.registry().find(id.substr(4));
    // Translated whole, as the menu shows it, then without its ellipsis.
    if (spec) return strip_ellipses(app.tr(spec->label));
  }
  for (const Title& t : k_titles)
    if (t.id == id) return app.tr(t.english);
  return app.tr("Dialog");
}

std::vector<std::string_view> titled_ids() {
  // The kinds whose title depends on their fields, then the table's.
  std::vector<std::string_view> ids{"alert", "characterStyleOptions", "paragraphStyleOptions", "numberingSection",
                                    "paragraphLocal"};
  for (const Title& t : k_titles) ids.push_back(t.id);
  return ids;
}

float width_limit(std::string_view id) noexcept {
  if (id == "closeDocument" || id == "deletePages" || id == "newWorkspace" || id == "pagesPanelOptions" ||
      id == "revertDocument" || id == "updateLink")
    return 380.0f;
  if (id == "alert" || id == "insertPages") return 440.0f;
  if (id == "hyphenation" || id == "numberingSection") return 560.0f;
  if (id == "effects") return 720.0f;
  if (id == "newDocument") return 960.0f;
  return 640.0f;
}

Buttons buttons(const AppCore& app, std::string_view id) {
  Buttons b{.ok = app.tr("  OK  "), .cancel = app.tr("Cancel"), .third = std::nullopt};
  if (id == "newDocument") {
    b.ok = fmt::format("  {}  ", app.tr("Create"));
    b.cancel = app.tr("Close");
  } else if (id == "closeDocument") {
    b.ok = app.tr("  Save  ");
    b.third = app.tr("Don't Save");
  } else if (id == "findFont") {
    b.ok = app.tr("Replace All");
    b.cancel = app.tr("Done");
  } else if (id == "colorTheme") {
    b.ok = app.tr("Add to Swatches");
  } else if (id == "updateLink") {
    b.ok = app.tr("  Update  ");
  } else if (id == "revertDocument") {
    b.ok = fmt::format("  {}  ", app.tr("Revert"));
  } else if (id == "alert") {
    b.cancel = std::nullopt;
  }
  return b;
}

std::optional<ui::Rect> window_rect(ui::Context& ctx, std::string_view id) {
  ImGuiContext* g = ctx.imgui_context();
  if (!g) return std::nullopt;
  ImGuiContext* before = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(g);
  const ImGuiWindow* w = ImGui::FindWindowByName(window_name(id).c_str());
  ImGui::SetCurrentContext(before);
  if (!w || !w->WasActive) return std::nullopt;
  return ui::Rect{{w->Pos.x, w->Pos.y}, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
}

void confirm_from_frame(AppCore& app) {
  const std::expected<Json, std::string> r = confirm(app);
  if (r) return;
  const std::string& error = r.error();
  const bool in_status = app.state.status.find(error) != std::string::npos;
  const bool in_dialog = app.dialog && (app.dialog->s("status").find(error) != std::string::npos ||
                                        app.dialog->s(k_refused) == error);
  if (!in_status && !in_dialog) app.status(error);
}

void show(AppCore& app, ui::Context& ctx) {
  // 1. The Keyboard Shortcuts dialog draws itself; a host left from before closes unstored.
  if (app.dialog && app.dialog->id == "keyboardShortcuts") {
    app.show_shortcuts_dialog(ctx);
    return;
  }
  if (app.holds_shortcuts_dialog()) (void)app.close_shortcuts_dialog(false);
  // 2. Out for the frame; back after the window.
  std::optional<Dialog> taken = std::exchange(app.dialog, std::nullopt);
  // A dialog of a document no longer active closes as Cancel would, its preview rolled back there.
  if (taken && outlived_document(app, *taken)) {
    drop_preview(app, *taken);
    taken.reset();
  }
  // The dialog the toolkit's modal was last shown for: one closed or replaced elsewhere leaves the
  // toolkit's popup stack too.
  std::string& shown = ctx.memory().temporary_or(ui::MemoryId::of("dialog.shown"), std::string());
  if (!shown.empty() && (!taken || taken->id != shown) && ui::in_pass(ctx)) {
    const ui::Modal gone(ctx, window_name(shown), false);
    shown.clear();
  }
  if (!taken) return;
  Dialog d = std::move(*taken);
  if (ui::in_pass(ctx)) shown = d.id;
  Busy busy;
  if (ui::in_pass(ctx)) {
    const auto edit = d.fields.find("formatEdit");
    busy.popup = ui::popups_above(ctx, window_name(d.id)) > 0 ||
                 (d.id == "findChange" && edit != d.fields.end() && edit->is_object());
    busy.typing_lines = typing_lines();
  }
  const Action action = ui::in_pass(ctx) ? draw(app, ctx, d, busy) : Action::none;
  if (ui::in_pass(ctx) && action == Action::none && d.id == "newDocument") new_document::preview(app, d, ctx);
  // 5.
  one_shot(app, d, "applyLanguage", "app.language", "lang");
  one_shot(app, d, "applyBrightness", "window.brightness", "brightness");
  // 6.
  app.dialog = std::move(d);
  if (action == Action::cancel) cancel(app);
  else if (action == Action::ok) confirm_from_frame(app);
}

}  // namespace vt::app_ui::dialogs
