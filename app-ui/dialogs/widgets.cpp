/*
 * Draws the controls of the dialogs with ImGui and keeps their values in the dialog's JSON fields.
 * A control bound to a key reads its value afresh each frame, writes it back when the user changes
 * it and returns true for that frame. The text controls share one edit routine, which also handles
 * outside changes and refused input. Captions go through the rtl helpers beside controls whose own
 * ImGui label is hidden. The last functions turn setting keys and JSON values into readable text.
 */
#include "app-ui/dialogs/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style_cjk/sections.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/access.h"
#include "ui/field.h"
#include "ui/group.h"
#include "ui/memory.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dialogs::widgets {
namespace {

using Json = base::json::Value;

constexpr float k_group_margin = 8.0f;
constexpr float k_group_caption = 12.0f;
constexpr float k_icon_side = 16.0f;
constexpr float k_heading_space = 6.0f;

// ImGui takes straight alpha while the theme's colours are premultiplied: half-transparent white
// held as 128,128,128,128 has to go out as 255,255,255,128.
ImU32 colour(ui::Premul c) {
  const ui::Rgba8 s = ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

// ImGui shows nothing from "##" on but still hashes it, so a key has to be unique within its ID
// scope.
std::string hidden_id(std::string_view key) { return fmt::format("##{}", key); }

rtl::WidgetArea area(ui::Context& ctx, std::string_view language) {
  return rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text}, .language = std::string(language)};
}

/// The text edit of `text_field` and `measure_field`; `deactivated` tells that it lost the focus.
bool edit(ui::Context& ctx, Dialog& d, std::string_view key, float width, bool& deactivated,
          const char* hint = nullptr) {
  const std::string label = hidden_id(key);
  const ImGuiID id = ImGui::GetID(label.c_str());
  std::string text = d.s(key);
  // A value changed from outside while the user types replaces the toolkit's copy.
  std::string& seen = ctx.memory().temporary_or(ui::MemoryId::of("dialog_widget").with(ui::MemoryId::of(key).value),
                                                text);
  // An active ImGui field works on its own buffer and would write the old text back over the new
  // value. Dropping the active state makes it load the text again.
  if (seen != text && ImGui::GetActiveID() == id) ImGui::ClearActiveID();
  // A refused value keeps the keyboard in its field for the correction.
  const bool refused = d.s(k_refused_field) == key;
  // The focus call acts on the next item, so it has to precede the field. The flag is erased at
  // once; otherwise the field would grab the keyboard on every frame.
  if (refused && d.b(k_refocus)) {
    ImGui::SetKeyboardFocusHere();
    d.fields.erase(std::string(k_refocus));
  }
  ImGui::SetNextItemWidth(width);
  bool changed = false;
  if (hint) {
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, colour(theme::Tokens::get(ctx).text_muted));
    changed = rtl::text_field_hinted(ctx, label.c_str(), text, hint);
    ImGui::PopStyleColor();
  } else {
    changed = rtl::text_field(ctx, label.c_str(), text);
  }
  // Asks about the last item, so nothing may be submitted between the field and this line.
  deactivated = ImGui::IsItemDeactivated();
  if (changed) d.fields[std::string(key)] = text;
  // The first change to the refused field withdraws the refusal; edits to other fields leave it
  // standing.
  if (changed && refused) {
    d.fields.erase(std::string(k_refused));
    d.fields.erase(std::string(k_refused_field));
  }
  // Remembers the text after this frame's typing, so that the next frame does not take the user's
  // own edit for a change from outside.
  seen = text;
  return changed;
}

}  // namespace

// The label is a separate item, so clicks on the box alone decide the result.
bool check(ui::Context& ctx, Dialog& d, std::string_view key, std::string_view label) {
  bool on = d.b(key);
  const std::string id = hidden_id(key);
  const bool changed = ImGui::Checkbox(id.c_str(), &on);
  if (changed) d.fields[std::string(key)] = on;
  if (!label.empty()) {
    ImGui::SameLine();
    rtl::label(area(ctx, {}), std::string(label));
  }
  return changed;
}

bool text_field(ui::Context& ctx, Dialog& d, std::string_view key, float width) {
  bool deactivated = false;
  return edit(ctx, d, key, width, deactivated);
}

bool hinted_field(ui::Context& ctx, Dialog& d, std::string_view key, float width, const std::string& hint) {
  bool deactivated = false;
  return edit(ctx, d, key, width, deactivated, hint.c_str());
}

bool text_field_named(ui::Context& ctx, Dialog& d, std::string_view key, float width, std::string_view name) {
  bool deactivated = false;
  const bool changed = edit(ctx, d, key, width, deactivated);
  // The item ID is still that of the field just drawn, which ties the spoken name to it.
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::text_field, .label = std::string(name)});
  return changed;
}

// A number counts as points, and a string is read in the dialog's unit when it names no other way
// to be parsed. Nothing comes back for a missing field, another JSON type, unreadable text or a
// value that is not finite, so the caller can leave such input alone.
std::optional<std::string> normalised_measure(const Dialog& d, std::string_view key) {
  const Json* v = d.field(key);
  if (!v) return std::nullopt;
  std::optional<double> points;
  if (v->is_number()) points = v->get<double>();
  if (v->is_string())
    if (const auto r = geom::parse_measure(v->get_ref<const std::string&>(), d.unit)) points = *r;
  if (!points || !std::isfinite(*points)) return std::nullopt;
  return geom::format_measure(*points, d.unit);
}

// The text is rewritten in its normal form when the field loses the focus, not during typing,
// which would disturb a half-written number. Input that cannot be read stays as typed. The result
// is also true when just the spelling was normalised, and stays false when the text already had
// that form.
bool measure_field(ui::Context& ctx, Dialog& d, std::string_view key, float width) {
  bool deactivated = false;
  bool changed = edit(ctx, d, key, width, deactivated);
  if (!deactivated) return changed;
  if (std::optional<std::string> text = normalised_measure(d, key); text && d.s(key) != *text) {
    d.fields[std::string(key)] = std::move(*text);
    changed = true;
  }
  return changed;
}

bool combo(ui::Context& ctx, Dialog& d, std::string_view key, const std::vector<Entry>& entries, float width) {
  const std::string current = d.s(key);
  const Entry* chosen = nullptr;
  for (const Entry& e : entries)
    if (e.value == current) {
      chosen = &e;
      break;
    }
  // A value that matches no entry is shown as it is stored, with no row marked. With duplicate
  // values the first match gives the label.
  const std::string face = rtl::shown(ctx, chosen ? chosen->label : current);
  const std::string id = hidden_id(key);
  ImGui::SetNextItemWidth(width);
  bool changed = false;
  if (ImGui::BeginCombo(id.c_str(), face.c_str())) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The index keeps rows with equal labels apart, since ImGui would otherwise give them the
      // same ID.
      ImGui::PushID(static_cast<int>(i));
      // Compared by address, so at most one row is marked even if values repeat. Picking the
      // current row again still counts as a change.
      if (ImGui::Selectable(rtl::shown(ctx, entries[i].label).c_str(), &entries[i] == chosen)) {
        d.fields[std::string(key)] = entries[i].value;
        changed = true;
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  return changed;
}

// Translates the labels alone; the stored values stay the same in every language.
bool translated_combo(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view key,
                      const std::vector<Entry>& entries, float width) {
  std::vector<Entry> shown;
  shown.reserve(entries.size());
  for (const Entry& e : entries) shown.push_back({e.value, std::string(i18n::tr(language, e.label))});
  return combo(ctx, d, key, shown, width);
}

// Stores nothing: the caller passes in the selection and acts on the click, which is reported for
// an already selected button too.
bool radio(ui::Context& ctx, std::string_view language, std::string_view id, std::string_view label, bool selected) {
  const std::string hidden = hidden_id(id);
  const bool clicked = ImGui::RadioButton(hidden.c_str(), selected);
  ImGui::SameLine();
  rtl::label(area(ctx, language), std::string(label));
  return clicked;
}

void heading(ui::Context& ctx, std::string_view language, std::string_view text) {
  ImGui::Dummy({0.0f, k_heading_space});
  rtl::WidgetArea a = area(ctx, language);
  a.style.family = std::string(theme::k_semibold);
  a.style.size = k_group_caption;
  rtl::label(a, std::string(text));
}

// All or nothing: one bad component turns the whole colour grey. [255, 0, 300] gives grey because
// 300 is out of range, and [1.0, 0, 0] does because 1.0 is not a JSON integer.
std::array<int, 3> color_of(const Dialog& d, std::string_view key) {
  constexpr std::array<int, 3> grey{k_unset_grey, k_unset_grey, k_unset_grey};
  const Json* v = d.field(key);
  if (!v || !v->is_array() || v->size() != 3) return grey;
  std::array<int, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const Json& c = (*v)[i];
    if (!c.is_number_integer() || c.get<std::int64_t>() < 0 || c.get<std::int64_t>() > 255) return grey;
    out[i] = static_cast<int>(c.get<std::int64_t>());
  }
  return out;
}

bool color_field(ui::Context&, Dialog& d, std::string_view key) {
  const std::array<int, 3> c = color_of(d, key);
  float rgb[3] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
  const std::string id = hidden_id(key);
  // Returning here without a write keeps a missing or malformed value as it is; the grey standing
  // in for it is not stored until the user edits the colour.
  if (!ImGui::ColorEdit3(id.c_str(), rgb, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_Uint8)) return false;
  Json out = Json::array();
  // Rounds to the nearest step, so 0.5 becomes 127.5 and then 128, and an untouched component
  // returns to its own integer.
  for (const float f : rgb) out.push_back(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
  d.fields[std::string(key)] = std::move(out);
  return true;
}

void group_box(ui::Context& ctx, std::string_view language, std::string_view caption, const std::function<void()>& content) {
  rtl::WidgetArea a = area(ctx, language);
  a.style.family = std::string(theme::k_semibold);
  a.style.size = k_group_caption;
  rtl::label(a, std::string(caption));
  (void)ui::group_frame({k_group_margin, k_group_margin}, 0.0f, content, [&](ui::Rect r) {
    ImGui::GetWindowDrawList()->AddRect({r.min.x, r.min.y}, {r.max.x, r.max.y}, colour(theme::Tokens::get(ctx).border),
                                        0.0f, 0, 1.0f);
  });
}

bool section_list(std::string_view language, ui::Context& ctx, Dialog& d, bool cjk_features,
                  const std::vector<Section>& base) {
  const std::vector<Section> sections = style_cjk::sections(cjk_features, d.id == "paragraphStyleOptions", base);
  const std::string current = d.s("section");
  bool changed = false;
  const float line = ImGui::GetTextLineHeightWithSpacing();
  // Held in a named object so that it lasts until the function returns; a temporary would end
  // before the first row. The height given is one text line per section.
  const ui::ScrollArea scroll(ctx, fmt::format("sections{}", d.id), 0.0f, line * static_cast<float>(sections.size()));
  for (const Section& s : sections) {
    // The section's id after "##" keeps two sections apart when their translations are the same.
    const std::string label = fmt::format("{}##{}", rtl::shown(ctx, i18n::tr(language, s.label)), s.id);
    // Clicking the current section is no change, unlike in the combo. The mark moves on the next
    // frame, because the current id was read before the loop.
    if (ImGui::Selectable(label.c_str(), s.id == current) && s.id != current) {
      d.fields["section"] = s.id;
      changed = true;
    }
    // The rectangle is that of the last item, so this has to follow the row directly.
    control::add_shown_field(ctx, fmt::format("section:{}", s.id),
                             {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                              {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
  }
  return changed;
}

void caption_right(ui::Context& ctx, std::string_view language, std::string_view caption) {
  rtl::WidgetArea a = area(ctx, language);
  a.style.color = theme::Tokens::get(ctx).text_muted;
  a.wrap = rtl::WrapMode::extend;
  rtl::label(a, std::string(caption));
}

void info_icon(ui::Context& ctx, std::string_view explanation) {
  // Read before the dummy item, which moves the cursor on. The dummy reserves the space and is
  // what the hover test below refers to; painting through the draw list adds no item in between.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({k_icon_side, k_icon_side});
  const ui::Rect rect{{at.x, at.y}, {at.x + k_icon_side, at.y + k_icon_side}};
  if (ui::in_pass(ctx)) {
    ui::DrawListTarget target(*ImGui::GetWindowDrawList(), *ImGui::GetFont());
    ui::Painter painter(target, ctx.viewport().pixels_per_point, rect);
    icons::paint(painter, rect, "info", theme::Tokens::get(ctx).icon);
  }
  const std::string text(explanation);
  if (ImGui::IsItemHovered()) rtl::tooltip(ctx, text);
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::label, .label = text});
}

// Strips ASCII and full-width colons from the end in any mixture, so "Case::" becomes "Case". Text
// made of colons alone ends up empty, which also ends the loop.
std::string without_colons(std::string t) {
  constexpr std::string_view k_wide = "\uFF1A";
  for (;;) {
    if (t.ends_with(':')) t.pop_back();
    else if (t.ends_with(k_wide)) t.resize(t.size() - k_wide.size());
    else return t;
  }
}

// The first keys have fixed labels, looked up with the colon they carry as dialog captions and
// stripped after translation, since a translation may end in the full-width one. Any other key is
// made readable first and then translated.
std::string setting_label(std::string_view language, std::string_view key) {
  const auto stripped = [](std::string_view t) { return without_colons(std::string(t)); };
  if (key == "hScale") return stripped(i18n::tr(language, "Horizontal Scale:"));
  if (key == "vScale") return stripped(i18n::tr(language, "Vertical Scale:"));
  if (key == "capitalization") return stripped(i18n::tr(language, "Case:"));
  if (key == "otfFeatures") return std::string(i18n::tr(language, "OpenType Features"));
  const std::string label = humanize(key);
  return std::string(i18n::tr(language, label));
}

std::string setting_text(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_boolean()) return value.get<bool>() ? "on" : "off";
  // Has to precede the general number test, which is true for integers as well; this way they keep
  // all their digits.
  if (value.is_number_integer()) return value.dump();
  if (value.is_number()) {
    // Keeps three decimals: 12.34567 becomes 12.346. A tiny negative such as -0.0002 rounds to
    // minus zero, which equals 0.0 and is therefore written as "0", not "-0".
    const double r = std::round(value.get<double>() * 1000.0) / 1000.0;
    return r == 0.0 ? std::string("0") : fmt::format("{}", r);
  }
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string out;
    bool first = true;
    // Elements go through the same rules, so [true, 2.5] reads "on, 2.5"; a null element leaves an
    // empty place between the commas.
    for (const Json& e : value) {
      if (!first) out += ", ";
      first = false;
      out += setting_text(e);
    }
    return out;
  }
  // In an object "value" wins over "kind": {"kind": "fixed", "value": 12.5} reads "12.5". One with
  // neither gives empty text.
  if (const auto it = value.find("value"); it != value.end()) return setting_text(*it);
  if (const auto it = value.find("kind"); it != value.end()) return setting_text(*it);
  return {};
}

}  // namespace vt::app_ui::dialogs::widgets
