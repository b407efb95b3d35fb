#pragma once
// Running a spooler tool through the shared runner: argv without a shell, every descriptor of
// ours close-on-exec, the input written from a thread of its own while both outputs are drained,
// and a time limit after which the tool is ended.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "print/print.h"
#include "update/process.h"

namespace vt::print::process {

using Outcome = update::process::Outcome;
using Failure = update::process::Failure;

/// How long a spooler tool may run; `lp` returns once the job is queued.
inline constexpr std::chrono::seconds k_tool_limit{120};

/// Runs `command`; with `input` none, its standard input is connected to nothing. The writer
/// thread is named `thread_name`.
[[nodiscard]] std::expected<Outcome, Failure> run(const Command& command,
                                                  std::optional<std::span<const std::uint8_t>> input,
                                                  std::size_t cap = k_max_tool_output,
                                                  const char* thread_name = "print job",
                                                  std::chrono::milliseconds limit = k_tool_limit);

}  // namespace vt::print::process
