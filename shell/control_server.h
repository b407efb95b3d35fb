#pragma once
// The control channel: a TCP server on 127.0.0.1 that reads one JSON request per line, hands each
// to the interface thread through the control queue, waits for the answer and writes it back as
// one compact JSON line with the request's "id".
//
// Only the user's own programs are served: every connection is looked up by its address pair in
// the kernel's socket table (a client that has already shut its writing side counts, as the
// one-shot "send, shut, read" scripts do), and one whose owner is not this process's user is
// refused with k_refused; one that closed before the lookup, or cannot be looked up, with its own
// text. A refused or ended connection is shut for writing and its input drained briefly before it
// is closed, so that the client reads the last answer instead of a reset. At most 16 connections are served
// at once; a line holds at most 4,194,304 bytes before its line feed. A request unanswered after the timeout
// gets
// {"error":"timeout"} but is not withdrawn: the interface may still carry it out.
//
// The server has no stop: its threads are detached and share state on the heap, which they own,
// so nothing of it is destroyed while the process exits.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app-ui/app/control/request.h"
#include "base/json.h"

namespace vt::shell::control_server {

inline constexpr std::size_t k_max_line = 4'194'304;
inline constexpr int k_max_connections = 16;
inline constexpr std::chrono::milliseconds k_answer_timeout = std::chrono::seconds(60);
/// The pause after a failed accept, so that running out of descriptors does not spin a core.
inline constexpr std::chrono::milliseconds k_accept_retry = std::chrono::milliseconds(100);
inline constexpr std::string_view k_default_port_text = "7984";
inline constexpr std::string_view k_refused =
    R"({"error":"control connection refused: the client belongs to another user","ok":false})";
inline constexpr std::string_view k_closed_early =
    R"({"error":"control connection refused: the client closed before it could be identified","ok":false})";
inline constexpr std::string_view k_unidentified =
    R"({"error":"control connection refused: the client could not be identified","ok":false})";
inline constexpr std::string_view k_too_many = R"({"error":"too many control connections","ok":false})";

struct ParsedRequest {
  std::string method;
  base::json::Value id;
  base::json::Value params;
};
/// A blank line: no answer.
struct Skip {};
struct ParseError {
  std::string message;
};
using ParsedLine = std::variant<ParsedRequest, Skip, ParseError>;

/// Reads one request line (without its line feed): strict UTF-8, then Unicode white space trimmed
/// at both ends (nothing left: Skip), then one JSON object with a string "method". Nesting deeper
/// than the JSON reader's limit is bad JSON. Never throws.
[[nodiscard]] ParsedLine parse_line(std::string_view bytes);

/// The port a text names: a decimal number from 0 to 65535 after trimming, with at most one "+"
/// before it. Otherwise logs "{source}: {text in quotes} is not a port number; the control channel
/// is off" and gives none; no text gives none silently.
[[nodiscard]] std::optional<std::uint16_t> control_port_from(std::string_view source,
                                                             std::optional<std::string_view> text);

/// Reads into the buffer: the bytes read, 0 at the end of the stream, or the system's error text.
using Read = std::function<std::expected<std::size_t, std::string>(std::span<char>)>;
/// Writes all of the bytes; false on failure.
using Write = std::function<bool(std::string_view)>;

struct ServeOptions {
  std::chrono::milliseconds timeout = k_answer_timeout;
  std::uint64_t connection = 0;
};

/// The request loop of one connection: frames lines, answers each request in order and returns
/// at the end of the stream, after a protocol error (answered without "id"), a failed write or
/// when the queue's receiver is gone. Calls `wake` after queueing each request.
void serve_lines(const Read& read, const Write& write, const app_ui::control::ControlSender& sender,
                 const std::function<void()>& wake, const ServeOptions& options = {});

/// A listening socket on 127.0.0.1 (close-on-exec, address reuse) and the port it is bound to;
/// or the system's error text.
struct Listener {
  int fd = -1;
  std::uint16_t port = 0;
};
[[nodiscard]] std::expected<Listener, std::string> bind_listener(std::uint16_t port);

/// Why a connection's client has no owner.
enum class PeerMissing : std::uint8_t {
  /// The kernel holds no socket at the other end: the client closed (or was reset) first.
  closed,
  /// Not a loopback TCP connection, or the socket table could not be asked.
  unknown,
};
/// The user owning the other end of a connected loopback socket, found by the exact address pair
/// among TCP sockets that are established or have sent their end of stream (FIN_WAIT1, FIN_WAIT2).
[[nodiscard]] std::expected<uid_t, PeerMissing> peer_uid(int fd);

/// How long and how much a closing connection still reads of what the client sends.
struct DrainLimits {
  std::chrono::milliseconds time = std::chrono::milliseconds(500);
  std::size_t bytes = std::size_t{1} << 20;
};
/// Reads and drops the client's bytes until its end of stream, `limits.bytes` or `limits.time`,
/// whichever comes first; the bytes dropped. Closing a socket with bytes unread resets the
/// connection, and a reset makes the client's system drop the answer it has not read yet.
std::size_t drain_input(int fd, const DrainLimits& limits);
/// Shuts the writing side, drains the input (`drain_input`) and closes: how every connection ends.
void close_after_answer(int fd, const DrainLimits& limits);

struct StartOptions {
  std::chrono::milliseconds timeout = k_answer_timeout;
  DrainLimits drain;
  /// The user a client must belong to; this process's effective user unless a test says otherwise.
  std::optional<uid_t> owner;
};

/// What `start` did: the queue's receiving end, and the bound port (none when binding failed).
struct Started {
  app_ui::control::ControlReceiver receiver;
  std::optional<std::uint16_t> port;
};

/// Binds 127.0.0.1:`port`, reports "vellumtrove: control server listening on 127.0.0.1:{}" (or
/// "vellumtrove: control server failed to bind 127.0.0.1:{}: {}") on standard error and starts the
/// listener. Never fails: without a listener the receiver never yields. Ignores SIGPIPE.
Started start(std::uint16_t port, std::function<void()> wake, const StartOptions& options = {});

}  // namespace vt::shell::control_server
