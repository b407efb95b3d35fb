// What one edit through the session costs against the size of the document, by counts: the flex
// containers' synchronisation after the edit must look at what the edit changed, not at every
// spread and item, from the first edit on.

#include "base/json.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "doc/flex_arrange.h"
#include "doc/story.h"
#include "engine/tests/transform_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

constexpr doc::StoryId k_story{7};

CmdResult type_letter(Session& s, const Value&) {
  return s.edit([](doc::Document& d, doc::Selection&) -> CmdResult {
    d.stories.make_mut().at(k_story).make_mut().insert(0, "e");
    return Value();
  });
}

/// A container of two boxes at `x` on `spread`, its members not yet where its settings put them.
CmdResult add_container(doc::Document& d, std::size_t spread, double x) {
  doc::Item container = transform_kit::rect_item(d, {x, 0, x + 100, 20});
  doc::Item a = transform_kit::rect_item(d, {x, 0, x + 5, 5}), b = transform_kit::rect_item(d, {x + 50, 0, x + 55, 5});
  container.content.kind =
      doc::Content::Group{{base::Shared<doc::Item>(std::move(a)), base::Shared<doc::Item>(std::move(b))}};
  container.flex = doc::FlexLayout{};
  container.flex.make_mut().gap_h = 10;
  d.spread_mut(spread).items.emplace_back(std::move(container));
  d.forget_item_index();
  return Value();
}

const Registry& registry() {
  static const Registry r(std::vector<CommandSpec>{
      {.id = "t.type", .label = "Typing", .params = "{}", .run = type_letter, .acts = true, .edits = true},
      {.id = "t.container",
       .label = "Container",
       .params = "{spread, x} — a container of two boxes on the spread at x",
       .run =
           [](Session& s, const Value& p) -> CmdResult {
             return s.edit([&](doc::Document& d, doc::Selection&) {
               return add_container(d, p["spread"].get<std::size_t>(), p["x"].get<double>());
             });
           },
       .acts = true,
       .edits = true},
  });
  return r;
}

/// `pages` single pages, a box on each, and a story to type into; with a container on page 0
/// when asked.
doc::Document book(std::size_t pages, bool container) {
  doc::Document d = kit::document("Book", pages);
  for (std::size_t p = 0; p < pages; ++p)
    d.spread_mut(p).items.emplace_back(transform_kit::rect_item(d, {10, 10, 50, 50}));
  d.stories.make_mut().emplace(k_story, doc::Story::with_text(k_story, "text", doc::ParaFormat{}));
  if (container) (void)add_container(d, 0, 200);
  d.forget_item_index();
  return d;
}

/// What the flex synchronisation looked at in each of three typing commands made after opening a
/// book of `pages` pages, the work after each run apart from it when deferred (as the interface
/// runs it).
std::vector<std::uint64_t> looked_at_per_edit(std::size_t pages, Seams seams, bool deferred) {
  Session session(registry(), std::move(seams));
  session.defer_after_edit = deferred;
  session.add_document(DocState(book(pages, false)));
  std::vector<std::uint64_t> out;
  for (int k = 0; k < 3; ++k) {
    const std::uint64_t was = doc::flex::looked_into();
    EXPECT_TRUE(session.execute("t.type", Value::object()));
    out.push_back(doc::flex::looked_into() - was);
    session.finish_pending();
  }
  return out;
}

TEST(EditCost, FlexSyncAfterATypingEditLooksAtNothingAtAnySize) {
  // From the first edit on: a document opened without containers needs no layout, and the lists
  // the last sync left are not walked again.
  for (std::size_t pages : {4, 60})
    EXPECT_EQ(looked_at_per_edit(pages, default_seams(), false), (std::vector<std::uint64_t>{0, 0, 0}))
        << pages;
  // The work after an edit installs a value no sync has seen: here a refit that puts a box on the
  // last spread. The next command does not look into the spreads for it.
  Seams refit = default_seams();
  auto refits = std::make_shared<int>(0);
  refit.autosize = [refits](const doc::Document& current, const doc::Document*) -> std::optional<doc::Document> {
    ++*refits;
    doc::Document d = current;
    d.spread_mut(d.spreads->size() - 1).items.emplace_back(transform_kit::rect_item(d, {60, 60, 70, 70}));
    d.forget_item_index();
    return d;
  };
  for (std::size_t pages : {4, 60})
    EXPECT_EQ(looked_at_per_edit(pages, refit, true), (std::vector<std::uint64_t>{0, 0, 0})) << pages;
  EXPECT_EQ(*refits, 6);
}

TEST(EditCost, ADocumentOpenedWithAContainerIsLaidOutByItsFirstEdit) {
  Session session(registry(), default_seams());
  session.add_document(DocState(book(3, true)));
  // Not marked laid out: the container was never arranged.
  EXPECT_FALSE(session.active()->doc->flex_laid_out.has_value());
  doc::Document fresh = *session.active()->doc;
  doc::flex::sync(fresh);
  ASSERT_TRUE(session.execute("t.type", Value::object()));
  const doc::Document& d = *session.active()->doc;
  const doc::Item& container = *(*d.spreads)[0]->items.back();
  const doc::Item& expected = *(*fresh.spreads)[0]->items.back();
  ASSERT_EQ(container.children().size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(container.children()[k]->xf, expected.children()[k]->xf);
  // The second box moved next to the first: laid out, not left as stored.
  EXPECT_EQ(container.children()[1]->bounds().x0, 215.0);
}

/// Every item's transform and outline, spread by spread, to compare two documents' layouts.
std::vector<std::pair<geom::Affine, geom::Rect>> layout_of(const doc::Document& d) {
  std::vector<std::pair<geom::Affine, geom::Rect>> out;
  const auto add = [&](const auto& self, const doc::Item& item) -> void {
    out.emplace_back(item.xf, item.bounds());
    for (const auto& m : item.children()) self(self, *m);
  };
  for (const auto& spread : *d.spreads)
    for (const auto& item : spread->items) add(add, *item);
  return out;
}

RC_GTEST_PROP(EditCost, SessionLayoutAgreesWithASyncFromNothing, ()) {
  // Books with or without a container, then typing and containers added on any spread in any
  // order: after each edit the document is laid out as a synchronisation that remembers nothing.
  const std::size_t pages = *rc::gen::inRange<std::size_t>(1, 7);
  const bool container = *rc::gen::arbitrary<bool>();
  Session session(registry(), default_seams());
  session.add_document(DocState(book(pages, container)));
  const auto steps = *rc::gen::container<std::vector<std::pair<bool, std::size_t>>>(
      rc::gen::pair(rc::gen::arbitrary<bool>(), rc::gen::inRange<std::size_t>(0, pages)));
  double x = 300;
  for (const auto& [typing, spread] : steps) {
    Value p = Value::object();
    p["spread"] = spread;
    p["x"] = x += 150;
    RC_ASSERT(session.execute(typing ? "t.type" : "t.container", p));
    doc::Document plain = *session.active()->doc;
    plain.flex_laid_out.reset();
    doc::flex::sync(plain);
    RC_ASSERT(layout_of(*session.active()->doc) == layout_of(plain));
  }
}

}  // namespace
}  // namespace vt::engine
