/*
 * Turns text frames into path items drawn from their glyphs, all within one session edit. For each
 * target frame, the session's frame_glyphs seam supplies the outlines, which are sorted into bins
 * of equal line and paint, and each bin becomes one path item. A single path takes the frame's
 * place directly, while several are wrapped in a group first. The frame's location and a copy of
 * it must be taken before the frame is removed, because the new item is placed and styled from
 * them.
 */
#include "base/json.h"

#include <algorithm>

#include "engine/cmd/object/path_edit.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/paths/paths.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::paths {
namespace json = base::json;
namespace {

constexpr std::string_view k_outlines = "type.createOutlines";

/// The glyphs of one line and paint; text and numbers compared exactly.
struct Bin {
  // Points into the glyph vector given to bins_of, so that vector must outlive the bins.
  const GlyphOutline* key;
  geom::BezPath path;
  [[nodiscard]] bool holds(const GlyphOutline& g) const { return key->line == g.line && key->paint == g.paint; }
};

// Bins keep first-seen order. Glyphs with (line, paint) of (0, A), (0, B), (0, A), (1, A) give
// three bins, the first holding two glyphs.
std::vector<Bin> bins_of(const std::vector<GlyphOutline>& glyphs) {
  std::vector<Bin> bins;
  for (const GlyphOutline& g : glyphs) {
    auto bin = std::find_if(bins.begin(), bins.end(), [&](const Bin& b) { return b.holds(g); });
    if (bin == bins.end()) bin = bins.insert(bins.end(), Bin{&g, {}});
    bin->path.extend(g.path);
  }
  return bins;
}

doc::Item outline_item(doc::Document& d, const doc::Item& frame, const Bin& bin, const geom::Affine& xf) {
  // Holes are worked out over the whole bin, so contours of neighbouring glyphs are tested against
  // each other too.
  geom::PathData path = geom::PathData::from_bezpath(bin.path);
  // Counters of a glyph are drawn either way round by fonts; the non-zero rule needs them reversed.
  orient_holes(path);
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, frame.layer, doc::Shape::path, std::move(path));
  item.xf = xf;
  const OutlinePaint& paint = bin.key->paint;
  item.fill = doc::Fill::none();
  doc::Fill& fill = item.fill.make_mut();
  fill.swatch = paint.fill;
  fill.tint = paint.fill_tint;
  // The swatch name alone decides: with "[None]" the paint's weight, tint and alignment are
  // dropped.
  if (paint.stroke == "[None]") {
    item.stroke = doc::Stroke::none();
  } else {
    item.stroke = doc::Stroke{};
    doc::Stroke& stroke = item.stroke.make_mut();
    stroke.swatch = paint.stroke;
    stroke.weight = paint.stroke_weight;
    stroke.tint = paint.stroke_tint;
    stroke.align = paint.stroke_behind_fill ? doc::StrokeAlign::outside : doc::StrokeAlign::center;
  }
  return item;
}

}  // namespace

CmdResult create_outlines(Session& session, const json::Value& params) {
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const auto& frame_glyphs = session.seams().frame_glyphs;
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    std::vector<doc::ItemId> listed;
    for (const doc::ItemId id : *ids) {
      // 1.
      const doc::Item* found = d.item(id);
      if (!found) continue;
      if (!found->is_text_frame()) {
        listed.push_back(id);
        continue;
      }
      // 2., 3.
      FrameGlyphs glyphs = frame_glyphs(d, id);
      // Two levels of result: an error ends the whole command, while a success without a glyph
      // list leaves this frame as it is and out of the new selection.
      if (!glyphs) return std::unexpected(std::move(glyphs.error()));
      if (!*glyphs) continue;
      const std::vector<Bin> bins = bins_of(**glyphs);
      // 4.
      if (bins.empty()) continue;
      // 5.
      const std::optional<doc::ItemLoc> loc = d.find(id);
      if (!loc) return std::unexpected(no_such_item(id));
      const std::size_t position = loc->path.back();
      // A copy, since found points into the document, which the allocations and the removal below
      // change.
      const doc::Item frame = *found;
      const geom::Affine text_xf = d.text_xf(frame);
      // 6.
      std::vector<doc::Item> pieces;
      for (const Bin& bin : bins) pieces.push_back(outline_item(d, frame, bin, text_xf));
      // 7.
      if (auto removed = d.remove_item(id); !removed) return std::unexpected(EngineError::from(removed.error()));
      // 8.
      std::optional<doc::Item> standing;
      if (pieces.size() == 1) {
        standing = std::move(pieces.front());
      } else {
        standing = doc::Item::make(doc::ItemId{d.alloc()}, frame.layer, doc::Shape::group, geom::PathData{});
        // The group carries the text transform and its children get identity, so a glyph point is
        // still mapped by text_xf once. Left on both, a shift of 10 would become 20.
        standing->xf = text_xf;
        doc::ItemList children;
        for (doc::Item& piece : pieces) {
          piece.xf = geom::Affine::identity();
          children.emplace_back(std::move(piece));
        }
        standing->content.kind = doc::Content::Group{std::move(children)};
      }
      // 9. Beside the frame's former place, in its own parent list, so a grouped frame stays put.
      const doc::ItemId standing_id = standing->id;
      if (auto inserted = object::insert_beside(d, *loc, std::move(*standing), position); !inserted)
        return std::unexpected(inserted.error());
      listed.push_back(standing_id);
      if (auto finite = object::check_finite(d, std::span(&standing_id, 1), k_outlines); !finite)
        return std::unexpected(finite.error());
    }
    // Holds the new items and the targets that weren't text frames, in target order; ids that
    // named nothing are gone.
    selection = doc::Selection::of_items(listed);
    return json::Value{{"ids", id_list(listed)}};
  });
}

}  // namespace vt::engine::cmd::paths
