/*
 * Turns the `GeometryPathType` children of a geometry element into sub-paths, by two rules.
 * `path_capped` is lenient: it passes over what it cannot read and still returns a path, perhaps
 * an empty one. `wrap_path_of` gives up at the first bad point with an error text. Both take their
 * points from `PathPointArray`, put a missing handle on its anchor and leave out a sub-path that
 * ends up without anchors.
 */
#include "idml/import/paths.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

// The order matters: `wrap_path_of` reads the handles as entries 1 and 2, so the left direction
// becomes the incoming handle and the right one the outgoing.
constexpr std::string_view k_point_attrs[] = {"Anchor", "LeftDirection", "RightDirection"};

// A word that is no number at all does not count here; `path_capped` deals with that point by
// point.
bool has_non_finite_number(std::string_view text) {
  for (const std::string_view w : values::words(text))
    if (const auto v = xml::read_number(w); v && !std::isfinite(*v)) return true;
  return false;
}

/// Exactly two words, each a finite number.
std::optional<geom::Point> strict_point(std::string_view text) {
  const auto w = values::words(text);
  if (w.size() != 2) return std::nullopt;
  const auto x = xml::read_number(w[0]), y = xml::read_number(w[1]);
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
  return geom::Point{*x, *y};
}

const xml::El* point_array(const xml::El& path) { return path.find("PathPointArray"); }

}  // namespace

geom::PathData path_capped(const xml::El& geometry, std::size_t budget) {
  std::vector<geom::SubPath> out;
  for (const xml::El& path : geometry.find_all("GeometryPathType")) {
    if (budget == 0) break;
    // 1.
    geom::SubPath sub;
    // An absent `PathOpen` means a closed sub-path.
    sub.closed = path.get("PathOpen") != "true";
    const xml::El* array = point_array(path);
    if (!array) continue;
    // 2.
    std::vector<const xml::El*> points;
    for (const xml::El& point : array->find_all("PathPointType")) {
      // The cut comes before the check for non-finite numbers, so with a budget of 5 and 8 points
      // a bad coordinate in the seventh does not drop the sub-path.
      if (points.size() == budget) break;
      points.push_back(&point);
    }
    // 3.
    bool skip = false;
    for (const xml::El* point : points)
      for (const std::string_view attr : k_point_attrs)
        if (const auto text = point->get(attr); text && has_non_finite_number(*text)) skip = true;
    if (skip) continue;
    // 4.
    for (const xml::El* point : points) {
      const auto anchor = values::parse_point(point->get("Anchor"));
      if (!anchor) continue;
      const geom::Point in = values::parse_point(point->get("LeftDirection")).value_or(*anchor);
      const geom::Point out_handle = values::parse_point(point->get("RightDirection")).value_or(*anchor);
      sub.anchors.push_back(geom::Anchor::with_handles(*anchor, in, out_handle));
    }
    // 5.
    budget -= sub.anchors.size();
    if (!sub.anchors.empty()) out.push_back(std::move(sub));
  }
  geom::PathData data;
  for (geom::SubPath& s : out) data.subpaths.push_back(std::move(s));
  return data;
}

std::expected<geom::PathData, std::string> wrap_path_of(const xml::El& geometry) {
  geom::PathData data;
  std::size_t total = 0;
  for (const xml::El& path : geometry.find_all("GeometryPathType")) {
    geom::SubPath sub;
    sub.closed = path.get("PathOpen") != "true";
    if (const xml::El* array = point_array(path)) {
      for (const xml::El& point : array->find_all("PathPointType")) {
        // 1.
        const auto anchor_text = point.get("Anchor");
        if (!anchor_text) return std::unexpected(std::string("point without an anchor"));
        const auto anchor = strict_point(*anchor_text);
        if (!anchor) return std::unexpected(std::string("malformed or non-finite point"));
        geom::Point handles[2] = {*anchor, *anchor};
        for (int h = 0; h < 2; ++h)
          if (const auto text = point.get(k_point_attrs[1 + h])) {
            const auto p = strict_point(*text);
            if (!p) return std::unexpected(std::string("malformed or non-finite point"));
            handles[h] = *p;
          }
        // 2.
        if (++total > k_max_wrap_points) return std::unexpected(std::string("too many points"));
        sub.anchors.push_back(geom::Anchor::with_handles(*anchor, handles[0], handles[1]));
      }
    }
    // 3.
    if (!sub.anchors.empty()) data.subpaths.push_back(std::move(sub));
  }
  if (data.subpaths.empty()) return std::unexpected(std::string("no points"));
  return data;
}

}  // namespace vt::idml::import
