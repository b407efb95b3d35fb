/*
 * Exercises three commands that move formatting about: picking up the format under a point,
 * swapping fill and stroke, and breaking links to styles. Each test edits its fixture through
 * `stage.change`, sets a selection, runs a script and reads the stored formats back. For picking,
 * the tests compose the source story and turn a caret position into spread coordinates, so the
 * command must find the character by its place on the page. For breaking links, all resolved
 * attributes are recorded before and compared after, since the links must go while the look stays.
 */
#include "base/json.h"
#include "engine/cmd/text/transfer.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "color/swatch.h"
#include "compose/cache.h"
#include "compose/caret.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "geom/shapes.h"
#include "engine/cmd/text/caret.h"
#include "engine/cmd/text/format.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::text {
namespace {

void add_swatch(doc::Document& d, std::string name, float red) {
  // Swapping writes `[None]` as a colour name, and names are checked against the document's
  // swatches, so the default list is needed. It replaces the whole list, but only while `[None]`
  // is absent.
  if (!d.swatch("[None]")) d.swatches_mut() = color::default_swatches();
  d.swatches_mut().push_back(color::Swatch::color(std::move(name), color::Color::rgb(red, 0.0f, 0.0f)));
}

/// An empty rectangle frame on spread 0.
doc::ItemId add_box(doc::Document& d, const geom::Rect& r) {
  doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                 geom::shapes::rectangle(r));
  // Copied first, because the item is moved into the spread on the next line.
  const doc::ItemId id = it.id;
  d.spread_mut(0).items.emplace_back(std::move(it));
  d.forget_item_index();
  return id;
}

/// A second frame below the stage's, holding `text`; its id and story.
std::pair<doc::ItemId, doc::StoryId> add_frame(StoryStage& stage, std::string_view text) {
  std::pair<doc::ItemId, doc::StoryId> out;
  stage.change([&](doc::Document& d) {
    out = *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 200}, {200, 300}, d.default_layer(), text, {});
  });
  return out;
}

/// The middle of the character at `offset` of the frame's story, on the spread.
std::string point_of(StoryStage& stage, doc::ItemId frame, doc::StoryId story, std::size_t offset) {
  // Composes the document as it is now, so the point is right only if it is taken after all edits
  // to the source and used before the next.
  const auto c = composer_cache(stage.session)->get(*stage.state().doc, story, compose::cache::ShownOn::none());
  const auto a = *compose::caret(*c, offset);
  const auto b = *compose::caret(*c, offset + 1);
  const doc::Document& d = *stage.state().doc;
  // Halfway between two neighbouring carets, and halfway between the top and bottom of the line.
  // With a baseline of 100, ascent 8 and descent 2 the line runs from 92 to 102, and 100 + (2 - 8)
  // / 2 = 97. This needs a visible character of one byte whose following caret is on the same
  // line.
  const geom::Point p = (d.parent_xf(*d.find(frame)) * d.text_xf(*d.item(frame)))
                            .apply({(a.x + b.x) / 2, a.baseline + (a.descent - a.ascent) / 2});
  return fmt::format("[{}, {}]", p.x, p.y);
}

// The source word's formatting goes onto the range exactly, from its very first character on.
TEST(PickUpFormat, TheRangeTakesTheCharacterAndParagraphFormatUnderThePoint) {
  StoryStage stage("plain text here\nsecond line");
  const auto [source, source_story] = add_frame(stage, "a RED word\nmore");
  doc::CharFormat picked;
  doc::ParaFormat picked_para;
  stage.change([&](doc::Document& d) {
    add_swatch(d, "Red", 1.0f);
    doc::CharacterStyle strong;
    strong.name = "Strong";
    strong.chars.set_font_style("Bold");
    d.styles_mut().character.push_back(strong);
    doc::ParagraphStyle head;
    head.name = "Head";
    d.styles_mut().paragraph.push_back(head);
    doc::Story& s = *d.story_mut(source_story);
    s.format_chars(2, 5, [](doc::CharFormat& f) {
      f.style = "Strong";
      f.over.set_fill("Red");
    });
    s.format_paras(0, 0, [](doc::ParaFormat& f) {
      f.style = "Head";
      f.para.set_space_before(6);
      f.chars.set_size(9);
    });
    // Copied once the source is fully formatted, as these are the values the destination is
    // compared with.
    picked = s.format_after(2);
    picked_para = s.para_format(0);
    // The destination's own overrides, which the pick replaces.
    doc::Story& dest = *d.story_mut(stage.story);
    // Tracking covers all 27 bytes, so inside the range it shows that old overrides are removed,
    // and outside it that they are left alone.
    dest.format_chars(0, 27, [](doc::CharFormat& f) { f.over.set_tracking(30); });
    dest.format_paras(20, 20, [](doc::ParaFormat& f) { f.chars.set_size(15); });
  });
  // From the start of "text" to the middle of "second": the range covers part of both paragraphs,
  // and both take the paragraph format whole.
  stage.select(6, 20);
  ASSERT_TRUE(stage(fmt::format(
      R"(type.pickUpFormat {{"frame": {}, "point": {}, "$expect": {{"result": {{"style": "Strong", "paragraphStyle": "Head"}}}}}})",
      source.value, point_of(stage, source, source_story, 2))));
  const doc::Story& s = stage.text();
  EXPECT_EQ(s.format_after(5).over.tracking() != nullptr, true);
  // Compares whole formats, so a leftover tracking override would fail here as well as a missing
  // style or fill.
  for (std::size_t at = 6; at < 20; ++at) EXPECT_EQ(s.format_after(at), picked) << at;
  EXPECT_EQ(*s.format_after(20).over.tracking(), 30.0);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.para_format(i).style, "Head");
    EXPECT_EQ(s.para_format(i).para, picked_para.para);
  }
  // Each paragraph keeps its own paragraph-level character overrides.
  EXPECT_TRUE(s.para_format(0).chars.is_empty());
  // The source paragraph's own size of 9 is not carried over: the first paragraph still has no
  // such override and the second keeps its 15.
  EXPECT_EQ(*s.para_format(1).chars.size(), 15.0);
}

TEST(PickUpFormat, ACaretTakesOnlyTheParagraphAndDropsThePendingFormat) {
  StoryStage stage("abc def");
  const auto [source, source_story] = add_frame(stage, "xyz\nlast");
  stage.change([&](doc::Document& d) {
    // The source has both a paragraph indent and a character size, so the result shows which of
    // the two a caret takes.
    d.story_mut(source_story)->format_paras(0, 0, [](doc::ParaFormat& f) { f.para.set_left_indent(12); });
    d.story_mut(source_story)->format_chars(0, 3, [](doc::CharFormat& f) { f.over.set_size(30); });
  });
  stage.select(2, 2);
  ASSERT_TRUE(stage(R"(type.char {"size": 20})"));
  // Makes sure that a format is pending, without which finding none after the pick would prove
  // nothing.
  ASSERT_NE(typing_format(stage.session), nullptr);
  ASSERT_TRUE(stage(fmt::format(R"(type.pickUpFormat {{"frame": {}, "point": {}}})", source.value,
                                point_of(stage, source, source_story, 1))));
  EXPECT_EQ(stage.session.typing_format, nullptr);
  EXPECT_EQ(*stage.text().para_format(0).para.left_indent(), 12.0);
  // The source's 30 pt does not reach the text, because a caret has no characters to format.
  EXPECT_EQ(stage.text().format_after(1).over.size(), nullptr);
}

// Past the last character, or on a paragraph's return, the character before is picked.
TEST(PickUpFormat, PastTheEndOrOnAReturnTheCharacterBeforeIsPicked) {
  StoryStage stage("abc");
  const auto [source, source_story] = add_frame(stage, "xy\nz");
  stage.change([&](doc::Document& d) {
    doc::Story& s = *d.story_mut(source_story);
    // The letter before the return, the return itself and the last letter get different sizes, so
    // the size picked tells which character was read.
    s.format_chars(1, 2, [](doc::CharFormat& f) { f.over.set_size(20); });
    s.format_chars(2, 3, [](doc::CharFormat& f) { f.over.set_size(40); });
    s.format_chars(3, 4, [](doc::CharFormat& f) { f.over.set_size(25); });
  });
  const auto far_right = [&](std::size_t line_end) {
    const auto c = composer_cache(stage.session)->get(*stage.state().doc, source_story, compose::cache::ShownOn::none());
    const auto a = *compose::caret(*c, line_end);
    const doc::Document& d = *stage.state().doc;
    // Well to the right of the line's last caret and at mid height, so that no character lies
    // under the point.
    const geom::Point p = (d.parent_xf(*d.find(source)) * d.text_xf(*d.item(source)))
                              .apply({a.x + 150, a.baseline + (a.descent - a.ascent) / 2});
    return fmt::format("[{}, {}]", p.x, p.y);
  };
  stage.select(0, 3);
  // Offset 2 is the return, with size 40, yet the "y" before it is picked and gives 20. Offset 4
  // is the end of the story, where "z" gives 25.
  ASSERT_TRUE(stage(fmt::format(R"(type.pickUpFormat {{"frame": {}, "point": {}}})", source.value, far_right(2))));
  EXPECT_EQ(*stage.text().format_after(0).over.size(), 20.0);
  ASSERT_TRUE(stage(fmt::format(R"(type.pickUpFormat {{"frame": {}, "point": {}}})", source.value, far_right(4))));
  EXPECT_EQ(*stage.text().format_after(0).over.size(), 25.0);
}

TEST(PickUpFormat, Refusals) {
  StoryStage stage("abc");
  const auto [source, source_story] = add_frame(stage, "xyz");
  doc::ItemId empty;
  stage.change([&](doc::Document& d) {
    empty = add_box(d, {300, 300, 400, 400});
  });
  // The command needs a text selection before it looks at its parameters, so without this the
  // three lines below would all be refused for the same reason.
  stage.select(0, 1);
  ASSERT_TRUE(stage(fmt::format(R"(type.pickUpFormat {{"point": [1, 1], "$expect": {{"error": "invalid parameters for `type.pickUpFormat`: missing frame"}}}}
type.pickUpFormat {{"frame": {0}, "point": "here", "$expect": {{"error": "invalid parameters for `type.pickUpFormat`: missing point"}}}}
type.pickUpFormat {{"frame": {1}, "point": [350, 350], "$expect": {{"error": "invalid parameters for `type.pickUpFormat`: not a text frame"}}}})",
                                source.value, empty.value)));
  // Selecting the frame as an object is not enough, even though it holds a story and the
  // parameters are valid.
  stage.state().selection = doc::Selection::of_items({stage.frame});
  ASSERT_TRUE(stage(fmt::format(R"(type.pickUpFormat {{"frame": {}, "point": {}, "$expect": {{"error": "command `type.pickUpFormat` is not available right now: no text insertion point"}}}})",
                                source.value, point_of(stage, source, source_story, 1))));
}

TEST(SwapFillStroke, EachRunTradesItsResolvedFillAndStrokeWithTheirTints) {
  StoryStage stage("plain red\nnext");
  stage.change([&](doc::Document& d) {
    add_swatch(d, "Red", 1.0f);
    add_swatch(d, "Blue", 0.2f);
    // The stroke tint is left unset, so the swap has to use its resolved value.
    d.story_mut(stage.story)->format_chars(6, 9, [](doc::CharFormat& f) {
      f.over.set_fill("Red");
      f.over.set_fill_tint(0.5f);
      f.over.set_stroke("Blue");
    });
  });
  stage.select(0, 14);
  ASSERT_TRUE(stage(R"(type.swapFillStroke {"$expect": {"result": null}})"));
  const doc::Story& s = stage.text();
  // This run sets no colours of its own. Its resolved black fill and absent stroke change places
  // and are written out as overrides.
  const doc::CharAttrs& plain = s.format_after(0).over;
  EXPECT_EQ(*plain.fill(), "[None]");
  EXPECT_EQ(*plain.stroke(), "[Black]");
  const doc::CharAttrs& red = s.format_after(6).over;
  EXPECT_EQ(*red.fill(), "Blue");
  // The unset stroke tint resolves to 1 and goes with Blue to the fill, while the 0.5 goes with
  // Red to the stroke.
  EXPECT_EQ(*red.fill_tint(), 1.0f);
  EXPECT_EQ(*red.stroke(), "Red");
  EXPECT_EQ(*red.stroke_tint(), 0.5f);
  // The return between the paragraphs is swapped too.
  EXPECT_EQ(*s.format_after(9).over.fill(), "[None]");
  EXPECT_EQ(*s.format_after(13).over.fill(), "[None]");
}

TEST(SwapFillStroke, AStrokeNamingNoSwatchIsRefusedBeforeAnythingChanges) {
  StoryStage stage("ab");
  stage.change([&](doc::Document& d) {
    add_swatch(d, "Red", 1.0f);
    // Only the second letter has the bad stroke; the first could be swapped without trouble.
    d.story_mut(stage.story)->format_chars(1, 2, [](doc::CharFormat& f) { f.over.set_stroke("Gone"); });
  });
  stage.select(0, 2);
  // The message speaks of the fill, because the stroke's name is checked in its new role.
  ASSERT_TRUE(stage(R"(type.swapFillStroke {"$expect": {"error": "invalid parameters for `type.swapFillStroke`: fill: no swatch named `Gone`; create one with `swatch.create` and use its returned name"}})"));
}

TEST(SwapFillStroke, ACaretSwapsTheNextTypingsColours) {
  StoryStage stage("abcd");
  stage.change([&](doc::Document& d) { add_swatch(d, "Red", 1.0f); });
  stage.select(2, 2);
  // The first command leaves a pending format at the caret, and the second swaps within it. The
  // fill that was set becomes the stroke, and the unset stroke resolves to `[None]`.
  ASSERT_TRUE(stage(R"(type.char {"fontStyle": "Bold", "fill": "Red"}
type.swapFillStroke {})"));
  const TypingFormat* pending = typing_format(stage.session);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(*pending->attrs.stroke(), "Red");
  EXPECT_EQ(*pending->attrs.fill(), "[None]");
  EXPECT_EQ(*pending->attrs.font_style(), "Bold");
  // The letter before the caret keeps its format; only the pending one has changed.
  EXPECT_EQ(stage.text().format_after(1).over.fill(), nullptr);
}

/// Paragraph styles A ← B ← C and character styles Em ← Em2, with nested and GREP styles among
/// them, on three paragraphs with overrides of every kind.
struct LinkedStage : StoryStage {
  LinkedStage() : StoryStage("first para here\nsecond one\nthird") {
    change([&](doc::Document& d) {
      doc::Styles& styles = d.styles_mut();
      doc::CharacterStyle em;
      em.name = "Em";
      em.chars.set_font_style("Italic");
      em.chars.set_tracking(15);
      doc::CharacterStyle em2;
      em2.name = "Em2";
      // Styles refer to their parents by name, so Em2 has its own size of 13 and takes italic and
      // a tracking of 15 from Em.
      em2.based_on = "Em";
      em2.chars.set_size(13);
      styles.character.push_back(em);
      styles.character.push_back(em2);
      doc::ParagraphStyle a, b, c;
      a.name = "A";
      a.para.set_space_before(12);
      a.chars.set_font_family("Source Sans 3");
      // The text has no digits, so this pattern matches nothing here; the list of GREP styles is
      // itself an attribute to be kept.
      a.para.set_grep_styles(doc::GrepStyles{{"Em", "\\d+"}});
      b.name = "B";
      b.based_on = "A";
      b.para.set_left_indent(7);
      b.chars.set_size(11);
      doc::NestedStyle nested;
      nested.style = "Em2";
      b.para.set_nested_styles(doc::NestedStyles{nested});
      c.name = "C";
      // The far end of the chain: C gets the left indent and size 11 from B and the space before
      // of 12 from A, two links away.
      c.based_on = "B";
      c.para.set_right_indent(3);
      c.chars.set_tracking(-5);
      for (auto* s : {&a, &b, &c}) styles.paragraph.push_back(*s);
      doc::Story& s = *d.story_mut(story);
      // The three paragraphs start at 0, 16 and 27, and an empty range at an offset formats the
      // paragraph it falls in.
      s.format_paras(0, 0, [](doc::ParaFormat& f) { f.style = "C"; });
      s.format_paras(16, 16, [](doc::ParaFormat& f) {
        f.style = "B";
        f.para.set_first_line_indent(4);
        f.chars.set_fill("[Paper]");
      });
      s.format_paras(27, 27, [](doc::ParaFormat& f) { f.style = "A"; });
      s.format_chars(6, 10, [](doc::CharFormat& f) { f.style = "Em2"; });
      // These letters have both a style and an override of their own, so breaking the link has to
      // keep the 21 as well as what Em gives.
      s.format_chars(17, 20, [](doc::CharFormat& f) {
        f.style = "Em";
        f.over.set_size(21);
      });
      s.format_chars(28, 30, [](doc::CharFormat& f) { f.over.set_h_scale(1.5); });
    });
  }
  /// Every paragraph's resolved records and every character's.
  struct Look {
    std::vector<std::pair<doc::ParaProps, doc::CharProps>> paras;
    std::vector<doc::CharProps> chars;
    friend bool operator==(const Look&, const Look&) = default;
  };
  [[nodiscard]] Look look() const {
    Look out;
    const doc::Story& s = text();
    const doc::Styles& styles = *session.active()->doc->styles;
    // Paragraphs are resolved first, because each character is resolved over the character
    // properties of the paragraph it is in.
    for (std::size_t i = 0; i < s.para_count(); ++i) out.paras.push_back(styles.resolve_para(s.para_format(i)));
    for (std::size_t at = 0; at < s.len(); ++at)
      out.chars.push_back(styles.resolve_char(out.paras[s.para_at(at)].second, s.format_after(at)));
    return out;
  }
};

TEST(BreakLink, ParagraphsKeepEveryResolvedAttribute) {
  // A missing kind and one that is not a string both mean paragraph.
  for (const char* params : {R"({"kind": "paragraph"})", "{}", R"({"kind": 7})"}) {
    SCOPED_TRACE(params);
    // A fresh stage for each form, since the command removes the links that the next round needs.
    LinkedStage stage;
    const LinkedStage::Look before = stage.look();
    // Starts inside the first paragraph and ends just inside the third, so all three are affected
    // though two are only partly selected.
    stage.select(3, 28);
    ASSERT_TRUE(stage(fmt::format("style.breakLink {}", params)));
    EXPECT_TRUE(stage.look() == before);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(stage.text().para_format(i).style, "[No Paragraph Style]");
    // This value came from A by way of B and C and is now the paragraph's own.
    EXPECT_EQ(*stage.text().para_format(0).para.space_before(), 12.0);
    // The runs keep their character styles.
    EXPECT_EQ(stage.text().format_after(6).style, "Em2");
  }
}

// Unstyled paragraphs fall back to "[No Paragraph Style]"; what a document's own entry of that name
// sets is measured against too, so the look still holds.
TEST(BreakLink, ANoParagraphStyleThatSetsAttributesStillKeepsTheLook) {
  LinkedStage stage;
  stage.change([](doc::Document& d) {
    doc::Styles& styles = d.styles_mut();
    if (!styles.para("[No Paragraph Style]")) {
      doc::ParagraphStyle none;
      none.name = "[No Paragraph Style]";
      styles.paragraph.push_back(none);
    }
    // Looked up after the entry may have been added, because adding to the list can move its
    // elements.
    doc::ParagraphStyle& none = *styles.para_mut("[No Paragraph Style]");
    // Every unlinked paragraph will pick this up, so the command has to write an override even
    // where the old look had no space after.
    none.para.set_space_after(5);
    none.chars.set_tracking(3);
  });
  const LinkedStage::Look before = stage.look();
  stage.select(0, 32);
  ASSERT_TRUE(stage(R"(style.breakLink {})"));
  EXPECT_TRUE(stage.look() == before);
  // Zero is stored explicitly; left unset, it would resolve to the 5 given above.
  EXPECT_EQ(*stage.text().para_format(0).para.space_after(), 0.0);
}

TEST(BreakLink, CharactersKeepEveryResolvedAttribute) {
  LinkedStage stage;
  const LinkedStage::Look before = stage.look();
  stage.select(0, 32);
  ASSERT_TRUE(stage(R"(style.breakLink {"kind": "character"})"));
  EXPECT_TRUE(stage.look() == before);
  // Characters that had no style before get the same explicit name.
  for (std::size_t at = 0; at < 32; ++at) EXPECT_EQ(stage.text().format_after(at).style, "[None]") << at;
  // Em2's size is now the text's own, while the paragraph below keeps its link to C.
  EXPECT_EQ(*stage.text().format_after(6).over.size(), 13.0);
  EXPECT_EQ(stage.text().para_format(0).style, "C");
}

TEST(BreakLink, TheKindIsComparedExactlyAndACaretBreaksOnlyItsParagraph) {
  LinkedStage stage;
  stage.select(18, 18);
  // A string with a capital is refused, unlike a kind of another type, which falls back to
  // paragraph. With only a caret, the character kind succeeds but has no characters to act on, so
  // Em stays.
  ASSERT_TRUE(stage(R"(style.breakLink {"kind": "Paragraph", "$expect": {"error": "invalid parameters for `style.breakLink`: unknown kind `Paragraph`"}}
style.breakLink {"kind": "character"})"));
  EXPECT_EQ(stage.text().format_after(18).style, "Em");
  ASSERT_TRUE(stage(R"(style.breakLink {})"));
  EXPECT_EQ(stage.text().para_format(0).style, "C");
  EXPECT_EQ(stage.text().para_format(1).style, "[No Paragraph Style]");
  EXPECT_EQ(stage.text().para_format(2).style, "A");
}

}  // namespace
}  // namespace vt::engine::cmd::text
