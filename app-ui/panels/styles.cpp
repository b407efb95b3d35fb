/*
 * Draws one list body for two kinds of style and collects what the user asks for while drawing.
 * Each frame the style names are read from the active document, turned into lines of styles and
 * group headers, and drawn between a status line and a footer. Rows, menus and the footer do not
 * run commands themselves: they fill a shared `Pending`, which is carried out once everything is
 * drawn, because the names are views into the document. What outlives a frame sits in the
 * toolkit's memory: a group's open state, the double-click mark and the group name being typed.
 */
#include "app-ui/panels/styles.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/dialog/numbers.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/commands/menus/openers.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/chrome/controls/swatch_draw.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::styles {

using Json = base::json::Value;
namespace detail = swatches::detail;

// These words are sent as the "kind" parameter of "style.group" and "style.breakLink", so they
// must stay untranslated.
std::string_view kind_word(Kind kind) noexcept { return kind == Kind::paragraph ? "paragraph" : "character"; }
// Compared character for character with the names in the document; translation happens only where
// a name is drawn.
std::string_view none_style(Kind kind) noexcept {
  return kind == Kind::paragraph ? "[No Paragraph Style]" : "[None]";
}

// "Body/Lists/Bullet" gives "Body/Lists", so nested paths form one flat group each. The result is
// a view into `name` and must not outlive it.
std::string_view group_of(std::string_view name) noexcept {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash);
}
std::string_view leaf_of(std::string_view name) noexcept {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

namespace {
// Asks for the slash itself rather than a non-empty group: "/Lead" has a slash but an empty group,
// and still belongs under a header.
bool grouped(std::string_view name) noexcept { return name.find('/') != std::string_view::npos; }
}  // namespace

// For the paragraph names "[No Paragraph Style]", "Body", "Lists/B", "Heads/H1", "Lists/A" the
// groups become Heads, Lists and the lines are: style 1, header 0, style 3, header 1, style 2,
// style 4. Style 0 is left out. A style line's index always refers to `names`, not to its place in
// the list.
Listing listing(std::span<const std::string_view> names, Kind kind,
                const std::function<bool(std::string_view)>& open) {
  Listing out;
  out.lines.reserve(names.size());
  // 2.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (grouped(names[i])) {
      out.groups.push_back(group_of(names[i]));
      continue;
    }
    if (kind == Kind::paragraph && names[i] == none_style(kind)) continue;
    out.lines.push_back({Line::What::style, i});
  }
  // 3. The styles of each group, kept in document order, found by one stable sort of their indices.
  std::ranges::sort(out.groups);
  // `unique` drops only neighbouring duplicates, so it depends on the sort just before it.
  out.groups.erase(std::ranges::unique(out.groups).begin(), out.groups.end());
  std::vector<std::size_t> members;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (grouped(names[i])) members.push_back(i);
  // Orders the indices by the same comparison as the groups, so one cursor can walk both. Being
  // stable, it keeps "Lists/B" ahead of "Lists/A" when the document has them that way.
  std::ranges::stable_sort(members, {}, [&](std::size_t i) { return group_of(names[i]); });
  std::size_t m = 0;
  for (std::size_t g = 0; g < out.groups.size(); ++g) {
    out.lines.push_back({Line::What::header, g});
    // An empty `open` function counts every group as open.
    const bool shown = !open || open(out.groups[g]);
    // The cursor moves past the members of a closed group too. If it stopped there, no later group
    // would match and their styles would vanish from the list.
    for (; m < members.size() && group_of(names[members[m]]) == out.groups[g]; ++m)
      if (shown) out.lines.push_back({Line::What::style, members[m]});
  }
  return out;
}

namespace {

/// A whole number member; 0 when missing or not a whole number.
std::int64_t count_of(const Json& attrs, const char* key) {
  // A missing key, a text or a number stored as a fraction counts as 0, so a malformed answer
  // never marks a style as overridden.
  if (!attrs.contains(key)) return 0;
  const Json& v = attrs[key];
  if (v.is_number_integer() || v.is_number_unsigned()) return v.get<std::int64_t>();
  return 0;
}

}  // namespace

Current current_of(const std::optional<Json>& attrs, Kind kind) {
  Current c;
  if (!attrs || !attrs->is_object()) return c;
  const char* key = kind == Kind::paragraph ? "paragraphStyle" : "characterStyle";
  if (attrs->contains(key) && (*attrs)[key].is_string()) c.style = (*attrs)[key].get<std::string>();
  // A paragraph style is overridden by either sort of change: 0 character and 2 paragraph
  // overrides add up to 2, which sets the mark. The character kind has a single count of its own.
  const std::int64_t n = kind == Kind::paragraph ? count_of(*attrs, "charOverrides") + count_of(*attrs, "paraOverrides")
                                                 : count_of(*attrs, "characterStyleOverrides");
  c.overrides = n > 0;
  return c;
}

// The paragraph command carries "clearOverrides" even when `alt` is false.
Apply apply_of(Kind kind, std::string_view name, bool alt) {
  if (kind == Kind::character) return {"style.character.apply", Json{{"name", std::string(name)}}};
  return {"style.paragraph.apply", Json{{"name", std::string(name)}, {"clearOverrides", alt}}};
}

void open_options(AppCore& app, Kind kind, const std::string& name) {
  // The opener is looked up at the time of the call; when none is installed the request is dropped
  // silently.
  if (name == none_style(kind)) return;
  if (const auto open = menus::openers::installed().style_options) open(app, kind == Kind::paragraph, name);
}

namespace {

constexpr float k_status_size = 11.0f;
constexpr float k_name_size = 12.5f;
constexpr float k_hint_size = 10.5f;
constexpr float k_footer_button = 20.0f;
constexpr float k_footer_gap = 6.0f;

// The kind is part of the key, so groups of the same name in the two panels open and close
// independently. The state follows the group's name, not its position in the list.
ui::MemoryId group_key(Kind kind, std::string_view group) {
  return ui::MemoryId::of("style_group").with(int(kind)).with(std::hash<std::string_view>{}(group));
}
bool group_open(ui::Context& ctx, Kind kind, std::string_view group) {
  // Only a toggled group has an entry in memory, so a group seen for the first time starts open.
  const bool* open = ctx.memory().temporary<bool>(group_key(kind, group));
  return open ? *open : true;
}

/// A menu entry showing `text` as it is (style names are the user's, never toolkit labels).
bool entry(ui::Context& ctx, const std::string& text) {
  // Every entry uses the same hidden label "##entry", so the hash of its text is what tells
  // entries apart within a menu.
  const ui::scope::Id scope(int(ImHashStr(text.data(), text.size())));
  // Taken before the selectable, which moves the cursor on; the text is painted over the item
  // afterwards from this point.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  const bool chosen = ImGui::Selectable("##entry", false, 0, {size.x, 0.0f});
  // Painted by the right-to-left-aware painter: a translated entry may be Arabic.
  detail::paint_here(ctx, [&](ui::Painter& p) {
    (void)detail::text(ctx, p, text, ImGui::GetFontSize(), theme::Tokens::get(ctx).text, {at.x, at.y + ImGui::GetTextLineHeight() / 2.0f});
  });
  detail::publish_last(ctx, text);
  // Where scripts click the entry: the context menu is a toolkit popup no other report lists.
  control::add_shown_field(ctx, "menu:" + text, {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                                 {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
  return chosen;
}

/// What a row or the footer asks for, run after the list is drawn so that no command replaces the
/// document while its names are still being read.
struct Pending {
  // Run in the order they were added, while the options and the removal hold one name each.
  std::vector<std::pair<std::string, Json>> commands;
  std::optional<std::string> options;
  std::optional<std::string> remove;
  void run(std::string_view id, Json params) { commands.emplace_back(std::string(id), std::move(params)); }
};

/// Every group of the list, handed to the rows for the Move to Group submenu.
struct Row {
  // A row borrows everything: `name` points into the document, `current` and `groups` into locals
  // of `list`. It must not be kept beyond the call it is passed to.
  Kind kind;
  std::string_view name;
  const Current& current;
  std::span<const std::string_view> groups;
};

// Every way of choosing a target ends in the `group` lambda, which queues one "style.group"
// command; an empty target takes the style out of its group. The growing command count is also
// what tells `style_row` to close the context menu around this one.
void move_to_group(AppCore& app, ui::Context& ctx, const Row& row, Pending& out) {
  const std::string_view own = group_of(row.name);
  const auto group = [&](std::string_view to) {
    out.run("style.group", Json{{"kind", std::string(kind_word(row.kind))},
                                {"names", Json::array({std::string(row.name)})},
                                {"group", std::string(to)}});
    ImGui::CloseCurrentPopup();
  };
  menus::bar::menu_button(app, ctx, "move_to_group", app.tr(TR_NOOP("Move to Group")), [&] {
    // 1.
    if (!own.empty() && entry(ctx, app.tr(TR_NOOP("[No Group]")))) group("");
    // 2.
    for (std::size_t g = 0; g < row.groups.size(); ++g) {
      // The group the style is already in is not offered.
      if (row.groups[g] == own) continue;
      // The index keeps a group apart from another entry that happens to have the same text, such
      // as the "no group" one.
      const ui::scope::Id id{int(g)};
      if (entry(ctx, std::string(row.groups[g]))) group(row.groups[g]);
    }
    // 3.
    ImGui::Separator();
    // A reference into the toolkit's memory, so half-typed text survives from frame to frame. The
    // key names neither row nor kind, so there is one such text for all the menus.
    std::string& typed = ctx.memory().temporary_or(ui::MemoryId::of("new_style_group"), std::string());
    const std::string hint = app.tr(TR_NOOP("New group…"));
    rtl::FieldFace face(ctx, "##new_group", typed);
    const bool entered = ImGui::InputTextWithHint("##new_group", rtl::Shown(ctx, hint).c_str(), &typed,
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    face.paint();
    detail::publish_last(ctx, hint);
    if (entered) {
      // Copied before `typed` is cleared, so the name does not depend on the buffer. Blanks alone
      // empty the field and send nothing.
      const std::string trimmed(dialogs::trim_blanks(typed));
      typed.clear();
      if (!trimmed.empty()) group(trimmed);
    }
  });
}

// `shown` is only for the wording; commands and dialogs get the full `name` with its group path.
// In the conditions below `entry` comes last because calling it draws the entry: a failed test
// before it hides the entry altogether.
void row_menu(AppCore& app, ui::Context& ctx, const Row& row, std::string_view shown, Pending& out) {
  const bool none = row.name == none_style(row.kind);
  const bool current = row.current.style == row.name;
  const bool builtin = row.name.starts_with("[");
  const std::string name(row.name);
  const auto replaced = [&](std::string_view english) {
    std::string text = app.tr(english);
    // The search resumes after the inserted text, so a style itself called "{name}" cannot make
    // the loop run forever. The 6 is the length of "{name}".
    for (std::size_t at = text.find("{name}"); at != std::string::npos; at = text.find("{name}", at + shown.size()))
      text.replace(at, 6, shown);
    return text;
  };
  if (!none && entry(ctx, replaced(TR_NOOP("Edit \"{name}\"…")))) out.options = name;
  // Unlike a click on the row, this sends no "clearOverrides"; clearing has its own entry below.
  if (entry(ctx, fmt::format("{} \"{}\"", app.tr(TR_NOOP("Apply")), shown)))
    out.run(row.kind == Kind::paragraph ? "style.paragraph.apply" : "style.character.apply", Json{{"name", name}});
  if (!none && current && entry(ctx, app.tr(TR_NOOP("Redefine Style"))))
    out.run(row.kind == Kind::paragraph ? "style.paragraph.redefine" : "style.character.redefine",
            Json{{"name", name}});
  if (row.kind == Kind::paragraph && entry(ctx, replaced(TR_NOOP("Apply \"{name}\", Clear Overrides"))))
    out.run("style.paragraph.apply", Json{{"name", name}, {"clearOverrides", true}});
  if (current && entry(ctx, app.tr(TR_NOOP("Break Link to Style"))))
    out.run("style.breakLink", Json{{"kind", std::string(kind_word(row.kind))}});
  // Names that start with "[", the none-styles among them, get no grouping or deleting.
  if (builtin) return;
  move_to_group(app, ctx, row, out);
  ImGui::Separator();
  if (entry(ctx, app.tr(row.kind == Kind::paragraph ? TR_NOOP("Delete Paragraph Style…")
                                                    : TR_NOOP("Delete Character Style…"))))
    out.remove = name;
}

// Draws one row and reads its clicks. The caller must have pushed an id scope for the style, since
// every row asks for the same "style_row" id. A press, a menu choice or a double-click only adds
// to `out`.
void style_row(AppCore& app, ui::Context& ctx, const Row& row, float indent, Pending& out) {
  // 1.
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const ui::Rect area = detail::take(width, k_row_height);
  const ui::Response r = ui::interact(ctx, ImGui::GetID("style_row"), area, ui::Sense::clicks());
  // Without a style in the selection this is false for every row, as an empty optional equals no
  // name.
  const bool current = row.current.style == row.name;
  // 2.
  const std::string shown = grouped(row.name) ? std::string(leaf_of(row.name))
                                              : std::string(i18n::style_name(app.state.language, row.name));
  // An overridden "Body" reads "Body+", on the row of the selection's style alone.
  const std::string label = current && row.current.overrides ? fmt::format("{}{}", shown, "+") : shown;
  ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::button, .label = label, .selected = current});
  ui::rects::record(ctx, r.id, area);
  const theme::Tokens t = theme::Tokens::get(ctx);
  if (current)
    detail::fill_rounded(area, t.selected_bg, 0.0f);
  else if (r.hovered)
    detail::fill_rounded(area, t.hover_bg, 0.0f);
  detail::paint_here(ctx, [&](ui::Painter& p) {
    p.push_clip(area);
    (void)detail::start_text(ctx, p, label, k_name_size, t.text, area, indent + 8.0f, i18n::is_rtl(app.state.language));
    p.pop_clip();
  });
  // 3. The second press of a double-click opens the options; its release applies nothing.
  ui::Memory& memory = ctx.memory();
  // The mark is stored per row, because the second press and its release usually arrive in
  // different frames.
  const ui::MemoryId second = ui::MemoryId::of("style_row_second_click").with(r.id);
  // The first click of the pair has already applied the style. The none-style has no options, so
  // its double-click falls through to the ordinary click handling.
  if (r.double_clicked && row.name != none_style(row.kind)) {
    memory.set_temporary(second, true);
    out.options = std::string(row.name);
  } else if (r.clicked || r.activated) {
    // 4.
    if (!memory.take<bool>(second).value_or(false)) {
      // `take` has removed the mark by now, so it swallows one release and the next click applies
      // again. Alt is read at the release, not at the press.
      Apply a = apply_of(row.kind, row.name, ImGui::GetIO().KeyAlt);
      out.run(a.command, std::move(a.params));
    }
  }
  // 5.
  const ImGuiID popup = ui::combo::popup_id(r.id);
  // Index 1 is the right button. The popup is placed at the pointer only in the frame that opens
  // it.
  if (r.clicked_by[1]) {
    ImGui::OpenPopupEx(popup);
    ImGui::SetNextWindowPos(ImGui::GetMousePos());
  }
  if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    // A floating panel's layer is raised above every window each frame before its body draws: the
    // menu goes back on top of it, or it stays open unseen behind the panel.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    // Counts taken before the menu is drawn show afterwards whether anything was chosen, in the
    // submenu as well, so no entry has to report back for the menu to close.
    const std::size_t before = out.commands.size();
    const bool had_options = out.options.has_value(), had_remove = out.remove.has_value();
    row_menu(app, ctx, row, shown, out);
    if (out.commands.size() != before || out.options.has_value() != had_options ||
        out.remove.has_value() != had_remove)
      ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
}

// The open state is read before the click is handled and this frame's lines are already laid out,
// so a toggle shows in the next frame.
void header_row(ui::Context& ctx, Kind kind, std::string_view group, bool right_to_left) {
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const ui::Rect area = detail::take(width, k_row_height);
  const ui::Response r = ui::interact(ctx, ImGui::GetID("style_group"), area, ui::Sense::clicks());
  const bool open = group_open(ctx, kind, group);
  ui::access::publish(
      ctx, {.id = r.id, .role = ui::access::Role::button, .label = std::string(group), .expanded = open});
  ui::rects::record(ctx, r.id, area);
  const theme::Tokens t = theme::Tokens::get(ctx);
  detail::fill_rounded(area, r.hovered ? t.hover_bg : t.faint_bg, 0.0f);
  detail::paint_here(ctx, [&](ui::Painter& p) {
    // Right to left the chevron stands at the right end and a closed group's points left.
    const float x = right_to_left ? area.max.x - 18.0f : area.min.x + 2.0f;
    // A 16-unit icon in the 22-unit row leaves 3 above and below.
    icons::paint(p, {{x, area.min.y + 3.0f}, {x + 16.0f, area.min.y + 19.0f}},
                 open ? "chevron-down" : right_to_left ? "chevron-left" : "chevron-right", t.text_muted);
    p.push_clip(area);
    (void)detail::start_text(ctx, p, group, k_name_size, t.text, area, 22.0f, right_to_left);
    p.pop_clip();
  });
  if (r.clicked || r.activated) ctx.memory().set_temporary(group_key(kind, group), !open);
}

void footer(AppCore& app, ui::Context& ctx, Kind kind, Pending& out) {
  const theme::Tokens t = theme::Tokens::get(ctx);
  if (kind == Kind::paragraph) {
    // The character command takes no "clearOverrides", so only this panel promises it.
    const std::string hint = app.tr(TR_NOOP("Alt-click clears overrides"));
    // Leaves room for the two 20-unit buttons plus 12 for spacing: 200 available gives a hint 148
    // wide. The floor of 1 keeps the width positive in a very narrow panel.
    const ui::Rect a = detail::take(std::max(1.0f, ImGui::GetContentRegionAvail().x - 2.0f * k_footer_button - 12.0f),
                                    k_footer_button);
    detail::paint_here(ctx, [&](ui::Painter& p) {
      p.push_clip(a);
      (void)detail::start_text(ctx, p, hint, k_hint_size, t.text_muted, a, 4.0f, i18n::is_rtl(app.state.language));
      p.pop_clip();
    });
    ui::access::publish(ctx, {.id = ImGui::GetID("style_hint"), .role = ui::access::Role::label, .label = hint});
    ui::rects::record(ctx, ImGui::GetID("style_hint"), a);
    ImGui::SameLine();
  }
  const ui::Response plus = widgets::icon_toggle_sized(ctx, "plus", false, app.tr(TR_NOOP("Create New Style from Selection")),
                                                       k_footer_button, k_footer_button);
  ui::rects::record(ctx, plus.id, plus.rect);
  if (plus.clicked)
    out.run(kind == Kind::paragraph ? "style.paragraph.create" : "style.character.create",
            Json{{"name", kind == Kind::paragraph ? "Paragraph Style 1" : "Character Style 1"}, {"fromSelection", true}});
  ImGui::SameLine();
  // Each kind has its own menu id, so the two panels do not share a popup.
  menus::bar::menu_button(app, ctx, kind == Kind::paragraph ? "pstyles_menu" : "cstyles_menu", "\u2630", [&] {
    const std::string load =
        app.tr(kind == Kind::paragraph ? TR_NOOP("Load Paragraph Styles…") : TR_NOOP("Load Character Styles…"));
    if (entry(ctx, load)) {
      out.run(kind == Kind::paragraph ? "app.loadParagraphStyles" : "app.loadCharacterStyles", Json::object());
      ImGui::CloseCurrentPopup();
    }
    if (entry(ctx, app.tr(TR_NOOP("Load All Text Styles…")))) {
      out.run("app.loadTextStyles", Json::object());
      ImGui::CloseCurrentPopup();
    }
  });
}

}  // namespace

// The order matters: read the names, work out the lines, draw, and only then act on what was
// asked. Outside a drawing pass or without an active document it draws nothing.
void list(AppCore& app, ui::Area& area, Kind kind) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  // Held by value: the names below are views into this document.
  const base::Shared<doc::Document> doc = state->doc;
  std::vector<std::string_view> names;
  if (kind == Kind::paragraph) {
    names.reserve(doc->styles->paragraph.items().size());
    for (const auto& s : doc->styles->paragraph.items()) names.emplace_back(s.name);
  } else {
    names.reserve(doc->styles->character.items().size());
    for (const auto& s : doc->styles->character.items()) names.emplace_back(s.name);
  }
  const Current current = current_of(text_attrs(app), kind);
  const bool right_to_left = i18n::is_rtl(app.state.language);
  const theme::Tokens t = theme::Tokens::get(ctx);
  // 1.
  const std::string status =
      current.style ? fmt::format("{}{}", i18n::style_name(app.state.language, *current.style), current.overrides ? "+" : "")
                    : app.tr(TR_NOOP("No text selected"));
  {
    const ui::Rect a = detail::take(std::max(1.0f, ImGui::GetContentRegionAvail().x), 18.0f);
    // Starts as the whole line and becomes the rectangle the text really covers, which is the one
    // recorded below.
    ui::Rect drawn = a;
    detail::paint_here(ctx, [&](ui::Painter& p) {
      p.push_clip(a);
      drawn = detail::start_text(ctx, p, status, k_status_size, t.text_muted, a, 4.0f, right_to_left);
      p.pop_clip();
    });
    ui::access::publish(ctx, {.id = ImGui::GetID("style_status"), .role = ui::access::Role::label, .label = status});
    ui::rects::record(ctx, ImGui::GetID("style_status"), drawn);
  }
  // 2, 3.
  const Listing shown = listing(names, kind, [&](std::string_view g) { return group_open(ctx, kind, g); });
  Pending out;
  {
    // Without spacing each row takes exactly `k_row_height`, the step the clipper is given; a gap
    // would shift rows away from where it expects them.
    const ui::scope::StyleVar tight(ImGuiStyleVar_ItemSpacing, ImVec2{0.0f, 0.0f});
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    // Ten lines give 220. An empty list still gets one row's height, because the toolkit reads a
    // child height of 0 as "fill the rest".
    const float height = std::max(k_row_height, k_row_height * float(shown.lines.size()));
    // As high as its rows, so the dock's scroll area scrolls it; the clipper skips rows out of view.
    if (ImGui::BeginChild("style_rows", {width, height})) {
      ImGuiListClipper clipper;
      clipper.Begin(int(shown.lines.size()), k_row_height);
      while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
          const Line& line = shown.lines[std::size_t(i)];
          if (line.what == Line::What::header) {
            // Headers and styles both count from 0, so the header's scope is mixed with a hash to
            // keep it apart from the style of the same index.
            const ui::scope::Id id(int(ImHashStr("h")) ^ int(line.index));
            header_row(ctx, kind, shown.groups[line.index], right_to_left);
            continue;
          }
          const std::string_view name = names[line.index];
          // The index in `names` rather than the line number, so opening or closing a group above
          // does not change a row's id and lose its menu or double-click mark.
          const ui::scope::Id id(int(line.index));
          style_row(app, ctx, Row{kind, name, current, shown.groups}, grouped(name) ? k_group_indent : 0.0f, out);
        }
    }
    // Must be called even when `BeginChild` returned false. The child is then the last item, whose
    // rectangle is read next.
    ImGui::EndChild();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    // The child is as tall as all its rows, so the reported bottom is cut to the visible part:
    // rows ending at 900 in a window clipped at 600 report 600.
    const float bottom = std::min(b.y, ImGui::GetCurrentWindow()->ClipRect.Max.y);
    control::add_shown_field(ctx, kind == Kind::paragraph ? "paragraphStyleList" : "characterStyleList",
                             {{a.x, a.y}, {b.x, bottom}});
  }
  // 4, 5.
  ImGui::Dummy({0.0f, k_footer_gap});
  footer(app, ctx, kind, out);
  // Nothing below reads the list any more, so a command is free to replace the document. The
  // dialogs come after the commands and get their own copies of the name.
  for (auto& [id, params] : out.commands) (void)app.run(id, std::move(params));
  if (out.options) open_options(app, kind, *out.options);
  // The menu's delete entry goes to a dialog with the style's name; no delete command is sent from
  // here.
  if (out.remove)
    app.open_dialog(kind == Kind::paragraph ? "deleteParagraphStyle" : "deleteCharacterStyle",
                         Json{{"name", *out.remove}});
}

// The body table takes functions of an app and an area, so these two fix the kind for `list`.
void paragraph(AppCore& app, ui::Area& area) { list(app, area, Kind::paragraph); }
void character(AppCore& app, ui::Area& area) { list(app, area, Kind::character); }

void add_body(dock::BodyTable& bodies) {
  bodies.set("paragraphStyles", paragraph);
  bodies.set("characterStyles", character);
}

}  // namespace vt::app_ui::panels::styles
