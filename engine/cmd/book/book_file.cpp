/*
 * Converts a book between its JSON text and a `BookFile`, and works out how chapter paths are
 * written relative to the book. Parsing goes through the checked reader into a tree, then two
 * helpers shared by the object and array forms fill one result, and the first error ends it.
 * Nothing here touches file contents or keeps state; `book_folder` supplies the folder that
 * `stored_path` measures against.
 */
#include "engine/cmd/book/book_file.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "base/json.h"

namespace vt::engine::cmd::book {
namespace {

namespace json = base::json;

// Appends as it goes, so `out` may be partly filled on an error; `parse_book` then drops it.
std::expected<void, std::string> read_documents(const json::Value& v, BookFile& out) {
  if (!v.is_array()) return std::unexpected(json::invalid_type(v, "a sequence").message);
  for (const json::Value& d : v) {
    if (!d.is_string()) return std::unexpected(json::invalid_type(d, "a string").message);
    out.documents.push_back(d.get<std::string>());
  }
  return {};
}

std::expected<void, std::string> read_source(const json::Value& v, BookFile& out) {
  // Accepts a non-negative integer in either signed or unsigned storage; -1, 2.0 and null are
  // refused.
  if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0))
    return std::unexpected(json::invalid_type(v, "u64").message);
  out.style_source = v.get<std::uint64_t>();
  return {};
}

}  // namespace

std::expected<BookFile, std::string> parse_book(std::string_view text) {
  // A repeated key would otherwise keep its last value silently.
  auto tree = json::parse(text, json::ParseOptions{.strict_keys = true});
  if (!tree) return std::unexpected(std::move(tree.error().message));
  BookFile out;
  // By position: `[["a"], 2]` gives one document and style source 2, while `[]` gives an empty
  // book with source 0.
  if (tree->is_array()) {
    if (tree->size() > 2) return std::unexpected(json::invalid_length(tree->size(), "struct Book with 2 elements").message);
    if (tree->size() > 0)
      if (auto r = read_documents((*tree)[0], out); !r) return std::unexpected(std::move(r.error()));
    if (tree->size() > 1)
      if (auto r = read_source((*tree)[1], out); !r) return std::unexpected(std::move(r.error()));
    return out;
  }
  if (!tree->is_object()) return std::unexpected(json::invalid_type(*tree, "struct Book").message);
  if (auto d = tree->find("documents"); d != tree->end())
    if (auto r = read_documents(*d, out); !r) return std::unexpected(std::move(r.error()));
  if (auto s = tree->find("styleSource"); s != tree->end())
    if (auto r = read_source(*s, out); !r) return std::unexpected(std::move(r.error()));
  return out;
}

std::string book_text(const BookFile& book) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["documents"] = nlohmann::ordered_json::array();
  for (const std::string& d : book.documents) out["documents"].push_back(d);
  out["styleSource"] = book.style_source;
  // Paths are checked as UTF-8 before they join a book; replacing keeps a stray byte from throwing.
  return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::filesystem::path book_folder(std::string_view book_path) {
  const std::filesystem::path given{std::string(book_path)};
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(given, ec);
  // If `absolute` fails, a bare file name yields an empty folder, which makes `stored_path` return
  // its input unchanged.
  return (ec ? given : absolute).parent_path();
}

std::string stored_path(std::string_view absolute, const std::filesystem::path& folder) {
  const std::filesystem::path p{std::string(absolute)};
  if (!p.is_absolute() || folder.empty()) return std::string(absolute);
  const std::filesystem::path normal = p.lexically_normal();
  const std::filesystem::path rel = normal.lexically_relative(folder.lexically_normal());
  // Compares whole components after normalizing: with folder `/b`, `/b/x/../c` becomes `c`, but
  // `/a/c` gives `../a/c` and so stays absolute. An empty result means no relative path exists, as
  // with different roots.
  if (rel.empty() || *rel.begin() == "..") return normal.generic_string();
  return rel.generic_string();
}

}  // namespace vt::engine::cmd::book
