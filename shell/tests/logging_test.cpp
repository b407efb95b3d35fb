/*
 * Checks the logger from the filter text down to the bytes that reach the log file. The filter,
 * time and line-format tests compare return values with tables, while the others run an AppLogger
 * or a bare Sink against a temporary folder and read the file back through lines_of and, where the
 * fields matter, parse_line. A logger takes lines before it has a file, so several tests log first
 * and call attach_dir afterwards. The thread name, the log sink, the maximum level and the
 * one-time install outlive a single test, so the tests that swap the sink or the level put the
 * former value back.
 */
#include "shell/logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/log.h"
#include "shell/tests/temp_env.h"

namespace vt::shell::logging {
namespace {

using base::LogLevel;
using std::filesystem::path;
using testing::ScopedEnv;
using testing::read_file;
using testing::TempDir;

// A final line feed adds no empty line, so "a\nb\n" gives two entries and an empty text gives
// none. The line counts in the tests below rely on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A descriptor for the logger's standard-error copy that the test can ignore.
struct DevNull {
  // Declared ahead of the logger in each test, so that it is destroyed after it and the descriptor
  // stays open for the logger's whole life.
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ~DevNull() { ::close(fd); }
};

// The level keeps its padding, as in "WARN ", and the time keeps its final "Z" but not the space
// after it.
struct Line {
  std::string time, level, thread, target, message;
};

// A strict reading of one log line (without its line feed): the time as digits and separators at
// their places (the year of four digits or more), a level of five, the thread in brackets, the
// target up to ": ".
std::optional<Line> parse_line(std::string_view s) {
  // Takes exactly n digits off the front of s, or fails and leaves s as it was. Together with lit
  // it moves through the line from left to right, so the order of the calls in the condition below
  // is the format itself.
  auto digits = [&](std::size_t n) {
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (s[i] < '0' || s[i] > '9') return false;
    s.remove_prefix(n);
    return true;
  };
  auto lit = [&](std::string_view l) {
    if (!s.starts_with(l)) return false;
    s.remove_prefix(l.size());
    return true;
  };
  const std::string_view start = s;
  std::size_t year = 0;
  while (year < s.size() && s[year] >= '0' && s[year] <= '9') ++year;
  // The year takes the whole leading run of digits, so "10000-01-01" passes with five while "999-"
  // is refused. Every later field has a fixed width.
  if (year < 4 || !digits(year) || !lit("-") || !digits(2) || !lit("-") || !digits(2) || !lit("T") || !digits(2) ||
      !lit(":") || !digits(2) || !lit(":") || !digits(2) || !lit(".") || !digits(3) || !lit("Z "))
    return std::nullopt;
  Line line;
  // What has been consumed ends in "Z ", and the 1 takes off that space: of the 25 characters of
  // "2026-03-07T14:05:09.123Z " the first 24 are kept.
  line.time = std::string(start.substr(0, start.size() - s.size() - 1));
  // The length is tested first because s[5] and the later remove_prefix(6) need six characters to
  // be there.
  if (s.size() < 6 || s[5] != ' ') return std::nullopt;
  line.level = std::string(s.substr(0, 5));
  if (line.level != "ERROR" && line.level != "WARN " && line.level != "INFO " && line.level != "DEBUG" &&
      line.level != "TRACE")
    return std::nullopt;
  s.remove_prefix(6);
  if (!lit("[")) return std::nullopt;
  // The first "] " ends the name, so a thread name may hold spaces, as "worker 3" does, but not
  // that pair.
  const std::size_t close = s.find("] ");
  if (close == std::string_view::npos) return std::nullopt;
  line.thread = std::string(s.substr(0, close));
  s.remove_prefix(close + 2);
  // A colon counts only with a space after it, so "vellumtrove::profile" stays one target. An
  // empty target is refused. The message may be empty or hold further ": " pairs, since only the
  // first one splits.
  const std::size_t colon = s.find(": ");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  line.target = std::string(s.substr(0, colon));
  line.message = std::string(s.substr(colon + 2));
  return line;
}

struct FilterCase {
  std::string_view text;
  std::string_view target;
  LevelFilter level;
};

// The last matching directive wins, not the most specific: "x*=debug,xy=error" gives error for
// "xy", and the reverse order gives debug. A bare level in any letter case sets the default, which
// is error when none is given. Any other bare word is a target at trace. Pieces with an empty
// target or an unknown level are dropped, so "x=loud,debug" leaves "x" at the default, debug.
constexpr FilterCase k_filter_cases[] = {
    {k_default_filter, "vellumtrove", LevelFilter::info},
    {k_default_filter, "vellumtrove::profile", LevelFilter::info},
    {k_default_filter, "vellumtrove_ui::app::files", LevelFilter::info},
    {k_default_filter, "other", LevelFilter::warn},
    {"info,t=error", "t", LevelFilter::error},
    {"info,t=error", "t::x::y", LevelFilter::error},
    {"info,t=error", "tx", LevelFilter::info},
    {"foo", "foo", LevelFilter::trace},
    {"foo", "bar", LevelFilter::error},
    {"a=warn,a::b=debug", "a::b::c", LevelFilter::debug},
    {"a=warn,a::b=debug", "a::x", LevelFilter::warn},
    {"a=warn,a::b=debug", "a", LevelFilter::warn},
    {"a=debug", "ab", LevelFilter::error},
    {"a*=debug", "ab", LevelFilter::debug},
    {"a*=debug", "a", LevelFilter::debug},
    {"a*=debug", "ba", LevelFilter::error},
    {"x*=debug,xy=error", "xy", LevelFilter::error},
    {"xy=error,x*=debug", "xy", LevelFilter::debug},
    {" , WARN ,, =debug , x = info ", "x", LevelFilter::info},
    {" , WARN ,, =debug , x = info ", "y", LevelFilter::warn},
    {"x=loud,debug", "x", LevelFilter::debug},
    {"trace,a=off", "a", LevelFilter::off},
    {"Off", "a", LevelFilter::off},
    {"", "a", LevelFilter::error},
};

TEST(LoggingTest, FilterLevelForTargets) {
  for (const FilterCase& c : k_filter_cases) {
    SCOPED_TRACE(fmt::format("'{}' for '{}'", c.text, c.target));
    EXPECT_EQ(Filter::parse(c.text).level_for(c.target), c.level);
  }
}

TEST(LoggingTest, FilterPiecesAndMaximum) {
  const Filter f = Filter::parse(" , WARN ,, =debug , x = info ,bare");
  EXPECT_EQ(f.default_level, LevelFilter::warn);
  // "=debug" leaves no directive, and the two that remain keep the order of the text, which
  // matters because a later one overrides an earlier one.
  EXPECT_EQ(f.directives, (std::vector<Directive>{{"x", LevelFilter::info}, {"bare", LevelFilter::trace}}));
  // The maximum is taken over the default and all directives: warn, info and trace give trace,
  // although only "bare" asks for it.
  EXPECT_EQ(f.max_level(), LevelFilter::trace);
  EXPECT_EQ(Filter::parse(k_default_filter).max_level(), LevelFilter::info);
  EXPECT_EQ(Filter::parse("off").max_level(), LevelFilter::off);

  const Filter warn = Filter::parse("warn");
  EXPECT_TRUE(warn.enabled(LogLevel::error, "t"));
  EXPECT_TRUE(warn.enabled(LogLevel::warn, "t"));
  EXPECT_FALSE(warn.enabled(LogLevel::info, "t"));
  EXPECT_FALSE(Filter::parse("off").enabled(LogLevel::error, "t"));

  EXPECT_TRUE(matches("a", "a"));
  EXPECT_TRUE(matches("a", "a::b"));
  EXPECT_FALSE(matches("a", "ab"));
  // Only "::" separates the parts of a target, so a single colon does not make "a:b" a child of
  // "a".
  EXPECT_FALSE(matches("a", "a:b"));
  EXPECT_TRUE(matches("a*", "ab"));
  EXPECT_TRUE(matches("*", "anything"));
}

TEST(LoggingTest, FilterTextFromTheEnvironment) {
  // Unset, empty, blank and non-UTF-8 values all fall back to the default filter. The byte 0xFF
  // cannot occur in UTF-8, so "debug\xff" is refused as a whole and not cut down to "debug".
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, std::string(k_default_filter)},
      {"", std::string(k_default_filter)},
      {" \t ", std::string(k_default_filter)},
      {"debug\xff", std::string(k_default_filter)},
      {"debug", "debug"},
  };
  for (const auto& [value, expected] : cases) {
    ScopedEnv env({{std::string(k_level_variable), value}});
    EXPECT_EQ(filter_text_from_environment(), expected);
  }
}

TEST(LoggingTest, UtcTimeText) {
  // Seconds before 1970 become the epoch itself and lose their fraction, as -1 with half a second
  // shows. Nanoseconds are cut and not rounded, so 123'999'999 reads .123, and a count above one
  // second stops at .999 without carrying into the seconds. Years past 9999 simply grow wider.
  const std::tuple<std::int64_t, std::uint32_t, std::string_view> cases[] = {
      {0, 0, "1970-01-01T00:00:00.000Z"},
      {-1, 500'000'000, "1970-01-01T00:00:00.000Z"},
      {INT64_MIN, 0, "1970-01-01T00:00:00.000Z"},
      {1'772'892'309, 123'999'999, "2026-03-07T14:05:09.123Z"},
      {951'782'400, 999'999'999, "2000-02-29T00:00:00.999Z"},
      {951'782'400, 4'000'000'000u, "2000-02-29T00:00:00.999Z"},
      {253'402'300'799, 0, "9999-12-31T23:59:59.000Z"},
      {253'402'300'800, 0, "10000-01-01T00:00:00.000Z"},
      {INT64_MAX, 0, "292277026596-12-04T15:30:07.000Z"},
  };
  for (const auto& [seconds, nanos, text] : cases) EXPECT_EQ(utc_time_text(seconds, nanos), text) << seconds;
}

TEST(LoggingTest, LineFormat) {
  // A message that already ends in a line feed gets no second one, and one without gets it added.
  // Line feeds inside the message or doubled at its end stay, so one record can cover several
  // lines of the file.
  EXPECT_EQ(format_line("T", LogLevel::warn, "main", "vellumtrove", "hello\n"), "T WARN  [main] vellumtrove: hello\n");
  EXPECT_EQ(format_line("T", LogLevel::error, "", "t", "a\nb"), "T ERROR [?] t: a\nb\n");
  EXPECT_EQ(format_line("T", LogLevel::trace, "w", "t", "x\n\n"), "T TRACE [w] t: x\n\n");
}

// Real lines from a real file: the shape by a regular expression, the time by Python's strptime.
TEST(LoggingTest, FileLinesParseAndTheirTimesReadBack) {
  TempDir tmp;
  DevNull null;
  AppLogger logger(Filter::parse("trace"), null.fd);
  ASSERT_TRUE(logger.attach_dir(tmp.path() / "logs"));
  base::set_thread_name("main");
  logger.log(LogLevel::warn, "vellumtrove", "named");
  // The name set above belongs to the calling thread alone, so this new thread logs as "?".
  // Joining it at once fixes the order of the two lines.
  std::thread([&] { logger.log(LogLevel::info, "vellumtrove::profile", "unnamed\n"); }).join();
  const std::vector<std::string> lines = lines_of(read_file(tmp.path() / "logs" / "vellumtrove.log"));
  ASSERT_EQ(lines.size(), 2u);
  const std::optional<Line> named = parse_line(lines[0]);
  ASSERT_TRUE(named) << lines[0];
  EXPECT_EQ(named->level, "WARN ");
  EXPECT_EQ(named->thread, "main");
  EXPECT_EQ(named->target, "vellumtrove");
  EXPECT_EQ(named->message, "named");
  const std::optional<Line> unnamed = parse_line(lines[1]);
  ASSERT_TRUE(unnamed) << lines[1];
  EXPECT_EQ(unnamed->thread, "?");
  EXPECT_EQ(unnamed->target, "vellumtrove::profile");
  EXPECT_EQ(unnamed->message, "unnamed");
  const std::string time = named->time;
  // The time goes into the shell command without quotes. parse_line has let through only digits,
  // "-", ":", ".", "T" and "Z", none of which the shell treats specially here. %f reads the three
  // digits as a fraction, so "123" means 123 milliseconds, and ten minutes of difference are
  // allowed.
  const std::string command = fmt::format(
      "/usr/bin/python3 -c 'import datetime,sys; "
      "t=datetime.datetime.strptime(sys.argv[1], \"%Y-%m-%dT%H:%M:%S.%fZ\").replace(tzinfo=datetime.timezone.utc); "
      "print(abs((datetime.datetime.now(datetime.timezone.utc)-t).total_seconds()) < 600)' {}",
      time);
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 64> out{};
  // popen succeeds as soon as the shell starts, so a Python that is missing or rejects the time
  // shows up only here, as a pipe without output.
  ASSERT_NE(std::fgets(out.data(), out.size(), pipe), nullptr);
  ::pclose(pipe);
  EXPECT_STREQ(out.data(), "True\n") << time;
}

TEST(LoggingTest, EchoCarriesTheSameLinesAsTheFile) {
  TempDir tmp;
  const path echo = tmp.path() / "stderr.txt";
  const int fd = ::open(echo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  AppLogger logger(Filter::parse("info"), fd);
  logger.log(LogLevel::info, "t", "before");
  logger.log(LogLevel::debug, "t", "filtered out");
  ASSERT_TRUE(logger.attach_dir(tmp.path()));
  logger.log(LogLevel::error, "t", "after");
  ::close(fd);
  const std::string file = read_file(tmp.path() / "vellumtrove.log");
  // "before" reached the echo at once but the file only on attaching. Equal bytes therefore also
  // show that a held line keeps the time at which it was logged.
  EXPECT_EQ(read_file(echo), file);
  EXPECT_EQ(lines_of(file).size(), 2u);
  EXPECT_EQ(file.find("filtered out"), std::string::npos);
}

TEST(LoggingTest, HeldLinesBeforeTheFileAreBoundedAndCounted) {
  TempDir tmp;
  DevNull null;
  AppLogger logger(Filter::parse("trace"), null.fd);
  for (int i = 0; i < 600; ++i) logger.log(LogLevel::info, "t", fmt::format("record {}", i));
  ASSERT_TRUE(logger.attach_dir(tmp.path()));
  logger.log(LogLevel::info, "t", "attached");
  const std::vector<std::string> lines = lines_of(read_file(tmp.path() / "vellumtrove.log"));
  // 512 held records, one line with the count of the dropped ones and the record logged after
  // attaching make 514. The oldest records are the ones kept, so 600 - 512 = 88 of the newest are
  // lost.
  ASSERT_EQ(lines.size(), 514u);
  EXPECT_TRUE(lines[0].ends_with("t: record 0"));
  EXPECT_TRUE(lines[511].ends_with("t: record 511"));
  EXPECT_EQ(lines[512], "88 earlier log lines were dropped before the log file was opened");
  EXPECT_TRUE(lines[513].ends_with("t: attached"));
  // With exactly 512 held, nothing is dropped and no count is written.
  TempDir again;
  AppLogger exact(Filter::parse("trace"), null.fd);
  for (int i = 0; i < 512; ++i) exact.log(LogLevel::info, "t", "r");
  ASSERT_TRUE(exact.attach_dir(again.path()));
  EXPECT_EQ(lines_of(read_file(again.path() / "vellumtrove.log")).size(), 512u);
}

TEST(LoggingTest, TheFileStopsAtItsLimitWithANotice) {
  EXPECT_EQ(Sink::k_limit, 16u * 1024 * 1024);
  // The line is 29 bytes long with its line feed, so the two limits below are 87 and 86 bytes. A
  // line that ends exactly on the limit still fits.
  const std::string line = format_line("T", LogLevel::info, "main", "t", "0123456789");
  const std::string notice_for = "log file reached {} bytes; later records go to standard error only";
  // The limit exactly at three lines keeps three; one byte less keeps two.
  for (const auto& [limit, kept] : {std::pair{3 * line.size(), 3u}, std::pair{3 * line.size() - 1, 2u}}) {
    SCOPED_TRACE(limit);
    TempDir tmp;
    Sink sink;
    sink.limit = limit;
    sink.file = ::open((tmp.path() / "f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    for (int i = 0; i < 5; ++i) sink.append(line);
    sink.close_file();
    const std::vector<std::string> lines = lines_of(read_file(tmp.path() / "f"));
    // Five lines are offered, so at least two come after the limit is reached, yet the notice
    // appears once.
    ASSERT_EQ(lines.size(), kept + 1);
    for (std::size_t i = 0; i < kept; ++i) EXPECT_EQ(lines[i] + "\n", line);
    EXPECT_EQ(lines.back(), fmt::format(fmt::runtime(notice_for), limit));
    // The notice is in the file but not in the count, which covers whole records only.
    EXPECT_EQ(sink.written, kept * line.size());
    EXPECT_TRUE(sink.capped);
  }
  // Through the logger, the standard-error copy goes on after the cap.
  TempDir tmp;
  const path echo = tmp.path() / "stderr.txt";
  const int fd = ::open(echo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  AppLogger logger(Filter::parse("trace"), fd);
  ASSERT_TRUE(logger.attach_dir(tmp.path() / "logs"));
  // The limit also takes effect on a file that is already open. With the thread named "main" each
  // line is 50 bytes, so two fill the 100 exactly and the third brings the notice.
  logger.set_limit(100);
  for (int i = 0; i < 10; ++i) logger.log(LogLevel::info, "t", fmt::format("record {}", i));
  ::close(fd);
  const std::vector<std::string> file = lines_of(read_file(tmp.path() / "logs" / "vellumtrove.log"));
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.back(), fmt::format(fmt::runtime(notice_for), 100));
  EXPECT_LT(file.size(), 10u);
  EXPECT_EQ(lines_of(read_file(echo)).size(), 10u);
}

TEST(LoggingTest, AttachingRotatesThreeFiles) {
  TempDir tmp;
  DevNull null;
  const path dir = tmp.path() / "a" / "logs";
  // Each pass has its own logger, as a new run of the program would. The line is logged before
  // attaching, so it is held first and lands in the new file after the older ones have moved on.
  for (int run = 1; run <= 4; ++run) {
    AppLogger logger(Filter::parse("trace"), null.fd);
    logger.log(LogLevel::info, "t", fmt::format("run {}", run));
    ASSERT_EQ(logger.attach_dir(dir), dir / "vellumtrove.log");
  }
  // Gives an empty text when the file does not hold exactly one line that parses, so a mixed or
  // missing copy fails the comparison.
  auto run_of = [&](std::string_view name) {
    const std::vector<std::string> lines = lines_of(read_file(dir / name));
    return lines.size() == 1 ? parse_line(lines[0]).value_or(Line{}).message : "";
  };
  EXPECT_EQ(run_of("vellumtrove.log"), "run 4");
  EXPECT_EQ(run_of("vellumtrove.1.log"), "run 3");
  EXPECT_EQ(run_of("vellumtrove.2.log"), "run 2");
  // Exactly three entries remain: the file of run 1 was pushed out when run 4 attached.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 3);
}

TEST(LoggingTest, AttachFailuresNameTheFolderAndLeaveNoFile) {
  TempDir tmp;
  DevNull null;
  // An old copy that cannot be replaced: a non-empty folder where the second copy goes.
  const path dir = tmp.path() / "logs";
  // A file cannot be renamed over a folder, so moving the first copy to the second place fails and
  // the system's reason ends up in the error text.
  std::filesystem::create_directories(dir / "vellumtrove.2.log" / "x");
  std::ofstream(dir / "vellumtrove.1.log") << "old\n";
  AppLogger logger(Filter::parse("trace"), null.fd);
  logger.log(LogLevel::info, "t", "held");
  auto attached = logger.attach_dir(dir);
  ASSERT_FALSE(attached);
  EXPECT_EQ(attached.error(), dir.string() + ": Is a directory");
  EXPECT_FALSE(std::filesystem::exists(dir / "vellumtrove.log"));
  EXPECT_EQ(read_file(dir / "vellumtrove.1.log"), "old\n");
  // The folder itself cannot be made: a file is in the way.
  std::ofstream(tmp.path() / "file") << "";
  attached = logger.attach_dir(tmp.path() / "file" / "logs");
  ASSERT_FALSE(attached);
  EXPECT_TRUE(attached.error().starts_with((tmp.path() / "file" / "logs").string() + ": ")) << attached.error();
  // The held line is still there for a later attachment.
  std::filesystem::remove_all(dir / "vellumtrove.2.log");
  // The same logger has failed twice by now, and neither failure may use up the held line.
  ASSERT_TRUE(logger.attach_dir(dir));
  EXPECT_TRUE(read_file(dir / "vellumtrove.log").ends_with("t: held\n"));
}

TEST(LoggingTest, ManyThreadsWriteWholeLines) {
  TempDir tmp;
  DevNull null;
  AppLogger logger(Filter::parse("info"), null.fd);
  ASSERT_TRUE(logger.attach_dir(tmp.path()));
  // From here base::log leads into this logger. The former sink goes back only after all workers
  // are joined, and before the logger leaves scope.
  base::LogSink before = base::set_log_sink(logger.as_sink());
  constexpr int k_threads = 8;
  // A line is at most 124 bytes, so 80,000 of them take under 10 MB and stay below the 16 MiB
  // limit. About twice as many records would run into the cap and break the count.
  constexpr int k_records = 10'000;
  std::vector<std::thread> threads;
  for (int t = 0; t < k_threads; ++t)
    threads.emplace_back([t] {
      base::set_thread_name(fmt::format("worker {}", t));
      for (int i = 0; i < k_records; ++i)
        base::log(LogLevel::info, "vellumtrove::bench", fmt::format("thread {} record {} {}", t, i, std::string(40, 'x')));
    });
  for (std::thread& t : threads) t.join();
  base::set_log_sink(std::move(before));
  const std::vector<std::string> lines = lines_of(read_file(tmp.path() / "vellumtrove.log"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(k_threads * k_records));
  // The next record number expected from each thread. Lines of different threads may mix freely,
  // but within one thread a gap, a repeat or a swap fails.
  std::vector<int> next(k_threads, 0);
  for (const std::string& text : lines) {
    const std::optional<Line> line = parse_line(text);
    ASSERT_TRUE(line) << text;
    int t = -1;
    int i = -1;
    char tail[64] = {};
    // The width 63 leaves room in tail for the terminating zero. All three fields must be read
    // before t is used as an index.
    ASSERT_EQ(std::sscanf(line->message.c_str(), "thread %d record %d %63s", &t, &i, tail), 3) << text;
    ASSERT_TRUE(t >= 0 && t < k_threads) << text;
    EXPECT_EQ(std::string(tail), std::string(40, 'x')) << text;
    EXPECT_EQ(line->thread, fmt::format("worker {}", t));
    // Each thread's records arrive whole and in its own order.
    ASSERT_EQ(i, next[t]++) << text;
  }
}

TEST(LoggingTest, TheLogFileIsCloseOnExec) {
  TempDir tmp;
  DevNull null;
  AppLogger logger(Filter::parse("info"), null.fd);
  ASSERT_TRUE(logger.attach_dir(tmp.path()));
  // The links in /proc/self/fd show resolved paths, so a temporary folder reached through a
  // symbolic link would otherwise never match.
  const path file = std::filesystem::canonical(tmp.path() / "vellumtrove.log");
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // An entry whose link cannot be read gives an empty path and is skipped without throwing.
    if (std::filesystem::read_symlink(entry.path(), ec) != file) continue;
    ++found;
    const std::string info = read_file(path("/proc/self/fdinfo") / entry.path().filename());
    const std::size_t at = info.find("flags:");
    ASSERT_NE(at, std::string::npos);
    // The kernel prints the flags in octal, hence base 8. The 6 is the length of "flags:", and
    // stoul skips the blank after it.
    const unsigned long flags = std::stoul(info.substr(at + 6), nullptr, 8);
    EXPECT_NE(flags & O_CLOEXEC, 0u) << info;
  }
  // Without this count the test would pass even if no descriptor had matched.
  EXPECT_EQ(found, 1);
}

TEST(LoggingTest, InstallHappensOnceAndSetsTheMaximumLevel) {
  ScopedEnv env({{std::string(k_level_variable), "warn,x=debug"}});
  const std::optional<LogLevel> max_before = base::log_max_level();
  // Only the first call in a process returns a logger, so no other test in this program may
  // install before this one.
  AppLogger* first = install();
  ASSERT_NE(first, nullptr);
  // The sink's level follows the filter's maximum: debug from "x=debug", although the default is
  // warn.
  EXPECT_EQ(base::log_max_level(), LogLevel::debug);
  EXPECT_EQ(first->filter().directives, (std::vector<Directive>{{"x", LevelFilter::debug}}));
  EXPECT_EQ(install(), nullptr);
  // The installed logger cannot be installed again, so its sink is taken out and the level
  // restored for the tests that follow.
  base::set_log_sink({});
  base::set_log_max_level(max_before);
}

}  // namespace
}  // namespace vt::shell::logging
