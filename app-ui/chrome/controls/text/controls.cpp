// The shared text controls and the typography helpers.

#include "app-ui/chrome/controls/text/controls.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <charconv>
#include <algorithm>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/controls/selection.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/chrome/controls/paint.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "ui/combo.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::text {
namespace {

using Json = base::json::Value;

// Each English name is both the value sent in "type.char" and the text language_index compares,
// while the menu shows only its translation, so respelling an entry also changes what is sent and
// matched. One entry more than k_language_count fails to compile; one too few compiles and leaves
// an empty name at the end.
constexpr std::array<std::string_view, k_language_count> k_languages{
    TR_NOOP("[No Language]"), TR_NOOP("English: USA"), TR_NOOP("English: UK"), TR_NOOP("English: Canadian"),
    TR_NOOP("German: 2006 Reform"), TR_NOOP("German: Swiss 2006 Reform"), TR_NOOP("French"),
    TR_NOOP("French: Canadian"), TR_NOOP("Spanish"), TR_NOOP("Italian"), TR_NOOP("Portuguese"),
    TR_NOOP("Portuguese: Brazilian"), TR_NOOP("Dutch: 2005 Reform"), TR_NOOP("Danish"), TR_NOOP("Swedish"),
    TR_NOOP("Norwegian: Bokmål"), TR_NOOP("Finnish"), TR_NOOP("Polish"), TR_NOOP("Czech"), TR_NOOP("Hungarian"),
    TR_NOOP("Greek"), TR_NOOP("Russian"), TR_NOOP("Ukrainian"), TR_NOOP("Georgian"), TR_NOOP("Turkish"),
    TR_NOOP("Japanese"), TR_NOOP("Chinese"), TR_NOOP("Chinese: Simplified"), TR_NOOP("Chinese: Traditional"),
    TR_NOOP("Korean"), TR_NOOP("Arabic"), TR_NOOP("Hebrew")};

[[maybe_unused]] constexpr std::string_view k_kerning_texts[] = {TR_NOOP("Metrics"), TR_NOOP("Optical"),
                                                                 TR_NOOP("Kerning"), TR_NOOP("Manual Kerning")};

}  // namespace

std::string shortest_number(double v) {
  // Negative zero equals 0.0, so it gives "0" and not "-0"; infinities and NaN give the empty
  // text.
  if (v == 0.0 || !std::isfinite(v)) return std::isfinite(v) ? "0" : "";
  // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
  // the conversion can't run out of room and its error code isn't read. No terminator is written,
  // hence the string is built from the end pointer.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A value that is no object, or has no text "kind", counts as metrics. {"kind": "manual", "value":
// -20} gives the text "-20", manual -20 and no entry; a manual kind without a numeric value reads
// as 0.
KerningShown kerning_shown(const Json& kerning) {
  std::string_view kind = "metrics";
  double number = 0.0;
  if (kerning.is_object()) {
    if (const auto k = kerning.find("kind"); k != kerning.end() && k->is_string()) kind = k->get_ref<const std::string&>();
    if (const auto n = kerning.find("value"); n != kerning.end() && n->is_number()) number = n->get<double>();
  }
  KerningShown out;
  if (kind == "manual" && std::isfinite(number)) {
    out.manual = number;
    out.text = shortest_number(number);
  } else {
    // An unknown kind falls through to "Metrics", as does a manual one whose number isn't finite.
    out.text = kind == "optical" ? "Optical" : kind == "none" ? "0" : "Metrics";
  }
  // The entry is found by its text, so a manual 0 also marks the fixed entry "0" (index 2) while
  // `manual` stays set.
  for (std::size_t i = 0; i < k_kerning_entries.size(); ++i)
    if (k_kerning_entries[i].label == out.text) out.entry = i;
  return out;
}

void kerning_control(AppCore& app, ui::Context& ui, std::string_view id, const Json& kerning, float width) {
  if (!ui::in_pass(ui)) return;
  const KerningShown shown = kerning_shown(kerning);
  const ui::Response r = widgets::dropdown(ui, id, shown.manual ? shown.text : app.tr(shown.text), width);
  // The rectangle is that of the last item submitted, so this has to follow the drop-down before
  // anything else is drawn.
  record_shown(ui, id, ui::Rect{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
  widgets::name_combo(ui, r, app.tr("Kerning"));
  ui::combo::Menu menu = ui::combo::Menu::with_popup(ui, ui::combo::popup_id(r.id), r);
  menu.width(std::max(width, 120.0f)).close_behavior(ui::combo::CloseBehavior::close_on_click_outside);
  if (r.clicked && !menu.is_open(ui)) menu.open(ui);
  // The menu body only notes the choice. The fixed rows and the number field share the one command
  // sent after the menu has been shown.
  std::optional<Json> chosen;
  bool close = false;
  (void)menu.show(
      ui, [] {},
      [&] {
        for (std::size_t i = 0; i < k_kerning_entries.size(); ++i) {
          // The index keeps the rows' ids apart even when two labels translate to the same text.
          const ui::scope::Id scoped{int(i)};
          if (ImGui::Selectable(rtl::Shown(ui, app.tr(k_kerning_entries[i].label)).c_str(),
                                shown.entry == i)) {
            chosen = Json{{"kind", k_kerning_entries[i].kind}};
            close = true;
          }
        }
        ImGui::Separator();
        const std::string manual_id = std::string(id) + "_manual";
        // Read before the Dummy, which moves the cursor on. The Dummy reserves the room in the
        // menu's layout, and the field is then placed over it by absolute position.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy({90.0f, widgets::k_field_height});
        // With a fixed kind chosen the field starts at 0. Clearing it yields no value, so nothing
        // is sent.
        const auto v = new_value_of(show_or_clear(ui, sub({at.x, at.y}, 0, 0, 90.0f, widgets::k_field_height), manual_id,
                                                  widgets::NumField::number(manual_id, shown.manual.value_or(0.0), "", 0)
                                                      .width(90.0f)
                                                      .spinner()
                                                      .step(k_manual_kerning_step)
                                                      .range(k_manual_kerning_min, k_manual_kerning_max)
                                                      .name(app.tr("Manual Kerning"))));
        // Unlike a fixed row, a new number doesn't set `close`, so the value can be stepped
        // further.
        if (v) chosen = Json{{"kind", "manual"}, {"value", *v}};
      },
      nullptr);
  if (close) ImGui::CloseCurrentPopup();
  if (chosen) send(app, "type.kernPair", Json{{"kerning", std::move(*chosen)}});
}

std::span<const std::string_view> languages() noexcept { return k_languages; }

// The match is exact and on the English name: "English: UK" gives 2, while a translated name gives
// nothing.
std::optional<std::size_t> language_index(std::string_view current) noexcept {
  for (std::size_t i = 0; i < k_languages.size(); ++i)
    if (k_languages[i] == current) return i;
  return std::nullopt;
}

void language_menu(AppCore& app, ui::Context& ui, std::string_view current) {
  if (!ui::in_pass(ui)) return;
  // Without a match the optional is empty and compares unequal to every index, so no row is
  // marked.
  const std::optional<std::size_t> selected = language_index(current);
  for (std::size_t i = 0; i < k_languages.size(); ++i) {
    const ui::scope::Id scoped{int(i)};
    if (ImGui::Selectable(rtl::Shown(ui, app.tr(k_languages[i])).c_str(), selected == i)) {
      send(app, "type.char", Json{{"attrs", Json{{"language", k_languages[i]}}}});
      ImGui::CloseCurrentPopup();
    }
  }
}

// With c = 100 the right column starts at x 110: the icon covers 110 to 129, the field 134 to 210.
// The icon sits one unit lower to centre its 19 in the field's 21.
HalfCell half_cell(ui::Vec2 origin, bool right, float y, float c) noexcept {
  const float x = right ? c + 10.0f : 0.0f;
  return {sub(origin, x, y + 1.0f, 19.0f, 19.0f), sub(origin, x + 24.0f, y, c - 24.0f, 21.0f)};
}

// The result depends on the language, since the translated texts are measured. It is 0 without
// labels or when the font isn't available.
float caption_width(ui::Context& ui, std::string_view language, std::span<const std::string_view> labels) {
  float w = 0.0f;
  ImFont* font = theme::font(ui, theme::FontChoice{typography::caption_font().family, typography::caption_font().points});
  for (const std::string_view l : labels) {
    const std::string_view t = i18n::tr(language, l);
    // The huge width limit and the zero wrap width measure the text as one uncut line. The end
    // pointer is needed because a view need not be terminated.
    if (font) w = std::max(w, font->CalcTextSizeA(typography::caption_font().points, 1e9f, 0.0f, t.data(), t.data() + t.size()).x);
  }
  return std::ceil(w);
}

void record_shown(ui::Context& ui, std::string_view id, ui::Rect r) {
  // Through the pass's list, so that a panel drawing later in the pass keeps these fields.
  control::ShownFields& shown = control::shown_fields_of_pass(ui);
  // Erasing comes before the visibility check, so a field that has scrolled away also loses its
  // earlier rectangle.
  std::erase_if(shown, [&](const control::ShownField& f) { return f.id == id; });
  // A field scrolled even partly out of its panel is not offered to scripts to click.
  const ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (w && w->ClipRect.Contains(ImRect{r.min.x, r.min.y, r.max.x, r.max.y})) shown.push_back({std::string(id), r});
}

// The id is the name scripts see and is separate from the field's own; the callers here pass the
// same text for both.
widgets::NumOutcome show_or_clear(ui::Context& ui, ui::Rect r, std::string_view id, const widgets::NumField& field) {
  record_shown(ui, id, r);
  return place(ui, r, [&](ui::Context& c) { return field.show_or_clear(c); });
}

widgets::NumOutcome half_field_or_clear(ui::Context& ui, ui::Vec2 origin, bool right, std::string_view icon,
                                        std::string_view label, widgets::NumField field, float y, float c) {
  if (!ui::in_pass(ui)) return {};
  const HalfCell cell = half_cell(origin, right, y, c);
  const theme::Tokens tokens = theme::Tokens::get(ui);
  paint_here(ui, [&](ui::Painter& p) { icons::paint(p, cell.icon, icon, tokens.icon); });
  {
    const ui::scope::Id scoped{"half_icon"};
    // The invisible button exists only to give the icon a hover area for the tooltip. The cursor
    // is put back afterwards so that it doesn't shift what the panel lays out next.
    const ImVec2 keep = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({cell.icon.min.x, cell.icon.min.y});
    ImGui::InvisibleButton(std::string(icon).c_str(), {cell.icon.width(), cell.icon.height()});
    if (ImGui::IsItemHovered() && !label.empty()) rtl::tooltip(ui, label);
    ImGui::SetCursorScreenPos(keep);
  }
  // The same width as the cell's field rectangle; the two have to change together.
  field.width(c - 24.0f);
  if (!label.empty()) field.name(std::string(label));
  return show_or_clear(ui, cell.field, field.id(), field);
}

// A cleared field and an untouched one both become empty here. A caller that must tell them apart
// uses half_field_or_clear.
std::optional<double> new_value_of(widgets::NumOutcome o) noexcept {
  return o.kind == widgets::NumOutcome::Kind::new_value ? std::optional(o.value) : std::nullopt;
}

std::optional<double> half_field(ui::Context& ui, ui::Vec2 origin, bool right, std::string_view icon,
                                 std::string_view label, widgets::NumField field, float y, float c) {
  return new_value_of(half_field_or_clear(ui, origin, right, icon, label, std::move(field), y, c));
}

}  // namespace vt::app_ui::panels::properties::text

namespace vt::app_ui::panels::properties::typography {
namespace {

// The samples show the digits 0 to 3 in each script. An empty sample makes digit_label return the
// label alone.
constexpr std::array<DigitChoice, 5> k_digits{{{"default", TR_NOOP("Default"), ""},
                                               {"arabic", TR_NOOP("Arabic"), "0123"},
                                               {"hindi", TR_NOOP("Hindi"), "\u0660\u0661\u0662\u0663"},
                                               {"farsi", TR_NOOP("Farsi"), "\u06F0\u06F1\u06F2\u06F3"},
                                               {"native", TR_NOOP("Native"), ""}}};

}  // namespace

// Only the two indents may go below zero; any other key, known or not, starts at 0.
double para_field_min(std::string_view key) noexcept {
  return key == "firstLineIndent" || key == "lastLineIndent" ? k_para_indent_min : 0.0;
}

std::span<const DigitChoice> digit_choices() noexcept { return k_digits; }

std::string digit_label(std::string_view language, const DigitChoice& choice) {
  std::string out(i18n::tr(language, choice.label));
  if (!choice.sample.empty()) {
    out += "  ";
    out += choice.sample;
  }
  return out;
}

void show_typography_panel(AppCore& app) { (void)app.run("window.panel", base::json::Value{{"panel", "typography"}}); }

}  // namespace vt::app_ui::panels::properties::typography
