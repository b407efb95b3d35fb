/*
 * Gathers what a story's composition depends on and hands the composer to other modules as
 * callbacks. A story goes through compose_story_at, which collects neighbour compositions and
 * anchored-frame placements before calling compose_among; that gets back to compose through the
 * callback from among_seams. cache_seams and table_services wrap the same path for the cache and
 * for table cells.
 */
#include "compose/entry.h"

#include <exception>
#include <memory>
#include <optional>
#include <variant>

#include "base/log.h"
#include "compose/caret.h"
#include "compose/driver.h"
#include "compose/frame_thread.h"
#include "compose/placed.h"
#include "compose/vars.h"
#include "compose/xref.h"
#include "doc/anchored.h"
#include "doc/table_cells.h"
#include "doc/document.h"
#include "fonts/db.h"

namespace vt::compose {

ComposedStory compose(const doc::Document& document, const doc::Story& story, std::span<const FrameSpec> frames,
                      const cache::ComposeOptions& options) {
  return compose_with_db(document, story, frames, options, fonts::FontDb::global());
}

ComposedStory compose_story(const doc::Document& document, doc::StoryId id, const cache::ComposeOptions& options) {
  return compose_story_at(document, id, options, 0);
}

// Neighbours are composed with default options and no neighbours of their own, so that step does
// not recurse. Hosts do recurse, through this function at depth + 1, and the depth limit ends the
// chain even where two stories host each other's frames.
ComposedStory compose_story_at(const doc::Document& document, doc::StoryId id, const cache::ComposeOptions& options,
                               std::uint32_t depth) {
  if (document.story(id) == nullptr) return ComposedStory::empty(id);
  const wrap::AmongSeams among = among_seams();
  std::vector<SharedComposition> around;
  for (const doc::StoryId n : wrap::neighbours(document, id))
    around.push_back(std::make_shared<const ComposedStory>(wrap::compose_among(among, document, n, {}, {})));
  std::optional<cache::ComposeOptions> placed_options;
  // Placements already in the options are used as they are; the search runs only when there are
  // none.
  if (depth < cache::k_max_placement_depth && options.placements.empty()) {
    const placed::Composer host = [&](doc::StoryId h) {
      return std::make_shared<const ComposedStory>(compose_story_at(document, h, {}, depth + 1));
    };
    std::vector<cache::Placement> found = placed::placements(document, id, host);
    if (!found.empty()) {
      placed_options = options;
      placed_options->placements = std::move(found);
    }
  }
  return wrap::compose_among(among, document, id, placed_options ? *placed_options : options, around);
}

std::string section_marker(const doc::Document& document, std::uint64_t page) {
  const doc::Section* s = document.section_of(page);
  return s ? s->marker : std::string();
}

ComposedStory compose_contained(doc::StoryId id, const std::function<ComposedStory()>& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    base::log(base::LogLevel::error, "vellumtrove_compose", std::string("panic: ") + e.what());
  } catch (...) {
    base::log(base::LogLevel::error, "vellumtrove_compose", "panic: unknown exception");
  }
  return ComposedStory::empty(id);
}

wrap::AmongSeams among_seams() {
  wrap::AmongSeams s;
  s.compose = [](const doc::Document& d, const doc::Story& story, std::span<const FrameSpec> frames,
                 const cache::ComposeOptions& o) { return compose(d, story, frames, o); };
  return s;
}

// The index callbacks compose a story without its neighbours or any placements.
cache::Seams cache_seams() {
  cache::Seams s;
  wrap::fill_seams(s, among_seams());
  placed::fill_seams(s);
  const vars::Seams indexes{.caret = index_caret, .compose_alone = [](const doc::Document& d, doc::StoryId id) {
                              return wrap::compose_among(among_seams(), d, id, {}, {});
                            }};
  s.xref_index = xref::index_seam(indexes);
  s.running_index = vars::running_seam(indexes);
  return s;
}

// The returned callbacks refer to document, notes, options, table and the arrays behind frames and
// columns, so all of these must outlive the result. Only the cell options are owned, through a
// shared pointer that the compose callback keeps.
table::TableServices table_services(const doc::Document& document, const cache::ComposeOptions& options,
                                    notes::Notes& notes, std::span<const FrameSpec> frames,
                                    std::span<const std::vector<geom::Rect>> columns, const doc::Table& table) {
  auto cell_options = std::make_shared<cache::ComposeOptions>(options);
  // These four settings belong to the story around the table; left in the copy, they would reach
  // each cell's composition as well.
  cell_options->lead_label.reset();
  cell_options->placements.clear();
  cell_options->resume.reset();
  cell_options->frame_done = nullptr;
  table::TableServices t;
  t.compose = [&document, cell_options](const doc::Story& cell, const FrameSpec& spec) {
    return std::make_shared<const ComposedStory>(compose(document, cell, std::span(&spec, 1), *cell_options));
  };
  t.notes_area = [&notes](std::span<const geom::Rect> cols, std::size_t column) { return notes.area(cols, column); };
  // A frame or column out of range, or a column without a note area, reserves nothing.
  t.notes_reserve = [&document, &notes, &options, frames, columns](std::size_t f, std::size_t column, double) {
    if (f >= frames.size() || f >= columns.size()) return 0.0;
    const std::optional<geom::Rect> area = notes.area(columns[f], column);
    if (!area) return 0.0;
    return notes.reserve(document, notes::AreaRef{frames[f], f, column, *area}, {}, options);
  };
  t.note_space_before = notes.options().space_before;
  // Looks the item up by id among the objects of the table's cells; an item found in none of them
  // counts as not custom.
  t.custom_anchor = [&table](const doc::Item& item) {
    for (const doc::Cell& cell : table.cells)
      for (const auto& o : cell.text.objects)
        if (o->item.id == item.id) return std::holds_alternative<doc::AnchorPosition::Custom>(o->position.kind);
    return false;
  };
  return t;
}

}  // namespace vt::compose
