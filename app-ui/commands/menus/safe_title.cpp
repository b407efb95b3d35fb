#include "app-ui/commands/menus/safe_title.h"

#include "base/utf8.h"

namespace vt::app_ui::menus::run {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

}  // namespace

std::string safe_title(std::string_view title) {
  // Documents from outside set their own titles; a proposed name must never climb out of the
  // folder it is proposed in, start hidden, or carry bytes a file system or terminal chokes on.
  const std::string text = base::utf8::sanitize(title);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    const bool replaced = d.code_point == U'/' || d.code_point == U'\\' || is_control(d.code_point) ||
                          (i == 0 && d.code_point == U'.');
    if (replaced)
      out.push_back('_');
    else
      out.append(text, i, d.length);
    i += d.length;
  }
  return out;
}

}  // namespace vt::app_ui::menus::run
