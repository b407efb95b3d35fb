/*
 * Draws the value widgets of the Effects dialog with Dear ImGui and writes edits back into the
 * dialog's fields. A numeric widget reads its value, hands it to the shared drag field with
 * display text and a parser, and stores the number that comes back; when none comes back, nothing
 * is written. The drag field has two states, dragging and typing, and the typing state is one
 * static shared by these fields. Conversions between stored and shown values (fractions to
 * percent, distance and angle to X and Y) happen around that call, so the drag field itself works
 * in shown values.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/dialogs/effects/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "ui/mirror.h"
#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/widgets/num_field.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"

namespace vt::app_ui::effects_dialog {
namespace {

/// The text being typed into each drag field, by its widget id; one field edits at a time.
struct Typing {
  ImGuiID id = 0;
  std::string text;
  // True from the opening double-click until the entry has been drawn once. It asks for keyboard
  // focus a single time and keeps that first frame, when the entry may not be active yet, from
  // counting as leaving the field.
  bool fresh = false;
};
// The state has to outlive a frame, since ImGui widgets are drawn anew in each one. An `id` of 0
// means that no field is being typed into.
Typing& typing() {
  static Typing t;
  return t;
}

// Joins the keys with dots, so a path of "a" and "b" gives "a.b". The result serves as widget id,
// which keeps fields bound to different values apart.
std::string id_of(Path path) {
  std::string id;
  for (const std::string_view key : path) {
    if (!id.empty()) id += '.';
    id += key;
  }
  return id;
}

/// ImGui shows a format without a conversion as it stands; its own "%" must be doubled.
std::string as_format(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += c;
    // "75%" becomes "75%%", which the drag widget prints as "75%".
    if (c == '%') out += '%';
  }
  return out;
}

std::string whole(double v, std::string_view suffix) {
  // Adding 0.0 turns a negative zero into a plain one: -0.3 rounds to -0.0 and would otherwise
  // show with a minus sign.
  const double r = std::round(v) + 0.0;
  return fmt::format("{}{}", r, suffix);
}

// Text that does not parse, or parses to an infinity or NaN, gives none, and the field then keeps
// its value.
std::optional<double> plain_number(std::string_view text) {
  const std::optional<double> v = app_ui::widgets::NumKind::number("", 6).parse(text);
  return v && std::isfinite(*v) ? v : std::nullopt;
}

// Turns a drag field's answer into a widget's result: none means no edit and leaves the dialog
// untouched, a number is written and reported as a change.
bool store(Dialog& d, Path path, std::optional<double> v) {
  if (!v) return false;
  set(d, path, Json(*v));
  return true;
}

}  // namespace

// Draws either the draggable number or, after a double-click on it, a text entry in its place. The
// new value is returned in the frame where it arises and is not kept here, so the caller must
// store it or the next frame shows the old one again.
std::optional<double> drag_field(ui::Context& ctx, std::string_view id, double value, double lo, double hi,
                                 double speed, float width, const std::string& shown,
                                 const std::function<std::optional<double>(std::string_view)>& read) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  ImGui::PushID(id.data(), id.data() + id.size());
  // Taken inside the pushed id, so it differs between fields although they share the "##field"
  // name. The typing state is matched against it.
  const ImGuiID wid = ImGui::GetID("##field");
  Typing& t = typing();
  std::optional<double> out;
  ImGui::SetNextItemWidth(width);
  if (t.id == wid) {
    // Our own text entry: a length may carry its unit and a small sum, which ImGui's cannot read.
    if (t.fresh) ImGui::SetKeyboardFocusHere();
    char buffer[128] = {};
    // Copies at most 127 bytes; the zeroed buffer supplies the terminator.
    t.text.copy(buffer, sizeof buffer - 1);
    bool entered = false;
    {
      const ui::mirror::Keep whole(ctx);
      entered = ImGui::InputText("##typed", buffer, sizeof buffer,
                                 ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    }
    t.text = buffer;
    // Clicking elsewhere or tabbing away ends the entry just as Enter does, and the text is read
    // in both cases.
    const bool left = !t.fresh && !ImGui::IsItemActive();
    t.fresh = false;
    if (entered || left) {
      // Escape also deactivates the entry, so it has to be told apart here: the typed text is
      // dropped and the value stays.
      if (!ImGui::IsKeyPressed(ImGuiKey_Escape))
        if (const std::optional<double> v = read(t.text); v && std::isfinite(*v)) out = std::clamp(*v, lo, hi);
      // Back to the draggable number, even when the text could not be read.
      t = {};
    }
  } else {
    // ImGui edits a copy, and the outcome is compared with the value passed in, so a drag that
    // ends up on the same number reports no change.
    double v = value;
    const bool changed = ImGui::DragScalar("##field", ImGuiDataType_Double, &v, float(speed), &lo, &hi,
                                           as_format(shown).c_str(),
                                           ImGuiSliderFlags_NoInput | ImGuiSliderFlags_NoRoundToFormat |
                                               ImGuiSliderFlags_AlwaysClamp);
    if (changed && v != value) out = std::clamp(v, lo, hi);
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
      // The double-click's press has also started a drag. It is released so that it does not
      // compete with the text entry, which opens in the next frame with the shown text, and a
      // change made by this same press is discarded.
      ImGui::ClearActiveID();
      t = {wid, shown, true};
      out.reset();
    }
  }
  // Found by its path, as a person finds it by its place.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, wid, {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = wid, .role = ui::access::Role::text_field, .label = std::string(id), .value = value});
  ImGui::PopID();
  return out;
}

// The unit is captured by value, so the returned function can outlive this call.
std::function<std::optional<double>(std::string_view)> length_in(geom::Unit unit) {
  return [unit](std::string_view text) -> std::optional<double> {
    const auto points = geom::parse_measure(text, unit);
    return points ? std::optional<double>(*points) : std::nullopt;
  };
}

void heading(AppCore& app, ui::Context& ctx, std::string_view text) {
  dialogs::widgets::heading(ctx, app.state.language, app.tr(text));
}

bool face_from_right(const AppCore& app, ui::Context& ctx) {
  return i18n::is_rtl(app.state.language) && !ui::mirror::active(ctx);
}

bool flag(AppCore& app, ui::Context& ctx, Dialog& d, Path path, std::string_view label) {
  if (!ui::in_pass(ctx)) return false;
  const Json* v = at(d, path);
  // A missing or non-boolean value shows as unchecked and is not corrected in the dialog until the
  // box is clicked.
  bool on = v && v->is_boolean() && v->get<bool>();
  // ImGui hides what follows "##" but hashes it into the id, so two boxes with the same label stay
  // distinct.
  const std::string text = app.tr(label) + "##" + id_of(path);
  if (!ImGui::Checkbox(rtl::Shown(ctx, text).c_str(), &on)) return false;
  set(d, path, Json(on));
  return true;
}

bool percent(ui::Context& ctx, Dialog& d, Path path, double lo, double hi) {
  // Limits what is shown, not what is stored: a stored 130 with a limit of 100 appears as 100% and
  // stays 130 until the user changes it.
  const double v = std::clamp(num(d, path), lo, hi);
  return store(d, path, drag_field(ctx, id_of(path), v, lo, hi, 1.0, k_drag_width, whole(v, "%"), plain_number));
}

// A stored 0.75 is shown as 75%, and typing 40 stores 0.4. The limits 0 and 100 apply to the shown
// number, before the division.
bool percent_of_one(ui::Context& ctx, Dialog& d, Path path) {
  const double v = std::clamp(num(d, path) * 100.0, 0.0, 100.0);
  const std::optional<double> shown =
      drag_field(ctx, id_of(path), v, 0.0, 100.0, 1.0, k_drag_width, whole(v, "%"), plain_number);
  return store(d, path, shown ? std::optional<double>(*shown / 100.0) : std::nullopt);
}

// Both the value and the typed result are in points; `unit` affects the display and how a bare
// number is read.
bool measure(ui::Context& ctx, Dialog& d, Path path, geom::Unit unit) {
  const double v = num(d, path);
  return store(d, path, drag_field(ctx, id_of(path), v, 0.0, k_max_length, k_length_speed, k_measure_width,
                                   geom::format_measure(v, unit), length_in(unit)));
}

// X and Y are not stored. They are derived from distance and angle on each draw, and an edit of
// one is converted back together with the other.
bool offset(ui::Context& ctx, Dialog& d, std::string_view effect, geom::Unit unit, Axis axis, double global) {
  // 2.1
  const std::string_view e[] = {effect};
  const Json* light = at(d, std::array{effect, std::string_view("globalLight")});
  const bool uses_global = light && light->is_boolean() && light->get<bool>();
  const double a = uses_global ? global : num(d, std::array{effect, std::string_view("angle")});
  const double dist = num(d, std::array{effect, std::string_view("distance")});
  // 2.2
  const Offset o = offset_of(a, dist);
  const double shown = axis == Axis::x ? o.x : o.y;
  // An offset may be negative and has no limit of its own, so the range is the whole finite range
  // of a double.
  const double big = std::numeric_limits<double>::max();
  const std::optional<double> typed =
      drag_field(ctx, id_of(e) + (axis == Axis::x ? ".x" : ".y"), shown, -big, big, k_length_speed, k_measure_width,
                 geom::format_measure(shown, unit), length_in(unit));
  if (!typed) return false;
  // 2.3
  const Offset moved = axis == Axis::x ? Offset{*typed, o.y} : Offset{o.x, *typed};
  // The untouched axis keeps its derived value: typing 6 for X while Y is 4 converts the pair 6,
  // 4.
  const auto [distance, degrees] = polar_of(moved);
  set(d, std::array{effect, std::string_view("distance")}, Json(distance));
  // Under global light the angle belongs to the whole dialog, so an edit here changes the distance
  // alone, and the next draw derives X and Y from it and the unchanged global angle.
  if (!uses_global) set(d, std::array{effect, std::string_view("angle")}, Json(degrees));
  return true;
}

bool angle(ui::Context& ctx, Dialog& d, Path path, bool own, double global) {
  if (!ui::in_pass(ctx)) return false;
  // 3.1
  const double v = own ? num(d, path) : global;
  const auto write = [&](double value) {
    // 3.2
    if (own) set(d, path, Json(value));
    else d.fields["globalLight"] = value;
  };
  const std::string id = id_of(path);
  bool changed = false;
  double shown = v;
  if (const std::optional<double> turned = angle_dial(ctx, id + ".dial", v)) {
    write(*turned);
    // The field beside the dial shows the turned angle in this same frame instead of lagging one
    // behind.
    shown = *turned;
    changed = true;
  }
  ImGui::SameLine();
  // 3.7
  if (const std::optional<double> typed = drag_field(ctx, id + ".deg", shown, -180.0, 180.0, 1.0, k_drag_width,
                                                     whole(shown, "\u00b0"), plain_number)) {
    // Runs after the dial's write, so a typed angle wins if both change in one frame.
    write(*typed);
    changed = true;
  }
  return changed;
}

bool swatch(AppCore& app, ui::Context& ctx, Dialog& d, Path path) {
  const engine::DocState* active = app.session.active();
  if (!active || !ui::in_pass(ctx)) return false;
  const doc::Document& doc = *active->doc;
  // 1.
  const Json* v = at(d, path);
  // A value that is missing or not a string is shown as "[Black]" without being written.
  const std::string current = v && v->is_string() ? v->get<std::string>() : std::string("[Black]");
  std::optional<std::string> chosen;
  const auto shown = rtl::with_face(ui::combo::ComboBox::from_id_salt("fx_swatch\x1f" + id_of(path)), ctx,
                                    current, face_from_right(app, ctx))
                         .width(k_swatch_width)
                         .show_ui(ctx, [&] {
                           const doc::SwatchList& list = *doc.swatches;
                           for (std::size_t i = 0; i < list.size(); ++i) {
                             const color::Swatch& s = list[i];
                             // A hidden swatch is listed only while it is the value, so the value can be seen
                             // chosen.
                             if (s.hidden && s.name != current) continue;
                             ImGui::PushID(int(i));
                             if (panels::swatch_menu_row(ctx, doc, s.name, current, k_swatch_width)) {
                               // The choice is noted here and stored after the combo has been
                               // drawn, so the value does not change while its rows are still
                               // being listed.
                               chosen = s.name;
                               ImGui::CloseCurrentPopup();
                             }
                             ImGui::PopID();
                           }
                         });
  ui::rects::record(ctx, shown.response.id, shown.response.rect);
  if (!chosen) return false;
  set(d, path, Json(*chosen));
  return true;
}

}  // namespace vt::app_ui::effects_dialog
