#include "update/proxy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/log.h"

namespace vt::update::proxy {
namespace {

Env env_of(std::map<std::string, std::string, std::less<>> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

std::vector<std::string> with_loopback(std::vector<std::string> entries) {
  for (const std::string_view n : k_loopback_names) entries.emplace_back(n);
  return entries;
}

TEST(ParseAddress, ReadsTheVariablesForms) {
  struct Case {
    const char* text;
    std::optional<Proxy> want;
  };
  const auto p = [](Protocol protocol, std::string host, std::optional<std::uint16_t> port,
                    std::optional<std::string> user = {}, std::optional<std::string> password = {}) {
    Proxy r;
    r.protocol = protocol;
    r.host = std::move(host);
    r.port = port;
    r.user = std::move(user);
    r.password = std::move(password);
    return std::optional<Proxy>(r);
  };
  const Case cases[] = {
      {"proxy.example:3128", p(Protocol::http, "proxy.example", 3128)},
      {"http://proxy.example:3128/", p(Protocol::http, "proxy.example", 3128)},
      {"HTTPS://proxy.example", p(Protocol::https, "proxy.example", std::nullopt)},
      {"socks5h://u:p%40ss@10.0.0.1:1080", p(Protocol::socks5h, "10.0.0.1", 1080, "u", "p@ss")},
      {"socks4a://[::1]:9050", p(Protocol::socks4a, "[::1]", 9050)},
      {" http://proxy.example:80 ", p(Protocol::http, "proxy.example", 80)},
      {"", std::nullopt},
      {"ftp://proxy.example:21", std::nullopt},
      {"http://proxy.example:65536", std::nullopt},
      {"http://proxy.example:8080/path", std::nullopt},
      {"http://prox y.example", std::nullopt},
      {"http://:8080", std::nullopt},
      {"http://u:%zz@proxy.example", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_address(c.text), c.want) << c.text;
  EXPECT_EQ(parse_address("http://proxy.example:65535")->port, 65535);
}

TEST(Pick, TakesTheFirstUsableVariableWithItsBypassListThenTheLoopbackNames) {
  base::ScopedLogCapture logs;
  // ALL_PROXY holds no address, so the next variable in order counts; NO_PROXY wins over no_proxy.
  const auto picked = pick(env_of({{"ALL_PROXY", "ftp://nope"},
                                   {"https_proxy", "http://later.example:1"},
                                   {"HTTPS_PROXY", "proxy.example:3128"},
                                   {"NO_PROXY", " .corp.example,, 10.0.0.0/8 ,"},
                                   {"no_proxy", "ignored.example"}}));
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->host, "proxy.example");
  EXPECT_EQ(picked->port, 3128);
  EXPECT_EQ(picked->bypass, with_loopback({".corp.example", "10.0.0.0/8"}));
  EXPECT_EQ(picked->no_proxy(), ".corp.example,10.0.0.0/8,localhost,127.0.0.1,::1");
  EXPECT_EQ(picked->url(), "http://proxy.example:3128");
  const auto records = logs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (base::LogRecord{base::LogLevel::info, "vellumtrove_update::proxy",
                                         "HTTP proxy: HTTP proxy.example:3128 (from environment variables)"}));
}

TEST(Pick, FallsBackToNoProxyAndTheDefaultPortAndToNothing) {
  base::ScopedLogCapture logs;
  const auto socks = pick(env_of({{"all_proxy", "socks5://s.example"}, {"no_proxy", "a.example"}}));
  ASSERT_TRUE(socks);
  EXPECT_EQ(socks->protocol, Protocol::socks5);
  EXPECT_EQ(socks->bypass, with_loopback({"a.example"}));
  EXPECT_EQ(socks->url(), "socks5://s.example:1080");
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_EQ(logs.records()[0].message, "HTTP proxy: SOCKS5 s.example:1080 (from environment variables)");
  // Without a proxy variable, this system has no settings of its own to read.
  EXPECT_EQ(pick(env_of({{"NO_PROXY", "a.example"}})), std::nullopt);
  EXPECT_EQ(logs.records().size(), 1u);
}

constexpr std::string_view k_scutil = R"(<dictionary> {
  ExceptionsList : <array> {
    0 : *.local
    1 : 169.254/16
  }
  FTPPassive : 1
  HTTPEnable : 1
  HTTPPort : 8080
  HTTPProxy : web.example
  HTTPSEnable : 0
  HTTPSPort : 8443
  HTTPSProxy : secure.example
}
)";

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(ParseScutil, ChoosesTheFirstEnabledUsableSchemeWithTheExceptions) {
  const SystemProxy http{.server = "web.example", .port = 8080, .exceptions = {"*.local", "169.254/16"}};
  // HTTPS disabled: the HTTP entries.
  EXPECT_EQ(parse_scutil(k_scutil), http);
  // HTTPS enabled and usable wins, CRLF lines included.
  const std::string https_on = replaced(std::string(k_scutil), "HTTPSEnable : 0", "HTTPSEnable : 1");
  EXPECT_EQ(parse_scutil(https_on)->server, "secure.example");
  EXPECT_EQ(parse_scutil(replaced(https_on, "\n", "\r\n"))->port, 8443);
  // An enabled HTTPS entry with a space in its host, or port 70000, is passed over.
  EXPECT_EQ(parse_scutil(replaced(https_on, "secure.example", "secure example")), http);
  EXPECT_EQ(parse_scutil(replaced(https_on, "HTTPSPort : 8443", "HTTPSPort : 70000")), http);
  EXPECT_EQ(parse_scutil(replaced(https_on, "HTTPSPort : 8443", "HTTPSPort : +65535"))->port, 65535);
  // Without a port key the port is absent, so the proxy is reached on 80.
  const auto portless = parse_scutil(replaced(https_on, "HTTPSPort : 8443", ""));
  ASSERT_TRUE(portless);
  EXPECT_EQ(portless->port, std::nullopt);
  EXPECT_EQ(to_proxy(*portless)->port_or_default(), 80);
  // Nothing enabled, or no " : " anywhere: no proxy.
  EXPECT_EQ(parse_scutil(replaced(std::string(k_scutil), "HTTPEnable : 1", "HTTPEnable : 0")), std::nullopt);
  EXPECT_EQ(parse_scutil("HTTPEnable:1\nHTTPProxy:web.example\n"), std::nullopt);
  // A one-line list holds nothing and opens no list.
  EXPECT_EQ(parse_scutil("ExceptionsList : <array> {}\nHTTPEnable : 1\nHTTPProxy : w\n")->exceptions,
            std::vector<std::string>{});
}

TEST(ToProxy, PutsTheLoopbackNamesBeforeTheExceptions) {
  const auto p = to_proxy(SystemProxy{.server = "web.example", .port = 8080, .exceptions = {"*.local", "169.254/16"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->protocol, Protocol::http);
  EXPECT_EQ(p->url(), "http://web.example:8080");
  EXPECT_EQ(p->bypass, (std::vector<std::string>{"localhost", "127.0.0.1", "[::1]", "*.local", "169.254/16"}));
  EXPECT_FALSE(to_proxy(SystemProxy{.server = "we\x01b", .port = {}, .exceptions = {}}));
}

}  // namespace
}  // namespace vt::update::proxy
