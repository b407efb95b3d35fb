#include <gtest/gtest.h>
#include <unicode/uloc.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <vector>

#include "keymap/editor.h"
#include "app-ui/dialogs/shortcuts/rows.h"
#include "app-ui/dialogs/shortcuts/state.h"
#include "app-ui/dialogs/shortcuts/tests/catalogue.h"

namespace vt::keymap::ui {
namespace {

using keymap::testing::binding;
using testing::table_keymap;

/// "# heading", "# heading (collapsed)", "label <path> [chips] *changed !conflict ~cycles +added",
/// "= label keys -> holder".
std::vector<std::string> describe(const Built& built) {
  std::vector<std::string> out;
  for (const Line& l : built.lines) {
    if (const auto* g = std::get_if<line::Group>(&l)) {
      out.push_back("# " + g->label + (g->collapsed ? " (collapsed)" : ""));
    } else if (const auto* f = std::get_if<FixedLine>(&l)) {
      out.push_back("= " + f->label + " " + f->keys + (f->holder ? " -> " + *f->holder : ""));
    } else {
      const Row& r = std::get<Row>(l);
      std::string s = r.label;
      if (!r.path.empty()) {
        s += " <";
        for (std::size_t i = 0; i < r.path.size(); ++i) s += (i ? "/" : "") + r.path[i];
        s += ">";
      }
      if (!r.chips.empty()) {
        s += " [";
        for (std::size_t i = 0; i < r.chips.size(); ++i) s += (i ? ", " : "") + r.chips[i].text + (r.chips[i].added ? "+" : "");
        s += "]";
      }
      if (r.changed) s += " *";
      if (r.conflict) s += " !";
      if (r.cycles) s += " ~";
      out.push_back(s);
    }
  }
  return out;
}

struct Table {
  Keymap keymap = table_keymap();
  Options options;
  testing::FakeText text;
  [[nodiscard]] Built lines(const AreaId& area, std::string_view query = "", Filter filter = Filter::All,
                            const std::set<std::string>& collapsed = {}) const {
    return build(keymap, options, text, RowKey{query, area, collapsed, filter});
  }
};

using Lines = std::vector<std::string>;

TEST(RowAreas, FollowTheCatalogueAndTheOptions) {
  Table t;
  std::vector<std::string> labels;
  for (const AreaEntry& a : areas(t.keymap, t.options, t.text)) labels.push_back(a.label);
  // Panels: the declared local scopes first (Swatches and Story have no entry), then the entries'.
  EXPECT_EQ(labels, (Lines{"All Commands", "Edit Menu", "File Menu", "Tools", "Pages Panel", "Layers Panel",
                           "Text Panel", "Other"}));
  t.options.listed = [](const Bindable& e) { return e.kind.is_plain() && e.command.id() != "layers.new"; };
  t.options.extra_areas.push_back({"saving", "Saving", [](const Bindable& e) { return e.command.id().starts_with("file."); }});
  t.options.extra_areas.push_back({"none", "None", [](const Bindable&) { return false; }});
  t.options.fixed_rows.push_back({"Text", "Select word", "Double-click", std::nullopt});
  const std::vector<AreaEntry> got = areas(t.keymap, t.options, t.text);
  labels.clear();
  for (const AreaEntry& a : got) labels.push_back(a.label);
  EXPECT_EQ(labels, (Lines{"All Commands", "Edit Menu", "File Menu", "Pages Panel", "Text Panel", "Other", "Saving",
                           "Fixed Keys"}));
  EXPECT_EQ(got[1].id, AreaId::menu("Edit"));
  EXPECT_EQ(got[3].id, AreaId::panel("Pages"));
  EXPECT_EQ(got[6].id, AreaId::extra("saving"));
}

TEST(RowBuild, AreasGroupAndPathAsTheHeadingsSay) {
  Table t;
  struct Case {
    const char* what;
    AreaId area;
    Lines lines;
  };
  const Case cases[] = {
      {"all commands: menus, tools, panels, other",
       AreaId::all(),
       {"# Edit", "Copy [Ctrl+C]", "Paste [Ctrl+V]", "Rotate <Transform>", "Flip <Transform> [Ctrl+Shift+F]", "# File",
        "Save [Ctrl+S] !", "Send [Ctrl+S+] * !", "New [Ctrl+N]", "# Tools", "Frame Tool [F, Ctrl+Alt+F (Text)] ~",
        "Rectangle Tool [F] ~", "Pen Tool [P]", "# Pages Panel", "New Page [Ctrl+N+] *", "# Layers Panel",
        "New Layer [Ctrl+L]", "# Text Panel", "Bold [Ctrl+B]", "# Other", "Zoom In [Ctrl+=]", "istanbul",
        "\u00DFeta one"}},
      {"a menu three levels deep heads its submenu",
       AreaId::menu("Edit"),
       {"Copy [Ctrl+C]", "Paste [Ctrl+V]", "# Transform", "Rotate", "Flip [Ctrl+Shift+F]"}},
      {"a flat menu has no headings", AreaId::menu("File"), {"Save [Ctrl+S] !", "Send [Ctrl+S+] * !", "New [Ctrl+N]"}},
      {"tools under their groups",
       AreaId::tools(),
       {"# shapes", "Frame Tool [F, Ctrl+Alt+F (Text)] ~", "Rectangle Tool [F] ~", "# pens", "Pen Tool [P]"}},
      {"a panel", AreaId::panel("Pages"), {"New Page [Ctrl+N+] *"}},
      // The id's first part with its first letter upper-cased in full, in the root locale.
      {"other under the id's first part",
       AreaId::other(),
       {"# Pages", "New Page [Ctrl+N+] *", "# Layers", "New Layer [Ctrl+L]", "# Text", "Bold [Ctrl+B]", "# Zoom",
        "Zoom In [Ctrl+=]", "# Istanbul", "istanbul", "# SSeta", "\u00DFeta one"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Built b = t.lines(c.area);
    EXPECT_EQ(describe(b), c.lines);
  }
  const Built all = t.lines(AreaId::all());
  EXPECT_EQ(all.total, 16u);
  // Save and Send clash (Ctrl folds into the command modifier); the tools' shared F is a default
  // twin; New in the application and New Page in a panel only shadow each other.
  EXPECT_EQ(all.conflicts, 1u);
  EXPECT_EQ(all.shadowed, 1u);
  EXPECT_EQ(t.lines(AreaId::panel("Pages")).conflicts, 1u);  // the counts cover the whole keymap
}

TEST(RowBuild, FiltersAndCollapsedGroups) {
  Table t;
  EXPECT_EQ(describe(t.lines(AreaId::all(), "", Filter::Conflicts)), (Lines{"# File", "Save [Ctrl+S] !", "Send [Ctrl+S+] * !"}));
  EXPECT_EQ(describe(t.lines(AreaId::menu("Edit"), "", Filter::WithShortcut)),
            (Lines{"Copy [Ctrl+C]", "Paste [Ctrl+V]", "# Transform", "Flip [Ctrl+Shift+F]"}));
  EditSession s = EditSession::begin(t.keymap);
  ASSERT_TRUE(s.assign(t.keymap, CommandRef("edit.rotate"), binding("Cmd+R"), OnClash::Take));
  EXPECT_EQ(describe(t.lines(AreaId::all(), "", Filter::Changed)),
            (Lines{"# Edit", "Rotate <Transform> [Ctrl+R+] *", "# File", "Send [Ctrl+S+] * !", "# Pages Panel",
                   "New Page [Ctrl+N+] *"}));
  // A collapsed heading keeps its line and its count; its rows are not shown and have no position.
  const Built folded = t.lines(AreaId::all(), "", Filter::All, {"File", "Tools"});
  EXPECT_EQ(folded.total, 16u);
  const Lines d = describe(folded);
  EXPECT_EQ(std::vector<std::string>(d.begin() + 5, d.begin() + 8),
            (Lines{"# File (collapsed)", "# Tools (collapsed)", "# Pages Panel"}));
  EXPECT_EQ(folded.position(CommandRef("file.save")), std::nullopt);
  EXPECT_EQ(folded.position(CommandRef("edit.paste")), 2u);
  EXPECT_EQ(t.lines(AreaId::all(), "zoom").position(CommandRef("edit.paste")), std::nullopt);
}

TEST(RowBuild, SearchByTextAndByTrigger) {
  struct Case {
    const char* query;
    Platform platform;
    Lines rows;  // labels of the rows found in All Commands
  };
  const Case cases[] = {
      {"   ", Platform::Linux, {}},  // all-blank: no search (checked by count below)
      {"COPY", Platform::Linux, {"Copy"}},
      {"clipboard", Platform::Linux, {"Copy"}},           // a search word
      {"transform", Platform::Linux, {"Rotate", "Flip"}},  // a menu segment
      {"edit.pa", Platform::Linux, {"Paste"}},             // the command id
      // Read as a trigger: found only through matching triggers, Ctrl folded on Linux.
      {" Cmd+S ", Platform::Linux, {"Save", "Send"}},
      {"ctrl+c", Platform::Linux, {"Copy"}},
      {"ctrl+c", Platform::Mac, {}},
      // Not a trigger: the written forms are searched as text.
      {"cmd+", Platform::Linux,
       {"Copy", "Paste", "Flip", "Save", "New", "Frame Tool", "New Page", "New Layer", "Bold", "Zoom In"}},
      {"\u21E7\u2318", Platform::Mac, {"Flip"}},  // the Mac display ⇧⌘F
      // No Turkish rules: a capital I searches for a plain i.
      {"ISTANBUL", Platform::Linux, {"istanbul"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Table t;
    t.keymap = table_keymap(c.platform);
    const Built b = t.lines(AreaId::all(), c.query);
    Lines rows;
    for (const Line& l : b.lines)
      if (const Row* r = std::get_if<Row>(&l)) rows.push_back(r->label);
    if (std::string_view(c.query) == "   ") {
      EXPECT_EQ(b.total, 16u);
    } else {
      EXPECT_EQ(rows, c.rows);
      EXPECT_EQ(b.total, c.rows.size());
    }
  }
}

// ICU's default locale set to Turkish changes neither the search nor the Other area's headings:
// both case-map in the root locale.
TEST(RowBuild, CaseMappingIgnoresTheDefaultLocale) {
  const std::string before = uloc_getDefault();
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("tr_TR", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  Table t;
  const Built found = t.lines(AreaId::all(), "ISTANBUL");
  const Lines other = describe(t.lines(AreaId::other()));
  uloc_setDefault(before.c_str(), &status);
  EXPECT_EQ(found.total, 1u);
  EXPECT_NE(std::find(other.begin(), other.end(), "# Istanbul"), other.end());
}

TEST(RowBuild, FixedKeysFindTheirHolder) {
  Table t;
  t.options.fixed_rows = {{"Text", "Select word", "Double-click", std::nullopt},
                          {"Navigation", "Next field", "Tab", keymap::testing::trigger("Tab")},
                          {"Text", "Bold again", "Ctrl+B", keymap::testing::trigger("Ctrl+B")}};
  EXPECT_EQ(describe(t.lines(AreaId::fixed())),
            (Lines{"# Text", "= Select word Double-click", "= Bold again Ctrl+B -> Bold", "# Navigation", "= Next field Tab"}));
  EXPECT_EQ(describe(t.lines(AreaId::fixed(), "cmd+b")), (Lines{"# Text", "= Bold again Ctrl+B -> Bold"}));
  EXPECT_EQ(describe(t.lines(AreaId::fixed(), "naviga")), (Lines{"# Navigation", "= Next field Tab"}));
  EXPECT_EQ(t.lines(AreaId::fixed(), "", Filter::All, {"Text"}).total, 3u);
  for (const Filter f : {Filter::Changed, Filter::Conflicts}) {
    const Built b = t.lines(AreaId::fixed(), "", f);
    EXPECT_TRUE(b.lines.empty());
    EXPECT_EQ(b.total, 0u);
    EXPECT_EQ(b.conflicts, 1u);
  }
}

TEST(RowBuild, SortedRowsKeepCatalogueOrderOnTies) {
  std::vector<Bindable> cat{testing::table_entry("b.one", "beta", "Application", {}),
                            testing::table_entry("a.one", "Beta", "Application", {}),
                            testing::table_entry("c.one", "alpha", "Application", {}),
                            testing::table_entry("d.one", "\u00C9clair", "Application", {}, {"Edit", "x"}),
                            testing::table_entry("e.one", "zed", "Application", {}, {"Edit", "y"})};
  Table t;
  t.keymap = Keymap(std::move(cat), Scopes{}, Platform::Linux);
  EXPECT_EQ(describe(t.lines(AreaId::all())), (Lines{"# Edit", "\u00C9clair", "zed", "# Other", "beta", "Beta", "alpha"}));
  t.options.sort_rows = true;
  // Lower-cased and compared byte-wise: é (C3 A9) after z.
  EXPECT_EQ(describe(t.lines(AreaId::all())), (Lines{"# Edit", "zed", "\u00C9clair", "# Other", "alpha", "beta", "Beta"}));
}

TEST(RowBuild, ChipsNameAScopeOtherThanTheCommands) {
  Table t;
  testing::FakeText ar = testing::FakeText::arabic();
  const Built b = build(t.keymap, t.options, ar, RowKey{"", AreaId::tools(), {}, Filter::All});
  const Row& frame = std::get<Row>(b.lines[1]);
  ASSERT_EQ(frame.chips.size(), 2u);
  EXPECT_EQ(frame.chips[0].text, "F");
  EXPECT_EQ(frame.chips[1].text, visual_around(ar, ar.ui("Ctrl+Alt+F (Text)"), "Ctrl+Alt+F"));
  EXPECT_NE(frame.chips[1].text.find("Ctrl+Alt+F"), std::string::npos);
  EXPECT_EQ(frame.chips[1].binding, binding("Text: Cmd+Alt+F"));
}

TEST(RowCache, RebuildsOnlyWhenTheKeyChanges) {
  Table t;
  RowCache cache;
  const AreaId all = AreaId::all();
  const std::set<std::string> none;
  (void)cache.get(t.keymap, t.options, t.text, RowKey{"copy", all, none, Filter::All});
  // Host texts made anew for a frame, in the same language, are the same texts.
  const testing::FakeText fresh;
  (void)cache.get(t.keymap, t.options, fresh, RowKey{"copy", all, none, Filter::All});
  EXPECT_EQ(cache.rebuilds(), 1u);
  // A trailing blank gives the same rows, yet is another key.
  (void)cache.get(t.keymap, t.options, t.text, RowKey{"copy ", all, none, Filter::All});
  EXPECT_EQ(cache.rebuilds(), 2u);
  // An edit and its undo: the overrides differ, then equal the first ones again; both rebuild.
  EditSession s = EditSession::begin(t.keymap);
  ASSERT_TRUE(s.assign(t.keymap, CommandRef("edit.copy"), binding("Cmd+J"), OnClash::Take));
  const Built& edited = cache.get(t.keymap, t.options, t.text, RowKey{"copy ", all, none, Filter::All});
  EXPECT_EQ(describe(edited), (Lines{"# Edit", "Copy [Ctrl+C, Ctrl+J+] *"}));
  ASSERT_TRUE(s.undo(t.keymap));
  EXPECT_EQ(describe(cache.get(t.keymap, t.options, t.text, RowKey{"copy ", all, none, Filter::All})),
            (Lines{"# Edit", "Copy [Ctrl+C]"}));
  EXPECT_EQ(cache.rebuilds(), 4u);
}

// Every answer of the cache (and of the keyboard map's index) equals one made afresh, over random edits, undos, searches, areas,
// filters, collapsed headings, language switches and keymaps of other catalogues.
RC_GTEST_PROP(RowCacheProperty, EveryCachedBuildEqualsAFreshOne, ()) {
  // Three catalogues: the same platform with another reserved chord, and another platform.
  const Chord save = *Chord::parse("Cmd+S");
  Keymap maps[] = {table_keymap(Platform::Linux), table_keymap(Platform::Linux).with_reserved(std::span(&save, 1)),
                   table_keymap(Platform::Mac)};
  Keymap* km = &maps[0];
  EditSession session = EditSession::begin(*km);
  Options options;
  options.fixed_rows = {{"Text", "Bold again", "Ctrl+B", keymap::testing::trigger("Ctrl+B")}};
  testing::SwitchableText text;
  RowCache cache;
  KeyboardState keys;
  const std::vector<AreaEntry> tabs = areas(*km, options, text);  // Fixed Keys among them
  const std::vector<std::string> queries{"", " ", "copy", "copy ", "Cmd+S", " ctrl+s", "cmd+", "TRANSFORM", "f",
                                         "Ctrl+J", "\u0646\u0633\u062E"};
  const std::vector<std::string> chords{"Cmd+S", "Cmd+J", "Ctrl+J", "F", "Cmd+N", "Cmd+C", "Text: Cmd+B"};
  const std::vector<std::string> headings{"Edit", "File", "Tools", "Other", "shapes", "Transform", "Text"};
  std::string query;
  AreaId area;
  std::set<std::string> collapsed;
  Filter filter = Filter::All;
  const auto n = *rc::gen::inRange(1, 60);
  for (int step = 0; step < n; ++step) {
    const auto command = CommandRef(std::string(km->entries()[*rc::gen::inRange<std::size_t>(0, km->size())].command.id()));
    switch (*rc::gen::inRange(0, 11)) {
      case 0: (void)session.assign(*km, command, binding(*rc::gen::elementOf(chords)), OnClash::Take); break;
      case 1: (void)session.assign(*km, command, binding(*rc::gen::elementOf(chords)), OnClash::KeepBoth); break;
      case 2: (void)session.clear(*km, command); break;
      case 3: (void)session.reset(*km, command); break;
      case 4: (void)session.undo(*km); break;
      case 5: (void)session.redo(*km); break;
      case 6: query = *rc::gen::elementOf(queries); break;
      case 7: area = rc::gen::elementOf(tabs).operator*().id; break;
      case 8: {
        const std::string h = *rc::gen::elementOf(headings);
        if (!collapsed.erase(h)) collapsed.insert(h);
        break;
      }
      case 9: filter = static_cast<Filter>(*rc::gen::inRange(0, 4)); break;
      case 10:
        if (*rc::gen::arbitrary<bool>()) {
          text.arabic = !text.arabic;
        } else {
          // Another catalogue with the same overrides.
          Keymap* other = &maps[*rc::gen::inRange(0, 3)];
          other->set_overrides(km->overrides());
          km = other;
          session = EditSession::begin(*km);
        }
        break;
    }
    const RowKey key{query, area, collapsed, filter};
    const Built& cached = cache.get(*km, options, text, key);
    RC_ASSERT(cached == build(*km, options, text, key));
    // The keyboard map's chord index is the other cache over the same edits.
    RC_ASSERT(keys.index(*km)->map == KeyboardState{}.index(*km)->map);
  }
}

}  // namespace
}  // namespace vt::keymap::ui
