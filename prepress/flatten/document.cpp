#include "prepress/flatten/document.h"

namespace vt::prepress::flatten {

std::expected<Flattened, FlattenDocumentError> flatten_document(std::span<const std::uint8_t>,
                                                               const FlattenDocumentOptions&) {
  return std::unexpected(FlattenDocumentError("not built yet"));
}

}  // namespace vt::prepress::flatten
