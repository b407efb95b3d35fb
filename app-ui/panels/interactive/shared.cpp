/*
 * Draws the rows, fields and headings that the interactive panels are built from, and turns query
 * results into values that can be read without handling an error. The widgets are immediate mode:
 * a widget submits its item, reads the rectangle or response back, and records it for scripts and
 * accessibility, so no other item may be submitted in between. Document names are painted over
 * items with hidden labels instead of serving as labels. An edit in progress outlives the frame
 * only in the context's memory under the caller's id, and a command that needs a file runs later,
 * from a continuation.
 */
#include "app-ui/panels/interactive/shared.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/panels/row_bits.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::interactive {
namespace {

using Json = base::json::Value;

// Added once to the text width, so it covers both sides of the caption together.
constexpr float k_button_pad = 14.0f;
// item_row counts one gap per button, the innermost included, so the buttons never touch the name.
constexpr float k_gap = 4.0f;

// Both the drawn button and the space item_row reserves for it use this width, so the two must not
// drift apart: a caption 40 wide gives 54.
float button_width(const std::string& caption) { return ImGui::CalcTextSize(caption.c_str()).x + k_button_pad; }

}  // namespace

Json list_of(AppCore& app, std::string_view query) {
  engine::CmdResult got = app.session.execute(query, Json::object());
  if (!got || !got->is_array()) return Json::array();
  return std::move(*got);
}

// The shared empty list stands in for a failed query or a result of another type, so callers may
// dereference the pointer without a null test and a failing query allocates nothing per frame.
std::shared_ptr<const Json> kept_list(AppCore& app, ui::Context& ctx, std::string_view query) {
  static const auto empty = std::make_shared<const Json>(Json::array());
  std::shared_ptr<const Json> got = panels::kept_query(app, ctx, query, Json::object());
  return got && got->is_array() ? got : empty;
}

std::optional<Json> record_of(AppCore& app, std::string_view query) {
  engine::CmdResult got = app.session.execute(query, Json::object());
  if (!got || !got->is_object()) return std::nullopt;
  return std::move(*got);
}

// Unsigned values are taken first because one above the signed 64-bit maximum would not survive
// the signed read below. A stored 7 gives 7, while -1, 3.0 and "3" give none.
std::optional<std::uint64_t> index_of(const Json& v) noexcept {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (!v.is_number_integer()) return std::nullopt;
  const auto n = v.get<std::int64_t>();
  return n < 0 ? std::nullopt : std::optional<std::uint64_t>(std::uint64_t(n));
}

std::optional<std::uint64_t> index_member(const Json& record, std::string_view key) noexcept {
  if (!record.is_object()) return std::nullopt;
  const auto it = record.find(key);
  return it == record.end() ? std::nullopt : index_of(*it);
}

// Reads the rectangle of the last submitted item, so call it directly after the item it names.
void publish_shown(ui::Context& ctx, std::string_view id) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  control::add_shown_field(ctx, id, {{a.x, a.y}, {b.x, b.y}});
}

// Only a real boolean counts: 1, "true" and a missing key all read as false.
bool flag_of(const Json& record, std::string_view key) noexcept {
  if (!record.is_object()) return false;
  const auto it = record.find(key);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

void paint_text(ui::Context& ctx, ui::Rect room, std::string_view text, bool strong) {
  ctx.want_glyphs(text);
  const theme::Tokens t = theme::Tokens::get(ctx);
  const rtl::TextFormat format{.size = k_hint_size, .color = strong ? t.text_strong : t.text};
  // The clip is pushed and popped around the one text, so a name too long for `room` is cut there
  // and later drawing is unaffected. The text is anchored at the left edge and at mid-height: a
  // room from 10 to 30 puts it at 20.
  properties::paint_here(ctx, [&](ui::Painter& p) {
    p.push_clip(room);
    (void)rtl::paint(ctx, p, {0, 1}, text, format, {room.min.x, (room.min.y + room.max.y) / 2.0f});
    p.pop_clip();
  });
}

ui::Response label(ui::Context& ctx, std::string_view language, const std::string& text) {
  // Lowers the text to the baseline of framed widgets, so the label lines up with the field that
  // follows it on the row.
  ImGui::AlignTextToFramePadding();
  rtl::WidgetArea area{ctx};
  area.language = std::string(language);
  area.style.color = theme::Tokens::get(ctx).text;
  return rtl::label(area, text);
}

void hint(ui::Context& ctx, std::string_view text) { rows::hint(ctx, text, k_hint_size); }
void note(ui::Context& ctx, std::string_view text) { rows::hint(ctx, text, k_note_size); }

// `on` is changed in place by the widget; the return value tells the caller when to act on it. The
// script key contains the caption as passed, so a translated caption gives a translated key.
bool check_box(ui::Context& ctx, std::string_view caption, bool& on) {
  const ui::Response box = widgets::checkbox(ctx, caption, on);
  ui::rects::record(ctx, box.id, box.rect);
  control::add_shown_field(ctx, fmt::format("check:{}", caption), box.rect);
  return box.changed;
}

void heading(ui::Context& ctx, std::string_view salt, const std::string& text) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetFrameHeight();
  // The empty item reserves the row and moves the layout on; the text is then painted over it,
  // which is why the cursor position is taken beforehand.
  ImGui::Dummy({ImGui::GetContentRegionAvail().x, height});
  // The item just submitted has no id of its own, so one is hashed from `salt`. Passing both ends
  // avoids relying on a terminating zero, which a string view need not have.
  const ui::WidgetId id = ImGui::GetID(salt.data(), salt.data() + salt.size());
  const ui::Rect room{{at.x, at.y}, {at.x + ImGui::GetItemRectSize().x, at.y + height}};
  paint_text(ctx, room, text, true);
  ui::rects::record(ctx, id, room);
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::label, .label = text});
}

bool small_button(ui::Context& ctx, const std::string& caption, bool enabled) {
  const ui::scope::Disabled off(!enabled);
  const ui::Response r = widgets::outline_button(ctx, caption, button_width(caption));
  ui::rects::record(ctx, r.id, r.rect);
  control::add_shown_field(ctx, fmt::format("button:{}", caption), r.rect);
  // The click is tested against `enabled` again, so the result does not rest on the disabled scope
  // alone.
  return r.clicked && enabled;
}

RowClick item_row(ui::Context& ctx, std::size_t index, const std::string& name, const std::string& hover,
                  std::span<const std::string> buttons) {
  // The row's ids come from its position: document names may repeat and never name a widget.
  const ui::scope::Id scoped{int(index)};
  RowClick out;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float buttons_w = 0.0f;
  for (const std::string& b : buttons) buttons_w += button_width(b) + k_gap;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float avail = ImGui::GetContentRegionAvail().x;
  const float right = at.x + avail;
  // Example: 300 available, buttons 54 and 64 wide and a spacing of 8 leave 300 - (58 + 68) - 8 =
  // 166. The floor of 1 matters in a narrow panel, since Selectable takes a width of zero as all
  // the remaining room.
  const float name_w = std::max(1.0f, avail - buttons_w - spacing);
  const float height = ImGui::GetFrameHeight();
  // The label's text is drawn, not passed as a widget label, so "##" or "%" in it stay text.
  const bool clicked = ImGui::Selectable("##name", false, ImGuiSelectableFlags_AllowItemOverlap, {name_w, height});
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{lo.x, lo.y}, {hi.x, hi.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::link, .label = name});
  if (ImGui::IsItemHovered()) rtl::tooltip(ctx, hover);
  out.name = clicked;
  paint_text(ctx, {{lo.x + 2.0f, lo.y}, {lo.x + name_w, hi.y}}, name, false);
  // From the right edge leftwards: the first button is the outermost.
  float x = right;
  // With the right edge at 300 and widths 54 and 64, the first button starts at 246 and the second
  // at 300 - 54 - 4 - 64 = 178, clear of a name 166 wide.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    x -= button_width(buttons[i]);
    ImGui::SetCursorScreenPos({x, at.y + (height - 20.0f) / 2.0f});
    // Two buttons of one row may share a caption; the inner scope keeps their ids apart, as the
    // outer one does for rows.
    const ui::scope::Id button_scope{int(i)};
    if (small_button(ctx, buttons[i])) out.button = i;
    x -= k_gap;
  }
  // The empty item after the row adds the spacing: a row steps exactly what the clippers expect.
  ImGui::SetCursorScreenPos({at.x, at.y + height});
  ImGui::Dummy({0.0f, 0.0f});
  return out;
}

bool text_field(ui::Context& ctx, ui::MemoryId id, std::string& text, const std::string& name, float width) {
  ImGui::SetNextItemWidth(width < 0 ? -1.0f : width);
  // The id is masked to 31 bits so that it fits a non-negative int. It is what separates fields,
  // as they all use the same hidden label.
  const ui::scope::Id scoped{int(id.value & 0x7fffffff)};
  rtl::FieldFace face(ctx, "##field", text);
  (void)ImGui::InputText("##field", &text);
  face.paint();
  // True for one frame when the focus goes, whether or not the text was changed.
  const bool left = ImGui::IsItemDeactivated();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::text_field, .label = name});
  return left;
}

std::optional<std::string> commit_field(ui::Context& ctx, ui::MemoryId id, const std::string& current,
                                        const std::string& name, float width) {
  // The kept copy wins over `current`, so a refused edit is shown again. The pointer is read again
  // below only on the path where nothing was stored in this call.
  const std::string* kept = ctx.memory().temporary<std::string>(id);
  std::string text = kept ? *kept : current;
  const bool left = text_field(ctx, id, text, name, width);
  if (ImGui::IsItemActive()) {
    ctx.memory().set_temporary(id, text);
    return std::nullopt;
  }
  // The copy is stored before the text is returned, as the caller may yet fail to commit it.
  // Editing "A" to "B" returns "B" here; if that is refused, the next frame still shows "B".
  if (left) {
    ctx.memory().set_temporary(id, text);
    return text;
  }
  // Once the value has caught up with the copy, the copy is dropped; otherwise it would hide later
  // changes made to the value elsewhere.
  if (kept && *kept == current) ctx.memory().remove(id);
  return std::nullopt;
}

void forget_edit(ui::Context& ctx, ui::MemoryId id) { ctx.memory().remove(id); }

std::optional<std::size_t> combo(ui::Context& ctx, std::string_view salt, const std::string& name,
                                 std::span<const std::string> labels, std::optional<std::size_t> current, float width,
                                 bool right_to_left) {
  std::optional<std::size_t> picked;
  // An index past the end, such as one left from a longer list, shows an empty face instead of
  // reading outside `labels`.
  const std::string closed = current && *current < labels.size() ? labels[*current] : std::string();
  // The list is as wide as the box: a box sized to the shown label would cut the longer ones
  // and leave their ends, though drawn in the record, outside the list's clip.
  const float w = width < 0.0f ? std::max(1.0f, ImGui::GetContentRegionAvail().x) : width;
  const auto shown =
      rtl::with_face(ui::combo::ComboBox::from_id_salt(std::string(salt)), ctx, closed, right_to_left)
          .width(w)
          .show_ui(ctx, [&] {
            for (std::size_t i = 0; i < labels.size(); ++i) {
              if (ImGui::Selectable(rtl::Shown(ctx, labels[i]).c_str(), current == i)) picked = i;
              // A window that skips its items submits none, so the rectangle and id read below
              // would belong to an earlier item.
              if (ImGui::GetCurrentWindow()->SkipItems) continue;
              const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
              ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
              ui::access::publish(
                  ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = labels[i]});
              control::add_shown_field(ctx, fmt::format("{}:{}", salt, i), {{a.x, a.y}, {b.x, b.y}});
            }
          });
  ui::rects::record(ctx, shown.response.id, shown.response.rect);
  control::add_shown_field(ctx, salt, shown.response.rect);
  widgets::name_combo(ctx, shown.response, name);
  return picked;
}

void ask_then_run(AppCore& app, std::string_view kind, std::string_view context, std::string command,
                  std::function<Json(const std::string& path)> params, std::source_location at) {
  // The continuation runs after this call has returned, so it owns copies of the strings and of
  // `params` and uses the AppCore handed to it. `at` defaults to the caller's position, which
  // tells one asking place from another.
  app.ask_open(
      kind, false,
      [context = std::string(context), command = std::move(command), params = std::move(params)](
          AppCore& a, const std::string& path) -> Continuation::Result {
        auto ran = a.run(command, params(path));
        if (ran) return ran;
        // Reported here under the panel's name; an error handed back would replace it.
        a.status_error(context, ran.error());
        return Json(nullptr);
      },
      at);
}

// Each name here equals the id of a row in k_panel_rows.
void add_bodies(dock::BodyTable& bodies) {
  bodies.set("hyperlinks", hyperlinks);
  bodies.set("bookmarks", bookmarks);
  bodies.set("buttons", buttons);
  bodies.set("states", states);
  bodies.set("media", media);
  bodies.set("transitions", transitions);
  bodies.set("articles", articles);
  bodies.set("liquid", liquid);
  bodies.set("tags", tags);
}

}  // namespace vt::app_ui::panels::interactive
