/*
 * The commands here read their parameters, work on the process-wide colour model and answer in
 * JSON, leaving the `Session` argument unused. `settings` changes a copy of the active settings
 * and activates it in a single call, and `load_profile` reads a file and registers its bytes.
 * `convert` changes nothing: it computes with the `Cms` that is active when it runs, so its answer
 * depends on what `settings` last put in force.
 */
#include "engine/cmd/colorsettings/colorsettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/json.h"
#include "color/color.h"
#include "color/settings.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/io.h"

namespace vt::engine::cmd::colorsettings {
namespace json = base::json;

namespace {

constexpr std::string_view k_settings = "color.settings";
constexpr std::string_view k_load = "color.loadProfile";
constexpr std::string_view k_convert = "color.convert";

// A profile's entry is written only, never read back, so it is no round-tripping record.
json::Value profile_json(const color::ProfileInfo& info) {
  json::TreeOut out;
  write_json(out, info);
  return std::move(out.result());
}

// Carries the current values together with the profiles to choose from, and asks for that list
// anew on each call.
json::Value settings_json(const color::ColorSettings& s) {
  json::Value profiles = json::Value::array();
  for (const color::ProfileInfo& p : color::profiles()) profiles.push_back(profile_json(p));
  return json::Value{{"rgb", s.rgb},
                     {"cmyk", s.cmyk},
                     {"intent", std::string(color::intent_id(s.intent))},
                     {"bpc", s.bpc},
                     {"profiles", std::move(profiles)}};
}

}  // namespace

// Parameters that are absent keep their active value, so a call without any serves as the query.
// The answer is built from the settings read back after activation, not from `next`.
CmdResult settings(Session&, const json::Value& params) {
  // 1-2.
  color::ColorSettings next = color::active_settings();
  if (auto rgb = str_param(params, "rgb")) next.rgb = std::move(*rgb);
  if (auto cmyk = str_param(params, "cmyk")) next.cmyk = std::move(*cmyk);
  // 3.
  if (auto text = str_param(params, "intent")) {
    const std::optional<color::Intent> intent = color::parse_intent(*text);
    // Leaves before `set_active`, so an "rgb" or "cmyk" given beside an unknown intent is not
    // applied either.
    if (!intent) return std::unexpected(bad(k_settings, fmt::format("unknown intent `{}`", *text)));
    next.intent = *intent;
  }
  // 4.
  if (const json::Value* bpc = member(params, "bpc"); bpc && bpc->is_boolean()) next.bpc = bpc->get<bool>();
  // 5.
  if (auto set = color::set_active(next); !set) return std::unexpected(bad(k_settings, set.error().message()));
  // 6.
  return settings_json(color::active_settings());
}

CmdResult load_profile(Session&, const json::Value& params) {
  // 1.
  const auto given = path_param(params, k_load);
  if (!given) return std::unexpected(given.error());
  // There are two layers here: an error from `path_param` has been passed on unchanged, while an
  // empty optional means no path was given and gets its own message.
  const std::optional<std::string>& path = *given;
  if (!path) return std::unexpected(bad(k_load, "`path` required"));
  // 2. Capped like the colour model's own reader: a profile past it is no working space.
  auto bytes = io::read_file(*path, k_max_profile_bytes);
  if (!bytes) return std::unexpected(bad(k_load, bytes.error()));
  // 3.
  auto info = color::register_icc(std::as_bytes(std::span(*bytes)), std::nullopt);
  // The file could be read but was not accepted as a profile; the colour model's message is passed
  // on under this command's id.
  if (!info) return std::unexpected(bad(k_load, info.error().message()));
  // 4.
  return profile_json(*info);
}

CmdResult convert(Session&, const json::Value& params) {
  // 1.
  const json::Value* given = member(params, "color");
  // A missing "color" is handed on as JSON null, so absent and malformed input both go through the
  // colour reader.
  auto c = json::from_value<color::Color>(given ? *given : json::Value());
  if (!c) return std::unexpected(bad(k_convert, c.error().message));
  // 2.
  const std::shared_ptr<const color::Cms> cms = color::active();
  // Taken from the `Cms` held above, so intent, conversion and gamut test belong to the same
  // settings throughout the call.
  const color::Intent intent = cms->settings().intent;
  // 3-4.
  const std::string to = str_param(params, "to").value_or("rgb");
  // Lab is no `ColorModel` here, so it has its own branch and its own result shape, and it alone
  // reports the gamut.
  if (to == "lab") {
    const color::Lab lab = cms->lab(*c);
    return json::Value{{"l", lab.l}, {"a", lab.a}, {"b", lab.b}, {"outOfGamut", cms->out_of_gamut(*c)}};
  }
  // RGB is the default for an absent "to" and also the result for any word not compared here. The
  // comparison is exact, so "CMYK" in capitals gives RGB.
  const color::ColorModel model = to == "cmyk"   ? color::ColorModel::cmyk
                                  : to == "gray" ? color::ColorModel::gray
                                                 : color::ColorModel::rgb;
  return json::to_value(cms->convert(*c, model, intent));
}

// All three are available without an open document, since none of them looks at the session.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_settings, "Color Settings", {}, "{rgb?: working RGB profile, cmyk?: working CMYK profile, intent?: perceptual|relative|saturation|absolute, bpc?: bool} → {rgb, cmyk, intent, bpc, profiles}", always, settings, true, false),
      row(std::nullopt, k_load, "Load Profile…", {}, "{path} — an ICC profile (.icc/.icm) to use as a working space or proof target", always, load_profile, true, false),
      row(std::nullopt, k_convert, "Convert Color", {}, "{color: {model: rgb, r, g, b} | {model: cmyk, c, m, y, k} | {model: gray, k}, to: rgb|cmyk|gray|lab} — through the working spaces", always, convert, false, false),
  };
}

}  // namespace vt::engine::cmd::colorsettings
