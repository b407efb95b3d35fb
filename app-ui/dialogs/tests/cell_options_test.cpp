// Cell Options over a 4 × 3 table: the opening read, the seed telling edited values from read ones
// (a mixed value left alone is never sent, one typed over it is), the edges the stroke goes to, the
// fill, one undo step; and the body on the headless toolkit: the edge proxy's clicks reseed the
// stroke rows while a typed weight stays.

#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/cell_options_body.h"
#include "app-ui/dialogs/object_dialogs.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/panel_kit.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

const Json k_all = Json::array({"top", "bottom", "left", "right", "innerHorizontal", "innerVertical"});

struct CellDialog : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override {
    k.open_swatch_document();
    (void)k.text_frame({36, 36, 436, 436}, "Before");
    ASSERT_TRUE(k.app.run("table.insert", Json{{"rows", 4}, {"cols", 3}}));
    ASSERT_TRUE(k.app.run("table.select", Json{{"what", "table"}}));
    (void)k.take_runs();
  }
  Json stroke(const Json& edges) { return *k.app.session.execute("table.getCellStroke", Json{{"edges", edges}}); }
  Dialog& open() {
    EXPECT_EQ(open_cell_options(k.app), std::nullopt);
    EXPECT_TRUE(k.app.dialog && k.app.dialog->id == "cellOptions");
    return *k.app.dialog;
  }
  /// OK with `fields` set over the opened dialog: the commands run.
  std::vector<kit::Ran> ok(const Json& fields, Outcome* outcome = nullptr) {
    Dialog& d = open();
    for (auto it = fields.begin(); it != fields.end(); ++it) d.fields[it.key()] = *it;
    (void)k.take_runs();
    Outcome r = confirm(k.app);
    if (outcome) *outcome = std::move(r);
    return k.take_runs();
  }
  Json sent(const Json& fields) {
    const std::vector<kit::Ran> runs = ok(fields);
    if (runs.size() != 1 || runs[0].id != "table.setCell") {
      ADD_FAILURE() << runs.size() << " commands for " << fields.dump();
      return nullptr;
    }
    return runs[0].params;
  }
};

TEST_F(CellDialog, OpensWithTheReadValuesTwiceAndAllEdges) {
  const Json read = stroke(k_all);
  const Dialog& d = open();
  for (const std::string_view key : k_cell_value_keys) {
    EXPECT_EQ(d.fields[std::string(key)], read.value(std::string(key), Json(nullptr))) << key;
    EXPECT_EQ(d.fields["seed"][std::string(key)], d.fields[std::string(key)]) << key;
  }
  EXPECT_EQ(d.fields["edges"], k_all);
  EXPECT_FALSE(d.field("edges") && d.fields["edges"].is_number()) << "the query's count is not kept";
  // Without cells the query's failure is the opener's, and nothing opens.
  k.app.dialog.reset();
  k.app.session.active()->selection = {};
  const std::optional<std::string> failed = open_cell_options(k.app);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->empty());
  EXPECT_FALSE(k.app.dialog);
}

TEST_F(CellDialog, OkSendsOnlyWhatDiffersFromTheSeed) {
  Outcome r;
  EXPECT_TRUE(ok(Json::object(), &r).empty()) << "nothing changed, nothing run";
  EXPECT_TRUE(r);
  EXPECT_FALSE(k.app.dialog);
  const Json read = stroke(k_all);
  EXPECT_TRUE(ok(Json{{"weight", read["weight"]}}).empty()) << "set back to the value read";
  EXPECT_EQ(sent(Json{{"weight", 3.0}}), (Json{{"stroke", {{"weight", 3.0}, {"edges", k_all}}}}));
  EXPECT_EQ(stroke(k_all)["weight"], 3.0);
  EXPECT_EQ(sent(Json{{"fill", "Brand Red"}}), (Json{{"fill", "Brand Red"}}));
  EXPECT_EQ(sent(Json{{"fillTint", 0.5}}), (Json{{"tint", 0.5}}));
  EXPECT_EQ(sent(Json{{"color", "Brand Blue"}, {"edges", {"top"}}}),
            (Json{{"stroke", {{"color", "Brand Blue"}, {"edges", {"top"}}}}}));
  EXPECT_EQ(stroke(Json::array({"top"}))["color"], "Brand Blue");
  EXPECT_TRUE(stroke(k_all)["color"].is_null()) << "the top edge differs from the rest now";
  // A stroke without an edges field goes to all of them.
  Dialog bare = Dialog::make("cellOptions", Json{{"gapTint", 0.2}}, k.app.seams.dialog_defaults);
  EXPECT_EQ(cell_options_params(bare), (Json{{"stroke", {{"gapTint", 0.2}, {"edges", "all"}}}}));
}

TEST_F(CellDialog, AMixedValueIsSentOnlyWhenTyped) {
  ASSERT_TRUE(k.app.run("table.setCell", Json{{"stroke", {{"weight", 4.0}, {"edges", {"top"}}}}}));
  Dialog& d = open();
  ASSERT_TRUE(d.fields["weight"].is_null()) << "the edges' weights differ";
  EXPECT_TRUE(ok(Json::object()).empty());
  // Typed over the mixed value: 1 pt goes to every edge, though most of them held 1 pt already.
  EXPECT_EQ(sent(Json{{"weight", 1.0}}), (Json{{"stroke", {{"weight", 1.0}, {"edges", k_all}}}}));
  EXPECT_EQ(stroke(k_all)["weight"], 1.0);
  k.app.run("edit.undo", Json::object());
  EXPECT_TRUE(stroke(k_all)["weight"].is_null()) << "one undo step";
}

TEST_F(CellDialog, ChoosingEdgesKeepsTypedValuesAndReadsTheRest) {
  ASSERT_TRUE(k.app.run("table.setCell", Json{{"stroke", {{"color", "Brand Red"}, {"edges", {"top"}}}}}));
  Dialog& d = open();
  ASSERT_TRUE(d.fields["color"].is_null());
  d.fields["weight"] = 6.0;
  const Json top = Json::array({"top"});
  reseed_cell_stroke(d, top, stroke(top));
  EXPECT_EQ(d.fields["edges"], top);
  EXPECT_EQ(d.fields["weight"], 6.0) << "typed, so it stays";
  EXPECT_EQ(d.fields["color"], "Brand Red") << "read again for the new edges";
  EXPECT_EQ(d.fields["seed"]["color"], "Brand Red");
  const Json fill = d.fields["fill"];
  // No edge chosen: what was not typed becomes null; the typed weight is still sent, and the
  // command refuses the empty edge list, so the dialog stays open.
  reseed_cell_stroke(d, Json::array(), nullptr);
  EXPECT_TRUE(d.fields["color"].is_null());
  EXPECT_EQ(d.fields["weight"], 6.0);
  EXPECT_EQ(d.fields["fill"], fill) << "the fill is left alone";
  EXPECT_EQ(cell_options_params(d), (Json{{"stroke", {{"weight", 6.0}, {"edges", Json::array()}}}}));
  (void)k.take_runs();
  const Outcome r = confirm(k.app);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("no edges chosen"), std::string::npos) << r.error();
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->fields["weight"], 6.0);
}

/// The body drawn every frame at the window's corner.
struct CellBody : CellDialog {
  void SetUp() override {
    CellDialog::SetUp();
    (void)open();
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      if (k.app.dialog) cell_options(k.app, area.context, *k.app.dialog);
    });
    k.step(2);
  }
  /// A point on edge line `i` of the proxy (the Stroke panel's geometry).
  ui::Vec2 on_edge(std::size_t i) {
    const ui::Rect r = *k.find("Cell edges");
    const float lo = 8.0f, hi = 56.0f, mid = 32.0f, along = 20.0f;
    const ui::Vec2 p[] = {{along, lo}, {along, hi}, {lo, along}, {hi, along}, {along, mid}, {mid, along}};
    return {r.min.x + p[i].x, r.min.y + p[i].y};
  }
};

TEST_F(CellBody, EachEdgeClickChangesTheEdgesAndReseedsTheStroke) {
  ASSERT_TRUE(k.find("Cell edges"));
  Dialog& d = *k.app.dialog;
  d.fields["weight"] = 9.0;
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    k.click(on_edge(i));
    Json want = Json::array();
    for (std::size_t e = i + 1; e < 6; ++e) want.push_back(k_all[e]);
    EXPECT_EQ(d.fields["edges"], want) << "edge " << i << " taken out";
    EXPECT_EQ(d.fields["weight"], 9.0) << "the typed weight stays";
  }
  EXPECT_TRUE(d.fields["color"].is_null()) << "no edge chosen: nothing read";
  k.click(on_edge(0));
  EXPECT_EQ(d.fields["edges"], Json::array({"top"}));
  EXPECT_EQ(d.fields["color"], stroke(Json::array({"top"}))["color"]);
  EXPECT_EQ(cell_options_params(d), (Json{{"stroke", {{"weight", 9.0}, {"edges", {"top"}}}}}));
}

TEST_F(CellBody, AFillTintTypedIsStoredAsAFraction) {
  ASSERT_TRUE(k.enter("Fill Tint", "50"));
  EXPECT_EQ(k.app.dialog->fields["fillTint"], 0.5);
  EXPECT_EQ(cell_options_params(*k.app.dialog), (Json{{"tint", 0.5}}));
}

}  // namespace
}  // namespace vt::app_ui::dialogs
