#pragma once
// The master spread and spread parts: the spread's own attributes and one Page per page with its
// name, colour, section descriptor, guides, margins and layout grid; and the spread geometry the
// page items share, then the spread's page items. The spread's own timing is left out:
// the import refuses a spread holding it.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "indd/model/item.h"

namespace vt::idml::xml {
class Xml;
}

namespace vt::indd::model::spread {
struct Spread;
struct Page;
struct GridData;
}  // namespace vt::indd::model::spread

namespace vt::indd::idml {

struct Writer;

/// The part of `s`; `counter` counts the document pages written before it and grows by the
/// spread's pages (master pages are not document pages); `names` are the document's page names.
[[nodiscard]] std::string spread(const Writer& w, const model::spread::Spread& s, bool master, std::size_t& counter,
                                 const std::vector<std::string>& names);

/// One "GridDataInformation" element; pages, stories and the designmap share it.
void grid_data(const Writer& w, vt::idml::xml::Xml& x, const model::spread::GridData& g);

namespace spreads {

/// Where guide locations are measured from.
enum class RulerOrigin : std::uint8_t { spread = 0, page = 1, spine = 2 };

/// The least x and the least y, each on its own, of the pages' top-left corners through their
/// transforms; (0, 0) for no pages. A NaN never wins.
[[nodiscard]] model::item::XY spread_origin(std::span<const model::spread::Page> pages);
/// The box (min x, min y, max x, max y) around every corner of every page through its transform;
/// none for no pages. A NaN never wins.
[[nodiscard]] std::optional<std::array<double, 4>> pages_extent(std::span<const model::spread::Page> pages);
/// Where a spread's guides go, found in one pass over them.
struct GuidePlaces {
  /// Per page, the indexes of its guides in guide order: its own (a page uid given twice is its
  /// first page's) and, for the first page, those on no page of the spread that lie within the
  /// pages' extent (1e-6 either side).
  std::vector<std::vector<std::size_t>> pages;
  model::item::XY origin;  ///< `spread_origin` of the spread's pages
};
[[nodiscard]] GuidePlaces guide_places(const model::spread::Spread& s);
/// The "Guide" elements of the spread's page `index`; a layer the package does not hold is left out.
void guides(const Writer& w, vt::idml::xml::Xml& x, const model::spread::Spread& s, const GuidePlaces& places, std::size_t index,
            bool master, RulerOrigin origin);
/// The numbers in decimal joined by single blanks.
[[nodiscard]] std::string join_numbers(std::span<const std::uint32_t> numbers);

/// The master spread's "PrimaryTextFrame": "n" without primary-text-frame settings; with them and a
/// story uid not 0, the reference of the first text frame depth-first through the items that is
/// that story's first frame; none otherwise.
[[nodiscard]] std::optional<std::string> primary_text_frame(const model::spread::Spread& s);

/// Whether an object style enabling `categories` leaves the page-item attribute `name` unmanaged.
[[nodiscard]] bool category_off(std::string_view name, std::span<const std::uint32_t> categories);
/// Whether `name` is "FillTint", "StrokeTint" or "GapTint" and the item's own tint for it is 100.
[[nodiscard]] bool full_tint(const model::item::PageItem& item, std::string_view name);
/// One path of four corner points without handles, every edge along an axis (within 0.0001).
[[nodiscard]] bool plain_rectangle(std::span<const model::item::Path> paths);
/// The object-style category of a text-frame preference attribute.
[[nodiscard]] std::optional<std::uint32_t> frame_category(std::string_view name);

}  // namespace spreads

}  // namespace vt::indd::idml
