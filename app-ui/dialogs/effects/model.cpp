/*
 * Turns the selected items' effects into editable JSON, and turns the edited JSON back into the
 * parameters of one command. seeded() copies the first item's record into "fx" and keeps an
 * untouched twin in "_seed"; the accessors read and write "fx" by path while the dialog is open,
 * and params() compares the two to find what changed. The preview and the final confirm both go
 * through params(), so they run the same command with the same data. The drawing itself is reached
 * through a function pointer, which keeps ImGui out of this code. The angle helpers at the end are
 * pure functions.
 */
#include "app-ui/dialogs/effects/model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/preview.h"
#include "base/translatable.h"
#include "color/blend.h"
#include "doc/document.h"
#include "doc/effects.h"
#include "engine/session.h"
#include "ui/group.h"

namespace vt::app_ui::effects_dialog {
namespace {

/// The effects whose record default fills a member the item's JSON lacks, in this order (the
/// record's JSON leaves out effects at their defaults).
Json filled_defaults() {
  namespace j = base::json;
  // Each row is a pair of the member name in "fx" and the JSON of a default-constructed record,
  // which seeded() reads as row[0] and row[1].
  return Json::array({Json::array({"dropShadow", j::to_value(doc::DropShadow{})}),
                      Json::array({"innerShadow", j::to_value(doc::InnerShadow{})}),
                      Json::array({"outerGlow", j::to_value(doc::OuterGlow{})}),
                      Json::array({"innerGlow", j::to_value(doc::InnerGlow{})}),
                      Json::array({"bevel", j::to_value(doc::Bevel{})}),
                      Json::array({"satin", j::to_value(doc::Satin{})}),
                      Json::array({"directionalFeather", j::to_value(doc::DirectionalFeather{})}),
                      Json::array({"gradientFeather", j::to_value(doc::GradientFeather{})}),
                      Json::array({"featherOptions", j::to_value(doc::FeatherOptions{})})});
}

// Null until set_body() is called; draw() then falls back to no_body, so the dialog opens empty
// instead of calling a null pointer.
Body g_body = nullptr;

// The result points into `object`, so it must not be used after that object is changed.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

/// What `now` holds that `seed` does not: objects member by member, anything else whole.
std::optional<Json> changed_against(const Json& now, const Json* seed) {
  // For example, {"a":1,"b":{"c":2,"d":3}} against {"a":1,"b":{"c":2,"d":4}} gives {"b":{"d":3}}:
  // "a" is equal and drops out, and "b" is searched member by member. With no seed the whole value
  // counts as changed. Arrays are never split, so one different element returns the full array.
  if (seed && now == *seed) return std::nullopt;
  if (!now.is_object() || !seed || !seed->is_object()) return now;
  Json out = Json::object();
  for (const auto& [key, value] : now.items())
    if (std::optional<Json> c = changed_against(value, member(*seed, key))) out[key] = std::move(*c);
  // Reached when the two objects differ just by members the seed has and `now` lacks; a removed
  // member is not reported as a change.
  if (out.empty()) return std::nullopt;
  return out;
}

double number_or(const Json* v, double fallback) { return v && v->is_number() ? v->get<double>() : fallback; }

void no_body(AppCore&, ui::Context&, Dialog&) {}

void draw(AppCore& app, ui::Context& ctx, Dialog& d, dialogs::BodyArea, dialogs::Action&) {
  (g_body ? g_body : no_body)(app, ctx, d);
  // Runs after the body, so edits made in this frame are already in the parameters the preview
  // compares.
  keep_preview(app, d);
}

}  // namespace

// An empty path gives the whole "fx" value. The pointer leads into the dialog's fields, so read
// what you need from it before calling set().
const Json* at(const Dialog& d, Path path) {
  const Json* v = d.field("fx");
  for (const std::string_view key : path) {
    if (!v) return nullptr;
    v = member(*v, key);
  }
  return v;
}

double num(const Dialog& d, Path path) { return number_or(at(d, path), 0.0); }

void set(Dialog& d, Path path, Json value) {
  const auto fx = d.fields.find("fx");
  if (fx == d.fields.end() || path.empty()) return;
  Json* v = &*fx;
  for (const std::string_view key : path) {
    // Indexing a missing key creates a null, which the next round turns into an object here, so a
    // path of any depth can be written into an empty "fx".
    if (!v->is_object()) *v = Json::object();
    v = &(*v)[std::string(key)];
  }
  *v = std::move(value);
}

bool is_on(const Json& fx, std::string_view id) {
  if (id == "transparency") return true;
  // The basic feather has no "on" member: it is a plain number, and a width above 0 is what counts
  // as on.
  if (id == "feather") return number_or(member(fx, "feather"), 0.0) > 0.0;
  const Json* e = member(fx, id);
  const Json* on = e ? member(*e, "on") : nullptr;
  return on && on->is_boolean() && on->get<bool>();
}

void turn_on(Json& fx, std::string_view id) {
  if (id == "transparency" || !fx.is_object()) return;
  if (id == "feather") {
    // A width already above 0 is kept: 4 stays 4, while 0 or a missing number becomes
    // k_feather_on.
    if (!(number_or(member(fx, "feather"), 0.0) > 0.0)) fx["feather"] = k_feather_on;
    return;
  }
  // An effect that is absent is not created here. This relies on seeded() having filled in the
  // default records first.
  if (const auto it = fx.find(id); it != fx.end() && it->is_object()) (*it)["on"] = true;
}

void turn_off(Json& fx, std::string_view id) {
  if (id == "transparency" || !fx.is_object()) return;
  if (id == "feather") {
    fx["feather"] = 0.0;
    return;
  }
  // Just the switch changes; the effect's other settings stay, so ticking it again brings them
  // back.
  if (const auto it = fx.find(id); it != fx.end() && it->is_object()) (*it)["on"] = false;
}

std::optional<Dialog> seeded(AppCore& app, std::string_view requested) {
  // 1.
  const engine::DocState* active = app.session.active();
  if (!active) return std::nullopt;
  // 2.
  const doc::Document& document = *active->doc;
  const std::vector<doc::ItemId>& selected = active->selection.items;
  // The selection may name an item the document does not have, in which case the pointer is null
  // just as for an empty selection.
  const doc::Item* first = selected.empty() ? nullptr : document.item(selected.front());
  if (!first) {
    app.status(app.tr(TR_NOOP("Select an object.")));
    return std::nullopt;
  }
  Json ids = Json::array();
  for (const doc::ItemId id : selected) ids.push_back(id.value);
  // 3.
  Json fx = base::json::to_value(*first->effects);
  if (!fx.is_object()) fx = Json::object();
  // 4.
  static const Json defaults = filled_defaults();
  for (const Json& row : defaults) {
    const std::string& key = row[0].get_ref<const std::string&>();
    // Fills in missing effects as a whole, so that the pages have values to show and turn_on()
    // finds an object to switch. An effect the item already has is left as it is.
    if (const Json* own = member(fx, key); !own || !own->is_object()) fx[key] = row[1];
  }
  // 5.
  Json fields{{"ids", std::move(ids)},
              {"fx", fx},
              {"opacity", double(first->opacity)},
              {"blend", std::string(color::label(first->blend))},
              {"preview", true},
              {"page", "transparency"}};
  // The seed is taken after the defaults are filled in and before turn_on() below. Defaults
  // therefore never look like user changes, while switching on the requested effect does: opening
  // on an inactive "dropShadow" yields {"dropShadow":{"on":true}} at once.
  fields["_seed"] = Json{{"fx", std::move(fx)}, {"opacity", fields["opacity"]}, {"blend", fields["blend"]}};
  // 6.
  const std::string_view id = page(requested) ? requested : std::string_view("transparency");
  // An unknown page name has become "transparency" by now, for which turn_on() does nothing.
  turn_on(fields["fx"], id);
  fields["page"] = std::string(id);
  Dialog d;
  d.id = std::string(k_id);
  d.fields = std::move(fields);
  d.unit = document.settings.horizontal_units;
  return d;
}

// When seeded() gives nothing, a dialog that is already open stays in place.
void open(AppCore& app, std::string_view requested) {
  // 7.
  if (std::optional<Dialog> d = seeded(app, requested)) app.open_dialog(std::move(*d));
}

Json params(const Dialog& d) {
  const Json* seed = d.field("_seed");
  const auto seeded_value = [&](std::string_view key) { return seed ? member(*seed, key) : nullptr; };
  Json out = Json::object();
  out["ids"] = d.field_or("ids", Json::array());
  const Json fx = d.field_or("fx", Json::object());
  // Always present, as {} when no effect changed, whereas "opacity" and "blend" are left out when
  // they equal the seed.
  out["effects"] = changed_against(fx, seeded_value("fx")).value_or(Json::object());
  const Json* o = d.field("opacity");
  const Json opacity = o && o->is_number() ? *o : Json(1.0);
  if (changed_against(opacity, seeded_value("opacity"))) out["opacity"] = opacity;
  const Json* b = d.field("blend");
  const Json blend = b && b->is_string() ? *b : Json("Normal");
  if (changed_against(blend, seeded_value("blend"))) out["blend"] = blend;
  // Has no seed to be compared with, because seeded() does not set it; its presence as a number is
  // what marks it as changed.
  if (const Json* light = d.field("globalLight"); light && light->is_number()) out["globalLight"] = *light;
  return out;
}

std::string summary(const AppCore& app, const Dialog& d) {
  const Json* b = d.field("blend");
  const std::string blend = app.tr(b && b->is_string() ? b->get_ref<const std::string&>() : std::string("Normal"));
  const double opacity = number_or(d.field("opacity"), 1.0);
  const Json fx = d.field_or("fx", Json::object());
  std::string on;
  // Relies on the transparency page coming first: is_on() is true for it unconditionally, so it
  // would otherwise be listed as an effect.
  for (const Page& p : pages().subspan(1)) {
    if (!is_on(fx, p.id)) continue;
    if (!on.empty()) on += ", ";
    on += app.tr(p.label);
  }
  if (on.empty()) on = app.tr(TR_NOOP("(no effects)"));
  const std::string heading = ui::upper_case(app.tr(TR_NOOP("OBJECT")), [](char32_t) { return true; });
  return fmt::format("{}: {} {:.0f}%; {}", heading, blend, opacity * 100.0, on);
}

void keep_preview(AppCore& app, Dialog& d) {
  // A begin that fails stays silent and is tried again, and unticking keeps the last failure.
  static constexpr dialogs::PreviewOptions k_options{
      .command = k_command, .label = k_label, .begin_failure_status = false, .untick_drops_status = false};
  dialogs::keep_preview(app, d, d.b("preview"), params(d), k_options);
}

dialogs::Outcome confirm(AppCore& app, Dialog d) {
  // Must come before the command, which would otherwise run on a document that still carries the
  // previewed changes.
  dialogs::drop_preview(app, d);
  return dialogs::closed(app.run(k_command, params(d)));
}

// A light at 120° and distance 10 gives x = 5 and y ≈ 8.66, which is right and down when y grows
// downwards: the offset points away from the light.
Offset offset_of(double angle, double distance) noexcept {
  const double a = angle * std::numbers::pi / 180.0;
  return {-distance * std::cos(a), distance * std::sin(a)};
}

// Inverse of offset_of(): {5, 8.66} gives about 10 and 120°. Note the order, distance first. An
// offset of {0, 0} has no direction and gives 180°, because -o.x is then a negative zero.
std::pair<double, double> polar_of(Offset o) noexcept {
  return {std::hypot(o.x, o.y), std::atan2(o.y, -o.x) * 180.0 / std::numbers::pi};
}

double normalise(double v) noexcept {
  // fmod keeps the sign of its first operand, hence the correction below. 270 gives 90 and then
  // -90; -270 gives -90, then 270, then 90. 180 lands on -180 and the last line turns it back into
  // 180.
  double w = std::fmod(v + 180.0, 360.0);
  if (w < 0.0) w += 360.0;
  w -= 180.0;
  return w == -180.0 ? 180.0 : w;
}

std::optional<double> dial_angle(double dx, double dy) noexcept {
  if (std::hypot(dx, dy) <= k_dial_dead) return std::nullopt;
  // Screen y grows downwards, so dy is negated to make angles run counter-clockwise: 10 right and
  // 10 up (dy = -10) is 45°. A pointer exactly to the left has -dy = -0.0 and yields -180, which
  // the next line maps to 180.
  const double a = std::round(std::atan2(-dy, dx) * 180.0 / std::numbers::pi);
  return a == -180.0 ? 180.0 : a;
}

double global_angle(const AppCore& app, const Dialog& d) {
  // The dialog's own value wins, so an edited global angle is shown before the command has stored
  // it in the document.
  if (const Json* light = d.field("globalLight"); light && light->is_number()) return light->get<double>();
  if (const engine::DocState* active = app.session.active()) return active->doc->settings.global_light;
  return 120.0;
}

geom::Unit unit(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  return active ? active->doc->settings.horizontal_units : geom::Unit::points;
}

void set_body(Body body) { g_body = body; }

// Registers draw() and not the installed body, so set_body() may be called before or after this.
void add_body(dialogs::BodyTable& table) { table.emplace(std::string(k_id), draw); }

void add_confirm(dialogs::ConfirmTable& table) { table.emplace(std::string(k_id), confirm); }

}  // namespace vt::app_ui::effects_dialog
