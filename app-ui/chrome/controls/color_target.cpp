/*
 * Chooses which paint a colour control reads and which command changes it. Reads and writes branch
 * on the same predicate, `colors_affect_text`, so a control shows the paint its next edit will
 * reach as long as the selection stays the same. On the text side the paint is parsed from a query
 * answer; on the object side it comes from the selection info and the first selected item.
 * Applying a swatch first records its name in the interface state, then runs one command.
 */
#include "app-ui/chrome/controls/color_target.h"

#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/controls/selection.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::panels {
namespace {

using Json = base::json::Value;

/// A number narrowed to a 32-bit float, 1 when missing or not a number.
float tint_of(const Json& chars, const char* key) {
  const auto it = chars.find(key);
  if (it == chars.end() || !it->is_number()) return 1.0f;
  return static_cast<float>(it->get<double>());
}

std::optional<ColorTarget> text_target(AppCore& app) {
  const std::optional<Json> attrs = text_attrs(app);
  return attrs ? text_target_of(*attrs) : std::nullopt;
}

}  // namespace

std::optional<ColorTarget> text_target_of(const Json& attrs) {
  if (!attrs.is_object()) return std::nullopt;
  const auto chars = attrs.find("chars");
  if (chars == attrs.end() || !chars->is_object()) return std::nullopt;
  const auto fill = chars->find("fill");
  const auto stroke = chars->find("stroke");
  // A value that differs across the selection is not a string: a mixed colour has no target.
  if (fill == chars->end() || !fill->is_string() || stroke == chars->end() || !stroke->is_string())
    return std::nullopt;
  // Only the swatch names can reject the answer. A tint that is not a number falls back to 1, so
  // "[Black]" with an unreadable `fillTint` still gives a target at full tint.
  return ColorTarget{fill->get<std::string>(), tint_of(*chars, "fillTint"), stroke->get<std::string>(),
                     tint_of(*chars, "strokeTint")};
}

namespace {

std::optional<ColorTarget> object_target(const AppCore& app) {
  const std::optional<SelInfo> info = sel_info(app);
  if (!info) return std::nullopt;
  // The names come from `sel_info`, the tints from the first selected item alone; both tints stay
  // 1 if its id finds no item.
  ColorTarget t{info->fill_swatch, 1.0f, info->stroke_swatch, 1.0f};
  const engine::DocState* state = std::as_const(app.session).active();
  if (state && !state->selection.items.empty())
    if (const doc::Item* first = state->doc->item(state->selection.items.front())) {
      t.fill_tint = first->fill->tint;
      t.stroke_tint = first->stroke->tint;
    }
  return t;
}

}  // namespace

bool colors_affect_text(const AppCore& app) {
  const engine::DocState* state = std::as_const(app.session).active();
  // 1. to 5., in this order.
  if (!state) return false;
  if (state->selection.text) return true;
  if (!app.state.formatting_affects_text) return false;
  // One text frame is enough: with a rectangle and a text frame selected, the whole change goes to
  // text.
  for (const doc::ItemId id : state->selection.items)
    if (const doc::Item* item = state->doc->item(id); item && item->is_text_frame()) return true;
  return false;
}

std::optional<ColorTarget> color_target(AppCore& app) {
  if (!std::as_const(app.session).active()) return std::nullopt;
  return colors_affect_text(app) ? text_target(app) : object_target(app);
}

std::optional<ColorTarget> color_target_or_defaults(AppCore& app) {
  if (std::optional<ColorTarget> t = color_target(app)) return t;
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return std::nullopt;
  const doc::Selection& sel = state->selection;
  // `color_target` is also empty for mixed text colours, so this check keeps the new-shape paint
  // from showing in place of a real selection's.
  if (!sel.items.empty() || sel.text || sel.cells) return std::nullopt;
  const doc::NewObjectColors& paint = state->doc->settings.new_object;
  return ColorTarget{paint.fill, paint.fill_tint, paint.stroke, paint.stroke_tint};
}

std::expected<Json, std::string> apply_swatch(AppCore& app, bool stroke, std::string_view name,
                                              std::optional<float> tint) {
  // Runs before the command and whatever its result, so a swatch that resolves stays remembered
  // even if the command fails.
  remember_swatch(app, name);
  if (colors_affect_text(app)) {
    Json attrs = Json::object();
    attrs[stroke ? "stroke" : "fill"] = std::string(name);
    // Without a tint the key is left out. A stroke of "[Black]" at 0.5 sends {"stroke": "[Black]",
    // "strokeTint": 0.5} inside "attrs".
    if (tint) attrs[stroke ? "strokeTint" : "fillTint"] = *tint;
    return app.run("type.char", Json{{"attrs", std::move(attrs)}});
  }
  Json params{{"swatch", std::string(name)}};
  if (tint) params["tint"] = *tint;
  return app.run(stroke ? "object.stroke" : "object.fill", std::move(params));
}

void remember_swatch(AppCore& app, std::string_view name) {
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state || name == color::k_none_swatch) return;
  // Gradients are tried first, so a name updates one of the two memories, never both.
  if (color::resolve_gradient(*state->doc->swatches, name)) {
    app.state.last_gradient = std::string(name);
  } else if (state->doc->resolve_color(name, 1.0f)) {
    app.state.last_color = std::string(name);
  }
}

}  // namespace vt::app_ui::panels
