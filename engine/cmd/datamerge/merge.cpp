/*
 * Builds a merged document from a template document and selected rows of data. The data comes from
 * the parameters or from the rows cached in the document's first source; the options then choose
 * between repeating the pages (copy_records) and tiling records on a page (tile_records). Both
 * insert pages first, then copy items from the untouched template, then fill the copies. The first
 * record can use the template items already in the output. The session is changed last, once the
 * output is built.
 */
#include "engine/cmd/datamerge/merge.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/pagination.h"
#include "engine/cmd/datamerge/fill.h"
#include "engine/cmd/datamerge/options.h"
#include "engine/cmd/datamerge/select.h"
#include "engine/cmd/datamerge/sources.h"
#include "engine/cmd/readers.h"
#include "engine/io.h"
#include "engine/seams.h"
#include "engine/session.h"

namespace vt::engine::cmd::datamerge {
namespace json = base::json;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_merge = "data.merge";

struct Table {
  std::vector<doc::DataField> fields;
  doc::SharedList<std::vector<std::string>> rows;
};

struct Report {
  std::vector<std::string> warnings;
  std::vector<fill::MissingImage> missing;
  bool parent_warned = false;
};

// Holds references only, so it is valid just as long as the locals of merge_cmd behind them. Items
// are read from `pristine` and written to `out`, which by then may hold other records.
struct Merge {
  doc::Document& out;
  const doc::Document& pristine;
  const Table& table;
  const std::vector<std::size_t>& selected;
  const fill::FillContext& context;
  Report& report;
};

// Fills one record, with `maps` naming the items that belong to it. fill_row gets a record number
// counted from 1, so row 4 goes in as record 5. A row past the end of the table is skipped.
void fill_at(Merge& m, std::size_t row, const fill::Maps& maps) {
  if (row >= m.table.rows.size()) return;
  fill::FillReport r = fill::fill_row(m.out, m.table.fields, m.table.rows[row], static_cast<std::uint32_t>(row + 1),
                                      maps, m.context);
  for (std::string& w : r.warnings) {
    // The parent warning is kept once per merge, however many records raise it; other warnings are
    // added as they come, repeats included.
    if (w == fill::k_parent_warning) {
      if (m.report.parent_warned) continue;
      m.report.parent_warned = true;
    }
    m.report.warnings.push_back(std::move(w));
  }
  for (fill::MissingImage& missing : r.missing) m.report.missing.push_back(std::move(missing));
}

void assign_page(doc::Document& d, const doc::PageLoc& loc, const doc::Page& from) {
  doc::Spread& spread = d.spread_mut(loc.spread);
  doc::Page& page = spread.pages[loc.page];
  // Compared before the assignments below, because afterwards the sizes are equal and the spread
  // would never be laid out again. A difference of 0.01 or less skips the layout, though the size
  // is still copied.
  const bool resized = std::abs(page.width - from.width) > 0.01 || std::abs(page.height - from.height) > 0.01;
  page.parent = from.parent;
  page.guides = from.guides;
  page.margins = from.margins;
  page.local_margins = from.local_margins;
  page.columns = page.columns_from(from);
  page.width = from.width;
  page.height = from.height;
  if (resized) spread.relayout();
}

/// Every page of the document spreads by index, in one pass.
std::vector<doc::PageLoc> page_locs(const doc::Document& d) {
  // Entry n locates page n, counted from 0 across the spreads: with spreads of 1 and 2 pages,
  // entry 2 is spread 1, page 1.
  std::vector<doc::PageLoc> out;
  for (std::size_t s = 0; s < d.spreads->size(); ++s)
    for (std::size_t p = 0; p < (*d.spreads)[s]->pages.size(); ++p) out.push_back({s, p});
  return out;
}

std::optional<geom::Rect> bounds_of(const doc::Item& item) { return item.path.bounds_under(item.xf); }

// Repeats the template's pages for each record after the first. With 2 template pages and 3
// records, t is 2 and `more` is 4; the output starts with 2 pages, so the second record begins at
// page 2 and the third at page 4. A failed copy ends the merge, and merge_cmd drops the half-built
// output.
std::expected<void, std::string> copy_records(Merge& m) {
  if (m.selected.empty()) return {};
  // One map per record has to outlast the copy loop, since the fills run after it. Entry 0 is the
  // identity because the first record fills the template's items in place.
  std::vector<fill::Maps> maps(m.selected.size());
  maps[0] = fill::identity_map(m.out);
  if (m.selected.size() == 1) {
    fill_at(m, m.selected.front(), maps[0]);
    return {};
  }
  const std::size_t t = std::max<std::size_t>(m.pristine.page_count(), 1);
  const std::size_t p0 = m.out.page_count();
  const std::size_t more = (m.selected.size() - 1) * t;
  const doc::Page* first = m.pristine.page(0);
  // One insertion for every record: per record, each would repaginate the growing output.
  (void)doc::insert_pages(m.out, p0 == 0 ? std::nullopt : std::optional<std::size_t>(p0 - 1), more,
                          first ? first->parent : std::nullopt);
  std::vector<doc::PageLoc> locs = page_locs(m.out);
  for (std::size_t k = 0; k < more; ++k)
    if (const doc::Page* from = m.pristine.page(k % t); from && p0 + k < locs.size()) assign_page(m.out, locs[p0 + k], *from);
  locs = page_locs(m.out);
  // Where each template item goes: its template-wide page index and its page's x.
  struct Source {
    const doc::Item* item;
    std::size_t page;
    double x;
  };
  std::vector<Source> sources;
  std::size_t before = 0;
  for (const auto& spread : *m.pristine.spreads) {
    for (const auto& item : spread->items) {
      // An item belongs to the page under the centre of its bounds, so one that hangs over a page
      // edge still moves as a whole. Without bounds x = 0 decides, and where no page is found the
      // spread's first page is used.
      const std::optional<geom::Rect> b = bounds_of(*item);
      std::size_t w = before;
      double x = 0;
      if (!spread->pages.empty()) {
        const std::size_t at = spread->page_at_x(b ? b->center().x : 0).value_or(0);
        w = before + at;
        x = spread->pages[at].x;
      }
      sources.push_back(Source{&item.get(), w, x});
    }
    before += spread->pages.size();
  }
  // Every copy first, then every fill: the copies go to the ends of their spreads, which the id
  // index takes in at once while no other change waits, and a QR code's new member is such a
  // change; interleaved, the index was rebuilt over the whole output every few records.
  for (std::size_t r = 1; r < m.selected.size(); ++r) {
    const std::size_t p = p0 + (r - 1) * t;
    for (const Source& s : sources) {
      if (p + s.page >= locs.size()) continue;
      const doc::PageLoc& loc = locs[p + s.page];
      // Keeps the item's place relative to its page: from a template page at x = 600 to an output
      // page at x = 0 the shift is -600.
      const double dx = (*m.out.spreads)[loc.spread]->pages[loc.page].x - s.x;
      auto copied = fill::copy_item(m.out, m.pristine, *s.item, doc::SpreadRef::doc_spread(loc.spread), maps[r], dx, 0);
      if (!copied) return copied;
    }
  }
  for (std::size_t r = 0; r < m.selected.size(); ++r) fill_at(m, m.selected[r], maps[r]);
  return {};
}

// Repeats the group of items that overlap the page. merge_cmd has already checked that the
// template has one page and no facing pages. The group's box, the page size and the options give
// the tiling, whose hits name a record, a page and a shift.
std::expected<void, std::string> tile_records(Merge& m) {
  // 1.
  const doc::Page* first = m.pristine.page(0);
  std::array<double, 4> box{};
  std::vector<const doc::Item*> listed;
  if (first) {
    const doc::PageLoc loc = *m.pristine.page_loc(0);
    const doc::Page& page = (*m.pristine.spreads)[loc.spread]->pages[loc.page];
    const geom::Rect rect{page.x, 0, page.x + page.width, page.height};
    bool any = false;
    for (const auto& spread : *m.pristine.spreads)
      for (const auto& item : spread->items) {
        const std::optional<geom::Rect> b = bounds_of(*item);
        // Strict comparisons: an item that only touches the page edge is not listed. Unlisted
        // items stay in the output once, as part of the template, and are neither measured nor
        // repeated.
        if (!b || !(b->x0 < rect.x1 && b->x1 > rect.x0 && b->y0 < rect.y1 && b->y1 > rect.y0)) continue;
        listed.push_back(&item.get());
        const std::array<double, 4> c{b->x0, b->y0, b->x1, b->y1};
        for (std::size_t i = 0; i < 4; ++i) {
          if (std::isnan(c[i])) continue;
          // The first listed item sets the box outright, since growing it from zeros would draw in
          // the origin. Items spanning x 100 to 200 and 150 to 300 give 100 to 300.
          if (!any) box[i] = c[i];
          else box[i] = i < 2 ? std::min(box[i], c[i]) : std::max(box[i], c[i]);
        }
        any = true;
      }
  }
  // 2.
  parse::TileSpec spec;
  spec.bounds = box;
  spec.page = first ? std::array<double, 2>{first->width, first->height} : std::array<double, 2>{612, 792};
  spec.insets = m.context.options.insets;
  spec.column_spacing = m.context.options.column_spacing;
  spec.row_spacing = m.context.options.row_spacing;
  spec.count = m.selected.size();
  // Any word but "columns" counts as rows here, which relies on validate having refused unknown
  // words.
  spec.across = m.context.options.arrange != "columns";
  const parse::Tiling tiling = parse::tile(spec);
  // 3.
  if (tiling.one_per_page) m.report.warnings.emplace_back("Only one record fits on the page, so each record has its own page.");
  // 4.
  if (tiling.pages > 1) {
    (void)doc::insert_pages(m.out, std::size_t{0}, tiling.pages - 1, first ? first->parent : std::nullopt);
    const std::vector<doc::PageLoc> locs = page_locs(m.out);
    if (first)
      for (std::size_t i = 1; i < tiling.pages && i < locs.size(); ++i) assign_page(m.out, locs[i], *first);
  }
  const std::vector<doc::PageLoc> locs = page_locs(m.out);
  // 5. The copies first, then the fills, as in `copy_records`.
  std::vector<std::pair<std::size_t, fill::Maps>> fills;
  for (const parse::TileHit& hit : tiling.hits) {
    if (hit.index >= m.selected.size()) continue;
    const std::size_t row = m.selected[hit.index];
    // The first record in the first cell is the template's own group, already standing there;
    // copying it would stack two groups in one place.
    if (hit.index == 0 && hit.page == 0 && hit.col == 0 && hit.row == 0) {
      fills.emplace_back(row, fill::identity_map(m.out));
      continue;
    }
    if (hit.page >= locs.size()) continue;
    fill::Maps maps;
    for (const doc::Item* item : listed) {
      auto copied = fill::copy_item(m.out, m.pristine, *item, doc::SpreadRef::doc_spread(locs[hit.page].spread), maps,
                                    hit.dx, hit.dy);
      if (!copied) return copied;
    }
    fills.emplace_back(row, std::move(maps));
  }
  for (const auto& [row, maps] : fills) fill_at(m, row, maps);
  return {};
}

// Swaps a changed copy into the active state, outside session.edit. Holders of the earlier
// document, such as `template_doc` in merge_cmd, go on reading it unchanged. An equal status
// returns early, so the revision is not raised for nothing.
void remember_source_status(Session& session, doc::SourceStatus status) {
  DocState* state = session.active();
  if (!state || state->doc->data_merge.sources.empty()) return;
  if (state->doc->data_merge.sources.front().status == status) return;
  doc::Document copy = *state->doc;
  copy.data_merge.sources.front().status = status;
  state->doc = base::Shared<doc::Document>(std::move(copy));
  state->bump_revision();
}

// A bare file name has an empty parent path, which becomes no folder: "a.csv" gives none,
// "data/a.csv" gives "data".
std::optional<fs::path> folder_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  if (folder.empty()) return std::nullopt;
  return folder;
}

}  // namespace

std::size_t overset_count(const Seams& seams, CompositionCache& cache, const doc::Document& d) {
  if (!seams.cached_story) return 0;
  std::size_t n = 0;
  for (const auto& [id, story] : *d.stories)
    if (const std::optional<StoryFit> fit = seams.cached_story(cache, d, id); fit && fit->overset) ++n;
  return n;
}

// Every refusal returns before remember_source_status and add_document, so a merge that fails adds
// no document and records no status.
CmdResult merge_cmd(Session& session, const json::Value& params) {
  // 1.
  if (member(params, "spread")) return std::unexpected(bad(k_merge, "the spread parameter has been removed"));
  // 2.
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  const DocState& state = **found;
  // Holds the template for the whole command: remember_source_status may replace the session's
  // document while `pristine` still refers to this one.
  const base::Shared<doc::Document> template_doc = state.doc;
  // 3.
  Table table;
  std::vector<std::string> warnings;
  std::optional<fs::path> data_folder;
  // Stays empty for inline data and for a source without a path, and then no status is written.
  std::optional<doc::SourceStatus> status;
  constexpr std::array<std::string_view, 5> k_inline = {"rows", "csv", "bytes", "base64", "path"};
  if (std::ranges::any_of(k_inline, [&](std::string_view key) { return member(params, key) != nullptr; })) {
    auto loaded = load_inline(params);
    if (!loaded) return std::unexpected(bad(k_merge, loaded.error()));
    table.fields = std::move(loaded->table.fields);
    table.rows = doc::SharedList<std::vector<std::string>>(std::move(loaded->table.records));
    warnings = std::move(loaded->table.warnings);
    data_folder = loaded->folder;
  } else {
    if (template_doc->data_merge.sources.empty())
      return std::unexpected(bad(k_merge, "select a data source or pass csv or rows"));
    // Takes the cached fields and rows without reading the data file again. The path only serves
    // to check the file's state and to find the data folder.
    const doc::DataSource& source = template_doc->data_merge.sources.front();
    table.fields = source.fields;
    table.rows = source.rows;
    if (source.path) {
      auto at = io::document_path(*source.path, state.path);
      if (!at) {
        warnings.push_back(fmt::format("The data file is not read ({}). This merge used the cached rows.",
                                       format::docpath::display_text(at.error())));
        status = doc::SourceStatus::missing;
      } else {
        status = parse::status_of(*at, source.fingerprint);
        if (*status == doc::SourceStatus::missing)
          warnings.emplace_back("The data file is missing. This merge used the cached rows.");
        else if (*status == doc::SourceStatus::modified)
          warnings.emplace_back("The data file changed since it was read. This merge used the cached rows.");
        data_folder = folder_of(*at);
      }
    }
    for (const std::string& w : source.warnings) warnings.push_back(w);
  }
  // 4.
  doc::MergeOptions options = template_doc->data_merge.options;
  std::optional<std::string> refused = apply_options(options, params);
  // Checks the stored values too, not just those the parameters changed.
  if (!refused) refused = validate(options);
  if (refused) return std::unexpected(bad(k_merge, *refused));
  // 5.
  auto selected = parse::select_records(table.rows.size(), options.records, options.one, options.range, options.limit);
  if (!selected) return std::unexpected(bad(k_merge, selected.error()));
  // 6.
  const bool multiple = options.per_page == "multiple";
  // tile_records takes its geometry from page 0 alone, so it has no place for a second page.
  if (multiple && (template_doc->settings.facing_pages || template_doc->page_count() != 1))
    return std::unexpected(bad(k_merge, "multiple records on a page need one page with facing pages off"));
  // 7.
  fill::ImageCache images;
  const fill::FillContext context{.options = options,
                                  .images = &images,
                                  .data_folder = data_folder,
                                  .document_folder = state.path ? folder_of(*state.path) : std::nullopt};
  doc::Document out = *template_doc;
  const doc::Document& pristine = *template_doc;
  Report report;
  report.warnings = std::move(warnings);
  // 8.
  Merge m{out, pristine, table, *selected, context, report};
  auto made = multiple ? tile_records(m) : copy_records(m);
  if (!made) return std::unexpected(EngineError::message(made.error()));
  // 9.
  const std::string title = fmt::format("{} merged", state.title());
  // `out` still carries the status copied from the template, so the session's document and the
  // merged one are updated separately.
  if (status) {
    remember_source_status(session, *status);
    if (!out.data_merge.sources.empty()) out.data_merge.sources.front().status = *status;
  }
  // 10.
  out.data_merge.placeholders.clear();
  out.title = title;
  const std::size_t pages = out.page_count();
  const std::size_t overset = overset_count(session.seams(), *session.cache, out);
  // 11.
  session.add_document(DocState(std::move(out)));
  // 12.
  json::Value missing = json::Value::array();
  for (const fill::MissingImage& i : report.missing)
    missing.push_back(json::Value{{"record", i.record}, {"field", i.field}, {"path", i.path}});
  return json::Value{{"records", selected->size()},
                     {"pages", pages},
                     {"missingImages", std::move(missing)},
                     {"oversetStories", overset},
                     {"warnings", report.warnings}};
}

}  // namespace vt::engine::cmd::datamerge
