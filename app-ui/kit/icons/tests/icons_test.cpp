// The icon painter on a recording target: the 230 names and their table, the grid mapping into a
// rectangle of any shape, the fixed colours and ramps, the aliases and nothing else drawing alike,
// the fallback square, and the recording drawn by Cairo against the toolkit's own tessellation
// rasterised (so every icon's geometry is checked by an independent rasteriser); the icon button
// in the toolkit.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/icons/record.h"
#include "app-ui/kit/icons/table_internal.h"
#include "app-ui/kit/icons/tests/cairo_replay.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/access.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::icons {
namespace {

// Kept in ascending byte order, which the first test asserts before it compares this list with
// names() position by position. A hyphen sorts before letters and a prefix before its extensions,
// so "align-to" comes before "align-to-key". A new icon has to go in at its sorted place.
constexpr std::string_view k_names[] = {
    "align-center", "align-justify", "align-justify-all", "align-left", "align-right", "align-to", "align-to-key",
    "align-to-margins", "align-to-page", "align-to-spread", "baseline-shift", "bullets", "chevron-down",
    "chevron-left", "chevron-right", "clock", "content-collector-frame", "corner", "default-colors",
    "double-chevron-left", "double-chevron-right", "drop-chars", "drop-lines", "eye", "fill-proxy", "find-format",
    "first", "fit-center", "fit-content", "fit-fill", "fit-frame", "fit-prop", "fit-text", "flex-around",
    "flex-between", "flex-center", "flex-down", "flex-end", "flex-evenly", "flex-left", "flex-right", "flex-start",
    "flex-up", "flex-wrap", "flip-horizontal", "flip-vertical", "font-size", "format-container", "format-text",
    "frame-dashed", "frame-options", "fx", "gap-h", "gap-v", "grid-baseline", "grid-document", "grid-none", "grip",
    "guides-lock", "guides-show", "guides-smart", "home", "hscale", "indent-first", "indent-last", "indent-left",
    "indent-right", "info", "kerning", "last", "leading", "link", "link-broken", "lock", "margin-bottom", "margin-inside",
    "margin-outside", "margin-top", "menu", "next", "none", "numbering", "objalign-bottom", "objalign-hcenter",
    "objalign-left", "objalign-right", "objalign-top", "objalign-vcenter", "objdistribute-h", "objdistribute-v",
    "opacity", "orient-landscape", "orient-portrait", "page-count", "palign-center", "palign-justify-all",
    "palign-justify-center", "palign-justify-left", "palign-justify-right", "palign-left", "palign-right",
    "palign-spine-away", "palign-spine-towards", "panel-align", "panel-articles", "panel-attributes",
    "panel-bookmarks", "panel-character", "panel-color", "panel-conditions", "panel-cstyles", "panel-datamerge",
    "panel-effects", "panel-flex", "panel-gradient", "panel-hyperlinks", "panel-info", "panel-layers",
    "panel-library", "panel-links", "panel-notes", "panel-pages", "panel-paragraph", "panel-preflight",
    "panel-properties", "panel-pstyles", "panel-stroke", "panel-swatches", "panel-table", "panel-tags",
    "panel-text-frame", "panel-transform", "panel-typography", "panel-wrap", "para-border", "para-shading",
    "path-close", "path-join", "path-open", "path-reverse", "pf-add", "pf-exclude", "pf-intersect", "pf-minus-back",
    "pf-subtract", "pilcrow-menu", "plus", "point-corner", "point-plain", "point-smooth", "point-symmetrical",
    "preset-save", "prev", "ref-point", "rotate-clockwise", "rulers", "screen-mode", "screen-normal",
    "screen-preview", "search", "shape-beveled", "shape-ellipse", "shape-inverse", "shape-line", "shape-orthogonal",
    "shape-polygon", "shape-rect", "shape-rounded", "shape-triangle", "share", "skew", "small-caps", "space-after",
    "space-before", "space-same", "style-clear", "style-load", "style-new", "swap", "tab-center", "tab-char",
    "tab-left", "tab-right", "tab-snap", "text-columns", "text-gutter", "tool-anchor", "tool-collector",
    "tool-color-theme", "tool-direct", "tool-ellipse", "tool-ellipse-frame", "tool-erase", "tool-eyedropper",
    "tool-free-transform", "tool-gap", "tool-gradient", "tool-gradient-feather", "tool-hand", "tool-line",
    "tool-measure", "tool-note", "tool-page", "tool-pen", "tool-pen-add", "tool-pen-delete", "tool-pencil",
    "tool-placer", "tool-polygon", "tool-polygon-frame", "tool-rect", "tool-rect-frame", "tool-rotate", "tool-scale",
    "tool-scissors", "tool-selection", "tool-shear", "tool-smooth", "tool-type", "tool-type-path",
    "tool-type-vertical", "tool-zoom", "tracking", "trash", "view-options", "vscale", "wrap-bbox", "wrap-contour",
    "wrap-jump", "wrap-next", "wrap-none"};

// Names inside one set must record identical operations, and any two names that don't share a set
// must differ. A name belongs in one set at most, because the alias test maps each name to a
// single group.
const std::vector<std::set<std::string_view>> k_aliases = {
    {"align-to", "frame-dashed"},
    {"content-collector-frame", "frame-options"},
    {"shape-line", "tool-line"},
    {"tool-anchor", "tool-pen"},
    {"tool-collector", "tool-placer"},
    {"tool-color-theme", "tool-eyedropper"},
    {"tool-erase", "tool-pencil", "tool-smooth"},
    {"tool-gradient", "tool-gradient-feather"},
    {"tool-type-path", "tool-type-vertical"},
    {"wrap-jump", "wrap-next"},
};

// Icons are laid out on a grid 20 units wide, so this square gives a scale of 2. The expected
// points and widths below are grid values doubled.
constexpr ui::Rect k_square{{0, 0}, {40, 40}};
// Opaque, so its premultiplied and straight forms are the same numbers.
constexpr ui::Premul k_blue{20, 60, 200, 255};

// Paints one icon into a Recording and hands back its operations, which makes drawings comparable
// with ==. The clip reaches 1000 points each way, well beyond the rectangles used here. The
// explicit move matters because returning a member of a local would otherwise copy the vector.
std::vector<Op> record(std::string_view name, ui::Rect rect = k_square, ui::Premul colour = k_blue) {
  Recording r;
  ui::Painter painter(r, 1.0f, {{-1000, -1000}, {1000, 1000}});
  paint(painter, rect, name, colour);
  return std::move(r.ops);
}

// Works on its own copy and shifts the points alone. Comparing the result with another recording
// therefore also proves that widths, colours and the order of operations did not change with the
// position.
std::vector<Op> moved(std::vector<Op> ops, float dx, float dy) {
  for (Op& op : ops)
    for (ui::Vec2& p : op.points) p = {p.x + dx, p.y + dy};
  return ops;
}

void expect_near(ui::Vec2 got, ui::Vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
}

// [SECTION] The names and the table

TEST(Icons, TheTableDrawsExactlyTheListedNamesEachWithAWellFormedDrawingOfItsOwn) {
  // Both assertions stop the test early, since the comparisons after them assume a complete and
  // ordered list.
  ASSERT_EQ(std::size(k_names), k_name_count);
  ASSERT_TRUE(std::is_sorted(std::begin(k_names), std::end(k_names)));
  const std::span<const std::string_view> drawn = names();
  // The form of std::equal with four iterators also fails on different lengths, so a missing or
  // extra name can't slip through.
  EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), std::begin(k_names), std::end(k_names)));
  // An unknown name gives the fallback square. Recording it once lets the loop catch a listed icon
  // that silently draws the fallback.
  const std::vector<Op> fallback = record("no such icon");
  for (const std::string_view name : k_names) {
    SCOPED_TRACE(name);
    const table::Drawing* d = table::find(name);
    ASSERT_NE(d, nullptr);
    // Guards against a lookup that lands on some other entry than the one asked for.
    EXPECT_EQ(d->name, name);
    EXPECT_TRUE(table::well_formed(d->ops));
    const std::vector<Op> ops = record(name);
    EXPECT_FALSE(ops.empty());
    EXPECT_NE(ops, fallback);
  }
}

TEST(Icons, WellFormedRefusesListsThatLostAnArgumentOrNameAnUnknownText) {
  using namespace table;
  // Reads as W with one value (2 floats), L with a count of two and two points (6 more, up to 8),
  // T with four values (5 more, up to 13) and U alone, which makes 14.
  const std::vector<float> good{W, 1.0f, L, 2, 1, 1, 2, 2, T, 3, 10, 10, 11, U};
  EXPECT_TRUE(well_formed(good));
  // Tries each proper, non-empty prefix. A cut at 1 leaves W without its value, and a cut at 7
  // leaves the second point of L without its y.
  for (std::size_t cut = 1; cut < good.size(); ++cut) {
    // Only a cut at an operation boundary leaves a list that reads whole.
    const bool boundary = cut == 2 || cut == 8 || cut == 13;
    EXPECT_EQ(well_formed(std::span(good).first(cut)), boundary) << cut;
  }
  // The length of k_texts is the first index past its end, so this is the smallest text index that
  // has to be refused.
  const std::vector<float> bad_text{T, float(std::size(k_texts)), 10, 10, 11};
  EXPECT_FALSE(well_formed(bad_text));
  // The single point has both coordinates, so the refusal comes from the count and not from a
  // missing argument.
  const std::vector<float> one_point{L, 1, 5, 5};
  EXPECT_FALSE(well_formed(one_point));
  const std::vector<float> unknown{7, 1, 2};
  EXPECT_FALSE(well_formed(unknown));
  // A point list fits the interpreter's buffer of 64 points or is refused.
  for (const float n : {64.0f, 65.0f}) {
    // The list is filled to exactly 2 + 2n floats, 130 for 64 points and 132 for 65. Since its
    // length always matches the count, the limit on points is the one thing that can refuse it.
    std::vector<float> list{C, n};
    list.resize(2 + 2 * std::size_t(n), 5.0f);
    EXPECT_EQ(well_formed(list), n == 64.0f) << n;
    // G carries a count but no coordinates, so both lists are seven floats long and the count
    // alone decides.
    std::vector<float> arc{G, 10, 10, 5, 0, 90, n};
    EXPECT_EQ(well_formed(arc), n == 64.0f) << n;
  }
}

// Compares each ordered pair of recordings, so it fails when an alias drifts from its group as
// well as when two unrelated icons become identical.
TEST(Icons, AliasGroupsDrawAlikeAndNoOtherTwoNamesDo) {
  std::map<std::string_view, std::size_t> group_of;
  for (std::size_t g = 0; g < k_aliases.size(); ++g)
    for (const std::string_view n : k_aliases[g]) group_of[n] = g;
  std::vector<std::pair<std::string_view, std::vector<Op>>> all;
  // Each icon is recorded once up front, so the quadratic loop below compares stored operations
  // and repaints nothing.
  for (const std::string_view name : k_names) all.emplace_back(name, record(name));
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    bool first_of_its_picture = true;
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (i == j) continue;
      // Uses find because operator[] would insert a missing name with group 0 and so turn it into
      // an alias of the first set.
      const auto gi = group_of.find(all[i].first), gj = group_of.find(all[j].first);
      const bool aliased = gi != group_of.end() && gj != group_of.end() && gi->second == gj->second;
      EXPECT_EQ(all[i].second == all[j].second, aliased) << all[i].first << " / " << all[j].first;
      // A group is counted at its earliest member. "tool-erase" counts, while "tool-pencil" and
      // "tool-smooth" find it at a lower index and do not.
      if (aliased && j < i) first_of_its_picture = false;
    }
    if (first_of_its_picture) ++distinct;
  }
  // The ten groups hold 21 names, so 11 of them repeat a picture: 231 names less 11 leaves 220.
  // Adding an icon or an alias changes this number.
  EXPECT_EQ(distinct, 220u);
}

TEST(Icons, UnknownNamesDrawTheOutlineSquareAndNamesAreNeverTrimmedOrFolded) {
  // Near misses of real names: another case, a space at either end, a bare prefix and a trailing
  // newline. Each must miss the table instead of being normalised into a hit.
  for (const std::string_view name : {"Search", "search ", " search", "", "tool-", "tool-pen\n"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(known(name));
    const std::vector<Op> ops = record(name);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, Op::Kind::polyline);
    EXPECT_TRUE(ops[0].closed);
    // The pen is 1.3 grid units wide, at scale 2.
    EXPECT_FLOAT_EQ(ops[0].width, 1.3f * 2.0f);
    ASSERT_EQ(ops[0].points.size(), 4u);
    // Opposite corners at grid (4, 4) and (16, 16), doubled.
    expect_near(ops[0].points[0], {8, 8});
    expect_near(ops[0].points[2], {32, 32});
  }
  EXPECT_TRUE(known("search"));
  // Beside a known icon, drawn with the same pen.
  EXPECT_EQ(record("search").size(), 2u);
}

// [SECTION] Mapping and colours

TEST(Icons, AWideRectangleDrawsInItsCentredSquareAndDegenerateOnesDrawNothing) {
  // 100 × 40: scale 2, 30 points on either side.
  const std::vector<Op> wide = record("search", {{0, 0}, {100, 40}});
  EXPECT_EQ(wide, moved(record("search"), 30, 0));
  // The tall case mirrors the wide one: the spare height is 100 − 40 = 60, and half of it lies
  // above the icon.
  EXPECT_EQ(record("search", {{0, 0}, {40, 100}}), moved(record("search"), 0, 30));
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_FLOAT_EQ(wide[1].width, 2.6f);
  // Grid (12.5, 12.5) to (17, 17) doubled, then shifted by the 30 points of side margin.
  expect_near(wide[1].points[0], {30 + 25, 25});
  expect_near(wide[1].points[1], {30 + 34, 34});
  // In turn a zero width, both sides negative, and a negative width with a positive height. The
  // names cover strokes, triangles, text and the fallback, so each kind has to respect the empty
  // rectangle.
  for (const ui::Rect r : {ui::Rect{{10, 10}, {10, 50}}, ui::Rect{{10, 10}, {0, 0}}, ui::Rect{{0, 0}, {-5, 30}}})
    for (const std::string_view name : {"search", "tool-selection", "panel-info", "unknown"})
      EXPECT_TRUE(record(name, r).empty()) << name;
}

TEST(Icons, NoneSlashesInFixedRedAtItsOwnWidthWhateverTheColour) {
  // The last colour is half transparent, which shows that the slash takes neither the hue nor the
  // alpha of the caller.
  for (const ui::Premul c : {k_blue, ui::Premul{255, 255, 255, 255}, ui::Premul{0, 0, 0, 128}}) {
    const std::vector<Op> ops = record("none", k_square, c);
    ASSERT_EQ(ops.size(), 2u);
    // Painting takes premultiplied colours but operations record straight ones, so the expected
    // value has to be converted.
    EXPECT_EQ(ops[0].colour, ui::to_straight(c));
    EXPECT_FLOAT_EQ(ops[0].width, 2.6f);
    EXPECT_EQ(ops[1].colour, (ui::Rgba8{230, 40, 40, 255}));
    EXPECT_FLOAT_EQ(ops[1].width, 1.6f * 2.0f);
    // The slash runs from grid (3, 17) to (17, 3), bottom left to top right.
    expect_near(ops[1].points[0], {6, 34});
    expect_near(ops[1].points[1], {34, 6});
  }
}

// Alpha is scaled along with the colour, as premultiplied values need. With 36/255, the channels
// 200, 100, 50 and 255 become 28.2, 14.1, 7.06 and 36, stored as 28, 14, 7 and 36. Products over
// 255 are capped, and a negative or NaN factor gives zero.
TEST(Icons, ColourFactorsMultiplyEveryChannelRoundedAndCapped) {
  struct Case {
    ui::Premul c;
    float f;
    ui::Premul want;
  };
  const Case cases[] = {
      {{200, 100, 50, 255}, 36.0f / 255.0f, {28, 14, 7, 36}},
      {{200, 100, 50, 255}, 0.45f, {90, 45, 23, 115}},
      {{1, 3, 5, 7}, 0.5f, {1, 2, 3, 4}},  // halves round away from zero
      {{200, 100, 50, 255}, 1.5f, {255, 150, 75, 255}},
      {{200, 100, 50, 255}, -1.0f, {0, 0, 0, 0}},
      {{200, 100, 50, 255}, std::nanf(""), {0, 0, 0, 0}},
  };
  for (const Case& k : cases) EXPECT_EQ(times(k.c, k.f), k.want) << k.f;
}

TEST(Icons, GradientRampsStepTheirFactorsFromLeftToRight) {
  const ui::Premul c{200, 100, 50, 255};
  for (const std::string_view name : {"tool-gradient", "tool-gradient-feather"}) {
    const std::vector<Op> ops = record(name, k_square, c);
    // Six filled strips followed by one stroked operation in the full colour.
    ASSERT_EQ(ops.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ops[i].kind, Op::Kind::fill);
      // The numerators are 36, 78, 120, 162, 204 and 246, so the last strip stays just short of
      // full strength.
      EXPECT_EQ(ops[i].colour, ui::to_straight(times(c, (36.0f + 42.0f * float(i)) / 255.0f)));
      // Strips start 2.333 grid units apart from 3 on. The sixth begins at 2 × (3 + 11.665) =
      // 29.33, and the tolerance absorbs rounding of the thirds.
      EXPECT_NEAR(ops[i].points[0].x, 2 * (3 + 2.333f * float(i)), 0.03f);
    }
    // The loop computes its expectation with times itself. This line pins the first strip to
    // literal numbers, so an error shared by both sides would still show.
    EXPECT_EQ(ops[0].colour, ui::to_straight({28, 14, 7, 36}));
    EXPECT_EQ(ops[6].colour, ui::to_straight(c));
    EXPECT_FLOAT_EQ(ops[6].width, 2.6f);
  }
  const std::vector<Op> panel = record("panel-gradient", k_square, c);
  ASSERT_EQ(panel.size(), 7u);
  // Seven steps of 0.14 starting at 0.15. Unlike the tool icons, this one has no operation in the
  // unscaled colour.
  const float factors[] = {0.15f, 0.29f, 0.43f, 0.57f, 0.71f, 0.85f, 0.99f};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(panel[i].colour, ui::to_straight(times(c, factors[i])));
}

TEST(Icons, DefaultColorsPaintsItsFixedSquaresWithOutlinesInTheCallersColour) {
  const std::vector<Op> ops = record("default-colors");
  std::vector<ui::Rgba8> colours;
  for (const Op& op : ops) colours.push_back(op.colour);
  const ui::Rgba8 caller = ui::to_straight(k_blue);
  // The order is part of the check, because later operations paint over earlier ones: two fixed
  // colours and an outline, then again two fixed colours and an outline.
  const std::vector<ui::Rgba8> want{{0, 0, 0, 255},       {83, 83, 83, 255},  caller, {255, 255, 255, 255},
                                    {230, 30, 30, 255}, caller};
  EXPECT_EQ(colours, want);
  EXPECT_FLOAT_EQ(ops[2].width, 1.2f * 2.0f);
}

TEST(Icons, GlyphIconsCentreTheirLettersAtTheirSize) {
  const std::vector<Op> ops = record("panel-info");
  ASSERT_EQ(ops.size(), 2u);
  const Op& t = ops[1];
  ASSERT_EQ(t.kind, Op::Kind::text);
  EXPECT_EQ(t.text, "i");
  // The letter is 11 grid units high, at scale 2.
  EXPECT_FLOAT_EQ(t.size, 22.0f);
  // Centred on (10, 10.5) × 2 by the measure of the text.
  expect_near(t.points[0], {20 - Recording::k_advance * 22 / 2, 21 - 11});
  const std::vector<Op> numbering = record("numbering");
  std::vector<std::string> texts;
  for (const Op& op : numbering)
    if (op.kind == Op::Kind::text) texts.push_back(op.text);
  // Other operations may lie between the digits, so just the texts are gathered, and their order
  // has to be 1, 2, 3.
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(Icons, TheSelectionArrowFillsItsConcaveOutlineWithoutSeams) {
  const std::vector<Op> ops = record("tool-selection");
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].kind, Op::Kind::triangles);
  // A simple polygon with n corners splits into n − 2 triangles, so five triangles go with seven
  // corners.
  EXPECT_EQ(ops[0].points.size(), 5u * 3u);
  EXPECT_EQ(ops[1].kind, Op::Kind::polyline);
  EXPECT_TRUE(ops[1].closed);
  EXPECT_FLOAT_EQ(ops[1].width, 1.0f);
  // The triangles cover the outline's area exactly: 2 × the shoelace sum.
  const std::vector<ui::Vec2>& p = ops[1].points;
  // The signed sum depends on the winding, which is why its absolute value is taken at the
  // comparison.
  float outline = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const ui::Vec2 a = p[i], b = p[(i + 1) % p.size()];
    outline += a.x * b.y - b.x * a.y;
  }
  float covered = 0;
  for (std::size_t i = 0; i < ops[0].points.size(); i += 3) {
    const ui::Vec2 a = ops[0].points[i], b = ops[0].points[i + 1], c = ops[0].points[i + 2];
    // Each triangle adds twice its area whichever way it is wound. An overlap pushes the total
    // above the outline's and a gap leaves it below.
    covered += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
  }
  EXPECT_NEAR(covered, std::fabs(outline), 0.01f);
}

// [SECTION] Against an independent rasteriser

/// The font atlas's alpha at a texture coordinate, sampled bilinearly as the renderer samples it:
/// the toolkit smooths lines of whole-pixel widths through the atlas.
float atlas_alpha(ImVec2 uv) {
  // The pixels belong to the font atlas and must not be freed here.
  unsigned char* pixels = nullptr;
  int tw = 0, th = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &tw, &th);
  // Texel centres lie at half coordinates, hence the shift. In a texture 4 texels wide, u = 0.5
  // gives 1.5, halfway between texels 1 and 2.
  const float fx = uv.x * float(tw) - 0.5f, fy = uv.y * float(th) - 0.5f;
  // At u = 0 the position is −0.5. floor gives −1 and a weight of 0.5, where a plain cast would
  // give 0 and a negative weight.
  const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  const float ax = fx - float(x0), ay = fy - float(y0);
  const auto at = [&](int x, int y) {
    // Neighbours beyond the border repeat the edge texel, which also keeps the read inside the
    // buffer.
    x = std::clamp(x, 0, tw - 1), y = std::clamp(y, 0, th - 1);
    return float(pixels[(std::size_t(y) * tw + x) * 4 + 3]) / 255.0f;
  };
  return (at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax) * (1 - ay) + (at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax) * ay;
}

/// The toolkit's triangles from `first` on, rasterised at pixel centres with the renderer's
/// texture sampling and blending (straight alpha over), as the GPU draws them.
Raster rasterise(const ImDrawList& list, unsigned first_index, int w, int h, ui::Vec2 origin) {
  Raster out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  // Blending accumulates in floats and is rounded to bytes once at the end, so overlapping
  // triangles add no rounding error of their own.
  std::vector<float> acc(std::size_t(w) * h * 4, 0.0f);
  for (unsigned i = first_index; i + 2 < unsigned(list.IdxBuffer.Size); i += 3) {
    const ImDrawVert* v[3];
    // Indices are applied straight to the vertex buffer, so the list's draw commands must have a
    // vertex offset of zero.
    for (int k = 0; k < 3; ++k) v[k] = &list.VtxBuffer[list.IdxBuffer[i + k]];
    const float x0 = v[0]->pos.x - origin.x, y0 = v[0]->pos.y - origin.y;
    const float x1 = v[1]->pos.x - origin.x, y1 = v[1]->pos.y - origin.y;
    const float x2 = v[2]->pos.x - origin.x, y2 = v[2]->pos.y - origin.y;
    // Twice the signed area. Its sign cancels in the divisions below, so both windings are filled.
    const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    // A degenerate triangle covers nothing and would divide by almost zero.
    if (std::fabs(area) < 1e-9f) continue;
    // The bounding box is cut to the raster, so geometry outside the cell is ignored and no write
    // leaves the buffer.
    const int minx = std::max(0, int(std::floor(std::min({x0, x1, x2}))));
    const int maxx = std::min(w - 1, int(std::ceil(std::max({x0, x1, x2}))));
    const int miny = std::max(0, int(std::floor(std::min({y0, y1, y2}))));
    const int maxy = std::min(h - 1, int(std::ceil(std::max({y0, y1, y2}))));
    for (int y = miny; y <= maxy; ++y)
      for (int x = minx; x <= maxx; ++x) {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        // The weight of each corner is the area of the triangle opposite to it over the whole
        // area. The third follows from the sum being 1.
        const float b0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area;
        const float b1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area;
        const float b2 = 1.0f - b0 - b1;
        // A negative weight means the centre lies beyond that edge. A centre right on an edge has
        // weight zero and counts as inside.
        if (b0 < 0 || b1 < 0 || b2 < 0) continue;
        float c[4];
        for (int ch = 0; ch < 4; ++ch) {
          // Takes one byte of the packed colour, with red lowest and alpha highest, and scales it
          // to the range 0 to 1.
          const auto comp = [ch](const ImDrawVert* d) { return float((d->col >> (8 * ch)) & 0xFF) / 255.0f; };
          c[ch] = b0 * comp(v[0]) + b1 * comp(v[1]) + b2 * comp(v[2]);
        }
        c[3] *= atlas_alpha({b0 * v[0]->uv.x + b1 * v[1]->uv.x + b2 * v[2]->uv.x,
                             b0 * v[0]->uv.y + b1 * v[1]->uv.y + b2 * v[2]->uv.y});
        float* d = &acc[(std::size_t(y) * w + x) * 4];
        // The colour is stored already multiplied by its alpha, while the alpha accumulates as
        // coverage: two layers of 0.5 give 0.5 + 0.5 × 0.5 = 0.75.
        for (int ch = 0; ch < 3; ++ch) d[ch] = c[ch] * c[3] + d[ch] * (1.0f - c[3]);
        d[3] = c[3] + d[3] * (1.0f - c[3]);
      }
  }
  for (std::size_t i = 0; i < acc.size(); ++i) out.rgba[i] = static_cast<std::uint8_t>(std::lround(acc[i] * 255.0f));
  return out;
}

/// Σ|a − b| over Σ max(a, b) of the coverage.
double coverage_difference(const Raster& a, const Raster& b) {
  // Both rasters must have the same size, as the loops follow the first. The result runs from 0
  // for equal coverage to 1 for none in common; 200 against 100 at each pixel gives 0.5.
  double diff = 0, total = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const int p = a.alpha(x, y), q = b.alpha(x, y);
      diff += std::abs(p - q);
      total += std::max(p, q);
    }
  // Two empty rasters count as equal instead of dividing zero by zero.
  return total > 0 ? diff / total : 0.0;
}

TEST(Icons, TheToolkitsTessellationCoversWhatCairoDrawsFromTheSameRecording) {
  ui::testing::Harness h;
  constexpr int k_side = 48;
  // A whole-pixel origin puts the pixel grids of both rasterisers in the same place. The side of
  // 48 gives a scale of 2.4, so the usual 1.3 pen is 3.12 pixels wide.
  const ui::Rect cell{{100, 100}, {100 + k_side, 100 + k_side}};
  double worst = 0;
  std::string_view worst_name;
  // Everything runs inside one frame, because the window's draw list and the font are in use
  // throughout.
  h.frame({}, [&] {
    ImDrawList& list = *ImGui::GetWindowDrawList();
    for (const std::string_view name : k_names) {
      Recording rec;
      {
        ui::Painter painter(rec, 1.0f, {{0, 0}, {800, 600}});
        paint(painter, cell, name, {255, 255, 255, 255});
      }
      // Letters need the interface fonts; every other operation is compared.
      std::erase_if(rec.ops, [](const Op& op) { return op.kind == Op::Kind::text; });
      // The list keeps growing from icon to icon. Taking its length before the replay limits
      // rasterise to the triangles of the current one.
      const unsigned first = unsigned(list.IdxBuffer.Size);
      ui::DrawListTarget target(list, *ImGui::GetFont());
      for (const Op& op : rec.ops) {
        // Text was erased above, so the last branch can receive nothing but triangles.
        if (op.kind == Op::Kind::polyline) target.polyline(op.points, op.colour, op.width, op.closed);
        else if (op.kind == Op::Kind::fill) target.convex_fill(op.points, op.colour);
        else target.triangles(op.points, op.colour);
      }
      const Raster imgui = rasterise(list, first, k_side, k_side, cell.min);
      const Raster cairo = cairo_raster(rec.ops, k_side, k_side, cell.min);
      const double d = coverage_difference(imgui, cairo);
      if (d > worst) worst = d, worst_name = name;
      EXPECT_LT(d, 0.15) << name;
    }
  });
  std::printf("worst coverage difference %.3f (%.*s)\n", worst, int(worst_name.size()), worst_name.data());
}

// [SECTION] The icon button

struct ButtonRun {
  ui::testing::Harness h;
  ui::Response response;
  // The range of vertices the button added in the latest frame, so that bounds ignores whatever
  // else the window drew.
  unsigned first_vertex = 0, last_vertex = 0;
  void frame(std::vector<ui::InputEvent> events, bool selected, std::string_view tooltip) {
    h.frame(std::move(events), [&] {
      // Fixes the button's corner, from which the tests derive their pointer positions and
      // expected rectangles.
      ImGui::SetCursorScreenPos({50, 50});
      ImDrawList& list = *ImGui::GetWindowDrawList();
      first_vertex = unsigned(list.VtxBuffer.Size);
      response = button(h.tk, "fill-proxy", selected, tooltip, 24);
      last_vertex = unsigned(list.VtxBuffer.Size);
    });
  }
  /// The bounds of the opaque vertices of one colour among the button's.
  std::optional<ui::Rect> bounds(ui::Premul colour) {
    // Vertices hold packed straight colours, so the premultiplied token is converted before the
    // comparison.
    const ui::Rgba8 s = ui::to_straight(colour);
    const ImU32 want = IM_COL32(s.r, s.g, s.b, s.a);
    std::optional<ui::Rect> r;
    const ImDrawList& list = *ImGui::FindWindowByName("main")->DrawList;
    for (unsigned i = first_vertex; i < last_vertex; ++i) {
      const ImDrawVert& v = list.VtxBuffer[int(i)];
      // The match is exact and includes alpha, so the transparent outer vertices of antialiased
      // edges don't widen the bounds.
      if (v.col != want) continue;
      // Starts from the first match, since growing an empty rectangle would pull in the origin. If
      // nothing matches, the result stays empty, which the tests read as "not painted".
      if (!r) r = ui::Rect{{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}};
      r->min = {std::min(r->min.x, v.pos.x), std::min(r->min.y, v.pos.y)};
      r->max = {std::max(r->max.x, v.pos.x), std::max(r->max.y, v.pos.y)};
    }
    return r;
  }
  bool tooltip_shown() {
    // ImGui's own name for the first tooltip window. The window object outlives the tooltip, so
    // Active has to be checked as well.
    const ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
    return w && w->Active;
  }
};

TEST(IconButton, PaintsItsIconInTheInsetSquareAndSelectedWinsOverHovered) {
  ButtonRun b;
  const theme::Tokens tokens = theme::Tokens::get(b.h.tk);
  b.frame({}, false, "");
  EXPECT_EQ(b.response.rect, (ui::Rect{{50, 50}, {74, 74}}));
  // "fill-proxy" fills (3, 3)–(13, 13) of the inner square of side 24 − 2 × 3.84 = 16.32.
  const std::optional<ui::Rect> icon = b.bounds(tokens.icon);
  ASSERT_TRUE(icon);
  const float s = 16.32f / 20.0f;
  // The scale is 0.816, so the edges are expected at about 56.29 and 64.45. The tolerance leaves
  // room for antialiasing, which moves the opaque vertices inwards by half a pixel.
  EXPECT_NEAR(icon->min.x, 50 + 3.84f + 3 * s, 0.6f);
  EXPECT_NEAR(icon->max.x, 50 + 3.84f + 13 * s, 0.6f);
  EXPECT_FALSE(b.bounds(tokens.hover_bg));
  EXPECT_FALSE(b.bounds(tokens.active_bg));
  b.frame({ui::testing::move_to({60, 60})}, false, "");
  // The pointer moves in one frame and the hover is checked in the next.
  b.frame({}, false, "");
  EXPECT_TRUE(b.response.hovered);
  EXPECT_TRUE(b.bounds(tokens.hover_bg));
  // The pointer has not moved, so the button is both hovered and selected here, and just the
  // selected background may appear.
  b.frame({}, true, "");
  EXPECT_TRUE(b.bounds(tokens.active_bg));
  EXPECT_FALSE(b.bounds(tokens.hover_bg));
  EXPECT_TRUE(b.bounds(tokens.text_strong));
  const std::optional<ui::access::Node> node = ui::access::node(b.h.tk, b.response.id);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->role, ui::access::Role::button);
  EXPECT_EQ(node->selected, true);
  EXPECT_EQ(node->enabled, true);
}

TEST(IconButton, ShowsItsTooltipOnHoverOnlyWhenItHasOne) {
  ButtonRun b;
  b.frame({ui::testing::move_to({60, 60})}, false, "");
  b.frame({}, false, "");
  EXPECT_FALSE(b.tooltip_shown());
  b.frame({}, false, "Fill proxy");
  EXPECT_TRUE(b.tooltip_shown());
  // The icon has no visible text, so the tooltip also serves as its accessible label.
  EXPECT_EQ(ui::access::node(b.h.tk, b.response.id)->label, "Fill proxy");
  b.frame({ui::testing::move_to({300, 300})}, false, "Fill proxy");
  b.frame({}, false, "Fill proxy");
  EXPECT_FALSE(b.tooltip_shown());
  b.frame({ui::testing::press({60, 60})}, false, "");
  // A press alone is not a click; the release over the button completes it.
  EXPECT_FALSE(b.response.clicked);
  b.frame({ui::testing::release({60, 60})}, false, "");
  EXPECT_TRUE(b.response.clicked);
}

}  // namespace
}  // namespace vt::app_ui::icons
