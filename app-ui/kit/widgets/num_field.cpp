/*
 * Shows an editable number or length and turns a frame's typing, stepping, preset picking or
 * clearing into a `NumOutcome`. `show_or_clear` reads the kept text and focus record from the
 * context's memory, senses the buttons, runs the ImGui editor, then commits once the focus has
 * left. Typed text passes through `parse_edited` to `NumKind::parse`, and typed or stepped values
 * are clamped. The memory must be read before the editor runs and written after it, because losing
 * the focus shows only as a difference between the two states.
 */
#include "app-ui/kit/widgets/num_field.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <charconv>
#include <utility>
#include <cmath>

#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/widgets/surface_internal.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/field.h"
#include "ui/memory.h"
#include "ui/mirror.h"
#include "ui/scopes.h"

namespace vt::app_ui::widgets {

namespace {

// The result is a view into the caller's characters, so it must not outlive them. Blanks are the
// space and the ASCII controls from tab to carriage return.
std::string_view trim(std::string_view s) noexcept {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool kept_in_number(char c) noexcept {
  return (c >= '0' && c <= '9') || c == ' ' || c == '(' || c == ')' || c == '*' || c == '+' || c == '-' ||
         c == '.' || c == '/';
}

/// The typographic minus, times and division signs as the ASCII operators they stand for: dropped
/// with the other non-ASCII characters, "−5" would commit 5.
std::string ascii_operators(std::string_view text) {
  static constexpr std::pair<std::string_view, char> k_signs[] = {
      {"\xE2\x88\x92", '-'}, {"\xC3\x97", '*'}, {"\xC3\xB7", '/'}};
  std::string out;
  out.reserve(text.size());
  // The loop header does not advance `i`: a matched sign skips all its bytes, anything else one
  // byte. Near the end `substr` is cut short, so an incomplete sign does not match and is copied
  // as it is.
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [sign, ascii] : k_signs) {
      if (text.substr(i, sign.size()) == sign) {
        out.push_back(ascii);
        i += sign.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

// The signs must become ASCII before the filter runs, which would drop their bytes. "50%" is
// filtered to "50", and a text with nothing left gives none.
std::optional<double> parse_number(std::string_view typed) {
  const std::string text = ascii_operators(typed);
  // A decimal comma would be dropped with the letters and read ten times too large.
  if (text.find(',') != std::string::npos) return std::nullopt;
  // 1.
  std::string kept;
  for (char c : text)
    if (kept_in_number(c)) kept.push_back(c);
  // 2., 3.
  const std::string_view rest = trim(kept);
  if (auto v = geom::parse_measure(rest, geom::Unit::points)) return *v;
  // 4.
  double v = 0.0;
  // `from_chars` stops at the first character it can't use, so the end check refuses a text read
  // only in part. Overflow arrives as an error code.
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// With 2 decimals, 2.5 goes from "2.50" to "2.5" and 3 from "3.00" to "3". Zeros are stripped only
// after a point is found, or 100 with no decimals would end as "1". With 1 decimal, -0.04 becomes
// "-0.0", then "-0", then "0".
std::string format_number(double value, const NumKind::Number& n) {
  // 1. Correctly rounded, as the C library's "%.*f" writes it.
  std::string s = fmt::format("{:.{}f}", value, n.decimals);
  // 2.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // 3.
  if (s == "-0") s = "0";
  // 4.
  return s + n.suffix;
}

/// Whether the editor held the keyboard focus at the end of the toolkit frame `frame`.
struct EditorFocus {
  int frame = -1;
  // Whether the field was already being edited when this frame began, kept so that a second
  // showing in the same frame gets the same answer.
  bool at_start = false;
  bool focused = false;
};

// Carries the text to the ImGui callback through its user data pointer; null leaves the editor's
// buffer alone. The string must live until the editor call returns.
struct Replacement {
  const std::string* text = nullptr;
};

/// Puts a stepped value's text into the editor the user keeps typing in.
int replace_text(ImGuiInputTextCallbackData* data) {
  const auto* r = static_cast<const Replacement*>(data->UserData);
  // An active ImGui editor works on its own copy of the text, so changing the caller's string
  // would not show. The callback edits that copy directly.
  if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && r && r->text) {
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, r->text->data(), r->text->data() + r->text->size());
  }
  return 0;
}

// Shift is let through because it selects the larger step. Arrows with Ctrl, Alt or Command stay
// in the input for others.
bool plain_or_shift(const ui::Modifiers& m) noexcept { return !m.ctrl && !m.alt && !m.command; }

/// The frame's Up and Down presses, taken out of the input so that nothing else acts on them:
/// +1 or -1 each, with whether Shift was held.
std::vector<std::pair<int, bool>> take_arrows(ui::Context& ctx) {
  std::vector<std::pair<int, bool>> steps;
  std::erase_if(ctx.input_events(), [&](const ui::InputEvent& e) {
    const auto* key = std::get_if<ui::event::Key>(&e);
    if (!key || (key->key != "ArrowUp" && key->key != "ArrowDown") || !plain_or_shift(key->modifiers)) return false;
    // A release is removed like its press but adds no step, so one press and release moves the
    // value once.
    if (key->pressed) steps.emplace_back(key->key == "ArrowUp" ? 1 : -1, key->modifiers.shift);
    return true;
  });
  return steps;
}

}  // namespace

// [SECTION] NumKind

std::optional<double> NumKind::parse(std::string_view text) const {
  // A length keeps its letters, since they may name a unit; only the typographic signs are
  // replaced. The character filter is for plain numbers alone.
  if (const auto* m = std::get_if<Measure>(&kind)) {
    const auto v = geom::parse_measure(ascii_operators(text), m->unit);
    if (!v) return std::nullopt;
    return *v;
  }
  return parse_number(text);
}

std::string NumKind::format(double value) const {
  if (const auto* m = std::get_if<Measure>(&kind)) return geom::format_measure(value, m->unit);
  return format_number(value, std::get<Number>(kind));
}

// The step is in points whatever the unit shown, because a measure's value is held in points. A
// centimetre field therefore moves by one millimetre, converted to points.
double NumKind::default_step() const noexcept {
  const auto* m = std::get_if<Measure>(&kind);
  if (!m) return 1.0;
  switch (m->unit) {
    case geom::Unit::millimeters:
    case geom::Unit::centimeters:
    case geom::Unit::q:
    case geom::Unit::ha: return geom::to_pt(geom::Unit::millimeters, 1.0);
    case geom::Unit::inches:
    case geom::Unit::inches_decimal: return 4.5;
    default: return 1.0;
  }
}

// [SECTION] NumField

NumField NumField::number(std::string id, std::optional<double> value, std::string suffix, std::uint16_t decimals) {
  return NumField(std::move(id), value, NumKind::number(std::move(suffix), decimals));
}

NumField NumField::measure(std::string id, std::optional<double> value, geom::Unit unit) {
  return NumField(std::move(id), value, NumKind::measure(unit));
}

// `std::clamp` is undefined when the minimum exceeds the maximum. Without a call to `range`, the
// limits are those of `double` and leave finite values alone.
double NumField::clamp(double v) const noexcept { return std::clamp(v, min_, max_); }

std::string NumField::shown_value(double value) const {
  std::string s = kind_.format(value);
  return parens_ ? "(" + s + ")" : s;
}

// Undoes what `shown_value` adds: "(12.5)" reads as 12.5. The outer parentheses go whether or not
// the setting is on.
std::optional<double> NumField::parse_edited(std::string_view text) const {
  std::string_view s = trim(text);
  while (!s.empty() && s.front() == '(') s.remove_prefix(1);
  while (!s.empty() && s.back() == ')') s.remove_suffix(1);
  return kind_.parse(s);
}

NumOutcome NumField::commit(std::string_view edited) const {
  // 2.
  if (const std::optional<double> v = parse_edited(edited)) {
    // The clamp comes before the comparison: with a range of 0 to 10 and a value of 10, typing 15
    // gives 10 and so reports nothing.
    const double c = clamp(*v);
    // With parentheses on, a text that no longer starts with "(" is reported as a new value even
    // when the number is the same.
    const bool kept_parens = !parens_ || trim(edited).starts_with('(');
    if (value_ && std::abs(c - *value_) <= k_same_value && kept_parens) return {};
    return {NumOutcome::Kind::new_value, c};
  }
  // 3.
  if (trim(edited).empty() && value_) return {NumOutcome::Kind::cleared, 0.0};
  // Text that does not read, or an empty text where there was no value, changes nothing.
  return {};
}

// From 5 with a step of 1, Shift and down give 5 - 10 = -5, which a range starting at 0 turns into
// 0.
double NumField::stepped(double base, int direction, bool shift) const noexcept {
  return clamp(base + step_or_default() * direction * (shift ? 10.0 : 1.0));
}

NumOutcome NumField::show_or_clear(ui::Context& ctx) const {
  if (!ui::in_pass(ctx)) return {};
  // 1.
  detail::Surface s(ctx);
  const theme::Tokens& t = s.tokens;
  const bool enabled = enabled_ && detail::layout_enabled();
  ImGuiWindow* window = s.window;
  // Fields without an id share this fallback, so two of them under the same ImGui id scope would
  // also share their kept text.
  const std::string_view id_text = id_.empty() ? std::string_view("##num") : std::string_view(id_);
  const ui::WidgetId field = window->GetID(id_text.data(), id_text.data() + id_text.size());
  // This must equal the id ImGui gives the "##te" editor below, as the focus test compares it with
  // the active id. Renaming one without the other would stop edits from being committed.
  const ui::WidgetId editor = detail::combine(field, "##te");
  ui::Memory& memory = ctx.memory();
  const ui::MemoryId text_key{field};
  const ui::MemoryId focus_key = ui::MemoryId{editor}.with(0x666f637573);

  // 2.
  const ImVec2 at = window->DC.CursorPos;
  const ui::Rect bb{{at.x, at.y}, {at.x + width_, at.y + k_field_height}};
  ui::scope::Group group;

  // 3.
  const int frame = ImGui::GetFrameCount();
  const EditorFocus* before = memory.temporary<EditorFocus>(focus_key);
  // Editing means the editor ended the previous frame with the focus, or that an earlier showing
  // in this frame found it so. A field left out for a whole frame no longer counts as being
  // edited.
  const bool editing =
      before && ((before->frame + 1 == frame && before->focused) || (before->frame == frame && before->at_start));
  std::optional<std::string> edited;
  if (const std::string* kept = memory.temporary<std::string>(text_key)) edited = *kept;

  // Several sources may set this in one frame, and the last wins: spinner, arrow keys, commit,
  // then preset.
  std::optional<double> produced;
  bool cleared = false;
  const bool shift = ImGui::GetIO().KeyShift;
  const ui::Premul chevron_colour = enabled ? t.icon : t.text_disabled;

  // 4.
  float text_left = bb.min.x, text_right = bb.max.x;
  if (spinner_) {
    const ui::Rect column{bb.min, {bb.min.x + k_field_button, bb.max.y}};
    s.painter.fill_rect(column, t.field_bg);
    const float mid = (bb.min.y + bb.max.y) * 0.5f;
    const ui::WidgetId spin = detail::combine(field, "spin");
    // The upper half steps up and the lower half down; the direction also goes into the id, so
    // that each half senses its own clicks.
    for (const int direction : {1, -1}) {
      const ui::Rect half = direction > 0 ? ui::Rect{column.min, {column.max.x, mid}}
                                          : ui::Rect{{column.min.x, mid}, column.max};
      const ui::Response r = detail::sense_click(ctx, detail::combine(spin, direction), half, enabled);
      if (enabled && r.hovered)
        s.painter.fill_rect({{half.min.x + 1, half.min.y + 1}, {half.max.x - 1, half.max.y - 1}}, t.hover_bg);
      s.chevron({(half.min.x + half.max.x) * 0.5f, (half.min.y + half.max.y) * 0.5f}, 1.5f, direction < 0,
                chevron_colour);
      // The spinner starts from the caller's value, or 0 without one, and not from text still
      // being typed.
      if (enabled && r.clicked) produced = stepped(value_.value_or(0.0), direction, shift);
    }
    text_left = column.max.x;
  }
  // 5.
  ui::Response presets_button;
  const bool has_presets = !presets_.empty();
  if (has_presets) {
    const ui::Rect button{{bb.max.x - k_field_button, bb.min.y}, bb.max};
    presets_button = detail::sense_click(ctx, detail::combine(field, "presets"), button, enabled);
    s.painter.fill_rect(button, enabled && presets_button.hovered ? t.hover_bg : t.field_bg);
    s.chevron({(button.min.x + button.max.x) * 0.5f, (button.min.y + button.max.y) * 0.5f}, 2.0f, true,
              chevron_colour);
    text_right = button.min.x;
  }
  // 6.
  s.painter.fill_rect({{text_left, bb.min.y}, {text_right, bb.max.y}}, editing ? k_editing_bg : t.field_bg);

  // While editing, the arrow keys step from the text typed so far.
  std::optional<std::string> replacement;
  if (editing && enabled) {
    // The presses are taken only while editing, and before the editor runs. Each starts from the
    // text the last one left, so two Up presses on "5" with a step of 1 give 7. Text that does not
    // read falls back to the caller's value, then to 0.
    for (const auto& [direction, with_shift] : take_arrows(ctx)) {
      std::optional<double> base = edited ? parse_edited(*edited) : std::nullopt;
      const double v = stepped(base.value_or(value_.value_or(0.0)), direction, with_shift);
      produced = v;
      edited = shown_value(v);
      replacement = edited;
    }
  }

  // 7.
  const std::string shown = edited ? *edited : value_ ? shown_value(*value_) : std::string();
  const std::string hint = !value_ && empty_text_ ? *empty_text_ : std::string();
  const bool can_edit = ui::field_can_edit(shown);
  ctx.want_glyphs(shown);
  ctx.want_glyphs(hint);
  // The editor writes into this copy, leaving `shown` to compare with afterwards.
  std::string buffer = shown;
  bool typed = false;
  {
    ImGui::SetCursorScreenPos({text_left + 5.0f, bb.min.y + 1.0f});
    // A field 72 wide with both buttons has text from 18 to 54, leaving 53 - 23 = 30 for the
    // editor. The floor of 1 matters because ImGui gives zero and negative widths other meanings.
    ImGui::SetNextItemWidth(std::max(1.0f, text_right - 1.0f - (text_left + 5.0f)));
    ImFont* font = theme::font(ctx, {ui::k_proportional, 11.0f});
    ui::scope::Font pushed(font ? font : ImGui::GetFont());
    const float pad_y = std::max(0.0f, (k_field_height - 2.0f - ImGui::GetFontSize()) * 0.5f);
    ui::scope::StyleVar vars(ImGuiStyleVar_FramePadding, ImVec2(0.0f, pad_y));
    vars.push(ImGuiStyleVar_FrameBorderSize, 0.0f).push(ImGuiStyleVar_FrameRounding, 0.0f);
    const ui::Premul text_colour = editing ? k_editing_text : enabled ? t.text : t.text_disabled;
    // The frame colours are transparent so that ImGui does not cover the background painted above.
    ui::scope::StyleColor colours(ImGuiCol_FrameBg, 0);
    colours.push(ImGuiCol_FrameBgHovered, 0).push(ImGuiCol_FrameBgActive, 0);
    colours.push(ImGuiCol_Text, detail::vertex(text_colour)).push(ImGuiCol_TextDisabled, detail::vertex(t.text_muted));
    // Makes `field` the direct parent of the editor's id, whatever ids the window has pushed;
    // `editor` was computed on that basis.
    ImGui::PushOverrideID(field);
    ImGui::PushItemFlag(ImGuiItemFlags_Disabled, !enabled);
    Replacement r{replacement ? &*replacement : nullptr};
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackAlways | (can_edit ? 0 : ImGuiInputTextFlags_ReadOnly);
    {
      const ui::mirror::Keep whole(ctx);
      rtl::FieldFace face(ctx, "##te", buffer);
      typed = ImGui::InputTextWithHint("##te", rtl::Shown(ctx, hint).c_str(), &buffer, flags, replace_text, &r);
      face.paint();
    }
    if (!can_edit && ImGui::IsItemHovered()) rtl::tooltip(ctx, ui::k_read_only_text_tip);
    ImGui::PopItemFlag();
    ImGui::PopID();
  }
  ui::access::Node node{editor, ui::access::Role::text_field, name_ ? *name_ : id_};
  if (value_) node.value = *value_;
  node.enabled = enabled;
  node.labelled_by = labelled_by_;
  ui::access::publish(ctx, std::move(node));

  // The text kept while editing, and the commit when the editor lets the focus go.
  const bool focused = ImGui::GetActiveID() == editor;
  memory.set_temporary(focus_key, EditorFocus{frame, editing, focused});
  // The text stays as it was until the user changes it.
  if (typed && buffer != shown) edited = buffer;
  if (focused) {
    if (edited) memory.set_temporary(text_key, *edited);
  } else {
    // Escape skips the commit and the kept text is dropped below, so the field shows the caller's
    // value again. Steps already returned for arrow keys are not taken back.
    if (editing && edited && !ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
      const NumOutcome c = commit(*edited);
      if (c.kind == NumOutcome::Kind::cleared) cleared = true;
      if (c.kind == NumOutcome::Kind::new_value) produced = c.value;
    }
    memory.remove(text_key);
  }

  // 8.
  s.painter.stroke_rect(bb, 1.0f, editing ? k_editing_outline : t.control_border, ui::StrokeAlign::inside);
  if (spinner_) s.painter.line({text_left, bb.min.y}, {text_left, bb.max.y}, 1.0f, t.control_border);
  if (has_presets) s.painter.line({text_right, bb.min.y}, {text_right, bb.max.y}, 1.0f, t.control_border);

  // The presets list.
  if (has_presets && enabled) {
    // The list hangs from the whole field, while its popup id still comes from the button.
    ui::Response anchor = presets_button;
    anchor.rect = bb;
    ui::combo::Menu menu = ui::combo::Menu::with_popup(ctx, ui::combo::popup_id(presets_button.id), anchor);
    menu.width(width_);
    if (presets_button.clicked && !menu.is_open(ctx)) menu.open(ctx);
    (void)menu.show(
        ctx, [] {},
        [&] {
          if (empty_text_) ctx.want_glyphs(*empty_text_);
          // Picking the empty entry counts as clearing only when there is a value to clear.
          if (empty_text_ && ImGui::Selectable(rtl::Shown(ctx, *empty_text_).c_str(), !value_) && value_)
            cleared = true;
          for (std::size_t i = 0; i < presets_.size(); ++i) {
            // A preset is returned exactly as given, neither clamped nor rounded to its label.
            const double p = presets_[i];
            const std::string label = kind_.format(p);
            ctx.want_glyphs(label);
            // Scoping by index keeps two presets apart when they format to the same label.
            ui::scope::Id scoped{int(i)};
            if (ImGui::Selectable(rtl::Shown(ctx, label).c_str(),
                                  value_ && std::abs(*value_ - p) <= k_same_value))
              produced = p;
          }
        },
        nullptr);
  }
  if (produced && !focused) memory.remove(text_key);

  // The editor has moved the cursor, so it goes back to the start and one item of the exact field
  // size is claimed for the layout.
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy({width_, k_field_height});
  // Clearing wins over a value produced in the same frame.
  if (cleared) return {NumOutcome::Kind::cleared, 0.0};
  if (produced) return {NumOutcome::Kind::new_value, *produced};
  return {};
}

std::optional<double> NumField::show(ui::Context& ctx) const {
  const NumOutcome o = show_or_clear(ctx);
  if (o.kind == NumOutcome::Kind::new_value) return o.value;
  return std::nullopt;
}

std::optional<double> number(ui::Context& ctx, std::string id, std::optional<double> value, std::string suffix,
                             std::uint16_t decimals, float width) {
  // The setters return a reference to the temporary field, so the chain must end in `show` within
  // this one expression.
  return NumField::number(std::move(id), value, std::move(suffix), decimals).width(width).show(ctx);
}

std::optional<double> spin_number(ui::Context& ctx, std::string id, std::optional<double> value, std::string suffix,
                                  std::uint16_t decimals, float width) {
  return NumField::number(std::move(id), value, std::move(suffix), decimals).width(width).spinner().show(ctx);
}

std::optional<double> measure(ui::Context& ctx, std::string id, std::optional<double> value, geom::Unit unit,
                              float width) {
  return NumField::measure(std::move(id), value, unit).width(width).show(ctx);
}

std::optional<double> spin_measure(ui::Context& ctx, std::string id, std::optional<double> value, geom::Unit unit,
                                   float width) {
  // No step is set, so the unit decides: one click in an inch field adds 4.5 points, or 45 with
  // Shift.
  return NumField::measure(std::move(id), value, unit).width(width).spinner().show(ctx);
}

}  // namespace vt::app_ui::widgets
