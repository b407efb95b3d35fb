#pragma once
// The object that keeps the Keyboard Shortcuts dialog's host while the dialog is open: the
// main-window object, which derives from it. The host's functions take it where they take the host
// out of the object and put it back; what else they need of the object is its `AppCore`.
//
// It lives beside `AppCore`, not in the dialog's namespace: the main-window object derives from it,
// and a base there would let an unqualified call over the object find the host's functions.

#include <memory>

#include "app-ui/kit/services.h"
#include "keymap/import/names.h"

namespace vt::app_ui {
class AppCore;
namespace shortcuts_dialog {
class Host;
}

class ShortcutsDialogOwner {
 public:
  ShortcutsDialogOwner(const ShortcutsDialogOwner&) = delete;
  ShortcutsDialogOwner& operator=(const ShortcutsDialogOwner&) = delete;

  /// The same object as the interface core.
  [[nodiscard]] virtual AppCore& shortcuts_core() = 0;
  /// Where the open dialog's host is kept; none while the dialog is closed.
  [[nodiscard]] virtual std::unique_ptr<shortcuts_dialog::Host>& shortcuts_host() = 0;
  /// Keeps the import choices the dialog remembered for the rest of the run.
  virtual void remember_shortcut_import_choices(keymap::import::Remembered choices) = 0;
  /// What the host's file picker is asked for when the dialog imports a shortcut file.
  [[nodiscard]] virtual PickRequest shortcut_import_request() const = 0;

 protected:
  ShortcutsDialogOwner() = default;
  ~ShortcutsDialogOwner() = default;
};

}  // namespace vt::app_ui
