/*
 * Builds the application's import options around the remembered choices and passes them, with the
 * foreign set, to the function of the same name in `keymap::ui`.
 */
#include "app-ui/dialogs/shortcuts/review.h"

#include <utility>

#include "app-ui/commands/shortcut_import/import.h"

namespace vt::app_ui::shortcuts_dialog {

std::shared_ptr<const keymap::ui::ForeignSet> foreign_for_review(keymap::import::ForeignSet set,
                                                                 keymap::import::Remembered remembered) {
  return keymap::ui::foreign_for_review(std::move(set), shortcut_import::import_options(std::move(remembered)));
}

}  // namespace vt::app_ui::shortcuts_dialog
