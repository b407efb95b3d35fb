#pragma once
// Load Styles: which paragraph and character styles of another document come in, and how a name
// that the active document defines differently is settled. The opener fills the two lists from
// the source document; the body keeps the choices in the entries' "on" members and in
// "conflicts", and OK sends them as one "style.load".

#include <cstddef>
#include <string_view>

#include "app-ui/dialogs/bodies.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs::style {

/// An entry is loaded unless its "on" is exactly false: an untouched entry counts as chosen.
[[nodiscard]] bool load_entry_chosen(const base::json::Value& entry) noexcept;
/// The names of the chosen entries of `list` that carry a text "name", in list order; an empty
/// array for anything else.
[[nodiscard]] base::json::Value load_chosen_names(const base::json::Value* list);
/// How many chosen entries of "paragraph" and "character" differ from this document's styles.
[[nodiscard]] std::size_t load_chosen_conflicts(const Dialog& d);
/// Sets "on" in every object entry of both lists.
void load_choose_all(Dialog& d, bool on);

void load_styles(AppCore& app, ui::Context& ctx, Dialog& d);

/// "loadStyles".
void add_load_styles_body(BodyTable& table);

}  // namespace vt::app_ui::dialogs::style
