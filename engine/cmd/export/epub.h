#pragma once
// The EPUB and HTML exports and the stored EPUB split choice. The commands prepare what the EPUB
// and HTML writer needs (parameters with their defaults, a cover, the fonts it may embed with the
// reasons for the others, CSS generic families, EPS graphics as PNG previews, and for a fixed
// layout every page's picture and text) and deliver what it writes. The writer is the session's
// `epub` seam (`EpubWriter`, epub_writer.h), the epub library in the program.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "engine/cmd/export/epub_writer.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::fonts {
class FontFace;
class ScopedFonts;
enum class FontClass : std::uint8_t;
}  // namespace vt::fonts

namespace vt::compose::cache {
class Cache;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::export_::formats {

inline constexpr std::string_view k_epub = "file.exportEpub";
inline constexpr std::string_view k_fixed_epub = "file.exportFixedEpub";
inline constexpr std::string_view k_epub_split = "document.epubSplit";
inline constexpr std::string_view k_html = "file.exportHtml";

/// The largest cover image file read, bytes.
inline constexpr std::uint64_t k_max_cover_bytes = std::uint64_t{256} << 20;
/// The cover and fixed-layout pages are rendered at this many pixels a point (144 ppi).
inline constexpr double k_epub_page_scale = 2;
/// Items marked for rasterising go into a reflowable EPUB at this resolution, ppi.
inline constexpr double k_epub_raster_ppi = 144;


// [SECTION] The split choice

/// "off", "exportTags" or {"style": name} naming a paragraph style of `doc`; refusals are
/// invalid-parameters errors of command `id`.
[[nodiscard]] std::expected<doc::EpubSplit, EngineError> epub_split_param(std::string_view id, const doc::Document& doc,
                                                                         const base::json::Value& value);
[[nodiscard]] base::json::Value split_json(const doc::EpubSplit& split);
/// "document.epubSplit": {split}, storing a new choice as one step.
[[nodiscard]] CmdResult epub_split(Session& session, const base::json::Value& params);

// [SECTION] Preparing the document

/// The generic family of a font-menu class; none for symbol and unclassed fonts.
[[nodiscard]] std::optional<std::string_view> generic_family(fonts::FontClass font_class);
/// Each family the style sheet uses (its first occurrence) with the generic family of its class in
/// `fonts`; families without one are left out.
[[nodiscard]] GenericFamilies generic_families(const doc::Document& doc, const EpubWriter& writer,
                                               const fonts::ScopedFonts& fonts);

/// The faces to package, each with the whole file and each once for a family, and one warning for
/// each face left out (missing, not licensed for embedding, part of a collection), in the order of
/// `pairs`.
struct FontChoice {
  std::vector<EmbeddedFont> fonts;
  std::vector<std::string> warnings;
};
using FaceLookup = std::function<std::shared_ptr<const fonts::FontFace>(std::string_view family, std::string_view style)>;
[[nodiscard]] FontChoice fonts_to_embed(std::span<const std::pair<std::string, std::string>> pairs,
                                        const FaceLookup& lookup);

/// The document with its EPS graphics in reading order (and EPS posters of media) replaced by
/// their PNG previews, none when it holds none, and a warning for each without a usable preview
/// (left with no bytes).
struct Previewed {
  std::optional<doc::Document> doc;
  std::vector<std::string> warnings;
};
[[nodiscard]] Previewed eps_previews(const doc::Document& doc, const EpubWriter& writer);

/// Every page that renders, in order, with the text of its composed lines (mark characters
/// dropped, blank lines skipped, one line feed after each).
[[nodiscard]] std::vector<FixedPage> fixed_pages(const doc::Document& doc, compose::cache::Cache& cache);

// [SECTION] The commands

/// "file.exportEpub" through `writer`: {path or base64, bytes, warnings}, or for a fixed layout
/// {path or base64, bytes, pages}.
[[nodiscard]] CmdResult export_epub_with(Session& session, const base::json::Value& params, const EpubWriter& writer);
[[nodiscard]] CmdResult export_epub(Session& session, const base::json::Value& params);
/// "file.exportFixedEpub": "file.exportEpub" with "fixedLayout" true.
[[nodiscard]] CmdResult export_fixed_epub_with(Session& session, const base::json::Value& params,
                                               const EpubWriter& writer);
[[nodiscard]] CmdResult export_fixed_epub(Session& session, const base::json::Value& params);
/// "file.exportHtml" through `writer`: {path or text, bytes, warnings}.
[[nodiscard]] CmdResult export_html_with(Session& session, const base::json::Value& params, const EpubWriter& writer);
[[nodiscard]] CmdResult export_html(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::export_::formats
