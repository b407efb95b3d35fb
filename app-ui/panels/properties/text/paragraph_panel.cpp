// The docked Paragraph panel: alignment, indents and spacing, drop caps, shading and border,
// hyphenation and the grid buttons, with its panel menu.

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/control_bar.h"
#include "app-ui/kit/dialog/numbers.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/panels/properties/text/paragraph.h"
#include "app-ui/panels/properties/text/paragraph_fields.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/attr_enums.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::text {

using Json = base::json::Value;

// [SECTION] Rules

namespace {

// Reads the selection's paragraph attributes, draws the docked panel and its menu from them, and
// sends user edits back as commands. para_frame takes one copy of the attributes per call, and the
// drawing functions work from that copy, so an edit made halfway down leaves the rows below it on
// the old values until the next frame reads again. Single-attribute edits go through para_attr,
// while the menu first builds its entries as plain data, draws them, and sends the choice at the
// end. The table order here is shared state in effect: the label lookup, the row gaps and the
// direction flip rely on these positions.
constexpr std::array<AlignButton, k_align_count> k_aligns{{{"left", "palign-left"},
                                                           {"center", "palign-center"},
                                                           {"right", "palign-right"},
                                                           {"leftJustified", "palign-justify-left"},
                                                           {"centerJustified", "palign-justify-center"},
                                                           {"rightJustified", "palign-justify-right"},
                                                           {"fullyJustified", "palign-justify-all"},
                                                           {"towardsSpine", "palign-spine-towards"},
                                                           {"awayFromSpine", "palign-spine-away"}}};

/// The paragraph option dialogs of the menu's second group.
constexpr std::pair<std::string_view, std::string_view> k_option_dialogs[] = {
    {TR_NOOP("Justification…"), "app.justificationDialog"},
    {TR_NOOP("Keep Options…"), "app.keepOptionsDialog"},
    {TR_NOOP("Span Columns…"), "app.spanColumnsDialog"},
    {TR_NOOP("Hyphenation…"), "app.hyphenationDialog"},
    {TR_NOOP("Drop Caps and Nested Styles…"), "app.nestedStylesDialog"},
    {TR_NOOP("GREP Styles…"), "app.grepStylesDialog"},
    {TR_NOOP("Paragraph Rules…"), "app.paragraphRulesDialog"},
    {TR_NOOP("Paragraph Borders and Shading…"), "app.paragraphBordersDialog"},
};

}  // namespace

// Returns a reference into `o` or to the shared null, so `o` must outlive the result; passing a
// temporary object would leave the reference dangling.
const Json& para_member(const Json& o, std::string_view key) {
  // Static so that the reference handed out for a missing member stays valid after the return.
  static const Json k_null;
  if (!o.is_object()) return k_null;
  const auto it = o.find(key);
  return it != o.end() ? *it : k_null;
}

std::optional<double> para_number(const Json& o, std::string_view key) {
  const Json& v = para_member(o, key);
  // None keeps a missing or non-numeric member apart from a stored 0.
  return v.is_number() ? std::optional(v.get<double>()) : std::nullopt;
}

bool para_is(const Json& o, std::string_view key, bool value) {
  const Json& v = para_member(o, key);
  // A missing member matches neither true nor false. Callers choose the default by what they test:
  // asking for true makes missing count as off, asking for false and negating makes it count as
  // on.
  return v.is_boolean() && v.get<bool>() == value;
}

std::string para_text(const Json& o, std::string_view key) {
  const Json& v = para_member(o, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

std::span<const AlignButton, k_align_count> align_buttons() noexcept { return k_aligns; }

// Index 0 stands both for a real "left" and for a missing or unknown name, so callers cannot tell
// these apart.
std::size_t align_index(const Json& para) noexcept {
  const Json& v = para_member(para, "align");
  // The type is tested first because the next line takes a string reference without a check of its
  // own, inside a noexcept function.
  if (!v.is_string()) return 0;
  const std::string& name = v.get_ref<const std::string&>();
  for (std::size_t i = 0; i < k_aligns.size(); ++i)
    if (k_aligns[i].name == name) return i;
  return 0;
}

// The index is cast straight to the enumeration, so the button table must keep the order of
// doc::Align. A swapped pair would show the wrong tooltip while still sending the right name.
std::string_view align_label(std::size_t i) { return doc::label(static_cast<doc::Align>(i)); }

PanelAlignRow panel_align_row(float W) noexcept {
  PanelAlignRow row;
  // The 24 leaves room at the right for the 20 wide menu button and a gap of 4. For W = 220 the
  // width is (220 − 24 − 16) / 9 = 20. The limits take over below W = 184 and above W = 256.
  row.width = std::clamp((W - 24.0f - 2.0f * k_panel_align_group_gap) / 9.0f, k_panel_align_min, k_panel_align_max);
  // With a width of 20 the fourth button starts at 60 + 8 = 68 and the eighth at 140 + 16 = 156;
  // the ninth ends at 196, which is W − 24.
  for (std::size_t i = 0; i < k_align_count; ++i)
    row.x[i] = float(i) * row.width + (i >= 3 ? k_panel_align_group_gap : 0.0f) + (i >= 7 ? k_panel_align_group_gap : 0.0f);
  return row;
}

SectionAlignRow section_align_row(float W) noexcept {
  const float slot = W / 9.0f;
  const float width = std::min(slot, k_section_align_max);
  // For W = 250 the slot is 27.78, so 4.78 is left over; times 32 and rounded that is 153, giving
  // an advance of 4.78125. Up to W = 207 a slot is no wider than 23, the buttons fill it and the
  // advance is 0.
  const float advance = slot > k_section_align_max ? std::round((slot - k_section_align_max) * k_advance_grain) / k_advance_grain : 0.0f;
  return {width, advance};
}

std::uint32_t drop_cap_count(double entered, std::uint32_t max) noexcept {
  // Clamped as a signed 64-bit number before narrowing, so −2 becomes 0 instead of wrapping to a
  // huge unsigned count. With a maximum of 25, 3.9 gives 3 and 200 gives 25.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(dialogs::trunc_sat<std::int64_t>(entered), 0, max));
}

double para_length(std::string_view key, double entered) noexcept {
  // NaN has to be caught first: its comparisons are false, so std::clamp would hand it back
  // unchanged.
  if (std::isnan(entered)) return 0.0;
  return std::clamp(entered, typography::para_field_min(key), typography::k_para_field_max);
}

bool on_grid(const Json& para) {
  // A missing or non-text member reads as empty and so counts as off the grid.
  const std::string g = para_text(para, "gridAlign");
  return g == "allLines" || g == "firstLineOnly";
}

std::string_view flipped_align(const Json& para) {
  const std::size_t i = align_index(para);
  // Index 0 covers "left" and the unreadable case alike, which is how an unreadable alignment
  // becomes right.
  if (i == 0) return "right";
  if (i == 2) return "left";
  // Centred, justified and spine alignments return their own name, so sending it along with a new
  // direction keeps them as they are.
  return k_aligns[i].name;
}

// [SECTION] The menu model

std::vector<ParaMenuEntry> paragraph_menu_entries(const Json& para) {
  using M = ParaMenuEntry::Mark;
  const auto mark = [](bool on) { return on ? M::checked : M::unchecked; };
  std::vector<ParaMenuEntry> e;
  // A default entry has an empty label, and that is what marks a separator; a real entry must
  // therefore have a label.
  const auto separator = [&] { e.push_back({}); };
  const auto dialog = [&](std::string_view label, std::string_view command) {
    // A dialog entry carries a command and a null change, so the menu activates the command and
    // sends no attributes.
    e.push_back({label, M::none, true, Json(), command});
  };
  // Composer.
  const Json& composer = para_member(para, "composer");
  // The first result says whether the single-line composer is the current one, and the other two
  // are the values the entries send. A composer that is not text is passed as none.
  const auto [single, multi_value, single_value] = typography::composer_choice(
      composer.is_string() ? std::optional<std::string_view>(composer.get_ref<const std::string&>()) : std::nullopt);
  // The two marks are opposites of one flag, so exactly one composer entry is checked. Labels stay
  // English here and are translated when the row text is built.
  e.push_back({TR_NOOP("Paragraph Composer"), mark(!single), true, Json{{"composer", multi_value}}, {}});
  e.push_back({TR_NOOP("Single-line Composer"), mark(single), true, Json{{"composer", single_value}}, {}});
  separator();
  // Grid and line switches.
  const std::string grid = para_text(para, "gridAlign");
  // The entry switches between the two on-grid values and does not leave the grid. With "allLines"
  // it is unchecked and sends "firstLineOnly"; with "none" it is unchecked and disabled.
  const bool first_only = grid == "firstLineOnly";
  e.push_back({TR_NOOP("Only Align First Line to Grid"), mark(first_only), on_grid(para),
               Json{{"gridAlign", first_only ? "allLines" : "firstLineOnly"}}, {}});
  // A missing switch reads as off, so the first click sends true.
  const bool balance = para_is(para, "balanceRagged", true);
  e.push_back({TR_NOOP("Balance Ragged Lines"), mark(balance), true, Json{{"balanceRagged", !balance}}, {}});
  const bool optical = para_is(para, "ignoreOpticalMargin", true);
  e.push_back({TR_NOOP("Ignore Optical Margin"), mark(optical), true, Json{{"ignoreOpticalMargin", !optical}}, {}});
  separator();
  for (const auto& [label, command] : k_option_dialogs) dialog(label, command);
  separator();
  dialog(TR_NOOP("Bullets and Numbering…"), "app.bulletsNumberingDialog");
  // Numbering.
  if (para_text(para, "listType") == "numbers") {
    // A start of 0 or more means the list restarts at this paragraph; a null, missing, negative or
    // fractional start counts as continuing.
    const Json& start = para_member(para, "startAt");
    // The unsigned test comes first so that a large unsigned value is accepted without being
    // converted to a signed one.
    const bool restarts = start.is_number_unsigned() || (start.is_number_integer() && start.get<std::int64_t>() >= 0);
    // The null sits inside the change object, so the change itself is not null and is still sent.
    if (restarts) e.push_back({TR_NOOP("Continue Numbering"), M::none, true, Json{{"startAt", nullptr}}, {}});
    else e.push_back({TR_NOOP("Restart Numbering"), M::none, true, Json{{"startAt", 1}}, {}});
  } else {
    // Outside a numbered list one disabled entry takes the place of the other two, so the menu
    // keeps the same number of rows.
    e.push_back({TR_NOOP("Restart/Continue Numbering"), M::none, false, Json(), {}});
  }
  e.push_back({TR_NOOP("Convert Bullets and Numbering to Text"), M::none, false, Json(), {}});
  dialog(TR_NOOP("Define Lists…"), "list.define");
  separator();
  // Direction: the checked entry does nothing, the other flips the alignment with it.
  const bool rtl = para_text(para, "direction") == "rightToLeft";
  // The same swap serves both directions. For a left-aligned, left-to-right paragraph, "Right to
  // Left" sends the new direction with "right"; going back later sends "left". Both attributes
  // travel in one change and so in one command.
  const std::string_view flipped = flipped_align(para);
  e.push_back({TR_NOOP("Left to Right"), mark(!rtl), true,
               rtl ? Json{{"direction", "leftToRight"}, {"align", flipped}} : Json(), {}});
  e.push_back({TR_NOOP("Right to Left"), mark(rtl), true,
               rtl ? Json() : Json{{"direction", "rightToLeft"}, {"align", flipped}}, {}});
  return e;
}

std::string menu_entry_text(std::string_view language, const ParaMenuEntry& entry) {
  // Only the bare label is looked up; the mark is added afterwards and must not become part of the
  // translation key.
  const std::string_view label = i18n::tr(language, entry.label);
  switch (entry.mark) {
    case ParaMenuEntry::Mark::checked: return fmt::format("\u2713 {}", label);
    case ParaMenuEntry::Mark::unchecked: return fmt::format("   {}", label);
    case ParaMenuEntry::Mark::none: break;
  }
  return std::string(label);
}

// The loop only records what was chosen, and the sends come after it, so no command runs while
// rows are still being drawn.
void paragraph_panel_menu(AppCore& app, ui::Context& ui, const Json& para) {
  if (!ui::in_pass(ui)) return;
  Json change;
  std::string_view command;
  const std::vector<ParaMenuEntry> entries = paragraph_menu_entries(para);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ParaMenuEntry& entry = entries[i];
    // The index gives each row its own id, whatever its translated text is.
    const ui::scope::Id scoped{int(i)};
    // Separators are handled before the row text is built, since they have no label to translate.
    if (entry.separator()) {
      ImGui::Separator();
      continue;
    }
    if (!menus::bar::entry_row(app, ui, menu_entry_text(app.state.language, entry), entry.enabled)) continue;
    // Closing the popup does not end the loop; the remaining rows are still drawn in this frame.
    ImGui::CloseCurrentPopup();
    // The later choice replaces an earlier one of the same frame.
    if (!entry.change.is_null()) change = entry.change;
    // Kept apart from the change, because an entry of this menu has one or the other, or neither:
    // choosing the direction already checked just closes the menu.
    if (!entry.command.empty()) command = entry.command;
  }
  if (!change.is_null()) send(app, "type.para", Json{{"attrs", std::move(change)}});
  if (!command.empty()) menus::invoke::activate(app, command, Json());
}

// [SECTION] Fields the panel and the section share

std::optional<ParaFrame> para_frame(AppCore& app, ui::Context& ui) {
  const std::optional<Json> attrs = panels::text_attrs(app);
  if (!attrs) return std::nullopt;
  // The frame returned owns this object, so it stays usable once the attributes read above are
  // gone.
  Json para = panels::shown_para(*attrs);
  // Must be worked out before the object is moved into the result below.
  const std::size_t current = align_index(para);
  const float W = widgets::full_width(ui);
  // Two half columns with a gap of 10 fill the width: W = 230 gives 110, and the right column
  // starts at 120.
  return ParaFrame{std::move(para), current, W, (W - 10.0f) / 2.0f};
}

void para_attr(AppCore& app, std::string_view key, Json value) {
  // A null value is passed on like any other; the panel uses it to clear an attribute.
  send(app, "type.para", Json{{"attrs", Json{{std::string(key), std::move(value)}}}});
}

void align_button(AppCore& app, ui::Context& ui, std::string_view prefix, std::size_t i, bool selected,
                  ui::Rect r) {
  // The prefix keeps the ids of the panel and the section apart when both are shown, as in
  // "ppalign3" and "spalign3". The index is used unchecked, so it must be below the number of
  // buttons.
  const std::string id = fmt::format("{}align{}", prefix, i);
  record_shown(ui, id, r);
  const bool clicked = place(ui, r, [&](ui::Context& c) {
    const ui::scope::Id scoped{id.c_str()};
    return widgets::icon_toggle_sized(c, k_aligns[i].icon, selected, app.tr(align_label(i)), r.width(), r.height()).clicked;
  });
  // Clicking the button already selected sends its alignment again, unlike the grid buttons of the
  // panel.
  if (clicked) para_attr(app, "align", k_aligns[i].name);
}

namespace {

struct LengthRow {
  std::string_view key, label, icon;
};
// Position decides the place: even entries go left, odd ones right, and each pair shares a row.
// Entry 3 lands in the right column at 26, entry 4 in the left column at 52.
constexpr LengthRow k_lengths[6] = {
    {"leftIndent", TR_NOOP("Left Indent"), "indent-left"},
    {"rightIndent", TR_NOOP("Right Indent"), "indent-right"},
    {"firstLineIndent", TR_NOOP("First Line Left Indent"), "indent-first"},
    {"lastLineIndent", TR_NOOP("Last Line Right Indent"), "indent-last"},
    {"spaceBefore", TR_NOOP("Space Before"), "space-before"},
    {"spaceAfter", TR_NOOP("Space After"), "space-after"},
};

}  // namespace

void length_rows(AppCore& app, ui::Context& ui, const Json& para, std::string_view prefix, ui::Vec2 origin,
                 float c) {
  const geom::Unit unit = units(app);
  for (std::size_t k = 0; k < std::size(k_lengths); ++k) {
    const LengthRow& row = k_lengths[k];
    const auto v = half_field(ui, origin, k % 2 == 1, row.icon, app.tr(row.label),
                              widgets::NumField::measure(fmt::format("{}{}", prefix, row.key), para_number(para, row.key), unit)
                                  .spinner()
                                  .range(typography::para_field_min(row.key), typography::k_para_field_max),
                              float(k / 2) * 26.0f, c);
    // The value is clamped again to the limits given to the field, so what is sent keeps the range
    // whatever the field returned.
    if (v) para_attr(app, row.key, para_length(row.key, *v));
  }
}

void drop_cap_row(AppCore& app, ui::Context& ui, const Json& para, std::string_view prefix, ui::Vec2 origin,
                  float y, float c) {
  // The same maximum bounds the field here and the count sent below, so the two must be changed
  // together.
  const auto count_field = [&](std::string_view key, std::uint32_t max) {
    return widgets::NumField::number(fmt::format("{}{}", prefix, key), para_number(para, key), "", 0).spinner().range(0, max);
  };
  const auto lines = half_field(ui, origin, false, "drop-lines", app.tr("Drop Cap Number of Lines"),
                                count_field("dropCapLines", k_drop_cap_lines_max), y, c);
  const auto chars = half_field(ui, origin, true, "drop-chars", app.tr("Drop Cap One or More Characters"),
                                count_field("dropCapChars", k_drop_cap_chars_max), y, c);
  if (lines) para_attr(app, "dropCapLines", drop_cap_count(*lines, k_drop_cap_lines_max));
  if (chars) para_attr(app, "dropCapChars", drop_cap_count(*chars, k_drop_cap_chars_max));
}

bool hyphenate_box(AppCore& app, ui::Context& ui, const Json& para) {
  // A missing "hyphenate" shows as checked, unlike the shading and border switches, where missing
  // shows as unchecked.
  bool on = !para_is(para, "hyphenate", false);
  if (!widgets::checkbox(ui, app.tr("Hyphenate"), on).changed) return false;
  para_attr(app, "hyphenate", on);
  return true;
}

// [SECTION] The panel

namespace {

const std::vector<double> k_same_style_presets{0, 3, 6, 9, 12, 18, 24};

// These repeat English texts that the drawing code hands to app.tr as plain literals; the marker
// macro is applied here because those calls do not carry it.
[[maybe_unused]] constexpr std::string_view k_panel_texts[] = {
    TR_NOOP("Space Between Paragraphs Using Same Style"), TR_NOOP("Ignore"), TR_NOOP("Shading"), TR_NOOP("Border"),
    TR_NOOP("Paragraph Borders and Shading…"), TR_NOOP("Paragraph Shading"), TR_NOOP("Paragraph Border"),
    TR_NOOP("Hyphenate"), TR_NOOP("Do Not Align to Baseline Grid"), TR_NOOP("Align to Baseline Grid"),
    TR_NOOP("Drop Cap Number of Lines"), TR_NOOP("Drop Cap One or More Characters")};

/// A check box, the dialog button and, with a document, the swatch field of one row.
void paint_row(AppCore& app, ui::Context& ui, const Json& para, ui::Vec2 o, float y, float c, bool shading) {
  // One flag picks the whole set of keys, ids, icon and dialog tab, so the two rows cannot mix
  // shading with border.
  const std::string_view on_key = shading ? "shadingOn" : "borderOn";
  const std::string_view colour_key = shading ? "shadingColor" : "borderColor";
  place(ui, sub(o, 0, y, c, 21), [&](ui::Context& cx) {
    bool on = para_is(para, on_key, true);
    if (widgets::checkbox(cx, app.tr(shading ? "Shading" : "Border"), on).changed) para_attr(app, on_key, on);
    // place hands back what the callback returns, so a callback with nothing to report returns 0.
    return 0;
  });
  // The row fills the width exactly. With W = 230 and c = 110 the button spans 120 to 143, and the
  // swatch field starts at 144 and is 86 wide, ending at 230.
  const ui::Rect button = sub(o, c + 10, y, 23, 21);
  record_shown(ui, shading ? "pp_shading_dialog" : "pp_border_dialog", button);
  const bool dialog = place(ui, button, [&](ui::Context& cx) {
    // Drawn as not selected whatever the state, since this button opens a dialog rather than
    // switching something.
    return widgets::icon_toggle(cx, shading ? "para-shading" : "para-border", false, app.tr("Paragraph Borders and Shading…"))
        .clicked;
  });
  if (dialog) send(app, "app.paragraphBordersDialog", Json{{"tab", shading ? "shading" : "border"}});
  // Fetched after the sends above, so the pointer does not date from before a command that may
  // have changed the document.
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  // A handle of its own holds the document while the swatch field reads from it.
  const base::Shared<doc::Document> held = state->doc;
  std::string colour = para_text(para, colour_key);
  // Only the display falls back to black; nothing is sent until a colour is picked.
  if (colour.empty()) colour = "[Black]";
  const ui::Rect field = sub(o, c + 34, y, c - 24, 21);
  record_shown(ui, shading ? "pp_shading_color" : "pp_border_color", field);
  const auto picked = place(ui, field, [&](ui::Context& cx) {
    return chrome::swatch_field(cx, *held, colour, app.tr(shading ? "Paragraph Shading" : "Paragraph Border"), c - 24);
  });
  if (picked) para_attr(app, colour_key, *picked);
}

}  // namespace

void paragraph_panel(AppCore& app, ui::Area& area) {
  ui::Context& ui = area.context;
  if (!ui::in_pass(ui)) return;
  // Set for the whole body and undone when the function returns, the early return below included.
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{6.0f, 5.0f});
  // 1.
  const std::optional<ParaFrame> read = para_frame(app, ui);
  if (!read) {
    widgets::caption(ui, app.tr("Select text or a text frame."));
    return;
  }
  // 2.
  const auto& [para, current, W, c] = *read;
  // 3, 4.
  {
    const ui::Vec2 o = block(ui, 21).min;
    const PanelAlignRow row = panel_align_row(W);
    for (std::size_t i = 0; i < k_align_count; ++i)
      align_button(app, ui, "pp", i, i == current, sub(o, row.x[i], 0, row.width, 21));
    const ui::Rect menu = sub(o, W - 20, 0, 20, 21);
    record_shown(ui, "pp_menu", menu);
    place(ui, menu, [&](ui::Context& cx) {
      (void)menus::bar::menu_button(app, cx, "paragraph_panel_menu", "\u2630",
                                    [&] { paragraph_panel_menu(app, cx, para); }, menu);
      return 0;
    });
  }
  // 5.
  space(6);
  {
    // Five rows 26 apart, the last starting at 104 and 21 high, make 125. Adding a row means
    // raising this height and moving the offsets below.
    const ui::Vec2 o = block(ui, 125).min;
    length_rows(app, ui, para, "pp", o, c);
    const widgets::NumOutcome same = half_field_or_clear(
        ui, o, false, "space-same", app.tr("Space Between Paragraphs Using Same Style"),
        widgets::NumField::measure("ppsameParaStyleSpacing", para_number(para, "sameParaStyleSpacing"), units(app))
            .spinner()
            .presets(k_same_style_presets)
            .empty_text(app.tr("Ignore"))
            .range(0, typography::k_para_field_max),
        78, c);
    // Clearing and 0 are different edits: a cleared field sends null and shows "Ignore", while 0
    // is stored as a real spacing.
    if (same.kind == widgets::NumOutcome::Kind::new_value)
      para_attr(app, "sameParaStyleSpacing", para_length("sameParaStyleSpacing", same.value));
    else if (same.kind == widgets::NumOutcome::Kind::cleared)
      para_attr(app, "sameParaStyleSpacing", nullptr);
    drop_cap_row(app, ui, para, "pp", o, 104, c);
  }
  // 6.
  space(10);
  {
    // The second row starts at 26 and is 21 high, hence 47.
    const ui::Vec2 o = block(ui, 47).min;
    paint_row(app, ui, para, o, 0, c, true);
    paint_row(app, ui, para, o, 26, c, false);
  }
  // 7.
  space(10);
  {
    const ui::Vec2 o = block(ui, 21).min;
    place(ui, sub(o, 0, 0, c, 21), [&](ui::Context& cx) { return hyphenate_box(app, cx, para); });
    // "firstLineOnly" also lights the align button, so clicking that button does not replace it
    // with "allLines".
    const bool grid = on_grid(para);
    const auto grid_button = [&](float x, std::string_view icon, std::string_view tip, bool selected) {
      const ui::Rect r = sub(o, x, 0, 23, 21);
      record_shown(ui, fmt::format("pp_{}", icon), r);
      return place(ui, r, [&](ui::Context& cx) { return widgets::icon_toggle(cx, icon, selected, app.tr(tip)).clicked; });
    };
    const bool none = grid_button(W - 48, "grid-none", "Do Not Align to Baseline Grid", !grid);
    // Both buttons are drawn before either result is acted on, so a click cannot make the second
    // one disappear or change within the frame.
    const bool lines = grid_button(W - 23, "grid-baseline", "Align to Baseline Grid", grid);
    // A click on the selected button changes nothing.
    if (none && grid) para_attr(app, "gridAlign", "none");
    if (lines && !grid) para_attr(app, "gridAlign", "allLines");
  }
  // 8.
  space(4);
}

}  // namespace vt::app_ui::panels::properties::text
