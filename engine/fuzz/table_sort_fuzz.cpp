// Sort keys of table cells from arbitrary text, one cell per line. A text reads as a number only
// when, commas aside, it is made of a decimal number's characters or is one of the words; the keys sort by an
// order that is strict and transitive over every cell given, and sorting them leaves them in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/fault.h"
#include "engine/cmd/table/content.h"

namespace {

namespace table = vt::engine::cmd::table;

bool numeric_text(std::string_view text) {
  std::string kept;
  std::ranges::copy_if(text, std::back_inserter(kept), [](char c) { return c != ','; });
  std::string_view s = kept;
  if (s.starts_with('+') || s.starts_with('-')) s.remove_prefix(1);
  if (s.starts_with('-')) s.remove_prefix(1);
  if (vt::base::ascii_iequal(s, "inf") || vt::base::ascii_iequal(s, "infinity") || vt::base::ascii_iequal(s, "nan"))
    return true;
  return std::ranges::all_of(
      s, [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == 'e' || c == 'E' || c == '+' || c == '-'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> cells;
  for (std::size_t at = 0; at <= text.size() && cells.size() < 64;) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    cells.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::vector<table::SortKey> keys;
  for (const std::string_view cell : cells) {
    if (table::sort_number(cell)) VT_CHECK(numeric_text(cell), "only a number's characters read as a number");
    keys.push_back(table::sort_key(cell));
  }
  for (const auto& a : keys) {
    VT_CHECK(!table::sort_before(a, a), "no key sorts before itself");
    for (const auto& b : keys) {
      if (!table::sort_before(a, b)) continue;
      VT_CHECK(!table::sort_before(b, a), "the order is asymmetric");
      for (const auto& c : keys)
        if (table::sort_before(b, c)) VT_CHECK(table::sort_before(a, c), "the order is transitive");
    }
  }
  std::ranges::sort(keys, table::sort_before);
  VT_CHECK(std::ranges::is_sorted(keys, table::sort_before), "sorted keys stay in order");
  return 0;
}
