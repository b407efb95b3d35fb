// "swatch.options": renaming a swatch, naming it by its value, and changing its colour, colour type,
// tint or tint base.

#include <algorithm>
#include <optional>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/style/color.h"
#include "engine/cmd/style/swatch_manage.h"
#include "engine/cmd/style/swatches.h"
#include "engine/cmd/text/format.h"
#include "engine/session.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

// Prefixes the refusals of this command; it is also the id handed to the nesting check.
constexpr std::string_view k_options = "swatch.options";

// An empty field means the parameter was absent and the swatch keeps what it has. A `to` made only
// of blanks is different: it is present but empty after trimming, and `rename` refuses it once it
// would be used.
struct OptionsParams {
  std::string name;
  std::optional<std::string> to;
  std::optional<bool> name_with_value;
  std::optional<color::Color> color;
  std::optional<bool> spot;
  std::optional<float> tint;
  std::optional<std::string> base;
};

// A value of another type reads as absent, not as an error: "spot": 1 leaves the colour type
// alone.
std::optional<bool> bool_param(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return std::nullopt;
  const auto it = params.find(key);
  if (it == params.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::expected<OptionsParams, EngineError> read_options(const json::Value& params) {
  OptionsParams p;
  // 1.1
  std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_options, "missing name"));
  p.name = std::move(*name);
  // 1.2
  if (params.contains("color")) {
    p.color = parse_color(params["color"]);
    if (!p.color) return std::unexpected(bad(k_options, "bad color"));
  }
  // 1.3. Adding 0 makes a negative zero 0.
  if (params.contains("tint")) {
    const json::Value& t = params["tint"];
    // The -1 puts anything that is not a number outside the range, so one test refuses it too. The
    // test is a negated conjunction because comparisons with NaN are false, which makes NaN fail
    // as well.
    const double v = t.is_number() ? t.get<double>() + 0.0 : -1.0;
    if (!(v >= 0.0 && v <= 1.0)) return std::unexpected(bad(k_options, "tint is 0–1"));
    p.tint = static_cast<float>(v);
  }
  if (std::optional<std::string> to = str_param(params, "to")) p.to = std::string(doc::trim_white_space(*to));
  p.name_with_value = bool_param(params, "nameWithValue");
  p.spot = bool_param(params, "spot");
  p.base = str_param(params, "base");
  return p;
}

/// Step 2 on the copy: the value changes the swatch's kind allows.
std::expected<void, EngineError> change_value(const doc::Document& d, const OptionsParams& p, color::Swatch& s) {
  // A new base without a tint still counts as a tint change, so kinds without a tint refuse either
  // parameter alike.
  const bool tint_given = p.tint || p.base;
  if (s.locked) {
    // Repeating the present name or sending nameWithValue false asks for no rename, so both pass
    // on a locked swatch.
    if ((p.to && *p.to != p.name) || p.name_with_value == true)
      return std::unexpected(bad(k_options, fmt::format("`{}` can't be renamed", p.name)));
    const auto cannot_edit = [&] { return std::unexpected(bad(k_options, fmt::format("`{}` can't be edited", p.name))); };
    if (p.color) {
      auto* paper = std::get_if<color::SwatchPaper>(&s.value);
      if (!paper) return cannot_edit();
      paper->color = *p.color;
    }
    // The paper's colour may already be set on the copy here. The caller drops the copy on a
    // refusal, so nothing is half changed.
    if (p.spot || tint_given) return cannot_edit();
    return {};
  }
  if (auto* c = std::get_if<color::SwatchColor>(&s.value)) {
    if (tint_given) return std::unexpected(bad(k_options, "only tint swatches have a tint"));
    if (p.color) c->color = *p.color;
    if (p.spot) c->color_type = *p.spot ? color::ColorType::spot : color::ColorType::process;
    return {};
  }
  if (auto* t = std::get_if<color::SwatchTint>(&s.value)) {
    if (p.color || p.spot) return std::unexpected(bad(k_options, "a tint swatch takes its colour from its base"));
    if (p.tint) t->tint = *p.tint;
    if (p.base) {
      // The base is looked up in the document and must be a colour swatch, so a tint can't be
      // based on another tint.
      const color::Swatch* base = d.swatch(*p.base);
      if (*p.base == p.name || !base || !std::holds_alternative<color::SwatchColor>(base->value))
        return std::unexpected(bad(k_options, fmt::format("`{}` isn't a color swatch", *p.base)));
      t->base = *p.base;
    }
    return {};
  }
  // Kinds with no branch above, such as gradients, end up here, and only a rename goes through.
  if (p.color || p.spot || tint_given)
    return std::unexpected(bad(k_options, fmt::format("`{}` only takes a name here", p.name)));
  return {};
}

/// Steps 3 and 4: the swatch's name afterwards.
std::expected<void, EngineError> rename(const OptionsParams& p, color::Swatch& s) {
  const auto* c = std::get_if<color::SwatchColor>(&s.value);
  // A swatch named by its value keeps following it: given a new colour and no other `to`, it takes
  // the new value's name. An explicit nameWithValue overrides this either way, and when it is true
  // a colour swatch ignores `to`.
  bool by_value = !s.named && (!p.to || *p.to == p.name);
  if (p.name_with_value) by_value = *p.name_with_value;
  if (by_value && c) {
    s.name = color::value_name(c->color);
    s.named = false;
    return {};
  }
  if (!p.to) return {};
  if (p.to->empty()) return std::unexpected(bad(k_options, "a swatch needs a name"));
  s.name = *p.to;
  // With nameWithValue false, giving the present name again still fixes it, so later colour
  // changes no longer rename the swatch.
  if (p.name_with_value == false || s.name != p.name) s.named = true;
  return {};
}

}  // namespace

// Works on a copy of the swatch and stores it only after every check has passed, so a refusal
// leaves the list as it was.
CmdResult swatch_options(Session& session, const json::Value& params) {
  auto read = read_options(params);
  if (!read) return std::unexpected(std::move(read.error()));
  const OptionsParams& p = *read;
  CmdResult done = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::SwatchList& list = *d.swatches;
    const auto at = std::ranges::find(list, p.name, &color::Swatch::name);
    if (at == list.end()) return std::unexpected(bad(k_options, fmt::format("no swatch `{}`", p.name)));
    // Kept as an index so that it also fits the list `swatches_mut()` hands back, wherever that is
    // stored.
    const auto index = static_cast<std::size_t>(at - list.begin());
    color::Swatch s = *at;
    // 2.
    if (auto changed = change_value(d, p, s); !changed) return std::unexpected(std::move(changed.error()));
    // 3., 4.
    if (!s.locked)
      if (auto named = rename(p, s); !named) return std::unexpected(std::move(named.error()));
    // 5.
    if (s.name != p.name) {
      // The new name differs from the old one here, so a hit is a different swatch.
      if (d.swatch(s.name)) return std::unexpected(bad(k_options, fmt::format("a swatch named `{}` exists", s.name)));
      if (auto deep = check_text_nesting(d, k_options); !deep) return std::unexpected(std::move(deep.error()));
    }
    // 6.
    std::string now = s.name;
    // This empties `s`, hence the copy of its name above. References are renamed next, and
    // gradient stops are refreshed last, when list and references agree again.
    d.swatches_mut()[index] = std::move(s);
    d.rename_swatch_refs(p.name, now);
    d.refresh_gradient_stops();
    return json::Value{{"name", std::move(now)}};
  });
  // Runs only after a successful edit and takes the name from its result, because a name made from
  // the value is worked out inside the edit.
  if (done && done->is_object() && done->contains("name") && (*done)["name"].is_string())
    text::rename_typing_swatch(session, p.name, (*done)["name"].get_ref<const std::string&>());
  return done;
}

}  // namespace vt::engine::cmd::style
