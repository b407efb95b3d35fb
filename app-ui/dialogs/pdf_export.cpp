// Export PDF: the remembered choices, six presets and "Custom", and on OK the arguments of
// "file.exportPdf" handed to the save question with a proposed name. The preset is plain data:
// a pick writes its settings, any later edit makes it "Custom", and nothing compares them.

#include <imgui.h>

#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/file_dialogs.h"
#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/output_dialogs.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/commands/menus/export.h"
#include "app-ui/commands/menus/safe_title.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr float k_preset_combo = 200.0f;
constexpr float k_pages_field = 160.0f;
constexpr float k_mark_field = 60.0f;
// Space between the weight field and the caption of the offset beside it.
constexpr float k_mark_gap = 8.0f;
/// What a weight or offset that does not read is sent as, in points.
constexpr double k_weight = 0.25;
constexpr double k_offset = 6.0;

/// What a preset writes; none leaves the flattener as it is.
struct Preset {
  // Compared as exact text with the picked entry, so it must be spelled as in `k_pdf_presets`.
  std::string_view name;
  std::string_view standard;
  bool compress, crop, bleed_marks, page_info;
  // An empty optional differs from an empty string: the string would select "None", the optional
  // writes nothing.
  std::optional<std::string_view> flatten;
};
// "Custom" has no row on purpose: picking it stores the name and leaves the other fields as they
// are.
constexpr std::array<Preset, 6> k_presets{{
    {"Desktop Printing", "none", false, false, false, false, std::nullopt},
    {"Commercial Printing", "none", true, true, true, false, std::nullopt},
    {"Screen and Email", "none", true, false, false, false, "low"},
    {"PDF/X-1a:2003", "x1a", false, true, true, false, "high"},
    {"PDF/X-4", "x4", false, true, true, false, std::nullopt},
    {"PDF/A-2b", "a2b", false, false, false, false, std::nullopt},
}};

// Built once, on first use. Key and caption are the same English text, so the stored preset does
// not depend on the interface language; only the display is translated.
const std::vector<widgets::Entry>& preset_entries() {
  static const std::vector<widgets::Entry> entries = [] {
    std::vector<widgets::Entry> out;
    for (const std::string_view p : k_pdf_presets) out.push_back({std::string(p), std::string(p)});
    return out;
  }();
  return entries;
}

// The keys are stored in "standard" and reach the export arguments unchanged; the captions are
// only for display.
const std::vector<widgets::Entry> k_standards{{"none", TR_NOOP("None")},
                                              {"x1a", TR_NOOP("PDF/X-1a:2003")},
                                              {"x4", TR_NOOP("PDF/X-4")},
                                              {"a2b", TR_NOOP("PDF/A-2b")}};
// The empty key stands for no flattener, and `pdf_export_params` then leaves the argument out.
const std::vector<widgets::Entry> k_flatteners{{"", TR_NOOP("None")},
                                               {"high", TR_NOOP("High Resolution")},
                                               {"medium", TR_NOOP("Medium Resolution")},
                                               {"low", TR_NOOP("Low Resolution")}};

/// A caption, then `widget` on the same line unless it would not fit there.
template <class Widget>
void row(AppCore& app, ui::Context& ctx, std::string_view caption, float width, Widget widget) {
  // The width is checked after `SameLine`, so it measures what is left beside the caption: a
  // 200-unit list with 150 units left drops to the next line.
  widgets::caption_right(ctx, app.state.language, app.tr(caption));
  ImGui::SameLine();
  if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
  widget();
}

void check(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view key, std::string_view label) {
  (void)widgets::check(ctx, d, key, app.tr(label));
}

// The field holds text as typed. A number without a unit counts as points, and text that does not
// read gives `fallback`, so a weight of "abc" is sent as 0.25.
double mark_length(const Dialog& d, std::string_view key, double fallback) {
  return field_length(d, key, {.bare = Bare::points}).value_or(fallback);
}

}  // namespace

void open_pdf_export(AppCore& app) {
  // The serialised settings are the fields, so the key names used in the body and in
  // `pdf_export_settings` must match those the serialisation writes.
  Json fields = base::json::to_value(app.state.pdf_export);
  // The page range is not part of the remembered settings, so it is set here at every opening.
  fields["pages"] = "all";
  if (app.state.pdf_export.flatten.empty()) fields["flatten"] = app.state.flattener;
  app.open_dialog("pdfExport", std::move(fields));
}

// Fields no preset covers, such as spreads, bleed, tagged and the mark lengths, keep their values.
// Picking "PDF/X-1a:2003" sets standard "x1a", crop and bleed marks on, compression off and
// flattener "high"; picking "PDF/X-4" next changes the standard to "x4" but leaves "high" in
// place.
void pick_pdf_preset(Dialog& d, std::string_view preset) {
  d.fields["preset"] = std::string(preset);
  for (const Preset& p : k_presets) {
    if (p.name != preset) continue;
    d.fields["standard"] = std::string(p.standard);
    d.fields["compressImages"] = p.compress;
    d.fields["marksCrop"] = p.crop;
    d.fields["marksBleed"] = p.bleed_marks;
    d.fields["marksPageInfo"] = p.page_info;
    if (p.flatten) d.fields["flatten"] = std::string(*p.flatten);
  }
}

void settle_pdf_preset(Dialog& d, const Json& before, bool picked) {
  // Compares all the fields, so even a new page range makes the preset "Custom". A pick also
  // changes fields, which is why its frame is exempt; otherwise the chosen name would be
  // overwritten at once.
  if (!picked && d.fields != before) d.fields["preset"] = "Custom";
}

void pdf_export(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea) {
  // Must be copied before the first widget is drawn, since the widgets write straight into
  // `d.fields`.
  const Json before = d.fields;
  const std::string& language = app.state.language;
  bool picked = false;
  widgets::heading(ctx, language, app.tr("General"));
  row(app, ctx, TR_NOOP("Preset:"), k_preset_combo, [&] {
    // The list has already stored the new name when it returns true, so the preset is read back
    // from the field and the values that belong to it are written. The widgets below then show
    // them in the same frame.
    if (widgets::translated_combo(language, ctx, d, "preset", preset_entries(), k_preset_combo)) {
      picked = true;
      pick_pdf_preset(d, d.s("preset"));
    }
  });
  row(app, ctx, TR_NOOP("Page Range:"), k_pages_field, [&] { (void)widgets::text_field(ctx, d, "pages", k_pages_field); });
  check(app, ctx, d, "spreads", TR_NOOP("Spreads"));
  widgets::heading(ctx, language, app.tr("Compression"));
  check(app, ctx, d, "compressImages", TR_NOOP("Compress images"));
  widgets::heading(ctx, language, app.tr("Marks and Bleeds"));
  check(app, ctx, d, "bleed", TR_NOOP("Include document bleed"));
  check(app, ctx, d, "marksCrop", TR_NOOP("Crop Marks"));
  check(app, ctx, d, "marksBleed", TR_NOOP("Bleed Marks"));
  check(app, ctx, d, "marksPageInfo", TR_NOOP("Page Information"));
  row(app, ctx, TR_NOOP("Weight:"), k_mark_field, [&] { (void)widgets::text_field(ctx, d, "marksWeight", k_mark_field); });
  // Continues the weight's line; the offset's own width check can still move its field below.
  ImGui::SameLine(0.0f, k_mark_gap);
  row(app, ctx, TR_NOOP("Offset:"), k_mark_field, [&] { (void)widgets::text_field(ctx, d, "marksOffset", k_mark_field); });
  widgets::heading(ctx, language, app.tr("Advanced"));
  row(app, ctx, TR_NOOP("Standard:"), widgets::k_combo_width,
      [&] { (void)widgets::translated_combo(language, ctx, d, "standard", k_standards); });
  widgets::heading(ctx, language, app.tr("Transparency Flattener"));
  row(app, ctx, TR_NOOP("Preset:"), widgets::k_combo_width,
      [&] { (void)widgets::translated_combo(language, ctx, d, "flatten", k_flatteners); });
  check(app, ctx, d, "tagged", TR_NOOP("Tagged PDF"));
  // Has to come after the last widget, or an edit made further down would go unnoticed: the next
  // frame takes its snapshot with that edit already in it.
  settle_pdf_preset(d, before, picked);
}

// The mark weight and offset stay as typed and are turned into points only in `pdf_export_params`,
// so the dialog reopens with the user's own wording. The page range and the title are not among
// the remembered values.
state::PdfExportSettings pdf_export_settings(const Dialog& d) {
  return state::PdfExportSettings{
      .preset = d.s("preset"),
      .standard = d.s("standard"),
      .compress_images = d.b("compressImages"),
      .flatten = d.s("flatten"),
      .spreads = d.b("spreads"),
      .bleed = d.b("bleed"),
      .marks_crop = d.b("marksCrop"),
      .marks_bleed = d.b("marksBleed"),
      .marks_page_info = d.b("marksPageInfo"),
      .marks_weight = d.s("marksWeight"),
      .marks_offset = d.s("marksOffset"),
      .tagged = d.b("tagged"),
  };
}

Json pdf_export_params(const Dialog& d) {
  // Built from the same settings that are remembered, so what is stored and what is exported
  // cannot drift apart. The preset's name is not sent, only the values it led to.
  const state::PdfExportSettings s = pdf_export_settings(d);
  Json args{{"standard", s.standard},
            {"compressImages", s.compress_images},
            {"spreads", s.spreads},
            {"bleed", s.bleed},
            {"tagged", s.tagged},
            {"marks",
             {{"crop", s.marks_crop},
              {"bleed", s.marks_bleed},
              {"pageInfo", s.marks_page_info},
              {"weight", mark_length(d, "marksWeight", k_weight)},
              {"offset", mark_length(d, "marksOffset", k_offset)}}}};
  // Left out for "None" instead of being sent as an empty string.
  if (!s.flatten.empty()) args["flatten"] = s.flatten;
  const std::string pages = d.s("pages");
  // Blanks are trimmed only for the test: " all " or an empty field leaves the key out, while "
  // 1-3 " is passed on as typed.
  if (const std::string_view trimmed = trim_blanks(pages); !trimmed.empty() && trimmed != "all") args["pages"] = pages;
  // The body has no title field, so this applies only when the dialog's fields were given one.
  if (std::string title = d.s("title"); !title.empty()) args["title"] = std::move(title);
  return args;
}

// The first non-empty title wins, the caller's before the document's. The "Export" test comes
// after `safe_title`, so it also covers a title that the cleaning reduces to nothing. The dot is
// added here, so `extension` is passed without one.
std::string export_file_name(const AppCore& app, std::string_view title, std::string_view extension) {
  std::string name(title);
  if (name.empty())
    if (const engine::DocState* active = app.session.active()) name = active->doc->title;
  name = menus::run::safe_title(name);
  if (name.empty()) name = "Export";
  name += '.';
  name += extension;
  return name;
}

Outcome confirm_pdf_export(AppCore& app, Dialog d) {
  // Remembered before the question, so a cancelled save keeps the choices.
  app.state.pdf_export = pdf_export_settings(d);
  // Built now and moved into the callback, which therefore does not depend on the dialog `d` when
  // a path arrives.
  Json args = pdf_export_params(d);
  return closed(app.ask_save(export_file_name(app, d.s("title"), "pdf"), false,
                             [args = std::move(args)](AppCore& a, const std::string& path) {
                               // The path is known only once the question is answered, so it is
                               // added to the arguments here, just before the export starts.
                               return menus::export_::export_pdf(a, file_dialogs::with_path(args, "path", path));
                             }));
}

void add_output_dialog_bodies(BodyTable& table) {
  // The three wrappers drop the action argument, which these bodies do not take; the plus sign
  // makes each lambda a function pointer.
  table.insert_or_assign("pdfExport", +[](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action&) {
    pdf_export(app, ctx, d, area);
  });
  table.insert_or_assign("epubExport", +[](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action&) {
    epub_export(app, ctx, d, area);
  });
  table.insert_or_assign("print", +[](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area, Action&) {
    print_dialog(app, ctx, d, area);
  });
}

void add_output_dialog_confirms(ConfirmTable& table) {
  // Each confirm takes its dialog by value, so the wrappers move it along instead of copying its
  // fields. The keys must match those in the body table.
  table.insert_or_assign("pdfExport", [](AppCore& app, Dialog d) { return confirm_pdf_export(app, std::move(d)); });
  table.insert_or_assign("epubExport", [](AppCore& app, Dialog d) { return confirm_epub_export(app, std::move(d)); });
  table.insert_or_assign("print", [](AppCore& app, Dialog d) { return confirm_print(app, std::move(d)); });
}

}  // namespace vt::app_ui::dialogs
