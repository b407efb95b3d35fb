#pragma once
// Ruby: its three sections of the style dialogs (placement and spacing, font and size, when ruby
// is longer than its parent; the colour is kenten.h's with the prefix "ruby"), and the ruby dialog,
// which shows those four on their own over the selection's character attributes ("base") and on OK
// sends one "type.ruby" with the reading in "text" and every edited setting.
//
// The dialog's arguments and its confirm are plain data in the dialogs' library; the body draws
// the font menu, so it lives in the panels' library and is installed by `set_ruby_body`.

#include <span>
#include <string_view>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/style/fields.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs::style_cjk {

inline constexpr std::string_view k_ruby_dialog = "ruby";
inline constexpr float k_ruby_text_width = 260.0f;
inline constexpr float k_ruby_body_width = 560.0f;
inline constexpr float k_ruby_row_height = 330.0f;
inline constexpr float k_ruby_list_width = 190.0f;

/// One row of the "type.ruby" arguments: the dialog's "c." key, the argument and the factor a
/// number is multiplied by (0: the value is sent as it is).
struct RubyArg {
  std::string_view key;
  std::string_view argument;
  double multiplier = 0.0;
};
[[nodiscard]] std::span<const RubyArg> ruby_args() noexcept;

/// "text" (the field as text), then each edited setting of the table in order: numbers times
/// their multiplier as floating point, anything else (null included) copied.
[[nodiscard]] base::json::Value ruby_params(const Dialog& d);
/// OK: "type.ruby" with `ruby_params`; a refusal keeps the dialog open with the error.
[[nodiscard]] Outcome confirm_ruby(AppCore& app, Dialog d);

using RubyBody = void (*)(AppCore&, ui::Context&, Dialog&);
void set_ruby_body(RubyBody body);
/// The "ruby" body (the installed one; empty until then) and confirm.
void add_ruby_body(BodyTable& table);
void add_ruby_confirm(ConfirmTable& table);

// [SECTION] Drawing (the panels' library)
void ruby_placement(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields);
void ruby_font(AppCore& app, ui::Context& ctx, Dialog& d, const style::CharFields& fields);
void ruby_longer(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields);
/// The ruby dialog's body; empty without an active document.
void ruby_dialog(AppCore& app, ui::Context& ctx, Dialog& d);

}  // namespace vt::app_ui::dialogs::style_cjk
