/*
 * Settles on one HTTP proxy, or none, and turns its parts into the text forms a client needs.
 * `pick` first asks the environment reader it is given and lets `parse_address` judge each value
 * it tries. On Apple systems a miss there leads on to the output of scutil, which goes through
 * `parse_scutil` and then `to_proxy`. Both ways end in a `Proxy` whose host has passed
 * `usable_host`. Text that can't be read gives none or an error, not a half-filled result. Nothing
 * is cached here, so a later `pick` reads its sources anew.
 */
#include "update/proxy.h"

#include <stdlib.h>

#include <algorithm>
#include <fmt/format.h>

#include "base/log.h"
#include "update/text_internal.h"

#if defined(__APPLE__)
#include <chrono>

#include "base/ascii.h"
#include "update/process.h"
#endif

namespace vt::update::proxy {
namespace {

constexpr std::string_view k_target = "vellumtrove_update::proxy";


// The limit of 65535 given to `decimal` is what lets the cast to 16 bits keep the whole number.
std::optional<std::uint16_t> port_number(std::string_view s) {
  const auto n = detail::decimal(s, 65535);
  if (!n) return std::nullopt;
  return static_cast<std::uint16_t>(*n);
}

/// A host name or address the client can be handed: printable ASCII without the characters that
/// would end or split an address.
bool usable_host(std::string_view host) {
  if (host.empty()) return false;
  // A bracketed address needs at least one character inside, and only hexadecimal digits, colons
  // and dots: "[::1]" passes, while "[]" and "[fe80::1%eth0]" don't.
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    return std::ranges::all_of(host.substr(1, host.size() - 2),
                               [](char c) { return base::ascii_hex_value(c) >= 0 || c == ':' || c == '.'; });
  }
  // A colon is refused here, so an IPv6 address is accepted only in its brackets.
  return std::ranges::all_of(host, [](char c) {
    return c > 0x20 && c < 0x7F && std::string_view("/@:[]?#\\%").find(c) == std::string_view::npos;
  });
}

constexpr auto hex_value = base::ascii_hex_value;

/// Percent escapes decoded; none for a broken one.
std::optional<std::string> unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Two characters must follow the percent sign. In "%41" i is 0 and 0 + 2 is below the size of
    // 3, so it decodes to "A"; "%4" is broken.
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Empty entries are dropped: " a, ,b" gives "a" and "b". The text after the last comma is taken
// before the loop ends.
std::vector<std::string> split_bypass(std::string_view value) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t comma = value.find(',');
    const std::string_view entry = detail::trim_space(value.substr(0, comma));
    if (!entry.empty()) out.emplace_back(entry);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return out;
}

// The user name and password are left out of the message, so they don't reach the log.
void log_choice(const Proxy& p, std::string_view source) {
  base::log(base::LogLevel::info, k_target,
            fmt::format("HTTP proxy: {} {}:{} (from {})", label(p.protocol), p.host, p.port_or_default(), source));
}

}  // namespace

std::string_view label(Protocol p) {
  switch (p) {
    case Protocol::http: return "HTTP";
    case Protocol::https: return "HTTPS";
    case Protocol::socks4: return "SOCKS4";
    case Protocol::socks4a: return "SOCKS4a";
    case Protocol::socks5: return "SOCKS5";
    case Protocol::socks5h: return "SOCKS5h";
  }
  return "HTTP";
}

std::uint16_t default_port(Protocol p) {
  switch (p) {
    case Protocol::http: return 80;
    case Protocol::https: return 443;
    default: return 1080;
  }
}

// The scheme is the lowered `label`, so rewording a label changes this address too.
std::string Proxy::url() const {
  return fmt::format("{}://{}:{}", base::ascii_lowered(label(protocol)), host, port_or_default());
}

std::string Proxy::no_proxy() const {
  std::string out;
  for (const std::string& entry : bypass) {
    if (!out.empty()) out += ',';
    // The client's list names an IPv6 address without its brackets.
    out += entry.size() > 2 && entry.front() == '[' && entry.back() == ']' ? entry.substr(1, entry.size() - 2)
                                                                            : entry;
  }
  return out;
}

std::optional<std::string> process_env(std::string_view name) {
  // The copy supplies the terminating null that getenv needs and a string_view doesn't promise. A
  // variable set to nothing gives an empty string, not none.
  const char* value = ::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<Proxy> parse_address(std::string_view text) {
  text = detail::trim_space(text);
  Proxy p;
  if (const std::size_t sep = text.find("://"); sep != std::string_view::npos) {
    // A bare "socks" means SOCKS4. An address without a scheme skips this table and stays HTTP.
    static constexpr std::pair<std::string_view, Protocol> schemes[] = {
        {"http", Protocol::http},       {"https", Protocol::https},   {"socks4", Protocol::socks4},
        {"socks4a", Protocol::socks4a}, {"socks5", Protocol::socks5}, {"socks5h", Protocol::socks5h},
        {"socks", Protocol::socks4}};
    const std::string_view scheme = text.substr(0, sep);
    const auto it = std::ranges::find_if(schemes, [&](const auto& s) { return base::ascii_iequal(s.first, scheme); });
    if (it == std::end(schemes)) return std::nullopt;
    p.protocol = it->second;
    text.remove_prefix(sep + 3);
  }
  // One closing slash is forgiven; any other, even in the password, refuses the address, so a
  // slash there has to be written as "%2F".
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  if (text.find('/') != std::string_view::npos) return std::nullopt;
  // The last "@" ends the user part and the first colon splits it: "u:a:b@c@host" gives user "u",
  // password "a:b@c" and host "host".
  if (const std::size_t at = text.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = text.substr(0, at);
    const std::size_t colon = userinfo.find(':');
    p.user = unescape(userinfo.substr(0, colon));
    if (!p.user) return std::nullopt;
    if (colon != std::string_view::npos) {
      p.password = unescape(userinfo.substr(colon + 1));
      if (!p.password) return std::nullopt;
    }
    text.remove_prefix(at + 1);
  }
  const std::size_t bracket = text.rfind(']');
  const std::size_t colon = text.rfind(':');
  // A colon starts a port only when it comes after the closing bracket. In "[::1]:3128" the
  // bracket is at 4 and the last colon at 5, so the port is 3128; in "[::1]" the last colon is at
  // 2 and belongs to the address.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    p.port = port_number(text.substr(colon + 1));
    if (!p.port) return std::nullopt;
    text = text.substr(0, colon);
  }
  if (!usable_host(text)) return std::nullopt;
  p.host = std::string(text);
  return p;
}

std::optional<Proxy> pick(const Env& env) {
  // 1. The first variable holding an address.
  std::optional<Proxy> found;
  // A variable whose value is no address doesn't end the search; the next name is tried.
  for (const std::string_view name : k_proxy_vars) {
    const auto value = env(name);
    if (value && (found = parse_address(*value))) break;
  }
  if (found) {
    // 2. Its bypass list, then the loopback names.
    auto list = env("NO_PROXY");
    // The lower-case name is read only when the upper-case one is unset. With `process_env`, an
    // empty "NO_PROXY" therefore still hides "no_proxy".
    if (!list) list = env("no_proxy");
    found->bypass = list ? split_bypass(*list) : std::vector<std::string>{};
    for (const std::string_view name : k_loopback_names) found->bypass.emplace_back(name);
    log_choice(*found, "environment variables");
    return found;
  }
#if defined(__APPLE__)
  // 3.–5. The system settings.
  using namespace std::chrono_literals;
  // A tool that fails or overruns its limit counts as no proxy, so the caller connects directly.
  const auto out = process::run("/usr/sbin/scutil", {"--proxy"}, 3s);
  if (!out) return std::nullopt;
  const auto system = parse_scutil(*out);
  if (!system) return std::nullopt;
  auto built = to_proxy(*system);
  if (!built) {
    base::log(base::LogLevel::warn, k_target,
              fmt::format("ignoring the proxy in {} ({}); connecting directly", system->source, built.error()));
    return std::nullopt;
  }
  log_choice(*built, system->source);
  return *built;
#else
  // This system keeps no proxy settings of its own beside the environment.
  return std::nullopt;
#endif
}

std::optional<SystemProxy> parse_scutil(std::string_view text) {
  // Pairs are gathered first and judged afterwards, so the order in which the settings are printed
  // doesn't matter.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::string> exceptions;
  bool in_list = false;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    line = detail::trim_space(line);
    const std::size_t sep = line.find(" : ");
    // Inside the exceptions list a line such as "0 : *.local" adds only its value, and a line
    // starting with "}" closes the list. Without this branch the entries would be taken for
    // settings.
    if (in_list) {
      if (line.starts_with('}')) {
        in_list = false;
      } else if (sep != std::string_view::npos) {
        const std::string_view entry = detail::trim_space(line.substr(sep + 3));
        if (!entry.empty()) exceptions.emplace_back(entry);
      }
      continue;
    }
    if (sep == std::string_view::npos) continue;
    const std::string_view key = detail::trim_space(line.substr(0, sep));
    const std::string_view value = detail::trim_space(line.substr(sep + 3));
    if (key == "ExceptionsList" && value.starts_with("<array>")) {
      // A list opened and closed on one line must not switch the list mode on, or the settings
      // after it would be swallowed.
      if (!value.ends_with('}')) in_list = true;
      continue;
    }
    pairs.emplace_back(key, value);
  }
  // The first of duplicate keys wins. The returned pointer refers into `pairs`, which no longer
  // grows from here on.
  const auto lookup = [&](const std::string& key) -> const std::string* {
    const auto it = std::ranges::find(pairs, key, &std::pair<std::string, std::string>::first);
    return it == pairs.end() ? nullptr : &it->second;
  };
  for (const std::string scheme : {"HTTPS", "HTTP"}) {
    const std::string* enable = lookup(scheme + "Enable");
    if (enable == nullptr || *enable != "1") continue;
    const std::string* server = lookup(scheme + "Proxy");
    if (server == nullptr || server->empty() || server->find_first_of(" /@") != std::string::npos) continue;
    std::optional<std::uint16_t> port;
    if (const std::string* p = lookup(scheme + "Port")) {
      port = port_number(*p);
      // A port that can't be read rules out this scheme only: with an HTTPS port of 70000 the HTTP
      // settings are still tried. An absent port is fine and stands for the default.
      if (!port) continue;
    }
    return SystemProxy{.server = *server, .port = port, .exceptions = exceptions};
  }
  return std::nullopt;
}

std::expected<Proxy, std::string> to_proxy(const SystemProxy& system) {
  if (!usable_host(system.server)) return std::unexpected(fmt::format("unusable proxy host '{}'", system.server));
  // The protocol stays HTTP even when the server came from the HTTPS settings, so with no port
  // given it is 80.
  Proxy p;
  p.host = system.server;
  p.port = system.port;
  for (const std::string_view name : k_loopback_names) p.bypass.emplace_back(name);
  p.bypass.insert(p.bypass.end(), system.exceptions.begin(), system.exceptions.end());
  return p;
}

}  // namespace vt::update::proxy
