#include "doc/ids.h"

#include <algorithm>
#include <limits>

#include "base/json.h"

namespace vt::doc {

std::uint64_t next_local_id(std::vector<std::uint64_t> keys) {
  if (keys.empty()) return 1;
  const std::uint64_t largest = *std::max_element(keys.begin(), keys.end());
  if (largest < std::numeric_limits<std::uint64_t>::max()) return largest + 1;
  // The top of the range is taken: reuse the first gap from 1 upwards.
  std::sort(keys.begin(), keys.end());
  std::uint64_t candidate = 1;
  for (const std::uint64_t k : keys) {
    if (k == candidate)
      ++candidate;
    else if (k > candidate)
      break;
  }
  return candidate;
}

base::json::Status read_id_number(const base::json::Value& v, std::uint64_t& out) {
  return base::json::Codec<std::uint64_t>::read(v, out);
}

}  // namespace vt::doc
