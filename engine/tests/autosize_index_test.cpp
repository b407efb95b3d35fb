#include "engine/autosize_fit.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "doc/item.h"
#include "doc/item_batch.h"
#include "geom/shapes.h"

namespace vt::engine::autosize {
namespace {

using doc::AutoSize;
using doc::ItemId;
using doc::StoryId;

constexpr std::uint64_t k_stories = 3;

StoryId story_of(std::uint64_t k) { return StoryId{900 + k % k_stories}; }

doc::Item box(doc::Document& d) {
  return doc::Item::make(ItemId{d.alloc()}, doc::LayerId{1}, doc::Shape::rectangle,
                         geom::shapes::rectangle({10, 10, 60, 40}));
}

doc::Item frame(doc::Document& d, std::uint64_t story, AutoSize mode) {
  doc::Item it = box(d);
  doc::TextFrame tf{story_of(story), {}};
  tf.options.auto_size = mode;
  it.content.kind = tf;
  return it;
}

/// A frame inside `depth` nested groups.
doc::Item nested(doc::Document& d, doc::Item inner, int depth) {
  for (int k = 0; k < depth; ++k) {
    doc::Item g = box(d);
    g.content.kind = doc::Content::Group{{base::Shared<doc::Item>(std::move(inner))}};
    inner = std::move(g);
  }
  return inner;
}

/// Three spreads and a parent spread, each with a plain box and an auto-sizing frame, and the
/// three stories the frames flow through.
doc::Document start() {
  doc::Document d;
  doc::Layer layer;
  layer.id = doc::LayerId{1};
  d.layers.push_back(layer);
  d.next_id = 1;
  for (int s = 0; s < 4; ++s) {
    doc::Spread spread;
    spread.items.push_back(base::Shared<doc::Item>(box(d)));
    spread.items.push_back(base::Shared<doc::Item>(frame(d, std::uint64_t(s), AutoSize::height_only)));
    (s < 3 ? d.spreads : d.parents).make_mut().push_back(base::Shared<doc::Spread>(std::move(spread)));
  }
  for (std::uint64_t k = 0; k < k_stories; ++k)
    d.stories.make_mut().emplace(story_of(k), doc::Story::with_text(story_of(k), "text", doc::ParaFormat{}));
  d.forget_item_index();
  return d;
}

base::Shared<doc::SpreadList>& list_of(doc::Document& d, bool parents) { return parents ? d.parents : d.spreads; }

/// Every top-level and member id of the document's spreads, parents included.
std::vector<ItemId> all_ids(const doc::Document& d) {
  std::vector<ItemId> out;
  for (const doc::SpreadList* list : {&*d.spreads, &*d.parents})
    for (const auto& spread : *list)
      for (const auto& top : spread->items) top->walk([&](const doc::Item& it) { out.push_back(it.id); });
  return out;
}

/// One edit of the kinds a session makes, chosen by the generator: frames switched on and off
/// (members of groups too), items added, pasted and removed, text typed, spreads added, removed
/// and reordered, style sheets changed, and every earlier value kept or dropped.
void edit(doc::Document& d, int kind, std::uint64_t a, std::uint64_t b) {
  const bool parents = (a & 1) != 0 && !d.parents->empty();
  switch (kind) {
    case 0: {  // a frame's auto-size switched
      const std::vector<ItemId> ids = all_ids(d);
      if (ids.empty()) return;
      d.update_item(ids[b % ids.size()], [&](doc::Item& it) {
        if (auto* tf = it.content.text_frame_mut())
          tf->options.auto_size = tf->options.auto_size == AutoSize::off ? AutoSize::height_and_width : AutoSize::off;
      });
      return;
    }
    case 1: {  // a frame added, perhaps in groups
      const std::size_t n = list_of(d, parents)->size();
      if (n == 0) return;
      const doc::SpreadRef ref = parents ? doc::SpreadRef::parent_spread(b % n) : doc::SpreadRef::doc_spread(b % n);
      doc::Item it = nested(d, frame(d, a, (b & 2) ? AutoSize::off : AutoSize::width_only), int(a % 3));
      ASSERT_TRUE(d.insert_item(ref, std::move(it), std::size_t(a % 3)));
      return;
    }
    case 2: {  // an item removed
      const std::vector<ItemId> ids = all_ids(d);
      if (!ids.empty()) (void)d.remove_item(ids[b % ids.size()]);
      return;
    }
    case 3: {  // text typed: no spread changes
      const StoryId id = story_of(b);
      if (!d.stories->contains(id)) return;
      doc::Story typed = doc::Story::with_text(id, std::string(a % 7 + 1, 'x'), doc::ParaFormat{});
      typed.frames = d.stories->at(id)->frames;
      d.stories.make_mut().at(id) = base::Shared<doc::Story>(std::move(typed));
      return;
    }
    case 4: {  // a spread added with a frame
      doc::Spread spread;
      spread.items.push_back(base::Shared<doc::Item>(frame(d, a, AutoSize::height_only)));
      doc::SpreadList& list = list_of(d, parents).make_mut();
      list.insert(list.begin() + std::ptrdiff_t(b % (list.size() + 1)), base::Shared<doc::Spread>(std::move(spread)));
      d.forget_item_index();
      return;
    }
    case 5: {  // a spread removed
      doc::SpreadList& list = list_of(d, parents).make_mut();
      if (list.size() < 2) return;
      list.erase(list.begin() + std::ptrdiff_t(b % list.size()));
      d.forget_item_index();
      return;
    }
    case 6: {  // two spreads swapped
      doc::SpreadList& list = list_of(d, parents).make_mut();
      if (list.size() < 2) return;
      std::swap(list[a % list.size()], list[b % list.size()]);
      d.forget_item_index();
      return;
    }
    case 7: {  // a spread's items changed in place, through the spread itself
      doc::SpreadList& list = list_of(d, parents).make_mut();
      if (list.empty()) return;
      doc::Spread& spread = list[b % list.size()].make_mut();
      if (spread.items.empty()) return;
      doc::Item& top = spread.items.back().make_mut();
      if (auto* tf = top.content.text_frame_mut())
        tf->options.auto_size = tf->options.auto_size == AutoSize::off ? AutoSize::height_only : AutoSize::off;
      else
        top.content.kind = doc::TextFrame{story_of(a), {}};
      d.forget_item_index();
      return;
    }
    case 8: {  // a run pasted on top of a spread, as the clipboard's copies go in
      const std::size_t n = list_of(d, parents)->size();
      if (n == 0) return;
      const doc::SpreadRef ref = parents ? doc::SpreadRef::parent_spread(b % n) : doc::SpreadRef::doc_spread(b % n);
      std::vector<base::Shared<doc::Item>> run;
      for (std::uint64_t k = 0; k < a % 4 + 1; ++k)
        run.emplace_back(k % 2 == 0 ? nested(d, frame(d, a + k, AutoSize::height_only), int(k % 3)) : box(d));
      ASSERT_TRUE(doc::insert_items(d, ref, std::move(run)));
      return;
    }
    case 12: {  // a top-level item restacked, as bringing it to the front or back does
      const std::size_t n = list_of(d, parents)->size();
      if (n == 0) return;
      const doc::SpreadRef ref = parents ? doc::SpreadRef::parent_spread(b % n) : doc::SpreadRef::doc_spread(b % n);
      const std::size_t count = d.spread(ref)->items.size();
      if (count < 2) return;
      const std::size_t from = a % count;
      std::vector<base::Shared<doc::Item>> lifted = d.lift_items(ref, {}, std::span(&from, 1));
      ASSERT_EQ(lifted.size(), 1u);
      const std::size_t to = b % count;
      ASSERT_TRUE(d.drop_item(ref, std::span(&to, 1), std::move(lifted.front())));
      return;
    }
    default: {  // the style sheets changed
      d.styles.make_mut().default_text_frame = "style" + std::to_string(a % 3);
      return;
    }
  }
}

// The index answers what the full walk answers, for every document and earlier value a session
// may pass: values derived from ones it has seen, earlier values coming back (undo), other
// documents, and values changed in place while nothing but the index still holds their spreads.
RC_GTEST_PROP(AutoSizeIndex, AnswersAsTheFullWalk, ()) {
  FrameIndex index;
  std::vector<doc::Document> kept{start()};
  doc::Document now = kept.front();
  const int steps = *rc::gen::inRange(1, 40);
  for (int step = 0; step < steps; ++step) {
    const int kind = *rc::gen::inRange(0, 15);
    const auto a = *rc::gen::inRange<std::uint64_t>(0, 64);
    const auto b = *rc::gen::inRange<std::uint64_t>(0, 64);
    if (kind == 9) {
      now = kept[b % kept.size()];  // an earlier value back
    } else if (kind == 10) {
      kept = {start()};  // nothing else holds the current value: the next edits may change it in place
    } else if (kind == 11) {
      now = start();  // another document
    } else if (kind == 13) {
      // Every frame of a spread switched off, then an item restacked there: a spread without frames.
      if (!now.spreads->empty()) {
        const doc::Spread& spread = *(*now.spreads)[b % now.spreads->size()];
        std::vector<ItemId> ids;
        for (const auto& top : spread.items) top->walk([&](const doc::Item& it) { ids.push_back(it.id); });
        for (const ItemId id : ids)
          now.update_item(id, [](doc::Item& it) {
            if (auto* tf = it.content.text_frame_mut()) tf->options.auto_size = AutoSize::off;
          });
        if (a % 2 == 0) kept.push_back(now);
        edit(now, 12, a & ~std::uint64_t{1}, b);
      }
    } else {
      edit(now, kind, a, b);
      if (a % 4 == 0) kept.push_back(now);
    }
    const std::size_t which = *rc::gen::inRange<std::size_t>(0, kept.size() + 1);
    const doc::Document* earlier = which < kept.size() ? &kept[which] : nullptr;
    RC_ASSERT(index.candidates(now, earlier) == candidates(now, earlier));
  }
}

// An edit on one spread walks that spread alone; a document not seen before is walked whole.
TEST(AutoSizeIndex, WalksChangedSpreadsOnly) {
  doc::Document d = start();
  for (int k = 0; k < 40; ++k) edit(d, 4, 0, 0);
  const std::size_t spreads = d.spreads->size() + d.parents->size();
  FrameIndex index;
  EXPECT_EQ(index.candidates(d, nullptr), candidates(d, nullptr));
  ASSERT_EQ(index.walked(), spreads);
  // Text typed changes no spread; a frame added changes one.
  doc::Document typed = d;
  edit(typed, 3, 1, 0);
  EXPECT_EQ(index.candidates(typed, &d), candidates(typed, &d));
  EXPECT_EQ(index.walked(), spreads);
  doc::Document added = typed;
  edit(added, 1, 0, 5);
  EXPECT_EQ(index.candidates(added, &typed), candidates(added, &typed));
  EXPECT_EQ(index.walked(), spreads + 1);
  // A spread put in front moves every other one: they are found where they went.
  doc::Document shifted = added;
  edit(shifted, 4, 0, 0);
  EXPECT_EQ(index.candidates(shifted, &added), candidates(shifted, &added));
  EXPECT_EQ(index.walked(), spreads + 2);
  EXPECT_EQ(index.candidates(start(), nullptr), candidates(start(), nullptr));
  EXPECT_EQ(index.walked(), spreads + 2 + 4);
}

// A paste onto a full spread walks what was pasted: the items kept in their places keep their
// frames without being looked into.
TEST(AutoSizeIndex, APasteWalksThePastedItems) {
  doc::Document d = start();
  for (std::uint64_t k = 0; k < 200; ++k) edit(d, 1, 2 * k, 0);  // frames and groups on spread 0
  const auto top_level = [](const doc::Document& doc) {
    std::size_t n = 0;
    for (const doc::SpreadList* list : {&*doc.spreads, &*doc.parents})
      for (const auto& spread : *list) n += spread->items.size();
    return n;
  };
  FrameIndex index;
  EXPECT_EQ(index.candidates(d, nullptr), candidates(d, nullptr));
  const std::size_t first = index.items_walked();
  EXPECT_EQ(first, top_level(d));
  doc::Document pasted = d;
  edit(pasted, 8, 2, 0);  // three items on top of spread 0
  EXPECT_EQ(index.candidates(pasted, &d), candidates(pasted, &d));
  EXPECT_EQ(index.items_walked(), first + 3);
  // An item put under the others moves every place after it: the whole spread is walked again.
  doc::Document under = pasted;
  edit(under, 1, 0, 0);
  EXPECT_EQ(index.candidates(under, &pasted), candidates(under, &pasted));
  EXPECT_EQ(index.items_walked(), first + 3 + under.spreads->front()->items.size());
  EXPECT_GT(under.spreads->front()->items.size(), 200u);
}

// On a spread without frames an edit walks the items it changed, however many the spread holds: an
// item restacked from the back to the front, a frame put among them.
TEST(AutoSizeIndex, ASpreadWithoutFramesWalksWhatTheEditChanged) {
  std::vector<std::size_t> walked;
  for (const std::size_t boxes : {400u, 4000u}) {
    doc::Document d = start();
    d.update_item(d.spreads->front()->items[1]->id, [](doc::Item& it) {
      it.content.text_frame_mut()->options.auto_size = AutoSize::off;
    });
    std::vector<base::Shared<doc::Item>> run;
    for (std::size_t k = 0; k < boxes; ++k) run.emplace_back(box(d));
    ASSERT_TRUE(doc::insert_items(d, doc::SpreadRef::doc_spread(0), std::move(run)));
    FrameIndex index;
    EXPECT_EQ(index.candidates(d, nullptr), candidates(d, nullptr));
    const std::size_t first = index.items_walked();
    doc::Document restacked = d;
    const std::size_t back = 0, front = boxes + 1;
    ASSERT_TRUE(restacked.drop_item(doc::SpreadRef::doc_spread(0), std::span(&front, 1),
                                    restacked.lift_items(doc::SpreadRef::doc_spread(0), {}, std::span(&back, 1)).at(0)));
    ASSERT_EQ(restacked.spreads->front()->items.back()->id, d.spreads->front()->items.front()->id);
    EXPECT_EQ(index.candidates(restacked, &d), candidates(restacked, &d));
    doc::Document framed = restacked;
    ASSERT_TRUE(framed.insert_item(doc::SpreadRef::doc_spread(0), frame(framed, 1, AutoSize::height_only), boxes / 2));
    const std::vector<Candidate> found = index.candidates(framed, &restacked);
    EXPECT_EQ(found, candidates(framed, &restacked));
    EXPECT_EQ(found.front().frame, framed.spreads->front()->items[boxes / 2]->id);
    walked.push_back(index.items_walked() - first);
  }
  EXPECT_EQ(walked[0], walked[1]);
  EXPECT_LT(walked[1], 100u);
}

}  // namespace
}  // namespace vt::engine::autosize
