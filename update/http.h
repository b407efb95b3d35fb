#pragma once
// The update service's HTTPS layer: small text answers (a release's checksum list) and release
// files downloaded into a part file that resumes across attempts, pauses and restarts, and becomes
// the destination only once its SHA-256 matches the published one. Plain HTTP is spoken only to
// this machine; every URL shown or logged has its user part and query removed.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "update/proxy.h"

namespace vt::update::http {

/// What one write of a body may hand over at most.
inline constexpr std::size_t k_read_buffer = std::size_t{256} << 10;
/// The ceiling of a download whose size nobody names.
inline constexpr std::uint64_t k_no_total_ceiling = std::uint64_t{16} << 30;
/// The largest text answer; one byte more is read to tell a larger one.
inline constexpr std::size_t k_text_ceiling = std::size_t{4} << 20;
/// Consecutive attempts without progress before a download pauses.
inline constexpr int k_attempts_without_progress = 8;
inline constexpr std::chrono::seconds k_longest_wait{30};
inline constexpr std::chrono::milliseconds k_stop_poll{100};
inline constexpr int k_max_redirects = 10;
inline constexpr std::chrono::seconds k_text_timeout{20}, k_direct_text_connect{5}, k_download_connect{20},
    k_head_timeout{60}, k_body_timeout{300};
/// Debian's bundle of trusted certificate authorities.
inline constexpr std::string_view k_ca_bundle = "/etc/ssl/certs/ca-certificates.crt";

/// One progress report.
struct Transfer {
  /// Made before a wait for the next attempt.
  bool waiting = false;
  /// Bytes of the file on disk so far.
  std::uint64_t bytes = 0;
  /// Bytes expected; 0 when no total is given.
  std::uint64_t total = 0;
  friend bool operator==(const Transfer&, const Transfer&) = default;
};

/// Pause and cancel requests, written by the caller from any thread.
class Stop {
 public:
  void go_on() noexcept { state_.store(0); }
  void pause() noexcept { state_.store(1); }
  void cancel() noexcept { state_.store(2); }
  /// "paused", "cancelled", or none.
  [[nodiscard]] std::optional<std::string_view> check() const noexcept;

 private:
  std::atomic<std::uint8_t> state_{0};
};

/// Plain HTTP to "localhost", "127.0.0.1" or "[::1]" with an explicit port.
[[nodiscard]] bool is_loopback(std::string_view url);
/// The text after "://" up to the next "/", "?" or "#", without a user part; the whole URL when it
/// holds no "://". For messages only.
[[nodiscard]] std::string host(std::string_view url);
/// The URL without its user part, query and fragment: what messages and logs show.
[[nodiscard]] std::string shown(std::string_view url);
/// "<dest>.<size>.part" beside `dest`.
[[nodiscard]] std::filesystem::path part_path(const std::filesystem::path& dest, std::uint64_t size);
/// A text answer's body (at most `k_text_ceiling` + 1 bytes of it), or why it is none.
[[nodiscard]] std::expected<std::string, std::string> read_text_capped(std::string body);

/// A partial answer's "Content-Range": where it starts and the whole's size (none for "*").
struct ContentRange {
  std::uint64_t start = 0;
  std::optional<std::uint64_t> total;
  friend bool operator==(const ContentRange&, const ContentRange&) = default;
};
[[nodiscard]] std::optional<ContentRange> parse_content_range(std::string_view value);
/// A "Content-Length" that names a total: a decimal other than 0.
[[nodiscard]] std::optional<std::uint64_t> parse_content_length(std::string_view value);
/// Printable ASCII, spaces and tabs only.
[[nodiscard]] bool is_header_text(std::string_view value);

/// What only tests change.
struct TestHook {
  /// Trusted in place of the system's bundle.
  std::string ca_file;
  /// One second of the retry waits and of the response head's and body's time limits.
  std::chrono::milliseconds second{1000};
};

/// The HTTP clients of one update check or one installation; used by one thread at a time.
class Http {
 public:
  using Progress = std::function<void(const Transfer&)>;

  /// Picks the proxy and configures the four clients; makes no request. `user_agent` is
  /// "<application>/Update".
  [[nodiscard]] static std::expected<Http, std::string> create(std::string user_agent,
                                                              const TestHook* hook = nullptr);
  Http(Http&&) noexcept;
  Http& operator=(Http&&) noexcept;
  ~Http();

  /// One GET: the text, none for a 404, or an error text.
  [[nodiscard]] std::expected<std::optional<std::string>, std::string> get_text(std::string_view url);
  /// `url` to `dest` through "<dest>.<size>.part", verified against `sha256`; a stop answers
  /// exactly "paused" or "cancelled".
  [[nodiscard]] std::expected<void, std::string> download(std::string_view url, const std::filesystem::path& dest,
                                                          std::uint64_t size, std::string_view sha256,
                                                          const Stop& stop, const Progress& progress);
  /// The proxy the proxied clients use.
  [[nodiscard]] const std::optional<proxy::Proxy>& chosen_proxy() const;

 private:
  struct Clients;
  explicit Http(std::unique_ptr<Clients> clients);
  std::unique_ptr<Clients> clients_;
};

}  // namespace vt::update::http
