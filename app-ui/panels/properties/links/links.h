#pragma once
// The docked Links, Info and Preflight panels. The Links panel reads the rows of "links.list" through
// the link verdict cache (stat calls only; the worker compares the files) at most twice a second per
// document version, keeping the rows under "links_panel" with the version and the time they were
// read; the Info panel only reads; the
// Preflight panel runs the check each frame it is drawn and takes the user to a finding's item and
// page.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "engine/cmd/preflight/preflight.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::properties::links {

/// Placements below this effective resolution are marked; the Preflight panel checks with it too.
inline constexpr double k_min_ppi = 150.0;
/// How long read link rows stand for the same document version.
inline constexpr double k_reread_seconds = 0.5;

// [SECTION] The link rows

enum class Tone : std::uint8_t { secondary, red, amber, orange };
/// The fixed colour of a tone; none for the theme's secondary text colour.
[[nodiscard]] std::optional<ui::Premul> fixed_colour(Tone tone) noexcept;

/// A row's key: its "asset" when a non-negative whole number, else its "story" when one, else 0.
[[nodiscard]] std::uint64_t row_key(const base::json::Value& row);

/// What one link row shows. `status` and, when `unused`, `page` are English texts to translate.
struct LinkCells {
  std::string name, path;
  std::string status;
  Tone status_tone = Tone::secondary;
  /// The "refused" reason, the status cell's hover text.
  std::string refused;
  std::string page;
  bool unused = false;
  Tone page_tone = Tone::secondary;
  friend bool operator==(const LinkCells&, const LinkCells&) = default;
};
[[nodiscard]] LinkCells link_cells(const base::json::Value& row);

/// Rows read from one document version at one time of the interface clock.
struct LinkCache {
  std::uint64_t uid = 0, revision = 0;
  double read_at = 0.0;
  std::shared_ptr<const base::json::Value> rows;
};
/// The cached rows stand: read from the same document state and revision less than
/// `k_reread_seconds` ago.
[[nodiscard]] bool reusable(const LinkCache& cache, std::uint64_t uid, std::uint64_t revision, double now_s) noexcept;
/// The link rows of the active document, from the cache under "links_panel" or read afresh with
/// the application's clock; an empty array without a document.
[[nodiscard]] std::shared_ptr<const base::json::Value> link_rows(AppCore& app, ui::Context& ctx);
/// How many times `link_rows` read the rows on this thread.
[[nodiscard]] std::uint64_t link_reads() noexcept;
/// The rows of "links.list" as the verdict cache sees them, with stat calls only: a file only a
/// read could decide is "checking", handed to the verifying worker, which asks for a frame when a
/// verdict changes.
[[nodiscard]] base::json::Value viewed_links(AppCore& app, ui::Context& ctx);

/// The action row's target for the selected key: {"story": key} when some row's "story" is the
/// key, else {"asset": key}.
[[nodiscard]] base::json::Value target_of(const base::json::Value& rows, std::uint64_t key);

/// The answer to Relink to Folder: "links.relinkFolder" with the picked file's folder and
/// "Relinked {count}" in the status line; nothing for a path without a folder.
std::expected<base::json::Value, std::string> relink_folder(AppCore& app, const std::string& picked);

void links_panel(AppCore& app, ui::Area& area);

// [SECTION] Info

/// The selection's position, size and paint, or the document's counts; empty without either.
[[nodiscard]] std::vector<std::string> info_lines(AppCore& app);
/// "Render 12.3 ms" in the interface language.
[[nodiscard]] std::string render_line(const AppCore& app);
void info_panel(AppCore& app, ui::Area& area);

// [SECTION] Preflight

struct Counts {
  std::size_t errors = 0, warnings = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};
/// Errors are the findings of severity exactly "error"; every other finding warns.
[[nodiscard]] Counts count(std::span<const engine::cmd::preflight::Issue> issues) noexcept;
/// "{errors}, {warnings}" through `count_label`, or "No errors" without findings.
[[nodiscard]] std::string summary(const AppCore& app, std::span<const engine::cmd::preflight::Issue> issues);
/// The marker, two blanks and the message.
[[nodiscard]] std::string finding_label(const engine::cmd::preflight::Issue& issue);
/// What a click on the finding does: selects its item, then shows its page.
void go_to_finding(AppCore& app, const engine::cmd::preflight::Issue& issue);
void preflight_panel(AppCore& app, ui::Area& area);
/// Registers `preflight_panel` as the "preflight" body.
void add_preflight_body(dock::BodyTable& bodies);

/// The bodies "links", "info" and "preflight".
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::properties::links
