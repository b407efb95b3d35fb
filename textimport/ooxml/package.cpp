/*
 * Reads one named part of an archive as UTF-8 text, with three outcomes: an error only when the
 * part exceeds the cap, an empty optional when it is absent, unreadable or not valid text, and
 * otherwise the text. Callers must therefore test both the `expected` and the `optional` inside
 * it.
 */
#include "textimport/ooxml/package.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "textimport/import.h"

namespace vt::textimport::ooxml {

std::expected<std::optional<std::string>, std::string> part_capped(format::Archive& archive,
                                                                   std::string_view name, std::uint64_t cap) {
  const std::optional<std::uint64_t> index = archive.find(name);
  if (!index) return std::optional<std::string>{};
  format::Bytes bytes;
  switch (archive.read(*index, cap, bytes)) {
    case format::Archive::ReadOutcome::too_large:
      // The shift turns bytes into whole MiB for the message.
      return std::unexpected(fmt::format("{} is larger than {} MiB uncompressed", name, cap >> 20));
    case format::Archive::ReadOutcome::unreadable:
      return std::optional<std::string>{};
    case format::Archive::ReadOutcome::ok:
      break;
  }
  // A part may be UTF-16 after its byte-order mark; the XML reader takes UTF-8.
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    return std::optional(decode(bytes));
  std::string text(bytes.begin(), bytes.end());
  // There is no fallback to a legacy code page as there is for plain text files; an ill-formed
  // part counts as absent.
  if (!base::utf8::is_valid(text)) return std::optional<std::string>{};
  return std::optional(std::move(text));
}

std::expected<std::optional<std::string>, std::string> part(format::Archive& archive, std::string_view name) {
  return part_capped(archive, name, k_part_cap);
}

}  // namespace vt::textimport::ooxml
