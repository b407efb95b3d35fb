// The multi-state object, article and page-transition commands through `Session::execute`, as rows
// of rows_kit.h.

#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/hyperlink.h"
#include "doc/page.h"
#include "doc/tests/page_kit.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/interactive/rows_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;
using rows_kit::Row;
using rows_kit::run_rows;

/// Boxes a, b, c; the group g of three states "One", "Two", "Three" showing the second; the group
/// h of one member.
void states(Board& b) {
  for (const char* name : {"a", "b", "c"}) b.box(name, {0, 0, 10, 10});
  doc::Item g = b.group("g", {b.make("m1", {0, 0, 5, 5}), b.make("m2", {0, 0, 5, 5}), b.make("m3", {0, 0, 5, 5})});
  // One name for each member, in member order. This has to be set before the group is moved into
  // the board below.
  g.extras.make_mut().states = {"One", "Two", "Three"};
  // Not zero, so that rows can tell an untouched group (1) from one whose states were made again
  // (0).
  g.extras.make_mut().active_state = 1;
  b.put(std::move(g));
  b.put(b.group("h", {b.make("h1", {0, 0, 5, 5})}));
  // The id the first row expects for the group that `states.create` makes. It is computed after
  // the last item is added, because it depends on the board's next free id.
  b.ids["next"] = b.d.next_id + 1;
}

// The seeded group as listed when a command has changed nothing; the refused rows on g end with
// it.
#define G_STATES R"({"states": ["One", "Two", "Three"], "active": 1})"
// What `states.list` answers for a selection without states. It is an ordinary answer, not a
// refusal.
#define NONE R"({"states": [], "active": 0})"
#define FIRST_OF_THREE R"({"states": ["State 1", "State 2", "State 3"], "active": 0})"

// An index counts from 0 and outranks a name, so index 2 with the name "x" shows the third state.
// Index 3 is one past the end and refused by number, while -1 counts as not given and gets the
// same refusal as leaving out both. Renaming stores the text as it comes, " x " with its spaces
// and a missing name as "", and leaves the active state alone. Releasing a plain box succeeds and
// changes nothing in the list.
TEST(StateCommands, EdgeCases) {
  // Columns are the row's name, command, parameters, selected items, text selection (empty
  // throughout), expected answer and expected list. An answer starting with "!" is a refusal's
  // reason.
  const Row rows[] = {
      {"three frames grouped first", "states.create", "{}", {"a", "b", "c"}, {},
       R"({"id": @next, "states": ["State 1", "State 2", "State 3"]})", FIRST_OF_THREE},
      {"a group in place, its states named again", "states.create", "{}", {"g"}, {},
       R"({"id": @g, "states": ["State 1", "State 2", "State 3"]})", FIRST_OF_THREE},
      {"one frame", "states.create", "{}", {"a"}, {}, "!select two or more objects (or a group)", NONE},
      {"a group of one", "states.create", "{}", {"h"}, {}, "!select two or more objects (or a group)", NONE},
      {"an index before a name", "states.show", R"({"index": 2, "name": "x"})", {"g"}, {}, R"({"active": 2})",
       R"({"states": ["One", "Two", "Three"], "active": 2})"},
      {"by name", "states.show", R"({"name": "One"})", {"g"}, {}, R"({"active": 0})",
       R"({"states": ["One", "Two", "Three"], "active": 0})"},
      {"no such name", "states.show", R"({"name": "Missing"})", {"g"}, {}, "!no state `Missing`", G_STATES},
      {"past the states", "states.show", R"({"index": 3})", {"g"}, {}, "!no state 3", G_STATES},
      {"neither", "states.show", R"({"index": -1})", {"g"}, {}, "!`index` or `name` required", G_STATES},
      {"a plain object", "states.show", R"({"index": 0})", {"a"}, {}, "!not a multi-state object", NONE},
      {"an id before the selection", "states.show", R"({"id": 999999, "index": 0})", {"g"}, {}, "!no such object",
       G_STATES},
      {"rename without a name", "states.rename", R"({"index": 0})", {"g"}, {}, "null",
       R"({"states": ["", "Two", "Three"], "active": 1})"},
      {"rename untrimmed", "states.rename", R"({"id": @g, "index": 2, "name": " x "})", {"g"}, {}, "null",
       R"({"states": ["One", "Two", " x "], "active": 1})"},
      {"rename past the states", "states.rename", R"({"index": 3, "name": "x"})", {"g"}, {}, "!no state 3", G_STATES},
      {"rename without an index", "states.rename", R"({"name": "x"})", {"g"}, {}, "!`index` required", G_STATES},
      {"release", "states.release", "{}", {"g"}, {}, "null", NONE},
      {"release a plain object", "states.release", "{}", {"a"}, {}, "null", NONE},
  };
  // Each row gets a freshly seeded board, so rows can be added or moved freely. `states.list` runs
  // without parameters and so reports on what the command left selected.
  run_rows(rows, "states.list", states);
}

/// Boxes a to d; "Article 1" holding a, b, c and an empty "Article 3" not exported.
void articles(Board& b) {
  for (const char* name : {"a", "b", "c", "d"}) b.box(name, {0, 0, 10, 10});
  // The gap at "Article 2" is deliberate for the first row: a name made from the count plus one
  // would be "Article 3", which is taken. Box d belongs to no article, which leaves `article.add`
  // something new to append.
  b.d.articles = {{"Article 1", {b.id("a"), b.id("b"), b.id("c")}, true}, {"Article 3", {}, false}};
}

// Rows build the expected list by joining these pieces with neighbouring string literals. Keep a
// space between a closing quote and the macro name, or C++ reads the name as a literal suffix. The
// "@" names become ids at run time.
#define A1 R"({"name": "Article 1", "items": [@a, @b, @c], "export": true})"
#define A3 R"({"name": "Article 3", "items": [], "export": false})"

// Given ids outrank the selection, and ids of no item are dropped. `article.new` keeps repeats, so
// b, 999999, b gives b, b. `article.add` skips what is already held or repeated: a, d, 999999
// added to a, b, c gives a, b, c, d, and the selection b, a, b gives b, a. Names match by case,
// and a name that is not a string counts as empty.
TEST(ArticleCommands, EdgeCases) {
  // In `article.options` the ids in `order` move to the front and the rest keep their order: b,
  // 999999 turns a, b, c into b, a, c. A rename to the article's own name is accepted, while
  // another article's name is refused.
  const Row rows[] = {
      {"the first free name, from the selection", "article.new", "{}", {"c", "a"}, {}, R"({"name": "Article 2"})",
       "[" A1 ", " A3 R"(, {"name": "Article 2", "items": [@c, @a], "export": true}])"},
      {"a name taken", "article.new", R"({"name": "Article 1"})", {}, {}, "!an article named `Article 1` exists",
       "[" A1 ", " A3 "]"},
      {"an empty name and nothing selected", "article.new", R"({"name": ""})", {}, {}, R"({"name": ""})",
       "[" A1 ", " A3 R"(, {"name": "", "items": [], "export": true}])"},
      {"missing ids dropped, repeats kept", "article.new", R"({"name": "N", "ids": [@b, 999999, @b]})", {"a"}, {},
       R"({"name": "N"})", "[" A1 ", " A3 R"(, {"name": "N", "items": [@b, @b], "export": true}])"},
      {"add appends what is not held", "article.add", R"({"name": "Article 1", "ids": [@a, @d, 999999]})", {}, {},
       "null", R"([{"name": "Article 1", "items": [@a, @b, @c, @d], "export": true}, )" A3 "]"},
      {"add the selection once each", "article.add", R"({"name": "Article 3"})", {"b", "a", "b"}, {}, "null",
       "[" A1 R"(, {"name": "Article 3", "items": [@b, @a], "export": false}])"},
      {"add to no article", "article.add", R"({"name": "article 1"})", {"d"}, {}, "!no article `article 1`",
       "[" A1 ", " A3 "]"},
      {"add without a name", "article.add", R"({"name": 1})", {"d"}, {}, "!no article ``", "[" A1 ", " A3 "]"},
      {"remove is not checked", "article.remove", R"({"name": "Article 1", "ids": [@b, 999999]})", {}, {}, "null",
       R"([{"name": "Article 1", "items": [@a, @c], "export": true}, )" A3 "]"},
      {"order first, then the rest", "article.options", R"({"name": "Article 1", "order": [@b, 999999]})", {}, {},
       "null", R"([{"name": "Article 1", "items": [@b, @a, @c], "export": true}, )" A3 "]"},
      {"export only as a flag", "article.options", R"({"name": "Article 3", "export": "yes"})", {}, {}, "null",
       "[" A1 ", " A3 "]"},
      {"export off and a new name", "article.options", R"({"name": "Article 1", "export": false, "to": "Intro"})", {},
       {}, "null", R"([{"name": "Intro", "items": [@a, @b, @c], "export": false}, )" A3 "]"},
      {"a rename keeps its own name", "article.options", R"({"name": "Article 1", "to": "Article 1"})", {}, {},
       "null", "[" A1 ", " A3 "]"},
      {"a rename onto another article", "article.options", R"({"name": "Article 1", "to": "Article 3"})", {}, {},
       "!an article named `Article 3` exists", "[" A1 ", " A3 "]"},
      {"options of no article", "article.options", R"({"name": "Nope", "export": true})", {}, {},
       "!no article `Nope`", "[" A1 ", " A3 "]"},
      {"delete", "article.delete", R"({"name": "Article 3"})", {}, {}, "null", "[" A1 "]"},
      {"delete no article", "article.delete", R"({"name": "Nope"})", {}, {}, "!no article `Nope`", "[" A1 ", " A3 "]"},
  };
  run_rows(rows, "article.list", articles);
}

/// Pages 1 | 2 3 | 4 on three spreads; the last spread fades for two seconds, across.
void spreads(Board& b) {
  // Replaces the whole document, so it has to come before the transition is set.
  b.d = doc::page_kit::pages(4, doc::page_kit::k_facing);
  // Spreads count from 0, so this is page 4. The transition sits on the spread's first page and is
  // listed for the spread.
  b.d.spread_mut(2).pages.front().transition = doc::PageTransition{doc::TransitionKind::fade, 2.0, true};
}

// Most rows aim at another spread and expect this entry unchanged beside the new one.
#define FADE R"({"spread": 2, "kind": "fade", "duration": 2, "horizontal": true})"

// Durations are held within 0 to 60 seconds: 90 becomes 60, -3 becomes 0 and 60 stays. One that is
// missing or not a number becomes 1, and a `horizontal` that is not a boolean becomes false. A
// missing kind acts like "none" and removes the transition.
TEST(TransitionCommands, EdgeCases) {
  // Pages count from 1 and are turned into spreads, with a repeat dropped just when it follows its
  // equal. Pages 2, 4, 3 give spreads 1, 2, 1 and the answer 3, while 2, 3 give 1, 1 and the
  // answer 1. Pages outside the document are skipped; if none is left, the refusal is the one for
  // no target.
  const Row rows[] = {
      {"no target", "page.transition", R"({"kind": "fade"})", {}, {}, "!give `pages` (1-based), `spread` or `all`",
       "[" FADE "]"},
      {"all without a kind removes them", "page.transition", R"({"all": true})", {}, {}, R"({"spreads": 3})", "[]"},
      {"a duration past a minute", "page.transition", R"({"spread": 1, "kind": "push", "duration": 90})", {}, {},
       R"({"spreads": 1})", R"([{"spread": 1, "kind": "push", "duration": 60, "horizontal": false}, )" FADE "]"},
      {"a minute", "page.transition", R"({"spread": 0, "kind": "zoomIn", "duration": 60, "horizontal": true})", {},
       {}, R"({"spreads": 1})", R"([{"spread": 0, "kind": "zoomIn", "duration": 60, "horizontal": true}, )" FADE "]"},
      {"below zero", "page.transition", R"({"spread": 0, "kind": "box", "duration": -3})", {}, {}, R"({"spreads": 1})",
       R"([{"spread": 0, "kind": "box", "duration": 0, "horizontal": false}, )" FADE "]"},
      {"a duration that is no number, a flag that is no boolean", "page.transition",
       R"({"spread": 0, "kind": "box", "duration": "5", "horizontal": 1})", {}, {}, R"({"spreads": 1})",
       R"([{"spread": 0, "kind": "box", "duration": 1, "horizontal": false}, )" FADE "]"},
      {"pages to spreads, repeats apart kept", "page.transition", R"({"pages": [2, 4, 3], "kind": "wipe"})", {}, {},
       R"({"spreads": 3})",
       R"([{"spread": 1, "kind": "wipe", "duration": 1, "horizontal": false}, {"spread": 2, "kind": "wipe", "duration": 1, "horizontal": false}])"},
      {"repeats side by side merged", "page.transition", R"({"pages": [2, 3], "kind": "comb"})", {}, {},
       R"({"spreads": 1})", R"([{"spread": 1, "kind": "comb", "duration": 1, "horizontal": false}, )" FADE "]"},
      {"pages 0 and past the end skipped", "page.transition", R"({"pages": [0, 9, 1, -1], "kind": "split"})", {}, {},
       R"({"spreads": 1})", R"([{"spread": 0, "kind": "split", "duration": 1, "horizontal": false}, )" FADE "]"},
      {"no page left", "page.transition", R"({"pages": [0, 5], "kind": "split"})", {}, {},
       "!give `pages` (1-based), `spread` or `all`", "[" FADE "]"},
      {"all only as true", "page.transition", R"({"all": 1, "spread": 0, "kind": "cover"})", {}, {},
       R"({"spreads": 1})", R"([{"spread": 0, "kind": "cover", "duration": 1, "horizontal": false}, )" FADE "]"},
      {"the last spread", "page.transition", R"({"spread": 2, "kind": "none"})", {}, {}, R"({"spreads": 1})", "[]"},
      {"past the spreads", "page.transition", R"({"spread": 3, "kind": "wipe"})", {}, {}, "!no spread 3", "[" FADE "]"},
      {"names are case-sensitive", "page.transition", R"({"spread": 0, "kind": "Fade"})", {}, {},
       "!unknown kind `Fade`", "[" FADE "]"},
  };
  run_rows(rows, "page.transitions", spreads);
}

}  // namespace
}  // namespace vt::engine
