#pragma once
// The program itself on the headless host for benchmarks that drive it over the control channel:
// a clean home and settings folder of its own and a free port, tried again when the port was taken
// between finding and binding it. Ending the object ends the child.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/tests/process.h"
#include "shell/tests/temp_env.h"

namespace vt::shell::testing {

struct HeadlessProgram {
  TempDir tmp;
  std::unique_ptr<Process> process;
  std::uint16_t port = 0;  ///< 0 when it never listened
};

inline std::unique_ptr<HeadlessProgram> start_headless_program(const std::vector<std::string>& args) {
  auto made = std::make_unique<HeadlessProgram>();
  for (int attempt = 0; attempt < 5 && made->port == 0; ++attempt) {
    const std::uint16_t port = free_port();
    const Process::Env env{{"PATH", "/usr/bin:/bin"},
                           {"HOME", made->tmp.path().string()},
                           {"VELLUMTROVE_HEADLESS", "1"},
                           {"VELLUMTROVE_CONFIG_DIR", (made->tmp.path() / "cfg").string()},
                           {"VELLUMTROVE_LOG", "error"},
                           {"VELLUMTROVE_CONTROL_PORT", std::to_string(port)}};
    made->process = std::make_unique<Process>(VT_SHELL_EXE, args, env, made->tmp.path() / "out",
                                              made->tmp.path() / "err");
    if (made->process->wait_for("control server listening on") &&
        made->process->err().find("failed to bind") == std::string::npos)
      made->port = port;
  }
  return made;
}

}  // namespace vt::shell::testing
