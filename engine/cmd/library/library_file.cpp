/*
 * Converts between library items and their JSON text without touching files or the session.
 * Reading is all or nothing: the first wrong shape ends it with a message and no items. Writing
 * uses a JSON type that keeps insertion order, so equal items give equal text.
 */
#include "engine/cmd/library/library_file.h"

#include <array>

// Brings nlohmann/json.hpp, whose ordered_json writes the file.
#include "base/json.h"

namespace vt::engine::cmd::library {
namespace {

namespace json = base::json;

// Fails differently for an absent key and for a value that is not a string; null counts as the
// latter. An empty string is accepted.
std::expected<std::string, std::string> string_member(const json::Value& object, std::string_view key) {
  const auto at = object.find(key);
  if (at == object.end()) return std::unexpected(json::missing_field(key).message);
  if (!at->is_string()) return std::unexpected(json::invalid_type(*at, "a string").message);
  return at->get<std::string>();
}

}  // namespace

std::expected<std::vector<LibraryItem>, std::string> parse_library(std::string_view text) {
  // A repeated key would otherwise keep its last value silently.
  auto tree = json::parse(text, json::ParseOptions{.strict_keys = true});
  if (!tree) return std::unexpected(std::move(tree.error().message));
  if (!tree->is_object()) return std::unexpected(json::invalid_type(*tree, "struct Library").message);
  const auto items = tree->find("items");
  if (items == tree->end()) return std::unexpected(json::missing_field("items").message);
  if (!items->is_array()) return std::unexpected(json::invalid_type(*items, "a sequence").message);
  std::vector<LibraryItem> out;
  out.reserve(items->size());
  for (const json::Value& entry : *items) {
    if (!entry.is_object()) return std::unexpected(json::invalid_type(entry, "struct LibraryItem").message);
    LibraryItem item;
    // The pointers aim into this round's item, so one loop fills all three fields in a fixed
    // order. When several keys are missing, the error names the first in this list.
    const std::array<std::pair<std::string_view, std::string*>, 3> fields{
        {{"name", &item.name}, {"description", &item.description}, {"snippet", &item.snippet}}};
    for (const auto& [key, field] : fields) {
      auto value = string_member(entry, key);
      if (!value) return std::unexpected(std::move(value.error()));
      *field = std::move(*value);
    }
    out.push_back(std::move(item));
  }
  return out;
}

std::string library_text(const std::vector<LibraryItem>& items, bool pretty) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // Set before the loop so that an empty library still writes an "items" array, which
  // parse_library requires.
  out["items"] = nlohmann::ordered_json::array();
  for (const LibraryItem& item : items)
    out["items"].push_back(nlohmann::ordered_json{
        {"name", item.name}, {"description", item.description}, {"snippet", item.snippet}});
  // Names come from the document's UTF-8 text; replacing keeps a stray byte from throwing.
  return out.dump(pretty ? 2 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vt::engine::cmd::library
