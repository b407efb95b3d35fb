/*
 * Checks how the program's command families are put together: their order, the registry built from
 * them, the place of the core's families among them, and the composer functions a session
 * receives. The family list is the source, and the registry's specs must add up to what the
 * families supply. Lookups and comparisons often go by address, so the tables have to stay in
 * place between calls.
 */
#include "base/json.h"
#include "engine/families.h"

#include <set>
#include <typeinfo>

#include <gtest/gtest.h>

#include "engine/cmd/params.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

// Position matters as well as membership, so adding, removing or moving a family means changing
// this list too. The size is asserted first because the loop indexes `k_order` by the family's
// place.
TEST(ProcessRegistry, ListsTheSixtyThreeFamiliesInOrder) {
  constexpr std::string_view k_order[] = {
      "file",       "file_info",   "interchange", "export",     "edit",       "paste_svg",   "endnotes",
      "editorial",  "object",      "anchors",     "articles",   "paths",      "flex",        "book",
      "buttons",    "captions",    "colorsettings", "color_theme", "changes",  "conditions",  "library",
      "lists",      "linked",      "mathexpr",    "media",      "pdflayers",  "liquid",      "xml",
      "strokes",    "scripts",     "states",      "transitions", "path_type", "qr",          "select",
      "package",    "print",       "text",        "thread",     "tabs",       "style",       "prepress",
      "load_styles", "table",      "layout",      "overrides",  "prefs",      "inspect",     "find",
      "variables",  "toc",         "notes",       "xref",       "index",      "anchored",    "guides",
      "rulers",     "links",       "fonts",       "spelling",   "datamerge",  "interactive", "preflight"};
  const auto fams = families();
  ASSERT_EQ(fams.size(), std::size(k_order));
  for (std::size_t k = 0; k < fams.size(); ++k) {
    EXPECT_EQ(fams[k].name, k_order[k]) << "family " << k + 1;
    EXPECT_NE(fams[k].specs, nullptr);
  }
}

TEST(ProcessRegistry, BuiltOnceWithUniqueIdsAndReadableParams) {
  EXPECT_EQ(&command_registry(), &command_registry());
  // Equal data pointers show that the free function gives a view of the registry's own specs, not
  // a copy.
  EXPECT_EQ(command_specs().data(), command_registry().specs().data());
  // Summed family by family, so a command lost or added while the registry is built shows up as a
  // different total.
  std::size_t total = 0;
  for (const Family& f : families()) total += f.specs().size();
  EXPECT_EQ(command_specs().size(), total);
  std::set<std::string_view> ids;
  for (const CommandSpec& s : command_specs()) {
    EXPECT_TRUE(ids.insert(s.id).second) << "repeated id " << s.id;
    EXPECT_NE(s.run, nullptr) << s.id;
    // Editing implies acting: a spec may act without editing, but not the reverse.
    EXPECT_TRUE(s.acts || !s.edits) << s.id << " edits without acting";
    // Compares addresses, so the lookup must return the listed spec itself; with a repeated id, at
    // least one of the two would fail here.
    EXPECT_EQ(find_command(s.id), &s);
    EXPECT_TRUE(cmd::params::accepted(command_registry(), s.params).has_value()) << s.id << ": " << s.params;
  }
  EXPECT_EQ(find_command(""), nullptr);
}

// The core's families hold their place in the one list: the same tables, in the same order.
TEST(ProcessRegistry, CoreFamiliesInTheirPlaces) {
  // Filled in the program's order by matching names, then compared with the core's order. A core
  // family that is absent changes the size, and one out of turn changes the pointers.
  std::vector<const Family*> placed;
  for (const Family& f : families()) {
    for (const Family& c : core_families())
      if (c.name == f.name) {
        EXPECT_EQ(c.specs, f.specs) << c.name;
        placed.push_back(&c);
      }
  }
  ASSERT_EQ(placed.size(), core_families().size());
  for (std::size_t k = 0; k < placed.size(); ++k) EXPECT_EQ(placed[k], &core_families()[k]) << core_families()[k].name;
}

TEST(ProgramSeams, ComposerSeamsFilled) {
  Session session(command_registry(), program_seams());
  EXPECT_EQ(session.commands().size(), command_specs().size());
  const doc::Document d = kit::document("A");
  // The default refuses outlines; the composer answers "no composition" for an item it cannot find.
  const FrameGlyphs glyphs = session.seams().frame_glyphs(d, doc::ItemId{999});
  // Two layers are checked: the call succeeds, and the optional inside it is empty.
  ASSERT_TRUE(glyphs.has_value()) << glyphs.error().text();
  EXPECT_FALSE(glyphs->has_value());
  ASSERT_TRUE(session.cache);
  const CompositionCache& cache = *session.cache;
  // Through a reference to a polymorphic class, `typeid` gives the object's dynamic type, so this
  // fails if the session holds a plain base cache.
  EXPECT_NE(typeid(cache), typeid(CompositionCache));
}

}  // namespace
}  // namespace vt::engine
