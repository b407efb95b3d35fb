/*
 * Checks command lookup and listing against a small registry built from stub families, then the
 * texts of engine errors and the table of named links. The stubs supply specs whose availability
 * function returns either nothing or a reason. The registry joins them, and a session built on it
 * turns each spec into a listed info, later written as compact JSON. Lookup is also tried on
 * hand-made specs with repeated ids and on the core registry. The error and link tests use neither
 * registry nor session.
 */
#include "base/json.h"
#include "engine/command.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "engine/links.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

// An empty result means the command can run; a string is the reason it can't, which the listing
// passes on word for word.
std::optional<std::string> needs_doc(const Session& s) {
  if (s.active()) return std::nullopt;
  return "no document open";
}
std::optional<std::string> always(const Session&) { return std::nullopt; }
CmdResult answer(Session&, const base::json::Value&) { return base::json::Value::object(); }

std::vector<CommandSpec> fake_file() {
  return {
      {.shortcut = "Cmd+W", .id = "file.close", .label = "Close", .menu = {"File"}, .params = "{} — closes the document",
       .available = needs_doc, .run = answer, .acts = true},
      {.id = "file.recent", .label = "Recent", .menu = {"File", "Open Recent"}, .params = "{}", .available = always,
       .run = answer},
  };
}
// A family with no commands, so that joining is also tried across an empty one.
std::vector<CommandSpec> nothing() { return {}; }
std::vector<CommandSpec> fake_preflight() {
  return {{.id = "preflight.run", .label = "Preflight", .params = "{}", .available = always, .run = answer}};
}
// The order here fixes the order of the specs: file gives indexes 0 and 1, edit gives none, so
// "preflight.run" lands at index 2.
constexpr Family k_fake_families[] = {{"file", fake_file}, {"edit", nothing}, {"preflight", fake_preflight}};

class FakeRegistry : public ::testing::Test {
 protected:
  Registry registry_ = Registry::from_families(k_fake_families);
  std::shared_ptr<kit::Calls> calls_ = std::make_shared<kit::Calls>();
  // Declared last because its initializer uses the two members above, and members are built in
  // declaration order.
  Session session_{registry_, kit::recording_seams(calls_)};
};

TEST_F(FakeRegistry, FindsExactIdsOnly) {
  const CommandSpec* close = registry_.find("file.close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->label, "Close");
  // Near misses in letter case, surrounding spaces and length, so neither a prefix nor an
  // extension of an id may match.
  for (const char* miss : {"File.close", "file.close ", " file.close", "", "file.clos", "file.closed"}) {
    SCOPED_TRACE(miss);
    EXPECT_EQ(registry_.find(miss), nullptr);
  }
  // Compares addresses, not contents: the session has to hand out the very specs of this registry,
  // not copies of them.
  EXPECT_EQ(session_.registry().find("preflight.run"), &registry_.specs()[2]);
}

TEST(RegistryFind, TheFirstDeclarationOfRepeatedIdsAndOfEveryCoreId) {
  const auto spec = [](std::string_view id, std::string_view label) { return CommandSpec{.id = id, .label = label}; };
  // The ids are unsorted, one is repeated, "b.tw" is a prefix of "b.two" and one is empty, which
  // is still an id that can be found.
  const Registry r(std::vector<CommandSpec>{spec("b.two", "first b.two"), spec("a.one", "a.one"),
                                            spec("b.two", "second b.two"), spec("b.tw", "b.tw"), spec("", "empty")});
  for (const auto& [id, label] : {std::pair<std::string_view, std::string_view>{"b.two", "first b.two"},
                                  {"a.one", "a.one"}, {"b.tw", "b.tw"}, {"", "empty"}}) {
    const CommandSpec* found = r.find(id);
    ASSERT_NE(found, nullptr) << id;
    EXPECT_EQ(found->label, label) << id;
  }
  // "b" begins three of the ids without being one, and "c" sorts after them all.
  EXPECT_EQ(r.find("b"), nullptr);
  EXPECT_EQ(r.find("c"), nullptr);
  EXPECT_EQ(Registry().find("a.one"), nullptr);
  // Every id of the core's registry finds its first declaration, in a copy too.
  const Registry& core = core_registry();
  const Registry copied = core;
  for (const CommandSpec& s : core.specs()) {
    // A linear search gives the first declaration by definition, so a later spec with a repeated
    // id still expects the earlier address.
    const auto at = std::ranges::find(core.specs(), s.id, &CommandSpec::id);
    const auto first = static_cast<std::size_t>(at - core.specs().begin());
    EXPECT_EQ(core.find(s.id), &core.specs()[first]) << s.id;
    // The copy must point into its own specs; a pointer into the original's would fail here.
    EXPECT_EQ(copied.find(s.id), &copied.specs()[first]) << s.id;
  }
}

TEST_F(FakeRegistry, FamiliesJoinInOrder) {
  std::vector<std::string_view> ids;
  for (const CommandSpec& s : registry_.specs()) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::string_view>{"file.close", "file.recent", "preflight.run"}));
  const auto infos = session_.commands();
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos.front().id, "file.close");
  EXPECT_EQ(infos.back().id, "preflight.run");
}

TEST_F(FakeRegistry, ListingReflectsAvailabilityNow) {
  auto infos = session_.commands();
  EXPECT_FALSE(infos[0].enabled);
  EXPECT_EQ(infos[0].disabled_reason, "no document open");
  EXPECT_TRUE(infos[1].enabled);
  EXPECT_FALSE(infos[1].disabled_reason);
  session_.add_document(DocState(kit::document("A")));
  // Taken again because availability is worked out when the list is made; adding the document made
  // it active.
  infos = session_.commands();
  EXPECT_TRUE(infos[0].enabled);
  EXPECT_FALSE(infos[0].disabled_reason);
}

TEST_F(FakeRegistry, InfoTextKeepsKeyOrderAndNulls) {
  const auto infos = session_.commands();
  struct Case {
    std::size_t index;
    const char* text;
  };
  // The fixture is new for each test, so no document is open and the first case is disabled. A
  // missing shortcut is written as null and an empty menu as [], while the reason's key is left
  // out when the command is enabled.
  const Case cases[] = {
      {0, R"({"id":"file.close","label":"Close","menu":["File"],"shortcut":"Cmd+W","params":"{} — closes the document",)"
          R"("enabled":false,"disabled_reason":"no document open"})"},
      {1, R"({"id":"file.recent","label":"Recent","menu":["File","Open Recent"],"shortcut":null,"params":"{}",)"
          R"("enabled":true})"},
      {2, R"({"id":"preflight.run","label":"Preflight","menu":[],"shortcut":null,"params":"{}","enabled":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    base::json::TextOut out(base::json::Style::compact);
    write_json(out, infos[c.index]);
    EXPECT_EQ(out.text(), c.text);
  }
}

TEST(ErrorTexts, SixKinds) {
  struct Case {
    EngineError error;
    const char* text;
  };
  const Case cases[] = {
      {EngineError::unknown_command("file.nope"), "unknown command `file.nope`"},
      {EngineError::not_available("edit.cut", "nothing selected"),
       "command `edit.cut` is not available right now: nothing selected"},
      {EngineError::invalid_params("object.move", "`dx` must be a number"),
       "invalid parameters for `object.move`: `dx` must be a number"},
      {EngineError::no_active_document(), "no active document"},
      {EngineError::message("the page is locked"), "the page is locked"},
      {EngineError::internal("table.sort", "index out of range"),
       "internal error in `table.sort` (the document was kept as it was): index out of range"},
      {EngineError::from(doc::DocError::no_such_item(doc::ItemId{12})), "no such item i12"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

TEST(Links, NamesAndAddresses) {
  const auto website = links::get("website");
  ASSERT_TRUE(website);
  EXPECT_FALSE(website->empty());
  // Several names may share one address.
  EXPECT_EQ(links::get("discord"), website);
  EXPECT_EQ(links::get("appPage"), website);
  ASSERT_TRUE(links::get("github"));
  EXPECT_NE(links::get("github"), website);
  ASSERT_TRUE(links::get("issues"));
  EXPECT_NE(links::get("issues"), links::get("github"));
  // Names match exactly, with case and spaces counting, and an unknown one gives an empty result.
  for (const char* miss : {"GitHub", "Github", "github ", "", "app"}) EXPECT_FALSE(links::get(miss)) << miss;
  const base::json::Value all = links::all();
  ASSERT_EQ(all.size(), 5u);
  for (const auto& [name, address] : all.items()) EXPECT_EQ(address.get<std::string>(), *links::get(name)) << name;
}

}  // namespace
}  // namespace vt::engine
