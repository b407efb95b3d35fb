# The Keyboard Shortcuts dialog's state and views over the keymap's model. Only its views (view/)
# draw, with the toolkit and the facade's widgets; the state, rows and sets know neither. Its host
# in the interface (host.cpp, review.cpp) is part of the dialogs layer's library.
vt_library(app-ui-shortcuts-view SOURCES dialogs/shortcuts/options.cpp dialogs/shortcuts/text.cpp
          dialogs/shortcuts/state.cpp dialogs/shortcuts/capture.cpp dialogs/shortcuts/rows.cpp
          dialogs/shortcuts/summary.cpp dialogs/shortcuts/sets.cpp dialogs/shortcuts/dialog.cpp
          dialogs/shortcuts/view/draw.cpp dialogs/shortcuts/view/layout.cpp dialogs/shortcuts/view/table.cpp
          dialogs/shortcuts/view/header.cpp dialogs/shortcuts/view/detail.cpp dialogs/shortcuts/view/sets_bar.cpp
          dialogs/shortcuts/view/keyboard.cpp dialogs/shortcuts/view/import_review.cpp
  PUBLIC_DEPS vt_keymap vt_plait_i18n vt_ui)

vt_tests(app-ui-shortcuts-view SOURCES dialogs/shortcuts/tests/options_text_test.cpp dialogs/shortcuts/tests/state_test.cpp
                             dialogs/shortcuts/tests/capture_toolkit_test.cpp dialogs/shortcuts/tests/rows_test.cpp
                             dialogs/shortcuts/tests/summary_test.cpp dialogs/shortcuts/tests/sets_test.cpp
                             dialogs/shortcuts/tests/view_test.cpp
                             dialogs/shortcuts/tests/keyboard_test.cpp dialogs/shortcuts/tests/review_test.cpp
  DEPS vt_app_ui_shortcuts_view ICU::uc fmt::fmt)
vt_benchmark(app-ui-shortcuts-rows SOURCES dialogs/shortcuts/bench/rows_bench.cpp DEPS vt_app_ui_shortcuts_view)
# A frame of the dialog in a headless toolkit, beside a plain clipped table.
vt_benchmark(app-ui-shortcuts-dialog SOURCES dialogs/shortcuts/bench/dialog_frame_bench.cpp DEPS vt_app_ui_shortcuts_view)
