#pragma once
// Writing one PDF file: the writer configuration per version and conformance level, print
// settings with a CMYK output intent, the document information and its XMP twin, pages with their
// boxes, and our own compact serialiser over qpdf's object graph.
//
// Contracts the later text-built updates of a finished file rely on, held by `Writer::finish`:
// - every object is `N 0 obj`, its body, `endobj`, each on a line of its own; a classic xref table
//   and `trailer`; no object streams; an `/ID` always;
// - the page tree is flat and written `/Kids[` followed by the first page's number;
// - a page dictionary starts `/Type/Page` followed by `/` or `>`, its own `>>` closes its body,
//   `/Annots` is an inline array;
// - the metadata stream has a direct `/Length`, no `/Filter`, and no `xmp:MetadataDate` or
//   `xmpMM:VersionID`;
// - pages never hold `/Group`, `/Trans` or `/Dur`, and the catalog never `/PageMode`,
//   `/PageLayout`, `/OpenAction` or `/AcroForm`: `finish` refuses a graph that holds them.
// The same input gives the same bytes.
//
// qpdf fails by exceptions: every entry point here catches them and answers with a WriteError.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geom/rect.h"
#include "pdfread/write_base.h"
#include "pdf/write/write_links.h"

namespace vt::pdf::write {

class Font;

/// The largest page side written, in points; viewers reject larger pages.
inline constexpr double kMaxPageSide = 14'400;

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct OutputIntent {
  /// "GTS_PDFX" or "GTS_PDFA1".
  std::string subtype;
  std::string identifier;
  std::optional<std::string> condition, registry, info;
  SharedBytes profile;
  /// The profile's colour components (4 for CMYK, 3 for RGB).
  int components = 4;
};

struct Settings {
  Configuration configuration;
  bool compress = true;
  /// The document's CMYK colour space and blending space, when set.
  SharedBytes cmyk_profile;
  std::optional<OutputIntent> output_intent;
  /// Written as the trapped entry of the information and the XMP (True or False) when set.
  std::optional<bool> trapped;
  /// Written as "GTS_PDFXVersion" and its XMP counterpart when set, e.g. "PDF/X-4".
  std::optional<std::string> pdfx_version;
  /// Written as "GTS_PDFXConformance" and its XMP counterpart when set, e.g. "PDF/X-1a:2003".
  std::optional<std::string> pdfx_conformance;
};

struct PrintSettings {
  std::vector<std::uint8_t> profile;
  std::string identifier;
  std::optional<std::string> condition, registry, info;
};

namespace print {
/// Settings whose CMYK colour and blending space is `profile`, without output intent or trapping;
/// print_profile unless the bytes are a readable ICC profile of a CMYK device.
[[nodiscard]] std::expected<Settings, WriteError> cmyk_blending(std::span<const std::uint8_t> profile);
/// cmyk_blending of the profile, with a GTS_PDFX output intent of the same profile and trapping
/// said to be off.
[[nodiscard]] std::expected<Settings, WriteError> settings(const PrintSettings& print);
}  // namespace print

/// A page's size and boxes: rectangles in points, y down from the media's top-left corner.
struct PageBoxes {
  double width = 0, height = 0;
  std::optional<geom::Rect> trim, bleed;
  // Defaulted so that callers listing only trim and bleed stay complete.
  std::optional<geom::Rect> art = std::nullopt;
};

/// One PDF document being written, over a qpdf object graph of its own. Later modules add
/// resources, content and annotations through `graph()` and `page()`.
class Writer {
 public:
  /// create_with_language without a language.
  [[nodiscard]] static Writer create(Settings settings, Metadata metadata);
  /// A writer for `settings`; the information and XMP are made from `metadata` and, when present
  /// and not empty, `language`. Cannot fail.
  [[nodiscard]] static Writer create_with_language(Settings settings, Metadata metadata,
                                                   std::optional<std::string> language);

  Writer(Writer&&) noexcept;
  Writer& operator=(Writer&&) noexcept;
  ~Writer();

  /// Appends a page; configuration error naming the size when a side is not finite, not positive
  /// or above kMaxPageSide, or a box (trim, bleed or art) is not finite. Returns the page's index.
  [[nodiscard]] std::expected<std::size_t, WriteError> add_page(const PageBoxes& boxes);
  [[nodiscard]] std::size_t page_count() const;
  /// The page's dictionary (an indirect object of graph()).
  [[nodiscard]] QPDFObjectHandle page(std::size_t index) const;
  /// A link annotation of page `index`, written at finish with the print flag. Configuration error
  /// for a page past the pages, a rectangle that is not finite or has no area, or a web address
  /// of a script scheme (`script_scheme`). A link whose destination page does not exist when the
  /// writer finishes is left out.
  [[nodiscard]] std::expected<void, WriteError> add_link(std::size_t index, LinkAnnotation link);
  /// The document outline, written at finish (an empty list gives an empty outline); an entry
  /// whose page does not exist then is left out with its children.
  void set_outline(std::vector<OutlineNode> outline);
  /// Sets the page's content stream, Flate-compressed when the settings say so.
  void set_content(std::size_t index, std::string_view content);
  /// A new stream (direct) holding `data`, Flate-compressed when the settings say so.
  [[nodiscard]] QPDFObjectHandle make_stream(std::string_view data);
  /// `data` Flate-compressed as `make_stream` compresses it, without making an object.
  [[nodiscard]] std::string flate(std::string_view data);
  /// The ICC-based CMYK colour space of the settings' profile, made on first use; null without one.
  [[nodiscard]] QPDFObjectHandle cmyk_space();
  /// The ICC-based sRGB colour space, made on first use.
  [[nodiscard]] QPDFObjectHandle srgb_space();
  [[nodiscard]] QPDF& graph();
  /// A font whose subset `finish` embeds (Font::object hands its fonts over).
  void add_font(std::shared_ptr<Font> font);
  [[nodiscard]] const Settings& settings() const;
  /// Objects made once per document, by a key of their content (images, profiles).
  [[nodiscard]] std::map<std::string, QPDFObjectHandle, std::less<>>& shared_objects();
  /// Keeps `owner` alive as long as the writer (the files that embedded pages are copied from).
  void hold(std::shared_ptr<const void> owner);
  /// Undoes one `hold` of `owner`; nothing when it is not held.
  void let_go(const void* owner);
  /// Serialises the pages added since the last call, with everything they reach but the page
  /// tree, and empties those objects in the graph (each becomes the integer 0; references to it,
  /// old or new, keep its number): a writer used this way holds little more than the file
  /// written so far. The pages are then fixed: `page`,
  /// `set_content` and `add_link` refuse them. Internal error when a font was added (its subset is
  /// made at finish), under PDF/A-2b (its rules read the whole graph at finish), when a link or an
  /// outline was set (written at finish, over the pages), or for a page holding an entry later
  /// updates own. A file written this way numbers the catalog 1 and the page tree 2, then the
  /// objects as written.
  [[nodiscard]] std::expected<void, WriteError> write_out_pages();
  /// The expected size of the file, reserved at the first `write_out_pages` so that its buffer
  /// does not grow by copies; only what is written of it is touched.
  void expect_size(std::size_t bytes);
  /// Pages written out by `write_out_pages`: the first this many.
  [[nodiscard]] std::size_t pages_written() const;
  /// The most objects any writer of this process held at once in its graph without having written
  /// them, since `reset_most_unwritten`. Counted where the count peaks: before pages are written
  /// out, and when the file is serialised.
  [[nodiscard]] static std::size_t most_unwritten();
  static void reset_most_unwritten();
  /// Under PDF/A-2b or with an output intent (PDF/X): no /Interpolate.
  [[nodiscard]] bool under_standard() const;

  /// Serialises the document. document when the PDF/A-2b rules refuse it or a metadata date is
  /// not a valid date; internal for a fault or a graph holding an entry the updates own.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, WriteError> finish() &&;

 private:
  struct State;
  explicit Writer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

/// A real number as the serialiser writes it: at most five decimals, trailing zeros dropped.
[[nodiscard]] QPDFObjectHandle real(double value);
/// A name object; `bare` is the name without its slash.
[[nodiscard]] QPDFObjectHandle name(std::string_view bare);
/// A rectangle array [x0 y0 x1 y1], each number as `real` writes it.
[[nodiscard]] QPDFObjectHandle rect_array(const geom::Rect& r);
/// A text string: PDF bytes as they are when printable ASCII, else UTF-16BE with a byte order mark.
[[nodiscard]] QPDFObjectHandle text_string(std::string_view utf8);

}  // namespace vt::pdf::write
