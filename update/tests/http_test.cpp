#include "update/http.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/ascii.h"
#include "base/log.h"
#include "update/release.h"
#include "update/tests/files.h"
#include "update/tests/https_server.h"

namespace vt::update::http {
namespace {

namespace fs = std::filesystem;
using test_files::read_file;
using test_files::TempDir;
using test_files::write_file;
using test_https::FaultServer;
using test_https::payload;
using test_https::pki;

using Result = std::expected<void, std::string>;

std::string digest_of(std::string_view bytes) {
  TempDir d;
  return *sha256_file(write_file(d.path / "f", bytes));
}

/// Clears the proxy variables for one test and puts them back.
struct NoProxyEnv {
  static constexpr const char* names[] = {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy",
                                          "HTTP_PROXY", "http_proxy", "NO_PROXY", "no_proxy"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  NoProxyEnv() {
    for (const char* n : names) {
      const char* v = ::getenv(n);
      saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(n);
    }
  }
  ~NoProxyEnv() {
    for (const auto& [n, v] : saved) {
      if (v) ::setenv(n.c_str(), v->c_str(), 1);
      else ::unsetenv(n.c_str());
    }
  }
};

Http client(std::chrono::milliseconds second = std::chrono::milliseconds(2)) {
  const TestHook hook = pki().hook(second);
  return *Http::create("Vellumtrove/Update", &hook);
}

/// One download into a fresh folder, keeping every progress report.
struct Fetch {
  TempDir dir;
  fs::path dest = dir.path / "sub" / "release.tar.gz";
  std::vector<Transfer> reports;
  Stop stop;

  Result go(Http& http, const std::string& url, std::uint64_t size, std::string_view sha256) {
    return http.download(url, dest, size, sha256, stop, [&](const Transfer& t) { reports.push_back(t); });
  }
  [[nodiscard]] fs::path part(std::uint64_t size) const { return part_path(dest, size); }
  [[nodiscard]] std::size_t waits() const {
    return static_cast<std::size_t>(std::ranges::count(reports, true, &Transfer::waiting));
  }
};

TEST(IsLoopback, PlainHttpToThisMachineWithAPort) {
  struct Case {
    const char* url;
    bool want;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/x", true},  {"http://localhost:1", true},      {"http://[::1]:0?q", true},
      {"http://localhost:+80#f", true},   {"http://localhost:65535", true},  {"http://localhost:65536", false},
      {"http://localhost/x", false},      {"https://127.0.0.1:8080/", false}, {"http://LOCALHOST:80", false},
      {"http://127.0.0.2:80", false},     {"http://localhost:8a", false},    {"HTTP://localhost:80", false},
      {"http://evil.example/localhost:80", false}, {"http://localhost:", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_loopback(c.url), c.want) << c.url;
}

TEST(ShownUrls, DropTheUserPartAndTheQuery) {
  EXPECT_EQ(host("https://user:token@dl.example:8443/a/b?sig=1"), "dl.example:8443");
  EXPECT_EQ(host("https://dl.example?sig=1"), "dl.example");
  EXPECT_EQ(host("no scheme?sig=2"), "no scheme");
  EXPECT_EQ(shown("https://user:token@dl.example/a@b/f.tar?X-Sig=abc#frag"), "https://dl.example/a@b/f.tar");
  EXPECT_EQ(shown("https://dl.example/f.tar"), "https://dl.example/f.tar");
  EXPECT_EQ(part_path("/d/app.tar.gz", 1234), fs::path("/d/app.tar.gz.1234.part"));
  EXPECT_EQ(part_path("/d/app.tar.gz", 0), fs::path("/d/app.tar.gz.0.part"));
}

TEST(Headers, RangeAndLengthAreReadAsTheyAreWritten) {
  struct Case {
    const char* value;
    std::optional<ContentRange> want;
  };
  const Case cases[] = {
      {"bytes 100-199/200", ContentRange{100, 200}},
      {"  bytes +5-x/ 10 ", ContentRange{5, 10}},
      {"bytes 0-9/*", ContentRange{0, std::nullopt}},
      {"bytes  7 -9/10", ContentRange{7, 10}},
      {"bytes=0-9/10", std::nullopt},
      {"bytes 0-9", std::nullopt},
      {"bytes x-9/10", std::nullopt},
      {"bytes 9/10", std::nullopt},
      {"bytes 0-9/ten", std::nullopt},
      {"bytes 0-9/10\x01", std::nullopt},
      {"bytes 0-9/18446744073709551616", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_content_range(c.value), c.want) << c.value;
  EXPECT_EQ(parse_content_length("+42"), 42u);
  EXPECT_EQ(parse_content_length("0"), std::nullopt);
  EXPECT_EQ(parse_content_length("4x"), std::nullopt);
  EXPECT_TRUE(is_header_text("a\tb c~"));
  EXPECT_FALSE(is_header_text("caf\xC3\xA9"));
}

TEST(ReadTextCapped, AcceptsUpToTheCeilingAndUtf8Only) {
  EXPECT_EQ(read_text_capped(std::string(k_text_ceiling, 'a'))->size(), k_text_ceiling);
  EXPECT_EQ(read_text_capped(std::string(k_text_ceiling + 1, 'a')).error(),
            "the answer is larger than 4194304 bytes");
  EXPECT_FALSE(read_text_capped("ok\xFF"));
}

TEST(StopCheck, AnswersEachState) {
  Stop s;
  EXPECT_EQ(s.check(), std::nullopt);
  s.pause();
  EXPECT_EQ(s.check(), "paused");
  s.cancel();
  EXPECT_EQ(s.check(), "cancelled");
  s.go_on();
  EXPECT_EQ(s.check(), std::nullopt);
}

TEST(Create, MakesNoRequestAndChoosesNoProxyWithoutVariables) {
  NoProxyEnv env;
  FaultServer server;
  Http http = client();
  EXPECT_EQ(http.chosen_proxy(), std::nullopt);
  EXPECT_TRUE(server.requests().empty());
}

TEST(Download, RefusesAnUnusableDigestBeforeTouchingTheDisk) {
  NoProxyEnv env;
  Http http = client();
  for (const std::string& digest : {std::string(63, 'a'), std::string(63, 'a') + "g", std::string(65, 'a')}) {
    Fetch run;
    EXPECT_EQ(run.go(http, "https://localhost:1/f", 10, digest).error(),
              "the release publishes no valid checksum for this file, so it wasn't downloaded");
    EXPECT_FALSE(fs::exists(run.dest.parent_path()));
  }
}

TEST(Download, AVerifiedDestinationIsRenewedWithoutARequest) {
  NoProxyEnv env;
  FaultServer server;
  Http http = client();
  Fetch run;
  const std::string data = payload(5000);
  fs::create_directories(run.dest.parent_path());
  write_file(run.dest, data);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(run.dest, old);
  ASSERT_TRUE(run.go(http, server.url("plain", 5000), 5000, base::ascii_uppered(digest_of(data))));
  EXPECT_GT(fs::last_write_time(run.dest), old + std::chrono::hours(47));
  EXPECT_EQ(run.reports, (std::vector<Transfer>{{false, 5000, 5000}}));
  EXPECT_TRUE(server.requests().empty());
}

TEST(Download, ResumesRestartsOrEndsAsTheServerAnswers) {
  NoProxyEnv env;
  FaultServer server;
  constexpr std::size_t n = 300000;
  const std::string data = payload(n);
  const std::string digest = digest_of(data);
  struct Case {
    const char* mode;
    std::size_t prefill;     // bytes of the payload already in the part file
    std::uint64_t size;      // as the release lists it
    std::string want;        // "" for success
    std::vector<std::string> ranges;  // the Range header of each request
  };
  const std::string from1000 = "bytes=1000-";
  const std::vector<std::string> eight_plain(8, "-");
  const Case cases[] = {
      {"plain", 0, n, "", {"-"}},
      {"plain", 1000, n, "", {from1000}},
      // A 206 at another offset, or a 200, starts the file again at byte 0.
      {"offset", 1000, n, "", {from1000}},
      // A 206 from elsewhere than the part file's end or byte 0 drops the part file; the next
      // attempt asks for the whole.
      {"shifted", 1000, n, "", {from1000, "-"}},
      {"ignore-range", 1000, n, "", {from1000}},
      {"star", 1000, n, "", {from1000}},
      {"IDENTITY", 0, n, "", {"-"}},
      // A part file of the listed size needs no request; one beyond it is dropped.
      {"plain", n, n, "", {}},
      {"plain", n + 5, n, "", {"-"}},
      // A 416 to a resumed request takes the part file as complete (no size listed here).
      {"plain", n, 0, "", {"bytes=300000-"}},
      // The body is cut half-way; the next attempt resumes where it stopped.
      {"cut", 0, n, "", {"-", "bytes=150000-"}},
      {"gzip", 0, n, "unexpected Content-Encoding 'gzip' on binary artifact download", {"-"}},
      {"status-404", 0, n, "the file is no longer on the release page", {"-"}},
      {"status-410", 0, n, "the file is no longer on the release page", {"-"}},
      {"plain", 0, n + 1, "the server offered 300000 bytes, but the release lists 300001", {"-"}},
      // Retried until eight attempts in a row made no progress.
      {"status-416", 0, n, "paused", eight_plain},
      {"status-401", 0, n, "paused", eight_plain},
      {"status-403", 0, n, "paused", eight_plain},
      {"status-500", 0, n, "paused", eight_plain},
      {"status-503", 0, n, "paused", eight_plain},
      {"badrange", 0, n, "paused", eight_plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " prefill " + std::to_string(c.prefill));
    Http http = client();
    Fetch run;
    const std::size_t before = server.requests().size();
    fs::create_directories(run.dest.parent_path());
    if (c.prefill > 0) write_file(run.part(c.size), c.prefill <= n ? data.substr(0, c.prefill) : data + "extra");
    const std::string url = server.url(c.mode, n);
    const Result r = run.go(http, url, c.size, digest);
    const auto all = server.requests();
    std::vector<std::string> ranges;
    for (std::size_t i = before; i < all.size(); ++i) ranges.push_back(all[i].substr(all[i].find(' ') + 1));
    EXPECT_EQ(ranges, c.ranges);
    if (c.want.empty()) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(read_file(run.dest), data);
      EXPECT_FALSE(fs::exists(run.part(c.size)));
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.want);
      EXPECT_FALSE(fs::exists(run.dest));
    }
    if (c.want == "paused") {
      EXPECT_EQ(run.waits(), 7u);
    }
  }
}

TEST(Download, BacksOffAndADropThatMadeProgressResetsTheWait) {
  NoProxyEnv env;
  FaultServer server;
  Http http = client(std::chrono::milliseconds(20));
  constexpr std::size_t n = 100000;
  const std::string digest = digest_of(payload(n));
  // Waits of 1, 2, 4, 8, 16, 30 and 30 units.
  Fetch never;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(never.go(http, server.url("status-503", n), n, digest).error(), "paused");
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(91 * 20));
  // After a cut that carried bytes, the next wait is one unit and the download ends well.
  Fetch cut;
  ASSERT_TRUE(cut.go(http, server.url("cut", n), n, digest));
  EXPECT_EQ(cut.waits(), 1u);
  const auto w = std::ranges::find(cut.reports, true, &Transfer::waiting);
  EXPECT_EQ(*w, (Transfer{true, n / 2, n}));
  EXPECT_EQ(cut.reports.back(), (Transfer{false, n, n}));
}

TEST(Download, TheHeadAndTheBodyHaveTimeLimitsOfTheirOwn) {
  NoProxyEnv env;
  FaultServer server;
  // One "second" of 5 ms: the head may take 300 ms, the body 1.5 s.
  Http http = client(std::chrono::milliseconds(5));
  const std::string digest = digest_of(payload(1000));
  const auto retried_with = [](const base::ScopedLogCapture& logs, std::string_view text) {
    return std::ranges::count_if(logs.records(), [&](const base::LogRecord& r) {
      return r.message.find(text) != std::string::npos;
    });
  };
  {  // The first answer comes in time, then too late (the client looks about once a second).
    base::ScopedLogCapture logs;
    Fetch in_time;
    ASSERT_TRUE(in_time.go(http, server.url("late-50", 1000), 1000, digest));
    EXPECT_EQ(retried_with(logs, "no answer within"), 0);
    Fetch late;
    ASSERT_TRUE(late.go(http, server.url("late-2500", 1000), 1000, digest));
    EXPECT_EQ(retried_with(logs, ": couldn't connect: no answer within 60 seconds; retrying"), 1);
    EXPECT_EQ(server.requests().size(), 3u);
  }
  {  // A body that stops flowing ends its attempt; the next one resumes it.
    base::ScopedLogCapture logs;
    constexpr std::size_t n = 100000;
    Fetch slow;
    ASSERT_TRUE(slow.go(http, server.url("stall", n), n, digest_of(payload(n))));
    EXPECT_EQ(retried_with(logs, ": the connection dropped: the transfer took longer than 300 seconds; retrying"), 1);
    EXPECT_EQ(server.requests().back(), "/p/stall/100000 bytes=25000-");
  }
}

TEST(Download, AMismatchDownloadsOnceMoreThenRefusesWithOneWarning) {
  NoProxyEnv env;
  FaultServer server;
  Http http = client();
  base::ScopedLogCapture logs;
  Fetch run;
  const Result r = run.go(http, server.url("plain", 4000), 4000, std::string(64, '0'));
  EXPECT_EQ(r.error(), "the download doesn't match its published checksum, so it wasn't installed");
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"/p/plain/4000 -", "/p/plain/4000 -"}));
  EXPECT_FALSE(fs::exists(run.part(4000)));
  EXPECT_FALSE(fs::exists(run.dest));
  std::vector<std::string> warnings;
  for (const auto& rec : logs.records())
    if (rec.level == base::LogLevel::warn) warnings.push_back(rec.message);
  EXPECT_EQ(warnings, std::vector<std::string>{"checksum mismatch for " + server.url("plain", 4000) +
                                               "; downloading again from the start"});
}

TEST(Download, StaysWithinTheCeiling) {
  NoProxyEnv env;
  FaultServer server;
  Http http = client();
  constexpr std::size_t n = 50000;
  const std::string data = payload(n);
  const std::string digest = digest_of(data);
  {  // Exactly the listed size through a body without a length, then one byte more.
    Fetch run;
    ASSERT_TRUE(run.go(http, server.url("over-0", n), n, digest));
    EXPECT_EQ(read_file(run.dest), data);
    Fetch past;
    EXPECT_EQ(past.go(http, server.url("over-1", n), n, digest).error(),
              "the server sent more than the permitted size of 50000 bytes");
  }
  {  // A part file that already holds more than the server's total, and one that holds just that.
    const std::string echo_digest = digest_of(payload(1000));
    Fetch run;
    fs::create_directories(run.dest.parent_path());
    write_file(run.part(0), payload(1001));
    EXPECT_EQ(run.go(http, server.url("echo", 1000), 0, echo_digest).error(),
              "the download exceeds the permitted size of 1000 bytes");
    EXPECT_TRUE(fs::exists(run.part(0)));
    write_file(run.part(0), payload(1000));
    ASSERT_TRUE(run.go(http, server.url("echo", 1000), 0, echo_digest));
    EXPECT_EQ(read_file(run.dest), payload(1000));
  }
}

TEST(GetText, AnswersTextNothingOrWhy) {
  NoProxyEnv env;
  FaultServer server;
  Http http = client();
  EXPECT_EQ(http.get_text(server.url("text", k_text_ceiling))->value().size(), k_text_ceiling);
  EXPECT_EQ(http.get_text(server.url("text", k_text_ceiling + 1)).error(),
            "unreadable answer (the answer is larger than 4194304 bytes)");
  const auto gone = http.get_text(server.url("status-404", 1));
  ASSERT_TRUE(gone);
  EXPECT_EQ(*gone, std::nullopt);
  EXPECT_EQ(http.get_text(server.url("status-500", 1)).error(),
            "localhost:" + std::to_string(server.port()) + " answered HTTP 500");
  EXPECT_TRUE(http.get_text(server.url("redirect-https", 10)));
}

TEST(Tls, OnlyTheTestCaSignedCertificateIsTrusted) {
  NoProxyEnv env;
  FaultServer good;
  FaultServer self(FaultServer::Tls::self_signed);
  Http http = client();
  EXPECT_TRUE(http.get_text(good.url("text", 3)));
  const auto refused = http.get_text(self.url("text", 3));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("couldn't reach localhost:" + std::to_string(self.port()) + " ("))
      << refused.error();
  EXPECT_NE(refused.error().find("certificate"), std::string::npos) << refused.error();
  // Without the hook only the system's bundle counts, which never holds the test CA.
  Http plain = *Http::create("Vellumtrove/Update");
  EXPECT_FALSE(plain.get_text(good.url("text", 3)));
  // A download from the self-signed server is retried as a connection failure.
  Fetch run;
  base::ScopedLogCapture logs;
  EXPECT_EQ(run.go(http, self.url("plain", 100), 100, digest_of(payload(100))).error(), "paused");
  const auto records = logs.records();
  EXPECT_TRUE(std::ranges::any_of(records, [](const base::LogRecord& r) {
    return r.message.find("couldn't connect: ") != std::string::npos;
  }));
}

TEST(Tls, PlainHttpOnlyToThisMachine) {
  NoProxyEnv env;
  FaultServer tls;
  FaultServer plain(FaultServer::Tls::none);
  Http http = client();
  const std::string digest = digest_of(payload(2000));
  // A loopback URL with a port may be plain HTTP.
  Fetch local;
  ASSERT_TRUE(local.go(http, plain.url("plain", 2000), 2000, digest));
  EXPECT_TRUE(http.get_text(plain.url("text", 5)));
  // Anything else is refused before a request, and so is a redirect to plain HTTP.
  const std::string away = "http://dl.example:80/f";
  EXPECT_EQ(http.get_text(away).error(), "only HTTPS downloads are allowed: dl.example:80");
  Fetch remote;
  EXPECT_EQ(remote.go(http, away, 2000, digest).error(), "only HTTPS downloads are allowed: dl.example:80");
  const std::string redirected = "only HTTPS downloads are allowed: 127.0.0.1:" + std::to_string(tls.port());
  EXPECT_EQ(http.get_text(tls.url("redirect-http", 5)).error(), redirected);
  Fetch downgrade;
  EXPECT_EQ(downgrade.go(http, tls.url("redirect-http", 2000), 2000, digest).error(), redirected);
  EXPECT_EQ(tls.requests(), (std::vector<std::string>{"/p/redirect-http/5 -", "/p/redirect-http/2000 -"}));
}

TEST(Stop, PauseKeepsThePartFileForTheNextCallAndCancelRemovesIt) {
  NoProxyEnv env;
  FaultServer server;
  Http http = client();
  for (const bool cancel : {false, true}) {
    // Only the first request of a path stalls, so each pass has a path of its own.
    const std::size_t n = cancel ? 400001 : 400000;
    const std::string digest = digest_of(payload(n));
    Fetch run;
    std::atomic<bool> started{false};
    std::jthread stopper([&] {
      while (!started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (cancel) run.stop.cancel();
      else run.stop.pause();
    });
    const Result r = http.download(server.url("stall", n), run.dest, n, digest, run.stop, [&](const Transfer& t) {
      if (t.bytes > 0) started = true;
    });
    ASSERT_FALSE(r);
    if (cancel) {
      EXPECT_EQ(r.error(), "cancelled");
      EXPECT_FALSE(fs::exists(run.part(n)));
      continue;
    }
    EXPECT_EQ(r.error(), "paused");
    const std::uint64_t kept = fs::file_size(run.part(n));
    EXPECT_GT(kept, 0u);
    run.stop.go_on();
    ASSERT_TRUE(run.go(http, server.url("stall", n), n, digest));
    EXPECT_EQ(server.requests().back(), "/p/stall/400000 bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(read_file(run.dest), payload(n));
  }
}

TEST(Logs, NeverShowTheUserPartOrTheQuery) {
  NoProxyEnv env;
  FaultServer server;
  Http http = client();
  base::ScopedLogCapture logs;
  const auto secret = [&](std::string_view mode) {
    std::string url = server.url(mode, 100);
    url.insert(url.find("://") + 3, "user:token@");
    return url + "?X-Signature=secret";
  };
  Fetch gone, flaky;
  const std::string digest = digest_of(payload(100));
  EXPECT_EQ(gone.go(http, secret("status-404"), 100, digest).error(), "the file is no longer on the release page");
  EXPECT_EQ(flaky.go(http, secret("status-503"), 100, digest).error(), "paused");
  EXPECT_EQ(server.requests().front(), "/p/status-404/100?X-Signature=secret -");
  const auto records = logs.records();
  ASSERT_FALSE(records.empty());
  for (const auto& r : records) {
    EXPECT_EQ(r.message.find("user:"), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('?'), std::string::npos) << r.message;
  }
  EXPECT_TRUE(std::ranges::any_of(records, [&](const base::LogRecord& r) {
    return r.message == "download of " + server.url("status-404", 100) +
                            " failed: the file is no longer on the release page";
  }));
  EXPECT_TRUE(std::ranges::any_of(records, [&](const base::LogRecord& r) {
    return r.level == base::LogLevel::info && r.message == server.url("status-503", 100) + ": HTTP 503; retrying";
  }));
}

// A server whose port another program took before it could bind it starts on another port (and
// not taken for started because the other program answers there) and serves.
TEST(TestServers, OneWhosePortIsTakenStartsOnAnotherAndServes) {
  NoProxyEnv env;
  const test_https::HeldPort taken(true);
  test_https::Nginx nginx(taken.port());
  EXPECT_NE(nginx.port(), taken.port());
  write_file(nginx.root() / "served.txt", "served");
  Http http = client();
  const auto got = http.get_text(nginx.url("served.txt"));
  ASSERT_TRUE(got && *got) << (got ? "404" : got.error());
  EXPECT_EQ(**got, "served");

  test_https::Tinyproxy tinyproxy(taken.port());
  EXPECT_NE(tinyproxy.port(), taken.port());
  FaultServer remote(FaultServer::Tls::ca_signed, "127.0.0.2");
  ::setenv("https_proxy", tinyproxy.address().c_str(), 1);
  Http proxied = client();
  EXPECT_TRUE(proxied.get_text(remote.url("text", 3)));
  EXPECT_NE(tinyproxy.log().find("127.0.0.2:" + std::to_string(remote.port())), std::string::npos) << tinyproxy.log();
}

}  // namespace
}  // namespace vt::update::http

namespace vt::update::http {
namespace {

TEST(Download, ResumesAsCurlDoesFromTheSameServer) {
  NoProxyEnv env;
  test_https::Nginx nginx;
  constexpr std::size_t n = std::size_t{3} << 20;
  const std::string data = payload(n);
  write_file(nginx.root() / "release.bin", data);
  const std::string digest = digest_of(data);
  Http http = client();
  // From nothing, from a third, and from a whole file (no size listed, so nginx answers 416).
  for (const std::size_t prefill : {std::size_t{0}, n / 3, n}) {
    SCOPED_TRACE(prefill);
    const std::uint64_t size = prefill == n ? 0 : n;
    Fetch ours;
    fs::create_directories(ours.dest.parent_path());
    if (prefill > 0) write_file(ours.part(size), data.substr(0, prefill));
    ASSERT_TRUE(ours.go(http, nginx.url("release.bin"), size, digest));
    TempDir theirs;
    const fs::path out = write_file(theirs.path / "release.bin", data.substr(0, prefill));
    const auto ran = process::run("curl", {"-sS", "--cacert", pki().ca().string(), "-C", "-", "-o", out.string(),
                                           nginx.url("release.bin")},
                                  std::chrono::seconds(60));
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(read_file(ours.dest), read_file(out));
    EXPECT_EQ(read_file(ours.dest), data);
  }
}

TEST(Proxy, TheChosenProxyCarriesTheDownloadExceptForBypassedNames) {
  NoProxyEnv env;
  test_https::Tinyproxy tinyproxy;
  FaultServer remote(FaultServer::Tls::ca_signed, "127.0.0.2");
  FaultServer local;
  FaultServer plain(FaultServer::Tls::none);
  // Held, so that no other program can come to listen there while the test runs.
  const test_https::HeldPort nobody(false);
  const std::string dead = "http://127.0.0.1:" + std::to_string(nobody.port());
  constexpr std::size_t n = 200000;
  const std::string digest = digest_of(payload(n));
  {  // Through tinyproxy: 127.0.0.2 is no name that is bypassed.
    ::setenv("https_proxy", tinyproxy.address().c_str(), 1);
    Http http = client();
    ASSERT_TRUE(http.chosen_proxy());
    Fetch run;
    ASSERT_TRUE(run.go(http, remote.url("plain", n), n, digest));
    EXPECT_NE(tinyproxy.log().find("127.0.0.2:" + std::to_string(remote.port())), std::string::npos)
        << tinyproxy.log();
  }
  // With a proxy nobody answers on, only what is bypassed gets through.
  ::setenv("https_proxy", dead.c_str(), 1);
  {
    Http http = client();
    EXPECT_TRUE(http.get_text(remote.url("text", 3)).error().starts_with("couldn't reach 127.0.0.2:"));
    EXPECT_TRUE(http.get_text(local.url("text", 3)));
    EXPECT_TRUE(http.get_text(plain.url("text", 3)));
    Fetch run;
    ASSERT_TRUE(run.go(http, local.url("plain", n), n, digest));
  }
  {  // "NO_PROXY" counts over "no_proxy", which the client never reads on its own.
    ::setenv("NO_PROXY", "other.example", 1);
    ::setenv("no_proxy", "127.0.0.2", 1);
    Http http = client();
    EXPECT_FALSE(http.get_text(remote.url("text", 3)));
    ::setenv("NO_PROXY", " other.example, 127.0.0.2 ", 1);
    Http bypassing = client();
    EXPECT_TRUE(bypassing.get_text(remote.url("text", 3)));
  }
}

}  // namespace
}  // namespace vt::update::http
