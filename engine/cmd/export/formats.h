#pragma once
// The export family's commands beside the PDF production: writing an export's file, the
// availability of "file.exportText" and the booklet.

#include <cstdint>
#include <functional>
#include <memory>
#include <expected>
#include <optional>
#include <span>
#include <vector>
#include <string>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "engine/cmd/export/pptx_writer.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "engine/seams.h"
#include "pdf/options.h"

namespace vt::doc {
struct Document;
struct Item;
}

namespace vt::compose::cache {
class Cache;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::export_::formats {

/// The bytes written atomically after the automation write-access check; the writer's text
/// ("{path}: {error}" or the refusal) as a plain message on failure, the file untouched.
[[nodiscard]] std::expected<void, EngineError> write_file(const std::string& path, std::span<const std::uint8_t> bytes);

/// Available when a story is being edited or a text frame is selected, else "edit text or select a
/// text frame".
[[nodiscard]] std::optional<std::string> has_story_target(const Session& session);

/// The session's composition cache, or a new one kept in `own` when it has none.
[[nodiscard]] compose::cache::Cache& cache_of(Session& session, std::unique_ptr<compose::cache::Cache>& own);
/// {bytes, `count`: the report's page count, warnings}.
[[nodiscard]] base::json::Value report_result(const vt::pdf::ExportReport& report, std::string_view count);
/// `out` with "path" when "path" is a string (the bytes written there first), else with "base64".
[[nodiscard]] CmdResult deliver(const base::json::Value& params, std::span<const std::uint8_t> bytes,
                                base::json::Value out);
/// As `deliver` for a text export: without a path, `out` holds the text under "text".
[[nodiscard]] CmdResult deliver_text(const base::json::Value& params, std::string text, base::json::Value out);
/// The texts as a JSON array, in order.
[[nodiscard]] base::json::Value texts_json(std::span<const std::string> texts);

inline constexpr std::string_view k_text = "file.exportText";
using engine::TextWriters;
/// "file.exportText" through `writers`: {path, bytes} when "path" is a string, else {text, bytes}.
[[nodiscard]] CmdResult export_text_with(Session& session, const base::json::Value& params, const TextWriters& writers);
[[nodiscard]] CmdResult export_text(Session& session, const base::json::Value& params);

inline constexpr std::string_view k_pptx = "file.exportPptx";
/// The presentation's resolution for items it cannot show, ppi.
inline constexpr double k_pptx_raster_ppi = 300;
/// "file.exportPptx" through `writer`: {path or base64, bytes, slides, warnings}; `export_pptx` through the
/// session's `pptx` seam.
[[nodiscard]] CmdResult export_pptx_with(Session& session, const base::json::Value& params, const PptxWriter& writer);
[[nodiscard]] CmdResult export_pptx(Session& session, const base::json::Value& params);

inline constexpr std::string_view k_booklet = "file.printBooklet";
/// "spaceBetween" in points, any JSON number (else 0; negative counts as 0), refused when the sheet
/// (twice the widest page, plus the space) would be wider than the writer's widest page side.
[[nodiscard]] std::expected<double, EngineError> booklet_space(const base::json::Value& params, double widest_page);
/// "file.printBooklet": {path or base64, bytes, sheets, warnings}.
[[nodiscard]] CmdResult print_booklet(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::export_::formats
