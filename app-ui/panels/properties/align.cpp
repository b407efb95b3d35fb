/*
 * Draws the align row and the quick-action buttons with their menus, and turns clicks into
 * commands on the current selection. Constant tables hold the choices, edges and menu entries, and
 * the index a popup returns leads back into them. align_row works out the align-to value in force
 * once and uses it for the icon, the tooltip, the marked menu row and the command.
 * quick_actions_object asks quick_buttons what to show, then hands a button's response to a menu
 * or sends the command quick_command names.
 */
#include "app-ui/panels/properties/align.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/panels/flow.h"
#include "app-ui/chrome/controls/pickers.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::object {
namespace {

using Json = base::json::Value;

// The value is what is stored and sent; label goes into the tooltip and entry into the menu row,
// both translated only when drawn.
constexpr AlignToChoice k_align_to[] = {
    {"selection", TR_NOOP("Selection"), TR_NOOP("Align to Selection"), "align-to"},
    {"keyObject", TR_NOOP("Key Object"), TR_NOOP("Align to Key Object"), "align-to-key"},
    {"margins", TR_NOOP("Margins"), TR_NOOP("Align to Margins"), "align-to-margins"},
    {"page", TR_NOOP("Page"), TR_NOOP("Align to Page"), "align-to-page"},
    {"spread", TR_NOOP("Spread"), TR_NOOP("Align to Spread"), "align-to-spread"},
};

// align_row reaches these by position, cell i showing entry i - 2, after the chooser and the
// separator.
constexpr EdgeButton k_edges[] = {
    {"left", "objalign-left", TR_NOOP("Align left edges")},
    {"hcenter", "objalign-hcenter", TR_NOOP("Align horizontal centers")},
    {"right", "objalign-right", TR_NOOP("Align right edges")},
    {"top", "objalign-top", TR_NOOP("Align top edges")},
    {"vcenter", "objalign-vcenter", TR_NOOP("Align vertical centers")},
    {"bottom", "objalign-bottom", TR_NOOP("Align bottom edges")},
};

constexpr MenuEntry k_arrange[] = {
    {TR_NOOP("Bring to Front"), "object.bringToFront", {}},
    {TR_NOOP("Bring Forward"), "object.bringForward", {}},
    {TR_NOOP("Send Backward"), "object.sendBackward", {}},
    {TR_NOOP("Send to Back"), "object.sendToBack", {}},
};

// The third text is sent as "to". run_entry takes its presence as the sign of a shape conversion,
// so another command carrying one would have its failures reported as Convert Shape.
constexpr MenuEntry k_convert[] = {
    {TR_NOOP("Rectangle"), "object.convertShape", "rectangle"},
    {TR_NOOP("Rounded Rectangle"), "object.convertShape", "roundedRectangle"},
    {TR_NOOP("Beveled Rectangle"), "object.convertShape", "beveledRectangle"},
    {TR_NOOP("Inverse Rounded Rectangle"), "object.convertShape", "inverseRoundedRectangle"},
    {TR_NOOP("Ellipse"), "object.convertShape", "ellipse"},
    {TR_NOOP("Triangle"), "object.convertShape", "triangle"},
    {TR_NOOP("Polygon"), "object.convertShape", "polygon"},
    {TR_NOOP("Line"), "object.convertShape", "line"},
    {TR_NOOP("Orthogonal Line"), "object.convertShape", "orthogonalLine"},
};

// The quick-action texts, for the template.
[[maybe_unused]] constexpr std::string_view k_quick_texts[] = {
    TR_NOOP("Convert Shape"), TR_NOOP("Arrange"), TR_NOOP("Fill with Placeholder Text"),
    TR_NOOP("Edit in Story Editor"), TR_NOOP("Group"), TR_NOOP("Lock"), TR_NOOP("Ungroup"), TR_NOOP("Align To")};

constexpr float k_row_gap = 8.0f;
constexpr float k_half_gap = 10.0f;
constexpr float k_menu_width = 190.0f;

// Points into the static table; a value outside it gives null, which callers have to handle.
const AlignToChoice* choice_of(std::string_view value) noexcept {
  const auto it = std::ranges::find(k_align_to, value, &AlignToChoice::value);
  return it == std::end(k_align_to) ? nullptr : &*it;
}

/// The separator's ink: the rule colour brightened by 1.6, each channel at most 255.
ui::Premul separator_ink(ui::Premul rule) noexcept {
  // The bound comes before the narrowing, as a channel holds at most 255: 100 becomes 160, while
  // 200 would be 320 and ends at 255.
  const auto up = [](std::uint8_t c) { return std::uint8_t(std::min(255.0, std::round(c * 1.6))); };
  return {up(rule.r), up(rule.g), up(rule.b), rule.a};
}

ui::Response menu_row(AppCore& app, ui::Context& ctx, const MenuEntry& e) {
  return preview_row(ctx, false, app.tr(e.label), 0.0f, {});
}

void entry_menu(AppCore& app, ui::Context& ctx, const ui::Response& anchor, std::span<const MenuEntry> entries) {
  const std::optional<std::size_t> chosen = popup_rows(
      ctx, anchor, std::max(k_menu_width, anchor.rect.width()), entries.size(),
      [&](std::size_t i) { return menu_row(app, ctx, entries[i]); });
  if (chosen) run_entry(app, entries[*chosen]);
}

}  // namespace

std::span<const AlignToChoice> align_to_choices() noexcept { return k_align_to; }
std::span<const EdgeButton> align_edges() noexcept { return k_edges; }
std::span<const MenuEntry> arrange_entries() noexcept { return k_arrange; }
std::span<const MenuEntry> convert_shape_entries() noexcept { return k_convert; }

KeyState key_state(const AppCore& app) {
  // Without an active document there is no key and the count is 0, so the key-object rule stays
  // off.
  const engine::DocState* state = app.session.active();
  if (!state) return {};
  return {state->selection.key, state->selection.items.size()};
}

std::string_view align_to_in_force(std::string_view stored, const KeyState& key) noexcept {
  // A key with only one item selected gives the stored value, which may itself be "keyObject" with
  // no key set. The result may view `stored`, which has to outlive it.
  return key.key && key.count > 1 ? std::string_view("keyObject") : stored;
}

std::string align_to_tooltip(const AppCore& app, std::string_view value) {
  const AlignToChoice* c = choice_of(value);
  return app.tr("Align To") + ": " + (c ? app.tr(c->label) : std::string(value));
}

std::string_view align_to_icon(std::string_view value) noexcept {
  const AlignToChoice* c = choice_of(value);
  return c ? c->icon : std::string_view("align-to");
}

std::vector<Step> choose_align_to(std::string_view value, const KeyState& key) {
  // The same test as in align_to_in_force, so a key is dropped only while it overrides the stored
  // value. With a key and 3 items, "page" gives one step and "keyObject" none; with 1 item nothing
  // is sent.
  if (key.key && key.count > 1 && value != "keyObject") return {{"selection.key", Json{{"id", key.key->value}}}};
  return {};
}

// The labels are untranslated here and listed again in k_quick_texts for the template, so a new
// one belongs in both places. A text frame settles the whole list before the count is looked at,
// so it gets no Group button even with several items.
std::vector<QuickButton> quick_buttons(const SelInfo& info) {
  using A = QuickAction;
  // 1.
  if (info.is_text_frame)
    return {{A::convert_shape, "Convert Shape", true},
            {A::arrange, "Arrange", true},
            {A::fill_placeholder, "Fill with Placeholder Text"},
            {A::story_editor, "Edit in Story Editor"}};
  // 2.
  std::vector<QuickButton> out{{A::arrange, "Arrange", true}};
  // From two items on, Group takes the place of Lock. Two items led by a group give Arrange, Group
  // and Ungroup; one gives Arrange, Lock and Ungroup.
  out.push_back(info.count > 1 ? QuickButton{A::group, "Group", true} : QuickButton{A::lock, "Lock", true});
  out.push_back(info.kind == "<group>" ? QuickButton{A::ungroup, "Ungroup"} : QuickButton{A::convert_shape, "Convert Shape"});
  return out;
}

std::optional<std::string_view> quick_command(QuickAction action) noexcept {
  switch (action) {
    case QuickAction::fill_placeholder: return "type.fillWithPlaceholder";
    case QuickAction::story_editor: return "app.storyEditor";
    case QuickAction::group: return "object.group";
    case QuickAction::lock: return "object.lock";
    case QuickAction::ungroup: return "object.ungroup";
    case QuickAction::convert_shape:
    case QuickAction::arrange: return std::nullopt;
  }
  return std::nullopt;
}

void run_entry(AppCore& app, const MenuEntry& e) {
  if (e.to.empty()) {
    send(app, e.command, Json::object());
    return;
  }
  // Run directly and not through send, so that the error can go to the status line under the
  // menu's name.
  const auto done = app.run(e.command, Json{{"to", e.to}});
  if (!done) app.status_error("Convert Shape", done.error());
}

void arrange_menu(AppCore& app, ui::Context& ctx, const ui::Response& anchor) {
  entry_menu(app, ctx, anchor, k_arrange);
}

void convert_shape_menu(AppCore& app, ui::Context& ctx, const ui::Response& anchor) {
  entry_menu(app, ctx, anchor, k_convert);
}

void align_row(AppCore& app, ui::Context& ctx) {
  if (!ui::in_pass(ctx)) return;
  const KeyState key = key_state(app);
  // An owned copy: a choice below overwrites app.state.align_to, which a view would still refer to
  // when the align command is sent.
  const std::string shown(align_to_in_force(app.state.align_to, key));
  const theme::Tokens t = theme::Tokens::get(ctx);
  // The chooser, the separator and six buttons.
  std::vector<ui::Vec2> sizes{{23, 21}, {1, 21}};
  sizes.insert(sizes.end(), std::size(k_edges), ui::Vec2{23, 21});
  // Only noted inside the layout callback and sent once the row is complete. The view is into
  // k_edges, so it outlives the callback.
  std::optional<std::string_view> edge;
  flow(ctx, sizes, {k_row_gap, 4.0f}, i18n::is_rtl(app.state.language), [&](std::size_t i) {
    // 1.
    if (i == 0) {
      const ui::Response chooser = listed(ctx, widgets::icon_toggle(ctx, align_to_icon(shown), false, align_to_tooltip(app, shown)));
      const std::optional<std::size_t> chosen =
          popup_rows(ctx, chooser, k_menu_width, std::size(k_align_to), [&](std::size_t k) {
            const AlignToChoice& c = k_align_to[k];
            return preview_row(ctx, c.value == shown, app.tr(c.entry), 22.0f,
                               [&](ui::Painter& p, ui::Rect r, ui::Premul ink) {
                                 const float y = (r.min.y + r.max.y) / 2.0f;
                                 icons::paint(p, {{r.min.x + 2, y - 8}, {r.min.x + 18, y + 8}}, c.icon, ink);
                               });
          });
      if (chosen) {
        const std::string_view value = k_align_to[*chosen].value;
        // The key has to go as well as the value being stored: with it still set, the next frame
        // would show "keyObject" again whatever was chosen.
        for (Step& s : choose_align_to(value, key)) send(app, s.command, std::move(s.params));
        app.state.align_to = std::string(value);
      }
      return;
    }
    // 2.
    if (i == 1) {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      ImGui::Dummy({1, 21});
      paint_here(ctx, [&](ui::Painter& p) { p.line({at.x + 0.5f, at.y}, {at.x + 0.5f, at.y + 21}, 1.0f, separator_ink(t.rule)); });
      return;
    }
    // 3.
    const EdgeButton& b = k_edges[i - 2];
    const ui::Response r = listed(ctx, widgets::icon_toggle(ctx, b.icon, false, app.tr(b.tip)));
    control::add_shown_field(ctx, std::string("align:") + std::string(b.edge), r.rect);
    if (r.clicked) edge = b.edge;
  });
  // Uses the value shown in this frame, so a stored "page" with a key in force aligns to
  // "keyObject".
  if (edge) send(app, "object.align", Json{{"edge", *edge}, {"to", shown}});
}

void quick_actions_object(AppCore& app, ui::Context& ctx, const SelInfo& info) {
  if (!ui::in_pass(ctx)) return;
  const float w = widgets::full_width(ctx);
  const float half = (w - k_half_gap) / 2.0f;
  const ui::scope::StyleVar rows(ImGuiStyleVar_ItemSpacing, ImVec2{k_half_gap, 4.0f});
  const std::vector<QuickButton> buttons = quick_buttons(info);
  // Two half buttons share a row; right to left, the second of them comes first.
  std::vector<std::size_t> order;
  // Builds the drawing order as indices: half, half, full, full gives 0 1 2 3 left to right and 1
  // 0 2 3 right to left.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const bool pair = buttons[i].half && i + 1 < buttons.size() && buttons[i + 1].half;
    if (pair && i18n::is_rtl(app.state.language)) order.insert(order.end(), {i + 1, i});
    else if (pair) order.insert(order.end(), {i, i + 1});
    else order.push_back(i);
    if (pair) ++i;
  }
  bool beside = false;
  for (const std::size_t i : order) {
    const QuickButton& b = buttons[i];
    if (beside) ImGui::SameLine(0.0f, k_half_gap);
    const ui::Response r = listed(ctx, widgets::outline_button(ctx, app.tr(b.label), b.half ? half : w));
    // True only after the first button of a pair. This counts on half buttons coming in twos, as
    // quick_buttons lists them; a lone one would pull the next button onto its row.
    beside = b.half && !beside;
    // Called whether or not the button was clicked, because an open popup has to be drawn again
    // each frame. quick_command has no command for the two menu actions, so the dereference below
    // relies on these branches.
    if (b.action == QuickAction::arrange) arrange_menu(app, ctx, r);
    else if (b.action == QuickAction::convert_shape) convert_shape_menu(app, ctx, r);
    else if (r.clicked) send(app, *quick_command(b.action), Json::object());
  }
}

}  // namespace vt::app_ui::panels::properties::object
