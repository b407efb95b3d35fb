// The cloud choice file's reader on arbitrary bytes: the label is valid UTF-8 without white space
// at either end, never longer than the file allows, and reading what `set` would write gives it back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app-ui/kit/pellam_brand/cloud.h"
#include "base/fault.h"
#include "base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace cloud = vt::app_ui::pellam_brand::cloud;
  const std::string label = cloud::parse_choice(std::string_view(reinterpret_cast<const char*>(data), size));
  VT_CHECK(!label.empty(), "a label is never empty");
  VT_CHECK(vt::base::utf8::sanitize(label) == label, "a label is valid UTF-8");
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  VT_CHECK(!blank(label.front()) && !blank(label.back()), "a label is trimmed");
  // Replacement characters may make a label longer than its bytes; within the limit it reads back.
  if (label.size() <= cloud::k_max_choice_bytes)
    VT_CHECK(cloud::parse_choice(label) == label, "a saved label reads back");
  return 0;
}
