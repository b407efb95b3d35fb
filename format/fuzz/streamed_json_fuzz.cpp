// document.json as a load reads it, streamed, with the vertical-frame upgrade made on the way,
// against the whole value tree parsed, upgraded and read: the same document or the same message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "base/json.h"
#include "doc/document_json.h"
#include "doc/limits.h"
#include "format/package_internal.h"
#include "format/upgrade.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace doc = vt::doc;
  namespace json = vt::base::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto streamed = vt::format::package_detail::read_document_json(text, {});
  auto tree = json::parse(text, {.strict_keys = true, .key_paths = true, .max_depth = doc::limits::k_max_document_depth});
  std::expected<doc::Document, doc::DocError> whole = std::unexpected(doc::DocError::plain(""));
  if (tree) {
    vt::format::upgrade_json(*tree);
    whole = doc::read_document(*tree);
  } else {
    whole = std::unexpected(doc::DocError::plain(tree.error().message));
  }
  VT_CHECK(streamed.has_value() == whole.has_value(), "both readers read it or both refuse it");
  if (!streamed) {
    VT_CHECK(streamed.error().message() == whole.error().message(), "both refuse it with one message");
    return 0;
  }
  auto a = doc::write_document(*streamed, json::Style::compact);
  auto b = doc::write_document(*whole, json::Style::compact);
  VT_CHECK(a.has_value() && b.has_value() && *a == *b, "both read one document");
  return 0;
}
