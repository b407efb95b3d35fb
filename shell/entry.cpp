#include "shell/entry.h"

#include <cstdlib>

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf8.h"
#include "shell/control_server.h"
#include "shell/gpu/adapters.h"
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
      break;
    } else if (a == "--control") {
      cl.control_ports.push_back(i + 1 < args.size() ? std::optional<std::string>(args[++i]) : std::nullopt);
    } else if (std::optional<std::vector<std::string>> skip = gpu::skip_arg(a)) {
      // The last one wins.
      cl.gpu_skip = std::move(*skip);
    } else {
      cl.paths.emplace_back(a);
    }
  }
  return cl;
}

namespace {
constexpr std::string_view k_log_target = "vellumtrove";
}

std::optional<std::uint16_t> control_port(const CommandLine& cl) {
  constexpr std::string_view variable = "VELLUMTROVE_CONTROL_PORT";
  const char* value = std::getenv(std::string(variable).c_str());
  std::string_view text = control_server::k_default_port_text;
  if (value != nullptr && *value != '\0' && base::utf8::is_valid(value)) text = value;
  std::optional<std::uint16_t> port = control_server::control_port_from(variable, text);
  for (const std::optional<std::string>& given : cl.control_ports)
    port = given ? control_server::control_port_from("--control", *given) : std::nullopt;
  return port;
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

}  // namespace vt::shell
