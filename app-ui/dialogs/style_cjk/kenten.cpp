/*
 * Draws the kenten section and the colour section that kenten and ruby share, and holds the rules
 * that turn stored fields into what these controls show and back. A mark is spread over three
 * fields: whether it is on, its kind and its character. `shown_kind` combines the last two for
 * display, and `pick_kenten` writes them together so that they agree. The colour section first
 * reads from the dialog whether fill or stroke is being edited, then builds its field names from
 * that and a prefix. Values are read again on each frame.
 */
#include "base/json.h"

#include "app-ui/dialogs/style_cjk/kenten.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style/char_sections.h"
#include "app-ui/dialogs/style_cjk/fields.h"
#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/kit/rtl/shown.h"
#include "base/enum_names.h"
#include "base/translatable.h"
#include "base/utf8.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "ui/access.h"
#include "ui/field.h"
#include "ui/scopes.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dialogs::style_cjk {
namespace {

using Json = base::json::Value;
using doc::KentenKind;

// The order has to follow the values of `KentenKind`: labels are looked up by the kind's number,
// and the type combo casts a position in this list back to a kind. "Custom" stays last because it
// is also the fallback for an unknown number. The texts are English keys, translated when drawn.
constexpr std::array<std::string_view, 11> k_labels = {
    TR_NOOP("Sesame Dot"),         TR_NOOP("White Sesame Dot"), TR_NOOP("Fisheye"),        TR_NOOP("Black Circle"),
    TR_NOOP("Small Black Circle"), TR_NOOP("Double Circle"),    TR_NOOP("Black Triangle"), TR_NOOP("White Triangle"),
    TR_NOOP("White Circle"),       TR_NOOP("Small White Circle"), TR_NOOP("Custom")};

const std::vector<std::pair<Json, std::string>>& positions() {
  // Built once, on first use, and then shared by every frame. It therefore holds the English text
  // and leaves translation to the drawing code, so a change of language needs no rebuild.
  static const std::vector<std::pair<Json, std::string>> c{{Json("aboveRight"), TR_NOOP("Above/Right")},
                                                          {Json("belowLeft"), TR_NOOP("Below/Left")}};
  return c;
}
const std::vector<std::pair<Json, std::string>>& alignments() {
  static const std::vector<std::pair<Json, std::string>> c{{Json("center"), TR_NOOP("Centered")},
                                                          {Json("start"), TR_NOOP("Left/Top")}};
  return c;
}

std::optional<KentenKind> kind_of(const Json& v) {
  // A value that is no string and a name not in the table both give no kind; `shown_kind` then
  // decides by the character.
  if (!v.is_string()) return std::nullopt;
  const std::string& name = v.get_ref<const std::string&>();
  for (const auto& e : doc::k_kenten_kind_names)
    if (e.name == name) return e.value;
  return std::nullopt;
}

std::string_view kind_name(KentenKind kind) {
  for (const auto& e : doc::k_kenten_kind_names)
    if (e.value == kind) return e.name;
  return "custom";
}

bool selectable_label(ui::Context& ctx, std::string_view id, const std::string& text, bool selected) {
  // The selectable below has the same label each time, so `id` has to differ between labels in one
  // window.
  const ui::scope::Id scoped{std::string(id).c_str()};
  const ImVec2 size = ImGui::CalcTextSize(text.c_str());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The selectable has a hidden label and takes exactly the size of the text. The text is painted
  // over it afterwards, so that it lies on top of the highlight.
  const bool clicked = ImGui::Selectable("##sel", selected, 0, size);
  // `GetItemID` refers to the last item, so this has to stay directly after the selectable.
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = text,
                            .selected = selected});
  control::add_shown_field(ctx, id, {{at.x, at.y}, {at.x + size.x, at.y + size.y}});
  ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
  return clicked;
}

}  // namespace

std::string_view kenten_label(KentenKind kind) noexcept {
  // A negative number becomes a very large one in this cast, so the single comparison below covers
  // both ends of the range.
  const auto i = static_cast<std::size_t>(kind);
  return i < k_labels.size() ? k_labels[i] : k_labels.back();
}

KentenKind shown_kind(const Json& kind, const Json& character) {
  // 3.
  const std::optional<KentenKind> stored = kind_of(kind);
  // Any kind but the sesame dot settles the matter, so a stored custom kind stays custom even when
  // its character equals a built-in mark. A stored sesame dot, like a missing kind, is checked
  // against the character first.
  if (stored && *stored != KentenKind::sesame_dot) return *stored;
  const std::string text = character.is_string() ? character.get<std::string>() : std::string();
  if (text.empty() || text == doc::mark(KentenKind::sesame_dot)) return KentenKind::sesame_dot;
  // Visits the kinds numbered below `custom`, which therefore has to come after all kinds that
  // have a mark of their own. A kind without a mark never equals the text.
  for (std::size_t i = 0; i < static_cast<std::size_t>(KentenKind::custom); ++i) {
    const auto k = static_cast<KentenKind>(i);
    if (doc::mark(k) == text) return k;
  }
  // A character that belongs to no built-in kind can only have been entered by hand.
  return KentenKind::custom;
}

void pick_kenten(Dialog& d, const style::CharFields& fields, std::optional<KentenKind> kind) {
  // Switching off writes this one field. Kind and character keep their values, so they are still
  // there if the mark is switched on again elsewhere.
  if (!kind) {
    fields.set(d, "kenten", Json(false));
    return;
  }
  fields.set(d, "kenten", Json(true));
  fields.set(d, "kentenKind", Json(std::string(kind_name(*kind))));
  // A kind without a fixed mark leaves the character alone, so changing from a built-in kind to
  // such a kind starts from the previous mark.
  if (const std::optional<std::string_view> m = doc::mark(*kind)) fields.set(d, "kentenCharacter", Json(std::string(*m)));
}

std::string kenten_character_typed(std::string_view typed) {
  std::string out;
  // Counts kept code points, not bytes, so a three-byte CJK character uses up one place of the
  // limit.
  std::size_t chars = 0;
  for (std::size_t at = 0; at < typed.size() && chars < k_kenten_character_max;) {
    const base::utf8::Decoded c = base::utf8::decode(typed, at);
    // A decoded length of 0 is taken as 1, since the loop would otherwise never advance.
    const std::size_t len = c.length == 0 ? 1 : c.length;
    const char32_t cp = c.code_point;
    // Drops the control characters 0 to 31 and 127 to 159. They do not count towards the limit: a
    // tab between two letters disappears and uses up no place.
    if (!(cp < 32 || (cp >= 127 && cp <= 159))) {
      out.append(typed.substr(at, len));
      ++chars;
    }
    at += len;
  }
  return out;
}

// For "kenten" this gives "cjk.kentenColorTarget". The prefix keeps the choices for kenten and
// ruby apart within one dialog.
std::string color_target_field(std::string_view prefix) { return fmt::format("cjk.{}ColorTarget", prefix); }

// Any text other than "stroke" means fill, which makes fill the default.
bool edits_stroke(const Dialog& d, std::string_view prefix) { return d.s(color_target_field(prefix)) == "stroke"; }

Json overprint_next(const Json& current, bool ticked, bool tristate) {
  // With two states the tick decides directly, and unticking stores "auto".
  if (!tristate) return Json(ticked ? "on" : "auto");
  // In tri-state mode `ticked` is ignored, because a tick cannot express three states. Clicks go
  // round from null to "on", then "auto", then null again.
  if (!current.is_string()) return Json("on");
  if (current.get<std::string>() == "on") return Json("auto");
  return Json(nullptr);
}

void kenten(AppCore& app, ui::Context& ctx, Dialog& d, const style::CharFields& fields) {
  const std::string& language = app.state.language;
  // 1.-4.
  const Json on_value = fields.get(d, "kenten");
  // Three states: empty when the value is missing or mixed, otherwise off or on. The type combo
  // below needs all three.
  const std::optional<bool> on = on_value.is_boolean() ? std::optional(on_value.get<bool>()) : std::nullopt;
  const Json character_value = fields.get(d, "kentenCharacter");
  const std::string character = character_value.is_string() ? character_value.get<std::string>() : std::string();
  const KentenKind shown = shown_kind(fields.get(d, "kentenKind"), character_value);
  // The font and character rows apply only to a custom mark that is switched on, so this one flag
  // enables both.
  const bool custom = on.value_or(false) && shown == KentenKind::custom;

  const Grid grid("cjkkenten");
  if (!grid.open()) return;
  grid.row(ctx, language, TR_NOOP("Distance from Parent:"));
  number_row(ctx, d, fields, "kentenDistance", " pt", 1.0, -1296.0, 1296.0);
  grid.row(ctx, language, TR_NOOP("Position:"));
  choice_row(language, ctx, d, fields, "kentenPosition", positions());
  grid.row(ctx, language, TR_NOOP("Size:"));
  (void)char_auto_number(ctx, d, fields, "kentenSize", " pt", 1.0, 0.1, 1296.0);
  grid.row(ctx, language, TR_NOOP("Alignment:"));
  choice_row(language, ctx, d, fields, "kentenAlignment", alignments());
  grid.row(ctx, language, TR_NOOP("Horizontal Scale:"));
  // Stored as a factor and shown as a percentage: 1.0 appears as 100. The limits 1 and 1000 are
  // percentages too.
  number_row(ctx, d, fields, "kentenXScale", "%", 100.0, 1.0, 1000.0);
  grid.row(ctx, language, TR_NOOP("Vertical Scale:"));
  number_row(ctx, d, fields, "kentenYScale", "%", 100.0, 1.0, 1000.0);

  // 7.
  grid.row(ctx, language, TR_NOOP("Kenten Type:"));
  {
    // Position of the first kind in the list. In tri-state mode a blank line and "None" come
    // before it, otherwise only "None", so `first - 1` is "None" in both. Position 5 with the
    // blank line and position 4 without it both mean kind 3, Black Circle.
    const std::size_t first = fields.tristate ? 2 : 1;
    const std::string none = tr(language, TR_NOOP("None"));
    // Blank for mixed or missing, "None" for off, else the kind that `shown_kind` worked out.
    const std::string face = !on ? std::string() : !*on ? none : tr(language, kenten_label(shown));
    const ui::scope::Id scoped{"cjkkententype"};
    const std::optional<std::size_t> picked = style::user_combo(
        ctx, "##type", face, first + k_labels.size(),
        [&](std::size_t i) {
          if (fields.tristate && i == 0) return std::string(" ");
          if (i + 1 == first) return none;
          return tr(language, k_labels[i - first]);
        },
        [&](std::size_t i) {
          if (fields.tristate && i == 0) return !on.has_value();
          // An empty optional equals neither false nor true, so a mixed value ticks neither "None"
          // nor a kind.
          if (i + 1 == first) return on == false;
          return on == true && static_cast<std::size_t>(shown) == i - first;
        },
        k_kenten_type_width);
    mark_item(ctx, "cskentenType");
    if (picked) {
      if (fields.tristate && *picked == 0) {
        // The blank line resets all three fields. If one were left, part of a mark would be set
        // while the rest stayed mixed.
        for (const std::string_view key : {"kenten", "kentenKind", "kentenCharacter"}) fields.set(d, key, Json(nullptr));
      } else if (*picked + 1 == first) {
        pick_kenten(d, fields, std::nullopt);
      } else {
        pick_kenten(d, fields, static_cast<KentenKind>(*picked - first));
      }
    }
  }
  // 8., 9.
  font_fields(app, ctx, d, fields, "kentenFont", "kentenFontStyle", custom);
  // 10.
  grid.row(ctx, language, TR_NOOP("Character:"));
  ImGui::BeginDisabled(!custom);
  // For a built-in kind the field may hold that kind's mark, but the box stays blank because the
  // mark cannot be edited there.
  std::string text = custom ? character : std::string();
  ImGui::SetNextItemWidth(k_kenten_character_width);
  const ui::scope::Id scoped{"cjkkentenchar"};
  // The typed text is filtered before it is stored, so control characters and excess length never
  // reach the field from here.
  if (rtl::text_field(ctx, "##character", text) && custom) fields.set(d, "kentenCharacter", Json(kenten_character_typed(text)));
  mark_item(ctx, "cskentenCharacter");
  ImGui::EndDisabled();
}

bool overprint_check(ui::Context& ctx, Dialog& d, const style::CharFields& fields, std::string_view key,
                     std::string_view text) {
  const Json v = fields.get(d, key);
  bool on = v.is_string() && v.get<std::string>() == "on";
  // Only tri-state mode shows null as mixed; otherwise null looks the same as unticked.
  const bool mixed = fields.tristate && v.is_null();
  const ui::scope::Id outer{"cjkover"};
  const ui::scope::Id inner{std::string(key).c_str()};
  // The flag has to surround the checkbox alone, or later items would be drawn as mixed too.
  if (mixed) ImGui::PushItemFlag(ImGuiItemFlags_MixedValue, true);
  const bool clicked = ImGui::Checkbox("##check", &on);
  if (mixed) ImGui::PopItemFlag();
  mark_item(ctx, fmt::format("cs{}", key));
  // The checkbox has already flipped `on`, while `v` still holds the value from before the click.
  // The tri-state cycle needs the old value, the two-state case the new tick.
  if (clicked) fields.set(d, key, overprint_next(v, on, fields.tristate));
  ImGui::SameLine();
  style::text_label(ctx, {}, std::string(text));
  return clicked;
}

void adornment_color(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields,
                     const doc::Document& doc, std::string_view prefix) {
  // 1.
  const bool stroke = edits_stroke(d, prefix);
  // The target is read once, above the two labels. A click on the other label therefore takes
  // effect in the next frame, and the rest of this frame still works on the old field.
  const std::string key = fmt::format("{}{}", prefix, stroke ? "Stroke" : "Fill");
  // 2.
  if (selectable_label(ctx, fmt::format("cs{}filltarget", prefix), tr(language, TR_NOOP("Fill")), !stroke))
    d.fields[color_target_field(prefix)] = "fill";
  ImGui::SameLine();
  if (selectable_label(ctx, fmt::format("cs{}stroketarget", prefix), tr(language, TR_NOOP("Stroke")), stroke))
    d.fields[color_target_field(prefix)] = "stroke";
  // 3.
  const Json current = fields.get(d, key);
  const std::string current_name = current.is_string() ? current.get<std::string>() : std::string();
  // Optional because an empty name is a real choice here, the text colour, and must differ from no
  // pick at all.
  std::optional<std::string> picked;
  {
    const ui::ScrollArea scroll(ctx, fmt::format("cjkcolor{}", key), k_color_list_width, k_color_list_height);
    const float width = ImGui::GetContentRegionAvail().x;
    {
      const ui::scope::Id row{"textcolor"};
      const ImVec2 at = ImGui::GetCursorPos();
      // Selected only for a written empty name; null also leaves `current_name` empty but does not
      // highlight this row.
      if (ImGui::Selectable("##text", current.is_string() && current_name.empty(), 0,
                            {width, panels::k_swatch_menu_row_height}))
        picked = std::string();
      mark_item(ctx, fmt::format("cs{}:", key));
      // The label is drawn over the row by moving the cursor back. The position below the row is
      // saved here and restored after it, so the swatches start in the right place.
      const ImVec2 after = ImGui::GetCursorPos();
      ImGui::SetCursorPos({at.x + k_text_color_indent, at.y + 3.0f});
      style::text_label(ctx, language, tr(language, TR_NOOP("Text Color")));
      ImGui::SetCursorPos(after);
    }
    const doc::SwatchList& list = *doc.swatches;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The index serves as id, so rows stay distinct whatever the swatches are called.
      const ui::scope::Id row{static_cast<int>(i)};
      const std::string& name = list[i].name;
      if (panels::swatch_menu_row(ctx, doc, name, current_name, width))
        picked = name;
      mark_item(ctx, fmt::format("cs{}:{}", key, name));
    }
  }
  // Written after the list is complete, so `current` and the highlighted row stay consistent while
  // it is drawn.
  if (picked) fields.set(d, key, style::swatch_pick_value(current, *picked, fields.tristate));
  // 4.
  {
    // The prefix is part of the table's id, so the kenten and ruby tables do not share one.
    const std::string id = fmt::format("cjkcolorg{}", prefix);
    const Grid grid(id.c_str());
    if (grid.open()) {
      // The tint follows the chosen target, for example "kentenFillTint" or "kentenStrokeTint". It
      // is stored as a fraction, so 40 % is 0.4.
      grid.row(ctx, language, TR_NOOP("Tint:"));
      (void)char_auto_number(ctx, d, fields, key + "Tint", "%", 100.0, 0.0, 100.0);
      // The weight belongs to the stroke alone, so its field name ignores the target and the row
      // shows the same value for both.
      grid.row(ctx, language, TR_NOOP("Weight:"));
      (void)char_auto_number(ctx, d, fields, fmt::format("{}StrokeWeight", prefix), " pt", 1.0, 0.0, 800.0);
    }
  }
  // 5.
  (void)overprint_check(ctx, d, fields, fmt::format("{}OverprintFill", prefix), tr(language, TR_NOOP("Overprint Fill")));
  (void)overprint_check(ctx, d, fields, fmt::format("{}OverprintStroke", prefix),
                        tr(language, TR_NOOP("Overprint Stroke")));
}

}  // namespace vt::app_ui::dialogs::style_cjk
