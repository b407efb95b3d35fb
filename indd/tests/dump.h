#pragma once
// A deterministic JSON text of the INDD model for assertions and properties: fields in a fixed
// order, maps by key, numbers as IDML writes them. Two models dump equal when they hold the same.

#include <string>

#include "indd/document.h"

namespace vt::indd::tests {

[[nodiscard]] std::string dump(const model::document::Document& d);

}  // namespace vt::indd::tests
