// Input-method composition in the type tool: marked text previewed as a raw insertion inside one
// interaction, committed text typed as one command, the underlines and caret of the marked text,
// and where the input method's candidate window belongs.

#include "tools/text/text.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>

#include "compose/caret.h"
#include "compose/composed.h"
#include "compose/path_text.h"
#include "compose/table.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/story.h"
#include "engine/compose_seams.h"
#include "engine/tooling.h"
#include "tools/context.h"

namespace vt::tools::text {
namespace {

using base::json::Value;
namespace act = engine::action;

compose::SharedComposition composition_of(const engine::ToolContext& ctx, doc::StoryId story) {
  if (!ctx.cache) return nullptr;
  return engine::story_composition(*ctx.cache, ctx.document, story);
}

/// A caret from the composer: the frame index, the baseline point and the extents.
struct Caret {
  std::size_t frame = 0;
  geom::Point at;
  double ascent = 0;
  double descent = 0;
};

std::optional<Caret> composed_caret(const compose::ComposedStory& c, const doc::TextSel& sel, std::size_t offset) {
  if (sel.cell) {
    if (const std::optional<std::uint64_t> note = sel.cell->footnote_id()) {
      const std::optional<compose::CaretPos> p = compose::note_caret(c, *note, offset);
      if (!p) return std::nullopt;
      return Caret{p->frame, {p->x, p->baseline}, p->ascent, p->descent};
    }
    const std::optional<compose::table::CellCaret> p = compose::table::cell_caret_with(
        c, sel.cell->table, sel.cell->row, sel.cell->col, offset,
        [](const compose::ComposedStory& s, std::uint64_t i) { return compose::cell_caret(s, i); });
    if (!p) return std::nullopt;
    return Caret{p->frame, {p->x, p->baseline}, p->ascent, p->descent};
  }
  const std::optional<compose::CaretPos> p = compose::caret(c, offset);
  if (!p) return std::nullopt;
  return Caret{p->frame, {p->x, p->baseline}, p->ascent, p->descent};
}

/// Lines of one composition with the transform from its coordinates to the canvas.
struct LinesOnCanvas {
  std::span<const compose::Line> lines;
  geom::Affine xf;
};

std::vector<LinesOnCanvas> lines_of(const engine::ToolContext& ctx, const compose::ComposedStory& c,
                                    const doc::TextSel& sel) {
  std::vector<LinesOnCanvas> out;
  // A nested text's lines are those of its own first frame, placed at its position in the host frame.
  const auto nested = [&](std::size_t frame, const compose::SharedComposition& inner, geom::Point origin) {
    if (frame >= c.frames.size() || !inner || inner->frames.empty()) return;
    const std::optional<geom::Affine> xf = text_canvas_xf(ctx, c.frames[frame].frame);
    if (!xf) return;
    out.push_back({inner->frames.front().lines, *xf * geom::Affine::translate({origin.x, origin.y})});
  };
  if (sel.cell) {
    if (const std::optional<std::uint64_t> note = sel.cell->footnote_id()) {
      if (const std::optional<compose::FoundNote> found = compose::find_note(c, *note))
        nested(found->frame, found->note->composition, found->note->position);
    } else if (const std::optional<compose::table::FoundCell> found =
                   compose::table::find_cell(c, sel.cell->table, sel.cell->row, sel.cell->col)) {
      nested(found->frame, found->cell->composition, found->cell->origin);
    }
    return out;
  }
  for (const compose::FrameText& f : c.frames)
    if (const std::optional<geom::Affine> xf = text_canvas_xf(ctx, f.frame)) out.push_back({f.lines, *xf});
  return out;
}

engine::Action insert(std::string text) {
  Value params = Value::object();
  params["text"] = std::move(text);
  return act::Execute{"text.insert", std::move(params)};
}

}  // namespace

// [SECTION] Geometry

std::optional<geom::Affine> text_canvas_xf(const engine::ToolContext& ctx, doc::ItemId frame) {
  const doc::Item* item = ctx.document->item(frame);
  if (!item) return std::nullopt;
  const std::optional<geom::Affine> canvas = item_canvas_xf(ctx, frame);
  if (!canvas) return std::nullopt;
  return *canvas * ctx.document->text_xf(*item);
}

std::optional<engine::CaretLine> caret_line(const engine::ToolContext& ctx, const doc::TextSel& sel,
                                            std::size_t offset) {
  // 1.
  const compose::SharedComposition c = composition_of(ctx, sel.story);
  if (!c) return std::nullopt;
  // 2.
  const std::optional<Caret> k = composed_caret(*c, sel, offset);
  if (!k) return std::nullopt;
  // 3.
  if (k->frame >= c->frames.size()) return std::nullopt;
  const compose::FrameText& frame = c->frames[k->frame];
  const std::optional<geom::Affine> xf = text_canvas_xf(ctx, frame.frame);
  if (!xf) return std::nullopt;
  // 4. Type on a path is composed straight and bent onto the path.
  geom::Point top{k->at.x, k->at.y - k->ascent};
  geom::Point bottom{k->at.x, k->at.y + k->descent};
  if (!sel.cell) {
    if (const doc::Item* item = ctx.document->item(frame.frame)) {
      if (const std::optional<compose::PathTextMap> map = compose::PathTextMap::make(*item, frame.lines)) {
        top = map->to_path(top);
        bottom = map->to_path(bottom);
      }
    }
  }
  // 5.
  return engine::CaretLine{xf->apply(top), xf->apply(bottom)};
}

std::vector<engine::CaretLine> underlines(const engine::ToolContext& ctx, const doc::TextSel& sel, std::size_t start,
                                          std::size_t end) {
  std::vector<engine::CaretLine> out;
  if (start >= end) return out;
  // 1.
  const compose::SharedComposition c = composition_of(ctx, sel.story);
  if (!c) return out;
  // 2., 3.
  for (const LinesOnCanvas& part : lines_of(ctx, *c, sel)) {
    for (const compose::Line& line : part.lines) {
      const std::uint64_t s = std::max<std::uint64_t>(start, line.start);
      const std::uint64_t e = std::min<std::uint64_t>(end, line.end);
      if (s >= e) continue;
      for (const compose::Quad& q : compose::highlight_quads(line, s, e, false))
        out.emplace_back(part.xf.apply(q[3]), part.xf.apply(q[2]));
    }
  }
  return out;
}

// [SECTION] Composition

std::size_t TypeTool::composition_start(const engine::ToolContext& ctx, const doc::TextSel& sel) const {
  const std::size_t marked = preedit_ ? preedit_->text.size() : 0;
  const std::size_t start = sel.focus >= marked ? sel.focus - marked : 0;
  const doc::Story* text = ctx.document->text_story(sel.story, sel.cell);
  return text ? text->floor_char_boundary(start) : start;
}

engine::Actions TypeTool::ime_preedit(const engine::ToolContext& ctx, std::string_view text,
                                      engine::PreeditRange cursor) {
  // 1.
  std::string cleaned = marked_text(text);
  // 2.
  if (!cleaned.empty() && ctx.selection.text) {
    engine::Actions out;
    // a. The composition lives in one interaction, so each preview replaces the last.
    if (!preedit_) out.push_back(act::Begin{"Type"});
    // b. Raw: no typographer's quotes while the text may still change.
    Value params = Value::object();
    params["text"] = cleaned;
    params["raw"] = true;
    out.push_back(act::Preview{"text.insert", std::move(params)});
    // c., d.
    std::optional<std::pair<std::size_t, std::size_t>> range = char_range_to_bytes(cleaned, cursor);
    preedit_ = Preedit{std::move(cleaned), range};
    return out;
  }
  // 3. An empty preedit withdraws the marked text and starts nothing.
  const bool was = preedit_.has_value();
  preedit_.reset();
  if (was) return {act::Cancel{}};
  return {};
}

engine::Actions TypeTool::ime_commit(const engine::ToolContext& ctx, std::string_view text) {
  // 1.
  std::string cleaned = engine::ime_commit_text(text);
  // 2.
  engine::Actions out;
  if (std::exchange(preedit_, std::nullopt)) out.push_back(act::Cancel{});
  // 3. The real insertion is a command of its own: one undo step, with typographer's quotes.
  if (!cleaned.empty() && ctx.selection.text) out.push_back(insert(std::move(cleaned)));
  return out;
}

engine::Actions TypeTool::ime_end(const engine::ToolContext& ctx) {
  if (!preedit_) return {};
  const std::string text = preedit_->text;
  return ime_commit(ctx, text);
}

std::optional<engine::CaretLine> TypeTool::ime_caret(const engine::ToolContext& ctx) {
  // 1.
  const std::optional<doc::TextSel>& sel = ctx.selection.text;
  if (!sel) return std::nullopt;
  // 2.
  std::size_t offset = sel->range().first;
  if (preedit_) offset = composition_start(ctx, *sel) + (preedit_->range ? preedit_->range->first : 0);
  // 3.
  if (std::optional<engine::CaretLine> line = caret_line(ctx, *sel, offset)) return line;
  // 4. Overset text has no line: the candidate window goes to the story's last frame.
  const doc::Document& d = *ctx.document;
  std::optional<doc::ItemId> frame = sel->frame;
  if (const doc::Story* story = d.story(sel->story); story && !story->frames.empty()) frame = story->frames.back();
  if (!frame) return std::nullopt;
  const doc::Item* item = d.item(*frame);
  const std::optional<geom::Affine> canvas = item ? item_canvas_xf(ctx, *frame) : std::nullopt;
  if (!canvas) return std::nullopt;
  const geom::Rect inner = item->inner_bounds();
  const geom::Affine m = *canvas * item->xf;
  return engine::CaretLine{m.apply({inner.x1, inner.y1 - k_overset_caret_length}), m.apply({inner.x1, inner.y1})};
}

std::vector<engine::Overlay> TypeTool::overlays(const engine::ToolContext& ctx) {
  // 1.
  if (creating_) return feedback_;
  // 2.
  const std::optional<doc::TextSel>& sel = ctx.selection.text;
  if (!preedit_ || !sel) return {};
  // 3. A thin underline under the whole marked text.
  const std::size_t s = composition_start(ctx, *sel);
  std::vector<engine::Overlay> out;
  const auto line = [&](geom::Point from, geom::Point to) {
    out.push_back(engine::overlay::Line{from, to, engine::overlay::Rgb{0, 0, 0}, false});
  };
  for (const engine::CaretLine& u : underlines(ctx, *sel, s, s + preedit_->text.size())) line(u.first, u.second);
  // 4. The selected clause twice as thick: a second line one pixel off the first.
  if (const auto& r = preedit_->range) {
    if (r->first < r->second) {
      for (const engine::CaretLine& u : underlines(ctx, *sel, s + r->first, s + r->second)) {
        const geom::Vec2 d = u.second - u.first;
        const double k = tol(ctx, k_clause_offset_px) / std::fmax(d.hypot(), 1e-9);
        const geom::Vec2 shift{-d.y * k, d.x * k};
        line(u.first + shift, u.second + shift);
      }
    } else if (r->first < preedit_->text.size()) {
      if (const std::optional<engine::CaretLine> c = caret_line(ctx, *sel, s + r->first)) line(c->first, c->second);
    }
  }
  return out;
}

}  // namespace vt::tools::text
