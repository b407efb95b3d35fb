/*
 * Hands a `Command` to the shared runner in `update::process`, copying program, arguments and
 * environment across and passing input, output cap, time limit and thread name as its options.
 */
#include "print/process.h"

namespace vt::print::process {

std::expected<Outcome, Failure> run(const Command& command, std::optional<std::span<const std::uint8_t>> input,
                                    std::size_t cap, const char* thread_name, std::chrono::milliseconds limit) {
  update::process::Command c = update::process::command(command.program);
  c.args = command.args;
  c.env = command.env;
  return update::process::exchange(
      c, update::process::Options{.input = input, .cap = cap, .limit = limit, .thread_name = thread_name});
}

}  // namespace vt::print::process
