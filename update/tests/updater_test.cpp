/*
 * Drives the Updater through its checks, prompt and installation with the network and installer
 * replaced by lambdas in UpdaterSeams. A check or installation runs as a job beside the test; tick
 * brings its result back to the calling thread, where status() and prompt() show it, and show_if
 * passes the user's answer in. Tests therefore start a job, call settle and only then look at the
 * outcome. The last two tests set environment variables, which the whole process shares, and clear
 * them again.
 */
#include "update/updater.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <latch>
#include <thread>

#include "base/log.h"
#include "update/test_release.h"

namespace vt::update {
namespace {

using namespace std::chrono_literals;
using Kind = CheckStatus::Kind;

// Carries no assets, so a test that installs it needs a fake installer. The page address follows
// from the tag, which the open_page outcome is later compared with.
Release release(std::string tag) {
  Release r;
  r.tag = tag;
  r.version = version::parse(tag);
  r.page_url = "https://releases.example/" + tag;
  return r;
}

// Counts repaint requests. The handle holds its own reference to the counter, which is atomic, so
// a job may call it from another thread and even after this object is gone.
struct Repaints {
  std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
  [[nodiscard]] Repaint handle() const {
    return [c = count](std::chrono::milliseconds) { ++*c; };
  }
};

/// Ticks until no job runs (bounded by counted rounds, not by a clock reading).
void settle(Updater& u, const Repaint& r) {
  // 2000 rounds of 5 ms allow a job about 10 seconds. Callers read the outcome right afterwards,
  // so they rely on a job counting as running until a tick has taken its result in. A failed
  // ASSERT leaves only this function; the calling test goes on.
  for (int i = 0; i < 2000 && (u.check_running() || u.install_running()); ++i) {
    u.tick(r);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(u.check_running() || u.install_running());
}

// Leaves lookup unset, which makes the check go through the client instead. The answer is copied
// into the lambda, as the job may outlive the argument.
UpdaterSeams client_answers(std::expected<void, std::string> answer) {
  UpdaterSeams s;
  s.client_check = [answer](const std::string& agent) {
    EXPECT_EQ(agent, "Vellumtrove/Update");
    return answer;
  };
  return s;
}

TEST(Updater, ChecksEndAsTheLookupOrTheClientAnswers) {
  struct Case {
    const char* name;
    UpdaterSeams seams;
    bool asked;
    CheckStatus want;
    std::optional<std::string> offered;
    bool warns = false;
  };
  const auto lookup = [](CheckResult r) {
    UpdaterSeams s;
    s.lookup = [r] { return r; };
    return s;
  };
  // The exception must be caught on the job's side and its text become the failure's detail.
  UpdaterSeams throwing;
  throwing.lookup = []() -> CheckResult { throw std::runtime_error("lookup broke"); };
  // A check the user asked for reports "up to date" or the failure; one made at start leaves the
  // default status in both cases, yet a failure is still logged as a warning. A newer release
  // shows as a prompt either way and leaves no status.
  const Case cases[] = {
      {"no lookup, asked", client_answers({}), true, {Kind::up_to_date, ""}, std::nullopt},
      // The program's own configuration: the real client is built and dropped, with no request.
      {"the program's own", UpdaterSeams{}, true, {Kind::up_to_date, ""}, std::nullopt},
      {"no lookup, at start", client_answers({}), false, {}, std::nullopt},
      {"client fails, asked", client_answers(std::unexpected(std::string("no network"))), true,
       {Kind::failed, "no network"}, std::nullopt, true},
      {"client fails, at start", client_answers(std::unexpected(std::string("no network"))), false, {}, std::nullopt,
       true},
      {"newer", lookup(std::optional<Release>(release("1.0.0"))), true, {}, "1.0.0"},
      {"newer at start", lookup(std::optional<Release>(release("1.0.0"))), false, {}, "1.0.0"},
      {"none newer", lookup(std::optional<Release>()), true, {Kind::up_to_date, ""}, std::nullopt},
      {"lookup fails", lookup(std::unexpected(std::string("HTTP 500"))), true, {Kind::failed, "HTTP 500"}, std::nullopt,
       true},
      {"lookup throws", throwing, true, {Kind::failed, "lookup broke"}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the updater and so destroyed after it, which keeps the capture in place for
    // the updater's whole life.
    base::ScopedLogCapture logs;
    Repaints r;
    Updater u(this_app(), "0.14.0", c.seams);
    if (c.asked) {
      u.check_now(r.handle());
      // The status must change within the call itself, before any tick. Even a lookup that is
      // already done can't replace it until settle ticks.
      EXPECT_EQ(u.status().kind, Kind::checking);
    } else {
      u.check_at_start(r.handle());
    }
    settle(u, r.handle());
    EXPECT_EQ(u.status(), c.want);
    EXPECT_EQ(u.prompt() ? std::optional<std::string>(u.prompt()->release.tag) : std::nullopt, c.offered);
    // The job has to request a frame when it ends, or an idle window would not tick and show the
    // result. More than one request is fine.
    EXPECT_GE(r.count->load(), 1);
    const bool warned = std::ranges::any_of(logs.records(), [](const base::LogRecord& l) {
      return l.level == base::LogLevel::warn && l.message.starts_with("Vellumtrove update check failed: ");
    });
    EXPECT_EQ(warned, c.warns);
  }
}

TEST(Updater, OneCheckAtATimeAndTheStartUpCheckOncePerRun) {
  std::atomic<int> calls{0};
  // Holds the first lookup, so the check is certainly still running during the five frames and the
  // check_now below. Once counted down, a latch stays open, so the second lookup passes straight
  // through.
  auto gate = std::make_shared<std::latch>(1);
  UpdaterSeams s;
  s.lookup = [&calls, gate]() -> CheckResult {
    ++calls;
    gate->wait();
    return std::optional<Release>();
  };
  Repaints r;
  Updater u(this_app(), "0.14.0", s);
  for (int frame = 0; frame < 5; ++frame) {
    u.check_at_start(r.handle());
    u.tick(r.handle());
  }
  // Asked while the start-up check runs: no second thread, but its outcome becomes visible.
  u.check_now(r.handle());
  EXPECT_EQ(u.status().kind, Kind::checking);
  gate->count_down();
  settle(u, r.handle());
  // One call covers both the repeated start-up checks and the check_now that joined the running
  // one.
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(u.status().kind, Kind::up_to_date);
  // The start-up check stays done; asking again still checks.
  u.dismiss_status();
  u.check_at_start(r.handle());
  EXPECT_FALSE(u.check_running());
  u.check_now(r.handle());
  settle(u, r.handle());
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(u.status().kind, Kind::up_to_date);
}

TEST(Updater, TheOfferOpensItsPageOrInstallsOnlyWhenWorkMayClose) {
  std::atomic<int> installs{0};
  // The installer reads this by reference from its job, so it may be changed only while no
  // installation runs; below, that is after settle.
  std::expected<void, std::string> install_answer = std::unexpected(std::string("the disk is full"));
  UpdaterSeams s;
  s.lookup = [] { return CheckResult(std::optional<Release>(release("9.0.0"))); };
  s.installation = [](const App&) { return std::optional(self_update::Install{self_update::Kind::standalone, "/x/vt"}); };
  s.installer = [&](const App& app, const self_update::Install& installation, const Release& rel,
                    const std::string& version) {
    EXPECT_EQ(app.name, "Vellumtrove");
    EXPECT_EQ(installation.path, "/x/vt");
    EXPECT_EQ(rel.tag, "9.0.0");
    EXPECT_EQ(version, "0.14.0");
    ++installs;
    return install_answer;
  };
  Repaints r;
  Updater u(this_app(), "0.14.0", s);
  u.check_now(r.handle());
  settle(u, r.handle());
  ASSERT_TRUE(u.prompt());
  bool may_close = false;
  // Reads may_close at each call, so a test can let work be saved or reopened between two frames.
  const auto closing = [&] { return may_close; };
  const auto answer = [](PromptAnswer a) { return [a](StartupPrompt&) { return a; }; };
  // Unsaved work: nothing starts.
  EXPECT_EQ(u.show_if(closing, answer(PromptAnswer::install), r.handle()), PromptOutcome{});
  EXPECT_EQ(u.prompt()->message, "Save or close your open work first; the update restarts the app.");
  EXPECT_EQ(installs.load(), 0);
  // A failed installation comes back to the prompt, recreated if it was dismissed meanwhile.
  may_close = true;
  u.show_if(closing, answer(PromptAnswer::install), r.handle());
  EXPECT_TRUE(u.prompt()->busy);
  // Dismissing hides the prompt but doesn't stop the installation, which also keeps the check_now
  // below from starting a check.
  u.show_if(closing, answer(PromptAnswer::dismissed), r.handle());
  EXPECT_FALSE(u.prompt());
  u.check_now(r.handle());
  EXPECT_FALSE(u.check_running());
  settle(u, r.handle());
  ASSERT_TRUE(u.prompt());
  EXPECT_EQ(u.prompt()->message, "the disk is full");
  // With busy cleared, the user can try again from the same prompt.
  EXPECT_FALSE(u.prompt()->busy);
  // Then it installs; the window closes on the first frame without unsaved work.
  install_answer = {};
  u.show_if(closing, answer(PromptAnswer::install), r.handle());
  settle(u, r.handle());
  // The failed attempt and this one; the answer given with unsaved work didn't count.
  EXPECT_EQ(installs.load(), 2);
  EXPECT_EQ(u.prompt()->message, "The update is installed. Close Vellumtrove to finish; it restarts by itself.");
  may_close = false;
  EXPECT_EQ(u.show_if(closing, answer(PromptAnswer::none), r.handle()), PromptOutcome{});
  may_close = true;
  // The request to close is given once: the same call on the next frame returns nothing.
  EXPECT_EQ(u.show_if(closing, answer(PromptAnswer::none), r.handle()).kind, PromptOutcome::Kind::close_window);
  EXPECT_EQ(u.show_if(closing, answer(PromptAnswer::none), r.handle()).kind, PromptOutcome::Kind::nothing);
  // Installed: no more checks this run, and the page still opens.
  u.check_now(r.handle());
  EXPECT_FALSE(u.check_running());
  // Opening the page returns its address for the caller to open, and takes the prompt down.
  EXPECT_EQ(u.show_if(closing, answer(PromptAnswer::open_page), r.handle()),
            (PromptOutcome{PromptOutcome::Kind::open_page, "https://releases.example/9.0.0"}));
  EXPECT_FALSE(u.prompt());
}

TEST(Updater, ACopyThatCannotUpdateItselfIsToldToDownload) {
  UpdaterSeams s;
  s.lookup = [] { return CheckResult(std::optional<Release>(release("9.0.0"))); };
  s.installer = [](const App&, const self_update::Install&, const Release&, const std::string&) {
    ADD_FAILURE() << "nothing may be installed";
    return std::expected<void, std::string>();
  };
  Repaints r;
  // The tests run from the build tree, which the program's own rule refuses.
  Updater u(this_app(), "0.14.0", s);
  EXPECT_FALSE(u.self_updating());
  u.check_now(r.handle());
  settle(u, r.handle());
  // Work may close here, so the refusal can only come from the kind of installation. The installer
  // above fails the test if it is reached.
  u.show_if([] { return true; }, [](StartupPrompt&) { return PromptAnswer::install; }, r.handle());
  EXPECT_EQ(u.prompt()->message, "Cannot auto-update this installation type. Please download manually.");
  EXPECT_FALSE(u.install_running());
  EXPECT_FALSE(u.prompt()->busy);
}

TEST(Updater, APretendedVersionReplacesTheRunningOne) {
  EXPECT_EQ(pretend_var("vellumtrove"), "VELLUMTROVE_PRETEND_VERSION");
  EXPECT_EQ(pretend_var("my-app"), "MY_APP_PRETEND_VERSION");
  struct Case {
    const char* own;
    const char* generic;
    const char* want;
  };
  // A valid value is normalised: "v2.1" loses its "v" and gains the missing patch number, giving
  // 2.1.0. Pre-release and build parts are kept.
  const Case cases[] = {
      {nullptr, nullptr, "0.14.0"},
      {"v2.1", nullptr, "2.1.0"},
      {nullptr, "3.0.0-rc.1+b5", "3.0.0-rc.1+b5"},
      {"2.0.0", "3.0.0", "2.0.0"},
      // A set but invalid own variable does not fall back to the generic one.
      {"nope", "3.0.0", "0.14.0"},
  };
  // The variables are read when an Updater is built, so each row builds a new one. EXPECT doesn't
  // leave the loop, so the clean-up below runs after a mismatch too.
  for (const Case& c : cases) {
    if (c.own) ::setenv("VELLUMTROVE_PRETEND_VERSION", c.own, 1);
    if (c.generic) ::setenv("GESSOVAR_LAUNCHER_PRETEND_VERSION", c.generic, 1);
    EXPECT_EQ(Updater(this_app(), "0.14.0").version(), c.want);
    ::unsetenv("VELLUMTROVE_PRETEND_VERSION");
    ::unsetenv("GESSOVAR_LAUNCHER_PRETEND_VERSION");
  }
  EXPECT_EQ(Updater(this_app(), "not a version").version(), "not a version");
}

TEST(TestRelease, OnlyALoopbackHttpsReleaseWithAKeyIsOffered) {
  const std::string key = "RWQtuZdTAUq/hzeAVAFoAAD7mnTJjZ23DPGovA/FUGiSx5HTMwHKYBcq";
  struct Case {
    const char* url;
    const char* key;
    bool read;
  };
  // The refused rows each spoil one thing: the host, the scheme, the closing slash, the port's
  // digits, the key.
  const Case cases[] = {
      {"https://localhost:4443/v2.0.0/", key.c_str(), true},
      {"https://127.0.0.1:4443/r/", key.c_str(), true},
      {"https://example.org:4443/v2.0.0/", key.c_str(), false},
      {"http://localhost:4443/v2.0.0/", key.c_str(), false},
      {"https://localhost:4443/v2.0.0", key.c_str(), false},
      {"https://localhost:44x3/v2.0.0/", key.c_str(), false},
      {"https://localhost:4443/v2.0.0/", "not a key", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ::setenv("VELLUMTROVE_TEST_RELEASE_URL", c.url, 1);
    ::setenv("VELLUMTROVE_TEST_RELEASE_TAG", "v2.0.0", 1);
    ::setenv("VELLUMTROVE_TEST_CA", "/tmp/ca.crt", 1);
    ::setenv("VELLUMTROVE_TEST_RELEASE_KEY", c.key, 1);
    EXPECT_EQ(test_release::from_environment().has_value(), c.read);
  }
  ::unsetenv("VELLUMTROVE_TEST_RELEASE_TAG");
  EXPECT_FALSE(test_release::from_environment());
  for (const char* n : {"VELLUMTROVE_TEST_RELEASE_URL", "VELLUMTROVE_TEST_CA", "VELLUMTROVE_TEST_RELEASE_KEY"}) ::unsetenv(n);

  const test_release::Setup setup{"https://localhost:4443/v2.0.0/", "v2.0.0", {}, key};
  const Release r = test_release::release_of(setup, this_app());
  ASSERT_EQ(r.assets.size(), 3u);
  // File names drop the tag's "v". Addresses are the base with the name appended, so without the
  // closing slash demanded above the two would run together as "v2.0.0vellumtrove-2.0.0".
  EXPECT_EQ(r.assets[0].name, "vellumtrove-2.0.0-linux-x86_64.tar.gz");
  EXPECT_EQ(r.assets[0].url, "https://localhost:4443/v2.0.0/vellumtrove-2.0.0-linux-x86_64.tar.gz");
  EXPECT_EQ(r.assets[2].url, "https://localhost:4443/v2.0.0/SHA256SUMS.txt.minisig");
  EXPECT_EQ(r.page_url, setup.base_url);
  // The lookup is called directly, without an Updater or a job. Only a release above the running
  // version is offered: 2.0.0 is for 1.9.0, but not for 2.0.0 itself or 2.1.0.
  for (const auto& [running, offered] : {std::pair{"1.9.0", true}, {"2.0.0", false}, {"2.1.0", false}}) {
    SCOPED_TRACE(running);
    const auto got = (*test_release::seams(setup, this_app(), running).lookup)();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->has_value(), offered);
  }
}

}  // namespace
}  // namespace vt::update
