/*
 * Supplies the shared steps for text that a command generates: flattening strings to one line,
 * checking a requested rectangle, choosing the area, adding the frame and styling its paragraphs.
 * `check_rect` belongs before `frame_area`, which takes the rectangle as given.
 */
#include "engine/cmd/toc/generated.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/page.h"
#include "engine/cmd/readers.h"

namespace vt::engine::cmd::generated {

namespace {

std::string cleaned(std::string_view text, bool drop_marks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded c = base::utf8::decode(text, i);
    // At least one byte is consumed each round, so the loop ends whatever length the decoder
    // reports.
    const std::size_t n = std::max<std::size_t>(c.length, 1);
    // Each break becomes its own space, so "a\r\nb" has two spaces. Other characters are appended
    // as their source bytes, not encoded again.
    if (c.code_point == U'\n' || c.code_point == U'\r' || c.code_point == U'\u2029') out += ' ';
    else if (!(drop_marks && c.code_point >= 0xE000 && c.code_point <= 0xE1FF)) out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::string one_line(std::string_view text) { return cleaned(text, false); }

std::string outside_text(std::string_view text) { return cleaned(text, true); }

std::expected<void, EngineError> check_rect(std::string_view id, const std::optional<std::array<double, 4>>& rect) {
  if (!rect) return {};
  const auto& r = *rect;
  // Corners aren't reordered: {10, 10, 10, 40} has no width and is refused, as is one with right
  // and left swapped.
  if (!std::ranges::all_of(r, [](double v) { return std::isfinite(v); }) || !(r[2] > r[0]) || !(r[3] > r[1]))
    return std::unexpected(bad(id, "`rect` must be finite with a positive size"));
  return {};
}

std::expected<geom::Rect, EngineError> frame_area(std::string_view id, const doc::Document& d, std::size_t page,
                                                  const std::optional<std::array<double, 4>>& rect) {
  const doc::Page* pg = d.page(page);
  // Pages count from 0 here and from 1 in the message, so index 0 is reported as page 1.
  if (pg == nullptr || !d.page_loc(page)) return std::unexpected(bad(id, fmt::format("no page {}", page + 1)));
  if (rect) return geom::Rect{(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]};
  return pg->margin_rect();
}

std::expected<doc::StoryId, EngineError> add_frame(std::string_view id, doc::Document& d, doc::Selection& selection, std::size_t page,
                                                   const geom::Rect& area, std::string_view text,
                                                   const doc::ParaFormat& first) {
  const std::optional<doc::PageLoc> loc = d.page_loc(page);
  if (!loc) return std::unexpected(bad(id, fmt::format("no page {}", page + 1)));
  auto added = d.add_text_frame(doc::SpreadRef::doc_spread(loc->spread), {area.x0, area.y0}, {area.x1, area.y1},
                                d.default_layer(), text, first);
  if (!added) return std::unexpected(EngineError::from(added.error()));
  // Replaces the selection with the new frame alone.
  selection = doc::Selection::of_items({added->first});
  return added->second;
}

void set_styles(doc::Story& story, std::span<const std::string> styles) {
  // Stops at the shorter of the two: surplus styles are ignored and surplus paragraphs keep their
  // format.
  for (std::size_t i = 0; i < styles.size() && i < story.para_count(); ++i) {
    doc::ParaFormat f;
    f.style = styles[i];
    // Carried over because the format is built afresh; its other fields, apart from the style, go
    // back to their defaults.
    f.table = story.para_format(i).table;
    story.set_para_format(i, std::move(f));
  }
}

}  // namespace vt::engine::cmd::generated
