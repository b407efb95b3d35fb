#pragma once
// Where the document settings live: the preference object that holds the page setup, and the
// chunk that keeps a page item's label by the item's class.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "indd/database.h"

namespace vt::indd::model::settings {

/// The document's preference object: the first object of class 0x2202 in the class index.
[[nodiscard]] std::optional<std::uint32_t> preference_object(const database::Database& db);

/// The chunk that holds a page item's label, and the offset its record starts at.
struct LabelPlace {
  std::uint32_t tag = 0;
  std::size_t start = 0;
};
/// None for a class whose items keep no label.
[[nodiscard]] std::optional<LabelPlace> label_place(std::uint32_t class_id);

}  // namespace vt::indd::model::settings
