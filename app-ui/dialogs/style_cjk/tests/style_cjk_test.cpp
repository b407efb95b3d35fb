// The CJK sections of the style dialogs: where the section lists take them with CJK features off
// and on, a section the list dropped falling back to General, the counts clamped in double, the
// kinsoku list (order, names once, the empty set stored by its empty name) and its memo against
// the list computed afresh, the mojikumi choices, the kenten kind shown for each mark (the marks
// checked against Python's Unicode names), and gestures in the drawn sections writing their fields.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style/char_sections.h"
#include "app-ui/dialogs/style/open.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/dialogs/style/tests/shown_driver.h"
#include "app-ui/dialogs/style_cjk/composition.h"
#include "app-ui/dialogs/style_cjk/fields.h"
#include "app-ui/dialogs/style_cjk/kenten.h"
#include "app-ui/dialogs/style_cjk/sections.h"
#include "app-ui/tests/panel_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/emphasis_marks.h"
#include "doc/kinsoku.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs::style_cjk {
namespace {

using Json = base::json::Value;

std::vector<std::string> ids(const std::vector<widgets::Section>& list) {
  std::vector<std::string> out;
  for (const widgets::Section& s : list) out.push_back(s.id);
  return out;
}

// For the section tables that come as spans. The vector built here selects the overload above, so
// the call does not recurse.
std::vector<std::string> ids(std::span<const widgets::Section> list) {
  return ids(std::vector<widgets::Section>(list.begin(), list.end()));
}

// [SECTION] The section lists

TEST(CjkSectionLists, OffKeepsTheBaseListsAndOnPlacesTheRowsAroundExport) {
  // With the first argument false the base list comes back unchanged, whichever dialog the second
  // argument names.
  const std::vector<std::string> para = ids(style::paragraph_sections());
  const std::vector<std::string> chars = ids(style::character_sections());
  EXPECT_EQ(ids(sections(false, true, style::paragraph_sections())), para);
  EXPECT_EQ(ids(sections(false, false, style::character_sections())), chars);

  // The expected list drops the last base row, adds the eleven rows that go before `export`, then
  // `export` itself and Warichu after it. This holds only while `export` ends the base list, which
  // the assertion below checks.
  std::vector<std::string> want_para(para.begin(), para.end() - 1);
  for (const std::string_view id : {"cjk.autoTcy", "cjk.tcy", "cjk.rubyPlacement", "cjk.rubyFont", "cjk.rubyLonger",
                                    "cjk.rubyColor", "cjk.kenten", "cjk.kentenColor", "cjk.shatai", "cjk.composition",
                                    "cjk.grid", "export", "cjk.warichu"})
    want_para.emplace_back(id);
  ASSERT_EQ(para.back(), "export");
  // Auto tate-chu-yoko therefore follows directly after strikethrough.
  ASSERT_EQ(para[para.size() - 2], "strikethrough");
  EXPECT_EQ(ids(sections(true, true, style::paragraph_sections())), want_para);

  // The character list has no `export` to place the rows around, so all nine go to the end. Auto
  // tate-chu-yoko, composition and grid are missing because they belong to the paragraph dialog
  // alone.
  std::vector<std::string> want_chars = chars;
  for (const std::string_view id : {"cjk.tcy", "cjk.rubyPlacement", "cjk.rubyFont", "cjk.rubyLonger", "cjk.rubyColor",
                                    "cjk.kenten", "cjk.kentenColor", "cjk.shatai", "cjk.warichu"})
    want_chars.emplace_back(id);
  EXPECT_EQ(ids(sections(true, false, style::character_sections())), want_chars);
  // The character list's own labels are kept with their ids.
  const auto on = sections(true, false, style::character_sections());
  EXPECT_EQ(on.back().label, "Warichu Settings");
}

// A made-up list with two `export` rows: eight rows go before the first and Warichu right after
// it, while the second stays as it was. Inserting at each match would list every CJK section
// twice.
TEST(CjkSectionLists, OnlyTheFirstExportTakesTheRows) {
  const std::vector<widgets::Section> base{{"a", "A"}, {"export", "E1"}, {"b", "B"}, {"export", "E2"}};
  const std::vector<std::string> got = ids(sections(true, false, base));
  std::vector<std::string> want{"a", "cjk.tcy", "cjk.rubyPlacement", "cjk.rubyFont", "cjk.rubyLonger",
                                "cjk.rubyColor", "cjk.kenten", "cjk.kentenColor", "cjk.shatai", "export",
                                "cjk.warichu", "b", "export"};
  EXPECT_EQ(got, want);
}

TEST(CjkSectionLists, IsSectionIsExactlyTheTwelveIds) {
  ASSERT_EQ(section_table().size(), 12u);
  for (const CjkSection& s : section_table()) EXPECT_TRUE(is_section(s.id)) << s.id;
  // Near misses in case, trailing space, bare prefix and missing prefix: an id has to match in
  // full.
  for (const std::string_view id : {"cjk.Tcy", "cjk.tcy ", "cjk.", "tcy", "", "export"}) EXPECT_FALSE(is_section(id)) << id;
  EXPECT_EQ(ids(ruby_sections()),
            (std::vector<std::string>{"cjk.rubyPlacement", "cjk.rubyFont", "cjk.rubyLonger", "cjk.rubyColor"}));
}

// [SECTION] Counts

TEST(CjkCounts, RoundHalvesAwayFromZeroAndClampInDouble) {
  struct Case {
    double typed;
    std::uint64_t lo, hi, stored;
  };
  // Rounding comes first and the limits after it: 10.5 would round to 11 and is held at 10, and 1
  // in 2..16 is raised to 2. 1e300 has to be limited while still a double, because converting a
  // value that large to an integer is undefined in C++. Infinity and NaN both give the lower
  // limit, so infinity in 0..10 is 0 and not 10.
  const Case cases[] = {
      {10.5, 0, 10, 10}, {2.5, 0, 10, 3},  {-1, 0, 10, 0},     {12, 0, 10, 10},   {9.49, 0, 10, 9},
      {150, 0, 100, 100}, {2.5, 0, 100, 3}, {1, 2, 16, 2},      {20, 2, 16, 16},   {16.4, 2, 16, 16},
      {1e300, 0, 9, 9},   {-1e300, 0, 9, 0}, {std::nan(""), 2, 16, 2}, {std::numeric_limits<double>::infinity(), 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} in {}..{}", c.typed, c.lo, c.hi));
    EXPECT_EQ(count_of(c.typed, c.lo, c.hi), c.stored);
  }
}

// [SECTION] Kinsoku sets and mojikumi

doc::Kinsoku custom_set(std::string name, std::string no_start = "x") {
  doc::Kinsoku k;
  k.name = std::move(name);
  // `no_start` serves as a fingerprint, telling apart two sets that share a name.
  k.no_start = std::move(no_start);
  return k;
}

/// A document with a story of `paras` paragraphs.
doc::Document with_story(std::size_t paras) {
  doc::Document d;
  std::string text;
  // The newline separates paragraphs and does not end the last one: three paragraphs are
  // "p\np\np". A trailing newline would leave the count to how the story treats an empty last
  // line.
  for (std::size_t i = 0; i < paras; ++i) text += i + 1 < paras ? "p\n" : "p";
  doc::StoryMap stories;
  stories.insert_or_assign(doc::StoryId{1}, base::Shared<doc::Story>(doc::Story::with_text(doc::StoryId{1}, text, {})));
  d.stories = std::move(stories);
  return d;
}

// Sets or clears the kinsoku of one paragraph's own format. No value removes the attribute, which
// differs from storing a set whose name is empty.
void set_story_kinsoku(doc::Document& d, std::size_t para, std::optional<doc::Kinsoku> k) {
  // The story map and the story in it are both shared parts, so each is made writable on the way
  // down.
  doc::Story& s = d.stories.make_mut().at(doc::StoryId{1}).make_mut();
  doc::ParaFormat f = s.para_format(para);
  if (k) f.para.set_kinsoku(std::move(*k));
  else f.para.clear(doc::ParaAttr::kinsoku);
  s.set_para_format(para, std::move(f));
}

// Does the same for a paragraph style, creating the style the first time its name is used, so
// tests can name styles freely.
void set_style_kinsoku(doc::Document& d, std::string name, std::optional<doc::Kinsoku> k) {
  doc::Styles& styles = d.styles.make_mut();
  doc::ParagraphStyle* s = styles.para_mut(name);
  if (!s) {
    doc::ParagraphStyle made;
    made.name = name;
    // The style list is rebuilt from a copy of its items with the new style at the end; the
    // pointer is then looked up again, because the first lookup found nothing to point at.
    auto list = styles.paragraph.items();
    list.push_back(made);
    styles.paragraph = doc::StyleList<doc::ParagraphStyle>(std::move(list));
    s = styles.para_mut(name);
  }
  if (k) s->para.set_kinsoku(std::move(*k));
  else s->para.clear(doc::ParaAttr::kinsoku);
}

std::vector<std::string> names(const std::vector<doc::Kinsoku>& sets) {
  std::vector<std::string> out;
  for (const doc::Kinsoku& k : sets) out.push_back(k.name);
  return out;
}

TEST(KinsokuSets, BuiltInsThenStylesThenStoriesEachNameOnce) {
  doc::Document d = with_story(3);
  const std::vector<std::string> builtins{"",
                                          "HardKinsoku",
                                          "SoftKinsoku",
                                          "SimplifiedChineseKinsoku",
                                          "TraditionalChineseKinsoku",
                                          "KoreanKinsoku"};
  // Run before any set is added, so it fixes the six built-ins and their order, which the indexes
  // further down count on.
  EXPECT_EQ(names(kinsoku_sets_afresh(d)), builtins);
  EXPECT_EQ(kinsoku_sets_afresh(d).front(), doc::Kinsoku{}) << "the first set has no characters";
  // House comes from a style and from a paragraph with other characters, Local from a paragraph
  // only. The empty name and HardKinsoku clash with built-ins, so of the five sets added here just
  // House and Local are listed.
  set_style_kinsoku(d, "Body", custom_set("House"));
  set_story_kinsoku(d, 0, custom_set("House", "other lists"));
  set_story_kinsoku(d, 1, custom_set("Local"));
  set_story_kinsoku(d, 2, custom_set(""));
  set_style_kinsoku(d, "Quote", custom_set("HardKinsoku", "not the built-in"));
  std::vector<std::string> want = builtins;
  want.emplace_back("House");
  want.emplace_back("Local");
  const std::vector<doc::Kinsoku> sets = kinsoku_sets_afresh(d);
  EXPECT_EQ(names(sets), want);
  // Index 6 is the first place after the six built-ins. The "x" is the style's fingerprint; the
  // paragraph's set would show "other lists".
  EXPECT_EQ(sets[6].no_start, "x") << "the style's set comes before the story's of the same name";
  // The style's own HardKinsoku has not replaced the built-in of that name.
  EXPECT_EQ(*doc::Kinsoku::named("HardKinsoku"), sets[1]);
}

TEST(KinsokuSets, TheMemoRescansOnlyAfterStylesOrStoriesChange) {
  doc::Document d = with_story(2);
  const auto first = kinsoku_sets(d);
  // The counter is compared with this starting value and not with a fixed number, since tests run
  // earlier in the same process may already have scanned.
  const std::uint64_t scans = kinsoku_scans();
  // This compares what the two calls returned, not the lists' contents, and `first` keeps the
  // earlier result for it.
  EXPECT_EQ(kinsoku_sets(d), first) << "the same list, not rebuilt";
  EXPECT_EQ(kinsoku_scans(), scans);
  // One edit to a story, then one to a style, each costs exactly one more scan at the next read.
  set_story_kinsoku(d, 1, custom_set("Local"));
  EXPECT_EQ(names(*kinsoku_sets(d)).back(), "Local");
  EXPECT_EQ(kinsoku_scans(), scans + 1);
  set_style_kinsoku(d, "Body", custom_set("House"));
  EXPECT_EQ(names(*kinsoku_sets(d))[6], "House") << "styles' sets come before the stories'";
  EXPECT_EQ(kinsoku_scans(), scans + 2);
  // The first document now lists eight sets. Six here shows that the memo does not hand one
  // document's list to another.
  doc::Document other = with_story(1);
  EXPECT_EQ(kinsoku_sets(other)->size(), 6u);
}

// Each step is a tuple of what to change, where and to which name. The ranges leave out their
// upper end, so the places run from 0 to 3 and match the four paragraphs.
RC_GTEST_PROP(KinsokuSets, TheMemoAgreesWithTheListComputedAfresh, ()) {
  doc::Document d = with_story(4);
  const auto steps = *rc::gen::container<std::vector<std::tuple<int, int, int>>>(
      rc::gen::tuple(rc::gen::inRange(0, 3), rc::gen::inRange(0, 4), rc::gen::inRange(0, 4)));
  // A and B can clash between styles and stories, HardKinsoku clashes with a built-in, and the
  // empty name with the first set.
  const std::array<std::string, 4> set_names{"", "A", "B", "HardKinsoku"};
  for (const auto& [what, where, name] : steps) {
    const std::optional<doc::Kinsoku> k =
        name == 0 && what != 2 ? std::nullopt : std::optional(custom_set(set_names[std::size_t(name)]));
    if (what == 0) set_story_kinsoku(d, std::size_t(where), k);
    else set_style_kinsoku(d, fmt::format("S{}", where), k);
    // A copy of the document shares its parts: it reads the same memo.
    const doc::Document snapshot = d;
    // Checked after every step and not only at the end, so a stale list shows up at the edit that
    // caused it.
    RC_ASSERT(*kinsoku_sets(snapshot) == kinsoku_sets_afresh(d));
  }
}

// The built-in names get a readable label and other names are shown as they are. The match is
// case-sensitive, so "hardkinsoku" counts as a user's own name.
TEST(KinsokuSets, LabelsOfTheBuiltInNames) {
  EXPECT_EQ(kinsoku_label("en", ""), "None");
  EXPECT_EQ(kinsoku_label("en", "HardKinsoku"), "Hard Kinsoku");
  EXPECT_EQ(kinsoku_label("en", "KoreanKinsoku"), "Korean Kinsoku");
  EXPECT_EQ(kinsoku_label("en", "House Rules"), "House Rules");
  EXPECT_EQ(kinsoku_label("en", "hardkinsoku"), "hardkinsoku");
}

TEST(Mojikumi, ChoicesKeepTheCurrentValueOnceWithItsPrefixesOffTheLabel) {
  doc::Document d;
  doc::MojikumiTable t;
  t.name = "Tight";
  // The table is stored under its bare name, while the choices and the current value carry the
  // "MojikumiTable/" prefix.
  d.styles.make_mut().mojikumi_tables.push_back(t);
  using List = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(mojikumi_sets(d, ""), (List{{"", ""}, {"MojikumiTable/Tight", "Tight"}}));
  EXPECT_EQ(mojikumi_sets(d, "MojikumiTable/Tight"), (List{{"", ""}, {"MojikumiTable/Tight", "Tight"}}));
  // A current value that no table in the document matches is added at the end, so the list can
  // still show it. Its label loses both prefixes but the value keeps them.
  EXPECT_EQ(mojikumi_sets(d, "MojikumiTable/$ID/Loose"),
            (List{{"", ""}, {"MojikumiTable/Tight", "Tight"}, {"MojikumiTable/$ID/Loose", "Loose"}}));
  // "None" and "Nothing" both stand for no table and become the empty text; lower-case "none" is
  // taken as an ordinary name.
  EXPECT_EQ(mojikumi_value("None"), "");
  EXPECT_EQ(mojikumi_value("Nothing"), "");
  EXPECT_EQ(mojikumi_value("none"), "none");
  // KinsokuPushInFirst is shown as the empty choice, and a value that is not text falls back to
  // the same.
  EXPECT_EQ(kinsoku_type_value(Json("KinsokuPushInFirst")), "");
  EXPECT_EQ(kinsoku_type_value(Json("KinsokuPushOutOnly")), "KinsokuPushOutOnly");
  EXPECT_EQ(kinsoku_type_value(Json(3)), "");
  // A stored count is read strictly: a negative or fractional number gives 0. This differs from
  // typed numbers, where 2.5 rounds to 3.
  EXPECT_EQ(gyoudori_of(Json(4)), 4u);
  EXPECT_EQ(gyoudori_of(Json(-4)), 0u);
  EXPECT_EQ(gyoudori_of(Json(2.5)), 0u);
}

// [SECTION] Kenten

TEST(Kenten, TheShownKindFollowsTheMarkWhereTheStoredKindIsTheDefault) {
  using K = doc::KentenKind;
  // Covers the ten kinds that have a mark of their own; Custom is not among them and is checked
  // separately below.
  for (std::size_t i = 0; i < 10; ++i) {
    const K kind = static_cast<K>(i);
    const Json mark(std::string(*doc::mark(kind)));
    SCOPED_TRACE(std::string(kenten_label(kind)));
    // The default kind, an unknown name and null all let the mark decide.
    EXPECT_EQ(shown_kind(Json("sesameDot"), mark), kind);
    EXPECT_EQ(shown_kind(Json("no such kind"), mark), kind);
    EXPECT_EQ(shown_kind(Json(nullptr), mark), kind);
  }
  EXPECT_EQ(shown_kind(Json("sesameDot"), Json("\u25B2")), K::black_triangle);
  EXPECT_EQ(shown_kind(Json("fisheye"), Json("\u25B2")), K::fisheye) << "a kind other than the default is as stored";
  // An empty mark says nothing, so the default kind stands; a mark belonging to none of the ten
  // kinds makes it Custom.
  EXPECT_EQ(shown_kind(Json("sesameDot"), Json("")), K::sesame_dot);
  EXPECT_EQ(shown_kind(Json("sesameDot"), Json("\U00020BB7")), K::custom);
  // U+FE45 is the sesame dot itself, yet a stored Custom is not turned back into the kind its mark
  // would suggest.
  EXPECT_EQ(shown_kind(Json("custom"), Json("\uFE45")), K::custom);
  EXPECT_EQ(kenten_label(K::bullseye), "Double Circle");
  EXPECT_EQ(kenten_label(K::custom), "Custom");
}

// The names come from Python's Unicode database, so a wrong code point in the mark table cannot be
// confirmed by the same mistake repeated here. The order is that of the enum.
TEST(Kenten, TheMarksAreTheCharactersPythonNames) {
  const std::array<std::string_view, 10> want{"SESAME DOT",        "WHITE SESAME DOT",          "FISHEYE",
                                              "BLACK CIRCLE",      "BULLET",                    "BULLSEYE",
                                              "BLACK UP-POINTING TRIANGLE", "WHITE UP-POINTING TRIANGLE", "WHITE CIRCLE",
                                              "WHITE BULLET"};
  // The trailing space after each mark lets Python's `split()` separate them, and the last one
  // does no harm.
  std::string marks;
  for (std::size_t i = 0; i < 10; ++i) marks += fmt::format("{} ", *doc::mark(static_cast<doc::KentenKind>(i)));
  const std::string cmd = fmt::format(
      "/usr/bin/python3 -c 'import sys, unicodedata; print(\"|\".join(unicodedata.name(c) for c in sys.argv[1].split()))' "
      "'{}'",
      marks);
  // The pipe is owned with `pclose` as its deleter, so it is also closed when the assertion below
  // leaves the test early.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::array<char, 1024> buf{};
  std::string out;
  while (fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  while (!out.empty() && out.back() == '\n') out.pop_back();
  std::vector<std::string> got;
  // Splits at each bar. For the last name `find` gives npos, and the oversized count makes
  // `substr` take the rest. If Python printed nothing, the result is one empty name, which fails
  // the comparison with ten.
  for (std::size_t at = 0;;) {
    const std::size_t bar = out.find('|', at);
    got.push_back(out.substr(at, bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  EXPECT_EQ(got, std::vector<std::string>(want.begin(), want.end()));
}

TEST(Kenten, PickingKeepsOrSetsTheCharacterAndTypingIsFiltered) {
  const Json base = Json::object();
  // The second member is the tri-state flag, off here as in the paragraph dialog.
  const CharFields fields{base, false};
  Dialog d;
  // Picking a kind with a mark writes all three keys, the mark included. Custom then keeps that
  // character as a start for editing, and no kind at all changes only the on/off key, so the
  // earlier choice survives.
  pick_kenten(d, fields, doc::KentenKind::fisheye);
  EXPECT_EQ(d.fields, (Json{{"c.kenten", true}, {"c.kentenKind", "fisheye"}, {"c.kentenCharacter", "\u25C9"}}));
  pick_kenten(d, fields, doc::KentenKind::custom);
  EXPECT_EQ(d.fields, (Json{{"c.kenten", true}, {"c.kentenKind", "custom"}, {"c.kentenCharacter", "\u25C9"}}));
  pick_kenten(d, fields, std::nullopt);
  EXPECT_EQ(d.fields, (Json{{"c.kenten", false}, {"c.kentenKind", "custom"}, {"c.kentenCharacter", "\u25C9"}}));

  // Control characters are dropped before the limit of eight is applied: had the tab been counted,
  // the result would end at "g".
  EXPECT_EQ(kenten_character_typed("\tabcdefghij"), "abcdefgh");
  // The literal is split after 7F because a hex escape would otherwise take the "c" as another
  // digit.
  EXPECT_EQ(kenten_character_typed("a\u0085b\x7F" "c"), "abc");
  EXPECT_EQ(kenten_character_typed("\U00020BB7\u3001"), "\U00020BB7\u3001") << "past U+FFFF kept whole";
  // The limit counts characters, not bytes: eight characters of four bytes each stay whole, and
  // the ninth, the "x", is cut.
  EXPECT_EQ(kenten_character_typed("\U00020BB7\U00020BB7\U00020BB7\U00020BB7\U00020BB7\U00020BB7\U00020BB7\U00020BB7x"),
            "\U00020BB7\U00020BB7\U00020BB7\U00020BB7\U00020BB7\U00020BB7\U00020BB7\U00020BB7");
}

// The last argument is the tri-state flag. With it the value goes from null to "on", to "auto" and
// back to null, and a stored "off" also goes to null. Without it there is no step back to null,
// just "on" and "auto".
TEST(Kenten, OverprintCyclesWithTheTriStateFlagAndTogglesWithout) {
  EXPECT_EQ(overprint_next(Json(nullptr), true, true), Json("on"));
  EXPECT_EQ(overprint_next(Json("on"), false, true), Json("auto"));
  EXPECT_EQ(overprint_next(Json("auto"), true, true), Json(nullptr));
  EXPECT_EQ(overprint_next(Json("off"), true, true), Json(nullptr));
  EXPECT_EQ(overprint_next(Json(nullptr), true, false), Json("on"));
  EXPECT_EQ(overprint_next(Json("on"), false, false), Json("auto"));
  Dialog d;
  // With no target stored, the colour section edits the fill.
  EXPECT_FALSE(edits_stroke(d, "ruby"));
  d.fields["cjk.rubyColorTarget"] = "stroke";
  EXPECT_TRUE(edits_stroke(d, "ruby"));
  EXPECT_FALSE(edits_stroke(d, "kenten")) << "each prefix keeps its own target";
  EXPECT_EQ(color_target_field("kenten"), "cjk.kentenColorTarget");
}

// [SECTION] The drawn sections

struct CjkDialogs : ::testing::Test {
  kit::PanelKit k;
  // Read through the seam while drawing, so a test can switch the CJK features between frames with
  // the dialog still open.
  bool cjk = true;
  void SetUp() override {
    style::connect_char_sections();
    connect();
    k.app.seams.cjk_features = [this](const VellumtroveApp&) { return cjk; };
    k.open_swatch_document();
    // The dialog's id decides which of the two bodies is drawn; before a test opens one, the frame
    // stays empty.
    k.body([this](ui::Area& a) {
      if (!k.app.dialog) return;
      if (k.app.dialog->id == style::k_paragraph_dialog)
        style::paragraph_style_options(k.app, a.context, *k.app.dialog);
      else
        style::character_style_options(k.app, a.context, *k.app.dialog);
    });
  }
  Dialog& d() { return *k.app.dialog; }
  void open(bool paragraph, std::string_view name, std::string_view section) {
    style::open_style_options(k.app, paragraph, name);
    ASSERT_TRUE(k.app.dialog);
    // Set after opening, since the dialog and its fields do not exist before that; the stepped
    // frames then draw the section so its controls can be found.
    d().fields["section"] = std::string(section);
    k.step(3);
  }
  std::optional<ui::Rect> shown(std::string_view id) { return style::testing::shown(k, id); }
  bool click_shown(std::string_view id) { return style::testing::click_shown(k, id); }
  void enter(std::string_view id, std::string_view text) { ASSERT_TRUE(style::testing::enter(k, id, text)); }
  // Opens the list shown as `id` and picks a row, counted from 0.
  void pick(std::string_view id, std::size_t row) { style::testing::pick(k, id, row); }
  // "absent" marks a key never written, which the tests must tell from a key holding null, the
  // sign of a cleared value.
  Json field(std::string_view key) { return d().fields.value(std::string(key), Json("absent")); }
};

// The style name box appears in General only, so it serves as the sign that General is drawn.
// Because the stored section is left alone, the grid returns by itself once the features are on
// again.
TEST_F(CjkDialogs, ASectionTheListDroppedShowsGeneral) {
  open(true, "[Basic Paragraph]", "cjk.grid");
  EXPECT_TRUE(shown("psgridalign"));
  EXPECT_FALSE(shown("styleName"));
  cjk = false;
  k.step(2);
  EXPECT_FALSE(shown("psgridalign"));
  EXPECT_TRUE(shown("styleName")) << "General stands in";
  EXPECT_EQ(field("section"), "cjk.grid") << "the field is left as it was";
  cjk = true;
  k.step(2);
  EXPECT_TRUE(shown("psgridalign"));
}

TEST_F(CjkDialogs, TheParagraphOnlySectionsShowGeneralInTheCharacterDialog) {
  ASSERT_TRUE(k.app.run("style.character.create", Json{{"name", "Emph"}, {"chars", Json::object()}}));
  open(false, "Emph", "cjk.composition");
  // The composition section is not in the character dialog's list, so its id falls back to
  // General; Warichu is in both lists and is drawn.
  EXPECT_FALSE(shown("pskinsoku"));
  EXPECT_TRUE(shown("styleName"));
  d().fields["section"] = "cjk.warichu";
  k.step(2);
  EXPECT_TRUE(shown("cswarichuLines"));
}

TEST_F(CjkDialogs, GridAlignmentAndGyoudoriWriteTheirFields) {
  open(true, "[Basic Paragraph]", "cjk.grid");
  // Starts from no alignment, to show that picking a reference box also turns alignment on for all
  // lines.
  d().fields["p.gridAlign"] = "none";
  k.step(2);
  // Rows: None, Em Box Top, Em Box Center, Roman Baseline, Em Box Bottom, ICF Top.
  pick("psgridalign", 5);
  EXPECT_EQ(field("p.gridAlign"), "allLines");
  EXPECT_EQ(field("p.gridReference"), "icfTop");
  pick("psgridalign", 0);
  EXPECT_EQ(field("p.gridAlign"), "none");
  EXPECT_EQ(field("p.gridReference"), "icfTop") << "None keeps the reference";
  enter("psgridGyoudori", "150");
  // Out of range, rounded and emptied input in turn: 150 stops at 100, 2.5 becomes 3, and an empty
  // box stores 0, not null.
  EXPECT_EQ(field("p.gridGyoudori"), 100u);
  enter("psgridGyoudori", "2.5");
  EXPECT_EQ(field("p.gridGyoudori"), 3u);
  // The stored type matters as well: the count must stay an unsigned integer, not the double it
  // was typed as.
  EXPECT_TRUE(field("p.gridGyoudori").is_number_unsigned());
  enter("psgridGyoudori", "");
  EXPECT_EQ(field("p.gridGyoudori"), 0u);
}

TEST_F(CjkDialogs, ChoosingNoneKinsokuStoresTheEmptyNamedSetAndDefaultRulesNull) {
  open(true, "[Basic Paragraph]", "cjk.composition");
  // Opening the dialog writes nothing for a style with no kinsoku of its own.
  EXPECT_EQ(field("p.kinsoku"), "absent");
  // Rows: Default Rules, None, Hard Kinsoku, ...
  pick("pskinsoku", 1);
  // None is a real set with an empty name and no characters, stored whole, while Default Rules
  // stores null. Mixing them up would turn "no rules" into "the default rules".
  EXPECT_EQ(field("p.kinsoku"), base::json::to_value(doc::Kinsoku{}));
  EXPECT_EQ(field("p.kinsoku")["name"], "");
  pick("pskinsoku", 2);
  EXPECT_EQ(field("p.kinsoku"), base::json::to_value(*doc::Kinsoku::named("HardKinsoku")));
  pick("pskinsoku", 0);
  EXPECT_EQ(field("p.kinsoku"), Json(nullptr));
}

TEST_F(CjkDialogs, AutoTateChuYokoDigitsClampToTen) {
  open(true, "[Basic Paragraph]", "cjk.autoTcy");
  enter("psautoTcy", "12");
  // 12 is above `k_auto_tcy_max`, so 10 is stored.
  EXPECT_EQ(field("p.autoTcy"), 10u);
  EXPECT_TRUE(field("p.autoTcy").is_number_unsigned());
}

TEST_F(CjkDialogs, WarichuLinesClearOnlyInTheCharacterDialog) {
  open(true, "[Basic Paragraph]", "cjk.warichu");
  // Below and above the range: 1 is raised to 2 and 20 lowered to 16.
  enter("cswarichuLines", "1");
  EXPECT_EQ(field("c.warichuLines"), 2u);
  enter("cswarichuLines", "20");
  EXPECT_EQ(field("c.warichuLines"), 16u);
  // An empty box is ignored here and the 16 stays, because the paragraph dialog draws its
  // character fields without the tri-state flag.
  enter("cswarichuLines", "");
  EXPECT_EQ(field("c.warichuLines"), 16u) << "no clearing without the tri-state flag";
  // The style has to exist before its dialog can be opened; in that dialog the same empty box
  // stores null.
  ASSERT_TRUE(k.app.run("style.character.create", Json{{"name", "W"}, {"chars", Json::object()}}));
  open(false, "W", "cjk.warichu");
  enter("cswarichuLines", "5");
  enter("cswarichuLines", "");
  EXPECT_EQ(field("c.warichuLines"), Json(nullptr));
}

TEST_F(CjkDialogs, KentenTypeDerivesFromTheCharacterAndCustomEnablesItsFields) {
  // The stored kind and the stored mark disagree on purpose: the default kind with a black
  // triangle as its character.
  ASSERT_TRUE(k.app.run("style.character.create",
                        Json{{"name", "K"},
                             {"chars", Json{{"kenten", true}, {"kentenKind", "sesameDot"}, {"kentenCharacter", "\u25B2"}}}}));
  open(false, "K", "cjk.kenten");
  // Rows (tri-state): blank, None, Sesame Dot, White Sesame Dot, Fisheye.
  pick("cskentenType", 4);
  EXPECT_EQ(field("c.kentenKind"), "fisheye");
  EXPECT_EQ(field("c.kentenCharacter"), "\u25C9");
  // The box is disabled for Fisheye, so the typed text must not reach the field.
  enter("cskentenCharacter", "zz");
  EXPECT_EQ(field("c.kentenCharacter"), "\u25C9") << "the character field is disabled but for Custom";
  // Custom lies past the list's first rows; its pick is `pick_kenten`'s, tested above.
  pick_kenten(d(), CharFields{Json::object(), true}, doc::KentenKind::custom);
  // The box is enabled only when drawn again with the new kind, so frames are stepped before
  // typing.
  k.step(2);
  enter("cskentenCharacter", "xy");
  EXPECT_EQ(field("c.kentenCharacter"), "xy");
  // The blank row clears all three keys together; leaving one behind would store a kind or a mark
  // without its switch.
  pick("cskentenType", 0);
  EXPECT_EQ(field("c.kenten"), Json(nullptr));
  EXPECT_EQ(field("c.kentenKind"), Json(nullptr));
  EXPECT_EQ(field("c.kentenCharacter"), Json(nullptr));
}

TEST_F(CjkDialogs, ParentsFontWritesTheEmptyTextToBothFontKeys) {
  ASSERT_TRUE(k.app.run("style.character.create",
                        Json{{"name", "R"}, {"chars", Json{{"rubyFont", "Source Serif 4"}, {"rubyFontStyle", "Bold"}}}}));
  open(false, "R", "cjk.rubyFont");
  // The first click opens the family list and the second takes its entry for the parent's font.
  ASSERT_TRUE(click_shown("cjkfamrubyFont"));
  ASSERT_TRUE(click_shown("cjkfamrubyFont:parent"));
  // Empty text, not null, is what stands for the parent's font. The style goes with the family, or
  // Bold would stay behind with no family to belong to.
  EXPECT_EQ(field("c.rubyFont"), "");
  EXPECT_EQ(field("c.rubyFontStyle"), "");
  // With no family the style box stays shut.
  ASSERT_TRUE(click_shown("cjkstyrubyFontStyle"));
  // Reads ImGui's own stack of open popups, since a list that never opens leaves no field to
  // check.
  EXPECT_TRUE(GImGui->OpenPopupStack.empty()) << "the style list opened without a family";
}

TEST_F(CjkDialogs, TheCentreDownLeadingModelIsListedOnlyWhileItIsTheCurrentOne) {
  open(true, "[Basic Paragraph]", "cjk.composition");
  // Written straight into the field, because the list does not offer this model until it is the
  // current one.
  d().fields["c.leadingModel"] = "centerDown";
  k.step(2);
  // While it is current the model has the fifth row, and picking it again keeps it.
  pick("csleadingModel", 4);
  EXPECT_EQ(field("c.leadingModel"), "centerDown");
  pick("csleadingModel", 0);
  EXPECT_EQ(field("c.leadingModel"), "akiBelow");
  // The list has shrunk to four rows, so this pick finds nothing to click; Escape then closes the
  // list left open.
  pick("csleadingModel", 4);
  EXPECT_EQ(field("c.leadingModel"), "akiBelow") << "a fifth row is no longer there";
  k.key("Escape");
}

TEST_F(CjkDialogs, ShataiAngleKeepsFractionsAndStopsAtItsLimit) {
  open(true, "[Basic Paragraph]", "cjk.shatai");
  // Unlike the counts the angle is not rounded: 12.5 and 179.5 are stored as typed, and 200 stops
  // at `k_shatai_angle_max`.
  enter("csshataiAngle", "12.5");
  EXPECT_EQ(field("c.shataiAngle"), 12.5);
  enter("csshataiAngle", "200");
  EXPECT_EQ(field("c.shataiAngle"), 180.0);
  enter("csshataiAngle", "179.5");
  EXPECT_EQ(field("c.shataiAngle"), 179.5);
  enter("csshataiAngle", "");
  EXPECT_EQ(field("c.shataiAngle"), 179.5) << "cleared only with the tri-state flag";
}

TEST_F(CjkDialogs, TheColourTargetSwitchesTheSwatchAndTintKeys) {
  open(true, "[Basic Paragraph]", "cjk.kentenColor");
  // A swatch's shown id is the key, a colon and the swatch name, so nothing after the colon means
  // the Text Color entry.
  ASSERT_TRUE(click_shown("cskentenFill:"));
  EXPECT_EQ(field("c.kentenFill"), "") << "Text Color stores the empty text";
  // The target is the dialog's own state, kept under a "cjk." key apart from the style's fields;
  // from here on the swatches and the tint write the stroke's keys.
  ASSERT_TRUE(click_shown("cskentenstroketarget"));
  EXPECT_EQ(field("cjk.kentenColorTarget"), "stroke");
  ASSERT_TRUE(click_shown("cskentenStroke:[Black]"));
  EXPECT_EQ(field("c.kentenStroke"), "[Black]");
  EXPECT_EQ(field("c.kentenFill"), "") << "the fill is left as it was";
  // Typed as a percentage and stored as a fraction: 40 becomes 0.4.
  enter("cskentenStrokeTint", "40");
  EXPECT_DOUBLE_EQ(field("c.kentenStrokeTint").get<double>(), 0.4);
  enter("cskentenStrokeTint", "");
  EXPECT_EQ(field("c.kentenStrokeTint"), Json(nullptr)) << "an automatic number clears in the paragraph dialog too";
  // The tint was typed with the stroke as target, so the fill's tint key was never written.
  EXPECT_EQ(field("c.kentenFillTint"), "absent");
  // The fill's overprint box can be clicked while the stroke is the target. Without the tri-state
  // flag the second click gives "auto", not null.
  ASSERT_TRUE(click_shown("cskentenOverprintFill"));
  EXPECT_EQ(field("c.kentenOverprintFill"), "on");
  ASSERT_TRUE(click_shown("cskentenOverprintFill"));
  EXPECT_EQ(field("c.kentenOverprintFill"), "auto");
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style_cjk
