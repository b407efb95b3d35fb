/*
 * Divides pages into rows and columns by laying ruler guides at the division edges.
 * `create_guides` reads and checks its parameters, settles how many guides the command would make,
 * and only then opens an edit that fills the pages one by one. The positions come from
 * `grid_positions`, which works along one axis and knows nothing of documents; `guide_count`
 * foretells how many it will return, so the two must agree on how a gutter doubles the guides.
 * Rows become horizontal guides placed along y, columns vertical ones placed along x.
 */
#include "base/json.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/cmd/guides/guides.h"
#include "engine/cmd/layout/member.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::guides {
namespace json = base::json;
using layout::member;
namespace {

constexpr std::string_view k_id = "layout.createGuides";

}  // namespace

// An absent parameter means 0, which asks for no guides on that axis. The upper bound applied here
// also keeps the later count arithmetic small.
std::expected<std::uint64_t, EngineError> guide_divisions(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v) return 0;
  if (!is_index(*v)) return std::unexpected(bad(k_id, fmt::format("`{}` must be an integer", key)));
  // A JSON integer may be stored signed or unsigned, so it is read in its own form; `is_index` has
  // already accepted it.
  const std::uint64_t n = v->is_number_unsigned() ? v->get<std::uint64_t>() : static_cast<std::uint64_t>(v->get<std::int64_t>());
  if (n > k_max_divisions)
    return std::unexpected(bad(k_id, fmt::format("`{}` must not exceed {}", key, k_max_divisions)));
  return n;
}

std::expected<double, EngineError> guide_gutter(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v) return k_default_gutter;
  if (!v->is_number()) return std::unexpected(bad(k_id, fmt::format("`{}` must be a finite number", key)));
  const double g = v->get<double>();
  // The finite test is needed beside the range test because NaN compares false with both bounds
  // and would slip through.
  if (!std::isfinite(g) || g < 0.0 || g > k_max_gutter)
    return std::unexpected(bad(k_id, fmt::format("`{}` must be between 0 and {}", key, 1000000)));
  return g;
}

// Guides lie between divisions, not on the outer edges: one per gap, or two when a gutter
// separates the cells. Three divisions give 2 guides, or 4 with a gutter. Zero is handled first
// because the unsigned subtraction would wrap.
std::uint64_t guide_count(std::uint64_t divisions, double gutter) {
  if (divisions == 0) return 0;
  return (divisions - 1) * (gutter > 0.0 ? 2 : 1);
}

// Returns the inner edges of `n` equal cells. For n = 3 from 0 to 100 with a gutter of 5, a cell
// is (100 - 10) / 3 = 30 and the positions are 30, 35, 65 and 70, leaving the last cell from 70 to
// 100.
std::expected<std::vector<double>, std::string_view> grid_positions(std::uint64_t n, double start, double end,
                                                                    double gutter) {
  std::vector<double> out;
  // Fewer than two divisions have no inner edge, so the result is empty whatever the other
  // arguments are.
  if (n < 2) return out;
  if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(gutter) || n > k_max_divisions)
    return std::unexpected("guide geometry must be finite and within the supported range");
  constexpr std::string_view outside = "guide geometry is outside the supported range";
  const double cell = ((end - start) - gutter * static_cast<double>(n - 1)) / static_cast<double>(n);
  if (!std::isfinite(cell)) return std::unexpected(outside);
  out.reserve(static_cast<std::size_t>(gutter > 0.0 ? 2 * (n - 1) : n - 1));
  for (std::uint64_t i = 1; i < n; ++i) {
    // Computed from `start` for each edge instead of adding to the previous one, so rounding
    // errors do not pile up along the page.
    const double e = (start + cell * static_cast<double>(i)) + gutter * static_cast<double>(i - 1);
    if (!std::isfinite(e)) return std::unexpected(outside);
    out.push_back(e);
    if (gutter > 0.0) {
      if (!std::isfinite(e + gutter)) return std::unexpected(outside);
      out.push_back(e + gutter);
    }
  }
  return out;
}

CmdResult create_guides(Session& session, const json::Value& params) {
  auto rows = guide_divisions(params, "rows");
  if (!rows) return std::unexpected(std::move(rows.error()));
  auto columns = guide_divisions(params, "columns");
  if (!columns) return std::unexpected(std::move(columns.error()));
  auto row_gutter = guide_gutter(params, "rowGutter");
  if (!row_gutter) return std::unexpected(std::move(row_gutter.error()));
  auto column_gutter = guide_gutter(params, "columnGutter");
  if (!column_gutter) return std::unexpected(std::move(column_gutter.error()));
  const std::optional<std::string> fit = str_param(params, "fitTo");
  // Any other value, or none, fits the grid to the margins.
  const bool fit_page = fit == "page";
  const bool remove_existing = bool_or(params, "removeExisting", false);
  auto spread = spread_param(params, k_id);
  if (!spread) return std::unexpected(std::move(spread.error()));
  auto page = optional_usize(params, "page", k_id);
  if (!page) return std::unexpected(std::move(page.error()));

  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  const doc::Spread* s = (*got)->doc->spread(*spread);
  if (!s) return std::unexpected(bad(k_id, "no such spread"));
  if (*page && **page >= s->pages.size()) return std::unexpected(bad(k_id, "no such page"));
  const std::size_t first = page->value_or(0);
  // One past the last page to fill: with a page named the range holds that page, otherwise the
  // whole spread.
  const std::size_t last = *page ? first + 1 : s->pages.size();
  const doc::LayerId layer = (*got)->active_layer;

  // The count is settled before the edit; the checked arithmetic guards against the limits moving.
  const std::uint64_t per_page_rows = guide_count(*rows, *row_gutter);
  const std::uint64_t per_page_columns = guide_count(*columns, *column_gutter);
  std::uint64_t per_page = 0;
  std::uint64_t total = 0;
  if (__builtin_add_overflow(per_page_rows, per_page_columns, &per_page) ||
      __builtin_mul_overflow(per_page, static_cast<std::uint64_t>(last - first), &total))
    return std::unexpected(bad(k_id, "the requested guide count is too large"));
  // The limit covers what this command adds, not guides already on the pages. Three rows and two
  // columns with gutters make 4 + 2 = 6 guides a page, so 12 on two pages.
  if (total > k_max_guides)
    return std::unexpected(bad(k_id, fmt::format("a single command may create at most {} guides", k_max_guides)));

  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // The selection addresses guides by index, and the lists of these pages are about to be
    // emptied. Selected guides on other pages or spreads keep their addresses.
    if (remove_existing)
      std::erase_if(selection.guides, [&](const doc::GuideSel& g) {
        return g.spread == *spread && (!*page || g.page == **page);
      });
    doc::Spread* target = d.spread_mut(*spread);
    if (!target) return std::unexpected(bad(k_id, "no such spread"));
    std::size_t added = 0;
    for (std::size_t p = first; p < last; ++p) {
      doc::Page& pg = target->pages[p];
      // This happens even when no divisions were asked for, so the command can serve just to clear
      // the guides.
      if (remove_existing) pg.guides.clear();
      const geom::Rect r = fit_page ? pg.bounds() : pg.margin_rect();
      auto ys = grid_positions(*rows, r.y0, r.y1, *row_gutter);
      if (!ys) return std::unexpected(bad(k_id, ys.error()));
      auto xs = grid_positions(*columns, r.x0, r.x1, *column_gutter);
      if (!xs) return std::unexpected(bad(k_id, xs.error()));
      for (double y : *ys)
        pg.guides.push_back(doc::Guide{.orientation = doc::Orientation::horizontal, .position = y, .layer = layer});
      for (double x : *xs)
        pg.guides.push_back(doc::Guide{.orientation = doc::Orientation::vertical, .position = x, .layer = layer});
      added += ys->size() + xs->size();
    }
    return json::Value{{"guides", added}};
  });
}

}  // namespace vt::engine::cmd::guides
