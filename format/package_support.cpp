/*
 * Words a FormatError for display, and holds the package checks that need no archive: size limits,
 * asset ids taken from entry names, and the nesting depth of JSON text. save_with_preview calls
 * refuse_sizes and json_depth before it builds a zip. Each check answers through its return value
 * alone: a refusal text, an optional id or a depth.
 */
#include <charconv>

#include <fmt/format.h>

#include "format/limits.h"
#include "format/package.h"
#include "format/package_internal.h"

namespace vt::format {

std::string FormatError::message() const {
  switch (kind) {
    case FormatErrorKind::not_a_document: return fmt::format("not a Pellam Layout document: {}", detail);
    case FormatErrorKind::newer_format:
      return fmt::format("document is from a newer Pellam Layout (format {}); please update", version);
    case FormatErrorKind::archive_failure:
    case FormatErrorKind::cannot_save: return detail;
  }
  return detail;
}

}  // namespace vt::format

namespace vt::format::package_detail {

// Gives the text for the first limit passed, or nullopt if all hold. The comparisons are strict,
// so a size equal to its limit passes.
std::optional<std::string> refuse_sizes(const StoredSizes& sizes) {
  if (sizes.document_json > limits::k_max_document_json_bytes)
    return fmt::format("document.json would hold {} bytes, more than the {}-byte limit", sizes.document_json,
                       limits::k_max_document_json_bytes);
  // The load's budget: meta.json and document.json first, then the assets in entry order.
  std::uint64_t total = sizes.meta + sizes.document_json;
  for (const auto& a : sizes.assets) {
    // Tested before the sum, so an asset over its own limit is reported for that and not for the
    // total.
    if (a.bytes > limits::k_max_asset_bytes)
      return fmt::format("asset {} holds {} bytes, more than the {}-byte limit for one asset", a.id.value, a.bytes,
                         limits::k_max_asset_bytes);
    total += a.bytes;
    if (total > limits::k_max_load_bytes)
      return fmt::format("asset {} brings the document to {} bytes, more than the {}-byte limit for a whole document",
                         a.id.value, total, limits::k_max_load_bytes);
  }
  const std::uint64_t entries = sizes.other_entries + sizes.assets.size();
  if (entries > limits::k_max_entries)
    return fmt::format("{} assets would make {} entries, more than the {} a document file may hold",
                       sizes.assets.size(), entries, limits::k_max_entries);
  return std::nullopt;
}

std::optional<std::uint64_t> parse_asset_id(std::string_view text) {
  // from_chars refuses the leading "+" the format allows, so it is taken off first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Digits must fill the text: "+7" and "007" give 7, while "7x", "-7" and a number past 64 bits
  // give nullopt.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

std::optional<std::uint64_t> asset_entry_id(std::string_view entry_name) {
  constexpr std::string_view k_prefix = "assets/";
  if (!entry_name.starts_with(k_prefix)) return std::nullopt;
  entry_name.remove_prefix(k_prefix.size());
  // The id ends at the first dot: "assets/12.tar.gz" gives 12. Without a dot, find returns npos
  // and substr takes the rest.
  return parse_asset_id(entry_name.substr(0, entry_name.find('.')));
}

std::size_t json_depth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth test above keeps a stray closing bracket from wrapping the unsigned count.
      --depth;
    }
  }
  return deepest;
}

}  // namespace vt::format::package_detail
