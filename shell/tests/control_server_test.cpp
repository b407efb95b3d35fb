#include "shell/control_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/log.h"
#include "shell/tests/control_client.h"
#include "shell/tests/process.h"

extern char** environ;

namespace vt::shell::control_server {
namespace {

using app_ui::control::ConnectionEnded;
using app_ui::control::ControlMessage;
using app_ui::control::ControlReceiver;
using app_ui::control::ControlRequest;
using base::json::Value;
using namespace std::chrono_literals;

std::string dump(const Value& v) { return base::json::dump(v, base::json::Style::compact); }

// [SECTION] parse_line

struct LineCase {
  std::string_view name;
  std::string line;
  // "skip", "error:<message>" or "<method> <id> <params>" in compact JSON.
  std::string expect;
};

const std::string k_utf8_error = "error:not a control request (invalid UTF-8); closing the connection";
const std::string k_object_error = "error:not a control request (expected a JSON object); closing the connection";
const std::string k_method_error = "error:not a control request (missing string `method`); closing the connection";

std::string outcome(const ParsedLine& p) {
  if (std::holds_alternative<Skip>(p)) return "skip";
  if (const auto* e = std::get_if<ParseError>(&p)) return "error:" + e->message;
  const auto& r = std::get<ParsedRequest>(p);
  return fmt::format("{} {} {}", r.method, dump(r.id), dump(r.params));
}

TEST(ControlServerTest, ParseLineTable) {
  const LineCase cases[] = {
      {"no id, no params", R"({"method":"ui.inspect"})", "ui.inspect null {}"},
      {"string id, params kept", R"({"id":"a","method":"command","params":{"id":"x"}})", R"(command "a" {"id":"x"})"},
      {"number id", R"({"id":7,"method":"m"})", "m 7 {}"},
      {"object id", R"({"id":{"b":[1,true]},"method":"m"})", R"(m {"b":[1,true]} {})"},
      {"null params stay null", R"({"method":"m","params":null})", "m null null"},
      {"array params", R"({"method":"m","params":[1]})", "m null [1]"},
      {"other keys ignored", R"({"method":"m","x":1})", "m null {}"},
      {"white space around", "\u3000 \t{\"method\":\"m\"}\u2028 ", "m null {}"},
      {"empty", "", "skip"},
      {"blanks", "  \t ", "skip"},
      {"ideographic space", "\u3000\u00a0", "skip"},
      {"array", "[1,2]", k_object_error},
      {"method not a string", R"({"method":5})", k_method_error},
      {"no method", R"({"id":1})", k_method_error},
      {"overlong NUL", "{\"method\":\"\xC0\x80\"}", k_utf8_error},
      {"surrogate", "{\"method\":\"\xED\xA0\x80\"}", k_utf8_error},
      {"past U+10FFFF", "{\"method\":\"\xF4\x90\x80\x80\"}", k_utf8_error},
      {"truncated sequence", "{\"method\":\"\xE2\x82\"}", k_utf8_error},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(parse_line(c.line)), c.expect);
  }
}

TEST(ControlServerTest, ParseLineRefusesBadJsonWithoutThrowing) {
  const std::string deep_id = R"({"method":"m","id":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  for (const std::string& line : {std::string(R"({"method":"m","id":1e400})"), std::string("{\"method\":"), deep_id,
                                   std::string(R"({"method":"m"} x)")}) {
    SCOPED_TRACE(line.substr(0, 40));
    const ParsedLine p = parse_line(line);
    const auto* e = std::get_if<ParseError>(&p);
    ASSERT_NE(e, nullptr) << outcome(p);
    EXPECT_TRUE(e->message.starts_with("bad JSON (")) << e->message;
    EXPECT_TRUE(e->message.ends_with("); expected one JSON request object per line; closing the connection"));
  }
}

// [SECTION] The port rule

TEST(ControlServerTest, PortRule) {
  const std::pair<std::string_view, std::optional<std::uint16_t>> cases[] = {
      {"7984", 7984}, {" 9000\t", 9000}, {"\u30009000\u3000", 9000}, {"+80", 80},     {"0", 0},
      {"007", 7},     {"65535", 65535},  {"65536", std::nullopt},    {"++80", std::nullopt},
      {"-1", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"abc", std::nullopt},
      {"\u0663", std::nullopt}, {"99999999999999999999", std::nullopt}, {"80 80", std::nullopt},
  };
  for (const auto& [text, port] : cases) {
    SCOPED_TRACE(text);
    base::ScopedLogCapture capture;
    EXPECT_EQ(control_port_from("--control", text), port);
    EXPECT_EQ(capture.records().size(), port ? 0u : 1u);
  }
  base::ScopedLogCapture capture;
  EXPECT_EQ(control_port_from("VELLUMTROVE_CONTROL_PORT", "a\"b"), std::nullopt);
  EXPECT_EQ(control_port_from("--control", std::nullopt), std::nullopt);
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0],
            (base::LogRecord{base::LogLevel::warn, "vellumtrove::control_server",
                             R"(VELLUMTROVE_CONTROL_PORT: "a\"b" is not a port number; the control channel is off)"}));
}

// [SECTION] serve_lines over a socket pair

// How the fake interface answers a request, by its method.
using Answer = std::function<void(ControlRequest&)>;

void answer_ok(ControlRequest& r) { r.reply.set_value(Value{{"ok", true}, {"result", r.method}}); }

// Runs serve_lines on one end of a socket pair and a consumer on the queue; the test writes to
// the other end, closes its writing half and reads every answer.
struct Pair {
  int client = -1;
  int server = -1;
  std::thread serving;
  std::thread consumer;
  std::atomic<bool> stop{false};
  std::vector<std::uint64_t> ended;

  explicit Pair(Answer answer, std::chrono::milliseconds timeout = 60s) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    client = fds[0];
    server = fds[1];
    auto [sender, receiver] = app_ui::control::make_queue();
    serving = std::thread([this, sender, timeout] {
      const Read read = [this](std::span<char> b) -> std::expected<std::size_t, std::string> {
        const ssize_t n = ::recv(server, b.data(), b.size(), 0);
        if (n < 0) return std::unexpected(std::string("read failed"));
        return static_cast<std::size_t>(n);
      };
      const Write write = [this](std::string_view bytes) {
        while (!bytes.empty()) {
          const ssize_t n = ::send(server, bytes.data(), bytes.size(), MSG_NOSIGNAL);
          if (n <= 0) return false;
          bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
      };
      serve_lines(read, write, sender, {}, {timeout, 1});
      ::shutdown(server, SHUT_RDWR);
    });
    consumer = std::thread([this, answer, r = std::move(receiver)]() mutable {
      while (!stop) {
        std::optional<ControlMessage> m = r.receive_for(10ms);
        if (m) answer(std::get<ControlRequest>(*m));
      }
    });
  }
  ~Pair() {
    stop = true;
    if (serving.joinable()) serving.join();
    consumer.join();
    ::close(client);
    ::close(server);
  }

  // Sends `bytes`, ends the stream and gives everything the server wrote.
  std::string exchange(std::string_view bytes) {
    std::thread writer([&] {
      std::string_view rest = bytes;
      while (!rest.empty()) {
        const ssize_t n = ::send(client, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      ::shutdown(client, SHUT_WR);
    });
    std::string out;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(client, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    writer.join();
    serving.join();
    return out;
  }
};

TEST(ControlServerTest, AnswersInOrderWithTheirIds) {
  Pair p(answer_ok);
  EXPECT_EQ(p.exchange("{\"id\":1,\"method\":\"a\"}\n{\"id\":\"two\",\"method\":\"b\"}\n\n   \n\u3000\r\n"
                       "{\"method\":\"c\"}\r\n{\"id\":[3],\"method\":\"d\"}"),
            "{\"id\":1,\"ok\":true,\"result\":\"a\"}\n{\"id\":\"two\",\"ok\":true,\"result\":\"b\"}\n"
            "{\"id\":null,\"ok\":true,\"result\":\"c\"}\n{\"id\":[3],\"ok\":true,\"result\":\"d\"}\n");
}

TEST(ControlServerTest, ProtocolErrorsCloseWithoutId) {
  const std::pair<std::string, std::string> cases[] = {
      {"[1,2]\n{\"method\":\"a\"}\n", "{\"error\":\"not a control request (expected a JSON object); closing the connection\",\"ok\":false}\n"},
      {"{\"id\":1,\"method\":5}\n", "{\"error\":\"not a control request (missing string `method`); closing the connection\",\"ok\":false}\n"},
      {"GET / HTTP/1.1\r\n", ""},
  };
  for (const auto& [input, expected] : cases) {
    Pair p(answer_ok);
    const std::string out = p.exchange(input);
    if (expected.empty())
      EXPECT_TRUE(out.starts_with("{\"error\":\"bad JSON (")) << out;
    else
      EXPECT_EQ(out, expected);
  }
}

// A request line of exactly `size` bytes.
std::string line_of(std::size_t size) {
  std::string line = R"({"method":"m","pad":")";
  line += std::string(size - line.size() - 2, 'x');
  line += "\"}";
  return line;
}

TEST(ControlServerTest, LineLimitBoundaries) {
  const std::string ok = "{\"id\":null,\"ok\":true,\"result\":\"m\"}\n";
  const std::string too_long = "{\"error\":\"request line longer than 4194304 bytes; closing the connection\",\"ok\":false}\n";
  ASSERT_EQ(k_max_line, 4'194'304u);
  const std::pair<std::string, std::string> cases[] = {
      {line_of(k_max_line) + "\n", ok},
      {line_of(k_max_line - 1) + "\r\n", ok},
      {line_of(k_max_line) + "\r\n", too_long},
      {line_of(k_max_line + 1) + "\n", too_long},
      {line_of(k_max_line), ok},
      {line_of(k_max_line + 1), too_long},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input.size());
    Pair p(answer_ok);
    EXPECT_EQ(p.exchange(input), expected);
  }
}

TEST(ControlServerTest, WhatTheInterfaceAnswers) {
  std::vector<std::promise<Value>> kept;
  std::mutex kept_mutex;
  Pair p(
      [&](ControlRequest& r) {
        if (r.method == "late") {
          std::this_thread::sleep_for(20ms);
          answer_ok(r);
        } else if (r.method == "drop") {
          // The request goes away unanswered.
        } else if (r.method == "never") {
          std::lock_guard lock(kept_mutex);
          kept.push_back(std::move(r.reply));
        } else if (r.method == "number") {
          r.reply.set_value(5);
        } else if (r.method == "own id") {
          r.reply.set_value(Value{{"id", "theirs"}, {"ok", true}, {"z", {{"b", 1}, {"a", "\xff"}}}});
        }
      },
      300ms);
  EXPECT_EQ(p.exchange("{\"id\":1,\"method\":\"late\"}\n{\"id\":2,\"method\":\"drop\"}\n"
                       "{\"id\":3,\"method\":\"never\"}\n{\"id\":4,\"method\":\"number\"}\n"
                       "{\"id\":5,\"method\":\"own id\"}\n"),
            "{\"id\":1,\"ok\":true,\"result\":\"late\"}\n{\"error\":\"timeout\",\"id\":2,\"ok\":false}\n"
            "{\"error\":\"timeout\",\"id\":3,\"ok\":false}\n5\n"
            "{\"id\":5,\"ok\":true,\"z\":{\"a\":\"\uFFFD\",\"b\":1}}\n");
  // The late answer finds no receiver and is lost.
  std::lock_guard lock(kept_mutex);
  ASSERT_EQ(kept.size(), 1u);
  kept[0].set_value(Value{{"ok", true}});
}

TEST(ControlServerTest, AGoneReceiverClosesWithoutAnAnswer) {
  auto [sender, receiver] = app_ui::control::make_queue();
  { ControlReceiver gone = std::move(receiver); }
  std::string written;
  bool asked = false;
  const std::string input = "{\"method\":\"m\"}\n";
  bool read_once = false;
  serve_lines(
      [&](std::span<char> b) -> std::expected<std::size_t, std::string> {
        if (read_once) return 0;
        read_once = true;
        std::copy(input.begin(), input.end(), b.begin());
        return input.size();
      },
      [&](std::string_view s) {
        written += s;
        return true;
      },
      sender, [&] { asked = true; });
  EXPECT_EQ(written, "");
  EXPECT_FALSE(asked);
}

// [SECTION] Real TCP on the loopback

// A connection whose reads give up after 5 s, so that a missing answer fails the test.
int connect_to(std::uint16_t port) {
  const int fd = testing::connect_to(port);
  if (fd < 0) return fd;
  const timeval wait{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  return fd;
}

// Sends one line and reads one answer line ("" at the end of the stream).
std::string round_trip(int fd, std::string_view line) {
  if (!line.empty()) ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  std::string out;
  char c;
  while (::recv(fd, &c, 1, 0) == 1) {
    out.push_back(c);
    if (c == '\n') break;
  }
  return out;
}

// A fake interface thread answering every request at once and counting the ends of connections.
struct Consumer {
  ControlReceiver receiver;
  std::atomic<bool> stop{false};
  std::atomic<int> requests{0};
  std::atomic<int> ended{0};
  std::thread thread;
  explicit Consumer(ControlReceiver r) : receiver(std::move(r)) {
    thread = std::thread([this] {
      while (!stop) {
        std::optional<ControlMessage> m = receiver.receive_for(10ms);
        if (!m) continue;
        if (auto* r = std::get_if<ControlRequest>(&*m)) {
          ++requests;
          answer_ok(*r);
        } else {
          ++ended;
        }
      }
    });
  }
  ~Consumer() {
    stop = true;
    thread.join();
  }
};

TEST(ControlServerTest, SixteenConnectionsAndARefusedSeventeenth) {
  Started s = start(0, [] {});
  ASSERT_TRUE(s.port);
  Consumer consumer(std::move(s.receiver));
  std::vector<int> open;
  for (int i = 0; i < k_max_connections; ++i) {
    open.push_back(connect_to(*s.port));
    ASSERT_EQ(round_trip(open.back(), "{\"id\":0,\"method\":\"m\"}\n"), "{\"id\":0,\"ok\":true,\"result\":\"m\"}\n");
  }
  const int extra = connect_to(*s.port);
  EXPECT_EQ(round_trip(extra, ""), std::string(k_too_many) + "\n");
  EXPECT_EQ(round_trip(extra, ""), "");
  ::close(extra);
  ::close(open.back());
  open.pop_back();
  // The closed connection's thread ends soon; bounded retries until the new one is served.
  std::string answer;
  for (int attempt = 0; attempt < 50 && answer.find("\"ok\":true") == std::string::npos; ++attempt) {
    std::this_thread::sleep_for(20ms);
    const int again = connect_to(*s.port);
    answer = round_trip(again, "{\"id\":1,\"method\":\"m\"}\n");
    ::close(again);
  }
  EXPECT_EQ(answer, "{\"id\":1,\"ok\":true,\"result\":\"m\"}\n");
  for (int fd : open) ::close(fd);
}

TEST(ControlServerTest, ClientsThatLeaveAndHttpAndTheEndNotice) {
  Started s = start(0, [] {});
  ASSERT_TRUE(s.port);
  // A client that leaves before its answer: the process lives on and the next one is served.
  std::vector<std::promise<Value>> held;
  {
    const int fd = connect_to(*s.port);
    ::send(fd, "{\"method\":\"m\"}\n", 15, MSG_NOSIGNAL);
    std::optional<ControlMessage> m = s.receiver.receive_for(5s);
    ASSERT_TRUE(m && std::holds_alternative<ControlRequest>(*m));
    const std::uint64_t number = std::get<ControlRequest>(*m).connection;
    ::close(fd);
    std::get<ControlRequest>(*m).reply.set_value(Value{{"ok", true}, {"result", std::string(1 << 20, 'x')}});
    m = s.receiver.receive_for(5s);
    ASSERT_TRUE(m && std::holds_alternative<ConnectionEnded>(*m));
    EXPECT_EQ(std::get<ConnectionEnded>(*m).connection, number);
  }
  Consumer consumer(std::move(s.receiver));
  for (const char* method : {"GET", "POST"}) {
    const std::string command = fmt::format(
        "curl -s --http0.9 --max-time 5 -X {} -d x http://127.0.0.1:{}/ 2>/dev/null", method, *s.port);
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    ::pclose(pipe);
    EXPECT_TRUE(std::string_view(buffer, n).starts_with("{\"error\":\"bad JSON (")) << buffer;
  }
  const int fd = connect_to(*s.port);
  EXPECT_EQ(round_trip(fd, "{\"method\":\"m\"}\n"), "{\"id\":null,\"ok\":true,\"result\":\"m\"}\n");
  ::close(fd);
  EXPECT_EQ(consumer.requests, 1);
}

TEST(ControlServerTest, BindFailureAndCloseOnExec) {
  std::expected<Listener, std::string> first = bind_listener(0);
  ASSERT_TRUE(first);
  // A second server on the same port reports the failure and gives no port.
  Started second = start(first->port, [] {});
  EXPECT_FALSE(second.port);
  EXPECT_FALSE(bind_listener(first->port));
  // A child started while the listener is open does not inherit it: once we close ours, the port
  // is free again although the child still runs.
  pid_t child = 0;
  char sleep_path[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {sleep_path, seconds, nullptr};
  ASSERT_EQ(::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
  ::close(first->fd);
  std::expected<Listener, std::string> again = bind_listener(first->port);
  EXPECT_TRUE(again) << again.error();
  if (again) ::close(again->fd);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(ControlServerTest, OnlyTheOwnersClientsAreServed) {
  // The owner of a loopback connection is found; a socket that is not TCP has none (and is refused).
  {
    std::expected<Listener, std::string> listener = bind_listener(0);
    ASSERT_TRUE(listener);
    const int client = connect_to(listener->port);
    const int accepted = ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_EQ(peer_uid(accepted), ::geteuid());
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    EXPECT_EQ(peer_uid(fds[0]), std::unexpected(PeerMissing::unknown));
    for (int fd : {client, accepted, listener->fd, fds[0], fds[1]}) ::close(fd);
  }
  // Our own client, with the expected owner inverted: refused. With the true owner: served.
  for (const bool inverted : {true, false}) {
    StartOptions options;
    options.owner = inverted ? ::geteuid() + 1 : ::geteuid();
    Started s = start(0, [] {}, options);
    ASSERT_TRUE(s.port);
    Consumer consumer(std::move(s.receiver));
    const int fd = connect_to(*s.port);
    const std::string answer = round_trip(fd, "{\"method\":\"m\"}\n");
    ::close(fd);
    EXPECT_EQ(answer, inverted ? std::string(k_refused) + "\n" : "{\"id\":null,\"ok\":true,\"result\":\"m\"}\n");
  }
}

// A client that has sent its end of stream before the lookup is still its user's; one that is gone
// is told so, never that it belongs to someone else.
TEST(ControlServerTest, PeerLookupKnowsHalfClosedAndVanishedClients) {
  std::expected<Listener, std::string> listener = bind_listener(0);
  ASSERT_TRUE(listener);
  const int half = connect_to(listener->port);
  ASSERT_EQ(::shutdown(half, SHUT_WR), 0);
  const int half_accepted = ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
  // The client's FIN has been taken in once our side reads the end of stream.
  char byte;
  ASSERT_EQ(::recv(half_accepted, &byte, 1, 0), 0);
  EXPECT_EQ(peer_uid(half_accepted), ::geteuid());

  const int reset = connect_to(listener->port);
  const linger abort_on_close{1, 0};
  ASSERT_EQ(::setsockopt(reset, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close), 0);
  ::close(reset);
  const int reset_accepted = ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(reset_accepted, 0);
  EXPECT_EQ(peer_uid(reset_accepted), std::unexpected(PeerMissing::closed));
  for (int fd : {half, half_accepted, reset_accepted, listener->fd}) ::close(fd);
}

// The one-shot pattern of scripts: send, shut the writing side, read the answer. The last request
// may lack its line feed.
TEST(ControlServerTest, ClientsThatShutTheirWritingSideAreAnswered) {
  Started s = start(0, [] {});
  ASSERT_TRUE(s.port);
  Consumer consumer(std::move(s.receiver));
  for (const std::string_view line : {"{\"id\":1,\"method\":\"m\"}\n", "{\"id\":1,\"method\":\"m\"}"}) {
    for (int run = 0; run < 10; ++run) {
      const int fd = connect_to(*s.port);
      ASSERT_EQ(::send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
      ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
      EXPECT_EQ(round_trip(fd, ""), "{\"id\":1,\"ok\":true,\"result\":\"m\"}\n");
      EXPECT_EQ(round_trip(fd, ""), "");
      ::close(fd);
    }
  }
  // The same from Python, as a user's script would do it.
  char script_path[] = "/tmp/vt-half-close-XXXXXX";
  const int script = ::mkstemp(script_path);
  ASSERT_GE(script, 0);
  constexpr std::string_view k_script = R"(import socket, sys
for i in range(5):
    s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
    s.sendall(b'{"id":2,"method":"py"}\n')
    s.shutdown(socket.SHUT_WR)
    print(s.makefile().read(), end="")
    s.close()
)";
  ASSERT_EQ(::write(script, k_script.data(), k_script.size()), static_cast<ssize_t>(k_script.size()));
  ::close(script);
  const std::string command = fmt::format("/usr/bin/python3 {} {}", script_path, *s.port);
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  for (char buffer[256]; std::fgets(buffer, sizeof buffer, pipe) != nullptr;) out += buffer;
  EXPECT_EQ(::pclose(pipe), 0);
  ::unlink(script_path);
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += "{\"id\":2,\"ok\":true,\"result\":\"py\"}\n";
  EXPECT_EQ(out, expected);
}

// A refused client that sends at once and reads late still reads why: its bytes are drained
// before the close, which would otherwise reset the connection and drop the unread refusal.
TEST(ControlServerTest, ARefusedClientThatReadsLateGetsTheRefusal) {
  StartOptions options;
  options.owner = ::geteuid() + 1;
  Started s = start(
      0, [] {}, options);
  ASSERT_TRUE(s.port);
  Consumer consumer(std::move(s.receiver));
  const std::string burst = std::string(200, ' ') + "{\"method\":\"m\"}\n";
  for (int run = 0; run < 10; ++run) {
    const int fd = connect_to(*s.port);
    ::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(50ms);
    ::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(round_trip(fd, ""), std::string(k_refused) + "\n");
    // Then a clean end of stream: a reset here is what makes a client's reader drop the answer.
    char c;
    EXPECT_EQ(::recv(fd, &c, 1, 0), 0) << std::strerror(errno);
    ::close(fd);
  }
  EXPECT_EQ(consumer.requests, 0);
}

// An answer written while the client's bytes lie unread survives the close: a plain close would
// reset the connection, and the client would read the answer and then a reset, not its end.
TEST(ControlServerTest, AnAnswerWithTheClientsBytesUnreadEndsCleanly) {
  std::expected<Listener, std::string> listener = bind_listener(0);
  ASSERT_TRUE(listener);
  const int client = connect_to(listener->port);
  const int served = ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(served, 0);
  ASSERT_EQ(::send(client, "unread\n", 7, MSG_NOSIGNAL), 7);
  pollfd arrived{served, POLLIN, 0};
  ASSERT_EQ(::poll(&arrived, 1, 5000), 1);
  ASSERT_EQ(::send(served, "answer\n", 7, MSG_NOSIGNAL), 7);
  close_after_answer(served, {50ms, 1000});
  EXPECT_EQ(round_trip(client, ""), "answer\n");
  char c;
  EXPECT_EQ(::recv(client, &c, 1, 0), 0) << std::strerror(errno);
  for (int fd : {client, listener->fd}) ::close(fd);
}

// The drain stops at the client's end of stream, at its byte limit and at its time limit.
TEST(ControlServerTest, DrainingStopsAtItsLimits) {
  const auto pair = [] {
    std::array<int, 2> fds{};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds.data()), 0);
    return fds;
  };
  const DrainLimits limits{200ms, 1000};
  for (const std::size_t sent : {std::size_t{999}, std::size_t{1000}, std::size_t{1001}}) {
    SCOPED_TRACE(sent);
    const auto fds = pair();
    const std::string bytes(sent, 'x');
    ASSERT_EQ(::send(fds[1], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(sent));
    ::shutdown(fds[1], SHUT_WR);
    EXPECT_EQ(drain_input(fds[0], limits), std::min<std::size_t>(sent, limits.bytes));
    char rest[8];
    EXPECT_EQ(::recv(fds[0], rest, sizeof rest, MSG_DONTWAIT), sent > limits.bytes ? 1 : 0);
    for (int fd : fds) ::close(fd);
  }
  // A client that neither sends nor closes is left once the time is up; what it sends in that
  // time is read.
  const auto fds = pair();
  std::thread late([fd = fds[1]] {
    std::this_thread::sleep_for(50ms);
    ::send(fd, "abc", 3, 0);
  });
  EXPECT_EQ(drain_input(fds[0], limits), 3u);
  late.join();
  for (int fd : fds) ::close(fd);
}

TEST(ControlServerTest, AnotherUsersClientIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
  Started s = start(0, [] {});
  ASSERT_TRUE(s.port);
  Consumer consumer(std::move(s.receiver));
  // The client prints its own port and what it is told at once, then keeps its socket until the
  // hold file is gone, after `ss` has looked (a fixed wait ran out under load, and the closed
  // socket's row names no user). It sends nothing: unread bytes would turn the server's close into
  // a reset, which takes the socket out of the table.
  struct Hold {
    char path[32] = "/tmp/vt-control-hold-XXXXXX";
    ~Hold() { ::unlink(path); }
  } hold;
  const int hold_fd = ::mkstemp(hold.path);
  ASSERT_GE(hold_fd, 0);
  ::close(hold_fd);
  const std::string command = fmt::format(
      "setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '"
      "import os,socket,sys,time\n"
      "s=socket.create_connection((\"127.0.0.1\",{}))\n"
      "print(s.getsockname()[1]); sys.stdout.flush()\n"
      "print(s.makefile().readline(), end=\"\"); sys.stdout.flush()\n"
      "end=time.monotonic()+60\n"
      "while os.path.exists(\"{}\") and time.monotonic()<end: time.sleep(0.01)'",
      *s.port, hold.path);
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char port_line[64] = {};
  char answer[256] = {};
  ASSERT_NE(std::fgets(port_line, sizeof port_line, pipe), nullptr);
  ASSERT_NE(std::fgets(answer, sizeof answer, pipe), nullptr);
  const int client_port = std::atoi(port_line);
  FILE* ss = ::popen("ss -tnae", "r");
  std::string table;
  for (char line[1024]; std::fgets(line, sizeof line, ss) != nullptr;) table += line;
  ::pclose(ss);
  ::unlink(hold.path);
  ::pclose(pipe);
  EXPECT_EQ(std::string(answer), std::string(k_refused) + "\n");
  // The row whose local end is the client's socket (the server's own row has it as its peer).
  std::string row;
  std::istringstream rows(table);
  for (std::string line; std::getline(rows, line);) {
    std::istringstream columns(line);
    std::string state, received, sent, local;
    columns >> state >> received >> sent >> local;
    if (local == fmt::format("127.0.0.1:{}", client_port)) row = line;
  }
  ASSERT_FALSE(row.empty()) << table;
  EXPECT_NE(row.find("uid:65534"), std::string::npos) << row;
  EXPECT_EQ(consumer.requests, 0);
}

// A client socket that picks the port it connects to as its own source is connected to itself
// while nothing listens there; the tests' client refuses such a connection, so that it never reads
// its own requests back as answers, and takes a real one.
TEST(ControlClient, ASocketConnectedToItselfIsRefusedAndARealConnectionTaken) {
  const auto loopback = [](std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  };
  // Bound to a port the system chooses, which no other program can take from it.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = loopback(0);
  socklen_t own = sizeof a;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &own), 0);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "loopback allows a simultaneous open";
  EXPECT_TRUE(testing::connected_to_itself(fd));
  // What it sends comes back to it.
  ASSERT_EQ(::send(fd, "x\n", 2, MSG_NOSIGNAL), 2);
  char back[2] = {};
  EXPECT_EQ(::recv(fd, back, 2, 0), 2);
  EXPECT_EQ(back[0], 'x');
  ::close(fd);

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  a = loopback(0);
  socklen_t n = sizeof a;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n), 0);
  const int client = testing::connect_to(ntohs(a.sin_port));
  ASSERT_GE(client, 0);
  EXPECT_FALSE(testing::connected_to_itself(client));
  ::close(client);
  ::close(listener);
}

}  // namespace
}  // namespace vt::shell::control_server
