# The docked panels' library over the interface library; the preflight count reads the engine's
# preflight family.
add_library(vt_app_ui_panels STATIC panels/properties/host.cpp chrome/controls/place.cpp
            panels/properties/document.cpp panels/properties/text_frame.cpp)
# The selection summary, the sections' grid helpers, the page presets and the reference-point
# proxy the chrome reuses.
target_sources(vt_app_ui_panels PRIVATE chrome/controls/selection.cpp chrome/controls/paint.cpp
                                        chrome/controls/page_presets.cpp chrome/controls/ref_point.cpp)
# The Character panel, the Properties panel's Character section and the shared text controls.
target_sources(vt_app_ui_panels PRIVATE chrome/controls/text/controls.cpp panels/properties/text/character_panel.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/text/character_section.cpp)
# The Paragraph panel and menu, the paragraph and bullets sections, the text style and quick actions.
target_sources(vt_app_ui_panels PRIVATE panels/properties/text/paragraph_panel.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/text/paragraph_section.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/text/text_style.cpp)
target_include_directories(vt_app_ui_panels PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vt_app_ui_panels PUBLIC vt_app_ui PRIVATE vt_engine_families vt_ui_docking_surface fmt::fmt)
vt_json_pch(vt_app_ui_panels)

vt_tests(app-ui-panels SOURCES panels/properties/tests/host_test.cpp panels/properties/tests/sections_test.cpp
         tests/app_kit.cpp ${PROJECT_SOURCE_DIR}/compose/tests/lsan_suppressions.cpp
         DEPS vt_app_ui_panels vt_engine_families vt_images)
# The selection summary over 1,000 and 10,000 items, fresh and from its memo, and a panel frame.
vt_benchmark(app-ui-properties SOURCES bench/properties_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# The Character panel and section, and the shared text controls.
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/tests/character_test.cpp)
endif()
# The Paragraph panel and menu, the paragraph, bullets and text style sections, the quick actions.
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/tests/paragraph_test.cpp)
endif()
# The Layers panel and its object rows.
target_sources(vt_app_ui_panels PRIVATE panels/layers/panel.cpp panels/layers/objects.cpp)
if(VT_TESTS)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/layers/tests/layers_test.cpp panels/layers/tests/panel_test.cpp)
endif()
# A panel frame over 2,000 items on 20 layers and a 1 MB story, and the row label's excerpt.
vt_benchmark(app-ui-layers SOURCES panels/layers/bench/layers_bench.cpp DEPS vt_app_ui_panels vt_engine_families)

# The colour target, swatch lists, pickers and rows shared by every colour control.
target_sources(vt_app_ui_panels PRIVATE chrome/controls/color_target.cpp)
target_sources(vt_app_ui_panels PRIVATE chrome/controls/swatch_list.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/swatches/swatch_rows.cpp)
# The Swatches panel: header, list and footer.
target_sources(vt_app_ui_panels PRIVATE panels/swatches/panel.cpp)
# The colour display, gradient preview, channel and spectrum pieces of the Color and Gradient panels.
target_sources(vt_app_ui_panels PRIVATE panels/color_primitives.cpp)
# The Color panel.
target_sources(vt_app_ui_panels PRIVATE panels/color_panel.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/swatches/tests/color_panel_test.cpp)
endif()
# The Gradient panel.
target_sources(vt_app_ui_panels PRIVATE panels/gradient_panel.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/swatches/tests/gradient_panel_test.cpp)
endif()
# The per-pass memo of the queries panels repeat.
target_sources(vt_app_ui_panels PRIVATE kit/panel_query.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE tests/panel_kit.cpp)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/swatches/tests/color_target_test.cpp)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/swatches/tests/swatch_list_test.cpp)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/swatches/tests/swatch_rows_test.cpp)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/swatches/tests/query_test.cpp)
endif()
# The swatch, colour group and layer option dialogs over the panel kit's document.
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE tests/dialog_options_test.cpp)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/swatches/tests/panel_test.cpp)
endif()
# The swatch list of 1,000 to 10,000 swatches in 50 groups, clipped and drawing every row, and the
# query memo's hit rate over six panels.
vt_benchmark(app-ui-swatches SOURCES bench/swatches_bench.cpp DEPS vt_app_ui_panels vt_engine_families)

# The object sections' pickers, the fill and stroke swatch menu, the Transform and Ruler Guide sections.
target_sources(vt_app_ui_panels PRIVATE chrome/controls/pickers.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/swatch_menu.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/tests/object_pickers_test.cpp)
endif()
target_sources(vt_app_ui_panels PRIVATE panels/properties/transform.cpp)
target_sources(vt_app_ui_panels PRIVATE chrome/controls/guide.cpp)
# The Appearance section with its live opacity slider.
target_sources(vt_app_ui_panels PRIVATE panels/properties/appearance.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/tests/appearance_test.cpp)
endif()
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/tests/transform_test.cpp)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/tests/document_page_test.cpp)
endif()
# The control bar: its frame and text mode draw the shared text controls, so they build here.
target_sources(vt_app_ui_panels PRIVATE chrome/control_bar.cpp chrome/control_text.cpp chrome/control_page.cpp
                                         chrome/controls/liquid_rule.cpp chrome/object_control/object_control.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE tests/control_bar_test.cpp)
endif()
# The bar's frame in text mode over a one-million-character story: whole story and caret.
vt_benchmark(app-ui-control-bar SOURCES bench/control_bar_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# The contextual task bar over the canvas.
target_sources(vt_app_ui_panels PRIVATE chrome/taskbar/taskbar.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE chrome/taskbar/tests/taskbar_test.cpp)
endif()
# The canvas frame with and without the bar over a selected 1 MB story and 10,000 items.
vt_benchmark(app-ui-taskbar SOURCES bench/taskbar_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# The object mode over 10,000 selected rectangles, steady and with the selection changing.
vt_benchmark(app-ui-object-controls SOURCES bench/object_controls_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# The font menu: its data, the classification worker, the menu and the font pickers.
target_sources(vt_app_ui_panels PRIVATE chrome/font_menu/data.cpp chrome/font_menu/kinds.cpp)
target_sources(vt_app_ui_panels PRIVATE chrome/font_menu/rows.cpp chrome/font_menu/menu.cpp chrome/font_menu/pickers.cpp)
target_link_libraries(vt_app_ui_panels PRIVATE vt_render)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE chrome/font_menu/tests/rows_test.cpp chrome/font_menu/tests/kinds_test.cpp)
  target_sources(vt_app_ui_panels_tests PRIVATE chrome/font_menu/tests/pickers_test.cpp)
  target_sources(vt_app_ui_panels_tests PRIVATE chrome/font_menu/tests/kinds_reference_test.cpp)
endif()
# The font menu's order, a frame of the open menu, a preview and the classification.
vt_benchmark(app-ui-font-menu SOURCES bench/font_menu_bench.cpp DEPS vt_app_ui_panels vt_engine_families vt_render)
# The Pages panel, its thumbnails and menus.
target_sources(vt_app_ui_panels PRIVATE panels/pages/panel.cpp panels/pages/thumbs.cpp panels/pages/menus.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/pages/tests/pages_test.cpp panels/pages/tests/thumbs_test.cpp)
endif()
# Panel frames over 1,000 pages at two sizes and two densities, one thumbnail, and ten documents
# opened and closed.
vt_benchmark(app-ui-pages SOURCES panels/pages/bench/pages_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# The cell stroke editor's blocks: the edge proxy, the stroke fields and the Stroke panel's editor.
target_sources(vt_app_ui_panels PRIVATE panels/cell_stroke.cpp panels/named_field.cpp)
# Find/Replace Font's family drop-down from the font menu.
target_sources(vt_app_ui_panels PRIVATE dialogs/find_font_family.cpp)
# The Cell Options dialog's body, drawn from those blocks and the swatch picker.
target_sources(vt_app_ui_panels PRIVATE dialogs/cell_options_body.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE dialogs/tests/text_frame_options_test.cpp dialogs/tests/cell_options_test.cpp)
endif()
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/tests/cell_stroke_test.cpp)
endif()
# The Table panel over "table.get", kept across frames while the document and selection stay.
target_sources(vt_app_ui_panels PRIVATE panels/table.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/tests/table_test.cpp)
endif()
# The Text Wrap section, and the docked Stroke and Text Wrap panels.
target_sources(vt_app_ui_panels PRIVATE panels/properties/wrap.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/object_panels/rows.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/object_panels/wrap.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/object_panels/stroke.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/object_panels/tests/wrap_test.cpp)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/object_panels/tests/stroke_test.cpp)
endif()
# The Align row and quick actions, the Align and Pathfinder panels, and the flex-layout section and
# panel, with the wrapping row their buttons flow along.
target_sources(vt_app_ui_panels PRIVATE panels/flow.cpp panels/properties/align.cpp panels/properties/flex.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/object_panels/align.cpp panels/properties/object_panels/pathfinder.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/object_panels/bodies.cpp)
# The Effects and Attributes panels.
target_sources(vt_app_ui_panels PRIVATE panels/properties/object_panels/effects.cpp panels/properties/object_panels/attributes.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/object_panels/tests/effects_test.cpp)
endif()
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/tests/align_test.cpp panels/properties/tests/flex_test.cpp)
endif()
# The Table panel over a 10,000-row table: "table.get" kept across frames against asked each frame.
vt_benchmark(app-ui-table-panel SOURCES bench/table_panel_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# The Paragraph Styles and Character Styles panels.
target_sources(vt_app_ui_panels PRIVATE panels/styles.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/tests/styles_test.cpp)
endif()
# The Typography panel.
target_sources(vt_app_ui_panels PRIVATE panels/typography.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/tests/typography_test.cpp)
  # The feature table's IDML column is held to the import's.
  target_link_libraries(vt_app_ui_panels_tests PRIVATE vt_idml)
endif()
# A style row clicked in the program's window styles the caret's paragraph.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE panels/tests/display/styles_window_test.cpp)
endif()
# The Glyphs panel and its grid.
target_sources(vt_app_ui_panels PRIVATE panels/glyphs.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/tests/glyphs_test.cpp)
endif()
# The Glyphs panel's grid in the program's window at two interface scales.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE panels/tests/display/glyphs_window_test.cpp)
  target_link_libraries(vt_app_ui_display_tests PRIVATE vt_render)
endif()
# The Paragraph Styles panel over 2,000 styles in 200 groups, and the
# Glyphs panel's steady and keystroke frames on a CJK face.
vt_benchmark(app-ui-styles-glyphs SOURCES panels/bench/styles_glyphs_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# The Typography panel's Standard Ligatures box clicked in the program's window.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE panels/tests/display/typography_window_test.cpp)
endif()
# The colour pieces, against colorsys and transicc, and the colour picker dialog.
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/swatches/tests/color_primitives_test.cpp tests/color_picker_test.cpp)
endif()
# The Color picker, the Color panel and the Gradient ramp in the program on Xvfb.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE tests/display/color_window_test.cpp)
endif()
# A Color panel frame in CMYK with the display memo on and off, and the ramp while a stop is dragged.
vt_benchmark(app-ui-color-panels SOURCES bench/color_panels_bench.cpp DEPS vt_app_ui_panels vt_engine_families)

# The style dialogs' character sections, placing the font menu, swatch rows and digit labels.
target_sources(vt_app_ui_panels PRIVATE dialogs/style/char_sections.cpp)
# The Bullets and Numbering section, placing the glyph grid and the font menu's families.
target_sources(vt_app_ui_panels PRIVATE dialogs/style/bullets.cpp)
vt_tests(app-ui-char-sections SOURCES dialogs/style/tests/char_sections_test.cpp dialogs/style/tests/char_shaping_test.cpp
                                      tests/panel_kit.cpp
                                      tests/app_kit.cpp ${PROJECT_SOURCE_DIR}/compose/tests/lsan_suppressions.cpp
         DEPS vt_app_ui_panels vt_engine_families vt_images)
# The Bullets and Numbering section's rows and clamps, and a glyph picked from its grid.
if(TARGET vt_app_ui_char_sections_tests)
  target_sources(vt_app_ui_char_sections_tests PRIVATE dialogs/style/tests/bullets_test.cpp)
endif()
# The style dialogs' paragraph sections, pure and edited over the program's registry.
if(TARGET vt_app_ui_char_sections_tests)
  target_sources(vt_app_ui_char_sections_tests PRIVATE dialogs/style/tests/para_sections_test.cpp)
  # The confirmed rule drawn by the page renderer.
  target_link_libraries(vt_app_ui_char_sections_tests PRIVATE vt_render vt_compose)
endif()
# The local paragraph dialog and the find/change format editor over the program's registry.
if(TARGET vt_app_ui_char_sections_tests)
  target_sources(vt_app_ui_char_sections_tests PRIVATE dialogs/style/tests/local_format_test.cpp)
endif()
# The Effects dialog's body, pages, field widgets and angle dial, with the panels' swatch combo.
target_sources(vt_app_ui_panels PRIVATE dialogs/effects/pages.cpp dialogs/effects/widgets.cpp dialogs/effects/dial.cpp)
vt_tests(app-ui-effects-widgets SOURCES dialogs/effects/tests/widgets_test.cpp tests/app_kit.cpp
         ${PROJECT_SOURCE_DIR}/compose/tests/lsan_suppressions.cpp DEPS vt_app_ui_panels vt_engine_families vt_images)
# The Separations Preview panel.
target_sources(vt_app_ui_panels PRIVATE panels/separations.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/tests/separations_test.cpp)
endif()
# The Separations Preview panel opened from the menu bar and clicked in the program's window.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE panels/tests/display/separations_window_test.cpp)
endif()
# The CJK sections of the style dialogs and the ruby dialog's body, placing the font menu and swatch rows.
target_sources(vt_app_ui_panels PRIVATE dialogs/style_cjk/fields.cpp dialogs/style_cjk/composition.cpp
                                        dialogs/style_cjk/kenten.cpp dialogs/style_cjk/tcy.cpp dialogs/style_cjk/ruby.cpp)
vt_tests(app-ui-style-cjk SOURCES dialogs/style_cjk/tests/style_cjk_test.cpp dialogs/style_cjk/tests/ruby_test.cpp
                                  tests/panel_kit.cpp
                                  tests/app_kit.cpp ${PROJECT_SOURCE_DIR}/compose/tests/lsan_suppressions.cpp
         DEPS vt_app_ui_panels vt_engine_families vt_images)
# The paragraph style dialog's frame with CJK on over 100,000 paragraphs, beside the kinsoku scan.
vt_benchmark(app-ui-style-cjk SOURCES dialogs/style_cjk/bench/style_cjk_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# Ruby set from the Type menu and the style dialog's CJK sections in the program's window, in Japanese.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE dialogs/style_cjk/tests/style_cjk_window_test.cpp)
endif()
# The tab ruler, its alignment buttons and commit-on-leave field, shared with the style dialogs.
target_sources(vt_app_ui_panels PRIVATE panels/tabs/ruler.cpp)
# The style dialogs' paragraph sections over the tab ruler and the swatch menus.
target_sources(vt_app_ui_panels PRIVATE dialogs/style/para_sections.cpp dialogs/style/para_tabs.cpp dialogs/style/para_rules.cpp
                                         dialogs/style/para_borders.cpp)
# The floating Tabs panel over the ruler, placing itself above the selected text frame.
target_sources(vt_app_ui_panels PRIVATE panels/tabs/panel.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/tabs/tests/ruler_test.cpp panels/tabs/tests/panel_test.cpp)
endif()
# The Type menu's Tabs row in the program's window, and a stop dragged on the floating ruler.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE panels/tabs/tests/display/tabs_window_test.cpp)
endif()
# The Story, Notes, Conditional Text and Track Changes panels and the row pieces they share.
target_sources(vt_app_ui_panels PRIVATE panels/story.cpp panels/notes.cpp panels/conditions.cpp panels/row_bits.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/interactive/track_changes.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/tests/text_panels_test.cpp panels/tests/fake_notes.cpp)
endif()
# The Story panel opened from the Window menu in the program's window at two sizes.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE panels/tests/display/story_window_test.cpp)
  # New Note from the Type menu in the program's window.
  target_sources(vt_app_ui_display_tests PRIVATE panels/tests/display/notes_window_test.cpp)
endif()
# "changes.list" and a Track Changes panel frame over 5,000 tracked deletions.
vt_benchmark(app-ui-track-changes SOURCES panels/bench/track_changes_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# The Library, Book and Scripts panels, and the Data Merge panel.
target_sources(vt_app_ui_panels PRIVATE panels/library.cpp panels/book.cpp panels/scripts.cpp panels/script_file.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/datamerge.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/tests/library_panels_test.cpp panels/tests/fake_library.cpp)
endif()
# The Hyperlinks, Bookmarks, Buttons and Forms, Object States and Media panels and what the
# interactive panels share.
target_sources(vt_app_ui_panels PRIVATE panels/interactive/shared.cpp panels/interactive/rules.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/interactive/hyperlinks.cpp panels/interactive/bookmarks.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/interactive/buttons_forms.cpp panels/interactive/states.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/interactive/media.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/interactive/layout_rules.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/interactive/transitions.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/interactive/articles.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/interactive/liquid.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/interactive/tags.cpp)
# The stand-ins read a loaded DTD with the engine's reader and an imported XML file with libxml2.
pkg_check_modules(PANELS_XML REQUIRED IMPORTED_TARGET libxml-2.0)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/tests/interactive_test.cpp panels/tests/fake_interactive.cpp)
  target_link_libraries(vt_app_ui_panels_tests PRIVATE vt_dtd PkgConfig::PANELS_XML)
endif()
# The Links, Info and Preflight panels.
target_sources(vt_app_ui_panels PRIVATE panels/properties/links/links_panel.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/links/info_panel.cpp panels/properties/links/preflight_panel.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/links/tests/links_test.cpp panels/properties/links/tests/fake_links.cpp)
endif()
# The Preflight panel opened from the Window menu, a finding clicked in the program's window.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE panels/properties/links/tests/display/preflight_window_test.cpp)
endif()
# A Links panel frame over 2,000 links, kept and read again, and a Preflight panel frame over 100
# pages with 500 placed images.
vt_benchmark(app-ui-links-panels SOURCES bench/panels_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# A script typed into the Scripts panel and run, in the program's window at two sizes.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE panels/tests/display/scripts_window_test.cpp)
endif()
# The Bookmarks and Articles panels opened from the Window menu in the program's window at two sizes.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE panels/tests/display/interactive_window_test.cpp)
endif()
# A style deleted from its row's menu in the Paragraph and Character Styles panels, in the window.
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE panels/tests/display/delete_style_window_test.cpp)
endif()
# A Hyperlinks panel frame over 5,000 hyperlinks.
vt_benchmark(app-ui-hyperlinks SOURCES panels/bench/hyperlinks_bench.cpp panels/tests/fake_interactive.cpp
             DEPS vt_app_ui_panels vt_engine_families vt_dtd PkgConfig::PANELS_XML)
# A Tags panel frame over 5,000 tagged elements holding 1 MB of text.
vt_benchmark(app-ui-tags SOURCES panels/bench/tags_bench.cpp panels/tests/fake_interactive.cpp
             DEPS vt_app_ui_panels vt_engine_families vt_dtd PkgConfig::PANELS_XML)
# Every panel's body as the program registers them.
target_sources(vt_app_ui_panels PRIVATE panels/every_body.cpp)
# Every panel in Arabic hands the toolkit's own widgets their texts joined and in display order. It
# registers every panel as the program does, which fills the process's section tables, so it runs
# in a binary of its own.
vt_tests(app-ui-rtl-panels SOURCES panels/tests/rtl_panels_test.cpp tests/panel_kit.cpp tests/app_kit.cpp
                                   ${PROJECT_SOURCE_DIR}/compose/tests/lsan_suppressions.cpp
         DEPS vt_app_ui_panels vt_engine_families vt_images)
