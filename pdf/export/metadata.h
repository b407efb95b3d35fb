#pragma once
// The export's time and document information: SOURCE_DATE_EPOCH or the clock, clamped once to the
// years 0 to 9999, the writer's dates, and the information from the document's file information.

#include <cstdint>
#include <optional>
#include <string>

#include "pdfread/write_base.h"

namespace vt::doc {
struct Document;
}

namespace vt::pdf::metadata {

/// The first and last second the export writes (0000-01-01 and 9999-12-31 23:59:59 UTC).
inline constexpr std::int64_t kFirstSecond = -62'167'219'200;
inline constexpr std::int64_t kLastSecond = 253'402'300'799;
inline constexpr std::string_view kCreator = "Pellam Layout";

/// The system clock in Unix seconds; none before 1970.
[[nodiscard]] std::optional<std::int64_t> now_unix();
/// `value` of SOURCE_DATE_EPOCH (null when unset) when it is, blanks trimmed, a whole number with
/// an optional sign in 0 … kLastSecond; else `fallback`.
[[nodiscard]] std::optional<std::int64_t> pinned_or(const char* value, std::optional<std::int64_t> fallback);
/// pinned_or of the environment and now_unix.
[[nodiscard]] std::optional<std::int64_t> export_time();
/// The time an export writes: `created` when given, else export_time, clamped to kFirstSecond …
/// kLastSecond.
[[nodiscard]] std::optional<std::int64_t> export_time(std::optional<std::int64_t> created);
/// UTC parts of clamped seconds.
[[nodiscard]] write::DateTime civil(std::int64_t seconds);
[[nodiscard]] write::DateTime date_time(std::int64_t seconds);

/// Creator and producer kCreator; title, author, keywords and description from the arguments or
/// the file information; no dates.
[[nodiscard]] write::Metadata file_info_metadata(const doc::Document& doc,
                                                 const std::optional<std::string>& title,
                                                 const std::optional<std::string>& author);

}  // namespace vt::pdf::metadata
