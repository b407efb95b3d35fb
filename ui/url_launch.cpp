/*
 * Builds the argument vector for an accepted address and starts such a vector as a child process,
 * giving refusals and start errors back as text.
 */
#include "ui/url_launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "base/ascii.h"

extern char** environ;

namespace vt::ui {

std::expected<std::vector<std::string>, std::string> browser_command(std::string_view url) {
  // The required prefix also keeps the argument from starting with a dash, which the opener could
  // take for an option.
  if (!base::ascii_istarts_with(url, "http:") && !base::ascii_istarts_with(url, "https:"))
    return std::unexpected(fmt::format("only http and https addresses are opened, not `{}`", url));
  // Unsigned, so a UTF-8 byte such as 0xC3 counts as 195, not as a negative below 0x20.
  for (const unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return std::unexpected(std::string("the address holds a control character"));
  return std::vector<std::string>{std::string(k_browser_opener), std::string(url)};
}

std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::unexpected(std::string("nothing to start"));
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) return std::unexpected(fmt::format("{}: {}", argv[0], std::strerror(rc)));
  // The opener returns once the browser has the address; reap it so it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    // A wait interrupted by a signal is retried; any other failure ends the loop.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace vt::ui
