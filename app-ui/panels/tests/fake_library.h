#pragma once
// Stand-ins of the object-library, content-conveyor, book and data-merge commands ("library.*",
// "conveyor.clear", "book.*", "data.*") with the JSON shapes their declarations give, added to the
// program's registry, for the Library, Book and Data Merge panels' tests until the engine answers
// them. The library and the book live beside the session; "library.place" and the data-merge
// commands that change the setup change the document, one undo step each.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace vt::engine {
class Registry;
}

namespace vt::app_ui::kit::library {

struct Held {
  /// The open library's path and its items' names; none while no library is open.
  std::optional<std::string> library;
  std::vector<std::string> items;
  /// When set, what "library.list" answers in place of the items.
  std::optional<base::json::Value> listed;
  /// The open book's path, style source and documents; none while no book is open.
  std::optional<std::string> book;
  base::json::Value documents = base::json::Value::array();
  std::int64_t style_source = 0;
  /// "data.fields" runs, counted.
  std::uint64_t field_reads = 0;
};
/// The stand-ins' state; `reset` before each test.
Held& held();
void reset();
/// A path containing "missing" fails to open or add with "{path}: no such file"; an item named
/// "Ghost" fails to place.
const engine::Registry& registry();
/// The same with the program's own data-merge rows in place of the stand-ins.
const engine::Registry& registry_with_real_data_merge();
/// The same with the program's own library and conveyor rows in place of the stand-ins.
const engine::Registry& registry_with_real_library();

}  // namespace vt::app_ui::kit::library
