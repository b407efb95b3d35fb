#pragma once
// Fixtures of the transform tests: a session on a document of two single-page spreads holding
// plain boxes, a group with a member, and the helpers that read transforms back and check that
// the document still saves and reopens.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/item.h"
#include "doc/tests/page_kit.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"
#include "geom/shapes.h"

namespace vt::engine::transform_kit {

/// A rectangle item over `r` (own coordinates) with a fresh id and transform `xf`.
inline doc::Item rect_item(doc::Document& d, const geom::Rect& r, const geom::Affine& xf = {}) {
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                   geom::shapes::rectangle(r));
  item.xf = xf;
  return item;
}

/// A true group of the members with transform `xf`.
inline doc::Item group_of(doc::Document& d, std::vector<doc::Item> members, const geom::Affine& xf) {
  doc::Item group = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
  doc::ItemList list;
  for (doc::Item& m : members) list.emplace_back(std::move(m));
  group.content.kind = doc::Content::Group{std::move(list)};
  group.xf = xf;
  return group;
}

/// Top-level box `top` [0, 0, 30, 10] at `top_xf`, and `member` [0, 0, 40, 20] at `member_xf`
/// inside group `group` at `group_xf`, on spread 0 of two.
struct Desk {
  Session session;
  doc::ItemId top, group, member;

  explicit Desk(const geom::Affine& group_xf = {}, const geom::Affine& member_xf = {},
                const geom::Affine& top_xf = {}) {
    doc::Document d = kit::document("Transforms", 2);
    doc::Item t = rect_item(d, {0, 0, 30, 10}, top_xf);
    doc::Item m = rect_item(d, {0, 0, 40, 20}, member_xf);
    top = t.id;
    member = m.id;
    std::vector<doc::Item> members;
    members.push_back(std::move(m));
    doc::Item g = group_of(d, std::move(members), group_xf);
    group = g.id;
    d.spread_mut(0).items.emplace_back(std::move(t));
    d.spread_mut(0).items.emplace_back(std::move(g));
    d.forget_item_index();
    session.add_document(DocState(std::move(d)));
  }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  [[nodiscard]] const doc::Item& item(doc::ItemId id) const { return *doc().item(id); }
  /// The item's transform to the spread.
  [[nodiscard]] geom::Affine full(doc::ItemId id) const {
    return doc().parent_xf(*doc().find(id)) * item(id).xf;
  }
  /// Runs the scenario with `$top`, `$group` and `$member` standing for the ids.
  std::expected<void, std::string> operator()(std::string text) {
    const std::pair<const char*, doc::ItemId> names[] = {{"$top", top}, {"$group", group}, {"$member", member}};
    for (const auto& [token, id] : names)
      for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
        text.replace(at, std::string_view(token).size(), std::to_string(id.value));
    return scenario::run(session, text);
  }
};

/// The document's stored text reads back.
inline ::testing::AssertionResult reopens(const doc::Document& d) {
  auto text = doc::write_document(d);
  if (!text) return ::testing::AssertionFailure() << "save refused: " << text.error().message();
  auto back = doc::read_document_text(*text);
  if (!back) return ::testing::AssertionFailure() << "reopen refused: " << back.error().message();
  return ::testing::AssertionSuccess();
}

/// The scenario runs on the desk and the document it leaves saves and reopens.
inline void expect_runs(Desk& desk, const std::string& script) {
  auto ran = desk(script);
  EXPECT_TRUE(ran) << ran.error();
  EXPECT_TRUE(reopens(desk.doc()));
}

/// What the numpy program `script` prints for the cases, given to it as a JSON file (both written to
/// the temporary directory under `tag` and removed afterwards), standard error included.
inline std::string numpy_oracle(std::string_view tag, std::string_view script, const base::json::Value& cases) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string stem = std::string(tag) + "_" + std::to_string(::getpid());
  const std::filesystem::path data = dir / (stem + ".json");
  const std::filesystem::path program = dir / (stem + ".py");
  std::ofstream(data) << cases.dump();
  std::ofstream(program) << script;
  const std::string out = kit::command_output("/usr/bin/python3 " + program.string() + " " + data.string() + " 2>&1");
  std::filesystem::remove(data);
  std::filesystem::remove(program);
  return out;
}

inline void expect_xf(const geom::Affine& got, const geom::Affine& want, double tol = 1e-9) {
  const auto g = got.as_coeffs(), w = want.as_coeffs();
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(g[k], w[k], tol) << "coefficient " << k;
}

}  // namespace vt::engine::transform_kit
