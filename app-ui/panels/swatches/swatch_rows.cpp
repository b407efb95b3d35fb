/*
 * Flattens the document's swatches and colour groups into one order of rows, draws the rows in
 * view and turns their clicks, drags and menus into commands. list_body gets the order from
 * shown_order, which rebuilds it through list_order only when the document or the open state of a
 * folder has changed. The entries are indexes into the document they were built from, so an order
 * and its document must be used together. Open folders, the picked name and a pending double-click
 * are kept in the context's temporary memory and not in the document. Rows rely on list_body for
 * their ID scopes and for keeping the document alive while commands run.
 */
#include "app-ui/panels/swatches/swatch_rows.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/chrome/controls/color_target.h"
#include "app-ui/chrome/controls/swatch_draw.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "color/swatch.h"
#include "doc/color_group.h"
#include "doc/document.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/dnd.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::swatches {
namespace {

using Json = base::json::Value;

constexpr float k_name_size = 12.5f;
constexpr float k_mark_size = 10.5f;
// Premultiplied black has zeros in its colour channels at any alpha, so only the last number
// matters: 110 of 255 darkens the fill by about 43 percent.
constexpr ui::Premul k_spot_dot{0, 0, 0, 110};
constexpr ui::Premul k_halftone_dot{0, 0, 0, 70};

// Made from the group's name, so a renamed group loses its stored state and reads as open, and
// groups of the same name share one state.
ui::MemoryId group_key(std::string_view group) {
  return ui::MemoryId::of("color_group_open").with(std::hash<std::string_view>{}(group));
}
ui::MemoryId picked_key() { return ui::MemoryId::of("swatches_picked"); }

/// The row was pressed and the pointer travelled past the drag threshold before the release.
bool dragged_past_threshold() {
  // The distance is the furthest the pointer got since the press, so moving out and back still
  // counts as a drag. It is still there on the frame of the release. Both sides are squared: with
  // a threshold of 6, a travel of 7 compares 49 with 36.
  const ImGuiIO& io = ImGui::GetIO();
  return io.MouseDragMaxDistanceSqr[0] > io.MouseDragThreshold * io.MouseDragThreshold;
}

// A square of the given side about the centre of `r`. Side 10 in a 13 unit mark leaves 1.5 units
// on each side.
ui::Rect shrunk(ui::Rect r, float side) {
  const float cx = (r.min.x + r.max.x) / 2.0f, cy = (r.min.y + r.max.y) / 2.0f;
  return {{cx - side / 2.0f, cy - side / 2.0f}, {cx + side / 2.0f, cy + side / 2.0f}};
}

// Two strokes make the pencil, a thick shaft rising to the upper right and a thin point at the
// lower left. The third crosses them on the other diagonal.
void pencil_slashed(ui::Painter& p, ui::Rect a, ui::Premul c) {
  p.line({a.min.x + 3.0f, a.max.y - 3.0f}, {a.max.x - 3.0f, a.min.y + 3.0f}, 2.0f, c);
  p.line({a.min.x + 2.0f, a.max.y - 2.0f}, {a.min.x + 3.0f, a.max.y - 3.0f}, 1.0f, c);
  p.line({a.min.x + 1.0f, a.min.y + 1.0f}, {a.max.x - 1.0f, a.max.y - 1.0f}, 1.2f, c);
}

// One large dot stands for a spot colour and a field of small ones for a process colour, both over
// the same filled box.
void spot_or_process(ui::Painter& p, ui::Rect a, bool spot, ui::Premul fill) {
  const ui::Rect box = shrunk(a, 10.0f);
  p.fill_rect(box, fill);
  const float cx = (box.min.x + box.max.x) / 2.0f, cy = (box.min.y + box.max.y) / 2.0f;
  if (spot) {
    p.fill_circle({cx, cy}, 3.2f, k_spot_dot);
    return;
  }
  // Eight columns 1.1 apart run from cx - 3.85 to cx + 3.85, so the field is centred. Odd columns
  // move down by 2.3, half the 4.6 between the two dots of a column, which staggers the pattern.
  for (int col = 0; col < 8; ++col) {
    const float x = cx - 3.85f + 1.1f * float(col);
    const float shift = col % 2 == 1 ? 2.3f : 0.0f;
    // Even columns get dots at cy - 4.6 and cy, odd ones at cy - 2.3 and cy + 2.3.
    for (int k = 0; k < 2; ++k) p.fill_circle({x, cy - 2.3f + shift + 4.6f * float(k) - 2.3f}, 0.6f, k_halftone_dot);
  }
}

void model_glyph(ui::Painter& p, ui::Rect a, const color::SwatchValue& value, ui::Premul edge) {
  const ui::Rect b = shrunk(a, 11.0f);
  const ui::Vec2 c{(b.min.x + b.max.x) / 2.0f, (b.min.y + b.max.y) / 2.0f};
  // Equal upright strips that fill the box: three are 11 / 3, about 3.67 units wide, and four are
  // 2.75.
  const auto strips = [&](std::initializer_list<ui::Premul> colours) {
    const float w = b.width() / float(colours.size());
    float x = b.min.x;
    for (const ui::Premul& k : colours) {
      p.fill_rect({{x, b.min.y}, {x + w, b.max.y}}, k);
      x += w;
    }
  };
  if (const auto* colour = std::get_if<color::SwatchColor>(&value)) {
    if (std::holds_alternative<color::Color::Cmyk>(colour->color.value)) {
      const ui::Vec2 tl = b.min, tr{b.max.x, b.min.y}, br = b.max, bl{b.min.x, b.max.y};
      // Four triangles that meet in the centre and share their edges, so together they cover the
      // whole box.
      const ui::Vec2 top[] = {tl, tr, c}, right[] = {tr, br, c}, bottom[] = {br, bl, c}, left[] = {bl, tl, c};
      p.fill_convex(top, {236, 0, 140, 255});
      p.fill_convex(right, {255, 230, 0, 255});
      p.fill_convex(bottom, {30, 30, 30, 255});
      p.fill_convex(left, {0, 174, 239, 255});
    } else if (std::holds_alternative<color::Color::Rgb>(colour->color.value)) {
      strips({{230, 40, 40, 255}, {40, 190, 60, 255}, {40, 90, 230, 255}});
    } else {
      // The fallback for a colour that is neither CMYK nor RGB. row_description falls back to
      // "Gray" in the same way.
      strips({{255, 255, 255, 255}, {185, 185, 185, 255}, {115, 115, 115, 255}, {45, 45, 45, 255}});
    }
  } else if (std::holds_alternative<color::SwatchNone>(value)) {
    p.fill_rect(b, {255, 255, 255, 255});
    p.line({b.min.x, b.max.y}, {b.max.x, b.min.y}, 1.5f, {220, 30, 30, 255});
  } else if (std::holds_alternative<color::SwatchRegistration>(value)) {
    p.stroke_circle(c, 3.0f, 1.0f, edge);
    p.line({c.x - 4.5f, c.y}, {c.x + 4.5f, c.y}, 1.0f, edge);
    p.line({c.x, c.y - 4.5f}, {c.x, c.y + 4.5f}, 1.0f, edge);
  } else {
    // Tints and gradients end here with neither glyph nor edge, which leaves the place free for
    // the text swatch_row writes there.
    return;
  }
  // Drawn last, so the fills do not cover it.
  p.stroke_rect(b, 1.0f, edge, ui::StrokeAlign::inside);
}

// Paper is left out even when it is locked. The row's mark and its spoken description both use
// this test, so they agree.
bool locked_mark(const color::Swatch& s) { return s.locked && !std::holds_alternative<color::SwatchPaper>(s.value); }

using detail::publish_last;

/// A menu entry with a translated label; true when chosen (which closes the menu).
bool entry(AppCore& app, ui::Context& ctx, std::string_view english) {
  const std::string label = app.tr(english);
  const bool chosen = ImGui::Selectable(rtl::Shown(ctx, label).c_str());
  publish_last(ctx, label);
  return chosen;
}

/// A menu entry labelled with user text, drawn unformatted over an unlabelled selectable.
bool user_entry(ui::Context& ctx, std::string_view text) {
  // Read before the selectable moves the cursor on, since the text is drawn over it from the same
  // point.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Measured and drawn by begin and end, because a string_view need not end in a zero.
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  // The empty label has no width of its own, so the text's width is passed for the popup to fit;
  // height 0 takes the default. The label is the same for each entry, so the caller must push an
  // ID scope around it.
  const bool chosen = ImGui::Selectable("##entry", false, 0, {size.x, 0.0f});
  ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.data(), text.data() + text.size());
  publish_last(ctx, std::string(text));
  return chosen;
}

void swatch_menu_entries(AppCore& app, ui::Context& ctx, const doc::Document& doc, const color::Swatch& s) {
  const std::string& name = s.name;
  if (entry(app, ctx, TR_NOOP("Swatch Options…"))) (void)app.run("app.swatchOptionsDialog", Json{{"name", name}});
  // `true` chooses the stroke, whichever of the two is in front; a plain click on the row follows
  // the one in front.
  if (entry(app, ctx, TR_NOOP("Apply to Stroke"))) (void)apply_swatch(app, true, name);
  // A locked swatch gets only the two entries above and is never offered a move or a deletion.
  if (s.locked) return;
  menus::bar::menu_button(app, ctx, "move_to_group", app.tr(TR_NOOP("Move to Color Group")), [&] {
    // A null group stands for the top level, where a group's name would otherwise be.
    if (entry(app, ctx, TR_NOOP("(Top Level)")))
      (void)app.run("swatch.moveToGroup", Json{{"swatches", Json::array({name})}, {"group", nullptr}});
    for (std::size_t g = 0; g < doc.color_groups.size(); ++g) {
      // The index keeps the entries apart, as they all have the same toolkit label.
      const ui::scope::Id id(static_cast<int>(g));
      if (user_entry(ctx, doc.color_groups[g].name))
        (void)app.run("swatch.moveToGroup",
                      Json{{"swatches", Json::array({name})}, {"group", doc.color_groups[g].name}});
    }
  });
  if (entry(app, ctx, TR_NOOP("New Color Group with Swatch")))
    (void)app.run("swatch.newColorGroup", Json{{"swatches", Json::array({name})}});
  ImGui::Separator();
  if (entry(app, ctx, TR_NOOP("Delete Swatch"))) (void)app.run("swatch.delete", Json{{"name", name}});
}

/// Opens the menu of `row` at the pointer on a secondary click and draws it while open.
void context_menu(ui::Context&, const ui::Response& row, const std::function<void()>& entries) {
  // Derived from the row's ID, so each row has a menu of its own. Opening and drawing must use the
  // same value.
  const ImGuiID popup = ui::combo::popup_id(row.id);
  if (row.clicked_by[1]) {
    ImGui::OpenPopupEx(popup);
    // Set only on the frame that opens the menu, so it does not follow the pointer afterwards.
    ImGui::SetNextWindowPos(ImGui::GetMousePos());
  }
  if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    entries();
    // Called only when the popup did begin, as the toolkit requires.
    ImGui::EndPopup();
  }
}

}  // namespace

// Visible swatches outside any group come first in document order, then each folder, followed by
// its members if it is open. With swatches A, B, C and a group G of C and A, the result is B, G,
// C, A, or B, G when G is closed. Members keep the order of the group, not of the document.
std::vector<ListEntry> list_order(const doc::Document& doc, const std::function<bool(std::string_view)>& open) {
  const doc::SwatchList& swatches = *doc.swatches;
  // Holds views of the names in `doc`, so nothing is copied; the set does not outlive the call.
  std::unordered_set<std::string_view> grouped;
  for (const doc::ColorGroup& g : doc.color_groups)
    for (const std::string& n : g.swatches) grouped.insert(n);
  std::vector<ListEntry> out;
  // Only an estimate, as a name listed in two groups adds a row for each; the vector then grows.
  out.reserve(swatches.size() + doc.color_groups.size());
  // 1.
  for (std::size_t i = 0; i < swatches.size(); ++i)
    if (!swatches[i].hidden && !grouped.contains(swatches[i].name)) out.push_back({ListEntry::Kind::swatch, i, 0.0f});
  // Without groups the name table below is not needed.
  if (doc.color_groups.empty()) return out;
  // 2. The first swatch of a name is the one a name finds.
  std::unordered_map<std::string_view, std::size_t> first;
  // Goes backwards so that the lowest index is written last and wins: for A, B, A the name A ends
  // at 0. The test before the decrement stops the unsigned index from wrapping, also for an empty
  // list.
  for (std::size_t i = swatches.size(); i-- > 0;) first[swatches[i].name] = i;
  for (std::size_t g = 0; g < doc.color_groups.size(); ++g) {
    out.push_back({ListEntry::Kind::folder, g, 0.0f});
    // An empty function counts as every folder being closed.
    if (!open || !open(doc.color_groups[g].name)) continue;
    // A member name that no swatch has is passed over without a row.
    for (const std::string& n : doc.color_groups[g].swatches)
      if (const auto it = first.find(n); it != first.end())
        out.push_back({ListEntry::Kind::swatch, it->second, k_group_indent});
  }
  return out;
}

namespace {

ui::MemoryId open_generation_key() { return ui::MemoryId::of("color_group_open_generation"); }

// The last order built and the two things it was built from. Holding the document also keeps its
// address from being reused by a later one, which the identity test could take for the same
// document. It stays alive until the next order replaces it.
struct OrderMemo {
  base::Shared<doc::Document> doc;
  std::uint64_t open_generation = 0;
  std::shared_ptr<const std::vector<ListEntry>> order;
};

}  // namespace

std::shared_ptr<const std::vector<ListEntry>> shown_order(ui::Context& ctx, const base::Shared<doc::Document>& doc) {
  ui::Memory& memory = ctx.memory();
  const std::uint64_t generation = memory.temporary_or(open_generation_key(), std::uint64_t{0});
  OrderMemo* memo = memory.temporary<OrderMemo>(ui::MemoryId::of("swatch_list_order"));
  // Compares identity and not content, which is cheap enough for each frame. Toggling a folder
  // raises the counter, say from 4 to 5, so an order stored under 4 no longer matches.
  if (memo && memo->doc.same_object(doc) && memo->open_generation == generation) return memo->order;
  // Built in full before it is stored, because group_open reads the same memory during the build.
  OrderMemo fresh{doc, generation,
                  std::make_shared<const std::vector<ListEntry>>(
                      list_order(*doc, [&](std::string_view g) { return group_open(ctx, g); }))};
  return memory.set_temporary(ui::MemoryId::of("swatch_list_order"), std::move(fresh)).order;
}

// A folder that was never toggled has no entry and counts as open.
bool group_open(ui::Context& ctx, std::string_view group) {
  const bool* open = ctx.memory().temporary<bool>(group_key(group));
  return open ? *open : true;
}
void set_group_open(ui::Context& ctx, std::string_view group, bool open) {
  ctx.memory().set_temporary(group_key(group), open);
  // shown_order compares this counter; without the step it would go on handing out the rows from
  // before the toggle.
  ++ctx.memory().temporary_or(open_generation_key(), std::uint64_t{0});
}

// Returns a copy, which stays valid after clear_picked or another pick.
std::optional<std::string> picked(ui::Context& ctx) {
  const std::string* p = ctx.memory().temporary<std::string>(picked_key());
  return p ? std::optional(*p) : std::nullopt;
}
void clear_picked(ui::Context& ctx) { ctx.memory().remove(picked_key()); }

// Rounds to tenths of a percent and drops a trailing ".0": 0.15 gives 150, then 15.0, then "15%",
// while 0.125 gives "12.5%".
std::string tint_label(float tint) {
  // The float's own noise (0.15 is 0.150000006) must not show: one decimal at most.
  double percent = std::round(double(tint) * 1000.0) / 10.0 + 0.0;
  // NaN and infinity come out as "0%".
  if (!std::isfinite(percent)) percent = 0.0;
  // A negative zero also equals 0.0 and is replaced by the plain one, so a tiny negative tint does
  // not print a minus sign.
  std::string text = fmt::format("{:.1f}", percent == 0.0 ? 0.0 : percent);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text + "%";
}

// Gives for example "Sky, Spot, CMYK". A value that is not a colour has its name alone, and a
// locked one other than paper ends in "Cannot be edited". The translator is passed in, so the
// function needs no AppCore.
std::string row_description(const color::Swatch& s, const std::function<std::string(std::string_view)>& tr) {
  std::string out = s.name;
  if (const auto* c = std::get_if<color::SwatchColor>(&s.value)) {
    out += ", " + tr(c->color_type == color::ColorType::spot ? TR_NOOP("Spot") : TR_NOOP("Process"));
    std::string_view model = TR_NOOP("Gray");
    if (std::holds_alternative<color::Color::Rgb>(c->color.value)) model = TR_NOOP("RGB");
    if (std::holds_alternative<color::Color::Cmyk>(c->color.value)) model = TR_NOOP("CMYK");
    out += ", " + tr(model);
  }
  if (locked_mark(s)) out += ", " + tr(TR_NOOP("Cannot be edited"));
  return out;
}

void swatch_row(AppCore& app, ui::Context& ctx, const doc::Document& doc, const color::Swatch& s,
                std::optional<std::string_view> current, float indent) {
  if (!ui::in_pass(ctx)) return;
  // 1.
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const ui::Rect row = detail::take(width, k_row_height);
  // The same name for each row, so the caller must have pushed an ID scope; list_body does.
  const ui::Response r = ui::interact(ctx, ImGui::GetID("swatch_row"), row, ui::Sense::clicks_and_drags());
  // 2.
  ui::access::publish(ctx, {.id = r.id,
                            .role = ui::access::Role::button,
                            .label = row_description(s, [&](std::string_view e) { return app.tr(e); })});
  const theme::Tokens t = theme::Tokens::get(ctx);
  // 3.
  if (r.dragged && ImGui::IsMouseDragging(0) && !ui::dnd::held<SwatchDrag>(ctx)) ui::dnd::start(ctx, SwatchDrag{s.name});
  const SwatchDrag* carried = ui::dnd::held<SwatchDrag>(ctx);
  // Only the row being dragged draws the chip that follows the pointer. It goes on the foreground
  // list with a practically endless clip, so the panel's edge does not cut it off.
  if (r.dragged && carried && carried->name == s.name && ImGui::IsMouseDown(0)) {
    const ImVec2 m = ImGui::GetMousePos();
    ImDrawList& fg = *ImGui::GetForegroundDrawList();
    ui::DrawListTarget target(fg, *ImGui::GetFont());
    ui::Painter ghost(target, ctx.viewport().pixels_per_point, {{-1e6f, -1e6f}, {1e6f, 1e6f}});
    // A 16 unit square set 8 units right of and below the pointer, which would otherwise cover it.
    const ui::Rect chip{{m.x + 8.0f, m.y + 8.0f}, {m.x + 24.0f, m.y + 24.0f}};
    widgets::paint_chip(ghost, chip, widgets::swatch_colors(doc, s.name, 1.0f));
    ghost.stroke_rect(chip, 1.0f, t.control_border, ui::StrokeAlign::inside);
  }
  // 4.
  if (current && *current == s.name)
    detail::fill_rounded(row, t.selected_bg, 0.0f);
  else if (r.hovered)
    detail::fill_rounded(row, t.hover_bg, 0.0f);
  detail::paint_here(ctx, [&](ui::Painter& p) {
    // 5.
    const ui::Rect chip{{row.min.x + indent + 4.0f, row.min.y + 3.0f}, {row.min.x + indent + 20.0f, row.min.y + 19.0f}};
    widgets::paint_chip(p, chip, widgets::swatch_colors(doc, s.name, 1.0f));
    p.stroke_rect(chip, 1.0f, t.control_border, ui::StrokeAlign::inside);
    // 6.
    const float right = row.max.x;
    // Ends 58 units from the right edge, 3 before the leftmost mark, so a long name is cut there
    // and does not run under the marks.
    p.push_clip({{row.min.x, row.min.y}, {right - 58.0f, row.max.y}});
    detail::text(ctx, p, s.name, k_name_size, t.text, {row.min.x + indent + 28.0f, row.min.y + 11.0f});
    p.pop_clip();
    // 7.
    const auto mark = [&](float from) {
      // Each mark is 13 units square and centred on row.min.y + 11. Offsets 55, 37 and 19 end at
      // 42, 24 and 6 from the right edge, which leaves gaps of 5.
      return ui::Rect{{right - from, row.min.y + 4.5f}, {right - from + 13.0f, row.min.y + 17.5f}};
    };
    if (locked_mark(s)) pencil_slashed(p, mark(55.0f), t.text_muted);
    if (const auto* c = std::get_if<color::SwatchColor>(&s.value))
      spot_or_process(p, mark(37.0f), c->color_type == color::ColorType::spot, t.text_muted);
    model_glyph(p, mark(19.0f), s.value, t.text_muted);
    // These two kinds have no model glyph, so their text takes that place, set at the outer edge
    // of the last mark.
    if (const auto* tint = std::get_if<color::SwatchTint>(&s.value))
      detail::text(ctx, p, tint_label(tint->tint), k_mark_size, t.text_muted, {right - 6.0f, row.min.y + 11.0f}, 2);
    else if (std::holds_alternative<color::SwatchGradient>(s.value))
      detail::text(ctx, p, app.tr(TR_NOOP("Gradient")), k_mark_size, t.text_muted, {right - 6.0f, row.min.y + 11.0f}, 2);
  });
  // 8. The second press of a double-click opens the options; its release applies nothing.
  ui::Memory& memory = ctx.memory();
  // Includes the row's ID, so a second press on one row cannot swallow a click on another.
  const ui::MemoryId second_key = ui::MemoryId::of("swatch_row_second_click").with(r.id);
  if (r.double_clicked) {
    memory.set_temporary(second_key, true);
    (void)app.run("app.swatchOptionsDialog", Json{{"name", s.name}});
  } else if (r.clicked && !dragged_past_threshold()) {
    // take reads the flag and removes it. The first release applies the swatch, the second press
    // sets the flag, the second release finds it and does nothing, and the next click applies
    // again.
    if (!memory.take<bool>(second_key).value_or(false)) {
      // Stored for locked swatches too; it is picked_swatch that leaves those out when the footer
      // asks. A release after a drag never gets here, so it neither picks nor applies.
      memory.set_temporary(picked_key(), s.name);
      (void)apply_swatch(app, app.state.stroke_in_front, s.name);
    }
  }
  // 9.
  context_menu(ctx, r, [&] { swatch_menu_entries(app, ctx, doc, s); });
}

void folder_row(AppCore& app, ui::Context& ctx, const doc::ColorGroup& group) {
  if (!ui::in_pass(ctx)) return;
  // 1.
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const ui::Rect row = detail::take(width, k_row_height);
  const ui::Response r = ui::interact(ctx, ImGui::GetID("folder_row"), row, ui::Sense::clicks());
  ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::button, .label = group.name});
  const theme::Tokens t = theme::Tokens::get(ctx);
  // Read before the click is handled, so the arrow and the toggle start from the same state. The
  // list being drawn keeps its order, and the change appears with the next order built.
  const bool open = group_open(ctx, group.name);
  if (r.hovered) detail::fill_rounded(row, t.hover_bg, 0.0f);
  detail::paint_here(ctx, [&](ui::Painter& p) {
    const ui::Vec2 o = row.min;
    // 2.
    icons::paint(p, {{o.x + 2.0f, o.y + 3.0f}, {o.x + 18.0f, o.y + 19.0f}}, open ? "chevron-down" : "chevron-right",
                 t.text_muted);
    // 3.
    const ui::Vec2 outline[] = {{o.x + 21.5f, o.y + 5.0f}, {o.x + 34.5f, o.y + 5.0f}, {o.x + 36.0f, o.y + 6.5f},
                                {o.x + 36.0f, o.y + 15.5f}, {o.x + 34.5f, o.y + 17.0f}, {o.x + 21.5f, o.y + 17.0f},
                                {o.x + 20.0f, o.y + 15.5f}, {o.x + 20.0f, o.y + 6.5f}};
    // A folder 16 units wide and 12 high, from 20 to 36 across and 5 to 17 down, its corners cut
    // by 1.5 units.
    p.polyline(outline, 1.2f, t.text_muted, true);
    p.line({o.x + 21.0f, o.y + 8.0f}, {o.x + 35.0f, o.y + 8.0f}, 1.0f, t.text_muted);
    // 4.
    p.push_clip(row);
    // A folder has no marks at its right, so the name may use the row up to its edge.
    detail::text(ctx, p, group.name, k_name_size, t.text, {o.x + 42.0f, o.y + 11.0f});
    p.pop_clip();
  });
  // 5.
  if (r.clicked) set_group_open(ctx, group.name, !open);
  if (r.double_clicked) (void)app.run("app.colorGroupOptionsDialog", Json{{"name", group.name}});
  // 6.
  context_menu(ctx, r, [&] {
    if (entry(app, ctx, TR_NOOP("Color Group Options…")))
      (void)app.run("app.colorGroupOptionsDialog", Json{{"name", group.name}});
    if (entry(app, ctx, TR_NOOP("Ungroup Color Group")))
      (void)app.run("swatch.ungroupColorGroup", Json{{"name", group.name}});
  });
}

std::optional<GradientDrag> list_body(AppCore& app, ui::Context& ctx, const base::Shared<doc::Document>& held,
                                      std::optional<std::string_view> current, float height) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  // Held here: a row's command may replace the document and the memo's order while rows draw.
  const base::Shared<doc::Document> keep = held;
  const doc::Document& doc = *keep;
  const std::shared_ptr<const std::vector<ListEntry>> shown = shown_order(ctx, keep);
  // Refers into `shown`, whose share keeps the vector alive even if a row makes shown_order build
  // a new one.
  const std::vector<ListEntry>& order = *shown;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  {
    // Without spacing each row takes exactly k_row_height, which is what the clipper is told and
    // what the caller's height is counted from.
    const ui::scope::StyleVar tight(ImGuiStyleVar_ItemSpacing, ImVec2{0.0f, 0.0f});
    if (ImGui::BeginChild("swatch_rows", {width, height})) {
      // Only the rows inside the scroll area's clip are drawn.
      ImGuiListClipper clipper;
      // Works out the rows in view from a single height, so folder and swatch rows must stay
      // equally high.
      clipper.Begin(int(order.size()), k_row_height);
      while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
          const ListEntry& e = order[std::size_t(i)];
          // A folder and a swatch can have the same index, so the kind is pushed as well.
          const ui::scope::Id kind(int(e.kind));
          const ui::scope::Id index(int(e.index));
          // The kind says which list the index belongs to: the colour groups or the swatches.
          if (e.kind == ListEntry::Kind::folder)
            folder_row(app, ctx, doc.color_groups[e.index]);
          else
            swatch_row(app, ctx, doc, (*doc.swatches)[e.index], current, e.indent);
        }
    }
    // Called whatever BeginChild returned, as the toolkit requires for child windows.
    ImGui::EndChild();
  }
  // `false` turns off clipping to the current window, so the whole rectangle counts.
  if (!ImGui::IsMouseHoveringRect(at, {at.x + width, at.y + height}, false)) return std::nullopt;
  // Asked for only while the pointer is over the list, so a gradient released elsewhere is not
  // taken here.
  return ui::dnd::take_released<GradientDrag>(ctx);
}

}  // namespace vt::app_ui::panels::swatches
