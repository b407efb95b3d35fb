// The frame records' memo read again after random changes of a threaded book (typing, frames moved,
// resized, reshaped or dropped from the thread, wrap items added, layers hidden, sections, the
// grid, the direction) lent the memo before: always the records, columns and blank frames read
// afresh, and taken over whole only when nothing they read changed.

#include "compose/tests/threaded_kit.h"

#include "compose/cache.h"
#include "compose/frame_thread.h"
#include "geom/shapes.h"

namespace vt::compose {
namespace {

constexpr doc::LayerId k_other_layer{2};

using cache::same_spec;

// The memo against the records, columns and blanks read afresh from the document.
bool reads_afresh(const FrameMemo& memo, const doc::Document& d) {
  const std::vector<FrameSpec> fresh = frame_specs_placed(d, k_story, {});
  if (memo.specs.size() != fresh.size() || memo.blanks.size() != fresh.size()) return false;
  const bool rtl = story_rtl(d, *d.story(k_story));
  if (memo.rtl != rtl || memo.columns != frame_columns(fresh, rtl)) return false;
  for (std::size_t f = 0; f < fresh.size(); ++f) {
    const FrameText& blank = memo.blanks[f];
    if (!same_spec(memo.specs[f], fresh[f]) || blank.frame != fresh[f].item || blank.columns != memo.columns[f] ||
        blank.vertical != fresh[f].vertical || !blank.lines.empty())
      return false;
  }
  return true;
}

// One change of the book; what it was.
std::string change(doc::Document& d) {
  const std::vector<doc::ItemId> frames = d.story(k_story)->frames;
  const doc::ItemId some = frames.empty() ? doc::ItemId{500} : *rc::gen::elementOf(frames);
  const std::string id = std::to_string(some.value);
  switch (*rc::gen::inRange(0, 11)) {
    case 0:
    case 1:
      d.stories.make_mut().at(k_story).make_mut().insert_raw(0, "e");
      return "typed";
    case 2: {
      const double dx = *rc::gen::inRange(-30, 30);
      d.update_item(some, [&](doc::Item& it) { it.xf = geom::Affine::translate({dx, 5}) * it.xf; });
      return "moved " + id;
    }
    case 3: {
      const double w = *rc::gen::inRange(60, 200);
      d.update_item(some, [&](doc::Item& it) {
        it.path = geom::shapes::rectangle({it.bounds().x0, 10, it.bounds().x0 + w, 120});
      });
      return "resized " + id;
    }
    case 4:
      d.update_item(some, [](doc::Item& it) {
        const geom::Rect b = it.bounds();
        it.path = geom::shapes::ellipse(b);
        it.shape = doc::Shape::oval;
      });
      return "made " + id + " an oval";
    case 5: {
      // A wrapping box on the other layer, on one spread.
      const std::size_t s = *rc::gen::inRange<std::size_t>(0, d.spreads->size());
      const double x = d.spreads.get()[s]->pages.front().x + *rc::gen::inRange(0, 150);
      doc::Item box = doc::Item::make(doc::ItemId{900 + d.spreads.get()[s]->items.size()}, k_other_layer,
                                      doc::Shape::rectangle, geom::shapes::rectangle({x, 40, x + 40, 80}));
      box.wrap.make_mut().mode = doc::WrapMode::bounding_box;
      d.spread_mut(s).items.emplace_back(std::move(box));
      return "wrap box on spread " + std::to_string(s);
    }
    case 6:
      d.layers.back().visible = !d.layers.back().visible;
      return "other layer shown " + std::to_string(d.layers.back().visible);
    case 7: {
      doc::Section s;
      s.start = *rc::gen::inRange<std::uint64_t>(0, d.page_count() + 1);
      s.marker = *rc::gen::element<std::string>("", "Ch", "Part");
      s.prefix = "A-";
      s.include_prefix = *rc::gen::arbitrary<bool>();
      d.sections.push_back(s);
      return "section from page " + std::to_string(s.start);
    }
    case 8:
      d.settings.baseline_grid.increment = *rc::gen::element(12.0, 14.0, 0.0);
      d.settings.baseline_grid.start = *rc::gen::element(36.0, 20.0);
      return "grid " + std::to_string(d.settings.baseline_grid.increment);
    case 9: {
      doc::Story& s = d.stories.make_mut().at(k_story).make_mut();
      if (*rc::gen::arbitrary<bool>() && s.frames.size() > 1) {
        s.frames.erase(s.frames.begin() + static_cast<std::ptrdiff_t>(*rc::gen::inRange<std::size_t>(0, s.frames.size())));
        return "dropped a frame from the thread";
      }
      s.vertical = !s.vertical;
      return "vertical " + std::to_string(s.vertical);
    }
    default: {
      doc::Story& s = d.stories.make_mut().at(k_story).make_mut();
      doc::ParaFormat f = s.para_format(0);
      const bool rtl = f.para.direction() && *f.para.direction() == doc::TextDirection::right_to_left;
      f.para.set_direction(rtl ? doc::TextDirection::left_to_right : doc::TextDirection::right_to_left);
      s.set_para_format(0, f);
      return "first paragraph's direction turned";
    }
  }
}

RC_GTEST_PROP(FrameMemoProperty, ReadsAsTheRecordsReadAfresh, ()) {
  const auto n = *rc::gen::inRange<std::size_t>(2, 14);
  std::vector<Para> ps;
  for (std::size_t i = 0; i < 6; ++i) ps.push_back(Para{words(10)});
  doc::Document d = threaded(story_of(ps), n, *rc::gen::arbitrary<bool>());
  doc::Layer other;
  other.id = k_other_layer;
  d.layers.push_back(other);
  std::vector<doc::Document> history{d};
  std::shared_ptr<const FrameMemo> memo = frame_memo(d, k_story, {}, nullptr);
  RC_ASSERT(memo != nullptr);
  RC_ASSERT(reads_afresh(*memo, d));
  RC_ASSERT(memo->read == memo->specs.size());
  const auto steps = *rc::gen::inRange(1, 7);
  for (int k = 0; k < steps; ++k) {
    if (history.size() > 1 && *rc::gen::inRange(0, 6) == 0) {
      d = history[*rc::gen::inRange<std::size_t>(0, history.size())];
      RC_LOG() << "back to an earlier book\n";
    } else {
      RC_LOG() << change(d) << "\n";
    }
    history.push_back(d);
    const std::shared_ptr<const FrameMemo> next = frame_memo(d, k_story, {}, memo);
    RC_ASSERT(reads_afresh(*next, d));
    RC_CLASSIFY(next == memo, "taken over whole");
    RC_CLASSIFY(next != memo && next->read < next->specs.size(), "some records taken over");
    memo = next;
  }
}

// Typing takes the memo over whole, its blank frames among it; a moved frame reads again only the
// frames of its spread; an edit of the document values every record reads reads them all.
TEST(FrameMemo, TakenOverAsFarAsItsInputsAllow) {
  std::vector<Para> ps(8, Para{words(12)});
  doc::Document d = threaded(story_of(ps), 8, false);
  const std::shared_ptr<const FrameMemo> first = frame_memo(d, k_story, {}, nullptr);
  ASSERT_EQ(first->specs.size(), 8u);
  EXPECT_EQ(first->read, 8u);

  doc::Document typed = edited(d, [](doc::Story& s) { s.insert_raw(3, "x"); });
  EXPECT_EQ(frame_memo(typed, k_story, {}, first), first);

  doc::Document moved = d;
  moved.update_item(doc::ItemId{502}, [](doc::Item& it) { it.xf = geom::Affine::translate({4, 0}) * it.xf; });
  const std::shared_ptr<const FrameMemo> after_move = frame_memo(moved, k_story, {}, first);
  ASSERT_NE(after_move, first);
  // Frames 502 and 503 share the second spread.
  EXPECT_EQ(after_move->read, 2u);
  EXPECT_TRUE(reads_afresh(*after_move, moved));

  doc::Document sectioned = d;
  sectioned.sections.push_back(doc::Section{});
  sectioned.sections.back().start = 2;
  EXPECT_EQ(frame_memo(sectioned, k_story, {}, first)->read, 8u);
}

}  // namespace
}  // namespace vt::compose
