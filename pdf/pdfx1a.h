#pragma once
// PDF/X-1a production: the exported file handed to the transparency flattener, the flattened
// file given its PDF/X-1a identification (the conformance level in the document information and
// the XMP, output intents brought into line with PDF 1.4) and written again with a fresh
// cross-reference table, then checked (x1a_checks.h). Every failure is the writer-error kind of
// `PdfError` with a text beginning "PDF/X-1a: "; no partial file is given.
//
// The flattener is handed in, so that tests give fixtures that meet its output contract
// (prepress/flatten/document.h); the pipeline passes the one of its drawing modules.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pdf/content_walk.h"
#include "pdf/export/pipeline.h"
#include "pdf/export/warnings.h"
#include "pdf/options.h"
#include "pdf/pdfx1a_bytes.h"
#include "prepress/flatten/document.h"

namespace vt::pdf::pdfx1a {

/// The flattener's resolution is limited to this range, in pixels per inch.
inline constexpr float kMinResolution = 36, kMaxResolution = 2400, kDefaultResolution = 300;
/// Unreadable graphics named on a page before ", …".
inline constexpr std::size_t kGraphicsNamed = 5;

/// One GTS_PDFX output intent of a file.
struct Intent {
  /// The intent dictionary's object number when it is an indirect object.
  std::optional<std::uint64_t> indirect;
  /// The object number of /DestOutputProfile when that is a reference.
  std::optional<std::uint64_t> profile_reference;
  /// /OutputCondition, else /OutputConditionIdentifier, else "?".
  std::string name;
  /// The decoded profile stream.
  std::optional<std::vector<std::uint8_t>> profile;
  /// The profile stream's /N.
  std::optional<std::int64_t> components;
  /// /RegistryName (trailing slashes aside) is the ICC registry and the identifier is not "Custom".
  bool registered = false;
  bool has_profile_key = false;

  /// "ICC v{}" with the profile's major version (byte 8), or "unreadable" below 9 bytes.
  [[nodiscard]] std::string version() const;
};

/// The catalog's /OutputIntents whose /S is GTS_PDFX, in array order. qpdf's exceptions pass.
[[nodiscard]] std::vector<Intent> pdfx_intents(content::File& file);

/// What the identification changes: new bodies by object number, and the numbers to delete.
struct Updates {
  std::map<std::uint64_t, std::string> replaced;
  std::vector<std::uint64_t> deleted;
};

/// The identification of the flattened file; the error is the failure's text without its prefix.
/// A profile is deleted only when nothing but the intents that lost it refers to it.
[[nodiscard]] std::expected<Updates, std::string> finish(const Layout& layout, std::span<const std::uint8_t> pdf,
                                                         content::File& file);

/// The transparency flattener as the export calls it.
using Flatten = std::function<std::expected<prepress::flatten::Flattened, prepress::flatten::FlattenDocumentError>(
    std::span<const std::uint8_t>, const prepress::flatten::FlattenDocumentOptions&)>;

/// The resolution in range; 300 when it is not finite.
[[nodiscard]] float flatten_resolution(float ppi);
/// The flattener's settings for PDF/X-1a at that resolution (already limited).
[[nodiscard]] prepress::flatten::FlattenDocumentOptions flatten_options(float resolution);

/// The text frames of the page whose text the flattener rasterised (an area of text it reports
/// overlaps the frame's box with a positive area), in the page's order.
[[nodiscard]] std::vector<std::string> rasterised_frames(std::span<const pipeline::PageFrame> frames,
                                                         std::span<const ::vt::geom::Rect> text);

/// The exported file turned into the delivered PDF/X-1a file. `graphics` names the placed
/// graphics of each exported page (the pipeline's page_graphics), `frames` its text frames (the
/// pipeline's page_text_frames); the flattener's and the checks' warnings are appended to
/// `warnings`.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, PdfError> flatten_x1a(
    std::span<const std::uint8_t> pdf, std::span<const std::pair<std::string, std::vector<std::string>>> graphics,
    pipeline::Warnings& warnings, float ppi, const Flatten& flatten,
    std::span<const std::vector<pipeline::PageFrame>> frames = {});

}  // namespace vt::pdf::pdfx1a
