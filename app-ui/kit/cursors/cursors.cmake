# Tool cursors (cursors/): the painted glyphs and the pointer-elsewhere test in the interface
# library; the system cursors (Adwaita through libXcursor into SDL) in a library of their own that
# the window host links.
target_sources(vt_app_ui PRIVATE kit/cursors/cursors.cpp)

pkg_check_modules(CURSORS_XCURSOR REQUIRED IMPORTED_TARGET xcursor)
# SDL's headers and library without its -D_REENTRANT, as the shell takes them.
pkg_check_modules(CURSORS_SDL2 REQUIRED sdl2)
add_library(vt_app_ui_cursors_system STATIC kit/cursors/system.cpp)
target_include_directories(vt_app_ui_cursors_system PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(vt_app_ui_cursors_system SYSTEM PRIVATE ${CURSORS_SDL2_INCLUDE_DIRS})
target_link_libraries(vt_app_ui_cursors_system PUBLIC vt_ui PRIVATE PkgConfig::CURSORS_XCURSOR ${CURSORS_SDL2_LINK_LIBRARIES})

if(TARGET vt_app_ui_tests)
  target_sources(vt_app_ui_tests PRIVATE kit/cursors/tests/cursors_test.cpp kit/cursors/tests/system_test.cpp)
  target_link_libraries(vt_app_ui_tests PRIVATE vt_app_ui_cursors_system)
endif()

if(TARGET vt_app_ui_display_tests)
  target_sources(vt_app_ui_display_tests PRIVATE kit/cursors/tests/display/system_cursors_test.cpp)
  target_link_libraries(vt_app_ui_display_tests PRIVATE vt_app_ui_cursors_system)
endif()
