/*
 * Turns link sources into rectangles on document spreads and their destinations into web addresses
 * or sheet indices, then cuts each rectangle to the sheet that shows it. A source goes through
 * places, its destination through hyperlink_target or page_target, and place joins the two into an
 * annotation. Page links and bookmarks both resolve through destination, so they agree on which
 * sheet shows a page. An Annotator keeps the located hyperlinks and cross-references from its
 * first sheet call and filters them by spread later. Buttons are worked out for each sheet,
 * because next and previous page depend on it.
 */
#include "pdf/export/links.h"

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/xref.h"
#include "doc/document.h"
#include "doc/first_pages.h"
#include "doc/hyperlink.h"
#include "doc/mark_records.h"
#include "doc/item.h"
#include "doc/story.h"

namespace vt::pdf::links {

namespace {

using Places = std::vector<std::pair<std::size_t, geom::Rect>>;

/// Where an item lies on a document spread: the spread and the transform of its groups.
std::optional<std::pair<std::size_t, geom::Affine>> on_document_spread(const doc::Document& doc, doc::ItemId id) {
  const auto loc = doc.find(id);
  // Callers compare the returned index with a sheet's document spread, so an item on a parent
  // spread must give nothing rather than its own index.
  if (!loc || loc->spread.is_parent()) return std::nullopt;
  return std::pair{std::size_t(loc->spread.index), doc.parent_xf(*loc)};
}

/// One box per composed line of the story's range [start, end), on every document spread.
Places text_places(const doc::Document& doc, compose::cache::Cache& cache, const doc::HyperlinkSource::Text& t) {
  Places out;
  if (!doc.story(t.story)) return out;
  const auto composition = cache.get(doc, t.story, compose::cache::ShownOn::none());
  if (!composition) return out;
  for (const auto& frame : composition->frames) {
    const doc::Item* item = doc.item(frame.frame);
    const auto where = item ? on_document_spread(doc, frame.frame) : std::nullopt;
    if (!where) continue;
    // The right-hand transform applies first: text_xf takes composed coordinates out of the frame,
    // then the groups' transform takes them to the spread.
    const geom::Affine xf = where->second * doc.text_xf(*item);
    for (const auto& line : frame.lines) {
      // Both ranges are half-open, so touching is not overlapping: a line [10, 20) is skipped for
      // a source [20, 25).
      if (!(line.end > t.start && line.start < t.end)) continue;
      const compose::PlacedGlyph* first = nullptr;
      const compose::PlacedGlyph* last = nullptr;
      for (const auto& g : line.glyphs) {
        // Glyphs that stand for no text must not widen the box. The others count by where their
        // text starts, so a glyph that starts before the range and reaches into it stays out.
        if (g.text_len == 0) continue;
        const std::uint64_t p = line.text_start(g);
        if (p < t.start || p >= t.end) continue;
        if (!first) first = &g;
        last = &g;
      }
      // A line can overlap the range and still have no glyph starting in it; it then gives no box.
      if (!first) continue;
      const geom::Rect box{first->x, line.baseline - line.ascent, last->x + last->advance,
                           line.baseline + line.descent};
      // The result is upright: for rotated text it is the bounding box of the turned line, larger
      // than the line itself.
      out.emplace_back(where->first, xf.transform_rect_bbox(box));
    }
  }
  return out;
}

Places places(const doc::Document& doc, compose::cache::Cache& cache, const doc::HyperlinkSource& source) {
  if (const auto* text = std::get_if<doc::HyperlinkSource::Text>(&source.kind)) return text_places(doc, cache, *text);
  const auto id = std::get<doc::HyperlinkSource::Item>(source.kind).id;
  const doc::Item* item = doc.item(id);
  const auto where = item ? on_document_spread(doc, id) : std::nullopt;
  if (!where) return {};
  return {{where->first, where->second.transform_rect_bbox(item->bounds())}};
}

std::optional<write::LinkTarget> page_target(const doc::Document& doc, std::span<const Sheet> sheets,
                                             std::uint64_t page) {
  if (auto sheet = destination(doc, sheets, page)) return write::PageTarget{*sheet};
  return std::nullopt;
}

// A web or mail destination always resolves; a page destination fails when no sheet shows the
// page, and the caller then drops the link.
std::optional<write::LinkTarget> hyperlink_target(const doc::Document& doc, std::span<const Sheet> sheets,
                                                  const doc::HyperlinkDest& dest) {
  if (const auto* url = std::get_if<doc::HyperlinkDest::Url>(&dest.kind)) return write::UriTarget{url->url};
  if (const auto* mail = std::get_if<doc::HyperlinkDest::Email>(&dest.kind))
    return write::UriTarget{"mailto:" + mail->address};
  return page_target(doc, sheets, std::get<doc::HyperlinkDest::Page>(dest.kind).page);
}

/// The document page a sheet stands for: the first page of its spread overlapping its trim.
std::optional<std::uint64_t> current_page(const doc::Document& doc, const Sheet& sheet) {
  if (sheet.spread >= doc.spreads->size()) return std::nullopt;
  const auto& pages = (*doc.spreads)[sheet.spread]->pages;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const geom::Rect overlap = pages[i].bounds().intersect(sheet.trim);
    // Touching edges have no area and do not count. A sheet over both pages of a spread whose
    // first page is number 4 stands for page 4, so its next-page button leads to 5. Page numbers
    // here count from 0.
    if (!overlap.is_empty() && overlap.area() > 0) return (*doc::shared_first_pages(doc))[sheet.spread] + i;
  }
  return std::nullopt;
}

std::optional<write::LinkTarget> button_target(const doc::Document& doc, std::span<const Sheet> sheets,
                                               const Sheet& sheet, const doc::ButtonAction& action) {
  const std::uint64_t count = doc.page_count();
  return std::visit(
      [&](const auto& a) -> std::optional<write::LinkTarget> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, doc::ButtonAction::GoToUrl>) {
          return write::UriTarget{a.url};
        } else if constexpr (std::is_same_v<A, doc::ButtonAction::GoToPage>) {
          return page_target(doc, sheets, a.page);
        } else if constexpr (std::is_same_v<A, doc::ButtonAction::GoToFirstPage>) {
          return page_target(doc, sheets, 0);
        } else if constexpr (std::is_same_v<A, doc::ButtonAction::GoToLastPage>) {
          // The count is unsigned, so without this test an empty document would wrap round to a
          // huge page number.
          if (count == 0) return std::nullopt;
          return page_target(doc, sheets, count - 1);
        } else {
          // The two remaining actions, next and previous page, are relative to the sheet the
          // button is drawn on.
          const auto current = current_page(doc, sheet);
          if (!current) return std::nullopt;
          if constexpr (std::is_same_v<A, doc::ButtonAction::GoToNextPage>) {
            // There is no wrapping at the ends: with 4 pages, a next-page button on page 3 gets no
            // link, nor does a previous-page button on page 0.
            if (*current + 1 >= count) return std::nullopt;
            return page_target(doc, sheets, *current + 1);
          } else {
            if (*current == 0) return std::nullopt;
            return page_target(doc, sheets, *current - 1);
          }
        }
      },
      action.kind);
}

}  // namespace

std::optional<std::size_t> destination(const doc::Document& doc, std::span<const Sheet> sheets, std::uint64_t page) {
  const auto loc = doc.page_loc(page);
  if (!loc || loc->spread >= doc.spreads->size()) return std::nullopt;
  const auto& pages = (*doc.spreads)[loc->spread]->pages;
  if (loc->page >= pages.size()) return std::nullopt;
  const geom::Rect bounds = pages[loc->page].bounds();
  // The centre tells neighbouring pages apart where an edge would not: pages spanning 0 to 200 and
  // 200 to 400 share the edge 200, but their centres 100 and 300 each fall in one trim.
  const double centre = (bounds.x0 + bounds.x1) * 0.5;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const Sheet& s = sheets[i];
    if (s.spread == loc->spread && s.trim.x0 <= centre && centre <= s.trim.x1) return i;
  }
  return std::nullopt;
}

std::optional<write::LinkAnnotation> place(const Sheet& sheet, const geom::Rect& r, write::LinkTarget target,
                                           std::string_view alt) {
  // With a bleed starting at -9 and a media box at -20, a source starting at -15 is cut to -9 and
  // gets left = 11.
  const double x0 = std::fmax(r.x0, sheet.bleed.x0), x1 = std::fmin(r.x1, sheet.bleed.x1);
  const double y0 = std::fmax(r.y0, sheet.bleed.y0), y1 = std::fmin(r.y1, sheet.bleed.y1);
  // Written as a negated comparison so that a NaN size is rejected as well as a zero or negative
  // one.
  if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) return std::nullopt;
  write::LinkAnnotation link;
  link.left = float(x0 - sheet.media.x0);
  link.top = float(y0 - sheet.media.y0);
  link.right = float(x1 - sheet.media.x0);
  link.bottom = float(y1 - sheet.media.y0);
  // Single precision may close up a sliver.
  if (!(link.right > link.left) || !(link.bottom > link.top)) return std::nullopt;
  link.target = std::move(target);
  link.alt = std::string(alt);
  return link;
}

std::vector<geom::Rect> source_rects(const doc::Document& doc, compose::cache::Cache& cache,
                                     const doc::HyperlinkSource& source, std::size_t spread) {
  std::vector<geom::Rect> out;
  for (const auto& [s, r] : places(doc, cache, source))
    if (s == spread) out.push_back(r);
  return out;
}

// [SECTION] Annotations

Annotator::Annotator(const doc::Document& doc, compose::cache::Cache& cache, std::span<const Sheet> sheets)
    : doc_(doc), cache_(cache), sheets_(sheets) {}

// Fills both lists in one go, since sheet tests only hyperlinks_ before it reads either. Later
// changes to the document are not picked up, so an Annotator serves one unchanged document and
// sheet list.
void Annotator::locate() {
  // Set before the search, so that a document without usable links still counts as located and is
  // not searched again for each sheet.
  hyperlinks_.emplace();
  for (const auto& link : doc_.hyperlinks) {
    auto target = hyperlink_target(doc_, sheets_, link.dest);
    if (!target) continue;
    auto where = places(doc_, cache_, link.source);
    if (where.empty()) continue;
    hyperlinks_->push_back({std::move(where), std::move(*target), link.name});
  }
  xrefs_.emplace();
  std::shared_ptr<const compose::XrefIndex> index;
  for (const auto& [id, story] : *doc_.stories) {
    if (story->xrefs.empty()) continue;
    // Fetched once, and only when some story has cross-references.
    if (!index) index = cache_.xref_index(doc_);
    // Without the index no cross-reference in any story can be resolved, so the whole loop ends;
    // the hyperlinks found above remain.
    if (!index) break;
    const std::string text = story->text();
    std::size_t at = 0;
    for (const auto& ref : story->xrefs) {
      // The n-th mark in the text belongs to the n-th entry of xrefs. The search position moves
      // past the mark before any target is checked, so an unresolved reference still uses up its
      // mark and the later ones stay paired.
      at = text.find(kCrossRefMark, at);
      if (at == std::string::npos) break;
      const std::size_t mark = at;
      at += kCrossRefMark.size();
      const auto page = index->page_index(ref->target);
      if (!page) continue;
      auto target = page_target(doc_, sheets_, *page);
      if (!target) continue;
      // The source is just the mark's own bytes: a mark found at 10 gives the range [10, 13), as
      // it is three bytes long.
      auto where = places(doc_, cache_, doc::HyperlinkSource{doc::HyperlinkSource::Text{id, mark, at}});
      if (where.empty()) continue;
      xrefs_->push_back({std::move(where), std::move(*target), fmt::format("Cross-reference: {}", ref->format)});
    }
  }
}

// A source is tested against every sheet of its spread, so one that reaches into the bleed of two
// sheets gets a link on both. That is why the stored targets are copied into each link, not moved.
std::vector<write::LinkAnnotation> Annotator::sheet(std::size_t index) {
  const Sheet& sheet = sheets_[index];
  if (!hyperlinks_) locate();
  std::vector<write::LinkAnnotation> out;
  auto add_located = [&](const std::vector<Located>& list) {
    for (const auto& source : list) {
      for (const auto& [spread, r] : source.places) {
        if (spread != sheet.spread) continue;
        if (auto link = place(sheet, r, source.target, source.alt)) out.push_back(std::move(*link));
      }
    }
  };
  // 1.
  add_located(*hyperlinks_);
  // 2.
  for (const auto& [xf, item] : pipeline::exported_items(doc_, sheet.spread)) {
    if (!item->extras->button) continue;
    auto target = button_target(doc_, sheets_, sheet, *item->extras->button);
    if (!target) continue;
    if (auto link = place(sheet, xf.transform_rect_bbox(item->bounds()), std::move(*target), item->name))
      out.push_back(std::move(*link));
  }
  // 3.
  add_located(*xrefs_);
  return out;
}

std::vector<write::LinkAnnotation> annotations(const doc::Document& doc, compose::cache::Cache& cache,
                                               std::span<const Sheet> sheets, std::size_t sheet) {
  return Annotator(doc, cache, sheets).sheet(sheet);
}

// [SECTION] Outline

std::optional<write::OutlineNode> outline_node(const doc::Document& doc, std::span<const Sheet> sheets,
                                               const doc::Bookmark& bookmark) {
  const auto sheet = destination(doc, sheets, bookmark.page);
  if (!sheet) return std::nullopt;
  write::OutlineNode node{bookmark.name, *sheet, {}};
  // Children that do not resolve are skipped one by one, so their siblings keep their order under
  // this node.
  for (const auto& child : bookmark.children)
    if (auto made = outline_node(doc, sheets, child)) node.children.push_back(std::move(*made));
  return node;
}

std::optional<std::vector<write::OutlineNode>> outline(const doc::Document& doc, std::span<const Sheet> sheets) {
  if (doc.bookmarks.empty()) return std::nullopt;
  std::vector<write::OutlineNode> out;
  for (const auto& b : doc.bookmarks)
    if (auto node = outline_node(doc, sheets, b)) out.push_back(std::move(*node));
  return out;
}

}  // namespace vt::pdf::links
