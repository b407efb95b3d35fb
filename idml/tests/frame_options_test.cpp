/*
 * Checks how IDML frame preferences turn into the document's text frame options, text wraps and
 * baseline grid origins. Two of the tests feed hand-built XML elements straight to the resolving
 * functions and compare the results, covering missing, malformed and out-of-range values. The last
 * one goes through Importer::item instead, after filling the importer's style and story maps by
 * hand, so it also covers what the importer records besides the frame it returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idml/import/frame_options.h"
#include "idml/import/importer.h"

namespace vt::idml::import {
namespace {

using xml::El;

// Element order is precedence: the frame's own element goes first, its style's after it. Prefs
// holds pointers into the by-value parameter, so the loop must bind by reference and the options
// must be computed before this function returns.
doc::TextFrameOptions options_of(std::vector<El> elements) {
  Prefs prefs;
  for (const El& e : elements) prefs.elements.push_back(&e);
  return text_frame_options(prefs);
}

El pref() { return El::make("TextFramePreference"); }

// Builds the nested form of the insets, a list inside a Properties child, as opposed to the single
// attribute. The strings are moved out of the by-value parameter, which is why the loop variable
// is not const.
El list(std::vector<std::string> items) {
  El p = El::make("InsetSpacing").attr("type", "list");
  for (std::string& v : items) p.push(El::make("ListItem").attr("type", "unit").text(std::move(v)));
  return El::make("Properties").child(std::move(p));
}

TEST(IdmlFrameOptions, SettingsFromTheFirstElementThatHasThem) {
  const doc::TextFrameOptions defaults;
  // Columns: the frame's own value wins, a word that is no number is not looked past.
  EXPECT_EQ(options_of({}).columns, 1u);
  {
    // The first element is present but lacks the attribute, so the search goes on to the second.
    std::vector<El> v;
    v.push_back(pref());
    v.push_back(pref().attr("TextColumnCount", "3"));
    EXPECT_EQ(options_of(std::move(v)).columns, 3u) << "the style's, when the frame has none";
  }
  {
    std::vector<El> v;
    v.push_back(pref().attr("TextColumnCount", "three"));
    v.push_back(pref().attr("TextColumnCount", "3"));
    EXPECT_EQ(options_of(std::move(v)).columns, 1u) << "the frame's word: default, the style not consulted";
  }
  struct Count {
    std::string text;
    std::uint32_t want;
  };
  // Fractions are cut, not rounded (2.9 gives 2), and the count is held to 1 through 216. Infinity
  // ends at 1, not at the upper limit, unlike the finite 300.
  for (const Count& c : std::vector<Count>{{"0.5", 1}, {"1", 1}, {"2.9", 2}, {"216", 216}, {"300", 216}, {"-4", 1}, {"inf", 1}}) {
    std::vector<El> v;
    v.push_back(pref().attr("TextColumnCount", c.text));
    EXPECT_EQ(options_of(std::move(v)).columns, c.want) << c.text;
  }
  // Insets: one attribute for all four, a list in IDML's order, anything else leaves them.
  struct Inset {
    El element;
    doc::Sides want;
  };
  std::vector<Inset> insets;
  insets.push_back({pref().attr("InsetSpacing", "6"), {6, 6, 6, 6}});
  // Sides runs top, left, bottom, right, as the wrap offsets in the next test show; the list maps
  // onto it position by position.
  insets.push_back({pref().child(list({"1", "2", "3", "4"})), {1, 2, 3, 4}});
  // The list needs exactly four items: with three or five, none of the sides is set.
  insets.push_back({pref().child(list({"1", "2", "3"})), {0, 0, 0, 0}});
  insets.push_back({pref().child(list({"1", "2", "3", "4", "5"})), {0, 0, 0, 0}});
  // One unreadable item voids the whole list, so the result is not {1, 0, 3, 4}.
  insets.push_back({pref().child(list({"1", "x", "3", "4"})), {0, 0, 0, 0}});
  // A child holding plain text instead of a list counts for all four sides, like the attribute.
  insets.push_back({pref().child(El::make("Properties").child(El::make("InsetSpacing").text("7"))), {7, 7, 7, 7}});
  insets.push_back({pref().attr("InsetSpacing", "nan"), {0, 0, 0, 0}});
  for (Inset& c : insets) {
    std::vector<El> v;
    v.push_back(std::move(c.element));
    EXPECT_EQ(options_of(std::move(v)).inset, c.want);
  }
  // Every other setting over its boundaries.
  std::vector<El> v;
  // Several numbers here sit outside their limits, so the checks below show the clamp and not the
  // input: a minimum height of 20000 comes back as 10000, a rule weight of 1001 as 1000.
  v.push_back(pref()
                  .attr("TextColumnGutter", "9")
                  .attr("UseFlexibleColumnWidth", "true")
                  .attr("TextColumnFixedWidth", "140")
                  .attr("VerticalBalanceColumns", " true ")
                  .attr("VerticalJustification", "CenterAlign")
                  .attr("VerticalThreshold", "5")
                  .attr("FirstBaselineOffset", "LeadingOffset")
                  .attr("MinimumFirstBaselineOffset", "3")
                  .attr("IgnoreWrap", "true")
                  .attr("AutoSizingType", "HeightOnly")
                  .attr("AutoSizingReferencePoint", "Somewhere")
                  .attr("UseMinimumHeightForAutoSizing", "true")
                  .attr("MinimumHeightForAutoSizing", "20000")
                  .attr("MinimumWidthForAutoSizing", "-5")
                  .attr("UseNoLineBreaksForAutoSizing", "true")
                  .attr("ColumnRuleOverride", "true")
                  .attr("ColumnRuleStrokeWidth", "1001")
                  .attr("ColumnRuleStrokeTint", "-1")
                  .attr("ColumnRuleOffset", "2000")
                  .attr("ColumnRuleTopInset", "-1441")
                  .attr("ColumnRuleBottomInset", "1440"));
  const doc::TextFrameOptions o = options_of(std::move(v));
  EXPECT_EQ(o.gutter, 9);
  EXPECT_EQ(o.columns_kind, doc::ColumnsKind::flexible_width);
  EXPECT_EQ(o.column_width, 140);
  EXPECT_TRUE(o.balance_columns) << "trimmed";
  EXPECT_EQ(o.vertical_justification, doc::VerticalJustification::center);
  EXPECT_EQ(o.vj_paragraph_spacing_limit, 5);
  EXPECT_EQ(o.first_baseline, doc::FirstBaseline::leading);
  EXPECT_EQ(o.first_baseline_min, 3);
  EXPECT_TRUE(o.ignore_wrap);
  EXPECT_EQ(o.auto_size, doc::AutoSize::height_only);
  // The reference point index fits a three by three grid counted row by row from the top left: top
  // centre is 1, centre 4, bottom right 8.
  EXPECT_EQ(o.auto_size_ref, 1) << "a name that is none of the nine: top centre";
  EXPECT_EQ(defaults.auto_size_ref, 4) << "no name: the centre";
  EXPECT_TRUE(o.auto_size_use_min_height);
  EXPECT_EQ(o.auto_size_min_height, 10'000);
  EXPECT_EQ(o.auto_size_min_width, 0);
  EXPECT_TRUE(o.auto_size_no_line_breaks);
  EXPECT_TRUE(o.column_rule);
  EXPECT_EQ(o.column_rule_weight, 1000);
  // A negative tint gives the full tint, not the nearer limit of zero.
  EXPECT_EQ(o.column_rule_tint, 1.0f);
  EXPECT_EQ(o.column_rule_offset, 1440);
  EXPECT_EQ(o.column_rule_top_inset, -1440);
  EXPECT_EQ(o.column_rule_bottom_inset, 1440);
  // The values just inside the clamps, and the fixed width winning over the flexible one.
  std::vector<El> w;
  w.push_back(pref()
                  .attr("UseFixedColumnWidth", "true")
                  .attr("UseFlexibleColumnWidth", "true")
                  .attr("AutoSizingReferencePoint", "BottomRightPoint")
                  .attr("MinimumHeightForAutoSizing", "9999.5")
                  .attr("ColumnRuleStrokeWidth", "999")
                  .attr("ColumnRuleStrokeTint", "30")
                  .attr("ColumnRuleOffset", "-1439"));
  const doc::TextFrameOptions i = options_of(std::move(w));
  EXPECT_EQ(i.columns_kind, doc::ColumnsKind::fixed_width);
  EXPECT_EQ(i.auto_size_ref, 8);
  EXPECT_EQ(i.auto_size_min_height, 9999.5);
  EXPECT_EQ(i.column_rule_weight, 999);
  // The attribute is a percentage and the option a fraction, so 30 becomes 0.3; the comparison
  // allows for float rounding.
  EXPECT_FLOAT_EQ(i.column_rule_tint, 0.3f);
  EXPECT_EQ(i.column_rule_offset, -1439);
  EXPECT_EQ(i.column_width, 0) << "no width given";
}

// Covers the two translations that take no style chain: a wrap is read from one element, a grid
// origin from one string.
TEST(IdmlFrameOptions, WrapsAndGridReferences) {
  const doc::TextWrap plain = text_wrap(El::make("TextWrapPreference"));
  EXPECT_EQ(plain, doc::TextWrap{}) << "no wrap, both sides, same as clipping, zero offsets";
  const doc::TextWrap w = text_wrap(El::make("TextWrapPreference")
                                        .attr("TextWrapMode", "BoundingBoxTextWrap")
                                        .attr("Inverse", "true")
                                        .attr("TextWrapSide", "LeftSide")
                                        .child(El::make("Properties").child(El::make("TextWrapOffset")
                                                                                .attr("Top", "1")
                                                                                .attr("Left", "2")
                                                                                .attr("Bottom", "3")
                                                                                .attr("Right", "x")))
                                        .child(El::make("ContourOption").attr("ContourType", "DetectEdges")));
  EXPECT_EQ(w.mode, doc::WrapMode::bounding_box);
  EXPECT_TRUE(w.invert);
  EXPECT_EQ(w.side, doc::WrapSide::left_side);
  EXPECT_EQ(w.contour, doc::ContourType::detect_edges);
  // Offsets are read side by side, so the unreadable Right falls to 0 while the other three stay.
  // An inset list with a bad item loses all four instead.
  EXPECT_EQ(w.offsets, (doc::Sides{1, 2, 3, 0}));
  EXPECT_FALSE(w.path);
  struct Grid {
    std::string text;
    doc::FrameGridRelative want;
  };
  // Long and short spellings lead to the same origin. A name that fits none of them, or an empty
  // one, means the top of the page.
  for (const Grid& g : std::vector<Grid>{{"TopOfInsetOfBaselineFrameGridRelativeOption", doc::FrameGridRelative::top_inset},
                                         {"TopInset", doc::FrameGridRelative::top_inset},
                                         {"TopOfMarginOfBaselineFrameGridRelativeOption", doc::FrameGridRelative::top_margin},
                                         {"TopMargin", doc::FrameGridRelative::top_margin},
                                         {"TopOfFrameOfBaselineFrameGridRelativeOption", doc::FrameGridRelative::top_of_frame},
                                         {"TopOfPageOfBaselineFrameGridRelativeOption", doc::FrameGridRelative::top_of_page},
                                         {"OfBaselineFrameGridRelativeOption", doc::FrameGridRelative::top_of_page},
                                         {"", doc::FrameGridRelative::top_of_page}})
    EXPECT_EQ(frame_grid_relative(g.text), g.want) << g.text;
}

TEST(IdmlFrameOptions, TextFramesTakeTheirOptionsOverTheirStyleChain) {
  // The importer never runs over a package here. The maps that item() looks things up in are
  // filled by hand, which has to happen before the call.
  Importer im({}, {});
  im.object_styles.insert_or_assign(
      "ObjectStyle/Cols",
      El::make("ObjectStyle")
          .attr("Self", "ObjectStyle/Cols")
          .child(pref().attr("TextColumnCount", "3").attr("TextColumnGutter", "20").attr("ColumnRuleStrokeColor", "Color/Paper"))
          .child(El::make("BaselineFrameGridOption")
                     .attr("UseCustomBaselineFrameGrid", "true")
                     .attr("BaselineFrameGridRelativeOption", "TopOfFrameOfBaselineFrameGridRelativeOption")));
  // The key is the complete ParentStory text, prefix included.
  im.story_refs["Story/u1"] = doc::StoryId{77};
  // The frame gives only a gutter, so the merge with the style must work per attribute: columns
  // come from the style, the gutter from the frame.
  const auto frame = im.item(El::make("TextFrame")
                                 .attr("Self", "tf")
                                 .attr("ParentStory", "Story/u1")
                                 .attr("NextTextFrame", "tf2")
                                 .attr("AppliedObjectStyle", "ObjectStyle/Cols")
                                 .child(pref().attr("TextColumnGutter", "8")),
                             geom::Affine::identity());
  ASSERT_TRUE(frame);
  const doc::TextFrame* tf = frame->content.text_frame();
  ASSERT_TRUE(tf);
  EXPECT_EQ(tf->story, doc::StoryId{77});
  EXPECT_EQ(tf->options.columns, 3u) << "the style's";
  EXPECT_EQ(tf->options.gutter, 8) << "the frame's own over the style's";
  // No colour resource was read, yet the reference to paper still resolves to the special swatch's
  // name.
  EXPECT_EQ(tf->options.column_rule_color, "[Paper]");
  ASSERT_TRUE(tf->options.baseline_grid);
  // The style sets only the switch and the origin; 0 and 12 are what the other two fields get when
  // nothing gives them.
  EXPECT_EQ(*tf->options.baseline_grid, (doc::FrameBaselineGrid{0, 12, doc::FrameGridRelative::top_of_frame}));
  ASSERT_EQ(im.frame_threads.size(), 1u);
  EXPECT_EQ(im.frame_threads[0].frame, frame->id);
  EXPECT_EQ(im.frame_threads[0].parent_story, "Story/u1");
  // The frame has no attribute for a previous frame, and the thread entry then holds "n".
  EXPECT_EQ(im.frame_threads[0].previous, "n");
  EXPECT_EQ(im.frame_threads[0].next, "tf2");
  // A frame whose story is unknown gets an empty one of its own.
  const auto orphan = im.item(El::make("TextFrame").attr("Self", "lost").attr("ParentStory", "Story/gone"), geom::Affine::identity());
  ASSERT_TRUE(orphan && orphan->content.text_frame());
  // The made story is registered under a key built from its own id, so an id of 78 would be found
  // under "#orphan78".
  const doc::StoryId made = orphan->content.text_frame()->story;
  EXPECT_TRUE(im.stories.contains(made));
  EXPECT_EQ(im.story_refs.at(fmt::format("#orphan{}", made.value)), made);
  EXPECT_FALSE(orphan->content.text_frame()->options.baseline_grid);
  EXPECT_EQ(orphan->content.text_frame()->options, doc::TextFrameOptions{});
  // The thread entry keeps the reference as the frame gave it, not the story made in its place.
  EXPECT_EQ(im.frame_threads.back().parent_story, "Story/gone");
}

}  // namespace
}  // namespace vt::idml::import
