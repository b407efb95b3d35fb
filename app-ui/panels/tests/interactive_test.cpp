// The Hyperlinks, Bookmarks, Buttons and Forms, Object States and Media panels: their parameter
// rules as tables, and each panel on the panel kit over a real session: the hyperlink, bookmark,
// button and form-field commands are the engine's own, the others the stand-ins of
// fake_interactive.h.

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "app-ui/app/app.h"
#include "app-ui/kit/native_dialogs.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/panels/interactive/layout_rules.h"
#include "app-ui/chrome/controls/liquid_rule.h"
#include "app-ui/panels/interactive/rules.h"
#include "app-ui/panels/interactive/shared.h"
#include "app-ui/panels/tests/fake_interactive.h"
#include "app-ui/tests/panel_kit.h"
#include "base/enum_names.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"

namespace vt::app_ui::panels::interactive {
namespace {

using Json = base::json::Value;
namespace fake = kit::interactive;

// The text must be valid JSON, since the result is dereferenced unchecked. Numbers keep the type
// their spelling gives, which the tests on whole numbers rely on.
Json parse(const char* text) { return *base::json::parse(text); }

// [SECTION] Rules

TEST(InteractiveRules, TheRegistryRowsAreTheDockingsOwn) {
  // The panel rows and the docking table each hold a title and an icon for the same id. This
  // catches a change made to one of them alone.
  for (const PanelRow& row : k_panel_rows) {
    const panel_docking::Panel* p = panel_docking::find(row.id);
    ASSERT_NE(p, nullptr) << row.id;
    EXPECT_EQ(p->title, row.title) << row.id;
    EXPECT_EQ(p->icon, row.icon) << row.id;
  }
  // Starting from an empty table shows that `add_bodies` alone supplies all nine panels.
  dock::BodyTable bodies;
  add_bodies(bodies);
  for (const char* id : {"hyperlinks", "bookmarks", "buttons", "states", "media", "transitions", "articles", "liquid", "tags"})
    EXPECT_TRUE(bodies.built(id)) << id;
}

TEST(InteractiveRules, OnlyAnExactLowerCaseMailtoMakesAnEmailLink) {
  struct Case {
    const char* text;
    const char* params;
  };
  // The prefix must stand at the very start and in lower case. What follows it is passed on
  // untouched, blanks included, so "mailto: a " gives " a " and a bare "mailto:" gives an empty
  // address. Everything else, even empty text, becomes a URL as typed.
  for (const Case& c : {Case{"mailto:a@b", R"({"email": "a@b"})"}, Case{"MAILTO:a@b", R"({"url": "MAILTO:a@b"})"},
                        Case{"Mailto:a@b", R"({"url": "Mailto:a@b"})"}, Case{" mailto:a@b", R"({"url": " mailto:a@b"})"},
                        Case{"mailto:", R"({"email": ""})"}, Case{"mailto: a ", R"({"email": " a "})"},
                        Case{"", R"({"url": ""})"}, Case{"https://x.org ", R"({"url": "https://x.org "})"}})
    EXPECT_EQ(new_link(c.text), parse(c.params)) << c.text;
}

TEST(InteractiveRules, TheHoverTextOfEachDestination) {
  struct Case {
    const char* dest;
    std::string hover;
  };
  // The URL wins over the e-mail address when both are there. Pages are stored from zero and shown
  // from one after the word passed in, so page 9 reads "Seite 10". A value of the wrong type or
  // below zero falls through to the compact JSON text, and 1.0 counts as such because it is not a
  // whole number type.
  for (const Case& c : {Case{R"({"url": "https://a", "email": "x@y"})", "https://a"}, Case{R"({"email": "x@y"})", "mailto:x@y"},
                        Case{R"({"page": 0})", "Seite 1"}, Case{R"({"page": 9})", "Seite 10"},
                        Case{R"({"page": -1})", R"({"page":-1})"}, Case{R"({"page": 1.0})", R"({"page":1.0})"},
                        Case{R"({"url": 3})", R"({"url":3})"}, Case{"null", "null"}})
    EXPECT_EQ(link_hover(parse(c.dest), "Seite"), c.hover) << c.dest;
}

TEST(InteractiveRules, IndexesAreWholeNumbersFromZero) {
  struct Case {
    const char* value;
    std::optional<std::uint64_t> index;
  };
  // The greatest 64-bit value must come through unchanged. 2.0 is refused although it is whole,
  // because the JSON type decides and not the value.
  for (const Case& c : {Case{"0", 0}, Case{"7", 7}, Case{"18446744073709551615", 18446744073709551615u},
                        Case{"-1", std::nullopt}, Case{"2.0", std::nullopt}, Case{"0.5", std::nullopt},
                        Case{R"("1")", std::nullopt}, Case{"true", std::nullopt}, Case{"null", std::nullopt}})
    EXPECT_EQ(index_of(parse(c.value)), c.index) << c.value;
  // JSON built in code from a signed integer has another number type than parsed text, so it gets
  // a check of its own.
  EXPECT_EQ(index_of(Json(std::int64_t{3})), 3u) << "a signed number ≥ 0";
}

TEST(InteractiveRules, BookmarkPagesCountFromOneWhenAddedAndFromZeroWhenListed) {
  // The command counts pages from one: index 4 is sent as 5. With no page in view the first page
  // is taken, the same as for index 0.
  EXPECT_EQ(new_bookmark(std::nullopt), parse(R"({"page": 1})"));
  EXPECT_EQ(new_bookmark(0), parse(R"({"page": 1})"));
  EXPECT_EQ(new_bookmark(4), parse(R"({"page": 5})"));
  struct Case {
    const char* mark;
    std::size_t page;
  };
  // A listed bookmark already counts from zero, so 3 stays 3. A page that is missing, negative,
  // fractional or text falls back to the first page, as does a mark that is not an object.
  for (const Case& c : {Case{R"({"page": 3})", 3}, Case{R"({})", 0}, Case{R"({"page": -2})", 0},
                        Case{R"({"page": 1.5})", 0}, Case{R"({"page": "2"})", 0}, Case{"[]", 0}})
    EXPECT_EQ(bookmark_page(parse(c.mark)), c.page) << c.mark;
}

TEST(InteractiveRules, OnReleaseParameters) {
  const ActionShown none = shown_action(std::nullopt);
  // `ActionShown` holds the action's name, its page from zero and its URL. An object without an
  // action shows as "none" with page 0 and no URL.
  EXPECT_EQ(none, (ActionShown{"none", 0, ""}));
  EXPECT_EQ(picked_action(none, "url"), parse(R"({"action": "url", "page": 0, "url": "https://"})"));
  const ActionShown page = shown_action(doc::ButtonAction{doc::button::GoToPage{4}});
  EXPECT_EQ(page, (ActionShown{"page", 4, ""}));
  // Page 4 is sent although "nextPage" has no use for it, and the URL case below is kept the same
  // way, so what was shown goes along with the new action.
  EXPECT_EQ(picked_action(page, "nextPage"), parse(R"({"action": "nextPage", "page": 4, "url": "https://"})"));
  const ActionShown url = shown_action(doc::ButtonAction{doc::button::GoToUrl{"https://v.t"}});
  EXPECT_EQ(picked_action(url, "page"), parse(R"({"action": "page", "page": 0, "url": "https://v.t"})"));
  // `page_action` takes the number as the field shows it, from one, and sends it from zero: 5
  // becomes 4.
  EXPECT_EQ(page_action(1), parse(R"({"action": "page", "page": 0})"));
  EXPECT_EQ(page_action(5), parse(R"({"action": "page", "page": 4})"));
  EXPECT_TRUE(page_action(1)["page"].is_number_unsigned()) << "an index, not a signed number";
  EXPECT_EQ(shown_action(doc::ButtonAction{doc::button::GoToPreviousPage{}}).value, "previousPage");
  EXPECT_EQ(shown_action(doc::ButtonAction{doc::button::GoToLastPage{}}).value, "lastPage");
}

TEST(InteractiveRules, FormFieldTexts) {
  // The text is split at commas, blanks and tabs around each part are trimmed, and empty parts are
  // dropped. A text of nothing but commas and blanks gives an empty list.
  EXPECT_EQ(parse_choices(" Red , Green,, Blue ,\t, "), (std::vector<std::string>{"Red", "Green", "Blue"}));
  EXPECT_TRUE(parse_choices("").empty());
  EXPECT_TRUE(parse_choices(" , ,").empty());
  EXPECT_EQ(join_choices({"A", "B c"}), "A, B c");
  // "Off" and the empty text mean unchecked. The match is exact, so "off" in lower case counts as
  // checked.
  for (const auto& [value, checked] : std::vector<std::pair<std::string, bool>>{{"Off", false}, {"", false}, {"On", true},
                                                                                {"off", true}, {"Yes", true}})
    EXPECT_EQ(checked_by_default(value), checked) << value;
  // Checking each value of the enum makes a new field kind without a matching name fail here.
  for (const auto& n : doc::enum_names(doc::FieldKind{})) EXPECT_EQ(kind_value(n.value), n.name);
}

TEST(InteractiveRules, MediaFlagsAreOnOnlyWhenTrue) {
  // Three near misses of a flag that is on: the number 1, the text "true" and a missing key. All
  // must read as off.
  const Json m = parse(R"({"kind": "video", "name": "", "loop": true, "controls": 1, "playOnPageLoad": "true"})");
  EXPECT_TRUE(flag_of(m, "loop"));
  for (const char* off : {"controls", "playOnPageLoad", "missing"}) EXPECT_FALSE(flag_of(m, off)) << off;
  EXPECT_FALSE(flag_of(parse("[true]"), "loop"));
  // An empty name or a kind that is not text leaves its side blank, while the dash between them
  // stays.
  EXPECT_EQ(media_heading(m), "video \u2014 ");
  EXPECT_EQ(media_heading(parse(R"({"kind": 3, "name": "Intro"})")), " \u2014 Intro");
}

TEST(InteractiveRules, TransitionKindsAreTheDocumentsInItsOrder) {
  const auto names = doc::enum_names(doc::TransitionKind{});
  // The panel's list is the document's kinds with "none" put in front, so document kind i stands
  // at place i + 1. The sizes are compared first because the loop below relies on that shift.
  ASSERT_EQ(names.size() + 1, k_transition_kinds.size());
  EXPECT_EQ(k_transition_kinds[0].value, "none");
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(k_transition_kinds[i + 1].value, names[i].name);
    EXPECT_EQ(k_transition_kinds[i + 1].label, doc::transition_label(names[i].value));
  }
  EXPECT_EQ(shown_transition(std::nullopt), (TransitionShown{0, 1.0, false}));
  // Zoom out is the last entry, place 12 of the 13.
  EXPECT_EQ(shown_transition(doc::PageTransition{doc::TransitionKind::zoom_out, 2.5, true}), (TransitionShown{12, 2.5, true}));
  std::vector<std::string_view> captions;
  // The loop runs one past the last kind on purpose: place 13 is out of range and has to give an
  // empty caption. Places 1 and 8 read "Horizontal", place 2 "Inward", and the kinds without a
  // direction give nothing.
  for (std::size_t i = 0; i < k_transition_kinds.size() + 1; ++i) captions.push_back(direction_caption(i));
  EXPECT_EQ(captions, (std::vector<std::string_view>{"", "Horizontal", "Inward", "", "", "", "", "", "Horizontal", "", "",
                                                     "", "", ""}));
}

TEST(InteractiveRules, ATransitionIsSentOnlyWhenKindDurationOrFlagChanged) {
  // `TransitionShown` holds the place in the kind list, the duration and the direction flag, so
  // `box` is kind 2 lasting 2.5 with the flag on.
  const TransitionShown none{}, box{2, 2.5, true};
  struct Case {
    TransitionShown stored, now;
    const char* params;  // null: nothing sent
  };
  // One changed field sends the whole transition for the spread. From `box`, moving 2.5 to 2.6
  // sends the same kind and flag along with it. Equal values send nothing, which keeps a mere
  // redraw from running a command.
  for (const Case& c : {Case{none, none, nullptr}, Case{box, box, nullptr},
                        Case{none, {6, 1.0, false}, R"({"spread": 4, "kind": "fade", "duration": 1, "horizontal": false})"},
                        Case{box, {0, 2.5, true}, R"({"spread": 4, "kind": "none", "duration": 2.5, "horizontal": true})"},
                        Case{box, {1, 2.5, true}, R"({"spread": 4, "kind": "blinds", "duration": 2.5, "horizontal": true})"},
                        Case{box, {2, 2.6, true}, R"({"spread": 4, "kind": "box", "duration": 2.6, "horizontal": true})"},
                        Case{box, {2, 2.5, false}, R"({"spread": 4, "kind": "box", "duration": 2.5, "horizontal": false})"}}) {
    const std::optional<Json> sent = transition_change(c.stored, c.now, 4);
    if (!c.params) EXPECT_EQ(sent, std::nullopt);
    else EXPECT_EQ(sent, parse(c.params));
  }
  EXPECT_EQ(transition_for_all(none), parse(R"({"all": true, "kind": "none", "duration": 1, "horizontal": false})"));
  // Durations are held between 0.1 and 10. NaN and infinity both become 0.1, so infinity does not
  // go to the upper end as 10.01 does.
  for (const auto& [typed, kept] : std::vector<std::pair<double, double>>{
           {0.0, 0.1}, {0.09, 0.1}, {0.1, 0.1}, {0.11, 0.11}, {9.99, 9.99}, {10.0, 10.0}, {10.01, 10.0}, {-3.0, 0.1},
           {std::numeric_limits<double>::quiet_NaN(), 0.1}, {std::numeric_limits<double>::infinity(), 0.1}})
    EXPECT_EQ(clamp_duration(typed), kept) << typed;
}

TEST(InteractiveRules, ArticlesReadNameCountAndExport) {
  struct Case {
    const char* article;
    ArticleShown shown;
  };
  // Every field has a fallback: a name that is not text is empty, items that are not an array
  // count 0, and export is on unless it is the JSON value false. The number 0 and the text "false"
  // therefore leave it on. The items themselves are not looked into, so [[]] counts as one.
  for (const Case& c : {Case{R"({"name": "A", "items": [1, 2], "export": false})", {"A", 2, false}},
                        Case{R"({"name": "A"})", {"A", 0, true}}, Case{R"({"name": 3, "items": {}, "export": 0})", {"", 0, true}},
                        Case{R"({"export": "false", "items": [[]]})", {"", 1, true}}, Case{"[]", {"", 0, true}}})
    EXPECT_EQ(shown_article(parse(c.article)), c.shown) << c.article;
}

TEST(InteractiveRules, TagButtonsNeedObjectsOrARangeAndTagTextFirst) {
  EXPECT_EQ(tag_buttons(false, false), (TagButtons{false, "xml.tag"})) << "a caret alone";
  // The first argument says whether objects are selected, the second whether a text range is. A
  // range wins when both are there. With neither, a command is still named but the buttons are
  // off.
  EXPECT_EQ(tag_buttons(true, false), (TagButtons{true, "xml.tag"}));
  EXPECT_EQ(tag_buttons(false, true), (TagButtons{true, "xml.tagText"}));
  EXPECT_EQ(tag_buttons(true, true), (TagButtons{true, "xml.tagText"}));
}

TEST(InteractiveRules, TheStructureShowsFortyScalarValues) {
  // The limit counts characters and not bytes. Forty "é" of two bytes each make 80 bytes, and
  // forty signs of four bytes make 160.
  const std::string forty(40, 'a');
  std::string accents;
  for (int i = 0; i < 41; ++i) accents += "\u00e9";
  std::string signs;
  for (int i = 0; i < 41; ++i) signs += "\U0001F600";
  struct Case {
    std::string text;
    std::size_t bytes;
  };
  // Text of up to forty characters comes back whole: 78 bytes of "é" are 39 characters. In the
  // last case the stray continuation bytes count as one each, so "x" and 39 of them make the 40,
  // and broken UTF-8 cannot stretch the cut.
  for (const Case& c : {Case{"", 0}, Case{forty.substr(0, 39), 39}, Case{forty, 40}, Case{forty + "b", 40},
                        Case{accents, 80}, Case{accents.substr(0, 78), 78}, Case{signs, 160},
                        Case{"x" + std::string(45, '\x80'), 40}})
    EXPECT_EQ(structure_cut(c.text), std::string_view(c.text).substr(0, c.bytes)) << c.text.size();
  // The result points into the text passed in, so that text has to outlive it. This is why a named
  // string is used here in place of a temporary.
  const std::string long_text = forty + "b";
  EXPECT_EQ(structure_cut(long_text).data(), long_text.data()) << "a view into the element's text";
}

TEST(InteractiveRules, TheLiquidPageAndRule) {
  struct Case {
    std::optional<std::size_t> selection, view;
    std::size_t pages, page;
  };
  // The selection's page comes first, then the page in view, then page 0, and each is passed over
  // when it is not below the page count. Of 5 pages, selection 7 and view 3 give 3, while
  // selection 7 and view 9 give 0.
  for (const Case& c : {Case{2, 1, 5, 2}, Case{std::nullopt, 1, 5, 1}, Case{std::nullopt, std::nullopt, 5, 0},
                        Case{7, 3, 5, 3}, Case{7, 9, 5, 0}, Case{0, 4, 5, 0}, Case{std::nullopt, 4, 5, 4}})
    EXPECT_EQ(liquid_page(c.selection, c.view, c.pages), c.page);
  // The first argument is the place in the rule list, where 4 is guide-based. The second is a page
  // from zero, which the command takes from one: 2 becomes 3.
  EXPECT_EQ(liquid_rule_params(4, 2), parse(R"({"rule": "guideBased", "pages": [3]})"));
  for (const RuleChoice& r : k_liquid_rules) EXPECT_EQ(r.value, base::name_of(r.rule));
  EXPECT_EQ(liquid_rule_label(doc::LiquidRule::controlled_by_parent), "Off");
}

// [SECTION] Flows on the panel kit

std::optional<ui::access::Node> node(kit::PanelKit& k, std::string_view label) {
  // Gives the first node with this label, so labels that occur more than once need `find_all` or a
  // walk over the nodes.
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
    if (n.label == label) return n;
  return std::nullopt;
}

struct Panel : ::testing::Test {
  kit::PanelKit k{fake::registry()};
  doc::ItemId rect{};
  void SetUp() override { fake::held() = {}; }
  // Each test starts from a swatch document with one rectangle, `rect`, and draws one panel on it.
  // The panel function is captured by value because the kit calls the body on later frames, after
  // `open` has returned. The runs are dropped at the end so that a test sees its own commands
  // alone.
  void open(std::function<void(VellumtroveApp&, ui::Area&)> show) {
    k.open_swatch_document();
    rect = k.rectangle({36, 36, 136, 136});
    k.body([this, show](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      show(k.app, area);
    });
    k.step(2);
    (void)k.take_runs();
  }
  /// The commands run since the last call, the queries left out.
  std::vector<kit::Ran> runs() {
    // Panels ask for their lists while they draw, and how often depends on the number of frames,
    // so those queries would make exact counts useless. `take_runs` empties the record, so each
    // call sees what ran since the one before.
    std::vector<kit::Ran> out;
    for (kit::Ran& r : k.take_runs())
      if (!r.id.ends_with(".list") && r.id != "media.get" && r.id != "type.selectionAttrs" && r.id != "xml.tags" &&
          r.id != "xml.structure" && r.id != "xml.validate")
        out.push_back(std::move(r));
    return out;
  }
  /// Exactly one command ran, `id` with `params`.
  void ran_once(const char* id, const char* params) {
    // Takes the runs with it, so a second call checks what came afterwards. It must not follow a
    // step that ran two commands.
    const std::vector<kit::Ran> r = runs();
    ASSERT_EQ(r.size(), 1u) << id;
    EXPECT_EQ(r[0].id, id);
    EXPECT_EQ(r[0].params, parse(params)) << id;
    EXPECT_TRUE(r[0].outcome) << id << ": " << r[0].outcome.error();
  }
  void pick(std::string_view combo, std::string_view entry) {
    // The steps between the clicks let the list open before the entry is looked for, and let the
    // choice take effect before the caller checks the runs.
    ASSERT_TRUE(k.click(combo));
    k.step(2);
    ASSERT_TRUE(k.click(entry));
    k.step(2);
  }
  /// Clicks the `i`-th of `n` rows' Delete: exactly `id` with `params` runs, and a row goes.
  void delete_row(std::size_t i, std::size_t n, const char* id, const char* params) {
    // All Delete buttons share a label, so a row is told by its place, which relies on `find_all`
    // giving them in row order. The count is checked first to make sure that `i` means the row
    // intended.
    const std::vector<ui::Rect> deletes = k.find_all("Delete");
    ASSERT_EQ(deletes.size(), n);
    k.click(kit::centre(deletes[i]));
    ran_once(id, params);
    k.step(2);
    EXPECT_EQ(k.find_all("Delete").size(), n - 1);
  }
  /// A click on empty space: the focused field loses the focus.
  void click_away() {
    // The far corner of the window, clear of the panel's controls, which start at 10, 10.
    k.click(ui::Vec2{790.0f, 590.0f});
    k.step(2);
  }
};

using HyperlinksPanel = Panel;

TEST_F(HyperlinksPanel, NewNeedsARangeOrAnObjectAndSendsTheMailtoRule) {
  open(hyperlinks);
  ASSERT_NE(node(k, "No hyperlinks. Select text or a frame, type a URL and click New."), std::nullopt);
  // A caret alone leaves New inert.
  (void)k.text_frame({200, 36, 400, 136}, "Hello");
  // A new text frame leaves an object selected as well as the caret. Clearing the objects leaves
  // the caret on its own.
  k.app.session.active()->selection.items.clear();
  k.step(2);
  (void)k.take_runs();
  ASSERT_TRUE(k.click("New"));
  EXPECT_TRUE(runs().empty()) << "a caret and no object";
  const engine::DocState* state = k.app.session.active();
  const std::uint64_t story = state->selection.text->story.value;
  // Five characters of "Hello" are selected, which turns the caret into a range and lets New act.
  ASSERT_TRUE(k.app.run("text.select", Json{{"story", story}, {"anchor", 0}, {"focus", 5}}));
  (void)k.take_runs();
  // The undo steps are counted after the text selection and before the first link, so that the end
  // of the test can look for exactly two more.
  const std::size_t steps = k.app.session.active()->history.undo.size();
  k.step(2);
  ASSERT_TRUE(k.click("New"));
  ran_once("hyperlink.create", R"({"url": "https://"})");
  // With an object selected: the field's text as typed, here an e-mail address.
  k.select({rect});
  ASSERT_TRUE(k.enter("Hyperlink URL", "mailto:ann@example.org"));
  k.step(2);
  EXPECT_TRUE(runs().empty()) << "typing sends nothing";
  ASSERT_TRUE(k.click("New"));
  ran_once("hyperlink.create", R"({"email": "ann@example.org"})");
  k.step(2);
  // The hint for an empty list must be gone once there are links.
  EXPECT_EQ(node(k, "No hyperlinks. Select text or a frame, type a URL and click New."), std::nullopt);
  // The engine names a link by its address; the document changed, one step for each.
  EXPECT_EQ(k.find_all("https://").size(), 1u);
  EXPECT_EQ(k.find_all("ann@example.org").size(), 1u);
  const engine::DocState& now = *k.app.session.active();
  EXPECT_TRUE(now.is_dirty());
  ASSERT_EQ(now.doc->hyperlinks.size(), 2u);
  // The first link belongs to the text range from 0 to 5, the second to the rectangle: the source
  // follows the selection at the time of each click.
  EXPECT_EQ(now.doc->hyperlinks[0].source, (doc::HyperlinkSource{doc::HyperlinkSource::Text{doc::StoryId{story}, 0, 5}}));
  EXPECT_EQ(now.doc->hyperlinks[1].source, (doc::HyperlinkSource{doc::HyperlinkSource::Item{rect}}));
  EXPECT_EQ(now.history.undo.size(), steps + 2);
  // The field keeps its text and the object stays selected, so another click creates again, even
  // for an object that already has this link.
  ASSERT_TRUE(k.click("New"));
  ran_once("hyperlink.create", R"({"email": "ann@example.org"})");
}

TEST_F(HyperlinksPanel, RowsGoToTheirSourceAndDeleteByIdEvenWithEqualNames) {
  open(hyperlinks);
  std::vector<std::uint64_t> ids;
  // Two links share a name, one has none, and one has a name full of characters that ImGui and
  // printf treat as special. All four have the same source object.
  for (const char* link : {R"({"page": 1, "name": "Same"})", R"({"url": "https://v.t", "name": "Same"})",
                           R"({"page": 1, "name": ""})", R"({"email": "a@b", "name": "50% ##off %s"})"}) {
    Json params = parse(link);
    params["ids"] = Json::array({rect.value});
    const engine::CmdResult made = k.app.session.execute("hyperlink.create", params);
    ASSERT_TRUE(made) << made.error().text();
    ids.push_back((*made)["ids"][0].get<std::uint64_t>());
  }
  // The selection is emptied so that finding the rectangle selected later proves that the click on
  // the row did it.
  k.select({});
  k.step(2);
  (void)k.take_runs();
  const std::vector<ui::Rect> same = k.find_all("Same");
  ASSERT_EQ(same.size(), 2u);
  EXPECT_GT(same[1].min.y, same[0].min.y) << "two rows of their own";
  // The second "Same" must send the second id. Widgets told apart by their label alone would mix
  // the two rows up.
  k.click(kit::centre(same[1]));
  ran_once("hyperlink.goToSource", fmt::format(R"({{"id": {}}})", ids[1]).c_str());
  EXPECT_EQ(k.app.session.active()->selection.items, std::vector<doc::ItemId>{rect}) << "the source is selected";
  std::size_t unnamed = 0;
  // An empty label cannot be searched for among other unlabelled nodes, so the link role is needed
  // as well.
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
    unnamed += n.label.empty() && n.role == ui::access::Role::link;
  EXPECT_EQ(unnamed, 1u) << "a row without a name keeps an empty label";
  // A name is text, never a widget label or a format.
  ASSERT_TRUE(k.click("50% ##off %s"));
  ran_once("hyperlink.goToSource", fmt::format(R"({{"id": {}}})", ids[3]).c_str());
  // The third row is the one without a name, so the delete has to go by its id. The fourth link
  // then moves up to index 2.
  delete_row(2, 4, "hyperlink.delete", fmt::format(R"({{"id": {}}})", ids[2]).c_str());
  ASSERT_EQ(k.app.session.active()->doc->hyperlinks.size(), 3u);
  EXPECT_EQ(k.app.session.active()->doc->hyperlinks[2].id, ids[3]);
}

TEST_F(HyperlinksPanel, OnlyTheRowsInViewAreDrawn) {
  open(hyperlinks);
  // A thousand links are added in one edit, straight to the document, to make the list far longer
  // than the window.
  ASSERT_TRUE(k.app.session.edit([&](doc::Document& d, doc::Selection&) -> engine::CmdResult {
    for (std::uint64_t i = 0; i < 1000; ++i)
      d.hyperlinks.push_back({d.alloc(), "L" + std::to_string(i), {doc::HyperlinkSource::Item{rect}},
                              {doc::HyperlinkDest::Page{i}}});
    return nullptr;
  }));
  k.step(2);
  std::size_t drawn = 0;
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk)) drawn += n.role == ui::access::Role::link;
  // Both bounds matter: too few rows would mean that the list is not filled, and too many that
  // rows out of view are drawn too.
  EXPECT_GT(drawn, 10u);
  EXPECT_LT(drawn, 40u) << "a 600-point window holds a few dozen rows";
  EXPECT_TRUE(k.find("L0"));
  EXPECT_FALSE(k.find("L999"));
}

TEST_F(HyperlinksPanel, AFailedCreateSaysHyperlinks) {
  open(hyperlinks);
  k.select({rect});
  k.step(2);
  // The refusal makes the next command that honours it fail, so the click runs the command and
  // gets an error back.
  fake::held().refusal = "the frame is locked";
  ASSERT_TRUE(k.click("New"));
  const std::vector<kit::Ran> r = runs();
  ASSERT_EQ(r.size(), 1u);
  ASSERT_FALSE(r[0].outcome);
  // The status line is the panel's title, a colon and the engine's own message.
  EXPECT_EQ(k.app.state.status, "Hyperlinks: " + r[0].outcome.error());
}

TEST(InteractiveCombo, TheClosedFaceStandsAtTheRightInARightToLeftInterface) {
  kit::PanelKit k;
  const std::vector<std::string> labels{"Fade", "Push"};
  std::pair<float, float> glyphs;
  // Draws the same closed combo in one direction and returns the left and right ends of its text.
  const auto face = [&](bool right_to_left) {
    k.body([&, right_to_left](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      (void)combo(area.context, "kind", "Kind", labels, 0, 160.0f, right_to_left);
      glyphs = kit::glyphs_of_last_item();
    });
    k.step(2);
    return glyphs;
  };
  const auto left = face(false), right = face(true);
  ASSERT_LT(left.first, left.second);
  ASSERT_LT(right.first, right.second);
  // The text must keep its width and only move. In a box 160 wide, more than 40 to the right is a
  // clear shift and not rounding.
  EXPECT_NEAR(right.second - right.first, left.second - left.first, 1.0f);
  EXPECT_GT(right.first, left.first + 40.0f);
}

TEST(InteractiveEmpty, EachEmptyListShowsItsHintAndSaysNothing) {
  kit::PanelKit k;  // the program's registry, on a document with nothing made yet
  k.open_swatch_document();
  // Pairs each panel with the text it shows when it has nothing to list. The document and the kit
  // are shared, so the status of each panel is checked right after it is drawn.
  const struct {
    std::function<void(VellumtroveApp&, ui::Area&)> show;
    const char* hint;
  } cases[] = {{hyperlinks, "No hyperlinks. Select text or a frame, type a URL and click New."},
               {bookmarks, "No bookmarks. They become the PDF outline."},
               {states, "Select two or more objects (or a group) to make a multi-state object."},
               {media, "Select a placed video or sound (File \u203a Place a .mp4, .mov, .mp3, .wav \u2026)."}};
  for (const auto& c : cases) {
    k.body([&](ui::Area& area) { c.show(k.app, area); });
    k.step(2);
    EXPECT_NE(node(k, c.hint), std::nullopt) << c.hint;
    // An empty status shows that the panel's queries did not fail: an empty list is no error.
    EXPECT_EQ(k.app.state.status, "") << c.hint;
  }
  // The engine's own row makes the bookmark, and the list shows it.
  k.body([&](ui::Area& area) { bookmarks(k.app, area); });
  k.step(2);
  ASSERT_TRUE(k.click("New Bookmark for This Page"));
  k.step(2);
  EXPECT_EQ(k.app.state.status, "");
  ASSERT_EQ(k.app.session.active()->doc->bookmarks.size(), 1u);
  // The bookmark was given no name in the click, so the engine chose "Bookmark 1".
  EXPECT_NE(node(k, "Bookmark 1"), std::nullopt);
  EXPECT_EQ(node(k, "No bookmarks. They become the PDF outline."), std::nullopt);
}

using BookmarksPanel = Panel;

TEST_F(BookmarksPanel, AddsThePageInViewFromOneAndDeletesByPosition) {
  std::optional<std::size_t> in_view;
  std::vector<std::size_t> visited;
  // The seam captures `in_view` by reference, so the test changes the page in view by assigning to
  // it. Its empty start stands for no page in view.
  k.app.seams.current_page = [&](const VellumtroveApp&) { return in_view; };
  k.app.seams.go_to_page = [&](VellumtroveApp&, std::size_t page) { visited.push_back(page); };
  open(bookmarks);
  ASSERT_NE(node(k, "No bookmarks. They become the PDF outline."), std::nullopt);
  ASSERT_TRUE(k.click("New Bookmark for This Page"));
  ran_once("bookmark.add", R"({"page": 1})");
  // Page 0 in view sends 1, the same as no page in view did, so both clicks expect equal
  // parameters.
  in_view = 0;
  k.step(2);
  ASSERT_TRUE(k.click("New Bookmark for This Page"));
  ran_once("bookmark.add", R"({"page": 1})");
  // This bookmark gets no page. Clicking it must therefore go to page 0, which the list of visited
  // pages shows.
  ASSERT_TRUE(k.app.session.execute("bookmark.add", parse(R"({"name": "Odd"})")));
  k.step(2);
  (void)k.take_runs();
  // The name goes to its page without a command.
  ASSERT_TRUE(k.click("Odd"));
  EXPECT_TRUE(runs().empty());
  EXPECT_EQ(visited, (std::vector<std::size_t>{0}));
  // Three bookmarks are listed now: "Bookmark 1", "Bookmark 2" and "Odd". Deleting goes by
  // position, so once the first is gone the same index 0 means "Bookmark 2".
  delete_row(0, 3, "bookmark.delete", R"({"index": 0})");
  EXPECT_EQ(k.app.session.active()->doc->bookmarks[0].name, "Bookmark 2") << "the second is now at position 0";
  k.click(kit::centre(k.find_all("Delete")[0]));
  ran_once("bookmark.delete", R"({"index": 0})");
}

using ButtonsPanel = Panel;

TEST_F(ButtonsPanel, WithoutASelectionOnlyTheHint) {
  open(buttons);
  k.select({});
  k.step(2);
  // The hint takes the place of the controls, so the action list must be missing too.
  EXPECT_NE(node(k, "Select an object to make it a button."), std::nullopt);
  EXPECT_FALSE(k.find("On Release Action"));
}

TEST_F(ButtonsPanel, GoToUrlThenAUrlCommittedOnlyWhenLeftChanged) {
  open(buttons);
  // Picking the entry runs the command at once with the default URL, and that is what makes the
  // URL field appear.
  pick("On Release Action", "Go To URL");
  ran_once("button.set", R"({"action": "url", "page": 0, "url": "https://"})");
  ASSERT_TRUE(k.find("URL"));
  ASSERT_TRUE(k.click("URL"));
  k.key("End");
  k.type("v.t");
  k.step(3);
  EXPECT_TRUE(runs().empty()) << "nothing while the field has the focus";
  click_away();
  // A commit from the field sends the action and the URL without a page, unlike a pick from the
  // list.
  ran_once("button.set", R"({"action": "url", "url": "https://v.t"})");
  // Left again without a change: nothing.
  ASSERT_TRUE(k.click("URL"));
  k.step(2);
  click_away();
  EXPECT_TRUE(runs().empty()) << "a focus loss without a change";
  // A refused commit keeps the typed text, reported under "Buttons".
  ASSERT_TRUE(k.click("URL"));
  k.key("End");
  k.type("/x");
  k.step(2);
  // The refusal is set after typing and just before the field is left, so it meets the commit and
  // nothing earlier.
  fake::held().refusal = "no";
  click_away();
  std::vector<kit::Ran> r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(k.app.state.status, "Buttons: no");
  ASSERT_TRUE(k.click("URL"));
  k.step(1);
  click_away();
  ran_once("button.set", R"({"action": "url", "url": "https://v.t/x"})");
}

TEST_F(ButtonsPanel, ThePageShowsFromOneAndIsSentFromZero) {
  open(buttons);
  // Five pages: the field's range is 1 to the page count.
  ASSERT_TRUE(k.app.run("layout.pages.insert", Json{{"count", 4}}));
  k.select({rect});
  // Page 4 from zero is the last of the five pages, so the field has to show 5, the top of its
  // range.
  ASSERT_TRUE(k.app.run("button.set", parse(R"({"action": "page", "page": 4})")));
  (void)k.take_runs();
  k.step(2);
  const std::optional<ui::access::Node> field = node(k, "Page");
  ASSERT_NE(field, std::nullopt) << testing::PrintToString(k.names());
  EXPECT_EQ(field->value, 5.0);
  // The way back: 1 typed in the field is sent as page 0, and the field then shows 1 again.
  ASSERT_TRUE(k.enter("Page", "1"));
  k.step(2);
  ran_once("button.set", R"({"action": "page", "page": 0})");
  k.step(2);
  EXPECT_EQ(node(k, "Page")->value, 1.0);
}

TEST_F(ButtonsPanel, FormFieldKindsBoxesAndTexts) {
  open(buttons);
  pick("Form Field Type", "Check Box");
  // A new kind is sent without a name or a value. The engine fills in what is missing, as the name
  // "Check Box 1" further down shows.
  ran_once("form.set", R"({"kind": "checkBox"})");
  ASSERT_TRUE(k.find("Checked by default"));
  EXPECT_FALSE(k.find("Default")) << "a check box has no default text";
  ASSERT_TRUE(k.click("Checked by default"));
  // Checked is stored as the text "On" and unchecked as an empty text, not as true and false. The
  // kind goes along with every change of a field's setting.
  ran_once("form.set", R"({"kind": "checkBox", "value": "On"})");
  k.step(2);
  ASSERT_TRUE(k.click("Checked by default"));
  ran_once("form.set", R"({"kind": "checkBox", "value": ""})");
  pick("Form Field Type", "Combo Box");
  ran_once("form.set", R"({"kind": "comboBox"})");
  ASSERT_TRUE(k.find("Choices"));
  EXPECT_FALSE(k.find("Multiline"));
  // Leaving the Name field unchanged sends nothing; a changed Choices field sends all three texts.
  ASSERT_TRUE(k.click("Name"));
  k.step(2);
  click_away();
  EXPECT_TRUE(runs().empty());
  ASSERT_TRUE(k.click("Choices"));
  // The empty part between the commas and the blanks around the words are dropped, which leaves
  // Red and Blue.
  k.type(" Red ,, Blue ");
  k.step(2);
  EXPECT_TRUE(runs().empty()) << "nothing while focused";
  click_away();
  // The engine named the field when it became one, and a new kind keeps the name.
  ran_once("form.set", R"({"kind": "comboBox", "name": "Check Box 1", "value": "", "options": ["Red", "Blue"]})");
  k.step(2);
  // A box such as Required sends the kind and its own key alone, unlike the three text fields,
  // which are sent together.
  ASSERT_TRUE(k.click("Required"));
  ran_once("form.set", R"({"kind": "comboBox", "required": true})");
  pick("Form Field Type", "Text Field");
  ran_once("form.set", R"({"kind": "textField"})");
  ASSERT_TRUE(k.click("Multiline"));
  ran_once("form.set", R"({"kind": "textField", "multiline": true})");
  pick("Form Field Type", "Signature Field");
  (void)runs();
  EXPECT_TRUE(k.find("Name") && k.find("Required"));
  // A signature field has a name and can be required, but takes no default, choices or lines, so
  // these controls must all be gone.
  EXPECT_FALSE(k.find("Default") || k.find("Choices") || k.find("Multiline") || k.find("Checked by default"));
  // Turning the field off is a command of its own, without parameters, and takes the field's
  // controls away.
  pick("Form Field Type", "Not a form field");
  ran_once("form.clear", "{}");
  EXPECT_FALSE(k.find("Name"));
}

TEST_F(ButtonsPanel, ACheckBoxValuedOffShowsUnchecked) {
  open(buttons);
  // "Off" is not empty, yet it means unchecked, so the click that follows must send "On". A box
  // shown as checked would send an empty value.
  ASSERT_TRUE(k.app.run("form.set", parse(R"({"kind": "checkBox", "value": "Off"})")));
  (void)k.take_runs();
  k.step(2);
  ASSERT_TRUE(k.click("Checked by default"));
  ran_once("form.set", R"({"kind": "checkBox", "value": "On"})");
}

using StatesPanel = Panel;

TEST_F(StatesPanel, ConvertShowAndRelease) {
  open(states);
  k.select({});
  k.step(2);
  ASSERT_TRUE(k.click("Convert Selection to Multi-State Object"));
  EXPECT_TRUE(runs().empty()) << "disabled with nothing selected";
  // One object: the engine refuses, under "Object States".
  k.select({rect});
  k.step(2);
  ASSERT_TRUE(k.click("Convert Selection to Multi-State Object"));
  std::vector<kit::Ran> r = runs();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(k.app.state.status, "Object States: " + r[0].outcome.error());
  const doc::ItemId other = k.rectangle({200, 36, 300, 136});
  (void)k.take_runs();
  k.select({rect, other});
  k.step(2);
  ASSERT_TRUE(k.click("Convert Selection to Multi-State Object"));
  // The command takes no parameters: it works on the selection, which is why the two rectangles
  // were selected first.
  ran_once("states.create", "{}");
  // The engine grouped the two and selected the group; a third state named by command.
  const std::vector<doc::ItemId> group = k.app.session.active()->selection.items;
  ASSERT_EQ(group.size(), 1u);
  // The second state is renamed and shown by command, so the panel has to pick up a change it did
  // not make itself.
  ASSERT_TRUE(k.app.session.execute("states.rename", parse(R"({"index": 1, "name": "Open"})")));
  ASSERT_TRUE(k.app.session.execute("states.show", parse(R"({"index": 1})")));
  (void)k.take_runs();
  k.step(2);
  EXPECT_EQ(node(k, "Open")->selected, true);
  EXPECT_EQ(node(k, "State 1")->selected, false);
  // Clicking the state already shown runs the command again. The click on the other state must
  // then really change the document's active state.
  ASSERT_TRUE(k.click("Open"));
  ran_once("states.show", R"({"index": 1})");
  ASSERT_TRUE(k.click("State 1"));
  ran_once("states.show", R"({"index": 0})");
  EXPECT_EQ(k.app.session.active()->doc->item(group[0])->extras->active_state, 0u);
  ASSERT_TRUE(k.click("Release to Objects"));
  ran_once("states.release", "{}");
  k.step(2);
  EXPECT_TRUE(k.find("Convert Selection to Multi-State Object"));
  // Releasing leaves the group itself in place and empties its list of states.
  EXPECT_TRUE(k.app.session.active()->doc->item(group[0])->extras->states.empty());
}

using MediaPanel = Panel;

TEST_F(MediaPanel, FlagsPosterAndOneQuestionForTwoClicks) {
  auto host = std::make_shared<native::ScriptedHost::Record>();
  // The wake callback belongs to the `Dialogs` object being replaced, so it is moved out first and
  // handed to the new one. Without this step it would be lost with the old object.
  std::function<void()> wake = std::move(k.app.dialogs.wake);
  k.app.dialogs = native::Dialogs(std::make_unique<native::ScriptedHost>(host));
  k.app.dialogs.wake = std::move(wake);
  open(media);
  // The engine goes by the name alone: any bytes named .mp4 are a video.
  ASSERT_TRUE(k.app.session.execute("file.place", Json{{"base64", "AAAA"}, {"name", "Intro.mp4"}}));
  (void)k.take_runs();
  k.step(2);
  EXPECT_NE(node(k, "video \u2014 Intro.mp4"), std::nullopt);
  EXPECT_FALSE(k.find("None")) << "no poster";
  ASSERT_TRUE(k.click("Loop"));
  // Each box sends its own key alone. Loop was off and goes on, Show Controls was on and goes off.
  ran_once("media.options", R"({"loop": true})");
  ASSERT_TRUE(k.click("Show Controls"));
  ran_once("media.options", R"({"controls": false})");
  // Asked twice while the first dialog is open: one question, raised.
  ASSERT_TRUE(k.click("Choose Image\u2026"));
  // The first question has to be open before the second click, so that the click meets an open
  // dialog and raises it in place of asking again.
  k.app.show_file_dialogs();
  ASSERT_TRUE(k.click("Choose Image\u2026"));
  EXPECT_EQ(k.app.asked.size(), 1u);
  EXPECT_EQ(host->shown.size(), 1u);
  EXPECT_EQ(host->raises, 1u);
  // A one-pixel PNG, the poster the engine reads.
  const std::filesystem::path poster = std::filesystem::temp_directory_path() / fmt::format("vt-poster-{}.png", ::getpid());
  {
    constexpr unsigned char k_png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
        0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D,
        0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the answer names it.
    std::ofstream(poster, std::ios::binary).write(reinterpret_cast<const char*>(k_png), sizeof k_png);
  }
  native::ScriptedHost::answer(*host, native::answer::Paths{{poster.string()}});
  // Showing, answering and acting on the answer can take more than one frame, so a few rounds are
  // run before the result is checked.
  for (int i = 0; i < 3; ++i) {
    k.app.show_file_dialogs();
    k.app.take_dialog_answers();
    k.step(1);
  }
  ran_once("media.options", Json{{"poster", Json{{"path", poster.string()}}}}.dump().c_str());
  std::filesystem::remove(poster);
  // The item is looked up anew through the current document, and the reference is used before any
  // further command changes that document.
  const auto& options = k.app.session.active()->doc->item(k.app.session.active()->selection.items.front())->extras->media;
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->looping && !options->controls && options->poster) << "the engine set all three";
  k.step(2);
  ASSERT_TRUE(k.click("None"));
  // An explicit null removes the poster. Leaving the key out, as the clicks on the other flags do,
  // keeps it.
  ran_once("media.options", R"({"poster": null})");
  // A poster the engine refuses reads "Media: …".
  ASSERT_TRUE(k.click("Choose Image\u2026"));
  fake::held().refusal = "not an image";
  native::ScriptedHost::answer(*host, native::answer::Paths{{"/art/clip.txt"}});
  host->answers.push_back(native::answer::Paths{{"/art/clip.txt"}});
  for (int i = 0; i < 3; ++i) {
    k.app.show_file_dialogs();
    k.app.take_dialog_answers();
  }
  EXPECT_EQ(k.app.state.status, "Media: not an image");
}

struct TransitionsPanel : Panel {
  // Reads the transition from the session's current document at each call, so it shows the state
  // after the last command. Empty means no transition.
  std::optional<doc::PageTransition> first_page() { return k.app.session.active()->doc->page(0)->transition; }
  /// The list scrolls to the kind shown in the frames after it opens.
  void choose(std::string_view entry) {
    ASSERT_TRUE(k.click("Transition"));
    k.step(4);
    ASSERT_TRUE(k.click(entry));
    k.step(2);
  }
};

TEST_F(TransitionsPanel, EachChangeSendsTheSpreadsWholeTransition) {
  // The seam gives page 0 as the page in view. Without a page the panel draws nothing.
  k.app.seams.current_page = [](const VellumtroveApp&) { return std::optional<std::size_t>(0); };
  open(transitions);
  EXPECT_NE(node(k, "Spread 1"), std::nullopt);
  EXPECT_FALSE(k.find("Speed")) << "no transition: none, without a speed";
  choose("Fade");
  ran_once("page.transition", R"({"spread": 0, "kind": "fade", "duration": 1, "horizontal": false})");
  // The document is checked besides the parameters, to show that the engine took the values as
  // sent.
  EXPECT_EQ(first_page(), (doc::PageTransition{doc::TransitionKind::fade, 1.0, false}));
  EXPECT_TRUE(k.find("Speed"));
  EXPECT_FALSE(k.find("Horizontal"));
  // 25 is over the limit of 10, so the cut value is sent. The command runs when the field is left.
  ASSERT_TRUE(k.enter("Speed", "25"));
  click_away();
  ran_once("page.transition", R"({"spread": 0, "kind": "fade", "duration": 10, "horizontal": false})");
  // None keeps the duration and flag it had.
  choose("None");
  ran_once("page.transition", R"({"spread": 0, "kind": "none", "duration": 10, "horizontal": false})");
  EXPECT_EQ(first_page(), std::nullopt);
  EXPECT_FALSE(k.find("Speed"));
  k.step(3);
  EXPECT_TRUE(runs().empty()) << "nothing changed, nothing sent";
  // Nothing is stored any more, so the panel shows its defaults and the duration is 1 again, not
  // the 10 sent before.
  ASSERT_TRUE(k.click("Apply to All Spreads"));
  ran_once("page.transition", R"({"all": true, "kind": "none", "duration": 1, "horizontal": false})");
  ASSERT_TRUE(k.app.run("page.transition", parse(R"({"spread": 0, "kind": "box", "duration": 2.5, "horizontal": true})")));
  (void)k.take_runs();
  k.step(2);
  // If the box is missing, the default node stands in and the comparison fails with a message,
  // where reading an empty optional would be undefined.
  EXPECT_EQ(node(k, "Inward").value_or(ui::access::Node{}).selected, true);
  // The flag was on, so the click turns it off. Kind and duration are sent unchanged.
  ASSERT_TRUE(k.click("Inward"));
  k.step(2);
  ran_once("page.transition", R"({"spread": 0, "kind": "box", "duration": 2.5, "horizontal": false})");
}

TEST_F(TransitionsPanel, PicksAfterTheDirectionBoxShowsStillRegisterAndKeepTheFlag) {
  k.app.seams.current_page = [](const VellumtroveApp&) { return std::optional<std::size_t>(0); };
  open(transitions);
  choose("Box");
  ran_once("page.transition", R"({"spread": 0, "kind": "box", "duration": 1, "horizontal": false})");
  ASSERT_TRUE(k.find("Inward"));
  ASSERT_TRUE(k.click("Inward"));
  // The direction box has appeared below the list by now, so the picks that follow also prove that
  // the list still takes clicks beside it.
  k.step(2);
  ran_once("page.transition", R"({"spread": 0, "kind": "box", "duration": 1, "horizontal": true})");
  // The box was as wide as its label, "Box", and so was the list, which cut "Blinds" short.
  choose("Blinds");
  // The flag set as "Inward" for Box is sent on for Blinds, where the same flag is labelled
  // "Horizontal".
  ran_once("page.transition", R"({"spread": 0, "kind": "blinds", "duration": 1, "horizontal": true})");
  EXPECT_EQ(node(k, "Horizontal").value_or(ui::access::Node{}).selected, true) << "the flag kept, relabelled";
  choose("Comb");
  ran_once("page.transition", R"({"spread": 0, "kind": "comb", "duration": 1, "horizontal": true})");
  choose("Box");
  ran_once("page.transition", R"({"spread": 0, "kind": "box", "duration": 1, "horizontal": true})");
  EXPECT_EQ(node(k, "Inward").value_or(ui::access::Node{}).selected, true);
  EXPECT_EQ(first_page(), (doc::PageTransition{doc::TransitionKind::box, 1.0, true}));
  // Every label fits the list: its whole row takes the click.
  for (const char* kind : {"Dissolve", "Zoom Out"}) {
    ASSERT_TRUE(k.click("Transition"));
    k.step(4);
    const std::optional<ui::Rect> row = k.find(kind);
    const std::optional<ui::Rect> box = k.find("Transition");
    ASSERT_TRUE(row && box);
    // The row must be no wider than the box, or its end would lie outside the list and a click
    // there would miss it.
    EXPECT_GE(box->max.x - box->min.x, row->max.x - row->min.x) << kind;
    // A click elsewhere closes the list without a choice, so that the next round can open it
    // again.
    k.click(ui::Vec2{790.0f, 590.0f});
    k.step(2);
  }
}

TEST_F(TransitionsPanel, WithoutAPageInViewNothingIsDrawn) {
  // The page seam is left as the kit sets it up, with no page in view.
  open(transitions);
  EXPECT_FALSE(k.find("Apply to All Spreads"));
  EXPECT_FALSE(k.find("Transition"));
}

using ArticlesPanel = Panel;

TEST_F(ArticlesPanel, NewAddOptionsAndDeleteByName) {
  open(articles);
  ASSERT_NE(node(k, "No articles: exports follow page order."), std::nullopt);
  k.select({});
  k.step(2);
  ASSERT_TRUE(k.click("New Article from Selection"));
  EXPECT_TRUE(runs().empty()) << "nothing selected";
  k.select({rect});
  k.step(2);
  ASSERT_TRUE(k.click("New Article from Selection"));
  ran_once("article.new", "{}");
  const doc::ItemId other = k.rectangle({200, 36, 300, 136});
  // The third set of parameters has no ids, so the loop runs "article.options" with it and turns
  // export off for the article made just before. "Empty" keeps the default, which is on.
  for (const Json& params : {Json{{"name", "Empty"}, {"ids", Json::array()}},
                             Json{{"name", "50% ##x %s"}, {"ids", Json::array({rect.value, other.value})}},
                             Json{{"name", "50% ##x %s"}, {"export", false}}})
    ASSERT_TRUE(k.app.session.execute(params.contains("ids") ? "article.new" : "article.options", params));
  // A new rectangle becomes the selection, so this is the object that Add puts into an article
  // later.
  const doc::ItemId third = k.rectangle({36, 200, 136, 300});
  (void)k.take_runs();
  k.step(2);
  EXPECT_NE(node(k, "1 object"), std::nullopt);
  EXPECT_NE(node(k, "0 objects"), std::nullopt);
  EXPECT_NE(node(k, "2 objects"), std::nullopt);
  std::vector<ui::access::Node> boxes;
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
    if (n.role == ui::access::Role::check_box) boxes.push_back(n);
  // One export box for each article, in list order: the second is "Empty", the third the one with
  // export turned off.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].selected, true);
  EXPECT_EQ(boxes[2].selected, false);
  const std::vector<ui::Rect> adds = k.find_all("Add");
  ASSERT_EQ(adds.size(), 3u);
  // The third Add belongs to the third article. The command sends the name alone, and the engine
  // takes the object from the selection.
  k.click(kit::centre(adds[2]));
  ran_once("article.add", R"({"name": "50% ##x %s"})");
  k.step(2);
  EXPECT_NE(node(k, "3 objects"), std::nullopt);
  EXPECT_EQ(k.app.session.active()->doc->articles[2].items, (std::vector<doc::ItemId>{rect, other, third}));
  k.select({});
  k.step(2);
  // The same kind of click as before, now with nothing selected, so the button must be inert.
  k.click(kit::centre(k.find_all("Add")[0]));
  EXPECT_TRUE(runs().empty()) << "Add needs a selection";
  // Articles are deleted by name where bookmarks go by position, so the parameters differ from
  // those of the Bookmarks panel.
  delete_row(1, 3, "article.delete", R"({"name": "Empty"})");
  const auto& left = k.app.session.active()->doc->articles;
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].name, "Article 1");
  EXPECT_EQ(left[1].name, "50% ##x %s");
}

using LiquidPanel = Panel;

TEST_F(LiquidPanel, RuleConstraintsAndGuidesOfTheSelectionsPage) {
  open(liquid);
  EXPECT_FALSE(k.find("Liquid guides")) << "a page without guides";
  // The rectangle lies on the first page, and the command counts pages from one, hence [1].
  pick("Liquid Page Rule", "Guide-based");
  ran_once("liquid.pageRule", R"({"rule": "guideBased", "pages": [1]})");
  // Reads the rule anew at each call, as every command may leave the session with a changed
  // document.
  const auto rule = [&] { return k.app.session.active()->doc->spreads->at(0)->pages[0].liquid; };
  EXPECT_EQ(rule(), doc::LiquidRule::guide_based);
  // Not object-based: the constraints show off and send nothing.
  k.select({rect});
  k.step(2);
  const auto checked = [&](std::string_view name) { return node(k, name).value_or(ui::access::Node{}).selected; };
  // The page is guide-based here, so the object's constraints have no effect: they are drawn as
  // off and take no click.
  EXPECT_EQ(checked("Width"), false);
  ASSERT_TRUE(k.click("Width"));
  k.step(2);
  EXPECT_TRUE(runs().empty());
  pick("Liquid Page Rule", "Object-based");
  ran_once("liquid.pageRule", R"({"rule": "objectBased", "pages": [1]})");
  EXPECT_EQ(rule(), doc::LiquidRule::object_based);
  // An object without settings of its own resizes both ways and is pinned nowhere. The boxes must
  // show these defaults once the rule is object-based.
  EXPECT_EQ(checked("Width"), true) << "no settings: both resizes on";
  EXPECT_EQ(checked("Height"), true);
  EXPECT_EQ(checked("Top"), false);
  ASSERT_TRUE(k.click("Width"));
  k.step(2);
  // A click sends the one key it changes, and the engine fills in the rest, as the full comparison
  // below shows.
  ran_once("liquid.object", R"({"resizeWidth": false})");
  EXPECT_EQ(checked("Width"), false);
  ASSERT_TRUE(k.click("Right"));
  k.step(2);
  ran_once("liquid.object", R"({"pinRight": true})");
  EXPECT_EQ(k.app.session.active()->doc->item(rect)->extras->liquid,
            (doc::ObjectLiquid{.resize_width = false, .resize_height = true, .pin_right = true}));
  // Picking the rule shown runs it again.
  pick("Liquid Page Rule", "Object-based");
  ran_once("liquid.pageRule", R"({"rule": "objectBased", "pages": [1]})");
  // A rectangle has no fitting options.
  ASSERT_TRUE(k.click("Auto-Fit"));
  k.step(2);
  EXPECT_TRUE(runs().empty());
  // The guides are written straight into the document, without a command. `touch` then follows
  // before the next frame, so that the panel takes them up.
  doc::Document& d = k.app.session.active()->doc.make_mut();
  doc::Guide across, down;
  across.position = 36.0;
  down.orientation = doc::Orientation::vertical;
  down.position = 12.5;
  down.liquid = true;
  // The order decides the index sent later: the horizontal guide is 0 and the vertical one,
  // already liquid, is 1.
  d.spread_mut(0).pages[0].guides = {across, down};
  fake::touch(k.app.session);
  k.step(2);
  EXPECT_TRUE(k.find("Liquid guides"));
  EXPECT_EQ(checked("Vertical at 12.5"), true);
  ASSERT_TRUE(k.click("Horizontal at 36.0"));
  k.step(2);
  // Spread, page and guide are counted from zero here, unlike the pages of the rule command.
  ran_once("guide.liquid", R"({"spread": 0, "page": 0, "index": 0, "on": true})");
  EXPECT_TRUE(k.app.session.active()->doc->spreads->at(0)->pages[0].guides[0].liquid);
}

TEST(LiquidEmpty, WithoutADocumentOnlyTheHint) {
  // No document is opened on this kit, so the panel has to cope with a session that has none.
  kit::PanelKit k;
  k.body([&](ui::Area& area) { liquid(k.app, area); });
  k.step(2);
  EXPECT_NE(node(k, "No document."), std::nullopt);
  EXPECT_FALSE(k.find("Liquid Page Rule"));
}

using TagsPanel = Panel;

TEST_F(TagsPanel, NewTagTagAndUntagTextBeforeObjects) {
  // The second tag has a colour that is a word and not three numbers, and a name with characters
  // ImGui treats as special. It must still be listed and take clicks.
  fake::held().tags = {parse(R"({"name": "Head", "color": [255, 0, 0]})"), parse(R"({"name": "50% ##b", "color": "red"})")};
  open(tags);
  // Blanks do nothing and are kept.
  ASSERT_TRUE(k.enter("New tag", "   "));
  k.step(2);
  ASSERT_TRUE(k.click("New"));
  k.step(2);
  EXPECT_TRUE(runs().empty());
  ASSERT_TRUE(k.enter("New tag", "  Body "));
  k.step(2);
  ASSERT_TRUE(k.click("New"));
  ran_once("xml.newTag", R"({"name": "Body"})");
  k.step(2);
  EXPECT_TRUE(k.find("Body"));
  // A caret alone and no object: the tags are inert and there is no Untag.
  (void)k.text_frame({200, 36, 400, 136}, "Hello world");
  const std::uint64_t story = k.app.session.active()->selection.text->story.value;
  // Making the frame selected it, so the objects are cleared to leave the caret alone.
  k.app.session.active()->selection.items.clear();
  k.step(2);
  (void)runs();
  EXPECT_EQ(node(k, "Head").value_or(ui::access::Node{}).enabled, false);
  EXPECT_FALSE(k.find("Untag Selection"));
  ASSERT_TRUE(k.click("Head"));
  k.step(2);
  EXPECT_TRUE(runs().empty());
  k.select({rect});
  k.step(2);
  ASSERT_TRUE(k.click("50% ##b"));
  k.step(2);
  ran_once("xml.tag", R"({"tag": "50% ##b"})");
  // A range with objects selected tags the text.
  ASSERT_TRUE(k.app.run("text.select", Json{{"story", story}, {"anchor", 0}, {"focus", 5}}));
  // The objects are set directly on the selection, so the text range stays in place beside them.
  k.app.session.active()->selection.items = {rect};
  (void)k.take_runs();
  k.step(2);
  ASSERT_TRUE(k.click("Head"));
  k.step(2);
  // With both a range and an object selected, the command for text is the one that runs.
  ran_once("xml.tagText", R"({"tag": "Head"})");
  ASSERT_TRUE(k.click("Untag Selection"));
  k.step(2);
  // Removing a tag uses the same command with null for the tag, and a range again goes before
  // objects.
  ran_once("xml.tagText", R"({"tag": null})");
  ASSERT_TRUE(k.click("Show Tag Markers"));
  k.step(2);
  ran_once("view.tagMarkers", R"({"on": true})");
  EXPECT_TRUE(k.app.state.tag_markers);
}

TEST_F(TagsPanel, StructureRowsCutAndAskedOncePerRevisionAndTheDtdProblems) {
  // 39 letters and the "é" make the forty characters shown, 41 bytes in all. A cut by bytes would
  // split the "é" in two.
  const std::string long_text = std::string(39, 'x') + "\u00e9tail beyond";
  fake::held().structure = Json{{"root", "Story"},
                                {"elements", Json::array({Json{{"id", 7}, {"tag", "Head"}, {"text", long_text}}})}};
  open(tags);
  // The row is the element's depth as two blanks, its tag in angle brackets and the cut text.
  const std::string shown = "  <Head> " + std::string(39, 'x') + "\u00e9";
  EXPECT_NE(node(k, "Story"), std::nullopt);
  EXPECT_NE(node(k, shown), std::nullopt);
  const std::size_t asked = fake::held().structure_asked;
  k.step(5);
  EXPECT_EQ(fake::held().structure_asked, asked) << "kept while the document stays the same";
  ASSERT_TRUE(k.click(shown));
  k.step(2);
  // A click on a row selects the element by its id.
  ran_once("selection.set", R"({"ids": [7]})");
  EXPECT_EQ(node(k, "Validate").value_or(ui::access::Node{}).enabled, false) << "no DTD";
  EXPECT_FALSE(k.find("Delete DTD"));
  fake::held().dtd = true;
  fake::held().problems = {parse(R"({"path": "/Story/Head", "message": "not allowed"})")};
  fake::touch(k.app.session);
  k.step(2);
  ASSERT_TRUE(k.click("Validate"));
  k.step(2);
  // Each problem is shown as a warning sign, its path and its message.
  EXPECT_NE(node(k, "\u26a0 /Story/Head: not allowed"), std::nullopt);
  fake::held().problems.clear();
  ASSERT_TRUE(k.click("Validate"));
  k.step(2);
  EXPECT_NE(node(k, "The structure is valid."), std::nullopt);
  ASSERT_TRUE(k.click("Delete DTD"));
  k.step(2);
  // The verdict goes with the DTD it was based on, and Validate is inert again.
  EXPECT_EQ(node(k, "The structure is valid."), std::nullopt);
  EXPECT_EQ(node(k, "Validate").value_or(ui::access::Node{}).enabled, false);
  (void)runs();
  ASSERT_TRUE(k.click("Export XML\u2026"));
  k.step(2);
  const std::vector<kit::Ran> r = runs();
  ASSERT_FALSE(r.empty());
  // The first command is checked, not the count, as the export may lead to further commands.
  EXPECT_EQ(r[0].id, "app.exportXml");
}

/// The Tags panel with a scripted file question: each "Load DTD…" or "Import XML…" is answered
/// with a file of the test's own folder holding `text`.
struct TagsFiles : Panel {
  // The record is shared with the scripted host, so the test can queue answers after the host has
  // been moved into the dialogs.
  std::shared_ptr<native::ScriptedHost::Record> host = std::make_shared<native::ScriptedHost::Record>();
  void SetUp() override {
    Panel::SetUp();
    std::function<void()> wake = std::move(k.app.dialogs.wake);
    k.app.dialogs = native::Dialogs(std::make_unique<native::ScriptedHost>(host));
    k.app.dialogs.wake = std::move(wake);
    open(tags);
  }
  /// Clicks `button` and answers its question with a file named `name` holding `text`.
  void choose(std::string_view button, const std::string& name, std::string_view text) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
    std::ofstream(path, std::ios::binary) << text;
    // The answer is queued before the click, so it is ready when the question is shown. The file
    // is already closed, as its stream was a temporary.
    host->answers.push_back(native::answer::Paths{{path.string()}});
    ASSERT_TRUE(k.click(button));
    for (int i = 0; i < 3; ++i) {
      k.app.show_file_dialogs();
      k.app.take_dialog_answers();
      k.step(1);
    }
    k.step(2);
  }
  bool enabled(std::string_view name) {
    const std::optional<ui::access::Node> n = node(k, name);
    // A node that states nothing about being enabled counts as enabled. A missing node counts as
    // not enabled, so a check for true also proves that the control is there.
    return n && n->enabled.value_or(true);
  }
};

TEST_F(TagsFiles, ADtdAndAnXmlFileLoadAndValidateAndBadFilesSayWhyAndChangeNothing) {
  // The DTD asks for a `Story` holding exactly one `Head` and then any number of `Body` elements,
  // the last two with text.
  constexpr std::string_view dtd = "<!ELEMENT Story (Head, Body*)>\n<!ELEMENT Head (#PCDATA)>\n<!ELEMENT Body (#PCDATA)>\n";
  choose("Load DTD\u2026", "broken.dtd", "<!ELEMENT Story (Head,>");
  EXPECT_TRUE(k.app.state.status.starts_with("Load DTD: ")) << k.app.state.status;
  // The reader's wording is left open: it is enough that something follows the prefix.
  EXPECT_GT(k.app.state.status.size(), std::string_view("Load DTD: ").size()) << "the reader says why";
  EXPECT_FALSE(fake::held().dtd);
  EXPECT_FALSE(enabled("Validate")) << "no DTD loaded";
  EXPECT_FALSE(k.find("Delete DTD"));
  choose("Load DTD\u2026", "story.dtd", dtd);
  EXPECT_TRUE(enabled("Validate"));
  EXPECT_TRUE(k.find("Delete DTD"));

  // The status is cleared so that the next check cannot be met by the message left from the DTD.
  k.app.state.status.clear();
  choose("Import XML\u2026", "broken.xml", "<Story><Head>Title</Story");
  EXPECT_EQ(k.app.state.status, "Import XML: not well-formed XML");
  // "Root" is the name shown while no structure has been imported. The broken file must leave it
  // there.
  EXPECT_NE(node(k, "Root"), std::nullopt) << "no structure yet";
  choose("Import XML\u2026", "story.xml", "<Story><Head>Title</Head><Body>Words</Body></Story>");
  EXPECT_NE(node(k, "Story"), std::nullopt);
  EXPECT_NE(node(k, "  <Head> Title"), std::nullopt);
  EXPECT_NE(node(k, "  <Body> Words"), std::nullopt);
  ASSERT_TRUE(k.click("Validate"));
  k.step(2);
  EXPECT_NE(node(k, "The structure is valid."), std::nullopt);

  // A valid file the DTD refuses lists the problem; a broken one afterwards leaves it all standing.
  choose("Import XML\u2026", "headless.xml", "<Story><Body>Words</Body></Story>");
  ASSERT_TRUE(k.click("Validate"));
  k.step(2);
  EXPECT_EQ(node(k, "The structure is valid."), std::nullopt);
  bool warned = false;
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk)) warned |= n.label.starts_with("\u26a0 Story");
  EXPECT_TRUE(warned) << "the problem names the root's path";
  // A copy is taken while a structure and a DTD are both loaded, so the comparison shows that
  // neither of the two broken files replaced anything.
  const Json before = fake::held().structure;
  choose("Load DTD\u2026", "broken.dtd", "<!ELEMENT Story (Head,>");
  choose("Import XML\u2026", "broken.xml", "<Story><Head>Title</Story");
  EXPECT_EQ(fake::held().structure, before);
  EXPECT_EQ(fake::held().dtd_text, std::string(dtd)) << "the loaded DTD stays";
  EXPECT_NE(node(k, "  <Body> Words"), std::nullopt);
}

// Over the engine's own "xml" commands, without fakes, the panel draws its controls and reports
// nothing.
TEST(TagsEngine, OverTheEnginesCommandsThePanelDrawsItsControls) {
  kit::PanelKit k;
  k.open_swatch_document();
  k.body([&](ui::Area& area) { tags(k.app, area); });
  k.step(2);
  EXPECT_TRUE(k.find("New"));
  EXPECT_EQ(k.app.state.status, "");
}

}  // namespace
}  // namespace vt::app_ui::panels::interactive
