/*
 * Declares the export commands as table rows, joining each command name to the handler that runs
 * it. A row carries the title, the menu path, a help text with the parameters and result, the test
 * that says whether the command is available, the handler and two flags. The handlers take a
 * session and JSON parameters and do their own reading of them, so the help texts are prose that
 * nothing here checks against the code. A change to a handler's parameters has to be repeated by
 * hand in its row.
 */
#include "engine/cmd/export/registry.h"

#include "base/json.h"

#include "engine/cmd/export/epub.h"
#include "engine/cmd/export/formats.h"
#include "engine/cmd/export/pdf.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"

namespace vt::engine::cmd::export_::registry {

// The order of the rows is the registry order, and the numbers at their ends count them; a row
// added or removed also changes the count given in the header. File export rows pass true and
// false as their last two arguments. "document.epubSplit" passes true twice and has an empty menu
// path: it stores a setting with the document instead of producing a file. "file.exportText" is
// the one row with a narrower test than an open document, as it needs a story to work on.
std::vector<CommandSpec> specs() {
  // Fills the first argument of all the rows, which have no value to give there.
  constexpr auto none = std::nullopt;
  // The shared menu path, a list with the single level "File".
  const std::vector<std::string_view> file{"File"};
  return {
      row(none, "file.exportPdf", "Export PDF…", file, R"~({path?, pages?: "1-3,5" | [1,3] (1-based positions; default all), flatten?: high|medium|low|ppi (Transparency Flattener: spreads with transparency are rasterised; with standard x1a, the resolution complex transparent regions are rasterized at: high 300, medium 150, low 72, default 300), spreads?: bool, fullScreen?: bool, bookmarksPanel?: bool, pageLayout?: single|continuous|twoUp|twoUpCover|twoUpContinuous, view?: fitPage|fitWidth|actual, advanceSeconds?: number (interactive PDF), bleed?: bool (document bleed), marks?: bool | {crop?, bleed?, pageInfo?, weight?, offset?}, standard?: "none"|"x4"|"x1a"|"a2b" (x1a: PDF/X-1a:2003, the PDF/X-4 file flattened in its inks by plait-prepress: no transparency, only CMYK, gray and spot color), compressImages?: bool, tagged?: bool (structure tree: stories as paragraphs, figures with alt text), media?: bool (interactive: embed placed video and sound), title?, author?, created?: int (creation date in Unix seconds; default now, for reproducible files)} → {path, bytes, pages, warnings} (no path: {base64, …}))~", has_doc, pdf::export_pdf, true, false),  // 1
      row(none, "file.exportEpub", "Export EPUB (Reflowable)…", file, R"~({path?, title?, author?, language?: "en", identifier?: str (dc:identifier; a stable urn:uuid by default), coverImage?: path (a PNG or JPEG as the cover), tocTitle?: str (the table of contents' title; from the language by default), cover?: bool (the first page as the cover image), embedFonts?: bool (package the stylesheet's fonts whose licence allows it, whole files), split?: "off"|"exportTags"|{style: name} (Split Document for this export, not stored; the document's `document.epubSplit` by default), fixedLayout?: bool (pre-paginated: each page as an image with its text)} → {path, bytes, warnings} (no path: {base64, bytes, warnings}); warnings name images without alt text, exported as decorative, and fonts that could not be embedded)~", has_doc, formats::export_epub, true, false),  // 2
      row(none, "document.epubSplit", "EPUB Split Document", {}, R"~({split?: "off"|"exportTags"|{style: name}} — EPUB Export Options › Split Document, stored with the document: one content file (off, the default), a file before each paragraph whose style has Export Tagging › Split Document on (exportTags), or before each paragraph of one style → {split})~", has_doc, formats::epub_split, true, true),  // 3
      row(none, "file.exportFixedEpub", "Export EPUB (Fixed Layout)…", file, R"~({path?, title?, author?, language?} — pre-paginated EPUB → {path, bytes} (no path: {base64, bytes}))~", has_doc, formats::export_fixed_epub, true, false),  // 4
      row(none, "file.printBooklet", "Print Booklet…", file, R"~({path?, type?: saddleStitch|twoUpConsecutive, spaceBetween? (pt)} — printer spreads as PDF (pages imposed in booklet order) → {path, bytes, sheets} (no path: {base64, …}))~", has_doc, formats::print_booklet, true, false),  // 5
      row(none, "file.exportHtml", "Export HTML…", file, R"~({path?, title?, language?} — one self-contained page (styles inline, images embedded), stories and graphics in reading order → {path, bytes, warnings} (no path: {text, bytes, warnings}))~", has_doc, formats::export_html, true, false),  // 6
      row(none, "file.exportPptx", "Export PowerPoint…", file, R"~({path?, pages?: "1-3,5" | [1,3] (1-based positions; default all), lineBreaks?: keep|reflow (keep: Pellam Layout's lines, spacing and leading; reflow: one box per frame, PowerPoint sets the lines), rasterize?: bool (default true: objects PowerPoint can't show — placed PDF/EPS, type on a path, some effects — go in as 300 ppi images), embedFonts?: bool (default true: the TrueType fonts whose licences allow it), title?, author?} — every page as a slide of editable shapes, pictures, text boxes and tables → {path, bytes, slides, warnings} (no path: {base64, …}))~", has_doc, formats::export_pptx, true, false),  // 7
      row(none, "file.exportText", "Export Text…", file, R"~({path?, format?: "txt"|"rtf"|"tagged" (Tagged Text; default from the path, else txt), story?, frame?} — the story being edited or of the selected frame → {path, bytes} (no path: {text, bytes}))~", formats::has_story_target, formats::export_text, true, false),  // 8
  };
}

}  // namespace vt::engine::cmd::export_::registry
