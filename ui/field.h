#pragma once
// The text field of the facade. The toolkit edits text as 16-bit characters: a character past
// U+FFFF (or a byte that is not UTF-8) comes back as U+FFFD once the field is active, which would
// change a name the user never typed into. So the field writes `text` only when the user changed
// it, and a text the toolkit cannot hold unchanged is shown read-only, with a tooltip saying why.

#include <string>
#include <string_view>

#include "ui/toolkit.h"

namespace vt::ui {

inline constexpr std::string_view k_read_only_text_tip =
    "This text holds characters this field cannot edit, so it is shown read-only.";

/// True when the toolkit's field gives `text` back unchanged: valid UTF-8, no NUL and nothing past
/// U+FFFF.
[[nodiscard]] bool field_can_edit(std::string_view text) noexcept;

/// A one-line field over `text`; true (and `text` replaced) only in the frame the user changed it.
/// The characters shown are asked of the context's fonts.
bool text_field(Context& ctx, const char* label, std::string& text);
/// The same field showing `hint` in the placeholder colour while `text` is empty.
bool text_field_hinted(Context& ctx, const char* label, std::string& text, const char* hint);

}  // namespace vt::ui
