// The download layer's readers of what servers and the environment hand it, on arbitrary text:
// "Content-Range" and "Content-Length" values, URLs as shown in messages and the loopback test,
// proxy addresses as the variables hold them, and the system proxy settings' text. Each reads in
// one pass over its input and keeps nothing it could not have read there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "update/http.h"
#include "update/proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace http = vt::update::http;
  namespace proxy = vt::update::proxy;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (http::parse_content_range(text)) {
    VT_CHECK(http::is_header_text(text), "a range is read from header text only");
    VT_CHECK(text.find("bytes ") != std::string_view::npos, "a range names bytes");
  }
  if (const auto n = http::parse_content_length(text)) VT_CHECK(*n != 0, "a length of 0 names no total");

  const std::string shown = http::shown(text);
  VT_CHECK(shown.size() <= size, "a shown URL is never longer than the URL");
  VT_CHECK(shown.find_first_of("?#") == std::string::npos, "a shown URL has no query or fragment");
  const std::string host = http::host(text);
  VT_CHECK(host.find_first_of("/?#") == std::string::npos || text.find("://") == std::string_view::npos,
           "a host ends before the path and the query");
  if (http::is_loopback(text)) VT_CHECK(text.starts_with("http://"), "only plain HTTP is loopback");

  if (const auto p = proxy::parse_address(text)) {
    VT_CHECK(!p->host.empty() && p->host.size() <= size, "a proxy's host comes from the text");
    const auto again = proxy::parse_address(p->url());
    VT_CHECK(again && again->host == p->host && again->protocol == p->protocol &&
                 again->port_or_default() == p->port_or_default(),
             "a proxy's own address reads back to it");
  }
  if (const auto s = proxy::parse_scutil(text)) {
    VT_CHECK(!s->server.empty() && s->server.find_first_of(" /@") == std::string::npos,
             "a settings proxy has a usable host");
    VT_CHECK(s->exceptions.size() <= static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1,
             "one exception per line at most");
  }
  return 0;
}
