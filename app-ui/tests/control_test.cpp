// Control requests end to end: request lines over real TCP through the control server, handled by
// the object's frames on the Null toolkit, answered byte for byte; and the handling's own duties
// (serving flag, clipboard guard, file policy, previews left open, quitting, window sizes).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "app-ui/app/control/handle.h"
#include "app-ui/app/control/written.h"
#include "app-ui/commands/menus/tables.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/panels/docking/docking_report.h"
#include "app-ui/tests/app_kit.h"
#include "engine/families.h"
#include "engine/tool_catalog.h"
#include "shell/control_server.h"
#include "shell/tests/control_client.h"
#include "shell/tests/temp_env.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using shell::testing::TempDir;

/// An object over the program's registry, with the automation folder in a temporary folder.
struct ProgramFixture {
  // The adjust function is handed on to the kit, so a test can put its own functions into the
  // seams, as the tests that record page moves do. Left out, it is an empty std::function.
  explicit ProgramFixture(const std::function<void(AppSeams&)>& adjust = {})
      : f(engine::command_registry(), engine::program_seams(), Services{}, adjust) {}
  // Asks the object directly, with no socket and no line parsing, and waits on get() for the
  // finished answer. The tests of single methods use this; the wire tests go through talk().
  Json control(std::string method, Json params = Json::object()) {
    return f.control(std::move(method), std::move(params)).get();
  }
  kit::AppFixture f;
};

// [SECTION] Over TCP

/// Sends the lines one at a time on one connection, each after the answer to the one before,
/// while this thread runs the object's frames; gives the answer lines.
std::vector<std::string> talk(kit::AppFixture& f, const std::vector<std::string>& lines) {
  // Port 0 lets the system pick a free port, so test runs side by side do not collide. The
  // callback asks for a repaint through a repainter held by value, independent of this function's
  // reference to the fixture.
  shell::control_server::Started server =
      shell::control_server::start(0, [r = f.tk.repainter()] { r.request_repaint(); });
  EXPECT_TRUE(server.port);
  // EXPECT_TRUE does not stop the function, so this return keeps the empty port from being
  // dereferenced on the client thread. The caller then sees no answers at all.
  if (!server.port) return {};
  // The object takes the receiving end before the client thread exists, so the first request
  // already has someone to answer it.
  f.app->with_control(std::move(server.receiver));
  std::vector<std::string> answers;
  // The answers vector has no lock: the client thread alone writes it, and this thread reads it
  // after the join. The flag is the one thing both threads touch while running, hence atomic.
  std::atomic<bool> done = false;
  std::thread client([&] {
    shell::testing::LineClient connection(*server.port);
    for (const std::string& line : lines) {
      const std::optional<std::string> answer = connection.request(line);
      // The newline is put back so that answers compare with whole wire lines. A request without
      // an answer leaves an empty string, which keeps answer i beside line i.
      answers.push_back(answer ? *answer + "\n" : std::string());
    }
    done = true;
  });
  // The frames must run while the client waits, because the object answers requests from its
  // frames. Joining first would hang: the client would wait for an answer that no frame produces.
  // The wait of at most 5 ms per turn keeps the loop from spinning and lets it notice the flag
  // soon.
  while (!done) {
    f.frame();
    (void)f.tk.scheduler().wait_due(std::chrono::milliseconds(5));
  }
  client.join();
  return answers;
}

/// What Python's json module makes of a line: the same bytes for a canonical compact line.
std::vector<std::string> python_canonical(const std::vector<std::string>& lines) {
  TempDir dir;
  const auto in = dir.path() / "lines.txt";
  {
    // Binary mode writes the bytes unchanged, and the inner scope closes the stream, so the file
    // is complete before Python opens it.
    std::ofstream out(in, std::ios::binary);
    for (const std::string& l : lines) out << l;
  }
  // Compact separators, sorted keys and unescaped non-ASCII text define the canonical form. For
  // example {"ok": true, "id": 1} comes back as {"id":1,"ok":true}, and "ü" stays as it is instead
  // of becoming an escape.
  const std::string script =
      "import json,sys\n"
      "for l in open(sys.argv[1],encoding='utf-8'):\n"
      "  print(json.dumps(json.loads(l),separators=(',',':'),sort_keys=True,ensure_ascii=False))\n";
  const auto py = dir.path() / "canon.py";
  // The stream is a temporary that is closed at the end of this statement, so the script is on
  // disk before the command runs.
  std::ofstream(py) << script;
  // The encoding is set for this command because Python would otherwise take it from the locale,
  // and some answers carry "ü" in their id.
  const std::string command = fmt::format("PYTHONIOENCODING=utf-8 /usr/bin/python3 '{}' '{}'", py.string(), in.string());
  FILE* pipe = ::popen(command.c_str(), "r");
  std::vector<std::string> out;
  // Without a pipe the result is empty, which the caller's comparison with its own lines reports
  // as a failure.
  if (!pipe) return out;
  std::string current;
  // The character is kept as an int so that EOF stays distinct from the byte 0xFF. Each line keeps
  // its newline, and the exchange hands it over while emptying the buffer; trailing text without a
  // newline is not returned.
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    current.push_back(char(c));
    if (c == '\n') out.push_back(std::exchange(current, {}));
  }
  ::pclose(pipe);
  return out;
}

// Searches arrays and objects to any depth and stops at the first float. The integer 2 does not
// count, while 2.0 does, even as the value of a nested member.
bool has_float(const Json& v) {
  if (v.is_number_float()) return true;
  if (v.is_structured())
    for (const Json& e : v)
      if (has_float(e)) return true;
  return false;
}

// Writes the catalogue into a new tree on each call, so the expected value does not come from an
// answer kept by the control handling.
Json fresh_tool_catalog() {
  base::json::TreeOut out;
  engine::catalog::write_catalog(out);
  return std::move(out.result());
}

/// The story and key of the sample document's first table.
std::pair<std::uint64_t, std::uint64_t> sample_table() {
  // The ids are found in a separate object and then used against others. This relies on
  // "file.newSample" giving the same story and table keys each time it runs in a new object.
  ProgramFixture probe;
  EXPECT_TRUE(probe.f.app->run("file.newSample", Json::object()).has_value());
  for (const auto& [id, story] : *probe.f.app->session.active()->doc->stories)
    if (!story->tables.empty()) return {id.value, story->tables.begin()->first};
  // Records the failure without ending the test; the caller goes on with the pair 0, 0.
  ADD_FAILURE() << "the sample has no table";
  return {};
}

/// "table.get" of the table over the wire, with further parameters.
std::string table_get_line(int id, std::pair<std::uint64_t, std::uint64_t> at, std::string_view more) {
  // Doubled braces are literal ones in a format string. The further parameters are pasted in right
  // after the table number, so they must be empty or start with a comma: with table 9 and ,"col":2
  // the end reads "table":9,"col":2 and then the closing braces.
  return fmt::format(R"({{"id":{},"method":"command","params":{{"command":"table.get","params":{{"story":{},"table":{}{}}}}}}})",
                     id, at.first, at.second, more);
}

/// The "ui.menu.list" answer as the tables spell it: each line a JSON string with only its quotation
/// marks and backslashes escaped (the tables hold no control characters).
std::string menu_list_answer(std::string_view id) {
  // The id is pasted in as raw JSON, so a text id would have to bring its own quotation marks.
  std::string out = fmt::format("{{\"id\":{},\"ok\":true,\"result\":[", id);
  const auto quoted = [&](std::string_view text) {
    out += '"';
    for (const char c : text) {
      // A control character would need an escape that this quoting does not write, so one in the
      // tables fails here with its text. The cast matters where char is signed: the bytes of
      // non-ASCII letters would be negative and fail the check.
      EXPECT_GE(static_cast<unsigned char>(c), 0x20) << text;
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  };
  for (const app_ui::menus::tables::Menu& menu : app_ui::menus::tables::all()) {
    // At this point the text ends either with the bracket that opens the list or with the one that
    // closed the previous menu, so the last character tells whether a comma is due.
    if (out.back() != '[') out += ',';
    out += '[';
    quoted(menu.title);
    out += ",[";
    for (std::size_t k = 0; k < menu.lines.size(); ++k) {
      if (k > 0) out += ',';
      quoted(menu.lines[k]);
    }
    out += "]]";
  }
  return out + "]}\n";
}

/// The answer line of a direct outcome with this id, as the server writes it.
std::string line_of(Json answer, Json id) {
  // The id may be any JSON value, including null or an object. Adding it last does not put it last
  // in the line, since members are written in key order: error, id, ok, result.
  answer["id"] = std::move(id);
  return base::json::dump(answer, base::json::Style::compact) + "\n";
}

TEST(ControlWire, RequestLinesAndTheirAnswers) {
  // Declared before both objects because their seams hold a reference to it. Both record into the
  // same list, so a twin command that moved to a page would show up in the final check too.
  std::vector<std::size_t> pages;
  const auto record_pages = [&](AppSeams& s) {
    s.go_to_page = [&](VellumtroveApp&, std::size_t page) { pages.push_back(page); };
  };
  ProgramFixture p(record_pages);
  p.f.start();
  // Its twin runs the same commands directly, for the rows whose answer belongs to a command.
  ProgramFixture twin(record_pages);
  // Runs the command without the control handling and wraps the outcome in the same ok or error
  // form, so the two answers can be compared as lines.
  const auto direct = [&](std::string_view id, Json params) { return control::wrap(twin.f.app->run(id, std::move(params))); };

  struct Row {
    std::string line;
    // Left empty when the twin alone decides what is expected. When a row has both, the twin's
    // line must equal this text as well as the line received.
    std::string answer;
    // Called after the whole conversation, in row order. The twin therefore goes through its own
    // commands in sequence, and a row may rely on what an earlier twin did, as the table rows rely
    // on the sample made in row 4.
    std::function<Json()> twin = {};
  };
  const std::string missing = "{\"error\":\"missing `command`\",\"id\":3,\"ok\":false}\n";
  const std::pair<std::uint64_t, std::uint64_t> table = sample_table();
  // The order of the rows is part of the test, since state carries over. Row 4 makes the document
  // that the table and page rows need; the dialog opened by 15 is changed by 16 and cancelled by
  // 18, so 19 finds none. Rulers are already on in 7, are switched off by 11 and toggled again by
  // 22.
  const std::vector<Row> rows = {
      {R"({"id":1,"method":"ui.render"})", "{\"error\":\"no document\",\"id\":1,\"ok\":false}\n"},
      // Interface commands pass the name check.
      {R"({"id":2,"method":"command","params":{"command":"view.zoom","params":{"zoom":2}}})", "",
       [&] { return direct("view.zoom", {{"zoom", 2}}); }},
      {R"({"id":3,"method":"command","params":{"params":{}}})", missing},
      // Null params run the command with {}.
      {R"({"id":4,"method":"engine.execute","params":{"command":"file.newSample","params":null}})",
       "{\"id\":4,\"ok\":true,\"result\":{\"index\":0}}\n", [&] { return direct("file.newSample", Json::object()); }},
      // A command that writes its answer is answered as written; the line is the tree's, byte for byte.
      {table_get_line(40, table, ""), "", [&] { return direct("table.get", {{"story", table.first}, {"table", table.second}}); }},
      {table_get_line(41, table, R"(,"rows":[1,2],"col":2)"), "",
       [&] { return direct("table.get", {{"story", table.first}, {"table", table.second}, {"rows", {1, 2}}, {"col", 2}}); }},
      {table_get_line(42, {table.first, 999}, ""), "",
       [&] { return direct("table.get", {{"story", table.first}, {"table", 999}}); }},
      {fmt::format(R"({{"id":43,"method":"command","params":{{"command":"table.getCellStroke","params":{{"table":{}}}}}}})",
                   table.second),
       "", [&] { return direct("table.getCellStroke", {{"table", table.second}}); }},
      {R"({"id":5,"method":"command","params":{"id":"text.insert","params":{"size":1}}})",
       "{\"error\":\"invalid parameters for `text.insert`: unknown parameter `size`; the command takes: text, raw\","
       "\"id\":5,\"ok\":false}\n"},
      {R"({"id":6,"method":"command","params":{"command":"nope.nothing","params":{"a":1}}})",
       "{\"error\":\"unknown command `nope.nothing`\",\"id\":6,\"ok\":false}\n"},
      // ui.set: a switch already at its value runs nothing; the last command's outcome is the answer.
      {R"({"id":7,"method":"ui.set","params":{"rulers":true,"frameEdges":true}})", "{\"id\":7,\"ok\":true,\"result\":null}\n"},
      {R"({"id":9,"method":"ui.set","params":{"page":1}})", "{\"id\":9,\"ok\":true,\"result\":null}\n"},
      // A page the document does not have is refused; the last one is shown.
      {R"({"id":44,"method":"ui.set","params":{"page":5}})", "{\"error\":\"no page 5\",\"id\":44,\"ok\":false}\n"},
      {R"({"id":45,"method":"ui.set","params":{"page":100000}})",
       "{\"error\":\"no page 100000\",\"id\":45,\"ok\":false}\n"},
      {R"({"id":46,"method":"ui.set","params":{"page":-1}})", "{\"error\":\"no page -1\",\"id\":46,\"ok\":false}\n"},
      {R"({"id":47,"method":"ui.set","params":{"page":4}})", "{\"id\":47,\"ok\":true,\"result\":null}\n"},
      {R"({"id":10,"method":"ui.set","params":{"fit":"page","zoom":2}})", "",
       [&] {
         (void)twin.f.app->run("view.zoom", {{"zoom", 2}});
         // Zoom runs first and its outcome is dropped; the fit runs last and gives the answer,
         // although "fit" is written first in the request.
         return direct("view.fitPage", Json::object());
       }},
      {R"({"id":11,"method":"ui.set","params":{"brightness":"dark","rulers":false}})", "",
       [&] {
         (void)twin.f.app->run("window.brightness", {{"brightness", "dark"}});
         // "view.rulers" is a toggle, so a single run takes the twin's rulers from on to off, as
         // the request asks.
         return direct("view.rulers", Json::object());
       }},
      // Present counts, whatever the value: with no current panel only "openPanel" is cleared.
      {R"({"id":12,"method":"ui.set","params":{"closePanel":false}})", "{\"id\":12,\"ok\":true,\"result\":null}\n"},
      // Names are compared whole and case-sensitive.
      {R"({"id":13,"method":"UI.FOCUS"})", "{\"error\":\"unknown method `UI.FOCUS`\",\"id\":13,\"ok\":false}\n"},
      {R"({"id":14,"method":"ui.inspec"})", "{\"error\":\"unknown method `ui.inspec`\",\"id\":14,\"ok\":false}\n"},
      {R"({"method":"ui.focus"})", "{\"id\":null,\"ok\":true,\"result\":null}\n"},
      {R"({"id":"d","method":"ui.dialog.set","params":{"field":"page"}})",
       "{\"error\":\"no dialog open\",\"id\":\"d\",\"ok\":false}\n"},
      {R"({"id":15,"method":"ui.dialog.open","params":{"id":"goToPage","fields":{"page":2}}})",
       "{\"id\":15,\"ok\":true,\"result\":{\"fields\":{\"page\":2},\"id\":\"goToPage\"}}\n"},
      {R"({"id":16,"method":"ui.dialog.set","params":{"field":"page","value":[3]}})",
       "{\"id\":16,\"ok\":true,\"result\":{\"fields\":{\"page\":[3]},\"id\":\"goToPage\"}}\n"},
      {R"({"id":17,"method":"ui.dialog.set","params":{"value":1}})",
       "{\"error\":\"missing `field`\",\"id\":17,\"ok\":false}\n"},
      {R"({"id":18,"method":"ui.dialog.cancel"})", "{\"id\":18,\"ok\":true,\"result\":null}\n"},
      {R"({"id":19,"method":"ui.dialog.confirm"})", "{\"error\":\"no dialog open\",\"id\":19,\"ok\":false}\n"},
      {R"({"id":20,"method":"ui.dialog.open","params":{"fields":{}}})", "{\"error\":\"missing `id`\",\"id\":20,\"ok\":false}\n"},
      // With "params", ui.menu.invoke is "command"; without, a menu choice naming the open dialog.
      {R"({"id":21,"method":"ui.menu.invoke","params":{"params":{}}})",
       "{\"error\":\"missing `command`\",\"id\":21,\"ok\":false}\n"},
      {R"({"id":22,"method":"ui.menu.invoke","params":{"id":"view.rulers"}})",
       "{\"id\":22,\"ok\":true,\"result\":{\"dialog\":null}}\n"},
      {R"({"id":23,"method":"ui.tool.select","params":{"tool":"zap"}})",
       "{\"error\":\"invalid parameters for `tool.select`: unknown tool `zap`\",\"id\":23,\"ok\":false}\n"},
      {R"({"id":24,"method":"ui.tool.select","params":{"tool":"type"}})",
       "{\"id\":24,\"ok\":true,\"result\":{\"tool\":\"type\"}}\n", [&] { return direct("tool.select", {{"tool", "type"}}); }},
      {R"({"id":25,"method":"app.export","params":{"page":0}})", "", [&] { return direct("app.exportPng", {{"page", 0}}); }},
      {R"({"id":26,"method":"ui.resize","params":[1,2]})", "{\"id\":26,\"ok\":true,\"result\":null}\n"},
      // Answered when queued; the request behind it waits until the frames have replayed them.
      {R"({"id":27,"method":"ui.click","params":{}})", "{\"id\":27,\"ok\":true,\"result\":null}\n"},
      {R"({"id":28,"method":"ui.render","params":{"page":99}})",
       "{\"error\":\"no page 99 (the document has 4 pages, indices are 0-based)\",\"id\":28,\"ok\":false}\n"},
      {R"({"id":29,"method":"ui.set","params":{"status":"ready","controlBar":true,"page":0}})",
       "{\"id\":29,\"ok\":true,\"result\":null}\n"},
      {R"({"id":30,"method":"ui.drag","params":{"steps":10001}})",
       "{\"error\":\"pointer input would exceed the 10003 pending-event limit\",\"id\":30,\"ok\":false}\n"},
      {R"({"id":{"k":["ü"]},"method":"ui.docking"})", "",
       [&] { return control::ok(panel_docking::inspect(*twin.f.app, twin.f.tk)); }},
      // The tool catalogue's answer is written once: its lines are those of the tree built afresh.
      {R"({"id":{"k":["ü"]},"method":"ui.tool.list"})", "", [] { return control::ok(fresh_tool_catalog()); }},
      {R"({"method":"ui.tool.list"})", "", [] { return control::ok(fresh_tool_catalog()); }},
      // The nine tables, byte for byte; parameters are not read.
      {R"({"id":31,"method":"ui.menu.list"})", menu_list_answer("31")},
      {R"({"id":32,"method":"ui.menu.list","params":{"menu":"File"}})", menu_list_answer("32")},
  };
  std::vector<std::string> lines;
  for (const Row& r : rows) lines.push_back(r.line);
  const std::vector<std::string> answers = talk(p.f, lines);
  // The loop below indexes the answers by row, so a short list has to end the test here.
  ASSERT_EQ(answers.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string expected = rows[i].answer;
    if (rows[i].twin) {
      // The id is read back from the request line. A request without one expects null, as in the
      // last "ui.tool.list" row that has only a method.
      const std::string twin_line =
          line_of(rows[i].twin(), base::json::parse(rows[i].line)->value("id", Json(nullptr)));
      if (!expected.empty()) {
        EXPECT_EQ(twin_line, expected) << rows[i].line;
      }
      expected = twin_line;
    }
    EXPECT_EQ(answers[i], expected) << rows[i].line;
  }
  // Every answer without a float is canonical compact JSON.
  std::vector<std::string> plain;
  for (const std::string& a : answers)
    if (!has_float(*base::json::parse(a))) plain.push_back(a);
  // Up to seven answers may be left out for holding floats. The bound keeps the Python comparison
  // from passing on a list that has become nearly empty.
  EXPECT_GE(plain.size(), rows.size() - 7);
  EXPECT_EQ(python_canonical(plain), plain);

  // Requested pages are 1-based and the seam gets 0-based ones: row 9 asks for 1 and gives 0, row
  // 47 asks for 4 and gives 3, row 29 asks for 0 and gives 0. Pages 5, 100000 and -1 leave no
  // entry.
  EXPECT_EQ(pages, (std::vector<std::size_t>{0, 3, 0})) << "page 0 counts as 1; the pages refused go nowhere";
  EXPECT_EQ(p.f.app->state.status, "ready");
  EXPECT_TRUE(p.f.app->state.control_bar);
  EXPECT_FALSE(p.f.app->serving_control_request);
  EXPECT_EQ(p.f.tk.window().inner_size, (ui::Vec2{1440, 900})) << "params that are no object: the defaults";
}

// The requests share one object, so their order counts. The first opens a dialog; the unknown
// command in the fourth leaves it open, so that answer names it again; the fifth then replaces it.
// The second and third carry "params" and so run as plain commands, where the second answers with
// the new rulers value, false. A command that is not text, as in the sixth, counts as missing.
TEST(ControlWire, MenuInvokeChoosesAsTheMenusDo) {
  ProgramFixture p;
  p.f.start();
  const std::vector<std::string> answers = talk(
      p.f, {R"({"id":1,"method":"ui.menu.invoke","params":{"command":"object.textFrameOptions"}})",
            R"({"id":2,"method":"ui.menu.invoke","params":{"command":"view.rulers","params":{}}})",
            R"({"id":3,"method":"ui.menu.invoke","params":{"command":"layout.pages.insert","params":{"zap":1}}})",
            R"({"id":4,"method":"ui.menu.invoke","params":{"command":"no.such.command"}})",
            R"({"id":5,"method":"ui.menu.invoke","params":{"id":"frame.create"}})",
            R"({"id":6,"method":"ui.menu.invoke","params":{"command":7}})"});
  const std::vector<std::string> expected = {
      "{\"id\":1,\"ok\":true,\"result\":{\"dialog\":\"textFrameOptions\"}}\n",
      "{\"id\":2,\"ok\":true,\"result\":false}\n",
      "{\"error\":\"invalid parameters for `layout.pages.insert`: unknown parameter `zap`; the command takes: count, "
      "after, before, parent\",\"id\":3,\"ok\":false}\n",
      "{\"id\":4,\"ok\":true,\"result\":{\"dialog\":\"textFrameOptions\"}}\n",
      "{\"id\":5,\"ok\":true,\"result\":{\"dialog\":\"cmd:frame.create\"}}\n",
      "{\"error\":\"missing `command`\",\"id\":6,\"ok\":false}\n",
  };
  EXPECT_EQ(answers, expected);
  EXPECT_FALSE(p.f.app->state.rulers);
  EXPECT_EQ(p.f.app->state.status, "unknown command `no.such.command`") << "the runner reports the unknown id";
}

// [SECTION] Methods

TEST(Control, OnlyWritersAnswerAsWritten) {
  const std::pair<std::uint64_t, std::uint64_t> table = sample_table();
  ProgramFixture p;
  ASSERT_TRUE(p.f.app->run("file.newSample", Json::object()).has_value());
  // Calls the seam itself, so the answer can be examined before it becomes a line. If the seam
  // gives no answer at once, the result is null and the checks fail.
  const auto reply = [&](std::string id, Json params) {
    control::ControlRequest request{"command", {{"command", std::move(id)}, {"params", std::move(params)}}, {}, 1};
    return p.f.app->seams.control_request(*p.f.app, p.f.tk, request).value_or(Json());
  };
  const Json get = reply("table.get", {{"table", table.second}});
  ASSERT_TRUE(control::written_result(get).has_value());
  // The written answer, read back into a tree, must equal the tree that the same command gives
  // when run directly.
  EXPECT_EQ(control::answer_tree(get), control::wrap(p.f.app->run("table.get", {{"table", table.second}})));
  // Refused, or without a writer: the tree as before.
  const Json refused = reply("table.get", {{"table", 999}});
  EXPECT_FALSE(control::written_result(refused).has_value());
  EXPECT_EQ(refused["ok"], false);
  const Json stroke = reply("table.getCellStroke", {{"table", table.second}});
  EXPECT_FALSE(control::written_result(stroke).has_value());
  EXPECT_EQ(stroke, control::wrap(p.f.app->run("table.getCellStroke", {{"table", table.second}})));
}

// An empty optional means that this reader must find nothing, so each value is tried with all four
// readers.
TEST(Control, ParameterKinds) {
  struct Case {
    Json value;
    std::optional<std::string> text;
    std::optional<double> number;
    std::optional<bool> flag;
    std::optional<std::uint64_t> index;
  };
  // The integer 2 reads as a number and as an index, 1.5 and -1 as numbers only, and true as a
  // flag but not as 1. The last value, 2 to the power 63, is past the signed 64-bit range but
  // still a valid index, and a double holds it exactly.
  const Case cases[] = {
      {"a", "a", {}, {}, {}},          {2, {}, 2.0, {}, 2},         {1.5, {}, 1.5, {}, {}},
      {-1, {}, -1.0, {}, {}},          {true, {}, {}, true, {}},    {nullptr, {}, {}, {}, {}},
      {Json::array({1}), {}, {}, {}, {}}, {std::uint64_t(1) << 63, {}, 9223372036854775808.0, {}, std::uint64_t(1) << 63},
  };
  for (const Case& c : cases) {
    const Json params = {{"k", c.value}};
    EXPECT_EQ(control::param::text(params, "k"), c.text) << c.value.dump();
    EXPECT_EQ(control::param::number(params, "k"), c.number) << c.value.dump();
    EXPECT_EQ(control::param::flag(params, "k"), c.flag) << c.value.dump();
    EXPECT_EQ(control::param::index(params, "k"), c.index) << c.value.dump();
    // Members of params that are not an object are all absent.
    EXPECT_FALSE(control::param::member(Json::array({params}), "k"));
  }
}

TEST(Control, TheMethodTableIsExactlyThirtyOne) {
  ProgramFixture p;
  std::set<std::string_view> distinct(control::k_methods.begin(), control::k_methods.end());
  EXPECT_EQ(distinct.size(), 31u);
  for (const std::string_view m : control::k_methods) {
    // These two are not sent; "app.quit", for one, would set the quit flag on the object that the
    // rest of the loop uses.
    if (m == "ui.screenshot" || m == "app.quit") continue;
    const Json answer = p.control(std::string(m), Json::object());
    // With empty parameters a method may well refuse for want of something. Such an error is
    // accepted here; the one error that fails the test is the one calling the method unknown.
    if (answer["ok"] == false) {
      EXPECT_NE(answer["error"], fmt::format("unknown method `{}`", m)) << m;
    }
  }
}

TEST(Control, EngineCommandsThenTheInterfaceRows) {
  ProgramFixture p;
  const Json answer = p.control("engine.commands");
  ASSERT_EQ(answer["ok"], true);
  const Json& list = answer["result"];
  const std::vector<engine::CommandInfo> engine_rows = p.f.app->session.commands();
  const auto ui_rows = menus::ui_commands::all();
  ASSERT_EQ(list.size(), engine_rows.size() + ui_rows.size());
  // The number is pinned, so adding or removing an interface command means changing it here.
  ASSERT_EQ(ui_rows.size(), 185u);
  EXPECT_EQ(list[0]["id"], engine_rows[0].id);
  EXPECT_FALSE(list[0].contains("ui"));
  // Unavailable engine commands say why; "file.save" needs a document.
  for (const Json& row : list)
    if (row["id"] == "file.save") {
      EXPECT_EQ(row["enabled"], false) << row.dump();
    }
  for (std::size_t i = 0; i < ui_rows.size(); ++i) {
    // The list is two runs joined end to end, so interface row i stands at the number of engine
    // rows plus i.
    const Json& row = list[engine_rows.size() + i];
    EXPECT_EQ(row["id"], ui_rows[i].id);
    EXPECT_EQ(row["ui"], true);
    // A command without a shortcut has null on the wire, not an empty string.
    EXPECT_EQ(row["shortcut"], ui_rows[i].shortcut.empty() ? Json(nullptr) : Json(std::string(ui_rows[i].shortcut)));
  }
  const auto row_of = [&](std::string_view id) {
    for (const Json& row : list)
      if (row["id"] == id) return row;
    // An id that is not listed gives a null row, whose "enabled" equals neither true nor false, so
    // the check using it fails.
    return Json();
  };
  // Each interface row's availability is the menus' own.
  for (std::size_t i = 0; i < ui_rows.size(); ++i)
    EXPECT_EQ(list[engine_rows.size() + i]["enabled"], menus::entry_state::enabled(*p.f.app, ui_rows[i].id))
        << ui_rows[i].id;
  // Window controls need controls drawn by the window itself.
  EXPECT_EQ(row_of("window.close")["enabled"], false);
  EXPECT_EQ(row_of("view.rulers")["enabled"], true);
  p.f.app->custom_window_controls = true;
  // The list is asked for again because the first answer is a snapshot from before the flag was
  // set.
  const Json again = p.control("engine.commands")["result"];
  for (const Json& row : again)
    if (row["id"] == "window.close") {
      EXPECT_EQ(row["enabled"], true);
    }
}

TEST(Control, ToolList) {
  ProgramFixture p;
  const Json groups = p.control("ui.tool.list")["result"];
  ASSERT_EQ(groups.size(), 22u);
  // The empty groups are among the 22, which leaves 19 with tools in them.
  EXPECT_EQ(std::ranges::count_if(groups, [](const Json& g) { return g.empty(); }), 3);
  EXPECT_EQ(groups[0][0].size(), 4u) << "icon, id, label, shortcut";
}

TEST(Control, ServingFlagIsRestoredAndClipboardGuardInstalledOnce) {
  std::vector<bool> seen;
  ProgramFixture p([&](AppSeams& s) {
    // This seam is called in the middle of handling "ui.set", which makes it the place to see the
    // flag as it stands during a request.
    s.go_to_page = [&](VellumtroveApp& app, std::size_t) { seen.push_back(app.serving_control_request); };
  });
  VellumtroveApp& app = *p.f.app;
  ASSERT_TRUE(app.run("file.newSample", Json::object()));
  // Running a command directly does not install the guard; the first control request does.
  EXPECT_FALSE(p.f.tk.has_end_pass("control clipboard"));
  (void)p.control("ui.set", {{"page", 2}});
  EXPECT_FALSE(app.serving_control_request);
  // Setting the flag by hand plays the part of an outer request. The handling must put back the
  // value it found: simply clearing the flag at the end would fail the check after the next call.
  app.serving_control_request = true;
  (void)p.control("ui.set", {{"page", 2}});
  EXPECT_TRUE(app.serving_control_request) << "a nested use leaves it set";
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
  EXPECT_TRUE(p.f.tk.has_end_pass("control clipboard"));

  // The guard removes the pass's clipboard writes while injected input is replayed, only then.
  for (const bool guarded : {true, false}) {
    // The guarded frame loses its "typed" and the unguarded one keeps it, so the clipboard ends
    // with exactly one entry. Both launches survive, which shows that the guard takes out
    // clipboard writes and leaves other output alone.
    app.clipboard_guard_flag->store(guarded);
    p.f.tk.begin_frame();
    p.f.tk.output_commands().push_back(ui::output::CopyText{"typed"});
    p.f.tk.output_commands().push_back(ui::output::Launch{{"x"}});
    p.f.tk.end_frame();
  }
  EXPECT_EQ(p.f.tk.clipboard(), std::vector<std::string>{"typed"});
  EXPECT_EQ(p.f.tk.launches().size(), 2u);
}

TEST(Control, RequestsAreConfinedToTheAutomationRoots) {
  ProgramFixture p;
  // The path lies outside the fixture's temporary automation folder, and the error text is checked
  // so that another kind of failure to open does not pass for the refusal.
  const Json opened = p.control("app.open", {{"path", "/etc/passwd"}});
  ASSERT_EQ(opened["ok"], false);
  EXPECT_TRUE(opened["error"].get<std::string>().find("automation path rejected") != std::string::npos) << opened.dump();
  EXPECT_FALSE(engine::file_access::current()) << "the scope ends with the request";
}

TEST(Control, PreviewLeftOpenIsCommittedWhenItsConnectionEnds) {
  ProgramFixture p;
  VellumtroveApp& app = *p.f.app;
  ASSERT_TRUE(app.run("file.new", {{"preset", "Letter"}}));
  const Json preview = {{"command", "edit.preview"},
                        {"params", {{"label", "Add Layer"}, {"command", "layer.new"}, {"params", {{"name", "L"}}}}}};
  // The 7 is the connection that the preview belongs to; the end of that connection is what
  // commits it further down.
  ASSERT_EQ(p.f.control("command", preview, 7).get()["ok"], true);
  ASSERT_TRUE(app.session.active()->interaction);
  // Counted while the preview is open, so the later check shows that the commit adds exactly one
  // undo step.
  const std::size_t steps = app.session.active()->history.undo.size();
  control::connection_ended(app, 3);
  EXPECT_TRUE(app.session.active()->interaction) << "another connection's end changes nothing";
  control::connection_ended(app, 7);
  EXPECT_FALSE(app.session.active()->interaction);
  EXPECT_EQ(app.session.active()->history.undo.size(), steps + 1);
  EXPECT_TRUE(app.control_previews.empty());
}

TEST(Control, QuitClosesWithoutAskingAboutUnsavedDocuments) {
  // Wraps the command in the toolkit's command type, so that equal ones among all those sent can
  // be counted.
  const auto sent = [](const ui::NullToolkit& tk, auto command) {
    return std::ranges::count(tk.sent(), ui::WindowCommand(command));
  };
  for (const bool quit : {true, false}) {
    ProgramFixture p;
    p.f.start();
    // The second argument marks the document as changed, so closing has something to ask about.
    // Both rounds use it and differ only in whether "app.quit" came first.
    kit::add_document(p.f.app->session, true);
    if (quit) {
      EXPECT_EQ(p.control("app.quit"), (Json{{"ok", true}, {"result", nullptr}}));
    }
    EXPECT_EQ(p.f.app->forced_quit, quit);
    // The window host reports the close request the frame after, as a desktop window does.
    p.f.tk.window().close_requested = true;
    p.f.frame();
    EXPECT_EQ(sent(p.f.tk, ui::window_command::Close{}), quit ? 1 : 0);
    EXPECT_EQ(sent(p.f.tk, ui::window_command::CancelClose{}), quit ? 0 : 1) << "an unsaved document is asked about";
    EXPECT_EQ(p.f.tk.window().closed, quit);
  }
}

TEST(Control, ResizeIsClampedToTheWindowRange) {
  struct Case {
    Json params;
    ui::Vec2 size;
  };
  // Each side is clamped to 1 through 16384 on its own: 0.5 becomes 1, 16384.5 becomes 16384 and
  // not-a-number becomes 1. A side that is absent or not a number falls back to 1440 or 900, and
  // fractions within the range, such as 700.25, are kept.
  const Case cases[] = {
      {Json::object(), {1440, 900}},
      {{{"width", 0}, {"height", -5}}, {1, 1}},
      {{{"width", 1}, {"height", 16384}}, {1, 16384}},
      {{{"width", 0.5}, {"height", 16384.5}}, {1, 16384}},
      {{{"width", 1e30}, {"height", std::nan("")}}, {16384, 1}},
      {{{"width", "wide"}, {"height", 700.25}}, {1440, 700.25}},
  };
  for (const Case& c : cases) {
    ProgramFixture p;
    // Drops what was sent while the object was set up, so the resize can be expected as the single
    // command.
    p.f.tk.clear_sent();
    EXPECT_EQ(p.control("ui.resize", c.params), (Json{{"ok", true}, {"result", nullptr}}));
    // The window command is looked for after the frame has ended, so the frame is closed before
    // the list is read.
    p.f.tk.end_frame();
    ASSERT_EQ(p.f.tk.sent().size(), 1u);
    EXPECT_EQ(std::get<ui::window_command::InnerSize>(p.f.tk.sent()[0]).size, c.size) << c.params.dump();
  }
}

TEST(Control, InspectWithoutAndWithADocument) {
  ProgramFixture p;
  p.f.start();
  Json seen = p.control("ui.inspect")["result"];
  EXPECT_EQ(seen["activeDocument"], nullptr);
  EXPECT_EQ(seen["view"], nullptr);
  EXPECT_EQ(seen["currentPage"], nullptr);
  EXPECT_EQ(seen["documents"], Json::array());
  EXPECT_EQ(seen["docking"], panel_docking::inspect(*p.f.app, p.f.tk));
  EXPECT_EQ(seen["docking"]["customized"], false);
  EXPECT_EQ(seen["separations"], nullptr);
  EXPECT_EQ(seen["canvasRect"], nullptr);
  EXPECT_EQ(seen["tool"], "selection");
  // This is the toolkit's own window size; 1440 by 900 is merely what "ui.resize" falls back to
  // and does not appear without that request.
  EXPECT_EQ(seen["window"], Json::array({1280.0, 800.0}));
  EXPECT_EQ(seen["ui"]["rulers"], true);
  EXPECT_EQ(seen["perf"].size(), 5u);
  EXPECT_EQ(seen["perf"]["patches"], 0);
  EXPECT_EQ(seen["perf"]["renderPending"], false);
  ASSERT_TRUE(p.f.app->run("file.new", {{"preset", "Letter"}}));
  // The new document has index 0 and this changed one index 1. Activating index 0 next makes the
  // active document differ from the last one added, so the two cannot be confused in the answer.
  kit::add_document(p.f.app->session, true);
  (void)p.f.app->run("file.activate", {{"index", 0}});
  (void)p.control("ui.dialog.open", {{"id", "alert"}, {"fields", {{"title", "T"}}}});
  // The earlier answer is a value that does not follow the object, so the state is asked for again
  // after the changes.
  seen = p.control("ui.inspect")["result"];
  EXPECT_EQ(seen["activeDocument"], 0);
  ASSERT_EQ(seen["documents"].size(), 2u);
  EXPECT_EQ(seen["documents"][1]["dirty"], true);
  EXPECT_EQ(seen["documents"][0]["preview"], false);
  EXPECT_EQ(seen["dialog"], (Json{{"fields", {{"title", "T"}}}, {"id", "alert"}}));
  EXPECT_TRUE(seen["view"].is_object());
}

}  // namespace
}  // namespace vt::app_ui
