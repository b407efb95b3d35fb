// The version reader on arbitrary text. What it reads must be written in standard form and read
// back strictly to the same version, the reading must be bounded by the length rule, and
// precedence must be a consistent order on what it reads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "update/text_internal.h"
#include "update/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace version = vt::update::version;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The input read as two texts: the whole, and its halves, for a pair to order.
  const auto whole = version::parse(text);
  const auto strict = version::parse_strict(text);
  if (strict && size <= version::k_max_version_bytes)
    VT_CHECK(whole && *whole == *strict, "a strict version within the bound reads the same leniently");
  if (whole) {
    VT_CHECK(vt::update::detail::trim_space(text).size() <= version::k_max_version_bytes + 1,
             "no version is read from a text past the bound");
    const auto again = version::parse_strict(whole->text());
    VT_CHECK(again && *again == *whole, "the standard form reads back strictly to the same version");
    VT_CHECK(version::precedence(*whole, *whole) == 0, "a version ranks equal to itself");
    VT_CHECK(!version::offers_update(*whole, *whole), "a version is no update over itself");
  }
  const std::size_t half = size / 2;
  const auto a = version::parse(text.substr(0, half)), b = version::parse(text.substr(half));
  if (a && b) {
    const auto ab = version::precedence(*a, *b), ba = version::precedence(*b, *a);
    VT_CHECK((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0), "precedence is antisymmetric");
    if (!version::is_local_build(*b))
      VT_CHECK(version::offers_update(*a, *b) == (ab > 0), "an update outranks a released current");
  }
  return 0;
}
