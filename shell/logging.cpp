/*
 * Turns log records into single lines and sends them to a descriptor and, once a folder is
 * attached, to a size-capped file. The environment's text is parsed into a filter; `log` checks a
 * record against it, formats the line, echoes it, then gives it to the sink, which either writes
 * or holds it. `attach_dir` opens the file and replays the held lines, so it can come well after
 * the first record. Sink state is shared between `log`, `attach_dir` and `set_limit` and relies on
 * base's log lock.
 */
#include "shell/logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "doc/timestamps.h"
#include "shell/profile.h"

namespace vt::shell::logging {
namespace {

using std::filesystem::path;

// Gives a view into `text`, so the result lives no longer than the caller's buffer. All-blank or
// empty input gives an empty view; after that check the second search must find something.
std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  const std::size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// The level index of base::LogLevel, one below the filter level that lets it through.
LevelFilter as_filter(base::LogLevel level) { return static_cast<LevelFilter>(static_cast<int>(level) + 1); }

// Compares against the room left above `b` instead of adding first, since an unsigned sum would
// wrap to a small number and slip under the byte limit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Writes all of `bytes`, retrying short writes and interruptions.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write leaves the tail in `bytes`, and the next turn continues from there: 100 bytes
    // with 60 accepted leaves 40 to send.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Takes the error number as an argument so that it is read at the call, before building the text
// can change errno.
std::string failure(const path& dir, int error) {
  return fmt::format("{}: {}", dir.string(), std::system_category().message(error));
}

}  // namespace

std::optional<LevelFilter> parse_level(std::string_view name) {
  static constexpr std::string_view names[] = {"off", "error", "warn", "info", "debug", "trace"};
  // The position in `names` is the enum value, so the table must keep the order of LevelFilter:
  // "info" is found at 3, which is LevelFilter::info.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (base::ascii_iequal(names[i], name)) return static_cast<LevelFilter>(i);
  }
  return std::nullopt;
}

bool matches(std::string_view pattern, std::string_view target) {
  if (pattern.ends_with('*')) return target.starts_with(pattern.substr(0, pattern.size() - 1));
  if (!target.starts_with(pattern)) return false;
  // Requiring "::" or the end keeps a pattern to whole path parts: "app" matches "app" and
  // "app::io" but not "apple".
  const std::string_view rest = target.substr(pattern.size());
  return rest.empty() || rest.starts_with("::");
}

Filter Filter::parse(std::string_view text) {
  Filter filter;
  while (true) {
    const std::size_t comma = text.find(',');
    // With no comma left, `comma` is npos and the substring is the whole rest, so the last piece
    // needs no case of its own.
    const std::string_view piece = trim(text.substr(0, comma));
    if (!piece.empty()) {
      // The first "=" splits the piece. For "warn,vellumtrove*=info" the first piece sets the
      // default to warn and the second adds a directive at info.
      if (const std::size_t eq = piece.find('='); eq != std::string_view::npos) {
        const std::string_view target = trim(piece.substr(0, eq));
        const std::optional<LevelFilter> level = parse_level(trim(piece.substr(eq + 1)));
        if (!target.empty() && level) filter.directives.push_back({std::string(target), *level});
      } else if (const std::optional<LevelFilter> level = parse_level(piece)) {
        filter.default_level = *level;
      } else {
        filter.directives.push_back({std::string(piece), LevelFilter::trace});
      }
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return filter;
}

LevelFilter Filter::level_for(std::string_view target) const {
  const Directive* best = nullptr;
  for (const Directive& d : directives)
    if (matches(d.pattern, target) && (best == nullptr || d.pattern.size() >= best->pattern.size())) best = &d;
  // The loop's `>=` lets a later directive replace an equally long one. No match leaves `best`
  // null, and the default applies.
  return best ? best->level : default_level;
}

bool Filter::enabled(base::LogLevel level, std::string_view target) const {
  // Both sides are filter levels here. A record at info becomes 3 and passes a target at info (3)
  // or debug (4), but not warn (2); off is 0, below any converted record.
  return as_filter(level) <= level_for(target);
}

LevelFilter Filter::max_level() const {
  LevelFilter max = default_level;
  for (const Directive& d : directives) max = std::max(max, d.level);
  return max;
}

std::string filter_text_from_environment() {
  // The name goes through a std::string because getenv needs a terminated string, which a
  // string_view does not promise.
  const char* value = std::getenv(std::string(k_level_variable).c_str());
  if (value != nullptr && base::utf8::is_valid(value) && !trim(value).empty()) return value;
  return std::string(k_default_filter);
}

std::string utc_time_text(std::int64_t seconds, std::uint32_t nanos) {
  // The fraction is cleared with the seconds, so a negative time gives exactly
  // 1970-01-01T00:00:00.000Z.
  if (seconds < 0) {
    seconds = 0;
    nanos = 0;
  }
  const doc::time::UtcParts t = doc::time::utc_parts(seconds, nanos);
  // Split by division: 50709 gives 14 hours, 845 % 60 = 5 minutes and 9 seconds. Milliseconds are
  // cut, not rounded.
  const std::uint32_t s = t.seconds_of_day;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", t.date.year, t.date.month, t.date.day, s / 3600,
                     s / 60 % 60, s % 60, t.nanos / 1'000'000);
}

std::string format_line(std::string_view time, base::LogLevel level, std::string_view thread,
                        std::string_view target, std::string_view message) {
  if (message.ends_with('\n')) message.remove_suffix(1);
  if (thread.empty()) thread = "?";
  return fmt::format("{} {:<5} [{}] {}: {}\n", time, base::level_name(level), thread, target, message);
}

Sink::~Sink() { close_file(); }

void Sink::close_file() {
  if (file >= 0) ::close(file);
  file = -1;
}

void Sink::append(std::string_view line) {
  // Checked before any counting, so after the notice or a closed file `written` no longer moves.
  if (capped || file < 0) return;
  const std::uint64_t total = saturating_add(written, line.size());
  bool ok = true;
  // A line that lands exactly on the limit is still written. With a limit of 100 and 90 written,
  // 10 bytes fit, while 11 bring the notice instead. The notice itself comes on top of the limit.
  if (total > limit) {
    capped = true;
    ok = write_all(file, fmt::format("log file reached {} bytes; later records go to standard error only\n", limit));
  } else {
    written = total;
    ok = write_all(file, line);
  }
  if (!ok) {
    close_file();
    capped = true;
  }
}

void Sink::hold(std::string line) {
  if (pending.size() < k_pending_max)
    pending.push_back(std::move(line));
  else
    dropped = saturating_add(dropped, 1);
}

AppLogger::AppLogger(Filter filter, int echo_fd) : filter_(std::move(filter)), echo_fd_(echo_fd) {}

bool AppLogger::enabled(base::LogLevel level, std::string_view target) const { return filter_.enabled(level, target); }

void AppLogger::log(base::LogLevel level, std::string_view target, std::string_view message) {
  if (!enabled(level, target)) return;
  // Before 1970 counts as 1970; the clock's 64-bit nanoseconds cannot pass the 64-bit seconds.
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // Whole seconds and remainder come from one reading of the clock, so the two parts belong to the
  // same instant.
  const std::int64_t seconds = ns < 0 ? 0 : ns / 1'000'000'000;
  const auto nanos = static_cast<std::uint32_t>(ns < 0 ? 0 : ns % 1'000'000'000);
  std::string line = format_line(utc_time_text(seconds, nanos), level, base::thread_name(), target, message);
  (void)write_all(echo_fd_, line);
  if (sink_.file >= 0)
    sink_.append(line);
  else
    sink_.hold(std::move(line));
}

void AppLogger::set_limit(std::uint64_t limit) {
  // `append` reads the limit while a record is being logged, so the change waits for the log lock.
  base::with_log_lock([&] { sink_.limit = limit; });
}

base::LogSink AppLogger::as_sink() {
  // The closure keeps a bare `this`; the logger must outlive its time as base's sink.
  return [this](base::LogLevel level, std::string_view target, std::string_view message) {
    log(level, target, message);
  };
}

std::expected<path, std::string> AppLogger::attach_dir(const path& dir) {
  // 1. The folder with its parents.
  if (const std::error_code ec = profile::create_private_dirs(dir))
    return std::unexpected(fmt::format("{}: {}", dir.string(), ec.message()));
  // 2. Rotation: .1 to .2, then the last run's file to .1; a missing source is no failure.
  const path current = dir / k_file_name;
  // A rename replaces its target, so the older pair has to move first; the other order would
  // overwrite .1 before it reached .2.
  const path older[] = {dir / "vellumtrove.1.log", dir / "vellumtrove.2.log"};
  for (const auto& [from, to] : {std::pair{older[0], older[1]}, std::pair{current, older[0]}})
    if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) return std::unexpected(failure(dir, errno));
  // 3. This run's file, close-on-exec so that a relaunch in place does not inherit it.
  const int fd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  // Up to here the sink is untouched, so after a failure the lines stay held and a later attach
  // can still write them.
  if (fd < 0) return std::unexpected(failure(dir, errno));
  // 4. Between two records: the new file, then the held lines and the count of lost ones.
  base::with_log_lock([&] {
    sink_.close_file();
    sink_.file = fd;
    sink_.capped = false;
    // The cap counts per file, so the count restarts with the new one; the replayed lines below
    // use up part of it.
    sink_.written = 0;
    std::vector<std::string> held = std::move(sink_.pending);
    sink_.pending.clear();
    for (const std::string& line : held) sink_.append(line);
    if (sink_.dropped != 0) {
      sink_.append(fmt::format("{} earlier log lines were dropped before the log file was opened\n", sink_.dropped));
      sink_.dropped = 0;
    }
  });
  return current;
}

AppLogger* install() {
  static AppLogger* installed = nullptr;
  if (installed != nullptr) return nullptr;
  Filter filter = Filter::parse(filter_text_from_environment());
  // Created once and never released: records may arrive until the process ends.
  auto* logger = new AppLogger(std::move(filter));
  // The sink is swapped in first and the earlier one examined afterwards. If there was one, it
  // goes back before the logger is deleted, because the closure points at that logger.
  base::LogSink previous = base::set_log_sink(logger->as_sink());
  if (previous) {
    base::set_log_sink(std::move(previous));
    delete logger;
    return nullptr;
  }
  // A filter level is one above the record level it lets through; "off" lets none through.
  const LevelFilter max = logger->filter().max_level();
  std::optional<base::LogLevel> max_record;
  if (max != LevelFilter::off) max_record = static_cast<base::LogLevel>(static_cast<int>(max) - 1);
  // With the default filter the most detailed level is info (3), so the record level passed on is
  // 2. An empty value stands for no records.
  base::set_log_max_level(max_record);
  installed = logger;
  return logger;
}

}  // namespace vt::shell::logging
