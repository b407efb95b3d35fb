#pragma once
// The keymap's importer of foreign sets behind the dialog's review, planning with the
// application's import options, its remembered choices replaced by the review's.

#include <memory>

#include "keymap/import/plan.h"
#include "app-ui/dialogs/shortcuts/sets.h"

namespace vt::app_ui::shortcuts_dialog {

[[nodiscard]] std::shared_ptr<const keymap::ui::ForeignSet> foreign_for_review(keymap::import::ForeignSet set,
                                                                               keymap::import::Remembered remembered);

}  // namespace vt::app_ui::shortcuts_dialog
