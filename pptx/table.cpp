/*
 * Writes each table fragment of a frame as a graphic frame of its own. tables() reduces the cells'
 * sides to column and row edges, enters every cell in a grid at its top left slot, marks the slots
 * it covers, then walks the grid row by row. cell_xml() fills a slot that owns a cell, taking its
 * text from the cell's composition and its four sides from border(). Positions stay in the
 * fragment's coordinates until they are written, when lengths are multiplied by the scale.
 */
#include "pptx/table.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "pptx/exporter.h"
#include "pptx/geometry.h"
#include "pptx/text.h"
#include "pptx/xml.h"

namespace vt::pptx::table {

namespace {

using compose::table::PlacedCell;
using xml::emu;
using xml::emu_len;
using xml::Range;

// A text body must hold at least one paragraph, so covered and vacant slots carry this empty one.
constexpr std::string_view k_empty_text =
    "<a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang=\"en-US\" dirty=\"0\"/></a:p></a:txBody>";

// Index of the closest edge, the lower one on a tie. An exact search would fail because edges()
// drops values close to one it has kept: with edges 0 and 100, a side at 100.2 still finds index
// 1.
std::size_t nearest(const std::vector<double>& e, double v) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < e.size(); ++i)
    if (std::abs(e[i] - v) < std::abs(e[best] - v)) best = i;
  return best;
}

// One slot of the grid. It holds a cell with its spans, or is covered from the left, from above or
// both, or has neither and is vacant. `cell` points into the fragment, which must outlive the
// grid.
struct Pos {
  const PlacedCell* cell = nullptr;
  bool from_left = false, from_above = false;
  std::size_t cols = 1, rows = 1;
};

std::string_view dash_of(const doc::StrokeType& k) {
  if (std::holds_alternative<doc::StrokeType::Dashed>(k.kind)) return "dash";
  if (std::holds_alternative<doc::StrokeType::Dotted>(k.kind)) return "sysDot";
  return "solid";
}

/// One side of a cell: `vertical` sides lie at x = `at` from `from` to `to` in y, the others at y.
std::string border(Exporter& ex, const compose::TableFrag& frag, std::string_view side, bool vertical, double at,
                   double from, double to, double scale, double opacity) {
  const double length = to - from;
  double covered = 0;
  const compose::table::StrokeSeg* first = nullptr;
  for (const compose::table::StrokeSeg& seg : frag.strokes) {
    const double a0 = vertical ? seg.p0.x : seg.p0.y, a1 = vertical ? seg.p1.x : seg.p1.y;
    // Both ends must lie within 0.75 of the side, which rules out rules that merely cross or touch
    // it.
    if (std::abs(a0 - at) > 0.75 || std::abs(a1 - at) > 0.75) continue;
    const double b0 = vertical ? seg.p0.y : seg.p0.x, b1 = vertical ? seg.p1.y : seg.p1.x;
    const double overlap = std::min(std::max(b0, b1), to) - std::max(std::min(b0, b1), from);
    if (overlap <= 0) continue;
    covered += overlap;
    if (first == nullptr) first = &seg;
  }
  // Rules must cover more than half the side: on a side of 100, pieces of 30 and 30 make 60 and
  // draw it, one piece of 50 does not. The first piece found gives weight, colour and dash for the
  // whole side, as a table cell has one line per side.
  if (first != nullptr && covered > length / 2 && first->weight > 0)
    if (const std::optional<std::string> c = ex.color(first->color, first->tint, opacity))
      return fmt::format("<a:{0} w=\"{1}\" cap=\"flat\" cmpd=\"sng\"><a:solidFill>{2}</a:solidFill><a:prstDash val=\"{3}\"/></a:{0}>",
                         side, xml::clamp(Range::line_width, emu_len(scale * first->weight)), *c, dash_of(first->kind));
  // The side is written even when empty, stating outright that it has no line.
  return fmt::format("<a:{0} w=\"0\"><a:noFill/></a:{0}>", side);
}

std::string cell_xml(Exporter& ex, const compose::TableFrag& frag, const Pos& p, double scale, double opacity) {
  const PlacedCell& cell = *p.cell;
  std::string attrs;
  if (p.cols >= 2) attrs += fmt::format(" gridSpan=\"{}\"", p.cols);
  if (p.rows >= 2) attrs += fmt::format(" rowSpan=\"{}\"", p.rows);
  // The cell's segments joined into one.
  std::optional<text::Segment> joined;
  if (cell.composition) {
    const std::string story = cell.text->text();
    for (const compose::FrameText& f : cell.composition->frames)
      for (text::Segment& seg : text::segments(ex, *cell.composition, f, story, {})) {
        if (!joined) {
          joined = std::move(seg);
          continue;
        }
        // The joined segment keeps the left of the first one and the widest right, so all lines
        // share one block.
        joined->right = std::max(joined->right, seg.right);
        for (text::OutLine& l : seg.lines) joined->lines.push_back(std::move(l));
      }
  }
  std::string body;
  double ml = 0, mr = 0, mt = 0, mb = 0;
  if (joined && !joined->lines.empty()) {
    const geom::Rect r = text::seg_rect(*joined);
    // Text is composed in its own coordinates and shifted by the cell's origin for comparison with
    // the cell. Text at 4 with an origin of 100, in a cell starting at 100, gives a left margin of
    // 4; text reaching outside the cell gives 0.
    const geom::Rect placed{r.x0 + cell.origin.x, r.y0 + cell.origin.y, r.x1 + cell.origin.x, r.y1 + cell.origin.y};
    ml = std::max(placed.x0 - cell.rect.x0, 0.0);
    mr = std::max(cell.rect.x1 - placed.x1, 0.0);
    mt = std::max(placed.y0 - cell.rect.y0, 0.0);
    mb = std::max(cell.rect.y1 - placed.y1, 0.0);
    // The unshifted left is passed because the lines are still in the composition's coordinates.
    body = text::paragraphs(ex, *joined, r.x0, scale, opacity);
  } else {
    body = "<a:p><a:endParaRPr lang=\"en-US\" dirty=\"0\"/></a:p>";
  }
  const auto m = [&](double v) { return xml::clamp(Range::coordinate, emu_len(scale * v)); };
  const geom::Rect& b = cell.rect;
  std::string pr = fmt::format("<a:tcPr marL=\"{}\" marR=\"{}\" marT=\"{}\" marB=\"{}\">", m(ml), m(mr), m(mt), m(mb));
  // The schema wants the sides in the order left, right, top, bottom, with the fill after them.
  pr += border(ex, frag, "lnL", true, b.x0, b.y0, b.y1, scale, opacity);
  pr += border(ex, frag, "lnR", true, b.x1, b.y0, b.y1, scale, opacity);
  pr += border(ex, frag, "lnT", false, b.y0, b.x0, b.x1, scale, opacity);
  pr += border(ex, frag, "lnB", false, b.y1, b.x0, b.x1, scale, opacity);
  const std::optional<std::string> fill = cell.fill ? ex.color(cell.fill->swatch, cell.fill->tint, opacity) : std::nullopt;
  pr += fill ? fmt::format("<a:solidFill>{}</a:solidFill>", *fill) : std::string("<a:noFill/>");
  pr += "</a:tcPr>";
  return fmt::format("<a:tc{}><a:txBody><a:bodyPr/><a:lstStyle/>{}</a:txBody>{}</a:tc>", attrs, body, pr);
}

}  // namespace

std::vector<double> edges(std::span<const double> values) {
  std::vector<double> v;
  // Values that are not finite go before the sort, as NaN has no place in an ordering.
  for (const double x : values)
    if (std::isfinite(x)) v.push_back(x);
  std::ranges::sort(v);
  std::vector<double> out;
  // The distance is measured from the last value kept, not from the neighbour: of 0, 0.2 and 0.4,
  // the 0.2 is dropped but 0.4 stays.
  for (const double x : v)
    if (out.empty() || x - out.back() >= 0.25) out.push_back(x);
  return out;
}

void tables(Exporter& ex, const compose::FrameText& frame, const geom::Affine& t, double scale, double opacity) {
  for (const compose::TableFrag& frag : frame.tables) {
    if (frag.cells.empty()) continue;
    // 1.
    const std::optional<XfrmBox> box = box_of(frag.rect, t);
    if (!box) continue;
    // Only the box's position and size are used below, so the table is still written, without its
    // turn or flip.
    if (std::abs(box->rotation) > 0.01 || box->flip_h || box->flip_v)
      ex.warn("tables in rotated or flipped frames are exported upright");
    // 2.
    std::vector<double> xs, ys;
    for (const PlacedCell& c : frag.cells) {
      xs.insert(xs.end(), {c.rect.x0, c.rect.x1});
      ys.insert(ys.end(), {c.rect.y0, c.rect.y1});
    }
    const std::vector<double> cols = edges(xs), rows = edges(ys);
    // One column or row needs two edges; with fewer there is no grid to write.
    if (cols.size() < 2 || rows.size() < 2) continue;
    // 3.
    const std::size_t nc = cols.size() - 1, nr = rows.size() - 1;
    std::vector<Pos> grid(nc * nr);
    bool graphic = false;
    for (const PlacedCell& c : frag.cells) {
      if (c.graphic) graphic = true;
      const std::size_t c0 = nearest(cols, c.rect.x0), c1 = nearest(cols, c.rect.x1);
      const std::size_t r0 = nearest(rows, c.rect.y0), r1 = nearest(rows, c.rect.y1);
      // A cell so thin that both its sides fall on the same edge has no slot to own.
      if (c1 <= c0 || r1 <= r0) continue;
      Pos& p = grid[r0 * nc + c0];
      p.cell = &c;
      p.cols = c1 - c0;
      p.rows = r1 - r0;
      for (std::size_t r = r0; r < r1; ++r)
        for (std::size_t k = c0; k < c1; ++k) {
          if (r == r0 && k == c0) continue;
          Pos& q = grid[r * nc + k];
          // In a cell spanning 2 by 2, the top right slot is covered from the left, the bottom
          // left from above and the bottom right from both, which is how hMerge and vMerge have to
          // be set.
          q.from_left = r == r0 || k != c0;
          q.from_above = k == c0 || r != r0;
        }
    }
    // 4.
    if (graphic) ex.warn("graphic cells are exported empty");
    // 5. to 8.
    const std::uint32_t id = ex.id();
    std::string out = fmt::format(
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"{0}\" name=\"Table {0}\"/><p:cNvGraphicFramePr>"
        "<a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x=\"{1}\" "
        "y=\"{2}\"/><a:ext cx=\"{3}\" cy=\"{4}\"/></p:xfrm><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblPr/><a:tblGrid>",
        id, emu(box->left), emu(box->top), emu_len(box->right - box->left), emu_len(box->bottom - box->top));
    for (std::size_t k = 0; k < nc; ++k) out += fmt::format("<a:gridCol w=\"{}\"/>", emu_len(scale * (cols[k + 1] - cols[k])));
    out += "</a:tblGrid>";
    for (std::size_t r = 0; r < nr; ++r) {
      out += fmt::format("<a:tr h=\"{}\">", emu_len(scale * (rows[r + 1] - rows[r])));
      for (std::size_t k = 0; k < nc; ++k) {
        const Pos& p = grid[r * nc + k];
        // Tested before the null check, because a covered slot usually has no cell either and
        // would otherwise be written as a vacant one, breaking the span.
        if (p.from_left || p.from_above) {
          out += fmt::format("<a:tc{}{}>{}<a:tcPr/></a:tc>", p.from_left ? " hMerge=\"1\"" : "",
                             p.from_above ? " vMerge=\"1\"" : "", k_empty_text);
        } else if (p.cell == nullptr) {
          out += fmt::format("<a:tc>{}<a:tcPr marL=\"0\" marR=\"0\" marT=\"0\" marB=\"0\"><a:noFill/></a:tcPr></a:tc>",
                             k_empty_text);
        } else {
          out += cell_xml(ex, frag, p, scale, opacity);
        }
      }
      out += "</a:tr>";
    }
    out += "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    ex.add_shape(out);
  }
}

}  // namespace vt::pptx::table
