/*
 * Converts between three forms of a new document's settings: the settings struct, the dialog's
 * loosely typed fields and the argument object sent to the engine. Seeding formats lengths as text
 * in the chosen unit. The readers turn that text back into points, and the validity check, the
 * arrows and the argument builder all go through them. Choosing a card runs the seeding again over
 * the open dialog. The dialog's fields are the only state, and the "units" field decides how the
 * length texts are read, so it must change together with them.
 */
#include "app-ui/dialogs/new_document/model.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/kit.h"
#include "base/enum_names.h"
#include "engine/cmd/file/new_document.h"

namespace vt::app_ui::new_document {

using Json = base::json::Value;
namespace nd = engine::cmd::file::new_doc;

// The arrows stop where the engine's page-size check does.
static_assert(k_max_measure == nd::k_max_page_side);
// Counts are clamped to this limit before they are sent, so a different page maximum in the engine
// stops the build here.
static_assert(k_max_count == static_cast<double>(nd::k_max_pages));

namespace {

// The position in this list is the group index that edge_values takes, and the name is the prefix
// of the field keys, so both must keep this order.
constexpr std::array<std::string_view, 3> k_edge_groups = {"margin", "bleed", "slug"};
// Same order as the arrays from edge_values: group "bleed" with side 2 gives the key
// "bleedInside".
constexpr std::array<std::string_view, 4> k_sides = {"Top", "Bottom", "Inside", "Outside"};
/// One millimetre and 1/16 inch in points: the arrow steps of the metric and inch units.
constexpr double k_mm = 72.0 / 25.4;
constexpr double k_sixteenth_inch = 4.5;

std::string edge_key(std::string_view group, std::size_t side) { return fmt::format("{}{}", group, k_sides[side]); }

std::array<double, 4> edge_values(const doc::NewDocument& s, std::size_t group) {
  if (group == 0) return {s.margins.top, s.margins.bottom, s.margins.inside, s.margins.outside};
  return group == 1 ? s.bleed : s.slug;
}

// Returns a view into the argument, which must outlive the result; blank text gives an empty view.
std::string_view trim(std::string_view t) noexcept {
  constexpr std::string_view k_blank = " \t\n\r\f\v";
  const std::size_t a = t.find_first_not_of(k_blank);
  if (a == std::string_view::npos) return {};
  return t.substr(a, t.find_last_not_of(k_blank) - a + 1);
}

/// A count field as sent: finite `n` (else 1) within 1 .. 9999, halves rounded away from zero.
std::int64_t count_of(const Dialog& d, std::string_view key) {
  // Clamping comes before the cast, so a huge number cannot overflow the integer: 2.5 becomes 3, 0
  // becomes 1 and 12000 becomes 9999.
  const std::optional<double> v = d.n(key);
  const double x = v && std::isfinite(*v) ? *v : 1.0;
  return static_cast<std::int64_t>(std::round(std::clamp(x, 1.0, k_max_count)));
}

/// A length as sent: at least 0, `fallback` when the field does not read.
double edge_of(const Dialog& d, std::string_view key, double fallback = 0.0) {
  // The fallback covers only text that does not read; a readable negative such as -3 becomes 0
  // instead.
  const std::optional<double> v = measure(d, key);
  return v ? std::max(*v, 0.0) : fallback;
}

}  // namespace

// [SECTION] Seeding

Json fields_for(const doc::NewDocument& s) {
  Json f = Json::object();
  f["intent"] = std::string(base::name_of(s.intent));
  f["units"] = std::string(geom::stored_name(s.units));
  f["width"] = geom::format_measure(s.width, s.units);
  f["height"] = geom::format_measure(s.height, s.units);
  f["gutter"] = geom::format_measure(s.gutter, s.units);
  f["pages"] = s.pages;
  f["startPage"] = s.start_page;
  f["columns"] = s.columns;
  f["facingPages"] = s.facing_pages;
  f["primaryTextFrame"] = s.primary_text_frame;
  for (std::size_t g = 0; g < k_edge_groups.size(); ++g) {
    const std::array<double, 4> v = edge_values(s, g);
    bool linked = true;
    for (std::size_t i = 0; i < 4; ++i) {
      f[edge_key(k_edge_groups[g], i)] = geom::format_measure(v[i], s.units);
      // The negated comparison makes a NaN edge count as unlinked, which a plain "greater or
      // equal" test would miss. Edges of 36, 36, 54 and 54 are unlinked because 54 differs from
      // the top.
      if (i > 0 && !(std::abs(v[i] - v[0]) < k_linked_within)) linked = false;
    }
    f[fmt::format("{}Linked", k_edge_groups[g])] = linked;
  }
  return f;
}

Json defaults_for(const doc::NewDocument& s) {
  Json f = fields_for(s);
  f["tab"] = "recent";
  // Must equal the key that the cards function gives its default card.
  f["preset"] = "[Default]";
  f["name"] = "";
  f["presetName"] = "";
  return f;
}

Json defaults() { return defaults_for(doc::NewDocument{}); }

// [SECTION] Units and arrows

geom::Unit units(const Dialog& d) { return dialogs::unit_field(d); }

std::optional<double> measure(const Dialog& d, std::string_view key) {
  const std::optional<double> v = d.m_in(key, units(d));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

void set_units(Dialog& d, geom::Unit unit) {
  std::array<std::optional<double>, k_measure_keys.size()> old;
  // All lengths are read before "units" is overwritten, because measure interprets text by that
  // field. A 25.4 typed in millimetres is held as 72 points and then written as one inch; with the
  // order reversed it would be read as 25.4 inches.
  for (std::size_t i = 0; i < k_measure_keys.size(); ++i) old[i] = measure(d, k_measure_keys[i]);
  d.fields["units"] = std::string(geom::stored_name(unit));
  for (std::size_t i = 0; i < k_measure_keys.size(); ++i)
    if (old[i]) d.fields[std::string(k_measure_keys[i])] = geom::format_measure(*old[i], unit);
}

void nudge(Dialog& d, std::string_view key, Kind kind, int direction, double minimum) {
  const std::string k(key);
  if (kind == Kind::count) {
    const std::int64_t now = count_of(d, key);
    // A count that does not read is taken as 1 first, so the up arrow gives 2 and the down arrow
    // stays at 1.
    d.fields[k] = std::clamp<std::int64_t>(now + direction, 1, static_cast<std::int64_t>(k_max_count));
    return;
  }
  const geom::Unit u = units(d);
  // Steps are in points; units other than the inch and metric ones below move by one point.
  double step = 1.0;
  if (u == geom::Unit::inches || u == geom::Unit::inches_decimal) step = k_sixteenth_inch;
  if (u == geom::Unit::millimeters || u == geom::Unit::centimeters) step = k_mm;
  const double now = measure(d, key).value_or(minimum);
  // The inner max keeps the upper bound from falling below `minimum`, which std::clamp requires.
  // In inches, 15550 plus 4.5 stops at 15552.
  const double next = std::clamp(now + direction * step, minimum, std::max(minimum, k_max_measure));
  d.fields[k] = geom::format_measure(next, u);
}

// [SECTION] Validity and the argument object

std::optional<std::string> invalid_field(const Dialog& d) {
  for (const std::string_view key : k_measure_keys) {
    // A missing field is not an error, since params has a substitute for it.
    if (!d.field(key)) continue;
    const std::optional<double> v = measure(d, key);
    if (!v || *v < 0.0) return d.s(key);
  }
  for (const std::string_view key : k_count_keys) {
    if (!d.field(key)) continue;
    const std::optional<double> v = d.n(key);
    // There is no upper limit or whole-number test here: 2.5 and 12000 both pass and are rounded
    // or clamped by count_of.
    if (!v || !std::isfinite(*v) || *v < 1.0) return d.s(key);
  }
  return std::nullopt;
}

std::string invalid_message(const AppCore& app, std::string_view text) {
  return fmt::format("{}: {}", app.tr("Invalid value"), trim(text));
}

// Lengths go out as numbers in points whatever the unit; "units" only records the choice.
Json params(const Dialog& d) {
  Json p = Json::object();
  const Json* intent = d.field("intent");
  p["intent"] = intent ? *intent : Json("print");
  p["units"] = std::string(geom::stored_name(units(d)));
  for (const char* key : {"width", "height"}) {
    const std::optional<double> v = measure(d, key);
    // An unreadable side is sent as null rather than as a made-up size; stored_params later drops
    // it.
    p[key] = v ? Json(*v) : Json(nullptr);
  }
  for (const std::string_view key : k_count_keys) p[std::string(key)] = count_of(d, key);
  p["facingPages"] = d.b("facingPages");
  p["gutter"] = edge_of(d, "gutter", 12.0);
  p["margins"] = Json{{"top", edge_of(d, "marginTop")},
                      {"bottom", edge_of(d, "marginBottom")},
                      {"inside", edge_of(d, "marginInside")},
                      {"outside", edge_of(d, "marginOutside")}};
  const auto four = [&](std::string_view group) {
    Json a = Json::array();
    for (std::size_t i = 0; i < 4; ++i) a.push_back(edge_of(d, edge_key(group, i)));
    return a;
  };
  // A single "bleed" field takes precedence over the four edge fields. The seeding never writes
  // it, so seeded dialogs take the four-value branch.
  if (const std::optional<double> bleed = measure(d, "bleed"))
    p["bleed"] = std::max(*bleed, 0.0);
  else
    p["bleed"] = four("bleed");
  p["slug"] = four("slug");
  p["primaryTextFrame"] = d.b("primaryTextFrame");
  const Json* name = d.field("name");
  // A name that is not text, or is blank, leaves "title" out altogether.
  if (name && name->is_string())
    if (const std::string_view t = trim(name->get_ref<const std::string&>()); !t.empty()) p["title"] = std::string(t);
  return p;
}

Json stored_params(const Dialog& d) {
  Json p = params(d);
  p.erase("title");
  // Erasing returns the next entry, so the iterator advances only when nothing was removed.
  for (auto it = p.begin(); it != p.end();) {
    if (it->is_null())
      it = p.erase(it);
    else
      ++it;
  }
  return p;
}

// [SECTION] Cards

std::optional<std::string_view> preset_name(const doc::NewDocument& s) {
  // Width and height are compared in place, so a 612 by 792 preset does not match 792 by 612.
  for (const doc::Preset& p : doc::presets())
    if (p.intent == s.intent && std::abs(p.width - s.width) < k_preset_within &&
        std::abs(p.height - s.height) < k_preset_within)
      return p.name;
  return std::nullopt;
}

std::vector<Card> cards(const AppCore& app, std::string_view tab) {
  std::vector<Card> out;
  const auto default_card = [&] {
    // The key stays untranslated so that it can be compared in any language; only the label is
    // translated.
    out.push_back(Card{.key = "[Default]", .label = app.tr("[Default]"),
                       .settings = nd::default_new_document(app.session), .custom = false});
  };
  if (tab == "saved") {
    default_card();
    for (const doc::NewDocument& s : app.session.prefs.document_presets)
      out.push_back(Card{.key = "saved:" + s.title, .label = s.title, .settings = s, .custom = !preset_name(s)});
    return out;
  }
  if (tab == "recent") {
    default_card();
    const std::vector<doc::NewDocument>& recent = app.state.recent_new_documents;
    // The key holds the position in the list, so it names a different entry once the list is
    // reordered.
    for (std::size_t i = 0; i < recent.size(); ++i) {
      const std::optional<std::string_view> match = preset_name(recent[i]);
      out.push_back(Card{.key = fmt::format("recent:{}", i), .label = app.tr(match ? *match : "Custom"),
                         .settings = recent[i], .custom = !match});
    }
    return out;
  }
  const doc::Intent intent = tab == "web" ? doc::Intent::web : tab == "mobile" ? doc::Intent::mobile : doc::Intent::print;
  for (const doc::Preset& p : doc::presets()) {
    if (p.intent != intent) continue;
    if (std::optional<doc::NewDocument> s = doc::NewDocument::from_preset(p.name))
      out.push_back(Card{.key = p.name, .label = app.tr(p.name), .settings = std::move(*s), .custom = false});
  }
  return out;
}

void select(Dialog& d, const Card& card) {
  // A missing name becomes empty text.
  Json name = d.field_or("name", Json(""));
  const Json f = fields_for(card.settings);
  // "units" is replaced along with the length texts, so they still read correctly. Fields that
  // fields_for does not produce, such as "tab" and "presetName", are left alone.
  for (auto it = f.begin(); it != f.end(); ++it) d.fields[it.key()] = *it;
  d.fields["name"] = std::move(name);
  d.fields["preset"] = card.key;
}

std::expected<void, std::string> save_preset(AppCore& app, Dialog& d, std::string_view name) {
  const std::string trimmed(trim(name));
  Json args = stored_params(d);
  args["name"] = trimmed;
  // The fields are changed only after the command succeeds, so a failure leaves the current tab
  // and card selected.
  if (auto r = app.run("file.savePreset", std::move(args)); !r) return std::unexpected(std::move(r.error()));
  d.fields["tab"] = "saved";
  // Same form as the keys on the "saved" tab, so the new preset's card shows as chosen.
  d.fields["preset"] = "saved:" + trimmed;
  return {};
}

}  // namespace vt::app_ui::new_document
