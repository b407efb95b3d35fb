/*
 * Serves a line-based JSON protocol on the loopback address. `start` binds the socket and detaches
 * a thread that accepts connections; each admitted connection gets a detached thread of its own,
 * which checks the peer's uid before it reads a line. A line is parsed, sent through the queue
 * whose receiver `start` returned, and answered from the future that went with it, so a connection
 * has one request in flight and its answers keep the order of its lines. The threads hold one
 * Server together through shared pointers.
 */
#include "shell/control_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app-ui/app/control/written.h"
#include "base/log.h"
#include "base/quoted.h"
#include "base/utf8.h"
#include "engine/guard.h"

namespace vt::shell::control_server {
namespace {

using app_ui::control::ConnectionEnded;
using app_ui::control::ControlReceiver;
using app_ui::control::ControlRequest;
using app_ui::control::ControlSender;
using base::json::Value;

constexpr std::string_view k_log_target = "vellumtrove::control_server";
// The buffer of this size is a local of `serve_lines`, so it takes 64 KiB of each connection
// thread's stack.
constexpr std::size_t k_read_chunk = 64 * 1024;

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Trims white space from valid UTF-8.
std::string_view trim_white_space(std::string_view text) {
  // Whole code points are removed, not bytes: U+3000 takes three bytes, and cutting inside it
  // would leave text that is no longer valid UTF-8.
  while (!text.empty()) {
    const base::utf8::Decoded d = base::utf8::decode(text, 0);
    if (!is_white_space(d.code_point)) break;
    text.remove_prefix(d.length);
  }
  while (!text.empty()) {
    // Steps back to where the last code point starts. For "a" followed by U+00A0 the size is 3 and
    // `last` is 1, so two bytes go.
    const std::size_t last = base::utf8::prev_boundary(text, text.size());
    if (!is_white_space(base::utf8::decode(text, last).code_point)) break;
    text.remove_suffix(text.size() - last);
  }
  return text;
}

// Compact text with one line feed; anything not UTF-8 in the answer's strings is replaced.
std::string answer_line(const Value& answer) {
  std::string text = base::json::dump(answer, base::json::Style::compact);
  if (!base::utf8::is_valid(text)) text = base::utf8::sanitize(text);
  text.push_back('\n');
  return text;
}

// The answer with the request's id among its keys, as the tree would hold it: a written success
// gets the id spliced in front of "ok" ("id" sorts first), byte for byte the line of its tree.
std::string answer_line(Value answer, Value id) {
  // With the id 7 and the written result [1] the line is {"id":7,"ok":true,"result":[1]}; the
  // result's text is copied in and never parsed again.
  if (const std::optional<std::string_view> result = app_ui::control::written_result(answer)) {
    std::string text = "{\"id\":";
    text += base::json::dump(id, base::json::Style::compact);
    text += ",\"ok\":true,\"result\":";
    text += *result;
    text += '}';
    if (!base::utf8::is_valid(text)) text = base::utf8::sanitize(text);
    text.push_back('\n');
    return text;
  }
  // An answer that is not an object has no keys to hold an id and goes out as it is.
  if (answer.is_object()) answer["id"] = std::move(id);
  return answer_line(answer);
}

// Carries no id. `serve_lines` sends it bare when a line gave no usable request, and through the
// overload that adds the id when a request got no reply.
Value error_answer(std::string_view message) {
  Value v = Value::object();
  v["error"] = message;
  v["ok"] = false;
  return v;
}

// The kernel may take fewer bytes than offered, so the loop sends the rest until none is left. On
// false a part of the bytes may already have gone out. MSG_NOSIGNAL makes a vanished client an
// error here instead of a SIGPIPE.
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// What every thread of the server shares; owned by those threads, so never destroyed at exit.
struct Server {
  ControlSender sender;
  std::function<void()> wake;
  std::chrono::milliseconds timeout;
  uid_t owner;
  DrainLimits drain;
  // Counts a connection from its accept, before its peer is identified, until its thread ends.
  std::atomic<int> connections{0};
  std::atomic<std::uint64_t> next_connection{1};
};

// Lowers the connection count however the connection thread ends.
struct CountedConnection {
  // A plain reference is enough: the thread's lambda holds the shared pointer, and its captures
  // outlive this local.
  Server& server;
  ~CountedConnection() { server.connections.fetch_sub(1); }
};

std::string_view refusal(PeerMissing missing) {
  return missing == PeerMissing::closed ? k_closed_early : k_unidentified;
}

// Owns `fd` and closes it on every return. A refused peer gets one line of text, and no
// ConnectionEnded is queued for it since it never queued a request.
void serve(const std::shared_ptr<Server>& server, int fd, std::uint64_t number) {
  const std::expected<uid_t, PeerMissing> uid = peer_uid(fd);
  if (!uid || *uid != server->owner) {
    (void)send_all(fd, fmt::format("{}\n", uid ? k_refused : refusal(uid.error())));
    close_after_answer(fd, server->drain);
    return;
  }
  // A second descriptor of the same socket, for reading. The socket closes when both are closed,
  // so `read_fd` goes first and the close in `close_after_answer` is the last one.
  const int read_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (read_fd < 0) {
    ::close(fd);
    return;
  }
  // Zero means the client ended its stream. An interrupted call is repeated; other failures become
  // text, which `serve_lines` tries to send as its last answer.
  const Read read = [read_fd](std::span<char> buffer) -> std::expected<std::size_t, std::string> {
    while (true) {
      const ssize_t n = ::recv(read_fd, buffer.data(), buffer.size(), 0);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::unexpected(std::system_category().message(errno));
    }
  };
  const Write write = [fd](std::string_view bytes) { return send_all(fd, bytes); };
  serve_lines(read, write, server->sender, server->wake, {server->timeout, number});
  // Queued after the connection's last request, by the same thread.
  server->sender.send(ConnectionEnded{number});
  ::close(read_fd);
  close_after_answer(fd, server->drain);
}

// Runs for the life of the process and never closes the listener.
void accept_loop(const std::shared_ptr<Server>& server, int listener) {
  while (true) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Failures such as running out of descriptors return at once and leave the connection
      // pending, so without the pause this loop would spin.
      if (errno != EINTR) std::this_thread::sleep_for(k_accept_retry);
      continue;
    }
    // `fetch_add` returns the count before this connection: one below the limit is still admitted,
    // the limit itself is refused and the increment taken back.
    if (server->connections.fetch_add(1) >= k_max_connections) {
      server->connections.fetch_sub(1);
      (void)send_all(fd, std::string(k_too_many) + "\n");
      // Only what has arrived already: the listener must not wait on a connection it refuses.
      close_after_answer(fd, {std::chrono::milliseconds(0), server->drain.bytes});
      continue;
    }
    const std::uint64_t number = server->next_connection.fetch_add(1);
    try {
      // The lambda's copy of the shared pointer keeps the Server alive for this thread. `counted`
      // stands outside the guarded call, so the count falls after `serve` is done.
      std::thread([server, fd, number] {
        CountedConnection counted{*server};
        engine::guard::contain_worker([&] { serve(server, fd, number); }, {});
      }).detach();
    } catch (...) {
      // The thread never started, so no CountedConnection exists to lower the count.
      server->connections.fetch_sub(1);
      ::close(fd);
    }
  }
}

}  // namespace

// The checks build on each other: trimming decodes code points and therefore needs the UTF-8 check
// before it. A ParseError makes `serve_lines` answer once and end the connection, while Skip
// passes without an answer.
ParsedLine parse_line(std::string_view bytes) {
  // 1. Strict UTF-8: overlongs, surrogates and values past U+10FFFF are refused.
  if (!base::utf8::is_valid(bytes)) return ParseError{"not a control request (invalid UTF-8); closing the connection"};
  // 2. A blank line.
  const std::string_view text = trim_white_space(bytes);
  if (text.empty()) return Skip{};
  // 3. One JSON value, its depth bounded by the reader.
  base::json::Result<Value> parsed = base::json::parse(text);
  if (!parsed)
    return ParseError{fmt::format("bad JSON ({}); expected one JSON request object per line; closing the connection",
                                  parsed.error().message)};
  // 4. An object, 5. with a string "method".
  Value& v = *parsed;
  // Valid JSON such as [1] gets this far and is refused here.
  if (!v.is_object()) return ParseError{"not a control request (expected a JSON object); closing the connection"};
  const auto method = v.find("method");
  if (method == v.end() || !method->is_string())
    return ParseError{"not a control request (missing string `method`); closing the connection"};
  // 6. The request.
  ParsedRequest request{method->get<std::string>(), nullptr, Value::object()};
  // The id may be any JSON value and is echoed unchanged; without one it stays null, and the
  // answer says "id":null.
  if (auto id = v.find("id"); id != v.end()) request.id = std::move(*id);
  // Missing params stay an empty object, but an explicit null is kept as null.
  if (auto params = v.find("params"); params != v.end()) request.params = std::move(*params);
  return request;
}

// No text gives no port silently; text that is no port gives none with a warning. "0" is accepted,
// and `bind_listener` then lets the system pick a free port.
std::optional<std::uint16_t> control_port_from(std::string_view source, std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  // Trimming needs valid UTF-8. Invalid text is passed on untrimmed and fails at its first byte
  // that is not a digit.
  std::string_view digits = base::utf8::is_valid(*text) ? trim_white_space(*text) : *text;
  // One sign at most: "+80" is 80, "++80" is refused.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint32_t port = 0;
  bool ok = !digits.empty();
  for (const char c : digits) {
    // The range is checked after each digit, so `port` never passes 655359 and cannot overflow
    // however long the text is. For "65536" the last step gives 6553 * 10 + 6, which is refused.
    if (c < '0' || c > '9' || (port = port * 10 + static_cast<std::uint32_t>(c - '0')) > 65535) {
      ok = false;
      break;
    }
  }
  if (ok) return static_cast<std::uint16_t>(port);
  base::log(base::LogLevel::warn, k_log_target,
            fmt::format("{}: {} is not a port number; the control channel is off", source, base::quoted(*text)));
  return std::nullopt;
}

// Knows nothing of sockets: `read` returning 0 is the end of input, and returning from here ends
// the connection. It blocks on each reply before it looks at the next line.
void serve_lines(const Read& read, const Write& write, const ControlSender& sender, const std::function<void()>& wake,
                 const ServeOptions& options) {
  auto protocol_error = [&](std::string_view message) { (void)write(answer_line(error_answer(message))); };
  // Bytes [begin, size) of `buffer` are unread; [begin, scanned) hold no line feed.
  std::string buffer;
  std::size_t begin = 0;
  std::size_t scanned = 0;
  bool ended = false;
  std::array<char, k_read_chunk> chunk{};
  while (true) {
    std::string line;
    // Starting at `scanned` keeps a long line that arrives in pieces from being searched again
    // from its start.
    const std::size_t lf = buffer.find('\n', scanned);
    // The length leaves out the line feed but counts a carriage return before it. Exactly
    // `k_max_line` bytes pass, one more is refused.
    if (lf != std::string::npos && lf - begin <= k_max_line) {
      line.assign(buffer, begin, lf - begin);
      if (line.ends_with('\r')) line.pop_back();
      begin = scanned = lf + 1;
    } else if (lf != std::string::npos || buffer.size() - begin > k_max_line) {
      protocol_error(fmt::format("request line longer than {} bytes; closing the connection", k_max_line));
      return;
    } else if (ended) {
      // A last line without a line feed is still served; the pass after it finds nothing unread
      // and returns.
      if (begin == buffer.size()) return;
      line.assign(buffer, begin);
      begin = scanned = buffer.size();
    } else {
      // Served lines only move `begin`; their bytes are dropped here, once no complete line is
      // left, so many lines in one chunk cost one shift. What remains holds no line feed, hence
      // `scanned` is set before the new bytes are appended.
      buffer.erase(0, begin);
      begin = 0;
      scanned = buffer.size();
      std::expected<std::size_t, std::string> n = read(chunk);
      if (!n) {
        protocol_error(n.error());
        return;
      }
      if (*n == 0) ended = true;
      buffer.append(chunk.data(), *n);
      continue;
    }

    ParsedLine parsed = parse_line(line);
    if (std::holds_alternative<Skip>(parsed)) continue;
    if (const ParseError* e = std::get_if<ParseError>(&parsed)) {
      protocol_error(e->message);
      return;
    }
    ParsedRequest& request = std::get<ParsedRequest>(parsed);
    ControlRequest queued{std::move(request.method), std::move(request.params), {}, options.connection};
    // The future has to be taken before `queued` is moved into the queue. The id stays behind in
    // `request` for the answer.
    std::future<Value> reply = queued.reply.get_future();
    if (!sender.send(std::move(queued))) return;
    if (wake) wake();
    // Stands if the wait runs out or the promise is broken. Giving up does not withdraw the
    // request from the queue, and the connection goes on to its next line.
    Value answer = error_answer("timeout");
    // A broken promise is ready at once and has no value: the request was dropped unanswered.
    if (reply.wait_for(options.timeout) == std::future_status::ready) {
      try {
        answer = reply.get();
      } catch (const std::future_error&) {
      }
    }
    if (!write(answer_line(std::move(answer), std::move(request.id)))) return;
  }
}

// On success the caller owns the descriptor. The port is read back from the socket because a
// request for port 0 is filled in by the system.
std::expected<Listener, std::string> bind_listener(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::system_category().message(errno));
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Bound to loopback, so connections can come from this host only.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Saved first, because `close` may overwrite errno.
    const int error = errno;
    ::close(fd);
    return std::unexpected(std::system_category().message(error));
  }
  return Listener{fd, ntohs(address.sin_port)};
}

// Asks the kernel's socket diagnostics who owns the client's end of the connection, which works
// because both ends live on this host. `closed` means the client has gone, `unknown` that the
// lookup gave no usable answer.
std::expected<uid_t, PeerMissing> peer_uid(int fd) {
  sockaddr_in local{};
  sockaddr_in peer{};
  socklen_t local_length = sizeof local;
  socklen_t peer_length = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) != 0 ||
      local.sin_family != AF_INET)
    return std::unexpected(PeerMissing::unknown);
  // A client reset before the lookup leaves no peer.
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0)
    return std::unexpected(errno == ENOTCONN ? PeerMissing::closed : PeerMissing::unknown);
  if (peer.sin_family != AF_INET) return std::unexpected(PeerMissing::unknown);
  const int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (nl < 0) return std::unexpected(PeerMissing::unknown);
  // Bounds the wait for the kernel's reply to one second; after that `recv` fails and the owner
  // stays unknown.
  const timeval wait{1, 0};
  ::setsockopt(nl, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

  // A client that has sent its end of stream (a script's "send, shut the writing side, read")
  // is in FIN_WAIT1 or FIN_WAIT2 until we close; it is as much the user's as an established one.
  // TIME_WAIT is not: the kernel keeps no owner for it.
  constexpr std::uint32_t k_states = (1u << TCP_ESTABLISHED) | (1u << TCP_FIN_WAIT1) | (1u << TCP_FIN_WAIT2);
  // The client's socket, seen from its side: its local end is our peer.
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Without the dump flag this is a lookup of one exact socket, not a listing.
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = 1;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = k_states;
  // Source and destination are swapped against our view: for a client on port 50000 and a server
  // on 4000, the source port is 50000. The values are already in network byte order and are copied
  // unconverted.
  message.request.id.idiag_sport = peer.sin_port;
  message.request.id.idiag_dport = local.sin_port;
  message.request.id.idiag_src[0] = peer.sin_addr.s_addr;
  message.request.id.idiag_dst[0] = local.sin_addr.s_addr;
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::expected<uid_t, PeerMissing> owner = std::unexpected(PeerMissing::unknown);
  if (::sendto(nl, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof message)) {
    alignas(nlmsghdr) std::array<char, 8192> reply{};
    const ssize_t n = ::recv(nl, reply.data(), reply.size(), 0);
    // One answer is asked for: the first message is it, or an error.
    const auto* h = reinterpret_cast<const nlmsghdr*>(reply.data());
    constexpr std::size_t needed = NLMSG_LENGTH(sizeof(inet_diag_msg));
    // The lengths are checked against both the structure and the bytes received before a field is
    // read; a failed `recv` gives -1 and fails here too.
    if (n >= static_cast<ssize_t>(needed) && h->nlmsg_type == SOCK_DIAG_BY_FAMILY && h->nlmsg_len >= needed &&
        h->nlmsg_len <= static_cast<std::size_t>(n)) {
      const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (m->idiag_family == AF_INET && m->id.idiag_sport == peer.sin_port &&
          m->id.idiag_dport == local.sin_port && m->id.idiag_src[0] == peer.sin_addr.s_addr &&
          m->id.idiag_dst[0] == local.sin_addr.s_addr) {
        // `idiag_state` is a state's number, so the mask is shifted by it to test its bit. In a
        // state outside the mask the reported uid is not used.
        if ((k_states >> m->idiag_state) & 1u)
          owner = m->idiag_uid;
        else
          owner = std::unexpected(PeerMissing::closed);
      }
    } else if (n >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))) && h->nlmsg_type == NLMSG_ERROR &&
               h->nlmsg_len <= static_cast<std::size_t>(n)) {
      // No such socket: it went away between the accept and the lookup.
      if (static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error == -ENOENT)
        owner = std::unexpected(PeerMissing::closed);
    }
  }
  ::close(nl);
  return owner;
}

std::size_t drain_input(int fd, const DrainLimits& limits) {
  // Fixed once, so a client that keeps trickling bytes does not extend it.
  const auto deadline = std::chrono::steady_clock::now() + limits.time;
  std::array<char, 16 * 1024> sink{};
  std::size_t dropped = 0;
  while (dropped < limits.bytes) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // A time already past becomes 0, which still reports input that has arrived; this is how a
    // limit of 0 ms takes what is there without waiting.
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    // The size is cut so that the total never exceeds the limit: with 20000 bytes allowed, a full
    // 16384 is followed by at most 3616.
    const ssize_t n = ::recv(fd, sink.data(), std::min(sink.size(), limits.bytes - dropped), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    dropped += static_cast<std::size_t>(n);
  }
  return dropped;
}

// Takes over `fd`, which must not be used afterwards.
void close_after_answer(int fd, const DrainLimits& limits) {
  // The client sees our end of stream after the answer, and what it still sends is read rather
  // than left to turn the close into a reset.
  ::shutdown(fd, SHUT_WR);
  (void)drain_input(fd, limits);
  ::close(fd);
}

// Returns a receiver in every case; a missing port tells the caller that no server is running.
// `wake` is called from the connection threads, possibly from several at once.
Started start(std::uint16_t port, std::function<void()> wake, const StartOptions& options) {
  // A client that goes away must not end the process on the next write.
  ::signal(SIGPIPE, SIG_IGN);
  auto [sender, receiver] = app_ui::control::make_queue();
  std::expected<Listener, std::string> listener = bind_listener(port);
  if (!listener) {
    std::fprintf(stderr, "vellumtrove: control server failed to bind 127.0.0.1:%u: %s\n", port,
                 listener.error().c_str());
    return {std::move(receiver), std::nullopt};
  }
  // Without a given owner, clients must run under this process's effective uid.
  auto server = std::make_shared<Server>(std::move(sender), std::move(wake), options.timeout,
                                         options.owner.value_or(::geteuid()), options.drain);
  try {
    // From here on the listener belongs to the accept thread; it is closed below only if that
    // thread could not be started.
    std::thread([server, fd = listener->fd] { engine::guard::contain_worker([&] { accept_loop(server, fd); }, {}); })
        .detach();
  } catch (const std::system_error& e) {
    ::close(listener->fd);
    std::fprintf(stderr, "vellumtrove: control server failed to bind 127.0.0.1:%u: %s\n", port, e.what());
    return {std::move(receiver), std::nullopt};
  }
  std::fprintf(stderr, "vellumtrove: control server listening on 127.0.0.1:%u\n", port);
  return {std::move(receiver), listener->port};
}

}  // namespace vt::shell::control_server
