// The title part of proposed file names on arbitrary bytes: valid UTF-8 without a path separator,
// a control character or a leading point, the same when made safe again, a safe title kept as it
// is, and never more than three bytes for each byte read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app-ui/commands/menus/safe_title.h"
#include "base/fault.h"
#include "base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vt::app_ui::menus::run::safe_title;
  const std::string_view title(reinterpret_cast<const char*>(data), size);
  const std::string safe = safe_title(title);
  VT_CHECK(vt::base::utf8::is_valid(safe), "a safe title is valid UTF-8");
  VT_CHECK(safe.size() <= 3 * size, "a safe title grows at most by replacement characters");
  VT_CHECK(safe.empty() || safe.front() != '.', "a safe title never starts hidden");
  bool forbidden_in_input = !vt::base::utf8::is_valid(title) || (!title.empty() && title.front() == '.');
  for (std::size_t i = 0; i < safe.size();) {
    const vt::base::utf8::Decoded d = vt::base::utf8::decode(safe, i);
    const char32_t c = d.code_point;
    VT_CHECK(c != U'/' && c != U'\\' && c >= 0x20 && !(c >= 0x7f && c <= 0x9f),
             "no separator or control character is left");
    i += d.length;
  }
  for (std::size_t i = 0; i < title.size() && !forbidden_in_input;) {
    const vt::base::utf8::Decoded d = vt::base::utf8::decode(title, i);
    const char32_t c = d.code_point;
    if (c == U'/' || c == U'\\' || c < 0x20 || (c >= 0x7f && c <= 0x9f)) forbidden_in_input = true;
    i += d.length;
  }
  if (!forbidden_in_input) VT_CHECK(safe == title, "a safe title is kept as it is");
  VT_CHECK(safe_title(safe) == safe, "making a safe title safe changes nothing");
  return 0;
}
