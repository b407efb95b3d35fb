#pragma once
// The program's entry: reads the command line and turns a process start into an exit status.

#include <atomic>
#include <cstdint>
#include <filesystem>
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
  /// The argument after each "--control", in order, as given; none for a trailing "--control".
  std::vector<std::optional<std::string>> control_ports;
  std::vector<std::string> gpu_skip;
  std::vector<std::string> paths;
};

/// Reads the arguments after the program name, in order, up to and with "--version". "--control" takes the next argument;
/// "--gpu-skip=" replaces the skip list with its comma-separated, trimmed entries (the last one wins);
/// any other argument is a document path.
[[nodiscard]] CommandLine parse_command_line(std::span<const std::string_view> args);

/// The control channel's port: VELLUMTROVE_CONTROL_PORT (when set, valid UTF-8 and not empty;
/// else "7984"), then each "--control" in turn replaces it. Invalid texts log their warning.
[[nodiscard]] std::optional<std::uint16_t> control_port(const CommandLine& cl);

/// The start-up steps after the command line: warns when portable mode is asked for but its folder
/// cannot be written, and attaches the log file in the settings folder's "logs" when there is a
/// settings folder and `logger` is the installed one. Gives the status-line notice of portable mode
/// being off, if any.
std::optional<std::string> prepare_settings(logging::AppLogger* logger);

/// Set when an unreadable ui.json could not be kept beside it: the exit then leaves the file alone.
/// Once set it stays set for the run.
extern std::atomic<bool> KEEP_UI_PREFS;

/// Keeps the bytes of an unreadable ui.json beside it, in the first free name of "ui.unreadable.json",
/// "ui.unreadable-2.json" … "ui.unreadable-99.json" (created exclusively); sets KEEP_UI_PREFS when no
/// copy could be written.
void keep_unreadable_prefs(const std::filesystem::path& ui_json, std::string_view bytes);

/// The number of numbered copies `keep_unreadable_prefs` tries after the plain name.
inline constexpr int k_last_unreadable_copy = 99;

/// Runs the program on `args` (without the program name), writing to `out`; returns the exit status.
/// `logger` is the installed logger, none when another sink was installed first.
int run(std::span<const std::string_view> args, std::ostream& out, logging::AppLogger* logger = nullptr);

}  // namespace vt::shell
