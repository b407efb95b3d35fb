/*
 * Rebuilds a composed frame's text as paragraphs that PowerPoint wraps itself. reflow() writes the
 * body properties, then for each paragraph in the frame its formatting followed by its runs, and
 * hands the finished body to the exporter's shape(). The composed lines still supply line spacing,
 * run styles and label positions, but their breaks are undone: hyphens go and spaces come back.
 * Tables and anchored objects are written after the shape, so they lie on top of it.
 */
#include "pptx/reflow.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "doc/document.h"
#include "pptx/exporter.h"
#include "pptx/geometry.h"
#include "pptx/table.h"
#include "pptx/text.h"
#include "pptx/xml.h"

namespace vt::pptx::text {

namespace {

using xml::emu;
using xml::emu_len;
using xml::Range;

// The three justified kinds that differ only in their last line share one value, and full
// justification becomes "dist". Spine-relative kinds fall back to left.
std::string_view align_of(doc::Align a) {
  using A = doc::Align;
  switch (a) {
    case A::center: return "ctr";
    case A::right: return "r";
    case A::left_justified:
    case A::center_justified:
    case A::right_justified: return "just";
    case A::fully_justified: return "dist";
    case A::left:
    case A::towards_spine:
    case A::away_from_spine: return "l";
  }
  return "l";
}

std::string_view anchor_of(doc::VerticalJustification v) {
  using V = doc::VerticalJustification;
  switch (v) {
    case V::center: return "ctr";
    case V::bottom: return "b";
    case V::justify: return "just";
    case V::top: return "t";
  }
  return "t";
}

bool ends_with(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail; }

// The last three are multi-byte in UTF-8, so they are compared as strings; the final byte alone
// would not identify them.
bool ends_with_space(std::string_view s) {
  if (s.empty()) return false;
  const char c = s.back();
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || ends_with(s, "\u00a0") || ends_with(s, "\u3000") ||
         ends_with(s, "\u2028");
}

}  // namespace

void reflow(Exporter& ex, const doc::Item& item, const doc::TextFrame& tf, const compose::FrameText& frame,
            const compose::ComposedStory& composed, const doc::Story& story, std::string_view text, double opacity,
            const geom::Affine& transform, bool vertical) {
  const doc::Document& d = ex.document();
  // 1.
  const geom::Affine t = ex.slide_xf() * transform;
  const std::optional<XfrmBox> box = box_of(item.inner_bounds(), t);
  // Lengths are scaled by the geometric mean of both axes, so 2 by 2 gives 2 and 2 by 0.5 gives 1.
  // The absolute value keeps a mirrored frame from yielding the root of a negative number. Without
  // a box the scale stays 1.
  double s = 1;
  if (box) {
    const Decomposed dec = decompose(t);
    s = std::sqrt(std::abs(dec.sx * dec.sy));
  }
  const auto len = [&](double v) { return xml::clamp(Range::coordinate, emu_len(v * s)); };
  // 2. Insets are stored top, left, bottom, right.
  const doc::Sides& in = tf.options.inset;
  std::string out = fmt::format("<p:txBody><a:bodyPr wrap=\"square\" lIns=\"{}\" tIns=\"{}\" rIns=\"{}\" bIns=\"{}\" rtlCol=\"0\"",
                                len(in[1]), len(in[0]), len(in[3]), len(in[2]));
  // The file format allows at most 16 columns.
  if (const std::uint32_t cols = tf.options.column_count(); cols >= 2)
    out += fmt::format(" numCol=\"{}\" spcCol=\"{}\"", std::min<std::uint32_t>(cols, 16), len(tf.options.gutter));
  if (vertical) out += " vert=\"eaVert\"";
  out += fmt::format(" anchor=\"{}\"><a:noAutofit/></a:bodyPr><a:lstStyle/>", anchor_of(tf.options.vertical_justification));
  // 3. Every paragraph the frame's range touches, with its lines in this frame.
  const std::vector<doc::ByteRange> ranges = story.para_ranges();
  bool first = true;
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    const doc::ByteRange& r = ranges[p];
    // A filled range is half-open: for a frame over 10 to 20, a paragraph starting at 20 is left
    // out. An empty frame compares with both ends included, or an empty paragraph at the same
    // position would be missed.
    const bool overlaps = frame.start == frame.end ? r.start <= frame.start && frame.start <= r.end
                                                   : r.start < frame.end && r.end > frame.start;
    if (!overlaps) continue;
    std::vector<const compose::Line*> lines;
    for (const compose::Line& l : frame.lines)
      if (l.para == p && !l.glyphs.empty()) lines.push_back(&l);
    const auto [pp, cp] = d.styles->resolve_para(story.para_format(p));
    // Kept at 1 or more because the line spacing below is divided by it.
    const double n = std::max(cp.size, 1.0);
    std::string ppr = fmt::format("<a:pPr algn=\"{}\"", align_of(pp.align));
    // These add attributes to the still open a:pPr tag, so they must run before the ">" is
    // appended.
    const auto mar = [&](std::string_view name, double v, Range range) {
      if (std::abs(v) > 0.005) ppr += fmt::format(" {}=\"{}\"", name, xml::clamp(range, emu(s * v)));
    };
    mar("marL", pp.left_indent, Range::text_margin);
    mar("marR", pp.right_indent, Range::text_margin);
    mar("indent", pp.first_line_indent, Range::text_indent);
    ppr += ">";
    double step = 0;
    // Takes the first positive distance between baselines, passing over pairs such as the jump
    // from the foot of one column to the head of the next. A single line uses its own leading,
    // anything else the size times the automatic leading.
    for (std::size_t i = 1; i < lines.size() && step <= 0; ++i) step = lines[i]->baseline - lines[i - 1]->baseline;
    if (step <= 0) step = lines.size() == 1 ? std::max(lines.front()->leading, 1.0) : n * pp.auto_leading;
    const auto pts = [&](double v) { return xml::clamp(Range::spacing_points, static_cast<std::int64_t>(std::llround(s * v * 100))); };
    // A paragraph holding only a table is as tall as the table, drawn over it, so the text
    // after it starts below the table rather than under it.
    double table = 0;
    for (const compose::TableFrag& tf : frame.tables)
      if (tf.line < frame.lines.size() && frame.lines[tf.line].para == p) table += std::max(tf.rect.height(), 0.0);
    std::vector<OutLine> outs;
    for (const compose::Line* l : lines) outs.push_back(out_line(ex, composed, *l, text, frame.start));
    // Also true when the paragraph has no lines with glyphs, as all_of holds for an empty list.
    const bool table_only = table > 0 && std::ranges::all_of(outs, [](const OutLine& o) { return o.runs.empty(); });
    if (table_only)
      ppr += fmt::format("<a:lnSpc><a:spcPts val=\"{}\"/></a:lnSpc>", pts(table));
    else
      ppr += fmt::format("<a:lnSpc><a:spcPct val=\"{}\"/></a:lnSpc>", xml::clamp(Range::spacing_percent, xml::pct(step / (1.2 * n))));
    if (pp.space_before > 0 && !first) ppr += fmt::format("<a:spcBef><a:spcPts val=\"{}\"/></a:spcBef>", pts(pp.space_before));
    if (pp.space_after > 0) ppr += fmt::format("<a:spcAft><a:spcPts val=\"{}\"/></a:spcAft>", pts(pp.space_after));
    // The label where the paragraph's indents put PowerPoint's bullet, and its text where its
    // margin does, is that bullet; any other is text, its tab a stop of its own.
    bool bu = false;
    // Only the line that opens the paragraph qualifies, so a paragraph continued from another
    // frame does not get its bullet again.
    if (!vertical && !outs.empty() && lines.front()->para_first && outs.front().label_end) {
      const OutLine& head = outs.front();
      const double at = head.runs.front().x - head.slot_left, end = *head.label_end - head.slot_left;
      // With a left indent of 18 and a first line indent of -18, the label must start within 0.5
      // of 0 and the text within 0.5 of 18. If bullet() returns nothing, the label likewise stays
      // text with a tab stop.
      const bool hangs = std::abs(end - pp.left_indent) < 0.5 && std::abs(at - pp.left_indent - pp.first_line_indent) < 0.5;
      const std::optional<std::string> b = hangs ? bullet(ex, head, opacity) : std::nullopt;
      bu = b.has_value();
      if (b) ppr += *b;
      else
        ppr += fmt::format("<a:tabLst><a:tab pos=\"{}\" algn=\"l\"/></a:tabLst>", xml::clamp(Range::coordinate, emu(s * end)));
    }
    ppr += "</a:pPr>";
    first = false;
    // 4.
    out += "<a:p>" + ppr;
    double last_size = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const compose::Line* l = lines[i];
      const OutLine& ol = outs[i];
      std::vector<Run> runs, all = ol.cap.empty() ? std::vector<Run>{} : ol.cap.front().runs;
      // Once the label is a bullet its runs are left out here, or it would show twice.
      const std::span<const Run> own = bu && i == 0 ? after_label(ol) : std::span<const Run>(ol.runs);
      all.insert(all.end(), own.begin(), own.end());
      for (Run run : all) {
        // Spacing belonged to the composed line, which no longer holds once the text rewraps.
        // Clearing it also lets runs that match in label, style, face, size and shift merge below.
        run.spacing = 0;
        if (!runs.empty() && runs.back().label == run.label && runs.back().style == run.style && runs.back().face == run.face &&
            std::abs(runs.back().size - run.size) <= 0.005 && std::abs(runs.back().shift - run.shift) <= 0.01) {
          runs.back().text += run.text;
          continue;
        }
        runs.push_back(std::move(run));
      }
      if (runs.empty()) continue;
      std::string& tail = runs.back().text;
      // A hyphen made by the break is removed, so "exam-" and "ple" join as "example"; U+2010
      // takes three bytes. Any other soft wrap needs a space, or the words on either side of it
      // would run together.
      if (l->hyphenated) {
        if (ends_with(tail, "-")) tail.pop_back();
        else if (ends_with(tail, "\u2010")) tail.resize(tail.size() - 3);
      } else if (ol.soft_wrap && !ends_with_space(tail)) {
        tail += ' ';
      }
      for (const Run& run : runs)
        out += fmt::format("<a:r>{}<a:t>{}</a:t></a:r>", rpr(ex, "a:rPr", &run, run.size, s, opacity), xml::esc(run.text));
      last_size = runs.back().size;
    }
    // The paragraph end takes the size of the last run written, so an empty paragraph keeps its
    // height from the resolved character size.
    const double end_size = last_size >= 0 ? last_size : cp.size;
    out += fmt::format("<a:endParaRPr lang=\"en-US\" sz=\"{}\" dirty=\"0\"/></a:p>",
                       xml::clamp(Range::font_size, static_cast<std::int64_t>(std::llround(s * end_size * 100))));
  }
  // 5.
  out += "</p:txBody>";
  ex.shape(item, transform, opacity, out);
  // What the shape cannot carry follows it as keep mode writes it.
  const geom::Affine local = transform * d.text_local(item);
  if (!frame.notes.empty()) ex.warn("footnotes of reflowed frames were not exported");
  if (std::ranges::any_of(frame.decos, [](const compose::Deco& deco) { return !deco.nonprinting; }))
    ex.warn("paragraph shading of reflowed frames was not exported");
  // Tables need the transform to the slide, while anchored() gets the one without the slide part.
  // A frame without a box has its tables left out.
  if (box) table::tables(ex, frame, ex.slide_xf() * local, s, opacity);
  anchored(ex, item, frame, local, opacity);
}

}  // namespace vt::pptx::text
