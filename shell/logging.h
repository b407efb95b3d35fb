#pragma once
// The process's one logger behind base::log: filters records by target and level, formats each as
// one line, writes it to standard error and to "vellumtrove.log" in the settings folder's "logs"
// folder, keeps two older files from earlier starts and caps the file at 16 MiB. It is installed
// first thing in main, before the settings folder is known; until the file is attached, lines are
// held in memory (at most 512, later ones counted as dropped).
//
// Records reach the logger under base's log lock, so each record takes exactly that one lock; the
// logger formats a record completely before it writes anything. It never logs from inside itself.
// Every file it opens is close-on-exec, so a relaunch in place does not inherit the log.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"

namespace vt::shell::logging {

inline constexpr std::string_view k_level_variable = "VELLUMTROVE_LOG";
inline constexpr std::string_view k_default_filter = "warn,vellumtrove*=info";
inline constexpr std::string_view k_file_name = "vellumtrove.log";

/// Levels of a filter, least detailed first.
enum class LevelFilter { off, error, warn, info, debug, trace };

/// "off", "error", "warn", "info", "debug", "trace", any case; none for anything else.
[[nodiscard]] std::optional<LevelFilter> parse_level(std::string_view name);

/// A pattern ending in "*" matches every target that begins with the rest; any other pattern
/// matches its target and every target that begins with the pattern and "::".
[[nodiscard]] bool matches(std::string_view pattern, std::string_view target);

struct Directive {
  std::string pattern;
  LevelFilter level = LevelFilter::trace;
  friend bool operator==(const Directive&, const Directive&) = default;
};

struct Filter {
  LevelFilter default_level = LevelFilter::error;
  std::vector<Directive> directives;

  /// Reads comma-separated pieces: a level name sets the default (a later one wins), "target=level"
  /// adds a directive, any other word is a target at trace. Blank pieces, empty targets and
  /// unreadable levels after "=" are ignored; reading never fails.
  [[nodiscard]] static Filter parse(std::string_view text);

  /// The level of the longest matching pattern ("*" counted), the later of equal ones; else the
  /// default.
  [[nodiscard]] LevelFilter level_for(std::string_view target) const;
  [[nodiscard]] bool enabled(base::LogLevel level, std::string_view target) const;
  /// The most detailed level any target can log at.
  [[nodiscard]] LevelFilter max_level() const;
};

/// The filter text: the level variable when set, valid UTF-8 and not blank; else the default.
[[nodiscard]] std::string filter_text_from_environment();

/// "2026-03-07T14:05:09.123Z" for a time in seconds and nanoseconds since 1970. Times before 1970
/// count as 1970; the year has at least four digits.
[[nodiscard]] std::string utc_time_text(std::int64_t seconds, std::uint32_t nanos);

/// One log line with its line feed; one trailing line feed of `message` is dropped. An empty
/// thread name shows as "?".
[[nodiscard]] std::string format_line(std::string_view time, base::LogLevel level, std::string_view thread,
                                      std::string_view target, std::string_view message);

/// The log file and the lines waiting for it.
struct Sink {
  static constexpr std::size_t k_pending_max = 512;
  static constexpr std::uint64_t k_limit = 16ull * 1024 * 1024;

  std::vector<std::string> pending;
  std::uint64_t dropped = 0;
  std::uint64_t written = 0;
  std::uint64_t limit = k_limit;
  int file = -1;
  bool capped = false;

  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  ~Sink();

  /// Writes one line to the file within the limit. The line that would pass the limit is replaced
  /// by the notice "log file reached {} bytes; later records go to standard error only", after
  /// which nothing more is written; a write error closes the file silently.
  void append(std::string_view line);
  /// Holds a line for the file, or counts it as dropped once 512 are held.
  void hold(std::string line);
  /// Closes the file.
  void close_file();
};

class AppLogger {
 public:
  /// A logger that writes each line to `echo_fd` (standard error in the program) and to its file.
  explicit AppLogger(Filter filter, int echo_fd = 2);
  AppLogger(const AppLogger&) = delete;
  AppLogger& operator=(const AppLogger&) = delete;

  /// Creates the "logs" folder's parents, rotates "vellumtrove.log" to "vellumtrove.1.log" and that
  /// to "vellumtrove.2.log", creates a new file and writes the held lines to it, then the count of
  /// dropped ones. Gives the file's path, or "{folder}: {system error}".
  [[nodiscard]] std::expected<std::filesystem::path, std::string> attach_dir(const std::filesystem::path& dir);

  [[nodiscard]] bool enabled(base::LogLevel level, std::string_view target) const;
  /// Filters, formats and writes one record. Not safe from two threads at once: the installed
  /// logger is called under base's log lock, and a logger of one's own must be used the same way.
  void log(base::LogLevel level, std::string_view target, std::string_view message);
  /// Nothing to do: lines reach the file as they come.
  void flush() {}

  [[nodiscard]] const Filter& filter() const { return filter_; }
  /// Lowers or raises the file's byte limit; for tests of the cap.
  void set_limit(std::uint64_t limit);
  /// This logger as base's sink, which calls it under the log's lock.
  [[nodiscard]] base::LogSink as_sink();

 private:
  Filter filter_;
  int echo_fd_;
  Sink sink_;
};

/// Creates the process's logger once with the environment's filter, makes it base's sink and sets
/// base's maximum level. None when a sink was installed before (the maximum level is left alone).
AppLogger* install();

}  // namespace vt::shell::logging
