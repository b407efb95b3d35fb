# The interface translations and right-to-left labels, a library of their own below the interface
# library: the catalogue reader, vt_po_compile (po/*.po into static tables at build time), the
# look-ups, and the bidirectional layout through ICU.
find_package(ICU 72 REQUIRED COMPONENTS uc)
add_library(vt_po_reader STATIC kit/i18n/po_reader.cpp)
target_include_directories(vt_po_reader PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vt_po_reader PUBLIC vt_base fmt::fmt)
add_executable(vt_po_compile kit/i18n/po_compile.cpp)
target_link_libraries(vt_po_compile PRIVATE vt_po_reader)

file(GLOB vt_catalogues CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
set(vt_i18n_tables ${CMAKE_CURRENT_BINARY_DIR}/i18n_tables.generated.cpp)
# The compiler runs without leak reports: it is a build step, not the program.
add_custom_command(OUTPUT ${vt_i18n_tables}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:vt_po_compile> ${vt_i18n_tables} ${vt_catalogues}
  DEPENDS vt_po_compile ${vt_catalogues}
  COMMENT "Compiling the interface catalogues")

add_library(vt_app_ui_i18n STATIC kit/i18n/i18n.cpp kit/i18n/locale.cpp kit/rtl/rtl.cpp ${vt_i18n_tables})
target_include_directories(vt_app_ui_i18n PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vt_app_ui_i18n PUBLIC vt_ui vt_base PRIVATE ICU::uc fmt::fmt)
target_link_libraries(vt_app_ui PUBLIC vt_app_ui_i18n)

if(VT_TESTS)
  find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
  add_executable(vt_app_ui_i18n_tests tests/i18n_test.cpp tests/po_reader_test.cpp tests/rtl_test.cpp)
  target_link_libraries(vt_app_ui_i18n_tests PRIVATE vt_app_ui_i18n vt_po_reader vt_alloc_counts ICU::uc ICU::i18n
                        GTest::gtest GTest::gmock GTest::gtest_main rapidcheck)
  target_precompile_headers(vt_app_ui_i18n_tests REUSE_FROM vt_test_pch)
  target_compile_definitions(vt_app_ui_i18n_tests PRIVATE VT_PO_DIR="${PROJECT_SOURCE_DIR}/po"
                             VT_PO_COMPILE="$<TARGET_FILE:vt_po_compile>")
  add_dependencies(vt_app_ui_i18n_tests vt_po_compile)
  gtest_discover_tests(vt_app_ui_i18n_tests TEST_PREFIX "app-ui." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)
endif()

# The table labels for the catalogue template, and the catalogue checks (po/check) as tests.
add_executable(vt_ui_labels kit/i18n/labels_dump.cpp)
target_link_libraries(vt_ui_labels PRIVATE vt_app_ui vt_engine_families vt_images vt_po_reader)
# The faces the interface bakes for each language, for the glyph check.
add_executable(vt_ui_fonts kit/i18n/fonts_dump.cpp)
target_link_libraries(vt_ui_fonts PRIVATE vt_app_ui fmt::fmt)
if(VT_TESTS)
  set(vt_po_check ${PROJECT_SOURCE_DIR}/po/check)
  add_test(NAME app-ui.po.TemplateIsCurrent COMMAND ${vt_po_check} pot $<TARGET_FILE:vt_ui_labels>)
  add_test(NAME app-ui.po.MsgfmtCheck COMMAND ${vt_po_check} msgfmt)
  add_test(NAME app-ui.po.Pofilter COMMAND ${vt_po_check} pofilter)
  add_test(NAME app-ui.po.ChecksCatchTheirFaults COMMAND ${vt_po_check} selftest $<TARGET_FILE:vt_ui_labels>
           $<TARGET_FILE:vt_ui_fonts>)
  add_test(NAME app-ui.po.complete COMMAND ${vt_po_check} complete)
  add_test(NAME app-ui.po.placeholders COMMAND ${vt_po_check} placeholders)
  add_test(NAME app-ui.po.glyphs COMMAND ${vt_po_check} glyphs $<TARGET_FILE:vt_ui_fonts>)
  add_test(NAME app-ui.po.terms COMMAND ${vt_po_check} terms)
  add_test(NAME app-ui.po.HelpersReachTheTemplate COMMAND ${VT_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/tests/po_helpers_test.py)
  set_tests_properties(app-ui.po.TemplateIsCurrent app-ui.po.MsgfmtCheck app-ui.po.Pofilter
                       app-ui.po.ChecksCatchTheirFaults app-ui.po.complete app-ui.po.placeholders
                       app-ui.po.glyphs app-ui.po.terms PROPERTIES SKIP_RETURN_CODE 77)
endif()

# 2,000 look-ups a frame beside glibc's dgettext, and right-to-left layouts cached and afresh.
if(VT_BENCH)
  add_executable(vt_app_ui_i18n_bench bench/i18n_bench.cpp)
  target_link_libraries(vt_app_ui_i18n_bench PRIVATE vt_app_ui_i18n vt_po_reader benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(vt_app_ui_i18n_bench PRIVATE VT_PO_DIR="${PROJECT_SOURCE_DIR}/po")
endif()
