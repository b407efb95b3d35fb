// The paragraph sections of the style dialogs: the Tabs section's edits against the engine's tab
// list and against the tab commands, the rules' enabling and clamps with the standalone dialog's
// single "type.para", border and shading key rows and linked corners, keep and span clamps, the
// line options; and each section edited, confirmed into the style and read back on reopening.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/style/open.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/dialogs/style/para_sections.h"
#include "app-ui/dialogs/style/rules_host.h"
#include "app-ui/dialogs/bodies.h"
#include "app-ui/tests/panel_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/session.h"
#include "ui/access.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/cmd/text/caret.h"
#include "render/renderer.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;
using Kind = panels::tabs::RulerEdit::Kind;

// Reduces a tab list to its positions in list order, so one comparison shows both the values an
// edit left and where it sorted them.
Json positions(const engine::cmd::tabs::TabList& list) {
  Json out = Json::array();
  for (const doc::TabStop& s : list) out.push_back(s.position);
  return out;
}

// [SECTION] Pure parts

TEST(TabsEdits, EachGestureIsOneListOperationAndTheWriteBackFollowsItsResult) {
  // The dialog's fields hold the whole state of the section: tabs_frame reads stops, selection and
  // remembered alignment from them over `base`, and store_tabs writes an edit's result back. That
  // is why `f` is read anew between edits; an old frame would hand the next edit an old list or
  // selection.
  Dialog d{.id = std::string(k_paragraph_dialog)};
  const Json base{{"tabs", Json::array({Json{{"position", 144.0}, {"align", "right"}}})}};
  TabsFrame f = tabs_frame(d, base);
  ASSERT_EQ(f.stops.size(), 1u) << "the base's list shows while no field is written";
  EXPECT_FALSE(f.selected);

  // Typing 36 with no stop selected adds one with the remembered alignment and selects it.
  f.align = doc::TabAlign::center;
  // Stops are kept in order of position, so 36 lands in front of the base's 144 and the selection
  // is index 0. The edit also carries the base's stop into the written list, which is why both
  // show on the next read.
  store_tabs(d, f, tab_position_entered(f, 36.0));
  EXPECT_EQ(d.fields["tabsSelected"], Json(0));
  EXPECT_EQ(d.fields["tabsAlign"], Json("center"));
  f = tabs_frame(d, base);
  EXPECT_EQ(positions(f.stops), (Json{36.0, 144.0}));
  EXPECT_EQ(f.stops[0].align, doc::TabAlign::center);
  // 72 next moves it; the selection follows the stop's new index.
  store_tabs(d, f, tab_position_entered(f, 72.0));
  f = tabs_frame(d, base);
  EXPECT_EQ(positions(f.stops), (Json{72.0, 144.0}));
  EXPECT_EQ(f.selected, 0u);
  // A ruler click within 0.01 pt of a stop replaces it and selects it.
  f.selected.reset();
  // 144.005 is 0.005 from the stop at 144, so the list keeps two stops instead of gaining a third.
  // The selection was cleared just before, so index 1 can have come from nothing but the click.
  store_tabs(d, f, tab_ruler_edit(f, d, {.kind = Kind::add, .value = 144.005}));
  f = tabs_frame(d, base);
  EXPECT_EQ(f.stops.size(), 2u);
  EXPECT_EQ(f.selected, 1u);
  EXPECT_NEAR(f.stops[1].position, 144.005, 1e-12);
  EXPECT_EQ(f.stops[1].align, doc::TabAlign::center) << "the new stop replaced the right-aligned one";
  // "char" without an align-on text gets "."; Align On then takes one character.
  store_tabs(d, f, tab_align_clicked(f, doc::TabAlign::character));
  f = tabs_frame(d, base);
  EXPECT_EQ(f.stops[1].align_on, ".");
  store_tabs(d, f, tab_align_on_committed(f, ","));
  f = tabs_frame(d, base);
  EXPECT_EQ(f.stops[1].align_on, ",");
  // A leader of eight is taken, nine refused into "status", the list as it was.
  store_tabs(d, f, tab_leader_committed(f, "........"));
  f = tabs_frame(d, base);
  EXPECT_EQ(f.stops[1].leader, "........");
  // A copy of the whole list from before the refused leader, so the comparison shows that a
  // refusal writes a status and leaves every stop alone.
  const Json before = d.fields["p.tabs"];
  store_tabs(d, f, tab_leader_committed(f, "........."));
  EXPECT_EQ(d.fields["p.tabs"], before);
  EXPECT_EQ(d.s("status"), "invalid parameters for `tabs`: `leader`: at most 8 printable characters");
  // The next successful edit removes it; dragged off the ruler, the stop goes and nothing is selected.
  f = tabs_frame(d, base);
  store_tabs(d, f, tab_ruler_edit(f, d, {.kind = Kind::remove, .index = 1}));
  EXPECT_FALSE(d.field("status"));
  // Nothing selected is written as an explicit null, not by erasing the field.
  EXPECT_EQ(d.fields["tabsSelected"], Json(nullptr));
  // An index gone is the engine's error; an indent marker writes its field and no list.
  f = tabs_frame(d, base);
  // Removing index 1 left a single stop at 72, so index 5 is past the end and the move is refused
  // with a status.
  store_tabs(d, f, tab_ruler_edit(f, d, {.kind = Kind::move, .index = 5, .value = 10.0}));
  EXPECT_EQ(d.s("status"), "no tab stop 5");
  store_tabs(d, f, tab_ruler_edit(f, d, {.kind = Kind::indent, .value = 18.0, .indent = panels::tabs::Indent::first_line}));
  EXPECT_EQ(d.fields["p.firstLineIndent"], Json(18.0));
  // Clear All writes an empty array, not an absent field.
  store_tabs(d, f, tab_clear_all(f));
  // The empty array matters because an absent "p.tabs" lets the base's list show through, as at
  // the start of this test; the base's stop at 144 would come back.
  EXPECT_EQ(d.fields["p.tabs"], Json::array());
  // A selection past the end, an unreadable list and alignment read as nothing.
  d.fields["tabsSelected"] = 3;
  // Each bad value falls back on its own: index 3 to no selection, "diagonal" to left, and the
  // list with a text position to no stops. The unreadable list still counts as written, so the
  // base's stop does not show in its place.
  d.fields["tabsAlign"] = "diagonal";
  d.fields["p.tabs"] = Json::array({Json{{"position", "x"}}});
  f = tabs_frame(d, base);
  EXPECT_TRUE(f.stops.empty());
  EXPECT_FALSE(f.selected);
  EXPECT_EQ(f.align, doc::TabAlign::left);
}

TEST(TabsEdits, TheListHoldsAtMostAHundredStops) {
  Dialog d{.id = std::string(k_paragraph_dialog)};
  TabsFrame f;
  // The edits work on `f.stops` in place, so this loop fills one frame with the positions 0, 10,
  // 20 up to 990 and has no need to store and reread between them.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(tab_position_entered(f, 10.0 * i)->has_value()) << i;
  // 5 lies between the stops at 0 and 10 and is not close enough to replace either, so it would be
  // the 101st stop. A position that matched a stop would not test the limit.
  store_tabs(d, f, tab_position_entered(f, 5.0));
  EXPECT_EQ(d.s("status"), "a paragraph holds at most 100 tab stops");
  EXPECT_EQ(f.stops.size(), 100u);
}

TEST(RulesEdits, TheShownRuleIsTheBaseWithTheEditsOverItAndEnablesFollowIt) {
  Dialog d{.id = std::string(k_rules_dialog)};
  const Json base{{"ruleAbove", {{"on", true}, {"weight", 2.0}, {"color", "Black"}}}, {"ruleBelow", 3}};
  // The standalone rules dialog names its fields without a prefix, which is the "" passed to
  // assembled_rule. The style dialogs put "p." in front of the same names.
  d.fields["ruleAbove.weight"] = 4.0;
  d.fields["p.ruleAbove.tint"] = 0.5;  // another prefix: not this dialog's
  // The edit replaces the one member it names, weight 2 becoming 4, and the base's other members
  // stay.
  EXPECT_EQ(assembled_rule(d, "", base, "ruleAbove"), (Json{{"on", true}, {"weight", 4.0}, {"color", "Black"}}));
  EXPECT_EQ(assembled_rule(d, "", base, "ruleBelow"), Json::object()) << "a base rule that is no object";
  // With no "rule" field the rule above is the one shown.
  EXPECT_EQ(shown_rule(d), "ruleAbove");
  d.fields["rule"] = "ruleBelow";
  EXPECT_EQ(shown_rule(d), "ruleBelow");

  // One rule as assembled, and whether its settings, its gap colour and its gap tint can be
  // edited.
  struct Case {
    Json rule;
    bool settings, gap_color, gap_tint;
  };
  // The settings follow "on" alone. The gap colour needs a type object whose kind is not solid,
  // and the gap tint needs a named gap colour besides, so a missing colour and "[None]" both leave
  // it disabled. A type given as the bare string "dashed" has no kind to read and enables neither.
  const Case cases[] = {
      {Json::object(), false, false, false},
      {Json{{"on", true}}, true, false, false},
      {Json{{"on", true}, {"type", {{"kind", "solid"}}}, {"gapColor", "Black"}}, true, false, false},
      {Json{{"on", true}, {"type", {{"kind", "dotted"}}}}, true, true, false},
      {Json{{"on", true}, {"type", {{"kind", "dotted"}}}, {"gapColor", "[None]"}}, true, true, false},
      {Json{{"on", true}, {"type", {{"kind", "dashed"}}}, {"gapColor", "Black"}}, true, true, true},
      {Json{{"on", true}, {"type", "dashed"}, {"gapColor", "Black"}}, true, false, false},
      // Rule On off disables the settings but keeps them.
      {Json{{"on", false}, {"type", {{"kind", "wavy"}}}, {"gapColor", "Black"}}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule.dump());
    const RuleEnables e = rule_enables(c.rule);
    EXPECT_EQ(e.settings, c.settings);
    EXPECT_EQ(e.gap_color, c.gap_color);
    EXPECT_EQ(e.gap_tint, c.gap_tint);
  }
}

TEST(RulesEdits, WeightsAndTintsAreLimitedOnBothSides) {
  // Typed weight against stored weight: the range is 0 to 1000 with both ends allowed, and a
  // fraction such as 999.5 is kept, not rounded.
  const std::pair<double, double> weights[] = {{1500, 1000}, {1000, 1000}, {999.5, 999.5}, {-3, 0}, {0, 0}};
  for (const auto& [typed, stored] : weights) EXPECT_EQ(rule_weight(typed), stored) << typed;
  // NaN fails every comparison, so a plain clamp would let it through into the document; it has to
  // come out as 0.
  EXPECT_EQ(rule_weight(std::numeric_limits<double>::quiet_NaN()), 0.0);
  // Tints are typed in percent and stored as a fraction, so 40 becomes 0.4 and 150 is held at 1.
  const std::pair<double, double> tints[] = {{150, 1}, {100, 1}, {40, 0.4}, {-20, 0}, {0, 0}};
  for (const auto& [typed, stored] : tints) EXPECT_DOUBLE_EQ(tint_fraction(typed), stored) << typed;
  EXPECT_EQ(tint_fraction(std::numeric_limits<double>::infinity()), 1.0);
  ASSERT_EQ(rule_types().size(), 11u);
  // A dashed rule carries its own pattern of 12 and 4, unlike a dashed border, whose pattern is
  // stored empty.
  EXPECT_EQ(rule_type_value("dashed"), (Json{{"kind", "dashed"}, {"pattern", {12, 4}}}));
  EXPECT_EQ(rule_type_value("wavy"), (Json{{"kind", "wavy"}}));
}

TEST(BorderEdits, KeyRowsCornersAndTypes) {
  // One function serves both sections: true gives the border's keys, false the shading's, which
  // include no key for a type.
  const std::vector<std::string> border = border_keys(true), shading = border_keys(false);
  EXPECT_EQ(border_rows().size(), 18u);
  EXPECT_EQ(border.size(), 16u);
  EXPECT_EQ(shading, (std::vector<std::string>{"shadingOn", "shadingColor", "shadingTint", "shadingCorners",
                                               "shadingOffsets", "shadingTop", "shadingBottom", "shadingWidth",
                                               "shadingClip", "shadingNonprinting"}));
  // Every key is a paragraph attribute the engine reads.
  for (const auto* keys : {&border, &shading})
    for (const std::string& key : *keys) {
      // Keys with one of these endings take a boolean, so setting true can be tried on a fresh set
      // of attributes. The other keys take values of different shapes, so for them the test looks
      // for the name in the serialized defaults. Either way a misspelt key fails here.
      doc::ParaAttrs attrs;
      const Json sample = key.ends_with("On") || key.ends_with("Splits") || key.ends_with("Merge") ||
                                  key.ends_with("Clip") || key.ends_with("Nonprinting")
                              ? Json(true)
                              : Json(nullptr);
      if (!sample.is_null()) EXPECT_TRUE(attrs.set_json(key, sample)) << key;
      else EXPECT_TRUE(doc::ParaProps{}.serialize().contains(key)) << key;
    }

  // No type, the solid kind and a kind that is not a string all leave the gap disabled.
  EXPECT_FALSE(border_gap_enabled(std::nullopt));
  EXPECT_FALSE(border_gap_enabled(Json{{"kind", "solid"}}));
  EXPECT_FALSE(border_gap_enabled(Json{{"kind", 3}}));
  EXPECT_TRUE(border_gap_enabled(Json{{"kind", "dashed"}, {"pattern", Json::array()}}));
  const std::vector<BorderType> types = border_types(nullptr);
  ASSERT_EQ(types.size(), 11u);
  // The order of the entries is the order of the combo's rows: the dialog test further down picks
  // row 1 and expects this same value.
  EXPECT_EQ(types[1].value, (Json{{"kind", "dashed"}, {"pattern", Json::array()}}));
  // A document stroke style named like a built-in kind is its own entry after them.
  doc::Document document;
  // The style takes the label of a built-in kind on purpose. The two entries read alike in the
  // list, so the stored value has to tell them apart: kind "style" with the style's name here,
  // kind "dashed" for the built-in one.
  document.stroke_styles.push_back({"Dashed", doc::StrokeType{doc::StrokeType::Dotted{}}});
  const std::vector<BorderType> with_style = border_types(&document);
  ASSERT_EQ(with_style.size(), 12u);
  EXPECT_EQ(with_style.back().label, "Dashed");
  EXPECT_EQ(with_style.back().value, (Json{{"kind", "style"}, {"name", "Dashed"}}));

  // Linked, a change goes to all four; unlinked to one; the link field wins over equality.
  Dialog d;
  // An unreadable value gives four equal corners, not an error. With no link field set, equality
  // decides, so they count as linked.
  Corners c = corners_of(Json("nonsense"));
  EXPECT_TRUE(corners_linked(d, "borderCorners", c));
  const geom::Corner six{geom::CornerShape::rounded, 6.0};
  // The changed corner is index 3, the last, so the equal results show that the change also
  // reaches the corners before it.
  c = edit_corner(c, 3, six, true);
  for (const geom::Corner& k : c) EXPECT_EQ(k, six);
  // The four corners are still equal at this point, so the false result can come from the link
  // field alone.
  d.fields["_linked.borderCorners"] = false;
  EXPECT_FALSE(corners_linked(d, "borderCorners", c));
  c = edit_corner(c, 1, geom::Corner{geom::CornerShape::bevel, 2.0}, false);
  EXPECT_EQ(c[1].shape, geom::CornerShape::bevel);
  EXPECT_EQ(c[0], six);
  // With the field gone equality decides again. Corner 1 is now a bevel of 2 beside three rounded
  // corners of 6, so the corners read as unlinked.
  d.fields.erase("_linked.borderCorners");
  EXPECT_FALSE(corners_linked(d, "borderCorners", c));
  // The JSON form has to give back the same four corners, or an edit would change the other
  // corners when the field is read again.
  EXPECT_EQ(corners_of(corners_value(c)), c);
  EXPECT_EQ(corner_shape_order().front(), geom::CornerShape::none);
  EXPECT_EQ(corner_shape_order().back(), geom::CornerShape::rounded);
}

TEST(KeepAndSpanEdits, EnablingRulesAndClamps) {
  // `radios` is the choice between all lines and the paragraph's ends; `ends` is the pair of line
  // counts that belongs to the second choice.
  struct Case {
    Json fields;
    bool radios, ends;
  };
  // The radios follow Keep Lines Together. The counts need it too, and need "all lines" to be off
  // or absent, so the third case enables the radios but not the counts.
  const Case cases[] = {
      {Json::object(), false, false},
      {Json{{"p.keepLinesTogether", true}}, true, true},
      {Json{{"p.keepLinesTogether", true}, {"p.keepAllLines", true}}, true, false},
      {Json{{"p.keepLinesTogether", false}, {"p.keepAllLines", false}}, false, false},
  };
  for (const Case& c : cases) {
    Dialog d;
    d.fields = c.fields;
    const KeepEnables e = keep_enables(d, Json::object());
    EXPECT_EQ(e.radios, c.radios) << c.fields.dump();
    EXPECT_EQ(e.ends, c.ends) << c.fields.dump();
  }
  // Entries are rounded to the nearest whole number and then limited: 2.6 gives 3 and 7 gives 5.
  // The lower bound is passed in because it differs: keep with next may be 0, while the line
  // counts start at 1.
  EXPECT_EQ(count_value(7, 0, k_keep_next_max), 5u);
  EXPECT_EQ(count_value(2.6, 0, k_keep_next_max), 3u);
  EXPECT_EQ(count_value(0, k_keep_lines_min, k_keep_lines_max), 1u);
  EXPECT_EQ(count_value(80, k_keep_lines_min, k_keep_lines_max), 50u);

  // A split has 2 to 20 columns. 3.5 rounds up to 4, and 1 and -7 are raised to 2.
  const std::pair<double, std::uint32_t> splits[] = {{25, 20}, {20, 20}, {1, 2}, {2, 2}, {-7, 2}, {3.5, 4}};
  for (const auto& [typed, stored] : splits) EXPECT_EQ(split_count(typed), stored) << typed;
  EXPECT_EQ(split_count(std::numeric_limits<double>::quiet_NaN()), 2u);
  using K = doc::SpanColumnsKind;
  // Changing the kind starts from that kind's default, 0 for a span and 2 for a split. Choosing
  // the kind already set keeps its count, so clicking "span" again on a span of 4 loses nothing.
  EXPECT_EQ(span_kind_chosen(doc::SpanColumns::single(), K::span), doc::SpanColumns::span(0));
  EXPECT_EQ(span_kind_chosen(doc::SpanColumns::single(), K::split), doc::SpanColumns::split(2));
  EXPECT_EQ(span_kind_chosen(doc::SpanColumns::span(4), K::span), doc::SpanColumns::span(4));
  EXPECT_EQ(span_kind_chosen(doc::SpanColumns::split(5), K::single), doc::SpanColumns::single());
  Dialog d;
  // A value that is no span object reads as a single column, so the section can still be drawn.
  d.fields["p.spanColumns"] = "two";
  EXPECT_EQ(span_of(d, Json::object()), doc::SpanColumns::single());
  d.fields["p.spanColumns"] = span_value(doc::SpanColumns::split(3));
  EXPECT_EQ(span_of(d, Json::object()), doc::SpanColumns::split(3));
}

// [SECTION] In the dialog over a real session

struct ParaSections : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override {
    connect_para_sections();
    k.open_swatch_document();
    // Runs for each frame and draws whichever dialog is open. The two style dialogs go through
    // their own options functions; any other, such as the standalone rules dialog, goes through
    // draw_body. The check for an open dialog comes first because the lines after it dereference
    // it.
    k.body([this](ui::Area& a) {
      if (!k.app.dialog) return;
      if (k.app.dialog->id == k_paragraph_dialog) paragraph_style_options(k.app, a.context, *k.app.dialog);
      else if (k.app.dialog->id == k_character_dialog) character_style_options(k.app, a.context, *k.app.dialog);
      else {
        BodyArea area{};
        Action action{};
        draw_body(k.app, a.context, *k.app.dialog, area, action);
      }
    });
  }
  // Dereferences the open dialog, so a dialog must be open. The tests call it again at each use
  // because opening another dialog can replace the one a kept reference points to.
  Dialog& d() { return *k.app.dialog; }
  // Goes through the active session at each call, so a lookup after a confirm sees the document as
  // it is then.
  const doc::Styles& styles() { return *k.app.session.active()->doc->styles; }
  // The section is chosen after opening, by its field, and the frames that follow draw it, so that
  // place() finds the section's controls. A failed ASSERT returns from this helper but not from
  // the test that called it.
  void open(std::string_view name, std::string_view section) {
    open_style_options(k.app, true, name);
    ASSERT_TRUE(k.app.dialog);
    d().fields["section"] = std::string(section);
    k.step(3);
  }
  // Looks up the rectangle that the drawn controls left in the toolkit's temporary memory. The
  // answer is nothing for a control that was not drawn, which the tests also use to show that a
  // row is missing.
  std::optional<ui::Rect> place(std::string_view id) {
    if (const auto* all = k.harness.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
      for (const control::ShownField& f : *all)
        if (f.id == id) return f.rect;
    return std::nullopt;
  }
  // Clicks the centre of the control and draws two frames so the click takes effect. It succeeds
  // when the control is shown, enabled or not; takes_text relies on that for disabled fields.
  bool press(std::string_view id) {
    const std::optional<ui::Rect> r = place(id);
    EXPECT_TRUE(r) << id << " is not shown";
    if (!r) return false;
    k.click(kit::centre(*r));
    k.step(2);
    return true;
  }
  /// Clicks the field shown as `id`, selects its text, types `text` and presses Enter.
  bool enter(std::string_view id, std::string_view text) {
    if (!press(id)) return false;
    // Ctrl+A selects the old text so that typing replaces it instead of adding to it. The key goes
    // down and up in separate frames, and it must be up before the typing starts.
    k.frame({ui::testing::key("A", {.ctrl = true})});
    k.frame({ui::testing::key_up("A")});
    k.type(text);
    // Enter commits the text, and the frames after it let the limited value reach the dialog's
    // fields.
    k.key("Enter");
    k.step(3);
    return true;
  }
  /// Row `row` of the list the combo shown as `id` opens.
  void choose(std::string_view id, std::size_t row) {
    ASSERT_TRUE(press(id));
    // Without an open popup the next line would read the back of an empty stack, so the helper
    // stops here.
    ASSERT_FALSE(GImGui->OpenPopupStack.empty()) << id << " opened no list";
    const ImGuiWindow* list = GImGui->OpenPopupStack.back().Window;
    const float line = ImGui::GetTextLineHeightWithSpacing();
    // Rows count from 0 and are taken to be one text line high. The click goes to the middle of
    // the row: for row 7, 7.5 line heights below the top padding. The row has to be visible
    // without scrolling.
    k.click({list->Pos.x + 40, list->Pos.y + ImGui::GetStyle().WindowPadding.y + line * (float(row) + 0.5f)});
    k.step(2);
  }
  // A missing field reads as the text "absent", which keeps it apart from a field stored as null.
  Json field(std::string_view key) { return d().fields.value(std::string(key), Json("absent")); }
  // The style must exist, since the result of the lookup is dereferenced.
  Json style_para(std::string_view name) { return styles().para(name)->para.to_value(); }
  void make_style(std::string_view name) {
    ASSERT_TRUE(k.app.run("style.paragraph.create", Json{{"name", std::string(name)}}));
  }
  std::optional<ui::access::Node> node(std::string_view name) {
    // Finds the first accessibility node with this label in what was last drawn.
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.label == name) return n;
    return std::nullopt;
  }
  // The value as the control shows it, which may come from the base style. field() sees just the
  // edits, so the two differ for a setting nobody has touched.
  std::optional<double> shown_value(std::string_view name) {
    const std::optional<ui::access::Node> n = node(name);
    return n ? n->value : std::nullopt;
  }
  /// Whether typing into the field shown as `id` writes `key`: a disabled field takes no text.
  bool takes_text(std::string_view id, std::string_view key) {
    const std::string name(key);
    // Copies the value out before the field is erased; a pointer into the fields would not outlive
    // the erase.
    const std::optional<Json> kept = d().field(key) ? std::optional(*d().field(key)) : std::nullopt;
    // With the field gone, its presence after typing proves a write. Had it stayed, a disabled
    // field and one that stored the same value again would look alike.
    d().fields.erase(name);
    EXPECT_TRUE(enter(id, "5"));
    const bool took = d().field(key) != nullptr;
    // Puts back the earlier value, or its absence, so the probe leaves no edit behind for a later
    // confirm to store.
    if (kept) d().fields[name] = *kept;
    else d().fields.erase(name);
    k.step(2);
    return took;
  }
};

TEST_F(ParaSections, TabsConfirmedInTheDialogEqualTheTabCommandsOnAStyle) {
  make_style("Dialog");
  make_style("Commands");
  open("Dialog", "tabs");
  ASSERT_TRUE(enter("pstabx", "36"));
  EXPECT_EQ(field("tabsSelected"), Json(0));
  ASSERT_TRUE(enter("pstabx", "72"));
  // With a stop selected, a typed position moves that stop. Clearing the selection makes 200 a
  // second stop instead of moving the one at 72.
  d().fields["tabsSelected"] = nullptr;
  k.step(2);
  ASSERT_TRUE(enter("pstabx", "200"));
  ASSERT_TRUE(enter("psleader", "."));
  // The empty strip along the ruler's top adds a stop where it is clicked.
  const std::optional<ui::Rect> ruler = place("pstabs:ruler");
  ASSERT_TRUE(ruler);
  // Clicks at 70 % of the ruler's width, in the middle of the strip's height. The position this
  // gives depends on how wide the ruler was drawn, so the test reads it back below instead of
  // expecting a fixed number.
  k.click({ruler->min.x + ruler->width() * 0.7f, ruler->min.y + panels::tabs::k_strip / 2.0f});
  k.step(2);
  EXPECT_FALSE(d().field("status")) << field("status").dump();
  const Json edited = field("p.tabs");
  ASSERT_EQ(edited.size(), 3u) << edited.dump();
  double clicked = 0.0;
  // The clicked stop is the one that is neither of the two typed ones.
  for (const Json& s : edited)
    if (s["position"] != Json(72.0) && s["position"] != Json(200.0)) clicked = s["position"].get<double>();
  EXPECT_GT(clicked, 0.0) << edited.dump();
  // The depth of the undo list before OK; all the edits of the section together may add one step
  // to it.
  const std::size_t before = k.app.session.active()->history.undo.size();
  ASSERT_TRUE(confirm(k.app));
  EXPECT_EQ(k.app.session.active()->history.undo.size(), before + 1) << "one undo step";

  // The same edits as commands, in the same order: add 36, move it to 72, add 200, give that stop
  // its leader, add the clicked position. The leader goes to index 1 because the stops are then 72
  // and 200.
  for (const Json& p : {Json{{"position", 36}}, Json{{"index", 0}, {"position", 72}}, Json{{"position", 200}},
                        Json{{"index", 1}, {"leader", "."}}, Json{{"position", clicked}}}) {
    Json params = p;
    params["style"] = "Commands";
    // "leader" is tested before "index" because the leader's entry has both and would otherwise
    // run as a move.
    ASSERT_TRUE(k.app.run(p.contains("leader") ? "type.tabs.change" : p.contains("index") ? "type.tabs.move" : "type.tabs.add",
                          params));
  }
  EXPECT_EQ(style_para("Dialog")["tabs"], style_para("Commands")["tabs"]);
  open("Dialog", "tabs");
  const std::optional<ParagraphFrame> reopened = paragraph_frame(styles(), d());
  ASSERT_TRUE(reopened);
  // The reopened dialog has no edits yet, so its list comes from the style. The expected list is
  // the edited JSON read as a base by an empty dialog, which compares stops with stops instead of
  // two JSON spellings.
  EXPECT_EQ(tabs_frame(d(), reopened->para_base).stops, tab_list_of(Dialog{}, Json{{"tabs", edited}}));
}

TEST_F(ParaSections, RulesAreEditedMemberByMemberAndReadBackOnReopening) {
  make_style("Ruled");
  open("Ruled", "rules");
  // The new style has no rule, so the dialog starts with it off.
  EXPECT_FALSE(takes_text("p.ruleAbove.weight", "p.ruleAbove.weight")) << "a rule that is off disables its settings";
  ASSERT_TRUE(press("rule_on"));
  EXPECT_EQ(field("p.ruleAbove.on"), Json(true));
  EXPECT_TRUE(takes_text("p.ruleAbove.weight", "p.ruleAbove.weight"));
  EXPECT_FALSE(takes_text("p.ruleAbove.gapTint", "p.ruleAbove.gapTint")) << "solid";
  // The limits of rule_weight seen through the control: 1500 is stored as 1000 and -3 as 0. The 3
  // typed afterwards, with the offset of 9, is what the confirmed style is checked for.
  ASSERT_TRUE(enter("p.ruleAbove.weight", "1500"));
  EXPECT_EQ(field("p.ruleAbove.weight"), Json(1000.0));
  ASSERT_TRUE(enter("p.ruleAbove.weight", "-3"));
  EXPECT_EQ(field("p.ruleAbove.weight"), Json(0.0));
  ASSERT_TRUE(enter("p.ruleAbove.weight", "3"));
  ASSERT_TRUE(enter("p.ruleAbove.offset", "9"));
  ASSERT_TRUE(enter("p.ruleAbove.tint", "150"));
  EXPECT_EQ(field("p.ruleAbove.tint"), Json(1.0));
  EXPECT_EQ(shown_value("p.ruleAbove.gapTint"), 100.0) << "a rule without a gap tint shows 100 %";
  ASSERT_TRUE(place("rule_keep")) << "Keep In Frame belongs to the rule above";
  // Dotted enables the gap colour.
  choose("p.ruleAbove.type", 7);
  EXPECT_EQ(field("p.ruleAbove.type"), (Json{{"kind", "dashed"}, {"pattern", {12, 4}}}));
  EXPECT_FALSE(takes_text("p.ruleAbove.gapTint", "p.ruleAbove.gapTint")) << "dashed, but no gap colour";
  // The colour is written straight into the fields; the frames after it work out the enabling
  // again from the assembled rule.
  d().fields["p.ruleAbove.gapColor"] = "Brand Red";
  k.step(2);
  EXPECT_TRUE(takes_text("p.ruleAbove.gapTint", "p.ruleAbove.gapTint"));
  d().fields.erase("p.ruleAbove.gapColor");
  // Off again, the settings are disabled and keep their values.
  ASSERT_TRUE(press("rule_on"));
  EXPECT_FALSE(takes_text("p.ruleAbove.offset", "p.ruleAbove.offset"));
  EXPECT_EQ(shown_value("p.ruleAbove.weight"), 3.0);
  ASSERT_TRUE(press("rule_on"));
  choose("rule_which", 1);
  // Which rule is shown is a field of the dialog itself, without the "p." that marks a paragraph
  // attribute.
  EXPECT_EQ(field("rule"), Json("ruleBelow"));
  EXPECT_FALSE(place("rule_keep"));
  // Pressed on and off again, so the field ends as a written false, which is not the same as a
  // rule that was never touched.
  ASSERT_TRUE(press("rule_on"));
  ASSERT_TRUE(press("rule_on"));
  EXPECT_EQ(field("p.ruleBelow.on"), Json(false)) << "off again, and written";
  ASSERT_TRUE(confirm(k.app));
  const Json above = style_para("Ruled")["ruleAbove"];
  EXPECT_EQ(above["on"], Json(true)) << above.dump();
  EXPECT_EQ(above["weight"], Json(3.0));
  EXPECT_EQ(above["offset"], Json(9.0));
  EXPECT_EQ(above["type"], (Json{{"kind", "dashed"}, {"pattern", {12.0, 4.0}}}));

  open("Ruled", "rules");
  // The reopened dialog has no edits, so these numbers are read from the style.
  EXPECT_EQ(shown_value("p.ruleAbove.weight"), 3.0);
  EXPECT_EQ(shown_value("p.ruleAbove.offset"), 9.0);
}

TEST_F(ParaSections, TheStandaloneRulesDialogSendsOnlyTheEditedRuleInOneCommand) {
  const doc::ItemId frame = k.text_frame({100, 100, 300, 300}, "Ruled text");
  (void)frame;
  ASSERT_TRUE(k.app.run("app.paragraphRulesDialog", Json{{"rule", "ruleBelow"}}));
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(d().id, k_rules_dialog);
  k.step(3);
  ASSERT_TRUE(place("rule_on")) << "the body is drawn";
  ASSERT_TRUE(press("rule_on"));
  ASSERT_TRUE(enter("ruleBelow.weight", "2"));
  (void)k.take_runs();
  ASSERT_TRUE(confirm(k.app));
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "type.para");
  // The params hold the two edited members of the rule below and nothing else: no rule above, and
  // none of the settings the dialog showed but the user left alone. The count covers the confirm
  // alone because earlier runs were taken out just before it.
  EXPECT_EQ(runs[0].params, (Json{{"attrs", {{"ruleBelow", {{"on", true}, {"weight", 2.0}}}}}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  // Reads the attributes back from the selection, so the test covers the command's effect on the
  // text as well as its wording.
  const Json attrs = *k.app.session.execute("type.selectionAttrs", Json::object());
  EXPECT_EQ(attrs["para"]["ruleBelow"]["weight"], Json(2.0)) << attrs.dump();
}

TEST_F(ParaSections, BorderAndShadingRowsEnableAndStoreIntoTheStyle) {
  make_style("Boxed");
  open("Boxed", "border");
  ASSERT_TRUE(press("psborderOn"));
  EXPECT_EQ(field("p.borderOn"), Json(true));
  // Typed into the first of four equal weights, so the limited value of 1000 goes to all four.
  ASSERT_TRUE(enter("psborderWeights0", "1200"));
  EXPECT_EQ(field("p.borderWeights"), (Json{1000.0, 1000.0, 1000.0, 1000.0})) << "linked while equal";
  // Gap colour waits for a type other than solid; Dashed stores an empty pattern.
  choose("psbordertype", 1);
  EXPECT_EQ(field("p.borderType"), (Json{{"kind", "dashed"}, {"pattern", Json::array()}}));
  ASSERT_TRUE(enter("psborderTint", "-20"));
  EXPECT_EQ(field("p.borderTint"), Json(0.0));
  ASSERT_TRUE(confirm(k.app));
  const Json para = style_para("Boxed");
  EXPECT_EQ(para["borderOn"], Json(true)) << para.dump();
  EXPECT_EQ(para["borderType"]["kind"], Json("dashed"));

  open("Boxed", "shading");
  // The sections share their naming, but the shading's keys include no type, so its row must not
  // appear.
  EXPECT_FALSE(place("psbordertype")) << "no type row for the shading";
  ASSERT_TRUE(place("psshadingClip"));
  ASSERT_TRUE(press("psshadingOn"));
  ASSERT_TRUE(enter("psshadingTint", "40"));
  ASSERT_TRUE(confirm(k.app));
  EXPECT_EQ(style_para("Boxed")["shadingOn"], Json(true));
  // The typed 40 % is stored as a fraction with no exact binary form, so the style's value is
  // compared with a tolerance.
  EXPECT_NEAR(style_para("Boxed")["shadingTint"].get<double>(), 0.4, 1e-6);
}

TEST_F(ParaSections, LinkedCornersFollowTheOneChangedAndUnlinkedEachStandsAlone) {
  open_style_options(k.app, true, "[Basic Paragraph]");
  ASSERT_TRUE(k.app.dialog);
  const Json base = Json::object();
  // Replaces the fixture's body with the corner rows alone, over an empty base, so what they show
  // comes from the fields. The lambda refers to the local `base`, which therefore has to live as
  // long as frames are drawn.
  k.body([&](ui::Area& a) { para_corners("en", a.context, *k.app.dialog, base, "borderCorners", geom::Unit::points); });
  k.step(3);
  ASSERT_TRUE(enter("psborderCorners3", "6"));
  ASSERT_EQ(field("p.borderCorners").size(), 4u) << field("p.borderCorners").dump();
  for (const Json& c : field("p.borderCorners")) EXPECT_EQ(c["size"], Json(6.0)) << field("p.borderCorners").dump();
  // Unlinked through the field, because the four corners are still equal and would otherwise count
  // as linked.
  d().fields["_linked.borderCorners"] = false;
  k.step(2);
  ASSERT_TRUE(enter("psborderCorners1", "20000"));
  // The size is held at 10000 and lands on corner 1 alone; corner 0 keeps its 6.
  EXPECT_EQ(field("p.borderCorners")[1]["size"], Json(10000.0));
  EXPECT_EQ(field("p.borderCorners")[0]["size"], Json(6.0));
  choose("pscornershapeborderCorners2", 5);
  EXPECT_EQ(field("p.borderCorners")[2]["shape"], Json("rounded"));
  EXPECT_EQ(field("p.borderCorners")[3]["shape"], Json("none"));
  // Linking again makes all four copies of the first.
  ASSERT_TRUE(k.click("Make all settings the same"));
  k.step(2);
  EXPECT_EQ(field("_linked.borderCorners"), Json(true));
  // Before linking, corner 1 had the size 10000 and corner 2 the rounded shape. Both give way to
  // the values of corner 0, whose size is 6.
  for (const Json& c : field("p.borderCorners")) EXPECT_EQ(c, field("p.borderCorners")[0]);
  EXPECT_EQ(field("p.borderCorners")[2]["size"], Json(6.0));
}

TEST_F(ParaSections, KeepSpanAndLineOptionsClampWhenStoredAndReachTheStyle) {
  make_style("Kept");
  open("Kept", "keep");
  ASSERT_TRUE(enter("pskeepWithNext", "7"));
  EXPECT_EQ(field("p.keepWithNext"), Json(5));
  ASSERT_TRUE(enter("pskeepWithNext", "2.6"));
  EXPECT_EQ(field("p.keepWithNext"), Json(3));
  // The row is drawn but takes no text until Keep Lines Together is on.
  EXPECT_FALSE(takes_text("pskeepLast", "p.keepLast")) << "Keep Lines Together is off";
  ASSERT_TRUE(press("pskeepLinesTogether"));
  ASSERT_TRUE(press("pskeepAll"));
  EXPECT_EQ(field("p.keepAllLines"), Json(true));
  EXPECT_FALSE(takes_text("pskeepLast", "p.keepLast")) << "all lines are kept";
  // Choosing the ends writes an explicit false for all lines, and that enables the two counts
  // again.
  ASSERT_TRUE(press("pskeepEnds"));
  EXPECT_EQ(field("p.keepAllLines"), Json(false));
  ASSERT_TRUE(enter("pskeepLast", "80"));
  EXPECT_EQ(field("p.keepLast"), Json(50));

  // Moves to another section of the same dialog. The keep edits stay in the fields, so the single
  // confirm at the end stores all three sections.
  d().fields["section"] = "span";
  k.step(2);
  // Rows 1 and 2 are span and split. Going from a span to a split starts at the default of 2
  // columns and does not carry the span's 0 over.
  choose("psspankind", 1);
  EXPECT_EQ(field("p.spanColumns"), (Json{{"kind", "span"}, {"columns", 0}}));
  choose("psspankind", 2);
  EXPECT_EQ(field("p.spanColumns"), (Json{{"kind", "split"}, {"columns", 2}}));
  ASSERT_TRUE(enter("pssplitn", "25"));
  EXPECT_EQ(field("p.spanColumns"), (Json{{"kind", "split"}, {"columns", 20}}));
  ASSERT_TRUE(place("pssplitInsideGutter"));

  d().fields["section"] = "strikethrough";
  k.step(2);
  // Line options are character attributes, so their fields start with "c.". The offset is limited
  // downwards too: -1000 is stored as -800.
  ASSERT_TRUE(enter("csstrikethroughOffset", "-1000"));
  EXPECT_EQ(field("c.strikethroughOffset"), Json(-800.0));
  ASSERT_TRUE(enter("csstrikethroughTint", "40"));
  EXPECT_EQ(field("c.strikethroughTint"), Json(0.4));
  ASSERT_TRUE(press("csstrikethrough"));
  ASSERT_TRUE(confirm(k.app));
  const Json para = style_para("Kept");
  EXPECT_EQ(para["keepWithNext"], Json(3)) << para.dump();
  EXPECT_EQ(para["keepLast"], Json(50));
  EXPECT_EQ(para["spanColumns"], (Json{{"kind", "split"}, {"columns", 20}}));
  // The "c." fields arrive in the style's character attributes, apart from the paragraph
  // attributes checked above.
  const Json chars = styles().para("Kept")->chars.to_value();
  EXPECT_EQ(chars["strikethrough"], Json(true)) << chars.dump();
  EXPECT_NEAR(chars["strikethroughTint"].get<double>(), 0.4, 1e-6);

  open("Kept", "keep");
  const std::optional<ParagraphFrame> reopened = paragraph_frame(styles(), d());
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->para_base["keepWithNext"], Json(3)) << "the base the reopened section shows";
}

// [SECTION] The confirmed rule on the page

/// The dark rows of pixel column `x`: first row and count of each run.
std::vector<std::pair<std::uint32_t, std::uint32_t>> dark_runs(const render::Rendered& r, std::uint32_t x) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (std::uint32_t y = 0; y < r.height; ++y) {
    // Four bytes to a pixel and no padding between rows, so the index is (y * width + x) * 4.
    const std::uint8_t* px = &r.pixels[(std::size_t(y) * r.width + x) * 4];
    // A pixel is dark when its red, green and blue average below 128; the sum is compared with 384
    // to avoid dividing. The fourth byte is ignored.
    if (px[0] + px[1] + px[2] >= 3 * 128) continue;
    // A run grows when it ends exactly at this row: one that starts at 10 with 2 rows covers 10
    // and 11, so row 12 extends it. Any gap starts a new run.
    if (!runs.empty() && runs.back().first + runs.back().second == y) ++runs.back().second;
    else runs.emplace_back(y, 1);
  }
  return runs;
}

TEST_F(ParaSections, TheConfirmedRuleIsRenderedAtTheWeightAndOffsetAsked) {
  // Two styles applied each to a frame's paragraph, and only then given a rule below through the
  // dialog. The text stays at the frame's left; the rule spans the column to the right of it.
  for (const auto& [name, top] : {std::pair{"Thin", 72.0}, {"Thick", 372.0}}) {
    make_style(name);
    (void)k.text_frame({72, top, 372, top + 200}, "x");
    EXPECT_TRUE(k.app.run("style.paragraph.apply", Json{{"name", name}}));
  }
  // Pixels per point at 300 to the inch, about 4.17.
  constexpr double scale = 300.0 / 72.0;
  render::Renderer renderer;
  // The session's own composition cache, kept through the edits, so that a line it failed to
  // recompose would show up against a fresh cache.
  compose::cache::Cache* kept = engine::cmd::text::composer_cache(k.app.session);
  ASSERT_NE(kept, nullptr);
  // Renders the first page and returns the dark runs of one pixel column, at 300 pt or 1250
  // pixels. That lies inside both frames, which run from 72 to 372, and well to the right of the
  // single "x".
  const auto column = [&](compose::cache::Cache& cache) {
    const std::optional<render::Rendered> r =
        renderer.render_page(*k.app.session.active()->doc, cache, 0, false, render::RenderOptions{}, scale);
    return r ? dark_runs(*r, std::uint32_t(300.0 * scale)) : std::vector<std::pair<std::uint32_t, std::uint32_t>>{};
  };
  // This render has to come before the edits: it fills the session's cache with paragraphs without
  // rules, which the edits must then replace.
  ASSERT_TRUE(column(*kept).empty()) << "no rule before the edits, composed into the session's cache";
  // One trip through the dialog: open the style's rules, switch to the rule below, turn it on,
  // type weight and offset, and confirm. The rule must be off at the start, since the press
  // toggles it.
  const auto ruled = [&](std::string_view name, double weight, double offset) {
    open(name, "rules");
    d().fields["rule"] = "ruleBelow";
    k.step(2);
    EXPECT_TRUE(press("rule_on"));
    EXPECT_TRUE(enter("p.ruleBelow.weight", fmt::format("{}", weight)));
    EXPECT_TRUE(enter("p.ruleBelow.offset", fmt::format("{}", offset)));
    EXPECT_TRUE(confirm(k.app));
  };
  // The frames' tops are 300 pt apart and the offsets are 12 and 36, so the second rule should
  // start 300 + 36 - 12 = 324 pt below the first, which is 1350 pixels.
  ruled("Thin", 3.0, 12.0);
  ruled("Thick", 6.0, 36.0);
  // Built after the edits, so it can hold nothing composed before them.
  compose::cache::Cache fresh(compose::cache_seams());
  const auto runs = column(fresh);
  EXPECT_EQ(column(*kept), runs) << "the session's cache draws what a fresh one does";
  ASSERT_EQ(runs.size(), 2u) << "one rule per frame and nothing else down the column";
  // 3 pt is 12.5 pixels and 6 pt is 25, so one pixel of tolerance covers the edges falling inside
  // a pixel.
  EXPECT_NEAR(double(runs[0].second), 3.0 * scale, 1.0);
  EXPECT_NEAR(double(runs[1].second), 6.0 * scale, 1.0);
  // The same baseline in both frames: the rules' tops differ by the frames' and the offsets' distance.
  EXPECT_NEAR(double(runs[1].first) - double(runs[0].first), (300.0 + 36.0 - 12.0) * scale, 1.0);
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
