// "preflight.run" and `check` on documents made by "file.new", one fixture per kind of finding.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "color/swatch.h"
#include "compose/cache.h"
#include "doc/asset.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/story.h"
#include "base/utf8.h"
#include "engine/cmd/preflight/preflight.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using cmd::preflight::Issue;
using export_kit::Stage;

/// The findings of one kind.
std::vector<Issue> of_kind(Stage& s, std::string_view kind, double min_ppi = 150) {
  std::vector<Issue> out;
  // Elements are bound as mutable and moved out, which holds only as long as `check` hands back a
  // list of the caller's own: moving from a list kept between calls would leave later answers with
  // emptied strings. The order of the findings is kept, so tests may compare by position.
  for (Issue& i : cmd::preflight::check(s.session, min_ppi))
    if (i.kind == kind) out.push_back(std::move(i));
  return out;
}

/// A text frame of `text` whose paragraphs take `format`.
std::pair<doc::ItemId, doc::StoryId> text_frame(Stage& s, std::size_t spread, geom::Rect r, std::string_view text,
                                                 const std::function<void(doc::ParaFormat&)>& style = {}) {
  std::pair<doc::ItemId, doc::StoryId> out;
  s.change([&](doc::Document& d) {
    // The format starts from the document's default paragraph style and `style` then overrides
    // single attributes. Left out, `style` is an empty std::function, which would throw if called,
    // hence the test before the call.
    doc::ParaFormat format;
    format.style = d.styles->default_paragraph;
    if (style) style(format);
    out = *d.add_text_frame(doc::SpreadRef::doc_spread(spread), {r.x0, r.y0}, {r.x1, r.y1}, d.default_layer(), text,
                            format);
  });
  return out;
}

TEST(Preflight, CleanDocumentAnswersNothing) {
  Stage s;
  // The whole answer is compared, so a document without findings must still give both counts and
  // an empty `issues` array rather than leave them out.
  s.step("preflight.run", Value::object(), Value{{"errors", 0}, {"issues", Value::array()}, {"warnings", 0}});
}

TEST(Preflight, OversetCountsCharactersFromWhereTheTextStopsAndNamesItsFrameAndPage) {
  Stage s;
  // Nothing fits a frame this small, so all five characters (one of them three bytes) are overset.
  const auto [frame, story] = text_frame(s, 1, {20, 20, 21, 21}, "ab\u20accd");
  // The text is five characters but seven bytes, so a count of bytes would say 7 here.
  const auto found = of_kind(s, "overset");
  ASSERT_EQ(found.size(), 1u);
  // Pages count from zero: this frame sits on the second spread and is answered with page 1, as
  // one on the first spread is with page 0.
  EXPECT_EQ(found[0], (Issue{"error", "overset", "Overset text: 5 characters", frame.value, 1}));
  // Comparing the dumped text pins the key names and that `item` and `page` are written as bare
  // numbers, not strings.
  EXPECT_EQ(found[0].to_json().dump(),
            fmt::format(R"({{"item":{},"kind":"overset","message":"Overset text: 5 characters","page":1,"severity":"error"}})",
                        frame.value));
}

TEST(Preflight, AStoryWithoutFramesIsUnplacedNotOverset) {
  Stage s;
  doc::StoryId id;
  s.change([&](doc::Document& d) {
    // The story goes straight into the document's story map under a freshly allocated id. No frame
    // is ever made for it, which is the one thing that sets it apart from an overset story.
    id = doc::StoryId{d.alloc()};
    doc::ParaFormat format;
    format.style = d.styles->default_paragraph;
    d.stories.make_mut().emplace(id, base::Shared<doc::Story>(doc::Story::with_text(id, std::string(120, 'x'), format)));
  });
  // The 120 characters must be reported once, under one kind: without this line the same story
  // could be counted as overset as well.
  EXPECT_TRUE(of_kind(s, "overset").empty());
  const auto found = of_kind(s, "unplacedStory");
  ASSERT_EQ(found.size(), 1u);
  // There is no frame to point at, so item and page are both absent and the story can be told only
  // by the id in the message.
  EXPECT_EQ(found[0], (Issue{"warning", "unplacedStory",
                             fmt::format("Unplaced story {}: 120 characters have no text frame", doc::id_text(id)),
                             std::nullopt, std::nullopt}));
}

TEST(Preflight, MissingFamiliesOnceEachAndMissingStylesWithWhatStandsIn) {
  Stage s;
  const auto in = [](std::string family, std::string style) {
    // Captured by copy, because `family` and `style` are parameters of the outer lambda and are
    // gone by the time `text_frame` calls the inner one.
    return [=](doc::ParaFormat& f) { f.chars.set_font_family(family).set_font_style(style); };
  };
  text_frame(s, 0, {20, 20, 200, 100}, "one", in("No Such Family", "Regular"));
  text_frame(s, 0, {20, 120, 200, 200}, "two", in("No Such Family", "Bold"));
  // Here the family exists and only the style does not, so this frame must give a missingFontStyle
  // finding and add nothing to the missingFont ones.
  text_frame(s, 0, {20, 220, 200, 300}, "three", in("Source Serif 4", "No Such Style"));
  const auto fonts = of_kind(s, "missingFont");
  // Two frames ask for the absent family in different styles, yet one finding is expected: a
  // missing family is reported by family name alone.
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0], (Issue{"error", "missingFont", "Missing font: No Such Family", std::nullopt, std::nullopt}));
  const auto styles = of_kind(s, "missingFontStyle");
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(styles[0].severity, "error");
  EXPECT_TRUE(styles[0].message.starts_with("Missing font style: Source Serif 4 No Such Style (using Source Serif 4 "))
      << styles[0].message;
}

TEST(Preflight, MissingGlyphsListTwentyCharactersAndCountTheRest) {
  // 20 is the last count listed in full. At 25 the first 20 are listed and 25 - 20 = 5 are counted
  // as the rest.
  for (const std::size_t n : {20u, 25u}) {
    Stage s;
    // Supplementary private-use characters, which no font holds.
    std::string text;
    for (std::size_t i = 0; i < n; ++i) base::utf8::encode(static_cast<char32_t>(0xF0000 + i), text);
    const auto [frame, story] = text_frame(s, 0, {20, 20, 290, 390}, text);
    const auto found = of_kind(s, "missingGlyphs");
    ASSERT_EQ(found.size(), 1u) << n;
    EXPECT_EQ(found[0].item, frame.value);
    EXPECT_EQ(found[0].page, 0u);
    // The expected list is the first 20 characters in text order, separated by single spaces with
    // none at either end.
    std::string listed;
    for (std::size_t i = 0; i < 20; ++i) {
      if (i > 0) listed += ' ';
      base::utf8::encode(static_cast<char32_t>(0xF0000 + i), listed);
    }
    // The leading colon makes the list start exactly at its first character, and matching to the
    // end means that 20 characters must not be followed by a count of zero.
    EXPECT_TRUE(found[0].message.ends_with(": " + listed + (n == 25 ? " and 5 more" : ""))) << found[0].message;
  }
}

TEST(Preflight, ResolutionBelowTheMinimumOnBothSidesOfIt) {
  Stage s;
  // 300 pixels over 2 inches is 150 ppi; over 2.01 inches 149.25.
  s.placed(0, 300, 144);
  // Exactly the minimum passes: 300 pixels over 144 points is 150 ppi, and only a value strictly
  // below 150 is reported.
  EXPECT_TRUE(of_kind(s, "lowResolution").empty());
  const doc::ItemId low = s.placed(1, 300, 144.72);
  const auto found = of_kind(s, "lowResolution");
  ASSERT_EQ(found.size(), 1u);
  // The effective value of 149.25 is shown as a whole number, 149.
  EXPECT_EQ(found[0], (Issue{"warning", "lowResolution", "photo.jpg: effective 149 ppi (< 150)", low.value, 1}));
  // A minimum given as text is not a number: 150 applies.
  s.step("preflight.run", Value{{"minPpi", "300"}},
         Value{{"errors", 0}, {"issues", Value::array({found[0].to_json()})}, {"warnings", 1}});
  // Raising the minimum to 151 catches both images, at 150 and 149.25 ppi. The one on the first
  // spread comes first, which the next line relies on.
  EXPECT_EQ(of_kind(s, "lowResolution", 151).size(), 2u);
  EXPECT_EQ(of_kind(s, "lowResolution", 151)[0].message, "photo.jpg: effective 150 ppi (< 151)");
  // Neither resolution nor RGB swatches matter off print.
  s.change([](doc::Document& d) {
    // The RGB swatch is added together with the change of intent, so that the empty rgbColor list
    // below follows from the intent and not from the lack of such a swatch.
    d.settings.intent = doc::Intent::web;
    d.swatches_mut().push_back(color::Swatch::color("Screen Red", color::Color::rgb(1, 0, 0)));
  });
  EXPECT_TRUE(of_kind(s, "lowResolution").empty());
  EXPECT_TRUE(of_kind(s, "rgbColor").empty());
}

TEST(Preflight, MissingGraphicsLinksEmptyFramesAndRgbSwatches) {
  Stage s;
  const doc::ItemId link = s.placed(0, 300, 144, false, "images/a.png");
  const doc::ItemId name = s.placed(0, 300, 144, false);
  const doc::ItemId gone = s.rect(0, {200, 200, 250, 250}, [](doc::Item& item) {
    doc::Graphic g;
    // An id that no asset of this document was given. With no asset there is no file name to show,
    // hence the bare message "Missing graphic".
    g.asset = doc::AssetId{987654};
    item.content.kind = g;
  });
  // A file gone from disk is missing though its bytes are held; one on disk is not.
  const doc::ItemId deleted = s.placed(0, 300, 144, true, "/nonexistent/vt-preflight/a.jpg");
  (void)s.placed(0, 300, 144, true, "/proc/self/exe");
  const auto [empty, story] = text_frame(s, 1, {20, 20, 200, 200}, "");
  s.change([](doc::Document& d) { d.swatches_mut().push_back(color::Swatch::color("Screen Red", color::Color::rgb(1, 0, 0))); });
  // From the top of the stacking order down; a relative link of a document never saved is refused.
  EXPECT_EQ(of_kind(s, "missingLink"),
            (std::vector<Issue>{{"error", "missingLink", "Missing link: /nonexistent/vt-preflight/a.jpg", deleted.value, 0},
                                {"error", "missingLink", "Missing graphic", gone.value, 0},
                                {"error", "missingLink", "Missing link: photo.jpg", name.value, 0},
                                {"error", "missingLink", "Missing link: images/a.png (the path is not valid)", link.value, 0}}));
  EXPECT_EQ(of_kind(s, "emptyText"), (std::vector<Issue>{{"warning", "emptyText", "Empty text frame", empty.value, 1}}));
  // A swatch belongs to the document and not to a place in it, so the finding carries neither item
  // nor page.
  EXPECT_EQ(of_kind(s, "rgbColor"),
            (std::vector<Issue>{{"warning", "rgbColor", "RGB swatch in a print document: Screen Red", std::nullopt, std::nullopt}}));
}

TEST(Preflight, TypographyMessagesOncePerDocumentInSortedOrder) {
  Stage s;
  // Two paragraphs carry the same setting, yet the message is expected once.
  text_frame(s, 0, {20, 20, 290, 390}, "one\ntwo", [](doc::ParaFormat& f) { f.para.set_kinsoku_type("Strange"); });
  text_frame(s, 1, {20, 20, 290, 390}, "\u0645\u0631\u062d\u0628\u0627", [](doc::ParaFormat& f) {
    f.para.set_arabic_justification("Naskh");
  });
  // Without right-to-left text the justification policy is not reported.
  text_frame(s, 1, {20, 20, 290, 390}, "latin", [](doc::ParaFormat& f) { f.para.set_arabic_justification("Other"); });
  // The order is that of the message texts: "Arabic" precedes "Kinsoku" although the kinsoku frame
  // was made first and lies on the earlier spread.
  EXPECT_EQ(of_kind(s, "unsupportedTypography"),
            (std::vector<Issue>{
                {"warning", "unsupportedTypography",
                 "Arabic justification policy `Naskh` is preserved; its Naskh justification algorithm is not implemented",
                 std::nullopt, std::nullopt},
                {"warning", "unsupportedTypography",
                 "Kinsoku priority `Strange` is preserved, but push-in/push-out priority is not applied", std::nullopt,
                 std::nullopt}}));
}

TEST(Preflight, AKeptListIsAnsweredWithoutComposingAndNeverAfterAnEdit) {
  Stage s;
  std::size_t composed = 0;
  // Counts the frames composed, which shows whether an answer was worked out or merely kept.
  s.cache().observe_frames([&](doc::StoryId, std::size_t) { ++composed; });
  text_frame(s, 0, {20, 20, 200, 200}, "Some text that fits.");
  // The empty frame gives the list one finding, so a kept answer can be told from an answer of
  // nothing.
  const auto [frame, story] = text_frame(s, 1, {20, 20, 200, 200}, "");
  const std::vector<Issue> empty{{"warning", "emptyText", "Empty text frame", frame.value, 1}};
  EXPECT_EQ(cmd::preflight::check(s.session, 150), empty);
  // Shows that the observer does fire during a check. Without this the zero expected after the
  // second check would prove nothing.
  EXPECT_GT(composed, 0u);
  composed = 0;
  EXPECT_EQ(cmd::preflight::check(s.session, 150), empty);
  EXPECT_EQ(composed, 0u);
  // An edit outside any command keeps the revision: the document value alone tells it apart.
  const std::uint64_t revision = s.state().revision;
  s.change([&](doc::Document& d) { d.story_mut(story)->insert(0, "now filled"); });
  // The premise of the next step: had the revision moved, a list kept by revision alone would be
  // renewed too and the test would not tell the difference.
  ASSERT_EQ(s.state().revision, revision);
  EXPECT_EQ(cmd::preflight::check(s.session, 150), std::vector<Issue>{});
  EXPECT_GT(composed, 0u);
  // Emptied again, the finding comes back; a raster at 150 ppi counts under another minimum only.
  s.change([&](doc::Document& d) { d.story_mut(story)->replace(0, 10, ""); });
  // The story is empty again by now, as "now filled" is ten characters long and all ten were
  // replaced by nothing.
  const doc::ItemId image = s.placed(0, 300, 144);
  EXPECT_EQ(cmd::preflight::check(s.session, 150), empty);
  const auto higher = cmd::preflight::check(s.session, 151);
  ASSERT_EQ(higher.size(), 2u);
  EXPECT_EQ(higher[0].item, image.value);
  // Going back from 151 to 150 must drop the image again: a kept list answers only for the minimum
  // it was made with.
  EXPECT_EQ(cmd::preflight::check(s.session, 150), empty);
}

}  // namespace
}  // namespace vt::engine
