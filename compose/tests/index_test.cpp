// The running-header and cross-reference indexes on hand-made compositions: a caret stand-in puts
// position p of a frame's range at y = p, and gives none for overset text.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "compose/cache.h"
#include "compose/vars.h"
#include "compose/xref.h"
#include "doc/mark_records.h"
#include "geom/shapes.h"

namespace vt::compose {
namespace {

using doc::ItemId;
using doc::StoryId;

constexpr StoryId k_body{11}, k_shows_header{12}, k_unstyled{13}, k_on_parent{14}, k_refs{15};
// The body runs through k_f1, k_f2 and k_f3 in that order; k_f4 shows the running header, k_f5 the
// cross-references, and k_parent_frame sits on the parent page. No frame is made for k_unstyled.
constexpr ItemId k_f1{21}, k_f2{22}, k_f3{23}, k_f4{24}, k_parent_frame{25}, k_f5{26};

// A text frame 50 wide, from y 10 to y 110, with x in spread coordinates. The frame's corner is
// part of the keys expected from vars::place, so moving it changes those numbers.
doc::Item frame(ItemId id, StoryId story, double x) {
  doc::Item it = doc::Item::make(id, doc::LayerId{1}, doc::Shape::rectangle,
                                 geom::shapes::rectangle(geom::Rect{x, 10, x + 50, 110}));
  it.content.kind = doc::TextFrame{story, {}};
  return it;
}

// Pages stand side by side, 100 wide, so page i covers x from 100 * i to 100 * (i + 1). A frame at
// x 120 therefore belongs to the second page of its spread.
doc::Spread spread_of(int pages) {
  doc::Spread s;
  for (int i = 0; i < pages; ++i) {
    doc::Page p;
    p.width = 100;
    p.height = 200;
    p.x = 100.0 * i;
    s.pages.push_back(p);
  }
  return s;
}

doc::ParaFormat styled(std::string style) {
  doc::ParaFormat f;
  f.style = std::move(style);
  return f;
}

doc::TextVariable variable(std::string name, doc::VarKind kind, std::string before = {}, std::string after = {}) {
  doc::TextVariable v = doc::TextVariable::make(std::move(name), std::move(kind));
  v.before = std::move(before);
  v.after = std::move(after);
  return v;
}

// Page 0 (spread 0) holds frame 1 of the body, pages 1 and 2 (spread 1) its frames 2 and 3; the
// body's last heading is overset. A parent page shows a heading too.
class Indexes : public ::testing::Test {
 protected:
  void SetUp() override {
    doc::Layer layer;
    layer.id = doc::LayerId{1};
    d_.layers.push_back(layer);
    doc::Spread first = spread_of(1);
    first.items.emplace_back(frame(k_f1, k_body, 0));
    first.items.emplace_back(frame(k_f4, k_shows_header, 50));
    first.items.emplace_back(frame(k_f5, k_refs, 50));
    doc::Spread second = spread_of(2);
    second.items.emplace_back(frame(k_f2, k_body, 0));
    second.items.emplace_back(frame(k_f3, k_body, 120));
    d_.spreads.make_mut().emplace_back(std::move(first));
    d_.spreads.make_mut().emplace_back(std::move(second));
    doc::Spread parent = spread_of(1);
    parent.parent = doc::ParentInfo{.prefix = "A", .name = "Parent", .based_on = std::nullopt};
    parent.items.emplace_back(frame(k_parent_frame, k_on_parent, 0));
    d_.parents.make_mut().emplace_back(std::move(parent));
    d_.sections.push_back(doc::Section{});
    // A variable's character refers to a position in this list: U+E100 is the first entry, U+E103
    // the fourth. vars::values returns its strings in the same order, so adding an entry in the
    // middle shifts both.
    d_.text_variables = doc::TextVariableList{
        variable("First", doc::var_kind::RunningHeader{"Heading", doc::Use::first_on_page, false}, "[", "]"),
        variable("Last", doc::var_kind::RunningHeader{"Heading", doc::Use::last_on_page, false}),
        variable("Name", doc::var_kind::RunningHeader{"Name", doc::Use::first_on_page, true}),
        variable("Custom", doc::var_kind::Custom{"hi"}, "<", ">"),
    };

    // The paragraphs all start out as headings, and the next line turns the second into plain
    // text. The tab, the line separator and the mark in the third are there so that its text needs
    // cleaning, to "Be ta x".
    doc::Story body = doc::Story::with_text(k_body, doc::MarkedText{"Alpha\nbody \nBe\tta\u2028x\uE000\nGamma\nDelta\n"}, styled("Heading"));
    body.set_para_format(1, styled("Text"));
    // Byte 11 is the line break after "body ", so the styled run lands inside that paragraph. It
    // moves the start of the third paragraph from 12 to 15.
    body.insert_with(11, "Bob", doc::CharFormat{.style = "Name", .over = {}});
    body.frames = {k_f1, k_f2, k_f3};
    anchor_gamma_ = *body.insert_anchor(body.text().find("Gamma"), "G");
    // The search runs on the text as it is now, with Gamma's mark already in it. Gamma's own
    // position stays valid, since this insertion comes after it.
    anchor_delta_ = *body.insert_anchor(body.text().find("Delta") + 1, "D");
    gamma_ = *body.anchor_pos(anchor_gamma_);
    delta_ = *body.anchor_pos(anchor_delta_) - 1;  // "D" then the anchor mark
    // Frame 1 ends after "body Bob\n", frame 2 is empty, frame 3 holds two headings; the paragraph
    // "Delta" is overset.
    const std::string text = body.text();
    add(std::move(body));
    // The text was copied before add, because body has been moved from by now. The first "Be" is
    // the start of the third paragraph.
    const std::size_t second_heading = text.find("Be");
    // With second_heading at 15 the ranges are 0 to 15, 15 to 15 and 15 to delta_, ends excluded.
    // The empty middle range leaves page 1 without a heading, so that a value has to be carried
    // over to it from page 0.
    compositions_[k_body] = composition(
        k_body, {{k_f1, 0, second_heading}, {k_f2, second_heading, second_heading}, {k_f3, second_heading, delta_}},
        delta_);

    // This story has the heading style and also shows a heading variable, so it would feed the
    // index that it reads.
    doc::Story shows = doc::Story::with_text(k_shows_header, doc::MarkedText{"\uE100 Omega"}, styled("Heading"));
    shows.frames = {k_f4};
    add(std::move(shows));
    // Offsets count bytes: U+E100 takes three in UTF-8, the space one and "Omega" five, which
    // makes 9.
    compositions_[k_shows_header] = composition(k_shows_header, {{k_f4, 0, 9}}, std::nullopt);

    doc::Story unstyled = doc::Story::with_text(k_unstyled, "Plain", styled("Text"));
    add(std::move(unstyled));

    doc::Story on_parent = doc::Story::with_text(k_on_parent, "Parent", styled("Heading"));
    on_parent.frames = {k_parent_frame};
    // Position 0 does have a caret in the parent frame, so the anchor can be missing from the
    // index only because of where that frame lies.
    ASSERT_TRUE(on_parent.insert_anchor(0, "P"));
    add(std::move(on_parent));
    compositions_[k_on_parent] = composition(k_on_parent, {{k_parent_frame, 0, 7}}, std::nullopt);

    doc::Story refs = doc::Story::with_text(k_refs, "r s t u v", styled("Text"));
    // Going from the back keeps the smaller offsets valid: a mark put in at 9 doesn't move
    // position 7. The result is one mark behind each letter.
    for (std::size_t at : {9u, 7u, 5u, 3u, 1u}) refs.insert_xref(at, doc::CrossRef{});
    // Five marks, four entries: the fifth mark has none.
    refs.xrefs = {doc::CrossRef{anchor_gamma_, "Page"}, doc::CrossRef{anchor_delta_, "Page"}, doc::CrossRef{999, "Page"},
                  doc::CrossRef{anchor_gamma_, "Missing format"}};
    refs.frames = {k_f5};
    // With an anchor of its own, the story must be composed to build the very index that its text
    // depends on.
    own_anchor_ = *refs.insert_anchor(0, "R");
    add(std::move(refs));
    compositions_[k_refs] = composition(k_refs, {{k_f5, 0, 40}}, std::nullopt);
    d_.xref_formats.make_mut().push_back(doc::XrefFormat{"Page", "page <pageNum />"});
  }

  struct Range {
    ItemId frame;
    std::size_t start, end;
  };
  static SharedComposition composition(StoryId id, std::vector<Range> frames, std::optional<std::size_t> overset) {
    auto c = std::make_shared<ComposedStory>();
    c->story = id;
    for (const auto& r : frames) {
      FrameText f;
      f.frame = r.frame;
      f.start = r.start;
      f.end = r.end;
      c->frames.push_back(f);
    }
    c->overset = overset;
    return c;
  }

  void add(doc::Story s) {
    const StoryId id = s.id;
    d_.stories.make_mut().emplace(id, std::move(s));
  }

  /// The caret stand-in: the first frame whose range holds the position, at y = position.
  static std::optional<vars::Caret> caret(const ComposedStory& c, std::size_t pos) {
    // This comes ahead of the ranges because the last frame accepts its own end. In the body that
    // end is also the overset position, and the start of Delta would otherwise get a caret.
    if (c.overset && pos >= *c.overset) return std::nullopt;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const auto& f = c.frames[i];
      // An end belongs to the next frame, except in the last one. Position 15 of the body thus
      // passes over frame 1, which ends there, and the empty frame 2, and lands in frame 3.
      if (pos >= f.start && (pos < f.end || (pos == f.end && i + 1 == c.frames.size()))) {
        return vars::Caret{i, 2, static_cast<double>(pos)};
      }
    }
    return std::nullopt;
  }

  vars::Seams seams() {
    // at() throws for a story without a composition, so an unexpected request fails the test. The
    // lambda holds this, so the seams must not outlive the fixture.
    return {.caret = &Indexes::caret, .compose_alone = [this](const doc::Document&, StoryId id) {
              alone_.insert(id);
              return *compositions_.at(id);
            }};
  }
  vars::Composer composer() {
    return [this](StoryId id) {
      // Recorded before the lookup, so a request for a story without a composition, which gets a
      // null pointer, shows up too.
      composed_.insert(id);
      const auto it = compositions_.find(id);
      return it == compositions_.end() ? nullptr : it->second;
    };
  }

  doc::Document d_;
  std::map<StoryId, SharedComposition> compositions_;
  std::set<StoryId> composed_, alone_;
  std::size_t gamma_ = 0, delta_ = 0;
  std::uint64_t anchor_gamma_ = 0, anchor_delta_ = 0, own_anchor_ = 0;
};

TEST_F(Indexes, PlaceGivesThePageAndAKeyInSpreadCoordinates) {
  // A key is the caret's y and then x in the spread, both times ten. Gamma's x is (120 + 2) * 10 =
  // 1220; position 0 in frame 1 gives (0 + 10) * 10 = 100 and (0 + 2) * 10 = 20.
  const auto& body = *compositions_.at(k_body);
  // Frame 3 lies at x 120..170 of spread 1: its centre is over the spread's second page (page 2).
  EXPECT_EQ(vars::place(d_, body, gamma_, &caret), (vars::Place{2, {static_cast<std::int64_t>((gamma_ + 10) * 10), 1220}}));
  EXPECT_EQ(vars::place(d_, body, 0, &caret), (vars::Place{0, {100, 20}}));
  EXPECT_EQ(vars::place(d_, body, delta_, &caret), std::nullopt);  // overset: no caret
  EXPECT_EQ(vars::place(d_, *compositions_.at(k_on_parent), 0, &caret), std::nullopt);
  // A caret far out saturates instead of overflowing; NaN gives 0.
  const auto far = [](const ComposedStory&, std::size_t) { return std::optional<vars::Caret>({0, NAN, 1e300}); };
  EXPECT_EQ(vars::place(d_, body, 0, far), (vars::Place{0, {INT64_MAX, 0}}));
}

TEST_F(Indexes, PageOfSkipsOversetText) {
  // A caret that answers for overset text too, in the last frame.
  const auto lenient = [](const ComposedStory& c, std::size_t pos) {
    return std::optional<vars::Caret>({c.frames.size() - 1, 0, static_cast<double>(pos)});
  };
  const auto& body = *compositions_.at(k_body);
  EXPECT_EQ(vars::page_of(d_, body, gamma_, lenient), 2u);
  // The end of the last frame still counts as on its page. One position further, place still
  // answers through the lenient caret, so the refusal by page_of comes from its own check of the
  // range.
  EXPECT_EQ(vars::page_of(d_, body, body.frames.back().end, lenient), 2u);
  EXPECT_EQ(vars::place(d_, body, body.frames.back().end + 1, lenient)->page, 2u);
  EXPECT_EQ(vars::page_of(d_, body, body.frames.back().end + 1, lenient), std::nullopt);
}

TEST_F(Indexes, RunningHeadersByPage) {
  const RunningIndex index = RunningIndex::build(d_, composer(), seams());
  // Only stories that can feed the index are composed: not the one showing a header, nor the one
  // without the styles.
  EXPECT_EQ(composed_, (std::set<StoryId>{k_body, k_on_parent}));
  using Key = RunningIndex::Key;
  using OnPage = RunningIndex::OnPage;
  // An entry holds a page's first and last heading, which are equal when there is one. Neither the
  // overset Delta nor the parent page's text adds anything, and Gamma's anchor mark is dropped
  // from its text.
  EXPECT_EQ(index.pages.at(Key{"Heading", false}),
            (std::map<std::uint64_t, OnPage>{{0, {"Alpha", "Alpha"}}, {2, {"Be ta x", "Gamma"}}}));
  EXPECT_EQ(index.pages.at(Key{"Name", true}), (std::map<std::uint64_t, OnPage>{{0, {"Bob", "Bob"}}}));
  EXPECT_EQ(index.value("Heading", false, doc::Use::first_on_page, 1), "Alpha");  // carried over
  EXPECT_EQ(index.value("Heading", false, doc::Use::first_on_page, 2), "Be ta x");
  EXPECT_EQ(index.value("Heading", false, doc::Use::last_on_page, 2), "Gamma");
  // The document has no page 7; the value comes from the nearest earlier page with an entry, page
  // 2.
  EXPECT_EQ(index.value("Heading", false, doc::Use::last_on_page, 7), "Gamma");
  // The flag is part of the key: true asks for a character style, and Heading is indexed as a
  // paragraph style.
  EXPECT_EQ(index.value("Heading", true, doc::Use::last_on_page, 2), "");
  EXPECT_EQ(index.value("Other", false, doc::Use::last_on_page, 2), "");

  EXPECT_EQ(vars::values(d_, 2, &index), (std::vector<std::string>{"[Be ta x]", "Gamma", "Bob", "<hi>"}));
  // Without a page, or without an index, a running header is empty but keeps the strings around
  // it. The custom variable needs neither.
  EXPECT_EQ(vars::values(d_, std::nullopt, &index), (std::vector<std::string>{"[]", "", "", "<hi>"}));
  EXPECT_EQ(vars::values(d_, 2, nullptr), (std::vector<std::string>{"[]", "", "", "<hi>"}));
}

TEST_F(Indexes, BeforeTheFirstHeadingTheVariableShowsOnlyItsFrame) {
  // With Alpha as plain text the first heading is on page 2, so pages 0 and 1 have nothing earlier
  // to carry over.
  d_.story_mut(k_body)->set_para_format(0, styled("Text"));
  const RunningIndex index = RunningIndex::build(d_, composer(), seams());
  EXPECT_EQ(index.value("Heading", false, doc::Use::first_on_page, 0), "");
  EXPECT_EQ(vars::values(d_, 0, &index).front(), "[]");
  EXPECT_EQ(vars::values(d_, 1, &index).front(), "[]");
}

TEST_F(Indexes, NoRunningHeaderVariablesComposeNothing) {
  d_.text_variables = doc::TextVariableList{variable("Custom", doc::var_kind::Custom{"hi"})};
  EXPECT_TRUE(RunningIndex::build(d_, composer(), seams()).pages.empty());
  // The body does have the heading style, so an empty set shows that the build looks at the
  // variables before it composes a story.
  EXPECT_TRUE(composed_.empty());
}

TEST_F(Indexes, StoryTextFacts) {
  EXPECT_TRUE(vars::has_vars(*d_.story(k_shows_header)));
  EXPECT_TRUE(vars::has_running(d_, *d_.story(k_shows_header)));
  EXPECT_FALSE(vars::has_vars(*d_.story(k_body)));  // U+E000 is a story mark, not a variable
  d_.story_mut(k_unstyled)->insert(0, doc::MarkedText{"\uE103"});    // the custom variable
  EXPECT_TRUE(vars::has_vars(*d_.story(k_unstyled)));
  EXPECT_FALSE(vars::has_running(d_, *d_.story(k_unstyled)));
  // The outer blanks go, the line separator becomes a space, and the marks U+E000 and U+E1FF
  // vanish without leaving one.
  EXPECT_EQ(vars::clean(" \tA\u2028b\uE000\uE1FFc\t "), "A bc");
}

TEST_F(Indexes, CrossReferencePages) {
  const XrefIndex index = XrefIndex::build(d_, composer(), seams());
  // Overset and parent-page anchors are absent; the story with cross-references is composed alone.
  EXPECT_EQ(index.anchors, (std::map<std::uint64_t, XrefIndex::Entry>{{anchor_gamma_, {2, "3"}}, {own_anchor_, {0, "1"}}}));
  EXPECT_EQ(alone_, (std::set<StoryId>{k_refs}));
  EXPECT_EQ(composed_, (std::set<StoryId>{k_body, k_on_parent}));
  EXPECT_EQ(index.page(anchor_gamma_), "3");
  EXPECT_EQ(index.page_index(anchor_gamma_), 2u);
  EXPECT_EQ(index.page(anchor_delta_), std::nullopt);
  EXPECT_EQ(index.page_index(anchor_delta_), std::nullopt);

  const doc::Story& refs = *d_.story(k_refs);
  // The list: Gamma, the overset Delta, a deleted anchor, Gamma in an unknown format.
  const auto all = xref::texts_in(d_, refs, 0, refs.len(), &index);
  std::vector<std::string> texts;
  for (const auto& [at, text] : all) texts.push_back(text);
  EXPECT_EQ(texts, (std::vector<std::string>{"page 3", "page ?", "??", "Gamma"}));
  EXPECT_EQ(xref::texts_in(d_, refs, 0, refs.len(), nullptr).begin()->second, "page ?");
  // A range holding only the third mark maps it to the third entry.
  const std::size_t third = std::next(all.begin(), 2)->first;
  // Marks and entries are paired by counting from the start of the story. Counting from the start
  // of the range would pair this mark with the first entry and give "page 3".
  EXPECT_EQ(xref::texts_in(d_, refs, third, third + 1, &index), (std::map<std::size_t, std::string>{{third, "??"}}));
  EXPECT_TRUE(xref::texts_in(d_, refs, third + 1, std::next(all.begin(), 3)->first, &index).empty());
  EXPECT_TRUE(xref::has_xrefs(refs));
  EXPECT_FALSE(xref::has_xrefs(*d_.story(k_body)));
}

// Through the cache: while the index is built the self-referring story is composed alone, then it
// is composed with the index.
TEST_F(Indexes, TheCacheComposesAReferringStoryWithTheIndexItBuilt) {
  // Declared before the cache, so that it outlives the compose seam that writes to it by
  // reference.
  std::vector<bool> with_index;
  cache::Seams s;
  s.compose_among = [&](const doc::Document&, StoryId id, const cache::ComposeOptions& o,
                        std::span<const SharedComposition>) {
    if (id == k_refs) with_index.push_back(o.xref != nullptr);
    return compositions_.contains(id) ? *compositions_.at(id) : ComposedStory{};
  };
  s.xref_index = xref::index_seam(seams());
  s.running_index = vars::running_seam(seams());
  cache::Cache cache(std::move(s));
  const SharedComposition c = cache.get(d_, k_refs, cache::ShownOn::none());
  ASSERT_NE(c, nullptr);
  // One element means one pass through compose_among, with the index present. The composition made
  // while building the index went through compose_alone and is seen in alone_ instead.
  EXPECT_EQ(with_index, (std::vector<bool>{true}));
  EXPECT_EQ(alone_, (std::set<StoryId>{k_refs}));
  const auto index = cache.xref_index(d_);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->page(anchor_gamma_), "3");
  const auto running = cache.running_index(d_);
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->value("Heading", false, doc::Use::last_on_page, 2), "Gamma");
}

}  // namespace
}  // namespace vt::compose
