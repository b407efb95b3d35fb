#include "shell/entry.h"

#include <ostream>

#include <fmt/format.h>

#include "base/log.h"
#include "shell/logging.h"
#include "shell/profile.h"

namespace vt::shell {

CommandLine parse_command_line(std::span<const std::string_view> args) {
  CommandLine cl;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--sample") {
      cl.sample = true;
    } else if (a == "--version") {
      cl.version = true;
    } else if (a == "--control") {
      if (i + 1 < args.size()) cl.control_port = std::string(args[++i]);
    } else if (a.starts_with("--gpu-skip=")) {
      std::string_view list = a.substr(std::string_view("--gpu-skip=").size());
      while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (!name.empty()) cl.gpu_skip.emplace_back(name);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
    } else {
      cl.paths.emplace_back(a);
    }
  }
  return cl;
}

namespace {
constexpr std::string_view k_log_target = "vellumtrove";
}

std::optional<std::string> prepare_settings(logging::AppLogger* logger) {
  std::optional<std::string> notice;
  if (std::optional<profile::Path> unwritable = profile::unwritable_portable_dir()) {
    const std::string dir = unwritable->string();
    base::log(base::LogLevel::warn, k_log_target,
              fmt::format("portable mode is off: {} cannot be written; settings and recovery use the usual folders", dir));
    notice = fmt::format("Portable mode is off: {} cannot be written, so settings are kept in the usual place.", dir);
  }
  if (std::optional<profile::Path> settings = profile::config_dir(); settings && logger != nullptr) {
    auto attached = logger->attach_dir(*settings / "logs");
    if (attached)
      base::log(base::LogLevel::info, k_log_target, fmt::format("Pellam Layout {}, log file {}", k_version, attached->string()));
    else
      base::log(base::LogLevel::warn, k_log_target, fmt::format("no log file: {}", attached.error()));
  }
  return notice;
}

int run(std::span<const std::string_view> args, std::ostream& out, logging::AppLogger* logger) {
  const CommandLine cl = parse_command_line(args);
  if (cl.version) {
    out << "vellumtrove " << k_version << '\n';
    return 0;
  }
  // The notice waits for the window's status line.
  [[maybe_unused]] const std::optional<std::string> portable_notice = prepare_settings(logger);
  out << "vellumtrove " << k_version << ": the application window is not built yet\n";
  return 0;
}

}  // namespace vt::shell
