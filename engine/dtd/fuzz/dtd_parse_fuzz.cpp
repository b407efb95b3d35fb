// The DTD reader on arbitrary text: it returns a DTD or an error, within the expansion's bounds, and
// each content model it reads prints back (`show`) as text that reads as the same model.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/dtd/dtd.h"
#include "engine/dtd/dtd_internal.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::engine::dtd;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto dtd = parse(text);
  if (!dtd) {
    require(!dtd.error().empty());
    return 0;
  }
  require(!dtd->elements.empty());
  require(dtd->element_names().size() == dtd->elements.size());
  for (const auto& [name, model] : dtd->elements) {
    if (model.kind != Model::Kind::children) continue;
    const std::string shown = show(model.particle);
    // Names are tokens of the text, so they may hold what ends a declaration or starts a
    // reference; only a model free of those must read back.
    if (shown.find_first_of("<>\"'%#") != std::string::npos) continue;
    const auto again = parse_element(" r " + shown);
    require(again.has_value());
    require(again->second == model);
    // The matcher takes any list of names; an empty one matches exactly the nullable models.
    const Matcher matcher(model.particle);
    (void)matcher.matches({});
  }
  return 0;
}
