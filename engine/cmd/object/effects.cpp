/*
 * Turns JSON parameters into changes to the effects stored on items. The single-effect commands
 * each hand `set_effects` a closure that edits one part of an item's effects. `set_effects`
 * resolves the targets, runs the closure on a copy for each item and writes the copy back only
 * once `checked_effects` has passed it. `effects_all` instead merges a JSON patch into the item's
 * effects in JSON form, reads the result back and clamps it with `sanitize_effects`. Both resolve
 * their targets before opening the session edit, so a failure there changes nothing.
 * `global_light` touches only the document's settings.
 */
#include "engine/cmd/object/effects.h"

#include "base/json.h"

#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "base/numeric.h"
#include "color/blend.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/object/paint.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

// [SECTION] Reading a single effect's keys

/// "on": a boolean sets the flag, anything else flips it.
void flag(const json::Value& params, bool& on) {
  // The flip starts from the item's own flag, so without "on" a mixed selection swaps: items that
  // had the effect lose it and the others gain it.
  if (params.is_object() && params.contains("on") && params["on"].is_boolean()) on = params["on"].get<bool>();
  else on = !on;
}
// The field's present value is the fallback, so a key left out keeps what the item had. Range
// checks wait for `checked_effects`.
void number(const json::Value& params, std::string_view key, double& field) { field = f64_or(params, key, field); }
void opacity(const json::Value& params, std::string_view key, float& field) {
  field = to_f32(f64_or(params, key, field));
}
void boolean(const json::Value& params, std::string_view key, bool& field) { field = bool_or(params, key, field); }
// Without a string under the key the old name stays. The name isn't looked up among the document's
// swatches here.
void swatch(const json::Value& params, std::string_view key, std::string& field) {
  if (auto name = str_param(params, key)) field = std::move(*name);
}

/// Every length of the set held to the limit (the lower bound is the checks' own).
void cap_lengths(doc::Effects& e) {
  // Only the upper bound is applied, so 25000 becomes 10000 while a negative number would pass
  // through. That is why `checked_effects` calls this after `sanitized`. A length field added to
  // the effects must be listed here too, or the single-effect commands won't hold it to the limit.
  for (double* v : {&e.drop_shadow.distance, &e.drop_shadow.size, &e.inner_shadow.distance, &e.inner_shadow.size,
                    &e.outer_glow.size, &e.inner_glow.size, &e.bevel.size, &e.bevel.depth, &e.satin.distance,
                    &e.satin.size, &e.feather, &e.directional_feather.widths[0], &e.directional_feather.widths[1],
                    &e.directional_feather.widths[2], &e.directional_feather.widths[3]})
    *v = std::min(*v, k_effect_length_limit);
}

/// The float fields of the stored form, which a number past the float range makes infinite.
bool opacity_key(std::string_view key) {
  // Matched by key name alone, whichever effect the key sits under, so a new float field needs its
  // key added here.
  return key == "opacity" || key == "highlightOpacity" || key == "shadowOpacity" || key == "start" || key == "end";
}

// 1e39 is finite as a double but lies past the largest float, about 3.4e38. Testing the merged
// JSON before it is read gives such a number the "values must be finite" error. Only fields one
// level inside an effect's object are looked at; plain top-level values are passed over.
bool past_float_range(const json::Value& merged) {
  if (!merged.is_object()) return false;
  for (const auto& [member, fields] : merged.items()) {
    if (!fields.is_object()) continue;
    for (const auto& [key, v] : fields.items())
      if (opacity_key(key) && v.is_number() && !std::isfinite(to_f32(v.get<double>()))) return true;
  }
  return false;
}

// Null counts as absent, so callers leave the setting unchanged instead of failing on its type.
// The pointer refers into `params` and is good only while that value lives unchanged.
const json::Value* given(const json::Value& params, std::string_view key) {
  if (!params.is_object() || !params.contains(key) || params[std::string(key)].is_null()) return nullptr;
  return &params[std::string(key)];
}

}  // namespace

double normalize_angle(double degrees) {
  // The half turn is added before the remainder and taken off after it. 270 gives fmod(450, 360) =
  // 90, then -90. For -270 the remainder is -90, raised to 270, which gives 90. Exactly 180 gives
  // 0, then -180.
  double r = std::fmod(degrees + 180.0, 360.0);
  if (r < 0.0) r += 360.0;
  return r - 180.0;
}

std::expected<void, EngineError> sanitize_effects(doc::Effects& e) {
  // Shared by the helpers below: once set, they leave all later values alone. Values handled
  // earlier are already clamped by then, so after a failure the set is partly changed and callers
  // should drop it.
  bool bad_value = false;
  const auto range = [&](double& v, double lo, double hi) {
    if (bad_value) return;
    if (!std::isfinite(v)) bad_value = true;
    else v = base::clamp_num(v, lo, hi);
  };
  // Works on a double copy so that `range` can serve floats too, and narrows back only a value
  // that passed.
  const auto unit = [&](float& v) {
    double d = v;
    range(d, 0.0, 1.0);
    if (!bad_value) v = static_cast<float>(d);
  };
  const auto angle = [&](double& v) {
    if (bad_value) return;
    if (!std::isfinite(v)) bad_value = true;
    else v = normalize_angle(v);
  };
  // For example, -5 becomes 0 and 12000 becomes 10000.
  const auto length = [&](double& v) { range(v, 0.0, k_effect_length_limit); };
  const auto percent = [&](double& v) { range(v, 0.0, 100.0); };
  auto& ds = e.drop_shadow;
  unit(ds.opacity), angle(ds.angle), length(ds.distance), length(ds.size), percent(ds.spread);
  auto& is = e.inner_shadow;
  unit(is.opacity), angle(is.angle), length(is.distance), length(is.size), percent(is.choke);
  unit(e.outer_glow.opacity), length(e.outer_glow.size), percent(e.outer_glow.spread);
  unit(e.inner_glow.opacity), length(e.inner_glow.size), percent(e.inner_glow.choke);
  auto& bv = e.bevel;
  length(bv.size), length(bv.depth), angle(bv.angle), unit(bv.highlight_opacity), unit(bv.shadow_opacity);
  unit(e.satin.opacity), angle(e.satin.angle), length(e.satin.distance), length(e.satin.size);
  length(e.feather);
  percent(e.feather_options.choke);
  for (double& w : e.directional_feather.widths) length(w);
  angle(e.gradient_feather.angle), unit(e.gradient_feather.start), unit(e.gradient_feather.end);
  if (bad_value) return std::unexpected(bad("object.effects", "values must be finite"));
  return {};
}

// The argument stays untouched; the caller gets a checked copy, or an error carrying the command's
// id.
std::expected<doc::Effects, EngineError> checked_effects(const doc::Effects& effects, std::string_view id) {
  auto clean = effects.sanitized();
  if (!clean) return std::unexpected(bad(id, clean.error().message()));
  cap_lengths(*clean);
  return *clean;
}

CmdResult set_effects(Session& session, const json::Value& params, std::string_view id, const EffectsChange& change) {
  // 2.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The change runs once per item on that item's own effects, so relative changes such as the
    // flip in `flag` come out separately for each. A target naming no item is skipped, yet the
    // returned count is that of the resolved targets.
    for (const doc::ItemId target : *ids) {
      const doc::Item* item = d.item(target);
      if (!item) continue;
      doc::Effects e = item->effects;
      change(e);
      auto checked = checked_effects(e, id);
      if (!checked) return std::unexpected(std::move(checked.error()));
      d.update_item(target, [&](doc::Item& it) { it.effects = std::move(*checked); });
    }
    // 4.
    return json::Value{{"changed", ids->size()}};
  });
}

// [SECTION] The single effects

CmdResult drop_shadow(Session& session, const json::Value& p) {
  // The closure holds `p` by reference, which is sound because `set_effects` runs it before
  // returning.
  return set_effects(session, p, "object.dropShadow", [&](doc::Effects& e) {
    auto& s = e.drop_shadow;
    flag(p, s.on);
    number(p, "distance", s.distance), number(p, "angle", s.angle), opacity(p, "opacity", s.opacity);
    number(p, "size", s.size), number(p, "spread", s.spread);
    boolean(p, "globalLight", s.global_light);
    swatch(p, "color", s.color);
  });
}

CmdResult inner_shadow(Session& session, const json::Value& p) {
  return set_effects(session, p, "object.innerShadow", [&](doc::Effects& e) {
    auto& s = e.inner_shadow;
    flag(p, s.on);
    number(p, "distance", s.distance), number(p, "angle", s.angle), opacity(p, "opacity", s.opacity);
    number(p, "size", s.size), number(p, "choke", s.choke);
    boolean(p, "globalLight", s.global_light);
    swatch(p, "color", s.color);
  });
}

CmdResult outer_glow(Session& session, const json::Value& p) {
  return set_effects(session, p, "object.outerGlow", [&](doc::Effects& e) {
    auto& g = e.outer_glow;
    flag(p, g.on);
    opacity(p, "opacity", g.opacity), number(p, "size", g.size), number(p, "spread", g.spread);
    swatch(p, "color", g.color);
  });
}

CmdResult inner_glow(Session& session, const json::Value& p) {
  return set_effects(session, p, "object.innerGlow", [&](doc::Effects& e) {
    auto& g = e.inner_glow;
    flag(p, g.on);
    opacity(p, "opacity", g.opacity), number(p, "size", g.size), number(p, "choke", g.choke);
    boolean(p, "center", g.center);
    swatch(p, "color", g.color);
  });
}

CmdResult bevel(Session& session, const json::Value& p) {
  return set_effects(session, p, "object.bevel", [&](doc::Effects& e) {
    auto& b = e.bevel;
    flag(p, b.on);
    number(p, "size", b.size), number(p, "depth", b.depth), number(p, "angle", b.angle);
    opacity(p, "highlightOpacity", b.highlight_opacity), opacity(p, "shadowOpacity", b.shadow_opacity);
    boolean(p, "globalLight", b.global_light);
    swatch(p, "highlight", b.highlight), swatch(p, "shadow", b.shadow);
  });
}

CmdResult satin(Session& session, const json::Value& p) {
  return set_effects(session, p, "object.satin", [&](doc::Effects& e) {
    auto& s = e.satin;
    flag(p, s.on);
    opacity(p, "opacity", s.opacity), number(p, "angle", s.angle), number(p, "distance", s.distance);
    number(p, "size", s.size);
    boolean(p, "invert", s.invert);
    swatch(p, "color", s.color);
  });
}

CmdResult directional_feather(Session& session, const json::Value& p) {
  return set_effects(session, p, "object.directionalFeather", [&](doc::Effects& e) {
    auto& f = e.directional_feather;
    flag(p, f.on);
    // One number sets all four widths and an array must hold exactly four numbers. Anything else
    // is ignored without an error and the old widths stay.
    if (const json::Value* w = given(p, "widths")) {
      if (w->is_number()) {
        f.widths.fill(std::max(w->get<double>(), 0.0));
      } else if (w->is_array() && w->size() == 4 &&
                 std::all_of(w->begin(), w->end(), [](const json::Value& v) { return v.is_number(); })) {
        for (std::size_t k = 0; k < 4; ++k) f.widths[k] = std::max((*w)[k].get<double>(), 0.0);
      }
    }
    // An effect switched on with no positive width would show nothing, so all four become 9. This
    // also applies when the caller sends "widths": 0. One positive width, as in 0, 0, 5, 0, is
    // enough to leave them as they are.
    if (f.on && std::all_of(f.widths.begin(), f.widths.end(), [](double v) { return !(v > 0.0); })) f.widths.fill(9.0);
  });
}

CmdResult feather(Session& session, const json::Value& p) {
  // 1.
  const double width = f64_or(p, "width", 9.0);
  // There is no on flag here: the width replaces the old one on every target, and leaving it out
  // sets 9 whatever the item had.
  return set_effects(session, p, "object.feather", [&](doc::Effects& e) { e.feather = width; });
}

// [SECTION] Every effect at once, and the global light

CmdResult effects_all(Session& session, const json::Value& params) {
  // Every parameter is type-checked before the edit opens. The patch's contents can only be judged
  // once merged with an item's effects, so those errors arise inside the edit.
  static constexpr std::string_view k_id = "object.effects";
  // 1.
  const json::Value* patch = given(params, "effects");
  if (patch && !patch->is_object()) return std::unexpected(bad(k_id, "effects must be an object"));
  // 2.
  std::optional<float> opacity_value;
  if (const json::Value* v = given(params, "opacity")) {
    if (!v->is_number()) return std::unexpected(bad(k_id, "opacity must be a number"));
    // Out-of-range numbers are clamped, not refused: 1.5 becomes 1 and -0.2 becomes 0.
    opacity_value = static_cast<float>(base::clamp_num(v->get<double>(), 0.0, 1.0));
  }
  // 3.
  std::optional<color::BlendMode> blend;
  if (const json::Value* v = given(params, "blend")) {
    if (!v->is_string()) return std::unexpected(bad(k_id, "blend must be a string"));
    blend = color::parse_blend_mode(v->get_ref<const std::string&>());
    if (!blend) return std::unexpected(bad(k_id, fmt::format("unknown blend mode `{}`", v->get_ref<const std::string&>())));
  }
  // 4.
  std::optional<double> light;
  if (const json::Value* v = given(params, "globalLight")) {
    if (!v->is_number()) return std::unexpected(bad(k_id, "globalLight must be a number"));
    light = v->get<double>();
  }
  // 5.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 1.
    if (light) d.settings.global_light = normalize_angle(*light);
    // 2.
    std::size_t changed = 0;
    for (const doc::ItemId target : *ids) {
      const doc::Item* item = d.item(target);
      // Items passed over here aren't counted in "changed". The global light was set before the
      // loop, so it changes even if every target is locked.
      if (!item || item->locked) continue;
      doc::Effects effects = item->effects;
      // 2.1
      if (patch) {
        // Merging over the item's current effects keeps every key the patch leaves out. Objects
        // merge key by key, while an array in the patch replaces the old one whole. A null in the
        // patch isn't dropped as `given` would do; it overwrites the old value and goes on to the
        // reader.
        json::Value merged = json::to_value(*item->effects);
        merge_json(merged, *patch);
        if (past_float_range(merged)) return std::unexpected(bad(k_id, "values must be finite"));
        auto read = json::from_value<doc::Effects>(merged);
        if (!read) return std::unexpected(bad(k_id, fmt::format("effects: {}", read.error().message)));
        // Clamps `*read` in place; on success `clean` carries no value, so the set is taken from
        // `read`.
        if (auto clean = sanitize_effects(*read); !clean) return std::unexpected(std::move(clean.error()));
        effects = std::move(*read);
      }
      // 2.2 to 2.4
      d.update_item(target, [&](doc::Item& it) {
        // Without a patch this writes back the effects the item already had, and the item still
        // counts as changed.
        it.effects = std::move(effects);
        if (opacity_value) it.opacity = *opacity_value;
        if (blend) it.blend = *blend;
      });
      ++changed;
    }
    // 3.
    return json::Value{{"changed", changed}};
  });
}

CmdResult global_light(Session& session, const json::Value& params) {
  // 1.
  if (!params.is_object() || !params.contains("angle") || !params["angle"].is_number())
    return std::unexpected(bad("object.globalLight", "angle required"));
  // 2.
  const double angle = normalize_angle(params["angle"].get<double>());
  // 3., 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    d.settings.global_light = angle;
    // Returns the angle as stored, so a caller that sent 270 gets -90 back.
    return json::Value{{"angle", angle}};
  });
}

}  // namespace vt::engine::cmd::object
