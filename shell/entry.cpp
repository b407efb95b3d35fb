#include "shell/entry.h"

#include <ostream>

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

int run(std::span<const std::string_view> args, std::ostream& out) {
  const CommandLine cl = parse_command_line(args);
  if (cl.version) {
    out << "vellumtrove " << k_version << '\n';
    return 0;
  }
  out << "vellumtrove " << k_version << ": the application window is not built yet\n";
  return 0;
}

}  // namespace vt::shell
