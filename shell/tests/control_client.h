#pragma once
// A client of the control channel for the tests and the benchmarks: one loopback connection,
// one request line out and its answer line back.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt::shell::testing {

/// Whether the connected socket's own address is its peer's. Connecting to a loopback port nobody
/// listens on yet can pick that very port as the source and connect the socket to itself (TCP's
/// simultaneous open), when the test then reads its own requests back as answers.
inline bool connected_to_itself(int fd) {
  sockaddr_in self{}, peer{};
  socklen_t n = sizeof self, m = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &n) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &m) != 0)
    return false;
  return self.sin_port == peer.sin_port && self.sin_addr.s_addr == peer.sin_addr.s_addr;
}

/// A connected socket to 127.0.0.1:`port` without Nagle's delay; -1 on failure (a socket connected
/// to itself included: the caller asks again once the program listens).
inline int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || connected_to_itself(fd)) {
    ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

class LineClient {
 public:
  explicit LineClient(std::uint16_t port) : fd_(connect_to(port)) {}
  ~LineClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  [[nodiscard]] bool connected() const { return fd_ >= 0; }
  /// Sends the line (a line feed is added); false when the connection failed.
  bool send(std::string_view line) {
    std::string framed(line);
    framed.push_back('\n');
    std::size_t done = 0;
    while (done < framed.size()) {
      const ssize_t n = ::send(fd_, framed.data() + done, framed.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  /// The next answer line without its line feed; none at the end of the stream.
  std::optional<std::string> receive() {
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      char chunk[65536];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  std::optional<std::string> request(std::string_view line) {
    if (!send(line)) return std::nullopt;
    return receive();
  }

 private:
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace vt::shell::testing
