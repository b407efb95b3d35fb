/*
 * Checks which strings browser_command accepts and the argument list it builds from them, then
 * that spawn_detached hands arguments to a real child process unchanged. The second test starts
 * `sh`, waits for the file it writes in a directory of its own, and removes that directory at the
 * end.
 */
#include "ui/url_launch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vt::ui {
namespace {

struct UrlCase {
  std::string_view url;
  bool opened;
};
constexpr UrlCase k_urls[] = {
    {"http://example.org/", true},
    {"https://example.org/a?b=c#d", true},
    {"HTTPS://EXAMPLE.ORG/", true},
    {"https://example.org/a b'\"$(touch x)`id`;rm -rf ~", true},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"mailto:a@example.org", false},
    {"-https://example.org/", false},
    {"httpx://example.org/", false},
    {"https://example.org/\nsecond", false},
    {"", false},
    {"http", false},
};

TEST(BrowserCommand, OpensOnlyWebAddressesAsOneArgument) {
  for (const UrlCase& c : k_urls) {
    SCOPED_TRACE(c.url);
    const auto argv = browser_command(c.url);
    // An assertion that ends the test, since `*argv` below may only be read when there is a value.
    ASSERT_EQ(argv.has_value(), c.opened);
    if (c.opened) {
      EXPECT_EQ(*argv, (std::vector<std::string>{"xdg-open", std::string(c.url)}));
    }
  }
  EXPECT_EQ(browser_command("file:x").error(), "only http and https addresses are opened, not `file:x`");
}

TEST(SpawnDetached, PassesEachArgumentUntouchedWithoutAShell) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vt_spawn_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // What follows the `-c` script becomes `$0` and then `"$@"`, so this path is the redirect's
  // target and the address is the one thing printed.
  const std::filesystem::path out = dir / "args";
  const std::string tricky = "https://e.org/a b'\"$(touch " + (dir / "pwned").string() + ")";
  // printf writes each argument on its own line; a shell would have run the command substitution.
  ASSERT_TRUE(spawn_detached({"sh", "-c", "printf '%s\\n' \"$@\" > \"$0\"", out.string(), tricky}));
  std::string text;
  // The child runs on its own, so its file is polled for up to 500 × 10 ms = 5 s. The redirect
  // creates the file before printf fills it, hence the wait for content and not for existence.
  for (int i = 0; i < 500 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  EXPECT_EQ(text, tricky + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  std::filesystem::remove_all(dir);

  const auto missing = spawn_detached({"vt-no-such-program-anywhere"});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("vt-no-such-program-anywhere"), std::string::npos);
  EXPECT_FALSE(spawn_detached({}));
}

}  // namespace
}  // namespace vt::ui
