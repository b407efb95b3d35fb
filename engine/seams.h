#pragma once
// Where the session reaches subsystems built after it. Each seam has a default that does nothing
// harmful, so the core runs and is tested alone; the owner of the subsystem fills its seam in (the
// families of this folder in `default_seams`, the later libraries from the shell once the session
// exists), and tests put fakes in. The owner of each seam is named beside it and in the README.
//
// Session state that belongs to those subsystems is held here as types they define: declared, not
// defined, and held through shared pointers, which need no definition to be copied or released.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/selection.h"
#include "engine/cmd/export/epub_writer.h"
#include "engine/cmd/export/pptx_writer.h"
#include "engine/engine_error.h"
#include "geom/bezpath.h"
#include "geom/point.h"
#include "textimport/imported.h"

namespace vt::engine {

class Session;
struct DocState;
class Tool;
struct ToolContext;
/// The spreads placed on the canvas (tools library).
struct CanvasLayout;

/// The shared composition cache (compose library): its cache derives from this. The base holds
/// nothing, so a session without the composer has an empty cache.
class CompositionCache {
 public:
  virtual ~CompositionCache() = default;
};

struct TypingFormat;  // the pending format of typed text (text commands)
struct FindContext;   // an ongoing find/change (find family)
struct PlaceLoad;     // the place cursor's loaded content (file commands)
struct Library;       // the open object library (library family)
struct Book;          // the open book (book family)
struct Fingerprint;   // a data-merge source's fingerprint (data-merge family)

/// What the smart text reflow needs of a story's composition: whether it is overset, and the text
/// range each frame holds (byte offsets; start == end for an empty frame), in thread order.
struct StoryFit {
  struct Frame {
    doc::ItemId frame;
    std::size_t start = 0;
    std::size_t end = 0;
  };
  bool overset = false;
  std::vector<Frame> frames;
  /// Composed lines over all the frames.
  std::size_t lines = 0;

  /// The frame's composed text, or null when the composition has none for it.
  [[nodiscard]] const Frame* frame(doc::ItemId id) const noexcept {
    for (const Frame& f : frames)
      if (f.frame == id) return &f;
    return nullptr;
  }
};

/// What fitting a text frame to its text reads of the frame's composition, in frame coordinates.
struct FrameFit {
  /// The story does not end in its frames.
  bool overset = false;
  /// The frame holds composed lines.
  bool lines = false;
  /// The lowest bottom of its lines, and the rightmost end of their glyphs.
  double lowest_bottom = 0;
  double rightmost = 0;
};

/// One page of a placed file decoded: width × height pixels of 8-bit colour premultiplied by
/// alpha (straight when asked for whole), R, G, B, A (or B, G, R, A when `bgra`), rows from the top.
/// A sampled decode gives the page's own size in `source_width` × `source_height` and the pixels of
/// the page one pixel stands for in `step`; 0 there means the pixmap is the whole page.
struct Pixmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  bool bgra = false;
  std::uint32_t source_width = 0;
  std::uint32_t source_height = 0;
  double step = 1;
};

/// A glyph run's paint, as the outlines of its glyphs take it over.
struct OutlinePaint {
  std::string fill;
  float fill_tint = 1.0f;
  std::string stroke;
  float stroke_tint = 1.0f;
  double stroke_weight = 0;
  bool stroke_behind_fill = false;
  friend bool operator==(const OutlinePaint&, const OutlinePaint&) = default;
};

/// A drawn glyph of a composed frame, for turning text into outlines: the index of its composed
/// line in the frame, its run's paint, and its outline placed in the frame's text coordinates.
struct GlyphOutline {
  std::uint32_t line = 0;
  OutlinePaint paint;
  geom::BezPath path;
};

/// The frame's drawn glyphs in line and glyph order; none when the frame has no composition.
using FrameGlyphs = std::expected<std::optional<std::vector<GlyphOutline>>, EngineError>;

/// What a link reader gives the IDML importer for one link string: the file's bytes, or nothing.
using IdmlLinkReader = std::function<std::optional<base::Shared<doc::Bytes>>(std::string_view link)>;
/// Images an INDD file stores for its placed graphics, by IDML id; several ids may share a buffer.
using IdmlPreviews = std::map<std::string, base::Shared<doc::Bytes>, std::less<>>;

/// An imported IDML package: the document and the report's lines (repairs, omissions, parts missing).
struct IdmlImport {
  doc::Document document;
  std::vector<std::string> report;
};
using IdmlImportResult = std::expected<IdmlImport, std::string>;

struct IdmlExportOptions {
  bool embed_images = true;
  /// False when the document's images cannot be linked instead (its PDF layer choices need the
  /// rewritten files embedded), so that a size refusal gives no such advice.
  bool images_may_link = true;
};

/// An INDD document or template converted to an IDML package.
struct InddConversion {
  struct Preview {
    std::vector<std::string> ids;
    doc::Bytes image;
  };
  doc::Bytes idml;
  std::vector<Preview> previews;
  std::vector<std::string> warnings;
};

/// The story writers of "file.exportText", given the document and the story (which it holds).
struct TextWriters {
  using Writer = std::function<std::expected<std::string, std::string>(const doc::Document&, doc::StoryId)>;
  Writer plain_text, rtf, tagged_text;
};

/// A text file imported into a story by its name and bytes (the text importers' entry).
using TextImporter =
    std::function<textimport::ImportResult(std::string_view name, std::span<const std::uint8_t> bytes)>;

struct Seams {
  /// A new, empty composition cache. Compose library; default: the empty base cache.
  std::function<std::shared_ptr<CompositionCache>()> new_cache;
  /// Removes the recovery copy of the document at an index (any index). File commands; default:
  /// nothing to remove.
  std::function<void(Session&, std::size_t index, const std::optional<std::filesystem::path>& folder)>
      discard_recovery;
  /// Writes recovery copies of the unsaved documents into the folder. File commands; default: fails
  /// with "crash recovery is not built in", so nobody is told a copy exists.
  std::function<std::expected<void, EngineError>(Session&, const std::filesystem::path& folder)> save_recovery;
  /// Adds pages and threaded frames until the story fits, at most `page_limit` pages; its first
  /// composition may come from the cache given (null: none). Text commands; default: fails with
  /// "text autoflow is not built in", leaving the document as it was.
  std::function<std::expected<void, EngineError>(doc::Document&, doc::StoryId, std::uint32_t page_limit,
                                                 std::string_view name, bool flag, CompositionCache* cache)>
      autoflow;
  /// Whether a find context still applies to a document state. Find family; default: false, so
  /// a context never outlives the document it was made for.
  std::function<bool(const FindContext&, const DocState&)> find_is_current;
  /// Brings data-merge placeholders in line after an edit. Data-merge family; default: nothing.
  std::function<void(doc::Document&)> sync_placeholders;
  /// Ends the current tool's input-method composition. Tool bridge; default: `Session::end_composition`.
  std::function<std::expected<void, EngineError>(Session&)> end_composition;
  /// The story's composition from the session's cache, composed when stale. Compose library;
  /// default: none, since nothing composes (the smart text reflow then leaves pages alone).
  std::function<std::optional<StoryFit>(CompositionCache&, const doc::Document&, doc::StoryId)> cached_story;
  /// The story composed afresh in this document value, outside any cache. Compose library; default:
  /// none.
  std::function<std::optional<StoryFit>(const doc::Document&, doc::StoryId)> compose_story;
  /// A function giving the story's fit in each document value it is handed in turn, as
  /// `compose_story` gives it, each composed from inside the one before where the story's frames
  /// are the same, the first taken from the cache when that composes alike. Compose library;
  /// default: none (`compose_story` then composes each value).
  std::function<std::function<std::optional<StoryFit>(const doc::Document&)>(CompositionCache&, doc::StoryId)>
      story_fits;
  /// The text frame's story composed from the cache given, against this document value. Compose
  /// library; default: none, so no text frame is fitted to its text.
  std::function<std::optional<FrameFit>(CompositionCache&, const doc::Document&, doc::ItemId frame)> frame_fit;
  /// The drawn glyphs of a text frame, composed afresh with the default options. Compose library;
  /// default: fails with "text outlines are not built in".
  std::function<FrameGlyphs(const doc::Document&, doc::ItemId frame)> frame_glyphs;
  /// Refills the live captions of the frames given (the document's live-caption frames) from the
  /// items they caption; true when a story's text changed. Captions family; default: nothing
  /// changes.
  std::function<bool(doc::Document&, std::span<const doc::ItemId> frames)> refresh_live_captions;
  /// Refits the auto-sizing text frames that changed since `base` (null: another document or
  /// none); the refitted document when anything changed. Auto-size module; default: none.
  std::function<std::optional<doc::Document>(const doc::Document& current, const doc::Document* base)> autosize;
  /// Drops selected guides the command made stale. Default: `cmd::guides::keep_selection_valid`.
  std::function<void(DocState&, const doc::Document* base, const doc::Selection& before, std::string_view id)>
      keep_selection_valid;
  /// Makes a canvas tool by id. Tools library; default: `engine::create` (catalogue no-op tools).
  std::function<std::unique_ptr<Tool>(std::string_view id)> create_tool;
  /// The document's spreads, or its parent spreads, placed on the canvas. Given the shared value
  /// so that a cache can hold the very value it laid out. Tools library; default: null, the empty
  /// layout with no spread slots.
  std::function<std::shared_ptr<const CanvasLayout>(const base::Shared<doc::Document>&, bool parents)> canvas_layout;
  /// Where the selection tool shows content grabbers: for the single selected item (one item, no
  /// text selected) and for the top-level item under the point. Tools library; default: none.
  std::function<std::vector<geom::Point>(const ToolContext&, std::optional<geom::Point>)> content_grabbers;
  /// The placed page of a file's bytes decoded to pixels. With `max_side` above 0 the decoder may
  /// give the page sampled on a grid of at most that many cells a side (cell (c, r) the pixel at
  /// ⌊step·c⌋, ⌊step·r⌋, step = max(longer side / max_side, 1)), premultiplied; with 0, the page
  /// whole in straight R, G, B, A. Renderer's image decoding; default: none (nothing can be traced).
  std::function<std::optional<Pixmap>(std::span<const std::uint8_t> bytes, std::uint32_t page, std::uint32_t max_side)>
      decode_pixmap;
  /// Imports an IDML package, calling `links` for each placed graphic's link and storing that same
  /// string as the asset's link; an unread link takes the graphic's preview when there is one. The
  /// error is the importer's text. IDML reader; default: "not built yet: IDML import".
  std::function<IdmlImportResult(std::span<const std::uint8_t> bytes, const IdmlLinkReader& links,
                                 const IdmlPreviews& previews)>
      import_idml_with;
  /// The document written as an IDML package. IDML writer; default: "not built yet: IDML export".
  std::function<std::expected<doc::Bytes, std::string>(const doc::Document&, const IdmlExportOptions&)> export_idml_with;
  /// What that writer leaves out of the document's package, one text per kind, for the export's
  /// answer. IDML writer; default: nothing.
  std::function<std::vector<std::string>(const doc::Document&)> idml_left_out;
  /// An INDD document or template converted to IDML (`name` is the file name). INDD reader;
  /// default: "not built yet: INDD reading".
  std::function<std::expected<InddConversion, std::string>(std::span<const std::uint8_t> bytes, std::string_view name)>
      indd_convert;
  /// A text file placed or reimported, or read for its styles. Text importers; default: the
  /// plain-text filter of the text commands (`cmd::place_text::import`), every other kind "{file}:
  /// importing this kind of file is not built yet".
  TextImporter import_text;
  /// Plain text, RTF and tagged text of a story. Text writers; default: each answers "not built
  /// yet".
  TextWriters text_writers;
  /// The EPUB and HTML writer of "file.exportEpub", "file.exportFixedEpub" and "file.exportHtml",
  /// and its queries. epub library (`stylesheet_fonts` so far); default: each export "not built
  /// yet", each query finding nothing.
  cmd::export_::formats::EpubWriter epub;
  /// The pages written as a presentation, and the items it cannot show. Presentation library;
  /// default: "not built yet", nothing unshowable.
  cmd::export_::formats::PptxWriter pptx;
};

/// The seams as this build fills them: every one set, to its owner's function where it has landed.
[[nodiscard]] Seams default_seams();

/// `seams` with every empty seam set to its default, so a test can fill in only what it fakes.
[[nodiscard]] Seams complete(Seams seams);

}  // namespace vt::engine
