# The docked panels' library over the interface library; the preflight count reads the engine's
# preflight family.
add_library(vt_app_ui_panels STATIC panels/properties/host.cpp panels/properties/place.cpp
            panels/properties/document.cpp panels/properties/text_frame.cpp)
# The Character panel, the Properties panel's Character section and the shared text controls.
target_sources(vt_app_ui_panels PRIVATE panels/properties/text/controls.cpp panels/properties/text/character_panel.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/text/character_section.cpp)
target_include_directories(vt_app_ui_panels PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vt_app_ui_panels PUBLIC vt_app_ui PRIVATE vt_engine_families vt_ui_docking_surface fmt::fmt)
target_precompile_headers(vt_app_ui_panels PRIVATE ${PROJECT_SOURCE_DIR}/base/json.h)

vt_tests(app-ui-panels SOURCES panels/properties/tests/host_test.cpp panels/properties/tests/sections_test.cpp
         tests/app_kit.cpp ${PROJECT_SOURCE_DIR}/compose/tests/lsan_suppressions.cpp
         DEPS vt_app_ui_panels vt_engine_families vt_images)
# The selection summary over 1,000 and 10,000 items, fresh and from its memo, and a panel frame.
vt_benchmark(app-ui-properties SOURCES bench/properties_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# The Character panel and section, and the shared text controls.
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/tests/character_test.cpp)
endif()
# The Layers panel and its object rows.
target_sources(vt_app_ui_panels PRIVATE panels/layers/panel.cpp panels/layers/objects.cpp)
if(VT_TESTS)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/layers/tests/layers_test.cpp panels/layers/tests/panel_test.cpp)
endif()
# A panel frame over 2,000 items on 20 layers and a 1 MB story, and the row label's excerpt.
vt_benchmark(app-ui-layers SOURCES panels/layers/bench/layers_bench.cpp DEPS vt_app_ui_panels vt_engine_families)

# The colour target, swatch lists, pickers and rows shared by every colour control.
target_sources(vt_app_ui_panels PRIVATE panels/swatches/color_target.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/swatch_list.cpp)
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
target_sources(vt_app_ui_panels PRIVATE panels/query.cpp)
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
target_sources(vt_app_ui_panels PRIVATE panels/properties/pickers.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/swatch_menu.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/tests/object_pickers_test.cpp)
endif()
target_sources(vt_app_ui_panels PRIVATE panels/properties/transform.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/properties/guide.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/properties/tests/transform_test.cpp)
endif()
# The control bar: its frame and text mode draw the shared text controls, so they build here.
target_sources(vt_app_ui_panels PRIVATE chrome/control_bar.cpp chrome/control_text.cpp chrome/control_page.cpp
                                         panels/interactive/liquid_rule.cpp object_control/object_control.cpp)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE tests/control_bar_test.cpp)
endif()
# The bar's frame in text mode over a one-million-character story: whole story and caret.
vt_benchmark(app-ui-control-bar SOURCES bench/control_bar_bench.cpp DEPS vt_app_ui_panels vt_engine_families)
# The font menu: its data, the classification worker, the menu and the font pickers.
target_sources(vt_app_ui_panels PRIVATE panels/font_menu/data.cpp panels/font_menu/kinds.cpp)
target_sources(vt_app_ui_panels PRIVATE panels/font_menu/rows.cpp panels/font_menu/menu.cpp panels/font_menu/pickers.cpp)
target_link_libraries(vt_app_ui_panels PRIVATE vt_render)
if(TARGET vt_app_ui_panels_tests)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/font_menu/tests/rows_test.cpp panels/font_menu/tests/kinds_test.cpp)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/font_menu/tests/pickers_test.cpp)
  target_sources(vt_app_ui_panels_tests PRIVATE panels/font_menu/tests/kinds_reference_test.cpp)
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
