/*
 * Applies colours and gradients to items, and colours also to text and to the defaults for new
 * objects. Paints name a swatch instead of holding a colour, so both commands find or append a
 * swatch showing the wanted paint and then store its name at full tint. Parameters are read and
 * checked before `session.edit`; swatches are added inside it, together with the paints that name
 * them. Colouring at a caret has a further step after the edit, since the typing format belongs to
 * the session.
 */
#include "engine/cmd/style/color.h"

#include <cmath>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/json.h"
#include "base/numeric.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/style/swatches.h"
#include "engine/cmd/text/format.h"
#include "engine/session.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

constexpr std::string_view k_color = "object.color";
constexpr std::string_view k_gradient = "object.gradient";

/// Below this a dragged gradient vector is no vector.
constexpr double k_min_drag = 0.000001;

// Also false for a value that is not an object, so a stop given as a bare number counts as having
// no colour.
bool has(const json::Value& params, std::string_view key) { return params.is_object() && params.contains(key); }

// Null for gradients, for colours that are not process colours and for another colour model, so
// `color_swatch` compares only colours of one kind.
const color::SwatchColor* process_color(const color::Swatch& s, const color::Color& like) {
  const auto* c = std::get_if<color::SwatchColor>(&s.value);
  if (!c || c->color_type != color::ColorType::process || c->color.value.index() != like.value.index()) return nullptr;
  return c;
}

/// The character attributes colouring text with `swatch` at full tint.
doc::CharAttrs text_paint(const std::string& swatch, bool stroke) {
  doc::CharAttrs attrs;
  if (stroke)
    attrs.set_stroke(swatch).set_stroke_tint(1.0f);
  else
    attrs.set_fill(swatch).set_fill_tint(1.0f);
  return attrs;
}

// The same paint as `text_paint`, in the form `text::format_chars` takes for the typing format.
json::Value text_paint_json(const std::string& swatch, bool stroke) {
  if (stroke) return json::Value{{"stroke", swatch}, {"strokeTint", 1}};
  return json::Value{{"fill", swatch}, {"fillTint", 1}};
}

/// One stop of "object.gradient": a colour swatch's colour (its name kept), else its own colour.
std::expected<color::GradientStop, EngineError> gradient_stop(const doc::Document& d, const json::Value& s) {
  color::GradientStop stop;
  std::optional<color::Color> given;
  // A colour that cannot be parsed counts as absent, so a usable swatch name can still supply the
  // stop.
  if (has(s, "color")) given = parse_color(s["color"]);
  const std::optional<std::string> name = str_param(s, "swatch");
  std::optional<color::Color> from_swatch;
  // A colour swatch wins over `color`. An unknown name or a gradient swatch falls back to `color`
  // if there is one: an unknown "X" with a red `color` gives a red stop that names no swatch.
  if (name && d.swatch(*name) && !color::resolve_gradient(*d.swatches, *name)) from_swatch = d.resolve_color(*name, 1.0f);
  if (from_swatch) {
    stop.color = *from_swatch;
    stop.swatch = *name;
  } else if (given) {
    stop.color = *given;
  } else if (name) {
    return std::unexpected(bad(k_gradient, fmt::format("`{}` isn't a color swatch", *name)));
  } else {
    return std::unexpected(bad(k_gradient, "a stop needs a color or a swatch"));
  }
  place_stop(s, stop);
  return stop;
}

/// The swatch showing `gradient` for a paint that named `was`: `was` itself when it holds this very
/// gradient, else the first equal gradient swatch, else a new hidden, unnamed one.
std::string gradient_swatch(doc::Document& d, const std::string& was, const color::Gradient& gradient) {
  // Existing swatches are reused or left alone, never altered. Changing one item's gradient
  // therefore leaves other items that name the same swatch as they were.
  if (const color::Gradient* g = color::resolve_gradient(*d.swatches, was); g && *g == gradient) return was;
  for (const color::Swatch& s : *d.swatches)
    if (const auto* g = std::get_if<color::SwatchGradient>(&s.value); g && g->gradient == gradient) return s.name;
  std::string name = unique_swatch_name(d, "Gradient");
  d.swatches_mut().push_back(color::Swatch{name, color::SwatchGradient{gradient}, false, false, true});
  return name;
}

// What a request asks for. An empty optional keeps what the item has, and the same request is then
// applied to each target's own gradient.
struct GradientEdit {
  std::optional<color::GradientKind> kind;
  std::optional<std::vector<color::GradientStop>> stops;
  bool reverse = false;
  std::optional<double> angle;
  bool stroke = false;
  // In the spread's coordinates, and used only when both are given.
  std::optional<geom::Point> from, to;
};

std::expected<GradientEdit, EngineError> read_gradient_edit(Session& session, const json::Value& params) {
  GradientEdit e;
  if (const std::optional<std::string> kind = str_param(params, "kind")) {
    if (*kind == "linear")
      e.kind = color::GradientKind::linear;
    else if (*kind == "radial")
      e.kind = color::GradientKind::radial;
    else
      return std::unexpected(bad(k_gradient, fmt::format("unknown kind {}", *kind)));
  }
  // A `stops` that is not an array is treated as absent, and the item's own stops stay.
  if (has(params, "stops") && params["stops"].is_array()) {
    auto state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    // Makes the list present even with no stops in it, so an empty array is refused below and does
    // not pass for "keep the stops".
    e.stops.emplace();
    for (const json::Value& s : params["stops"]) {
      auto stop = gradient_stop(*(*state)->doc, s);
      if (!stop) return std::unexpected(std::move(stop.error()));
      e.stops->push_back(std::move(*stop));
    }
    if (e.stops->size() < 2) return std::unexpected(bad(k_gradient, "a gradient needs at least two stops"));
  }
  e.reverse = bool_or(params, "reverse", false);
  if (has(params, "angle") && params["angle"].is_number()) e.angle = params["angle"].get<double>();
  // Without a `target` the fill is meant; any other word than the two is refused here, whereas
  // `apply_color` takes it for the fill.
  if (const std::optional<std::string> target = str_param(params, "target")) {
    if (*target != "fill" && *target != "stroke")
      return std::unexpected(bad(k_gradient, fmt::format("unknown target {}", *target)));
    e.stroke = *target == "stroke";
  }
  e.from = point_param(params, "from");
  e.to = point_param(params, "to");
  return e;
}

/// The item's own coordinates to the spread's, when it can be located.
std::optional<geom::Affine> full_xf(const doc::Document& d, doc::ItemId id, const doc::Item& item) {
  const std::optional<doc::ItemLoc> loc = d.find(id);
  if (!loc) return std::nullopt;
  // The item's own transform applies first, then that of its parents.
  return d.parent_xf(*loc) * item.xf;
}

}  // namespace

std::string color_swatch(doc::Document& document, const color::Color& color) {
  const std::string value = color::value_name(color);
  const auto& list = *document.swatches;
  // Two passes, so that an exact match later in the list wins over an earlier swatch that merely
  // shares the value name.
  for (const color::Swatch& s : list)
    if (const auto* c = process_color(s, color); c && c->color == color) return s.name;
  for (const color::Swatch& s : list)
    if (const auto* c = process_color(s, color); c && color::value_name(c->color) == value) return s.name;
  // The value name may already be taken, for example by a swatch of another kind, so it is made
  // unique before the swatch is appended.
  std::string name = unique_swatch_name(document, value);
  document.swatches_mut().push_back(
      color::Swatch{name, color::SwatchColor{color, color::ColorType::process}, false, false, true});
  return name;
}

void color_items(doc::Document& document, std::span<const doc::ItemId> ids, const std::string& swatch, bool stroke) {
  for (const doc::ItemId id : ids)
    (void)document.update_item(id, [&](doc::Item& item) {
      if (stroke) {
        // This reference hides the flag of the same name for the rest of the branch.
        doc::Stroke& stroke = item.stroke.make_mut();
        stroke.swatch = swatch;
        stroke.tint = 1.0f;
      } else {
        doc::Fill& fill = item.fill.make_mut();
        fill.swatch = swatch;
        fill.tint = 1.0f;
      }
    });
}

json::Value gradient_json(std::string_view swatch, const color::Gradient& gradient) {
  json::Value stops = json::Value::array();
  for (const color::GradientStop& s : gradient.stops) {
    // Scaled by 1000, rounded, then divided by 10 to keep one decimal: an offset of 0.3333 gives
    // 333 and then 33.3.
    json::Value stop{{"location", std::round(static_cast<double>(s.offset) * 1000.0) / 10.0},
                     {"color", s.color.to_hex()},
                     {"opacity", base::sat_round<std::int64_t>(static_cast<double>(s.opacity) * 100.0)},
                     {"midpoint", base::sat_round<std::int64_t>(static_cast<double>(s.midpoint) * 100.0)}};
    // Present only for stops made from a named swatch; the others are described by their colour
    // alone.
    if (s.swatch) stop["swatch"] = *s.swatch;
    stops.push_back(std::move(stop));
  }
  std::string kind = base::ascii_lowered(color::label(gradient.kind));
  return json::Value{{"swatch", std::string(swatch)}, {"kind", std::move(kind)}, {"stops", std::move(stops)}};
}

// Picks one kind of target in a fixed order: ids in the parameters, then text or cells, then the
// defaults for new objects when nothing is targeted, and last the selected items. The colour is
// read first, so a bad one is refused whatever the target.
CmdResult apply_color(Session& session, const json::Value& params) {
  // 1.
  const std::optional<color::Color> paint = has(params, "color") ? parse_color(params["color"]) : std::nullopt;
  if (!paint) return std::unexpected(bad(k_color, "missing or bad color"));
  const bool stroke = str_param(params, "target") == "stroke";
  // At most one of the two lists is filled. Step 5 handles both, and the empty one does nothing.
  std::vector<doc::ItemId> items;
  std::vector<text::Target> texts;
  bool caret = false;
  if (has(params, "ids") || has(params, "id")) {
    // 2.
    auto state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    auto ids = targets(session, params);
    if (!ids) return std::unexpected(std::move(ids.error()));
    items = std::move(*ids);
  } else {
    auto state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    const doc::Selection& sel = (*state)->selection;
    // The `text` parameter asks for text even when no text or cells are selected; if no target is
    // found then, the command is refused and does not fall back to items.
    if (bool_or(params, "text", false) || sel.text || sel.cells) {
      // 3.
      texts = text::format_targets_pub(session);
      if (texts.empty()) return std::unexpected(bad(k_color, "select the text to colour"));
      // A single empty range has no characters to colour, so step 5 only makes the swatch and step
      // 6 sets the format for what is typed next.
      caret = texts.size() == 1 && texts.front().start == texts.front().end;
    } else {
      // 4.
      auto nothing = object::nothing_targeted(session, params);
      if (!nothing) return std::unexpected(std::move(nothing.error()));
      // Returns from here: the defaults for new objects change and no item or text is touched.
      if (*nothing)
        return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
          std::string name = color_swatch(d, *paint);
          doc::NewObjectColors& colors = d.settings.new_object;
          (stroke ? colors.stroke : colors.fill) = name;
          (stroke ? colors.stroke_tint : colors.fill_tint) = 1.0f;
          return json::Value{{"swatch", std::move(name)}, {"newObject", true}};
        });
      auto ids = targets(session, params);
      if (!ids) return std::unexpected(std::move(ids.error()));
      items = std::move(*ids);
    }
  }
  // 5.
  CmdResult done = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::string name = color_swatch(d, *paint);
    color_items(d, items, name, stroke);
    if (!caret && !texts.empty()) text::apply_char_attrs(d, texts, text_paint(name, stroke), {});
    return json::Value{{"swatch", std::move(name)}};
  });
  // 6. The typing format is the session's, set once the swatch exists.
  if (done && caret) {
    // The reply carries the swatch's name out of the edit. This refers into `done`, which is
    // returned only afterwards.
    const std::string& name = (*done)["swatch"].get_ref<const std::string&>();
    if (auto typed = text::format_chars(session, text_paint_json(name, stroke)); !typed)
      return std::unexpected(std::move(typed.error()));
  }
  return done;
}

CmdResult apply_gradient(Session& session, const json::Value& params) {
  auto edit = read_gradient_edit(session, params);
  if (!edit) return std::unexpected(std::move(edit.error()));
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Describes the gradient of the first target that exists; it stays null when none does.
    json::Value out;
    bool first = true;
    for (const doc::ItemId id : *ids) {
      const doc::Item* item = d.item(id);
      if (!item) continue;
      // 1-2.
      const std::string was = edit->stroke ? item->stroke->swatch : item->fill->swatch;
      const color::Gradient* current = color::resolve_gradient(*d.swatches, was);
      // Copied out of the swatch list, which may grow when `gradient_swatch` appends. A plain
      // colour has no gradient to start from and gets the default one.
      color::Gradient gradient = current ? *current : color::Gradient::default_gradient();
      if (edit->kind) gradient.kind = *edit->kind;
      if (edit->stops) {
        gradient.stops = *edit->stops;
        gradient.sort();
      }
      // Comes last, so that it turns round the new stops when the request brings some as well.
      if (edit->reverse) gradient.reverse();
      // 3-4.
      const std::string name = gradient_swatch(d, was, gradient);
      const std::optional<geom::Affine> xf = full_xf(d, id, *item);
      std::optional<doc::GradientVector> vector;
      if (edit->from && edit->to && xf && xf->is_invertible()) {
        // Each item stores the vector in its own coordinates, so one drag over several items gives
        // each of them the same line on the spread.
        const geom::Affine inv = xf->inverse();
        const geom::Point a = inv.apply(*edit->from), b = inv.apply(*edit->to);
        // A click without a drag has no length and gives no vector. The finite checks are needed
        // as well, since an infinite length would pass the comparison.
        if (std::hypot(b.x - a.x, b.y - a.y) > k_min_drag && std::isfinite(a.x) && std::isfinite(a.y) &&
            std::isfinite(b.x) && std::isfinite(b.y))
          vector = doc::GradientVector{a.x, a.y, b.x, b.y};
      }
      // 5.
      (void)d.update_item(id, [&](doc::Item& it) {
        // Generic because strokes and fills are different types that share these field names.
        auto set = [&](auto& p) {
          p.swatch = name;
          p.tint = 1.0f;
          // An angle drops the old vector, and a new vector is set only after that. In the other
          // order, a request with both would lose its vector; with neither, the item keeps its
          // angle and vector.
          if (edit->angle) {
            p.gradient_angle = *edit->angle;
            p.gradient_vector.reset();
          }
          if (vector) p.gradient_vector = *vector;
        };
        if (edit->stroke)
          set(it.stroke.make_mut());
        else
          set(it.fill.make_mut());
      });
      // 6.
      if (first) out = gradient_json(name, gradient);
      first = false;
    }
    return out;
  });
}

}  // namespace vt::engine::cmd::style
