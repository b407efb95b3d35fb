#pragma once
// The document's navigation in an export: hyperlinks, page and web buttons and cross-references
// become link annotations on the sheets that show their sources, and bookmarks become the outline.
// Page references lead to the sheet showing the page, at its top-left corner. Whatever cannot be
// resolved (a missing item or story, a source on another or a parent spread, a page not exported,
// a rectangle outside the bleed) is left out without a warning.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "geom/rect.h"
#include "pdf/export/pipeline.h"
#include "pdf/write/write_links.h"

namespace vt::compose::cache {
class Cache;
}

namespace vt::doc {
struct Bookmark;
struct Document;
struct HyperlinkSource;
}  // namespace vt::doc

namespace vt::pdf::links {

using pipeline::Sheet;

/// The UTF-8 bytes of the cross-reference mark in a story's text.
inline constexpr std::string_view kCrossRefMark = "\xEE\x80\x8C";

/// The sheet showing document page `page`: the first, in sheet order, of the page's spread whose
/// trim holds the page's horizontal centre (both ends included); none when the page does not exist
/// or is not exported.
[[nodiscard]] std::optional<std::size_t> destination(const doc::Document& doc, std::span<const Sheet> sheets,
                                                     std::uint64_t page);

/// A spread rectangle as a link of the sheet: cut to the bleed, measured from the media's top-left
/// corner, in single precision; none unless the cut has a positive width and height.
[[nodiscard]] std::optional<write::LinkAnnotation> place(const Sheet& sheet, const geom::Rect& r,
                                                         write::LinkTarget target, std::string_view alt);

/// The rectangles, in spread coordinates, a hyperlink source covers on document spread `spread`:
/// an item's box through its groups, or one box per composed line of a text range, frame by frame
/// in thread order.
[[nodiscard]] std::vector<geom::Rect> source_rects(const doc::Document& doc, compose::cache::Cache& cache,
                                                   const doc::HyperlinkSource& source, std::size_t spread);

/// The links of sheet `sheet` in their order: hyperlinks in document order, then buttons in the
/// order of the spread's exported items, then cross-references by story. The index must be below
/// the number of sheets.
[[nodiscard]] std::vector<write::LinkAnnotation> annotations(const doc::Document& doc, compose::cache::Cache& cache,
                                                             std::span<const Sheet> sheets, std::size_t sheet);

/// The links of every sheet of one export: hyperlink and cross-reference sources are located once,
/// on the first sheet asked for, and handed out by spread.
class Annotator {
 public:
  Annotator(const doc::Document& doc, compose::cache::Cache& cache, std::span<const Sheet> sheets);
  /// `annotations` of the sheet.
  [[nodiscard]] std::vector<write::LinkAnnotation> sheet(std::size_t index);

 private:
  /// A source's spread rectangles with its target and alternate text.
  struct Located {
    std::vector<std::pair<std::size_t, geom::Rect>> places;
    write::LinkTarget target;
    std::string alt;
  };
  void locate();
  const doc::Document& doc_;
  compose::cache::Cache& cache_;
  std::span<const Sheet> sheets_;
  std::optional<std::vector<Located>> hyperlinks_, xrefs_;
};

/// The outline: none without bookmarks, else the nodes of the top-level bookmarks that resolve
/// (possibly none).
[[nodiscard]] std::optional<std::vector<write::OutlineNode>> outline(const doc::Document& doc,
                                                                     std::span<const Sheet> sheets);
/// The bookmark's node with its resolved children; none when its page is not exported, which
/// leaves out its children too.
[[nodiscard]] std::optional<write::OutlineNode> outline_node(const doc::Document& doc, std::span<const Sheet> sheets,
                                                             const doc::Bookmark& bookmark);

}  // namespace vt::pdf::links
