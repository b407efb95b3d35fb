#pragma once
// Which HTTP proxy the update service's downloads go through: one named by the environment, else
// the one enabled in the system's network settings (read only where the system has them), else
// none. Loopback names always bypass it.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::update::proxy {

enum class Protocol : std::uint8_t { http, https, socks4, socks4a, socks5, socks5h };

/// "HTTP", "HTTPS", "SOCKS4", "SOCKS4a", "SOCKS5", "SOCKS5h".
[[nodiscard]] std::string_view label(Protocol p);
/// 80, 443, or 1080 for the SOCKS protocols.
[[nodiscard]] std::uint16_t default_port(Protocol p);

/// The names every proxy built here lets through directly.
inline constexpr std::string_view k_loopback_names[] = {"localhost", "127.0.0.1", "[::1]"};
/// The variables a proxy is read from, first accepted wins.
inline constexpr std::string_view k_proxy_vars[] = {"ALL_PROXY",   "all_proxy",  "HTTPS_PROXY",
                                                    "https_proxy", "HTTP_PROXY", "http_proxy"};
inline constexpr std::string_view k_system_source = "macOS proxy settings";

/// The proxy handed to the HTTP client.
struct Proxy {
  Protocol protocol = Protocol::http;
  std::string host;
  /// None: the protocol's default port.
  std::optional<std::uint16_t> port;
  std::optional<std::string> user, password;
  /// Hosts or patterns reached directly.
  std::vector<std::string> bypass;

  [[nodiscard]] std::uint16_t port_or_default() const { return port ? *port : default_port(protocol); }
  /// "scheme://host:port", without the user part.
  [[nodiscard]] std::string url() const;
  /// The bypass entries as the client's comma-separated list.
  [[nodiscard]] std::string no_proxy() const;
  friend bool operator==(const Proxy&, const Proxy&) = default;
};

/// The proxy of the system's network settings.
struct SystemProxy {
  /// Never empty; no space, "/" or "@".
  std::string server;
  std::optional<std::uint16_t> port;
  std::vector<std::string> exceptions;
  std::string source{k_system_source};
  friend bool operator==(const SystemProxy&, const SystemProxy&) = default;
};

/// Reads one environment variable; none when unset.
using Env = std::function<std::optional<std::string>(std::string_view name)>;
/// The process's own environment.
[[nodiscard]] std::optional<std::string> process_env(std::string_view name);

/// A proxy address as the variables hold it ("[scheme://][user[:password]@]host[:port][/]"),
/// with no bypass entries; none when it is not one.
[[nodiscard]] std::optional<Proxy> parse_address(std::string_view text);

/// The environment's proxy with its bypass list ("NO_PROXY", else "no_proxy", then the loopback
/// names), else the system settings' (none on this system), else none. Logs the choice.
[[nodiscard]] std::optional<Proxy> pick(const Env& env = process_env);

/// The proxy in what "scutil --proxy" prints: HTTPS first, then HTTP; none when neither is enabled
/// with a usable host and port.
[[nodiscard]] std::optional<SystemProxy> parse_scutil(std::string_view text);

/// An HTTP proxy on `server`, bypassing the loopback names and then the settings' exceptions.
[[nodiscard]] std::expected<Proxy, std::string> to_proxy(const SystemProxy& system);

}  // namespace vt::update::proxy
