#pragma once
// Kenten Settings and the adornment colour sections (Kenten Color, Ruby Color). The kind shown is
// worked out from the mark character where the stored kind is the default one, since files that
// store only a character leave the kind at "sesameDot"; every other kind is shown as stored.
// The colour sections keep which of fill and stroke they edit in "cjk.{prefix}ColorTarget", a
// bookkeeping field that never becomes an attribute.

#include <optional>
#include <string>
#include <string_view>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/style/fields.h"
#include "base/json.h"
#include "doc/emphasis_marks.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::style_cjk {

inline constexpr std::size_t k_kenten_character_max = 8;
inline constexpr float k_kenten_type_width = 200.0f;
inline constexpr float k_kenten_character_width = 80.0f;
inline constexpr float k_color_list_height = 150.0f;
inline constexpr float k_color_list_width = 280.0f;
inline constexpr float k_text_color_indent = 18.0f;

/// The English label of a kind ("Double Circle" for the bullseye).
[[nodiscard]] std::string_view kenten_label(doc::KentenKind kind) noexcept;
/// The kind to show for a stored "kentenKind" and "kentenCharacter" (any JSON values).
[[nodiscard]] doc::KentenKind shown_kind(const base::json::Value& kind, const base::json::Value& character);
/// Stores the Kenten Type choice: none switches marks off and keeps kind and character; a kind
/// switches them on and, but for Custom, sets the kind's mark as the character.
void pick_kenten(Dialog& d, const style::CharFields& fields, std::optional<doc::KentenKind> kind);
/// A typed mark: control characters (below 32, 127 to 159) removed, then cut after 8 characters.
[[nodiscard]] std::string kenten_character_typed(std::string_view typed);

/// "cjk." + prefix + "ColorTarget".
[[nodiscard]] std::string color_target_field(std::string_view prefix);
/// Whether the prefix's colour section edits the stroke ("stroke" stored; anything else is fill).
[[nodiscard]] bool edits_stroke(const Dialog& d, std::string_view prefix);
/// The overprint value after a click that left the box `ticked`: "on"/"auto" without the tri-state
/// flag; with it not set → "on" → "auto" → null.
[[nodiscard]] base::json::Value overprint_next(const base::json::Value& current, bool ticked, bool tristate);

void kenten(AppCore& app, ui::Context& ctx, Dialog& d, const style::CharFields& fields);
void adornment_color(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields,
                     const doc::Document& doc, std::string_view prefix);
bool overprint_check(ui::Context& ctx, Dialog& d, const style::CharFields& fields, std::string_view key,
                     std::string_view label);

}  // namespace vt::app_ui::dialogs::style_cjk
