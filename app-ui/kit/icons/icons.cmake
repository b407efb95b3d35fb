# Vector icons (icons/): the drawings as data in four translation units, their interpreter, the
# icon button and the recording target; the contact sheet for review is built with the benchmarks.
target_sources(vt_app_ui PRIVATE kit/icons/paint.cpp kit/icons/button.cpp kit/icons/record.cpp kit/icons/table_tools.cpp
               kit/icons/table_panels.cpp kit/icons/table_text.cpp kit/icons/table_layout.cpp)

if(TARGET vt_app_ui_tests)
  pkg_check_modules(ICONS_TEST_CAIRO REQUIRED IMPORTED_TARGET cairo>=1.16)
  target_sources(vt_app_ui_tests PRIVATE kit/icons/tests/icons_test.cpp kit/icons/tests/cairo_replay.cpp)
  target_link_libraries(vt_app_ui_tests PRIVATE PkgConfig::ICONS_TEST_CAIRO)
endif()

if(VT_BENCH)
  pkg_check_modules(ICONS_SHEET_CAIRO REQUIRED IMPORTED_TARGET cairo>=1.16)
  add_executable(vt_icons_contact_sheet kit/icons/contact_sheet.cpp kit/icons/tests/cairo_replay.cpp)
  target_link_libraries(vt_icons_contact_sheet PRIVATE vt_app_ui PkgConfig::ICONS_SHEET_CAIRO)
  # Icons of the tools panel and control bar per frame, beside the same icons from an atlas.
  vt_benchmark(app-ui-icons SOURCES kit/icons/bench/icons_bench.cpp DEPS vt_app_ui)
endif()

if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE kit/icons/tests/display/icons_gl_test.cpp kit/icons/tests/cairo_replay.cpp)
  target_link_libraries(vt_app_ui_display_tests PRIVATE PkgConfig::ICONS_TEST_CAIRO)
endif()
