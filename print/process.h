#pragma once
// Running a spooler tool: argv without a shell, every descriptor of ours close-on-exec, the input
// written from a thread of its own while the caller drains both outputs.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "print/print.h"

namespace vt::print::process {

struct Outcome {
  /// At most the cap each; what came beyond it was read and dropped.
  std::string out, err;
  /// The exit code, or -1 when the tool ended by a signal.
  int status = -1;
  /// Set when writing the input failed: the reason.
  std::optional<std::string> input_error;
};

/// Why the tool could not be started or waited for, or the writer thread not started.
struct Failure {
  enum class Stage : std::uint8_t { start, thread, wait } stage;
  std::string reason;
};

/// Runs `command`; with `input` none, its standard input is connected to nothing. The writer
/// thread is named `thread_name`.
[[nodiscard]] std::expected<Outcome, Failure> run(const Command& command,
                                                  std::optional<std::span<const std::uint8_t>> input,
                                                  std::size_t cap = k_max_tool_output,
                                                  const char* thread_name = "print job");

}  // namespace vt::print::process
