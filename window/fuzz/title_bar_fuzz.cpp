// The desktop's printed title-bar setting, as any program might print it. No fault; white space
// around the value does not change the answer; only the two named values leave maximize.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "window/title_bar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace tb = vt::window::title_bar;
  const std::string_view printed(reinterpret_cast<const char*>(data), size);
  const tb::DoubleClick found = tb::parse(printed);
  VT_CHECK(tb::parse(" \t" + std::string(printed) + "\n") == found, "surrounding white space is dropped");
  if (found == tb::DoubleClick::minimize)
    VT_CHECK(printed.find("minimize") != std::string_view::npos, "minimize is named");
  if (found == tb::DoubleClick::none)
    VT_CHECK(printed.find("none") != std::string_view::npos, "none is named");
  return 0;
}
