#pragma once
// Documents of a few pages for placing and flowing text: one page size, margins of 20 and a chosen
// column count, single pages, the built-in styles.

#include <cstdint>
#include <string>
#include <vector>

#include "doc/document.h"
#include "doc/item.h"
#include "doc/pagination.h"
#include "doc/styles.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/text/place_text.h"

namespace vt::engine::cmd::place_text::kit {

inline constexpr doc::PageRules k_rules{.facing_pages = false, .right_to_left_binding = false, .page_width = 300.0,
                                        .page_height = 400.0};

/// `pages` single pages of the rules' size, of `columns` columns with a gutter of 12 and the margins.
inline doc::Document document(const doc::PageRules& rules, std::size_t pages, std::uint32_t columns, double margins) {
  doc::Document d;
  d.settings.facing_pages = false;
  d.settings.page_width = rules.page_width;
  d.settings.page_height = rules.page_height;
  d.styles = base::Shared<doc::Styles>(doc::Styles::builtin());
  d.layers.push_back(doc::Layer{});
  d.layers.back().id = doc::LayerId{d.alloc()};
  d.sections.emplace_back();
  doc::Spread spread;
  spread.id = doc::SpreadId{d.alloc()};
  for (std::size_t k = 0; k < pages; ++k)
    spread.pages.push_back(doc::make_page(d, rules, std::nullopt, columns, doc::Margins::uniform(margins), 12.0));
  d.spreads.make_mut().emplace_back(std::move(spread));
  doc::repaginate(d, rules);
  return d;
}

/// `pages` single pages of `columns` columns with a gutter of 12.
inline doc::Document pages(std::size_t pages, std::uint32_t columns = 1) { return document(k_rules, pages, columns, 20.0); }

/// A text frame of `text` over `rect` on the page's spread; its frame and story.
inline std::pair<doc::ItemId, doc::StoryId> frame_in(doc::Document& d, std::size_t page, const geom::Rect& rect,
                                                     std::string_view text) {
  const doc::PageLoc loc = *d.page_loc(page);
  return *d.add_text_frame(doc::SpreadRef::doc_spread(loc.spread), {rect.x0, rect.y0}, {rect.x1, rect.y1},
                           d.default_layer(), text, doc::ParaFormat{});
}

/// `n` numbered paragraphs of about 60 bytes each.
inline std::string paragraphs(std::size_t n) {
  std::string out;
  for (std::size_t k = 0; k < n; ++k) {
    if (k) out += '\n';
    out += "Paragraph " + std::to_string(k) + " holds a few words of running text here.";
  }
  return out;
}

/// The frames of the story in thread order.
inline std::vector<doc::ItemId> frames_of(const doc::Document& d, doc::StoryId s) { return d.story(s)->frames; }

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace vt::engine::cmd::place_text::kit
