/*
 * Answers one command by turning a page number into its spread, having that spread separated, and
 * measuring the resulting sheet as JSON. The separations handler reads and refuses the parameters
 * first, so no separation starts on bad input, and then hands the sheet to the report function,
 * which reads only the sheet and the optional ink limit. Measurements come through function slots
 * the sheet carries, each tested before it is called, so a sheet without them still gives a full
 * answer with default figures.
 */
#include "engine/cmd/prepress/prepress.h"

#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "base/json.h"
#include "engine/cmd/export/pdf.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/compose_seams.h"
#include "engine/separations/separations.h"
#include "engine/session.h"

namespace vt::engine::cmd::prepress {
namespace json = base::json;

namespace {

constexpr std::string_view k_separations = "ink.separations";

/// The parameter, or none when it is absent or null.
const json::Value* given(const json::Value& params, std::string_view key) {
  // A null counts as absent here, so a caller can send null to ask for the default.
  const json::Value* v = member(params, key);
  return v != nullptr && !v->is_null() ? v : nullptr;
}

// Turns the 1-based "page" into a 0-based index: with 4 pages, 3 gives 2, while 0, 5, 2.5 and the
// string "3" are refused.
std::expected<std::size_t, EngineError> page_param(const json::Value& params, std::size_t page_count) {
  // This comes before the default below, since index 0 would not exist in a document without
  // pages.
  if (page_count == 0) return std::unexpected(bad(k_separations, "the document has no pages"));
  const json::Value* v = given(params, "page");
  if (v == nullptr) return 0;
  if (v->is_number()) {
    const double p = v->get<double>();
    // The range is tested before the cast, which would be undefined for a number too large for the
    // integer; NaN fails the comparisons as well.
    if (p >= 1 && p <= static_cast<double>(page_count) && std::floor(p) == p) return static_cast<std::size_t>(p) - 1;
  }
  return std::unexpected(bad(k_separations, fmt::format("bad page {}", v->dump())));
}

}  // namespace

// Needs no session, so a sheet from elsewhere can be reported the same way. Sizes and positions
// leave in points on the spread, while "width" and "height" of the sheet itself stay in pixels.
json::Value report(const separations::Sheet& sheet, std::optional<float> limit) {
  const separations::Plates& p = sheet.plates;
  // Without a measuring function the figures are those of a default Stats, so the keys of the
  // answer stay the same.
  const separations::Stats stats = sheet.seams && sheet.seams->stats ? sheet.seams->stats(p) : separations::Stats{};
  json::Value inks = json::Value::array();
  const auto names = sheet.inks();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Names and measurements are matched by position, so both must keep the same ink order; an ink
    // past the end of the measurements gets default figures.
    const separations::Stats::Ink s = i < stats.inks.size() ? stats.inks[i] : separations::Stats::Ink{};
    inks.push_back({{"area", s.area}, {"max", s.max}, {"mean", s.mean}, {"name", names[i].first}, {"spot", names[i].second}});
  }
  json::Value out = {{"conversion", p.conversion},
                     {"dpi", p.ppi},
                     {"height", p.height},
                     {"inks", std::move(inks)},
                     {"maxTotal", stats.max_total},
                     {"spread", sheet.spread},
                     {"unseparated", p.unseparated},
                     {"warnings", sheet.warnings},
                     {"width", p.width}};
  // The key is present even when no position was measured, and is null then.
  out["maxTotalAt"] = nullptr;
  if (stats.max_total_at) {
    const auto at = sheet.to_spread((*stats.max_total_at)[0], (*stats.max_total_at)[1]);
    out["maxTotalAt"] = json::Value::array({at[0], at[1]});
  }
  if (limit) {
    json::Value regions = json::Value::array();
    // If nothing can measure the excess, "overLimit" still appears, with 0 pixels and no regions.
    std::uint64_t pixels = 0;
    if (sheet.seams && sheet.seams->above) {
      const separations::Above above = sheet.seams->above(p, *limit);
      pixels = above.count;
      // Points per pixel: at 144 ppi the factor is 0.5, so a region 10 pixels wide is reported as
      // 5 pt. The lower bound keeps a zero resolution from dividing by zero.
      const double s = 72.0 / std::fmax(p.ppi, std::numeric_limits<float>::min());
      if (sheet.seams->regions)
        for (const separations::Region& r : sheet.seams->regions(p, above)) {
          // The corner goes through the sheet's own mapping, while the width and height above need
          // only the scale.
          const auto at = sheet.to_spread(r.x, r.y);
          regions.push_back({{"height", r.height * s}, {"width", r.width * s}, {"x", at[0]}, {"y", at[1]}});
        }
    }
    out["overLimit"] = {{"limit", *limit}, {"pixels", pixels}, {"regions", std::move(regions)}};
  }
  return out;
}

CmdResult separations(Session& session, const json::Value& params) {
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(bad(k_separations, "no active document"));
  const doc::Document& d = *state->doc;
  const auto page = page_param(params, d.page_count());
  if (!page) return std::unexpected(page.error());
  float dpi = 72;
  if (const json::Value* v = given(params, "dpi")) {
    // A value that is no number becomes NaN, and the negated range test below refuses it, because
    // each comparison with NaN is false. One message thus covers wrong type and wrong range.
    const double x = v->is_number() ? v->get<double>() : std::nan("");
    if (!(x >= separations::k_min_ppi && x <= separations::k_max_ppi)) return std::unexpected(bad(k_separations, "`dpi`: 9–300"));
    dpi = static_cast<float>(x);
  }
  std::optional<float> limit;
  if (const json::Value* v = given(params, "inkLimit")) {
    const double x = v->is_number() ? v->get<double>() : std::nan("");
    if (!(std::isfinite(x) && x >= 0)) return std::unexpected(bad(k_separations, "`inkLimit`: a percentage"));
    limit = static_cast<float>(x);
  }
  separations::Options options;
  // A "standard" that is not a string is passed over and leaves the default; only an unknown name
  // is refused.
  if (const json::Value* v = given(params, "standard"); v != nullptr && v->is_string()) {
    const std::string& text = v->get_ref<const std::string&>();
    const auto standard = vt::pdf::Standard::parse(text);
    if (!standard) return std::unexpected(bad(k_separations, fmt::format("unknown standard `{}` (none, x4, a2b)", text)));
    options.standard = *standard;
  }
  const json::Value* compress = given(params, "compressImages");
  options.compress_images = compress != nullptr && compress->is_boolean() && compress->get<bool>();
  auto flatten = export_::pdf::flatten_ppi(k_separations, params);
  if (!flatten) return std::unexpected(flatten.error());
  options.flatten_ppi = *flatten;
  // The page serves only to find its spread: the whole spread is separated, facing pages included.
  const auto loc = d.page_loc(*page);
  // The session may have no cache; the null that results is refused below, before it would be
  // dereferenced.
  compose::cache::Cache* cache = session.cache ? composer_cache(*session.cache) : nullptr;
  if (!loc || cache == nullptr) return std::unexpected(EngineError::message("the composer is not available"));
  auto sheet = separations::separate(d, *cache, loc->spread, options, dpi);
  if (!sheet) return std::unexpected(sheet.error());
  return report(*sheet, limit);
}

std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_separations, "Separations Preview", {},
          R"~({page?: 1-based page position (default 1; its spread is separated), dpi?: 9–300 (default 72), inkLimit?: percent, standard?: none|x4|a2b, compressImages?: bool, flatten?: high|medium|low|ppi (as file.exportPdf)} — the spread exported as Export PDF prints it and separated → {spread, dpi, width, height, conversion, inks: [{name, spot, max, mean, area} (percent)], unseparated: [spot names past 32], maxTotal, maxTotalAt?: [x, y] (pt, spread), overLimit?: {limit, pixels, regions: [{x, y, width, height}] (pt, spread)}, warnings})~",
          has_doc, separations, false, false),
  };
}

}  // namespace vt::engine::cmd::prepress
