/*
 * Holds the controls and value helpers from which the style dialog sections are built. A control
 * reads its current value from the dialog's field, named by a prefix and a key, or else from a
 * base object, and writes the field only after the user acts; the base is never changed. Paragraph
 * controls go through `para_value` and `para_set`, character controls through `CharFields`, and
 * `mixed_check` takes its prefix as an argument. Most of the `bool` functions report whether a
 * field was written, so a caller can react in the same frame. In character fields JSON null stands
 * for the mixed or unset state.
 */
#include "app-ui/dialogs/style/fields.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

std::string field_name(std::string_view prefix, std::string_view key) { return fmt::format("{}{}", prefix, key); }

void label(ui::Context& ctx, std::string_view text) {
  rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text}}, std::string(text));
}

/// Without a field yet the base shows as the field's hint and the field holds no value, so that
/// typing the very value shown still writes the field (the number field reports only changes).
widgets::NumField with_base(widgets::NumField field, const widgets::NumKind& kind, std::optional<double> value,
                            bool has_field) {
  // The hint is formatted by the same kind of number the field uses, so a base value looks like an
  // entered one. A base without a number leaves the field without a hint.
  if (!has_field && value) field.empty_text(kind.format(*value));
  return field;
}

}  // namespace

std::optional<std::size_t> user_combo(ui::Context& ctx, const char* id, const std::string& face,
                                      std::span<const std::string> labels,
                                      const std::function<bool(std::size_t)>& selected, float width) {
  // Forwards to the overload below, which calls the label function only while it draws, so holding
  // `labels` by reference is enough.
  return user_combo(ctx, id, face, labels.size(), [&](std::size_t i) { return labels[i]; }, selected, width);
}

std::optional<std::size_t> user_combo(ui::Context& ctx, const char* id, const std::string& face,
                                      std::size_t count, const std::function<std::string(std::size_t)>& label,
                                      const std::function<bool(std::size_t)>& selected, float width) {
  ImGui::SetNextItemWidth(width);
  std::optional<std::size_t> picked;
  // `EndCombo` may be called only when `BeginCombo` returned true, so a closed combo leaves here
  // with nothing picked.
  if (!ImGui::BeginCombo(id, rtl::Shown(ctx, face).c_str())) return picked;
  for (std::size_t i = 0; i < count; ++i) {
    // All lines use the same "##row" label; the index scope makes them distinct, also when two
    // entries have the same text.
    const ui::scope::Id row{static_cast<int>(i)};
    // The text is drawn apart from the id: a "##" in a user's name neither hides nor renames it.
    const std::string text = label(i);
    // The selectable is placed first and moves the cursor to the next line. The cursor then goes
    // back to draw the text over it, and `after` is restored so that the next entry starts below
    // and not on top of this one.
    const ImVec2 at = ImGui::GetCursorPos();
    if (ImGui::Selectable("##row", selected(i))) picked = i;
    const ImVec2 after = ImGui::GetCursorPos();
    ImGui::SetCursorPos(at);
    rtl::text(ctx, text);
    ImGui::SetCursorPos(after);
  }
  ImGui::EndCombo();
  return picked;
}

std::optional<double> number_of(const Json* v) {
  // A JSON boolean or a number written as text is not a number here and gives nothing, which
  // callers treat like a missing value.
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<Json> para_value(const Dialog& d, const Json& base, std::string_view key) {
  // An existing field wins even if it holds null. The result is then a JSON null and not an empty
  // optional, so callers must still check the type.
  if (const Json* f = d.field(field_name(k_para_prefix, key))) return *f;
  if (base.is_object())
    if (const auto it = base.find(key); it != base.end()) return *it;
  return std::nullopt;
}

Json prefixed_value(const Dialog& d, std::string_view prefix, const Json& base, std::string_view key) {
  if (const Json* f = d.field(field_name(prefix, key))) return *f;
  if (base.is_object())
    if (const auto it = base.find(key); it != base.end()) return *it;
  // Missing and null look the same to the caller, unlike in `para_value`, where the empty optional
  // tells them apart.
  return Json(nullptr);
}

void prefixed_set(Dialog& d, std::string_view prefix, std::string_view key, Json value) {
  d.fields[field_name(prefix, key)] = std::move(value);
}

void para_set(Dialog& d, std::string_view key, Json value) { d.fields[field_name(k_para_prefix, key)] = std::move(value); }

Json CharFields::get(const Dialog& d, std::string_view key) const {
  // The lookup order is the field first, then the base, then null. Null is what `char_check`,
  // `char_choice_in` and `char_number` treat as no definite value.
  if (const Json* f = d.field(field_name(k_char_prefix, key))) return *f;
  if (base.is_object())
    if (const auto it = base.find(key); it != base.end()) return *it;
  return Json(nullptr);
}

void CharFields::set(Dialog& d, std::string_view key, Json value) const {
  d.fields[field_name(k_char_prefix, key)] = std::move(value);
}

// Limits a number in double before converting it, so the cast at the end sees only values strictly
// between the bounds. With 1 and 10 as bounds, 2.5 gives 3, 0.4 gives 1 and 12 gives 10; a value
// that is not finite gives the minimum.
std::uint64_t count_value(double v, std::uint64_t minimum, std::uint64_t maximum) {
  if (!std::isfinite(v)) return minimum;
  const double r = std::round(v);  // halves away from zero
  if (r <= static_cast<double>(minimum)) return minimum;
  if (r >= static_cast<double>(maximum)) return maximum;
  return static_cast<std::uint64_t>(r);
}

// With three states the clicks run from null to true, to false and back to null. With two states
// true becomes false, and anything else, including null, becomes true.
Json char_check_next(const Json& current, bool tristate) {
  if (!tristate) return Json(!(current.is_boolean() && current.get<bool>()));
  if (!current.is_boolean()) return Json(true);
  if (current.get<bool>()) return Json(false);
  return Json(nullptr);
}

// All or nothing: unless the value is an array of exactly four numbers, all sides are zero. One
// bad entry discards the other three, so no half-read set is shown. The order is top, left,
// bottom, right, as `para_sides` lays them out.
Sides sides_of(const std::optional<Json>& v) {
  Sides out{};
  if (!v || !v->is_array() || v->size() != 4) return out;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<double> n = number_of(&(*v)[i]);
    if (!n) return Sides{};
    out[i] = *n;
  }
  return out;
}

bool sides_linked(const Dialog& d, std::string_view key, const Sides& sides) {
  // A stored choice of the user beats the comparison below. Without it, sides are linked if they
  // all lie within `k_sides_equal` of the first one.
  if (const Json* f = d.field(field_name(k_linked_prefix, key)); f && f->is_boolean()) return f->get<bool>();
  return std::ranges::all_of(sides, [&](double s) { return std::abs(s - sides[0]) <= k_sides_equal; });
}

Sides edit_side(Sides sides, std::size_t side, double value, bool linked) {
  // Linked, a 3 entered for the left side turns 1, 1, 1, 1 into 3, 3, 3, 3; unlinked it gives 1,
  // 3, 1, 1. An index beyond the four sides changes nothing in the unlinked case.
  if (linked) sides.fill(value);
  else if (side < sides.size()) sides[side] = value;
  return sides;
}

bool para_check(ui::Context& ctx, Dialog& d, const Json& base, std::string_view key, std::string_view text) {
  const std::optional<Json> v = para_value(d, base, key);
  // A missing or non-boolean value shows as unticked, so the first click stores true.
  bool on = v && v->is_boolean() && v->get<bool>();
  const ui::scope::Id scoped{field_name("ps", key).c_str()};
  const bool changed = ImGui::Checkbox("##check", &on);
  if (changed) para_set(d, key, Json(on));
  if (!text.empty()) {
    ImGui::SameLine();
    label(ctx, text);
  }
  return changed;
}

bool para_count(ui::Context& ctx, Dialog& d, const Json& base, std::string_view key, std::uint64_t minimum,
                std::uint64_t maximum) {
  // Whether the dialog has its own field is asked separately, because `para_value` does not tell
  // where its value came from. The number is passed as the field's value only if it is the
  // dialog's own; otherwise `with_base` shows it as a hint.
  const bool has = d.field(field_name(k_para_prefix, key)) != nullptr;
  const std::optional<Json> v = para_value(d, base, key);
  const std::optional<double> n = v ? number_of(&*v) : std::nullopt;
  const widgets::NumKind kind = widgets::NumKind::number("", 0);
  const widgets::NumField field =
      with_base(widgets::NumField::number(field_name("ps", key), has ? n : std::nullopt, "", 0), kind, n, has)
          .width(k_count_width);
  const widgets::NumOutcome out = field.show_or_clear(ctx);
  // Clearing the entry is not a new value: nothing is written and the field keeps what it had.
  if (out.kind != widgets::NumOutcome::Kind::new_value) return false;
  para_set(d, key, Json(count_value(out.value, minimum, maximum)));
  return true;
}

bool para_measure(ui::Context& ctx, Dialog& d, const Json& base, std::string_view key, geom::Unit unit) {
  const bool has = d.field(field_name(k_para_prefix, key)) != nullptr;
  const std::optional<Json> v = para_value(d, base, key);
  const std::optional<double> n = v ? number_of(&*v) : std::nullopt;
  const widgets::NumKind kind = widgets::NumKind::measure(unit);
  const widgets::NumField field =
      with_base(widgets::NumField::measure(field_name("ps", key), has ? n : std::nullopt, unit), kind, n, has)
          .width(k_measure_width);
  const widgets::NumOutcome out = field.show_or_clear(ctx);
  if (out.kind != widgets::NumOutcome::Kind::new_value) return false;
  // Stored as the number field reports it, without the rounding and limits that `para_count`
  // applies.
  para_set(d, key, Json(out.value));
  return true;
}

bool para_choice(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, std::string_view key,
                 ParaChoices choices, float width) {
  const std::optional<Json> v = para_value(d, base, key);
  const std::string current = v && v->is_string() ? v->get<std::string>() : std::string();
  // Kept apart from `current`, which is also empty for a value that is not text; without this flag
  // such a value would match a choice whose key is empty.
  const bool is_text = v && v->is_string();
  std::vector<std::string> labels;
  labels.reserve(choices.size());
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    labels.emplace_back(i18n::tr(language, choices[i].second));
    if (!chosen && is_text && choices[i].first == current) chosen = i;
  }
  const ui::scope::Id outer{"pschoice"};
  const ui::scope::Id inner{std::string(key).c_str()};
  // A value that matches no choice gives an empty face and no marked line, but it stays stored
  // until the user picks something.
  const std::optional<std::size_t> picked =
      user_combo(ctx, "##choice", chosen ? labels[*chosen] : std::string(), labels,
                 [&](std::size_t i) { return is_text && choices[i].first == current; }, width);
  if (!picked) return false;
  // The untranslated key is stored, never the label, so the value does not depend on the interface
  // language.
  para_set(d, key, Json(std::string(choices[*picked].first)));
  return true;
}

bool para_sides(std::string_view language, ui::Context& ctx, Dialog& d, const Json& base, std::string_view key,
                const SideField& field) {
  Sides sides = sides_of(para_value(d, base, key));
  // Read once before drawing, so the four fields of this frame follow the same state even if the
  // toggle between them is clicked.
  const bool linked = sides_linked(d, key, sides);
  bool changed = false;
  const auto side = [&](std::size_t i) {
    if (const std::optional<double> v = field(fmt::format("ps{}{}", key, i), sides[i])) {
      sides = edit_side(sides, i, *v, linked);
      changed = true;
    }
  };
  const ui::scope::Id grid_id{"pssides"};
  const ui::scope::Id key_id{std::string(key).c_str()};
  // The five columns are label, field, link toggle, label and field. The second row steps over the
  // toggle's column with an extra `TableNextColumn`.
  if (ImGui::BeginTable("##sides", 5, ImGuiTableFlags_SizingFixedFit, {0.0f, 0.0f})) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    label(ctx, i18n::tr(language, "Top:"));
    ImGui::TableNextColumn();
    side(0);
    ImGui::TableNextColumn();
    // True only when linking was just switched on. The top side then spreads to the others,
    // including a value entered this frame, because its field is drawn before the toggle: 2, 5, 5,
    // 5 becomes 2, 2, 2, 2.
    if (link_toggle(language, ctx, d, key, linked)) {
      sides = edit_side(sides, 0, sides[0], true);
      changed = true;
    }
    ImGui::TableNextColumn();
    label(ctx, i18n::tr(language, "Left:"));
    ImGui::TableNextColumn();
    side(1);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    label(ctx, i18n::tr(language, "Bottom:"));
    ImGui::TableNextColumn();
    side(2);
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
    label(ctx, i18n::tr(language, "Right:"));
    ImGui::TableNextColumn();
    side(3);
    ImGui::EndTable();
  }
  // The four sides are stored together, so editing one of them also copies the other three from
  // the base into the field.
  if (changed) para_set(d, key, Json::array({sides[0], sides[1], sides[2], sides[3]}));
  return changed;
}

bool char_check(ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key, std::string_view text) {
  const Json v = fields.get(d, key);
  bool on = v.is_boolean() && v.get<bool>();
  // Decided before the box is drawn, so the flag is popped exactly when it was pushed, whatever
  // the click does to the value.
  const bool mixed = fields.tristate && !v.is_boolean();
  const ui::scope::Id outer{"cs"};
  const ui::scope::Id inner{std::string(key).c_str()};
  if (mixed) ImGui::PushItemFlag(ImGuiItemFlags_MixedValue, true);
  const bool clicked = ImGui::Checkbox("##check", &on);
  if (mixed) ImGui::PopItemFlag();
  // The next state comes from the stored value and not from `on`, since the check box knows only
  // two states.
  if (clicked) fields.set(d, key, char_check_next(v, fields.tristate));
  if (!text.empty()) {
    ImGui::SameLine();
    label(ctx, text);
  }
  return clicked;
}

bool char_number(ui::Context& ctx, Dialog& d, const CharFields& fields, std::string_view key, std::string suffix,
                 double scale, double minimum, double maximum) {
  const bool has = d.field(field_name(k_char_prefix, key)) != nullptr;
  const Json v = fields.get(d, key);
  const std::optional<double> stored = number_of(&v);
  // The scale leads from the stored to the shown number: with a scale of 100, a stored 0.5 shows
  // as 50 and an entered 75 is stored as 0.75. The range given to the field applies to the shown
  // number.
  const std::optional<double> n = stored ? std::optional(*stored * scale) : std::nullopt;
  // Must be built before the field, which takes over `suffix` by move and leaves nothing reliable
  // to read from it.
  const widgets::NumKind kind = widgets::NumKind::number(suffix, 2);
  const widgets::NumField field =
      with_base(widgets::NumField::number(std::string(key), has ? n : std::nullopt, std::move(suffix), 2), kind, n, has)
          .range(minimum, maximum)
          .width(k_char_number_width);
  const widgets::NumOutcome out = field.show_or_clear(ctx);
  if (out.kind == widgets::NumOutcome::Kind::new_value) {
    fields.set(d, key, Json(scale != 0.0 ? out.value / scale : out.value));
    return true;
  }
  // Only a tristate set can store no value; elsewhere an emptied entry leaves the field as it was.
  if (out.kind == widgets::NumOutcome::Kind::cleared && fields.tristate) {
    fields.set(d, key, Json(nullptr));
    return true;
  }
  return false;
}

namespace {
/// `char_choice` whose labels from `translated_from` on are shown as they are (user text).
bool char_choice_in(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields,
                    std::string_view key, CharChoices choices, std::size_t shown_as_is_from) {
  const Json v = fields.get(d, key);
  std::vector<std::string> labels;
  const std::size_t first = fields.tristate ? 1 : 0;
  if (fields.tristate) labels.emplace_back(" ");
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    labels.emplace_back(i < shown_as_is_from ? std::string(i18n::tr(language, choices[i].second)) : choices[i].second);
    if (!chosen && choices[i].first == v) chosen = i;
  }
  const ui::scope::Id outer{"cs"};
  const ui::scope::Id inner{std::string(key).c_str()};
  const std::optional<std::size_t> picked = user_combo(
      ctx, "##choice", chosen ? labels[*chosen + first] : std::string(), labels,
      [&](std::size_t i) { return i < first ? v.is_null() : choices[i - first].first == v; }, k_char_choice_width);
  if (!picked) return false;
  fields.set(d, key, *picked < first ? Json(nullptr) : choices[*picked - first].first);
  return true;
}
}  // namespace

bool char_choice(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields,
                 std::string_view key, CharChoices choices) {
  // Passing the number of choices as the limit means that all labels are translated.
  return char_choice_in(language, ctx, d, fields, key, choices, choices.size());
}

bool char_swatch(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields,
                 std::string_view key, const doc::Document& doc, std::optional<std::string_view> none_label) {
  std::vector<std::pair<Json, std::string>> choices;
  // The line for no swatch, if wanted, comes before the document's swatches, which follow in their
  // own order. The swatch's name serves as both the stored value and the label.
  if (none_label) choices.emplace_back(Json(""), std::string(*none_label));
  for (const color::Swatch& s : *doc.swatches) choices.emplace_back(Json(s.name), s.name);
  // The no-swatch label comes translated and swatch names are user text: neither is translated.
  return char_choice_in(language, ctx, d, fields, key, choices, 0);
}

bool mixed_check(ui::Context& ctx, std::string_view language, Dialog& d, std::string_view prefix, const Json& base,
                 std::string_view key, const std::string& id, bool unset_ticked, std::string_view english) {
  const Json v = prefixed_value(d, prefix, base, key);
  // The starting state decides what the first click on an unset value stores, because the check
  // box flips it: with `unset_ticked` true the click writes false, otherwise it writes true. Null
  // is never written here, so the mixed state cannot be reached again by clicking.
  bool on = v.is_boolean() ? v.get<bool>() : unset_ticked;
  const ui::scope::Id scoped{id.c_str()};
  if (v.is_null()) ImGui::PushItemFlag(ImGuiItemFlags_MixedValue, true);
  const bool clicked = ImGui::Checkbox("##check", &on);
  if (v.is_null()) ImGui::PopItemFlag();
  if (clicked) prefixed_set(d, prefix, key, Json(on));
  ImGui::SameLine();
  text_label(ctx, language, std::string(i18n::tr(language, english)));
  return clicked;
}

void text_label(ui::Context& ctx, std::string_view language, std::string text, std::optional<ui::Premul> colour,
                std::optional<float> size) {
  rtl::WidgetArea a{.context = ctx, .style = {.color = colour.value_or(theme::Tokens::get(ctx).text)},
                    .language = std::string(language)};
  if (size) a.style.size = *size;
  // A left-to-right text is drawn by the toolkit in its current colour and font, which the area's
  // style does not set.
  const ui::Rgba8 c = ui::to_straight(a.style.color);
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(c.r, c.g, c.b, c.a));
  // Without a size no font is pushed and the current one stays in use; the same check guards the
  // pop, so the font stack remains balanced.
  ImFont* font = size ? theme::font(ctx, {"proportional", *size}) : nullptr;
  if (font) ImGui::PushFont(font);
  rtl::label(a, std::move(text));
  if (font) ImGui::PopFont();
  ImGui::PopStyleColor();
}

bool link_toggle(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view key, bool linked) {
  const std::string tip(i18n::tr(language, "Make all settings the same"));
  const ui::scope::Id scoped{field_name(k_linked_prefix, key).c_str()};
  const ui::Response r =
      widgets::icon_toggle_sized(ctx, linked ? "link" : "link-broken", linked, tip, k_link_width, k_link_height);
  if (!r.clicked) return false;
  // The choice is stored in both directions. Unlinking four equal sides would otherwise have no
  // effect, since `sides_linked` would find them equal and report them as linked again.
  d.fields[field_name(k_linked_prefix, key)] = !linked;
  // Reports only the switch to linked, the one case in which the caller has to make the sides
  // equal; unlinking leaves the values alone.
  return !linked;
}

// Builds a paragraph format that names `based_on` as its style and carries the given attributes as
// its own, then lets `resolve_para` combine them into full properties. The format is temporary, so
// neither the styles nor a document is changed.
std::pair<doc::ParaProps, doc::CharProps> style_over(const doc::Styles& styles, std::string_view based_on,
                                                     const doc::ParaAttrs& para, const doc::CharAttrs& chars) {
  doc::ParaFormat format;
  format.style = std::string(based_on);
  format.para = para;
  format.chars = chars;
  return styles.resolve_para(format);
}

}  // namespace vt::app_ui::dialogs::style
