#pragma once
// Placing text files into the document, flowing a story onto new frames and pages, and replacing a
// linked story's text from its file again. "file.place" hands `place_text` the file it read;
// "text.thread" and the smart text reflow call `autoflow`; the linked-story update calls
// `reimport`. None of them is a command of its own.
//
// Contracts:
// - The file's bytes are outside input; `import` bounds what it keeps by what it reads.
// - `autoflow` is all or nothing: it works on a copy and replaces the caller's document only when
//   it succeeds, so no caller can keep a half-flowed document.
// - Each autoflow pass composes the story once, from inside the pass before where the frames begin
//   to differ (`flow::StoryCompositions`), and the clean-up takes the last pass's composition; the
//   first pass takes the composition cache's when it is given one that composes alike. Frames are
//   added in bulk from an estimate of the frames still needed, and a run whose passes that insert
//   pages stop moving the overset text ends early, so a story that can never fit costs a few
//   compositions, not one per page.
// - A link's stored path is outside input too: `reimport` takes the bytes its caller read through
//   link-path resolution and the file-access policy, never the path itself.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/cmd/text/place_text_import.h"
#include "engine/engine_error.h"
#include "engine/flow_compose.h"
#include "engine/seams.h"
#include "geom/rect.h"

namespace vt::compose::cache {
class Cache;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::place_text {

// [SECTION] File fingerprints and links
/// The largest file kept linked (256 MiB); a larger one is placed unlinked.
inline constexpr std::uint64_t k_max_linked_bytes = 268'435'456;

/// A file's size and modification time (whole seconds since 1970), taken when it was read.
struct FileFingerprint {
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
};

/// True for at most `k_max_linked_bytes`.
[[nodiscard]] bool checkable_size(std::uint64_t bytes) noexcept;
/// Whether a placed file is linked: with a known path, when asked, and only when `checkable_size`;
/// a larger file adds the warning "not linked: the file is too large to keep linked".
[[nodiscard]] bool keeps_link(bool path_known, bool asked, std::uint64_t size, std::vector<std::string>& warnings);
/// The 64-bit FNV-1a hash of the bytes as 16 lower-case hexadecimal digits.
[[nodiscard]] std::string fnv_hex(std::span<const std::uint8_t> bytes);
/// The modification time lies in the future or more than one whole second before `now`: a file
/// still being written within the last second could change again under the same time.
[[nodiscard]] bool settled(const FileFingerprint& file, std::int64_t now) noexcept;
/// The same against the system clock.
[[nodiscard]] bool settled(const FileFingerprint& file);

// [SECTION] Style reconciliation
enum class Conflict : std::uint8_t { use_existing, redefine, auto_rename };

/// "useExisting" (also the empty text), "redefine" or "autoRename"; otherwise the invalid
/// parameters of "file.place": "unknown styleConflicts `{}` (useExisting, redefine, autoRename)".
[[nodiscard]] std::expected<Conflict, EngineError> parse_conflict(std::string_view text);
[[nodiscard]] std::string_view conflict_name(Conflict conflict);

/// Imported style name to document style name; one map for both kinds.
using StyleMap = std::map<std::string, std::string, std::less<>>;

/// The file's formatting and styles dropped: every paragraph "[Basic Paragraph]" without overrides
/// (keeping its table), every run "[None]" without overrides, both style lists emptied.
void strip_styles(Imported& imported);

/// The rename map for placing `imported` into `document`, with `imported` renamed through it:
/// 1. A style map entry whose target is not a style of its kind in the document is dropped with
///    the warning "style map: no style `{}`" (added to `warnings`), so placed text never names a
///    style the document lacks.
/// 2. A file style whose name begins with "[" (and that the map does not name) maps onto the
///    document's built-in of that exact name; any other takes the first free name made from the
///    name without its leading brackets, so it stays editable and deletable.
/// 3. With "autoRename", a file style that the document already has takes "{}_wrd_{}" with the
///    first n from 1 that the document lacks.
/// 4. Styles the map or rule 2 sends onto a document style leave the file's lists; the others are
///    renamed (with their based-on names), and so is every paragraph and run of the story.
[[nodiscard]] StyleMap map_styles(const doc::Document& document, Imported& imported, const StyleMap& style_map,
                                  Conflict conflict, std::vector<std::string>& warnings);

/// With "redefine", same-named document styles take the file's attributes (names, based-on, next
/// style and shortcut stay); every file style the document lacks is then appended.
void add_styles(doc::Document& document, const Imported& imported, Conflict conflict);

/// Replaces the story's text with the imported story; its first paragraph takes the imported first
/// paragraph's style and overrides, keeping its own table. Refused, changing nothing, when the
/// imported tables or notes nest too deep.
[[nodiscard]] std::expected<void, EngineError> fill(doc::Story& story, const Imported& imported);

/// The link a placed or reimported story keeps. "mtime" is stored only when the fingerprint
/// matches the bytes' length and the file is `settled`.
[[nodiscard]] doc::TextFileLink text_link(std::string_view path, std::span<const std::uint8_t> bytes,
                                          const std::optional<FileFingerprint>& fingerprint,
                                          const StyleMap& rename_map, Conflict conflict, bool remove_styles,
                                          const doc::Story& story, std::optional<std::int64_t> now = std::nullopt);

// [SECTION] Frames for flowing text
/// The page's column rectangles in spread coordinates, left to right (right to left for a
/// right-to-left story), or its margin rectangle alone with `whole_area`; none past the pages.
[[nodiscard]] std::vector<geom::Rect> flow_rects(const doc::Document& document, bool right_to_left, bool whole_area,
                                                 std::size_t page);

/// A text frame of the rectangle on the document spread and layer, with a new empty story, threaded
/// after `from`; its id. Refusals are the document's errors.
[[nodiscard]] std::expected<doc::ItemId, EngineError> add_flow_frame(doc::Document& document, std::size_t spread,
                                                                     const geom::Rect& rect, doc::LayerId layer,
                                                                     doc::ItemId from);

struct FitEstimate {
  bool overset = false;
  /// Where the text that does not fit begins (the text length when all of it fits).
  std::uint64_t overset_start = 0;
  /// Frames filled by running text (no break inside, not ended early for the next paragraph) and
  /// the bytes they hold.
  std::uint64_t filled_bytes = 0;
  std::uint64_t filled_frames = 0;
  /// Frame starts the overset text forces (saturating).
  std::uint64_t forced_breaks = 0;
};

/// Composes the story afresh and measures it; changes nothing. A missing story gives the empty
/// estimate.
[[nodiscard]] FitEstimate fit(const doc::Document& document, doc::StoryId story);

/// What one autoflow run did, for its benchmark and tests.
struct AutoflowCounts {
  std::uint32_t passes = 0;
  /// Compositions asked for, and what they cost.
  std::uint32_t compositions = 0;
  flow::Counts composed;
  std::uint32_t frames_added = 0;
};

/// Flows the story's overset text into new frames threaded after its last frame: the free columns
/// of that frame's page, then the following pages (unless `frame_columns`), then pages inserted
/// after it, at most `page_limit` of them; the trailing frames left empty and the inserted pages
/// they alone stand on are then removed. Gives the pages inserted. Failures are invalid
/// parameters of `command`: "the story has no frame", "autoflow works only from a frame on a
/// document page", "autoflow stopped after {} pages" (the limit; also when two passes in a row
/// that insert pages leave the overset text where it was), "page insert failed"; or the document's
/// errors. On failure `document` is left as it was. With `cache`, the first pass takes the story's
/// composition from it (`flow::cache_composes_alike`); `start_inside` false composes every pass
/// afresh (what the started ones are checked against).
[[nodiscard]] std::expected<std::uint32_t, EngineError> autoflow(doc::Document& document, doc::StoryId story,
                                                                 std::uint32_t page_limit, std::string_view command,
                                                                 bool frame_columns, AutoflowCounts* counts = nullptr,
                                                                 compose::cache::Cache* cache = nullptr,
                                                                 bool start_inside = true);

/// Fills the session's `autoflow` seam.
void fill_autoflow_seam(Seams& seams);

// [SECTION] Placing and reimporting
/// The most pages placing with "autoflow" inserts.
inline constexpr std::uint32_t k_place_page_limit = 2000;

/// "file.place" for a text file: imports `bytes` under `name`, reconciles styles and puts the text
/// at the insertion point, into the given or selected frame, or into a new frame, optionally
/// linked and flowed. {"story", "pagesAdded", "overset", "warnings"}. All of it happens in one
/// `Session::edit`: any failure leaves the document, its styles and selection as they were.
/// A frame that is a group is refused ("can't place text into a group"), its members being kept.
[[nodiscard]] CmdResult place_text(Session& session, const base::json::Value& params, std::string_view name,
                                   std::span<const std::uint8_t> bytes, const std::optional<std::string>& path,
                                   const std::optional<FileFingerprint>& fingerprint);

/// Replaces the linked story's text with a fresh import of `bytes` read from `path`, under the
/// options its link stored, and renews the link; the import warnings. Failures: "story {} isn't
/// linked to a file" and "{file}: {import error}" under "links.update", a bad stored option under
/// "file.place", a missing story as the document error. `document` is changed only on success.
/// `importer` is the session's `import_text` seam; without one, the plain-text filter here.
[[nodiscard]] std::expected<std::vector<std::string>, EngineError> reimport(
    doc::Document& document, doc::StoryId story, std::string_view path, std::span<const std::uint8_t> bytes,
    const std::optional<FileFingerprint>& fingerprint, std::optional<std::int64_t> now = std::nullopt,
    const TextImporter& importer = TextImporter(import));

}  // namespace vt::engine::cmd::place_text
