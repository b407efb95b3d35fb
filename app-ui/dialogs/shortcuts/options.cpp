/*
 * Fills the dialog's colours from the toolkit's visuals by position, so the order must match the
 * fields of `DialogStyle`.
 */
#include "app-ui/dialogs/shortcuts/options.h"

namespace vt::keymap::ui {

DialogStyle DialogStyle::from_visuals(const vt::ui::Visuals& v) noexcept {
  return {v.selection_bg, v.warn_fg,  v.weak_text(),     v.selection_bg,  v.selection_bg,
          v.warn_fg,      v.error_fg, v.widgets.active.bg_fill, v.widgets.inactive.bg_fill};
}

}  // namespace vt::keymap::ui
