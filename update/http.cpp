/*
 * Fetches update texts and files with libcurl. One set of four curl handles, split by text or
 * download and by proxied or loopback, is configured in create() and reused for later requests.
 * Each request pairs a handle with an Exchange, whose callbacks parse the head, take the body,
 * watch the clock and the stop flag, and can end the transfer early. A download runs as a loop of
 * attempts that append to a part file on disk; each attempt reports whether to verify, give up or
 * retry. The length of the part file carries progress between attempts and calls, and only a part
 * file that passes the checksum is renamed to the destination.
 */
#include "update/http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <thread>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/log.h"
#include "base/utf8.h"
#include "update/release.h"
#include "update/text_internal.h"

namespace vt::update::http {
// Named rather than anonymous: `Http::Clients` holds these types.
namespace transfer {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view k_target = "vellumtrove_update::http";
constexpr std::string_view k_no_checksum =
    "the release publishes no valid checksum for this file, so it wasn't downloaded";
constexpr std::string_view k_mismatch = "the download doesn't match its published checksum, so it wasn't installed";

// An empty string passes, so the caller checks the length as well.
bool is_hex(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return base::ascii_hex_value(c) >= 0; });
}

std::string_view trim_header(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

/// Plain HTTP only to this machine; everything else over HTTPS.
bool allowed(std::string_view url) {
  return base::ascii_istarts_with(url, "https://") || is_loopback(url);
}

// Names the host alone, so a path or query never reaches the message.
std::string refused(std::string_view url) { return fmt::format("only HTTPS downloads are allowed: {}", host(url)); }

std::string save_error(int error) { return fmt::format("couldn't save the download ({})", std::strerror(error)); }

void warn(std::string message) { base::log(base::LogLevel::warn, k_target, message); }

// Lives in a function-local static in create(), so curl's global setup runs once, before the first
// handle is used, even when several threads call create().
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Owns one descriptor, with -1 for none. Copying is deleted because two owners would close the
// same number twice, and by then it could belong to another file.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // Closes the held descriptor before adopting the new one. A failed open's -1 may be passed in;
  // callers then test fd < 0.
  void take(int f) {
    reset();
    fd = f;
  }
};

// curl doesn't copy the list it is given, so this object must outlive the transfer that uses it.
struct HeaderList {
  curl_slist* list = nullptr;
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

/// One request's view of the answers: the header state starts again at every status line, so a
/// redirect's head never counts as the answer's.
struct Exchange {
  long status = 0;
  // Names are stored in lower case, in order of arrival.
  std::vector<std::pair<std::string, std::string>> headers;
  bool in_body = false;
  bool head_seen = false;
  Clock::time_point head_from = Clock::now(), body_from{};
  /// Zero: no limit of ours (the client's own whole-call limit applies).
  Clock::duration head_limit{}, body_limit{};
  // Null for text requests, which can't be paused or cancelled and end by curl's own timeout.
  const Stop* stop = nullptr;
  /// Why a callback of ours ended the transfer.
  std::optional<std::string> abort_reason;
  // Views a string literal from Stop::check(), so it stays valid after the transfer.
  std::optional<std::string_view> stopped;
  /// The last redirect's target, for the message when the client refuses to follow it.
  std::optional<std::string> redirect_to;
  std::function<bool()> on_head;
  std::function<std::size_t(const char*, std::size_t)> on_body;

  // The name must be given in lower case. When a header is repeated, the first one wins.
  [[nodiscard]] const std::string* header(std::string_view name) const {
    const auto it = std::ranges::find(headers, name, &std::pair<std::string, std::string>::first);
    return it == headers.end() ? nullptr : &it->second;
  }
};

// curl calls this once per header line and aborts the transfer when the return value differs from
// the byte count, so ignored lines still return n and 0 is the deliberate abort.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  const std::string_view line = trim_header(std::string_view(data, n));
  if (line.starts_with("HTTP/")) {
    x.headers.clear();
    x.in_body = false;
    // Takes the three characters after the first space: "HTTP/1.1 206 Partial Content" gives 206,
    // and "HTTP/2 200" gives 200. A code that doesn't parse leaves 0, which matches none of the
    // handled statuses.
    const std::size_t sp = line.find(' ');
    x.status = 0;
    if (sp != std::string_view::npos) {
      const auto code = detail::decimal(line.substr(sp + 1, 3), 999);
      x.status = code ? static_cast<long>(*code) : 0;
    }
    return n;
  }
  if (line.empty()) {
    // A blank line ends a head. A 3xx with a Location is a step on the way, so on_head isn't
    // called and the head clock restarts for the next hop; a 3xx without one, such as a 304,
    // counts as the answer.
    const bool redirect = x.status / 100 == 3 && x.header("location") != nullptr;
    if (redirect) {
      x.redirect_to = *x.header("location");
      x.head_from = Clock::now();
      return n;
    }
    x.head_seen = true;
    x.in_body = true;
    x.body_from = Clock::now();
    // Runs before any body byte arrives, so the download can reject the answer or open its file
    // first. Returning 0 makes curl stop with a write error.
    if (x.on_head && !x.on_head()) return 0;
    return n;
  }
  if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string name = base::ascii_lowered(line.substr(0, colon));
    x.headers.emplace_back(std::move(name), std::string(trim_header(line.substr(colon + 1))));
  }
  return n;
}

std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  // The assignment inside the condition is intended: it keeps the reason of the stop for the
  // caller while ending the transfer.
  if (x.stop != nullptr && (x.stopped = x.stop->check())) return 0;
  return x.on_body ? x.on_body(data, size * count) : 0;
}

// curl calls this regularly even when no data flows, so a stop or a time limit takes effect on a
// stalled connection too. A nonzero return aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& x = *static_cast<Exchange*>(user);
  if (x.stop != nullptr && (x.stopped = x.stop->check())) return 1;
  // Text requests leave both limits at zero, and testing head_limit alone covers the pair because
  // attempt() sets them together.
  if (x.head_limit == Clock::duration::zero()) return 0;
  const auto now = Clock::now();
  if (!x.in_body && now - x.head_from > x.head_limit) {
    x.abort_reason = fmt::format("no answer within {} seconds", k_head_timeout.count());
    return 1;
  }
  if (x.in_body && now - x.body_from > x.body_limit) {
    x.abort_reason = fmt::format("the transfer took longer than {} seconds", k_body_timeout.count());
    return 1;
  }
  return 0;
}

// Owns one curl handle and the buffer curl writes its error text into. curl keeps the address of
// that buffer, so an Easy must not move once configured; the deleted copy operations also rule out
// moving.
struct Easy {
  CURL* h = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  Easy() : h(curl_easy_init()) {}
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;
  ~Easy() { curl_easy_cleanup(h); }

  /// The client's own words for a failed transfer.
  [[nodiscard]] std::string reason(CURLcode rc) const {
    return error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(rc));
  }

  /// One GET with `x` watching it; the headers say "identity" and, when given, the range.
  CURLcode perform(std::string_view url, Exchange& x, std::uint64_t range_from) {
    HeaderList headers;
    // Asks for unencoded bytes, because file offsets, sizes and the checksum all refer to the file
    // itself.
    headers.add("Accept-Encoding: identity");
    // With 500 bytes on disk this sends "bytes=500-", which means from the 501st byte to the end.
    // At 0 no range is sent and a plain 200 is expected.
    if (range_from > 0) headers.add(fmt::format("Range: bytes={}-", range_from));
    const std::string u(url);
    // Clears the last request's text, so that reason() can't report an old failure for a new one.
    error[0] = '\0';
    curl_easy_setopt(h, CURLOPT_URL, u.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &x);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    x.head_from = Clock::now();
    const CURLcode rc = curl_easy_perform(h);
    // The list is freed when this function returns, so the handle must let go of it first.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    return rc;
  }
};

enum class Role : std::uint8_t { text, download };

/// How one attempt of a download ended.
struct Attempt {
  // "verify" means the part file may be complete and its checksum decides, "end" gives up with the
  // text, and "retry" goes round again after a wait.
  enum class Kind : std::uint8_t { verify, end, retry } kind = Kind::retry;
  std::string text;
  // True when the attempt added bytes to the part file; the retry counter then starts over.
  bool progressed = false;
  static Attempt verify() { return {Kind::verify, {}, false}; }
  static Attempt end(std::string t) { return {Kind::end, std::move(t), false}; }
  static Attempt retry(std::string t, bool progressed = false) { return {Kind::retry, std::move(t), progressed}; }
};

// write() may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// where it got to. On failure errno is left for the caller's message.
bool write_all(int fd, const char* data, std::size_t len) {
  while (len > 0) {
    const ssize_t w = ::write(fd, data, len);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    len -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace transfer

using namespace transfer;

std::optional<std::string_view> Stop::check() const noexcept {
  switch (state_.load()) {
    case 1: return "paused";
    case 2: return "cancelled";
    default: return std::nullopt;
  }
}

bool is_loopback(std::string_view url) {
  // 1. Plain HTTP, exact bytes.
  if (!url.starts_with("http://")) return false;
  url.remove_prefix(7);
  // 2. The authority.
  const std::string_view authority = url.substr(0, url.find_first_of("/?#"));
  // 3. Host and port at the last ":".
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = authority.substr(0, colon);
  // 4. One of the three names and a port.
  if (name != "localhost" && name != "127.0.0.1" && name != "[::1]") return false;
  return detail::decimal(authority.substr(colon + 1), 65535).has_value();
}

std::string host(std::string_view url) {
  const std::size_t sep = url.find("://");
  if (sep == std::string_view::npos) return shown(url);
  std::string_view rest = url.substr(sep + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  return std::string(rest);
}

std::string shown(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const std::size_t sep = url.find("://");
  if (sep == std::string_view::npos) return std::string(url);
  const std::string_view rest = url.substr(sep + 3);
  const std::size_t end = std::min(rest.find('/'), rest.size());
  const std::size_t at = rest.substr(0, end).rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, sep + 3)) + std::string(rest.substr(at + 1));
}

// A dest of "app.deb" with size 1000 gives "app.deb.1000.part". With the size in the name, a part
// file left from a release of another size isn't resumed by mistake. The += appends to the file
// name, where /= would add a directory level.
fs::path part_path(const fs::path& dest, std::uint64_t size) {
  fs::path p = dest;
  p += fmt::format(".{}.part", size);
  return p;
}

// Expects a body cut off at one byte over the ceiling; that extra byte is what tells "too large"
// from "exactly full".
std::expected<std::string, std::string> read_text_capped(std::string body) {
  if (body.size() > k_text_ceiling) return std::unexpected(fmt::format("the answer is larger than {} bytes", k_text_ceiling));
  if (!base::utf8::is_valid(body)) return std::unexpected(std::string("the answer is not UTF-8 text"));
  return body;
}

bool is_header_text(std::string_view value) {
  // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7F.
  return std::ranges::all_of(value, [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); });
}

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
  if (!is_header_text(value)) return std::nullopt;
  const auto n = detail::decimal(trim_header(value), UINT64_MAX);
  // Zero stands for "no total known" in all the size arithmetic here, so a length of 0 is treated
  // as if none had been given.
  if (!n || *n == 0) return std::nullopt;
  return n;
}

std::optional<ContentRange> parse_content_range(std::string_view value) {
  if (!is_header_text(value)) return std::nullopt;
  value = trim_header(value);
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view range = value.substr(0, slash);
  const std::size_t dash = range.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto start = detail::decimal(trim_header(range.substr(0, dash)), UINT64_MAX);
  if (!start) return std::nullopt;
  const std::string_view total = trim_header(value.substr(slash + 1));
  if (total == "*") return ContentRange{*start, std::nullopt};
  const auto whole = detail::decimal(total, UINT64_MAX);
  if (!whole) return std::nullopt;
  return ContentRange{*start, *whole};
}

// Http holds this through a pointer, so moving an Http leaves the handles and their error buffers
// at the same addresses.
struct Http::Clients {
  std::optional<proxy::Proxy> proxy;
  std::string user_agent, ca_file, proxy_url, no_proxy;
  // The length of one second for waits and time limits; tests shorten it.
  std::chrono::milliseconds second{1000};
  Easy text_proxied, text_direct, download_proxied, download_direct;

  // Sets what stays the same for every request of a handle. The error buffer is the one thing here
  // that curl refers to rather than copies.
  void configure(Easy& e, bool direct, Role role) {
    CURL* h = e.h;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, e.error);
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(k_max_redirects));
    // Plain HTTP only for the loopback clients, and never after a redirect.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, direct ? "http,https" : "https");
    // Holds for the loopback clients too: a redirect to plain HTTP fails with
    // CURLE_UNSUPPORTED_PROTOCOL, which the callers turn into the "only HTTPS" message.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str());
    // Clears any built-in certificate directory, so that ca_file alone decides which authorities
    // count.
    curl_easy_setopt(h, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // An explicit proxy, or an explicit none, so that the client never reads the variables itself.
    if (!direct && proxy) {
      curl_easy_setopt(h, CURLOPT_PROXY, proxy_url.c_str());
      curl_easy_setopt(h, CURLOPT_NOPROXY, no_proxy.c_str());
      curl_easy_setopt(h, CURLOPT_PROXY_CAINFO, ca_file.c_str());
      curl_easy_setopt(h, CURLOPT_PROXY_CAPATH, static_cast<char*>(nullptr));
      if (proxy->user) curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxy->user->c_str());
      if (proxy->password) curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxy->password->c_str());
    } else {
      curl_easy_setopt(h, CURLOPT_PROXY, "");
      curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    }
    // A tunnel's own answer is no answer of the server's.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (role == Role::text) {
      // Covers the whole call, from connecting through redirects to the last byte. Downloads have
      // no such limit; on_progress keeps separate ones for their head and body.
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(k_text_timeout).count()));
      if (direct)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::chrono::milliseconds(k_direct_text_connect).count()));
    } else {
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(std::chrono::milliseconds(k_download_connect).count()));
      curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(k_read_buffer));
    }
  }

  // Three outcomes: a text, an empty optional for a 404, and an error. Callers must tell "not
  // there" from "couldn't ask".
  std::expected<std::optional<std::string>, std::string> get_text(std::string_view url) {
    if (!allowed(url)) return std::unexpected(refused(url));
    Easy& e = is_loopback(url) ? text_direct : text_proxied;
    std::string body;
    bool over = false;
    Exchange x;
    x.on_body = [&](const char* data, std::size_t len) -> std::size_t {
      // The body may grow to one byte over the ceiling, 4194305 bytes. With 4194300 held, room is
      // 5, so a chunk of 8 adds 5 bytes, sets over and aborts.
      const std::size_t room = k_text_ceiling + 1 - body.size();
      body.append(data, std::min(room, len));
      if (len > room) {
        over = true;
        return 0;
      }
      return len;
    };
    const CURLcode rc = e.perform(url, x, 0);
    // An abort for size is this function's own doing, so it isn't reported as a network error;
    // with a 200, read_text_capped() then rejects the oversized body.
    if (rc != CURLE_OK && !over) {
      if (rc == CURLE_UNSUPPORTED_PROTOCOL) return std::unexpected(refused(x.redirect_to ? *x.redirect_to : std::string(url)));
      // The status is known before the head is complete, so head_seen is needed too: only then did
      // the server really answer and the body break off.
      if (x.head_seen && x.status == 200) return std::unexpected(fmt::format("unreadable answer ({})", e.reason(rc)));
      return std::unexpected(fmt::format("couldn't reach {} ({})", host(url), e.reason(rc)));
    }
    if (x.status == 200) {
      auto text = read_text_capped(std::move(body));
      if (!text) return std::unexpected(fmt::format("unreadable answer ({})", text.error()));
      return std::optional<std::string>(std::move(*text));
    }
    if (x.status == 404) return std::optional<std::string>();
    return std::unexpected(fmt::format("{} answered HTTP {}", host(url), x.status));
  }

  // Makes one request and writes what arrives to the part file. `have` must be the part file's
  // current length, and `size` is 0 when the release names none. The callbacks record their
  // verdict in `decided`, which is read after curl returns.
  Attempt attempt(std::string_view url, const fs::path& part, std::uint64_t have, std::uint64_t size,
                  const Stop& stop, const Progress& progress) {
    Easy& e = is_loopback(url) ? download_direct : download_proxied;
    Fd file;
    std::uint64_t count = 0, start_count = 0, total = 0, ceiling = k_no_total_ceiling;
    std::optional<Attempt> decided;
    Exchange x;
    x.stop = &stop;
    // libcurl has no limit on the head or the body alone: the progress callback keeps both.
    x.head_limit = second * k_head_timeout.count();
    x.body_limit = second * k_body_timeout.count();
    x.on_head = [&]() -> bool {
      std::uint64_t range_start = 0;
      bool partial = false;
      switch (x.status) {
        case 200: {
          const std::string* length = x.header("content-length");
          const auto named = length != nullptr ? parse_content_length(*length) : std::nullopt;
          // A size that contradicts the release ends the download at once instead of using up
          // retries. When either side names no size there is nothing to compare.
          if (named && size != 0 && *named != size) {
            decided = Attempt::end(fmt::format("the server offered {} bytes, but the release lists {}", *named, size));
            return false;
          }
          total = named ? *named : size;
          break;
        }
        case 206: {
          const std::string* value = x.header("content-range");
          const auto range = value != nullptr ? parse_content_range(*value) : std::nullopt;
          if (!range) {
            decided = Attempt::retry("the server sent an unreadable partial response");
            return false;
          }
          // A total of "*" falls back to the release's size, which may itself be 0.
          total = range->total ? *range->total : size;
          if (size != 0 && total != size) {
            decided = Attempt::end(fmt::format("the server offered {} bytes, but the release lists {}", total, size));
            return false;
          }
          range_start = range->start;
          partial = true;
          break;
        }
        case 401:
        case 403: decided = Attempt::retry(fmt::format("the server refused the download (HTTP {})", x.status)); return false;
        case 404:
        case 410: decided = Attempt::end("the file is no longer on the release page"); return false;
        case 416:
          // The range began at or past the file's end, so the part file may already be whole. This
          // matters when size is 0, because the loop in download() can't tell by length that the
          // file is complete.
          if (have > 0) {
            decided = Attempt::verify();
            return false;
          }
          [[fallthrough]];
        default: decided = Attempt::retry(fmt::format("HTTP {}", x.status)); return false;
      }
      if (const std::string* enc = x.header("content-encoding"); enc != nullptr && is_header_text(*enc)) {
        if (!base::ascii_iequal(*enc, "identity")) {
          decided = Attempt::end(fmt::format("unexpected Content-Encoding '{}' on binary artifact download", *enc));
          return false;
        }
      }
      // From here on count must not exceed ceiling, since on_body subtracts the two as unsigned
      // numbers; the check of `have` below keeps that true for a resumed file.
      ceiling = total != 0 ? total : k_no_total_ceiling;
      // A partial answer from neither the part file's end nor byte 0 cannot be placed: the part
      // file starts again and the next attempt asks for the whole.
      if (partial && range_start != have && range_start != 0) {
        if (::unlink(part.c_str()) != 0 && errno != ENOENT) {
          decided = Attempt::end(save_error(errno));
          return false;
        }
        decided = Attempt::retry(fmt::format("the server answered from byte {} instead of {}", range_start, have));
        return false;
      }
      if (partial && range_start == have) {
        if (have > ceiling) {
          decided = Attempt::end(fmt::format("the download exceeds the permitted size of {} bytes", ceiling));
          return false;
        }
        // O_APPEND puts new bytes after the existing ones, and O_NOFOLLOW makes the open fail if
        // the path is a symbolic link.
        file.take(::open(part.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
        count = have;
      } else {
        // A 200, or a 206 from byte 0, starts the file again.
        if (::unlink(part.c_str()) != 0 && errno != ENOENT) {
          decided = Attempt::end(save_error(errno));
          return false;
        }
        // O_EXCL after the unlink guarantees a newly created file: if something else takes the
        // name in between, the open fails rather than writing into it.
        file.take(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        count = 0;
      }
      if (file.fd < 0) {
        decided = Attempt::end(save_error(errno));
        return false;
      }
      // Remembers where this attempt began, to tell later whether it added anything.
      start_count = count;
      progress(Transfer{false, count, total});
      return true;
    };
    x.on_body = [&](const char* data, std::size_t len) -> std::size_t {
      if (len > k_read_buffer) {
        decided = Attempt::end("read past the buffer");
        return 0;
      }
      // Written as a subtraction so that it can't overflow. With a ceiling of 1000 and a count of
      // 900, a chunk of 100 fits and one of 101 ends the download before any of it is written.
      if (len > ceiling - count) {
        decided = Attempt::end(fmt::format("the server sent more than the permitted size of {} bytes", ceiling));
        return 0;
      }
      if (!write_all(file.fd, data, len)) {
        decided = Attempt::end(fmt::format("couldn't save the download ({}). Is the disk full?", std::strerror(errno)));
        return 0;
      }
      count += len;
      progress(Transfer{false, count, total});
      return len;
    };
    const CURLcode rc = e.perform(url, x, have);
    // The order matters: a callback's abort also shows up as a curl error, so the stop and the
    // recorded verdict must be read before rc.
    if (x.stopped) return Attempt::end(std::string(*x.stopped));
    if (decided) return *decided;
    if (rc != CURLE_OK) {
      if (rc == CURLE_UNSUPPORTED_PROTOCOL) return Attempt::end(refused(x.redirect_to ? *x.redirect_to : std::string(url)));
      const std::string why = x.abort_reason ? *x.abort_reason : e.reason(rc);
      // No open file means that no answer was accepted, so there is nothing to sync and no
      // progress to claim.
      if (file.fd < 0) return Attempt::retry(fmt::format("couldn't connect: {}", why));
      ::fdatasync(file.fd);
      return Attempt::retry(fmt::format("the connection dropped: {}", why), count > start_count);
    }
    if (file.fd < 0) return Attempt::retry("couldn't connect: no answer");
    if (::fsync(file.fd) != 0) return Attempt::end(save_error(errno));
    file.reset();
    // curl reports success when a body without a stated length simply ends, so the count is
    // compared with the known total.
    if (total != 0 && count < total)
      return Attempt::retry(fmt::format("the connection closed early ({} of {} bytes)", count, total),
                            count > start_count);
    return Attempt::verify();
  }

  /// A stop, or the end of a wait of `seconds`.
  std::optional<std::string_view> wait(int seconds, const Stop& stop) const {
    const auto until = Clock::now() + second * seconds;
    // The poll interval shrinks with the test second: 100 ms for a real second, 2 ms for one of 20
    // ms, and never below 1 ms.
    const auto poll = std::min<std::chrono::milliseconds>(k_stop_poll, std::max<std::chrono::milliseconds>(second / 10, std::chrono::milliseconds(1)));
    while (Clock::now() < until) {
      if (auto s = stop.check()) return s;
      std::this_thread::sleep_for(std::min<Clock::duration>(poll, until - Clock::now()));
    }
    return stop.check();
  }

  // Stops and most failures leave through `end`, which settles what happens to the part file. The
  // errors for the digest, the folder, the final rename and a repeated mismatch return directly.
  std::expected<void, std::string> download(std::string_view url, const fs::path& dest, std::uint64_t size,
                                            std::string_view sha256, const Stop& stop, const Progress& progress) {
    const std::string where = shown(url);
    const fs::path part = part_path(dest, size);
    // Step 9: how a download ends with a text.
    const auto end = [&](std::string text) -> std::expected<void, std::string> {
      // Cancelling deletes the part file. Pausing and failing both keep it, so a later call with
      // the same dest and size resumes from it.
      if (text == "cancelled") {
        std::error_code ignored;
        fs::remove(part, ignored);
      } else if (text != "paused") {
        warn(fmt::format("download of {} failed: {}", where, text));
      }
      return std::unexpected(std::move(text));
    };
    // 1. The digest, before anything on disk is touched.
    if (sha256.size() != 64 || !is_hex(sha256)) return std::unexpected(std::string(k_no_checksum));
    if (!allowed(url)) return end(refused(url));
    // 2. The folder.
    std::error_code ec;
    const fs::path folder = dest.parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (ec) return std::unexpected(fmt::format("couldn't create {} ({})", folder.string(), ec.message()));
    // 3. A destination already in place.
    if (fs::is_regular_file(fs::symlink_status(dest, ec))) {
      Fd existing(::open(dest.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
      // The file is reused only if it can be opened for writing, its times can be set to now and
      // its checksum matches. Otherwise the download goes ahead and replaces it.
      if (existing.fd >= 0 && ::futimens(existing.fd, nullptr) == 0 && matches_published(dest, sha256)) {
        progress(Transfer{false, size, size});
        return {};
      }
    }
    // 4.–8. Two passes: the second only after a checksum mismatch.
    for (int pass = 0; pass < 2; ++pass) {
      if (auto s = stop.check()) return end(std::string(*s));
      int n = 0;
      while (true) {
        // Read anew on each round, because the last attempt may have extended, restarted or
        // deleted the file. A file that can't be measured, such as a missing one, counts as 0
        // bytes.
        const auto on_disk = fs::file_size(part, ec);
        const std::uint64_t have = ec ? 0 : on_disk;
        if (n >= k_attempts_without_progress) {
          warn(fmt::format("{}: no progress after {} attempts; pausing", where, n));
          // Ends with the same text as a pause by the user, so the part file stays and the caller
          // sees one kind of pause.
          return end("paused");
        }
        if (n > 0) {
          progress(Transfer{true, have, size});
          // Doubles the wait with each failed attempt: 1, 2, 4, 8 and 16 seconds for n from 1 to
          // 5, then 32 cut to 30 for n of 6 and 7. At n = 8 the check above pauses instead.
          const int seconds = static_cast<int>(std::min<std::int64_t>(std::int64_t{1} << std::min(n - 1, 5), k_longest_wait.count()));
          if (auto s = wait(seconds, stop)) return end(std::string(*s));
        }
        // A part file that already has the full length goes to verification without a request.
        if (size != 0 && have == size) break;
        // Too long to be this file, so it is deleted and the loop measures again; this doesn't
        // count as an attempt.
        if (size != 0 && have > size) {
          if (!fs::remove(part, ec) && ec) return end(fmt::format("couldn't save the download ({})", ec.message()));
          if (auto s = stop.check()) return end(std::string(*s));
          continue;
        }
        const Attempt a = attempt(url, part, have, size, stop, progress);
        if (a.kind == Attempt::Kind::verify) break;
        if (a.kind == Attempt::Kind::end) return end(a.text);
        base::log(base::LogLevel::info, k_target, fmt::format("{}: {}; retrying", where, a.text));
        // Resets to 1 and not 0 after progress, so that even a connection that keeps dropping gets
        // a one-second wait before each new try.
        n = a.progressed ? 1 : n + 1;
        if (auto s = stop.check()) return end(std::string(*s));
      }
      // 8. Verification.
      if (matches_published(part, sha256)) {
        // The last point at which a stop counts; after the rename the file is in place.
        if (auto s = stop.check()) return end(std::string(*s));
        // Both paths are in the same folder, so the rename swaps the file in as one step, and a
        // reader of dest sees either the old file or the complete new one.
        fs::rename(part, dest, ec);
        if (ec) return std::unexpected(fmt::format("couldn't save the download ({})", ec.message()));
        return {};
      }
      // A part file of the right length with wrong bytes would go straight to verification again,
      // so it must go before the second pass can fetch from byte 0.
      fs::remove(part, ec);
      if (pass == 0) warn(fmt::format("checksum mismatch for {}; downloading again from the start", where));
    }
    return std::unexpected(std::string(k_mismatch));
  }
};

Http::Http(std::unique_ptr<Clients> clients) : clients_(std::move(clients)) {}
Http::Http(Http&&) noexcept = default;
Http& Http::operator=(Http&&) noexcept = default;
// Defined here, where Clients is a complete type, because unique_ptr needs that to destroy it.
Http::~Http() = default;

std::expected<Http, std::string> Http::create(std::string user_agent, const TestHook* hook) {
  static const CurlGlobal global;
  auto c = std::make_unique<Clients>();
  // The strings must be filled in before configure() runs, since curl copies their contents at
  // that moment and later changes would have no effect.
  c->user_agent = std::move(user_agent);
  c->ca_file = hook != nullptr && !hook->ca_file.empty() ? hook->ca_file : std::string(k_ca_bundle);
  if (hook != nullptr) c->second = hook->second;
  c->proxy = proxy::pick();
  if (c->proxy) {
    c->proxy_url = c->proxy->url();
    c->no_proxy = c->proxy->no_proxy();
  }
  // Tests all four handles before any is configured, so that no option is set on a null handle.
  for (Easy* e : {&c->text_proxied, &c->text_direct, &c->download_proxied, &c->download_direct})
    if (e->h == nullptr) return std::unexpected(std::string("couldn't start the HTTP client"));
  c->configure(c->text_proxied, false, Role::text);
  c->configure(c->text_direct, true, Role::text);
  c->configure(c->download_proxied, false, Role::download);
  c->configure(c->download_direct, true, Role::download);
  return Http(std::move(c));
}

std::expected<std::optional<std::string>, std::string> Http::get_text(std::string_view url) {
  return clients_->get_text(url);
}

std::expected<void, std::string> Http::download(std::string_view url, const fs::path& dest, std::uint64_t size,
                                                std::string_view sha256, const Stop& stop, const Progress& progress) {
  return clients_->download(url, dest, size, sha256, stop, progress);
}

// The reference points into the clients, so it is valid only while this Http holds them.
const std::optional<proxy::Proxy>& Http::chosen_proxy() const { return clients_->proxy; }

}  // namespace vt::update::http
