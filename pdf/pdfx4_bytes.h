#pragma once
// The parts of PDF/X-4 completion and checking that read a finished file as text, without a PDF
// parser: the metadata date added by one incremental update, which holds only because the writer
// writes the catalog and the XMP as plain, uncompressed objects, and the header's version.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::pdf::pdfx {

/// The RegistryName of the ICC's characterization-data registry.
inline constexpr std::string_view kIccRegistry = "http://www.color.org";
inline constexpr std::string_view kXmpNamespace = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view kXmpMmNamespace = "http://ns.adobe.com/xap/1.0/mm/";

/// "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z" of the time (0 when none) in UTC, clamped to the years
/// 0 to 9999.
[[nodiscard]] std::string xmp_date(std::optional<std::int64_t> seconds);

/// One incremental update replacing the XMP metadata stream with a copy that carries
/// xmp:MetadataDate (the creation time) and xmpMM:VersionID 1. None, and the bytes unusable, when
/// the trailer, catalog, metadata object, stream keywords, "</rdf:RDF>" or "/Length" is missing or
/// the stream is filtered.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> make_pdfx4(std::span<const std::uint8_t> pdf,
                                                                  std::optional<std::int64_t> created);

/// The text with white space trimmed at both ends.
[[nodiscard]] std::string_view trim(std::string_view s);
/// The dictionary text with its /Length set to `length`; none when the key has no direct number.
[[nodiscard]] std::optional<std::string> with_length(std::string_view dict, std::size_t length);

/// A metadata object's body split at its stream: the dictionary text before the first "stream",
/// and the data after it (line ends skipped) up to the last "endstream", as UTF-8 (invalid
/// sequences replaced) trimmed at the end. None without both keywords in that order.
struct XmpStream {
  std::string_view dict;
  std::string xmp;
};
[[nodiscard]] std::optional<XmpStream> xmp_stream(std::string_view body);

/// "the PDF version must be 1.6 or lower" unless the bytes start with "%PDF-1." and a minor
/// version digit of 6 at most. The other file tests read the parsed objects (file_tests.h).
[[nodiscard]] std::optional<std::string> version_finding(std::span<const std::uint8_t> pdf);

/// How findings name their pages: "s" unless there is exactly one, and the first
/// limits::kPagesNamed numbers joined by ", ", with ", …" after them when there are more.
struct PageList {
  std::string plural, numbers;
};
[[nodiscard]] PageList page_list(std::span<const std::uint32_t> pages);

}  // namespace vt::pdf::pdfx
