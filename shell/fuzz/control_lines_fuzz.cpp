// The control channel's request loop on arbitrary bytes, delivered in chunks of a size the first
// byte picks: it must frame, refuse or answer without a fault, and every line it writes must be one
// JSON object in valid UTF-8, at most one per line the input held, plus one protocol error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "base/utf8.h"
#include "shell/control_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace control = vt::shell::control_server;
  namespace json = vt::base::json;
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 64;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  (void)control::parse_line(input);

  auto [sender, receiver] = vt::app_ui::control::make_queue();
  std::string written;
  std::string_view rest = input;
  // The interface answers at once, from `wake`, so the loop runs on this thread alone.
  const auto wake = [&receiver] {
    auto m = receiver.try_receive();
    VT_CHECK(m.has_value(), "a request was queued before wake");
    auto& r = std::get<vt::app_ui::control::ControlRequest>(*m);
    r.reply.set_value(json::Value{{"ok", true}, {"result", r.params}});
  };
  control::serve_lines(
      [&](std::span<char> buffer) -> std::expected<std::size_t, std::string> {
        const std::size_t n = std::min({chunk, buffer.size(), rest.size()});
        std::copy_n(rest.data(), n, buffer.data());
        rest.remove_prefix(n);
        return n;
      },
      [&](std::string_view s) {
        written += s;
        return true;
      },
      sender, wake);

  VT_CHECK(vt::base::utf8::is_valid(written), "answers are UTF-8");
  std::size_t lines = 0;
  for (std::size_t begin = 0; begin < written.size(); ++lines) {
    const std::size_t end = written.find('\n', begin);
    VT_CHECK(end != std::string::npos, "every answer ends with a line feed");
    auto v = json::parse(std::string_view(written).substr(begin, end - begin));
    VT_CHECK(v.has_value() && v->is_object(), "every answer is one JSON object");
    begin = end + 1;
  }
  VT_CHECK(lines <= static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 2,
           "at most one answer per line and one protocol error");
  return 0;
}
