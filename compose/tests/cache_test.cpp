#include "compose/cache.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "compose/resume.h"
#include "compose/xref.h"
#include "doc/mark_records.h"
#include "doc/pagination.h"
#include "doc/text_variable.h"
#include "geom/shapes.h"

namespace vt::compose::cache {
namespace {

using doc::ItemId;
using doc::StoryId;

constexpr StoryId k_earlier{10};
constexpr StoryId k_body{11};
constexpr StoryId k_parent_text{12};
constexpr ItemId k_earlier_frame{20}, k_frame_a{21}, k_frame_b{22}, k_wrapper{23}, k_plain{24}, k_parent_frame{25};

FrameText frame_text(ItemId id) {
  FrameText f;
  f.frame = id;
  return f;
}

doc::Item text_frame(ItemId id, StoryId story, double x) {
  doc::Item it = doc::Item::make(id, doc::LayerId{1}, doc::Shape::rectangle,
                                 geom::shapes::rectangle(geom::Rect{x, 0, x + 50, 100}));
  it.content.kind = doc::TextFrame{story, {}};
  return it;
}

doc::Item box(ItemId id, bool wraps) {
  doc::Item it = doc::Item::make(id, doc::LayerId{1}, doc::Shape::rectangle,
                                 geom::shapes::rectangle(geom::Rect{0, 150, 20, 170}));
  if (wraps) it.wrap.make_mut().mode = doc::WrapMode::bounding_box;
  return it;
}

doc::ParaFormat numbered() {
  doc::ParaFormat f;
  f.para.set<doc::ParaAttr::list_type>(doc::ListType::numbers);
  f.para.set<doc::ParaAttr::list_name>("Steps");
  return f;
}

// Two facing pages with the body story in two frames beside a wrapping and a plain item, an
// earlier story numbering a list that continues across stories, and a parent page whose frame
// shows on document pages.
doc::Document fixture() {
  doc::Document d;
  doc::Layer layer;
  layer.id = doc::LayerId{1};
  d.layers.push_back(layer);
  doc::Spread spread;
  for (int i = 0; i < 2; ++i) {
    doc::Page page;
    page.width = 100;
    page.height = 200;
    page.x = 100.0 * i;
    page.side = i == 0 ? doc::PageSide::left : doc::PageSide::right;
    spread.pages.push_back(page);
  }
  for (auto it : {text_frame(k_earlier_frame, k_earlier, 0), text_frame(k_frame_a, k_body, 0),
                  text_frame(k_frame_b, k_body, 100), box(k_wrapper, true), box(k_plain, false)}) {
    spread.items.emplace_back(std::move(it));
  }
  d.spreads.make_mut().emplace_back(std::move(spread));
  doc::Spread parent;
  parent.parent = doc::ParentInfo{.prefix = "A", .name = "Parent", .based_on = std::nullopt};
  parent.pages = d.spreads->front()->pages;
  parent.items.emplace_back(text_frame(k_parent_frame, k_parent_text, 0));
  d.parents.make_mut().emplace_back(std::move(parent));
  doc::Section section;
  d.sections.push_back(section);
  d.settings.lists.push_back(doc::NumberedList{.name = "Steps", .continue_across_stories = true});

  auto add = [&](StoryId id, std::string_view text, const doc::ParaFormat& format, ItemId frame) {
    doc::Story s = doc::Story::with_text(id, text, format);
    s.frames = {frame};
    d.stories.make_mut().emplace(id, std::move(s));
  };
  add(k_earlier, "One\nTwo", numbered(), k_earlier_frame);
  add(k_body, "Body text of the story.", doc::ParaFormat{}, k_frame_a);
  d.stories.make_mut().at(k_body).make_mut().frames.push_back(k_frame_b);
  add(k_parent_text, "Parent text", doc::ParaFormat{}, k_parent_frame);
  d.next_id = 100;
  return d;
}

// A composer that counts its calls and records what it was asked.
struct CountingComposer {
  std::atomic<int> calls{0};
  std::vector<ComposeOptions> seen;
  std::mutex lock;

  Seams seams() {
    Seams s;
    s.compose_among = [this](const doc::Document& d, StoryId id, const ComposeOptions& o,
                             std::span<const SharedComposition>) {
      ++calls;
      {
        std::lock_guard g(lock);
        seen.push_back(o);
      }
      ComposedStory c;
      c.story = id;
      const doc::Story* story = d.story(id);
      c.revision = story->rev;
      c.text_len = story->len();
      for (ItemId f : story->frames) c.frames.push_back(frame_text(f));
      return c;
    };
    return s;
  }
};

TEST(Cache, AHitIsTheSamePointer) {
  CountingComposer composer;
  Cache cache(composer.seams());
  const doc::Document d = fixture();
  SharedComposition a = cache.get(d, k_body, ShownOn::none());
  SharedComposition b = cache.get(d, k_body, ShownOn::none());
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(composer.calls, 1);
  // A copy of the document shares every value, so it hits too.
  const doc::Document copy = d;
  EXPECT_EQ(cache.get(copy, k_body, ShownOn::none()).get(), a.get());
  EXPECT_EQ(composer.calls, 1);
}

TEST(Cache, MissingStoryComposesEmptyWithoutTheCache) {
  CountingComposer composer;
  Cache cache(composer.seams());
  const doc::Document d = fixture();
  SharedComposition c = cache.get(d, StoryId{999}, ShownOn::none());
  EXPECT_EQ(c->story, StoryId{999});
  EXPECT_TRUE(c->frames.empty());
  EXPECT_EQ(composer.calls, 0);
  EXPECT_EQ(cache.entry_count(), 0u);
}

struct SignatureCase {
  const char* what;
  std::function<void(doc::Document&)> edit;
  bool recomposes;
};

TEST(Cache, ComposesAgainExactlyWhenAnInputChanged) {
  const SignatureCase cases[] = {
      {"story edited", [](doc::Document& d) { d.story_mut(k_body)->insert(0, "x"); }, true},
      {"wrapping item moved", [](doc::Document& d) { d.item_mut(k_wrapper)->xf = geom::Affine::translate({5, 0}); }, true},
      {"plain item moved", [](doc::Document& d) { d.item_mut(k_plain)->xf = geom::Affine::translate({5, 0}); }, false},
      // The spread's wrapping items are found once per spread value: these make another value.
      {"plain item set to wrap", [](doc::Document& d) { d.item_mut(k_plain)->wrap.make_mut().mode = doc::WrapMode::bounding_box; }, true},
      {"wrap turned off", [](doc::Document& d) { d.item_mut(k_wrapper)->wrap.make_mut().mode = doc::WrapMode::none; }, true},
      {"frame moved", [](doc::Document& d) { d.item_mut(k_frame_b)->xf = geom::Affine::translate({0, 5}); }, true},
      {"page resized", [](doc::Document& d) { d.spread_mut(0).pages[1].height = 300; }, true},
      {"wrap layer hidden", [](doc::Document& d) { d.layers[0].visible = false; }, true},
      {"condition hidden that the text does not carry",
       [](doc::Document& d) { d.conditions.push_back({.name = "C", .color = {}, .visible = false}); }, false},
      {"visible condition added", [](doc::Document& d) { d.conditions.push_back({.name = "C", .color = {}, .visible = true}); }, false},
      {"glyph fallback", [](doc::Document& d) { d.settings.glyph_fallback = !d.settings.glyph_fallback; }, true},
      {"list numbered before the story", [](doc::Document& d) { d.story_mut(k_earlier)->insert(7, "\nThree"); }, true},
      {"earlier story edited, numbering kept", [](doc::Document& d) { d.story_mut(k_earlier)->insert(1, "n"); }, false},
      {"section start", [](doc::Document& d) { d.sections[0].start_number = 5; }, true},
      {"superscript size", [](doc::Document& d) { d.settings.advanced_type.superscript_size = 60; }, true},
      {"baseline grid", [](doc::Document& d) { d.settings.baseline_grid.increment = 14; }, true},
      {"hyphenation exception", [](doc::Document& d) { d.hyphenation_exceptions.mut().push_back("ta~ble"); }, true},
      {"document title", [](doc::Document& d) { d.title = "Other"; }, false},
      {"parent-page story edited", [](doc::Document& d) { d.story_mut(k_parent_text)->insert(0, "x"); }, false},
  };
  for (const SignatureCase& c : cases) {
    SCOPED_TRACE(c.what);
    CountingComposer composer;
    Cache cache(composer.seams());
    const doc::Document before = fixture();
    SharedComposition first = cache.get(before, k_body, ShownOn::none());
    doc::Document after = before;
    c.edit(after);
    SharedComposition second = cache.get(after, k_body, ShownOn::none());
    EXPECT_EQ(composer.calls, c.recomposes ? 2 : 1);
    EXPECT_EQ(second.get() == first.get(), !c.recomposes);
  }
}

// A condition shown or hidden composes again the stories whose text (its own, a footnote's) or a
// style carries it, and no other.
TEST(Cache, ShowingOrHidingAConditionComposesTheStoriesCarryingIt) {
  doc::Document base = fixture();
  doc::Story& body = *base.story_mut(k_body);
  body.format_chars(0, 2, [](doc::CharFormat& f) { f.over.set_conditions({"Own", "Also"}); });
  const std::uint64_t note = *body.insert_note(1, "note", doc::ParaFormat{});
  body.note_mut(note)->format_chars(0, 2, [](doc::CharFormat& f) { f.over.set_conditions({"InNote"}); });
  base.conditions = {{.name = "Own", .color = {}, .visible = true},
                     {.name = "Also", .color = {}, .visible = true},
                     {.name = "InNote", .color = {}, .visible = true},
                     {.name = "Other", .color = {}, .visible = true},
                     {.name = "ByStyle", .color = {}, .visible = true}};
  // A style no text is set in yet: whatever text takes it later carries the condition.
  doc::CharacterStyle style{.name = "Marked", .based_on = {}, .chars = {}, .shortcut = {}};
  style.chars.set_conditions({"ByStyle"});
  base.styles.make_mut().character = {style};
  struct Case {
    const char* what;
    std::function<void(doc::Document&)> edit;
    bool body, earlier;  // which stories compose again
  };
  const auto hide = [](std::size_t i) { return [i](doc::Document& d) { d.conditions[i].visible = false; }; };
  const Case cases[] = {
      {"its own text's", hide(0), true, false},
      {"a footnote's", hide(2), true, false},
      {"one no text carries", hide(3), false, false},
      {"a colour", [](doc::Document& d) { d.conditions[0].color = {1, 2, 3}; }, false, false},
      {"a shown one of a name already hidden",
       [](doc::Document& d) { d.conditions.push_back({.name = "Other", .color = {}, .visible = true}); }, false, false},
      {"a hidden one of a name the text carries",
       [](doc::Document& d) { d.conditions.push_back({.name = "Own", .color = {}, .visible = false}); }, true, false},
      {"one a character style sets", hide(4), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const doc::Document before = base;
    CountingComposer composer;
    Cache cache(composer.seams());
    (void)cache.get(before, k_body, ShownOn::none());
    (void)cache.get(before, k_earlier, ShownOn::none());
    doc::Document after = before;
    c.edit(after);
    const int was = composer.calls;
    (void)cache.get(after, k_body, ShownOn::none());
    EXPECT_EQ(composer.calls - was, c.body ? 1 : 0);
    (void)cache.get(after, k_earlier, ShownOn::none());
    EXPECT_EQ(composer.calls - was, (c.body ? 1 : 0) + (c.earlier ? 1 : 0));
    // What the repaint asks: the composition stored for the value before, not the new one.
    if (c.body) {
      EXPECT_NE(cache.composed_for(before, k_body), cache.composed_for(after, k_body));
    }
  }
}

// [SECTION] Compositions found current for an engine revision

// A composer whose result shows where the wrapping item stands for the stories on its spread (the
// parent page's story is not), so that a stale answer is seen.
Seams wrap_sensitive_seams() {
  Seams s;
  s.compose_among = [](const doc::Document& d, StoryId id, const ComposeOptions&,
                       std::span<const SharedComposition>) {
    ComposedStory c;
    c.story = id;
    const doc::Story* story = d.story(id);
    const doc::Item* wrapper = id != k_parent_text ? d.item(k_wrapper) : nullptr;
    c.revision = story->rev * 1'000'003 + (wrapper ? static_cast<std::uint64_t>(wrapper->xf.e) : 0);
    c.text_len = story->len();
    for (ItemId f : story->frames) c.frames.push_back(frame_text(f));
    return c;
  };
  return s;
}

bool same_composition(const ComposedStory& a, const ComposedStory& b) {
  if (a.story != b.story || a.revision != b.revision || a.text_len != b.text_len ||
      a.frames.size() != b.frames.size())
    return false;
  for (std::size_t i = 0; i < a.frames.size(); ++i)
    if (a.frames[i].frame != b.frames[i].frame) return false;
  return true;
}

TEST(Cache, AnUnchangedRevisionIsAnsweredWithoutASignature) {
  Cache cache(wrap_sensitive_seams());
  base::Shared<doc::Document> d(fixture());
  const std::uint64_t before = cache.counts().signatures;
  const SharedComposition first = cache.get_current(d, 7, k_body, ShownOn::none());
  const std::uint64_t walked = cache.counts().signatures;
  EXPECT_GT(walked, before);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.get_current(d, 7, k_body, ShownOn::none()).get(), first.get());
  EXPECT_EQ(cache.counts().signatures, walked);
  // Another revision of the same value, or the same revision of another value, is checked again.
  (void)cache.get_current(d, 8, k_body, ShownOn::none());
  EXPECT_EQ(cache.counts().signatures, walked + 1);
  base::Shared<doc::Document> copy(*d);
  EXPECT_EQ(cache.get_current(copy, 8, k_body, ShownOn::none()).get(), first.get());
  EXPECT_EQ(cache.counts().signatures, walked + 2);
  // Revision 0 is no revision.
  (void)cache.get_current(d, 0, k_body, ShownOn::none());
  (void)cache.get_current(d, 0, k_body, ShownOn::none());
  EXPECT_EQ(cache.counts().signatures, walked + 4);
}

// A story showing a running header depends on every story; through `get_current` the document's
// part of its signature is worked out once per value and revision, and still tells apart another
// value under the same revision and the same value under another.
TEST(Cache, ARunningHeaderStoryFollowsOtherStoriesThroughRevisions) {
  CountingComposer composer;
  Cache cache(composer.seams());
  doc::Document first = fixture();
  first.text_variables = base::Shared<doc::TextVariableList>(doc::TextVariableList{
      doc::TextVariable::make("Head", doc::var_kind::RunningHeader{"Heading", doc::Use::first_on_page, false})});
  first.story_mut(k_body)->insert_raw(0, doc::MarkedText{"\uE100"});
  const base::Shared<doc::Document> a(first);
  (void)cache.get_current(a, 5, k_body, ShownOn::none());
  const int composed = composer.calls;
  (void)cache.get_current(a, 5, k_body, ShownOn::none());
  EXPECT_EQ(composer.calls, composed);
  // Another story edited: a new value, under a new revision and under the same one.
  doc::Document edited = *a;
  edited.story_mut(k_earlier)->insert(0, "x");
  const base::Shared<doc::Document> b(edited);
  (void)cache.get_current(b, 6, k_body, ShownOn::none());
  EXPECT_EQ(composer.calls, composed + 1);
  doc::Document again = *b;
  again.story_mut(k_earlier)->insert(0, "y");
  const base::Shared<doc::Document> c(again);
  (void)cache.get_current(c, 6, k_body, ShownOn::none());
  EXPECT_EQ(composer.calls, composed + 2);
  // Undo: the first value with its revision gives its own composition back.
  (void)cache.get_current(a, 5, k_body, ShownOn::none());
  EXPECT_EQ(composer.calls, composed + 2);
}

// A composer whose compositions show the document's page count, walked afresh each time, as a
// last-page-number variable would (kept where the overset position goes).
Seams page_count_seams() {
  Seams s;
  s.compose_among = [](const doc::Document& d, StoryId id, const ComposeOptions&, std::span<const SharedComposition>) {
    ComposedStory c;
    c.story = id;
    const doc::Story* story = d.story(id);
    c.revision = story->rev;
    c.text_len = story->len();
    c.overset = d.page_count();
    for (ItemId f : story->frames) c.frames.push_back(frame_text(f));
    return c;
  };
  return s;
}

// The fixture with the body and parent stories showing the last page number.
doc::Document last_page_fixture() {
  doc::Document d = fixture();
  d.text_variables = base::Shared<doc::TextVariableList>(
      doc::TextVariableList{doc::TextVariable::make("Last", doc::var_kind::LastPageNumber{})});
  d.story_mut(k_body)->insert_raw(0, doc::MarkedText{"\uE100"});
  d.story_mut(k_parent_text)->insert_raw(0, doc::MarkedText{"\uE100"});
  return d;
}

// Stories showing the last page number: through `get_current` the page count is walked once per
// document value and revision, however many such stories compose.
TEST(Cache, ThePageCountIsWalkedOncePerValueAndRevision) {
  Cache cache(page_count_seams());
  const base::Shared<doc::Document> d(last_page_fixture());
  (void)cache.get_current(d, 3, k_body, ShownOn::none());
  (void)cache.get_current(d, 3, k_parent_text, ShownOn::none());
  EXPECT_EQ(cache.counts().page_counts, 1u);
  (void)cache.get_current(d, 4, k_body, ShownOn::none());
  EXPECT_EQ(cache.counts().page_counts, 2u);
  // Outside `get_current` nothing is kept.
  (void)cache.get(*d, k_body, ShownOn::none());
  EXPECT_EQ(cache.counts().page_counts, 2u);
}

// Page inserts, moves and deletes, values changed in place under a new revision, and undo to an
// earlier value with its revision: a story showing the page count always shows the fresh count.
// Only pages holding no items are deleted, so that the stories keep their frames.
RC_GTEST_PROP(Cache, APageCountStoryFollowsPageInsertsMovesDeletesAndUndo, ()) {
  Cache cache(page_count_seams());
  base::Shared<doc::Document> doc(last_page_fixture());
  std::uint64_t revision = 1, next_revision = 2;
  std::vector<std::pair<base::Shared<doc::Document>, std::uint64_t>> history{{doc, revision}};
  const auto check = [&] {
    for (const StoryId id : {k_body, k_parent_text}) {
      const SharedComposition got = cache.get_current(doc, revision, id, ShownOn::none());
      RC_ASSERT(got->overset == std::optional<std::uint64_t>(doc->page_count()));
    }
  };
  check();
  const auto steps = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 5));
  for (const int step : steps) {
    const std::size_t n = doc->page_count();
    const auto page = [&] { return *rc::gen::inRange<std::size_t>(0, n); };
    if (step == 4) {  // undo
      const std::size_t back = *rc::gen::inRange<std::size_t>(0, history.size());
      doc = history[back].first;
      revision = history[back].second;
    } else {
      const bool in_place = *rc::gen::arbitrary<bool>();
      if (in_place) history.clear();
      base::Shared<doc::Document> next = in_place ? std::move(doc) : base::Shared<doc::Document>(*doc);
      doc::Document& d = next.make_mut();
      if (step == 0) {
        (void)doc::insert_pages(d, page(), *rc::gen::inRange<std::size_t>(1, 4), std::nullopt);
      } else if (step == 1) {
        (void)doc::move_page(d, page(), page());
      } else if (const std::size_t gone = page(); !doc::page_has_items(d, gone)) {
        RC_ASSERT(doc::delete_pages(d, std::vector<std::size_t>{gone}).has_value());
      }
      doc = next;
      revision = next_revision++;
      history.emplace_back(doc, revision);
    }
    check();
  }
}

// Against a cache that sees each value for the first time: edits with new revisions, values
// changed in place under a new revision at the same address, an older value brought back with
// its revision (undo), and a value given an old revision number.
RC_GTEST_PROP(Cache, AnswersForARevisionEqualAFreshComposition, ()) {
  Cache cache(wrap_sensitive_seams());
  std::vector<std::pair<base::Shared<doc::Document>, std::uint64_t>> history{
      {base::Shared<doc::Document>(fixture()), 1}};
  std::uint64_t next_revision = 2;
  base::Shared<doc::Document> doc = history.back().first;
  std::uint64_t revision = 1;
  const std::vector<StoryId> stories{k_body, k_earlier, k_parent_text};
  const auto check_all = [&] {
    for (const StoryId id : stories) {
      const SharedComposition got = cache.get_current(doc, revision, id, ShownOn::none());
      Cache fresh(wrap_sensitive_seams());
      const SharedComposition expected = fresh.get(*doc, id, ShownOn::none());
      RC_ASSERT(same_composition(*got, *expected));
    }
  };
  check_all();
  const auto steps = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 6));
  for (const int step : steps) {
    switch (step) {
      case 0: {  // an edit: a new value and revision
        doc::Document next = *doc;
        next.story_mut(*rc::gen::elementOf(stories))->insert(0, "x");
        doc = base::Shared<doc::Document>(std::move(next));
        revision = next_revision++;
        history.emplace_back(doc, revision);
        break;
      }
      case 1: {  // the wrapping item moved: the body's words change, its own story does not
        doc::Document next = *doc;
        next.item_mut(k_wrapper)->xf = geom::Affine::translate({double(*rc::gen::inRange(1, 50)), 0});
        doc = base::Shared<doc::Document>(std::move(next));
        revision = next_revision++;
        history.emplace_back(doc, revision);
        break;
      }
      case 2: {  // changed in place (the cache holds no strong reference) under a new revision
        history.clear();
        doc.make_mut().item_mut(k_wrapper)->xf =
            geom::Affine::translate({double(*rc::gen::inRange(51, 99)), 0});
        revision = next_revision++;
        history.emplace_back(doc, revision);
        break;
      }
      case 3: {  // undo: an earlier value with its own revision
        const std::size_t back = *rc::gen::inRange<std::size_t>(0, history.size());
        doc = history[back].first;
        revision = history[back].second;
        break;
      }
      case 4: {  // another value under a number already used
        doc::Document next = *doc;
        next.story_mut(k_body)->insert(0, "y");
        doc = base::Shared<doc::Document>(std::move(next));
        history.emplace_back(doc, revision);
        break;
      }
      default:
        break;
    }
    check_all();
  }
  // Asked again with nothing changed: no signature at all.
  const std::uint64_t walked = cache.counts().signatures;
  for (const StoryId id : stories) (void)cache.get_current(doc, revision, id, ShownOn::none());
  RC_ASSERT(cache.counts().signatures == walked);
}

TEST(Cache, ParentPageFrameOnTwoPagesMakesTwoEntries) {
  CountingComposer composer;
  Cache cache(composer.seams());
  const doc::Document d = fixture();
  SharedComposition on0 = cache.get(d, k_parent_text, ShownOn::page(0));
  SharedComposition on1 = cache.get(d, k_parent_text, ShownOn::page(1));
  EXPECT_NE(on0.get(), on1.get());
  EXPECT_EQ(cache.entry_count(), 2u);
  EXPECT_EQ(cache.get(d, k_parent_text, ShownOn::page(0)).get(), on0.get());
  ASSERT_EQ(composer.seen.size(), 2u);
  EXPECT_EQ(composer.seen[0].page_name, "1");
  EXPECT_EQ(composer.seen[1].page_name, "2");
  EXPECT_EQ(composer.seen[1].page, 1u);
  // On its parent spread it is a third composition.
  EXPECT_NE(cache.get(d, k_parent_text, ShownOn::parent(0)).get(), on0.get());
  EXPECT_EQ(composer.calls, 3);
}

TEST(Cache, ComposedForFindsThePreviousCompositionOfAnOldDocument) {
  CountingComposer composer;
  Cache cache(composer.seams());
  const doc::Document old_doc = fixture();
  SharedComposition old_c = cache.get(old_doc, k_body, ShownOn::none());
  doc::Document new_doc = old_doc;
  new_doc.story_mut(k_body)->insert(0, "New. ");
  EXPECT_EQ(cache.composed_for(new_doc, k_body), nullptr);
  SharedComposition new_c = cache.get(new_doc, k_body, ShownOn::none());
  EXPECT_EQ(cache.composed_for(old_doc, k_body).get(), old_c.get());
  EXPECT_EQ(cache.composed_for(new_doc, k_body).get(), new_c.get());
  EXPECT_EQ(cache.composed_for(new_doc, StoryId{999}), nullptr);
  // Compositions for a page are not the story's own and leave `previous` alone.
  doc::Document third = new_doc;
  third.story_mut(k_body)->insert(0, "x");
  (void)cache.get(third, k_body, ShownOn::page(0));
  EXPECT_EQ(cache.composed_for(old_doc, k_body).get(), old_c.get());
}

ComposedStory three_frames() {
  ComposedStory s;
  s.styles.resize(2);
  for (std::uint64_t f : {1, 2, 3}) {
    FrameText t;
    t.frame = ItemId{f};
    Line l;
    l.start = 0;
    l.end = 5;
    l.baseline = 12;
    std::vector<PlacedGlyph> glyphs(3);
    for (std::size_t i = 0; i < 3; ++i) glyphs[i].x = 5.0 * i;
    l.glyphs = std::move(glyphs);
    t.lines.push_back(l);
    s.frames.push_back(t);
  }
  return s;
}

TEST(Cache, ChangedFramesListsWhatDrawsDifferently) {
  struct Case {
    const char* what;
    std::function<void(ComposedStory&)> edit;
    std::vector<ItemId> changed;
  };
  const Case cases[] = {
      {"nothing", [](ComposedStory&) {}, {}},
      {"frame unshared, equal", [](ComposedStory& s) { (void)s.frames.mut(1); }, {}},
      {"glyphs unshared, equal", [](ComposedStory& s) { (void)s.frames.mut(1).lines[0].glyphs.mut(); }, {}},
      {"text moved with the frame", [](ComposedStory& s) { resume::shift(s.frames.mut(1), 3, 0); }, {}},
      {"text moved within the frame",
       [](ComposedStory& s) {
         FrameText& f = s.frames.mut(1);
         resume::shift(f, 3, 0);
         f.start -= 3;
       },
       {ItemId{2}}},
      {"glyph moved within 1e-9", [](ComposedStory& s) { s.frames.mut(1).lines[0].glyphs.mut()[2].x += 5e-10; }, {}},
      {"glyph moved", [](ComposedStory& s) { s.frames.mut(1).lines[0].glyphs.mut()[2].x += 2e-9; }, {ItemId{2}}},
      {"glyph id", [](ComposedStory& s) { s.frames.mut(0).lines[0].glyphs.mut()[0].glyph = 7; }, {ItemId{1}}},
      {"glyph style", [](ComposedStory& s) { s.frames.mut(2).lines[0].glyphs.mut()[0].style = 1; }, {ItemId{3}}},
      {"baseline", [](ComposedStory& s) { s.frames.mut(2).lines[0].baseline = 13; }, {ItemId{3}}},
      {"line end", [](ComposedStory& s) { s.frames.mut(0).lines[0].end = 4; }, {ItemId{1}}},
      {"line added", [](ComposedStory& s) { s.frames.mut(1).lines.emplace_back(); }, {ItemId{2}}},
      {"decoration", [](ComposedStory& s) { s.frames.mut(1).decos.emplace_back(); }, {ItemId{2}}},
      {"run styles", [](ComposedStory& s) { s.styles[1].fill = "Red"; }, {ItemId{1}, ItemId{2}, ItemId{3}}},
      {"table fragment", [](ComposedStory& s) { s.frames.mut(2).tables.emplace_back(); }, {ItemId{3}}},
      {"frame removed", [](ComposedStory& s) { s.frames.erase(s.frames.begin()); }, {ItemId{1}}},
      {"frame added", [](ComposedStory& s) { s.frames.push_back(frame_text(ItemId{9})); }, {ItemId{9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ComposedStory old_one = three_frames();
    ComposedStory new_one = old_one;
    c.edit(new_one);
    EXPECT_EQ(Cache::changed_frames(old_one, new_one), c.changed);
  }
  // A frame holding a table is listed even when nothing changed.
  ComposedStory with_table = three_frames();
  with_table.frames.mut(0).tables.emplace_back();
  EXPECT_EQ(Cache::changed_frames(with_table, with_table), std::vector<ItemId>{ItemId{1}});
}

// An undo or a redo hands the cache a value it composed before: the key's last few values are
// found again without composing, back to `k_earlier_values` before its newest, and no further.
TEST(Cache, ValuesComposedBeforeAreFoundAgainUpToTheKeptCount) {
  for (const std::size_t back : {k_earlier_values, k_earlier_values + 1}) {
    SCOPED_TRACE(back);
    CountingComposer composer;
    Cache cache(composer.seams());
    std::vector<doc::Document> values{fixture()};
    for (std::size_t k = 0; k < back; ++k) {
      values.push_back(values.back());
      values.back().story_mut(k_body)->insert(0, "x");
    }
    std::vector<const ComposedStory*> made;
    for (const doc::Document& d : values) made.push_back(cache.get(d, k_body, ShownOn::none()).get());
    const int composed = composer.calls;
    ASSERT_EQ(composed, static_cast<int>(values.size()));
    const bool kept = back <= k_earlier_values;
    const SharedComposition first = cache.get(values.front(), k_body, ShownOn::none());
    EXPECT_EQ(composer.calls, composed + (kept ? 0 : 1));
    if (kept) {
      EXPECT_EQ(first.get(), made.front());
    }
    // And forward again, as a redo does: the newest is one of the key's earlier values now.
    EXPECT_EQ(cache.get(values.back(), k_body, ShownOn::none()).get(), made.back());
    EXPECT_EQ(composer.calls, composed + (kept ? 0 : 1));
    EXPECT_EQ(cache.composed_for(values.front(), k_body).get(), first.get());
  }
}

// Parent-spread places beyond the document's parents add no words: one key each, and every entry
// holds as much as the next.
TEST(Cache, EvictsTheLeastRecentlyUsedOnlyAboveItsMemoryBudget) {
  const doc::Document d = fixture();
  const auto place = [](std::uint64_t i) { return ShownOn::parent(1000 + i); };
  std::size_t one = 0;
  {
    CountingComposer composer;
    Cache cache(composer.seams());
    (void)cache.get(d, k_body, place(0));
    one = cache.held_bytes();
    (void)cache.get(d, k_body, place(1));
    ASSERT_GT(one, 0u);
    ASSERT_EQ(cache.held_bytes(), 2 * one);
  }
  for (const std::size_t budget : {9 * one, 9 * one - 1}) {
    CountingComposer composer;
    Cache cache(composer.seams());
    cache.set_memory_budget(budget);
    for (std::uint64_t i = 0; i < 9; ++i) (void)cache.get(d, k_body, place(i));
    const bool over = budget < 9 * one;
    // Over the budget the oldest go until three quarters of it are held: 6.75 entries' worth.
    EXPECT_EQ(cache.entry_count(), over ? 6u : 9u) << budget;
    EXPECT_EQ(cache.held_bytes(), cache.entry_count() * one);
    const int before = composer.calls;
    (void)cache.get(d, k_body, place(8));
    (void)cache.get(d, k_body, place(3));
    EXPECT_EQ(composer.calls, before);
    (void)cache.get(d, k_body, place(2));
    EXPECT_EQ(composer.calls, before + (over ? 1 : 0));
  }
}

TEST(Cache, ADocumentOfThousandsOfStoriesIsComposedOnce) {
  CountingComposer composer;
  Cache cache(composer.seams());
  const doc::Document d = fixture();
  for (int round = 0; round < 2; ++round)
    for (std::uint64_t i = 0; i < 6000; ++i) (void)cache.get(d, k_body, ShownOn::parent(1000 + i));
  EXPECT_EQ(composer.calls, 6000);
  EXPECT_EQ(cache.entry_count(), 6000u);
}

TEST(Cache, TwoThreadsComposeOneKeyAtOnceAndTheLaterInsertWins) {
  std::mutex m;
  std::condition_variable cv;
  int inside = 0;
  bool met = false;
  std::atomic<int> calls{0};
  Seams seams;
  seams.compose_among = [&](const doc::Document&, StoryId id, const ComposeOptions&, std::span<const SharedComposition>) {
    ++calls;
    std::unique_lock lock(m);
    ++inside;
    cv.notify_all();
    // Both threads must be composing at the same time: the cache holds no lock meanwhile.
    if (cv.wait_for(lock, std::chrono::seconds(20), [&] { return inside == 2; })) met = true;
    ComposedStory c;
    c.story = id;
    return c;
  };
  Cache cache(std::move(seams));
  const doc::Document d = fixture();
  SharedComposition r1, r2;
  std::thread t1([&] { r1 = cache.get(d, k_body, ShownOn::none()); });
  std::thread t2([&] { r2 = cache.get(d, k_body, ShownOn::none()); });
  t1.join();
  t2.join();
  EXPECT_TRUE(met);
  EXPECT_EQ(calls, 2);
  EXPECT_NE(r1.get(), r2.get());
  SharedComposition kept = cache.get(d, k_body, ShownOn::none());
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(kept.get() == r1.get() || kept.get() == r2.get());
  EXPECT_EQ(cache.entry_count(), 1u);
}

TEST(Cache, PlacementsReenterTheCacheOneLevelDeeperUpToEight) {
  CountingComposer composer;
  Seams seams = composer.seams();
  std::vector<std::uint32_t> depths;
  seams.placements = [&](const doc::Document& d, StoryId, Cache& c, std::uint32_t depth) {
    depths.push_back(depth);
    // The host is composed through the same cache while the signature is being built.
    (void)c.get_with(d, k_parent_text, ShownOn::none(), true, depth);
    return std::vector<Placement>{{.frame = k_frame_a, .spread = doc::SpreadRef::doc_spread(0), .xf = {}}};
  };
  Cache cache(std::move(seams));
  const doc::Document d = fixture();
  (void)cache.get(d, k_body, ShownOn::none());
  // Depths 1 to 8 asked, the host at depth 8 taking no placements.
  ASSERT_EQ(depths.size(), 8u);
  for (std::uint32_t i = 0; i < depths.size(); ++i) EXPECT_EQ(depths[i], i + 1);
}

TEST(Cache, NeighboursJoinTheSignatureAndAreComposedWithoutTheirOwn) {
  CountingComposer composer;
  Seams seams = composer.seams();
  std::vector<std::size_t> neighbour_counts;
  auto compose = seams.compose_among;
  seams.compose_among = [&, compose](const doc::Document& d, StoryId id, const ComposeOptions& o,
                                     std::span<const SharedComposition> n) {
    neighbour_counts.push_back(n.size());
    return compose(d, id, o, n);
  };
  seams.neighbours = [](const doc::Document&, StoryId id) {
    return id == k_body ? std::vector<StoryId>{k_earlier, StoryId{999}} : std::vector<StoryId>{};
  };
  Cache cache(std::move(seams));
  const doc::Document d = fixture();
  SharedComposition first = cache.get(d, k_body, ShownOn::none());
  // The neighbour first (alone, no neighbours of its own), then the story among it; the missing
  // story is skipped.
  EXPECT_EQ(neighbour_counts, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(cache.entry_count(), 2u);
  // Editing the neighbour composes both again.
  doc::Document edited = d;
  edited.story_mut(k_earlier)->insert(0, "x");
  EXPECT_NE(cache.get(edited, k_body, ShownOn::none()).get(), first.get());
  EXPECT_EQ(composer.calls, 4);
}

TEST(Cache, IndexesAreRebuiltOnlyForANewDocumentSignature) {
  CountingComposer composer;
  Seams seams = composer.seams();
  int builds = 0;
  seams.xref_index = [&](const doc::Document& d, Cache& c) {
    // Builders compose through the cache: no lock may be held.
    (void)c.get(d, k_body, ShownOn::none());
    // The build count stands as the page of anchor 0.
    XrefIndex index;
    index.anchors[0] = {static_cast<std::uint64_t>(++builds), ""};
    return std::make_shared<const XrefIndex>(std::move(index));
  };
  Cache cache(std::move(seams));
  const doc::Document d = fixture();
  auto a = cache.xref_index(d);
  EXPECT_EQ(cache.xref_index(d).get(), a.get());
  EXPECT_EQ(builds, 1);
  doc::Document moved = d;
  moved.item_mut(k_plain)->xf = geom::Affine::translate({1, 0});  // a new spread value
  auto b = cache.xref_index(moved);
  EXPECT_NE(b.get(), a.get());
  EXPECT_EQ(b->page_index(0), 2u);
  doc::Document titled = moved;
  titled.title = "Other";  // not part of the document signature
  EXPECT_EQ(cache.xref_index(titled).get(), b.get());
  EXPECT_EQ(cache.running_index(d), nullptr);  // no builder given
}

TEST(Cache, AnEntryNamingTheDocumentSignatureHoldsTheValuesItNames) {
  // The document signature names every story and spread by address; were they let go, a later
  // document could reuse an address for other content and read the entry although it is stale.
  CountingComposer composer;
  Cache cache(composer.seams());
  base::Shared<doc::SpreadList> spreads;
  base::Shared<doc::StoryMap> stories;
  {
    doc::Document d = fixture();
    d.story_mut(k_body)->insert_xref(0, doc::CrossRef{.target = 1, .format = "<fullPara />"});
    spreads = d.spreads;
    stories = d.stories;
    (void)cache.get(d, k_body, ShownOn::none());
  }
  EXPECT_FALSE(spreads.is_unique());
  EXPECT_FALSE(stories.is_unique());
}

TEST(Signature, SectionsHashSeesEveryField) {
  std::vector<doc::Section> base(2);
  base[1].start = 4;
  const std::uint64_t h = sections_hash(base);
  std::vector<std::function<void(std::vector<doc::Section>&)>> edits = {
      [](auto& s) { s[0].start = 1; },          [](auto& s) { s[1].start_number = 0; },
      [](auto& s) { s[0].style = doc::NumberStyle::upper_roman; }, [](auto& s) { s[1].prefix = "A"; },
      [](auto& s) { s[1].marker = "M"; },       [](auto& s) { s[0].include_prefix = true; },
      [](auto& s) { s.pop_back(); },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    SCOPED_TRACE(i);
    auto s = base;
    edits[i](s);
    EXPECT_NE(sections_hash(s), h);
  }
  EXPECT_EQ(sections_hash(base), h);
}

}  // namespace
}  // namespace vt::compose::cache
