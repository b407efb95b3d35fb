/*
 * Turns colour and gradient parameters into swatches and appends them to the document's list under
 * names that are still free. `parse_color` picks a reader by the shape of the value and runs
 * before an edit starts, while gradient stops are read inside the edit because they look up
 * swatches of the document. `new_swatch` finds a starting swatch in the parameters or the
 * selection, then creates, lists or copies one, passing the first two cases on to `create_swatch`
 * and `add_to_swatches`. Names of appended swatches are made free inside the edit, and the
 * commands return the final name as {"name"}.
 */
#include "engine/cmd/style/swatches.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/style/color.h"
#include "engine/cmd/text/format.h"
#include "engine/session.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

constexpr std::string_view k_create = "swatch.create";
constexpr std::string_view k_new = "swatch.new";
constexpr std::string_view k_add = "swatch.addToSwatches";
constexpr std::string_view k_new_gradient_name = "New Gradient Swatch";

/// The component as a float in 0..1; none when it is not finite, before or after narrowing.
std::optional<float> unit(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

// Gives none for a value that is no object, a missing key or a value that is not a number; text
// such as "50" is not converted.
std::optional<double> number_at(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<color::Color> from_array(const json::Value& value) {
  // Elements after the third are ignored.
  if (value.size() < 3) return std::nullopt;
  double v[3];
  for (std::size_t i = 0; i < 3; ++i) {
    if (!value[i].is_number()) return std::nullopt;
    v[i] = value[i].get<double>();
    if (!std::isfinite(v[i])) return std::nullopt;
  }
  // One component above 1 switches all three to the 0..255 scale: [255, 128, 0] becomes 1, 0.502,
  // 0. So [1, 1, 1] is white, while [1, 1, 2] is almost black.
  const double scale = std::max({v[0], v[1], v[2]}) > 1 ? 255.0 : 1.0;
  // `unit` can't come back empty here: the values were found finite and are divided by 1 or 255.
  return color::Color::rgb(*unit(v[0] / scale), *unit(v[1] / scale), *unit(v[2] / scale));
}

/// A stored-form component: refused beyond the slack, clamped within it.
std::optional<float> stored_unit(float v) {
  if (!std::isfinite(v) || v < -k_model_slack || v > 1.0f + k_model_slack) return std::nullopt;
  return std::clamp(v, 0.0f, 1.0f);
}

std::optional<color::Color> from_model(const json::Value& value) {
  auto read = json::from_value<color::Color>(value);
  if (!read) return std::nullopt;
  color::Color c = *read;
  bool sound = true;
  // Clamps one component in place and clears `sound` when it is refused. The visit goes on
  // regardless, so the colour may only be returned after `sound` is tested.
  const auto fix = [&](float& v) {
    const std::optional<float> u = stored_unit(v);
    sound = sound && u.has_value();
    if (u) v = *u;
  };
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, color::Color::Rgb>) {
          fix(m.r), fix(m.g), fix(m.b);
        } else if constexpr (std::is_same_v<M, color::Color::Cmyk>) {
          fix(m.c), fix(m.m), fix(m.y), fix(m.k);
        } else {
          fix(m.k);
        }
      },
      c.value);
  if (!sound) return std::nullopt;
  return c;
}

std::optional<color::Color> from_gray(const json::Value& value) {
  const std::optional<double> g = number_at(value, "gray");
  if (!g || !std::isfinite(*g)) return std::nullopt;
  // Exactly 1 is still a fraction: 1 gives full scale, 50 gives 0.5, and 1.5 counts as a
  // percentage and gives 0.015.
  return color::Color::gray(*unit(*g > 1 ? *g / 100 : *g));
}

// All four keys must be there; a missing one is not taken as 0. Unlike the grey form, values are
// percentages whatever their size: 1 gives 0.01, 50 gives 0.5, and 120 is clamped to 1.
std::optional<color::Color> from_percent(const json::Value& value) {
  float v[4];
  const char* keys[] = {"c", "m", "y", "k"};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<double> n = number_at(value, keys[i]);
    const std::optional<float> u = n ? unit(*n / 100) : std::nullopt;
    if (!u) return std::nullopt;
    v[i] = *u;
  }
  return color::Color::cmyk(v[0], v[1], v[2], v[3]);
}

// The pointer leads into `params` and lasts no longer than it. A key holding JSON null counts as
// present, so the caller's own type tests have to refuse it.
const json::Value* member(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

/// The swatch a command starts from: "swatch" when it is a string, else the first selected item's
/// stroke swatch ("target" exactly "stroke") or fill swatch; none with nothing selected.
std::expected<std::optional<std::string>, EngineError> starting_swatch(const DocState& state,
                                                                       const json::Value& params, std::string_view id) {
  // The name is passed on unchecked; the callers look it up and report a missing swatch.
  if (std::optional<std::string> given = str_param(params, "swatch")) return given;
  if (state.selection.items.empty()) return std::nullopt;
  const doc::Item* item = state.doc->item(state.selection.items.front());
  if (!item) return std::unexpected(bad(id, "no such item"));
  return str_param(params, "target") == "stroke" ? item->stroke->swatch : item->fill->swatch;
}

// The swatches appended below are all built here, so they share one set of flags.
color::Swatch listed(std::string name, color::SwatchValue value) {
  return color::Swatch{std::move(name), std::move(value), false, true, false};
}

/// The name a new swatch asks for: "name" unless it is blank, else `fallback`.
std::string wanted_name(const json::Value& params, std::string_view fallback) {
  const std::optional<std::string> name = str_param(params, "name");
  // The trim is only for the test; a name with blanks around it is returned as given.
  if (name && !doc::trim_white_space(*name).empty()) return *name;
  return std::string(fallback);
}

std::expected<color::Gradient, EngineError> gradient_param(const doc::Document& d, const json::Value* given) {
  color::Gradient out;
  // A missing kind, or one that is not a string, leaves the default kind of `color::Gradient`, and
  // so does "linear".
  const json::Value* kind = given ? member(*given, "kind") : nullptr;
  if (kind && kind->is_string()) {
    const auto& k = kind->get_ref<const std::string&>();
    if (k == "radial")
      out.kind = color::GradientKind::radial;
    else if (k != "linear")
      return std::unexpected(bad(k_create, fmt::format("unknown gradient kind {}", k)));
  }
  const json::Value* stops = given ? member(*given, "stops") : nullptr;
  if (!stops || !stops->is_array()) return std::unexpected(bad(k_create, "a gradient needs stops"));
  for (const json::Value& s : *stops) {
    color::GradientStop stop;
    // "swatch" wins when a stop gives both a swatch and a colour.
    if (const std::optional<std::string> name = str_param(s, "swatch")) {
      const color::Swatch* sw = d.swatch(*name);
      if (!sw) return std::unexpected(bad(k_create, fmt::format("no swatch named `{}`", *name)));
      if (std::holds_alternative<color::SwatchGradient>(sw->value))
        return std::unexpected(bad(k_create, fmt::format("`{}` is a gradient; a stop takes a colour", *name)));
      const std::optional<color::Color> c = d.resolve_color(*name, 1.0f);
      if (!c) return std::unexpected(bad(k_create, fmt::format("`{}` has no color", *name)));
      // The stop holds the swatch's present colour at full tint beside its name. "swatch.options"
      // refreshes gradient stops after it changes a swatch.
      stop.color = *c;
      stop.swatch = *name;
    } else {
      const json::Value* c = member(s, "color");
      if (!c) return std::unexpected(bad(k_create, "a stop needs a swatch or a color"));
      const std::optional<color::Color> read = parse_color(*c);
      if (!read) return std::unexpected(bad(k_create, "a stop has a bad color"));
      stop.color = *read;
    }
    place_stop(s, stop);
    out.stops.push_back(std::move(stop));
  }
  if (out.stops.size() < 2) return std::unexpected(bad(k_create, "a gradient needs at least two stops"));
  // Stops may be given in any order; they are sorted once, after `place_stop` has set their
  // offsets.
  out.sort();
  return out;
}

CmdResult create_gradient_swatch(Session& session, const json::Value& params) {
  const std::string wanted = wanted_name(params, k_new_gradient_name);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    auto gradient = gradient_param(d, member(params, "gradient"));
    if (!gradient) return std::unexpected(std::move(gradient.error()));
    std::string name = unique_swatch_name(d, wanted);
    // `name` is copied into the swatch here so that it can still be moved into the result.
    d.swatches_mut().push_back(listed(name, color::SwatchGradient{std::move(*gradient)}));
    return json::Value{{"name", std::move(name)}};
  });
}

}  // namespace

std::optional<color::Color> parse_color(const json::Value& value) {
  if (value.is_string()) return color::Color::from_hex(value.get_ref<const std::string&>());
  if (value.is_array()) return from_array(value);
  if (!value.is_object()) return std::nullopt;
  // Asked first because a stored colour holds fractions, while `from_percent` divides what it
  // finds by 100.
  if (value.contains("model")) return from_model(value);
  if (value.contains("gray")) return from_gray(value);
  return from_percent(value);
}

void place_stop(const json::Value& stop, color::GradientStop& out) {
  // For example, a location of 25 gives 0.25, one of 130 gives 1, and text or a missing key gives
  // the fallback.
  const auto percent = [&](std::string_view key, double fallback) {
    std::optional<double> v = number_at(stop, key);
    if (!v || !std::isfinite(*v)) v = fallback;
    return static_cast<float>(std::clamp(*v, 0.0, 100.0)) / 100.0f;
  };
  out.offset = percent("location", 0);
  out.opacity = percent("opacity", 100);
  // The limits are fractions, so they apply after the division: 5 becomes 0.05 and then 0.13,
  // while the default 50 stays at 0.5.
  out.midpoint = std::clamp(percent("midpoint", 50), k_min_midpoint, k_max_midpoint);
}

// Looks only at the document as it stands and reserves nothing. Append the swatch before asking
// again, or two calls can return the same name.
std::string unique_swatch_name(const doc::Document& document, std::string_view wanted) {
  return doc::Styles::unique_name(wanted, [&](std::string_view n) { return document.swatch(n) != nullptr; });
}

CmdResult create_swatch(Session& session, const json::Value& params) {
  // A "gradient" of null also goes this way and is refused there for having no stops, even when a
  // colour is given too.
  if (member(params, "gradient")) return create_gradient_swatch(session, params);
  const json::Value* given = member(params, "color");
  if (!given) return std::unexpected(bad(k_create, "missing color (or gradient)"));
  const std::optional<color::Color> c = parse_color(*given);
  if (!c) return std::unexpected(bad(k_create, "bad color"));
  // A blank name would be one the swatch options then refuse to keep.
  const std::string wanted = wanted_name(params, color::value_name(*c));
  const color::ColorType type = bool_or(params, "spot", false) ? color::ColorType::spot : color::ColorType::process;
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Made free inside the edit, against the same document the swatch is appended to.
    std::string name = unique_swatch_name(d, wanted);
    d.swatches_mut().push_back(listed(name, color::SwatchColor{*c, type}));
    return json::Value{{"name", std::move(name)}};
  });
}

CmdResult new_swatch(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  auto start = starting_swatch(**state, params, k_new);
  if (!start) return std::unexpected(std::move(start.error()));
  // With nothing selected and no swatch given, the new swatch is C 0, M 50, Y 100, K 0. No name is
  // passed, so it is named by its value.
  if (!*start) return create_swatch(session, json::Value{{"color", {{"c", 0}, {"m", 50}, {"y", 100}, {"k", 0}}}});
  const std::string name = std::move(**start);
  const color::Swatch* from = (*state)->doc->swatch(name);
  if (!from) return std::unexpected(bad(k_new, fmt::format("no swatch named `{}`", name)));
  if (std::holds_alternative<color::SwatchNone>(from->value) ||
      std::holds_alternative<color::SwatchRegistration>(from->value))
    return std::unexpected(bad(k_new, fmt::format("`{}` can't be made a new swatch", name)));
  // A hidden swatch is listed itself instead of being copied, so what refers to it stays tied to
  // the listed one. A colour passes its own name, which makes `add_to_swatches` only unhide it; a
  // gradient is renamed to a free "New Gradient Swatch".
  if (from->hidden) {
    const bool gradient = std::holds_alternative<color::SwatchGradient>(from->value);
    const std::string listed_as = gradient ? unique_swatch_name(*(*state)->doc, k_new_gradient_name) : name;
    return add_to_swatches(session, json::Value{{"swatch", name}, {"name", listed_as}});
  }
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Looked up again because `from` belongs to the state read before the edit. The value is
    // copied since appending may move the list's elements.
    color::SwatchValue value = d.swatch(name)->value;
    // "Red" gives "Red copy", and "Red copy 2" when that is taken.
    std::string copy = unique_swatch_name(d, fmt::format("{} copy", name));
    d.swatches_mut().push_back(listed(copy, std::move(value)));
    return json::Value{{"name", std::move(copy)}};
  });
}

CmdResult add_to_swatches(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  auto start = starting_swatch(**state, params, k_add);
  if (!start) return std::unexpected(std::move(start.error()));
  if (!*start) return std::unexpected(bad(k_add, "select an object or give `swatch`"));
  const std::string name = std::move(**start);
  const std::optional<std::string> to = str_param(params, "name");
  // The swatch options refuse a blank name too; taking one here would leave a swatch no dialog keeps.
  if (to && doc::trim_white_space(*to).empty()) return std::unexpected(bad(k_add, "a swatch needs a name"));
  CmdResult done = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const auto& list = *d.swatches;
    const auto at = std::ranges::find(list, name, &color::Swatch::name);
    if (at == list.end()) return std::unexpected(bad(k_add, fmt::format("no swatch `{}`", name)));
    if (at->locked) return std::unexpected(bad(k_add, "special swatches are already listed"));
    const auto index = static_cast<std::size_t>(at - list.begin());
    // Keeping the name only clears the hidden flag; references and `named` stay as they are, so a
    // swatch named by its value still follows it.
    if (!to || *to == name) {
      d.swatches_mut()[index].hidden = false;
      return json::Value{{"name", name}};
    }
    // A name that is taken is refused here, not numbered, since the caller asked for exactly this
    // one. This and the nesting check come before the first write.
    if (d.swatch(*to)) return std::unexpected(bad(k_add, fmt::format("a swatch named `{}` exists", *to)));
    if (auto deep = check_text_nesting(d, k_add); !deep) return std::unexpected(std::move(deep.error()));
    color::Swatch& s = d.swatches_mut()[index];
    s.hidden = false;
    s.name = *to;
    // Marks the name as chosen, so a later colour change in "swatch.options" does not replace it
    // with the value's name.
    s.named = true;
    d.rename_swatch_refs(name, *to);
    return json::Value{{"name", *to}};
  });
  if (done && done->is_object() && done->contains("name") && (*done)["name"].is_string())
    text::rename_typing_swatch(session, name, (*done)["name"].get_ref<const std::string&>());
  return done;
}

}  // namespace vt::engine::cmd::style
