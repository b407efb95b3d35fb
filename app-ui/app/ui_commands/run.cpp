/*
 * Routes an interface command id to the handler that carries it out. run_ui goes through a fixed
 * list of handlers, each with the ids it claims, until one answers; a claimed id that its handler
 * does not answer becomes an error instead of passing on. Handlers such as run_ui_part1 find the
 * id in their own table through dispatch, and a command can start another one through again. An
 * empty result means that no handler took the id. The functions claimed and claimant read the same
 * list without running anything.
 */
#include "app-ui/app/ui_commands/run.h"

#include <array>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "engine/cmd/edit/edit.h"

namespace vt::app_ui::menus::run {
namespace {

using ui_commands::Handler;

// The ids each handler carries out, as its commands define them.
constexpr auto k_docking = std::to_array<std::string_view>({
    "app.tablePanel", "window.floatPanel", "window.dockPanel", "window.collapseToIcons", "window.workspace.new",
    "window.workspace.delete", "window.workspace.reset", "window.workspace.lock", "ui.dock", "ui.dock.reset",
});
// Besides these, the docking claims every id under "window.panel." (not "window.panel" itself).
constexpr std::string_view k_docking_prefix = "window.panel.";

// Keep this list in step with the command table behind run_ui_part1. An id listed here but absent
// from that table is answered as not built yet. An id present only in the table still runs, but
// claimant does not know it.
constexpr auto k_part1 = std::to_array<std::string_view>({
    "window.drag",        "window.close",          "window.resize",       "window.minimize",
    "window.maximize",    "app.language",          "app.flattener",       "app.newDocumentDialog",
    "app.openDialog",     "app.openRecent",        "app.save",            "app.saveDialog",
    "app.saveCopyDialog", "app.packageDialog",     "app.quit",            "app.placeDialog",
    "app.placeWithOptions", "app.placeAndLink",    "app.graphicCell",     "app.loadSwatches",
    "app.exportPng",      "app.exportIdml",        "app.exportEpub",      "app.exportFixedEpub",
    "app.exportHtml",     "app.exportPptx",        "app.exportText",      "app.exportXml",
    "app.exportInteractivePdf", "app.printBooklet", "effects.dialog",     "app.menus",
    "window.hideMenuItem", "app.qrCode",           "app.userDictionary",  "app.fittingOptions",
    "app.cellOptionsDialog",
});

// An id that run_ui_part2 leaves unanswered is reported as not built yet because it is listed
// here.
constexpr auto k_part2 = std::to_array<std::string_view>({
    "app.palette",           "app.tabsPanel",           "app.exportPdf",
    "app.findChange",        "app.rubyDialog",          "app.deletePage",
    "app.storyEditor",       "app.preferences",         "app.saveSwatches",
    "app.loadTextStyles",    "app.findFontDialog",      "app.deleteAllGuides",
    "app.duplicateSpread",   "app.grepStylesDialog",    "app.insertXrefDialog",
    "app.insertTableDialog", "app.spanColumnsDialog",   "app.keepOptionsDialog",
    "app.hyphenationDialog", "app.nestedStylesDialog",  "app.loadParagraphStyles",
    "app.loadCharacterStyles", "app.justificationDialog", "app.paragraphRulesDialog",
    "app.footnoteOptionsDialog", "app.paragraphBordersDialog", "app.bulletsNumberingDialog",
});

// Holds color, app and window ids as well as view ids, so an id's prefix does not tell which
// handler owns it.
constexpr auto k_view = std::to_array<std::string_view>({
    "view.zoom",           "view.zoomIn",           "view.zoomOut",          "view.fitPage",
    "view.fitSpread",      "view.fitSelection",     "view.entirePasteboard", "view.actualSize",
    "view.screenMode",     "view.togglePreview",    "view.togglePresentation", "view.rulers",
    "view.guides",         "view.frameEdges",       "view.lockGuides",       "view.smartGuides",
    "view.textThreads",    "view.snapToGuides",     "view.baselineGrid",     "view.documentGrid",
    "view.taggedFrames",   "view.overprintPreview", "view.hiddenCharacters", "view.snapToDocumentGrid",
    "view.storyEditorDepthRuler", "view.fastDisplay", "view.typicalDisplay", "view.highQualityDisplay",
    "view.rotateSpread",   "color.applyNone",       "color.applyColor",      "color.applyGradient",
    "color.swapFillStroke", "color.toggleFillStroke", "color.defaultFillStroke", "app.layerOptions",
    "app.layerOptionsDialog", "app.swatchOptionsDialog", "app.colorGroupOptionsDialog", "window.hidePanels",
    "window.hidePanelsExceptTools", "window.nextDocument", "window.previousDocument",
});

// "window.panel" belongs here, not to the docking. That is why the docking prefix ends in a dot.
constexpr auto k_part4 = std::to_array<std::string_view>({
    "view.goBack",          "window.panel",          "view.nextPage",          "view.lastPage",
    "view.goToPage",        "view.firstPage",        "view.goForward",         "view.proofSetup",
    "view.nextSpread",      "app.glyphsPanel",       "view.proofColors",       "view.separations",
    "app.colorSettings",    "view.previousPage",     "fit.centerContent",      "app.characterPanel",
    "app.paragraphPanel",   "fit.frameToContent",    "fit.contentToFrame",     "window.setShortcut",
    "view.previousSpread",  "window.shortcutSets",   "view.snapPreferences",   "app.keyboardShortcuts",
    "window.resetShortcuts", "window.importShortcuts", "app.characterStylesPanel", "app.paragraphStylesPanel",
    "fit.contentProportionally", "app.insertCurrentPageNumber", "fit.fillFrameProportionally",
});

// "window.workspace" stands beside the docking's "window.workspace.new" without a clash, because
// listed ids are compared whole.
constexpr auto k_part5 = std::to_array<std::string_view>({
    "help.discord",       "help.appPage",        "help.github",          "help.issues",
    "help.website",       "help.app",            "help.about",           "help.checkForUpdates",
    "window.workspace",   "window.newWorkspace", "window.deleteWorkspace", "window.resetWorkspace",
    "window.toolsDoubleColumn", "window.split",  "window.newWindow",     "window.uiScale",
    "window.taskBar",     "window.taskBarPin",   "window.taskBarReset",  "window.controlBar",
    "window.brightness",  "window.richBlack",    "view.tagMarkers",      "view.flattenerPreview",
    "edit.dynamicSpelling", "app.formattingAffectsText",
});

// The docking seam may be unset. The result is then empty, and run_ui turns the ids that the
// docking claims into the not built error.
Handled run_docking(VellumtroveApp& app, std::string_view id, base::json::Value& params) {
  return app.seams.panel_docking ? app.seams.panel_docking(app, id, params) : std::nullopt;
}

// The handlers in dispatch order, each with the ids it claims and, once built, its commands.
struct Entry {
  // The spans point at the constexpr arrays above, which live as long as the program, so an entry
  // owns nothing.
  Handler handler;
  std::span<const std::string_view> ids;
  // May be null for a handler that has ids but no function; run_ui tests it before calling.
  Handled (*run)(VellumtroveApp&, std::string_view, base::json::Value&);
};
// The first handler that answers or claims an id wins, so the order matters if two of them could
// take the same one. The docking comes first, with its prefix rule.
const auto k_handlers = std::to_array<Entry>({
    {Handler::docking, k_docking, run_docking},
    {Handler::part1, k_part1, run_ui_part1},
    {Handler::part2, k_part2, run_ui_part2},
    {Handler::view, k_view, run_ui_view},
    {Handler::part4, k_part4, run_ui_part4},
    {Handler::part5, k_part5, run_ui_part5},
});

// Tells whether an id belongs to the handler, whether or not the command exists yet.
bool claims(const Entry& entry, std::string_view id) noexcept {
  // Matches "window.panel.activate", for example, though it is not in the list. The prefix rule
  // applies to the docking alone.
  if (entry.handler == Handler::docking && id.starts_with(k_docking_prefix)) return true;
  // string_view equality compares the length first, then the bytes.
  for (const std::string_view own : entry.ids)
    if (own == id) return true;
  return false;
}

bool find_change_open(const AppCore& app) { return app.dialog && app.dialog->id == "findChange"; }

// Returns a filled Handled that contains an error. That differs from an empty one, which would let
// the id go on to someone else.
Handled not_built(std::string_view id) { return Outcome(std::unexpected(fmt::format("`{}` is not built yet", id))); }

}  // namespace

// Gives the listed ids only. Those the docking takes by prefix do not appear, although claimant
// does recognise them.
std::span<const std::string_view> claimed(Handler handler) noexcept {
  for (const Entry& e : k_handlers)
    if (e.handler == handler) return e.ids;
  // An empty span stands for a handler that has no entry in the list.
  return {};
}

// Answers from the claims without running the command, so a command that is not built yet still
// has a claimant.
std::optional<Handler> claimant(std::string_view id) noexcept {
  for (const Entry& e : k_handlers)
    if (claims(e, id)) return e.handler;
  return std::nullopt;
}

// Searches the table from the start and runs the first exact match. The command's own error comes
// back as a filled result.
Handled dispatch(std::span<const Command> table, VellumtroveApp& app, std::string_view id,
                 const base::json::Value& params) {
  // string_view equality compares the length first, then the bytes.
  for (const Command& c : table)
    if (c.id == id) return c.run(app, params);
  return std::nullopt;
}

// Sends a command through the full dispatch again, including the window control check. The
// parameters are taken by value because run_ui needs an object it may change.
Outcome again(VellumtroveApp& app, std::string_view id, base::json::Value params) {
  Handled out = run_ui(app, id, params);
  // If no handler takes the id, the answer is a null success, not an error. A mistyped id in a
  // caller would therefore pass unnoticed.
  return out ? std::move(*out) : Outcome(nullptr);
}

Handled run_ui(VellumtroveApp& app, std::string_view id, base::json::Value& params) {
  // Must be read before a handler runs, since the command itself may close or replace the dialog.
  const bool had_find_change = find_change_open(app);
  Handled out;
  // Checked before the handlers, so an unavailable window control queues nothing. The refusal is a
  // filled result and counts as the answer.
  if (is_window_control(id) && !window_control_available(app, id)) {
    out = Outcome(std::unexpected(std::string(k_no_window_controls)));
  } else {
    for (const Entry& e : k_handlers) {
      // A handler that does not know the id leaves the result empty, and the claim test below then
      // decides whether the search goes on.
      if (e.run) out = e.run(app, id, params);
      // A claimed id whose command is not built yet still answers here, never in the engine.
      if (!out && claims(e, id)) out = not_built(id);
      // An error ends the search just as a success does; only an empty result moves on to the next
      // handler.
      if (out) break;
    }
    // Tells the caller that the id is not an interface command.
    if (!out) return std::nullopt;
  }
  // Compares the state before and after, so the find scope is reset whichever command closed the
  // dialog or put another in its place. With a nested call through again, both levels can see the
  // change and reset it twice.
  if (had_find_change && !find_change_open(app)) app.session.reset_find_scope();
  return out;
}

}  // namespace vt::app_ui::menus::run
