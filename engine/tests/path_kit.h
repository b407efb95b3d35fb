#pragma once
// Fixtures of the path command tests: a session on a two-spread document built by the test, with
// named items that scenario scripts refer to as `$name`.

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/item.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"
#include "engine/tests/transform_kit.h"
#include "geom/path.h"

namespace vt::engine::path_kit {

/// A corner-anchor subpath through the points.
inline geom::SubPath poly(std::vector<geom::Point> points, bool closed) {
  return geom::SubPath::polyline(points, closed);
}

/// A path item of the subpaths with a fresh id.
inline doc::Item path_item(doc::Document& d, std::vector<geom::SubPath> subpaths, doc::Shape shape = doc::Shape::path,
                           const geom::Affine& xf = {}) {
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), shape, geom::PathData{std::move(subpaths)});
  item.xf = xf;
  return item;
}

/// The builder's view of the document: items are put on spread 0 and named.
struct Build {
  doc::Document& d;
  std::map<std::string, doc::ItemId>& names;
  doc::ItemId put(const std::string& name, doc::Item item) {
    const doc::ItemId id = item.id;
    names[name] = id;
    d.spread_mut(0).items.emplace_back(std::move(item));
    return id;
  }
  /// A group holding the members (named in order) with transform `xf`.
  doc::ItemId group(const std::string& name, std::vector<std::pair<std::string, doc::Item>> members,
                    const geom::Affine& xf = {}) {
    std::vector<doc::Item> items;
    for (auto& [member, item] : members) {
      names[member] = item.id;
      items.push_back(std::move(item));
    }
    return put(name, transform_kit::group_of(d, std::move(items), xf));
  }
};

struct Sheet {
  Session session;
  std::map<std::string, doc::ItemId> names;

  explicit Sheet(const std::function<void(Build&)>& build) {
    doc::Document d = kit::document("Paths", 2);
    Build b{d, names};
    build(b);
    d.forget_item_index();
    session.add_document(DocState(std::move(d)));
  }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  [[nodiscard]] doc::ItemId id(const std::string& name) const { return names.at(name); }
  [[nodiscard]] const doc::Item& item(const std::string& name) const { return *doc().item(id(name)); }
  [[nodiscard]] const geom::SubPath& sub(const std::string& name, std::size_t k = 0) const {
    return item(name).path.subpaths.at(k);
  }
  /// The script with every `$name` replaced by its id (longest names first).
  [[nodiscard]] std::string expand(std::string text) const {
    std::vector<std::pair<std::string, doc::ItemId>> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [name, id] : sorted) {
      const std::string token = "$" + name;
      for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
        text.replace(at, token.size(), std::to_string(id.value));
    }
    return text;
  }
  /// Runs the scenario; the document it leaves must save and reopen.
  void runs(const std::string& script) {
    auto ran = scenario::run(session, expand(script));
    EXPECT_TRUE(ran) << ran.error();
    EXPECT_TRUE(transform_kit::reopens(doc()));
  }
};

inline void expect_point(geom::Point got, geom::Point want, double tol = 1e-9) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

/// The anchor points of a subpath.
inline std::vector<geom::Point> points_of(const geom::SubPath& sub) {
  std::vector<geom::Point> out;
  for (const geom::Anchor& a : sub.anchors) out.push_back(a.point);
  return out;
}

}  // namespace vt::engine::path_kit
