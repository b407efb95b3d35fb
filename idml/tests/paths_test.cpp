/*
 * Builds small PathGeometry element trees in memory, checks what the path readers make of them,
 * then checks how an outline's anchors are given corner names. The helpers nest: point texts
 * become one sub-path, sub-paths are gathered under one geometry, and a generator makes paths of a
 * chosen length for the limits. The plain and capped readers keep what they can, while the wrap
 * reader answers the first problem with an error text. The corner tests start from geom::PathData
 * and involve no elements.
 */
#include "idml/import/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "idml/corners.h"

namespace vt::idml {
namespace {

using xml::El;

// The fields hold raw attribute text, so a test can pass malformed numbers. An empty string leaves
// the attribute out altogether.
struct Pt {
  std::string anchor, left, right;
};

El sub_path(const std::vector<Pt>& points, bool open = false) {
  El array = El::make("PathPointArray");
  for (const Pt& p : points) {
    El e = El::make("PathPointType");
    if (!p.anchor.empty()) e.set("Anchor", p.anchor);
    if (!p.left.empty()) e.set("LeftDirection", p.left);
    if (!p.right.empty()) e.set("RightDirection", p.right);
    array.push(std::move(e));
  }
  El path = El::make("GeometryPathType").attr("PathOpen", open ? "true" : "false");
  path.push(std::move(array));
  return path;
}

El geometry(std::vector<El> paths) {
  El g = El::make("PathGeometry");
  for (El& p : paths) g.push(std::move(p));
  return g;
}

// Anchor i is "i i%7", so x rises with every point and no two anchors coincide: i = 8 gives "8 1".
El points(std::size_t n) {
  std::vector<Pt> pts;
  for (std::size_t i = 0; i < n; ++i) pts.push_back({fmt::format("{} {}", i, i % 7), "", ""});
  std::vector<El> one;
  one.push_back(sub_path(pts));
  return geometry(std::move(one));
}

TEST(IdmlPaths, OutlinesReadWhatTheyCan) {
  std::vector<El> paths;
  // Four points go in and three come out: "x" costs the whole point, "oops" only its handle, so
  // "10 10" ends up at index 2.
  paths.push_back(sub_path({{"0 0", "", ""}, {"10 0", "5 -5", "15 5"}, {"x", "", ""}, {"10 10", "oops", ""}}));
  paths.push_back(sub_path({{"0 0", "", ""}, {"1 nan", "", ""}}, true));  // a non-finite number: skipped
  paths.push_back(sub_path({{"0 0", "", "1 word 1"}, {"3 3", "", ""}}, true));
  paths.push_back(sub_path({}));
  paths.push_back(El::make("GeometryPathType"));
  const geom::PathData got = import::path_of(geometry(std::move(paths)));
  // Of the five paths only the first and third remain; the one with nan, the empty array and the
  // path without an array give no sub-path.
  ASSERT_EQ(got.subpaths.size(), 2u);
  const geom::SubPath& first = got.subpaths[0];
  EXPECT_TRUE(first.closed);
  ASSERT_EQ(first.anchors.size(), 3u) << "the point without a readable anchor is left out";
  EXPECT_EQ(first.anchors[1].in_handle, (geom::Point{5, -5}));
  EXPECT_EQ(first.anchors[1].out_handle, (geom::Point{15, 5}));
  EXPECT_EQ(first.anchors[2].in_handle, (geom::Point{10, 10})) << "an unreadable direction falls back to the anchor";
  EXPECT_FALSE(got.subpaths[1].closed);
  EXPECT_EQ(got.subpaths[1].anchors.size(), 2u) << "a word that is no number does not skip the sub-path";
}

TEST(IdmlPaths, BudgetsAndTheWrapBoundarysLimit) {
  EXPECT_EQ(import::path_capped(points(100'000), 100'000).anchor_count(), 100'000u);
  // One point over the cap is cut off, not refused.
  EXPECT_EQ(import::path_capped(points(100'001), 100'000).anchor_count(), 100'000u);
  std::vector<El> two;
  two.push_back(sub_path({{"0 0", "", ""}, {"1 1", "", ""}, {"2 0", "", ""}}));
  two.push_back(sub_path({{"0 0", "", ""}, {"1 1", "", ""}, {"2 0", "", ""}}));
  // Six anchors against a budget of 4: three come from the first sub-path and one from the second.
  EXPECT_EQ(import::path_capped(geometry(std::move(two)), 4).anchor_count(), 4u) << "the budget spans sub-paths";
  EXPECT_EQ(import::path_of(points(5000)).anchor_count(), 5000u);

  EXPECT_EQ(import::wrap_path_of(points(4096))->anchor_count(), 4096u);
  // The wrap reader refuses an outline over its limit of 4096 points instead of shortening it.
  EXPECT_EQ(import::wrap_path_of(points(4097)).error(), "too many points");
  // Folds both outcomes into one string, so that success can be compared as "(read)".
  const auto error = [](std::vector<Pt> pts) {
    std::vector<El> one;
    one.push_back(sub_path(pts));
    const auto got = import::wrap_path_of(geometry(std::move(one)));
    return got ? std::string("(read)") : got.error();
  };
  EXPECT_EQ(error({{"", "1 1", ""}}), "point without an anchor");
  EXPECT_EQ(error({{"1 2 3", "", ""}}), "malformed or non-finite point");
  EXPECT_EQ(error({{"1 inf", "", ""}}), "malformed or non-finite point");
  // A bad direction fails the whole path here, whereas path_of falls back to the anchor.
  EXPECT_EQ(error({{"1 1", "2 x", ""}}), "malformed or non-finite point");
  EXPECT_EQ(error({{"1 1", "", "2 2"}}), "(read)");
  EXPECT_EQ(error({}), "no points");
}

TEST(IdmlCorners, NamesByQuadrant) {
  const auto rect = [](std::vector<geom::Point> pts) {
    return geom::PathData::single(geom::SubPath::polyline(pts, true));
  };
  using Names = std::array<std::string_view, 4>;
  const Names standard{"TopLeft", "TopRight", "BottomRight", "BottomLeft"};
  EXPECT_EQ(corner_names(rect({{0, 0}, {10, 0}, {10, 5}, {0, 5}})), standard);
  // Names follow the order of the anchors: y grows downwards, so starting at (0, 5) puts
  // BottomLeft first.
  EXPECT_EQ(corner_names(rect({{0, 5}, {0, 0}, {10, 0}, {10, 5}})), (Names{"BottomLeft", "TopLeft", "TopRight", "BottomRight"}));
  EXPECT_EQ(corner_names(rect({{0, 0}, {0, 5}, {10, 5}, {10, 0}})), (Names{"TopLeft", "BottomLeft", "BottomRight", "TopRight"}));
  // Mirrored (drawn right to left) and turned by a quarter.
  EXPECT_EQ(corner_names(rect({{10, 0}, {0, 0}, {0, 5}, {10, 5}})), (Names{"TopRight", "TopLeft", "BottomLeft", "BottomRight"}));
  EXPECT_EQ(corner_names(rect({{5, 0}, {10, 5}, {5, 10}, {0, 5}})), standard) << "a diamond's anchors share quadrants";
  EXPECT_EQ(corner_names(rect({{0, 0}, {10, 0}, {10, 5}})), standard);
  EXPECT_EQ(corner_names(rect({{0, 0}, {10, 0}, {10, 5}, {5, 8}, {0, 5}})), standard);
  EXPECT_EQ(corner_names(rect({{0, 0}, {0, 1}, {0, 2}, {0, 3}})), standard) << "anchors sharing an x";
  geom::PathData two = rect({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
  // Alone, this second outline would be named from BottomLeft, as above; beside another sub-path
  // it leaves the standard order unchanged.
  two.subpaths.push_back(geom::SubPath::polyline(std::vector<geom::Point>{{0, 5}, {0, 0}, {10, 0}, {10, 5}}, true));
  EXPECT_EQ(corner_names(two), standard);
  EXPECT_EQ(corner_names(geom::PathData{}), standard);
}

}  // namespace
}  // namespace vt::idml
