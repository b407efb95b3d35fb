// The Typography panel: the box of a partly offered feature labelled in the italic face and the
// box mirrored right to left, the query's answer read element by element, the combined state of an
// entry of several tags, the liga rule, the exclusive choices and the figure partners, the set
// labels and the Other Features rows; and on the panel kit, the box of a feature on part of the
// selection shown mixed and turned on by a click, the changes of a frame sent as one
// "type.feature", and each click taken back by one undo.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "app-ui/panels/typography.h"
#include "app-ui/tests/panel_kit.h"
#include "app-ui/tests/pinned_fonts.h"
#include "app-ui/kit/theme/fonts.h"
#include "doc/document.h"
#include "engine/session.h"
#include "idml/import/text_helpers.h"
#include "ui/access.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::panels::typography {
namespace {

using Json = base::json::Value;
using C = Covered;

// Wraps a bare features array in the object that Offered::from reads, so a case can state just its
// tags; no stylistic sets are given this way.
Offered offered(const char* features) {
  return Offered::from(Json{{"features", Json::parse(features)}});
}

// One answer mixes sound elements with malformed ones, so that a bad element is shown to cost
// itself and not its neighbours: the bare 7, the dlig without "available" and two sets with
// unusable numbers all sit among entries that must survive.
TEST(Typography, TheAnswerIsReadElementByElement) {
  const Offered o = Offered::from(Json::parse(R"({
    "features": [{"tag": "liga", "applied": "all", "available": "all"}, {"tag": "dlig", "applied": 1},
                 {"tag": "swsh", "applied": "none", "available": "some"}, 7,
                 {"tag": "kern", "applied": "most", "available": "all"}],
    "stylisticSets": [{"set": 3, "tag": "ss03", "applied": "some", "available": "all"},
                      {"set": 12, "tag": "ss12", "applied": "none", "available": "all", "name": "Swashy"},
                      {"set": -1, "tag": "ss01", "applied": "none", "available": "all"},
                      {"set": 4294967296, "tag": "ss02", "applied": "none", "available": "all"},
                      {"set": 5, "tag": "ss05", "applied": "none", "available": "all", "name": 5}]})"));
  EXPECT_EQ(o.get("liga"), (Feature{C::all, C::all}));
  EXPECT_EQ(o.get("swsh"), (Feature{C::none, C::some}));
  EXPECT_EQ(o.get("kern"), (Feature{C::none, C::all})) << "an unknown state reads as none";
  EXPECT_FALSE(o.get("dlig")) << "an element lacking a member is skipped";
  EXPECT_EQ(o.get("ss03"), (Feature{C::some, C::all})) << "sets are features too";
  // Of the five sets given, -1 and 4294967296 (2 to the power 32, one past the largest unsigned
  // 32-bit value) drop out. Sets 3, 12 and 5 stay in the order of the answer, which is why index 2
  // below is set 5.
  ASSERT_EQ(o.sets.size(), 3u) << "sets below 0 or past 32 bits are skipped";
  EXPECT_EQ(o.sets[2].name, std::nullopt) << "a name that is not a text is no name";
  // An identity translation, so the labels compare against the English source text. An unnamed set
  // shows its number padded to two digits, 3 becoming "03", while a named one shows its name with
  // the tag in brackets.
  const auto tr = [](std::string_view e) { return std::string(e); };
  EXPECT_EQ(set_label(o.sets[0], tr), "Stylistic Set 03");
  EXPECT_EQ(set_label(o.sets[1], tr), "Swashy (ss12)");
  // A "features" member that is not an array, and an answer that is null altogether, both read as
  // nothing offered instead of failing.
  EXPECT_TRUE(Offered::from(Json::parse(R"({"features": 3})")).empty());
  EXPECT_TRUE(Offered::from(Json(nullptr)).empty());
}

// Tags the font does not offer are left out of the combination, and with none offered there is no
// state at all. The two halves then combine differently: applied all with none gives some, as the
// entry is partly on, but available all with none gives none, since the entry needs each of its
// offered tags.
TEST(Typography, AnEntryOfSeveralTagsCombinesTheOfferedOnes) {
  struct Case {
    const char* features;
    std::optional<Feature> want;
  };
  const Case cases[] = {
      {R"([])", std::nullopt},
      {R"([{"tag": "c2sc", "applied": "all", "available": "all"}])", Feature{C::all, C::all}},
      {R"([{"tag": "c2sc", "applied": "all", "available": "all"}, {"tag": "smcp", "applied": "all", "available": "some"}])",
       Feature{C::all, C::some}},
      {R"([{"tag": "c2sc", "applied": "all", "available": "all"}, {"tag": "smcp", "applied": "none", "available": "all"}])",
       Feature{C::some, C::all}},
      {R"([{"tag": "c2sc", "applied": "none", "available": "none"}, {"tag": "smcp", "applied": "none", "available": "all"}])",
       Feature{C::none, C::none}},
      {R"([{"tag": "c2sc", "applied": "some", "available": "all"}, {"tag": "smcp", "applied": "some", "available": "all"}])",
       Feature{C::some, C::all}},
  };
  constexpr std::string_view tags[] = {"c2sc", "smcp"};
  for (const Case& c : cases) EXPECT_EQ(offered(c.features).choice(tags), c.want) << c.features;
}

TEST(Typography, StandardLigaturesGoThroughTheAttributeAndAFrameSendsOneFeatureCommand) {
  using Runs = std::vector<std::pair<std::string, Json>>;
  // For both values the feature itself is sent as true and the "ligatures" attribute carries the
  // on or off. The expected list is ordered, so the feature command has to come before the
  // attribute command.
  for (const bool on : {false, true}) {
    Changes c;
    c.set("liga", on);
    EXPECT_EQ(commands(c), (Runs{{"type.feature", Json{{"features", {{"liga", true}}}}},
                                 {"type.char", Json{{"attrs", {{"ligatures", on}}}}}}))
        << on;
  }
  // Three calls on two tags must still give one command, with swsh ending as false although it was
  // first set to true.
  Changes two;
  two.set("swsh", true);
  two.set("ss03", true);
  two.set("swsh", false);
  EXPECT_EQ(commands(two), (Runs{{"type.feature", Json{{"features", {{"ss03", true}, {"swsh", false}}}}}}))
      << "two sections in one frame, the later change of a tag winning";
  // With no changes there is no command, so a frame in which nothing was clicked sends nothing.
  EXPECT_TRUE(commands(Changes{}).empty());
  EXPECT_TRUE(clicked_value(C::none));
  EXPECT_TRUE(clicked_value(C::some)) << "a mixed box turns on";
  EXPECT_FALSE(clicked_value(C::all));
}

// Turns the collected changes into one object with a member per tag, so a tag that was left
// untouched shows up as a missing member and not as false.
Json features_of(const Changes& c) {
  Json out = Json::object();
  for (const auto& [tag, on] : c.features) out[tag] = on;
  return out;
}

TEST(Typography, ChoicesExcludeOneAnotherAndFiguresKeepTheirPartner) {
  // The third choice owns the tags of the other two, so switching the rivals off must not clear a
  // tag that the chosen entry needs itself.
  constexpr std::string_view c2sc[] = {"c2sc"}, smcp[] = {"smcp"}, both[] = {"c2sc", "smcp"};
  const Choice caps[] = {{"Caps to Small Caps", c2sc}, {"Small Caps", smcp}, {"All Small Caps", both}};
  struct Case {
    std::size_t changed;
    bool on;
    Json want;
  };
  // Turning on choice 0 sets c2sc and clears smcp; turning on choice 2 sets both, shared tags
  // included. Turning choice 1 off writes smcp alone and leaves c2sc out of the changes.
  for (const Case& c : {Case{0, true, Json{{"c2sc", true}, {"smcp", false}}}, Case{2, true, Json{{"c2sc", true}, {"smcp", true}}},
                        Case{1, false, Json{{"smcp", false}}}}) {
    Changes out;
    choose(caps, c.changed, c.on, out);
    EXPECT_EQ(features_of(out), c.want) << c.changed << c.on;
  }
  constexpr std::string_view lnum[] = {"lnum"}, onum[] = {"onum"}, tnum[] = {"tnum"}, pnum[] = {"pnum"};
  const Choice style[] = {{"Lining", lnum}, {"Oldstyle", onum}}, width[] = {{"Tabular", tnum}, {"Proportional", pnum}};
  const Offered tabular = offered(R"([{"tag": "tnum", "applied": "all", "available": "all"},
                                      {"tag": "onum", "applied": "none", "available": "all"}])");
  // Here tnum is applied to only some of the text, which does not count as a chosen width, unlike
  // the "all" in the answer above.
  const Offered plain = offered(R"([{"tag": "tnum", "applied": "some", "available": "all"}])");
  struct Fig {
    // The spans and the reference below own nothing, so the choice arrays and the two answers must
    // outlive the table of cases.
    std::span<const Choice> own, partner;
    // The fallback is an index into partner, the changed one an index into own.
    std::size_t fallback, changed;
    bool on;
    const Offered& o;
    Json want;
  };
  // Turning on Oldstyle keeps tnum where it is fully applied, but falls back to partner 1, pnum,
  // where it is partial. Turning on Tabular with no style applied takes partner 0, lnum. Turning
  // Lining off clears all four tags, even the tnum that was applied.
  const Fig figs[] = {
      {style, width, 1, 1, true, tabular, Json{{"lnum", false}, {"onum", true}, {"pnum", false}, {"tnum", true}}},
      {style, width, 1, 1, true, plain, Json{{"lnum", false}, {"onum", true}, {"pnum", true}, {"tnum", false}}},
      {width, style, 0, 0, true, plain, Json{{"lnum", true}, {"onum", false}, {"pnum", false}, {"tnum", true}}},
      {style, width, 1, 0, false, tabular, Json{{"lnum", false}, {"onum", false}, {"pnum", false}, {"tnum", false}}},
  };
  for (const Fig& f : figs) {
    Changes out;
    figure(f.own, f.partner, f.fallback, f.changed, f.on, f.o, out);
    EXPECT_EQ(features_of(out), f.want);
  }
}

// The comparison is ordered and complete, so adding, removing or moving a toggle in the table has
// to be matched here.
TEST(Typography, OtherFeaturesLeaveOutWhatOtherSectionsShow) {
  std::vector<std::string_view> labels;
  for (const auto& [tag, label] : other_toggles()) labels.push_back(label);
  EXPECT_EQ(labels, (std::vector<std::string_view>{"Proportional Metrics", "Horizontal Kana", "Localized Forms",
                                                   "Mark Positioning", "Justification Alternates", "Roman Italics"}));
}

// What one box drew: its own rectangle and the rectangle and texture corners of its label's glyphs.
struct Drawn {
  ImVec2 box_min, box_max;
  // The extents start inverted so that the first glyph vertex sets both corners; with no glyph
  // drawn they stay inverted and uvs stays empty.
  ImVec2 label_min{FLT_MAX, FLT_MAX}, label_max{-FLT_MAX, -FLT_MAX};
  std::vector<ImVec2> uvs;
};

TEST(TypographyBox, APartlyOfferedFeatureIsLabelledInTheItalicFaceAndMirroredRightToLeft) {
  ui::testing::Harness h;
  theme::FontInstaller installer(theme::pinned::db(), fonts::k_plait_fonts, theme::pinned::toolkit());
  ASSERT_TRUE(installer.install(h.tk, "en"));
  h.frame({}, [] {});
  ImFont* upright = h.tk.font("proportional", 11.0f);
  ImFont* italic = h.tk.font("italic", 11.0f);
  ASSERT_TRUE(upright && italic);
  // The lookup without fallback gives null when a face lacks the letter, so a substitute glyph
  // cannot pass for the real S of "Swash".
  const ImFontGlyph* s_upright = upright->FindGlyphNoFallback(U'S');
  const ImFontGlyph* s_italic = italic->FindGlyphNoFallback(U'S');
  ASSERT_TRUE(s_upright && s_italic);
  // The faces are told apart by where their S lies in the font texture, which works only if the
  // two places differ.
  ASSERT_NE(s_upright->U0, s_italic->U0);
  const auto draw = [&](Covered available, bool right_to_left) {
    Drawn d;
    h.frame({}, [&] {
      ImGui::SetCursorScreenPos({20, 20});
      // The row spans x from 20 to 320, which gives the edges tested further down.
      ImGui::BeginChild("row", {300, 40});
      // A child window has its own draw list, so it is fetched after BeginChild; the vertex count
      // taken next limits the scan to what the checkbox adds.
      ImDrawList& list = *ImGui::GetWindowDrawList();
      const int first = list.VtxBuffer.Size;
      (void)tri_checkbox(h.tk, "Swash", Covered::none, available, right_to_left);
      // The item rectangle belongs to the last item submitted, so it is read before anything else
      // is drawn.
      d.box_min = ImGui::GetItemRectMin();
      d.box_max = ImGui::GetItemRectMax();
      // Solid shapes sample the atlas's white pixel while glyphs sample their own area, so the
      // texture coordinate separates label from box.
      const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
      for (int i = first; i < list.VtxBuffer.Size; ++i) {
        const ImDrawVert& v = list.VtxBuffer[i];
        if (v.uv.x == white.x && v.uv.y == white.y) continue;  // the box's own frame
        d.label_min = {std::min(d.label_min.x, v.pos.x), std::min(d.label_min.y, v.pos.y)};
        d.label_max = {std::max(d.label_max.x, v.pos.x), std::max(d.label_max.y, v.pos.y)};
        d.uvs.push_back(v.uv);
      }
      ImGui::EndChild();
    });
    return d;
  };
  const auto has_uv = [](const Drawn& d, const ImFontGlyph* g) {
    return std::ranges::any_of(d.uvs, [&](ImVec2 uv) { return uv.x == g->U0 && uv.y == g->V0; });
  };
  for (const bool right_to_left : {false, true}) {
    SCOPED_TRACE(right_to_left ? "right to left" : "left to right");
    // Nothing is applied in either drawing; only the availability differs, so a change of face can
    // come from that alone.
    const Drawn some = draw(Covered::some, right_to_left), all = draw(Covered::all, right_to_left);
    ASSERT_FALSE(some.uvs.empty());
    EXPECT_TRUE(has_uv(some, s_italic) && !has_uv(some, s_upright)) << "offered on part of the selection: italics";
    EXPECT_TRUE(has_uv(all, s_upright) && !has_uv(all, s_italic)) << "offered on all of it: upright";
    for (const Drawn* d : {&some, &all}) {
      if (right_to_left) {
        EXPECT_NEAR(d->box_max.x, 320.0f, 1.0f) << "the box at the row's right end";
        EXPECT_LT(d->label_max.x, d->box_min.x) << "its label left of it";
        // The label must start within 120 units of the right edge at 320; one left at the start of
        // the row, near 20, would fail.
        EXPECT_GT(d->label_min.x, 200.0f) << "and next to it";
      } else {
        EXPECT_NEAR(d->box_min.x, 20.0f, 1.0f);
        EXPECT_GT(d->label_min.x, d->box_max.x);
        EXPECT_LT(d->label_max.x, 120.0f);
      }
    }
  }
}

struct TypographyPanel : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override {
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      ImGui::BeginChild("panel", {300, 580});
      show(k.app, area);
      ImGui::EndChild();
    });
  }
  // Looks the box up by label and role together, as other nodes may carry the same text. A missing
  // box gives no value, which compares unequal to any expected number instead of passing for an
  // unticked one.
  std::optional<double> box(std::string_view label) {
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.label == label && n.role == ui::access::Role::check_box) return n.value;
    return std::nullopt;
  }
};

TEST_F(TypographyPanel, AFeatureOnPartOfTheSelectionShowsMixedAndAClickTurnsItOn) {
  k.step(2);
  EXPECT_TRUE(k.find("Select text or a text frame.")) << "no document";
  k.open_swatch_document();
  k.text_frame({100, 100, 400, 200}, "Office fjord 0123");
  ASSERT_TRUE(k.app.run("edit.selectAll", Json::object()));
  k.step(2);
  const engine::CmdResult offered_now = k.app.session.execute("type.openTypeFeatures", Json::object());
  ASSERT_TRUE(offered_now) << offered_now.error().message;
  const Offered o = Offered::from(*offered_now);
  // The rest depends on what the font offers, so a font without features skips the test and does
  // not fail it.
  if (o.empty()) GTEST_SKIP() << "the fixture's font offers no features: " << offered_now->dump();
  ASSERT_TRUE(k.find("Typography"));
  for (const char* title : {"Ligatures", "Alternates", "Stylistic Sets", "Figure Style", "Figure Width",
                            "Figure Position", "Capitals", "Other Features"})
    EXPECT_TRUE(k.find(title)) << title;
  // A feature switched on over the first word only.
  const std::string tag = o.get("onum") ? "onum" : o.features.begin()->first;
  const auto& stories = *std::as_const(k.app.session).active()->doc->stories;
  ASSERT_EQ(stories.size(), 1u);
  // Positions 0 to 6 cover "Office", leaving the rest of the text without the feature; selecting
  // everything again afterwards is what makes the state mixed.
  ASSERT_TRUE(k.app.run("text.select", Json{{"story", stories.begin()->first.value}, {"anchor", 0}, {"focus", 6}}));
  ASSERT_TRUE(k.app.run("type.feature", Json{{"features", {{tag, true}}}}));
  ASSERT_TRUE(k.app.run("edit.selectAll", Json::object()));
  k.step(2);
  // Only onum has a box label known here; any other tag leaves the label empty and the test stops
  // at the skip.
  const std::string label = tag == "onum" ? "Oldstyle" : "";
  if (label.empty()) GTEST_SKIP() << "no oldstyle figures in the fixture's font";
  EXPECT_EQ(box(label), 0.5) << "mixed";
  (void)k.take_runs();
  // The record of runs was emptied just before, so what is taken after the click is the click's
  // own work and not the set-up commands.
  ASSERT_TRUE(k.click(label));
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "type.feature");
  // Only the onum member is checked, so the same command may carry other figure tags as well.
  EXPECT_EQ(runs[0].params["features"]["onum"], true);
  k.step(2);
  EXPECT_EQ(box(label), 1.0);
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  k.step(2);
  // The value returns to 0.5 and not to 0, because the feature put on the first word was an
  // earlier command that this undo leaves in place.
  EXPECT_EQ(box(label), 0.5) << "one undo takes the click back";
}

// The panel's table names, beside each feature, the IDML attribute the import reads it from.
TEST(Typography, TheIdmlColumnIsTheImportsFeatureSwitches) {
  // Tag and attribute name are compared as pairs and in order, so a change to either table alone
  // fails here.
  std::vector<std::pair<std::string_view, std::string_view>> imported;
  for (const vt::idml::import::OtfSwitch& s : vt::idml::import::otf_switches()) imported.emplace_back(s.tag, s.idml);
  EXPECT_EQ(other_idml_names(), imported);
}

}  // namespace
}  // namespace vt::app_ui::panels::typography
