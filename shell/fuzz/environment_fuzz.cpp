// The start-up readers of the environment and command line: the log filter text and the control
// port text. Neither may fault; every level a filter gives lies within its maximum, and a port read
// reads back the same from its own digits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "shell/control_server.h"
#include "shell/logging.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace logging = vt::shell::logging;
  namespace control = vt::shell::control_server;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const logging::Filter filter = logging::Filter::parse(text);
  const logging::LevelFilter max = filter.max_level();
  VT_CHECK(filter.level_for("vellumtrove") <= max, "a target's level lies within the maximum");
  for (const auto& d : filter.directives)
    VT_CHECK(filter.level_for(d.pattern) <= max, "a directive's level lies within the maximum");

  if (const auto port = control::control_port_from("fuzz", text)) {
    const std::string digits = std::to_string(*port);
    VT_CHECK(control::control_port_from("fuzz", digits) == port, "a port reads back from its digits");
  }
  return 0;
}
