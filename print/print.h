#pragma once
// Printing a finished PDF through the system spooler's command-line tools: `lpstat` lists the
// destinations, `lp` takes the PDF on its standard input. Nothing here knows of documents; the
// print command exports the PDF and hands over its bytes with a `Job`.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::print {

enum class Sides : std::uint8_t { one_sided, two_sided_long_edge, two_sided_short_edge };

struct Job {
  std::string title;
  /// Extra spooler options in the order given; those failing `option_allowed` are dropped.
  std::vector<std::pair<std::string, std::string>> options;
  /// None prints to the spooler's default destination.
  std::optional<std::string> destination;
  std::uint32_t copies = 1;
  bool collate = true;
  bool fit_to_page = false;
  bool monochrome = false;
  /// None leaves the choice to the printer.
  std::optional<Sides> sides;

  /// Title "Plait", 1 copy, collated, nothing else asked for.
  [[nodiscard]] static Job defaults();
};

struct Printer {
  std::string name;
  /// Empty when the listing gives none; at most `k_max_description` characters.
  std::string description;
  bool is_default = false;
};

/// The message shown to the user, exactly.
struct Error {
  std::string text;
};

/// Copies are sent within these bounds.
inline constexpr std::uint32_t k_min_copies = 1, k_max_copies = 999;
inline constexpr std::size_t k_max_description = 256;
/// An extra option's name and value each hold at most this many bytes.
inline constexpr std::size_t k_max_option_bytes = 64;
/// What is kept of each output stream of a spooler tool; the rest is read and dropped so the tool
/// never blocks on a full pipe.
inline constexpr std::size_t k_max_tool_output = 1 << 20;

/// A program found on the search path, its arguments and the variables set over this process's
/// environment.
struct Command {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
};

/// `lpstat` with the arguments, under LC_ALL=C, LANG=C and SOFTWARE=Plait.
[[nodiscard]] Command lpstat_with(std::vector<std::string> args);

/// The destinations the spooler knows; empty when `lpstat` cannot be run. Never fails.
[[nodiscard]] std::vector<Printer> printers();
/// The long listing's printers, then the names of the name listing not listed yet.
[[nodiscard]] std::vector<Printer> printers_parsed(std::string_view long_listing,
                                                   std::optional<std::string_view> names = std::nullopt);
[[nodiscard]] std::vector<Printer> parse_lpstat(std::string_view long_listing);
/// The rest of the first line beginning "system default destination:", trimmed.
[[nodiscard]] std::optional<std::string> default_destination(std::string_view long_listing);

/// Whether an extra option passes to `lp`: 1 to 64 bytes each of printable ASCII other than
/// `"`, `/`, `:` and `=`, and not one of the options the job's own settings own.
[[nodiscard]] bool option_allowed(std::string_view name, std::string_view value);
[[nodiscard]] std::vector<std::string> lp_args(const Job& job);
/// "lp" followed by `lp_args`.
[[nodiscard]] std::vector<std::string> command_preview(const Job& job);

/// Runs `lp` with the job's arguments, the PDF written to its standard input from a "print job"
/// thread while this one collects its outputs; the spooler's confirmation on success.
[[nodiscard]] std::expected<std::string, Error> submit(std::span<const std::uint8_t> pdf, const Job& job);
/// `lp`'s standard output trimmed, a trailing "(0 file(s))" cut off.
[[nodiscard]] std::string job_message(std::string_view output);

}  // namespace vt::print
