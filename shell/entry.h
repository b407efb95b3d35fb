#pragma once
// The program's entry: reads the command line and turns a process start into an exit status.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::shell {

namespace logging {
class AppLogger;
}

inline constexpr std::string_view k_version = "0.14.0";

struct CommandLine {
  bool sample = false;
  bool version = false;
  std::string control_port;  // the argument after "--control", as given
  std::vector<std::string> gpu_skip;
  std::vector<std::string> paths;
};

/// Reads every argument after the program name, in order. "--control" takes the next argument;
/// "--gpu-skip=" takes a comma-separated list; any other argument is a document path.
[[nodiscard]] CommandLine parse_command_line(std::span<const std::string_view> args);

/// The start-up steps after the command line: warns when portable mode is asked for but its folder
/// cannot be written, and attaches the log file in the settings folder's "logs" when there is a
/// settings folder and `logger` is the installed one. Gives the status-line notice of portable mode
/// being off, if any.
std::optional<std::string> prepare_settings(logging::AppLogger* logger);

/// Runs the program on `args` (without the program name), writing to `out`; returns the exit status.
/// `logger` is the installed logger, none when another sink was installed first.
int run(std::span<const std::string_view> args, std::ostream& out, logging::AppLogger* logger = nullptr);

}  // namespace vt::shell
