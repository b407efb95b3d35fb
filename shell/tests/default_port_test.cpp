// The control channel's default port, which every run without a port setting asks for: the one
// test that binds it, run alone under its ctest lock.

#include <csignal>

#include <gtest/gtest.h>

#include "shell/tests/process.h"
#include "shell/tests/temp_env.h"

namespace vt::shell {
namespace {

TEST(DefaultPortTest, UnsetOrEmptyPortTextsGiveTheDefaultPort) {
  for (const char* variable : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(variable ? "empty" : "unset");
    testing::TempDir tmp;
    testing::Process::Env env{{"PATH", "/usr/bin:/bin"},
                              {"HOME", tmp.path().string()},
                              {"ASAN_OPTIONS", "detect_leaks=0"},
                              {"VELLUMTROVE_HEADLESS", "1"},
                              {"VELLUMTROVE_CONFIG_DIR", ""}};
    if (variable) env["VELLUMTROVE_CONTROL_PORT"] = variable;
    testing::Process p(VT_SHELL_EXE, {}, env, tmp.path() / "out", tmp.path() / "err");
    // Another program on this machine may hold the port: failing to bind it still shows which
    // port was asked for.
    ASSERT_TRUE(p.wait_for("127.0.0.1:7984")) << p.err();
    EXPECT_TRUE(p.err().find("control server listening on 127.0.0.1:7984\n") != std::string::npos ||
                p.err().find("control server failed to bind 127.0.0.1:7984: ") != std::string::npos)
        << p.err();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait_exit(), 0) << p.err();
  }
}

}  // namespace
}  // namespace vt::shell
