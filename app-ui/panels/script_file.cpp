/*
 * Turns raw file bytes into script text or a refusal message; an empty file passes and gives an
 * empty script.
 */
#include "app-ui/panels/script_file.h"

#include <string_view>

#include "base/utf8.h"

namespace vt::app_ui::panels::library {

std::expected<std::string, std::string> script_text(std::span<const std::byte> bytes) {
  // Checked first, so larger input is never scanned. Exactly 1,048,576 bytes is still accepted.
  if (bytes.size() > k_max_script_bytes) return std::unexpected("the file is larger than 1 MiB");
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!base::utf8::is_valid(text) || text.find('\0') != std::string_view::npos)
    return std::unexpected("the file is not UTF-8 text");
  return std::string(text);
}

}  // namespace vt::app_ui::panels::library
