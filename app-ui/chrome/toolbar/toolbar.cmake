# The tools panel with the fill and stroke proxy and the colour commands, over the panels' colour
# target.
add_library(vt_app_ui_toolbar STATIC chrome/toolbar/tools_panel_model.cpp chrome/toolbar/tools_panel.cpp chrome/toolbar/proxy_model.cpp
            chrome/toolbar/proxy.cpp)
target_include_directories(vt_app_ui_toolbar PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vt_app_ui_toolbar PUBLIC vt_app_ui vt_app_ui_panels PRIVATE fmt::fmt)
vt_json_pch(vt_app_ui_toolbar)

vt_tests(app-ui-toolbar SOURCES chrome/toolbar/tests/tools_panel_model_test.cpp chrome/toolbar/tests/proxy_commands_test.cpp
         chrome/toolbar/tests/tools_panel_test.cpp
         tests/app_kit.cpp tests/panel_kit.cpp ${PROJECT_SOURCE_DIR}/compose/tests/lsan_suppressions.cpp
         DEPS vt_app_ui_toolbar vt_engine_families vt_images)
if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE chrome/toolbar/tests/tools_panel_window_test.cpp)
endif()
# Steady frames of the panel and its proxy in one and in forced two columns, and a column switch
# every frame, with the passes thrown away counted.
vt_benchmark(app-ui-tools-panel SOURCES bench/tools_panel_bench.cpp DEPS vt_app_ui_toolbar vt_engine_families)
