/*
 * Gathers the functions that open dialogs into one constant table, which a caller gets by
 * reference and calls through. Commands with an opener of their own are paired with it by command
 * name. The two effects entries first check that the command or page name is known, and their
 * return value tells whether a dialog was opened.
 */
#include "app-ui/dialogs/menu_openers.h"

#include <optional>

#include "app-ui/dialogs/document_dialogs.h"
#include "app-ui/dialogs/effects/model.h"
#include "app-ui/dialogs/info_theme_font.h"
#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/new_document/model.h"
#include "app-ui/dialogs/object_dialogs.h"
#include "app-ui/dialogs/options.h"
#include "app-ui/dialogs/pages_panel_options.h"
#include "app-ui/dialogs/output_dialogs.h"
#include "app-ui/dialogs/references.h"
#include "app-ui/dialogs/section_options/section_options.h"
#include "app-ui/dialogs/style/open.h"
#include "app-ui/kit/app_core.h"

namespace vt::app_ui::dialogs {
namespace {

using menus::openers::Opener;

// The lambdas bring openers to the one-argument shape of the table. Page insertion gets the
// current page, or 0 when there is none; the two style entries differ in the flag alone, true for
// paragraph and false for character.
constexpr std::pair<std::string_view, Opener> k_dedicated[] = {
    {"file.info", [](AppCore& a) { open_file_info(a); }},
    {"file.print", [](AppCore& a) { open_print(a); }},
    {"toc.generate", [](AppCore& a) { open_toc(a); }},
    {"layout.section", section_options::open},
    {"layout.pages.insert", [](AppCore& a) { open_insert_pages(a, a.current_page().value_or(0)); }},
    {"layout.createGuides", [](AppCore& a) { open_create_guides(a); }},
    {"layout.documentSetup", open_document_setup},
    {"style.paragraph.create", [](AppCore& a) { style::open_new_style(a, true); }},
    {"style.character.create", [](AppCore& a) { style::open_new_style(a, false); }},
    {"layout.marginsAndColumns", [](AppCore& a) { open_margins_and_columns(a); }},
};

// False means that the command belongs to no effects page and nothing was opened.
bool open_effects_page(AppCore& app, std::string_view command) {
  const std::optional<std::string_view> page = effects_dialog::page_of_command(command);
  if (!page) return false;
  effects_dialog::open(app, *page);
  return true;
}

// Takes the name of a page rather than a command, and opens nothing when the name is unknown.
bool open_effects(AppCore& app, std::string_view page) {
  if (!effects_dialog::page(page)) return false;
  effects_dialog::open(app, page);
  return true;
}

constexpr menus::openers::Openers k_openers{
    .dedicated = k_dedicated,
    .style_options = style::open_style_options,
    .page = open_effects_page,
    .effects = open_effects,
    .pdf_export = open_pdf_export,
    .epub_export = open_epub_export,
    .cell_options = open_cell_options,
    .new_document_fields = new_document::defaults_for,
    .delete_pages = delete_pages,
    .layer_options = options::open_layer_options,
    .swatch_options = options::open_swatch_options,
    .color_group_options = options::open_color_group_options,
    .insert_pages = open_insert_pages,
    .document_setup = open_document_setup,
    .pages_panel_options = pages_panel::open_options,
};

}  // namespace

// The table has static storage, so the reference stays valid for the whole run.
const menus::openers::Openers& menu_openers() noexcept { return k_openers; }

}  // namespace vt::app_ui::dialogs
