/*
 * Settles the one moment an export writes and gathers the document information that goes with it.
 * A creation time from the caller wins over the environment, and the environment over the clock;
 * export_time clamps the result, and civil turns such seconds into a date. file_info_metadata
 * fills in the rest, leaving dates to its caller.
 */
#include "pdf/export/metadata.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "doc/document.h"
#include "pdf/text_internal.h"

namespace vt::pdf::metadata {

std::optional<std::int64_t> now_unix() {
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  if (seconds < 0) return std::nullopt;
  return std::int64_t(seconds);
}

std::optional<std::int64_t> pinned_or(const char* value, std::optional<std::int64_t> fallback) {
  if (value == nullptr) return fallback;
  auto text = detail::trim(value);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return fallback;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    v = v * 10 + (c - '0');
    // Checking after each digit keeps v small enough that the next multiplication by ten cannot
    // overflow, however long the text is.
    if (v > kLastSecond) return fallback;
  }
  // "-0" passes as 0, while "-5" gives the fallback.
  if (negative && v != 0) return fallback;
  return v;
}

std::optional<std::int64_t> export_time() {
  return pinned_or(std::getenv("SOURCE_DATE_EPOCH"), now_unix());
}

std::optional<std::int64_t> export_time(std::optional<std::int64_t> created) {
  auto time = created ? created : export_time();
  if (!time) return std::nullopt;
  // A date past year 9999 has no four-digit form in the information or the XMP.
  return std::clamp(*time, kFirstSecond, kLastSecond);
}

write::DateTime civil(std::int64_t seconds) {
  // The dereference relies on from_unix having a value for the whole clamped range.
  return *write::DateTime::from_unix(std::clamp(seconds, kFirstSecond, kLastSecond));
}

write::DateTime date_time(std::int64_t seconds) {
  return civil(seconds);
}

write::Metadata file_info_metadata(const doc::Document& doc, const std::optional<std::string>& title,
                                   const std::optional<std::string>& author) {
  write::Metadata m;
  m.creator = std::string(kCreator);
  m.producer = std::string(kCreator);
  // A given title or author wins even when it is empty; the document's own is used only for
  // nullopt.
  m.title = title ? *title : doc.metadata_title();
  if (author) {
    m.authors.push_back(*author);
  } else if (auto a = doc.metadata_author()) {
    m.authors.push_back(*a);
  }
  m.keywords = doc.file_info.keywords;
  if (auto d = detail::trim(doc.file_info.description); !d.empty()) m.description = std::string(d);
  return m;
}

}  // namespace vt::pdf::metadata
