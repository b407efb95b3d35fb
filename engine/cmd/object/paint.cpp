/*
 * Turns JSON parameters into edits of fill, stroke, opacity and blend on page items, or of the
 * document's paint for new shapes. Each command validates first and returns an error before any
 * edit opens, so a refused call changes nothing. Fill, stroke, swap and default then ask
 * `nothing_targeted`: if it says yes they go through `set_new_object`, otherwise through an
 * applier that runs a lambda on the targets. That applier is `set_flag` where locked items are
 * changed too, and `edit_unlocked` where they are passed over. The lambdas capture parsed
 * parameters by reference, which relies on the edit running them before the command returns.
 */
#include "engine/cmd/object/paint.h"

#include "base/json.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/numeric.h"
#include "color/blend.h"
#include "doc/paint.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

// Wording for a pattern that `valid_dash_pattern` rejects. The bounds are repeated here as text,
// so a change to that check needs a change here.
constexpr std::string_view k_dash_refusal =
    "a dash pattern needs 1 to 64 lengths, each 0 or 0.1 to 10000 pt, not all 0";

bool has(const json::Value& params, std::string_view key) { return params.is_object() && params.contains(key); }

// The pointer aims into `params` and is good only while `params` lives. A key holding JSON null
// still gives a non-null pointer, so callers that treat null as missing must test `is_null`
// themselves.
const json::Value* value_of(const json::Value& params, std::string_view key) {
  if (!has(params, key)) return nullptr;
  return &params[std::string(key)];
}

// A value of the wrong type reads the same as a missing key, so callers skip it without an error.
std::optional<double> number(const json::Value& params, std::string_view key) {
  const json::Value* v = value_of(params, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// Tints pass through a 32-bit float on their way in, so a tint set as 0.4 is reported as about
// 0.400000006, while 0.5 comes back exact.
json::Value new_object_json(const doc::NewObjectColors& c) {
  return json::Value{{"fill", c.fill},
                     {"fillTint", static_cast<double>(c.fill_tint)},
                     {"stroke", c.stroke},
                     {"strokeTint", static_cast<double>(c.stroke_tint)}};
}

/// The stroke type of "type": its keys checked against the kind, then read, then a dash pattern
/// held to the bounds drawing can honour.
std::expected<std::optional<doc::StrokeType>, EngineError> stroke_type(const json::Value& params) {
  static constexpr std::string_view k_id = "object.stroke";
  const json::Value* v = value_of(params, "type");
  if (!v) return std::nullopt;
  if (v->is_object()) {
    // The one key allowed beside "kind". It stays empty when "kind" is missing, not a string or
    // not one of these three, and then any key but "kind" is refused. For example, {"kind":
    // "dashed", "bands": []} fails with "unknown field `bands`".
    std::string_view own;
    if (v->contains("kind") && (*v)["kind"].is_string()) {
      const std::string& kind = (*v)["kind"].get_ref<const std::string&>();
      own = kind == "dashed" ? "pattern" : kind == "stripes" ? "bands" : kind == "style" ? "name" : "";
    }
    for (const auto& [key, _] : v->items())
      if (key != "kind" && (own.empty() || key != own))
        return std::unexpected(bad(k_id, fmt::format("type: unknown field `{}`", key)));
  }
  // A "type" that is not an object skips the key check above and is judged by this reader alone.
  auto read = json::from_value<doc::StrokeType>(*v);
  if (!read) return std::unexpected(bad(k_id, fmt::format("type: {}", read.error().message)));
  if (const auto* dashed = std::get_if<doc::StrokeType::Dashed>(&read->kind);
      dashed && !doc::StrokeType::valid_dash_pattern(dashed->pattern))
    return std::unexpected(bad(k_id, fmt::format("type: {}", k_dash_refusal)));
  return *read;
}

/// Reads the enumeration under `key` into `out`; a value its reader refuses leaves `out`.
template <class E>
void read_enum(const json::Value& params, std::string_view key, E& out) {
  if (const json::Value* v = value_of(params, key))
    if (auto read = json::from_value<E>(*v)) out = *read;
}

/// Fails for a swatch name (when one is given as a string) the document lacks.
std::expected<void, EngineError> check_swatch(const Session& session, const json::Value& params, std::string_view key,
                                              std::string_view id) {
  // A value that is not a string passes here. The commands read the same key with `str_param` too,
  // so they also treat it as not given.
  const std::optional<std::string> name = str_param(params, key);
  if (!name) return {};
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  return known_swatch(*(*state)->doc, *name, id, key);
}

}  // namespace

float to_f32(double v) {
  // NaN has to be caught first, because it fails both comparisons below and would reach the cast.
  // With the range tests, 1e39 becomes infinity and -1e39 becomes -infinity.
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

CmdResult set_new_object(Session& session, const std::function<void(doc::NewObjectColors&)>& change) {
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    change(d.settings.new_object);
    return json::Value{{"newObject", new_object_json(d.settings.new_object)}};
  });
}

CmdResult edit_unlocked(Session& session, const json::Value& params, std::string_view id, const ItemChange& change) {
  // This test looks at the selection, while the items to change come from `params` just below.
  if (auto refused = has_editable_selection(session)) return std::unexpected(bad(id, *refused));
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::size_t changed = 0;
    // Only items really updated are counted. With targets 4 (locked), 9 (no such item) and 12
    // (free), the answer is {"changed": 1}, where `set_flag` would report 3.
    for (const doc::ItemId target : *ids) {
      const doc::Item* item = d.item(target);
      if (!item || !unlocked(d, *item)) continue;
      if (d.update_item(target, change)) ++changed;
    }
    return json::Value{{"changed", changed}};
  });
}

// [SECTION] Fill

CmdResult fill(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "object.fill";
  // 1., 2.
  const std::optional<std::string> swatch = str_param(params, "swatch");
  std::optional<float> tint;
  if (const json::Value* v = value_of(params, "tint"); v && !v->is_null()) {
    // Anything but a number becomes NaN, and the negated range test rejects NaN along with -0.1
    // and 1.5, so one message covers them all. Written as `t < 0.0 || t > 1.0`, the test would let
    // NaN through.
    const double t = v->is_number() ? v->get<double>() : std::numeric_limits<double>::quiet_NaN();
    if (!(t >= 0.0 && t <= 1.0)) return std::unexpected(bad(k_id, "`tint` is 0..1"));
    tint = static_cast<float>(t);
  }
  // 3., 4.
  if (!swatch && !tint) return std::unexpected(bad(k_id, "missing swatch"));
  if (auto known = check_swatch(session, params, "swatch", k_id); !known) return std::unexpected(known.error());
  // 5.
  auto nothing = nothing_targeted(session, params);
  if (!nothing) return std::unexpected(std::move(nothing.error()));
  if (*nothing)
    return set_new_object(session, [&](doc::NewObjectColors& c) {
      // A swatch without a tint resets the tint to 1.0, so the old tint does not carry over to the
      // new colour. A tint alone keeps the swatch.
      if (swatch) c.fill = *swatch;
      if (tint || swatch) c.fill_tint = tint.value_or(1.0f);
    });
  // 6.
  return set_flag(
      session, params,
      [&](doc::Item& item) {
        if (!swatch && !tint) return;
        doc::Fill& fill = item.fill.make_mut();
        if (swatch) fill.swatch = *swatch;
        fill.tint = tint.value_or(1.0f);
      },
      false);
}

// [SECTION] Swap and default

CmdResult swap_fill_stroke(Session& session, const json::Value& params) {
  auto nothing = nothing_targeted(session, params);
  if (!nothing) return std::unexpected(std::move(nothing.error()));
  if (*nothing)
    return set_new_object(session, [](doc::NewObjectColors& c) {
      std::swap(c.fill, c.stroke);
      std::swap(c.fill_tint, c.stroke_tint);
    });
  return edit_unlocked(session, params, "object.swapFillStroke", [](doc::Item& item) {
    doc::Stroke& stroke = item.stroke.make_mut();
    doc::Fill& fill = item.fill.make_mut();
    std::swap(fill.swatch, stroke.swatch);
    std::swap(fill.tint, stroke.tint);
    // An item that had no visible stroke may have weight 0, and the colour swapped in from the
    // fill would then not show, so it gets the default weight. A positive weight is kept, and a
    // stroke that ends up as "[None]" is left alone. The negated test also catches a NaN weight.
    if (stroke.swatch != "[None]" && !(stroke.weight > 0.0)) stroke.weight = doc::Stroke{}.weight;
  });
}

CmdResult default_fill_stroke(Session& session, const json::Value& params) {
  auto nothing = nothing_targeted(session, params);
  if (!nothing) return std::unexpected(std::move(nothing.error()));
  // Every field of the new-object paint is reset here, whereas the item branch below sets swatches
  // and tints and leaves the other stroke settings in place.
  if (*nothing) return set_new_object(session, [](doc::NewObjectColors& c) { c = doc::NewObjectColors{}; });
  return edit_unlocked(session, params, "object.defaultFillStroke", [](doc::Item& item) {
    doc::Fill& fill = item.fill.make_mut();
    fill.swatch = "[None]";
    fill.tint = 1.0f;
    doc::Stroke& stroke = item.stroke.make_mut();
    stroke.swatch = "[Black]";
    stroke.tint = 1.0f;
    // A stroke of weight 3 stays at 3; only a weight that is not positive is replaced.
    if (!(stroke.weight > 0.0)) stroke.weight = doc::Stroke{}.weight;
  });
}

// [SECTION] Stroke

CmdResult stroke(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "object.stroke";
  // 1.
  auto type = stroke_type(params);
  if (!type) return std::unexpected(std::move(type.error()));
  // 2., 3.
  if (auto known = check_swatch(session, params, "swatch", k_id); !known) return std::unexpected(known.error());
  if (auto known = check_swatch(session, params, "gapSwatch", k_id); !known) return std::unexpected(known.error());
  auto nothing = nothing_targeted(session, params);
  if (!nothing) return std::unexpected(std::move(nothing.error()));
  const std::optional<std::string> swatch = str_param(params, "swatch");
  const std::optional<double> tint = number(params, "tint");
  const auto unit = [](double v) { return static_cast<float>(base::clamp_num(v, 0.0, 1.0)); };
  // 4.
  if (*nothing) {
    // Only swatch and tint exist for new shapes, so {"weight": 2} with nothing targeted is refused
    // instead of reporting a change that did not happen.
    if (!swatch && !tint) return std::unexpected(bad(k_id, k_nothing_selected));
    return set_new_object(session, [&](doc::NewObjectColors& c) {
      if (swatch) c.stroke = *swatch;
      if (tint) c.stroke_tint = unit(*tint);
      else if (swatch) c.stroke_tint = 1.0f;
    });
  }
  // 5.
  bool tint_only = has(params, "tint");
  // True only when no key besides "tint" and "ids" is present: {"tint": 0.5, "ids": [3]}
  // qualifies, and adding "weight" ends it. Such a call leaves items without a stroke as they are,
  // since there is no colour to tint.
  if (tint_only)
    for (const auto& [key, _] : params.items())
      if (key != "tint" && key != "ids") tint_only = false;
  return set_flag(
      session, params,
      [&](doc::Item& item) {
        // 5.1
        if (tint_only && item.stroke->is_none()) return;
        // 5.2
        doc::Stroke s = item.stroke->is_none() && !has(params, "swatch") ? doc::Stroke{} : *item.stroke;
        // An item without a stroke starts from a default `Stroke` unless a "swatch" key is given,
        // so a call with just a weight yields a default stroke of that weight. These three fields
        // are copied back because that fresh start would otherwise lose them.
        s.overprint = item.stroke->overprint;
        s.gradient_angle = item.stroke->gradient_angle;
        s.gradient_vector = item.stroke->gradient_vector;
        // 5.3
        if (swatch) s.swatch = *swatch;
        if (tint) s.tint = unit(*tint);
        // Out-of-range numbers are pulled in, not refused: weight -2 becomes 0, miter limit 900
        // becomes 500 and gap tint 1.5 becomes 1.
        if (auto w = number(params, "weight")) s.weight = std::max(*w, 0.0);
        if (auto m = number(params, "miterLimit")) s.miter_limit = base::clamp_num(*m, 1.0, 500.0);
        if (auto g = str_param(params, "gapSwatch")) s.gap_swatch = *g;
        if (auto g = number(params, "gapTint")) s.gap_tint = unit(*g);
        if (const json::Value* g = value_of(params, "gapOverprint"); g && g->is_boolean()) s.gap_overprint = g->get<bool>();
        // `*type` is itself an optional, empty when the call has no "type"; the item then keeps
        // its kind.
        if (*type) s.kind = **type;
        read_enum(params, "align", s.align);
        read_enum(params, "cap", s.cap);
        read_enum(params, "join", s.join);
        read_enum(params, "start", s.start);
        read_enum(params, "end", s.end);
        // 5.4
        item.stroke = std::move(s);
      },
      false);
}

// [SECTION] Opacity and attribute matching

CmdResult opacity(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "object.opacity";
  // 1.
  const float value = static_cast<float>(base::clamp_num(f64_or(params, "opacity", 1.0), 0.0, 1.0));
  // 2.
  std::optional<color::BlendMode> blend;
  // Null counts as not given and leaves each item's blend mode alone. An unknown name is refused
  // here, before any item has been touched.
  if (const json::Value* v = value_of(params, "blend"); v && !v->is_null()) {
    if (!v->is_string()) return std::unexpected(bad(k_id, "blend must be a string"));
    const std::string& text = v->get_ref<const std::string&>();
    blend = color::parse_blend_mode(text);
    if (!blend) return std::unexpected(bad(k_id, fmt::format("unknown blend mode `{}`", text)));
  }
  // 3., 4.
  return set_flag(
      session, params,
      [&](doc::Item& item) {
        // Opacity is written on every call, so one that gives only "blend" also sets it, to the
        // default of 1.0.
        item.opacity = value;
        if (blend) item.blend = *blend;
      },
      false);
}

CmdResult match_attributes(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::uint64_t> from = id_param(params, "from");
  if (!from) return std::unexpected(bad("object.matchAttributes", "missing from"));
  // 2., 3.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::ItemId source_id{*from};
  const doc::Item* source = (*state)->doc->item(source_id);
  if (!source) return std::unexpected(EngineError::from(doc::DocError::no_such_item(source_id)));
  // 4. The text wrap stays the target's (see the header).
  const doc::Fill fill = source->fill;
  // The source's values are copied out before the edit starts, so the lambda never reads through
  // `source` while the document is being changed.
  const doc::Stroke stroke = source->stroke;
  const doc::Block<geom::CornerOptions> corners = source->corners;
  const float opacity = source->opacity;
  const color::BlendMode blend = source->blend;
  const doc::Block<doc::Effects> effects = source->effects;
  // 5., 6.
  return set_flag(
      session, params,
      [&](doc::Item& item) {
        // The source may be among the targets, as when it is part of the selection. It is skipped,
        // yet still counted in "changed", because `set_flag` counts the targets named.
        if (item.id == source_id) return;
        item.fill = fill;
        item.stroke = stroke;
        item.corners = corners;
        item.opacity = opacity;
        item.blend = blend;
        item.effects = effects;
      },
      false);
}

}  // namespace vt::engine::cmd::object
