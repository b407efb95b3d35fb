#include <algorithm>
#include <chrono>

#include "color/swatch.h"
#include "doc/new_document.h"
#include "doc/pagination.h"
#include "doc/parents.h"
#include "doc/threading.h"
#include "geom/shapes.h"

namespace vt::doc {

namespace {

/// Commands bring the page count into this range before they make a document; it also bounds
/// what a stored record asks for.
constexpr std::uint64_t k_max_new_pages = 9999;

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

/// A text frame over `rect` on the spread, with a new empty story of its own, as a frame with
/// the default text-frame style would be made; returns the frame.
ItemId add_frame(Document& doc, std::size_t spread, const geom::Rect& rect, std::uint32_t columns, double gutter) {
  const ItemId frame{doc.alloc()};
  const StoryId story{doc.alloc()};
  Story s = Story::empty(story);
  s.direction = doc.settings.right_to_left_binding ? TextDirection::right_to_left : TextDirection::left_to_right;
  s.frames = {frame};
  VT_CHECK(doc.stories.make_mut().emplace(story, std::move(s)), "new story id already in use");
  Item item = Item::make(frame, doc.default_layer(), Shape::rectangle, geom::shapes::rectangle(rect));
  item.object_style = doc.styles->default_text_frame;
  if (const ObjectStyle* style = doc.styles->object_style(*item.object_style)) style->apply_to(item);
  TextFrame tf{story, {}};
  tf.options.columns = columns;
  tf.options.gutter = gutter;
  item.content.kind = tf;
  doc.spread_mut(spread).items.emplace_back(std::move(item));
  return frame;
}

/// One frame in the margin box of every page, all threaded into the first frame's story.
void add_primary_frames(Document& doc, std::uint32_t columns, double gutter) {
  std::optional<ItemId> last;
  for (std::size_t i = 0; i < doc.page_count(); ++i) {
    const PageLoc loc = *doc.page_loc(i);
    const ItemId frame = add_frame(doc, loc.spread, doc.page(i)->margin_rect(), columns, gutter);
    if (last) {
      // A frame that cannot be threaded stays out of the thread; the next is threaded to it.
      (void)thread(doc, *last, frame);
    } else {
      doc.settings.primary_story = doc.item(frame)->text_frame()->story;
    }
    last = frame;
  }
}

}  // namespace

Document make_document(const NewDocument& nd) {
  Document doc;
  // 1. Settings.
  DocSettings& s = doc.settings;
  s.page_width = nd.width;
  s.page_height = nd.height;
  s.bleed = nd.bleed;
  s.slug = nd.slug;
  s.facing_pages = nd.facing_pages;
  s.primary_text_frame = nd.primary_text_frame;
  s.intent = nd.intent;
  s.horizontal_units = nd.units;
  s.vertical_units = nd.units;
  s.blend_space = nd.intent == Intent::print ? BlendSpace::cmyk : BlendSpace::rgb;
  // 2., 3.
  doc.title = nd.title;
  doc.styles = Styles::builtin();
  doc.swatches = SwatchList(color::default_swatches());
  doc.created = doc.modified = now_seconds();
  // 4.
  Section section;
  section.start_number = std::max<std::uint32_t>(nd.start_page, 1);
  doc.sections = {section};
  // 5.
  Layer layer;
  layer.id = LayerId{doc.alloc()};
  layer.name = "Layer 1";
  layer.color = {43, 155, 255};
  doc.layers = {layer};
  // 6.
  const PageRules rules = page_rules(doc);
  const std::uint32_t columns = std::max<std::uint32_t>(nd.columns, 1);
  const SpreadId parent = add_parent(doc, rules, "A", "Parent", columns, nd.margins, nd.gutter);
  // 7., 8.
  Spread spread;
  const std::uint64_t count = std::clamp<std::uint64_t>(nd.pages, 1, k_max_new_pages);
  for (std::uint64_t k = 0; k < count; ++k)
    spread.pages.push_back(make_page(doc, rules, parent, columns, nd.margins, nd.gutter));
  spread.id = SpreadId{doc.alloc()};
  spread.relayout();
  doc.spreads = SpreadList{base::Shared<Spread>(std::move(spread))};
  // 9.
  repaginate(doc, rules);
  // 10.
  if (nd.primary_text_frame) add_primary_frames(doc, columns, nd.gutter);
  return doc;
}

}  // namespace vt::doc
