/*
 * Turns an error's kind and message into text for users or for debugging, and reports buffers that
 * are too short as such errors.
 */
#include "cms/error.h"

#include <fmt/format.h>

#include "base/quoted.h"

namespace vt::cms {

std::string CmsError::display() const {
  switch (kind) {
    case CmsErrorKind::truncated: return "ICC profile is truncated";
    case CmsErrorKind::bad_signature: return "not an ICC profile (missing 'acsp' signature)";
    case CmsErrorKind::invalid: return fmt::format("invalid ICC profile: {}", message);
    case CmsErrorKind::unsupported: return fmt::format("unsupported ICC feature: {}", message);
    case CmsErrorKind::invalid_argument: return fmt::format("invalid argument: {}", message);
  }
  // Reached only when kind holds a value that is none of the enumerators.
  return "invalid ICC profile: unknown error";
}

using base::quoted;

std::string CmsError::debug() const {
  switch (kind) {
    case CmsErrorKind::truncated: return "Truncated";
    case CmsErrorKind::bad_signature: return "BadSignature";
    case CmsErrorKind::invalid: return "Invalid(" + quoted(message) + ")";
    case CmsErrorKind::unsupported: return "Unsupported(" + quoted(message) + ")";
    case CmsErrorKind::invalid_argument: return "InvalidArgument(" + quoted(message) + ")";
  }
  return "Invalid";
}

// A buffer larger than needed passes. For a name of lab with 2 values held and 3 needed, the
// message reads: lab has 2 values, 3 needed.
CmsStatus check_len(std::string_view name, std::size_t has, std::size_t needed) {
  if (has >= needed) return {};
  return std::unexpected(
      CmsError::invalid_argument(fmt::format("{} has {} values, {} needed", name, has, needed)));
}

}  // namespace vt::cms
