// The style panels: the list's grouping by the last "/", the selection's style read with its
// override counts, what a click sends on each panel; and on the panel kit, a row click applying
// the style to the caret's paragraph, Alt-click, double-click, the context menu's entries per
// style, the Move to Group field, the footer, each edit taken back by one undo, and right to left
// the labels standing at the right end.

#include <algorithm>
#include <cfloat>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/styles.h"
#include "app-ui/tests/panel_kit.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/session.h"
#include "ui/access.h"

namespace vt::app_ui::panels::styles {
namespace {

using Json = base::json::Value;

/// A listing as text: "name" for a style, "# group" for a header.
std::vector<std::string> shown(std::span<const std::string_view> names, Kind kind,
                               const std::function<bool(std::string_view)>& open = {}) {
  const Listing l = listing(names, kind, open);
  std::vector<std::string> out;
  // A line's index means two things: a header's points into the listing's groups, a style's into
  // the names passed in. Reading it without looking at `what` first would pick an unrelated
  // string.
  for (const Line& line : l.lines)
    out.push_back(line.what == Line::What::header ? "# " + std::string(l.groups[line.index])
                                                  : std::string(names[line.index]));
  return out;
}

// Ungrouped styles come first in document order, then the groups sorted by path. Heads is the
// first group met in the input, yet it is listed after A and A/B, which tells sorting from order
// of appearance.
TEST(StyleListing, GroupsByThePathBeforeTheLastSlash) {
  const std::vector<std::string_view> names{"[No Paragraph Style]", "[Basic Paragraph]", "Heads/Display", "Body",
                                            "A/B/C", "Heads/Body", "A/Z", "A/B/B"};
  using V = std::vector<std::string>;
  EXPECT_EQ(shown(names, Kind::paragraph),
            (V{"[Basic Paragraph]", "Body", "# A", "A/Z", "# A/B", "A/B/C", "A/B/B", "# Heads", "Heads/Display",
               "Heads/Body"}))
      << "A/B/C sits under A/B, never under A; members keep document order";
  // The same names go through the character kind here, so the only thing that changes is the rule
  // for the none-style: its first line is the very entry that the paragraph listing dropped.
  EXPECT_EQ(shown(names, Kind::character).front(), "[No Paragraph Style]")
      << "only the paragraph panel leaves its none-style out";
  const std::vector<std::string_view> chars{"[None]", "Em", "Heads/Run"};
  EXPECT_EQ(shown(chars, Kind::character), (V{"[None]", "Em", "# Heads", "Heads/Run"}));
  // The predicate is asked with the whole group path, so closing A/B hides A/B/C and A/B/B but
  // leaves A/Z in place under A.
  EXPECT_EQ(shown(names, Kind::paragraph, [](std::string_view g) { return g != "A/B"; }),
            (V{"[Basic Paragraph]", "Body", "# A", "A/Z", "# A/B", "# Heads", "Heads/Display", "Heads/Body"}))
      << "a closed group keeps its header alone";
  // The cut is at the last slash and either side may be empty. "/x" has an empty group, the same
  // answer as a name with no slash, and "x/" has an empty leaf.
  for (const auto& [name, group, leaf] : {std::tuple{"A/B/C", "A/B", "C"}, {"Plain", "", "Plain"}, {"/x", "", "x"},
                                          {"x/", "x", ""}}) {
    EXPECT_EQ(group_of(name), group) << name;
    EXPECT_EQ(leaf_of(name), leaf) << name;
  }
}

// The second member of the expected value says whether the selection departs from its style. It is
// one flag for the whole panel, however many overrides are counted.
TEST(StyleListing, TheCurrentStyleAndItsOverrides) {
  struct Case {
    const char* attrs;
    Kind kind;
    Current want;
  };
  // A missing count reads as zero, and a fraction or a string does not count as an override. A
  // null style name still lets the override flag be set. The character kind looks at
  // characterStyleOverrides alone, so charOverrides 4 leaves its flag off.
  const Case cases[] = {
      {R"({"paragraphStyle": "Body", "charOverrides": 0, "paraOverrides": 0})", Kind::paragraph, {"Body", false}},
      {R"({"paragraphStyle": "Body", "charOverrides": 0, "paraOverrides": 2})", Kind::paragraph, {"Body", true}},
      {R"({"paragraphStyle": "Body", "charOverrides": 1})", Kind::paragraph, {"Body", true}},
      {R"({"paragraphStyle": "Body", "charOverrides": 1.5, "paraOverrides": "3"})", Kind::paragraph, {"Body", false}},
      {R"({"paragraphStyle": null, "paraOverrides": 3})", Kind::paragraph, {std::nullopt, true}},
      {R"({"characterStyle": "Em", "characterStyleOverrides": 1, "charOverrides": 0})", Kind::character, {"Em", true}},
      {R"({"characterStyle": "Em", "charOverrides": 4})", Kind::character, {"Em", false}},
  };
  for (const Case& c : cases) EXPECT_EQ(current_of(Json::parse(c.attrs), c.kind), c.want) << c.attrs;
  // No attributes at all, as when nothing can be queried, must give the default value and not
  // fail.
  EXPECT_EQ(current_of(std::nullopt, Kind::paragraph), Current{});
}

TEST(StyleListing, AltClearsOverridesOnTheParagraphPanelOnly) {
  struct Case {
    Kind kind;
    bool alt;
    const char* command;
    Json params;
  };
  // The paragraph command carries clearOverrides even when it is false, so the parameters have one
  // shape for both clicks. The character command has no such member, and Alt makes no difference
  // to it.
  const Case cases[] = {
      {Kind::paragraph, false, "style.paragraph.apply", Json{{"name", "Body"}, {"clearOverrides", false}}},
      {Kind::paragraph, true, "style.paragraph.apply", Json{{"name", "Body"}, {"clearOverrides", true}}},
      {Kind::character, false, "style.character.apply", Json{{"name", "Body"}}},
      {Kind::character, true, "style.character.apply", Json{{"name", "Body"}}},
  };
  for (const Case& c : cases) {
    const Apply a = apply_of(c.kind, "Body", c.alt);
    EXPECT_EQ(a.command, c.command);
    EXPECT_EQ(a.params, c.params) << c.alt;
  }
}

}
// Draws the style list on the panel kit over a document with four paragraph styles and one
// character style. The body reads `kind` on each pass, so a test switches panels by setting the
// field and stepping the kit.
struct StylesPanel : ::testing::Test {
  kit::PanelKit k;
  Kind kind = Kind::paragraph;
  void SetUp() override {
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      ImGui::BeginChild("panel", {260, 560});
      list(k.app, area, kind);
      ImGui::EndChild();
      // The copy is refilled on each pass, after the list has drawn, so it holds one frame's
      // vertices. Without the clear, text from earlier frames, such as the labels of the previous
      // language, would be measured too.
      drawn.clear();
      for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->Active) drawn.insert(drawn.end(), w->DrawList->VtxBuffer.begin(), w->DrawList->VtxBuffer.end());
    });
    k.open_swatch_document();
    // Body stands both alone and under Heads, so the leaf label is ambiguous on purpose. A/B/C
    // gives a group whose path itself has a slash.
    for (const char* name : {"Body", "Heads/Display", "Heads/Body", "A/B/C"})
      EXPECT_TRUE(k.app.run("style.paragraph.create", Json{{"name", name}}));
    EXPECT_TRUE(k.app.run("style.character.create", Json{{"name", "Em"}}));
    k.text_frame({100, 100, 300, 200}, "Hello");
    // The frames let the panel draw the finished document. The log is then emptied, so that the
    // commands of this setup are not counted as a test's own.
    k.step(2);
    (void)k.take_runs();
  }
  /// Every window's vertices of the last pass.
  std::vector<ImDrawVert> drawn;
  /// The left and right ends of the glyphs drawn inside `r` (none for no text).
  std::optional<std::pair<float, float>> glyphs_in(ui::Rect r) const {
    // ImGui gives solid fills the texture coordinate of its white pixel. Skipping those vertices
    // leaves out row backgrounds and selection bars, which would otherwise stretch the measured
    // extent to the full row.
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    // The bounds start crossed, and the first glyph vertex inside the rectangle uncrosses them. If
    // they are still crossed after the loop, nothing was found.
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const ImDrawVert& v : drawn)
      if ((v.uv.x != white.x || v.uv.y != white.y) && v.pos.x >= r.min.x && v.pos.x <= r.max.x && v.pos.y >= r.min.y &&
          v.pos.y <= r.max.y) {
        lo = std::min(lo, v.pos.x);
        hi = std::max(hi, v.pos.x);
      }
    if (lo > hi) return std::nullopt;
    return std::pair{lo, hi};
  }
  Json attrs() { return *k.app.session.execute("type.selectionAttrs", Json::object()); }
  // Taking the runs empties the log, so commands with other ids are lost as well. Call this once
  // per action and keep the result if it is checked more than once.
  std::vector<kit::Ran> only(const char* id) {
    std::vector<kit::Ran> out;
    for (kit::Ran& r : k.take_runs())
      if (r.id == id) out.push_back(std::move(r));
    return out;
  }
  // Nodes with the right label but no selected state are passed over, so a plain label with a
  // style's name does not hide its row. No value means that no selectable node has the name, which
  // differs from false.
  std::optional<bool> selected(std::string_view name) {
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.label == name && n.selected) return *n.selected;
    return std::nullopt;
  }
};

namespace {
TEST_F(StylesPanel, AClickAppliesTheStyleToTheCaretsParagraph) {
  EXPECT_EQ(attrs()["paragraphStyle"], "[Basic Paragraph]");
  EXPECT_TRUE(k.find("[Basic Paragraph]"));
  EXPECT_EQ(selected("[Basic Paragraph]"), true);
  EXPECT_EQ(selected("Body"), false);
  // Group headers show the whole path, as in "A/B", while styles inside a group show only the
  // leaf, as in "Display" and "C".
  for (const char* header : {"Heads", "A/B", "Display", "C"}) EXPECT_TRUE(k.find(header)) << header;
  EXPECT_FALSE(k.find("[No Paragraph Style]"));
  // "Body" is both an ungrouped style and Heads/Body's row; the first is the ungrouped one.
  ASSERT_TRUE(k.click("Display"));
  std::vector<kit::Ran> runs = only("style.paragraph.apply");
  ASSERT_EQ(runs.size(), 1u);
  // The row is labelled with the leaf, but the command must get the full name. "Display" alone
  // would not identify Heads/Display.
  EXPECT_EQ(runs[0].params, (Json{{"name", "Heads/Display"}, {"clearOverrides", false}}));
  EXPECT_EQ(attrs()["paragraphStyle"], "Heads/Display");
  k.step(2);
  EXPECT_EQ(selected("Display"), true) << "the applied style is marked on the next frame";
  // A local override puts "+" on the current row and the status, and Alt-click clears it.
  ASSERT_TRUE(k.app.run("type.para", Json{{"attrs", {{"spaceBefore", 7}}}}));
  k.step(2);
  // The plus sign is part of the drawn label, so the row has to be looked up as "Display+" while
  // an override exists. Body is checked as well, to show that rows other than the current one stay
  // unmarked.
  EXPECT_TRUE(k.find("Display+"));
  EXPECT_FALSE(k.find("Body+"));
  (void)k.take_runs();
  k.step(30);  // past the double-click time, so this is a click of its own
  k.click(kit::centre(*k.find("Display+")), 0, {.alt = true});
  runs = only("style.paragraph.apply");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"name", "Heads/Display"}, {"clearOverrides", true}}));
  k.step(2);
  EXPECT_TRUE(k.find("Display"));
  // The label losing its plus sign shows that the overrides were really cleared in the engine,
  // beyond the command having been sent with the right flag.
  EXPECT_FALSE(k.find("Display+"));
  EXPECT_TRUE(k.find("Alt-click clears overrides"));
}

TEST_F(StylesPanel, RightToLeftTheLabelsStandAtTheRightEnd) {
  // English runs through the same checks as the control, so a measurement that passed for any
  // layout would fail in one of the two languages.
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    const bool arabic = std::string_view(language) == "ar";
    k.app.state.language = language;
    k.step(2);
    // The status label first, then the rows: a style, a grouped style and a group header. The
    // panel's child spans x 10 to 270.
    const std::string basic(i18n::style_name(language, "[Basic Paragraph]"));
    const std::vector<ui::Rect> both = k.find_all(basic);
    ASSERT_EQ(both.size(), 2u);
    // Both expected edges lie 4 inside the child: 270 - 4 = 266 for the right end and 10 + 4 = 14
    // for the left. The status label's own rectangle is compared here, while the rows below need
    // their glyphs measured.
    if (arabic)
      EXPECT_NEAR(both[0].max.x, 266.0f, 1.0f);
    else
      EXPECT_NEAR(both[0].min.x, 14.0f, 1.0f);
    const std::optional<ui::Rect> display = k.find("Display"), heads = k.find("Heads");
    ASSERT_TRUE(display && heads);
    // A row's rectangle is wider than its text, so its edges do not tell where the label stands.
    // The glyph vertices inside it do.
    for (const auto& [name, row] : {std::pair{basic, both[1]}, std::pair{std::string("Display"), *display},
                                    std::pair{std::string("Heads"), *heads}}) {
      SCOPED_TRACE(name);
      const std::optional<std::pair<float, float>> glyphs = glyphs_in(row);
      ASSERT_TRUE(glyphs);
      const float middle = (row.min.x + row.max.x) / 2.0f;
      // Two bounds are needed. The text must lie wholly in its half of the row, and its outer end
      // must come within 30 of the row's edge, so centred text fails as well.
      if (arabic) {
        EXPECT_GT(glyphs->first, middle);
        EXPECT_GT(glyphs->second, row.max.x - 30.0f);
      } else {
        EXPECT_LT(glyphs->second, middle);
        EXPECT_LT(glyphs->first, row.min.x + 30.0f);
      }
    }
  }
}

TEST_F(StylesPanel, TheCharacterPanelSendsTheNameAloneAndPromisesNoAltClick) {
  kind = Kind::character;
  k.step(2);
  EXPECT_TRUE(k.find("[None]"));
  EXPECT_FALSE(k.find("Alt-click clears overrides"));
  // Alt is held on purpose: the parameters checked below must be the same as for a plain click.
  k.click(kit::centre(*k.find("Em")), 0, {.alt = true});
  const std::vector<kit::Ran> runs = only("style.character.apply");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"name", "Em"}}));
  ASSERT_TRUE(runs[0].outcome.has_value()) << runs[0].outcome.error();
}

TEST_F(StylesPanel, ADoubleClickOpensTheOptionsWithoutApplying) {
  ASSERT_TRUE(k.double_click("Body"));
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "paragraphStyleOptions");
  // The label "Body" matches two rows, and the click goes to the first, the ungrouped style. The
  // dialog must therefore name "Body" and not "Heads/Body".
  EXPECT_EQ(k.app.dialog->fields["name"], "Body");
  EXPECT_EQ(only("style.paragraph.apply").size(), 1u) << "the first click applies; the second press does not";
  kind = Kind::character;
  // The first dialog has to be dropped here, or the final check would find it still open and say
  // nothing about the none-style.
  k.app.dialog.reset();
  k.step(2);
  ASSERT_TRUE(k.double_click("[None]"));
  EXPECT_FALSE(k.app.dialog) << "the none-style has no options";
}

TEST_F(StylesPanel, TheContextMenuOffersWhatTheStyleAllows) {
  struct Case {
    const char* row;
    std::vector<const char*> shown, hidden;
  };
  // The built-in style can be neither moved nor deleted. It is also the style of the caret's
  // paragraph, and its menu has the Redefine and Break Link entries, which the menu of Display,
  // not applied there, lacks.
  const Case cases[] = {
      {"[Basic Paragraph]",
       {"Edit \"[Basic Paragraph]\"…", "Apply \"[Basic Paragraph]\"", "Redefine Style",
        "Apply \"[Basic Paragraph]\", Clear Overrides", "Break Link to Style"},
       {"Move to Group", "Delete Paragraph Style…"}},
      {"Display", {"Edit \"Display\"…", "Move to Group", "Delete Paragraph Style…"}, {"Redefine Style", "Break Link to Style"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_FALSE(k.find_all(c.row).empty());
    k.click(kit::centre(k.find_all(c.row).back()), 1);  // the row, after the status line
    for (const char* name : c.shown) EXPECT_TRUE(k.find(name)) << name;
    for (const char* name : c.hidden) EXPECT_FALSE(k.find(name)) << name;
    // If the menu stayed open, its entries would still be found while the next row is checked, and
    // the hidden list could not be trusted.
    k.click(ui::Vec2{700, 500});  // outside: the menu closes
  }
  ASSERT_TRUE(k.click("Display", 1));
  ASSERT_TRUE(k.click("Delete Paragraph Style…"));
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "deleteParagraphStyle");
  // The menu entries use the leaf label, but the dialog is handed the full name, which is what
  // tells styles with equal leaves apart.
  EXPECT_EQ(k.app.dialog->fields["name"], "Heads/Display");
}

TEST_F(StylesPanel, MoveToGroupOffersOtherGroupsAndTakesANewOneOnEnter) {
  ASSERT_TRUE(k.click("Display", 1));
  k.hover(kit::centre(*k.find("Move to Group")));
  EXPECT_TRUE(k.find("[No Group]"));
  EXPECT_TRUE(k.find("A/B"));
  EXPECT_EQ(k.find_all("Heads").size(), 1u) << "its own group is not offered, only the header shows";
  ASSERT_TRUE(k.click("New group…"));
  // The blanks around the name are typed on purpose: the command below must carry "Titles" without
  // them.
  k.type("  Titles ");
  k.key("Enter");
  k.step(2);
  std::vector<kit::Ran> runs = only("style.group");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"kind", "paragraph"}, {"names", Json::array({"Heads/Display"})}, {"group", "Titles"}}));
  ASSERT_TRUE(runs[0].outcome.has_value()) << runs[0].outcome.error();
  EXPECT_TRUE(k.find("Titles")) << "the renamed style shows under its new group";
  // The field starts empty the next time, and an ungrouped style is offered no "[No Group]".
  ASSERT_TRUE(k.click("Body", 1));
  k.hover(kit::centre(*k.find("Move to Group")));
  EXPECT_FALSE(k.find("[No Group]"));
  EXPECT_TRUE(k.find("Titles"));
  ASSERT_TRUE(k.click("New group…"));
  k.key("Enter");
  k.step(2);
  EXPECT_TRUE(only("style.group").empty()) << "an empty field moves nothing";
  // Each edit here is one undo step.
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  const doc::Document& doc = *std::as_const(k.app.session).active()->doc;
  EXPECT_TRUE(std::ranges::any_of(doc.styles->paragraph.items(), [](const auto& s) { return s.name == "Heads/Display"; }));
}

TEST_F(StylesPanel, TheFooterCreatesFromTheSelectionAndLoads) {
  ASSERT_TRUE(k.click("Create New Style from Selection"));
  std::vector<kit::Ran> runs = only("style.paragraph.create");
  ASSERT_EQ(runs.size(), 1u);
  // The document has no style called "Paragraph Style 1" yet, so the suggested name starts at 1.
  // The selection is passed as a flag, leaving the engine to read its attributes.
  EXPECT_EQ(runs[0].params, (Json{{"name", "Paragraph Style 1"}, {"fromSelection", true}}));
  ASSERT_TRUE(runs[0].outcome.has_value());
  k.step(2);
  EXPECT_TRUE(k.find("Paragraph Style 1")) << "the new style shows on the next frame";
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  k.step(2);
  EXPECT_FALSE(k.find("Paragraph Style 1"));
  // The footer's menu button has only this symbol as its label, so the test finds it by that
  // character.
  ASSERT_TRUE(k.click("\u2630"));
  EXPECT_TRUE(k.find("Load Paragraph Styles…"));
  ASSERT_TRUE(k.click("Load All Text Styles…"));
  EXPECT_EQ(only("app.loadTextStyles").size(), 1u);
}

}  // namespace
}  // namespace vt::app_ui::panels::styles
