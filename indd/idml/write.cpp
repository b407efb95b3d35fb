// The writer is not built yet: every conversion stops here with an input/output failure that says so.
#include "indd/idml/write.h"

namespace vt::indd::idml {

std::expected<std::vector<std::string>, std::string> write(const model::document::Document&, std::string_view,
                                                           std::vector<std::uint8_t>&) {
  return std::unexpected(std::string("not built yet: the INDD-to-IDML writer"));
}

}  // namespace vt::indd::idml
