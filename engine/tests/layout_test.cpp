/*
 * Runs the layout and layer commands against small documents built in memory and checks their
 * results, error texts, document changes and effects on the session. Table-driven tests hand
 * script text to `run_cases`, which builds a new Stage per case, swaps parent tokens for real ids
 * and runs the script; within one case the lines share a session, so each line sees what the
 * earlier ones did. Other tests call `session.execute` directly, because they must prepare a
 * document or selection first or look at state such as undo history and view requests. The
 * registry tests check the command table itself: its order, its flags and when each row is
 * available.
 */
#include "base/json.h"

#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/parents.h"
#include "engine/cmd/layout/parents.h"
#include "engine/cmd/layout/registry.h"
#include "engine/cmd/params.h"
#include "engine/command.h"
#include "engine/session.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using layout_kit::Stage;
namespace layout = cmd::layout;

// One named script: each line is a command id followed by its JSON parameters. An optional
// `$expect` object inside the parameters states the result or error, and `inspect` maps
// slash-separated paths in the document to expected values. Both members point at string literals,
// so a Case owns nothing.
struct Case {
  const char* name;
  const char* script;
};

/// `text` with "@A" and "@B" replaced by the ids of the first two parents.
std::string with_parent_ids(std::string text, const doc::Document& d) {
  // The `k < size()` test lets documents with fewer than two parents through, and a token without
  // a parent then stays in the text as written. If the first parent has id 7, `{"id": @A}` becomes
  // `{"id": 7}`: the token stands unquoted so that the id arrives as a JSON number.
  for (std::size_t k = 0; k < 2 && k < d.parents->size(); ++k) {
    const std::string token = std::string("@") + static_cast<char>('A' + k);
    const std::string id = std::to_string((*d.parents)[k]->id.value);
    // The search resumes at the spot just replaced. An id is digits only and cannot contain the
    // token, so the loop ends.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) text.replace(at, token.size(), id);
  }
  return text;
}

/// Each case on a fresh session over `make()`.
template <class Make>
void run_cases(std::span<const Case> cases, Make make) {
  // A new Stage per case keeps one script's edits out of the next; the case name goes into the
  // trace because a failure here would otherwise point at the same line for all cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage stage(make());
    // The ids are read from this stage's own document, after `make()` has run, so the scripts need
    // not assume particular id values.
    auto ran = stage(with_parent_ids(c.script, stage.doc()));
    // EXPECT rather than ASSERT, so that one failing script does not stop the remaining cases. The
    // error is read only when the check fails, since gtest evaluates the streamed message only
    // then.
    EXPECT_TRUE(ran) << ran.error();
  }
}

/// Two parents, A-Parent and B-Parent, on five single pages.
doc::Document with_parents(std::size_t pages = 5) {
  // Parents are appended in order, so A-Parent is at index 0 and B-Parent at index 1, and the
  // tests rely on that. No page uses either of them yet: a script has to apply a parent before it
  // can see one on these pages.
  doc::Document d = layout_kit::pages(pages);
  (void)doc::add_parent(d, "A", "Parent", 1, doc::Margins::uniform(10.0), 12.0);
  (void)doc::add_parent(d, "B", "Parent", 1, doc::Margins::uniform(10.0), 12.0);
  return d;
}

// [SECTION] The registry

TEST(LayoutRegistry, ThirtyRowsInOrderEveryTimeWithTextsTheKeyCheckReads) {
  const auto a = layout::registry::specs();
  const auto b = layout::registry::specs();
  // These must be ASSERTs: the loop indexes `b` by the size of `a`, and the checks below read
  // fixed rows up to 29.
  ASSERT_EQ(a.size(), 30u);
  ASSERT_EQ(b.size(), 30u);
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k].id, b[k].id);
    EXPECT_EQ(a[k].params, b[k].params);
    EXPECT_EQ(a[k].run, b[k].run);
    // An implication: a row that edits must also act, while a row that doesn't edit may have
    // either value of `acts`.
    EXPECT_TRUE(a[k].edits ? a[k].acts : true) << a[k].id;
    // Parses each row's parameter text with the same key check that is used below for row 20, so a
    // malformed text fails here with the command's id.
    EXPECT_TRUE(cmd::params::accepted(core_registry(), a[k].params).has_value()) << a[k].id;
  }
  // Fixed positions pin the table order, first and last row included. Inserting or moving a row
  // means updating these indexes as well as the count of 30.
  EXPECT_EQ(a[0].id, "layout.pages.insert");
  EXPECT_EQ(a[0].shortcut, std::optional<std::string_view>("Cmd+Shift+P"));
  EXPECT_EQ(a[12].shortcut, std::optional<std::string_view>("Cmd+Alt+P"));
  EXPECT_EQ(a[29].id, "layer.activate");
  const std::set<std::string_view> session_only{"layout.parents.edit", "layout.selectPage", "layer.selectItems",
                                                "layer.activate"};
  // Works in both directions: a row named in the set must have `edits` false, and every other row
  // must have it true. A new command that changes only the session has to be added to the set.
  for (const CommandSpec& s : a) EXPECT_EQ(s.edits, !session_only.contains(s.id)) << s.id;
  // The numbering options take the section's and the chapter's keys by reference.
  const auto keys = cmd::params::accepted(core_registry(), a[20].params);
  ASSERT_TRUE(keys);
  for (const char* key : {"page", "startNumber", "prefix", "remove", "chapter"})
    EXPECT_NE(std::find(keys->begin(), keys->end(), key), keys->end()) << key;
  // Only top-level keys may be listed. `chapter` is accepted as a key, but the keys nested in its
  // object must not leak out beside it.
  EXPECT_EQ(std::find(keys->begin(), keys->end(), "source"), keys->end()) << "a chapter key, inside `chapter`";
}

TEST(LayoutRegistry, AvailabilityWithoutADocumentAndWithLockedColumnGuides) {
  Session empty;
  // Without a document the reason must be the same for every row, including those with a condition
  // of their own such as the column guide lock.
  for (const CommandSpec& s : layout::registry::specs()) {
    const CommandInfo info = s.info(empty);
    EXPECT_FALSE(info.enabled) << s.id;
    EXPECT_EQ(info.disabled_reason, std::optional<std::string>("no document open")) << s.id;
  }
  doc::Document d = layout_kit::pages(2);
  // The lock is a setting of the document, so it is set before the document moves into the stage.
  d.settings.column_guides_locked = true;
  Stage stage(std::move(d));
  for (const CommandSpec& s : layout::registry::specs()) {
    const CommandInfo info = s.info(stage.session);
    if (s.id == "layout.moveColumnGuide") {
      EXPECT_EQ(info.disabled_reason,
                std::optional<std::string>("column guides are locked (View \u203a Grids & Guides \u203a Lock Column Guides)"));
    } else {
      // The lock must disable nothing else. This document also has no parents, so a lack of
      // parents doesn't disable a command either.
      EXPECT_TRUE(info.enabled) << s.id;
    }
  }
}

// [SECTION] Parent references and parent pages

TEST(LayoutParents, ReferencesByIdLabelAndPrefix) {
  doc::Document d = with_parents();
  const doc::SpreadId a = (*d.parents)[0]->id;
  const doc::SpreadId b = (*d.parents)[1]->id;
  // A parent of prefix C named B (label C-B) does not stand in the way of the prefix B.
  const doc::SpreadId c = doc::add_parent(d, "C", "B", 1, doc::Margins::uniform(10.0), 12.0);
  // A second parent with prefix A makes the bare prefix ambiguous, while the full labels A-Parent
  // and A-Other still name one parent each. The order is now A-Parent, B-Parent, C-B, A-Other, at
  // indexes 0 to 3.
  const doc::SpreadId a2 = doc::add_parent(d, "A", "Other", 1, doc::Margins::uniform(10.0), 12.0);
  using K = layout::parents::ParentRef::Kind;
  // Takes a pointer so that an absent parameter (nullptr) can be told apart from an explicit JSON
  // null.
  const auto ref = [&](const Value* v) { return layout::parents::parent_ref("x.y", d, v); };
  // Folds every outcome into one string: the id's digits, "none", "not given" or the error text.
  // One comparison per input then covers both success and refusal.
  const auto id_of = [&](Value v) -> std::string {
    auto r = ref(&v);
    if (!r) return r.error().text();
    return r->kind == K::id ? std::to_string(r->id.value) : r->kind == K::none ? "none" : "not given";
  };
  EXPECT_EQ(ref(nullptr)->kind, K::not_given);
  // A default-constructed Value is JSON null and means "no parent", as does the text `[None]`
  // below. Neither is the same as leaving the parameter out.
  EXPECT_EQ(id_of(Value()), "none");
  EXPECT_EQ(id_of("[None]"), "none");
  EXPECT_EQ(id_of("B"), std::to_string(b.value));
  EXPECT_EQ(id_of("B-Parent"), std::to_string(b.value));
  EXPECT_EQ(id_of("C-B"), std::to_string(c.value));
  EXPECT_EQ(id_of("A-Parent"), std::to_string(a.value));
  EXPECT_EQ(id_of(a2.value), std::to_string(a2.value));
  // The ambiguous prefix is refused instead of resolving to the first match, so adding a parent
  // can't silently change what a name refers to.
  EXPECT_EQ(id_of("A"), "invalid parameters for `x.y`: more than one parent is named `A`: give its id");
  EXPECT_EQ(id_of("Z"), "invalid parameters for `x.y`: no parent named `Z`");
  // A number is looked up as an id, so fractions, negatives and unknown ids all get the "no parent
  // with id" error; a value of an unsuitable type, such as `true`, gets the message about accepted
  // types.
  EXPECT_EQ(id_of(3.5), "invalid parameters for `x.y`: no parent with id 3.5");
  EXPECT_EQ(id_of(-1), "invalid parameters for `x.y`: no parent with id -1");
  EXPECT_EQ(id_of(9999), "invalid parameters for `x.y`: no parent with id 9999");
  EXPECT_EQ(id_of(true), "invalid parameters for `x.y`: `parent` is a parent id, a parent name or null");

  // Indexes, not ids; prefix or label.
  EXPECT_EQ(layout::parents::parent_spread_index(d, Value("B")), std::optional<std::size_t>(1));
  EXPECT_EQ(layout::parents::parent_spread_index(d, Value("A-Other")), std::optional<std::size_t>(3));
  EXPECT_EQ(layout::parents::parent_spread_index(d, Value(1)), std::optional<std::size_t>(1));
  // Four parents give indexes 0 to 3, so 4 is just past the end and yields no index.
  EXPECT_EQ(layout::parents::parent_spread_index(d, Value(4)), std::nullopt);
  // The number must be stored as an integer: 1.0 is refused although it equals the valid index 1.
  EXPECT_EQ(layout::parents::parent_spread_index(d, Value(1.0)), std::nullopt);
}

TEST(LayoutParents, NewDeleteOptionsScenarios) {
  // Line order matters in these scripts. In the cycle case B is first based on A, which is what
  // makes basing A on B a cycle; repeating B on A later still succeeds. In the delete case A is
  // removed while B is based on it and pages 0 and 1 use it: those pages stay and lose their
  // parent, and B-Parent moves from index 1 to 0. Automatic prefixes continue after A and B with C
  // and D, yet an explicit prefix may repeat one in use.
  const Case cases[] = {
      {"next prefixes", R"~(
layout.parents.new {"$expect": {"inspect": {"/parents/2/label": "C-Parent"}}}
layout.parents.new {"name": "Cover", "$expect": {"inspect": {"/parents/3/label": "D-Cover"}}}
layout.parents.new {"prefix": "A", "$expect": {"inspect": {"/parents/4/label": "A-Parent"}}})~"},
      {"cycle refused, same base changes nothing, then a base", R"~(
layout.parents.options {"parent": "B", "basedOn": "A"}
layout.parents.options {"parent": "A-Parent", "basedOn": "B-Parent", "$expect": {"error": "invalid parameters for `layout.parents.options`: A-Parent cannot be based on B-Parent: that would make a cycle"}}
layout.parents.options {"parent": "A", "basedOn": "A", "$expect": {"error": "invalid parameters for `layout.parents.options`: A-Parent cannot be based on A-Parent: that would make a cycle"}}
layout.parents.options {"parent": "B", "basedOn": "A", "$expect": {"result": {"parent": "B-Parent", "basedOn": "A-Parent"}}}
layout.parents.options {"parent": "B", "basedOn": null, "$expect": {"result": {"parent": "B-Parent", "basedOn": null}, "inspect": {"/parents/1/basedOn": null}}})~"},
      {"options refusals", R"~(
layout.parents.options {"basedOn": null, "$expect": {"error": "invalid parameters for `layout.parents.options`: `parent` names the parent to change"}}
layout.parents.options {"parent": "[None]", "basedOn": null, "$expect": {"error": "invalid parameters for `layout.parents.options`: `parent` names the parent to change"}}
layout.parents.options {"parent": "A", "$expect": {"error": "invalid parameters for `layout.parents.options`: missing `basedOn` (a parent, or null for [None])"}}
layout.parents.options {"parent": "A", "basedOn": 77, "$expect": {"error": "invalid parameters for `layout.parents.options`: no parent with id 77"}})~"},
      {"delete", R"~(
layout.parents.delete {"$expect": {"error": "invalid parameters for `layout.parents.delete`: missing parent id"}}
layout.parents.delete {"id": 1, "$expect": {"error": "no parent sp1"}}
layout.parents.options {"parent": @B, "basedOn": @A, "$expect": {"result": {"parent": "B-Parent", "basedOn": "A-Parent"}}}
layout.pages.applyParent {"pages": [0, 1], "parent": "A"}
layout.parents.delete {"id": @A, "$expect": {"result": null, "inspect": {"/pageCount": 5, "/parents/0/label": "B-Parent", "/spreads/0/pages/0/parent": null}}})~"},
  };
  run_cases(cases, [] { return with_parents(); });
}

TEST(LayoutParents, NewParentTakesTheFirstPagesColumnsOrTheDefaults) {
  doc::Document d = layout_kit::pages(2);
  doc::Page& first = d.spread_mut(0).pages[0];
  // Two columns of unequal width, 0 to 30 and 42 to 80, with the gutter of 12 between them. Evenly
  // computed columns could not match these positions, so the check below proves that they were
  // copied from the page.
  first.columns = {2, 12.0, std::vector<double>{0.0, 30.0, 42.0, 80.0}};
  Stage stage(std::move(d));
  ASSERT_TRUE(stage.session.execute("layout.parents.new", Value::object()));
  // The document started without parents, so the new one is at index 0.
  const doc::Page& made = (*stage.doc().parents)[0]->pages[0];
  EXPECT_EQ(made.columns.count, 2u);
  EXPECT_EQ(made.columns.positions, (std::vector<double>{0.0, 30.0, 42.0, 80.0}));
  EXPECT_EQ(made.margins, doc::Margins::uniform(10.0));
}

TEST(LayoutParents, TheParentViewAndItsRequests) {
  Stage stage(with_parents());
  const auto edit = [&](std::string_view args) { return stage.session.execute("layout.parents.edit", base::json::parse(args).value()); };
  // Collects the parameters of the view requests and then empties the whole queue, so each call
  // reports only what was queued since the previous one.
  const auto requests = [&] {
    std::vector<Value> out;
    for (const UiRequest& r : stage.session.ui_requests)
      if (const auto* v = std::get_if<ui_request::View>(&r)) out.push_back(v->params.get());
    stage.session.ui_requests.clear();
    return out;
  };
  // Gives the selection something to lose; otherwise the later check for an empty selection would
  // pass even if the command left it alone.
  stage.state().selection.page = 1;
  const std::uint64_t revision = stage.state().revision;
  const std::uint64_t a = (*stage.doc().parents)[0]->id.value;
  const std::uint64_t b = (*stage.doc().parents)[1]->id.value;

  // With no arguments the command toggles: the view was off, so it turns on and shows the first
  // parent.
  EXPECT_EQ(*edit("{}"), (Value{{"on", true}, {"parent", a}}));
  EXPECT_EQ(requests(), (std::vector<Value>{Value{{"showSpread", {{"kind", "parent"}, {"index", 0}}}}}));
  // Entering the view changes the revision and clears the selection but adds no undo step, since
  // the document itself is not edited.
  EXPECT_NE(stage.state().revision, revision);
  EXPECT_EQ(stage.state().selection, doc::Selection{});
  EXPECT_TRUE(stage.state().history.undo.empty());
  // The second bare call toggles the view off, reports a null parent and queues no view request.
  EXPECT_EQ(*edit("{}"), (Value{{"on", false}, {"parent", nullptr}}));
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(*edit(R"({"parent": "B"})"), (Value{{"on", true}, {"parent", b}}));
  EXPECT_EQ(requests(), (std::vector<Value>{Value{{"showSpread", {{"kind", "parent"}, {"index", 1}}}}}));
  // An explicit `on: false` wins over the named parent, which is neither shown nor reported.
  EXPECT_EQ(*edit(R"({"on": false, "parent": "B"})"), (Value{{"on", false}, {"parent", nullptr}}));
  EXPECT_TRUE(requests().empty());
  EXPECT_FALSE(stage.state().show_parents);
  // A refusal touches neither the flag nor the revision.
  const std::uint64_t before = stage.state().revision;
  auto none = edit(R"({"parent": "[None]"})");
  // Must stop the test on failure, because reading `error()` from a successful result would not be
  // valid.
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "invalid parameters for `layout.parents.edit`: `parent` names a parent to show");
  EXPECT_EQ(stage.state().revision, before);

  // Deleting the last parent turns the view off.
  ASSERT_TRUE(edit("{\"on\": true}"));
  ASSERT_TRUE(stage.session.execute("layout.parents.delete", Value{{"id", a}}));
  // One parent is left, so the view stays on. Only the deletion that empties the list switches it
  // off.
  EXPECT_TRUE(stage.state().show_parents);
  ASSERT_TRUE(stage.session.execute("layout.parents.delete", Value{{"id", b}}));
  EXPECT_FALSE(stage.state().show_parents);
}

// [SECTION] Pages and spreads

TEST(LayoutPages, InsertDeleteMoveScenarios) {
  // The insert totals build on each other: 5 pages, then 6, 7 and 9. A plain insert goes to the
  // end and takes A-Parent, a null `count` means one page, an `after` past the end is accepted,
  // and a null parent means none. In the last delete line, entries that name no page are skipped
  // and the repeated 4 counts once, so pages 4 and 0 go and 5 becomes 3. Leaving out `parent` in
  // applyParent clears it, as null does. Page indexes in these commands start at 0.
  const Case cases[] = {
      {"defaults", R"~(
layout.pages.insert {"$expect": {"result": {"pages": 1, "total": 6}, "inspect": {"/spreads/5/pages/0/parent": "A-Parent"}}}
layout.pages.insert {"after": 99, "count": null, "$expect": {"result": {"pages": 1, "total": 7}}}
layout.pages.insert {"before": 0, "count": 2, "parent": null, "$expect": {"result": {"pages": 2, "total": 9}, "inspect": {"/spreads/0/pages/0/parent": null, "/spreads/2/pages/0/parent": null}}}
layout.pages.insert {"before": 3, "parent": "B", "$expect": {"inspect": {"/spreads/3/pages/0/parent": "B-Parent"}}})~"},
      {"insert refusals", R"~(
layout.pages.insert {"before": 5, "$expect": {"error": "invalid parameters for `layout.pages.insert`: `before` must be the index of one of the 5 pages, not 5"}}
layout.pages.insert {"after": null, "$expect": {"error": "invalid parameters for `layout.pages.insert`: `after` must be the index of one of the 5 pages, not null"}}
layout.pages.insert {"after": -1, "$expect": {"error": "invalid parameters for `layout.pages.insert`: `after` must be the index of one of the 5 pages, not -1"}}
layout.pages.insert {"after": 0, "before": null, "$expect": {"error": "invalid parameters for `layout.pages.insert`: give `after` or `before`, not both"}}
layout.pages.insert {"count": 10000, "$expect": {"error": "invalid parameters for `layout.pages.insert`: count 10000: 1 to 9999 pages"}}
layout.pages.insert {"count": 0, "$expect": {"error": "invalid parameters for `layout.pages.insert`: count 0: 1 to 9999 pages"}}
layout.pages.insert {"count": "2", "$expect": {"error": "invalid parameters for `layout.pages.insert`: count \"2\": 1 to 9999 pages"}}
layout.pages.insert {"parent": "Q", "$expect": {"error": "invalid parameters for `layout.pages.insert`: no parent named `Q`"}})~"},
      {"delete", R"~(
layout.pages.delete {"pages": [0, 1, 2, 3, 4], "$expect": {"error": "a document needs at least one page"}}
layout.pages.delete {"pages": [0, 0, 1, 2, 3], "$expect": {"error": "a document needs at least one page"}}
layout.pages.delete {"pages": "all", "$expect": {"result": null, "inspect": {"/pageCount": 5}}}
layout.pages.delete {"pages": [4, 4, 99, "x", 1.5, 0], "$expect": {"result": null, "inspect": {"/pageCount": 3}}})~"},
      {"apply parent", R"~(
layout.pages.applyParent {"pages": [0, 9], "parent": "A", "$expect": {"error": "no such page 9"}}
layout.pages.applyParent {"pages": [1, 2], "parent": "B-Parent", "$expect": {"result": null, "inspect": {"/spreads/1/pages/0/parent": "B-Parent", "/spreads/2/pages/0/parent": "B-Parent", "/spreads/3/pages/0/parent": null}}}
layout.pages.applyParent {"pages": [1], "parent": "[None]", "$expect": {"inspect": {"/spreads/1/pages/0/parent": null}}}
layout.pages.applyParent {"pages": [2], "$expect": {"inspect": {"/spreads/2/pages/0/parent": null}}}
layout.pages.applyParent {"pages": [2], "parent": {}, "$expect": {"error": "invalid parameters for `layout.pages.applyParent`: `parent` is a parent id, a parent name or null"}})~"},
      {"move", R"~(
layout.pages.move {"from": 0, "to": 0, "$expect": {"result": null}}
layout.pages.move {"from": 7, "to": 2, "$expect": {"error": "no such page 7"}}
layout.pages.move {"from": 1, "$expect": {"error": "invalid parameters for `layout.pages.move`: missing to"}}
layout.pages.move {"to": 1, "$expect": {"error": "invalid parameters for `layout.pages.move`: missing from"}})~"},
  };
  run_cases(cases, [] { return with_parents(); });
}

TEST(LayoutPages, DeletingPagesKeepsOnlyTheSelectionThatStillExists) {
  doc::Document d = layout_kit::pages(3);
  const doc::ItemId gone = doc::page_kit::put(d, 2, 10, 20);
  const doc::ItemId kept = doc::page_kit::put(d, 0, 10, 20);
  DocState state(std::move(d));
  // One selected item sits on the page about to be deleted and one on a page that stays; the
  // selected page is the deleted one itself. This shows that items are filtered one by one while a
  // vanished page resets to no value.
  state.selection.items = {gone, kept};
  state.selection.page = 2;
  Session session;
  session.add_document(std::move(state));
  ASSERT_TRUE(session.execute("layout.pages.delete", Value{{"pages", {2}}}));
  EXPECT_EQ(session.active()->selection.items, std::vector<doc::ItemId>{kept});
  EXPECT_EQ(session.active()->selection.page, std::nullopt);
}

TEST(LayoutPages, DuplicateSpreadCopiesPagesGuidesAndItems) {
  doc::Document d = layout_kit::pages(2, true);
  // Facing: spread 0 holds page 0 alone, spread 1 pages 1 (left) and 2 (right) once a page is added.
  (void)doc::insert_pages(d, 1, 1, std::nullopt);
  ASSERT_EQ(doc::page_kit::shape_of(d), (std::vector<std::size_t>{1, 2}));
  doc::Spread& s = d.spread_mut(1);
  // Size, margins and guides are changed on the right page only, so a copy that fell back to
  // default values or to the left page's would show up below.
  s.pages[1].width = 150.0;
  s.pages[1].margins = doc::Margins::uniform(20.0);
  doc::Guide vertical;
  vertical.orientation = doc::Orientation::vertical;
  // A vertical guide's position includes the page's x within the spread, hence the added offset.
  // The copy is therefore compared after subtracting its own x, which must again leave 30; the
  // horizontal guide is compared directly.
  vertical.position = s.pages[1].x + 30.0;
  doc::Guide horizontal;
  horizontal.position = 50.0;
  s.pages[1].guides = {vertical, horizontal};
  s.relayout();
  const doc::ItemId item = doc::page_kit::put(d, 1, 120, 140);
  Stage stage(std::move(d));
  // The three pages have indexes 0 to 2 and the copy goes right after spread 1, so its first page
  // is 3.
  ASSERT_TRUE(stage(R"(layout.pages.duplicateSpread {"spread": 1, "$expect": {"result": {"page": 3}}})")) << "duplicate";
  const doc::Document& out = stage.doc();
  ASSERT_EQ(doc::page_kit::shape_of(out), (std::vector<std::size_t>{1, 2, 2}));
  const doc::Page& copy = (*out.spreads)[2]->pages[1];
  EXPECT_EQ(copy.width, 150.0);
  EXPECT_EQ(copy.margins, doc::Margins::uniform(20.0));
  ASSERT_EQ(copy.guides.size(), 2u);
  EXPECT_DOUBLE_EQ(copy.guides[0].position - copy.x, 30.0);
  EXPECT_EQ(copy.guides[1].position, 50.0);
  ASSERT_EQ((*out.spreads)[2]->items.size(), 1u);
  // The copied item needs an id of its own, since ids identify items in selections; its bounds
  // must equal the source's.
  EXPECT_NE((*out.spreads)[2]->items[0]->id, item);
  EXPECT_EQ((*out.spreads)[2]->items[0]->bounds(), (*out.spreads)[1]->items[0]->bounds());

  // The document now has 5 pages. Copying the one-page spread 0 to position 0 makes 6, so the
  // following copy at the end starts at page 6.
  ASSERT_TRUE(stage(R"~(
layout.pages.duplicateSpread {"spread": 0, "to": 0, "$expect": {"result": {"page": 0}, "inspect": {"/pageCount": 6}}}
layout.pages.duplicateSpread {"spread": 0, "atEnd": true, "$expect": {"result": {"page": 6}}}
layout.pages.duplicateSpread {"spread": 40, "$expect": {"error": "invalid parameters for `layout.pages.duplicateSpread`: no such spread"}}
layout.pages.duplicateSpread {"spread": 0, "to": 99, "$expect": {"error": "invalid parameters for `layout.pages.duplicateSpread`: no such page"}})~"));
}

TEST(LayoutPages, SpreadsViewRotationSelectionScenarios) {
  // Page numbers in toSpread and selectPage start at 1, while spread indexes start at 0: page 9 is
  // reported as "no such page 8", and selecting page 2 stores 1. Moving page 2 into spread 0
  // leaves four spreads, and allowing shuffling again restores five single-page ones. Rotation
  // angles add to the current turn, 90 + 270 giving 0, except that angle 0 resets the view from
  // 270 to 0. The angle must be stored as an integer, so 90.0 is refused.
  const Case cases[] = {
      {"to spread", R"~(
layout.pages.toSpread {"page": 0, "spread": 0, "$expect": {"error": "invalid parameters for `layout.pages.toSpread`: missing page"}}
layout.pages.toSpread {"page": 2, "$expect": {"error": "invalid parameters for `layout.pages.toSpread`: missing spread"}}
layout.pages.toSpread {"page": 9, "spread": 0, "$expect": {"error": "no such page 8"}}
layout.pages.toSpread {"page": 2, "spread": 9, "$expect": {"error": "no spread 9"}}
layout.pages.toSpread {"page": 2, "spread": 0, "$expect": {"result": {"spreads": 4}, "inspect": {"/spreads/0/pages/1/index": 1}}}
layout.spreadShuffle {"spread": 7, "$expect": {"error": "invalid parameters for `layout.spreadShuffle`: no such spread"}}
layout.spreadShuffle {"allow": true, "$expect": {"result": null, "inspect": {"/spreads/1/pages/0/index": 1, "/spreads/4/pages/0/index": 4}}})~"},
      {"rotation", R"~(
layout.rotateSpreadView {"$expect": {"result": {"rotation": 90}}}
layout.rotateSpreadView {"angle": 270, "$expect": {"result": {"rotation": 0}}}
layout.rotateSpreadView {"angle": -90, "$expect": {"result": {"rotation": 270}}}
layout.rotateSpreadView {"angle": 360, "$expect": {"result": {"rotation": 270}}}
layout.rotateSpreadView {"angle": 0, "$expect": {"result": {"rotation": 0}}}
layout.rotateSpreadView {"angle": 90.0, "$expect": {"error": "invalid parameters for `layout.rotateSpreadView`: angle must be an integer multiple of 90 degrees"}}
layout.rotateSpreadView {"angle": 45, "$expect": {"error": "invalid parameters for `layout.rotateSpreadView`: angle must be an integer multiple of 90 degrees"}}
layout.rotateSpreadView {"angle": "90", "$expect": {"error": "invalid parameters for `layout.rotateSpreadView`: angle must be an integer multiple of 90 degrees"}}
layout.rotateSpreadView {"spread": 9, "$expect": {"error": "invalid parameters for `layout.rotateSpreadView`: no such spread"}})~"},
      {"select page", R"~(
layout.selectPage {"page": 6, "$expect": {"error": "invalid parameters for `layout.selectPage`: `page`: 1–5"}}
layout.selectPage {"page": 0, "$expect": {"error": "invalid parameters for `layout.selectPage`: `page`: 1–5"}}
layout.selectPage {"page": 2, "$expect": {"result": {"page": 2}, "inspect": {"/selection/page": 1, "/selection/items": []}}}
layout.selectPage {"page": null, "$expect": {"result": {"page": null}}})~"},
  };
  run_cases(cases, [] { return with_parents(); });
}

TEST(LayoutPages, RotationTakesTheWholeSixtyFourBitRangeOfEitherSign) {
  // Quarter turns modulo 4 taken mathematically, at both ends of the signed and unsigned ranges
  // (C++'s `%` keeps the sign: -102481911520608619 % 4 is -3, and the turn must be 1).
  struct Turn {
    Value angle;
    int rotation;
  };
  // The small cases can be checked by hand: -450 / 90 is -5 quarter turns, which is 3 modulo 4 and
  // so 270. The largest unsigned angle here is a multiple of 360 and gives 0; it doesn't fit a
  // signed 64-bit integer, so converting it to one first would lose its value.
  const Turn turns[] = {{Value(std::int64_t{-9223372036854775710}), 90},
                        {Value(std::int64_t{-9223372036854775620}), 180},
                        {Value(std::uint64_t{18446744073709551510u}), 270},
                        {Value(std::uint64_t{18446744073709551600u}), 0},
                        {Value(-450), 270},
                        {Value(-180), 180}};
  for (const Turn& t : turns) {
    // Angles accumulate on a spread, so each one needs a new stage that starts at 0 for the result
    // to be the turn itself.
    Stage stage(layout_kit::pages(1));
    auto r = stage.session.execute("layout.rotateSpreadView", Value{{"angle", t.angle}});
    ASSERT_TRUE(r) << t.angle.dump();
    EXPECT_EQ(*r, (Value{{"rotation", t.rotation}})) << t.angle.dump();
  }
}

TEST(LayoutPages, SelectPageKeepsExistingObjectsOnly) {
  doc::Document d = layout_kit::pages(2);
  const doc::ItemId a = doc::page_kit::put(d, 0, 10, 20);
  DocState state(std::move(d));
  state.selection.items = {a};
  Session session;
  session.add_document(std::move(state));
  // A null page without `ids` leaves the selected items as they were.
  ASSERT_TRUE(session.execute("layout.selectPage", Value{{"page", nullptr}}));
  EXPECT_EQ(session.active()->selection.items, std::vector<doc::ItemId>{a});
  // Of the three ids only the first names an item, so 999 and -1 are dropped without an error. The
  // item stays selected although it lies on the first page and page 2 is being selected.
  ASSERT_TRUE(session.execute("layout.selectPage", Value{{"page", 2}, {"ids", {a.value, 999, -1}}}));
  EXPECT_EQ(session.active()->selection.items, std::vector<doc::ItemId>{a});
  EXPECT_EQ(session.active()->selection.page, std::optional<std::size_t>(1));
  // Selecting is session state, so neither call may leave an undo step.
  EXPECT_TRUE(session.active()->history.undo.empty());
}

}  // namespace
}  // namespace vt::engine
