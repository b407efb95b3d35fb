/*
 * Holds the interface commands as one table fixed at compile time and answers questions about a
 * command by its id. A caller either walks the whole table through `all` or hands an id to
 * `ui_label`, which searches the same rows and brings back only the label and the default
 * shortcut. `shown` works apart from the table: it checks the id against a short list of its own
 * and, for a match, lets the running `AppCore` decide. Nothing here is written after compilation,
 * so the functions can be called in any order and table lookups need no locking.
 */
#include "app-ui/commands/menus/ui_commands.h"

#include <array>
#include <string_view>

#include "app-ui/kit/app_core.h"

namespace vt::app_ui::menus::ui_commands {
namespace {

// Stands in the shortcut column of rows that have no default shortcut, so that every row keeps the
// same five columns. It is an empty view, and `ui_label` recognises such a row by testing for
// emptiness, not by comparing with this constant, so a row with an empty literal would behave the
// same. Code that walks the rows through `all` sees the empty text itself and has to make that
// test too, because only `ui_label` turns it into an absent shortcut.
constexpr std::string_view none{};
// The macro has to expand to a string literal: the compiler joins it with the "…" beside it into
// one literal before the view is made, and an expression such as a variable or a function call
// would not compile here. If the macro were "Example", the label would read "Example…". The view
// points at that joined literal, which lasts for the whole run. It must stay above the table,
// whose `help.website` row uses it in a constant expression. In UTF-8 the ellipsis takes three
// bytes, so the view's size is not its character count.
constexpr std::string_view k_website_label = VT_WEBSITE_LABEL "…";

// Each row gives the id, the English label, the default shortcut or `none`, a note on parameters
// and result, and a `Handler` value. The id is the key: labels repeat, as "Reset Workspace" does
// in rows 149, 152 and 183. Keep ids unique, since `ui_label` stops at the first match and a later
// duplicate would be listed by `all` but never found by id. The raw strings end only at `)~"`, so
// notes can hold quotes and parentheses unescaped, as row 28 does with "Menu/Label". `to_array`
// takes the length from the rows.
constexpr auto k_table = std::to_array<UiCommand>({
    {R"~(app.newDocumentDialog)~", R"~(New Document…)~", R"~(Cmd+N)~", R"~({} — the New Document dialog, seeded with the session's default settings for new documents)~", Handler::part1},  // 0
    {R"~(app.openDialog)~", R"~(Open…)~", R"~(Cmd+O)~", R"~({path?} — without a path, choose the file in a dialog)~", Handler::part1},  // 1
    {R"~(app.openRecent)~", R"~(Open Recent File)~", none, R"~({index} — file.openRecent, with an alert when the file can't be opened)~", Handler::part1},  // 2
    {R"~(app.placeDialog)~", R"~(Place…)~", R"~(Cmd+D)~", R"~({path?} — without a path, choose the file in a dialog)~", Handler::part1},  // 3
    {R"~(app.saveDialog)~", R"~(Save As…)~", R"~(Cmd+Shift+S)~", R"~({path?} — without a path, choose where in a dialog)~", Handler::part1},  // 4
    {R"~(app.save)~", R"~(Save)~", R"~(Cmd+S)~", R"~({path?} — file.save when the document has a file; a document never saved asks where, as app.saveDialog)~", Handler::part1},  // 5
    {R"~(app.quit)~", R"~(Quit Pellam Layout)~", R"~(Cmd+Q)~", R"~({} — close the window; each document with unsaved changes asks first)~", Handler::part1},  // 6
    {R"~(app.saveCopyDialog)~", R"~(Save a Copy…)~", R"~(Cmd+Alt+S)~", R"~({path?} — choose where to write a copy (the document stays as it is))~", Handler::part1},  // 7
    {R"~(app.loadSwatches)~", R"~(Load Swatches…)~", none, R"~({path?} — pick a swatch exchange (.ase) file)~", Handler::part1},  // 8
    {R"~(app.loadParagraphStyles)~", R"~(Load Paragraph Styles…)~", none, R"~({} — choose a document to load paragraph styles from)~", Handler::part2},  // 9
    {R"~(app.loadCharacterStyles)~", R"~(Load Character Styles…)~", none, R"~({} — choose a document to load character styles from)~", Handler::part2},  // 10
    {R"~(app.loadTextStyles)~", R"~(Load All Text Styles…)~", none, R"~({} — choose a document to load paragraph and character styles from)~", Handler::part2},  // 11
    {R"~(effects.dialog)~", R"~(Effects…)~", none, R"~({page?: transparency|dropShadow|innerShadow|outerGlow|innerGlow|bevel|satin|feather|directionalFeather|gradientFeather} — the Effects dialog for the selected objects)~", Handler::part1},  // 12
    {R"~(app.packageDialog)~", R"~(Package…)~", R"~(Cmd+Alt+Shift+P)~", R"~({dir?} — choose the package folder to create (file.package))~", Handler::part1},  // 13
    {R"~(app.saveSwatches)~", R"~(Save Swatches for Exchange…)~", none, R"~({path?} — the swatches as a swatch exchange (.ase) file (swatch.save); without a path, choose where in a dialog)~", Handler::part2},  // 14
    {R"~(app.exportPng)~", R"~(Export Page as PNG…)~", R"~(Cmd+E)~", R"~({path?, page?: 0-based index (default: the page in view), scale?: 2 by default} — one page as a PNG image; without a path, choose where in a dialog → {path, width, height})~", Handler::part1},  // 15
    {R"~(app.exportIdml)~", R"~(Export IDML…)~", none, R"~({path?} — IDML package)~", Handler::part1},  // 16
    {R"~(app.exportEpub)~", R"~(Export EPUB…)~", none, R"~({path?} — reflowable EPUB 3 (with the first page as its cover); without a path, EPUB Export Options (Split Document) and then the save dialog)~", Handler::part1},  // 17
    {R"~(app.exportInteractivePdf)~", R"~(Export PDF (Interactive)…)~", none, R"~({path?, fullScreen?, advanceSeconds?} — single pages fitted, bookmarks panel open, buttons, forms, transitions)~", Handler::part1},  // 18
    {R"~(app.exportFixedEpub)~", R"~(Export EPUB (Fixed Layout)…)~", none, R"~({path?} — pre-paginated EPUB 3)~", Handler::part1},  // 19
    {R"~(app.exportHtml)~", R"~(Export HTML…)~", none, R"~({path?} — one self-contained web page)~", Handler::part1},  // 20
    {R"~(app.exportPptx)~", R"~(Export PowerPoint…)~", none, R"~({path?} — every page as a slide of editable shapes, pictures and text)~", Handler::part1},  // 21
    {R"~(app.exportXml)~", R"~(Export XML…)~", none, R"~({path?} — the tagged content)~", Handler::part1},  // 22
    {R"~(app.printBooklet)~", R"~(Print Booklet…)~", none, R"~({path?} — saddle-stitched printer spreads as PDF)~", Handler::part1},  // 23
    {R"~(app.qrCode)~", R"~(Generate QR Code…)~", none, R"~({} — the QR Code dialog (object.qrCode does the work))~", Handler::part1},  // 24
    {R"~(app.userDictionary)~", R"~(User Dictionary…)~", none, R"~({} — hyphenation exceptions (hyphenation.* commands))~", Handler::part1},  // 25
    {R"~(app.fittingOptions)~", R"~(Frame Fitting Options…)~", none, R"~({} — the dialog for object.fittingOptions)~", Handler::part1},  // 26
    {R"~(app.menus)~", R"~(Menus…)~", none, R"~({} — show or hide menu items)~", Handler::part1},  // 27
    {R"~(window.hideMenuItem)~", R"~(Hide Menu Item)~", none, R"~({item: "Menu/Label", hidden?: bool})~", Handler::part1},  // 28
    {R"~(edit.dynamicSpelling)~", R"~(Dynamic Spelling)~", none, R"~({} → flag — underline misspelled words; always toggles)~", Handler::part5},  // 29
    {R"~(app.language)~", R"~(Interface Language)~", none, R"~({lang?: ""|de|fr|es|ja|zh|ar|pt-br|it|uk|ru|cs|pl|ka} — menus and panel names (the macOS menu bar follows at once); without lang, opens Preferences, where it is the first setting)~", Handler::part1},  // 30
    {R"~(app.flattener)~", R"~(Transparency Flattener Presets)~", none, R"~({preset: ""|high|medium|low} — PDF export rasterises spreads with transparency at 300 / 150 / 72 ppi)~", Handler::part1},  // 31
    {R"~(app.graphicCell)~", R"~(Convert Cell to Graphic Cell…)~", none, R"~({path?} — pick an image for the target table cell)~", Handler::part1},  // 32
    {R"~(app.placeAndLink)~", R"~(Place and Link)~", none, R"~({} — a linked copy of the selected frame's story, beside it)~", Handler::part1},  // 33
    {R"~(app.placeWithOptions)~", R"~(Place with Import Options…)~", R"~(Cmd+Shift+D)~", R"~({path?} — Word/RTF style mapping before placing)~", Handler::part1},  // 34
    {R"~(app.exportText)~", R"~(Export Text…)~", none, R"~({path?} — the story being edited, as Text Only (.txt) or Rich Text Format (.rtf))~", Handler::part1},  // 35
    {R"~(app.exportPdf)~", R"~(Export PDF…)~", none, R"~({path?, …file.exportPdf} — with parameters, export at once (bleed and tags unless given); without, the Export PDF dialog → {path, bytes, pages, warnings})~", Handler::part2},  // 36
    {R"~(app.palette)~", R"~(Quick Apply…)~", R"~(Cmd+Return)~", R"~({})~", Handler::part2},  // 37
    {R"~(app.preferences)~", R"~(Preferences…)~", R"~(Cmd+K)~", R"~({} — the Preferences dialog; with no document open it edits the defaults for new documents)~", Handler::part2},  // 38
    {R"~(window.uiScale)~", R"~(UI Scaling)~", none, R"~({scale?: 0.5 to 3 (1 = 100%)} → {scale})~", Handler::part5},  // 39
    {R"~(app.keyboardShortcuts)~", R"~(Keyboard Shortcuts…)~", none, R"~({command?, params?} — the Keyboard Shortcuts dialog, on the named command when given)~", Handler::part4},  // 40
    {R"~(window.shortcutSets)~", R"~(Shortcut Sets)~", none, R"~({select?} — make a shortcut set active → {active, sets, builtIn})~", Handler::part4},  // 41
    {R"~(window.richBlack)~", R"~(Appearance of Black)~", none, R"~({on?: bool} → {on} — show 100% black as rich black; toggles without `on`)~", Handler::part5},  // 42
    {R"~(window.setShortcut)~", R"~(Set Shortcut)~", none, R"~({id, params?, shortcut?: text or null (null: the default), steal?: bool} → {shortcut, conflicts})~", Handler::part4},  // 43
    {R"~(window.resetShortcuts)~", R"~(Reset Shortcuts)~", none, R"~({} — every command back to its default shortcuts)~", Handler::part4},  // 44
    {R"~(window.importShortcuts)~", R"~(Import Printed Shortcut Set)~", none, R"~({text?, path?} — import a shortcut set from its text or its file → the import report)~", Handler::part4},  // 45
    {R"~(app.findChange)~", R"~(Find/Change…)~", R"~(Cmd+F)~", R"~({})~", Handler::part2},  // 46
    {R"~(app.insertTableDialog)~", R"~(Create Table…)~", none, R"~({} — the Create Table dialog at the insertion point; parameters given become its first field values)~", Handler::part2},  // 47
    {R"~(app.cellOptionsDialog)~", R"~(Strokes and Fills…)~", none, R"~({} — Cell Options › Strokes and Fills of the target cells: edge proxy, stroke weight, type, colour, tint, gap colour, gap tint, and cell fill (table.setCell))~", Handler::part1},  // 48
    {R"~(app.footnoteOptionsDialog)~", R"~(Document Footnote Options…)~", none, R"~({})~", Handler::part2},  // 49
    {R"~(app.rubyDialog)~", R"~(Ruby…)~", none, R"~({} — the ruby of the character at the start of the selection)~", Handler::part2},  // 50
    {R"~(app.paragraphRulesDialog)~", R"~(Paragraph Rules…)~", none, R"~({rule?: ruleAbove|ruleBelow})~", Handler::part2},  // 51
    {R"~(app.paragraphBordersDialog)~", R"~(Paragraph Borders and Shading…)~", none, R"~({tab?: border|shading})~", Handler::part2},  // 52
    {R"~(app.spanColumnsDialog)~", R"~(Span Columns…)~", none, R"~({})~", Handler::part2},  // 53
    {R"~(app.keepOptionsDialog)~", R"~(Keep Options…)~", none, R"~({})~", Handler::part2},  // 54
    {R"~(app.nestedStylesDialog)~", R"~(Drop Caps and Nested Styles…)~", none, R"~({})~", Handler::part2},  // 55
    {R"~(app.grepStylesDialog)~", R"~(GREP Styles…)~", none, R"~({})~", Handler::part2},  // 56
    {R"~(app.bulletsNumberingDialog)~", R"~(Bullets and Numbering…)~", none, R"~({})~", Handler::part2},  // 57
    {R"~(app.hyphenationDialog)~", R"~(Hyphenation…)~", none, R"~({})~", Handler::part2},  // 58
    {R"~(app.justificationDialog)~", R"~(Justification…)~", R"~(Cmd+Alt+Shift+J)~", R"~({})~", Handler::part2},  // 59
    {R"~(app.findFontDialog)~", R"~(Find/Replace Font…)~", none, R"~({})~", Handler::part2},  // 60
    {R"~(app.insertXrefDialog)~", R"~(Insert Cross-Reference…)~", none, R"~({})~", Handler::part2},  // 61
    {R"~(app.deleteAllGuides)~", R"~(Delete All Guides on Spread)~", none, R"~({} — guide.deleteAll on the spread the guide commands act on)~", Handler::part2},  // 62
    {R"~(app.deletePage)~", R"~(Delete Page)~", none, R"~({} — the page at the centre of the view, asking first when needed)~", Handler::part2},  // 63
    {R"~(app.duplicateSpread)~", R"~(Duplicate Spread)~", none, R"~({} — the spread of the page at the centre of the view (layout.pages.duplicateSpread))~", Handler::part2},  // 64
    {R"~(app.tablePanel)~", R"~(Table Panel)~", R"~(Shift+F9)~", R"~({} — show or hide the Table panel)~", Handler::docking},  // 65
    {R"~(app.tabsPanel)~", R"~(Tabs)~", R"~(Cmd+Shift+T)~", R"~({} — show or hide the floating Tabs panel)~", Handler::part2},  // 66
    {R"~(app.characterPanel)~", R"~(Character)~", R"~(Cmd+T)~", R"~({})~", Handler::part4},  // 67
    {R"~(app.paragraphPanel)~", R"~(Paragraph)~", R"~(Cmd+Alt+T)~", R"~({})~", Handler::part4},  // 68
    {R"~(app.glyphsPanel)~", R"~(Glyphs)~", R"~(Alt+Shift+F11)~", R"~({})~", Handler::part4},  // 69
    {R"~(app.characterStylesPanel)~", R"~(Character Styles)~", R"~(Cmd+Shift+F11)~", R"~({})~", Handler::part4},  // 70
    {R"~(app.paragraphStylesPanel)~", R"~(Paragraph Styles)~", R"~(Cmd+F11)~", R"~({})~", Handler::part4},  // 71
    {R"~(app.insertCurrentPageNumber)~", R"~(Current Page Number)~", R"~(Cmd+Alt+Shift+N)~", R"~({} — the current page number marker at the insertion point (text.insert))~", Handler::part4},  // 72
    {R"~(app.storyEditor)~", R"~(Edit in Story Editor)~", R"~(Cmd+Y)~", R"~({story?: story index} — the story of the selection (or the given one) in the Story Editor; closes it when it already shows that story)~", Handler::part2},  // 73
    {R"~(view.zoomIn)~", R"~(Zoom In)~", R"~(Cmd+=)~", R"~({} — 1.5× about the centre of the view)~", Handler::view},  // 74
    {R"~(view.zoomOut)~", R"~(Zoom Out)~", R"~(Cmd+-)~", R"~({} — 2/3 about the centre of the view)~", Handler::view},  // 75
    {R"~(view.fitPage)~", R"~(Fit Page in Window)~", R"~(Cmd+0)~", R"~({})~", Handler::view},  // 76
    {R"~(view.fitSelection)~", R"~(Fit Selection in Window)~", R"~(Cmd+Alt+=)~", R"~({})~", Handler::view},  // 77
    {R"~(view.fitSpread)~", R"~(Fit Spread in Window)~", R"~(Cmd+Alt+0)~", R"~({})~", Handler::view},  // 78
    {R"~(view.actualSize)~", R"~(Actual Size)~", R"~(Cmd+1)~", R"~({} — 100%)~", Handler::view},  // 79
    {R"~(view.entirePasteboard)~", R"~(Entire Pasteboard)~", R"~(Cmd+Alt+Shift+0)~", R"~({})~", Handler::view},  // 80
    {R"~(view.zoom)~", R"~(Zoom To)~", none, R"~({zoom: 1.0 = 100%})~", Handler::view},  // 81
    {R"~(view.screenMode)~", R"~(Screen Mode)~", none, R"~({mode: normal|preview|bleed|slug|presentation})~", Handler::view},  // 82
    {R"~(view.togglePreview)~", R"~(Toggle Normal/Preview)~", R"~(W)~", R"~({} — from Normal to Preview; from any other mode back to Normal)~", Handler::view},  // 83
    {R"~(view.togglePresentation)~", R"~(Toggle Presentation)~", R"~(Shift+W)~", R"~({} — enters Presentation, or returns to the mode it was entered from; Esc also leaves it)~", Handler::view},  // 84
    {R"~(app.formattingAffectsText)~", R"~(Formatting Affects Text)~", R"~(J)~", R"~({on?: bool} → {on} — colour edits go to the text of selected text frames; toggles without `on`)~", Handler::part5},  // 85
    {R"~(color.defaultFillStroke)~", R"~(Default Fill and Stroke)~", R"~(D)~", R"~({} — the selection gets no fill and a black stroke (object.defaultFillStroke); text colour edits (Formatting Affects Text) get a black fill and no stroke)~", Handler::view},  // 86
    {R"~(color.swapFillStroke)~", R"~(Swap Fill and Stroke)~", R"~(Shift+X)~", R"~({} — each selected object's fill and stroke colours (and tints) trade places (object.swapFillStroke), or the text's with Formatting Affects Text)~", Handler::view},  // 87
    {R"~(color.toggleFillStroke)~", R"~(Toggle Fill and Stroke)~", R"~(X)~", R"~({} → {strokeFront} — which of fill and stroke the proxy has in front)~", Handler::view},  // 88
    {R"~(color.applyNone)~", R"~(Apply None)~", R"~(/)~", R"~({} — [None] for the fill or stroke in front of the proxy, of the objects or the text (Formatting Affects Text))~", Handler::view},  // 89
    {R"~(color.applyColor)~", R"~(Apply Color)~", R"~(,)~", R"~({} — the colour applied last ([Black] at first) to the fill or stroke in front of the proxy)~", Handler::view},  // 90
    {R"~(color.applyGradient)~", R"~(Apply Gradient)~", R"~(.)~", R"~({} — the gradient applied last (else the document's first, else white to black) to the fill or stroke in front of the proxy)~", Handler::view},  // 91
    {R"~(view.frameEdges)~", R"~(Show/Hide Frame Edges)~", R"~(Cmd+H)~", R"~({} → the new state)~", Handler::view},  // 92
    {R"~(view.rulers)~", R"~(Show/Hide Rulers)~", R"~(Cmd+R)~", R"~({} → the new state)~", Handler::view},  // 93
    {R"~(view.guides)~", R"~(Show/Hide Guides)~", R"~(Cmd+;)~", R"~({} → the new state)~", Handler::view},  // 94
    {R"~(view.lockGuides)~", R"~(Lock Guides)~", R"~(Cmd+Alt+;)~", R"~({on?: bool} — ruler guides can't be dragged; toggles without `on`)~", Handler::view},  // 95
    {R"~(view.snapToGuides)~", R"~(Snap to Guides)~", R"~(Cmd+Shift+;)~", R"~({} → the new state)~", Handler::view},  // 96
    {R"~(view.snapToDocumentGrid)~", R"~(Snap to Document Grid)~", none, R"~({} → the new state)~", Handler::view},  // 97
    {R"~(view.smartGuides)~", R"~(Smart Guides)~", none, R"~({} → the new state)~", Handler::view},  // 98
    {R"~(view.snapPreferences)~", R"~(Smart Guide Options)~", none, R"~({alignEdges?: bool, alignCenters?: bool, smartDimensions?: bool, smartSpacing?: bool, zone?: points (at least 0)} → all five values)~", Handler::part4},  // 99
    {R"~(view.baselineGrid)~", R"~(Show/Hide Baseline Grid)~", R"~(Cmd+Alt+')~", R"~({} → the new state)~", Handler::view},  // 100
    {R"~(view.documentGrid)~", R"~(Show/Hide Document Grid)~", R"~(Cmd+')~", R"~({} → the new state)~", Handler::view},  // 101
    {R"~(view.textThreads)~", R"~(Show/Hide Text Threads)~", R"~(Cmd+Alt+Y)~", R"~({} → the new state)~", Handler::view},  // 102
    {R"~(view.hiddenCharacters)~", R"~(Show Hidden Characters)~", R"~(Cmd+Alt+I)~", R"~({} → the new state)~", Handler::view},  // 103
    {R"~(view.taggedFrames)~", R"~(Show/Hide Tagged Frames)~", none, R"~({} — XML-tagged frames outlined in their tag colour)~", Handler::view},  // 104
    {R"~(view.storyEditorDepthRuler)~", R"~(Show/Hide Depth Ruler)~", none, R"~({} — the Story Editor's vertical ruler of how deep the text reaches in its frames)~", Handler::view},  // 105
    {R"~(window.hidePanels)~", R"~(Show/Hide Panels)~", R"~(Tab)~", R"~({} — every panel, the Tools panel included)~", Handler::view},  // 106
    {R"~(window.hidePanelsExceptTools)~", R"~(Show/Hide Panels Except Tools)~", R"~(Shift+Tab)~", R"~({} → hiddenPanels — every panel but the Tools panel)~", Handler::view},  // 107
    {R"~(window.nextDocument)~", R"~(Next Document)~", R"~(Cmd+F6)~", R"~({} → the active document's index)~", Handler::view},  // 108
    {R"~(window.previousDocument)~", R"~(Previous Document)~", R"~(Cmd+Shift+F6)~", R"~({} → the active document's index)~", Handler::view},  // 109
    {R"~(app.layerOptions)~", R"~(Object Layer Options…)~", none, R"~({} — show or hide the layers of the selected placed PDF)~", Handler::view},  // 110
    {R"~(app.layerOptionsDialog)~", R"~(Layer Options…)~", none, R"~({id?} (default: the active layer) — name, colour, show, lock, print, guides, text wrap (layer.set))~", Handler::view},  // 111
    {R"~(app.swatchOptionsDialog)~", R"~(Swatch Options…)~", none, R"~({name} — name, colour type, mode and values, tint (swatch.options))~", Handler::view},  // 112
    {R"~(app.colorGroupOptionsDialog)~", R"~(Color Group Options…)~", none, R"~({name} — rename a colour group (swatch.renameColorGroup))~", Handler::view},  // 113
    {R"~(view.tagMarkers)~", R"~(Show Tag Markers)~", none, R"~({} → flag — tag markers in text; always toggles)~", Handler::part5},  // 114
    {R"~(view.flattenerPreview)~", R"~(Flattener Preview)~", none, R"~({} → flag — the flattener preview highlight; always toggles)~", Handler::part5},  // 115
    {R"~(view.rotateSpread)~", R"~(Rotate Spread)~", none, R"~({angle: 90 (clockwise) | -90 | 180 | 0 (clear)} — turn the view in quarter turns)~", Handler::view},  // 116
    {R"~(view.proofColors)~", R"~(Proof Colors)~", none, R"~({on?: bool} → flag — toggles without `on`)~", Handler::part4},  // 117
    {R"~(view.proofSetup)~", R"~(Proof Setup)~", none, R"~({target?: workingCmyk|srgb|legacyMacRgb|monitorRgb|protanopia|deuteranopia|"cmyk:" and a profile name, intent?, simulatePaper?: bool or toggle} → {target, simulatePaper, on})~", Handler::part4},  // 118
    {R"~(app.colorSettings)~", R"~(Color Settings…)~", none, R"~({} — the Color Settings dialog (color.settings))~", Handler::part4},  // 119
    {R"~(view.separations)~", R"~(Separations Preview)~", none, R"~({on?: bool, plate?, inkLimit?} — the separations preview → its state)~", Handler::part4},  // 120
    {R"~(view.overprintPreview)~", R"~(Overprint Preview)~", R"~(Cmd+Alt+Shift+Y)~", R"~({} — show how overprinting inks mix)~", Handler::view},  // 121
    {R"~(view.fastDisplay)~", R"~(Fast Display)~", R"~(Cmd+Alt+Shift+Z)~", R"~({} — placed graphics as grey boxes, no effects)~", Handler::view},  // 122
    {R"~(view.typicalDisplay)~", R"~(Typical Display)~", R"~(Cmd+Alt+Z)~", R"~({} — low-resolution image proxies)~", Handler::view},  // 123
    {R"~(view.highQualityDisplay)~", R"~(High Quality Display)~", R"~(Cmd+Alt+H)~", R"~({} — full-resolution images)~", Handler::view},  // 124
    {R"~(view.firstPage)~", R"~(First Page)~", R"~(Cmd+Shift+PageUp)~", R"~({})~", Handler::part4},  // 125
    {R"~(view.previousPage)~", R"~(Previous Page)~", R"~(Shift+PageUp)~", R"~({})~", Handler::part4},  // 126
    {R"~(view.nextPage)~", R"~(Next Page)~", R"~(Shift+PageDown)~", R"~({})~", Handler::part4},  // 127
    {R"~(view.lastPage)~", R"~(Last Page)~", R"~(Cmd+Shift+PageDown)~", R"~({})~", Handler::part4},  // 128
    {R"~(view.nextSpread)~", R"~(Next Spread)~", R"~(Alt+PageDown)~", R"~({})~", Handler::part4},  // 129
    {R"~(view.previousSpread)~", R"~(Previous Spread)~", R"~(Alt+PageUp)~", R"~({})~", Handler::part4},  // 130
    {R"~(view.goToPage)~", R"~(Go to Page…)~", R"~(Cmd+J)~", R"~({page?: number from 1 | section page name | +n (the n-th page)} — without `page`, the Go to Page dialog)~", Handler::part4},  // 131
    {R"~(view.goBack)~", R"~(Go Back)~", R"~(Cmd+PageUp)~", R"~({})~", Handler::part4},  // 132
    {R"~(view.goForward)~", R"~(Go Forward)~", R"~(Cmd+PageDown)~", R"~({})~", Handler::part4},  // 133
    {R"~(window.panel)~", R"~(Show Panel)~", none, R"~({panel?: id or title (default: properties)} — show a panel; tabs shows or hides the Tabs panel)~", Handler::part4},  // 134
    {R"~(window.floatPanel)~", R"~(Float Panel)~", none, R"~({panel, x?, y?, width?, height?} — as window.panel.float)~", Handler::docking},  // 135
    {R"~(window.panel.layout)~", R"~(Change Panel Layout)~", none, R"~({action} — one docking action)~", Handler::docking},  // 136
    {R"~(window.panel.move)~", R"~(Move Panel)~", none, R"~({panel, anchor?, zone?, before?, group?, placement?})~", Handler::docking},  // 137
    {R"~(window.panel.float)~", R"~(Float Panel)~", none, R"~({panel, x?, y?, width?, height?, group?, column?})~", Handler::docking},  // 138
    {R"~(window.panel.dock)~", R"~(Dock Panel)~", none, R"~({panel, anchor?, zone?, before?, group?, column?, side?})~", Handler::docking},  // 139
    {R"~(window.panel.activate)~", R"~(Activate Panel)~", none, R"~({panel} — show the panel and select it in its group)~", Handler::docking},  // 140
    {R"~(window.panel.close)~", R"~(Close Panel)~", none, R"~({panel})~", Handler::docking},  // 141
    {R"~(window.panel.closeGroup)~", R"~(Close Tab Group)~", none, R"~({panel} — the tab group that holds the panel)~", Handler::docking},  // 142
    {R"~(window.panel.closeOthers)~", R"~(Close Other Panels in Group)~", none, R"~({panel} — every other panel of its group)~", Handler::docking},  // 143
    {R"~(window.panel.minimize)~", R"~(Minimize)~", none, R"~({panel, minimized?: bool})~", Handler::docking},  // 144
    {R"~(window.panel.iconic)~", R"~(Collapse to Icons)~", none, R"~({panel, iconic?: bool})~", Handler::docking},  // 145
    {R"~(window.panel.window)~", R"~(Move Panel to New Window)~", none, R"~({panel, native?} — not available: a floating panel has its own window)~", Handler::docking},  // 146
    {R"~(window.workspace.new)~", R"~(New Workspace)~", none, R"~({name} — as window.newWorkspace)~", Handler::docking},  // 147
    {R"~(window.workspace.delete)~", R"~(Delete Workspace)~", none, R"~({name} — as window.deleteWorkspace)~", Handler::docking},  // 148
    {R"~(window.workspace.reset)~", R"~(Reset Workspace)~", none, R"~({} — as window.resetWorkspace)~", Handler::docking},  // 149
    {R"~(window.workspace.lock)~", R"~(Lock Workspace)~", none, R"~({locked?} — not available)~", Handler::docking},  // 150
    {R"~(ui.dock)~", R"~(Change Panel Layout)~", none, R"~({action} or {operation, …} — a docking action, or an operation with its fields)~", Handler::docking},  // 151
    {R"~(ui.dock.reset)~", R"~(Reset Workspace)~", none, R"~({} — as window.resetWorkspace)~", Handler::docking},  // 152
    {R"~(window.collapseToIcons)~", R"~(Collapse to Icons)~", none, R"~({} — every dock column collapsed to icons)~", Handler::docking},  // 153
    {R"~(window.dockPanel)~", R"~(Dock Panel)~", none, R"~({panel, anchor?, zone?, before?, group?, column?, side?} — as window.panel.dock)~", Handler::docking},  // 154
    {R"~(window.controlBar)~", R"~(Control)~", R"~(Cmd+Alt+6)~", R"~({} → flag — show or hide the Control bar)~", Handler::part5},  // 155
    {R"~(fit.fillFrameProportionally)~", R"~(Fill Frame Proportionally)~", R"~(Cmd+Alt+Shift+C)~", R"~({} — object.fit with mode fillProportionally)~", Handler::part4},  // 156
    {R"~(fit.contentProportionally)~", R"~(Fit Content Proportionally)~", R"~(Cmd+Alt+Shift+E)~", R"~({} — object.fit with mode fitProportionally)~", Handler::part4},  // 157
    {R"~(fit.frameToContent)~", R"~(Fit Frame to Content)~", R"~(Cmd+Alt+C)~", R"~({} — object.fit with mode fitFrameToContent)~", Handler::part4},  // 158
    {R"~(fit.contentToFrame)~", R"~(Fit Content to Frame)~", R"~(Cmd+Alt+E)~", R"~({} — object.fit with mode fitContentToFrame)~", Handler::part4},  // 159
    {R"~(fit.centerContent)~", R"~(Center Content)~", R"~(Cmd+Shift+E)~", R"~({} — object.fit with mode centerContent)~", Handler::part4},  // 160
    {R"~(window.split)~", R"~(Split Window)~", none, R"~({on?: bool} → flag — two panes side by side; toggles without `on`; ends a second window)~", Handler::part5},  // 161
    {R"~(window.newWindow)~", R"~(New Window)~", none, R"~({on?: bool} → flag — a second window (on without `on`); ends split view)~", Handler::part5},  // 162
    {R"~(window.minimize)~", R"~(Minimize Window)~", none, R"~({} — minimize the desktop window)~", Handler::part1},  // 163
    {R"~(window.maximize)~", R"~(Maximize/Restore Window)~", none, R"~({on?: bool} — toggle maximization when omitted)~", Handler::part1},  // 164
    {R"~(window.close)~", R"~(Close Window)~", none, R"~({} — request that the desktop window close)~", Handler::part1},  // 165
    {R"~(window.drag)~", R"~(Move Window)~", none, R"~({} — begin a native window drag while the primary mouse button is held)~", Handler::part1},  // 166
    {R"~(window.resize)~", R"~(Resize Window)~", none, R"~({edge: north|south|east|west|northEast|southEast|northWest|southWest} — begin a native edge drag)~", Handler::part1},  // 167
    {R"~(window.taskBar)~", R"~(Contextual Task Bar)~", none, R"~({} → flag — show or hide the Contextual Task Bar)~", Handler::part5},  // 168
    {R"~(window.taskBarPin)~", R"~(Pin Bar Position)~", none, R"~({at?: [x, y] in points, on?: bool} → the pin position [x, y], or null when not pinned)~", Handler::part5},  // 169
    {R"~(window.taskBarReset)~", R"~(Reset Bar Position)~", none, R"~({} — the Contextual Task Bar follows the selection again)~", Handler::part5},  // 170
    {R"~(help.discord)~", R"~(Gessovar Community…)~", none, R"~({} → {url} — the community page, in the browser)~", Handler::part5},  // 171
    {R"~(help.appPage)~", R"~(Pellam Layout Website…)~", none, R"~({} → {url} — the web site, in the browser)~", Handler::part5},  // 172
    {R"~(help.github)~", R"~(Pellam Layout on GitHub…)~", none, R"~({} → {url} — the source repository, in the browser)~", Handler::part5},  // 173
    {R"~(help.issues)~", R"~(Report an Issue…)~", none, R"~({} → {url} — the issue tracker, in the browser)~", Handler::part5},  // 174
    {R"~(help.website)~", k_website_label, none, R"~({} → {url} — the web site, in the browser)~", Handler::part5},  // 175
    {R"~(help.app)~", R"~(Gessovar App Page…)~", none, R"~({app: letters (with digits and hyphens)} → {url} — the web site's page of that app)~", Handler::part5},  // 176
    {R"~(help.about)~", R"~(About Pellam Layout)~", none, R"~({tab?: about|contributors|models, open?: bool} → the window's open flag)~", Handler::part5},  // 177
    {R"~(help.checkForUpdates)~", R"~(Check for Updates…)~", none, R"~({} — check for updates at the next frame)~", Handler::part5},  // 178
    {R"~(window.toolsDoubleColumn)~", R"~(Tools: Double Column)~", none, R"~({on?: bool} → flag — the Tools panel in two columns; toggles without `on`)~", Handler::part5},  // 179
    {R"~(window.workspace)~", R"~(Workspace)~", none, R"~({name?: Essentials (default)|Advanced|Book|Digital Publishing|Essentials Classic|Interactive for PDF|Printing and Proofing|Typography (or a saved name)} — a saved workspace wins over a built-in one of its name)~", Handler::part5},  // 180
    {R"~(window.newWorkspace)~", R"~(New Workspace…)~", none, R"~({name?, panelLocations?: bool, menuCustomization?: bool} — save the current workspace under the name; without one, the New Workspace dialog)~", Handler::part5},  // 181
    {R"~(window.deleteWorkspace)~", R"~(Delete Workspace…)~", none, R"~({name} — remove a saved workspace)~", Handler::part5},  // 182
    {R"~(window.resetWorkspace)~", R"~(Reset Workspace)~", none, R"~({} — the current workspace again)~", Handler::part5},  // 183
    {R"~(window.brightness)~", R"~(Interface Color Theme)~", none, R"~({brightness: dark|mediumDark|mediumLight|light|highContrast})~", Handler::part5},  // 184
});
// Because `to_array` accepts whatever number of rows it is given, a row lost or doubled in an edit
// would otherwise compile unnoticed. The indexes in the row comments start at 0, so the last one,
// 184, goes with a size of 185. Adding one command makes the size 186 and stops the build until
// this number is raised as well. Only the count is checked: two swapped rows, a repeated id or
// index comments left behind after an insertion in the middle still pass.
static_assert(k_table.size() == 185);

// Ids whose visibility depends on the application's CJK setting. The list is not a subset of the
// table above: `app.rubyDialog` is row 50, but the three `type.` ids have no row, so `ui_label`
// finds nothing for them while `shown` still rules on them. Entries are compared as whole ids, so
// a misspelt one has no effect and its command simply stays visible. Keep the 4 in step with the
// entries: one too many fails to compile, while a larger size would add empty views, and an empty
// id would then count as a match.
constexpr std::array<std::string_view, 4> k_cjk_only = {"type.tateChuYoko", "type.kenten", "type.warichu",
                                                        "app.rubyDialog"};

}  // namespace

// Gives a read-only view of the table itself, with no copy and no allocation. The table has static
// storage, so the span and references to its rows stay valid for the whole run and a caller may
// keep them. Rows come in table order, 185 of them, including those that `shown` may hide: nothing
// is filtered here, so a caller that lists commands for the user has to ask `shown` for each id.
// This is also the way to the parameter notes and the `Handler` values, which `ui_label` leaves
// out.
std::span<const UiCommand> all() noexcept { return k_table; }

// Searches the table from the top and answers from the first row with this id. There are three
// outcomes: "app.save" gives the label "Save" with "Cmd+S"; "app.openRecent" gives "Open Recent
// File" with no shortcut; an id without a row, such as "object.fit", which appears only in the
// notes of other rows, gives no result at all. Callers therefore have to test the outer optional
// before the shortcut inside it. The shortcut is the default written in the table, so a change
// made by the user does not show up here.
std::optional<LabelShortcut> ui_label(std::string_view id) noexcept {
  // The search is linear, so its cost grows with the position of the row: "app.newDocumentDialog"
  // is found at the first comparison, while "window.brightness" or an unknown id takes all 185.
  // That matters to a caller that looks up many ids in a row. Ids must match whole and in the same
  // letter case, never by prefix. For "app.save" the loop passes "app.saveDialog" in row 4 and
  // stops at row 5, so ids that begin alike may stand in either order. Rows are taken by reference
  // to avoid copying five fields at each step.
  for (const UiCommand& c : k_table) {
    // string_view equality compares the length first, then the bytes.
    if (c.id != id) continue;
    // The result starts with the shortcut explicitly absent, and the next step fills it in only
    // when the row has one. A row marked `none` thus leaves with its label and an absent shortcut.
    // Designated initializers have to follow the order in which the struct declares its members,
    // so reordering them there means reordering them here. The label is the English text of the
    // row, taken over unchanged, with its "…" where it has one; no translation happens in this
    // lookup.
    LabelShortcut out{.label = c.label, .shortcut = std::nullopt};
    // Turns the table's mark for "no shortcut", an empty text, into an absent optional. Without
    // the test the optional would hold an empty text, and a caller checking `has_value` would take
    // the command for one with a shortcut. For "app.palette" the text "Cmd+Return" is not empty
    // and is passed on; for "window.uiScale" the column holds `none`, so the assignment is skipped
    // and the value stays `nullopt`. The text is not parsed or checked here, so a mistyped key
    // name in a row would reach the caller as written.
    if (!c.shortcut.empty()) out.shortcut = c.shortcut;
    return out;
  }
  // Reached only after every row has been compared, so it means that the table does not declare
  // the id. This is a different answer from a command without a shortcut, which returns a value
  // with a label. An id such as "type.kenten", which belongs to the CJK list but has no row, ends
  // here, and so does an empty id, because no row has one. The caller needs the distinction to
  // know that it must look elsewhere or choose a label of its own.
  return std::nullopt;
}

// Tells whether a command should be visible in this application. The answer is false in one case
// only: the id is in the CJK list and `cjk_features` returns false. With the features off,
// "app.rubyDialog" gives false and "app.save" true; with them on, both give true. The setting is
// asked for at the time of the call and not stored here, so a result that a caller keeps can go
// stale when the setting changes. True does not prove that the command exists, since the id is
// never looked up in the table.
bool shown(const AppCore& app, std::string_view id) {
  // The four ids differ from one another, so at most one can match, and the answer can be returned
  // at once without looking at the rest. The application is asked only after a match; for any
  // other id the loop ends without touching `app`. A further group of ids that depends on another
  // setting would need its own list and its own test before the final return, because a match in
  // this loop settles the result in both directions, true as well as false.
  for (const std::string_view cjk : k_cjk_only)
    if (cjk == id) return app.cjk_features();
  // Visible is the default, so a new command needs no entry anywhere to appear, and only ids that
  // depend on the CJK setting have to be listed. Unknown and empty ids arrive here too and count
  // as visible; a caller that needs to know whether an id is declared has to find that out
  // separately, for interface commands through `ui_label`. Returning false here would hide every
  // command outside the four listed ones, whatever the setting.
  return true;
}

}  // namespace vt::app_ui::menus::ui_commands
