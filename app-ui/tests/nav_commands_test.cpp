// Page and spread navigation, proofing, fitting, the panel rows and the smart-guide options, over
// the program's registry with the canvas's view seams and the panel docking standing in and
// recording (the shortcut commands are keys_test.cpp's and shortcut_import_test.cpp's).

#include <fmt/format.h>

#include "app-ui/app/ui_commands/run.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/tests/commands_kit.h"
#include "doc/document.h"

namespace vt::app_ui {
namespace {

using namespace commands_kit;

// The index is the link between a name here and its recorder: rec<0> must stay with the first id,
// so reorder this list and the specs in nav_registry() together.
constexpr std::array<std::string_view, 3> k_recorded = {"object.fit", "text.insert", "color.settings"};
// Takes an index because a string_view cannot be a template argument, while the registry needs a
// separate plain function for each command. The answer carries the command's id, so a test can
// tell that a result came through from this command unchanged.
template <std::size_t N>
engine::CmdResult rec(engine::Session&, const Json& p) {
  return recorder(k_recorded[N], p, Json{{"answered", k_recorded[N]}});
}

const engine::Registry& nav_registry() {
  static const engine::Registry r = [] {
    std::vector<engine::CommandSpec> specs = {
        {.id = k_recorded[0], .label = "Fit", .params = "{mode}", .run = rec<0>, .acts = true},
        {.id = k_recorded[1], .label = "Insert", .params = "{text, raw?}", .run = rec<1>, .acts = true},
        {.id = k_recorded[2], .label = "Color Settings", .params = "{}", .run = rec<2>},
    };
    for (const engine::CommandSpec& c : stand_ins(true)) specs.push_back(c);
    return engine::Registry(std::move(specs));
  }();
  return r;
}

/// The view seams answer `page` as the page in view and record every move; the panel docking
/// records what it is offered and handles only "window.panel.activate".
struct Nav {
  // The seams capture this, so a Nav has to stay where it was constructed; copying or moving one
  // would leave them writing to the old object.
  Nav() : t({.commands = &nav_registry()}) {
    AppSeams& s = t.app().seams;
    s.current_page = [this](const VellumtroveApp&) { return page; };
    s.go_to_page = [this](VellumtroveApp&, std::size_t p) { moves.push_back(fmt::format("page {}", p)); };
    s.step_spread = [this](VellumtroveApp&, std::int64_t d) { moves.push_back(fmt::format("spread {}", d)); };
    s.go_through_history = [this](VellumtroveApp&, int d) { moves.push_back(fmt::format("history {}", d)); };
    // An empty optional means the docking does not handle the id, which is different from handling
    // it and failing. Only handled calls are kept in docked.
    s.panel_docking = [this](VellumtroveApp&, std::string_view id,
                             Json& params) -> std::optional<std::expected<Json, std::string>> {
      if (id != "window.panel.activate") return std::nullopt;
      docked.push_back(params);
      return Json("activated");
    };
  }
  VellumtroveApp& app() { return t.app(); }
  // Hands over the moves and empties the list, so each check sees just what happened since the
  // last one.
  std::vector<std::string> take() { return std::exchange(moves, {}); }

  Fixture t;
  // Empty stands for no page in view, the state a fresh Nav starts in.
  std::optional<std::size_t> page;
  std::vector<std::string> moves;
  std::vector<Json> docked;
};

// Page moves are counted from 0, so the last of four pages is 3. Stepping past either end still
// calls the seam, with the end page: next from 3 gives 3 and previous from 0 gives 0. With no page
// in view the steps count from page 0, so next goes to 1. Spread and history steps reach their
// seams as a signed distance, 1 or -1.
TEST(NavCommands, PageStepsStayWithinTheDocument) {
  Nav n;
  const char* const ids[] = {"view.firstPage", "view.previousPage", "view.nextPage", "view.lastPage",
                             "view.nextSpread", "view.previousSpread", "view.goBack", "view.goForward"};
  // Without a document the commands still succeed with null, so a menu or key that runs one
  // reports no error.
  for (const char* id : ids) EXPECT_EQ(n.t.ok(id), Json(nullptr)) << id;
  EXPECT_TRUE(n.take().empty()) << "without a document nothing moves";
  n.t.letter(4);
  struct Case {
    std::string_view id;
    std::optional<std::size_t> in_view;
    std::string move;
  };
  const Case cases[] = {
      {"view.firstPage", 2, "page 0"},        {"view.previousPage", 2, "page 1"},
      {"view.previousPage", 0, "page 0"},     {"view.previousPage", std::nullopt, "page 0"},
      {"view.nextPage", 2, "page 3"},         {"view.nextPage", 3, "page 3"},
      {"view.nextPage", std::nullopt, "page 1"}, {"view.lastPage", 0, "page 3"},
      {"view.nextSpread", 0, "spread 1"},     {"view.previousSpread", 0, "spread -1"},
      {"view.goBack", 0, "history -1"},       {"view.goForward", 0, "history 1"},
  };
  for (const Case& c : cases) {
    n.page = c.in_view;
    EXPECT_EQ(n.t.ok(c.id), Json(nullptr));
    // The 99 only marks an empty page in the failure text; no case uses it as a page.
    EXPECT_EQ(n.take(), std::vector<std::string>{c.move}) << c.id << " from " << c.in_view.value_or(99);
  }
}

// The parameter counts pages from 1 and the seam from 0, so 4 becomes page 3. Numbers below 1 go
// to the first page, and so does 2.5, which is neither rounded nor cut to 2. A text may carry a
// plus sign or blanks around the number; one that matches no page is an error and moves nothing.
TEST(NavCommands, GoToPageByNumberNameOrDialog) {
  Nav n;
  n.t.letter(5);
  struct Case {
    Json page;
    std::string move;
    std::string error;
  };
  const Case cases[] = {
      {1, "page 0", ""},      {0, "page 0", ""},        {2.5, "page 0", ""},   {-3, "page 0", ""},
      {4, "page 3", ""},      {4.0, "page 3", ""},      {"+3", "page 2", ""},  {" 2 ", "page 1", ""},
      {"xii", "", "no page \"xii\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page.dump());
    // Goes through run() directly because the table mixes successes with a refusal, and both sides
    // of the result are inspected.
    const auto out = n.app().run("view.goToPage", Json{{"page", c.page}});
    if (c.error.empty()) {
      ASSERT_TRUE(out) << out.error();
      EXPECT_EQ(n.take(), std::vector<std::string>{c.move});
    } else {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error(), c.error);
      EXPECT_TRUE(n.take().empty());
    }
  }
  EXPECT_FALSE(n.app().dialog);
  // A missing page, a boolean and null do not name a page, so the command asks instead of failing.
  // The dialog starts with the text "1", as no page is in view here.
  for (const Json& params : {Json::object(), Json{{"page", true}}, Json{{"page", nullptr}}}) {
    // Cleared for each case; otherwise the dialog of the case before would satisfy the check.
    n.app().dialog.reset();
    (void)n.t.ok("view.goToPage", params);
    ASSERT_TRUE(n.app().dialog) << params.dump();
    EXPECT_EQ(n.app().dialog->id, "goToPage");
    EXPECT_EQ(n.app().dialog->fields, (Json{{"page", "1"}}));
  }
  EXPECT_TRUE(n.take().empty());
}

// Only a real boolean sets the switch; anything else, or nothing at all, flips it. So "yes" turns
// it on from off, and 1 turns it off from on because it is not read as true. The answer is the
// state after the change.
TEST(NavCommands, ProofColorsFollowsTheSwitchRule) {
  Nav n;
  struct Case {
    Json params;
    bool before, after;
  };
  const Case cases[] = {
      {Json::object(), false, true}, {Json::object(), true, false}, {{{"on", true}}, true, true},
      {{{"on", false}}, true, false}, {{{"on", "yes"}}, false, true}, {{{"on", 1}}, true, false},
  };
  for (const Case& c : cases) {
    n.app().state.proof_colors = c.before;
    // A rendered state is planted first, so that finding it gone proves the command dropped it.
    n.app().canvas_cache.shown = canvas::render::TextureState{};
    EXPECT_EQ(n.t.ok("view.proofColors", c.params), c.after) << c.params.dump();
    EXPECT_EQ(n.app().state.proof_colors, c.after);
    EXPECT_FALSE(n.app().canvas_cache.shown) << "the picture is rendered again";
  }
}

// Every name has to be checked before any field is written. In the first case the target is valid
// and only the intent is wrong, so code that stored the target as it went would leave a
// half-changed setup.
TEST(NavCommands, ProofSetupChangesNothingWhenANameIsUnknown) {
  Nav n;
  const color::ProofSetup start = n.app().state.proof_setup;
  // If the setup already started on srgb, the first refused case could not show that the target
  // was left alone.
  ASSERT_NE(start.target.id(), "srgb");
  struct Case {
    Json params;
    std::string error;
  };
  const Case refused[] = {
      {{{"target", "srgb"}, {"intent", "vivid"}}, "unknown intent `vivid`"},
      {{{"target", "press"}, {"intent", "perceptual"}}, "unknown proof target `press`"},
      {{{"intent", "nope"}, {"simulatePaper", true}}, "unknown intent `nope`"},
  };
  for (const Case& c : refused) {
    n.app().canvas_cache.shown = canvas::render::TextureState{};
    EXPECT_EQ(n.t.error("view.proofSetup", c.params), c.error);
    EXPECT_EQ(n.app().state.proof_setup, start) << "target, intent and paper stay";
    EXPECT_FALSE(n.app().state.proof_colors) << "proofing stays off";
    EXPECT_TRUE(n.app().canvas_cache.shown) << "the rendered view stays";
  }

  // An accepted target also turns proofing on and drops the rendered view, the reverse of what the
  // refused cases check.
  EXPECT_EQ(n.t.ok("view.proofSetup", {{"target", "srgb"}, {"intent", "Absolute Colorimetric"}}),
            (Json{{"target", "srgb"}, {"simulatePaper", false}, {"on", true}}));
  EXPECT_EQ(n.app().state.proof_setup.intent, color::Intent::absolute_colorimetric);
  EXPECT_FALSE(n.app().canvas_cache.shown);
  n.app().state.proof_colors = false;
  // The text "toggle" flips paper simulation from false to true, while proofing keeps the off
  // state set just above.
  EXPECT_EQ(n.t.ok("view.proofSetup", {{"simulatePaper", "toggle"}}),
            (Json{{"target", "srgb"}, {"simulatePaper", true}, {"on", false}}))
      << "only a target switches proofing on";
  // Only the lower-case spelling toggles: "Toggle" leaves the value at true. A target that is not
  // a text is passed over without an error.
  EXPECT_EQ(n.t.ok("view.proofSetup", {{"simulatePaper", "Toggle"}, {"target", 3}})["simulatePaper"], true);
  EXPECT_EQ(n.t.ok("view.proofSetup", {{"simulatePaper", false}})["simulatePaper"], false);
  EXPECT_EQ(n.t.ok("view.proofSetup", {{"target", "cmyk:Coated FOGRA39"}})["target"], "cmyk:Coated FOGRA39");
}

TEST(NavCommands, SnapPreferencesTakeFlagsAndAFiniteZone) {
  Nav n;
  // Called without parameters the command changes nothing and answers the current options, so it
  // doubles as the way to read them.
  const auto answer = [&] { return n.t.ok("view.snapPreferences"); };
  EXPECT_EQ(answer(), (Json{{"alignEdges", true}, {"alignCenters", true}, {"smartDimensions", true},
                            {"smartSpacing", true}, {"zone", 4.0}}));
  struct Case {
    Json params;
    double zone;
  };
  // The cases run in order on one state. A negative zone becomes 0, while a text or null keeps the
  // value before it, so "9" and null both still answer 7.5.
  const Case cases[] = {
      {{{"zone", -4}}, 0.0}, {{{"zone", 7.5}}, 7.5}, {{{"zone", "9"}}, 7.5}, {{{"zone", nullptr}}, 7.5},
      {{{"zone", 0}}, 0.0},  {{{"zone", 2}}, 2.0},
  };
  for (const Case& c : cases) EXPECT_EQ(n.t.ok("view.snapPreferences", c.params)["zone"], c.zone) << c.params.dump();
  // Flags take booleans only. "no" and 0 are ignored and their flags stay true, so alignEdges
  // alone changes; the zone is still the 2 left by the last case.
  EXPECT_EQ(n.t.ok("view.snapPreferences", {{"alignEdges", false}, {"smartSpacing", "no"}, {"smartDimensions", 0}}),
            (Json{{"alignEdges", false}, {"alignCenters", true}, {"smartDimensions", true},
                  {"smartSpacing", true}, {"zone", 2.0}}));
  EXPECT_FALSE(n.app().state.align_edges);
}

// Each row must arrive at the docking as window.panel.activate with the panel's id. The exception
// is "tabs", which floats by itself and never reaches the docking.
TEST(NavCommands, PanelsGoToTheDockingExceptTabs) {
  Nav n;
  // A missing panel and one that is not a text both fall back to "properties", as the first two
  // entries of want show.
  EXPECT_EQ(n.t.ok("window.panel"), "activated");
  EXPECT_EQ(n.t.ok("window.panel", {{"panel", 5}}), "activated");
  EXPECT_EQ(n.t.ok("window.panel", {{"panel", "layers"}}), "activated");
  const struct {
    const char* id;
    const char* panel;
  } rows[] = {{"app.characterPanel", "character"},
              {"app.paragraphPanel", "paragraph"},
              {"app.glyphsPanel", "glyphs"},
              {"app.characterStylesPanel", "characterStyles"},
              {"app.paragraphStylesPanel", "paragraphStyles"}};
  for (const auto& r : rows) EXPECT_EQ(n.t.ok(r.id), "activated") << r.id;
  std::vector<Json> want = {{{"panel", "properties"}}, {{"panel", "properties"}}, {{"panel", "layers"}}};
  for (const auto& r : rows) want.push_back({{"panel", r.panel}});
  EXPECT_EQ(n.docked, want);

  // Emptied so that the check further down can prove neither call for "tabs" reached the docking.
  n.docked.clear();
  EXPECT_EQ(n.t.ok("window.panel", {{"panel", "tabs"}}), Json(nullptr));
  ASSERT_EQ(n.app().state.floating.size(), 1u);
  EXPECT_EQ(n.app().state.floating[0].panel, "tabs");
  (void)n.t.ok("window.panel", {{"panel", "tabs"}});
  // The second call closes the floating panel again: the command toggles.
  EXPECT_TRUE(n.app().state.floating.empty());
  EXPECT_TRUE(n.docked.empty());
  // "Tabs" is another panel's id.
  (void)n.t.ok("window.panel", {{"panel", "Tabs"}});
  EXPECT_EQ(n.docked, (std::vector<Json>{{{"panel", "Tabs"}}}));

  // Until the panel docking lands, its command answers for itself.
  n.app().seams.panel_docking = nullptr;
  // The error names the inner command and not app.glyphsPanel, which shows that the row only
  // forwards.
  EXPECT_EQ(n.t.error("app.glyphsPanel"), "`window.panel.activate` is not built yet");
}

// The engine's answer comes back unchanged, so {"answered": "object.fit"} proves which command
// ran, and the last recorded parameters prove the mode. The page number is inserted as text with
// raw set; both must reach text.insert exactly as written here.
TEST(NavCommands, FittingAndThePageNumberRunTheirEngineCommands) {
  Nav n;
  const struct {
    const char* id;
    const char* mode;
  } rows[] = {{"fit.fillFrameProportionally", "fillProportionally"},
              {"fit.contentProportionally", "fitProportionally"},
              {"fit.frameToContent", "fitFrameToContent"},
              {"fit.contentToFrame", "fitContentToFrame"},
              {"fit.centerContent", "centerContent"}};
  for (const auto& r : rows) {
    EXPECT_EQ(n.t.ok(r.id), (Json{{"answered", "object.fit"}})) << r.id;
    EXPECT_EQ(seen().last["object.fit"], (Json{{"mode", r.mode}})) << r.id;
  }
  EXPECT_EQ(n.t.ok("app.insertCurrentPageNumber"), (Json{{"answered", "text.insert"}}));
  EXPECT_EQ(seen().last["text.insert"], (Json{{"text", "\xEE\x80\x80"}, {"raw", true}}));
  // Set only after the rows above, which need object.fit to succeed.
  seen().fail["object.fit"] = "nothing to fit";
  EXPECT_EQ(n.t.error("fit.centerContent"), "nothing to fit");
  EXPECT_EQ(n.app().state.status, "nothing to fit") << "an engine failure reaches the status line";
}

TEST(NavCommands, ColorSettingsOpensOnTheEnginesAnswer) {
  Nav n;
  // Another dialog is already open, so the check also proves that the command replaces it.
  n.app().dialog = Dialog::make("menus", Json::object(), {});
  (void)n.t.ok("app.colorSettings");
  EXPECT_EQ(n.app().dialog->id, "colorSettings");
  EXPECT_EQ(n.app().dialog->fields, (Json{{"answered", "color.settings"}}));
  // A failing engine command still opens the dialog, with empty fields. The earlier fields held an
  // answer, so the empty object cannot be left over from the first opening.
  seen().fail["color.settings"] = "no settings";
  (void)n.t.ok("app.colorSettings");
  EXPECT_EQ(n.app().dialog->id, "colorSettings");
  EXPECT_EQ(n.app().dialog->fields, Json::object());
}

// Ids are compared whole: a different case or a trailing blank is enough to miss. The handler is
// called directly, so false is its own answer and not an error from a later step of run().
TEST(NavCommands, AnIdOneByteOffIsNotHandled) {
  Nav n;
  for (const std::string_view id : {"view.GoToPage", "view.gotopage", "Window.panel", "window.panel ", "fit.centercontent"}) {
    Json params = Json::object();
    EXPECT_FALSE(menus::run::run_ui_part4(n.app(), id, params)) << id;
  }
}

}  // namespace
}  // namespace vt::app_ui
