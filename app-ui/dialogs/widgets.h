#pragma once
// The field widgets dialog bodies are written from: each is bound to one field of the working
// dialog by its key, reads the field every frame through the dialog's readers and, in the frame
// the user changes the control, writes the whole new value back. Labels go through the
// right-to-left aware label of the interface.
//
// A text field the user is typing in keeps the toolkit's own copy of its text; when the field's
// value changes from outside meanwhile (a script's "ui.dialog.set", another widget), the copy is
// dropped so that the new value shows. What the widget last saw of each field sits in the
// temporary memory under "dialog_widget" combined with the field key.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/dialog.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs::widgets {

/// One entry of a combo box: the stored value and the label shown.
struct Entry {
  std::string value;
  std::string label;
};
/// One section of a sectioned dialog: its id and its English label.
struct Section {
  std::string id;
  std::string label;
};

/// Points wide of every combo box.
inline constexpr float k_combo_width = 170.0f;
/// The grey a colour field shows for a missing or malformed value.
inline constexpr int k_unset_grey = 128;

/// A check box showing `Dialog::b`; a click stores the flag. True when it changed.
bool check(ui::Context& ctx, Dialog& d, std::string_view key, std::string_view label);
/// A one-line text edit `width` points wide showing `Dialog::s`; every change stores the text.
bool text_field(ui::Context& ctx, Dialog& d, std::string_view key, float width);
/// The same showing `hint` in the muted colour while the field is empty.
bool hinted_field(ui::Context& ctx, Dialog& d, std::string_view key, float width, const std::string& hint);
/// The same with an accessible name.
bool text_field_named(ui::Context& ctx, Dialog& d, std::string_view key, float width, std::string_view name);
/// A text edit like `text_field`; on losing the keyboard focus a length that reads (a text in the
/// dialog's unit, a number in points) is written back formatted in the dialog's unit.
bool measure_field(ui::Context& ctx, Dialog& d, std::string_view key, float width);
/// The normalisation `measure_field` makes on focus loss; nothing when the field does not read.
[[nodiscard]] std::optional<std::string> normalised_measure(const Dialog& d, std::string_view key);
/// A combo box `width` points wide whose face shows the label of the entry holding the field's
/// text (or the raw text when none does); picking a line stores its value.
bool combo(ui::Context& ctx, Dialog& d, std::string_view key, const std::vector<Entry>& entries,
           float width = k_combo_width);
/// `combo` with every label translated into `language`; the values stay as they are.
bool translated_combo(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view key,
                      const std::vector<Entry>& entries, float width = k_combo_width);
/// A radio button `label` (translated by the caller) under the identity `id`; true when clicked.
bool radio(ui::Context& ctx, std::string_view language, std::string_view id, std::string_view label, bool selected);
/// A section heading: 6 points of space, then `text` in 12-point semibold.
void heading(ui::Context& ctx, std::string_view language, std::string_view text);
/// The field as red, green and blue 0 to 255: mid grey unless it is an array of exactly three
/// whole numbers in that range.
[[nodiscard]] std::array<int, 3> color_of(const Dialog& d, std::string_view key);
/// An sRGB colour button over `color_of`; a pick stores the three components.
bool color_field(ui::Context& ctx, Dialog& d, std::string_view key);
/// The caption in 12-point semibold, then `content` in a 1-point frame with an 8-point margin.
void group_box(ui::Context& ctx, std::string_view language, std::string_view caption, const std::function<void()>& content);
/// The sections of a sectioned dialog, one selectable line each in a scroll area; picking one
/// stores its id in "section". The CJK sections are added by the style dialogs' module.
bool section_list(std::string_view language, ui::Context& ctx, Dialog& d, bool cjk_features,
                  const std::vector<Section>& sections);
/// A caption that never wraps.
void caption_right(ui::Context& ctx, std::string_view language, std::string_view caption);
/// A 16-point "info" icon whose tooltip (and accessible description) is `explanation`.
void info_icon(ui::Context& ctx, std::string_view explanation);

/// `text` without its trailing colons, ASCII or full width (U+FF1A).
[[nodiscard]] std::string without_colons(std::string text);
/// The label of a style setting in a style summary, translated, without trailing colons (ASCII
/// or full width).
[[nodiscard]] std::string setting_label(std::string_view language, std::string_view key);
/// The display text of a setting's value in a style summary.
[[nodiscard]] std::string setting_text(const base::json::Value& value);

}  // namespace vt::app_ui::dialogs::widgets
