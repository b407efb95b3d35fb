#pragma once
// Where the caret and selection of each text field stood when it was last active. The toolkit keeps
// the editing state of the active field alone and forgets it when another field is activated; two
// fields read side by side (a caret placed in one note, then in another) each keep their own here.

#include <optional>

#include "ui/toolkit.h"

namespace vt::ui {

/// Positions in characters (scalar values) of the field's text.
struct FieldCaret {
  int cursor = 0;
  int select_start = 0, select_end = 0;
  [[nodiscard]] bool has_selection() const noexcept { return select_start != select_end; }
  friend bool operator==(const FieldCaret&, const FieldCaret&) = default;
};

/// Call right after the text field with toolkit id `field`: when the toolkit holds that field's
/// editing state, it is remembered (as temporary memory, dropped with the interface state).
void remember_caret(Context& ctx, unsigned field);
/// The last remembered caret of `field`, or none when it never held one.
[[nodiscard]] std::optional<FieldCaret> remembered_caret(Context& ctx, unsigned field);

}  // namespace vt::ui
