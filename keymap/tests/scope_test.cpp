/*
 * Checks which scope names are admitted and how a Scopes value sorts, ranks and relates scopes. A
 * set is built from contexts, locals and shared groups, and the queries then answer from those
 * lists. Rank also depends on what is active at the moment, passed in as ActiveScopes, while
 * relation compares two scopes without it.
 */
#include "keymap/scope.h"

#include <gtest/gtest.h>

namespace vt::keymap {
namespace {

// Dereferences the result unchecked, so only names that Scope::make accepts may be passed.
Scope s(std::string_view name) { return *Scope::make(name); }

TEST(ScopeName, Validation) {
  const std::string at_limit(64, 'a');
  const std::string over(65, 'a');
  const std::string wide_at_limit = std::string(61, 'a') + "\u00E9" + "b";  // 64 bytes
  // Unlike set names, scope names are not trimmed: white space at either end refuses them. The
  // name with a NUL is given with its length 3, because a plain literal would end at the NUL and
  // test "a".
  const std::pair<std::string_view, bool> cases[] = {
      {"Text", true}, {at_limit, true}, {wide_at_limit, true}, {"Swatches panel", true}, {"\u00C9dition", true},
      {"", false}, {over, false}, {" Text", false}, {"Text ", false}, {"\u3000Text", false}, {"Text\u00A0", false},
      {"a:b", false}, {":", false}, {"a\tb", false}, {"a\u0085b", false}, {"a\x7F" "b", false}, {"a\u009Fb", false},
      {"a\u00A0b", true}, {std::string_view("a\0b", 3), false}, {"a\xFF", false}, {"\xC3", false},
  };
  for (const auto& [name, ok] : cases) {
    SCOPED_TRACE(name);
    const auto scope = Scope::make(name);
    ASSERT_EQ(scope.has_value(), ok);
    if (ok) {
      EXPECT_EQ(scope->name(), name);
    }
  }
  EXPECT_EQ(Scope::app().name(), "Application");
  EXPECT_EQ(Scope::app().name().size(), 11u);
  EXPECT_EQ(Scope(), Scope::app());
  EXPECT_NE(s("text"), s("Text"));
  EXPECT_EQ(fmt::format("{}", s("Text")), "Text");
}

TEST(Scopes, WithContextKeepsOneOfEachName) {
  Scopes set = Scopes{}.with_context("Text").with_context("Text").with_context("Table");
  ASSERT_EQ(set.contexts.size(), 2u);
  EXPECT_EQ(set.contexts[0].name(), "Text");
  EXPECT_EQ(set.contexts[1].name(), "Table");
  // Taken as it is: the caller vouches for the name.
  set = std::move(set).with_context(" odd:name ");
  EXPECT_EQ(set.contexts.back().name(), " odd:name ");
}

TEST(Scopes, KindAndKnows) {
  Scopes set;
  set.locals = {s("Swatches"), s("Text")};
  set = std::move(set).with_context("Text");
  // One group of two. Neither name is in locals, so the checks below show that membership in a
  // group makes a scope known.
  set.shared = {{s("Pages"), s("Layers")}};
  EXPECT_EQ(set.kind(Scope::app()), ScopeKind::Application);
  EXPECT_EQ(set.kind(s("Text")), ScopeKind::Context);  // listed in both: a context
  EXPECT_EQ(set.kind(s("Swatches")), ScopeKind::Local);
  // An unlisted scope counts as local, so kind alone cannot tell a known scope from an unknown
  // one; knows does that.
  EXPECT_EQ(set.kind(s("Unlisted")), ScopeKind::Local);
  for (std::string_view known : {"Application", "Swatches", "Text", "Pages", "Layers"}) EXPECT_TRUE(set.knows(s(known))) << known;
  EXPECT_FALSE(set.knows(s("Unlisted")));
  EXPECT_FALSE(set.knows(s("text")));
  EXPECT_TRUE(set.shares("Layers", "Pages"));
  EXPECT_TRUE(set.shares("Pages", "Layers"));
  EXPECT_FALSE(set.shares("Pages", "Swatches"));
}

TEST(Scopes, RankTable) {
  Scopes set = Scopes{}.with_context("Text").with_context("Table");
  set.shared = {{s("Swatches"), s("Layers")}};
  const std::string_view text_on[] = {"Text"};
  const std::string_view both_on[] = {"Table", "Text"};
  struct Row {
    std::string_view scope;
    std::span<const std::string_view> contexts;
    std::optional<std::string_view> focus;
    bool background;
    Rank rank;
  };
  // Rank 0 is an active context, 1 the focus, 2 a scope sharing a group with the focus, 3 the
  // application, and 4 another scope reached because background is on. Pages with the focus on
  // Swatches is 4, and has no rank once background is off. A context that is not active has none
  // in either case.
  const Row rows[] = {
      {"Text", text_on, {}, true, 0},
      {"Text", {}, {}, true, std::nullopt},
      {"Text", {}, "Text", true, std::nullopt},  // a context is never a focus
      {"Table", text_on, {}, true, std::nullopt},
      {"Table", both_on, {}, false, 0},
      {"Application", {}, {}, false, 3},
      {"Application", text_on, "Swatches", true, 3},
      {"Unlisted", {}, {}, true, 4},
      {"Unlisted", {}, {}, false, std::nullopt},
      {"Swatches", {}, "Swatches", true, 1},
      {"Layers", {}, "Swatches", true, 2},
      {"Swatches", {}, "Layers", false, 2},
      {"Pages", {}, "Swatches", true, 4},
      {"Pages", {}, "Swatches", false, std::nullopt},
      {"Pages", text_on, "Pages", false, 1},
      {"swatches", {}, "Swatches", false, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(fmt::format("{} focus={} background={}", r.scope, r.focus.value_or("-"), r.background));
    // One set serves all rows, so the flag has to be set anew for each.
    set.background = r.background;
    EXPECT_EQ(set.rank(s(r.scope), ActiveScopes{r.contexts, r.focus, false}), r.rank);
    // Typing changes no rank.
    EXPECT_EQ(set.rank(s(r.scope), ActiveScopes{r.contexts, r.focus, true}), r.rank);
  }
}

TEST(Scopes, RelationTable) {
  Scopes set = Scopes{}.with_context("Text").with_context("Table");
  set.shared = {{s("Swatches"), s("Layers")}};
  struct Row {
    std::string_view a, b;
    ScopeRelation relation;
  };
  // Two different local scopes without a common group are Separate. The application or a context
  // against a scope of another kind is Layered, while two contexts are Shared, as both can be
  // active at once. Unequal pairs appear in both orders since the relation has to be symmetric.
  const Row rows[] = {
      {"Text", "Text", ScopeRelation::Shared},
      {"Application", "Application", ScopeRelation::Shared},
      {"Pages", "Pages", ScopeRelation::Shared},
      {"Application", "Text", ScopeRelation::Layered},
      {"Text", "Application", ScopeRelation::Layered},
      {"Pages", "Application", ScopeRelation::Layered},
      {"Application", "Pages", ScopeRelation::Layered},
      {"Text", "Table", ScopeRelation::Shared},
      {"Table", "Text", ScopeRelation::Shared},
      {"Text", "Pages", ScopeRelation::Layered},
      {"Pages", "Text", ScopeRelation::Layered},
      {"Swatches", "Layers", ScopeRelation::Shared},
      {"Layers", "Swatches", ScopeRelation::Shared},
      {"Pages", "Swatches", ScopeRelation::Separate},
      {"Swatches", "Pages", ScopeRelation::Separate},
  };
  for (const Row& r : rows) EXPECT_EQ(set.relation(s(r.a), s(r.b)), r.relation) << r.a << " / " << r.b;
}

}  // namespace
}  // namespace vt::keymap
