/*
 * Builds documents from NewDocument settings with make_document and checks how their pages,
 * spreads, parents, layers and primary story come out. Most tests fill in a NewDocument, build it
 * and inspect the result through the page, parent and story lookups; shape_of reduces a layout to
 * its pages per spread, so a whole layout compares in one line. One test goes on to change the
 * settings of a built document, which reach the layout through the page functions called
 * afterwards.
 */
#include <gtest/gtest.h>

#include "doc/document_json.h"
#include "doc/new_document.h"
#include "doc/pagination.h"
#include "doc/parents.h"
#include "doc/threading.h"

namespace vt::doc {
namespace {

// Three facing pages starting at page 1 give {1, 2}: the first page alone, then a pair.
std::vector<std::size_t> shape_of(const Document& d) {
  std::vector<std::size_t> r;
  for (const auto& s : *d.spreads) r.push_back(s->pages.size());
  return r;
}

TEST(MakeDocumentTest, EveryPresetBuildsADocumentThatRoundTrips) {
  for (const Preset& p : presets()) {
    SCOPED_TRACE(p.name);
    NewDocument nd = *NewDocument::from_preset(p.name);
    nd.pages = 3;
    nd.primary_text_frame = true;
    const Document d = make_document(nd);
    EXPECT_EQ(d.settings.page_width, p.width);
    EXPECT_EQ(d.settings.horizontal_units, p.units);
    EXPECT_EQ(d.settings.blend_space, p.intent == Intent::print ? BlendSpace::cmyk : BlendSpace::rgb);
    const auto text = write_document(d);
    ASSERT_TRUE(text) << text.error().message();
    const auto back = read_document_text(*text);
    ASSERT_TRUE(back) << back.error().message();
    // Compares the two written texts, so a value lost in reading shows up as a difference in the
    // second write.
    EXPECT_EQ(write_document(*back), text);
  }
}

TEST(MakeDocumentTest, DefaultDocumentHasOneRightPageUnderAFacingParent) {
  const Document d = make_document(NewDocument{});
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{1}));
  EXPECT_EQ(d.page(0)->side, PageSide::right);
  const auto parent = parent_page_for(d, 0);
  ASSERT_TRUE(parent);
  // The result of parent_page_for holds an index into the parents, not an id. The parent spread
  // has both sides although the document has a single page.
  const Spread& a = *(*d.parents)[parent->parent];
  EXPECT_EQ(a.parent->label(), "A-Parent");
  ASSERT_EQ(a.pages.size(), 2u);
  EXPECT_EQ(a.pages[0].side, PageSide::left);
  EXPECT_EQ(a.pages[1].side, PageSide::right);
  ASSERT_EQ(d.layers.size(), 1u);
  EXPECT_EQ(d.layers[0].id, LayerId{1});
  EXPECT_EQ(d.layers[0].name, "Layer 1");
  EXPECT_EQ(d.layers[0].color, (std::array<std::uint8_t, 3>{43, 155, 255}));
  ASSERT_EQ(d.sections.size(), 1u);
  EXPECT_EQ(d.sections[0].start_number, 1u);
  EXPECT_FALSE(d.settings.primary_story);
  EXPECT_TRUE(d.stories->empty());
  EXPECT_NE(d.styles->para("[Basic Paragraph]"), nullptr);
}

TEST(MakeDocumentTest, PagesAreDistributedByStartPageAndFacing) {
  struct Case {
    std::uint64_t pages;
    std::uint32_t start;
    bool facing;
    std::vector<std::size_t> shape;
    std::size_t parent_pages;
  };
  // Facing layouts put odd numbers on the right, so four pages from 1 split as 1, 2-3, 4 and from
  // 2 as 2-3, 4-5. Zero pages still yield one, and start 0 lays out like start 1: five pages
  // become 1, 2-3, 4-5.
  const Case cases[] = {
      {4, 1, true, {1, 2, 1}, 2}, {4, 2, true, {2, 2}, 2}, {3, 1, false, {1, 1, 1}, 1},
      {0, 0, true, {1}, 2},       {5, 0, true, {1, 2, 2}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    NewDocument nd;
    nd.pages = c.pages;
    nd.start_page = c.start;
    nd.facing_pages = c.facing;
    const Document d = make_document(nd);
    EXPECT_EQ(shape_of(d), c.shape);
    EXPECT_EQ((*d.parents)[0]->pages.size(), c.parent_pages);
    for (std::size_t i = 0; i < d.page_count(); ++i) EXPECT_EQ(d.page(i)->parent, (*d.parents)[0]->id);
  }
}

TEST(MakeDocumentTest, PrimaryFramesThreadOneStoryThroughEveryPage) {
  NewDocument nd;
  nd.pages = 3;
  nd.columns = 2;
  nd.gutter = 8;
  nd.primary_text_frame = true;
  const Document d = make_document(nd);
  ASSERT_EQ(d.stories->size(), 1u);
  const Story& s = *d.stories->begin()->second;
  EXPECT_EQ(d.settings.primary_story, s.id);
  ASSERT_EQ(s.frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Item* f = d.item(s.frames[i]);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->is_text_frame());
    EXPECT_EQ(f->text_frame()->story, s.id);
    EXPECT_EQ(f->text_frame()->options.columns, 2u);
    EXPECT_EQ(f->text_frame()->options.gutter, 8.0);
    const auto loc = d.page_loc(i);
    const Page& page = *d.page(i);
    EXPECT_EQ(d.find(s.frames[i])->spread.index, loc->spread);
    // Pages 1 and 2 share a spread, so the spread index alone does not show which of them a frame
    // covers.
    EXPECT_EQ(f->bounds(), page.margin_rect());
  }
}

TEST(MakeDocumentTest, PageEditsFollowTheDocumentsSettings) {
  NewDocument nd;
  nd.pages = 3;
  Document d = make_document(nd);
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{1, 2}));
  d.settings.facing_pages = false;
  // Assigning the flag moves no page; this call splits the pair, turning {1, 2} into {1, 1, 1}.
  repaginate(d);
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{1, 1, 1}));
  d.settings.facing_pages = true;
  d.settings.right_to_left_binding = true;
  // No repaginate call is needed here: the insertion lays out all four pages by the changed
  // settings, so single pages pair up again.
  insert_pages(d, 2, 1, std::nullopt);
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{1, 2, 1}));
  EXPECT_EQ(d.page(1)->side, PageSide::right) << "right-to-left: even pages on the right";
  order_parent_pages(d);
  EXPECT_EQ((*d.parents)[0]->pages[0].side, PageSide::right);
}

TEST(MakeDocumentTest, WebIntentBlendsInRgb) {
  NewDocument nd;
  nd.intent = Intent::web;
  EXPECT_EQ(make_document(nd).settings.blend_space, BlendSpace::rgb);
}

}  // namespace
}  // namespace vt::doc
