/*
 * Drives the app's run() against a small registry of recording commands and checks what happens
 * before, during and after a command: how parameters are prepared, what the engine receives, and
 * what becomes of the status, the clipboard, the dialog and queued interface requests. The
 * commands write into one static log, which the fixture clears whenever it is built, while the
 * app's seams push into the fixture's own vectors. A test builds a fixture, sets clipboard,
 * selection or flags, calls run() or plays JSON steps, then compares the log and the vectors.
 * Settings in the static log therefore have to be made after the fixture exists.
 */
#include "app-ui/app/ui_commands/run.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "app-ui/panels/dock/bodies.h"
#include "app-ui/app/docking_seams.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "ui/null_toolkit.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;

// State shared between the command functions and the tests. The commands are free functions that
// get only a session and parameters, so a static is how they reach the test. calls keeps the order
// of arrival; the two font members steer what "font.list" answers.
struct Seen {
  std::vector<std::pair<std::string, Json>> calls;
  Json font_list = Json::array();
  bool font_list_fails = false;
};
Seen& seen() {
  static Seen s;
  return s;
}

// Logs the call and echoes the parameters as a successful result, so the log shows exactly what
// the engine was given after the app had changed it.
engine::CmdResult record(std::string_view id, const Json& params) {
  seen().calls.emplace_back(std::string(id), params);
  return params;
}

// "edit.copy"/"edit.cut" answer {"text"} when given a "copyText", else null (objects were copied).
engine::CmdResult copy(engine::Session&, const Json& params) {
  seen().calls.emplace_back("edit.copy", params);
  if (params.contains("copyText")) return Json{{"text", params["copyText"]}};
  return Json(nullptr);
}

// Queues each request "requests" lists: {"dialog": name, "params"}, {"view": params}, {"pick": kind}.
engine::CmdResult queue(engine::Session& session, const Json& params) {
  // Requests are queued before the fail check below, so a command can fail and still leave work to
  // drain. An entry with none of the three keys is skipped.
  for (const Json& r : params.value("requests", Json::array())) {
    if (r.contains("dialog"))
      session.ui_requests.emplace_back(
          engine::ui_request::OpenDialog{r["dialog"].get<std::string>(), r.value("params", Json::object())});
    else if (r.contains("view"))
      session.ui_requests.emplace_back(engine::ui_request::View{r["view"]});
    else if (r.contains("pick"))
      session.ui_requests.emplace_back(
          engine::ui_request::PickFile{r["pick"].get<std::string>(), Json::object()});
  }
  // With "fail" set the command returns an error although its requests are already in the session.
  if (params.value("fail", false)) return std::unexpected(engine::EngineError::message("queued and failed"));
  return Json(nullptr);
}

engine::CmdResult font_list(engine::Session&, const Json&) {
  seen().calls.emplace_back("font.list", Json::object());
  if (seen().font_list_fails) return std::unexpected(engine::EngineError::message("font database offline"));
  return seen().font_list;
}

// The position in this array is the template argument used in the registry: rec<3> logs as
// "file.open". Reordering the names without changing the registry would log calls under the wrong
// id.
constexpr std::array<std::string_view, 6> k_recorded = {
    "edit.paste", "edit.pasteWithoutFormatting", "edit.pasteSvg", "file.open", "edit.undo", "tool.select"};
// A command function is not told its own id, so each id gets its own instantiation, with N
// choosing the name to log.
template <std::size_t N>
engine::CmdResult rec(engine::Session&, const Json& params) {
  return record(k_recorded[N], params);
}

// Both registries are static and are built on the first call, whichever one is asked for, so the
// returned reference stays valid for all fixtures.
const engine::Registry& runner_registry(bool with_fonts) {
  std::vector<engine::CommandSpec> specs = {
      {.id = "edit.paste", .label = "Paste", .params = "{text?, spread?, at?}", .run = rec<0>},
      {.id = "edit.pasteWithoutFormatting",
       .label = "Paste Without Formatting",
       .params = "{text?}",
       .run = rec<1>},
      {.id = "edit.pasteSvg", .label = "Paste SVG", .params = "{svg, spread?}", .run = rec<2>},
      {.id = "edit.copy", .label = "Copy", .params = "{copyText?}", .run = copy},
      {.id = "file.open", .label = "Open", .params = "{path}", .run = rec<3>},
      {.id = "edit.undo", .label = "Undo", .params = "{}", .run = rec<4>},
      {.id = "tool.select", .label = "Select Tool", .params = "{tool}", .run = rec<5>},
      {.id = "t.queue", .label = "Queue", .params = "{requests?, fail?}", .run = queue},
  };
  // Has to be built before "font.list" is appended below; that order is the sole difference
  // between the two registries.
  static const engine::Registry plain(specs);
  specs.push_back({.id = "font.list", .label = "Fonts", .params = "{}", .run = font_list});
  static const engine::Registry fonts(specs);
  return with_fonts ? fonts : plain;
}

// An app with one added document whose clipboard, view and file picking end in plain members that
// a test can read. with_fonts chooses whether the engine knows "font.list".
struct RunnerFixture : kit::AppFixture {
  explicit RunnerFixture(bool with_fonts = true, const std::function<void(AppSeams&)>& adjust = {})
      : kit::AppFixture(runner_registry(with_fonts), [&](AppSeams& s) {
          // These lambdas capture this while the base class is being built, before the vectors
          // below are constructed. They may be stored then, but must not be called until
          // construction is over.
          s.write_clipboard = [this](VellumtroveApp&, const std::string& t) { written.push_back(t); };
          s.apply_view_request = [this](VellumtroveApp&, const Json& p) { view_requests.push_back(p); };
          s.pick_and_open = [this](VellumtroveApp&, std::string_view kind) { picks.emplace_back(kind); };
          // Runs after the default seams are set, so a test can replace any of them.
          if (adjust) adjust(s);
        }) {
    // Drops what an earlier fixture logged, along with its font settings. Two fixtures alive at
    // once would share one log.
    seen() = Seen{};
    app->context = ui::Repainter{};
    // Reads the member at the time of the call, so a test can change clipboard between two runs.
    app->services.read_clipboard = [this] { return clipboard; };
    kit::add_document(app->session, false);
  }
  // Searches from the end, so the latest call with that id wins. An id that was not called gives
  // the string "not called", which differs from an empty parameter object. The reference points
  // into the log and can dangle once another command is logged.
  const Json& last(std::string_view id) {
    for (auto it = seen().calls.rbegin(); it != seen().calls.rend(); ++it)
      if (it->first == id) return it->second;
    static const Json none = "not called";
    return none;
  }
  std::optional<std::string> clipboard;
  std::vector<std::string> written;
  std::vector<Json> view_requests;
  std::vector<std::string> picks;
};

// Gives the active document a default text selection, which counts as an insertion point for
// pasting. Needs an active document, since active() is dereferenced unchecked.
void in_text(VellumtroveApp& app) {
  app.session.active()->selection.text = doc::TextSel{};
}

TEST(Runner, PastePreparation) {
  // One paste and its expected outcome. centre tells whether the view_centre seam is installed,
  // and ran is the engine command that must have been reached, which can differ from the id passed
  // to run().
  struct Case {
    const char* name;
    bool text_point;
    std::optional<std::string> clipboard;
    std::optional<std::string> last_copied;
    bool centre;
    Json params;
    const char* ran;
    Json expected;  // what the engine command saw
  };
  const Json centre_ref = {{"kind", "document"}, {"index", 0}};
  const Json at = Json::array({10, 20});
  // Rows expecting an empty object show the paste going on without text: clipboard "a\r\nb" and
  // last copied "a\nb" are equal once line ends are evened out, so no text is sent. With "a\nc"
  // against "a\nb" the texts differ and the clipboard's text is sent along.
  const std::vector<Case> cases = {
      {"clipboard text is read",
       true,
       "hello",
       std::nullopt,
       false,
       Json::object(),
       "edit.paste",
       {{"text", "hello"}}},
      {"given text wins over the clipboard",
       true,
       "other",
       std::nullopt,
       false,
       {{"text", "mine"}},
       "edit.paste",
       {{"text", "mine"}}},
      {"own copy with CR LF pastes the program's clipboard", true, "a\r\nb", "a\nb", false, Json::object(),
       "edit.paste", Json::object()},
      {"own copy written with CR LF matches LF", true, "a\nb", "a\r\nb", false, Json::object(), "edit.paste",
       Json::object()},
      {"a different text stays",
       true,
       "a\nc",
       "a\nb",
       false,
       Json::object(),
       "edit.paste",
       {{"text", "a\nc"}}},
      {"no insertion point: the view centre",
       false,
       "hi",
       std::nullopt,
       true,
       Json::object(),
       "edit.paste",
       {{"text", "hi"}, {"spread", centre_ref}, {"at", at}}},
      {"given centre members are kept",
       false,
       "hi",
       std::nullopt,
       true,
       {{"spread", "mine"}, {"at", Json::array({1, 2})}},
       "edit.paste",
       {{"text", "hi"}, {"spread", "mine"}, {"at", Json::array({1, 2})}}},
      {"no view centre: nothing added",
       false,
       "hi",
       std::nullopt,
       false,
       Json::object(),
       "edit.paste",
       {{"text", "hi"}}},
      {"empty text gets no centre",
       false,
       "",
       std::nullopt,
       true,
       Json::object(),
       "edit.paste",
       {{"text", ""}, {"spread", "current"}}},
      {"SVG without a caret",
       false,
       "<svg/>",
       std::nullopt,
       false,
       Json::object(),
       "edit.pasteSvg",
       {{"svg", "<svg/>"}}},
      {"SVG at a caret is text",
       true,
       "<svg/>",
       std::nullopt,
       false,
       Json::object(),
       "edit.paste",
       {{"text", "<svg/>"}}},
      {"without formatting and no caret: no clipboard read", false, "x", std::nullopt, false, Json::object(),
       "edit.pasteWithoutFormatting", Json::object()},
      {"without formatting at a caret",
       true,
       "x",
       std::nullopt,
       false,
       Json::object(),
       "edit.pasteWithoutFormatting",
       {{"text", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Matched by the row's name, so renaming that row also needs a change here. It alone installs
    // current_spread, which proves where "current" in its expected value comes from. The centre is
    // offered too, yet neither its spread nor "at" is taken for empty text.
    const bool empty_case = std::string_view(c.name) == "empty text gets no centre";
    RunnerFixture f(true, [&](AppSeams& s) {
      if (c.centre)
        s.view_centre = [&](const VellumtroveApp&) { return std::optional(std::pair(centre_ref, at)); };
      if (empty_case) s.current_spread = [](const VellumtroveApp&) { return std::optional<Json>("current"); };
    });
    // The selection, clipboard and last copied text must be in place before run(), which reads
    // them while preparing the paste.
    if (c.text_point) in_text(*f.app);
    f.clipboard = c.clipboard;
    f.app->last_copied_text = c.last_copied;
    // Rows that expect "edit.pasteSvg" still run "edit.paste": turning one into the other is what
    // they test.
    const std::string id = std::string_view(c.ran) == "edit.pasteWithoutFormatting" ? c.ran : "edit.paste";
    ASSERT_TRUE(f.app->run(id, c.params));
    EXPECT_EQ(f.last(c.ran), c.expected);
  }
}

TEST(Runner, SvgPasteRunsWhateverTheClipboardDecision) {
  RunnerFixture f;
  // A control request does not read the clipboard, yet given text is still examined. The leading
  // blanks do not stop it from counting as SVG, and they are passed on unchanged.
  f.app->serving_control_request = true;
  f.clipboard = "ignored";
  ASSERT_TRUE(f.app->run("edit.paste", {{"text", "  <svg width='1'/>"}}));
  EXPECT_EQ(f.last("edit.pasteSvg"), (Json{{"svg", "  <svg width='1'/>"}}));
  EXPECT_EQ(f.last("edit.paste"), Json("not called"));
}

TEST(Runner, CopyAndTheClipboard) {
  {  // Copied text is written and forgets the last copied text.
    RunnerFixture f;
    f.app->last_copied_text = "old";
    ASSERT_TRUE(f.app->run("edit.copy", {{"copyText", "abc"}}));
    EXPECT_EQ(f.written, std::vector<std::string>{"abc"});
    // Forgetting matters for the paste below: if "abc" were remembered here, the clipboard would
    // count as the program's own copy and no text would be sent.
    EXPECT_FALSE(f.app->last_copied_text);
    // A paste of that text from the system clipboard then pastes it as text.
    f.clipboard = "abc";
    ASSERT_TRUE(f.app->run("edit.paste", Json::object()));
    EXPECT_EQ(f.last("edit.paste"), (Json{{"text", "abc"}}));
  }
  {  // Objects copied, native menu bar: remember the clipboard's text, write nothing.
    RunnerFixture f;
    // Without "copyText" the command answers null, meaning objects. Remembering the clipboard's
    // present text lets a later paste that finds the same text use the program's own clipboard.
    f.app->native_menu_active = true;
    f.clipboard = "from the bar";
    ASSERT_TRUE(f.app->run("edit.copy", Json::object()));
    EXPECT_TRUE(f.written.empty());
    EXPECT_EQ(f.app->last_copied_text, "from the bar");
  }
  for (const bool control : {true, false}) {  // Control requests and injected input leave both alone.
    SCOPED_TRACE(control ? "control request" : "injected input");
    RunnerFixture f;
    f.app->last_copied_text = "keep";
    if (control)
      f.app->serving_control_request = true;
    else
      f.app->clipboard_guard_flag = std::make_shared<std::atomic<bool>>(true);
    f.clipboard = "user's";
    ASSERT_TRUE(f.app->run("edit.copy", {{"copyText", "abc"}}));
    EXPECT_TRUE(f.written.empty());
    EXPECT_EQ(f.app->last_copied_text, "keep");
    ASSERT_TRUE(f.app->run("edit.paste", Json::object()));
    // "user's" differs from the remembered "keep", so the missing text cannot come from a match;
    // the clipboard was not read at all.
    EXPECT_EQ(f.last("edit.paste"), Json::object());
  }
}

TEST(Runner, EngineFailureReplacesTheStatusAndStillDrains) {
  RunnerFixture f;
  f.app->status("before");
  // The failing step leaves three requests that go three ways: the dialog becomes the app's open
  // dialog with page 3, the view request reaches its seam as {"zoom": 2}, and the pick reaches its
  // seam as "place". The unknown command then replaces the first error in the status.
  const std::string steps = R"([
    {"cmd": "t.queue", "params": {"fail": true, "requests": [{"dialog": "goToPage", "params": {"page": 3}},
                                                             {"view": {"zoom": 2}}, {"pick": "place"}]},
     "$expect": {"error": "queued and failed", "status": "queued and failed", "dialog": "goToPage",
                 "fields": {"/page": 3}}},
    {"cmd": "no.such", "$expect": {"error": "unknown command `no.such`", "status": "unknown command `no.such`"}}
  ])";
  const auto r = kit::run_steps(*f.app, steps);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(f.app->session.ui_requests.empty());
  ASSERT_EQ(f.view_requests.size(), 1u);
  EXPECT_EQ(f.view_requests[0], (Json{{"zoom", 2}}));
  EXPECT_EQ(f.picks, std::vector<std::string>{"place"});
  // The interface must still build with the dialog left open by the failed command.
  EXPECT_NE(f.app->view(), nullptr);
}

TEST(Runner, AFailuresStatusGivesWayToTheNextRunThatSucceeds) {
  RunnerFixture f;
  ui::NullToolkit tk;
  f.app->toolkit = &tk;
  // Without a later success the error stays; a control read that succeeds leaves it too.
  EXPECT_FALSE(f.app->run("no.such", Json::object()));
  EXPECT_EQ(f.app->state.status, "unknown command `no.such`");
  // The flag is on for this one run and off again before the next, so the same "edit.undo" is seen
  // first leaving the error and then clearing it.
  f.app->serving_control_request = true;
  EXPECT_TRUE(f.app->run("edit.undo", Json::object()));
  f.app->serving_control_request = false;
  EXPECT_EQ(f.app->state.status, "unknown command `no.such`");
  EXPECT_TRUE(f.app->run("edit.undo", Json::object()));
  EXPECT_EQ(f.app->state.status, "");
  // A text put there after the failure is not the failure's: it stays.
  EXPECT_FALSE(f.app->run("no.such", Json::object()));
  // Overwrites the error's text, so the success that follows has no failure text left to clear.
  f.app->status("Saved");
  EXPECT_TRUE(f.app->run("edit.undo", Json::object()));
  EXPECT_EQ(f.app->state.status, "Saved");
  // Locals are destroyed in reverse order, so tk goes before f. Clearing the pointer keeps the app
  // from holding a dead toolkit during its own destruction.
  f.app->toolkit = nullptr;
}

TEST(Runner, DialogRequests) {
  RunnerFixture f;
  int themes = 0;
  // "colorTheme" goes to this seam instead of becoming the app's dialog, which is why the second
  // step still sees "qrCode". In the first step two dialogs are queued at once and the later one
  // stays open.
  f.app->seams.open_color_theme = [&](VellumtroveApp&, const Json&) { ++themes; };
  const auto r = kit::run_steps(*f.app, R"([
    {"cmd": "t.queue", "params": {"requests": [{"dialog": "menus"}, {"dialog": "qrCode", "params": {"a": 1}}]},
     "$expect": {"result": null, "dialog": "qrCode", "fields": {"/a": 1}}},
    {"cmd": "t.queue", "params": {"requests": [{"dialog": "colorTheme"}]}, "$expect": {"dialog": "qrCode"}}
  ])");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(themes, 1);
}

// The one entry cancels the dialog it replaces, so even a find/change dialog opened over another
// searches its scope afresh.
TEST(Runner, ReplacingFindChangeClearsTheFindContext) {
  RunnerFixture f;
  for (const char* next : {"goToPage", "findChange"}) {
    SCOPED_TRACE(next);
    // Made anew on each pass because the request below replaces it. The second pass replaces a
    // find/change dialog with another of the same id.
    f.app->dialog = Dialog::make("findChange", Json::object(), {});
    // The find family is not built here: a non-null handle that is never looked through.
    const auto holder = std::make_shared<int>(0);
    // The aliasing constructor shares ownership of the int while exposing a FindContext pointer.
    // Releasing it frees the int and runs no FindContext destructor; reading through the pointer
    // would be undefined.
    f.app->session.find =
        std::shared_ptr<engine::FindContext>(holder, reinterpret_cast<engine::FindContext*>(holder.get()));
    // Queued straight into the session and drained by after_engine(), so no engine command takes
    // part.
    f.app->session.ui_requests.emplace_back(engine::ui_request::OpenDialog{next, Json::object()});
    f.app->after_engine();
    EXPECT_EQ(f.app->session.find, nullptr);
  }
}

TEST(Runner, MissingFontsAfterOpen) {
  {
    RunnerFixture f;
    // The value 1 is a leftover to be replaced by the real list.
    f.app->dialog = Dialog::make("findFont", {{"_fonts", 1}}, {});
    // One font with "styleMissing" is enough to open the dialog, and the whole list is handed
    // over, including "A", which lacks nothing.
    seen().font_list = Json::array({{{"name", "A"}}, {{"name", "B"}, {"styleMissing", true}}});
    ASSERT_TRUE(f.app->run("file.open", {{"path", "x"}}));
    ASSERT_TRUE(f.app->dialog);
    EXPECT_EQ(f.app->dialog->id, "findFont");
    EXPECT_EQ(f.app->dialog->fields["_fonts"], seen().font_list);
    EXPECT_EQ(f.app->dialog->fields["onOpen"], true);
    // Undo makes the dialog ask for a fresh list.
    ASSERT_TRUE(f.app->run("edit.undo", Json::object()));
    // Only the list is dropped; the dialog itself stays open.
    EXPECT_FALSE(f.app->dialog->fields.contains("_fonts"));
  }
  {  // Nothing missing: the Find Font dialog closes, none opens.
    RunnerFixture f;
    f.app->dialog = Dialog::make("findFont", Json::object(), {});
    // A "missing" key that is present but false counts as not missing.
    seen().font_list = Json::array({{{"name", "A"}, {"missing", false}}});
    ASSERT_TRUE(f.app->run("file.open", {{"path", "x"}}));
    EXPECT_FALSE(f.app->dialog);
  }
  {  // A failing list leaves only a status message; the open stays a success.
    RunnerFixture f;
    f.app->dialog = Dialog::make("menus", Json::object(), {});
    seen().font_list_fails = true;
    ASSERT_TRUE(f.app->run("file.open", {{"path", "x"}}));
    EXPECT_EQ(f.app->state.status, "font database offline");
    EXPECT_EQ(f.app->dialog->id, "menus");
  }
  {  // Without the fonts family the check is skipped, not reported as unknown.
    // This registry has no "font.list". Running it anyway would put an unknown command error in
    // the status, so an empty status shows that the app looked first.
    RunnerFixture f(false);
    f.app->status("");
    ASSERT_TRUE(f.app->run("file.open", {{"path", "x"}}));
    EXPECT_EQ(f.app->state.status, "");
    EXPECT_EQ(f.last("font.list"), Json("not called"));
  }
}

TEST(Runner, InterfaceIdsNeverReachTheEngine) {
  // With the docking connected as the program connects it.
  RunnerFixture f(true, [](AppSeams& s) { panel_docking::connect(s, std::make_shared<const dock::BodyTable>()); });
  f.app->custom_window_controls = true;
  // A marker text: an id that slipped through to the engine would be unknown there, and its error
  // would replace this status, as "no.such" does in the tests above.
  f.app->status("kept");
  // Of the built handlers, only the colour rows wait (their seam is the tools panel's, unset here).
  const std::set<std::string_view> waiting = {
      "color.applyNone",        "color.applyColor",        "color.applyGradient", "color.swapFillStroke",
      "color.toggleFillStroke", "color.defaultFillStroke"};
  using menus::ui_commands::Handler;
  for (const auto& c : menus::ui_commands::all()) {
    // The window, file, dialog and navigation rows run engine commands of their own
    // (file_commands_test.cpp, dialog_commands_test.cpp, nav_commands_test.cpp).
    if (c.handler == Handler::part1) continue;
    // Rows of these two handlers are left out unless they are in waiting, whose ids must answer
    // that they are not built. Once the seam behind such a row is connected here, its id has to
    // leave the set.
    if ((c.handler == Handler::part2 || c.handler == Handler::part4) && !waiting.contains(c.id)) continue;
    const auto out = f.app->run(c.id, Json::object());
    const std::string not_built = fmt::format("`{}` is not built yet", c.id);
    if ((c.handler == Handler::view || c.handler == Handler::part5 || c.handler == Handler::docking) &&
        !waiting.contains(c.id)) {
      // These rows may succeed or fail for some other reason, such as lacking parameters. The test
      // of out comes first because error() may be read only when there is no value.
      EXPECT_TRUE(out || out.error() != not_built) << c.id;
      continue;
    }
    ASSERT_FALSE(out) << c.id;
    EXPECT_EQ(out.error(), not_built);
  }
  // Unlisted ids under the docking's prefix are its own too.
  EXPECT_EQ(f.app->run("window.panel.somethingNew", Json::object()).error(),
            "`window.panel.somethingNew` is not built yet");
  // An interface failure is only returned.
  EXPECT_EQ(f.app->state.status, "kept");
  EXPECT_TRUE(seen().calls.empty());
}

TEST(Runner, WindowControlsNeedAWindowThatOffersThem) {
  RunnerFixture f;
  for (const char* id :
       {"window.drag", "window.close", "window.resize", "window.minimize", "window.maximize"})
    EXPECT_EQ(f.app->run(id, Json::object()).error(), menus::run::k_no_window_controls) << id;
  // A native menu bar is enough for minimizing, but closing is still refused with the same
  // message.
  f.app->native_menu_active = true;
  EXPECT_TRUE(f.app->run("window.minimize", Json::object()));
  EXPECT_EQ(f.app->run("window.close", Json::object()).error(), menus::run::k_no_window_controls);
}

TEST(Runner, SelectToolRunsTheEngineAndClosesTheFlyout) {
  RunnerFixture f;
  // An open flyout, so that the last check can see select_tool() close it.
  f.app->tool_flyout = "frames";
  f.app->select_tool("type");
  EXPECT_EQ(f.last("tool.select"), (Json{{"tool", "type"}}));
  EXPECT_FALSE(f.app->tool_flyout);
}

TEST(Dialogs, GivenFieldsOverDefaultsAndConfirmNeedsADialog) {
  const DialogDefaults defaults = [](std::string_view id) {
    return id == "goToPage" ? Json{{"page", 1}, {"unit", "pt"}} : Json::object();
  };
  const Dialog d = Dialog::make("goToPage", {{"page", 4}}, defaults);
  EXPECT_EQ(d.fields, (Json{{"page", 4}, {"unit", "pt"}}));
  // Parameters that are not an object are ignored, leaving the defaults untouched. In the case
  // above, the given page 4 replaces 1 while "unit" is kept from the defaults.
  EXPECT_EQ(Dialog::make("goToPage", Json::array({1}), defaults).fields, (Json{{"page", 1}, {"unit", "pt"}}));
  RunnerFixture f;
  EXPECT_EQ(dialogs::confirm(*f.app).error(), "no dialog open");
  // Dialog::make accepts an id that no dialog has; it is confirm() that reports it, by name.
  f.app->dialog = Dialog::make("nothing", Json::object(), defaults);
  EXPECT_EQ(dialogs::confirm(*f.app).error(), "unknown dialog nothing");
  f.app->dialog = d;
  dialogs::cancel(*f.app);
  EXPECT_FALSE(f.app->dialog);
}

}  // namespace
}  // namespace vt::app_ui
