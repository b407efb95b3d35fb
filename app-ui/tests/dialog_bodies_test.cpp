// The body table, the generic command form and the confirm chain's registry: the form's reader of
// parameter texts against the parameter grammar and against the control channel's reader of the same
// texts, its text-to-value rule against an independent JSON reader, the chain's endings, and one
// consistency check of the tables keyed by dialog ids.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/command_form.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/cmd/params.h"
#include "engine/families.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

CommandField text_param(std::string name, std::string hint = {}, bool optional = false) {
  return {.name = std::move(name), .choices = {}, .hint = std::move(hint), .optional = optional, .boolean = false};
}
CommandField flag_param(std::string name, std::string hint, bool optional = false) {
  return {.name = std::move(name), .choices = {}, .hint = std::move(hint), .optional = optional, .boolean = true};
}
CommandField list_param(std::string name, std::string hint, std::vector<std::string> choices, bool optional = false) {
  return {.name = std::move(name), .choices = std::move(choices), .hint = std::move(hint), .optional = optional,
          .boolean = false};
}

TEST(CommandFields, ReadsTheParameterTextsGrammar) {
  struct Case {
    std::string_view text;
    std::vector<CommandField> want;
  };
  const std::vector<Case> cases = {
      {"{count?: 1..1000, dx?, ids?}", {text_param("count", "1..1000", true), text_param("dx", "", true), text_param("ids", "", true)}},
      {"{mode: a|b|c}", {list_param("mode", "a|b|c", {"a", "b", "c"})}},
      {"{on?: bool}", {flag_param("on", "bool", true)}},
      {"{fill?: #rrggbb|[None]|name}", {text_param("fill", "#rrggbb|[None]|name", true)}},
      {"{a: x|1}", {text_param("a", "x|1")}},
      // No braces: no rows; a missing closing brace runs to the end; what follows the list is not read.
      {"count: 1..9", {}},
      {"{a: x, b: y", {text_param("a", "x"), text_param("b", "y")}},
      {"{a} — moves it {b: c} → {d}", {text_param("a")}},
      // Only identifiers are names.
      {"{a.b: x|y, c-d: x|y, 9g: x|y, e_f: x|y}", {list_param("e_f", "x|y", {"x", "y"})}},
      // Flags: true, bool, true|false with a default; false|true is a list; trueish is text.
      {"{a: true, b: bool, c: true|false (default true), d: false|true, e: trueish, f: true.}",
       {flag_param("a", "true"), flag_param("b", "bool"), flag_param("c", "true|false (default true)"),
        list_param("d", "false|true", {"false", "true"}), text_param("e", "trueish"), flag_param("f", "true.")}},
      // A list with a parenthesised default keeps only the list; blanks or quotes make it text.
      {"{s: start|end (default start), t: a | b, u: \"a\"|b}",
       {list_param("s", "start|end (default start)", {"start", "end"}), text_param("t", "a | b"), text_param("u", "\"a\"|b")}},
      // Brackets nest over all three pairs; quotes do not protect a comma.
      {"{ids: [id, id], at: {x, y}, f: (a, b), q: \"a, b\"}",
       {text_param("ids", "[id, id]"), text_param("at", "{x, y}"), text_param("f", "(a, b)"), text_param("q", "\"a")}},
      // The question mark belongs to the name only when it touches it.
      {"{x ?: y, z? : w, v??:u}", {text_param("x", "?: y"), text_param("z", "w", true), text_param("v", "u", true)}},
      // Empty items and items without a name are skipped; a name alone has no hint.
      {"{ , a, , : b, ?: c}", {text_param("a")}},
      {"{}", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(command_fields(c.text), c.want) << c.text;
}

/// The names `command_fields` gives against those the control channel's check accepts, for one
/// parameter text the check reads as a single list of plain names. The check also accepts the
/// alternatives an item names after its first ("rows?: [a, b] | row?"), which the form, one row
/// per item, does not offer: each item's first name is compared; an item beginning with names
/// joined by "|" is no row of the form.
std::optional<std::string> disagreement(std::string_view params, auto reader) {
  namespace p = engine::cmd::params;
  const auto keys = p::doc_keys(params);
  if (!keys || !keys->references.empty()) return std::nullopt;
  // Alternative objects ("{a} or {b}") have no form.
  const auto body = p::object_body(params);
  if (!body || body->rest.find('{') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> first_names;
  for (std::string_view item : p::split_top(body->body, ',')) {
    // Names joined without blanks ("path?|base64?") are no name of the form's grammar: no row.
    const std::string_view trimmed = item.substr(std::min(item.find_first_not_of(" \t\n"), item.size()));
    if (trimmed.substr(0, trimmed.find_first_of(" \t\n:")).find('|') != std::string_view::npos) continue;
    const auto one = p::doc_keys(fmt::format("{{{}}}", item));
    if (one && !one->names.empty()) first_names.push_back(one->names.front());
  }
  std::vector<std::string> mine;
  for (const CommandField& f : reader(params)) mine.push_back(f.name);
  if (mine == first_names) return std::nullopt;
  return fmt::format("form: {} / check: {}", fmt::join(mine, " "), fmt::join(first_names, " "));
}

TEST(CommandFields, FindTheNamesTheControlChannelAcceptsForEveryCommand) {
  std::size_t compared = 0;
  for (const engine::CommandSpec& spec : engine::command_registry().specs()) {
    const auto d = disagreement(spec.params, command_fields);
    EXPECT_FALSE(d) << spec.id << ": " << *d << "\n  " << spec.params;
    compared += engine::cmd::params::doc_keys(spec.params).has_value();
  }
  EXPECT_GE(compared, 400u) << "the comparison skipped most of the registry";
  // A reader that drops optional parameters is caught.
  const auto broken = [](std::string_view text) {
    std::vector<CommandField> out = command_fields(text);
    std::erase_if(out, [](const CommandField& f) { return f.optional; });
    return out;
  };
  std::size_t caught = 0;
  for (const engine::CommandSpec& spec : engine::command_registry().specs()) caught += disagreement(spec.params, broken).has_value();
  EXPECT_GT(caught, 100u);
}

// [SECTION] The generic confirm's text-to-value rule

TEST(FormValue, ReadsTextsAsAnIndependentJsonReaderDoes) {
  const std::vector<std::string> corpus = {
      " 42 ", "[1,2]", "\"x\"", "-0", "1e5", "42 x", "nul", "NaN", "Infinity", "-Infinity", "1e999", "-1e999",
      "[1e999]", "{\"a\":1}", "{\"a\": NaN}", "true", "false", "null", "abc", "  ", "", "01", "1.", ".5", "+1",
      "0x10", "[1,]", "\"\"", "\"a\" ", "1e-400", "9007199254740993", "18446744073709551616", "tru", "[[[[1]]]]",
      "\t7\n", "\"x\" \"y\"", "[\"a\", {\"b\": [true, null]}]", "-", "1e", "\u00a042"};
  const std::string in = ::testing::TempDir() + "form_value_corpus.json";
  {
    std::ofstream f(in);
    f << Json(corpus).dump();
  }
  // A text Python reads to a number, flag, null, list or object without NaN or infinity gives that
  // value ("v"); any other non-blank text the trimmed text ("s"); a blank text nothing.
  const std::string script = R"PY(
import json, sys
def refuse(name): raise ValueError(name)
out = []
for t in json.load(open(sys.argv[1])):
    s = t.strip(' \t\n\r\f\v')
    if not s: out.append(None); continue
    try:
        v = json.loads(s, parse_constant=refuse)
        if isinstance(v, str): raise ValueError('string')
        out.append({'v': json.loads(json.dumps(v, allow_nan=False))})
    except ValueError:
        out.append({'s': s})
print(json.dumps(out))
)PY";
  const std::string py = ::testing::TempDir() + "form_value_oracle.py";
  {
    std::ofstream f(py);
    f << script;
  }
  FILE* pipe = popen(("/usr/bin/python3 " + py + " " + in).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answer;
  char buf[4096];
  while (const std::size_t n = fread(buf, 1, sizeof buf, pipe)) answer.append(buf, n);
  ASSERT_EQ(pclose(pipe), 0) << answer;
  const auto oracle = base::json::parse(answer);
  ASSERT_TRUE(oracle && oracle->size() == corpus.size()) << answer;
  for (std::size_t k = 0; k < corpus.size(); ++k) {
    const std::optional<Json> mine = form_value(Json(corpus[k]));
    const Json& want = (*oracle)[k];
    if (want.is_null()) {
      EXPECT_FALSE(mine) << "\"" << corpus[k] << "\" gave " << mine->dump();
    } else if (want.contains("s")) {
      EXPECT_EQ(mine, Json(want["s"])) << "\"" << corpus[k] << "\"";
    } else {
      EXPECT_EQ(mine, want["v"]) << "\"" << corpus[k] << "\"";
    }
  }
  // Values a widget or a script set pass as they are.
  for (const Json& v : {Json(false), Json(42), Json(nullptr), Json::array({1}), Json{{"a", "b"}}})
    EXPECT_EQ(form_value(v), v);
}

// [SECTION] The chain

struct FormProgram {
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app() { return *f.app; }
  std::size_t pages() { return app().session.active()->doc->page_count(); }
};

TEST(ConfirmChain, TheGenericFormRunsItsCommandAndReopensWithTheError) {
  FormProgram p;
  ASSERT_TRUE(p.app().run("file.new", Json{{"preset", "Letter"}}));
  const std::size_t before = p.pages();
  // Texts read as JSON, flags and blanks left out, fields that are not parameters not sent.
  open_dialog(p.app(), "cmd:layout.pages.insert",
              Json{{"count", " 2 "}, {"after", "   "}, {"_seen", true}, {"status", "old"}});
  const auto r = confirm(p.app());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(p.pages(), before + 2);
  EXPECT_FALSE(p.app().dialog);

  open_dialog(p.app(), "cmd:layout.pages.insert", Json{{"count", "many"}});
  const auto bad = confirm(p.app());
  ASSERT_FALSE(bad);
  EXPECT_EQ(p.pages(), before + 2);
  ASSERT_TRUE(p.app().dialog) << "a failed form closed";
  EXPECT_EQ(p.app().dialog->id, "cmd:layout.pages.insert");
  EXPECT_EQ(p.app().dialog->s("status"), bad.error());
  EXPECT_EQ(p.app().dialog->s("count"), "many");

  // An id nobody knows runs with an empty object and reopens with the runner's error.
  open_dialog(p.app(), "cmd:no.such.command", Json{{"x", "1"}});
  const auto unknown = confirm(p.app());
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("no.such.command"), std::string::npos) << unknown.error();
  ASSERT_TRUE(p.app().dialog);
  EXPECT_EQ(p.app().dialog->s("status"), unknown.error());
}

TEST(ConfirmChain, EndsEveryIdentifierWithAnAnswer) {
  FormProgram p;
  struct Case {
    std::string id;
    std::optional<std::string> error;
    bool reopened = false;
  };
  std::vector<Case> cases = {
      {"alert", std::nullopt},
      {"Alert", "unknown dialog Alert"},
      {"alert ", "unknown dialog alert "},
      {"nothing", "unknown dialog nothing"},
  };
  // Whichever kinds still wait for their module.
  for (const std::string_view id : pending_confirms())
    cases.push_back({std::string(id), fmt::format("`{}` is not built yet", id)});
  for (const Case& c : cases) {
    open_dialog(p.app(), c.id, Json{{"message", "m"}});
    const auto r = confirm(p.app());
    if (c.error) {
      ASSERT_FALSE(r) << c.id;
      EXPECT_EQ(r.error(), *c.error);
    } else {
      ASSERT_TRUE(r) << c.id << ": " << r.error();
      EXPECT_EQ(*r, Json(nullptr));
    }
    EXPECT_EQ(bool(p.app().dialog), c.reopened) << c.id;
  }
}

TEST(ConfirmChain, EndingsKeepTheDialogAsAsked) {
  FormProgram p;
  const Dialog d = Dialog::make("goToPage", Json{{"page", "x"}}, {});
  EXPECT_EQ(kept_open(p.app(), d, "bad page").error(), "bad page");
  ASSERT_TRUE(p.app().dialog);
  EXPECT_EQ(p.app().dialog->s("page"), "x");
  EXPECT_FALSE(p.app().dialog->field("status"));
  EXPECT_NE(p.app().state.status.find("bad page"), std::string::npos);
  p.app().dialog.reset();
  EXPECT_EQ(kept_open_with_message(p.app(), d, "no", Json{{"previewFailed", true}}).error(), "no");
  ASSERT_TRUE(p.app().dialog);
  EXPECT_EQ(p.app().dialog->s("status"), "no");
  EXPECT_TRUE(p.app().dialog->b("previewFailed"));
}

TEST(DeletePages, DontShowAgainTurnsTheWarningOffForTheNextDelete) {
  FormProgram p;
  ASSERT_TRUE(p.app().run("file.new", Json{{"preset", "Letter"}, {"pages", 4}}));
  ASSERT_TRUE(p.app().run("layout.pages.delete", Json{{"pages", Json::array({3})}}));
  ASSERT_EQ(p.pages(), 3u);
  for (const bool dont : {false, true}) {
    open_dialog(p.app(), "deletePages", Json{{"pages", Json::array({0})}, {"dontShowAgain", dont}});
    ASSERT_TRUE(confirm(p.app()));
    EXPECT_EQ(p.app().state.skip_delete_pages_warning, dont);
  }
  EXPECT_EQ(p.pages(), 1u);
  // Unticked later, it stays off.
  open_dialog(p.app(), "deletePages", Json{{"pages", Json::array()}, {"dontShowAgain", false}});
  (void)confirm(p.app());
  EXPECT_TRUE(p.app().state.skip_delete_pages_warning);
}

// [SECTION] The tables agree

TEST(DialogTables, EveryTitledKindHasABodyAndAConfirmAndNothingElseHas) {
  FormProgram p;
  const std::vector<std::string_view> titled = titled_ids();
  const std::set<std::string, std::less<>> kinds(titled.begin(), titled.end());
  ASSERT_EQ(kinds.size(), titled.size()) << "a kind is titled twice";
  for (const std::string_view id : titled) {
    EXPECT_TRUE(body_table().contains(id)) << id << " has no body row";
    EXPECT_TRUE(confirm_table().contains(id)) << id << " has no confirm";
    EXPECT_NE(title(p.app(), Dialog{.id = std::string(id)}), "Dialog") << id;
  }
  // The rows past the titles are the "cmd:" kinds with bodies of their own, titled by their
  // command's label ("cmd:toc.generate" is in the titles while its command is not built).
  const std::set<std::string, std::less<>> own_forms{"cmd:edit.stepAndRepeat", "cmd:object.cornerOptions"};
  const auto extra = [&](const auto& table) {
    std::set<std::string, std::less<>> out;
    for (const auto& row : table)
      if (!kinds.contains(row.first)) out.insert(row.first);
    return out;
  };
  // The body table also draws the nested Change Format dialog of Find/Change.
  std::set<std::string, std::less<>> bodies = own_forms;
  bodies.insert("changeFormat");
  EXPECT_EQ(extra(body_table()), bodies);
  EXPECT_EQ(extra(confirm_table()), own_forms);
  // A stand-in is a stand-in in both tables or in the one whose module has not landed.
  for (const std::string_view id : pending_bodies()) EXPECT_TRUE(body_table().contains(id)) << id;
  for (const std::string_view id : pending_confirms()) EXPECT_TRUE(confirm_table().contains(id)) << id;
  EXPECT_EQ(std::set(pending_bodies().begin(), pending_bodies().end()).size(), pending_bodies().size());
  EXPECT_EQ(std::set(pending_confirms().begin(), pending_confirms().end()).size(), pending_confirms().size());
}

// Every dialog with a body of its own has a title a person can read, its command built or not.
TEST(DialogTables, EveryBodyIsTitledWithoutItsCommandBuilt) {
  FormProgram p;
  for (const auto& row : body_table()) {
    if (row.first == "changeFormat") continue;  // nested in Find/Change, under its title
    EXPECT_NE(title(p.app(), Dialog{.id = std::string(row.first)}), "Dialog") << row.first;
  }
  ASSERT_NE(p.app().session.registry().find("toc.generate"), nullptr);
  EXPECT_EQ(title(p.app(), Dialog{.id = "cmd:toc.generate"}), "Table of Contents") << "its label titles it now";
}

// [SECTION] Drawing

/// Draws the body of one dialog in the headless toolkit and measures how tall it came out.
struct BodyRun {
  FormProgram p;
  ui::testing::Harness h;
  /// The height the body took in the last frame, with the frame's action.
  float draw(Dialog& d, Action& action) {
    float height = 0.0f;
    for (int i = 0; i < 2; ++i)
      h.frame({}, [&] {
        const float top = ImGui::GetCursorPosY();
        draw_body(p.app(), h.tk, d, {400.0f, 400.0f}, action);
        height = ImGui::GetCursorPosY() - top;
      });
    return height;
  }
  float height(std::string id, Json fields = Json::object()) {
    Dialog d = Dialog::make(std::move(id), std::move(fields), {});
    Action a = Action::none;
    return draw(d, a);
  }
};

TEST(BodyTable, PicksTheBodyByExactIdThenTheFormThenNothing) {
  BodyRun r;
  const float line = r.height("alert", Json{{"message", "m"}});
  ASSERT_GT(line, 0.0f);
  // Every titled kind whose body has not landed draws the stand-in's one line.
  for (const std::string_view id : pending_bodies()) EXPECT_EQ(r.height(std::string(id)), line) << id;
  EXPECT_EQ(r.height("nothing"), 0.0f);
  EXPECT_EQ(r.height("Alert", Json{{"message", "m"}}), 0.0f);
  EXPECT_EQ(r.height("alert ", Json{{"message", "m"}}), 0.0f);
  // The exact "cmd:" rows come before the form; other "cmd:edit." ids get the form.
  EXPECT_GT(r.height("cmd:toc.generate"), 3.0f * line) << "its own body, not the command's empty form";
  const auto params = command_fields(engine::command_registry().find("layout.pages.insert")->params);
  ASSERT_EQ(params.size(), 4u);
  EXPECT_GT(r.height("cmd:layout.pages.insert"), 3.5f * line) << "one row per parameter";
  // A command without parameters has no rows; its status line still shows.
  EXPECT_EQ(r.height("cmd:no.such.command"), 0.0f);
  EXPECT_GT(r.height("cmd:no.such.command", Json{{"status", "unknown command"}}), 0.0f);
  EXPECT_EQ(r.height("cmd:no.such.command", Json{{"status", 3}}), 0.0f);
}

TEST(MessageBodies, ShowTheirTextsAndTheFileOnlyWhenGiven) {
  BodyRun r;
  const float message = r.height("alert", Json{{"message", "Done."}});
  const float with_file = r.height("alert", Json{{"message", "Done."}, {"file", "a.vtd"}});
  EXPECT_GT(with_file, message + 4.0f) << "the file line and its gap";
  EXPECT_EQ(r.height("alert", Json{{"message", "Done."}, {"file", ""}}), message);
  // A message that is not text shows its JSON; a missing title leaves the quotes empty.
  EXPECT_EQ(r.height("alert", Json{{"message", 42}}), message);
  EXPECT_GT(r.height("closeDocument"), 0.0f);
  EXPECT_GT(r.height("updateLink", Json{{"files", "a.txt, b.txt"}}), 0.0f);
  // The warning's check box writes "dontShowAgain" only when clicked.
  Dialog d = Dialog::make("deletePages", Json{{"pages", Json::array({3, 4})}}, {});
  Action a = Action::none;
  EXPECT_GT(r.draw(d, a), message);
  EXPECT_FALSE(d.field("dontShowAgain"));
  EXPECT_EQ(a, Action::none);
}

TEST(MessageBodies, FillEveryPlaceholderAfterTranslating) {
  EXPECT_EQ(fill_in("\u201c{}\u201d and {}", "a{}b"), "\u201ca{}b\u201d and a{}b");
  EXPECT_EQ(fill_in("none", "x"), "none");
  EXPECT_EQ(fill_in("{}{}", ""), "");
}

}  // namespace
}  // namespace vt::app_ui::dialogs
