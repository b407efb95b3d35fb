/*
 * Turns finished exports into command results and runs the booklet command. Delivery has two
 * outcomes: with a path the bytes go to disk and the result names that path, otherwise the content
 * itself travels in the result as base64 or text. The booklet command validates its parameters
 * against the session's document, exports with the session's composition cache or a temporary one,
 * and hands the report to the same delivery step. Errors from each step return to the caller at
 * once, so nothing is written unless the export before it succeeded.
 */
#include "engine/cmd/export/formats.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/json.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/cmd/export/pdf.h"
#include "engine/cmd/readers.h"
#include "engine/compose_seams.h"
#include "engine/io.h"
#include "engine/session.h"
#include "pdf/export/booklet.h"

namespace vt::engine::cmd::export_::formats {

namespace json = base::json;

std::expected<void, EngineError> write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  auto written = io::write_file(path, bytes);
  if (!written) return std::unexpected(EngineError::message(written.error()));
  return {};
}

// When the fallback is taken, the returned reference points into `own`, so the caller must keep
// `own` alive for as long as it uses the cache. A session cache that yields no composer cache
// takes the fallback too.
compose::cache::Cache& cache_of(Session& session, std::unique_ptr<compose::cache::Cache>& own) {
  if (compose::cache::Cache* cache = session.cache ? composer_cache(*session.cache) : nullptr) return *cache;
  own = std::make_unique<compose::cache::Cache>(compose::cache_seams());
  return *own;
}

json::Value texts_json(std::span<const std::string> texts) {
  json::Value out = json::Value::array();
  for (const std::string& t : texts) out.push_back(t);
  return out;
}

json::Value report_result(const vt::pdf::ExportReport& report, std::string_view count) {
  json::Value out = json::Value::object();
  out["bytes"] = report.pdf.size();
  out[std::string(count)] = report.page_count;
  out["warnings"] = texts_json(report.warnings);
  return out;
}

// The path has three states: an error, no path, or a path to write to. The result is extended only
// after the write succeeded, so a failed write never reports a path.
CmdResult deliver(const json::Value& params, std::span<const std::uint8_t> bytes, json::Value out) {
  auto path = path_param(params, "export");
  if (!path) return std::unexpected(std::move(path.error()));
  if (*path) {
    if (auto written = write_file(**path, bytes); !written) return std::unexpected(std::move(written.error()));
    put_path(out, "path", **path);
    return out;
  }
  out["base64"] = base::base64::encode(bytes);
  return out;
}

CmdResult deliver_text(const json::Value& params, std::string text, json::Value out) {
  auto path = path_param(params, "export");
  if (!path) return std::unexpected(std::move(path.error()));
  if (*path) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (auto written = write_file(**path, {bytes, text.size()}); !written)
      return std::unexpected(std::move(written.error()));
    put_path(out, "path", **path);
    return out;
  }
  out["text"] = std::move(text);
  return out;
}

std::expected<double, EngineError> booklet_space(const json::Value& params, double widest_page) {
  const json::Value* given = member(params, "spaceBetween");
  double space = given && given->is_number() ? given->get<double>() : 0;
  // The negated comparison sends NaN to 0 along with negative numbers. With a widest page of 612
  // pt and a space of 10, the sheet is 2 × 612 + 10 = 1234 pt.
  if (!(space > 0)) space = 0;
  // A wider sheet is a file viewers refuse to open.
  const double sheet = 2 * widest_page + space;
  if (sheet > pdf::k_max_page_side)
    return std::unexpected(EngineError::invalid_params(
        k_booklet, fmt::format("`spaceBetween` {} pt makes a sheet {} pt wide (at most {} pt)", space, sheet,
                               pdf::k_max_page_side)));
  return space;
}

CmdResult print_booklet(Session& session, const json::Value& params) {
  // 1.
  bool consecutive = false;
  // A missing type, or one that is not a string, means saddle stitch; only an unknown string is
  // refused.
  if (const json::Value* type = member(params, "type"); type && type->is_string()) {
    const std::string& t = type->get_ref<const std::string&>();
    if (t == "twoUpConsecutive" || t == "twoUp")
      consecutive = true;
    else if (t != "saddleStitch")
      return std::unexpected(
          EngineError::invalid_params(k_booklet, fmt::format("unknown type `{}` (saddleStitch, twoUpConsecutive)", t)));
  }
  // 3. (taken before the space, which is bounded by the widest page)
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // Holding the shared handle keeps this document in use through measuring and export.
  const base::Shared<doc::Document> doc = (*state)->doc;
  double widest = 0;
  for (std::size_t i = 0, n = doc->page_count(); i < n; ++i) {
    if (const auto loc = doc->page_loc(i)) widest = std::max(widest, (*doc->spreads)[loc->spread]->pages[loc->page].width);
  }
  // 2.
  const auto space = booklet_space(params, widest);
  if (!space) return std::unexpected(std::move(space.error()));
  // 4. and 5.
  const vt::pdf::booklet::BookletOptions options{.title = std::nullopt, .space_between = *space, .consecutive = consecutive};
  // Declared outside the export call because the cache it may hold has to outlive that call.
  std::unique_ptr<compose::cache::Cache> own;
  auto report = vt::pdf::booklet::export_booklet(pdf::with_pdf_boxes(*doc), cache_of(session, own), options);
  if (!report) return std::unexpected(EngineError::message(report.error().text()));
  // 6.
  return deliver(params, report->pdf, report_result(*report, "sheets"));
}

}  // namespace vt::engine::cmd::export_::formats
