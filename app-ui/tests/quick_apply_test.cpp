// The quick-apply palette and the command search: matching as rows, the styles before the
// commands, the cap of 14, the CJK-only and hidden commands, and the palette on the headless
// toolkit: typing then Enter runs the first row, Escape closes, a click outside does not. The kept
// lower-cased forms against lowering afresh.

#include <gtest/gtest.h>
#include <imgui.h>
#include <rapidcheck/gtest.h>

#include "app-ui/canvas/input.h"
#include "app-ui/commands/menus/quick_apply.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/tests/menus_kit.h"
#include "engine/families.h"

namespace vt::app_ui::menus::testing {
namespace {

using quick_apply::QuickItem;

// quick_match lowers the candidates and takes the query as it stands, so a caller has to lower the
// query first. The last row holds that rule: "Save" does not match "save". A hit in one candidate
// is enough, which is how "type." matches through the id although "Bold" lacks it.
TEST(QuickApply, MatchingIsASubstringOfLowerCasedCandidates) {
  struct Case {
    std::string_view query;
    std::vector<std::string_view> candidates;
    bool matches;
  };
  // An empty query matches even an empty candidate list, which lets the palette list commands
  // before a letter is typed. "ve a" spans the space in "Save As…", so the query is one substring
  // and is not split into words.
  const Case cases[] = {
      {"", {}, true},
      {"", {"anything"}, true},
      {"save", {"Save As…", "file.saveAs"}, true},
      {"ve a", {"Save As…"}, true},
      {"type.", {"Bold", "type.bold"}, true},
      {"bold", {"Italic", "type.italic"}, false},
      {"ärger", {"ÄRGER"}, true},
      {"σ", {"Σ"}, true},
      {"Save", {"save"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query));
    EXPECT_EQ(quick_apply::quick_match(c.query, c.candidates), c.matches);
  }
  // Lowering can lengthen the text: İ takes two bytes in UTF-8 and becomes i plus a combining dot,
  // three bytes. An offset into the lowered form is therefore no offset into the label.
  EXPECT_EQ(quick_apply::lower("İSTANBUL Ǆ"), "i̇stanbul ǆ");
}

/// Adds a document with these paragraph and character styles beside the built-in ones.
void add_styled(VellumtroveApp& app, const std::vector<std::string>& paragraph, const std::vector<std::string>& character) {
  // The style lists are replaced whole, so the built-in items are copied out first and the new
  // names appended behind them. Rows follow list order, and the tests count on that. They also
  // count on add_document making the new document the active one, since the palette reads its
  // styles from there.
  doc::Document d;
  doc::Styles& st = d.styles.make_mut();
  st = doc::Styles::builtin();
  std::vector<doc::ParagraphStyle> ps(st.paragraph.items().begin(), st.paragraph.items().end());
  for (const std::string& n : paragraph) {
    doc::ParagraphStyle p;
    p.name = n;
    ps.push_back(std::move(p));
  }
  st.paragraph = doc::StyleList<doc::ParagraphStyle>(ps);
  std::vector<doc::CharacterStyle> cs(st.character.items().begin(), st.character.items().end());
  for (const std::string& n : character) {
    doc::CharacterStyle c;
    c.name = n;
    cs.push_back(std::move(c));
  }
  st.character = doc::StyleList<doc::CharacterStyle>(cs);
  app.session.add_document(engine::DocState{std::move(d)});
}

std::vector<std::string> commands_of(const std::vector<QuickItem>& items) {
  std::vector<std::string> out;
  for (const QuickItem& i : items) out.push_back(i.command);
  return out;
}

TEST(QuickApply, StylesComeBeforeCommandsAndTheRowsStopAtFourteen) {
  MenuRun r;
  VellumtroveApp& app = r.app();
  // No document, no query: the first fourteen searchable commands, the CJK-only left out.
  const auto first = quick_apply::quick_apply_items(app, "", false);
  ASSERT_EQ(first.size(), quick_apply::k_max_items);
  // Built from the command table itself rather than from fixed ids, so adding a command does not
  // break the test. The 14 is written out here while the size above is compared with k_max_items,
  // which together pin the constant to 14.
  std::vector<std::string> expected;
  for (const auto& c : quick_apply::quick_commands())
    if (!quick_apply::cjk_only(c.id) && expected.size() < 14) expected.emplace_back(c.id);
  EXPECT_EQ(commands_of(first), expected);
  // A palette command row carries an empty object as its parameters, whereas a command_search row
  // carries null. The empty group marks a row as a command and not a style.
  EXPECT_EQ(first.front().params, Json::object());
  EXPECT_EQ(first.front().group, "");

  // "Headline" does not contain "basic", so it must stay out while one paragraph style and one
  // character style match.
  add_styled(app, {"Body Basic", "Headline"}, {"basic emphasis"});
  // "[Basic Paragraph]" is built in and never offered; case does not matter.
  const auto basic = quick_apply::quick_apply_items(app, "BASIC", false);
  // Guards the two indexed reads below, which would run past the end of a shorter list.
  ASSERT_GE(basic.size(), 2u);
  // The paragraph style comes before the character style whatever their names. A style row runs
  // the apply command with the style's name as its parameter, and its group names the kind of
  // style.
  EXPECT_EQ(basic[0], (QuickItem{"Body Basic", "style.paragraph.apply", Json{{"name", "Body Basic"}}, std::nullopt,
                                 "Paragraph Style"}));
  EXPECT_EQ(basic[1], (QuickItem{"basic emphasis", "style.character.apply", Json{{"name", "basic emphasis"}},
                                 std::nullopt, "Character Style"}));
  for (std::size_t i = 2; i < basic.size(); ++i) EXPECT_EQ(basic[i].group, "");
  // An empty query offers no style.
  EXPECT_EQ(quick_apply::quick_apply_items(app, "", false).front().group, "");

  // Fourteen matching styles leave no room for a command.
  std::vector<std::string> many;
  // Fifteen names, 0 to 14, are one more than the cap. They are taken in list order, so rows 0 to
  // 13 fill the palette, the last row is "Save Style 13", and commands such as "Save As…" find no
  // room.
  for (int i = 0; i < 15; ++i) many.push_back(fmt::format("Save Style {}", i));
  add_styled(app, many, {});
  const auto save = quick_apply::quick_apply_items(app, "save", false);
  ASSERT_EQ(save.size(), 14u);
  EXPECT_EQ(save.back().label, "Save Style 13");
}

TEST(QuickApply, CjkOnlyCommandsNeedTheFeaturesAndHiddenOnesAreNeverOffered) {
  MenuRun r;
  // The test passes the CJK switch in directly, so no document with those features has to be
  // built.
  const auto ids = [&](std::string_view q, bool cjk) { return commands_of(quick_apply::quick_apply_items(r.app(), q, cjk)); };
  const auto has = [](const std::vector<std::string>& v, std::string_view id) { return std::ranges::find(v, id) != v.end(); };
  // The engine's CJK commands have no menu path or default shortcut; the ruby dialog is searchable.
  EXPECT_FALSE(has(ids("ruby", false), "app.rubyDialog"));
  EXPECT_TRUE(has(ids("ruby", true), "app.rubyDialog"));
  // Turning the CJK features on does not bring this one in: the switch only lifts the cjk_only
  // filter, and the command is not in the searchable table at all.
  EXPECT_FALSE(has(ids("warichu", true), "type.warichu"));
  EXPECT_FALSE(has(ids("setshortcut", true), "window.setShortcut"));
  // The exact count makes a change to the hidden list show up here, so hiding or revealing a
  // command means updating this number on purpose.
  EXPECT_EQ(quick_apply::hidden_commands().size(), 37u);
  // Checks the two tables against each other, because a query that happens to miss a hidden
  // command would prove nothing about the rest.
  for (const auto& c : quick_apply::quick_commands()) {
    EXPECT_EQ(std::ranges::find(quick_apply::hidden_commands(), c.id), quick_apply::hidden_commands().end()) << c.id;
  }
  // A command without a menu path and without a default shortcut is not searchable.
  for (const engine::CommandSpec& s : engine::command_specs())
    if (s.menu.empty() && !s.shortcut && !ui_commands::ui_label(s.id)) {
      EXPECT_TRUE(std::ranges::none_of(quick_apply::quick_commands(), [&](const auto& c) { return c.id == s.id; }))
          << s.id;
      // One spec stands for the rule, so the loop ends at the first that meets the condition.
      break;
    }
}

// Unlike the palette, the search gives no rows for a blank query, so "   " is trimmed to nothing
// and returns empty instead of listing the first commands.
TEST(QuickApply, TheCommandSearchTrimsTheQueryAndListsEachIdOnce) {
  MenuRun r;
  EXPECT_TRUE(quick_apply::command_search(r.app(), "   ").empty());
  const auto found = quick_apply::command_search(r.app(), "  Rulers ");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().params, Json(nullptr));
  std::vector<std::string> seen = commands_of(found);
  EXPECT_TRUE(std::ranges::find(seen, "view.rulers") != seen.end());
  // adjacent_find sees only equal neighbours, so the ids have to be sorted before it can prove
  // that none repeats.
  std::ranges::sort(seen);
  EXPECT_EQ(std::ranges::adjacent_find(seen), seen.end());
  // A single common letter matches more commands than fit, which shows that the search shares the
  // palette's cap.
  EXPECT_EQ(quick_apply::command_search(r.app(), "e").size(), 14u);
}

/// The palette's and the search's rows as (label, command), made by lowering every candidate
/// afresh (`quick_match`), beside those made from the kept lower-cased forms.
using Rows = std::vector<std::pair<std::string, std::string>>;

// Parameters and groups are left out, so the property below compares which rows appear and in what
// order, not what they would pass on.
Rows rows_of(const std::vector<QuickItem>& items) {
  Rows out;
  for (const QuickItem& i : items) out.emplace_back(i.label, i.command);
  return out;
}

// Serves as the reference for quick_apply_items and keeps no state between calls. A change to the
// palette's order, filters or cap has to be made here too, or the property fails.
Rows palette_afresh(const VellumtroveApp& app, std::string_view query, bool cjk_on) {
  const std::string q = quick_apply::lower(query);
  Rows out;
  // Applies the cap, the bracket rule and the match to one style. Names starting with '[' are the
  // built-in ones and are skipped whatever the query.
  const auto offer = [&](std::string_view name, const char* command) {
    if (out.size() < quick_apply::k_max_items && !name.starts_with('[') &&
        quick_apply::quick_match(q, std::array{name}))
      out.emplace_back(name, command);
  };
  // Styles need both an active document and a non-empty query. The empty test is on the untrimmed
  // query, so a single space still counts as one.
  if (const engine::DocState* st = app.session.active(); st && !q.empty()) {
    for (const auto& p : st->doc->styles->paragraph.items()) offer(p.name, "style.paragraph.apply");
    for (const auto& c : st->doc->styles->character.items()) offer(c.name, "style.character.apply");
    for (const auto& o : st->doc->styles->object) offer(o.name, "style.object.apply");
  }
  // Commands take whatever room the styles left. Label and id are both candidates, so "type."
  // finds a command by id.
  for (const quick_apply::QuickCommand& c : quick_apply::quick_commands())
    if (out.size() < quick_apply::k_max_items && (cjk_on || !quick_apply::cjk_only(c.id)) &&
        quick_apply::quick_match(q, std::array{c.label, c.id}))
      out.emplace_back(c.label, c.id);
  return out;
}

// The reference for command_search. It differs from the palette in trimming the query, matching
// translated labels and offering no styles.
Rows search_afresh(const VellumtroveApp& app, std::string_view query) {
  // Only spaces are trimmed. For "  Rulers " the first kept index is 2 and the last is 7, so 7 - 2
  // + 1 = 6 characters remain.
  const std::size_t first = query.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::string q = quick_apply::lower(query.substr(first, query.find_last_not_of(' ') - first + 1));
  Rows out;
  for (const quick_apply::QuickCommand& c : quick_apply::quick_commands()) {
    if (out.size() == quick_apply::k_max_items) break;
    // The repeat test looks at rows already added, not at entries already visited. If the first
    // entry with an id does not match, a later one with the same id can still give the row.
    if (!ui_commands::shown(app, c.id) || std::ranges::any_of(out, [&](const auto& r) { return r.second == c.id; }))
      continue;
    // Kept in a local string because the array below holds views into it. The English label and
    // the id stay candidates as well, so "rulers" finds its command in a translated interface too.
    const std::string translated = app.tr(c.label);
    if (quick_apply::quick_match(q, std::array<std::string_view, 3>{translated, c.label, c.id}))
      out.emplace_back(translated, c.id);
  }
  return out;
}

/// Style lists that differ by one name, by case only, or in length, over letters whose lower
/// case is not ASCII's.
std::vector<std::string> style_names() {
  static const std::vector<std::string> k_stems = {"Body", "BODY", "Bödy", "BÖDY", "ΣΗΜΕΊΩΣΗ", "σημείωση",
                                                   "İstanbul", "Head", "[Basic]", "Save"};
  // Dereferencing a generator draws a value, which works only while a property is running. The
  // list may be empty and may repeat a stem.
  const auto picks = *rc::gen::container<std::vector<std::size_t>>(rc::gen::inRange<std::size_t>(0, k_stems.size()));
  std::vector<std::string> out;
  // The suffix depends on the position: rows 0, 3 and 6 stay bare and the others get " 2". Picks
  // 0, 0, 1 give "Body", "Body 2", "BODY 2", so near-equal names sit side by side.
  for (const std::size_t i : picks) out.push_back(k_stems[i] + (out.size() % 3 == 0 ? "" : " 2"));
  return out;
}

// Needs an active document. It writes into the document directly and not through session.edit, so
// the kept forms have to notice a changed list by themselves.
void set_styles(VellumtroveApp& app) {
  doc::Styles& st = app.session.active()->doc.make_mut().styles.make_mut();
  // The upper bound is exclusive: 0 is the paragraph list, 1 the character list and 2 the object
  // list.
  const int list = *rc::gen::inRange(0, 3);
  const std::vector<std::string> names = style_names();
  if (list == 2) {
    st.object.clear();
    for (const std::string& n : names) st.object.emplace_back().name = n;
    return;
  }
  if (list == 0) {
    // Keeps the first built-in style at the front and drops the other built-in ones, so the list
    // can shrink as well as grow.
    std::vector<doc::ParagraphStyle> ps{doc::Styles::builtin().paragraph.items().front()};
    for (const std::string& n : names) ps.emplace_back().name = n;
    st.paragraph = doc::StyleList<doc::ParagraphStyle>(ps);
    return;
  }
  std::vector<doc::CharacterStyle> cs{doc::Styles::builtin().character.items().front()};
  for (const std::string& n : names) cs.emplace_back().name = n;
  st.character = doc::StyleList<doc::CharacterStyle>(cs);
}

RC_GTEST_PROP(QuickApply, KeptLowerCasedFormsGiveTheRowsLoweringAfreshGives, ()) {
  MenuRun r;
  VellumtroveApp& app = r.app();
  add_styled(app, {}, {});
  // The plain document sits between two styled ones, and step 1 picks index first or first + 1.
  // Switching therefore moves between documents whose style lists differ, where forms kept for one
  // would give wrong rows for the other.
  const std::size_t first = app.session.add_document(engine::DocState{doc::Document{}});
  add_styled(app, {}, {});
  static const std::vector<std::string> k_queries = {"", "b", "BÖ", "bödy 2", "ΣΗΜ", "σημ", "istanbul", "i̇st",
                                                     "save", " rulers ", "e", "zz"};
  static const std::vector<std::string> k_languages = {"", "de", "fr", "ar", "ja"};
  // Step 3 changes nothing, so the next query runs against unchanged state and exercises the reuse
  // of kept forms. The other steps change styles, document or language just before the query, when
  // a stale form would show.
  const auto steps = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 4));
  for (const int step : steps) {
    if (step == 0) set_styles(app);
    if (step == 1) app.session.set_active(first + *rc::gen::inRange<std::size_t>(0, 2));
    if (step == 2) app.state.language = *rc::gen::elementOf(k_languages);
    const std::string query = *rc::gen::elementOf(k_queries);
    const bool cjk = *rc::gen::arbitrary<bool>();
    // Both functions run after each step, so forms kept by one call are still there when the next
    // step changes what they came from.
    RC_ASSERT(rows_of(quick_apply::quick_apply_items(app, query, cjk)) == palette_afresh(app, query, cjk));
    RC_ASSERT(rows_of(quick_apply::command_search(app, query)) == search_afresh(app, query));
  }
}

/// The palette drawn every frame, opened by its command.
struct Palette : MenuRun {
  Palette() {
    // The lambda holds this, so a Palette must stay where it was built.
    draw = [this] { quick_apply::palette(app(), h.tk); };
    add_styled(app(), {"Headline"}, {});
    // Opens through the command and not by setting the state, so the command itself is under test.
    // The frames after it draw the modal before a test looks for nodes.
    EXPECT_TRUE(app().run("app.palette", Json::object()));
    frame();
    frame();
  }
  void type(std::string_view text) {
    frame({ui::event::Text{std::string(text)}});
    // The modal is centred by its size, which the new rows change a frame later.
    for (int i = 0; i < 3; ++i) frame();
  }
  void press(const char* key) {
    // Press and release go into separate frames, so the key is seen as held for one frame.
    frame({ui::testing::key(key)});
    frame({ui::testing::key_up(key)});
  }
};

TEST(QuickApply, TypingThenEnterRunsTheFirstRowAndClosesThePalette) {
  Palette p;
  // The optional tells open from closed and its string is the query: an empty string is an open
  // palette, no value a closed one.
  ASSERT_EQ(p.app().state.palette, "");
  EXPECT_TRUE(canvas::input::modal_open(p.app())) << "the canvas would take keys while the palette is open";
  ASSERT_TRUE(p.node("Search styles and commands…", ui::access::Role::text_field)) << "no search field";
  p.type("headl");
  EXPECT_EQ(p.app().state.palette, "headl");
  ASSERT_TRUE(p.shown("Headline"));
  p.press("Enter");
  EXPECT_FALSE(p.app().state.palette);
  ASSERT_EQ(ran().size(), 1u);
  EXPECT_EQ(ran()[0], (std::pair<std::string, Json>{"style.paragraph.apply", Json{{"name", "Headline"}}}));
  EXPECT_FALSE(canvas::input::modal_open(p.app()));
  // One more frame has to be drawn, since the nodes looked up are those of a drawn frame.
  p.frame();
  EXPECT_FALSE(p.shown("Headline"));
}

TEST(QuickApply, EnterWithoutRowsKeepsItOpenEscapeClosesAndAClickOutsideDoesNot) {
  Palette p;
  p.type("zzzzqqq");
  p.press("Enter");
  EXPECT_EQ(p.app().state.palette, "zzzzqqq") << "Enter without rows closed the palette";
  EXPECT_TRUE(ran().empty());
  // The point lies near the left edge, well away from the centred modal.
  p.click_at({5, 590});
  EXPECT_TRUE(p.app().state.palette) << "a click outside closed the palette";
  p.press("Escape");
  EXPECT_FALSE(p.app().state.palette);
  EXPECT_TRUE(ran().empty());
  // Opening it again starts with an empty query.
  ASSERT_TRUE(p.app().run("app.palette", Json::object()));
  EXPECT_EQ(p.app().state.palette, "");
}

TEST(QuickApply, AClickOnARowRunsIt) {
  Palette p;
  p.type("headline");
  ASSERT_TRUE(p.click("Headline"));
  ASSERT_EQ(ran().size(), 1u);
  EXPECT_EQ(ran()[0].first, "style.paragraph.apply");
  EXPECT_FALSE(p.app().state.palette);
}

}  // namespace
}  // namespace vt::app_ui::menus::testing
