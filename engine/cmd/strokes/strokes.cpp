/*
 * Keeps the document's list of named stroke styles. To make one, the name is trimmed and
 * `style_kind` turns the remaining parameters into a typed stroke or a reason for refusal; both
 * happen before the edit starts, so a refused request leaves the list alone. The list is keyed by
 * name: making a style first erases those of the same name, and deleting looks for an exact match.
 */
#include "base/json.h"

#include <algorithm>

#include "doc/limits.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/strokes/strokes.h"
#include "engine/session.h"

namespace vt::engine::cmd::strokes {
namespace json = base::json;
namespace {

constexpr std::string_view k_new = "strokeStyle.new";
constexpr std::string_view k_stripes_refusal = "stripes need `bands`: [[start, width], …] inside 0–1";
/// How far past the full weight a band may end, for sums such as 0.7 + 0.3.
constexpr double k_band_end_tolerance = 1e-9;

// Elements that are not numbers are dropped without an error, so [12, "x", 4] gives 12 and 4.
// Callers judge what is left by its count or validity.
std::vector<double> numbers_in(const json::Value& array) {
  std::vector<double> out;
  for (const json::Value& v : array)
    if (v.is_number()) out.push_back(v.get<double>());
  return out;
}

CmdResult list(Session& session, const json::Value&) {
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  // Starts as an array so that a document without styles answers with an empty list.
  json::Value out = json::Value::array();
  for (const doc::StrokeStyleDef& def : (*found)->doc->stroke_styles) out.push_back(json::to_value(def));
  return out;
}

CmdResult make(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> given = str_param(params, "name");
  // A missing name and one of white space alone both end up empty here and are refused together.
  // The trimmed view is copied at once into a string of its own.
  const std::string name{given ? doc::trim_white_space(*given) : std::string_view{}};
  if (name.empty()) return std::unexpected(bad(k_new, "`name` required"));
  // 2.
  auto kind = style_kind(params);
  if (!kind) return std::unexpected(bad(k_new, kind.error()));
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Replacing is erasing and appending, so the style moves to the end: making A again in A, B, C
    // gives B, C, A.
    std::erase_if(d.stroke_styles, [&](const doc::StrokeStyleDef& s) { return s.name == name; });
    // The kind is moved out, so this closure is good for a single run.
    d.stroke_styles.push_back(doc::StrokeStyleDef{name, std::move(*kind)});
    // 4.
    return json::Value{{"name", name}};
  });
}

CmdResult remove(Session& session, const json::Value& params) {
  // 1. Not trimmed: the name must match a stored one byte for byte.
  const std::string name = str_param(params, "name").value_or("");
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The number erased tells whether the name existed. A missing `name` is looked up as the empty
    // string, which `make` never stores.
    if (std::erase_if(d.stroke_styles, [&](const doc::StrokeStyleDef& s) { return s.name == name; }) == 0)
      return std::unexpected(bad("strokeStyle.delete", fmt::format("no stroke style `{}`", name)));
    // 3.
    return ok();
  });
}

}  // namespace

std::expected<doc::StrokeType, std::string> style_kind(const json::Value& params) {
  // Stripes are the default, so a request without `type` must bring `bands`.
  const std::string type = str_param(params, "type").value_or("stripes");
  // Dots take no further parameters; a `pattern` or `bands` given with them is ignored.
  if (type == "dot") return doc::StrokeType{doc::StrokeType::Dotted{}};
  if (type == "dash") {
    // This default holds only when `pattern` is absent. One that is not an array becomes an empty
    // list, which fails the check below instead of passing as the default.
    std::vector<double> pattern{12.0, 4.0};
    if (const json::Value* given = member(params, "pattern"))
      pattern = given->is_array() ? numbers_in(*given) : std::vector<double>{};
    if (!doc::StrokeType::valid_dash_pattern(pattern))
      return std::unexpected("a dash `pattern` needs 1 to 64 lengths, each 0 or 0.1 to 10000 pt, not all 0");
    return doc::StrokeType{doc::StrokeType::Dashed{std::move(pattern)}};
  }
  if (type == "stripes") {
    std::vector<doc::StripeBand> bands;
    if (const json::Value* given = member(params, "bands"); given && given->is_array()) {
      for (const json::Value& element : *given) {
        // Malformed entries are skipped and do not fail the request: [[0, 0.3], "x", [0.7]] leaves
        // one band. If none is left, the style is refused below.
        if (!element.is_array()) continue;
        const std::vector<double> pair = numbers_in(element);
        if (pair.size() != 2) continue;
        // Start and width are clamped separately, so their sum can still be too large: [-0.2, 0.5]
        // is kept as 0 and 0.5, but [0.5, 1.5] becomes 0.5 and 1, ends at 1.5 and is refused.
        bands.push_back({std::clamp(pair[0], 0.0, 1.0), std::clamp(pair[1], 0.0, 1.0)});
      }
    }
    // Past the band cap a stroke draws as a plain line, so such a style is refused rather than kept.
    const bool fits = !bands.empty() && bands.size() <= doc::limits::k_max_stripe_bands &&
                      std::ranges::all_of(bands, [](const doc::StripeBand& b) {
                        // A width of 0 or less has been clamped to 0 by now and is refused here.
                        return b.width > 0.0 && b.start + b.width <= 1.0 + k_band_end_tolerance;
                      });
    if (!fits) return std::unexpected(std::string(k_stripes_refusal));
    return doc::StrokeType{doc::StrokeType::Stripes{std::move(bands)}};
  }
  return std::unexpected(fmt::format("unknown type `{}` (stripes, dash, dot)", type));
}

std::vector<CommandSpec> specs() {
  constexpr auto none = std::nullopt;
  return {
      row(none, "strokeStyle.list", "Stroke Styles", {}, "{} → [{name, kind}]", has_doc, list, false, false),  // 0
      row(none, "strokeStyle.new", "New Stroke Style…", {"Object", "Stroke Styles"}, R"({name, type: stripes|dash|dot, bands?: [[start, width] (fractions of the weight)], pattern?: [dash, gap, …] (pt)} — apply with object.stroke {type: {kind: "style", name}})", has_doc, make, true, true),  // 1
      row(none, "strokeStyle.delete", "Delete Stroke Style", {}, "{name} — strokes using it become solid", has_doc, remove, true, true),  // 2
  };
}

}  // namespace vt::engine::cmd::strokes
