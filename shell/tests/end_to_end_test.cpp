// The program driven over the control channel: a document made, saved and reopened in a second
// run, the quit method, crash recovery after a kill and the recovery copy written on SIGTERM.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app-ui/kit/state/read.h"
#include "base/json.h"
#include "engine/prefs_file.h"
#include "shell/tests/headless_kit.h"

namespace vt::shell {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using Json = base::json::Value;

/// A running program and one connection to it.
class Driven {
 public:
  Driven(const fs::path& dir, const std::vector<std::string>& args, Process::Env env)
      : process_(std::make_unique<Process>(start_on_own_port(VT_SHELL_EXE, args, env, dir / "out", dir / "err"))),
        port_(static_cast<std::uint16_t>(std::stoi(env["VELLUMTROVE_CONTROL_PORT"]))),
        client_(std::make_unique<LineClient>(port_)) {}
  [[nodiscard]] bool ready() const { return client_ && client_->connected(); }
  /// False while the interface answers every request "not built yet" (a tree without the control
  /// handling): then there is nothing to drive.
  bool handled() {
    const std::optional<std::string> line = client_->request(R"({"id": 0, "method": "ui.tool.list"})");
    return line && line->find("not built yet") == std::string::npos;
  }
  Process& process() { return *process_; }

  /// The method's answer: its "result" when "ok" is true; otherwise a failure naming the error.
  std::optional<Json> call(std::string_view method, Json params = Json::object()) {
    const Json request{{"id", ++id_}, {"method", method}, {"params", std::move(params)}};
    const std::optional<std::string> line = client_->request(base::json::dump(request, base::json::Style::compact));
    if (!line) {
      ADD_FAILURE() << method << ": no answer\n" << process_->err();
      return std::nullopt;
    }
    auto answer = base::json::parse(*line);
    if (!answer || !answer->is_object() || answer->value("id", -1) != id_) {
      ADD_FAILURE() << method << ": " << *line;
      return std::nullopt;
    }
    if (!answer->value("ok", false)) {
      ADD_FAILURE() << method << ": " << *line;
      return std::nullopt;
    }
    return (*answer)["result"];
  }
  std::optional<Json> command(std::string_view id, Json params = Json::object()) {
    return call("command", Json{{"command", id}, {"params", std::move(params)}});
  }

 private:
  std::unique_ptr<Process> process_;
  std::uint16_t port_ = 0;
  std::unique_ptr<LineClient> client_;
  int id_ = 0;
};

/// "document.inspect" without what a save and a reopen change by design.
Json lasting(Json inspected) {
  for (const char* key : {"path", "dirty", "canUndo", "title", "selection"}) inspected.erase(key);
  return inspected;
}

/// This run's recovery folder in `root`, once it holds a document copy; none at the limit.
std::optional<fs::path> wait_for_copy(const fs::path& root, pid_t pid, std::chrono::seconds limit) {
  const fs::path folder = root / fmt::format("run-{}-0", pid);
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.path().extension() == ".vellumtrove") return folder;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

TEST_F(HeadlessTest, ADocumentMadeOverTheChannelIsSavedAndReopened) {
  write(cfg() / "ui.json", R"({"language": ""})");
  const fs::path saved = tmp.path() / "made.vellumtrove";
  Json first;
  {
    Driven run(tmp.path(), {}, env());
    ASSERT_TRUE(run.ready()) << run.process().err();
    if (!run.handled()) GTEST_SKIP() << "no control handling in this build";
    ASSERT_TRUE(run.command("file.new"));
    const auto frame = run.command("frame.create", Json{{"rect", Json::array({72, 72, 288, 216})}});
    ASSERT_TRUE(frame);
    const auto inspected = run.call("document.inspect");
    ASSERT_TRUE(inspected);
    EXPECT_EQ((*inspected)["spreads"][0]["items"][0]["bounds"], Json::array({72.0, 72.0, 288.0, 216.0}));
    EXPECT_TRUE((*inspected)["dirty"].get<bool>());
    first = *inspected;
    const auto rendered = run.call("ui.render", Json{{"page", 0}});
    ASSERT_TRUE(rendered);
    EXPECT_EQ((*rendered)["height"], 792);
    EXPECT_TRUE((*rendered)["pngBase64"].get<std::string>().starts_with("iVBORw0KGgo")) << "not a PNG";
    const auto written = run.command("file.saveAs", Json{{"path", saved.string()}});
    ASSERT_TRUE(written);
    EXPECT_EQ((*written)["path"], saved.string());
    ASSERT_TRUE(run.call("app.quit"));
    EXPECT_EQ(run.process().wait_exit(), 0) << run.process().err();
  }
  const auto prefs = engine::read_prefs_text(read_file(cfg() / "prefs.json"));
  ASSERT_TRUE(prefs.has_value());
  EXPECT_TRUE(app_ui::state::read_preferences(read_file(cfg() / "ui.json")).has_value());
  {
    Driven again(tmp.path(), {saved.string()}, env());
    ASSERT_TRUE(again.ready()) << again.process().err();
    const auto reopened = again.call("document.inspect");
    ASSERT_TRUE(reopened);
    EXPECT_EQ((*reopened)["path"], saved.string());
    EXPECT_FALSE((*reopened)["dirty"].get<bool>());
    EXPECT_EQ(lasting(*reopened), lasting(first));
    ASSERT_TRUE(again.call("app.quit"));
    EXPECT_EQ(again.process().wait_exit(), 0) << again.process().err();
  }
}

TEST_F(HeadlessTest, ACopyWrittenBeforeAKillIsRecoveredByTheNextRun) {
  write(cfg() / "ui.json", R"({"language": ""})");
  write(cfg() / "prefs.json", R"({"recoveryMinutes": 0})");
  fs::path folder;
  {
    Driven run(tmp.path(), {}, env());
    ASSERT_TRUE(run.ready()) << run.process().err();
    if (!run.handled()) GTEST_SKIP() << "no control handling in this build";
    ASSERT_TRUE(run.command("file.new"));
    ASSERT_TRUE(run.command("frame.create", Json{{"rect", Json::array({10, 10, 50, 50})}}));
    // The shortest recovery interval is 5 s; the idle frame after it writes the copy.
    const auto found = wait_for_copy(cfg() / "Recovery", run.process().pid(), std::chrono::seconds(15));
    ASSERT_TRUE(found.has_value()) << run.process().err();
    folder = *found;
    run.process().signal(SIGKILL);
    EXPECT_EQ(run.process().wait_exit(), 128 + SIGKILL);
  }
  // The killed run's lock is free again.
  const int lock = ::open((folder / "lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  ::close(lock);
  Driven next(tmp.path(), {}, env());
  ASSERT_TRUE(next.ready()) << next.process().err();
  const auto listed = next.command("document.list");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u) << base::json::dump(*listed);
  EXPECT_TRUE((*listed)[0]["dirty"].get<bool>());
  const auto inspected = next.call("document.inspect");
  ASSERT_TRUE(inspected);
  EXPECT_EQ((*inspected)["spreads"][0]["items"][0]["bounds"], Json::array({10.0, 10.0, 50.0, 50.0}));
  next.process().signal(SIGTERM);
  EXPECT_EQ(next.process().wait_exit(), 0);
}

TEST_F(HeadlessTest, SigtermWithAnUnsavedDocumentWritesItsRecoveryCopy) {
  write(cfg() / "ui.json", R"({"language": ""})");
  Driven run(tmp.path(), {}, env());
  ASSERT_TRUE(run.ready()) << run.process().err();
  if (!run.handled()) GTEST_SKIP() << "no control handling in this build";
  ASSERT_TRUE(run.command("file.new"));
  ASSERT_TRUE(run.command("frame.create", Json{{"rect", Json::array({10, 10, 50, 50})}}));
  const pid_t pid = run.process().pid();
  run.process().signal(SIGTERM);
  EXPECT_EQ(run.process().wait_exit(), 0) << run.process().err();
  EXPECT_TRUE(wait_for_copy(cfg() / "Recovery", pid, std::chrono::seconds(1)).has_value()) << run.process().err();
  EXPECT_FALSE(has(run.process().err(), "couldn't preserve")) << run.process().err();
  // The settings files are written after the copy.
  EXPECT_TRUE(fs::exists(cfg() / "prefs.json"));
}

}  // namespace
}  // namespace vt::shell
